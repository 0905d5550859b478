// The standard controls: state kept by each control, answers to their messages, notifications
// to the parent, and input from taps and keys.
#include "TestPaths.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/ImageList.h"
#include "ui/ListCtrl.h"
#include "ui/TestDriver.h"
#include "ui/TreeCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <vector>

namespace
{
// A parent window that records its children's WM_COMMAND and WM_NOTIFY messages and may answer
// notifications.
class CRecorder : public CWnd
{
public:
    // Plain values copied out of a message, because the structure behind lParam is only lent for
    // the duration of the call.
    struct Note
    {
        UINT message;
        int id;
        UINT code;
        int item;    // iItem of list notifications, -1 otherwise
        int subItem; // iSubItem of list notifications
    };
    // Kept in order of arrival and never emptied by the class itself; a test clears it just before
    // the step whose notifications it wants to count.
    std::vector<Note> notes;
    // Runs after the notification has been recorded, so a vetoed request is counted too. Handlers
    // capture test locals by reference and must not be called after those are gone.
    std::function<LRESULT(NMHDR*)> answer; // result of WM_NOTIFY (0 when unset)

    CRecorder()
    {
        // The control classes have to be registered before any test creates a child of this
        // window.
        AfxRegisterControlClasses();
        CreateEx(0, nullptr, L"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    }
    // Destroying the window here, while the object is still a CRecorder with its members alive,
    // lets messages sent during destruction reach the WindowProc below. In the base destructor the
    // override would no longer apply.
    ~CRecorder() override { DestroyWindow(); }

    // WM_COMMAND is recorded and then passed on to CWnd, whereas WM_NOTIFY ends here with the
    // result of answer, so the base class does not see it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A control puts its window handle in lParam; commands from menus and accelerators have
        // zero there and are left out.
        if (message == WM_COMMAND && lParam)
            notes.push_back(Note{message, LOWORD(wParam), HIWORD(wParam), -1, 0});
        if (message == WM_NOTIFY)
        {
            auto* hdr = reinterpret_cast<NMHDR*>(lParam);
            Note n{message, static_cast<int>(hdr->idFrom), hdr->code, -1, 0};
            // These codes come with an NMLISTVIEW. For other codes the structure may be shorter or
            // laid out differently, so the cast is made for this set alone.
            if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_COLUMNCLICK || hdr->code == LVN_DELETEITEM ||
                hdr->code == LVN_INSERTITEM)
            {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
                n.item = nm->iItem;
                n.subItem = nm->iSubItem;
            }
            // Several kinds of control send NM_CLICK and NM_DBLCLK, but only a list view sends an
            // NMITEMACTIVATE with them. The class name is therefore checked before the cast; a
            // double tap on a tree keeps item at -1.
            if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)
            {
                wchar_t cls[32] = {};
                ::GetClassName(hdr->hwndFrom, cls, 32);
                if (CString(cls) == WC_LISTVIEW)
                    n.item = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
            }
            notes.push_back(n);
            return answer ? answer(hdr) : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    // Compares the code alone, so it adds up notifications from all children and of both message
    // kinds. Use the id in a Note where the sender matters.
    int Count(UINT code) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.code == code ? 1 : 0;
        return n;
    }
    // Searches from the newest note backwards and gives null when there is none, so callers assert
    // before they read. The pointer goes stale with the next note or a clear(), as both change the
    // vector.
    const Note* Last(UINT code) const
    {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }
};

// The build folder of this test program, where snapshots go for people to look at.
std::string ControlsSnapshotDir()
{
#ifdef ORVA_SNAPSHOT_DIR
    // A directory that already exists is no error for this call, so repeated runs and several
    // tests can share it.
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return ORVA_SNAPSHOT_DIR;
#else
    if (const char* env = std::getenv("ORVA_SNAPSHOT_DIR"))
        return env;
    char buf[4096];
    // readlink() writes no terminator and returns the number of bytes, hence the one byte held
    // back for the zero added below. An error or an empty result falls back to the current
    // directory.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    return std::filesystem::path(buf).parent_path().string();
#endif
}

// Goes through screen coordinates, so the result is in the parent's client area, as a tap on the
// parent needs it. A button at (100, 0)-(160, 20) gives (130, 10).
CPoint CentreOf(CWnd& parent, CWnd& child)
{
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r.CenterPoint();
}
} // namespace

TEST(ButtonControl, CheckBoxesRadioGroupsAndClicks)
{
    // Declared before the controls so that it is destroyed after them; locals are destroyed in
    // reverse order. The other tests keep the same order.
    CRecorder parent;
    CButton check, tri, r1, r2, r3, other, push;
    ASSERT_TRUE(
        check.Create(L"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(0, 0, 80, 16), &parent, 10));
    ASSERT_TRUE(tri.Create(L"Tri", WS_CHILD | WS_VISIBLE | BS_AUTO3STATE, CRect(0, 20, 80, 36), &parent, 11));
    // A radio group runs from a control with WS_GROUP up to the next one that has it. Here it
    // holds ids 12 to 14, and the WS_GROUP on id 15 starts the next group, so the order of
    // creation matters.
    ASSERT_TRUE(r1.Create(L"A", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, CRect(0, 40, 80, 56),
                          &parent, 12));
    ASSERT_TRUE(
        r2.Create(L"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 60, 80, 76), &parent, 13));
    ASSERT_TRUE(
        r3.Create(L"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(0, 80, 80, 96), &parent, 14));
    ASSERT_TRUE(other.Create(L"D", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP,
                             CRect(0, 100, 80, 116), &parent, 15));
    ASSERT_TRUE(
        push.Create(L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(100, 0, 160, 20), &parent, 16));

    check.Click();
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.Click();
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    // A three-state box cycles unchecked, checked, indeterminate.
    for (int expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED})
    {
        tri.Click();
        EXPECT_EQ(tri.GetCheck(), expected);
    }
    // Radio buttons: one checked in their group; the next group is left alone.
    other.SetCheck(BST_CHECKED);
    r1.Click();
    // Checking r3 has to clear r1, checked just before, but must stop at the group's end and leave
    // the button with id 15 checked.
    r3.Click();
    EXPECT_EQ(r1.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(r3.GetCheck(), BST_CHECKED);
    EXPECT_EQ(other.GetCheck(), BST_CHECKED);
    EXPECT_EQ(parent.GetCheckedRadioButton(12, 14), 14);
    // A push button has no check state; indeterminate needs a three-state box.
    push.SetCheck(BST_CHECKED);
    EXPECT_EQ(push.GetCheck(), BST_UNCHECKED);
    check.SetCheck(BST_INDETERMINATE);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);

    // Taps: a press and release inside clicks; released outside, or on a disabled button, not.
    parent.notes.clear();
    // The tap is given to the parent, so it also tests that the input finds its way to the child
    // under the point.
    CTestDriver::Tap(&parent, CentreOf(parent, push));
    EXPECT_EQ(parent.Count(BN_CLICKED), 1);
    CTestDriver::StylusDown(&parent, CentreOf(parent, push));
    EXPECT_TRUE(push.GetState() & BST_PUSHED);
    // The release goes to the button itself, at a point far outside its 60 x 20 area. The pushed
    // state ends, but the count of clicks stays at 1.
    CTestDriver::StylusUp(&push, CPoint(200, 200));
    EXPECT_FALSE(push.GetState() & BST_PUSHED);
    EXPECT_EQ(parent.Count(BN_CLICKED), 1);
    push.EnableWindow(FALSE);
    CTestDriver::Tap(&parent, CentreOf(parent, push));
    // The count has run on since the clear above: one full tap, one release outside and one tap on
    // the disabled button make 1 in total.
    EXPECT_EQ(parent.Count(BN_CLICKED), 1);
    ASSERT_FALSE(parent.notes.empty());
    EXPECT_EQ(parent.notes.back().id, 16);
}

TEST(EditControl, LimitSelectionUndoAndNotifications)
{
    CRecorder parent;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 120, 20), &parent, 20));
    edit.SetFocus();
    edit.LimitText(5);
    // Cleared after the focus and limit calls, so that only what the typing causes is counted.
    parent.notes.clear();
    // Seven characters meet a limit of five: a to e each send EN_CHANGE, while f and g are refused
    // and each send EN_MAXTEXT, which gives 5 and 2.
    CTestDriver::Type(L"abcdefg");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"abcde"));
    EXPECT_EQ(parent.Count(EN_CHANGE), 5);
    EXPECT_EQ(parent.Count(EN_MAXTEXT), 2);
    EXPECT_TRUE(edit.GetModify());

    // Replacing a selection, then undoing it.
    edit.SetSel(1, 3);
    int s = 0, e = 0;
    edit.GetSel(s, e);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(e, 3);
    // Replaces characters 1 and 2, "bc", and so makes "aXde". The TRUE records the step for undo;
    // without it CanUndo() below would have nothing to report.
    edit.ReplaceSel(L"X", TRUE);
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"aXde"));
    EXPECT_TRUE(edit.CanUndo());
    edit.Undo();
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"abcde"));
    // Backspace at the end, select-all with -1, clear.
    edit.SetSel(5, 5);
    CTestDriver::Type(L"\b");
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"abcd"));
    // An end of -1 stands for the end of the text, so Clear() removes all four characters.
    edit.SetSel(0, -1);
    edit.Clear();
    EXPECT_EQ(edit.GetWindowTextLength(), 0);

    // Setting the text resets selection and modified flag, and notifies.
    parent.notes.clear();
    edit.SetWindowText(L"12");
    EXPECT_FALSE(edit.GetModify());
    EXPECT_EQ(parent.Count(EN_CHANGE), 1);

    // Read-only refuses typing; number-only refuses letters.
    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
    // The caret is put at the end, so a character wrongly accepted would show as "123".
    edit.SetSel(2, 2);
    CTestDriver::Type(L"3");
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"12"));
    edit.SetReadOnly(FALSE);
    edit.ModifyStyle(0, ES_NUMBER);
    // The caret still stands after "12". The 3 and the 4 are appended and the x is dropped, which
    // gives "1234"; the style was added to the living control and works without creating it again.
    CTestDriver::Type(L"3x4");
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(L"1234"));
}

