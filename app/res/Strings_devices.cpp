// The positioning devices' string-table entries.
#include "res/DevicesRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Supplies the wording for laser shots, GPS receiver setup and correction sources, and hands it
// over as one block. Each row of the constant table pairs an id with wide text, and
// RegisterDevicesStrings passes the whole table, with its length, to the resource layer under the
// module from OrvaResourceModule. Control runs one way: nothing here looks a string up or fills in
// a placeholder. The table is private to this file, so its texts can be found by id only after the
// registration has run.
const ORVA_STRING_ENTRY kDevicesStrings[] = {
    {IDS_LASER_NO_LAST_POINT_TEXT,
     L"Last Point Reference:  No previous logged point available to use as reference.  Cancelling log."},
    {IDS_LASER_RETRY_TEXT,
     L"Error communicating with Laser.  Check your cables and COM port settings.\n\nDo you "
     L"want to try again now?"},
    {IDS_LASER_BLUETOOTH_RETRY_TEXT,
     L"The Laser's Bluetooth port cannot be opened: %s.\n\nDo you want to try again now?"},
    {IDS_LASER_NO_TRIANGLE_TEXT,
     L"Sorry, the point can NOT be logged.  To log it you will have to try again.  "
     L"Distances: 1 to 2 = %s, 1 to New = %s, 2 to New = %s."},
    {IDS_LASER_PLUG_LASER_TEXT,
     L"Unplug the GPS serial cable and plug the laser serial cable into serial port COM%d."},
    {IDS_LASER_PLUG_GPS_TEXT,
     L"Unplug the laser serial cable and plug the GPS serial cable into serial port COM%d."},
    {IDS_LASER_TAKE_SHOT, L"Take your shot now.\n\nThis message will go away automatically when you take the "
                          L"shot.  If it does not go away, make sure the laser is connected to port %d. Also "
                          L"check your laser settings."},
    {IDS_LASER_NO_CONTINUOUS_TEXT, L"Cannot log continuous in Manual Entry laser mode."},
    {IDS_LASER_BAD_DISTANCE,
     L"The laser sent a distance of %s m. A distance must be greater than 0: the shot is not used."},
    {IDS_LASER_BAD_AZIMUTH, L"The laser sent an azimuth of %s degrees. An azimuth lies from 0 to 360 "
                            L"degrees: the shot is not used."},
    {IDS_LASER_PORT_LOST,
     L"The laser on COM%d is gone. Its port is closed and opened again as soon as the laser is back."},
    {IDS_LASER_PORT_BACK, L"The laser on COM%d is back: its shots are read again."},
    {IDS_LASER_BLUETOOTH_FAILED, L"The Laser's Bluetooth port cannot be opened: %s."},
    {IDS_LASER_BAD_INCLINATION,
     L"The laser sent an inclination of %s degrees. An inclination lies from -90 to 90 degrees: the shot is "
     L"not used."},
    {33527, L"Offset/Traverse Options"},
    {33528, L"GPS Offset Mode"},
    {33529, L"Traverse Mode"},
    {33530, L"Allow Offsets"},
    {33531, L"No Offsets"},
    {IDS_LASER_NO_REF_SELECTED, L"Select a reference point from the map."},
    {IDS_LASER_LOSE_POINT, L"Are you sure you want to close and lose the uncompleted point?"},
    {IDS_LASER_TRI_SECOND_REF, L"Triangulation - 2nd Reference Point"},
    {IDS_LASER_NO_SHOT, L"No laser shot has been received.  Do you want to log the point anyway?"},
    {IDS_LASER_WALK_GPS_TITLE, L"GPS point for Azimuth Walk-Toward"},
    {IDS_LASER_SELECT_BACKSIGHT, L"Select Backsight Point"},
    {IDS_LASER_CANCEL_BACKSIGHT,
     L"Are you sure you want to cancel any changes to the backsight point settings?"},
    {IDS_LASER_LOG_ERROR, L"Error logging point.  Exiting current dialog."},
    {IDS_LASER_DELETE_LAST,
     L"WARNING: The point will be marked deleted and will be unavailable.  Are you certain "
     L"you want to delete it?\n"},
    {IDS_LASER_YES, L"Yes"},
    {IDS_LASER_NO, L"No"},
    {IDS_HEIGHT_HD_TOP,
     L"The top distance must be greater than or equal to the straight on distance.  Make sure "
     L"the laser is showing slope distance (SD) and not horizontal distance (HD)."},
    {IDS_HEIGHT_HD_BOTTOM,
     L"The bottom distance must be greater or equal to the straight on distance.  Make sure "
     L"the laser is showing slope distance (SD) and not horizontal distance (HD)."},
    {IDS_HEIGHT_NO_TOP, L"Tap the 'Step 1' button to (re)shoot the top."},
    {IDS_HEIGHT_NO_BOTTOM, L"Tap the 'Step 2' button to (re)shoot the bottom."},
    {IDS_HEIGHT_LASER_METHOD, L"Laser method"},
    {IDS_HEIGHT_MANUAL_METHOD, L"Manual method"},
    {IDS_GPS_REF_POINTS, L"%d Pts"},
    {IDS_RAW_LOG_STATUS, L"Epochs: %d, Ephemeris: %d, Time: %d min."},
    {IDS_NO_SATELLITE_DATA, L"No Satellite\nData"},
    {IDS_GPS_TAB_MASK, L"Mask"},
    {IDS_GPS_TAB_SETTINGS, L"Settings"},
    {IDS_GPS_NO_VALUE, L"..."},
    {IDS_GPS_ON, L"ON"},
    {IDS_GPS_OFF, L"OFF"},
    {IDS_GPS_RESET_FAILED, L"Reset Failed"},
    {IDS_GPS_RESET_OK, L"Reset Successful"},
    {IDS_GPS_TAB_STATS, L"Stats"},
    {IDS_GPS_TAB_RESET, L"Reset"},
    {IDS_GPS_TAB_NMEA, L"NMEA"},
    {IDS_GPS_TAB_BEACON, L"DGPS / Beacon"},
    {IDS_GPS_TAB_RTK, L"RTK"},
    {IDS_GPS_TAB_DGPS, L"DGPS"},
    {IDS_GPS_TAB_WAAS, L"WAAS"},
    {IDS_GPS_TAB_OMNISTAR, L"OmniStar"},
    {IDS_GPS_TAB_BEACON_SOURCE, L"Beacon"},
    {IDS_DM_SWITCHING, L"SWITCHING MODE..."},
    {IDS_DM_QUERYING, L"QUERYING MODE..."},
    {IDS_GPS_TAB_OMNISTAR_VB, L"OmniStarVB"},
    {IDS_GPS_TAB_CDGPS, L"CDGPS"},
    {IDS_OS_POWER_CYCLE,
     L" requires a power cycle of the GPS receiver.\n    -Turn the GPS unit off.\n    -Turn it back "
     L"on.\n    -Wait 10 seconds (or more) and close this dialog."},
    {IDS_OS_AREA_EAST, L"Eastern U.S."},
    {IDS_OS_AREA_CENTRAL, L"Central U.S"},
    {IDS_OS_AREA_WEST, L"Western U.S."},
    {IDS_OS_AREA_AMERICAS, L"C.+S.America,Caribbean,W.+S.Africa"},
    {IDS_OS_AREA_ASIA, L"Asia, Pacific Islands"},
    {IDS_OS_AREA_EAST_AFRICA, L"East Africa,Middle East"},
    {IDS_OS_AREA_AUSTRALIA, L"Australia,Far East"},
    {IDS_OS_CHANGING, L"Changing satellites"},
    {IDS_BC_USER_INPUT, L"User Input"},
    {IDS_BC_AUTO_RATE, L"Auto"},
    {IDS_BC_LOAD_FAILED1, L"Beacon list file "},
    {IDS_BC_LOAD_FAILED2, L" not successfully loaded."},
    {IDS_BC_MODE_AUTO, L"AUTO"},
    {IDS_BC_MODE_MANUAL, L"MANUAL"},
    {IDS_GC_BUFFER_FULL, L"Capture buffer full. Press Clear before re-starting."},
    {IDS_GC_LOG_FILTER, L"Log Files (*.log)|*.log|All Files (*.*)|*.*||"},
    {IDS_GC_SAVE_ERROR, L"Error - could not save file."},
};
} // namespace

// Gives the rest of the program its only way to these texts, because the table has internal
// linkage. It takes no arguments and returns nothing, so a caller learns nothing here about how
// the registration went. Call it before the first laser or GPS screen asks for one of its ids.
void RegisterDevicesStrings()
{
    // The length is the size of the table in bytes divided by the size of one row, so a new row is
    // counted without a second edit. This holds only while the name refers to the array itself:
    // through a pointer the division would still compile but give a wrong count. The array has
    // static storage, so the pointer handed over stays valid for as long as the program runs.
    AfxRegisterStringTable(OrvaResourceModule(), kDevicesStrings,
                           sizeof kDevicesStrings / sizeof kDevicesStrings[0]);
}
