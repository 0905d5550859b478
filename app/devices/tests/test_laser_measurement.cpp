// The laser measurement controller end to end with a fake instrument on a pseudo-terminal and a
// double for the application and its dialogs: each method's placement against coordinates worked
// out by hand, the GPS hand-over on a shared port, and the reader thread's shutdown.
#include "CountedFeature.h"
#include "devices/LaserMeasurement.h"
#include "devices/LaserSettings.h"

#include "PtyPeer.h"

#include "core/Thread.h"
#include "ui/TestDriver.h"
#include "ui/WndTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <numbers>

using namespace devtest;

namespace
{
// Used for the fixture's pseudo-terminal and as the default laser port. Tests of a shared port set
// gpsPort to the same number.
constexpr int kMeasurementPort = 43;
// A profile held in memory. A key that was never written yields the caller's default, so an empty
// object acts as a first start. Tests can plant stored values in the maps or read back what the
// settings wrote.
class FakeProfile : public CLaserProfile
{
public:
    int GetInt(const wchar_t* key, int def) override
    {
        const auto it = ints.find(key);
        return it == ints.end() ? def : it->second;
    }
    CString GetString(const wchar_t* key, const wchar_t* def) override
    {
        const auto it = strings.find(key);
        return it == strings.end() ? CString(def) : CString(it->second.c_str());
    }
    void WriteInt(const wchar_t* key, int value) override { ints[key] = value; }
    void WriteString(const wchar_t* key, const CString& value) override { strings[key] = value.Str(); }
    int GetLogWith() override { return logWith; }

    std::map<std::wstring, int> ints;
    std::map<std::wstring, std::wstring> strings;
    // Selects the settings group that the getters answer from: 1 is logging with GPS, 2 is logging
    // with the laser, and with 0 the getters return -1.
    int logWith = 1;
};

// Plays the application for the controller and records what it was asked to do. The public fields
// are the script: a test sets them before Run() and checks the recorded calls afterwards.
// PostShot() runs on the reader thread, while the dialogs run on the thread that called Run().
class FakeApp : public CLaserMeasurementServices
{
public:
    // Loading from the empty profile gives the defaults. Tests then change fields of settings
    // directly, so they must not call Load() again afterwards.
    FakeApp() : settings(profile) { settings.Load(); }

