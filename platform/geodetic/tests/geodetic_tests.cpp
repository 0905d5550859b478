// The geodetic library against PROJ's own cs2cs, run here on the same points.
#include "geodetic/Geodetic.h"
#include "ui/Controls.h"

#include <proj.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct LatLon
{
    double lat, lon;
};

// Degrees to signed packed D.MMSS, written independently of the library.
double Packed(double deg)
{
    double a = std::fabs(deg);
    double d = std::floor(a);
    double m = std::floor((a - d) * 60.0 + 1e-12);
    double s = ((a - d) * 60.0 - m) * 60.0;
    return (deg < 0 ? -1 : 1) * (d + m / 100.0 + s / 10000.0);
}

double Degrees(double packed)
{
    double a = std::fabs(packed);
    double d = std::floor(a);
    double m = std::floor((a - d) * 100.0 + 1e-9);
    double s = ((a - d) * 100.0 - m) * 100.0;
    return (packed < 0 ? -1 : 1) * (d + m / 60.0 + s / 3600.0);
}

// Runs cs2cs once over all points ("lat lon" in EPSG:4326 order) and returns its two output
// columns per point.
std::vector<std::pair<double, double>> Cs2cs(const std::string& from, const std::string& to,
                                             const std::vector<std::pair<double, double>>& in)
{
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("geodetic_cs2cs_" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        out.precision(17);
        for (auto& p : in)
            out << p.first << ' ' << p.second << '\n';
    }
    std::string cmd = "cs2cs -f %.9f '" + from + "' '" + to + "' < " + file.string();
    std::vector<std::pair<double, double>> rows;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe)
        return rows;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
    {
        double a = 0, b = 0;
        if (std::sscanf(line, "%lf %lf", &a, &b) == 2)
            rows.push_back({a, b});
    }
    pclose(pipe);
    std::filesystem::remove(file);
    return rows;
}

bool HaveCs2cs()
{
    return std::system("cs2cs < /dev/null > /dev/null 2>&1") == 0;
}

int ZoneIndex(int method, int system, const wchar_t* name)
{
    for (int z = 0; z < GetZoneCount(method, system); ++z)
        if (GetZoneString(method, system, z, true, false, false) == CString(name))
            return z;
    return -1;
}

Input_Trans_Params Forward(int method, int system, int datum, int zone)
{
    Input_Trans_Params p{};
    p.InMethod = static_cast<int16_t>(method);
    p.InCoordSys = static_cast<int16_t>(GetGeodeticIndex(method));
    p.InHDatum = method == 0 ? 3 : 1;
    p.InZone = -1;
    p.OutCoordSys = static_cast<int16_t>(system);
    p.OutHDatum = static_cast<int16_t>(datum);
    p.OutZone = static_cast<int16_t>(zone);
    return p;
}

// Inverse record: the output system shifted into the input index space.
Input_Trans_Params Inverse(const Input_Trans_Params& f, int zone)
{
    Input_Trans_Params p{};
    int shiftFrom = f.InMethod == 0 ? 4 : 2;
    p.InMethod = f.InMethod;
    p.InCoordSys = static_cast<int16_t>(f.OutCoordSys >= shiftFrom ? f.OutCoordSys + 1 : f.OutCoordSys);
    p.InHDatum = f.OutHDatum;
    p.InZone = static_cast<int16_t>(zone);
    std::memcpy(p.InFile, f.OutFile, sizeof p.InFile);
    p.OutCoordSys = static_cast<int16_t>(GetGeodeticIndex(f.InMethod));
    p.OutHDatum = f.InHDatum;
    p.OutZone = -1;
    return p;
}

void SetFile(char16_t* field, const std::string& path)
{
    size_t i = 0;
    for (; i < path.size() && i < 259; ++i)
        field[i] = static_cast<char16_t>(path[i]);
    field[i] = 0;
}

