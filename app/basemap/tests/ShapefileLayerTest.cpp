// Shapefile sets written by GDAL (ogr2ogr from small GeoJSON fixtures) loaded as layers: every
// element's kind and vertices against ogrinfo's reading, every attribute value through the
// attribute table against GDAL's, null shapes that keep the numbering, holes as regions of their
// own, multipoints, PointZ, an empty set, a stale header box, a multipatch set, and latitude and
// longitude or survey-feet sets against ogr2ogr's reprojection.
#include "BasemapTestUtil.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CLayerInfoFile.h"
#include "basemap/CShpBasemapFile.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/GeodeticTransform.h"
#include "coordsys/tests/TestCoordSysServices.h"
#include "foundation/CBroadcastListener.h"
#include "foundation/NumberHelpers.h"
#include "project/COrvaFieldDoc.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace bmtest;

namespace
{
// The layer's two elements, one part each, lie where GDAL's reading of the reference set puts
// them, to 1 mm.
void ExpectPartsLike(CVectorLayer& layer, const std::wstring& reference)
{
    const auto features = OgrInfoFeatures(reference);
    ASSERT_EQ(features.size(), 2u);
    for (size_t i = 0; i < features.size(); ++i)
    {
        const auto ours = ElementParts(*layer.GetElement(static_cast<uint32_t>(i + 1)));
        ASSERT_EQ(ours.size(), 1u);
        ASSERT_EQ(ours[0].size(), features[i].parts[0].size());
        for (size_t k = 0; k < ours[0].size(); ++k)
        {
            EXPECT_NEAR(ours[0][k].first, features[i].parts[0][k].first, 0.001) << i << " " << k;
            EXPECT_NEAR(ours[0][k].second, features[i].parts[0][k].second, 0.001) << i << " " << k;
        }
    }
}

std::string Trim(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

// Loads the set and compares every element and value with ogrinfo's features.
void ExpectSameAsGdal(CVectorLayer& layer, const std::wstring& shp, const std::vector<int32_t>& kinds,
                      double scale = 1.0)
{
    const std::vector<OgrFeature> features = OgrInfoFeatures(shp);
    ASSERT_EQ(features.size(), kinds.size());
    ASSERT_EQ(layer.m_ElementCount, static_cast<int32_t>(features.size()));
    for (size_t i = 0; i < features.size(); ++i)
    {
        SCOPED_TRACE("feature " + std::to_string(i));
        const uint32_t number = static_cast<uint32_t>(i + 1);
        CBasemapElement* e = layer.GetElement(number);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetNumber(), number);
        EXPECT_EQ(e->GetKind(), kinds[i]);
        const auto ours = ElementParts(*e);
        const auto& theirs = features[i].parts;
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t p = 0; p < ours.size(); ++p)
        {
            ASSERT_EQ(ours[p].size(), theirs[p].size()) << "part " << p;
            for (size_t k = 0; k < ours[p].size(); ++k)
            {
                EXPECT_NEAR(ours[p][k].first, theirs[p][k].first * scale,
                            1e-9 * std::max(1.0, std::fabs(ours[p][k].first)));
                EXPECT_NEAR(ours[p][k].second, theirs[p][k].second * scale,
                            1e-9 * std::max(1.0, std::fabs(ours[p][k].second)));
            }
        }
        // Every value through the table equals GDAL's (numbers compared as numbers).
        for (const auto& [name, value] : features[i].values)
        {
            CString ourValue;
            ASSERT_TRUE(layer.m_AttrTable->FormatValue(ourValue, number, CString(name.c_str())));
            const std::string text = Trim(Narrow(ourValue));
            double a = 0, b = 0;
            int left = 0;
            if (ParseDouble(ourValue, a, left) && std::sscanf(value.c_str(), "%lf", &b) == 1)
                EXPECT_DOUBLE_EQ(a, b) << name;
            else
                EXPECT_EQ(text, value) << name;
        }
    }
}

bool LoadLayer(CVectorLayer& layer, const std::wstring& shp)
{
    layer.SetFullPath(shp.c_str());
    bool cancelled = false;
    const bool ok = layer.Load(cancelled);
    EXPECT_FALSE(cancelled);
    if (ok && layer.m_Loaded)
        layer.PrepareAttributeFields();
    return ok;
}
} // namespace

