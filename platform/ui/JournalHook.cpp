/*
 * Records input messages as events and plays such events back as posted messages. Both hooks live
 * in one shared CJournal. Recording runs through OnInput, set as the input tap, which turns a
 * message into an EVENTMSG; playback runs through PlaybackTick, which asks the hook for an event
 * and has PostEvent turn it back into a message. The two conversions must stay mirror images.
 */
#include "ui/JournalHook.h"

#include "core/Thread.h"
#include "ui/Wnd.h"

#include <mutex>

namespace
{
struct CJournal
{
    HOOKPROC record = nullptr;
    HOOKPROC playback = nullptr;
    UINT_PTR timer = 0;
    bool posting = false; // playback is posting an event
};

CJournal& Journal()
{
    static CJournal journal;
    return journal;
}

// The tokens the hook handles stand for.
HHOOK RecordToken()
{
    return reinterpret_cast<HHOOK>(static_cast<UINT_PTR>(0x10));
}
HHOOK PlaybackToken()
{
    return reinterpret_cast<HHOOK>(static_cast<UINT_PTR>(0x11));
}

bool IsStylus(UINT message)
{
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}

// Sign-extends a coordinate, which is negative left of or above the window: 0xFFF6 becomes -10.
short SignedWord(DWORD value)
{
    return static_cast<short>(value & 0xFFFF);
}

void OnInput(const MSG& msg)
{
    CJournal& j = Journal();
    // Messages that arrive while PostEvent is posting come from playback and are not recorded.
    if (!j.record || j.posting)
        return;
    EVENTMSG event{};
    event.message = msg.message;
    event.time = msg.time;
    event.hwnd = msg.hwnd;
    if (IsStylus(msg.message))
    {
        POINT pt{SignedWord(static_cast<DWORD>(msg.lParam)),
                 SignedWord(static_cast<DWORD>(msg.lParam) >> 16)};
        ::ClientToScreen(msg.hwnd, &pt);
        event.paramL = static_cast<UINT>(pt.x);
        event.paramH = static_cast<UINT>(pt.y);
    }
    else
    {
        // The scan code moves from bits 16-23 of lParam to bits 8-15: key 0x41 with lParam
        // 0x001E0001 gives paramL 0x1E41 and paramH 1. PostEvent reverses this.
        event.paramL =
            static_cast<UINT>((msg.wParam & 0xFF) | (((static_cast<DWORD>(msg.lParam) >> 16) & 0xFF) << 8));
        event.paramH = static_cast<UINT>(static_cast<DWORD>(msg.lParam) & 0x7FFF);
    }
    j.record(HC_ACTION, 0, reinterpret_cast<LPARAM>(&event));
}

void PostEvent(const EVENTMSG& event)
{
    CJournal& j = Journal();
    HWND target = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    if (IsStylus(event.message))
    {
        POINT pt{static_cast<LONG>(static_cast<int>(event.paramL)),
                 static_cast<LONG>(static_cast<int>(event.paramH))};
        target = ::GetCapture();
        if (!target)
            target = ::WindowFromPoint(pt);
        if (!target)
            return;
        ::ScreenToClient(target, &pt);
        lParam = MAKELPARAM(pt.x, pt.y);
        // Moves are replayed with the button held, as a drag; a button-up carries no such flag.
        if (event.message == WM_LBUTTONDOWN || event.message == WM_MOUSEMOVE ||
            event.message == WM_LBUTTONDBLCLK)
            wParam = MK_LBUTTON;
    }
    else
    {
        // Playback is input only: a window message of any other number is never posted.
        if (event.message < WM_KEYFIRST || event.message > WM_KEYLAST)
            return;
        target = ::GetFocus();
        if (!target)
            target = ::GetActiveWindow();
        if (!target)
            return;
        wParam = event.paramL & 0xFF;
        lParam = static_cast<LPARAM>((event.paramH & 0x7FFF) | (((event.paramL >> 8) & 0xFF) << 16));
        // Bits 30 and 31 mark a key that was down and is now released; the event does not store
        // them.
        if (event.message == WM_KEYUP || event.message == WM_SYSKEYUP)
            lParam |= static_cast<LPARAM>(0xC0000000u);
    }
    j.posting = true;
    ::PostMessage(target, event.message, wParam, lParam);
    j.posting = false;
}

// Feeds the next event when it is due. The next one is asked for once the thread has taken what
// is queued now (the tick comes again behind it), so that a key's character, which the thread's
// loop makes from the key, arrives before the event recorded after it.
void PlaybackTick(HWND, UINT, UINT_PTR, DWORD)
{
    CJournal& j = Journal();
    if (!j.playback)
        return;
    // The hook may remove itself during any call, so its address is kept and compared before
    // HC_SKIP is sent.
    HOOKPROC proc = j.playback;
    EVENTMSG event{};
    // A positive answer means the event is not due; nothing is posted and the next timer tick asks
    // again.
    if (proc(HC_GETNEXT, 0, reinterpret_cast<LPARAM>(&event)) > 0)
        return;
    PostEvent(event);
    if (j.playback == proc)
        proc(HC_SKIP, 0, 0);
    // The hook may have ended playback during HC_SKIP; otherwise a timer message is queued at
    // once, without waiting for the next period.
    if (j.playback)
        ::PostThreadMessage(::GetCurrentThreadId(), WM_TIMER, j.timer,
                            reinterpret_cast<LPARAM>(PlaybackTick));
}
} // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD)
{
    CJournal& j = Journal();
    if (!proc)
        return nullptr;
    if (idHook == WH_JOURNALRECORD)
    {
        if (j.record)
            return nullptr;
        j.record = proc;
        AfxSetInputTap(OnInput);
        return RecordToken();
    }
    if (idHook == WH_JOURNALPLAYBACK)
    {
        if (j.playback)
            return nullptr;
        // The timer comes first, so if it cannot be set the playback slot stays free.
        j.timer = ::SetTimer(nullptr, 0, AFX_JOURNAL_TICK, PlaybackTick);
        if (!j.timer)
            return nullptr;
        j.playback = proc;
        return PlaybackToken();
    }
    return nullptr;
}

BOOL UnhookWindowsHookEx(HHOOK hook)
{
    CJournal& j = Journal();
    // Tokens are fixed values, so one counts only while a hook of its kind is installed; a second
    // unhook returns FALSE.
    if (hook == RecordToken() && j.record)
    {
        j.record = nullptr;
        AfxSetInputTap(nullptr);
        return TRUE;
    }
    if (hook == PlaybackToken() && j.playback)
    {
        // With playback cleared, a tick still in the queue returns without calling the hook.
        j.playback = nullptr;
        ::KillTimer(nullptr, j.timer);
        j.timer = 0;
        return TRUE;
    }
    return FALSE;
}