struct Case
{
    const char* what;
    int method, system, datum, zone; // zone -2: look up zoneName
    const wchar_t* zoneName;
    std::string target; // cs2cs target system
    std::vector<LatLon> points;
    std::string customText = {}; // custom definition file contents
    int inverseZone = 0;         // 0: same as zone
};

void RunCase(const Case& c)
{
    SCOPED_TRACE(c.what);
    int zone = c.zone == -2 ? ZoneIndex(c.method, c.system, c.zoneName) : c.zone;
    ASSERT_GE(zone, -1);
    Input_Trans_Params f = Forward(c.method, c.system, c.datum, zone);
    std::filesystem::path customFile;
    if (!c.customText.empty())
    {
        // Custom definitions are read from a device path; the device root is this process's.
        customFile =
            std::filesystem::temp_directory_path() / ("geodetic_custom_" + std::to_string(::getpid()));
        std::filesystem::create_directories(customFile);
        ::setenv("ORVA_ROOT", customFile.c_str(), 1);
        std::ofstream(customFile / "zone.txt") << c.customText;
        SetFile(f.OutFile, "\\zone.txt");
    }
    std::vector<std::pair<double, double>> in;
    for (auto& p : c.points)
        in.push_back({p.lat, p.lon});
    auto expected = Cs2cs("EPSG:4326", c.target, in);
    ASSERT_EQ(expected.size(), c.points.size());
    for (size_t i = 0; i < c.points.size(); ++i)
    {
        SCOPED_TRACE(i);
        f.InCoord1 = Packed(c.points[i].lat);
        f.InCoord2 = Packed(c.points[i].lon);
        GeodeticStatus st{};
        GeodeticResult r{};
        ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
        EXPECT_NEAR(r.Coord2, expected[i].first, 1e-3);
        EXPECT_NEAR(r.Coord1, expected[i].second, 1e-3);
        // And back from the grid to the packed position.
        Input_Trans_Params inv = Inverse(f, c.inverseZone ? c.inverseZone : (zone == 0 ? st.ZoneUsed : zone));
        inv.InCoord1 = r.Coord1;
        inv.InCoord2 = r.Coord2;
        GeodeticStatus st2{};
        GeodeticResult back{};
        ASSERT_EQ(Geodetic_Transformation(&inv, &st2, &back), 1);
        // 1e-8 degrees is about 1 mm.
        EXPECT_NEAR(Degrees(back.Coord1), c.points[i].lat, 1e-8);
        EXPECT_NEAR(Degrees(back.Coord2), c.points[i].lon, 1e-8);
    }
    if (!customFile.empty())
        std::filesystem::remove_all(customFile);
}
} // namespace

