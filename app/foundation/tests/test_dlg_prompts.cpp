// File and folder prompts, the storage folder, and the Choose Directory dialog with its tree.
#include "DlgTestUtil.h"
#include "TestRoot.h"

#include "foundation/CChooseDirectoryDlg.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/tests/TestFoundationServices.h"
#include "res/FoundationRes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// Maps a handheld path to the place on the host where the test root holds it, so that
// std::filesystem can prepare what the code under test then reaches by its handheld name. For
// example \a\b becomes TestRootHost() / "a/b".
std::filesystem::path Host(const CString& handheld)
{
    std::wstring rel = handheld.GetString();
    // The leading backslashes must go: once turned into a slash they would make the path absolute,
    // and operator/ would then drop the test root and point at the host's real root.
    while (!rel.empty() && rel[0] == L'\\')
        rel.erase(0, 1);
    // A backslash is an ordinary name character on some hosts, while std::filesystem takes a slash
    // as separator everywhere.
    for (auto& c : rel)
        if (c == L'\\')
            c = L'/';
    return TestRootHost() / rel;
}

// Gives the tests of this group the same folders: Store as the storage folder, Docs\Data for the
// tree, and codes.fcf lying outside the storage folder. TearDown fails a test that left a box or
// dialog without an answer.
class PromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        // The last folder is a static member, so a value left by an earlier test would otherwise
        // carry over into this one.
        CFileDialogCE2::s_strLastFolder.Empty();
        m_root = MakeTestFolder(L"prompts");
        // create_directories makes missing parents too, so Docs needs no call of its own.
        std::filesystem::create_directories(Host(m_root) / "Store");
        std::filesystem::create_directories(Host(m_root) / "Docs" / "Data");
        std::ofstream(Host(m_root) / "codes.fcf") << "x";
        TestFoundationDefaults().m_strStorageFolder = m_root + L"\\Store\\";
    }
    void TearDown() override
    {
        // The defaults outlive the fixture, so the storage folder must not go on pointing into
        // this test's folder.
        TestFoundationDefaults().m_strStorageFolder = L"\\";
        // Read before Reset, so that clearing the driver cannot hide a dialog nobody answered.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    CString m_root;
};

// Runs three modal prompts in turn: open with a typed name, save with the proposed name, and save
// given up with Escape. Each handler is registered before its prompt, because the prompt returns
// only when its dialog has closed.
TEST_F(PromptTest, OpenAndSavePromptsReturnTheChoice)
{
    CString name, folder = m_root;
    // Starts at 5 so that the 0 expected below proves the prompt wrote the index.
    int index = 5;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* w)
                          {
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"codes.fcf");
                              auto* d = static_cast<CStackDialog*>(w);
                              // ClickButton takes a position on the bar and not a command, hence
                              // the lookup of IDOK first.
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    ASSERT_TRUE(PromptOpenFileName(name, folder, index, CString(), L"Feature Codes"));
    EXPECT_EQ(name, CString(L"codes.fcf"));
    // The folder went in without a trailing backslash and comes back with one, so a name can be
    // appended directly.
    EXPECT_EQ(folder, m_root + L"\\");
    EXPECT_EQ(index, 0); // an empty filter shows all files, index 0

    // The name has no extension and the handler presses OK without typing, so the default "shp" is
    // added: "export" in m_root comes back as the full path ending in \export.shp.
    CString path = L"export";
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CStackDialog*>(w);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    ASSERT_TRUE(PromptSaveFileName(path, m_root, L"shp", L"", 0, L"Shapefiles (*.shp)|*.shp||"));
    EXPECT_EQ(path, m_root + L"\\export.shp");

    // After Escape the caller's path must be untouched, neither emptied nor completed with folder
    // and extension.
    CString kept = L"keep";
    CTestDriver::OnDialog(IDD_FILE_DIALOG, [](CWnd* w) { CTestDriver::Key(VK_ESCAPE, w); });
    EXPECT_FALSE(PromptSaveFileName(kept, m_root, L"shp", L"", 0, L""));
    EXPECT_EQ(kept, CString(L"keep"));
}

