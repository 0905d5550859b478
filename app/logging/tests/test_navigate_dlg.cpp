// The Navigate dialog: what OK refuses on each page, the Line page's spacing (0 taken, below 0
// refused), the Azimuth page's stations and its line end found by bisection (against PROJ's
// cs2cs), the navigation type remembered, the Route and Area pages, Point Select and Select Line.
#include "LoggingTestUtil.h"

#include "logging/CNavigateDlg.h"
#include "logging/CSelectLineDlg.h"
#include "logging/NavigationEntry.h"

#include "coordsys/tests/TestCoordSysServices.h"
#include "coordsys/GeodeticTransform.h"
#include "geodetic/Geodetic.h"
#include "geometry/draw/CCADStack.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureType.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/NavigationRes.h"

#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
// Fixture shared by the dialog tests. It holds the fake foundation, application and CAD stack as
// members, so each test gets fresh ones, and hooks the stack into the map application while the
// test runs. Handlers given to CTestDriver::OnDialog then act on the live dialog from within
// DoModal.
class NavigateDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation.display.nCoordinateMode = 1; // grid: the Location page takes easting, northing
        GetMapApp().m_pCadStack = &stack;
    }
    void TearDown() override
    {
        // GetMapApp() outlives the fixture while the stack is a member of it, so the pointer is
        // cleared here, before the member is destroyed and the pointer would dangle.
        GetMapApp().m_pCadStack = nullptr;
        CTestDriver::Reset();
    }
    FlatFoundation foundation;
    FakeApp app;
    CCADStack stack;
};

// Types a grid position on the Location page and makes it the current selection page.
void UseLocation(CNavigateDlg* dlg, const wchar_t* east, const wchar_t* north)
{
    // m_nSelectTab is indexed by page (0 the Point list, 2 Location, 3 Map) and holds the tab to
    // select, so callers need not know where a page sits among the tabs.
    dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[2]);
    CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, east);
    CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, north);
}
} // namespace

// One open dialog is taken through a chain of refusals, each OK failing on the next thing still
// missing, until the last OK closes it. Then the stored settings are checked, and a second dialog
// shows that they are read back.
TEST_F(NavigateDlgTest, OkChecksEachPageAndTheLinePageRefusesANegativeSpacing)
{
    MessageAnswers messages;
    // The handler has to be registered before DoModal, which does not return until the dialog
    // closes. Capturing by reference is sound because the test's locals are still alive during
    // that call.
    CTestDriver::OnDialog(IDD_NAVIGATE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateDlg*>(w);
                              // Point page with nothing selected in the Point list.
                              dlg->m_TypeTabs.SelectPage(0);
                              dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[0]);
                              // SendMessage returns only after the OK has been handled, so the
                              // refusal can be checked on the very next line.
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(
                                  messages.Shown(L"You need to select a point, waypoint, or location."));
                              // Line page: neither end, then only the start.
                              dlg->m_TypeTabs.SelectPage(1);
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(messages.Shown(L"You must select a line start point."));
                              UseLocation(dlg, L"0", L"0");
                              CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_START);
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(messages.Shown(L"You must select a line end point."));
                              UseLocation(dlg, L"0", L"100");
                              CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_END);
                              EXPECT_NE(stack.GetSystemLayer()->GetElement(0), nullptr) << "start marker";
                              EXPECT_NE(stack.GetSystemLayer()->GetElement(3), nullptr) << "line marker";
                              // A negative spacing is refused (the dialog stays open).
                              CTestDriver::SetText(&dlg->m_StationsPage, IDC_NAV_SPACING, L"-5");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              // The window handle still being there shows that the refused OK did
                              // not end the dialog.
                              EXPECT_TRUE(dlg->GetSafeHwnd());
                              EXPECT_TRUE(messages.Shown(L"Choose a value greater than or equal to zero."));
                              CTestDriver::SetText(&dlg->m_StationsPage, IDC_NAV_SPACING, L"12.345");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    {
        // The inner scope destroys the first dialog before the remembered settings and the removal
        // of its markers are checked below.
        CNavigateDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.GetNavType(), 1);
        // False asks for the line built on the Line page; the azimuth test passes true to get the
        // one from the Azimuth page.
        const CNavLine line = dlg.GetNavLine(false);
        // Stations count from 0 at the start. 100 / 12.345 is 8.1, so the last one is number 8 at
        // 98.76, and the remaining 1.24 units hold no further station.
        EXPECT_EQ(line.GetLastStation(), 8) << "100 / 12.345";
        EXPECT_NEAR(line.GetSpacing(), 12.345, 1e-9);
    }
    // Only the remembered text is rounded to one decimal. The line itself keeps the 12.345 that
    // was typed, as checked above.
    EXPECT_EQ(app.strings[L"StnDist"], L"12.3");
    EXPECT_EQ(app.ints[L"NavType"], 1);
    EXPECT_TRUE(stack.GetSystemLayer()->GetElement(0) == nullptr) << "markers go with the page";

    // Reopened on the Line page; the Location page always gives a point.
    CTestDriver::Reset();
    // Starts at -1, which is no page, so the check for 1 below cannot pass unless the handler ran
    // and read the tab.
    int opened = -1;
    CTestDriver::OnDialog(IDD_NAVIGATE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateDlg*>(w);
                              // Read before any page is selected, since the next line overwrites
                              // the tab the dialog opened on.
                              opened = dlg->m_TypeTabs.GetCurSel();
                              dlg->m_TypeTabs.SelectPage(0);
                              UseLocation(dlg, L"30", L"40");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CNavigateDlg again;
    ASSERT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(opened, 1);
    CGeoPosition chosen = again.GetChosenPoint();
    EXPECT_NEAR(chosen.GetX(), 30.0, 1e-6);
    EXPECT_NEAR(chosen.GetY(), 40.0, 1e-6);
}

