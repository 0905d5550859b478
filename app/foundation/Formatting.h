// Formatting of numbers, durations, distances, areas, angles and coordinates for display, in the
// user's display units (read from FoundationServices() at every call). Numbers use "." as decimal
// point and "," between thousands whatever the locale. Angles inside the system are mathematical
// angles in radians; shown angles are compass azimuths. Packed degrees-minutes-seconds D.MMSSss
// is one number: 12 deg 34' 56.78" is 12.345678.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

CString FormatNumber(double value, int decimals, bool noGrouping);
CString FormatNumberTwoDecimals(double value, bool noGrouping);
CString FormatDuration(int seconds, bool plain);
// A distance in the display unit; plain: the number alone (for an edit control, read back in the
// display unit), otherwise with its unit word, a value below 0.01 of the unit in a smaller unit.
CString FormatDistance(double metres, int decimals, bool plain);
// The decimals a distance needs in a display unit (0..7) to keep centimetres.
int CentimetreDecimals(int unit);
CString FormatArea(double squareMetres, int decimals, bool plain);
CString FormatAngle(double angle, int decimals, bool plain);
CString FormatPackedDms(double packed, bool compact);
CString FormatAzimuthDms(double angle, bool compact);
CString FormatLatitude(double radians, bool compact);
CString FormatLongitude(double radians, bool compact);
// An angle as the user typed it (in the angle format) to an internal angle; not normalised.
double DisplayAngleToRadians(double value);
void RgbToHls(COLORREF colour, double& hue, double& saturation, double& lightness);

// The conversions the formatting rests on (the coordinate-system helpers define the same).
// Metres to the given display distance unit (0..7; others unchanged).
double MetresToDistanceUnit(double metres, int unit);
// Radians normalised to [0, 2 pi) as packed D.MMSSss, rounded to hundredths of a second with the
// carry into minutes and degrees (359 deg 59' 59.999" packs as 0).
double PackRadiansDms(double radians);
// Signed packed D.MMSSss of an angle in radians, rounded the same way.
double PackRadiansSignedDms(double radians);
// Signed packed D.MMSSss to radians.
double PackedDmsToRadians(double packed);
