// Script dialogs and property sheets: template bytes worked out by hand, every control kind,
// notifications to handlers, alter / controlvalue / setfocus / closedialog on each class, nested
// modal loops, snapshots, and the statement errors.
#include "ScriptTestUtil.h"

#include "basic/CBasicEngine.h"
#include "ui/ControlDefs.h"
#include "ui/PropertySheet.h"

#include <cstring>

using namespace basictest;
using namespace scripttest;

namespace
{
// Holds the template bytes of the dialog built last. GrabTemplate fills it from inside a script's
// init handler and the test compares it once the script has ended. A later run overwrites it, so
// each check has to come before the next script is executed.
std::vector<std::uint8_t> g_template;
// The script calls this as "grabtemplate()" from its init handler, when the template has been
// built and the interpreter that owns it is still alive. The result 1 only gives the script's
// assignment something to store.
CBasicVariable GrabTemplate(COrvaBasic* basic, CBasicVarArray&, int)
{
    g_template = basic->GetEngine()->m_LastTemplate;
    return CBasicVariable(1);
}

// Encodes text the way a dialog template stores it: 16-bit units, low byte first, with the closing
// zero unit included. "Hi" becomes 48 00 69 00 00 00. The zero is pushed before the loop tests for
// it, so an empty text still gives two zero bytes, which the template needs for an empty title.
std::vector<std::uint8_t> Units(const char16_t* text)
{
    std::vector<std::uint8_t> out;
    for (const char16_t* p = text;; ++p)
    {
        out.push_back(static_cast<std::uint8_t>(*p & 0xFF));
        out.push_back(static_cast<std::uint8_t>(*p >> 8));
        if (!*p)
            break;
    }
    return out;
}

void Append(std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
}

// The id is the one the control really has in the dialog: an okbutton is found under IDOK,
// whatever id the script wrote for it.
HWND Item(CWnd* dlg, int id)
{
    return ::GetDlgItem(dlg->m_hWnd, id);
}

// Plays the part of a control that notifies its parent: id in the low word, notification code in
// the high word, the control's handle in lParam. Messages such as LB_SETCURSEL change a selection
// without notifying, so the tests set the selection first and then call this. SendMessage returns
// after the dialog has handled the command, so the script's handler has already run.
void Command(CWnd* dlg, int id, UINT code)
{
    ::SendMessage(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(Item(dlg, id)));
}
} // namespace