// A spacing of 0 on the Line page is taken as it is: the line keeps its one station at the start,
// and 0.0 is remembered.
TEST_F(NavigateDlgTest, LinePageTakesASpacingOfZero)
{
    MessageAnswers messages;
    CTestDriver::OnDialog(IDD_NAVIGATE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CNavigateDlg*>(w);
                              dlg->m_TypeTabs.SelectPage(1);
                              // Pressed outright so that the typed number counts as a distance
                              // whatever station type the dialog opens with. The choice is
                              // remembered as StnType 0, checked at the end.
                              CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_DISTANCE_RADIO);
                              UseLocation(dlg, L"0", L"0");
                              CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_START);
                              UseLocation(dlg, L"0", L"100");
                              CTestDriver::PressButton(&dlg->m_StationsPage, IDC_NAV_SET_END);
                              CTestDriver::SetText(&dlg->m_StationsPage, IDC_NAV_SPACING, L"0");
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CNavigateDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Zero must pass without any message at all, unlike the -5 refused in the test above.
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(dlg.GetNavType(), 1);
    const CNavLine line = dlg.GetNavLine(false);
    // The last station would otherwise come from 100 / 0, so a spacing of zero needs its own case:
    // station 0 and no more.
    EXPECT_EQ(line.GetLastStation(), 0);
    EXPECT_EQ(line.GetSpacing(), 0.0);
    // Every position, before, on or past the line, has the start for its station.
    for (const CPoint2D at : {CPoint2D(5, -20), CPoint2D(3, 50), CPoint2D(0, 150)})
    {
        // Preset to a value that is no station, so the 0 expected below has to be written by
        // GetNearestStation.
        int station = -1;
        const CPoint2D point = line.GetNearestStation(at, station);
        EXPECT_EQ(station, 0);
        // The point given back is the station's, not the foot of the perpendicular: for (3, 50)
        // that foot would be (0, 50), but the start (0, 0) is expected.
        EXPECT_NEAR(point.x, 0.0, 1e-9);
        EXPECT_NEAR(point.y, 0.0, 1e-9);
    }
    EXPECT_EQ(app.ints[L"StnType"], 0);
    EXPECT_EQ(app.strings[L"StnDist"], L"0.0");
}