TEST(EditControl, MultiLineLines)
{
    CRecorder parent;
    CEdit edit;
    ASSERT_TRUE(
        edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN, CRect(0, 0, 120, 60), &parent, 21));
    edit.SetWindowText(L"first\r\nsecond line\r\n");
    EXPECT_EQ(edit.GetLineCount(), 3);
    EXPECT_EQ(edit.LineIndex(1), 7);
    EXPECT_EQ(edit.LineLength(7), 11);
    EXPECT_EQ(edit.LineFromChar(8), 1);
    EXPECT_EQ(edit.LineIndex(3), -1);
    wchar_t buf[32] = {};
    // The message behind GetLine() does not terminate the text, so the returned length is used to
    // build the string.
    int n = edit.GetLine(1, buf, 32);
    EXPECT_EQ(CString(buf, n), CString(L"second line"));
    edit.SetFocus();
    edit.SetSel(-1, -1);
    edit.SetSel(5, 5);
    // The break goes in right after "first" and leaves an empty line behind it: "first", empty,
    // "second line", empty.
    CTestDriver::Type(L"\r");
    EXPECT_EQ(edit.GetLineCount(), 4);
}

TEST(ComboBoxControl, SortedListFindSelectAndItemData)
{
    CRecorder parent;
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 120, 100),
                             &parent, 30));
    // AddString() returns the sorted place at that moment, and later insertions may shift the
    // item. "pear" goes in at 0 and ends at 3, so the loop below finds its length 4 there only if
    // the data moved along with the text.
    for (LPCWSTR s : {L"pear", L"Apple", L"banana", L"apricot"})
        combo.SetItemData(combo.AddString(s), static_cast<DWORD_PTR>(wcslen(s)));
    ASSERT_EQ(combo.GetCount(), 4);
    const LPCWSTR order[] = {L"Apple", L"apricot", L"banana", L"pear"};
    for (int i = 0; i < 4; ++i)
    {
        CString t;
        combo.GetLBText(i, t);
        EXPECT_EQ(t, CString(order[i]));
        EXPECT_EQ(combo.GetItemData(i), wcslen(order[i]));
    }
    // Prefix search starts after the given item and wraps; exact search ignores case.
    EXPECT_EQ(combo.FindString(-1, L"ap"), 0);
    EXPECT_EQ(combo.FindString(0, L"ap"), 1);
    // The search begins at item 2, finds neither "banana" nor "pear" fitting, wraps to the top and
    // stops at "Apple".
    EXPECT_EQ(combo.FindString(1, L"ap"), 0);
    EXPECT_EQ(combo.FindStringExact(-1, L"PEAR"), 3);
    // "pea" would match as a prefix, but the exact search wants the whole text.
    EXPECT_EQ(combo.FindStringExact(-1, L"pea"), CB_ERR);
    EXPECT_EQ(combo.SelectString(-1, L"ban"), 2);
    CString shown;
    combo.GetWindowText(shown);
    EXPECT_EQ(shown, CString(L"banana"));
    // A bad index clears the selection and reports CB_ERR; deleting before the selection moves it.
    EXPECT_EQ(combo.SetCurSel(9), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetCurSel(3);
    // DeleteString() returns the number of items left. "Apple" goes, three remain, and the
    // selected "pear" moves from 3 to 2.
    EXPECT_EQ(combo.DeleteString(0), 3);
    EXPECT_EQ(combo.GetCurSel(), 2);
    // Keys move the selection and notify; CB_SETCURSEL does not.
    parent.notes.clear();
    combo.SetFocus();
    // The list is now "apricot", "banana", "pear", so Up goes from 2 to 1.
    CTestDriver::Key(VK_UP);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(parent.Count(CBN_SELCHANGE), 1);
    combo.SetCurSel(0);
    EXPECT_EQ(parent.Count(CBN_SELCHANGE), 1);
    // A drop-down list takes only its own texts.
    combo.SetWindowText(L"banana");
    // The selection was set to 0 before, so index 1 shows that the text "banana" was looked up in
    // the list and its item selected.
    EXPECT_EQ(combo.GetCurSel(), 1);
}

