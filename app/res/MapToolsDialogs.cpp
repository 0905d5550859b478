// Dialog templates of the map tools.
#include "res/DialogLayout.h"
#include "res/MapToolsRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
// Builds the map tools' dialogs as data and files them under their ids. The template functions
// return each layout by value; RegisterMapToolsDialogs hands them to the registry, and
// RegisterMapToolsResources runs that step after the strings, once per program run. Full-screen
// dialogs take their height from kScreenHeightUnits and place their controls below the
// kCommandBarBand strip, so a change to either constant moves the layout as a whole. The other
// dialogs have fixed heights and count from their own top edge.
const DWORD kPopup = WS_POPUP | WS_CAPTION | DS_SETFONT;
// Enough by itself for a left-aligned label or a horizontal scroll bar, because SS_LEFT and
// SBS_HORZ are both 0. Other kinds add their own style, such as SBS_VERT.
const DWORD kVisible = WS_VISIBLE;
// The push button kind is 0, so adding BS_DEFPUSHBUTTON, which is 1, turns it into the default
// button that Enter presses.
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Starts a new radio group. Without its WS_GROUP the button would join the group before it, and a
// choice in one set would clear the choice in the other.
const DWORD kFirstRadio = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
const DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
const DWORD kEdit = WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// Unlike a drop-down list, CBS_DROPDOWN also lets the user type. A typed value may match no entry,
// so code reading such a box should use its text and not rely on a selected index.
const DWORD kDropCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN;
// The row of the full-screen dialogs' bottom buttons: 14 units tall, ending inside the dialog's
// border (kScreenHeightUnits).
constexpr int kBottomButtonsY = kScreenHeightUnits - 14;

// The cell area is an owner-drawn button, so the dialog paints it and still gets its clicks. The
// scroll bars are separate controls that do not move the picture by themselves; the dialog has to
// read them and repaint.
DialogTemplate HexSelectorTemplate()
{
    DialogTemplate t;
    t.caption = L"Hex Selector";
    t.style = kPopup;
    t.cx = 160;
    t.cy = 150;
    // The scroll bars leave a gap of 2 units: the cells end at 4 + 140 = 144 and 4 + 110 = 114,
    // the bars start at 146 and 116. Apply keeps the id IDOK, so it acts as the dialog's normal
    // OK. The two buttons are centered, with 30 units free on either side: 86 + 44 = 130 of 160.
    t.items = {
        {IDC_HEX_CELLS, WC_BUTTON, L"", 4, 4, 140, 110, kVisible | BS_OWNERDRAW, 0},
        {IDC_HEX_VSCROLL, WC_SCROLLBAR, L"", 146, 4, 10, 110, kVisible | SBS_VERT, 0},
        {IDC_HEX_HSCROLL, WC_SCROLLBAR, L"", 4, 116, 140, 10, kVisible, 0},
        {IDOK, WC_BUTTON, L"Apply", 30, 132, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 132, 44, 14, kButton, 0},
    };
    return t;
}

