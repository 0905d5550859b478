// Window messages and per-thread message queues.
//
// A window handle (HWND) is a 32-bit id carried in the handle type. Each id belongs to the thread
// that registered it; the window layer registers its windows here with a procedure and a user
// pointer (RegisterWindowId), and headless workers use CMessageWindow (core/MessageWindow.h).
// Every thread that uses messages has one queue:
// - PostMessage/PostThreadMessage append to the owner's queue from any thread; messages from one
//   sender arrive in the order they were posted. A queue holds at most kPostedMessageLimit posted
//   messages: beyond it a post fails with ERROR_NOT_ENOUGH_QUOTA (a thread that stops reading its
//   queue does not make it grow without end), and the sender keeps whatever the message carried.
// - SendMessage calls the procedure directly on the owner thread; from another thread it queues
//   the message and waits until the owner has handled it. The owner handles sent messages inside
//   GetMessage, PeekMessage and its own SendMessage waits, so two threads that send to each other
//   do not deadlock.
// - GetMessage/PeekMessage return, in this order: sent messages (handled inside the call), posted
//   messages, WM_QUIT (after PostQuitMessage, regardless of the filter), WM_PAINT for a window
//   marked as needing paint, then WM_TIMER for a due timer. A timer that falls due several times
//   before it is read gives one WM_TIMER.
#pragma once

#include "core/WinTypes.h"

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
using PMSG = MSG*;

// Data handed to another window with WM_COPYDATA (lParam points to it during the send).
struct COPYDATASTRUCT
{
    ULONG_PTR dwData;
    DWORD cbData;
    PVOID lpData;
};
using PCOPYDATASTRUCT = COPYDATASTRUCT*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// The procedure behind a registered window id: the user pointer given at registration first.
using WINDOWIDPROC = LRESULT (*)(void* user, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_SETTINGCHANGE 0x001A
#define WM_NEXTDLGCTL 0x0028
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_COPYDATA 0x004A
#define WM_NOTIFY 0x004E
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_USER 0x0400
#define WM_APP 0x8000

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Keys that TranslateMessage turns into WM_CHAR whatever the shift state.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NOT_ENOUGH_QUOTA 1816L

// The most posted messages one thread's queue holds.
constexpr unsigned kPostedMessageLimit = 10000;

// Window ids in handle form and back.
inline HWND HwndFromId(DWORD id)
{
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(id));
}
inline DWORD IdFromHwnd(HWND hwnd)
{
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(hwnd));
}

// Registers a new window id owned by the calling thread; messages to it go to proc(user, ...).
// Returns null when proc is null.
HWND RegisterWindowId(WINDOWIDPROC proc, void* user);
// Removes the id: its timers stop, messages still queued for it are dropped when they would be
// delivered, and sends waiting for it return 0. False for an id that is not registered.
BOOL UnregisterWindowId(HWND hwnd);
// Replaces the procedure and user pointer of a registered id (subclassing).
BOOL SetWindowIdProc(HWND hwnd, WINDOWIDPROC proc, void* user);
// Records that a window id stands for a window of another program (a proxy), so that
// GetWindowThreadProcessId reports that program's process id.
BOOL SetWindowIdProcessId(HWND hwnd, DWORD processId);
// The user pointer given at registration, or null.
void* GetWindowIdUser(HWND hwnd);
// Marks a window as needing paint or clears the mark. While marked, the owner thread's
// GetMessage/PeekMessage return WM_PAINT for it whenever no posted message or quit is waiting
// (before WM_TIMER); taking the message does not clear the mark, the window layer does when the
// window has been painted (validated).
BOOL SetWindowIdNeedsPaint(HWND hwnd, BOOL needsPaint);

BOOL IsWindow(HWND hwnd);
// The owner thread's id (0 for a handle that is no window); the process id into *processId.
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The input tap: every stylus and key message (WM_KEYFIRST..WM_KEYLAST, WM_MOUSEFIRST..
// WM_MOUSELAST) that is posted to a window, real input from the display and injected input
// alike, is shown to it on the thread that set it: at once when posted from that thread, else when
// that thread next reads its queue (before the message itself). The window layer builds its
// journal-record hook on it. Null removes the tap.
using AFX_INPUT_TAP = void (*)(const MSG& msg);
void AfxSetInputTap(AFX_INPUT_TAP tap);
BOOL AfxIsInputMessage(UINT message);
// A place in the calling thread's queue: the messages posted to the thread after AfxQueueMark
// returned are told from those queued before. AfxDiscardPostedSince removes the thread's queued
// messages within [filterMin, filterMax] that were posted at or after the mark, leaves those
// posted before it where they are, and returns how many it removed. The wait cursor drops the
// input given while it showed with them, and keeps a tap that was already waiting.
using AFX_QUEUE_MARK = unsigned long long;
AFX_QUEUE_MARK AfxQueueMark();
int AfxDiscardPostedSince(AFX_QUEUE_MARK mark, UINT filterMin, UINT filterMax);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Waits for a message; FALSE for WM_QUIT, -1 for a filter window that does not exist.
// hwnd null: every message of the thread; (HWND)-1: only messages posted to the thread itself.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
void PostQuitMessage(int exitCode);

// Timers of the calling thread's windows (or of the thread itself when hwnd is null, in which
// case the returned id is a new one). An elapse below USER_TIMER_MINIMUM is raised to it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc);
BOOL KillTimer(HWND hwnd, UINT_PTR idEvent);

// The same name (compared without regard to letter case) always gives the same number, from
// 0xC000 to 0xFFFF; 0 for an empty name or when the range is used up.
UINT RegisterWindowMessage(LPCTSTR name);
