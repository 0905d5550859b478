// The application shell's string-table entries.
#include "res/OrvaResources.h"
#include "res/ShellRes.h"

#include "core/Resources.h"

namespace
{
// Each row pairs a string ID with its text, and the order of rows follows no numeric order. Some
// IDs are plain numbers, so compare a new ID with these as well as with the named ones. Texts with
// %d or %s are format patterns: the number, order and type of the placeholders must match what the
// formatting caller passes, as in "%d of %d Satellites", which takes two integers. File filters
// are pairs of label and pattern split by "|" and closed by "||"; the *.log filter holds two such
// pairs. Leading and trailing blanks, as in "  Lat: ", are part of the text.
const ORVA_STRING_ENTRY kShellStrings[] = {
    {IDS_UDF_EXT, L"UDF"},
    {308, L"Info"},
    {782, L"Map"},
    {1037, L"Toolbars"},
    {32979, L"Other"},
    // The coordinate systems' warning of a NAD27 zone without the NADCON grids of the data folder.
    {32987, L"WARNING: Geodata files CONUS.LOS and/or CONUS.LAS not found."},
    {310, L"Zoom"},
    {33526, L"Varirary"},
    {33121, L"Component"},
    {527, L"Logging"},
    {33232, L"Signal"},
    {528, L"Files"},
    {529, L"Receiver"},
    {530, L"Laser"},
    {33107, L"Com"},
    {524, L"Raw Data"},
    {692, L"Unicode"},
    {693, L"ASCII"},
    {144, L"ORVA Varira collects GPS positions and feature information in the field."},
    {32988, L"Your ORVA dealer"},
    {536, L"NGS NADCON"},
    {537, L"3D Similarity"},
    {538, L"Coord. System File:"},
    {539, L"Select a zone file"},
    {540, L"Select a post-processing data log file"},
    {541, L"Are you sure you want to change current log name?"},
    {IDS_LOG_SESSION_RUNNING, L"The log session is in progress.\nDo you want to terminate?"},
    {IDS_LOG_FILE_EXISTS, L"This log file already exists.\nDo you want to start it over?"},
    {IDS_RAW_LOG_NOT_STARTED, L"Raw GPS data logging has not started: the receiver did not switch its raw "
                              L"data output on, or the log file could not be created:\n%s"},
    {IDS_RAW_LOG_STOPPED,
     L"Raw GPS data logging has stopped: the receiver did not switch its raw data output "
     L"on again after it was restarted."},
    {33445, L"Free space available for logging is UNKNOWN. You can log for UNKNOWN hours at the requested "
            L"logging rate."},
    {61453, L"The directory you have chosen is on removable storage and presents a risk of file coruption "
            L"during power suspend and resume. Would you please choose a different directory?"},
    {61454, L"If used, please enter the bluetooth connection authentication code."},
    {61455, L"Serial port (If you have one Com port, choose COM 1):"},
    {61456, L"There is no conversion file for that Zone please choose another."},
    {790, L"The Data Folder is the location where user supplied support files are stored. Feature, waypoint, "
          L"zone and image files are looked for there.\n\nDo you want to change this folder?"},
    {IDS_UNCORRECTED_WAV, L"Uncorrected GPS.WAV"},
    {IDS_CORRECTED_WAV, L"Corrected GPS.WAV"},
    {IDS_NO_SIGNAL_WAV, L"No Signal.WAV"},
    {IDS_BAS_FILTER, L"OrvaBasic file (*.bas)|*.bas|All Files (*.*)|*.*||"},
    {IDS_BAS_EXT, L"BAS"},
    {IDS_HDOP, L"   HDOP: "},
    {IDS_SATELLITES, L"   %d of %d Satellites"},
    {469, L"Zoom Everything"},
    {470, L"Zoom In"},
    {471, L"Zoom Out"},
    {472, L"Zoom Logged"},
    {473, L"Zoom Window"},
    {474, L"Zoom Previous"},
    {475, L"Zoom Layer"},
    {476, L"Zoom Saved"},
    {477, L"Zoom to Point"},
    {478, L"Zoom Refresh"},
    {479, L"Active Layer"},
    {IDS_LOG_WITH_TIP, L"Log With"},
    {IDS_STYLUS_TIP, L"Stylus Use"},
    {IDS_LOG_A_POINT, L"Log a Point"},
    {IDS_LOG_ANOTHER_TIP, L"Log Another point"},
    {IDS_RAW_NOT_LOGGED, L"Raw data not logged anymore."},
    {IDS_LOG_FILTER, L"Log Files (*.log)|*.log|All Files (*.*)|*.*||"},
    {IDS_RELOCATE_FAILED, L"File error, unable to relocate point"},
    {IDS_GPS_NO_COMM, L"Unable to communicate with the GPS receiver!\n\nPlease check your settings and your "
                      L"connections."},
    {IDS_NO_MEMORY, L"Could not complete your request.\nFree some memory and try again."},
    {IDS_LAT, L"  Lat: "},
    {IDS_LONG, L"  Long: "},
    {IDS_NORTH, L"  N: "},
    {IDS_EAST, L"  E: "},
    {IDS_STATUS_SAMPLE, L"Status: DGPS    Deviation: 0.43 ft.    HDOP: 1.0    8 of 9 satellites in use."},
    {IDS_LOG_ANOTHER, L"Log Another "},
    {IDS_BACKUP_ASK, L"Do you want to back up the current project?"},
    {IDS_BACKUP_DONE, L"Backup to file\n%s\n%s\nis completed successfully."},
    {IDS_REDLINING_NOT_SAVED, L"The redlining marks could not be saved to %s."},
    {IDS_POINT_PROJECT_CLOSED, L"The project has been closed: the point was not logged."},
    {IDS_BACKUP_FAILED, L"Backup failed.  Check directory %s for sufficient storage space."},
    {IDS_OPEN_BAS, L"Open OrvaBasic file"},
    {IDS_STICKY_TIP, L"Sticky Log"},
    {IDS_ZOOM_NEXT_TIP, L"Zoom Next"},
    {IDS_MORE, L"More"},
    {IDS_SCRIPTS_ERROR, L"Error installing extension scripts."},
    {IDS_WELCOME, L"Welcome to %s"},
    {IDS_AUTOINC_RANGE, L"Cannot log: Auto-Incremented attribute '%s' is out of range."},
    {IDS_PDOP, L"   PDOP: "},
    {IDS_FOLLOW_GPS_TIP, L"View Follows GPS Position"},
    {IDS_LOG_OPENED, L"Log File Opened"},
    {IDS_LOG_CLOSED, L"Log File Closed"},
    {IDS_EVENT_GPS_LOST, L"GPS Lost"},
    {IDS_POINT_LOGGED, L"Point Logged"},
    {IDS_XPK, L"XPK"},
    {IDS_UDF_FILTER, L"UDF projects (*.udf)|*.udf|XPK pack (*.XPK)|*.xpk|All Files (*.*)|*.*||"},
    {IDS_WRITE_FAILED_LOGGING, L"The point could not be written to the project file and was not logged."},
    {IDS_ASK_FEATURE_TYPE, L"Do you want to specify the UDF feature type?\n\nThe %d existing attributes will "
                           L"not be copied if you select YES.\n\nIf you select NO, a new UDF feature type "
                           L"will be created with the existing attributes.\n"},
    {IDS_BUFFER_DESCRIPTION_NAME, L"Description"},
    {IDS_NOT_SUPPORTED_YET, L"This operation is not supported yet."},
    {IDS_CONVERT_NOT_COMPLETE, L"Convert to UDF did not complete."},
    {IDS_FROM_COSMETIC, L"FromCosmetic"},
    {IDS_FROM_BASEMAP, L"FromBasemap"},
    {IDS_DELETE_OBJECT_ASK, L"Are you sure you want to\n delete this object?"},
    {IDS_OFFSET_LOOPS_ASK, L"Line offset distance is bigger than\n length of some line segments.\nThe offset "
                           L"line might contain loops.\nDo you want to continue?"},
    {IDS_COPY_POINTS_ASK,
     L"You are about to copy %d data points to UDF format.\nAre you sure you want to continue?"},
    {IDS_PROJECTION_NOTE,
     L"Note: The current projection setting is: %s.\n\nOf %d displayed basemap layer(s):\n"},
    {IDS_PROJECTION_DIFFERENT, L"%d layer(s) have a different projection setting.\n"},
    {IDS_PROJECTION_NONE, L"%d layer(s) have no projection setting."},
    {IDS_NO_DESTINATION,
     L"In Manual log mode, you must first use the stylus to select a valid screen point to log."},
    {IDS_SELECT_RELOCATE, L"Select Point to Relocate"},
    {IDS_LOG_AT_NOT_LOGGED, L"Point not logged."},
    {IDS_SELECT_LOG_AT, L"Select Point to Log At"},
    {IDS_LOG_AT_LOGGED, L"The point has been logged."},
    {IDS_CANNOT_CONVERT_POSITION,
     L"Selected location is not valid for the current zone settings.  Cannot proceed."},
    {IDS_SELECT_DESTINATION, L"Select Destination Location"},
    {IDS_CANNOT_MOVE_BASEMAP, L"Cannot move points of this type of basemap."},
    {IDS_NO_AREA_CODES, L"Cannot create buffer. Reason: No AREA feature codes have been defined."},
    {IDS_NO_BUFFER_MULTIPOINT, L"Buffering is not supported for multi-point features."},
    {IDS_NO_BUFFER_MULTILINE, L"Buffering is not supported for multi-line features."},
    {IDS_NO_BUFFER_MULTIAREA, L"Buffering is not supported for multi-area features."},
    {IDS_BUFFER_SINGLE_ONLY, L"Only single point, line or area features can be buffered."},
    {IDS_SPLIT_AREAS_ONLY, L"Only area features may be split!"},
    {IDS_SPLIT_SELECT, L"Please select a Udf or SHP Basemap feature to split."},
    {IDS_DELETE_MARKED_ASK,
     L"You are about to delete %d data points from UDF feature(s).\nAre you sure you want to continue?"},
};
} // namespace

