// The laser dialogs that log points themselves, driven headless: continuous auto azimuth logging
// each shot (foresight and backsight), refusing invalid fields, Delete Last and a failed log;
// Horizontal Angle turning from the backsight set in Set Backsight, one shot or Auto Log Multiple;
// Set Backsight's OK and Cancel on the reference points. Positions are worked out by hand.
#include "LaserDialogFakes.h"

#include "devices/LaserLogDlgs.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

using namespace dlgtest;

namespace
{
class LaserLogDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        messages.Install();
        CLaserInputDlg::ResetSession();
        CSetBacksightDlg::SetBacksightAngle(kPi / 2);
        app.refs[1] = {1000, 2000, 50};
        app.refSet[1] = true;
        app.settings.m_InstrumentHeight = 1.5;
        app.settings.Load();
        app.settings.m_InstrumentHeight = 1.5;
    }
    void TearDown() override { CTestDriver::Reset(); }

    App app;
    MessageAnswers messages;
};

double Deg(double d)
{
    return d * kPi / 180;
}
} // namespace

TEST_F(LaserLogDlgTest, ContinuousLogsEveryShotAndPreparesTheNextFeature)
{
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.PrepareFeature());
    CLaserAutoAzimuthContDlg dialog(controller, app, nullptr);
    bool deleteEnabledAtStart = true, deleteEnabledAfter = false;
    size_t loggedBeforeInvalid = 0, loggedAfterInvalid = 0;
    CTestDriver::OnDialog(
        IDD_LASER_AUTO_CONTINUOUS,
        [&](CWnd* dlg)
        {
            deleteEnabledAtStart = dlg->GetDlgItem(IDC_LI_DELETE_LAST_CONT)->IsWindowEnabled();
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1");
            CTestDriver::PressButton(dlg, IDC_LI_FORESIGHT); // the class keeps the last choice
            SendShot(10, 0, 0, true);                        // grid east
            deleteEnabledAfter = dlg->GetDlgItem(IDC_LI_DELETE_LAST_CONT)->IsWindowEnabled();
            // Backsight: the point lies on the far side of reference point 1.
            CTestDriver::PressButton(dlg, IDC_LI_BACKSIGHT);
            SendShot(10, Deg(0), kPi / 2, true);
            Snapshot(dlg, "laser_continuous.png");
            // A typed value that is not a number: the shot is shown, nothing is logged.
            loggedBeforeInvalid = app.logged.size();
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"tall");
            SendShot(12, 0, 0, true);
            loggedAfterInvalid = app.logged.size();
            CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"1");
            CTestDriver::PressButton(dlg, IDC_LI_DELETE_LAST_CONT);
            dlg->SendMessage(WM_COMMAND, IDCANCEL, 0); // the command bar's Cancel
        });
    dialog.DoModal();
    EXPECT_FALSE(deleteEnabledAtStart);
    EXPECT_TRUE(deleteEnabledAfter);
    ASSERT_EQ(app.logged.size(), 2u);
    EXPECT_NEAR(app.logged[0].x, 1010, 1e-9);
    EXPECT_NEAR(app.logged[0].y, 2000, 1e-9);
    EXPECT_NEAR(app.logged[0].z, 50 + 0 + 1.5 - 1, 1e-9);
    EXPECT_NEAR(app.logged[1].x, 1000, 1e-9);
    EXPECT_NEAR(app.logged[1].y, 1990, 1e-9) << "aimed north from the target: the point is south";
    EXPECT_NEAR(app.logged[1].z, 50 - 0.5, 1e-9);
    EXPECT_EQ(loggedBeforeInvalid, loggedAfterInvalid);
    EXPECT_EQ(app.createdFeatures, 2) << "a new feature after each logged point";
    EXPECT_EQ(app.logTargetMode, 1);
    EXPECT_FALSE(app.reuse) << "the reuse flag is restored";
    EXPECT_EQ(messages.Count(L"WARNING: The point will be marked deleted"), 1);
    ASSERT_EQ(app.deletedPoints.size(), 1u);
    EXPECT_EQ(app.deletedFeatures, 1) << "leaving deletes the feature prepared for the next shot";
    EXPECT_EQ(controller.GetFeature(), nullptr);
}