TEST(ListBoxControl, SingleAndMultipleSelection)
{
    CRecorder parent;
    CListBox single, multi;
    ASSERT_TRUE(single.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 100, 80), &parent, 40));
    ASSERT_TRUE(multi.Create(WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL | LBS_NOTIFY, CRect(110, 0, 210, 80),
                             &parent, 41));
    for (LPCWSTR s : {L"one", L"two", L"three"})
    {
        single.AddString(s);
        multi.AddString(s);
    }
    // The row height depends on the font, so the taps are worked out from it: h + h / 2 is the
    // middle of row 1 and h / 2 that of row 0.
    int h = single.GetItemHeight(0);
    CTestDriver::Tap(&single, CPoint(5, h + h / 2));
    EXPECT_EQ(single.GetCurSel(), 1);
    EXPECT_EQ(parent.Count(LBN_SELCHANGE), 1);
    CTestDriver::DoubleTap(&single, CPoint(5, h / 2));
    EXPECT_EQ(single.GetCurSel(), 0);
    EXPECT_EQ(parent.Count(LBN_DBLCLK), 1);
    // Counting selected items is a question for multiple-selection lists; a single-selection list
    // answers LB_ERR, not 1.
    EXPECT_EQ(single.GetSelCount(), LB_ERR);

    multi.SetSel(0);
    // In a multiple-selection list a tap toggles its own row and leaves the others, so row 2 joins
    // row 0. The later tap on row 0 takes that one out again.
    CTestDriver::Tap(&multi, CPoint(5, 2 * h + h / 2));
    EXPECT_EQ(multi.GetSelCount(), 2);
    int sel[4] = {};
    ASSERT_EQ(multi.GetSelItems(4, sel), 2);
    EXPECT_EQ(sel[0], 0);
    EXPECT_EQ(sel[1], 2);
    CTestDriver::Tap(&multi, CPoint(5, h / 2));
    EXPECT_EQ(multi.GetSel(0), 0);
    // SetCurSel() belongs to single-selection lists and is refused here.
    EXPECT_EQ(multi.SetCurSel(1), LB_ERR);
}

namespace
{
// Receives the item data of two rows, not their indexes or texts. A positive result puts a after
// b, so data 3 comes before 2 and 1; equal data give 0.
int CALLBACK_ByDataDescending(LPARAM a, LPARAM b, LPARAM)
{
    return a < b ? 1 : (a > b ? -1 : 0);
}

// A report list inside a recording parent. The parent is declared first, so its window exists
// before the list is created in it, and the list is destroyed while the parent can still receive
// its notifications.
struct ListFixture
{
    CRecorder parent;
    CListCtrl list;
    explicit ListFixture(DWORD style = 0)
    {
        // The columns take 80 + 60 = 140 of the 200 pixels. Tests that tap a column title or
        // scroll sideways count on these widths or set their own.
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | style, CRect(0, 0, 200, 150), &parent, 50);
        list.InsertColumn(0, L"Name", LVCFMT_LEFT, 80);
        list.InsertColumn(1, L"Size", LVCFMT_RIGHT, 60);
    }
    // Row i gets a name, the digit i + 1 as its size and i + 1 as its data: "beta" has "2" and 2.
    // The data let a test recognise a row after sorting. An owner-data list stores no rows and
    // cannot be filled this way.
    void Fill()
    {
        const LPCWSTR names[] = {L"alpha", L"beta", L"gamma"};
        for (int i = 0; i < 3; ++i)
        {
            int at = list.InsertItem(i, names[i]);
            list.SetItemText(at, 1, CString(L"") + static_cast<wchar_t>(L'1' + i));
            list.SetItemData(at, static_cast<DWORD_PTR>(i + 1));
        }
    }
    // Asks for the row's rectangle each time, so the header's height and the current order are
    // allowed for. An x of 10 falls in the first column while the list is not scrolled.
    CPoint RowPoint(int i)
    {
        CRect r;
        list.GetItemRect(i, &r, LVIR_BOUNDS);
        return CPoint(10, r.top + r.Height() / 2);
    }
};
} // namespace

TEST(ListViewControl, ItemsColumnsSelectionAndNotifications)
{
    ListFixture f(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    f.Fill();
    EXPECT_EQ(f.list.GetItemCount(), 3);
    EXPECT_EQ(f.list.GetItemText(1, 0), CString(L"beta"));
    EXPECT_EQ(f.list.GetItemText(2, 1), CString(L"3"));
    EXPECT_EQ(f.list.GetColumnWidth(1), 60);
    EXPECT_EQ(f.list.GetHeaderCtrl()->GetItemCount(), 2);

    // A tap selects and focuses the row, with LVN_ITEMCHANGED and NM_CLICK naming it.
    f.parent.notes.clear();
    CTestDriver::Tap(&f.list, f.RowPoint(1));
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 1);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_FOCUSED), 1);
    ASSERT_NE(f.parent.Last(LVN_ITEMCHANGED), nullptr);
    EXPECT_EQ(f.parent.Last(LVN_ITEMCHANGED)->item, 1);
    ASSERT_NE(f.parent.Last(NM_CLICK), nullptr);
    EXPECT_EQ(f.parent.Last(NM_CLICK)->item, 1);
    // Single selection: selecting another row deselects the first.
    f.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetSelectedCount(), 1u);
    EXPECT_EQ(f.list.GetItemState(1, LVIS_SELECTED), 0u);
    // A veto of LVN_ITEMCHANGING keeps the state.
    f.parent.answer = [](NMHDR* h) -> LRESULT { return h->code == LVN_ITEMCHANGING ? TRUE : 0; };
    // Row 2 holds the selection at this point. The TRUE from the parent means refusal, so row 0
    // must stay unselected.
    f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetItemState(0, LVIS_SELECTED), 0u);
    // The veto has to go before the next step, since the double tap must be able to change the
    // state of row 0.
    f.parent.answer = nullptr;
    // Double tap; tap on the second column's title.
    CTestDriver::DoubleTap(&f.list, f.RowPoint(0));
    ASSERT_NE(f.parent.Last(NM_DBLCLK), nullptr);
    EXPECT_EQ(f.parent.Last(NM_DBLCLK)->item, 0);
    EXPECT_EQ(f.parent.Count(LVN_ITEMACTIVATE), 1);
    // The first column is 80 wide, so x = 110 lies 30 pixels into the second one, and y = 5 is
    // within the header.
    CTestDriver::Tap(&f.list, CPoint(80 + 30, 5));
    ASSERT_NE(f.parent.Last(LVN_COLUMNCLICK), nullptr);
    EXPECT_EQ(f.parent.Last(LVN_COLUMNCLICK)->subItem, 1);
    // A tap below the rows clears the selection.
    CTestDriver::Tap(&f.list, CPoint(10, 140));
    EXPECT_EQ(f.list.GetSelectedCount(), 0u);
}

TEST(ListViewControl, SortFindDeleteAndAutoSize)
{
    ListFixture f;
    f.Fill();
    // The order is now gamma (3), beta (2), alpha (1). The searches below rely on it: data 2 is
    // found at index 1 and the prefix "AL", whatever its case, at index 2.
    EXPECT_TRUE(f.list.SortItems(&CALLBACK_ByDataDescending, 0));
    EXPECT_EQ(f.list.GetItemText(0, 0), CString(L"gamma"));
    EXPECT_EQ(f.list.GetItemText(2, 1), CString(L"1"));
    LVFINDINFO fi{};
    fi.flags = LVFI_PARAM;
    fi.lParam = 2;
    EXPECT_EQ(f.list.FindItem(&fi), 1);
    fi.flags = LVFI_STRING | LVFI_PARTIAL;
    fi.psz = L"AL";
    EXPECT_EQ(f.list.FindItem(&fi), 2);
    f.parent.notes.clear();
    EXPECT_TRUE(f.list.DeleteItem(0));
    EXPECT_EQ(f.parent.Count(LVN_DELETEITEM), 1);
    EXPECT_TRUE(f.list.DeleteAllItems());
    EXPECT_EQ(f.parent.Count(LVN_DELETEALLITEMS), 1);
    EXPECT_EQ(f.list.GetItemCount(), 0);
    // An empty list sizes a column to its title when asked to use the header.
    f.list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    // With no rows to measure, the title decides: its text width plus a fixed margin of 12 pixels.
    EXPECT_EQ(f.list.GetColumnWidth(0), f.list.GetStringWidth(L"Name") + 12);
}

