// Dialog templates as plain data, and the registry of templates by resource id. The control
// styles and class names (BS_, ES_, WC_BUTTON ...) come with ui/ControlDefs.h.
//
// The program's resources (app/res) describe each dialog as a DialogTemplate and register it
// under its resource id at start-up; CDialog finds the template by that id when it creates its
// window. Rectangles are in dialog units unless the template says pixels: a dialog unit is a
// quarter of the dialog font's average character width horizontally and an eighth of its height
// vertically (see DialogBaseUnits), so layouts written for the handheld keep their proportions.
#pragma once

#include "ui/ControlDefs.h"

#include <string>
#include <vector>

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L

// One control of a dialog.
struct DialogItemTemplate
{
    int id = 0;             // control id (IDC_STATIC = -1 for labels nobody addresses)
    std::wstring className; // window class, e.g. WC_BUTTON or a registered custom class
    std::wstring caption;   // initial window text
    int x = 0, y = 0;       // top-left corner in the dialog's client area
    int cx = 0, cy = 0;     // width and height
    DWORD style = 0;        // window and control styles; WS_CHILD is always added
    DWORD exStyle = 0;      // extended styles
};

// One dialog: its own window and its controls in tab order (creation order).
struct DialogTemplate
{
    std::wstring caption;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::wstring fontName = L"Tahoma"; // dialog font face
    int fontPointSize = 8;             // dialog font size in points
    bool pixelUnits = false;           // rectangles are in pixels, not dialog units
    std::vector<DialogItemTemplate> items;
};

// The handheld's binary dialog template, as programs build it in memory: a header (DLGTEMPLATE)
// followed by the menu, class and title (each a 16-bit 0 for none, 0xFFFF and a 16-bit number,
// or a zero-terminated string of 16-bit characters), the font size and face when the style has
// DS_SETFONT, then one item per control, each starting at a multiple of 4 bytes: DLGITEMTEMPLATE,
// class (0xFFFF and a predefined class number 0x0080 Button, 0x0081 Edit, 0x0082 Static, 0x0083
// ListBox, 0x0084 ScrollBar, 0x0085 ComboBox, or a string), title (string, or 0xFFFF and a
// number), and a 16-bit size of creation data followed by that data. Little-endian throughout.
#pragma pack(push, 2)
struct DLGTEMPLATE
{
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE
{
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
using LPCDLGTEMPLATE = const DLGTEMPLATE*;
using LPDLGTEMPLATE = DLGTEMPLATE*;

// Reads a binary template of `size` bytes into the plain form; false (out unchanged) when it is
// cut short, has a string without its end, or is an extended template.
bool ParseDialogTemplate(const void* data, size_t size, DialogTemplate& out);

// Registers (or replaces) the template of a resource id; the template is copied.
void RegisterDialogTemplate(UINT id, const DialogTemplate& dialog);
// Removes a registered template; false when there was none.
bool UnregisterDialogTemplate(UINT id);
// The template of a resource id, or null. The pointer stays valid until the id is registered
// again or removed.
const DialogTemplate* FindDialogTemplate(UINT id);

// Pixels per 4 horizontal and 8 vertical dialog units for a dialog font of the given size: 6 x 13
// at 8 points (the handheld's dialog font), scaled in proportion for other sizes.
SIZE DialogBaseUnits(int fontPointSize);
// Converts a rectangle of a template to pixels (left, top, right, bottom).
RECT DialogUnitsToPixels(const DialogTemplate& dialog, int x, int y, int cx, int cy);
