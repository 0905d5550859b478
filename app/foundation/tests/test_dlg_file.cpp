// The program's file dialog driven headless: browsing a folder tree made by the test, filtering
// by type, opening folders by name, going up, creating folders, refusing bad names (also names
// that climb out of the folder), save-mode extensions, the remembered view and folder, and a
// snapshot at the default screen size.
#include "DlgTestUtil.h"
#include "TestRoot.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/tests/TestFoundationServices.h"
#include "res/FoundationRes.h"

#include "core/FileApi.h"
#include "ui/ShellFileInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace
{
// Drives the file dialog from inside its own modal loop. A test registers a handler for
// IDD_FILE_DIALOG, then calls DoModal; the handler types, taps and checks while the dialog is up,
// and the chosen name or the return code is checked once DoModal is back. The handler must be
// registered first, since DoModal does not return until the dialog ends. Tests share the dialog's
// static last folder and view, which the fixture clears, and the default storage folder, which the
// tests that change it put back themselves.
std::filesystem::path Host(const CString& handheld);

// Fills the file with the given number of bytes, so a test can choose the size that the dialog
// will show. An existing file of the same name is replaced.
void MakeFile(const CString& folder, const char* name, size_t bytes = 10)
{
    // The stream is a temporary, closed at the end of this statement, so the file has its full
    // size on disk before a dialog lists the folder.
    std::ofstream(Host(folder) / name) << std::string(bytes, 'x');
}

// Maps a handheld path to the place below the test root that stands for it: "\filedlg\Maps"
// becomes the root's "filedlg/Maps".
std::filesystem::path Host(const CString& handheld)
{
    std::wstring rel = handheld.GetString();
    // The leading backslashes must go, because appending a rooted path with "/" would drop the
    // test root and give a path outside it.
    while (!rel.empty() && rel[0] == L'\\')
        rel.erase(0, 1);
    // A forward slash separates folders on every host; a backslash is an ordinary character in a
    // name on some of them.
    for (auto& c : rel)
        if (c == L'\\')
            c = L'/';
    return TestRootHost() / rel;
}

// Returns the first column in row order, so comparing with an expected vector checks the sorting
// as well as the filtering.
std::vector<CString> ListItems(CFileDialogCE2* dlg)
{
    std::vector<CString> out;
    for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
        out.push_back(dlg->m_List.GetItemText(i, 0));
    return out;
}

// Gives each dialog test the same small tree: the folder Maps, holding Old and roads.udf, beside
// b.udf, notes.txt and survey.udf. Row numbers and expected lists in the tests rest on these
// names, so a file added here shifts them.
class FileDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        // These two are static and outlive a dialog, so a folder or view left by an earlier test
        // would otherwise decide how the next one opens.
        CFileDialogCE2::s_strLastFolder.Empty();
        CFileDialogCE2::s_bLastDetails = false;
        m_folder = MakeTestFolder(L"filedlg");
        auto host = Host(m_folder);
        std::filesystem::create_directories(host / "Maps" / "Old");
        MakeFile(m_folder, "survey.udf", 1500);
        MakeFile(m_folder, "b.udf", 999);
        MakeFile(m_folder, "notes.txt");
        // One byte long, which the details view later shows as the size "1".
        std::ofstream(host / "Maps" / "roads.udf") << "r";
    }
    void TearDown() override
    {
        // Asked before the driver is reset, while it still holds what this test left behind.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
    }
    // An unchecked cast, valid only for the window handed to a handler of IDD_FILE_DIALOG.
    static CFileDialogCE2* Dlg(CWnd* w) { return static_cast<CFileDialogCE2*>(w); }
    static void TypeName(CWnd* w, const wchar_t* text) { CTestDriver::SetText(w, IDC_FILE_NAME, text); }
    // Finds the OK button through its command id, so the order of the bar's buttons does not
    // matter, then runs the pending messages so that the caller can check the outcome at once.
    static void Ok(CWnd* w)
    {
        auto* d = Dlg(w);
        d->m_CommandBar.ClickButton(d->m_CommandBar.CommandToIndex(IDOK));
        CTestDriver::DispatchPending();
    }
    // Answers the next message box with its text kept.
    void ExpectMessage(CString& text)
    {
        // Call this before the action that raises the box. The handler keeps a reference to the
        // caller's string, so that string must live until the box has been answered.
        OnMessageBox(
            [&text](CWnd* box)
            {
                // The text is read first, because pressing the button ends the box.
                text = MessageBoxText(box);
                CTestDriver::PressButton(box, IDCANCEL);
            });
    }
    // The handheld path of the test's folder, with no backslash at its end. The dialog's
    // m_strFolder does end with one, hence the added L"\\" in the comparisons.
    CString m_folder;
};

