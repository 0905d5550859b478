#include "foundation/CPowerNotify.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <vector>

namespace
{
// A power broadcast record as the queue holds it, written as bytes into the message: code, flags,
// then the length and name of the power state, which nobody here reads.
struct PowerBroadcast
{
    DWORD message;
    DWORD flags;
    DWORD length;
    wchar_t name[2];
};

const size_t kMaxMessages = 3;
const size_t kMaxMessageBytes = 216;
const size_t kReadBuffer = 648;
// A jump of the suspended time smaller than this is clock noise, not a suspend.
const std::int64_t kResumeThresholdNs = 1000000000LL;

struct Queue
{
    std::deque<std::vector<unsigned char>> messages;
};

std::mutex g_lock;
std::vector<Queue*>& OpenQueues()
{
    static std::vector<Queue*>* queues = new std::vector<Queue*>;
    return *queues;
}
std::atomic<std::int64_t (*)()> g_suspendClock{nullptr};

std::int64_t HostSuspendedNs()
{
    timespec boot{}, mono{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_MONOTONIC, &mono);
    return (static_cast<std::int64_t>(boot.tv_sec) - mono.tv_sec) * 1000000000LL +
           (boot.tv_nsec - mono.tv_nsec);
}

std::int64_t SuspendedNs()
{
    auto read = g_suspendClock.load();
    return read ? read() : HostSuspendedNs();
}

void Push(Queue& q, const void* data, size_t size)
{
    // A full queue drops the new message, as the platform's queue refuses writes when full.
    if (q.messages.size() >= kMaxMessages || size > kMaxMessageBytes)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    q.messages.emplace_back(p, p + size);
}

PowerBroadcast MakeBroadcast(DWORD code, DWORD flags)
{
    PowerBroadcast b{};
    b.message = code;
    b.flags = flags;
    return b;
}
} // namespace

CPowerNotify::CPowerNotify() = default;

CPowerNotify::~CPowerNotify()
{
    Close();
}

bool CPowerNotify::Open()
{
    Close();
    std::lock_guard<std::mutex> guard(g_lock);
    Queue* q = new Queue;
    m_hQueue = q;
    OpenQueues().push_back(q);
    m_lastSuspended = SuspendedNs();
    return true;
}

void CPowerNotify::Close()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (m_hQueue)
    {
        Queue* q = static_cast<Queue*>(m_hQueue);
        auto& queues = OpenQueues();
        queues.erase(std::remove(queues.begin(), queues.end(), q), queues.end());
        delete q;
        m_hQueue = nullptr;
    }
}

void CPowerNotify::InjectBroadcast(DWORD code, DWORD flags)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const PowerBroadcast b = MakeBroadcast(code, flags);
    for (Queue* q : OpenQueues())
        Push(*q, &b, sizeof b);
}

void CPowerNotify::SetSuspendClock(std::int64_t (*read)())
{
    g_suspendClock = read;
}

int CPowerNotify::Poll()
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!m_hQueue)
        return PollNothing;
    Queue& q = *static_cast<Queue*>(m_hQueue);

    // The host's stand-in for the resume broadcast: the machine slept since the last look.
    const std::int64_t suspended = SuspendedNs();
    if (suspended - m_lastSuspended >= kResumeThresholdNs)
    {
        const PowerBroadcast b = MakeBroadcast(PBT_RESUME, 0);
        Push(q, &b, sizeof b);
    }
    m_lastSuspended = std::max(m_lastSuspended, suspended);

    if (q.messages.empty())
        return PollNothing;
    unsigned char buffer[kReadBuffer];
    std::vector<unsigned char> message = std::move(q.messages.front());
    q.messages.pop_front();
    const size_t size = std::min(message.size(), sizeof buffer);
    std::memcpy(buffer, message.data(), size);
    if (size < 16)
        return PollNothing;
    DWORD code = 0, flags = 0;
    std::memcpy(&code, buffer, 4);
    std::memcpy(&flags, buffer + 4, 4);
    switch (code)
    {
    case PBT_TRANSITION:
        switch (flags & 0xFFFF0000u)
        {
        case POWER_STATE_ON:
            return PollPowerOn;
        case POWER_STATE_OFF:
            return PollPowerOff;
        default:
            return PollOtherTransition;
        }
    case PBT_RESUME:
        return PollResume;
    case PBT_POWERSTATUSCHANGE:
        return PollStatusChange;
    default:
        return PollNothing;
    }
}
