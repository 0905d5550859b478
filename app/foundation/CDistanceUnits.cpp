/*
 * Maps between unit names, table indexes and factors to metres. The constructor joins a fixed
 * factor table with display names loaded from string resources, and a unit's position is the one
 * link between the two. The free functions build a temporary CDistanceUnits per call, so they keep
 * no state but load the names again. They report an unknown unit in different ways: false, 1.0, an
 * empty string, 14 or -1, and callers have to test for the right one.
 */
#include "foundation/CDistanceUnits.h"

#include "core/Collections.h"
#include "foundation/FileHelpers.h"

namespace
{
// Row order is the unit index and has to match the order of the name strings; 5 gives 1000.0, so 2
// kilometres are 2 * 1000.0 = 2000 metres.
const double kFactors[CDistanceUnits::Count] = {
    0.01,                 // Centimeters
    20.11684,             // Chains
    0.30480060960121924,  // Feet(US)
    0.3048000000012,      // Feet(International)
    0.025400050800101603, // Inches
    1000.0,               // Kilometers
    0.3048006,            // Links: the value stored layer files were written with
    1.0,                  // Meters
    1609.3472186944375,   // Miles(International Statute): the value stored layer files use
    0.001,                // Millimeters
    1852.0,               // Nautical Miles
    5.02921,              // Rods
    0.9144018288036576,   // Yards
};
} // namespace

CDistanceUnits::CDistanceUnits()
{
    for (int i = 0; i < Count; ++i)
    {
        m_Factors[i] = kFactors[i];
        // The names need thirteen consecutive string ids in table order, 280 for index 0 up to 292
        // for index 12.
        m_Names[i] = FoundationString(280 + i);
    }
}

bool CDistanceUnits::LookupFactor(CString name, double& factor) const
{
    // The name came by value, so the caller's text keeps its blanks. When no name matches, factor
    // is left as the caller set it.
    name.Trim();
    for (int i = 0; i < Count; ++i)
    {
        if (m_Names[i].CompareNoCase(name) == 0)
        {
            factor = m_Factors[i];
            return true;
        }
    }
    return false;
}

int FillDistanceUnitNames(CStringArray& names)
{
    const CDistanceUnits units;
    names.SetSize(CDistanceUnits::Count);
    for (int i = 0; i < CDistanceUnits::Count; ++i)
        names[i] = units.m_Names[i];
    return CDistanceUnits::Count;
}

bool IsValidDistanceUnit(int index)
{
    return index >= 0 && index < CDistanceUnits::Count;
}

double GetDistanceUnitFactor(int index)
{
    // An index outside 0 to 12, such as Invalid (14), gives 1.0, the same factor as metres.
    return IsValidDistanceUnit(index) ? CDistanceUnits().m_Factors[index] : 1.0;
}

CString GetDistanceUnitName(int index)
{
    return IsValidDistanceUnit(index) ? CDistanceUnits().m_Names[index] : CString();
}

int GetDistanceUnitIndex(const CString& name)
{
    CString trimmed = name;
    trimmed.Trim();
    const CDistanceUnits units;
    for (int i = 0; i < CDistanceUnits::Count; ++i)
        if (units.m_Names[i].CompareNoCase(trimmed) == 0)
            return i;
    // The result is 14, which IsValidDistanceUnit rejects; a test for a negative index would miss
    // it.
    return CDistanceUnits::Invalid;
}

int FindDistanceUnit(const CString& name)
{
    // A name with a blank in front fails here with -1, while GetDistanceUnitIndex would find it.
    const CDistanceUnits units;
    for (int i = 0; i < CDistanceUnits::Count; ++i)
        if (units.m_Names[i].CompareNoCase(name) == 0)
            return i;
    return -1;
}
