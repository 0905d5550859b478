// The rectangle tracker: a rubber band dragged with the stylus from a start point until the stylus
// is lifted. TrackRubberBand captures the stylus and runs a modal loop of its own that takes the
// moves and the release of the window (drawing the band as an inverted drag rectangle on the
// window); every other message is dispatched as usual.
//
// Tests steer the loop through the test driver: once the loop runs with an empty queue it calls
// CTestDriver::TrackerStarted, whose handler posts stylus moves and a release (the driver's stylus
// calls only post while a tracker runs, so the loop receives them). While the driver is armed, a
// loop whose queue runs dry without a release ends as cancelled, so a test never hangs in it.
#pragma once

#include "ui/Rect.h"
#include "ui/Wnd.h"

class CRectTracker
{
public:
    CRectTracker() = default;
    CRectTracker(LPCRECT rect, UINT style) : m_rect(*rect), m_nStyle(style) {}

    // Tracks from the client point of the window until the stylus is lifted. TRUE when it was
    // lifted and the band is not empty (width and height after normalising); FALSE when it was
    // cancelled (Escape, the right button, the capture taken away) or the band is empty. Without
    // bAllowInvert the band cannot be dragged to the left of or above the start point. m_rect
    // holds the band as dragged (not normalised).
    BOOL TrackRubberBand(CWnd* pWnd, CPoint point, BOOL bAllowInvert = TRUE);

    CRect m_rect;
    UINT m_nStyle = 0;
};

// True while a rubber band is being tracked in this thread.
bool AfxIsTrackerRunning();
