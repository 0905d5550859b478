// "No GPS" keeps the receiver off where the program starts it again by itself: when the Height of
// Object dialog closes (it pauses the GPS for its laser shots) and when the device wakes up. The
// receiver is a pseudo-terminal on the GPS port, so that a start would succeed; without "No GPS"
// the same roads do start it.
#include "ShellTestUtil.h"

#include "devices/tests/PtyPeer.h"
#include "foundation/CPowerNotify.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"

namespace
{
constexpr int kPort = 61;

class ReceiverResume : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        ASSERT_TRUE(receiver.Ok());
        // The program as a user without a receiver has it: "No GPS" on.
        m_Started = std::chrono::steady_clock::now();
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(app->m_NoGps);
        // The receiver the settings name, on the pseudo-terminal; the laser on another port.
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Other";
        app->m_ReceiverPort = kPort;
        app->m_LaserPort = kPort + 1;
        ASSERT_FALSE(app->m_GpsEngine.IsActive());
    }
    void TearDown() override
    {
        if (app)
            app->m_GpsEngine.Stop();
        // The start-up splash closes itself after 2.5 s; the test lets it, as the running program
        // would.
        const auto splashGone = m_Started + std::chrono::milliseconds(2700);
        PumpUntil([&] { return std::chrono::steady_clock::now() > splashGone; }, std::chrono::seconds(10));
        ShellFixture::TearDown();
    }
    void OpenAndCloseHeightOfObject()
    {
        bool opened = false;
        CTestDriver::OnDialog(IDD_HEIGHT,
                              [&](CWnd* w)
                              {
                                  opened = true;
                                  static_cast<CDialog*>(w)->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_HEIGHT_OF_OBJECT, 0);
        ASSERT_TRUE(opened);
    }
    // The power manager's resume broadcast, read by the main frame at its next timer tick.
    void WakeUp()
    {
        CPowerNotify::InjectBroadcast(PBT_RESUME, 0);
        // The frame reads the power broadcasts at each tick of its timers, whichever it is.
        app->GetMainFrame()->SendMessage(WM_TIMER, 1, 0);
        EXPECT_EQ(app->m_PowerNotify.Poll(), CPowerNotify::PollNothing) << "the frame took the broadcast";
    }

    devtest::PtyPeer receiver{kPort};
    std::chrono::steady_clock::time_point m_Started;
};
} // namespace

TEST_F(ReceiverResume, HeightOfObjectLeavesTheReceiverOffWithNoGps)
{
    ASSERT_TRUE(NewProject(L"resume.udf"));
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseHeightOfObject());
    EXPECT_FALSE(app->m_GpsEngine.IsActive());
    app->m_NoGps = false;
    ASSERT_NO_FATAL_FAILURE(OpenAndCloseHeightOfObject());
    EXPECT_TRUE(app->m_GpsEngine.IsActive()) << "without No GPS the receiver is resumed";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// (No project is open: the project file reopens itself after a wake-up, which takes its time.)
TEST_F(ReceiverResume, WakingUpLeavesTheReceiverOffWithNoGps)
{
    WakeUp();
    EXPECT_FALSE(app->m_GpsEngine.IsActive());
    app->m_NoGps = false;
    WakeUp();
    EXPECT_TRUE(app->m_GpsEngine.IsActive()) << "without No GPS the receiver's port is opened again";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