TEST(GeodeticTransformation, AgreesWithCs2csForEverySystemKind)
{
    if (!HaveCs2cs())
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    const int utm0 = GetUTMIndex(0, true), utm1 = GetUTMIndex(1, true);
    const int sp27 = GetStatePlane1927Index(0, true), sp83 = GetStatePlane1983Index(0, true);
    const int albers = GetAlbersIndex(0, true), custom1 = GetCustomIndex(1, true);
    const std::vector<Case> cases = {
        {"UTM 33 north, WGS84",
         1,
         utm1,
         1,
         33,
         nullptr,
         "EPSG:32633",
         {{52.5, 13.4}, {45.123456, 14.9}, {0.5, 12.01}}},
        {"UTM 56 south, WGS84",
         1,
         utm1,
         1,
         56,
         nullptr,
         "EPSG:32756",
         {{-33.8688, 151.2093}, {-10.25, 150.5}},
         "",
         -56},
        {"UTM 17 north, NAD83 (method 0)",
         0,
         utm0,
         1,
         17,
         nullptr,
         "EPSG:26917",
         {{40.0, -81.0}, {35.5, -83.9}}},
        {"UTM 32 across the border into 33",
         1,
         utm1,
         1,
         32,
         nullptr,
         "EPSG:32632",
         {{48.0, 12.0}, {48.0, 13.5}, {60.25, 15.0}}},
        {"State Plane 1927 California III, US feet",
         0,
         sp27,
         0,
         -2,
         L"California III",
         "EPSG:26743",
         {{37.5, -121.0}, {38.2, -120.2}}},
        {"State Plane 1983 California III, metres",
         0,
         sp83,
         0,
         -2,
         L"California III",
         "EPSG:26943",
         {{37.5, -121.0}, {38.2, -120.2}}},
        {"State Plane 1983 Texas North Central on WGS84",
         0,
         sp83,
         2,
         -2,
         L"Texas North Central FIPS 4202",
         "proj=lcc lat_0=31.6666666666667 lon_0=-98.5 lat_1=33.9666666666667 lat_2=32.1333333333333 "
         "x_0=600000 y_0=2000000 datum=WGS84 units=m type=crs",
         {{32.9, -97.0}}},
        {"UTM 32 north on WGS72", 1, utm1, 0, 32, nullptr, "EPSG:32232", {{48.0, 9.0}}},
        {"Albers CONUS, NAD83", 0, albers, 1, 0, nullptr, "EPSG:5070", {{39.0, -96.0}, {45.5, -110.25}}},
        {"Custom Transverse Mercator",
         1,
         custom1,
         1,
         -1,
         nullptr,
         "proj=tmerc lat_0=0 lon_0=-100 k=0.9996 x_0=500000 y_0=0 datum=WGS84 units=m type=crs",
         {{40.0, -101.0}, {30.5, -99.25}},
         "+proj=tmerc +lat_0=0 +lon_0=-100 +k=0.9996 +x_0=500000 +y_0=0 +units=m"},
        {"Custom Lambert conformal conic",
         1,
         custom1,
         1,
         -1,
         nullptr,
         "proj=lcc lat_0=40 lon_0=-97 lat_1=33 lat_2=45 x_0=1000 y_0=2000 datum=WGS84 units=m type=crs",
         {{40.0, -101.0}, {35.5, -90.0}},
         "+proj=lcc +lat_0=40 +lon_0=-97 +lat_1=33 +lat_2=45 +x_0=1000 +y_0=2000 +units=m"},
    };
    for (const Case& c : cases)
        RunCase(c);
}

TEST(GeodeticTransformation, AutomaticUtmZoneFollowsLongitudeAndHemisphere)
{
    const int utm = GetUTMIndex(1, true);
    Input_Trans_Params f = Forward(1, utm, 1, 0);
    struct
    {
        double lat, lon;
        int zone;
    } rows[] = {
        {52.0, 13.4, 33}, {52.0, 11.99, 32}, {-33.9, 151.2, -56}, {10.0, -179.9, 1}, {10.0, 179.9, 60}};
    for (auto& r : rows)
    {
        f.InCoord1 = Packed(r.lat);
        f.InCoord2 = Packed(r.lon);
        GeodeticStatus st{};
        GeodeticResult res{};
        ASSERT_EQ(Geodetic_Transformation(&f, &st, &res), 1);
        EXPECT_EQ(st.ZoneUsed, r.zone) << r.lat << " " << r.lon;
        unsigned char raw[sizeof st];
        std::memcpy(raw, &st, sizeof st);
        int16_t at80 = 0;
        std::memcpy(&at80, raw + 80, 2);
        EXPECT_EQ(at80, r.zone);
    }
}

