// The scroll bars of windows (SB_HORZ, SB_VERT) and the routing of SB_CTL to scroll bar controls.
#include "ui/Controls.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace
{
struct BarState
{
    int minPos = 0, maxPos = 100, pos = 0;
    UINT page = 0;
    bool shown = true;
    bool enabled = true;
    bool explicitShow = false; // ShowScrollBar decided; the range no longer does
};

struct Bars
{
    std::mutex lock;
    std::map<std::pair<HWND, int>, BarState> bars;
};

void ForgetWindow(HWND hwnd);

Bars& All()
{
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
    for (int bar : {SB_HORZ, SB_VERT})
        b.bars.erase({hwnd, bar});
}

// A window's bar: its style gives the default visibility.
BarState& Bar(HWND hwnd, int nBar)
{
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
    return std::max(s.minPos, s.maxPos - std::max(static_cast<int>(s.page) - 1, 0));
}

void Settle(BarState& s, bool disableNoScroll)
{
    s.pos = std::clamp(s.pos, s.minPos, MaxScroll(s));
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
} // namespace

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    if (!lpsi)
        return 0;
    if (nBar == SB_CTL)
        return static_cast<int>(
            ::SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(lpsi)));
    if (!WindowBar(hwnd, nBar))
        return 0;
    std::lock_guard<std::mutex> g(All().lock);
    BarState& s = Bar(hwnd, nBar);
    if (lpsi->fMask & SIF_RANGE)
        s.minPos = lpsi->nMin, s.maxPos = lpsi->nMax;
    if (lpsi->fMask & SIF_PAGE)
        s.page = std::min<UINT>(lpsi->nPage, static_cast<UINT>(std::max(0, s.maxPos - s.minPos + 1)));
    if (lpsi->fMask & SIF_POS)
        s.pos = lpsi->nPos;
    Settle(s, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0);
    return s.pos;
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
    std::lock_guard<std::mutex> g(All().lock);
    BarState& s = Bar(hwnd, nBar);
    int old = s.pos;
    s.pos = std::clamp(nPos, s.minPos, MaxScroll(s));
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
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    SetScrollInfo(hwnd, nBar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos)
{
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
    if (wBar == SB_CTL)
        return ::ShowWindow(hwnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
    if (!::IsWindow(hwnd) || (wBar != SB_HORZ && wBar != SB_VERT && wBar != SB_BOTH))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    for (int bar : {SB_HORZ, SB_VERT})
        if (wBar == SB_BOTH || wBar == bar)
        {
            BarState& s = Bar(hwnd, bar);
            s.shown = bShow != FALSE;
            s.explicitShow = true;
        }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT wSBflags, UINT wArrows)
{
    if (wSBflags == SB_CTL)
        return ::EnableWindow(hwnd, wArrows != ESB_DISABLE_BOTH), TRUE;
    if (!::IsWindow(hwnd) || wSBflags > SB_BOTH)
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    for (int bar : {SB_HORZ, SB_VERT})
        if (wSBflags == SB_BOTH || static_cast<int>(wSBflags) == bar)
            Bar(hwnd, bar).enabled = wArrows != ESB_DISABLE_BOTH;
    return TRUE;
}

BOOL AfxIsScrollBarVisible(HWND hwnd, int nBar)
{
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    return Bar(hwnd, nBar).shown;
}

BOOL AfxIsScrollBarEnabled(HWND hwnd, int nBar)
{
    if (!WindowBar(hwnd, nBar))
        return FALSE;
    std::lock_guard<std::mutex> g(All().lock);
    return Bar(hwnd, nBar).enabled;
}
