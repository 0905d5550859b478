// Resource ids of the map control.
#pragma once

#define IDS_MAP_MENU 249
#define IDS_MAP_DRAWING_BASEMAP 487
#define IDS_MAP_GPS_EMULATION 489
#define IDS_MAP_AREA 630
#define IDS_MAP_TOTAL_LENGTH 632
#define IDS_MAP_NORTHING 684
#define IDS_MAP_EASTING 685
#define IDS_MAP_NO_IMAGE_PROJECTION 488
#define IDS_MAP_INACTIVE 768
#define IDS_MAP_NO_ZONE 848
#define IDS_MAP_CONVERSION 849
#define IDS_MAP_NO_DOCUMENT 850
#define IDS_MAP_GRID 900
#define IDS_MAP_ZOOM_TOO_LARGE 33442
#define IDS_MAP_ZOOM_TOO_SMALL 33443
#define IDS_MAP_ACTIVE_LAYER 33456
#define IDS_MAP_ZOOM_TO_POINT 477
#define IDS_MAP_CLEAR_MARKS 914
#define IDS_MAP_PICTURE_EXT 1007
#define IDS_MAP_PICTURE_FILTER 1008
#define IDS_MAP_NOT_SUPPORTED 33070
#define IDS_MAP_VIEW_DEFAULT_NAME 516
#define IDS_MAP_VIEWS_UNREADABLE 517
#define IDS_MAP_VIEW_EMPTY 625
#define IDS_MAP_VIEWS_FILE 33002
#define IDS_MAP_VIEWS_DISCARD 33165
#define IDS_MAP_VIEWS_MERGED 33167
#define IDS_MAP_COLUMN_NAME 294
#define IDS_AVG_NOT_SATISFIED 33199
#define IDS_AVG_FEW_EPOCHS 33200
#define IDS_AVG_NO_DGPS 33201
#define IDS_AVG_DOP_HIGH 33202
#define IDS_AVG_USE_ANYWAY 33203
#define IDS_AVG_TIMED_OUT 33233

// Saved Map Views dialog.
#define IDD_SAVED_VIEWS 276
#define IDC_SV_NAME 1004
#define IDC_SV_SAVE 1195
#define IDC_SV_MERGE 1844
#define IDC_SV_FRAME 1221
#define IDC_SV_LIST 1110
#define IDC_SV_DELETE 1002
#define IDC_SV_ZOOM 1426

// Menus of the map control: the Map menu of the Menu button, the Redlining and Edit pop-ups.
#define IDR_MAP_MENU 200
#define IDR_MAP_REDLINING_MENU 360
#define IDR_MAP_EDIT_MENU 418

// Registers the strings above (also done by RegisterProgramResources; repeating it is harmless).
void RegisterMapControlStrings();
// Registers the menus and dialog templates of the map control.
void RegisterMapControlDialogs();
