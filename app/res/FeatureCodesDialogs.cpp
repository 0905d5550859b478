// Dialog templates and icons of the feature-code editor: Edit Feature Codes (its tree, buttons and
// the frame that holds the property panels), the six panels, Edit Feature and the Form Editor.
#include "res/DialogLayout.h"
#include "res/AttributesRes.h"
#include "res/FeatureCodesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

#include <map>
#include <mutex>
#include <utility>

// Has to stay outside the unnamed namespace below; declared in there, it would name a different
// function, private to this file, and the call would not reach the real one.
void RegisterFeatureCodesStrings();

namespace
{
// Leaves 195 - 18 = 177 units for the controls. A template whose lowest control ends at 177 or
// above is only shifted; one that reaches further down is pressed together.
constexpr int kBelowCommandBar = 18;
// A static control with no further style is left-aligned and wraps its text, which the long notes
// in the dialogs below depend on.
const DWORD kLabel = WS_VISIBLE;
// Keeps a value on one line: a long name is cut off at the edge of the control instead of wrapping
// out of its row, which is only 8 units high.
const DWORD kValue = WS_VISIBLE | SS_LEFTNOWORDWRAP;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// The dialog paints these buttons itself, so their rows carry an empty text.
const DWORD kIconButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
const DWORD kCombo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;

// For the top-level dialogs, whose tables are written as if the screen began at y = 0. The
// template is taken by value and moved on, so its items are not copied again.
DialogTemplate BelowCommandBar(DialogTemplate t)
{
    return MoveBelowCommandBar(std::move(t), kBelowCommandBar);
}

DialogTemplate EditFeatureCodesTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Feature Codes";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 180;
    // IDC_FC_FRAME marks the place for the property panels: it is 152 units wide and 66 high, a
    // panel 148 by 54. It ends lowest, at 113 + 66 = 179, which is more than 177, so the whole
    // table is pressed a little: the frame's top goes from 113 to 111 and, after the shift by 18,
    // to 129, and its bottom lands on 195. Labels that need no id of their own share -1.
    t.items = {
        {-1, WC_STATIC, L"Select item to edit:", 4, 2, 110, 9, kLabel, 0},
        {IDC_FC_TREE, WC_TREEVIEW, L"", 4, 12, 112, 72,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
             TVS_SHOWSELALWAYS,
         0},
        {IDC_FC_UP, WC_BUTTON, L"", 120, 12, 17, 18, kIconButton, 0},
        {IDC_FC_DOWN, WC_BUTTON, L"", 139, 12, 17, 18, kIconButton, 0},
        {IDC_FC_SAVE, WC_BUTTON, L"Save", 120, 36, 36, 14, kButton, 0},
        {IDC_FC_SAVE_AS, WC_BUTTON, L"Save As...", 120, 54, 36, 14, kButton, 0},
        {IDC_FC_NEW, WC_BUTTON, L"New...", 4, 88, 36, 14, kButton, 0},
        {IDC_FC_EDIT, WC_BUTTON, L"Edit...", 42, 88, 36, 14, kButton, 0},
        {IDC_FC_DELETE, WC_BUTTON, L"Delete", 80, 88, 36, 14, kButton, 0},
        {IDC_FC_FORM, WC_BUTTON, L"Form...", 118, 88, 38, 14, kButton, 0},
        {-1, WC_STATIC, L"Properties:", 4, 104, 60, 9, kLabel, 0},
        {IDC_FC_FRAME, WC_STATIC, L"", 4, 113, 152, 66, WS_VISIBLE | SS_BLACKFRAME, 0},
    };
    return t;
}

