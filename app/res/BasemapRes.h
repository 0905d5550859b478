// Resource ids of the basemap's dialogs and strings, and the registration of both.
#pragma once

#define IDD_UDF_DISPLAY_OPTIONS 422

// Controls of the Logged Data Display Options dialog.
#define IDC_UDO_POINT_NAMES 1551
#define IDC_UDO_POINT_NUMBERS 1552
#define IDC_UDO_LINE_DIRECTIONS 1779
#define IDC_UDO_ICON_SYMBOLS 1323
#define IDC_UDO_SHOW_AREA 1316
#define IDC_UDO_SHOW_PERIMETER 1952
#define IDC_UDO_SHOW_FEATURE_NAME 1317

#define IDS_BM_LOW_MEMORY 273
#define IDS_BM_YES 274
#define IDS_BM_NO 275
#define IDS_BM_UNSUPPORTED 276
#define IDS_BM_DECIMAL_LATLON 33030
#define IDS_BM_LATLON_FAILED 33088
#define IDS_BM_BLI_VERSION 33140
#define IDS_BM_BLI_INVALID 33143

void RegisterBasemapDialogs();
void RegisterBasemapStrings();
