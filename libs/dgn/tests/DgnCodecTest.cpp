// Value encodings against values worked out by hand from the stored byte layouts.
#include "dgn/DgnCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
using Bytes4 = std::array<std::uint8_t, 4>;
using Bytes8 = std::array<std::uint8_t, 8>;

std::uint32_t Load4(const Bytes4& b)
{
    return DgnLoadRaw32(b.data());
}

Bytes4 Store4(std::uint32_t raw)
{
    Bytes4 b{};
    DgnStoreRaw32(b.data(), raw);
    return b;
}

double Load8(const Bytes8& b)
{
    return DgnLoadRaw64(b.data());
}

Bytes8 Store8(double raw)
{
    Bytes8 b{};
    DgnStoreRaw64(b.data(), raw);
    return b;
}
} // namespace

TEST(DgnCodec, MiddleEndianLongsBothWays)
{
    struct Case
    {
        Bytes4 stored;
        std::int32_t value;
    };
    const Case cases[] = {
        {{0x01, 0x00, 0x02, 0x00}, 65538},      // high word 1, low word 2
        {{0x00, 0x00, 0xE8, 0x03}, 1000},       // high word 0, low word 0x03E8
        {{0xFF, 0xFF, 0xFE, 0xFF}, -2},         // 0xFFFFFFFE, high word first
        {{0x34, 0x12, 0x78, 0x56}, 0x12345678}, // each word little-endian
        {{0x00, 0x80, 0x00, 0x00}, INT32_MIN},  // sign bit in the first word
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(Load4(c.stored))), c.value);
        EXPECT_EQ(Store4(DgnPutLong(static_cast<std::uint32_t>(c.value))), c.stored);
    }
}

TEST(DgnCodec, RangeLongsAreSignInverted)
{
    struct Case
    {
        Bytes4 stored;
        std::int32_t value;
    };
    const Case cases[] = {
        {{0x00, 0x80, 0x00, 0x00}, 0},         {{0x00, 0x00, 0x00, 0x00}, INT32_MIN},
        {{0x00, 0x80, 0xE8, 0x03}, 1000},      {{0xFF, 0x7F, 0x18, 0xFC}, -1000}, // 0x7FFFFC18
        {{0xFF, 0xFF, 0xFF, 0xFF}, INT32_MAX},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DgnGetRangeLong(Load4(c.stored)), c.value);
        EXPECT_EQ(Store4(DgnPutRangeLong(static_cast<std::uint32_t>(c.value))), c.stored);
    }
}

TEST(DgnCodec, AnglesAndSweeps)
{
    // 32,400,000 = 0x01EE6280 units is 90 degrees.
    EXPECT_DOUBLE_EQ(DgnGetAngle(DgnPutLong(32400000u)), std::numbers::pi / 2);
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnPutAngle(-std::numbers::pi / 2))), -32400000);
    EXPECT_EQ(Store4(DgnPutAngle(-std::numbers::pi / 2)), (Bytes4{0x11, 0xFE, 0x80, 0x9D})); // 0xFE119D80
    // Truncation toward zero: 1.5 units of 1/360000 degree store as 1, -1.5 as -1.
    const double unit = std::numbers::pi / 180.0 / 360000.0;
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnPutAngle(1.5 * unit))), 1);
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnPutAngle(-1.5 * unit))), -1);

    // Sweeps are sign-magnitude.
    EXPECT_DOUBLE_EQ(DgnGetSweepAngle(DgnPutLong(0x80000000u | 32400000u)), -std::numbers::pi / 2);
    EXPECT_EQ(DgnGetSweepAngle(DgnPutLong(0x80000000u)), 0.0);
    EXPECT_DOUBLE_EQ(DgnGetSweepAngle(DgnPutLong(0x80000000u | 36000000u)), -1.7453292519943295);
    EXPECT_EQ(DgnGetLong(DgnPutSweepAngle(-std::numbers::pi / 2)), 0x80000000u | 32400000u);
    EXPECT_EQ(DgnGetLong(DgnPutSweepAngle(std::numbers::pi / 2)), 32400000u);
}

