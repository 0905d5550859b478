// Delivers a tick message to a window at a fixed interval from a worker thread of its own, and
// subtracts the time the window took for the previous tick from the next wait, so that ticks
// keep their rhythm while the handler works. This library carries its own build of the timer
// (with its own id counter and clock) for its acknowledgement wait. It lives in a namespace of
// its own: the program has a timer class of the same name and another layout, and a class that
// both define in one process would have the library's calls bound to the program's functions.
#pragma once

#include "core/WinTypes.h"

#include <functional>
#include <memory>

constexpr UINT WM_PRECISE_TIMER = 0xA732;

namespace gps
{
class CPreciseTimer
{
public:
    CPreciseTimer();
    virtual ~CPreciseTimer();
    CPreciseTimer(const CPreciseTimer&) = delete;
    CPreciseTimer& operator=(const CPreciseTimer&) = delete;

    // Returns the timer id, or 0 when the window is none or the interval is not above 0.
    int Start(HWND window, int intervalMs);
    void Stop();
    int GetTimerId() const { return m_nTimerId; }

    // The timer clock: the tick count corrected for counters that wrap at 2^31 - 1.
    static DWORD TimerClock();
    // One step of that correction: the reading `now` against the previous corrected reading
    // `last` (updated); returns the corrected clock value.
    static DWORD CorrectClock(DWORD now, DWORD& last);
    // The registered queue-checker message.
    static UINT QueueCheckerMessage();
    // Called on the worker thread after each tick with the time the tick took (by the timer
    // clock) and the wait the worker then schedules before the next one; set before Start. It
    // runs under the timer's lock and must not call the timer. Not called once replaced, nor
    // once the timer is destroyed.
    // Tests check the timer's own schedule with it instead of wall-clock gaps, which a loaded
    // machine stretches.
    using WaitObserver = std::function<void(DWORD handlerTime, DWORD wait)>;
    void SetWaitObserver(WaitObserver observer);

    bool m_bRunning = false;
    int m_nInterval = 0;
    HWND m_hWnd = nullptr;
    HANDLE m_hStartEvent = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hQuitEvent = nullptr;
    bool m_bThreadStarted = false;
    int m_nTimerId = 0;

    // What the worker reads when it wakes on the start event; shared so that the timer object
    // may be destroyed while the worker still runs.
    struct Shared;

private:
    std::shared_ptr<Shared> m_Shared;
    static UINT WorkerProc(LPVOID param);
    static void Worker(const std::shared_ptr<Shared>& shared);
};
} // namespace gps
