// Scripts against a project logged through the document: the query functions, the edits and
// what a reopened project holds afterwards, the feature links, opening a project, and logging a
// feature from script data (with the failures that must leave the document as it was).
#include "ProjectScriptTestUtil.h"

#include "core/Time.h"

#include <ctime>

using namespace datatest;

namespace
{
// Every test starts from a freshly logged project and from doubles for the map, the layer and the
// application. The application holds plain pointers into the other members, so a test that reopens
// the project has to hand it the document again before the next script runs.
class ProjectScripts : public ::testing::Test
{
protected:
    // Declared before the application, so it is destroyed after the object that points to it.
    ProjectFixture project{L"scripted"};
    CFakeMap map;
    CFakeLayer layer;
    CFakeApp app;
    void SetUp() override
    {
        app.m_pDoc = project.doc.get();
        app.m_pMap = &map;
        app.m_pLayer = &layer;
    }
    // Turns one noted real into a number: "r:12.5" loses its first two characters and gives 12.5.
    // A wrong prefix fails the test but does not stop it, and a note of two characters or fewer,
    // such as "u", gives 0 instead of reaching std::stod, which would throw on empty text.
    double Number(const std::string& noted)
    {
        EXPECT_EQ(noted.rfind("r:", 0), 0u) << noted;
        return noted.size() > 2 ? std::stod(noted.substr(2)) : 0.0;
    }
};

struct QueryCase
{
    const char* expression;
    // The noted result, its items joined by commas, each with a type letter in front. The kind of
    // failure counts too: for the missing feature 9 the name is "u" but the attributes are "r:-1".
    const char* expected;
};

// Feature 1 "Plot" (a point), 2 "Stream" (a line of three points), 3 "Stand" (an area).
const QueryCase kQueries[] = {
    {"orva_udf_getnumpoints()", "i:8"},
    {"orva_udf_getlastfeaturenumber()", "i:3"},
    {"orva_udf_getlastpointnumber()", "i:8"},
    {"orva_udf_isfeature(2)", "b:1"},
    {"orva_udf_isfeature(9)", "b:0"},
    {"orva_udf_getnextvalidfeature(1)", "i:2"},
    {"orva_udf_getnextvalidfeature(3)", "i:1"},
    {"orva_udf_getnextvalidfeature(-5)", "i:1"},
    {"orva_udf_getnextvalidfeature(40)", "i:1"},
    {"orva_udf_getfeaturename(2)", "s:Stream"},
    {"orva_udf_getfeaturename(2.9)", "s:Stream"},
    {"orva_udf_getfeaturename(9)", "u"},
    {"orva_udf_getfeaturetype(3)", "s:Area"},
    {"orva_udf_getfeaturetype(1)", "s:Point"},
    {"orva_udf_getfeaturenumpoints(2)", "i:3"},
    {"orva_udf_getfeaturenumattributes(1)", "i:2"},
    {"orva_udf_getfeatureattributes(1)", "s:P-1,r:12.5"},
    {"orva_udf_getfeaturefields(1)", "s:ID:,s:Count:"},
    {"orva_udf_getfeatureattributes(9)", "r:-1"},
    {"orva_udf_getfeatureposition(2, 1)", "r:0.5,r:0.2001,r:21"},
    {"orva_udf_getfeatureposition(2, 3)", "u"},
    {"orva_udf_getfeatureposition(9, 0)", "r:-1"},
    {"orva_udf_getpointinfo(2, 0)", "s:s1,i:1,r:0"},
    {"orva_udf_getpointinfo(9, 0)", "u"},
    {"orva_udf_getpointlogtime(1, 0)", "r:-1"},
    {"orva_udf_getpointlogtime(1, 1, 0)", "u"},
    {"orva_udf_getfeaturetypelist()", "s:Plot,s:Stream,s:Stand"},
    {"orva_udf_getfeaturetypeattributelist(\"Stand\")", "s:Name:"},
    {"orva_udf_getfeaturetypeattributelist(\"stand\")", "u"},
    {"orva_udf_getfeaturetypeattributelist(\"\")", "r:-1"},
};

TEST_F(ProjectScripts, QueriesReadTheLoggedProject)
{
    for (const QueryCase& c : kQueries)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    // Map units are radians times 1e6: the line runs 200 units east, the area is 100 by 100.
    EXPECT_NEAR(Number(Eval("orva_udf_getfeaturelength(2)")), 200.0, 1e-6);
    // The tolerance is wider than for the length because the area is a much larger number, 100
    // times 100.
    EXPECT_NEAR(Number(Eval("orva_udf_getfeaturearea(3)")), 10000.0, 1e-4);

    // The script reports local time, so the expected text is built with the zone of the machine
    // that runs the test. A fixed text would fail in other zones.
    std::time_t t = ProjectFixture::kTime;
    std::tm local{};
    ASSERT_TRUE(localtime_r(&t, &local));
    char expected[96];
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(expected, sizeof(expected), "i:%d,i:%d,i:%d,i:%d,i:%d,i:%d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // The same call with two arguments gives "r:-1" in the table above. The third argument is what
    // makes it answer with the time.
    EXPECT_EQ(Eval("orva_udf_getpointlogtime(1, 0, \"x\")"), expected);

    // A GPS quality record of the point adds its four values, the PDOP first.
    CUdfBlobRecord quality;
    quality.SetKind9(CPointId(4), 1.5f, 0.75f, 2.25f, 3.0f);
    // The record is kept under the id of the stream's first point, which is the point that index 0
    // names in the query below.
    ASSERT_TRUE(project.doc->m_PointQuality.Keep(
        project.doc->FindFeature(CFeatureId(2))->m_Points.GetHead()->m_nPointId, quality));
    EXPECT_EQ(Eval("orva_udf_getpointinfo(2, 0)"), "s:s1,i:1,r:0,r:1.5,r:0.75,r:2.25,r:3");

    // Without a document even the name query gives "r:-1", while a missing feature in an open
    // project gave "u". A script can tell the two apart.
    app.m_pDoc = nullptr;
    EXPECT_EQ(Eval("orva_udf_getnumpoints()"), "r:-1");
    EXPECT_EQ(Eval("orva_udf_getfeaturename(1)"), "r:-1");
}

// The last feature and point numbers name records the project holds: once the newest feature is
// deleted they are the area's predecessor and its last point, not the deleted ones (the next free
// ids stay taken).
TEST_F(ProjectScripts, LastNumbersNameTheNewestRecordsStillInTheProject)
{
    // Asked again with nothing changed, and after the newest point left its area.
    EXPECT_EQ(Eval("orva_udf_getlastpointnumber()"), "i:8");
    EXPECT_EQ(Eval("orva_udf_getlastpointnumber()"), "i:8");
    // Plot has one point, Stream three and Stand four, so the area's tail is point 8 and the
    // highest number left is 7.
    EXPECT_TRUE(project.doc->DeletePoint(project.doc->FindFeature(CFeatureId(3))->m_Points.GetTail()));
    EXPECT_EQ(Eval("orva_udf_getlastpointnumber()"), "i:7");
    // Deleting the area takes its points 5 to 7 with it, which leaves the stream's last point, 4,
    // as the newest.
    EXPECT_TRUE(project.doc->DeleteFeature(project.doc->FindFeature(CFeatureId(3))));
    EXPECT_EQ(Eval("orva_udf_getlastfeaturenumber()"), "i:2");
    EXPECT_EQ(Eval("orva_udf_getlastpointnumber()"), "i:4");
    EXPECT_EQ(Eval("orva_udf_isfeature(3)"), "b:0");
    EXPECT_TRUE(project.doc->DeleteFeature(project.doc->FindFeature(CFeatureId(2))));
    EXPECT_TRUE(project.doc->DeleteFeature(project.doc->FindFeature(CFeatureId(1))));
    // An open project with nothing in it answers 0, not the -1 that stands for having no document.
    EXPECT_EQ(Eval("orva_udf_getlastfeaturenumber()"), "i:0");
    EXPECT_EQ(Eval("orva_udf_getlastpointnumber()"), "i:0");
}

TEST_F(ProjectScripts, SelectionAndNearestPositionsComeFromTheMapAndTheActiveLayer)
{
    EXPECT_EQ(Eval("orva_udf_getselectedfeature()"), "r:-1");
    map.m_nSelected = 2;
    EXPECT_EQ(Eval("orva_udf_getselectedfeature()"), "i:2");

    EXPECT_EQ(Eval("orva_udf_findpoint(1010, 5020, 5)"), "r:1,s:s1,r:1010.5,r:5020.25,r:3,s:");
    EXPECT_EQ(Eval("orva_udf_findwaypoint(1010, 5020, 5)"), "r:1,s:WP7,r:1010.5,r:5020.25,r:3,s:Gate");
    ASSERT_EQ(map.m_Calls.size(), 2u);
    EXPECT_EQ(map.m_Calls[0], "find 1010,5020,5 10"); // logged points only
    EXPECT_EQ(map.m_Calls[1], "find 1010,5020,5 01"); // way points only
    // A search that finds nothing gives the single item 0 instead of the six-item list.
    map.m_bFound = false;
    EXPECT_EQ(Eval("orva_udf_findpoint(1010, 5020, 5)"), "i:0");

    // The nearest vertex wins; of two at the same distance the first.
    EXPECT_EQ(Eval("orva_udf_findbasemappoint(0, 0, 10)"), "i:0");
    // Each hit is feature, point, x and y. Seen from 0,0 the distances are 5, 3 and 3, so feature
    // 7 wins over feature 8 by coming first.
    layer.m_Hits = {{4, 0, 5, 0}, {7, 2, 0, 3}, {8, 1, 3, 0}};
    EXPECT_EQ(Eval("orva_udf_findbasemappoint(0, 0, 10)"),
              "r:1,s:file:roads.shp,feature:7,point:2,r:0,r:3,i:0,s:NAME,s:Main,s:LANES,s:2");
    EXPECT_EQ(layer.m_nLoaded, 7);
    // The hits are still there, but when the winner's record cannot be loaded the whole search
    // reports nothing found.
    layer.m_bLoads = false;
    EXPECT_EQ(Eval("orva_udf_findbasemappoint(0, 0, 10)"), "i:0");

    // With a view but no map the searches answer 0, as if nothing were near. Once the view is gone
    // too, the same call gives -1.
    app.m_pMap = nullptr;
    EXPECT_EQ(Eval("orva_udf_findpoint(1, 2, 3)"), "i:0");
    EXPECT_EQ(Eval("orva_udf_getselectedfeature()"), "r:-1");
    app.m_bView = false;
    EXPECT_EQ(Eval("orva_udf_findpoint(1, 2, 3)"), "r:-1");
}

TEST_F(ProjectScripts, EditsAreStoredAndSurviveAReopen)
{
    // Four arguments are refused. The fifth is the height, which comes back as the third number of
    // the position after the reopen.
    EXPECT_EQ(Eval("orva_udf_pointmove(2, 1, 0.6, 0.3)"), "r:-1");
    // An index that names no point moves nothing: the script is told.
    EXPECT_EQ(Eval("orva_udf_pointmove(2, 7, 0.6, 0.3, 5)"), "r:-1");
    EXPECT_EQ(Eval("orva_udf_pointmove(9, 0, 0.6, 0.3, 5)"), "r:-1");
    EXPECT_EQ(Eval("orva_udf_pointmove(2, 1, 0.6, 0.3, 99)"), "r:1");
    EXPECT_EQ(Eval("orva_udf_pointdelete(2)"), "r:-1");
    // Removing the first point shifts the others down: the point moved above from index 1 is index
    // 0 from here on, and the old index 2 becomes 1.
    EXPECT_EQ(Eval("orva_udf_pointdelete(2, 0)"), "r:1");
    EXPECT_EQ(Eval("orva_udf_pointdelete(2, 5)"), "r:-1"); // no point 5: nothing deleted
    EXPECT_EQ(Eval("orva_udf_featuredelete(1)"), "r:1");
    EXPECT_EQ(Eval("orva_udf_featuredelete(1)"), "r:-1");

    // The checks below read what was stored, not what the edited document still held in memory.
    project.Reopen();
    app.m_pDoc = project.doc.get();
    EXPECT_EQ(Eval("orva_udf_isfeature(1)"), "b:0");
    EXPECT_EQ(Eval("orva_udf_getfeaturenumpoints(2)"), "i:2");
    EXPECT_EQ(Eval("orva_udf_getfeatureposition(2, 0)"), "r:0.6,r:0.3,r:99");
    EXPECT_EQ(Eval("orva_udf_getpointinfo(2, 0)"), "s:s2,i:0,r:0");
    EXPECT_EQ(Eval("orva_udf_getfeatureposition(2, 1)"), "r:0.5,r:0.2002,r:22");
    // Of the 8 logged points one went from the stream and one went with the deleted Plot feature.
    EXPECT_EQ(Eval("orva_udf_getnumpoints()"), "i:6");
}

TEST_F(ProjectScripts, LineOffsetComputesAParallelLineAndStoresNothing)
{
    // The size is taken before the call, so that anything appended to the project file would show.
    const std::uintmax_t size = std::filesystem::file_size(datatest::Root() / "data" / "scripted.UDF");
    // The line runs east along y = 500000; a positive distance lies to the right, south.
    const std::vector<std::string> notes =
        RunBas("x = orva_udf_lineoffset(2, 10)\nnote(x)\nnote(ubound(\"x\"))\n");
    ASSERT_EQ(notes.size(), 2u);
    // Three points with an x and a y each. The first note is the whole array, the second its size.
    EXPECT_EQ(notes[1], "i:6");
    const double expected[] = {200000, 499990, 200100, 499990, 200200, 499990};
    std::size_t start = 0;
    for (double value : expected)
    {
        // Cuts one item at each comma. For the last item find returns npos, so substr takes the
        // rest; start then wraps to 0, which does no harm because the loop ends there.
        const std::size_t end = notes[0].find(',', start);
        EXPECT_NEAR(Number(notes[0].substr(start, end - start)), value, 1e-6) << notes[0];
        start = end + 1;
    }
    EXPECT_EQ(std::filesystem::file_size(datatest::Root() / "data" / "scripted.UDF"), size);
    EXPECT_EQ(Eval("orva_udf_lineoffset(9, 10)"), "r:-1");
}

TEST_F(ProjectScripts, LinksAreMadeListedWalkedAndBroken)
{
    EXPECT_EQ(Eval("orva_getnumlinks()"), "i:0");
    EXPECT_EQ(Eval("orva_getfirstlink()"), "u");
    EXPECT_EQ(Eval("orva_linkfeatures(1, 1, 2)"), "r:-1");
    EXPECT_EQ(Eval("orva_linkfeatures(1, 1, 2, 2)"), "r:1");
    EXPECT_EQ(Eval("orva_linkfeatures(3, 5, 2, 3)"), "r:1");
    // The first item is the number of links, then each link takes six items, beginning with the
    // four values given to orva_linkfeatures.
    EXPECT_EQ(Eval("orva_getfeaturelinks(1)"), "i:1,i:1,i:1,i:2,i:2,i:0,i:0");
    // Feature 2 is the second end of both links and still lists them, so a link is found from
    // either end: 1 + 2 * 6 = 13 items.
    EXPECT_EQ(Eval("orva_getfeaturelinks(2)"), "i:2,i:1,i:1,i:2,i:2,i:0,i:0,i:3,i:5,i:2,i:3,i:0,i:0");
    EXPECT_EQ(Eval("orva_getfeaturelinks(7)"), "r:-1");
    EXPECT_EQ(Eval("orva_getnumlinks()"), "i:2");
    // The walk keeps its place between calls, so all four calls run in one script. Past the last
    // link it gives "u", and asking for the first link starts it over.
    const std::vector<std::string> walk = RunBas("note(orva_getfirstlink())\nnote(orva_getnextlink())\nnote("
                                                 "orva_getnextlink())\nnote(orva_getfirstlink())\n");
    EXPECT_EQ(walk, (std::vector<std::string>{"i:1,i:1,i:2,i:2,i:0,i:0", "i:3,i:5,i:2,i:3,i:0,i:0", "u",
                                              "i:1,i:1,i:2,i:2,i:0,i:0"}));
    EXPECT_EQ(Eval("orva_breaklink(2, 2, 1, 1)"), "r:-1"); // the words must match in order
    EXPECT_EQ(Eval("orva_breaklink(1, 1, 2, 2)"), "r:1");
    // A feature without links answers with the count 0, while feature 7, which does not exist,
    // gave -1.
    EXPECT_EQ(Eval("orva_getfeaturelinks(1)"), "i:0");
    EXPECT_EQ(Eval("orva_getnumlinks()"), "i:1");

    project.Reopen();
    app.m_pDoc = project.doc.get();
    EXPECT_EQ(Eval("orva_getnumlinks()"), "i:1");
    EXPECT_EQ(Eval("orva_getfirstlink()"), "i:3,i:5,i:2,i:3,i:0,i:0");
}

TEST_F(ProjectScripts, OpenProjectReportsWhatTheOpenDid)
{
    // The application double returns this value for the open, so each outcome can be set without a
    // matching file.
    app.m_nOpenResult = -1;
    EXPECT_EQ(Eval("orva_udf_openproject(\"\\data\\none.udf\")"), "r:-1");
    // Found but not opened: a failure, not the point count of the project that stayed open.
    app.m_nOpenResult = 0;
    EXPECT_EQ(Eval("orva_udf_openproject(\"\\data\\broken.udf\")"), "r:-1");
    EXPECT_EQ(Eval("orva_udf_openproject()"), "r:-1");

    ProjectFixture other(L"other");
    // Leaves the other project with 1 + 3 = 4 points. The answer 4 can then only come from the
    // opened project, since the scripted one holds 8.
    EXPECT_TRUE(other.doc->DeleteFeature(other.doc->FindFeature(CFeatureId(3))));
    other.doc->DeleteContents();
    app.m_nOpenResult = 1;
    EXPECT_EQ(Eval("orva_udf_openproject(\"\\data\\other.UDF\")"), "i:4");
    EXPECT_EQ(app.m_pDoc, app.m_Opened.get());
    app.m_Opened->DeleteContents();
}

// Logging a feature from script data.

const char* const kLineScript = "dim la[2]\nla[0] = 0.51\nla[1] = 0.52\n"
                                "dim lo[2]\nlo[0] = 0.21\nlo[1] = 0.22\n"
                                "dim h[2]\nh[0] = 5\nh[1] = 6\n"
                                "dim n[2]\nn[0] = \"Species\"\nn[1] = \"DBH\"\n"
                                "dim v[2]\nv[0] = \"Oak\"\nv[1] = 31.5\n";

TEST_F(ProjectScripts, LogMakesALineFeatureAndKeepsTheInteractiveFeature)
{
    // An interactive log is adding points to the stream and waits for its next record.
    CUdfFeatureRecord* stream = project.doc->FindFeature(CFeatureId(2));
    // Mode 2 and the stream stand for the interactive log. Logging from a script has to put both
    // back, or the next interactive point would go to the wrong feature.
    project.doc->m_LogTarget.m_nMode = 2;
    project.doc->m_LogTarget.m_pFeature = stream;

    EXPECT_EQ(RunBas(std::string(kLineScript) + "note(orva_log(\"Tree\", \"t\", la, lo, h, n, v, 7))\n"),
              std::vector<std::string>{"r:1"});
    EXPECT_EQ(project.doc->m_LogTarget.m_nMode, 2);
    EXPECT_EQ(project.doc->m_LogTarget.m_pFeature, stream);
    // Plain values in place of arrays give a single position, so the result is a point feature and
    // not a line.
    EXPECT_EQ(Eval("orva_log(\"Pole\", \"p\", 0.5, 0.2, 3, \"Tag\", \"A\")"), "r:1");
    EXPECT_EQ(project.doc->m_LogTarget.m_pFeature, stream);

    project.Reopen();
    app.m_pDoc = project.doc.get();
    // The project held features 1 to 3, so the tree became 4 and the pole 5.
    const CUdfFeatureRecord* tree = project.doc->FindFeature(CFeatureId(4));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->m_nKind, UDF_KIND_LINE);
    EXPECT_EQ(tree->m_nIconSymbol, 7);
    EXPECT_NE(tree->m_pEndRecord, nullptr);
    EXPECT_EQ(Eval("orva_udf_getfeaturefields(4)"), "s:Species,s:DBH");
    EXPECT_EQ(Eval("orva_udf_getfeatureattributes(4)"), "s:Oak,r:31.5");
    EXPECT_EQ(Eval("orva_udf_getfeatureposition(4, 1)"), "r:0.52,r:0.22,r:6");
    EXPECT_EQ(Eval("orva_udf_getpointinfo(4, 0)"), "s:t,i:4,r:0");
    EXPECT_EQ(Eval("orva_udf_getfeaturetype(5)"), "s:Point");
    EXPECT_EQ(Eval("orva_udf_getfeatureattributes(5)"), "s:A");
    EXPECT_EQ(project.doc->FindFeature(CFeatureId(5))->m_nIconSymbol, 0); // eight arguments only carry a code
}

struct LogFailure
{
    const char* name;
    const char* call;
    // Which of the application's log calls is to fail, counted from 1. With 0 none fails and the
    // arguments alone must cause the refusal.
    int failAtLog;
};

TEST_F(ProjectScripts, FailedLogsLeaveTheDocumentStateAsItWas)
{
    const LogFailure cases[] = {
        {"six arguments", "orva_log(\"T\", \"t\", la, lo, h, n)", 0},
        {"names and values differ", "orva_log(\"T\", \"t\", la, lo, h, n, \"Oak\")", 0},
        {"coordinates differ", "orva_log(\"T\", \"t\", la, 0.2, h, n, v)", 0},
        {"first point fails", "orva_log(\"T\", \"t\", la, lo, h, n, v)", 1},
    };
    CUdfFeatureRecord* stream = project.doc->FindFeature(CFeatureId(2));
    // Each case runs twice, with no interactive log and with one on the stream, because both
    // states must come back unchanged.
    for (int mode : {0, 2})
        for (const LogFailure& c : cases)
        {
            project.doc->m_LogTarget.m_nMode = mode;
            project.doc->m_LogTarget.m_pFeature = mode == 2 ? stream : nullptr;
            app.m_nFailAtLog = c.failAtLog;
            // The count starts again for each case. Otherwise the calls of earlier cases would
            // decide which one fails.
            app.m_nLogCalls = 0;
            const std::uint32_t nextId = project.doc->GetNextFeatureId().Value();
            const std::uint32_t points = project.doc->GetPointCount();
            const std::uintmax_t size =
                std::filesystem::file_size(datatest::Root() / "data" / "scripted.UDF");
            EXPECT_EQ(RunBas(std::string(kLineScript) + "note(" + c.call + ")\n"),
                      std::vector<std::string>{"r:-1"})
                << c.name;
            EXPECT_EQ(project.doc->m_LogTarget.m_nMode, mode) << c.name;
            EXPECT_EQ(project.doc->m_LogTarget.m_pFeature, mode == 2 ? stream : nullptr) << c.name;
            // A refused log must not use up a feature id either.
            EXPECT_EQ((project.doc->GetNextFeatureId()).Value(), nextId) << c.name;
            EXPECT_EQ(project.doc->GetPointCount(), points) << c.name;
            EXPECT_EQ(std::filesystem::file_size(datatest::Root() / "data" / "scripted.UDF"), size) << c.name;
        }

    // A failure after the first point keeps what was logged, and the state.
    project.doc->m_LogTarget.m_nMode = 2;
    project.doc->m_LogTarget.m_pFeature = stream;
    // The second position fails after the first was stored, so the project ends with 8 + 1 = 9
    // points although the script is told -1.
    app.m_nFailAtLog = 2;
    app.m_nLogCalls = 0;
    EXPECT_EQ(RunBas(std::string(kLineScript) + "note(orva_log(\"T\", \"t\", la, lo, h, n, v))\n"),
              std::vector<std::string>{"r:-1"});
    EXPECT_EQ(project.doc->m_LogTarget.m_nMode, 2);
    EXPECT_EQ(project.doc->m_LogTarget.m_pFeature, stream);
    EXPECT_EQ(project.doc->GetPointCount(), 9u);

    app.m_pDoc = nullptr;
    // Without a document this function gives "u", unlike its own failures and the query functions,
    // which give -1.
    EXPECT_EQ(Eval("orva_log(\"T\", \"t\", 0.5, 0.2, 0, \"a\", \"b\")"), "u");
}
} // namespace
