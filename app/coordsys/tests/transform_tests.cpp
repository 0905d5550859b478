// The program-wide transformation records and the conversions built on them.
#include "coordsys/tests/TestCoordSysServices.h"
#include "coordsys/GeodeticTransform.h"
#include "geometry/CPoint2D.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>
#include <numbers>

namespace
{
const double kDeg = std::numbers::pi / 180.0;

std::wstring Text(const char16_t* field)
{
    std::wstring w;
    for (int i = 0; i < 260 && field[i]; ++i)
        w.push_back(static_cast<wchar_t>(field[i]));
    return w;
}

class CFakeServices : public CTestCoordSysServices
{
public:
    CZoneSettings settings;
    std::vector<CString> warnings;
    std::vector<UINT> ids;
    std::vector<CString> texts;
    int answer = 0;
    int invalidations = 0;
    bool convertDuringWarning = false;
    bool nestedOk = false;
    CZoneSettings GetZoneSettings() override { return settings; }
    void InvalidateAllProjections() override { ++invalidations; }
    void ShowMessage(const CString& text, UINT) override { texts.push_back(text); }
    void ShowMessageId(UINT id, UINT flags) override
    {
        ids.push_back(id);
        EXPECT_EQ(flags, 0x30u);
    }
    int ShowMessageDontAsk(const CString& text, int checkBox, UINT, const CString&, const CString&) override
    {
        EXPECT_EQ(checkBox, 1);
        warnings.push_back(text);
        if (convertDuringWarning)
        {
            // A redraw while the box is up converts another position.
            double e, n, h;
            nestedOk = LatLonToGrid(52.0 * kDeg, 13.0 * kDeg, 0, e, n, h, true);
        }
        return answer;
    }
};

class Transform : public ::testing::Test
{
protected:
    CFakeServices services;
    void SetUp() override
    {
        services.settings.strAppDir = L"\\Program Files\\App\\";
        services.settings.strFileDir = L"\\My Documents\\";
        services.settings.strZoneName = L"Site.zon";
        SetCoordSysServices(&services);
    }
    void TearDown() override
    {
        // A warning still waiting opens with the services it was posted under.
        CTestDriver::DispatchPending();
        SetCoordSysServices(&TestCoordSysDefaults());
        AutoZoneWarning = true;
    }
    void Use(int method, int sys, int datum, int zone, int hem = 0)
    {
        CZoneSettings& s = services.settings;
        s.nZoneMethod = method;
        (method == 0 ? s.nZoneSysNAD : s.nZoneSys3D) = sys;
        (method == 0 ? s.nZoneHDatumNAD : s.nZoneHDatum3D) = datum;
        (method == 0 ? s.nZoneNAD : s.nZone3D) = zone;
        s.nZoneHem = hem;
        ASSERT_TRUE(InitGeodeticParams());
    }
};
} // namespace

TEST_F(Transform, InitFillsBothRecords)
{
    Use(1, 1, 1, 33, 1);
    const Input_Trans_Params& f = ForwardTransParams;
    const Input_Trans_Params& i = InverseTransParams;
    EXPECT_EQ(f.InMethod, 1);
    EXPECT_EQ(f.InCoordSys, GetGeodeticIndex(1));
    EXPECT_EQ(f.InHDatum, 1);
    EXPECT_EQ(f.InZone, -1);
    EXPECT_EQ(f.OutCoordSys, 1);
    EXPECT_EQ(f.OutZone, 33);
    EXPECT_EQ(i.InZone, -33); // southern hemisphere, method 1
    EXPECT_EQ(i.OutCoordSys, 0);
    EXPECT_EQ(i.OutHDatum, 1);
    EXPECT_EQ(i.OutZone, -1);
    EXPECT_EQ(Text(f.OutFile), L"\\My Documents\\Site.zon");
    EXPECT_EQ(Text(i.InFile), Text(f.OutFile));
    EXPECT_EQ(Text(f.DataDir), L"\\Program Files\\App\\GeoData\\");
    EXPECT_EQ(Text(i.DataDir), Text(f.DataDir));
    EXPECT_EQ(services.invalidations, 1);
    EXPECT_EQ(AutoUtmZone, 0);

    // The inverse record's system shift and the hemisphere rule.
    struct
    {
        int method, sys, inverse;
    } rows[] = {{1, 1, 1}, {1, 2, 3}, {1, 3, 4}, {0, 3, 3}, {0, 4, 5}, {0, 1, 1}};
    for (auto& r : rows)
    {
        Use(r.method, r.sys, 1, 5, 1);
        EXPECT_EQ(InverseTransParams.InCoordSys, r.inverse) << r.method << " " << r.sys;
        EXPECT_EQ(InverseTransParams.InZone, r.method == 0 ? 5 : -5);
        EXPECT_EQ(ForwardTransParams.OutZone, 5);
        EXPECT_EQ(ForwardTransParams.InHDatum, r.method == 0 ? 3 : 1);
    }
}

