// Navigate > Area through the program on a basemap polygon: the polygon chosen on the map with
// the Basemap Feature stylus, "Select Area", "Set Start Pt" and "Set End Pt" on two of its
// corners, a transect spacing of 10 m typed as a user types it, and OK. The transects handed to
// Navigate Route lie 10 m apart on the zone's grid, in a zone whose unit is the US survey foot
// (State Plane 1927 Washington North, EPSG:32048) and in one whose unit is the metre (UTM 10N);
// no message box opens while the spacing is typed. The polygon's corners come from PROJ's cs2cs.
#include "BasemapRoad.h"

#include "logging/CNavigateDlg.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/NavigationRes.h"

#include "core/CodePage.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kNavAreaUsFoot = 1200.0 / 3937.0;

// cs2cs of one latitude/longitude pair into a projected system: easting and northing.
bool NavAreaCs2cs(const char* to, double latDeg, double lonDeg, double& e, double& n)
{
    char command[256];
    std::snprintf(command, sizeof command, "echo '%.10f %.10f' | cs2cs -f %%.6f EPSG:4326 %s", latDeg, lonDeg,
                  to);
    return std::sscanf(HostCommandOutput(command).c_str(), "%lf %lf", &e, &n) == 2;
}

std::string NavAreaText(const std::wstring& text)
{
    return CodePage::WideToUtf8(text);
}

// The distance of a point from the line through a and b, in the plane.
double NavAreaFromLine(const CPoint2D& p, const CPoint2D& a, const CPoint2D& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

struct NavAreaZone
{
    const char* name;
    int method;
    const wchar_t* system;
    const wchar_t* datum;
    const wchar_t* zone;
    const char* epsg;
    double unitMetres; // one grid unit
};

class NavigateAreaRoad : public BasemapRoad, public ::testing::WithParamInterface<NavAreaZone>
{
protected:
    // A new project in the zone, metres as the display unit, with a rectangle of 300 m by 205 m
    // on the zone's grid (its south-west corner at 47.65 N, 122.30 W) as a shapefile added
    // through Map Layers.
    void StartWithRectangle(const NavAreaZone& z)
    {
        RoadAnswerMessagesNo(m_Messages, &m_YesTo);
        ASSERT_NO_FATAL_FAILURE(PlaceProgramCatalogue());
        ASSERT_NO_FATAL_FAILURE(StartFrame());
        ASSERT_TRUE(NewProject(L"navarea.udf"));
        {
            CMainSettingsDlg dlg(app->GetMainFrame());
            ChooseProjection(dlg, z.method, z.system, z.datum, z.zone);
        }
        app->m_Units = 0; // metres
        app->m_CoordSys = 1;
        double e = 0, n = 0;
        ASSERT_TRUE(NavAreaCs2cs(z.epsg, 47.65, -122.30, e, n));
        const double w = 300.0 / z.unitMetres, h = 205.0 / z.unitMetres;
        char json[1024];
        std::snprintf(
            json, sizeof json,
            R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"NAME":"field"},)"
            R"("geometry":{"type":"Polygon","coordinates":[[[%.3f,%.3f],[%.3f,%.3f],[%.3f,%.3f],)"
            R"([%.3f,%.3f],[%.3f,%.3f]]]}}]})",
            e, n, e, n + h, e + w, n + h, e + w, n, e, n);
        const CString file = L"field.shp";
        ASSERT_TRUE(MakeShapefile(app->m_DataFolder + file, json));
        for (int kind : {0, 1})
            std::remove(HostPath(BuildLayerInfoPath(app->m_DataFolder + file, kind)).c_str());
        m_Basemap = CBasemap::GetApp();
        m_Map = View()->GetMap();
        ASSERT_TRUE(m_Basemap && m_Map);
        CTestDriver::OnDialog(
            IDD_LEGEND_HELP, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
        OpenMapLayers([file](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, file); });
        ASSERT_EQ(m_Basemap->GetLayers().size(), 1u);
        m_Layer = m_Basemap->GetLayers()[0];
        ASSERT_TRUE(m_Layer->m_Loaded);
    }
    // A tap with the Basemap Feature stylus on a map, just inside the rectangle's corner: the
    // rectangle and that corner become the basemap's selection.
    static void TapCorner(CMapControl& map, double x, double y, double inX, double inY)
    {
        CTestDriver::Tap(&map, map.GetTransformer().WorldToDevice(x + inX, y + inY));
        CTestDriver::DispatchPending();
    }
};
} // namespace

