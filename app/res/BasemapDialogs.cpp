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

// The layer database's Options: the filter in three radio groups, the layer find options and the
// search folders.
DialogTemplate LayerFindOptionsTemplate()
{
    DialogTemplate t;
    t.caption = L"Options";
    t.cx = 156;
    t.cy = 176;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    const DWORD group = WS_VISIBLE | BS_GROUPBOX;
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Filter", 4, 16, 148, 102, group, 0},
        {IDC_BLI_USE_FILTER, WC_BUTTON, L"Use Filter", 10, 26, 136, 10, check | WS_GROUP, 0},
        {IDC_STATIC, WC_STATIC, L"View", 10, 38, 60, 9, WS_VISIBLE | SS_LEFT, 0},
        {IDC_BLI_VIEW_ANY, WC_BUTTON, L"Any", 12, 47, 58, 10, radio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_BLI_VIEW_INTERSECT, WC_BUTTON, L"Intersect", 12, 58, 58, 10, radio, 0},
        {IDC_BLI_VIEW_ENCLOSE, WC_BUTTON, L"Enclose", 12, 69, 58, 10, radio, 0},
        {IDC_STATIC, WC_STATIC, L"Current List", 82, 38, 64, 9, WS_VISIBLE | SS_LEFT, 0},
        {IDC_BLI_LIST_ALL, WC_BUTTON, L"All", 84, 47, 60, 10, radio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_BLI_LIST_NOT_IN, WC_BUTTON, L"Not In", 84, 58, 60, 10, radio, 0},
        {IDC_BLI_LIST_IS_IN, WC_BUTTON, L"Is In", 84, 69, 60, 10, radio, 0},
        {IDC_STATIC, WC_STATIC, L"Coordinate System", 10, 84, 136, 9, WS_VISIBLE | SS_LEFT, 0},
        {IDC_BLI_CS_ANY, WC_BUTTON, L"Any", 12, 96, 40, 10, radio | WS_GROUP | WS_TABSTOP, 0},
        {IDC_BLI_CS_CURRENT, WC_BUTTON, L"Current", 54, 96, 44, 10, radio, 0},
        {IDC_BLI_CS_NOT_SET, WC_BUTTON, L"Not Set", 100, 96, 44, 10, radio, 0},
        {IDC_STATIC, WC_BUTTON, L"Layer Find Options", 4, 120, 148, 54, group, 0},
        {IDC_BLI_AUTO_FIND, WC_BUTTON, L"Auto Find", 10, 131, 64, 10, check | WS_GROUP, 0},
        {IDC_BLI_SIZE_MATCH, WC_BUTTON, L"Size Match", 80, 131, 66, 10, check, 0},
        {IDC_BLI_DATE, WC_BUTTON, L"Date", 10, 142, 64, 10, check, 0},
        {IDC_BLI_SEARCH_FOLDERS, WC_BUTTON, L"Search Folders...", 10, 155, 136, 14,
         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
} // namespace

void RegisterBasemapDialogs()
{
    RegisterDialogTemplate(IDD_UDF_DISPLAY_OPTIONS, UdfDisplayOptionsTemplate());
    RegisterDialogTemplate(IDD_BM_FEATURE_ATTRIBUTES, FeatureAttributesTemplate());
    RegisterDialogTemplate(IDD_BLI_OPTIONS, LayerFindOptionsTemplate());
}
