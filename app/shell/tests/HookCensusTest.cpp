// The program's wiring as a whole: start the real program with every listed hook cleared first,
// then every hook of the census must be set and the foundation's services must be the program's.
// A second check reads the hook structures' headers, so that a hook added to one of them fails
// here until it is listed (and then set by the program). The dialogs that keep hooks given to them
// when they are opened are opened through the running program and must report every hook set;
// and every std::function member in the program's headers must be one of these hooks or be
// listed with the reason why it is none.
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "shell/HookCensus.h"
#include "shell/ShellServices.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "attributes/CEditThemesDlg.h"
#include "basemapui/BasemapUiServices.h"
#include "coordsys/CoordSysServices.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/DialogHooks.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "gps/CGPSEngine.h"
#include "res/DevicesRes.h"
#include "res/FoundationRes.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace
{
// The std::function members of a struct or class in a header's text.
std::set<std::string> FunctionMembers(const std::string& text, const std::string& owner)
{
    std::set<std::string> names;
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\\n(struct|class) " + owner + "\\b[^;{]*\\{")))
        return names;
    const size_t start = m.position(0) + m.length(0);
    const size_t end = text.find("\n};", start);
    const std::string body = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string key = "std::function<";
    for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at))
    {
        size_t k = at + key.size();
        for (int depth = 1; k < body.size() && depth > 0; ++k)
            depth += body[k] == '<' ? 1 : body[k] == '>' ? -1 : 0;
        std::smatch name;
        const std::string rest = body.substr(k, 200);
        if (std::regex_search(rest, name, std::regex("^\\s*([A-Za-z_]\\w*)\\s*[;{=]")))
            names.insert(name[1]);
        at = k;
    }
    return names;
}
// A header's text without its comments (a comment may name std::function).
std::string WithoutComments(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text.compare(i, 2, "//") == 0)
            i = text.find('\n', i) == std::string::npos ? text.size() - 1 : text.find('\n', i) - 1;
        else if (text.compare(i, 2, "/*") == 0)
            i = text.find("*/", i) == std::string::npos ? text.size() - 1 : text.find("*/", i) + 1;
        else
            out += text[i];
    }
    return out;
}

// Every std::function data member of every class or struct of a header: owner -> members. Only
// members count (not parameters, aliases or locals of inline bodies).
std::map<std::string, std::set<std::string>> FunctionMembersOfHeader(const std::string& header)
{
    std::map<std::string, std::set<std::string>> members;
    const std::string text = WithoutComments(header);
    const std::regex opening(
        "(?:^|\\n)\\s*(?:struct|class)\\s+(?:[A-Z_][A-Z0-9_]*\\s+)?([A-Za-z_]\\w*)\\b[^;{()]*\\{");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), opening); it != std::sregex_iterator();
         ++it)
    {
        const std::string owner = (*it)[1];
        size_t k = it->position(0) + it->length(0);
        int braces = 0, parens = 0;
        for (; k < text.size() && braces >= 0; ++k)
        {
            const char c = text[k];
            if (c == '{')
                ++braces;
            else if (c == '}')
                --braces;
            else if (c == '(')
                ++parens;
            else if (c == ')')
                --parens;
            else if (braces == 0 && parens == 0 && text.compare(k, 14, "std::function<") == 0)
            {
                size_t e = k + 14;
                for (int depth = 1; e < text.size() && depth > 0; ++e)
                    depth += text[e] == '<' ? 1 : text[e] == '>' ? -1 : 0;
                std::smatch name;
                const std::string rest = text.substr(e, 200);
                if (std::regex_search(rest, name, std::regex("^\\s*([A-Za-z_]\\w*)\\s*[;{=]")))
                    members[owner].insert(name[1]);
                k = e - 1;
            }
        }
    }
    return members;
}

// The dialogs the census opens as the user opens them, with the hooks they are given then: each
// reports its hooks as it is made (foundation/DialogHooks.h), and all of them must be set. A dialog
// that keeps std::function members joins by reporting them from its constructor and by an entry
// here that opens it through the running program.
struct DialogOpening
{
    std::string dialog; // the name it reports
    std::string header; // its header, relative to app/
    std::string road;   // how the user opens it
    std::function<void(COrvaFieldApp& app)> open;
};

// Tool > GPS Configure with a receiver that switches DGPS sources, chosen as the Settings dialog
// would choose it in a program started without a GPS; the handler answers the dialog.
void OpenGpsDialog(COrvaFieldApp& app, std::function<void(CWnd* dialog)> handler)
{
    // The GPS commands are off while the settings say there is no GPS.
    const bool noGps = app.m_NoGps;
    app.m_NoGps = false;
    app.m_GpsEngine.SetReceiver(app.m_GpsEngine.FindReceiver(L"Zelkor Vundra3"));
    CTestDriver::OnDialog(IDD_GPS_DIALOG,
                          [handler](CWnd* w)
                          {
                              handler(w);
                              w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                          });
    app.GetMainFrame()->SendMessage(WM_COMMAND, ID_GPS_CONFIGURE, 0);
    app.m_GpsEngine.SetReceiver(nullptr);
    app.m_NoGps = noGps;
}

