// The map control's string-table entries.
#include "res/MapControlRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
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
};
} // namespace

void RegisterMapControlStrings()
{
    AfxRegisterStringTable(OrvaResourceModule(), kMapControlStrings,
                           sizeof kMapControlStrings / sizeof kMapControlStrings[0]);
}
