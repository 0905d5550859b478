// The list view in report mode (other view modes show the same rows without columns) and its
// header. Items carry texts per sub-item, an image, a state (selected, focused, state image) and
// a parameter; owner-data lists (LVS_OWNERDATA) keep only the count and the states and ask the
// parent for texts and images with LVN_GETDISPINFO. A tap selects the row under it and sends
// NM_CLICK, a double tap NM_DBLCLK and LVN_ITEMACTIVATE, a tap on a column title
// LVN_COLUMNCLICK; state changes send LVN_ITEMCHANGING (a TRUE answer vetoes) and
// LVN_ITEMCHANGED. Label editing puts an edit control over the label between LVN_BEGINLABELEDIT
// and LVN_ENDLABELEDIT. Owner-drawn lists (LVS_OWNERDRAWFIXED) have each row drawn by the
// parent through WM_DRAWITEM.
#include "ui/ControlImpl.h"
#include "ui/Controls.h"
#include "ui/ImageList.h"

#include <algorithm>
#include <set>

namespace orva_ctl
{
namespace
{
// Both messages are sent, not posted, by the header to its parent, so the list view has dealt with
// a width change or a tap before the header's own handler returns.
constexpr UINT WM_ORVA_COLUMNCLICK = WM_USER + 0x3F1;   // header -> list view: wParam column
constexpr UINT WM_ORVA_HEADERCHANGED = WM_USER + 0x3F2; // header -> list view: wParam column
constexpr int kHeaderHeight = 18;
constexpr UINT_PTR kEditTimer = 0x4C45; // the delayed start of label editing
constexpr UINT kEditDelayMs = 400;      // the time in which a second tap makes a double tap

// ---- Header -----------------------------------------------------------------------------------

struct HeaderItem
{
    int cxy = 50;
    std::wstring text;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    int image = -1;
};

// The header window's own data, one entry per column in display order. It sends no HDN_
// notifications itself: taps and width changes reach the list view by the two private messages
// above, and the list view keeps its columns at the same indices.
struct HeaderState
{
    HWND hwnd = nullptr;
    std::vector<HeaderItem> items;
    HIMAGELIST images = nullptr;

    int Count() const { return static_cast<int>(items.size()); }
    // Adds up the widths to the left of item i, so i must be a valid index: widths 50, 70, 40 give
    // item 2 the span 120 to 160. Horizontal scrolling needs no offset here because the list view
    // moves the whole header window.
    RECT ItemRect(int i) const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        int x = 0;
        for (int k = 0; k < i; ++k)
            x += items[static_cast<size_t>(k)].cxy;
        return RECT{x, 0, x + items[static_cast<size_t>(i)].cxy, rc.bottom};
    }