DialogTemplate PatternGeneratorTemplate()
{
    DialogTemplate t;
    t.caption = L"Pattern Generator";
    t.style = kPopup;
    t.cx = 160;
    t.cy = 200;
    // The three combo boxes are typed or picked, and their height of 80 counts the open list,
    // which drops over the pattern. The pattern ends at 58 + 106 = 164, its scroll bar covers 166
    // to 176, and the buttons end at 179 + 14 = 193.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Width", 4, 4, 48, 10, kVisible, 0},
        {IDC_PG_WIDTH, WC_COMBOBOX, L"", 4, 14, 48, 80, kDropCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Pattern Height", 56, 4, 56, 10, kVisible, 0},
        {IDC_PG_HEIGHT, WC_COMBOBOX, L"", 56, 14, 48, 80, kDropCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Allignment Offset", 4, 30, 70, 10, kVisible, 0},
        {IDC_PG_OFFSET, WC_COMBOBOX, L"", 4, 40, 48, 80, kDropCombo, 0},
        {IDC_PG_VERTICAL, WC_BUTTON, L"Vertical", 80, 32, 60, 10, kFirstRadio, 0},
        {IDC_PG_HORIZONTAL, WC_BUTTON, L"Horizontal", 80, 44, 60, 10, kFirstRadio, 0},
        // The buttons end above the screen's bottom edge (196 units).
        {IDC_PG_PATTERN, WC_BUTTON, L"", 4, 58, 140, 106, kVisible | BS_OWNERDRAW, 0},
        {IDC_PG_VSCROLL, WC_SCROLLBAR, L"", 146, 58, 10, 106, kVisible | SBS_VERT, 0},
        {IDC_PG_HSCROLL, WC_SCROLLBAR, L"", 4, 166, 140, 10, kVisible, 0},
        {IDOK, WC_BUTTON, L"OK", 30, 179, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 179, 44, 14, kButton, 0},
    };
    return t;
}

// Two independent radio sets share this dialog, Distribution and Placement. Centered opens the
// second group; without that, choosing a placement would clear the chosen distribution.
DialogTemplate PointLayoutTemplate()
{
    DialogTemplate t;
    t.caption = L"Point Layout";
    t.style = kPopup;
    t.cx = 160;
    t.cy = 200;
    // The Every field sits beside its radio button on screen, at x 52 and y 81, but is listed
    // after All so that the three radio buttons stay together. ES_NUMBER limits it to digits. The
    // percentage field has no such limit, so its text has to be checked when it is read.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Waypoint Label:", 4, 4, 60, 10, kVisible, 0},
        {IDC_PL_LABEL, WC_EDIT, L"", 66, 2, 90, 12, kEdit, 0},
        {IDC_PL_ICON, WC_BUTTON, L"Symbol", 4, 18, 60, 36, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Weight:", 70, 20, 30, 10, kVisible, 0},
        {IDC_PL_WEIGHT, WC_COMBOBOX, L"", 104, 18, 52, 80, kDropCombo, 0},
        {IDC_PL_IGNORE, WC_BUTTON, L"Ignore weights", 70, 36, 86, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_STATIC, WC_BUTTON, L"Distribution", 4, 58, 152, 48, kVisible | BS_GROUPBOX, 0},
        {IDC_PL_TILED, WC_BUTTON, L"Tiled Pattern", 10, 70, 70, 10, kFirstRadio, 0},
        {IDC_PL_EVERY_N, WC_BUTTON, L"Every", 10, 82, 40, 10, kRadio, 0},
        {IDC_PL_ALL, WC_BUTTON, L"All", 10, 94, 40, 10, kRadio, 0},
        {IDC_PL_SET_PATTERN, WC_BUTTON, L"Set Pattern ...", 84, 68, 66, 14, kButton, 0},
        {IDC_PL_EVERY, WC_EDIT, L"", 52, 81, 40, 12, kEdit | ES_NUMBER, 0},
        {IDC_STATIC, WC_BUTTON, L"Placement", 4, 110, 152, 48, kVisible | BS_GROUPBOX, 0},
        {IDC_PL_CENTERED, WC_BUTTON, L"Centered", 10, 122, 70, 10, kFirstRadio, 0},
        {IDC_PL_UNALIGNED, WC_BUTTON, L"Unaligned", 10, 134, 70, 10, kRadio, 0},
        {IDC_PL_RANDOM, WC_BUTTON, L"Random", 10, 146, 70, 10, kRadio, 0},
        {IDC_PL_PERCENT, WC_EDIT, L"", 84, 132, 30, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"% Available Area", 84, 146, 70, 10, kVisible, 0},
        {IDOK, WC_BUTTON, L"OK", 30, 176, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 176, 44, 14, kButton, 0},
    };
    return t;
}
DialogTemplate BufferTemplate()
{
    // A full-screen dialog: its command bar (Cancel and OK) takes the top band.
    DialogTemplate t;
    t.caption = L"Create Buffer";
    t.style = kPopup;
    t.cx = 160;
    t.cy = kScreenHeightUnits;
    // Added to the y of each control, so the whole layout shifts with the command bar's height and
    // nothing lies beneath it.
    const int top = kCommandBarBand;
    // The map area fills what is left of the screen. It starts at top + 35 and is
    // kScreenHeightUnits - top - 37 high, so it ends 2 units above the bottom whatever the band's
    // height. In the width row the field ends at 64, the units at 88 and the button at 156.
    t.items = {
        {IDC_MT_BUFFER_TYPE_LABEL, WC_STATIC, L"Buffer Type:", 4, top + 4, 50, 10, kVisible, 0},
        {IDC_MT_BUFFER_TYPE, WC_COMBOBOX, L"", 56, top + 2, 100, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_STATIC, WC_STATIC, L"Width:", 4, top + 20, 26, 10, kVisible, 0},
        {IDC_MT_BUFFER_WIDTH, WC_EDIT, L"", 32, top + 18, 32, 12, kEdit | ES_NUMBER, 0},
        {IDC_MT_BUFFER_UNITS, WC_STATIC, L"", 66, top + 20, 22, 10, kVisible, 0},
        {IDC_MT_CREATE_BUFFER, WC_BUTTON, L"Create Buffer", 90, top + 17, 66, 14, kButton, 0},
        {IDC_MT_MAP_PLACEHOLDER, WC_STATIC, L"Map Control Placeholder", 4, top + 35, 152,
         kScreenHeightUnits - top - 37, kVisible | WS_BORDER, 0},
    };
    return t;
}

DialogTemplate SplitFeatureTemplate()
{
    // A full-screen dialog: its command bar (Cancel and OK) takes the top band.
    DialogTemplate t;
    t.caption = L"Split Feature";
    t.style = kPopup;
    t.cx = 160;
    t.cy = kScreenHeightUnits;
    const int top = kCommandBarBand;
    // The map area starts at top + 53 and is kBottomButtonsY - top - 56 high, so it ends 3 units
    // above the bottom row. Keep Original is 10 units high beside a button of 14, and its offset
    // of (14 - 10) / 2 = 2 centers it on that button. A new row above the map means changing both
    // its start and its height.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Split Method:", 4, top + 4, 50, 10, kVisible, 0},
        {IDC_MT_SPLIT_METHOD, WC_COMBOBOX, L"", 56, top + 2, 100, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_MT_SPLIT_PROMPT, WC_STATIC, L"User Prompt", 4, top + 17, 152, 18, kVisible, 0},
        {IDC_MT_SET_FIRST, WC_BUTTON, L"Set First Pt", 4, top + 36, 48, 14, kButton, 0},
        {IDC_MT_SET_SECOND, WC_BUTTON, L"Set Second Pt", 54, top + 36, 64, 14, kButton, 0},
        {IDC_MT_SPLIT_CLEAR, WC_BUTTON, L"Clear", 120, top + 36, 36, 14, kButton, 0},
        {IDC_MT_MAP_PLACEHOLDER, WC_STATIC, L"Map Control Placeholder", 4, top + 53, 152,
         kBottomButtonsY - top - 56, kVisible | WS_BORDER, 0},
        {IDC_MT_KEEP_ORIGINAL, WC_BUTTON, L"Keep Original", 4, kBottomButtonsY + 2, 70, 10,
         kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_MT_SPLIT, WC_BUTTON, L"Split...", 100, kBottomButtonsY, 56, 14, kButton, 0},
    };
    return t;
}
// Has two radio groups: the cell shape, opened by Square, and the cell count rule, opened by the
// waypoints button. The fields between them need no WS_GROUP, since only radio buttons are cleared
// by a choice.
DialogTemplate GridGenerationTemplate()
{
    // A full-screen dialog below its command bar, with its own Ok and Cancel buttons at the bottom.
    DialogTemplate t;
    t.caption = L"Grid Generation";
    t.style = kPopup;
    t.cx = 160;
    t.cy = kScreenHeightUnits;
    const int top = kCommandBarBand;
    // The Ok button has its own id, IDC_GG_OK, not IDOK, so a handler for IDOK does not see its
    // click. It is still the default button, so Enter sends IDC_GG_OK too. The frames are packed
    // tightly: Options ends at 82 + 25 = 107 below the band and Parameters starts at 108, so a
    // taller frame pushes down all that follows.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Cell Shape", 4, top + 1, 152, 23, kVisible | BS_GROUPBOX, 0},
        {IDC_GG_SQUARE, WC_BUTTON, L"Square", 10, top + 11, 60, 10, kFirstRadio, 0},
        {IDC_GG_HEXAGON, WC_BUTTON, L"Hexagon", 80, top + 11, 60, 10, kRadio, 0},
        {IDC_STATIC, WC_STATIC, L"Width:", 4, top + 28, 40, 10, kVisible, 0},
        {IDC_GG_WIDTH, WC_EDIT, L"", 46, top + 26, 40, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Height:", 90, top + 28, 26, 10, kVisible, 0},
        {IDC_GG_HEIGHT, WC_EDIT, L"", 116, top + 26, 40, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Specify cell area:", 4, top + 42, 70, 10, kVisible, 0},
        {IDC_GG_AREA, WC_EDIT, L"", 76, top + 40, 64, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"Orientation:", 4, top + 56, 50, 10, kVisible, 0},
        {IDC_GG_ORIENTATION, WC_EDIT, L"", 56, top + 54, 40, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC, L"deg", 100, top + 56, 20, 10, kVisible, 0},
        {IDC_STATIC, WC_STATIC, L"Linear Units:", 4, top + 70, 50, 10, kVisible, 0},
        {IDC_GG_UNITS, WC_COMBOBOX, L"", 56, top + 68, 100, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_STATIC, WC_BUTTON, L"Options", 4, top + 82, 152, 25, kVisible | BS_GROUPBOX, 0},
        {IDC_GG_GRID_LINES, WC_BUTTON, L"Output Grid Lines", 8, top + 93, 80, 10,
         kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_GG_ALIGNMENT, WC_BUTTON, L"Alignment Point...", 88, top + 91, 66, 14, kButton, 0},
        {IDC_STATIC, WC_BUTTON, L"Parameters", 4, top + 108, 152, 50, kVisible | BS_GROUPBOX, 0},
        {IDC_STATIC, WC_STATIC, L"Specify # of cells:", 10, top + 119, 70, 10, kVisible, 0},
        {IDC_GG_COUNT, WC_EDIT, L"", 82, top + 117, 50, 12, kEdit, 0},
        {IDC_GG_WITH_WAYPOINTS, WC_BUTTON, L"with waypoints", 10, top + 132, 70, 10, kFirstRadio, 0},
        {IDC_GG_INSIDE, WC_BUTTON, L"inside area", 84, top + 132, 66, 10, kRadio, 0},
        {IDC_GG_INTERSECTING, WC_BUTTON, L"intersecting area", 10, top + 144, 80, 10, kRadio, 0},
        {IDC_GG_OK, WC_BUTTON, L"Ok", 30, kBottomButtonsY, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, kBottomButtonsY, 44, 14, kButton, 0},
    };
    return t;
}

DialogTemplate LabelingOrderTemplate()
{
    DialogTemplate t;
    t.caption = L"Labeling Order";
    t.style = kPopup;
    t.cx = 160;
    // OK and Cancel do not depend on this height. They use kBottomButtonsY, which comes from the
    // screen height, so changing cy alone leaves them where they are.
    t.cy = 200;
    // Each order's radio button with its picture beside it; the dialog draws the pictures.
    const DWORD picture = kVisible | SS_BITMAP;
    // Each picture is centered on its radio button: the first spans y 11 to 31 and the button 16
    // to 26, both with their middle at 21, and the next rows follow 23 units lower. The hexagon
    // note covers y 14 to 54, over the Sequential and Linear buttons, and all are created visible,
    // so the dialog's code chooses which to show.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Select labeling order", 4, 2, 152, 80, kVisible | BS_GROUPBOX, 0},
        {IDC_LO_SEQUENTIAL, WC_BUTTON, L"Sequential", 10, 16, 68, 10, kFirstRadio, 0},
        {IDC_LO_LINEAR, WC_BUTTON, L"Linear", 10, 39, 68, 10, kRadio, 0},
        {IDC_LO_ROW_COLUMN, WC_BUTTON, L"Row , Column", 10, 62, 68, 10, kRadio, 0},
        {IDC_LO_PICTURE0, WC_STATIC, L"", 94, 11, 56, 20, picture, 0},
        {IDC_LO_PICTURE1, WC_STATIC, L"", 94, 34, 56, 20, picture, 0},
        {IDC_LO_PICTURE2, WC_STATIC, L"", 94, 57, 56, 20, picture, 0},
        {IDC_LO_HEX_NOTE, WC_STATIC, L"Hexagonal grids are sequential labeling sequence only", 10, 14, 80, 40,
         kVisible, 0},
        {IDC_STATIC, WC_STATIC, L"Labeling Prefix:", 4, 88, 60, 10, kVisible, 0},
        {IDC_LO_PREFIX, WC_EDIT, L"", 66, 86, 90, 12, kEdit, 0},
        {IDC_STATIC, WC_STATIC,
         L"format: (Prefix)(label) if prefix = Pref, generated label = 1_1 Example: Pref1_1", 4, 101, 152, 26,
         kVisible, 0},
        {IDC_STATIC, WC_STATIC, L"Start index X:", 4, 131, 56, 10, kVisible, 0},
        {IDC_LO_START_X, WC_EDIT, L"", 62, 129, 30, 12, kEdit, 0},
        {IDC_LO_START_Y_LABEL, WC_STATIC, L"Start index Y:", 4, 145, 56, 10, kVisible, 0},
        {IDC_LO_START_Y, WC_EDIT, L"", 62, 143, 30, 12, kEdit, 0},
        {IDC_LO_ADD_EXISTING, WC_BUTTON, L"Add to Existing File", 4, 160, 90, 10,
         kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDOK, WC_BUTTON, L"OK", 30, kBottomButtonsY, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, kBottomButtonsY, 44, 14, kButton, 0},
    };
    return t;
}

