/*
 * Keeps a registry of threads and window ids under one lock, WaitLock, and moves messages between
 * them. Posts are added to the owner thread's state and wake it; Retrieve, behind GetMessage and
 * PeekMessage, picks the next message there and makes quit, paint and timer messages only at the
 * moment of reading. Sends from another thread wait in a separate list until the owner runs the
 * procedure and marks them done. Window procedures, timer procedures and the input tap are called
 * with the lock released, because they may call back into these functions and the lock is not
 * recursive.
 */
#include "core/Messages.h"

#include "core/ThreadState.h"

#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <unordered_map>

DWORD GetCurrentThreadId();

namespace
{
// What the registry holds for one window id. The owner is set at registration and decides whose
// queue gets the window's messages; the procedure and user pointer can be replaced later, so they
// are read afresh for each delivery.
struct WindowEntry
{
    DWORD owner = 0;
    WINDOWIDPROC proc = nullptr;
    void* user = nullptr;
    DWORD process = 0; // the program the window belongs to when it stands for another's; 0: this one
};

// Live threads and windows; guarded by WaitLock. Never destroyed, as threads may outlive main.
struct Registry
{
    std::unordered_map<DWORD, std::shared_ptr<CThreadState>> threads;
    std::unordered_map<DWORD, WindowEntry> windows;
    // Ids go up in steps of 4 from here, so the first two windows get 0x10000 and 0x10004.
    DWORD nextWindowId = 0x00010000;
    UINT_PTR nextTimerId = 1;
};

Registry& Reg()
{
    static Registry* registry = new Registry;
    return *registry;
}

// Holds the calling thread's reference to its state; being thread_local, its destructor runs the
// clean-up when the thread exits.
struct ThreadHolder
{
    std::shared_ptr<CThreadState> state;
    ~ThreadHolder() { EndCurrentThreadState(); }
};

thread_local ThreadHolder t_holder;

// Callers hold WaitLock. The pointer is good only until the lock is released, since another thread
// may then erase the entry, so callers copy out what they need first.
const WindowEntry* FindWindowEntry(HWND hwnd)
{
    auto found = Reg().windows.find(IdFromHwnd(hwnd));
    return found == Reg().windows.end() ? nullptr : &found->second;
}

// Applies the window and number filters of GetMessage and PeekMessage. A null filter accepts any
// window, and the handle value -1 accepts only messages without a window.
bool Matches(const MSG& msg, HWND filter, UINT filterMin, UINT filterMax)
{
    if (filter == reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)))
    {
        if (msg.hwnd)
            return false;
    }
    else if (filter && msg.hwnd != filter)
    {
        return false;
    }
    // A range of 0 to 0 means no number filter. Otherwise both ends count: 0x0100 to 0x0108 takes
    // a WM_CHAR (0x0102) and leaves a WM_TIMER (0x0113).
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageClock();
    return msg;
}

// The input tap, its thread and the input posted to other threads that it has not seen yet
// (WaitLock guards them).
AFX_INPUT_TAP g_inputTap = nullptr;
DWORD g_inputTapThread = 0;
std::deque<MSG> g_inputTapPending;
// Set while TranslateMessage posts the character of a key.
thread_local bool t_translating = false;

