// Dialogs built from templates, data exchange both ways, dialog keys, nested message boxes and a
// PNG snapshot of a sample dialog.
#include "TestPaths.h"
#include "ui/Controls.h"
#include "ui/DDX.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Ties four places together: the fixture registers the template under this number, the CSampleDlg
// constructor names it, OnDialog handlers are attached to it, and the modeless test passes it to
// Create.
constexpr UINT IDD_SAMPLE = 9001;
// IDC_KIND1 to IDC_KIND3 must stay consecutive, because GetCheckedRadioButton is given just the
// first and last id of the group.
constexpr int IDC_NAME = 1001, IDC_COUNT = 1002, IDC_HEIGHT = 1003, IDC_LOGGED = 1004, IDC_KIND1 = 1005,
              IDC_KIND2 = 1006, IDC_KIND3 = 1007, IDC_UNIT = 1008;

// Item order matters here: Tab follows it, so the name field comes first and takes the initial
// focus, and Cancel comes last, which is where Shift+Tab wraps to. The dialog's own style leaves
// out WS_VISIBLE, which the snapshot test relies on. Positions and sizes are in dialog units, not
// pixels.
DialogTemplate SampleTemplate()
{
    DialogTemplate t;
    t.caption = L"Point Details";
    t.cx = 160;
    t.cy = 180;
    t.style = WS_POPUP | WS_CAPTION;
    // Adds WS_VISIBLE to each control, so the calls below list just what differs. Calls must stay
    // in tab order, since each one appends to the end of the item list.
    auto add = [&t](int id, LPCWSTR cls, LPCWSTR text, int x, int y, int cx, int cy, DWORD style) {
        t.items.push_back(DialogItemTemplate{id, cls, text, x, y, cx, cy, style | WS_VISIBLE, 0});
    };
    add(IDC_STATIC, WC_STATIC, L"Name:", 4, 6, 40, 10, SS_LEFT);
    add(IDC_NAME, WC_EDIT, L"", 48, 4, 100, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL);
    add(IDC_STATIC, WC_STATIC, L"Count:", 4, 22, 40, 10, SS_LEFT);
    add(IDC_COUNT, WC_EDIT, L"", 48, 20, 40, 12, WS_BORDER | WS_TABSTOP | ES_NUMBER);
    add(IDC_STATIC, WC_STATIC, L"Height:", 4, 38, 40, 10, SS_LEFT);
    add(IDC_HEIGHT, WC_EDIT, L"", 48, 36, 60, 12, WS_BORDER | WS_TABSTOP);
    add(IDC_LOGGED, WC_BUTTON, L"Logged", 4, 54, 80, 12, BS_AUTOCHECKBOX | WS_TABSTOP);
    // The group box is decoration: it shares IDC_STATIC with the labels and has no WS_TABSTOP, so
    // the tab tests pass over it.
    add(IDC_STATIC, WC_BUTTON, L"Kind", 4, 70, 150, 48, BS_GROUPBOX);
    add(IDC_KIND1, WC_BUTTON, L"Point", 10, 80, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    add(IDC_KIND2, WC_BUTTON, L"Line", 10, 92, 60, 10, BS_AUTORADIOBUTTON);
    add(IDC_KIND3, WC_BUTTON, L"Area", 10, 104, 60, 10, BS_AUTORADIOBUTTON);
    // WS_GROUP here closes the radio group above. Without it the group would run on into the
    // following controls. The height of 60 makes room for the drop-down list, not just for the
    // closed field.
    add(IDC_UNIT, WC_COMBOBOX, L"", 48, 124, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP | WS_GROUP);
    add(IDOK, WC_BUTTON, L"OK", 20, 150, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP);
    add(IDCANCEL, WC_BUTTON, L"Cancel", 90, 150, 50, 14, BS_PUSHBUTTON | WS_TABSTOP);
    return t;
}

// Starts with values that all pass their own checks, so pressing OK without an edit would succeed.
// Tests change one field at a time and can put any failure down to that field.
class CSampleDlg : public CDialog
{
public:
    CSampleDlg() : CDialog(IDD_SAMPLE) { m_bFullScreen = FALSE; }

    CString m_name = L"Pole";
    int m_count = 12;
    double m_height = 2.5;
    int m_logged = 1;
    // Zero-based position in the radio group, so 1 stands for IDC_KIND2, "Line".
    int m_kind = 1;
    // Zero-based row of the unit list in the order OnInitDialog adds it, so 2 stands for "chains".
    int m_unit = 2;
    // Lets tests check that one DoModal or Create initialises the dialog exactly once.
    int m_initCalls = 0;
    CComboBox m_unitCombo;

    // The combo box is linked and filled before the base call, because CDialog::OnInitDialog loads
    // the controls through DoDataExchange. With an empty list, DDX_CBIndex would have no row 2 to
    // select and the field would show nothing.
    BOOL OnInitDialog() override
    {
        ++m_initCalls;
        m_unitCombo.SubclassDlgItem(IDC_UNIT, this);
        for (LPCWSTR u : {L"metres", L"feet", L"chains"})
            m_unitCombo.AddString(u);
        return CDialog::OnInitDialog();
    }

    // Runs in both directions: from members to controls when loading, from controls to members
    // when saving. A failed step ends the whole exchange, so the order decides which members are
    // already overwritten: with a bad height, name, count and height have been saved, while the
    // check box, radio and unit members keep their old values.
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_NAME, m_name);
        // Each check directly follows the transfer of the same field, since a failing check puts
        // the focus back on the control exchanged last. Another DDX call in between would send the
        // user to the wrong field.
        DDV_MaxChars(pDX, m_name, 10);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 1, 99);
        DDX_Text(pDX, IDC_HEIGHT, m_height);
        // The limits are written into the message as plain numbers, "between 0 and 100", and the
        // tests match that text exactly.
        DDV_MinMaxDouble(pDX, m_height, 0.0, 100.0);
        DDX_Check(pDX, IDC_LOGGED, m_logged);
        DDX_Radio(pDX, IDC_KIND1, m_kind);
        DDX_CBIndex(pDX, IDC_UNIT, m_unit);
    }
};

