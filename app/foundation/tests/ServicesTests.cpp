#include "core/MessageWindow.h"
#include "core/Messages.h"
#include "core/Time.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CPowerNotify.h"
#include "foundation/CPreciseTimer.h"
#include "foundation/tests/TestFoundationServices.h"
#include "project/CUdfPointRecord.h"
#include "ui/Wnd.h"

#include <memory>

#include <gtest/gtest.h>

#include <mutex>

#include <new>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_calls;

class Recorder : public CBroadcastListener
{
public:
    explicit Recorder(std::string name) : m_name(std::move(name)) {}
    void OnUpdate(UINT hint, LPARAM) override
    {
        g_calls.push_back(m_name + ":" + std::to_string(hint));
        if (action)
            action();
    }
    std::string m_name;
    std::function<void()> action;
};

// Handles this thread's messages for ms milliseconds, as a busy main loop would.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < ms)
    {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(1);
    }
}
} // namespace

TEST(BroadcastListener, CallsListenersInJoiningOrder)
{
    g_calls.clear();
    BroadcastUpdate(1, 0);
    EXPECT_TRUE(g_calls.empty());
    auto* a = new Recorder("a");
    auto* b = new Recorder("b");
    Recorder c("c");
    BroadcastUpdate(12, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:12", "b:12", "c:12"}));
    delete b;
    g_calls.clear();
    BroadcastUpdate(13, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:13", "c:13"}));
    delete a;
}

TEST(BroadcastListener, ACopyIsAListenerOfItsOwn)
{
    g_calls.clear();
    auto original = std::make_unique<Recorder>("one");
    Recorder copy(*original);
    copy.m_name = "copy";
    original.reset();
    BroadcastUpdate(3, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"copy:3"}));
}

TEST(BroadcastListener, ListenersMayJoinAndLeaveDuringABroadcast)
{
    g_calls.clear();
    auto* first = new Recorder("first");
    // The second lives in storage of the test's own, so that the listener added in its place
    // has the same address for certain.
    alignas(Recorder) unsigned char slot[sizeof(Recorder)];
    auto* second = new (slot) Recorder("second");
    auto* third = new Recorder("third");
    Recorder* added = nullptr;
    // The first destroys itself and the (not yet called) second, as a dialog destroying a child
    // control does, and adds a new listener where the second was.
    first->action = [&]
    {
        second->~Recorder();
        added = new (slot) Recorder("added");
        delete first;
    };
    BroadcastUpdate(5, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first:5", "third:5"}));
    g_calls.clear();
    BroadcastUpdate(6, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"third:6", "added:6"}));
    delete third;
    added->~Recorder();
}

TEST(BroadcastListener, ListenersOfDestroyedWindowsAreSkipped)
{
    g_calls.clear();
    // The owner: a window object whose handle is a live window, then one that was destroyed
    // while the object lives on (a dialog after it closed).
    auto window = std::make_unique<CMessageWindow>();
    ASSERT_TRUE(window->Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    CWnd owner;
    owner.m_hWnd = window->GetSafeHwnd();
    Recorder owned("owned");
    owned.m_pOwnerWnd = &owner;
    Recorder free("free");
    BroadcastUpdate(7, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"owned:7", "free:7"}));
    window.reset();
    g_calls.clear();
    BroadcastUpdate(8, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"free:8"}));
    owner.m_hWnd = nullptr;
}

// ---- precise timer ----

TEST(PreciseTimer, IdsStartAndStop)
{
    CPreciseTimer a;
    CPreciseTimer b;
    EXPECT_EQ(b.GetTimerId(), a.GetTimerId() + 1);
    EXPECT_GE(a.GetTimerId(), 1);
    CMessageWindow window;
    ASSERT_TRUE(window.Create([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; }));
    EXPECT_EQ(a.Start(static_cast<HWND>(nullptr), 100), 0);
    EXPECT_EQ(a.Start(window.GetSafeHwnd(), 0), 0);
    EXPECT_EQ(a.Start(window.GetSafeHwnd(), 100), a.GetTimerId());
    EXPECT_EQ(a.Start(window.GetSafeHwnd(), 500), a.GetTimerId());
    EXPECT_EQ(a.m_nInterval, 100);
    a.Stop();
    EXPECT_FALSE(a.IsRunning());
    EXPECT_NE(CPreciseTimer::GetQueueCheckerMessage(), 0u);
}

