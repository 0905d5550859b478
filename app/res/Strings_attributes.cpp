// The attributes' string-table entries.
#include "res/AttributesRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Holds the texts for filling in attribute values, browsing database records and following
// data-links, and adds them to the resource module's string table through one function. Several
// are format patterns whose placeholders depend on order: the text for a link file found elsewhere
// takes file, folder, field and second folder, so swapping two %s would still run but name the
// wrong things. The range text takes two %lf, so its arguments must be doubles. In the date
// pattern MM is the month, while lower-case mm would mean minutes; 2 March 2024 comes out as
// 03/02/2024.
const ORVA_STRING_ENTRY kAttributesStrings[] = {
    {IDS_ATTR_NO_FEATURE_CODE,
     L"Feature code for this feature not found in current feature file.  Cannot edit this "
     L"feature.\n"},
    {IDS_ATTR_TYPE_MISMATCH,
     L"The feature description for this feature does not match the description in the "
     L"current feature file.  Cannot edit this feature.\n"},
    {IDS_ATTR_CONFIRM_CHANGE, L"Are you certain that you want to change the attribute values?\n"},
    {IDS_ATTR_CONFIRM_LOSE, L"Are you certain that you want to loose any changes to the attribute values?\n"},
    {IDS_ATTR_TITLE_PT, L"PT"},
    {IDS_ATTR_TITLE_FIRST, L"#1"},
    {IDS_ATTR_SUBMENU, L"Submenu:"},
    {IDS_ATTR_NOT_NEGATIVE, L"Choose a value greater than or equal to zero."},
    {IDS_ATTR_RANGE, L"Please enter a value between %lf and %lf."},
    {IDS_ATTR_DATE_RANGE, L"Please enter a date between %s and %s."},
    {IDS_ATTR_SELECT_ITEM, L"Please select a menu item."},
    {IDS_ATTR_REWRITE_FAILED,
     L"The changed values of %d attribute(s) could not be written to the project file.  "
     L"They are kept until the project is closed."},
    {IDS_RECORD_NAME, L"Name"},
    {IDS_RECORD_VALUE, L"Value"},
    {IDS_FOUND_TYPE, L"Type"},
    {IDS_FOUND_POINTS, L"Num. Points"},
    {IDS_FOUND_LENGTH, L"Length"},
    {IDS_FOUND_AREA, L"Area"},
    {IDS_CLOSE_WITHOUT_APPLYING, L"Are you sure you want to close without applying your changes?"},
    {IDS_LINK_FILTER, L"DBF file (*.dbf)|*.dbf||"},
    {IDS_LINK_NO_FIELDS, L"Error: Could not load fields from database file."},
    {IDS_LINK_NO_FILE, L"Error: Could not open database file."},
    {IDS_HLINK_PROGRAMS, L"Programs (*.*)|*.*||"},
    {IDS_LINK_NOTE_UPDATED,
     L"NOTE: All data-links have been updated to use the new file for this session, but the "
     L"feature file (FEA) has not been updated."},
    {IDS_LINK_CANNOT_OPEN, L"Can't open data file:\n%s\n%s"},
    {IDS_LINK_FOUND_ELSEWHERE,
     L"Could not open data-link file:\n%s\nin folder:%s\nBut did find a file with field %s "
     L"in folder:\n%s\nUse this as the data-link file?"},
    {IDS_LINK_SPECIFY,
     L"Could not open data-link file:\n%s\nin folder:%s\nDo you want to specify the file manually?"},
    {IDS_FORM_QUERY, L"Query"},
    {IDS_FORM_KEY_NOT_FOUND, L"Did not find key value:\n%s\nin field:\n%s\n in database file:\n%s\n"},
    {IDS_FORM_REQUIRED, L"The required field \"%s\" has not been set properly."},
    {IDS_FORM_DATE_PICKER, L"'Date Picker'"},
    {IDS_FORM_DATE_FORMAT, L"MM/dd/yyyy"},
    {IDS_LINK_FILE_MISSING, L"Did not find link file:\n   \"%s\""},
    {IDS_LINK_NO_VIEWER, L"Could not start link viewer for file:\n%s\n"},
    {IDS_LINK_IS_PROGRAM, L"The link file is a program and is not opened:\n%s"},
    {IDS_RECORD_SEARCHING, L"Searching..."},
    {IDS_RECORD_NO_MORE, L"No more records."},
    {IDS_RECORD_NUMBER, L"Record # %d."},
    {IDS_ATTR_AUTO, L"Auto"},
};
} // namespace

// Has to run before the attribute dialogs ask for their texts by id, since the array cannot be
// reached from other source files.
void RegisterAttributesStrings()
{
    // The division gives the number of entries, 39 here, and works because the array's full type
    // is visible at this point. On a pointer to the entries, sizeof would give the pointer's size
    // and a wrong count.
    AfxRegisterStringTable(OrvaResourceModule(), kAttributesStrings,
                           sizeof kAttributesStrings / sizeof kAttributesStrings[0]);
}
