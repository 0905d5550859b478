// The WM_COPYDATA records of other programs: good satellite tables and position records become
// fixes, entries of a table that name no slot are left out; lying counts, unterminated and empty
// texts and impossible positions are refused without touching the fix.
#include "shell/CopyDataRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Copies the host's own 8 bytes of the double, so the records built here match the low-byte-first
// integers below only on a little-endian machine. The caller keeps at + 8 within the buffer;
// nothing here checks it.
void PutDouble(std::vector<unsigned char>& b, size_t at, double v)
{
    std::memcpy(&b[at], &v, 8);
}
// Lowest byte first. The value is shifted as unsigned, so a negative count comes out as its two's
// complement: -1 is written FF FF FF FF.
void PutI32(std::vector<unsigned char>& b, size_t at, int v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(static_cast<unsigned>(v) >> (8 * i));
}
// Only the low 16 bits are kept, lowest byte first: slot 12 is written 0C 00 and slot -32768 is
// written 00 80.
void PutI16(std::vector<unsigned char>& b, size_t at, int v)
{
    b[at] = static_cast<unsigned char>(v & 0xFF);
    b[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Builds a 1040-byte table: an 8-byte head with the count at offset 4, then room for 32 entries of
// 32 bytes (8 + 32 * 32 = 1032). The count is written as given, apart from the number of slots, so
// a test can make it lie. Entry i starts at 8 + 32 * i and has PRN 10 + i, which lets a test tell
// which entry reached a slot. More than 32 slots would write past the buffer.
std::vector<unsigned char> SatelliteTable(int count, const std::vector<int>& slots)
{
    std::vector<unsigned char> b(1040, 0);
    PutI32(b, 4, count);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        const size_t r = 8 + 32 * i;
        PutDouble(b, r, 0.5 + i);      // elevation
        PutDouble(b, r + 8, 1.5 + i);  // azimuth
        PutDouble(b, r + 16, 42.9);    // SNR, truncated
        PutI16(b, r + 24, 10 + static_cast<int>(i)); // PRN
        PutI16(b, r + 26, slots[i]);
        b[r + 29] = 1; // used
    }
    return b;
}

// Builds a 240-byte position record. Angles are in radians, and the satellite counts and the fix
// type are stored as doubles too. Everything from offset 112 on stays zero, so a record made here
// carries an empty text until a test writes one.
std::vector<unsigned char> Position(double lat, double lon, double fixType)
{
    std::vector<unsigned char> b(240, 0);
    PutDouble(b, 8, lat);
    PutDouble(b, 16, lon);
    PutDouble(b, 24, 105.0);
    PutDouble(b, 32, 11);
    PutDouble(b, 40, 7);
    PutDouble(b, 48, 2.1);
    PutDouble(b, 56, 1.2);
    PutDouble(b, 64, 1.7);
    PutDouble(b, 80, fixType);
    return b;
}
} // namespace

TEST(CopyDataTest, SatelliteTableFillsTheSlotsItNames)
{
    CGPSData fix;
    fix.m_Satellites[5].m_nPRN = 99; // cleared by the table
    const auto b = SatelliteTable(2, {3, 0});
    // The slot number decides the place, not the order in the table: entry 0 (PRN 10) goes to slot
    // 3 and entry 1 (PRN 11) to slot 0.
    ASSERT_EQ(ParseCopyDataSatellites(b.data(), b.size(), fix), CopyDataResult::Position);
    EXPECT_EQ(fix.m_Satellites[3].m_nPRN, 10);
    EXPECT_DOUBLE_EQ(fix.m_Satellites[3].m_dElevation, 0.5);
    EXPECT_DOUBLE_EQ(fix.m_Satellites[3].m_dAzimuth, 1.5);
    EXPECT_EQ(fix.m_Satellites[3].m_nSNR, 42);
    EXPECT_TRUE(fix.m_Satellites[3].m_bUsed);
    EXPECT_TRUE(fix.m_Satellites[3].m_bInView);
    EXPECT_EQ(fix.m_Satellites[0].m_nPRN, 11);
    EXPECT_EQ(fix.m_Satellites[5].m_nPRN, 0);
    EXPECT_TRUE(fix.m_bNewSatellites);
}

