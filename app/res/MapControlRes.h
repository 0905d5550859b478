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

// Registers the strings above (also done by RegisterProgramResources; repeating it is harmless).
void RegisterMapControlStrings();