TEST(ListViewControl, OwnerDataAsksTheParentForTexts)
{
    ListFixture f(LVS_OWNERDATA);
    // The list owns the text buffer and gives its size in cchTextMax. The answer is written into
    // that buffer, and only when the mask asks for a text, as requests for other fields may come
    // without one.
    f.parent.answer = [](NMHDR* h) -> LRESULT
    {
        if (h->code == LVN_GETDISPINFO)
        {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
            if (di->item.mask & LVIF_TEXT)
                swprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), L"row %d col %d",
                         di->item.iItem, di->item.iSubItem);
        }
        return 0;
    };
    // Sets only the number of rows. No row is stored, so the text of row 999 is asked for at the
    // moment it is read.
    f.list.SetItemCount(1000);
    EXPECT_EQ(f.list.GetItemCount(), 1000);
    EXPECT_EQ(f.list.GetItemText(999, 1), CString(L"row 999 col 1"));
    // Texts come from the parent, but the selection is still kept by the list itself, even for a
    // row that it has never drawn.
    f.list.SetItemState(500, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 500);
    // The rows belong to the parent, so inserting one is refused with -1.
    EXPECT_EQ(f.list.InsertItem(0, L"x"), -1);
}

TEST(ListViewControl, LabelEditingAcceptsOrCancels)
{
    ListFixture f(LVS_EDITLABELS);
    f.Fill();
    // A cancelled edit reports a null pszText. Returning whether there is a text thus accepts
    // "delta" after Enter and turns down the edit ended with Escape.
    f.parent.answer = [](NMHDR* h) -> LRESULT
    {
        if (h->code == LVN_ENDLABELEDIT)
            return reinterpret_cast<NMLVDISPINFO*>(h)->item.pszText != nullptr;
        return 0;
    };
    CEdit* edit = f.list.EditLabel(1);
    ASSERT_NE(edit, nullptr);
    // The editor must hold the focus, because the typing below goes to the focused window.
    EXPECT_EQ(CWnd::GetFocus()->GetSafeHwnd(), edit->GetSafeHwnd());
    // The label is selected when the editor opens, so the typed text replaces "beta" and is not
    // added to it.
    CTestDriver::Type(L"delta");
    CTestDriver::Key(VK_RETURN);
    EXPECT_EQ(f.list.GetItemText(1, 0), CString(L"delta"));
    // The editor ends with the edit; the pointer returned by EditLabel() must not be used from
    // here on.
    EXPECT_EQ(f.list.GetEditControl(), nullptr);
    ASSERT_NE(f.list.EditLabel(2), nullptr);
    CTestDriver::Type(L"zzz");
    CTestDriver::Key(VK_ESCAPE);
    EXPECT_EQ(f.list.GetItemText(2, 0), CString(L"gamma"));
    EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 2);
    // Both edits report an end, the cancelled one as well, so a parent can clean up in one place.
    EXPECT_EQ(f.parent.Count(LVN_ENDLABELEDIT), 2);
}

TEST(TreeViewControl, InsertExpandSelectAndDelete)
{
    CRecorder parent;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(0, 0, 200, 200), &parent, 60));
    HTREEITEM root = tree.InsertItem(L"\\");
    HTREEITEM docs = tree.InsertItem(L"Docs", root, TVI_SORT);
    HTREEITEM apps = tree.InsertItem(L"apps", root, TVI_SORT);
    HTREEITEM data = tree.InsertItem(L"Data", docs);
    // "apps" was inserted after "Docs" and still comes first. Sorting by plain character codes
    // would put the capital D ahead, so this shows that case is ignored.
    EXPECT_EQ(tree.GetChildItem(root), apps);
    EXPECT_EQ(tree.GetNextSiblingItem(apps), docs);
    EXPECT_EQ(tree.GetParentItem(data), docs);
    EXPECT_EQ(tree.GetCount(), 4u);

    // Expanding asks first; a veto leaves the item collapsed.
    parent.answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ITEMEXPANDING ? TRUE : 0; };
    EXPECT_FALSE(tree.Expand(root, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(root, TVIS_EXPANDED), 0u);
    parent.answer = nullptr;
    EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));
    // The vetoed attempt sent no TVN_ITEMEXPANDED, so the one counted here belongs to the second
    // call.
    EXPECT_EQ(parent.Count(TVN_ITEMEXPANDED), 1);
    EXPECT_FALSE(tree.Expand(data, TVE_EXPAND)); // no children
    // Selecting an item inside a collapsed branch opens the branch.
    EXPECT_TRUE(tree.SelectItem(data));
    EXPECT_EQ(tree.GetSelectedItem(), data);
    EXPECT_TRUE(tree.GetItemState(docs, TVIS_EXPANDED));
    EXPECT_EQ(parent.Count(TVN_SELCHANGED), 1);
    EXPECT_EQ(tree.GetNextVisibleItem(docs), data);

    // A tap on a row selects it; a double tap only notifies.
    CRect r;
    // TRUE asks for the rectangle of the text alone, so its centre is on the label and not on the
    // button or the indent beside it.
    ASSERT_TRUE(tree.GetItemRect(apps, &r, TRUE));
    CTestDriver::Tap(&tree, r.CenterPoint());
    EXPECT_EQ(tree.GetSelectedItem(), apps);
    CTestDriver::DoubleTap(&tree, r.CenterPoint());
    EXPECT_EQ(parent.Count(NM_DBLCLK), 1);

    // Deleting a branch deletes its children and clears a selection inside it.
    tree.SelectItem(data);
    parent.notes.clear();
    EXPECT_TRUE(tree.DeleteItem(docs));
    // One notification for "Docs" and one for its child "Data"; a parent that keeps data for each
    // item depends on getting both.
    EXPECT_EQ(parent.Count(TVN_DELETEITEM), 2);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(tree.GetCount(), 2u);
    // Handles of deleted items are refused, not reused.
    EXPECT_FALSE(tree.SetItemText(data, L"x"));
    EXPECT_EQ(tree.GetItemText(data), CString());
    // A handle kept by a caller after deletion must not come to mean another item, so the new
    // handle has to differ from both deleted ones.
    HTREEITEM again = tree.InsertItem(L"New", root);
    EXPECT_NE(again, data);
    EXPECT_NE(again, docs);
}

