/*
 * Checks the texts that the formatting functions make from numbers, durations, distances, areas,
 * angles and colours, and the reading of typed angles back to radians. The formatters take the
 * unit and angle format from the installed foundation services, not from their arguments, so a
 * test first writes the fixture's settings and then calls them. The fixture installs its own
 * services object before each test and puts the shared defaults back afterwards. Most checks are
 * tables of input and exact expected text, where a true last flag asks for plain text without
 * grouping, units or symbols.
 */
#include "foundation/Formatting.h"
#include "foundation/tests/TestFoundationServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
const CString kDeg = L"\u00B0";

// Display settings chosen by each test.
class TestSettings : public CTestFoundationServices
{
public:
    CDisplaySettings GetDisplaySettings() override { return settings; }
    // Tests change this member directly: the getter returns a copy, so a change made to its result
    // would be lost.
    CDisplaySettings settings;
};

class Formatting : public ::testing::Test
{
protected:
    void SetUp() override { SetFoundationServices(&services); }
    // The services pointer is global and points into this fixture, so it must be moved away before
    // the fixture is destroyed.
    void TearDown() override { SetFoundationServices(&TestFoundationDefaults()); }
    TestSettings services;
};
} // namespace

TEST_F(Formatting, NumbersAreGroupedByThousandsFromThePoint)
{
    struct Case
    {
        double value;
        int decimals;
        bool noGrouping;
        const wchar_t* expected;
    };
    // Rounding comes before grouping: 999.996 becomes 1000.00 and only then needs a comma. A minus
    // sign does not count as a digit, so -999 gets no separator.
    const Case cases[] = {
        {1234.5, 2, false, L"1,234.50"},
        {1234.5, 2, true, L"1234.50"},
        {1200000.5, 1, false, L"1,200,000.5"},
        {-123000, 0, false, L"-123,000"},
        {-999, 0, false, L"-999"},
        {100, 0, false, L"100"},
        {999.996, 2, false, L"1,000.00"},
        {0.0, 3, false, L"0.000"},
        {1234567, 0, false, L"1,234,567"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.decimals, c.noGrouping), CString(c.expected)) << c.value;
    // More than 20 characters: exponent form, never grouped.
    EXPECT_EQ(FormatNumber(1e25, 2, false), CString(L"1.00e+25"));
    EXPECT_EQ(FormatNumberTwoDecimals(1234.5, false), CString(L"1,234.50"));
}

TEST_F(Formatting, Durations)
{
    // 3725 s is 1 * 3600 + 2 * 60 + 5. Minutes and seconds are padded with a blank to two places,
    // hence the double blanks.
    EXPECT_EQ(FormatDuration(3725, false), CString(L"1 hr,  2 min,  5 sec"));
    EXPECT_EQ(FormatDuration(59, false), CString(L"59 sec"));
    // Seconds are shown even when zero, and the padding stays although nothing stands before it.
    EXPECT_EQ(FormatDuration(0, false), CString(L" 0 sec"));
    // A part that is zero is left out, here the minutes, even between two parts that are shown.
    EXPECT_EQ(FormatDuration(3600, false), CString(L"1 hr,  0 sec"));
    EXPECT_EQ(FormatDuration(3725, true), CString(L"3725"));
}

TEST_F(Formatting, DistancesSwitchToSmallerUnitsForTinyValues)
{
    struct Case
    {
        int unit;
        double metres;
        int decimals;
        bool plain;
        const wchar_t* expected;
    };
    // The switch depends on the value in the display unit: 20 m is 0.02 km and stays, while 1 m
    // would be 0.001 km and is shown in metres. Zero keeps the main unit instead of falling to the
    // smallest one. In feet, 0.001 m is 0.0033 ft, shown as 0.04 inches.
    const Case cases[] = {
        {0, 0.005, 1, false, L"0.5 cm"},
        {0, 0.0, 1, false, L"0.0  m"},
        {0, 1234.5, 1, false, L"1,234.5  m"},
        {0, 1234.5, 1, true, L"1234.5"},
        {4, 20.0, 2, false, L"0.02 Km"},
        {4, 1.0, 2, false, L"1.00  m"},
        {4, 0.0001, 2, false, L"0.01 cm"},
        {2, 0.001, 2, false, L"0.04 \""}, // international feet: small values in inches
        {2, 0.3048, 3, false, L"1.000 ft"},
        {3, 20.1168, 1, false, L"1.0 Chains"},
        {3, 0.1, 2, false, L"0.33 ft"}, // below 0.01 chains: feet
        {5, 1609.344, 3, false, L"1.000 Miles"},
        {7, 1852.0, 1, false, L"1.0 NM"}, // nautical miles get their own label
        {7, 1.0, 1, false, L"1.0  m"},
        {7, 0.001, 1, false, L"0.1 cm"},
        {9, 5.0, 1, false, L"5.0"}, // an unknown unit: no switch, no unit text
        // A plain number has no unit word: it stays in the display unit, however small, since it
        // is read back in that unit (1 m in km with 5 decimals, not "100" cm).
        {4, 1.0, 5, true, L"0.00100"},
        {5, 0.5, 6, true, L"0.000311"},
    };
    for (const Case& c : cases)
    {
        services.settings.nDistanceUnit = c.unit;
        EXPECT_EQ(FormatDistance(c.metres, c.decimals, c.plain), CString(c.expected))
            << c.unit << " " << c.metres;
    }
}

