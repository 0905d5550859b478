// Log by Interval: time and distance triggers on a capture played by a receiver on a
// pseudo-terminal (one tick of the dialog's second counter per fix, as the capture is one fix a
// second), pause and restart, the loss-of-GPS prompt, closing mid-run, the timer that cannot
// start, and laser shots triggered by RTS pulses on a second pseudo-terminal.
#include "TestPaths.h"
#include "LoggingTestUtil.h"

#include "logging/CLogByIntervalDlg.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"

#include "core/ModemLines.h"
#include "core/Serial.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace logtest;

namespace
{
// Lets a test play the passing seconds of the interval dialog by hand. The timer override starts
// nothing, so a second passes only when a test calls OnTick, and Now() returns a time that the
// test moves on itself. Each test registers a handler and then opens the dialog with DoModal. The
// handler feeds in fixes, through the receiver or by BroadcastFix, presses the buttons and finally
// cancels. What was logged is then checked in the dialog, the document or the reopened project.
class TestIntervalDlg : public CLogByIntervalDlg
{
public:
    using CLogByIntervalDlg::CLogByIntervalDlg;
    // Has to be set before Start is pressed, since StartTickTimer reads it when the run begins.
    bool timerFails = false;
    int timerStarts = 0;
    CTime now = CTime(2024, 5, 1, 10, 0, 0);

protected:
    bool StartTickTimer() override
    {
        ++timerStarts;
        return !timerFails;
    }
    // There is no real timer to stop. Code that sends ticks must check m_bTimerRunning itself if a
    // pause is to have any effect.
    void StopTickTimer() override {}
    CTime Now() const override { return now; }
};

// Distance in metres on a flat map around lat0, with all angles in radians. The longitude
// difference shrinks with the cosine of the latitude: at 60 degrees a given difference counts for
// half of what it does at the equator.
double FlatDistance(const CaptureFix& a, const CaptureFix& b, double lat0)
{
    const double dx = kEarth * (b.lon - a.lon) * std::cos(lat0);
    const double dy = kEarth * (b.lat - a.lat);
    return std::sqrt(dx * dx + dy * dy);
}

// Collects the points in the order they were logged. The pointers belong to the feature, so its
// document must stay alive while they are used.
std::vector<const CUdfPointRecord*> Points(const CUdfFeatureRecord* f)
{
    std::vector<const CUdfPointRecord*> points;
    for (POSITION p = f->m_Points.GetHeadPosition(); p;)
        points.push_back(f->m_Points.GetNext(p));
    return points;
}

// Each test gets a project with a Track line type, a log target set to it and a record to log
// into. It also gets the capture cut into epochs with their fixes.
class IntervalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        capture = ReadFile(std::string(ORVA_SHARED_TESTDATA) + "/nmea/haicom-305N.log");
        // The skip returns from SetUp, so the rest of the set-up and the test body do not run.
        if (capture.empty())
            GTEST_SKIP() << "shared test data not found";
        // The moving part of the capture: the epochs with a fix.
        std::vector<std::string> all = CaptureEpochs(capture);
        std::vector<CaptureFix> allFixes = ReadCaptureFixes(capture);
        // The two lists match by index, and the loop stops at the shorter one. An epoch without a
        // fix is dropped from both, so epochs[i] and fixes[i] still describe the same second.
        for (size_t i = 0; i < all.size() && i < allFixes.size(); ++i)
            if (allFixes[i].quality > 0)
            {
                epochs.push_back(all[i]);
                fixes.push_back(allFixes[i]);
            }
        // The time test plays epochs up to index 15 and the distance test needs a stretch with
        // movement, so a shorter capture fails here with a clear cause.
        ASSERT_GE(fixes.size(), 20u);
        // Puts the origin of the flat grid at the first fix, the same latitude the expected
        // distances are worked out with.
        foundation.lat0 = fixes[0].lat;
        foundation.lon0 = fixes[0].lon;
        app.NewProject(L"interval");
        type = app.AddType(L"Track", UDF_KIND_LINE);
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = type;
        // Set high so that the DOP values of the capture do not hold up logging. The quality test
        // lowers the HDOP limit itself.
        app.maxHdop = app.maxPdop = 100;
        feature = app.CreateLogFeature();
    }
    void TearDown() override { CTestDriver::Reset(); }
    void RunDistanceTrigger();
    // Counts the runs within one test. It starts at 0 each time because every test has its own
    // fixture object.
    int unitRuns = 0;

    // The capture's first position as a corrected fix of six satellites, then Start: the run
    // begins at it.
    void StartAtTheFirstFix(CWnd* dialog)
    {
        CLogFix f;
        f.latitude = fixes[0].lat;
        f.longitude = fixes[0].lon;
        f.quality = 2;
        f.satsUsed = 6;
        f.valid = true;
        BroadcastFix(f);
        CTestDriver::PressButton(dialog, IDC_INT_START);
    }

    // Plays epochs [from, to) and waits for each fix.
    void Play(PtyReceiver& rx, size_t from, size_t to)
    {
        for (size_t i = from; i < to; ++i)
        {
            // The receiver's counter runs on from the start, so the target is read before the
            // epoch is sent. With one epoch under way at a time, each fix is handled before the
            // next one arrives.
            const int want = rx.fixes + 1;
            rx.Send(epochs[i]);
            // A timeout leaves only Play, not the handler that called it, so the steps after it
            // still run and may report failures that follow from this one.
            ASSERT_TRUE(rx.PumpUntil([&] { return rx.fixes >= want; }, 5000)) << "epoch " << i;
        }
    }

    FlatFoundation foundation;
    FakeApp app;
    CFeatureType* type = nullptr;
    // Passed to the dialog, which deletes the record if nothing was logged. Do not follow this
    // pointer after such a run.
    CUdfFeatureRecord* feature = nullptr;
    std::string capture;
    std::vector<std::string> epochs;
    std::vector<CaptureFix> fixes;
};
} // namespace

