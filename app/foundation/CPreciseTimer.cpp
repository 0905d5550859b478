#include "foundation/CPreciseTimer.h"

#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "ui/Wnd.h"

#include <atomic>

namespace
{
std::atomic<LONG> g_lastTimerId{0};
std::atomic<DWORD> g_lastClock{0};
const UINT g_queueChecker = RegisterWindowMessage(L"QNV Precise Timer Queue Checker");
} // namespace

UINT CPreciseTimer::GetQueueCheckerMessage()
{
    return g_queueChecker;
}

DWORD CPreciseTimer::CorrectClock(DWORD now, DWORD& last)
{
    const DWORD hour = 3600000u;
    if ((last >= 0x80000000u || now >= 0x80000000u) && now - last > hour)
        now -= 0x7FFFFFFFu;
    DWORD correction = 0;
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
        DWORD updated = last;
        DWORD result = CorrectClock(GetTickCount(), updated);
        if (g_lastClock.compare_exchange_weak(last, updated))
            return result;
    }
}

CPreciseTimer::CPreciseTimer()
{
    m_hStartEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hQuitEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_nTimerId = ++g_lastTimerId;
}

CPreciseTimer::~CPreciseTimer()
{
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
    m_hWnd = hWnd;
    if (!m_pThread)
    {
        m_pThread = AfxBeginThread(&CPreciseTimer::ThreadProc, this, THREAD_PRIORITY_ABOVE_NORMAL, 65535);
        if (!m_pThread)
            return 0;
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

UINT CPreciseTimer::ThreadProc(void* param)
{
    CPreciseTimer* timer = static_cast<CPreciseTimer*>(param);
    const HANDLE start = timer->m_hStartEvent;
    const HANDLE stop = timer->m_hStopEvent;
    const HANDLE quit = timer->m_hQuitEvent;
    DWORD handlerTime = 0;
    bool ending = false;
    while (!ending)
    {
        const HANDLE startOrQuit[2] = {start, quit};
        if (WaitForMultipleObjects(2, startOrQuit, FALSE, INFINITE) != WAIT_OBJECT_0)
            break;
        // The timer object is read only here, right after a Start, which set these fields.
        const DWORD interval = static_cast<DWORD>(timer->m_nInterval);
        const HWND hWnd = timer->m_hWnd;
        const int id = timer->m_nTimerId;
        for (;;)
        {
            DWORD wait = interval > handlerTime ? interval - handlerTime : 1;
            const HANDLE stopOrQuit[2] = {stop, quit};
            const DWORD result = WaitForMultipleObjects(2, stopOrQuit, FALSE, wait);
            if (result == WAIT_OBJECT_0)
                break;
            if (result != WAIT_TIMEOUT)
            {
                ending = true;
                break;
            }
            if (!::IsWindow(hWnd))
                continue;
            const DWORD t0 = ReadClock();
            ::SendMessage(hWnd, g_queueChecker, 0, 0);
            if (WaitForSingleObject(stop, 0) == WAIT_OBJECT_0 ||
                WaitForSingleObject(quit, 0) == WAIT_OBJECT_0)
                continue;
            ::SendMessage(hWnd, WM_PRECISE_TIMER, static_cast<WPARAM>(id), 0);
            handlerTime = ReadClock() - t0;
            if (handlerTime > interval)
                Sleep(10);
        }
    }
    CloseHandle(start);
    CloseHandle(stop);
    CloseHandle(quit);
    return 1;
}
