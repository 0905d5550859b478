// A script makes a way-point file of another folder the program's own (orva_way_loadwaypointfile):
// the program reads it into its way-point list and keeps its name, while its data folder, lent to
// the file for the reading, is its own again afterwards.
#include "ShellTestUtil.h"

#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"
#include "coordsys/GeodeticTransform.h"

#include "geometry/CTextFile.h"

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace
{
class WaypointScriptRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        StartFrame();
        ASSERT_TRUE(NewProject(L"scriptway.udf"));
    }
    void Write(const CString& path, const wchar_t* text)
    {
        CTextFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeCreate | CFile::modeWrite));
        f.WriteString(text);
        f.Close();
    }
};
} // namespace

TEST_F(WaypointScriptRoad, AScriptMakesAWaypointFileOfAnotherFolderTheProgramsOwn)
{
    const CString dataFolder = app->m_DataFolder;
    std::filesystem::create_directories(HostPath(L"\\More"));
    // Packed degrees and minutes, as the program's way-point files hold them.
    Write(L"\\More\\trip.way", L"Camp,4530.150000,-12215.300000,120.500000,base camp,\r\n"
                               L"Spring,4531.000000,-12216.000000,5.000000,water,\r\n");
    app->m_WaypointUnits = 0;
    Write(dataFolder + L"load.bas", L"h = orva_way_open(\"\\More\\trip.way\")\n"
                                    L"r = orva_way_loadwaypointfile(h)\n"
                                    L"c = orva_way_close(h)\n"
                                    L"x = orva_createregistryvalue(\"Probe\", \"Loaded\", r)\n");
    ASSERT_TRUE(ShellServices().runScript(dataFolder + L"load.bas"));
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"Loaded", -1)), 0) << "the script's result";
    EXPECT_EQ(app->m_WaypointFile, CString(L"trip.way"));
    EXPECT_EQ(app->m_DataFolder, dataFolder) << "the data folder is the program's again";
    const std::vector<CWaypoint*>& list = LoggingApp().Waypoints();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_strName, CString(L"Camp"));
    EXPECT_EQ(list[1]->m_strName, CString(L"Spring"));
}

// With "Meters" set, the program's own way-point file holds metres of the zone: a script's handle
// on it reads the metres as positions, appends a line in metres, and loading it leaves the
// program's list where the next project open reads it from.
//   47.6 N 122.33 W in zone 10: echo 47.6 -122.33 | cs2cs -f %.4f EPSG:4326 EPSG:26910
//   gives 550364.0021 5272060.9003.
TEST_F(WaypointScriptRoad, AScriptUsesTheUsersFormatOnTheProgramsOwnWaypointFile)
{
    const double degree = std::numbers::pi / 180;
    const CString dataFolder = app->m_DataFolder;
    app->m_WaypointUnits = 1; // "Meters" on the Folders page
    app->m_WaypointFile = L"site.way";
    // UTM zone 10 on NAD 83.
    app->m_ZoneMethod = 0;
    app->m_ZoneNAD = 10;
    ASSERT_TRUE(InitGeodeticParams());
    Write(dataFolder + L"site.way", L"Post,550364.002100,5272060.900300,10.000000,corner,\r\n");
    Write(dataFolder + L"own.bas",
          L"h = orva_way_open()\n"
          L"p = orva_way_getwaypointpos(h, 0)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"OwnLat\", p[0] * 1000000000)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"OwnLon\", (p[1] + 4) * 1000000000)\n"
          L"a = orva_way_addwaypointtoend(h, p[0], p[1] + 0.000001, 12.5, \"Next\", \"added\", 3)\n"
          L"r = orva_way_loadwaypointfile(h)\n"
          L"c = orva_way_close(h)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"OwnAdded\", a)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"OwnLoaded\", r)\n");
    ASSERT_TRUE(ShellServices().runScript(dataFolder + L"own.bas"));
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"OwnAdded", -1)), 0);
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"OwnLoaded", -1)), 0);
    // The script read the metres as the position they stand for (to the billionth of a radian the
    // profile keeps).
    const double lat = static_cast<double>(app->GetProfileInt(L"Probe", L"OwnLat", 0)) / 1e9;
    const double lon = static_cast<double>(app->GetProfileInt(L"Probe", L"OwnLon", 0)) / 1e9 - 4;
    EXPECT_NEAR(lat, 47.6 * degree, 2e-9);
    EXPECT_NEAR(lon, -122.33 * degree, 2e-9);
    EXPECT_EQ(app->m_WaypointUnits, 1) << "the user's way-point format was changed";
    EXPECT_EQ(app->m_WaypointFile, CString(L"site.way"));

    // The appended line is in metres too: about 4.3 m east of the post (a millionth of a radian of
    // longitude at 47.6 N).
    std::ifstream in(HostPath(dataFolder + L"site.way"));
    std::string first, second;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    double east = 0, north = 0;
    ASSERT_EQ(std::sscanf(second.c_str(), "Next,%lf,%lf,", &east, &north), 2) << second;
    EXPECT_NEAR(east - 550364.0021, 4.3, 0.1);
    EXPECT_NEAR(north - 5272060.9003, 0.0, 0.1);

    // The program's list after the load: both points where the script saw and put them.
    const std::vector<CWaypoint*>& list = LoggingApp().Waypoints();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_strName, CString(L"Post"));
    EXPECT_NEAR(list[0]->m_dLatitude, 47.6 * degree, 2e-10);
    EXPECT_EQ(list[1]->m_strName, CString(L"Next"));
    EXPECT_NEAR(list[1]->m_dLongitude, -122.33 * degree + 0.000001, 2e-9);
    EXPECT_NEAR(list[1]->m_dHeight, 12.5, 1e-6);
    app->m_ZoneNAD = 0;
    InitGeodeticParams();
}
