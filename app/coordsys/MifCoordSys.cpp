/*
 * Turns one CoordSys line into a unit length and, where possible, a PROJ definition string. The
 * parser trims the line, cuts off the bounds and then takes one of three routes: a non-earth
 * plane, longitude/latitude, or a projected system whose items are split, converted to numbers and
 * reworded for PROJ. A result of true does not promise a definition, so callers must also test
 * whether that string is empty.
 */
#include "coordsys/MifCoordSys.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
struct MifUnit
{
    const wchar_t* name;
    const char* proj; // PROJ's name of the unit
    double metres;
};

// The PROJ name goes unchanged into +units, so a new row needs both spellings. The two feet are
// separate rows: 1200/3937 is about 0.3048006, not 0.3048.
const MifUnit kMifUnits[] = {
    {L"m", "m", 1.0},       {L"ft", "ft", 0.3048},   {L"survey ft", "us-ft", 1200.0 / 3937.0},
    {L"km", "km", 1000.0},  {L"mi", "mi", 1609.344}, {L"nmi", "kmi", 1852.0},
    {L"yd", "yd", 0.9144},  {L"in", "in", 0.0254},   {L"cm", "cm", 0.01},
    {L"mm", "mm", 0.001},   {L"ch", "ch", 20.1168},  {L"li", "link", 0.201168},
    {L"rd", "rod", 5.0292},
};

const MifUnit* FindMifUnit(const CString& name)
{
    for (const MifUnit& u : kMifUnits)
        if (name.CompareNoCase(u.name) == 0)
            return &u;
    return nullptr;
}

// The datums this reader names by PROJ's own datum names: MapInfo's numbers 62 (NAD 1927 for the
// contiguous states), 74 (NAD 1983) and 104 (WGS 1984).
const char* MifDatumOf(int number)
{
    switch (number)
    {
    case 62:
        return "NAD27";
    case 74:
        return "NAD83";
    case 104:
        return "WGS84";
    default:
        return nullptr;
    }
}

// The comma-separated items after the keyword: numbers and quoted texts, up to "Bounds" or the
// end of the line.
bool SplitMifItems(const CString& rest, std::vector<CString>& items)
{
    CString current;
    bool quoted = false;
    for (int i = 0; i < rest.GetLength(); ++i)
    {
        const wchar_t c = rest[i];
        if (c == L'"')
        {
            quoted = !quoted;
            current += c;
        }
        else if (c == L',' && !quoted)
        {
            // An empty item between commas is kept, so that the items after it hold their
            // positions; only an empty last item is dropped.
            current.Trim();
            items.push_back(current);
            current.Empty();
        }
        else
            current += c;
    }
    current.Trim();
    if (!current.IsEmpty())
        items.push_back(current);
    return !quoted;
}

// Accepts a text only when wcstod consumes all of it: "12abc", an empty text, infinity and NaN
// fail.
bool MifNumber(const CString& text, double& value)
{
    const std::wstring w = text.GetString();
    if (w.empty())
        return false;
    wchar_t* end = nullptr;
    value = std::wcstod(w.c_str(), &end);
    return end && *end == L'\0' && std::isfinite(value);
}

CString MifUnquoted(const CString& text)
{
    CString t = text;
    t.Trim();
    if (t.GetLength() >= 2 && t[0] == L'"' && t[t.GetLength() - 1] == L'"')
        t = t.Mid(1, t.GetLength() - 2);
    return t;
}

std::string MifFormat(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
} // namespace

double MifUnitMetres(const CString& name)
{
    const MifUnit* unit = FindMifUnit(MifUnquoted(name));
    return unit ? unit->metres : 0.0;
}

bool ParseMifCoordSys(const CString& line, MifCoordSys& out)
{
    out = MifCoordSys();
    CString text = line;
    text.Trim();
    CString upper = text;
    upper.MakeUpper();
    if (upper.Left(8) != L"COORDSYS")
        return false;
    // "Bounds (...)" ends the items; its numbers are not projection parameters.
    const int bounds = upper.Find(L"BOUNDS");
    // Both strings are cut at the same place, because positions found in upper are used to slice
    // text.
    if (bounds >= 0)
    {
        text = text.Left(bounds);
        upper = upper.Left(bounds);
    }
    // Tested before EARTH, since NONEARTH contains that word.
    const int nonEarth = upper.Find(L"NONEARTH");
    if (nonEarth >= 0)
    {
        const int units = upper.Find(L"UNITS", nonEarth);
        if (units < 0)
            return false;
        out.unitMetres = MifUnitMetres(text.Mid(units + 5));
        return out.unitMetres > 0.0;
    }
    const int projection = upper.Find(L"PROJECTION");
    if (upper.Find(L"EARTH") < 0 || projection < 0)
        return false;
    std::vector<CString> items;
    if (!SplitMifItems(text.Mid(projection + 10), items) || items.size() < 2)
        return false;
    double type = 0, datumNumber = 0;
    if (!MifNumber(items[0], type) || !MifNumber(items[1], datumNumber))
        return false;
    const char* datum = MifDatumOf(static_cast<int>(datumNumber));
    // Longitude/latitude needs no unit item, so unitMetres stays 0. An unlisted datum leaves the
    // definition empty, but the line still counts as read.
    if (type == 1)
    {
        out.latLon = true;
        if (datum)
            out.definition = std::string("+proj=longlat +datum=") + datum + " +no_defs +type=crs";
        return true;
    }
    if (items.size() < 3)
        return false;
    const MifUnit* unit = FindMifUnit(MifUnquoted(items[2]));
    if (!unit)
        return false;
    out.unitMetres = unit->metres;
    std::vector<double> v;
    for (size_t i = 3; i < items.size(); ++i)
    {
        double value = 0;
        if (!MifNumber(items[i], value))
            return true; // the unit is known; the system is not
        v.push_back(value);
    }
    if (!datum)
        return true;
    // False eastings and northings are in the file's unit; PROJ takes them in metres.
    const auto metres = [&](double value) { return MifFormat("%.10f", value * unit->metres); };
    // With the unit "ft", a false easting of 500000 is written as 500000 * 0.3048 = 152400 metres,
    // while +units=ft still describes the coordinates. Surplus parameters are ignored; too few, or
    // another projection number, leave p empty, and the caller gets the unit without a definition.
    std::string p;
    if (type == 8 && v.size() >= 5)
        p = "+proj=tmerc +lon_0=" + MifFormat("%.15g", v[0]) + " +lat_0=" + MifFormat("%.15g", v[1]) +
            " +k=" + MifFormat("%.15g", v[2]) + " +x_0=" + metres(v[3]) + " +y_0=" + metres(v[4]);
    else if ((type == 3 || type == 9) && v.size() >= 6)
        p = std::string(type == 3 ? "+proj=lcc" : "+proj=aea") + " +lon_0=" + MifFormat("%.15g", v[0]) +
            " +lat_0=" + MifFormat("%.15g", v[1]) + " +lat_1=" + MifFormat("%.15g", v[2]) +
            " +lat_2=" + MifFormat("%.15g", v[3]) + " +x_0=" + metres(v[4]) + " +y_0=" + metres(v[5]);
    else if (type == 10 && v.size() >= 1)
        p = "+proj=merc +lon_0=" + MifFormat("%.15g", v[0]);
    if (p.empty())
        return true;
    out.definition = p + " +datum=" + datum + " +units=" + unit->proj + " +no_defs +type=crs";
    return true;
}
