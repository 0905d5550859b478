// Automatic attribute values: the catalogue of names and kinds, the values computed when a
// feature starts, the geometry values of lines and areas placed in UTM zone 33 north (positions
// from cs2cs, lengths and areas worked out on the grid), and the text shown and parsed back.
#include "attributes/CAutoAttributeCatalog.h"

#include "coordsys/tests/TestCoordSysServices.h"
#include "coordsys/GeodeticTransform.h"
#include "project/CUdfFeatureRecord.h"
#include "project/ProjectServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace
{
// Feeds features with known corners, heights and qualities to the automatic attribute catalogue
// and compares the values it stores. Angles are written in degrees and turned to radians on the
// way into a record. Tests that measure on the grid keep a UtmGrid alive, because it installs
// process-wide services and removes them at the end. New features go through ComputeValue one
// value at a time, while features with vertices go through UpdateFeatureValues after the points
// are in their list. The last test covers the text form of a value and its way back.
const double kDeg = std::numbers::pi / 180.0;

// The settings are open to the tests, which may change the zone midway. A change takes effect once
// InitGeodeticParams has been called again.
class UtmServices : public CTestCoordSysServices
{
public:
    CZoneSettings settings;
    CZoneSettings GetZoneSettings() override { return settings; }
};

// The project's grid is UTM zone 33 north on WGS 84 for the test's lifetime.
class UtmGrid
{
public:
    // The order matters: the settings are filled in first, then the services are registered, and
    // only then does InitGeodeticParams have the zone to work from.
    UtmGrid()
    {
        services.settings.nZoneMethod = 1;
        services.settings.nZoneSys3D = 1;
        services.settings.nZoneHDatum3D = 1;
        services.settings.nZone3D = 33;
        services.settings.nZoneHem = 0;
        SetCoordSysServices(&services);
        EXPECT_TRUE(InitGeodeticParams());
        // Feature records reach the grid through this hook. Its result is passed on, so a position
        // the grid cannot take is reported as false and not as a coordinate.
        GetProjectServices().latLonToGrid =
            [](double lat, double lon, double h, double& x, double& y, double& z)
        { return LatLonToGrid(lat, lon, h, x, y, z, true); };
    }
    // Both registrations are global and outlast this object. Left in place, the services pointer
    // would lead to a destroyed member and later tests would measure in UTM.
    ~UtmGrid()
    {
        GetProjectServices().latLonToGrid = nullptr;
        SetCoordSysServices(&TestCoordSysDefaults());
    }
    UtmServices services;
};

// Grid corners (cs2cs -f %.12f EPSG:32633 EPSG:4326): A (500000, 5800000), B (500300, 5800400),
// C (500300, 5800000), D (500000, 5800400).
struct LatLon
{
    double lat, lon;
};
// A and D lie on the zone's central meridian, 15 degrees east, which is easting 500000. C has the
// same northing as A but a slightly smaller latitude, because a grid line of equal northing bends
// away from the parallel.
const LatLon A{52.350293348851, 15.000000000000};
const LatLon B{52.353889434287, 15.004404776366};
const LatLon C{52.350293266772, 15.004404418901};
const LatLon D{52.353889516376, 15.000000000000};

// The list holds plain pointers and the feature frees them, hence release(). The returned pointer
// is borrowed, for the call to UpdateFeatureValues; adding a point does not recompute anything by
// itself.
CUdfPointRecord* AddPoint(CUdfFeatureRecord& f, LatLon p, double height, int quality = 1)
{
    auto* point = MakeUdfRecord<CUdfPointRecord>().release();
    point->m_dLatitude = p.lat * kDeg;
    point->m_dLongitude = p.lon * kDeg;
    point->m_dHeight = height;
    point->m_nQuality = quality;
    point->m_nFeatureId = f.m_nId;
    f.m_Points.AddTail(point);
    return point;
}

// The value kind is left unset, so a test can see that ComputeValue fills it in. The decimals come
// from the catalogue's default for the name.
CUdfAttributeRecord* AddValue(CUdfFeatureRecord& f, const wchar_t* name)
{
    auto* a = new CUdfAttributeRecord;
    a->m_strName = name;
    a->m_nFeatureId = f.m_nId;
    a->m_nDecimals = static_cast<WORD>(CAutoAttributeCatalog::GetDefaultDecimals(name));
    f.m_Attributes.AddTail(a);
    return a;
}

// The name must have been added to the feature before, since the search result is used without a
// check. Text values are read from m_strValue instead.
double Value(const CUdfFeatureRecord& f, const wchar_t* name)
{
    return f.FindAttribute(name)->m_dValue;
}

// The index must exist. The point is freed when the holder goes out of scope at the end, so
// pointers to it kept by the caller are dead afterwards.
void RemovePoint(CUdfFeatureRecord& f, int index)
{
    // Handed to a feature of its own, which frees it as features free their points.
    POSITION pos = f.m_Points.FindIndex(index);
    CUdfOwner<CUdfFeatureRecord> holder = MakeUdfRecord<CUdfFeatureRecord>();
    holder->m_Points.AddTail(f.m_Points.GetAt(pos));
    f.m_Points.RemoveAt(pos);
}

// Returns fixed readings, with three switches to take away the view, the laser shot and the
// averaging. The readings do not change with the switches, so a catalogue that skips the question
// would store them all the same.
class FakeSources : public IAutoAttributeSources
{
public:
    bool HasActiveView() override { return view; }
    double GetLastHdop() override { return 1.25; }
    double GetLastVdop() override { return 2.5; }
    double GetLastPdop() override { return 2.8; }
    double GetLastSnr() override { return 41.5; }
    double GetLastSatellitesSeen() override { return 11; }
    double GetLastSatellitesUsed() override { return 8; }
    int GetAveragingEpochCount() override { return epochs; }
    // This is 47045.9 seconds of the day. The expected text 13:04:05 shows that the fraction is
    // cut off, not rounded up to 06.
    double GetAveragingLastEpochSeconds() override { return 13 * 3600 + 4 * 60 + 5.9; }
    // The outputs are filled in even when the result is false, so the caller has to go by the
    // result.
    bool GetPendingLaserShot(double& s, double& h, double& i) override
    {
        s = 50.0, h = 0.5, i = 0.1;
        return shot;
    }
    CTime GetCurrentTime() override { return CTime(2009, 6, 30, 14, 5, 9); }
    int GetCurrentGpsWeek() override { return 1538; }
    bool view = true;
    bool shot = true;
    int epochs = 12;
};
} // namespace