TEST_F(IntervalTest, TimeTriggerLogsEveryThirdFixAndPauseRestartKeepsTheTotal)
{
    // Type 0 is the time trigger and type 1 the distance trigger.
    app.ints[L"IntervalType"] = 0;
    app.strings[L"IntervalTimeS"] = L"3.0";
    PtyReceiver rx;
    ASSERT_TRUE(rx.Start());
    TestIntervalDlg* running = nullptr;
    // Each fix stands for one second and so brings one tick. The check on m_bTimerRunning does the
    // work of a stopped timer: without it, fixes arriving before Start or during a pause would be
    // counted too.
    rx.onFix = [&]
    {
        if (running && running->m_bTimerRunning)
            running->OnTick();
    };
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              running = static_cast<TestIntervalDlg*>(w);
                              // This fix must arrive before Start, which logs its first point at
                              // the last known position.
                              Play(rx, 0, 1);
                              CTestDriver::PressButton(w, IDC_INT_START);
                              EXPECT_EQ(running->m_nPoints, 1) << "Start logs the first point at once";
                              Play(rx, 1, 10); // ticks 1..9: points at ticks 3, 6, 9
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_INT_POINTS), CString(L"4"));
                              CTestDriver::PressButton(w, IDC_INT_PAUSE);
                              // Fixes 10 and 11 still update the position, which is why the
                              // restart logs its point at fix 11.
                              Play(rx, 10, 12); // paused: no tick, no point
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_INT_START), CString(L"Restart"));
                              CTestDriver::PressButton(w, IDC_INT_START);
                              Play(rx, 12, 16); // ticks 10..13: point at tick 12
                              CTestDriver::SaveSnapshot(
                                  w, (SnapshotDir() / "log_by_interval.png").string().c_str());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    // The handler casts the window to TestIntervalDlg, so the dialog opened here must be of that
    // class.
    TestIntervalDlg dlg(feature, L"P", nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Nine ticks before Pause and four after Restart make 13. The two fixes during the pause add
    // nothing.
    EXPECT_EQ(dlg.m_nTotalSeconds, 13) << "the total keeps counting from where it was";
    // Points at fixes 0, 3, 6, 9 (first run), 11 (Restart logs at the last fix at once) and 14
    // (three ticks after the restart).
    const size_t expected[] = {0, 3, 6, 9, 11, 14};
    // The points are read from the reopened project, so the check covers saving as well as
    // logging.
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_Features.size(), 1u) << "closing mid-run leaves the feature in the project";
    const std::vector<const CUdfPointRecord*> points = Points(reopened->m_Features.begin()->second);
    ASSERT_EQ(points.size(), std::size(expected));
    for (size_t i = 0; i < points.size(); ++i)
    {
        const CaptureFix& fix = fixes[expected[i]];
        // The tolerance is in radians; 1e-10 is less than a millimetre on the ground.
        EXPECT_NEAR(points[i]->m_dLatitude, fix.lat, 1e-10) << i;
        EXPECT_NEAR(points[i]->m_dLongitude, fix.lon, 1e-10) << i;
        // Each point comes from a single fix without averaging, hence one epoch and no deviation.
        EXPECT_DOUBLE_EQ(points[i]->m_dStdDev, 0.0);
        EXPECT_EQ(points[i]->m_nEpochs, 1);
    }
    EXPECT_EQ(app.ints[L"IntervalType"], 0);
    // The interval is written back with six decimals, so the text differs from the "3.0" put in
    // although the value is the same.
    EXPECT_EQ(app.strings[L"IntervalTimeS"], L"3.000000");
    EXPECT_EQ(app.events.back(), L"Log Interval Dlg Canceled");
}

