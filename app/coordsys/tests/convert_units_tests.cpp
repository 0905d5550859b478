// Packed degrees-minutes-seconds, angle, distance, area and colour conversions.
#include "coordsys/ConvertUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
}

// The packed form writes degrees before the point, then two digits each for minutes and seconds,
// then decimals of a second: 12.504305555555556 degrees is 12 degrees 30 minutes 15.5 seconds,
// written 12.30155. Input is first brought into one turn, so -10.5 becomes 349.5 and reads 349.30.
TEST(PackedDms, DegToDmsRoundingAndCarry)
{
    struct
    {
        double in, out;
    } rows[] = {
        {10.5, 10.30},          {-10.5, 349.30}, {720.5, 0.30}, {12.504305555555556, 12.30155},
        {30.99999, 30.5959964}, // 59 minutes 59.964 seconds: no carry
        {0.9999999, 1.0},       // 59.9996 seconds carry into a minute, 60 minutes into a degree
        {359.9999999, 0.0},     {360.0, 0.0},    {0.0, 0.0},
    };
    for (auto& r : rows)
        EXPECT_NEAR(DegToDms(r.in), r.out, 1e-12) << r.in;
    // The carry runs through seconds, minutes and degrees up to 360, which must wrap to exactly 0.
    // The tolerance in the loop would not show a tiny remainder.
    EXPECT_EQ(DegToDms(359.9999999), 0.0);
}

TEST(PackedDms, SignedAndUnsignedReadBack)
{
    // The signed forms keep the sign on the whole packed value, so -10.30 means minus 10 degrees
    // 30 minutes. The unsigned ones return the same direction within one turn: 360 - 10.5 = 349.5.
    EXPECT_NEAR(DegToSignedDms(-10.5), -10.30, 1e-14);
    EXPECT_NEAR(SignedDmsToDeg(-10.30), -10.5, 1e-14);
    EXPECT_NEAR(DmsToDeg(-10.30), 349.5, 1e-14);
    EXPECT_EQ(DmsToDeg(0.0), 0.0);
    EXPECT_EQ(DmsToDeg(360.0), 0.0);
    EXPECT_EQ(SignedDmsToDeg(360.0), 0.0);
    EXPECT_NEAR(DmsToDeg(359.5959), 359.99972222222, 1e-10);
    // 75 minutes count as 75 / 60 = 1.25 degrees, giving 11.25.
    EXPECT_NEAR(DmsToDeg(10.75), 11.25, 1e-12); // minutes beyond 59 are read as they stand
    EXPECT_NEAR(DmsToDeg(12.30155), 12.504305555555556, 1e-12);
    EXPECT_NEAR(SignedDmsToRad(-10.30), -10.5 * std::numbers::pi / 180, 1e-15);
    EXPECT_NEAR(DmsToRad(-10.30), 349.5 * std::numbers::pi / 180, 1e-14);
    EXPECT_NEAR(RadToSignedDms(-10.5 * std::numbers::pi / 180), -10.30, 1e-12);
    EXPECT_NEAR(RadToDms(-10.5 * std::numbers::pi / 180), 349.30, 1e-12);
}

