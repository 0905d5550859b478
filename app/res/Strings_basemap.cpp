// The basemap's string-table entries.
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Keeps the basemap's wording in two private arrays, a short one for loading layers and a longer
// one for the basemap object, its editing, its configuration and the layer information (BLI)
// records. One function adds both to the same module's string table, so callers look up an id
// without knowing which array holds it. Some entries are fragments to be joined with other text:
// the one for an unreadable configuration file ends in a space and the wrong-version one starts
// with a full stop, so their outer spaces and punctuation are part of the wording.
const ORVA_STRING_ENTRY kBasemapStrings[] = {
    {IDS_BM_LOW_MEMORY,
     L"Low program memory: %d KBytes available.\nDo you want to try to load layer %s anyway?"},
    {IDS_BM_YES, L"&Yes"},
    {IDS_BM_NO, L"&No"},
    {IDS_BM_UNSUPPORTED, L"%d features not loaded from layer %s."},
    {IDS_BM_DECIMAL_LATLON, L"Decimal Lat-Lon"},
    {IDS_BM_LATLON_FAILED, L"Conversion from decimal Lat-Lon failed for basemap layer file:\n%s\n"},
    {IDS_BM_BLI_VERSION,
     L"WARNING:\nCannot read a basemap layer information file (DAT/BLI file) because the version is not "
     L"readable.\nYou may need to reset the units and projection for some of your basemap layers.\n"},
    {IDS_BM_BLI_INVALID, L"WARNING:\nThe basemap layer information (BLI) file  %s %s is invalid.\nIt will "
                         L"not be used.  Other BLI "
                         L"files may be invalid also.\nRemove these files for correct operation.\n"},
};

