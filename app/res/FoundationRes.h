// Resource ids of the foundation's dialogs, controls, strings and images.
#pragma once

// Dialogs.
#define IDD_MESSAGEBOX 192
#define IDD_NOTICE 2119
#define IDD_POPUP_MESSAGE 403
#define IDD_PROGRESS 2081
#define IDD_SELECT_COLOR 487
#define IDD_COLOR_PALETTE 5100
#define IDD_STYLE_PALETTE 246
#define IDD_COLOR_RAMP_PALETTE 447
#define IDD_FILE_DIALOG 514
#define IDD_CHOOSE_DIRECTORY 102
#define IDD_FOLDER_LIST 2131
#define IDD_SETTINGS 131
#define IDD_SETTINGS_GENERAL_PAGE 2162
#define IDD_SETTINGS_ZONE_PAGE 2032

// Controls of the message box.
#define IDC_MSG_YES 1144
#define IDC_MSG_NO 1145
#define IDC_MSG_ICON_STOP 1146
#define IDC_MSG_ICON_QUESTION 1147
#define IDC_MSG_ICON_EXCLAMATION 1148
#define IDC_MSG_ICON_INFORMATION 1149
#define IDC_MSG_DONTASK 1163
// The notice's edit box and the pop-up's text.
#define IDC_NOTICE_TEXT 1001
#define IDC_POPUP_TEXT 1041
// The progress dialog's message and bar.
#define IDC_PROGRESS_MESSAGE 1143
#define IDC_PROGRESS_BAR 1559

// Select Color: the hue/saturation field, the samples, the lightness bar and the basic colours.
#define IDC_COLOR_FIELD 1988
#define IDC_COLOR_NEW 1989
#define IDC_COLOR_OLD 1990
#define IDC_COLOR_LIGHTNESS 1991
#define IDC_COLOR_GRID 1992
// The colour palette popup's 20 colours and "Other...".
#define IDC_PALETTE_FIRST 5101
#define IDC_PALETTE_OTHER 5121
// The style popup's five shapes.
#define IDC_STYLE_FIRST 1358
#define IDC_STYLE_LAST 1362
// The colour ramp popup's cells: one id per ramp from here on.
#define IDC_RAMP_FIRST 1918

// The file dialog.
#define IDC_FILE_PATH 2190
#define IDC_FILE_UP 2191
#define IDC_FILE_NEW 2192
#define IDC_FILE_LIST_VIEW 2193
#define IDC_FILE_DETAILS 2194
#define IDC_FILE_ICON 2195
#define IDC_FILE_LIST 2196
#define IDC_FILE_NAME 2197
#define IDC_FILE_TYPE 1633
#define IDC_FILE_OK 2183

// Choose Directory.
#define IDC_DIR_PATH 1000
#define IDC_DIR_TREE 1001
#define IDC_DIR_NEW_NAME 1002
#define IDC_DIR_CREATE 1324

// Folder List.
#define IDC_FOLDER_LIST 1110
#define IDC_FOLDER_ADD 1370
#define IDC_FOLDER_REMOVE 1379
#define IDC_FOLDER_SUBFOLDERS 1829

// Settings.
#define IDC_SETTINGS_TABS 1000

// Icons and bitmaps.
#define IDI_MSG_STOP 193
#define IDI_MSG_QUESTION 194
#define IDI_MSG_EXCLAMATION 195
#define IDI_MSG_INFORMATION 196
#define IDB_OK_BUTTON 497
#define IDB_FOLDER_CLOSED 130
#define IDB_FOLDER_CLOSED_SELECTED 131
#define IDB_FOLDER_OPEN 132
#define IDB_FOLDER_OPEN_SELECTED 133
#define IDI_FILE_UP 517
#define IDI_FILE_NEW_FOLDER 518
#define IDI_FILE_LIST 519
#define IDI_FILE_DETAILS 520
#define IDI_FILE_FOLDER 521
#define IDB_CHECK_TICKED 163
#define IDB_CHECK_EMPTY 164
#define IDB_OPTION_FILLED 313
#define IDB_OPTION_EMPTY 314
// Icons of the program's buttons and maps.
#define IDI_CANCEL 171          // cancel / start again: a red cross
#define IDI_LOG_NOW 175         // log the point now: a green tick
#define IDI_EPOCH_CURSOR 179    // the newest epoch on the averaging map: a ring with a centre dot
#define IDI_FIND 320            // a magnifying glass
#define IDI_NEXT_RECORD 322     // an arrow pointing right
#define IDI_PREVIOUS_RECORD 323 // an arrow pointing left

