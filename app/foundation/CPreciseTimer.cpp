/*
 * Runs a periodic timer on a worker thread that sends WM_PRECISE_TIMER to a window. Start stores
 * the settings in the Shared block, creates the worker on first use and signals the start event;
 * the worker then waits on the stop and quit events, and each timeout of that wait is a tick. The
 * time a tick took, measured with ReadClock, shortens the next wait. Stop only sends the worker
 * back to wait for another start, while the destructor signals quit. The worker holds its own
 * reference to Shared and closes the events when it ends, so it can outlive the timer object.
 */
#include "foundation/CPreciseTimer.h"

#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "ui/Wnd.h"

#include <atomic>
#include <mutex>

// The lock guards interval, hWnd and observer, which change while the worker runs. The id and the
// event handles are set in the constructor, before a worker exists, and stay as they are.
struct CPreciseTimer::Shared
{
    std::mutex lock;
    DWORD interval = 0;
    HWND hWnd = nullptr;
    int id = 0;
    HANDLE start = nullptr;
    HANDLE stop = nullptr;
    HANDLE quit = nullptr;
    CPreciseTimer::WaitObserver observer;
};

namespace
{
std::atomic<LONG> g_lastTimerId{0};
// The last reading, common to all timers; ReadClock replaces it atomically.
std::atomic<DWORD> g_lastClock{0};
const UINT g_queueChecker = RegisterWindowMessage(L"QNV Precise Timer Queue Checker");
} // namespace

void CPreciseTimer::SetWaitObserver(WaitObserver observer)
{
    std::lock_guard<std::mutex> guard(m_shared->lock);
    m_shared->observer = std::move(observer);
}

UINT CPreciseTimer::GetQueueCheckerMessage()
{
    return g_queueChecker;
}

// Takes a tick count and the previous reading, stores the new reading in last and returns it,
// raised if the counter has just wrapped.
DWORD CPreciseTimer::CorrectClock(DWORD now, DWORD& last)
{
    const DWORD hour = 3600000u;
    // Folds a count from the upper half back by 2^31 - 1 unless it follows last within an hour:
    // with last 0, a count of 0x80000010 becomes 0x11.
    if ((last >= 0x80000000u || now >= 0x80000000u) && now - last > hour)
        now -= 0x7FFFFFFFu;
    DWORD correction = 0;
    // A count that fell but lies within an hour past the wrap at 2^31 - 1 is raised: last
    // 0x7FFFFFF0 and now 0x10 return 0x8000000F, 31 ms after last. The stored reading stays 0x10.
    if (now < last && now + 0x7FFFFFFFu - last < hour)
        correction = 0x7FFFFFFFu;
    last = now;
    return now + correction;
}

DWORD CPreciseTimer::ReadClock()
{
    // One reading shared by every timer thread: read, correct and store as one step.
    DWORD last = g_lastClock.load();
    for (;;)
    {
        // CorrectClock works on a copy, since last must keep the value the exchange compares with.
        // If another thread stored first, the exchange loads its value into last and the loop
        // corrects again from there.
        DWORD updated = last;
        DWORD result = CorrectClock(GetTickCount(), updated);
        if (g_lastClock.compare_exchange_weak(last, updated))
            return result;
    }
}

CPreciseTimer::CPreciseTimer()
{
    // The start event resets itself, so one Start wakes the worker once. Stop and quit stay set
    // until reset, because the worker may test them after a message and must still find them set
    // at its next wait.
    m_hStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hQuitEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_nTimerId = ++g_lastTimerId;
    m_shared = std::make_shared<Shared>();
    m_shared->id = m_nTimerId;
    m_shared->start = m_hStartEvent;
    m_shared->stop = m_hStopEvent;
    m_shared->quit = m_hQuitEvent;
}

CPreciseTimer::~CPreciseTimer()
{
    // Taking the lock here waits for an observer call in progress, so none runs after this line.
    SetWaitObserver(nullptr);
    Stop();
    if (m_hQuitEvent)
        SetEvent(m_hQuitEvent);
    if (!m_pThread)
    {
        // No worker ever ran: the events are ours to close. Otherwise the worker closes them.
        if (m_hStartEvent)
            CloseHandle(m_hStartEvent);
        if (m_hStopEvent)
            CloseHandle(m_hStopEvent);
        if (m_hQuitEvent)
            CloseHandle(m_hQuitEvent);
    }
}

int CPreciseTimer::Start(CWnd* pWnd, int intervalMs)
{
    return Start(pWnd ? pWnd->GetSafeHwnd() : nullptr, intervalMs);
}

