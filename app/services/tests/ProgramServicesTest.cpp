// The program's wiring, each connection shown by its effect in the subsystem that uses it: the
// project's power source hears the foundation's power broadcasts, feature lengths and position
// records are grid values of the coordinate system set through the coordinate-system code (PROJ's
// cs2cs gives the expected grid coordinates), a coordinate-system change drops cached
// projections, attribute texts use the foundation's formatting, and messages reach real boxes.
#include "ServicesTestUtil.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/CGeoPosition.h"
#include "foundation/tests/TestFoundationServices.h"
#include "geodetic/Geodetic.h"
#include "foundation/CPowerNotify.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "res/FoundationRes.h"
#include "services/ProgramServices.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kDeg = 3.141592653589793 / 180.0;

std::int64_t NoHostSuspend()
{
    return 0;
}

struct LatLon
{
    double lat, lon; // degrees
};

class ProgramServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProgramServices();
        UseDisplayUnits(0, 0);
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    void TearDown() override
    {
        CTestDriver::Reset();
        CTestDriver::DispatchPending();
        InstallProgramServices();
        CPowerNotify::SetSuspendClock(nullptr);
    }
    // The grid coordinates of a position in a UTM zone, from cs2cs.
    static void Expected(int zone, LatLon p, double& e, double& n)
    {
        ASSERT_TRUE(Cs2csUtm(zone, p.lat, p.lon, e, n)) << "PROJ's cs2cs could not be run";
    }
};
} // namespace

TEST_F(ProgramServices, InjectedResumeReachesTheDataFilesPowerSource)
{
    CPowerNotify::SetSuspendClock(NoHostSuspend);
    // Every data file has a queue of its own and hears the broadcast.
    CUdfFile first, second;
    ASSERT_TRUE(first.m_PowerNotify && second.m_PowerNotify);
    EXPECT_EQ(first.m_PowerNotify->Poll(), CProjectPowerSource::PollNothing);

    CPowerNotify::InjectBroadcast(PBT_RESUME, 0);
    EXPECT_EQ(first.m_PowerNotify->Poll(), CProjectPowerSource::PollResume);
    EXPECT_EQ(second.m_PowerNotify->Poll(), CProjectPowerSource::PollResume);
    EXPECT_EQ(first.m_PowerNotify->Poll(), CProjectPowerSource::PollNothing);

    // Other broadcasts are no resume.
    CPowerNotify::InjectBroadcast(PBT_POWERSTATUSCHANGE, 0);
    CPowerNotify::InjectBroadcast(PBT_TRANSITION, POWER_STATE_ON);
    EXPECT_NE(first.m_PowerNotify->Poll(), CProjectPowerSource::PollResume);
    EXPECT_NE(first.m_PowerNotify->Poll(), CProjectPowerSource::PollResume);
    EXPECT_EQ(first.m_PowerNotify->Poll(), CProjectPowerSource::PollNothing);
}

