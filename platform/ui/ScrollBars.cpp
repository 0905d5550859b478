// The scroll bars of windows (SB_HORZ, SB_VERT) and the routing of SB_CTL to scroll bar controls.
#include "ui/Controls.h"

#include "ui/Gdi.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace
{
// What is remembered for one bar of one window. Bar creates it on first use, and ForgetWindow
// erases it when the window is destroyed.
struct BarState
{
    // Both ends are inclusive, so the default range holds 101 positions. The setters keep pos
    // between minPos and MaxScroll.
    int minPos = 0, maxPos = 100, pos = 0;
    UINT page = 0;
    bool shown = true;
    // Written by EnableScrollBar, and by Settle when SIF_DISABLENOSCROLL is given. Layout also
    // wants a non-empty range before it treats the bar as usable.
    bool enabled = true;
    bool explicitShow = false; // ShowScrollBar decided; the range no longer does
};

struct Bars
{
    // Guards all the fields below and is not recursive. Release it before drawing or sending a
    // message: Layout and the public functions take it again, and a window's scroll handler
    // usually calls them.
    std::mutex lock;
    std::map<std::pair<HWND, int>, BarState> bars;
    // A thumb being dragged: its window and bar, where the stylus took it and the position then.
    HWND dragWnd = nullptr;
    int dragBar = SB_VERT;
    // Measured along the bar in window coordinates, as AfxScrollBarDragTo measures the later
    // stylus points.
    int dragStart = 0;
    int dragStartPos = 0;
};

void ForgetWindow(HWND hwnd);

Bars& All()
{
    // The initializer runs once, so the destroy hook is added once. The object is never deleted,
    // which keeps it usable for windows destroyed late in the process's exit.
    static Bars* bars = []
    {
        auto* b = new Bars;
        AfxAddWindowDestroyHook(&ForgetWindow);
        return b;
    }();
    return *bars;
}

void ForgetWindow(HWND hwnd)
{
    Bars& b = All();
    std::lock_guard<std::mutex> g(b.lock);
    // Ends a drag whose window goes away; otherwise a later window with the same handle value
    // would seem to be dragging, and would inherit the erased bar states too.
    if (b.dragWnd == hwnd)
        b.dragWnd = nullptr;
    for (int bar : {SB_HORZ, SB_VERT})
        b.bars.erase({hwnd, bar});
}

// A window's bar: its style gives the default visibility.
BarState& Bar(HWND hwnd, int nBar)
{
    // The caller must hold the lock, and may use the returned reference only while holding it,
    // since ForgetWindow can erase the entry afterwards. Adding other bars does not move it in a
    // std::map.
    Bars& b = All();
    auto key = std::make_pair(hwnd, nBar);
    auto it = b.bars.find(key);
    if (it != b.bars.end())
        return it->second;
    BarState s;
    DWORD style = static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE));
    s.shown = (style & (nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    return b.bars.emplace(key, s).first->second;
}

int MaxScroll(const BarState& s)
{
    // The last position that still shows a full page: with range 0 to 99 and page 10 it is 99 - 9
    // = 90. A page of 0 or 1 allows maxPos itself. The result is never below minPos, which
    // std::clamp needs in the callers.
    return std::max(s.minPos, s.maxPos - std::max(static_cast<int>(s.page) - 1, 0));
}

// Refits the position and decides what a bar with nothing to scroll does: with disableNoScroll it
// stays visible but disabled, without it the bar is hidden. A choice made through ShowScrollBar
// overrides the visibility in both cases.
void Settle(BarState& s, bool disableNoScroll)
{
    s.pos = std::clamp(s.pos, s.minPos, MaxScroll(s));
    // For range 0 to 99, a page of 100 shows everything and needs no bar (100 > 99), while a page
    // of 99 leaves one step to scroll. The 64-bit comparison avoids mixing the unsigned page with
    // a signed difference.
    bool needed = s.maxPos > s.minPos && (s.page == 0 || static_cast<long long>(s.page) <=
                                                             static_cast<long long>(s.maxPos) - s.minPos);
    if (disableNoScroll)
    {
        s.enabled = needed;
        if (!s.explicitShow)
            s.shown = true;
    }
    else if (!s.explicitShow)
    {
        s.shown = needed;
    }
}

bool WindowBar(HWND hwnd, int nBar)
{
    return ::IsWindow(hwnd) && (nBar == SB_HORZ || nBar == SB_VERT);
}

// After a bar's state changed: its room in the window, and its picture.
void Changed(HWND hwnd, int nBar, bool shown, BOOL redraw)
{
    // Room comes before drawing, because the drawing asks for the bar rectangles. Call this
    // without the lock, as Layout takes it.
    AfxSetScrollBarRoom(hwnd, nBar, shown);
    if (redraw)
        AfxDrawScrollBars(hwnd);
}

// Where the parts of a shown bar are, in window coordinates.
struct Parts
{
    RECT bar{}, less{}, more{}, thumb{};
    bool vertical = true;
    bool enabled = true;
    bool hasThumb = false;
};

// Computes the parts from the bar's current rectangle and state; false when the window has no
// rectangle for that bar. Drawing, tapping and dragging share it, so the stylus meets the parts
// where they were drawn.
bool Layout(HWND hwnd, int nBar, Parts& p)
{
    if (!AfxGetScrollBarRect(hwnd, nBar, &p.bar))
        return false;
    p.vertical = nBar == SB_VERT;
    BarState s;
    {
        // Works on a copy, so the lock is free again during the arithmetic.
        std::lock_guard<std::mutex> g(All().lock);
        s = Bar(hwnd, nBar);
    }
    p.enabled = s.enabled && s.maxPos > s.minPos;
    // Lengths along the bar; the arrow buttons are square, and share a bar too short for both.
    const int length = p.vertical ? p.bar.bottom - p.bar.top : p.bar.right - p.bar.left;
    // A bar 20 long gets two arrows of 10 and no track; a bar 113 long gets arrows of 13 and a
    // track of 87.
    const int arrow = std::min(13, length / 2);
    const int track = length - 2 * arrow;
    int thumbStart = 0, thumbLength = 0;
    if (p.enabled && track >= 8)
    {
        // 64-bit because a range from 0 to INT_MAX holds one position more than an int can count.
        const long long range = static_cast<long long>(s.maxPos) - s.minPos + 1;
        // The thumb takes the page's share of the track but at least 8 pixels: track 87, range 0
        // to 99 and page 25 give 87 * 25 / 100 = 21. Without a page its length is fixed.
        thumbLength = s.page ? static_cast<int>(std::max<long long>(8, track * static_cast<long long>(s.page) / range))
                             : std::min(13, track);
        thumbLength = std::min(thumbLength, track);
        const int span = MaxScroll(s) - s.minPos;
        // Maps the position onto the track left over by the thumb, so the last position touches
        // the far arrow. In the same example the span is 75 and the free track 66: position 30
        // starts at 26, position 75 at 66, ending at 87.
        thumbStart = span > 0 ? static_cast<int>(static_cast<long long>(track - thumbLength) * (s.pos - s.minPos) / span)
                              : 0;
        p.hasThumb = true;
    }
    auto piece = [&](int from, int to) {
        return p.vertical ? RECT{p.bar.left, p.bar.top + from, p.bar.right, p.bar.top + to}
                          : RECT{p.bar.left + from, p.bar.top, p.bar.left + to, p.bar.bottom};
    };
    p.less = piece(0, arrow);
    p.more = piece(length - arrow, length);
    p.thumb = p.hasThumb ? piece(arrow + thumbStart, arrow + thumbStart + thumbLength) : RECT{};
    return true;
}

// Paints a raised face. The shadow lines come last and so own the top right and bottom left corner
// pixels, which they share with the highlight.
void Edge(HDC dc, const RECT& rc)
{
    FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    RECT e{rc.left, rc.top, rc.right, rc.top + 1};
    FillRect(dc, &e, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    e = RECT{rc.left, rc.top, rc.left + 1, rc.bottom};
    FillRect(dc, &e, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    e = RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom};
    FillRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
    e = RECT{rc.right - 1, rc.top, rc.right, rc.bottom};
    FillRect(dc, &e, GetSysColorBrush(COLOR_BTNSHADOW));
}

// An arrow button: a small triangle pointing away from the track.
void ArrowButton(HDC dc, const RECT& rc, bool vertical, bool towardsStart, bool enabled)
{
    Edge(dc, rc);
    HBRUSH ink = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
    // Three lines of 1, 3 and 5 pixels. Towards the start, along runs -1, 0, 1, which puts the tip
    // on the outer side; the other direction mirrors it.
    for (int k = 0; k < 3; ++k)
    {
        // Row k of the triangle, from its tip.
        const int along = (towardsStart ? -1 : 1) * (1 - k);
        RECT line = vertical ? RECT{cx - k, cy + along, cx + k + 1, cy + along + 1}
                             : RECT{cx + along, cy - k, cx + along + 1, cy + k + 1};
        FillRect(dc, &line, ink);
    }
}
} // namespace

void AfxDrawScrollBars(HWND hwnd)
{
    if (!::IsWindow(hwnd))
        return;
    HDC dc = nullptr;
    for (int bar : {SB_VERT, SB_HORZ})
    {
        Parts p;
        if (!Layout(hwnd, bar, p))
            continue;
        // Fetched only once a bar is found to draw, so a window without bars costs no device
        // context.
        if (!dc)
            dc = ::GetWindowDC(hwnd);
        if (!dc)
            return;
        FillRect(dc, &p.bar, GetSysColorBrush(COLOR_SCROLLBAR));
        ArrowButton(dc, p.less, p.vertical, true, p.enabled);
        ArrowButton(dc, p.more, p.vertical, false, p.enabled);
        if (p.hasThumb)
            Edge(dc, p.thumb);
    }
    // The corner between two bars.
    RECT v, h;
    // A device context here means at least one bar was drawn; v and h are read only when both
    // calls have filled them.
    if (dc && AfxGetScrollBarRect(hwnd, SB_VERT, &v) && AfxGetScrollBarRect(hwnd, SB_HORZ, &h))
    {
        RECT corner{v.left, h.top, v.right, h.bottom};
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    }
    if (dc)
        ::ReleaseDC(hwnd, dc);
}

int AfxScrollBarHitTest(HWND hwnd, POINT screenPoint)
{
    RECT wr;
    if (!::GetWindowRect(hwnd, &wr))
        return HTNOWHERE;
    // The bar rectangles are relative to the window's top left corner, not to the screen or the
    // client area.
    const POINT local{screenPoint.x - wr.left, screenPoint.y - wr.top};
    RECT bar;
    if (AfxGetScrollBarRect(hwnd, SB_VERT, &bar) && PtInRect(&bar, local))
        return HTVSCROLL;
    if (AfxGetScrollBarRect(hwnd, SB_HORZ, &bar) && PtInRect(&bar, local))
        return HTHSCROLL;
    return HTNOWHERE;
}

void AfxScrollBarTap(HWND hwnd, int hitTest, POINT screenPoint)
{
    const int nBar = hitTest == HTVSCROLL ? SB_VERT : SB_HORZ;
    Parts p;
    RECT wr;
    // A tap on a disabled bar ends here without any message.
    if (!::GetWindowRect(hwnd, &wr) || !Layout(hwnd, nBar, p) || !p.enabled)
        return;
    const POINT local{screenPoint.x - wr.left, screenPoint.y - wr.top};
    if (!PtInRect(&p.bar, local))
        return;
    const int at = p.vertical ? local.y : local.x;
    const int thumbStart = p.vertical ? p.thumb.top : p.thumb.left;
    const int thumbEnd = p.vertical ? p.thumb.bottom : p.thumb.right;
    // One set of codes serves both directions, since SB_LINEUP and SB_PAGEUP have the same values
    // as SB_LINELEFT and SB_PAGELEFT. The arrows are tested before the thumb, so the page codes
    // are left for the track between them.
    int code;
    if (PtInRect(&p.less, local))
        code = SB_LINEUP;
    else if (PtInRect(&p.more, local))
        code = SB_LINEDOWN;
    else if (p.hasThumb && at < thumbStart)
        code = SB_PAGEUP;
    else if (p.hasThumb && at >= thumbEnd)
        code = SB_PAGEDOWN;
    else
    {
        // The thumb: dragged until the stylus is lifted.
        {
            // Position and stylus point are stored together, as the fixed origin from which
            // AfxScrollBarDragTo works out each later position.
            std::lock_guard<std::mutex> g(All().lock);
            All().dragWnd = hwnd;
            All().dragBar = nBar;
            All().dragStart = at;
            All().dragStartPos = Bar(hwnd, nBar).pos;
        }
        ::SetCapture(hwnd);
        return;
    }
    // The bar does not move itself: the window's handler has to set the new position. That handler
    // may also destroy the window, hence the check before SB_ENDSCROLL.
    const UINT message = p.vertical ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessage(hwnd, message, MAKEWPARAM(code, static_cast<WORD>(GetScrollPos(hwnd, nBar))), 0);
    if (::IsWindow(hwnd))
        ::SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi)
        return 0;
    if (nBar == SB_CTL)
        return static_cast<int>(
            ::SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    if (!WindowBar(hwnd, nBar))
        return 0;
    // Copied out under the lock, because s must not be touched once it is released. The result is
    // the position after fitting, not the previous one.
    int pos;
    bool shown;
    {
        std::lock_guard<std::mutex> g(All().lock);
        BarState& s = Bar(hwnd, nBar);
        if (lpsi->fMask & SIF_RANGE)
            s.minPos = lpsi->nMin, s.maxPos = lpsi->nMax;
        // The range is stored first so that the page is limited by the new one: with 0 to 9 a page
        // of 50 becomes 10.
        if (lpsi->fMask & SIF_PAGE)
            s.page = std::min<UINT>(lpsi->nPage, static_cast<UINT>(std::max(0, s.maxPos - s.minPos + 1)));
        if (lpsi->fMask & SIF_POS)
            s.pos = lpsi->nPos;
        // Runs whatever the mask holds, so a smaller range alone also pulls the position back in.
        Settle(s, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0);
        pos = s.pos;
        shown = s.shown;
    }
    Changed(hwnd, nBar, shown, redraw);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!lpsi)
        return FALSE;
    if (nBar == SB_CTL)
        return static_cast<BOOL>(::SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    BarState& s = Bar(hwnd, nBar);
    if (lpsi->fMask & SIF_RANGE)
        lpsi->nMin = s.minPos, lpsi->nMax = s.maxPos;
    if (lpsi->fMask & SIF_PAGE)
        lpsi->nPage = s.page;
    if (lpsi->fMask & SIF_POS)
        lpsi->nPos = s.pos;
    if (lpsi->fMask & SIF_TRACKPOS)
        lpsi->nTrackPos = s.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int nBar, int nPos, BOOL redraw)
{
    if (nBar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(nPos), redraw));
    if (!WindowBar(hwnd, nBar))
        return 0;
    int old;
    bool shown;
    {
        std::lock_guard<std::mutex> g(All().lock);
        BarState& s = Bar(hwnd, nBar);
        old = s.pos;
        // Clamps without calling Settle, so moving the thumb leaves visibility and the enabled
        // state alone. Unlike SetScrollInfo, the function returns the old position.
        s.pos = std::clamp(nPos, s.minPos, MaxScroll(s));
        shown = s.shown;
    }
    Changed(hwnd, nBar, shown, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int nBar)
{
    if (nBar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_GETPOS, 0, 0));
    if (!WindowBar(hwnd, nBar))
        return 0;
    std::lock_guard<std::mutex> g(All().lock);
    return Bar(hwnd, nBar).pos;
}