// Pairs of a description and a pattern separated by "|", ended by "||". Type index 0 therefore
// lists *.udf and index 1 lists everything.
const wchar_t* const kFilter = L"Projects (*.udf)|*.udf|All Files (*.*)|*.*||";

// One dialog goes through the whole sequence, so each step starts in the folder and with the
// filter that the step before left.
TEST_F(FileDialogTest, BrowsesFiltersAndChoosesAFileByItsTitle)
{
    CFileDialogCE2 dlg(true, nullptr, nullptr, 0, kFilter);
    dlg.m_strInitialDir = m_folder;
    CTestDriver::OnDialog(
        IDD_FILE_DIALOG,
        [&](CWnd* w)
        {
            auto* d = Dlg(w);
            CString title;
            d->GetWindowText(title);
            EXPECT_EQ(title, CString(L"Open"));
            // Folders come before files and are not filtered; notes.txt is left out by the *.udf
            // pattern.
            EXPECT_EQ(ListItems(d), (std::vector<CString>{L"Maps", L"b.udf", L"survey.udf"}));
            EXPECT_EQ(CTestDriver::GetText(d, IDC_FILE_PATH), m_folder + L"\\");
            CTestDriver::SaveSnapshot(d, DlgSnapshotPath("file_dialog.png").c_str());

            // All files: the text file appears, and the first item with a "." becomes the name.
            d->m_cbType.SetCurSel(1);
            // Setting a combo box's selection from code sends no CBN_SELCHANGE, so the test sends
            // the notification that a user's choice would have caused.
            d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(d->m_cbType.m_hWnd));
            EXPECT_EQ(ListItems(d), (std::vector<CString>{L"Maps", L"b.udf", L"notes.txt", L"survey.udf"}));
            EXPECT_EQ(CTestDriver::GetText(d, IDC_FILE_NAME), CString(L"b.udf"));
            // Back to *.udf before names are typed, so the listing of Maps below is the filtered
            // one.
            d->m_cbType.SetCurSel(0);
            d->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILE_TYPE, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(d->m_cbType.m_hWnd));

            // A folder typed by name is opened; ".." goes back up; the dialog stays open.
            TypeName(d, L"Maps");
            Ok(d);
            // A true result means that OK has not ended the modal loop.
            EXPECT_TRUE(d->ContinueModal());
            EXPECT_EQ(ListItems(d), (std::vector<CString>{L"Old", L"roads.udf"}));
            TypeName(d, L"..");
            Ok(d);
            EXPECT_EQ(d->m_strFolder, m_folder + L"\\");
            // The title without extension finds survey.udf.
            TypeName(d, L"survey");
            // This OK ends the dialog, so it is the handler's last step.
            Ok(d);
        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFileName(), CString(L"survey.udf"));
    EXPECT_EQ(dlg.GetPathName(), m_folder + L"\\survey.udf");
    // Chosen with an initial folder: not remembered.
    EXPECT_TRUE(CFileDialogCE2::s_strLastFolder.IsEmpty());
}

