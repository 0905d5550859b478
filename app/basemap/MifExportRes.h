// Resource ids of the MIF export dialog, its pages and its strings; EnsureMifExportResources
// registers the templates and strings once.
#pragma once

#define IDD_MIF_EXPORT 332
#define IDD_MIF_COORD_PAGE 435
#define IDD_MIF_PROPERTIES_PAGE 436
#define IDD_MIF_ATTRIBUTES_PAGE 437
#define IDC_MIF_TABS 1000
#define IDC_MIF_FEATURE_TYPE 1610
#define IDC_MIF_LATLON 1063
#define IDC_MIF_NORTHING_EASTING 1064
#define IDC_MIF_ATTRIBUTES 1611
#define IDC_MIF_FEATURE_ID 1316
#define IDC_MIF_FEATURE_NAME 1612
#define IDC_MIF_POINT_NAME 1306
#define IDC_MIF_LOGGING_STATUS 1317
#define IDC_MIF_LOGGING_TIME 1613
#define IDC_MIF_RMS_ERROR 1369
#define IDC_MIF_ELEVATION 1614
#define IDC_MIF_POINT_ID 1307
// State images of the attribute tree: none, unchecked, checked.
#define IDI_MIF_STATE_NONE 211
#define IDI_MIF_UNCHECKED 326
#define IDI_MIF_CHECKED 324
#define IDS_BM_MIF_DEFAULT_EXT 173
#define IDS_BM_MIF_FILTER 174
#define IDS_BM_MIF_EXPORT_FAILED 762
#define IDS_BM_MIF_UNTITLED 892
#define IDS_BM_MIF_TAB_FEATURES 33238
#define IDS_BM_MIF_TAB_PROPERTIES 33239
#define IDS_BM_MIF_TAB_ATTRIBUTES 33240

void EnsureMifExportResources();