    // Copies the fields named in the mask and leaves the others as they were, which serves both a
    // fresh item with its defaults and a later change. A null text with HDI_TEXT keeps the old
    // title.
    void Apply(HeaderItem& it, const HDITEM& hi)
    {
        if (hi.mask & HDI_WIDTH)
            it.cxy = std::max(0, hi.cxy);
        if ((hi.mask & HDI_TEXT) && hi.pszText)
            it.text = hi.pszText;
        if (hi.mask & HDI_FORMAT)
            it.fmt = hi.fmt;
        if (hi.mask & HDI_LPARAM)
            it.param = hi.lParam;
        if (hi.mask & HDI_IMAGE)
            it.image = hi.iImage;
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        FillSys(dc, rc, COLOR_BTNFACE);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < Count(); ++i)
        {
            RECT r = ItemRect(i);
            const HeaderItem& it = items[static_cast<size_t>(i)];
            // An owner-drawn item is handed to the parent with its rectangle and param, and the
            // default edge, image and title are skipped. SaveDC and RestoreDC undo what the owner
            // changed in the DC, which the following items share.
            if (it.fmt & HDF_OWNERDRAW)
            {
                DRAWITEMSTRUCT dis{ODT_HEADER,
                                   static_cast<UINT>(::GetDlgCtrlID(hwnd)),
                                   static_cast<UINT>(i),
                                   ODA_DRAWENTIRE,
                                   0,
                                   hwnd,
                                   dc,
                                   r,
                                   static_cast<ULONG_PTR>(it.param)};
                int saved = ::SaveDC(dc);
                ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
                ::RestoreDC(dc, saved);
                continue;
            }
            RaisedEdge(dc, r, false);
            RECT tr{r.left + 4, r.top, r.right - 4, r.bottom};
            if ((it.fmt & HDF_IMAGE) && images && it.image >= 0)
            {
                ::ImageList_Draw(images, it.image, dc, tr.left, r.top + 1, ILD_TRANSPARENT);
                int cx = 0, cy = 0;
                ::ImageList_GetIconSize(images, &cx, &cy);
                // The title starts 2 pixels right of the image: with 16-pixel images the text
                // begins 22 pixels into the item instead of 4.
                tr.left += cx + 2;
            }
            UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
            if ((it.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
                fmt |= DT_CENTER;
            else if ((it.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
                fmt |= DT_RIGHT;
            ::DrawText(dc, it.text.c_str(), -1, &tr, fmt);
        }
        ::SelectObject(dc, oldFont);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case HDM_GETITEMCOUNT:
            return Count();
        case HDM_INSERTITEM:
        {
            auto* hi = reinterpret_cast<const HDITEM*>(lParam);
            if (!hi)
                return -1;
            int at = std::clamp(static_cast<int>(wParam), 0, Count());
            HeaderItem it;
            Apply(it, *hi);
            items.insert(items.begin() + at, it);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return at;
        }
        case HDM_DELETEITEM:
        {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count())
                return FALSE;
            items.erase(items.begin() + i);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        case HDM_GETITEM:
        case HDM_SETITEM:
        {
            int i = static_cast<int>(wParam);
            auto* hi = reinterpret_cast<HDITEM*>(lParam);
            if (i < 0 || i >= Count() || !hi)
                return FALSE;
            HeaderItem& it = items[static_cast<size_t>(i)];
            if (msg == HDM_SETITEM)
            {
                int oldWidth = it.cxy;
                Apply(it, *hi);
                ::InvalidateRect(hwnd, nullptr, TRUE);
                // The list view copies the width from this item, so it hears of changes made
                // directly on the header. When the list view itself set the width the message
                // comes back to it as well, but its handler just reads the header, so nothing
                // loops.
                if (it.cxy != oldWidth)
                    ::SendMessage(::GetParent(hwnd), WM_ORVA_HEADERCHANGED, static_cast<WPARAM>(i), 0);
                return TRUE;
            }
            if (hi->mask & HDI_WIDTH)
                hi->cxy = it.cxy;
            if (hi->mask & HDI_TEXT)
                CopyOut(it.text, hi->pszText, hi->cchTextMax);
            if (hi->mask & HDI_FORMAT)
                hi->fmt = it.fmt;
            if (hi->mask & HDI_LPARAM)
                hi->lParam = it.param;
            if (hi->mask & HDI_IMAGE)
                hi->iImage = it.image;
            if (hi->mask & HDI_ORDER)
                hi->iOrder = i;
            return TRUE;
        }
        case HDM_GETITEMRECT:
        {
            int i = static_cast<int>(wParam);
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (i < 0 || i >= Count() || !r)
                return FALSE;
            *r = ItemRect(i);
            return TRUE;
        }
        case HDM_SETIMAGELIST:
        {
            HIMAGELIST old = images;
            images = reinterpret_cast<HIMAGELIST>(lParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case HDM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(images);
        case WM_LBUTTONDOWN:
        {
            CPoint p(lParam);
            // PtInRect leaves out the right edge, so a tap on a border belongs to the item on the
            // right and an item of width 0 cannot be hit. A tap beyond the last item is swallowed.
            for (int i = 0; i < Count(); ++i)
            {
                RECT r = ItemRect(i);
                if (::PtInRect(&r, p))
                {
                    ::SendMessage(::GetParent(hwnd), WM_ORVA_COLUMNCLICK, static_cast<WPARAM>(i), 0);
                    break;
                }
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};

// ---- List view --------------------------------------------------------------------------------

struct Column
{
    int fmt = LVCFMT_LEFT;
    int cx = 50;
    std::wstring text;
    // The sub-item whose cells the column shows; it need not equal the column's index, and cell
    // texts are looked up by it.
    int subItem = 0;
    int image = -1;
};

// One row of a list that is not owner-data. texts and textCallback are grown together by
// SetCellText, images by SetCellImage, and a sub-item beyond a vector's end counts as empty or
// without image.
struct Row
{
    std::vector<std::wstring> texts; // by sub-item
    std::vector<bool> textCallback;
    std::vector<int> images; // by sub-item; -1 none
    UINT state = 0;
    LPARAM param = 0;
    int indent = 0;
};

// The state and behaviour of one list view window. Two storages exist: rows for an ordinary list,
// ownerCount with ownerStates for LVS_OWNERDATA, and Count, Valid and StateRef hide which is in
// use. columns and the header's items share their indices, so a change to columns is passed on
// with SyncHeaderItem or HDM_DELETEITEM. Messages go through ItemMessage, ColumnMessage,
// ViewMessage and WindowMessage in turn, and what none of them takes ends in DefWindowProc.
struct ListViewState
{
    HWND hwnd = nullptr;
    HWND header = nullptr;
    std::vector<Column> columns;
    std::vector<Row> rows;
    // Owner data: the count and the states by index.
    int ownerCount = 0;
    std::vector<UINT> ownerStates;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    DWORD exStyle = 0;
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    int top = 0;
    int scrollX = 0; // pixels the columns are scrolled to the left
    int selectionMark = -1;
    StylusDrag drag;
    // Set while SyncScroll runs: showing or hiding a bar resizes the client area, and the WM_SIZE
    // this sends would call SyncScroll again from inside.
    bool syncing = false;
    int shownBars[6] = {-1, -1, -1, -1, -1, -1}; // the ranges, pages and positions last set
    // The label editor and, in editItem, its row; outside an edit they are null and -1.
    HWND edit = nullptr;
    int editItem = -1;
    int pendingEdit = -1; // item whose label editing starts unless a double tap follows

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    bool OwnerData() const { return (Style() & LVS_OWNERDATA) != 0; }
    bool Report() const { return (Style() & LVS_TYPEMASK) == LVS_REPORT; }
    int Count() const { return OwnerData() ? ownerCount : static_cast<int>(rows.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    // Scroll range first, then paint: after rows or columns have gone, top and scrollX may lie
    // beyond the end, and SyncScroll brings them back into range before the window is drawn.
    void Redraw()
    {
        SyncScroll();
        ::InvalidateRect(hwnd, nullptr, TRUE);
    }

    int ClientWidth() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        return rc.right;
    }
    // The last page stays full: 100 rows with 13 per page give 87. With fewer rows than fit, the
    // result is 0.
    int MaxTop() const { return std::max(0, Count() - PerPage()); }
    int MaxScrollX() const { return Report() ? std::max(0, TotalWidth() - ClientWidth()) : 0; }

    // The scroll bars follow the rows and columns: a bar shows while they do not fit, and the
    // scroll stays inside what there is to see. Showing a bar takes room from the client area,
    // so the fit is worked out again once.
    void SyncScroll()
    {
        if (syncing || (Style() & LVS_NOSCROLL))
            return;
        syncing = true;
        for (int pass = 0; pass < 2; ++pass)
        {
            top = std::clamp(top, 0, MaxTop());
            scrollX = std::clamp(scrollX, 0, MaxScrollX());
            // Scroll ranges are inclusive, hence the - 1: 100 rows run from 0 to 99. Vertical
            // values count rows, horizontal ones pixels.
            const int want[6] = {std::max(0, Count() - 1),
                                 PerPage(),
                                 top,
                                 std::max(0, (Report() ? TotalWidth() : ClientWidth()) - 1),
                                 std::max(0, ClientWidth()),
                                 scrollX};
            // Unchanged values end the loop, so a mere redraw leaves bars and header alone; the
            // second pass goes on when the bars set in the first changed the client size.
            if (std::equal(want, want + 6, shownBars))
                break;
            std::copy(want, want + 6, shownBars);
            SetViewBar(hwnd, SB_VERT, want[0], want[1], want[2]);
            SetViewBar(hwnd, SB_HORZ, want[3], want[4], want[5]);
            LayoutHeader();
        }
        syncing = false;
    }

    void ScrollTo(int newTop, int newX)
    {
        newTop = std::clamp(newTop, 0, MaxTop());
        newX = std::clamp(newX, 0, MaxScrollX());
        if (newTop == top && newX == scrollX)
            return;
        top = newTop;
        scrollX = newX;
        // The editor sits at fixed coordinates over its label, so moving the rows ends the editing
        // and offers the typed text to the parent.
        if (edit)
            EndEdit(false);
        Redraw();
    }

    // WM_VSCROLL / WM_HSCROLL from the window's scroll bars: lines are rows (vertical) or 8 pixels.
    void OnScroll(bool vertical, WPARAM wParam)
    {
        const int pos = vertical ? top : scrollX;
        const int line = vertical ? 1 : 8;
        // A horizontal page keeps 8 pixels of the old view in sight: a client 240 wide moves by
        // 232.
        const int page = vertical ? PerPage() : std::max(8, ClientWidth() - 8);
        int next = pos;
        switch (LOWORD(wParam))
        {
        case SB_LINEUP:
            next = pos - line;
            break;
        case SB_LINEDOWN:
            next = pos + line;
            break;
        case SB_PAGEUP:
            next = pos - page;
            break;
        case SB_PAGEDOWN:
            next = pos + page;
            break;
        case SB_TOP:
            next = 0;
            break;
        case SB_BOTTOM:
            next = vertical ? Count() : TotalWidth();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            next = static_cast<SHORT>(HIWORD(wParam));
            break;
        default:
            return;
        }
        if (vertical)
            ScrollTo(next, scrollX);
        else
            ScrollTo(top, next);
    }

    // The state bits of row i, which must be valid. The owner-data vector is grown on demand
    // before it is indexed. The reference points into a vector, so it must not be used after an
    // insertion, a deletion or a count change.
    UINT& StateRef(int i)
    {
        if (OwnerData())
        {
            if (ownerStates.size() < static_cast<size_t>(ownerCount))
                ownerStates.resize(static_cast<size_t>(ownerCount), 0);
            return ownerStates[static_cast<size_t>(i)];
        }
        return rows[static_cast<size_t>(i)].state;
    }

    int HeaderHeight() const { return Report() && !(Style() & LVS_NOCOLUMNHEADER) ? kHeaderHeight : 0; }
    // At least 16 pixels, more for a taller font (text height plus 2) or small images (their
    // height plus 1): a 15-pixel font with 32-pixel images gives 33. The text is measured in a
    // memory DC with the control's font at each call, so a new font or image list takes effect at
    // once.
    int RowHeight() const
    {
        int h = 16;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        TEXTMETRIC tm{};
        if (::GetTextMetrics(dc, &tm))
            h = std::max<int>(h, tm.tmHeight + 2);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        int cx = 0, cy = 0;
        if (images[LVSIL_SMALL] && ::ImageList_GetIconSize(images[LVSIL_SMALL], &cx, &cy))
            h = std::max(h, cy + 1);
        return h;
    }
    // The row width: the sum of the column widths in report mode, otherwise the client width. A
    // report list without columns uses the client width too, so its rows can still be hit and
    // drawn.
    int TotalWidth() const
    {
        int w = 0;
        for (const Column& c : columns)
            w += c.cx;
        if (!Report() || columns.empty())
        {
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            w = rc.right;
        }
        return w;
    }
    // In client coordinates after scrolling: with top 5, a header of 18 and rows of 16, row 7
    // starts at 18 + 2 * 16 = 50. Rows above top get a y less than the header height.
    RECT RowRect(int i) const
    {
        int h = RowHeight();
        int y = HeaderHeight() + (i - top) * h;
        return RECT{-scrollX, y, TotalWidth() - scrollX, y + h};
    }
    // Where row i's label (its sub-item 0) is shown: the cell of the column that holds it, as
    // the columns are scrolled now, right of the row's image; the whole row without columns.
    RECT LabelRect(int i) const
    {
        RECT r = RowRect(i);
        if (!Report() || columns.empty())
            return r;
        int col = 0;
        for (size_t c = 0; c < columns.size(); ++c)
            if (columns[c].subItem == 0)
            {
                col = static_cast<int>(c);
                break;
            }
        r.left = ColumnLeft(col) - scrollX;
        r.right = r.left + columns[static_cast<size_t>(col)].cx;
        int cx = 0, cy = 0;
        // The image is left free, but the left edge stops at the right one, so a column narrower
        // than the image gives an empty rectangle instead of a reversed one.
        if (images[LVSIL_SMALL] && ::ImageList_GetIconSize(images[LVSIL_SMALL], &cx, &cy))
            r.left = std::min<LONG>(r.right, r.left + cx);
        return r;
    }
    int ColumnLeft(int col) const
    {
        int x = 0;
        for (int k = 0; k < col && k < static_cast<int>(columns.size()); ++k)
            x += columns[static_cast<size_t>(k)].cx;
        return x;
    }
    int SubItemOfColumn(int col) const
    {
        return col < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(col)].subItem : col;
    }
    int PerPage() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // Counts whole rows: a client of 240 with an 18-pixel header and 17-pixel rows has 222 /
        // 17 = 13. The minimum of 1 keeps page scrolling moving even in a window too small for a
        // row.
        return std::max(1, (rc.bottom - HeaderHeight()) / RowHeight());
    }

    // The text or image of a cell, asking the parent where the list does not keep it.
    std::wstring CellText(int i, int sub)
    {
        if (!OwnerData())
        {
            const Row& r = rows[static_cast<size_t>(i)];
            bool cb =
                static_cast<size_t>(sub) < r.textCallback.size() && r.textCallback[static_cast<size_t>(sub)];
            if (!cb)
                return static_cast<size_t>(sub) < r.texts.size() ? r.texts[static_cast<size_t>(sub)]
                                                                 : std::wstring();
        }
        // Room for 260 characters and the terminator. The parent may write into this buffer or
        // point pszText at a string of its own, which may be longer; either is copied into the
        // returned string before another notification can reuse it.
        std::vector<wchar_t> buf(261, L'\0');
        NMLVDISPINFO di{};
        di.item.mask = LVIF_TEXT;
        di.item.iItem = i;
        di.item.iSubItem = sub;
        di.item.pszText = buf.data();
        di.item.cchTextMax = static_cast<int>(buf.size());
        // Owner-data lists have no rows, so indexing rows here would run past the end; they send
        // 0.
        di.item.lParam = OwnerData() ? 0 : rows[static_cast<size_t>(i)].param;
        NotifyParent(hwnd, &di.hdr, LVN_GETDISPINFO);
        if (!di.item.pszText || di.item.pszText == LPSTR_TEXTCALLBACK)
            return {};
        if (di.item.pszText != buf.data())
            return di.item.pszText;
        buf.back() = L'\0';
        return buf.data();
    }
    int CellImage(int i, int sub)
    {
        if (!OwnerData())
        {
            const Row& r = rows[static_cast<size_t>(i)];
            int img = static_cast<size_t>(sub) < r.images.size() ? r.images[static_cast<size_t>(sub)] : -1;
            if (img != I_IMAGECALLBACK)
                return img;
        }
        NMLVDISPINFO di{};
        di.item.mask = LVIF_IMAGE;
        di.item.iItem = i;
        di.item.iSubItem = sub;
        // Preset to none, so a parent that does not answer leaves the cell without an image.
        di.item.iImage = -1;
        NotifyParent(hwnd, &di.hdr, LVN_GETDISPINFO);
        return di.item.iImage;
    }

    // Grows the row up to sub: setting sub-item 3 on a row with one text makes four entries, with
    // 1 and 2 empty. LPSTR_TEXTCALLBACK is a marker, not a string, so it is recorded as a flag
    // with an empty text and is not read. A null text clears the cell.
    void SetCellText(Row& r, int sub, LPCWSTR t)
    {
        if (sub < 0)
            return;
        if (r.texts.size() <= static_cast<size_t>(sub))
        {
            r.texts.resize(static_cast<size_t>(sub) + 1);
            r.textCallback.resize(static_cast<size_t>(sub) + 1, false);
        }
        r.textCallback[static_cast<size_t>(sub)] = t == LPSTR_TEXTCALLBACK;
        r.texts[static_cast<size_t>(sub)] = (t && t != LPSTR_TEXTCALLBACK) ? t : L"";
    }
    void SetCellImage(Row& r, int sub, int img)
    {
        if (sub < 0)
            return;
        // New places get -1 and not 0, because 0 is the first image of the list.
        if (r.images.size() <= static_cast<size_t>(sub))
            r.images.resize(static_cast<size_t>(sub) + 1, -1);
        r.images[static_cast<size_t>(sub)] = img;
    }

    // Changes item i's state bits under mask, with LVN_ITEMCHANGING / LVN_ITEMCHANGED; false
    // when the parent vetoed.
    bool ChangeState(int i, UINT state, UINT mask)
    {
        UINT& st = StateRef(i);
        // Bits outside the mask are kept: with selected and focused set (3), state 0 and mask
        // LVIS_SELECTED (2) leave 1, focused.
        UINT next = (st & ~mask) | (state & mask);
        if (next == st)
            return true;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.uNewState = next;
        nm.uOldState = st;
        nm.uChanged = LVIF_STATE;
        nm.lParam = OwnerData() ? 0 : rows[static_cast<size_t>(i)].param;
        // The parent is asked before anything is stored, so a veto leaves the item as it was.
        // Owner-data lists skip the question and just report the change.
        if (!OwnerData() && NotifyParent(hwnd, &nm.hdr, LVN_ITEMCHANGING))
            return false;
        // Taken anew, since a handler that adds rows during LVN_ITEMCHANGING can move the storage
        // st refers to.
        UINT& again = StateRef(i);
        again = next;
        NMLISTVIEW done = nm;
        NotifyParent(hwnd, &done.hdr, LVN_ITEMCHANGED);
        Redraw();
        return true;
    }

    // Sets state on item i (or all items for -1), keeping one selection in single-selection lists
    // and one focused item.
    bool SetState(int i, UINT state, UINT mask)
    {
        if (i == -1)
        {
            bool ok = true;
            // Focus is left out of the mask because one item at most may hold it. ChangeState
            // stands before && ok so that a veto on one row does not stop the others; the result
            // is false if a row refused.
            for (int k = 0; k < Count(); ++k)
                ok = ChangeState(k, state, mask & ~static_cast<UINT>(LVIS_FOCUSED)) && ok;
            return ok;
        }
        if (!Valid(i))
            return false;
        // The other rows are cleared first and with their own notifications, so the parent sees
        // the old selection go before the new one comes.
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED) && (Style() & LVS_SINGLESEL))
            for (int k = 0; k < Count(); ++k)
                if (k != i && (StateRef(k) & LVIS_SELECTED))
                    ChangeState(k, 0, LVIS_SELECTED);
        if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
            for (int k = 0; k < Count(); ++k)
                if (k != i && (StateRef(k) & LVIS_FOCUSED))
                    ChangeState(k, 0, LVIS_FOCUSED);
        return ChangeState(i, state, mask);
    }

    // Turns a client point into a row, or -1, and optionally the sub-item under it and the LVHT_
    // place. The outputs are set to defaults first, so they are filled on the early returns too.
    int HitTest(POINT p, int* sub, UINT* flags)
    {
        if (sub)
            *sub = 0;
        if (flags)
            *flags = LVHT_NOWHERE;
        int h = RowHeight();
        if (p.y < HeaderHeight())
        {
            if (flags)
                *flags = LVHT_ABOVE;
            return -1;
        }
        // With top 5, a header of 18 and rows of 16, y = 60 gives 5 + 42 / 16 = row 7.
        int i = top + (p.y - HeaderHeight()) / h;
        // From here on x counts from the start of the row, as the column widths do.
        p.x += scrollX;
        if (!Valid(i) || p.x < 0 || p.x >= TotalWidth())
        {
            if (flags)
                *flags = Valid(i) || i < Count() ? LVHT_NOWHERE : LVHT_BELOW;
            return -1;
        }
        if (sub)
        {
            int x = 0;
            for (size_t c = 0; c < columns.size(); ++c)
            {
                if (p.x >= x && p.x < x + columns[c].cx)
                {
                    *sub = columns[c].subItem;
                    break;
                }
                x += columns[c].cx;
            }
        }
        if (flags)
        {
            // The place is judged by the distance from the row's start: the first 16 pixels are
            // the check box when boxes are on, which wins over the image. Paint puts the box at 2
            // and goes on 14 further, hence 16.
            int icon = 0, cy = 0;
            if (images[LVSIL_SMALL])
                ::ImageList_GetIconSize(images[LVSIL_SMALL], &icon, &cy);
            *flags = (icon && p.x < icon) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
            if ((exStyle & LVS_EX_CHECKBOXES) && p.x < 16)
                *flags = LVHT_ONITEMSTATEICON;
        }
        return i;
    }

    void EnsureVisible(int i)
    {
        if (!Valid(i))
            return;
        // Scrolls by the least needed: with 10 rows per page and top 0, row 12 gives top 3, so it
        // becomes the last full row. A visible row leaves top unchanged.
        if (i < top)
            top = i;
        else if (i >= top + PerPage())
            top = i - PerPage() + 1;
        Redraw();
    }

    // Brings header item col in line with columns[col], which must already hold the new values. On
    // an insert the header item must not exist yet, on a change it must.
    void SyncHeaderItem(int col, bool insert)
    {
        if (!header)
            return;
        const Column& c = columns[static_cast<size_t>(col)];
        HDITEM hi{};
        hi.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT | HDI_IMAGE;
        hi.cxy = c.cx;
        hi.pszText = const_cast<LPWSTR>(c.text.c_str());
        if (!insert)
        {
            // Keep the header's own format bits (owner drawing, images) that the list does not set.
            HDITEM cur{};
            cur.mask = HDI_FORMAT;
            ::SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&cur));
            hi.fmt = (cur.fmt & ~HDF_JUSTIFYMASK) | (c.fmt & LVCFMT_JUSTIFYMASK);
        }
        else
        {
            hi.fmt = HDF_STRING | (c.fmt & LVCFMT_JUSTIFYMASK);
        }
        hi.iImage = c.image;
        ::SendMessage(header, insert ? HDM_INSERTITEM : HDM_SETITEM, static_cast<WPARAM>(col),
                      reinterpret_cast<LPARAM>(&hi));
    }

    // The header is as wide as the columns but reaches at least to the right edge of the client
    // area, and is shifted left by scrollX so that its titles stay above their cells: client 240,
    // columns 150 and no scrolling give a width of 240.
    void LayoutHeader()
    {
        if (!header)
            return;
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // Height 0, for other view modes or LVS_NOCOLUMNHEADER, hides the window rather than
        // destroying it, so its items are still there when the style changes back.
        int h = HeaderHeight();
        ::MoveWindow(header, -scrollX, 0, std::max<int>(rc.right + scrollX, TotalWidth()), h, TRUE);
        ::ShowWindow(header, h > 0 ? SW_SHOW : SW_HIDE);
    }

    int TextWidth(const std::wstring& s) const
    {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        SIZE sz{0, 0};
        ::GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        return sz.cx;
    }

    // Takes out row i of an ordinary list; i must be valid. The parent hears LVN_DELETEITEM while
    // the row is still there, so it can look at it and release what param refers to. The selection
    // mark follows its row: mark 5 becomes 4 when row 3 goes.
    void DeleteRow(int i)
    {
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.lParam = rows[static_cast<size_t>(i)].param;
        NotifyParent(hwnd, &nm.hdr, LVN_DELETEITEM);
        rows.erase(rows.begin() + i);
        if (selectionMark == i)
            selectionMark = -1;
        else if (selectionMark > i)
            --selectionMark;
        if (editItem == i)
            EndEdit(true);
    }

    // ---- Label editing ----

    HWND BeginEdit(int i)
    {
        if (edit)
            EndEdit(false);
        if (!Valid(i) || !(Style() & LVS_EDITLABELS))
            return nullptr;
        // The edit control exists before the parent is asked, so that it can take it over; it
        // gets its place and size over the label only once the parent has answered, so that an
        // editor taken over sees the size change and can keep a place of its own.
        std::wstring current = CellText(i, 0);
        const RECT r = LabelRect(i);
        editItem = i;
        edit = ::CreateWindowEx(0, WC_EDIT, current.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.left,
                                r.top, 0, 0, hwnd, nullptr, nullptr, nullptr);
        if (!edit)
        {
            editItem = -1;
            return nullptr;
        }
        ::SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(hwnd)), FALSE);
        NMLVDISPINFO di{};
        di.item.mask = LVIF_TEXT | LVIF_PARAM;
        di.item.iItem = i;
        di.item.pszText = current.data();
        di.item.lParam = OwnerData() ? 0 : rows[static_cast<size_t>(i)].param;
        const bool vetoed = NotifyParent(hwnd, &di.hdr, LVN_BEGINLABELEDIT) != 0;
        // The handler may have ended the editing or destroyed the window, so both are checked
        // before the editor gets its size.
        if (!vetoed && edit && ::IsWindow(edit))
            ::SetWindowPos(edit, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        return ShowLabelEditor(edit, editItem, -1, vetoed) ? edit : nullptr;
    }

    // Closes the editor and sends LVN_ENDLABELEDIT, with a null text for a cancelled edit. For an
    // ordinary list the new label is stored when the parent answers nonzero; an owner-data list
    // stores no text, so there the parent has to take it over.
    void EndEdit(bool cancel)
    {
        if (!edit)
            return;
        HWND e = edit;
        int i = editItem;
        // The members are cleared before the window is closed: losing the focus on the way can
        // bring another request to end the editing, which then finds no editor and returns.
        edit = nullptr;
        editItem = -1;
        std::wstring typed = CloseLabelEditor(hwnd, e);
        if (!Valid(i))
            return;
        NMLVDISPINFO di{};
        di.item.mask = LVIF_TEXT | LVIF_PARAM;
        di.item.iItem = i;
        di.item.pszText = cancel ? nullptr : typed.data();
        di.item.cchTextMax = static_cast<int>(typed.size()) + 1;
        di.item.lParam = OwnerData() ? 0 : rows[static_cast<size_t>(i)].param;
        LRESULT accept = NotifyParent(hwnd, &di.hdr, LVN_ENDLABELEDIT);
        // The index is checked again, because the handler may have deleted rows.
        if (!cancel && accept && !OwnerData() && Valid(i))
        {
            SetCellText(rows[static_cast<size_t>(i)], 0, typed.c_str());
            Redraw();
        }
    }

    // ---- Drawing ----

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        // CLR_DEFAULT is resolved at paint time, so the list follows the system colours; with
        // CLR_NONE nothing is filled and what lies beneath stays.
        COLORREF bkc = bk == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : bk;
        if (bkc != CLR_NONE)
        {
            HBRUSH b = ::CreateSolidBrush(bkc);
            ::FillRect(dc, &rc, b);
            ::DeleteObject(b);
        }
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        int h = RowHeight();
        bool ownerDraw = Report() && (Style() & LVS_OWNERDRAWFIXED);
        bool focus = ::GetFocus() == hwnd;
        // Starts at the first visible row and stops at the first one below the client area, so the
        // work, and the number of texts asked from the parent, depends on the window's height and
        // not on the row count.
        for (int i = top; i < Count(); ++i)
        {
            RECT row = RowRect(i);
            if (row.top >= rc.bottom)
                break;
            // A copy, not a reference: the parent runs code during the notifications below and may
            // change the storage.
            UINT st = StateRef(i);
            // Without focus a selected row is highlighted just under LVS_SHOWSELALWAYS, while the
            // owner-draw branch below passes ODS_SELECTED regardless of focus.
            bool sel = (st & LVIS_SELECTED) && (focus || (Style() & LVS_SHOWSELALWAYS));
            if (ownerDraw)
            {
                DRAWITEMSTRUCT dis{
                    ODT_LISTVIEW,
                    static_cast<UINT>(::GetDlgCtrlID(hwnd)),
                    static_cast<UINT>(i),
                    ODA_DRAWENTIRE,
                    static_cast<UINT>(((st & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                                      ((st & LVIS_FOCUSED) && focus ? ODS_FOCUS : 0) |
                                      (enabled ? 0 : ODS_DISABLED)),
                    hwnd,
                    dc,
                    row,
                    static_cast<ULONG_PTR>(OwnerData() ? 0 : rows[static_cast<size_t>(i)].param)};
                int saved = ::SaveDC(dc);
                ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
                ::RestoreDC(dc, saved);
                continue;
            }
            int ncols = Report() ? std::max<int>(1, static_cast<int>(columns.size())) : 1;
            for (int c = 0; c < ncols; ++c)
            {
                int sub = Report() && !columns.empty() ? columns[static_cast<size_t>(c)].subItem : 0;
                int left = Report() && !columns.empty() ? ColumnLeft(c) - scrollX : 0;
                int right =
                    Report() && !columns.empty() ? left + columns[static_cast<size_t>(c)].cx : rc.right;
                RECT cell{left, row.top, right, row.top + h};
                bool hiCell = sel && (c == 0 || (exStyle & LVS_EX_FULLROWSELECT));
                if (hiCell)
                    FillSys(dc, cell, COLOR_HIGHLIGHT);
                int x = left + 2;
                if ((exStyle & LVS_EX_CHECKBOXES) && c == 0)
                {
                    RECT box{x, row.top + (h - 11) / 2, x + 11, row.top + (h - 11) / 2 + 11};
                    FillSys(dc, box, COLOR_WINDOW);
                    FrameSys(dc, box, COLOR_WINDOWFRAME);
                    // Bits 12 to 15 hold the state image index: 2 is checked, and 0 or 1 draws an
                    // empty box.
                    if (((st & LVIS_STATEIMAGEMASK) >> 12) == 2)
                    {
                        RECT in{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
                        FillSys(dc, in, COLOR_WINDOWTEXT);
                    }
                    x += 14;
                }
                if (images[LVSIL_SMALL] && (c == 0 || (exStyle & LVS_EX_SUBITEMIMAGES)))
                {
                    int img = CellImage(i, sub);
                    int cx = 0, cy = 0;
                    ::ImageList_GetIconSize(images[LVSIL_SMALL], &cx, &cy);
                    if (img >= 0)
                        ::ImageList_Draw(images[LVSIL_SMALL], img, dc, x, row.top + (h - cy) / 2,
                                         sel && c == 0 ? ILD_SELECTED : ILD_TRANSPARENT);
                    // The first column keeps the image's place free even for a row without one, so
                    // the labels line up; the other columns give it to the text.
                    if (c == 0 || img >= 0)
                        x += cx + 2;
                }
                std::wstring t = CellText(i, sub);
                COLORREF tc = !enabled              ? ::GetSysColor(COLOR_GRAYTEXT)
                              : hiCell              ? ::GetSysColor(COLOR_HIGHLIGHTTEXT)
                              : text == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT)
                                                    : text;
                ::SetTextColor(dc, tc);
                RECT tr{x, row.top, right - 2, row.top + h};
                UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
                int cf = Report() && !columns.empty()
                             ? columns[static_cast<size_t>(c)].fmt & LVCFMT_JUSTIFYMASK
                             : 0;
                if (cf == LVCFMT_RIGHT)
                    fmt |= DT_RIGHT;
                else if (cf == LVCFMT_CENTER)
                    fmt |= DT_CENTER;
                ::DrawText(dc, t.c_str(), -1, &tr, fmt);
            }
            if (focus && (st & LVIS_FOCUSED))
                ::DrawFocusRect(dc, &row);
        }
        ::SelectObject(dc, oldFont);
    }

    // ---- Messages ----

    LRESULT ItemMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case LVM_INSERTITEM:
        {
            auto* it = reinterpret_cast<const LVITEM*>(lParam);
            // Sub-items are not inserted but set on an existing row with LVM_SETITEM; an
            // owner-data list gets its rows by LVM_SETITEMCOUNT.
            if (!it || OwnerData() || it->iSubItem != 0)
                return -1;
            Row r;
            if (it->mask & LVIF_TEXT)
                SetCellText(r, 0, it->pszText);
            SetCellImage(r, 0, (it->mask & LVIF_IMAGE) ? it->iImage : -1);
            if (it->mask & LVIF_PARAM)
                r.param = it->lParam;
            // Bits outside stateMask are dropped. The state is stored directly, without
            // LVN_ITEMCHANGING or LVN_ITEMCHANGED.
            if (it->mask & LVIF_STATE)
                r.state = it->state & it->stateMask;
            if (it->mask & LVIF_INDENT)
                r.indent = it->iIndent;
            int at = std::clamp(it->iItem, 0, Count());
            // In a sorted list the given index is ignored and the place is searched from the top.
            // Ascending, B goes before the first row greater than it: between a and c that is
            // index 1. Equal texts go behind those already there, as neither comparison holds for
            // them.
            if (Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
            {
                bool desc = (Style() & LVS_SORTDESCENDING) != 0;
                std::wstring t = r.texts.empty() ? L"" : r.texts[0];
                at = 0;
                while (at < Count())
                {
                    int cmp = CompareNoCase(rows[static_cast<size_t>(at)].texts.empty()
                                                ? L""
                                                : rows[static_cast<size_t>(at)].texts[0],
                                            t);
                    if (desc ? cmp < 0 : cmp > 0)
                        break;
                    ++at;
                }
            }
            rows.insert(rows.begin() + at, r);
            // Rows at or after the new one have moved down, so the indices kept for the mark and
            // the editor move with them; -1 stays, being less than at.
            if (selectionMark >= at)
                ++selectionMark;
            if (editItem >= at)
                ++editItem;
            NMLISTVIEW nm{};
            nm.iItem = at;
            nm.lParam = r.param;
            // Sent once the row is in place, so the parent can read or change it from the handler.
            NotifyParent(hwnd, &nm.hdr, LVN_INSERTITEM);
            Redraw();
            return at;
        }
        case LVM_SETITEM:
        case LVM_GETITEM:
        {
            auto* it = reinterpret_cast<LVITEM*>(lParam);
            if (!it || !Valid(it->iItem) || it->iSubItem < 0)
                return FALSE;
            int i = it->iItem;
            if (msg == LVM_SETITEM)
            {
                // An owner-data list accepts the message but takes just the state from it; texts,
                // images and params remain with the parent.
                if (!OwnerData())
                {
                    Row& r = rows[static_cast<size_t>(i)];
                    if (it->mask & LVIF_TEXT)
                        SetCellText(r, it->iSubItem, it->pszText);
                    if (it->mask & LVIF_IMAGE)
                        SetCellImage(r, it->iSubItem, it->iImage);
                    // Param, indent and state belong to the row, not to a cell, so they are taken
                    // only with sub-item 0.
                    if (it->iSubItem == 0 && (it->mask & LVIF_PARAM))
                        r.param = it->lParam;
                    if (it->iSubItem == 0 && (it->mask & LVIF_INDENT))
                        r.indent = it->iIndent;
                }
                if (it->iSubItem == 0 && (it->mask & LVIF_STATE))
                    SetState(i, it->state, it->stateMask);
                Redraw();
                return TRUE;
            }
            if (it->mask & LVIF_TEXT)
            {
                std::wstring t = CellText(i, it->iSubItem);
                CopyOut(t, it->pszText, it->cchTextMax);
            }
            if (it->mask & LVIF_IMAGE)
                it->iImage = CellImage(i, it->iSubItem);
            if (it->mask & LVIF_PARAM)
                it->lParam = OwnerData() ? 0 : rows[static_cast<size_t>(i)].param;
            if (it->mask & LVIF_STATE)
                it->state = StateRef(i) & it->stateMask;
            if (it->mask & LVIF_INDENT)
                it->iIndent = OwnerData() ? 0 : rows[static_cast<size_t>(i)].indent;
            return TRUE;
        }
        case LVM_GETITEMTEXT:
        {
            auto* it = reinterpret_cast<LVITEM*>(lParam);
            int i = static_cast<int>(wParam);
            if (!it || !Valid(i))
                return 0;
            return CopyOut(CellText(i, it->iSubItem), it->pszText, it->cchTextMax);
        }
        case LVM_SETITEMTEXT:
        {
            auto* it = reinterpret_cast<const LVITEM*>(lParam);
            int i = static_cast<int>(wParam);
            if (!it || !Valid(i) || OwnerData())
                return FALSE;
            SetCellText(rows[static_cast<size_t>(i)], it->iSubItem, it->pszText);
            Redraw();
            return TRUE;
        }
        case LVM_SETITEMSTATE:
        {
            auto* it = reinterpret_cast<const LVITEM*>(lParam);
            if (!it)
                return FALSE;
            // wParam may be -1 for all rows, which is why it is not checked here; SetState refuses
            // other invalid indices.
            return SetState(static_cast<int>(wParam), it->state, it->stateMask) ? TRUE : FALSE;
        }
        case LVM_GETITEMSTATE:
        {
            int i = static_cast<int>(wParam);
            return Valid(i) ? static_cast<LRESULT>(StateRef(i) & static_cast<UINT>(lParam)) : 0;
        }
        case LVM_DELETEITEM:
        {
            int i = static_cast<int>(wParam);
            if (!Valid(i))
                return FALSE;
            if (OwnerData())
            {
                // No LVN_DELETEITEM here: the parent holds the data. Later states move up by one
                // and stay with their rows.
                --ownerCount;
                if (static_cast<size_t>(i) < ownerStates.size())
                    ownerStates.erase(ownerStates.begin() + i);
            }
            else
            {
                DeleteRow(i);
            }
            Redraw();
            return TRUE;
        }
        case LVM_DELETEALLITEMS:
        {
            // The edited row is about to go; the edit is cancelled while rows still holds it, as
            // EndEdit reads its param.
            EndEdit(true);
            if (OwnerData())
            {
                ownerCount = 0;
                ownerStates.clear();
            }
            else
            {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                // A nonzero answer to LVN_DELETEALLITEMS spares the parent the LVN_DELETEITEM for
                // each row, useful when the params need no release. The rows are cleared after the
                // notifications, so they can still be read.
                bool quiet = NotifyParent(hwnd, &nm.hdr, LVN_DELETEALLITEMS) != 0;
                if (!quiet)
                    for (int i = 0; i < Count(); ++i)
                    {
                        NMLISTVIEW d{};
                        d.iItem = i;
                        d.lParam = rows[static_cast<size_t>(i)].param;
                        NotifyParent(hwnd, &d.hdr, LVN_DELETEITEM);
                    }
                rows.clear();
            }
            top = 0;
            selectionMark = -1;
            Redraw();
            return TRUE;
        }
        case LVM_GETITEMCOUNT:
            return Count();
        case LVM_SETITEMCOUNT:
            if (OwnerData())
            {
                ownerCount = std::max(0, static_cast<int>(wParam));
                // States of the rows that remain are kept by index: from 5 rows to 3, the states
                // of 3 and 4 are lost and 0 to 2 stay; new rows start with no bits set.
                ownerStates.resize(static_cast<size_t>(ownerCount), 0);
                top = std::min(top, std::max(0, ownerCount - 1));
                Redraw();
            }
            return TRUE;
        case LVM_GETNEXTITEM:
        {
            int start = static_cast<int>(wParam);
            UINT flags = LOWORD(lParam);
            // Starts behind the given row, so -1 includes row 0 and passing the last result walks
            // on. With both flags set a row must be selected and focused; without flags the next
            // row is returned.
            for (int i = std::max(0, start + 1); i < Count(); ++i)
            {
                UINT st = StateRef(i);
                if ((flags & LVNI_SELECTED) && !(st & LVIS_SELECTED))
                    continue;
                if ((flags & LVNI_FOCUSED) && !(st & LVIS_FOCUSED))
                    continue;
                return i;
            }
            return -1;
        }
        case LVM_GETSELECTEDCOUNT:
        {
            int n = 0;
            for (int i = 0; i < Count(); ++i)
                if (StateRef(i) & LVIS_SELECTED)
                    ++n;
            return n;
        }
        case LVM_FINDITEM:
        {
            auto* fi = reinterpret_cast<const LVFINDINFO*>(lParam);
            if (!fi || Count() == 0)
                return -1;
            int n = Count();
            // The search begins behind wParam, -1 meaning the top. Without LVFI_WRAP it runs to
            // the end: a start at 7 of 10 rows tries 3 of them. With it all n rows are tried, and
            // the modulo leads from the last to the first: 7, 8, 9, 0 and so on up to 6.
            int start = static_cast<int>(wParam) + 1;
            if (start < 0 || start >= n)
                start = (fi->flags & LVFI_WRAP) ? 0 : (start >= n ? n : 0);
            int limit = (fi->flags & LVFI_WRAP) ? n : n - start;
            for (int k = 0; k < limit; ++k)
            {
                int i = (start + k) % n;
                // LVFI_PARAM takes precedence over a text search; owner-data lists keep no params,
                // so nothing matches there.
                if (fi->flags & LVFI_PARAM)
                {
                    if (!OwnerData() && rows[static_cast<size_t>(i)].param == fi->lParam)
                        return i;
                    continue;
                }
                if ((fi->flags & (LVFI_STRING | LVFI_PARTIAL)) && fi->psz)
                {
                    std::wstring t = CellText(i, 0);
                    bool match = (fi->flags & LVFI_PARTIAL) ? StartsWithNoCase(t, fi->psz)
                                                            : CompareNoCase(t, fi->psz) == 0;
                    if (match)
                        return i;
                }
            }
            return -1;
        }
        case LVM_SORTITEMS:
        {
            auto cmp = reinterpret_cast<PFNLVCOMPARE>(lParam);
            if (!cmp || OwnerData())
                return FALSE;
            // editItem is an index and would point at another row after the sort.
            EndEdit(true);
            LPARAM sortParam = static_cast<LPARAM>(wParam);
            // The callback gets the two params, not the row indices, so the params must say enough
            // to order the rows. Equal rows keep their order, as the sort is stable.
            std::stable_sort(rows.begin(), rows.end(),
                             [cmp, sortParam](const Row& a, const Row& b)
                             { return cmp(a.param, b.param, sortParam) < 0; });
            // The mark is not carried along, so it is dropped rather than left on a different row;
            // selection and focus are part of Row and move with it.
            selectionMark = -1;
            Redraw();
            return TRUE;
        }
        default:
            return ColumnMessage(msg, wParam, lParam);
        }
    }

    LRESULT ColumnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case LVM_INSERTCOLUMN:
        {
            auto* lc = reinterpret_cast<const LVCOLUMN*>(lParam);
            if (!lc)
                return -1;
            int at = std::clamp(static_cast<int>(wParam), 0, static_cast<int>(columns.size()));
            Column c;
            // Unless given, the sub-item is the insert position; columns already there keep
            // theirs, so index and sub-item can differ from then on.
            c.subItem = at;
            if (lc->mask & LVCF_FMT)
                c.fmt = lc->fmt;
            if (lc->mask & LVCF_WIDTH)
                c.cx = std::max(0, lc->cx);
            if ((lc->mask & LVCF_TEXT) && lc->pszText)
                c.text = lc->pszText;
            if (lc->mask & LVCF_SUBITEM)
                c.subItem = lc->iSubItem;
            if (lc->mask & LVCF_IMAGE)
                c.image = lc->iImage;
            // The first column is always left-aligned.
            if (at == 0)
                c.fmt &= ~LVCFMT_JUSTIFYMASK;
            columns.insert(columns.begin() + at, c);
            SyncHeaderItem(at, true);
            LayoutHeader();
            Redraw();
            return at;
        }
        case LVM_DELETECOLUMN:
        {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= static_cast<int>(columns.size()))
                return FALSE;
            // Removes the column but not the cell texts: the rows keep them by sub-item, and the
            // remaining columns go on showing theirs.
            columns.erase(columns.begin() + i);
            if (header)
                ::SendMessage(header, HDM_DELETEITEM, static_cast<WPARAM>(i), 0);
            LayoutHeader();
            Redraw();
            return TRUE;
        }
        case LVM_GETCOLUMN:
        case LVM_SETCOLUMN:
        {
            int i = static_cast<int>(wParam);
            auto* lc = reinterpret_cast<LVCOLUMN*>(lParam);
            if (i < 0 || i >= static_cast<int>(columns.size()) || !lc)
                return FALSE;
            Column& c = columns[static_cast<size_t>(i)];
            if (msg == LVM_SETCOLUMN)
            {
                if (lc->mask & LVCF_FMT)
                    c.fmt = i == 0 ? (lc->fmt & ~LVCFMT_JUSTIFYMASK) : lc->fmt;
                if (lc->mask & LVCF_WIDTH)
                    c.cx = std::max(0, lc->cx);
                if ((lc->mask & LVCF_TEXT) && lc->pszText)
                    c.text = lc->pszText;
                if (lc->mask & LVCF_SUBITEM)
                    c.subItem = lc->iSubItem;
                if (lc->mask & LVCF_IMAGE)
                    c.image = lc->iImage;
                SyncHeaderItem(i, false);
                LayoutHeader();
                Redraw();
                return TRUE;
            }
            if (lc->mask & LVCF_FMT)
                lc->fmt = c.fmt;
            if (lc->mask & LVCF_WIDTH)
                lc->cx = c.cx;
            if (lc->mask & LVCF_TEXT)
                CopyOut(c.text, lc->pszText, lc->cchTextMax);
            if (lc->mask & LVCF_SUBITEM)
                lc->iSubItem = c.subItem;
            if (lc->mask & LVCF_IMAGE)
                lc->iImage = c.image;
            if (lc->mask & LVCF_ORDER)
                lc->iOrder = i;
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
        {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= static_cast<int>(columns.size()))
                return 0;
            return columns[static_cast<size_t>(i)].cx;
        }
        case LVM_SETCOLUMNWIDTH:
        {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= static_cast<int>(columns.size()))
                return FALSE;
            // The width arrives in the low word, so it goes through SHORT to get the sign back:
            // 0xFFFF becomes -1, LVSCW_AUTOSIZE.
            int cx = static_cast<int>(static_cast<SHORT>(LOWORD(lParam)));
            if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER)
            {
                // The widest cell (with its image) plus margins, or the title when it is wider.
                int sub = columns[static_cast<size_t>(i)].subItem;
                // Measures the text of every row, which in an owner-data list means one
                // LVN_GETDISPINFO per row. A widest text of 80 gives 92, and a 16-pixel image
                // makes it 110; with LVSCW_AUTOSIZE_USEHEADER a title of 120 raises it to 132.
                int w = 0;
                for (int r = 0; r < Count(); ++r)
                    w = std::max(w, TextWidth(CellText(r, sub)));
                w += 12;
                int cxi = 0, cyi = 0;
                if (images[LVSIL_SMALL] && (i == 0 || (exStyle & LVS_EX_SUBITEMIMAGES)) &&
                    ::ImageList_GetIconSize(images[LVSIL_SMALL], &cxi, &cyi))
                    w += cxi + 2;
                if (cx == LVSCW_AUTOSIZE_USEHEADER)
                    w = std::max(w, TextWidth(columns[static_cast<size_t>(i)].text) + 12);
                cx = w;
            }
            columns[static_cast<size_t>(i)].cx = std::max(0, cx);
            SyncHeaderItem(i, false);
            LayoutHeader();
            Redraw();
            return TRUE;
        }
        case LVM_GETCOLUMNORDERARRAY:
        {
            auto* out = reinterpret_cast<int*>(lParam);
            int n = std::min(static_cast<int>(wParam), static_cast<int>(columns.size()));
            for (int k = 0; out && k < n; ++k)
                out[k] = k;
            return TRUE;
        }
        case LVM_SETCOLUMNORDERARRAY:
            return TRUE;
        case LVM_GETHEADER:
            return reinterpret_cast<LRESULT>(header);
        default:
            return ViewMessage(msg, wParam, lParam);
        }
    }

    LRESULT ViewMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case LVM_SETIMAGELIST:
        {
            if (wParam > LVSIL_STATE)
                return 0;
            HIMAGELIST old = images[wParam];
            images[wParam] = reinterpret_cast<HIMAGELIST>(lParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case LVM_GETIMAGELIST:
            return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(images[wParam]) : 0;
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
        {
            DWORD old = exStyle;
            // wParam selects the bits to change, 0 meaning all of them. With 0x24 set, mask 0x20
            // and value 0 leave 0x04; mask 0 and value 0 clear everything.
            DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
            exStyle = (exStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
            Redraw();
            return static_cast<LRESULT>(old);
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return static_cast<LRESULT>(exStyle);
        case LVM_SETBKCOLOR:
            bk = static_cast<COLORREF>(lParam);
            Redraw();
            return TRUE;
        case LVM_GETBKCOLOR:
            return static_cast<LRESULT>(bk == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOW) : bk);
        case LVM_SETTEXTCOLOR:
            text = static_cast<COLORREF>(lParam);
            Redraw();
            return TRUE;
        case LVM_GETTEXTCOLOR:
            return static_cast<LRESULT>(text == CLR_DEFAULT ? ::GetSysColor(COLOR_WINDOWTEXT) : text);
        case LVM_SETTEXTBKCOLOR:
            textBk = static_cast<COLORREF>(lParam);
            Redraw();
            return TRUE;
        case LVM_GETTEXTBKCOLOR:
            return static_cast<LRESULT>(textBk);
        case LVM_GETITEMRECT:
        case LVM_GETSUBITEMRECT:
        {
            int i = static_cast<int>(wParam);
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!Valid(i) || !r)
                return FALSE;
            // The rectangle carries input too, so code and sub-item are read before anything is
            // written to it.
            int code = r->left;
            int sub = msg == LVM_GETSUBITEMRECT ? r->top : 0;
            RECT row = RowRect(i);
            // Sub-item 0 goes on to the code switch below, where the plain bounds are the whole
            // row. A sub-item above 0 gets the cell of the column showing it, the last one if
            // several do, and FALSE if none does.
            if (msg == LVM_GETSUBITEMRECT && sub > 0)
            {
                int col = -1;
                for (size_t c = 0; c < columns.size(); ++c)
                    if (columns[c].subItem == sub)
                        col = static_cast<int>(c);
                if (col < 0)
                    return FALSE;
                *r = RECT{ColumnLeft(col) - scrollX, row.top,
                          ColumnLeft(col) - scrollX + columns[static_cast<size_t>(col)].cx, row.bottom};
                return TRUE;
            }
            int cx = 0, cy = 0;
            if (images[LVSIL_SMALL])
                ::ImageList_GetIconSize(images[LVSIL_SMALL], &cx, &cy);
            // The right edge of the first column: the label ends there, and so do the selection
            // bounds without LVS_EX_FULLROWSELECT. Without columns it is the end of the row.
            int first = columns.empty() ? row.right : row.left + columns[0].cx;
            switch (code)
            {
            case LVIR_ICON:
                *r = RECT{row.left, row.top, row.left + cx, row.bottom};
                break;
            case LVIR_LABEL:
                *r = RECT{row.left + cx, row.top, first, row.bottom};
                break;
            case LVIR_SELECTBOUNDS:
                *r = (exStyle & LVS_EX_FULLROWSELECT) ? row : RECT{row.left, row.top, first, row.bottom};
                break;
            default:
                *r = row;
                break;
            }
            return TRUE;
        }
        case LVM_HITTEST:
        case LVM_SUBITEMHITTEST:
        {
            auto* hi = reinterpret_cast<LVHITTESTINFO*>(lParam);
            if (!hi)
                return -1;
            int sub = 0;
            hi->iItem = HitTest(hi->pt, &sub, &hi->flags);
            hi->iSubItem = msg == LVM_SUBITEMHITTEST ? sub : 0;
            return hi->iItem;
        }
        case LVM_ENSUREVISIBLE:
            EnsureVisible(static_cast<int>(wParam));
            return TRUE;
        case LVM_GETTOPINDEX:
            return top;
        case LVM_GETCOUNTPERPAGE:
            return PerPage();
        case LVM_REDRAWITEMS:
        case LVM_UPDATE:
            Redraw();
            return TRUE;
        case LVM_GETSTRINGWIDTH:
            return lParam ? TextWidth(reinterpret_cast<LPCWSTR>(lParam)) : 0;
        case LVM_EDITLABEL:
            // -1 is a request to cancel the running edit, not an index.
            if (static_cast<int>(wParam) == -1)
            {
                EndEdit(true);
                return 0;
            }
            return reinterpret_cast<LRESULT>(BeginEdit(static_cast<int>(wParam)));
        case LVM_GETEDITCONTROL:
            return reinterpret_cast<LRESULT>(edit);
        case LVM_GETSELECTIONMARK:
            return selectionMark;
        case LVM_SETSELECTIONMARK:
        {
            int old = selectionMark;
            selectionMark = static_cast<int>(lParam);
            return old;
        }
        default:
            return WindowMessage(msg, wParam, lParam);
        }
    }

    // Sends an NMITEMACTIVATE notification with the item, cell and point. i may be -1 for a tap
    // beside the rows, and then lParam is 0.
    void Activate(UINT code, int i, int sub, POINT pt)
    {
        NMITEMACTIVATE nm{};
        nm.iItem = i;
        nm.iSubItem = sub;
        nm.ptAction = pt;
        nm.lParam = (Valid(i) && !OwnerData()) ? rows[static_cast<size_t>(i)].param : 0;
        NotifyParent(hwnd, &nm.hdr, code);
    }

    // Selection by tap or key: the other rows are deselected, the row gets selection, focus and
    // mark and is scrolled into view. In a single-selection list SetState clears the others
    // itself, so the loop is skipped.
    void UserSelect(int i)
    {
        if (!Valid(i))
            return;
        if (!(Style() & LVS_SINGLESEL))
            for (int k = 0; k < Count(); ++k)
                if (k != i && (StateRef(k) & LVIS_SELECTED))
                    ChangeState(k, 0, LVIS_SELECTED);
        SetState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        selectionMark = i;
        EnsureVisible(i);
    }

    LRESULT WindowMessage(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case WM_CREATE:
            // Created in other view modes too, just not visible, so that LayoutHeader can show it
            // when the style changes to report mode.
            header = ::CreateWindowEx(0, WC_HEADER, L"", WS_CHILD | (Report() ? WS_VISIBLE : 0), 0, 0, 0, 0,
                                      hwnd, nullptr, nullptr, nullptr);
            LayoutHeader();
            return 0;
        case WM_SIZE:
            LayoutHeader();
            SyncScroll();
            return 0;
        case WM_VSCROLL:
        case WM_HSCROLL:
            OnScroll(msg == WM_VSCROLL, wParam);
            return 0;
        case WM_MOUSEMOVE:
        {
            CPoint p(lParam);
            const int h = RowHeight();
            if ((wParam & MK_LBUTTON) && drag.Move(hwnd, p, h))
            {
                ::KillTimer(hwnd, kEditTimer);
                pendingEdit = -1;
                // Rows follow the stylus, so moving up scrolls down: 40 pixels up with rows of 16
                // gives -40 / 16 = -2, and the new top is drag.top + 2. The distance is measured
                // from drag.from and not from the last move, so remainders of the division do not
                // add up.
                ScrollTo(drag.top - (p.y - drag.from.y) / h, drag.x - (p.x - drag.from.x));
            }
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            drag.End(hwnd, msg);
            return 0;
        case WM_SETFONT:
        {
            LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
            if (header)
                ::SendMessage(header, WM_SETFONT, wParam, lParam);
            return r;
        }
        case WM_STYLECHANGED:
            LayoutHeader();
            Redraw();
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_ORVA_COLUMNCLICK:
            // A tap on a title concerns no row, hence iItem -1 below; LVS_NOSORTHEADER turns the
            // notification off.
            if (!(Style() & LVS_NOSORTHEADER))
            {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                nm.iSubItem = static_cast<int>(wParam);
                NotifyParent(hwnd, &nm.hdr, LVN_COLUMNCLICK);
            }
            return 0;
        case WM_ORVA_HEADERCHANGED:
        {
            int i = static_cast<int>(wParam);
            if (header && i >= 0 && i < static_cast<int>(columns.size()))
            {
                HDITEM hi{};
                hi.mask = HDI_WIDTH;
                ::SendMessage(header, HDM_GETITEM, wParam, reinterpret_cast<LPARAM>(&hi));
                columns[static_cast<size_t>(i)].cx = hi.cxy;
                Redraw();
            }
            return 0;
        }
        case WM_ORVA_ENDLABELEDIT:
            // lParam names the editor that asks: a late message from one already closed does not
            // end a newer edit. 0 stands for the current one, and a nonzero wParam cancels.
            if (edit && (lParam == 0 || reinterpret_cast<HWND>(lParam) == edit))
                EndEdit(wParam != 0);
            return 0;
        case WM_GETDLGCODE:
            // Lets the list have the arrow keys inside a dialog, which otherwise uses them to move
            // between controls.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        {
            if (edit)
                EndEdit(false);
            // Read before SetFocus: the tap that merely brings the focus to the list must not
            // start label editing.
            bool hadFocus = ::GetFocus() == hwnd;
            ::SetFocus(hwnd);
            CPoint p(lParam);
            int sub = 0;
            UINT flags = 0;
            int i = HitTest(p, &sub, &flags);
            // The rows follow the stylus when it drags over them.
            if (p.y >= HeaderHeight())
                drag.Down(p, top, scrollX);
            // A tap on the label of the item that is already selected and focused edits it
            // (LVS_EDITLABELS), once the time for a double tap has passed. A list that selects
            // whole rows takes a tap on any of the row's cells for one on its label.
            pendingEdit = -1;
            const bool onLabel = sub == 0 || (Report() && (exStyle & LVS_EX_FULLROWSELECT));
            // Tested before UserSelect below, which would make the row selected and focused and so
            // let the first tap on it start the edit.
            if (i >= 0 && hadFocus && onLabel && (Style() & LVS_EDITLABELS) && flags == LVHT_ONITEMLABEL &&
                (StateRef(i) & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED))
            {
                pendingEdit = i;
                ::SetTimer(hwnd, kEditTimer, kEditDelayMs, nullptr);
            }
            if (i >= 0)
            {
                if ((exStyle & LVS_EX_CHECKBOXES) && flags == LVHT_ONITEMSTATEICON)
                {
                    // Image 2 (checked) becomes 1, while 1 and 0 become 2, so the first tap on a
                    // row without a state image checks it.
                    UINT img = (StateRef(i) & LVIS_STATEIMAGEMASK) >> 12;
                    SetState(i, INDEXTOSTATEIMAGEMASK(img == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
                }
                UserSelect(i);
            }
            else if (!(Style() & LVS_SINGLESEL) || p.y >= HeaderHeight())
            {
                // A tap beside the rows clears the selection but leaves the focus and the mark.
                for (int k = 0; k < Count(); ++k)
                    if (StateRef(k) & LVIS_SELECTED)
                        ChangeState(k, 0, LVIS_SELECTED);
            }
            // Sent last and also with item -1, so the parent finds the selection already changed.
            Activate(NM_CLICK, i, sub, p);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kEditTimer)
            {
                ::KillTimer(hwnd, kEditTimer);
                // One shot: the timer is stopped and pendingEdit cleared before editing starts.
                // Valid turns away -1 as well as a row removed in the meantime.
                int i = pendingEdit;
                pendingEdit = -1;
                if (Valid(i))
                    BeginEdit(i);
                return 0;
            }
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_LBUTTONDBLCLK:
        {
            ::KillTimer(hwnd, kEditTimer);
            // The first tap has already sent NM_CLICK and may have started the wait for label
            // editing, which is ended here. NM_DBLCLK goes out for a tap beside the rows too,
            // LVN_ITEMACTIVATE only for a row.
            pendingEdit = -1;
            CPoint p(lParam);
            int sub = 0;
            int i = HitTest(p, &sub, nullptr);
            Activate(NM_DBLCLK, i, sub, p);
            if (i >= 0)
                Activate(LVN_ITEMACTIVATE, i, sub, p);
            return 0;
        }
        case WM_KEYDOWN:
        {
            NMLVKEYDOWN kd{};
            kd.wVKey = static_cast<WORD>(wParam);
            NotifyParent(hwnd, &kd.hdr, LVN_KEYDOWN);
            // The focused row is read after LVN_KEYDOWN, so a handler may move it first. It is -1
            // when no row has the focus, and the down key then leads to row 0.
            int cur = static_cast<int>(ItemMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
            int next = cur;
            switch (wParam)
            {
            case VK_DOWN:
                next = std::min(Count() - 1, cur + 1);
                break;
            case VK_UP:
                next = std::max(0, cur - 1);
                break;
            case VK_HOME:
                next = 0;
                break;
            case VK_END:
                next = Count() - 1;
                break;
            case VK_NEXT:
                // Paging stops at the ends: from row 3 with 10 per page, 8 rows give min(7, 13) =
                // 7.
                next = std::min(Count() - 1, cur + PerPage());
                break;
            case VK_PRIOR:
                next = std::max(0, cur - PerPage());
                break;
            case VK_RETURN:
            {
                NMHDR hdr{};
                NotifyParent(hwnd, &hdr, NM_RETURN);
                if (cur >= 0)
                    Activate(LVN_ITEMACTIVATE, cur, 0, POINT{0, 0});
                return 0;
            }
            case VK_SPACE:
                if ((exStyle & LVS_EX_CHECKBOXES) && cur >= 0)
                {
                    UINT img = (StateRef(cur) & LVIS_STATEIMAGEMASK) >> 12;
                    SetState(cur, INDEXTOSTATEIMAGEMASK(img == 2 ? 1u : 2u), LVIS_STATEIMAGEMASK);
                }
                return 0;
            case 0x71: // F2
                if (cur >= 0)
                    BeginEdit(cur);
                return 0;
            default:
                return 0;
            }
            if (next != cur && Valid(next))
                UserSelect(next);
            else if (cur < 0 && Count() > 0)
                UserSelect(0);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        {
            // Highlight and focus frame depend on the focus, so the rows are marked for painting
            // before the parent is told.
            Redraw();
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
            return 0;
        }
        case WM_ENABLE:
            Redraw();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        case WM_DRAWITEM:
            // An owner-drawn header item whose owner did not draw it: nothing to do.
            return TRUE;
        case WM_NCDESTROY:
        {
            // A destroyed list still reports its rows, by the same rule as LVM_DELETEALLITEMS, so
            // the parent can release what the params refer to. Owner-data lists hold nothing to
            // report.
            if (!OwnerData() && !rows.empty())
            {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                if (!NotifyParent(hwnd, &nm.hdr, LVN_DELETEALLITEMS))
                    for (int i = 0; i < Count(); ++i)
                    {
                        NMLISTVIEW d{};
                        d.iItem = i;
                        d.lParam = rows[static_cast<size_t>(i)].param;
                        NotifyParent(hwnd, &d.hdr, LVN_DELETEITEM);
                    }
                rows.clear();
            }
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam) { return ItemMessage(msg, wParam, lParam); }
};
} // namespace

// Both classes are registered together, because a list view creates a WC_HEADER child in
// WM_CREATE; each class gets the StateProc made for its own state type.
void RegisterListViewClasses()
{
    RegisterControlClass(WC_HEADER, &StateProc<HeaderState>);
    RegisterControlClass(WC_LISTVIEW, &StateProc<ListViewState>);
}
} // namespace orva_ctl
