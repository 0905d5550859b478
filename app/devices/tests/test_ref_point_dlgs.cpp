// The reference point dialogs headless: the map pick with its refusal and its coordinate entry,
// the extents shown in grid coordinates, and the GPS reference point averaged from fixes as the
// main frame delivers them (hints 12 and 14).
#include "LaserDialogFakes.h"

#include "devices/RefPointDlgs.h"
#include "foundation/tests/TestFoundationServices.h"
#include "res/DevicesRes.h"

#include <gtest/gtest.h>

using namespace dlgtest;

namespace
{
class RefPointDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver is reached through static calls, so handlers set by one test could reach the
        // next. It is reset both before and after each test.
        CTestDriver::Reset();
        messages.Install();
    }
    void TearDown() override { CTestDriver::Reset(); }

    App app;
    MessageAnswers messages;
};

// The value of a field; shown values group thousands with commas.
double Number(CWnd* dialog, int id)
{
    // An empty field gives 0, because wcstod returns 0 when it finds no number. Tests that must
    // tell an empty field from a zero need the text itself.
    std::wstring text = CTestDriver::GetText(dialog, id).Str();
    // Without this, "1,000.00" would be read as 1, since the conversion stops at the comma.
    std::erase(text, L',');
    return std::wcstod(text.c_str(), nullptr);
}
} // namespace

TEST_F(RefPointDlgTest, ContinueNeedsAMapSelectionAndKeepsTheView)
{
    CLaserMeasurement controller(app);
    CString caption;
    // The handler has to be registered before the dialog is run: the call that runs it returns
    // only when the dialog has closed, and the presses happen inside it.
    CTestDriver::OnDialog(IDD_SELECT_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              dlg->GetWindowText(caption);
                              // The refusal leaves the dialog open, which is why the same window
                              // can be pressed again after the selection has been set.
                              CTestDriver::PressButton(dlg, IDC_RP_CONTINUE); // nothing selected yet
                              // The selection appears while the dialog is already up, so the
                              // dialog must look at it when the button is pressed and not only
                              // when it opens.
                              app.hasSelection = true;
                              app.selection = {512, 768, 12};
                              Snapshot(dlg, "laser_select_reference.png");
                              CTestDriver::PressButton(dlg, IDC_RP_CONTINUE);
                          });
    LaserPoint point;
    ASSERT_TRUE(RunSelectReferencePointDialog(controller, app, L"Select Backsight Point", point));
    EXPECT_EQ(caption, CString(L"Select Backsight Point"));
    // Exactly one message: the first press is refused and the second goes through.
    EXPECT_EQ(messages.Count(L"Select a reference point from the map."), 1);
    EXPECT_EQ(point.x, 512);
    EXPECT_EQ(point.y, 768);
    EXPECT_EQ(point.z, 12);
    // The map view is stored once, on success. The cancelled pick further down expects 0.
    EXPECT_EQ(app.storedExtents, 1);
    EXPECT_EQ(app.stylusModes, (std::vector<int>{4, 1})) << "logged-data stylus while picking, then restored";
}

