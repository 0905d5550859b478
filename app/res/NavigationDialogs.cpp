// Dialog templates of navigation.
#include "res/DialogLayout.h"
#include "res/LoggingRes.h"
#include "res/NavigationRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <vector>

// Declared here because RegisterNavigationResources, at the end, calls it before it adds the
// templates.
void RegisterNavigationStrings();

namespace
{
// Neither this style nor kChild has WS_VISIBLE, whereas the control styles below all do: the
// controls appear as soon as their dialog or page is shown.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | DS_SETFONT;
constexpr DWORD kChild = WS_CHILD | DS_SETFONT;
constexpr DWORD kStatic = WS_VISIBLE;
// SS_BLACKFRAME draws only an outline, so the content of a map or display area has to be painted
// by other code.
constexpr DWORD kFrame = WS_VISIBLE | SS_BLACKFRAME;
constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// WS_GROUP opens a radio group that runs on, in item order, to the next control with WS_GROUP.
// Kept on the first button alone, it makes checking one button clear the other; on kRadio too it
// would split the pair into two independent groups.
constexpr DWORD kRadioFirst = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kTabs = WS_VISIBLE | WS_TABSTOP;
// For a drop-down list the item height covers the opened list, not just the closed field, so a
// height of 60 may overlap the controls below without hiding them while it is closed.
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// The feature lists are owner-data lists.
constexpr DWORD kList = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_OWNERDRAWFIXED | LVS_OWNERDATA;
// Every template here is built through this function, popups and child pages alike, so a change to
// it moves all of them. The items are taken by value and moved on.
DialogTemplate Make(const wchar_t* caption, int cx, int cy, DWORD style, std::vector<DialogItemTemplate> items)
{
    return MakeBelowCommandBar(caption, cx, cy, style, std::move(items));
}

// Two tab controls stacked with a gap of 2: the upper ends at 2 + 112 = 114, the lower runs from
// 116 to 194 in a height of 196. The lower one is larger than the 150 x 60 pages that follow, so
// changing either height means checking the page sizes too.
DialogTemplate NavigateTemplate()
{
    return Make(L"Navigate ", 160, 196, kPopup,
                {{IDC_NAV_SELECT_TABS, WC_TABCONTROL, L"", 2, 2, 156, 112, kTabs, 0},
                 {IDC_NAV_TYPE_TABS, WC_TABCONTROL, L"", 2, 116, 156, 78, kTabs, 0}});
}

DialogTemplate NavPointPageTemplate()
{
    return Make(L"", 150, 60, kChild,
                {{IDC_NAV_POINT_TEXT, WC_STATIC, L"Select point to navigate to and press OK.", 4, 6, 142, 20,
                  kStatic, 0}});
}

// The radio buttons choose between a spacing and a number of stations. No control between them has
// WS_GROUP, so they stay one group although edits and labels lie in between. The spacing, unit and
// count ids recur on the bearing page, so look them up on the page's own window rather than on a
// common parent.
DialogTemplate NavStationsPageTemplate()
{
    return Make(L"", 150, 60, kChild,
                {{-1, WC_BUTTON, L"Stations", 2, 0, 96, 40, kGroup, 0},
                 {IDC_NAV_DISTANCE_RADIO, WC_BUTTON, L"Distance", 6, 10, 40, 10, kRadioFirst, 0},
                 {IDC_NAV_SPACING, WC_EDIT, L"", 48, 9, 30, 12, kEdit, 0},
                 {IDC_NAV_UNIT, WC_STATIC, L"m", 80, 11, 16, 9, kStatic, 0},
                 {IDC_NAV_NUMBER_RADIO, WC_BUTTON, L"Number", 6, 25, 40, 10, kRadio, 0},
                 {IDC_NAV_STATION_COUNT, WC_EDIT, L"", 48, 24, 30, 12, kEdit, 0},
                 {IDC_NAV_SET_START, WC_BUTTON, L"Set Start Pt", 100, 4, 48, 14, kButton, 0},
                 {IDC_NAV_SET_END, WC_BUTTON, L"Set End Point", 100, 22, 48, 14, kButton, 0}});
}

// Distance and Number are plain labels here, not radio buttons, so both fields apply together. An
// azimuth takes the place of the end point button of the stations page, and its row starts at 43,
// just below the group box that ends at 40.
DialogTemplate NavBearingPageTemplate()
{
    return Make(L"", 150, 60, kChild,
                {{-1, WC_BUTTON, L"Stations", 2, 0, 96, 40, kGroup, 0},
                 {-1, WC_STATIC, L"Distance", 6, 11, 40, 9, kStatic, 0},
                 {IDC_NAV_SPACING, WC_EDIT, L"", 48, 9, 30, 12, kEdit, 0},
                 {IDC_NAV_UNIT, WC_STATIC, L"m", 80, 11, 16, 9, kStatic, 0},
                 {-1, WC_STATIC, L"Number", 6, 26, 40, 9, kStatic, 0},
                 {IDC_NAV_STATION_COUNT, WC_EDIT, L"", 48, 24, 30, 12, kEdit, 0},
                 {-1, WC_STATIC, L"Azimuth", 6, 45, 40, 9, kStatic, 0},
                 {IDC_NAV_AZIMUTH, WC_EDIT, L"", 48, 43, 30, 12, kEdit, 0},
                 {IDC_NAV_SET_START, WC_BUTTON, L"Set Start Pt", 100, 4, 48, 14, kButton, 0}});
}

// The node count is a static with its own id, starting at "0", so that it can be updated as nodes
// are added; the labels with id -1 are never addressed. The check boxes are automatic and toggle
// themselves.
DialogTemplate NavRoutePageTemplate()
{
    return Make(L"", 150, 60, kChild,
                {{-1, WC_STATIC, L"Add..", 4, 4, 24, 9, kStatic, 0},
                 {IDC_ROUTE_ADD_POINT, WC_BUTTON, L"Point", 30, 2, 40, 14, kButton, 0},
                 {IDC_ROUTE_ADD_FEATURE, WC_BUTTON, L"Feature", 74, 2, 40, 14, kButton, 0},
                 {-1, WC_STATIC, L"Nodes:", 4, 22, 26, 9, kStatic, 0},
                 {IDC_ROUTE_NODES, WC_STATIC, L"0", 32, 22, 30, 9, kStatic, 0},
                 {IDC_ROUTE_SAVE_CAD, WC_BUTTON, L"Save to CAD", 4, 36, 64, 10, kCheck, 0},
                 {IDC_ROUTE_SHOW, WC_BUTTON, L"Show Route", 74, 36, 64, 10, kCheck, 0}});
}

// Left and Right form one radio group opened by kRadioFirst. The three buttons fill the width of
// 150 (2 to 50, 52 to 98, 100 to 148), so a longer caption has no room to grow.
DialogTemplate NavAreaPageTemplate()
{
    return Make(L"", 150, 60, kChild,
                {{IDC_AREA_SET_START, WC_BUTTON, L"Set Start Pt", 2, 2, 48, 14, kButton, 0},
                 {IDC_AREA_SET_END, WC_BUTTON, L"Set End Pt", 52, 2, 46, 14, kButton, 0},
                 {IDC_AREA_SELECT, WC_BUTTON, L"Select Area", 100, 2, 48, 14, kButton, 0},
                 {-1, WC_STATIC, L"Transect Spacing:", 2, 22, 76, 9, kStatic, 0},
                 {IDC_AREA_SPACING, WC_EDIT, L"", 80, 20, 36, 12, kEdit, 0},
                 {IDC_NAV_UNIT, WC_STATIC, L"m", 118, 22, 16, 9, kStatic, 0},
                 {IDC_AREA_LEFT, WC_BUTTON, L"Left", 4, 38, 40, 10, kRadioFirst, 0},
                 {IDC_AREA_RIGHT, WC_BUTTON, L"Right", 48, 38, 40, 10, kRadio, 0}});
}

// The three navigation dialogs share their upper part: the map, the status line, the target and
// its distance and bearing; the display sits below on the left, the buttons to its right.
std::vector<DialogItemTemplate> NavigationItems(int numberId, const wchar_t* numberText, const wchar_t* group)
{
    // The caller picks the id and first text of the field beside the target list, which is a
    // station for a line and a node for a route. Zoom ends at 140 + 14 = 154, so callers have the
    // right-hand column from there down to 194 for their own buttons.
    return {{IDC_NAVD_MAP, WC_STATIC, L"", 2, 2, 156, 70, kFrame, 0},
            {IDC_NAVD_STATUS, WC_STATIC, L"", 2, 74, 156, 9, kStatic, 0},
            {-1, WC_BUTTON, group, 2, 84, 156, 37, kGroup, 0},
            {IDC_NAVD_TARGET, WC_COMBOBOX, L"", 6, 94, 62, 60, kCombo, 0},
            {numberId, WC_STATIC, numberText, 72, 96, 82, 9, kStatic, 0},
            {IDC_NAVD_DISTANCE, WC_STATIC, L"", 6, 109, 62, 9, kStatic, 0},
            {IDC_NAVD_BEARING, WC_STATIC, L"", 72, 109, 56, 9, kStatic, 0},
            {IDC_NAVD_ANGLE_UNIT, WC_STATIC, L"deg", 130, 109, 24, 9, kStatic, 0},
            {IDC_NAVD_DISPLAY, WC_STATIC, L"", 2, 123, 104, 71, kFrame, 0},
            {IDC_NAVD_ZOOM_TARGET, WC_COMBOBOX, L"", 108, 124, 50, 60, kCombo, 0},
            {IDC_NAVD_ZOOM, WC_BUTTON, L"Zoom", 108, 140, 50, 14, kButton, 0}};
}

// Lays out its own items instead of using NavigationItems: there is no target list or zoom, the
// map is 84 high rather than 70, and distance and bearing stand beside the display. The ids of the
// map, status, display and readouts are the same as in the other two, so keep them in step.
DialogTemplate NavigateToPointTemplate()
{
    return Make(L"Navigate to Point", 160, 196, kPopup,
                {{IDC_NAVD_MAP, WC_STATIC, L"", 2, 2, 156, 84, kFrame, 0},
                 {IDC_NAVD_STATUS, WC_STATIC, L"", 2, 88, 156, 9, kStatic, 0},
                 {IDC_NAVD_DISPLAY, WC_STATIC, L"", 2, 99, 104, 95, kFrame, 0},
                 {-1, WC_STATIC, L"Distance:", 108, 104, 50, 9, kStatic, 0},
                 {IDC_NAVD_DISTANCE, WC_STATIC, L"", 108, 114, 50, 9, kStatic, 0},
                 {-1, WC_STATIC, L"Bearing:", 108, 128, 50, 9, kStatic, 0},
                 {IDC_NAVD_BEARING, WC_STATIC, L"", 108, 138, 50, 9, kStatic, 0},
                 {IDC_NAVD_ANGLE_UNIT, WC_STATIC, L"deg", 108, 148, 50, 9, kStatic, 0}});
}

DialogTemplate NavigateLineTemplate()
{
    std::vector<DialogItemTemplate> items =
        NavigationItems(IDC_NAVD_STATION, L"St. Num", L"Distance / Bearing To:");
    // Appended last, which also puts it last in the tab order.
    items.push_back({IDC_NAVD_LOG, WC_BUTTON, L"Log...", 108, 176, 50, 16, kButton, 0});
    return Make(L"Navigate Along a Line", 160, 196, kPopup, std::move(items));
}

DialogTemplate NavigateRouteTemplate()
{
    std::vector<DialogItemTemplate> items = NavigationItems(IDC_NAVD_NODE, L"", L"Distance/Bearing to:");
    // The four buttons make two rows of two, at 158 and 176, with columns at 108 and 134; each is
    // 24 wide, so the pairs end at 158 like the Zoom button above.
    items.push_back({IDC_NAVD_PREV, WC_BUTTON, L"<", 108, 158, 24, 16, kButton, 0});
    items.push_back({IDC_NAVD_NEXT, WC_BUTTON, L">", 134, 158, 24, 16, kButton, 0});
    items.push_back({IDC_NAVD_NEAR, WC_BUTTON, L"Near", 108, 176, 24, 16, kButton, 0});
    items.push_back({IDC_NAVD_LOG, WC_BUTTON, L"Log", 134, 176, 24, 16, kButton, 0});
    return Make(L"Navigate Route", 160, 196, kPopup, std::move(items));
}

// Serves two dialogs, registered under separate ids. With lineButtons the tab control is 170 high
// and ends at 172, leaving room for the buttons at 176; without them it is 192 high and ends at
// 194.
DialogTemplate PointSelectTemplate(const wchar_t* caption, bool lineButtons)
{
    std::vector<DialogItemTemplate> items = {
        {IDC_PSEL_TABS, WC_TABCONTROL, L"", 2, 2, 156, lineButtons ? 170 : 192, kTabs, 0}};
    if (lineButtons)
    {
        items.push_back({IDC_LSEL_SET_START, WC_BUTTON, L"Set Start Pt", 4, 176, 74, 16, kButton, 0});
        items.push_back({IDC_LSEL_SET_END, WC_BUTTON, L"Set End Point", 82, 176, 74, 16, kButton, 0});
    }
    return Make(caption, 160, 196, kPopup, std::move(items));
}

// The list fills the page. Being owner-data, it stores no rows: its parent has to set the item
// count and supply the text on request, and being owner-drawn it also leaves the painting of rows
// to the parent.
DialogTemplate ListPageTemplate()
{
    return Make(L"", 150, 100, kChild, {{IDC_SEL_LIST, WC_LISTVIEW, L"", 0, 0, 150, 100, kList, 0}});
}

// The captions and unit labels have ids so that code can reword them. The GPS and stylus notes
// occupy the same rectangle and both start visible, so only one may be left showing. In the format
// named by the note, 45 degrees 30 minutes 15.5 seconds is entered as 45.30155.
DialogTemplate LocationPageTemplate()
{
    return Make(L"", 150, 100, kChild,
                {{-1, WC_STATIC, L"Enter the point location:", 4, 4, 142, 9, kStatic, 0},
                 {IDC_SEL_NORTH_CAPTION, WC_STATIC, L"Lat:", 4, 18, 26, 9, kStatic, 0},
                 {IDC_SEL_NORTH, WC_EDIT, L"", 32, 16, 86, 12, kEdit, 0},
                 {IDC_SEL_UNIT1, WC_STATIC, L"Units", 120, 18, 26, 9, kStatic, 0},
                 {IDC_SEL_EAST_CAPTION, WC_STATIC, L"Long:", 4, 34, 26, 9, kStatic, 0},
                 {IDC_SEL_EAST, WC_EDIT, L"", 32, 32, 86, 12, kEdit, 0},
                 {IDC_SEL_UNIT2, WC_STATIC, L"Units", 120, 34, 26, 9, kStatic, 0},
                 {IDC_SEL_FORMAT_NOTE, WC_STATIC, L"Format in Degrees Minutes Seconds: DDD.MMSSSS", 4, 50,
                  142, 18, kStatic, 0},
                 {IDC_SEL_GPS_NOTE, WC_STATIC, L"(Initial location is the current GPS location.)", 4, 70, 142,
                  18, kStatic, 0},
                 {IDC_SEL_STYLUS_NOTE, WC_STATIC, L"(Initial location is the manual stylus location.)", 4, 70,
                  142, 18, kStatic, 0}});
}

DialogTemplate MapPageTemplate()
{
    return Make(L"", 150, 100, kChild, {{IDC_SEL_MAP, WC_STATIC, L"", 0, 0, 150, 100, kFrame, 0}});
}

// Read-only counterpart of the location page, reusing its two caption ids. At 150 high it fits the
// tab controls of PointSelectTemplate (170 or 192) but not the upper one of NavigateTemplate (112)
// without resizing.
DialogTemplate GpsPageTemplate()
{
    return Make(L"", 150, 150, kChild,
                {{IDC_SEL_NORTH_CAPTION, WC_STATIC, L"Lat:", 4, 4, 26, 9, kStatic, 0},
                 {IDC_GPSP_LAT, WC_STATIC, L"", 32, 4, 114, 9, kStatic, 0},
                 {IDC_SEL_EAST_CAPTION, WC_STATIC, L"Long:", 4, 14, 26, 9, kStatic, 0},
                 {IDC_GPSP_LON, WC_STATIC, L"", 32, 14, 114, 9, kStatic, 0},
                 {IDC_GPSP_ELEV_CAPTION, WC_STATIC, L"Elev:", 4, 24, 26, 9, kStatic, 0},
                 {IDC_GPSP_ELEV, WC_STATIC, L"", 32, 24, 114, 9, kStatic, 0},
                 {IDC_GPSP_DEV_CAPTION, WC_STATIC, L"Dev:", 4, 34, 26, 9, kStatic, 0},
                 {IDC_GPSP_DEV, WC_STATIC, L"", 32, 34, 114, 9, kStatic, 0},
                 {IDC_GPSP_QUALITY, WC_STATIC, L"", 4, 46, 100, 9, kStatic, 0},
                 {IDC_GPSP_COUNT, WC_STATIC, L"", 106, 46, 40, 9, kStatic, 0},
                 {IDC_GPSP_MAP, WC_STATIC, L"", 4, 58, 142, 88, kFrame, 0}});
}
} // namespace

