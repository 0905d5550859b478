/*
 * Sends a periodic tick message from a worker thread. Start puts the interval and window into the
 * shared block under its mutex and sets the start event; the worker then waits, sends the tick
 * synchronously, and takes the time the window needed off the next wait. The stop event sends the
 * worker back to waiting for a start, and the quit event ends it. The first successful Start
 * creates the thread and later ones reuse it. Once it runs, the worker closes the event handles,
 * not the timer object.
 */
#include "gps/CPreciseTimer.h"

#include "core/KernelObject.h"
#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "core/Time.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
std::atomic<int> g_timerIds{0};
std::atomic<DWORD> g_lastClock{0};

} // namespace

namespace gps
{
struct CPreciseTimer::Shared
{
    std::mutex mutex;
    int interval = 0;
    HWND wnd = nullptr;
    int id = 0;
    HANDLE start = nullptr, stop = nullptr, quit = nullptr;
    CPreciseTimer::WaitObserver observer;
};

void CPreciseTimer::SetWaitObserver(WaitObserver observer)
{
    std::lock_guard<std::mutex> lock(m_Shared->mutex);
    m_Shared->observer = std::move(observer);
}

UINT CPreciseTimer::WorkerProc(LPVOID param)
{
    // Takes over the heap copy made by Start, so the shared block lives until the worker returns,
    // even if the timer is destroyed earlier.
    std::unique_ptr<std::shared_ptr<Shared>> shared(static_cast<std::shared_ptr<Shared>*>(param));
    Worker(*shared);
    return 1;
}

UINT CPreciseTimer::QueueCheckerMessage()
{
    static const UINT message = RegisterWindowMessage(L"QNV Precise Timer Queue Checker");
    return message;
}

DWORD CPreciseTimer::CorrectClock(DWORD now, DWORD& last)
{
    // Unsigned subtraction makes a step backwards look like a huge gap too. With last at 0, a
    // reading of 0x80000010 is folded down to 0x11.
    if ((last >= 0x80000000u || now >= 0x80000000u) && now - last > 3600000u)
        now -= 0x7FFFFFFFu;
    DWORD correction = 0;
    // A wrap is assumed only if it puts the reading less than an hour after the last one: last
    // 0x7FFFFFF0 and now 0x10 are 31 ms apart, so 0x8000000F is returned.
    if (now < last && now + 0x7FFFFFFFu - last < 3600000u)
        correction = 0x7FFFFFFFu;
    last = now;
    return now + correction;
}

DWORD CPreciseTimer::TimerClock()
{
    // One reading at a time, so that every timer thread of the library corrects against the
    // reading just before its own.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    DWORD last = g_lastClock.load();
    const DWORD value = CorrectClock(GetTickCount(), last);
    g_lastClock = last;
    return value;
}

CPreciseTimer::CPreciseTimer()
{
    // The start event resets itself when the worker wakes on it. Stop and quit are manual-reset,
    // so the worker can poll them without using up the signal.
    m_hStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hQuitEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_nTimerId = ++g_timerIds;
    QueueCheckerMessage();
    m_Shared = std::make_shared<Shared>();
    m_Shared->id = m_nTimerId;
    m_Shared->start = m_hStartEvent;
    m_Shared->stop = m_hStopEvent;
    m_Shared->quit = m_hQuitEvent;
}

CPreciseTimer::~CPreciseTimer()
{
    SetWaitObserver(nullptr);
    Stop();
    SetEvent(m_hQuitEvent);
    if (!m_bThreadStarted)
    {
        CloseHandle(m_hStartEvent);
        CloseHandle(m_hStopEvent);
        CloseHandle(m_hQuitEvent);
    }
}

int CPreciseTimer::Start(HWND window, int intervalMs)
{
    // A running timer keeps its window and interval; call Stop first to change them.
    if (m_bRunning)
        return m_nTimerId;
    if (window == nullptr || intervalMs <= 0)
        return 0;
    {
        std::lock_guard<std::mutex> lock(m_Shared->mutex);
        m_nInterval = m_Shared->interval = intervalMs;
        m_hWnd = m_Shared->wnd = window;
    }
    if (!m_bThreadStarted)
    {
        // Above-normal priority and a small stack, as the ticks are short work.
        auto* param = new std::shared_ptr<Shared>(m_Shared);
        if (!AfxBeginThread(&CPreciseTimer::WorkerProc, param, THREAD_PRIORITY_ABOVE_NORMAL, 65535))
        {
            // No worker exists to take ownership of the copy, so it is freed here.
            delete param;
            return 0;
        }
        m_bThreadStarted = true;
    }
    m_bRunning = true;
    // Clear the old stop signal before waking the worker, or it would leave its tick loop at once.
    ResetEvent(m_hStopEvent);
    SetEvent(m_hStartEvent);
    return m_nTimerId;
}

void CPreciseTimer::Stop()
{
    if (m_hStopEvent && m_bRunning)
    {
        // Withdraws a start that the worker has not yet picked up.
        ResetEvent(m_hStartEvent);
        SetEvent(m_hStopEvent);
        m_bRunning = false;
    }
}

void CPreciseTimer::Worker(const std::shared_ptr<Shared>& timer)
{
    const HANDLE start = timer->start, stop = timer->stop, quit = timer->quit;
    DWORD handlerTime = 0;
    for (;;)
    {
        const HANDLE outer[2] = {start, quit};
        if (WaitForMultipleObjects(2, outer, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        bool quitNow = false;
        bool ticked = false;
        for (;;)
        {
            // A Stop and a Start that both come while a tick is handled leave the stop event
            // reset, so this loop goes on: it takes the interval and window the Start gave.
            // The observer is called under the same lock, so that once SetWaitObserver (or the
            // timer's destructor) has returned, the observer it replaced is never called again.
            int interval;
            HWND wnd;
            int id;
            long wait;
            {
                std::lock_guard<std::mutex> lock(timer->mutex);
                interval = timer->interval;
                wnd = timer->wnd;
                id = timer->id;
                // An interval of 1000 with a 300 ms tick waits 700; a 1200 ms tick gives the
                // minimum of 1.
                wait = std::max(static_cast<long>(interval) - static_cast<long>(handlerTime), 1L);
                if (ticked && timer->observer)
                    timer->observer(handlerTime, static_cast<DWORD>(wait));
            }
            ticked = false;
            const HANDLE inner[2] = {stop, quit};
            const DWORD r = WaitForMultipleObjects(2, inner, FALSE, static_cast<DWORD>(wait));
            // If stop and quit are both set, stop wins here, and the outer wait then sees quit.
            if (r == WAIT_OBJECT_0)
                break;
            if (r != WAIT_TIMEOUT)
            {
                quitNow = true;
                break;
            }
            if (!IsWindow(wnd))
                continue;
            const DWORD t0 = TimerClock();
            SendMessage(wnd, QueueCheckerMessage(), 0, 0);
            // The message before this blocks until the window has handled it, and a Stop may come
            // meanwhile. Checking again keeps a tick from being sent after it.
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 ||
                WaitForSingleObject(quit, 0) == WAIT_OBJECT_0)
                continue;
            SendMessage(wnd, WM_PRECISE_TIMER, static_cast<WPARAM>(id), 0);
            handlerTime = TimerClock() - t0;
            ticked = true;
            // After an overrun the next wait is just 1 ms, so this pause leaves the window's
            // thread some time between ticks.
            if (handlerTime > static_cast<DWORD>(interval))
                Sleep(10);
        }
        if (quitNow)
            break;
    }
    CloseHandle(start);
    CloseHandle(stop);
    CloseHandle(quit);
}
} // namespace gps