TEST_F(RefPointDlgTest, EnterCoordinatesStartsAtSelectionOrReferenceOrMapCentre)
{
    CLaserMeasurement controller(app);
    // Each row is one step of the fallback order, with the coordinates the entry dialog has to
    // start from.
    struct Case
    {
        bool selection, reference;
        double x, y, z;
    } cases[] = {
        {true, true, 512, 768, 12},    // the selection first
        {false, true, 1000, 2000, 50}, // then reference point 1
        {false, false, 150, 1050, 0},  // then the centre of the map, height 0
    };
    for (const Case& c : cases)
    {
        app.hasSelection = c.selection;
        app.selection = {512, 768, 12};
        // The coordinates of the reference point are filled in for every row, and only the flag
        // below says whether they count. In the last row a dialog that ignored the flag would
        // start at 1000, 2000 instead of the map centre.
        app.refs[1] = {1000, 2000, 50};
        app.refSet[1] = c.reference;
        double start[3] = {}, extents[4] = {};
        // The button opens the second dialog from within this handler, so both handlers must be in
        // place before the run. Nothing else is pressed here: accepting the coordinates also
        // closes the map pick.
        CTestDriver::OnDialog(IDD_SELECT_REF_POINT,
                              [&](CWnd* dlg) { CTestDriver::PressButton(dlg, IDC_RP_ENTER_COORD); });
        // The lambda refers to variables of this loop pass. That holds because the dialog is run
        // and closed before the pass ends, and the next pass registers new handlers.
        CTestDriver::OnDialog(IDD_REF_POINT_COORD,
                              [&](CWnd* dlg)
                              {
                                  start[0] = Number(dlg, IDC_RP_X);
                                  start[1] = Number(dlg, IDC_RP_Y);
                                  start[2] = Number(dlg, IDC_RP_Z);
                                  extents[0] = Number(dlg, IDC_RP_XMIN);
                                  extents[1] = Number(dlg, IDC_RP_XMAX);
                                  extents[2] = Number(dlg, IDC_RP_YMIN);
                                  extents[3] = Number(dlg, IDC_RP_YMAX);
                                  if (!c.selection && !c.reference)
                                      Snapshot(dlg, "laser_reference_coordinates.png");
                                  // Only X is replaced, after the start values have been read. The
                                  // result must then combine the typed 321.5 with the Y that was
                                  // shown at the start.
                                  CTestDriver::SetText(dlg, IDC_RP_X, L"321.5");
                                  CTestDriver::PressButton(dlg, IDOK);
                              });
        LaserPoint point;
        ASSERT_TRUE(RunSelectReferencePointDialog(controller, app, CString(), point));
        // The shown numbers are rounded text, so they are compared within half a hundredth. The
        // typed 321.5 is compared far more closely below.
        EXPECT_NEAR(start[0], c.x, 0.005);
        EXPECT_NEAR(start[1], c.y, 0.005);
        EXPECT_NEAR(start[2], c.z, 0.005);
        // The map's corners in grid coordinates (the conversions here are the identity).
        EXPECT_NEAR(extents[0], 100, 0.005);
        // These limits also explain the start values of the last row: the middle of 100 and 200 is
        // 150, and that of 1000 and 1100 is 1050.
        EXPECT_NEAR(extents[1], 200, 0.005);
        EXPECT_NEAR(extents[2], 1000, 0.005);
        EXPECT_NEAR(extents[3], 1100, 0.005);
        EXPECT_NEAR(point.x, 321.5, 1e-9);
        EXPECT_NEAR(point.y, c.y, 0.005);
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// A map showing a place the coordinate system cannot convert: the limits stay empty instead of
// showing the geographic values (radians) as grid coordinates.
TEST_F(RefPointDlgTest, UnconvertibleMapLimitsStayEmpty)
{
    // The conversion fails and leaves its output arguments untouched, so nothing usable as a grid
    // coordinate comes from it.
    struct NoGrid : CTestFoundationServices
    {
        bool LatLonToGrid(double, double, double, double&, double&, double&) override { return false; }
    } noGrid;
    // The replacement services hold as long as this scope lives, so it is created before the
    // controller and the dialogs. The services object is declared first and outlives it.
    TestFoundationScope scope(noGrid);
    CLaserMeasurement controller(app);
    // Starting at -1 makes the final 0 meaningful: it shows that the handler ran and replaced the
    // values.
    double limits[4] = {-1, -1, -1, -1};
    CTestDriver::OnDialog(IDD_SELECT_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_RP_ENTER_COORD);
                              // Cancelling the coordinates returns to the map pick, which needs a
                              // cancel of its own or it would stay open.
                              CTestDriver::PressButton(dlg, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_REF_POINT_COORD,
                          [&](CWnd* dlg)
                          {
                              const int ids[] = {IDC_RP_XMIN, IDC_RP_XMAX, IDC_RP_YMIN, IDC_RP_YMAX};
                              for (int i = 0; i < 4; ++i)
                                  limits[i] = Number(dlg, ids[i]);
                              CTestDriver::PressButton(dlg, IDCANCEL);
                          });
    LaserPoint point;
    EXPECT_FALSE(RunSelectReferencePointDialog(controller, app, CString(), point));
    // Number gives 0 for an empty field; limits shown in radians would come out as other values.
    for (double v : limits)
        EXPECT_EQ(v, 0.0);
}

TEST_F(RefPointDlgTest, CancellingTheCoordinatesLeavesTheMapPickOpen)
{
    CLaserMeasurement controller(app);
    bool openAfterCancel = false;
    CTestDriver::OnDialog(IDD_SELECT_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              CTestDriver::PressButton(dlg, IDC_RP_ENTER_COORD);
                              // The press above returns only after the coordinate dialog has been
                              // cancelled, so this looks at the map pick as the user would find it
                              // again.
                              openAfterCancel = ::IsWindow(dlg->GetSafeHwnd()) != FALSE;
                              CTestDriver::PressButton(dlg, IDCANCEL);
                          });
    CTestDriver::OnDialog(IDD_REF_POINT_COORD, [&](CWnd* dlg) { CTestDriver::PressButton(dlg, IDCANCEL); });
    LaserPoint point;
    EXPECT_FALSE(RunSelectReferencePointDialog(controller, app, CString(), point));
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(app.storedExtents, 0);
}

TEST_F(RefPointDlgTest, GpsReferenceAveragesValidFixesAndRecordsTheAverage)
{
    CLaserMeasurement controller(app);
    CString emptyEast, oneDev, oneCount, status, statusAfterLoss, twoCount;
    // Both flags start at the opposite of what is expected, so a handler that never ran cannot
    // pass.
    bool idleDuring = true;
    bool stayedWhenRefused = false;
    CTestDriver::OnDialog(IDD_GPS_REF_POINT,
                          [&](CWnd* dlg)
                          {
                              emptyEast = CTestDriver::GetText(dlg, IDC_GR_EAST);
                              idleDuring = app.idleAllowed;
                              // The invalid fix is far from the others on purpose: included in the
                              // average it would move the first coordinate from 0.20 to (0.10 + 5
                              // + 0.30) / 3 = 1.8.
                              FakeAverager::Fix first{0.10, 0.20, 30, true}, invalid{5, 5, 5, false},
                                  second{0.30, 0.40, 50, true};
                              BroadcastUpdate(12, reinterpret_cast<LPARAM>(&first));
                              BroadcastUpdate(
                                  12, reinterpret_cast<LPARAM>(&invalid)); // no position: not averaged
                              // Read after both broadcasts, so a count of one shows that the
                              // invalid fix was left out.
                              oneDev = CTestDriver::GetText(dlg, IDC_GR_DEV);
                              oneCount = CTestDriver::GetText(dlg, IDC_GR_COUNT);
                              status = CTestDriver::GetText(dlg, IDC_GR_STATUS);
                              // Hint 14 clears the status but not the average: the next valid fix
                              // brings the count to two, not back to one.
                              BroadcastUpdate(14, 0);
                              statusAfterLoss = CTestDriver::GetText(dlg, IDC_GR_STATUS);
                              BroadcastUpdate(12, reinterpret_cast<LPARAM>(&second));
                              twoCount = CTestDriver::GetText(dlg, IDC_GR_COUNT);
                              Snapshot(dlg, "laser_gps_reference.png");
                              // The averager comes from the running dialog, so it can only be
                              // reached from inside this handler. With confirm off, Record is
                              // refused and the window must stay.
                              app.lastAverager->confirm = false; // the quality settings are not met
                              CTestDriver::PressButton(dlg, IDC_GR_RECORD);
                              stayedWhenRefused = ::IsWindow(dlg->GetSafeHwnd()) != FALSE;
                              app.lastAverager->confirm = true;
                              // With the answer turned round, the same button accepts the average
                              // and closes the dialog.
                              CTestDriver::PressButton(dlg, IDC_GR_RECORD);
                          });
    LaserPoint point;
    ASSERT_TRUE(RunGpsReferencePointDialog(controller, app, L"GPS point for Azimuth Walk-Toward", point));
    EXPECT_TRUE(emptyEast.IsEmpty()) << "no value before the first epoch";
    EXPECT_FALSE(idleDuring);
    EXPECT_TRUE(app.idleAllowed) << "idling is allowed again when the dialog goes";
    EXPECT_EQ(std::wcstod(oneDev.Str().c_str(), nullptr), 0.0) << "one epoch has no deviation";
    // The conversion above also gives 0 for an empty text, so this check is what proves that a
    // deviation of zero is really displayed.
    EXPECT_FALSE(oneDev.IsEmpty());
    EXPECT_EQ(oneCount, CString(L"1 Pts"));
    EXPECT_EQ(status, CString(L"DGPS"));
    EXPECT_TRUE(statusAfterLoss.IsEmpty());
    EXPECT_EQ(twoCount, CString(L"2 Pts"));
    EXPECT_TRUE(stayedWhenRefused);
    // The average of the two fixes, through the identity grid conversion.
    EXPECT_NEAR(point.x, 0.20, 1e-9);
    EXPECT_NEAR(point.y, 0.30, 1e-9);
    // The height is averaged along with the position: (30 + 50) / 2 = 40.
    EXPECT_NEAR(point.z, 40, 1e-9);
}