// A count of 0 is a valid table, unlike a negative one: it is accepted and leaves no satellite
// behind.
TEST(CopyDataTest, EmptyTableClearsEverySatellite)
{
    CGPSData fix;
    fix.m_Satellites[11].m_nPRN = 7;
    const auto b = SatelliteTable(0, {});
    ASSERT_EQ(ParseCopyDataSatellites(b.data(), b.size(), fix), CopyDataResult::Position);
    for (const auto& s : fix.m_Satellites)
        EXPECT_EQ(s.m_nPRN, 0);
}

// A table whose entries name slots outside 0-11 keeps its other entries; the bad ones are left
// out.
TEST(CopyDataTest, EntriesOutsideTheTwelveSlotsAreLeftOut)
{
    struct Case
    {
        const char* what;
        std::vector<int> slots;
        std::vector<int> prnBySlot; // expected PRN of slots 0-11 (entry i has PRN 10 + i)
    };
    // A dropped entry still uses up its number: in the second case entry 1 names slot -1, so slot
    // 11 gets PRN 12 from entry 2, not 11.
    const Case cases[] = {
        {"slot 12 first", {12, 4}, {0, 0, 0, 0, 11, 0, 0, 0, 0, 0, 0, 0}},
        {"negative slot between", {1, -1, 11}, {0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12}},
        {"only bad slots", {12, 32767, -32768}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CGPSData fix;
        fix.m_Satellites[7].m_nPRN = 99; // a table replaces the whole satellite list
        const auto b = SatelliteTable(static_cast<int>(c.slots.size()), c.slots);
        ASSERT_EQ(ParseCopyDataSatellites(b.data(), b.size(), fix), CopyDataResult::Position);
        std::vector<int> prns;
        for (const auto& s : fix.m_Satellites)
            prns.push_back(s.m_nPRN);
        // Comparing whole vectors also checks that the fix has exactly twelve slots.
        EXPECT_EQ(prns, c.prnBySlot);
        EXPECT_TRUE(fix.m_bSatCycleDone);
    }
}

// The table is built on a copy of the last fix, whose position was new: the table itself brings
// no new position or motion.
TEST(CopyDataTest, SatelliteTableBringsNoNewPosition)
{
    CGPSData fix;
    const auto position = Position(0.8, -2.1, 1);
    CString text;
    ASSERT_EQ(ParseCopyDataPosition(position.data(), position.size(), 0, fix, text),
              CopyDataResult::Position);
    // The flag has to be set here, or finding it cleared after the table would prove nothing.
    ASSERT_TRUE(fix.m_bNewPosition);
    const auto table = SatelliteTable(1, {0});
    ASSERT_EQ(ParseCopyDataSatellites(table.data(), table.size(), fix), CopyDataResult::Position);
    EXPECT_FALSE(fix.m_bNewPosition);
    EXPECT_FALSE(fix.m_bNewMotion);
    // The fix's position and quality stay those of the last position.
    EXPECT_DOUBLE_EQ(fix.m_dLatitude, 0.8);
    EXPECT_DOUBLE_EQ(fix.m_dLongitude, -2.1);
    EXPECT_EQ(fix.m_nQuality, 2);
}

TEST(CopyDataTest, LyingTablesAreRefusedWithoutSideEffects)
{
    struct Case
    {
        const char* what;
        int count;
        std::vector<int> slots;
    };
    // 33 is the first count that the 32 entries of a full-size table cannot hold.
    const Case cases[] = {
        {"negative count", -1, {}},
        {"count past the table", 33, {}},
        {"huge count", 0x7FFFFFFF, {}},
    };
    for (const Case& c : cases)
    {
        CGPSData fix;
        fix.m_Satellites[2].m_nPRN = 5;
        const auto b = SatelliteTable(c.count, c.slots);
        EXPECT_EQ(ParseCopyDataSatellites(b.data(), b.size(), fix), CopyDataResult::Refused) << c.what;
        EXPECT_EQ(fix.m_Satellites[2].m_nPRN, 5) << c.what;
    }
    CGPSData fix;
    // One byte short. Its count is 0, which a table of full length may have, so the length alone
    // gets it refused.
    std::vector<unsigned char> shortTable(1039, 0);
    EXPECT_EQ(ParseCopyDataSatellites(shortTable.data(), shortTable.size(), fix), CopyDataResult::Refused);
}

TEST(CopyDataTest, PositionRecordFillsTheFix)
{
    CGPSData fix;
    CString text;
    const auto b = Position(0.8, -2.1, 1);
    ASSERT_EQ(ParseCopyDataPosition(b.data(), b.size(), 1.5, fix, text), CopyDataResult::Position);
    EXPECT_DOUBLE_EQ(fix.m_dLatitude, 0.8);
    EXPECT_DOUBLE_EQ(fix.m_dLongitude, -2.1);
    EXPECT_DOUBLE_EQ(fix.m_dAltitude, 103.5); // antenna height taken off
    EXPECT_EQ(fix.m_nSatsUsed, 7);
    EXPECT_EQ(fix.m_nSatsInView, 11);
    EXPECT_DOUBLE_EQ(fix.m_dHDOP, 1.2);
    EXPECT_DOUBLE_EQ(fix.m_dPDOP, 2.1);
    EXPECT_EQ(fix.m_nQuality, 2);
    EXPECT_TRUE(fix.m_bNewPosition);
}

TEST(CopyDataTest, FixTypesMapToQualityCodes)
{
    // Paired by index with the expected codes, so both arrays must grow together. 1.5 gives 0 and
    // not the 2 of type 1: a fraction is not cut down to a known type.
    const double types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1, 1.5, NAN};
    const int expected[] = {1, 2, 0, 10, 0, 5, 6, 7, 0, 9, 0, 0, 0, 0};
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
        EXPECT_EQ(CopyDataQuality(types[i]), expected[i]) << types[i];
}

