/*
 * Converts angles, lengths, areas and colours with free functions that keep no state of their own.
 * Angles in radians pass through degrees on their way to and from the packed form; the normalizing
 * functions bring them into one turn, while the signed variants keep the sign. Lengths and areas
 * are scaled by factor tables indexed by unit code. The overloads without a code ask the installed
 * services for it at each call, so they throw until SetCoordSysServices has run.
 */
#include "coordsys/ConvertUnits.h"

#include "coordsys/CoordSysServices.h"

#include <cmath>
#include <numbers>

namespace
{
const double kHalfPi = 1.5707963267948966;
const double kTwoPi = 6.283185307179586;
const double kDegToRad = 0.017453292519943295;
const double kRadToDeg = 57.29577951308232;

// Entry by entry the reciprocals of kFromMeters, so a distance converted both ways comes back to
// within rounding; change the two tables together. Code 0 and codes out of range bypass them and
// leave the value unchanged.
const double kToMeters[8] = {1.0,    0.30480060960121924, 0.3048000000012,    20.1168000000792,
                             1000.0, 1609.344000006336,   1609.3472186944375, 1852.0};
const double kFromMeters[8] = {1.0,   3.280833333333333,     3.2808398950002067,    0.04970969537879101,
                               0.001, 0.0006213711922348876, 0.0006213699494949494, 0.0005399568034557236};
// Area codes are numbered apart from distance codes: code 2 is 10000 here but about 0.3048 in
// kToMeters.
const double kAreaToSquareMeters[6] = {1.0,        0.09290341161327487, 10000.0,
                                       4046.85642, 1000000.0,           2589988.1103563937};
} // namespace

// An angle already in range is returned as it is: fmod would give it back unchanged, and most
// angles read from instruments are in range, so the division is spared.
double NormalizeRadians(double angle)
{
    if (angle >= 0.0 && angle < kTwoPi)
        return angle;
    double r = std::fmod(angle, kTwoPi);
    if (r < 0)
        r += kTwoPi;
    return r;
}

double NormalizeDegrees(double angle)
{
    if (angle >= 0.0 && angle < 360.0)
        return angle;
    // fmod keeps the sign of its first argument, so a negative remainder needs one more turn: -390
    // leaves -30 and becomes 330.
    double r = std::fmod(angle, 360.0);
    if (r < 0)
        r += 360.0;
    return r;
}

double DegToRad(double degrees)
{
    return kDegToRad * degrees;
}

double RadToDegNormalized(double radians)
{
    return NormalizeRadians(radians) * kRadToDeg;
}

double RadToSignedDeg(double radians)
{
    double d = RadToDegNormalized(radians);
    // 270 becomes -90, while exactly 180 stays positive.
    return d > 180.0 ? d - 360.0 : d;
}

double GonsToMathAngle(double gons)
{
    // 400 gons make a turn and the direction of rotation reverses: 100 gons give 0, 300 give -pi,
    // normalized to pi.
    return NormalizeRadians(kHalfPi - gons * std::numbers::pi / 200.0);
}

double MilsToRadians(double mils)
{
    return NormalizeRadians(mils * std::numbers::pi / 3200.0);
}

double AzimuthDegToMathRad(double degrees)
{
    return kHalfPi - degrees * std::numbers::pi / 180.0;
}

double ComplementAngle(double angle)
{
    return kHalfPi - angle;
}

double HalfPiMinusAngle(double angle)
{
    return kHalfPi - angle;
}

double AzimuthRadToMathRad(double angle)
{
    return kHalfPi - angle;
}

double DegToDms(double degrees)
{
    double a = NormalizeDegrees(degrees);
    double d = std::trunc(a);
    double f = a - d;
    double m = f * 60.0;
    double mi = std::trunc(m);
    double g = m - mi;
    // A fraction of a minute times 60 seconds, divided by 10000 for its decimal place. 12.5125
    // degrees leave 30.75 minutes, so s is 0.0045 and the result 12.3045.
    double s = g * 0.006;
    // 59.995 seconds or more carry into the next minute.
    if (s >= 0.0059995)
    {
        s = 0.0;
        mi += 1.0;
    }
    // The seconds carry can make 60 minutes, which must move into the degrees. 359.999999 reaches
    // 360 this way, and the last line turns that into 0.
    if (mi > 59.0)
    {
        mi -= 60.0;
        d += 1.0;
    }
    double r = d + mi / 100.0 + s;
    return r == 360.0 ? 0.0 : r;
}

// The packed value without its sign, as degrees.
static double UnsignedDmsValue(double packed, double& sign)
{
    sign = packed < 0 ? -1.0 : 1.0;
    double a = NormalizeDegrees(packed < 0 ? -packed : packed);
    if (a == 0.0)
        return 0.0;
    double d = std::trunc(a);
    // The nudges keep decimal values such as .30 from reading as 29 minutes 99.99... seconds.
    double f = a - d + 5e-14;
    double x = f * 100.0;
    double m = std::trunc(x);
    double g = x - m - 5e-12;
    // g holds the seconds divided by 100, hence 36 instead of 3600: 12.3045 gives 12 + 30/60 +
    // 0.45/36 = 12.5125.
    return d + m / 60.0 + g / 36.0;
}

