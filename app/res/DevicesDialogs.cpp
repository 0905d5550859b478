// Dialog templates of the positioning devices.
#include "res/DevicesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

#include <vector>

// Builds, in code, the dialog templates of the laser and GPS screens and registers each under its
// IDD id. Every builder returns a DialogTemplate by value, with positions in dialog units, and
// small helpers make the recurring kinds of item. Templates started with FullScreen are laid out
// from y = 0 and moved down by BelowCommandBar when they are registered; tab pages and dialogs
// with their own layout are registered as built. RegisterDevicesResources is the entry point: it
// registers the strings first and then the templates, once per process. The only state kept is its
// flag.
void RegisterDevicesStrings();

namespace
{
// A small popup with its own size, so it takes neither the full-screen frame nor the shift for the
// command bar. It is the only frame here with WS_VISIBLE in its style. The text label starts empty
// and has an id through which its message can be set.
DialogTemplate WaitLaserShotTemplate()
{
    DialogTemplate t;
    t.caption = L"Waiting for Laser Shot";
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT;
    t.cx = 150;
    t.cy = 100;
    // The fields of an item run id, window class, text, x, y, cx, cy, style; the last one is 0 in
    // every item of these templates. The order of the list is also the order in which the controls
    // are created, and so their tab order.
    t.items = {
        {IDC_WAIT_LASER_TEXT, WC_STATIC, L"", 6, 6, 138, 68, WS_VISIBLE, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 50, 80, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
// The room for the command bar is already in the layout: the tabs start at y = 18 and the height
// is 192, so this template must not go through BelowCommandBar as well. The tab control, 156 by
// 140, leaves space for a page of 150 by 124 from LaserPageTemplate.
DialogTemplate LaserConfigTemplate()
{
    DialogTemplate t;
    t.caption = L"Laser Configuration";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 192;
    t.items = {
        {IDC_LASER_CONFIG_TABS, WC_TABCONTROL, L"", 2, 18, 156, 140, WS_VISIBLE | WS_TABSTOP, 0},
        // A label of id 0 would be taken for the pane that the command bar's layout stretches
        // over the whole dialog, hiding the controls below it.
        {IDC_STATIC, WC_STATIC, L"Height of Instrument", 4, 164, 80, 10, WS_VISIBLE, 0},
        {IDC_LASER_HEIGHT, WC_EDIT, L"", 86, 162, 40, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
        {IDC_LASER_HEIGHT_UNITS, WC_STATIC, L"", 128, 164, 30, 10, WS_VISIBLE, 0},
        {IDOK, WC_BUTTON, L"OK", 30, 176, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 176, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}

// The two pages share their layout; the third azimuth button differs.
DialogTemplate LaserPageTemplate(bool gpsPage)
{
    // A page has WS_CHILD instead of a popup frame and no caption, because it lives inside a tab
    // control of another dialog.
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 124;
    // WS_GROUP marks where a set of radio buttons begins; the set runs on until the next control
    // with WS_GROUP. Automatic radio buttons clear the others of their own set only, so the four
    // uses of "first" below give four independent choices: offset, method, azimuth mode and
    // reference. Putting "next" in place of one of them would merge two choices into one.
    const DWORD first = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
    const DWORD next = WS_VISIBLE | BS_AUTORADIOBUTTON;
    // The azimuth modes (Auto, Manual and the third button) are indented under Azimuth and form a
    // set of their own. Choosing one of them therefore does not clear the method chosen above.
    t.items = {
        {0, WC_STATIC, L"Use", 4, 2, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_USE_OFFSETS, WC_BUTTON, L"Laser Offset", 4, 12, 70, 10, first, 0},
        {IDC_LASER_NO_OFFSETS, WC_BUTTON, L"No Laser Offset", 76, 12, 72, 10, next, 0},
        {0, WC_STATIC, L"Method", 4, 26, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_RANGE_TRIANGULATION, WC_BUTTON, L"Range Triangulation", 4, 36, 90, 10, first, 0},
        {IDC_LASER_HORIZONTAL_ANGLE, WC_BUTTON, L"Horizontal Angle", 4, 46, 90, 10, next, 0},
        {IDC_LASER_AZIMUTH, WC_BUTTON, L"Azimuth", 4, 56, 60, 10, next, 0},
        {IDC_LASER_AZ_AUTO, WC_BUTTON, L"Auto", 12, 68, 36, 10, first, 0},
        {IDC_LASER_AZ_MANUAL, WC_BUTTON, L"Manual", 50, 68, 42, 10, next, 0},
        {gpsPage ? IDC_LASER_AZ_WALK : IDC_LASER_AZ_CONTINUOUS, WC_BUTTON,
         gpsPage ? L"Walk To" : L"Continuous", 94, 68, 56, 10, next, 0},
        {0, WC_STATIC, L"Reference", 4, 82, 60, 10, WS_VISIBLE, 0},
        {IDC_LASER_REF_LAST, WC_BUTTON, L"Last Point", 4, 92, 70, 10, first, 0},
        {IDC_LASER_REF_MAP, WC_BUTTON, L"Select from Map", 4, 102, 80, 10, next, 0},
        {IDC_LASER_REF_GPS, WC_BUTTON, L"From GPS", 4, 112, 70, 10, next, 0},
    };
    // The page without GPS has no offset choice. The three items dropped are the Use label and its
    // two buttons, which must stay the first three of the list for this to work. They are a whole
    // radio set, so the Method set still begins with its own WS_GROUP. The remaining items keep
    // their positions, which leaves the top 26 units of the page empty.
    if (!gpsPage)
        t.items.erase(t.items.begin(), t.items.begin() + 3);
    return t;
}

// Item helpers of the laser dialogs' templates (dialog units; the dialogs are full-screen, 160
// units wide).
DialogItemTemplate Label(const wchar_t* text, int x, int y, int cx, int cy = 10, int id = IDC_STATIC)
{
    // The default id is IDC_STATIC rather than 0, which keeps captions from being taken for the
    // command bar's pane. A label whose text changes at run time needs its own id, and since the
    // id comes last, its call has to spell out the height too, as in Label(L"", 132, 22, 24, 10,
    // IDC_LI_UNIT1).
    return {id, WC_STATIC, text, x, y, cx, cy, WS_VISIBLE, 0};
}
// The height is fixed at 12 units, one line of text, and ES_AUTOHSCROLL lets the typed text run
// past the width of the box. A caption beside it is placed 2 units lower, so that a label 10 high
// lines up with the text in the box: an edit at y = 20 goes with a label at y = 22.
DialogItemTemplate Edit(int id, int x, int y, int cx)
{
    return {id, WC_EDIT, L"", x, y, cx, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0};
}
// Makes a plain push button. A button that answers the Enter key (BS_DEFPUSHBUTTON), wraps its
// text or is drawn by its owner needs another style, so those items are written out in full in the
// templates.
DialogItemTemplate Button(int id, const wchar_t* text, int x, int y, int cx, int cy = 14)
{
    return {id, WC_BUTTON, text, x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0};
}
// Pass true for the first button of a set and false for the rest, and list the buttons of a set
// one after another. The first one carries WS_GROUP, which separates the set from any radio
// buttons before it, and WS_TABSTOP, so that the Tab key enters the set there and the arrow keys
// move within it.
DialogItemTemplate Radio(int id, const wchar_t* text, int x, int y, int cx, bool first)
{
    // The choice on "first" makes the style a run-time value, and a signed value may not be
    // narrowed implicitly inside braces; hence the cast to DWORD.
    return {id,   WC_BUTTON,
            text, x,
            y,    cx,
            10,   static_cast<DWORD>(WS_VISIBLE | BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0)),
            0};
}
// One line of text only, as the height is fixed at 10. Check boxes with a longer text are written
// out with BS_MULTILINE and a height of 18.
DialogItemTemplate Check(int id, const wchar_t* text, int x, int y, int cx)
{
    return {id, WC_BUTTON, text, x, y, cx, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0};
}
// A group box is just a frame with a heading. It does not own the controls drawn inside it, so
// moving a group means moving its contents separately, and it does not separate sets of radio
// buttons, as it has no WS_GROUP.
DialogItemTemplate Group(const wchar_t* text, int x, int y, int cx, int cy)
{
    return {IDC_STATIC, WC_BUTTON, text, x, y, cx, cy, WS_VISIBLE | BS_GROUPBOX, 0};
}
// A group whose heading is wider than the screen: the heading wraps above a plain frame.
void AddWrappedGroup(DialogTemplate& t, const wchar_t* text, int x, int y, int cx, int cy)
{
    // The height passed in covers heading and frame together. For y = 0 and cy = 62 the label
    // takes 0 to 16 and the frame 14 to 62, so the bottom edge is where a plain Group of the same
    // size would have it. Contents should start at about y + 20 to clear the two-line heading.
    t.items.push_back(Label(text, x + 2, y, cx - 4, 16));
    t.items.push_back(Group(L"", x, y + 14, cx, cy - 14));
}
// Reserves a bordered rectangle under a known id, used here for the map areas. The static control
// itself shows no text.
DialogItemTemplate Placeholder(int id, int x, int y, int cx, int cy)
{
    return {id, WC_STATIC, L"", x, y, cx, cy, WS_VISIBLE | WS_BORDER, 0};
}
// Gives the frame only; the caller adds the items. The height of 180 is the room below the command
// bar, so items are laid out between y = 0 and y = 180 as if the bar did not exist.
DialogTemplate FullScreen(const wchar_t* caption)
{
    DialogTemplate t;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 180;
    return t;
}
// The command bar covers the top of a full-screen dialog: its controls start below it.
DialogTemplate BelowCommandBar(DialogTemplate t)
{
    // The template is a copy, so the builder's result is not touched, but the loop has to take
    // each item by reference to change that copy. An item at y = 164 ends up at 180 and the dialog
    // grows from 180 to 196 units. A second pass would shift everything by another 16, so each
    // template goes through here once.
    for (DialogItemTemplate& item : t.items)
        item.y += 16;
    t.cy += 16;
    return t;
}
// Four buttons 37 wide with gaps of 2 fill the width from 2 to 156. Without refs the last place
// stays empty and the other three keep their positions. The row is 14 high, so y may be at most
// 166 in a full-screen dialog.
void AddBottomButtons(DialogTemplate& t, int y, bool refs = true)
{
    t.items.push_back(Button(IDC_LI_LOG, L"Log", 2, y, 37));
    t.items.push_back(Button(IDC_LI_FEATURE, L"Feature", 41, y, 37));
    t.items.push_back(Button(IDCANCEL, L"Cancel", 80, y, 37));
    if (refs)
        t.items.push_back(Button(IDC_LI_REFS, L"Refs", 119, y, 37));
}

// Manual Azimuth (2039) and Auto Azimuth (2044).
DialogTemplate AzimuthTemplate(bool autoAzimuth)
{
    // Both dialogs use the same control ids, so one handler can serve them; only the frames and
    // the vertical positions differ.
    DialogTemplate t =
        FullScreen(autoAzimuth ? L"Laser Input - Auto Azimuth" : L"Laser Input - Manual Azimuth");
    // Auto: distances and azimuth come from the shot; manual: the azimuth is typed.
    int y = 0;
    // Here y is the top of the first distance row inside the frame. It is 20 below a wrapped
    // heading and 10 below a single-line one, and the rows that follow are placed relative to it.
    if (autoAzimuth)
    {
        AddWrappedGroup(t, L"Trigger Laser Shot for Distance and Azimuth", 2, 0, 156, 62);
        y = 20;
    }
    else
    {
        t.items.push_back(Group(L"Trigger Laser Shot to Acquire Distance", 2, 0, 156, 40));
        y = 10;
    }
    t.items.push_back(Label(L"Horizontal Distance:", 6, y + 2, 76));
    t.items.push_back(Edit(IDC_LI_HORIZONTAL, 84, y, 46));
    t.items.push_back(Label(L"", 132, y + 2, 24, 10, IDC_LI_UNIT1));
    t.items.push_back(Label(L"Vertical Distance:", 6, y + 16, 76));
    t.items.push_back(Edit(IDC_LI_VERTICAL, 84, y + 14, 46));
    t.items.push_back(Label(L"", 132, y + 16, 24, 10, IDC_LI_UNIT2));
    // The azimuth belongs to a different frame in each variant, so its row is worked out
    // separately. Auto: y + 28 = 48, the third row of the frame that ends at 62. Manual: 62, below
    // the wrapped heading that starts at 42, with the target height at 76 in the same frame.
    int azimuthY = 0, heightY = 0;
    if (autoAzimuth)
    {
        azimuthY = y + 28;
        t.items.push_back(Group(L"Enter Target Height via Keyboard", 2, 64, 156, 26));
        heightY = 75;
    }
    else
    {
        AddWrappedGroup(t, L"Enter Azimuth, Target Height via Keyboard", 2, 42, 156, 50);
        azimuthY = 62;
        heightY = 76;
    }
    t.items.push_back(Label(autoAzimuth ? L"Azimuth:" : L"Azimuth :", 6, azimuthY + 2, 76));
    t.items.push_back(Edit(IDC_LI_AZIMUTH, 84, azimuthY, 46));
    t.items.push_back(Label(L"", 132, azimuthY + 2, 24, 10, IDC_LI_ANGLE_UNIT));
    t.items.push_back(Label(autoAzimuth ? L"Target Height:" : L"Target Height: ", 6, heightY + 2, 76));
    t.items.push_back(Edit(IDC_LI_TARGET_HEIGHT, 84, heightY, 46));
    t.items.push_back(Label(L"", 132, heightY + 2, 24, 10, IDC_LI_UNIT3));
    // From here on both variants agree again: the frames above end at 90 or 92, which leaves the
    // fixed position 94 free for either.
    t.items.push_back(Group(L"Direction", 2, 94, 156, 24));
    t.items.push_back(Radio(IDC_LI_FORESIGHT, L"Foresight", 8, 104, 64, true));
    t.items.push_back(Radio(IDC_LI_BACKSIGHT, L"Backsight", 80, 104, 64, false));
    t.items.push_back(Label(L"Tap 'Log' to log the new Point.", 4, 124, 152));
    AddBottomButtons(t, 138);
    return t;
}

// Walk Toward Azimuth (2042).
DialogTemplate WalkTowardTemplate()
{
    DialogTemplate t = FullScreen(L"Laser Input - Walk Toward Azimuth");
    // The azimuth value and UNKNOWN occupy the same rectangle, 84, 48, 46 by 10, and have separate
    // ids so that they can be shown in turn. Shown together they would be drawn over each other.
    // The azimuth is a label here, not an edit as in the dialogs where it is typed.
    t.items = {
        Label(L"Horizontal Distance:", 6, 6, 76),
        Edit(IDC_LI_HORIZONTAL, 84, 4, 46),
        Label(L"", 132, 6, 24, 10, IDC_LI_UNIT1),
        Label(L"Vertical Distance:", 6, 20, 76),
        Edit(IDC_LI_VERTICAL, 84, 18, 46),
        Label(L"", 132, 20, 24, 10, IDC_LI_UNIT2),
        Label(L"Target Height: ", 6, 34, 76),
        Edit(IDC_LI_TARGET_HEIGHT, 84, 32, 46),
        Label(L"", 132, 34, 24, 10, IDC_LI_UNIT3),
        Label(L"Azimuth:", 6, 48, 76),
        Label(L"0.00 deg", 84, 48, 46, 10, IDC_LI_AZIMUTH),
        Label(L"UNKNOWN", 84, 48, 46, 10, IDC_LI_UNKNOWN),
        Label(L"", 132, 48, 24, 10, IDC_LI_ANGLE_UNIT),
        Label(L"Walk 10-15 feet toward the point that you are mapping, then tap 'I'm Far Enough'", 6, 64, 150,
              30, IDC_LI_INSTRUCTION),
        Button(IDC_LI_FAR_ENOUGH, L"I'm Far Enough", 40, 98, 80),
        Label(L"Tap 'Log' to log the new Point.", 4, 120, 152),
    };
    AddBottomButtons(t, 134);
    return t;
}

// Range Triangulation (2040).
DialogTemplate TriangulationTemplate()
{
    DialogTemplate t = FullScreen(L"Laser Input - Range Triangulation");
    // The unit labels do not follow the numbers of the distances: the first distance has
    // IDC_LI_UNIT2 beside it, the second IDC_LI_TRI_UNIT3, and IDC_LI_UNIT3 belongs to the target
    // height as in the other laser dialogs. The Left button starts a new radio set; without that,
    // choosing Left or Right would clear the Occupy choice at the top.
    t.items = {
        Radio(IDC_LI_OCCUPY_REFERENCE, L"Occupy Reference", 2, 0, 80, true),
        Radio(IDC_LI_OCCUPY_TARGET, L"Occupy Target", 84, 0, 74, false),
        Group(L"Distance 1", 2, 11, 156, 59),
        Label(L"Trigger a shot to input the first distance:", 6, 19, 150, 16, IDC_LI_PROMPT1),
        Edit(IDC_LI_DISTANCE1, 6, 36, 50),
        Label(L"", 58, 38, 24, 10, IDC_LI_UNIT2),
        Button(IDC_LI_NEXT, L"Next", 118, 35, 36, 13),
        Label(L"Enter the height of the first target:", 6, 50, 98, 18),
        Edit(IDC_LI_TARGET_HEIGHT, 106, 52, 30),
        Label(L"", 138, 54, 18, 10, IDC_LI_UNIT3),
        Label(L"Tap 'Next' when the first distance is set to select the 2nd reference and distance.", 4, 71,
              152, 24),
        Group(L"Distance 2", 2, 94, 156, 66),
        Label(L"Trigger a shot to input the 2nd distance:", 6, 102, 150, 16, IDC_LI_PROMPT2),
        Edit(IDC_LI_DISTANCE2, 6, 118, 50),
        Label(L"", 58, 120, 24, 10, IDC_LI_TRI_UNIT3),
        Label(L"Looking from the 2nd ref. point to the 1st, is the solution to the right or left?", 6, 132,
              150, 16),
        Radio(IDC_LI_LEFT, L"Left", 10, 148, 40, true),
        Radio(IDC_LI_RIGHT, L"Right", 60, 148, 40, false),
    };
    AddBottomButtons(t, 162);
    return t;
}

// Auto Azimuth Continuous (2087).
DialogTemplate ContinuousTemplate()
{
    DialogTemplate t = FullScreen(L"Laser Input - Auto Azimuth Continuous");
    // The distances and the azimuth are labels here under the same ids that other laser dialogs
    // give to edit boxes, so code shared between them must not rely on edit messages. The bottom
    // row is made by hand because this dialog has neither Log nor Cancel. The line break in the
    // last button's text takes effect through BS_MULTILINE.
    t.items = {
        Group(L"Target Height", 2, 2, 76, 24),
        Edit(IDC_LI_TARGET_HEIGHT, 6, 11, 44),
        Label(L"", 52, 13, 24, 10, IDC_LI_UNIT3),
        Radio(IDC_LI_FORESIGHT, L"Foresight", 84, 5, 70, true),
        Radio(IDC_LI_BACKSIGHT, L"Backsight", 84, 16, 70, false),
        Group(L"Hor / Vert / Azim", 2, 28, 156, 22),
        Label(L"", 6, 37, 48, 10, IDC_LI_HORIZONTAL),
        Label(L"", 56, 37, 48, 10, IDC_LI_VERTICAL),
        Label(L"", 106, 37, 50, 10, IDC_LI_AZIMUTH),
        Placeholder(IDC_LI_MAP, 2, 52, 156, 106),
        Button(IDC_LI_FEATURE, L"Feature", 20, 161, 56, 16),
        {IDC_LI_DELETE_LAST_CONT, WC_BUTTON, L"Del\nLast", 84, 161, 56, 16,
         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0},
    };
    return t;
}

// Horizontal Angle (301).
DialogTemplate HorizontalAngleTemplate()
{
    DialogTemplate t = FullScreen(L"Laser Input - Horizontal Angle");
    // The wrapped group goes into the list first, so the remaining items have to be appended
    // below; assigning the list to t.items, as simpler templates do, would throw the group away.
    AddWrappedGroup(t, L"Trigger Laser Shot for Distance and Azimuth", 2, 0, 156, 76);
    // IDC_LI_BACKSIGHT is a push button in this dialog, while in the azimuth dialogs the same id
    // is a radio button. A handler shared between them has to know which dialog it serves before
    // it reads a check state. The label of the azimuth is too long to stand beside its edit, so it
    // gets a line of its own above it.
    const DialogItemTemplate items[] = {
        Label(L"Horizontal Distance:", 6, 22, 76),
        Edit(IDC_LI_HORIZONTAL, 84, 20, 46),
        Label(L"", 132, 22, 24, 10, IDC_LI_UNIT1),
        Label(L"Vertical Distance:", 6, 36, 76),
        Edit(IDC_LI_VERTICAL, 84, 34, 46),
        Label(L"", 132, 36, 24, 10, IDC_LI_UNIT2),
        Label(L"Azimuth angle from backsight to target:", 6, 49, 150),
        Edit(IDC_LI_AZIMUTH, 84, 60, 46),
        Label(L"", 132, 62, 24, 10, IDC_LI_ANGLE_UNIT),
        Group(L"Enter Target Height via Keyboard", 2, 78, 156, 26),
        Label(L"Target Height:", 6, 91, 76),
        Edit(IDC_LI_TARGET_HEIGHT, 84, 89, 46),
        Label(L"", 132, 91, 24, 10, IDC_LI_UNIT3),
        Label(L"Tap to change backsight point:", 6, 106, 100, 18),
        Button(IDC_LI_BACKSIGHT, L"Backsight", 110, 107, 48),
        Check(IDC_LI_AUTO_MULTIPLE, L"Auto Log Multiple", 6, 126, 86),
        Button(IDC_LI_DELETE_LAST, L"Delete Last", 96, 124, 62),
    };
    t.items.insert(t.items.end(), std::begin(items), std::end(items));
    AddBottomButtons(t, 144);
    return t;
}

// Set Backsight (304).
DialogTemplate SetBacksightTemplate()
{
    DialogTemplate t = FullScreen(L"Set Backsight");
    // The first part is assigned, then the wrapped group and the second part are appended. Keep
    // that order, since the assignment replaces whatever the list held before.
    t.items = {
        Label(L"Point instrument at backsight point to set backsight angle.", 4, 0, 152, 18),
        Group(L"Trigger Shot to Set Backsight Angle", 2, 20, 156, 26),
        Label(L"Backsight angle:", 6, 32, 70),
        Edit(IDC_LI_AZIMUTH, 78, 30, 50),
        Label(L"", 130, 32, 26, 10, IDC_LI_ANGLE_UNIT),
        Label(L"Without a backsight point selected from the map, the backsight direction is up on the map.",
              4, 50, 152, 26),
    };
    AddWrappedGroup(t, L"Select Backsight Point from Map (Optional)", 2, 78, 156, 78);
    // The buttons reading OK and Cancel have the ids IDC_LI_LOG and IDC_LI_CANCEL_CONT, not IDOK
    // and IDCANCEL. A handler for this dialog must look for those two commands; the standard ids
    // come only from the system's own keys and close button.
    const DialogItemTemplate items[] = {
        Label(L"Specify the backsight point from the map:", 6, 98, 148, 16),
        Button(IDC_BS_SELECT, L"Select Backsight", 40, 114, 80),
        Label(L"Backsight point selected?", 6, 131, 108),
        Label(L"", 116, 131, 36, 10, IDC_BS_SELECTED),
        Button(IDC_BS_CLEAR, L"Clear Backsight Point", 30, 142, 100, 13),
        Button(IDC_LI_LOG, L"OK", 30, 160, 44),
        Button(IDC_LI_CANCEL_CONT, L"Cancel", 86, 160, 44),
    };
    t.items.insert(t.items.end(), std::begin(items), std::end(items));
    return t;
}

// Select Reference Point (2045).
DialogTemplate SelectRefPointTemplate()
{
    DialogTemplate t = FullScreen(L"Select Reference Point");
    // The instructions end at y = 34, exactly where the map begins, and the four buttons of
    // different widths fill the bottom row from 1 to 158 with gaps of one unit. A longer text on
    // any of them means taking width from its neighbours.
    t.items = {
        Label(L"Tap once on the desired point to select it as the Reference Point, or tap 'Enter Coord.' to "
              L"manually enter the coordinates.",
              4, 0, 152, 34),
        Placeholder(IDC_LI_MAP, 2, 34, 156, 116),
        Label(L"Tap 'Continue' to confirm the selection.", 4, 152, 152),
        Button(IDC_RP_CONTINUE, L"Continue", 1, 164, 40),
        Button(IDC_RP_FEATURE, L"Feature", 42, 164, 35),
        Button(IDC_RP_ENTER_COORD, L"Enter Coord.", 78, 164, 49),
        Button(IDCANCEL, L"Cancel", 128, 164, 30),
    };
    return t;
}

// Reference Point Coordinates (300).
DialogTemplate RefPointCoordTemplate()
{
    DialogTemplate t = FullScreen(L"Reference Point Coordinates");
    // The three unit labels stand beside X, Y and Z in that order, so IDC_LI_UNIT3 is the unit of
    // Z here, not of a target height.
    t.items = {
        Group(L"Enter Coordinates for Reference Point", 2, 0, 156, 54),
        Label(L"X :", 8, 12, 20),
        Edit(IDC_RP_X, 30, 10, 90),
        Label(L"", 124, 12, 30, 10, IDC_LI_UNIT1),
        Label(L"Y :", 8, 26, 20),
        Edit(IDC_RP_Y, 30, 24, 90),
        Label(L"", 124, 26, 30, 10, IDC_LI_UNIT2),
        Label(L"Z :", 8, 40, 20),
        Edit(IDC_RP_Z, 30, 38, 90),
        Label(L"", 124, 40, 30, 10, IDC_LI_UNIT3),
    };
    AddWrappedGroup(t, L"Current Map Extent Min/Max Coordinates", 2, 58, 156, 66);
    // The extent is shown in labels and cannot be edited. The space of 110 units per value leaves
    // room for long projected coordinates. OK is written out instead of using Button because it
    // has to be the default button, the one that the Enter key presses.
    const DialogItemTemplate items[] = {
        Label(L"X Min:", 8, 78, 30),
        Label(L"", 40, 78, 110, 10, IDC_RP_XMIN),
        Label(L"X Max:", 8, 89, 30),
        Label(L"", 40, 89, 110, 10, IDC_RP_XMAX),
        Label(L"Y Min:", 8, 100, 30),
        Label(L"", 40, 100, 110, 10, IDC_RP_YMIN),
        Label(L"Y Max:", 8, 111, 30),
        Label(L"", 40, 111, 110, 10, IDC_RP_YMAX),
        {IDOK, WC_BUTTON, L"OK", 30, 130, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        Button(IDCANCEL, L"Cancel", 86, 130, 44),
    };
    t.items.insert(t.items.end(), std::begin(items), std::end(items));
    return t;
}

// Reference Point Display (2062).
DialogTemplate RefPointDisplayTemplate()
{
    DialogTemplate t = FullScreen(L"Reference Point Display");
    // The three squares of 10 by 10 in the key use the IDB_KEY constants as their control ids.
    // These values therefore have to differ from each other and from the other control ids of this
    // dialog.
    t.items = {
        Placeholder(IDC_LI_MAP, 2, 2, 156, 128),         Group(L"Key", 2, 132, 156, 44),
        Label(L"", 8, 142, 10, 10, IDB_KEY_REFERENCE1),  Label(L"First ref pt", 22, 143, 60),
        Label(L"", 84, 142, 10, 10, IDB_KEY_REFERENCE2), Label(L"Second ref pt", 98, 143, 58),
        Label(L"", 8, 158, 10, 10, IDB_KEY_LAST_POINT),  Label(L"Last logged pt", 22, 159, 70),
    };
    return t;
}

// GPS Reference Point (2043).
DialogTemplate GpsRefPointTemplate()
{
    DialogTemplate t = FullScreen(L"GPS Reference Point");
    // The captions have ids of their own, unlike ordinary captions, so that their text can be
    // replaced at run time along with the values. Lat, Long, Elev and Dev are the texts they start
    // with.
    t.items = {
        Label(L"Occupy the Reference Point and tap 'Record Reference Point'.", 4, 2, 152, 18),
        Placeholder(IDC_GR_MAP, 2, 22, 156, 74),
        Label(L"Lat:", 4, 100, 26, 10, IDC_GR_NORTH_CAPTION),
        Label(L"", 32, 100, 70, 10, IDC_GR_NORTH),
        Label(L"Long:", 4, 111, 26, 10, IDC_GR_EAST_CAPTION),
        Label(L"", 32, 111, 70, 10, IDC_GR_EAST),
        Label(L"Elev:", 4, 122, 26, 10, IDC_GR_ELEV_CAPTION),
        Label(L"", 32, 122, 70, 10, IDC_GR_ELEV),
        Label(L"Dev:", 104, 100, 18, 10, IDC_GR_DEV_CAPTION),
        Label(L"", 122, 100, 36, 10, IDC_GR_DEV),
        Label(L"", 104, 111, 54, 10, IDC_GR_COUNT),
        Label(L"", 4, 134, 152, 10, IDC_GR_STATUS),
        Button(IDC_GR_RECORD, L"Record Reference Point", 20, 148, 120, 16),
    };
    return t;
}

// Height of Object (151) with its pages (153 two shots, 152 three distances) and Example (147).
DialogTemplate HeightTemplate()
{
    DialogTemplate t = FullScreen(L"Height of Object");
    // SOLVE and the result stand on the parent dialog below the tabs, so they stay in view
    // whichever page is chosen. The tab control ends at 154 and the button starts at 160. The
    // pages that go into it are at most 150 by 112.
    t.items = {
        Label(L"Use the MANUAL tab below if you can't connect your laser to your Windows CE device.", 4, 0,
              152, 26),
        {IDC_HT_TABS, WC_TABCONTROL, L"", 2, 26, 156, 128, WS_VISIBLE | WS_TABSTOP, 0},
        Button(IDC_HT_SOLVE, L"SOLVE >", 4, 160, 50),
        Label(L"Height: ", 60, 163, 30),
        Label(L"", 90, 163, 66, 10, IDC_HT_HEIGHT),
    };
    return t;
}
// The page holds only the two shots; solving is done with the button of the parent dialog, which
// the last label refers to.
DialogTemplate HeightShotsTemplate()
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 100;
    t.items = {
        Label(L"Aim laser at top of object and tap: ", 4, 8, 92, 20),
        Button(IDC_HT_SHOT1, L"Shot 1...", 98, 8, 48),
        Label(L"Aim laser at bottom of object and tap: ", 4, 36, 92, 20),
        Button(IDC_HT_SHOT2, L"Shot 2...", 98, 36, 48),
        Label(L"(Tap 'Solve' below when finished)", 4, 70, 142),
    };
    return t;
}
DialogTemplate HeightDistancesTemplate()
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 112;
    // The unit labels start as "ft" and have ids so that another unit can replace it. The three
    // rows end at y = 48, inside the frame that runs from 2 to 52; a further row would need a
    // taller frame and would push the notes down. The page is full: its last button ends at 112,
    // the page height.
    t.items = {
        Label(L"Top distance:", 6, 6, 82),
        Edit(IDC_HT_TOP, 88, 4, 36),
        Label(L"ft", 126, 6, 20, 10, IDC_HT_UNIT_TOP),
        Label(L"Straight ahead distance (HD):", 6, 18, 80, 17),
        Edit(IDC_HT_STRAIGHT, 88, 20, 36),
        Label(L"ft", 126, 22, 20, 10, IDC_HT_UNIT_STRAIGHT),
        Label(L"Bottom distance:", 6, 38, 82),
        Edit(IDC_HT_BOTTOM, 88, 36, 36),
        Label(L"ft", 126, 38, 20, 10, IDC_HT_UNIT_BOTTOM),
        Label(L"Make sure your laser is set to display slope distances (SD).", 4, 54, 142, 18),
        Label(L"A value may be typed in metres with the suffix m even when the settings are in feet (e.g. "
              L"5.34m).",
              4, 72, 142, 26),
        Button(IDC_HT_EXAMPLE, L"Example...", 96, 98, 50),
        // The frame line goes last: it lies below the distances it frames.
        {IDC_HT_FRAME, WC_STATIC, L"", 2, 2, 146, 50, WS_VISIBLE | SS_BLACKFRAME, 0},
    };
    return t;
}
// The layout already leaves 18 units at the top for the bar, with the picture filling 2 to 98
// across and 18 to 98 down. That is why it is registered without BelowCommandBar, which would add
// a second gap.
DialogTemplate ExampleTemplate()
{
    DialogTemplate t;
    t.caption = L"Example";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The picture lies below the command bar.
    t.cx = 100;
    t.cy = 100;
    t.items = {{IDC_HT_PICTURE, WC_STATIC, L"", 2, 18, 96, 80, WS_VISIBLE, 0}};
    return t;
}

// Gps Cursor Settings (2115).
DialogTemplate GpsCursorTemplate()
{
    DialogTemplate t = FullScreen(L"Gps Cursor Settings");
    // An owner-drawn button is not painted by the system: the dialog has to draw it on
    // WM_DRAWITEM, which allows it to show the chosen colour. The navigation check box needs two
    // lines, so it is written out with BS_MULTILINE instead of using Check. In a combo box the
    // height, 80 here, includes the list when dropped down; the closed box is only one line high.
    t.items = {
        {IDC_GC_COLOUR, WC_BUTTON, L"Color", 4, 2, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_GC_NAVIGATION, WC_BUTTON, L"Use settings below for Navigation Cursor", 4, 18, 154, 18,
         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0},
        Label(L"Show: ", 4, 36, 28),
        Radio(IDC_GC_CROSSHAIRS, L"Crosshairs", 34, 36, 60, true),
        Radio(IDC_GC_CIRCLE, L"Circle", 100, 36, 50, false),
        Group(L"Size", 2, 50, 156, 76),
        Label(L"Fixed Size: ", 8, 63, 46),
        Edit(IDC_GC_SIZE, 56, 61, 30),
        Label(L"pixels", 90, 63, 40),
        Check(IDC_GC_VARIABLE, L"Variable", 8, 80, 60),
        Edit(IDC_GC_RADIUS, 20, 94, 40),
        Label(L"radius", 64, 96, 30),
        Label(L"", 96, 96, 30, 10, IDC_GC_UNITS),
        Label(L"Max pixels:", 20, 110, 46),
        {IDC_GC_MAX_PIXELS, WC_COMBOBOX, L"", 68, 108, 40, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    };
    return t;
}

// Gps Track Settings (406).
DialogTemplate GpsTrackTemplate()
{
    DialogTemplate t = FullScreen(L"Gps Track Settings");
    // The sentence about stored points is put together from separate labels, so that the two
    // numbers can be updated through their ids without touching the words. "num" is only the text
    // they start with. The first number has 22 units of width before the word "of" and the second
    // has 26.
    t.items = {
        {IDC_GT_COLOUR, WC_BUTTON, L"Color", 4, 2, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        Radio(IDC_GT_POINTS, L"Points", 4, 22, 44, true),
        Radio(IDC_GT_LINES, L"Lines", 54, 22, 44, false),
        Radio(IDC_GT_BOTH, L"Both", 104, 22, 44, false),
        Label(L"Interval (secs) ", 4, 40, 60),
        Edit(IDC_GT_INTERVAL, 66, 38, 50),
        Button(IDC_GT_CLEAR, L"Clear Track", 4, 58, 60),
        Label(L"Storing ", 4, 80, 30),
        Label(L"num", 34, 80, 22, 10, IDC_GT_STORED),
        Label(L"of", 56, 80, 10),
        Label(L"num", 68, 80, 26, 10, IDC_GT_MAXIMUM),
        Label(L"maximum points.", 4, 90, 80),
        {IDC_GT_MONITOR, WC_BUTTON, L"Store points even when not displayed.", 4, 100, 154, 18,
         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0},
    };
    return t;
}

// Satellite Signal (226): the bars on the left, the sky plot on the right (the full-screen dialog
// is narrower than the template's 211 units, so each gets half of it).
DialogTemplate SatelliteSignalTemplate()
{
    DialogTemplate t = FullScreen(L"Satellite Signal");
    // Both areas are static controls without text or border, and their ids are what the drawing
    // code finds them by. The bars take 0 to 79 and the plot 81 to 158, so neither covers the
    // other.
    t.items = {
        {IDC_SS_BARS, WC_STATIC, L"", 0, 1, 79, 85, WS_VISIBLE, 0},
        {IDC_SS_SKYPLOT, WC_STATIC, L"", 81, 1, 77, 85, WS_VISIBLE, 0},
    };
    return t;
}

// The GPS dialog (219) and its pages.
DialogTemplate GpsDialogTemplate()
{
    DialogTemplate t = FullScreen(L"GPS");
    // The tab control is the only item; the contents come from the separate page templates. Its
    // 156 by 150 units leave room for the tabs above a page of 150 by 130, the size set in
    // GpsPage.
    t.items = {{IDC_GP_TABS, WC_TABCONTROL, L"", 2, 0, 156, 150, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}
// Common frame of the pages in the GPS dialog. Items are placed relative to the page, and since
// pages are not shifted for the command bar, they have to end by y = 130. The list is taken by
// value and moved into the template, so a caller can pass either a braced list or a vector it has
// built.
DialogTemplate GpsPage(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT;
    t.cx = 150;
    t.cy = 130;
    t.items = std::move(items);
    return t;
}
DialogTemplate GpsMaskPage()
{
    // The "..." texts on this and the other GPS pages stand in the value labels until a real value
    // is set through their ids.
    return GpsPage({
        Label(L"Elevation mask (degrees above the horizon):", 4, 6, 140, 18),
        Edit(IDC_GP_MASK, 4, 26, 40),
        Button(IDC_GP_SET_MASK, L"Set Elevation Mask", 50, 25, 90),
        Label(L"Current mask:", 4, 48, 60),
        Label(L"...", 66, 48, 40, 10, IDC_GP_CURRENT_MASK),
    });
}
DialogTemplate GpsSettingsPage()
{
    const struct
    {
        const wchar_t* name;
        int id;
    } rows[] = {{L"Position mode (PMD):", IDC_GP_PMD},     {L"Antenna height, m (ALT):", IDC_GP_ALT},
                {L"PDOP mask (PDP):", IDC_GP_PDP},         {L"HDOP mask (HDP):", IDC_GP_HDP},
                {L"VDOP mask (VDP):", IDC_GP_VDP},         {L"Elevation mask (PEM):", IDC_GP_PEM},
                {L"Save at power off (SAV):", IDC_GP_SAV}, {L"Message interval, s (PER):", IDC_GP_PER}};
    std::vector<DialogItemTemplate> items;
    int y = 4;
    for (const auto& row : rows)
    {
        items.push_back(Label(row.name, 4, y, 100));
        items.push_back(Label(L"...", 106, y, 40, 10, row.id));
        y += 13;
    }
    return GpsPage(items);
}
DialogTemplate GpsNmeaPage()
{
    const struct
    {
        const wchar_t* name;
        int id;
    } rows[] = {{L"GGA", IDC_GP_GGA}, {L"GSA", IDC_GP_GSA}, {L"ZDA", IDC_GP_ZDA}, {L"GLL", IDC_GP_GLL},
                {L"VTG", IDC_GP_VTG}, {L"SAT", IDC_GP_SAT}, {L"GSV", IDC_GP_GSV}};
    std::vector<DialogItemTemplate> items;
    int y = 4;
    for (const auto& row : rows)
    {
        items.push_back(Label(row.name, 10, y, 30));
        items.push_back(Label(L"...", 44, y, 30, 10, row.id));
        y += 12;
    }
    items.push_back(Button(IDC_GP_DEFAULTS, L"Defaults", 90, 10, 50));
    items.push_back(Button(IDC_GP_MINIMAL, L"Minimal", 90, 30, 50));
    return GpsPage(items);
}
DialogTemplate GpsResetPage()
{
    return GpsPage({
        Button(IDC_GP_RESTART, L"Restart", 40, 10, 70),
        Button(IDC_GP_RESET, L"Reset", 40, 32, 70),
        Button(IDC_GP_COM_VIEW, L"COM View", 40, 54, 70),
    });
}
DialogTemplate GpsStatsPage()
{
    const struct
    {
        const wchar_t* name;
        int id;
    } rows[] = {{L"Total number of ASCII messages :", IDC_GP_SENTENCES},
                {L"Total number of bad ASCII messages:", IDC_GP_BAD_SENTENCES},
                {L"Total number of raw data messages:", IDC_GP_RAW},
                {L"Total number of bad raw data messages:", IDC_GP_BAD_RAW},
                {L"Total number of buffer overflows:", IDC_GP_OVERFLOWS}};
    std::vector<DialogItemTemplate> items;
    int y = 4;
    for (const auto& row : rows)
    {
        items.push_back(Label(row.name, 4, y, 110, 18));
        items.push_back(Label(L"0", 116, y, 30, 10, row.id));
        y += 20;
    }
    items.push_back(Button(IDC_GP_UPDATE, L"Update", 50, y + 2, 50));
    return GpsPage(items);
}

// Send/Receive data via GPS COM port (220).
DialogTemplate GpsPortTemplate()
{
    DialogTemplate t = FullScreen(L"Send/Receive data via GPS COM port");
    // Send is the default button, so Enter in the text box above sends the line. The large box is
    // written out because Edit makes a single line: it needs ES_MULTILINE with a scroll bar, and
    // ES_READONLY keeps the user from typing into it while the program can still set its text. The
    // IDC_GC_ prefix is shared with the cursor settings, so a new id should be checked against
    // both.
    t.items = {
        Edit(IDC_GC_SEND_TEXT, 2, 0, 114),
        {IDC_GC_SEND, WC_BUTTON, L"Send", 120, 0, 38, 13, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        Button(IDC_GC_CAPTURE, L"Capture", 2, 16, 38, 13),
        Button(IDC_GC_STOP, L"Stop", 41, 16, 38, 13),
        Button(IDC_GC_VIEW, L"View", 80, 16, 38, 13),
        Button(IDC_GC_CLEAR, L"Clear", 119, 16, 39, 13),
        Button(IDC_GC_SAVE, L"Save", 2, 32, 38, 13),
        Label(L"0", 50, 34, 40, 10, IDC_GC_COUNT),
        Label(L"chars", 92, 34, 30),
        {IDC_GC_TEXT, WC_EDIT, L"", 2, 48, 156, 128,
         WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0},
    };
    return t;
}

// Beacon page (223).
DialogTemplate GpsBeaconPage()
{
    // With CBS_DROPDOWNLIST the user can only pick an entry, not type one. The heights of 80 and
    // 60 count the dropped-down list, which may cover the rows below while it is open.
    const DWORD combo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    // The upper part holds the choices and the lower part the readings. The names are close:
    // IDC_BC_FREQUENCY_LIST is the combo box with the frequencies to choose from, IDC_BC_FREQUENCY
    // the label with the current one, and the same goes for the two rate ids.
    return GpsPage({
        Radio(IDC_BC_AUTO, L"Auto", 4, 4, 40, true),
        Radio(IDC_BC_MANUAL, L"Manual", 50, 4, 50, false),
        Label(L"Station:", 4, 18, 46),
        {IDC_BC_STATIONS, WC_COMBOBOX, L"", 52, 16, 94, 80, combo, 0},
        Label(L"Freq. (kHz):", 4, 33, 47),
        {IDC_BC_FREQUENCY_LIST, WC_COMBOBOX, L"", 52, 31, 48, 80, combo, 0},
        Label(L"MSK (bps):", 4, 48, 47),
        {IDC_BC_RATE_LIST, WC_COMBOBOX, L"", 52, 46, 48, 60, combo, 0},
        Button(IDC_BC_APPLY, L"Apply", 104, 31, 42),
        Label(L"Frequency (kHz):", 4, 66, 70),
        Label(L"...", 80, 66, 60, 10, IDC_BC_FREQUENCY),
        Label(L"SNR (dB):", 4, 78, 70),
        Label(L"...", 80, 78, 60, 10, IDC_BC_SNR),
        Label(L"Strength (dBuV/m):", 4, 90, 74),
        Label(L"...", 80, 90, 60, 10, IDC_BC_STRENGTH),
        Label(L"MSK rate (bps):", 4, 102, 70),
        Label(L"...", 80, 102, 60, 10, IDC_BC_RATE),
        Label(L"Mode:", 4, 114, 70),
        Label(L"...", 80, 114, 60, 10, IDC_BC_MODE),
    });
}

// RTK page (2105).
DialogTemplate GpsRtkPage()
{
    return GpsPage({
        Button(IDC_RTK_SETTINGS, L"RTK Receiver Settings...", 20, 8, 110),
        Button(IDC_RTK_STATUS, L"Receiver Status...", 20, 28, 110),
        Button(IDC_RTK_BASE, L"Base Setup...", 20, 48, 110),
        Button(IDC_RTK_ROVER, L"Rover Setup...", 20, 68, 110),
        Button(IDC_RTK_VERTICAL, L"Vertical Projection...", 20, 88, 110),
    });
}

// DGPS switch page (2114) and WAAS information page (2086).
DialogTemplate GpsDgpsSwitchPage()
{
    return GpsPage({
        Button(IDC_DG_NO_DGPS, L"Set No DGPS", 30, 20, 90),
        Button(IDC_DG_WAAS, L"Set WAAS", 30, 44, 90),
    });
}
DialogTemplate GpsWaasPage()
{
    // Each value starts at x = 70, clear of its caption, which ends at 64. The text ".." holds the
    // place until the value is set.
    return GpsPage({
        Label(L"PRN:", 4, 10, 60),
        Label(L"..", 70, 10, 60, 10, IDC_WA_PRN),
        Label(L"Bit error rate:", 4, 26, 60),
        Label(L"..", 70, 26, 60, 10, IDC_WA_BER),
    });
}

// Canadian DGPS page (512): the frequency in use, a new one to send, and the known frequencies.
DialogTemplate GpsCdgpsPage()
{
    // The table of known frequencies is plain text without ids of its own, so the program cannot
    // select from it or update it; a change to the table is made here. Only the current frequency,
    // the edit box and the button can be addressed from code.
    return GpsPage({
        Label(L"Current Freq.:", 4, 6, 56),
        Label(L"...", 62, 6, 84, 10, IDC_CD_CURRENT),
        Label(L"New Freq.:", 4, 22, 56),
        Edit(IDC_CD_FREQUENCY, 62, 20, 84),
        Button(IDC_CD_CHANGE, L"Change Freqency", 62, 36, 84),
        Label(L"Known Freq. Table (10/2005)", 4, 58, 142),
        Label(L"East", 8, 72, 70),
        Label(L"1547.646", 84, 72, 60),
        Label(L"East-Central", 8, 84, 70),
        Label(L"1557.897", 84, 84, 60),
        Label(L"West-Central", 8, 96, 70),
        Label(L"1557.571", 84, 96, 60),
        Label(L"West", 8, 108, 70),
        Label(L"1547.547", 84, 108, 60),
    });
}

// OmniStar page (2085).
DialogTemplate GpsOmniStarPage()
{
    // The vector is kept as a variable, not passed straight to GpsPage, because the rows from the
    // table below are added to it.
    std::vector<DialogItemTemplate> items = {
        Radio(IDC_OS_AUTO, L"Auto", 4, 2, 36, true),
        Radio(IDC_OS_MANUAL, L"Manual", 42, 2, 44, false),
        Button(IDC_OS_APPLY, L"Apply", 104, 1, 42, 12),
        {IDC_OS_AREAS, WC_COMBOBOX, L"", 4, 14, 142, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
    };
    const struct
    {
        const wchar_t* name;
        int id;
        // "label" is the width of the caption and therefore also the distance from x to the value,
        // while cx and cy are the size of the value alone. For the Mode row the caption takes 84
        // to 108 and the value 108 to 146. Values with cy = 20 have room for two lines, so the
        // next row down starts 22 units lower instead of 11.
        int x, y, label, cx, cy;
    } rows[] = {{L"Unit #: ", IDC_OS_UNIT, 4, 30, 30, 44, 10},
                {L"Mode:", IDC_OS_MODE, 84, 30, 24, 38, 10},
                {L"Active:", IDC_OS_STATES, 4, 41, 30, 46, 20},
                {L"to", IDC_OS_DATES, 84, 41, 12, 50, 20},
                {L"SS : ", IDC_OS_STRENGTH, 4, 63, 30, 46, 10},
                {L"Err Rate:", IDC_OS_ERROR_RATE, 84, 63, 36, 26, 10},
                {L"Frequency: ", IDC_OS_FREQUENCY, 4, 74, 46, 96, 10},
                {L"Sat Name: ", IDC_OS_SAT_NAME, 4, 85, 46, 96, 10},
                {L"Position:", IDC_OS_AZIMUTH, 4, 96, 46, 40, 10},
                {L"", IDC_OS_ELEVATION, 94, 96, 0, 50, 10},
                {L"Lat:", IDC_OS_LATITUDE, 4, 107, 30, 44, 10},
                {L"Lon:", IDC_OS_LONGITUDE, 84, 107, 20, 40, 10},
                {L"Area:", IDC_OS_AREA, 4, 118, 30, 112, 10}};
    for (const auto& row : rows)
    {
        // A width of 0 means that the value has no caption. The elevation is such a row: its value
        // starts at x = 94, to the right of the azimuth value that ends at 90, so both stand
        // behind the one caption "Position:". Without this test an empty label of no width would
        // be added.
        if (row.label)
            items.push_back(Label(row.name, row.x, row.y, row.label));
        items.push_back(Label(L"..", row.x + row.label, row.y, row.cx, row.cy, row.id));
    }
    return GpsPage(items);
}

// DGPS mode page (2084).
DialogTemplate GpsDgpsModePage()
{
    // Only the first of the six buttons starts a set, so exactly these six exclude one another. A
    // new mode goes after the first button, with false as its last argument. The empty label at
    // the bottom has an id for a progress text.
    return GpsPage({
        Radio(IDC_DM_NONE, L"No DGPS", 10, 6, 80, true),
        Radio(IDC_DM_BEACON, L"Beacon", 10, 20, 80, false),
        Radio(IDC_DM_OMNISTAR, L"OmniStar", 10, 34, 80, false),
        Radio(IDC_DM_WAAS, L"WAAS", 10, 48, 80, false),
        Radio(IDC_DM_CDGPS, L"Canadian DGPS", 10, 62, 90, false),
        Radio(IDC_DM_OMNISTAR_VB, L"OmniStarVB", 10, 76, 80, false),
        Label(L"", 10, 96, 130, 10, IDC_DM_PROGRESS),
    });
}
} // namespace

void RegisterDevicesResources()
{
    // Makes repeated calls harmless: the templates are registered on the first call and later
    // calls return at once. The flag is set before the work starts, so a call arriving from within
    // the registration returns as well instead of starting over.
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterDevicesStrings();
    // The templates are built here, once, and not each time a dialog opens, so nothing that
    // changes later, such as the chosen units, can be reflected in them. Texts of that kind have
    // to be set on the controls after the dialog exists.
    RegisterDialogTemplate(IDD_WAIT_LASER_SHOT, WaitLaserShotTemplate());
    RegisterDialogTemplate(IDD_LASER_CONFIG, LaserConfigTemplate());
    RegisterDialogTemplate(IDD_LASER_GPS_OFFSET_PAGE, LaserPageTemplate(true));
    RegisterDialogTemplate(IDD_LASER_METHOD_PAGE, LaserPageTemplate(false));
    // From here on the rule is that a template begun with FullScreen is wrapped in BelowCommandBar
    // and others are not. Forgetting the wrap leaves the top 16 units of the controls under the
    // bar; wrapping a tab page moves its items down inside the tab for no reason.
    RegisterDialogTemplate(IDD_LASER_MANUAL_AZIMUTH, BelowCommandBar(AzimuthTemplate(false)));
    RegisterDialogTemplate(IDD_LASER_AUTO_AZIMUTH, BelowCommandBar(AzimuthTemplate(true)));
    RegisterDialogTemplate(IDD_LASER_WALK_TOWARD, BelowCommandBar(WalkTowardTemplate()));
    RegisterDialogTemplate(IDD_LASER_TRIANGULATION, BelowCommandBar(TriangulationTemplate()));
    RegisterDialogTemplate(IDD_LASER_AUTO_CONTINUOUS, BelowCommandBar(ContinuousTemplate()));
    RegisterDialogTemplate(IDD_LASER_HORIZONTAL_ANGLE, BelowCommandBar(HorizontalAngleTemplate()));
    RegisterDialogTemplate(IDD_SET_BACKSIGHT, BelowCommandBar(SetBacksightTemplate()));
    RegisterDialogTemplate(IDD_SELECT_REF_POINT, BelowCommandBar(SelectRefPointTemplate()));
    RegisterDialogTemplate(IDD_REF_POINT_COORD, BelowCommandBar(RefPointCoordTemplate()));
    RegisterDialogTemplate(IDD_REF_POINT_DISPLAY, BelowCommandBar(RefPointDisplayTemplate()));
    RegisterDialogTemplate(IDD_GPS_REF_POINT, BelowCommandBar(GpsRefPointTemplate()));
    RegisterDialogTemplate(IDD_HEIGHT, BelowCommandBar(HeightTemplate()));
    RegisterDialogTemplate(IDD_HEIGHT_SHOTS, HeightShotsTemplate());
    RegisterDialogTemplate(IDD_HEIGHT_DISTANCES, HeightDistancesTemplate());
    RegisterDialogTemplate(IDD_HEIGHT_EXAMPLE, ExampleTemplate());
    RegisterDialogTemplate(IDD_GPS_CURSOR, BelowCommandBar(GpsCursorTemplate()));
    RegisterDialogTemplate(IDD_GPS_TRACK, BelowCommandBar(GpsTrackTemplate()));
    RegisterDialogTemplate(IDD_SATELLITE_SIGNAL, BelowCommandBar(SatelliteSignalTemplate()));
    RegisterDialogTemplate(IDD_GPS_DIALOG, BelowCommandBar(GpsDialogTemplate()));
    // These pages fill the tabs of the GPS dialog. They are registered under ids of their own,
    // separate from the dialog, so each can be created on its own. The GPS port dialog among them
    // is a full-screen dialog and is shifted like the others.
    RegisterDialogTemplate(IDD_GPS_MASK_PAGE, GpsMaskPage());
    RegisterDialogTemplate(IDD_GPS_SETTINGS_PAGE, GpsSettingsPage());
    RegisterDialogTemplate(IDD_GPS_NMEA_PAGE, GpsNmeaPage());
    RegisterDialogTemplate(IDD_GPS_RESET_PAGE, GpsResetPage());
    RegisterDialogTemplate(IDD_GPS_STATS_PAGE, GpsStatsPage());
    RegisterDialogTemplate(IDD_GPS_PORT, BelowCommandBar(GpsPortTemplate()));
    RegisterDialogTemplate(IDD_GPS_BEACON_PAGE, GpsBeaconPage());
    RegisterDialogTemplate(IDD_GPS_RTK_PAGE, GpsRtkPage());
    RegisterDialogTemplate(IDD_GPS_DGPS_SWITCH_PAGE, GpsDgpsSwitchPage());
    RegisterDialogTemplate(IDD_GPS_WAAS_PAGE, GpsWaasPage());
    RegisterDialogTemplate(IDD_GPS_OMNISTAR_PAGE, GpsOmniStarPage());
    RegisterDialogTemplate(IDD_GPS_DGPS_MODE_PAGE, GpsDgpsModePage());
    RegisterDialogTemplate(IDD_GPS_CDGPS_PAGE, GpsCdgpsPage());
}