TEST(AutoAttributeCatalog, NamesKindsAndFeatureKinds)
{
    EXPECT_TRUE(CAutoAttributeCatalog::IsAutomaticName(L"Elevation"));
    EXPECT_FALSE(CAutoAttributeCatalog::IsAutomaticName(L"ELEVATION"));
    EXPECT_FALSE(CAutoAttributeCatalog::IsAutomaticName(L"elevation"));
    EXPECT_EQ(CAutoAttributeCatalog::GetId(L"Feat3DPerim"), 29);
    EXPECT_EQ(CAutoAttributeCatalog::GetValueType(L"FeatTime"), 1);
    EXPECT_EQ(CAutoAttributeCatalog::GetValueType(L"SNR"), 2);
    EXPECT_EQ(CAutoAttributeCatalog::GetDefaultDecimals(L"DMSLat"), 6);
    EXPECT_EQ(CAutoAttributeCatalog::GetDefaultDecimals(L"NumOfEpoch"), 0);
    // Points take 0-23; lines add 26-28; areas add 24, 25, 27 and 29.
    const int line[] = {26, 27, 28};
    const int area[] = {24, 25, 27, 29};
    // Runs over the 30 ids, where Feat3DPerim is the last with 29. As an example, 27 is accepted
    // for lines and areas, 28 for lines alone, and neither for points.
    for (int id = 0; id < 30; ++id)
    {
        const bool general = id <= 23;
        EXPECT_EQ(CAutoAttributeCatalog::IsValidForFeatureKind(1, id), general) << id;
        EXPECT_EQ(CAutoAttributeCatalog::IsValidForFeatureKind(2, id),
                  general || std::count(line, line + 3, id))
            << id;
        EXPECT_EQ(CAutoAttributeCatalog::IsValidForFeatureKind(3, id),
                  general || std::count(area, area + 4, id))
            << id;
        // Kind 4 accepts none of the ids, not even the general ones from 0 to 23.
        EXPECT_FALSE(CAutoAttributeCatalog::IsValidForFeatureKind(4, id));
    }
}

