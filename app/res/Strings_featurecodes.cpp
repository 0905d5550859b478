// The feature-code editor's string-table entries.
#include "res/FeatureCodesRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Holds the captions, questions, error texts and file dialog filters used for editing features,
// attributes and menus, and registers them in a single call. RegisterFeatureCodesStrings passes
// the constant table to the resource layer with the module and the row count. The rows are never
// changed at run time.
const ORVA_STRING_ENTRY kFeatureCodesStrings[] = {
    {IDS_FC_FEA_EXT, L"FEA"},
    {IDS_FC_FEA_FILTER, L"Feature file (*.fea)|*.fea|All Files (*.*)|*.*||"},
    {IDS_FC_DBF_FILTER, L"dBase Tables (*.dbf)|*.dbf|All Files (*.*)|*.*||"},
    {IDS_FC_DBF_EXT, L"DBF"},
    {IDS_FC_KIND_TEXT, L"Text"},
    {IDS_FC_KIND_NUMBER, L"Number"},
    {IDS_FC_KIND_MENU, L"Menu"},
    {IDS_FC_NONE, L"<None>"},
    {IDS_FC_YES, L"Yes"},
    {IDS_FC_NO, L"No"},
    {IDS_FC_NEED_NAME, L"You must enter a feature name."},
    {IDS_FC_NAME_USED, L"This name is already used. Please enter a new one."},
    {IDS_FC_NEED_ATTRIBUTE, L"A feature must have at least one attribute"},
    {IDS_FC_NEW_FEATURE, L"New Feature"},
    {IDS_FC_POINT, L"Point"},
    {IDS_FC_LINE, L"Line"},
    {IDS_FC_AREA, L"Area"},
    {IDS_FC_KEEP_CHANGES, L"Keep the changes to this feature?"},
    {IDS_FC_NO_MEMORY_ATTRIBUTE, L"Memory error: not able to create the new attribute."},
    {IDS_FC_SAVE_CHANGES, L"Save the changes you made to the Feature Codes?"},
    {IDS_FC_POINT_FEATURE, L"Point Feature"},
    {IDS_FC_LINE_FEATURE, L"Line Feature"},
    {IDS_FC_AREA_FEATURE, L"Area Feature"},
    {IDS_FC_TEXT_ATTRIBUTE, L"Text Attribute"},
    {IDS_FC_NUMBER_ATTRIBUTE, L"Number Attribute"},
    {IDS_FC_MENU_ATTRIBUTE, L"Menu Attribute"},
    {IDS_FC_MENU_ITEM, L"Menu Item"},
    {IDS_FC_NO_MEMORY_FEATURE, L"Not enough memory to create the new Feature Code."},
    {IDS_FC_ONLY_ATTRIBUTE, L"Can not delete the only attribute of a feature."},
    {IDS_FC_ONLY_ITEM, L"Can not delete the only item of a menu."},
    {IDS_FC_REMOVE_SUBMENU, L"Remove Submenu?"},
    {IDS_FC_NOT_IN_FOLDER, L"The file '%1' is not in the proper directory.\nSave it in '%2'?"},
    {IDS_FC_OVERWRITE, L"The file '%s' already exists. Overwrite it?"},
    {IDS_FC_COPY_ERROR, L"Error while copying Feature Code map or Unit list.\n"},
    {IDS_FC_CLOSE_WITHOUT_APPLYING, L"Are you sure you want to close without applying your changes?"},
    {IDS_FC_KIND_DATE, L"Date"},
    {IDS_FC_REMOVE_ATTRIBUTES, L"Do you want to remove existing attributes?"},
    {IDS_FC_DBF_ERROR, L"Error reading DBF table."},
    {IDS_FC_STRUCTURE_CHANGED, L"Feature structure has been changed. Please change the name of the feature."},
    {IDS_FC_SELECT_FEATURE, L"Please select a feature type to edit."},
    {IDS_FC_AUTO_MIN, L"Orva Min. Value"},
    {IDS_FC_AUTO_MAX, L"Orva Max. Value"},
    {IDS_FC_AUTO_NA, L"N/A"},
    {IDS_FC_ASK_LINKS,
     L"Do you want database links automatically created for each added attribute (answer no if unsure)?"},
    {IDS_FC_DATE_ATTRIBUTE, L"Date Attribute"},
    {IDS_FC_ITEM_LINKED, L"Item is linked to hidden value. Name cannot be changed."},
};
} // namespace

// Makes the editor's texts available by id, and has to run before the editor loads its first
// caption.
void RegisterFeatureCodesStrings()
{
    // The row count comes from the array's own size: 46 rows of n bytes give 46n / n = 46,
    // whatever n is on the platform.
    AfxRegisterStringTable(OrvaResourceModule(), kFeatureCodesStrings,
                           sizeof kFeatureCodesStrings / sizeof kFeatureCodesStrings[0]);
}