TEST_F(PromptTest, MovingFilesIntoTheStorageFolder)
{
    // Already there, in other letter case: nothing asked, only the name stays.
    std::ofstream(Host(m_root) / "Store" / "menu.mnu") << "m";
    // The folder on disk is Store and the setting says Store, so STORE matches only if the
    // comparison ignores case. No handler is registered here; a question would show up as
    // unanswered.
    CString path = m_root + L"\\STORE\\menu.mnu";
    EXPECT_TRUE(MoveFileToStorageFolder(path));
    EXPECT_EQ(path, CString(L"menu.mnu"));
    // No x.txt is ever created: the answer depends on the path and not on the file being there.
    EXPECT_TRUE(IsInStorageFolder(m_root + L"\\store\\x.txt"));

    // Elsewhere: asked; No keeps the path, Yes moves the file.
    path = m_root + L"\\codes.fcf";
    // The text is copied inside the handler, while the box still exists, and compared after the
    // call.
    CString asked;
    OnMessageBox(
        [&](CWnd* box)
        {
            asked = MessageBoxText(box);
            CTestDriver::PressButton(box, IDC_MSG_NO);
        });
    EXPECT_FALSE(MoveFileToStorageFolder(path));
    // The unchanged path lets the same variable serve for the second try below.
    EXPECT_EQ(path, m_root + L"\\codes.fcf");
    EXPECT_EQ(asked, L"The file 'codes.fcf' is not in the proper directory.\nMove it to '" + m_root +
                         L"\\Store\\' now?");
    OnMessageBox([](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_YES); });
    EXPECT_TRUE(MoveFileToStorageFolder(path));
    // A file in the storage folder is known by its bare name, so the folder part is cut off after
    // the move just as for a file already there.
    EXPECT_EQ(path, CString(L"codes.fcf"));
    EXPECT_TRUE(FileExists(m_root + L"\\Store\\codes.fcf"));
    // The source must be gone, which tells a move from a copy.
    EXPECT_FALSE(FileExists(m_root + L"\\codes.fcf"));
}

// The tree shows the chain from the root to the current folder and the current folder's
// subfolders; double taps move along it: on the current folder nothing changes, on a folder of
// the chain the chain below it goes and its subfolders are listed, on a subfolder it becomes the
// current folder and its sisters go.
TEST_F(PromptTest, DoubleTapsMoveAlongTheChainOfFolders)
{
    // Data gets a subfolder and a sister, so each kind of double tap has something to list or to
    // remove.
    std::filesystem::create_directories(Host(m_root) / "Docs" / "Data" / "Deep");
    std::filesystem::create_directories(Host(m_root) / "Docs" / "Other");
    CChooseDirectoryDlg dlg(nullptr);
    // The path is set before the dialog has a window. The tree must keep it and show it when
    // DoModal creates the control.
    ASSERT_TRUE(dlg.m_Tree.SetPath(m_root + L"\\Docs\\Data"));
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CChooseDirectoryDlg*>(w);
                              CDirectoryTree& tree = d->m_Tree;
                              // Collects the texts of the direct children in tree order, so the
                              // comparisons below check the order as well as the names.
                              const auto children = [&](HTREEITEM item)
                              {
                                  std::vector<CString> names;
                                  for (HTREEITEM c = tree.GetChildItem(item); c;
                                       c = tree.GetNextSiblingItem(c))
                                      names.push_back(tree.GetItemText(c));
                                  return names;
                              };
                              // Taps the middle of the item's text, then lets pending messages run
                              // so the tree is up to date before it is examined. The assertion
                              // leaves just this lambda when it fails, not the test.
                              const auto doubleTap = [&](HTREEITEM item)
                              {
                                  CRect rc;
                                  ASSERT_TRUE(tree.GetItemRect(item, &rc, TRUE));
                                  CTestDriver::DoubleTap(&tree, rc.CenterPoint());
                                  CTestDriver::DispatchPending();
                              };
                              HTREEITEM data = tree.GetSelectedItem();
                              ASSERT_EQ(tree.GetItemText(data), CString(L"Data"));
                              HTREEITEM docs = tree.GetParentItem(data);
                              ASSERT_EQ(children(data), std::vector<CString>{L"Deep"});

                              // Data is the current folder: Deep stays listed and the path does
                              // not change.
                              doubleTap(data);
                              EXPECT_EQ(children(data), std::vector<CString>{L"Deep"});
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), m_root + L"\\Docs\\Data");

                              // Docs is on the chain above Data. Its own item is kept, so the
                              // handle stays usable, while Deep disappears and Other is listed
                              // beside Data.
                              doubleTap(docs);
                              EXPECT_EQ(children(docs), (std::vector<CString>{L"Data", L"Other"}));
                              EXPECT_EQ(tree.GetPath(), m_root + L"\\Docs");
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), m_root + L"\\Docs");

                              // Other is the second child, as the list checked above shows.
                              HTREEITEM other = tree.GetNextSiblingItem(tree.GetChildItem(docs));
                              ASSERT_EQ(tree.GetItemText(other), CString(L"Other"));
                              // Other was a mere subfolder; now it is the current folder, and its
                              // sister Data is taken out of the tree.
                              doubleTap(other);
                              EXPECT_EQ(children(docs), std::vector<CString>{L"Other"});
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), m_root + L"\\Docs\\Other");

                              HTREEITEM root = tree.GetRootItem();
                              ASSERT_EQ(tree.GetItemText(root), CString(L"\\"));
                              doubleTap(root);
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), CString(L"\\"));
                              // The names in the tree have no leading backslash, so Mid(1) drops
                              // the one in m_root before the search.
                              const std::vector<CString> top = children(root);
                              // The test's own folder is one of the root's folders.
                              EXPECT_NE(std::find(top.begin(), top.end(), m_root.Mid(1)), top.end());
                              // Only one level is listed below the current folder, so nothing of
                              // the former chain may be left under any folder of the root.
                              for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c))
                                  EXPECT_EQ(tree.GetChildItem(c), nullptr) << tree.GetItemText(c).GetString();
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The path can still be read after DoModal, when the window is gone; this is how a caller gets
    // the choice.
    EXPECT_EQ(dlg.m_Tree.GetPath(), CString(L"\\"));
}

