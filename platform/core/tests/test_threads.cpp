// Events, mutexes (named ones across processes), waits, critical sections and thread starts.
#include "core/Sync.h"
#include "core/Thread.h"

#include "TestTiming.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace coretest;

// Drives Win32-style synchronisation and thread calls on a POSIX system and judges them by return
// codes, last-error values and elapsed time. Waits with a zero timeout serve as probes of an
// object's state, but a successful probe takes an auto-reset signal or a mutex ownership, so the
// order of checks within a test matters. Helper std::threads are joined before the locals they
// capture go away. The tests that cross process boundaries fork children and coordinate over
// pipes, inside a fixture that points the runtime folder at a temporary one.
TEST(Events, AutoResetReleasesOneWaitManualResetStaysSignalled)
{
    struct Case
    {
        BOOL manual;
        // Expected result of a second zero-timeout wait after a single SetEvent: the auto-reset
        // event was used up by the first wait, the manual one was not.
        DWORD secondWait;
    };
    for (const Case& c : {Case{FALSE, WAIT_TIMEOUT}, Case{TRUE, WAIT_OBJECT_0}})
    {
        SCOPED_TRACE(c.manual ? "manual reset" : "auto reset");
        HANDLE event = CreateEvent(nullptr, c.manual, FALSE, nullptr);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
        // In the auto-reset case the signal is already gone here, so this also checks that
        // resetting a clear event succeeds.
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(Events, WaitEndsWhenAnotherThreadSetsAndTimesOutOtherwise)
{
    HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 80), WAIT_TIMEOUT);
    // Only a lower bound is checked: a busy machine may return late, but a timeout must not come
    // early.
    EXPECT_GE(ElapsedMs(start), 80);

    std::thread setter(
        [event]
        {
            SleepMs(50);
            SetEvent(event);
        });
    start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    // The bound is 40 and not 50 because the clock starts after the setter thread was launched, so
    // part of its 50 ms sleep may already be over.
    EXPECT_GE(ElapsedMs(start), 40);
    setter.join();
    CloseHandle(event);
}

// A pulse reaches only threads already blocked, so the test first proves that all three are
// waiting. It then expects three releases for manual reset and one for auto reset, and checks that
// the event is clear afterwards in both cases.
TEST(Events, PulseReleasesCurrentWaitersOnlyAndLeavesTheEventReset)
{
    for (BOOL manual : {FALSE, TRUE})
    {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        HANDLE event = CreateEvent(nullptr, manual, FALSE, nullptr);
        constexpr int kWaiters = 3;
        // Kernel thread ids, stored by the waiters themselves; 0 means that the waiter has not
        // started yet.
        std::atomic<pid_t> ids[kWaiters] = {};
        std::atomic<bool> released[kWaiters] = {};
        std::atomic<int> ended{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < kWaiters; ++i)
            waiters.emplace_back(
                [&, i]
                {
                    ids[i] = gettid();
                    // The 30 second limit keeps a missed wake-up from hanging the run; a timeout
                    // leaves the flag false.
                    released[i] = WaitForSingleObject(event, 30000) == WAIT_OBJECT_0;
                    // Counted whatever the wait returned, so the loop that lets the waiters go can
                    // finish even if some timed out.
                    ++ended;
                });
        auto count = [&]
        {
            int n = 0;
            for (const auto& r : released)
                n += r ? 1 : 0;
            return n;
        };
        // Pulsed once all of them wait (the futex of their condition variable).
        EXPECT_TRUE(WaitUntil([&] { return ids[0] && ids[1] && ids[2]; }) &&
                    WaitUntilBlocked({ids[0].load(), ids[1].load(), ids[2].load()}, {SYS_futex}));
        EXPECT_TRUE(PulseEvent(event));
        const int expected = manual ? kWaiters : 1;
        // Waits for at least the expected number; the exact count is checked later, once the
        // remaining waiters are seen blocked, so an auto-reset pulse that woke two threads would
        // fail there.
        EXPECT_TRUE(WaitUntil([&] { return count() >= expected; }));
        // The others wait on, not woken by the pulse.
        std::vector<pid_t> waiting;
        for (int i = 0; i < kWaiters; ++i)
            if (!released[i])
                waiting.push_back(ids[i]);
        // After a manual-reset pulse nobody should be left, so there is nothing to check for
        // blocking.
        if (!waiting.empty())
        {
            EXPECT_TRUE(WaitUntilBlocked(waiting, {SYS_futex}));
        }
        EXPECT_EQ(count(), expected);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        // Repeated because setting an auto-reset event that is already set adds nothing: with two
        // waiters left, two quick calls might release just one.
        while (ended < kWaiters) // lets them go
        {
            SetEvent(event);
            SleepMs(1);
        }
        for (auto& waiter : waiters)
            waiter.join();
        CloseHandle(event);
    }
}

