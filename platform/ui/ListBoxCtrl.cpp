// The list box and the combo box. Both keep a list of strings with item data, sorted when
// their style asks for it (without regard to letter case), and a selection. The combo box shows
// its selected string (drop-down list) or an edit text (drop-down); its dropped list is a window
// of its own below the control that shows the items, while the combo box keeps the stylus: a tap
// on a row of the list picks that item, a tap anywhere else closes the list.
#include "ui/ControlImpl.h"
#include "ui/Controls.h"

#include <algorithm>

namespace orva_ctl
{
namespace
{
// Answers the Windows list box and combo box messages on top of one shared item model. Each
// state's Proc turns a message into a call on its ListModel, then repaints and, when the change
// came from the user, notifies the parent. The model keeps its current index pointing at the same
// item as rows are added or deleted around it, while clamping the first visible row is left to
// each control's scrolling code. In the combo box, Drop opens and closes the list, and one
// rectangle calculation serves both to place the list window and to find the row under the stylus.
// That list window paints and scrolls through a pointer back to the combo box state, so it has to
// be destroyed before the state is.
constexpr int kItemHeight = 16;

// One row of either control.
struct ListItem
{
    std::wstring text;
    // The caller's value, stored and returned as it is; owner drawing passes it on to the parent
    // as itemData.
    LPARAM data = 0;
    // Read and written by multiple-selection list boxes alone; the other cases go by
    // ListModel::cur.
    bool selected = false;
};

// The items and view position shared by both controls. Nothing here draws or notifies, so after a
// change the caller does its own repainting. An index of -1 stands for "no item" throughout.
struct ListModel
{
    std::vector<ListItem> items;
    int cur = -1; // selection (single) or caret (multiple)
    // Index of the first row shown. Insert and Delete leave it alone; the controls clamp it when
    // they scroll or open.
    int top = 0;
    int itemHeight = kItemHeight;