// The dialog starts one level down, in Maps, so that a climbing name has somewhere to go.
// OFN_FILEMUSTEXIST is what makes a well-formed but absent name an error too.
TEST_F(FileDialogTest, RefusesBadNamesAndNamesThatLeaveTheFolder)
{
    CFileDialogCE2 dlg(true, nullptr, nullptr, OFN_FILEMUSTEXIST, kFilter);
    dlg.m_strInitialDir = m_folder + L"\\Maps";
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* message;
    } cases[] = {
        {L"..\\..\\escape.udf", L"Bad file name:\n\n..\\..\\escape.udf"},
        {L"Old\\..\\..\\..\\x.udf", L"Bad file name:\n\nOld\\..\\..\\..\\x.udf"},
        {L"missing.udf", L"File not found:\n\nmissing.udf"},
    };
    std::vector<CString> messages;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              for (const Case& c : cases)
                              {
                                  CString text;
                                  // Armed anew for each name, as the string it fills belongs to
                                  // this pass of the loop.
                                  ExpectMessage(text);
                                  TypeName(w, c.typed);
                                  Ok(w);
                                  EXPECT_TRUE(Dlg(w)->ContinueModal());
                                  // If no box appeared the text is still empty, and the comparison
                                  // after DoModal fails for that case.
                                  messages.push_back(text);
                              }
                              // Typing "\" shows the root and keeps the dialog open.
                              TypeName(w, L"\\");
                              Ok(w);
                              EXPECT_EQ(Dlg(w)->m_strFolder, CString(L"\\"));
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The loop below indexes three messages, so a different count has to stop the test here.
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(messages[i], CString(cases[i].message));
}

// The first folder carries no number and the next one gets (2), so with both of those taken the
// free name is "New Folder (3)".
TEST_F(FileDialogTest, NewFolderTakesTheNextFreeNumber)
{
    std::filesystem::create_directories(Host(m_folder) / "New Folder");
    std::filesystem::create_directories(Host(m_folder) / "New Folder (2)");
    CFileDialogCE2 dlg(true, nullptr, nullptr, 0, kFilter);
    dlg.m_strInitialDir = m_folder;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              CTestDriver::PressButton(w, IDC_FILE_NEW);
                              CTestDriver::DispatchPending();
                              // Creating the folder leaves its label open for editing, and the
                              // dialog stays in this state until the editing ends.
                              EXPECT_TRUE(Dlg(w)->m_bEditingNewFolder);
                              // OK does nothing while the folder is being named; Enter ends it.
                              Ok(w);
                              EXPECT_TRUE(Dlg(w)->ContinueModal());
                              // Nothing was typed over the label, so Enter keeps the generated
                              // name, which is looked for on disk after the dialog has closed.
                              CTestDriver::Key(VK_RETURN, &Dlg(w)->m_List);
                              CTestDriver::DispatchPending();
                              EXPECT_FALSE(Dlg(w)->m_bEditingNewFolder);
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(FolderExists(m_folder + L"\\New Folder (3)"));
}

// A folder that cannot be made is reported with the system's text for the failure, not a number:
// here a file (not listed under the *.udf filter) already has the new folder's name.
TEST_F(FileDialogTest, NewFolderThatCannotBeMadeShowsTheSystemsText)
{
    // A file and a folder cannot share a name in one folder, so creating the directory fails
    // although the list shows no such item.
    MakeFile(m_folder, "New Folder");
    CFileDialogCE2 dlg(true, nullptr, nullptr, 0, kFilter);
    dlg.m_strInitialDir = m_folder;
    CString message;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              // Armed before the button is pressed, because the box comes up while
                              // the press is being handled.
                              ExpectMessage(message);
                              CTestDriver::PressButton(w, IDC_FILE_NEW);
                              CTestDriver::DispatchPending();
                              // With no folder made there is no label to edit, so the dialog must
                              // not be left in the naming state, where OK does nothing.
                              EXPECT_FALSE(Dlg(w)->m_bEditingNewFolder);
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // This is the system's text for ERROR_ALREADY_EXISTS. System messages normally end with a line
    // break; the box is expected to show the text without it.
    EXPECT_EQ(message, CString(L"Cannot create a file when that file already exists."));
}