    CLaserSettings& Settings() override { return settings; }
    int GetLogWith() override { return profile.logWith; }
    bool NoLaser() override { return noLaser; }
    bool NoGps() override { return false; }
    int GetLaserPort() override { return laserPort; }
    int GetGpsPort() override { return gpsPort; }
    int GetLaserBrand() override { return laserModel; }
    int GetLaserBaud() override { return 4800; }
    bool GetLaserBluetooth() override { return false; }
    CString GetLaserBluetoothCode() override { return CString(); }
    void StopGps() override
    {
        ++gpsStops;
        gpsRunning = false;
    }
    void StartGps() override
    {
        ++gpsStarts;
        gpsRunning = true;
    }
    // The same answer is given whatever the message is; it matters for the retry question, where
    // the default IDNO makes the controller give up.
    int Message(unsigned id, unsigned, const CString& args) override
    {
        messages.push_back(id);
        messageArgs.push_back(args);
        return retryAnswer;
    }
    // True stands for a box left ticked, so the controller need not show this prompt again in the
    // session.
    bool MessageDontAsk(unsigned id, int) override
    {
        messages.push_back(id);
        return true;
    }
    // Takes ownership of the shot: it is copied and then deleted here, so the reader must not
    // touch it after the call. The lock is needed because the test's thread reads the same vector,
    // and the notification wakes WaitShot().
    bool PostShot(CLaserShot* shot) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        shots.push_back(*shot);
        delete shot;
        arrived.notify_all();
        return true;
    }
    LaserPoint GetReferencePoint(int n) override { return refs[n]; }
    void SetReferencePoint(int n, const LaserPoint& p) override { refs[n] = p; }
    bool IsReferencePointSet(int n) override { return refSet[n]; }
    void SetReferencePointSet(int n, bool set) override { refSet[n] = set; }
    bool GetReuseReference() override { return reuse; }
    CLogFeature BeginLogFeature(CString& name) override
    {
        name = L"";
        return MakeCountedFeature(features);
    }
    CLogFeature CreateLogFeature() override { return MakeCountedFeature(features); }
    bool AskForAttributes() override { return false; }
    int GetLogTargetMode() override { return 3; }
    CString PreviousFeatureFirstPointName() override { return L"P7"; }
    CString FirstPointName(const CLogFeature&) override { return L"P7"; }
    bool CreateFeatureAttributes(CLogFeature&) override { return true; }
    void ChangeLogFeature(CLogFeature&, CString&) override {}
    bool LogPointToFeature(CLogFeature& feature, const LaserPoint& p, const CString& name) override
    {
        // Marks the feature as used, so that releasing it is not counted in freedUnlogged.
        MarkLogged(feature);
        logged.push_back(p);
        loggedName = name;
        return true;
    }
    // The position is recorded even when the move is scripted to fail, so a filled logged vector
    // does not prove success here.
    bool RelocatePoint(void*, const LaserPoint& p) override
    {
        logged.push_back(p);
        return relocateWorks;
    }
    // The point is written even when the answer is false, so the return value alone tells whether
    // it is valid.
    bool GetLastPoint(LaserPoint& p) override
    {
        p = lastPoint;
        return hasLastPoint;
    }
    // The input dialog: with a laser, the first shot the reader posts fills it as the dialogs do;
    // without one, the typed values.
    int RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                       CLaserInputResult& result) override
    {
        dialogMethod = method;
        dialogAzimuthMode = azimuthMode;
        // Sampled while the dialog is up, because the reader is stopped again by the time Run()
        // returns and could not be checked then.
        readerRanDuringDialog = controller.IsReaderRunning();
        // Lets a test act as the user does in the open dialog, for example by choosing reference
        // point 2. It runs before the result is filled.
        if (beforeDialog)
            beforeDialog();
        // The typed values come first, and a shot then replaces just the distances and the angle.
        // The target height and the flags for backsight, side and occupied target therefore still
        // come from the test.
        result = typed;
        if (!noLaser && feedLine)
        {
            const CLaserShot shot = WaitShot();
            result.m_HorizontalDistance = shot.GetHorizontalDistance();
            // The shot holds the slope distance, so the height difference is its sine part: 30 m
            // at inclination 0 gives 0. The angle runs from grid east, so the instrument's azimuth
            // of 90 degrees has to arrive as 0 to place the point due east.
            result.m_VerticalDistance = shot.m_Distance * std::sin(shot.m_Inclination);
            result.m_Angle = shot.m_Azimuth;
        }
        return dialogAnswer;
    }
    void RunContinuousDialog(CLaserMeasurement& controller) override
    {
        readerRanDuringDialog = controller.IsReaderRunning();
        if (feedLine)
            WaitShot();
    }
    // This pick and the GPS one return the same point; the separate counters show which source the
    // controller chose.
    bool SelectReferencePoint(const CString&, LaserPoint& p) override
    {
        ++mapPicks;
        p = picked;
        return true;
    }
    bool RunGpsReferenceDialog(CLaserMeasurement&, const CString&, LaserPoint& p) override
    {
        ++gpsPicks;
        p = picked;
        return true;
    }

    // Sends the scripted line and waits until the reader has posted a shot. The condition is
    // tested before sleeping, so a shot that arrives early is not missed, and after 5 seconds an
    // empty shot is returned instead of hanging. It returns the oldest shot, so a test that runs
    // twice must clear shots in between. Both peer and feedLine must be set.
    CLaserShot WaitShot()
    {
        peer->Send(feedLine);
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, std::chrono::seconds(5), [&] { return !shots.empty(); });
        return shots.empty() ? CLaserShot() : shots.front();
    }

    FakeProfile profile;
    CLaserSettings settings;
    PtyPeer* peer = nullptr;
    const char* feedLine = nullptr;
    bool noLaser = false;
    int laserPort = kMeasurementPort;
    int laserModel = 0;
    int gpsPort = 5;
    bool gpsRunning = true;
    int gpsStops = 0, gpsStarts = 0;
    int retryAnswer = IDNO;
    std::vector<unsigned> messages;
    std::vector<CString> messageArgs;
    // Guards shots, which the reader thread fills while the test's thread looks at it.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<CLaserShot> shots;
    std::map<int, LaserPoint> refs;
    // Looking up a number that was never stored creates an entry with false, so reference points
    // start out as not set.
    std::map<int, bool> refSet;
    bool reuse = false;
    FeatureCount features;
    std::vector<LaserPoint> logged;
    CString loggedName;
    bool relocateWorks = true;
    LaserPoint lastPoint;
    bool hasLastPoint = false;
    CLaserInputResult typed;
    int dialogAnswer = IDOK;
    // The value -1 means that the input dialog was never opened.
    int dialogMethod = -1, dialogAzimuthMode = -1;
    bool readerRanDuringDialog = false;
    std::function<void()> beforeDialog;
    LaserPoint picked{1000, 2000, 50};
    int mapPicks = 0, gpsPicks = 0;
};