TEST(PreciseTimer, ClockCorrectsCountersThatWrapAt31Bits)
{
    // A counter that wraps from just below 0x7FFFFFFF to a small value.
    DWORD last = 0x7FFFFF00u;
    const DWORD before = CPreciseTimer::CorrectClock(0x7FFFFF00u, last);
    const DWORD after = CPreciseTimer::CorrectClock(0x00000100u, last);
    EXPECT_EQ(after - before, 0x200u - 1u);
    // A plain 32-bit wrap needs no correction.
    last = 0xFFFFFF00u;
    const DWORD b32 = CPreciseTimer::CorrectClock(0xFFFFFF00u, last);
    const DWORD a32 = CPreciseTimer::CorrectClock(0x00000100u, last);
    EXPECT_EQ(a32 - b32, 0x200u);
    last = 1000;
    EXPECT_EQ(CPreciseTimer::CorrectClock(1500, last), 1500u);
}

TEST(PreciseTimer, KeepsItsPeriodWhileTheHandlerWorks)
{
    const int interval = 100;
    // The worker's own schedule: after each tick, the time it took and the wait planned next
    // (declared before the timer, which stops calling the observer when it is destroyed).
    std::mutex planLock;
    std::vector<std::pair<DWORD, DWORD>> plans;
    std::vector<DWORD> ticks;
    int tickId = 0;
    CPreciseTimer timer;
    int handled = 0;
    CMessageWindow window;
    ASSERT_TRUE(window.Create(
        [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT
        {
            if (message == WM_PRECISE_TIMER)
            {
                ticks.push_back(GetTickCount());
                tickId = static_cast<int>(wParam);
                // The handler takes a varying time: 0, 20, 40, 60, 80 ms.
                Sleep(static_cast<DWORD>((handled++ % 5) * 20));
            }
            return 0;
        }));
    timer.SetWaitObserver(
        [&](DWORD handlerTime, DWORD wait)
        {
            std::lock_guard<std::mutex> guard(planLock);
            plans.emplace_back(handlerTime, wait);
        });
    ASSERT_EQ(timer.Start(window.GetSafeHwnd(), interval), timer.GetTimerId());
    PumpFor(2100);
    timer.Stop();
    const size_t countAtStop = ticks.size();
    // Stops cleanly: no tick after Stop.
    PumpFor(300);
    // A tick the worker was already handing over when Stop came may still arrive; no more.
    EXPECT_LE(ticks.size(), countAtStop + 1);
    EXPECT_EQ(tickId, timer.GetTimerId());
    // A loaded machine stretches the gaps between ticks, so the rhythm is checked on the timer's
    // own schedule: each wait is the interval less what the tick took, which is at least the
    // handler's sleep (0 to 80 ms, in turn). Wall-clock gaps only show that no tick came early.
    ASSERT_GE(ticks.size(), 5u);
    {
        std::lock_guard<std::mutex> guard(planLock);
        ASSERT_GE(plans.size(), 4u);
        for (size_t i = 0; i < plans.size(); ++i)
        {
            const auto [handlerTime, wait] = plans[i];
            EXPECT_GE(handlerTime + 1, static_cast<DWORD>((i % 5) * 20)) << i;
            EXPECT_EQ(wait, handlerTime < static_cast<DWORD>(interval) ? interval - handlerTime : 1u) << i;
        }
        plans.clear();
    }
    const double average =
        static_cast<double>(ticks.back() - ticks.front()) / static_cast<double>(ticks.size() - 1);
    EXPECT_GE(average, interval - 5.0);

    // A new interval on the same worker.
    ticks.clear();
    handled = 0;
    ASSERT_EQ(timer.Start(window.GetSafeHwnd(), 50), timer.GetTimerId());
    PumpFor(600);
    EXPECT_GE(ticks.size(), 2u);
    {
        std::lock_guard<std::mutex> guard(planLock);
        for (const auto& [handlerTime, wait] : plans)
            EXPECT_EQ(wait, handlerTime < 50u ? 50u - handlerTime : 1u);
        plans.clear();
    }

    // Stopped and started again with another interval while the worker waits for a tick this
    // thread has not taken yet (nothing is pumped for longer than the interval): the new interval
    // holds although the Start comes before the worker sees the Stop.
    Sleep(80);
    timer.Stop();
    ASSERT_EQ(timer.Start(window.GetSafeHwnd(), 30), timer.GetTimerId());
    PumpFor(400);
    timer.Stop();
    std::lock_guard<std::mutex> guard(planLock);
    EXPECT_FALSE(plans.empty());
    for (const auto& [handlerTime, wait] : plans)
        EXPECT_EQ(wait, handlerTime < 30u ? 30u - handlerTime : 1u);
}

TEST(PreciseTimer, AHandlerSlowerThanTheIntervalGetsAShortPause)
{
    // Each tick takes 80 ms of a 50 ms interval: the next tick follows 10 ms (the pause) plus
    // 1 ms (the shortest wait) after the handler returned.
    std::vector<DWORD> returned, started;
    std::mutex planLock;
    std::vector<DWORD> waits;
    CMessageWindow window;
    ASSERT_TRUE(window.Create(
        [&](UINT message, WPARAM, LPARAM) -> LRESULT
        {
            if (message == WM_PRECISE_TIMER)
            {
                started.push_back(GetTickCount());
                Sleep(80);
                returned.push_back(GetTickCount());
            }
            return 0;
        }));
    CPreciseTimer timer;
    timer.SetWaitObserver(
        [&](DWORD, DWORD wait)
        {
            std::lock_guard<std::mutex> guard(planLock);
            waits.push_back(wait);
        });
    ASSERT_NE(timer.Start(window.GetSafeHwnd(), 50), 0);
    const DWORD start = GetTickCount();
    MSG msg;
    // Until four ticks came (the limit only ends a timer that never ticks).
    while (started.size() < 4 && GetTickCount() - start < 10000)
    {
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        Sleep(1);
    }
    timer.Stop();
    ASSERT_GE(started.size(), 4u);
    // The schedule: after a tick longer than the interval the worker waits the shortest time.
    {
        std::lock_guard<std::mutex> guard(planLock);
        ASSERT_GE(waits.size(), 3u);
        for (DWORD wait : waits)
            EXPECT_EQ(wait, 1u);
    }
    // The pause is real: a loaded machine makes the gaps longer, never shorter.
    double gaps = 0;
    for (size_t i = 1; i < started.size(); ++i)
        gaps += static_cast<double>(started[i] - returned[i - 1]);
    const double average = gaps / static_cast<double>(started.size() - 1);
    EXPECT_GE(average, 10.0);
}

// ---- power notifications ----

namespace
{
std::int64_t g_suspended = 0;
std::int64_t FakeSuspended()
{
    return g_suspended;
}
} // namespace

TEST(PowerNotify, PollsInjectedAndHostBroadcasts)
{
    CPowerNotify never;
    EXPECT_EQ(never.Poll(), CPowerNotify::PollNothing);
    CPowerNotify::SetSuspendClock(&FakeSuspended);
    g_suspended = 0;
    CPowerNotify a, b;
    ASSERT_TRUE(a.Open());
    ASSERT_TRUE(b.Open());
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    CPowerNotify::InjectBroadcast(PBT_TRANSITION, POWER_STATE_ON | 0x1234);
    CPowerNotify::InjectBroadcast(PBT_RESUME, 0);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollPowerOn);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollResume);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    // The other owner got its own copies.
    EXPECT_EQ(b.Poll(), CPowerNotify::PollPowerOn);
    EXPECT_EQ(b.Poll(), CPowerNotify::PollResume);
    // Other codes; a queue holds at most three.
    CPowerNotify::InjectBroadcast(PBT_TRANSITION, POWER_STATE_OFF);
    CPowerNotify::InjectBroadcast(PBT_POWERSTATUSCHANGE, 0);
    CPowerNotify::InjectBroadcast(PBT_TRANSITION, 0x40000);
    CPowerNotify::InjectBroadcast(0x99, 0);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollPowerOff);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollStatusChange);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollOtherTransition);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    // The host slept for a minute: a resume, once; a few milliseconds of clock noise: nothing.
    g_suspended += 60LL * 1000000000LL;
    EXPECT_EQ(a.Poll(), CPowerNotify::PollResume);
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    g_suspended += 5000000LL;
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    a.Close();
    EXPECT_EQ(a.Poll(), CPowerNotify::PollNothing);
    CPowerNotify::SetSuspendClock(nullptr);
}

