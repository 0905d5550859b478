// Dialog templates, the main menu and the command-bar toolbars of the application shell.
#include "res/DialogLayout.h"
#include "res/OrvaResources.h"
#include "res/ShellRes.h"

#include "core/Resources.h"
#include "ui/DialogTemplate.h"
#include "ui/Menu.h"
#include "ui/Wnd.h"

namespace
{
// The view's panel: the map fills what the button column and the side column leave.
DialogTemplate ViewPanelTemplate()
{
    DialogTemplate t;
    t.cx = 183;
    t.cy = 91;
    // A child dialog without WS_VISIBLE: it has to be created inside a parent window and shown by
    // code.
    t.style = WS_CHILD | DS_SETFONT;
    // Neither this style nor iconButton below has WS_VISIBLE, so the panel's buttons start hidden
    // and appear only when code shows them.
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE;
    // The three logging buttons are icon buttons: a picture above a text of up to two lines.
    // Laser Use takes Navigate's place when it is shown instead.
    const DWORD iconButton = WS_TABSTOP | BS_OWNERDRAW;
    // The attribute list, the legend and the sky plot have the same rectangle (120, 2, 60 x 86)
    // and all start hidden, so only one of them can be in view at a time. Navigate and Laser Use
    // share 2, 66 in the same way. Between the columns the map has x 42 to 120, a width of 78
    // units.
    t.items = {
        {IDC_PANEL_LOG_POINT, WC_BUTTON, L"Log a Point", 2, 2, 40, 30, iconButton, 0},
        {IDC_PANEL_LOG_ANOTHER, WC_BUTTON, L"Log Another", 2, 34, 40, 30, iconButton, 0},
        {IDC_PANEL_NAVIGATE, WC_BUTTON, L"Navigate", 2, 66, 40, 30, iconButton, 0},
        {IDC_PANEL_LASER, WC_BUTTON, L"Laser Use", 2, 66, 40, 30, button, 0},
        {IDC_PANEL_ATTRIBUTES, WC_LISTVIEW, L"", 120, 2, 60, 86, LVS_REPORT, 0},
        {IDC_PANEL_LEGEND, WC_STATIC, L"", 120, 2, 60, 86, 0, 0},
        {IDC_PANEL_SKYPLOT, WC_STATIC, L"", 120, 2, 60, 86, 0, 0},
    };
    return t;
}

// The size is tied to the picture that DrawSplash makes. With a dialog font of 6 x 13 base units,
// 156 x 116 units become 156 * 6 / 4 = 234 by 116 * 13 / 8 = 188.5, rounded to 189 pixels, which
// is the size of that bitmap. Change one and the other has to follow.
DialogTemplate SplashTemplate()
{
    DialogTemplate t;
    t.cx = 156;
    t.cy = 116;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    // One static control covers the whole client area. SS_BITMAP makes it show a bitmap handle,
    // which has to be given to it at run time; ShellBitmap supplies the picture under IDB_SPLASH.
    t.items = {
        {IDC_SPLASH_BITMAP, WC_STATIC, L"", 0, 0, 156, 116, WS_VISIBLE | SS_BITMAP, 0},
    };
    return t;
}

DialogTemplate StartupTemplate()
{
    DialogTemplate t;
    t.caption = L"App Name";
    // As wide and high as the screen: the four choices across it below the command bar band, the
    // sky plot beneath them.
    t.cx = 158;
    // The lowest item, the sky plot, ends at kCommandBarBand + 90 + 88 = kCommandBarBand + 178, so
    // a height of 196 leaves room for a band of up to 18 units.
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Icon buttons: the last project's button shows the project's name on a second line.
    const DWORD button = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
    // Each position is counted from kCommandBarBand, so the whole column moves with the band. The
    // buttons are 2 units apart: the first runs from 4 to 26, the next starts at 28.
    // IDC_PANEL_SKYPLOT is also used in the view panel, which is no conflict because control ids
    // need to be unique only within one dialog.
    t.items = {
        {IDC_STARTUP_LAST, WC_BUTTON, L"Open the last project I used", 4, kCommandBarBand + 4, 150, 22,
         button, 0},
        {IDC_STARTUP_NEW, WC_BUTTON, L"Create a new project...", 4, kCommandBarBand + 28, 150, 18, button, 0},
        {IDC_STARTUP_OPEN, WC_BUTTON, L"Open an existing  project...", 4, kCommandBarBand + 48, 150, 18,
         button, 0},
        {IDC_STARTUP_EXIT, WC_BUTTON, L"Exit", 4, kCommandBarBand + 68, 150, 18, button, 0},
        {IDC_PANEL_SKYPLOT, WC_STATIC, L"", 4, kCommandBarBand + 90, 150, 88, WS_VISIBLE | SS_LEFT, 0},
    };
    return t;
}

DialogTemplate NoGpsDataTemplate()
{
    // OK is on the command bar.
    DialogTemplate t;
    t.caption = L"No data from the GPS receiver";
    t.cx = 160;
    t.cy = 176;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD text = WS_VISIBLE | SS_LEFT;
    // BS_MULTILINE lets the long check box texts wrap; their boxes are 20 units high to hold two
    // lines.
    const DWORD check = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
    // Start of the text column. The items below are placed relative to it, so a different band
    // height shifts them together; the last check box ends at top + 146.
    const int top = kCommandBarBand + 2;
    // The four things to check are indented to x 12 and are 142 wide, so they end at x 154 like
    // the unindented lines (6 + 148).
    t.items = {
        {IDC_STATIC, WC_STATIC, L"No data is being received from the GPS receiver.", 6, top, 148, 18, text,
         0},
        {IDC_STATIC, WC_STATIC, L"Please make sure:", 6, top + 20, 148, 9, text, 0},
        {IDC_STATIC, WC_STATIC, L"You have chosen the correct receiver in View | Settings.", 12, top + 30,
         142, 17, text, 0},
        {IDC_STATIC, WC_STATIC, L"Your receiver is connected to your Windows CE device.", 12, top + 48, 142,
         17, text, 0},
        {IDC_STATIC, WC_STATIC, L"Your receiver is connected to fully charged batteries.", 12, top + 66, 142,
         17, text, 0},
        {IDC_STATIC, WC_STATIC, L"Your DGPS subscription (if any) has not expired.", 12, top + 84, 142, 17,
         text, 0},
        {IDC_NODATA_UNTIL_GAINED, WC_BUTTON,
         L"Do not repeat this message until signal gained and lost again.", 6, top + 104, 148, 20, check, 0},
        {IDC_NODATA_SESSION, WC_BUTTON, L"Do not repeat this message again this session.", 6, top + 126, 148,
         20, check, 0},
    };
    return t;
}

// Menu 143: the positions of File > More, Edit > Stylus Use, View > More Zoom Selections,
// Log > Log by Interval, Log > Log With and Tool > Measure Tool are addressed by the menu updaters.
const AFX_MENU_ITEM kMainMenu[] = {
    {0, 0, L"&File", MF_POPUP},
    {1, ID_FILE_NEW, L"&New...", 0},
    {1, ID_FILE_OPEN, L"&Open...", 0},
    {1, 0, nullptr, 0},
    {1, ID_SETTINGS, L"&Settings...", 0},
    {1, ID_FEATURE_CODES, L"&Feature Codes...", 0},
    {1, 0, L"&More", MF_POPUP},
    {2, ID_EXPORT, L"&Export...", 0},
    {2, ID_EXPORT_MIF, L"Export to MIF...", 0},
    {2, ID_BACKUP, L"&Backup...", 0},
    {2, ID_POST_PROCESSING, L"&Post-processing Update...", 0},
    {1, ID_RAW_GPS_LOG, L"Log the raw GPS records to a file", 0},
    {1, 0, nullptr, 0},
    {1, ID_APP_EXIT, L"E&xit", 0},
    {0, 0, L"&Edit", MF_POPUP},
    {1, 0, L"&Stylus Use", MF_POPUP},
    {2, 32849, L"Manual X,Y", 0},
    {2, 32850, L"Basemap Feature", 0},
    {2, 32851, L"Whole Feature", 0},
    {2, 32852, L"Delete points", 0},
    {2, 32853, L"Logged Data", 0},
    {2, 32854, L"Freehand Redlining", 0},
    {2, 32855, L"Feature Editing", 0},
    {1, 0, nullptr, 0},
    {1, ID_DELETE, L"&Delete...", 0},
    {1, ID_MOVE, L"&Move...", 0},
    {1, ID_COPY_TO_UDF, L"Copy to &UDF Feature...", 0},
    {1, ID_COPY_TO_CAD, L"Copy to &CAD Object...", 0},
    {1, 0, nullptr, 0},
    {1, 0, L"&Line Editing", MF_POPUP},
    {2, ID_REVERSE_LINE, L"&Reverse Line...", 0},
    {2, ID_LINE_OFFSET, L"Line &Offset...", 0},
    {1, 0, nullptr, 0},
    {1, 0, L"Lo&gged Data", MF_POPUP},
    {2, ID_LOGGED_POINTS, L"&Logged Points...", 0},
    {2, ID_LOGGED_FEATURES, L"Logged &Features...", 0},
    {1, ID_FIND_FEATURE, L"F&ind Feature...", 0},
    {0, 0, L"&View", MF_POPUP},
    {1, ID_ZOOM_EVERYTHING, L"Zoom &Everything", 0},
    {1, ID_ZOOM_LOGGED, L"Zoom &Logged Data", 0},
    {1, ID_FOLLOW_GPS, L"&Follow GPS Position", 0},
    {1, 0, nullptr, 0},
    {1, 0, L"More &Zoom Selections", MF_POPUP},
    {2, ID_ZOOM_WINDOW, L"&Window", 0},
    {2, ID_ZOOM_IN, L"Zoom &In", 0},
    {2, ID_ZOOM_OUT, L"Zoom &Out", 0},
    {2, ID_ZOOM_PREVIOUS, L"&Previous", 0},
    {2, ID_ZOOM_TO_POINT, L"&To point...", 0},
    {2, 0, nullptr, 0},
    {2, ID_ZOOM_IMAGES, L"To &Images", 0},
    {2, ID_IMAGE_SCALE, L"Image Scale &1:1", 0},
    {2, 0, nullptr, 0},
    {2, ID_ZOOM_SAVED, L"&Saved Views", 0},
    {2, ID_ZOOM_REFRESH, L"&Refresh", 0},
    {1, ID_MAP_LAYERS, L"&Map Layers...", 0},
    {1, ID_SET_ACTIVE_LAYER, L"Set &Active Layer...", 0},
    {1, ID_SHOW_LEGEND, L"Show Legend", 0},
    {1, ID_DISPLAY_OPTIONS, L"&Display Options...", 0},
    {1, ID_SKY_PLOT, L"Satellite Sky Plot ...", 0},
    {0, 0, L"&Log", MF_POPUP},
    {1, ID_LOG_POINT, L"Log a Point...", 0},
    {1, ID_LOG_ANOTHER, L"Log Another...", 0},
    {1, ID_LOG_AT, L"Log at...", 0},
    {1, 0, L"Log by Interval", MF_POPUP},
    {2, ID_LOG_INTERVAL_OFFSET, L"Log by Interval / Offset...", 0},
    {2, ID_LOG_INTERVAL, L"Log by &Interval...", 0},
    {1, ID_LOG_WAYPOINT, L"Log a WayPoint", 0},
    {1, ID_STICKY_LOG, L"Sticky Log Mode", 0},
    {1, ID_END_FEATURE, L"End Feature...", 0},
    {1, 0, L"Log With", MF_POPUP},
    {2, ID_LOG_GPS, L"GPS", 0},
    {2, ID_LOG_MANUAL, L"Manual", 0},
    {2, ID_LOG_LASER, L"Laser", 0},
    {0, 0, L"&Tool", MF_POPUP},
    {1, ID_NAVIGATE, L"&Navigate...", 0},
    {1, ID_RUN_SCRIPT, L"&Run OrvaBasic Script...", 0},
    {1, ID_CUSTOMIZE, L"&Customize...", 0},
    {1, 0, nullptr, 0},
    {1, 0, L"&Measure Tool", MF_POPUP},
    {2, ID_MEASURE_ENABLE, L"Enable", 0},
    {2, 0, nullptr, 0},
    {2, ID_MEASURE_DISTANCES, L"Distances", 0},
    {2, ID_MEASURE_BEARINGS, L"Bearings", 0},
    {2, 0, nullptr, 0},
    {2, ID_MEASURE_CLEAR, L"Clear and Start Over", 0},
    {1, 0, L"M&easurements", MF_POPUP},
    {2, ID_LENGTH_AREA, L"&Length/Area...", 0},
    {2, ID_DISTANCE_POINTS, L"&Distance Between Points...", 0},
    {2, ID_HEIGHT_OF_OBJECT, L"&Height of Object...", 0},
    {1, 0, nullptr, 0},
    {1, ID_GPS_CONFIGURE, L"&GPS Configure...", 0},
    {1, ID_OFFSET_OPTIONS, L"&Offset/Traverse Options...", 0},
    {1, ID_GENERATE_GRID, L"Generate &Grid...", 0},
    {1, ID_BUFFER, L"&Buffer Feature...", 0},
    {1, 0, L"&Polygons", MF_POPUP},
    {2, ID_SPLIT_POLYGON, L"&Split...", 0},
    {2, ID_MERGE_POLYGONS, L"&Merge...", 0},
};

// The first value of a row is its depth in the menu. This is the Log > Log With submenu raised by
// one level, so that it can be used as a menu by itself. It uses the same command ids, so one
// handler serves both places; a choice added here belongs in kMainMenu too.
const AFX_MENU_ITEM kLogWithMenu[] = {
    {0, 0, L"Log With", MF_POPUP},
    {1, ID_LOG_GPS, L"GPS", 0},
    {1, ID_LOG_MANUAL, L"Manual", 0},
    {1, ID_LOG_LASER, L"Laser", 0},
};

// The seven modes of Edit > Stylus Use, again one level up. Their ids 32849 to 32855 are written
// as plain numbers here, in kMainMenu and in kModeBarButtons, and the three tables have to agree.
const AFX_MENU_ITEM kStylusMenu[] = {
    {0, 0, L"Stylus", MF_POPUP},
    {1, 32849, L"Manual X,Y", 0},
    {1, 32850, L"Basemap Feature", 0},
    {1, 32851, L"Whole Feature", 0},
    {1, 32852, L"Delete points", 0},
    {1, 32853, L"Logged Data", 0},
    {1, 32854, L"Freehand Redlining", 0},
    {1, 32855, L"Feature Editing", 0},
};

const UINT kMenuBarButtons[] = {ID_TOGGLE_MODEBAR, ID_TOGGLE_ZOOMBAR};
// The order is that of the pictures in kZoomGlyphs: ID_ZOOM_TO_POINT is entry 5, and the sixth
// picture, at x 80 of the strip, is the lens over a point. Insert or move an entry in both tables
// together. ID_ZOOM_NEXT and ID_ZOOM_LAYER have no entry in the main menu, so this bar is their
// place among these tables.
const UINT kZoomBarButtons[] = {ID_ZOOM_EVERYTHING, ID_ZOOM_LOGGED,  ID_ZOOM_WINDOW, ID_ZOOM_IN,
                                ID_ZOOM_OUT,        ID_ZOOM_TO_POINT, ID_ZOOM_PREVIOUS, ID_ZOOM_NEXT,
                                ID_ZOOM_REFRESH,    ID_ZOOM_LAYER,   ID_ZOOM_SAVED,  ID_FOLLOW_GPS};
// A 0 is a separator and has no picture, so the 24 entries match the 22 pictures of kModeGlyphs
// once the zeros are left out. ID_SET_ACTIVE_LAYER, for example, is entry 12 but picture 10,
// because two zeros come before it. The twelve commands after the second 0 are listed in the same
// order on the IDD_TOOLBAR_VARIRARY_PAGE page.
const UINT kModeBarButtons[] = {ID_LOG_GPS,     ID_LOG_MANUAL,   ID_LOG_LASER,    0,
                                32849,          32850,           32851,           32852,
                                32853,          32854,           32855,           0,
                                ID_SET_ACTIVE_LAYER, ID_LOG_POINT, ID_LOG_ANOTHER, ID_STICKY_LOG,
                                ID_GENERATE_GRID, ID_LOG_INTERVAL, ID_MERGE_POLYGONS, ID_SPLIT_POLYGON,
                                ID_MEASURE_ENABLE, ID_NAVIGATE,  ID_BUFFER,       ID_EXPORT};
} // namespace