// Builds a property panel from the name and type rows that all panels show, followed by the rows
// of one kind. With an empty list it gives a panel of just those two rows, which is what the
// feature, menu and date panels use.
DialogTemplate PanelTemplate(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    // WS_CHILD lets the panel live inside another dialog, and DS_CONTROL lets Tab pass between the
    // controls of both. There is no caption, and WS_VISIBLE is not set here.
    t.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
    t.cx = 148;
    t.cy = 54;
    // These rows end at y = 17, so the rows passed in have to start at 18 or below, and they must
    // end within the panel's height of 54.
    t.items = {
        {-1, WC_STATIC, L"Name:", 2, 1, 30, 8, kLabel, 0},
        {IDC_PANEL_NAME, WC_STATIC, L"", 34, 1, 112, 8, kValue, 0},
        {-1, WC_STATIC, L"Type:", 2, 9, 30, 8, kLabel, 0},
        {IDC_PANEL_TYPE, WC_STATIC, L"", 34, 9, 112, 8, kValue, 0},
    };
    // Appended after the common rows, so the name and the type stay first.
    t.items.insert(t.items.end(), items.begin(), items.end());
    return t;
}

DialogTemplate TextPanelTemplate()
{
    // IDC_PANEL_LINK stands in the number panel too. Controls are looked up within their own
    // dialog, so the same id can serve both panels.
    return PanelTemplate({
        {-1, WC_STATIC, L"Max. Length:", 2, 18, 50, 8, kLabel, 0},
        {IDC_PANEL_MAX_LENGTH, WC_STATIC, L"", 54, 18, 92, 8, kValue, 0},
        {-1, WC_STATIC, L"Link:", 2, 26, 30, 8, kLabel, 0},
        {IDC_PANEL_LINK, WC_STATIC, L"", 34, 26, 112, 8, kValue, 0},
    });
}

DialogTemplate NumberPanelTemplate()
{
    // Two columns of label and value. The left pair runs from 2 to 74; the right one starts at 76
    // and ends at 118 + 28 = 146, which leaves the same margin of 2 units as on the left. The link
    // needs more width and has the last row to itself, ending at 43 + 8 = 51 of 54.
    return PanelTemplate({
        {-1, WC_STATIC, L"Minimum:", 2, 18, 38, 8, kLabel, 0},
        {IDC_PANEL_MIN, WC_STATIC, L"", 40, 18, 34, 8, kValue, 0},
        {-1, WC_STATIC, L"Maximum:", 76, 18, 42, 8, kLabel, 0},
        {IDC_PANEL_MAX, WC_STATIC, L"", 118, 18, 28, 8, kValue, 0},
        {-1, WC_STATIC, L"Default:", 2, 26, 38, 8, kLabel, 0},
        {IDC_PANEL_DEFAULT, WC_STATIC, L"", 40, 26, 34, 8, kValue, 0},
        {-1, WC_STATIC, L"Increment:", 76, 26, 42, 8, kLabel, 0},
        {IDC_PANEL_INCREMENT, WC_STATIC, L"", 118, 26, 28, 8, kValue, 0},
        {-1, WC_STATIC, L"Decimals:", 2, 34, 38, 8, kLabel, 0},
        {IDC_PANEL_DECIMALS, WC_STATIC, L"", 40, 34, 34, 8, kValue, 0},
        {-1, WC_STATIC, L"Units:", 76, 34, 42, 8, kLabel, 0},
        {IDC_PANEL_UNITS, WC_STATIC, L"", 118, 34, 28, 8, kValue, 0},
        {-1, WC_STATIC, L"Link:", 2, 43, 30, 8, kLabel, 0},
        {IDC_PANEL_LINK, WC_STATIC, L"", 34, 43, 112, 8, kValue, 0},
    });
}

DialogTemplate MenuItemPanelTemplate()
{
    // The label is wider than in the other panels, so its value starts at 74 but still ends at
    // 146.
    return PanelTemplate({
        {-1, WC_STATIC, L"Default Selection:", 2, 18, 70, 8, kLabel, 0},
        {IDC_PANEL_DEFAULT_SEL, WC_STATIC, L"", 74, 18, 72, 8, kValue, 0},
    });
}