// ---- position records ----

namespace
{
// A coordinate system that doubles longitude and latitude; it can be told to fail.
class TestGeodesy : public CTestFoundationServices
{
public:
    bool LatLonToGrid(double lat, double lon, double h, double& x, double& y, double& z) override
    {
        if (failForward)
            return false;
        x = lon * scale;
        y = lat * scale;
        z = h;
        return true;
    }
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& h) override
    {
        if (failInverse)
            return false;
        lon = x / scale;
        lat = y / scale;
        h = z;
        return true;
    }
    bool ReadWaypoint(const CWaypoint* w, CWaypointFields& f) override
    {
        if (!w)
            return false;
        f.strName = L"WP1";
        f.strDescription = L"corner";
        f.nIcon = 4;
        f.dLatitude = 0.25;
        f.dLongitude = 0.5;
        f.dHeight = 12.0;
        return true;
    }
    double scale = 2.0;
    bool failForward = false;
    bool failInverse = false;
};

class GeoPosition : public ::testing::Test
{
protected:
    void SetUp() override { SetFoundationServices(&geo); }
    void TearDown() override { SetFoundationServices(&TestFoundationDefaults()); }
    TestGeodesy geo;
};

const CWaypoint* FakeWaypoint()
{
    static int token;
    return reinterpret_cast<const CWaypoint*>(&token);
}
} // namespace

