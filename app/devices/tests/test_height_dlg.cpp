// Height of Object headless: the two-shot page against the law of cosines with shots taken through
// the foundation's single-shot routine, the manual page's distances and its refusals, and the GPS
// engine paused at the first shot and resumed on close.
#include "LaserDialogFakes.h"

#include "devices/HeightDlg.h"
#include "res/DevicesRes.h"

#include "foundation/LaserGpsSharing.h"

#include <gtest/gtest.h>

#include <deque>

using namespace dlgtest;

namespace
{
// The laser and GPS as the single-shot routine reaches them: each shot the test queues is the
// next measurement the instrument sends.
class ShotSource : public CLaserGpsServices
{
public:
    // Port 5 here against gpsPort 2 means separate cables. A test sets gpsPort to 5 to make the
    // two instruments share one port.
    int GetLaserPort() override { return 5; }
    int GetGpsPort() override { return gpsPort; }
    void PauseGps() override { ++pauses; }
    void ResumeGps() override { ++resumes; }
    void ShowWaitDialog() override {}
    // An empty queue counts as the user cancelling, which ends the wait for a shot that will never
    // come.
    bool IsWaitCancelled() override { return shots.empty(); }
    void CloseWaitDialog() override {}
    bool OpenLaser() override { return true; }
    // Hands out the oldest queued shot. The queue must not be empty here, because front() on an
    // empty deque is undefined; IsWaitCancelled is what reports that state.
    bool ReadMeasurement(CLaserShot& shot, bool&) override
    {
        shot = shots.front();
        shots.pop_front();
        return true;
    }
    void CloseLaser() override {}
    void SetCurrentLaserShot(const CLaserShot&) override {}
    // Takes the inclination in degrees and stores it in radians, as the shot expects. Both valid
    // flags are set, so the shot counts as a complete measurement of distance and inclination.
    void Queue(double distance, double inclinationDeg)
    {
        CLaserShot shot;
        shot.m_Distance = distance;
        shot.m_Inclination = inclinationDeg * kPi / 180;
        shot.m_DistanceValid = shot.m_InclinationValid = 1;
        shots.push_back(shot);
    }
    std::deque<CLaserShot> shots;
    int gpsPort = 2;
    int pauses = 0;
    int resumes = 0;
};

// Puts the fake instruments behind the single-shot routine for the length of one test. The
// messages object collects the boxes the dialog shows, so refusals can be counted.
class HeightDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTestDriver::Reset();
        messages.Install();
        SetLaserGpsServices(&source);
    }
    void TearDown() override
    {
        // The global services pointer refers to a member of this fixture, so it must be cleared
        // before the fixture is destroyed.
        SetLaserGpsServices(nullptr);
        CTestDriver::Reset();
    }
    ShotSource source;
    MessageAnswers messages;
};

// Reads the height as the user sees it, rounded for display, which is why callers compare with a
// tolerance of 0.006. Empty or non-numeric text also gives 0.
double Shown(CWnd* dialog)
{
    return std::wcstod(CTestDriver::GetText(dialog, IDC_HT_HEIGHT).Str().c_str(), nullptr);
}
} // namespace

TEST(HeightOfObject, LawOfCosines)
{
    // The expected height is the third side of a triangle: the square root of a*a + b*b -
    // 2*a*b*cos(difference of the angles). For 5 at 90 and 5 at -90 degrees that is 25 + 25 + 50 =
    // 100, so 10.
    struct Case
    {
        double top, topDeg, bottom, bottomDeg, height;
    } cases[] = {
        {20, 30, 17.320508075688775, 0, 10},                  // 400 + 300 - 2*20*17.32*cos 30 = 100
        {20, 30, 20, 30, 0},                                  // identical shots
        {10, 45, 10, -45, 14.142135623730951},                // right angle between equal sides
        {5, 90, 5, -90, 10},                                  // straight up and down
        {12, -10, 12, 10, 2 * 12 * std::sin(10 * kPi / 180)}, // order of the two does not matter
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(
            CHeightShotsPage::HeightFromShots(c.top, c.topDeg * kPi / 180, c.bottom, c.bottomDeg * kPi / 180),
            c.height, 1e-9)
            << c.top << " " << c.bottom;
    }
}

