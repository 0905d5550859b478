// A script makes a way-point file of another folder the program's own (orva_way_loadwaypointfile):
// the program reads it into its way-point list and keeps its name, while its data folder, lent to
// the file for the reading, is its own again afterwards.
#include "ShellTestUtil.h"

#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"

#include "geometry/CTextFile.h"

#include <filesystem>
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

TEST_F(WaypointScriptRoad, PointsAScriptAppendsLandWhereItPutThemWhenTheProgramKeepsMetres)
{
    const double arcSecond = std::numbers::pi / 180 / 3600;
    const CString dataFolder = app->m_DataFolder;
    std::filesystem::create_directories(HostPath(L"\\More"));
    Write(L"\\More\\trip.way", L"Camp,4530.150000,-12215.300000,120.500000,base camp,\r\n");
    app->m_WaypointUnits = 1; // "Meters" on the Folders page
    Write(dataFolder + L"add.bas",
          L"h = orva_way_open(\"\\More\\trip.way\")\n"
          L"a = orva_way_addwaypointtoend(h, 0.8, -2.1, 42.5, \"Cache\", \"box\", 9)\n"
          L"r = orva_way_loadwaypointfile(h)\n"
          L"c = orva_way_close(h)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"Added\", a)\n"
          L"x = orva_createregistryvalue(\"Probe\", \"Loaded\", r)\n");
    ASSERT_TRUE(ShellServices().runScript(dataFolder + L"add.bas"));
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"Added", -1)), 0);
    EXPECT_EQ(static_cast<int>(app->GetProfileInt(L"Probe", L"Loaded", -1)), 0);
    EXPECT_EQ(app->m_WaypointFile, CString(L"trip.way"));
    // The file is read as latitudes and longitudes, as scripts write it; the user's own format of
    // the way-point file is the user's and stays.
    EXPECT_EQ(app->m_WaypointUnits, 1) << "the user's way-point format was changed";
    const std::vector<CWaypoint*>& list = LoggingApp().Waypoints();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->m_strName, CString(L"Camp"));
    EXPECT_NEAR(list[0]->m_dLatitude, (45 + 30 / 60.0 + 15 / 3600.0) * std::numbers::pi / 180, 1e-9);
    EXPECT_NEAR(list[0]->m_dLongitude, -(122 + 15 / 60.0 + 30 / 3600.0) * std::numbers::pi / 180, 1e-9);
    EXPECT_EQ(list[1]->m_strName, CString(L"Cache"));
    // The line is written as packed degrees, minutes and seconds to 0.01 of a second.
    EXPECT_NEAR(list[1]->m_dLatitude, 0.8, 0.005 * arcSecond);
    EXPECT_NEAR(list[1]->m_dLongitude, -2.1, 0.005 * arcSecond);
    EXPECT_NEAR(list[1]->m_dHeight, 42.5, 1e-6);
}