class DialogTest : public ::testing::Test
{
protected:
    // Reset comes first so that handlers or counts left by an earlier test cannot answer this
    // one's dialogs. Arm then makes the driver ready before any test body opens a window.
    void SetUp() override
    {
        RegisterDialogTemplate(IDD_SAMPLE, SampleTemplate());
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    // The check for unanswered windows has to come before Reset, which puts the driver back to its
    // starting state. It makes a test fail when a dialog or message box appeared that no handler
    // was set up for.
    void TearDown() override
    {
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
        UnregisterDialogTemplate(IDD_SAMPLE);
    }
};

// The build folder of this test program, where snapshots go for people to look at.
std::filesystem::path SnapshotFolder()
{
#ifdef ORVA_SNAPSHOT_DIR
    // The folder set at build time is created on demand, whereas the environment variable below is
    // taken as it stands and must name an existing folder.
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return ORVA_SNAPSHOT_DIR;
#else
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        return env;
    char buf[4096];
    // One byte is held back because readlink does not write a terminator; the line after the check
    // adds it at buf[n].
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0)
    {
        buf[n] = '\0';
        return std::filesystem::path(buf).parent_path();
    }
    // Reached when the link cannot be read, or reads as empty; the snapshot then lands in the
    // working directory.
    return std::filesystem::current_path();
#endif
}
} // namespace

// Covers loading and the cancel path: every default member must show up in its control, and an
// edit that is then cancelled must not reach the member.
TEST_F(DialogTest, LoadsControlsFromMembersAndCancelKeepsThem)
{
    CSampleDlg dlg;
    // Handlers have to be set up before DoModal, which does not return until the dialog closes.
    // The lambda runs while the dialog is open, and it must close it or the test would not get
    // past DoModal.
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [](CWnd* p)
                          {
                              EXPECT_EQ(CTestDriver::GetText(p, IDC_NAME), CString(L"Pole"));
                              EXPECT_EQ(CTestDriver::GetText(p, IDC_COUNT), CString(L"12"));
                              EXPECT_EQ(CTestDriver::GetText(p, IDC_HEIGHT), CString(L"2.5"));
                              EXPECT_EQ(p->IsDlgButtonChecked(IDC_LOGGED), 1u);
                              // m_kind is 1, and counting from IDC_KIND1 as 0 gives IDC_KIND2.
                              EXPECT_EQ(p->GetCheckedRadioButton(IDC_KIND1, IDC_KIND3), IDC_KIND2);
                              EXPECT_EQ(CTestDriver::GetText(p, IDC_UNIT), CString(L"chains"));
                              // The first tab stop has the focus.
                              EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(),
                                        p->GetDlgItem(IDC_NAME)->GetSafeHwnd());
                              // The new text stays in the control. Cancel ends the dialog without
                              // a saving exchange, so m_name is still "Pole" below.
                              CTestDriver::SetText(p, IDC_NAME, L"Changed");
                              EXPECT_TRUE(CTestDriver::PressButton(p, IDCANCEL));
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_initCalls, 1);
    EXPECT_EQ(dlg.m_name, CString(L"Pole"));
    // The C++ object outlives its window, so the members can be read after DoModal, but the handle
    // must be gone.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CTestDriver::AnsweredCount(), 1);
}

