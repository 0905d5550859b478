// Every redlining, shapefile, waypoint file and map window function called with too few
// arguments, with extra ones, with texts, arrays and huge numbers where numbers belong: the
// result is -1 (or the unset value), the interpreter reports no error and nothing crashes.
#include "TestPaths.h"
#include "FamilyScriptRunner.h"

#include "scripthost/ScriptMapAccess.h"

#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"
#include "logging/tests/TestLoggingApp.h"

#include <map>

using namespace familytest;

namespace
{
// The number of arguments each function needs.
const std::map<std::wstring, int> kNeeded = {
    {L"orva_cadrectangle", 5}, {L"orva_cadcircle", 4}, {L"orva_cadpolyline", 3}, {L"orva_cadtext", 4},
    {L"orva_cadtextscaled", 6}, {L"orva_cadsetcolor", 4}, {L"orva_cadmove", 3}, {L"orva_caddelete", 1},
    {L"orva_caddeleteall", 0}, {L"orva_cadnumobjects", 0}, {L"orva_cadobjectname", 1}, {L"orva_cadcoord", 1},
    {L"orva_cadsetsel", 1}, {L"orva_cadgetsel", 0}, {L"orva_cadgetattribnames", 1},
    {L"orva_cadgetattribvalues", 1}, {L"orva_cadgetextents", 1}, {L"orva_cadsetattributes", 3},
    {L"orva_cadfind", 4}, {L"orva_cadselect", 2}, {L"orva_cadsetwidth", 2}, {L"orva_cadsetfgcolor", 4},
    {L"orva_cadsetbgcolor", 4}, {L"orva_cadsethatch", 2}, {L"orva_cadsetfill", 2}, {L"orva_cadsettext", 2},
    {L"orva_cadsetfont", 2}, {L"orva_cadgetfont", 1}, {L"orva_cadgettext", 1}, {L"orva_cadsetflags", 2},
    {L"orva_shp_open", 1}, {L"orva_shp_readfeature", 2}, {L"orva_shp_close", 1}, {L"orva_shp_getextents", 1},
    {L"orva_shp_getfeatureextents", 1}, {L"orva_shp_getshapetype", 1}, {L"orva_shp_getattributes", 1},
    {L"orva_shp_getfilename", 1}, {L"orva_shp_getpath", 1}, {L"orva_shp_getcoordinates", 2},
    {L"orva_shp_getdbfields", 1}, {L"orva_shp_getnumcomponents", 1}, {L"orva_shp_getattribvalue", 2},
    {L"orva_way_open", 0}, {L"orva_way_close", 1}, {L"orva_way_getnumwaypoints", 1},
    {L"orva_way_getwaypointtext", 2}, {L"orva_way_getwaypointpos", 2}, {L"orva_way_getwaypointname", 2},
    {L"orva_way_getwaypointdescription", 2}, {L"orva_way_iswaypointinline", 2},
    {L"orva_way_iswaypointvisited", 2}, {L"orva_way_getwaypointicon", 2}, {L"orva_way_getnextwaytext", 1},
    {L"orva_way_getnextwaypos", 1}, {L"orva_way_getnextwayname", 1}, {L"orva_way_getnextwaydescription", 1},
    {L"orva_way_isnextinline", 1}, {L"orva_way_isnextvisited", 1}, {L"orva_way_getnexticon", 1},
    {L"orva_way_rewind", 1}, {L"orva_way_getboundingbox", 1}, {L"orva_way_addwaypointtoend", 7},
    {L"orva_way_loadwaypointfile", 1}, {L"orva_getscreenrect", 0}, {L"debug_mapcontrol", 0}};

// The logging application of these tests; its list frees the way points the scripts load.
class QuietLoggingApp : public CTestLoggingApp
{
};

// Lists the function names straight from the four families' tables, so a function added to a table
// enters both tests by itself and then needs its entry in kNeeded.
std::vector<std::wstring> AllNames()
{
    std::vector<std::wstring> names;
    for (const SScriptFunctionFamily& family : {GetRedliningScriptFunctions(), GetShapefileScriptFunctions(),
                                                GetWaypointScriptFunctions(), GetScreenDebugScriptFunctions()})
        for (std::size_t i = 0; i < family.nCount; ++i)
            names.push_back(family.pFunctions[i].pszName);
    return names;
}

// Gives the scripts one live object per kind: rectangle 1, shapefile handle s and waypoint handle
// w. With these in place, a call that fails for too few arguments cannot be failing merely because
// there was nothing to act on.
class BadInputScripts : public ::testing::Test
{
protected:
    BadInputScripts() : m_Layers(m_Redlining, m_Stack)
    {
        // The script functions take no layer or application argument, so both are installed for
        // the whole process before a script runs.
        SetScriptRedlining(&m_Layers);
        SetLoggingApp(&m_App);
        Folder("bad");
        WriteText("bad/w.txt", "One,1000.000000,2000.000000,1.000000,one,\n");
        // A shapefile is a set of files with one base name: geometry, index and attribute table.
        // They have to lie side by side in the folder, though the script names just the .shp.
        for (const char* ext : {".shp", ".shx", ".dbf"})
            std::filesystem::copy_file(std::filesystem::path(ORVA_TEST_DATA) / (std::string("roads") + ext),
                                       familytest::Root() / "bad" / (std::string("roads") + ext),
                                       std::filesystem::copy_options::overwrite_existing);
        // Number 1 is the one FirstArgument hands to the redlining functions and the first test
        // looks up afterwards.
        m_Redlining.Add(1, new CCADRect(0, 0, 1, 1));
    }
    ~BadInputScripts() override
    {
        // The destructor body runs before the members are destroyed, so the process-wide pointers
        // let go of m_Layers and m_App while both still exist.
        SetScriptRedlining(nullptr);
        SetLoggingApp(&TestLoggingDefaults());
    }

