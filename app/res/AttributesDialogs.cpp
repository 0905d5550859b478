// Dialog templates of the attributes.
#include "res/AttributesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

namespace
{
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
    t.style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | DS_CONTROL | DS_SETFONT;
    t.cx = 200;
    t.cy = 100;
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
    t.items = {
        {IDC_RECORD_PREVIOUS, WC_BUTTON, L"Previous", 4, 4, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_RECORD_NEXT, WC_BUTTON, L"Next", 106, 4, 50, 24, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0},
        {IDC_RECORD_STATUS, WC_STATIC, L"STATUS MESSAGE...", 4, 32, 152, 10, WS_VISIBLE, 0},
        {IDC_RECORD_LIST, WC_LISTVIEW, L"", 4, 44, 152, 112, WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0},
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
    const DWORD combo = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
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
} // namespace

void RegisterAttributesDialogs()
{
    RegisterDialogTemplate(IDD_ATTRIBUTES, AttributesTemplate());
    RegisterDialogTemplate(IDD_ATTRIBUTE_FORM, AttributeFormTemplate());
    RegisterDialogTemplate(IDD_RECORD_INFO, RecordInfoTemplate());
    RegisterDialogTemplate(IDD_ASSIGN_DB_FIELDS, AssignDbFieldsTemplate());
}

void RegisterAttributesResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterAttributesStrings();
    RegisterAttributesDialogs();
}