void ExpectPoint(const LaserPoint& got, double x, double y, double z)
{
    EXPECT_NEAR(got.x, x, 1e-9);
    EXPECT_NEAR(got.y, y, 1e-9);
    EXPECT_NEAR(got.z, z, 1e-9);
}

// The peer is declared before the application double, so it is built first and destroyed last, and
// the pointer in m_app.peer stays valid throughout. The instrument height of 1.5 enters the
// expected elevations.
class Measurement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.Ok());
        m_app.peer = &m_peer;
        m_app.settings.m_InstrumentHeight = 1.5;
        // The record of silenced prompts outlives a single CLaserMeasurement. Without the reset,
        // the order of the tests would decide whether the cable prompts appear.
        CLaserMeasurement::ResetSessionPrompts();
    }
    PtyPeer m_peer{kMeasurementPort};
    FakeApp m_app;
};
} // namespace

// The getters ask the profile for its group at the time of the call, so changing logWith switches
// their answers without another Load().
TEST(LaserSettingsTest, FreshProfileAndGettersBySource)
{
    FakeProfile profile;
    CLaserSettings settings(profile);
    settings.Load();
    profile.logWith = 1;
    EXPECT_EQ(settings.GetUseGps(), 1);
    EXPECT_EQ(settings.GetMethod(), 2);
    EXPECT_EQ(settings.GetAzimuthMode(), 0);
    EXPECT_EQ(settings.GetReferenceMode(), 2);
    profile.logWith = 2;
    EXPECT_EQ(settings.GetUseGps(), 2);
    EXPECT_EQ(settings.GetReferenceMode(), 1);
    EXPECT_EQ(settings.m_InstrumentHeight, 0.0);
    profile.logWith = 0;
    EXPECT_EQ(settings.GetUseGps(), -1);
    EXPECT_EQ(settings.GetMethod(), -1);
    EXPECT_EQ(settings.GetAzimuthMode(), -1);
    EXPECT_EQ(settings.GetReferenceMode(), -1);

    // A stored height that is not a number is read as 0.
    profile.strings[L"LaserHeight"] = L"tall";
    settings.Load();
    EXPECT_EQ(settings.m_InstrumentHeight, 0.0);
    settings.SaveHeight(1.5);
    EXPECT_EQ(profile.strings[L"LaserHeight"], L"1.500000");
    settings.SaveLaserGroup(0, 1, 1);
    EXPECT_EQ(profile.ints[L"LsrMethodLsr"], 0);
    profile.logWith = 2;
    // There is no Load() in between, so this shows that saving the laser group also changes the
    // values in use, not just the profile.
    EXPECT_EQ(settings.GetMethod(), 0);
    // Range triangulation cannot use the last point.
    EXPECT_EQ(CLaserSettings::ReferenceForMethod(0, 0, false), 1);
    EXPECT_EQ(CLaserSettings::ReferenceForMethod(0, 0, true), 2);
    EXPECT_EQ(CLaserSettings::ReferenceForMethod(2, 0, true), 0);
}