// Finds the next message for the calling thread: 1 with a message, 0 when none is there and
// wait is false, -1 for a filter window that does not exist.
int Retrieve(MSG* out, HWND filter, UINT filterMin, UINT filterMax, UINT remove, bool wait)
{
    std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
    // Held for the whole search and given up only while waiting or while outside code runs. After
    // each such gap the loop starts again from the top, since any of the lists may have changed.
    std::unique_lock<std::mutex> lock(WaitLock());
    if (filter && filter != reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)) && !FindWindowEntry(filter))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    const bool removeIt = (remove & PM_REMOVE) != 0;
    for (;;)
    {
        if (g_inputTap && self->m_id == g_inputTapThread && !g_inputTapPending.empty())
        {
            // The waiting input is swapped into a local list so that the tap can run unlocked
            // while other threads add to the shared one. This step comes before the posted
            // messages, so the tap sees input before this thread reads it.
            std::deque<MSG> pending;
            pending.swap(g_inputTapPending);
            AFX_INPUT_TAP tap = g_inputTap;
            lock.unlock();
            for (const MSG& msg : pending)
                tap(msg);
            lock.lock();
            continue;
        }
        if (!self->m_sent.empty())
        {
            DispatchSentMessages(lock, *self);
            continue;
        }
        // The first match from the front is taken, which keeps posting order among the messages
        // that pass the filter; those that do not pass stay where they are.
        for (auto it = self->m_posted.begin(); it != self->m_posted.end(); ++it)
        {
            if (Matches(it->msg, filter, filterMin, filterMax))
            {
                *out = it->msg;
                if (removeIt)
                    self->m_posted.erase(it);
                return 1;
            }
        }
        // Quit is a flag rather than a queue entry, so it comes up only when no posted message
        // matches. Reading it without PM_REMOVE leaves the flag set for the next read.
        if (self->m_quit)
        {
            *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(self->m_quitCode), 0);
            if (removeIt)
                self->m_quit = false;
            return 1;
        }
        // Nothing is removed here even with PM_REMOVE: the window marked earliest is reported at
        // each such read until SetWindowIdNeedsPaint clears its mark.
        for (HWND hwnd : self->m_paintPending)
        {
            if (Matches(MakeMsg(hwnd, WM_PAINT, 0, 0), filter, filterMin, filterMax))
            {
                *out = MakeMsg(hwnd, WM_PAINT, 0, 0);
                return 1;
            }
        }
        const auto now = CoreClock::now();
        CThreadTimer* due = nullptr;
        // Becomes the earliest expiry still ahead among the timers that pass the filter, which
        // limits the wait below. Timers that the filter rejects do not wake the thread.
        auto next = CoreClock::time_point::max();
        for (CThreadTimer& timer : self->m_timers)
        {
            if (!Matches(MakeMsg(timer.hwnd, WM_TIMER, 0, 0), filter, filterMin, filterMax))
                continue;
            if (timer.due <= now)
            {
                // Of several expired timers the one that has waited longest goes first, so a short
                // timer cannot keep the others from being reported.
                if (!due || timer.due < due->due)
                    due = &timer;
            }
            else
            {
                next = std::min(next, timer.due);
            }
        }
        if (due)
        {
            *out = MakeMsg(due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
            if (removeIt)
            {
                // Expiries missed while the thread was busy collapse into this one message; the
                // timer keeps its rhythm.
                const auto period = std::chrono::milliseconds(due->elapse);
                // With a period of 100 ms, a timer due at 1000 and read at 1350 moves on to 1400.
                // Adding whole periods, instead of counting from now, keeps it on its original
                // beat.
                while (due->due <= now)
                    due->due += period;
            }
            return 1;
        }
        if (!wait)
            return 0;
        // Both waits release the lock while asleep. Posts, sends, new paint marks and input for
        // the tap all notify m_wake, and the loop then looks at everything again, so a wake-up
        // without cause does no harm.
        if (next == CoreClock::time_point::max())
            self->m_wake.wait(lock);
        else
            self->m_wake.wait_until(lock, next);
    }
}

// Removes a window's queued messages and timers from its owner's queue (WaitLock held).
void PurgeWindow(CThreadState& owner, HWND hwnd)
{
    auto& posted = owner.m_posted;
    posted.erase(std::remove_if(posted.begin(), posted.end(),
                                [hwnd](const CPostedMessage& entry) { return entry.msg.hwnd == hwnd; }),
                 posted.end());
    auto& paint = owner.m_paintPending;
    paint.erase(std::remove(paint.begin(), paint.end(), hwnd), paint.end());
    auto& timers = owner.m_timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [hwnd](const CThreadTimer& timer) { return timer.hwnd == hwnd; }),
                 timers.end());
}
} // namespace

// Milliseconds of CoreClock cut to 32 bits, so the value wraps to 0 after about 49.7 days.
// Unsigned subtraction of two such times still gives the right distance across one wrap.
DWORD MessageClock()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(CoreClock::now().time_since_epoch()).count());
}

CThreadState& CurrentThreadState()
{
    return *CurrentThreadStatePtr();
}

// Takes WaitLock on a thread's first call, so it must not be called with that lock held. Later
// calls return the reference kept in t_holder without locking.
std::shared_ptr<CThreadState> CurrentThreadStatePtr()
{
    if (!t_holder.state)
    {
        const DWORD id = GetCurrentThreadId();
        std::lock_guard<std::mutex> guard(WaitLock());
        // PrepareThreadState may have made the state already; taking over that one keeps the
        // messages posted to the thread before it first got here.
        auto& slot = Reg().threads[id];
        if (!slot)
            slot = std::make_shared<CThreadState>(id);
        t_holder.state = slot;
    }
    return t_holder.state;
}

