// Waypoint files opened, walked by index and by cursor, extended and made the program's waypoint
// file by scripts. Positions in the files are packed degrees, minutes and seconds times 100; the
// expected radians are worked out here from the degrees, minutes and seconds.
#include "FamilyScriptRunner.h"

#include "scripthost/ScriptHandleTables.h"

#include "foundation/CBroadcastListener.h"
#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/MapApp.h"
#include "logging/tests/TestLoggingApp.h"
#include "project/COrvaFieldDoc.h"

#include <cmath>
#include <numbers>

using namespace familytest;

namespace
{
double Radians(double degrees, double minutes, double seconds)
{
    // The sign is taken off first and put back at the end, because minutes and seconds add to the
    // size of the angle. For -122, 15, 30 the sum is 122.258333 degrees, which gives -2.133810
    // radians; adding to -122 directly would give -121.741667 degrees. An angle between 0 and -1
    // degree cannot be given, as its degrees carry no sign.
    const double sign = degrees < 0 ? -1.0 : 1.0;
    return sign * (std::fabs(degrees) + minutes / 60.0 + seconds / 3600.0) * std::numbers::pi / 180.0;
}

// Camp alone; the two points of the line Trail; Spring with an icon, south and west.
const char kFile[] = "Camp,4530.150000,-12215.300000,120.500000,base camp,\n"
                     "Trail A,4500.000000,-12200.000000,0.000000,start,"
                     "Trail B,4501.300000,-12201.000000,10.000000,end<ICON = 7>,\n"
                     "Spring,-3330.000000,-7000.000000,5.000000,water<ICON = 12>,\n";

// Keeps the settings that the way-point functions read and change in plain members, so a test can
// set them before the script runs and look at them afterwards.
class TestLoggingApp : public CTestLoggingApp
{
public:
    int GetWaypointFormat() override { return format; }
    void SetWaypointFormat(int value) override { format = value; }
    CString GetDataFolder() override { return dataFolder; }
    void SetDataFolder(const CString& folder) override { dataFolder = folder; }
    CString GetWaypointFileName() override { return waypointFile; }
    void SetWaypointFileName(const CString& name) override { waypointFile = name; }
    COrvaFieldDoc* GetDoc() override { return doc; }

    int format = 0;
    CString dataFolder;
    CString waypointFile;
    // Null unless a test sets it. The document is not owned here.
    COrvaFieldDoc* doc = nullptr;
};

// The hints raised, with the data folder and the map's way points at the time of each.
class HintLog : public CBroadcastListener
{
public:
    // The state is copied at the moment of the hint because a load puts the data folder back
    // before it returns; looking after the script would miss the folder that listeners saw.
    void OnUpdate(UINT hint, LPARAM) override
    {
        hints.push_back(hint);
        folders.push_back(LoggingApp().GetDataFolder());
        // Copies the pointers and not the way points, so they may be compared later but only
        // followed while the list that owns them lives.
        drawn.push_back(GetMapApp().m_Waypoints);
    }
    std::vector<UINT> hints;
    std::vector<CString> folders;
    std::vector<std::vector<const CWaypoint*>> drawn;
};

class WaypointScripts : public ::testing::Test
{
protected:
    WaypointScripts()
    {
        // The folder and the file come first, then the settings that name them, so an open without
        // a path finds trip.txt.
        Folder("way");
        WriteText("way/trip.txt", kFile);
        m_App.dataFolder = L"\\way\\";
        m_App.waypointFile = L"trip.txt";
        // From here on the way-point functions work on this test's settings instead of the test
        // program's defaults.
        SetLoggingApp(&m_App);
        // The handle that the first successful open of the test will get; the table is shared by
        // all tests and closed entries stay in it.
        m_nBase = static_cast<int>(g_ScriptWaypointFiles.GetSize());
    }
    // m_App goes away with the fixture, so the defaults have to be put back first. Otherwise the
    // program would keep a pointer to a destroyed object for the tests that follow.
    ~WaypointScripts() override { SetLoggingApp(&TestLoggingDefaults()); }

    ScriptRun Script(const std::string& text) { return RunScript(text, {GetWaypointScriptFunctions()}); }

    TestLoggingApp m_App;
    int m_nBase = 0;
};

using Doubles = std::vector<double>;
} // namespace

