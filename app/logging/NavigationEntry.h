// The program's entries into navigation: the view's Navigate command and the Point Select dialog
// that picks a destination for Move of a basemap vertex.
#pragma once

#include <functional>

class CMapControl;
class CGeoPosition;
class CBoundingBox;

// What the Navigate command needs of the application beyond the logging application and the map
// control's application: the log-with source (0 manual, 1 GPS, 2 laser), set to manual while the
// dialogs are open. The defaults keep nothing.
struct CNavigationHooks
{
    std::function<int()> getLogWith;
    std::function<void(int)> setLogWith;
};
CNavigationHooks& NavigationHooks();

// Runs the Navigate dialog, then the navigation dialog of the kind chosen, and the Navigate
// dialog again, until the user cancels it. mainMap is the view's map (its selection and extents
// seed the dialog); it may be null.
void RunNavigateCommand(CMapControl* mainMap);

// The Point Select dialog with all five pages, title "Select Destination Location", owned by
// `parent`, opening on `page` at the grid position x, y with the Map page's stylus mode `stylus`
// (-1 leaves it) and its map at the extents of `extentsOf` (may be null). On OK: true with the
// chosen position's grid x and y, the page that gave it and the stylus mode in force.
bool SelectDestination(CMapControl* extentsOf, double& x, double& y, int& page, int& stylus,
                       class CWnd* parent);

// The geographic box (radians) a navigation map opens on: the GPS position when there is one and
// the given grid points, grown by a quarter; with a single point and no GPS position it is also
// expanded by ten grid units at that point.
CBoundingBox NavigationMapBox(const CGeoPosition* gps, const double* xy, int points);