TEST(Waits, WaitForMultipleObjectsAnyAndAll)
{
    HANDLE events[3];
    for (HANDLE& event : events)
        event = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    // Index 2 is set before index 1, so a result of 1 shows that array position decides, not the
    // order of signalling.
    SetEvent(events[2]);
    SetEvent(events[1]);
    // The lowest signalled index is reported.
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    // Index 0 is still clear, so waiting for all fails although the other two are set.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 30), WAIT_TIMEOUT);

    std::thread setter(
        [&]
        {
            SleepMs(40);
            SetEvent(events[0]);
        });
    // The events are manual reset, so 1 and 2 are still set and only index 0 is missing. It
    // arrives after about 40 ms, well inside the 2 second limit.
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 2000), WAIT_OBJECT_0);
    setter.join();
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(Waits, WaitAllTakesAutoResetSignalsOnlyWhenAllAreThere)
{
    // Starts signalled while its partner does not, so a wait for all finds exactly one of the two
    // ready.
    HANDLE a = CreateEvent(nullptr, FALSE, TRUE, nullptr);
    HANDLE b = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE both[2] = {a, b};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    // The failed wait for all left a's signal in place.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    SetEvent(a);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    // The successful wait for all took both signals, so even a wait for either one finds nothing.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

TEST(Waits, BadArgumentsFail)
{
    // Created signalled, so a wait that skipped its argument checks would succeed at once instead
    // of failing.
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    HANDLE twice[2] = {event, event};
    struct Case
    {
        const char* name;
        DWORD count;
        const HANDLE* handles;
        BOOL all;
        DWORD error;
    };
    HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x7777770));
    HANDLE invalid = INVALID_HANDLE_VALUE;
    HANDLE null = nullptr;
    // The "too many" row gives a count far beyond the two-element array, so the count has to be
    // refused before the handles are read. The duplicate row differs from an allowed call only in
    // asking for all.
    const Case cases[] = {
        {"no handles", 0, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"too many", MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, ERROR_INVALID_PARAMETER},
        {"duplicate in wait for all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
        {"unknown handle", 1, &bogus, FALSE, ERROR_INVALID_HANDLE},
        {"invalid handle value", 1, &invalid, FALSE, ERROR_INVALID_HANDLE},
        {"null handle", 1, &null, FALSE, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so an error left by the previous one cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), c.error);
    }
    CloseHandle(event);
}

TEST(Handles, ClosedHandlesAreRefused)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    SetLastError(0);
    // Closing twice must be reported as an error, and the stale handle must then fail in SetEvent
    // and in a wait too.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    // A handle of another kind is refused by the event functions.
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(mutex));
    CloseHandle(mutex);
}

// The close comes at about 30 ms, in the middle of a 150 ms wait, so the waiting thread has to
// outlast the removal of its handle.
TEST(Handles, ClosingAHandleWhileAnotherThreadWaitsOnItIsSafe)
{
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread closer(
        [event]
        {
            SleepMs(30);
            CloseHandle(event);
        });
    // The wait keeps the object alive; it simply times out.
    EXPECT_EQ(WaitForSingleObject(event, 150), WAIT_TIMEOUT);
    closer.join();
}

TEST(Mutexes, OwnershipIsRecursiveAndExclusive)
{
    // The TRUE makes the creating thread the owner from the start, with a count of one.
    HANDLE mutex = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // owned twice now
    // Tries the mutex from a fresh thread, because ownership belongs to a thread and a wait on
    // this one would simply succeed again. It gives back what it got, so a successful try leaves
    // the mutex free.
    auto otherThreadGets = [mutex]
    {
        DWORD result = 0;
        std::thread other(
            [&]
            {
                result = WaitForSingleObject(mutex, 0);
                if (result == WAIT_OBJECT_0)
                    ReleaseMutex(mutex);
            });
        other.join();
        return result;
    };
    // The count goes 2, 1, 0 over the next releases: the other thread is refused at 2 and at 1 and
    // gets the mutex only at 0.
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadGets(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(otherThreadGets(), WAIT_OBJECT_0);
    SetLastError(0);
    // One release more than the acquisitions: this thread no longer owns the mutex, so the call
    // fails.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    CloseHandle(mutex);
}

TEST(Mutexes, OwnerThreadEndingAbandonsTheMutex)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, nullptr);
    // Already signalled and placed at index 0, so the mutex is the only thing the wait depends on
    // and the result must carry index 1.
    HANDLE other = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    // The thread ends without releasing, which is what makes the mutex abandoned.
    std::thread owner([mutex] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); });
    owner.join();
    HANDLE both[2] = {other, mutex};
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 1000), WAIT_ABANDONED_0 + 1);
    // The waiter owns it now, and the abandonment is reported once.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    CloseHandle(other);
}

