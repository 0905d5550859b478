// The map control's string-table entries.
#include "res/MapControlRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Supplies the map's on-screen labels and the messages of its tools for saved views, vertex
// editing, snapping, grid setup, merging and position averaging. The constant table goes to the
// resource layer through RegisterMapControlStrings, which adds the module and the number of rows.
// After that the texts are reached by id. Values such as a view number or a record count are
// filled in by the code that loads the text.
const ORVA_STRING_ENTRY kMapControlStrings[] = {
    {IDS_MAP_MENU, L"Menu"},
    {IDS_MAP_DRAWING_BASEMAP, L"Drawing\nBasemap"},
    {IDS_MAP_GPS_EMULATION, L"GPS\nEmulation"},
    {IDS_MAP_AREA, L"Area:"},
    {IDS_MAP_TOTAL_LENGTH, L"Total Length:"},
    {IDS_MAP_NORTHING, L"N: "},
    {IDS_MAP_EASTING, L"E: "},
    {IDS_MAP_NO_IMAGE_PROJECTION, L"This image does not contain coordinate system information.\nThis image "
                                  L"will not be displayed correctly."},
    {IDS_MAP_INACTIVE, L"Map Inactive"},
    {IDS_MAP_NO_ZONE, L"  NO ZONE  "},
    {IDS_MAP_CONVERSION, L" CONVERSION"},
    {IDS_MAP_NO_DOCUMENT, L"No Open UDF Document"},
    {IDS_MAP_GRID, L" Grid: "},
    {IDS_MAP_ZOOM_TOO_LARGE,
     L"The requested Zoom is larger than the maximum allowed zoom. This usually indicates "
     L"invalid data in one of the map layers."},
    {IDS_MAP_ZOOM_TOO_SMALL, L"The requested Zoom is smaller than the minimum allowed zoom."},
    {IDS_MAP_ACTIVE_LAYER, L"Active Layer:\n"},
    {IDS_MAP_ZOOM_TO_POINT, L"Zoom to Point"},
    {IDS_MAP_CLEAR_MARKS, L"Are you sure you want to\n delete all redlining marks?"},
    {IDS_MAP_MARK_GONE, L"The redlining mark has been deleted."},
    {IDS_MAP_PICTURE_EXT, L"BMP"},
    {IDS_MAP_PICTURE_FILTER,
     L"Supported Files "
     L"Types(*.bmp;*.gif;*.jpg;*.ico;*.emf;*.wmf)|*.bmp;*.gif;*.jpg;*.ico;*.emf;*.wmf|Bitmaps "
     L"(*.bmp)|*.bmp|GIF Files (*.gif)|*.gif|JPEG Files (*.jpg)|*.jpg|Icons (*.ico)|*.ico|Enhanced Metafiles "
     L"(*.emf)|*.emf|Windows Metafiles (*.wmf)|*.wmf||"},
    {IDS_MAP_NOT_SUPPORTED, L"This operation is not supported yet."},
    {IDS_MAP_VIEW_DEFAULT_NAME, L"View %d"},
    {IDS_MAP_VIEWS_UNREADABLE, L"Cannot read saved extents file."},
    {IDS_MAP_VIEW_EMPTY, L"Empty"},
    {IDS_MAP_VIEWS_FILE, L"Extents.dat"},
    {IDS_MAP_VIEWS_DISCARD, L"Exit without saving changes?"},
    {IDS_MAP_VIEWS_MERGED, L"%d records merged."},
    {IDS_MAP_VIEW_NOT_VALID, L"This view has no place in the current zone settings and cannot be used."},
    {IDS_MAP_VIEWS_NOT_SAVED, L"The saved views could not be written to %s; the file is as it was."},
    {IDS_MAP_VIEW_NO_EXTENTS, L"This view has no valid extents and cannot be zoomed to."},
    {IDS_MAP_VIEWS_LEFT_OUT, L"%d records without valid extents were left out."},
    {IDS_MAP_COLUMN_NAME, L"Name"},
    {IDS_EDIT_INSERT_FAILED, L"Error inserting a vertex."},
    {IDS_EDIT_NOT_EDITABLE, L"Can't edit basemap of this type."},
    {IDS_EDIT_NO_ELEMENT, L"No basemap feature is selected."},
    {IDS_EDIT_DELETE_FAILED, L"Error deleting a vertex."},
    {IDS_SNAP_NO_GPS, L"No valid GPS position is available."},
    {IDS_SNAP_NO_SIGNAL, L"No GPS signal. Can't snap the vertex."},
    {IDS_SNAP_GRID_OFF,
     L"Map grid display is turned off. Use View / View Options... to set grid display parameters."},
    {IDS_SNAP_NO_POINTS, L"No points found. Move basemap point closer to the desired location."},
    {IDS_EDIT_CANT_SPLIT, L"Can't split element at this vertex."},
    {IDS_EDIT_SPLIT_FAILED, L"Error spliting a basemap element."},
    {IDS_EDIT_CANT_COMPACT, L"Basemap of this type is not editable and can't be compacted."},
    {IDS_EDIT_COMPACTED,
     L"Basemap has been successfully compacted. You can use it now outside of the Orva products."},
    {IDS_EDIT_COMPACT_FAILED, L"Error compacting Basemap file. "},
    {IDS_EDIT_DUPLICATE_FAILED, L"Error duplicating basemap element."},
    {IDS_EDIT_UNDO_FAILED, L"Error occured while undoing last operation."},
    {IDS_NOTE_CLEAR_ALL, L"Are you sure you want to\n delete all list entries?"},
    {IDS_MAP_COLUMN_VALUE, L"Value"},
    {IDS_GRID_TAB_STYLE, L"Style"},
    {IDS_GRID_TAB_SPACING, L"Spacing"},
    {IDS_GRID_TAB_ALIGN, L"Align"},
    {IDS_GRID_TAB_OTHER, L"Other"},
    {IDS_GRID_SELECT_POINT, L"Select Alignment Point"},
    {IDS_GRID_SELECT_LINE, L"Select Alignment Line"},
    {IDS_GRID_NO_ROTATION, L"A new rotation was not selected."},
    {IDS_MBP_EDIT_FAILED,
     L"Error attempting to edit the Shapefile.\nVerify that:\n - the SHP file has not changed since "
     L"loaded as a layer\n - the SHX file is present.\n - the SHP and SHX files are not read-only.\n"},
    {IDS_MBP_COINCIDENT_FOUND, L"\n%d co-incident point(s) found.\n\n"},
    {IDS_MBP_CONFIRM, L"WARNING: Edit operation cannot be undone.\nMove point(s)?"},
    {IDS_MERGE_ONLY_AREAS, L"Only Udf or SHP Basemap area features may be merged."},
    {IDS_MERGE_NOT_CLOSED, L"The calculation failed. Reason: The feature shape is not closed. Please select "
                           L"a new feature and try again."},
    {IDS_MERGE_FAILED, L"The geometry calculation has failed."},
    {IDS_MERGE_NO_INTERSECTION, L"The calculation failed. Reason: The features do not intersect."},
    {IDS_MAP_PREVIEW_GONE, L"The preview has been deleted. Nothing was created from it."},
    {IDS_AVG_NOT_SATISFIED, L"Your GPS data quality settings are not satisfied:\n"},
    {IDS_AVG_FEW_EPOCHS,
     L"-Only %d measurements (epochs) have been averaged.  Your settings require %d measurements.\n"},
    {IDS_AVG_NO_DGPS, L"-You are not receiving DGPS.\n"},
    {IDS_AVG_DOP_HIGH, L"-A DOP value is now greater than the maximum acceptable value.\n"},
    {IDS_AVG_USE_ANYWAY, L"\nDo you want to use this point now anyway?\n"},
    {IDS_AVG_TIMED_OUT, L"-Gps position currently not valid (timed-out).\n"},
};
} // namespace

// Hands the map's texts over, and must come before the map first draws a label or reports an error
// from this table.
void RegisterMapControlStrings()
{
    // Dividing the array's bytes by the bytes of its first row keeps the count right when rows are
    // added or removed. A fixed number here would leave later rows unregistered, or let the reader
    // run past the end of the table.
    AfxRegisterStringTable(OrvaResourceModule(), kMapControlStrings,
                           sizeof kMapControlStrings / sizeof kMapControlStrings[0]);
}