// The labels for type, width, height, units and angle have their own ids and are wider than their
// captions, which leaves room for a value in the same control. They are plain text; values are
// edited elsewhere, through Change Settings.
DialogTemplate GridLayoutTemplate()
{
    // A full-screen dialog below its command bar, with its own OK and Cancel buttons at the bottom.
    DialogTemplate t;
    t.caption = L"Grid Layout";
    t.style = kPopup;
    t.cx = 160;
    t.cy = kScreenHeightUnits;
    const int top = kCommandBarBand;
    // The rules list lacks LVS_SINGLESEL, so several rows can be selected at once and the code
    // behind Remove Selected has to cope with more than one. When removing by index, going from
    // the last row to the first keeps the remaining indexes valid.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Grid Parameters", 4, top + 1, 152, 56, kVisible | BS_GROUPBOX, 0},
        {IDC_GL_ICON, WC_STATIC, L"", 10, top + 11, 20, 20, kVisible, 0},
        {IDC_GL_TYPE, WC_STATIC, L"Hexagon", 34, top + 15, 48, 10, kVisible, 0},
        {IDC_GL_WIDTH, WC_STATIC, L"Width:", 10, top + 34, 70, 10, kVisible, 0},
        {IDC_GL_HEIGHT, WC_STATIC, L"Height:", 10, top + 45, 66, 10, kVisible, 0},
        {IDC_GL_UNITS, WC_STATIC, L"Linear Units:", 84, top + 11, 70, 20, kVisible, 0},
        {IDC_GL_ANGLE, WC_STATIC, L"Grid Angle:", 84, top + 34, 70, 10, kVisible, 0},
        {IDC_GL_GRID_LINES, WC_BUTTON, L"Output Gridlines", 78, top + 45, 77, 10,
         kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_GL_CHANGE, WC_BUTTON, L"Change Settings...", 4, top + 59, 70, 14, kButton, 0},
        {IDC_GL_ADD, WC_BUTTON, L"Add Waypoint Type", 76, top + 59, 80, 14, kButton, 0},
        {IDC_GL_RULES, WC_LISTVIEW, L"", 4, top + 75, 152, 52, kVisible | WS_BORDER | LVS_REPORT, 0},
        {IDC_GL_REMOVE, WC_BUTTON, L"Remove Selected", 4, top + 129, 76, 14, kButton, 0},
        {IDC_GL_GENERATE, WC_BUTTON, L"Generate Grid", 82, top + 129, 74, 14, kButton, 0},
        {IDC_GL_SAVE, WC_BUTTON, L"Save to file...", 4, top + 145, 76, 14, kButton, 0},
        {IDC_GL_LOAD, WC_BUTTON, L"Load from file...", 82, top + 145, 74, 14, kButton, 0},
        {IDOK, WC_BUTTON, L"OK", 30, kBottomButtonsY, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, kBottomButtonsY, 44, 14, kButton, 0},
    };
    return t;
}
DialogTemplate SnapSettingsTemplate()
{
    DialogTemplate t;
    t.caption = L"Settings";
    t.style = kPopup;
    t.cx = 160;
    t.cy = 200;
    // Both combo boxes are pick-only, so their values come from whatever entries the dialog fills
    // in; the template supplies none. The three check boxes are independent, and any mix of them,
    // even none, can be set.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Dragging Action:", 4, 6, 70, 10, kVisible, 0},
        {IDC_SN_DRAGGING, WC_COMBOBOX, L"", 76, 4, 80, 60, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_STATIC, WC_STATIC, L"Snapping Distance:", 4, 24, 74, 10, kVisible, 0},
        {IDC_SN_DISTANCE, WC_COMBOBOX, L"", 80, 22, 40, 80, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_STATIC, WC_STATIC, L"Pixels", 124, 24, 30, 10, kVisible, 0},
        {IDC_STATIC, WC_BUTTON, L"Allow Snapping To", 4, 42, 152, 52, kVisible | BS_GROUPBOX, 0},
        {IDC_SN_LOGGED, WC_BUTTON, L"Logged Points", 10, 54, 100, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_SN_WAYPOINTS, WC_BUTTON, L"Waypoints", 10, 66, 100, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_SN_SAME, WC_BUTTON, L"Same Feature Points", 10, 78, 100, 10, kVisible | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDOK, WC_BUTTON, L"OK", 30, kBottomButtonsY, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, kBottomButtonsY, 44, 14, kButton, 0},
    };
    return t;
}