TEST_F(PromptTest, ChooseDirectoryWalksTheTreeAndCreatesFolders)
{
    CChooseDirectoryDlg dlg(nullptr);
    // A trailing backslash is accepted but not kept: GetPath gives the folder without it.
    EXPECT_TRUE(dlg.m_Tree.SetPath(m_root + L"\\Docs\\"));
    EXPECT_EQ(dlg.m_Tree.GetPath(), m_root + L"\\Docs");
    CString created;
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<CChooseDirectoryDlg*>(w);
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), m_root + L"\\Docs");
                              // Into the subfolder Data by a double tap.
                              HTREEITEM current = d->m_Tree.GetSelectedItem();
                              // The first child is Data, since SetUp makes no other folder in
                              // Docs.
                              HTREEITEM data = d->m_Tree.GetChildItem(current);
                              ASSERT_NE(data, nullptr);
                              d->m_Tree.SelectItem(data);
                              // The notification is sent to the dialog directly instead of
                              // tapping. NMHDR names the control but no item, so Data has to be
                              // selected beforehand.
                              NMHDR hdr{d->m_Tree.m_hWnd, IDC_DIR_TREE, static_cast<UINT>(NM_DBLCLK)};
                              d->SendMessage(WM_NOTIFY, IDC_DIR_TREE, reinterpret_cast<LPARAM>(&hdr));
                              EXPECT_EQ(CTestDriver::GetText(d, IDC_DIR_PATH), m_root + L"\\Docs\\Data");
                              // A name with trailing blanks is created without them.
                              CTestDriver::SetText(d, IDC_DIR_NEW_NAME, L"Exports   ");
                              // The answer is registered before the Create button is pressed,
                              // because the press brings up the question.
                              OnMessageBox(
                                  [&](CWnd* box)
                                  {
                                      created = MessageBoxText(box);
                                      CTestDriver::PressButton(box, IDC_MSG_YES);
                                  });
                              CTestDriver::PressButton(d, IDC_DIR_CREATE);
                              CTestDriver::DispatchPending();
                              // A name that would leave the folder is refused.
                              CTestDriver::SetText(d, IDC_DIR_NEW_NAME, L"..\\..\\outside");
                              OnMessageBox([](CWnd* box) { CTestDriver::PressButton(box, IDCANCEL); });
                              CTestDriver::PressButton(d, IDC_DIR_CREATE);
                              CTestDriver::DispatchPending();
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The blanks typed after Exports are already gone in the question, so the user confirms the
    // very name that is created.
    EXPECT_EQ(created, L"Do you want to create directory " + m_root + L"\\Docs\\Data\\Exports?");
    EXPECT_TRUE(FolderExists(m_root + L"\\Docs\\Data\\Exports"));
    // The new folder became the current one, without a tap on it.
    EXPECT_EQ(dlg.m_Tree.GetPath(), m_root + L"\\Docs\\Data\\Exports");
    EXPECT_FALSE(FolderExists(m_root + L"\\outside"));

    // ChooseFolder adds the trailing backslash; Cancel keeps the folder.
    CString folder = m_root + L"\\Docs";
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY,
                          [](CWnd* w)
                          {
                              auto* d = static_cast<CStackDialog*>(w);
                              d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
                          });
    EXPECT_TRUE(ChooseFolder(folder));
    // As with the prompts, the folder is both input and result; only the trailing backslash is new
    // here.
    EXPECT_EQ(folder, m_root + L"\\Docs\\");
    CTestDriver::OnDialog(IDD_CHOOSE_DIRECTORY, [](CWnd* w) { CTestDriver::Key(VK_ESCAPE, w); });
    // The folder now goes in with its backslash and must come back exactly so.
    EXPECT_FALSE(ChooseFolder(folder));
    EXPECT_EQ(folder, m_root + L"\\Docs\\");

    // A starting folder that does not exist starts at the root.
    CChooseDirectoryDlg missing(nullptr);
    // SetPath reports the failure, yet leaves the tree with a usable path.
    EXPECT_FALSE(missing.m_Tree.SetPath(L"\\no such folder"));
    EXPECT_EQ(missing.m_Tree.GetPath(), CString(L"\\"));
}
} // namespace
