// The string-table entries of the attribute definition editors.
#include "res/AttributePagesRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Pairs each resource id with the wording the attribute and menu-item editors show, and hands the
// whole list to the resource module's string table in one call. The array is private to its source
// file, so other code reaches a text by id once RegisterAttributePagesStrings has run. Texts
// holding %d or %s are format patterns whose placeholders must keep matching the arguments passed
// by the code that fills them. The file filter alternates label and pattern, split by | and closed
// by ||, so translating a label must leave the bars in place.
const ORVA_STRING_ENTRY kAttributePagesStrings[] = {
    {IDS_ATTR_TXT_FILE_EXT, L"TXT"},
    {IDS_ATTR_TXT_FILE_FILTER, L"ASCII (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {IDS_ATTR_NAME_REQUIRED, L"You must enter an attribute name."},
    {IDS_ATTR_NAME_USED, L"This name is already used. Please enter a new one."},
    {IDS_ATTR_KIND_TEXT, L"Text"},
    {IDS_ATTR_KIND_NUMBER, L"Number"},
    {IDS_ATTR_KIND_MENU, L"Menu"},
    {IDS_ATTR_KIND_DATE, L"Date"},
    {IDS_ATTR_UNITS_MEMORY, L"Not enough  memory to copy the Unit List."},
    {IDS_ATTR_ABOVE_MINIMUM, L"Please enter a value greater than the minimum."},
    {IDS_ATTR_UNITS_NONE, L"<None>"},
    {IDS_MENU_NEEDS_ITEM, L"A menu attribute must have at least one menu item."},
    {IDS_MENU_NO_MEMORY, L"Not enough memory to complete operation."},
    {IDS_MENU_ONLY_ITEM, L"Can not delete the only item of a menu."},
    {IDS_MENU_REMOVE_SUBMENU, L"Remove Submenu?"},
    {IDS_MENU_NAME_REQUIRED, L"You must enter a name."},
    {IDS_MENU_EDIT_ITEM, L"Edit Menu Item"},
    {IDS_ATTR_CLOSE_UNAPPLIED, L"Are you sure you want to close without applying your changes?"},
    {IDS_ADDITEMS_TOO_LONG, L"The item is too long.  Limit is %d characters."},
    {IDS_ADDITEMS_VALUE, L"   Value: "},
    {IDS_ADDITEMS_NOT_UNIQUE, L"Item dropped because it is not unique in input list."},
    {IDS_ADDITEMS_READ_PROBLEM, L"A problem occurred while reading the file."},
    {IDS_ADDITEMS_ERRORS_TITLE, L"Errors Reading Menu Entries"},
    {IDS_ADDITEMS_NONE, L"No items available to add to the list."},
    {IDS_ADDITEMS_CAN_ADD, L"%d items can be added to the list.\n"},
    {IDS_ADDITEMS_CANNOT_ADD, L"%d items can not be added because of errors.\n\n"},
    {IDS_ADDITEMS_ASK, L"Do you want to add the items to the list now?"},
    {IDS_ADDITEMS_FILE_CONTENTS, L"File Contents: "},
    {IDS_MENU_FILE_UNREADABLE, L"Cannot currently read the menu attribute file:\n%s\nThis menu may be "
                               L"unavailable if features are logged now."},
    {IDS_MENU_FILE_REQUIRED, L"A Menu Item file name must be specified."},
    {IDS_ATTR_NAME_RESERVED, L"The entered attribute name is reserved for automatic attributes only. Please "
                             L"choose a different name for "
                             L"the attribute."},
    {IDS_MENU_ITEM_LINKED, L"Item is linked to hidden value. Name cannot be changed."},
};
} // namespace

// The array has internal linkage, so this function is its one way out; call it before a text is
// looked up by its id.
void RegisterAttributePagesStrings()
{
    // The count is worked out from the array's own size: the bytes of 32 entries divided by the
    // bytes of one give 32. Adding or removing an entry therefore needs no change here.
    AfxRegisterStringTable(OrvaResourceModule(), kAttributePagesStrings,
                           sizeof kAttributePagesStrings / sizeof kAttributePagesStrings[0]);
}
