// Dialog templates of the attributes.
#include "res/DialogLayout.h"
#include "res/AttributesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"
#include <utility>

namespace
{
// The Attributes dialog is 211 units wide on the handheld's grid; the screen holds 160 units, so
// its horizontal positions and widths are scaled by 3/4 (its frame is made to fill the dialog).
DialogTemplate FitScreen(DialogTemplate t)
{
    // Multiplying before dividing matters in integer arithmetic: 211 * 3 / 4 is 633 / 4 = 158,
    // whereas 3 / 4 on its own would be 0. Vertical values are left alone.
    t.x = t.x * 3 / 4;
    t.cx = t.cx * 3 / 4;
    // The reference is needed to change the items in place. Position and width are rounded down
    // separately, so a right edge can land one unit short: x = 5 and cx = 5 become 3 and 3, ending
    // at 6, while the edge at 10 would scale to 7.
    for (DialogItemTemplate& i : t.items)
    {
        i.x = i.x * 3 / 4;
        i.cx = i.cx * 3 / 4;
    }
    return t;
}

// Dialogs with controls of their own start them below the command bar.
constexpr int kBelowCommandBar = 18;

// The only template here that goes through FitScreen, so its numbers are on the wider grid. The
// frame has the same size as the dialog and is scaled by the same rule, 211 to 158, and therefore
// still fills it.
DialogTemplate AttributesTemplate()
{
    DialogTemplate t;
    t.caption = L"Attributes";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 211;
    t.cy = 116;
    t.items = {{IDC_ATTRIBUTES_FRAME, WC_STATIC, L"", 0, 0, 211, 116, WS_VISIBLE | SS_BLACKFRAME, 0}};
    return t;
}

DialogTemplate AttributeFormTemplate()
{
    DialogTemplate t;
    // A child window that is visible from the start and has both scroll bars, so its content can
    // be larger than the window. The scroll range and the handling of scroll messages are up to
    // the window's code, not the template.
    t.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | DS_CONTROL | DS_SETFONT;
    t.cx = 200;
    t.cy = 100;
    // The edit has no WS_VISIBLE, so it is created but not shown. It still has a real size and
    // font that code can query through its id.
    t.items = {{IDC_FORM_MEASURE_EDIT, WC_EDIT, L"", 0, 0, 124, 14, ES_AUTOHSCROLL | WS_BORDER, 0}};
    return t;
}

DialogTemplate RecordInfoTemplate()
{
    DialogTemplate t;
    t.caption = L"Record Info";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 160;
    // BS_OWNERDRAW means the system does not paint these buttons: the dialog must draw them when
    // WM_DRAWITEM arrives, including the caption. The report list shows nothing until at least one
    // column has been inserted.
    t.items = {
        {IDC_RECORD_PREVIOUS, WC_BUTTON, L"Previous", 4, 4, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
         0},
        {IDC_RECORD_NEXT, WC_BUTTON, L"Next", 106, 4, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_RECORD_STATUS, WC_STATIC, L"STATUS MESSAGE...", 4, 32, 152, 10, WS_VISIBLE, 0},
        {IDC_RECORD_LIST, WC_LISTVIEW, L"", 4, 44, 152, 112, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT,
         0},
    };
    return t;
}

// Shares its caption and the Previous and Next ids with the Record Info dialog, but has a list id
// of its own. The list is shorter, 80 units against 112, to make room for the map area from 114 to
// 180.
DialogTemplate FoundRecordTemplate()
{
    DialogTemplate t;
    t.caption = L"Record Info";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 184;
    t.items = {
        {IDC_RECORD_PREVIOUS, WC_BUTTON, L"Previous", 4, 2, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
         0},
        {IDC_RECORD_NEXT, WC_BUTTON, L"Next", 106, 2, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_FOUND_LIST, WC_LISTVIEW, L"", 4, 30, 152, 80, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT,
         0},
        {IDC_FOUND_MAP, WC_STATIC, L"", 4, 114, 152, 66, WS_VISIBLE, 0},
    };
    return t;
}

DialogTemplate AssignDbFieldsTemplate()
{
    DialogTemplate t;
    t.caption = L"Assign Database Fields";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 110;
    // Because of CBS_SORT the position of an entry says nothing about the field's place in the
    // database. Code has to go by the entry's text or the data stored with it.
    const DWORD combo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
    // IDOK and IDCANCEL are the standard ids that the dialog manager also sends for Enter and Esc,
    // so the keyboard reaches the same handlers as the two buttons.
    t.items = {
        {-1, WC_STATIC, L"Assign appropriate database fields", 4, 4, 152, 10, WS_VISIBLE, 0},
        {-1, WC_STATIC, L"for use as source of coordinate information:", 4, 14, 152, 10, WS_VISIBLE, 0},
        {-1, WC_STATIC, L"LATITUDE:", 4, 32, 50, 10, WS_VISIBLE, 0},
        {IDC_ASSIGN_LATITUDE, WC_COMBOBOX, L"", 56, 30, 100, 80, combo, 0},
        {-1, WC_STATIC, L"LONGITUDE:", 4, 52, 50, 10, WS_VISIBLE, 0},
        {IDC_ASSIGN_LONGITUDE, WC_COMBOBOX, L"", 56, 50, 100, 80, combo, 0},
        {IDOK, WC_BUTTON, L"OK", 30, 90, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 86, 90, 44, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    };
    return t;
}

// WS_GROUP opens a radio group that lasts until the next control with WS_GROUP in item order.
// Selecting a button clears the others of its group, so each independent choice must begin with
// this style.
const DWORD kFirstRadio = WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON;
// For the later buttons of a group. They have no WS_TABSTOP because the arrow keys move within the
// group, and Tab is meant to enter it once.
const DWORD kRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// Equivalent to a left-aligned label, since SS_LEFT has the value 0.
const DWORD kLabel = WS_VISIBLE;
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

// The three mode buttons form one group, opened by kFirstRadio on the first and closed by WS_GROUP
// on the seconds edit. Inserting a control between them would make it part of the group and of its
// arrow key order.
DialogTemplate EmbeddedNmeaTemplate()
{
    DialogTemplate t;
    t.caption = L"Embedded NMEA Data";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 188;
    // BS_MULTILINE lets the long captions wrap over two lines, which is why those buttons are 18
    // units high and the short third one only 10. The closing note needs 36 units and ends at 182,
    // just inside the group box that ends at 184.
    t.items = {
        {-1, WC_STATIC, L"Example:", 4, 2, 150, 9, kLabel, 0},
        {-1, WC_STATIC, L"$Paaa,1234,567,89,Text*hh<CR><LF>", 4, 11, 152, 9, kLabel, 0},
        {-1, WC_STATIC, L"Mnemonic: the aaa part, always exactly 3 characters.", 4, 22, 112, 18, kLabel, 0},
        {IDC_NMEA_MNEMONIC, WC_EDIT, L"", 118, 24, 38, 12, kEdit, 0},
        {-1, WC_STATIC, L"Delimiter:", 4, 44, 60, 9, kLabel, 0},
        {IDC_NMEA_DELIMITER, WC_EDIT, L"", 66, 42, 24, 12, kEdit, 0},
        {-1, WC_STATIC, L"Field Number:", 4, 58, 60, 9, kLabel, 0},
        {IDC_NMEA_FIELD, WC_EDIT, L"", 66, 56, 24, 12, kEdit, 0},
        {IDC_NMEA_ENABLE, WC_BUTTON, L"Enable", 100, 57, 56, 10, kCheck, 0},
        {-1, WC_BUTTON, L"Data Handling", 2, 72, 156, 112, kGroup, 0},
        {IDC_NMEA_MODE0, WC_BUTTON, L"Store last Data input, report most recent", 6, 82, 150, 18,
         kFirstRadio | BS_MULTILINE, 0},
        {IDC_NMEA_MODE1, WC_BUTTON, L"Wait for new data after GPS position is recording", 6, 102, 150, 18,
         kRadio | BS_MULTILINE, 0},
        {IDC_NMEA_MODE2, WC_BUTTON, L"Store last Data for ", 6, 122, 92, 10, kRadio, 0},
        {IDC_NMEA_SECONDS, WC_EDIT, L"", 100, 121, 30, 12, kEdit | WS_GROUP, 0},
        {-1, WC_STATIC, L"Seconds use most recent data.", 18, 135, 138, 9, kLabel, 0},
        {-1, WC_STATIC,
         L"Wait for new data if data is old.  NOTE: this rule is used in place of the \"Wait for new data "
         L"after GPS "
         L"position is recording\" rule in log by interval.",
         6, 146, 150, 36, kLabel, 0},
    };
    return t;
}

// One radio group chooses the kind of link, and WS_GROUP on Partial Match ends it, so the two
// check boxes stay independent of that choice and of each other.
DialogTemplate DataLinkTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Attribute DataLink";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 176;
    // IDC_LINK_FIELDS is the list of fields to choose from and IDC_LINK_FIELD is the edit with the
    // chosen name. The ids differ by one letter and belong to different control classes, so mixing
    // them up compiles but sends the wrong messages.
    t.items = {
        {-1, WC_BUTTON, L"Attribute Database Link", 2, 2, 156, 60, kGroup, 0},
        {IDC_LINK_NONE, WC_BUTTON, L"None", 6, 12, 150, 10, kFirstRadio, 0},
        {IDC_LINK_KEY, WC_BUTTON, L"Key Value (search in database)", 6, 22, 150, 10, kRadio, 0},
        {IDC_LINK_LINKED, WC_BUTTON, L"Linked Value (read from database)", 6, 32, 150, 10, kRadio, 0},
        {IDC_LINK_PARTIAL, WC_BUTTON, L"Partial Match", 14, 46, 66, 10, kCheck | WS_GROUP, 0},
        {IDC_LINK_FIRST, WC_BUTTON, L"First Match", 84, 46, 66, 10, kCheck, 0},
        {-1, WC_BUTTON, L"Database File", 2, 64, 156, 46, kGroup, 0},
        {IDC_LINK_FILE, WC_EDIT, L"", 6, 75, 148, 12, kEdit, 0},
        {IDC_LINK_SELECT, WC_BUTTON, L"Select...", 110, 90, 44, 14, kButton, 0},
        {-1, WC_STATIC, L"Fields:", 4, 116, 28, 9, kLabel, 0},
        {IDC_LINK_FIELDS, WC_COMBOBOX, L"", 34, 114, 70, 80,
         WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0},
        {IDC_LINK_USE_FIELD, WC_BUTTON, L"Use Field ->", 106, 113, 52, 14, kButton, 0},
        {-1, WC_BUTTON, L"Key or Link Field", 2, 130, 156, 44, kGroup, 0},
        {IDC_LINK_FIELD, WC_EDIT, L"", 6, 141, 148, 12, kEdit, 0},
        {IDC_LINK_UPDATE, WC_BUTTON, L"Update from File", 82, 156, 72, 14, kButton, 0},
    };
    return t;
}

// Holds two separate radio groups: the link state in the top row and the viewer below it. The
// second kFirstRadio keeps them apart; without it, choosing Internal would clear the Link On
// button.
DialogTemplate HyperlinkTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Attribute Hyperlink";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 170;
    // The browse check box is written out without WS_VISIBLE and with WS_DISABLED, so it starts
    // hidden as well as disabled. Code that offers it has to show it and enable it; until then its
    // row at y = 130 stays empty.
    t.items = {
        {IDC_HLINK_NONE, WC_BUTTON, L"No Hyperlink", 4, 2, 60, 10, kFirstRadio, 0},
        {IDC_HLINK_OFF, WC_BUTTON, L"Link Off", 66, 2, 44, 10, kRadio, 0},
        {IDC_HLINK_ON, WC_BUTTON, L"Link On", 112, 2, 44, 10, kRadio, 0},
        {-1, WC_BUTTON, L"Open Link With Viewer...", 2, 14, 156, 44, kGroup, 0},
        {IDC_HLINK_DEFAULT, WC_BUTTON, L"System Default", 6, 24, 70, 10, kFirstRadio, 0},
        {IDC_HLINK_INTERNAL, WC_BUTTON, L"Internal", 80, 24, 60, 10, kRadio, 0},
        {IDC_HLINK_OTHER, WC_BUTTON, L"Other: ", 6, 40, 36, 10, kRadio, 0},
        {IDC_HLINK_PROGRAM, WC_EDIT, L"", 44, 39, 88, 12, kEdit | WS_GROUP, 0},
        {IDC_HLINK_PROGRAM_SEL, WC_BUTTON, L"Sel..", 134, 38, 22, 14, kButton, 0},
        {-1, WC_BUTTON, L"Link Name Resolution", 2, 60, 156, 46, kGroup, 0},
        {-1, WC_STATIC, L"Type:", 6, 72, 30, 9, kLabel, 0},
        {IDC_HLINK_TYPE, WC_EDIT, L"", 38, 70, 40, 12, kEdit, 0},
        {-1, WC_STATIC, L"Folder:", 6, 88, 30, 9, kLabel, 0},
        {IDC_HLINK_FOLDER, WC_EDIT, L"", 38, 86, 94, 12, kEdit, 0},
        {IDC_HLINK_FOLDER_SEL, WC_BUTTON, L"Sel..", 134, 85, 22, 14, kButton, 0},
        {-1, WC_BUTTON, L"Usage Options", 2, 108, 156, 58, kGroup, 0},
        {IDC_HLINK_SHOW_LINK, WC_BUTTON, L"Show link button on form.", 6, 118, 150, 10, kCheck, 0},
        {IDC_HLINK_SHOW_BROWSE, WC_BUTTON, L"Show browse button on form", 6, 130, 150, 10,
         WS_TABSTOP | WS_DISABLED | BS_AUTOCHECKBOX, 0},
        {IDC_HLINK_OPEN_SELECTED, WC_BUTTON, L"Open link when UDF feature selected on map.", 6, 142, 150, 20,
         kCheck | BS_MULTILINE, 0},
    };
    return t;
}