// Presses OK twice on the same dialog: first with a height of 250, which is refused, then with
// 42.25, which is accepted. In between it looks at the half-saved members and at where the focus
// went.
TEST_F(DialogTest, FailedRangeCheckShowsMessageKeepsDialogOpenAndFocusesField)
{
    CSampleDlg dlg;
    int boxes = 0;
    CTestDriver::OnText(
        L"Please enter a number between 0 and 100.",
        [&boxes](CWnd* box)
        {
            ++boxes;
            EXPECT_TRUE(CTestDriver::PressButton(box, IDOK));
        },
        1);
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [&dlg](CWnd* p)
                          {
                              CTestDriver::SetText(p, IDC_NAME, L"Gate");
                              CTestDriver::SetText(p, IDC_HEIGHT, L"250");
                              // The message box opens and is answered inside this call, so the
                              // lines after it see the dialog as it is once the box has closed.
                              EXPECT_TRUE(CTestDriver::PressButton(p, IDOK));
                              // Still open. The exchange stopped at the range check: the fields up to the
                              // height were saved (the check looks at the saved value), the later ones were
                              // not.
                              EXPECT_TRUE(::IsWindow(p->GetSafeHwnd()));
                              EXPECT_EQ(dlg.m_name, CString(L"Gate"));
                              EXPECT_DOUBLE_EQ(dlg.m_height, 250.0);
                              EXPECT_EQ(dlg.m_logged, 1);
                              CWnd* height = p->GetDlgItem(IDC_HEIGHT);
                              EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(), height->GetSafeHwnd());
                              // EM_GETSEL packs the start of the selection in the low word and the
                              // end in the high word. "250" has three characters, so 0 and 3 mean
                              // that the whole text is selected and the next key typed replaces
                              // it.
                              EXPECT_EQ(height->SendMessage(EM_GETSEL), static_cast<LRESULT>(MAKELONG(0, 3)));
                              // Clears the check box, which started checked. The value 0 for
                              // m_logged at the end therefore shows that the second OK ran the
                              // exchange right through.
                              CTestDriver::Tap(p,
                                               [p]
                                               {
                                                   CRect r;
                                                   p->GetDlgItem(IDC_LOGGED)->GetWindowRect(&r);
                                                   p->ScreenToClient(&r);
                                                   return r.CenterPoint();
                                               }());
                              // The blanks on both sides are deliberate: the number must be read
                              // in spite of them and give 42.25.
                              CTestDriver::SetText(p, IDC_HEIGHT, L" 42.25 ");
                              EXPECT_TRUE(CTestDriver::PressButton(p, IDOK));
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // One box for two presses of OK shows that the corrected value raised no second message.
    EXPECT_EQ(boxes, 1);
    EXPECT_DOUBLE_EQ(dlg.m_height, 42.25);
    EXPECT_EQ(dlg.m_count, 12);
    EXPECT_EQ(dlg.m_logged, 0);
}

// Each case types one bad text into an otherwise valid dialog, presses OK, and expects one
// particular message and the focus on that field. Afterwards the dialog is still open, so Cancel
// has to end it.
TEST_F(DialogTest, UnreadableAndOutOfRangeValuesShowTheFrameworkMessages)
{
    struct Case
    {
        int id;
        LPCWSTR text;
        LPCWSTR message;
    };
    // Two kinds of failure are kept apart. Text that is no number, or does not fit its type, gets
    // the plain message: 4000000000 is above the int maximum of 2147483647, and 1e999 is beyond a
    // double. Text that reads well but breaks a limit gets the message naming it: 0 is below 1,
    // -0.001 is below 0, and "Eleven char" has 11 characters against 10.
    const Case cases[] = {
        {IDC_COUNT, L"", L"Please enter an integer."},
        {IDC_COUNT, L"4000000000", L"Please enter an integer."},
        {IDC_COUNT, L"0", L"Please enter an integer between 1 and 99."},
        {IDC_COUNT, L"+-5", L"Please enter an integer."},
        {IDC_COUNT, L"0x10", L"Please enter an integer."},
        {IDC_HEIGHT, L"12,5", L"Please enter a number."},
        {IDC_HEIGHT, L"1e999", L"Please enter a number."},
        {IDC_HEIGHT, L"-0.001", L"Please enter a number between 0 and 100."},
        {IDC_NAME, L"Eleven char", L"Please enter no more than 10 characters."},
    };
    for (const Case& c : cases)
    {
        // Names the failing case by the length of its text and the control id, so cases on one
        // control with texts of equal length look alike in the output.
        SCOPED_TRACE(::testing::Message() << "text '" << CString(c.text).Str().size() << "' for " << c.id);
        // SetUp prepares the driver once per test, not once per case. Without a fresh start here,
        // a handler from the previous case could still be waiting.
        CTestDriver::Reset();
        CTestDriver::Arm();
        CSampleDlg dlg;
        bool shown = false;
        CTestDriver::OnText(c.message,
                            [&shown](CWnd* box)
                            {
                                shown = true;
                                CTestDriver::PressButton(box, IDOK);
                            });
        CTestDriver::OnDialog(IDD_SAMPLE,
                              [&c](CWnd* p)
                              {
                                  CTestDriver::SetText(p, c.id, c.text);
                                  CTestDriver::PressButton(p, IDOK);
                                  // By now the message box has been answered, and the focus must
                                  // be back on the field that failed rather than on the OK button.
                                  EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(),
                                            p->GetDlgItem(c.id)->GetSafeHwnd());
                                  CTestDriver::PressButton(p, IDCANCEL);
                              });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(shown);
        // Checked inside the loop because the next case's Reset would wipe the result; TearDown
        // sees just the last case.
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
    }
}