TEST(ShapefileLayer, PolygonsWithHolesNullShapesAndValues)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring shp = Folder("polygons") + L"p.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_polygons.geojson"));
    CVectorLayer layer;
    ASSERT_TRUE(LoadLayer(layer, shp));
    ASSERT_TRUE(layer.m_Loaded);
    // The null shape (third record) keeps its place; rings, holes included, are regions.
    ExpectSameAsGdal(
        layer, shp,
        {BM_KIND_REGION, BM_KIND_MULTIREGION, BM_KIND_EMPTY, BM_KIND_MULTIREGION, BM_KIND_REGION});
    EXPECT_EQ(layer.GetElement(2)->GetPartCount(), 2u);
    EXPECT_EQ(layer.GetElement(4)->GetPartCount(), 3u);
    EXPECT_EQ(layer.m_FeatureKind, BM_FEATURES_AREAS);
    EXPECT_EQ(layer.m_TypeName, CString(L"Polygon Shapefile"));
    EXPECT_TRUE(layer.m_Editable);
    // Table fields: text, integer and real as text and numeric types.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    EXPECT_EQ(table.GetFieldType(L"NAME"), BM_FIELD_TEXT);
    EXPECT_EQ(table.GetFieldType(L"VAL"), BM_FIELD_NUMERIC);
    EXPECT_EQ(table.GetFieldType(L"name"), 0);
    CString value;
    EXPECT_FALSE(table.FormatValue(value, 1, L"name")); // letter case counts
    EXPECT_FALSE(table.FormatValue(value, 1, L""));
    EXPECT_FALSE(table.FormatValue(value, 0, L"NAME"));
    ASSERT_TRUE(table.LoadRecord(4));
    ASSERT_EQ(table.m_CurrentRecord.size(), 3u);
    EXPECT_EQ(Trim(Narrow(table.m_CurrentRecord[0]->m_strValue)), "two");
    int32_t count = -1;
    EXPECT_TRUE(table.GetRecordCount(count));
    EXPECT_EQ(count, 5);
    // Label values answer as FormatValue does, for every record, a missing field and a record
    // past the end; a value written through the table is the label's at once.
    for (uint32_t r = 0; r <= 6; ++r)
        for (const wchar_t* field : {L"NAME", L"VAL", L"name", L""})
        {
            CString label = L"x", formatted = L"x";
            EXPECT_EQ(table.ReadLabelValue(label, r, field), table.FormatValue(formatted, r, field))
                << r << " " << Narrow(field);
            EXPECT_EQ(Narrow(label), Narrow(formatted)) << r << " " << Narrow(field);
        }
    ASSERT_TRUE(table.SetValue(1, L"NAME", L"renamed"));
    ASSERT_TRUE(table.ReadLabelValue(value, 1, L"NAME"));
    EXPECT_EQ(Trim(Narrow(value)), "renamed");
    // A value written through the table is what GDAL reads back.
    layer.Unload();
    const auto features = OgrInfoFeatures(shp);
    ASSERT_FALSE(features.empty());
    EXPECT_EQ(features[0].values[0].second, "renamed");
}

TEST(ShapefileLayer, LinesPointsMultipointsAndPointZ)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring folder = Folder("kinds");
    struct Case
    {
        const char* fixture;
        const wchar_t* name;
        std::vector<int32_t> kinds;
        int featureKind;
    };
    const Case cases[] = {
        {"bm_lines.geojson",
         L"l.shp",
         {BM_KIND_LINE, BM_KIND_EMPTY, BM_KIND_POLYLINE, BM_KIND_LINE},
         BM_FEATURES_LINES},
        {"bm_points.geojson", L"pt.shp", {BM_KIND_POINT, BM_KIND_POINT, BM_KIND_POINT}, BM_FEATURES_POINTS},
        {"bm_multipoints.geojson", L"mp.shp", {BM_KIND_MULTIPOINT, BM_KIND_MULTIPOINT}, BM_FEATURES_POINTS},
        {"bm_pointz.geojson", L"pz.shp", {BM_KIND_POINT, BM_KIND_POINT}, BM_FEATURES_POINTS},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::wstring shp = folder + c.name;
        ASSERT_TRUE(MakeShapefile(shp, c.fixture));
        CVectorLayer layer;
        ASSERT_TRUE(LoadLayer(layer, shp));
        ASSERT_TRUE(layer.m_Loaded);
        ExpectSameAsGdal(layer, shp, c.kinds);
        EXPECT_EQ(layer.m_FeatureKind, c.featureKind);
        // Multipoints and points are indexed and found by a box query over everything.
        ASSERT_TRUE(layer.BuildBlocks());
        layer.BeginQuery(layer.m_Extents);
        int found = 0;
        while (layer.GetNextQueryElement())
            ++found;
        int expected = 0;
        for (int32_t k : c.kinds)
            expected += k != BM_KIND_EMPTY;
        EXPECT_EQ(found, expected);
    }
    // The styled classes when the theme is on.
    CVectorLayer styled;
    styled.EnableTheme(true);
    ASSERT_TRUE(LoadLayer(styled, folder + L"l.shp"));
    EXPECT_EQ(styled.GetElement(1)->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_EQ(styled.GetElement(3)->GetKind(), BM_KIND_STYLED_POLYLINE);
    EXPECT_TRUE(styled.m_LoadedWithTheme);
}

