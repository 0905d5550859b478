// Helpers shared by the wiring tests. The coordinate-system side lives in a source file of its
// own, as its zone-settings structure cannot meet the project's in one source file.
#pragma once

#include <string>

// Installs the program's coordinate-system services with the zone choice fixed to a UTM zone of
// the northern hemisphere on WGS84 (the application object, which normally chooses, is absent).
void UseFixedUtmZone(int zone);
// Installs the program's foundation services with these display units (the application's part
// of them, absent in these tests, fixed).
void UseDisplayUnits(int distanceUnit, int areaUnit);

// Grid easting and northing of a WGS84 position (degrees) in a UTM zone, as PROJ's cs2cs gives
// them; false when cs2cs cannot be run.
bool Cs2csUtm(int zone, double latDeg, double lonDeg, double& easting, double& northing);

// The coordinate-system code's "don't ask again" message box with this text, OK button only.
int CoordSysServicesDontAsk(const wchar_t* text);