void RegisterNavigationResources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a nested call returns at once instead of registering
    // everything again.
    done = true;
    // RegisterProgramResources calls this as well, so it must tolerate being run twice; calling it
    // here lets navigation be registered on its own.
    RegisterLoggingResources();
    RegisterNavigationStrings();
    RegisterDialogTemplate(IDD_NAVIGATE, NavigateTemplate());
    RegisterDialogTemplate(IDD_NAV_POINT_PAGE, NavPointPageTemplate());
    RegisterDialogTemplate(IDD_NAV_STATIONS_PAGE, NavStationsPageTemplate());
    RegisterDialogTemplate(IDD_NAV_BEARING_PAGE, NavBearingPageTemplate());
    RegisterDialogTemplate(IDD_NAV_ROUTE_PAGE, NavRoutePageTemplate());
    RegisterDialogTemplate(IDD_NAV_AREA_PAGE, NavAreaPageTemplate());
    RegisterDialogTemplate(IDD_NAVIGATE_TO_POINT, NavigateToPointTemplate());
    RegisterDialogTemplate(IDD_NAVIGATE_LINE, NavigateLineTemplate());
    RegisterDialogTemplate(IDD_NAVIGATE_ROUTE, NavigateRouteTemplate());
    RegisterDialogTemplate(IDD_POINT_SELECT, PointSelectTemplate(L"Point Select", false));
    RegisterDialogTemplate(IDD_SELECT_LINE, PointSelectTemplate(L"Select Line", true));
    RegisterDialogTemplate(IDD_SEL_LIST_PAGE, ListPageTemplate());
    RegisterDialogTemplate(IDD_SEL_LOCATION_PAGE, LocationPageTemplate());
    RegisterDialogTemplate(IDD_SEL_MAP_PAGE, MapPageTemplate());
    RegisterDialogTemplate(IDD_SEL_GPS_PAGE, GpsPageTemplate());
}
