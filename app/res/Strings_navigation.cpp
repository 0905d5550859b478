// Navigation's string-table entries.
#include "res/NavigationRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Provides the tab names, compass directions, prompts and warnings used to guide the user to a
// point, line, area or route, and registers them together through RegisterNavigationStrings.
// "Navigate to " ends with a blank and "Start walking" with a line break, so further text can be
// added directly. The eight directions run counter-clockwise from East in steps of 45 degrees,
// which puts North third, at 90 degrees from East.
const ORVA_STRING_ENTRY kNavigationStrings[] = {
    {IDS_NAV_GPS_TAB, L"GPS"},
    {IDS_NAV_TO, L"Navigate to "},
    {IDS_NAV_SELECT_POINT, L"You need to select a point, waypoint, or location."},
    {IDS_NAV_START_WALKING, L"Start walking\n"},
    {IDS_NAV_EAST, L"East"},
    {IDS_NAV_NORTHEAST, L"Northeast"},
    {IDS_NAV_NORTH, L"North"},
    {IDS_NAV_NORTHWEST, L"Northwest"},
    {IDS_NAV_WEST, L"West"},
    {IDS_NAV_SOUTHWEST, L"Southwest"},
    {IDS_NAV_SOUTH, L"South"},
    {IDS_NAV_SOUTHEAST, L"Southeast"},
    {IDS_NAV_POINT_TAB, L"Point"},
    {IDS_NAV_LINE_TAB, L"Line"},
    {IDS_NAV_END_COMBO, L"End"},
    {IDS_NAV_STATION, L"Station"},
    {IDS_NAV_NEED_START, L"You must select a line start point."},
    {IDS_NAV_NEED_END, L"You must select a line end point."},
    {IDS_NAV_MOVE, L"Move"},
    {IDS_NAV_END, L"End"},
    {IDS_NAV_LINE_LEGEND, L"Line"},
    {IDS_NAV_WAYPOINT_TAB, L"WayPoint"},
    {IDS_NAV_LOCATION_TAB, L"Location"},
    {IDS_NAV_MAP_TAB, L"Map"},
    {IDS_NAV_AREA_NEED_RING, L"Please select an area or line that has 3 or more points."},
    {IDS_NAV_OFFSET_TOO_SMALL, L"Offset value is too small. Please increase it and try again."},
    {IDS_NAV_AREA_TAB, L"Area"},
    {IDS_NAV_OFFSET_TOO_MANY,
     L"Offset value is too small compared to the size of the area. This may result in "
     L"large amount of data generated. Do you want to continue?"},
    {IDS_NAV_NO_POSITION, L"No Position\nData"},
    {IDS_NAV_TRAVELING, L"Traveling"},
    {IDS_NAV_DESTINATION, L"Destination"},
    {IDS_NAV_ROUTE, L"Route"},
    {IDS_NAV_ROUTE_NOT_SET, L"Route not set.  Must have 2 or more nodes."},
    {IDS_NAV_NODE, L"Node"},
    {IDS_NAV_RT, L"Rt"},
    {IDS_NAV_AZIMUTH_TAB, L"Azimuth"},
    {IDS_NAV_SELECT_DESTINATION, L"Select Destination Location"},
};
} // namespace

// Run this before navigation loads a tab title or a direction, as the table is reachable only
// through this call.
void RegisterNavigationStrings()
{
    // With 37 rows the division gives 37, and it follows the table when a row is added.
    AfxRegisterStringTable(OrvaResourceModule(), kNavigationStrings,
                           sizeof kNavigationStrings / sizeof kNavigationStrings[0]);
}
