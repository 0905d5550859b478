// Dialog templates of the foundation: the message box, the notice and the pop-up message.
#include "res/DialogLayout.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
DialogTemplate MessageBoxTemplate()
{
    DialogTemplate t;
    t.caption = L"Message";
    t.cx = 211;
    t.cy = 86;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD icon = SS_ICON;
    t.items = {
        {IDC_MSG_YES, WC_BUTTON, L"&Yes", 41, 5, 47, 14, button, 0},
        {IDC_MSG_NO, WC_BUTTON, L"&No", 91, 5, 47, 14, button, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 141, 5, 47, 14, button, 0},
        {IDC_MSG_ICON_STOP, WC_STATIC, L"", 0, 5, 20, 20, icon, 0},
        {IDC_MSG_ICON_QUESTION, WC_STATIC, L"", 2, 2, 20, 20, icon, 0},
        {IDC_MSG_ICON_EXCLAMATION, WC_STATIC, L"", 2, 2, 20, 20, icon, 0},
        {IDC_MSG_ICON_INFORMATION, WC_STATIC, L"", 2, 2, 20, 20, icon, 0},
        {IDC_MSG_DONTASK, WC_BUTTON, L"Don't show this message again this session", 2, 70, 150, 10,
         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    };
    return t;
}

DialogTemplate NoticeTemplate()
{
    DialogTemplate t;
    t.caption = L"Message";
    // The text fills the screen below the command bar band.
    t.cx = 158;
    t.cy = 196;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {{IDC_NOTICE_TEXT, WC_EDIT, L"", 0, kCommandBarBand, 158, 178,
                WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0}};
    return t;
}

DialogTemplate PopupMessageTemplate()
{
    DialogTemplate t;
    t.cx = 116;
    t.cy = 70;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    t.items = {{IDC_POPUP_TEXT, WC_STATIC, L"", 10, 28, 95, 13, WS_VISIBLE | SS_CENTER, 0}};
    return t;
}
// Full-screen under the command bar (about 16 dialog units high).
DialogTemplate ProgressTemplate()
{
    DialogTemplate t;
    t.caption = L"Title";
    t.cx = 156;
    t.cy = 120;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {
        {IDC_PROGRESS_MESSAGE, WC_STATIC, L"Message", 6, 22, 144, 40, WS_VISIBLE | SS_LEFT, 0},
        {IDC_PROGRESS_BAR, PROGRESS_CLASS, L"", 6, 66, 144, 10, WS_VISIBLE | WS_BORDER, 0},
        {IDCANCEL, WC_BUTTON, L"&Cancel", 53, 84, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
// Full-screen below the command bar: the field with the lightness bar and the samples beside
// it, the basic colours below, then OK and Cancel.
DialogTemplate SelectColorTemplate()
{
    DialogTemplate t;
    t.caption = L"Select Color";
    t.cx = 160;
    t.cy = 180;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD field = WS_VISIBLE | SS_NOTIFY;
    t.items = {
        {IDC_COLOR_FIELD, WC_STATIC, L"", 4, 20, 104, 80, field, 0},
        {IDC_COLOR_LIGHTNESS, WC_STATIC, L"", 112, 20, 12, 80, field, 0},
        {IDC_COLOR_NEW, WC_STATIC, L"", 130, 20, 26, 38, field, 0},
        {IDC_COLOR_OLD, WC_STATIC, L"", 130, 62, 26, 38, field, 0},
        {IDC_COLOR_GRID, WC_STATIC, L"", 4, 104, 152, 40, field, 0},
        {IDOK, WC_BUTTON, L"OK", 28, 150, 48, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 84, 150, 48, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}

// The palette popup (its modal run goes straight to Select Color, so it is never shown).
DialogTemplate ColorPaletteTemplate()
{
    DialogTemplate t;
    t.cx = 90;
    t.cy = 60;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    for (int i = 0; i < 20; ++i)
        t.items.push_back({IDC_PALETTE_FIRST + i, WC_BUTTON, L"", 2 + (i % 5) * 17, 2 + (i / 5) * 11, 16, 10,
                           WS_VISIBLE | BS_OWNERDRAW, 0});
    t.items.push_back(
        {IDC_PALETTE_OTHER, WC_BUTTON, L"Other...", 2, 46, 84, 12, WS_VISIBLE | BS_PUSHBUTTON, 0});
    return t;
}

// The style popup: five shape buttons in a row.
DialogTemplate StylePaletteTemplate()
{
    DialogTemplate t;
    // The five cells and a unit's margin inside the one-pixel border.
    t.cx = 84;
    t.cy = 17;
    t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
    for (int i = 0; i < 5; ++i)
        t.items.push_back(
            {IDC_STYLE_FIRST + i, WC_BUTTON, L"", 1 + i * 16, 1, 16, 14, WS_VISIBLE | BS_OWNERDRAW, 0});
    return t;
}
// The colour ramp popup: no controls of its own (a cell per ramp is made when it opens) and a
// vertical scroll bar for lists of more than five ramps.
DialogTemplate ColorRampPaletteTemplate()
{
    DialogTemplate t;
    t.cx = 90;
    t.cy = 70;
    t.style = WS_POPUP | WS_BORDER | WS_VSCROLL | DS_SETFONT;
    return t;
}
// Full-screen below the command bar: the path line with its icon and the four icon buttons,
// the list, then the name and type boxes.
DialogTemplate FileDialogTemplate()
{
    DialogTemplate t;
    t.cx = 211;
    t.cy = 116;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    const DWORD drawn = WS_VISIBLE | BS_OWNERDRAW;
    t.items = {
        {IDC_FILE_ICON, WC_STATIC, L"", 2, 19, 11, 11, WS_VISIBLE, 0},
        {IDC_FILE_PATH, WC_STATIC, L"Path", 14, 20, 82, 10, WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0},
        {IDC_FILE_UP, WC_BUTTON, L"up", 98, 17, 15, 13, drawn, 0},
        {IDC_FILE_NEW, WC_BUTTON, L"New", 113, 17, 15, 13, drawn, 0},
        {IDC_FILE_LIST_VIEW, WC_BUTTON, L"List", 128, 17, 15, 13, drawn, 0},
        {IDC_FILE_DETAILS, WC_BUTTON, L"Details", 143, 17, 15, 13, drawn, 0},
        {IDC_FILE_LIST, WC_LISTVIEW, L"List1", 2, 32, 156, 118,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SINGLESEL | LVS_EDITLABELS |
             LVS_SHAREIMAGELISTS | LVS_NOSORTHEADER | LVS_OWNERDRAWFIXED,
         0},
        {IDC_STATIC, WC_STATIC, L"Name:", 2, 156, 24, 10, WS_VISIBLE | SS_LEFT, 0},
        {IDC_FILE_NAME, WC_EDIT, L"", 28, 154, 130, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
         0},
        {IDC_STATIC, WC_STATIC, L"Type:", 2, 171, 24, 10, WS_VISIBLE | SS_LEFT, 0},
        // The list of types may take the screen's height: it opens upward with every type.
        {IDC_FILE_TYPE, WC_COMBOBOX, L"", 28, 169, 130, 190,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0},
        {IDC_FILE_OK, WC_BUTTON, L"OK", 120, 186, 36, 14, WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
// Full-screen below the command bar: the path, the folder tree, the new folder's name and its
// button.
DialogTemplate ChooseDirectoryTemplate()
{
    DialogTemplate t;
    t.caption = L"Choose Directory";
    t.cx = 160;
    t.cy = 190;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {
        {IDC_DIR_PATH, WC_EDIT, L"", 2, 18, 156, 12, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL,
         0},
        {IDC_DIR_TREE, WC_TREEVIEW, L"", 2, 33, 156, 120,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0},
        {IDC_DIR_NEW_NAME, WC_EDIT, L"", 2, 158, 92, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL,
         0},
        {IDC_DIR_CREATE, WC_BUTTON, L"Create Folder", 98, 157, 60, 14,
         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}
// Full-screen below the command bar: the folders, the two buttons and the check box.
DialogTemplate FolderListTemplate()
{
    DialogTemplate t;
    t.caption = L"Folder List";
    t.cx = 160;
    t.cy = 180;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.items = {
        {IDC_FOLDER_LIST, WC_LISTVIEW, L"", 2, 18, 156, 120,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER |
             LVS_OWNERDRAWFIXED,
         0},
        {IDC_FOLDER_ADD, WC_BUTTON, L"Add...", 2, 142, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
        {IDC_FOLDER_REMOVE, WC_BUTTON, L"Remove", 56, 142, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
         0},
        {IDC_FOLDER_SUBFOLDERS, WC_BUTTON, L"Include Sub-Folders", 2, 160, 120, 11,
         WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
    };
    return t;
}
// The Settings dialog: one tab control filling the screen below the command bar (the pages'
// templates belong to the application shell).
DialogTemplate SettingsTemplate()
{
    DialogTemplate t;
    t.caption = L"Settings";
    t.cx = 160;
    t.cy = 190;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    // The tab control fills the client area inside the dialog's one-pixel frame.
    t.items = {{IDC_SETTINGS_TABS, WC_TABCONTROL, L"", 0, 17, 158, 172, WS_VISIBLE | WS_TABSTOP, 0}};
    return t;
}
} // namespace

void RegisterFoundationDialogs()
{
    RegisterDialogTemplate(IDD_SETTINGS, SettingsTemplate());
    RegisterDialogTemplate(IDD_FOLDER_LIST, FolderListTemplate());
    RegisterDialogTemplate(IDD_CHOOSE_DIRECTORY, ChooseDirectoryTemplate());
    RegisterDialogTemplate(IDD_FILE_DIALOG, FileDialogTemplate());
    RegisterDialogTemplate(IDD_SELECT_COLOR, SelectColorTemplate());
    RegisterDialogTemplate(IDD_COLOR_PALETTE, ColorPaletteTemplate());
    RegisterDialogTemplate(IDD_STYLE_PALETTE, StylePaletteTemplate());
    RegisterDialogTemplate(IDD_COLOR_RAMP_PALETTE, ColorRampPaletteTemplate());
    RegisterDialogTemplate(IDD_PROGRESS, ProgressTemplate());
    RegisterDialogTemplate(IDD_MESSAGEBOX, MessageBoxTemplate());
    RegisterDialogTemplate(IDD_NOTICE, NoticeTemplate());
    RegisterDialogTemplate(IDD_POPUP_MESSAGE, PopupMessageTemplate());
}
