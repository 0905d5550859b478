// The map control's menus and dialog templates.
#include "res/MapControlRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Menu.h"
#include "ui/Wnd.h"

namespace
{
const DWORD kLabel = WS_VISIBLE | SS_LEFT;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

DialogTemplate Base(const wchar_t* caption, short cx, short cy)
{
    DialogTemplate t;
    t.caption = caption;
    t.cx = cx;
    t.cy = cy;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    return t;
}

DialogTemplate SavedViewsTemplate()
{
    // The command bar takes the top 18 units.
    DialogTemplate t = Base(L"Saved Map Views", 160, 196);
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

const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

DialogTemplate NoteTemplate()
{
    DialogTemplate t = Base(L"Note", 160, 196);
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Enter your notes:", 4, 20, 100, 10, kLabel, 0},
        {IDC_NOTE_STAMP, WC_BUTTON, L"Time", 124, 18, 32, 12, kButton, 0},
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

void RegisterMapControlDialogs()
{
    RegisterDialogTemplate(IDD_SAVED_VIEWS, SavedViewsTemplate());
    RegisterDialogTemplate(IDD_NOTE, NoteTemplate());
    RegisterDialogTemplate(IDD_CAD_OBJECT_INFO, CadObjectInfoTemplate());
    RegisterDialogTemplate(IDD_EDIT_CAD_ATTRIBUTE, EditCadAttributeTemplate());
    RegisterDialogTemplate(IDD_REDLINE_OPTIONS, RedlineOptionsTemplate());
    AfxRegisterMenu(IDR_MAP_MENU, kMapMenu, sizeof kMapMenu / sizeof kMapMenu[0]);
    AfxRegisterMenu(IDR_MAP_REDLINING_MENU, kRedliningMenu, sizeof kRedliningMenu / sizeof kRedliningMenu[0]);
    AfxRegisterMenu(IDR_MAP_EDIT_MENU, kEditMenu, sizeof kEditMenu / sizeof kEditMenu[0]);
}