TEST_F(WaypointScripts, ReadsByIndexAndByCursor)
{
    // Calls with an index leave the cursor alone, while every "next" call reads one way point and
    // moves on, whichever property it asks for. So the four calls after the index part read Camp,
    // Trail A, Trail B and Spring in turn, the fifth and sixth find nothing, and the rewind starts
    // again at Camp.
    ScriptRun run = Script("h = orva_way_open(\"\\way\\trip.txt\")\nkeep(h)\n"
                           "keep(orva_way_getnumwaypoints(h))\n"
                           "keep(orva_way_getwaypointname(h, 1))\nkeep(orva_way_getwaypointname(h, -1))\n"
                           "keep(orva_way_getwaypointname(h, 4))\n"
                           "keep(orva_way_getwaypointpos(h, 0))\n"
                           "keep(orva_way_getwaypointdescription(h, 2))\n"
                           "keep(orva_way_iswaypointinline(h, 0))\nkeep(orva_way_iswaypointinline(h, 2))\n"
                           "keep(orva_way_iswaypointvisited(h, 0))\n"
                           "keep(orva_way_getwaypointicon(h, 0))\nkeep(orva_way_getwaypointicon(h, 3))\n"
                           "keep(orva_way_getwaypointtext(h, 0))\n"
                           "keep(orva_way_getnextwayname(h))\nkeep(orva_way_isnextinline(h))\n"
                           "keep(orva_way_getnextwaydescription(h))\nkeep(orva_way_getnexticon(h))\n"
                           "keep(orva_way_getnextwaypos(h))\nkeep(orva_way_getnextwayname(h))\n"
                           "keep(orva_way_rewind(h))\nkeep(orva_way_getnextwaytext(h))\n"
                           "keep(orva_way_isnextvisited(h))\n"
                           "keep(orva_way_getboundingbox(h))\n"
                           "c = orva_way_close(h)\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 23u);
    EXPECT_EQ(ItemType(run.kept[0]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[0]), m_nBase);
    EXPECT_EQ(ItemType(run.kept[1]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[1]), 4.0);
    EXPECT_EQ(ItemText(run.kept[2]), L"Trail A");
    // The four way points have the indexes 0 to 3, so -1 and 4 are the nearest ones outside on
    // either side.
    EXPECT_TRUE(IsFailure(run.kept[3]));
    EXPECT_TRUE(IsFailure(run.kept[4]));
    const Doubles camp = Numbers(run.kept[5]);
    ASSERT_EQ(camp.size(), 3u);
    // 4530.15 in the file is 45 degrees, 30 minutes and 15 seconds, and -12215.3 is -122 degrees,
    // 15 minutes and 30 seconds. The angles are converted and need a tolerance; the height is
    // passed on as it is and must match exactly.
    EXPECT_NEAR(camp[0], Radians(45, 30, 15), 1e-12);
    EXPECT_NEAR(camp[1], Radians(-122, 15, 30), 1e-12);
    EXPECT_EQ(camp[2], 120.5);
    EXPECT_EQ(ItemText(run.kept[6]), L"end") << "the icon mark is not part of the description";
    // The index form answers with an integer, -1 for Camp, while the cursor form below gives a
    // boolean. A script that tests the index form for zero would take Camp to be in a line.
    EXPECT_EQ(ItemType(run.kept[7]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[7]), -1.0) << "a single point is not in a line";
    EXPECT_EQ(ItemNumber(run.kept[8]), 1.0);
    EXPECT_EQ(ItemType(run.kept[9]), VT_BOOL);
    EXPECT_EQ(ItemNumber(run.kept[9]), 0.0);
    // Camp has no icon mark in the file, and 34 is what a script gets for that.
    EXPECT_EQ(ItemNumber(run.kept[10]), 34.0) << "no icon";
    EXPECT_EQ(ItemNumber(run.kept[11]), 12.0);
    // The text is not the line of the file: the angles are in radians with nine decimals and the
    // height has three.
    EXPECT_EQ(ItemText(run.kept[12]), L"Camp,0.794197532,-2.133810455,120.500,base camp,");
    EXPECT_EQ(ItemText(run.kept[13]), L"Camp");
    EXPECT_EQ(ItemType(run.kept[14]), VT_BOOL);
    EXPECT_EQ(ItemNumber(run.kept[14]), 1.0) << "the cursor moved on to Trail A";
    // The question whether Trail A is in a line used up Trail A, so the description is that of
    // Trail B.
    EXPECT_EQ(ItemText(run.kept[15]), L"end");
    EXPECT_EQ(ItemNumber(run.kept[16]), 12.0);
    EXPECT_TRUE(IsFailure(run.kept[17])) << "past the last waypoint";
    EXPECT_TRUE(IsFailure(run.kept[18])) << "the cursor stays past the end";
    EXPECT_EQ(ItemType(run.kept[19]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[19]), 0.0);
    // After the rewind the first way point comes again, although the cursor had run past the end.
    EXPECT_EQ(ItemText(run.kept[20]).substr(0, 5), L"Camp,");
    EXPECT_EQ(ItemType(run.kept[21]), VT_BOOL);
    const Doubles box = Numbers(run.kept[22]);
    ASSERT_EQ(box.size(), 4u);
    // The order is smallest latitude, smallest longitude, largest latitude, largest longitude.
    // Spring gives the first and the last, Camp the two in the middle.
    EXPECT_NEAR(box[0], Radians(-33, 30, 0), 1e-12);
    EXPECT_NEAR(box[1], Radians(-122, 15, 30), 1e-12);
    EXPECT_NEAR(box[2], Radians(45, 30, 15), 1e-12);
    // A search for the maximum that began at 0 would wrongly stay at 0 here.
    EXPECT_NEAR(box[3], Radians(-70, 0, 0), 1e-12) << "every longitude negative: so is the maximum";
}

TEST_F(WaypointScripts, AppendedLineReadsBackAtTheNextOpen)
{
    // The program's own point files are in metres; a script's file stays geographic.
    m_App.format = 1;
    WriteText("way/script.txt", kFile);
    // The same file is opened, extended, closed and opened again, because only a new open reads
    // the added line. The first add succeeds and the second is refused, so the file should grow
    // from four way points to five.
    ScriptRun run =
        Script("h = orva_way_open(\"\\way\\script.txt\")\n"
               "keep(orva_way_addwaypointtoend(h, 0.5, -1.25, 42.5, \"Cache\", \"box\", 9.8))\n"
               "keep(orva_way_addwaypointtoend(h, 0.5, -1.25, 42.5, \"A,B\", \"box\", 9))\n"
               "keep(orva_way_getnumwaypoints(h))\n"
               "c = orva_way_close(h)\n"
               "h = orva_way_open(\"\\way\\script.txt\")\nkeep(h)\n"
               "keep(orva_way_getnumwaypoints(h))\n"
               "keep(orva_way_getwaypointname(h, 4))\nkeep(orva_way_getwaypointpos(h, 4))\n"
               "keep(orva_way_getwaypointicon(h, 4))\nkeep(orva_way_getwaypointdescription(h, 4))\n"
               "keep(orva_way_getwaypointpos(h, 0))\n"
               "c = orva_way_close(h)\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 10u);
    EXPECT_EQ(ItemType(run.kept[0]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[0]), 0.0);
    // The comma separates the fields of a line, so "A,B" would read back as the name A with B in
    // the place of the latitude.
    EXPECT_TRUE(IsFailure(run.kept[1])) << "a comma in a name cannot be written";
    // The list was read when the file was opened, and an add goes to the file only.
    EXPECT_EQ(ItemNumber(run.kept[2]), 4.0) << "the open's list does not grow";
    // The second open gets a new handle even though the first one was closed before it.
    EXPECT_EQ(ItemNumber(run.kept[3]), m_nBase + 1);
    EXPECT_EQ(ItemNumber(run.kept[4]), 5.0);
    EXPECT_EQ(ItemText(run.kept[5]), L"Cache");
    const Doubles pos = Numbers(run.kept[6]);
    ASSERT_EQ(pos.size(), 3u);
    // Written as packed DMS times 100 with six decimals: within 0.005 seconds of arc.
    EXPECT_NEAR(pos[0], 0.5, 0.005 / 3600 * std::numbers::pi / 180);
    EXPECT_NEAR(pos[1], -1.25, 0.005 / 3600 * std::numbers::pi / 180);
    EXPECT_EQ(pos[2], 42.5);
    // The script gave 9.8: the fraction is cut off, not rounded up to 10.
    EXPECT_EQ(ItemNumber(run.kept[7]), 9.0);
    EXPECT_EQ(ItemText(run.kept[8]), L"box");
    // The expected value is Camp's latitude, so the older lines still read as degrees although the
    // format set above is 1.
    EXPECT_NEAR(ItemNumber(run.kept[9]), Radians(45, 30, 15), 1e-12);
    const std::string text = ReadText("way/script.txt");
    // sizeof counts the zero at the end of the array, so one is taken off. Only the start is
    // compared, as the new line follows it.
    EXPECT_EQ(text.substr(0, sizeof kFile - 1), kFile) << "the earlier lines stay as they were";
}

TEST_F(WaypointScripts, OpenWithoutPathAndFailedOpens)
{
    // The first line is good and the second has no number where the latitude belongs. The open
    // must fail as a whole and not hand out a list with Camp alone.
    WriteText("way/bad.txt", "Camp,4530.150000,-12215.300000,120.500000,base camp,\nbroken,abc,\n");
    // h + 1 is used twice: first while no such entry exists, which fails, and again after the last
    // open has taken that number, when the close succeeds.
    ScriptRun run = Script("keep(orva_way_open(\"\\way\\absent.txt\"))\n"
                           "keep(orva_way_open(\"\\way\\bad.txt\"))\n"
                           "h = orva_way_open()\nkeep(h)\n"
                           "keep(orva_way_getnumwaypoints(h))\n"
                           "keep(orva_way_close(h))\nkeep(orva_way_close(h))\n"
                           "keep(orva_way_getnumwaypoints(h))\nkeep(orva_way_getnextwayname(h))\n"
                           "keep(orva_way_getnumwaypoints(-1))\nkeep(orva_way_getnumwaypoints(h + 1))\n"
                           "keep(orva_way_open(\"\\way\\trip.txt\"))\n"
                           "keep(orva_way_close(h + 1))\n");
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 12u);
    EXPECT_TRUE(IsFailure(run.kept[0]));
    EXPECT_TRUE(IsFailure(run.kept[1])) << "a file that cannot be read to its end";
    EXPECT_EQ(ItemNumber(run.kept[2]), m_nBase) << "failed opens leave no entries";
    // Without a path the file is the one in the settings, here trip.txt in \way\, and its four way
    // points show that it was found.
    EXPECT_EQ(ItemNumber(run.kept[3]), 4.0) << "the program's waypoint file";
    EXPECT_TRUE(IsUnset(run.kept[4]));
    // The second close, a count and a cursor call on the closed handle, then a count for -1 and
    // one for a handle not yet given out.
    for (int i = 5; i <= 9; ++i)
        EXPECT_TRUE(IsFailure(run.kept[i])) << i;
    EXPECT_EQ(ItemNumber(run.kept[10]), m_nBase + 1) << "a closed handle is never given out again";
    EXPECT_TRUE(IsUnset(run.kept[11]));
    // One handle is the index into all three tables, so they must grow together. Two opens
    // succeeded, and a failed one may not leave an entry in any of them, or later handles would
    // point at the wrong list or cursor.
    EXPECT_EQ(g_ScriptWaypointFiles.GetSize(), m_nBase + 2);
    EXPECT_EQ(g_ScriptWaypointLists.GetSize(), m_nBase + 2);
    EXPECT_EQ(g_ScriptWaypointCursors.GetSize(), m_nBase + 2);
}

// The file of another folder becomes the program's: while it is read and the map takes it, the data
// folder is the file's; afterwards the data folder is back and the file name stays. It is read in
// the user's way-point format (here latitude and longitude), as the program reads its way-point
// file later, and that format is left as it was. The map draws the new list, never the way points
// the old one freed.
TEST_F(WaypointScripts, LoadMakesTheFileTheProgramsWaypointFile)
{
    m_App.format = 0;
    Folder("more");
    WriteText("more/other.txt", "Only,1000.000000,2000.000000,1.000000,one,\n");
    // The program starts with a way point that the map already holds. The load replaces that list,
    // so a map that was not given the new one would still show this pointer in the check at the
    // end.
    m_App.AddWaypoint(CWaypointDeleter::Make());
    PublishWaypointsToMap();
    COrvaFieldDoc doc;
    m_App.doc = &doc;
    // Made after the way points were first published, so it records only what happens from the
    // script on.
    HintLog log;
    ScriptRun run = Script("h = orva_way_open(\"\\more\\other.txt\")\n"
                           "keep(orva_way_loadwaypointfile(h))\n"
                           "c = orva_way_close(h)\n");
    ASSERT_EQ(run.kept.size(), 1u);
    EXPECT_EQ(ItemType(run.kept[0]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[0]), 0.0);
    // Only the name is stored, without the folder. As the data folder is back at \way\, the two
    // settings no longer lead to the file in \more\.
    EXPECT_EQ(m_App.waypointFile, CString(L"other.txt"));
    EXPECT_EQ(m_App.dataFolder, CString(L"\\way\\"));
    EXPECT_EQ(m_App.format, 0);
    ASSERT_EQ(m_App.Waypoints().size(), 1u);
    EXPECT_EQ(m_App.Waypoints()[0]->m_strName, CString(L"Only"));
    // 1000.000000 in the file is 10 degrees, 0 minutes and 0 seconds.
    EXPECT_NEAR(m_App.Waypoints()[0]->m_dLatitude, Radians(10, 0, 0), 1e-12);
    // Exactly one hint is expected, and the test ends here otherwise, because the next lines read
    // the first entry of the other two lists.
    ASSERT_EQ(log.hints, (std::vector<UINT>{10u}));
    EXPECT_EQ(log.folders[0], CString(L"\\more\\"));
    // Compares addresses, not contents: at the time of the hint the map already held the very
    // object that is in the program's list.
    EXPECT_EQ(log.drawn[0], (std::vector<const CWaypoint*>{m_App.Waypoints()[0]}));
    // The map's list is global and its pointers lead to way points that go away with m_App, so it
    // is emptied before the fixture is destroyed.
    GetMapApp().m_Waypoints.clear();
}
