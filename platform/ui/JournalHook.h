// Journal hooks: a record hook sees every stylus and key message that enters a queue of the
// program (real input from the display and injected input alike, through the core's input tap);
// a playback hook feeds recorded events into the program in their place, with their timing.
//
// Events carry screen coordinates for the stylus (paramL x, paramH y) and, for keys, the virtual
// key (or the character of WM_CHAR) in the low byte of paramL with the scan code above it and the
// repeat count in paramH. Playback asks its hook for the next event (HC_GETNEXT, which answers
// how many milliseconds to wait) on a 10 ms timer of the installing thread, posts the event to the
// window under the point (the capture window while one holds it) or to the focus window, and
// moves on with HC_SKIP; so an event arrives at most one timer tick after its time. While a
// playback hook is installed the events it posts are not shown to a record hook.
#pragma once

#include "core/Messages.h"

#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1

#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2

// The playback timer's period in milliseconds.
#define AFX_JOURNAL_TICK 10

struct EVENTMSG
{
    UINT message;
    UINT paramL;
    UINT paramH;
    DWORD time;
    HWND hwnd;
};
using PEVENTMSG = EVENTMSG*;

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

// Installs a journal hook for the calling thread (one of each kind at a time); null when another
// hook of that kind is installed or the kind is unknown.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE hmod, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
