// A layer that an older version of the program described in its ".dat" record (in the program
// folder's "dat" folder): added in Map Layers, it takes the record's coordinate system. Grid
// positions are PROJ's cs2cs figures (WGS 84 to UTM zone 33).
#include "BasemapRoad.h"

#include "foundation/FileHelpers.h"

#include <cstring>
#include <fstream>

// A trail in degrees (a shapefile without a projection file) whose old record says "Decimal
// Lat-Lon": in a UTM zone 33 project it is read as latitude and longitude and lies where its
// ends are in zone 33.
TEST_F(BasemapRoad, ALayerDescribedByAnOldRecordTakesItsCoordinateSystem)
{
    if (!RoadHaveTool("ogr2ogr"))
        GTEST_SKIP() << "GDAL's ogr2ogr is not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"oldrecord.udf"));
    ASSERT_TRUE(
        MakeShapefile(app->m_DataFolder + L"oldtrail.shp",
                      R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"N":1},)"
                      R"("geometry":{"type":"LineString","coordinates":[[16.37,48.2],[16.372,48.201]]}}]})"));
    // The 216-byte record: version 1, no units name, the description at byte 92.
    const std::string folder = HostPath(GetProgramFolder()) + "/dat";
    std::filesystem::create_directories(folder);
    std::vector<char> record(216, 0);
    record[0] = 1;
    const char description[] = "Decimal Lat-Lon";
    std::memcpy(&record[92], description, sizeof description - 1);
    std::ofstream(folder + "/oldtrail_shp.dat", std::ios::binary).write(record.data(), 216);

    OpenMapLayers([](CMapLayersDlg* d) { RoadChooseFile(d, IDC_ML_ADD, L"oldtrail.shp"); });
    CVectorLayer* trail = nullptr;
    for (CVectorLayer* layer : m_Basemap->GetLayers())
        if (layer->m_FileName.CompareNoCase(L"oldtrail.shp") == 0)
            trail = layer;
    ASSERT_NE(trail, nullptr);
    ASSERT_TRUE(trail->m_Loaded);
    EXPECT_TRUE(trail->m_IsLatLon);
    const CBoundingBox& box = trail->GetExtents();
    EXPECT_NEAR(box.MinX(), 601799.1458, 0.5);
    EXPECT_NEAR(box.MinY(), 5339437.1538, 0.5);
    EXPECT_NEAR(box.MaxX(), 601945.7701, 0.5);
    EXPECT_NEAR(box.MaxY(), 5339550.9514, 0.5);
    std::filesystem::remove(folder + "/oldtrail_shp.dat");
}
