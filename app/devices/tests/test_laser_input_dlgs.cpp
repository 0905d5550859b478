// The one-shot laser input dialogs run modally through the controller, answered by the test
// driver: shots arriving as hint 25, the question when no shot came, the values each dialog class
// remembers, Walk Toward's GPS azimuth and the two stages of range triangulation, with the logged
// positions worked out by hand.
#include "LaserDialogFakes.h"
#include "PtyPeer.h"

#include "devices/LaserInputDlg.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

using namespace dlgtest;

namespace
{
// Runs the input dialogs against a fake application whose reference point 1 is at east 1000, north
// 2000, height 50. Expected positions in the tests are offsets from that point.
class LaserInputDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        messages.Install();
        // The dialog classes remember values, and the answer to the no-shot question, beyond the
        // life of one dialog. Clearing them keeps the tests independent of the order they run in.
        CLaserInputDlg::ResetSession();
        app.refs[1] = {1000, 2000, 50};
        app.refSet[1] = true;
        app.reuse = true; // reference point 1 is known: no pick before the dialog
    }
    void TearDown() override { CTestDriver::Reset(); }

    // Runs the method's dialog through the controller with the handler answering it.
    bool RunMethod(int method, int azimuthMode, CTestDriver::Handler handler, UINT templateId)
    {
        // The caller must pass the template that the two settings lead to: method 2 opens the
        // automatic azimuth dialog with mode 0 and the manual one with mode 1. Only the laser's
        // own settings are written, so a test of the GPS settings has to set up its run itself.
        app.settings.m_MethodLsr = method;
        app.settings.m_AzimuthLsr = azimuthMode;
        // Registered before Run, because Run opens the dialog modally and returns only after the
        // handler has closed it.
        CTestDriver::OnDialog(templateId, std::move(handler));
        // The controller is new for each run while app stays, so anything carried from one run to
        // the next comes from app or from the dialog classes.
        CLaserMeasurement controller(app);
        return controller.Run();
    }

    App app;
    MessageAnswers messages;
};

// Reads a field as displayed, so the number carries the display's rounding. Text that does not
// start with a number gives 0.
double Value(CWnd* dialog, int id)
{
    return std::wcstod(CTestDriver::GetText(dialog, id).Str().c_str(), nullptr);
}
} // namespace

// The horizontal distance is slope * cos and the vertical slope * sin, with the sign of the
// inclination kept: 10 at -30 degrees gives 8.66 and -5. The row at 90 degrees has no horizontal
// part left.
TEST(LaserInputShotValues, SlopeAndInclinationGiveHorizontalAndSignedVertical)
{
    struct Case
    {
        double sd, inclinationDeg, hd, vd;
    } cases[] = {{10, -30, 8.6602540378, -5.0}, {10, 30, 8.6602540378, 5.0}, {25, 0, 25, 0}, {4, 90, 0, 4}};
    for (const Case& c : cases)
    {
        CLaserShot shot;
        shot.m_Distance = c.sd;
        shot.m_Inclination = c.inclinationDeg * kPi / 180;
        double hd = 0, vd = 0;
        CLaserInputDlg::ShotDistances(shot, hd, vd);
        EXPECT_NEAR(hd, c.hd, 1e-6) << c.inclinationDeg;
        EXPECT_NEAR(vd, c.vd, 1e-6) << c.inclinationDeg;
    }
}

