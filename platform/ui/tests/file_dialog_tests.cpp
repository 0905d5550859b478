// The open / save dialogs: browsing the device root, filtering, name checks, the overwrite
// question, the results written back, and CFileDialog on top. Every dialog is answered by the
// test driver.
#include "core/DevicePath.h"
#include "ui/FileDialog.h"
#include "ui/ListCtrl.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Label and pattern alternate, each ended by a null, and an empty string ends the list, so the
// text can't go through anything that stops at the first null. Filter numbers count pairs from 1:
// nFilterIndex 1 is *.txt and 2 is *.*, while the type combo box counts the same entries from 0.
const wchar_t kFilter[] = L"Text\0*.txt\0All\0*.*\0\0";

// A device root of its own: \Data\a.txt, \Data\B.TXT, \Data\c.csv, \Data\Sub\, \z.txt.
class FileDialogTest : public ::testing::Test
{
protected:
    // Points ORVA_ROOT at a fresh temporary folder, so that the device path \Data\a.txt is the
    // host file m_root/Data/a.txt and no test depends on the tester's own files.
    void SetUp() override
    {
        const char* old = std::getenv("ORVA_ROOT");
        // Kept apart from the saved text because a variable set to an empty string must come back
        // as set, not as missing. The value is copied because the pointer from getenv may not
        // survive the setenv below.
        m_hadRoot = old != nullptr;
        if (old)
            m_savedRoot = old;
        // The process id keeps test processes that run side by side out of each other's files; the
        // removal below clears what an earlier run with the same id may have left.
        m_root = fs::temp_directory_path() / ("orva_filedlg_" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Data" / "Sub");
        // The mixed case of B.TXT matters: the tests expect it to match *.txt and to be found as
        // "b.txt". The content is a single letter, since only names are tested.
        for (const char* f : {"Data/a.txt", "Data/B.TXT", "Data/c.csv", "z.txt"})
            std::ofstream(m_root / f) << "x";
        ::setenv("ORVA_ROOT", m_root.c_str(), 1);
        // The tests that loop over cases repeat this pair in the same order before each case and
        // then register their handlers anew.
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        if (m_hadRoot)
            ::setenv("ORVA_ROOT", m_savedRoot.c_str(), 1);
        else
            ::unsetenv("ORVA_ROOT");
        fs::remove_all(m_root);
    }

    // An OPENFILENAME on the object's buffers.
    OPENFILENAME Ofn(DWORD flags, LPCTSTR initialDir = nullptr, LPCTSTR defExt = nullptr,
                     LPCTSTR filter = kFilter)
    {
        // The value-initialisation leaves every field not set here null or zero, among them the
        // title, so the dialog shows its own caption.
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        // The structure points into the fixture, so two of them share one buffer. Each call to Ofn
        // also empties both buffers: a test that wants an initial name has to write m_file after
        // the call.
        ofn.lpstrFile = m_file;
        // Counted in characters, not bytes, and equal to the length of m_file; the 64 below
        // likewise matches m_title. Change the arrays and these numbers together.
        ofn.nMaxFile = MAX_PATH;
        ofn.lpstrFileTitle = m_title;
        ofn.nMaxFileTitle = 64;
        ofn.lpstrInitialDir = initialDir;
        ofn.Flags = flags;
        ofn.lpstrDefExt = defExt;
        m_file[0] = 0;
        m_title[0] = 0;
        return ofn;
    }

    fs::path m_root;
    wchar_t m_file[MAX_PATH];
    wchar_t m_title[64];
    bool m_hadRoot = false;
    std::string m_savedRoot;
};

CListCtrl* List(CWnd* dlg)
{
    // The cast is unchecked: dlg has to be the file dialog, still open, for the id to name a list
    // control.
    return static_cast<CListCtrl*>(dlg->GetDlgItem(IDC_FILEDLG_LIST));
}

// Copies the first column in display order, so comparing the result with a vector checks the
// sorting as well as the contents.
std::vector<std::wstring> Items(CWnd* dlg)
{
    std::vector<std::wstring> out;
    CListCtrl* list = List(dlg);
    for (int i = 0; i < list->GetItemCount(); ++i)
        out.emplace_back(static_cast<LPCTSTR>(list->GetItemText(i, 0)));
    return out;
}

// Compares the whole text with case, so "b.txt" does not find "B.TXT". Returns the first match, or
// -1 when there is none.
int FindItem(CWnd* dlg, LPCTSTR text)
{
    CListCtrl* list = List(dlg);
    for (int i = 0; i < list->GetItemCount(); ++i)
        if (list->GetItemText(i, 0) == CString(text))
            return i;
    return -1;
}

// A double tap on a list entry, as the user opens a folder or chooses a file.
void DoubleTapItem(CWnd* dlg, LPCTSTR text)
{
    int i = FindItem(dlg, text);
    // A failed ASSERT returns from this helper only; the calling handler runs on with the folder
    // unchanged, so later failures there may just follow from this one.
    ASSERT_GE(i, 0) << "no list entry " << DevicePath::WideToUtf8(text);
    RECT rc{};
    // Taps the middle of the label, which is sure to lie on the entry's text whatever the column
    // width.
    ASSERT_TRUE(List(dlg)->GetItemRect(i, &rc, LVIR_LABEL));
    CTestDriver::DoubleTap(List(dlg), POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    // Handles the messages the tap left waiting, so that callers can read the new folder and list
    // straight after this returns.
    CTestDriver::DispatchPending();
}

// The index counts from 0. SetCurSel changes the combo box without notifying its parent, so the
// CBN_SELCHANGE that a user's choice would cause is sent by hand. SendMessage returns after the
// dialog has handled it, and the list can be read at once.
void ChooseType(CWnd* dlg, int index)
{
    CWnd* combo = dlg->GetDlgItem(IDC_FILEDLG_TYPE);
    static_cast<CComboBox*>(combo)->SetCurSel(index);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FILEDLG_TYPE, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
}

std::wstring Text(CWnd* dlg, int id)
{
    return static_cast<LPCTSTR>(CTestDriver::GetText(dlg, id));
}
} // namespace

// Browsing: the listing of a folder, the type filter, opening a sub-folder and going back up,
// picking a file from the list; the results written back.
TEST_F(FileDialogTest, BrowsesFiltersAndReturnsTheChosenFile)
{
    // Given in lower case on purpose: the dialog is expected to show the folder as it is spelled
    // on disk, \Data.
    OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST, L"\\data");
    CTestDriver::OnDialog(
        IDD_FILEDIALOG,
        [](CWnd* dlg)
        {
            // The handler runs while GetOpenFileName is still inside its modal loop, so the
            // dialog's controls can be read here but not after the call returns.
            EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\Data");
            CString c;
            dlg->GetWindowText(c);
            EXPECT_EQ(c, CString(L"Open"));
            // The first filter hides c.csv but not the folder, and matches B.TXT without regard to
            // case. The order is "..", then folders, then files sorted ignoring case.
            EXPECT_EQ(Items(dlg), (std::vector<std::wstring>{L"..", L"Sub", L"a.txt", L"B.TXT"}));
            ChooseType(dlg, 1);
            EXPECT_EQ(Items(dlg), (std::vector<std::wstring>{L"..", L"Sub", L"a.txt", L"B.TXT", L"c.csv"}));
            DoubleTapItem(dlg, L"Sub");
            EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\Data\\Sub");
            // A folder with no entries still offers the way up.
            EXPECT_EQ(Items(dlg), (std::vector<std::wstring>{L".."}));
            DoubleTapItem(dlg, L"..");
            EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\Data");
            DoubleTapItem(dlg, L"..");
            EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\");
            // The root has no "..", so browsing can't climb out of it.
            EXPECT_EQ(Items(dlg), (std::vector<std::wstring>{L"Data", L"z.txt"}));
            DoubleTapItem(dlg, L"Data");
            // Selecting a file puts its name in the edit; OK chooses it.
            List(dlg)->SetItemState(FindItem(dlg, L"c.csv"), LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED);
            // The selection alone fills the edit; the dialog stays open until OK is pressed.
            EXPECT_EQ(Text(dlg, IDC_FILEDLG_NAME), L"c.csv");
            CTestDriver::PressButton(dlg, IDOK);
        });
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(m_file, L"\\Data\\c.csv");
    EXPECT_STREQ(m_title, L"c.csv");
    EXPECT_EQ(ofn.nFileOffset, 6);
    EXPECT_EQ(ofn.nFileExtension, 8);
    // Combo index 1, chosen in the handler, comes back as 2 because this field counts from 1.
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(FileDialogTest, DoubleTapOnAFileChoosesIt)
{
    OPENFILENAME ofn = Ofn(OFN_FILEMUSTEXIST);
    // No button is pressed: the double tap must end the dialog itself. With no initial folder the
    // listing starts at the root, where z.txt is.
    CTestDriver::OnDialog(IDD_FILEDIALOG, [](CWnd* dlg) { DoubleTapItem(dlg, L"z.txt"); });
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_STREQ(m_file, L"\\z.txt");
    EXPECT_EQ(ofn.nFileOffset, 1);
}

// Typed names: where they lead, the default extension, and the names refused with a message
// (the dialog then stays open, and the test cancels it).
TEST_F(FileDialogTest, TypedNames)
{
    struct Case
    {
        bool open;
        DWORD flags;
        LPCTSTR defExt;
        LPCTSTR typed;
        // Exactly one of result and message is set in each row; the checks after the call branch
        // on result.
        LPCTSTR result;  // null: refused
        LPCTSTR message; // part of the refusal's text
    };
    // Every row starts in \Data. Results carry the spelling on disk: "b" gains the default
    // extension, becomes b.txt and returns B.TXT. A name with its own extension, c.csv, gains
    // none, and the leading dot in ".txt" is not doubled. Sub\..\..\z.txt would lead to the
    // existing \z.txt, yet is refused as not valid rather than as missing.
    const Case cases[] = {
        {true, OFN_FILEMUSTEXIST, nullptr, L"a.txt", L"\\Data\\a.txt", nullptr},
        {true, OFN_FILEMUSTEXIST, nullptr, L"A.TXT", L"\\Data\\a.txt", nullptr},
        {true, OFN_FILEMUSTEXIST, L"txt", L"b", L"\\Data\\B.TXT", nullptr},
        {true, OFN_FILEMUSTEXIST, L"txt", L"c.csv", L"\\Data\\c.csv", nullptr},
        {true, OFN_FILEMUSTEXIST, nullptr, L"\\z.txt", L"\\z.txt", nullptr},
        {true, OFN_FILEMUSTEXIST, nullptr, L"Sub\\..\\..\\z.txt", nullptr, L"not valid"},
        {true, OFN_FILEMUSTEXIST, nullptr, L"missing.txt", nullptr, L"was not found"},
        {true, OFN_FILEMUSTEXIST, L"txt", L"c", nullptr, L"c.txt\nThe file was not found"},
        {true, 0, nullptr, L"missing.txt", L"\\Data\\missing.txt", nullptr},
        {false, OFN_PATHMUSTEXIST, L"txt", L"new", L"\\Data\\new.txt", nullptr},
        {false, OFN_PATHMUSTEXIST, L".txt", L"sub\\new", L"\\Data\\Sub\\new.txt", nullptr},
        {false, OFN_PATHMUSTEXIST, nullptr, L"nofolder\\x.txt", nullptr, L"folder was not found"},
        {false, 0, nullptr, L"nofolder\\x.txt", L"\\Data\\nofolder\\x.txt", nullptr},
        {false, 0, nullptr, L"bad*name.txt", nullptr, L"not valid"},
        {false, 0, nullptr, L"..\\..\\outside.txt", nullptr, L"not valid"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DevicePath::WideToUtf8(c.typed));
        CTestDriver::Reset();
        CTestDriver::Arm();
        OPENFILENAME ofn = Ofn(c.flags, L"\\Data", c.defExt);
        std::vector<std::wstring> messages;
        // The refusals: "<name>\nThe file name is not valid." or "... was not found.".
        auto record = [&messages](CWnd* box)
        {
            messages.emplace_back(static_cast<LPCTSTR>(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT)));
            CTestDriver::PressButton(box, IDOK);
        };
        CTestDriver::OnText(L"not valid", record, 0);
        // This text also occurs in "folder was not found", so one handler takes both the file and
        // the folder refusal; the row's message tells them apart below.
        CTestDriver::OnText(L"was not found", record, 0);
        CTestDriver::OnDialog(IDD_FILEDIALOG,
                              [&](CWnd* dlg)
                              {
                                  CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, c.typed);
                                  // The refusal box opens and is answered by record within this
                                  // press, so messages already shows afterwards whether the name
                                  // was refused and the dialog still needs a Cancel.
                                  CTestDriver::PressButton(dlg, IDOK);
                                  // A refused name leaves the dialog open.
                                  if (!messages.empty())
                                      CTestDriver::PressButton(dlg, IDCANCEL);
                              });
        BOOL ok = c.open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
        if (c.result)
        {
            EXPECT_TRUE(ok);
            EXPECT_STREQ(m_file, c.result);
            EXPECT_TRUE(messages.empty());
        }
        else
        {
            EXPECT_FALSE(ok);
            // The refusal itself leaves no error: the call failed because the dialog was
            // cancelled, which reports 0.
            EXPECT_EQ(CommDlgExtendedError(), 0u);
            // An ASSERT, because the next line reads messages[0].
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_NE(messages[0].find(c.message), std::wstring::npos) << DevicePath::WideToUtf8(messages[0]);
        }
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}