// Folders and files show the shell's small icons, in the list and in the details view, where the
// type column holds the shell's type names; the shell's image list outlives the dialog.
TEST_F(FileDialogTest, ItemsShowTheShellsIconsAndTypes)
{
    // A third kind of item beside the folder and the .udf files, so that three different icons can
    // be told apart.
    MakeFile(m_folder, "photo.tif");
    SHFILEINFO folder{}, project{}, picture{};
    // With SHGFI_SYSICONINDEX the call returns the shell's own image list and puts the item's
    // index in it into iIcon. The list belongs to the shell, so neither the test nor the dialog
    // may destroy it.
    const auto system = reinterpret_cast<HIMAGELIST>(::SHGetFileInfo(
        m_folder + L"\\Maps", 0, &folder, sizeof folder, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(::SHGetFileInfo(m_folder + L"\\b.udf", 0, &project, sizeof project, SHGFI_SYSICONINDEX), 0u);
    ASSERT_NE(::SHGetFileInfo(m_folder + L"\\photo.tif", 0, &picture, sizeof picture, SHGFI_SYSICONINDEX),
              0u);
    // If two kinds had the same icon, the comparisons of the rows' images below could not tell a
    // right image from a wrong one.
    ASSERT_NE(folder.iIcon, project.iIcon);
    ASSERT_NE(picture.iIcon, project.iIcon);
    // Counted before the dialog exists and again after it has closed; a list destroyed along with
    // the dialog would not give the same number.
    const int images = ImageList_GetImageCount(system);
    // A pixel of the folder image, to be found in the folder's row as drawn.
    COLORREF folderPixel = CLR_NONE;
    // Walks down column 8 of the 16-pixel image until a pixel is not CLR_NONE, that is, until
    // something is drawn there. That colour then serves as the folder icon's mark.
    for (int y = 0; y < 16 && folderPixel == CLR_NONE; ++y)
        folderPixel = AfxImageListGetPixel(system, folder.iIcon, 8, y);
    ASSERT_NE(folderPixel, CLR_NONE);

    CFileDialogCE2 dlg(true, nullptr, nullptr, 0, L"All Files (*.*)|*.*||");
    dlg.m_strInitialDir = m_folder;
    CTestDriver::OnDialog(
        IDD_FILE_DIALOG,
        [&](CWnd* w)
        {
            auto* d = Dlg(w);
            // The rows used below follow from this order: 0 is the folder, 1 is b.udf and 3 is
            // photo.tif. Any other list must stop the handler.
            ASSERT_EQ(ListItems(d),
                      (std::vector<CString>{L"Maps", L"b.udf", L"notes.txt", L"photo.tif", L"survey.udf"}));
            // Reads back the image index stored for a row. A failed read gives -2, which cannot
            // equal a shell index, as those start at 0.
            auto imageOf = [&](int row)
            {
                LVITEM item{};
                item.mask = LVIF_IMAGE;
                item.iItem = row;
                return d->m_List.GetItem(&item) ? item.iImage : -2;
            };
            // Looks at the pixels really drawn, since a row can hold the right index and still
            // show nothing when the list has no image list attached.
            auto shown = [&](int row)
            {
                // The folder's colour somewhere in the row's first 24 pixels.
                CRect rc;
                d->m_List.GetItemRect(row, &rc, LVIR_BOUNDS);
                for (int y = rc.top; y < rc.bottom; ++y)
                    for (int x = rc.left; x < rc.left + 24; ++x)
                        if (CTestDriver::GetPixel(&d->m_List, POINT{x, y}) == folderPixel)
                            return true;
                return false;
            };
            // The details view comes last on purpose: the type column and the snapshot after the
            // loop are taken in that view.
            for (bool details : {false, true})
            {
                CTestDriver::PressButton(w, details ? IDC_FILE_DETAILS : IDC_FILE_LIST_VIEW);
                CTestDriver::DispatchPending();
                ASSERT_EQ(d->m_bDetails, details);
                // No row selected: the images are drawn as they are.
                d->m_List.SetItemState(0, 0, LVIS_SELECTED | LVIS_FOCUSED);
                CTestDriver::DispatchPending();
                EXPECT_EQ(imageOf(0), folder.iIcon);
                EXPECT_EQ(imageOf(1), project.iIcon);
                EXPECT_EQ(imageOf(3), picture.iIcon);
                // Finding the colour in row 0 proves the icon is drawn; not finding it in row 1
                // proves that it is not just the background or text colour.
                EXPECT_TRUE(shown(0)) << details;
                EXPECT_FALSE(shown(1)) << details;
            }
            // Column 3 is the type. The two file types are the extension in capitals followed by
            // "File".
            EXPECT_EQ(d->m_List.GetItemText(0, 3), CString(L"Folder"));
            EXPECT_EQ(d->m_List.GetItemText(1, 3), CString(L"UDF File"));
            EXPECT_EQ(d->m_List.GetItemText(3, 3), CString(L"TIF File"));
            CTestDriver::SaveSnapshot(d, DlgSnapshotPath("file_dialog_icons.png").c_str());
            CTestDriver::Key(VK_ESCAPE, w);
        });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(ImageList_GetImageCount(system), images);
}

// The dialog only returns a name and writes nothing, so the three names of the first part stay
// free and no overwrite question comes up for them.
TEST_F(FileDialogTest, SaveModeAppliesTheDefaultExtensionAndAsksBeforeOverwriting)
{
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* chosen;
    } cases[] = {{L"plot", L"plot.udf"}, {L"plot.txt", L"plot.txt"}, {L"a.b.c.d", L"a.b.c.udf"}};
    for (const Case& c : cases)
    {
        CFileDialogCE2 dlg(false, L"udf", nullptr, OFN_OVERWRITEPROMPT, kFilter);
        dlg.m_strInitialDir = m_folder;
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [&](CWnd* w)
                              {
                                  TypeName(w, c.typed);
                                  Ok(w);
                              });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetFileName(), CString(c.chosen));
    }
    // An existing file: No keeps the dialog open, Yes accepts.
    CFileDialogCE2 dlg(false, L"udf", nullptr, OFN_OVERWRITEPROMPT, kFilter);
    dlg.m_strInitialDir = m_folder;
    CString question;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              // Registered before OK is pressed, since the question is asked while
                              // that press is being handled.
                              OnMessageBox(
                                  [&](CWnd* box)
                                  {
                                      question = MessageBoxText(box);
                                      CTestDriver::PressButton(box, IDC_MSG_NO);
                                  });
                              TypeName(w, L"survey.udf");
                              Ok(w);
                              EXPECT_TRUE(Dlg(w)->ContinueModal());
                              // The refused name is still in the name box, so the second OK asks
                              // about the same file without any typing.
                              OnMessageBox([](CWnd* box) { CTestDriver::PressButton(box, IDC_MSG_YES); });
                              Ok(w);
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // The question names the full path, not just the typed name.
    EXPECT_EQ(question, m_folder + L"\\survey.udf\n\n already exists. Overwrite it?");
}

