// Controls that show a position in a range: the progress bar, the track bar (slider) and the
// scroll bar control. Track and scroll bars report the user's moves to their parent with
// WM_HSCROLL / WM_VSCROLL (the control's handle in lParam); a scroll bar leaves moving its
// thumb to the parent, a track bar moves its own.
#include "ui/ControlImpl.h"

#include <algorithm>
#include <climits>
#include <set>

namespace orva_ctl
{
namespace
{
// ---- Progress bar -----------------------------------------------------------------------------

struct ProgressState
{
    // The struct never sets this itself, so it must hold the control's window before Proc handles
    // a message; painting, style queries and invalidation all go through it.
    HWND hwnd = nullptr;
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT, back = CLR_DEFAULT;

    // Returns the previous position, as PBM_SETPOS and PBM_DELTAPOS must answer. The upper bound
    // is at least low because std::clamp requires ordered bounds; with a reversed range the
    // position simply becomes low.
    int SetPos(int p)
    {
        int old = pos;
        pos = std::clamp(p, low, std::max(low, high));
        if (pos != old)
            ::InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // A system brush is shared and must not be deleted, while a brush made from a custom
        // colour belongs to this call; hence the matching test before DeleteObject, here and for
        // the bar below.
        HBRUSH bg = back == CLR_DEFAULT ? ::GetSysColorBrush(COLOR_WINDOW) : ::CreateSolidBrush(back);
        ::FillRect(dc, &rc, bg);
        if (back != CLR_DEFAULT)
            ::DeleteObject(bg);
        FrameSys(dc, rc, COLOR_BTNSHADOW);
        // Widened before subtracting, since a range set with PBM_SETRANGE32 can span more than an
        // int holds. An empty or reversed range stops after the background and frame, which also
        // avoids dividing by zero.
        long long span = static_cast<long long>(high) - low;
        if (span <= 0)
            return;
        bool vertical = (::GetWindowLong(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
        RECT in{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        RECT fill = in;
        // A vertical bar grows upwards from the bottom, a horizontal one rightwards from the left.
        // With range 0 to 100, position 25 and 200 pixels inside the frame, the filled part is 200
        // * 25 / 100 = 50 pixels.
        if (vertical)
            fill.top = in.bottom - static_cast<int>((in.bottom - in.top) * (pos - low) / span);
        else
            fill.right = in.left + static_cast<int>((in.right - in.left) * (pos - low) / span);
        HBRUSH br = bar == CLR_DEFAULT ? ::GetSysColorBrush(COLOR_HIGHLIGHT) : ::CreateSolidBrush(bar);
        ::FillRect(dc, &fill, br);
        if (bar != CLR_DEFAULT)
            ::DeleteObject(br);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case PBM_SETRANGE:
        case PBM_SETRANGE32:
        {
            // The former range is packed into two 16-bit halves, so limits outside 16 bits come
            // back truncated; PBM_GETRANGE gives them in full.
            LRESULT old = MAKELONG(static_cast<WORD>(low), static_cast<WORD>(high));
            if (msg == PBM_SETRANGE)
            {
                // The halves are read unsigned, so this form covers 0 to 65535. Negative or larger
                // limits need PBM_SETRANGE32.
                low = LOWORD(lParam);
                high = HIWORD(lParam);
            }
            else
            {
                low = static_cast<int>(wParam);
                high = static_cast<int>(lParam);
            }
            // Brings the position into the new range. SetPos invalidates only when the position
            // changes, but the same position fills a different share of a new range, so a repaint
            // is asked for regardless.
            SetPos(pos);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case PBM_GETRANGE:
            // The structure is optional. The return value is a single limit: low when wParam is
            // nonzero, otherwise high.
            if (lParam)
                *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{low, high};
            return wParam ? low : high;
        case PBM_SETPOS:
            return SetPos(static_cast<int>(wParam));
        case PBM_GETPOS:
            return pos;
        case PBM_DELTAPOS:
            // Stops at the ends of the range through SetPos, unlike PBM_STEPIT, which wraps.
            return SetPos(pos + static_cast<int>(wParam));
        case PBM_SETSTEP:
        {
            int old = step;
            step = static_cast<int>(wParam);
            return old;
        }
        case PBM_STEPIT:
        {
            // Past the end the position wraps to the start of the range.
            int old = pos;
            // With range 0 to 100 and step 10, position 95 gives 105 and wraps to 5. A negative
            // step wraps the other way: position 5 with step -10 gives -5 and then 95.
            int next = pos + step;
            if (next > high)
                next = low + (next - high);
            if (next < low)
                next = high - (low - next);
            // One wrap may not be enough for a step longer than the range: from 0 with step 250
            // the wrapped value is 150, which SetPos then limits to 100.
            SetPos(next);
            return old;
        }
        case PBM_SETBARCOLOR:
        {
            COLORREF old = bar;
            bar = static_cast<COLORREF>(lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(old);
        }
        case PBM_SETBKCOLOR:
        {
            COLORREF old = back;
            back = static_cast<COLORREF>(lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(old);
        }
        // Claims the background as erased, because Paint fills the whole client area itself;
        // erasing first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};

// ---- Track bar --------------------------------------------------------------------------------

struct TrackState
{
    HWND hwnd = nullptr;
    int minPos = 0, maxPos = 100, pos = 0;
    int page = 20, line = 1;
    int selStart = 0, selEnd = 0;
    // Being a set, it merges repeated tics and keeps them in ascending order, so TBM_GETTIC
    // indexes them by position and not by the order in which they were added.
    std::set<int> tics;
    // Stays at 1 or more, as TBM_GETNUMTICS divides by it; TBM_SETTICFREQ enforces this.
    int ticFreq = 1;
    bool dragging = false;

    bool Vertical() const { return (::GetWindowLong(hwnd, GWL_STYLE) & TBS_VERT) != 0; }
    void Redraw() { ::InvalidateRect(hwnd, nullptr, TRUE); }
    // A reversed range collapses to minPos, which keeps the bounds valid for std::clamp. This can
    // happen briefly while a caller changes the two limits one message at a time.
    int Clamp(int p) const { return std::clamp(p, minPos, std::max(minPos, maxPos)); }

    // The channel along which the thumb moves, in client coordinates.
    RECT Channel() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // The strip is 4 pixels thick and starts 6 pixels in from each end, so that the thumb,
        // reaching 4 pixels before its centre and 5 after, stays inside the client area at both
        // limits.
        if (Vertical())
            return RECT{rc.right / 2 - 2, rc.top + 6, rc.right / 2 + 2, rc.bottom - 6};
        return RECT{rc.left + 6, rc.bottom / 2 - 2, rc.right - 6, rc.bottom / 2 + 2};
    }
    // The inverse of ThumbCoord. A point beyond the channel's ends, common while the mouse is
    // captured, gives a value outside the range that Clamp brings back.
    int PosFromPoint(POINT p) const
    {
        RECT ch = Channel();
        int len = Vertical() ? ch.bottom - ch.top : ch.right - ch.left;
        int off = Vertical() ? p.y - ch.top : p.x - ch.left;
        if (len <= 0)
            return minPos;
        long long span = static_cast<long long>(maxPos) - minPos;
        // Adding half the length rounds to the nearest position. In a channel of 200 pixels with
        // range 0 to 100, offset 51 gives (5100 + 100) / 200 = 26, where plain division would give
        // 25.
        long long v = minPos + (static_cast<long long>(off) * span + len / 2) / len;
        return Clamp(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
    }
    // Gives the thumb's centre along the channel, which both Paint and the hit test in
    // WM_LBUTTONDOWN build on. A channel from 6 with length 200 and range 0 to 100 puts position
    // 25 at 6 + 50 = 56. An empty range puts it at the start.
    int ThumbCoord() const
    {
        RECT ch = Channel();
        int len = Vertical() ? ch.bottom - ch.top : ch.right - ch.left;
        long long span = static_cast<long long>(maxPos) - minPos;
        int start = Vertical() ? ch.top : ch.left;
        return span <= 0 ? start
                         : start + static_cast<int>(len * (static_cast<long long>(pos) - minPos) / span);
    }

    // The position travels in 16 bits, so a parent using a wider range must ask for it with
    // TBM_GETPOS. SendMessage returns only after the parent has handled the notification.
    void Notify(UINT code)
    {
        HWND parent = ::GetParent(hwnd);
        if (parent)
            ::SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL,
                          MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
    }
    // Moves made by the user come through here; the TBM_ messages set pos directly and do not
    // notify. The new position is stored before the parent is told, so a TBM_GETPOS from its
    // handler sees it. The parent is notified even when the limit left the position unchanged, as
    // with an arrow key at the end.
    void UserMove(int newPos, UINT code)
    {
        newPos = Clamp(newPos);
        if (newPos != pos)
        {
            pos = newPos;
            Redraw();
        }
        Notify(code);
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        FillSys(dc, rc, COLOR_STATIC);
        RECT ch = Channel();
        FillSys(dc, ch, COLOR_WINDOW);
        SunkenEdge(dc, ch);
        int t = ThumbCoord();
        // Covers t - 4 up to and including t + 4, since the far edge of a RECT is exclusive.
        // WM_LBUTTONDOWN tests the same 9 pixels, so change both together.
        RECT thumb = Vertical() ? RECT{rc.left + 2, t - 4, rc.right - 2, t + 5}
                                : RECT{t - 4, rc.top + 2, t + 5, rc.bottom - 2};
        FillSys(dc, thumb, COLOR_BTNFACE);
        RaisedEdge(dc, thumb, dragging);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case TBM_GETPOS:
            return pos;
        case TBM_SETPOS:
            pos = Clamp(static_cast<int>(lParam));
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETRANGEMIN:
            return minPos;
        case TBM_GETRANGEMAX:
            return maxPos;
        case TBM_SETRANGE:
            // The halves are read as signed, so -50 to 50 works here; limits outside 16 bits need
            // TBM_SETRANGEMIN and TBM_SETRANGEMAX.
            minPos = static_cast<SHORT>(LOWORD(lParam));
            maxPos = static_cast<SHORT>(HIWORD(lParam));
            pos = Clamp(pos);
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETRANGEMIN:
            minPos = static_cast<int>(lParam);
            // Each range change clamps at once, so the order of messages can matter: going from
            // 0..100 to 200..300 with the minimum first moves the position to 200 straight away.
            pos = Clamp(pos);
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETRANGEMAX:
            maxPos = static_cast<int>(lParam);
            pos = Clamp(pos);
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETPAGESIZE:
            return page;
        case TBM_SETPAGESIZE:
        {
            int old = page;
            page = static_cast<int>(lParam);
            return old;
        }
        case TBM_GETLINESIZE:
            return line;
        case TBM_SETLINESIZE:
        {
            int old = line;
            line = static_cast<int>(lParam);
            return old;
        }
        case TBM_SETTIC:
            // Compared before narrowing to int, so an oversized value is refused and cannot wrap
            // into the range.
            if (lParam < minPos || lParam > maxPos)
                return FALSE;
            tics.insert(static_cast<int>(lParam));
            return TRUE;
        case TBM_SETTICFREQ:
            ticFreq = std::max(1, static_cast<int>(wParam));
            return 0;
        case TBM_GETNUMTICS:
            // The two end marks and the set tics (with automatic tics, one every ticFreq).
            if (::GetWindowLong(hwnd, GWL_STYLE) & TBS_NOTICKS)
                return 0;
            // A last step that falls short of maxPos still gets an end mark. Range 0 to 100 with a
            // frequency of 30 counts 0, 30, 60, 90 and 100: 3 + 1 + 1 = 5. A frequency of 25
            // divides evenly and gives 4 + 1 = 5.
            if (::GetWindowLong(hwnd, GWL_STYLE) & TBS_AUTOTICKS)
                return (maxPos - minPos) / ticFreq + 1 + (((maxPos - minPos) % ticFreq) ? 1 : 0);
            return static_cast<LRESULT>(tics.size()) + 2;
        case TBM_CLEARTICS:
            tics.clear();
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETTIC:
        {
            // Only tics added with TBM_SETTIC can be indexed; the two end marks counted by
            // TBM_GETNUMTICS are not in the set.
            if (wParam >= tics.size())
                return -1;
            auto it = tics.begin();
            std::advance(it, static_cast<long>(wParam));
            return *it;
        }
        case TBM_SETSEL:
            selStart = static_cast<SHORT>(LOWORD(lParam));
            selEnd = static_cast<SHORT>(HIWORD(lParam));
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETSELSTART:
            selStart = static_cast<int>(lParam);
            if (wParam)
                Redraw();
            return 0;
        case TBM_SETSELEND:
            selEnd = static_cast<int>(lParam);
            if (wParam)
                Redraw();
            return 0;
        case TBM_GETSELSTART:
            return selStart;
        case TBM_GETSELEND:
            return selEnd;
        case TBM_CLEARSEL:
            selStart = selEnd = 0;
            if (wParam)
                Redraw();
            return 0;
        case WM_GETDLGCODE:
            // Keeps a dialog from using the arrow keys to move the focus, so that they reach
            // WM_KEYDOWN below.
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN:
        {
            ::SetFocus(hwnd);
            CPoint p(lParam);
            int t = ThumbCoord();
            int c = Vertical() ? p.y : p.x;
            // Only the coordinate along the channel counts, so a press above or below a horizontal
            // thumb grabs it too.
            if (c >= t - 4 && c <= t + 4)
            {
                // Nothing is reported on the press itself. The capture keeps moves and the release
                // coming to this window when the mouse leaves it.
                dragging = true;
                ::SetCapture(hwnd);
                Redraw();
            }
            else
            {
                // A tap beside the thumb moves it by a page towards the tap.
                UserMove(c < t ? pos - page : pos + page, c < t ? TB_PAGEUP : TB_PAGEDOWN);
                // UserMove has already reported the page code; this second notification tells the
                // parent that the action is over.
                Notify(TB_ENDTRACK);
            }
            return 0;
        }
        case WM_MOUSEMOVE:
            if (dragging)
                UserMove(PosFromPoint(CPoint(lParam)), TB_THUMBTRACK);
            return 0;
        case WM_LBUTTONUP:
            if (dragging)
            {
                dragging = false;
                // Capture may have passed to another window during the drag, and that window's
                // capture must not be dropped.
                if (::GetCapture() == hwnd)
                    ::ReleaseCapture();
                // The final position is reported as TB_THUMBPOSITION even when it equals the last
                // tracked one, so a parent that ignores TB_THUMBTRACK still learns the result.
                UserMove(PosFromPoint(CPoint(lParam)), TB_THUMBPOSITION);
                Notify(TB_ENDTRACK);
            }
            return 0;
        case WM_KEYDOWN:
        {
            switch (wParam)
            {
            case VK_LEFT:
            case VK_UP:
                UserMove(pos - line, TB_LINEUP);
                break;
            case VK_RIGHT:
            case VK_DOWN:
                UserMove(pos + line, TB_LINEDOWN);
                break;
            case VK_PRIOR:
                UserMove(pos - page, TB_PAGEUP);
                break;
            case VK_NEXT:
                UserMove(pos + page, TB_PAGEDOWN);
                break;
            case VK_HOME:
                UserMove(minPos, TB_TOP);
                break;
            case VK_END:
                UserMove(maxPos, TB_BOTTOM);
                break;
            default:
                // Returns directly so that a key that moves nothing does not send the TB_ENDTRACK
                // below.
                return 0;
            }
            Notify(TB_ENDTRACK);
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

// ---- Scroll bar -------------------------------------------------------------------------------

struct ScrollState
{
    HWND hwnd = nullptr;
    // pos changes only through SBM_ messages, normally sent by the parent in answer to a
    // notification. trackPos holds where a drag has got to and has a meaning only while tracking
    // is set.
    int minPos = 0, maxPos = 100, pos = 0, trackPos = 0;
    UINT page = 0;
    bool tracking = false;

    bool Vertical() const { return (::GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }
    // The highest position at which the last page still ends at maxPos. Range 0 to 99 with page 10
    // gives 90, showing 90 to 99; page 0 or 1 gives maxPos. It is never below minPos, so it can
    // serve as a clamp bound.
    int MaxScroll() const { return std::max(minPos, maxPos - std::max(static_cast<int>(page) - 1, 0)); }
    int SetPos(int p, bool redraw)
    {
        int old = pos;
        pos = std::clamp(p, minPos, MaxScroll());
        if (redraw && pos != old)
            ::InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    int Arrow() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // An arrow is as long as the bar is thick, but at most half the bar's length, so the two
        // never overlap on a short bar.
        return Vertical() ? std::min<int>(rc.right, rc.bottom / 2) : std::min<int>(rc.bottom, rc.right / 2);
    }
    int Length() const
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        return Vertical() ? rc.bottom : rc.right;
    }
    // Thumb start and end along the bar.
    std::pair<int, int> Thumb() const
    {
        // Worked example: a bar 120 long and 10 thick has arrows of 10 and a track of 100. With
        // range 0 to 99 and page 10 the thumb is 10 long, and position 45 of a possible 90 starts
        // it at 10 + 90 * 45 / 90 = 55, giving 55 to 65, the end exclusive.
        int a = Arrow(), track = Length() - 2 * a;
        long long span = static_cast<long long>(maxPos) - minPos + 1;
        // Without a track the thumb is empty: Paint draws none, and in WM_LBUTTONDOWN no point can
        // lie inside it, so a drag cannot start.
        if (track <= 0 || span <= 0)
            return {a, a};
        // With a page, the thumb takes the page's share of the range but at least 6 pixels, so it
        // can still be grabbed on a long range. Without one it is 8 pixels. The next line keeps
        // either within the track.
        int size = page ? std::max(6, static_cast<int>(track * static_cast<long long>(page) / span))
                        : std::min(track, 8);
        size = std::min(size, track);
        long long range = static_cast<long long>(MaxScroll()) - minPos;
        int start =
            a + (range > 0 ? static_cast<int>((track - size) * (static_cast<long long>(pos) - minPos) / range)
                           : 0);
        return {start, start + size};
    }
    void Notify(UINT code, int p)
    {
        HWND parent = ::GetParent(hwnd);
        if (parent)
            ::SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL,
                          MAKEWPARAM(code, static_cast<WORD>(p)), reinterpret_cast<LPARAM>(hwnd));
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        FillSys(dc, rc, COLOR_SCROLLBAR);
        int a = Arrow();
        RECT a1 = Vertical() ? RECT{0, 0, rc.right, a} : RECT{0, 0, a, rc.bottom};
        RECT a2 = Vertical() ? RECT{0, rc.bottom - a, rc.right, rc.bottom}
                             : RECT{rc.right - a, 0, rc.right, rc.bottom};
        bool first = true;
        for (RECT r : {a1, a2})
        {
            FillSys(dc, r, COLOR_BTNFACE);
            RaisedEdge(dc, r, false);
            // The arrow: a small triangle pointing away from the track.
            int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
            for (int k = 0; k < 3; ++k)
            {
                // The first arrow widens line by line (1, 3, 5 pixels) and the second narrows,
                // which turns their points in opposite directions. LineTo leaves out its end
                // point, hence the + 1 in the calls.
                int d = first ? k : 2 - k;
                if (Vertical())
                {
                    ::MoveToEx(dc, cx - d, cy - 1 + k, nullptr);
                    ::LineTo(dc, cx + d + 1, cy - 1 + k);
                }
                else
                {
                    ::MoveToEx(dc, cx - 1 + k, cy - d, nullptr);
                    ::LineTo(dc, cx - 1 + k, cy + d + 1);
                }
            }
            ::SelectObject(dc, oldPen);
            first = false;
        }
        auto [t0, t1] = Thumb();
        // A disabled bar shows its arrows but no thumb.
        if (t1 > t0 && ::IsWindowEnabled(hwnd))
        {
            RECT th = Vertical() ? RECT{0, t0, rc.right, t1} : RECT{t0, 0, t1, rc.bottom};
            FillSys(dc, th, COLOR_BTNFACE);
            RaisedEdge(dc, th, false);
        }
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case SBM_SETPOS:
            return SetPos(static_cast<int>(wParam), lParam != 0);
        case SBM_GETPOS:
            return pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW:
        {
            int old = pos;
            minPos = static_cast<int>(wParam);
            maxPos = static_cast<int>(lParam);
            SetPos(pos, msg == SBM_SETRANGEREDRAW);
            // SetPos repaints only for a changed position, yet a new range also alters the thumb's
            // size and place.
            if (msg == SBM_SETRANGEREDRAW)
                ::InvalidateRect(hwnd, nullptr, TRUE);
            return old;
        }
        case SBM_GETRANGE:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = minPos;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = maxPos;
            return 0;
        case SBM_SETSCROLLINFO:
        {
            auto* si = reinterpret_cast<LPSCROLLINFO>(lParam);
            if (!si)
                return pos;
            // The order matters: the page is limited by the new range, and the position by both.
            // Range 0 to 99, page 20 and position 95 sent together end with position 80, which is
            // also the value returned.
            if (si->fMask & SIF_RANGE)
                minPos = si->nMin, maxPos = si->nMax;
            if (si->fMask & SIF_PAGE)
                page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, maxPos - minPos + 1)));
            if (si->fMask & SIF_POS)
                pos = si->nPos;
            // Runs even without SIF_POS, because a new range or page can leave the old position
            // out of bounds.
            SetPos(pos, false);
            if (wParam)
                ::InvalidateRect(hwnd, nullptr, TRUE);
            return pos;
        }
        case SBM_GETSCROLLINFO:
        {
            auto* si = reinterpret_cast<LPSCROLLINFO>(lParam);
            if (!si)
                return FALSE;
            if (si->fMask & SIF_RANGE)
                si->nMin = minPos, si->nMax = maxPos;
            if (si->fMask & SIF_PAGE)
                si->nPage = page;
            if (si->fMask & SIF_POS)
                si->nPos = pos;
            // Lets a parent read the full drag position while handling SB_THUMBTRACK, whose own
            // value is cut to 16 bits.
            if (si->fMask & SIF_TRACKPOS)
                si->nTrackPos = tracking ? trackPos : pos;
            return TRUE;
        }
        case SBM_ENABLE_ARROWS:
            return TRUE;
        case WM_LBUTTONDOWN:
        {
            CPoint p(lParam);
            int c = Vertical() ? p.y : p.x;
            int a = Arrow();
            auto [t0, t1] = Thumb();
            // The arrows are tested before the areas beside the thumb, since a point on the first
            // arrow also lies before the thumb. These notifications carry position 0: the code
            // alone tells the parent what to do, and the thumb stays put until it sets a new
            // position.
            if (c < a)
                Notify(SB_LINEUP, 0);
            else if (c >= Length() - a)
                Notify(SB_LINEDOWN, 0);
            else if (c < t0)
                Notify(SB_PAGEUP, 0);
            else if (c >= t1)
                Notify(SB_PAGEDOWN, 0);
            else
            {
                tracking = true;
                // Starts from the current position, so a release without a move reports no change.
                // The early return holds back SB_ENDSCROLL until the button goes up.
                trackPos = pos;
                ::SetCapture(hwnd);
                return 0;
            }
            Notify(SB_ENDSCROLL, 0);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (tracking)
            {
                CPoint p(lParam);
                int c = Vertical() ? p.y : p.x;
                int a = Arrow(), track = Length() - 2 * a;
                auto [t0, t1] = Thumb();
                int free = track - (t1 - t0);
                long long range = static_cast<long long>(MaxScroll()) - minPos;
                // Places the thumb's centre under the mouse. With an arrow of 10, a thumb of 10
                // and both free and range 90, a mouse at 60 gives (60 - 10 - 5) * 90 / 90 = 45.
                // When the thumb fills the track there is nowhere to go and trackPos keeps its
                // value.
                if (free > 0)
                    trackPos = std::clamp(minPos + static_cast<int>((c - a - (t1 - t0) / 2) * range / free),
                                          minPos, MaxScroll());
                Notify(SB_THUMBTRACK, trackPos);
            }
            return 0;
        case WM_LBUTTONUP:
            if (tracking)
            {
                tracking = false;
                if (::GetCapture() == hwnd)
                    ::ReleaseCapture();
                // The bar does not adopt the dragged position itself; unless the parent sets it,
                // the thumb stays at pos.
                Notify(SB_THUMBPOSITION, trackPos);
                Notify(SB_ENDSCROLL, 0);
            }
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

// Must run before a window of these classes is created. Each class is tied to its own state type,
// whose Proc handles the messages.
void RegisterRangeClasses()
{
    RegisterControlClass(PROGRESS_CLASS, &StateProc<ProgressState>);
    RegisterControlClass(TRACKBAR_CLASS, &StateProc<TrackState>);
    RegisterControlClass(WC_SCROLLBAR, &StateProc<ScrollState>);
}
} // namespace orva_ctl