TEST_F(Transform, MissingGridFilesWarnForNad27Only)
{
    Use(0, 1, 0, 17);
    ASSERT_EQ(services.ids.size(), 1u);
    EXPECT_EQ(services.ids[0], 32987u);
    services.ids.clear();
    Use(0, 1, 1, 17);
    EXPECT_TRUE(services.ids.empty());
}

// A NAD27 zone on a host without the NAD27/NAD83 grid: the first conversion says which grid is
// missing, once.
TEST_F(Transform, MissingDatumGridSaidOnce)
{
    // The data folder is the program folder's GeoData; a fresh one per run, so the grid is named
    // again whatever ran before in this process.
    services.settings.strAppDir.Format(L"\\Grids%d", static_cast<int>(::getpid()));
    Use(0, 1, 0, 101); // State Plane 1927, Texas North Central
    double e, n, h;
    ASSERT_TRUE(LatLonToGrid(32.9, -97.0, 0, e, n, h, false));
    // Posted: it opens once the code that converted has returned to the message loop.
    EXPECT_TRUE(services.texts.empty());
    CTestDriver::DispatchPending();
    ASSERT_TRUE(LatLonToGrid(32.95, -97.1, 0, e, n, h, false));
    CTestDriver::DispatchPending();
    ASSERT_EQ(services.texts.size(), 1u);
    EXPECT_GE(services.texts[0].Find(L"us_noaa_conus.tif"), 0) << services.texts[0].GetString();
}

TEST_F(Transform, RoundTripAndFailureLeavesOutputs)
{
    Use(1, 1, 1, 33);
    double e = -1, n = -1, h = -1;
    ASSERT_TRUE(LatLonToGrid(52.5, 13.4, 34.0, e, n, h, false));
    EXPECT_NEAR(e, 391000, 1000); // Berlin in UTM 33
    EXPECT_NEAR(n, 5818000, 1000);
    double lat = 0, lon = 0, hh = 0;
    ASSERT_TRUE(GridToLatLon(e, n, h, lat, lon, hh, false));
    EXPECT_NEAR(lat, 52.5, 1e-8);
    EXPECT_NEAR(lon, 13.4, 1e-8);
    ASSERT_TRUE(GridToLatLon(e, n, h, lat, lon, hh, true));
    EXPECT_NEAR(lat, 52.5 * kDeg, 1e-10);
    CPoint2D p(13.4, 52.5);
    ASSERT_TRUE(LatLonPointToGrid(p));
    EXPECT_NEAR(p.x, e, 1e-6);

    Use(1, 1, 1, 70); // no such zone: the library refuses
    e = n = h = 7;
    EXPECT_FALSE(LatLonToGrid(52.5, 13.4, 0, e, n, h, false));
    EXPECT_EQ(e, 7);
    EXPECT_EQ(n, 7);
    double la = 1, lo = 2, he = 3;
    EXPECT_FALSE(SideshotLatLon(la, lo, he, 0.0, 10.0));
    EXPECT_EQ(la, 1);
}

TEST_F(Transform, AutomaticZoneWarnsOnceTheHandlerThatConvertedHasReturned)
{
    Use(1, 1, 1, 0);
    double e, n, h;
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 0, e, n, h, false)); // zone 33
    EXPECT_EQ(AutoUtmZone, 33);
    EXPECT_TRUE(services.warnings.empty());
    services.convertDuringWarning = true;
    // The conversion that finds the second zone returns; the warning waits in the queue, and
    // more conversions that find two zones meanwhile add no second warning.
    ASSERT_TRUE(LatLonToGrid(52.0, 11.0, 0, e, n, h, false)); // zone 32
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 0, e, n, h, false));
    EXPECT_TRUE(services.warnings.empty());
    CTestDriver::DispatchPending();
    ASSERT_EQ(services.warnings.size(), 1u);
    // Lower zone first; a conversion during the box works and does not warn again.
    EXPECT_NE(services.warnings[0].Find(L"\"Zone 32\",\"Zone 33\"."), -1);
    EXPECT_TRUE(services.nestedOk);
    CTestDriver::DispatchPending();
    EXPECT_EQ(services.warnings.size(), 1u);
    services.convertDuringWarning = false;
    ASSERT_TRUE(LatLonToGrid(52.0, 11.0, 0, e, n, h, false));
    EXPECT_EQ(AutoUtmZone, 32);
    EXPECT_EQ(InverseTransParams.InZone, 32);
    CTestDriver::DispatchPending();
    size_t before = services.warnings.size();
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 0, e, n, h, false));
    CTestDriver::DispatchPending();
    ASSERT_EQ(services.warnings.size(), before + 1);
    EXPECT_NE(services.warnings.back().Find(L"\"Zone 32\",\"Zone 33\"."), -1);
    // The grid position of the last conversion is that of zone 33.
    double lat, lon, hh;
    ASSERT_TRUE(GridToLatLon(e, n, h, lat, lon, hh, false));
    EXPECT_NEAR(lon, 13.0, 1e-8);
    services.answer = -1; // box ticked: no more warnings
    ASSERT_TRUE(LatLonToGrid(52.0, 11.0, 0, e, n, h, false));
    CTestDriver::DispatchPending();
    EXPECT_FALSE(AutoZoneWarning);
    before = services.warnings.size();
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 0, e, n, h, false));
    CTestDriver::DispatchPending();
    EXPECT_EQ(services.warnings.size(), before);
    // A new settings run starts over without a warning.
    AutoZoneWarning = true;
    Use(1, 1, 1, 0);
    EXPECT_EQ(AutoUtmZone, 0);
    ASSERT_TRUE(LatLonToGrid(52.0, 11.0, 0, e, n, h, false));
    EXPECT_EQ(services.warnings.size(), before);
}