TEST(LaserGeometry, TriangleAnglesByTheLawOfCosines)
{
    double a1, a2, a3;
    // The sides are the base, the second distance and the first distance. By the law of cosines
    // the first angle has the cosine (25 + 9 - 16) / (2 * 5 * 3) = 0.6, and the angle opposite the
    // base of 5 is a right angle.
    ASSERT_TRUE(CLaserMeasurement::SolveTriangleAngles(5, 4, 3, a1, a2, a3));
    EXPECT_NEAR(std::cos(a1), 0.6, 1e-12); // between the base (5) and the first distance (3)
    EXPECT_NEAR(a3, std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(a1 + a2 + a3, std::numbers::pi, 1e-12);
    // Here 4 + 3 equals the base of 7, so the triangle is flat and is refused rather than solved
    // with a zero angle. The next call has a side of length 0, for which the cosine formula would
    // divide by zero.
    EXPECT_FALSE(CLaserMeasurement::SolveTriangleAngles(7, 4, 3, a1, a2, a3));
    EXPECT_FALSE(CLaserMeasurement::SolveTriangleAngles(1, 0, 1, a1, a2, a3));
}

TEST_F(Measurement, AzimuthMethodsPlaceTheShotFromTheReferencePoint)
{
    // Slope 30 m due east at level: 30 m east of the reference point, raised by the instrument.
    m_app.feedLine = "$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n";
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        m_app.settings.m_AzimuthGps = mode;
        // WaitShot() returns the first stored shot, so one left over from the previous mode would
        // be taken before the new line had been read.
        m_app.shots.clear();
        m_app.logged.clear();
        CLaserMeasurement measurement(m_app);
        ASSERT_TRUE(measurement.Run());
        EXPECT_EQ(m_app.dialogMethod, 2);
        EXPECT_EQ(m_app.dialogAzimuthMode, mode);
        EXPECT_TRUE(m_app.readerRanDuringDialog);
        EXPECT_FALSE(measurement.IsReaderRunning());
        ASSERT_EQ(m_app.logged.size(), 1u);
        // From (1000, 2000, 50) the shot adds 30 on x and nothing on y. The elevation is 50 + 1.5
        // = 51.5, as no target height was entered.
        ExpectPoint(m_app.logged[0], 1030, 2000, 51.5);
        EXPECT_EQ(m_app.loggedName, CString(L"PT"));
    }
    EXPECT_EQ(m_app.gpsPicks, 3) << "reference point from GPS while logging with GPS";
    EXPECT_EQ(m_app.gpsStops, 0) << "different ports leave the GPS running";
    EXPECT_TRUE(m_app.messages.empty());
}

TEST_F(Measurement, BacksightAndHorizontalAngleWithTypedValues)
{
    m_app.noLaser = true;
    m_app.typed.m_HorizontalDistance = 10;
    m_app.typed.m_VerticalDistance = 2;
    m_app.typed.m_TargetHeight = 0.5;
    m_app.typed.m_Angle = 0; // grid east
    // The instrument stands on the new point and sights the reference point, so the measured
    // offset is subtracted. East 10 becomes x = 1000 - 10 = 990, and the rise of 2 + 1.5 - 0.5 = 3
    // becomes z = 50 - 3 = 47.
    m_app.typed.m_Backsight = 1;
    CLaserMeasurement backsight(m_app);
    ASSERT_TRUE(backsight.Run());
    ExpectPoint(m_app.logged.back(), 990, 2000, 50 - (2 + 1.5 - 0.5));
    EXPECT_FALSE(backsight.IsReaderRunning()) << "no reader in manual-entry mode";

    m_app.settings.m_MethodGps = 1;
    m_app.typed.m_Backsight = 0;
    // A clockwise angle from north is held as pi/2 minus that angle, so 0 degrees is pi/2 and the
    // point lands at y = 2000 + 10. The elevation is now 50 + 3 = 53.
    m_app.typed.m_Angle = std::numbers::pi / 2; // horizontal angle 0 without a backsight point: grid north
    CLaserMeasurement north(m_app);
    ASSERT_TRUE(north.Run());
    ExpectPoint(m_app.logged.back(), 1000, 2010, 53);

    // With a backsight point due north, a horizontal angle of 90 degrees clockwise points east.
    m_app.beforeDialog = [&]
    {
        m_app.SetReferencePoint(2, {1000, 2100, 50});
        m_app.SetReferencePointSet(2, true);
    };
    // Written out to show the conversion: pi/2 minus the 90 degrees turned from the backsight. The
    // direction to (1000, 2100) is north, and a quarter turn clockwise from there is east.
    m_app.typed.m_Angle = std::numbers::pi / 2 - std::numbers::pi / 2;
    CLaserMeasurement east(m_app);
    ASSERT_TRUE(east.Run());
    ExpectPoint(m_app.logged.back(), 1010, 2000, 53);
}

