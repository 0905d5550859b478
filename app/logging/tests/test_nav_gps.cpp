// Navigation headless with a receiver on a pseudo-terminal playing a walk made by the test (VTG
// then GGA per epoch) on a flat grid through (0, 0): Navigate to Point, Navigate Along a Line and
// Navigate Route show the compass word, turn angles and distances worked out by hand after each
// fix; a way point reached is marked visited; "Near" chooses the node again at most every 10 s.
#include "LoggingTestUtil.h"

#include "logging/CNavigateLineDlg.h"
#include "logging/CNavigateToPointDlg.h"
#include "logging/CPointTextFile.h"

#include "res/NavigationRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace logtest;

namespace
{
std::string Checked(const std::string& body)
{
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

// One epoch at grid (x, y) metres: course in degrees true, speed in m/s.
std::string Epoch(int second, double x, double y, double courseDeg, double speed)
{
    const double latDeg = y / kEarth * 180 / kPi, lonDeg = x / kEarth * 180 / kPi;
    auto field = [](double deg, int width, char pos, char neg)
    {
        const char hemi = deg < 0 ? neg : pos;
        deg = std::fabs(deg);
        const int d = static_cast<int>(deg);
        char text[40];
        std::snprintf(text, sizeof text, "%0*d%010.7f,%c", width, d, (deg - d) * 60, hemi);
        return std::string(text);
    };
    char vtg[80], gga[160];
    std::snprintf(vtg, sizeof vtg, "GPVTG,%.2f,T,,M,%.3f,N,%.3f,K,A", courseDeg, speed / 0.514444,
                  speed * 3.6);
    std::snprintf(gga, sizeof gga, "GPGGA,1200%02d.00,%s,%s,1,08,1.0,10.0,M,0.0,M,,", second,
                  field(latDeg, 2, 'N', 'S').c_str(), field(lonDeg, 3, 'E', 'W').c_str());
    return Checked(vtg) + Checked(gga);
}

class NavGpsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(rx.Start()); }
    void TearDown() override
    {
        CNavigateRouteDlg::s_Clock = nullptr;
        CTestDriver::Reset();
    }
    // Plays one epoch and waits until the dialogs have it.
    void Play(double x, double y, double courseDeg, double speed)
    {
        const int before = rx.fixes;
        rx.Send(Epoch(++second, x, y, courseDeg, speed));
        ASSERT_TRUE(rx.PumpUntil([&] { return rx.fixes > before; }, 5000)) << "fix " << second;
        CTestDriver::DispatchPending();
    }
    FlatFoundation foundation;
    FakeApp app;
    PtyReceiver rx;
    int second = 0;
};

constexpr double kTol = 0.01; // metres: the epoch's minutes carry seven decimals
} // namespace

TEST_F(NavGpsTest, NavigateToPointWalkingToAWayPoint)
{
    // One of the program's way points, as every way point Navigate goes to is (the list owns it).
    app.AddWaypoint(CWaypointDeleter::Make());
    CWaypoint& wp = *app.Waypoints().back();
    wp.m_strName = L"WP7";
    wp.m_dLatitude = 100.0 / kEarth; // grid (0, 100)
    CTestDriver::OnDialog(
        IDD_NAVIGATE_TO_POINT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateToPointDlg*>(w);
            CString title;
            dlg->GetWindowText(title);
            EXPECT_EQ(title, L"Navigate to WP7");
            EXPECT_FALSE(app.idleAllowed);
            EXPECT_FALSE(dlg->m_Display.HasFix());
            // Standing at the start: the target 100 m due north.
            Play(0, 0, 0, 0);
            EXPECT_NEAR(dlg->m_dDistance, 100.0, kTol);
            EXPECT_NEAR(dlg->m_dBearing, kPi / 2, 1e-4);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_STATUS), L"GPS quality");
            EXPECT_TRUE(dlg->m_Display.HasFix());
            EXPECT_EQ(CNavDisplayBase::CompassWordId(dlg->m_Display.GetBearing()), UINT(IDS_NAV_NORTH));
            EXPECT_EQ(dlg->m_Display.GetTurnAngle(), 0.0);
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "nav_point_start_walking.png").string().c_str());
            // Walking east at 10 m north: the target lies 270 degrees clockwise of the way.
            Play(0, 10, 90, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, 90.0, kTol);
            EXPECT_NEAR(dlg->m_Display.GetTurnAngle(), 3 * kPi / 2, 1e-4);
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "nav_point_compass.png").string().c_str());
            EXPECT_EQ(wp.m_bVisited, 0);
            // Within 6 m: the close view, and the way point is visited.
            Play(3, 96, 0, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, 5.0, kTol);
            CTestDriver::DispatchPending();
            EXPECT_EQ(wp.m_bVisited, 1);
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "nav_point_close.png").string().c_str());
            // GPS lost: no position in the display, the status line empty, the texts stay.
            BroadcastUpdate(14, 0);
            CTestDriver::DispatchPending();
            EXPECT_FALSE(dlg->m_Display.HasFix());
            EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_STATUS), L"");
            EXPECT_NEAR(dlg->m_dDistance, 5.0, kTol);
            w->SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(w->GetSafeHwnd()) << "Enter does not close";
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CNavigateToPointDlg dlg;
    dlg.SetTarget(CGeoPosition::FromWaypoint(&wp));
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(app.idleAllowed);
}