TEST(AngleConversions, NormalisingAndSimpleForms)
{
    // Adding a full turn to so small a negative number rounds to the full turn itself, so the
    // upper end of the range can be returned.
    EXPECT_EQ(NormalizeRadians(-1e-20), 6.283185307179586);
    EXPECT_EQ(NormalizeDegrees(-1e-20), 360.0);
    EXPECT_NEAR(NormalizeDegrees(-90), 270, 0);
    EXPECT_NEAR(NormalizeRadians(7.0), 7.0 - 2 * std::numbers::pi, 1e-15);
    // Half a turn stays +180; angles beyond it become negative, as 270 degrees does with -90.
    EXPECT_EQ(RadToSignedDeg(std::numbers::pi), 180.0);
    EXPECT_NEAR(RadToSignedDeg(-std::numbers::pi / 2), -90.0, 1e-12);
    EXPECT_NEAR(RadToSignedDeg(3 * std::numbers::pi / 2), -90.0, 1e-12);
    // Gons run clockwise from north with 400 to the turn, the result anticlockwise from east: 200
    // gives 100 - 200 = -100 gons, which is normalised to three quarters of a turn.
    EXPECT_NEAR(GonsToMathAngle(100), 0.0, 1e-15);         // east
    EXPECT_NEAR(GonsToMathAngle(0), std::numbers::pi / 2, 1e-15);       // north
    EXPECT_NEAR(GonsToMathAngle(200), 3 * std::numbers::pi / 2, 1e-15); // south
    // 6400 mils make a turn, so 1600 is a quarter. Unlike the gon conversion, the zero direction
    // and sense of rotation stay as they are.
    EXPECT_NEAR(MilsToRadians(1600), std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(MilsToRadians(-1600), 3 * std::numbers::pi / 2, 1e-15);
    EXPECT_NEAR(AzimuthDegToMathRad(90), 0.0, 1e-15);
    EXPECT_NEAR(AzimuthDegToMathRad(450), -2 * std::numbers::pi, 1e-15); // not normalised
    // Swapping between azimuth and mathematical angle is its own inverse. The value -4 shows that
    // nothing is normalised, since it would otherwise come back as about 2.28.
    for (double a : {0.0, 1.0, -4.0})
    {
        EXPECT_EQ(ComplementAngle(a), std::numbers::pi / 2 - a);
        EXPECT_EQ(HalfPiMinusAngle(a), std::numbers::pi / 2 - a);
        EXPECT_EQ(AzimuthRadToMathRad(AzimuthRadToMathRad(a)), a);
    }
    EXPECT_EQ(DegToRad(180), 0.017453292519943295 * 180);
}

TEST(AngleConversions, AzimuthOfVector)
{
    // The arguments are east, then north, and the azimuth grows clockwise from north. Due south
    // comes out as -pi, not +pi, while directions just east of it approach +pi.
    EXPECT_EQ(AzimuthOfVector(0, -1), -std::numbers::pi);
    double north = AzimuthOfVector(0, 1);
    EXPECT_EQ(north, 0.0);
    // Negative zero compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(north));
    EXPECT_EQ(AzimuthOfVector(1, 0), std::numbers::pi / 2);
    EXPECT_EQ(AzimuthOfVector(-1, 0), -std::numbers::pi / 2);
    EXPECT_NEAR(AzimuthOfVector(1, 1), std::numbers::pi / 4, 1e-15);
    EXPECT_NEAR(AzimuthOfVector(1, -1), 3 * std::numbers::pi / 4, 1e-15);
    EXPECT_NEAR(AzimuthOfVector(-1, -1), -3 * std::numbers::pi / 4, 1e-15);
    EXPECT_EQ(AzimuthOfVector(0, 0), 0.0);
}

TEST(DisplayUnits, DistanceAndAreaFactors)
{
    // Each code has one factor per direction, compared exactly, so changing a constant even in its
    // last digits fails.
    struct
    {
        int code;
        double to, from;
    } rows[] = {{1, 0.30480060960121924, 3.280833333333333},
                {2, 0.3048000000012, 3.2808398950002067},
                {3, 20.1168000000792, 0.04970969537879101},
                {4, 1000, 0.001},
                {5, 1609.344000006336, 0.0006213711922348876},
                {6, 1609.3472186944375, 0.0006213699494949494},
                {7, 1852, 0.0005399568034557236}};
    for (auto& r : rows)
    {
        EXPECT_EQ(DisplayUnitsToMeters(2.0, r.code), 2.0 * r.to) << r.code;
        EXPECT_EQ(MetersToDisplayUnits(2.0, r.code), 2.0 * r.from) << r.code;
    }
    // Code 0 and codes outside 1 to 7 leave the value unchanged, as metres.
    for (int code : {0, -1, 8, 99})
    {
        EXPECT_EQ(DisplayUnitsToMeters(2.5, code), 2.5);
        EXPECT_EQ(MetersToDisplayUnits(2.5, code), 2.5);
    }
    EXPECT_EQ(MetersToDisplayUnits(DisplayUnitsToMeters(1.0, 1), 1), 1.0);
    // The index is the area code. Code 6 is past the end and returns the value unchanged.
    double areas[] = {1, 0.09290341161327487, 10000, 4046.85642, 1000000, 2589988.1103563937};
    for (int code = 0; code < 6; ++code)
        EXPECT_EQ(DisplayAreaToSquareMeters(3.0, code), 3.0 * areas[code]) << code;
    EXPECT_EQ(DisplayAreaToSquareMeters(3.0, 6), 3.0);
    // Without the program's settings the display units are metres.
    EXPECT_EQ(DisplayUnitsToMeters(4.0), 4.0);
}

TEST(Colours, HlsToRgb)
{
    // The arguments are hue, saturation and lightness, in that order. Red sits in the low byte,
    // green in the next and blue in the third.
    EXPECT_EQ(HlsToRgb(0, 1, 0.5), 255u);
    // With saturation 0 the hue has no effect, and lightness 0.5 gives 0.5 * 255 = 127.5, rounded
    // up to 128 in each channel.
    for (double h : {0.0, 0.3, 0.9})
        EXPECT_EQ(HlsToRgb(h, 0, 0.5), 128u + 256u * 128u + 65536u * 128u);
    EXPECT_EQ(HlsToRgb(1.0 / 3.0, 1, 0.5), 255u * 256u);   // green
    EXPECT_EQ(HlsToRgb(2.0 / 3.0, 1, 0.5), 255u * 65536u); // blue
    EXPECT_EQ(HlsToRgb(0, 0, 1), 0xFFFFFFu);
    EXPECT_EQ(HlsToRgb(0, 0, 0), 0u);
    // A hue outside 0 to 1 is wrapped first: -0.9 becomes 0.1, on the rising edge, giving 0.2 +
    // 0.6 * 0.6 = 0.56. Hue 0.4 lies on the upper plateau and 0.9 on the lower.
    EXPECT_DOUBLE_EQ(HueToRgbComponent(0.2, 0.8, -0.9), 0.2 + 0.6 * 0.1 * 6);
    EXPECT_DOUBLE_EQ(HueToRgbComponent(0.2, 0.8, 0.4), 0.8);
    EXPECT_DOUBLE_EQ(HueToRgbComponent(0.2, 0.8, 0.9), 0.2);
}
