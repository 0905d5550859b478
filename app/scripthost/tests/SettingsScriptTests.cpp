// Scripts against the map control double, the registry, the coordinate system, the file system
// and a GPS receiver on a pseudo-terminal; and every name of these families called with missing,
// extra and wrongly typed arguments.
#include "ProjectScriptTestUtil.h"

#include "coordsys/tests/TestCoordSysServices.h"
#include "coordsys/GeodeticTransform.h"

using namespace datatest;

namespace
{
// Drops the two-character tag and parses the rest, so "r:1050" gives 1050. An item that is not a
// real fails the test. Text of two characters or fewer, such as "u", then gives 0, because
// std::stod throws on an empty string.
double Number(const std::string& noted)
{
    EXPECT_EQ(noted.rfind("r:", 0), 0u) << noted;
    return noted.size() > 2 ? std::stod(noted.substr(2)) : 0.0;
}

// The reals of a noted array.
std::vector<double> Numbers(const std::string& noted)
{
    // Cuts the text at the commas: "r:1,r:2.5" gives {1, 2.5}, and empty text gives no values. A
    // failure noted as "r:-1" parses as one ordinary value, so callers check the count before they
    // index the result.
    std::vector<double> values;
    std::size_t start = 0;
    while (start < noted.size())
    {
        std::size_t end = noted.find(',', start);
        if (end == std::string::npos)
            end = noted.size();
        values.push_back(Number(noted.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

// The application double points at the document and the map double without owning them. Members
// are destroyed in reverse order, so app, declared last, goes before the two objects it points to.
class MapScripts : public ::testing::Test
{
protected:
    ProjectFixture project{L"mapview"};
    CFakeMap map;
    CFakeApp app;
    void SetUp() override
    {
        app.m_pDoc = project.doc.get();
        app.m_pMap = &map;
    }
};

// The map double shows x 1000 to 1200 and y 5000 to 5100 on 200 by 100 pixels (1 unit a pixel).
TEST_F(MapScripts, ConversionsAndZoomFollowTheMapTransformer)
{
    EXPECT_EQ(Eval("orva_screentomap(50, 20)"), "r:1050,r:5080");
    // Fractions of a pixel are dropped, not rounded: 50.9 and 20.7 act as 50 and 20. Screen y
    // grows downwards while map y grows upwards, so row 20 is 5100 - 20 = 5080; rounding would
    // give 1051 and 5079.
    EXPECT_EQ(Eval("orva_screentomap(50.9, 20.7)"), "r:1050,r:5080");
    EXPECT_EQ(Eval("orva_maptoscreen(1050, 5080)"), "i:50,i:20");
    EXPECT_EQ(Eval("orva_screentomap(50)"), "u");
    EXPECT_EQ(Eval("orva_zoom_getpixelsize()"), "r:1");
    // The sign of the size is dropped, so -2 sets 2 units a pixel.
    EXPECT_EQ(Eval("orva_zoom_setpixelsize(-2)"), "r:1");
    EXPECT_EQ(Eval("orva_zoom_getpixelsize()"), "r:2");
    // The centre stays: pixel (100, 50) still shows (1100, 5050).
    EXPECT_EQ(Eval("orva_screentomap(100, 50)"), "r:1100,r:5050");
    // At 2 units a pixel the window covers 400 by 200 units around (1100, 5050). The top left
    // corner is therefore 1100 - 200 = 900 and 5050 + 100 = 5150.
    EXPECT_EQ(Eval("orva_screentomap(0, 0)"), "r:900,r:5150");
    // The way back from that corner: (1300 - 900) / 2 = 200 and (5150 - 4950) / 2 = 100.
    EXPECT_EQ(Eval("orva_maptoscreen(1300, 4950)"), "i:200,i:100");
    EXPECT_EQ(Eval("orva_zoom_setpixelsize()"), "r:-1");

    EXPECT_EQ(Eval("orva_zoom_toredlining()"), "r:1");
    EXPECT_EQ(Eval("orva_redraw()"), "r:1");
    EXPECT_EQ(Eval("orva_select(3, 4)"), "r:1");
    EXPECT_EQ(Eval("orva_select(3)"), "r:-1");
    // The select call that lacked its second argument left no entry, so it failed before it
    // reached the map.
    EXPECT_EQ(map.m_Calls, (std::vector<std::string>{"redlining", "redraw", "select 3,4"}));

    // Without a view the conversion gives an unset value, while the two pixel size functions give
    // -1.
    app.m_bView = false;
    EXPECT_EQ(Eval("orva_screentomap(50, 20)"), "u");
    EXPECT_EQ(Eval("orva_zoom_getpixelsize()"), "r:-1");
    EXPECT_EQ(Eval("orva_zoom_setpixelsize(3)"), "r:-1");
    app.m_bView = true;
    // With a view but no map control, setting the pixel size still works. Redraw gives an unset
    // value and the map mode -1, so scripts cannot test one common failure value.
    app.m_pMap = nullptr;
    EXPECT_EQ(Eval("orva_redraw()"), "u");
    EXPECT_EQ(Eval("orva_zoom_setpixelsize(3)"), "r:1");
    EXPECT_EQ(Eval("orva_set_mapmode(1)"), "r:-1");
}

TEST_F(MapScripts, ClippingFeaturesModesAndDisplayOptions)
{
    EXPECT_EQ(Eval("orva_zoom_setclipping(10, 20, 5)"), "r:-1");
    // The corners may come in either order and are sorted for each axis: x 10 and 5 become 5 to
    // 10, y 20 and 2 become 2 to 20. Without a fifth argument clipping stays off.
    EXPECT_EQ(Eval("orva_zoom_setclipping(10, 20, 5, 2)"), "r:1");
    EXPECT_EQ(map.m_Clip.GetMinX(), 5);
    EXPECT_EQ(map.m_Clip.GetMaxX(), 10);
    EXPECT_EQ(map.m_Clip.GetMinY(), 2);
    EXPECT_EQ(map.m_Clip.GetMaxY(), 20);
    EXPECT_FALSE(map.m_bClipOn);
    // The fifth argument switches clipping on. 0.6 counts as on, so the flag is not cut to an
    // integer first.
    EXPECT_EQ(Eval("orva_zoom_setclipping(0, 0, 1, 1, 0.6)"), "r:1");
    EXPECT_TRUE(map.m_bClipOn);
    EXPECT_EQ(Eval("orva_set_mapmode(1)"), "r:1");
    EXPECT_TRUE(map.m_bDrawingMode);

    // Feature 9 reports success, yet the call list below holds no zoom for it.
    EXPECT_EQ(Eval("orva_zoom_tofeature(9)"), "r:1");
    EXPECT_EQ(Eval("orva_zoom_tofeature(3)"), "r:1");
    EXPECT_EQ(Eval("orva_select_feature(2)"), "r:1");
    // Selecting a feature highlights it first and then zooms to it. The list is compared as a
    // whole, so order and absence of further calls both count.
    EXPECT_EQ(map.m_Calls, (std::vector<std::string>{"zoom 3", "highlight 2", "zoom 2"}));
    EXPECT_EQ(app.m_nStylus, 4);
    EXPECT_FALSE(app.m_bFollow);

    // Script mode numbers differ from the application's: 1 is stored as 2 and 3 as 4. The unknown
    // mode 7 returns the integer 0 and leaves the stored 4 alone.
    EXPECT_EQ(Eval("orva_set_stylusmode(1)"), "r:1");
    EXPECT_EQ(app.m_nStylus, 2);
    EXPECT_EQ(Eval("orva_set_stylusmode(3)"), "r:1");
    EXPECT_EQ(app.m_nStylus, 4);
    EXPECT_EQ(Eval("orva_set_stylusmode(7)"), "i:0");
    EXPECT_EQ(app.m_nStylus, 4);
    // The stylus query reports the log-with source.
    app.SetLogWith(4);
    EXPECT_EQ(Eval("orva_get_stylusmode()"), "i:3");
    app.SetLogWith(1);
    EXPECT_EQ(Eval("orva_get_stylusmode()"), "i:1");
    // A source with no script mode is reported as a failure, where 4 read back as 3 and 1 as 1.
    app.SetLogWith(5);
    EXPECT_EQ(Eval("orva_get_stylusmode()"), "r:-1");
    EXPECT_EQ(Eval("orva_setfollowgps(0.7)"), "r:1");
    EXPECT_TRUE(app.m_bFollow);

    // Nine arguments are needed; with eight the call fails.
    EXPECT_EQ(Eval("orva_set_udfdisplayoptions(1, 0, 1, 0, 0.002, 0, 1, \"Name\")"), "r:-1");
    // 0.002 reads back as true among the first seven options, but the ninth follows another rule:
    // 0.5 reads back as false, and the 2 in the next call as true.
    EXPECT_EQ(Eval("orva_set_udfdisplayoptions(1, 0, 1, 0, 0.002, 0, 1, \"Name\", 0.5)"), "r:1");
    EXPECT_EQ(Eval("orva_get_udfdisplayoptions()"), "b:1,b:0,b:1,b:0,b:1,b:0,b:1,s:Name,b:0");
    EXPECT_EQ(Eval("orva_set_udfdisplayoptions(0, 1, 0, 1, 0, 1, 0, \"\", 2)"), "r:1");
    EXPECT_EQ(Eval("orva_get_udfdisplayoptions()"), "b:0,b:1,b:0,b:1,b:0,b:1,b:0,s:,b:1");
}

// Registry values of every type through the core registry.
class RegistryScripts : public ::testing::Test
{
protected:
    CFakeApp app;
    // The full path of the section that the scripts below name simply as "ScriptTest". Put and Get
    // go straight to this key, so it has to match the path the script functions build from the
    // short name.
    const CString kSection = L"Software\\Kelvanestromveldish\\ORVA Varira\\ScriptTest";
    void SetUp() override
    {
        // The root comes first, because the registry store follows the device root. Deleting the
        // section then gives each test a clean start, which the first check of the round trip test
        // relies on.
        datatest::Root();
        RegDeleteKey(HKEY_CURRENT_USER, kSection);
    }
    // Writes raw bytes past the script functions, so a test can store types and sizes that a
    // script call would not produce. The size is in bytes and nothing is added to the data. A
    // failed assertion in here leaves this helper but not the calling test.
    void Put(const wchar_t* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kSection, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                 nullptr),
                  ERROR_SUCCESS);
        RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    // Reads the stored bytes and type without the script functions' conversions. The buffer holds
    // 256 bytes. A missing key or value gives an empty result, and with a missing key the caller's
    // type keeps its old content, so check the result too when the value may be absent.
    std::vector<BYTE> Get(const wchar_t* name, DWORD& type)
    {
        HKEY key = nullptr;
        std::vector<BYTE> data(256);
        DWORD size = 256;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            size = 0;
        RegCloseKey(key);
        data.resize(size);
        return data;
    }
};

TEST_F(RegistryScripts, ValuesOfEveryTypeRoundTrip)
{
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Text\")"), "r:-1"); // no section yet
    // The flag comes from orva_file_exists to get a real boolean value; \t.bas is the very script
    // being run, so the answer is true. The last line creates "Text" a second time.
    const std::vector<std::string> made =
        RunBas("dim two[2]\ntwo[0] = \"alpha\"\ntwo[1] = \"beta\"\n"
               "dim one[1]\none[0] = \"solo\"\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"Text\", \"hello\"))\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"List\", two))\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"One\", one))\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"Count\", 42.9))\n"
               "flag = orva_file_exists(\"\\t.bas\")\nnote(flag)\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"Flag\", flag))\n"
               "note(orva_createregistryvalue(\"ScriptTest\", \"Text\", \"again\"))\n");
    // Creating returns the argument as given, hence 42.9 although the value is stored as 42.
    // Creating a name that exists gives an unset value and keeps the old data: "Text" still reads
    // "hello" further down.
    EXPECT_EQ(made,
              (std::vector<std::string>{"s:hello", "s:alpha,s:beta", "s:solo", "r:42.9", "b:1", "b:1", "u"}));
    DWORD type = 0;
    Get(L"Text", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    Get(L"List", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    // The stored type depends on the number of items: a one-item array becomes a plain string, two
    // items become a string list.
    Get(L"One", type);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Get(L"Count", type).size(), 4u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));

    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Text\")"), "s:hello");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"List\")"), "s:alpha,s:beta");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Count\")"), "r:42");
    // The boolean comes back as the number 1; its script type is not kept.
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Flag\")"), "r:1");
    // A missing value in an existing section is unset, whereas a missing section gives -1, as in
    // the first check of this test.
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Missing\")"), "u");

    // Setting keeps the stored type: text on a number writes the number it parses to.
    EXPECT_EQ(Eval("orva_setregistryvalue(\"ScriptTest\", \"Count\", \"17\")"), "s:17");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Count\")"), "r:17");
    // The call returns the number as given, but the value stays a string and holds it with six
    // decimals.
    EXPECT_EQ(Eval("orva_setregistryvalue(\"ScriptTest\", \"Text\", 2.5)"), "r:2.5");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Text\")"), "s:2.500000");
    EXPECT_EQ(RunBas("dim l[3]\nl[0] = \"x\"\nl[1] = \"y\"\nl[2] = \"z\"\n"
                     "note(orva_setregistryvalue(\"ScriptTest\", \"List\", l))\n"
                     "note(orva_getregistryvalue(\"ScriptTest\", \"List\"))\n"),
              (std::vector<std::string>{"s:x,s:y,s:z", "s:x,s:y,s:z"}));
    // Setting does not create: the missing name gives an unset value and still does when read
    // afterwards. A missing section gives -1.
    EXPECT_EQ(Eval("orva_setregistryvalue(\"ScriptTest\", \"Missing\", 1)"), "u");
    Get(L"Missing", type);
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Missing\")"), "u");
    EXPECT_EQ(Eval("orva_setregistryvalue(\"NoSection\", \"Missing\", 1)"), "r:-1");

    // Binary data reads as unset; setting it writes the old data back.
    const BYTE blob[] = {1, 2, 3};
    Put(L"Blob", REG_BINARY, blob, 3);
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Blob\")"), "u");
    EXPECT_EQ(Eval("orva_setregistryvalue(\"ScriptTest\", \"Blob\", 9)"), "r:9");
    // Checked through Get, since a script reads this value as unset and could not see whether the
    // bytes survived.
    EXPECT_EQ(Get(L"Blob", type), (std::vector<BYTE>{1, 2, 3}));

    // Names come in the order they were made, with Blob from Put last. "Missing" is absent because
    // the failed set call made no value.
    EXPECT_EQ(Eval("orva_getregistrykeys(\"ScriptTest\")"), "s:Text,s:List,s:One,s:Count,s:Flag,s:Blob");
    EXPECT_EQ(Eval("orva_getregistrykeys(\"NoSection\")"), "r:-1");
    // Called without a section, the function saves the application settings once. The count is
    // compared with the one before the call, since earlier calls may have saved too.
    const int saves = app.m_nSaves;
    Eval("orva_getregistrykeys()");
    EXPECT_EQ(app.m_nSaves, saves + 1);
    EXPECT_EQ(Eval("orva_savesettings()"), "r:1");
    EXPECT_EQ(Eval("orva_loadsettings()"), "r:1");
    EXPECT_EQ(app.m_nLoads, 1);
}