DialogTemplate EditFeatureTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Feature";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 180;
    // The note at the bottom ends at 145 + 35 = 180, past the 177 units available, so every
    // control is scaled by 177/180 before the shift. The Add button, for instance, goes from 117
    // with height 14 to 133 with height 13. A combo box counts with its dropped list:
    // IDC_EF_ATTR_KIND reaches 102 + 60 = 162 in that reckoning, and a taller list could become
    // the lowest edge and press the dialog further.
    t.items = {
        {-1, WC_STATIC, L"Name:", 4, 4, 24, 9, kLabel, 0},
        {IDC_EF_NAME, WC_EDIT, L"", 30, 2, 88, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
        {IDC_EF_DISPLAY, WC_BUTTON, L"Display", 120, 1, 36, 14, kButton, 0},
        {-1, WC_STATIC, L"Type:", 4, 19, 24, 9, kLabel, 0},
        {IDC_EF_KIND, WC_COMBOBOX, L"", 30, 17, 60, 60, kCombo, 0},
        {IDC_EF_FRAME, WC_BUTTON, L"Attributes", 2, 31, 156, 112, WS_VISIBLE | BS_GROUPBOX, 0},
        {IDC_EF_LIST, WC_LISTBOX, L"", 6, 40, 96, 59,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
        {IDC_EF_UP, WC_BUTTON, L"", 106, 40, 24, 14, kIconButton, 0},
        {IDC_EF_DOWN, WC_BUTTON, L"", 132, 40, 24, 14, kIconButton, 0},
        {IDC_EF_EDIT, WC_BUTTON, L"", 106, 55, 24, 14, kIconButton, 0},
        {IDC_EF_LINK, WC_BUTTON, L"", 132, 55, 24, 14, kIconButton, 0},
        {IDC_EF_HYPERLINK, WC_BUTTON, L"", 106, 70, 24, 14, kIconButton, 0},
        {IDC_EF_SERIAL, WC_BUTTON, L"", 132, 70, 24, 14, kIconButton, 0},
        {IDC_EF_NMEA, WC_BUTTON, L"", 106, 85, 24, 14, kIconButton, 0},
        {-1, WC_STATIC, L"Type:", 6, 104, 24, 9, kLabel, 0},
        {IDC_EF_ATTR_KIND, WC_COMBOBOX, L"", 32, 102, 60, 60, kCombo, 0},
        {IDC_EF_THEMES, WC_BUTTON, L"Themes...", 96, 101, 58, 14, kButton, 0},
        {IDC_EF_ADD, WC_BUTTON, L"Add", 6, 117, 40, 14, kButton, 0},
        {IDC_EF_DEL, WC_BUTTON, L"Del", 50, 117, 40, 14, kButton, 0},
        {IDC_EF_FROM_TABLE, WC_BUTTON, L"From Table", 94, 117, 60, 14, kButton, 0},
        {-1, WC_STATIC, L"There must be at least one attribute.", 6, 133, 150, 9, kLabel, 0},
        {-1, WC_STATIC,
         L"Logged items keep the properties that were valid when the items were first logged. Changing the "
         L"properties now will affect future items only.",
         4, 145, 152, 35, kLabel, 0},
    };
    return t;
}

DialogTemplate EditThemesTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Themes";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 180;
    // The lowest control ends at 138 + 27 = 165, so this dialog is only shifted and the sizes here
    // are the final ones. LBS_NOTIFY makes the list report selection changes and double clicks to
    // the dialog.
    t.items = {
        {-1, WC_STATIC, L"Attributes that can be drawn by theme:", 4, 4, 152, 9, kLabel, 0},
        {IDC_ET_LIST, WC_LISTBOX, L"", 4, 15, 152, 100,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
        {IDC_ET_EDIT, WC_BUTTON, L"Edit Theme...", 4, 119, 74, 14, kButton, 0},
        {IDC_ET_DELETE, WC_BUTTON, L"Delete Theme", 82, 119, 74, 14, kButton, 0},
        {-1, WC_STATIC,
         L"A theme colours the logged features by the value of one attribute. Choose it under "
         L"Display, Thematic.",
         4, 138, 152, 27, kLabel, 0},
    };
    return t;
}

DialogTemplate FormEditorTemplate()
{
    DialogTemplate t;
    t.caption = L"Form Editor";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 180;
    // The buttons end at 163 + 14 = 177, exactly the room there is, so the table is shifted
    // without scaling and they finish at the screen's last unit, 195. One unit more would scale
    // all the controls, the frame included. The IDC_FE_ ids here belong to the form editor,
    // although the File Export dialog uses the same prefix. BS_DEFPUSHBUTTON makes Enter act as
    // OK.
    t.items = {
        {IDC_FE_FRAME, WC_STATIC, L"", 2, 2, 156, 130, WS_VISIBLE | SS_BLACKFRAME, 0},
        {-1, WC_STATIC,
         L"You can drag controls around and change their size. Double tap on the control to change its text "
         L"color.",
         4, 134, 152, 27, kLabel, 0},
        {IDOK, WC_BUTTON, L"OK", 4, 163, 48, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 56, 163, 48, 14, kButton, 0},
        {IDC_FE_RESET, WC_BUTTON, L"Reset", 108, 163, 48, 14, kButton, 0},
    };
    return t;
}

// 16 x 16 pictures, '.' transparent.
struct Picture
{
    // The key by which FeatureCodesIcon finds the picture; of two entries with the same id, the
    // second would never be used.
    UINT id;
    // String pointers, so the compiler does not check that a row has 16 characters, and a row left
    // out would be a null pointer for OrvaMakeIcon to read.
    const char* rows[16];
};

// Puts the braces of the array around the rows of one picture. It takes a variable number of
// arguments because the commas between the rows would otherwise count as separate macro
// parameters. It is needed for this table alone and is undefined after it.
#define ROWS16(...)                                                                                          \
    {                                                                                                        \
        __VA_ARGS__                                                                                          \
    }
// The order of the entries does not matter, as they are found by id. OrvaMakeIcon gives the
// letters their colours, so a new letter has to be one that it knows.
const Picture kPictures[] = {
    {IDI_FC_POINT, ROWS16("................", "................", "................", "................",
                          "......kkkk......", ".....kbbbbk.....", "....kbbbbbbk....", "....kbbbbbbk....",
                          "....kbbbbbbk....", "....kbbbbbbk....", ".....kbbbbk.....", "......kkkk......",
                          "................", "................", "................", "................")},
    {IDI_FC_LINE, ROWS16("................", ".............kk.", "............kkk.", "...........kkk..",
                         "..........kkk...", ".........kkk....", "........kkk.....", ".......kkk......",
                         "......kkk.......", ".....kkk........", "....kkk.........", "...kkk..........",
                         "..kkk...........", ".kkk............", ".kk.............", "................")},
    {IDI_FC_AREA, ROWS16("................", "................", "..kkkkkkkkkkkk..", "..kggggggggggk..",
                         "..kggggggggggk..", "..kggggggggggk..", "..kggggggggggk..", "..kggggggggggk..",
                         "..kggggggggggk..", "..kggggggggggk..", "..kggggggggggk..", "..kggggggggggk..",
                         "..kkkkkkkkkkkk..", "................", "................", "................")},
    {IDI_FC_TEXT, ROWS16("................", "................", "..kkkkkkkkkkkk..", "..kkkkkkkkkkkk..",
                         "..kk...kk...kk..", "......kk........", "......kk........", "......kk........",
                         "......kk........", "......kk........", "......kk........", "......kk........",
                         ".....kkkk.......", "................", "................", "................")},
    {IDI_FC_NUMBER, ROWS16("................", "................", "....bb....bb....", "....bb....bb....",
                           "..bbbbbbbbbbbb..", "..bbbbbbbbbbbb..", "....bb....bb....", "....bb....bb....",
                           "....bb....bb....", "..bbbbbbbbbbbb..", "..bbbbbbbbbbbb..", "....bb....bb....",
                           "....bb....bb....", "................", "................", "................")},
    {IDI_FC_MENU, ROWS16("................", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwddddddddwwwk.",
                         ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwddddddwwwwwk.",
                         ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwddddddddddwk.",
                         ".kwwwwwwwwwwwwk.", ".kkkkkkkkkkkkkk.", "................", "................")},
    {IDI_FC_DATE, ROWS16("................", "...k......k.....", ".kkkkkkkkkkkkkk.", ".krrrrrrrrrrrrk.",
                         ".kkkkkkkkkkkkkk.", ".kwwwwwwwwwwwwk.", ".kwdwwdwwdwwdwk.", ".kwwwwwwwwwwwwk.",
                         ".kwdwwdwwdwwdwk.", ".kwwwwwwwwwwwwk.", ".kwdwwdwwdwwdwk.", ".kwwwwwwwwwwwwk.",
                         ".kkkkkkkkkkkkkk.", "................", "................", "................")},
    {IDI_FC_ITEM_DEFAULT,
     ROWS16("................", "................", "................", ".......k........",
            "......kgk.......", ".....kgggk......", "....kgggggk.....", "...kgggggggk....",
            "....kgggggk.....", ".....kgggk......", "......kgk.......", ".......k........",
            "................", "................", "................", "................")},
    {IDI_FC_ITEM, ROWS16("................", "................", "................", "................",
                         "................", "......kkkk......", ".....kwwwwk.....", ".....kwwwwk.....",
                         ".....kwwwwk.....", ".....kwwwwk.....", "......kkkk......", "................",
                         "................", "................", "................", "................")},
    {IDI_FC_SPARE, ROWS16("................", "................", "................", "................",
                          "................", "................", "................", ".......kk.......",
                          ".......kk.......", "................", "................", "................",
                          "................", "................", "................", "................")},
    {IDI_FC_UP, ROWS16("................", ".......kk.......", "......kkkk......", ".....kkkkkk.....",
                       "....kkkkkkkk....", "...kkkkkkkkkk...", "..kkkkkkkkkkkk..", "......kkkk......",
                       "......kkkk......", "......kkkk......", "......kkkk......", "......kkkk......",
                       "......kkkk......", "......kkkk......", "................", "................")},
    {IDI_FC_DOWN, ROWS16("................", "................", "......kkkk......", "......kkkk......",
                         "......kkkk......", "......kkkk......", "......kkkk......", "......kkkk......",
                         "......kkkk......", "..kkkkkkkkkkkk..", "...kkkkkkkkkk...", "....kkkkkkkk....",
                         ".....kkkkkk.....", "......kkkk......", ".......kk.......", "................")},
    {IDI_FC_EDIT, ROWS16("................", "...........kk...", "..........kyyk..", ".........kyyyk...",
                         "........kyyyk....", ".......kyyyk.....", "......kyyyk......", ".....kyyyk.......",
                         "....kyyyk........", "...kwyyk.........", "...kwwk..........", "...kkk...........",
                         "................", "..kkkkkkkkkkkk..", "................", "................")},
    {IDI_FC_LINK, ROWS16("................", "....kkkkkkkk....", "...kwwwwwwwwk...", "...kkkkkkkkkk...",
                         "...kwwwwwwwwk...", "...kwwwwwwwwk...", "...kkkkkkkkkk...", "...kwwwwwwwwk...",
                         "...kwwwwwwwwk...", "...kkkkkkkkkk...", "...kwwwwwwwwk...", "...kwwwwwwwwk...",
                         "....kkkkkkkk....", "................", "................", "................")},
    {IDI_FC_HYPERLINK,
     ROWS16("................", "................", "................", "..bbbb....bbbb..",
            ".bb..bb..bb..bb.", ".b....b..b....b.", ".b...bbbbbb...b.", ".b....b..b....b.",
            ".bb..bb..bb..bb.", "..bbbb....bbbb..", "................", "................",
            "................", "................", "................", "................")},
    {IDI_FC_SERIAL, ROWS16("................", "................", ".kkkkkkkkkkkkkk.", ".kddddddddddddk.",
                           "..kdydydydydyk..", "..kdddddddddddk.", "...kdydydydyk...", "....kkkkkkkk....",
                           "................", ".......kk.......", ".......kk.......", ".......kk.......",
                           ".....kkkkkk.....", "................", "................", "................")},
    {IDI_FC_NMEA, ROWS16("................", "......kkkk......", "....kk.gg.kk....", "...k..gggg..k...",
                         "..k..gg..gg..k..", "..k.gg....gg.k..", ".k..g......g..k.", ".k..g..kk..g..k.",
                         ".k..g..kk..g..k.", ".k..g......g..k.", "..k.gg....gg.k..", "..k..gg..gg..k..",
                         "...k..gggg..k...", "....kk.gg.kk....", "......kkkk......", "................")},
};
#undef ROWS16

} // namespace

