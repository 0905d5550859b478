// A State Plane 1927 project (Texas North Central, whose grid is in US survey feet) through the
// program, with metres as the display unit: a line 100 m long shows 100 m in Length/Area, a 10 m
// buffer ring lies 10 m from its line, and the shapefile export's coordinates are the zone's, in
// US feet when those are the display unit, under a projection file that names the zone. Grid
// figures are PROJ's cs2cs for EPSG:4326 to EPSG:32038; one US survey foot is 1200/3937 m.
#include "ShellTestUtil.h"
#include "TestPaths.h"

#include "shell/CMainSettingsDlg.h"

#include "coordsys/GeodeticTransform.h"
#include "geodetic/Geodetic.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CSelectFeatureToLogDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureFile.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/AttributesRes.h"
#include "res/ExportRes.h"
#include "res/LoggingRes.h"
#include "res/MapToolsRes.h"
#include "res/ShellRes.h"

#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "ui/Controls.h"
#include "ui/Dialog.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr double kUsFoot = 1200.0 / 3937.0;

// cs2cs of one coordinate pair between two systems, in each system's own axis order.
bool Cs2cs(const char* from, const char* to, double a, double b, double& x, double& y)
{
    char command[256];
    std::snprintf(command, sizeof command, "echo '%.12f %.12f' | cs2cs -f %%.10f %s %s", a, b, from, to);
    return std::sscanf(HostCommandOutput(command).c_str(), "%lf %lf", &x, &y) == 2;
}
} // namespace

TEST_F(ShellFixture, StatePlane1927LengthBufferAndExportAreMetresOnTheGroundAndTheZonesFeet)
{
    if (!HostHasTool("cs2cs") || !HostHasTool("ogr2ogr") || !HostHasTool("gdalsrsinfo"))
        GTEST_SKIP() << "PROJ's cs2cs or GDAL's tools are not installed";
    ASSERT_NO_FATAL_FAILURE(PlaceProgramCatalogue());
    // The notices of a NAD27 zone (its datum grids are not on this host) are taken as they come.
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDOK); }, 0);
    StartFrame();
    ASSERT_TRUE(NewProject(L"sp27.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 0, L"State Plane 1927", L"NAD27", L"Texas North Central FIPS 4202");
    }
    // The zone is kept as its place in the fixed list, which names EPSG's system.
    EXPECT_EQ(GetStatePlaneZoneEpsg(0, app->m_ZoneNAD), 32038);
    app->m_Units = 0;     // metres
    app->m_AreaUnits = 0; // square metres
    app->m_CoordSys = 1;  // Northing-Easting

    // A line from A to B, 100 m (328.0833 ft US) east of it on the zone's grid.
    const double latA = 32.9, lonA = -97.0;
    double eA = 0, nA = 0;
    ASSERT_TRUE(Cs2cs("EPSG:4326", "EPSG:32038", latA, lonA, eA, nA));
    const double eB = eA + 100.0 / kUsFoot, nB = nA;
    double latB = 0, lonB = 0;
    ASSERT_TRUE(Cs2cs("EPSG:32038", "EPSG:4326", eB, nB, latB, lonB));
    const std::vector<std::pair<double, double>> grid = {{eA, nA}, {eB, nB}};
    COrvaFieldDoc* doc = app->GetActiveDoc();
    auto* line = new CUdfFeatureRecord;
    line->m_strName = L"Fence";
    line->m_nKind = UDF_KIND_LINE;
    doc->m_LogTarget.m_nMode = 0;
    ASSERT_TRUE(LogPointInto(*doc, line, latA, lonA, 1000));
    ASSERT_TRUE(LogPointInto(*doc, line, latB, lonB, 1001));
    doc->m_LogTarget.Reset();

    // Length/Area: 100 m.
    CString lengthText;
    MeasureTheOnlyFeature(lengthText, nullptr);
    std::wstring unit;
    EXPECT_NEAR(NumberAfter(lengthText, L"", unit), 100.0, 0.005) << lengthText.GetString();
    EXPECT_EQ(unit, L"m") << lengthText.GetString();

    // Create Buffer, 10 m on both sides: the ring's straight sides lie 10 m (32.8083 ft) from the
    // line on the grid.
    const CUdfFeatureRecord* buffer = BufferBothSides(line, L"10", L"Sp27.fea");
    ASSERT_NE(buffer, nullptr);
    double nearest = 1e300, farthest = 0.0;
    for (POSITION pos = buffer->m_Points.GetHeadPosition(); pos;)
    {
        const CUdfPointRecord* point = buffer->m_Points.GetNext(pos);
        double e = 0, n = 0;
        ASSERT_TRUE(Cs2cs("EPSG:4326", "EPSG:32038", point->m_dLatitude * 180.0 / M_PI,
                          point->m_dLongitude * 180.0 / M_PI, e, n));
        const double d = DistanceToPolyline(e, n, grid) * kUsFoot;
        nearest = std::min(nearest, d);
        farthest = std::max(farthest, d);
    }
    EXPECT_NEAR(nearest, 10.0, 0.001);
    EXPECT_GE(farthest, 10.0 - 0.001);
    EXPECT_LT(farthest, 10.0 * 1.03);

    // File > Export, shapefiles, Northing-Easting in US feet: the line's vertices are cs2cs's
    // figures, and the projection file names the zone in US feet.
    app->m_Units = 1; // Feet(US)
    app->WriteProfileInt(L"Persist", L"CoordSys_FileExport", 1);
    app->WriteProfileInt(L"Persist", L"ExpFmt", 3);
    CString folder;
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              folder = CTestDriver::GetText(w, IDC_FE_FOLDER);
                              CTestDriver::PressButton(w, IDC_FE_OVERWRITE);
                              CTestDriver::PressButton(w, IDC_FE_EXPORT);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    ASSERT_FALSE(folder.IsEmpty());
    std::filesystem::path prj;
    ASSERT_TRUE(DevicePath::ToHost(folder + L"sp27_Fence000.PRJ", prj));
    ASSERT_TRUE(std::filesystem::exists(prj)) << prj;
    const std::string srs = HostCommandOutput("gdalsrsinfo -o wkt1 '" + prj.string() + "'");
    EXPECT_NE(srs.find("PROJCS[\"NAD27 / Texas North Central\""), std::string::npos) << srs;
    EXPECT_NE(srs.find("0.30480060960121"), std::string::npos) << srs;
    std::filesystem::path shp = prj;
    shp.replace_extension(".SHP");
    const std::string csv =
        HostCommandOutput("ogr2ogr -f CSV /vsistdout/ -lco GEOMETRY=AS_WKT '" + shp.string() + "'");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    const size_t open = csv.find("LINESTRING (");
    ASSERT_NE(open, std::string::npos) << csv;
    ASSERT_EQ(std::sscanf(csv.c_str() + open, "LINESTRING (%lf %lf,%lf %lf)", &x1, &y1, &x2, &y2), 4) << csv;
    EXPECT_NEAR(x1, eA, 0.001) << csv;
    EXPECT_NEAR(y1, nA, 0.001) << csv;
    EXPECT_NEAR(x2, eB, 0.001) << csv;
    EXPECT_NEAR(y2, nB, 0.001) << csv;
}