// Three radio groups follow each other here: input state, log interval mode and port. Selecting
// Serial 2 clears only Serial 1, because the port group starts at its own kFirstRadio and ends at
// the closing note.
DialogTemplate SerialPortInputTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Attribute Serial Port Input";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = 160;
    t.cy = 184;
    // WS_GROUP on the Starts With edit ends the state group, and on the last label it ends the
    // port group. The mode group needs no such mark, as the first port button already opens a new
    // one.
    t.items = {
        {-1, WC_STATIC, L"Serial Port Input State: ", 4, 2, 150, 9, kLabel, 0},
        {IDC_SERIN_NONE, WC_BUTTON, L"None", 6, 12, 40, 10, kFirstRadio, 0},
        {IDC_SERIN_DISABLED, WC_BUTTON, L"Disabled", 50, 12, 50, 10, kRadio, 0},
        {IDC_SERIN_ENABLED, WC_BUTTON, L"Enabled", 104, 12, 50, 10, kRadio, 0},
        {-1, WC_BUTTON, L"Filter Settings", 2, 24, 156, 62, kGroup, 0},
        {-1, WC_STATIC, L"Starts With: ", 6, 36, 64, 9, kLabel, 0},
        {IDC_SERIN_START, WC_EDIT, L"", 72, 34, 82, 12, kEdit | WS_GROUP, 0},
        {-1, WC_STATIC, L"(Blank = Any Data)", 72, 47, 82, 9, kLabel, 0},
        {-1, WC_STATIC, L"Field Delimiters: ", 6, 58, 64, 9, kLabel, 0},
        {IDC_SERIN_DELIMITERS, WC_EDIT, L"", 72, 56, 40, 12, kEdit, 0},
        {-1, WC_STATIC, L"Field Number: ", 6, 72, 64, 9, kLabel, 0},
        {IDC_SERIN_FIELD, WC_EDIT, L"", 72, 70, 30, 12, kEdit, 0},
        {-1, WC_STATIC, L"( 0 = Entire Record )", 104, 68, 52, 16, kLabel, 0},
        {-1, WC_BUTTON, L"Log Interval Mode", 2, 88, 156, 34, kGroup, 0},
        {IDC_SERIN_CONTINUOUS, WC_BUTTON, L"Continuously Update", 6, 98, 150, 10, kFirstRadio, 0},
        {IDC_SERIN_FIRST_ONLY, WC_BUTTON, L"Use First Reading Only", 6, 109, 150, 10, kRadio, 0},
        {-1, WC_BUTTON, L"Port", 2, 124, 156, 22, kGroup, 0},
        {IDC_SERIN_PORT1, WC_BUTTON, L"Serial 1", 6, 133, 60, 10, kFirstRadio, 0},
        {IDC_SERIN_PORT2, WC_BUTTON, L"Serial 2", 70, 133, 60, 10, kRadio, 0},
        {-1, WC_STATIC, L"Can NOT use \"Continuous Update\" if serial COM is the same as the GPS COM", 4, 150,
         152, 30, kLabel | WS_GROUP, 0},
    };
    return t;
}