// On this page the spacing and the station count are typed separately, and the end comes from the
// azimuth. Each row sets one of the two to zero to show that both zeros are kept as typed.
TEST_F(NavigateDlgTest, AzimuthPageStationsAndEnd)
{
    // The flat grid converts everything, so the end lies 100,000 km out along the azimuth.
    const struct
    {
        const wchar_t* spacing;
        const wchar_t* number;
        int last;
        double spacingAfter;
    } rows[] = {{L"0", L"5", 5, 0.0}, {L"25", L"0", 0, 25.0}};
    // Each row opens a dialog of its own. The driver is reset at the end of the pass because the
    // handler refers to this pass's row and must not serve the next one.
    for (const auto& r : rows)
    {
        CTestDriver::OnDialog(IDD_NAVIGATE,
                              [&](CWnd* w)
                              {
                                  auto* dlg = static_cast<CNavigateDlg*>(w);
                                  dlg->m_TypeTabs.SelectPage(2);
                                  CTestDriver::SetText(&dlg->m_BearingPage, IDC_NAV_AZIMUTH, L"90");
                                  CTestDriver::SetText(&dlg->m_BearingPage, IDC_NAV_SPACING, r.spacing);
                                  CTestDriver::SetText(&dlg->m_BearingPage, IDC_NAV_STATION_COUNT, r.number);
                                  UseLocation(dlg, L"10", L"20");
                                  CTestDriver::PressButton(&dlg->m_BearingPage, IDC_NAV_SET_START);
                                  dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              });
        CNavigateDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        const CNavLine line = dlg.GetNavLine(true);
        EXPECT_TRUE(line.IsBearingLine());
        // The last station is the number typed, not one worked out from the length: at a spacing
        // of 25, a line of 100,000,000 m would otherwise have 4,000,000 stations, while the second
        // row expects 0.
        EXPECT_EQ(line.GetLastStation(), r.last);
        EXPECT_DOUBLE_EQ(line.GetSpacing(), r.spacingAfter);
        // Azimuths run clockwise from north, so 90 is due east: the whole length is added to the
        // easting of 10 and the northing stays at 20.
        EXPECT_NEAR(line.GetEnd().x, 10.0 + 100000000.0, 1e-3);
        EXPECT_NEAR(line.GetEnd().y, 20.0, 1e-3);
        CTestDriver::Reset();
    }
}

namespace
{
// The program's own coordinate systems behind the position records.
class ZoneServices : public CTestCoordSysServices
{
public:
    // Public so that a test can edit it in place. GetZoneSettings hands out a copy, so the tests
    // call InitGeodeticParams after a change for the new zone to be used.
    CZoneSettings settings;
    CZoneSettings GetZoneSettings() override { return settings; }
};

// Sends the position conversions through the program's real geodetic code in place of the flat
// grid used by the fixture. It registers itself for as long as it lives and puts the default
// services back when destroyed, so declaring a local one is enough.
class ZoneFoundation : public CTestFoundationServices
{
public:
    ZoneFoundation() { SetFoundationServices(this); }
    ~ZoneFoundation() override { SetFoundationServices(&TestFoundationDefaults()); }
    bool LatLonToGrid(double lat, double lon, double h, double& x, double& y, double& z) override
    {
        // The leading :: is required. Inside the class the plain name finds the member with six
        // arguments, which hides the global function and cannot take the seventh.
        return ::LatLonToGrid(lat, lon, h, x, y, z, true);
    }
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& h) override
    {
        return ::GridToLatLon(x, y, z, lat, lon, h, true);
    }
};
} // namespace

