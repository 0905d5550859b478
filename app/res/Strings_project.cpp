// The project data's string-table entries.
#include "res/OrvaResources.h"
#include "res/ProjectRes.h"

#include "core/Resources.h"

namespace
{
const ORVA_STRING_ENTRY kProjectStrings[] = {
    {IDS_SYMBOL, L"Symbol"},
};
} // namespace

void RegisterProjectStrings()
{
    // The count is the array's size divided by one entry's size, so a new row needs no change
    // here.
    AfxRegisterStringTable(OrvaResourceModule(), kProjectStrings,
                           sizeof kProjectStrings / sizeof kProjectStrings[0]);
}
