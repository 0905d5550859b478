// The positioning devices' string-table entries.
#include "res/DevicesRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
const ORVA_STRING_ENTRY kDevicesStrings[] = {
    {IDS_LASER_NO_LAST_POINT_TEXT,
     L"Last Point Reference:  No previous logged point available to use as reference.  Cancelling log."},
    {IDS_LASER_RETRY_TEXT, L"Error communicating with Laser.  Check your cables and COM port settings.\n\nDo you "
                           L"want to try again now?"},
    {IDS_LASER_NO_TRIANGLE_TEXT, L"Sorry, the point can NOT be logged.  To log it you will have to try again.  "
                                 L"Distances: 1 to 2 = %s, 1 to New = %s, 2 to New = %s."},
    {IDS_LASER_PLUG_LASER_TEXT, L"Unplug the GPS serial cable and plug the laser serial cable into serial port COM%d."},
    {IDS_LASER_PLUG_GPS_TEXT, L"Unplug the laser serial cable and plug the GPS serial cable into serial port COM%d."},
    {IDS_LASER_TAKE_SHOT, L"Take your shot now.\n\nThis message will go away automatically when you take the "
                          L"shot.  If it does not go away, make sure the laser is connected to port %d. Also "
                          L"check your laser settings."},
    {IDS_LASER_NO_CONTINUOUS_TEXT, L"Cannot log continuous in Manual Entry laser mode."},
    {33527, L"Offset/Traverse Options"},
    {33528, L"GPS Offset Mode"},
    {33529, L"Traverse Mode"},
    {33530, L"Allow Offsets"},
    {33531, L"No Offsets"},
};
} // namespace

void RegisterDevicesStrings()
{
    AfxRegisterStringTable(OrvaResourceModule(), kDevicesStrings, sizeof kDevicesStrings / sizeof kDevicesStrings[0]);
}
