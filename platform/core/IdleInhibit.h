// Keeping the host awake while instruments deliver data. The handheld suspends after a spell
// without input unless something resets its idle timer; the program resets it on every serial
// read and write and while the receiver's data flows. On a desktop host the same thing is asked
// of the session over D-Bus: while activity goes on, the keeper holds logind's "idle" inhibitor
// (system bus) and the desktop screen saver's inhibitor (session bus), and it lets both go once
// no activity came for the hold time. A host with neither bus is reported once, and the program
// runs on without.
#pragma once

#include "core/WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CIdleInhibitor
{
public:
    using Reporter = std::function<void(const std::string& text)>;

    // holdMs: how long after the last activity the inhibitors are kept. report: where the one
    // notice goes when no inhibitor can be taken (the standard error stream when empty).
    explicit CIdleInhibitor(DWORD holdMs = 30000, Reporter report = {});
    ~CIdleInhibitor();
    CIdleInhibitor(const CIdleInhibitor&) = delete;
    CIdleInhibitor& operator=(const CIdleInhibitor&) = delete;

    // Notes activity; cheap enough for every byte that a port moves, from any thread. The
    // inhibitors are taken by the keeper's own thread, so the caller never waits for a bus.
    void Activity();
    // True from the first activity of a flow until the hold time has passed without any.
    bool IsActive() const { return m_active.load(); }
    // True while at least one of the two inhibitors is held.
    bool IsHeld() const { return m_held.load(); }
    // Ends the flow now: what is held is let go, and the next activity starts a new flow that
    // looks for the buses afresh.
    void Release();

private:
    struct Session;
    void Run();
    // Takes the inhibitors on the buses there are; false when none could be taken (why: in
    // reason). Both run on the keeper's thread only.
    bool Take(std::string& reason);
    void Drop();
    static long long NowMs();

    const DWORD m_holdMs;
    Reporter m_report;
    std::atomic<long long> m_lastActivity{0};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_held{false};
    bool m_reported = false;
    bool m_stop = false;
    bool m_releaseAsked = false;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::thread m_thread;
    Session* m_session = nullptr;
};

// The process's keeper, used by SystemIdleTimerReset.
CIdleInhibitor& ProcessIdleInhibitor();

// The handheld's idle timer reset: notes activity with the process's keeper.
void SystemIdleTimerReset();