// In a Log Another run the reuse comes from the run; logging a shot borrows the dialogs' own flag
// for the next feature and gives back what that flag was, so nothing stays set once the run ends.
TEST_F(LaserLogDlgTest, ContinuousLoggingInALogAnotherRunLeavesTheDialogsFlagClear)
{
    app.operationReuse = true;
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.PrepareFeature());
    CLaserAutoAzimuthContDlg dialog(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                          [&](CWnd* dlg)
                          {
                              SendShot(10, 0, 0, true);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    ASSERT_EQ(app.logged.size(), 1u);
    app.operationReuse = false;
    EXPECT_FALSE(app.reuse);
    EXPECT_FALSE(app.GetReuseReference()) << "the next operation asks for its reference points";
}

// Shots go on while the box about a field without a valid value is up: they open no second box
// and log nothing, and the last one's values are in the fields once the box is answered.
TEST_F(LaserLogDlgTest, ShotsWhileAFieldsBoxIsUpOpenNoSecondBox)
{
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.PrepareFeature());
    CLaserAutoAzimuthContDlg dialog(controller, app, nullptr);
    int boxes = 0;
    messages.answer = [&](const std::wstring&)
    {
        if (++boxes == 1)
        {
            SendShot(20, 0, 0, true);
            SendShot(30, 0, 0, true);
        }
        return IDOK;
    };
    CString horizontal;
    int boxesOfShots = 0;
    CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::SetText(dlg, IDC_LI_TARGET_HEIGHT, L"tall");
                              SendShot(12, 0, 0, true);
                              boxesOfShots = boxes;
                              horizontal = CTestDriver::GetText(dlg, IDC_LI_HORIZONTAL);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_EQ(boxesOfShots, 1);
    EXPECT_TRUE(app.logged.empty());
    EXPECT_DOUBLE_EQ(std::wcstod(horizontal.GetString(), nullptr), 30.0) << "the last shot, level";
}

