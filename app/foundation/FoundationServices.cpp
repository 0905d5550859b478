#include "foundation/FoundationServices.h"

#include <stdexcept>
#include <string>

namespace
{
// The state before the program installs its services: every call fails loudly, naming what is
// missing, instead of answering with values that look right.
class CUnsetFoundationServices final : public CFoundationServices
{
    [[noreturn]] static void Unset(const char* method)
    {
        throw std::logic_error(std::string("foundation service used before the program installed it: ") +
                               method);
    }

public:
    CDisplaySettings GetDisplaySettings() override { Unset("GetDisplaySettings"); }
    CString GetStorageFolder() override { Unset("GetStorageFolder"); }
    bool IsGpsEmulation() override { Unset("IsGpsEmulation"); }
    bool ReadWaypoint(const CWaypoint*, CWaypointFields&) override { Unset("ReadWaypoint"); }
    bool LatLonToGrid(double, double, double, double&, double&, double&) override { Unset("LatLonToGrid"); }
    bool GridToLatLon(double, double, double, double&, double&, double&) override { Unset("GridToLatLon"); }
    CWnd* GetMapControl(CView*) override { Unset("GetMapControl"); }
    CWnd* GetTopDialog() override { Unset("GetTopDialog"); }
    CFont* GetAppFont() override { Unset("GetAppFont"); }
    std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument*) override { Unset("GetRecentFeatures"); }
    std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument*) override { Unset("GetOpenFeatures"); }
    void* LookupFeatureType(CDocument*, const CString&) override { Unset("LookupFeatureType"); }
    void SetLogTarget(CDocument*, CUdfFeatureRecord*, int) override { Unset("SetLogTarget"); }
    void ShowMessage(const CString&, UINT) override { Unset("ShowMessage"); }
};

CFoundationServices& Unset()
{
    static CUnsetFoundationServices unset;
    return unset;
}
CFoundationServices* g_services = nullptr;
} // namespace

CFoundationServices& FoundationServices()
{
    return g_services ? *g_services : Unset();
}

bool FoundationServicesInstalled()
{
    return g_services != nullptr;
}

void SetFoundationServices(CFoundationServices* services)
{
    g_services = services;
}
