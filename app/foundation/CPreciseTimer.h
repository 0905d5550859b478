// A timer whose own worker thread sends a tick message to a window at a fixed interval. The time
// the window took to handle the previous tick is taken off the next wait, so ticks keep their
// rhythm while the handler does real work.
#pragma once

#include "core/WinTypes.h"

#include <functional>
#include <memory>

class CWnd;
class CWinThread;

// The tick: wParam the timer id, lParam 0.
#define WM_PRECISE_TIMER 0xA732

class CPreciseTimer
{
public:
    CPreciseTimer();
    CPreciseTimer(const CPreciseTimer&) = delete;
    CPreciseTimer& operator=(const CPreciseTimer&) = delete;
    virtual ~CPreciseTimer();

    // Starts ticking to the window; returns the timer id, or 0 for no window or an interval of
    // 0 or less. A Start while running returns the id and changes nothing.
    int Start(CWnd* pWnd, int intervalMs);
    // The same for a plain window handle (headless workers and tests).
    int Start(HWND hWnd, int intervalMs);
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    int GetTimerId() const { return m_nTimerId; }

    // The message sent (synchronously) before each tick, registered as
    // "QNV Precise Timer Queue Checker".
    static UINT GetQueueCheckerMessage();
    // The timer clock: the tick count corrected for counters that wrap at 2^31 - 1 as well as at
    // 2^32. The step that takes a tick count and the previous reading is exposed for tests.
    static DWORD ReadClock();
    static DWORD CorrectClock(DWORD now, DWORD& last);
    // Called on the worker thread after each tick with the time the tick took (by the timer
    // clock) and the wait the worker then schedules before the next one; set before Start. It
    // runs under the timer's lock and must not call the timer. Not called once replaced, nor
    // once the timer is destroyed.
    // Tests check the timer's own schedule with it instead of wall-clock gaps, which a loaded
    // machine stretches.
    using WaitObserver = std::function<void(DWORD handlerTime, DWORD wait)>;
    void SetWaitObserver(WaitObserver observer);

    bool m_bRunning = false;
    // The interval the running timer was started with, read by the tests, not by the program
    // (the worker reads its own copy).
    int m_nInterval = 0;
    HANDLE m_hStartEvent = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hQuitEvent = nullptr;
    CWinThread* m_pThread = nullptr;
    int m_nTimerId = 0;

private:
    // What the worker reads at each start; shared, so the timer object may go while the worker
    // still waits.
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    static UINT ThreadProc(void* param);
};