// An edit field shows a distance to a centimetre or better in every unit: one step of its last
// decimal, in metres, is at most 0.01.
TEST_F(Formatting, EditFieldsKeepCentimetresInEveryUnit)
{
    // Indexed by the same unit numbers as nDistanceUnit, so the order matters: entry 1 is the US
    // survey foot, entry 2 the international foot.
    const double metresPerUnit[8] = {1.0, 1200.0 / 3937.0, 0.3048, 20.1168, 1000.0, 1609.344, 1609.347219, 1852.0};
    // Kilometres need at least five decimals, as 1000 * 0.00001 is 0.01 m. Nautical miles need
    // six, as five would give steps of 0.0185 m.
    for (int unit = 0; unit < 8; ++unit)
        EXPECT_LE(metresPerUnit[unit] * std::pow(10.0, -CentimetreDecimals(unit)), 0.01) << unit;
}

TEST_F(Formatting, AreasInEachUnit)
{
    struct Case
    {
        int unit;
        double squareMetres;
        int decimals;
        const wchar_t* expected;
    };
    // Unlike a distance, an area in an unknown unit (6) gives an empty text, not a bare number.
    const Case cases[] = {
        {0, 1500, 0, L"1,500 sq. m."},
        {2, 25000, 1, L"2.5 ha"},
        {3, 4046.8564224, 3, L"1.000 ac"},
        {4, 2.5e6, 1, L"2.5 sq. km."},
        {5, 2589988.110336, 2, L"1.00 sq. miles"},
        {1, 1.0, 2, L"10.76 sq. ft."},
        {6, 1.0, 2, L""},
    };
    for (const Case& c : cases)
    {
        services.settings.nAreaUnit = c.unit;
        EXPECT_EQ(FormatArea(c.squareMetres, c.decimals, false), CString(c.expected)) << c.unit;
    }
    // The loop ends with the unknown unit 6 selected, so hectares must be chosen again before the
    // plain form is checked.
    services.settings.nAreaUnit = 2;
    EXPECT_EQ(FormatArea(25000, 1, true), CString(L"2.5"));
}

TEST_F(Formatting, AnglesAreShownAsCompassAzimuths)
{
    // Internal angles run counterclockwise from east in radians, azimuths clockwise from north in
    // degrees: azimuth = 90 - angle, brought into 0 to 360. For pi this is 90 - 180 = -90, shown
    // as 270.
    services.settings.nAngleFormat = 0;
    EXPECT_EQ(FormatAngle(0.0, 3, false), CString(L"90.000"));
    EXPECT_EQ(FormatAngle(std::numbers::pi / 2, 3, false), CString(L"0.000"));
    EXPECT_EQ(FormatAngle(std::numbers::pi, 1, false), CString(L"270.0"));
    EXPECT_EQ(FormatAngle(-std::numbers::pi / 2, 0, false), CString(L"180"));
    // Just west of north rounds to north, not to 360.
    EXPECT_EQ(FormatAngle(std::numbers::pi / 2 + 1e-9, 3, false), CString(L"0.000"));
    // Format 1 shows degrees, minutes and seconds. The angle is chosen so that the azimuth is
    // exactly 1 radian, 57.29578 degrees. Seconds keep two decimals although 0 decimals are asked
    // for.
    services.settings.nAngleFormat = 1;
    EXPECT_EQ(FormatAngle(std::numbers::pi / 2 - 1.0, 0, false), CString(L"57") + kDeg + L"17'44.81\"");
    // The plain form packs the parts as DD.MMSSss: 57 degrees, 17 minutes, 44.81 seconds.
    EXPECT_EQ(FormatAngle(std::numbers::pi / 2 - 1.0, 0, true), CString(L"57.174481"));
    services.settings.nAngleFormat = 5;
    EXPECT_EQ(FormatAngle(0.0, 3, false), CString(L"err"));
}

