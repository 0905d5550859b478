// The demo data of the program: a GPS emulation log of a walk (NMEA GGA and RMC sentences, one
// fix a second on a 60 m circle round a centre, with the satellites in view in GSA and GSV
// sentences every tenth epoch), used by the demo device-root tool and the tests.
#pragma once

#include "core/CString.h"

// Writes the log; false when the file cannot be written. Centre in degrees.
bool WriteDemoEmulationLog(const CString& path, double centreLat, double centreLon);