// Shows results only: apart from the two Select buttons all the items are static text, and the
// values start empty until the dialog fills them. It has no OK or Cancel item.
DialogTemplate DistanceTemplate()
{
    // A full-screen dialog: its command bar's "Close" takes the top band.
    DialogTemplate t;
    t.caption = L"Distance Between Points";
    t.style = kPopup;
    t.cx = 160;
    t.cy = kScreenHeightUnits;
    // Right alignment makes the figures line up at their last character when they differ in
    // length.
    const DWORD value = kVisible | SS_RIGHT;
    const int top = kCommandBarBand;
    // Result rows are 14 units apart, from 46 to 116 below the band. The bearing is narrower than
    // the rest, ending at 66 + 60 = 126, to leave room for its separate unit label at 130. The
    // other values end at 146 and have no unit label, so a unit has to be part of their text.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"From:", 4, top + 6, 24, 10, kVisible, 0},
        {IDC_DI_FROM_NAME, WC_STATIC, L"Point", 30, top + 6, 70, 10, kVisible, 0},
        {IDC_DI_FROM_SELECT, WC_BUTTON, L"Select...", 110, top + 4, 46, 14, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"To:", 4, top + 24, 24, 10, kVisible, 0},
        {IDC_DI_TO_NAME, WC_STATIC, L"Point", 30, top + 24, 70, 10, kVisible, 0},
        {IDC_DI_TO_SELECT, WC_BUTTON, L"Select...", 110, top + 22, 46, 14, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"Bearing:", 4, top + 46, 60, 10, kVisible, 0},
        {IDC_DI_BEARING, WC_STATIC, L"", 66, top + 46, 60, 10, value, 0},
        {IDC_DI_BEARING_UNITS, WC_STATIC, L"", 130, top + 46, 26, 10, kVisible, 0},
        {IDC_STATIC, WC_STATIC, L"Horizontal Dist:", 4, top + 60, 60, 10, kVisible, 0},
        {IDC_DI_HORIZONTAL, WC_STATIC, L"", 66, top + 60, 80, 10, value, 0},
        {IDC_STATIC, WC_STATIC, L"Vertical Dist:", 4, top + 74, 60, 10, kVisible, 0},
        {IDC_DI_VERTICAL, WC_STATIC, L"", 66, top + 74, 80, 10, value, 0},
        {IDC_STATIC, WC_STATIC, L"Slope Dist:", 4, top + 88, 60, 10, kVisible, 0},
        {IDC_DI_SLOPE, WC_STATIC, L"", 66, top + 88, 80, 10, value, 0},
        {IDC_STATIC, WC_STATIC, L"North Diff:", 4, top + 102, 60, 10, kVisible, 0},
        {IDC_DI_NORTH, WC_STATIC, L"", 66, top + 102, 80, 10, value, 0},
        {IDC_STATIC, WC_STATIC, L"East Diff:", 4, top + 116, 60, 10, kVisible, 0},
        {IDC_DI_EAST, WC_STATIC, L"", 66, top + 116, 80, 10, value, 0},
    };
    return t;
}