TEST(ShapefileLayer, EmptySetStaleHeaderAndMultipatch)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring folder = Folder("edges");
    // An empty set: the first read is the end; the layer ends not loaded, Load true.
    ASSERT_TRUE(MakeShapefile(folder + L"e.shp", "bm_empty.geojson", "-nlt POINT"));
    {
        CShpBasemapFile driver(false);
        ASSERT_TRUE(driver.Open((folder + L"e.shp").c_str()));
        EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
        CVectorLayer layer;
        EXPECT_TRUE(LoadLayer(layer, folder + L"e.shp"));
        EXPECT_FALSE(layer.m_Loaded);
    }
    // A header box that no longer holds the records (0..5 x 0..5 of a set reaching 55 x 30).
    const std::wstring stale = folder + L"s.shp";
    ASSERT_TRUE(MakeShapefile(stale, "bm_polygons.geojson"));
    auto bytes = ReadBytes(Host(stale));
    PutLEDouble(bytes, 36, 0.0);
    PutLEDouble(bytes, 44, 0.0);
    PutLEDouble(bytes, 52, 5.0);
    PutLEDouble(bytes, 60, 5.0);
    WriteBytes(Host(stale), bytes);
    {
        CVectorLayer layer;
        ASSERT_TRUE(LoadLayer(layer, stale));
        ASSERT_TRUE(layer.BuildBlocks());
        // Every element lies inside the layer extents and in a block, so a query finds it.
        EXPECT_EQ(layer.m_Extents, CBoundingBox(0, 55, 0, 30));
        layer.BeginQuery(CBoundingBox(49, 56, 0, 6));
        CBasemapElement* e = layer.GetNextQueryElement();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetNumber(), 4u);
        CHitList hits;
        EXPECT_TRUE(layer.FindElementsNearPoint(hits, 0, 30, 0.1)); // the last polygon's apex
        ASSERT_EQ(hits.GetSize(), 1);
        EXPECT_EQ(hits.GetAt(0).element->GetNumber(), 5u);
        EXPECT_EQ(hits.GetAt(0).vertex, 1u);
    }
    // A multipatch set (shape type 31) fails the load.
    const std::wstring patch = folder + L"m.shp";
    ASSERT_TRUE(MakeShapefile(patch, "bm_polygons.geojson"));
    for (const char* ext : {".shp", ".shx"})
    {
        auto b = ReadBytes(Host(folder + L"m" + std::wstring(ext, ext + 4)));
        b[32] = 31;
        WriteBytes(Host(folder + L"m" + std::wstring(ext, ext + 4)), b);
    }
    auto main = ReadBytes(Host(patch));
    for (size_t at = 100; at + 12 <= main.size();)
    {
        const size_t content = 2 * ((size_t(main[at + 4]) << 24) | (size_t(main[at + 5]) << 16) |
                                    (size_t(main[at + 6]) << 8) | main[at + 7]);
        if (main[at + 8] != 0)
            main[at + 8] = 31;
        at += 8 + content;
    }
    WriteBytes(Host(patch), main);
    CVectorLayer layer;
    EXPECT_FALSE(LoadLayer(layer, patch));
    EXPECT_FALSE(layer.m_Loaded);
}

