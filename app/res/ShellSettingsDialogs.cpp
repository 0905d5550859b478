// Templates of the Settings dialog's pages and of the Zone page's two sub-pages. The pages sit in
// the tab control of dialog 131 (156 x 150 dialog units).
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"
#include "res/ShellRes.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
// These styles contain WS_VISIBLE, so an item of these pages shows from the start unless its own
// entry removes the bit or page code hides it.
const DWORD kText = WS_VISIBLE | SS_LEFT;
// With BS_MULTILINE a caption wraps at the width of its box and a line feed in it starts a new
// line, as in the two top captions of the laser page. The item's height has to allow for the extra
// line.
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE;
// WS_GROUP is left out on purpose: the first button of each set adds it, and the buttons after it
// join that set until the next control with WS_GROUP.
const DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// CBS_DROPDOWNLIST allows only a choice from the list, no typed text. The item height includes the
// opened list, which is why heights of 40 to 100 stand in rows that are only about 16 units apart.
const DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// The user can scroll and copy the text but not type in it; the value changes only through code,
// such as that behind the button beside it.
const DWORD kReadOnly = kEdit | static_cast<DWORD>(ES_READONLY);
// ES_NUMBER accepts only digits while typing, so neither a sign nor a decimal point can be
// entered, and pasted text is not filtered. The antenna height therefore uses kEdit, and code that
// reads a kNumber field still has to check the value.
const DWORD kNumber = kEdit | static_cast<DWORD>(ES_NUMBER);

// Common frame of the settings pages: a child dialog without caption, as large as the tab control
// that holds it. The item list is taken by value and moved into the template, so a caller can pass
// a braced list or hand over a vector it has built.
DialogTemplate Page(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.cx = 156;
    t.cy = 150;
    t.style = WS_CHILD | DS_SETFONT;
    t.items = std::move(items);
    return t;
}