TEST(GeodeticTransformation, RefusesBadRecords)
{
    const int utm = GetUTMIndex(1, true);
    GeodeticStatus st{};
    GeodeticResult r{};
    Input_Trans_Params good = Forward(1, utm, 1, 33);
    good.InCoord1 = Packed(52.0);
    good.InCoord2 = Packed(13.0);
    ASSERT_EQ(Geodetic_Transformation(&good, &st, &r), 1);
    std::vector<Input_Trans_Params> bad(8, good);
    bad[0].InMethod = 7;
    bad[1].OutCoordSys = 99;
    bad[2].OutHDatum = 50;
    bad[3].OutZone = 61;
    bad[4].InCoord1 = Packed(95.0);
    bad[5].InCoord2 = std::nan("");
    bad[6].OutCoordSys = static_cast<int16_t>(GetCustomIndex(1, true)); // no definition file
    bad[7].OutCoordSys = 2;                                             // geocentric, not selectable
    for (size_t i = 0; i < bad.size(); ++i)
    {
        GeodeticResult untouched{};
        EXPECT_EQ(Geodetic_Transformation(&bad[i], &st, &untouched), 0) << i;
    }
    EXPECT_EQ(Geodetic_Transformation(nullptr, &st, &r), 0);
    // An inverse UTM record with no zone yet (automatic, nothing converted) is refused.
    Input_Trans_Params inv = Inverse(good, 0);
    EXPECT_EQ(Geodetic_Transformation(&inv, &st, &r), 0);
}

TEST(GeodeticLists, IndicesNamesAndComboContents)
{
    EXPECT_EQ(GetGeodeticIndex(0), 0);
    EXPECT_EQ(GetGeodeticIndex(1), 0);
    // Method 0 offers systems 1.. in list order; method 1 offers systems 1, 3 and 4.
    EXPECT_EQ(GetUTMIndex(0, true), 3);
    EXPECT_EQ(GetStatePlane1927Index(0, true), 1);
    EXPECT_EQ(GetStatePlane1983Index(0, true), 2);
    EXPECT_EQ(GetUTMIndex(1, true), 1);
    EXPECT_EQ(GetStatePlane1927Index(1, true), -1);
    EXPECT_EQ(GetAlbersIndex(1, true), 3);
    EXPECT_EQ(GetCustomIndex(1, true), 4);
    EXPECT_EQ(GetHDatumString(0, 0, 3, false, false), CString(L"WGS84"));
    EXPECT_EQ(GetHDatumString(1, 0, 1, false, false), CString(L"WGS84"));
    EXPECT_EQ(GetZoneString(1, 1, 0, true, false, false), CString(L"Automatic"));
    EXPECT_EQ(GetZoneString(1, 1, 33, true, false, false), CString(L"Zone 33"));
    EXPECT_EQ(GetZoneString(1, 1, -56, true, false, false), CString(L"Zone 56 South"));
    EXPECT_TRUE(GetZoneString(1, 1, 61, true, false, false).IsEmpty());
    EXPECT_TRUE(GetCoordSystemString(5, 0, true, true).IsEmpty());
    EXPECT_GT(GetZoneCount(0, GetStatePlane1927Index(0, true)), 100);
    EXPECT_GT(GetZoneCount(0, GetStatePlane1983Index(0, true)), 100);

    AfxRegisterControlClasses();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, L"Parent", WS_POPUP, 0, 0, 240, 320, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 120, 100), &parent, 1));
    for (int method : {0, 1})
    {
        ASSERT_TRUE(LoadCoordSystemList(&combo, method, false, false));
        std::vector<int> systems = method == 0 ? std::vector<int>{1, 2, 3, 4, 5} : std::vector<int>{1, 3, 4};
        ASSERT_EQ(combo.GetCount(), static_cast<int>(systems.size()));
        for (size_t pos = 0; pos < systems.size(); ++pos)
        {
            CString text;
            combo.GetLBText(static_cast<int>(pos), text);
            EXPECT_EQ(text, GetCoordSystemString(method, systems[pos], true, true));
        }
    }
    // Datum and zone lists take the position of the system in the list above.
    ASSERT_TRUE(LoadZoneList(&combo, 1, 0, true, true, true));
    EXPECT_EQ(combo.GetCount(), 61);
    ASSERT_TRUE(LoadHDatumList(&combo, 0, 0, true, true)); // State Plane 1927
    EXPECT_EQ(combo.GetCount(), 1);
    ASSERT_TRUE(LoadZoneList(&combo, 0, 1, true, true, true)); // State Plane 1983
    ASSERT_EQ(combo.GetCount(), GetZoneCount(0, 2));
    for (int z = 0; z < combo.GetCount(); ++z)
    {
        CString text;
        combo.GetLBText(z, text);
        EXPECT_EQ(text, GetZoneString(0, 2, z, true, false, false));
    }
    EXPECT_NE(combo.FindStringExact(-1, L"Alaska Zone 1"), -1);
    EXPECT_NE(combo.FindStringExact(-1, L"California III"), -1);
    EXPECT_NE(combo.FindStringExact(-1, L"Texas North FIPS 4201"), -1);
    EXPECT_FALSE(LoadZoneList(&combo, 1, 9, true, true, true));
    EXPECT_FALSE(LoadCoordSystemList(nullptr, 0, false, false));
    parent.DestroyWindow();
}