TEST(TabControl, SelectionVetoAndDisplayArea)
{
    CRecorder parent;
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 150), &parent, 70));
    EXPECT_EQ(tab.GetCurSel(), -1);
    tab.InsertItem(0, L"General");
    EXPECT_EQ(tab.GetCurSel(), 0); // the first tab is selected
    tab.InsertItem(1, L"Zone");
    // Inserting in front of the selected tab moves it from 0 to 1; the selection follows the tab
    // and not the number.
    tab.InsertItem(0, L"First");
    EXPECT_EQ(tab.GetCurSel(), 1); // still "General"
    EXPECT_EQ(tab.SetCurSel(5), -1);
    // SetCurSel() returns the tab selected before. The 1 also shows that the refused index 5 above
    // left the selection alone.
    EXPECT_EQ(tab.SetCurSel(2), 1);
    EXPECT_EQ(parent.Count(TCN_SELCHANGE), 0);

    // A tap asks the parent, which may veto.
    CRect item;
    ASSERT_TRUE(tab.GetItemRect(0, &item));
    parent.answer = [](NMHDR* h) -> LRESULT { return h->code == TCN_SELCHANGING ? TRUE : 0; };
    CTestDriver::Tap(&tab, item.CenterPoint());
    EXPECT_EQ(tab.GetCurSel(), 2);
    parent.answer = nullptr;
    CTestDriver::Tap(&tab, item.CenterPoint());
    EXPECT_EQ(tab.GetCurSel(), 0);
    // Each of the two taps asked with TCN_SELCHANGING, but only the one that was allowed went on
    // to TCN_SELCHANGE.
    EXPECT_EQ(parent.Count(TCN_SELCHANGING), 2);
    EXPECT_EQ(parent.Count(TCN_SELCHANGE), 1);

    // The display area and back.
    CRect area(0, 0, 200, 150);
    // FALSE turns the control's rectangle into the area left for the pages, and TRUE does the
    // reverse. The round trip must give back exactly the starting rectangle.
    tab.AdjustRect(FALSE, &area);
    EXPECT_LT(area.Height(), 150);
    EXPECT_GT(area.top, 0);
    CRect back = area;
    tab.AdjustRect(TRUE, &back);
    EXPECT_EQ(back, CRect(0, 0, 200, 150));

    // Deleting the selected tab leaves none selected; deleting one before it moves it.
    TCITEM ti{};
    ti.mask = TCIF_PARAM;
    ti.lParam = 77;
    // Marks "Zone", the last of the three tabs. After both deletions it is the only tab left, and
    // finding 77 at index 0 proves that its data moved with it. The mask names only the parameter,
    // so its text is untouched.
    tab.SetItem(2, &ti);
    EXPECT_TRUE(tab.DeleteItem(0));
    EXPECT_EQ(tab.GetCurSel(), -1);
    tab.SetCurSel(1);
    EXPECT_TRUE(tab.DeleteItem(0));
    EXPECT_EQ(tab.GetCurSel(), 0);
    TCITEM got{};
    got.mask = TCIF_PARAM;
    ASSERT_TRUE(tab.GetItem(0, &got));
    EXPECT_EQ(got.lParam, 77);
}

TEST(RangeControls, ProgressSliderAndScrollBar)
{
    CRecorder parent;
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &parent, 80));
    progress.SetRange32(0, 50);
    // Returns the position held before, 0, while the new one is limited to the top of the range,
    // 50.
    EXPECT_EQ(progress.SetPos(70), 0);
    EXPECT_EQ(progress.GetPos(), 50);
    progress.SetPos(45);
    progress.SetStep(10);
    // Returns the old position as well. 45 + 10 = 55 is 5 beyond the top of 50, so the bar wraps
    // to 5.
    EXPECT_EQ(progress.StepIt(), 45);
    EXPECT_EQ(progress.GetPos(), 5); // past the end it starts again from the bottom
    int lo = 0, hi = 0;
    progress.GetRange(lo, hi);
    EXPECT_EQ(hi, 50);

    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 20, 100, 40), &parent, 81));
    slider.SetRange(0, 10);
    slider.SetPos(20);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SetPos(5);
    slider.SetFocus();
    int scrolls = 0;
    parent.notes.clear();
    CTestDriver::Key(VK_RIGHT);
    EXPECT_EQ(slider.GetPos(), 6);
    (void)scrolls;

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(200, 0, 216, 100), &parent, 82));
    // In order: size, mask, lowest and highest value, page, position and track position. With a
    // highest value of 99 and a page of 10, the wanted 95 is brought back to 99 - 10 + 1 = 90.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    bar.SetScrollInfo(&si);
    EXPECT_EQ(bar.GetScrollPos(), 90); // the last page starts at max - page + 1
    EXPECT_EQ(bar.GetScrollLimit(), 90);
    bar.SetScrollPos(-4);
    EXPECT_EQ(bar.GetScrollPos(), 0);
}

TEST(DateTimeControl, ValueRangeAndNone)
{
    CRecorder parent;
    CDateTimeCtrl picker;
    ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(0, 0, 120, 20), &parent, 90));
    // The third field is the day of the week and the fourth the day of the month: Thursday, 29
    // February 2024. The leap day is chosen so that one step up has to carry into the next month.
    SYSTEMTIME st{2024, 2, 4, 29, 10, 30, 0, 0};
    EXPECT_TRUE(picker.SetTime(&st));
    CString text;
    picker.GetWindowText(text);
    EXPECT_EQ(text, CString(L"2024-02-29"));
    picker.SetFocus();
    CTestDriver::Key(VK_UP);
    SYSTEMTIME got{};
    ASSERT_EQ(picker.GetTime(&got), static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(got.wMonth, 3);
    EXPECT_EQ(got.wDay, 1);
    // Only the key press notified; the SetTime() call before it did not.
    EXPECT_EQ(parent.Count(DTN_DATETIMECHANGE), 1);
    // The range starts on 10 March and has no end. The current 1 March lies before it and is moved
    // up to the 10th.
    SYSTEMTIME lo{2024, 3, 0, 10, 0, 0, 0, 0};
    picker.SetRange(&lo, nullptr);
    picker.GetTime(&got);
    EXPECT_EQ(got.wDay, 10);
    // A null time means no date, which the picker can hold because it has DTS_SHOWNONE.
    EXPECT_TRUE(picker.SetTime(nullptr));
    EXPECT_EQ(picker.GetTime(&got), static_cast<DWORD>(GDT_NONE));
}

TEST(ImageListTest, MaskedImagesDrawOnlyTheirOpaquePixels)
{
    // A 4 x 2 bitmap holding two 2 x 2 images; magenta is the mask colour.
    CClientDC screen(nullptr);
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 4, 2));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&screen));
    CBitmap* old = mem.SelectObject(&bmp);
    const COLORREF magenta = RGB(255, 0, 255), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // Columns 0 and 1 are the first image, red on one diagonal; columns 2 and 3 are the second,
    // blue except for its lower right pixel.
    const COLORREF px[2][4] = {{red, magenta, blue, blue}, {magenta, red, blue, magenta}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            mem.SetPixel(x, y, px[y][x]);
    // The bitmap is taken out of the drawing context before the image list reads it, since a
    // bitmap should not be selected elsewhere while it is added.
    mem.SelectObject(old);

    CImageList images;
    ASSERT_TRUE(images.Create(2, 2, ILC_COLOR32 | ILC_MASK, 2, 2));
    // The 4-pixel width is cut into images 2 wide, so one call adds two, and the index of the
    // first is returned. The initial size of 2 given to Create() is only room and does not count
    // as images.
    EXPECT_EQ(images.Add(&bmp, magenta), 0);
    EXPECT_EQ(images.GetImageCount(), 2);
    EXPECT_EQ(AfxImageListGetPixel(images, 0, 1, 0), CLR_NONE);
    EXPECT_EQ(AfxImageListGetPixel(images, 1, 0, 1), blue);

    CBitmap target;
    ASSERT_TRUE(target.CreateCompatibleBitmap(&screen, 3, 3));
    CDC out;
    out.CreateCompatibleDC(&screen);
    CBitmap* prev = out.SelectObject(&target);
    out.FillSolidRect(0, 0, 3, 3, RGB(0, 255, 0));
    // Drawn at (1, 1), the image puts its pixel (0, 0) on (1, 1) and its masked pixel (1, 0) on
    // (2, 1).
    ASSERT_TRUE(images.Draw(&out, 0, CPoint(1, 1), ILD_TRANSPARENT));
    EXPECT_EQ(out.GetPixel(1, 1), red);
    EXPECT_EQ(out.GetPixel(2, 1), RGB(0, 255, 0)); // transparent: the green stays
    images.SetBkColor(RGB(0, 0, 0));
    ASSERT_TRUE(images.Draw(&out, 0, CPoint(1, 1), ILD_NORMAL));
    EXPECT_EQ(out.GetPixel(2, 1), RGB(0, 0, 0)); // normal: the background colour
    // The target is released before it and its context are destroyed, as a selected bitmap cannot
    // be deleted properly.
    out.SelectObject(prev);
    EXPECT_TRUE(images.Remove(0));
    EXPECT_EQ(images.GetImageCount(), 1);
    EXPECT_FALSE(images.Remove(3));
}