TEST_F(Measurement, RangeTriangulationNeedsTheSecondPointAndATriangle)
{
    m_app.noLaser = true;
    m_app.settings.m_MethodGps = 0;
    m_app.picked = {0, 0, 10};
    m_app.typed.m_HorizontalDistance = 3;
    m_app.typed.m_SecondDistance = 4;
    m_app.typed.m_Right = 1;
    // Log before Next chose reference point 2: refused, nothing logged, the feature dropped.
    CLaserMeasurement early(m_app);
    // Method 0 needs both ends of the base. Without point 2 the run fails with no message, and the
    // feature it had already begun is released without a point, which the counter shows.
    EXPECT_FALSE(early.Run());
    EXPECT_TRUE(m_app.logged.empty());
    EXPECT_EQ(m_app.features.freedUnlogged, 1);

    m_app.beforeDialog = [&]
    {
        m_app.SetReferencePoint(2, {5, 0, 10});
        m_app.SetReferencePointSet(2, true);
    };
    CLaserMeasurement right(m_app);
    ASSERT_TRUE(right.Run());
    // The base runs 5 m along x, with 3 m from point 1 and 4 m from point 2. The new point is 3 *
    // 0.6 = 1.8 along the base and 3 * 0.8 = 2.4 off it, at elevation 10 + 1.5.
    ExpectPoint(m_app.logged.back(), 1.8, 2.4, 11.5);
    m_app.typed.m_Right = 0;
    // With the target occupied the instrument height is taken off instead of added, 10 - 1.5 =
    // 8.5. The changed m_Right mirrors the point across the base.
    m_app.typed.m_OccupyTarget = 1;
    CLaserMeasurement left(m_app);
    ASSERT_TRUE(left.Run());
    ExpectPoint(m_app.logged.back(), 1.8, -2.4, 8.5);

    // A base of 7 equals 3 + 4, so the three points would lie on one line. This is the one refusal
    // in the test that raises a message, with the three distances as its arguments.
    m_app.beforeDialog = [&]
    {
        m_app.SetReferencePoint(2, {7, 0, 10});
        m_app.SetReferencePointSet(2, true);
    };
    CLaserMeasurement flat(m_app);
    EXPECT_FALSE(flat.Run());
    EXPECT_EQ(m_app.messages, std::vector<unsigned>{IDS_LASER_NO_TRIANGLE});
    // The distances 1 to 2, 1 to New and 2 to New as the display shows distances.
    ASSERT_EQ(m_app.messageArgs.size(), 1u);
    EXPECT_EQ(std::wstring(m_app.messageArgs[0].GetString()), L"7.00  m|3.00  m|4.00  m");
}

// With a point set to relocate, Run() moves it instead of logging a new one, and its result is the
// answer of RelocatePoint(). The int supplies just an address to identify the point.
TEST_F(Measurement, RelocationReportsTheMoveResult)
{
    m_app.noLaser = true;
    m_app.typed.m_HorizontalDistance = 1;
    int point = 0;
    m_app.relocateWorks = false;
    CLaserMeasurement failed(m_app);
    failed.SetPointToRelocate(&point);
    EXPECT_FALSE(failed.Run()) << "a failed move is not a relocation";
    m_app.relocateWorks = true;
    CLaserMeasurement moved(m_app);
    moved.SetPointToRelocate(&point);
    EXPECT_TRUE(moved.Run());
}