// In a grid of metres and in one of US survey feet (a State Plane 1927 zone) alike: the interval
// is 10 m of ground, never 10 grid units.
TEST_F(IntervalTest, DistanceTriggerLogsWhenTheDistanceFromTheLastPointReachesTheInterval)
{
    // The second unit is about 0.3048 m, so 10 m are about 32.8 grid units. A comparison in bare
    // grid units would log after some 3 m and give too many points.
    for (const double unit : {1.0, 1200.0 / 3937.0})
    {
        SCOPED_TRACE(unit);
        foundation.m_dGridUnitMetres = unit;
        RunDistanceTrigger();
        // A failed ASSERT leaves only RunDistanceTrigger. Without this check the loop would go on
        // to the next unit with the fixture half set up.
        if (HasFatalFailure())
            return;
    }
}

void IntervalTest::RunDistanceTrigger()
{
    // The first run logs into the project and feature of the set-up; the next into new ones.
    if (unitRuns++ > 0)
    {
        // The checks below expect exactly one feature in the document, and the record of the first
        // run has already been used by its dialog, so the project, type, target and record are all
        // made anew.
        app.NewProject(L"interval_feet");
        type = app.AddType(L"Track", UDF_KIND_LINE);
        app.doc->m_LogTarget.m_nMode = 0;
        app.doc->m_LogTarget.m_pFeatureType = type;
        feature = app.CreateLogFeature();
    }
    app.ints[L"IntervalType"] = 1;
    app.strings[L"IntervalDistS"] = L"10.0";
    PtyReceiver rx;
    ASSERT_TRUE(rx.Start());
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              Play(rx, 0, 1);
                              CTestDriver::PressButton(w, IDC_INT_START);
                              // No ticks are sent in this test: the distance is checked as each
                              // fix comes in.
                              Play(rx, 1, fixes.size());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
    // Worked out from the capture: a point at the start and whenever a fix lies 10 m or more
    // from the last point logged.
    std::vector<size_t> expected{0};
    // Index 0 is already in the list because Start logs at once. Each fix is measured from the
    // last point logged, not from the previous fix: on a straight line with 4 m steps, a point
    // falls on every third fix, at 12 m.
    for (size_t i = 1; i < fixes.size(); ++i)
        if (FlatDistance(fixes[expected.back()], fixes[i], fixes[0].lat) >= 10.0)
            expected.push_back(i);
    // With fewer points the comparison would say little about the trigger.
    ASSERT_GE(expected.size(), 3u) << "the capture moves";
    ASSERT_EQ(app.doc->m_Features.size(), 1u);
    const std::vector<const CUdfPointRecord*> points = Points(app.doc->m_Features.begin()->second);
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_NEAR(points[i]->m_dLatitude, fixes[expected[i]].lat, 1e-10) << i;
        EXPECT_NEAR(points[i]->m_dLongitude, fixes[expected[i]].lon, 1e-10) << i;
    }
}