TEST_F(FileDialogTest, ViewAndFolderAreRememberedForTheRun)
{
    // With no initial folder given and none remembered yet, the dialog opens in this default
    // folder.
    TestFoundationDefaults().m_strStorageFolder = m_folder + L"\\Maps";
    {
        CFileDialogCE2 first(true, nullptr, nullptr, 0, kFilter);
        CTestDriver::OnDialog(IDD_FILE_DIALOG,
                              [&](CWnd* w)
                              {
                                  EXPECT_EQ(Dlg(w)->m_strFolder, m_folder + L"\\Maps\\");
                                  CTestDriver::PressButton(w, IDC_FILE_DETAILS);
                                  CTestDriver::DispatchPending();
                                  // Row 0 is the folder Old, so row 1 is roads.udf, and column 1
                                  // holds its size of one byte.
                                  EXPECT_EQ(Dlg(w)->m_List.GetItemText(1, 1), CString(L"1"));
                                  TypeName(w, L"roads.udf");
                                  Ok(w);
                              });
        ASSERT_EQ(first.DoModal(), IDOK);
    }
    // The first dialog has been destroyed at the end of its block, so the view can only have come
    // through the static members.
    CFileDialogCE2 second(true, nullptr, nullptr, 0, kFilter);
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              EXPECT_TRUE(Dlg(w)->m_bDetails);
                              EXPECT_EQ(Dlg(w)->m_strFolder, m_folder + L"\\Maps\\");
                              CTestDriver::Key(VK_ESCAPE, w);
                          });
    EXPECT_EQ(second.DoModal(), IDCANCEL);
    // The fixture does not reset this default, so the test sets it back to the root for those that
    // follow.
    TestFoundationDefaults().m_strStorageFolder = L"\\";
}