TEST(ShapefileLayer, LatLonSetConvertedToTheProjectZone)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring folder = Folder("wgs84");
    const std::wstring shp = folder + L"w.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_wgs84.geojson", "", true));
    const std::wstring utm = folder + L"u.shp";
    ASSERT_TRUE(MakeShapefile(utm, "bm_wgs84.geojson", "-t_srs EPSG:32632"));
    CLayerInfoFile info(shp.c_str(), false);
    CCoordSysRef setting;
    ASSERT_TRUE(info.GetCoordSys(setting)); // GDAL's .prj: GEOGCS WGS 84
    EXPECT_TRUE(setting.m_bLatLon);
    info.Close();
    CVectorLayer layer;
    ASSERT_TRUE(LoadLayer(layer, shp));
    ASSERT_TRUE(layer.m_Loaded);
    EXPECT_TRUE(layer.m_IsLatLon);
    EXPECT_FALSE(layer.m_Editable); // latitude/longitude sets are not edited
    ExpectPartsLike(layer, utm);
}

// A change of zone loads the layers held in latitude and longitude again, into the new zone, and
// leaves layers in grid coordinates as they are: the elements lie where GDAL puts the set in
// UTM zone 33 after the program moved from zone 32 to zone 33.
TEST(ShapefileLayer, ZoneChangeConvertsLatLonLayersAgain)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    struct Zone : CTestCoordSysServices
    {
        CZoneSettings settings;
        CZoneSettings GetZoneSettings() override { return settings; }
    } zone;
    zone.settings.nZoneMethod = 1;
    zone.settings.nZoneSys3D = 1;
    zone.settings.nZoneHDatum3D = 1;
    zone.settings.nZone3D = 32;
    TestCoordSysScope zoneScope(zone);
    ASSERT_TRUE(InitGeodeticParams());
    const std::wstring folder = Folder("rezone");
    const std::wstring shp = folder + L"w.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_wgs84.geojson", "", true));
    const std::wstring utm32 = folder + L"u32.shp";
    ASSERT_TRUE(MakeShapefile(utm32, "bm_wgs84.geojson", "-t_srs EPSG:32632"));
    const std::wstring utm33 = folder + L"u33.shp";
    ASSERT_TRUE(MakeShapefile(utm33, "bm_wgs84.geojson", "-t_srs EPSG:32633"));

    CBasemap basemap;
    CVectorLayer* latLon = basemap.NewLayer();
    latLon->SetFullPath(shp.c_str());
    latLon->SetShown(true);
    CVectorLayer* grid = basemap.NewLayer();
    grid->SetFullPath(utm32.c_str());
    grid->SetShown(true);
    ASSERT_TRUE(basemap.ReloadLayers());
    ASSERT_TRUE(latLon->m_Loaded && latLon->m_IsLatLon);
    ASSERT_TRUE(grid->m_Loaded && !grid->m_IsLatLon);
    ExpectPartsLike(*latLon, utm32);

    // An unchanged system (hint data 0) keeps the layers loaded as they are.
    zone.settings.nZone3D = 33;
    ASSERT_TRUE(InitGeodeticParams());
    BroadcastUpdate(HINT_COORDSYS_CHANGED, 0);
    ExpectPartsLike(*latLon, utm32);
    BroadcastUpdate(HINT_COORDSYS_CHANGED, 1);
    ASSERT_TRUE(latLon->m_Loaded);
    ExpectPartsLike(*latLon, utm33);
    ExpectPartsLike(*grid, utm32);
    EXPECT_EQ(basemap.m_LoadedCount, 2);
}

TEST(ShapefileLayer, SurveyFeetSetScaledToMetres)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring shp = Folder("feet") + L"f.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_wgs84.geojson", "-t_srs EPSG:2263", true));
    {
        CLayerInfoFile info(shp.c_str(), false);
        int32_t units = -1;
        ASSERT_TRUE(info.GetLinearUnits(units));
        EXPECT_EQ(units, 2); // "Feet(US)"
    }
    CVectorLayer layer;
    ASSERT_TRUE(LoadLayer(layer, shp));
    EXPECT_DOUBLE_EQ(layer.m_UnitsFactor, 0.3048006096012192);
    ExpectSameAsGdal(layer, shp, {BM_KIND_LINE, BM_KIND_LINE}, 0.3048006096012192);
}