TEST_F(IntervalTest, LostFixOpensTheModelessPromptAndTheNextFixClosesIt)
{
    app.ints[L"IntervalType"] = 0;
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              CLogFix fix;
                              fix.latitude = fixes[0].lat;
                              fix.longitude = fixes[0].lon;
                              fix.quality = 1;
                              fix.satsUsed = 6;
                              fix.valid = true;
                              BroadcastFix(fix);
                              CTestDriver::PressButton(w, IDC_INT_START);
                              EXPECT_TRUE(dlg->m_bTimerRunning);
                              // Moves the dialog's clock on by three seconds before the loss is
                              // announced. No real time passes.
                              dlg->now += CTimeSpan(3);
                              BroadcastUpdate(HINT_GPS_LOST, 0);
                              EXPECT_TRUE(dlg->m_LossOfGpsDlg.GetSafeHwnd()) << "the prompt is open";
                              EXPECT_TRUE(dlg->m_LossOfGpsDlg.m_bShown);
                              CTestDriver::SaveSnapshot(&dlg->m_LossOfGpsDlg,
                                                        (SnapshotDir() / "loss_of_gps.png").string().c_str());
                              dlg->OnTick();
                              // The one point is the one Start logged.
                              EXPECT_EQ(dlg->m_nPoints, 1) << "no point without a valid fix";
                              BroadcastFix(fix);
                              EXPECT_FALSE(dlg->m_LossOfGpsDlg.GetSafeHwnd()) << "a valid fix closes it";
                              // Lost again: Stop on the prompt stops logging.
                              dlg->now += CTimeSpan(3);
                              // The prompt opens a second time, so closing it on a valid fix does
                              // not use it up.
                              BroadcastUpdate(HINT_GPS_LOST, 0);
                              ASSERT_TRUE(dlg->m_LossOfGpsDlg.GetSafeHwnd());
                              // This goes to the prompt, not to the interval dialog. Logging ends
                              // but the dialog stays open, so it still needs its own cancel below.
                              dlg->m_LossOfGpsDlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
                              EXPECT_FALSE(dlg->m_bActive);
                              EXPECT_FALSE(dlg->m_bTimerRunning);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
    // The point logged by Start is enough to keep the feature, even though the run was stopped
    // from the prompt.
    EXPECT_EQ(app.doc->m_Features.size(), 1u);
}

TEST_F(IntervalTest, NothingLoggedLeavesNoFeatureAndATimerThatCannotStartStopsLogging)
{
    MessageAnswers messages;
    app.ints[L"IntervalType"] = 0;
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              // Set before Start is pressed. No fix has been sent either, so no
                              // point can have been logged by the time the run is given up.
                              dlg->timerFails = true;
                              CTestDriver::PressButton(w, IDC_INT_START);
                              EXPECT_FALSE(dlg->m_bActive) << "without ticks the run stops";
                              // The button is available again, so the user can try once more.
                              EXPECT_TRUE(w->GetDlgItem(IDC_INT_START)->IsWindowEnabled());
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
    EXPECT_TRUE(messages.Shown(L"Could not start the timer: logging aborted!"));
    EXPECT_TRUE(app.doc->m_Features.empty());
    EXPECT_EQ(dlg.m_pFeature, nullptr)
        << "the unused record was deleted (the sanitizer sees a leak otherwise)";
}

namespace
{
// The laser: a pseudo-terminal whose peer answers every RTS pulse with a shot line.
class LaserPeer
{
public:
    // Opens the pair and puts the path of the slave end in an environment variable named after the
    // port number, such as ORVA_COM44. The object must therefore exist before the dialog opens
    // that port. If openpty fails, m_master stays -1, which the tests check.
    explicit LaserPeer(int port)
    {
        char name[256] = {};
        if (openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0)
        {
            // Raw mode keeps the terminal from echoing the text or changing line ends, so the shot
            // line arrives byte for byte with its "\r\n".
            termios t{};
            tcgetattr(m_slave, &t);
            cfmakeraw(&t);
            tcsetattr(m_slave, TCSANOW, &t);
            m_env = "ORVA_COM" + std::to_string(port);
            setenv(m_env.c_str(), name, 1);
        }
    }
    // Both ends stay open until here, so the pseudo-terminal does not hang up when the dialog
    // closes its own handle. The variable is removed so that later tests do not find a port that
    // is gone.
    ~LaserPeer()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
        unsetenv(m_env.c_str());
    }
    // Answers new pulses seen on the port's modem-line record; returns how many it answered.
    int AnswerPulses(HANDLE port, const std::string& line)
    {
        // This is the whole record of requests, not just the new ones, so the pulses are counted
        // from the start each time and compared with m_answered.
        const std::vector<DWORD> requests = GetModemLineRequests(port);
        int pulses = 0;
        // A pulse is a clear directly followed by a set. Clear, set, clear, set counts as two, and
        // a clear at the very end counts only once its set has been recorded.
        for (size_t i = 0; i + 1 < requests.size(); ++i)
            if (requests[i] == CLRRTS && requests[i + 1] == SETRTS)
                ++pulses;
        // Writes one line for each pulse not yet answered: with three pulses counted and two
        // answered, one line goes out.
        while (m_answered < pulses)
        {
            ++m_answered;
            [[maybe_unused]] const ssize_t n = ::write(m_master, line.data(), line.size());
        }
        return m_answered;
    }
    // The value -1 marks an end that was never opened, and the destructor leaves such an end
    // alone.
    int m_master = -1, m_slave = -1, m_answered = 0;
    std::string m_env;
};
} // namespace