// Runs the search for the line's far end directly, without a dialog, in two real projections. The
// expected numbers come from an independent converter, so an error in the program's own projection
// limits would show up as a different distance.
TEST(NavigateAzimuthEnd, BisectionMatchesCs2csForUtmAndStatePlane)
{
    ZoneServices services;
    services.settings.strAppDir = L"\\Program Files\\App\\";
    services.settings.strFileDir = L"\\My Documents\\";
    // Registered before InitGeodeticParams is called below, so that the zone is set up from these
    // settings.
    SetCoordSysServices(&services);
    ZoneFoundation foundation;
    // The same bisection run with `cs2cs -f %.9f <system> EPSG:4326` as the converter (a point
    // converts when cs2cs prints no '*'): UTM 33 north on WGS 84 is EPSG:32633, State Plane 1983
    // New York East in metres EPSG:32115.
    struct Case
    {
        // A start and an azimuth go in; the distance and end point are what the search must give.
        // They belong together: for "utm 60", 19280788.302 x sin 60 + 500000 gives the easting
        // 17197652.475, and the same distance x cos 60 + 5000000 gives the northing 14640394.151.
        const char* name;
        double x0, y0, azimuth;
        double distance, x, y;
    };
    const Case utm[] = {
        {"utm 90", 500000, 5000000, 90, 16697652.637958527, 17197652.637958527, 5000000.000000001},
        {"utm 60", 500000, 5000000, 60, 19280788.30242157, 17197652.47488692, 14640394.151210787}};
    const Case spcs[] = {
        {"ny east 90", 150000, 200000, 90, 16702663.898468018, 16852663.898468018, 200000.0},
        {"ny east 250", 150000, 200000, 250, 17774604.26092148, -16552664.461377678, -5879272.696877403}};
    auto check = [](const Case& c)
    {
        // Adds the case's name to any failure below, since all the cases fail on the same source
        // lines.
        SCOPED_TRACE(c.name);
        CPoint2D end;
        // The distance is the return value and the matching end point is written to the last
        // argument. Both are held to a millimetre.
        const double d = CNavBearingPage::FarthestConvertible(CPoint2D(c.x0, c.y0), c.azimuth, end);
        EXPECT_NEAR(d, c.distance, 1e-3);
        EXPECT_NEAR(end.x, c.x, 1e-3);
        EXPECT_NEAR(end.y, c.y, 1e-3);
    };

    // A reference, not a copy, so that the assignments below reach the services object already
    // registered.
    CZoneSettings& s = services.settings;
    // With method 1 the system, datum and zone are set in the fields ending in 3D; with method 0,
    // further down, in those ending in NAD.
    s.nZoneMethod = 1;
    s.nZoneSys3D = 1;
    s.nZoneHDatum3D = 1;
    s.nZone3D = 33;
    ASSERT_TRUE(InitGeodeticParams());
    for (const Case& c : utm)
        check(c);

    s.nZoneMethod = 0;
    s.nZoneSysNAD = 2;    // State Plane 1983
    s.nZoneHDatumNAD = 0; // NAD83
    int zone = -1;
    // The zone is looked up by name, so the test does not depend on its place in the table. The
    // arguments 0 and 2 are the same method and system as set above, and the loop stops at the
    // first match.
    for (int i = 0; i < GetZoneCount(0, 2) && zone < 0; ++i)
    {
        const CString name = GetZoneString(0, 2, i, false, false, false);
        // The zone may also be listed in feet. Those names are passed over because the expected
        // values are in metres.
        if (name.Find(L"New York East") >= 0 && name.Find(L"Feet") < 0)
            zone = i;
    }
    // Still -1 if no name matched; stopping here keeps that from being used as a zone index.
    ASSERT_GE(zone, 0);
    s.nZoneNAD = zone;
    // Needed again after the settings change, or the State Plane cases would run with the UTM zone
    // set up earlier.
    ASSERT_TRUE(InitGeodeticParams());
    for (const Case& c : spcs)
        check(c);
    // The registered services object is a local about to go out of scope, so the defaults are put
    // back first.
    SetCoordSysServices(&TestCoordSysDefaults());
}

// Navigating to a point without a GPS fix opens the map ten grid units around the target each
// way. At 60 degrees north a metre spans twice as much longitude as latitude. The changes per metre
// are cs2cs's: `cs2cs -f %.12f EPSG:32633 EPSG:4326` on 500000 6650000, 500001 6650000 and
// 500000 6650001 gives 59.987328539235 15, 59.987328539234 15.000017921465 and 59.987337518514 15.
TEST(NavigationMapBox, PointWithoutGpsSpansTenGridUnitsEastAndNorth)
{
    ZoneServices services;
    services.settings.strAppDir = L"\\Program Files\\App\\";
    services.settings.strFileDir = L"\\My Documents\\";
    services.settings.nZoneMethod = 1;
    services.settings.nZoneSys3D = 1;
    services.settings.nZoneHDatum3D = 1;
    services.settings.nZone3D = 33;
    SetCoordSysServices(&services);
    ZoneFoundation foundation;
    ASSERT_TRUE(InitGeodeticParams());
    const double rad = M_PI / 180.0;
    // Both are in radians, as the box is. One metre north is the difference of the two latitudes,
    // about 0.000008979 degrees, against 0.000017921 degrees of longitude for one metre east.
    const double lonPerMetre = 0.000017921465 * rad, latPerMetre = (59.987337518514 - 59.987328539235) * rad;
    const double target[] = {500000.0, 6650000.0};
    // The null first argument stands for having no GPS fix, so the box depends on the target
    // alone.
    const CBoundingBox box = NavigationMapBox(nullptr, target, 1);
    // Ten units each way make 20 across: about 0.000358 degrees wide and 0.000180 high. The
    // tolerance is relative, one part in 10,000, because the sizes themselves are so small.
    EXPECT_NEAR(box.GetWidth(), 20 * lonPerMetre, 20 * lonPerMetre * 1e-4);
    EXPECT_NEAR(box.GetHeight(), 20 * latPerMetre, 20 * latPerMetre * 1e-4);
    EXPECT_NEAR((box.MinY() + box.MaxY()) / 2, 59.987328539235 * rad, 1e-9);
    SetCoordSysServices(&TestCoordSysDefaults());
}