// Goes through taps and key strokes instead of setting control texts, so hit testing, focus
// changes and the default button are all exercised. The members are compared after DoModal, which
// proves that Enter saved them.
TEST_F(DialogTest, InjectedTapsTypingAndEnterSaveThroughTheDefaultButton)
{
    CSampleDlg dlg;
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [](CWnd* p)
                          {
                              // Tap takes a point relative to the window it is given, while
                              // GetWindowRect reports screen coordinates, hence the conversion to
                              // the dialog's client area.
                              auto centre = [p](int id)
                              {
                                  CRect r;
                                  p->GetDlgItem(id)->GetWindowRect(&r);
                                  p->ScreenToClient(&r);
                                  return r.CenterPoint();
                              };
                              // Double tap selects the whole name; typing replaces it.
                              CTestDriver::DoubleTap(p, centre(IDC_NAME));
                              CTestDriver::Type(L"Hydrant");
                              // Tab moves on to the count field, whose text is then selected and replaced.
                              CTestDriver::Key(VK_TAB);
                              CTestDriver::Type(L"7x");
                              // The check box starts checked, so a single tap clears it and
                              // m_logged ends as 0.
                              CTestDriver::Tap(p, centre(IDC_LOGGED));
                              CTestDriver::Tap(p, centre(IDC_KIND3));
                              EXPECT_EQ(p->GetCheckedRadioButton(IDC_KIND1, IDC_KIND3), IDC_KIND3);
                              // The drop-down list opens on a tap; a tap on its second row picks "feet".
                              CRect combo;
                              p->GetDlgItem(IDC_UNIT)->GetWindowRect(&combo);
                              p->ScreenToClient(&combo);
                              CTestDriver::Tap(p, combo.CenterPoint());
                              CWnd* unit = p->GetDlgItem(IDC_UNIT);
                              EXPECT_TRUE(unit->SendMessage(CB_GETDROPPEDSTATE));
                              int itemHeight = static_cast<int>(unit->SendMessage(CB_GETITEMHEIGHT));
                              // The point is relative to the combo box, whose list starts right
                              // below the closed field. One whole row is skipped and half a row
                              // added to hit the middle of the second: with a field 20 high and
                              // rows of 16, y is 20 + 16 + 8 = 44, inside the second row's span of
                              // 36 to 52.
                              CTestDriver::Tap(unit,
                                               CPoint(10, combo.Height() + itemHeight + itemHeight / 2));
                              // Picking a row must also close the list, before Enter is sent.
                              EXPECT_FALSE(unit->SendMessage(CB_GETDROPPEDSTATE));
                              CTestDriver::Key(VK_RETURN, p);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_name, CString(L"Hydrant"));
    EXPECT_EQ(dlg.m_count, 7); // the number-only field refused the "x"
    EXPECT_EQ(dlg.m_logged, 0);
    EXPECT_EQ(dlg.m_kind, 2);
    EXPECT_EQ(dlg.m_unit, 1);
}

