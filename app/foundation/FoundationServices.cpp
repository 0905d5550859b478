#include "foundation/FoundationServices.h"

bool CFoundationServices::LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z)
{
    x = lon;
    y = lat;
    z = height;
    return true;
}

bool CFoundationServices::GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height)
{
    lat = y;
    lon = x;
    height = z;
    return true;
}

bool CFoundationServices::ReadWaypoint(const CWaypoint*, CWaypointFields&)
{
    return false;
}

CWnd* CFoundationServices::GetMapControl(CView*)
{
    return nullptr;
}

void CFoundationServices::ShowMessage(const CString&, UINT) {}

namespace
{
CFoundationServices& Defaults()
{
    static CFoundationServices defaults;
    return defaults;
}
CFoundationServices* g_services = nullptr;
} // namespace

CFoundationServices& FoundationServices()
{
    return g_services ? *g_services : Defaults();
}

void SetFoundationServices(CFoundationServices* services)
{
    g_services = services;
}