TEST(GeodeticLocalHeight, PlaneThroughReferencePoint)
{
    LocalHeightBlock b{};
    double h = -1;
    EXPECT_EQ(Local_Height(b, 45.0, 7.0, 100.0, &h), 0); // kind 0: none
    EXPECT_EQ(h, -1);
    b.Kind = 1;
    b.RefLatitude = 45.0;
    b.RefLongitude = 7.0;
    b.Offset = -48.5;
    ASSERT_EQ(Local_Height(b, 45.0, 7.0, 100.0, &h), 1);
    EXPECT_DOUBLE_EQ(h, 51.5);
    b.SlopeNorth = 0.001;
    // One minute of latitude north: 1852 m on the mean sphere (to 0.2%), so 1.85 m more.
    ASSERT_EQ(Local_Height(b, 45.01, 7.0, 100.0, &h), 1);
    EXPECT_NEAR(h, 51.5 + 1.853, 0.01);
    EXPECT_EQ(Local_Height(b, 45.0, 7.0, 100.0, nullptr), 0);
}

// The State Plane lists are fixed: a project stores a zone as its index, and the index must name
// the same EPSG system whatever PROJ's database adds or deprecates. Every entry is checked against
// the database (the ESRI name carries the zone's words, the unit is the zone's), and the indices
// that existing projects hold for the Texas zones are pinned.
TEST(GeodeticZones, StatePlaneIndicesAreFixedEpsgSystems)
{
    PJ_CONTEXT* ctx = proj_context_create();
    const char* options[] = {"MULTILINE=NO", nullptr};
    for (int system : {0, 1})
    {
        const int list = system == 0 ? GetStatePlane1927Index(0, true) : GetStatePlane1983Index(0, true);
        ASSERT_GT(GetZoneCount(0, list), 100);
        for (int z = 0; z < GetZoneCount(0, list); ++z)
        {
            const int epsg = GetStatePlaneZoneEpsg(system, z);
            const std::string code = std::to_string(epsg);
            CString name = GetZoneString(0, list, z, true, false, false);
            SCOPED_TRACE(code);
            PJ* crs = proj_create_from_database(ctx, "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
            ASSERT_NE(crs, nullptr);
            const std::string esri = proj_as_wkt(ctx, crs, PJ_WKT1_ESRI, options);
            std::string words;
            for (int i = 0; i < name.GetLength(); ++i)
                words.push_back(name[i] == L' ' ? '_' : static_cast<char>(name[i]));
            // "Alaska Zone 1" is "Alaska_1" in the ESRI name.
            if (words.rfind("Alaska_Zone_", 0) == 0)
                words = "Alaska_" + words.substr(12);
            EXPECT_NE(esri.find(words), std::string::npos) << esri;
            EXPECT_NE(esri.find(system == 0 ? "NAD_1927_StatePlane_" : "NAD_1983_StatePlane_"),
                      std::string::npos);
            EXPECT_NE(esri.find(system == 0 ? "0.304800609601219]]" : "UNIT[\"Meter\",1.0]]"),
                      std::string::npos)
                << esri;
            proj_destroy(crs);
        }
        EXPECT_EQ(GetStatePlaneZoneEpsg(system, GetZoneCount(0, list)), 0);
    }
    EXPECT_EQ(GetZoneString(0, 1, 101, true, false, false), CString(L"Texas North Central FIPS 4202"));
    EXPECT_EQ(GetStatePlaneZoneEpsg(0, 101), 32038);
    EXPECT_EQ(GetZoneString(0, 2, 103, true, false, false), CString(L"Texas North Central FIPS 4202"));
    EXPECT_EQ(GetStatePlaneZoneEpsg(1, 103), 32138);
    proj_context_destroy(ctx);
}

TEST(GeodeticZones, GridUnitOfTheOutputSystem)
{
    double unit = 0.0;
    Input_Trans_Params sp27 = Forward(0, GetStatePlane1927Index(0, true), 0, 101);
    ASSERT_EQ(Geodetic_GridUnit(&sp27, &unit), 1);
    EXPECT_EQ(unit, 1200.0 / 3937.0);
    Input_Trans_Params sp83 = Forward(0, GetStatePlane1983Index(0, true), 0, 103);
    ASSERT_EQ(Geodetic_GridUnit(&sp83, &unit), 1);
    EXPECT_EQ(unit, 1.0);
    Input_Trans_Params utm = Forward(1, GetUTMIndex(1, true), 1, 0);
    ASSERT_EQ(Geodetic_GridUnit(&utm, &unit), 1);
    EXPECT_EQ(unit, 1.0);
    Input_Trans_Params none = Forward(0, GetStatePlane1927Index(0, true), 0, 5000);
    EXPECT_EQ(Geodetic_GridUnit(&none, &unit), 0);
}

namespace
{
// A datum-shift grid in NTv2 form with the same shift at every node (seconds of arc; longitude
// positive west, as the format has it) over 30..36 N, 94..100 W in steps of one degree.
void WriteConstantNtv2(const std::filesystem::path& file, float latShift, float lonShiftWest)
{
    std::ofstream out(file, std::ios::binary);
    auto text = [&](const char* key, const char* value)
    {
        char rec[16] = {};
        std::memcpy(rec, key, std::strlen(key));
        std::memset(rec + std::strlen(key), ' ', 8 - std::strlen(key));
        std::memset(rec + 8, ' ', 8);
        std::memcpy(rec + 8, value, std::strlen(value));
        out.write(rec, 16);
    };
    auto integer = [&](const char* key, int32_t value)
    {
        char rec[16] = {};
        std::memset(rec, ' ', 8);
        std::memcpy(rec, key, std::strlen(key));
        std::memcpy(rec + 8, &value, 4);
        out.write(rec, 16);
    };
    auto real = [&](const char* key, double value)
    {
        char rec[16] = {};
        std::memset(rec, ' ', 8);
        std::memcpy(rec, key, std::strlen(key));
        std::memcpy(rec + 8, &value, 8);
        out.write(rec, 16);
    };
    integer("NUM_OREC", 11);
    integer("NUM_SREC", 11);
    integer("NUM_FILE", 1);
    text("GS_TYPE", "SECONDS");
    text("VERSION", "NTv2.0");
    text("SYSTEM_F", "NAD27");
    text("SYSTEM_T", "NAD83");
    real("MAJOR_F", 6378206.4);
    real("MINOR_F", 6356583.8);
    real("MAJOR_T", 6378137.0);
    real("MINOR_T", 6356752.314140);
    text("SUB_NAME", "TEST");
    text("PARENT", "NONE");
    text("CREATED", "");
    text("UPDATED", "");
    real("S_LAT", 30 * 3600.0);
    real("N_LAT", 36 * 3600.0);
    real("E_LONG", 94 * 3600.0);
    real("W_LONG", 100 * 3600.0);
    real("LAT_INC", 3600.0);
    real("LONG_INC", 3600.0);
    integer("GS_COUNT", 49);
    for (int i = 0; i < 49; ++i)
    {
        const float node[4] = {latShift, lonShiftWest, 0.0f, 0.0f};
        out.write(reinterpret_cast<const char*>(node), sizeof node);
    }
    text("END", "");
}
} // namespace

// Datum grids: a transformation whose best operation needs a grid that PROJ cannot find names
// the grid once; PROJ looks in the record's data folder, and a grid there is used.
TEST(GeodeticGrids, MissingGridNamedOnceAndDataFolderSearched)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("geodetic_grids_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Empty");
    std::filesystem::create_directories(root / "GeoData");
    ::setenv("ORVA_ROOT", root.c_str(), 1);
    // NAD27 to NAD83, geographic, in Texas.
    Input_Trans_Params f = Forward(0, 0, 1, -1);
    f.InHDatum = 0;
    f.InCoord1 = Packed(32.9);
    f.InCoord2 = Packed(-97.0);
    GeodeticStatus st{};
    GeodeticResult r{};

    SetFile(f.DataDir, "\\Empty\\");
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    const CString missing = Geodetic_TakeMissingGrids();
    ASSERT_FALSE(missing.IsEmpty());
    EXPECT_GE(missing.Find(L"us_noaa_conus.tif"), 0) << missing.GetString();
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    EXPECT_TRUE(Geodetic_TakeMissingGrids().IsEmpty());

    // The same grid in the data folder: a shift of 1" north and 2" west, and nothing missing.
    WriteConstantNtv2(root / "GeoData" / "us_noaa_conus.tif", 1.0f, 2.0f);
    SetFile(f.DataDir, "\\GeoData\\");
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    EXPECT_TRUE(Geodetic_TakeMissingGrids().IsEmpty());
    EXPECT_NEAR(Degrees(r.Coord1), 32.9 + 1.0 / 3600.0, 1e-9);
    EXPECT_NEAR(Degrees(r.Coord2), -97.0 - 2.0 / 3600.0, 1e-9);

    // The same folder name on another device root is another folder: without the grid there, it
    // is named missing again.
    const std::filesystem::path other = root.string() + "_other";
    std::filesystem::create_directories(other / "GeoData");
    ::setenv("ORVA_ROOT", other.c_str(), 1);
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    EXPECT_GE(Geodetic_TakeMissingGrids().Find(L"us_noaa_conus.tif"), 0);
    ::setenv("ORVA_ROOT", root.c_str(), 1);
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    EXPECT_NEAR(Degrees(r.Coord1), 32.9 + 1.0 / 3600.0, 1e-9);
    std::filesystem::remove_all(other);
    std::filesystem::remove_all(root);
}

