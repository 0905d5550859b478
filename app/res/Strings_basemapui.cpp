// The basemap user interface's string-table entries.
#include "res/BasemapUiRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Supplies the wording for theme classes, the legend and image coordinate systems, and registers
// it as one table. Most ids start with IDS_, but seven legend texts stand under ID_ command ids,
// the MFC convention by which a command's description is found from its own id; renumbering such a
// command moves its text along with it. Two of those descriptions end in a bare 25%, so they must
// be shown as they are and not used as a format pattern, where a lone % starts a placeholder.
const ORVA_STRING_ENTRY kBasemapUiStrings[] = {
    {IDS_THM_UNKNOWN, L"Unknown"},
    {IDS_THM_POINT, L"Point"},
    {IDS_THM_LINE, L"Line"},
    {IDS_THM_AREA, L"Area"},
    {IDS_THM_TEXT, L"Text"},
    {IDS_THM_NUMBER, L"Number"},
    {IDS_THM_NO_VALUES, L"No numeric values found.  No classes computed."},
    {IDS_THM_COMPUTING, L"Computing Classes..."},
    {IDS_THM_NUMBER_EXPECTED, L"Please enter a number."},
    {IDS_THM_REMOVE_ALL, L"Are you sure you want to remove all the classes?"},
    {IDS_THM_THEME_FOR, L"Theme for: "},
    {IDS_THM_TOO_MANY_VALUES, L"More than %d unique values found.  Stopping database scan."},
    {IDS_THM_CLASSES_FOR, L"Classes: "},
    {IDS_THM_NO_TABLE, L"Cannot open layer database file.  Cannot compute classes."},
    {IDS_THM_READ_ERROR, L"Error reading layer database file.  Cannot compute classes."},
    {IDS_THM_REPLACE, L"This will replace the current classes.  Proceed?"},
    {IDS_THM_FILTER, L"Theme Files (*.thm)|*.thm|All Files (*.*)|*.*||"},
    {IDS_THM_EXPORT_TITLE, L"Export Theme"},
    {IDS_THM_EXPORT_DONE, L"Export Completed."},
    {IDS_THM_EXPORT_FAILED, L"Export Failed."},
    {IDS_THM_BAD_VERSION, L"Can't read this file version."},
    {IDS_THM_IMPORT_FAILED, L"Import Failed."},
    {IDS_THM_IMPORT_TITLE, L"Import Theme"},
    {IDS_THM_EXIT_UNSAVED, L"Exit without saving changes?"},
    {IDS_LEG_FEATURE, L"Feature: "},
    {IDS_LEG_ATTRIBUTE, L"Attribute: "},
    {IDS_LEG_NATURAL_BREAKS, L"Natural Breaks"},
    {IDS_LEG_QUANTILES, L"Quantiles (Equal Count)"},
    {IDS_LEG_EQUAL_INTERVAL, L"Equal Interval"},
    {IDS_LEG_NO_THEMES, L"There are no themes available for the current active map layer."},
    {ID_LEGEND_MERGE, L"Merge two classes"},
    {ID_LEGEND_SPLIT, L"Split class apart"},
    {ID_LEGEND_EXPAND, L"Expand upper boundary of the class by 25%"},
    {ID_LEGEND_CONTRACT, L"Lower upper boundary of the class by 25%"},
    {ID_LEGEND_EDIT_THEME, L"Open class editing dialog"},
    {ID_LEGEND_IMPORT, L"Import a previously saved theme"},
    {ID_LEGEND_EXPORT, L"Export current theme to a text file"},
    {IDS_IMG_NO_INPUT, L"No Input Selected"},
    {IDS_IMG_METERS, L"Meters"},
    {IDS_IMG_FEET_US, L"Feet(US)"},
    {IDS_IMG_FEET_INTL, L"Feet(International)"},
    {IDS_IMG_SET_DISPLAY,
     L"Do you want to adjust current display\n coordinate system to match coordinate\n system of this image?"},
};
} // namespace

// Call this before the theme and legend windows load their texts; the array itself is invisible
// outside this source file.
void RegisterBasemapUiStrings()
{
    // Dividing the array's bytes by those of its first entry gives 42, the current number of
    // texts, fixed at compile time. The legend's command descriptions are counted and passed along
    // with the rest.
    AfxRegisterStringTable(OrvaResourceModule(), kBasemapUiStrings,
                           sizeof kBasemapUiStrings / sizeof kBasemapUiStrings[0]);
}