TEST_F(GeoPosition, SourcesAndLazyProjection)
{
    CGeoPosition p;
    EXPECT_EQ(p.GetLatitude(), 0.0);
    EXPECT_EQ(p.GetX(), 0.0);
    EXPECT_TRUE(p.m_bProjected);

    CUdfPointRecord record;
    record.m_strName = L"P7";
    record.m_dLatitude = 0.1;
    record.m_dLongitude = 0.2;
    record.m_dHeight = 30.0;
    CGeoPosition fromPoint = CGeoPosition::FromPointRecord(&record);
    EXPECT_DOUBLE_EQ(fromPoint.GetX(), 0.4);
    EXPECT_DOUBLE_EQ(fromPoint.GetY(), 0.2);
    EXPECT_EQ(fromPoint.GetSourceName(), CString(L"P7"));
    EXPECT_EQ(fromPoint.GetWaypointIcon(), -1);
    EXPECT_TRUE(fromPoint.GetSourceDescription().IsEmpty());

    // A change of coordinate system: the next read projects again.
    geo.scale = 10.0;
    CGeoPosition copy(fromPoint);
    CGeoPosition::InvalidateAllProjections();
    EXPECT_FALSE(copy.m_bProjected);
    EXPECT_DOUBLE_EQ(fromPoint.GetX(), 2.0);
    EXPECT_DOUBLE_EQ(copy.GetY(), 1.0);

    fromPoint.SetWaypoint(FakeWaypoint());
    EXPECT_TRUE(fromPoint.HasWaypoint());
    EXPECT_EQ(fromPoint.m_pPointRecord, nullptr);
    EXPECT_EQ(fromPoint.GetSourceName(), CString(L"WP1"));
    EXPECT_EQ(fromPoint.GetSourceDescription(), CString(L"corner"));
    EXPECT_EQ(fromPoint.GetWaypointIcon(), 4);
    EXPECT_DOUBLE_EQ(fromPoint.GetHeight(), 12.0);
}