TEST_F(NavGpsTest, NavigateAlongALineToStationLineAndEnd)
{
    CNavLine line;
    line.SetStart(CPoint2D(0, 0));
    line.SetEnd(CPoint2D(0, 100));
    line.SetStationDistance(25);
    auto choose = [](CNavigateLineDlg* dlg, int index)
    {
        dlg->m_Target.SetCurSel(index);
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NAVD_TARGET, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(dlg->m_Target.GetSafeHwnd()));
    };
    CTestDriver::OnDialog(
        IDD_NAVIGATE_LINE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateLineDlg*>(w);
            EXPECT_EQ(dlg->m_nTarget, 2) << "End at first";
            // 5 m west of the line at 40 m, walking north.
            Play(-5, 40, 0, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, std::sqrt(25.0 + 3600.0), kTol);
            const double bE = std::atan2(60.0, 5.0);
            EXPECT_NEAR(dlg->m_dBearing, bE, 1e-4);
            EXPECT_NEAR(dlg->m_Display.GetEndTurn(), kPi / 2 - bE, 1e-4) << "end slightly right";
            EXPECT_NEAR(dlg->m_Display.GetLineTurn(), kPi / 2, 1e-4) << "line to the right";
            EXPECT_EQ(dlg->m_Display.GetNumber(), 2) << "40 m is 15 m past station 1";
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "nav_line_compass.png").string().c_str());
            choose(dlg, 1);
            Play(-5, 40, 0, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, std::sqrt(125.0), kTol);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_STATION), L"2");
            choose(dlg, 0);
            Play(-5, 40, 0, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, 5.0, kTol);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_STATION), L"");
            // Beyond the end: the last station.
            choose(dlg, 1);
            Play(2, 130, 0, 1.0);
            EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_STATION), L"4");
            EXPECT_NEAR(dlg->m_dDistance, std::sqrt(4.0 + 900.0), kTol);
            // 3 m beside station 2: the close view named Station 2.
            Play(3, 50, 0, 1.0);
            EXPECT_NEAR(dlg->m_dDistance, 3.0, kTol);
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "nav_line_close.png").string().c_str());
            // Log posts Log a Point and leaves the dialog open.
            CTestDriver::PressButton(w, IDC_NAVD_LOG);
            EXPECT_TRUE(w->GetSafeHwnd());
            w->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
    CNavigateLineDlg dlg;
    dlg.SetLine(line);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(NavGpsTest, NavigateRouteNodesNearAndSegments)
{
    std::time_t now = 1000;
    CNavigateRouteDlg::s_Clock = [&] { return now; };
    CNavRoute route;
    for (CPoint2D p : {CPoint2D(0, 0), CPoint2D(0, 100), CPoint2D(100, 100)})
        route.AddPoint(p);
    CTestDriver::OnDialog(IDD_NAVIGATE_ROUTE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateRouteDlg*>(w);
                              Play(0, 10, 0, 1.0);
                              EXPECT_EQ(dlg->m_nNode, 0);
                              EXPECT_NEAR(dlg->m_dDistance, 10.0, kTol);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_NODE), L"0");
                              CTestDriver::PressButton(w, IDC_NAVD_NEAR);
                              EXPECT_TRUE(dlg->m_bAutoNode);
                              EXPECT_EQ(dlg->m_nNode, 0);
                              // 5 s later, past the middle: still node 0 (chosen at most every 10 s).
                              now = 1005;
                              Play(0, 95, 0, 1.0);
                              EXPECT_EQ(dlg->m_nNode, 0);
                              EXPECT_NEAR(dlg->m_dDistance, 95.0, kTol);
                              now = 1010;
                              Play(0, 96, 0, 1.0);
                              EXPECT_EQ(dlg->m_nNode, 1);
                              EXPECT_NEAR(dlg->m_dDistance, 4.0, kTol);
                              EXPECT_EQ(dlg->m_Display.GetNumber(), 1);
                              CTestDriver::SaveSnapshot(
                                  w, (SnapshotDir() / "nav_route_close.png").string().c_str());
                              // The node buttons wrap and switch "Near" off.
                              CTestDriver::PressButton(w, IDC_NAVD_NEXT);
                              EXPECT_EQ(dlg->m_nNode, 2);
                              EXPECT_FALSE(dlg->m_bAutoNode);
                              CTestDriver::PressButton(w, IDC_NAVD_NEXT);
                              EXPECT_EQ(dlg->m_nNode, 0);
                              CTestDriver::PressButton(w, IDC_NAVD_PREV);
                              EXPECT_EQ(dlg->m_nNode, 2);
                              // Route target: the foot on the current segment until the segment is chosen
                              // again.
                              dlg->m_Target.SetCurSel(0);
                              dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_NAVD_TARGET, CBN_SELCHANGE),
                                               reinterpret_cast<LPARAM>(dlg->m_Target.GetSafeHwnd()));
                              now = 1011;
                              Play(50, 90, 0, 1.0);
                              EXPECT_EQ(dlg->m_nSegment, 0);
                              EXPECT_NEAR(dlg->m_dDistance, 50.0, kTol);
                              EXPECT_EQ(CTestDriver::GetText(w, IDC_NAVD_NODE), L"");
                              now = 1020;
                              Play(50, 90, 0, 1.0);
                              EXPECT_EQ(dlg->m_nSegment, 1);
                              EXPECT_NEAR(dlg->m_dDistance, 10.0, kTol);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    CNavigateRouteDlg dlg;
    dlg.SetRoute(route);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
