// Dialog templates and tree images of the attribute definition editors. The pages are child
// dialogs 158 units wide (the 211 units of the handheld's grid fitted to its 160-unit screen).
#include "res/DialogLayout.h"
#include "res/AttributePagesRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/GdiApi.h"
#include "ui/Wnd.h"
#include <utility>

// Builds the dialog templates for editing attribute definitions in code, draws two small tree
// images from character pictures, and registers the templates under their resource ids. The child
// pages grow from a common base: Page sets style and size, KindPage adds the name and kind header,
// and the text, number, date and menu pages append their own controls to it. The popup dialogs are
// built separately and are passed through BelowCommandBar when they are registered.
// RegisterAttributePagesResources ties this together and does its work once per process, while
// AttributePagesBitmap can be called on its own for each image.
void RegisterAttributePagesStrings();

namespace
{
constexpr int kPageWidth = 158;
// The pages lay out their controls by hand inside this height. The menu page comes closest to the
// limit: its file row starts at 115 and is 12 high, so it ends at 127 of 128.
constexpr int kPageHeight = 128;
constexpr int kBelowCommandBar = 18;

// BS_AUTOCHECKBOX toggles the box itself on a click, so dialog code only needs to read or set the
// state.
const DWORD kCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
const DWORD kEdit = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
const DWORD kLabel = WS_VISIBLE | SS_LEFT;
const DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
const DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// CBS_DROPDOWNLIST allows only a choice from the list, with no free text. For such a combo box the
// height in the template includes the dropped list, which is why the combo boxes below are 60 or
// 80 units high.
const DWORD kList = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
// DS_CONTROL lets the Tab key move between the controls of the page and those of its parent
// dialog. WS_VISIBLE is absent, so the style itself does not ask for the page to be shown.
const DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;

DialogTemplate Page()
{
    DialogTemplate t;
    t.style = kPageStyle;
    t.cx = kPageWidth;
    t.cy = kPageHeight;
    return t;
}

// The "Attribute" group with the name and the kind's name, common to the kind pages.
DialogTemplate KindPage()
{
    // The header ends at y = 25, so pages that append controls have to start below that; they
    // begin between 28 and 32. IDC_ATTR_KIND is a read-only label here, while GeneralPage uses the
    // same id for a combo box, so code that handles both pages must know which kind of control it
    // has.
    DialogTemplate t = Page();
    t.items = {
        {-1, WC_BUTTON, L"Attribute", 2, 0, 154, 25, kGroup, 0},
        {-1, WC_STATIC, L"Name:", 5, 11, 25, 9, kLabel, 0},
        {IDC_ATTR_NAME, WC_EDIT, L"", 30, 9, 70, 12, kEdit, 0},
        {-1, WC_STATIC, L"Type:", 103, 11, 22, 9, kLabel, 0},
        {IDC_ATTR_KIND, WC_STATIC, L"", 125, 11, 30, 9, kLabel, 0},
    };
    return t;
}

// Starts from Page and not from KindPage because the name and kind are entered here in controls of
// its own. A second header would bring the same ids into the dialog twice.
DialogTemplate GeneralPage()
{
    DialogTemplate t = Page();
    // The list of automatic names is sorted, so an item's index need not match the order in which
    // it was added. The kind list has no CBS_SORT and keeps the order of insertion.
    t.items = {
        {IDC_ATTR_AUTOMATIC, WC_BUTTON, L"Set value automatically", 4, 4, 150, 10, kCheck, 0},
        {-1, WC_STATIC, L"Automatic type:", 4, 20, 66, 9, kLabel, 0},
        {IDC_ATTR_AUTO_NAMES, WC_COMBOBOX, L"", 70, 18, 84, 80, kList | CBS_SORT, 0},
        {-1, WC_STATIC, L"Type:", 4, 38, 66, 9, kLabel, 0},
        {IDC_ATTR_KIND, WC_COMBOBOX, L"", 70, 36, 84, 60, kList, 0},
        {-1, WC_STATIC, L"Name:", 4, 56, 66, 9, kLabel, 0},
        {IDC_ATTR_NAME, WC_EDIT, L"", 70, 54, 84, 12, kEdit, 0},
    };
    return t;
}

DialogTemplate TextPage()
{
    DialogTemplate t = KindPage();
    // Appending keeps the header controls first, and the order of items in a template is also the
    // order of the Tab key: name, maximum length, then the check box.
    t.items.insert(
        t.items.end(),
        {
            {-1, WC_STATIC, L"Maximum length:", 4, 32, 70, 9, kLabel, 0},
            {IDC_ATTR_MAX_LENGTH, WC_EDIT, L"", 76, 30, 30, 12, kEdit | ES_NUMBER, 0},
            {IDC_ATTR_REQUIRED, WC_BUTTON, L"Require value entered every time", 4, 46, 150, 10, kCheck, 0},
        });
    return t;
}

// Rows are 13 units apart (28, 41, 54 and so on to 93) with edits 12 high, which leaves one unit
// between them. Labels sit two units lower than their edits so that the texts line up. A further
// row would need the check box at 109 to move down, and it already ends at 119.
DialogTemplate NumberPage()
{
    DialogTemplate t = KindPage();
    // The edits leave out ES_NUMBER, which would refuse a minus sign or a decimal point. The units
    // box uses CBS_DROPDOWN, so its text can be typed and need not match an entry of the list.
    t.items.insert(
        t.items.end(),
        {
            {-1, WC_STATIC, L"Number of decimals:", 4, 30, 100, 9, kLabel, 0},
            {IDC_ATTR_DECIMALS, WC_EDIT, L"", 132, 28, 24, 12, kEdit, 0},
            {-1, WC_STATIC, L"Minimum value:", 4, 43, 78, 9, kLabel, 0},
            {IDC_ATTR_MINIMUM, WC_EDIT, L"", 84, 41, 72, 12, kEdit, 0},
            {-1, WC_STATIC, L"Maximum value:", 4, 56, 78, 9, kLabel, 0},
            {IDC_ATTR_MAXIMUM, WC_EDIT, L"", 84, 54, 72, 12, kEdit, 0},
            {-1, WC_STATIC, L"Default value:", 4, 69, 78, 9, kLabel, 0},
            {IDC_ATTR_DEFAULT, WC_EDIT, L"", 84, 67, 72, 12, kEdit, 0},
            {-1, WC_STATIC, L"Increment by: ", 4, 82, 78, 9, kLabel, 0},
            {IDC_ATTR_INCREMENT, WC_EDIT, L"", 84, 80, 72, 12, kEdit, 0},
            {-1, WC_STATIC, L"Units:", 4, 95, 78, 9, kLabel, 0},
            {IDC_ATTR_UNITS, WC_COMBOBOX, L"", 84, 93, 72, 60,
             WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL, 0},
            {IDC_ATTR_REQUIRED, WC_BUTTON, L"Require value entered every time", 4, 109, 152, 10, kCheck, 0},
        });
    return t;
}

// The date pickers belong to the common controls, whose date classes must be registered before a
// dialog with this template is created, or its creation fails. Without DTS_SHOWNONE a picker
// always holds a date, so it cannot show by itself that a limit is unset.
DialogTemplate DatePage()
{
    DialogTemplate t = KindPage();
    t.items.insert(t.items.end(), {
                                      {IDC_ATTR_REQUIRED, WC_BUTTON, L"Require value entered every time", 4,
                                       30, 150, 10, kCheck, 0},
                                      {-1, WC_STATIC, L"Min. Date:", 4, 48, 44, 9, kLabel, 0},
                                      {IDC_ATTR_MIN_DATE, DATETIMEPICK_CLASS, L"", 50, 46, 80, 12,
                                       WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, 0},
                                      {-1, WC_STATIC, L"Max Date: ", 4, 64, 44, 9, kLabel, 0},
                                      {IDC_ATTR_MAX_DATE, DATETIMEPICK_CLASS, L"", 50, 62, 80, 12,
                                       WS_VISIBLE | WS_TABSTOP | DTS_SHORTDATEFORMAT, 0},
                                  });
    return t;
}

DialogTemplate MenuPage()
{
    DialogTemplate t = KindPage();
    // TVS_SHOWSELALWAYS keeps the selected tree item marked after the focus moves to one of the
    // buttons beside it. TVS_LINESATROOT is needed together with TVS_HASBUTTONS for top-level
    // items to get expand buttons.
    t.items.insert(
        t.items.end(),
        {
            {IDC_MENU_TREE, WC_TREEVIEW, L"", 2, 28, 70, 62,
             WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                 TVS_SHOWSELALWAYS,
             0},
            {IDC_MENU_RENAME, WC_BUTTON, L"Rename...", 74, 28, 82, 12, kButton, 0},
            {IDC_MENU_SET_DEFAULT, WC_BUTTON, L"Set As Default", 74, 41, 82, 12, kButton, 0},
            {IDC_MENU_DELETE, WC_BUTTON, L"Delete", 74, 54, 82, 12, kButton, 0},
            {IDC_MENU_ADD_ITEM, WC_BUTTON, L"Add Menu Item...", 74, 67, 82, 12, kButton, 0},
            {IDC_MENU_ADD_SUBITEM, WC_BUTTON, L"Add SubMenu Item...", 74, 80, 82, 12, kButton, 0},
            {IDC_ATTR_REQUIRED, WC_BUTTON, L"Always require value entry.", 2, 93, 154, 10, kCheck, 0},
            {IDC_MENU_FROM_FILE, WC_BUTTON, L"Read from File at run-time", 2, 104, 154, 10, kCheck, 0},
            {IDC_MENU_FILE, WC_EDIT, L"", 14, 115, 112, 12, kEdit, 0},
            {IDC_MENU_SELECT_FILE, WC_BUTTON, L"Sel..", 128, 115, 28, 12, kButton, 0},
        });
    return t;
}

// Used for the popup dialogs only; the pages keep their own coordinates because they are children.
// The template is taken by value and moved on, so a temporary passes through without its item list
// being copied.
DialogTemplate BelowCommandBar(DialogTemplate t)
{
    return MoveBelowCommandBar(std::move(t), kBelowCommandBar);
}

DialogTemplate AddAttributeTemplate()
{
    DialogTemplate t;
    t.caption = L"Add Attribute";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = kPageWidth;
    t.cy = kPageHeight + 16;
    // Next and Finish share one rectangle at (104, 129), 50 by 13, and both are created visible,
    // with Next disabled. Moving or resizing one means doing the same to the other. The 16 units
    // added to the height hold this row, which ends at 142 of 144.
    t.items = {
        {IDC_PAGE_AREA, WC_STATIC, L"", 0, 0, kPageWidth, kPageHeight, WS_VISIBLE | SS_BLACKFRAME, 0},
        {1065, WC_BUTTON, L"Next >", 104, kPageHeight + 1, 50, 13, kButton | WS_DISABLED, 0},
        {1109, WC_BUTTON, L"Finish", 104, kPageHeight + 1, 50, 13, kButton, 0},
    };
    return t;
}

// Has the same page area as the Add dialog, under the same id, but no button row, so the frame
// fills the whole client area.
DialogTemplate EditAttributeTemplate()
{
    DialogTemplate t;
    t.caption = L"Edit Attribute";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = kPageWidth;
    t.cy = kPageHeight;
    t.items = {{IDC_PAGE_AREA, WC_STATIC, L"", 0, 0, kPageWidth, kPageHeight, WS_VISIBLE | SS_BLACKFRAME, 0}};
    return t;
}

DialogTemplate MenuItemNameTemplate()
{
    DialogTemplate t;
    t.caption = L"Add Menu Item";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = kPageWidth;
    t.cy = 28;
    // Reuses IDC_ATTR_NAME from the pages. Control ids need to be unique only within one dialog,
    // so the two do not clash.
    t.items = {
        {-1, WC_STATIC, L"Name:", 4, 10, 24, 9, kLabel, 0},
        {IDC_ATTR_NAME, WC_EDIT, L"", 30, 8, 124, 12, kEdit, 0},
    };
    return t;
}

DialogTemplate AddMenuItemsTemplate()
{
    DialogTemplate t;
    t.caption = L"Add Menu Item(s)";
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    t.cx = kPageWidth;
    t.cy = 116;
    // The field list is unsorted, so its entries stay in the order they are added. The last row
    // starts at 98 with a label 18 high and so reaches exactly the dialog height of 116.
    t.items = {
        {-1, WC_BUTTON, L"Add Single", 2, 0, 154, 25, kGroup, 0},
        {-1, WC_STATIC, L"Name:", 6, 11, 22, 9, kLabel, 0},
        {IDC_ADDITEMS_NAME, WC_EDIT, L"", 29, 9, 90, 12, kEdit, 0},
        {IDC_ADDITEMS_ADD, WC_BUTTON, L"Add", 122, 9, 30, 12, kButton, 0},
        {-1, WC_BUTTON, L"Add Multiple From Text File", 2, 27, 154, 68, kGroup, 0},
        {-1, WC_STATIC, L"File:", 6, 38, 20, 9, kLabel, 0},
        {IDC_ADDITEMS_FILE, WC_EDIT, L"", 29, 36, 123, 12, kEdit, 0},
        {IDC_ADDITEMS_SELECT, WC_BUTTON, L"Select...", 29, 50, 44, 12, kButton, 0},
        {IDC_ADDITEMS_VIEW, WC_BUTTON, L"View...", 76, 50, 40, 12, kButton, 0},
        {-1, WC_STATIC, L"One item from each line of a comma separated file is used.", 6, 64, 146, 16, kLabel,
         0},
        {-1, WC_STATIC, L"Field: ", 6, 81, 22, 9, kLabel, 0},
        {IDC_ADDITEMS_FIELD, WC_COMBOBOX, L"", 29, 79, 28, 80, kList, 0},
        {IDC_ADDITEMS_FROM_FILE, WC_BUTTON, L"Add From File...", 62, 79, 90, 12, kButton, 0},
        {-1, WC_STATIC, L"Add Items from File List", 4, 98, 70, 18, kLabel, 0},
        {IDC_ADDITEMS_FROM_FOLDER, WC_BUTTON, L"Select and Add..", 76, 99, 78, 12, kButton, 0},
    };
    return t;
}

// 16 x 16 character pictures of the tree images: 'k' black, 'g' green, 'w' white, '.' transparent.
struct TreePicture
{
    UINT id;
    // Each string must be 16 characters long and all 16 rows must be given. The compiler checks
    // neither: a short initializer list leaves null pointers in the remaining rows.
    const char* rows[16];
};

const TreePicture kTreePictures[] = {
    {IDB_MENU_ITEM_DEFAULT,
     {"................", "................", ".............gg.", "............ggg.", "...........ggg..",
      "..........ggg...", ".gg......ggg....", ".ggg....ggg.....", "..ggg..ggg......", "...ggggggg......",
      "....ggggg.......", ".....ggg........", "......g.........", "................", "................",
      "................"}},
    {IDB_MENU_ITEM,
     {"................", "................", "................", "................", "................",
      "......kkkk......", ".....kwwwwk.....", ".....kwwwwk.....", ".....kwwwwk.....", ".....kwwwwk.....",
      "......kkkk......", "................", "................", "................", "................",
      "................"}},
};

} // namespace