// The grid named for a place is the one of the operation meant for the place's area. At Seattle,
// WGS 84 to State Plane 1927 Washington North goes, by PROJ's projinfo for that place, through
// "NAD83 to WGS 84 (41)" and "NAD27 to NAD83 (1)" for Oregon and Washington (us_noaa_WO.tif,
// us_noaa_conus.tif); Canada's grid (ca_nrc_ntv2_0.tif), whose area's box reaches over the border
// and which PROJ sorts first by its accuracy, is not the one for Seattle.
TEST(GeodeticGrids, GridNamedIsTheOneOfThePlacesArea)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("geodetic_area_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "Empty");
    ::setenv("ORVA_ROOT", root.c_str(), 1);
    int zone = -1;
    for (int i = 0; i < GetZoneCount(0, 1) && zone < 0; ++i)
        if (GetStatePlaneZoneEpsg(0, i) == 32048)
            zone = i;
    ASSERT_GE(zone, 0);
    Input_Trans_Params f = Forward(0, 1, 0, zone);
    f.InCoord1 = Packed(47.6062);
    f.InCoord2 = Packed(-122.3321);
    SetFile(f.DataDir, "\\Empty\\");
    GeodeticStatus st{};
    GeodeticResult r{};
    ASSERT_EQ(Geodetic_Transformation(&f, &st, &r), 1);
    const CString missing = Geodetic_TakeMissingGrids();
    EXPECT_GE(missing.Find(L"us_noaa_conus.tif"), 0) << missing.GetString();
    EXPECT_GE(missing.Find(L"us_noaa_WO.tif"), 0) << missing.GetString();
    EXPECT_EQ(missing.Find(L"ca_nrc"), -1) << missing.GetString();
    std::filesystem::remove_all(root);
}