// The new folder takes the name typed over its label when the editing ends, by a tap elsewhere or
// by Enter: a fresh name replaces it, trimmed; a name that cannot be made, an empty one and the
// same name in other letters keep the folder as it was created. Enter does not end the dialog.
TEST_F(FileDialogTest, NewFolderTakesTheNameTypedOverItsLabel)
{
    struct Case
    {
        const wchar_t* typed;
        const wchar_t* kept; // the folder that exists afterwards, and the list item's text
    } cases[] = {
        {L"Survey 2024", L"Survey 2024"}, {L"  Plots  ", L"Plots"}, {L"Maps", L"New Folder"},
        {L"NEW FOLDER", L"New Folder"},   {L"   ", L"New Folder"},
    };
    // Ten dialogs run on the same folder, five names for each way of ending the edit. Every pass
    // has to leave the tree as it found it.
    for (const bool enter : {false, true})
        for (const Case& c : cases)
        {
            CFileDialogCE2 dlg(true, nullptr, nullptr, 0, kFilter);
            // Each pass expects the new folder to be created as plain "New Folder", which works
            // only while that name is free.
            dlg.m_strInitialDir = m_folder;
            CString item;
            CTestDriver::OnDialog(IDD_FILE_DIALOG,
                                  [&](CWnd* w)
                                  {
                                      auto* d = Dlg(w);
                                      CTestDriver::PressButton(w, IDC_FILE_NEW);
                                      CTestDriver::DispatchPending();
                                      ASSERT_TRUE(d->m_bEditingNewFolder);
                                      // The edit control exists only while a label is being
                                      // edited, so it is fetched after the flag has been checked.
                                      CEdit* edit = d->m_List.GetEditControl();
                                      ASSERT_NE(edit, nullptr);
                                      edit->SetWindowText(c.typed);
                                      // Enter, or a tap on the name box, ends the editing.
                                      if (enter)
                                          CTestDriver::Key(VK_RETURN, edit);
                                      else
                                          d->GetDlgItem(IDC_FILE_NAME)->SetFocus();
                                      // The end of the editing is only complete once the pending
                                      // messages have run; the flag and the item's text are read
                                      // after that.
                                      CTestDriver::DispatchPending();
                                      EXPECT_FALSE(d->m_bEditingNewFolder);
                                      // The new folder's row is the last one, after the files,
                                      // although folders otherwise come first.
                                      item = d->m_List.GetItemText(d->m_List.GetItemCount() - 1, 0);
                                      CTestDriver::Key(VK_ESCAPE, w);
                                  });
            EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.typed;
            EXPECT_EQ(item, CString(c.kept)) << c.typed << (enter ? " (Enter)" : " (tap)");
            EXPECT_TRUE(FolderExists(m_folder + L"\\" + c.kept)) << c.typed;
            // Checks both directions: after a successful rename the created name is gone, and
            // after a refused one it is still there. For "Plots" both sides are false, for "NEW
            // FOLDER" both are true.
            EXPECT_EQ(FolderExists(m_folder + L"\\New Folder"), CString(c.kept) == L"New Folder") << c.typed;
            // Typing "Maps" must not replace or empty the folder that already has the name, so its
            // subfolder is looked for.
            EXPECT_TRUE(FolderExists(m_folder + L"\\Maps\\Old")) << c.typed;
            // Without this the next pass would find the name taken and get "New Folder (2)"
            // instead.
            std::filesystem::remove(Host(m_folder + L"\\" + c.kept));
        }
}

