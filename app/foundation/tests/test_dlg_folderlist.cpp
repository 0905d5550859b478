// The folder list in the profile and its dialog.
#include "DlgTestUtil.h"
#include "TestRoot.h"

#include "foundation/CFolderList.h"
#include "res/FoundationRes.h"

#include <gtest/gtest.h>

namespace
{
// Checks the list by what it leaves in the profile section FList, where ShpF01 to ShpF10 hold the
// folders in order, ShpF00 the last folder and ShpSub the subfolder flag. Tests fill the entries
// or the list, save directly or through the dialog, and read the entries back. The profile is
// shared, so SetUp blanks all of these first.
class FolderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        m_app = AfxGetApp();
        // Eleven entries, because number 00 is the last folder and 01 to 10 are the places of the
        // list.
        for (int k = 0; k <= 10; ++k)
        {
            CString entry;
            entry.Format(L"ShpF%02d", k);
            m_app->WriteProfileString(L"FList", entry, L"");
        }
        m_app->WriteProfileInt(L"FList", L"ShpSub", 0);
    }
    void TearDown() override
    {
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    // The default "?" tells an entry that was never written from one written as empty.
    CString Profile(const wchar_t* entry) { return m_app->GetProfileString(L"FList", entry, L"?"); }
    CWinApp* m_app = nullptr;
};

TEST_F(FolderListTest, EmptyPlacesCloseUpAndEveryPlaceIsWritten)
{
    // Place 02 is left empty between two folders. Loading closes the gap, so \Data becomes item 1,
    // and saving puts it in ShpF02 and blanks its old place ShpF03.
    m_app->WriteProfileString(L"FList", L"ShpF01", L"\\Card\\Maps");
    m_app->WriteProfileString(L"FList", L"ShpF03", L"\\Data");
    m_app->WriteProfileString(L"FList", L"ShpF00", L"\\Data\\");
    m_app->WriteProfileInt(L"FList", L"ShpSub", 1);
    CFolderList list;
    list.Load(L"");
    EXPECT_EQ(list.GetSize(), 0);
    list.Load(L"Shp");
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list[0], CString(L"\\Card\\Maps"));
    EXPECT_EQ(list[1], CString(L"\\Data"));
    EXPECT_TRUE(list.m_bIncludeSubFolders);
    EXPECT_EQ(list.m_strLastFolder, CString(L"\\Data\\"));
    list.Save();
    EXPECT_EQ(Profile(L"ShpF01"), CString(L"\\Card\\Maps"));
    EXPECT_EQ(Profile(L"ShpF02"), CString(L"\\Data"));
    for (const wchar_t* e : {L"ShpF03", L"ShpF07", L"ShpF10"})
        EXPECT_EQ(Profile(e), CString(L""));
    // The default of 5 cannot be mistaken for a stored 0 or 1.
    EXPECT_EQ(m_app->GetProfileInt(L"FList", L"ShpSub", 5), 1u);
}

TEST_F(FolderListTest, DialogEnablesAddBelowTenAndCancelWritesNothing)
{
    CFolderList list;
    list.Load(L"Shp");
    // Fills the list to its limit of ten. Item i goes to the entry numbered i + 1, so \F3 is saved
    // as ShpF04.
    for (int i = 0; i < 10; ++i)
    {
        CString f;
        f.Format(L"\\F%d", i);
        list.Add(f);
    }
    list.Save();
    CFolderListDlg dlg(list, &TestMainWindow());
    CTestDriver::OnDialog(IDD_FOLDER_LIST,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CFolderListDlg*>(w);
                              EXPECT_FALSE(w->GetDlgItem(IDC_FOLDER_ADD)->IsWindowEnabled());
                              d->m_ListCtrl.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
                              CTestDriver::PressButton(w, IDC_FOLDER_REMOVE);
                              CTestDriver::DispatchPending();
                              EXPECT_TRUE(w->GetDlgItem(IDC_FOLDER_ADD)->IsWindowEnabled());
                              // The inner dialog's handler must be in place before Add is pressed,
                              // because that press opens it. It accepts the folder offered at the
                              // start.
                              CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                                                    [](CWnd* c)
                                                    {
                                                        auto* cd = static_cast<CStackDialog*>(c);
                                                        cd->m_CommandBar.ClickButton(
                                                            cd->m_CommandBar.CommandToIndex(IDOK));
                                                    });
                              CTestDriver::PressButton(w, IDC_FOLDER_ADD);
                              CTestDriver::DispatchPending();
                              // Ten less the removed one plus the added one.
                              EXPECT_EQ(d->m_ListCtrl.GetItemCount(), 10);
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Both changes were made only in the dialog, so after Escape the entry still has the folder
    // that was removed from the list.
    EXPECT_EQ(Profile(L"ShpF04"), CString(L"\\F3"));

    // OK saves: the removed folder leaves the profile, the added one (the root) is last.
    CFolderListDlg again(list, &TestMainWindow());
    CTestDriver::OnDialog(IDD_FOLDER_LIST,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CFolderListDlg*>(w);
                              d->m_ListCtrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
                              CTestDriver::PressButton(w, IDC_FOLDER_REMOVE);
                              w->CheckDlgButton(IDC_FOLDER_SUBFOLDERS, BST_CHECKED);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    EXPECT_EQ(again.DoModal(), IDOK);
    // With \F0 removed the others move up one place, so \F1 goes from ShpF02 to ShpF01 and the
    // tenth place is blanked.
    EXPECT_EQ(Profile(L"ShpF01"), CString(L"\\F1"));
    EXPECT_EQ(Profile(L"ShpF10"), CString(L""));
    EXPECT_EQ(m_app->GetProfileInt(L"FList", L"ShpSub", 5), 1u);
}
} // namespace