double DmsToDeg(double packed)
{
    double sign = 1.0;
    double v = UnsignedDmsValue(packed, sign);
    // The sign is applied before normalizing, so -12.3045 gives 347.4875, where SignedDmsToDeg
    // gives -12.5125.
    return NormalizeDegrees(sign * v);
}

double SignedDmsToDeg(double packed)
{
    double sign = 1.0;
    double v = UnsignedDmsValue(packed, sign);
    return sign * v;
}

double DmsToRad(double packed)
{
    return std::numbers::pi * DmsToDeg(packed) / 180.0;
}

double RadToDms(double radians)
{
    return DegToDms(NormalizeRadians(radians) * 180.0 / std::numbers::pi);
}

double DegToSignedDms(double degrees)
{
    // The magnitude is packed first and then negated, because DegToDms would turn -10 into 350.
    // Positive input is not folded at 180: 270 stays 270.
    return degrees < 0 ? -DegToDms(0 - degrees) : DegToDms(degrees);
}

double SignedDmsToRad(double packed)
{
    return std::numbers::pi * SignedDmsToDeg(packed) / 180.0;
}

double RadToSignedDms(double radians)
{
    return DegToSignedDms(radians * 180.0 / std::numbers::pi);
}

double AzimuthOfVector(double x, double y)
{
    if (x == 0.0 && y == 0.0)
        return 0.0;
    if (y != 0.0)
    {
        // t is the acute angle from the y axis, and the signs of x and y place it in its quadrant:
        // (1, -1) gives 3pi/4, (-1, -1) gives -3pi/4. A zero y is kept out of the division.
        double t = std::fabs(std::atan(x / y));
        if (x > 0.0)
            return y > 0.0 ? t : std::numbers::pi - t;
        return y > 0.0 ? -t : -std::numbers::pi + t;
    }
    return x > 0.0 ? kHalfPi : -kHalfPi;
}

double DisplayUnitsToMeters(double distance, int unit)
{
    return unit >= 1 && unit <= 7 ? distance * kToMeters[unit] : distance;
}

double MetersToDisplayUnits(double meters, int unit)
{
    return unit >= 1 && unit <= 7 ? meters * kFromMeters[unit] : meters;
}

double DisplayAreaToSquareMeters(double area, int unit)
{
    return unit >= 1 && unit <= 5 ? area * kAreaToSquareMeters[unit] : area;
}

double DisplayUnitsToMeters(double distance)
{
    return DisplayUnitsToMeters(distance, CoordSysServices().GetDistanceUnits());
}

double MetersToDisplayUnits(double meters)
{
    return MetersToDisplayUnits(meters, CoordSysServices().GetDistanceUnits());
}

double DisplayAreaToSquareMeters(double area)
{
    return DisplayAreaToSquareMeters(area, CoordSysServices().GetAreaUnits());
}

double HueToRgbComponent(double m1, double m2, double hue)
{
    // One wrap is enough for the third of a turn that HlsToRgb adds or subtracts, provided its hue
    // lies in 0 to 1.
    if (hue < 0)
        hue += 1.0;
    if (hue > 1)
        hue -= 1.0;
    if (6.0 * hue < 1.0)
        return m1 + (m2 - m1) * hue * 6.0;
    if (2.0 * hue < 1.0)
        return m2;
    if (3.0 * hue < 2.0)
        return m1 + (m2 - m1) * (0.6666666666666666 - hue) * 6.0;
    return m1;
}

static unsigned ColourByte(double c)
{
    double v = c * 255.0;
    v = v > 0 ? v + 0.5 : v - 0.5;
    // Expects c in 0 to 1. The mask keeps the low byte and does not clamp, so a rounded 256 would
    // become 0.
    return static_cast<unsigned>(static_cast<long long>(std::trunc(v))) & 0xFF;
}

COLORREF HlsToRgb(double hue, double saturation, double lightness)
{
    double r, g, b;
    if (saturation == 0.0)
        r = g = b = lightness;
    else
    {
        double m2 = lightness <= 0.5 ? lightness * (1.0 + saturation)
                                     : lightness + saturation - lightness * saturation;
        double m1 = 2.0 * lightness - m2;
        r = HueToRgbComponent(m1, m2, hue + 0.3333333333333333);
        g = HueToRgbComponent(m1, m2, hue);
        b = HueToRgbComponent(m1, m2, hue - 0.3333333333333333);
    }
    // Red takes the lowest byte, as COLORREF requires. Hue 0, saturation 1, lightness 0.5 give m2
    // = 1 and m1 = 0, hence 255 for pure red.
    return static_cast<COLORREF>(ColourByte(r) + 256u * ColourByte(g) + 65536u * ColourByte(b));
}
