// The map control's menus and dialog templates.
#include "res/MapControlRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/GdiApi.h"
#include "ui/Menu.h"
#include "ui/Wnd.h"

#include <map>
#include <mutex>

namespace
{
// Builds the map control's dialogs and menus as plain data and files them under their resource
// ids. Each template function returns a new DialogTemplate by value, a frame plus a list of
// controls in dialog units, and creates no window itself. RegisterMapControlDialogs passes these
// templates and the menu tables to the registries, so it has to run before an id is looked up
// there. MapControlIcon works apart from this: it turns small character pictures into icons on
// first request and keeps them in a cache guarded by a mutex.
const DWORD kLabel = WS_VISIBLE | SS_LEFT;
// Button kinds are numbers in the low bits of the style, not independent flags. BS_PUSHBUTTON is
// 0, so kButton | BS_OWNERDRAW gives exactly an owner-drawn button; OR-ing two nonzero kinds would
// give some other kind.
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// ES_AUTOHSCROLL lets the text grow past the visible width; without it typing stops at the right
// edge. Fields for whole numbers add ES_NUMBER where they are used.
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Gives a captioned pop-up frame with no controls; the caller fills items. Sizes are dialog units,
// which follow the font, so the numbers are not pixels.
DialogTemplate Base(const wchar_t* caption, short cx, short cy)
{
    DialogTemplate t;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    return t;
}

// Columns keep a margin of 4 units: full-width items are 160 - 2 * 4 = 152 wide, and Zoom To ends
// at 96 + 60 = 156. The list ends at 90 + 82 = 172, 4 units above the buttons at 176.
DialogTemplate SavedViewsTemplate()
{
    // The command bar takes the top 18 units.
    DialogTemplate t = Base(L"Saved Map Views", 160, 196);
    // IDC_SV_FRAME is a black frame only 1 unit high, so it shows as a dividing line.
    // LVS_SHOWSELALWAYS keeps the chosen view marked while the focus is on Delete or Zoom To, so
    // the user still sees which one they act on.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Enter name for saving current view:", 4, 20, 152, 10, kLabel, 0},
        {IDC_SV_NAME, WC_EDIT, L"", 4, 32, 66, 12, kEdit, 0},
        {IDC_SV_SAVE, WC_BUTTON, L"Save Current View", 72, 31, 84, 14, kButton, 0},
        {IDC_SV_MERGE, WC_BUTTON, L"Merge File...", 72, 48, 84, 14, kButton, 0},
        {IDC_SV_FRAME, WC_STATIC, L"", 4, 66, 152, 1, WS_VISIBLE | SS_BLACKFRAME, 0},
        {IDC_STATIC, WC_STATIC, L"Select saved view to delete, or double tap to zoom to:", 4, 70, 152, 18,
         kLabel, 0},
        {IDC_SV_LIST, WC_LISTVIEW, L"", 4, 90, 152, 82,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0},
        {IDC_SV_DELETE, WC_BUTTON, L"Delete", 4, 176, 60, 14, kButton, 0},
        {IDC_SV_ZOOM, WC_BUTTON, L"Zoom To", 96, 176, 60, 14, kButton, 0},
    };
    return t;
}

// An automatic check box flips its own mark on a click, so the dialog has only to read the state.
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

