// Resource ids of the map tools: grid generation, the buffer, distance, edit-object, snapping and
// split dialogs, and the pattern dialogs of grid rules.
#pragma once

// Strings.
#define IDS_MT_WAY_EXTENSION 131
#define IDS_MT_WAY_FILTER 136
#define IDS_MT_PT 265
#define IDS_MT_UNIT_METRES 314
#define IDS_MT_UNIT_FEET 315
#define IDS_MT_FROM_POINT 341
#define IDS_MT_TO_POINT 342
#define IDS_MT_CLOSE_WITHOUT_APPLY 385
#define IDS_NO_OPEN_VIEW 415
#define IDS_SELECT_AREA_FEATURE 416
#define IDS_GRID_CONFIRM_POINTS 622
#define IDS_GRID_NO_POINTS 626
#define IDS_MT_SYMBOL 652
#define IDS_NO_GEODETIC_TRANSFORM 853
#define IDS_MT_GENERALIZE 938
#define IDS_MT_POINTS_REMOVED 939
#define IDS_MT_CANT_PERFORM 940
#define IDS_MT_MOVE_VERTEX 958
#define IDS_MT_MOVE_ELEMENT 959
#define IDS_MT_WAYPOINT_LABEL 33413
#define IDS_MT_WEIGHT_INTEGER 33424
#define IDS_MT_PREFIX_COMMA 33447
#define IDS_MT_UNIT_KM 33450
#define IDS_MT_UNIT_CHAINS 33451
#define IDS_MT_UNIT_MILES 33452
#define IDS_MT_BUFFER_INSIDE 33486
#define IDS_MT_BUFFER_OUTSIDE 33487
#define IDS_MT_BUFFER_BOTH_AREA 33488
#define IDS_MT_BUFFER_NAME 33492
#define IDS_MT_BUFFER_LEFT 33493
#define IDS_MT_BUFFER_RIGHT 33494
#define IDS_MT_BUFFER_BOTH_LINE 33495
#define IDS_MT_SPLIT_PROMPT_FEATURE 33497
#define IDS_MT_SPLIT_PROMPT_REDLINE 33498
#define IDS_MT_SPLIT_PROMPT_VERTICES 33499
#define IDS_MT_SPLIT_FEATURE 33500
#define IDS_MT_SPLIT_REDLINE 33501
#define IDS_MT_SPLIT_VERTICES 33502
#define IDS_MT_CALC_NOT_CLOSED 33534
#define IDS_MT_CALC_FAILED 33535
#define IDS_MT_SELECT_FEATURE 33536
#define IDS_MT_FEATURE_NUMBER 33539
#define IDS_MT_BUFFER_AREA_ONLY 33541
// Messages of this system for grid failures that the engine tells apart.
#define IDS_GRID_SIZE_TOO_SMALL 45101
#define IDS_GRID_ALIGN_FAILED 45102
#define IDS_GRID_FRAME_FAILED 45103
#define IDS_GRID_HEX_UNALIGNED 45104

// Dialogs.
#define IDD_MT_DISTANCE 144
#define IDD_MT_LABELING_ORDER 401
#define IDD_MT_SNAP_SETTINGS 419
#define IDD_MT_GRID_LAYOUT 488
#define IDD_MT_POINT_LAYOUT 489
#define IDD_MT_HEX_SELECTOR 499
#define IDD_MT_GRID_GENERATION 2061
#define IDD_MT_EDIT_OBJECT 2118
#define IDD_MT_PATTERN_GENERATOR 2153
#define IDD_MT_BUFFER 2154
#define IDD_MT_SPLIT_FEATURE 2155

// Hex Selector (499).
#define IDC_HEX_HSCROLL 1480
#define IDC_HEX_VSCROLL 2028
#define IDC_HEX_CELLS 2153
// Pattern Generator (2153).
#define IDC_PG_PATTERN 2153
#define IDC_PG_WIDTH 2154
#define IDC_PG_OFFSET 1349
#define IDC_PG_HEIGHT 1306
#define IDC_PG_HSCROLL 2028
#define IDC_PG_VSCROLL 1480
#define IDC_PG_VERTICAL 2155
#define IDC_PG_HORIZONTAL 2156
// Point Layout (489).
#define IDC_PL_LABEL 2001
#define IDC_PL_EVERY 2002
#define IDC_PL_PERCENT 2003
#define IDC_PL_ICON 2004
#define IDC_PL_WEIGHT 2006
#define IDC_PL_CENTERED 2010
#define IDC_PL_UNALIGNED 2011
#define IDC_PL_RANDOM 2012
#define IDC_PL_TILED 2022
#define IDC_PL_EVERY_N 2023
#define IDC_PL_ALL 2024
#define IDC_PL_IGNORE 2027
#define IDC_PL_SET_PATTERN 2157

// Registers the map tools' strings and dialog templates once (later calls do nothing); called by
// RegisterProgramResources and by the map tools before they need them.
void RegisterMapToolsResources();
void RegisterMapToolsStrings();
void RegisterMapToolsDialogs();
