#include "coordsys/CoordSysServices.h"

#include "core/DevicePath.h"
#include "core/Resources.h"

#include <filesystem>

namespace
{
CCoordSysServices g_defaults;
CCoordSysServices* g_services = nullptr;
} // namespace

void CCoordSysServices::ShowMessageId(UINT, UINT) {}

int CCoordSysServices::ShowMessageDontAsk(const CString&, int, UINT, const CString&, const CString&)
{
    return 0;
}

bool CCoordSysServices::FileExists(const CString& devicePath)
{
    std::filesystem::path host;
    if (!DevicePath::ToHost(devicePath.GetString(), host))
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(host, ec);
}

CCoordSysServices& CoordSysServices()
{
    return g_services ? *g_services : g_defaults;
}

void SetCoordSysServices(CCoordSysServices* services)
{
    g_services = services;
}

CString CoordSysText(UINT id, LPCTSTR fallback)
{
    CString text;
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}