TEST_F(IntervalTest, LaserShotsTriggeredByRtsCarryTheSidewaysOffset)
{
    constexpr int kLaserPort = 44;
    LaserPeer laser(kLaserPort);
    ASSERT_GE(laser.m_master, 0);
    // AnswerPulses counts everything on record, so requests left from earlier use would add to its
    // count.
    ClearModemLineRequests();
    app.settings.laserInterval = true;
    app.settings.laserModel = 0;
    app.settings.laserPort = kLaserPort;
    app.settings.gpsPort = 7;
    app.ints[L"IntervalType"] = 0;
    // The two distances differ on purpose: 30.6 has to turn up as the logged height, and 30.0
    // there would mean that the wrong field was read.
    const std::string shotLine = "$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r\n";
    // Fixes moving north-east (20 m north and 20 m east a step): the direction of travel is
    // azimuth pi/4, the right side azimuth 3 pi/4.
    const double lat0 = fixes[0].lat, lon0 = fixes[0].lon;
    // The step is in metres and is turned into radians. The longitude is also divided by the
    // cosine of the latitude, without which equal steps would not give a course of exactly 45
    // degrees.
    auto fixAt = [&](double step)
    {
        CLogFix f;
        f.latitude = lat0 + step / kEarth;
        f.longitude = lon0 + step / (kEarth * std::cos(lat0));
        f.altitude = 50;
        f.quality = 2;
        f.satsUsed = 7;
        f.time = 1714557600;
        f.valid = true;
        return f;
    };
    int answered = 0;
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              ASSERT_TRUE(dlg->m_bUseLaser);
                              // Two positions are needed before Start to give a direction of
                              // travel: from (0, 0) to (20, 20) the azimuth is pi/4.
                              BroadcastFix(fixAt(0));
                              BroadcastFix(fixAt(20));
                              CTestDriver::PressButton(w, IDC_INT_START);
                              EXPECT_EQ(dlg->m_nPoints, 0) << "the trigger only asks for a shot";
                              // Read inside the handler, while the dialog has the port open. The
                              // modem-line record is looked up by this handle.
                              const HANDLE port = dlg->m_Laser.m_SerialPort.GetHandle();
                              const auto waitPoints = [&](int n)
                              {
                                  const auto end =
                                      std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                  // The peer and the dialog share this thread, so the loop answers
                                  // pulses and dispatches messages in turn. The deadline turns a
                                  // shot that never arrives into a failed test instead of a hang.
                                  while (dlg->m_nPoints < n && std::chrono::steady_clock::now() < end)
                                  {
                                      answered = laser.AnswerPulses(port, shotLine);
                                      CTestDriver::DispatchPending();
                                      std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                  }
                                  return dlg->m_nPoints >= n;
                              };
                              EXPECT_TRUE(waitPoints(1));
                              // Carries on along the same line, so the direction of travel and the
                              // side azimuth are the same for both points.
                              BroadcastFix(fixAt(40));
                              // Asks for a shot at once. No tick is sent in this test, so the
                              // second pulse can come only from this button.
                              CTestDriver::PressButton(w, IDC_INT_LOG_HERE);
                              EXPECT_TRUE(waitPoints(2));
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.m_bWithOffset = 1;
    // Side 1 is the right-hand side, as the expected azimuth shows: pi/4 + pi/2 = 3 pi/4.
    dlg.m_nOffsetSide = 1;
    dlg.m_dOffsetDistance = 2.0;
    dlg.DoModal();
    EXPECT_EQ(answered, 2) << "one pulse per trigger";
    ASSERT_EQ(app.logs.size(), 2u);
    for (const LogCall& call : app.logs)
    {
        EXPECT_NEAR(call.azimuth, 3 * kPi / 4, 1e-9) << "right of north-east is south-east";
        EXPECT_DOUBLE_EQ(call.distance, 2.0);
        EXPECT_DOUBLE_EQ(call.height, 30.6) << "the shot's slope distance";
        EXPECT_EQ(call.quality, 2);
    }
    // The call gets the position of the fix itself, here the one at step 40. The sideways offset
    // travels separately, as azimuth and distance.
    EXPECT_NEAR(app.logs[1].lat, lat0 + 40 / kEarth, 1e-12);
    // The stored point lies 2 m south-east of the fix.
    auto reopened = app.Reopen();
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->m_Features.size(), 1u);
    const std::vector<const CUdfPointRecord*> points = Points(reopened->m_Features.begin()->second);
    ASSERT_EQ(points.size(), 2u);
    // The value named south is a northward part and comes out negative: 2 cos 135° is about -1.414
    // m, and east is about +1.414 m. That is why it is added to the 20 m below.
    const double south = 2.0 * std::cos(3 * kPi / 4), east = 2.0 * std::sin(3 * kPi / 4);
    EXPECT_NEAR(points[0]->m_dLatitude, lat0 + (20 + south) / kEarth, 1e-12);
    // The 20 m of the fix are converted at lat0, as in fixAt, and the offset at the latitude of
    // the fix itself.
    EXPECT_NEAR(points[0]->m_dLongitude,
                lon0 + 20 / (kEarth * std::cos(lat0)) + east / (kEarth * std::cos(lat0 + 20 / kEarth)),
                1e-12);
}