TEST(CopyDataTest, ZeroPositionCarriesAMessageOfAtMost64Characters)
{
    auto b = Position(0, 0, 1);
    CGPSData fix;
    CString text;
    EXPECT_EQ(ParseCopyDataPosition(b.data(), b.size(), 0, fix, text), CopyDataResult::Refused); // empty text
    const char* hello = "Hello";
    // Characters are two bytes wide. Only the low byte is written; the zeros already in the record
    // supply the high bytes and the terminator.
    for (int i = 0; hello[i]; ++i)
        b[112 + 2 * i] = static_cast<unsigned char>(hello[i]);
    ASSERT_EQ(ParseCopyDataPosition(b.data(), b.size(), 0, fix, text), CopyDataResult::Text);
    EXPECT_EQ(text, CString(L"Hello"));
    // No terminator anywhere: 64 characters, nothing read past the record.
    for (int i = 0; i < 64; ++i)
    {
        // 112 + 2 * 64 = 240, so the 64 characters fill the record to its last byte.
        b[112 + 2 * i] = 'A';
        b[113 + 2 * i] = 0;
    }
    ASSERT_EQ(ParseCopyDataPosition(b.data(), b.size(), 0, fix, text), CopyDataResult::Text);
    EXPECT_EQ(text.GetLength(), 64);
    EXPECT_FALSE(fix.m_bNewPosition);
}

TEST(CopyDataTest, ImpossiblePositionsAreRefused)
{
    // The angle is in radians, so 2.0 is about 115 degrees, beyond the pole. NaN needs its own
    // case because every ordered comparison with it is false.
    for (double lat : {double(NAN), double(INFINITY), 2.0})
    {
        CGPSData fix;
        fix.m_dLatitude = 0.25;
        CString text;
        const auto b = Position(lat, 0.5, 1);
        EXPECT_EQ(ParseCopyDataPosition(b.data(), b.size(), 0, fix, text), CopyDataResult::Refused) << lat;
        EXPECT_EQ(fix.m_dLatitude, 0.25);
    }
}
