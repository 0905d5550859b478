// Resource ids of the feature-code editor: Edit Feature Codes with its property panels, Edit
// Feature and the Form Editor.
#pragma once

#include "ui/WndTypes.h"

// Dialog templates.
#define IDD_EDIT_FEATURE_CODES 2019
#define IDD_PANEL_MENU_ATTR 2020
#define IDD_PANEL_TEXT_ATTR 2021
#define IDD_PANEL_NUMBER_ATTR 2022
#define IDD_PANEL_FEATURE 2023
#define IDD_EDIT_FEATURE 2024
#define IDD_PANEL_MENU_ITEM 2025
#define IDD_PANEL_DATE_ATTR 2117
#define IDD_FORM_EDITOR 2057
#define IDD_EDIT_THEMES 2143

// Edit Feature Codes.
#define IDC_FC_TREE 1003
#define IDC_FC_FRAME 1200
#define IDC_FC_NEW 1047
#define IDC_FC_EDIT 1048
#define IDC_FC_DELETE 1002
#define IDC_FC_SAVE 1195
#define IDC_FC_SAVE_AS 1196
#define IDC_FC_FORM 1486
#define IDC_FC_UP 1381
#define IDC_FC_DOWN 1384

// Property panels.
#define IDC_PANEL_TYPE 1138
#define IDC_PANEL_NAME 1135
#define IDC_PANEL_MAX_LENGTH 1037
#define IDC_PANEL_LINK 1139
#define IDC_PANEL_DECIMALS 1201
#define IDC_PANEL_MIN 1202
#define IDC_PANEL_MAX 1203
#define IDC_PANEL_DEFAULT 1204
#define IDC_PANEL_UNITS 1205
#define IDC_PANEL_INCREMENT 1206
#define IDC_PANEL_DEFAULT_SEL 1208

// Edit Feature.
#define IDC_EF_NAME 1135
#define IDC_EF_DISPLAY 1006
#define IDC_EF_KIND 1138
#define IDC_EF_LIST 1119
#define IDC_EF_ADD 1207
#define IDC_EF_DEL 1002
#define IDC_EF_FROM_TABLE 1003
#define IDC_EF_ATTR_KIND 1139
#define IDC_EF_UP 1523
#define IDC_EF_DOWN 1382
#define IDC_EF_EDIT 1057
#define IDC_EF_LINK 1058
#define IDC_EF_HYPERLINK 1059
#define IDC_EF_SERIAL 1060
#define IDC_EF_NMEA 1888
#define IDC_EF_FRAME 1034
#define IDC_EF_THEMES 1889

// Edit Themes.
#define IDC_ET_LIST 1119
#define IDC_ET_EDIT 1057
#define IDC_ET_DELETE 1002

// Form Editor.
#define IDC_FE_FRAME 1483
#define IDC_FE_RESET 3

// Icons: tree images in image-list order, then the buttons'.
#define IDI_FC_POINT 207
#define IDI_FC_LINE 208
#define IDI_FC_AREA 209
#define IDI_FC_TEXT 202
#define IDI_FC_NUMBER 204
#define IDI_FC_MENU 205
#define IDI_FC_DATE 416
#define IDI_FC_ITEM_DEFAULT 210
#define IDI_FC_ITEM 211
#define IDI_FC_SPARE 206
#define IDI_FC_UP 290
#define IDI_FC_DOWN 291
#define IDI_FC_EDIT 310
#define IDI_FC_LINK 376
#define IDI_FC_HYPERLINK 417
#define IDI_FC_SERIAL 848
#define IDI_FC_NMEA 506

// Strings.
#define IDS_FC_FEA_EXT 132
#define IDS_FC_FEA_FILTER 134
#define IDS_FC_DBF_FILTER 163
#define IDS_FC_DBF_EXT 164
#define IDS_FC_KIND_TEXT 247
#define IDS_FC_KIND_NUMBER 248
#define IDS_FC_KIND_MENU 249
#define IDS_FC_NONE 252
#define IDS_FC_YES 316
#define IDS_FC_NO 317
#define IDS_FC_NEED_NAME 344
#define IDS_FC_NAME_USED 345
#define IDS_FC_NEED_ATTRIBUTE 346
#define IDS_FC_NEW_FEATURE 347
#define IDS_FC_POINT 348
#define IDS_FC_LINE 349
#define IDS_FC_AREA 350
#define IDS_FC_KEEP_CHANGES 351
#define IDS_FC_NO_MEMORY_ATTRIBUTE 352
#define IDS_FC_SAVE_CHANGES 354
#define IDS_FC_POINT_FEATURE 355
#define IDS_FC_LINE_FEATURE 356
#define IDS_FC_AREA_FEATURE 357
#define IDS_FC_TEXT_ATTRIBUTE 358
#define IDS_FC_NUMBER_ATTRIBUTE 359
#define IDS_FC_MENU_ATTRIBUTE 360
#define IDS_FC_MENU_ITEM 361
#define IDS_FC_NO_MEMORY_FEATURE 362
#define IDS_FC_ONLY_ATTRIBUTE 363
#define IDS_FC_ONLY_ITEM 364
#define IDS_FC_REMOVE_SUBMENU 365
#define IDS_FC_NOT_IN_FOLDER 366
#define IDS_FC_OVERWRITE 367
#define IDS_FC_COPY_ERROR 368
#define IDS_FC_CLOSE_WITHOUT_APPLYING 385
#define IDS_FC_KIND_DATE 459
#define IDS_FC_REMOVE_ATTRIBUTES 649
#define IDS_FC_DBF_ERROR 650
#define IDS_FC_STRUCTURE_CHANGED 651
#define IDS_FC_SELECT_FEATURE 864
#define IDS_FC_AUTO_MIN 1027
#define IDS_FC_AUTO_MAX 1028
#define IDS_FC_AUTO_NA 1029
#define IDS_FC_ASK_LINKS 33020
#define IDS_FC_DATE_ATTRIBUTE 33052
#define IDS_FC_ITEM_LINKED 61450

// Registers the templates, strings and icons of the feature-code editor once (the attributes'
// resources with them).
void RegisterFeatureCodesResources();
// The editor's icons by id (null for an unknown id); the icons live as long as the process.
HICON FeatureCodesIcon(UINT id);
