// Resource ids of the project data's dialogs and strings.
#pragma once

#define IDD_FEATURE_DISPLAY 2144

// Controls of the Feature Display dialog.
#define IDC_FD_DEFAULT 1204
#define IDC_FD_SPECIFIC 1019
#define IDC_FD_THEMATIC 1894
#define IDC_FD_THEME_ATTRIBUTE 1119
#define IDC_FD_ICON_SYMBOL 1498
#define IDC_FD_SYMBOL_SIZE 1804
#define IDC_FD_LINE_WIDTH 1002
#define IDC_FD_LABEL_ATTRIBUTE 1056
#define IDC_FD_LABEL 1897
#define IDC_FD_COLOR 1672
#define IDC_FD_STYLE 1880

#define IDS_SYMBOL 652