TEST_F(RegistryScripts, StringDataIsBoundedByItsStoredSize)
{
    // Data written by another program without the closing NUL characters.
    const wchar_t text[] = {L'a', L'b', L'c'};
    // The size covers exactly three characters and no terminator, so the reader has to stop at the
    // stored size.
    Put(L"Bare", REG_SZ, text, sizeof(text));
    const wchar_t list[] = {L'o', L'n', L'e', 0, L't', L'w', L'o'};
    // A NUL separates the two strings, but none follows "two"; its end is the end of the data.
    Put(L"BareList", REG_MULTI_SZ, list, sizeof(list));
    const wchar_t odd[] = {L'h', L'i', 0x4141};
    // The size is two whole characters and one byte of the third. The partial character has to be
    // dropped; the third is not zero, so reading it would show up behind "hi".
    Put(L"Odd", REG_SZ, odd, sizeof(wchar_t) * 2 + 1); // a size that ends inside a character
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Bare\")"), "s:abc");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"BareList\")"), "s:one,s:two");
    EXPECT_EQ(Eval("orva_getregistryvalue(\"ScriptTest\", \"Odd\")"), "s:hi");
}

// Value names of any length are listed, and the names behind a long one too.
TEST_F(RegistryScripts, KeysListLongValueNames)
{
    const DWORD one = 1;
    const std::wstring names[] = {L"First", std::wstring(300, L'L'), std::wstring(5000, L'M'), L"Last"};
    for (const std::wstring& name : names)
        Put(name.c_str(), REG_DWORD, &one, sizeof one);
    // The names are expected whole and in the order written, so a name cut to a buffer's length
    // would change the text.
    const std::string expected =
        "s:First,s:" + std::string(300, 'L') + ",s:" + std::string(5000, 'M') + ",s:Last";
    EXPECT_EQ(Eval("orva_getregistrykeys(\"ScriptTest\")"), expected);
}