// A position never set (latitude and longitude 0, zone 31) among data in zone 33 is converted
// but neither warns nor becomes the zone in use, before or after the data's first position.
TEST_F(Transform, AnUnsetPositionDoesNotChooseTheAutomaticZone)
{
    Use(1, 1, 1, 0);
    double e = 0, n = 0, h = 0;
    ASSERT_TRUE(LatLonToGrid(0.0, 0.0, 0, e, n, h, false));
    EXPECT_EQ(AutoUtmZone, 0);
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 0, e, n, h, false)); // zone 33
    const double dataEasting = e, dataNorthing = n;
    ASSERT_TRUE(LatLonToGrid(0.0, 0.0, 0, e, n, h, true));
    EXPECT_EQ(AutoUtmZone, 33);
    EXPECT_EQ(InverseTransParams.InZone, 33);
    EXPECT_TRUE(services.warnings.empty());
    // Grid values still go back to the data's positions in zone 33.
    double lat = 0, lon = 0, hh = 0;
    ASSERT_TRUE(GridToLatLon(dataEasting, dataNorthing, 0, lat, lon, hh, false));
    EXPECT_NEAR(lat, 52.0, 1e-8);
    EXPECT_NEAR(lon, 13.0, 1e-8);
    // A real position in another zone still warns.
    ASSERT_TRUE(LatLonToGrid(52.0, 11.0, 0, e, n, h, false));
    CTestDriver::DispatchPending();
    EXPECT_EQ(services.warnings.size(), 1u);
}

TEST_F(Transform, BearingsSideshotsAndScale)
{
    Use(1, 1, 1, 33);
    double e0, n0, h0;
    // On the central meridian grid north is true north; a latitude away from whole minutes keeps the
    // packed form clear of its carry at 59.995 seconds.
    const double lat = 52.1234 * kDeg, lon = 15.0 * kDeg;
    ASSERT_TRUE(LatLonToGrid(lat, lon, 0, e0, n0, h0, true));
    double b = 0;
    ASSERT_TRUE(GridBearingBetween(lat, lon, 0, lat + 0.001, lon, 0, b));
    EXPECT_NEAR(b, 0.0, 1e-9);
    ASSERT_TRUE(GridBearingBetween(lat, lon, 0, lat - 0.001, lon, 0, b));
    EXPECT_NEAR(b, std::numbers::pi, 1e-9);
    ASSERT_TRUE(GridBearingBetween(lat, lon, 0, lat, lon, 0, b));
    EXPECT_EQ(b, std::numbers::pi / 2);

    // A side shot moves the grid point; going back the same distance returns.
    double la = lat, lo = lon, h = 0;
    ASSERT_TRUE(SideshotLatLon(la, lo, h, std::numbers::pi / 2, 100.0));
    double e1, n1, h1;
    ASSERT_TRUE(LatLonToGrid(la, lo, 0, e1, n1, h1, true));
    EXPECT_NEAR(e1 - e0, 100.0, 1e-3);
    EXPECT_NEAR(n1 - n0, 0.0, 1e-3);
    ASSERT_TRUE(GridBearingBetween(lat, lon, 0, la, lo, 0, b));
    EXPECT_NEAR(b, std::numbers::pi / 2, 1e-6);
    ASSERT_TRUE(GridBearingBetween(la, lo, 0, lat, lon, 0, b));
    EXPECT_NEAR(b, -std::numbers::pi / 2, 1e-6); // due west is -pi/2, not 3pi/2
    for (double tiny : {0.000009, -0.000009})
    {
        double a = lat, c = lon, hh = 5;
        ASSERT_TRUE(SideshotLatLon(a, c, hh, 1.0, tiny));
        EXPECT_EQ(a, lat);
        EXPECT_EQ(c, lon);
        EXPECT_EQ(hh, 5);
    }
    la = lat, lo = lon, h = 0;
    ASSERT_TRUE(SideshotLatLon(la, lo, h, 0.0, -0.5));
    EXPECT_LT(la, lat);

    // One metre east at 52 degrees on the central meridian, with the UTM scale 0.9996.
    double d = GeoDeltaPerGridUnit(lat, lon);
    EXPECT_NEAR(d, 1.0 / 0.9996 / (6391000 * std::cos(lat)), 1e-9);
}

