// The program's wiring as a whole: start the real program with every listed hook cleared first,
// then every hook of the census must be set and the foundation's services must be the program's.
// A second check reads the hook structures' headers, so that a hook added to one of them fails
// here until it is listed (and then set by the program).
#include "ShellTestUtil.h"

#include "shell/HookCensus.h"
#include "shell/ShellServices.h"

#include "basemap/BasemapHost.h"
#include "basemap/BasemapServices.h"
#include "attributes/CEditThemesDlg.h"
#include "basemapui/BasemapUiServices.h"
#include "coordsys/CoordSysServices.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "res/FoundationRes.h"

#include <chrono>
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
