// The part of the foundation's services that the program provides below the application object:
// geodetic conversions through the coordinate system, the top one of the open dialogs, and message
// boxes through the window layer. The rest (display settings, emulation, map control, font, the
// document's lists) belongs to the application object; the shell derives the installed object.
#pragma once

#include "foundation/FoundationServices.h"

class CProgramFoundationServices : public CFoundationServices
{
public:
    // Radians and metres in and out; outputs are written only on success.
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override;
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) override;
    // The unit of the coordinate system's grid.
    double GridUnitMetres() override;
    // The top of the stack of open dialogs.
    CWnd* GetTopDialog() override;
    // The window layer's message box with the application's name as caption and the main window
    // as owner.
    void ShowMessage(const CString& text, UINT type) override;
    // A way point of the program's list, through the reader that SetWaypointReader installed.
    bool ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields) override;
};