TEST_F(ProgramServices, FeatureLengthIsTheGridDistanceOfTheChosenZone)
{
    // Positions in UTM zone 32 measured in zone 33: neither the automatic zone nor swapped or
    // degree-valued coordinates give the same lengths.
    const std::vector<LatLon> line = {{48.0, 11.0}, {48.02, 11.03}, {48.05, 11.01}};
    for (int zone : {33, 32})
    {
        SCOPED_TRACE(zone);
        UseFixedUtmZone(zone);
        GetProjectApp().initGeodeticParams();

        std::vector<double> e(line.size()), n(line.size());
        for (size_t i = 0; i < line.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(Expected(zone, line[i], e[i], n[i]));
        double open = 0.0;
        for (size_t i = 1; i < line.size(); ++i)
            open += std::hypot(e[i] - e[i - 1], n[i] - n[i - 1]);
        const double closed = open + std::hypot(e.front() - e.back(), n.front() - n.back());

        CUdfFeatureRecord feature;
        for (const LatLon& p : line)
        {
            auto* point = new CUdfPointRecord;
            point->m_dLatitude = p.lat * kDeg;
            point->m_dLongitude = p.lon * kDeg;
            point->m_dHeight = 100.0;
            feature.m_Points.AddTail(point);
        }
        EXPECT_NEAR(feature.GetLength(false), open, 1e-3);
        EXPECT_NEAR(feature.GetLength(true), closed, 1e-3);
    }
}

TEST_F(ProgramServices, PositionRecordsProjectThroughTheZoneAndForgetItOnChange)
{
    const LatLon place = {48.0, 11.0};
    double e33 = 0, n33 = 0, e32 = 0, n32 = 0;
    ASSERT_NO_FATAL_FAILURE(Expected(33, place, e33, n33));
    ASSERT_NO_FATAL_FAILURE(Expected(32, place, e32, n32));

    UseFixedUtmZone(33);
    GetProjectApp().initGeodeticParams();
    CGeoPosition position = CGeoPosition::FromGeographic(place.lon * kDeg, place.lat * kDeg, 0.0);
    ASSERT_TRUE(position.Project());
    EXPECT_NEAR(position.GetX(), e33, 1e-3);
    EXPECT_NEAR(position.GetY(), n33, 1e-3);

    // A change of coordinate system clears the cached projection of every record.
    UseFixedUtmZone(32);
    GetProjectApp().initGeodeticParams();
    EXPECT_FALSE(position.m_bProjected);
    EXPECT_NEAR(position.GetX(), e32, 1e-3);
    EXPECT_NEAR(position.GetY(), n32, 1e-3);

    // Grid back to geographic (radians).
    CGeoPosition fromGrid = GridPosition(e32, n32, 0.0);
    EXPECT_NEAR(fromGrid.GetLatitude(), place.lat * kDeg, 1e-9);
    EXPECT_NEAR(fromGrid.GetLongitude(), place.lon * kDeg, 1e-9);

    // With the automatic zone and no position converted yet, grid coordinates have no zone: the
    // conversion is refused and the position keeps what it held (never 0 N 0 E).
    UseFixedUtmZone(0);
    GetProjectApp().initGeodeticParams();
    CGeoPosition kept = fromGrid;
    EXPECT_FALSE(CGeoPosition::FromProjected(e32, n32, 0.0, kept));
    EXPECT_EQ(kept.GetLatitude(), fromGrid.GetLatitude());
    EXPECT_EQ(kept.GetLongitude(), fromGrid.GetLongitude());
}

TEST_F(ProgramServices, SideshotMovesByTheGridDistance)
{
    UseFixedUtmZone(33);
    GetProjectApp().initGeodeticParams();
    const LatLon start = {48.0, 11.0};
    double lat = start.lat * kDeg, lon = start.lon * kDeg, h = 10.0;
    ASSERT_TRUE(GetProjectApp().sideshot(lat, lon, h, 0.7, 250.0));
    double e0 = 0, n0 = 0, e1 = 0, n1 = 0;
    ASSERT_NO_FATAL_FAILURE(Expected(33, start, e0, n0));
    ASSERT_NO_FATAL_FAILURE(Expected(33, LatLon{lat / kDeg, lon / kDeg}, e1, n1));
    EXPECT_NEAR(std::hypot(e1 - e0, n1 - n0), 250.0, 1e-3);
}

TEST_F(ProgramServices, UnitConversionsFollowTheFoundationsDisplaySettings)
{
    // Distance unit 4 is kilometres, area unit 2 hectares.
    UseDisplayUnits(4, 2);
    EXPECT_DOUBLE_EQ(MetersToDisplayUnits(1500.0), 1.5);
    EXPECT_DOUBLE_EQ(DisplayUnitsToMeters(2.0), 2000.0);
    EXPECT_DOUBLE_EQ(DisplayAreaToSquareMeters(3.0), 30000.0);
    UseDisplayUnits(0, 0);
    EXPECT_DOUBLE_EQ(MetersToDisplayUnits(1500.0), 1500.0);
}

TEST_F(ProgramServices, AttributeTextsUseTheFoundationsFormatting)
{
    struct Case
    {
        int kind;
        double value;
        WORD decimals;
        bool noGrouping;
        const wchar_t* text; // documented text, or null: the foundation's text
    } cases[] = {
        {UDF_VALUE_NUMBER, 1234.5, 2, false, L"1,234.50"},
        {UDF_VALUE_NUMBER, 1234.5, 2, true, L"1234.50"},
        {UDF_VALUE_NUMBER, -123000.0, 0, false, L"-123,000"},
        // Beyond what any field shows: the foundation's bound on decimals applies.
        {UDF_VALUE_NUMBER, 1234.5, 300, false, nullptr},
        {UDF_VALUE_DATE, 0.0, 0, false, L"null"},
        {UDF_VALUE_DATE, 36526.75, 0, false, L"01/01/2000"},
        // A date beyond the automation dates' range (31 December 9999).
        {UDF_VALUE_DATE, 1e9, 0, false, nullptr},
        {UDF_VALUE_DATE, std::numeric_limits<double>::quiet_NaN(), 0, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.value << " " << c.decimals);
        CUdfAttributeRecord attribute;
        attribute.m_nValueKind = c.kind;
        attribute.m_dValue = c.value;
        attribute.m_nDecimals = c.decimals;
        const CString text = attribute.GetValueText(c.noGrouping);
        const CString expected = c.text ? CString(c.text)
                                 : c.kind == UDF_VALUE_NUMBER
                                     ? FormatNumber(c.value, c.decimals, c.noGrouping)
                                     : FormatDateValue(c.value);
        EXPECT_STREQ(text.GetString(), expected.GetString());
    }
}

TEST_F(ProgramServices, MessagesReachRealBoxes)
{
    struct Seen
    {
        CString caption;
        bool hasText = false;
    };
    auto answer = [](Seen& seen, LPCTSTR text, int button)
    {
        return [&seen, text, button](CWnd* box)
        {
            box->GetWindowText(seen.caption);
            seen.hasText = CTestDriver::FindChildByText(box, text) != nullptr;
            CTestDriver::PressButton(box, button);
        };
    };

    // The project's box, with its caption.
    Seen project;
    CTestDriver::OnText(L"Project text", answer(project, L"Project text", IDOK));
    GetProjectServices().messageBox(L"Write Error", L"Project text", MB_OK);
    EXPECT_STREQ(project.caption.GetString(), L"Write Error");
    EXPECT_TRUE(project.hasText);

    // The foundation's box is the program's message box (its text is drawn, not a child); its one
    // button, OK, has the id 2.
    CString foundationText;
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&](CWnd* box)
                          {
                              foundationText = static_cast<CMessageBoxDlg*>(box)->m_strText;
                              CTestDriver::PressButton(box, IDCANCEL);
                          });
    FoundationServices().ShowMessage(L"Foundation text", MB_OK);
    EXPECT_STREQ(foundationText.GetString(), L"Foundation text");

    // The coordinate system's "don't ask again" box is the program's message box: the caller's
    // check-box argument 1 shows the check box, which opens unticked like every other. Closed as
    // it opened, the answer is plain (OK, whose button has the id 1); ticked by the user, negated.
    CString dontAskText;
    std::vector<bool> shownAndTicked;
    const auto answerZone = [&](bool tick)
    {
        CTestDriver::OnDialog(IDD_MESSAGEBOX,
                              [&, tick](CWnd* box)
                              {
                                  dontAskText = static_cast<CMessageBoxDlg*>(box)->m_strText;
                                  CWnd* check = box->GetDlgItem(IDC_MSG_DONTASK);
                                  shownAndTicked.push_back(check && check->IsWindowVisible());
                                  shownAndTicked.push_back(box->IsDlgButtonChecked(IDC_MSG_DONTASK) == BST_CHECKED);
                                  if (tick && check)
                                  {
                                      CRect r;
                                      check->GetClientRect(&r);
                                      CTestDriver::Tap(check, r.CenterPoint());
                                      CTestDriver::DispatchPending();
                                  }
                                  CTestDriver::PressButton(box, IDCANCEL);
                              });
    };
    answerZone(false);
    EXPECT_EQ(CoordSysServicesDontAsk(L"Zone text"), IDOK);
    EXPECT_STREQ(dontAskText.GetString(), L"Zone text");
    answerZone(true);
    EXPECT_EQ(CoordSysServicesDontAsk(L"Zone text"), -IDOK);
    EXPECT_EQ(shownAndTicked, (std::vector<bool>{true, false, true, false}));

    EXPECT_EQ(CTestDriver::AnsweredCount(), 4);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ProgramServices, WaitCursorIsTheWindowLayersCountedCursor)
{
    ASSERT_FALSE(AfxIsWaitCursorShown());
    GetProjectServices().waitCursor(true);
    GetProjectServices().waitCursor(true);
    EXPECT_TRUE(AfxIsWaitCursorShown());
    GetProjectServices().waitCursor(false);
    EXPECT_TRUE(AfxIsWaitCursorShown());
    GetProjectServices().waitCursor(false);
    EXPECT_FALSE(AfxIsWaitCursorShown());
}