TEST_F(Measurement, ContinuousModeAndItsManualEntryRefusal)
{
    m_app.profile.logWith = 2;
    // In the laser group, azimuth mode 2 selects continuous logging. The same value in the GPS
    // group still opens the ordinary input dialog, as the azimuth test shows.
    m_app.settings.m_AzimuthLsr = 2;
    m_app.noLaser = true;
    int point = 0;
    CLaserMeasurement relocating(m_app);
    relocating.SetPointToRelocate(&point);
    // Continuous mode cannot move a single point, so this run ends before any message. The manual
    // run after it does tell the user why it was refused.
    EXPECT_FALSE(relocating.Run());
    EXPECT_TRUE(m_app.messages.empty());
    CLaserMeasurement manual(m_app);
    EXPECT_FALSE(manual.Run());
    EXPECT_EQ(m_app.messages, std::vector<unsigned>{IDS_LASER_NO_CONTINUOUS_MANUAL});

    m_app.noLaser = false;
    m_app.feedLine = "$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n";
    CLaserMeasurement continuous(m_app);
    EXPECT_TRUE(continuous.Run());
    EXPECT_TRUE(m_app.readerRanDuringDialog);
    // The count covers all three runs, so the two refused ones ended before asking for a reference
    // point.
    EXPECT_EQ(m_app.mapPicks, 1) << "laser group: reference point picked on the map";
    EXPECT_EQ(m_app.shots.size(), 1u);
}

// With one port for both devices the GPS must release it before the laser can open it, and gets it
// back after the run. The plug prompts follow that order: laser first, then GPS.
TEST_F(Measurement, SharedPortStopsGpsAndPromptsOncePerSession)
{
    m_app.gpsPort = kMeasurementPort;
    m_app.feedLine = "$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n";
    CLaserMeasurement first(m_app);
    // Checked from inside the dialog, because the GPS is running again once Run() has returned.
    m_app.beforeDialog = [&] { EXPECT_FALSE(m_app.gpsRunning); };
    ASSERT_TRUE(first.Run());
    EXPECT_TRUE(m_app.gpsRunning);
    EXPECT_EQ(m_app.messages, (std::vector<unsigned>{IDS_LASER_PLUG_LASER, IDS_LASER_PLUG_GPS}));
    m_app.shots.clear();
    CLaserMeasurement second(m_app);
    ASSERT_TRUE(second.Run());
    EXPECT_EQ(m_app.messages.size(), 2u) << "the ticked boxes hold for the session";
    // Silencing the prompts does not skip the hand-over: the GPS is still stopped and restarted in
    // the second run.
    EXPECT_EQ(m_app.gpsStops, 2);
    EXPECT_EQ(m_app.gpsStarts, 2);
}

// The port is shared, so the GPS has already been stopped when opening the laser fails. Answering
// no to the retry question must still go through the GPS prompt and the restart, otherwise the
// user would be left without GPS.
TEST_F(Measurement, LaserThatWillNotOpenGivesTheGpsBack)
{
    m_app.laserPort = m_app.gpsPort = 97; // no device behind it
    m_app.retryAnswer = IDNO;
    CLaserMeasurement measurement(m_app);
    EXPECT_FALSE(measurement.Run());
    EXPECT_EQ(m_app.messages,
              (std::vector<unsigned>{IDS_LASER_PLUG_LASER, IDS_LASER_RETRY, IDS_LASER_PLUG_GPS}));
    EXPECT_TRUE(m_app.gpsRunning);
    EXPECT_EQ(m_app.gpsStarts, 1);
    EXPECT_EQ(m_app.dialogMethod, -1) << "no dialog without a laser";
}