TEST(AutoAttributeCatalog, ValuesOfANewFeature)
{
    FakeSources sources;
    CAutoAttributeCatalog catalog(&sources);
    CUdfFeatureRecord f;
    f.m_strName = L"Hydrant";
    const wchar_t* names[] = {L"Elevation",  L"DDLat",    L"DMSLong",    L"RMS",     L"NumAvrged",
                              L"FeatName",   L"FeatTime", L"FeatMethod", L"Azimuth", L"SlopeDist",
                              L"VertAngle",  L"HOffSet",  L"Bearing",    L"HDOP",    L"SatUsed",
                              L"NumOfEpoch", L"GPSTime",  L"GPSWeek"};
    // The arguments after the feature are latitude, longitude, height, RMS, number averaged,
    // quality code and bearing. Each comes back in the checks below, angles in degrees for the
    // latitude and longitude values and in radians for the bearing.
    for (const wchar_t* n : names)
        catalog.ComputeValue(AddValue(f, n), &f, -33.5 * kDeg, 151.25 * kDeg, 12.5, 0.8, 30, 6, 1.0);
    EXPECT_DOUBLE_EQ(Value(f, L"Elevation"), 12.5);
    EXPECT_NEAR(Value(f, L"DDLat"), -33.5, 1e-12);
    EXPECT_NEAR(Value(f, L"DMSLong"), 151.15, 1e-9); // 151 degrees 15 minutes packed
    EXPECT_DOUBLE_EQ(Value(f, L"RMS"), 0.8);
    EXPECT_DOUBLE_EQ(Value(f, L"NumAvrged"), 30);
    EXPECT_EQ(f.FindAttribute(L"FeatName")->m_strValue, CString(L"Hydrant"));
    EXPECT_EQ(f.FindAttribute(L"FeatTime")->m_strValue, CString(L"14:05:09 , 06/30/2009"));
    EXPECT_EQ(f.FindAttribute(L"FeatMethod")->m_strValue, CString(L"RTK Fixed"));
    // The three laser values come from the pending shot: 0.5 is the direction and 50 the slope
    // distance. The horizontal offset is the slope distance times the cosine of the vertical angle
    // 0.1, about 49.75.
    EXPECT_DOUBLE_EQ(Value(f, L"Azimuth"), 0.5);
    EXPECT_DOUBLE_EQ(Value(f, L"SlopeDist"), 50.0);
    EXPECT_DOUBLE_EQ(Value(f, L"VertAngle"), 0.1);
    EXPECT_NEAR(Value(f, L"HOffSet"), 50.0 * std::cos(0.1), 1e-12);
    EXPECT_DOUBLE_EQ(Value(f, L"Bearing"), 1.0);
    EXPECT_DOUBLE_EQ(Value(f, L"HDOP"), 1.25);
    EXPECT_DOUBLE_EQ(Value(f, L"SatUsed"), 8);
    EXPECT_DOUBLE_EQ(Value(f, L"NumOfEpoch"), 12);
    EXPECT_EQ(f.FindAttribute(L"GPSTime")->m_strValue, CString(L"13:04:05"));
    EXPECT_DOUBLE_EQ(Value(f, L"GPSWeek"), 1538);
    EXPECT_EQ(f.FindAttribute(L"FeatTime")->m_nValueKind, 1);
    EXPECT_EQ(f.FindAttribute(L"HDOP")->m_nValueKind, 2);

    // No laser shot, no averaging control, no view.
    sources.shot = false;
    sources.epochs = 0;
    sources.view = false;
    CUdfFeatureRecord g;
    for (const wchar_t* n : {L"SlopeDist", L"HDOP", L"NumOfEpoch", L"GPSTime", L"GPSWeek", L"FeatMethod"})
        catalog.ComputeValue(AddValue(g, n), &g, 0, 0, 0, 0, 1, 12, 0);
    EXPECT_EQ(Value(g, L"SlopeDist"), 0.0);
    EXPECT_EQ(Value(g, L"HDOP"), 0.0);
    EXPECT_EQ(Value(g, L"NumOfEpoch"), 0.0);
    EXPECT_EQ(Value(g, L"GPSWeek"), 0.0);
    EXPECT_TRUE(g.FindAttribute(L"GPSTime")->m_strValue.IsEmpty());
    EXPECT_TRUE(g.FindAttribute(L"FeatMethod")->m_strValue.IsEmpty()) << "a code above 9 gives no text";
}