// Follows one shot from the hint through the dialog's fields to the logged point, including the
// height correction by instrument and target height.
TEST_F(LaserInputDlgTest, AutoAzimuthTakesShotDistanceAndAzimuthAndLogsBySetPlacement)
{
    app.settings.m_InstrumentHeight = 1.5;
    // Azimuth 30 degrees east of north is the mathematical angle 60 degrees.
    const double angle = 60 * kPi / 180;
    const bool logged = RunMethod(
        2, 0,
        [&](CWnd* dlg)
        {
            SendShot(0, 0, 0, true, false); // no valid distance: ignored
            EXPECT_EQ(Value(dlg, IDC_LI_HORIZONTAL), 0.0);
            SendShot(10, -30, angle, true);
            // 10 * cos 30 = 8.66 and 10 * sin(-30) = -5. The field holds the rounded 8.66, which
            // is what the placement check below uses as well.
            EXPECT_NEAR(Value(dlg, IDC_LI_HORIZONTAL), 8.66, 0.006);
            EXPECT_NEAR(Value(dlg, IDC_LI_VERTICAL), -5.0, 0.006);
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1.2");
            Snapshot(dlg, "laser_auto_azimuth.png");
            CTestDriver::PressButton(dlg, IDC_LI_LOG);
        },
        IDD_LASER_AUTO_AZIMUTH);
    ASSERT_TRUE(logged);
    ASSERT_EQ(app.logged.size(), 1u);
    // The fields hold the values to the display's decimals; the placement works from them.
    const double v = -5.0;
    // The angle runs counterclockwise from east, so cos gives the east part and sin the north
    // part: 1000 + 4.33 and 2000 + 7.5.
    EXPECT_NEAR(app.logged[0].x, 1000 + 8.66 * std::cos(angle), 0.01);
    EXPECT_NEAR(app.logged[0].y, 2000 + 8.66 * std::sin(angle), 0.01);
    // The instrument height is added and the target height subtracted: 50 - 5 + 1.5 - 1.2 = 45.3.
    EXPECT_NEAR(app.logged[0].z, 50 + v + 1.5 - 1.2, 0.01);
    EXPECT_TRUE(app.messages.empty());
}

