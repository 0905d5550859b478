// The fields of a GPS fix (hint 12) that the map reads, taken out of the receiver library's fix
// record in a unit of their own (its headers and the project's define the same quality codes).
#pragma once

#include "core/WinTypes.h"

struct CMapGpsFix
{
    double latitude = 0.0;  // radians
    double longitude = 0.0; // radians
    double height = 0.0;
    double course = 0.0; // radians
    double speed = 0.0;  // m/s
    bool valid = false;  // the position-valid flag
};

// Reads the fix record that hint 12 carries; false for none.
bool ReadMapGpsFix(LPARAM data, CMapGpsFix& fix);