DialogTemplate NoteTemplate()
{
    DialogTemplate t = Base(L"Note", 160, 196);
    // ES_WANTRETURN makes Enter start a new line in the note instead of pressing the default
    // button. LBS_NOTIFY is needed for the list box to report selections and double clicks to the
    // dialog. LBS_NOINTEGRALHEIGHT keeps its height at 64 units; otherwise it would shrink to a
    // whole number of rows.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Enter your notes:", 4, 20, 100, 10, kLabel, 0},
        // The date-and-time stamp: an icon button showing the clock.
        {IDC_NOTE_STAMP, WC_BUTTON, L"", 136, 16, 20, 14, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_NOTE_TEXT, WC_EDIT, L"", 4, 32, 152, 44,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0},
        {IDC_NOTE_ICONIFY, WC_BUTTON, L"Iconify", 4, 80, 60, 10, kCheck, 0},
        {IDC_NOTE_ADD, WC_BUTTON, L"Add to List", 96, 78, 60, 14, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Quick-pick List:", 4, 96, 100, 10, kLabel, 0},
        {IDC_NOTE_LIST, WC_LISTBOX, L"", 4, 108, 152, 64,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0},
        {IDC_NOTE_CLEAR, WC_BUTTON, L"Clear All", 4, 176, 60, 14, kButton, 0},
        {IDC_NOTE_REMOVE, WC_BUTTON, L"Remove", 96, 176, 60, 14, kButton, 0},
    };
    return t;
}