// Fills in the Route page and then the Area page of one dialog. OK is given on the Area page, and
// both routes are read afterwards to show that they are kept apart.
TEST_F(NavigateDlgTest, RoutePageAndAreaPageBuildTheirRoutes)
{
    MessageAnswers messages;
    // Answers No to the question about a spacing that is small for the area, which is why the
    // transects stay unchanged when 5 is entered further down.
    messages.Answer(L"Offset value is too small compared", IDNO);
    app.NewProject(L"navarea");
    GetMapApp().activeDocument = [&] { return app.doc; };
    CTestDriver::OnDialog(
        IDD_NAVIGATE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateDlg*>(w);
            dlg->m_TypeTabs.SelectPage(3);
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(messages.Shown(L"Route not set.  Must have 2 or more nodes."));
            UseLocation(dlg, L"0", L"0");
            CTestDriver::PressButton(&dlg->m_RoutePage, IDC_ROUTE_ADD_POINT);
            CTestDriver::PressButton(&dlg->m_RoutePage, IDC_ROUTE_ADD_POINT);
            // Two presses at the same place count as one node, so the route is still too short to
            // be accepted.
            EXPECT_EQ(CTestDriver::GetText(&dlg->m_RoutePage, IDC_ROUTE_NODES), L"1");
            CTestDriver::PressButton(&dlg->m_RoutePage, IDC_ROUTE_ADD_FEATURE);
            EXPECT_EQ(dlg->GetRoute().GetNodeCount(), 1) << "Feature needs the Map page";
            UseLocation(dlg, L"50", L"0");
            CTestDriver::PressButton(&dlg->m_RoutePage, IDC_ROUTE_ADD_POINT);
            // The polyline's point count is not the node count: it has 3 points here, while the
            // route has 2 nodes when checked after the dialog. The two must not be swapped.
            EXPECT_EQ(dlg->GetRoute().GetPolyline().GetNumPoints(), 3);

            // Area page: a 1 km square, first transect along its south edge.
            dlg->m_TypeTabs.SelectPage(4);
            CNavAreaPage& area = dlg->m_AreaPage;
            // The ring is closed by repeating the first corner. Because the points go straight
            // into the member, the flag that marks the area as set has to be raised by hand
            // afterwards.
            for (CPoint2D p :
                 {CPoint2D(0, 0), CPoint2D(1000, 0), CPoint2D(1000, 1000), CPoint2D(0, 1000), CPoint2D(0, 0)})
                area.m_Area.AddPoint(p);
            area.m_bAreaSet = true;
            UseLocation(dlg, L"0", L"10");
            CTestDriver::PressButton(&area, IDC_AREA_SET_START);
            UseLocation(dlg, L"1000", L"10");
            CTestDriver::PressButton(&area, IDC_AREA_SET_END);
            // Left is judged along the first transect from start to end. That runs east, so left
            // is north, into the square, and right is south, out of it.
            CTestDriver::PressButton(&area, IDC_AREA_LEFT);
            CTestDriver::SetText(&area, IDC_AREA_SPACING, L"20");
            // 20 m to the left (north) of y = 10: y = 10, 30, ..., 990.
            EXPECT_EQ(area.m_Route.GetNodeCount(), 100);
            EXPECT_FALSE(messages.Shown(L"compared to the size")) << "0.01 x 1000 m is 10 m";
            // No box opens while the spacing is typed; the checks come when the field is left.
            const auto leaveSpacing = [&]
            {
                area.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_AREA_SPACING, EN_KILLFOCUS),
                                 reinterpret_cast<LPARAM>(area.GetDlgItem(IDC_AREA_SPACING)->GetSafeHwnd()));
                CTestDriver::DispatchPending();
            };
            CTestDriver::SetText(&area, IDC_AREA_SPACING, L"0.5");
            EXPECT_FALSE(messages.Shown(L"Offset value is too small. Please increase it"));
            EXPECT_EQ(area.m_Route.GetNodeCount(), 100);
            leaveSpacing();
            EXPECT_TRUE(messages.Shown(L"Offset value is too small. Please increase it"));
            EXPECT_EQ(area.m_Route.GetNodeCount(), 100) << "a refusal keeps the transects";
            // 5 is below the 10 m limit for this 1000 m square but is not refused outright like
            // 0.5. It brings up the question that was set to be answered with No.
            CTestDriver::SetText(&area, IDC_AREA_SPACING, L"5");
            EXPECT_FALSE(messages.Shown(L"compared to the size of the area"));
            leaveSpacing();
            EXPECT_TRUE(messages.Shown(L"compared to the size of the area"));
            EXPECT_EQ(area.m_Route.GetNodeCount(), 100);
            CTestDriver::SetText(&area, IDC_AREA_SPACING, L"250");
            // The next transect would be at y = 1010, beyond the north edge at 1000, so four
            // remain with two nodes each.
            EXPECT_EQ(area.m_Route.GetNodeCount(), 8) << "y = 10, 260, 510, 760";
            CTestDriver::PressButton(&area, IDC_AREA_RIGHT);
            // One step to the right is y = 10 - 250 = -240, outside the square, so only the first
            // transect and its two ends are left.
            EXPECT_EQ(area.m_Route.GetNodeCount(), 2) << "to the right only the first";
            // Goes back to the eight nodes that are expected once the dialog has closed.
            CTestDriver::PressButton(&area, IDC_AREA_LEFT);
            // The map with the area, its ends and the transects.
            dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[3]);
            CBoundingBox box;
            // Extents are in radians, so grid metres are divided by kEarth. The view reaches 100 m
            // beyond the square on all sides.
            box.Include(-100 / kEarth, -100 / kEarth);
            box.Include(1100 / kEarth, 1100 / kEarth);
            dlg->GetMap().SetExtents(box);
            dlg->GetMap().Redraw();
            // Lets the redraw finish before the snapshot is saved and the layer's elements are
            // checked.
            CTestDriver::DispatchPending();
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "navigate_area_transects.png").string().c_str());
            EXPECT_NE(stack.GetSystemLayer()->GetElement(2), nullptr) << "area outline";
            EXPECT_NE(stack.GetSystemLayer()->GetElement(3), nullptr) << "transects";
            dlg->SendMessage(WM_COMMAND, IDOK, 0);
        });
    CNavigateDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetNavType(), 4);
    EXPECT_EQ(dlg.GetAreaRoute().GetNodeCount(), 8);
    EXPECT_EQ(dlg.GetRoute().GetNodeCount(), 2);
    // The function stored above refers to this fixture's app, so it is removed before the fixture
    // goes away.
    GetMapApp().activeDocument = nullptr;
}