// Escape has to give the same result as the Cancel button. The second half uses an id that this
// test never registers, so DoModal has nothing to build and reports -1 instead of a button id.
TEST_F(DialogTest, EscapeCancelsAndMissingTemplateFails)
{
    CSampleDlg dlg;
    CTestDriver::OnDialog(IDD_SAMPLE, [](CWnd* p) { CTestDriver::Key(VK_ESCAPE, p); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    CDialog none(424242);
    EXPECT_EQ(none.DoModal(), -1);
}

// The owner's state is read at two moments: inside the handler while the dialog is up, and again
// after DoModal has returned. Checking just the second would miss a dialog that never disabled its
// owner.
TEST_F(DialogTest, ModalDialogDisablesItsOwnerUntilItEnds)
{
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, L"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CSampleDlg dlg;
    // Makes the owner window the dialog's parent; it has to be set before DoModal creates the
    // dialog.
    dlg.m_pParentWnd = &owner;
    bool ownerDisabled = false;
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [&](CWnd* p)
                          {
                              ownerDisabled = !owner.IsWindowEnabled();
                              // Cancel is posted here rather than pressed, so it travels through
                              // the message queue; DispatchPending delivers it before the handler
                              // returns.
                              p->PostMessage(WM_COMMAND, IDCANCEL);
                              CTestDriver::DispatchPending();
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

// Whatever raises the owner (another program asking the main window to the front, a plain
// BringWindowToTop), the modal dialog it owns stays above it and keeps the activation, so that
// taps still reach it.
TEST_F(DialogTest, ModalDialogStaysAboveItsOwnerWhenTheOwnerIsRaised)
{
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, nullptr, L"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr));
    CSampleDlg dlg;
    dlg.m_pParentWnd = &owner;
    // Filled in by the handler while both windows exist and compared after DoModal. By then the
    // dialog's window is gone, so the handle serves purely as a value to compare.
    HWND dialog = nullptr, topAfterForeground = nullptr, activeAfterForeground = nullptr,
         topAfterBring = nullptr;
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [&](CWnd* p)
                          {
                              dialog = p->m_hWnd;
                              owner.SetForegroundWindow();
                              // With a null argument GetTopWindow returns the topmost of the
                              // top-level windows, so it would be the owner here if raising it had
                              // covered the dialog.
                              topAfterForeground = ::GetTopWindow(nullptr);
                              activeAfterForeground = ::GetActiveWindow();
                              owner.BringWindowToTop();
                              topAfterBring = ::GetTopWindow(nullptr);
                              EXPECT_TRUE(CTestDriver::PressButton(p, IDCANCEL));
                              CTestDriver::DispatchPending();
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(topAfterForeground, dialog);
    EXPECT_EQ(activeAfterForeground, dialog);
    EXPECT_EQ(topAfterBring, dialog);
    owner.DestroyWindow();
}

// Without a modal loop nothing pumps messages by itself, so the test dispatches them at each stage
// and ends the dialog with DestroyWindow.
TEST_F(DialogTest, ModelessDialogSnapshotIsSavedAsPng)
{
    CSampleDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SAMPLE));
    EXPECT_EQ(dlg.m_initCalls, 1);
    EXPECT_FALSE(dlg.IsWindowVisible()); // the template has no WS_VISIBLE
    dlg.ShowWindow(SW_SHOW);
    // Moves the focus away from the name field before the picture is taken.
    dlg.GetDlgItem(IDC_LOGGED)->SetFocus();
    CTestDriver::DispatchPending();
    // Repaints the dialog and all its children at once, so the picture does not depend on which
    // paint messages happen to have been handled.
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    CTestDriver::DispatchPending();
    std::filesystem::path out = SnapshotFolder() / "ui_sample_dialog.png";
    ASSERT_TRUE(SaveWindowAsPng(dlg.GetSafeHwnd(), out.string().c_str()));
    // A coarse check that real image data was written; the content itself is checked by the pixel
    // test below.
    EXPECT_GT(std::filesystem::file_size(out), 100u);
    // The check box's box is framed in the window-frame colour at its left edge.
    CRect box;
    dlg.GetDlgItem(IDC_LOGGED)->GetWindowRect(&box);
    dlg.ScreenToClient(&box);
    CSurface* s = GetWindowSurface(dlg.GetDlgItem(IDC_LOGGED)->GetSafeHwnd());
    ASSERT_NE(s, nullptr);
    // The surface belongs to the check box, so x 0 is the control's own left edge, and half its
    // height falls on the side of the small box rather than on a corner. The converted rectangle
    // is needed just for its height.
    EXPECT_EQ(s->GetPixel(0, box.Height() / 2), ::GetSysColor(COLOR_WINDOWFRAME));
    dlg.DestroyWindow();
}

namespace
{
// IDC_R1 and IDC_R2 form a radio range and must stay consecutive.
constexpr int IDC_PLACE = 1101, IDC_LIST = 1102, IDC_R1 = 1103, IDC_R2 = 1104, IDC_NOTE = 1105;

// Binds two members to the same list box, one by text and one by index. The starting values agree,
// "tw" matching "two" at index 1, so the second transfer does not undo the selection made by the
// first.
class CListsDlg : public CDialog
{
public:
    CString m_place = L"Harbour";
    CString m_listText = L"tw";
    int m_listIndex = 1;
    // -1 means that no button of the group is checked; the loading half of the test expects just
    // that.
    int m_radio = -1;
    CString m_note = L"1234567";
    // The limit of 8 works differently in each direction: loading sets it on the edit control,
    // saving compares the text length with it. The starting note has 7 characters and so passes.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_CBString(pDX, IDC_PLACE, m_place);
        DDX_LBString(pDX, IDC_LIST, m_listText);
        DDX_LBIndex(pDX, IDC_LIST, m_listIndex);
        DDX_Radio(pDX, IDC_R1, m_radio);
        DDX_Text(pDX, IDC_NOTE, m_note);
        DDV_MaxChars(pDX, m_note, 8);
    }
};
} // namespace

// Calls UpdateData directly instead of running the dialog modally, so each direction can be
// checked alone. It does not use the fixture, and therefore prepares and clears the test driver
// itself around the one part that raises a message box.
TEST(DataExchange, ComboListRadioAndLimitBothWays)
{
    DialogTemplate t;
    t.cx = 150;
    t.cy = 120;
    t.style = WS_POPUP;
    // The radio group opens at IDC_R1 and is closed by WS_GROUP on the edit field, leaving exactly
    // two buttons in it.
    t.items = {
        {IDC_PLACE, WC_COMBOBOX, L"", 4, 4, 100, 60, WS_VISIBLE | CBS_DROPDOWN, 0},
        {IDC_LIST, WC_LISTBOX, L"", 4, 24, 100, 40, WS_VISIBLE, 0},
        {IDC_R1, WC_BUTTON, L"One", 4, 70, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, 0},
        {IDC_R2, WC_BUTTON, L"Two", 4, 82, 50, 10, WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
        {IDC_NOTE, WC_EDIT, L"", 4, 96, 100, 12, WS_VISIBLE | WS_GROUP, 0},
    };
    CListsDlg dlg;
    dlg.m_bFullScreen = FALSE;
    ASSERT_TRUE(dlg.CreateIndirect(t));
    for (LPCWSTR s : {L"Bay", L"Cape"})
        dlg.SendDlgItemMessage(IDC_PLACE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (LPCWSTR s : {L"one", L"two", L"three"})
        dlg.SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));

    // Loading: a text that no item starts with goes into the drop-down's edit part; the list
    // selects the first item starting with its text; radio -1 checks none; the edit is limited.
    ASSERT_TRUE(dlg.UpdateData(FALSE));
    // "Harbour" starts neither "Bay" nor "Cape", so no row is selected and the text itself is
    // shown.
    EXPECT_EQ(CTestDriver::GetText(&dlg, IDC_PLACE), CString(L"Harbour"));
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_LIST, LB_GETCURSEL), 1);
    // 0 is the answer for a group with nothing checked, since no control here has that id.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_R1, IDC_R2), 0);
    EXPECT_EQ(dlg.SendDlgItemMessage(IDC_NOTE, EM_GETLIMITTEXT), 8);

    // Saving: the selected item's full text and index, the checked radio's index.
    dlg.SendDlgItemMessage(IDC_PLACE, CB_SETCURSEL, 1);
    dlg.SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 2);
    dlg.CheckRadioButton(IDC_R1, IDC_R2, IDC_R2);
    // Row 1 of the combo box is "Cape", row 2 of the list is "three", and IDC_R2 is the second
    // button, index 1. These are the values expected below.
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_place, CString(L"Cape"));
    EXPECT_EQ(dlg.m_listText, CString(L"three"));
    EXPECT_EQ(dlg.m_listIndex, 2);
    EXPECT_EQ(dlg.m_radio, 1);

    // The limit only stops typing; a longer text set directly fails the check when saving.
    CTestDriver::Reset();
    CTestDriver::Arm();
    bool shown = false;
    CTestDriver::OnText(L"Please enter no more than 8 characters.",
                        [&shown](CWnd* box)
                        {
                            shown = true;
                            CTestDriver::PressButton(box, IDOK);
                        });
    // Nine characters against a limit of eight. Setting the text from code is not stopped by the
    // edit control's limit, so the saving check is what has to catch it.
    dlg.SetDlgItemText(IDC_NOTE, L"123456789");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
    dlg.DestroyWindow();
}

