// The fields of a GPS fix (hint 12) that the logging dialogs read, taken out of the receiver
// library's fix record in a unit of their own (its header and the project's define the same
// quality-code names).
#pragma once

#include "core/WinTypes.h"

struct CLogFix
{
    double latitude = 0.0;  // radians
    double longitude = 0.0; // radians
    double altitude = 0.0;  // metres
    double pdop = 0.0;
    double hdop = 0.0;
    double vdop = 0.0;
    double snr = 0.0;
    double posError = 0.0;  // spherical error estimate
    double horzError = 0.0;
    double vertError = 0.0;
    double time = 0.0; // seconds since 1970 (the fix record's time field)
    int quality = 0;   // signal code
    int satsUsed = 0;
    bool valid = false; // the fix carries a valid position
    double speed = 0.0;  // metres per second
    double course = 0.0; // radians, counter-clockwise from grid east
    bool motionValid = false; // the fix carries a valid speed and course
};

// Reads the fix record that hint 12 carries; false for none.
bool ReadLogFix(LPARAM data, CLogFix& fix);

// Codes 2, 5, 6, 7 and 9 count as corrected.
bool IsCorrectedSignal(int code);
