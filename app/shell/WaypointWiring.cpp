// The program's way points: the project's way-point file ("W.File") is read when a project opens
// and dropped when it closes, in the coordinate format that the Folders page names; the map
// draws the list (a way point of a line joined to the one before it), position records made from
// a way point read its name and place, and Log a WayPoint appends one to the file and the map.
#include "shell/COrvaFieldApp.h"

#include "foundation/FoundationServices.h"
#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/ProjectApp.h"
#include "services/ServiceInstallers.h"

namespace
{
void ClearWaypoints()
{
    LoggingApp().RetireWaypoints();
    PublishWaypointsToMap();
}

bool LoadWaypoints(const CString& path)
{
    ClearWaypoints();
    CPointTextFile file;
    if (!file.Open(path, false))
        return false;
    const bool read = file.ReadPoints();
    PublishWaypointsToMap();
    return read;
}
} // namespace

// The reader marks every point of a line after its first as joined to the one before it.
BYTE WaypointJoinFlag(const CWaypoint* waypoint)
{
    return waypoint && waypoint->m_bInLine ? 1 : 0;
}

void InstallWaypointServices()
{
    CProjectApp& project = GetProjectApp();
    project.loadWaypoints = LoadWaypoints;
    project.clearWaypoints = ClearWaypoints;
    project.forgetDrawnModel = [] { CMapControl::ForgetDrawnModel(); };
    SetWaypointReader(ReadWaypointFields);
    GetMapApp().waypointFlag = WaypointJoinFlag;
}