// Runs three scripts whose init handler grabs the template: two controls without a font, no
// controls with a font, and six operands where the size has no face name. The driver callbacks
// close each dialog, because ExecuteProgram does not return while its modal loop runs.
TEST(Dialogs, TemplateBytesAsWorkedOutByHand)
{
    Root();
    MainWindow();
    Shown shown;
    CBoxRecorder rec(shown);
    int closed = 0;
    CTestDriver::OnText(
        L"Hi",
        [&](CWnd* dlg)
        {
            ++closed;
            CTestDriver::PressButton(dlg, IDOK); // the okbutton written with id 7 has id 1
        },
        0);
    // Registered once with the count 0 and used by both the second and the third script, which
    // show a dialog of the same title. Together with "Hi" that makes the three closings counted at
    // the end.
    CTestDriver::OnText(
        L"Font Dialog",
        [&](CWnd* dlg)
        {
            ++closed;
            dlg->SendMessage(WM_CLOSE);
        },
        0);
    WriteFile("tmpl.bas", "dialog \"Hi\", 10, 20, 100, 60\ncontrol okbutton \"OK\", 7, 5, 40, 30, 12\n"
                          "control datetime \"\", 3, 1, 2, 3, 4\noninit grab\nenddialog\nx = note(\"closed\")\nend\n"
                          "sub grab(v)\nx = grabtemplate()\nendsub\n");
    Notes().clear();
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    basic.AddCustomFunction(L"grabtemplate", GrabTemplate, 0);
    // The init handler is raised as an event: attach it first.
    WriteFile("tmpl.bas", "event create grab grab\n" + ReadFile("tmpl.bas"));
    ASSERT_TRUE(basic.ExecuteProgram(L"\\tmpl.bas"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Notes(), std::vector<std::wstring>{L"closed"});

    // Fixed part of the template, low byte first: style 0x80CC0080, extended style 0, 2 controls,
    // x 10, y 20, cx 100, cy 60, then empty menu and class. That is 22 bytes, and the 6 bytes of
    // "Hi" bring it to 28. Every control must start on a multiple of 4, which is why the padding
    // is counted below.
    std::vector<std::uint8_t> want = {0x80, 0x00, 0xCC, 0x80, 0, 0, 0, 0, 2,    0, 10, 0,
                                      20,   0,    100,  0,    60, 0, 0, 0, 0, 0};
    Append(want, Units(u"Hi")); // 28 bytes: no padding
    // okbutton: style 0x10010001, x 5, y 40, cx 30, cy 12, id forced to 1, atom 0x0080.
    Append(want, {0x01, 0x00, 0x01, 0x10, 0, 0, 0, 0, 5, 0, 40, 0, 30, 0, 12, 0, 1, 0, 0xFF, 0xFF, 0x80, 0x00});
    Append(want, Units(u"OK"));
    Append(want, {0, 0});       // creation data
    Append(want, {0, 0});       // 58 -> 60
    // datetime: style 0x10010020, class by name.
    Append(want, {0x20, 0x00, 0x01, 0x10, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 3, 0});
    // Unlike the button, whose class is an atom after 0xFFFF, this control carries its class as
    // text: 18 bytes of fixed fields from offset 60, 36 for the name with its zero, 2 for the
    // empty title and 2 for the creation data give 118. No control follows, so the end is not
    // padded.
    Append(want, Units(u"SysDateTimePick32"));
    Append(want, Units(u""));
    Append(want, {0, 0});
    ASSERT_EQ(want.size(), 118u);
    EXPECT_EQ(g_template, want);

    // Seven operands: the font; six: the sixth is ignored.
    WriteFile("font.bas", "event create grab grab\ndialog \"Font Dialog\", 0, 0, 50, 50, 9, \"Arial\"\noninit grab\n"
                          "enddialog\nend\nsub grab(v)\nx = grabtemplate()\nendsub\n");
    COrvaBasic second; // one interpreter per run
    second.AddCustomFunction(L"grabtemplate", GrabTemplate, 0);
    ASSERT_TRUE(second.ExecuteProgram(L"\\font.bas"));
    // The first style byte is 0xC0 here and 0x80 without a font: the extra bit 0x40 says that a
    // point size and a face name follow the title. The control count is 0, so the template ends
    // after the face name.
    std::vector<std::uint8_t> font = {0xC0, 0x00, 0xCC, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 50, 0, 0, 0, 0, 0};
    Append(font, Units(u"Font Dialog"));
    Append(font, {9, 0});
    Append(font, Units(u"Arial"));
    // Adds nothing for these texts: 22 + 24 for the title + 2 for the size + 12 for "Arial" is 60,
    // already a multiple of 4. It matters when the title or the face name is changed.
    while (font.size() % 4)
        font.push_back(0);
    EXPECT_EQ(g_template, font);
    WriteFile("six.bas", "event create grab grab\ndialog \"Font Dialog\", 0, 0, 50, 50, 9\noninit grab\n"
                         "enddialog\nend\nsub grab(v)\nx = grabtemplate()\nendsub\n");
    COrvaBasic third;
    ASSERT_TRUE(third.ExecuteProgram(L"\\six.bas"));
    ASSERT_GE(g_template.size(), 4u);
    // The second run left 0xC0 in this byte, so 0x80 shows both that the third script grabbed its
    // own template and that a size without a face name sets no font.
    EXPECT_EQ(g_template[0], 0x80);
    EXPECT_EQ(closed, 3);
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
}

namespace
{
// Script for the test below. The "event create" lines come before the dialog so that the handlers
// exist when its controls name them. The init handler fills the controls through alter. For the
// tree, the first element of each array is a root and the others are its children. The push
// handler opens a second dialog while the first is still running, then reads the outer controls
// again, so controlvalue must go back to the outer dialog once the inner one has closed.
const char kFullDialog[] =
    "global items\ndim items[3]\nitems[0] = \"alpha\"\nitems[1] = \"beta\"\nitems[2] = \"gamma\"\n"
    "event create onedit onedit\nevent create oncheck oncheck\nevent create onlist onlist\n"
    "event create oncombo oncombo\nevent create ontab ontab\nevent create ontree ontree\n"
    "event create onpush onpush\nevent create init init\nevent create done done\nevent create inner inner\n"
    "dialog \"Script Dialog\", 0, 0, 200, 190\n"
    "control statictext \"Name\", 10, 4, 4, 40, 10\n"
    "control edittext \"abc\", 11, 50, 4, 100, 12, onedit\n"
    "control checkbox \"Check\", 12, 4, 20, 60, 12, oncheck\n"
    "control listbox \"\", 13, 4, 36, 70, 40, onlist\n"
    "control combobox \"\", 14, 80, 36, 70, 60, oncombo\n"
    "control tabcontrol \"\", 15, 4, 80, 150, 14, ontab\n"
    "control treeview \"\", 16, 4, 96, 70, 50, ontree\n"
    "control sliderhorz \"\", 17, 80, 96, 70, 14\n"
    "control datetime \"\", 18, 80, 114, 80, 12\n"
    "control groupbox \"Group\", 19, 80, 128, 110, 24\n"
    "control radiogroup \"Radio\", 20, 84, 138, 50, 10\n"
    "control button \"Push\", 21, 140, 20, 50, 14, onpush\n"
    "control editnumber \"42\", 22, 160, 36, 30, 12\n"
    "control multilistbox \"\", 23, 160, 52, 36, 30\n"
    "control editmultiline \"one\", 24, 4, 150, 70, 20\n"
    "control slidervert \"\", 25, 180, 96, 14, 30\n"
    "control okbutton \"OK\", 7, 4, 172, 40, 14\n"
    "control cancelbutton \"Cancel\", 99, 50, 172, 40, 14\n"
    "oninit init\nonexit done\n"
    "enddialog\nx = note(\"after\")\nend\n"
    "sub init(v)\n"
    "alter 13\nvalue items\nendalter\n"
    "alter 14\nvalue items\nselection \"gam\"\nendalter\n"
    "alter 15\nvalue items\nendalter\n"
    "dim b1[3]\nb1[0] = \"root1\"\nb1[1] = \"leaf1\"\nb1[2] = \"leaf2\"\n"
    "dim b2[3]\nb2[0] = \"root2\"\nb2[1] = \"leaf3\"\nb2[2] = \"leaf4\"\n"
    "alter 16\nvalue b1, b2\nendalter\n"
    "alter 17\nvalue 30\nendalter\n"
    "dim when[6]\nwhen[0] = 5\nwhen[1] = 6\nwhen[2] = 2009\nwhen[3] = 7\nwhen[4] = 8\nwhen[5] = 9\n"
    "alter 18\nvalue when\nendalter\n"
    "alter 10\ntitle \"Label\"\nfont \"Tahoma\", 12, \"bold\"\nendalter\n"
    "alter 20\nvalue 1\nendalter\n"
    "setfocus 11\n"
    "x = note(\"init\", v)\n"
    "endsub\n"
    "sub onedit(v)\nx = note(\"edit\", v)\nendsub\n"
    "sub oncheck(v)\nx = note(\"check\", v)\nendsub\n"
    "sub onlist(v)\nx = note(\"list\", v)\nendsub\n"
    "sub oncombo(v)\nx = note(\"combo\", v)\nendsub\n"
    "sub ontab(v)\nx = note(\"tab\", v)\nendsub\n"
    "sub ontree(v)\nx = note(\"tree\", v)\nendsub\n"
    "sub onpush(v)\n"
    "x = note(\"push\", v)\n"
    "print \"pushed\"\n"
    "dialog \"Inner\", 20, 20, 80, 40\ncontrol statictext \"inner\", 5, 4, 4, 60, 10\noninit inner\nenddialog\n"
    "d = controlvalue(18)\n"
    "x = note(\"values\", controlvalue(13), controlvalue(14), controlvalue(15), controlvalue(16), controlvalue(17), "
    "controlvalue(12), controlvalue(20), controlvalue(10), controlvalue(11), controlvalue(99), controlvalue(77))\n"
    "x = note(\"date\", d[0], d[1], d[2], d[3], d[4], d[5])\n"
    "u = controlvalue(77)\nalter 13\nvalue u\nendalter\n"
    "alter 21\nshow 0\nenable 0\nendalter\nsetfocus 22\n"
    "x = note(\"emptied\", controlvalue(13))\n"
    "endsub\n"
    "sub inner(v)\nx = note(\"inner\", controlvalue(5))\nclosedialog\nendsub\n"
    "sub done(v)\nx = note(\"exit\", controlvalue(11))\nendsub\n";
} // namespace

// Drives the script's dialog from a callback that runs inside its modal loop, after the init
// handler. What can only be seen while the windows exist is stored in local variables there and
// checked after ExecuteProgram returns. The notes give the exact order of the handlers, so moving
// a step in the callback also changes the expected list.
TEST(Dialogs, EveryControlKindWithNotificationsAndControlAccess)
{
    Root();
    MainWindow();
    Shown shown;
    CBoxRecorder rec(shown, true);
    bool answered = false;
    int treeCount = -1, treeRoots = 0;
    bool labelChanged = false, focusOnEdit = false, pushHidden = false;
    std::wstring snapshot;
    CTestDriver::OnText(
        L"Script Dialog",
        [&](CWnd* dlg)
        {
            answered = true;
            treeCount = static_cast<int>(::SendMessage(Item(dlg, 16), TVM_GETCOUNT, 0, 0));
            // Walks the top-level items only. The init handler gave two arrays of three elements,
            // so the tree should hold 6 items in all, 2 of them roots.
            for (auto h = reinterpret_cast<HTREEITEM>(::SendMessage(Item(dlg, 16), TVM_GETNEXTITEM, TVGN_ROOT, 0)); h;
                 h = reinterpret_cast<HTREEITEM>(
                     ::SendMessage(Item(dlg, 16), TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(h))))
                ++treeRoots;
            wchar_t label[32] = {};
            ::GetWindowText(Item(dlg, 10), label, 32);
            labelChanged = std::wstring(label) == L"Label";
            EXPECT_TRUE(CTestDriver::SaveSnapshot(dlg, SnapshotPath("basic_script_dialog.png").c_str()));
            // Notifications as the controls send them.
            CTestDriver::Type(L"d");                  // into the edit that has the focus: EN_CHANGE
            // Pressed once, so the box goes from unchecked to checked and the handler receives 1.
            // A second press would clear it again, and the push handler's later controlvalue(12)
            // would no longer read 1.
            CTestDriver::PressButton(dlg, 12);        // the check box becomes checked
            ::SendMessage(Item(dlg, 13), LB_SETCURSEL, 1, 0);
            Command(dlg, 13, LBN_SELCHANGE);
            ::SendMessage(Item(dlg, 14), CB_SETCURSEL, 0, 0);
            Command(dlg, 14, CBN_SELCHANGE);
            ::SendMessage(Item(dlg, 15), TCM_SETCURSEL, 2, 0);
            // TCM_SETCURSEL sends no TCN_SELCHANGE of its own, so the notification is built by
            // hand after the selection has moved. The handler then sees the new index 2.
            NMHDR tab{Item(dlg, 15), 15, static_cast<UINT>(TCN_SELCHANGE)};
            dlg->SendMessage(WM_NOTIFY, 15, reinterpret_cast<LPARAM>(&tab));
            auto root = reinterpret_cast<HTREEITEM>(::SendMessage(Item(dlg, 16), TVM_GETNEXTITEM, TVGN_ROOT, 0));
            // Takes the first child of the first root, "leaf1". Selecting it with TVM_SELECTITEM
            // makes the tree view send its own selection notification, so nothing is sent by hand
            // here; doing so would note the leaf twice.
            auto leaf = reinterpret_cast<HTREEITEM>(
                ::SendMessage(Item(dlg, 16), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(root)));
            ::SendMessage(Item(dlg, 16), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(leaf));
            // Has to follow the selections above, because the push handler reads them all back
            // with controlvalue. The call returns after the nested message box and inner dialog
            // have ended, so the hidden button and the moved focus can be tested right after it.
            CTestDriver::PressButton(dlg, 21); // push: a message box and an inner dialog inside the loop
            pushHidden = !::IsWindowVisible(Item(dlg, 21)) && !::IsWindowEnabled(Item(dlg, 21));
            focusOnEdit = ::GetFocus() == Item(dlg, 22);
            // Must stay last: it ends the dialog, and the exit handler then reads the edit once
            // more before the script goes on to its "after" note.
            CTestDriver::PressButton(dlg, IDOK);
        });
    CTestDriver::OnText(L"inner", [](CWnd*) {}, 1); // the inner dialog closes itself from its init handler
    Notes().clear();
    WriteFile("full.bas", kFullDialog);
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    ASSERT_TRUE(basic.ExecuteProgram(L"\\full.bas"));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(shown.errors.empty()) << (shown.errors.empty() ? "" : Narrow(shown.errors[0]));
    EXPECT_EQ(Narrow(shown.output), "pushed\n");
    EXPECT_TRUE(focusOnEdit);
    EXPECT_TRUE(labelChanged);
    EXPECT_TRUE(pushHidden);
    EXPECT_EQ(treeCount, 6);
    EXPECT_EQ(treeRoots, 2);
    // One entry for each note, the arguments joined by "|". The "values" line ends in two empty
    // texts, for ids 99 and 77, since neither belongs to a control of the dialog. "emptied" is
    // blank because the script assigned the value of the absent control 77 to the list. "inner"
    // stands between "push" and "values", which shows that the outer handler waits for the inner
    // dialog.
    const std::vector<std::wstring> want = {
        L"init|",
        L"edit|d", // the focus selected the edit's text: typing replaced it
        L"check|1",
        L"list|beta",
        L"combo|alpha",
        L"tab|2",
        L"tree|leaf1",
        L"push|0",
        L"inner|inner",
        L"values|beta|alpha|2|leaf1|30|1|1|Label|d||", // 99: the cancel button has id 2
        L"date|5|6|2009|7|8|9",
        L"emptied|",
        L"exit|d",
        L"after",
    };
    EXPECT_EQ(Notes(), want);
}

// A page statement with too few operands raises an error and adds no page, while the sheet still
// opens with the other two. The recorder lets the script go on after the error box; with Cancel
// the script would end before the sheet appeared.
TEST(Dialogs, PropertySheetWithPagesAndSnapshots)
{
    Root();
    MainWindow();
    Shown shown;
    CBoxRecorder rec(shown, true);
    bool answered = false;
    CTestDriver::OnText(
        L"Sheet Title",
        [&](CWnd* wnd)
        {
            answered = true;
            auto* sheet = dynamic_cast<CPropertySheet*>(wnd);
            ASSERT_NE(sheet, nullptr);
            // The script declares three pages, but "Broken" gives only two of its four position
            // operands and is left out.
            EXPECT_EQ(sheet->GetPageCount(), 2);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(sheet, SnapshotPath("basic_script_sheet_1.png").c_str()));
            CPropertyPage* first = sheet->GetPage(0);
            // The check box is pressed while its page is the active one. Its handler reads control
            // 31 from the same page, which gives the note "opt|1|5": checked, and the initial text
            // of the number field.
            CTestDriver::PressButton(first, 30);
            sheet->SetActivePage(1);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(sheet, SnapshotPath("basic_script_sheet_2.png").c_str()));
            CTestDriver::PressButton(sheet, IDOK);
        });
    Notes().clear();
    WriteFile("sheet.bas", "event create onopt onopt\n"
                           "propertysheet \"Sheet Title\"\n"
                           "page \"First\", 0, 0, 150, 100\n"
                           "control checkbox \"Option\", 30, 4, 4, 80, 12, onopt\n"
                           "control editnumber \"5\", 31, 4, 20, 40, 12\n"
                           "endpage\n"
                           "page \"Second\", 0, 0, 150, 100, 8, \"Tahoma\"\n"
                           "control slidervert \"\", 32, 4, 4, 14, 60\n"
                           "control multilistbox \"\", 33, 30, 4, 60, 50\n"
                           "control editmultiline \"lines\", 34, 30, 60, 100, 30\n"
                           "endpage\n"
                           "page \"Broken\", 0, 0\n"
                           "endpage\n"
                           "enddialog\n"
                           "x = note(\"after\")\nend\n"
                           "sub onopt(v)\nx = note(\"opt\", v, controlvalue(31))\nendsub\n");
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    ASSERT_TRUE(basic.ExecuteProgram(L"\\sheet.bas"));
    EXPECT_TRUE(answered);
    EXPECT_EQ(Notes(), (std::vector<std::wstring>{L"opt|1|5", L"after"}));
    ASSERT_EQ(shown.errors.size(), 1u); // the page with too few operands
    EXPECT_EQ(Narrow(shown.errors[0]), "Syntax error");
}