    // Wraps the body between the opens and the closes. The body can use s, w and arr, an array
    // mixing a number and a text, and must end with a line break, or its last line would run into
    // the first close.
    ScriptRun Script(const std::string& body)
    {
        return RunScript("s = orva_shp_open(\"\\bad\\roads.shp\")\nw = orva_way_open(\"\\bad\\w.txt\")\n"
                         "dim arr[3]\narr[0] = 1\narr[1] = \"x\"\n" +
                             body + "c = orva_shp_close(s)\nc = orva_way_close(w)\n",
                         {GetRedliningScriptFunctions(), GetShapefileScriptFunctions(),
                          GetWaypointScriptFunctions(), GetScreenDebugScriptFunctions()});
    }

    // The first argument that names a live object of the function's family.
    static std::string FirstArgument(const std::wstring& name)
    {
        // The open function takes a path where the other shapefile functions take a handle.
        if (name.rfind(L"orva_shp_", 0) == 0)
            return name == L"orva_shp_open" ? "\"\\bad\\roads.shp\"" : "s";
        if (name.rfind(L"orva_way_", 0) == 0)
            return "w";
        // For the redlining functions that take an object number, this is the fixture's rectangle.
        return "1";
    }

    // m_Layers is built from the two members above it, so it has to stay declared after them.
    CCADLayer m_Redlining;
    CCADStack m_Stack;
    CScriptRedliningLayers m_Layers;
    QuietLoggingApp m_App;
};

std::string NarrowScriptText(const std::wstring& text)
{
    return DevicePath::WideToUtf8(text);
}
} // namespace

TEST_F(BadInputScripts, TooFewArgumentsGiveMinusOne)
{
    const std::vector<std::wstring> names = AllNames();
    // Equal sizes, together with the lookup of each name below, catch a function missing from
    // kNeeded as well as a leftover entry there.
    ASSERT_EQ(names.size(), kNeeded.size());
    std::string body;
    std::vector<std::string> calls;
    for (const std::wstring& name : names)
    {
        ASSERT_TRUE(kNeeded.count(name)) << NarrowScriptText(name);
        const int needed = kNeeded.at(name);
        // Tries each count below the needed one. orva_way_getwaypointtext needs 2, so it is called
        // with () and with (w); a function that needs 0 adds no call.
        for (int given = 0; given < needed; ++given)
        {
            std::string call = NarrowScriptText(name) + "(";
            for (int i = 0; i < given; ++i)
                call += i == 0 ? FirstArgument(name) : ", 1";
            call += ")";
            body += "keep(" + call + ")\n";
            calls.push_back(call);
        }
    }
    ScriptRun run = Script(body);
    EXPECT_TRUE(run.errors.empty());
    // Each keep line stores one value, so run.kept[i] belongs to calls[i]. This must stop the test
    // on a mismatch, since the loop below indexes by calls.
    ASSERT_EQ(run.kept.size(), calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_TRUE(IsFailure(run.kept[i])) << calls[i];
    // Several short calls did name the live rectangle, such as orva_cadsetfgcolor(1, 1, 1), so a
    // function that acted before counting its arguments would show in the count, colour or flags.
    EXPECT_EQ(m_Redlining.GetCount(), 1) << "nothing was created or deleted";
    const CCADElement* rect = m_Redlining.GetElement(1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->m_FgColor, RGB(0, 0, 0));
    EXPECT_EQ(rect->m_dwFlags, 0u);
}

// Checks that the script runs to its end, not what the calls return, because some of them can
// rightly succeed, such as a function that needs no arguments and gets extra ones.
TEST_F(BadInputScripts, ExtraTextArrayAndHugeArgumentsAreSafe)
{
    // 1e300 and -1e300 lie far outside a 32-bit integer, and 65537.9 cut to a whole number is
    // 65537, whose low 16 bits are 1.
    const std::vector<std::string> fillers = {"\"x\"", "arr", "1e300", "-1e300", "-1", "65537.9"};
    std::string body;
    int calls = 0;
    for (const std::wstring& name : AllNames())
        for (const std::string& filler : fillers)
            for (int count : {1, kNeeded.at(name) + 3})
            {
                // Closing and loading are left to the end of the script so the handles stay open.
                if (name == L"orva_shp_close" || name == L"orva_way_close" || name == L"orva_caddeleteall")
                    continue;
                std::string call = NarrowScriptText(name) + "(";
                for (int i = 0; i < count; ++i)
                    call += (i ? ", " : "") + filler;
                // The call has no closing bracket yet, so the first one here ends the call and the
                // second ends keep, the outer pair that ExpandKeeps strips.
                body += "keep(" + call + "))\n";
                ++calls;
            }
    // These would end the handles or the objects the other calls work on, so they come last and
    // are counted by hand.
    body += "keep(orva_way_close(\"x\", 1, 2))\nkeep(orva_shp_close(arr, arr))\nkeep(orva_caddeleteall(1e300))\n";
    calls += 3;
    ScriptRun run = Script(body);
    EXPECT_TRUE(run.errors.empty());
    // An error box ends the script, so fewer kept values than calls means it stopped early.
    EXPECT_EQ(static_cast<int>(run.kept.size()), calls);
}