// Coordinates in UTM zone 33 on WGS84; expected grid values from PROJ's cs2cs:
//   echo 13.4 52.5 0 | cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=33 +datum=WGS84
//   echo 391000 5818000 0 | cs2cs -f %.12f +proj=utm +zone=33 +datum=WGS84 +to +proj=longlat +datum=WGS84
class CZone33 : public CTestCoordSysServices
{
public:
    // Public and returned afresh on each request, so a test can change the zone between
    // conversions.
    CZoneSettings settings;
    CZoneSettings GetZoneSettings() override { return settings; }
};

class CoordinateScripts : public ::testing::Test
{
protected:
    CZone33 services;
    CFakeApp app;
    // Fills the settings and installs the services before InitGeodeticParams runs. That call has
    // to succeed even for zone 70 below; the bad zone shows itself in the conversions.
    void Use(int zone)
    {
        services.settings.nZoneMethod = 1;
        services.settings.nZoneSys3D = 1;
        services.settings.nZoneHDatum3D = 1;
        services.settings.nZone3D = zone;
        SetCoordSysServices(&services);
        ASSERT_TRUE(InitGeodeticParams());
    }
    // Puts the default services back while the fixture still exists, because the installed ones
    // are a member of it and end with it.
    void TearDown() override { SetCoordSysServices(&TestCoordSysDefaults()); }
};