// Searches the table linearly and makes a new bitmap on every hit, with no cache and no record of
// the handle here. An id that is not in the table gives nullptr, so callers have to allow for
// that.
HBITMAP AttributePagesBitmap(UINT id, COLORREF transparent)
{
    for (const TreePicture& p : kTreePictures)
        if (p.id == id)
            return OrvaMakeBitmap(p.rows, transparent);
    return nullptr;
}

void RegisterAttributePagesResources()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work starts, so a call made during registration returns at once instead of
    // starting over.
    done = true;
    RegisterAttributePagesStrings();
    RegisterDialogTemplate(IDD_ATTRIBUTE_GENERAL_PAGE, GeneralPage());
    RegisterDialogTemplate(IDD_TEXT_ATTRIBUTE_PAGE, TextPage());
    RegisterDialogTemplate(IDD_NUMBER_ATTRIBUTE_PAGE, NumberPage());
    RegisterDialogTemplate(IDD_MENU_ATTRIBUTE_PAGE, MenuPage());
    RegisterDialogTemplate(IDD_DATE_ATTRIBUTE_PAGE, DatePage());
    // From here on the templates are whole dialogs, so they pass through BelowCommandBar. The
    // pages above are registered unchanged, as they are placed inside such a dialog.
    RegisterDialogTemplate(IDD_ADD_ATTRIBUTE, BelowCommandBar(AddAttributeTemplate()));
    RegisterDialogTemplate(IDD_EDIT_ATTRIBUTE, BelowCommandBar(EditAttributeTemplate()));
    RegisterDialogTemplate(IDD_MENU_ITEM_NAME, BelowCommandBar(MenuItemNameTemplate()));
    RegisterDialogTemplate(IDD_ADD_MENU_ITEMS, BelowCommandBar(AddMenuItemsTemplate()));
}
