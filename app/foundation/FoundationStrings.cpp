/*
 * Keeps built-in English texts in a constant table and finds one by its id with a search from the
 * front.
 */
#include "foundation/FoundationStrings.h"

namespace
{
struct Entry
{
    UINT id;
    LPCWSTR text;
};

// The first match wins, so an id must appear once; the order is otherwise free. Texts with %d or
// %2d are format strings and must keep their single int.
const Entry kStrings[] = {
    {280, L"Centimeters"},
    {281, L"Chains"},
    {282, L"Feet(US)"},
    {283, L"Feet(International)"},
    {284, L"Inches"},
    {285, L"Kilometers"},
    {286, L"Links"},
    {287, L"Meters"},
    {288, L"Miles(International Statute)"},
    {289, L"Millimeters"},
    {290, L"Nautical Miles"},
    {291, L"Rods"},
    {292, L"Yards"},
    {314, L" m"},
    {315, L"ft"},
    {464, L"AM"},
    {465, L"PM"},
    {606, L"%d hr, "},
    {607, L"%2d min, "},
    {608, L"%2d sec"},
    {609, L"N"},
    {610, L"S"},
    {611, L"W"},
    {612, L"E"},
    {633, L"sq. m."},
    {634, L"sq. ft."},
    {645, L"sq. km."},
    {646, L"sq. miles"},
    {647, L"ac"},
    {648, L"ha"},
    {933, L"\""},
    {934, L"cm"},
    {33045, L"> 4 GB"},
    {33066, L"null"},
    {33205, L"Unknown"},
    {33450, L"Km"},
    {33451, L"Chains"},
    {33452, L"Miles"},
    {IDS_UNIT_NAUTICAL_MILES, L"NM"},
};
} // namespace

LPCWSTR FoundationDefaultString(UINT id)
{
    for (const Entry& e : kStrings)
        if (e.id == id)
            return e.text;
    // Null tells an unlisted id apart from a listed text.
    return nullptr;
}