TEST_F(HeightDlgTest, TwoShotsGiveTheHeightAndMissingShotsAreNamed)
{
    // The display can legitimately show 0, so -1 marks a value that was never read.
    double missingTop = -1, missingBottom = -1, solved = -1;
    CHeightDlg dialog;
    CTestDriver::OnDialog(IDD_HEIGHT,
                          [&](CWnd* dlg)
                          {
                              // The shot buttons belong to the page inside the tab, while Solve
                              // and the height belong to the outer dialog, so both windows are
                              // needed.
                              CWnd* page = dialog.m_Tab.GetCurrentPage();
                              // With neither shot taken only the top is asked for; the bottom
                              // message comes from the second Solve. That is why each message is
                              // counted exactly once below.
                              CTestDriver::PressButton(dlg, IDC_HT_SOLVE);
                              missingTop = Shown(dlg);
                              // The shot has to be queued before the button is pressed, because
                              // the press takes the measurement before it returns.
                              source.Queue(20, 30);
                              CTestDriver::PressButton(page, IDC_HT_SHOT1);
                              CTestDriver::PressButton(dlg, IDC_HT_SOLVE);
                              missingBottom = Shown(dlg);
                              // 17.32 is 20 * cos 30, so the bottom lies level and directly below
                              // the top: the height is 20 * sin 30 = 10.
                              source.Queue(17.320508075688775, 0);
                              CTestDriver::PressButton(page, IDC_HT_SHOT2);
                              CTestDriver::PressButton(dlg, IDC_HT_SOLVE);
                              solved = Shown(dlg);
                              Snapshot(dlg, "height_laser_method.png");
                              dialog.m_Tab.SelectPage(1);
                              Snapshot(dlg, "height_manual_method.png");
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_EQ(messages.Count(L"Tap the 'Step 1' button to (re)shoot the top."), 1);
    EXPECT_EQ(messages.Count(L"Tap the 'Step 2' button to (re)shoot the bottom."), 1);
    EXPECT_EQ(missingTop, 0);
    EXPECT_EQ(missingBottom, 0);
    EXPECT_NEAR(solved, 10, 0.006);
    EXPECT_EQ(source.pauses, 1) << "the first shot pauses the GPS engine once";
    EXPECT_EQ(source.resumes, 1);
    EXPECT_EQ(messages.Count(L"Disconnect"), 0) << "separate ports: no cable questions";
}

TEST_F(HeightDlgTest, ManualDistancesAndTheirRefusals)
{
    // The straight distance is the shared leg of two right triangles. For 13, 12 and 12.5 the
    // upper part is sqrt(169 - 144) = 5 and the lower part sqrt(156.25 - 144) = 3.5.
    struct Case
    {
        const wchar_t *top, *straight, *bottom;
        double height; // -1: refused
        // Null on a refused row means that one message must appear but its wording is not checked.
        const wchar_t* message;
    } cases[] = {
        {L"13", L"12", L"12.5", 8.5, nullptr}, // 5 + 3.5
        {L"11", L"12", L"11", -1,
         L"The top distance must be greater than or equal to the straight on distance."},
        {L"13", L"12", L"11", -1,
         L"The bottom distance must be greater or equal to the straight on distance."},
        {L"13", L"0", L"12", -1, nullptr}, // above zero only
    };
    for (const auto& c : cases)
    {
        // The messages object is shared by all four rows, so it is emptied to keep the count of
        // one per refusal valid.
        messages.texts.clear();
        double shown = -2;
        CHeightDlg dialog;
        CTestDriver::OnDialog(IDD_HEIGHT,
                              [&](CWnd* dlg)
                              {
                                  // The manual page must be selected first, since GetCurrentPage
                                  // would otherwise return the laser page, which is current when
                                  // the dialog opens.
                                  dialog.m_Tab.SelectPage(1);
                                  CWnd* page = dialog.m_Tab.GetCurrentPage();
                                  CTestDriver::SetText(page, IDC_HT_TOP, c.top);
                                  CTestDriver::SetText(page, IDC_HT_STRAIGHT, c.straight);
                                  CTestDriver::SetText(page, IDC_HT_BOTTOM, c.bottom);
                                  CTestDriver::PressButton(dlg, IDC_HT_SOLVE);
                                  shown = Shown(dlg);
                                  dlg->SendMessage(WM_COMMAND, IDOK, 0); // OK closes as Close does
                              });
        dialog.DoModal();
        if (c.height >= 0)
        {
            EXPECT_NEAR(shown, c.height, 0.006) << c.top;
            EXPECT_TRUE(messages.texts.empty());
        }
        else
        {
            // Each row opens a new dialog, so the previous height is the initial 0.
            EXPECT_EQ(shown, 0) << "a refused exchange keeps the previous height";
            // An assertion and not an expectation, because texts[0] is read next and must exist.
            ASSERT_EQ(messages.texts.size(), 1u) << c.top << " " << c.bottom;
            if (c.message)
            {
                EXPECT_NE(messages.texts[0].find(c.message), std::wstring::npos);
            }
        }
    }
    // Typed distances never touch the laser, so there is no pause. The resume count of 4 is one
    // for each row of the table, as the source outlives the individual dialogs.
    EXPECT_EQ(source.pauses, 0);
    EXPECT_EQ(source.resumes, 4) << "the engine is told to resume on every close";
}

TEST_F(HeightDlgTest, SharedPortAsksForTheCablesAndExampleShowsThePicture)
{
    // The same number as GetLaserPort, so laser and GPS share one cable and the user has to be
    // asked to swap it.
    source.gpsPort = 5;
    CHeightDlg dialog;
    // The example opens from inside the handler of the outer dialog, so its own handler must be
    // registered beforehand. It has to end the dialog, or the press of Example would not return.
    CTestDriver::OnDialog(IDD_HEIGHT_EXAMPLE,
                          [&](CWnd* example)
                          {
                              Snapshot(example, "height_example.png");
                              static_cast<CDialog*>(example)->EndDialog(IDOK);
                          });
    CTestDriver::OnDialog(IDD_HEIGHT,
                          [&](CWnd* dlg)
                          {
                              source.Queue(10, 5);
                              CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_HT_SHOT1);
                              dialog.m_Tab.SelectPage(1);
                              CTestDriver::PressButton(dialog.m_Tab.GetCurrentPage(), IDC_HT_EXAMPLE);
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    dialog.DoModal();
    EXPECT_EQ(messages.Count(L"connect it to the laser"), 1);
    EXPECT_EQ(messages.Count(L"reconnect the cable to the receiver"), 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