// The basemap object, its selection, editing and configuration files.
const ORVA_STRING_ENTRY kBasemapObjectStrings[] = {
    {IDS_BM_OPEN_ERRORS, L"Errors encountered while opening the basemap layer files.\nFiles may be missing, may be "
                         L"unusable versions, or may have other errors."},
    {IDS_BM_COL_NAME, L"Name"},
    {IDS_BM_COL_VALUE, L"Value"},
    {IDS_BM_CONFIG_CANNOT_READ, L"Cannot read basemap configuration file "},
    {IDS_BM_CONFIG_WRONG_VERSION, L".  Wrong version number."},
    {IDS_BM_CONFIG_READ_FAILED, L"Could not read the basemap configuration file: '%s'."},
    {IDS_BM_CONFIG_SAVE_FAILED, L"Could not save the basemap configuration file: '%s'."},
    {IDS_BM_CONFIRM_MODIFY, L"Are you certain you want to modify the basemap file "},
    {IDS_BM_ATTR_WRITE_FAILED, L"Attribute update to attribute file failed.  Is the file read-only?"},
    {IDS_BM_COMPACT_NOT_NEEDED,
     L"This basemap does not need to be compacted as a result of editing in this session. Although, it may require "
     L"compacting from editing in previous sessions. Do you want to run compact operation anyway?"},
    {IDS_BM_LAYER_GONE, L"The layer is no longer on the map."},
    {IDS_BM_PROJECT_SWITCHED,
     L"Another project was opened meanwhile: the basemap configuration of the project before it was not saved."},
    {IDS_BM_COMPACT_SLOW, L"Compacting a shapefile might take some time depending on the number of elements in the "
                          L"file. Do you want to start compating now?"},
    {IDS_BM_UNDO_FAILED, L"Error occured while undoing last operation."},
    {IDS_BM_UNDO_DELETE_VERTEX, L"Undo Delete Vertex"},
    {IDS_BM_UNDO_INSERT_VERTEX, L"Undo Insert Vertex"},
    {IDS_BM_UNDO_DELETE_FEATURE, L"Undo Delete Feature"},
    {IDS_BM_UNDO_MOVE_VERTEX, L"Undo Move Vertex"},
    {IDS_BM_UNDO_MOVE_FEATURE, L"Undo Move Feature"},
    {IDS_BM_UNDO_NEW_FEATURE, L"Undo New Feature"},
    {IDS_BM_UNDO_SPLIT, L"Undo Split At Vertex"},
    {IDS_BM_UNDO_MERGE, L"Undo Merge Features"},
    {IDS_BM_CANNOT_MOVE, L"Cannot move points of this type of basemap."},
    {IDS_BM_FILE_NOT_FOUND, L"File not found:\n\n%s"},
    {IDS_BM_EDIT_NOT_WRITTEN,
     L"The edit could not be written, and the basemap file is as it was before it.\n\nError: %s"},
    {IDS_BLI_OF, L"of"},
    {IDS_BLI_DELETE_ONE, L"Do you want to delete the layer information (BLI) file:\n%s ?\n(The layer file itself will "
                         L"not be deleted.)\n"},
    {IDS_BLI_COORDSYS_CAPTION, L"Coord Sys"},
    {IDS_BLI_NO_MATCH, L" - no match"},
    {IDS_BLI_MATCHES, L"- matches"},
    {IDS_BLI_PAGE_TITLE, L"Database"},
    {IDS_BLI_RECORDS, L"%d records"},
    {IDS_BLI_FOUND, L"%d found"},
    {IDS_BLI_LAYER_ADDED, L"The layer was added."},
    {IDS_BLI_FILTERED, L"%d filtered"},
    {IDS_BLI_NOT_LOADED, L"Records not loaded."},
    {IDS_BLI_DELETE_FILTERED, L"\nAre you sure you want to delete the %d filtered record(s) (BLI files)?\n(The layer "
                              L"files themselves will not be deleted.)\n"},
    {IDS_BLI_SET_UNITS, L"\nDo you want to set the units in the %d filtered record(s) to '%s'?\n"},
    {IDS_BLI_SET_COORDSYS, L"\nDo you want to set the coordinate system in the %d filtered record(s) to '%s'?\n"},
    {IDS_BLI_ADD_TO_LIST, L"The layer search folders will be searched for layer files matching the %d filtered "
                          L"record(s).  You will be prompted before each layer is added.\n\nDo you want to continue?\n"},
    {IDS_BLI_ADDED, L"\n%d layer(s) added to the current basemap configuration list.\n"},
    {IDS_BLI_NOT_ADDED, L"Not able to add the layer."},
    {IDS_BLI_ALREADY_IN_LIST, L"\nNOTE: This file is already in the layer list.\n"},
    {IDS_BLI_ADD_PROMPT, L"\nAdd %s %s?\n\n(Cancel to quit adding files.)\n"},
    {IDS_BLI_WRITE_FAILED, L"Some layer information files could not be written; they keep their old values."},
};
} // namespace

// Registers both arrays, so a single call makes the whole basemap wording available and a caller
// cannot end up with half of it by forgetting a second function. A further array added to this
// file needs its own call here, as nothing else in the file passes entries on. An id should stand
// in just one of the arrays, because both go to the same module.
void RegisterBasemapStrings()
{
    // Passes 8 entries, counted from the array's size. Here the low-memory text takes a %d for
    // kilobytes and then a %s for the layer: with 512 and roads it asks about 512 KBytes and layer
    // roads. Arguments given the other way round would be read as the wrong types. The ampersands
    // in the Yes and No texts mark the letters used as keyboard shortcuts on buttons.
    AfxRegisterStringTable(OrvaResourceModule(), kBasemapStrings,
                           sizeof kBasemapStrings / sizeof kBasemapStrings[0]);
    // The second array is measured by itself, 45 entries, so the two can grow independently. Take
    // care that both the pointer and the sizeof expressions name the same array: a count taken
    // from this one with the 8-entry array would make the reader run far past its end.
    AfxRegisterStringTable(OrvaResourceModule(), kBasemapObjectStrings,
                           sizeof kBasemapObjectStrings / sizeof kBasemapObjectStrings[0]);
}
