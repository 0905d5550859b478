// Values the program must keep as they are, through the program: Set Display's zone change is
// heard by every listener that keeps grid coordinates (hint 11); the Files page's Browse for a
// way-point file, cancelled, keeps the file's format; a script's way-point load reads its file as
// latitudes and longitudes and leaves the user's format as it was; a basemap line copied with a
// feature type is ended, so the next point logged starts a feature of its own.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/CFileDialogCE2.h"
#include "geometry/CPolyline.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/FoundationRes.h"
#include "res/ShellRes.h"

#include "ui/Controls.h"

#include <vector>

namespace
{
struct CoordSysHints : CBroadcastListener
{
    void OnUpdate(UINT hint, LPARAM data) override
    {
        if (hint == HINT_COORDSYS_CHANGED)
            hints.push_back(data);
    }
    std::vector<LPARAM> hints;
};
} // namespace

// "Set Display" takes an image's coordinate system: the zone changes, and the listeners are told
// as after the Settings dialog's zone page.
TEST_F(ShellFixture, SetDisplaysZoneChangeIsHeardByTheListeners)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"setdisplay.udf"));
    CoordSysHints recorder;
    ASSERT_TRUE(GetMapApp().setCoordSys);
    GetMapApp().setCoordSys(1, 1, 1, 32);
    EXPECT_EQ(app->m_Zone3D, 32);
    ASSERT_EQ(recorder.hints.size(), 1u);
    EXPECT_EQ(recorder.hints[0], 1);
}

// The Files page: Browse for a way-point file, then Cancel in the file dialog: the file and its
// format stay as they were (here Feet(US)), and OK keeps them.
TEST_F(ShellFixture, BrowseForAWaypointFileCancelledKeepsItsFormat)
{
    StartFrame();
    app->m_NoGps = true;
    app->m_WaypointUnits = 2; // Feet(US)
    int browsed = 0;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              ++browsed;
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    int shown = -1;
    CTestDriver::OnDialog(IDD_SETTINGS,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CMainSettingsDlg*>(w);
                              SelectPage(d, 5);
                              CTestDriver::PressButton(&d->m_FilesPage, 1003);
                              shown = static_cast<CComboBox*>(d->m_FilesPage.GetDlgItem(1007))->GetCurSel();
                              PressOk(w);
                          });
    CMainSettingsDlg dlg(app->GetMainFrame());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(browsed, 1) << "Browse opened no file dialog";
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(app->m_WaypointUnits, 2);
}