// Each program breaks one rule and only its first error is compared, because the script goes on
// after the box and can raise more. The eighth case, for example, first gives alter a bad enable
// value and then names a control that does not exist.
TEST(Dialogs, StatementErrors)
{
    Root();
    MainWindow();
    const struct
    {
        const char* program;
        const char* error;
    } cases[] = {
        {"closedialog\n", "No active dialogs open"},
        {"alter 5\nenable 1\nendalter\n", "Incorrect control ID"},
        {"dialog \"E\", 0, 0, 50\nenddialog\n", "Syntax error"},
        {"dialog \"E\", 0, 0, 50, 50\ncontrol font \"x\", 1, 0, 0, 10, 10\nenddialog\n",
         "Unsupported dialog control name."},
        {"dialog \"E\", 0, 0, 50, 50\ncontrol button \"x\", 1, 0, 0\nenddialog\n", "Syntax error"},
        {"dialog \"E\", 0, 0, 50, 50\ncontrol \"x\", 1, 0, 0, 10, 10\nenddialog\n", "Syntax error"},
        {"propertysheet\nenddialog\n", "Syntax error"},
        {"event create i i\ndialog \"E\", 0, 0, 50, 50\ncontrol checkbox \"c\", 5, 0, 0, 40, 10\noninit i\nenddialog\n"
         "end\nsub i(v)\nalter 5\nenable 2\nendalter\nalter 99\nendalter\nclosedialog\nendsub\n",
         "Incorrect parameter"},
        {"event create i i\ndialog \"E\", 0, 0, 50, 50\ncontrol statictext \"c\", 5, 0, 0, 40, 10\noninit i\n"
         "enddialog\nend\nsub i(v)\nalter 5\nfont \"Tahoma\"\nendalter\nclosedialog\nendsub\n",
         "Incorrect number of function parameters"},
    };
    for (const auto& c : cases)
    {
        WriteFile("err.bas", c.program);
        Shown shown;
        CBoxRecorder rec(shown, true);
        // For the cases whose dialog opens in spite of the error: without this, its modal loop
        // would keep ExecuteProgram from returning.
        CTestDriver::OnText(L"E", [](CWnd* dlg) { dlg->SendMessage(WM_CLOSE); }, 0);
        COrvaBasic basic;
        basic.SetStepLimit(10000);
        ASSERT_TRUE(basic.ExecuteProgram(L"\\err.bas"));
        ASSERT_FALSE(shown.errors.empty()) << c.program;
        EXPECT_EQ(Narrow(shown.errors[0]), c.error) << c.program;
        // The loop registers a callback for "E" on each pass, so the driver is cleared before the
        // next case starts.
        CTestDriver::Reset();
    }
}