DialogTemplate EditObjectTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Object";
    t.style = kPopup;
    t.cx = 160;
    t.cy = 200;
    // The trackbar is a common control, so its window class must be registered before the dialog
    // is created. It is horizontal by default, and its range is not part of the template: the code
    // has to set it and turn the position into a distance. The report line is 20 units high,
    // enough for two lines of text.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Method:", 4, 6, 34, 10, kVisible, 0},
        {IDC_EO_METHOD, WC_COMBOBOX, L"", 40, 4, 116, 60, WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_EO_PREVIEW, WC_STATIC, L"", 4, 20, 152, 110, kVisible | WS_BORDER, 0},
        {IDC_STATIC, WC_STATIC, L"Distance:", 4, 136, 36, 10, kVisible, 0},
        {IDC_EO_SLIDER, TRACKBAR_CLASS, L"", 40, 134, 116, 14, WS_VISIBLE | WS_TABSTOP, 0},
        {IDC_EO_REPORT, WC_STATIC, L"", 4, 152, 152, 20, kVisible, 0},
        {IDOK, WC_BUTTON, L"OK", 30, kBottomButtonsY, 44, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, kBottomButtonsY, 44, 14, kButton, 0},
    };
    return t;
}
} // namespace

// Has no guard of its own: a direct call registers everything again. Going through
// RegisterMapToolsResources avoids that. A new template needs a line here as well as its function,
// or its id stays unknown to the registry.
void RegisterMapToolsDialogs()
{
    RegisterDialogTemplate(IDD_MT_SNAP_SETTINGS, SnapSettingsTemplate());
    RegisterDialogTemplate(IDD_MT_DISTANCE, DistanceTemplate());
    RegisterDialogTemplate(IDD_MT_EDIT_OBJECT, EditObjectTemplate());
    RegisterDialogTemplate(IDD_MT_GRID_GENERATION, GridGenerationTemplate());
    RegisterDialogTemplate(IDD_MT_LABELING_ORDER, LabelingOrderTemplate());
    RegisterDialogTemplate(IDD_MT_GRID_LAYOUT, GridLayoutTemplate());
    RegisterDialogTemplate(IDD_MT_BUFFER, BufferTemplate());
    RegisterDialogTemplate(IDD_MT_SPLIT_FEATURE, SplitFeatureTemplate());
    RegisterDialogTemplate(IDD_MT_HEX_SELECTOR, HexSelectorTemplate());
    RegisterDialogTemplate(IDD_MT_PATTERN_GENERATOR, PatternGeneratorTemplate());
    RegisterDialogTemplate(IDD_MT_POINT_LAYOUT, PointLayoutTemplate());
}

// Can be called from several places during start-up; the first call does the work and later ones
// return at once.
void RegisterMapToolsResources()
{
    // The flag is a plain bool with no lock, so calls have to come from one thread at a time.
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call made from within the registration returns instead of
    // recursing. It also means that a first call ended by an exception is not repeated later.
    done = true;
    RegisterMapToolsStrings();
    RegisterMapToolsDialogs();
}