// Starts with a small window away from the corner, so that both its position and its size must
// change to match the whole screen.
TEST(ShellDialog, SizesTheDialogToTheScreen)
{
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"Small", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr));
    SHINITDLGINFO info{SHIDIM_FLAGS, w.GetSafeHwnd(), SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    EXPECT_TRUE(SHInitDialog(&info));
    CRect r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)));
    w.DestroyWindow();
    // The structure still holds the handle of the window just destroyed, so this covers a handle
    // that no longer names a window; the next line covers a missing structure.
    EXPECT_FALSE(SHInitDialog(&info));
    EXPECT_FALSE(SHInitDialog(nullptr));
}

// One handler serves both dialogs, because both are built from IDD_SAMPLE. The inner one opens
// inside the handler of the outer, so the handler is entered again before its first run has
// finished.
TEST_F(DialogTest, NestedModalDialogsDisableTheDialogBelowAndKeysMoveTheFocus)
{
    CSampleDlg outer;
    bool outerDisabled = false, outerBackAfter = false;
    CTestDriver::OnDialog(
        IDD_SAMPLE,
        [&](CWnd* p)
        {
            // Comparing the window pointer tells the two runs apart: the outer dialog does the
            // keyboard checks and opens the inner one, while the inner just looks at the outer and
            // closes.
            if (p == &outer)
            {
                // Tab walks the tab stops in template order, wrapping; the arrows move within
                // the radio group and check the radio button they reach.
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_NAME));
                CTestDriver::Key(VK_TAB);
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_COUNT));
                // Jumps into the middle of the group, so the first Down reaches the last button
                // and the second has to wrap.
                outer.GotoDlgCtrl(p->GetDlgItem(IDC_KIND2));
                CTestDriver::Key(VK_DOWN);
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_KIND3));
                EXPECT_EQ(p->GetCheckedRadioButton(IDC_KIND1, IDC_KIND3), IDC_KIND3);
                CTestDriver::Key(VK_DOWN);
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_KIND1)); // wraps inside the group
                // Cancel is the last tab stop, so the next Tab must wrap round to the name field.
                outer.GotoDlgCtrl(p->GetDlgItem(IDCANCEL));
                CTestDriver::Key(VK_TAB);
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_NAME));
                // Shift+Tab walks back, wrapping to the last tab stop.
                ::PostMessage(p->GetSafeHwnd(), WM_KEYDOWN, VK_SHIFT, 1);
                // The Shift press must be delivered before Tab is sent, or Tab would still count
                // as a forward step.
                CTestDriver::DispatchPending();
                CTestDriver::Key(VK_TAB);
                ::PostMessage(p->GetSafeHwnd(), WM_KEYUP, VK_SHIFT, 1);
                // Releases Shift, so that it does not affect the keys and buttons that follow.
                CTestDriver::DispatchPending();
                EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDCANCEL));

                CSampleDlg inner;
                inner.m_pParentWnd = &outer;
                // Blocks until the inner dialog is closed by the other branch, so the next line
                // reads the outer dialog's state after it should have been enabled again.
                EXPECT_EQ(inner.DoModal(), IDOK);
                outerBackAfter = outer.IsWindowEnabled() != FALSE;
                CTestDriver::PressButton(p, IDCANCEL);
            }
            else
            {
                outerDisabled = !outer.IsWindowEnabled();
                CTestDriver::PressButton(p, IDOK);
            }
        },
        2);
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    EXPECT_TRUE(outerDisabled);
    EXPECT_TRUE(outerBackAfter);
    EXPECT_EQ(outer.m_kind, 1); // cancelled: the radio change was not saved
}

// A dialog that ends itself during initialisation must still return its result from DoModal and
// lose its window.
TEST_F(DialogTest, EndingInInitDialogSkipsTheModalLoop)
{
    class CQuickDlg : public CSampleDlg
    {
    public:
        BOOL OnInitDialog() override
        {
            CSampleDlg::OnInitDialog();
            // Comes after the base initialisation, so the controls have been created and loaded by
            // the time the dialog ends.
            EndDialog(IDABORT);
            return TRUE;
        }
    };
    CQuickDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDABORT);
    // No handler was registered, and none may have been called for.
    EXPECT_EQ(CTestDriver::AnsweredCount(), 0);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

