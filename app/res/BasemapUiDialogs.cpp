// Dialog templates of the basemap user interface.
#include "res/BasemapUiRes.h"
#include "res/OrvaResources.h"

#include "ui/ControlDefs.h"
#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
constexpr DWORD kStatic = WS_VISIBLE | SS_LEFT;
constexpr DWORD kCombo = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kOwnerButton = WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW;
constexpr DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;

// The field, method, class count, ramp, symbol and size range of a layer's legend; the command
// bar takes the top of the window.
DialogTemplate LegendEditorTemplate()
{
    DialogTemplate t;
    t.caption = L"Legend Editor";
    t.cx = 156;
    t.cy = 150;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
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
} // namespace

void RegisterBasemapUiDialogs()
{
    RegisterDialogTemplate(IDD_LEGEND_EDITOR, LegendEditorTemplate());
    RegisterDialogTemplate(IDD_LEGEND_HELP, LegendHelpTemplate());
}