TEST_F(LaserLogDlgTest, ContinuousLogFailureReportsAndCloses)
{
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.PrepareFeature());
    app.logWorks = false;
    CLaserAutoAzimuthContDlg dialog(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_LASER_AUTO_CONTINUOUS, [&](CWnd*) { SendShot(10, 0, 0, true); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(messages.Count(L"Error logging point.  Exiting current dialog."), 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(LaserLogDlgTest, HorizontalAngleTurnsFromTheBacksightShot)
{
    // The backsight is shot at azimuth 90 (mathematical 0), the target at azimuth 120: a
    // horizontal angle of 30 degrees, kept as pi/2 - 30 degrees.
    app.settings.m_MethodLsr = 1;
    app.settings.m_RefLsr = 1;
    app.picked = {1000, 2000, 50};
    double fieldAngle = -1;
    bool logEnabled = false;
    CTestDriver::OnDialog(IDD_SET_BACKSIGHT,
                          [&](CWnd* dlg)
                          {
                              SendShot(5, 0, 0, true);
                              Snapshot(dlg, "laser_set_backsight.png");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    CTestDriver::OnDialog(IDD_LASER_HORIZONTAL_ANGLE,
                          [&](CWnd* dlg)
                          {
                              SendShot(20, 0, Deg(90 - 120), true);
                              logEnabled = dlg->GetDlgItem(IDC_LI_LOG)->IsWindowEnabled();
                              fieldAngle = static_cast<CLaserHorizontalAngleDlg*>(dlg)->m_Angle;
                              Snapshot(dlg, "laser_horizontal_angle.png");
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.Run());
    EXPECT_NEAR(CSetBacksightDlg::GetBacksightAngle(), 0, 1e-12);
    EXPECT_TRUE(logEnabled);
    EXPECT_NEAR(fieldAngle, kPi / 2 - Deg(30), 1e-12);
    ASSERT_EQ(app.logged.size(), 1u);
    // No backsight point: the angle turns from grid north.
    EXPECT_NEAR(app.logged[0].x, 1000 + 20 * std::cos(Deg(60)), 1e-9);
    EXPECT_NEAR(app.logged[0].y, 2000 + 20 * std::sin(Deg(60)), 1e-9);
    EXPECT_FALSE(app.refSet[2]);
}

TEST_F(LaserLogDlgTest, HorizontalAngleAutoLogMultipleFromABacksightPoint)
{
    // Reuse: the backsight dialog is not run first; the start angle pi/2 and a shot due north
    // (pi/2) give the field pi/2, shown as 0; with a backsight point due east the point turns from
    // it.
    app.reuse = true;
    app.refs[2] = {1100, 2000, 50};
    app.refSet[2] = true;
    CLaserMeasurement controller(app);
    ASSERT_TRUE(controller.PrepareFeature());
    CLaserHorizontalAngleDlg dialog(controller, app, nullptr);
    bool logEnabled = true;
    CString shownAngle;
    CTestDriver::OnDialog(IDD_LASER_HORIZONTAL_ANGLE,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_LI_AUTO_MULTIPLE);
                              logEnabled = dlg->GetDlgItem(IDC_LI_LOG)->IsWindowEnabled();
                              SendShot(10, 0, kPi / 2, true);
                              shownAngle = CTestDriver::GetText(dlg, IDC_LI_AZIMUTH);
                              SendShot(10, 0, 0,
                                       true); // azimuth 90: a horizontal angle of 90 from the backsight
                              CTestDriver::PressButton(dlg, IDC_LI_DELETE_LAST);
                              CTestDriver::PressButton(dlg, IDCANCEL);
                          });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(logEnabled);
    EXPECT_NEAR(std::wcstod(shownAngle.Str().c_str(), nullptr), 0, 1e-9);
    ASSERT_EQ(app.logged.size(), 2u);
    // Angle 0 from a backsight due east: due east; 90 clockwise from east: due south.
    EXPECT_NEAR(app.logged[0].x, 1010, 1e-9);
    EXPECT_NEAR(app.logged[0].y, 2000, 1e-9);
    EXPECT_NEAR(app.logged[1].x, 1000, 1e-9);
    EXPECT_NEAR(app.logged[1].y, 1990, 1e-9);
    EXPECT_EQ(app.deletedPoints.size(), 1u);
}

TEST_F(LaserLogDlgTest, SetBacksightOkAndCancelOnTheReferencePoints)
{
    CLaserMeasurement controller(app);
    app.refs[2] = {1, 2, 3};
    app.refSet[2] = true;
    CString selectedAtStart, selectedAfterClear;
    // Cancel answered No stays; Yes leaves everything as it was.
    int asked = 0;
    messages.answer = [&](const std::wstring&) { return ++asked == 1 ? IDNO : IDYES; };
    CSetBacksightDlg cancelled(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_SET_BACKSIGHT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_BS_CLEAR);
                              CTestDriver::PressButton(dlg, IDC_LI_CANCEL_CONT);
                              CTestDriver::PressButton(dlg, IDC_LI_CANCEL_CONT);
                          });
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(messages.Count(L"cancel any changes to the backsight point settings"), 2);
    EXPECT_TRUE(app.refSet[2]);

    // OK without a selected point clears reference point 2 and keeps reference point 1.
    CSetBacksightDlg cleared(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_SET_BACKSIGHT,
                          [&](CWnd* dlg)
                          {
                              selectedAtStart = CTestDriver::GetText(dlg, IDC_BS_SELECTED);
                              CTestDriver::PressButton(dlg, IDC_BS_CLEAR);
                              selectedAfterClear = CTestDriver::GetText(dlg, IDC_BS_SELECTED);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    EXPECT_EQ(cleared.DoModal(), IDOK);
    EXPECT_EQ(selectedAtStart, CString(L"Yes"));
    EXPECT_EQ(selectedAfterClear, CString(L"No"));
    EXPECT_FALSE(app.refSet[2]);
    EXPECT_TRUE(app.refSet[1]);

    // Select Backsight picks the point on the map; OK makes it reference point 2.
    app.picked = {7, 8, 9};
    CSetBacksightDlg selected(controller, app, nullptr);
    CTestDriver::OnDialog(IDD_SET_BACKSIGHT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_BS_SELECT);
                              CTestDriver::PressButton(dlg, IDC_LI_LOG);
                          });
    EXPECT_EQ(selected.DoModal(), IDOK);
    EXPECT_EQ(app.pickTitle, CString(L"Select Backsight Point"));
    EXPECT_TRUE(app.refSet[2]);
    EXPECT_EQ(app.refs[2].x, 7);
}
