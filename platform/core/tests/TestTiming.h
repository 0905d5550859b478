// Timing helpers of the tests that wait: a steady clock, sleeps and elapsed milliseconds, waits for
// a condition, and waits until other threads are blocked in the kernel.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// Polls the condition every millisecond until it holds or ms have passed; gives its last value.
template <class Condition> bool WaitUntil(Condition condition, int ms = 10000)
{
    const auto start = Clock::now();
    while (!condition())
    {
        if (ElapsedMs(start) >= ms)
            return condition();
        SleepMs(1);
    }
    return true;
}

// The system call a thread of this process sleeps in, by its number (what the kernel shows in
// /proc for a blocked thread); -1 while the thread runs or after it has ended.
inline long SleepingSyscall(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

// How often a thread of this process has given up the processor to wait: unchanged for as long
// as it sleeps on.
inline long long VoluntarySwitches(pid_t thread)
{
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(file, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

// Waits (ms at most) until each of the threads (kernel thread ids) sleeps in one of the system
// calls and has slept on through a pause of 10 ms, so that there was a moment when all of them
// were blocked there at once: a thread that only passes through the call, or that is about to
// enter it, is not taken for one that waits in it.
inline bool WaitUntilBlocked(const std::vector<pid_t>& threads, const std::vector<long>& calls,
                             int ms = 10000)
{
    const auto start = Clock::now();
    for (;;)
    {
        std::vector<long long> before;
        for (pid_t thread : threads)
            before.push_back(VoluntarySwitches(thread));
        SleepMs(10);
        bool blocked = true;
        for (size_t i = 0; i < threads.size() && blocked; ++i)
        {
            const long call = SleepingSyscall(threads[i]);
            blocked = std::find(calls.begin(), calls.end(), call) != calls.end() &&
                      VoluntarySwitches(threads[i]) == before[i];
        }
        if (blocked)
            return true;
        if (ElapsedMs(start) >= ms)
            return false;
    }
}
} // namespace coretest