TEST(DgnCodec, VaxDoubleTable)
{
    struct Case
    {
        double value;
        Bytes8 stored;
    };
    // Word 0 holds sign, 8-bit exponent (excess 128) and the top 7 fraction bits; the hidden bit
    // is not stored and the value is 0.1f x 2^(e - 128).
    const Case cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {1.0, {0x80, 0x40, 0, 0, 0, 0, 0, 0}},                   // e = 129
        {-0.5, {0x00, 0xC0, 0, 0, 0, 0, 0, 0}},                  // sign, e = 128
        {2000.0, {0xFA, 0x45, 0, 0, 0, 0, 0, 0}},                // 0.11111010 x 2^11
        {1e10, {0x15, 0x51, 0xF9, 0x02, 0, 0, 0, 0}},            // 2^33 x 1.1641532...
        {std::ldexp(1.0, -128), {0x80, 0x00, 0, 0, 0, 0, 0, 0}}, // smallest: e = 1, f = 0
        // Largest IEEE value with a VAX form: e = 255, the 52 fraction bits set, 3 low bits clear.
        {std::ldexp(2.0 - std::ldexp(1.0, -52), 126), {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xF8, 0xFF}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Store8(DgnPutDouble(c.value)), c.stored);
        EXPECT_EQ(DgnGetDouble(Load8(c.stored)), c.value);
    }
    // The largest VAX value (all fraction bits set) loses its three lowest bits on the way in.
    EXPECT_EQ(DgnGetDouble(Load8({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})),
              std::ldexp(2.0 - std::ldexp(1.0, -52), 126));
    // Truncated, not rounded: 1.0 with the three lowest fraction bits set is still 1.0.
    EXPECT_EQ(DgnGetDouble(Load8({0x80, 0x40, 0, 0, 0, 0, 0x07, 0x00})), 1.0);
    // Exponent 0 is zero whatever the other bits say.
    EXPECT_EQ(DgnGetDouble(Load8({0x7F, 0x00, 0x12, 0x34, 0, 0, 0, 0})), 0.0);
}

