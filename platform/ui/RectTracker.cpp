// The rubber-band loop of the rectangle tracker (see RectTracker.h).
#include "ui/RectTracker.h"

#include "ui/Gdi.h"
#include "ui/ModalLoops.h"
#include "ui/TestDriver.h"

namespace
{
// A count rather than a flag, so that a nested loop ending does not hide the outer one. Each
// thread has its own.
thread_local int g_nTracking = 0;

// Undoes the count on each way out of the loop; copying is barred because a copy would decrement a
// second time.
struct TrackingScope
{
    TrackingScope() { ++g_nTracking; }
    ~TrackingScope() { --g_nTracking; }
    TrackingScope(const TrackingScope&) = delete;
    TrackingScope& operator=(const TrackingScope&) = delete;
};

// The casts keep the sign: with the mouse captured, positions left of or above the client area are
// negative.
POINT PointOf(LPARAM lParam)
{
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
} // namespace

bool AfxIsTrackerRunning()
{
    return g_nTracking > 0;
}

BOOL CRectTracker::TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert)
{
    if (!pWnd || !::IsWindow(pWnd->m_hWnd))
        return FALSE;
    const HWND hwnd = pWnd->m_hWnd;
    TrackingScope scope;
    // A close request cancels the band.
    CModalLoopScope loop;
    // Both corners start at the press point, so a release without movement gives no area and
    // returns FALSE.
    m_rect.SetRect(point.x, point.y, point.x, point.y);
    ::SetCapture(hwnd);

    CRect drawn;
    bool haveDrawn = false;
    const SIZE border{1, 1};
    auto drawBand = [&](bool erase)
    {
        CClientDC dc(pWnd);
        CRect band = m_rect;
        band.NormalizeRect();
        if (erase)
        {
            if (haveDrawn)
                dc.DrawDragRect(drawn, border, nullptr, border);
            haveDrawn = false;
            return;
        }
        // Passing the previous band lets the call remove it while drawing the new one; the first
        // time there is none.
        dc.DrawDragRect(band, border, haveDrawn ? static_cast<LPCRECT>(drawn) : nullptr, border);
        drawn = band;
        haveDrawn = true;
    };

    BOOL result = FALSE;
    bool announced = false;
    while (!loop.Ended())
    {
        MSG msg;
        if (!::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
        {
            if (!announced)
            {
                // The band is up and the queue is empty: a test steers it now.
                announced = true;
                CTestDriver::TrackerStarted(pWnd);
                continue;
            }
            if (CTestDriver::IsArmed())
                break; // nothing more will come: cancelled
        }
        // Waits for input when no test is armed.
        BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0 || !::IsWindow(hwnd) || ::GetCapture() != hwnd)
            break;
        if (msg.hwnd == hwnd && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP))
        {
            POINT p = PointOf(msg.lParam);
            // Holds the moving corner at or beyond the start: pressed at (50,40) and moved to
            // (30,60), it becomes (50,60).
            if (!bAllowInvert)
            {
                p.x = p.x < m_rect.left ? m_rect.left : p.x;
                p.y = p.y < m_rect.top ? m_rect.top : p.y;
            }
            m_rect.right = p.x;
            m_rect.bottom = p.y;
            if (msg.message == WM_LBUTTONUP)
            {
                drawBand(true);
                CRect band = m_rect;
                band.NormalizeRect();
                // Judged on a normalized copy; m_rect itself keeps swapped sides when inverting is
                // allowed.
                result = (band.Width() > 0 && band.Height() > 0) ? TRUE : FALSE;
                break;
            }
            drawBand(false);
            continue;
        }
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN)
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // After a button release the band is already erased and haveDrawn is false, so this draws
    // nothing more.
    if (::IsWindow(hwnd))
        drawBand(true);
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    return result;
}