// The driver only presses "Go" and never closes the dialog, so the return of ExecuteProgram is
// itself a result: the cancelled error must have ended the modal loop. Neither note may appear,
// the one after the failing line in the handler nor the one after enddialog.
TEST(Dialogs, CancelInAHandlersErrorBoxEndsTheDialogAndTheScript)
{
    Root();
    MainWindow();
    Shown shown;
    CBoxRecorder rec(shown); // error boxes answered with Cancel
    CTestDriver::OnText(L"Cancelled", [](CWnd* dlg) { CTestDriver::PressButton(dlg, 5); });
    WriteFile("cancel.bas", "event create h h\ndialog \"Cancelled\", 0, 0, 80, 40\n"
                            "control button \"Go\", 5, 4, 4, 40, 14, h\nenddialog\nx = note(\"after\")\nend\n"
                            "sub h(v)\ny = nothere\nx = note(\"handler goes on\")\nendsub\n");
    Notes().clear();
    COrvaBasic basic;
    basic.AddCustomFunction(L"note", Note, 0);
    ASSERT_TRUE(basic.ExecuteProgram(L"\\cancel.bas"));
    EXPECT_TRUE(Notes().empty());
    ASSERT_EQ(shown.errors.size(), 1u);
    EXPECT_EQ(Narrow(shown.errors[0]), "Undefined variable");
    // The dialog must also have left the list of modal windows, or later tests would find it as
    // the active one.
    EXPECT_EQ(CTestDriver::GetModalWindow(), nullptr);
}