TEST_F(Measurement, StoppingMidReadWaitsForTheReader)
{
    CLaserMeasurement measurement(m_app);
    ASSERT_TRUE(measurement.StartLaserThread());
    EXPECT_TRUE(measurement.StartLaserThread()) << "a running reader is kept";
    // Gives the reader time to enter its blocking read, so that the stop arrives in the middle of
    // it and not before the thread has begun.
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // inside a 500 ms read
    measurement.StopLaserThread();
    EXPECT_FALSE(measurement.IsReaderRunning());
    // The port is closed as part of the stop, so another device could open it as soon as the call
    // returns.
    EXPECT_FALSE(measurement.m_Laser.m_SerialPort.IsOpen());
    // Once stopped, the peer's bytes reach nobody.
    m_peer.Send("$PLTIT,HV,30.0,M,90.0,D,0.0,D,30.0,M\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_app.shots.empty());
}

// Two ways of having no reference point. Asking for the last point when there is none tells the
// user; reusing point 1 while it is not set fails silently. In both cases the run ends before the
// input dialog, so dialogMethod stays at -1.
TEST_F(Measurement, LastPointReferenceWithoutAPointCancels)
{
    m_app.settings.m_RefGps = 0;
    m_app.noLaser = true;
    CLaserMeasurement measurement(m_app);
    EXPECT_FALSE(measurement.Run());
    EXPECT_EQ(m_app.messages, std::vector<unsigned>{IDS_LASER_NO_LAST_POINT});
    m_app.reuse = true;
    m_app.refSet[1] = false;
    m_app.messages.clear();
    CLaserMeasurement reuse(m_app);
    EXPECT_FALSE(reuse.Run());
    EXPECT_TRUE(m_app.messages.empty()) << "reusing an unset reference fails without a dialog";
    EXPECT_EQ(m_app.dialogMethod, -1);
}

// Model 8's message box of a received line opens on the user-interface thread while the reader
// thread waits for it; the shot is posted only after the box was closed.
TEST_F(Measurement, ModelEightReaderWaitsForTheBoxOnTheUserInterfaceThread)
{
    m_app.laserModel = 8;
    CTestDriver::Reset();
    CTestDriver::Arm();
    const DWORD uiThread = GetCurrentThreadId();
    int boxes = 0;
    // A value the vector cannot plausibly have, so that the 0 expected below proves that the box
    // handler ran and saw no shot.
    size_t shotsWhileShown = 99;
    CTestDriver::OnText(L"4,123,5,50",
                        [&](CWnd* box)
                        {
                            ++boxes;
                            EXPECT_EQ(GetCurrentThreadId(), uiThread);
                            std::lock_guard<std::mutex> lock(m_app.mutex);
                            shotsWhileShown = m_app.shots.size();
                            CTestDriver::PressButton(box, IDOK);
                        });
    CLaserMeasurement measurement(m_app);
    ASSERT_TRUE(measurement.StartLaserThread());
    m_peer.Send("4,123,5,50\r");
    // The user-interface thread's loop, as the measurement dialog runs it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;)
    {
        // Must stay ahead of the lock: dispatching can open the box, and its handler locks the
        // same mutex, which would deadlock if this thread already held it. The lock is dropped at
        // the end of every pass, so the reader can post the shot.
        CTestDriver::DispatchPending();
        std::lock_guard<std::mutex> lock(m_app.mutex);
        if (!m_app.shots.empty() || std::chrono::steady_clock::now() > end)
            break;
    }
    measurement.StopLaserThread();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(shotsWhileShown, 0u);
    ASSERT_EQ(m_app.shots.size(), 1u);
    // The reading 123 is in tenths and is divided in single precision. The expected value repeats
    // that, because a double 12.3 differs from it by about 2e-7 and would miss the tolerance of
    // 1e-12.
    EXPECT_NEAR(m_app.shots[0].m_Distance, static_cast<double>(123.0f / 10.0f), 1e-12);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    CTestDriver::Reset();
}

// Stopping the reader while it waits for a box that the user-interface thread has not opened yet
// does not hang: the reader goes on without the box, and none opens afterwards.
TEST_F(Measurement, StoppingTheReaderEndsItsWaitForABox)
{
    m_app.laserModel = 8;
    CTestDriver::Reset();
    CTestDriver::Arm();
    // Empties this thread's queue first, so that a message found by the peek below is the reader's
    // request and not something older.
    CTestDriver::DispatchPending();
    CLaserMeasurement measurement(m_app);
    ASSERT_TRUE(measurement.StartLaserThread());
    m_peer.Send("4,50\r");
    // The reader's request for the box arrives in this thread's queue.
    MSG msg{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // PM_NOREMOVE leaves the request in the queue. The reader is then known to be waiting, while
    // the box has not been opened, which is the state the stop has to cope with.
    while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    measurement.StopLaserThread();
    EXPECT_FALSE(measurement.IsReaderRunning());
    // Now the outdated request is dispatched. It must find that the reader has gone and open
    // nothing, so both the answered and the unanswered boxes stay at zero.
    CTestDriver::DispatchPending();
    EXPECT_EQ(CTestDriver::AnsweredCount(), 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty()) << "no box after the reader stopped";
    CTestDriver::Reset();
}