TEST_F(Formatting, PackedDegreesMinutesSeconds)
{
    // The digits after the point are not a decimal fraction: 34 are minutes and 5678 are seconds
    // with two decimals.
    EXPECT_EQ(FormatPackedDms(12.345678, false), CString(L"12") + kDeg + L"34'56.78\"");
    EXPECT_EQ(FormatPackedDms(12.345678, true), CString(L"12.345678"));
    EXPECT_EQ(FormatPackedDms(5.0, false), CString(L"5") + kDeg + L"00'00.00\"");
    // A value too large to be split into degrees, minutes and seconds comes out in exponent form,
    // even when symbols are asked for.
    EXPECT_EQ(FormatPackedDms(1e25, false), CString(L"1.000000e+25"));
}

TEST_F(Formatting, LatitudesAndLongitudesWithHemispheres)
{
    // 0.5 radians is 28.64789 degrees. The hemisphere letter replaces the sign here, while the
    // plain form keeps the minus because it has no letter.
    EXPECT_EQ(FormatLatitude(-0.5, false), CString(L"28") + kDeg + L"38'52.40\" S");
    EXPECT_EQ(FormatLatitude(-0.5, true), CString(L"-28.385240"));
    EXPECT_EQ(FormatLatitude(0.5, false), CString(L"28") + kDeg + L"38'52.40\" N");
    EXPECT_EQ(FormatLatitude(0.0, false), CString(L"0") + kDeg + L"00'00.00\" N");
    EXPECT_EQ(FormatLongitude(-0.5, false), CString(L"28") + kDeg + L"38'52.40\" W");
    EXPECT_EQ(FormatLongitude(0.5, false), CString(L"28") + kDeg + L"38'52.40\" E");
    // 10 deg 29' 59.9999" rounds to 10 deg 30' 00.00", never to 59' 60.00".
    const double almost = (10.0 + 29.0 / 60 + 59.9999 / 3600) * std::numbers::pi / 180;
    EXPECT_EQ(FormatLatitude(almost, false), CString(L"10") + kDeg + L"30'00.00\" N");
    // The carry must run through both parts: 59.9999 seconds fill the minute and the 60 minutes
    // fill the degree, giving 11. The negative longitude shows that the size is rounded, not the
    // signed value.
    const double almostDegree = (10.0 + 59.0 / 60 + 59.9999 / 3600) * std::numbers::pi / 180;
    EXPECT_EQ(FormatLongitude(-almostDegree, true), CString(L"-11.000000"));
    // A full circle less a trace is north again.
    EXPECT_EQ(FormatAzimuthDms(std::numbers::pi / 2 + 1e-10, false), CString(L"0") + kDeg + L"00'00.00\"");
}

TEST_F(Formatting, TypedAnglesToInternalAngles)
{
    services.settings.nAngleFormat = 0;
    EXPECT_NEAR(DisplayAngleToRadians(90.0), 0.0, 1e-15);
    EXPECT_NEAR(DisplayAngleToRadians(0.0), std::numbers::pi / 2, 1e-15);
    services.settings.nAngleFormat = 1;
    EXPECT_NEAR(DisplayAngleToRadians(90.0000), 0.0, 1e-15);
    // In format 1 the typed number is read as packed degrees, minutes and seconds, the same form
    // that the plain output writes, so a shown angle can be typed back in.
    EXPECT_NEAR(DisplayAngleToRadians(12.345678),
                std::numbers::pi / 2 - (12 + 34 / 60.0 + 56.78 / 3600) * std::numbers::pi / 180, 1e-12);
    services.settings.nAngleFormat = 3;
    // Under format 3 the result is exactly 0 whatever was typed here; format 0 would turn 45 into
    // pi/4.
    EXPECT_EQ(DisplayAngleToRadians(45.0), 0.0);
}

TEST_F(Formatting, RgbToHls)
{
    struct Case
    {
        COLORREF colour;
        double h, s, l;
    };
    // Hue is a fraction of the full circle, so magenta at 300 degrees is 5/6. Greys, white
    // included, have no hue, and both hue and saturation are expected as 0.
    const Case cases[] = {
        {RGB(255, 0, 0), 0.0, 1.0, 0.5},       {RGB(0, 255, 0), 1.0 / 3, 1.0, 0.5},
        {RGB(0, 0, 255), 2.0 / 3, 1.0, 0.5},   {RGB(128, 128, 128), 0.0, 0.0, 128 / 255.0},
        {RGB(255, 0, 255), 5.0 / 6, 1.0, 0.5}, {RGB(255, 255, 255), 0.0, 0.0, 1.0},
    };
    for (const Case& c : cases)
    {
        double h, s, l;
        // The results come back in the order hue, saturation, lightness, which is not the order of
        // the letters in the function's name.
        RgbToHls(c.colour, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-12);
        EXPECT_NEAR(s, c.s, 1e-12);
        EXPECT_NEAR(l, c.l, 1e-12);
    }
}