// A source's unit turns into the grid's unit in one step, and a source's system is the zone's
// by what it is: the projection file GDAL writes for EPSG:32048 names the same system in other
// words; another zone differs; text that names no system says nothing.
TEST(GeodeticSources, UnitToGridAndSameSystem)
{
    int wa = -1;
    for (int i = 0; i < GetZoneCount(0, 1) && wa < 0; ++i)
        if (GetStatePlaneZoneEpsg(0, i) == 32048)
            wa = i;
    ASSERT_GE(wa, 0);
    const Input_Trans_Params feet = Forward(0, 1, 0, wa);
    const Input_Trans_Params utm = Forward(1, 1, 1, 10);
    const double usFoot = 1200.0 / 3937.0;
    EXPECT_EQ(Geodetic_SourceUnitToGrid(&feet, usFoot), 1.0);
    EXPECT_DOUBLE_EQ(Geodetic_SourceUnitToGrid(&feet, 1.0), 3937.0 / 1200.0);
    EXPECT_DOUBLE_EQ(Geodetic_SourceUnitToGrid(&feet, 0.3048), 0.3048 / usFoot);
    EXPECT_EQ(Geodetic_SourceUnitToGrid(&utm, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(Geodetic_SourceUnitToGrid(&utm, usFoot), usFoot);
    const Input_Trans_Params none{}; // geographic output: no grid unit, the map taken as metres
    EXPECT_DOUBLE_EQ(Geodetic_SourceUnitToGrid(&none, usFoot), usFoot);

    // ogr2ogr -a_srs EPSG:32048 writes this projection file.
    const char* const prj =
        "PROJCS[\"NAD_1927_StatePlane_Washington_North_FIPS_4601\",GEOGCS[\"GCS_North_American_1927\","
        "DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\",6378206.4,294.978698213898]],"
        "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Lambert_Conformal_"
        "Conic\"],"
        "PARAMETER[\"False_Easting\",2000000.0],PARAMETER[\"False_Northing\",0.0],"
        "PARAMETER[\"Central_Meridian\",-120.833333333333],PARAMETER[\"Standard_Parallel_1\",47.5],"
        "PARAMETER[\"Standard_Parallel_2\",48.7333333333333],PARAMETER[\"Latitude_Of_Origin\",47.0],"
        "UNIT[\"US survey foot\",0.304800609601219]]";
    const Input_Trans_Params feetGrid = Inverse(feet, wa);
    const Input_Trans_Params utmGrid = Inverse(utm, 10);
    EXPECT_EQ(Geodetic_IsSameSystem(&feetGrid, "EPSG:32048"), 1);
    EXPECT_EQ(Geodetic_IsSameSystem(&feetGrid, prj), 1);
    EXPECT_EQ(Geodetic_IsSameSystem(&feetGrid, "EPSG:32610"), 0);
    EXPECT_EQ(Geodetic_IsSameSystem(&utmGrid, "EPSG:32610"), 1);
    EXPECT_EQ(Geodetic_IsSameSystem(&utmGrid, "EPSG:32611"), 0);
    EXPECT_EQ(Geodetic_IsSameSystem(&utmGrid, "zone.zon"), -1);
    EXPECT_EQ(Geodetic_IsSameSystem(&utmGrid, ""), -1);
    // The automatic UTM zone before its first position has no system to compare with.
    const Input_Trans_Params automatic = Inverse(Forward(1, 1, 1, 0), 0);
    EXPECT_EQ(Geodetic_IsSameSystem(&automatic, "EPSG:32610"), -1);
}