// Hands the template on by move, so the item list built by the template function is reused and not
// copied.
DialogTemplate BelowCommandBar(DialogTemplate t)
{
    return MoveBelowCommandBar(std::move(t), kBelowCommandBar);
}
} // namespace

// Has no guard of its own, so calling it directly builds and registers all the templates again.
// RegisterAttributesResources is the entry that runs it once.
void RegisterAttributesDialogs()
{
    // This dialog is narrowed and not shifted, because its frame covers the whole client area. It
    // is the exception among the popups here; the others keep their widths and are passed through
    // BelowCommandBar.
    RegisterDialogTemplate(IDD_ATTRIBUTES, FitScreen(AttributesTemplate()));
    // Registered as built: it is a child window, so neither the width scaling nor the command bar
    // offset applies to it.
    RegisterDialogTemplate(IDD_ATTRIBUTE_FORM, AttributeFormTemplate());
    RegisterDialogTemplate(IDD_RECORD_INFO, BelowCommandBar(RecordInfoTemplate()));
    RegisterDialogTemplate(IDD_ASSIGN_DB_FIELDS, BelowCommandBar(AssignDbFieldsTemplate()));
    RegisterDialogTemplate(IDD_FOUND_RECORD, BelowCommandBar(FoundRecordTemplate()));
    RegisterDialogTemplate(IDD_EMBEDDED_NMEA, BelowCommandBar(EmbeddedNmeaTemplate()));
    RegisterDialogTemplate(IDD_DATA_LINK, BelowCommandBar(DataLinkTemplate()));
    RegisterDialogTemplate(IDD_HYPERLINK, BelowCommandBar(HyperlinkTemplate()));
    RegisterDialogTemplate(IDD_SERIAL_PORT_INPUT, BelowCommandBar(SerialPortInputTemplate()));
}

// Later calls return at once, so any code that needs these dialogs can call it first without
// tracking whether that has been done.
void RegisterAttributesResources()
{
    static bool done = false;
    if (done)
        return;
    // Marked as done before the two calls below, so a nested call during registration does not
    // repeat them.
    done = true;
    RegisterAttributesStrings();
    RegisterAttributesDialogs();
}