// Captions use IDC_STATIC because code need not find them; the statics with a number of their own
// are the fields that page code fills. These numbers hold for this page only: 1023 is the size
// here and the edit box for the user's name on the General page.
DialogTemplate InfoPage()
{
    return Page({
        {IDC_STATIC, WC_STATIC,
         L"The following tabs show the settings for this project.  If you are unsure of a setting, avoid "
         L"changing it.",
         4, 2, 148, 26, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Name: ", 4, 30, 40, 9, kText, 0},
        {1022, WC_STATIC, L"", 46, 30, 106, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Directory: ", 4, 40, 40, 9, kText, 0},
        {1107, WC_STATIC, L"", 46, 40, 106, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Size: ", 4, 50, 40, 9, kText, 0},
        {1023, WC_STATIC, L"", 46, 50, 106, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Features:", 4, 60, 40, 9, kText, 0},
        {1192, WC_STATIC, L"", 46, 60, 30, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Points:", 80, 60, 30, 9, kText, 0},
        {1139, WC_STATIC, L"", 112, 60, 40, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Version:", 4, 70, 40, 9, kText, 0},
        {1140, WC_STATIC, L"", 46, 70, 30, 9, kText, 0},
        {1497, WC_STATIC, L"", 4, 84, 148, 9, kText, 0},
        {1190, WC_STATIC, L"", 4, 94, 148, 9, kText, 0},
        {1191, WC_STATIC, L"", 4, 104, 148, 18, kText, 0},
        {IDC_STATIC, WC_STATIC, L"For Support: ", 4, 124, 48, 9, kText, 0},
        {1193, WC_STATIC, L"", 54, 124, 98, 9, kText, 0},
        {IDC_INFO_VERSIONS, WC_BUTTON, L"Dll Versions...", 88, 135, 64, 13, kButton, 0},
    });
}

// The drop-down lists reach over the rows beneath them when open: the position display box starts
// at y 30 with a height of 60, while the distance unit box starts at y 56. When closed they take
// one line each.
DialogTemplate GeneralPage()
{
    return Page({
        {IDC_STATIC, WC_STATIC, L"Your name: ", 4, 4, 50, 9, kText, 0},
        {1023, WC_EDIT, L"", 56, 2, 96, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Position display:", 4, 20, 148, 9, kText, 0},
        {1006, WC_COMBOBOX, L"", 4, 30, 148, 60, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Distance unit:", 4, 46, 148, 9, kText, 0},
        {1007, WC_COMBOBOX, L"", 4, 56, 148, 80, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Area unit:", 4, 72, 148, 9, kText, 0},
        {1008, WC_COMBOBOX, L"", 4, 82, 148, 70, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Bearing style:", 4, 98, 148, 9, kText, 0},
        {1009, WC_COMBOBOX, L"", 4, 108, 148, 40, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Text File Mode:", 4, 126, 64, 9, kText, 0},
        {1568, WC_STATIC, L"", 70, 126, 60, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Internal Text:", 4, 137, 64, 9, kText, 0},
        {1569, WC_STATIC, L"", 70, 137, 60, 9, kText, 0},
    });
}

// A reduced General page without the name, area unit and bearing style. The remaining controls
// keep their ids (1006, 1007, 1568, 1569), so the same code can fill both pages, provided that it
// copes with 1023, 1008 and 1009 being absent.
DialogTemplate GeneralShortPage()
{
    return Page({
        {IDC_STATIC, WC_STATIC, L"Position display:", 4, 4, 148, 9, kText, 0},
        {1006, WC_COMBOBOX, L"", 4, 14, 148, 60, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Distance unit:", 4, 32, 148, 9, kText, 0},
        {1007, WC_COMBOBOX, L"", 4, 42, 148, 80, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Text File Mode:", 4, 62, 64, 9, kText, 0},
        {1568, WC_STATIC, L"", 70, 62, 60, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Internal Text:", 4, 73, 64, 9, kText, 0},
        {1569, WC_STATIC, L"", 70, 73, 60, 9, kText, 0},
    });
}

// The static 1213 marks the area for a sub-page. It measures 152 x 108 units, and both sub-pages
// are 150 x 106, so either fits with 2 units to spare each way. If the sub-pages grow, this area
// has to grow with them, and it already ends at y 148 of 150.
DialogTemplate ZonePage()
{
    return Page({
        {1181, WC_BUTTON, L"Use the following zone file:", 4, 2, 148, 10, kCheck, 0},
        {1021, WC_STATIC, L"", 4, 14, 148, 9, kText, 0},
        {1002, WC_BUTTON, L"Browse...", 48, 25, 50, 13, kButton, 0},
        {1182, WC_BUTTON, L"Clear", 102, 25, 50, 13, kButton, 0},
        {1213, WC_STATIC, L"", 2, 40, 152, 108, WS_VISIBLE | SS_LEFT, 0},
    });
}

// Built without Page because a sub-page is smaller than a settings page. WS_GROUP on 1063 starts
// the pair of radio buttons; 1064 must follow it without that style, or both could be selected at
// once.
DialogTemplate ProjectionSubPage()
{
    DialogTemplate t;
    t.cx = 150;
    t.cy = 106;
    t.style = WS_CHILD | DS_SETFONT;
    // The coordinate system, datum and zone boxes have the ids 1214, 1215 and 1021, which
    // ZoneInfoSubPage uses for static texts. Code that fills them has to know which sub-page it is
    // working on, as a combo box takes its entries by other messages than a static takes its text.
    // The hemisphere caption has its own id, 1566, so it can be shown or hidden together with box
    // 1022.
    t.items = {
        {1063, WC_BUTTON, L"U.S.A. (NGS)", 4, 2, 66, 10, kRadio | WS_GROUP, 0},
        {1064, WC_BUTTON, L"International", 74, 2, 72, 10, kRadio, 0},
        {IDC_STATIC, WC_STATIC, L"Coordinate system:", 4, 15, 142, 9, kText, 0},
        {1214, WC_COMBOBOX, L"", 4, 24, 142, 80, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Horizontal datum:", 4, 39, 142, 9, kText, 0},
        {1215, WC_COMBOBOX, L"", 4, 48, 142, 80, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Zone:", 4, 63, 142, 9, kText, 0},
        {1021, WC_COMBOBOX, L"", 4, 72, 142, 80, kList, 0},
        {1566, WC_STATIC, L"Hemisphere:", 4, 90, 50, 9, kText, 0},
        {1022, WC_COMBOBOX, L"", 56, 88, 90, 40, kList, 0},
    };
    return t;
}

// Counterpart of ProjectionSubPage that only displays the zone. It has the same size, so the two
// can take turns in the same area of the Zone page.
DialogTemplate ZoneInfoSubPage()
{
    DialogTemplate t;
    t.cx = 150;
    t.cy = 106;
    t.style = WS_CHILD | DS_SETFONT;
    // The datum and zone captions have the ids 1219 and 1218 instead of IDC_STATIC, so code can
    // change or hide them along with their values.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Method:", 4, 2, 142, 9, kText, 0},
        {1045, WC_STATIC, L"", 12, 11, 134, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Coordinate system:", 4, 22, 142, 9, kText, 0},
        {1214, WC_STATIC, L"", 12, 31, 134, 9, kText, 0},
        {1219, WC_STATIC, L"Horizontal Datum:", 4, 42, 142, 9, kText, 0},
        {1215, WC_STATIC, L"", 12, 51, 134, 9, kText, 0},
        {1218, WC_STATIC, L"Zone:", 4, 62, 142, 9, kText, 0},
        {1021, WC_STATIC, L"", 12, 71, 134, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Lat:", 4, 84, 20, 9, kText, 0},
        {1216, WC_STATIC, L"", 26, 84, 120, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Long:", 4, 95, 20, 9, kText, 0},
        {1217, WC_STATIC, L"", 26, 95, 120, 9, kText, 0},
    };
    return t;
}

// The group box comes first and spans y 2 to 62 around rows that are 12 units apart. The depth
// offset box 1132 and the DOP box 1634 have the same position, 8, 37, so the page has room for
// just one of them at a time.
DialogTemplate LoggingPage()
{
    return Page({
        {IDC_STATIC, WC_BUTTON, L"When a point is created...", 2, 2, 152, 60, kGroup, 0},
        {1164, WC_BUTTON, L"Ask for Point Name", 8, 13, 140, 10, kCheck, 0},
        {1165, WC_BUTTON, L"Ask for Feature Information", 8, 25, 140, 10, kCheck, 0},
        {1132, WC_BUTTON, L"Ask for depth offset", 8, 37, 140, 10, kCheck, 0},
        {1634, WC_BUTTON, L"Save DOPs and SNR data", 8, 37, 140, 10, kCheck, 0},
        {1131, WC_BUTTON, L"Beep", 8, 49, 140, 10, kCheck, 0},
        {1316, WC_BUTTON, L"Force the map to draw completely while in Log by Interval mode", 4, 68, 148, 20, kCheck,
         0},
        {2185, WC_BUTTON, L"Warn user about map drawing in Log by interval mode", 4, 92, 148, 20, kCheck, 0},
    });
}

// The three DOP buttons form one group: WS_GROUP on Off (1775) opens it and WS_GROUP on the value
// list 2024 closes it. A fourth choice has to be placed between those two. The epoch count 1002 is
// a kNumber field because it is a whole number.
DialogTemplate SignalPage()
{
    return Page({
        {1166, WC_BUTTON, L"Use only DGPS data when logging ", 4, 2, 148, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC,
         L"Minimum number of measurements (epochs) that should be averaged per logged point:", 4, 15, 148, 26,
         kText, 0},
        {1002, WC_EDIT, L"", 4, 42, 40, 12, kNumber, 0},
        {1901, WC_BUTTON, L"Do not average epochs when logging (use a single epoch).", 4, 56, 148, 20, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"DOP filter: ", 4, 60, 40, 9, kText, 0},
        {1775, WC_BUTTON, L"Off", 44, 59, 24, 10, kRadio | WS_GROUP, 0},
        {1776, WC_BUTTON, L"H", 70, 59, 20, 10, kRadio, 0},
        {1777, WC_BUTTON, L"P", 92, 59, 20, 10, kRadio, 0},
        {2024, WC_COMBOBOX, L"", 116, 58, 36, 80, kList | WS_GROUP, 0},
        {IDC_STATIC, WC_STATIC, L"Time-out period of GPS position (seconds):", 4, 76, 110, 18, kText, 0},
        {1900, WC_COMBOBOX, L"", 116, 77, 36, 80, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Min. allowed Sat. for fix", 4, 100, 110, 9, kText, 0},
        {2281, WC_COMBOBOX, L"", 116, 98, 36, 80, kList, 0},
    });
}

// The folder boxes are read-only, so a path comes from the Select button beside it rather than
// from typing. Each file has its own pair of buttons: 1018 and 1113 for the feature file, 1003 and
// 1114 for the waypoint file; the equal captions make them easy to mix up. The backup captions
// 2262 and 2263 have ids, unlike the other captions here, so the backup controls can be handled as
// a set.
DialogTemplate FilesPage()
{
    return Page({
        {IDC_STATIC, WC_STATIC, L"Feature file:", 4, 2, 60, 9, kText, 0},
        {1019, WC_STATIC, L"", 4, 12, 148, 9, kText, 0},
        {1018, WC_BUTTON, L"Browse...", 48, 22, 50, 13, kButton, 0},
        {1113, WC_BUTTON, L"Clear", 102, 22, 50, 13, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Waypoint file:", 4, 39, 60, 9, kText, 0},
        {1020, WC_STATIC, L"", 4, 49, 148, 9, kText, 0},
        {1003, WC_BUTTON, L"Browse...", 48, 59, 50, 13, kButton, 0},
        {1114, WC_BUTTON, L"Clear", 102, 59, 50, 13, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"is in:", 4, 78, 24, 9, kText, 0},
        {1007, WC_COMBOBOX, L"", 30, 76, 70, 60, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Data folder: ", 4, 94, 60, 9, kText, 0},
        {1568, WC_EDIT, L"", 4, 104, 100, 12, kReadOnly, 0},
        {1005, WC_BUTTON, L"Select...", 108, 103, 44, 13, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Free: ", 4, 119, 24, 9, kText, 0},
        {1791, WC_STATIC, L"", 30, 119, 100, 9, kText, 0},
        {2262, WC_STATIC, L"Backup folder: ", 4, 130, 60, 9, kText, 0},
        {1567, WC_EDIT, L"", 4, 130, 100, 12, kReadOnly, 0},
        {1004, WC_BUTTON, L"Select...", 108, 130, 44, 13, kButton, 0},
        {2263, WC_STATIC, L"Free: ", 4, 140, 24, 9, kText, 0},
        {1790, WC_STATIC, L"", 30, 140, 100, 9, kText, 0},
        {1316, WC_BUTTON, L"10 minute Auto-backup", 4, 140, 100, 10, kCheck, 0},
    });
}

// CBS_SORT orders the brands by name, so a position in the list is not the order in which brands
// were added; code has to identify a choice by its text or item data. WS_GROUP on 1063 opens the
// set of three geoidal buttons and WS_GROUP on 2210 closes it, which keeps the set separate even
// while it is hidden.
DialogTemplate ReceiverPage()
{
    return Page({
        {1293, WC_BUTTON, L"Receiver not used", 4, 2, 148, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Brand name:", 4, 16, 50, 9, kText, 0},
        {1110, WC_COMBOBOX, L"", 56, 14, 96, 100, kList | CBS_SORT, 0},
        {IDC_STATIC, WC_STATIC, L"Antenna height:", 4, 32, 60, 9, kText, 0},
        {1030, WC_EDIT, L"", 66, 30, 50, 12, kEdit, 0},
        {1103, WC_STATIC, L"", 120, 32, 32, 9, kText, 0},
        {IDC_STATIC, WC_STATIC, L"Serial Port:", 4, 48, 50, 9, kText, 0},
        {1018, WC_COMBOBOX, L"", 56, 46, 60, 100, kList, 0},
        {IDC_STATIC, WC_STATIC, L"Baud rate:", 4, 64, 50, 9, kText, 0},
        {1013, WC_COMBOBOX, L"", 56, 62, 60, 100, kList, 0},
        {1028, WC_BUTTON, L"Use default", 4, 78, 60, 13, kButton, 0},
        {1155, WC_BUTTON, L"Emulation mode", 4, 96, 148, 10, kCheck, 0},
        {1849, WC_BUTTON, L"File...", 68, 108, 40, 13, kButton, 0},
        {1850, WC_BUTTON, L"Default", 112, 108, 40, 13, kButton, 0},
        // The geoidal separation choice is kept but not shown: the page hides it, and the
        // Bluetooth box takes its place.
        {2261, WC_BUTTON, L"GGA Geoidal Separation", 2, 110, 152, 22, kGroup & ~WS_VISIBLE, 0},
        {1063, WC_BUTTON, L"Ignore", 8, 120, 40, 10, (kRadio & ~WS_VISIBLE) | WS_GROUP, 0},
        {1064, WC_BUTTON, L"Add", 52, 120, 40, 10, kRadio & ~WS_VISIBLE, 0},
        {1065, WC_BUTTON, L"Sub", 96, 120, 40, 10, kRadio & ~WS_VISIBLE, 0},
        {2210, WC_BUTTON, L"Using Bluetooth", 4, 126, 148, 10, kCheck | WS_GROUP, 0},
    });
}

// Two ways of connecting share the lower half. The port list 1016 and the edit box 2213 both start
// at 4, 78, and the Bluetooth note 2212 lies over the baud rate row and part of the Use default
// button. The template makes them all visible, so it is page code that selects what remains in
// view.
DialogTemplate LaserPage()
{
    return Page({
        {1316, WC_BUTTON, L"Laser not used - \nManual Entry", 4, 2, 74, 22, kCheck, 0},
        {1636, WC_BUTTON, L"Log Interval\nwith Laser", 80, 2, 72, 22, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Brand name:", 4, 28, 50, 9, kText, 0},
        {1015, WC_COMBOBOX, L"", 56, 26, 96, 100, kList, 0},
        {2210, WC_BUTTON, L"Using Socket or Internal Bluetooth", 4, 46, 148, 10, kCheck, 0},
        {1140, WC_STATIC, L"", 4, 58, 148, 18, kText, 0},
        {1016, WC_COMBOBOX, L"", 4, 78, 60, 100, kList, 0},
        {2213, WC_EDIT, L"", 4, 78, 100, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Baud rate:", 4, 96, 50, 9, kText, 0},
        {1026, WC_COMBOBOX, L"", 56, 94, 60, 100, kList, 0},
        {1028, WC_BUTTON, L"Use default", 4, 112, 60, 13, kButton, 0},
        {2212, WC_STATIC,
         L"The settings for the Bluetooth connection are read from the system registry and drivers.", 4, 96, 148,
         26, kText, 0},
    });
}

// The two port blocks have the same layout and differ only in caption, ids and vertical offset, so
// they are generated in a loop instead of being listed.
DialogTemplate ComPage()
{
    std::vector<DialogItemTemplate> items = {
        {2176, WC_BUTTON, L"Disable ActiveSync Auto Connect", 4, 2, 148, 10, kCheck, 0},
    };
    // One row for each port. The columns are, in order, baud rate, port, parity, stop bits and the
    // Disable box, which is not the order in which the loop creates the controls. Port 1, for
    // instance, has its baud list at 1026 and its port list at 1016.
    const int ids[2][5] = {{1026, 1016, 1027, 1028, 1792}, {1029, 1018, 1030, 1031, 1793}};
    for (int i = 0; i < 2; ++i)
    {
        // Top of the block: 16 for port 1 and 16 + 66 = 82 for port 2. With a height of 62 the
        // second block ends at 144, inside the page's 150, so a third one would not fit.
        const short y = static_cast<short>(16 + i * 66);
        // The frame is added before its contents, and the offsets below are counted from its top
        // edge.
        items.push_back({IDC_STATIC, WC_BUTTON, i == 0 ? L"Port 1" : L"Port 2", 2, y, 152, 62, kGroup, 0});
        items.push_back({ids[i][4], WC_BUTTON, L"Disable", 100, static_cast<short>(y + 10), 50, 10, kCheck, 0});
        // Captions are set 2 units lower than the boxes beside them so that the texts line up.
        items.push_back({IDC_STATIC, WC_STATIC, L"Port:", 8, static_cast<short>(y + 12), 30, 9, kText, 0});
        items.push_back({ids[i][1], WC_COMBOBOX, L"", 40, static_cast<short>(y + 10), 56, 100, kList, 0});
        items.push_back({IDC_STATIC, WC_STATIC, L"Baud:", 8, static_cast<short>(y + 26), 30, 9, kText, 0});
        items.push_back({ids[i][0], WC_COMBOBOX, L"", 40, static_cast<short>(y + 24), 56, 100, kList, 0});
        items.push_back({IDC_STATIC, WC_STATIC, L"Parity:", 8, static_cast<short>(y + 40), 30, 9, kText, 0});
        items.push_back({ids[i][2], WC_COMBOBOX, L"", 40, static_cast<short>(y + 38), 40, 60, kList, 0});
        items.push_back({IDC_STATIC, WC_STATIC, L"Stop:", 84, static_cast<short>(y + 40), 22, 9, kText, 0});
        items.push_back({ids[i][3], WC_COMBOBOX, L"", 108, static_cast<short>(y + 38), 40, 60, kList, 0});
    }
    // The vector is moved because it is not needed after this point.
    return Page(std::move(items));
}

// The text of 1418 is a printf format, not finished wording. Page code has to read it and fill in
// two floating-point values, first the free megabytes and then the hours. An edited or translated
// text has to keep both %.2f fields in that order.
DialogTemplate RawDataPage()
{
    return Page({
        {1316, WC_BUTTON, L"Log Raw GPS Data for Post-Processing", 4, 2, 148, 20, kCheck, 0},
        {1003, WC_EDIT, L"", 4, 24, 148, 12, kReadOnly, 0},
        {1420, WC_BUTTON, L"Log File...", 48, 38, 50, 13, kButton, 0},
        {1421, WC_BUTTON, L"Set Default", 102, 38, 50, 13, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Seconds between entries:", 4, 56, 110, 9, kText, 0},
        {1419, WC_COMBOBOX, L"", 116, 54, 36, 60, kList, 0},
        {1418, WC_STATIC,
         L"%.2f MB free space available for logging.\n\nYou can log for %.2f hours at the requested logging rate.",
         4, 69, 148, 46, kText, 0},
        {IDC_STATIC, WC_STATIC,
         L"WARNING: Raw data logging requires a significant amount of storage space.  Make sure you have plenty "
         L"of space before starting your project.",
         4, 116, 148, 34, kText, 0},
    });
}
// A popup window with its own caption, not a page, so it does not go through Page.
DialogTemplate VersionsDialog()
{
    DialogTemplate t;
    t.caption = L"Versions";
    t.cx = 160;
    t.cy = 190;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // LVS_OWNERDRAWFIXED leaves the painting of the list's rows to the owner window, which has to
    // answer WM_DRAWITEM or the rows stay blank. LVS_SINGLESEL limits the selection to one row.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"DLL component versions currently used:", 4, 20, 152, 18, kText, 0},
        {IDC_VERSIONS_LIST, WC_LISTVIEW, L"", 4, 40, 152, 110,
         WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL, 0},
        {1637, WC_BUTTON, L"System Information...", 4, 154, 74, 14, kButton, 0},
        {1370, WC_BUTTON, L"Sys. Info. ...", 82, 154, 74, 14, kButton, 0},
        {2187, WC_BUTTON, L"Memory...", 4, 172, 74, 14, kButton, 0},
        {2186, WC_BUTTON, L"About...", 82, 172, 74, 14, kButton, 0},
    };
    return t;
}
// Frame shared by the view options and the toolbar button dialogs; only the caption differs. The
// tab control 1000 begins at y 17 and is 113 high, so it reaches the lower edge at 130 exactly.
DialogTemplate Sheet(const wchar_t* caption)
{
    DialogTemplate t;
    t.caption = caption;
    t.cx = 156;
    t.cy = 130;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {{1000, WC_TABCONTROL, L"", 0, 17, 156, 113, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}

// Takes the frame from Page and then lowers its height from 150 to 96. A tab control of 113 units,
// as in Sheet, thus keeps 17 for its row of tabs. Items passed in have to end above y 96, as
// nothing here checks or moves them.
DialogTemplate SmallPage(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t = Page(std::move(items));
    t.cy = 96;
    return t;
}

// GPS Track is 100 units wide instead of 148 so that it ends at x 104, clear of its settings
// button at x 110; a full-width box would lie under that button. The buttons 1669 and 1670 are
// owner-drawn, so the picture is painted by code and is not part of the template.
DialogTemplate ViewMapPage()
{
    return SmallPage({
        {1319, WC_BUTTON, L"Coordinate Box", 4, 2, 148, 10, kCheck, 0},
        {2188, WC_BUTTON, L"Active Layer Box", 4, 14, 148, 10, kCheck, 0},
        {1627, WC_BUTTON, L"Waypoints", 4, 26, 148, 10, kCheck, 0},
        {1644, WC_BUTTON, L"GPS Track", 4, 38, 100, 10, kCheck, 0},
        // The settings of the track and of the cursor: icon buttons showing a property sheet.
        {1669, WC_BUTTON, L"", 110, 37, 20, 12, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"GPS Cursor", 16, 52, 88, 9, kText, 0},
        {1670, WC_BUTTON, L"", 110, 50, 20, 12, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Map Label Size:", 4, 68, 64, 9, kText, 0},
        {1898, WC_COMBOBOX, L"", 70, 66, 40, 100, kList, 0},
    });
}

// Some of these numbers return on the toolbar button pages with another meaning: 1324 is Large
// Buttons here and Refresh there, 1326 is Status Line here and Saved there. A handler must
// therefore belong to its page and not react to the number alone.
DialogTemplate ViewToolbarsPage()
{
    return SmallPage({
        {1324, WC_BUTTON, L"Large Buttons", 4, 2, 148, 10, kCheck, 0},
        {1108, WC_BUTTON, L"Satellite Sky Plot", 4, 14, 148, 10, kCheck, 0},
        {1326, WC_BUTTON, L"Status Line", 4, 26, 148, 10, kCheck, 0},
        {1328, WC_BUTTON, L"Zoom Toolbar", 4, 38, 148, 10, kCheck, 0},
        {1329, WC_BUTTON, L"Varirary Toolbar", 4, 50, 148, 10, kCheck, 0},
        {1666, WC_BUTTON, L"Toolbar Buttons...", 4, 66, 80, 14, kButton, 0},
    });
}

// The Feature Filter box ends at x 84 to leave room for its settings button, which starts at x 86
// in the same row.
DialogTemplate ViewOtherPage()
{
    return SmallPage({
        {1327, WC_BUTTON, L"Feature Filter", 4, 2, 80, 10, kCheck, 0},
        {1642, WC_BUTTON, L"Filter Settings...", 86, 1, 66, 13, kButton, 0},
        {1316, WC_BUTTON, L"Follow Current Location", 4, 18, 148, 10, kCheck, 0},
        {1317, WC_BUTTON, L"GPS Signal Voice Prompts", 4, 30, 148, 10, kCheck, 0},
        {1780, WC_BUTTON, L"Enable Hyperlinks on Feature Select", 4, 42, 148, 10, kCheck, 0},
    });
}

// Lays out pairs of check box id and label in two columns of six, filled from top to bottom. Entry
// 7, for example, goes to the right column at x 74 and, as 7 % 6 is 1, to y 2 + 15 = 17. The grid
// holds twelve entries at most: a thirteenth would get the position of entry 6.
DialogTemplate ToolbarPage(const std::vector<std::pair<int, const wchar_t*>>& rows)
{
    std::vector<DialogItemTemplate> items;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // The command's picture, then its check box; the right column's labels are the longer ones.
        const int x = i < 6 ? 2 : 74, y = 2 + static_cast<int>(i % 6) * 15;
        // The picture's id follows from the row number, so code can find the picture of row i at
        // IDC_TOOLBAR_ICON_FIRST + i. The ids from there up to the number of rows must stay clear
        // of the check box ids. SS_CENTERIMAGE centres a bitmap smaller than the 11 x 11 unit
        // field.
        items.push_back({IDC_TOOLBAR_ICON_FIRST + static_cast<int>(i), WC_STATIC, L"", x, y + 1, 11, 11,
                         WS_VISIBLE | SS_BITMAP | SS_CENTERIMAGE, 0});
        // The widths use up the page: the left column ends at 2 + 12 + 58 = 72, just before the
        // right one at 74, and the right one ends at 74 + 12 + 70 = 156, the page's full width.
        items.push_back({rows[i].first, WC_BUTTON, rows[i].second, x + 12, y, i < 6 ? 58 : 70, 12, kCheck, 0});
    }
    return SmallPage(std::move(items));
}
} // namespace

// Called by RegisterShellDialogs ahead of its once-only check and has no check of its own, so
// anything added here has to tolerate being run again.
void RegisterShellSettingsDialogs()
{
    RegisterDialogTemplate(IDD_PAGE_INFO, InfoPage());
    RegisterDialogTemplate(IDD_PAGE_GENERAL, GeneralPage());
    // The short General page is registered under an id of its own beside the full one, so the code
    // that opens a dialog picks the variant by id.
    RegisterDialogTemplate(IDD_SETTINGS_GENERAL_PAGE, GeneralShortPage());
    RegisterDialogTemplate(IDD_SETTINGS_ZONE_PAGE, ZonePage());
    RegisterDialogTemplate(IDD_PAGE_PROJECTION, ProjectionSubPage());
    RegisterDialogTemplate(IDD_PAGE_ZONE_INFO, ZoneInfoSubPage());
    RegisterDialogTemplate(IDD_PAGE_LOGGING, LoggingPage());
    RegisterDialogTemplate(IDD_PAGE_SIGNAL, SignalPage());
    RegisterDialogTemplate(IDD_PAGE_FILES, FilesPage());
    RegisterDialogTemplate(IDD_PAGE_RECEIVER, ReceiverPage());
    RegisterDialogTemplate(IDD_PAGE_LASER, LaserPage());
    RegisterDialogTemplate(IDD_PAGE_COM, ComPage());
    RegisterDialogTemplate(IDD_PAGE_RAWDATA, RawDataPage());
    RegisterDialogTemplate(IDD_VERSIONS, VersionsDialog());
    // The sheet contains only the tab control; its three pages are the separate templates
    // registered next.
    RegisterDialogTemplate(IDD_VIEW_OPTIONS, Sheet(L"Select View Options"));
    RegisterDialogTemplate(IDD_VIEW_MAP_PAGE, ViewMapPage());
    RegisterDialogTemplate(IDD_VIEW_TOOLBARS_PAGE, ViewToolbarsPage());
    RegisterDialogTemplate(IDD_VIEW_OTHER_PAGE, ViewOtherPage());
    RegisterDialogTemplate(IDD_TOOLBAR_BUTTONS, Sheet(L"Select Toolbar Buttons"));
    // The rows follow the zoom strip except for Follow GPS, which is fourth here but last in the
    // strip. A row number is therefore not a picture number: row 3 needs picture 11, and row 4
    // (In) needs picture 3.
    RegisterDialogTemplate(IDD_TOOLBAR_ZOOM_PAGE,
                           ToolbarPage({{1317, L"Everything"}, {1318, L"Logged"}, {1319, L"Window"},
                                        {1327, L"Follow GPS"}, {1320, L"In"}, {1321, L"Out"},
                                        {1322, L"To Point"}, {1323, L"Previous"}, {1316, L"Next"},
                                        {1324, L"Refresh"}, {1325, L"To Layer"}, {1326, L"Saved"}}));
    // These rows have the order of the last twelve pictures of the mode strip, so row i goes with
    // picture 10 + i: Active Layer is picture 10 and Export is picture 21.
    RegisterDialogTemplate(IDD_TOOLBAR_VARIRARY_PAGE,
                           ToolbarPage({{1393, L"Active Layer"}, {1042, L"Log"}, {1068, L"Log Another"},
                                        {1330, L"Log Sticky"}, {2245, L"Grid Gen."}, {2253, L"Log Interval"},
                                        {2254, L"Merg. Poly."}, {2255, L"Split Poly."}, {2256, L"Measure Tool"},
                                        {2257, L"Navigation"}, {2258, L"Buffer Tool"}, {2259, L"Export To SHP"}}));
}
