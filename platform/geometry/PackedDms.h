// Angles as signed packed degrees-minutes-seconds numbers D.MMSSss: whole degrees, then two
// digits of minutes and the seconds after the point (10 deg 30' 15" is 10.3015), with the sign of
// the angle in front. Seconds of 59.995 or more carry into the next minute.
#pragma once

// Radians to signed packed D.MMSSss.
double SignedRadToDms(double radians);
// Decimal degrees to signed packed D.MMSSss.
double SignedHrToDms(double degrees);