TEST(AutoAttributeCatalog, LineGeometryInUtmWithUnroundedHeights)
{
    UtmGrid grid;
    // No sources are given: the geometry values and the method need nothing beyond the feature's
    // own points.
    CAutoAttributeCatalog catalog;
    CUdfFeatureRecord line;
    line.m_nKind = 2;
    for (const wchar_t* n : {L"FeatLngth", L"FeatCumHeight", L"Feat3DLngth", L"Elevation", L"FeatMethod"})
        AddValue(line, n);
    // Set by hand as the first point's value. The later points have heights 10.9 and 11.8, so a
    // recomputation would show.
    line.FindAttribute(L"Elevation")->m_dValue = 10.0;
    AddPoint(line, A, 10.0, 6);
    catalog.UpdateFeatureValues(&line, line.m_Points.GetTail());
    EXPECT_EQ(Value(line, L"FeatLngth"), 0.0);
    EXPECT_EQ(line.FindAttribute(L"FeatMethod")->m_strValue, CString(L"RTK Fixed"));
    AddPoint(line, B, 10.9, 1);
    AddPoint(line, C, 11.8, 6);
    // Two points were added since the last update, and both must count. Measuring only the newest
    // leg would give 400 and not 900.
    catalog.UpdateFeatureValues(&line, line.m_Points.GetTail());
    // A-B is 300 by 400 (500), B-C 400: 900 m; the heights rise 0.9 and 0.9.
    EXPECT_NEAR(Value(line, L"FeatLngth"), 900.0, 0.01);
    // Two steps of 0.9 give 1.8. Heights rounded to whole metres first would give 2.
    EXPECT_NEAR(Value(line, L"FeatCumHeight"), 1.8, 1e-9);
    EXPECT_NEAR(Value(line, L"Feat3DLngth"), std::sqrt(900.0 * 900.0 + 1.8 * 1.8), 0.01);
    EXPECT_EQ(Value(line, L"Elevation"), 10.0) << "values of the first point are not recomputed";
    // The weak point B is in the middle and the newest point is back at quality 6, so the method
    // has to be judged over the earlier points as well.
    EXPECT_EQ(line.FindAttribute(L"FeatMethod")->m_strValue, CString(L"GPS")) << "the weakest quality";
}

TEST(AutoAttributeCatalog, AreaGeometryInUtmAfterAPointIsDeleted)
{
    UtmGrid grid;
    CAutoAttributeCatalog catalog;
    CUdfFeatureRecord area;
    area.m_nKind = 3;
    for (const wchar_t* n : {L"FeatArea", L"FeatPerim", L"Feat3DPerim", L"FeatCumHeight", L"FeatMethod"})
        AddValue(area, n);
    area.FindAttribute(L"FeatMethod")->m_strValue = L"Corrected GPS";
    // The corners are added in walking order A, C, B, D. In the order A, B, C, D the sides would
    // cross and the area would not be that of the rectangle.
    AddPoint(area, A, 100.0, 5);
    AddPoint(area, C, 100.0, 5);
    AddPoint(area, B, 103.0, 5);
    AddPoint(area, D, 103.0, 5);
    catalog.UpdateFeatureValues(&area, nullptr);
    // The 300 by 400 rectangle.
    EXPECT_NEAR(Value(area, L"FeatArea"), 120000.0, 1.0);
    EXPECT_NEAR(Value(area, L"FeatPerim"), 1400.0, 0.01);
    // The height sum runs along the open chain, 0 + 3 + 0 = 3. The 3D perimeter also takes the
    // closing leg from D down to A, which makes 6, and combines total length and total height in
    // one root.
    EXPECT_NEAR(Value(area, L"FeatCumHeight"), 3.0, 1e-9);
    EXPECT_NEAR(Value(area, L"Feat3DPerim"), std::sqrt(1400.0 * 1400.0 + 6.0 * 6.0), 0.01);
    // Without D the triangle A, C, B: half the rectangle, sides 300, 400 and 500.
    RemovePoint(area, 3);
    catalog.UpdateFeatureValues(&area, nullptr);
    EXPECT_NEAR(Value(area, L"FeatArea"), 60000.0, 1.0);
    EXPECT_NEAR(Value(area, L"FeatPerim"), 1200.0, 0.01);
    EXPECT_EQ(area.FindAttribute(L"FeatMethod")->m_strValue, CString(L"Corrected GPS"))
        << "without a point the method stays";
}