// Defined in ShellSettingsDialogs.cpp. This declaration has to match that definition, or the
// program will not link.
void RegisterShellSettingsDialogs();

// Has to run before any of these dialogs, menus or toolbars is looked up by its id. It may be
// called repeatedly: the part below the done flag is carried out only the first time.
void RegisterShellDialogs()
{
    // This call and the version registration stand before the done check, so they are repeated on
    // each call of this function.
    RegisterShellSettingsDialogs();
    // The program's version resource, read by the Info page and the Versions dialog.
    const WORD version[4] = {1, 0, 0, 0};
    // The numeric version and the FileVersion text are separate values; a new version number has
    // to be entered in both.
    AfxRegisterVersionInfo(AfxGetInstanceHandle(), version,
                           {{L"CompanyName", L"ORVA"},
                            {L"FileDescription", L"ORVA Varira field data collection"},
                            {L"FileVersion", L"1.0.0.0"},
                            {L"ProductName", L"ORVA Varira"}});
    // The flag has no lock, so two threads must not make the first call at the same time.
    static bool done = false;
    if (done)
        return;
    // Set before the registrations, so a call made while they are running returns at once. It also
    // means that they are not tried again if one of them throws.
    done = true;
    RegisterDialogTemplate(IDD_VIEW_PANEL, ViewPanelTemplate());
    RegisterDialogTemplate(IDD_SPLASH, SplashTemplate());
    RegisterDialogTemplate(IDD_STARTUP, StartupTemplate());
    RegisterDialogTemplate(IDD_NO_GPS_DATA, NoGpsDataTemplate());
    // The entry count comes from the array itself, so rows can be added to the table without
    // touching this call. That works only while kMainMenu is a real array; with a pointer the
    // division would give a wrong count.
    AfxRegisterMenu(IDR_MAINFRAME, kMainMenu, sizeof kMainMenu / sizeof kMainMenu[0]);
    AfxRegisterMenu(IDR_LOGWITH_MENU, kLogWithMenu, sizeof kLogWithMenu / sizeof kLogWithMenu[0]);
    AfxRegisterMenu(IDR_STYLUS_MENU, kStylusMenu, sizeof kStylusMenu / sizeof kStylusMenu[0]);
    AfxRegisterToolBar(IDR_MENUBAR_TOOLBAR, kMenuBarButtons, sizeof kMenuBarButtons / sizeof kMenuBarButtons[0]);
    AfxRegisterToolBar(IDR_ZOOMBAR, kZoomBarButtons, sizeof kZoomBarButtons / sizeof kZoomBarButtons[0]);
    AfxRegisterToolBar(IDR_MODEBAR, kModeBarButtons, sizeof kModeBarButtons / sizeof kModeBarButtons[0]);
}
