#include "basemap/BasemapServices.h"

#include "basemap/CUdfDisplayOptions.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

namespace
{
// The state before the program installs its services: every call fails loudly, naming what is
// missing, instead of answering with folders and settings that look right.
class CUnsetBasemapServices final : public CBasemapServices
{
    [[noreturn]] static void Unset(const char* method)
    {
        throw std::logic_error(std::string("basemap service used before the program installed it: ") +
                               method);
    }

public:
    CString GetStorageFolder() override { Unset("GetStorageFolder"); }
    CString GetProgramFolder() override { Unset("GetProgramFolder"); }
    int GetFileEncoding() override { Unset("GetFileEncoding"); }
    bool GetCoordSysSetting(CCoordSysRef&) override { Unset("GetCoordSysSetting"); }
    CString GetCoordSysDescription() override { Unset("GetCoordSysDescription"); }
    int GetSymbolIconCount() override { Unset("GetSymbolIconCount"); }
    HICON GetSymbolIcon(int) override { Unset("GetSymbolIcon"); }
    CUdfDisplayOptions& GetUdfDisplayOptions() override { Unset("GetUdfDisplayOptions"); }
    DWORD GetFreeMemoryKB() override { Unset("GetFreeMemoryKB"); }
    bool FindLayerLatLon(const CString&, bool&) override { Unset("FindLayerLatLon"); }
    CBasemapFile* CreateWaypointDriver() override { Unset("CreateWaypointDriver"); }
    CLayerTheme* CreateTheme() override { Unset("CreateTheme"); }
    void OnLayerUnload(CVectorLayer*) override { Unset("OnLayerUnload"); }
    bool MakeLayerPreview(CVectorLayer&) override { Unset("MakeLayerPreview"); }
    CFont* GetMapFont() override { Unset("GetMapFont"); }
};

CUnsetBasemapServices g_unset;
CBasemapServices* g_services = nullptr;
} // namespace

DWORD SampledFreeMemoryKB()
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point sampled;
    thread_local DWORD figure = 0;
    thread_local unsigned calls = 0;
    thread_local DWORD limit = 0;
    // The clock itself is looked at every 64th call only. A figure below the warning limit is read
    // afresh at every call: it stops a load and asks the user, and a stale one would stop the next
    // load for memory that has come back meanwhile.
    const bool low = figure < limit;
    if (figure == 0 || low || (++calls & 63) == 0)
    {
        const Clock::time_point now = Clock::now();
        if (figure == 0 || low || now - sampled > std::chrono::milliseconds(250))
        {
            figure = ::GetFreeMemoryKB();
            limit = LowMemoryWarningKB();
            sampled = now;
        }
    }
    return figure;
}

void EnsureBasemapResources()
{
    static const bool done = []
    {
        RegisterProgramResources();
        RegisterBasemapStrings();
        RegisterBasemapDialogs();
        return true;
    }();
    (void)done;
}

CBasemapServices& BasemapServices()
{
    return g_services ? *g_services : g_unset;
}

bool BasemapServicesInstalled()
{
    return g_services != nullptr;
}

void SetBasemapServices(CBasemapServices* services)
{
    g_services = services;
}
