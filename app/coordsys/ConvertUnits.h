// Angle, distance, area and colour conversions shared by the whole program: the packed
// degrees-minutes-seconds form D.MMSSss (value = D + M/100 + S/10000), degrees, radians, gons,
// mils, azimuths against mathematical angles, the direction of a vector, the display distance and
// area units, and the hue-lightness-saturation colours of the colour picker.
#pragma once

#include "core/WinTypes.h"

double NormalizeRadians(double angle);
double NormalizeDegrees(double angle);
double DegToRad(double degrees);
double RadToDegNormalized(double radians);
double RadToSignedDeg(double radians);
double GonsToMathAngle(double gons);
double MilsToRadians(double mils);
double AzimuthDegToMathRad(double degrees);
// pi/2 minus the angle; the conversion between azimuth and mathematical angle, either way.
double ComplementAngle(double angle);
double HalfPiMinusAngle(double angle);
double AzimuthRadToMathRad(double angle);

double DegToDms(double degrees);
double DmsToDeg(double packed);
double DmsToRad(double packed);
double RadToDms(double radians);
double DegToSignedDms(double degrees);
double SignedDmsToDeg(double packed);
double SignedDmsToRad(double packed);
double RadToSignedDms(double radians);

// Direction of (x, y) from the y axis towards the x axis, in [-pi, pi).
double AzimuthOfVector(double x, double y);

// Distances and areas in the user's display units ("Units", "AreaUnits"), read at each call.
double DisplayUnitsToMeters(double distance);
double MetersToDisplayUnits(double meters);
double DisplayAreaToSquareMeters(double area);
// The same with an explicit unit code.
double DisplayUnitsToMeters(double distance, int unit);
double MetersToDisplayUnits(double meters, int unit);
double DisplayAreaToSquareMeters(double area, int unit);

double HueToRgbComponent(double m1, double m2, double hue);
COLORREF HlsToRgb(double hue, double saturation, double lightness);