// Hands the table to the resource layer on the first call and does nothing on later ones, so more
// than one start-up path may call it. RegisterProjectStrings has no such guard and registers its
// table at each call. Long texts in the table are written as adjacent literals, which the compiler
// joins with nothing between them; the blank at the end of one piece, as in "did not switch its
// raw ", is what keeps the words apart when a line is broken elsewhere.
void RegisterShellStrings()
{
    // The flag is local to the function but static, so it keeps its value between calls: the first
    // call finds false and goes on, the second finds true and returns. Nothing sets it back, so
    // the table is registered at most once in a run of the program when calls come one after
    // another.
    static bool done = false;
    if (done)
        return;
    // The flag is set before the table is handed over, not after. Were this function entered again
    // during the registration, the inner call would return at the test above instead of
    // registering the same rows twice. It also means that the flag records the attempt and not its
    // outcome.
    done = true;
    // The table has static storage, so its rows and the literals they point to stay valid until
    // the program ends, whenever a text is looked up. The count comes from the array itself: the
    // size of the whole table divided by the size of one row. A row added or removed above is
    // therefore counted without a change here. This works only while kShellStrings is an array in
    // scope; with a pointer in its place the division would give a wrong count.
    AfxRegisterStringTable(OrvaResourceModule(), kShellStrings, sizeof kShellStrings / sizeof kShellStrings[0]);
}
