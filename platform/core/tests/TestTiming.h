// Timing helpers of the tests that wait: a steady clock, sleeps and elapsed milliseconds.
#pragma once

#include <chrono>
#include <thread>

namespace coretest
{
using Clock = std::chrono::steady_clock;

inline void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Milliseconds since the time point, by the steady clock.
inline long long ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}
} // namespace coretest
