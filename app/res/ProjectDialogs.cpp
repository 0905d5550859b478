// Dialog templates of the project data: the Feature Display dialog.
#include "res/OrvaResources.h"
#include "res/ProjectRes.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
// Full-screen below the command bar. The three radio buttons come first in creation order so
// that they form one group.
DialogTemplate FeatureDisplayTemplate()
{
    DialogTemplate t;
    t.caption = L"Feature Display";
    t.cx = 160;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // Auto radio buttons clear one another only within their group. The Default item alone adds
    // WS_GROUP and WS_TABSTOP, and the WS_GROUP on the "Color:" label ends the group, so a control
    // inserted between those two would become part of it.
    const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    const DWORD label = WS_VISIBLE | SS_LEFT;
    // The height of a drop-down list counts the opened list too, so the 70 units of the line width
    // box cover the rows below it only while it is dropped down.
    const DWORD combo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    // Thematic is created third but sits at y 114, under the four rows from Color to Symbol size.
    // Creation order, not position, decides both the radio group and the tab order.
    t.items = {
        {IDC_FD_DEFAULT, WC_BUTTON, L"Default global settings", 6, 20, 148, 11, radio | WS_GROUP | WS_TABSTOP,
         0},
        {IDC_FD_SPECIFIC, WC_BUTTON, L"Feature specific", 6, 33, 148, 11, radio, 0},
        {IDC_FD_THEMATIC, WC_BUTTON, L"Thematic", 6, 114, 52, 11, radio, 0},
        {IDC_STATIC, WC_STATIC, L"Color:", 14, 50, 52, 10, label | WS_GROUP, 0},
        {IDC_FD_COLOR, WC_BUTTON, L"", 66, 47, 46, 14, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Style:", 14, 66, 52, 10, label, 0},
        {IDC_FD_STYLE, WC_BUTTON, L"", 66, 63, 46, 14, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_STATIC, WC_STATIC, L"Line width:", 14, 82, 52, 10, label, 0},
        {IDC_FD_LINE_WIDTH, WC_COMBOBOX, L"", 66, 80, 46, 70, combo, 0},
        {IDC_STATIC, WC_STATIC, L"Symbol size:", 14, 98, 52, 10, label, 0},
        {IDC_FD_SYMBOL_SIZE, WC_COMBOBOX, L"", 66, 96, 46, 90, combo, 0},
        {IDC_FD_THEME_ATTRIBUTE, WC_COMBOBOX, L"", 60, 113, 94, 70, combo, 0},
        {IDC_FD_ICON_SYMBOL, WC_BUTTON, L"Symbol", 6, 130, 60, 25, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_FD_LABEL, WC_BUTTON, L"Label Points with Attribute: ", 6, 158, 148, 11,
         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
        {IDC_FD_LABEL_ATTRIBUTE, WC_COMBOBOX, L"", 18, 172, 136, 70, combo, 0},
    };
    return t;
}

} // namespace

void RegisterProjectDialogs()
{
    RegisterDialogTemplate(IDD_FEATURE_DISPLAY, FeatureDisplayTemplate());
}