// Goes through Point Select with different sets of pages and start pages, then the stylus use of
// its Map page, and last the related Select Line dialog. The driver is reset between dialogs so
// that each one gets its own handler.
TEST_F(NavigateDlgTest, PointSelectAndSelectLine)
{
    MessageAnswers messages;
    // Only the Point page: it opens there whatever the start page says.
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              EXPECT_EQ(dlg->m_Tabs.GetItemCount(), 1);
                              EXPECT_EQ(dlg->m_Tabs.GetCurSel(), 0);
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                              EXPECT_TRUE(messages.Shown(L"You need to select a point"));
                              dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    // The flags choose which pages are present. The first alone gives the Point page; the fifth
    // alone gives the GPS page, which is page 4.
    CPointSelectDlg only(true, false, false, false, false);
    only.SetStartPage(3);
    EXPECT_EQ(only.DoModal(), IDCANCEL);
    CTestDriver::Reset();

    // All pages, start page 2: the Location tab; OK there succeeds and gives page 2.
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              EXPECT_EQ(dlg->m_Tabs.GetItemCount(), 5);
                              EXPECT_EQ(dlg->m_Tabs.GetCurSel(), 2);
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"12");
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, L"34");
                              CTestDriver::SaveSnapshot(
                                  w, (SnapshotDir() / "point_select_location.png").string().c_str());
                              dlg->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    double x = 0, y = 0;
    // The page works both ways: it goes in as the start page and comes back as the page chosen.
    // The stylus mode is only an output, and -1 shows whether it was written.
    int page = 2, stylus = -1;
    ASSERT_TRUE(SelectDestination(nullptr, x, y, page, stylus, nullptr));
    EXPECT_NEAR(x, 12.0, 1e-6);
    EXPECT_NEAR(y, 34.0, 1e-6);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(stylus, GetMapApp().GetMapMode()) << "the stylus mode in force comes back";
    CTestDriver::Reset();

    // Map page: with stylus use 0 and nothing selected the manual position is taken; with use 1
    // and no basemap vertex nothing is.
    CMapApp& map = GetMapApp();
    // Gives the Map page a manual position to fall back on. It stays valid for both passes, so the
    // stylus use is what makes the difference between them.
    map.Settings().m_ManualPositionValid = true;
    map.Settings().m_LastManualX = 7;
    map.Settings().m_LastManualY = 8;
    for (int use : {0, 1})
    {
        CTestDriver::OnDialog(IDD_POINT_SELECT,
                              [&](CWnd* w)
                              {
                                  auto* d = static_cast<CPointSelectDlg*>(w);
                                  EXPECT_EQ(d->m_Tabs.GetCurSel(), 3);
                                  EXPECT_EQ(GetMapApp().GetMapMode(), use);
                                  CGeoPosition probe;
                                  EXPECT_EQ(d->m_MapPage.GetPosition(probe), use == 0)
                                      << GetMapApp().HasLastManualPosition();
                                  w->SendMessage(WM_COMMAND, IDOK, 0);
                                  // With use 1 the OK is refused and the dialog stays open, so
                                  // Cancel is needed for DoModal to return. With use 0 the OK has
                                  // already ended it.
                                  if (use == 1)
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                              });
        CPointSelectDlg dlg(true, true, true, true, false);
        dlg.SetStartPage(3);
        dlg.SetMapPickStylusMode(use);
        const INT_PTR result = dlg.DoModal();
        if (use == 0)
        {
            ASSERT_EQ(result, IDOK);
            EXPECT_NEAR(dlg.m_Result.GetX(), 7.0, 1e-6);
            EXPECT_EQ(dlg.GetChosenPage(), 3);
        }
        else
            EXPECT_EQ(result, IDCANCEL);
        CTestDriver::Reset();
    }
    // These settings belong to the map application, which outlasts the test, so the manual
    // position is withdrawn before other tests run.
    map.Settings().m_ManualPositionValid = false;
    map.SetStylusMode(4);

    // Select Line: Set Start twice keeps the second; the end stays unset.
    CTestDriver::OnDialog(IDD_SELECT_LINE,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CLineSelectDlg*>(w);
                              dlg->m_Tabs.SelectPage(dlg->m_nTab[2]);
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"1");
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, L"2");
                              CTestDriver::PressButton(w, IDC_LSEL_SET_START);
                              // Only the easting is retyped; the northing of 2 stays. The second
                              // Set Start therefore replaces (1, 2) with (5, 2).
                              CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"5");
                              CTestDriver::PressButton(w, IDC_LSEL_SET_START);
                              // OK is accepted with just a start, unlike the Line page of the
                              // Navigate dialog, which insists on both ends.
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    CLineSelectDlg line(true, true, true, true);
    ASSERT_EQ(line.DoModal(), IDOK);
    CGeoPosition start, end;
    ASSERT_TRUE(line.GetEndPoint(0, start));
    EXPECT_NEAR(start.GetX(), 5.0, 1e-6);
    // Index 0 is the start and 1 the end. A false result is how a caller learns that an end was
    // not set, so it has to be checked before the position is used.
    EXPECT_FALSE(line.GetEndPoint(1, end));
}

