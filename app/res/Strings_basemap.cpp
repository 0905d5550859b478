// The basemap's string-table entries.
#include "res/BasemapRes.h"
#include "res/OrvaResources.h"

#include "core/Resources.h"

namespace
{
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
} // namespace

void RegisterBasemapStrings()
{
    AfxRegisterStringTable(OrvaResourceModule(), kBasemapStrings,
                           sizeof kBasemapStrings / sizeof kBasemapStrings[0]);
}