const std::vector<DialogOpening>& DialogsOfTheCensus()
{
    static const std::vector<DialogOpening> dialogs = {
        // The DGPS mode page is made with the GPS dialog.
        {"CDgpsModePage", "devices/DgpsPages.h", "Tool > GPS Configure",
         [](COrvaFieldApp& app) { OpenGpsDialog(app, [](CWnd*) {}); }},
        {"CGpsPortDlg", "devices/GpsPortDlg.h", "COM View on the Reset page of the GPS dialog",
         [](COrvaFieldApp& app)
         {
             CTestDriver::OnDialog(IDD_GPS_PORT, [](CWnd* w) { w->SendMessage(WM_COMMAND, IDCANCEL, 0); });
             OpenGpsDialog(app,
                           [](CWnd* w)
                           {
                               // The first page, Reset, is the current one.
                               if (auto* tabs = dynamic_cast<CPageTabCtrl*>(w->GetDlgItem(IDC_GP_TABS)))
                                   CTestDriver::PressButton(tabs->GetCurrentPage(), IDC_GP_COM_VIEW);
                           });
         }},
    };
    return dialogs;
}

// std::function members that are no hook of the program a dialog could be left without, each with
// the reason. Members of dialogs that their components still give their hooks after construction
// are listed until the dialog reports them and joins DialogsOfTheCensus.
struct NotAHook
{
    std::string owner, member, reason;
};

const std::vector<NotAHook>& MembersThatAreNoHooks()
{
    static const std::vector<NotAHook> members = {
        {"CHookCensusEntry", "isSet", "the census's own record"},
        {"CHookCensusEntry", "clear", "the census's own record"},
        {"CHookCensusEntry", "target", "the census's own record"},
        {"CActiveDocumentProject", "m_activeDocument",
         "a required constructor argument; the program makes the one instance at start-up with its active "
         "document"},
        {"CGridHooks", "confirm", "maptools: the grid generator's defaults (the program's question)"},
        {"CGridHooks", "random", "maptools: the grid generator's defaults (rand)"},
        {"CGridHooks", "seed", "maptools: the grid generator's defaults (srand)"},
        {"CGridHooks", "clock", "maptools: the grid generator's defaults (time)"},
        {"CGridHooks", "toLatLon",
         "maptools: the grid generator's defaults (the program's coordinate system)"},
        {"CNavigateRouteDlg", "s_Clock", "logging: the calendar clock, replaced by tests"},
        {"CNavigatorAppSources", "m_GetMapFullExtents",
         "logging: set by the navigation dialog that makes the window"},
        {"CNavigatorAppSources", "m_DrawLoggedData",
         "logging: set by the navigation dialog that makes the window"},
        {"CSavedViewsFile", "s_showMessage", "mapcontrol: the map application's message box by default"},
        {"CFindLayer", "find", "logging: one layer's search in the Find dialog's list of layers"},
        {"CCadObjectInfoDlg", "m_findElement",
         "mapcontrol: the mark the dialog edits, found again by its opener (layer, id and serial)"},
        {"CEmbeddedNmeaStore", "m_Clock", "attributes: the clock of the age rules, replaced by tests"},
        {"CHyperlinkButton", "m_Definition",
         "attributes: a required constructor argument; the attribute form gives each link button the "
         "lookup of its row's definition as it makes the row"},
        {"CEditFeatureDlg", "m_chooseTable",
         "attributes: a seam for tests; left empty, the dialog asks with the program's own file dialog"},
        {"CEditFeatureCodesDlg", "m_chooseSavePath",
         "attributes: a seam for tests; left empty, the dialog asks with the program's own file dialog"},
        {"CThemeFeatureData", "features",
         "basemapui: the logged features a theme is computed from, read when Compute runs; given by "
         "the dialog's opener with the data, not a hook of the program"},
        {"CExporter", "m_WriteProjection",
         "export: set by File Export for each export it runs, with that export's settings; an "
         "exporter without it writes no projection file"},
    };
    return members;
}
} // namespace