// A vertex that the grid cannot take (cs2cs from EPSG:4326 to EPSG:32633 gives "* *" for 0 N
// 105 E, 90 degrees from the zone's meridian) is left out of the values measured on the grid, as
// the feature record leaves it out of its measures (Find and the scripts read those): a vertex
// logged after it counts, and the stored values are the record's. Its height still counts.
TEST(AutoAttributeCatalog, VertexOutsideTheGridIsLeftOutAsTheFeatureRecordLeavesItOut)
{
    UtmGrid grid;
    CAutoAttributeCatalog catalog;
    CUdfFeatureRecord area;
    area.m_nKind = 3;
    for (const wchar_t* n : {L"FeatArea", L"FeatPerim", L"Feat3DPerim", L"FeatCumHeight"})
        AddValue(area, n);
    AddPoint(area, A, 100.0);
    AddPoint(area, C, 100.0);
    AddPoint(area, B, 103.0);
    catalog.UpdateFeatureValues(&area, area.m_Points.GetTail());
    // An assertion, because the checks after the stray vertex mean nothing unless the triangle was
    // right to begin with.
    ASSERT_NEAR(Value(area, L"FeatArea"), 60000.0, 1.0);

    AddPoint(area, {0.0, 105.0}, 110.0);
    catalog.UpdateFeatureValues(&area, area.m_Points.GetTail());
    EXPECT_NEAR(Value(area, L"FeatArea"), 60000.0, 1.0);
    EXPECT_NEAR(Value(area, L"FeatPerim"), 1200.0, 0.01);
    // Height steps 0, 3 and 7.
    EXPECT_NEAR(Value(area, L"FeatCumHeight"), 10.0, 1e-9);

    // D after the stray vertex closes the 300 by 400 rectangle A, C, B, D.
    AddPoint(area, D, 103.0);
    catalog.UpdateFeatureValues(&area, area.m_Points.GetTail());
    EXPECT_NEAR(Value(area, L"FeatArea"), 120000.0, 1.0);
    EXPECT_NEAR(Value(area, L"FeatPerim"), 1400.0, 0.01);
    // The steps are 0, 3, 7 and 7, since the height goes from 103 up to 110 and back. The stray
    // vertex is absent from the area yet present in this sum.
    EXPECT_NEAR(Value(area, L"FeatCumHeight"), 17.0, 1e-9);
    // These comparisons are exact, without a tolerance: the catalogue and the record must arrive
    // at the same bits, or a search and a stored value could disagree.
    EXPECT_EQ(Value(area, L"FeatArea"), area.GetArea());
    EXPECT_EQ(Value(area, L"FeatPerim"), area.GetLength(true));
    EXPECT_EQ(Value(area, L"Feat3DPerim"), area.Get3DLength(true));
    EXPECT_EQ(Value(area, L"FeatCumHeight"), area.GetVerticalLength(false));
}

