// The foundation's string-table entries.
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Provides the general wording that other parts of the program can share: number checks, file
// dialogs, unit names, coordinate captions and laser type names. The table is constant data, and
// RegisterFoundationStrings gives its address and length to the resource layer together with the
// module. Formatting is left to whoever loads a text.
const ORVA_STRING_ENTRY kFoundationStrings[] = {
    {IDS_LESS_THAN_MIN, L"Please enter a value greater than the minimum."},
    {IDS_OK, L"OK"},
    {IDS_ENTER_NUMBER, L"Please enter a number."},
    {IDS_DISTANCE_UNITS_HELP, L"Valid distance units (placed after the number) are:\nUS Feet:    f, ft, "
                              L"feet\nmeters:     m, meter, meters"},
    {IDS_GREATER_THAN_ZERO, L"Choose a value greater than zero."},
    {IDS_NOT_NEGATIVE, L"Choose a value greater than or equal to zero."},
    {IDS_HECTARES, L"hectares"},
    {IDS_ACRES, L"acres"},
    {IDS_SQ_M, L"sq. m."},
    {IDS_SQ_FT, L"sq. ft."},
    {IDS_VALUE_BETWEEN, L"Value must be between %4.lf and %4.lf"},
    {IDS_SQ_KM, L"sq. km."},
    {IDS_SQ_MILES, L"sq. miles"},
    {IDS_NOT_VALID, L"Not Valid"},
    {IDS_LIMIT_MIN, L"Orva Min. Value"},
    {IDS_LIMIT_MAX, L"Orva Max. Value"},
    {IDS_LIMIT_NA, L"N/A"},
    {IDS_NOT_BELOW_MIN, L"Please enter a value greater than or equal to minimum."},
    {IDS_CLOSE, L"Close"},
    {IDS_CANCEL, L"Cancel"},
    {IDS_EXIT, L"Exit"},
    {IDS_FILE_OPEN, L"Open"},
    {IDS_FILE_SAVE_AS, L"Save As"},
    {IDS_FILE_COL_NAME, L"Name"},
    {IDS_FILE_COL_SIZE, L"Size"},
    {IDS_FILE_COL_TYPE, L"Type"},
    {IDS_FILE_COL_MODIFIED, L"Modified"},
    {IDS_FILE_NEW_FOLDER, L"New Folder"},
    {IDS_FILE_NOT_FOUND, L"File not found:\n\n%s"},
    {IDS_FILE_BAD_NAME, L"Bad file name:\n\n%s"},
    {IDS_FILE_FOLDER_NOT_FOUND, L"Folder not found:\n\n%s"},
    {IDS_FILE_OVERWRITE, L"%s\n\n already exists. Overwrite it?"},
    {IDS_CREATE_DIRECTORY, L"Do you want to create directory %s?"},
    {IDS_CREATE_DIRECTORY_FAILED, L"Could not create directory %s"},
    {IDS_OVERWRITE_FILE, L"The file '%s' already exists. Overwrite it?"},
    {IDS_MOVE_TO_STORAGE, L"The file '%1' is not in the proper directory.\nMove it to '%2' now?"},
    {IDS_OVERWRITE_FAILED, L"An error occured and the file '%s' could not be overwritten."},
    {IDS_MOVE_FAILED, L"The file '%s' already exists and could not be overwritten."},
    {IDS_CONNECT_LASER, L"Disconnect cable from receiver and connect it to the laser.\n\nThen tap 'OK'."},
    {IDS_RECONNECT_RECEIVER,
     L"Disconnect the cable from the laser and reconnect the cable to the receiver.\n\nThen tap 'OK'."},
    {IDS_LASER_ERROR, L"Error using Laser.  Make sure the laser is connected and try again."},
    {IDS_GPS_EMULATION_WARNING, L"WARNING:\nGPS Emulation is turned on.\n\nYou are NOT using live GPS data.  "
                                L"Any GPS data collected while in "
                                L"emulation mode is not valid for your location.\n\n"},
    {IDS_CAPTION_LONG, L"Long:"},
    {IDS_CAPTION_EAST, L"East:"},
    {IDS_CAPTION_LAT, L"Lat:"},
    {IDS_CAPTION_NORTH, L"North:"},
    {IDS_UNIT_M, L" m"},
    {IDS_UNIT_FT, L"ft"},
    {IDS_UNIT_KM, L"Km"},
    {IDS_UNIT_CHAINS, L"Chains"},
    {IDS_UNIT_MILES, L"Miles"},
    {IDS_UNIT_NAUTICAL_MILES, L"NM"},
    {IDS_ANGLE_DMS, L"dms"},
    {IDS_ANGLE_DEG, L"deg"},
    {IDS_PAGE_GENERAL, L"General"},
    {IDS_PAGE_ZONE, L"Zone"},
    {IDS_LASER_LTI, L"LTI"},
    {IDS_LASER_ATLANTA, L"Laser Atlanta"},
    {IDS_LASER_LTS, L"LTS"},
    {IDS_LASER_LASERCRAFT, L"LaserCraft"},
    {IDS_LASER_LEICA, L"Leica Laser Locator"},
    {IDS_LASER_NIKON, L"Nikon DTM-A20"},
    {IDS_LASER_MDL, L"MDL"},
    {IDS_LASER_HAGLOF, L"Haglof *Tex"},
};
} // namespace

// Publishes the shared texts. Run it before any dialog or check that loads one of these ids,
// including those reporting a bad number or a missing file.
void RegisterFoundationStrings()
{
    // The division yields rows, not bytes. It needs the full array type in view, so the call has
    // to stay in the file that defines the table.
    AfxRegisterStringTable(OrvaResourceModule(), kFoundationStrings,
                           sizeof kFoundationStrings / sizeof kFoundationStrings[0]);
}