TEST_F(GeoPosition, ProjectedPositionsAndFailures)
{
    // Grid coordinates that do not convert are refused: the position keeps what it held and is
    // never put at 0 N 0 E.
    CGeoPosition p = CGeoPosition::FromGeographic(0.5, 0.25, 1.0);
    geo.failInverse = true;
    EXPECT_FALSE(CGeoPosition::FromProjected(100.0, 200.0, 5.0, p));
    EXPECT_EQ(p.GetLatitude(), 0.25);
    EXPECT_EQ(p.GetLongitude(), 0.5);
    geo.failInverse = false;
    ASSERT_TRUE(CGeoPosition::FromProjected(100.0, 200.0, 5.0, p));
    EXPECT_EQ(p.GetLatitude(), 100.0);
    EXPECT_EQ(p.GetLongitude(), 50.0);
    geo.failForward = true;
    CGeoPosition q = CGeoPosition::FromGeographic(0.5, 0.25, 1.0);
    q.m_X = 7.0;
    EXPECT_FALSE(CanProjectPosition(q));
    EXPECT_EQ(q.GetX(), 7.0); // the old values remain
    geo.failForward = false;
    EXPECT_TRUE(CanProjectPosition(q));
    EXPECT_DOUBLE_EQ(q.GetX(), 1.0);
}

TEST_F(GeoPosition, DistanceAndBearingAndTheList)
{
    const int before = CGeoPosition::GetRecordCount();
    {
        geo.scale = 1.0;
        CGeoPosition a = CGeoPosition::FromGeographic(0.0, 0.0, 10.0);
        CGeoPosition north = CGeoPosition::FromGeographic(0.0, 4.0, 13.0);
        CGeoPosition west = CGeoPosition::FromGeographic(-3.0, 0.0, 10.0);
        double d, h, dir;
        CGeoPosition::GetDistanceAndBearing(a, a, d, h, dir);
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(h, 0.0);
        EXPECT_EQ(dir, 0.0);
        CGeoPosition::GetDistanceAndBearing(a, north, d, h, dir);
        EXPECT_DOUBLE_EQ(d, 4.0);
        EXPECT_DOUBLE_EQ(h, 3.0);
        EXPECT_DOUBLE_EQ(dir, std::numbers::pi / 2);
        CGeoPosition::GetDistanceAndBearing(a, west, d, h, dir);
        EXPECT_DOUBLE_EQ(dir, -std::numbers::pi);
        CGeoPosition::GetDistanceAndBearing(north, a, d, h, dir);
        EXPECT_DOUBLE_EQ(dir, -std::numbers::pi / 2);
        EXPECT_DOUBLE_EQ(CGeoPosition::SlopeDistance(a, north), 5.0);
        EXPECT_DOUBLE_EQ(CGeoPosition::HorizontalDistance(a, west), 3.0);
        // A grid in US survey feet: 4 grid units north are 4 * 1200/3937 m; heights stay metres.
        geo.m_dGridUnitMetres = 1200.0 / 3937.0;
        CGeoPosition::GetDistanceAndBearing(a, north, d, h, dir);
        EXPECT_DOUBLE_EQ(d, 4.0 * 1200.0 / 3937.0);
        EXPECT_DOUBLE_EQ(h, 3.0);
        geo.m_dGridUnitMetres = 1.0;
        const CGeoPosition& self = a;
        a = self;
        EXPECT_DOUBLE_EQ(a.GetZ(), 10.0);
        EXPECT_EQ(CGeoPosition::GetRecordCount(), before + 3);
    }
    EXPECT_EQ(CGeoPosition::GetRecordCount(), before);
}
