// The on-screen display of the window layer.
//
// Headless is the default: windows draw into their pixel buffers and nothing is shown. Once
// AfxStartDisplay has started the SDL back end, one desktop window shows the handheld's screen
// (the screen size of GetSystemMetrics, each pixel drawn as zoom x zoom pixels):
// - A display thread owns every SDL call (the window, its events, the texture upload and the
//   present). The drawing side composes the top-level windows into the screen picture for each
//   rectangle that changed (a released window DC, a window hidden, moved or destroyed) and tells
//   the display thread, which copies only those rectangles into the texture and presents.
// - The left mouse button is the stylus: WM_LBUTTONDOWN, WM_MOUSEMOVE (MK_LBUTTON, only while the
//   stylus is down) and WM_LBUTTONUP are posted to the window under the point, or to the window
//   holding the capture, in its client coordinates; a second press within the double-click time
//   and distance on a window whose class has CS_DBLCLKS is WM_LBUTTONDBLCLK. Disabled windows
//   and points outside every window get nothing. At most one stylus move waits in the queues at
//   a time, so a flood of moves never piles up.
// - Keys give WM_KEYDOWN / WM_KEYUP with the virtual-key code to the focus window (else the
//   active window); typed text gives WM_CHAR for each character.
// - Closing the desktop window posts WM_CLOSE to the application's main window (else to the
//   topmost window); while a modal loop runs the window layer holds it (ui/ModalLoops.h).
// Because input is posted as messages, modal loops (dialogs, message boxes, menus, trackers)
// keep answering it, and the display thread keeps presenting whatever they draw.
#pragma once

#include "core/Messages.h"

#include <cstdint>

class CSurface;

// Starts the display. mode "sdl" asks for the SDL back end, "headless" for none, null for SDL
// when a display is there (an X11 or Wayland display is named in the environment and SDL can
// open a window on it; SDL_VIDEODRIVER is honoured). zoom is clamped to 1..8. TRUE when an
// on-screen display was started (or already runs).
BOOL AfxStartDisplay(LPCSTR mode, int zoom);
// Closes the desktop window and ends the display thread; the layer is headless again.
void AfxStopDisplay();
BOOL AfxIsDisplayRunning();

// The screen as the display shows it: the visible top-level windows with their visible children,
// composed bottom-most first over the desktop colour (black). Works headless too.
BOOL AfxComposeScreen(CSurface& out);
BOOL AfxSaveScreenAsPng(const char* path);
// Composes one window with its visible children into out, whose pixel (0, 0) is at the screen
// point outOrigin, only inside screenClip (screen coordinates) when it is given.
void AfxComposeWindow(HWND hwnd, CSurface& out, POINT outOrigin, const RECT* screenClip);

// For the drawing and window layers: a screen rectangle whose pixels changed. Composed into the
// screen picture on the calling thread and handed to the display thread.
void AfxDisplayInvalidate(const RECT& screenRect);
// A screen rectangle whose windows changed (hidden, moved, destroyed): composed at the next
// message that a loop of the window layer takes, as the windows are not yet in their new state.
void AfxDisplayScreenChanged(const RECT& screenRect);
// Called by the message loops of the window layer for every message they take.
void AfxDisplayMessageTaken(const MSG* msg);
// Brings the desktop window to the front of the host's windows, as SetForegroundWindow brings a
// program to the front of the device (for one, when a second start of the program hands the
// foreground to the running one). Does not wait; nothing happens headless.
void AfxRaiseDisplay();

// What the display did, for tests and the benchmark.
struct AFX_DISPLAY_STATS
{
    uint64_t frames = 0;         // presents
    uint64_t rectsUploaded = 0;  // rectangles copied into the texture
    uint64_t pixelsUploaded = 0; // pixels copied into the texture
    uint64_t inputPosted = 0;    // window messages posted for input
    uint64_t movesCoalesced = 0; // stylus moves merged into a later one
    uint64_t inputDropped = 0;   // events with no window to take them
    uint64_t lastPresentNs = 0;  // steady-clock time of the last present
};
BOOL AfxGetDisplayStats(AFX_DISPLAY_STATS* stats);
// The SDL id of the desktop window (0 when none), for tests that push SDL events.
uint32_t AfxGetDisplayWindowId();
// Reads the desktop window's presented pixels (zoom applied) on the display thread; for tests.
BOOL AfxReadDisplayPixels(CSurface& out);
// Waits until the display thread has handled the events queued so far and presented everything
// handed to it (up to timeoutMs).
BOOL AfxFlushDisplay(DWORD timeoutMs);
