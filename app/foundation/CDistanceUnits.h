// The thirteen linear units in which basemap layer coordinates and grid cell sizes may be given,
// with their factors to metres and display names. Stored layer files use the indexes and factors,
// so both stay as listed (index 7, metres, is the default).
#pragma once

#include "core/CString.h"

class CStringArray;

class CDistanceUnits
{
public:
    enum
    {
        Count = 13,
        Metres = 7,
        Invalid = 14
    };
    CDistanceUnits();

    // Looks the name up (trimmed, ignoring case); stores its factor.
    bool LookupFactor(CString name, double& factor) const;

    double m_Factors[Count];
    CString m_Names[Count];
};

int FillDistanceUnitNames(CStringArray& names);
bool IsValidDistanceUnit(int index);
double GetDistanceUnitFactor(int index);
CString GetDistanceUnitName(int index);
// The index of a name (trimmed, ignoring case), or 14 when it is not in the table.
int GetDistanceUnitIndex(const CString& name);
// The index of the first name equal ignoring case (no trimming), or -1.
int FindDistanceUnit(const CString& name);
