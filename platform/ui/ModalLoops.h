// The rules of the window layer for message loops that run inside handlers.
//
// A modal loop (a dialog's, a message box's, a menu's, a rubber band's, or a handler's wait for
// a device that pumps messages) runs the message queue while the handler that started it waits:
// timers, receiver data, paints and a close request run meanwhile. Three rules keep the handler's
// world in place until it returns:
// - A close request waits for the loops. WM_CLOSE to the application's main window (the
//   window's close button, a timer, a script, the end of the desktop session) that arrives while
//   a modal loop runs, or inside a handler, is held: every running loop is ended, innermost
//   first, each as its Cancel (CWnd::GetCancelResult: a Yes/No box as No), a loop started while
//   the close is held ends at once the same way, and only when every handler has returned is the
//   close delivered to the main window, which closes the document, saves the settings and ends.
// - No modal loop inside a paint. CWnd::RunModalLoop refuses to run while a WM_PAINT is being
//   handled (it returns the window's Cancel at once); a test that installs a failure hook
//   (CTestDriver::SetFailureHook) sees a failure. A box that must open from a paint is posted
//   (AfxPostFromPaint, CBoxSource::Post) and opens once the paint is done.
// - One box per source: a timer, a notification or a paint that reports with a box does so
//   through its CBoxSource, which opens no second box while its first is up or posted.
#pragma once

#include "core/WinTypes.h"

#include <functional>
#include <memory>

class CFileException;

// How many modal loops (dialogs, message boxes, pop-up menus, trackers, handlers' waits) run on
// the user-interface thread, nested ones counted each.
int AfxModalLoopDepth();

// A modal loop, for as long as the object lives: counted by AfxModalLoopDepth and ended by a
// close request (onEnd is called, innermost loop first, and Ended() turns true). A loop that
// starts while a close request is held is ended at once. A loop that pumps messages while it
// waits creates one and leaves, as its Cancel, once Ended() is true.
class CModalLoopScope
{
public:
    explicit CModalLoopScope(std::function<void()> onEnd = {});
    ~CModalLoopScope();
    CModalLoopScope(const CModalLoopScope&) = delete;
    CModalLoopScope& operator=(const CModalLoopScope&) = delete;

    bool Ended() const { return m_bEnded; }
    // Called by the close request.
    void End();

private:
    std::function<void()> m_onEnd;
    bool m_bEnded = false;
};

// Whether a close request to the main window is held until the running loops and handlers end.
BOOL AfxIsClosePending();
// For the window layer's dispatch: whether WM_CLOSE to hwnd is held (it is then not delivered).
// A held close tells every close listener first, then ends the running loops.
BOOL AfxHoldCloseRequest(HWND hwnd);
// Calls fn (on the thread that holds the close) each time a close request is held: code that
// runs statements of its own between its loops (a script's main program, which would open its
// next box at once) learns that the program is closing and ends. Returns a key for
// AfxRemoveCloseListener.
int AfxAddCloseListener(std::function<void()> fn);
void AfxRemoveCloseListener(int key);
// For the window layer's modal loops: the loop of wnd was ended by a close request before it had
// an answer (Note), and whether it was (Take, which clears the mark). A dialog whose loop the
// close ended runs its Cancel afterwards, as if the user had cancelled it.
void AfxNoteEndedByClose(const void* wnd);
BOOL AfxTakeEndedByClose(const void* wnd);

// For the window layer's dispatch: a window procedure (or a posted call) under way on this
// thread, a paint when it handles WM_PAINT. When the last one returns, a held close request is
// delivered. Code that runs outside dispatch and may pump messages (a program's start-up, with
// its start-up script and first-run dialogs) holds one too, so that a close waits for it.
class CHandlerScope
{
public:
    explicit CHandlerScope(bool paint);
    ~CHandlerScope();
    CHandlerScope(const CHandlerScope&) = delete;
    CHandlerScope& operator=(const CHandlerScope&) = delete;

private:
    bool m_bPaint;
};
// How many window procedures (and posted calls) are under way on this thread.
int AfxHandlerDepth();
// The end of the desktop session (SIGTERM or SIGHUP, as a session manager or a logout sends
// them) becomes a close request to the main window, like its close button, instead of ending the
// process on the spot. Called once by a program on its user-interface thread.
void AfxCloseOnSessionEnd();

// Whether a WM_PAINT is being handled on this thread (a paint handler, or anything it calls).
BOOL AfxIsInPaint();

// Calls fn once the message being handled now has returned to a message loop: fn runs from the
// thread's queue, after the paint or handler that posted it. For the thread that owns windows.
void AfxPostCall(std::function<void()> fn);
// Drops the calls posted on this thread that have not run (for a test that empties the queue
// between cases); their box sources are free again.
void AfxDiscardPostedCalls();

// A box asked for inside a paint: reports the broken rule (a failure in tests, see
// CTestDriver::SetFailureHook) and posts the box (open) to open once the paint is done. FALSE
// (nothing done) when no paint is being handled.
BOOL AfxPostFromPaint(LPCTSTR what, std::function<void()> open);

// Shows the error of a file exception that a handler let through: one box with the file's name
// (posted when it comes from a paint); a second error while that box is up is not shown again.
// Deletes the exception.
void AfxReportFileException(CFileException* e);
// Says "Not enough memory to complete operation." for a handler that ran out of memory (at once,
// or after the paint when it stopped one).
void AfxReportOutOfMemory();

// The boxes of one source (a timer, a notification, a paint of one window): at most one of them
// is up or posted at a time. A report that comes while the source's box is up or posted opens
// nothing and is counted; the source says what happened meanwhile in its box or after it
// (Missed). Posted boxes of a source that is gone by then do not open.
class CBoxSource
{
public:
    CBoxSource();
    ~CBoxSource();
    CBoxSource(const CBoxSource&) = delete;
    CBoxSource& operator=(const CBoxSource&) = delete;

    // Runs open (which shows the box) now, unless this source's box is up or posted: then it
    // counts the report and returns false.
    bool Open(const std::function<void()>& open);
    // Posts open to run once the handler or paint now running has returned to a message loop,
    // unless this source's box is up or posted: then it counts the report and returns false.
    bool Post(std::function<void()> open);
    // Whether the source's box is up or posted.
    bool IsBusy() const;
    // The reports counted since the box was asked for, and clears the count.
    int TakeMissed();

private:
    struct State;
    std::shared_ptr<State> m_state;
};
