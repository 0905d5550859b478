// Keeping the host awake while data flows: the inhibitors taken from a stand-in logind and
// screen saver on a private message bus, held once per flow, let go when the flow stops, and one
// notice when there is no bus at all.
#include "core/IdleInhibit.h"

#include "DBusStandIn.h"

#include <gtest/gtest.h>

using namespace dbustest;

namespace
{
#define REQUIRE_DAEMON()                                                                                     \
    if (DaemonProgram().empty())                                                                             \
    GTEST_SKIP() << "dbus-daemon is not installed"

struct Reports
{
    std::mutex lock;
    std::vector<std::string> texts;
    CIdleInhibitor::Reporter Sink()
    {
        return [this](const std::string& text)
        {
            std::lock_guard<std::mutex> guard(lock);
            texts.push_back(text);
        };
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return texts.size();
    }
};

// Activity as a port delivers it: a call every few milliseconds until the condition holds.
bool FlowUntil(CIdleInhibitor& keeper, const std::function<bool()>& done)
{
    return WaitFor(
        [&]
        {
            keeper.Activity();
            return done();
        });
}
} // namespace

TEST(IdleInhibitTest, AFlowHoldsBothInhibitorsOnceAndLetsThemGoWhenItStops)
{
    REQUIRE_DAEMON();
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    InhibitServices services(bus.Address(), true, true);
    ASSERT_TRUE(services.Ok());
    BusEnvironment environment(bus.Address(), bus.Address());
    Reports reports;
    CIdleInhibitor keeper(300, reports.Sink());

    // The services see the calls before their replies reach the keeper: wait for both.
    ASSERT_TRUE(FlowUntil(keeper,
                          [&]
                          {
                              return !services.Logind().empty() && !services.ScreenSaverCookies().empty() &&
                                     keeper.IsHeld();
                          }));
    // The flow goes on: every byte is activity, but the inhibitors are taken once per flow.
    for (int i = 0; i < 30; ++i)
    {
        keeper.Activity();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(services.Logind().size(), 1u);
    EXPECT_EQ(services.Logind()[0].what, "idle");
    EXPECT_EQ(services.Logind()[0].mode, "block");
    EXPECT_FALSE(services.Logind()[0].who.empty());
    EXPECT_EQ(services.ScreenSaverCookies().size(), 1u);
    EXPECT_TRUE(keeper.IsHeld());
    EXPECT_TRUE(services.Uninhibited().empty());

    // The data stops: both inhibitors go, the screen saver's by its own cookie.
    ASSERT_TRUE(WaitFor([&] { return !keeper.IsActive(); }));
    EXPECT_FALSE(keeper.IsHeld());
    EXPECT_TRUE(services.LogindAllReleased());
    EXPECT_EQ(services.Uninhibited(), services.ScreenSaverCookies());

    // The next flow takes them again.
    ASSERT_TRUE(FlowUntil(
        keeper, [&] { return services.Logind().size() == 2 && services.ScreenSaverCookies().size() == 2; }));
    keeper.Release();
    EXPECT_FALSE(keeper.IsActive());
    EXPECT_TRUE(services.LogindAllReleased());
    EXPECT_EQ(services.Uninhibited().size(), 2u);
    EXPECT_EQ(reports.Count(), 0u);
}

TEST(IdleInhibitTest, EitherServiceAloneIsEnough)
{
    REQUIRE_DAEMON();
    struct Case
    {
        const char* name;
        bool logind, screenSaver, systemBus, sessionBus;
    };
    const Case cases[] = {
        {"logind on the system bus, no session bus", true, false, true, false},
        {"the screen saver on the session bus, no system bus", false, true, false, true},
        {"logind only, a session bus without a screen saver", true, false, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        ASSERT_FALSE(bus.Address().empty());
        InhibitServices services(bus.Address(), c.logind, c.screenSaver);
        ASSERT_TRUE(services.Ok());
        BusEnvironment environment(c.systemBus ? bus.Address() : NoBus(),
                                   c.sessionBus ? bus.Address() : NoBus());
        Reports reports;
        CIdleInhibitor keeper(60000, reports.Sink());
        ASSERT_TRUE(FlowUntil(keeper, [&] { return keeper.IsHeld(); }));
        EXPECT_EQ(services.Logind().size(), c.logind ? 1u : 0u);
        EXPECT_EQ(services.ScreenSaverCookies().size(), c.screenSaver ? 1u : 0u);
        keeper.Release();
        EXPECT_TRUE(services.LogindAllReleased());
        EXPECT_EQ(services.Uninhibited(), services.ScreenSaverCookies());
        EXPECT_EQ(reports.Count(), 0u);
    }
}

TEST(IdleInhibitTest, WithoutAnyBusItSaysSoOnceAndGoesOn)
{
    BusEnvironment environment(NoBus(), NoBus());
    Reports reports;
    CIdleInhibitor keeper(50, reports.Sink());
    for (int flow = 0; flow < 3; ++flow)
    {
        keeper.Activity();
        EXPECT_TRUE(keeper.IsActive());
        ASSERT_TRUE(WaitFor([&] { return !keeper.IsActive(); }));
        EXPECT_FALSE(keeper.IsHeld());
    }
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_NE(reports.texts[0].find("may suspend"), std::string::npos) << reports.texts[0];
}

TEST(IdleInhibitTest, TheIdleTimerResetFeedsTheProcessKeeper)
{
    REQUIRE_DAEMON();
    PrivateBus bus;
    ASSERT_FALSE(bus.Address().empty());
    InhibitServices services(bus.Address(), true, true);
    ASSERT_TRUE(services.Ok());
    BusEnvironment environment(bus.Address(), bus.Address());
    // A flow that earlier tests started on other buses ends first.
    ProcessIdleInhibitor().Release();

    ASSERT_TRUE(WaitFor(
        [&]
        {
            SystemIdleTimerReset();
            return services.Logind().size() == 1 && services.ScreenSaverCookies().size() == 1 &&
                   ProcessIdleInhibitor().IsHeld();
        }));
    ProcessIdleInhibitor().Release();
    EXPECT_TRUE(services.LogindAllReleased());
    EXPECT_EQ(services.Uninhibited(), services.ScreenSaverCookies());
}
