// Message queues: posting from many threads, sending across threads, filters, quit, timers.
#include "core/MessageWindow.h"
#include "core/Messages.h"
#include "core/Sync.h"
#include "core/Thread.h"

#include "TestTiming.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
using namespace coretest;

// Takes every message already queued for the calling thread.
void DrainQueue()
{
    // Tests that run on the same thread share its queue, so leftovers from an earlier test would
    // upset the exact orders checked later. The messages are removed without being dispatched, so
    // no window handler runs for them.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
}

// A window that lives on its own thread, pumping messages until WM_QUIT; handle() runs there.
class WorkerWindow
{
public:
    // Returns once the thread has created its window and stored the handle and thread id. The
    // event orders those writes before the constructor's return, so the accessors can read the
    // plain members without a lock.
    explicit WorkerWindow(CMessageWindow::Handler handler)
    {
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread(
            [this, handler, ready]
            {
                // The window is created inside the thread because the creating thread owns it and
                // receives its messages. As a local it is also destroyed there, once the loop has
                // ended.
                CMessageWindow window;
                window.Create(handler);
                m_hwnd = window.GetSafeHwnd();
                m_threadId = GetCurrentThreadId();
                SetEvent(ready);
                MSG msg;
                // GetMessage returns 0 for WM_QUIT and -1 for an error, so comparing with > 0 ends
                // the loop in both cases.
                while (GetMessage(&msg, nullptr, 0, 0) > 0)
                    DispatchMessage(&msg);
            });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    // The quit goes to the thread's queue and ends the loop above. The join has to follow, because
    // destroying a std::thread that is still joinable terminates the program.
    ~WorkerWindow()
    {
        PostThreadMessage(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Hwnd() const { return m_hwnd; }
    DWORD ThreadId() const { return m_threadId; }

private:
    // The thread starts in the constructor body, after the defaults below have been set, so they
    // cannot overwrite what it stores.
    std::thread m_thread;
    HWND m_hwnd = nullptr;
    DWORD m_threadId = 0;
};
} // namespace

TEST(Messages, PostsFromEightThreadsArriveCompleteAndInOrderPerSender)
{
    constexpr int kSenders = 8;
    constexpr int kPerSender = 2000;
    // One list per sender, indexed by wParam. The handler fills them from DispatchMessage on this
    // thread, so they need no lock although eight threads post.
    std::vector<std::vector<LPARAM>> received(kSenders);
    CMessageWindow window;
    ASSERT_TRUE(window.Create(
        [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT
        {
            if (message == WM_APP + 1 && wParam < kSenders)
                received[wParam].push_back(lParam);
            return 0;
        }));
    const HWND hwnd = window.GetSafeHwnd();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back(
            [hwnd, s]
            {
                // Together the senders may fill the queue faster than it is read: a refused
                // post is sent again once there is room, so nothing is lost or reordered.
                for (int i = 0; i < kPerSender; ++i)
                    while (!PostMessage(hwnd, WM_APP + 1, static_cast<WPARAM>(s), i))
                    {
                        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
                        std::this_thread::yield();
                    }
            });
    int total = 0;
    MSG msg;
    // Reading has to go on while the senders run. Joining them first could hang: a sender facing a
    // full queue retries until there is room, and this loop is what makes room. It ends after 8 *
    // 2000 = 16000 messages.
    while (total < kSenders * kPerSender && GetMessage(&msg, nullptr, 0, 0) > 0)
    {
        EXPECT_EQ(msg.hwnd, hwnd);
        DispatchMessage(&msg);
        ++total;
    }
    for (auto& sender : senders)
        sender.join();
    // The loop stopped at the expected total, so a message delivered twice would leave something
    // behind in the queue.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    for (int s = 0; s < kSenders; ++s)
    {
        ASSERT_EQ(received[s].size(), static_cast<size_t>(kPerSender)) << "sender " << s;
        // lParam carries the sender's own counter, so index i must hold i. How the eight senders
        // interleave is left open.
        for (int i = 0; i < kPerSender; ++i)
            ASSERT_EQ(received[s][i], i) << "sender " << s;
    }
}

TEST(Messages, SendOnTheOwnerThreadCallsTheProcedureDirectly)
{
    // A plain variable is enough, since the handler runs on this same thread.
    DWORD handledOn = 0;
    CMessageWindow window;
    window.Create(
        [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT
        {
            handledOn = GetCurrentThreadId();
            return message == WM_USER ? static_cast<LRESULT>(wParam + lParam) : 0;
        });
    // Nothing pumps messages here, so the answer 40 + 2 = 42 can come only from a direct call of
    // the handler.
    EXPECT_EQ(SendMessage(window.GetSafeHwnd(), WM_USER, 40, 2), 42);
    EXPECT_EQ(handledOn, GetCurrentThreadId());
}

TEST(Messages, SendAcrossThreadsRunsOnTheOwnerAndWaitsForTheResult)
{
    // Atomic because the worker's thread writes it and this thread reads it.
    std::atomic<DWORD> handledOn{0};
    WorkerWindow worker(
        [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT
        {
            if (message != WM_USER + 5)
                return 0;
            handledOn = GetCurrentThreadId();
            // The pause makes the wait measurable: a send that returned early would fail the check
            // for at least 45 ms, which leaves 5 ms of slack for timing.
            SleepMs(50);
            return static_cast<LRESULT>(wParam * 2);
        });
    const auto start = Clock::now();
    EXPECT_EQ(SendMessage(worker.Hwnd(), WM_USER + 5, 21, 0), 42);
    EXPECT_GE(ElapsedMs(start), 45);
    EXPECT_EQ(handledOn.load(), worker.ThreadId());
    DWORD process = 0;
    EXPECT_EQ(GetWindowThreadProcessId(worker.Hwnd(), &process), worker.ThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
}

TEST(Messages, AThreadWaitingInSendStillHandlesWhatIsSentToIt)
{
    // The main thread sends to the worker, whose handler sends back to a window of the main
    // thread while the main thread is still waiting for its own send.
    std::atomic<DWORD> mainHandledOn{0};
    CMessageWindow mainWindow;
    mainWindow.Create(
        [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT
        {
            if (message != WM_APP + 7)
                return 0;
            mainHandledOn = GetCurrentThreadId();
            return static_cast<LRESULT>(wParam + 1);
        });
    const HWND mainHwnd = mainWindow.GetSafeHwnd();
    WorkerWindow worker(
        [mainHwnd](UINT message, WPARAM wParam, LPARAM) -> LRESULT
        {
            if (message != WM_APP + 6)
                return 0;
            // Traced with wParam 4: the worker sends 40 to the main window, gets 41 back and
            // returns 41 * 100 = 4100. If a thread waiting in SendMessage did not serve incoming
            // sends, the two threads would wait for each other forever.
            return SendMessage(mainHwnd, WM_APP + 7, wParam * 10, 0) * 100;
        });
    EXPECT_EQ(SendMessage(worker.Hwnd(), WM_APP + 6, 4, 0), 4100);
    EXPECT_EQ(mainHandledOn.load(), GetCurrentThreadId());
}

TEST(Messages, SendToAThreadThatEndsWithoutAnsweringReturnsZero)
{
    HWND hwnd = nullptr;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread owner(
        [&]
        {
            CMessageWindow window;
            // The 99 would appear as the result of the send if this handler ever ran for it.
            window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 99; });
            hwnd = window.GetSafeHwnd();
            SetEvent(ready);
            // The pause keeps the window alive while the other thread sends to it. The send then
            // has to be released by the end of this thread, as no message loop will answer it.
            SleepMs(100); // never pumps
        });
    WaitForSingleObject(ready, INFINITE);
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    // After the join the window is certain to be gone, so the checks on the dead handle do not
    // depend on timing.
    owner.join();
    EXPECT_FALSE(IsWindow(hwnd));
    // Cleared so that the error read below must come from the failed post and not from an earlier
    // call.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    CloseHandle(ready);
}

TEST(Messages, PeekFiltersByRangeAndWindowAndCanLeaveMessagesQueued)
{
    DrainQueue();
    CMessageWindow first;
    CMessageWindow second;
    first.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    second.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // The wParam values number the messages in posting order, so each check can name the message
    // it expects by a single number.
    PostMessage(first.GetSafeHwnd(), WM_MOUSEMOVE, 1, 0);
    PostMessage(second.GetSafeHwnd(), WM_KEYDOWN, 2, 0);
    PostMessage(first.GetSafeHwnd(), WM_CHAR, 3, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_APP, 4, 0);

    struct Case
    {
        const char* name;
        HWND filter;
        // A min and max of 0 together mean no range filter at all.
        UINT min;
        UINT max;
        WPARAM expected;
    };
    // Where a row matches several messages, the earliest one wins: the keyboard range covers both
    // WM_KEYDOWN (2) and WM_CHAR (3) and yields 2. The window handle -1 selects messages that
    // belong to no window.
    const Case cases[] = {
        {"everything", nullptr, 0, 0, 1},
        {"keyboard range", nullptr, WM_KEYFIRST, WM_KEYLAST, 2},
        {"second window", second.GetSafeHwnd(), 0, 0, 2},
        {"first window, keyboard range", first.GetSafeHwnd(), WM_KEYFIRST, WM_KEYLAST, 3},
        {"thread messages only", reinterpret_cast<HWND>(static_cast<INT_PTR>(-1)), 0, 0, 4},
        {"exact message", nullptr, WM_APP, WM_APP, 4},
    };
    MSG msg;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // PM_NOREMOVE leaves the queue as it was, so every row is tested against the same four
        // messages.
        ASSERT_TRUE(PeekMessage(&msg, c.filter, c.min, c.max, PM_NOREMOVE));
        EXPECT_EQ(msg.wParam, c.expected);
    }
    // The queue is not empty here; the peek fails because no message lies in the range.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    // Removing by a filter leaves the others in their order.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
    // A message posted to the thread carries no window.
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // A filter window that does not exist.
    HWND gone = first.GetSafeHwnd();
    first.Destroy();
    // An error has to come back at once, since no message could ever arrive for a destroyed window
    // and the wait would not end.
    EXPECT_EQ(GetMessage(&msg, gone, 0, 0), -1);
    EXPECT_FALSE(PeekMessage(&msg, gone, 0, 0, PM_REMOVE));
}

TEST(Messages, QuitComesAfterPostedMessagesAndPassesEveryFilter)
{
    DrainQueue();
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    PostMessage(window.GetSafeHwnd(), WM_LBUTTONDOWN, 1, 0);
    // The quit is requested before the key is posted, yet the key is delivered first. A quit is
    // held back until no posted message matches the filter in use.
    PostQuitMessage(7);
    PostMessage(window.GetSafeHwnd(), WM_KEYDOWN, 2, 0);
    MSG msg;
    // With a keyboard filter the key comes first, then the quit although it is outside the range.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // Taken: the mouse message is left; post the quit again as a message loop would.
    PostQuitMessage(8);
    // The return value tells the two apart: TRUE for the mouse message although a quit is pending,
    // then FALSE for the quit itself.
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 8u);
    // A quit is delivered once per request and does not linger after it has been taken.
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, UnregisteringAWindowDropsItsQueuedMessages)
{
    DrainQueue();
    CMessageWindow kept;
    kept.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    HWND hwnd;
    {
        // The inner scope ends this window while its message is still queued; the handle is kept
        // outside so that it can be tested afterwards.
        CMessageWindow dropped;
        dropped.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        hwnd = dropped.GetSafeHwnd();
        EXPECT_TRUE(IsWindow(hwnd));
        PostMessage(hwnd, WM_APP, 1, 0);
        PostMessage(kept.GetSafeHwnd(), WM_APP, 2, 0);
    }
    EXPECT_FALSE(IsWindow(hwnd));
    MSG msg;
    // Message 1 was posted first and would be found first if it were still there, so reading 2
    // shows that it went with its window.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 0);
    EXPECT_EQ(DispatchMessage(&msg), 0);
}

// Input queued before a mark stays where it is; input of the range posted since the mark goes,
// and so does nothing else.
TEST(Messages, DiscardingSinceAMarkKeepsWhatWasQueuedBeforeIt)
{
    DrainQueue();
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND hwnd = window.GetSafeHwnd();
    PostMessage(hwnd, WM_LBUTTONDOWN, 1, 0);
    PostMessage(hwnd, WM_APP, 2, 0);
    // The mark falls between messages 2 and 3, so 1 and 2 count as older and 3 to 6 as newer.
    const AFX_QUEUE_MARK mark = AfxQueueMark();
    PostMessage(hwnd, WM_LBUTTONUP, 3, 0);
    PostMessage(hwnd, WM_APP, 4, 0);
    PostMessage(hwnd, WM_KEYDOWN, 5, 0);
    PostMessage(hwnd, WM_MOUSEMOVE, 6, 0);
    // Both conditions must hold for a message to go: 3 and 6 are mouse messages posted since the
    // mark. Message 1 is in the range but older, while 4 and 5 are newer but outside the range.
    EXPECT_EQ(AfxDiscardPostedSince(mark, WM_MOUSEFIRST, WM_MOUSELAST), 2);
    std::vector<WPARAM> left;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        left.push_back(msg.wParam);
    EXPECT_EQ(left, (std::vector<WPARAM>{1, 2, 4, 5}));
}

TEST(Messages, TranslateTurnsKeysWithAFixedCharacterIntoCharMessages)
{
    DrainQueue();
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // The key message is built by hand and is not queued itself, so whatever the queue holds
    // afterwards was posted by TranslateMessage.
    MSG key{window.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {0, 0}};
    EXPECT_TRUE(TranslateMessage(&key));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('\r'));
    EXPECT_EQ(msg.hwnd, window.GetSafeHwnd());
    // Releasing the key gives no character; otherwise one keystroke would type two.
    MSG up{window.GetSafeHwnd(), WM_KEYUP, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(TranslateMessage(&up));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, RegisteredMessageNumbers)
{
    const UINT a = RegisterWindowMessage(L"Orva Test Message A");
    const UINT b = RegisterWindowMessage(L"Orva Test Message B");
    // 0xC000 to 0xFFFF is the range Windows reserves for registered messages, clear of the WM_USER
    // and WM_APP numbers.
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(a, b);
    // Names are compared without regard to case, so the lower-case spelling gets the same number.
    EXPECT_EQ(RegisterWindowMessage(L"orva test message a"), a);
    // The number belongs to the whole process: another thread asking for the same name must get
    // the same one.
    UINT fromThread = 0;
    std::thread other([&] { fromThread = RegisterWindowMessage(L"Orva Test Message B"); });
    other.join();
    EXPECT_EQ(fromThread, b);
    // 0 is the failure value and lies outside the registered range, so it cannot be mistaken for a
    // number.
    EXPECT_EQ(RegisterWindowMessage(L""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(Timers, ExpiriesCollapseIntoOneTimerMessageBehindPostedMessages)
{
    DrainQueue();
    int ticks = 0;
    CMessageWindow window;
    window.Create(
        [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT
        {
            if (message == WM_TIMER && wParam == 5)
                ++ticks;
            return 0;
        });
    const HWND hwnd = window.GetSafeHwnd();
    EXPECT_EQ(SetTimer(hwnd, 5, 20, nullptr), 5u);
    SleepMs(150); // several periods pass unread
    // Posted when the timer has long been due, yet it is read first: a timer message is given out
    // when no posted message matches.
    PostMessage(hwnd, WM_APP, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    // Looking without removing must not use up the expiry, so the next peek finds the timer
    // message again.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // The clock is read before the message is removed, so the elapsed time can come out too long
    // but not too short, and the bound computed from it stays on the generous side.
    const auto taken = Clock::now();
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, hwnd);
    DispatchMessage(&msg);
    EXPECT_EQ(ticks, 1);
    // The missed expiries went with that message: another one needs a period that began after it
    // was taken, and this thread may have been held up long enough for some (at most one more
    // than whole periods since).
    int more = 0;
    while (more < 10 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        ++more;
    }
    // For example, if 45 ms have passed, 45 / 20 + 1 allows 3 further messages.
    EXPECT_LE(more, ElapsedMs(taken) / 20 + 1);

    // The next one comes by waiting.
    const auto start = Clock::now();
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // One period of 20 ms would be enough; the 2000 ms are slack for a busy machine.
    EXPECT_LE(ElapsedMs(start), 20 + 2000);

    EXPECT_TRUE(KillTimer(hwnd, 5));
    EXPECT_FALSE(KillTimer(hwnd, 5));
    // Three periods pass, long enough for a timer that was still running to show itself.
    SleepMs(60);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

namespace
{
std::atomic<int> g_timerProcCalls{0};
// A timer procedure receives no context pointer, so the id it should count has to be reachable as
// a global.
UINT_PTR g_timerProcId = 0;
void CountingTimerProc(HWND, UINT message, UINT_PTR id, DWORD)
{
    if (message == WM_TIMER && id == g_timerProcId)
        ++g_timerProcCalls;
}
std::atomic<int> g_forgedCalls{0};
// Counts every call whatever its arguments, so even a call with odd values would be noticed.
void ForgedTarget(HWND, UINT, UINT_PTR, DWORD)
{
    ++g_forgedCalls;
}
} // namespace

TEST(Timers, ThreadTimersCallTheirProcedureAndForgedTimerMessagesDoNot)
{
    DrainQueue();
    g_timerProcCalls = 0;
    // Without a window the id is chosen by the system and returned, so the returned value is the
    // one to compare with and to pass to KillTimer.
    g_timerProcId = SetTimer(nullptr, 0, 15, CountingTimerProc);
    ASSERT_NE(g_timerProcId, 0u);
    // With 1000 ms against 15 ms, the first message to arrive is expected to come from the
    // counting timer.
    const UINT_PTR other = SetTimer(nullptr, 0, 1000, nullptr);
    EXPECT_NE(other, g_timerProcId);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, nullptr);
    DispatchMessage(&msg);
    EXPECT_EQ(g_timerProcCalls.load(), 1);
    KillTimer(nullptr, g_timerProcId);
    KillTimer(nullptr, other);

    // A WM_TIMER posted by anyone with a code address in lParam is not a call.
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // The window has no timer set, so nothing backs the address in lParam. DispatchMessage must
    // hand the message to the window's handler and leave ForgedTarget uncalled.
    MSG forged{window.GetSafeHwnd(), WM_TIMER, 1, reinterpret_cast<LPARAM>(&ForgedTarget), 0, {0, 0}};
    DispatchMessage(&forged);
    EXPECT_EQ(g_forgedCalls.load(), 0);
}

TEST(Timers, OnlyTheOwnerThreadSetsTimersOnAWindow)
{
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    // Starts at 1 so that the 0 checked below must have been returned by SetTimer.
    UINT_PTR fromOther = 1;
    std::thread other([&] { fromOther = SetTimer(window.GetSafeHwnd(), 1, 100, nullptr); });
    other.join();
    EXPECT_EQ(fromOther, 0u);
}

namespace
{
// The window is created in InitInstance and destroyed in ExitInstance, both of which run on the
// new thread. That thread therefore owns the window, and the message loop of CWinThread serves it
// in between.
class EchoThread : public CWinThread
{
public:
    BOOL InitInstance() override
    {
        m_window.Create([](UINT message, WPARAM wParam, LPARAM) -> LRESULT
                        { return message == WM_USER ? static_cast<LRESULT>(wParam + 1) : 0; });
        m_hwnd = m_window.GetSafeHwnd();
        return TRUE;
    }
    int ExitInstance() override
    {
        m_window.Destroy();
        return CWinThread::ExitInstance();
    }
    CMessageWindow m_window;
    // Null until the window exists. The test polls it from another thread, hence the atomic.
    std::atomic<HWND> m_hwnd{nullptr};
};
} // namespace

TEST(Messages, CWinThreadRunsAMessageLoopUntilQuit)
{
    auto* thread = new EchoThread;
    // With automatic deletion the object would be gone when the thread ends, but the test still
    // reads its handle and id afterwards and deletes it itself.
    thread->m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread->CreateThread());
    const auto start = Clock::now();
    // The poll gives up after 5 seconds, so a thread that fails to start makes the test fail
    // instead of hang.
    while (!thread->m_hwnd.load() && ElapsedMs(start) < 5000)
        SleepMs(1);
    ASSERT_NE(thread->m_hwnd.load(), nullptr);
    EXPECT_EQ(SendMessage(thread->m_hwnd, WM_USER, 9, 0), 10);
    EXPECT_TRUE(PostThreadMessage(thread->m_nThreadID, WM_QUIT, 3, 0));
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    // The 3 is the wParam of WM_QUIT, passed on through the base class's ExitInstance as the
    // thread's exit code.
    EXPECT_EQ(code, 3u);
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(thread->m_nThreadID, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
    delete thread;
}

TEST(Messages, PaintComesAfterPostedMessagesAndStaysUntilTheWindowIsValidated)
{
    DrainQueue();
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND hwnd = window.GetSafeHwnd();
    EXPECT_TRUE(SetTimer(hwnd, 1, 10, nullptr));
    SleepMs(30); // the timer is due as well
    EXPECT_TRUE(SetWindowIdNeedsPaint(hwnd, TRUE));
    EXPECT_TRUE(SetWindowIdNeedsPaint(hwnd, TRUE)); // marking twice gives one message
    PostMessage(hwnd, WM_APP, 0, 0);
    MSG msg;
    // WM_PAINT comes twice although both peeks remove: taking the message does not clear the mark
    // on the window. The timer has been due since before the marks and still has to wait behind
    // it.
    const UINT expected[] = {WM_APP, WM_PAINT, WM_PAINT};
    for (UINT message : expected)
    {
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, message);
        EXPECT_EQ(msg.hwnd, hwnd);
    }
    // A filter that leaves paint out reaches the timer.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    // The paint mark has to be cleared and the timer killed before the queue can count as empty.
    EXPECT_TRUE(SetWindowIdNeedsPaint(hwnd, FALSE));
    KillTimer(hwnd, 1);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    // A mark made by another thread wakes the owner's wait.
    std::thread marker(
        [hwnd]
        {
            SleepMs(50);
            SetWindowIdNeedsPaint(hwnd, TRUE);
        });
    // Nothing is queued at this point, so the call blocks until the other thread sets the mark
    // about 50 ms later.
    ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    marker.join();
    // The window is still marked when it is destroyed, so the empty queue below shows that the
    // pending paint goes with it.
    window.Destroy();
    EXPECT_FALSE(SetWindowIdNeedsPaint(hwnd, TRUE));
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Messages, APostedQueueStopsAtItsLimitAndTakesPostsAgainOnceRead)
{
    DrainQueue();
    CMessageWindow window;
    window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    const HWND hwnd = window.GetSafeHwnd();
    // Taken here because the same call inside the producer's lambda would return the producer's
    // own id.
    const DWORD receiver = GetCurrentThreadId();
    // A producer posts to a window whose thread does not read its queue: the queue stops at the
    // limit, and the producer is told so each time instead of the queue growing without end.
    int accepted = 0, refused = 0, threadRefused = 0;
    bool everyRefusalSaysQuota = true;
    std::thread producer(
        [&]
        {
            for (int i = 0; i < 3 * static_cast<int>(kPostedMessageLimit); ++i)
            {
                if (PostMessage(hwnd, WM_APP, static_cast<WPARAM>(i), 0))
                    ++accepted;
                else
                {
                    ++refused;
                    // Once false, the flag stays false, so a single refusal with another error is
                    // enough to fail the check after the loop.
                    everyRefusalSaysQuota = everyRefusalSaysQuota && GetLastError() == ERROR_NOT_ENOUGH_QUOTA;
                }
            }
            // Sent while the queue is full, it shows that thread messages count against the same
            // limit as window messages.
            threadRefused = PostThreadMessage(receiver, WM_APP + 1, 0, 0) ? 0 : 1;
        });
    // These counters are plain variables, so they may be read only after the join. This thread
    // reads no messages until then, which makes the split exact: of three times the limit, one
    // part is accepted and two are refused.
    producer.join();
    EXPECT_EQ(accepted, static_cast<int>(kPostedMessageLimit));
    EXPECT_EQ(refused, 2 * static_cast<int>(kPostedMessageLimit));
    EXPECT_TRUE(everyRefusalSaysQuota);
    EXPECT_EQ(threadRefused, 1);

    // One message read makes room for one more.
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    // The value differs from the loop counters so that the late message can be recognised at the
    // end of the queue.
    EXPECT_TRUE(PostMessage(hwnd, WM_APP, 123456, 0));
    // The single free place has been taken again, so the queue is back at its limit.
    EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
    // The queue holds the first messages in order, then the late one.
    WPARAM expected = 1;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        // Message 0 has already been read, so the values 1 to limit - 1 come first and the late
        // message follows.
        if (expected < kPostedMessageLimit)
            ASSERT_EQ(msg.wParam, expected);
        else
            ASSERT_EQ(msg.wParam, 123456u);
        ++expected;
    }
    // The count starts at 1 and rises once per message, so this also proves that exactly as many
    // messages as the limit were still queued.
    EXPECT_EQ(expected, kPostedMessageLimit + 1);
}
