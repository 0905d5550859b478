#include "basemap/BasemapServices.h"

#include "basemap/CUdfDisplayOptions.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include <chrono>
#include <mutex>

namespace
{
CBasemapServices* g_services = nullptr;
} // namespace

CString CBasemapServices::GetProgramFolder()
{
    return ::GetProgramFolder();
}

bool CBasemapServices::GetCoordSysSetting(CCoordSysRef& setting)
{
    setting.Reset();
    return false;
}

CString CBasemapServices::GetCoordSysDescription()
{
    CCoordSysRef setting;
    GetCoordSysSetting(setting);
    return setting.GetDescription();
}

CUdfDisplayOptions& CBasemapServices::GetUdfDisplayOptions()
{
    static CUdfDisplayOptions options;
    return options;
}

DWORD CBasemapServices::GetFreeMemoryKB()
{
    // Reading the system's memory figures costs far more than loading an element, and the load
    // asks for every element: the figure is sampled at most four times a second.
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point sampled;
    thread_local DWORD figure = 0;
    thread_local unsigned calls = 0;
    // The clock itself is looked at every 64th call only.
    if (figure == 0 || (++calls & 63) == 0)
    {
        const Clock::time_point now = Clock::now();
        if (figure == 0 || now - sampled > std::chrono::milliseconds(250))
        {
            figure = ::GetFreeMemoryKB();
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
    static CBasemapServices defaults;
    return g_services ? *g_services : defaults;
}

void SetBasemapServices(CBasemapServices* services)
{
    g_services = services;
}
