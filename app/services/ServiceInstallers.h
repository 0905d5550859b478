// The installers of the single services objects, one per subsystem; each lives beside its class.
#pragma once

#include "foundation/FoundationServices.h"

#include <functional>

// Installs the program's CProgramCoordSysServices (one object for the run).
void InstallCoordSysServices();
// The reader of the program's way points behind CFoundationServices::ReadWaypoint (the way-point
// records belong to the logging side, which installs it).
void SetWaypointReader(std::function<bool(const CWaypoint* waypoint, CWaypointFields& fields)> reader);