TEST_F(CoordinateScripts, ConversionsMatchProj)
{
    Use(33);
    // One degree in radians, pi / 180; the script functions take and return angles in radians.
    const double deg = 0.017453292519943295;
    char call[160];
    // Seventeen significant digits carry a double through text unchanged, so the script gets the
    // exact angle. Latitude comes first here, unlike the cs2cs input above, while the result has
    // the easting before the northing.
    std::snprintf(call, sizeof(call), "orva_coord_latlontometers(%.17g, %.17g, 0)", 52.5 * deg, 13.4 * deg);
    std::vector<double> grid = Numbers(Eval(call));
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(grid[0], 391390.731340, 1e-3);
    EXPECT_NEAR(grid[1], 5817855.240817, 1e-3);
    std::vector<double> geo = Numbers(Eval("orva_coord_meterstolatlon(391000, 5818000, 0)"));
    ASSERT_EQ(geo.size(), 3u);
    // 1e-8 degrees is about a millimetre on the ground, in line with the 1e-3 metres allowed for
    // the grid values.
    EXPECT_NEAR(geo[0] / deg, 52.501222947925, 1e-8);
    EXPECT_NEAR(geo[1] / deg, 13.394198902943, 1e-8);

    // The last manual position is converted the same way.
    EXPECT_EQ(Eval("orva_setlastmanualpos(391000)"), "u");
    EXPECT_EQ(Eval("orva_setlastmanualpos(391000, 5818000)"), "r:1");
    geo = Numbers(Eval("orva_getlastmanualpos()"));
    ASSERT_EQ(geo.size(), 3u);
    EXPECT_NEAR(geo[1] / deg, 13.394198902943, 1e-8);

    EXPECT_EQ(Eval("orva_coordsys()"), "i:1,i:1,i:1,i:1,i:1,i:33,i:0,i:0,i:0,b:1,s:Site grid");

    // A conversion that fails is a failure, not a position of zeros.
    Use(70);
    EXPECT_EQ(Eval(call), "r:-1");
    EXPECT_EQ(Eval("orva_coord_meterstolatlon(391000, 5818000, 0)"), "r:-1");
    // The position set above is still the last one, but it cannot be converted in this zone.
    EXPECT_EQ(Eval("orva_getlastmanualpos()"), "u");
    // Three calls failed, yet a single message was shown.
    EXPECT_EQ(app.m_Messages,
              std::vector<std::string>{
                  "Selected location is not valid for the current zone settings.  Cannot proceed."});
}

