// Power notifications: a private queue of the power broadcasts that its owner polls without
// blocking. On the host there is no power manager: a resume is reported when the machine really
// was suspended (the time the boot clock counted while the monotonic clock stood still grew), and
// tests hand in broadcasts of their own. Every open object has its own queue of at most three
// broadcasts, so all owners hear every broadcast.
#pragma once

#include "core/WinTypes.h"

#include <cstdint>

// Power broadcast codes and the power-state flags of a transition.
#define PBT_TRANSITION 0x00000001
#define PBT_RESUME 0x00000002
#define PBT_POWERSTATUSCHANGE 0x00000004
#define POWER_STATE_ON 0x00010000
#define POWER_STATE_OFF 0x00020000

class CPowerNotify
{
public:
    enum
    {
        PollNothing = 0,
        PollPowerOn = 1,
        PollPowerOff = 2,
        PollResume = 3,
        PollStatusChange = 4,
        PollOtherTransition = 5
    };

    CPowerNotify();
    CPowerNotify(const CPowerNotify&) = delete;
    CPowerNotify& operator=(const CPowerNotify&) = delete;
    virtual ~CPowerNotify();

    // Creates the queue and registers it for all power broadcasts.
    bool Open();
    // One waiting broadcast as a result code (see the enum), or PollNothing.
    int Poll();
    void Close();

    // Hands a broadcast record (code, flags) to every open queue, as the power manager does.
    static void InjectBroadcast(DWORD code, DWORD flags);
    // Replaces the reading of the host's suspended time (nanoseconds the boot clock ran ahead of
    // the monotonic clock); null restores the host's clocks. For tests.
    static void SetSuspendClock(std::int64_t (*read)());

    void* m_hQueue = nullptr;         // the read end of the private queue

private:
    std::int64_t m_lastSuspended = 0;
};