TEST(DgnCodec, VaxDoubleOutsideTheRangeIsClamped)
{
    const Bytes8 largest = {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes8 largestNegative = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes8 zero = {};
    EXPECT_EQ(Store8(DgnPutDouble(1e39)), largest);
    EXPECT_EQ(Store8(DgnPutDouble(INFINITY)), largest);
    EXPECT_EQ(Store8(DgnPutDouble(-INFINITY)), largestNegative);
    EXPECT_EQ(Store8(DgnPutDouble(1e-40)), zero);
    EXPECT_EQ(Store8(DgnPutDouble(-0.0)), zero);
    EXPECT_EQ(Store8(DgnPutDouble(NAN)), zero);
}

TEST(DgnCodec, Radix50Characters)
{
    EXPECT_EQ(DgnRad50ToChar(0), ' ');
    EXPECT_EQ(DgnRad50ToChar(1), 'A');
    EXPECT_EQ(DgnRad50ToChar(26), 'Z');
    EXPECT_EQ(DgnRad50ToChar(27), '$');
    EXPECT_EQ(DgnRad50ToChar(28), '.');
    EXPECT_EQ(DgnRad50ToChar(29), '_');
    EXPECT_EQ(DgnRad50ToChar(30), '0');
    EXPECT_EQ(DgnRad50ToChar(39), '9');
    EXPECT_EQ(DgnRad50ToChar(40), 0);
    EXPECT_EQ(DgnRad50ToChar(-1), 0);
    EXPECT_EQ(DgnCharToRad50('a'), 1);
    EXPECT_EQ(DgnCharToRad50('Z'), 26);
    EXPECT_EQ(DgnCharToRad50('7'), 37);
    EXPECT_EQ(DgnCharToRad50(' '), 0);
    EXPECT_EQ(DgnCharToRad50('$'), 27);
    EXPECT_EQ(DgnCharToRad50('.'), 28);
    EXPECT_EQ(DgnCharToRad50('_'), 29);
    EXPECT_EQ(DgnCharToRad50('#'), 29);

    char buf[4] = {'x', 'x', 'x', 'x'};
    ASSERT_TRUE(DgnRad50WordToChars(1, buf));
    EXPECT_STREQ(buf, "  A");
    DgnRad50WordToChars(1683, buf); // 1 x 1600 + 2 x 40 + 3
    EXPECT_STREQ(buf, "ABC");
    // Above 63999 the first character comes from (word div 1600) mod 40: 65535 = 40 x 1600 +
    // 38 x 40 + 15.
    DgnRad50WordToChars(65535, buf);
    EXPECT_STREQ(buf, " 8O");
}

TEST(DgnCodec, Radix50Names)
{
    struct Case
    {
        const char* name;
        std::uint16_t first, second;
        const char* readBack;
    };
    const Case cases[] = {
        {"ABCDEF", 1683, 6606, "ABCDEF"},        // DEF = 4 x 1600 + 5 x 40 + 6
        {"CELL1", 5012, 20440, "CELL1"},         // CEL; L1 and a blank = 12 x 1600 + 31 x 40
        {"ab_x", 1709, 38400, "AB_X"},           // lower case folded; "_" is 29
        {"AB", 1680, 0, "AB"},                   // blanks dropped on reading
        {"NORTH$ARROW", 23018, 32347, "NORTH$"}, // only six characters kept
        {"", 0, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::uint32_t raw = DgnPutRad50Name(c.name);
        EXPECT_EQ(raw & 0xFFFF, c.first);
        EXPECT_EQ(raw >> 16, c.second);
        EXPECT_EQ(CString(DgnGetRad50Name(raw)), CString(c.readBack));
    }
}

TEST(DgnCodec, RotationScaleMatrices)
{
    struct Case
    {
        std::int32_t longs[4];
        double rotation;
    };
    const Case cases[] = {
        {{214748, 0, 0, 214748}, 0.0},
        {{0, -214748, 214748, 0}, std::numbers::pi / 2},
        {{0, 214748, -214748, 0}, 3 * std::numbers::pi / 2},
        {{-214748, 0, 0, -214748}, std::numbers::pi},
    };
    for (const auto& c : cases)
    {
        unsigned char m[16];
        for (int i = 0; i < 4; ++i)
            DgnStoreRaw32(m + 4 * i, DgnPutLong(static_cast<std::uint32_t>(c.longs[i])));
        double sx = 0, sy = 0, rot = -1;
        ASSERT_TRUE(DgnGetRotationScale(m, sx, sy, rot));
        EXPECT_NEAR(rot, c.rotation, 1e-12);
        EXPECT_NEAR(sx, 1.0, 2e-6);
        EXPECT_NEAR(sy, 1.0, 2e-6);
    }

    // 1.0 is 214748.3648 units, truncated.
    unsigned char m[16];
    DgnPutRotationScale(1.0, 1.0, 0.0, m);
    const std::int32_t identity[4] = {214748, 0, 0, 214748};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnLoadRaw32(m + 4 * i))), identity[i]);
    // Scale 2 by 0.5 turned a quarter: t1 = -2 (-429496.73 units), t2 = 0.5 (107374.18 units).
    DgnPutRotationScale(2.0, 0.5, std::numbers::pi / 2, m);
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnLoadRaw32(m + 4))), -429496);
    EXPECT_EQ(static_cast<std::int32_t>(DgnGetLong(DgnLoadRaw32(m + 8))), 107374);
    double sx, sy, rot;
    DgnGetRotationScale(m, sx, sy, rot);
    EXPECT_NEAR(rot, std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(sx, 2.0, 1e-5);
    EXPECT_NEAR(sy, 0.5, 1e-5);
}
