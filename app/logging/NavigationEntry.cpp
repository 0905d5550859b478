/*
 * Runs the modal dialogs that choose a place and guide the user to it. RunNavigateCommand loops:
 * it seeds a chooser from the map's selection and the current position, opens the navigation
 * dialog for the chosen kind on the extents NavigationMapBox works out, and goes back to the
 * chooser until that is cancelled. The log-with source is read before the loop and put back after
 * it. SelectDestination shows its chooser once and answers through its reference parameters.
 */
#include "logging/NavigationEntry.h"

#include "logging/CNavigateDlg.h"
#include "logging/CNavigateLineDlg.h"
#include "logging/CNavigateToPointDlg.h"
#include "logging/CPointSelectDlg.h"
#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"

#include "res/LoggingRes.h"
#include "res/NavigationRes.h"

#include <cmath>

// Both hooks start empty, and calling an empty std::function throws, so users test each one first.
CNavigationHooks& NavigationHooks()
{
    static CNavigationHooks hooks;
    return hooks;
}

CBoundingBox NavigationMapBox(const CGeoPosition* gps, const double* xy, int points)
{
    CBoundingBox box;
    if (gps)
        box.Include(gps->GetLongitude(), gps->GetLatitude());
    for (int i = 0; i < points; ++i)
    {
        // Point i lies at xy[2 * i] and xy[2 * i + 1], so two points need four values. A point
        // that cannot be converted is left out of the box.
        CGeoPosition p;
        if (CGeoPosition::FromProjected(xy[2 * i], xy[2 * i + 1], 0.0, p))
            box.Include(p.GetLongitude(), p.GetLatitude());
    }
    // A quarter of a box without size is still nothing, which is why a lone point gets a fixed
    // margin below.
    box.GrowBy(0.25);
    if (!gps && points == 1)
    {
        // Ten grid units around the target: the longitude change of ten units east and the
        // latitude change of ten units north (a grid unit spans more longitude than latitude away
        // from the equator).
        double lat = 0, lon = 0, h = 0, latE = 0, lonE = 0, latN = 0, lonN = 0, h2 = 0;
        // One unit is measured and multiplied: a longitude step of 2e-7 radians gives a margin of
        // 2e-6. If one of the three conversions fails, the box stays as it is.
        if (FoundationServices().GridToLatLon(xy[0], xy[1], 0.0, lat, lon, h) &&
            FoundationServices().GridToLatLon(xy[0] + 1.0, xy[1], 0.0, latE, lonE, h2) &&
            FoundationServices().GridToLatLon(xy[0], xy[1] + 1.0, 0.0, latN, lonN, h2))
            box.Expand(10.0 * std::fabs(lonE - lon), 10.0 * std::fabs(latN - lat));
    }
    return box;
}

namespace
{
// Returns false and leaves gps untouched when the hook is not set or reports no fix. The hook
// gives latitude first, while FromGeographic takes longitude first.
bool CurrentGps(CGeoPosition& gps)
{
    double lat = 0, lon = 0, height = 0;
    const CMapApp& app = GetMapApp();
    if (!app.lastGpsFix || !app.lastGpsFix(lat, lon, height))
        return false;
    gps = CGeoPosition::FromGeographic(lon, lat, height);
    return true;
}
} // namespace

