// Group-code/value pair helpers: number parsing and pair searches.
#include "DxfTestUtil.h"
#include "dxf/Tools.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dxftest;

// Checks how text becomes numbers and how a group-code/value pair is found in a file. The number
// tests preset the output to a value no case expects, which reveals whether a call wrote to it.
// The search tests write a small file, run a search, and then read on from the same file object to
// see where the search left the position.
TEST(DxfTools, GetLongFollowsTheStandardConversionAndRefusesTheClampValues)
{
    // The two limits of a 32-bit LONG are refused even when written exactly, because overflowing
    // text clamps to the same values. The output is stored on failure too: the clamp value, or 0
    // when there are no digits. The lower limit is spelled -2147483647 - 1 because 2147483648 does
    // not fit in a LONG.
    struct Case
    {
        const wchar_t* text;
        BOOL ok;
        LONG value;
    } cases[] = {
        {L"0", TRUE, 0},
        {L"  10", TRUE, 10},
        {L"-42abc", TRUE, -42},
        {L"+7", TRUE, 7},
        {L"2147483646", TRUE, 2147483646},
        {L"2147483647", FALSE, 2147483647},
        {L"-2147483648", FALSE, -2147483647 - 1},
        {L"99999999999", FALSE, 2147483647}, // clamps
        {L"", FALSE, 0},
        {L"x", FALSE, 0},
        {L"-", FALSE, 0},
    };
    for (const Case& c : cases)
    {
        LONG value = 12345;
        EXPECT_EQ(Tools::GetLong(CString(c.text), value), c.ok) << Narrow(c.text);
        EXPECT_EQ(value, c.value) << Narrow(c.text);
    }
}

TEST(DxfTools, GetIntLeavesTheTargetUnchangedOnFailure)
{
    // Unlike GetLong, GetInt must leave 77 in place both for text without a number and for a
    // refused limit value.
    int value = 77;
    EXPECT_FALSE(Tools::GetInt(CString(L"abc"), value));
    EXPECT_EQ(value, 77);
    EXPECT_FALSE(Tools::GetInt(CString(L"2147483647"), value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(Tools::GetInt(CString(L" 62"), value));
    EXPECT_EQ(value, 62);
}

TEST(DxfTools, GetDoubleStoresTheValueAndCountsTheRest)
{
    // rest is the number of characters left after the number: "1.5e3ab" gives 1500 and 2. Overflow
    // is not an error here, so 1e999 succeeds with HUGE_VAL.
    struct Case
    {
        const wchar_t* text;
        BOOL ok;
        double value;
        int rest;
    } cases[] = {
        {L"0.0", TRUE, 0.0, 0},
        {L"1.5e3ab", TRUE, 1500.0, 2},
        {L"  -2.25", TRUE, -2.25, 0},
        {L"+.5", TRUE, 0.5, 0},
        {L"12.00000000", TRUE, 12.0, 0},
        {L"0x10", TRUE, 16.0, 0}, // hexadecimal, as the standard conversion reads it
        {L"1e999", TRUE, HUGE_VAL, 0},
    };
    for (const Case& c : cases)
    {
        double value = -1;
        int rest = -1;
        EXPECT_EQ(Tools::GetDouble(CString(c.text), value, rest), c.ok) << Narrow(c.text);
        EXPECT_EQ(value, c.value) << Narrow(c.text);
        EXPECT_EQ(rest, c.rest) << Narrow(c.text);
    }
    // Text with no number at all, including a doubled sign. The preset 5 must be overwritten with
    // 0, the opposite of GetInt.
    for (const wchar_t* bad : {L"", L"abc", L"-", L"+-1"})
    {
        double value = 5;
        int rest = 0;
        EXPECT_FALSE(Tools::GetDouble(CString(bad), value, rest)) << Narrow(bad);
        EXPECT_EQ(value, 0.0) << Narrow(bad);
    }
}

TEST(DxfTools, SeekPairInFileTrimsValuesButComparesCaseAndCode)
{
    // The pair "abc"/"skip" has a code that is not a number; the search must step over it and
    // still reach the padded LAYER.
    const CString path =
        WriteFile("seek1.dxf", Lines({"  0", "SECTION", "  2", "TABLES", "  0", "layer", " 2", "LAYER", "abc",
                                      "skip", "  0", "  LAYER  ", "  2", "NAME"}));
    CTextFile file;
    ASSERT_TRUE(OpenText(file, path));
    Tools tools;
    // The lower-case word and the pair with code 2 do not match; the padded value does.
    ASSERT_TRUE(tools.SeekPairInFile(file, 0, CString(L"LAYER")));
    CString line;
    // The position after a match is just behind the value line, so the next read returns the
    // following code.
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L"  2"));
    EXPECT_FALSE(tools.SeekPairInFile(file, 0, CString(L"MISSING")));
}

TEST(DxfTools, SeekPairCurrentPosStopsAtTheStopPairAndAtEof)
{
    const CString path = WriteFile("seek2.dxf", Lines({"  0", "BLOCK", "  2", "A", "  0", "ENDBLK", "  0",
                                                       "ENDSEC", "  0", "BLOCK", "  0", "EOF"}));
    CTextFile file;
    ASSERT_TRUE(OpenText(file, path));
    Tools tools;
    // The first search stops at the first BLOCK. The second meets ENDSEC before the next BLOCK and
    // must give up there.
    ASSERT_TRUE(tools.SeekPairCurrentPos(file, 0, CString(L"BLOCK"), 0, CString(L"ENDSEC")));
    EXPECT_FALSE(tools.SeekPairCurrentPos(file, 0, CString(L"BLOCK"), 0, CString(L"ENDSEC")));
    // Stopped just after the ENDSEC line: the next pair is the second BLOCK.
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    // Two reads are needed, the code line first and then its value. They also use up the second
    // BLOCK, so only EOF is left for the last search.
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L"BLOCK"));
    // Without a stop pair the search still ends at 0/EOF.
    EXPECT_FALSE(tools.SeekPairCurrentPos(file, 0, CString(L"BLOCK")));
}