TEST_F(ShellFixture, ProgramStartSetsEveryHookOfTheCensus)
{
    // A clean slate: the hooks that earlier tests or the fixture set are cleared, and the program
    // is started as main() starts it.
    app.reset();
    for (const CHookCensusEntry& hook : ProgramHookCensus())
        hook.clear();
    SetFoundationServices(nullptr);
    SetCoordSysServices(nullptr);
    SetBasemapServices(nullptr);
    SetBasemapHost(nullptr);
    SetBasemapUiServices(nullptr);
    SetEditThemesHost(nullptr);
    ShellServices() = CShellServices();
    InstallShellServices();
    app = std::make_unique<COrvaFieldApp>();
    app->AttachToCurrentThread();
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    std::string unset;
    for (const CHookCensusEntry& hook : ProgramHookCensus())
    {
        const std::string name = hook.owner + "::" + hook.name;
        if (!hook.isSet() && hook.ownOperation.empty())
            unset += " " + name;
    }
    EXPECT_TRUE(unset.empty()) << "hooks the program leaves unset:" << unset;

    // The foundation's services are the program's: they read the application's settings.
    ASSERT_TRUE(FoundationServicesInstalled());
    app->m_Units = 1;
    app->m_AreaUnits = 3;
    app->m_CoordSys = 1;
    app->m_BearingStyle = 1;
    const CDisplaySettings shown = FoundationServices().GetDisplaySettings();
    EXPECT_EQ(shown.nDistanceUnit, 1);
    EXPECT_EQ(shown.nAreaUnit, 3);
    EXPECT_EQ(shown.nCoordinateMode, 1);
    EXPECT_EQ(shown.nAngleFormat, 1);
    EXPECT_NE(FoundationServices().GetMapControl(View()), nullptr);
    EXPECT_EQ(FoundationServices().GetAppFont(), &app->m_Font);

    // So are the coordinate system's and the basemap's.
    ASSERT_TRUE(CoordSysServicesInstalled() && BasemapServicesInstalled() && BasemapHostInstalled() &&
                BasemapUiServicesInstalled() && EditThemesHostInstalled());
    EXPECT_EQ(CoordSysServices().GetDistanceUnits(), 1);
    EXPECT_EQ(CoordSysServices().GetAreaUnits(), 3);
    app->m_TextModeUnicode = false;
    EXPECT_EQ(BasemapServices().GetFileEncoding(), 0);
    EXPECT_EQ(BasemapUiServices().GetFileEncoding(), 0);
    EXPECT_EQ(BasemapServices().GetProgramFolder(), GetProgramFolder());
    EXPECT_EQ(BasemapUiServices().GetProgramFolder(), GetProgramFolder());
    EXPECT_EQ(BasemapHost().GetMapFont(), &app->m_Font);
    EXPECT_EQ(BasemapServices().GetMapFont(), &app->m_Font);

    // The start-up splash closes itself after 2.5 s; let it, as the running program would.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2700);
    while (std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(HookCensus, EveryHookOfTheHookStructuresIsListed)
{
    std::map<std::string, std::set<std::string>> listed;
    for (const CHookCensusEntry& hook : ProgramHookCensus())
        listed[hook.owner].insert(hook.name);
    for (const CHookCensusSource& source : ProgramHookCensusSources())
    {
        std::ifstream in(std::string(ORVA_APP_SOURCE_DIR) + "/" + source.header);
        ASSERT_TRUE(in) << source.header;
        std::stringstream text;
        text << in.rdbuf();
        const std::set<std::string> declared = FunctionMembers(text.str(), source.owner);
        EXPECT_FALSE(declared.empty()) << source.owner << " not found in " << source.header;
        for (const std::string& name : declared)
            EXPECT_TRUE(listed[source.owner].count(name))
                << source.owner << "::" << name << " is a hook the census does not list";
        for (const std::string& name : listed[source.owner])
            EXPECT_TRUE(declared.count(name))
                << source.owner << "::" << name << " is listed but not declared";
    }
}

TEST(HookCensus, UnsetFoundationServicesFailLoudly)
{
    CFoundationServices* installed = FoundationServicesInstalled() ? &FoundationServices() : nullptr;
    SetFoundationServices(nullptr);
    EXPECT_THROW(FoundationServices().GetDisplaySettings(), std::logic_error);
    EXPECT_THROW(FoundationServices().IsGpsEmulation(), std::logic_error);
    EXPECT_THROW(FoundationServices().GetMapControl(nullptr), std::logic_error);
    SetFoundationServices(installed);
}

// The components' other services fail the same way before the program installs them.
TEST(HookCensus, UnsetComponentServicesFailLoudly)
{
    CCoordSysServices* coordSys = CoordSysServicesInstalled() ? &CoordSysServices() : nullptr;
    CBasemapServices* basemap = BasemapServicesInstalled() ? &BasemapServices() : nullptr;
    CBasemapHost* host = BasemapHostInstalled() ? &BasemapHost() : nullptr;
    CBasemapUiServices* ui = BasemapUiServicesInstalled() ? &BasemapUiServices() : nullptr;
    SetCoordSysServices(nullptr);
    SetBasemapServices(nullptr);
    SetBasemapHost(nullptr);
    SetBasemapUiServices(nullptr);
    EXPECT_THROW(CoordSysServices().GetZoneSettings(), std::logic_error);
    EXPECT_THROW(CoordSysServices().GetDistanceUnits(), std::logic_error);
    EXPECT_THROW(BasemapServices().GetStorageFolder(), std::logic_error);
    EXPECT_THROW(BasemapServices().GetSymbolIconCount(), std::logic_error);
    EXPECT_THROW(BasemapHost().GetMapMode(), std::logic_error);
    EXPECT_THROW(BasemapHost().GetImages(), std::logic_error);
    EXPECT_THROW(BasemapUiServices().GetProgramFolder(), std::logic_error);
    EXPECT_THROW(BasemapUiServices().SaveBasemapConfig(), std::logic_error);
    SetCoordSysServices(coordSys);
    SetBasemapServices(basemap);
    SetBasemapHost(host);
    SetBasemapUiServices(ui);
}

// Every dialog of the census opened through the running program reports each of its hooks, and
// each one set: a dialog opened with an empty hook has a button or page that does nothing.
TEST_F(ShellFixture, DialogsOpenedByTheProgramGetEveryHook)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // The start-up splash closes itself after 2.5 s; the test lets it, as the running program would.
    const auto splashGone = std::chrono::steady_clock::now() + std::chrono::milliseconds(2700);
    ASSERT_TRUE(NewProject(L"census.udf"));
    for (const DialogOpening& d : DialogsOfTheCensus())
    {
        SCOPED_TRACE(d.dialog + ", opened by " + d.road);
        ResetDialogHookReports();
        d.open(*app);
        const auto reports = ReportedDialogHooks();
        const auto it = reports.find(d.dialog);
        ASSERT_NE(it, reports.end()) << d.dialog << " did not report its hooks when it was opened";
        std::ifstream in(std::string(ORVA_APP_SOURCE_DIR) + "/" + d.header);
        ASSERT_TRUE(in) << d.header;
        std::stringstream text;
        text << in.rdbuf();
        const std::set<std::string> declared = FunctionMembersOfHeader(text.str())[d.dialog];
        EXPECT_FALSE(declared.empty()) << d.dialog << " has no std::function member in " << d.header;
        for (const std::string& member : declared)
            EXPECT_TRUE(it->second.count(member))
                << d.dialog << "::" << member << " is a hook it does not report";
        for (const auto& [hook, set] : it->second)
            EXPECT_TRUE(set) << d.dialog << "::" << hook << " is empty when the program opens it";
    }
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
    PumpUntil([&] { return std::chrono::steady_clock::now() > splashGone; }, std::chrono::seconds(10));
}

// Every std::function member anywhere in the program's headers is a hook the census checks (a
// hook structure's member, or a dialog's hook checked when the program opens it), or is listed
// with the reason why it is none.
TEST(HookCensus, EveryFunctionMemberOfTheProgramIsAccountedFor)
{
    std::set<std::string> structures;
    for (const CHookCensusSource& source : ProgramHookCensusSources())
        structures.insert(source.owner);
    std::set<std::string> dialogs;
    for (const DialogOpening& d : DialogsOfTheCensus())
        dialogs.insert(d.dialog);
    std::map<std::string, std::set<std::string>> exempt;
    for (const NotAHook& m : MembersThatAreNoHooks())
        exempt[m.owner].insert(m.member);

    std::map<std::string, std::set<std::string>> found;
    const std::filesystem::path app(ORVA_APP_SOURCE_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app))
    {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".h" || path.find("/tests/") != std::string::npos)
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& [owner, members] : FunctionMembersOfHeader(text.str()))
            for (const std::string& member : members)
            {
                found[owner].insert(member);
                if (structures.count(owner) || dialogs.count(owner) || exempt[owner].count(member))
                    continue;
                ADD_FAILURE()
                    << owner << "::" << member << " ("
                    << std::filesystem::relative(entry.path(), app).string()
                    << ") is a std::function member the census does not check: report it when the dialog "
                       "is opened and list the dialog in DialogsOfTheCensus, or give the reason it is no "
                       "hook";
            }
    }
    for (const NotAHook& m : MembersThatAreNoHooks())
        EXPECT_TRUE(found[m.owner].count(m.member))
            << m.owner << "::" << m.member << " is listed but not declared";
    for (const std::string& dialog : dialogs)
        EXPECT_FALSE(found[dialog].empty())
            << dialog << " is in the dialog census but has no std::function member";
}
