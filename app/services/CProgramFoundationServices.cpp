/*
 * Hands the foundation's requests on to the coordinate system, the dialog stack and the message
 * boxes. The leading :: picks the free function; without it a method would find its own name
 * first. Way points come through a callback kept in one static slot, which is empty until
 * SetWaypointReader fills it.
 */
#include "services/CProgramFoundationServices.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/CStackDialog.h"
#include "foundation/MessageDialogs.h"
#include "ui/MessageBox.h"

bool CProgramFoundationServices::LatLonToGrid(double lat, double lon, double height, double& x, double& y,
                                              double& z)
{
    // Locals shield the caller's outputs from whatever a failed conversion leaves behind.
    double e = 0.0, n = 0.0, h = 0.0;
    if (!::LatLonToGrid(lat, lon, height, e, n, h, true))
        return false;
    x = e;
    y = n;
    z = h;
    return true;
}

bool CProgramFoundationServices::GridToLatLon(double x, double y, double z, double& lat, double& lon,
                                              double& height)
{
    double la = 0.0, lo = 0.0, h = 0.0;
    if (!::GridToLatLon(x, y, z, la, lo, h, true))
        return false;
    lat = la;
    lon = lo;
    height = h;
    return true;
}

double CProgramFoundationServices::GridUnitMetres()
{
    return ::GridUnitMetres();
}

void CProgramFoundationServices::ShowMessage(const CString& text, UINT type)
{
    ::ShowMessage(text, type);
}

namespace
{
std::function<bool(const CWaypoint*, CWaypointFields&)>& WaypointReader()
{
    static std::function<bool(const CWaypoint*, CWaypointFields&)> reader;
    return reader;
}
} // namespace

bool CProgramFoundationServices::ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields)
{
    // With no reader installed this answers false; calling an empty std::function would throw.
    return WaypointReader() && WaypointReader()(waypoint, fields);
}

void SetWaypointReader(std::function<bool(const CWaypoint* waypoint, CWaypointFields& fields)> reader)
{
    // Replaces any earlier reader; an empty one switches way-point reads off again.
    WaypointReader() = std::move(reader);
}

CWnd* CProgramFoundationServices::GetTopDialog()
{
    return CStackDialog::GetTopDialog();
}