namespace
{
constexpr UINT IDD_OFFSET = 9002;
constexpr int IDC_DIST = 1301, IDC_FLIP = 1302;

// Counts change notifications from the edit field, so the test can tell a change made from outside
// apart from one caused by the dialog loading its own data.
class COffsetDlg : public CDialog
{
public:
    explicit COffsetDlg(CWnd* pParent = nullptr) : CDialog(IDD_OFFSET, pParent) {}
    double m_dist = 2.5;
    int m_changes = 0;
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_DIST, m_dist);
        // The limits are symmetrical, so a distance that passes still passes after OnFlip has
        // changed its sign.
        DDV_MinMaxDouble(pDX, m_dist, -100.0, 100.0);
    }
    // Saves first, so the sign change applies to what is in the field now rather than to an older
    // member value, then writes the result back: 2.5 becomes -2.5. If the field cannot be read or
    // is out of range, UpdateData returns FALSE and neither member nor field is flipped.
    void OnFlip()
    {
        if (UpdateData(TRUE))
        {
            m_dist = -m_dist;
            UpdateData(FALSE);
        }
    }
    void OnDistChange() { ++m_changes; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COffsetDlg, CDialog)
ON_BN_CLICKED(IDC_FLIP, &COffsetDlg::OnFlip)
ON_EN_CHANGE(IDC_DIST, &COffsetDlg::OnDistChange)
END_MESSAGE_MAP()
} // namespace