TEST(Mutexes, NamesAreSharedWithinTheProcess)
{
    // A nonzero marker: creating a new mutex must overwrite it with ERROR_SUCCESS, since callers
    // tell new from existing by the last error alone.
    SetLastError(12345);
    HANDLE first = CreateMutex(nullptr, TRUE, L"orva-test-in-process");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = CreateMutex(nullptr, FALSE, L"orva-test-in-process");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Both handles name the same mutex, which this thread owns.
    EXPECT_TRUE(ReleaseMutex(second));
    SetLastError(0);
    // Names are shared between kinds of object, so an event cannot take the name of a live mutex.
    EXPECT_EQ(CreateEvent(nullptr, FALSE, FALSE, L"orva-test-in-process"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    CloseHandle(first);
    CloseHandle(second);
    // With every handle closed the name is free again.
    HANDLE again = CreateMutex(nullptr, FALSE, L"orva-test-in-process");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(again);
}

namespace
{
// Runs CreateMutex for the name in a child process and returns its last error.
DWORD LastErrorInChild(const wchar_t* name)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return 0xFFFFFFFFu;
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeFds[0]);
        CreateMutex(nullptr, TRUE, name);
        const DWORD error = GetLastError();
        [[maybe_unused]] auto written = write(pipeFds[1], &error, sizeof error);
        // Leaves without running the exit handlers and test framework code inherited from the
        // parent.
        _exit(0);
    }
    // The parent has to drop its own write end, or the read below would block forever if the child
    // died before writing.
    close(pipeFds[1]);
    DWORD error = 0xFFFFFFFFu;
    if (read(pipeFds[0], &error, sizeof error) != sizeof error)
        error = 0xFFFFFFFFu;
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return error;
}

// Gives each test its own empty XDG_RUNTIME_DIR, so lock files from other programs or earlier runs
// cannot affect the results. Children inherit the variable through fork and so look in the same
// folder.
class PrivateRuntimeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array is needed because mkdtemp replaces the X characters in place.
        char folder[] = "/tmp/orva-sync-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        // Kept apart from the value, so that a variable that was unset is unset again afterwards
        // instead of becoming an empty string.
        m_hadPrevious = previous != nullptr;
        if (previous)
            m_previous = previous;
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    // Also runs after a failed ASSERT in the test body, so the environment is restored and the
    // folder removed then too.
    void TearDown() override
    {
        if (m_hadPrevious)
            setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string m_folder;
    std::string m_previous;
    bool m_hadPrevious = false;
};
} // namespace