TEST_F(IntervalTest, QualityGatesAndEmbeddedNmeaRules)
{
    MessageAnswers messages;
    app.ints[L"IntervalType"] = 0;
    app.strings[L"IntervalTimeS"] = L"1.0";
    app.settings.dgpsOnly = true;
    // The PDOP limit stays at 100 and the fixes below have a PDOP of 1, so only the HDOP can trip
    // the DOP check.
    app.maxHdop = 4;
    // Builds a fix the given number of metres north of the first one. Only quality, HDOP and
    // position vary, so each step below changes one condition at a time.
    auto fix = [&](int quality, double hdop, double north)
    {
        CLogFix f;
        f.latitude = fixes[0].lat + north / kEarth;
        f.longitude = fixes[0].lon;
        f.quality = quality;
        f.hdop = hdop;
        f.pdop = 1;
        f.satsUsed = 6;
        f.valid = true;
        return f;
    };
    // IDNO is the "Continue" button: the run goes on, and later fixes with a high DOP are skipped
    // without asking.
    messages.Answer(L"A DOP value is now greater than the maximum acceptable value in your settings.", IDNO);
    // "Skip Point" with the box left as it opens (ticked).
    messages.Answer(L"Embedded NMEA Rules for Feature not satisfied", IDYES | MessageAnswers::kAsOpened);
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              // Quality 1 counts as uncorrected while dgpsOnly is set. The run
                              // starts but waits for a better fix before its first point.
                              BroadcastFix(fix(1, 1, 0)); // uncorrected
                              CTestDriver::PressButton(w, IDC_INT_START);
                              EXPECT_EQ(dlg->m_nPoints, 0);
                              EXPECT_TRUE(dlg->m_UnstableSignalDlg.GetSafeHwnd())
                                  << "the unstable-signal question is open";
                              dlg->OnTick();
                              dlg->OnTick();
                              EXPECT_EQ(dlg->m_nPoints, 0)
                                  << "nothing logged while uncorrected; the question is shown once";
                              BroadcastFix(fix(2, 1, 5)); // corrected: the question closes by itself
                              dlg->OnTick();
                              EXPECT_FALSE(dlg->m_UnstableSignalDlg.GetSafeHwnd());
                              EXPECT_EQ(dlg->m_nPoints, 1);
                              BroadcastFix(fix(2, 9, 10)); // DOP too high: "Continue"
                              dlg->OnTick();
                              EXPECT_TRUE(dlg->m_bActive) << "Continue keeps the run";
                              EXPECT_FALSE(dlg->m_bCheckDop);
                              BroadcastFix(fix(2, 9, 15)); // skipped without a question
                              dlg->OnTick();
                              // The HDOP is back under 4, so this fix is logged as the second
                              // point. The two fixes with an HDOP of 9 added none.
                              BroadcastFix(fix(2, 1, 20));
                              dlg->OnTick();
                              EXPECT_EQ(dlg->m_nPoints, 2);
                              // Embedded NMEA data that is stale: "Skip Point" with the box ticked skips from
                              // now on.
                              app.nmeaFeature = true;
                              // The first tick with stale data asks the question, and the second
                              // is skipped silently because the box was left ticked.
                              app.nmeaCurrent = false;
                              BroadcastFix(fix(2, 1, 25));
                              dlg->OnTick();
                              BroadcastFix(fix(2, 1, 30));
                              dlg->OnTick();
                              EXPECT_EQ(dlg->m_nPoints, 2);
                              EXPECT_TRUE(dlg->m_bSkipOnNmeaRules);
                              // The skip applies only while the rules are not met. Once the data
                              // is current the next tick logs again, although m_bSkipOnNmeaRules
                              // is still set.
                              app.nmeaCurrent = true;
                              BroadcastFix(fix(2, 1, 35));
                              dlg->OnTick();
                              EXPECT_EQ(dlg->m_nPoints, 3);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
    size_t dopQuestions = 0, nmeaQuestions = 0;
    for (const std::wstring& m : messages.shown)
    {
        // Adds 1 for each message that contains the text.
        dopQuestions += m.find(L"A DOP value") != std::wstring::npos;
        nmeaQuestions += m.find(L"Embedded NMEA Rules") != std::wstring::npos;
    }
    EXPECT_EQ(dopQuestions, 1u) << "asked once, then skipped silently";
    EXPECT_EQ(nmeaQuestions, 1u) << "the box left ticked skips later points without asking";
    EXPECT_TRUE(messages.OpenedTicked(L"Embedded NMEA Rules"));

    // Distance mode before the first point: uncorrected fixes stop the run with a message.
    app.ints[L"IntervalType"] = 1;
    // The first record was used by the dialog above, so the second run needs one of its own.
    CUdfFeatureRecord* second = app.CreateLogFeature();
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* d = static_cast<TestIntervalDlg*>(w);
                              BroadcastFix(fix(1, 1, 0));
                              CTestDriver::PressButton(w, IDC_INT_START);
                              // Time mode kept the run going and waited for a corrected fix;
                              // distance mode ends the run instead.
                              EXPECT_FALSE(d->m_bActive);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg distance(second, L"Q", nullptr);
    distance.DoModal();
    EXPECT_TRUE(
        messages.Shown(L"You need to wait for a corrected signal before being able to log by interval."));
}

