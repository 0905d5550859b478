// The export commands of the program: File > Export opens the File Export dialog over the main
// window, and the exporters see (and, while the dialog is open, swap) the application's settings.
#include "ShellTestUtil.h"

#include "export/ExportShell.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"

#include "ui/Dialog.h"

TEST_F(ShellFixture, ExportCommandOpensTheFileExportDialogOverTheProject)
{
    ShellServices().showExportDialog = nullptr;
    InstallShellServices();
    StartFrame();
    ASSERT_TRUE(NewProject(L"export.udf"));
    int opened = 0;
    COrvaFieldDoc* seen = nullptr;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              ++opened;
                              seen = ExportShell().GetDocument();
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(seen, app->GetActiveDoc());
}

TEST_F(ShellFixture, ExportersSeeAndSwapTheApplicationsSettings)
{
    InstallShellServices();
    StartFrame();
    app->m_Units = 1;
    app->m_CoordSys = 1;
    app->m_ZoneMethod = 1;
    app->m_Zone3D = 33;
    CExportSettings s = ExportShell().GetSettings();
    EXPECT_EQ(s.nUnits, 1);
    EXPECT_EQ(s.nCoordSys, 1);
    EXPECT_EQ(s.nZone3D, 33);
    s.nUnits = 0;
    s.nCoordSys = 0;
    ExportShell().SetSettings(s);
    EXPECT_EQ(app->m_Units, 0);
    EXPECT_EQ(app->m_CoordSys, 0);
    EXPECT_EQ(ExportShell().GetDataFolder().Right(1), CString(L"\\"));
    EXPECT_FALSE(ExportShell().GetCoordSysDescription().IsEmpty());
}