BOOL SetScrollRange(HWND hwnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw)
{
    if (nBar == SB_CTL)
    {
        ::SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(nMinPos),
                      nMaxPos);
        return TRUE;
    }
    // The mask names the range only, so the page is kept and the position changes only if it no
    // longer fits.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    SetScrollInfo(hwnd, nBar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
    // Going through GetScrollInfo also covers SB_CTL. On failure the caller's variables are left
    // untouched, and either pointer may be null.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hwnd, nBar, &si))
        return FALSE;
    if (lpMinPos)
        *lpMinPos = si.nMin;
    if (lpMaxPos)
        *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int wBar, BOOL bShow)
{
    // With SB_CTL, hwnd is the scroll bar control itself, so the whole window is shown or hidden.
    if (wBar == SB_CTL)
        return ::ShowWindow(hwnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    if (!::IsWindow(hwnd) || (wBar != SB_HORZ && wBar != SB_VERT && wBar != SB_BOTH))
        return FALSE;
    for (int bar : {SB_HORZ, SB_VERT})
        if (wBar == SB_BOTH || wBar == bar)
        {
            {
                std::lock_guard<std::mutex> g(All().lock);
                BarState& s = Bar(hwnd, bar);
                s.shown = bShow != FALSE;
                // Stays set until the window is destroyed; from here on range changes no longer
                // show or hide this bar.
                s.explicitShow = true;
            }
            Changed(hwnd, bar, bShow != FALSE, TRUE);
        }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT wSBflags, UINT wArrows)
{
    if (wSBflags == SB_CTL)
        return ::EnableWindow(hwnd, wArrows != ESB_DISABLE_BOTH), TRUE;
    if (!::IsWindow(hwnd) || wSBflags > SB_BOTH)
        return FALSE;
    {
        std::lock_guard<std::mutex> g(All().lock);
        // Only ESB_DISABLE_BOTH disables a bar; a request to disable a single arrow leaves, or
        // makes, the whole bar enabled.
        for (int bar : {SB_HORZ, SB_VERT})
            if (wSBflags == SB_BOTH || static_cast<int>(wSBflags) == bar)
                Bar(hwnd, bar).enabled = wArrows != ESB_DISABLE_BOTH;
    }
    AfxDrawScrollBars(hwnd);
    return TRUE;
}

int AfxScrollBarDragging(HWND hwnd)
{
    std::lock_guard<std::mutex> g(All().lock);
    // Without a drag dragWnd is null, so a null hwnd would match it and must be refused first.
    if (!hwnd || All().dragWnd != hwnd)
        return HTNOWHERE;
    return All().dragBar == SB_VERT ? HTVSCROLL : HTHSCROLL;
}

void AfxScrollBarDragTo(HWND hwnd, POINT screenPoint, BOOL release)
{
    int nBar, start, startPos;
    {
        std::lock_guard<std::mutex> g(All().lock);
        if (All().dragWnd != hwnd)
            return;
        nBar = All().dragBar;
        start = All().dragStart;
        startPos = All().dragStartPos;
        // The drag ends before the messages go out, so a handler that asks AfxScrollBarDragging
        // already gets HTNOWHERE.
        if (release)
            All().dragWnd = nullptr;
    }
    Parts p;
    RECT wr;
    // Stays at the starting position if the layout fails or no thumb fits, so a release is still
    // reported to the window.
    int pos = startPos;
    if (::GetWindowRect(hwnd, &wr) && Layout(hwnd, nBar, p) && p.hasThumb)
    {
        // The thumb moves with the stylus; its travel is the track less its own length.
        const int at = p.vertical ? screenPoint.y - wr.top : screenPoint.x - wr.left;
        // With a track of 87 and a thumb of 21 the travel is 66 pixels.
        const int travel = p.vertical ? (p.more.top - p.less.bottom) - (p.thumb.bottom - p.thumb.top)
                                      : (p.more.left - p.less.right) - (p.thumb.right - p.thumb.left);
        BarState s;
        {
            std::lock_guard<std::mutex> g(All().lock);
            s = Bar(hwnd, nBar);
        }
        const int span = MaxScroll(s) - s.minPos;
        // Always counted from the start of the drag, so rounding does not add up over many moves.
        // With a span of 75 and a travel of 66, moving 22 pixels adds 25 positions. Overshooting
        // the track stops at either end.
        if (travel > 0)
            pos = std::clamp(startPos + static_cast<int>(std::lround(static_cast<double>(at - start) * span / travel)),
                             s.minPos, MaxScroll(s));
    }
    const UINT message = nBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessage(hwnd, message, MAKEWPARAM(release ? SB_THUMBPOSITION : SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
    if (release)
    {
        // The handler may have moved the capture to another window, which must then keep it.
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
        if (::IsWindow(hwnd))
            ::SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    }
}

UINT AfxStylusNonClientMessage(HWND target, UINT message, POINT screenPoint, WPARAM* hitTest)
{
    // Must come before the capture test, because a thumb drag holds the capture itself. HTNOWHERE
    // is 0 and so means no drag; while one runs, everything but the release counts as a move.
    if (int drag = AfxScrollBarDragging(target))
    {
        *hitTest = static_cast<WPARAM>(drag);
        return message == WM_LBUTTONUP ? WM_NCLBUTTONUP : WM_NCMOUSEMOVE;
    }
    // A result of 0 leaves the message as a client message and hitTest unwritten. A window that
    // has captured the stylus gets its points even over a bar.
    if (::GetCapture() || message == WM_MOUSEMOVE)
        return 0;
    const int hit = AfxScrollBarHitTest(target, screenPoint);
    if (!hit)
        return 0;
    *hitTest = static_cast<WPARAM>(hit);
    return message == WM_LBUTTONUP       ? WM_NCLBUTTONUP
           : message == WM_LBUTTONDBLCLK ? WM_NCLBUTTONDBLCLK
                                         : WM_NCLBUTTONDOWN;
}

BOOL AfxIsScrollBarVisible(HWND hwnd, int nBar)
{
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    // Reports the stored flag; the first query for a bar takes it from the window style.
    return Bar(hwnd, nBar).shown;
}

BOOL AfxIsScrollBarEnabled(HWND hwnd, int nBar)
{
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    return Bar(hwnd, nBar).enabled;
}