// Moving through folders with the list: a double tap opens a folder, Backspace goes back up, a
// double tap on a file chooses it and the folder it was chosen from is remembered.
TEST_F(FileDialogTest, DoubleTapsAndBackspaceWalkTheFolders)
{
    CFileDialogCE2 dlg(true, nullptr, nullptr, 0, kFilter);
    // Taps the middle of the row. The rectangle is fetched on each call because the rows change
    // whenever another folder is opened.
    const auto doubleTap = [](CFileDialogCE2* d, int row)
    {
        CRect rc;
        d->m_List.GetItemRect(row, &rc, LVIR_BOUNDS);
        CTestDriver::DoubleTap(&d->m_List, rc.CenterPoint());
        CTestDriver::DispatchPending();
    };
    // The folder is given as the default and not through m_strInitialDir, because a choice made
    // with an initial folder is not remembered and the last check needs it to be.
    TestFoundationDefaults().m_strStorageFolder = m_folder;
    CTestDriver::OnDialog(
        IDD_FILE_DIALOG,
        [&](CWnd* w)
        {
            auto* d = Dlg(w);
            ASSERT_EQ(ListItems(d), (std::vector<CString>{L"Maps", L"b.udf", L"survey.udf"}));
            doubleTap(d, 0);
            EXPECT_EQ(d->m_strFolder, m_folder + L"\\Maps\\");
            EXPECT_EQ(ListItems(d), (std::vector<CString>{L"Old", L"roads.udf"}));
            // Backspace goes up only from the list; in the name box the same key edits text.
            d->m_List.SetFocus();
            CTestDriver::Key(VK_BACK, &d->m_List);
            CTestDriver::DispatchPending();
            EXPECT_EQ(d->m_strFolder, m_folder + L"\\");
            doubleTap(d, 0);
            ASSERT_EQ(ListItems(d), (std::vector<CString>{L"Old", L"roads.udf"}));
            // Row 1 is the file roads.udf, so this double tap ends the dialog as OK would.
            doubleTap(d, 1);
        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), m_folder + L"\\Maps\\roads.udf");
    EXPECT_EQ(CFileDialogCE2::s_strLastFolder, m_folder + L"\\Maps\\");
    TestFoundationDefaults().m_strStorageFolder = L"\\";
}

// A dialog whose folder is fixed keeps its folder: no Up button, Backspace and double taps on a
// folder do nothing, and a folder's name typed in the name box is taken as a file name.
TEST_F(FileDialogTest, AFixedFolderCannotBeLeft)
{
    // The last argument fixes the folder.
    CFileDialogCE2 dlg(false, L"udf", nullptr, 0, kFilter, true);
    dlg.m_strInitialDir = m_folder;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              auto* d = Dlg(w);
                              EXPECT_FALSE(d->GetDlgItem(IDC_FILE_UP)->IsWindowVisible());
                              CRect rc;
                              d->m_List.GetItemRect(0, &rc, LVIR_BOUNDS);
                              // Makes sure that the row about to be tapped is a folder, which a
                              // dialog free to move would open.
                              ASSERT_EQ(d->m_List.GetItemText(0, 0), CString(L"Maps"));
                              CTestDriver::DoubleTap(&d->m_List, rc.CenterPoint());
                              d->m_List.SetFocus();
                              CTestDriver::Key(VK_BACK, &d->m_List);
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(d->m_strFolder, m_folder + L"\\");
                              // The same text opened the folder in the browsing test. Here it
                              // becomes a file name, so the default extension is added and the
                              // result is Maps.udf beside the folder Maps.
                              TypeName(w, L"Maps");
                              Ok(w);
                          });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), m_folder + L"\\Maps.udf");
}

// The two formatters are static and need no window, so this test does without the fixture.
TEST(FileDialogTexts, SizesAndTimes)
{
    // Units step by 1000, not 1024: 999 stays a plain number, while 1500 / 1000 gives 1.50KB with
    // two decimals. The size is a double, so it can go beyond the range of a 32-bit integer.
    struct SizeCase
    {
        double bytes;
        const wchar_t* text;
    } sizes[] = {{999, L"999"}, {1500, L"1.50KB"}, {2500000, L"2.50MB"}, {3000000000.0, L"3.00GB"}};
    for (const SizeCase& c : sizes)
        EXPECT_EQ(CFileDialogCE2::FormatSize(c.bytes), CString(c.text));
    // The 12-hour clock has its edges at 12 and 0: hour 12 is 12 PM, hour 0 is 12 AM, and 13
    // becomes 1 PM. Minutes and seconds are padded to two digits; month, day and hour are not.
    struct TimeCase
    {
        WORD hour;
        const wchar_t* text;
    } times[] = {{12, L"3/7/24 12:05:09 PM"}, {0, L"3/7/24 12:05:09 AM"}, {13, L"3/7/24 1:05:09 PM"}};
    for (const TimeCase& c : times)
    {
        SYSTEMTIME t{};
        t.wYear = 2024;
        t.wMonth = 3;
        t.wDay = 7;
        t.wHour = c.hour;
        t.wMinute = 5;
        t.wSecond = 9;
        EXPECT_EQ(CFileDialogCE2::FormatModified(t), CString(c.text));
    }
}
} // namespace