// Makes an icon the first time its id is asked for and returns the same handle from then on. The
// handle is shared by all callers, so none of them may destroy it: later calls would still hand it
// out.
HICON FeatureCodesIcon(UINT id)
{
    static std::mutex lock;
    // Lives until the program ends. The map holds plain handles and does not destroy the icons.
    static std::map<UINT, HICON> icons;
    // Held across both the search and the making of the icon; otherwise two threads asking for the
    // same new id could each make one, and one handle would be lost.
    std::lock_guard<std::mutex> guard(lock);
    // Uses find because icons[id] would add a null entry for an id it does not know, and the next
    // call would take that for a finished icon.
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    for (const Picture& p : kPictures)
        if (p.id == id)
            return icons[id] = OrvaMakeIcon(p.rows);
    // An id without a picture is not remembered, so asking again searches the table again and
    // gives null once more.
    return nullptr;
}

// May be called before each use of the editor's dialogs: the first call does the work and later
// ones return at once.
void RegisterFeatureCodesResources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call that came back here from one of the registrations
    // below would return instead of repeating them.
    done = true;
    RegisterAttributesResources();
    RegisterFeatureCodesStrings();
    // Only the four top-level dialogs go through BelowCommandBar. The panels are registered as
    // they are, since they sit in a frame that has already been moved down; shifting them too
    // would push their rows down a second time.
    RegisterDialogTemplate(IDD_EDIT_FEATURE_CODES, BelowCommandBar(EditFeatureCodesTemplate()));
    // The feature, menu and date panels have the same content but separate ids, so one of them can
    // be given rows of its own without touching the others.
    RegisterDialogTemplate(IDD_PANEL_FEATURE, PanelTemplate({}));
    RegisterDialogTemplate(IDD_PANEL_TEXT_ATTR, TextPanelTemplate());
    RegisterDialogTemplate(IDD_PANEL_NUMBER_ATTR, NumberPanelTemplate());
    RegisterDialogTemplate(IDD_PANEL_MENU_ATTR, PanelTemplate({}));
    RegisterDialogTemplate(IDD_PANEL_MENU_ITEM, MenuItemPanelTemplate());
    RegisterDialogTemplate(IDD_PANEL_DATE_ATTR, PanelTemplate({}));
    RegisterDialogTemplate(IDD_EDIT_FEATURE, BelowCommandBar(EditFeatureTemplate()));
    RegisterDialogTemplate(IDD_FORM_EDITOR, BelowCommandBar(FormEditorTemplate()));
    RegisterDialogTemplate(IDD_EDIT_THEMES, BelowCommandBar(EditThemesTemplate()));
}
