// The zone has one owner, the program's settings: a zone change in Settings moves every logged
// point and the basemap's latitude/longitude layers to their places in the new zone, the next point
// continues the same line there, and a project opens in the zone it was made in. Grid
// positions by PROJ's cs2cs, EPSG:4326 to 32633 and 32634.
#include "ShellTestUtil.h"

#include "shell/CMainSettingsDlg.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

#include "core/DevicePath.h"

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

namespace
{
// The map's grid positions of a logged feature's points.
std::vector<std::pair<double, double>> MapPositions(std::uint32_t featureId)
{
    std::vector<std::pair<double, double>> xy;
    if (CFeatureDrawEntry* entry = CMapControl::FindDrawEntry(CFeatureId(featureId)))
        for (const CDrawPosition& p : entry->m_positions)
            xy.emplace_back(p.m_X, p.m_Y);
    return xy;
}
} // namespace

TEST_F(ShellFixture, ZoneChangeReprojectsTheLoggedLine)
{
    StartFrame();
    ASSERT_TRUE(NewProject(L"zones.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = L"Track";
    feature->m_nKind = 2;
    const double points[3][2] = {{48.2, 16.37}, {48.201, 16.371}, {48.2015, 16.372}};
    auto log = [&](int i) { ASSERT_TRUE(LogPointInto(*doc, feature, points[i][0], points[i][1], 1000 + i)); };
    doc->m_LogTarget.m_nMode = 0;
    log(0);
    log(1);
    const std::uint32_t id = feature->GetId().Value();
    auto before = MapPositions(id);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0].first, 601799.1458, 0.001);
    EXPECT_NEAR(before[0].second, 5339437.1538, 0.001);

    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 34");
    }
    log(2);
    const double zone34[3][2] = {
        {156001.4863, 5348901.8976}, {156082.4725, 5349008.5227}, {156160.1032, 5349059.5943}};
    auto after = MapPositions(id);
    ASSERT_EQ(after.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(after[i].first, zone34[i][0], 0.001) << i;
        EXPECT_NEAR(after[i].second, zone34[i][1], 0.001) << i;
    }
}

// A project made in zone 33 and opened while the program works in zone 10 brings its zone with it:
// the settings name zone 33 again and the map shows its points where cs2cs puts them in zone 33
// (EPSG:4326 to 32633), not in zone 10.
TEST_F(ShellFixture, AProjectOfAnotherZoneOpensInItsOwnZone)
{
    StartFrame();
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    const int zone33 = app->m_Zone3D;
    ASSERT_TRUE(NewProject(L"zone33.udf"));
    COrvaFieldDoc* doc = app->GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    CLogFeature feature(MakeUdfRecord<CUdfFeatureRecord>());
    feature->m_strName = L"Track";
    feature->m_nKind = 2;
    const double points[2][2] = {{48.2, 16.37}, {48.201, 16.371}};
    doc->m_LogTarget.m_nMode = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(LogPointInto(*doc, feature, points[i][0], points[i][1], 1000 + i));
    const std::uint32_t id = feature->GetId().Value();
    EXPECT_TRUE(doc->m_UdfFile.Close());

    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
    }
    ASSERT_NE(app->m_Zone3D, zone33);
    ASSERT_TRUE(app->OpenProjectFile(L"zone33.udf"));
    EXPECT_EQ(app->m_ZoneMethod, 1);
    EXPECT_EQ(app->m_Zone3D, zone33);
    const double zone33xy[2][2] = {{601799.1458, 5339437.1538}, {601871.4671, 5339549.6252}};
    const auto shown = MapPositions(id);
    ASSERT_EQ(shown.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(shown[i].first, zone33xy[i][0], 0.001) << i;
        EXPECT_NEAR(shown[i].second, zone33xy[i][1], 0.001) << i;
    }
}

// The basemap view follows a zone change too: a layer stored in latitude and longitude (a
// shapefile that ogr2ogr wrote from GeoJSON, with its WGS 84 .prj) shows its point where cs2cs puts
// it in zone 33, and after the change to zone 34 in Settings where cs2cs puts it there.
TEST_F(ShellFixture, ZoneChangeReprojectsTheBasemapLayers)
{
    if (std::system("ogr2ogr --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogr2ogr is missing";
    StartFrame();
    ASSERT_TRUE(NewProject(L"zonemap.udf"));
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 33");
    }
    std::filesystem::path root;
    ASSERT_TRUE(DevicePath::ToHost(L"\\", root));
    std::ofstream(root / "mark.geojson")
        << R"({"type":"FeatureCollection","features":[{"type":"Feature",)"
           R"("properties":{},"geometry":{"type":"Point","coordinates":[16.37,48.2]}}]})";
    const std::string convert = "ogr2ogr -f \"ESRI Shapefile\" \"" + (root / "mark.shp").string() + "\" \"" +
                                (root / "mark.geojson").string() + "\"";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    CBasemap* basemap = CBasemap::GetApp();
    ASSERT_NE(basemap, nullptr);
    CVectorLayer* layer = basemap->NewLayer();
    layer->SetFullPath(L"\\mark.shp");
    layer->SetShown(true);
    basemap->SetVisible(true);
    ASSERT_TRUE(basemap->ReloadLayers());
    ASSERT_TRUE(layer->m_Loaded && layer->m_IsLatLon);
    auto shown = [&]
    {
        CBasemapVertex v;
        layer->GetElement(1)->GetPoint(0, v);
        return v.m_Point;
    };
    EXPECT_NEAR(shown().x, 601799.1458, 0.001);
    EXPECT_NEAR(shown().y, 5339437.1538, 0.001);
    {
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 34");
    }
    ASSERT_TRUE(layer->m_Loaded);
    EXPECT_NEAR(shown().x, 156001.4863, 0.001);
    EXPECT_NEAR(shown().y, 5348901.8976, 0.001);
}
