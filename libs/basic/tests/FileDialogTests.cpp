// fileopendlg and filesaveasdlg: scripts open the standard file dialogs, and the test driver
// answers them.
#include "BasicTestUtil.h"

#include "ui/Controls.h"
#include "ui/FileDialog.h"

#include <functional>
#include <vector>

using namespace basictest;

namespace
{
// Runs a script with the boxes recorded and each file dialog answered by the next of `answers`;
// `more` adds handlers for the file dialogs' own message boxes.
Shown RunWithDialogs(const std::string& script, std::vector<std::function<void(CWnd*)>> answers,
                     const std::function<void()>& more)
{
    Root();
    WriteFile("dlgtest.bas", script);
    Shown shown;
    CBoxRecorder rec(shown);
    size_t next = 0;
    CTestDriver::OnDialog(
        IDD_FILEDIALOG,
        [&](CWnd* dlg)
        {
            // A fatal assertion leaves only this lambda, so a surplus dialog fails the test
            // without an index past the end of `answers`.
            ASSERT_LT(next, answers.size()) << "more file dialogs than expected";
            answers[next++](dlg);
        },
        0);
    // The message box handlers must be in place before the script starts, since its first dialog
    // can already raise one.
    more();
    COrvaBasic basic;
    basic.SetStepLimit(10000);
    EXPECT_TRUE(basic.ExecuteProgram(L"\\dlgtest.bas"));
    // The assertion in the handler catches surplus dialogs; this one catches a script that opened
    // too few.
    EXPECT_EQ(next, answers.size());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    return shown;
}

std::wstring Text(CWnd* w, int id)
{
    // As a std::wstring the text is compared with a wide literal by its characters, not by
    // pointer.
    return static_cast<LPCTSTR>(CTestDriver::GetText(w, id));
}

std::wstring Caption(CWnd* w)
{
    CString c;
    w->GetWindowText(c);
    return static_cast<LPCTSTR>(c);
}

// Reads the descriptions in list order: "Text files|*.txt|All files|*.*||" gives "Text files" and
// "All files", without the patterns.
std::vector<std::wstring> Types(CWnd* w)
{
    std::vector<std::wstring> out;
    auto* combo = static_cast<CComboBox*>(w->GetDlgItem(IDC_FILEDLG_TYPE));
    for (int i = 0; i < combo->GetCount(); ++i)
    {
        CString s;
        combo->GetLBText(i, s);
        out.emplace_back(static_cast<LPCTSTR>(s));
    }
    return out;
}

// The name goes in before the button is pressed, because the dialog acts on the name it holds at
// that moment.
void Answer(CWnd* dlg, LPCTSTR name, int button = IDOK)
{
    CTestDriver::SetText(dlg, IDC_FILEDLG_NAME, name);
    CTestDriver::PressButton(dlg, button);
}

// Starts from a folder with just these two files: the refusal needs missing.txt to be absent, and
// the overwrite question needs a.txt present and report.txt absent.
void PrepareFolder()
{
    std::filesystem::remove_all(Root() / "dlg");
    std::filesystem::create_directories(Root() / "dlg");
    WriteFile("dlg/a.txt", "a");
    WriteFile("dlg/b.csv", "b");
}
} // namespace

