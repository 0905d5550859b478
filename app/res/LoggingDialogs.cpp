// Dialog templates and bitmaps of field logging.
#include "res/DialogLayout.h"
#include "res/LoggingRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <vector>

namespace
{
// A captioned top-level dialog. WS_VISIBLE is left out, so a modeless window made from it stays
// hidden until code shows it, while a modal one is shown by Windows itself once its set-up message
// has been handled. LossOfGpsTemplate adds the flag on its own.
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | DS_SETFONT;
// For pages that sit inside another window: no caption, which is why the templates using it pass
// an empty title. It also lacks WS_VISIBLE, so a page made modeless stays hidden until shown, and
// several pages can occupy the same spot.
constexpr DWORD kChild = WS_CHILD | DS_SETFONT;
// No alignment bits are set, and zero means left-aligned with word wrap. The long messages below
// rely on this: their text flows over as many lines as the item's height allows, and the rest is
// cut off.
constexpr DWORD kStatic = WS_VISIBLE;
// ES_AUTOHSCROLL lets the text grow past the visible width. Without it, typing would stop at the
// edge of the narrow boxes used here, some only 44 units wide.
constexpr DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// BS_PUSHBUTTON is 0, so OR-ing BS_DEFPUSHBUTTON (1) on top gives a proper default button. That
// works only because of the zero: button kinds are values in the low bits, not independent flags.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The owner paints the whole button in answer to WM_DRAWITEM; with no such handler it stays blank.
// BS_OWNERDRAW is a button kind of its own, so BS_DEFPUSHBUTTON cannot be combined with it.
constexpr DWORD kIconButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
// The automatic kind flips its tick on each tap, so dialog code only has to set the starting state
// and read the final one.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
// WS_GROUP starts a new group, which runs on through the item list until the next item with
// WS_GROUP. Choosing one automatic radio button clears the others of its group, so the first of a
// set takes this style and the rest take kRadio.
constexpr DWORD kRadioFirst = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
// It continues the group opened by the kRadioFirst item before it, so it must come after that item
// in the list. It has no tab stop of its own: Tab reaches the group, and the arrow keys move
// within it.
constexpr DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;

// Every template here is built through this one call, so a change in it reaches all of them. Each
// item reads: id, window class, text, x, y, width, height, style, and a last value that is 0
// throughout. The list is taken by value and moved on, which saves a second copy.
DialogTemplate Make(const wchar_t* caption, int cx, int cy, DWORD style, std::vector<DialogItemTemplate> items)
{
    return MakeBelowCommandBar(caption, cx, cy, style, std::move(items));
}

// Log Now is the default button, so Enter sends IDC_LOG_NOW. Cancel uses IDC_LOG_CANCEL, whereas
// Escape sends IDCANCEL, so the dialog code receives two different commands for leaving.
DialogTemplate LogTemplate()
{
    // The tab control covers y 2 to 144 and the first checkbox starts at 148. The log pages are at
    // most 118 units high, which leaves 24 of the tab's 142 for its strip and borders; a taller
    // page has to fit in that.
    return Make(L"Log", 160, 196, kPopup,
                {{IDC_LOG_TABS, WC_TABCONTROL, L"", 2, 2, 156, 142, WS_VISIBLE | WS_TABSTOP, 0},
                 {IDC_PROMPT_OFFSET, WC_BUTTON, L"Prompt for offset", 4, 148, 150, 11, kCheck, 0},
                 {IDC_EMBEDDED_NMEA_RULES, WC_BUTTON, L"Embedded NMEA rules", 4, 160, 150, 11, kCheck, 0},
                 {IDC_LOG_NOW, WC_BUTTON, L"Log Now", 4, 174, 72, 18, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDC_LOG_CANCEL, WC_BUTTON, L"Cancel", 84, 174, 72, 18, kButton, 0}});
}

// The frame ends at 2 + 146 = 148 across and 14 + 94 = 108 down, leaving a 2-unit margin in the
// 150 by 110 page. The title and frame have ids of their own so that code can find them at run
// time.
DialogTemplate LogAttributesPageTemplate()
{
    return Make(L"", 150, 110, kChild,
                {{IDC_ATTR_TITLE, WC_STATIC, L"Attributes:", 2, 2, 146, 10, kStatic, 0},
                 {IDC_ATTR_FRAME, WC_STATIC, L"", 2, 14, 146, 94, kStatic | SS_BLACKFRAME, 0}});
}

// Captions whose wording may depend on the coordinate system carry ids, while fixed ones such as
// "Dev:" use -1. Several items may share -1, because nothing has to look them up. The same caption
// and position ids recur in other templates, which works because an id needs to be unique only
// within its own window.
DialogTemplate LogPositionPageTemplate()
{
    // The quality line on top, the picture of the epochs with their count beside it, the
    // position group under it.
    return Make(L"", 150, 118, kChild,
                {{IDC_POS_QUALITY, WC_STATIC, L"", 2, 0, 146, 17, kStatic, 0},
                 {IDC_POS_PROGRESS, WC_STATIC, L"", 0, 18, 115, 66, kStatic, 0},
                 {IDC_POS_COUNT, WC_STATIC, L"", 117, 20, 33, 9, kStatic, 0},
                 {IDC_NORTHING_CAPTION, WC_STATIC, L"North:", 2, 86, 26, 9, kStatic, 0},
                 {IDC_POS_LATITUDE, WC_STATIC, L"", 28, 86, 72, 9, kStatic, 0},
                 {IDC_HEIGHT_CAPTION, WC_STATIC, L"Elev:", 100, 86, 20, 9, kStatic, 0},
                 {IDC_POS_HEIGHT, WC_STATIC, L"", 120, 86, 30, 9, kStatic, 0},
                 {IDC_EASTING_CAPTION, WC_STATIC, L"Lon:", 2, 96, 26, 9, kStatic, 0},
                 {IDC_POS_LONGITUDE, WC_STATIC, L"", 28, 96, 72, 9, kStatic, 0},
                 {-1, WC_STATIC, L"Dev:", 100, 96, 20, 9, kStatic, 0},
                 {IDC_POS_DEVIATION, WC_STATIC, L"", 120, 96, 30, 9, kStatic, 0},
                 {-1, WC_STATIC, L"Receiver:", 2, 106, 36, 9, kStatic, 0},
                 {IDC_POS_RECEIVER, WC_STATIC, L"", 40, 106, 108, 9, kStatic, 0}});
}

// Both mode buttons take kRadioFirst, so each opens its own group, and the automatic clearing does
// not reach from one mode to the other.
DialogTemplate PointOffsetTemplate()
{
    // SS_NOTIFY makes the dial report taps to the dialog; a plain static sends none. OK has the id
    // IDC_OFFSET_OK and is not a default button, so its command differs from the IDOK that Enter
    // sends from an edit box.
    return Make(L"Point Offset", 160, 176, kPopup,
                {{IDC_OFFSET_BEARING_MODE, WC_BUTTON, L"Bearing And Distance", 4, 4, 100, 12, kRadioFirst, 0},
                 {IDC_OFFSET_DIAL, WC_STATIC, L"#140", 4, 20, 54, 54, kStatic | SS_NOTIFY, 0},
                 {IDC_OFFSET_BEARING_LABEL, WC_STATIC, L"Bearing:", 64, 22, 36, 10, kStatic, 0},
                 {IDC_OFFSET_BEARING, WC_EDIT, L"", 64, 34, 50, 13, kEdit, 0},
                 {IDC_OFFSET_ANGLE_UNIT, WC_STATIC, L"deg/dms", 118, 36, 40, 10, kStatic, 0},
                 {IDC_OFFSET_DISTANCE_LABEL, WC_STATIC, L"Distance:", 64, 50, 40, 10, kStatic, 0},
                 {IDC_OFFSET_DISTANCE, WC_EDIT, L"", 64, 62, 50, 13, kEdit, 0},
                 {IDC_OFFSET_DIST_UNIT, WC_STATIC, L"", 118, 64, 40, 10, kStatic, 0},
                 {IDC_OFFSET_NORTH_EAST_MODE, WC_BUTTON, L"Northing And Easting", 4, 84, 100, 12, kRadioFirst, 0},
                 {IDC_OFFSET_NORTH_LABEL, WC_STATIC, L"North:", 4, 102, 36, 10, kStatic, 0},
                 {IDC_OFFSET_NORTH, WC_EDIT, L"", 42, 100, 60, 13, kEdit, 0},
                 {IDC_OFFSET_NORTH_UNIT, WC_STATIC, L"", 106, 102, 40, 10, kStatic, 0},
                 {IDC_OFFSET_EAST_LABEL, WC_STATIC, L"East:", 4, 120, 36, 10, kStatic, 0},
                 {IDC_OFFSET_EAST, WC_EDIT, L"", 42, 118, 60, 13, kEdit, 0},
                 {IDC_OFFSET_EAST_UNIT, WC_STATIC, L"", 106, 120, 40, 10, kStatic, 0},
                 {IDC_OFFSET_OK, WC_BUTTON, L"OK", 20, 150, 54, 18, kButton, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 150, 54, 18, kButton, 0}});
}

// The unit text and the captions of the "since" and "total" rows start empty and have ids, because
// what they say depends on whether TIME or DIST. is chosen. "Points:" is the same in both modes
// and therefore needs no id.
DialogTemplate LogIntervalTemplate()
{
    // The buttons stand in columns at x 4, 56 and 108, each 48 wide with a gap of 4, ending at
    // 156. None of them uses IDOK or IDCANCEL, so those commands come only from the keyboard or
    // the window itself.
    return Make(L"Log by Interval", 160, 196, kPopup,
                {{IDC_INT_STATUS, WC_STATIC, L"", 2, 2, 156, 10, kStatic, 0},
                 {IDC_INT_MAP, WC_STATIC, L"", 2, 14, 156, 84, kStatic | SS_BLACKFRAME, 0},
                 {IDC_INT_TIME, WC_BUTTON, L"TIME", 4, 102, 36, 12, kRadioFirst, 0},
                 {IDC_INT_DISTANCE, WC_BUTTON, L"DIST.", 42, 102, 36, 12, kRadio, 0},
                 {IDC_INT_VALUE, WC_EDIT, L"", 80, 101, 44, 13, kEdit, 0},
                 {IDC_INT_UNIT, WC_STATIC, L"", 128, 103, 30, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Points:", 4, 118, 72, 10, kStatic, 0},
                 {IDC_INT_POINTS, WC_STATIC, L"0", 78, 118, 78, 10, kStatic, 0},
                 {IDC_INT_LABEL_SINCE, WC_STATIC, L"", 4, 130, 72, 10, kStatic, 0},
                 {IDC_INT_SINCE, WC_STATIC, L"", 78, 130, 78, 10, kStatic, 0},
                 {IDC_INT_LABEL_TOTAL, WC_STATIC, L"", 4, 142, 72, 10, kStatic, 0},
                 {IDC_INT_TOTAL, WC_STATIC, L"", 78, 142, 78, 10, kStatic, 0},
                 {IDC_INT_START, WC_BUTTON, L"Start", 4, 156, 48, 16, kButton, 0},
                 {IDC_INT_PAUSE, WC_BUTTON, L"Pause", 56, 156, 48, 16, kButton, 0},
                 {IDC_INT_LOG_HERE, WC_BUTTON, L"Log here", 108, 156, 48, 16, kButton, 0},
                 {IDC_INT_ATTR, WC_BUTTON, L"Attr...", 4, 176, 48, 16, kButton, 0},
                 {IDC_INT_LOG_SINGLE, WC_BUTTON, L"Log Pt..", 56, 176, 48, 16, kButton, 0}});
}

// One layout serves two messages: dop picks the text and whether the second button reads "Wait" or
// "Stop". The ids stay the same in both, IDOK for going on and IDCANCEL for halting, so a caller
// can treat the results alike, and Escape counts as halting.
DialogTemplate LossOfGpsTemplate(bool dop)
{
    // WS_VISIBLE makes the warning appear as soon as it is created, even when opened modeless.
    DialogTemplate t = Make(L"Unstable Signal (Loss of GPS)", 150, 110, kPopup | WS_VISIBLE,
                            {{-1, WC_STATIC,
                              dop ? L"What do you want to do?\nTap 'Wait' to stop and wait for a smaller DOP (then tap "
                                    L"'Start' or 'Restart' on the log by interval dialog).\nTap 'Continue' if you want "
                                    L"to continue moving WITHOUT logging data (until DOP gets down to an acceptable "
                                    L"level)."
                                  : L"Do you want to continue logging points whenever the signal is valid or stop the "
                                    L"logging operation now (and restart it manually after the signal has improved)?",
                              4, 4, 142, 80, kStatic, 0},
                             {IDOK, WC_BUTTON, L"Continue", 10, 90, 60, 16, kButton | BS_DEFPUSHBUTTON, 0},
                             {IDCANCEL, WC_BUTTON, dop ? L"Wait" : L"Stop", 80, 90, 60, 16, kButton, 0}});
    return t;
}

// LVS_OWNERDATA makes the list virtual: it stores no rows, only a count set by the owner, and asks
// for text through LVN_GETDISPINFO. Inserting rows the ordinary way does not work on such a list.
// LVS_OWNERDRAWFIXED also leaves painting each row to the owner, and LVS_SHOWSELALWAYS keeps the
// chosen row marked when the focus moves to a button.
constexpr DWORD kList = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_OWNERDRAWFIXED | LVS_OWNERDATA;

// It reuses the ids of the log dialog and its pages for the position, the attributes and the two
// buttons, but puts everything in one window without tabs. The buttons here are owner-drawn, so
// the dialog has to paint them, and Log Now is not a default button as it is in LogTemplate.
DialogTemplate ManualLogTemplate()
{
    return Make(L"Manual Log", 160, 196, kPopup,
                {{IDC_NORTHING_CAPTION, WC_STATIC, L"Lat:", 4, 4, 26, 10, kStatic, 0},
                 {IDC_POS_LATITUDE, WC_STATIC, L"", 32, 4, 124, 10, kStatic, 0},
                 {IDC_EASTING_CAPTION, WC_STATIC, L"Long:", 4, 16, 26, 10, kStatic, 0},
                 {IDC_POS_LONGITUDE, WC_STATIC, L"", 32, 16, 124, 10, kStatic, 0},
                 {IDC_HEIGHT_CAPTION, WC_STATIC, L"Elev:", 4, 28, 26, 10, kStatic, 0},
                 {IDC_POS_HEIGHT, WC_STATIC, L"", 32, 28, 124, 10, kStatic, 0},
                 {IDC_ATTR_TITLE, WC_STATIC, L"Attributes:", 4, 42, 152, 10, kStatic, 0},
                 {IDC_ATTR_FRAME, WC_STATIC, L"", 4, 54, 152, 90, kStatic | SS_BLACKFRAME, 0},
                 {IDC_PROMPT_OFFSET, WC_BUTTON, L"Prompt for offset", 4, 150, 100, 12, kCheck, 0},
                 // Icon buttons: the icon above the text.
                 {IDC_LOG_NOW, WC_BUTTON, L"Log Now", 4, 166, 72, 26, kIconButton, 0},
                 {IDC_LOG_CANCEL, WC_BUTTON, L"Cancel", 84, 166, 72, 26, kIconButton, 0}});
}

// The first radio button opens the group and the other two join it by following directly, so
// exactly these three exclude each other. An item with WS_GROUP placed between them would split
// the set.
DialogTemplate LineOffsetTemplate()
{
    // The unit label has an id and "meters" is only its starting text, so code can replace it when
    // another unit is in use.
    return Make(L"Line Offset", 160, 110, kPopup,
                {{IDC_LINE_OFFSET_LEFT, WC_BUTTON, L"Offset to the left of the line", 4, 6, 150, 12, kRadioFirst, 0},
                 {IDC_LINE_OFFSET_RIGHT, WC_BUTTON, L"Offset to the right of the line", 4, 20, 150, 12, kRadio, 0},
                 {IDC_LINE_OFFSET_BOTH, WC_BUTTON, L"Offset to both sides of the line", 4, 34, 150, 12, kRadio, 0},
                 {-1, WC_STATIC, L"Offset distance: ", 4, 54, 64, 10, kStatic, 0},
                 {IDC_LINE_OFFSET_DISTANCE, WC_EDIT, L"", 70, 52, 50, 13, kEdit, 0},
                 {IDC_LINE_OFFSET_UNIT, WC_STATIC, L"meters", 124, 54, 34, 10, kStatic, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 84, 54, 18, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 84, 54, 18, kButton, 0}});
}

// The name box is the first item with a tab stop, so it gets the focus when the dialog opens,
// unless the dialog code sets it elsewhere. Log Now is the only button; leaving without logging
// arrives as IDCANCEL from the window or the keyboard.
DialogTemplate LogWaypointTemplate()
{
    // The hint describes packed angles: 45 degrees 30 minutes 15 seconds is typed as 45.3015, not
    // as a decimal fraction of a degree. It has an id so that code can hide it when coordinates
    // are not entered this way.
    return Make(L"Log a Way Point", 160, 176, kPopup,
                {{-1, WC_STATIC, L"Name:", 4, 6, 40, 10, kStatic, 0},
                 {IDC_WPT_NAME, WC_EDIT, L"", 46, 4, 110, 13, kEdit, 0},
                 {-1, WC_STATIC, L"Comment:", 4, 22, 40, 10, kStatic, 0},
                 {IDC_WPT_COMMENT, WC_EDIT, L"", 46, 20, 110, 13, kEdit, 0},
                 {IDC_NORTHING_CAPTION, WC_STATIC, L"North(Lat.):", 4, 40, 48, 10, kStatic, 0},
                 {IDC_WPT_NORTH, WC_EDIT, L"", 54, 38, 70, 13, kEdit, 0},
                 {IDC_WPT_NORTH_UNIT, WC_STATIC, L"Units", 128, 40, 30, 10, kStatic, 0},
                 {IDC_EASTING_CAPTION, WC_STATIC, L"East(Lon.):", 4, 56, 48, 10, kStatic, 0},
                 {IDC_WPT_EAST, WC_EDIT, L"", 54, 54, 70, 13, kEdit, 0},
                 {IDC_WPT_EAST_UNIT, WC_STATIC, L"Units", 128, 56, 30, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Elevation:", 4, 72, 48, 10, kStatic, 0},
                 {IDC_WPT_HEIGHT, WC_EDIT, L"", 54, 70, 70, 13, kEdit, 0},
                 {IDC_WPT_HEIGHT_UNIT, WC_STATIC, L"Units", 128, 72, 30, 10, kStatic, 0},
                 {IDC_WPT_DMS_HINT, WC_STATIC, L"Format in Degrees Minutes Seconds: DDD.MMSSSS", 4, 88, 152, 18,
                  kStatic, 0},
                 {-1, WC_STATIC, L"Last Way Point:", 4, 110, 60, 10, kStatic, 0},
                 {IDC_WPT_LAST_NAME, WC_STATIC, L"Last Way Point", 66, 110, 90, 10, kStatic, 0},
                 {IDC_WPT_LOG_NOW, WC_BUTTON, L"Log Now", 44, 140, 72, 18, kButton, 0}});
}

// Display only: the fields are statics, so nothing can be edited and OK is the sole tab stop. The
// comment gets a height of 20, room for about two lines where the other fields have one; longer
// text is cut off.
DialogTemplate WaypointInfoTemplate()
{
    return Make(L"Waypoint Info", 160, 136, kPopup,
                {{-1, WC_STATIC, L"Name:", 4, 6, 44, 10, kStatic, 0},
                 {IDC_INFO_NAME, WC_STATIC, L"", 50, 6, 106, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Comment:", 4, 20, 44, 10, kStatic, 0},
                 {IDC_WPINFO_COMMENT, WC_STATIC, L"", 50, 20, 106, 20, kStatic, 0},
                 {IDC_NORTHING_CAPTION, WC_STATIC, L"Latitude:", 4, 44, 44, 10, kStatic, 0},
                 {IDC_POS_LATITUDE, WC_STATIC, L"", 50, 44, 106, 10, kStatic, 0},
                 {IDC_EASTING_CAPTION, WC_STATIC, L"Longitude:", 4, 58, 44, 10, kStatic, 0},
                 {IDC_POS_LONGITUDE, WC_STATIC, L"", 50, 58, 106, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Elevation:", 4, 72, 44, 10, kStatic, 0},
                 {IDC_POS_HEIGHT, WC_STATIC, L"", 50, 72, 106, 10, kStatic, 0},
                 {IDC_WPINFO_VISITED, WC_STATIC, L"", 4, 88, 152, 10, kStatic, 0},
                 {IDOK, WC_BUTTON, L"OK", 53, 112, 54, 16, kButton | BS_DEFPUSHBUTTON, 0}});
}

// The tab control is 156 by 170, and the 150 by 150 pages of FeatureListPageTemplate leave 20
// units of its height for the strip.
DialogTemplate SelectFeatureTemplate()
{
    return Make(L"Select Feature To Log", 160, 196, kPopup,
                {{IDC_SELECT_TABS, WC_TABCONTROL, L"", 2, 2, 156, 170, WS_VISIBLE | WS_TABSTOP, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 176, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 176, 54, 16, kButton, 0}});
}

// The three selection pages differ only in their heading, so they share this layout and the id
// IDC_FEATURE_LIST; code has to look the list up in the right page window. The callers pass string
// literals, which live as long as the program, so the text stays valid however long the template
// is kept.
DialogTemplate FeatureListPageTemplate(const wchar_t* text)
{
    // The list is virtual (kList), so a page shows no rows until its owner sets the row count.
    return Make(L"", 150, 150, kChild,
                {{-1, WC_STATIC, text, 2, 2, 146, 18, kStatic, 0},
                 {IDC_FEATURE_LIST, WC_LISTVIEW, L"", 2, 22, 146, 126, kList, 0}});
}

// The rows are stacked by hand: the item at y 56 is 26 high and ends at 82, and the next starts at
// 84. Lengthening one hint means moving everything below it, and only 4 units are left under the
// buttons, which end at 172 of 176.
DialogTemplate LowMemoryTemplate()
{
    return Make(L"Low Available Program Memory", 160, 176, kPopup,
                {{-1, WC_STATIC, L"Program memory is low.", 4, 4, 152, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Possible measures to increase available program memory are:", 4, 16, 152, 18,
                  kStatic, 0},
                 {-1, WC_STATIC, L"Unload basemap layers from the Base Map dialog.", 8, 36, 148, 18, kStatic, 0},
                 {-1, WC_STATIC,
                  L"Allow more program memory from the CE device taskbar using Start->Settings->System->Memory", 8,
                  56, 148, 26, kStatic, 0},
                 {-1, WC_STATIC, L"Remove unused files from your CE file system", 8, 84, 148, 18, kStatic, 0},
                 {-1, WC_STATIC, L"Transfer files from main memory to a flash card on your CE device.", 8, 104, 148,
                  18, kStatic, 0},
                 {-1, WC_STATIC, L"Exit and restart program.", 8, 124, 148, 10, kStatic, 0},
                 {IDC_LOW_MEMORY_DONT_REPEAT, WC_BUTTON, L"Do not repeat this message", 4, 140, 150, 12, kCheck, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 156, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 156, 54, 16, kButton, 0}});
}

// Neighbouring string literals join into one text, so the split pieces form a single message, and
// the spaces at their ends are needed to keep words apart.
DialogTemplate RelocateTemplate()
{
    return Make(L"Relocate Point", 160, 150, kPopup,
                {{-1, WC_STATIC,
                  L"If you are NOT standing at the new location of the point, tap 'Cancel' and try again.  "
                  L"Otherwise, "
                  L"tap 'OK' when you are ready to log the new coordinates.",
                  4, 4, 152, 40, kStatic, 0},
                 // The averaging control: the epochs' track over its progress bar.
                 {IDC_RELOCATE_MAP, WC_STATIC, L"", 4, 46, 152, 76, kStatic, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 128, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 128, 54, 16, kButton, 0}});
}

// The message says the coordinates are "shown at right", so the text column (x 4 to 84) must stay
// to the left of the box, which starts at 88. The group box is only a drawn frame: the fields
// inside belong to the dialog and are placed in dialog coordinates, so moving the box does not
// move them.
DialogTemplate RelocateManualTemplate()
{
    return Make(L"Relocate Point - MANUAL", 160, 130, kPopup,
                {{-1, WC_STATIC,
                  L"If you have not selected the new location of the point with the stylus, tap 'Cancel' and try "
                  L"again.  Otherwise, tap 'OK' to log the new coordinates as shown at right.",
                  4, 4, 80, 90, kStatic, 0},
                 {-1, WC_BUTTON, L"New Coordinates", 88, 4, 68, 90, WS_VISIBLE | BS_GROUPBOX, 0},
                 {IDC_RELOCATE_LAT_CAPTION, WC_STATIC, L"Lat:", 92, 16, 60, 10, kStatic, 0},
                 {IDC_POS_LATITUDE, WC_STATIC, L"", 92, 28, 62, 10, kStatic, 0},
                 {IDC_RELOCATE_LON_CAPTION, WC_STATIC, L"Long:", 92, 46, 60, 10, kStatic, 0},
                 {IDC_POS_LONGITUDE, WC_STATIC, L"", 92, 58, 62, 10, kStatic, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 106, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 106, 54, 16, kButton, 0}});
}

// The same look as kList but without LVS_OWNERDATA, so the control keeps its own rows and they are
// inserted in the usual way. The two styles need different filling code, and LVS_OWNERDATA cannot
// be switched on or off after the list is created.
constexpr DWORD kPlainList = WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                             LVS_OWNERDRAWFIXED;

DialogTemplate LoggedItemsTemplate()
{
    return Make(L"Logged items", 160, 196, kPopup,
                {{IDC_LOGGED_ITEMS_TEXT, WC_STATIC, L"----", 4, 2, 152, 10, kStatic, 0},
                 {IDC_LOGGED_ITEMS_LIST, WC_LISTVIEW, L"", 2, 14, 156, 160, kList, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 178, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 178, 54, 16, kButton, 0}});
}

// East comes before north here, the reverse of LogWaypointTemplate. Item order is also tab order,
// so the focus goes east, north, elevation; code shared with other dialogs must go by id, not by
// position.
DialogTemplate EditPointLocationTemplate()
{
    return Make(L"Edit Point Location", 160, 120, kPopup,
                {{IDC_EASTING_CAPTION, WC_STATIC, L"Long:", 4, 6, 40, 10, kStatic, 0},
                 {IDC_EDIT_LOC_EAST, WC_EDIT, L"", 46, 4, 70, 13, kEdit, 0},
                 {IDC_EDIT_LOC_EAST_UNIT, WC_STATIC, L"", 120, 6, 36, 10, kStatic, 0},
                 {IDC_NORTHING_CAPTION, WC_STATIC, L"Lat:", 4, 22, 40, 10, kStatic, 0},
                 {IDC_EDIT_LOC_NORTH, WC_EDIT, L"", 46, 20, 70, 13, kEdit, 0},
                 {IDC_EDIT_LOC_NORTH_UNIT, WC_STATIC, L"", 120, 22, 36, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Elevation:", 4, 38, 40, 10, kStatic, 0},
                 {IDC_EDIT_LOC_HEIGHT, WC_EDIT, L"", 46, 36, 70, 13, kEdit, 0},
                 {IDC_EDIT_LOC_HEIGHT_UNIT, WC_STATIC, L"", 120, 38, 36, 10, kStatic, 0},
                 {IDC_EDIT_LOC_HINT, WC_STATIC, L"Format in Degrees Minutes Seconds: DDD.MMSSSS", 4, 56, 152, 18,
                  kStatic, 0},
                 {IDOK, WC_BUTTON, L"OK", 20, 96, 54, 16, kButton | BS_DEFPUSHBUTTON, 0},
                 {IDCANCEL, WC_BUTTON, L"Cancel", 86, 96, 54, 16, kButton, 0}});
}

// "To End" is a command of its own because OK inserts before the chosen row and so cannot reach
// the last place: with points A, B and C, moving A before C gives B, A, C, and only "To End" gives
// B, C, A.
DialogTemplate ReorderPointsTemplate()
{
    return Make(
        L"Re-Order Points", 160, 196, kPopup,
        {{-1, WC_STATIC,
          L"This allows changing the order of a point within a line or area feature.  It does not change the "
          L"location of the point.",
          4, 2, 152, 26, kStatic, 0},
         {-1, WC_STATIC, L"Changing order of point #:", 4, 30, 100, 10, kStatic, 0},
         {IDC_REORDER_ID, WC_STATIC, L"nnnnn", 106, 30, 50, 10, kStatic, 0},
         {-1, WC_STATIC,
          L"Select a location from this list and press OK.  The point will be inserted BEFORE this "
          L"location.  Press 'To End' to move the point to the end of the list.",
          4, 42, 152, 36, kStatic, 0},
         {IDC_FEATURE_LIST, WC_LISTVIEW, L"", 2, 80, 156, 94, kList, 0},
         {IDOK, WC_BUTTON, L"OK", 4, 178, 48, 16, kButton | BS_DEFPUSHBUTTON, 0},
         {IDC_REORDER_TO_END, WC_BUTTON, L"To End", 56, 178, 48, 16, kButton, 0},
         {IDCANCEL, WC_BUTTON, L"Cancel", 108, 178, 48, 16, kButton, 0}});
}

// OK is the only button, centred at (160 - 56) / 2 = 52. The tab area of 156 by 170 has room for
// pages of 150 by 140, the size of the feature, point and links pages below.
DialogTemplate LoggedDataInfoTemplate()
{
    return Make(L"Logged Data Info", 160, 196, kPopup,
                {{IDC_INFO_TABS, WC_TABCONTROL, L"", 2, 2, 156, 170, WS_VISIBLE | WS_TABSTOP, 0},
                 {IDOK, WC_BUTTON, L"OK", 52, 176, 56, 16, kButton | BS_DEFPUSHBUTTON, 0}});
}

// Delete, Edit and Go To act from the page itself, so their commands go to the page window and not
// to the dialog holding it. The list keeps its own rows (kPlainList).
DialogTemplate FeatureInfoPageTemplate()
{
    return Make(L"", 150, 140, kChild,
                {{-1, WC_STATIC, L"Name:", 2, 2, 30, 10, kStatic, 0},
                 {IDC_INFO_NAME, WC_STATIC, L"", 34, 2, 114, 10, kStatic, 0},
                 {-1, WC_STATIC, L"ID:", 2, 12, 30, 10, kStatic, 0},
                 {IDC_INFO_ID, WC_STATIC, L"", 34, 12, 40, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Points:", 76, 12, 30, 10, kStatic, 0},
                 {IDC_INFO_POINTS, WC_STATIC, L"", 108, 12, 40, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Type:", 2, 22, 30, 10, kStatic, 0},
                 {IDC_INFO_TYPE, WC_STATIC, L"", 34, 22, 60, 10, kStatic, 0},
                 {IDC_FEATURE_LIST, WC_LISTVIEW, L"", 2, 34, 146, 84, kPlainList, 0},
                 {IDC_INFO_DELETE, WC_BUTTON, L"Delete", 2, 122, 46, 16, kButton, 0},
                 {IDC_INFO_EDIT, WC_BUTTON, L"Edit/View", 52, 122, 46, 16, kButton, 0},
                 {IDC_INFO_GOTO, WC_BUTTON, L"Go To", 102, 122, 46, 16, kButton, 0}});
}

// The rows are 9 high and 9 apart, from y 54 to 117, with no spare space between them; the buttons
// start at 122. Another row would have to come out of the list, which is 50 high here against 84
// on the feature page. Delete and Edit have the same ids as there, so the receiving window tells
// them apart.
DialogTemplate PointInfoPageTemplate()
{
    return Make(L"", 150, 140, kChild,
                {{IDC_FEATURE_LIST, WC_LISTVIEW, L"", 2, 2, 146, 50, kPlainList, 0},
                 {-1, WC_STATIC, L"Name:", 2, 54, 28, 9, kStatic, 0},
                 {IDC_INFO_NAME, WC_STATIC, L"", 30, 54, 70, 9, kStatic, 0},
                 {-1, WC_STATIC, L"ID #:", 100, 54, 20, 9, kStatic, 0},
                 {IDC_PINFO_ID, WC_STATIC, L"", 120, 54, 28, 9, kStatic, 0},
                 {IDC_PINFO_DATE, WC_STATIC, L"", 2, 63, 60, 9, kStatic, 0},
                 {IDC_PINFO_TIME, WC_STATIC, L"", 64, 63, 84, 9, kStatic, 0},
                 {IDC_PINFO_STATUS, WC_STATIC, L"", 2, 72, 146, 9, kStatic, 0},
                 {-1, WC_STATIC, L"PDOP/SNR:", 2, 81, 40, 9, kStatic, 0},
                 {IDC_PINFO_PDOP, WC_STATIC, L"", 44, 81, 50, 9, kStatic, 0},
                 {-1, WC_STATIC, L"# Avg:", 96, 81, 26, 9, kStatic, 0},
                 {IDC_PINFO_AVG, WC_STATIC, L"", 122, 81, 26, 9, kStatic, 0},
                 {IDC_NORTHING_CAPTION, WC_STATIC, L"Lat:", 2, 90, 26, 9, kStatic, 0},
                 {IDC_POS_LATITUDE, WC_STATIC, L"", 30, 90, 118, 9, kStatic, 0},
                 {IDC_EASTING_CAPTION, WC_STATIC, L"Long:", 2, 99, 26, 9, kStatic, 0},
                 {IDC_POS_LONGITUDE, WC_STATIC, L"", 30, 99, 118, 9, kStatic, 0},
                 {-1, WC_STATIC, L"Elev:", 2, 108, 26, 9, kStatic, 0},
                 {IDC_POS_HEIGHT, WC_STATIC, L"", 30, 108, 118, 9, kStatic, 0},
                 {IDC_INFO_DELETE, WC_BUTTON, L"Delete", 2, 122, 46, 16, kButton, 0},
                 {IDC_INFO_EDIT, WC_BUTTON, L"Edit", 52, 122, 46, 16, kButton, 0},
                 {IDC_INFO_ORDER, WC_BUTTON, L"Order", 102, 122, 46, 16, kButton, 0}});
}

// The area gets two separate lines, so it can be shown in two ways at once. Both group boxes are
// plain frames with the id -1, and the values inside them are found by their own ids.
DialogTemplate LengthAreaTemplate()
{
    return Make(L"Length/Area", 160, 130, kPopup,
                {{-1, WC_BUTTON, L"Feature", 4, 2, 152, 28, WS_VISIBLE | BS_GROUPBOX, 0},
                 {IDC_LA_NAME, WC_STATIC, L"", 10, 14, 140, 10, kStatic, 0},
                 {-1, WC_STATIC, L"Length/Perimeter:", 4, 36, 70, 10, kStatic, 0},
                 {IDC_LA_LENGTH, WC_STATIC, L"", 76, 36, 80, 10, kStatic, 0},
                 {-1, WC_BUTTON, L"Area", 4, 50, 152, 40, WS_VISIBLE | BS_GROUPBOX, 0},
                 {IDC_LA_AREA, WC_STATIC, L"", 10, 62, 140, 10, kStatic, 0},
                 {IDC_LA_AREA2, WC_STATIC, L"", 10, 74, 140, 10, kStatic, 0},
                 {IDC_LA_SELECT, WC_BUTTON, L"Select...", 52, 100, 56, 16, kButton, 0}});
}

// The template has no default button, so Enter in an edit box arrives as IDOK, which is also the
// command of Close.
DialogTemplate FindTemplate()
{
    // For a drop-down box the template height covers the opened list too: 80 is the space when
    // open, while the closed box takes its height from the font. That is why the next row can
    // start only 15 units lower. CBS_DROPDOWNLIST allows choosing from the list but not typing.
    constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    // View and Next share one rectangle (80, 176, 36 by 16) and both start visible, so only one of
    // them is of use at a time and the choice is left to the dialog code.
    return Make(L"Find", 160, 196, kPopup,
                {{-1, WC_STATIC, L"Search Feature(s):", 4, 2, 152, 9, kStatic, 0},
                 {IDC_FIND_FEATURE, WC_COMBOBOX, L"", 4, 11, 152, 80, kCombo, 0},
                 {-1, WC_STATIC, L"Search attribute(s):", 4, 26, 152, 9, kStatic, 0},
                 {IDC_FIND_ATTRIBUTE, WC_COMBOBOX, L"", 4, 35, 152, 80, kCombo, 0},
                 {-1, WC_STATIC, L"Find what (Text):", 4, 50, 70, 9, kStatic, 0},
                 {IDC_FIND_TEXT, WC_EDIT, L"", 76, 48, 80, 12, kEdit, 0},
                 {-1, WC_STATIC, L"From:", 4, 64, 22, 9, kStatic, 0},
                 {IDC_FIND_FROM, WC_EDIT, L"", 28, 62, 50, 12, kEdit, 0},
                 {-1, WC_STATIC, L"To:", 82, 64, 16, 9, kStatic, 0},
                 {IDC_FIND_TO, WC_EDIT, L"", 100, 62, 56, 12, kEdit, 0},
                 {IDC_FIND_FIND, WC_BUTTON, L"Find", 4, 78, 50, 14, kButton, 0},
                 {IDC_FIND_LIST, WC_LISTVIEW, L"", 4, 96, 152, 74, kPlainList, 0},
                 {IDC_FIND_GOTO, WC_BUTTON, L"Go To", 4, 176, 36, 16, kButton, 0},
                 {IDC_FIND_EDIT, WC_BUTTON, L"Edit...", 42, 176, 36, 16, kButton, 0},
                 {IDC_FIND_VIEW, WC_BUTTON, L"View...", 80, 176, 36, 16, kButton, 0},
                 {IDC_FIND_NEXT, WC_BUTTON, L"Next...", 80, 176, 36, 16, kButton, 0},
                 {IDOK, WC_BUTTON, L"Close", 118, 176, 38, 16, kButton, 0}});
}

// The box at y 2 has a height of 80 but overlaps the list at y 18 only while it is dropped down.
// The style is spelled out because kCombo is local to FindTemplate.
DialogTemplate FeatureLinksPageTemplate()
{
    return Make(L"", 150, 140, kChild,
                {{IDC_LINKS_POINT, WC_COMBOBOX, L"", 2, 2, 146, 80, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
                 {IDC_FEATURE_LIST, WC_LISTVIEW, L"", 2, 18, 146, 120, kPlainList, 0}});
}
} // namespace

// Ties each id to its template, and has to run before a dialog is opened by one of these ids. A
// new dialog needs both a template function above and a line here. Some functions serve several
// ids: LossOfGpsTemplate two and FeatureListPageTemplate three.
void RegisterLoggingDialogs()
{
    RegisterDialogTemplate(IDD_LOG, LogTemplate());
    RegisterDialogTemplate(IDD_LOG_ATTRIBUTES_PAGE, LogAttributesPageTemplate());
    RegisterDialogTemplate(IDD_LOG_POSITION_PAGE, LogPositionPageTemplate());
    RegisterDialogTemplate(IDD_POINT_OFFSET, PointOffsetTemplate());
    RegisterDialogTemplate(IDD_LOG_INTERVAL, LogIntervalTemplate());
    RegisterDialogTemplate(IDD_LOSS_OF_GPS, LossOfGpsTemplate(false));
    // The DOP wording goes with IDD_UNSTABLE_SIGNAL and the plain one with IDD_LOSS_OF_GPS,
    // although both windows carry the same title.
    RegisterDialogTemplate(IDD_UNSTABLE_SIGNAL, LossOfGpsTemplate(true));
    RegisterDialogTemplate(IDD_MANUAL_LOG, ManualLogTemplate());
    RegisterDialogTemplate(IDD_LINE_OFFSET, LineOffsetTemplate());
    RegisterDialogTemplate(IDD_LOG_WAYPOINT, LogWaypointTemplate());
    RegisterDialogTemplate(IDD_WAYPOINT_INFO, WaypointInfoTemplate());
    RegisterDialogTemplate(IDD_SELECT_FEATURE, SelectFeatureTemplate());
    RegisterDialogTemplate(IDD_SELECT_ALL_PAGE, FeatureListPageTemplate(L"Choose from all available features."));
    RegisterDialogTemplate(IDD_SELECT_IN_PROGRESS_PAGE, FeatureListPageTemplate(L"Add a point to a feature in progress."));
    RegisterDialogTemplate(IDD_SELECT_RECENT_PAGE,
                           FeatureListPageTemplate(L"Choose from the most recently logged features."));
    RegisterDialogTemplate(IDD_LOW_MEMORY, LowMemoryTemplate());
    RegisterDialogTemplate(IDD_RELOCATE_POINT, RelocateTemplate());
    RegisterDialogTemplate(IDD_RELOCATE_POINT_MANUAL, RelocateManualTemplate());
    RegisterDialogTemplate(IDD_LOGGED_ITEMS, LoggedItemsTemplate());
    RegisterDialogTemplate(IDD_EDIT_POINT_LOCATION, EditPointLocationTemplate());
    RegisterDialogTemplate(IDD_REORDER_POINTS, ReorderPointsTemplate());
    RegisterDialogTemplate(IDD_LOGGED_DATA_INFO, LoggedDataInfoTemplate());
    RegisterDialogTemplate(IDD_FEATURE_INFO_PAGE, FeatureInfoPageTemplate());
    RegisterDialogTemplate(IDD_POINT_INFO_PAGE, PointInfoPageTemplate());
    RegisterDialogTemplate(IDD_LENGTH_AREA, LengthAreaTemplate());
    RegisterDialogTemplate(IDD_FIND, FindTemplate());
    RegisterDialogTemplate(IDD_FEATURE_LINKS_PAGE, FeatureLinksPageTemplate());
}

// The entry point for this group of resources. It may be called repeatedly, for instance by each
// dialog before it opens, since only the first call does the work.
void RegisterLoggingResources()
{
    // A plain flag without a lock, so the calls are meant to come from one thread.
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call that comes back here during registration returns at
    // once instead of recursing. It also means that a first run broken off by an exception is not
    // repeated.
    done = true;
    OrvaResourceModule();
    RegisterLoggingStrings();
    RegisterLoggingDialogs();
}