TEST_F(PrivateRuntimeFolder, NamedMutexIsSeenByAnotherProcess)
{
    const wchar_t* name = L"Orva Single Instance Test";
    // The child makes the mutex and exits; the parent's own creation below then has to count as
    // new, which shows that a finished process leaves no claim on the name.
    EXPECT_EQ(LastErrorInChild(name), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE mine = CreateMutex(nullptr, TRUE, name);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(LastErrorInChild(name), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Another name is unaffected while the first one is held.
    EXPECT_EQ(LastErrorInChild(L"Orva Another Name"), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mine);
    // Closing the last handle frees the name even though this process goes on running.
    EXPECT_EQ(LastErrorInChild(name), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(PrivateRuntimeFolder, NamedMutexHeldByAnotherProcessIsReported)
{
    const wchar_t* name = L"Orva Held Elsewhere";
    // Two pipes fix the order: one tells the parent that the child holds the mutex, the other
    // keeps the child alive until the parent has made its checks.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        HANDLE held = CreateMutex(nullptr, TRUE, name);
        char c = held ? 'y' : 'n';
        [[maybe_unused]] auto written = write(ready[1], &c, 1);
        // Blocks until the parent writes; the exit that follows is what ends the child's hold.
        [[maybe_unused]] auto got = read(release[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    // Without this wait the parent could create the mutex first and become its owner.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    HANDLE mine = CreateMutex(nullptr, TRUE, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Ownership stays with the process that made the mutex; this one only learns that it exists.
    EXPECT_FALSE(ReleaseMutex(mine));
    // Closed before the last creation, since a handle still open here would keep the name in use
    // and give ERROR_ALREADY_EXISTS again.
    CloseHandle(mine);
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status = 0;
    // The child must be gone before the name is tried again, or its hold might still be seen.
    waitpid(child, &status, 0);
    mine = CreateMutex(nullptr, TRUE, name);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mine);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// The lock folder someone else could have made (here: one open to others) is never used: the
// locks go to a private folder in the user's home, where other processes of the user find them;
// when that is not private either, no named mutex is made at all (a program that needs one
// to run alone does not start).
TEST_F(PrivateRuntimeFolder, AFolderOpenToOthersIsNotUsed)
{
    const std::string folder = m_folder + "/orva";
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    // The mode given to mkdir is cut by the umask, for example 0777 to 0755 under 022, so it is
    // set again explicitly.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    // Lies inside the fixture's folder, so it is removed with it and the real home is left alone.
    const std::string home = m_folder + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const char* previousHome = std::getenv("HOME");
    // Copied because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string savedHome = previousHome ? previousHome : "";
    setenv("HOME", home.c_str(), 1);

    const wchar_t* name = L"Orva Open Folder";
    HANDLE mine = CreateMutex(nullptr, TRUE, name);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(LastErrorInChild(name), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // No lock file was made in the unsafe folder; the private one in the home holds it.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + folder + "')\"").c_str()), 0);
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link in place of the folder would show its own
    // mode and fail the check below.
    ASSERT_EQ(lstat((home + "/.orva-run").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CloseHandle(mine);

    // Opening the fallback folder from 0700 to 0755 leaves neither place private, so the next
    // named creation has to fail.
    ASSERT_EQ(chmod((home + "/.orva-run").c_str(), 0755), 0);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateMutex(nullptr, TRUE, L"Orva No Private Folder"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // An unnamed mutex needs no folder.
    HANDLE unnamed = CreateMutex(nullptr, TRUE, nullptr);
    EXPECT_NE(unnamed, nullptr);
    CloseHandle(unnamed);
    if (previousHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(CriticalSections, SingleLockSerialisesThreads)
{
    CCriticalSection section;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 5000; ++i)
                {
                    // Lives for one pass of the loop: the destructor unlocks, so the threads
                    // compete again for each increment.
                    CSingleLock lock(&section, TRUE);
                    ASSERT_TRUE(lock.IsLocked());
                    // A plain read and write on a non-atomic variable: if two threads were inside
                    // at once, updates could be lost and the total fall short of 4 * 5000 = 20000.
                    counter = counter + 1;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 20000);

    CSingleLock held(&section, TRUE);
    EXPECT_TRUE(TryEnterCriticalSection(section)); // recursive on the same thread
    // Balances the recursive entry, so that the single Unlock later gives up the section
    // completely.
    LeaveCriticalSection(section);
    // Starts as TRUE, so only a real refusal in the other thread can make the check pass.
    BOOL otherGot = TRUE;
    std::thread other([&] { otherGot = TryEnterCriticalSection(section); });
    other.join();
    EXPECT_FALSE(otherGot);
    EXPECT_TRUE(held.Unlock());
    EXPECT_FALSE(held.IsLocked());
}

TEST(SyncClasses, EventAndMutexThroughSingleLock)
{
    // Starts clear and with manual reset, as the checks below rely on: the first lock fails, and
    // after one SetEvent two locks in a row succeed.
    CEvent event(FALSE, TRUE);
    CSingleLock onEvent(&event);
    EXPECT_FALSE(onEvent.Lock(0));
    event.SetEvent();
    EXPECT_TRUE(onEvent.Lock(0));
    EXPECT_TRUE(onEvent.Lock(0)); // manual reset: still set
    event.ResetEvent();
    EXPECT_FALSE(onEvent.Lock(0));

    CMutex mutex;
    {
        CSingleLock lock(&mutex, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        DWORD fromOther = 0;
        // Has to be another thread, as the mutex is recursive and this thread would get it again.
        std::thread other([&] { fromOther = WaitForSingleObject(mutex, 0); });
        other.join();
        EXPECT_EQ(fromOther, WAIT_TIMEOUT);
    }
    // Unlocked by the lock's destructor.
    DWORD fromOther = 0;
    std::thread other(
        [&]
        {
            fromOther = WaitForSingleObject(mutex, 0);
            // Released before the thread ends, so the mutex is not left abandoned.
            ReleaseMutex(mutex);
        });
    other.join();
    EXPECT_EQ(fromOther, WAIT_OBJECT_0);
}

// Increment and decrement return the new value, while the exchange calls return the old one. The
// compare variants take the new value first and the comparand second, and store only on a match.
TEST(Interlocked, ResultsAndAtomicity)
{
    LONG volatile value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);
    int a = 0;
    int b = 0;
    PVOID volatile pointer = &a;
    // The comparand is &b but the pointer holds &a, so nothing is stored; the exchange on the next
    // line still finds &a.
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &b), &a);
    EXPECT_EQ(InterlockedExchangePointer(&pointer, &b), &a);
    EXPECT_EQ(pointer, &b);

    LONG volatile shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 10000; ++i)
                    InterlockedIncrement(&shared);
            });
    for (auto& thread : threads)
        thread.join();
    // 4 threads times 10000 increments; a lost update would leave the total lower.
    EXPECT_EQ(shared, 40000);
}

namespace
{
// Filled in by the worker and read by the test after waiting for the thread to end, which is why
// the two fields other than the counter need not be atomic.
struct WorkerArgs
{
    std::atomic<int> runs{0};
    DWORD seenThreadId = 0;
    CWinThread* seenThread = nullptr;
};

// Records which thread it runs on and which thread object AfxGetThread gives there, so the test
// can compare both with what AfxBeginThread returned. The return value becomes the thread's exit
// code.
UINT Worker(LPVOID param)
{
    auto* args = static_cast<WorkerArgs*>(param);
    args->seenThreadId = GetCurrentThreadId();
    args->seenThread = AfxGetThread();
    ++args->runs;
    return 42;
}
} // namespace

TEST(Threads, AfxBeginThreadRunsTheProcedureAndReportsItsExitCode)
{
    WorkerArgs args;
    CWinThread* thread =
        AfxBeginThread(Worker, &args, THREAD_PRIORITY_ABOVE_NORMAL, 65535, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    // Has to be cleared while the thread is still suspended: with auto-delete on, the object could
    // be gone by the time the test reads its handle and id after the run.
    thread->m_bAutoDelete = FALSE;
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    // Gives a thread that wrongly started time to show itself in the run counter.
    SleepMs(50);
    EXPECT_EQ(args.runs.load(), 0); // suspended
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, and 0 in the later call once it has ended.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(args.runs.load(), 1);
    EXPECT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(args.seenThreadId, thread->m_nThreadID);
    EXPECT_NE(args.seenThreadId, GetCurrentThreadId());
    EXPECT_EQ(args.seenThread, thread);
    EXPECT_EQ(thread->ResumeThread(), 0u);
    // With auto-delete off, the object belongs to the test.
    delete thread;
}

TEST(Threads, AutoDeleteThreadsCleanUpAfterThemselves)
{
    // Under the address sanitizer a leaked or doubly freed thread object fails this test.
    std::atomic<int> finished{0};
    struct Args
    {
        std::atomic<int>* finished;
    } args{&finished};
    for (int i = 0; i < 8; ++i)
    {
        CWinThread* thread = AfxBeginThread(
            [](LPVOID p) -> UINT
            {
                ++*static_cast<Args*>(p)->finished;
                return 0;
            },
            &args);
        // Only compared with null: the thread runs at once and may already have deleted its
        // object, so the pointer must not be followed.
        ASSERT_NE(thread, nullptr);
    }
    const auto start = Clock::now();
    // There is no handle that could be waited on reliably, so the counter is polled, for at most
    // about 5 seconds.
    while (finished.load() < 8 && ElapsedMs(start) < 5000)
        SleepMs(5);
    EXPECT_EQ(finished.load(), 8);
    SleepMs(50); // let the last threads finish deleting their objects
}

TEST(Threads, PrioritiesOutsideTheScaleAreRefused)
{
    // Not created suspended, so the thread may have ended before the calls below; its priority and
    // exit code must still be available through the open handle.
    HANDLE thread = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { return 7; }, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int priority : {-1, 8, 15})
    {
        // Cleared in each round, so that every refused value has to set the error itself.
        SetLastError(0);
        EXPECT_FALSE(SetThreadPriority(thread, priority)) << priority;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
}