namespace
{
// Stands in for the map: it notes the display limits in the order they were set and counts the
// calls to SetExtents.
class MapDouble : public IProjectMapControl
{
public:
    void ClearSelection() override {}
    void SetDisplayLimit(int limit) override { limits.push_back(limit); }
    void SetExtents(const CBoundingBox&) override { ++extents; }
    std::vector<CUdfPointRecord*> GetSelectedPoints() override { return {}; }
    void ClearSelectedPoints() override {}
    std::vector<int> limits;
    int extents = 0;
};
} // namespace

TEST_F(IntervalTest, MapLimitWarningAndASilentLaserPromptOncePerPeriod)
{
    constexpr int kLaserPort = 45;
    // This peer writes only when AnswerPulses is called. The test never calls it, so the port
    // opens normally but the laser stays silent.
    LaserPeer laser(kLaserPort);
    ASSERT_GE(laser.m_master, 0);
    MapDouble map;
    app.map = &map;
    app.settings.warnFullMapLogInterval = true;
    app.settings.laserInterval = true;
    app.settings.laserPort = kLaserPort;
    app.settings.gpsPort = 7;
    app.ints[L"IntervalType"] = 0;
    app.strings[L"IntervalTimeS"] = L"1.0";
    // A static member of the dialog class keeps its value from one test to the next, so it is set
    // here whatever ran before.
    CLogByIntervalDlg::s_bAskLaserSilence = true;
    MessageAnswers messages;
    messages.Answer(L"Map display is limited in log interval mode.", IDOK | MessageAnswers::kAsOpened);
    messages.Answer(L"No response from Laser.", IDNO, 0); // Continue
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              StartAtTheFirstFix(w);
                              for (int i = 0; i < 4; ++i)
                                  dlg->OnTick(); // the laser never answers
                              EXPECT_EQ(dlg->m_nPoints, 0);
                              EXPECT_TRUE(dlg->m_bActive) << "Continue keeps logging";
                              CTestDriver::PressButton(w, IDC_INT_PAUSE);
                              // The run starts a second time in the same dialog, and the count
                              // below shows that the warning was not repeated.
                              CTestDriver::PressButton(w, IDC_INT_START); // no second map warning
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.SetMapExtents(CBoundingBox());
    dlg.DoModal();
    size_t mapWarnings = 0, laserPrompts = 0;
    for (const std::wstring& m : messages.shown)
    {
        mapWarnings += m.find(L"Map display is limited") != std::wstring::npos;
        laserPrompts += m.find(L"No response from Laser.") != std::wstring::npos;
    }
    EXPECT_EQ(mapWarnings, 1u) << "the box left ticked keeps the warning away for this dialog";
    EXPECT_TRUE(messages.OpenedTicked(L"Map display is limited"));
    EXPECT_FALSE(messages.OpenedTicked(L"No response from Laser.")) << "this question opens clear";
    EXPECT_TRUE(messages.Shown(L"< 5 sec.\nThis can be overridden to show full map display"));
    EXPECT_EQ(laserPrompts, 2u) << "ticks 2 and 4: once per twice the interval without a point";
    EXPECT_EQ(map.extents, 1);
    // An ASSERT because the two elements are read next. A limit of 1 means a restricted display
    // and 0 a full one.
    ASSERT_GE(map.limits.size(), 2u);
    EXPECT_EQ(map.limits[0], 1) << "a line at one second: the map is limited";
    EXPECT_EQ(map.limits[1], 0) << "full display again after Pause";
    // The map is a local object and the application double outlives it, so the pointer is cleared
    // before the map goes.
    app.map = nullptr;
}