// The open dialog: the filter in "|" form, the initial folder, the default extension; a name
// that does not exist is refused (the file must exist), and a cancelled dialog gives "".
TEST(FileDialogs, OpenDialog)
{
    PrepareFolder();
    int refusals = 0;
    Shown shown = RunWithDialogs(
        "a = fileopendlg(\"txt\", \"\", \"Text files|*.txt|All files|*.*||\", \"\\dlg\")\nprint a\n"
        "b = fileopendlg(\"txt\", \"\", \"Text files|*.txt||\", \"\\dlg\")\nprint len(b)\n"
        "c = fileopendlg(\"txt\", \"\\dlg\\b.csv\", \"All|*.*||\")\nprint c\n",
        {[](CWnd* dlg)
         {
             EXPECT_EQ(Caption(dlg), L"Open");
             EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\dlg");
             EXPECT_EQ(Types(dlg), (std::vector<std::wstring>{L"Text files", L"All files"}));
             // No extension is typed, so the default "txt" is added and the script prints
             // \dlg\a.txt.
             Answer(dlg, L"a");
         },
         [&refusals](CWnd* dlg)
         {
             // The press returns once the refusal box has been answered, so the count is already 1
             // on the next line. The dialog stays open and needs its own Cancel.
             Answer(dlg, L"missing");
             EXPECT_EQ(refusals, 1);
             CTestDriver::PressButton(dlg, IDCANCEL);
         },
         [](CWnd* dlg)
         {
             // No initial folder: the folder of the initial name.
             EXPECT_EQ(Text(dlg, IDC_FILEDLG_FOLDER), L"\\dlg");
             // The initial name was a full path; the name field gets only its last part. OK
             // without typing returns \dlg\b.csv, as a name that has an extension does not get
             // "txt".
             EXPECT_EQ(Text(dlg, IDC_FILEDLG_NAME), L"b.csv");
             CTestDriver::PressButton(dlg, IDOK);
         }},
        [&refusals]
        {
            // Matching "missing.txt" also shows that the default extension is added before the
            // file is looked up.
            CTestDriver::OnText(
                L"missing.txt\nThe file was not found",
                [&refusals](CWnd* box)
                {
                    ++refusals;
                    CTestDriver::PressButton(box, IDOK);
                },
                0);
        });
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(refusals, 1);
    // The 0 is len(b): the cancelled dialog returned an empty text.
    EXPECT_EQ(Narrow(shown.output), "\\dlg\\a.txt\n0\n\\dlg\\b.csv\n");
}

// The save dialog: the initial name, a new file, the overwrite question for an existing one,
// and a folder that must exist.
TEST(FileDialogs, SaveDialog)
{
    PrepareFolder();
    int questions = 0;
    int refusals = 0;
    Shown shown =
        RunWithDialogs("s = filesaveasdlg(\"txt\", \"report\", \"Text|*.txt||\", \"\\dlg\")\nprint s\n"
                       "t = filesaveasdlg(\"txt\", \"\", \"Text|*.txt||\", \"\\dlg\")\nprint t\n"
                       "u = filesaveasdlg(\"txt\", \"\", \"Text|*.txt||\", \"\\dlg\")\nprint len(u)\n",
                       {[](CWnd* dlg)
                        {
                            EXPECT_EQ(Caption(dlg), L"Save As");
                            // The initial name is shown as given; OK makes it \dlg\report.txt, a
                            // new file, so no question comes.
                            EXPECT_EQ(Text(dlg, IDC_FILEDLG_NAME), L"report");
                            CTestDriver::PressButton(dlg, IDOK);
                        },
                        [](CWnd* dlg) { Answer(dlg, L"A"); },
                        [&refusals](CWnd* dlg)
                        {
                            // There is no such folder under \dlg, so the name is refused and the
                            // dialog stays open until Cancel.
                            Answer(dlg, L"nofolder\\x");
                            EXPECT_EQ(refusals, 1);
                            CTestDriver::PressButton(dlg, IDCANCEL);
                        }},
                       [&]
                       {
                           CTestDriver::OnText(
                               L"already exists",
                               [&questions](CWnd* box)
                               {
                                   ++questions;
                                   // The answer typed "A", but the question names a.txt: the
                                   // lookup ignores case and takes the name as the file has it.
                                   // The script gets \dlg\a.txt too.
                                   EXPECT_EQ(Text(box, AFX_IDC_MSGBOX_TEXT),
                                             L"a.txt already exists.\nDo you want to replace it?");
                                   CTestDriver::PressButton(box, IDYES);
                               },
                               0);
                           CTestDriver::OnText(
                               L"folder was not found",
                               [&refusals](CWnd* box)
                               {
                                   ++refusals;
                                   CTestDriver::PressButton(box, IDOK);
                               },
                               0);
                       });
    EXPECT_TRUE(shown.errors.empty());
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(Narrow(shown.output), "\\dlg\\report.txt\n\\dlg\\a.txt\n0\n");
}
