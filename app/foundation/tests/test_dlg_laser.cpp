// Laser shots on a port shared with the GPS: pausing and resuming with the cable prompts, a shot
// cancelled from the wait dialog, the document keeping its own copy of the shot, and the
// emulation warning asked once per session.
#include "DlgTestUtil.h"

#include "foundation/LaserGpsSharing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The laser measurement record of the laser subsystem, as far as these tests need it.
class CLaserShot
{
public:
    double m_dDistance = 0;
};

namespace
{
// Scripted services for the tests: the public fields set the ports and how a shot goes, and calls
// notes pause, resume and dialog steps in order. OpenLaser, ReadMeasurement and
// SetCurrentLaserShot leave no entry there, so an expected list never names them.
class CFakeLaserGps : public CLaserGpsServices
{
public:
    int laserPort = 1, gpsPort = 1;
    std::vector<std::string> calls;
    bool openOk = true;
    // With 3, two reads come back empty and the third delivers 12.5.
    int readsUntilShot = 3;
    // A negative value means the wait is never cancelled; with 2, IsWaitCancelled turns true once
    // two reads have been made.
    int cancelAfterReads = -1;
    // Runs on from shot to shot until a test sets it back to 0.
    int reads = 0;
    std::unique_ptr<CLaserShot> documentShot;
    int GetLaserPort() override { return laserPort; }
    int GetGpsPort() override { return gpsPort; }
    void PauseGps() override { calls.push_back("pause"); }
    void ResumeGps() override { calls.push_back("resume"); }
    void ShowWaitDialog() override { calls.push_back("wait"); }
    bool IsWaitCancelled() override { return cancelAfterReads >= 0 && reads >= cancelAfterReads; }
    void CloseWaitDialog() override { calls.push_back("close wait"); }
    bool OpenLaser() override { return openOk; }
    bool ReadMeasurement(CLaserShot& shot, bool&) override
    {
        if (++reads < readsUntilShot)
            return false;
        shot.m_dDistance = 12.5;
        return true;
    }
    void CloseLaser() override { calls.push_back("close laser"); }
    void SetCurrentLaserShot(const CLaserShot& shot) override
    {
        documentShot = std::make_unique<CLaserShot>(shot);
    }
};

class LaserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestMainWindow();
        CTestDriver::Reset();
        CTestDriver::Arm();
        SetLaserGpsServices(&m_fake);
    }
    void TearDown() override
    {
        // The services pointer refers to a member of this fixture, so it is withdrawn before the
        // fixture goes away.
        SetLaserGpsServices(nullptr);
        EXPECT_TRUE(CTestDriver::Unanswered().empty());
        CTestDriver::Reset();
    }
    // Answers message boxes, keeping their texts.
    void Collect(int count)
    {
        // The lone button of an OK box carries the id IDCANCEL, so pressing that id confirms the
        // prompt.
        OnMessageBox(
            [this](CWnd* box)
            {
                m_messages.push_back(MessageBoxText(box));
                CTestDriver::PressButton(box, IDCANCEL);
            },
            count);
    }
    CFakeLaserGps m_fake;
    std::vector<CString> m_messages;
};

TEST_F(LaserTest, SharedPortAsksToMoveTheCableSeparatePortsDoNot)
{
    // One box for the pause and one for the resume.
    Collect(2);
    EXPECT_TRUE(PauseGpsForLaser());
    // The argument is what PauseGpsForLaser returned: true here, false further down for separate
    // ports.
    ResumeGpsAfterLaser(true);
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0],
              CString(L"Disconnect cable from receiver and connect it to the laser.\n\nThen tap 'OK'."));
    EXPECT_EQ(m_messages[1],
              CString(L"Disconnect the cable from the laser and reconnect the cable to the receiver."
                      L"\n\nThen tap 'OK'."));
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"pause", "resume"}));

    // The laser is now on port 2 and the GPS on port 1. The GPS is still paused and resumed, but
    // the message count stays at 2.
    m_fake.laserPort = 2;
    m_fake.calls.clear();
    EXPECT_FALSE(PauseGpsForLaser());
    ResumeGpsAfterLaser(false);
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST_F(LaserTest, ShotIsCopiedToTheDocumentAndCancelLeavesItAlone)
{
    {
        CLaserShot shot;
        EXPECT_TRUE(TakeLaserShot(shot));
        EXPECT_EQ(shot.m_dDistance, 12.5);
    }
    // The caller's record is gone; the document's copy is still good.
    ASSERT_NE(m_fake.documentShot, nullptr);
    EXPECT_EQ(m_fake.documentShot->m_dDistance, 12.5);

    // A value the fake never delivers, so a cancelled shot that overwrote the document's copy
    // would show up as 12.5.
    m_fake.documentShot->m_dDistance = 1.0;
    // The first shot left reads at 3, which already meets the cancel limit of 2 set below.
    m_fake.reads = 0;
    m_fake.readsUntilShot = 100;
    m_fake.cancelAfterReads = 2;
    m_fake.calls.clear();
    CLaserShot cancelled;
    EXPECT_FALSE(TakeLaserShot(cancelled));
    EXPECT_EQ(m_fake.documentShot->m_dDistance, 1.0);
    // The laser is closed while the wait dialog is still up.
    EXPECT_EQ(m_fake.calls, (std::vector<std::string>{"wait", "close laser", "close wait"}));

    m_fake.openOk = false;
    Collect(1);
    EXPECT_FALSE(TakeLaserShot(cancelled));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], CString(L"Error using Laser.  Make sure the laser is connected and try again."));
}

TEST_F(LaserTest, EmulationWarningTickedOnceIsNotShownAgain)
{
    // The "don't ask" state outlives a single test, so it is cleared before and again at the end.
    ResetGpsEmulationWarning();
    int shown = 0;
    OnMessageBox(
        [&](CWnd* box)
        {
            ++shown;
            // The tick has to be in place before the press that ends the box.
            box->CheckDlgButton(IDC_MSG_DONTASK, BST_CHECKED);
            CTestDriver::PressButton(box, IDCANCEL);
        });
    ShowGpsEmulationWarning();
    ShowGpsEmulationWarning();
    ShowGpsEmulationWarning();
    EXPECT_EQ(shown, 1);
    ResetGpsEmulationWarning();
}
} // namespace