void RunNavigateCommand(CMapControl* mainMap)
{
    CNavigationHooks& hooks = NavigationHooks();
    // Without a getter, 1 is assumed and is also what the setter receives at the end.
    const int logWith = hooks.getLogWith ? hooks.getLogWith() : 1;
    if (hooks.setLogWith)
        hooks.setLogWith(0);
    for (;;)
    {
        // Built anew each round, so the selection and the GPS position are read again after every
        // navigation. A selected point record takes precedence over a way point.
        CNavigateDlg dlg;
        const CGeoPosition* selected = mainMap ? mainMap->GetSelection() : nullptr;
        if (selected && selected->m_pPointRecord)
        {
            dlg.m_PointPage.SetSelectedFeature(const_cast<CUdfPointRecord*>(selected->m_pPointRecord));
            dlg.SetPointPage(0);
        }
        else if (selected && selected->m_pWaypoint)
        {
            dlg.m_WaypointPage.SetSelectedElement(selected->m_pWaypoint);
            dlg.SetPointPage(1);
        }
        CGeoPosition gps;
        const bool haveGps = CurrentGps(gps);
        CMapApp& app = GetMapApp();
        // In map mode 0 the last manual position wins over GPS. The conversion is both test and
        // assignment: it writes straight into the page, and if it fails the GPS position is used
        // instead.
        if (app.GetMapMode() == 0 && app.HasLastManualPosition() &&
            CGeoPosition::FromProjected(app.Settings().m_LastManualX, app.Settings().m_LastManualY, 0.0,
                                        dlg.m_LocationPage.m_Position))
            dlg.m_bInitialStylus = true;
        else if (haveGps)
        {
            dlg.m_LocationPage.m_Position = gps;
            dlg.m_bInitialGps = true;
        }
        dlg.m_MapPage.PresetExtentsOf(mainMap);
        if (dlg.DoModal() != IDOK)
            break;
        // This is the position read before the chooser opened; null tells NavigationMapBox that
        // there was none.
        const CGeoPosition* gpsPtr = haveGps ? &gps : nullptr;
        switch (dlg.GetNavType())
        {
        case 0:
        {
            CNavigateToPointDlg nav;
            CGeoPosition target = dlg.GetChosenPoint();
            const double xy[2] = {target.GetX(), target.GetY()};
            nav.SetTarget(target);
            nav.SetMapExtents(NavigationMapBox(gpsPtr, xy, 1));
            nav.DoModal();
            break;
        }
        case 1:
        // Both kinds share one dialog; type 2 asks for the azimuth line and sets the flag to
        // match.
        case 2:
        {
            CNavigateLineDlg nav;
            const CNavLine line = dlg.GetNavLine(dlg.GetNavType() == 2);
            const double xy[4] = {line.GetStart().x, line.GetStart().y, line.GetEnd().x, line.GetEnd().y};
            nav.m_bAzimuthLine = dlg.GetNavType() == 2;
            nav.SetLine(line);
            nav.SetMapExtents(NavigationMapBox(gpsPtr, xy, 2));
            nav.DoModal();
            break;
        }
        default:
        {
            CNavigateRouteDlg nav;
            CNavRoute& route = dlg.GetNavType() == 3 ? dlg.GetRoute() : dlg.GetAreaRoute();
            const CBoundingBox extents = route.GetExtents();
            // Two opposite corners of the route's extents stand in for its points, so the box
            // needs just two entries however long the route is.
            const double xy[4] = {extents.MinX(), extents.MinY(), extents.MaxX(), extents.MaxY()};
            nav.SetRoute(route);
            nav.SetMapExtents(NavigationMapBox(gpsPtr, xy, 2));
            nav.DoModal();
            break;
        }
        }
    }
    if (hooks.setLogWith)
        hooks.setLogWith(logWith);
}

bool SelectDestination(CMapControl* extentsOf, double& x, double& y, int& page, int& stylus, CWnd* parent)
{
    CPointSelectDlg dlg(true, true, true, true, true, parent);
    dlg.m_strTitle = LoggingString(IDS_NAV_SELECT_DESTINATION);
    dlg.SetStartPage(page);
    dlg.SetMapPickStylusMode(stylus);
    // It opens at the caller's position (the Location page shows it) with its map where the
    // caller's map is.
    if (CGeoPosition::FromProjected(x, y, 0.0, dlg.m_Result))
        dlg.m_LocationPage.m_Position = dlg.m_Result;
    dlg.m_MapPage.PresetExtentsOf(extentsOf);
    if (dlg.DoModal() != IDOK)
        return false;
    // A typed position outside the zone has no grid position to move to.
    if (!dlg.m_Result.Project())
    {
        ShowMessageId(IDS_MANUAL_NOT_VALID);
        return false;
    }
    // Written only after both checks, so a cancelled dialog or a position without grid coordinates
    // leaves the caller's four values unchanged.
    x = dlg.m_Result.GetX();
    y = dlg.m_Result.GetY();
    page = dlg.GetChosenPage();
    // The Map page may have changed the stylus mode, and its menu lets the user change it.
    stylus = GetMapApp().GetMapMode();
    return true;
}