int CPreciseTimer::Start(HWND hWnd, int intervalMs)
{
    if (m_bRunning)
        return m_nTimerId;
    if (!hWnd || intervalMs <= 0 || !m_hStartEvent || !m_hStopEvent || !m_hQuitEvent)
        return 0;
    m_nInterval = intervalMs;
    {
        // The settings are stored before the start event is set, so the worker finds them when it
        // wakes.
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_shared->interval = static_cast<DWORD>(intervalMs);
        m_shared->hWnd = hWnd;
    }
    if (!m_pThread)
    {
        // The worker gets its own reference on the heap, which ThreadProc copies and deletes; if
        // no thread starts, it is deleted here.
        auto* param = new std::shared_ptr<Shared>(m_shared);
        m_pThread = AfxBeginThread(&CPreciseTimer::ThreadProc, param, THREAD_PRIORITY_ABOVE_NORMAL, 65535);
        if (!m_pThread)
        {
            delete param;
            return 0;
        }
    }
    m_bRunning = true;
    // Stop is cleared before start is set; otherwise the woken worker could find the old stop and
    // leave its tick loop at once.
    ResetEvent(m_hStopEvent);
    SetEvent(m_hStartEvent);
    return m_nTimerId;
}

void CPreciseTimer::Stop()
{
    if (m_hStopEvent && m_bRunning)
    {
        // Withdraws a start the worker has not yet taken. Stop does not wait, so a tick already
        // being sent can still finish after it returns.
        ResetEvent(m_hStartEvent);
        SetEvent(m_hStopEvent);
        m_bRunning = false;
    }
}

UINT CPreciseTimer::ThreadProc(void* param)
{
    std::shared_ptr<Shared> shared = *static_cast<std::shared_ptr<Shared>*>(param);
    delete static_cast<std::shared_ptr<Shared>*>(param);
    const HANDLE start = shared->start;
    const HANDLE stop = shared->stop;
    const HANDLE quit = shared->quit;
    DWORD handlerTime = 0;
    bool ending = false;
    while (!ending)
    {
        const HANDLE startOrQuit[2] = {start, quit};
        // Anything but the start event, be it quit or a failed wait, ends the thread.
        if (WaitForMultipleObjects(2, startOrQuit, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        bool ticked = false;
        for (;;)
        {
            // The settings of the latest Start, read before each wait: a Stop and a Start that both
            // come while a tick is handled leave the stop event reset, so this loop goes on, and
            // must go on with the interval and window that Start gave. The observer is called under
            // the same lock, so that once SetWaitObserver (or the timer's destructor) has returned,
            // the observer it replaced is never called again.
            DWORD interval;
            HWND hWnd;
            int id;
            DWORD wait;
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                interval = shared->interval;
                hWnd = shared->hWnd;
                id = shared->id;
                // An interval of 200 and a tick of 50 give a wait of 150; a tick of 200 or more
                // gives 1, as the unsigned subtraction must not go below zero.
                wait = interval > handlerTime ? interval - handlerTime : 1;
                if (ticked && shared->observer)
                    shared->observer(handlerTime, wait);
            }
            ticked = false;
            const HANDLE stopOrQuit[2] = {stop, quit};
            const DWORD result = WaitForMultipleObjects(2, stopOrQuit, FALSE, wait);
            if (result == WAIT_OBJECT_0)
                break;
            if (result != WAIT_TIMEOUT)
            {
                ending = true;
                break;
            }
            // While the window is gone the worker keeps waiting its interval, until a stop or
            // quit.
            if (!::IsWindow(hWnd))
                continue;
            // Taken before the checker message, so the time the window needs to get to it counts
            // as part of the tick.
            const DWORD t0 = ReadClock();
            ::SendMessage(hWnd, g_queueChecker, 0, 0);
            // The timer may have been stopped or destroyed while the window handled the checker
            // message. The tick is then dropped, and the wait at the top of the loop sees the same
            // event.
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 ||
                WaitForSingleObject(quit, 0) == WAIT_OBJECT_0)
                continue;
            ::SendMessage(hWnd, WM_PRECISE_TIMER, static_cast<WPARAM>(id), 0);
            handlerTime = ReadClock() - t0;
            ticked = true;
            // After a tick longer than its interval the next wait is only 1 ms, so this pause
            // leaves the window time for other messages.
            if (handlerTime > interval)
                Sleep(10);
        }
    }
    CloseHandle(start);
    CloseHandle(stop);
    CloseHandle(quit);
    return 1;
}