// The ticks go on while the question about a silent laser is up: the ticks that find it still
// silent meanwhile open no second question.
TEST_F(IntervalTest, ASilentLaserAsksOnceWhileItsQuestionIsUp)
{
    constexpr int kLaserPort = 46;
    LaserPeer laser(kLaserPort);
    ASSERT_GE(laser.m_master, 0);
    app.settings.warnFullMapLogInterval = false;
    app.settings.laserInterval = true;
    app.settings.laserPort = kLaserPort;
    app.settings.gpsPort = 7;
    app.ints[L"IntervalType"] = 0;
    app.strings[L"IntervalTimeS"] = L"1.0";
    CLogByIntervalDlg::s_bAskLaserSilence = true;
    TestIntervalDlg* running = nullptr;
    // Starts at -1 so that the test fails if the question never appears.
    int questions = 0, questionsWhileUp = -1;
    // The message box is handled directly here because the test has to send ticks while the box is
    // still open.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* w)
        {
            // The counter goes up only for the laser question, and only its first appearance sends
            // ticks. A repeated question would be counted and closed without sending more.
            if (static_cast<CMessageBoxDlg*>(w)->m_strText.Find(L"No response from Laser.") >= 0 &&
                ++questions == 1)
            {
                // Six ticks at a one-second interval cover three more periods of two seconds, so
                // there is ample occasion for a second question.
                for (int i = 0; i < 6; ++i)
                    running->OnTick();
                // Taken before this box is closed, so a question asked after that does not count.
                questionsWhileUp = questions;
            }
            static_cast<CDialog*>(w)->EndDialog(IDNO); // Continue
        },
        0);
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              running = static_cast<TestIntervalDlg*>(w);
                              StartAtTheFirstFix(w);
                              // Two ticks are twice the one-second interval, the silence after
                              // which the question comes up.
                              for (int i = 0; i < 2; ++i)
                                  running->OnTick(); // the laser never answers
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
    EXPECT_EQ(questionsWhileUp, 1);
}

TEST_F(IntervalTest, LogSinglePointPausesKeepsTheLogTargetAndStartsAgain)
{
    app.ints[L"IntervalType"] = 0;
    int singles = 0;
    bool pausedDuringSingle = false;
    CTestDriver::OnDialog(IDD_LOG_INTERVAL,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<TestIntervalDlg*>(w);
                              StartAtTheFirstFix(w);
                              // A copy, not a reference, because the document's target is cleared
                              // while the single point is logged.
                              const CLogTarget before = app.doc->m_LogTarget;
                              // Runs inside OnLogSinglePoint, while the locals it refers to still
                              // exist. Clearing the target makes the later checks pass only if the
                              // dialog puts it back.
                              app.runLogAPoint = [&]
                              {
                                  ++singles;
                                  // Noted at this moment, since the run is active again by the
                                  // time OnLogSinglePoint returns.
                                  pausedDuringSingle = !dlg->m_bActive;
                                  app.doc->m_LogTarget.Reset(); // the Log dialog's own target
                              };
                              dlg->OnLogSinglePoint();
                              EXPECT_EQ(singles, 1);
                              EXPECT_TRUE(pausedDuringSingle);
                              EXPECT_EQ(app.doc->m_LogTarget.m_nMode, before.m_nMode);
                              EXPECT_EQ(app.doc->m_LogTarget.m_pFeature, before.m_pFeature);
                              EXPECT_TRUE(dlg->m_bActive) << "logging starts again";
                              // One point from Start and one from the restart. The replaced Log
                              // dialog stores none of its own.
                              EXPECT_EQ(dlg->m_nPoints, 2) << "the restart logs at once";
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    TestIntervalDlg dlg(feature, L"P", nullptr);
    dlg.DoModal();
}