TEST_P(NavigateAreaRoad, TransectsOfABasemapPolygonLieTenMetresApart)
{
    const NavAreaZone& z = GetParam();
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("cs2cs"))
        GTEST_SKIP() << "GDAL's ogr2ogr or PROJ's cs2cs is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithRectangle(z));
    // The rectangle as the program placed it on the map.
    const CBoundingBox box = m_Layer->GetExtents();
    ASSERT_TRUE(box.IsValid());
    const double x0 = box.MinX(), y0 = box.MinY(), x1 = box.MaxX(), y1 = box.MaxY();
    const double in = (x1 - x0) / 100;
    ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(x0 - 10 * in, x1 + 10 * in, y0 - 10 * in, y1 + 10 * in)));
    m_Map->SendMessage(WM_COMMAND, 32850, 0); // the Basemap Feature stylus
    ASSERT_NO_FATAL_FAILURE(DrawPassNow());
    // The rectangle selected on the view's map, at its south-west corner.
    TapCorner(*m_Map, x0, y0, in, in);
    ASSERT_NE(m_Basemap->m_SelElement, nullptr);
    const CBoundingBox around(x0 - 10 * in, x1 + 10 * in, y0 - 10 * in, y1 + 10 * in);

    const size_t messagesBefore = m_Messages.size();
    std::vector<std::wstring> whileTyping;
    int navigates = 0, routes = 0;
    CPolyline transects;
    CTestDriver::OnDialog(
        IDD_NAVIGATE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateDlg*>(w);
            if (++navigates > 1)
            {
                w->SendMessage(WM_COMMAND, IDCANCEL, 0); // back after Navigate Route
                return;
            }
            CNavAreaPage& area = dlg->m_AreaPage;
            dlg->m_TypeTabs.SelectPage(4);
            dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[3]); // the Map selection page
            // The selected rectangle is the area.
            CTestDriver::PressButton(&area, IDC_AREA_SELECT);
            ASSERT_TRUE(area.m_bAreaSet);
            // Its south-west and south-east corners, tapped on the Map page's map, are the
            // first transect.
            CMapControl& map = dlg->GetMap();
            ASSERT_TRUE(map.ZoomToBox(around));
            map.UpdateWindow();
            ASSERT_NO_FATAL_FAILURE(DrawPassNow());
            TapCorner(map, x0, y0, in, in);
            ASSERT_NE(m_Basemap->m_SelElement, nullptr);
            CTestDriver::PressButton(&area, IDC_AREA_SET_START);
            TapCorner(map, x1, y0, -in, in);
            ASSERT_NE(m_Basemap->m_SelElement, nullptr);
            CTestDriver::PressButton(&area, IDC_AREA_SET_END);
            ASSERT_TRUE(area.m_bStartSet && area.m_bEndSet);
            EXPECT_NEAR(area.m_Start.x, x0, 1e-6);
            EXPECT_NEAR(area.m_End.x, x1, 1e-6);
            // The rectangle lies to the left (north) of the first transect.
            CTestDriver::PressButton(&area, IDC_AREA_LEFT);
            // The spacing typed key by key after the field is emptied: "", "1", "10".
            const size_t before = m_Messages.size();
            for (const wchar_t* text : {L"", L"1", L"10"})
                CTestDriver::SetText(&area, IDC_AREA_SPACING, text);
            whileTyping.assign(m_Messages.begin() + static_cast<std::ptrdiff_t>(before), m_Messages.end());
            transects = dlg->GetAreaRoute().GetPolyline();
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        2);
    CTestDriver::OnDialog(IDD_NAVIGATE_ROUTE,
                          [&](CWnd* w)
                          {
                              ++routes;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
    CTestDriver::DispatchPending();

    EXPECT_TRUE(whileTyping.empty()) << "a box opened while the spacing was typed: "
                                     << NavAreaText(whileTyping.empty() ? L"" : whileTyping.front());
    EXPECT_EQ(navigates, 2);
    EXPECT_EQ(routes, 1) << "Navigate Route did not open";
    EXPECT_FALSE(RoadToldOf(m_Messages, L"Route not set"));
    EXPECT_EQ(m_Messages.size(), messagesBefore) << NavAreaText(m_Messages.back());

    // The rectangle's south to north side at 10 m: the first transect along its south side,
    // then one every 10 m up to the north side.
    const double unit = z.unitMetres;
    const int lines = static_cast<int>(std::floor((y1 - y0) * unit / 10.0 + 1e-9)) + 1;
    ASSERT_GE(lines, 2);
    ASSERT_EQ(transects.GetNumPoints(), 2 * lines);
    for (int k = 0; k + 1 < lines; ++k)
    {
        const CPoint2D a = transects[2 * k], b = transects[2 * k + 1];
        const CPoint2D c = transects[2 * k + 2], d = transects[2 * k + 3];
        // The end of one line and the start of the next lie on the same side of the rectangle.
        EXPECT_NEAR(std::hypot(c.x - b.x, c.y - b.y) * unit, 10.0, 0.001) << k;
        EXPECT_NEAR(NavAreaFromLine(c, a, b) * unit, 10.0, 0.001) << k;
        EXPECT_NEAR(NavAreaFromLine(d, a, b) * unit, 10.0, 0.001) << k;
    }
    EXPECT_NEAR(transects[0].y, y0, 1e-6);
}

// The same on a logged area: a 300 m by 205 m lot logged at the corners cs2cs gives, highlighted
// on the Navigate dialog's map with the Whole Feature stylus and taken with "Select Area"; the
// first transect typed on the Location page 1 cm inside its south side. The transects lie 10 m
// apart.
TEST_P(NavigateAreaRoad, TransectsOfALoggedAreaLieTenMetresApart)
{
    const NavAreaZone& z = GetParam();
    if (!RoadHaveTool("cs2cs"))
        GTEST_SKIP() << "PROJ's cs2cs is not installed";
    RoadAnswerMessagesNo(m_Messages, &m_YesTo);
    ASSERT_NO_FATAL_FAILURE(PlaceProgramCatalogue());
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"navlot.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, z.method, z.system, z.datum, z.zone);
    }
    app->m_Units = 0;
    app->m_CoordSys = 1;
    app->m_AskForAttributes = false;
    app->m_AskForPointName = false;
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    // The lot's corners on the zone's grid, and their latitudes and longitudes by cs2cs.
    double e = 0, n = 0;
    ASSERT_TRUE(NavAreaCs2cs(z.epsg, 47.65, -122.30, e, n));
    const double w = 300.0 / z.unitMetres, h = 205.0 / z.unitMetres;
    CLogFeature lot = NewFeatureToLog(*doc, L"Lot", UDF_KIND_AREA);
    unsigned time = 1000;
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{e, n}, {e + w, n}, {e + w, n + h}, {e, n + h}})
    {
        char command[256];
        std::snprintf(command, sizeof command, "echo '%.6f %.6f' | cs2cs -f %%.12f %s EPSG:4326", x, y,
                      z.epsg);
        double lat = 0, lon = 0;
        ASSERT_EQ(std::sscanf(HostCommandOutput(command).c_str(), "%lf %lf", &lat, &lon), 2);
        ASSERT_TRUE(LogPointInto(*doc, lot, lat, lon, time++));
    }
    CUdfFeatureRecord* feature = lot.Get();
    ASSERT_TRUE(doc->EndFeature(feature));
    app->SetStylusMode(2); // Whole Feature

    std::vector<std::wstring> whileTyping;
    int navigates = 0, routes = 0;
    CPolyline transects, outline;
    CTestDriver::OnDialog(
        IDD_NAVIGATE,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CNavigateDlg*>(w);
            if (++navigates > 1)
            {
                w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                return;
            }
            CNavAreaPage& area = dlg->m_AreaPage;
            dlg->m_TypeTabs.SelectPage(4);
            dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[3]);
            CMapControl& map = dlg->GetMap();
            map.ZoomToFeature(feature);
            CTestDriver::DispatchPending();
            map.UpdateWindow();
            ASSERT_TRUE(map.HighlightFeature(feature));
            CTestDriver::PressButton(&area, IDC_AREA_SELECT);
            ASSERT_TRUE(area.m_bAreaSet);
            outline = area.m_Area;
            ASSERT_GE(outline.GetNumPoints(), 4);
            // The south side: the two corners of the smallest northing, typed 1 cm inside.
            CBoundingBox box;
            for (int i = 0; i < outline.GetNumPoints(); ++i)
                box.Include(outline[i].x, outline[i].y);
            dlg->m_SelectTabs.SelectPage(dlg->m_nSelectTab[2]);
            const auto type = [&](double x, double y)
            {
                CString east, north;
                east.Format(L"%.6f", x * z.unitMetres);
                north.Format(L"%.6f", y * z.unitMetres + 0.01);
                CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, east);
                CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, north);
            };
            type(box.MinX(), box.MinY());
            CTestDriver::PressButton(&area, IDC_AREA_SET_START);
            type(box.MaxX(), box.MinY());
            CTestDriver::PressButton(&area, IDC_AREA_SET_END);
            ASSERT_TRUE(area.m_bStartSet && area.m_bEndSet);
            CTestDriver::PressButton(&area, IDC_AREA_LEFT);
            const size_t before = m_Messages.size();
            for (const wchar_t* text : {L"", L"1", L"10"})
                CTestDriver::SetText(&area, IDC_AREA_SPACING, text);
            whileTyping.assign(m_Messages.begin() + static_cast<std::ptrdiff_t>(before), m_Messages.end());
            transects = dlg->GetAreaRoute().GetPolyline();
            w->SendMessage(WM_COMMAND, IDOK, 0);
        },
        2);
    CTestDriver::OnDialog(IDD_NAVIGATE_ROUTE,
                          [&](CWnd* w)
                          {
                              ++routes;
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_NAVIGATE, 0);
    CTestDriver::DispatchPending();

    EXPECT_TRUE(whileTyping.empty()) << NavAreaText(whileTyping.empty() ? L"" : whileTyping.front());
    EXPECT_EQ(navigates, 2);
    EXPECT_EQ(routes, 1) << "Navigate Route did not open";
    EXPECT_FALSE(RoadToldOf(m_Messages, L"Route not set"));
    // 1 cm to 205 m at 10 m: 21 transects.
    const double unit = z.unitMetres;
    ASSERT_EQ(transects.GetNumPoints(), 42);
    for (int k = 0; k + 1 < 21; ++k)
    {
        const CPoint2D a = transects[2 * k], b = transects[2 * k + 1];
        const CPoint2D c = transects[2 * k + 2], d = transects[2 * k + 3];
        EXPECT_NEAR(NavAreaFromLine(c, a, b) * unit, 10.0, 0.001) << k;
        EXPECT_NEAR(NavAreaFromLine(d, a, b) * unit, 10.0, 0.001) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, NavigateAreaRoad,
    ::testing::Values(NavAreaZone{"StatePlane1927WashingtonNorthUsFeet", 0, L"State Plane 1927", L"NAD27",
                                  L"Washington North FIPS 4601", "EPSG:32048", kNavAreaUsFoot},
                      NavAreaZone{"Utm10NorthMetres", 1, L"UTM", L"WGS84", L"Zone 10", "EPSG:32610", 1.0}),
    [](const ::testing::TestParamInfo<NavAreaZone>& info) { return std::string(info.param.name); });