// Callers hold WaitLock. The shared pointer keeps the state alive even if the thread ends and
// leaves the registry meanwhile.
std::shared_ptr<CThreadState> FindThreadState(DWORD threadId)
{
    auto found = Reg().threads.find(threadId);
    return found == Reg().threads.end() ? nullptr : found->second;
}

// Makes the queue of a thread ahead of its first use of messages, so that PostThreadMessage to its
// id succeeds from then on. An existing state is kept as it is.
void PrepareThreadState(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    auto& slot = Reg().threads[threadId];
    if (!slot)
        slot = std::make_shared<CThreadState>(threadId);
}

// Drops only the registry's reference: later posts to the id fail, while a holder of the state can
// go on using it. No waiting sender is answered here; EndCurrentThreadState does that.
void DiscardThreadState(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    Reg().threads.erase(threadId);
}

void EndCurrentThreadState()
{
    // Moving the reference out leaves the holder empty, so a second call, such as the one from the
    // holder's destructor after an explicit call, returns at once.
    std::shared_ptr<CThreadState> self = std::move(t_holder.state);
    if (!self)
        return;
    std::lock_guard<std::mutex> guard(WaitLock());
    self->m_ended = true;
    // Senders waiting for this thread get 0, as for a window that went away.
    for (auto& sent : self->m_sent)
    {
        sent->result = 0;
        sent->done = true;
        sent->sender->m_wake.notify_all();
    }
    self->m_sent.clear();
    self->m_posted.clear();
    self->m_timers.clear();
    self->m_paintPending.clear();
    // The thread's windows go with it. Sends and posts to them then fail as for an unknown handle
    // instead of waiting for a thread that no longer reads.
    for (auto it = Reg().windows.begin(); it != Reg().windows.end();)
    {
        if (it->second.owner == self->m_id)
            it = Reg().windows.erase(it);
        else
            ++it;
    }
    AbandonOwnedMutexes(*self);
    Reg().threads.erase(self->m_id);
}

// Runs the messages sent to this thread, oldest first, until none is left. It is entered and left
// with the lock held, also when a procedure throws.
void DispatchSentMessages(std::unique_lock<std::mutex>& lock, CThreadState& thread)
{
    while (!thread.m_sent.empty())
    {
        // The message leaves the list before its procedure runs. Otherwise a procedure that itself
        // calls GetMessage or SendMessage would come back here and handle the same message again.
        std::shared_ptr<CSentMessage> sent = thread.m_sent.front();
        thread.m_sent.pop_front();
        // The window is looked up at delivery, not when the message was sent: a replaced procedure
        // takes effect for waiting messages, and a window that is gone by now gives the result 0.
        const WindowEntry* entry = FindWindowEntry(sent->hwnd);
        const WINDOWIDPROC proc = entry ? entry->proc : nullptr;
        void* const user = entry ? entry->user : nullptr;
        LRESULT result = 0;
        if (proc)
        {
            lock.unlock();
            try
            {
                result = proc(user, sent->hwnd, sent->message, sent->wParam, sent->lParam);
            }
            catch (...)
            {
                // The sender is released before the exception goes on; it sleeps until done is set
                // and would otherwise never wake.
                lock.lock();
                sent->done = true;
                sent->sender->m_wake.notify_all();
                throw;
            }
            lock.lock();
        }
        sent->result = result;
        sent->done = true;
        sent->sender->m_wake.notify_all();
    }
}