// The geometry values are kept up as points are appended; whatever else happens to the vertices
// (moved in place, deleted, inserted, replaced, another feature measured in between, a change of
// zone, a vertex off the grid), every value stays the feature record's own computation over all of
// its points, to the last bit.
TEST(AutoAttributeCatalog, GeometryFollowsEveryChangeOfTheVertices)
{
    UtmGrid grid;
    CAutoAttributeCatalog catalog;
    CUdfFeatureRecord f, other;
    // Different ids keep the two features apart for the catalogue, which measures one and then the
    // other further down.
    f.m_nId = CFeatureId(1);
    other.m_nId = CFeatureId(2);
    const wchar_t* const names[] = {L"FeatArea",      L"FeatPerim",   L"FeatLngth",
                                    L"FeatCumHeight", L"Feat3DLngth", L"Feat3DPerim"};
    for (const wchar_t* n : names)
    {
        AddValue(f, n);
        AddValue(other, n);
    }
    // Counts over the whole test and not per call, so that a later append continues the walk where
    // the previous one stopped.
    int appended = 0;
    // A winding walk north-east of A, about 7 m a point, the height going up and down.
    auto append = [&](int count)
    {
        for (int i = 0; i < count; ++i, ++appended)
        {
            const LatLon p{A.lat + appended * 4e-5 + 1e-5 * std::sin(appended * 0.7),
                           A.lon + appended * 6e-5 + 2e-5 * std::cos(appended * 1.3)};
            catalog.UpdateFeatureValues(&f, AddPoint(f, p, 100.0 + 3.7 * std::sin(appended * 0.3)));
        }
    };
    // Most of the edits change the vertices directly and leave the stored values behind, so the
    // update comes first. An empty list has no tail to pass, hence the null. The comparisons are
    // exact.
    auto expectFullComputation = [&](const char* step)
    {
        SCOPED_TRACE(step);
        catalog.UpdateFeatureValues(&f, f.m_Points.IsEmpty() ? nullptr : f.m_Points.GetTail());
        EXPECT_EQ(Value(f, L"FeatArea"), f.GetArea());
        EXPECT_EQ(Value(f, L"FeatPerim"), f.GetLength(true));
        EXPECT_EQ(Value(f, L"FeatLngth"), f.GetLength(false));
        EXPECT_EQ(Value(f, L"FeatCumHeight"), f.GetVerticalLength(false));
        EXPECT_EQ(Value(f, L"Feat3DLngth"), f.Get3DLength(false));
        EXPECT_EQ(Value(f, L"Feat3DPerim"), f.Get3DLength(true));
    };
    auto point = [&](int index) { return f.m_Points.GetAt(f.m_Points.FindIndex(index)); };

    // The steps share one feature and depend on their order: indices 57, 120 and 80 need the 200
    // points appended before. The count then goes to 199 by the deletion, 200 by the insertion,
    // 203 and 208 by appending, and back to 1.
    const struct
    {
        const char* step;
        std::function<void()> edit;
    } steps[] = {
        {"one point", [&] { append(1); }},
        {"two points", [&] { append(1); }},
        {"200 points appended one by one", [&] { append(198); }},
        {"a middle vertex moved in place", [&] { point(57)->m_dLatitude += 3e-5; }},
        {"a middle height changed", [&] { point(120)->m_dHeight -= 2.5; }},
        {"a middle vertex deleted", [&] { RemovePoint(f, 80); }},
        {"the last vertex replaced by one elsewhere",
         [&]
         {
             // The number of points is the same afterwards, so a change that is recognised by the
             // count alone would be missed.
             RemovePoint(f, static_cast<int>(f.m_Points.GetCount()) - 1);
             AddPoint(f, B, 90.0);
         }},
        {"the last vertex moved in place",
         [&] { point(static_cast<int>(f.m_Points.GetCount()) - 1)->m_dLongitude -= 1e-4; }},
        {"a vertex inserted at the head",
         [&]
         {
             // Built by hand because AddPoint appends at the tail. The new head shifts the index
             // of each later vertex by one and adds a leg in front.
             auto* p = MakeUdfRecord<CUdfPointRecord>().release();
             p->m_dLatitude = C.lat * kDeg;
             p->m_dLongitude = C.lon * kDeg;
             p->m_dHeight = 95.0;
             f.m_Points.AddHead(p);
         }},
        {"another feature measured in between",
         [&]
         {
             AddPoint(other, A, 0.0);
             AddPoint(other, D, 1.0);
             // The 400 m from A to D belong to the other feature. The three points appended next
             // must continue from this feature's own sums.
             catalog.UpdateFeatureValues(&other, other.m_Points.GetTail());
             EXPECT_NEAR(Value(other, L"FeatLngth"), 400.0, 0.01);
             append(3);
         }},
        {"the zone changed to 34",
         [&]
         {
             // No vertex is touched here, yet the grid position of each one changes, so sums
             // carried over from zone 33 would be wrong.
             grid.services.settings.nZone3D = 34;
             EXPECT_TRUE(InitGeodeticParams());
         }},
        {"appended in the new zone", [&] { append(5); }},
        {"cut back to one point",
         [&]
         {
             // Index 1 is removed repeatedly, so the head stays and the rest go one after the
             // other from the front.
             while (f.m_Points.GetCount() > 1)
                 RemovePoint(f, 1);
         }},
        {"appended again", [&] { append(4); }},
        {"a vertex off the grid",
         [&] {
             // Goes past the append helper, whose walk stays near A. The next step then checks
             // that a leg is measured to the vertex before the stray one.
             catalog.UpdateFeatureValues(&f, AddPoint(f, {0.0, 105.0}, 120.0));
         }},
        {"appended behind it", [&] { append(3); }},
    };
    for (const auto& s : steps)
    {
        s.edit();
        expectFullComputation(s.step);
    }
}

