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
    // No parameter is read (/*unset*/): each call only reports that the services are missing.
    CDisplaySettings GetDisplaySettings() override { Unset("GetDisplaySettings"); }
    CString GetStorageFolder() override { Unset("GetStorageFolder"); }
    bool IsGpsEmulation() override { Unset("IsGpsEmulation"); }
    bool ReadWaypoint(const CWaypoint* /*unset*/, CWaypointFields& /*unset*/) override
    {
        Unset("ReadWaypoint");
    }
    bool LatLonToGrid(double /*unset*/, double /*unset*/, double /*unset*/, double& /*unset*/,
                      double& /*unset*/, double& /*unset*/) override
    {
        Unset("LatLonToGrid");
    }
    bool GridToLatLon(double /*unset*/, double /*unset*/, double /*unset*/, double& /*unset*/,
                      double& /*unset*/, double& /*unset*/) override
    {
        Unset("GridToLatLon");
    }
    double GridUnitMetres() override { Unset("GridUnitMetres"); }
    CWnd* GetMapControl(CView* /*unset*/) override { Unset("GetMapControl"); }
    CWnd* GetTopDialog() override { Unset("GetTopDialog"); }
    CFont* GetAppFont() override { Unset("GetAppFont"); }
    std::list<CUdfFeatureRecord*>* GetRecentFeatures(CDocument* /*unset*/) override
    {
        Unset("GetRecentFeatures");
    }
    std::list<CUdfFeatureRecord*>* GetOpenFeatures(CDocument* /*unset*/) override
    {
        Unset("GetOpenFeatures");
    }
    void* LookupFeatureType(CDocument* /*unset*/, const CString& /*unset*/) override
    {
        Unset("LookupFeatureType");
    }
    void SetLogTarget(CDocument* /*unset*/, CUdfFeatureRecord* /*unset*/, int /*unset*/) override
    {
        Unset("SetLogTarget");
    }
    void ShowMessage(const CString& /*unset*/, UINT /*unset*/) override { Unset("ShowMessage"); }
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

namespace
{
// A system that cannot be described has no grid values either (every conversion into it fails),
// so its lengths pass unchanged.
double GridUnit()
{
    const double unit = FoundationServices().GridUnitMetres();
    return unit > 0.0 ? unit : 1.0;
}
} // namespace

double GridToMetres(double gridLength)
{
    return gridLength * GridUnit();
}

double MetresToGrid(double metres)
{
    return metres / GridUnit();
}

double GridAreaToSquareMetres(double gridArea)
{
    const double unit = GridUnit();
    return gridArea * unit * unit;
}