HWND RegisterWindowId(WINDOWIDPROC proc, void* user)
{
    if (!proc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Read before the lock is taken, because CurrentThreadState may need that lock itself.
    const DWORD owner = CurrentThreadState().m_id;
    std::lock_guard<std::mutex> guard(WaitLock());
    Registry& reg = Reg();
    DWORD id = reg.nextWindowId;
    // Skips 0, the null handle, all ones, the 32-bit form of the -1 filter, and ids still in use.
    // The last two checks matter once the counter has wrapped: after 0xFFFFFFFC comes 0, which is
    // passed over for 4.
    while (id == 0 || id == 0xFFFFFFFFu || reg.windows.count(id))
        id += 4;
    reg.nextWindowId = id + 4;
    reg.windows.emplace(id, WindowEntry{owner, proc, user});
    return HwndFromId(id);
}

BOOL UnregisterWindowId(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    auto found = Reg().windows.find(IdFromHwnd(hwnd));
    if (found == Reg().windows.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The owner is copied before the erase, which makes the found entry invalid. Sent messages are
    // not purged; DispatchSentMessages finds no window for them and answers 0.
    const DWORD owner = found->second.owner;
    Reg().windows.erase(found);
    if (auto state = FindThreadState(owner))
        PurgeWindow(*state, hwnd);
    return TRUE;
}

BOOL SetWindowIdProc(HWND hwnd, WINDOWIDPROC proc, void* user)
{
    if (!proc)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    auto found = Reg().windows.find(IdFromHwnd(hwnd));
    if (found == Reg().windows.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    found->second.proc = proc;
    found->second.user = user;
    return TRUE;
}

BOOL SetWindowIdNeedsPaint(HWND hwnd, BOOL needsPaint)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    const WindowEntry* entry = FindWindowEntry(hwnd);
    std::shared_ptr<CThreadState> owner = entry ? FindThreadState(entry->owner) : nullptr;
    if (!owner)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto& paint = owner->m_paintPending;
    auto found = std::find(paint.begin(), paint.end(), hwnd);
    // A window stands in the list at most once, so marking it again neither moves it nor wakes the
    // owner.
    if (needsPaint && found == paint.end())
    {
        paint.push_back(hwnd);
        owner->m_wake.notify_all();
    }
    else if (!needsPaint && found != paint.end())
    {
        paint.erase(found);
    }
    return TRUE;
}

void* GetWindowIdUser(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    const WindowEntry* entry = FindWindowEntry(hwnd);
    return entry ? entry->user : nullptr;
}

BOOL IsWindow(HWND hwnd)
{
    if (!hwnd)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    return FindWindowEntry(hwnd) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    DWORD owner = 0;
    DWORD process = 0;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (const WindowEntry* entry = FindWindowEntry(hwnd))
        {
            owner = entry->owner;
            process = entry->process;
        }
    }
    // For a handle that is no window *processId is left as it was, so callers must look at the
    // returned thread id first.
    if (owner && processId)
        *processId = process ? process : static_cast<DWORD>(getpid());
    return owner;
}

BOOL SetWindowIdProcessId(HWND hwnd, DWORD processId)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    auto& windows = Reg().windows;
    auto it = windows.find(IdFromHwnd(hwnd));
    if (it == windows.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Storing 0 makes the window count as this program's again.
    it->second.process = processId;
    return TRUE;
}

namespace
{
// Appends a posted message unless the queue holds its limit already. Callers hold WaitLock.
BOOL Enqueue(CThreadState& target, const MSG& msg)
{
    if (target.m_posted.size() >= kPostedMessageLimit)
    {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    // Each post uses up one mark, so marks rise along the queue and tell earlier posts from later
    // ones.
    target.m_posted.push_back(CPostedMessage{msg, target.m_nextMark++});
    target.m_wake.notify_all();
    return TRUE;
}
} // namespace

BOOL AfxIsInputMessage(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Returns the mark that the next post to this thread will get. If that is 7, the messages queued
// so far have marks up to 6, and a comparison with >= 7 finds just the later ones.
AFX_QUEUE_MARK AfxQueueMark()
{
    CThreadState& self = CurrentThreadState();
    std::lock_guard<std::mutex> guard(WaitLock());
    return self.m_nextMark;
}

int AfxDiscardPostedSince(AFX_QUEUE_MARK mark, UINT filterMin, UINT filterMax)
{
    CThreadState& self = CurrentThreadState();
    std::lock_guard<std::mutex> guard(WaitLock());
    auto& posted = self.m_posted;
    const auto kept =
        std::remove_if(posted.begin(), posted.end(),
                       [&](const CPostedMessage& p) {
                           // Both ends of the number range count, and unlike in Matches a range of
                           // 0 to 0 means only message 0 here.
                           return p.mark >= mark && p.msg.message >= filterMin && p.msg.message <= filterMax;
                       });
    const int removed = static_cast<int>(posted.end() - kept);
    posted.erase(kept, posted.end());
    return removed;
}

void AfxSetInputTap(AFX_INPUT_TAP tap)
{
    // The calling thread becomes the tap's thread. Input still waiting for the former tap is
    // dropped, so a new tap sees only what is posted after this call.
    const DWORD self = CurrentThreadState().m_id;
    std::lock_guard<std::mutex> guard(WaitLock());
    g_inputTap = tap;
    g_inputTapThread = tap ? self : 0;
    g_inputTapPending.clear();
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without a window the message goes to the calling thread's own queue, and the tap is not
    // shown it even if it is input.
    if (!hwnd)
        return PostThreadMessage(CurrentThreadState().m_id, message, wParam, lParam);
    AFX_INPUT_TAP tapNow = nullptr;
    MSG msg = MakeMsg(hwnd, message, wParam, lParam);
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        const WindowEntry* entry = FindWindowEntry(hwnd);
        std::shared_ptr<CThreadState> owner = entry ? FindThreadState(entry->owner) : nullptr;
        if (!owner)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // A post refused by a full queue returns here, so the tap sees only input that was really
        // queued.
        if (!Enqueue(*owner, msg))
            return FALSE;
        // Input entering a queue is shown to the input tap on the tap's own thread: at once when
        // posted there, else when that thread next reads its queue.
        if (g_inputTap && AfxIsInputMessage(message) && !t_translating)
        {
            if (GetCurrentThreadId() == g_inputTapThread)
                tapNow = g_inputTap;
            else if (std::shared_ptr<CThreadState> tapThread = FindThreadState(g_inputTapThread))
            {
                g_inputTapPending.push_back(msg);
                tapThread->m_wake.notify_all();
            }
        }
    }
    // Called after the lock is released, with the message already in its owner's queue.
    if (tapNow)
        tapNow(msg);
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    std::shared_ptr<CThreadState> target = FindThreadState(threadId);
    if (!target)
    {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return Enqueue(*target, MakeMsg(nullptr, message, wParam, lParam));
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The sender needs a state of its own, since its m_wake is what the receiver signals when the
    // message has been handled.
    std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
    std::unique_lock<std::mutex> lock(WaitLock());
    const WindowEntry* entry = FindWindowEntry(hwnd);
    if (!entry)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // On the owner thread the procedure runs at once as a plain call, ahead of anything queued.
    // Waiting here instead would block the only thread able to answer.
    if (entry->owner == self->m_id)
    {
        const WINDOWIDPROC proc = entry->proc;
        void* const user = entry->user;
        lock.unlock();
        return proc(user, hwnd, message, wParam, lParam);
    }
    std::shared_ptr<CThreadState> target = FindThreadState(entry->owner);
    if (!target)
        return 0;
    // Shared by the sender and the receiver's list, so it lives until both have finished with it.
    auto sent = std::make_shared<CSentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    target->m_sent.push_back(sent);
    target->m_wake.notify_all();
    // While waiting, handle what others send to this thread, so that two threads sending to each
    // other both make progress.
    while (!sent->done)
    {
        if (!self->m_sent.empty())
        {
            DispatchSentMessages(lock, *self);
            continue;
        }
        self->m_wake.wait(lock);
    }
    // Done and result are written under the lock, which is held again here, so the result is
    // complete.
    return sent->result;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const int found = Retrieve(msg, hwnd, filterMin, filterMax, PM_REMOVE, true);
    if (found < 0)
        return -1;
    // Tests the message number rather than the quit flag, so a WM_QUIT that was posted like any
    // other message also gives FALSE.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A filter window that does not exist gives FALSE just like an empty queue; only the last
    // error tells them apart. WM_QUIT counts as a message and gives TRUE.
    return Retrieve(msg, hwnd, filterMin, filterMax, removeMsg, false) == 1 ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    WPARAM character = 0;
    switch (msg->wParam)
    {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        // For these keys the key code is also the character code: VK_RETURN, 0x0D, becomes a
        // WM_CHAR with 0x0D. Other keys yield no character here.
        character = msg->wParam;
        break;
    default:
        return FALSE;
    }
    const UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // A character made from a key is not input of its own: the input tap saw the key.
    t_translating = true;
    // The character goes to the end of the queue, behind messages posted since the key. A full
    // queue or a window already gone makes the result FALSE.
    const BOOL posted = PostMessage(msg->hwnd, charMessage, character, msg->lParam);
    t_translating = false;
    return posted;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    // Timers without a procedure carry 0 in lParam and go on to the window's own procedure below.
    if (msg->message == WM_TIMER && msg->lParam != 0)
    {
        // Only a timer procedure that a live timer of this thread named is called: the message
        // parameter is never trusted as a code address.
        TIMERPROC proc = nullptr;
        {
            std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
            std::lock_guard<std::mutex> guard(WaitLock());
            for (const CThreadTimer& timer : self->m_timers)
                if (timer.hwnd == msg->hwnd && timer.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(timer.proc) == msg->lParam)
                    proc = timer.proc;
        }
        // A timer killed after its message was read is no longer in the list, so its procedure is
        // not called and the message ends here.
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, MessageClock());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    WINDOWIDPROC proc = nullptr;
    void* user = nullptr;
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (const WindowEntry* entry = FindWindowEntry(msg->hwnd))
        {
            proc = entry->proc;
            user = entry->user;
        }
    }
    if (!proc)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return proc(user, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
    std::lock_guard<std::mutex> guard(WaitLock());
    // No wake-up is needed, since the flag belongs to the calling thread, the one that reads it. A
    // second call before the quit is read replaces the exit code.
    self->m_quit = true;
    self->m_quitCode = exitCode;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR idEvent, UINT elapse, TIMERPROC timerFunc)
{
    std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
    std::lock_guard<std::mutex> guard(WaitLock());
    if (hwnd)
    {
        const WindowEntry* entry = FindWindowEntry(hwnd);
        if (!entry)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Timers live in the state of the thread that sets them, and only the owner can dispatch
        // for its window, so another thread is refused.
        if (entry->owner != self->m_id)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    // The lower bound also keeps the period above zero, which the catch-up loop in Retrieve needs
    // in order to end.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto& timers = self->m_timers;
    auto existing =
        std::find_if(timers.begin(), timers.end(),
                     [&](const CThreadTimer& timer) { return timer.hwnd == hwnd && timer.id == idEvent; });
    // A known pair of window and id is restarted with the new period and procedure instead of
    // added twice. Without a window, id 0 always asks for a new timer.
    if (existing == timers.end() || (!hwnd && idEvent == 0))
    {
        if (!hwnd)
        {
            // A thread timer with an unknown id gets a new one.
            Registry& reg = Reg();
            do
            {
                idEvent = reg.nextTimerId++;
            } while (idEvent == 0 || std::any_of(timers.begin(), timers.end(),
                                                 [&](const CThreadTimer& timer)
                                                 { return !timer.hwnd && timer.id == idEvent; }));
        }
        timers.push_back(CThreadTimer{hwnd, idEvent, elapse, timerFunc, {}});
        // Adding to the list can invalidate iterators, so the new entry is found again from the
        // end.
        existing = timers.end() - 1;
    }
    existing->elapse = elapse;
    existing->proc = timerFunc;
    existing->due = CoreClock::now() + std::chrono::milliseconds(elapse);
    // 0 means failure to the caller, so a window timer with id 0 reports 1; the timer itself keeps
    // id 0, and KillTimer must be given 0.
    return idEvent != 0 ? idEvent : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR idEvent)
{
    std::shared_ptr<CThreadState> self = CurrentThreadStatePtr();
    std::lock_guard<std::mutex> guard(WaitLock());
    auto& timers = self->m_timers;
    auto found =
        std::find_if(timers.begin(), timers.end(),
                     [&](const CThreadTimer& timer) { return timer.hwnd == hwnd && timer.id == idEvent; });
    if (found == timers.end())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Timer messages are made only when the queue is read, so with the entry gone no expiry is
    // left behind in the queue.
    timers.erase(found);
    return TRUE;
}

UINT RegisterWindowMessage(LPCTSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A lock of its own suffices, since the names touch neither threads nor windows.
    static std::mutex* lock = new std::mutex;
    static auto* names = new std::vector<std::wstring>;
    std::wstring key(name);
    for (wchar_t& c : key)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    std::lock_guard<std::mutex> guard(*lock);
    auto found = std::find(names->begin(), names->end(), key);
    // The number is 0xC000 plus the place in the list, so the third name gets 0xC002. Names must
    // therefore never be removed or reordered.
    if (found != names->end())
        return 0xC000u + static_cast<UINT>(found - names->begin());
    // The list stops at 0x4000 names, whose last number is 0xFFFF. Names already known are found
    // above and still get their number when it is full.
    if (names->size() >= 0x4000)
    {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return 0;
    }
    names->push_back(std::move(key));
    return 0xC000u + static_cast<UINT>(names->size() - 1);
}