    int Count() const { return static_cast<int>(items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }

    // Returns the index the new item got. The sorted case walks past every item that is less than
    // or equal to the text, so equal texts keep the order in which they were added: with "apple"
    // and "Pear" present, "pear" goes to index 2. The walk relies on the items being in order
    // already.
    int Add(const std::wstring& text, bool sorted)
    {
        int at = Count();
        if (sorted)
        {
            at = 0;
            while (at < Count() && CompareNoCase(items[static_cast<size_t>(at)].text, text) <= 0)
                ++at;
        }
        return Insert(at, text);
    }
    // Puts the item before index `at` and returns the index used. An index out of range, including
    // the -1 callers pass for "at the end", appends.
    int Insert(int at, const std::wstring& text)
    {
        if (at < 0 || at > Count())
            at = Count();
        items.insert(items.begin() + at, ListItem{text, 0, false});
        // Keeps cur on the same item: with cur 1, an insertion at 0 or 1 moves it to 2, while one
        // at 2 leaves it.
        if (cur >= at)
            ++cur;
        return at;
    }
    // Returns how many items remain, or -1 when there is no item i. Deleting the last remaining
    // item returns 0, so callers test for a negative value and not for zero.
    int Delete(int i)
    {
        if (!Valid(i))
            return -1;
        items.erase(items.begin() + i);
        // Deleting the current item leaves none current; deleting one before it shifts cur down,
        // so cur 3 becomes 2 when item 1 goes.
        if (cur == i)
            cur = -1;
        else if (cur > i)
            --cur;
        return Count();
    }
    // Item i's text for the get-text messages: copied into buf (when given, terminated); returns
    // its length, or -1 (LB_ERR, CB_ERR) when there is no item i.
    LRESULT GetText(int i, LPWSTR buf) const
    {
        if (!Valid(i))
            return -1;
        const std::wstring& t = items[static_cast<size_t>(i)].text;
        // No buffer size comes with these messages: the caller must provide room for the text and
        // its terminator, usually by asking for the length first.
        if (buf)
        {
            std::copy(t.begin(), t.end(), buf);
            buf[t.size()] = L'\0';
        }
        return static_cast<LRESULT>(t.size());
    }
    // The length of item i's text, or -1.
    LRESULT TextLength(int i) const
    {
        return Valid(i) ? static_cast<LRESULT>(items[static_cast<size_t>(i)].text.size()) : -1;
    }
    // First item at or after `after` + 1 (wrapping) whose text starts with (or equals) `s`.
    int Find(int after, const std::wstring& s, bool exact) const
    {
        int n = Count();
        if (n == 0)
            return -1;
        // The search begins just behind `after` and ends with `after` itself, so a repeated search
        // moves on to the next match and returns to the same item only when no other matches. With
        // 3 items and `after` 0 the order is 1, 2, 0; with `after` 2, start is 3 and the modulo
        // brings it round to 0. An index out of range starts at 0.
        int start = (after < -1 || after >= n) ? 0 : after + 1;
        for (int k = 0; k < n; ++k)
        {
            int i = (start + k) % n;
            const std::wstring& t = items[static_cast<size_t>(i)].text;
            if (exact ? CompareNoCase(t, s) == 0 : StartsWithNoCase(t, s))
                return i;
        }
        return -1;
    }
};

// The first row a list shows after a WM_VSCROLL of its scroll bar (unclamped; the list clamps it),
// or `top` when the message moves nothing.
int ScrolledTop(WPARAM wParam, int top, int rows, int count)
{
    switch (LOWORD(wParam))
    {
    case SB_LINEUP:
        return top - 1;
    case SB_LINEDOWN:
        return top + 1;
    case SB_PAGEUP:
        return top - rows;
    case SB_PAGEDOWN:
        return top + rows;
    case SB_TOP:
        return 0;
    // Past the last valid first row on purpose; clamping turns it into count minus rows.
    case SB_BOTTOM:
        return count;
    // The position arrives in the high word of wParam, so thumb moves scroll the rows while the
    // stylus is still dragging.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return static_cast<SHORT>(HIWORD(wParam));
    default:
        return top;
    }
}

// ---- List box ---------------------------------------------------------------------------------

struct ListBoxState
{
    // Has to be set before WM_CREATE reaches Proc, which already uses it to find the parent and
    // the control id.
    HWND hwnd = nullptr;
    ListModel m;
    bool focus = false;

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    // Both multiple-selection styles are treated alike: a tap toggles one row. In this mode m.cur
    // is the caret and the rows' `selected` flags are the selection.
    bool Multi() const { return (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    // Updates the scroll bar along with the picture, so a change to the item count, the first row
    // or the row height needs just this one call.
    void Redraw()
    {
        SyncScroll();
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Whole rows that fit in the client area.
    int Rows() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // A client height of 50 with rows of 16 gives 3. The result is at least 1 even for a
        // window lower than one row, which keeps the page size and the scroll limit meaningful;
        // the inner max guards the division.
        return std::max(1, static_cast<int>(rc.bottom) / std::max(1, m.itemHeight));
    }
    // A list with WS_VSCROLL shows its own scroll bar while it has more items than rows.
    void SyncScroll()
    {
        if (!(Style() & WS_VSCROLL))
            return;
        // Range and page are chosen so that the bar's last position equals ScrollTo's limit: 10
        // items with 3 rows give range 0 to 9 and page 3, hence a last position of 9 - 3 + 1 = 7,
        // which is also 10 - 3. Windows hides the bar when the page covers the range, unless
        // LBS_DISABLENOSCROLL asks for a disabled bar instead.
        SCROLLINFO si{sizeof(SCROLLINFO),
                      static_cast<UINT>(SIF_RANGE | SIF_PAGE | SIF_POS |
                                        ((Style() & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0)),
                      0,
                      std::max(0, m.Count() - 1),
                      static_cast<UINT>(Rows()),
                      m.top,
                      0};
        ::SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    }
    void ScrollTo(int top)
    {
        // The limit is negative when all items fit, so the outer max has to come last to bring the
        // result to 0.
        top = std::max(0, std::min(top, m.Count() - Rows()));
        if (top == m.top)
            return;
        m.top = top;
        Redraw();
    }
    // Without LBS_NOTIFY the parent hears nothing from the list, focus changes included.
    void Notify(UINT code)
    {
        if (Style() & LBS_NOTIFY)
            NotifyCommand(hwnd, code);
    }
    int ItemFromPoint(POINT p) const
    {
        // Needed because integer division rounds toward zero: a point 5 pixels above the list
        // would otherwise count as the top row.
        if (p.y < 0)
            return -1;
        // With top 4 and rows of 16, y = 40 gives 4 + 2 = 6. The x coordinate plays no part.
        int i = m.top + p.y / std::max(1, m.itemHeight);
        return m.Valid(i) ? i : -1;
    }

    // A user's choice of item i: selection, caret and LBN_SELCHANGE.
    void UserSelect(int i)
    {
        // Callers may pass -1 straight from ItemFromPoint or from a key press in an empty list.
        if (!m.Valid(i))
            return;
        if (Multi())
        {
            // A multiple-selection list toggles the row on each choice, so choosing the same row
            // twice is a change both times; the single-selection branch returns early instead and
            // sends no second notification.
            m.items[static_cast<size_t>(i)].selected = !m.items[static_cast<size_t>(i)].selected;
            m.cur = i;
        }
        else
        {
            if (m.cur == i)
                return;
            m.cur = i;
        }
        Redraw();
        // Sent after the state is complete, so a parent that asks for the selection while handling
        // it gets the new one.
        Notify(LBN_SELCHANGE);
    }

    // Draws from m.top down to the bottom edge, including a last row that fits only in part. In an
    // owner-drawn list the parent draws the rows and this method supplies just the background, the
    // font and the row rectangles.
    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        // Covers the whole client area, which is what lets WM_ERASEBKGND skip erasing.
        FillSys(dc, rc, COLOR_WINDOW);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        bool ownerDraw = (Style() & LBS_OWNERDRAWFIXED) != 0;
        for (int i = m.top, y = 0; i < m.Count() && y < rc.bottom; ++i, y += m.itemHeight)
        {
            RECT ir{0, y, rc.right, y + m.itemHeight};
            // The highlight follows the selection, while the focus rectangle below follows m.cur;
            // in a multiple-selection list the two can be on different rows.
            bool sel = Multi() ? m.items[static_cast<size_t>(i)].selected : i == m.cur;
            if (ownerDraw)
            {
                // The parent draws into this same device context, with the control's font already
                // selected and the text background transparent.
                DRAWITEMSTRUCT dis{ODT_LISTBOX,
                                   static_cast<UINT>(::GetDlgCtrlID(hwnd)),
                                   static_cast<UINT>(i),
                                   ODA_DRAWENTIRE,
                                   static_cast<UINT>((sel ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED)),
                                   hwnd,
                                   dc,
                                   ir,
                                   static_cast<ULONG_PTR>(m.items[static_cast<size_t>(i)].data)};
                ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
                // The owner is responsible for the entire row, so the default highlight, text and
                // focus rectangle are all left out.
                continue;
            }
            if (sel)
                FillSys(dc, ir, COLOR_HIGHLIGHT);
            ::SetTextColor(dc, ::GetSysColor(!enabled ? COLOR_GRAYTEXT
                                             : sel    ? COLOR_HIGHLIGHTTEXT
                                                      : COLOR_WINDOWTEXT));
            RECT tr{2, y, rc.right, y + m.itemHeight};
            ::DrawText(dc, m.items[static_cast<size_t>(i)].text.c_str(), -1, &tr,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (focus && i == m.cur)
                ::DrawFocusRect(dc, &ir);
        }
        ::SelectObject(dc, oldFont);
    }

    // Message handler of the list box. The LB_ messages that change the item count, the first row
    // or the row height end in Redraw so that the scroll bar follows. Selection changes made by
    // messages are silent; LBN_SELCHANGE comes from UserSelect alone.
    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case WM_CREATE:
        {
            // Owner-drawn lists ask their parent for the item height.
            auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
            if (cs && (cs->style & LBS_OWNERDRAWFIXED))
            {
                // The current height goes in as the default, so a parent that does not answer
                // WM_MEASUREITEM leaves it unchanged. A zero answer is ignored, because the paint
                // loop advances by this height and would not end with 0.
                MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(::GetDlgCtrlID(hwnd)), 0,
                                      0,           static_cast<UINT>(m.itemHeight),         0};
                ::SendMessage(::GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                if (mis.itemHeight > 0)
                    m.itemHeight = static_cast<int>(mis.itemHeight);
            }
            return 0;
        }
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        {
            // A null text is taken as an empty string, since constructing a wstring from null is
            // not allowed.
            std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            // LBS_SORT affects LB_ADDSTRING alone; LB_INSERTSTRING puts the item where the caller
            // says, even in a sorted list.
            int r = msg == LB_ADDSTRING ? m.Add(text, (Style() & LBS_SORT) != 0)
                                        : m.Insert(static_cast<int>(wParam), text);
            Redraw();
            return r;
        }
        case LB_DELETESTRING:
        {
            int r = m.Delete(static_cast<int>(wParam));
            Redraw();
            return r < 0 ? LB_ERR : r;
        }
        // The first row is reset with the items, so a list filled anew starts at its beginning.
        case LB_RESETCONTENT:
            m.items.clear();
            m.cur = -1;
            m.top = 0;
            Redraw();
            return 0;
        case LB_GETCOUNT:
            return m.Count();
        case LB_GETCURSEL:
            if (Multi())
                return m.cur;
            return m.cur;
        case LB_SETCURSEL:
        {
            if (Multi())
                return LB_ERR;
            // Both -1 and an index out of range clear the selection, and both return -1, which is
            // also the value of LB_ERR.
            int i = static_cast<int>(wParam);
            m.cur = m.Valid(i) ? i : -1;
            Redraw();
            return m.Valid(i) || i == -1 ? m.cur : LB_ERR;
        }
        case LB_SETSEL:
        {
            if (!Multi())
                return LB_ERR;
            // In this message the index is in lParam and the on/off flag in wParam, the reverse of
            // the usual places. Index -1 applies the flag to all rows. The caret does not move.
            int i = static_cast<int>(lParam);
            if (i == -1)
            {
                for (auto& it : m.items)
                    it.selected = wParam != 0;
            }
            else if (m.Valid(i))
            {
                m.items[static_cast<size_t>(i)].selected = wParam != 0;
            }
            else
            {
                return LB_ERR;
            }
            Redraw();
            return 0;
        }
        case LB_GETSEL:
        {
            int i = static_cast<int>(wParam);
            if (!m.Valid(i))
                return LB_ERR;
            // A single-selection list keeps no flag per row, so the answer comes from comparing
            // with m.cur.
            return Multi() ? (m.items[static_cast<size_t>(i)].selected ? 1 : 0) : (i == m.cur ? 1 : 0);
        }
        case LB_GETSELCOUNT:
            if (!Multi())
                return LB_ERR;
            return std::count_if(m.items.begin(), m.items.end(),
                                 [](const ListItem& it) { return it.selected; });
        case LB_GETSELITEMS:
        {
            if (!Multi())
                return LB_ERR;
            auto* out = reinterpret_cast<int*>(lParam);
            int n = 0;
            // wParam is the capacity of the caller's array. Indices come out in ascending order
            // and the loop stops when the array is full: with rows 1, 3 and 4 selected and a
            // capacity of 2, it stores 1 and 3 and returns 2.
            for (int i = 0; i < m.Count() && n < static_cast<int>(wParam); ++i)
                if (m.items[static_cast<size_t>(i)].selected)
                {
                    if (out)
                        out[n] = i;
                    ++n;
                }
            return n;
        }
        case LB_GETTEXT:
            return m.GetText(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));
        case LB_GETTEXTLEN:
            return m.TextLength(static_cast<int>(wParam));
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        {
            int r = m.Find(static_cast<int>(wParam), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"",
                           msg == LB_FINDSTRINGEXACT);
            return r < 0 ? LB_ERR : r;
        }
        case LB_SELECTSTRING:
        {
            // Matches by prefix, starting behind the item in wParam; -1 searches from the first
            // item.
            int r = m.Find(static_cast<int>(wParam), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", false);
            if (r < 0 || Multi())
                return LB_ERR;
            m.cur = r;
            Redraw();
            return r;
        }
        case LB_GETITEMDATA:
        {
            int i = static_cast<int>(wParam);
            // A stored value of -1 looks the same as LB_ERR to the caller.
            return m.Valid(i) ? m.items[static_cast<size_t>(i)].data : LB_ERR;
        }
        case LB_SETITEMDATA:
        {
            int i = static_cast<int>(wParam);
            if (!m.Valid(i))
                return LB_ERR;
            m.items[static_cast<size_t>(i)].data = lParam;
            return 0;
        }
        case LB_GETTOPINDEX:
            return m.top;
        case WM_VSCROLL:
            // ScrollTo does nothing when the clamped row is already the top one, so dragging the
            // thumb within one row causes no repaint.
            ScrollTo(ScrolledTop(wParam, m.top, Rows(), m.Count()));
            return 0;
        case LB_SETTOPINDEX:
        {
            int i = static_cast<int>(wParam);
            if (!m.Valid(i))
                return LB_ERR;
            m.top = i;
            Redraw();
            return 0;
        }
        case LB_GETITEMHEIGHT:
            return m.itemHeight;
        case LB_SETITEMHEIGHT:
            // Zero is refused because the height is both the divisor of the hit tests and the step
            // of the paint loop. The height applies to the whole list, so the item index in wParam
            // is not looked at.
            if (LOWORD(lParam) == 0)
                return LB_ERR;
            m.itemHeight = LOWORD(lParam);
            Redraw();
            return 0;
        case LB_GETITEMRECT:
        {
            int i = static_cast<int>(wParam);
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!m.Valid(i) || !r)
                return LB_ERR;
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            // Works for rows out of view too: with top 5 and rows of 16, item 3 lies at y = -32.
            int y = (i - m.top) * m.itemHeight;
            *r = RECT{0, y, rc.right, y + m.itemHeight};
            return 0;
        }
        case LB_ITEMFROMPOINT:
        {
            int i = ItemFromPoint(CPoint(lParam));
            // The high word tells whether the point missed the rows. On a miss the low word holds
            // the last index, or 0 for an empty list.
            return i < 0 ? MAKELONG(static_cast<WORD>(std::max(0, m.Count() - 1)), 1)
                         : MAKELONG(static_cast<WORD>(i), 0);
        }
        case LB_SETCARETINDEX:
            if (!m.Valid(static_cast<int>(wParam)))
                return LB_ERR;
            m.cur = static_cast<int>(wParam);
            Redraw();
            return 0;
        case LB_GETCARETINDEX:
            return m.cur;
        case WM_GETDLGCODE:
            // Asks the dialog manager to leave arrow keys and characters to the list instead of
            // using them to move the focus.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
            ::SetFocus(hwnd);
            // The focus was taken first, so the parent sees LBN_SETFOCUS before LBN_SELCHANGE. A
            // tap below the last row gives -1, which UserSelect ignores, so the selection stays.
            if (!(Style() & LBS_NOSEL))
                UserSelect(ItemFromPoint(CPoint(lParam)));
            return 0;
        case WM_LBUTTONDBLCLK:
            // The second press of a double tap arrives here instead of as WM_LBUTTONDOWN, so the
            // row already chosen by the first press is not toggled back.
            if (ItemFromPoint(CPoint(lParam)) >= 0)
                Notify(LBN_DBLCLK);
            return 0;
        case WM_KEYDOWN:
        {
            // With nothing current (-1), both Down and Up go to row 0 of a filled list.
            int i = m.cur;
            if (wParam == VK_DOWN)
                i = std::min(m.Count() - 1, i + 1);
            else if (wParam == VK_UP)
                i = std::max(0, i - 1);
            else if (wParam == VK_HOME)
                i = 0;
            else if (wParam == VK_END)
                i = m.Count() - 1;
            else
                return 0;
            if (Multi())
            {
                // In a multiple-selection list the keys move just the caret; the space bar,
                // handled in WM_CHAR, toggles the row it is on.
                m.cur = i;
                Redraw();
            }
            else
            {
                UserSelect(i);
            }
            return 0;
        }
        case WM_CHAR:
            if (Multi() && wParam == VK_SPACE)
                UserSelect(m.cur);
            else if (!Multi() && wParam > 0x20)
            {
                // Searching from the current row makes repeated typing cycle: with "Anna", "Bert",
                // "Boris" and "Carl" and row 1 current, "b" selects row 2 and another "b" returns
                // to row 1.
                int i = m.Find(m.cur, std::wstring(1, static_cast<wchar_t>(wParam)), false);
                if (i >= 0)
                    UserSelect(i);
            }
            return 0;
        case WM_SETFOCUS:
            focus = true;
            Redraw();
            Notify(LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            focus = false;
            Redraw();
            Notify(LBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Redraw();
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased, since Paint fills it; erasing here as well would
            // make the list flicker.
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};

// ---- Combo box --------------------------------------------------------------------------------

constexpr wchar_t kComboListClass[] = L"OrvaComboList";
// Declared ahead because ShowList registers it as a window procedure, while its body needs the
// complete ComboState.
LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// State of one combo box: the field is the control's own window and the open list a separate
// popup. While the list is open the field holds the stylus capture, so taps on the rows arrive
// here in the field's client coordinates, and ListRect works in those coordinates as well.
struct ComboState
{
    HWND hwnd = nullptr;
    ListModel m;
    // Changed by Drop alone, which keeps it in step with the notifications. It can be true while
    // `list` is null if the popup could not be created.
    bool dropped = false;
    bool focus = false;
    // Longest text that typing may produce. It is checked in WM_CHAR; text set by a message is not
    // measured against it.
    int limit = 0x7FFFFFFE;
    // Zero means as wide as the field. A width smaller than the field has no effect on the list,
    // since ListRect takes the larger of the two.
    int droppedWidth = 0;
    int droppedHeight = 0; // the height the window was created with: field and list together
    HWND list = nullptr;   // the dropped list's window
    StylusDrag drag;       // a stylus drag over the dropped list's rows, which scrolls them

    // Rows the dropped list would like to show: as many as the created height leaves below the
    // field (8 when it leaves none), never more than there are items.
    int WantedRows() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // The 2 is the frame, one pixel above and one below the rows. Created 120 high with a
        // field of 20 and rows of 16, the box has 120 - 20 - 2 = 98 pixels left, which is 6 rows.
        const int room = droppedHeight - (rc.bottom - rc.top) - 2;
        const int rows = room >= m.itemHeight ? room / std::max(1, m.itemHeight) : 8;
        // An empty list still opens with the height of one row.
        return std::max(1, std::min(rows, m.Count()));
    }
    // Where the dropped list goes, in the combo box's client coordinates, with one pixel of frame
    // around its rows: under the field when they fit there, else on the side of the field with
    // more room (above it when there is more room above), as many rows as that side holds, and
    // moved sideways so that it stays on the screen.
    RECT ListRect() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        const int width = std::max<int>(rc.right, droppedWidth);
        const int h = std::max(1, m.itemHeight);
        const int wanted = WantedRows();
        POINT origin{0, 0};
        ::ClientToScreen(hwnd, &origin);
        const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
        const int below = sh - (origin.y + rc.bottom) - 2, above = origin.y - 2;
        // Clamped in screen coordinates, then turned back into client ones: a list 80 wide at x =
        // 200 on a screen 240 wide is moved to 160, so left becomes -40. A list wider than the
        // screen starts at the screen's left edge.
        const int left = std::max(0, std::min<int>(origin.x, sw - width)) - origin.x;
        // Example: on a screen 320 high, a field 20 high at y = 250 has 48 pixels below and 248
        // above. Six rows of 16 need 96, so the list goes above, with its top at -98 in client
        // coordinates. When both sides are equally short, the list goes below.
        if (wanted * h <= below || below >= above)
        {
            const int rows = std::max(1, std::min(wanted, below / h));
            return RECT{left, rc.bottom, left + width, rc.bottom + rows * h + 2};
        }
        const int rows = std::max(1, std::min(wanted, above / h));
        return RECT{left, -(rows * h + 2), left + width, 0};
    }
    // The item under a point of the combo box's client area on the dropped list's rows, or -1.
    int ItemAt(POINT p) const
    {
        const RECT lr = ListRect();
        // The frame lines at the top and bottom belong to no row. The scroll bar's strip is inside
        // this range, so a caller has to test for the bar first.
        if (p.y <= lr.top || p.y >= lr.bottom - 1 || p.x < lr.left || p.x >= lr.right)
            return -1;
        // With the list's top edge at 20, top 2 and rows of 16, a point at y = 55 gives 2 + 34 /
        // 16 = item 4.
        const int i = m.top + (p.y - lr.top - 1) / std::max(1, m.itemHeight);
        return m.Valid(i) ? i : -1;
    }
    // Gets the number of rows back from ListRect's height, so scrolling uses the count that fitted
    // on the screen and not the one WantedRows asked for.
    int ListRows() const
    {
        const RECT lr = ListRect();
        return std::max(1, (lr.bottom - lr.top - 2) / std::max(1, m.itemHeight));
    }
    // The dropped list has a scroll bar while it holds more items than rows.
    bool Scrollable() const { return m.Count() > ListRows(); }
    void ScrollTo(int top)
    {
        // Same limit as in the list box, but against the rows of the open list.
        top = std::max(0, std::min(top, m.Count() - ListRows()));
        if (top == m.top)
            return;
        m.top = top;
        if (list)
        {
            SetViewBar(list, SB_VERT, m.Count() - 1, ListRows(), m.top);
            ::InvalidateRect(list, nullptr, TRUE);
        }
    }
    // The scroll bar's messages, sent to the list window.
    void OnListScroll(WPARAM wParam)
    {
        if (LOWORD(wParam) != SB_ENDSCROLL)
            ScrollTo(ScrolledTop(wParam, m.top, ListRows(), m.Count()));
        // A thumb drag held the stylus for the bar; the open list takes it back, so that a tap
        // outside still closes it.
        else if (dropped && ::GetCapture() != hwnd)
            ::SetCapture(hwnd);
    }
    // Creates or destroys the popup and nothing more: `dropped`, the capture and the notifications
    // are Drop's part. WM_DESTROY can therefore call it directly without sending anything to the
    // parent.
    void ShowList(bool on)
    {
        if (!on)
        {
            // The popup is owned by the top-level window and can go down together with it, so the
            // handle may already be dead when the combo box is destroyed.
            if (list && ::IsWindow(list))
                ::DestroyWindow(list);
            list = nullptr;
            return;
        }
        // A static initializer, so the class is registered once however many combo boxes open
        // their lists; registering the same name again would fail.
        static bool registered = []
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = ComboListProc;
            wc.lpszClassName = kComboListClass;
            return ::RegisterClass(&wc) != 0;
        }();
        (void)registered;
        // The chosen item is in view.
        const int rows = ListRows();
        // These two steps scroll just far enough: an item above the view becomes the first row,
        // one below it the last. With item 9 current, top 0 and 6 rows, top becomes 4 and rows 4
        // to 9 show. A cur of -1 changes nothing.
        if (m.cur >= 0 && m.cur < m.top)
            m.top = m.cur;
        if (m.cur >= m.top + rows)
            m.top = m.cur - rows + 1;
        // Items may have been deleted since the list was last open, leaving top too far down.
        m.top = std::max(0, std::min(m.top, m.Count() - rows));
        RECT lr = ListRect();
        POINT origin{lr.left, lr.top};
        ::ClientToScreen(hwnd, &origin);
        // Climbs to the first window that is not a child, because the owner of a popup has to be a
        // top-level window. The popup then stays above that window.
        HWND top = hwnd;
        while (::GetWindowLong(top, GWL_STYLE) & WS_CHILD)
            top = ::GetParent(top);
        const bool scrollable = Scrollable();
        list = ::CreateWindowEx(WS_EX_TOPMOST, kComboListClass, L"", WS_POPUP | (scrollable ? WS_VSCROLL : 0),
                                origin.x, origin.y, lr.right - lr.left, lr.bottom - lr.top, top, nullptr,
                                nullptr, nullptr);
        // The state pointer is stored after creation, so messages sent during CreateWindowEx find
        // none and take the default path. SW_SHOWNA shows the popup without activating it: the
        // field must keep the focus, since losing it closes the list.
        if (list)
        {
            ::SetWindowLong(list, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
            if (scrollable)
                SetViewBar(list, SB_VERT, m.Count() - 1, rows, m.top);
            ::ShowWindow(list, SW_SHOWNA);
            ::UpdateWindow(list);
        }
    }
    // Runs for the popup's WM_PAINT but uses the combo box's items and font. Rows start at y = 1,
    // inside the frame, matching the 1 that ItemAt subtracts.
    void PaintList(HDC dc)
    {
        RECT rc;
        ::GetClientRect(list, &rc);
        FillSys(dc, rc, COLOR_WINDOW);
        FrameSys(dc, rc, COLOR_WINDOWFRAME);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        for (int i = m.top, y = 1; i < m.Count() && y < rc.bottom - 1; ++i, y += m.itemHeight)
        {
            // The last row is cut off at the frame so that its highlight does not paint over the
            // line.
            RECT ir{1, y, rc.right - 1, std::min<LONG>(y + m.itemHeight, rc.bottom - 1)};
            const bool sel = i == m.cur;
            if (sel)
                FillSys(dc, ir, COLOR_HIGHLIGHT);
            ::SetTextColor(dc, ::GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT tr{ir.left + 2, ir.top, ir.right, ir.bottom};
            ::DrawText(dc, m.items[static_cast<size_t>(i)].text.c_str(), -1, &tr,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        ::SelectObject(dc, oldFont);
    }

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    // The three combo box kinds are numbers in the low two bits and not separate flags:
    // CBS_DROPDOWNLIST (3) contains the bits of both others, so the field has to be compared as a
    // whole.
    DWORD Kind() const { return Style() & 0x3; }
    bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
    void Redraw() { ::InvalidateRect(hwnd, nullptr, TRUE); }
    // Goes straight to DefWindowProc, which keeps the string as the window text. Sending
    // WM_SETTEXT to the window would land in Proc, where a drop-down list calls SetCur and would
    // come back here.
    void StoreText(const std::wstring& s)
    {
        ::DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }

    // Selects without notifying, for messages and as the first half of UserSelect. An invalid
    // index clears both the selection and the text, so the field does not go on showing an item
    // that is no longer chosen.
    void SetCur(int i)
    {
        m.cur = m.Valid(i) ? i : -1;
        StoreText(m.cur >= 0 ? m.items[static_cast<size_t>(m.cur)].text : std::wstring());
        Redraw();
    }

    // A user's choice: selection, text, CBN_SELCHANGE (only when the selection changes).
    void UserSelect(int i)
    {
        if (!m.Valid(i) || i == m.cur)
            return;
        // Selection and text are in place before the parent hears of the change and can ask for
        // them.
        SetCur(i);
        NotifyCommand(hwnd, CBN_SELCHANGE);
    }

    // Opens or closes the list, with its notifications. `ok` matters on closing: it decides
    // between CBN_SELENDOK and CBN_SELENDCANCEL.
    void Drop(bool on, bool ok)
    {
        if (dropped == on)
            return;
        // Set before anything is sent or shown, so a nested call with the same request, made while
        // a notification is being handled, returns at once.
        dropped = on;
        if (on)
        {
            // Comes before the list is built because parents may fill the combo box in this
            // notification; the list's size and scroll bar are then worked out from the new items.
            NotifyCommand(hwnd, CBN_DROPDOWN);
            ShowList(true);
            ::SetCapture(hwnd);
        }
        else
        {
            ShowList(false);
            // The list's scroll bar or another window may have the capture by now, and it must not
            // be taken from them.
            if (::GetCapture() == hwnd)
                ::ReleaseCapture();
            NotifyCommand(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
            NotifyCommand(hwnd, CBN_CLOSEUP);
        }
        Redraw();
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        FillSys(dc, rc, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
        FrameSys(dc, rc, COLOR_WINDOWFRAME);
        // A control narrower than 13 pixels is all button.
        int bw = std::min<int>(13, rc.right);
        RECT btn{rc.right - bw, rc.top, rc.right, rc.bottom};
        FillSys(dc, btn, COLOR_BTNFACE);
        RaisedEdge(dc, btn, dropped);
        // The drop arrow: a small downward triangle of lines, grey on a disabled box like the
        // other disabled controls' marks.
        int cx = (btn.left + btn.right) / 2, cy = (btn.top + btn.bottom) / 2 - 1;
        HPEN arrowPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        HGDIOBJ oldPen = ::SelectObject(dc, arrowPen);
        // LineTo leaves out its end point, so the three lines are 5, 3 and 1 pixels long: from cx
        // - 2 to cx + 2, then cx - 1 to cx + 1, then cx alone.
        for (int k = 0; k < 3; ++k)
        {
            ::MoveToEx(dc, cx - 2 + k, cy + k, nullptr);
            ::LineTo(dc, cx + 3 - k, cy + k);
        }
        ::SelectObject(dc, oldPen);
        ::DeleteObject(arrowPen);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        RECT tr{rc.left + 2, rc.top, btn.left - 1, rc.bottom};
        // A drop-down list marks its focus by highlighting the whole field; with an editable field
        // the text keeps its normal colours.
        bool hilite = focus && DropList();
        if (hilite)
        {
            RECT hr{rc.left + 1, rc.top + 1, btn.left, rc.bottom - 1};
            FillSys(dc, hr, COLOR_HIGHLIGHT);
        }
        if (Style() & CBS_OWNERDRAWFIXED)
        {
            // The owner draws the selected item in the field.
            RECT ir{rc.left + 1, rc.top + 1, btn.left, rc.bottom - 1};
            // With nothing selected, itemID is -1 as an unsigned value and itemData is 0, so the
            // owner has to check the id before using it as an index.
            DRAWITEMSTRUCT dis{
                ODT_COMBOBOX,
                static_cast<UINT>(::GetDlgCtrlID(hwnd)),
                static_cast<UINT>(m.cur),
                ODA_DRAWENTIRE,
                static_cast<UINT>((hilite ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                hwnd,
                dc,
                ir,
                static_cast<ULONG_PTR>(m.Valid(m.cur) ? m.items[static_cast<size_t>(m.cur)].data : 0)};
            ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            ::SelectObject(dc, oldFont);
            return;
        }
        ::SetTextColor(dc, ::GetSysColor(!enabled ? COLOR_GRAYTEXT
                                         : hilite ? COLOR_HIGHLIGHTTEXT
                                                  : COLOR_WINDOWTEXT));
        // The window text serves both kinds: SetCur stores the chosen item's text there and typing
        // stores the edited text.
        std::wstring text = WindowText(hwnd);
        ::DrawText(dc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, oldFont);
    }

    // Message handler of the combo box. CB_ messages that select an item go through SetCur and
    // send no CBN_SELCHANGE, while taps and keys go through UserSelect and do.
    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case WM_CREATE:
        {
            // The window keeps the height of the selection field; the rest of the created height
            // is the list shown when it drops down.
            auto* cs = reinterpret_cast<LPCREATESTRUCT>(lParam);
            if (cs && (cs->style & CBS_OWNERDRAWFIXED))
            {
                // As in the list box, the current height is the default and a zero answer is
                // ignored.
                MEASUREITEMSTRUCT mis{ODT_COMBOBOX,
                                      static_cast<UINT>(::GetDlgCtrlID(hwnd)),
                                      0,
                                      0,
                                      static_cast<UINT>(m.itemHeight),
                                      0};
                ::SendMessage(::GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
                if (mis.itemHeight > 0)
                    m.itemHeight = static_cast<int>(mis.itemHeight);
            }
            // The field is one row plus 4 pixels, 20 for the default height.
            int field = m.itemHeight + 4;
            // Created 120 high, the control remembers 120 for the list and shrinks to 20. When the
            // created height is no more than the field, droppedHeight stays 0 and WantedRows falls
            // back to its fixed number of rows.
            if (cs && cs->cy > field)
            {
                droppedHeight = cs->cy;
                ::SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, field,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING:
        {
            std::wstring text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            // As in the list box, the sort style applies to adding and not to inserting at an
            // index.
            int r = msg == CB_ADDSTRING ? m.Add(text, (Style() & CBS_SORT) != 0)
                                        : m.Insert(static_cast<int>(wParam), text);
            return r;
        }
        case CB_DELETESTRING:
        {
            // Has to be noted before the deletion, which changes m.cur. When an earlier item goes,
            // only the index shifts and the shown text stays.
            bool wasCur = static_cast<int>(wParam) == m.cur;
            int r = m.Delete(static_cast<int>(wParam));
            // The test of r matters when wParam is -1 and nothing is selected: wasCur is then true
            // although nothing was deleted, and the text must stay.
            if (r >= 0 && wasCur)
                SetCur(-1);
            return r < 0 ? CB_ERR : r;
        }
        case CB_RESETCONTENT:
            m.items.clear();
            // Clears the text too, including what the user typed into an editable field.
            SetCur(-1);
            return CB_OKAY;
        case CB_GETCOUNT:
            return m.Count();
        case CB_GETCURSEL:
            return m.cur;
        case CB_SETCURSEL:
        {
            int i = static_cast<int>(wParam);
            SetCur(i);
            // Passing -1 is the way to clear the selection, and it returns CB_ERR although it did
            // what was asked.
            return m.Valid(i) ? i : CB_ERR;
        }
        case CB_GETLBTEXT:
            return m.GetText(static_cast<int>(wParam), reinterpret_cast<LPWSTR>(lParam));
        case CB_GETLBTEXTLEN:
            return m.TextLength(static_cast<int>(wParam));
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        {
            int r = m.Find(static_cast<int>(wParam), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"",
                           msg == CB_FINDSTRINGEXACT);
            return r < 0 ? CB_ERR : r;
        }
        case CB_SELECTSTRING:
        {
            int r = m.Find(static_cast<int>(wParam), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"", false);
            if (r < 0)
                return CB_ERR;
            SetCur(r);
            return r;
        }
        case CB_GETITEMDATA:
        {
            int i = static_cast<int>(wParam);
            return m.Valid(i) ? m.items[static_cast<size_t>(i)].data : CB_ERR;
        }
        case CB_SETITEMDATA:
        {
            int i = static_cast<int>(wParam);
            if (!m.Valid(i))
                return CB_ERR;
            m.items[static_cast<size_t>(i)].data = lParam;
            return CB_OKAY;
        }
        case CB_SHOWDROPDOWN:
            // Closing the list by message counts as accepting, so the parent gets CBN_SELENDOK.
            Drop(wParam != 0, true);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return dropped ? TRUE : FALSE;
        case CB_GETDROPPEDCONTROLRECT:
        {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r)
                return CB_ERR;
            ::GetWindowRect(hwnd, r);
            // The rectangle runs from the top of the field down to the created height. It is not
            // the place where the list opens, which ListRect may put above the field or make
            // shorter.
            r->bottom = std::max<LONG>(r->bottom, r->top + droppedHeight);
            return CB_OKAY;
        }
        case CB_GETITEMHEIGHT:
            return m.itemHeight;
        case CB_SETITEMHEIGHT:
            if (static_cast<int>(wParam) >= 0 && lParam > 0)
                m.itemHeight = static_cast<int>(lParam);
            return CB_OKAY;
        case CB_LIMITTEXT:
            // Zero restores the initial limit.
            limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(wParam);
            return TRUE;
        case CB_GETEDITSEL:
        {
            int len = static_cast<int>(WindowText(hwnd).size());
            return MAKELONG(0, static_cast<WORD>(std::min(len, 0xFFFF)));
        }
        case CB_SETEDITSEL:
            return DropList() ? CB_ERR : TRUE;
        case CB_GETTOPINDEX:
            return m.top;
        case CB_SETTOPINDEX:
            if (!m.Valid(static_cast<int>(wParam)))
                return CB_ERR;
            m.top = static_cast<int>(wParam);
            return CB_OKAY;
        case CB_GETDROPPEDWIDTH:
        {
            RECT r;
            ::GetWindowRect(hwnd, &r);
            return droppedWidth > 0 ? droppedWidth : r.right - r.left;
        }
        case CB_SETDROPPEDWIDTH:
            droppedWidth = static_cast<int>(wParam);
            return droppedWidth;
        case WM_SETTEXT:
        {
            std::wstring t = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            if (DropList())
            {
                // A drop-down list shows only its items: the text selects the matching one.
                int i = m.Find(-1, t, true);
                // A text that matches no item fails and leaves the selection as it was. On a match
                // the item's own spelling is shown: setting "PEAR" selects and shows "Pear".
                if (i < 0)
                    return CB_ERR;
                SetCur(i);
                return TRUE;
            }
            StoreText(t);
            Redraw();
            return TRUE;
        }
        case WM_GETDLGCODE:
            // While the list is open, Enter and Escape have to reach WM_CHAR to close it, instead
            // of pressing the dialog's default or cancel button.
            return DLGC_WANTCHARS | DLGC_WANTARROWS | (dropped ? DLGC_WANTALLKEYS : 0);
        case WM_LBUTTONDOWN:
        // Handled like a first press, so that a quick second tap is not lost.
        case WM_LBUTTONDBLCLK:
        {
            CPoint p(lParam);
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            if (dropped)
            {
                // The scroll bar belongs to the popup, so its hit test needs the point in screen
                // coordinates.
                POINT screen = p;
                ::ClientToScreen(hwnd, &screen);
                // Tested before the rows, because ItemAt would take a point on the bar for the row
                // beside it. When the bar is done with the stylus, OnListScroll takes the capture
                // back.
                if (list && AfxScrollBarHitTest(list, screen) == HTVSCROLL)
                {
                    AfxScrollBarTap(list, HTVSCROLL, screen);
                    return 0;
                }
                if (ItemAt(p) >= 0)
                {
                    // The row is chosen when the stylus is lifted without having dragged the rows.
                    drag.Down(p, m.top, 0);
                    return 0;
                }
                // Any other place, the field included, cancels. The press is used up by closing,
                // so a tap on the field does not open the list again.
                Drop(false, false);
                return 0;
            }
            ::SetFocus(hwnd);
            if (::PtInRect(&rc, p))
                Drop(true, false);
            return 0;
        }
        case WM_MOUSEMOVE:
            // The distance is measured from where the stylus went down and not from the previous
            // move, so rounding to whole rows does not add up. With drag.top 5 and rows of 16,
            // dragging 40 pixels upward gives 5 + 2 = 7.
            if (dropped && (wParam & MK_LBUTTON) && drag.Move(hwnd, CPoint(lParam), m.itemHeight))
                ScrollTo(drag.top - (CPoint(lParam).y - drag.from.y) / std::max(1, m.itemHeight));
            return 0;
        case WM_LBUTTONUP:
        {
            // The open list keeps the stylus capture: only the drag's own state ends here.
            const bool tapped = drag.down && !drag.dragging;
            drag.down = drag.dragging = false;
            if (dropped && tapped)
            {
                // The row under the stylus when it is lifted counts, not the one first touched.
                // Lifting it off the rows leaves the list open.
                const int i = ItemAt(CPoint(lParam));
                if (i >= 0)
                {
                    // Selecting before closing gives the parent CBN_SELCHANGE, then CBN_SELENDOK,
                    // then CBN_CLOSEUP. Tapping the current item closes the list without
                    // CBN_SELCHANGE.
                    UserSelect(i);
                    Drop(false, true);
                }
            }
            return 0;
        }
        case WM_KEYDOWN:
        {
            // After typing, m.cur is -1, so Down and Up both start at the first item. Results
            // outside an empty list's range are ignored by UserSelect.
            int i = m.cur;
            switch (wParam)
            {
            case VK_DOWN:
                i = std::min(m.Count() - 1, i + 1);
                break;
            case VK_UP:
                i = std::max(0, i - 1);
                break;
            case VK_HOME:
                i = 0;
                break;
            case VK_END:
                i = m.Count() - 1;
                break;
            case VK_F4:
                // F4 toggles the list, and closing it this way counts as accepting.
                Drop(!dropped, true);
                return 0;
            default:
                return 0;
            }
            UserSelect(i);
            return 0;
        }
        case WM_CHAR:
        {
            wchar_t c = static_cast<wchar_t>(wParam);
            // Checked ahead of both kinds' typing, so these two keys close an open list; Enter
            // accepts and Escape cancels.
            if (dropped && (c == VK_RETURN || c == VK_ESCAPE))
            {
                Drop(false, c == VK_RETURN);
                return 0;
            }
            if (DropList())
            {
                if (c > 0x20)
                {
                    // Starts behind the current item, so typing the same letter again steps
                    // through the items that begin with it.
                    int i = m.Find(m.cur, std::wstring(1, c), false);
                    if (i >= 0)
                        UserSelect(i);
                }
                return 0;
            }
            // Drop-down: the edit part takes the typing.
            std::wstring t = WindowText(hwnd);
            if (c == VK_BACK)
            {
                if (t.empty())
                    return 0;
                t.pop_back();
            }
            else if (c >= 0x20)
            {
                // At the limit a further character is dropped without any notification.
                if (static_cast<int>(t.size()) >= limit)
                    return 0;
                t += c;
            }
            else
            {
                return 0;
            }
            StoreText(t);
            // Typed text no longer stands for an item. The index is set directly because
            // SetCur(-1) would erase the text just stored.
            m.cur = -1;
            Redraw();
            // Both notifications follow the stored text, so the parent reads the new text in
            // either of them.
            NotifyCommand(hwnd, CBN_EDITUPDATE);
            NotifyCommand(hwnd, CBN_EDITCHANGE);
            return 0;
        }
        case WM_SETFOCUS:
            focus = true;
            Redraw();
            NotifyCommand(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            focus = false;
            // The list closes as cancelled before the parent gets CBN_KILLFOCUS, so an open list
            // does not outlive the focus.
            if (dropped)
                Drop(false, false);
            Redraw();
            NotifyCommand(hwnd, CBN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Redraw();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        case WM_DESTROY:
            // The popup holds a pointer to this state and must not be left to use it afterwards.
            // Going past Drop avoids sending close notifications from a window that is being
            // destroyed.
            ShowList(false);
            return 0;
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};

// Window procedure of the dropped list. It handles painting and its scroll bar; taps on rows do
// not pass through here, because the combo box has the capture.
LRESULT ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* combo = reinterpret_cast<ComboState*>(::GetWindowLong(hwnd, GWL_USERDATA));
    switch (msg)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // Before the state pointer is stored, or when the combo box no longer counts this window
        // as its list, the default procedure takes the message and validates the window, so
        // WM_PAINT does not keep coming back.
        if (combo && combo->list == hwnd)
            return PaintClient(
                hwnd, [combo](HDC dc) { combo->PaintList(dc); }, false);
        break;
    case WM_VSCROLL:
        if (combo && combo->list == hwnd)
            combo->OnListScroll(wParam);
        return 0;
    default:
        break;
    }
    return ::DefWindowProc(hwnd, msg, wParam, lParam);
}
} // namespace

// Has to run before the first list box or combo box is created. Each class name is tied to its
// state type through its own StateProc instantiation.
void RegisterListClasses()
{
    RegisterControlClass(WC_LISTBOX, &StateProc<ListBoxState>);
    RegisterControlClass(WC_COMBOBOX, &StateProc<ComboState>);
}
} // namespace orva_ctl
