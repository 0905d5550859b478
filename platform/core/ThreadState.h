// Per-thread state shared by the waits, the message queues and the thread start: one object
// for every thread that waits, owns windows or owns mutexes. Used only inside the core.
// Everything in it is guarded by WaitLock() (core/KernelObject.h).
#pragma once

#include "core/KernelObject.h"
#include "core/Messages.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <vector>

using CoreClock = std::chrono::steady_clock;

class CMutexObject;

// A message sent from another thread, waiting for its owner to handle it.
struct CSentMessage
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<CThreadState> sender;
};

struct CThreadTimer
{
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    CoreClock::time_point due;
};

// A posted message and its place among all the messages ever posted to the thread.
struct CPostedMessage
{
    MSG msg;
    AFX_QUEUE_MARK mark = 0;
};

class CThreadState
{
public:
    explicit CThreadState(DWORD id) : m_id(id) {}

    const DWORD m_id;
    // Signalled whenever something the thread may be waiting for changes.
    std::condition_variable m_wake;

    // Object waits: set by PulseEvent for a thread in a wait for any one object.
    bool m_waitingForAny = false;
    CWaitableObject* m_pulsedBy = nullptr;
    std::vector<CMutexObject*> m_ownedMutexes;

    // Message queue.
    std::deque<CPostedMessage> m_posted;
    // The place the next posted message takes (AfxQueueMark).
    AFX_QUEUE_MARK m_nextMark = 0;
    std::deque<std::shared_ptr<CSentMessage>> m_sent;
    std::vector<CThreadTimer> m_timers;
    // Windows of the thread marked as needing paint, in the order they were marked.
    std::vector<HWND> m_paintPending;
    bool m_quit = false;
    int m_quitCode = 0;
    bool m_ended = false;
};

// The calling thread's state, made on first use.
CThreadState& CurrentThreadState();
std::shared_ptr<CThreadState> CurrentThreadStatePtr();
// The state of a live thread, or null (WaitLock held).
std::shared_ptr<CThreadState> FindThreadState(DWORD threadId);
// Makes the state of a thread that is about to start, so that messages can be posted to it as
// soon as its id is known; DiscardThreadState drops it when the thread could not be started.
void PrepareThreadState(DWORD threadId);
void DiscardThreadState(DWORD threadId);
// Ends the calling thread's state: releases senders waiting for it, removes its windows, timers
// and queue, abandons the mutexes it owns. Runs when a thread ends (also for threads not started
// by the core); later calls do nothing.
void EndCurrentThreadState();

// Handles every message sent to the thread; the lock is released while procedures run.
void DispatchSentMessages(std::unique_lock<std::mutex>& lock, CThreadState& thread);
// Abandons the mutexes a thread still owns as it ends (WaitLock held).
void AbandonOwnedMutexes(CThreadState& thread);

// Milliseconds on the message clock (the time stamp of queued messages).
DWORD MessageClock();