TEST_F(Transform, ProjectHeaderText)
{
    Use(1, 1, 1, 33);
    double e, n, h;
    ASSERT_TRUE(LatLonToGrid(-10.5, 12.504305555555556, 2.5, e, n, h, false));
    CString text = FormatGeodeticParams();
    EXPECT_EQ(text, CString(L"1,0,0,1,0,-1,-10.300000,12.301550,0,2.500000,0,,1,0,1,0,33,0,0,0.000000,,,,"));
    int commas = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        commas += text[i] == L',';
    EXPECT_EQ(commas, 23);
}

TEST_F(Transform, LocalHeightsFromTheZoneRecord)
{
    services.settings.bUseZoneFile = true;
    services.settings.bZoneRecordValid = true;
    services.settings.zoneBlock.Kind = 1;
    services.settings.zoneBlock.RefLatitude = 52.0;
    services.settings.zoneBlock.RefLongitude = 13.0;
    services.settings.zoneBlock.Offset = -40.0;
    Use(1, 1, 1, 33);
    double e, n, h;
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 100.0, e, n, h, false));
    EXPECT_NEAR(h, 60.0, 1e-6);
    services.settings.zoneBlock.Kind = 0; // refused: the transformed height stays
    ASSERT_TRUE(LatLonToGrid(52.0, 13.0, 100.0, e, n, h, false));
    EXPECT_NEAR(h, 100.0, 1e-6);
}

// The grid unit of the project's system: metres for UTM, US survey feet for the State Plane 1927
// zones, metres for those of 1983; 0 where the system cannot be described.
TEST_F(Transform, GridUnitIsTheLinearUnitOfTheSystem)
{
    Use(1, 1, 1, 33);
    EXPECT_EQ(GridUnitMetres(), 1.0);
    Use(1, 1, 1, 0); // automatic zone, before any position
    EXPECT_EQ(GridUnitMetres(), 1.0);

    int texas = -1;
    for (int z = 0; z < GetZoneCount(0, 1) && texas < 0; ++z)
        if (GetZoneString(0, 1, z, true, false, false).Find(L"Texas North Central") == 0)
            texas = z;
    ASSERT_GE(texas, 0) << "no State Plane 1927 zone Texas North Central";
    Use(0, 1, 0, texas);
    EXPECT_DOUBLE_EQ(GridUnitMetres(), 1200.0 / 3937.0);
    Use(0, 2, 0, texas);
    EXPECT_EQ(GridUnitMetres(), 1.0);

    Use(0, 1, 0, 5000); // no such zone
    EXPECT_EQ(GridUnitMetres(), 0.0);
}

// A sideshot's distance is in metres whatever the grid unit: 100 m east of a point in a State
// Plane 1927 zone (US feet) lies where cs2cs puts the point's easting plus 100 / (1200/3937) ft.
TEST_F(Transform, SideshotDistanceIsMetresInAFootZone)
{
    int texas = -1;
    for (int z = 0; z < GetZoneCount(0, 1) && texas < 0; ++z)
        if (GetZoneString(0, 1, z, true, false, false).Find(L"Texas North Central") == 0)
            texas = z;
    ASSERT_GE(texas, 0);
    Use(0, 1, 0, texas);
    const double rad = 3.14159265358979323846 / 180.0;
    double lat = 32.9 * rad, lon = -97.0 * rad, h = 0.0;
    double e0, n0, h0;
    ASSERT_TRUE(LatLonToGrid(lat, lon, h, e0, n0, h0, true));
    ASSERT_TRUE(SideshotLatLon(lat, lon, h, 3.14159265358979323846 / 2.0, 100.0));
    double e1, n1, h1;
    ASSERT_TRUE(LatLonToGrid(lat, lon, h, e1, n1, h1, true));
    // Within a millimetre: the way back to latitude and longitude and forth again adds a little.
    EXPECT_NEAR(e1 - e0, 100.0 * 3937.0 / 1200.0, 3e-3);
    EXPECT_NEAR(n1 - n0, 0.0, 3e-3);
}
