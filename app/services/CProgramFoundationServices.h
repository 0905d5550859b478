// The foundation's services as the program provides them: geodetic conversions through the
// coordinate system, message boxes through the window layer. The display settings and the GPS
// emulation switch belong to the application object and keep their defaults here.
#pragma once

#include "foundation/FoundationServices.h"

class CProgramFoundationServices : public CFoundationServices
{
public:
    // Radians and metres in and out; outputs are written only on success.
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override;
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) override;
    // The window layer's message box with the application's name as caption and the main window
    // as owner.
    void ShowMessage(const CString& text, UINT type) override;
    // A way point of the program's list, through the reader that SetWaypointReader installed.
    bool ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields) override;
};
