// Test automation of the window layer: a test injects stylus and key input into windows, answers
// modal dialogs and message boxes when they open, and reads windows' controls and text, so that
// whole flows run headless.
//
// Answers: a test registers a handler for a dialog template id or for a text that the modal
// window shows (its caption or the text of one of its children). When a modal loop
// (CWnd::RunModalLoop: dialogs, message boxes) has shown its window and emptied its queue, the
// first matching handler is called with the window; it may set controls, inject input, press a
// button (PressButton) or end the loop. A handler registered with a count is used that many times
// (0: without limit). While the driver is armed, a modal window that no handler answers is closed
// with IDCANCEL and recorded (Unanswered), so that a test never hangs on an unexpected dialog; a
// handler should end the loop (press a button, EndDialog) or leave something queued that will.
#pragma once

#include "ui/Wnd.h"

#include <functional>
#include <string>
#include <vector>

class CTestDriver
{
public:
    using Handler = std::function<void(CWnd* pModal)>;

    // Answers the dialog of this template id.
    static void OnDialog(UINT templateId, Handler handler, int count = 1);
    // Answers a modal window whose caption or any child's text contains this text.
    static void OnText(LPCTSTR text, Handler handler, int count = 1);
    // Acts on a modeless dialog of this template id once CDialog::Create has made it: the handler
    // gets the window while the code that made it goes on (it may keep it, or set a timer on it
    // that acts later, while that code lets the dialog's messages through).
    static void OnModeless(UINT templateId, Handler handler, int count = 1);
    // Removes every handler and record and disarms the driver.
    static void Reset();
    // Arms the driver without handlers (every modal window is then closed as unanswered).
    static void Arm();
    static BOOL IsArmed();
    // Descriptions (caption or template id) of modal windows that no handler answered.
    static std::vector<std::wstring> Unanswered();
    // Number of modal windows answered by handlers since the last Reset.
    static int AnsweredCount();

    // Input. Points are in the client coordinates of pWnd. A tap goes to the window under the
    // point (the deepest visible child, or the window holding the stylus capture) as
    // WM_LBUTTONDOWN / WM_LBUTTONUP, posted and then handled; DispatchPending runs the queue.
    static void Tap(CWnd* pWnd, POINT pt);
    static void StylusDown(CWnd* pWnd, POINT pt);
    static void StylusMove(CWnd* pWnd, POINT pt);
    static void StylusUp(CWnd* pWnd, POINT pt);
    static void DoubleTap(CWnd* pWnd, POINT pt);
    // Key down (with WM_CHAR for characters) and key up to the focus window, or pWnd when it
    // is given and the focus is not inside it; while a popup menu is tracked, to the menu.
    static void Key(UINT vk, CWnd* pWnd = nullptr);
    // Taps the item with this text in a popup menu window that is being tracked (the window an
    // OnText handler gets for a menu: its text lists the items); FALSE when there is none.
    static BOOL TapMenuItem(CWnd* pMenu, LPCTSTR text);
    // Taps tab nIndex of a tab control as a person would: when the row has scroll arrows and the
    // tab is not in view, the arrows are tapped first. FALSE when there is no such tab.
    static BOOL TapTab(CWnd* pTabCtrl, int nIndex);
    // Types text as WM_CHAR messages to the focus window.
    static void Type(LPCTSTR text);
    // Clicks the button with this id inside pParent (a tap at its centre when it is visible and
    // enabled, else a BN_CLICKED notification as the button would send); FALSE without it.
    static BOOL PressButton(CWnd* pParent, int nID);
    // Handles every message waiting in the calling thread's queue (sent, posted, paint, due
    // timers); returns how many were dispatched.
    static int DispatchPending();

    // Reading windows.
    static CString GetText(CWnd* pParent, int nID);
    static BOOL SetText(CWnd* pParent, int nID, LPCTSTR text);
    // The first descendant window whose text equals text.
    static CWnd* FindChildByText(CWnd* pParent, LPCTSTR text);
    // The colour shown at a point of pWnd's client area: the pixel of the deepest visible window
    // there (CLR_INVALID outside every window).
    static COLORREF GetPixel(CWnd* pWnd, POINT pt);
    // Saves a window with its visible children as PNG (paints pending updates first), making the
    // file's folder when it is missing.
    static BOOL SaveSnapshot(CWnd* pWnd, const char* path);
    // The topmost modal window open now, or null.
    static CWnd* GetModalWindow();

    // A modal window that was answered but stays open with nothing happening for this many
    // half-second ticks (default 10) is closed with IDCANCEL and recorded in Unanswered with
    // " (stalled)" added, so that a handler that forgets to close it cannot hang a test.
    static void SetStallTicks(int ticks);
    static int StallTicks();

    // Steers the next rectangle tracker (ui/RectTracker.h): the handler is called with the
    // tracking window once the tracker's loop runs with an empty queue, and posts the stylus
    // moves and the release with StylusMove and StylusUp (which only post while a tracker runs).
    static void OnTracker(Handler handler, int count = 1);
    // Called by the tracker's loop when it waits for input for the first time.
    static void TrackerStarted(CWnd* pWnd);

    // A broken rule of the window layer (a modal loop started inside a paint, ui/ModalLoops.h)
    // is reported here. A test program installs a hook that fails the running test (every test
    // program of the tree does, see cmake/Orva.cmake); without one the report goes to the
    // standard error and the program goes on as the rule says.
    using FailureHook = void (*)(const char* utf8Text);
    static void SetFailureHook(FailureHook hook);
    static void ReportFailure(const std::wstring& text);

    // Called by CDialog::Create once a modeless dialog exists.
    static void ModelessCreated(CWnd* pDialog, UINT templateId);
    // Called by CWnd::RunModalLoop once the modal window is shown, and when it stalls.
    static void ModalLoopStarted(CWnd* pModal);
    static void ModalLoopStalled(CWnd* pModal);
};

// The same as CTestDriver::SetFailureHook, under a plain name that a test program can refer to
// weakly (it links the window layer or not).
extern "C" void OrvaSetTestFailureHook(CTestDriver::FailureHook hook);
