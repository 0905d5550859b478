#include "coordsys/CoordSysServices.h"

#include "core/DevicePath.h"
#include "core/Resources.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace
{
// The state before the program installs its services: every call fails loudly, naming what is
// missing, instead of answering with the default zone and metres.
class CUnsetCoordSysServices final : public CCoordSysServices
{
    // noreturn lets the overrides that return a value end without a return statement.
    [[noreturn]] static void Unset(const char* method)
    {
        throw std::logic_error(
            std::string("coordinate-system service used before the program installed it: ") + method);
    }

public:
    CZoneSettings GetZoneSettings() override { Unset("GetZoneSettings"); }
    int GetDistanceUnits() override { Unset("GetDistanceUnits"); }
    int GetAreaUnits() override { Unset("GetAreaUnits"); }
    void InvalidateAllProjections() override { Unset("InvalidateAllProjections"); }
    void ShowMessageId(UINT, UINT) override { Unset("ShowMessageId"); }
    void ShowMessage(const CString&, UINT) override { Unset("ShowMessage"); }
    int ShowMessageDontAsk(const CString&, int, UINT, const CString&, const CString&) override
    {
        Unset("ShowMessageDontAsk");
    }
    bool FileExists(const CString&) override { Unset("FileExists"); }
};

CUnsetCoordSysServices g_unset;
// Not owned: the installed object must outlive its use here, or be uninstalled with null first.
CCoordSysServices* g_services = nullptr;
} // namespace

bool DeviceFileExists(const CString& devicePath)
{
    std::filesystem::path host;
    if (!DevicePath::ToHost(devicePath.GetString(), host))
        return false;
    // With an error code the query does not throw on a file system error; it answers false, as for
    // a path that cannot be translated.
    std::error_code ec;
    return std::filesystem::is_regular_file(host, ec);
}

CCoordSysServices& CoordSysServices()
{
    return g_services ? *g_services : g_unset;
}

bool CoordSysServicesInstalled()
{
    return g_services != nullptr;
}

void SetCoordSysServices(CCoordSysServices* services)
{
    g_services = services;
}

CString CoordSysText(UINT id, LPCTSTR fallback)
{
    CString text;
    // An entry that exists but is empty also gets the fallback.
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}
