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
    // Check boxes are 11 units apart, at 24, 35, 46 and 57 in the first group and 81, 92 and 103
    // in the second. The second group box ends at 115 of 116, so one more row needs a taller
    // dialog.
    DialogTemplate t;
    t.caption = L"Logged Data Display Options";
    t.cx = 156;
    t.cy = 116;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    // The group box is only a frame. The keyboard grouping comes from WS_GROUP on the first check
    // box of each block, which has to move along if another box is put in front.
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
    // LVS_NOCOLUMNHEADER hides only the header: a report list still needs a column inserted before
    // it shows any items. LVS_SINGLESEL limits the selection to one row.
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
    // The view, list and coordinate system choices are independent, so each needs a radio group of
    // its own. Selecting Not In clears All and Is In but leaves the chosen view as it is.
    DialogTemplate t;
    t.caption = L"Options";
    t.cx = 156;
    t.cy = 176;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    // Lacks WS_GROUP and WS_TABSTOP on purpose of use: the first button of each group adds both,
    // and the rest are reached with the arrow keys.
    const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    const DWORD group = WS_VISIBLE | BS_GROUPBOX;
    // Item order decides the grouping, not the position on screen. A new radio button must be
    // listed after the first one of its group and before the next control with WS_GROUP; the last
    // group ends at Auto Find, which carries that style. The two buttons captioned Any are told
    // apart by their ids.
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