namespace
{
// Owner-drawn list rows and header items, drawn by the objects on the controls.
class CDrawnList : public CListCtrl
{
public:
    // Copies of the structures, since the originals last only for the call. The fields can be
    // compared later, but the drawing context in a copy must not be used any more.
    std::vector<DRAWITEMSTRUCT> rows;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { rows.push_back(*dis); }
};

class CDrawnHeader : public CHeaderCtrl
{
public:
    std::vector<UINT> items;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { items.push_back(dis->itemID); }
};

class CDrawnButton : public CButton
{
public:
    std::vector<UINT> states;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { states.push_back(dis->itemState); }
};

// Paints the window and its children at once, then handles what the painting left in the queue, so
// a test can look at the result right after the call.
void RepaintNow(CWnd& w)
{
    w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    CTestDriver::DispatchPending();
}
} // namespace

TEST(OwnerDrawing, RowsHeaderItemsAndButtonsAreDrawnByTheirObjects)
{
    CRecorder parent;
    CDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 100),
                            &parent, 51));
    list.InsertColumn(0, L"A", LVCFMT_LEFT, 70);
    list.InsertColumn(1, L"B", LVCFMT_LEFT, 50);
    list.InsertItem(0, L"x");
    list.InsertItem(1, L"y");
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    CDrawnHeader header;
    // The header is the list's own child window, with id 0. Subclassing puts this object in front
    // of it, so its DrawItem() is called for that window.
    ASSERT_TRUE(header.SubclassWindow(list.GetDlgItem(0)->GetSafeHwnd()));
    HDITEM hi{};
    hi.mask = HDI_FORMAT;
    ASSERT_TRUE(header.GetItem(1, &hi));
    // The format is read first and the flag added to it, so the alignment already set for the
    // column is kept.
    hi.fmt |= HDF_OWNERDRAW;
    ASSERT_TRUE(header.SetItem(1, &hi));
    RepaintNow(parent);

    ASSERT_GE(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].CtlType, static_cast<UINT>(ODT_LISTVIEW));
    EXPECT_EQ(list.rows[0].itemID, 0u);
    EXPECT_EQ(list.rows[1].itemID, 1u);
    EXPECT_EQ(list.rows[1].itemState & ODS_SELECTED, static_cast<UINT>(ODS_SELECTED));
    EXPECT_EQ(list.rows[0].itemState & ODS_SELECTED, 0u);
    // The row spans the columns.
    EXPECT_EQ(list.rows[0].rcItem.left, 0);
    // 70 + 50 = 120: the row ends with its last column and not at the list's right edge of 200.
    EXPECT_EQ(list.rows[0].rcItem.right, 120);
    EXPECT_EQ(list.rows[1].rcItem.top, list.rows[0].rcItem.bottom);
    // Only the owner-drawn header item is handed to the header object.
    ASSERT_FALSE(header.items.empty());
    for (UINT i : header.items)
        EXPECT_EQ(i, 1u);

    CDrawnButton button;
    ASSERT_TRUE(
        button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 120, 40, 140), &parent, 52));
    RepaintNow(parent);
    // One painting is forced before the press, one while the button is held and one after the
    // release. The first, middle and last states recorded are checked below; more paintings in
    // between do no harm.
    CTestDriver::StylusDown(&parent, CentreOf(parent, button));
    RepaintNow(parent);
    CTestDriver::StylusUp(&parent, CentreOf(parent, button));
    RepaintNow(parent);
    ASSERT_GE(button.states.size(), 3u);
    EXPECT_EQ(button.states.front() & ODS_SELECTED, 0u);
    bool sawPressed = false;
    for (UINT s : button.states)
        sawPressed = sawPressed || (s & ODS_SELECTED);
    EXPECT_TRUE(sawPressed);
    EXPECT_EQ(button.states.back() & ODS_SELECTED, 0u);
    EXPECT_EQ(button.states.back() & ODS_FOCUS, static_cast<UINT>(ODS_FOCUS));
    // The header window belongs to the list, so this object lets go of it before its own
    // destructor runs.
    header.UnsubclassWindow();
}

TEST(ControlSnapshot, SampleOfTheControlsIsSavedAsPng)
{
    CRecorder parent;
    CTabCtrl tab;
    ASSERT_TRUE(tab.Create(WS_CHILD | WS_VISIBLE, CRect(4, 4, 236, 24 + 96), &parent, 100));
    tab.InsertItem(0, L"Features");
    tab.InsertItem(1, L"Layers");
    CListCtrl list;
    CRect area(4, 4, 236, 120);
    tab.AdjustRect(FALSE, &area);
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, area, &parent, 101));
    // List and tab control are siblings that overlap, so the order in depth decides which is seen.
    // The two flags make the call ignore the zeros for place and size.
    list.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); // above the tab control
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    list.InsertColumn(0, L"Name", LVCFMT_LEFT, 90);
    list.InsertColumn(1, L"Points", LVCFMT_RIGHT, 60);
    const LPCWSTR rows[][2] = {{L"Hydrant", L"12"}, {L"Pole", L"7"}, {L"Fence line", L"240"}};
    for (int i = 0; i < 3; ++i)
    {
        list.InsertItem(i, rows[i][0]);
        list.SetItemText(i, 1, rows[i][1]);
    }
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_SHOWSELALWAYS,
                            CRect(4, 126, 120, 226), &parent, 102));
    HTREEITEM root = tree.InsertItem(L"\\");
    HTREEITEM docs = tree.InsertItem(L"My Documents", root);
    tree.InsertItem(L"GeoData", docs);
    tree.InsertItem(L"Storage Card", root);
    tree.Expand(root, TVE_EXPAND);
    tree.SelectItem(docs);
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, CRect(126, 130, 236, 142), &parent, 103));
    progress.SetPos(60);
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, CRect(126, 148, 236, 172), &parent, 104));
    slider.SetRange(0, 10);
    slider.SetPos(3);
    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE, CRect(126, 178, 236, 196), &parent, 105));
    SYSTEMTIME st{2026, 12, 6, 12, 17, 0, 0, 0};
    date.SetTime(&st);
    CListBox box;
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(4, 232, 120, 300), &parent, 106));
    for (LPCWSTR s : {L"North", L"East", L"Height"})
        box.AddString(s);
    box.SetCurSel(1);
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(220, 232, 236, 300), &parent, 107));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 25, 30, 0};
    bar.SetScrollInfo(&si);
    list.SetFocus();
    RepaintNow(parent);

    std::filesystem::path out = std::filesystem::path(ControlsSnapshotDir()) / "ui_sample_controls.png";
    ASSERT_TRUE(SaveWindowAsPng(parent.GetSafeHwnd(), out.string().c_str()));
    // The selected row is filled with the highlight colour across both columns.
    CRect row;
    list.GetItemRect(1, &row, LVIR_BOUNDS);
    CSurface* s = GetWindowSurface(list.GetSafeHwnd());
    ASSERT_NE(s, nullptr);
    CRect client;
    list.GetClientRect(&client);
    CRect win;
    list.GetWindowRect(&win);
    // A window's surface counts pixels from the outer corner, border included, while the row's
    // rectangle is in client coordinates. The distance between the two origins, ox and oy, is
    // added to convert.
    CPoint origin(0, 0);
    list.ClientToScreen(&origin);
    int ox = origin.x - win.left, oy = origin.y - win.top;
    // x = 140 lies in the second column, which runs from 90 to 150, so the highlight must go
    // beyond the first; one pixel below the row's top keeps clear of the text.
    EXPECT_EQ(s->GetPixel(ox + 140, oy + row.top + 1), ::GetSysColor(COLOR_HIGHLIGHT));
}

