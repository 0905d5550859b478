#include "gps/CPreciseTimer.h"

#include "core/KernelObject.h"
#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Time.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
std::atomic<int> g_timerIds{0};
std::atomic<DWORD> g_lastClock{0};

} // namespace

struct CPreciseTimer::Shared
{
    std::mutex mutex;
    int interval = 0;
    HWND wnd = nullptr;
    int id = 0;
};

UINT CPreciseTimer::QueueCheckerMessage()
{
    static const UINT message = RegisterWindowMessage(L"QNV Precise Timer Queue Checker");
    return message;
}

DWORD CPreciseTimer::TimerClock()
{
    DWORD now = GetTickCount();
    DWORD last = g_lastClock.load();
    if ((last >= 0x80000000u || now >= 0x80000000u) && now - last > 3600000u)
        now -= 0x7FFFFFFFu;
    DWORD correction = 0;
    if (now < last && now + 0x7FFFFFFFu - last < 3600000u)
        correction = 0x7FFFFFFFu;
    g_lastClock = now;
    return now + correction;
}

CPreciseTimer::CPreciseTimer()
{
    m_hStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hQuitEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_nTimerId = ++g_timerIds;
    QueueCheckerMessage();
    m_Shared = std::make_shared<Shared>();
    m_Shared->id = m_nTimerId;
}

CPreciseTimer::~CPreciseTimer()
{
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
        std::thread(Worker, m_Shared, m_hStartEvent, m_hStopEvent, m_hQuitEvent).detach();
        m_bThreadStarted = true;
    }
    m_bRunning = true;
    ResetEvent(m_hStopEvent);
    SetEvent(m_hStartEvent);
    return m_nTimerId;
}

void CPreciseTimer::Stop()
{
    if (m_hStopEvent && m_bRunning)
    {
        ResetEvent(m_hStartEvent);
        SetEvent(m_hStopEvent);
        m_bRunning = false;
    }
}

void CPreciseTimer::Worker(std::shared_ptr<Shared> timer, HANDLE start, HANDLE stop, HANDLE quit)
{
    DWORD handlerTime = 0;
    for (;;)
    {
        const HANDLE outer[2] = {start, quit};
        if (WaitForMultipleObjects(2, outer, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        int interval;
        HWND wnd;
        int id;
        {
            std::lock_guard<std::mutex> lock(timer->mutex);
            interval = timer->interval;
            wnd = timer->wnd;
            id = timer->id;
        }
        bool quitNow = false;
        for (;;)
        {
            long wait = static_cast<long>(interval) - static_cast<long>(handlerTime);
            if (wait < 1)
                wait = 1;
            const HANDLE inner[2] = {stop, quit};
            const DWORD r = WaitForMultipleObjects(2, inner, FALSE, static_cast<DWORD>(wait));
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
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 ||
                WaitForSingleObject(quit, 0) == WAIT_OBJECT_0)
                continue;
            SendMessage(wnd, WM_PRECISE_TIMER, static_cast<WPARAM>(id), 0);
            handlerTime = TimerClock() - t0;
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