// Checks that the field is filled twice by data exchange, once at the start and once by Flip,
// without OnDistChange being called, while a text set from outside does call it.
TEST_F(DialogTest, MessageMapHandlersSeeControlNotificationsButNotThoseOfDataExchange)
{
    DialogTemplate t;
    t.caption = L"Offset";
    t.cx = 140;
    t.cy = 60;
    t.items = {{IDC_DIST, WC_EDIT, L"", 50, 4, 60, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
               {IDC_FLIP, WC_BUTTON, L"Flip", 4, 20, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
               {IDOK, WC_BUTTON, L"OK", 4, 40, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0}};
    // The fixture looks after IDD_SAMPLE alone, so this template is registered here and removed at
    // the end of the test.
    RegisterDialogTemplate(IDD_OFFSET, t);
    COffsetDlg dlg;
    CTestDriver::OnDialog(IDD_OFFSET,
                          [&dlg](CWnd* p)
                          {
                              EXPECT_EQ(dlg.m_changes,
                                        0); // loading the field in OnInitDialog is not a user's change
                              CRect r;
                              p->GetDlgItem(IDC_FLIP)->GetWindowRect(&r);
                              p->ScreenToClient(&r);
                              CTestDriver::Tap(p, r.CenterPoint());
                              EXPECT_EQ(CTestDriver::GetText(p, IDC_DIST), CString(L"-2.5"));
                              // Flip did rewrite the field, yet the count stays at 0: the writing
                              // half of a data exchange is not reported as a change.
                              EXPECT_EQ(dlg.m_changes, 0);
                              CTestDriver::SetText(p, IDC_DIST, L"7");
                              EXPECT_EQ(dlg.m_changes, 1);
                              CTestDriver::PressButton(p, IDOK);
                          });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The 7 set after the flip was saved by OK, replacing the -2.5 that the flip had left in the
    // member.
    EXPECT_DOUBLE_EQ(dlg.m_dist, 7.0);
    UnregisterDialogTemplate(IDD_OFFSET);
}

// Follows one vertical bar through clamping, hiding, the disabled state and the end of its window.
// The style asks for WS_VSCROLL alone, so no horizontal bar may appear.
TEST(WindowScrollBars, RangePagePositionVisibilityAndDisabling)
{
    DialogTemplate t;
    t.cx = 100;
    t.cy = 100;
    t.style = WS_POPUP | WS_VSCROLL;
    CDialog form;
    form.m_bFullScreen = FALSE;
    ASSERT_TRUE(form.CreateIndirect(t));
    EXPECT_TRUE(AfxIsScrollBarVisible(form, SB_VERT));
    EXPECT_FALSE(AfxIsScrollBarVisible(form, SB_HORZ));
    // Asks for position 180 in a range of 0 to 199 with a page of 50, which is more than the last
    // allowed position, so the call must return the clamped one.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 199, 50, 180, 0};
    EXPECT_EQ(::SetScrollInfo(form, SB_VERT, &si, TRUE), 150); // the last page starts at 199 - 49
    EXPECT_EQ(form.GetScrollLimit(SB_VERT), 150);
    // SetScrollPos returns the position before the change, hence 150 here, with 20 read back on
    // the next line.
    EXPECT_EQ(form.SetScrollPos(SB_VERT, 20), 150);
    EXPECT_EQ(form.GetScrollPos(SB_VERT), 20);
    // A page larger than the range: hidden, or shown disabled when asked.
    SCROLLINFO all{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 30, 100, 0, 0};
    ::SetScrollInfo(form, SB_VERT, &all, TRUE);
    EXPECT_FALSE(AfxIsScrollBarVisible(form, SB_VERT));
    // The range 0 to 30 fits into a page of 100, so there is nowhere to scroll and the earlier
    // position 20 falls back to 0.
    EXPECT_EQ(form.GetScrollPos(SB_VERT), 0);
    // Sends the same range and page once more; the added flag alone turns the hidden bar into a
    // visible but disabled one.
    all.fMask |= SIF_DISABLENOSCROLL;
    ::SetScrollInfo(form, SB_VERT, &all, TRUE);
    EXPECT_TRUE(AfxIsScrollBarVisible(form, SB_VERT));
    EXPECT_FALSE(AfxIsScrollBarEnabled(form, SB_VERT));
    int lo = -1, hi = -1;
    form.GetScrollRange(SB_VERT, &lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 30);
    // The handle is copied before the window is destroyed, because afterwards the object no longer
    // holds one to ask about.
    HWND h = form.GetSafeHwnd();
    form.DestroyWindow();
    EXPECT_EQ(::GetScrollPos(h, SB_VERT), 0); // a window that is gone has no bars
}

// The height field is neither the first tab stop nor a button, so finding the focus there means it
// was remembered and not just reset to a default.
TEST_F(DialogTest, FocusComesBackToTheControlThatHadItAfterANestedMessageBox)
{
    CSampleDlg dlg;
    CTestDriver::OnText(L"Saved?", [](CWnd* box) { CTestDriver::PressButton(box, IDOK); });
    CTestDriver::OnDialog(IDD_SAMPLE,
                          [&dlg](CWnd* p)
                          {
                              dlg.GotoDlgCtrl(p->GetDlgItem(IDC_HEIGHT));
                              // Returns once the handler above has pressed OK, so the focus is
                              // examined after the box has closed.
                              AfxMessageBox(L"Saved?");
                              EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_HEIGHT));
                              // Focusing the dialog itself hands the focus to that control too.
                              p->SetFocus();
                              EXPECT_EQ(CWnd::GetFocus(), p->GetDlgItem(IDC_HEIGHT));
                              CTestDriver::PressButton(p, IDCANCEL);
                          });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

namespace
{
// A combo box that marks itself when it is linked to its window, as the program's own controls do
// to adjust their styles.
class CMarkingCombo : public CComboBox
{
public:
    // Counts the calls rather than setting a flag, so that a double announcement would show up
    // too.
    int m_linked = 0;
    void PreSubclassWindow() override { ++m_linked; }
};
} // namespace

// Looks at the objects behind dialog controls in three ways: those GetDlgItem supplies when the
// program has none, one of the program's own attached to an existing control, and one that creates
// its own window.
TEST(DialogControls, ControlsWithoutObjectsComeBackAsTheirOwnClassAndSubclassingIsAnnounced)
{
    constexpr UINT IDD_PLAIN = 9077;
    constexpr int IDC_C = 1201, IDC_E = 1202;
    DialogTemplate t;
    t.cx = 120;
    t.cy = 80;
    t.style = WS_POPUP;
    t.items.push_back(DialogItemTemplate{IDC_C, WC_COMBOBOX, L"", 4, 4, 80, 60, WS_VISIBLE | CBS_DROPDOWNLIST, 0});
    t.items.push_back(DialogItemTemplate{IDC_E, WC_EDIT, L"", 4, 24, 80, 12, WS_VISIBLE, 0});
    t.items.push_back(DialogItemTemplate{IDOK, WC_BUTTON, L"OK", 4, 40, 40, 14, WS_VISIBLE, 0});
    RegisterDialogTemplate(IDD_PLAIN, t);
    CDialog dlg(IDD_PLAIN);
    dlg.m_bFullScreen = FALSE;
    ASSERT_TRUE(dlg.Create(IDD_PLAIN));
    // The usual cast of GetDlgItem reaches a real combo box object (the sanitizer checks the cast).
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_C));
    ASSERT_NE(combo, nullptr);
    // AddString returns the row of the new item, and 0 also shows that the list was empty before.
    EXPECT_EQ(combo->AddString(L"metres"), 0);
    EXPECT_EQ(combo->GetCount(), 1);
    EXPECT_NE(dynamic_cast<CEdit*>(dlg.GetDlgItem(IDC_E)), nullptr);
    EXPECT_NE(dynamic_cast<CButton*>(dlg.GetDlgItem(IDOK)), nullptr);

    CMarkingCombo marking;
    ASSERT_TRUE(marking.SubclassDlgItem(IDC_C, &dlg));
    EXPECT_EQ(marking.m_linked, 1);
    // From here on the lookup must return the program's own object instead of the one supplied
    // earlier.
    EXPECT_EQ(dlg.GetDlgItem(IDC_C), &marking);
    // The row added through the earlier object is still there, because the items belong to the
    // window and not to the C++ object.
    EXPECT_EQ(marking.GetCount(), 1);
    // Lets go of the window while it still exists, so that the local object is no longer tied to
    // it when the dialog is destroyed.
    marking.UnsubclassWindow();

    CMarkingCombo created;
    // PreSubclassWindow must be called on this route as well, although the window is new and not
    // taken over from a template.
    ASSERT_TRUE(created.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 80, 60), &dlg, 4242));
    EXPECT_EQ(created.m_linked, 1);
    dlg.DestroyWindow();
}