// Logs two points into a new project and picks one from the list, then feeds a single fix to the
// GPS page. Latitude and longitude differ in each position, so a swap of X and Y would be noticed.
TEST_F(NavigateDlgTest, PointPageTakesTheSelectedPointAndTheGpsPageTheAverage)
{
    app.NewProject(L"navpoints");
    CFeatureType* tree = app.AddType(L"NavTree", UDF_KIND_POINT);
    COrvaFieldDoc* doc = app.doc;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = 0;
    // The log target names the feature type the points go into, so it is set before
    // CreateLogFeature, which takes no arguments. It is cleared again once both points are stored.
    doc->m_LogTarget.m_pFeatureType = tree;
    CLogFeature feature = app.CreateLogFeature();
    CUdfPointRecord* first = app.LogPointToFeature(feature, 20 / kEarth, 10 / kEarth, 0, 1700000000, L"P1", 0,
                                                   1, 1, true, false, 0, 0);
    // Latitude comes before longitude here, so 60 and 50 become Y = 60 and X = 50 in the checks
    // below.
    CUdfPointRecord* second = app.LogPointToFeature(feature, 60 / kEarth, 50 / kEarth, 0, 1700000000, L"P2",
                                                    0, 1, 1, true, false, 0, 0);
    ASSERT_TRUE(first && second);
    doc->m_LogTarget.Reset();

    // The preselected point is chosen by a double tap in the list.
    CTestDriver::OnDialog(
        IDD_POINT_SELECT,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CPointSelectDlg*>(w);
            EXPECT_EQ(dlg->m_PointPage.m_List.m_Items.size(), 2u);
            CTestDriver::SaveSnapshot(w, (SnapshotDir() / "point_select_points.png").string().c_str());
            // The notification carries only the window, the control and the code, not a row, so
            // the point taken is the one preselected before DoModal. The local struct may be
            // passed by address because SendMessage returns only once it has been handled.
            NMHDR tap{dlg->m_PointPage.m_List.GetSafeHwnd(), IDC_SEL_LIST, NM_DBLCLK};
            dlg->m_PointPage.SendMessage(WM_NOTIFY, IDC_SEL_LIST, reinterpret_cast<LPARAM>(&tap));
        });
    CPointSelectDlg select(true, true, false, false, false);
    select.m_PointPage.SetSelectedFeature(second);
    select.SetStartPage(0);
    ASSERT_EQ(select.DoModal(), IDOK);
    EXPECT_TRUE(select.m_bFromPointPage);
    EXPECT_EQ(select.GetChosenPage(), 0);
    EXPECT_NEAR(select.m_Result.GetX(), 50.0, 1e-6);
    EXPECT_NEAR(select.m_Result.GetY(), 60.0, 1e-6);
    CTestDriver::Reset();

    // The GPS page: blank before the first fix, then the averaged position.
    CTestDriver::OnDialog(IDD_POINT_SELECT,
                          [&](CWnd* w)
                          {
                              auto* dlg = static_cast<CPointSelectDlg*>(w);
                              EXPECT_EQ(CTestDriver::GetText(&dlg->m_GpsPage, IDC_GPSP_LAT), L"");
                              // The open GPS page holds the idle flag off. It must be on again
                              // once the dialog is gone, which the last line of the test checks.
                              EXPECT_FALSE(app.idleAllowed);
                              CLogFix fix;
                              fix.latitude = 30 / kEarth;
                              fix.longitude = 40 / kEarth;
                              fix.altitude = 5;
                              fix.quality = 2;
                              fix.satsUsed = 8;
                              fix.hdop = fix.pdop = 1;
                              fix.valid = true;
                              BroadcastFix(fix);
                              // Lets the page deal with the broadcast fix before its text is read.
                              // With only one fix the average is the fix itself, so exact values
                              // can be expected: longitude 40 as X and latitude 30 as Y.
                              CTestDriver::DispatchPending();
                              EXPECT_EQ(CTestDriver::GetText(&dlg->m_GpsPage, IDC_GPSP_COUNT), L"1 Pts");
                              EXPECT_NE(CTestDriver::GetText(&dlg->m_GpsPage, IDC_GPSP_LAT), L"");
                              w->SendMessage(WM_COMMAND, IDOK, 0);
                          });
    {
        // The scope ends the dialog and its GPS page before the idle flag is checked.
        CPointSelectDlg gps(false, false, false, false, true);
        ASSERT_EQ(gps.DoModal(), IDOK);
        EXPECT_EQ(gps.GetChosenPage(), 4);
        EXPECT_NEAR(gps.m_Result.GetX(), 40.0, 1e-6);
        EXPECT_NEAR(gps.m_Result.GetY(), 30.0, 1e-6);
    }
    EXPECT_TRUE(app.idleAllowed) << "the page gives the idle flag back";
}
