// The tab control: a row of tabs (at the top, or at the bottom with TCS_BOTTOM) over a display
// area. Each tab has a text, an image index and an item parameter. A tap on another tab asks the
// parent with TCN_SELCHANGING (a non-zero answer vetoes), selects it and sends TCN_SELCHANGE;
// TCM_SETCURSEL selects without notifying. The first tab inserted into an empty control becomes
// the selected one. A row of tabs wider than the control gets two scroll arrows at its end,
// which move the row by one tab; a tab that is selected is moved into view.
#include "ui/ControlImpl.h"
#include "ui/ImageList.h"

#include <algorithm>
#include <utility>

namespace orva_ctl
{
namespace
{
constexpr int kRowHeight = 20; // height of the row of tabs
constexpr int kBorder = 2;     // frame of the display area
constexpr int kArrowWidth = 16; // each scroll arrow of a row of tabs wider than the control

struct TabItem
{
    std::wstring text;
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState
{
    HWND hwnd = nullptr;
    std::vector<TabItem> items;
    int cur = -1;
    int focusItem = -1;
    HIMAGELIST images = nullptr;
    SIZE fixedSize{0, 0};
    int first = 0; // the first tab shown while the row has scroll arrows

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    bool Bottom() const { return (Style() & TCS_BOTTOM) != 0; }
    int Count() const { return static_cast<int>(items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    void Redraw() { ::InvalidateRect(hwnd, nullptr, TRUE); }

    // Whether the row of tabs is wider than the control: it then shows scroll arrows at its right
    // end, and the tabs are moved left so that the first one shown starts at the left edge.
    bool Scrolling() const
    {
        auto rects = ItemRectsFrom(0);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        return !rects.empty() && rects.back().right > rc.right;
    }
    // The two arrow buttons (left, right) at the end of the row.
    std::pair<RECT, RECT> ArrowRects() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        const int top = Bottom() ? rc.bottom - kRowHeight : 0;
        return {RECT{rc.right - 2 * kArrowWidth, top, rc.right - kArrowWidth, top + kRowHeight},
                RECT{rc.right - kArrowWidth, top, rc.right, top + kRowHeight}};
    }
    // The tabs' rectangles where they are shown now.
    std::vector<RECT> ShownRects() const { return ItemRectsFrom(Scrolling() ? first : 0); }
    // The last value of `first` that still leaves tabs up to the last one in view.
    int LastFirst() const
    {
        auto rects = ItemRectsFrom(0);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        const int room = rc.right - 2 * kArrowWidth;
        int k = Count() - 1;
        while (k > 0 && rects.back().right - rects[static_cast<size_t>(k - 1)].left <= room)
            --k;
        return std::max(0, k);
    }
    void ScrollTabs(int to)
    {
        to = std::clamp(to, 0, LastFirst());
        if (to != first)
        {
            first = to;
            Redraw();
        }
    }
    // Brings tab i fully into view between the left edge and the arrows.
    void ShowTab(int i)
    {
        if (!Valid(i) || !Scrolling())
            return;
        if (i < first)
            return ScrollTabs(i);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        auto rects = ItemRectsFrom(0);
        const int room = rc.right - 2 * kArrowWidth;
        int f = first;
        while (f < i && rects[static_cast<size_t>(i)].right - rects[static_cast<size_t>(f)].left > room)
            ++f;
        ScrollTabs(f);
    }

    std::vector<RECT> ItemRectsFrom(int shownFirst) const
    {
        std::vector<RECT> rects;
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, ControlFont(hwnd));
        int x = 0;
        int top = Bottom() ? rc.bottom - kRowHeight : 0;
        for (const TabItem& it : items)
        {
            int w = fixedSize.cx;
            if ((Style() & TCS_FIXEDWIDTH) == 0 || w <= 0)
            {
                SIZE s{0, 0};
                ::GetTextExtentPoint32(dc, it.text.c_str(), static_cast<int>(it.text.size()), &s);
                w = s.cx + 12 + (it.image >= 0 && images ? 18 : 0);
            }
            rects.push_back(RECT{x, top, x + w, top + kRowHeight});
            x += w;
        }
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        if (Valid(shownFirst))
        {
            const int shift = rects[static_cast<size_t>(shownFirst)].left;
            for (RECT& r : rects)
                ::OffsetRect(&r, -shift, 0);
        }
        return rects;
    }

    int HitTest(POINT p) const
    {
        if (Scrolling())
        {
            const auto [less, more] = ArrowRects();
            if (p.x >= less.left)
                return -1;
        }
        auto rects = ShownRects();
        for (size_t i = 0; i < rects.size(); ++i)
            if (::PtInRect(&rects[i], p))
                return static_cast<int>(i);
        return -1;
    }

    // A user's change of tab, with the parent's veto.
    void UserSelect(int i)
    {
        if (!Valid(i) || i == cur)
            return;
        NMHDR hdr{};
        if (NotifyParent(hwnd, &hdr, TCN_SELCHANGING) != 0)
            return;
        cur = i;
        focusItem = i;
        ShowTab(i);
        Redraw();
        NMHDR done{};
        NotifyParent(hwnd, &done, TCN_SELCHANGE);
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        FillSys(dc, rc, COLOR_STATIC);
        RECT area = rc;
        if (Bottom())
            area.bottom -= kRowHeight;
        else
            area.top += kRowHeight;
        FrameSys(dc, area, COLOR_BTNSHADOW);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        auto rects = ShownRects();
        for (size_t i = 0; i < rects.size(); ++i)
        {
            RECT r = rects[i];
            if (r.right <= 0 || r.left >= rc.right)
                continue;
            bool sel = static_cast<int>(i) == cur;
            FillSys(dc, r, sel ? COLOR_STATIC : COLOR_BTNFACE);
            FrameSys(dc, r, COLOR_BTNSHADOW);
            if (sel)
            {
                // The selected tab opens into the display area.
                RECT gap = Bottom() ? RECT{r.left + 1, r.top - 1, r.right - 1, r.top + 1}
                                    : RECT{r.left + 1, r.bottom - 1, r.right - 1, r.bottom + 1};
                FillSys(dc, gap, COLOR_STATIC);
            }
            ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            RECT tr = r;
            if (items[i].image >= 0 && images)
            {
                ::ImageList_Draw(images, items[i].image, dc, r.left + 4, r.top + (kRowHeight - 16) / 2,
                                 ILD_TRANSPARENT);
                tr.left += 18;
            }
            ::DrawText(dc, items[i].text.c_str(), -1, &tr,
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        if (Scrolling())
        {
            // The scroll arrows, over the end of the row: each greyed where it can go no further.
            const auto [less, more] = ArrowRects();
            for (int k = 0; k < 2; ++k)
            {
                const RECT b = k == 0 ? less : more;
                const bool can = k == 0 ? first > 0 : first < LastFirst();
                FillSys(dc, b, COLOR_BTNFACE);
                RaisedEdge(dc, b, false);
                HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(can ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
                HGDIOBJ oldPen = ::SelectObject(dc, pen);
                const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
                for (int d = 0; d < 4; ++d)
                {
                    const int x = k == 0 ? cx - 2 + d : cx + 1 - d;
                    ::MoveToEx(dc, x, cy - d, nullptr);
                    ::LineTo(dc, x, cy + d + 1);
                }
                ::SelectObject(dc, oldPen);
                ::DeleteObject(pen);
            }
        }
        ::SelectObject(dc, oldFont);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case TCM_GETITEMCOUNT:
            return Count();
        case TCM_INSERTITEM:
        {
            auto* ti = reinterpret_cast<const TCITEM*>(lParam);
            if (!ti)
                return -1;
            int at = std::clamp(static_cast<int>(wParam), 0, Count());
            TabItem it;
            if ((ti->mask & TCIF_TEXT) && ti->pszText)
                it.text = ti->pszText;
            if (ti->mask & TCIF_IMAGE)
                it.image = ti->iImage;
            if (ti->mask & TCIF_PARAM)
                it.param = ti->lParam;
            if (ti->mask & TCIF_STATE)
                it.state = ti->dwState & ti->dwStateMask;
            items.insert(items.begin() + at, it);
            if (cur < 0 && Count() == 1)
                cur = 0;
            else if (cur >= at)
                ++cur;
            Redraw();
            return at;
        }
        case TCM_SETITEM:
        case TCM_GETITEM:
        {
            int i = static_cast<int>(wParam);
            auto* ti = reinterpret_cast<TCITEM*>(lParam);
            if (!Valid(i) || !ti)
                return FALSE;
            TabItem& it = items[static_cast<size_t>(i)];
            if (msg == TCM_SETITEM)
            {
                if ((ti->mask & TCIF_TEXT) && ti->pszText)
                    it.text = ti->pszText;
                if (ti->mask & TCIF_IMAGE)
                    it.image = ti->iImage;
                if (ti->mask & TCIF_PARAM)
                    it.param = ti->lParam;
                if (ti->mask & TCIF_STATE)
                    it.state = (it.state & ~ti->dwStateMask) | (ti->dwState & ti->dwStateMask);
                Redraw();
                return TRUE;
            }
            if (ti->mask & TCIF_TEXT)
                CopyOut(it.text, ti->pszText, ti->cchTextMax);
            if (ti->mask & TCIF_IMAGE)
                ti->iImage = it.image;
            if (ti->mask & TCIF_PARAM)
                ti->lParam = it.param;
            if (ti->mask & TCIF_STATE)
                ti->dwState = it.state & ti->dwStateMask;
            return TRUE;
        }
        case TCM_DELETEITEM:
        {
            int i = static_cast<int>(wParam);
            if (!Valid(i))
                return FALSE;
            items.erase(items.begin() + i);
            if (cur == i)
                cur = -1;
            else if (cur > i)
                --cur;
            if (focusItem >= Count())
                focusItem = -1;
            Redraw();
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            items.clear();
            cur = focusItem = -1;
            Redraw();
            return TRUE;
        case TCM_GETCURSEL:
            return cur;
        case TCM_SETCURSEL:
        {
            int i = static_cast<int>(wParam);
            if (!Valid(i))
                return -1;
            int old = cur;
            cur = i;
            focusItem = i;
            ShowTab(i);
            Redraw();
            return old;
        }
        case TCM_GETCURFOCUS:
            return focusItem >= 0 ? focusItem : cur;
        case TCM_SETCURFOCUS:
            UserSelect(static_cast<int>(wParam));
            return 0;
        case TCM_GETITEMRECT:
        {
            int i = static_cast<int>(wParam);
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!Valid(i) || !r)
                return FALSE;
            *r = ShownRects()[static_cast<size_t>(i)];
            return TRUE;
        }
        case TCM_HITTEST:
        {
            auto* hi = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (!hi)
                return -1;
            int i = HitTest(hi->pt);
            hi->flags = i < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
            return i;
        }
        case TCM_ADJUSTRECT:
        {
            auto* r = reinterpret_cast<RECT*>(lParam);
            if (!r)
                return 0;
            if (wParam)
            {
                ::InflateRect(r, kBorder, kBorder);
                (Bottom() ? r->bottom : r->top) += Bottom() ? kRowHeight : -kRowHeight;
            }
            else
            {
                (Bottom() ? r->bottom : r->top) += Bottom() ? -kRowHeight : kRowHeight;
                ::InflateRect(r, -kBorder, -kBorder);
            }
            return 0;
        }
        case TCM_GETROWCOUNT:
            return 1;
        case TCM_SETITEMSIZE:
        {
            LRESULT old = MAKELONG(static_cast<WORD>(fixedSize.cx), static_cast<WORD>(fixedSize.cy));
            fixedSize = SIZE{LOWORD(lParam), HIWORD(lParam)};
            Redraw();
            return old;
        }
        case TCM_SETIMAGELIST:
        {
            HIMAGELIST old = images;
            images = reinterpret_cast<HIMAGELIST>(lParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(images);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        {
            // A quick second tap arrives as a double tap (the class asks for them): on an arrow
            // it moves the row once more, as every tap does.
            const CPoint p(lParam);
            if (Scrolling())
            {
                const auto [less, more] = ArrowRects();
                if (::PtInRect(&less, p) || ::PtInRect(&more, p))
                {
                    ScrollTabs(first + (::PtInRect(&less, p) ? -1 : 1));
                    return 0;
                }
            }
            if (msg == WM_LBUTTONDBLCLK)
                return 0;
            int i = HitTest(p);
            if (!(Style() & TCS_FOCUSNEVER))
                ::SetFocus(hwnd);
            if (i >= 0)
                UserSelect(i);
            NMHDR hdr{};
            NotifyParent(hwnd, &hdr, NM_CLICK);
            return 0;
        }
        case WM_KEYDOWN:
            if (wParam == VK_LEFT && cur > 0)
                UserSelect(cur - 1);
            else if (wParam == VK_RIGHT && cur + 1 < Count())
                UserSelect(cur + 1);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(
                hwnd, [this](HDC dc) { Paint(dc); }, false);
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

void RegisterTabClass()
{
    RegisterControlClass(WC_TABCONTROL, &StateProc<TabState>, CS_DBLCLKS | CS_PARENTDC);
}
} // namespace orva_ctl