TEST(AutoAttributeCatalog, MethodIsTheWeakestQualityAndCodesAbove9Freeze)
{
    CAutoAttributeCatalog catalog;
    CUdfFeatureRecord f;
    AddValue(f, L"FeatMethod");
    AddPoint(f, A, 0, 6);                         // RTK Fixed
    AddPoint(f, B, 0, 2);                         // Corrected GPS
    // Quality 9 is the weakest of 6, 2 and 9, while in the line test 1 was weaker than 6. The code
    // number is therefore not the rank.
    CUdfPointRecord* last = AddPoint(f, C, 0, 9); // WAAS
    catalog.UpdateFeatureValues(&f, last);
    EXPECT_EQ(f.FindAttribute(L"FeatMethod")->m_strValue, CString(L"WAAS"));
    catalog.UpdateFeatureValues(&f, AddPoint(f, D, 0, 10));
    EXPECT_EQ(f.FindAttribute(L"FeatMethod")->m_strValue, CString(L"WAAS"));
    // The point with code 10 is still in the list, so a newer point with a usable code does not
    // bring the method back to life.
    catalog.UpdateFeatureValues(&f, AddPoint(f, D, 0, 1));
    EXPECT_EQ(f.FindAttribute(L"FeatMethod")->m_strValue, CString(L"WAAS")) << "frozen while the point stays";
}

TEST(AutoAttributeCatalog, DisplayAndEntryRoundTrip)
{
    CAutoAttributeCatalog catalog;
    CUdfAttributeRecord r;
    // Azimuth: 30 degrees 15 minutes as a mathematical angle shows as 30.150000 and parses back.
    r.m_strName = L"Azimuth";
    // The stored angle is 90 - 30.25 = 59.75 degrees, counted from the east axis. Display turns it
    // back to 30.25 from north and packs 15 minutes as .15, giving 30.150000.
    r.m_dValue = std::numbers::pi / 2 - (30.0 + 15.0 / 60.0) * kDeg;
    const CString az = catalog.FormatValue(&r, true);
    EXPECT_EQ(az, CString(L"30.150000"));
    EXPECT_NEAR(catalog.ParseValue(az, L"Azimuth"), r.m_dValue, 1e-9);
    // VertAngle is stored in radians: 5 degrees 30 minutes shows as 5.300000 and parses back.
    r.m_strName = L"VertAngle";
    // Unlike the azimuth this angle is not turned from the axis, just converted: 5.5 degrees is 5
    // degrees 30 minutes, packed as 5.30.
    r.m_dValue = 5.5 * kDeg;
    const CString va = catalog.FormatValue(&r, true);
    EXPECT_EQ(va, CString(L"5.300000"));
    EXPECT_NEAR(catalog.ParseValue(va, L"VertAngle"), 5.5 * kDeg, 1e-9);
    r.m_dValue = -5.5 * kDeg;
    // The sign must survive the packing and apply to degrees and minutes together, so that -5.3
    // comes back as -5.5 degrees.
    EXPECT_NEAR(catalog.ParseValue(catalog.FormatValue(&r, true), L"VertAngle"), -5.5 * kDeg, 1e-9);
    // Whole numbers, texts, and ids without a number.
    r.m_strName = L"SatUsed";
    // The fraction is cut off and not rounded, since 7.9 would otherwise show as 8.
    r.m_dValue = 7.9;
    EXPECT_EQ(catalog.FormatValue(&r, true), CString(L"7"));
    r.m_strName = L"FeatName";
    // The record still holds the number 7.9 from before. The name selects the text, so that
    // leftover must not appear.
    r.m_strValue = L"Pole";
    EXPECT_EQ(catalog.FormatValue(&r, false), CString(L"Pole"));
    EXPECT_EQ(catalog.ParseValue(L"Pole", L"FeatName"), 0.0);
    // Text that is not a number gives 0 and no error, so a caller cannot tell it from an entered
    // zero.
    EXPECT_EQ(catalog.ParseValue(L"abc", L"HDOP"), 0.0);
    EXPECT_EQ(catalog.ParseValue(L"2.5", L"HDOP"), 2.5);
}