TEST_F(CoordinateScripts, AnglesAndDistances)
{
    // Results are noted with ten significant digits, so the expected text is rounded.
    // 0.7941248096574199 radians are 45.5 degrees, that is 45 degrees 30 minutes, written as 45.3
    // in the packed form. The third argument is required, though two values come back.
    const struct
    {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"orva_coord_degtorad(180, 90, 0)", "r:3.141592654,r:1.570796327"},
        {"orva_coord_radtodeg(3.141592653589793, -1.5707963267948966, 0)", "r:180,r:-90"},
        {"orva_coord_rad2dms(0.7941248096574199, -0.7941248096574199, 0)", "r:45.3,r:-45.3"},
        {"orva_coord_dms2rad(45.3, 0, 0)", "r:0.7941248097,r:0"},
        {"orva_distance_toline(\"x\")", "r:-1"},
        {"orva_distance_toline(5, 5)", "r:-1"},
        {"orva_distance_topolygon(5, 5)", "r:-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    EXPECT_EQ(Eval("orva_coord_degtorad(180, 90)"), "r:-1");
    EXPECT_EQ(Eval("orva_coord_dms2rad()"), "r:-1");

    // The query point is used as given, not rounded to whole units.
    const std::string line = "dim l[4]\nl[0] = 0\nl[1] = 0\nl[2] = 10\nl[3] = 0\n"
                             "dim sq[8]\nsq[0] = 0\nsq[1] = 0\nsq[2] = 1\nsq[3] = 0\nsq[4] = 1\nsq[5] = 1\n"
                             "sq[6] = 0\nsq[7] = 1\n"
                             "dim three[3]\nthree[0] = 3\nthree[1] = 4\nthree[2] = 99\n";
    // l is the segment from (0, 0) to (10, 0), sq the unit square, and three a single point (3, 4)
    // with a stray 99 behind it. Each point is chosen so that rounding it or treating the segment
    // as endless would change the answer.
    const std::vector<std::string> notes =
        RunBas(line + "dim p[2]\np[0] = 5\np[1] = 0.4\nnote(orva_distance_toline(l, p))\n"
                      "p[0] = 10.5\np[1] = 0\nnote(orva_distance_toline(l, p))\n"
                      "p[0] = 0.5\np[1] = 0.25\nnote(orva_distance_topolygon(sq, p))\n"
                      "p[0] = 1.5\np[1] = 0.5\nnote(orva_distance_topolygon(sq, p))\n"
                      "p[0] = 0\np[1] = 0\nnote(orva_distance_toline(three, p))\n"
                      "note(orva_distance_toline(l, 3))\n");
    // 0.5 for (10.5, 0) is the distance to the segment's end, not to an endless line. A point
    // inside the polygon is at distance 0. The odd coordinate 99 is ignored, leaving 5 from (0, 0)
    // to (3, 4). The last call fails because its point is no array.
    EXPECT_EQ(notes, (std::vector<std::string>{"r:0.4", "r:0.5", "r:0", "r:0.5", "r:5", "r:-1"}));
}

TEST(FileScripts, FilesAndFolders)
{
    CFakeApp app;
    datatest::Root();
    std::filesystem::create_directories(datatest::Root() / "data" / "sub");
    std::ofstream(datatest::Root() / "data" / "gone.txt") << "x";
    // A folder does not count as an existing file.
    EXPECT_EQ(Eval("orva_file_exists(\"\\data\\sub\")"), "b:0");
    EXPECT_EQ(Eval("orva_file_exists(\"\\data\\gone.txt\")"), "b:1");
    EXPECT_EQ(Eval("orva_file_exists()"), "r:-1");
    EXPECT_EQ(Eval("orva_filedelete(\"\\data\\gone.txt\")"), "r:1");
    EXPECT_FALSE(std::filesystem::exists(datatest::Root() / "data" / "gone.txt"));
    // Deleting fails once the file is gone, and also for a folder, which stays in place.
    EXPECT_EQ(Eval("orva_filedelete(\"\\data\\gone.txt\")"), "r:-1");
    EXPECT_EQ(Eval("orva_filedelete(\"\\data\\sub\")"), "r:-1");
    EXPECT_TRUE(std::filesystem::exists(datatest::Root() / "data" / "sub"));

    CProjectApp& project = GetProjectApp();
    project.m_strDataFolder = L"\\data\\";
    project.m_strBackupFolder = L"\\data\\";
    project.m_strProjectPath = L"\\data\\a.UDF";
    project.m_strFeatureFile = L"\\data\\a.fea";
    project.m_strWaypointFile = L"W.txt";
    // An empty entry keeps its place in the list as "s:", so scripts can rely on the positions.
    // The fifth name expected below is not among the fields set here.
    project.m_strBasemapConfig = L"";
    EXPECT_EQ(Eval("orva_getdirs()"), "s:\\Program Files\\ORVA\\,s:\\data\\,s:\\data\\");
    EXPECT_EQ(Eval("orva_getsysfiles()"), "s:\\data\\a.UDF,s:\\data\\a.fea,s:W.txt,s:,s:\\data\\out.shp");
}

TEST(GpsScripts, LogModeStateSettingsAndLastFix)
{
    datatest::Root();
    CFakeApp app;
    EXPECT_EQ(Eval("orva_set_logmode(2)"), "r:1");
    EXPECT_EQ(Eval("orva_get_logmode()"), "i:2");
    // An unknown mode returns the integer 0 and leaves mode 2 in force, while a missing argument
    // gives -1.
    EXPECT_EQ(Eval("orva_set_logmode(3)"), "i:0");
    EXPECT_EQ(Eval("orva_get_logmode()"), "i:2");
    EXPECT_EQ(Eval("orva_set_logmode()"), "r:-1");
    EXPECT_EQ(Eval("orva_get_gpsstate()"), "i:1");
    // A state outside the range scripts know is reported as -1 rather than passed on.
    app.m_nGpsState = 7;
    EXPECT_EQ(Eval("orva_get_gpsstate()"), "r:-1");

    app.m_Gps.strBrand = L"Halvern";
    app.m_Gps.dAntennaHeight = 1.75;
    app.m_Gps.nPort = 4;
    app.m_Gps.nGgaElevCorrect = 1;
    app.m_Gps.bEmulation = true;
    // The first five items follow the fields set above in that order; the sixth is left at the
    // double's own value.
    EXPECT_EQ(Eval("orva_gpsinfo()"), "s:Halvern,r:1.75,i:4,i:1,b:1,b:0");

    ProjectFixture project(L"gps");
    app.m_pDoc = project.doc.get();
    app.m_Fix = {2, 0.9, -1.2, 101.5, 8, 0.9, 1.6, 45296.5};
    EXPECT_EQ(Eval("orva_getlastgpspos()"), "i:1,r:0.9,r:-1.2,r:101.5,i:8,r:0.9,r:1.6,r:45296.5");
    // A fix without signal is still returned in full; the script has to look at the first item to
    // tell.
    app.m_Fix.nSignal = 0;
    EXPECT_EQ(Eval("orva_getlastgpspos()"), "i:0,r:0.9,r:-1.2,r:101.5,i:8,r:0.9,r:1.6,r:45296.5");
    // A missing view gives an unset value even though the document and the fix are still there.
    app.m_bView = false;
    EXPECT_EQ(Eval("orva_getlastgpspos()"), "u");
    app.m_pDoc = nullptr;
    EXPECT_EQ(Eval("orva_getlastgpspos()"), "u");
}

// Every name of these families: how many arguments it needs (0: none).
struct Needs
{
    const char* name;
    // The smallest count that is enough. Optional arguments are left out: orva_zoom_setclipping
    // has 4 here but takes a fifth.
    int args;
};

// Kept by hand: a function added to one of the families needs a row here, or the count check below
// stops the test.
const Needs kNeeds[] = {
    {"orva_udf_openproject", 1},
    {"orva_udf_getnumpoints", 0},
    {"orva_udf_getlastfeaturenumber", 0},
    {"orva_udf_getlastpointnumber", 0},
    {"orva_udf_isfeature", 1},
    {"orva_udf_getnextvalidfeature", 1},
    {"orva_udf_getfeaturename", 1},
    {"orva_udf_getfeaturetype", 1},
    {"orva_udf_getfeaturenumpoints", 1},
    {"orva_udf_getfeaturenumattributes", 1},
    {"orva_udf_getfeaturearea", 1},
    {"orva_udf_getfeaturelength", 1},
    {"orva_udf_getfeatureattributes", 1},
    {"orva_udf_getfeaturefields", 1},
    {"orva_udf_getfeatureposition", 2},
    {"orva_udf_getpointinfo", 2},
    {"orva_udf_getpointlogtime", 3},
    {"orva_udf_findpoint", 3},
    {"orva_udf_findwaypoint", 3},
    {"orva_udf_findbasemappoint", 3},
    {"orva_udf_getselectedfeature", 0},
    {"orva_udf_getfeaturetypelist", 0},
    {"orva_udf_getfeaturetypeattributelist", 1},
    {"orva_udf_pointmove", 5},
    {"orva_udf_pointdelete", 2},
    {"orva_udf_featuredelete", 1},
    {"orva_udf_lineoffset", 2},
    {"orva_zoom_tofeature", 1},
    {"orva_zoom_toredlining", 0},
    {"orva_zoom_setpixelsize", 1},
    {"orva_zoom_getpixelsize", 0},
    {"orva_zoom_setclipping", 4},
    {"orva_select_feature", 1},
    {"orva_select", 2},
    {"orva_set_stylusmode", 1},
    {"orva_get_stylusmode", 0},
    {"orva_setfollowgps", 1},
    {"orva_screentomap", 2},
    {"orva_maptoscreen", 2},
    {"orva_redraw", 0},
    {"orva_set_mapmode", 1},
    {"orva_set_udfdisplayoptions", 9},
    {"orva_get_udfdisplayoptions", 0},
    {"orva_set_logmode", 1},
    {"orva_get_logmode", 0},
    {"orva_get_gpsstate", 0},
    {"orva_gpsinfo", 0},
    {"orva_getgpstrack", 0},
    {"orva_gpssend", 1},
    {"orva_gpsget", 0},
    {"orva_gpsclear", 0},
    {"orva_log", 7},
    {"orva_getlastgpspos", 0},
    {"orva_getlastmanualpos", 0},
    {"orva_setlastmanualpos", 2},
    {"orva_linkfeatures", 4},
    {"orva_getfeaturelinks", 1},
    {"orva_getfirstlink", 0},
    {"orva_getnextlink", 0},
    {"orva_getnumlinks", 0},
    {"orva_breaklink", 4},
    {"orva_getregistrykeys", 0},
    {"orva_getregistryvalue", 2},
    {"orva_setregistryvalue", 3},
    {"orva_savesettings", 0},
    {"orva_loadsettings", 0},
    {"orva_createregistryvalue", 3},
    {"orva_coord_latlontometers", 3},
    {"orva_coord_meterstolatlon", 3},
    {"orva_coord_radtodeg", 3},
    {"orva_coord_degtorad", 3},
    {"orva_coord_dms2rad", 3},
    {"orva_coord_rad2dms", 3},
    {"orva_coordsys", 0},
    {"orva_distance_toline", 2},
    {"orva_distance_topolygon", 2},
    {"orva_file_exists", 1},
    {"orva_getdirs", 0},
    {"orva_getsysfiles", 0},
    {"orva_filedelete", 1},
};

TEST(BadInput, MissingExtraAndWronglyTypedArguments)
{
    std::size_t names = 0;
    for (const SScriptFunctionFamily& family : Families())
        names += family.nCount;
    // Compares counts; the names themselves are put to use by the calls below.
    ASSERT_EQ(names, std::size(kNeeds)); // the table covers every registered name

    // One project and one set of doubles serve all the calls, so what one function changes is
    // still there for the next.
    ProjectFixture project(L"badinput");
    CFakeMap map;
    CFakeLayer layer;
    layer.m_Hits = {{1, 0, 0, 0}};
    CFakeApp app;
    app.m_pDoc = project.doc.get();
    app.m_pMap = &map;
    app.m_pLayer = &layer;
    // An array that mixes text with numbers far outside the range of an integer.
    const std::string kArray = "dim a[3]\na[0] = \"q\"\na[1] = -1e300\na[2] = 1e300\n";
    for (const Needs& f : kNeeds)
    {
        const std::string name = f.name;
        // Missing arguments: one fewer than needed.
        if (f.args > 0)
        {
            // For three needed arguments this builds "name(1, 1", and the bracket is closed in the
            // call to Eval. Functions that need none are skipped, as nothing can be missing.
            std::string call = name + "(";
            for (int i = 0; i < f.args - 1; ++i)
                call += i ? ", 1" : "1";
            const std::string got = Eval(call + ")");
            EXPECT_TRUE(got == "r:-1" || got == "u") << call << " gave " << got;
        }
        // Extra, wrongly typed, huge and array arguments: a value or a failure, never a crash.
        for (const std::string& arg :
             {std::string("\"x\""), std::string("a"), std::string("-3e9"), std::string("1e300")})
        {
            std::string call = name + "(";
            // Passes two more than needed and at least three: a function without arguments gets 3,
            // one with four gets 6.
            for (int i = 0; i < std::max(f.args, 1) + 2; ++i)
                call += (i ? ", " : "") + arg;
            call += ")";
            // The value itself is left open, since some functions may accept such input. RunBas
            // also fails the test if the interpreter shows an error box.
            const std::vector<std::string> notes = RunBas(kArray + "note(" + call + ")\n");
            EXPECT_EQ(notes.size(), 1u) << call;
        }
    }
    // Ids that are text, arrays or out of range name no feature.
    for (const char* call : {"orva_udf_getfeatureattributes(\"x\")", "orva_udf_getfeatureposition(1e300, 0)",
                             "orva_udf_lineoffset(-3e9, 1)"})
        EXPECT_EQ(Eval(call), "r:-1") << call;
    // These report bad ids with an unset value where the group above gives -1, so each function
    // has to keep its own kind of failure.
    for (const char* call : {"orva_udf_getfeaturename(\"x\")", "orva_udf_getpointinfo(1, -3e9)",
                             "orva_udf_getfeaturelength(-3e9)", "orva_udf_getpointlogtime(1, 1e300, 0)"})
        EXPECT_EQ(Eval(call), "u") << call;
}
} // namespace
