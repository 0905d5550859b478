// A data folder on a storage card, through the program: with the device root's file system on a
// removable medium (a stand-in mount table and sysfs), choosing the data folder in Settings warns
// and offers another choice, and a new project warns that its data folder is on removable storage;
// on a fixed disk neither warning comes.
#include "ShellTestUtil.h"

#include "core/tests/MediaStandIn.h"

#include "shell/CMainSettingsDlg.h"

#include "foundation/CChooseDirectoryDlg.h"
#include "project/COrvaFieldDoc.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"

namespace
{
class StorageCardRoadTest : public ShellFixture
{
protected:
    void Command(UINT id) { app->GetMainFrame()->SendMessage(WM_COMMAND, id, 0); }
};
} // namespace

TEST_F(StorageCardRoadTest, ADataFolderOnRemovableStorageIsWarnedAbout)
{
    StartFrame();
    const CString chosen = L"\\Storage Card\\Field\\";
    ::CreateDirectory(L"\\Storage Card", nullptr);
    ::CreateDirectory(L"\\Storage Card\\Field", nullptr);
    for (const bool removable : {true, false})
    {
        SCOPED_TRACE(removable ? "on a memory card" : "on a fixed disk");
        mediatest::MediaStandIn media(DevicePath::Root(),
                                      {removable, nullptr, true, true, "vfat", "/dev/sdz1"});
        CTestDriver::Reset();
        CTestDriver::Arm();
        // Both warnings are answered No: the folder stays as chosen, the project is made there.
        int chosenWarnings = 0, currentWarnings = 0;
        CTestDriver::OnText(
            L"The directory you have chosen is on removable storage",
            [&](CWnd* w)
            {
                ++chosenWarnings;
                EndModal(w, IDNO);
            },
            0);
        CTestDriver::OnText(
            L"The current data directory is on removable storage",
            [&](CWnd* w)
            {
                ++currentWarnings;
                EndModal(w, IDNO);
            },
            0);
        CTestDriver::OnText(L"Do you want to change this folder?", [](CWnd* w) { EndModal(w, IDYES); });
        CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CChooseDirectoryDlg*>(w);
                                  EXPECT_TRUE(d->m_Tree.SetPath(chosen));
                                  d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                              });
        CTestDriver::OnDialog(IDD_SETTINGS,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CMainSettingsDlg*>(w);
                                  SelectPage(d, 5);
                                  CTestDriver::PressButton(&d->m_FilesPage, 1005);
                                  EndModal(w, IDCANCEL);
                              });
        app->m_DataFolder = L"\\My Documents\\";
        Command(ID_SETTINGS);
        ASSERT_EQ(app->m_DataFolder, chosen);

        const CString name = removable ? L"card.UDF" : L"fixed.UDF";
        ::DeleteFile(chosen + name);
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [&](CWnd* w)
                              {
                                  CTestDriver::SetText(w, IDC_FILE_NAME, name.Left(name.GetLength() - 4));
                                  CTestDriver::PressButton(w, IDC_FILE_OK);
                              });
        CTestDriver::OnDialog(IDD_SETTINGS, [](CWnd* w) { EndModal(w, IDCANCEL); });
        app->OnFileNew();
        EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath, chosen + name);

        EXPECT_EQ(chosenWarnings, removable ? 1 : 0);
        EXPECT_EQ(currentWarnings, removable ? 1 : 0);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}
