// Dialog templates of the basemap user interface.
#include "res/BasemapUiRes.h"
#include "res/DialogLayout.h"
#include "res/OrvaResources.h"

#include "ui/ControlDefs.h"
#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

#include <utility>

namespace
{
// Builds the dialog templates of the basemap's layer, theme, image, options and display windows in
// code. A small function per template fills a DialogTemplate with caption, size, style and a list
// of controls, written as id, class, text, x, y, width, height and style, measured in dialog
// units. The results are either captioned popups 156 units wide or, through Page, caption-less
// child pages meant to sit in a tab control. RegisterBasemapUiDialogs at the end calls these
// functions and files every result under its IDD id. The order of the items matters, because Tab
// and the grouping of radio buttons follow it.
constexpr DWORD kStatic = WS_VISIBLE | SS_LEFT;
// CBS_DROPDOWNLIST lets the user pick an entry but not type one. The height given for such a combo
// includes its opened list, so a combo of height 80 does not cover the controls placed below it
// while it is closed.
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
// The kind of a button (push, check, radio, group box, owner-drawn) is one value in the low bits
// of its style and not a set of flags. Two of these constants must therefore not be combined with
// each other; WS_GROUP or BS_MULTILINE can be added.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// With BS_OWNERDRAW the system paints nothing by itself: the dialog gets WM_DRAWITEM and has to
// draw the face, including any caption. An empty or a filled text in the template therefore does
// not decide what the user sees.
constexpr DWORD kOwnerButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
// BS_AUTOCHECKBOX flips its own mark on a tap, so a handler reads the new state and must not
// toggle it again.
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// The field, method, class count, ramp, symbol and size range of a layer's legend; the command
// bar takes the top of the window.
DialogTemplate LegendEditorTemplate()
{
    // DS_SETFONT in the style below ties the layout to the dialog's font: positions and sizes are
    // dialog units, which grow and shrink with its characters.
    DialogTemplate t;
    t.caption = L"Legend Editor";
    t.cx = 156;
    t.cy = 150;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // A label stands two units lower than the combo or ramp button beside it, for example 18
    // against 16 in the first row, so that their texts line up. Labels share IDC_STATIC and cannot
    // be told apart by id; the two kind fields start empty and have ids of their own so that they
    // can be filled. The lowest control ends at 128 + 16 = 144, inside the height of 150.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Field:", 4, 18, 40, 10, kStatic, 0},
        {IDC_LE_FIELD, WC_COMBOBOX, L"", 46, 16, 106, 80, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Type: ", 4, 31, 52, 10, kStatic, 0},
        {IDC_LE_FEATURE_KIND, WC_STATIC, L"", 58, 31, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Type: ", 100, 31, 22, 10, kStatic, 0},
        {IDC_LE_VALUE_KIND, WC_STATIC, L"", 122, 31, 32, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Method:", 4, 46, 40, 10, kStatic, 0},
        {IDC_LE_METHOD, WC_COMBOBOX, L"", 46, 44, 106, 60, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Classes:", 4, 61, 40, 10, kStatic, 0},
        {IDC_LE_CLASSES, WC_COMBOBOX, L"", 46, 59, 30, 80, kCombo, 0},
        {IDC_LE_STYLE, WC_BUTTON, L"Symb", 84, 58, 30, 14, kOwnerButton, 0},
        {IDC_STATIC, WC_STATIC, L"Colors:", 4, 78, 40, 10, kStatic, 0},
        {IDC_LE_RAMP, WC_BUTTON, L"", 46, 76, 106, 14, kOwnerButton, 0},
        {IDC_STATIC, WC_STATIC, L"Size:", 4, 96, 40, 10, kStatic, 0},
        {IDC_LE_SIZE_START, WC_COMBOBOX, L"", 46, 94, 30, 80, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"to", 80, 96, 10, 10, kStatic, 0},
        {IDC_LE_SIZE_END, WC_COMBOBOX, L"", 92, 94, 30, 80, kCombo, 0},
        {IDC_LE_RECOMPUTE, WC_BUTTON, L"Re-Compute at Load", 4, 112, 100, 10, kCheck, 0},
        {IDC_LE_COMPUTE, WC_BUTTON, L"Compute Classes", 4, 128, 80, 16, kButton, 0},
    };
    return t;
}

// Explains why no legend is shown and offers ways on. Skip has the standard id IDOK, while the two
// buttons above it use their own ids and do nothing until the dialog handles them. The buttons
// follow each other every 18 units, 14 for the button and 4 for the gap.
DialogTemplate LegendHelpTemplate()
{
    DialogTemplate t;
    t.caption = L"Legend Help";
    t.cx = 156;
    t.cy = 120;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
    t.items = {
        {IDC_STATIC, WC_STATIC,
         L"To display a legend, a layer must be active, have themes turned on, and be visible. The current "
         L"active layer has themes turned off.",
         6, 6, 144, 40, kStatic, 0},
        {IDC_LH_GO_TO_LAYERS, WC_BUTTON, L"Go to Map Layer Control", 6, 50, 144, 14, kButton, 0},
        {IDC_LH_TURN_ON, WC_BUTTON, L"Turn on themes and make visible", 6, 68, 144, 14, kButton, 0},
        {IDOK, WC_BUTTON, L"Skip", 6, 86, 144, 14, kButton, 0},
        {IDC_LH_DONT_SHOW, WC_BUTTON, L"Do not show this dialog again", 6, 104, 144, 10, kCheck, 0},
    };
    return t;
}
// The layer list over the whole width, and two rows of seven icon buttons below it.
DialogTemplate MapLayersTemplate()
{
    DialogTemplate t;
    t.caption = L"Map Layers";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // This assignment replaces the whole item list, so it has to come before the buttons are
    // appended. LVS_OWNERDRAWFIXED works in report view and leaves the painting of rows to the
    // dialog. LVS_SHOWSELALWAYS keeps the chosen layer marked after a tap on a button below has
    // taken the focus away from the list.
    t.items = {{IDC_ML_LIST, WC_LISTVIEW, L"", 2, 16, 152, 136,
                WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL |
                    LVS_SHOWSELALWAYS,
                0}};
    // The place of an id in this table is the place of its button on the screen, and also its turn
    // in the tab order: the upper row from left to right, then the lower one.
    static const int rows[2][7] = {
        {IDC_ML_HELP, IDC_ML_CONFIG, IDC_ML_ALL_PROPERTIES, IDC_ML_REMOVE_ALL, IDC_ML_DISPLAY_ALL, IDC_ML_INVERT,
         IDC_ML_ZOOM},
        {IDC_ML_UP, IDC_ML_DOWN, IDC_ML_ADD, IDC_ML_REMOVE, IDC_ML_LOAD, IDC_ML_PROPERTIES, IDC_ML_LEGEND}};
    // Buttons are 20 by 18 units on a grid of 22 by 20. IDC_ML_DOWN, at row 1 and column 1, lands
    // at x = 2 + 22 = 24 and y = 156 + 20 = 176. The last column ends at 154 and the second row at
    // 194, so an eighth column or a third row would not fit in 156 by 196.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 7; ++c)
            t.items.push_back({rows[r][c], WC_BUTTON, L"", 2 + c * 22, 156 + r * 20, 20, 18, kOwnerButton, 0});
    return t;
}

// The twelve buttons of the Map Layers dialog named.
DialogTemplate LayerHelpTemplate()
{
    DialogTemplate t;
    t.caption = L"Basemap Layer Help";
    t.cx = 156;
    t.cy = 186;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | DS_MODALFRAME;
    // The order is close to that of the Map Layers buttons but not the same: zoom comes last, and
    // the help and legend buttons have no entry. An index in this list can therefore not be used
    // as an index into the button table.
    static const wchar_t* const texts[12] = {
        L"Save/Load Config File", L"All layers properties", L"Remove all layers",
        L"Display all layers",    L"Invert displayed layers", L"Move layer up",
        L"Move layer down",       L"Add new layer",         L"Remove layer",
        L"Load/Unload layer to/from memory", L"Layer properties", L"Zoom to selected layer"};
    // Top of the current row; it moves on by the height of the row's text plus 3.
    int y = 4;
    // The first nine texts take 13 units each, so the one at index 9 starts at 4 + 9 * 13 = 121.
    // With its height of 19 it pushes the next to 143, and the last starts at 156. The test for 9
    // below is bound to the order of the texts and has to change along with it.
    for (int i = 0; i < 12; ++i)
    {
        // "Load/Unload layer to/from memory" takes two lines.
        const int height = i == 9 ? 19 : 10;
        // The icon fields take twelve consecutive ids from IDC_LHP_FIRST_ICON on, in the order of
        // the texts. These ids must stay free of other controls of this dialog.
        t.items.push_back({IDC_LHP_FIRST_ICON + i, WC_STATIC, L"", 4, y, 12, 12, kStatic, 0});
        // The text starts one unit lower than its 12-unit icon, which brings a 10-unit line to the
        // middle of it.
        t.items.push_back({IDC_STATIC, WC_STATIC, texts[i], 20, y + 1, 132, height, kStatic, 0});
        y += height + 3;
    }
    // After the loop y is 169, so the button spans 171 to 183 of the 186 units. Its x of 58
    // centres it: 58 + 40 / 2 is half of 156. Another text would need a taller dialog.
    t.items.push_back({IDOK, WC_BUTTON, L"OK", 58, y + 2, 40, 12, kButton, 0});
    return t;
}
// ES_AUTOHSCROLL lets the user type past the visible width of the box; without it, input would
// stop at the right edge.
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The class list above the fields of the selected class and the four class buttons.
DialogTemplate ThemeClassesTemplate()
{
    DialogTemplate t;
    t.caption = L"Theme Classes";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The list ends at 108 and the fields of the class begin right below it. Two edit boxes share
    // the Value row, IDC_TC_VALUE on the left and IDC_TC_HIGH on the right, with one label for
    // both. The four buttons are 34 wide and start every 38 units, from 4 to 118, so the row is
    // full at 152.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Field:", 4, 16, 24, 10, kStatic, 0},
        {IDC_TC_FIELD, WC_STATIC, L"", 30, 16, 60, 10, kStatic, 0},
        {IDC_TC_FEATURE, WC_STATIC, L"", 92, 16, 60, 10, kStatic, 0},
        {IDC_TC_LIST, WC_LISTVIEW, L"", 4, 28, 148, 80,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0},
        {IDC_STATIC, WC_STATIC, L"Classes:", 4, 111, 34, 10, kStatic, 0},
        {IDC_TC_COUNT, WC_STATIC, L"nnnn", 40, 111, 24, 10, kStatic, 0},
        {IDC_TC_PARTIAL, WC_BUTTON, L"Partial Match", 80, 110, 72, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Value:", 4, 126, 28, 10, kStatic, 0},
        {IDC_TC_VALUE, WC_EDIT, L"", 34, 124, 56, 12, kEdit, 0},
        {IDC_TC_HIGH, WC_EDIT, L"", 94, 124, 58, 12, kEdit, 0},
        {IDC_TC_COLOR, WC_BUTTON, L"Color", 4, 140, 40, 14, kOwnerButton, 0},
        {IDC_TC_STYLE, WC_BUTTON, L"Sym", 48, 140, 30, 14, kOwnerButton, 0},
        {IDC_STATIC, WC_STATIC, L"Size:", 82, 142, 20, 10, kStatic, 0},
        {IDC_TC_SIZE, WC_COMBOBOX, L"", 104, 140, 48, 80, kCombo, 0},
        {IDC_TC_NEW, WC_BUTTON, L"New", 4, 160, 34, 14, kButton, 0},
        {IDC_TC_DELETE, WC_BUTTON, L"Delete", 42, 160, 34, 14, kButton, 0},
        {IDC_TC_DELETE_ALL, WC_BUTTON, L"Del All", 80, 160, 34, 14, kButton, 0},
        {IDC_TC_UPDATE, WC_BUTTON, L"Update", 118, 160, 34, 14, kButton, 0},
    };
    return t;
}

// The classification settings of an attribute's theme.
DialogTemplate ThemeSettingsTemplate()
{
    DialogTemplate t;
    t.caption = L"Theme Settings";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Several check boxes also serve as the label of what follows them: Color, the "to" between
    // the two sizes, and Range before its two edit boxes. The box in front of the end colour has
    // no text at all. The template does not link a box to its fields, so enabling and disabling
    // them is up to the dialog.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Field:", 4, 18, 24, 10, kStatic, 0},
        {IDC_TS_FIELD, WC_COMBOBOX, L"", 30, 16, 122, 60, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Type: ", 4, 32, 22, 10, kStatic, 0},
        {IDC_TS_VALUE_KIND, WC_STATIC, L"", 26, 32, 34, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Feature Type: ", 60, 32, 60, 10, kStatic, 0},
        {IDC_TS_FEATURE_KIND, WC_STATIC, L"", 120, 32, 34, 10, kStatic, 0},
        {IDC_TS_USE_RAMP, WC_BUTTON, L"Color", 4, 46, 34, 10, kCheck, 0},
        {IDC_TS_START_COLOR, WC_BUTTON, L"", 40, 44, 30, 14, kOwnerButton, 0},
        {IDC_TS_END_COLOR_ON, WC_BUTTON, L"", 76, 46, 10, 10, kCheck, 0},
        {IDC_TS_END_COLOR, WC_BUTTON, L"", 88, 44, 30, 14, kOwnerButton, 0},
        {IDC_TS_STYLE, WC_BUTTON, L"Symb", 122, 44, 30, 14, kOwnerButton, 0},
        {IDC_STATIC, WC_STATIC, L"Size:", 4, 64, 20, 10, kStatic, 0},
        {IDC_TS_SIZE_START, WC_COMBOBOX, L"", 26, 62, 30, 80, kCombo, 0},
        {IDC_TS_VARY_SIZE, WC_BUTTON, L"to", 60, 64, 22, 10, kCheck, 0},
        {IDC_TS_SIZE_END, WC_COMBOBOX, L"", 84, 62, 30, 80, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Classes:", 4, 80, 34, 10, kStatic, 0},
        {IDC_TS_BREAKS, WC_COMBOBOX, L"", 40, 78, 30, 80, kCombo, 0},
        {IDC_TS_RANGE, WC_BUTTON, L"Range", 4, 96, 36, 10, kCheck, 0},
        {IDC_TS_MIN, WC_EDIT, L"", 42, 94, 50, 12, kEdit, 0},
        {IDC_TS_MAX, WC_EDIT, L"", 96, 94, 56, 12, kEdit, 0},
        {IDC_TS_RECOMPUTE, WC_BUTTON, L"Re-Compute at Load", 4, 112, 100, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Classes defined:", 4, 128, 76, 10, kStatic, 0},
        {IDC_TS_COUNT, WC_STATIC, L"nnnn", 80, 128, 30, 10, kStatic, 0},
        {IDC_TS_COMPUTE, WC_BUTTON, L"Compute Classes", 4, 142, 72, 14, kButton, 0},
        {IDC_TS_VIEW_EDIT, WC_BUTTON, L"View/Edit..", 80, 142, 72, 14, kButton, 0},
        {IDC_TS_IMPORT, WC_BUTTON, L"Import..", 4, 160, 72, 14, kButton, 0},
        {IDC_TS_EXPORT, WC_BUTTON, L"Export..", 80, 160, 72, 14, kButton, 0},
    };
    return t;
}
// The active layer with its label attribute, and the attribute list window's form and size.
DialogTemplate ActiveLayerTemplate()
{
    // The positions below begin at y = 14. The finished template goes through MoveBelowCommandBar
    // on return, so the items have to be complete by then; a control added later would miss that
    // step.
    DialogTemplate t;
    t.caption = L"Active Layer Selection";
    t.cx = 156;
    t.cy = 164;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Same value as kGroupBox, which is declared further down and so is not yet known here.
    const DWORD group = WS_VISIBLE | BS_GROUPBOX;
    // CBS_SORT puts the layers and attributes in alphabetical order, whatever order they are added
    // in. The index of an entry is thus not the index of the layer or attribute, and a selection
    // has to be traced back by its text or by data stored with the entry. The two lower combos
    // hold sizes and are left unsorted. BS_MULTILINE lets the long check box captions wrap within
    // their 18 units.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Active Layer", 2, 14, 152, 66, group, 0},
        {IDC_STATIC, WC_STATIC, L"Layer", 6, 26, 34, 10, kStatic, 0},
        {IDC_AL_LAYER, WC_COMBOBOX, L"", 42, 24, 108, 80, kCombo | CBS_SORT, 0},
        {IDC_STATIC, WC_STATIC, L"Attribute", 6, 42, 34, 10, kStatic, 0},
        {IDC_AL_ATTRIBUTE, WC_COMBOBOX, L"", 42, 40, 108, 80, kCombo | CBS_SORT, 0},
        {IDC_AL_FROM_MAP, WC_BUTTON, L"Select Active Layer from Map Object", 6, 58, 146, 18, kCheck | BS_MULTILINE,
         0},
        {IDC_AL_FLOATING, WC_BUTTON, L"Use floating dialog for full attribute list", 4, 84, 150, 18,
         kCheck | BS_MULTILINE, 0},
        {IDC_STATIC, WC_BUTTON, L"Attribute List Dialog Size", 2, 106, 152, 52, group, 0},
        {IDC_STATIC, WC_STATIC, L"Number of lines to display in attribute list:", 6, 116, 110, 18, kStatic, 0},
        {IDC_AL_LINES, WC_COMBOBOX, L"", 118, 116, 32, 80, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Width in characters of attribute list (approx):", 6, 136, 110, 18, kStatic, 0},
        {IDC_AL_WIDTH, WC_COMBOBOX, L"", 118, 136, 32, 80, kCombo, 0},
    };
    // The controls start below the command bar with its 24-pixel OK button.
    return MoveBelowCommandBar(std::move(t), 4);
}
// Every symbol icon in a list.
DialogTemplate SelectSymbolTemplate()
{
    DialogTemplate t;
    t.caption = L"Select Symbol";
    t.cx = 156;
    t.cy = 180;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Unlike the layer and class lists, this one is drawn by the control itself in small icon
    // view, which takes its pictures from an image list that has to be assigned at run time. The
    // static above it is 18 units high, enough for two lines of text.
    t.items = {
        {IDC_SS_TEXT, WC_STATIC, L"", 4, 16, 148, 18, kStatic, 0},
        {IDC_SS_SYMBOLS, WC_LISTVIEW, L"", 4, 36, 148, 140,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_SMALLICON | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0},
    };
    return t;
}
// The zoom buttons of the image dialogs, in a row below the preview.
void AddZoomButtons(DialogTemplate& t, int y)
{
    // The order of the ids is relied on outside: NavTilePreviewTemplate changes the last item
    // right after the call and expects it to be IDC_IMG_ONE_TO_ONE. The buttons stand at x = 4,
    // 26, 48 and 70 and end at 90, which leaves room for the arrow pad from 98 on. The function
    // appends, so the caller must have assigned its own items before.
    const int ids[4] = {IDC_IMG_ZOOM_IN, IDC_IMG_ZOOM_OUT, IDC_IMG_WHOLE, IDC_IMG_ONE_TO_ONE};
    for (int i = 0; i < 4; ++i)
        t.items.push_back({ids[i], WC_BUTTON, L"", 4 + i * 22, y, 20, 16, kOwnerButton, 0});
}

// The arrow pad of the preview dialogs, its top at y.
void AddArrowPad(DialogTemplate& t, int y, DWORD style)
{
    // The pad is a cross of 16 by 14 cells with an empty centre: up and down at x = 114, left at
    // 98 and right at 130, in rows at y, y + 14 and y + 28. It is 42 units high in all. The one
    // style goes to the four buttons, so they are shown or hidden together.
    t.items.push_back({IDC_IMG_UP, WC_BUTTON, L"", 114, y, 16, 14, style, 0});
    t.items.push_back({IDC_IMG_LEFT, WC_BUTTON, L"", 98, y + 14, 16, 14, style, 0});
    t.items.push_back({IDC_IMG_RIGHT, WC_BUTTON, L"", 130, y + 14, 16, 14, style, 0});
    t.items.push_back({IDC_IMG_DOWN, WC_BUTTON, L"", 114, y + 28, 16, 14, style, 0});
}

// The preview with brightness and contrast sliders.
DialogTemplate ImageEnhanceTemplate()
{
    DialogTemplate t;
    t.caption = L"Image Enhancements";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The template gives neither range nor tick spacing; both have to be set by message once the
    // dialog exists. A trackbar is a common control, and its window class must be registered
    // before a dialog containing it can be created.
    const DWORD slider = WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | TBS_HORZ;
    // From top to bottom: the preview from 16 to 112, a gap for the zoom buttons, the sliders at
    // 132 and 150, and the last row at 170. The gap is filled only after this assignment, which
    // would otherwise discard the added buttons.
    t.items = {
        {IDC_IMG_PREVIEW, WC_STATIC, L"", 4, 16, 148, 96, WS_VISIBLE | SS_LEFT, 0},
        {IDC_STATIC, WC_STATIC, L"Brightness", 4, 136, 44, 10, kStatic, 0},
        {IDC_IMG_BRIGHTNESS, TRACKBAR_CLASS, L"", 50, 132, 102, 16, slider, 0},
        {IDC_STATIC, WC_STATIC, L"Contrast", 4, 154, 44, 10, kStatic, 0},
        {IDC_IMG_CONTRAST, TRACKBAR_CLASS, L"", 50, 150, 102, 16, slider, 0},
        {IDC_IMG_AUTO_LINEAR, WC_BUTTON, L"Auto-Linear Contrast", 4, 172, 92, 10, kCheck, 0},
        {IDC_IMG_APPLY, WC_BUTTON, L"Preview", 104, 170, 48, 14, kButton, 0},
    };
    // The buttons span 114 to 130 and fit exactly between the preview and the brightness slider,
    // with 2 units free on both sides.
    AddZoomButtons(t, 114);
    return t;
}

// The preview with zoom buttons and, unless hidden, an arrow pad.
DialogTemplate ImagePreviewTemplate(bool arrows)
{
    // Both variants have the same controls with the same ids and differ in the style of the arrow
    // pad alone. The IDC_IMG ids also recur in the other preview dialogs, which is allowed because
    // an id has to be unique only within its dialog.
    DialogTemplate t;
    t.caption = L"Image Preview";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {{IDC_IMG_PREVIEW, WC_STATIC, L"", 4, 16, 148, 130, WS_VISIBLE | SS_LEFT, 0}};
    // The preview ends at 146, so the zoom buttons start 4 units below it.
    AddZoomButtons(t, 150);
    // Without arrows the four buttons are still created, so code that looks them up by id finds
    // them. Taking WS_VISIBLE away hides them, and WS_DISABLED also keeps them from input. The pad
    // runs from 148 to 190, inside the height of 196.
    AddArrowPad(t, 148, arrows ? kOwnerButton : (kOwnerButton & ~WS_VISIBLE) | WS_DISABLED);
    return t;
}

// The navigator's tiles with zoom buttons (one to one hidden and disabled), the arrow pad and
// the key to the tiles' colours.
DialogTemplate NavTilePreviewTemplate()
{
    DialogTemplate t;
    t.caption = L"Image Preview";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The preview is 116 units high, against 130 in ImagePreviewTemplate; the difference makes
    // room for the four lines of the colour key.
    t.items = {{IDC_IMG_PREVIEW, WC_STATIC, L"", 4, 16, 148, 116, WS_VISIBLE | SS_LEFT, 0}};
    AddZoomButtons(t, 134);
    // back() is the one to one button, the last that AddZoomButtons appends. This line has to stay
    // between the two calls: after AddArrowPad it would hide the down arrow instead.
    t.items.back().style = (kOwnerButton & ~WS_VISIBLE) | WS_DISABLED;
    // At the same y as the zoom buttons, the pad spans 134 to 176 on the right, beside the upper
    // lines of the colour key.
    AddArrowPad(t, 134, kOwnerButton);
    // The order here is the order on screen from top to bottom. The ids belong to the colour
    // swatches, not to the words beside them.
    const std::pair<int, const wchar_t*> keys[4] = {{IDC_NTP_KEY_OTHER, L"Other layers"},
                                                    {IDC_NTP_KEY_HIDDEN, L"Hidden Tiles"},
                                                    {IDC_NTP_KEY_DISPLAYED, L"Displayed Tiles"},
                                                    {IDC_NTP_KEY_MISSING, L" NOT downloaded"}};
    for (int i = 0; i < 4; ++i)
    {
        // The lines stand at 153, 163, 173 and 183. The last swatch ends at 191 and the last text
        // at 192, which leaves no room for a fifth line in 196 units.
        const int y = 153 + i * 10;
        // As an owner-drawn button the swatch gets its colour from the dialog's WM_DRAWITEM
        // handler. It lacks WS_TABSTOP, unlike kOwnerButton, so Tab passes over it.
        t.items.push_back({keys[i].first, WC_BUTTON, L"", 4, y, 10, 8, WS_VISIBLE | BS_OWNERDRAW, 0});
        // The text ends at 17 + 76 = 93, short of the arrow pad's left edge at 98.
        t.items.push_back({IDC_STATIC, WC_STATIC, keys[i].second, 17, y, 76, 9, kStatic, 0});
    }
    return t;
}

// An image's properties, its linear units and its three actions.
DialogTemplate ImageSelectionTemplate()
{
    DialogTemplate t;
    t.caption = L"Image Selection";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // ES_READONLY blocks typing, yet a path longer than the box can still be scrolled and
    // selected, which a static text would not allow. Without WS_TABSTOP, Tab goes past these
    // boxes.
    const DWORD readOnly = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;
    // The numbers start as "0" and have ids of their own so that the dialog can replace them. The
    // remark about linear units is one sentence split over two statics at 124 and 134; a change of
    // wording has to keep the two lines together.
    t.items = {
        {IDC_STATIC, WC_STATIC, L"Description:", 4, 16, 60, 10, kStatic, 0},
        {IDC_IS_DESCRIPTION, WC_EDIT, L"", 4, 26, 148, 12, readOnly, 0},
        {IDC_STATIC, WC_STATIC, L"File:", 4, 42, 60, 10, kStatic, 0},
        {IDC_IS_PATH, WC_EDIT, L"", 4, 52, 148, 12, readOnly, 0},
        {IDC_STATIC, WC_STATIC, L"Bits per pixel:", 4, 70, 60, 10, kStatic, 0},
        {IDC_IS_BITS, WC_STATIC, L"0", 66, 70, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Columns:", 4, 82, 60, 10, kStatic, 0},
        {IDC_IS_COLUMNS, WC_STATIC, L"0", 66, 82, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Rows:", 4, 94, 60, 10, kStatic, 0},
        {IDC_IS_ROWS, WC_STATIC, L"0", 66, 94, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Linear units:", 4, 110, 60, 10, kStatic, 0},
        {IDC_IS_UNITS, WC_COMBOBOX, L"", 66, 108, 86, 60, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Changing linear units will affect ", 4, 124, 148, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"geographical location of image.", 4, 134, 148, 10, kStatic, 0},
        {IDC_IS_SET_DISPLAY, WC_BUTTON, L"Set Display", 4, 152, 70, 14, kButton, 0},
        {IDC_IS_PREVIEW, WC_BUTTON, L"Preview...", 82, 152, 70, 14, kButton, 0},
        {IDC_IS_ADJUST, WC_BUTTON, L"Adjust...", 4, 170, 70, 14, kButton, 0},
    };
    return t;
}
// Wraps a list of controls into a page for a tab control. Positions are relative to the page, and
// the controls must stay within 152 by 160 units: the tab control of both sheets is 156 by 176, so
// 16 units of height remain for the tabs. WS_CHILD makes the page part of its parent window. The
// style has no WS_VISIBLE, so the page has to be shown explicitly, which suits a sheet that
// displays one page at a time.
DialogTemplate Page(std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.cx = 152;
    t.cy = 160;
    t.style = WS_CHILD | DS_SETFONT;
    // The list was taken by value and is moved on, so a caller that passes a temporary list avoids
    // one more copy here.
    t.items = std::move(items);
    return t;
}

// Choosing an automatic radio button clears the others of its group. A group starts at a control
// with WS_GROUP and ends before the next one that has it. The constant leaves WS_GROUP out, so the
// first button of a set must add it, and the control after the set has to start a new group.
constexpr DWORD kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// A group box is just a frame with a title. It neither contains the controls inside it nor groups
// radio buttons; their positions and WS_GROUP do that.
constexpr DWORD kGroupBox = WS_VISIBLE | BS_GROUPBOX;
constexpr DWORD kReadOnly = WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY;

// The tab control of the layer property sheet.
DialogTemplate LayerSheetTemplate()
{
    // The sheet has the tab control as its sole item. The pages are templates registered under ids
    // of their own, and their size comes from Page. A change of the tab control's size here has to
    // be matched there.
    DialogTemplate t;
    t.caption = L"Layer Properties";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Below the command bar with its 24-pixel OK button (18 units).
    t.items = {{IDC_SHEET_TABS, WC_TABCONTROL, L"", 0, 18, 156, 176, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}

// Shows facts about a layer without letting the user change them: folder and name in read-only
// boxes, since they can be long, and the rest as pairs of label and value.
DialogTemplate LayerInfoPageTemplate()
{
    std::vector<DialogItemTemplate> items = {
        {IDC_STATIC, WC_STATIC, L"Folder", 2, 2, 40, 10, kStatic, 0},
        {IDC_LI_FOLDER, WC_EDIT, L"", 2, 12, 148, 12, kReadOnly, 0},
        {IDC_STATIC, WC_STATIC, L"Name", 2, 26, 40, 10, kStatic, 0},
        {IDC_LI_NAME, WC_EDIT, L"", 2, 36, 148, 12, kReadOnly, 0},
    };
    // A new fact needs just one more pair here. The label goes to the left column, and the id
    // names the empty field on the right that is filled at run time.
    const std::pair<const wchar_t*, int> rows[] = {
        {L"Displayed", IDC_LI_DISPLAYED}, {L"Active", IDC_LI_ACTIVE},     {L"Loaded", IDC_LI_LOADED},
        {L"Points", IDC_LI_POINTS},       {L"Features", IDC_LI_FEATURES}, {L"Not loaded", IDC_LI_NOT_LOADED},
        {L"File Size", IDC_LI_SIZE},      {L"File Date", IDC_LI_DATE},    {L"File Type", IDC_LI_TYPE}};
    // Nine rows of 11 units start at 52, so the last one starts at 52 + 8 * 11 = 140 and ends at
    // 150. The page is 160 high, and a tenth row would end at 161, just over its edge.
    int y = 52;
    for (const auto& [label, id] : rows)
    {
        items.push_back({IDC_STATIC, WC_STATIC, label, 2, y, 50, 10, kStatic, 0});
        items.push_back({id, WC_STATIC, L"", 54, y, 96, 10, kStatic, 0});
        y += 11;
    }
    return Page(items);
}

// Holds the frame for the preview picture with the buttons to create and clear it. The frame is
// 100 by 100 dialog units, which need not be a square in pixels, because horizontal and vertical
// units are derived from the width and the height of the font. The remark at the bottom is plain
// text and does not disable the buttons.
DialogTemplate LayerPreviewPageTemplate()
{
    return Page({
        {IDC_LP_FRAME, WC_STATIC, L"", 2, 2, 100, 100, WS_VISIBLE | SS_LEFT, 0},
        {IDC_LP_CREATE, WC_BUTTON, L"Create Preview", 2, 108, 72, 14, kButton, 0},
        {IDC_LP_CLEAR, WC_BUTTON, L"Clear Preview", 78, 108, 72, 14, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"(layer must be loaded)", 2, 126, 148, 10, kStatic, 0},
    });
}

// Sets how a layer is drawn. The column headed Override has one box for the colour, one for the
// line width and one for symbol and size together. Area fill, label size and text size are radio
// sets below it, followed by the switch and button for themes.
DialogTemplate LayerDisplayPageTemplate()
{
    // Three sets of radio buttons follow one another, and WS_GROUP on None and on both Default
    // buttons keeps them apart: without it, choosing a label size would clear the area fill.
    // WS_GROUP on Use Themes closes the last set. The custom buttons have no caption because the
    // size combo to their right says what they stand for.
    return Page({
        {IDC_STATIC, WC_STATIC, L"Override", 104, 2, 44, 10, kStatic, 0},
        // The colour button draws a swatch, not its caption: the word stands beside it.
        {IDC_STATIC, WC_STATIC, L"Color", 2, 14, 40, 10, kStatic, 0},
        {IDC_LD_COLOR, WC_BUTTON, L"Color", 44, 12, 50, 14, kOwnerButton, 0},
        {IDC_LD_COLOR_OVERRIDE, WC_BUTTON, L"", 110, 14, 10, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Linewidth", 2, 30, 40, 10, kStatic, 0},
        {IDC_LD_WIDTH, WC_COMBOBOX, L"", 44, 28, 40, 80, kCombo, 0},
        {IDC_LD_WIDTH_OVERRIDE, WC_BUTTON, L"", 110, 30, 10, 10, kCheck, 0},
        {IDC_LD_SYMBOL, WC_BUTTON, L"Symbol", 2, 44, 40, 18, kOwnerButton, 0},
        {IDC_STATIC, WC_STATIC, L"Size", 46, 48, 18, 10, kStatic, 0},
        {IDC_LD_SIZE, WC_COMBOBOX, L"", 66, 46, 36, 80, kCombo, 0},
        {IDC_LD_SYMBOL_OVERRIDE, WC_BUTTON, L"", 110, 48, 10, 10, kCheck, 0},
        {IDC_STATIC, WC_BUTTON, L"Area Fill", 2, 64, 148, 22, kGroupBox, 0},
        {IDC_LD_FILL_NONE, WC_BUTTON, L"None", 6, 73, 40, 10, kRadio | WS_GROUP, 0},
        {IDC_LD_FILL_ALLOW, WC_BUTTON, L"Allow", 52, 73, 40, 10, kRadio, 0},
        {IDC_LD_FILL_FORCE, WC_BUTTON, L"Force", 98, 73, 40, 10, kRadio, 0},
        {IDC_STATIC, WC_BUTTON, L"Label Size", 2, 88, 148, 22, kGroupBox, 0},
        {IDC_LD_LABEL_DEFAULT, WC_BUTTON, L"Default", 6, 97, 44, 10, kRadio | WS_GROUP, 0},
        {IDC_LD_LABEL_CUSTOM, WC_BUTTON, L"", 56, 97, 10, 10, kRadio, 0},
        {IDC_LD_LABEL_SIZE, WC_COMBOBOX, L"", 68, 95, 40, 80, kCombo, 0},
        {IDC_STATIC, WC_BUTTON, L"Text Feature Size", 2, 112, 148, 22, kGroupBox, 0},
        {IDC_LD_TEXT_DEFAULT, WC_BUTTON, L"Default", 6, 121, 44, 10, kRadio | WS_GROUP, 0},
        {IDC_LD_TEXT_CUSTOM, WC_BUTTON, L"", 56, 121, 10, 10, kRadio, 0},
        {IDC_LD_TEXT_SIZE, WC_COMBOBOX, L"", 68, 119, 40, 80, kCombo, 0},
        {IDC_LD_USE_THEMES, WC_BUTTON, L"Use Themes", 2, 140, 60, 10, kCheck | WS_GROUP, 0},
        {IDC_LD_THEMES, WC_BUTTON, L"Themes", 78, 138, 50, 14, kButton, 0},
    });
}

// Offers four limits, a minimum and a maximum for the display of the layer and the same for its
// labels. Each has a check box, an edit box and a field for the unit.
DialogTemplate LayerZoomPageTemplate()
{
    std::vector<DialogItemTemplate> items = {
        {IDC_STATIC, WC_STATIC,
         L"Set the range of displayed map widths through which the map layer or the labels on it are displayed.", 2,
         2, 148, 28, kStatic, 0},
        {IDC_STATIC, WC_BUTTON, L"Display Zoom Range", 2, 32, 148, 40, kGroupBox, 0},
        {IDC_STATIC, WC_BUTTON, L"Label Display Zoom Range", 2, 76, 148, 40, kGroupBox, 0},
    };
    // Both arrays run in the order layer minimum, layer maximum, label minimum, label maximum. The
    // loop relies on it, taking the group box from i / 2 and minimum or maximum from i % 2.
    const int checks[4] = {IDC_LZ_MIN_ON, IDC_LZ_MAX_ON, IDC_LZ_LABEL_MIN_ON, IDC_LZ_LABEL_MAX_ON};
    const int edits[4] = {IDC_LZ_MIN, IDC_LZ_MAX, IDC_LZ_LABEL_MIN, IDC_LZ_LABEL_MAX};
    for (int i = 0; i < 4; ++i)
    {
        // Gives 42, 56, 86 and 100. The step of 44 is the distance between the tops of the two
        // group boxes, 32 and 76, so moving one of them means changing this term as well.
        const int y = 42 + (i / 2) * 44 + (i % 2) * 14;
        items.push_back({checks[i], WC_BUTTON, i % 2 ? L"Max:" : L"Min:", 6, y, 36, 10, kCheck, 0});
        // One unit higher than the check box and 2 units taller, so that the typed text lines up
        // with "Min:" and "Max:".
        items.push_back({edits[i], WC_EDIT, L"", 44, y - 1, 70, 12, kEdit, 0});
        // The unit fields are numbered from IDC_LZ_UNIT1, so four consecutive ids are needed here,
        // while the boxes and edits may have any ids because the arrays list them.
        items.push_back({IDC_LZ_UNIT1 + i, WC_STATIC, L"", 118, y, 30, 10, kStatic, 0});
    }
    return Page(items);
}

// Covers the attributes of a layer: the database behind them, what happens when a feature is
// selected, and how features are labelled. The three reactions to a selection exclude one another,
// while showing all attributes on a label tap is a separate check box and can be combined with any
// of them.
DialogTemplate LayerAttributesPageTemplate()
{
    // WS_GROUP on that check box ends the set of three radio buttons before it, and WS_GROUP on
    // First point begins the pair for the label position. Without the latter, the buttons of the
    // two sets would not be separated where the pair starts.
    return Page({
        {IDC_STATIC, WC_STATIC, L"Database file:", 2, 2, 60, 10, kStatic, 0},
        {IDC_LA_DATABASE, WC_EDIT, L"", 2, 12, 148, 12, kReadOnly, 0},
        {IDC_STATIC, WC_STATIC, L"Number of Attributes:", 2, 27, 90, 10, kStatic, 0},
        {IDC_LA_COUNT, WC_STATIC, L"", 94, 27, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_BUTTON, L"On Feature Select", 2, 38, 148, 62, kGroupBox, 0},
        {IDC_LA_HIGHLIGHT, WC_BUTTON, L"Highlight feature", 6, 48, 140, 10, kRadio | WS_GROUP, 0},
        {IDC_LA_POPUP, WC_BUTTON, L"Popup label", 6, 59, 140, 10, kRadio, 0},
        {IDC_LA_FULL_LIST, WC_BUTTON, L"Show full attribute list", 6, 70, 140, 10, kRadio, 0},
        {IDC_LA_SHOW_ALL, WC_BUTTON, L"Show all attributes when label touched", 6, 81, 142, 17,
         kCheck | BS_MULTILINE | WS_GROUP, 0},
        {IDC_STATIC, WC_BUTTON, L"Labels", 2, 102, 148, 56, kGroupBox, 0},
        {IDC_STATIC, WC_STATIC, L"Label with: ", 6, 113, 44, 10, kStatic, 0},
        {IDC_LA_LABEL_WITH, WC_COMBOBOX, L"", 52, 111, 94, 80, kCombo, 0},
        {IDC_LA_LABEL_ON, WC_BUTTON, L"Label each feature on map", 6, 126, 140, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, L"Label Position:", 6, 137, 60, 10, kStatic, 0},
        {IDC_LA_FIRST_POINT, WC_BUTTON, L"First point", 6, 147, 60, 9, kRadio | WS_GROUP, 0},
        {IDC_LA_CENTER, WC_BUTTON, L"Feature center", 70, 147, 76, 9, kRadio, 0},
    });
}

// Compares the zone of the project with that of the layer and sets the layer's units. The warning
// icon and its text are visible in the template, so the dialog has to hide them while the zones
// agree. The icon field names no picture; SS_ICON makes it take one at run time. The conversion
// factor is a static and cannot be edited.
DialogTemplate LayerZonePageTemplate()
{
    // Each zone's description has room for two lines ("3D, UTM, WGS84, Automatic" takes two).
    return Page({
        {IDC_STATIC, WC_BUTTON, L"Coordinate System Settings ", 2, 2, 148, 94, kGroupBox, 0},
        {IDC_STATIC, WC_STATIC, L"Project zone: ", 6, 11, 50, 10, kStatic, 0},
        {IDC_LZN_PROJECT, WC_STATIC, L"", 56, 11, 92, 17, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Layer zone: ", 6, 29, 50, 10, kStatic, 0},
        {IDC_LZN_LAYER, WC_STATIC, L"", 56, 29, 92, 17, kStatic, 0},
        {IDC_LZN_SET, WC_BUTTON, L"Set Layer to Project Zone", 6, 47, 110, 14, kButton, 0},
        {IDC_LZN_WARN_ICON, WC_STATIC, L"", 6, 64, 11, 10, WS_VISIBLE | SS_ICON, 0},
        {IDC_LZN_WARNING, WC_STATIC, L"WARNING! Layer and Project zone settings do not match!", 18, 62, 130,
         18, kStatic, 0},
        {IDC_LZN_LATLON, WC_BUTTON, L"Decimal Lat-Lon", 6, 81, 100, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC,
         L"Note: You are not required to set the layer zone.  This is for reference only.  No coord system "
         L"conversion is done.",
         2, 98, 148, 27, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"Units: ", 2, 128, 30, 10, kStatic, 0},
        {IDC_LZN_UNITS, WC_COMBOBOX, L"", 34, 126, 116, 80, kCombo, 0},
        {IDC_STATIC, WC_STATIC, L"Conversion factor:", 2, 142, 70, 10, kStatic, 0},
        {IDC_LZN_FACTOR, WC_STATIC, L"", 72, 142, 78, 10, kStatic, 0},
    });
}
// The configuration file's type and name with Load, Save As... and Clear.
DialogTemplate BasemapOptionsFileTemplate()
{
    DialogTemplate t;
    t.caption = L"Basemap Options File";
    t.cx = 156;
    t.cy = 100;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The name is read-only, so the user changes the file through the buttons and not by typing.
    // The three buttons fill the inner width from 6 to 150 with gaps of 4: 44, 48 and 44 units
    // wide.
    t.items = {
        {IDC_STATIC, WC_BUTTON, L"Options File", 2, 16, 152, 80, kGroupBox, 0},
        {IDC_STATIC, WC_STATIC, L"Type:", 6, 28, 24, 10, kStatic, 0},
        {IDC_BOF_TYPE, WC_COMBOBOX, L"", 32, 26, 118, 60, kCombo, 0},
        {IDC_BOF_NAME, WC_EDIT, L"", 6, 44, 144, 12, kReadOnly, 0},
        {IDC_BOF_LOAD, WC_BUTTON, L"Load", 6, 62, 44, 14, kButton, 0},
        {IDC_BOF_SAVE_AS, WC_BUTTON, L"Save As...", 54, 62, 48, 14, kButton, 0},
        {IDC_BOF_CLEAR, WC_BUTTON, L"Clear", 106, 62, 44, 14, kButton, 0},
    };
    return t;
}
// Lists totals for the whole basemap, built like the layer information page from pairs of label
// and value field, but inside a group box.
DialogTemplate BasemapSummaryPageTemplate()
{
    std::vector<DialogItemTemplate> items = {
        {IDC_STATIC, WC_BUTTON, L"Basemap Summary Information", 2, 2, 148, 80, kGroupBox, 0}};
    // Memory use has to stay the last row, because the unit added after the loop is placed beside
    // whatever row comes last.
    const std::pair<const wchar_t*, int> rows[] = {{L"Total Layers", IDC_BS_LAYERS},
                                                   {L"Layers Loaded", IDC_BS_LOADED},
                                                   {L"Features Loaded", IDC_BS_FEATURES},
                                                   {L"Points Loaded", IDC_BS_POINTS},
                                                   {L"Memory use (approx)", IDC_BS_MEMORY}};
    // The five rows start at 14, 26, 38, 50 and 62, and the loop leaves y at 74.
    int y = 14;
    for (const auto& [label, id] : rows)
    {
        items.push_back({IDC_STATIC, WC_STATIC, label, 6, y, 88, 10, kStatic, 0});
        // The value is 24 units wide and ends at 120, exactly where the unit of the last row
        // begins. A wider field would run into it.
        items.push_back({id, WC_STATIC, L"", 96, y, 24, 10, kStatic, 0});
        y += 12;
    }
    // y already points past the last row, so 74 - 12 = 62 brings "KBytes" back to the line of the
    // memory figure. The 12 must equal the step of the loop.
    items.push_back({IDC_STATIC, WC_STATIC, L"KBytes", 120, y - 12, 28, 10, kStatic, 0});
    return Page(items);
}

// Holds the settings that apply to selected features in general: the highlight colour, the
// contents and font size of the popup, and zooming on a tap. The button at the bottom stands
// outside the group box since it concerns the defaults of the layers.
DialogTemplate BasemapOptionsPageTemplate()
{
    return Page({
        {IDC_STATIC, WC_STATIC, L"Feature Selection Highlight Color", 2, 4, 110, 18, kStatic, 0},
        {IDC_BO_HIGHLIGHT, WC_BUTTON, L"", 114, 4, 36, 14, kOwnerButton, 0},
        {IDC_STATIC, WC_BUTTON, L"Selected Feature Popup", 2, 26, 148, 62, kGroupBox, 0},
        {IDC_STATIC, WC_STATIC, L"Font Size:", 6, 38, 40, 10, kStatic, 0},
        {IDC_BO_FONT_SIZE, WC_COMBOBOX, L"", 48, 36, 40, 80, kCombo, 0},
        {IDC_BO_AREA, WC_BUTTON, L"Show feature area", 6, 52, 140, 10, kCheck, 0},
        {IDC_BO_LENGTH, WC_BUTTON, L"Show feature length", 6, 63, 140, 10, kCheck, 0},
        {IDC_BO_ZOOM, WC_BUTTON, L"Zoom to Feature on Tap", 6, 74, 140, 10, kCheck, 0},
        {IDC_BO_DEFAULTS, WC_BUTTON, L"Set All Layer Defaults", 2, 94, 100, 14, kButton, 0},
    });
}

// Controls the progressive drawing of the basemap and the maps it appears on. The left end of the
// slider, its lowest position, is labelled "frequent" and the right end "infrequent", so a higher
// position has to stand for a longer interval. Turning the scale round means swapping the two
// words.
DialogTemplate BasemapAdvancedPageTemplate()
{
    return Page({
        {IDC_STATIC, WC_BUTTON, L"Progressive update interval", 2, 2, 148, 56, kGroupBox, 0},
        {IDC_BA_PROGRESSIVE, WC_BUTTON, L"Progressively update basemap while drawing", 6, 12, 142, 18,
         kCheck | BS_MULTILINE, 0},
        {IDC_BA_INTERVAL, TRACKBAR_CLASS, L"", 6, 32, 140, 14, WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | TBS_HORZ, 0},
        {IDC_STATIC, WC_STATIC, L"frequent", 6, 46, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_STATIC, L"infrequent", 106, 46, 40, 10, kStatic, 0},
        {IDC_STATIC, WC_BUTTON, L"Show Basemap", 2, 62, 148, 34, kGroupBox, 0},
        {IDC_BA_NAVIGATE, WC_BUTTON, L"navigate map", 6, 72, 140, 10, kCheck, 0},
        {IDC_BA_LOG_INTERVAL, WC_BUTTON, L"log interval map", 6, 83, 140, 10, kCheck, 0},
        {IDC_BA_DEFAULTS, WC_BUTTON, L"Defaults", 2, 100, 60, 14, kButton, 0},
    });
}
DialogTemplate DisplayControlsTemplate()
{
    // Built like the layer sheet, with the tab control as its sole item. The pages for points,
    // lines, areas and time are registered separately and made by Page.
    DialogTemplate t;
    t.caption = L"Display Controls";
    t.cx = 156;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Below the command bar with its 24-pixel OK button (18 units).
    t.items = {{IDC_DC_TABS, WC_TABCONTROL, L"", 0, 18, 156, 176, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}

// One kind's feature names with its show switch.
DialogTemplate FeatureVisibilityTemplate(const wchar_t* label, const wchar_t* show, int showId, int listId, int allId,
                                         int invertId)
{
    // The kinds differ in texts and ids only, so a change of layout here reaches the three pages
    // at once. The four ids are plain ints in the order show, list, all, invert; swapping two of
    // them compiles and connects the wrong controls. LVS_NOCOLUMNHEADER drops the header row, as
    // the label above already names the contents.
    return Page({
        {showId, WC_BUTTON, show, 2, 2, 148, 10, kCheck, 0},
        {IDC_STATIC, WC_STATIC, label, 2, 16, 148, 10, kStatic, 0},
        {listId, WC_LISTVIEW, L"", 2, 28, 148, 106,
         WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
             LVS_NOCOLUMNHEADER,
         0},
        {allId, WC_BUTTON, L"All Visible", 2, 138, 70, 14, kButton, 0},
        {invertId, WC_BUTTON, L"Invert", 80, 138, 70, 14, kButton, 0},
    });
}

// Limits the display to features logged between two dates. Either picker has a button below it
// that sets it to the earliest or the latest date. The template does not stop the user from
// choosing a start after the end, nor does it tie the pickers to the check box; both are matters
// for the dialog's code.
DialogTemplate DateFilterTemplate()
{
    // No display format is given, so the pickers show the short date of the system settings and no
    // time of day.
    const DWORD picker = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    return Page({
        {IDC_DC_RANGE, WC_BUTTON, L"Show only features logged within range", 2, 2, 148, 18, kCheck | BS_MULTILINE, 0},
        {IDC_STATIC, WC_STATIC, L"From:", 2, 26, 40, 10, kStatic, 0},
        {IDC_DC_FROM, DATETIMEPICK_CLASS, L"", 2, 36, 148, 14, picker, 0},
        {IDC_DC_EARLIEST, WC_BUTTON, L"Set to Earliest", 2, 52, 70, 14, kButton, 0},
        {IDC_STATIC, WC_STATIC, L"To:", 2, 72, 40, 10, kStatic, 0},
        {IDC_DC_TO, DATETIMEPICK_CLASS, L"", 2, 82, 148, 14, picker, 0},
        {IDC_DC_LATEST, WC_BUTTON, L"Set to Latest", 2, 98, 70, 14, kButton, 0},
    });
}
} // namespace

// Builds the templates once and hands them over under their ids. It has to run before one of these
// dialogs is opened by its id. The order of the calls does not matter to the functions here, as
// none depends on another's registration. A new dialog needs its own function above and one call
// here.
void RegisterBasemapUiDialogs()
{
    RegisterDialogTemplate(IDD_DISPLAY_CONTROLS, DisplayControlsTemplate());
    // The three feature pages come from one function. Their ids differ from kind to kind, so a
    // handler can tell from the id alone which list or button is meant.
    RegisterDialogTemplate(IDD_DC_POINTS,
                           FeatureVisibilityTemplate(L"Logged Point Features:", L"Show Point Features ", IDC_DC_SHOW_POINTS,
                                                     IDC_DC_LIST_POINTS, IDC_DC_ALL_POINTS, IDC_DC_INVERT_POINTS));
    RegisterDialogTemplate(IDD_DC_LINES,
                           FeatureVisibilityTemplate(L"Logged Line Features:", L"Show Line Features ", IDC_DC_SHOW_LINES,
                                                     IDC_DC_LIST_LINES, IDC_DC_ALL_LINES, IDC_DC_INVERT_LINES));
    RegisterDialogTemplate(IDD_DC_AREAS,
                           FeatureVisibilityTemplate(L"Logged Area Features:", L"Show Area Features ", IDC_DC_SHOW_AREAS,
                                                     IDC_DC_LIST_AREAS, IDC_DC_ALL_AREAS, IDC_DC_INVERT_AREAS));
    RegisterDialogTemplate(IDD_DC_TIME, DateFilterTemplate());
    RegisterDialogTemplate(IDD_BASEMAP_SUMMARY_PAGE, BasemapSummaryPageTemplate());
    RegisterDialogTemplate(IDD_BASEMAP_OPTIONS_PAGE, BasemapOptionsPageTemplate());
    RegisterDialogTemplate(IDD_BASEMAP_ADVANCED_PAGE, BasemapAdvancedPageTemplate());
    RegisterDialogTemplate(IDD_BASEMAP_OPTIONS_FILE, BasemapOptionsFileTemplate());
    RegisterDialogTemplate(IDD_LAYER_SHEET, LayerSheetTemplate());
    RegisterDialogTemplate(IDD_LAYER_INFO_PAGE, LayerInfoPageTemplate());
    RegisterDialogTemplate(IDD_LAYER_PREVIEW_PAGE, LayerPreviewPageTemplate());
    RegisterDialogTemplate(IDD_LAYER_DISPLAY_PAGE, LayerDisplayPageTemplate());
    RegisterDialogTemplate(IDD_LAYER_ZOOM_PAGE, LayerZoomPageTemplate());
    RegisterDialogTemplate(IDD_LAYER_ATTR_PAGE, LayerAttributesPageTemplate());
    RegisterDialogTemplate(IDD_LAYER_ZONE_PAGE, LayerZonePageTemplate());
    RegisterDialogTemplate(IDD_IMAGE_ENHANCE, ImageEnhanceTemplate());
    // The same function gives two dialogs: with true the arrow pad is shown, and with false, under
    // the next id, it is present but hidden and disabled.
    RegisterDialogTemplate(IDD_IMAGE_PREVIEW, ImagePreviewTemplate(true));
    RegisterDialogTemplate(IDD_IMAGE_PREVIEW_LINK, ImagePreviewTemplate(false));
    RegisterDialogTemplate(IDD_IMAGE_SELECTION, ImageSelectionTemplate());
    RegisterDialogTemplate(IDD_NAV_TILE_PREVIEW, NavTilePreviewTemplate());
    RegisterDialogTemplate(IDD_SELECT_SYMBOL, SelectSymbolTemplate());
    RegisterDialogTemplate(IDD_ACTIVE_LAYER, ActiveLayerTemplate());
    RegisterDialogTemplate(IDD_THEME_CLASSES, ThemeClassesTemplate());
    RegisterDialogTemplate(IDD_THEME_SETTINGS, ThemeSettingsTemplate());
    RegisterDialogTemplate(IDD_MAP_LAYERS, MapLayersTemplate());
    RegisterDialogTemplate(IDD_LAYER_HELP, LayerHelpTemplate());
    RegisterDialogTemplate(IDD_LEGEND_EDITOR, LegendEditorTemplate());
    RegisterDialogTemplate(IDD_LEGEND_HELP, LegendHelpTemplate());
}