// A typed folder name opens the folder instead of ending the dialog.
TEST_F(FileDialogTest, TypedFolderOpensIt)
{
    OPENFILENAME ofn = Ofn(OFN_PATHMUSTEXIST, nullptr, L"txt");
    CTestDriver::OnDialog(IDD_FILEDIALOG,
                          [](CWnd* dlg)
                          {
                              // The starting folder is the root, so this leads to \Data\Sub
                              // although neither part is spelled as on disk.
                              CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, L"data\\SUB");
                              CTestDriver::PressButton(dlg, IDOK);
                              // Stops the handler if the folder name ended the dialog, since the
                              // lines below need its controls.
                              ASSERT_TRUE(::IsWindow(dlg->GetSafeHwnd()));
                              EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\Data\\Sub");
                              // The edit is emptied, so the folder's name can't be taken for a
                              // file name at the next OK.
                              EXPECT_EQ(Text(dlg, IDC_FILEDLG_NAME), L"");
                              CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, L"n");
                              CTestDriver::PressButton(dlg, IDOK);
                          });
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_STREQ(m_file, L"\\Data\\Sub\\n.txt");
}

// The save dialog asks before choosing an existing file only with OFN_OVERWRITEPROMPT; No keeps
// the dialog open.
TEST_F(FileDialogTest, OverwriteQuestion)
{
    struct Case
    {
        DWORD flags;
        int answer;
        int expectedQuestions;
        bool chosen;
    };
    // In the last row the answer goes unused: without the flag no question is asked and the file
    // is chosen at once.
    const Case cases[] = {
        {OFN_OVERWRITEPROMPT, IDYES, 1, true},
        {OFN_OVERWRITEPROMPT, IDNO, 1, false},
        {0, IDYES, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        CTestDriver::Reset();
        CTestDriver::Arm();
        OPENFILENAME ofn = Ofn(c.flags, L"\\Data", L"txt");
        int questions = 0;
        CTestDriver::OnText(
            L"already exists",
            [&](CWnd* box)
            {
                ++questions;
                // The typed "A" becomes A.txt through the default extension and matches a.txt; the
                // question names the file as spelled on disk.
                EXPECT_EQ(Text(box, AFX_IDC_MSGBOX_TEXT),
                          L"a.txt already exists.\nDo you want to replace it?");
                CTestDriver::PressButton(box, c.answer);
            },
            0);
        CTestDriver::OnDialog(IDD_FILEDIALOG,
                              [&c](CWnd* dlg)
                              {
                                  CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, L"A");
                                  CTestDriver::PressButton(dlg, IDOK);
                                  // After No the dialog is still open, and only this Cancel lets
                                  // GetSaveFileName return.
                                  if (!c.chosen)
                                      CTestDriver::PressButton(dlg, IDCANCEL);
                              });
        EXPECT_EQ(GetSaveFileName(&ofn), c.chosen ? TRUE : FALSE);
        EXPECT_EQ(questions, c.expectedQuestions);
        if (c.chosen)
        {
            EXPECT_STREQ(m_file, L"\\Data\\a.txt");
        }
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}

// The folder shown first and the name in the edit.
TEST_F(FileDialogTest, InitialFolderAndName)
{
    struct Case
    {
        LPCTSTR file;
        LPCTSTR dir;
        LPCTSTR folder;
        LPCTSTR name;
    };
    const Case cases[] = {
        {L"", nullptr, L"\\", L""},
        {L"", L"\\data\\sub", L"\\Data\\Sub", L""},
        {L"x.txt", L"\\Data", L"\\Data", L"x.txt"},
        {L"\\Data\\Sub\\n.txt", L"\\", L"\\Data\\Sub", L"n.txt"},
        {L"", L"\\missing", L"\\", L""},
        {L"", L"\\..\\..", L"\\", L""},
        {L"\\nowhere\\n.txt", nullptr, L"\\", L"n.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DevicePath::WideToUtf8(c.file) + " / " +
                     (c.dir ? DevicePath::WideToUtf8(c.dir) : "null"));
        CTestDriver::Reset();
        CTestDriver::Arm();
        OPENFILENAME ofn = Ofn(0, c.dir);
        // Has to follow Ofn, which empties the buffer.
        wcscpy(m_file, c.file);
        // Copied out of the dialog because its controls are gone once the call returns; compared
        // after it.
        std::wstring folder, name;
        CTestDriver::OnDialog(IDD_FILEDIALOG,
                              [&](CWnd* dlg)
                              {
                                  folder = Text(dlg, IDC_FILEDLG_FOLDER);
                                  name = Text(dlg, IDC_FILEDLG_NAME);
                                  CTestDriver::PressButton(dlg, IDCANCEL);
                              });
        EXPECT_FALSE(GetOpenFileName(&ofn));
        EXPECT_EQ(CommDlgExtendedError(), 0u);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
        // Cancel leaves the buffer as it was.
        EXPECT_STREQ(m_file, c.file);
    }
}

// Calls refused before any window opens, and a result that does not fit the buffer.
TEST_F(FileDialogTest, RefusedCalls)
{
    OPENFILENAME ofn = Ofn(0);
    // Any size but the expected one should do; four bytes short stands for a caller built with a
    // smaller structure.
    ofn.lStructSize = sizeof(ofn) - 4;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    ofn = Ofn(0);
    ofn.lpstrFile = nullptr;
    EXPECT_FALSE(GetSaveFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    EXPECT_FALSE(GetOpenFileName(nullptr));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    // Together with the line above this shows that no dialog opened: none was left unanswered and
    // none was answered.
    EXPECT_EQ(CTestDriver::AnsweredCount(), 0);

    // "\Data\a.txt" needs 12 characters with its end.
    ofn = Ofn(0, L"\\Data");
    // One character short: the path has 11 characters and its closing null makes 12. The shortage
    // shows only after OK, when the chosen path is known, so a handler is needed here, unlike the
    // calls above.
    ofn.nMaxFile = 11;
    CTestDriver::OnDialog(IDD_FILEDIALOG,
                          [](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, L"a.txt");
                              CTestDriver::PressButton(dlg, IDOK);
                          });
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // The buffer stays empty; a path cut short must not reach the caller.
    EXPECT_STREQ(m_file, L"");
}

// CFileDialog: the "|" filter, the default extension, the initial name, the title, and the parts
// of the chosen path.
TEST_F(FileDialogTest, ClassLibraryDialog)
{
    // FALSE asks for the save dialog. The initial path is split into the folder \Data and the name
    // "notes", and "|" stands where the plain structure has nulls.
    CFileDialog dlg(FALSE, L"txt", L"\\Data\\notes", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    L"Text (*.txt)|*.txt|Values|*.csv;*.txt||");
    dlg.m_ofn.lpstrTitle = L"Export";
    // Set before DoModal, which reads it. It counts from 1, so 2 picks "Values", seen below as
    // combo index 1.
    dlg.m_ofn.nFilterIndex = 2;
    CTestDriver::OnDialog(
        IDD_FILEDIALOG,
        [](CWnd* w)
        {
            CString caption;
            w->GetWindowText(caption);
            EXPECT_EQ(caption, CString(L"Export"));
            EXPECT_EQ(Text(w, IDC_FILEDLG_FOLDER), L"\\Data");
            EXPECT_EQ(Text(w, IDC_FILEDLG_NAME), L"notes");
            auto* combo = static_cast<CComboBox*>(w->GetDlgItem(IDC_FILEDLG_TYPE));
            // The closing "||" ends the list and must not add a third, empty entry.
            ASSERT_EQ(combo->GetCount(), 2);
            EXPECT_EQ(combo->GetCurSel(), 1);
            CString d;
            combo->GetLBText(0, d);
            EXPECT_EQ(d, CString(L"Text (*.txt)"));
            // The semicolon joins two patterns in one filter, so the csv and both text files
            // appear together.
            EXPECT_EQ(Items(w), (std::vector<std::wstring>{L"..", L"Sub", L"a.txt", L"B.TXT", L"c.csv"}));
            // No handler for the overwrite question is registered: "notes" becomes notes.txt,
            // which doesn't exist, so the flag has nothing to ask about.
            CTestDriver::PressButton(w, IDOK);
        });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), CString(L"\\Data\\notes.txt"));
    EXPECT_EQ(dlg.GetFileName(), CString(L"notes.txt"));
    // The extension comes without its dot, and the title below is the name without its extension.
    EXPECT_EQ(dlg.GetFileExt(), CString(L"txt"));
    EXPECT_EQ(dlg.GetFileTitle(), CString(L"notes"));

    CFileDialog open(TRUE);
    CTestDriver::OnDialog(IDD_FILEDIALOG, [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); });
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    // After a cancel with no initial name, the path and its parts are empty strings.
    EXPECT_EQ(open.GetPathName(), CString(L""));
    EXPECT_EQ(open.GetFileExt(), CString(L""));
}
