// Dialog templates of the basemap: the Logged Data Display Options dialog.
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "ui/ControlDefs.h"
#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
// Seven check boxes in two groups, the second captioned for the selected line or area feature.
DialogTemplate UdfDisplayOptionsTemplate()
{
    DialogTemplate t;
    t.caption = L"Logged Data Display Options";
    t.cx = 156;
    t.cy = 116;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD group = WS_VISIBLE | BS_GROUPBOX;
    // The command bar takes the top of the window: the groups start below it.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"", 4, 16, 148, 53, group, 0},
        {IDC_UDO_POINT_NUMBERS, WC_BUTTON, L"Point Numbers", 10, 24, 136, 10, check | WS_GROUP, 0},
        {IDC_UDO_POINT_NAMES, WC_BUTTON, L"Point Names", 10, 35, 136, 10, check, 0},
        {IDC_UDO_LINE_DIRECTIONS, WC_BUTTON, L"Line Directions", 10, 46, 136, 10, check, 0},
        {IDC_UDO_ICON_SYMBOLS, WC_BUTTON, L"Icon Symbols", 10, 57, 136, 10, check, 0},
        {IDC_STATIC, WC_BUTTON, L"Selected Feature (Lines and Areas)", 4, 71, 148, 44, group, 0},
        {IDC_UDO_SHOW_AREA, WC_BUTTON, L"Show Area", 10, 81, 136, 10, check | WS_GROUP, 0},
        {IDC_UDO_SHOW_PERIMETER, WC_BUTTON, L"Show Length (Perimeter)", 10, 92, 136, 10, check, 0},
        {IDC_UDO_SHOW_FEATURE_NAME, WC_BUTTON, L"Show Feature Name", 10, 103, 136, 10, check, 0},
    };
    return t;
}

// The Basemap Feature Attributes dialog: one report list without a header below the command bar.
DialogTemplate FeatureAttributesTemplate()
{
    DialogTemplate t;
    t.caption = L"Basemap Feature Attributes";
    t.cx = 150;
    t.cy = 110;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {
        {IDC_BM_FEATURE_LIST, WC_LISTVIEW, L"", 2, 16, 146, 92,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER, 0},
    };
    return t;
}
} // namespace

void RegisterBasemapDialogs()
{
    RegisterDialogTemplate(IDD_UDF_DISPLAY_OPTIONS, UdfDisplayOptionsTemplate());
    RegisterDialogTemplate(IDD_BM_FEATURE_ATTRIBUTES, FeatureAttributesTemplate());
}