// The first run logs and so stores the target height. The two cancelled runs after it only read
// what the manual and the automatic dialog offer on opening.
TEST_F(LaserInputDlgTest, ManualAzimuthKeepsTypedAzimuthAndRemembersItsOwnTargetHeight)
{
    ASSERT_TRUE(RunMethod(
        2, 1,
        [&](CWnd* dlg)
        {
            CTestDriver::SetText(dlg, IDC_LI_AZIMUTH, L"90");
            // Had the shot's 0.3 radians replaced the typed 90 degrees, the point would lie near
            // 1019.1 east and 2005.9 north instead of 1020 and 2000.
            SendShot(20, 0, 0.3, true); // the manual dialog does not take the azimuth
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"2.5");
            Snapshot(dlg, "laser_manual_azimuth.png");
            CTestDriver::PressButton(dlg, IDC_LI_LOG);
        },
        IDD_LASER_MANUAL_AZIMUTH));
    ASSERT_EQ(app.logged.size(), 1u);
    EXPECT_NEAR(app.logged[0].x, 1020, 1e-6); // azimuth 90: grid east
    EXPECT_NEAR(app.logged[0].y, 2000, 1e-6);
    // A level shot adds no height, so only the target height counts: 50 - 2.5 = 47.5.
    EXPECT_NEAR(app.logged[0].z, 47.5, 1e-6);

    CString manualHeight, autoHeight;
    RunMethod(
        2, 1,
        [&](CWnd* dlg)
        {
            manualHeight = CTestDriver::GetText(dlg, IDC_LI_TARGET_HEIGHT);
            CTestDriver::PressButton(dlg, IDCANCEL);
        },
        IDD_LASER_MANUAL_AZIMUTH);
    RunMethod(
        2, 0,
        [&](CWnd* dlg)
        {
            autoHeight = CTestDriver::GetText(dlg, IDC_LI_TARGET_HEIGHT);
            CTestDriver::PressButton(dlg, IDCANCEL);
        },
        IDD_LASER_AUTO_AZIMUTH);
    EXPECT_NEAR(std::wcstod(manualHeight.Str().c_str(), nullptr), 2.5, 1e-9);
    EXPECT_NE(std::wcstod(autoHeight.Str().c_str(), nullptr), 2.5) << "the auto dialog keeps its own value";
    // The one entry is from the first run, because app keeps its log across all three.
    EXPECT_EQ(app.logged.size(), 1u) << "cancelled dialogs log nothing";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(LaserInputDlgTest, LogWithoutShotAsksUnlessManualEntry)
{
    // With a laser (the dialog run on its own: no port is opened here).
    app.noLaser = false;
    // No keeps the dialog open; the second Log is answered Yes and closes it.
    int asked = 0;
    // Counts the questions while answering them: No to the first, Yes to each later one.
    messages.answer = [&](const std::wstring&) { return ++asked == 1 ? IDNO : IDYES; };
    bool stayedOpen = false;
    CLaserMeasurement controller(app);
    CLaserManualAzimuthDlg dialog(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_LASER_MANUAL_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"5");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                              // Lets a close that is already under way finish first, so that the
                              // window check below cannot pass too early.
                              CTestDriver::DispatchPending();
                              // Needs both conditions: the question really was asked, and
                              // answering No left the window alive.
                              stayedOpen = asked == 1 && ::IsWindow(dlg->GetSafeHwnd());
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages.Count(L"No laser shot has been received.  Do you want to log the point anyway?"), 2);
    EXPECT_TRUE(stayedOpen);
    // The typed distance of 5 survives the refused first Log and reaches the result.
    EXPECT_NEAR(dialog.GetResult().m_HorizontalDistance, 5, 1e-9);

    // A received shot, or manual-entry laser mode, logs without the question.
    CLaserManualAzimuthDlg shot(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_LASER_MANUAL_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              SendShot(7, 0);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    EXPECT_EQ(shot.DoModal(), IDOK);
    app.noLaser = true;
    CLaserManualAzimuthDlg typed(controller, app, nullptr);
    // Nothing is typed and no shot is sent, so manual-entry mode alone is what lets Log through
    // here.
    CTestDriver::OnDialog(IDD_LASER_MANUAL_AZIMUTH,
                          [&](CWnd* dlg) { CTestDriver::PressButton(dlg, IDC_LI_LOG); });
    EXPECT_EQ(typed.DoModal(), IDOK);
    // Still the two questions from the first dialog; neither of the later dialogs added one.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// The no-shot question opens with its "don't ask" box ticked: Yes as it stands logs, and the next
// Log without a shot is not asked in this session.
TEST_F(LaserInputDlgTest, NoShotQuestionOpensTickedAndYesAsItStandsEndsIt)
{
    // With noLaser set the question would never come up, and the test would prove nothing about
    // the tick box.
    app.noLaser = false;
    // kAsOpened leaves the box in the state it opened with instead of setting it, so the answer is
    // Yes with the tick still in place.
    messages.answer = [](const std::wstring&) { return IDYES | MessageAnswers::kAsOpened; };
    CLaserMeasurement controller(app);
    // A new dialog object is built for each run, so the silence in the second run shows that the
    // choice is kept outside the dialog.
    for (int run = 0; run < 2; ++run)
    {
        CLaserManualAzimuthDlg dialog(controller, app, nullptr);
        CTestDriver::OnDialog(IDD_LASER_MANUAL_AZIMUTH,
                              [&](CWnd* dlg)
                              {
                                  CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"5");
                                  CTestDriver::PressButton(dlg, IDC_LI_LOG);
                              });
        EXPECT_EQ(dialog.DoModal(), IDOK) << "run " << run;
    }
    // An assertion, because the checks below index the first entry of texts and tickedAtOpen.
    ASSERT_EQ(messages.texts.size(), 1u) << "asked once in the session";
    EXPECT_EQ(messages.texts[0], L"No laser shot has been received.  Do you want to log the point anyway?");
    EXPECT_TRUE(messages.tickedAtOpen[0]);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(LaserInputDlgTest, CancelAsksBeforeLosingThePoint)
{
    int asked = 0;
    // The first Cancel is answered No and must leave the dialog open; the second is answered Yes
    // and closes it.
    messages.answer = [&](const std::wstring&) { return ++asked == 1 ? IDNO : IDYES; };
    const bool logged = RunMethod(
        2, 1,
        [&](CWnd* dlg)
        {
            CTestDriver::PressButton(dlg, IDCANCEL);
            EXPECT_TRUE(::IsWindow(dlg->GetSafeHwnd()));
            CTestDriver::PressButton(dlg, IDCANCEL);
        },
        IDD_LASER_MANUAL_AZIMUTH);
    EXPECT_FALSE(logged);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(messages.Count(L"Are you sure you want to close and lose the uncompleted point?"), 2);
    EXPECT_EQ(app.deletedFeatures, 1) << "the prepared feature goes when nothing was logged";
    // Each dialog left without an answer is reported by its text. The wide characters are simply
    // narrowed one by one, which is enough for a plain English failure message.
    for (const auto& w : CTestDriver::Unanswered())
        ADD_FAILURE() << std::string(w.begin(), w.end());
}

TEST_F(LaserInputDlgTest, FeatureButtonFollowsAskSwitchesAndRefsShowsTheReferenceMap)
{
    app.canChangeFeature = false;
    bool featureEnabled = true;
    // The reference display opens while the input dialog's handler is still running, so its
    // handler has to be in place first. Ending it with EndDialog lets the press of the Refs button
    // return.
    CTestDriver::OnDialog(IDD_REF_POINT_DISPLAY,
                          [&](CWnd* display)
                          {
                              Snapshot(display, "laser_reference_display.png");
                              static_cast<CDialog*>(display)->EndDialog(IDCANCEL);
                          });
    RunMethod(
        2, 0,
        [&](CWnd* dlg)
        {
            featureEnabled = dlg->GetDlgItem(IDC_LI_FEATURE)->IsWindowEnabled();
            CTestDriver::PressButton(dlg, IDC_LI_REFS);
            CTestDriver::PressButton(dlg, IDCANCEL);
        },
        IDD_LASER_AUTO_AZIMUTH);
    EXPECT_FALSE(featureEnabled);
    EXPECT_EQ(app.mapsMade, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// Two picks are tried: a failed one that must leave Log disabled, and a successful one that
// enables it and fills in the azimuth.
TEST_F(LaserInputDlgTest, WalkTowardLogsOnlyAfterTheGpsPositionGaveTheAzimuth)
{
    // With logWith at 1 the controller works from the GPS pair of settings, so the test sets these
    // itself instead of using RunMethod, which writes the laser pair.
    app.settings.m_MethodGps = 2;
    app.profile.logWith = 1;
    app.settings.m_AzimuthGps = 2;
    bool logEnabledBefore = true, logEnabledAfterCancel = true, logEnabledAfter = false;
    CString azimuthText;
    // Only the direction of the walk matters. The position is about 4.24 away from the reference,
    // but the point is logged at the typed distance of 10.
    app.picked = {1000 + 3, 2000 + 3, 0}; // walked north-east: azimuth 45
    CTestDriver::OnDialog(IDD_LASER_WALK_TOWARD,
                          [&](CWnd* dlg)
                          {
                              logEnabledBefore = dlg->GetDlgItem(IDC_LI_LOG)->IsWindowEnabled();
                              CTestDriver::SetText(dlg, IDC_LI_HORIZONTAL, L"10");
                              // Makes the next pick fail as if the user had cancelled it. The
                              // attempt still counts, which is why gpsPicks ends at 2.
                              app.pickWorks = false;
                              CTestDriver::PressButton(dlg, IDC_LI_FAR_ENOUGH);
                              logEnabledAfterCancel = dlg->GetDlgItem(IDC_LI_LOG)->IsWindowEnabled();
                              app.pickWorks = true;
                              CTestDriver::PressButton(dlg, IDC_LI_FAR_ENOUGH);
                              logEnabledAfter = dlg->GetDlgItem(IDC_LI_LOG)->IsWindowEnabled();
                              azimuthText = CTestDriver::GetText(dlg, IDC_LI_AZIMUTH);
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_LI_AZIMUTH)->IsWindowVisible());
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_LI_UNKNOWN)->IsWindowVisible());
                              Snapshot(dlg, "laser_walk_toward.png");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.Run());
    EXPECT_FALSE(logEnabledBefore);
    EXPECT_FALSE(logEnabledAfterCancel);
    EXPECT_TRUE(logEnabledAfter);
    EXPECT_EQ(app.gpsPicks, 2);
    EXPECT_EQ(app.pickTitle, CString(L"GPS point for Azimuth Walk-Toward"));
    ASSERT_EQ(app.logged.size(), 1u);
    // 10 at azimuth 45 splits evenly into 7.07 east and 7.07 north.
    EXPECT_NEAR(app.logged[0].x, 1000 + 10 / std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(app.logged[0].y, 2000 + 10 / std::sqrt(2.0), 1e-6);
}

// Stage one takes the first distance and ends with Next, which picks reference point 2. Stage two
// takes the second distance, and only then may Log place the point.
TEST_F(LaserInputDlgTest, TriangulationLogsOnlyAfterNextAndFillsTheSecondDistanceFromLaterShots)
{
    app.settings.m_MethodLsr = 0;
    app.settings.m_RefLsr = 1;
    // A stale reference point 2 from an earlier measurement must not be used.
    app.refs[2] = {5000, 5000, 0};
    app.refSet[2] = true;
    // Without reuse the controller picks reference point 1 before the dialog opens. It takes
    // app.picked as it is then, so the handler can change picked later for point 2.
    app.reuse = false;
    app.picked = {1000, 2000, 50}; // reference point 1 by the map pick
    bool refusedInStageOne = false;
    bool secondEnabledBefore = true;
    CTestDriver::OnDialog(IDD_LASER_TRIANGULATION,
                          [&](CWnd* dlg)
                          {
                              secondEnabledBefore = dlg->GetDlgItem(IDC_LI_DISTANCE2)->IsWindowEnabled();
                              SendShot(3, 0);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                              // Log in stage one must neither close the dialog nor place a point,
                              // although a first distance is present.
                              refusedInStageOne = ::IsWindow(dlg->GetSafeHwnd()) && app.logged.empty();
                              app.picked = {1005, 2000, 50}; // reference point 2: base 5 due east
                              // A shot while reference point 2 is picked belongs to no distance.
                              app.duringPick = [&] { SendShot(7, 0); };
                              // The pick runs inside this press, so the shot of 7 arrives before
                              // it returns. The first distance must stay 3 and the second is still
                              // to be filled.
                              CTestDriver::PressButton(dlg, IDC_LI_NEXT);
                              // Cleared so that no later pick sends another shot.
                              app.duringPick = nullptr;
                              EXPECT_NEAR(Value(dlg, IDC_LI_DISTANCE1), 3, 1e-9)
                                  << "a shot during the pick of reference point 2 changed the first distance";
                              EXPECT_TRUE(dlg->GetDlgItem(IDC_LI_DISTANCE2)->IsWindowEnabled());
                              EXPECT_FALSE(dlg->GetDlgItem(IDC_LI_NEXT)->IsWindowEnabled());
                              SendShot(4, 0);
                              EXPECT_NEAR(Value(dlg, IDC_LI_DISTANCE1), 3, 1e-9)
                                  << "a shot after Next fills only the second distance";
                              EXPECT_NEAR(Value(dlg, IDC_LI_DISTANCE2), 4, 1e-9);
                              // Circles of 3 and 4 around the two reference points cross twice, at
                              // 2.4 north and 2.4 south of the base. The side button decides which
                              // crossing is logged.
                              CTestDriver::PressButton(dlg, IDC_LI_RIGHT);
                              Snapshot(dlg, "laser_triangulation.png");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.Run());
    EXPECT_FALSE(secondEnabledBefore);
    EXPECT_TRUE(refusedInStageOne);
    EXPECT_EQ(app.pickTitle, CString(L"Triangulation - 2nd Reference Point"));
    ASSERT_EQ(app.logged.size(), 1u);
    // A 3-4-5 triangle on a base due east; right of the line from P2 to P1 is north of P1, with
    // cos A1 = 0.6.
    EXPECT_NEAR(app.logged[0].x, 1000 + 3 * 0.6, 1e-6);
    // From the law of cosines, cos A1 = (9 + 25 - 16) / (2 * 3 * 5) = 0.6, so sin A1 is 0.8 and
    // the point lies 1.8 east and 2.4 north of reference point 1.
    EXPECT_NEAR(app.logged[0].y, 2000 + 3 * 0.8, 1e-6);
}

namespace
{
// The main frame's part in a laser measurement: the reader thread's heap shots arrive as posted
// messages and go out as hint 25, then are freed.
class ShotFrame : public CWnd
{
public:
    // Takes over the heap shot carried in wParam. It is freed as soon as the broadcast returns, so
    // whoever receives hint 25 must copy what it needs and not keep the pointer.
    LRESULT OnLaserShot(WPARAM wParam, LPARAM)
    {
        auto* shot = reinterpret_cast<CLaserShot*>(wParam);
        BroadcastUpdate(25, reinterpret_cast<LPARAM>(shot));
        delete shot;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
// Without this entry the posted message would not reach OnLaserShot, so the dialog would get no
// shot and the heap object would not be freed.
BEGIN_MESSAGE_MAP(ShotFrame, CWnd)
ON_MESSAGE(WM_LASER_SHOT, &ShotFrame::OnLaserShot)
END_MESSAGE_MAP()

class PostingApp : public App
{
public:
    // Hands the shot from the reader thread to the thread that owns the frame, without waiting for
    // it. False means that the message was not queued, so OnLaserShot will not free that shot.
    bool PostShot(CLaserShot* shot) override
    {
        return ::PostMessage(frame, WM_LASER_SHOT, reinterpret_cast<WPARAM>(shot), 0) != FALSE;
    }
    // Must hold the handle of a created window before the controller runs, as it is the only
    // target for shots.
    HWND frame = nullptr;
};
} // namespace

// Runs the whole chain: bytes on the pseudo-terminal, the controller's reader, a posted message to
// the frame, hint 25, the dialog's fields and the logged point. It has no fixture, so it does the
// resets and the reference point itself.
TEST(LaserInputEndToEnd, InstrumentOnAPtyFeedsTheAutoAzimuthDialogThroughTheFrame)
{
    CTestDriver::Reset();
    MessageAnswers messages;
    messages.Install();
    devtest::PtyPeer peer(7);
    ASSERT_TRUE(peer.Ok());
    ShotFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, L"Frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    PostingApp app;
    app.frame = frame.GetSafeHwnd();
    // Makes the controller use the instrument's port and its reader instead of manual entry.
    app.noLaser = false;
    app.refs[1] = {1000, 2000, 50};
    app.refSet[1] = true;
    app.reuse = true;
    app.settings.m_MethodLsr = 2;
    app.settings.m_AzimuthLsr = 0;
    app.settings.m_InstrumentHeight = 1.5;
    bool shotArrived = false;
    CTestDriver::OnDialog(IDD_LASER_AUTO_AZIMUTH,
                          [&](CWnd* dlg)
                          {
                              // Slope 30.6 m at 5 degrees up, azimuth 90 (grid east), in two bursts.
                              peer.Send("$PLTIT,HV,30.0,M,9");
                              // The cut falls inside the azimuth 90.0, so the reader has to join
                              // the two pieces before it can read the sentence.
                              peer.Send("0.0,D,5.0,D,30.6,M\r\n");
                              const auto start = devtest::Clock::now();
                              // Waits until the field leaves its initial 0.00, for at most 5
                              // seconds, so a lost shot fails the test instead of hanging it.
                              while (CTestDriver::GetText(dlg, IDC_LI_HORIZONTAL) == CString(L"0.00") &&
                                     devtest::MsSince(start) < 5000)
                              {
                                  // The shot arrives as a posted message for this thread, so it
                                  // would stay in the queue unless the loop dispatches. The short
                                  // sleep leaves time to the reader.
                                  CTestDriver::DispatchPending();
                                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
                              }
                              shotArrived = static_cast<CLaserInputDlg*>(dlg)->ShotReceived();
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT,
                                                   L"0"); // the class keeps earlier values
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.Run());
    EXPECT_TRUE(shotArrived);
    EXPECT_FALSE(controller.IsReaderRunning()) << "the reader stops with the dialog";
    ASSERT_EQ(app.logged.size(), 1u);
    // The slope gives 30.48 horizontal and 2.67 vertical. The sentence also carries a 30.0, and
    // the tolerance of 0.006 is tight enough to tell the two apart.
    const double hd = 30.6 * std::cos(5 * kPi / 180), vd = 30.6 * std::sin(5 * kPi / 180);
    EXPECT_NEAR(app.logged[0].x, 1000 + hd, 0.006);
    EXPECT_NEAR(app.logged[0].y, 2000, 1e-6);
    EXPECT_NEAR(app.logged[0].z, 50 + vd + 1.5, 0.006);
    // The received shot also means that Log closes the dialog without the no-shot question.
    EXPECT_TRUE(messages.texts.empty());
    // The window goes before the local frame object does, and the messages still pending are
    // dispatched before the driver is reset.
    frame.DestroyWindow();
    CTestDriver::DispatchPending();
    CTestDriver::Reset();
}