// Strings.
#define IDS_LESS_THAN_MIN 251
#define IDS_OK 340
#define IDS_ENTER_NUMBER 613
#define IDS_DISTANCE_UNITS_HELP 614
#define IDS_GREATER_THAN_ZERO 615
#define IDS_NOT_NEGATIVE 616
#define IDS_HECTARES 617
#define IDS_ACRES 618
#define IDS_SQ_M 619
#define IDS_SQ_FT 620
#define IDS_VALUE_BETWEEN 621
#define IDS_SQ_KM 645
#define IDS_SQ_MILES 646
#define IDS_NOT_VALID 852
#define IDS_LIMIT_MIN 1027
#define IDS_LIMIT_MAX 1028
#define IDS_LIMIT_NA 1029
#define IDS_NOT_BELOW_MIN 33225
#define IDS_CLOSE 33399
#define IDS_CANCEL 33400
#define IDS_EXIT 33401
// The file dialog.
#define IDS_FILE_OPEN 33457
#define IDS_FILE_SAVE_AS 33458
#define IDS_FILE_COL_NAME 33459
#define IDS_FILE_COL_SIZE 33460
#define IDS_FILE_COL_TYPE 33461
#define IDS_FILE_COL_MODIFIED 33462
#define IDS_FILE_NEW_FOLDER 33463
#define IDS_FILE_NOT_FOUND 33464
#define IDS_FILE_BAD_NAME 33465
#define IDS_FILE_FOLDER_NOT_FOUND 33467
#define IDS_FILE_OVERWRITE 33468
// Choose Directory.
#define IDS_CREATE_DIRECTORY 331
#define IDS_CREATE_DIRECTORY_FAILED 332
// Storage folder prompts.
#define IDS_OVERWRITE_FILE 367
#define IDS_MOVE_TO_STORAGE 412
#define IDS_OVERWRITE_FAILED 413
#define IDS_MOVE_FAILED 414
// Laser shots and the GPS port.
#define IDS_CONNECT_LASER 409
#define IDS_RECONNECT_RECEIVER 410
#define IDS_LASER_ERROR 411
#define IDS_GPS_EMULATION_WARNING 33047
// Caption statics.
#define IDS_CAPTION_LONG 598
#define IDS_CAPTION_EAST 599
#define IDS_CAPTION_LAT 600
#define IDS_CAPTION_NORTH 601
#define IDS_UNIT_M 314
#define IDS_UNIT_FT 315
#define IDS_UNIT_KM 33450
#define IDS_UNIT_CHAINS 33451
#define IDS_UNIT_MILES 33452
#define IDS_UNIT_NAUTICAL_MILES 33490
#define IDS_ANGLE_DMS 33188
#define IDS_ANGLE_DEG 33189
// Settings pages.
#define IDS_PAGE_GENERAL 525
#define IDS_PAGE_ZONE 526
// Laser rangefinder types.
#define IDS_LASER_LTI 141
#define IDS_LASER_ATLANTA 142
#define IDS_LASER_LTS 657
#define IDS_LASER_LASERCRAFT 678
#define IDS_LASER_LEICA 33423
#define IDS_LASER_NIKON 33444
#define IDS_LASER_MDL 33496
#define IDS_LASER_HAGLOF 61466
