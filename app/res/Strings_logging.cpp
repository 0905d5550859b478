// Field logging's string-table entries.
#include "res/LoggingRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Collects the wording of field logging: column and tab titles, live totals, interval logging
// prompts, quality checks, waypoint name rules and notices that a feature or point has gone.
// RegisterLoggingStrings passes the table, its row count and the module to the resource layer in
// one step. Many rows are fragments and not whole messages, so their blanks and line breaks matter
// as much as their words. The table itself neither joins nor formats them.
const ORVA_STRING_ENTRY kLoggingStrings[] = {
    {IDS_NAME_COLUMN, L"Name"},
    {IDS_VALUE_COLUMN, L"Value"},
    {IDS_UNIT_SHORT_M, L" m"},
    {IDS_UNIT_SHORT_FT, L"ft"},
    {IDS_YES, L"Yes"},
    {IDS_KIND_POINT, L"Point"},
    {IDS_KIND_LINE, L"Line"},
    {IDS_KIND_AREA, L"Area"},
    {IDS_LAST_POINT_COLUMN, L"Last Point"},
    {IDS_LIST_LOW_MEMORY, L"Low memory, unable to display list."},
    {IDS_SORT_LOW_MEMORY, L"Low memory, unable to sort."},
    {IDS_TITLE_NEW_POINT, L"New point"},
    {IDS_TITLE_IN_PROGRESS, L"New point for feature in progress:  "},
    {IDS_TITLE_FEATURE, L"Attributes for feature:  "},
    {IDS_TOTAL_TIME, L"Total Time:"},
    {IDS_TIME_SINCE, L"Time since last:"},
    {IDS_TOTAL_DIST, L"Total Dist.:"},
    {IDS_DIST_SINCE, L"Dist. from last:"},
    {IDS_WAIT_DGPS,
     L"You need to wait for a corrected signal before being able to log by interval.\n\nWait for first "
     L"word on status line to change to 'DGPS', then tap 'Start' or 'Restart' on the log by interval "
     L"dialog."},
    {IDS_UNSTABLE_TEXT,
     L"What do you want to do?\nTap 'Wait' to stop and wait for a smaller DOP (then tap 'Start' or "
     L"'Restart' on the log by interval dialog).\nTap 'Continue' if you want to continue moving "
     L"WITHOUT logging data (until DOP gets down to an acceptable level)."},
    {IDS_WAIT, L"Wait"},
    {IDS_CONTINUE, L"Continue"},
    {IDS_DOP_HIGH, L"A DOP value is now greater than the maximum acceptable value in your settings. "},
    {IDS_DOP_WAIT_FIRST,
     L"\n\nYou need to wait for a smaller DOP before being able to log by interval.\n\nWait until "
     L"the DOP gets down to an acceptable level, then tap 'Start' or 'Restart' on the log by "
     L"interval dialog."},
    {IDS_DOP_QUESTION,
     L"What do you want to do?\n\nTap 'Wait' to stop and wait for a smaller DOP (then tap 'Start' or "
     L"'Restart' on the log by interval dialog).\n\nTap 'Continue' if you want to continue moving "
     L"WITHOUT logging data (until DOP gets down to an acceptable level)."},
    {IDS_VALID_DISTANCE, L"Please enter a valid distance."},
    {IDS_RESTART, L"Restart"},
    {IDS_TIMER_FAILED, L"Could not start the timer: logging aborted!"},
    {IDS_SECONDS, L"sec"},
    {IDS_TAB_FEATURE, L"Feature"},
    {IDS_TAB_POINTS, L"Points"},
    {IDS_SUBMENU, L"    Submenu"},
    {IDS_DELETE_FEATURE_ASK,
     L"WARNING: The feature will be marked deleted and will be unavailable.  Are you certain "
     L"you want to delete it?\n"},
    {IDS_DATE_COLUMN, L"Date"},
    {IDS_TIME_COLUMN, L"Time"},
    {IDS_INFO_LOW_MEMORY, L"Low memory, unable to display list."},
    {IDS_DELETE_POINT_ASK,
     L"WARNING: The point will be marked deleted and will be unavailable.  Are you certain you "
     L"want to delete it?\n"},
    {IDS_MOVE_POINT_ASK,
     L"WARNING: The point's location will be changed.  Are you certain you want to change it?\n"},
    {IDS_SELECT_ITEM, L"Please select an item."},
    {IDS_VISITED, L"Visited"},
    {IDS_IN_PROGRESS_COLUMN, L"In Progress"},
    {IDS_LATITUDE_COLUMN, L"Latitude"},
    {IDS_FEATURE_COLUMN, L"Feature"},
    {IDS_TYPE_COLUMN, L"Type"},
    {IDS_LONGITUDE_COLUMN, L"Longitude"},
    {IDS_RELOCATE_FILE_ERROR, L"File error, unable to relocate point"},
    {IDS_TAB_RECENT, L"Recent"},
    {IDS_TAB_IN_PROGRESS, L"In Progress"},
    {IDS_TAB_ALL, L"All"},
    {IDS_SELECT_FEATURE, L"Please select a feature."},
    {IDS_FEATURE_CODE_NOT_FOUND, L"Feature Code not found: %s"},
    {IDS_MANUAL_NO_POINT,
     L"In Manual log mode, you must first use the stylus to select a valid screen point to log."},
    {IDS_ID_COLUMN, L"ID"},
    {IDS_ALL_FEATURES, L"ALL FEATURES"},
    {IDS_ALL_ATTRIBUTES, L"ALL ATTRIBUTES"},
    {IDS_FIND_ID_COLUMN, L"ID"},
    {IDS_MAP_LIMITED,
     L"Map display is limited in log interval mode.  Map display is disabled when logging point "
     L"features with attributes at intervals < %.0f sec.\n"},
    {IDS_MAP_OVERRIDDEN, L"\nWARNING: This has been overridden in File..Settings..Logging.\n\n"},
    {IDS_MAP_CAN_OVERRIDE,
     L"This can be overridden to show full map display in File..Settings..Logging.\n\n"},
    {IDS_MAP_MINIMAL_NMEA,
     L"The GPS receiver should be set to output minimal NMEA strings.  This can be set for some "
     L"receivers in Tool..GPSConfigure..NMEA."},
    {IDS_TOO_MANY_FOUND,
     L"Too many features found.\n Only first %d will be displayed.\nNarrow your search and try "
     L"again."},
    {IDS_FEATURE_NAME_COLUMN, L"Feature Name"},
    {IDS_POINT_NAME_COLUMN, L"Point Name"},
    {IDS_SELECT_TO_PICK, L"Double tap on an item to select it."},
    {IDS_SELECT_TO_VIEW, L"Double tap on an item to view it."},
    {IDS_LOCATION_NOT_VALID, L"Location entered is not valid in the current zone setting."},
    {IDS_MANUAL_NOT_VALID, L"Selected location is not valid for the current zone settings.  Cannot proceed."},
    {IDS_LASER_INTERVAL_FAILED, L"Communication problem with Laser in Laser Log Interval mode.  Cannot log."},
    {IDS_LASER_NO_RESPONSE,
     L"No response from Laser.\n\nTap 'Stop' to stop logging.\n\nTap 'Continue' if you want to "
     L"continue attempting to log data.\n\nTo disable this message and to NOT stop logging at "
     L"next loss of Laser response, check the box below."},
    {IDS_STOP, L"Stop"},
    {IDS_LASER_SAME_PORT, L"Laser and GPS cannot use the same COM port."},
    {IDS_TAB_LINKS, L"Links"},
    {IDS_ALL_POINTS, L"ALL POINTS"},
    {IDS_OFFSET_TOO_SMALL, L"Offset distance is too small. Operation will be aborted."},
    {IDS_INTERVAL_WITH_OFFSET, L"Log by Interval with Offset"},
    {IDS_PTS_FORMAT, L"%d Pts"},
    {IDS_QUALITY_NOT_SATISFIED, L"Your GPS data quality settings are not satisfied:\n"},
    {IDS_QUALITY_EPOCHS, L"-Only %d measurements (epochs) have been averaged.  Your settings require %d "
                         L"measurements.\n"},
    {IDS_QUALITY_NO_DGPS, L"-You are not receiving DGPS.\n"},
    {IDS_QUALITY_DOP, L"-A DOP value is now greater than the maximum acceptable value.\n"},
    {IDS_QUALITY_USE_ANYWAY, L"\nDo you want to use this point now anyway?\n"},
    {IDS_QUALITY_TIMED_OUT, L"-Gps position currently not valid (timed-out).\n"},
    {IDS_KM, L"Km"},
    {IDS_CHAINS, L"Chains"},
    {IDS_MILES, L"Miles"},
    {IDS_LOG_GPS_OPENED, L"Log GPS Dlg Opened"},
    {IDS_LOG_GPS_CANCELED, L"Log GPS dlg Canceled"},
    {IDS_LOG_MANUAL_CANCELED, L"Log Manual Dlg Canceled"},
    {IDS_LOG_MANUAL_OPENED, L"Log Manual Dlg Opened"},
    {IDS_LOG_INTERVAL_CANCELED, L"Log Interval Dlg Canceled"},
    {IDS_LOG_INTERVAL_OPENED, L"Log Interval Dlg Opened"},
    {IDS_WPT_NAME_COMMA, L"The symbol ',' is not allowed in the name."},
    {IDS_WPT_NAME_LF, L"The line break is not allowed in the name."},
    {IDS_WPT_NAME_CR, L"The character return is not allowed in the name."},
    {IDS_WPT_COMMENT_COMMA, L"The symbol ',' is not allowed in the comment."},
    {IDS_WPT_COMMENT_LF, L"The line break is not allowed in the comment."},
    {IDS_WPT_COMMENT_CR, L"The character return is not allowed in the comment."},
    {IDS_2D_POINT, L" - 2D Point!"},
    {IDS_WAYPOINT_VISITED, L"This waypoint has been visited"},
    {IDS_NMEA_RULES,
     L"Embedded NMEA Rules for Feature not satisfied skip point or ignore rules durring this interval "
     L"logging session. Checking the do not show this dialog again box will cause points to be "
     L"automaticaly skipped if rules are not satisfied."},
    {IDS_WPT_DUPLICATE, L"The same Way Point name already exists."},
    {IDS_OFFSET_DIRECTION_ERROR, L"Error computing offset direction"},
    {IDS_FEATURE_GONE, L"The feature has been deleted."},
    {IDS_FEATURE_TYPE_GONE, L"The feature type \"%s\" has been deleted or changed in the feature library."},
    {IDS_INTERVAL_PROJECT_CLOSED, L"The project has been closed: interval logging has stopped."},
    {IDS_POINT_GONE, L"The point has been deleted."},
};
} // namespace

// Connects the logging texts to the resource layer. Id prefixes do not show which table owns a
// text: names starting with IDS_LASER_ or IDS_MAP_ occur here and in other tables too, so look for
// the id itself before adding or moving a row. The call belongs ahead of the first logging dialog,
// since its column titles and prompts come from this table.
void RegisterLoggingStrings()
{
    // The third argument counts rows, so inserting or deleting one needs no change here. The
    // second is the address of the first row, and it remains valid until the program ends because
    // the table is a namespace-scope constant.
    AfxRegisterStringTable(OrvaResourceModule(), kLoggingStrings, sizeof kLoggingStrings / sizeof kLoggingStrings[0]);
}