// The Database page of the all-layers sheet.
DialogTemplate LayerDbPageTemplate()
{
    // Controls start at y = 4 and not at 16 as in the popup dialogs, since this is a child page
    // without a command bar above it.
    DialogTemplate t;
    t.cx = 156;
    t.cy = 150;
    // There is no WS_VISIBLE in the style and no caption, as the page is placed and shown by the
    // sheet that hosts it.
    t.style = WS_CHILD | DS_SETFONT;
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    const DWORD text = WS_VISIBLE | SS_LEFT;
    // The NNN texts only reserve room for counts that are filled in at run time. Set Coord Sys
    // exists twice, as a button and as a check box for new layers, under different ids. The units
    // list is unsorted, so its entries keep the order in which they are added.
    t.items = {
        {IDC_BLI_TOTAL, WC_STATIC, L"NNN Total Records", 4, 4, 90, 9, text, 0},
        {IDC_BLI_FILTERED, WC_STATIC, L"NNN Filtered Records", 4, 15, 90, 9, text, 0},
        {IDC_BLI_LOAD, WC_BUTTON, L"Load", 100, 4, 52, 13, button, 0},
        {IDC_BLI_OPTIONS, WC_BUTTON, L"Options..", 100, 20, 52, 13, button, 0},
        {IDC_BLI_BROWSE, WC_BUTTON, L"Browse..", 4, 30, 70, 13, button, 0},
        {IDC_BLI_DELETE, WC_BUTTON, L"Delete..", 80, 30, 72, 13, button, 0},
        {IDC_BLI_ADD_TO_LIST, WC_BUTTON, L"Add to List..", 4, 46, 70, 13, button, 0},
        {IDC_BLI_SET_UNITS, WC_BUTTON, L"Set Units..", 80, 46, 72, 13, button, 0},
        {IDC_BLI_SET_COORDSYS, WC_BUTTON, L"Set Coord Sys..", 4, 62, 70, 13, button, 0},
        {IDC_STATIC, WC_BUTTON, L"New Layers", 4, 80, 148, 62, WS_VISIBLE | BS_GROUPBOX, 0},
        {IDC_BLI_CREATE_PREVIEWS, WC_BUTTON, L"Create Previews", 10, 91, 136, 10, check, 0},
        {IDC_BLI_SET_CS_CHECK, WC_BUTTON, L"Set Coord Sys", 10, 103, 136, 10, check, 0},
        {IDC_STATIC, WC_STATIC, L"Units:", 10, 119, 30, 9, text, 0},
        {IDC_BLI_UNITS, WC_COMBOBOX, L"", 42, 117, 104, 80, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    };
    return t;
}

// The layer database browser: the preview, the record's files, units and coordinate system.
DialogTemplate LayerDbBrowserTemplate()
{
    // Shows one record at a time: the < and > buttons stand beside the preview, with the position
    // text under them. The texts with nn are placeholders to be replaced at run time.
    DialogTemplate t;
    t.caption = L"Basemap Layer Database Browser";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD text = WS_VISIBLE | SS_LEFT;
    // ES_READONLY still lets the user select and copy a path, and ES_AUTOHSCROLL lets a long one
    // scroll inside the 140 units. Without WS_TABSTOP the Tab key passes these fields by.
    const DWORD ro = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
    // IDC_BLI_UNITS is a static text here but a combo box on the Database page, so code for one
    // cannot be used on the other. The Coord Sys group box has an id of its own, unlike the Layer
    // File one, so its caption can be changed. The line break in the coordinate system text makes
    // use of the two lines that fit in 22 units.
    t.items = {
        {IDC_BLI_PREVIEW, WC_STATIC, L"", 4, 16, 74, 74, WS_VISIBLE | WS_BORDER | SS_LEFT, 0},
        {IDC_BLI_PREV, WC_BUTTON, L"<", 84, 16, 20, 13, button, 0},
        {IDC_BLI_NEXT, WC_BUTTON, L">", 130, 16, 20, 13, button, 0},
        {IDC_BLI_POSITION, WC_STATIC, L"nn of nn", 84, 32, 68, 9, text, 0},
        {IDC_BLI_DELETE_ONE, WC_BUTTON, L"Delete...", 84, 44, 66, 13, button, 0},
        {IDC_BLI_UNITS, WC_STATIC, L"Units", 84, 62, 68, 9, text, 0},
        {IDC_STATIC, WC_BUTTON, L"Layer File", 4, 92, 148, 38, WS_VISIBLE | BS_GROUPBOX, 0},
        {IDC_BLI_INFO_FILE, WC_EDIT, L"", 8, 101, 140, 12, ro, 0},
        {IDC_BLI_LAYER_FILE, WC_EDIT, L"", 8, 115, 140, 12, ro, 0},
        {IDC_BLI_COORDSYS_GROUP, WC_BUTTON, L"Coord Sys", 4, 132, 148, 36, WS_VISIBLE | BS_GROUPBOX, 0},
        {IDC_BLI_COORDSYS, WC_STATIC, L"CoordSys\nCoordsys", 8, 142, 140, 22, text, 0},
        {IDC_BLI_FIND, WC_BUTTON, L"Find", 4, 176, 40, 13, button, 0},
        {IDC_BLI_FOUND, WC_STATIC, L"nn found", 50, 178, 52, 9, text, 0},
        {IDC_BLI_ADD, WC_BUTTON, L"Add", 110, 176, 40, 13, button, 0},
    };
    return t;
}

// Add Layer: the found files, one to choose.
DialogTemplate AddLayerTemplate()
{
    DialogTemplate t;
    t.caption = L"Add Layer";
    t.cx = 156;
    t.cy = 130;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // LVS_SHOWSELALWAYS keeps the chosen file marked when the focus moves to the button below. The
    // button shares IDC_BLI_ADD with the browser dialog, so each dialog has to handle that id
    // itself.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Select layer to add to current configuration.", 4, 16, 148, 18,
         WS_VISIBLE | SS_LEFT, 0},
        {IDC_BLI_ADD_LIST, WC_LISTVIEW, L"", 4, 36, 148, 70,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS, 0},
        {IDC_BLI_ADD, WC_BUTTON, L"Add to Configuration", 4, 110, 148, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
} // namespace

// The templates are registered just as they are built, because the popup layouts already keep the
// top 16 units free for the command bar. There is no guard against repeated calls: each call
// builds all six templates again and passes them on.
void RegisterBasemapDialogs()
{
    RegisterDialogTemplate(IDD_UDF_DISPLAY_OPTIONS, UdfDisplayOptionsTemplate());
    RegisterDialogTemplate(IDD_BM_FEATURE_ATTRIBUTES, FeatureAttributesTemplate());
    RegisterDialogTemplate(IDD_BLI_OPTIONS, LayerFindOptionsTemplate());
    RegisterDialogTemplate(IDD_BLI_PAGE, LayerDbPageTemplate());
    RegisterDialogTemplate(IDD_BLI_BROWSER, LayerDbBrowserTemplate());
    RegisterDialogTemplate(IDD_BLI_ADD_LAYER, AddLayerTemplate());
}