TEST(ListViewControl, TheEditorExistsWhenEditingBeginsAndATapOnTheSelectionStartsIt)
{
    ListFixture f(LVS_EDITLABELS | LVS_SINGLESEL);
    f.Fill();
    // The parent takes over the list's own editor for the time of the edit.
    class CUpperEdit : public CEdit
    {
    };
    CUpperEdit mine;
    bool attached = false;
    f.parent.answer = [&](NMHDR* h) -> LRESULT
    {
        if (h->code == LVN_BEGINLABELEDIT)
        {
            // The editor has to exist already when the parent is asked, or there would be nothing
            // to take over.
            CEdit* e = f.list.GetEditControl();
            attached = e && mine.SubclassWindow(e->GetSafeHwnd());
        }
        if (h->code == LVN_ENDLABELEDIT)
        {
            // The list destroys its editor after this notification, so the object must be detached
            // first. A cancelled edit passes here too.
            mine.UnsubclassWindow();
            return TRUE;
        }
        return 0;
    };
    CTestDriver::Tap(&f.list, f.RowPoint(0)); // selects row 0
    EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 0);
    CTestDriver::DoubleTap(&f.list, f.RowPoint(0)); // a double tap never edits
    ::Sleep(450);
    // The delayed start arrives as a message, so the queue has to be emptied after the wait;
    // otherwise a count of 0 would prove nothing.
    CTestDriver::DispatchPending();
    EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 0);
    CTestDriver::Tap(&f.list, f.RowPoint(0)); // a second, single tap does, after a moment
    // Still 0 straight after the tap: the list first waits to see whether a second tap makes it a
    // double tap.
    EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 0);
    ::Sleep(450);
    CTestDriver::DispatchPending();
    EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 1);
    EXPECT_TRUE(attached);
    CTestDriver::Type(L"omega");
    CTestDriver::Key(VK_RETURN);
    EXPECT_EQ(f.list.GetItemText(0, 0), CString(L"omega"));
    EXPECT_EQ(mine.GetSafeHwnd(), nullptr);
}

namespace
{
// The place of a list's child window in the list's client coordinates.
CRect PlaceInList(CListCtrl& list, HWND child)
{
    CRect r;
    ::GetWindowRect(child, &r);
    list.ScreenToClient(&r);
    return r;
}

// Waits until the list's editor is there (label editing starts once the time for a double tap
// has passed).
CEdit* AwaitEditor(CListCtrl& list)
{
    // Waits ten seconds at most and then returns null, so a missing editor fails the caller's
    // assertion and does not hang the test. Sleeping alone would not be enough, as the start of
    // the edit comes through the message queue.
    const DWORD until = ::GetTickCount() + 10000;
    while (!list.GetEditControl() && ::GetTickCount() < until)
    {
        ::Sleep(20);
        CTestDriver::DispatchPending();
    }
    return list.GetEditControl();
}
} // namespace

// The label editor sits over the label's cell of the edited row: the first column where the
// header shows it, also when the columns are scrolled sideways.
TEST(ListViewControl, TheLabelEditorSitsOverTheLabelColumnAlsoScrolled)
{
    ListFixture f(LVS_EDITLABELS | LVS_SINGLESEL);
    f.Fill();
    f.list.SetColumnWidth(0, 150);
    f.list.SetColumnWidth(1, 150); // 300 pixels of columns in a list 200 wide
    for (int scroll : {0, 40})
    {
        SCOPED_TRACE(scroll);
        // One line step is 8 pixels, so 40 takes five. The 300 pixels of columns in a list 200
        // wide leave 100 to scroll, and the check of title.left below confirms the distance.
        for (int k = 0; k < scroll / 8; ++k)
            f.list.SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
        CEdit* edit = f.list.EditLabel(1);
        ASSERT_NE(edit, nullptr);
        CRect title, row;
        CHeaderCtrl* header = f.list.GetHeaderCtrl();
        // The rectangle comes in the header's coordinates and is mapped to the list's before it is
        // compared.
        ASSERT_TRUE(header->SendMessage(HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&title)));
        ::MapWindowPoints(header->GetSafeHwnd(), f.list.GetSafeHwnd(), reinterpret_cast<POINT*>(&title), 2);
        f.list.GetItemRect(1, &row, LVIR_BOUNDS);
        EXPECT_EQ(title.left, -scroll);
        EXPECT_EQ(PlaceInList(f.list, edit->GetSafeHwnd()),
                  CRect(title.left, row.top, title.right, row.bottom));
        // Ends the edit so that the next round starts with a new editor.
        CTestDriver::Key(VK_ESCAPE);
        EXPECT_EQ(f.list.GetEditControl(), nullptr);
    }
}

