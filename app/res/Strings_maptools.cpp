// The map tools' string-table entries.
#include "res/MapToolsRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
// Gathers the wording for waypoints, sample grids, buffers, polygon splitting and line
// generalizing, and registers it as one block. RegisterMapToolsStrings joins the constant table
// with the module and its row count. The strings stay as written here until a caller loads one and
// fills in its numbers.
const ORVA_STRING_ENTRY kMapToolsStrings[] = {
    {IDS_MT_WAY_EXTENSION, L"WAY"},
    {IDS_MT_WAY_FILTER, L"Waypoint file (*.way)|*.way|All Files (*.*)|*.*||"},
    {IDS_MT_PT, L"PT"},
    {IDS_MT_UNIT_METRES, L" m"},
    {IDS_MT_UNIT_FEET, L"ft"},
    {IDS_MT_FROM_POINT, L"From Point"},
    {IDS_MT_TO_POINT, L"To Point"},
    {IDS_MT_CLOSE_WITHOUT_APPLY, L"Are you sure you want to close without applying your changes?"},
    {IDS_NO_OPEN_VIEW, L"Can't find open view."},
    {IDS_SELECT_AREA_FEATURE, L"Please select an area feature by clicking on it."},
    {IDS_GRID_CONFIRM_POINTS, L"You are about to create %d sample points. Do you want to continue?"},
    {IDS_GRID_NO_POINTS, L"Can't generate sample points\nCell size is probably too big.\nReduce cell size and try again."},
    {IDS_MT_SYMBOL, L"Symbol"},
    {IDS_NO_GEODETIC_TRANSFORM, L"Can't perform geodetic transformation.\nPlease check your current working zone settings."},
    {IDS_MT_GENERALIZE, L"Generalize"},
    {IDS_MT_POINTS_REMOVED, L"Points removed:\n %d out of %d."},
    {IDS_MT_CANT_PERFORM, L"Can't perform operation."},
    {IDS_MT_MOVE_VERTEX, L"Move Vertex"},
    {IDS_MT_MOVE_ELEMENT, L"Move Element"},
    {IDS_MT_WAYPOINT_LABEL, L"Waypoint"},
    {IDS_MT_WEIGHT_INTEGER, L"Waypoint weight needs to be an interger."},
    {IDS_MT_PREFIX_COMMA, L"Commas are not allowed in the Prefix."},
    {IDS_MT_UNIT_KM, L"Km"},
    {IDS_MT_UNIT_CHAINS, L"Chains"},
    {IDS_MT_UNIT_MILES, L"Miles"},
    {IDS_MT_BUFFER_INSIDE, L"Inside"},
    {IDS_MT_BUFFER_OUTSIDE, L"Outside"},
    {IDS_MT_BUFFER_BOTH_AREA, L"Both"},
    {IDS_MT_BUFFER_NAME, L"Buffer"},
    {IDS_MT_BUFFER_LEFT, L"Left Side"},
    {IDS_MT_BUFFER_RIGHT, L"Right Side"},
    {IDS_MT_BUFFER_BOTH_LINE, L"Both"},
    {IDS_MT_SPLIT_PROMPT_FEATURE, L"Select a feature which bisects the original polygon"},
    {IDS_MT_SPLIT_PROMPT_REDLINE, L"Draw a redline that bisects the feature"},
    {IDS_MT_SPLIT_PROMPT_VERTICES, L"Select vertices and click the Set Pt buttons"},
    {IDS_MT_SPLIT_FEATURE, L"Feature"},
    {IDS_MT_SPLIT_REDLINE, L"Redline"},
    {IDS_MT_SPLIT_VERTICES, L"Vertices"},
    {IDS_MT_CALC_NOT_CLOSED,
     L"The calculation failed. Reason: The feature shape is not closed. Please select a new feature and try again."},
    {IDS_MT_CALC_FAILED, L"The geometry calculation has failed."},
    {IDS_MT_SELECT_FEATURE, L"Please select a feature."},
    {IDS_MT_FEATURE_NUMBER, L"Feature#"},
    {IDS_MT_BUFFER_AREA_ONLY,
     L"Buffer features must be areas. Please select an area feature type or Cancel the selection."},
    {IDS_GRID_SIZE_TOO_SMALL, L"Can't generate sample points\nThe cell size is too small."},
    {IDS_GRID_ALIGN_FAILED, L"Can't generate sample points\nThe grid cannot be aligned to the alignment point."},
    {IDS_GRID_FRAME_FAILED, L"Can't generate sample points\nThe grid frame cannot be laid around the selected area."},
    {IDS_GRID_HEX_UNALIGNED,
     L"Hexagonal grids cannot place \"Unalligned\" way points; those rules place them in the centre of the cell."},
    {IDS_GRID_WRITE_FAILED, L"The way point file could not be written.\nThe file was left as it was."},
};
} // namespace

// Brings the map tools' texts into use. Until it has run, no other code can reach them, because
// the table's name is not visible outside this file.
void RegisterMapToolsStrings()
{
    // The module comes first, so the ids are registered under it, followed by the first row and
    // the number of rows worked out from the array.
    AfxRegisterStringTable(OrvaResourceModule(), kMapToolsStrings, sizeof kMapToolsStrings / sizeof kMapToolsStrings[0]);
}