DialogTemplate CadObjectInfoTemplate()
{
    DialogTemplate t = Base(L"CAD Object Info", 160, 196);
    // The two color buttons have no text and are owner-drawn, so they stay blank unless the dialog
    // answers their draw requests. The same goes for the attribute rows: LVS_OWNERDRAWFIXED hands
    // the drawing of each row to the owner and works only in report view.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Type:", 4, 21, 30, 10, kLabel, 0},
        {IDC_CAD_TYPE, WC_STATIC, L"", 36, 21, 120, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Draw color:", 4, 36, 48, 10, kLabel, 0},
        {IDC_CAD_DRAW_COLOR, WC_BUTTON, L"", 54, 34, 30, 14, kButton | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Fill color:", 88, 36, 38, 10, kLabel, 0},
        {IDC_CAD_FILL_COLOR, WC_BUTTON, L"", 126, 34, 30, 14, kButton | BS_OWNERDRAW, 0},
        {IDC_CAD_TRANSPARENT, WC_BUTTON, L"Transparent", 4, 54, 66, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Line width:", 78, 54, 50, 10, kLabel, 0},
        {IDC_CAD_WIDTH, WC_EDIT, L"", 130, 52, 26, 12, kEdit | ES_NUMBER, 0},
        {IDC_CAD_ATTRIBUTES, WC_LISTVIEW, L"", 4, 70, 152, 100,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED,
         0},
        {IDC_CAD_NEW, WC_BUTTON, L"New...", 4, 176, 48, 14, kButton, 0},
        {IDC_CAD_EDIT, WC_BUTTON, L"Edit...", 56, 176, 48, 14, kButton, 0},
        {IDC_CAD_DELETE, WC_BUTTON, L"Delete", 108, 176, 48, 14, kButton, 0},
    };
    return t;
}

// Holds just the two labeled fields and no OK or Cancel button, so the means of closing it has to
// come from outside this item list.
DialogTemplate EditCadAttributeTemplate()
{
    DialogTemplate t = Base(L"Edit CAD Attribute", 160, 80);
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Attribute Name:", 4, 22, 152, 10, kLabel, 0},
        {IDC_CADATTR_NAME, WC_EDIT, L"", 4, 34, 152, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Attribute Value:", 4, 50, 152, 10, kLabel, 0},
        {IDC_CADATTR_VALUE, WC_EDIT, L"", 4, 62, 152, 12, kEdit, 0},
    };
    return t;
}

// The combo box's height of 80 includes its dropped list, so 42 + 80 = 122 may pass the dialog's
// 70 units. Closed, the box takes a single line; a height of one line would leave no room for the
// list.
DialogTemplate RedlineOptionsTemplate()
{
    DialogTemplate t = Base(L"Redlining Options", 160, 70);
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Drawing Color:", 4, 24, 80, 10, kLabel, 0},
        {IDC_REDLINE_COLOR, WC_BUTTON, L"", 100, 22, 40, 14, kButton | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Line Width in Pixels:", 4, 44, 90, 10, kLabel, 0},
        {IDC_REDLINE_WIDTH, WC_COMBOBOX, L"", 100, 42, 40, 80, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
    };
    return t;
}

// WS_GROUP opens a radio group that runs, in item order, to the next control with WS_GROUP.
// Choosing one button clears the others in that group.
const DWORD kRadioFirst = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
// Joins the group opened before it, so it has to follow a kRadioFirst item with no other WS_GROUP
// control between them.
const DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
// CBS_DROPDOWNLIST allows a choice from the list only, with no typing; WS_VSCROLL lets a list
// longer than the given height scroll.
const DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// Draws a titled frame and nothing more. Despite its name it lacks WS_GROUP, so it neither opens
// nor ends a radio group.
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

// Holds only the tab control. At 156 by 158 units it is larger than the 150 by 140 of GridPage,
// leaving 6 units across and 18 down for the tabs and edges.
DialogTemplate MapGridTemplate()
{
    DialogTemplate t = Base(L"Map Grid Options", 160, 180);
    t.items = {{IDC_GRID_TABS, WC_TABCONTROL, L"", 2, 18, 156, 158, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}

// Common base of the tab pages. WS_CHILD without a caption lets a page sit inside another window,
// and WS_VISIBLE is left out, so showing a page is a separate step.
DialogTemplate GridPage()
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 140;
    return t;
}

DialogTemplate GridStyleTemplate()
{
    DialogTemplate t = GridPage();
    // Points and Lines stand next to each other in the list although the point size lies between
    // them on screen, at y 62 against 48 and 84. The WS_GROUP on the point size box ends their
    // radio group.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Color", 6, 8, 50, 10, kLabel, 0},
        {IDC_GRID_COLOR, WC_BUTTON, L"", 70, 6, 40, 14, kButton | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Linewidth", 6, 28, 50, 10, kLabel, 0},
        {IDC_GRID_WIDTH, WC_COMBOBOX, L"", 70, 26, 40, 80, kCombo, 0},
        {IDC_GRID_POINTS, WC_BUTTON, L"Points", 6, 48, 60, 10, kRadioFirst, 0},
        {IDC_GRID_LINES, WC_BUTTON, L"Lines", 6, 84, 60, 10, kRadio, 0},
        {IDC_STATIC, WC_STATIC, L"Point Size", 16, 64, 50, 10, kLabel, 0},
        {IDC_GRID_POINT_SIZE, WC_COMBOBOX, L"", 70, 62, 40, 90, kCombo | WS_GROUP, 0},
        {IDC_GRID_HORIZONTAL, WC_BUTTON, L"Horizontal", 16, 100, 70, 10, kCheck, 0},
        {IDC_GRID_VERTICAL, WC_BUTTON, L"Vertical", 16, 114, 70, 10, kCheck, 0},
    };
    return t;
}

DialogTemplate GridSpacingTemplate()
{
    DialogTemplate t = GridPage();
    // The three radio buttons come first so that they form one group, ended by WS_GROUP on the
    // spacing field. The fields they govern follow out of screen order: Fixed Number at y 78 is
    // listed before the spacing field at y 38.
    t.items = {
        {IDC_GRID_AUTOMATIC, WC_BUTTON, L"Automatic", 6, 8, 80, 10, kRadioFirst, 0},
        {IDC_GRID_FIXED_SPACING, WC_BUTTON, L"Fixed Spacing", 6, 24, 80, 10, kRadio, 0},
        {IDC_GRID_FIXED_NUMBER, WC_BUTTON, L"Fixed Number", 6, 78, 80, 10, kRadio, 0},
        {IDC_GRID_SPACING, WC_EDIT, L"", 16, 38, 60, 12, kEdit | WS_GROUP, 0},
        {IDC_GRID_SPACING_UNIT, WC_STATIC, L"m", 80, 40, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Max Lines", 16, 58, 50, 10, kLabel, 0},
        {IDC_GRID_MAX_LINES, WC_COMBOBOX, L"", 70, 56, 40, 90, kCombo, 0},
        {IDC_GRID_LINE_COUNT, WC_COMBOBOX, L"", 16, 92, 40, 90, kCombo, 0},
    };
    return t;
}

DialogTemplate GridAlignTemplate()
{
    DialogTemplate t = GridPage();
    // The captions and unit labels have ids of their own instead of IDC_STATIC, so code can find
    // them and change their text. Select Pt carries WS_GROUP to close the Auto and Custom pair.
    t.items = {
        {IDC_GRID_ALIGN_AUTO, WC_BUTTON, L"Auto", 6, 6, 50, 10, kRadioFirst, 0},
        {IDC_GRID_ALIGN_CUSTOM, WC_BUTTON, L"Custom", 6, 20, 50, 10, kRadio, 0},
        {IDC_GRID_SELECT_POINT, WC_BUTTON, L"Select Pt", 96, 18, 48, 14, kButton | WS_GROUP, 0},
        {IDC_GRID_NORTHING_CAPTION, WC_STATIC, L"Lat:", 6, 38, 26, 10, kLabel, 0},
        {IDC_GRID_NORTHING, WC_EDIT, L"", 34, 36, 80, 12, kEdit, 0},
        {IDC_GRID_UNIT_N, WC_STATIC, L"m", 118, 38, 24, 10, kLabel, 0},
        {IDC_GRID_EASTING_CAPTION, WC_STATIC, L"Long:", 6, 54, 26, 10, kLabel, 0},
        {IDC_GRID_EASTING, WC_EDIT, L"", 34, 52, 80, 12, kEdit, 0},
        {IDC_GRID_UNIT_E, WC_STATIC, L"m", 118, 54, 24, 10, kLabel, 0},
        {IDC_STATIC, WC_BUTTON, L"Rotation - 0 is Horizontal", 4, 70, 142, 44, kGroup, 0},
        {IDC_GRID_ROTATE, WC_BUTTON, L"Rotate ", 10, 84, 40, 10, kCheck, 0},
        {IDC_GRID_ROTATION, WC_EDIT, L"", 52, 82, 40, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"deg", 96, 84, 20, 10, kLabel, 0},
        {IDC_GRID_SELECT_LINE, WC_BUTTON, L"Select Ln", 52, 97, 48, 14, kButton, 0},
    };
    return t;
}

// The snap buttons come last with no later WS_GROUP, so their group runs to the end of the list. A
// control added after them joins that group unless it has WS_GROUP.
DialogTemplate GridOtherTemplate()
{
    DialogTemplate t = GridPage();
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Display Zoom Range", 4, 4, 142, 48, kGroup, 0},
        {IDC_GRID_MIN_ON, WC_BUTTON, L"Min:", 10, 18, 34, 10, kCheck, 0},
        {IDC_GRID_MIN, WC_EDIT, L"", 48, 16, 60, 12, kEdit, 0},
        {IDC_GRID_MIN_UNIT, WC_STATIC, L"m", 112, 18, 30, 10, kLabel, 0},
        {IDC_GRID_MAX_ON, WC_BUTTON, L"Max:", 10, 34, 34, 10, kCheck, 0},
        {IDC_GRID_MAX, WC_EDIT, L"", 48, 32, 60, 12, kEdit, 0},
        {IDC_GRID_MAX_UNIT, WC_STATIC, L"m", 112, 34, 30, 10, kLabel, 0},
        {IDC_STATIC, WC_BUTTON, L"Snap", 4, 58, 142, 52, kGroup, 0},
        {IDC_GRID_NO_SNAP, WC_BUTTON, L"No Snap", 10, 70, 120, 10, kRadioFirst, 0},
        {IDC_GRID_SNAP_INTERSECTION, WC_BUTTON, L"Nearest Intersection", 10, 82, 120, 10, kRadio, 0},
        {IDC_GRID_SNAP_LINE, WC_BUTTON, L"Nearest Line", 10, 94, 120, 10, kRadio, 0},
    };
    return t;
}

DialogTemplate MoveBasemapPointTemplate()
{
    DialogTemplate t = Base(L"Move Basemap Point", 160, 130);
    // The check box for co-incident points is drawn between the two radio buttons, at y 44 between
    // 32 and 78, but listed after both; its WS_GROUP ends their group. BS_MULTILINE lets its long
    // text wrap within the 18 units of height, which is room for two lines.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Options", 4, 20, 152, 72, kGroup, 0},
        {IDC_MBP_MOVE_POINT, WC_BUTTON, L"Move selected point", 10, 32, 140, 10, kRadioFirst, 0},
        {IDC_MBP_SHIFT_FEATURE, WC_BUTTON, L"Shift entire feature", 10, 78, 140, 10, kRadio, 0},
        {IDC_MBP_COINCIDENT, WC_BUTTON, L"Move co-incident basemap points (on same layer).", 20, 44, 130, 18,
         kCheck | BS_MULTILINE | WS_GROUP, 0},
        {IDC_STATIC, WC_STATIC, L"Search Radius:", 20, 66, 62, 10, kLabel, 0},
        {IDC_MBP_RADIUS, WC_EDIT, L"", 84, 64, 40, 12, kEdit, 0},
        {IDC_MBP_UNIT, WC_STATIC, L"m", 128, 66, 24, 10, kLabel, 0},
        {IDC_STATIC, WC_STATIC, L"Basemap point will be shifted: ", 4, 98, 120, 10, kLabel, 0},
        {IDC_MBP_SHIFT, WC_STATIC, L"dd.dd m", 124, 98, 34, 10, kLabel, 0},
    };
    return t;
}

DialogTemplate MergeFeaturesTemplate()
{
    DialogTemplate t = Base(L"Merge Features", 160, 196);
    // The buttons stand in two columns of 76 units with a gap of 4: 2 + 76 = 78, then 82 + 76 =
    // 158. The framed map area ends at 18 + 116 = 134, just above them.
    t.items = {
        {IDC_MERGE_MAP, WC_STATIC, L"Map Control Placeholder", 2, 18, 156, 116, WS_VISIBLE | SS_BLACKFRAME, 0},
        {IDC_MERGE_SET_FIRST, WC_BUTTON, L"Set First Feature", 2, 138, 76, 14, kButton, 0},
        {IDC_MERGE_SET_SECOND, WC_BUTTON, L"Set Second Feature", 82, 138, 76, 14, kButton, 0},
        {IDC_MERGE_MERGE, WC_BUTTON, L"Merge", 2, 156, 76, 14, kButton, 0},
        {IDC_MERGE_CLEAR, WC_BUTTON, L"Clear", 82, 156, 76, 14, kButton, 0},
        {IDC_MERGE_KEEP, WC_BUTTON, L"Keep Original Features", 4, 176, 150, 10, kCheck, 0},
    };
    return t;
}

// The Map menu of the map's Menu button.
const AFX_MENU_ITEM kMapMenu[] = {
    {0, 0, L"Map", MF_POPUP},
    {1, 32827, L"Zoom &Everything", 0},
    {1, 32794, L"Zoom &Logged Data", 0},
    {1, 32797, L"Zoom &In", 0},
    {1, 32798, L"Zoom &Out", 0},
    {1, 32828, L"&Previous", 0},
    {1, 32795, L"&Window", 0},
    {1, 32796, L"&To point...", 0},
    {1, 32810, L"Zoom To &Current Location", 0},
    {1, 32874, L"&Saved Views", 0},
    {1, 32871, L"&Refresh", 0},
    {1, 0, nullptr, 0},
    {1, 0, L"Stylus Use", MF_POPUP},
    {2, 32849, L"Manual X,Y", 0},
    {2, 32850, L"Basemap Feature", 0},
    {2, 32851, L"Whole Feature", 0},
    {2, 32852, L"Delete points", 0},
    {2, 32853, L"Logged Data", 0},
    {2, 32854, L"Freehand Redlining", 0},
    {2, 32855, L"Feature Editing", 0},
    {1, 32809, L"&Follow Current Location", 0},
};

// Menu tables are flat lists in display order. The first number is the depth, the second the
// command id, and MF_POPUP marks a row whose deeper rows follow it. A row with id 0 and null text
// separates groups. Changing a command id here also means changing its handler.
const AFX_MENU_ITEM kRedliningMenu[] = {
    {0, 0, L"Redlining", MF_POPUP},
    {1, 33238, L"Stylus Draws a Polyline", 0},
    {1, 33239, L"Stylus Draws a Circle", 0},
    {1, 33240, L"Stylus Draws a Rectangle", 0},
    {1, 33241, L"Stylus Draw a Polygon", 0},
    {1, 0, nullptr, 0},
    {1, 32972, L"Drop a Note...", 0},
    {1, 32969, L"Delete Last Mark / Object", 0},
    {1, 32971, L"Clear All Marks / Objects", 0},
};

// The legend pop-up of the map's drawing mode: page objects of the CAD stack's legend layer.
const AFX_MENU_ITEM kLegendMenu[] = {
    {0, 0, L"Menu", MF_POPUP},
    {1, 33262, L"Insert Text Object...", 0},
    {1, 33290, L"Insert Rectangle...", 0},
    {1, 33263, L"Insert Picture or Clipart...", 0},
    {1, 0, nullptr, 0},
    {1, 33265, L"Delete Object", 0},
    {1, 0, nullptr, 0},
    {1, 33291, L"Text Properties...", 0},
    {1, 33295, L"Object Properties...", 0},
};

// After Snap Vertex To, the four rows of depth 2 belong to its submenu, and the return to depth 1
// at Duplicate Element ends it. A row put between them with the wrong depth would land in the
// wrong menu.
const AFX_MENU_ITEM kEditMenu[] = {
    {0, 0, L"Edit", MF_POPUP},
    {1, 33137, L"&Undo", 0},
    {1, 0, nullptr, 0},
    {1, 33123, L"&Delete Vertex", 0},
    {1, 33124, L"&Insert Vertex", 0},
    {1, 33126, L"&Split At Vertex", 0},
    {1, 0, L"S&nap Vertex To", MF_POPUP},
    {2, 33130, L"&GPS", 0},
    {2, 33131, L"&Logged Point", 0},
    {2, 33132, L"&Basemap Point", 0},
    {2, 33133, L"&Map Grid", 0},
    {1, 33136, L"&Duplicate Element", 0},
    {1, 33135, L"Compact File...", 0},
    {1, 0, nullptr, 0},
    {1, 33125, L"Se&ttings...", 0},
    {1, 0, nullptr, 0},
    {1, 32973, L"Cancel", 0},
};
} // namespace

namespace
{
// One icon as text: 16 rows, one string each. The compiler checks neither the length of a string
// nor missing rows, which would become null pointers, so a new picture needs all 16 written out at
// equal width.
struct Picture
{
    UINT id;
    const char* rows[16];
};

const Picture kPictures[] = {
    {IDI_NOTE_STAMP,
     {".......kk.......", "....kkkkkkkk....", "...kkwwddwwkk...", "..kwwwwkkwwwwk..", ".kkwwwwkkwwwwkk.",
      ".kwwwwwkkwwwwwk.", ".kwwwwwkkwwwwwk.", "kkdwwwwkkrrrwdkk", "kkdwwwwwrrrrwdkk", ".kwwwwwwwwwwwwk.",
      ".kwwwwwwwwwwwwk.", ".kkwwwwwwwwwwkk.", "..kwwwwwwwwwwk..", "...kkwwddwwkk...", "....kkkkkkkk....",
      ".......kk......."}},
    {IDI_CAD_INFO_SIDE,
     {"...kkkkkkkkkk...", "...kbbbbbbbbk...", "...kbbbbbbbbk...", "...kbbbbbbbbk...", "...kbbbwwbbbk...",
      "...kbbbbbbbbk...", "...kbbbwwbbbk...", "...kbbbwwbbbk...", "...kbbbwwbbbk...", "...kbbbwwbbbk...",
      "...kbbbwwbbbk...", "...kbbbwwbbbk...", "...kbbbbbbbbk...", "...kbbbbbbbbk...", "...kbbbbbbbbk...",
      "...kkkkkkkkkk..."}},
    {IDI_CAD_INFO_TOP,
     {"................", "................", "................", "kkkkkkkkkkkkkkkk", "kbbbbbbwwbbbbbbk",
      "kbbbbbbbbbbbbbbk", "kbbbbbbwwbbbbbbk", "kbbbbbbwwbbbbbbk", "kbbbbbbwwbbbbbbk", "kbbbbbbwwbbbbbbk",
      "kbbbbbbwwbbbbbbk", "kbbbbbbwwbbbbbbk", "kkkkkkkkkkkkkkkk", "................", "................",
      "................"}},
};
} // namespace

// Returns the same handle on each call for an id, from a cache that keeps it for the life of the
// program. The handle is shared, so a caller must not destroy it.
HICON MapControlIcon(UINT id)
{
    // The lock covers both lookup and creation, so two threads asking for a new icon at once make
    // it only once. The mutex is not recursive: OrvaMakeIcon must not call back into this
    // function.
    static std::mutex lock;
    static std::map<UINT, HICON> icons;
    std::lock_guard<std::mutex> guard(lock);
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    // Reached only on the first request for an id. The assignment stores the result and returns it
    // in one step; the first picture with a matching id wins, so ids in the table should be
    // unique.
    for (const Picture& p : kPictures)
        if (p.id == id)
            return icons[id] = OrvaMakeIcon(p.rows);
    // An unknown id gives null and leaves no entry in the cache, so callers have to check for it.
    return nullptr;
}

void RegisterMapControlDialogs()
{
    RegisterDialogTemplate(IDD_SAVED_VIEWS, SavedViewsTemplate());
    RegisterDialogTemplate(IDD_NOTE, NoteTemplate());
    RegisterDialogTemplate(IDD_MERGE_FEATURES, MergeFeaturesTemplate());
    RegisterDialogTemplate(IDD_MOVE_BASEMAP_POINT, MoveBasemapPointTemplate());
    // The grid dialog and its four pages are registered as five separate templates, since each
    // page is a dialog with its own id.
    RegisterDialogTemplate(IDD_MAP_GRID, MapGridTemplate());
    RegisterDialogTemplate(IDD_GRID_STYLE, GridStyleTemplate());
    RegisterDialogTemplate(IDD_GRID_SPACING, GridSpacingTemplate());
    RegisterDialogTemplate(IDD_GRID_ALIGN, GridAlignTemplate());
    RegisterDialogTemplate(IDD_GRID_OTHER, GridOtherTemplate());
    RegisterDialogTemplate(IDD_CAD_OBJECT_INFO, CadObjectInfoTemplate());
    RegisterDialogTemplate(IDD_EDIT_CAD_ATTRIBUTE, EditCadAttributeTemplate());
    RegisterDialogTemplate(IDD_REDLINE_OPTIONS, RedlineOptionsTemplate());
    // The row count is worked out from the array, 21 for this table, so added rows are counted
    // without further change. This works only on the array itself, not on a pointer to it. The
    // tables last as long as the program.
    AfxRegisterMenu(IDR_MAP_MENU, kMapMenu, sizeof kMapMenu / sizeof kMapMenu[0]);
    AfxRegisterMenu(IDR_MAP_REDLINING_MENU, kRedliningMenu, sizeof kRedliningMenu / sizeof kRedliningMenu[0]);
    AfxRegisterMenu(IDR_MAP_EDIT_MENU, kEditMenu, sizeof kEditMenu / sizeof kEditMenu[0]);
    AfxRegisterMenu(IDR_MAP_LEGEND_MENU, kLegendMenu, sizeof kLegendMenu / sizeof kLegendMenu[0]);
}