// A list that selects whole rows, whose parent edits the row's value where it stands, as the
// attribute lists do: a tap on the value cell of the selected row starts the edit, and the editor
// the parent took over is placed and sized once the parent has answered, so that it moves itself
// over the tapped value cell; with the columns scrolled sideways too.
TEST(ListViewControl, AnEditorTakenOverKeepsItsOwnPlaceOverTheTappedCell)
{
    class CValueEdit : public CEdit
    {
    public:
        // In the list's client coordinates. It is empty until the parent fills it in, and while it
        // is empty the editor stays where the list puts it.
        CRect m_place;
        // MoveWindow() itself causes another WM_WINDOWPOSCHANGED; without this flag the handler
        // would call itself again and again.
        bool m_moving = false;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            // Reacts only to a change that may alter the size. When the list places the editor
            // over the label, the editor at once moves to m_place.
            if (message == WM_WINDOWPOSCHANGED && !m_moving && !m_place.IsRectEmpty() &&
                !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE))
            {
                m_moving = true;
                MoveWindow(&m_place, TRUE);
                m_moving = false;
            }
            return CEdit::WindowProc(message, wParam, lParam);
        }
    };
    for (int scroll : {0, 48})
    {
        SCOPED_TRACE(scroll);
        ListFixture f(LVS_EDITLABELS | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
        f.Fill();
        // Without full-row selection a tap on the second column would not select the row, and the
        // edit could not begin from there.
        f.list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
        f.list.SetColumnWidth(0, 120);
        f.list.SetColumnWidth(1, 140);
        for (int k = 0; k < scroll / 8; ++k)
            f.list.SendMessage(WM_HSCROLL, SB_LINEDOWN, 0);
        CValueEdit mine;
        f.parent.answer = [&](NMHDR* h) -> LRESULT
        {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(h);
            if (h->code == LVN_BEGINLABELEDIT)
            {
                CEdit* e = f.list.GetEditControl();
                if (e && mine.SubclassWindow(e->GetSafeHwnd()))
                {
                    // The cell has to be stored during this notification, because the list places
                    // the editor once the parent has answered, and that message triggers the move.
                    f.list.GetSubItemRect(di->item.iItem, 1, LVIR_BOUNDS, mine.m_place);
                    mine.SetWindowText(f.list.GetItemText(di->item.iItem, 1));
                }
            }
            if (h->code == LVN_ENDLABELEDIT)
            {
                mine.UnsubclassWindow();
                // Refuses the result, as the list would otherwise write the edited value into the
                // label in column 0.
                return FALSE;
            }
            return 0;
        };
        CRect value;
        ASSERT_TRUE(f.list.GetSubItemRect(1, 1, LVIR_BOUNDS, value));
        ASSERT_GT(value.left, 0);
        // Scrolled by 48, the value cell starts at 120 - 48 = 72 and the tap falls at x = 92;
        // unscrolled it falls at 140.
        const CPoint tap(value.left + 20, value.CenterPoint().y);
        CTestDriver::Tap(&f.list, tap); // selects row 1
        ASSERT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 1);
        ::Sleep(450);
        // The pause before this tap keeps the two from being taken as a double tap, which starts
        // no edit.
        CTestDriver::Tap(&f.list, tap); // a second tap on the selected row edits it
        CEdit* edit = AwaitEditor(f.list);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(f.parent.Count(LVN_BEGINLABELEDIT), 1);
        EXPECT_EQ(PlaceInList(f.list, edit->GetSafeHwnd()), value);
        CTestDriver::Key(VK_ESCAPE);
    }
}

TEST(ControlDetails, CheckBoxListStaticClicksTypedComboAndTreeLabels)
{
    CRecorder parent;
    // A list with check boxes: a tap on the box toggles state image 1 <-> 2.
    ListFixture f;
    f.Fill();
    f.list.SetExtendedStyle(LVS_EX_CHECKBOXES);
    // Gives the row a definite unchecked state, so the first tap has something to toggle.
    f.list.SetCheck(0, FALSE);
    EXPECT_FALSE(f.list.GetCheck(0));
    CRect row;
    f.list.GetItemRect(0, &row, LVIR_BOUNDS);
    // x = 6 falls on the check box at the left end of the row and not on its text.
    CTestDriver::Tap(&f.list, CPoint(6, row.CenterPoint().y));
    EXPECT_TRUE(f.list.GetCheck(0));
    CTestDriver::Tap(&f.list, CPoint(6, row.CenterPoint().y));
    EXPECT_FALSE(f.list.GetCheck(0));

    // A tap inside a group box reaches the control under the stylus, wherever the box is in the
    // z-order.
    CButton group, inside;
    ASSERT_TRUE(
        group.Create(L"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(140, 150, 230, 200), &parent, 114));
    ASSERT_TRUE(inside.Create(L"In", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(150, 170, 220, 186),
                              &parent, 115));
    CTestDriver::Tap(&parent, CentreOf(parent, inside));
    EXPECT_EQ(inside.GetCheck(), BST_CHECKED);

    // A static with SS_NOTIFY reports taps; without it, nothing.
    parent.notes.clear();
    CStatic quiet, loud;
    ASSERT_TRUE(quiet.Create(L"quiet", WS_CHILD | WS_VISIBLE, CRect(0, 200, 60, 216), &parent, 110));
    ASSERT_TRUE(
        loud.Create(L"loud", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(70, 200, 130, 216), &parent, 111));
    CTestDriver::Tap(&parent, CentreOf(parent, quiet));
    CTestDriver::Tap(&parent, CentreOf(parent, loud));
    EXPECT_EQ(parent.Count(STN_CLICKED), 1);
    ASSERT_NE(parent.Last(STN_CLICKED), nullptr);
    EXPECT_EQ(parent.Last(STN_CLICKED)->id, 111);

    // A drop-down combo box takes typing in its edit part; typing drops the selection.
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(0, 230, 100, 300), &parent, 112));
    combo.AddString(L"North");
    combo.SetCurSel(0);
    combo.SetFocus();
    CTestDriver::Type(L"E");
    CString text;
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(L"NorthE"));
    // "NorthE" is no longer the text of any item, so no item may count as selected.
    EXPECT_EQ(combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(parent.Count(CBN_EDITCHANGE), 1);
    CRect field;
    combo.GetWindowRect(&field);
    EXPECT_LT(field.Height(), 70); // the list part is not the control's own height
    CRect dropped;
    combo.GetDroppedControlRect(&dropped);
    // The height given at creation, 300 - 230 = 70, is that of the field and the opened list
    // together.
    EXPECT_EQ(dropped.Height(), 70);

    // Tree labels: the editor, accepted with Enter.
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(130, 0, 230, 100), &parent, 113));
    HTREEITEM item = tree.InsertItem(L"Old");
    // A tree keeps the new label only if the parent answers TRUE, so without this the text would
    // stay "Old".
    parent.answer = [](NMHDR* h) -> LRESULT { return h->code == TVN_ENDLABELEDIT ? TRUE : 0; };
    CEdit* editor = tree.EditLabel(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(tree.GetEditControl(), editor);
    CTestDriver::Type(L"New");
    CTestDriver::Key(VK_RETURN);
    EXPECT_EQ(tree.GetItemText(item), CString(L"New"));
    EXPECT_EQ(tree.GetEditControl(), nullptr);
}

TEST(OwnerDrawing, ComboAndListBoxItemsAreMeasuredAndDrawnByTheirObjects)
{
    class CTallCombo : public CComboBox
    {
    public:
        std::vector<UINT> drawn;
        // The height is asked for while the control is being created. The test therefore reads 30
        // before any item has been added.
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 30; }
        void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
    };
    class CTallList : public CListBox
    {
    public:
        std::vector<UINT> drawn;
        void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 22; }
        void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
    };
    CRecorder parent;
    CTallCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
                             CRect(0, 0, 100, 120), &parent, 120));
    EXPECT_EQ(combo.GetItemHeight(0), 30);
    combo.AddString(L"a");
    combo.AddString(L"b");
    combo.SetCurSel(1);
    CTallList list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, CRect(0, 130, 100, 230), &parent, 121));
    EXPECT_EQ(list.GetItemHeight(0), 22);
    list.AddString(L"x");
    list.AddString(L"y");
    RepaintNow(parent);
    ASSERT_FALSE(combo.drawn.empty());
    // A closed drop-down list draws only the selected item, in its field, so the last one drawn is
    // item 1.
    EXPECT_EQ(combo.drawn.back(), 1u);
    ASSERT_GE(list.drawn.size(), 2u);
    // The list draws its rows from the top down, so the first two entries are rows 0 and 1.
    EXPECT_EQ(list.drawn[0], 0u);
    EXPECT_EQ(list.drawn[1], 1u);
}