TEST_F(ProgramServices, ZoneIndexesNameTheirSystems)
{
    // Index values are the geodetic library's own; the system each one names tells the kinds
    // apart. Method 0 has every kind, the 3D method no state planes.
    struct Case
    {
        int method, which;
        const wchar_t* name; // null: the method has no such system
    } cases[] = {
        {0, ZONE_INDEX_GEODETIC, L"Geographic (Lat/Lon)"},
        {0, ZONE_INDEX_SP1927, L"State Plane 1927"},
        {0, ZONE_INDEX_SP1983, L"State Plane 1983"},
        {0, ZONE_INDEX_UTM, L"UTM"},
        {0, ZONE_INDEX_ALBERS, L"Albers Equal Area"},
        {0, ZONE_INDEX_CUSTOM, L"Custom"},
        {1, ZONE_INDEX_UTM, L"UTM"},
        {1, ZONE_INDEX_ALBERS, L"Albers Equal Area"},
        {1, ZONE_INDEX_SP1983, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.which);
        const int index = GetProjectApp().zoneIndex(c.method, c.which);
        if (!c.name)
        {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_STREQ(GetCoordSystemString(c.method, index, false, false).GetString(), c.name);
    }
    EXPECT_EQ(GetProjectApp().zoneIndex(1, 99), -1);
}

TEST_F(ProgramServices, NoticeAndPopupAreTheFoundationsDialogs)
{
    CString shown, caption;
    CTestDriver::OnDialog(IDD_NOTICE,
                          [&](CWnd* d)
                          {
                              shown = CTestDriver::GetText(d, IDC_NOTICE_TEXT);
                              d->GetWindowText(caption);
                              static_cast<CDialog*>(d)->EndDialog(IDOK);
                          });
    GetProjectApp().showNotice(L"Line 3: unknown attribute type");
    EXPECT_STREQ(shown.GetString(), L"Line 3: unknown attribute type");
    EXPECT_STREQ(caption.GetString(), L"Message"); // no caption of its own

    // The pop-up stays up (and active) from the show call to the close call.
    GetProjectApp().popupMessage(L"Backup In Progress...", true);
    const HWND popup = ::GetActiveWindow();
    ASSERT_TRUE(::IsWindow(popup));
    CWnd* window = CWnd::FromHandle(popup);
    EXPECT_TRUE(window->IsWindowVisible());
    EXPECT_STREQ(CTestDriver::GetText(window, IDC_POPUP_TEXT).GetString(), L"Backup In Progress...");
    GetProjectApp().popupMessage(L"Backup In Progress...", false);
    CTestDriver::DispatchPending();
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(ProgramServices, OpenedProjectsGoToTheApplicationsRecentFiles)
{
    // Without an application object there is no list; nothing happens.
    ASSERT_EQ(AfxGetApp(), nullptr);
    GetProjectApp().addRecentProject(L"\\My Documents\\a.udf");

    class CRecordingApp : public CWinApp
    {
    public:
        std::vector<CString> m_added;
        void AddToRecentFileList(LPCTSTR path) override { m_added.emplace_back(path); }
    } app;
    GetProjectApp().addRecentProject(L"\\My Documents\\b.udf");
    ASSERT_EQ(app.m_added.size(), 1u);
    EXPECT_STREQ(app.m_added[0].GetString(), L"\\My Documents\\b.udf");
}
