/*
 * Pins down how CTokenizer cuts text into fields and reads them as numbers, and how the number
 * helpers parse, round and judge shapes. A tokenizer keeps one position: each read takes the next
 * field, even when its conversion fails, so the reads in a test must follow the order of the
 * fields in its text. Failed reads differ by type: ReadLong and ReadULong still store a value,
 * while ReadWord and ReadInt leave the target alone.
 */
#include "core/CObject.h"
#include "foundation/CTokenizer.h"
#include "foundation/NumberHelpers.h"
#include "geometry/CPoint2D.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<CString> Fields(const CString& text, const CString& delimiters, bool trim = false)
{
    // With false as the third argument, the end of the text makes NextToken return false, which
    // ends the loop below; with true it would throw instead.
    CTokenizer t(text, delimiters, false);
    t.SetTrimming(trim);
    std::vector<CString> out;
    CString f;
    while (t.NextToken(f))
        out.push_back(f);
    return out;
}
} // namespace

TEST(Tokenizer, SplitsFieldsAtAnyDelimiter)
{
    EXPECT_EQ(Fields(L"a,,b", L","), (std::vector<CString>{L"a", L"", L"b"}));
    // A delimiter closes the field before it and does not open one after it: "a," gives one field,
    // and "," gives one empty field.
    EXPECT_EQ(Fields(L"a,", L","), (std::vector<CString>{L"a"}));
    EXPECT_EQ(Fields(L",", L","), (std::vector<CString>{L""}));
    EXPECT_EQ(Fields(L" 12 ; x", L";", true), (std::vector<CString>{L"12", L"x"}));
    // Each character of the delimiter string splits by itself, so the comma and the space in "1,
    // 2" enclose an empty field.
    EXPECT_EQ(Fields(L"1, 2", L", "), (std::vector<CString>{L"1", L"", L"2"}));
    EXPECT_EQ(Fields(L"", L","), std::vector<CString>{});
    EXPECT_EQ(Fields(L"abc", L""), (std::vector<CString>{L"abc"}));
    CTokenizer defaults;
    defaults.SetText(L"x,y;z");
    CString f;
    ASSERT_TRUE(defaults.NextToken(f));
    EXPECT_EQ(f, CString(L"x"));
    EXPECT_EQ(defaults.GetRemainder(), CString(L"y;z"));
}

TEST(Tokenizer, ThrowsOnEmptyTextAndBadNumbersWhenAsked)
{
    CTokenizer t(L"", L",", true);
    CString f;
    EXPECT_THROW(
        try { t.NextToken(f); } catch (CException* e) {
            // MFC exceptions are thrown as pointers and the catcher must free them; the int thrown
            // next is what EXPECT_THROW matches.
            e->Delete();
            throw 1;
        },
        int);
    CTokenizer n(L"abc", L",", true);
    double d = 0;
    EXPECT_THROW(
        try { n.ReadDouble(d); } catch (CException* e) {
            e->Delete();
            throw 1;
        },
        int);
}

TEST(Tokenizer, TypedReaders)
{
    struct DoubleCase
    {
        const wchar_t* field;
        bool ok;
        double value;
    };
    // Trailing text is ignored once a number was read, so "3.5m" gives 3.5 and "0x10" stops at the
    // x with 0. A field without digits, an overflow, and the words inf and nan are refused.
    const DoubleCase doubles[] = {
        {L"3.5m", true, 3.5}, {L"m", false, 0.0},   {L"0", true, 0.0},    {L" -2e3", true, -2000.0},
        {L"1e999", false, 0}, {L"0x10", true, 0.0}, {L"inf", false, 0.0}, {L"nan", false, 0.0},
        {L"", false, 0.0},    {L".", false, 0.0},   {L"-", false, 0.0},
    };
    for (const DoubleCase& c : doubles)
    {
        CTokenizer t(c.field, L",", false);
        double v = -1;
        EXPECT_EQ(t.ReadDouble(v), c.ok) << CString(c.field).Str().size();
        if (c.ok)
        {
            EXPECT_EQ(v, c.value);
        }
    }

    struct LongCase
    {
        const wchar_t* field;
        bool ok;
        std::int32_t value;
    };
    // The two limits of the 32-bit range count as overflow: 2147483646 is the largest value
    // accepted here, and 2147483647 fails although it would fit.
    const LongCase longs[] = {
        {L"2147483646", true, 2147483646},
        {L"2147483647", false, 2147483647},
        {L"-2147483648", false, INT32_MIN},
        {L"99999999999999999999", false, 2147483647},
        {L"42abc", true, 42},
        {L"abc", false, 0},
        {L"  -7", true, -7},
        {L"0", true, 0},
    };
    for (const LongCase& c : longs)
    {
        CTokenizer t(c.field, L",", false);
        std::int32_t v = -1;
        EXPECT_EQ(t.ReadLong(v), c.ok);
        EXPECT_EQ(v, c.value); // written even on failure
    }

    CTokenizer w(L"70000,-2,4294967295,x", L",", false);
    std::uint16_t word = 1;
    EXPECT_TRUE(w.ReadWord(word));
    // The value is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(word, 4464);
    std::uint32_t ul = 0;
    EXPECT_TRUE(w.ReadULong(ul));
    // -2 wraps to 4294967296 - 2 = 4294967294 and still counts as success.
    EXPECT_EQ(ul, 4294967294u);
    // The largest 32-bit value is reported as a failure, yet it is stored.
    EXPECT_FALSE(w.ReadULong(ul));
    EXPECT_EQ(ul, 4294967295u);
    word = 9;
    EXPECT_FALSE(w.ReadWord(word));
    EXPECT_EQ(word, 9); // unchanged on failure
    int i = 5;
    CTokenizer bad(L"2147483647", L",", false);
    EXPECT_FALSE(bad.ReadInt(i));
    EXPECT_EQ(i, 5);
}

TEST(Tokenizer, OverlongFieldsAreReadWithoutOverrun)
{
    // Three fields: 5000 nines, then 111, then a 1 with 400 zeros. The second read shows that the
    // whole first field was consumed although it failed.
    CString digits(L'9', 5000);
    CTokenizer t(digits + L"," + CString(L'1', 3) + L"," + L"1" + CString(L'0', 400), L",", false);
    std::int32_t v = 0;
    EXPECT_FALSE(t.ReadLong(v));
    EXPECT_EQ(v, 2147483647);
    EXPECT_TRUE(t.ReadLong(v));
    EXPECT_EQ(v, 111);
    double d = 0;
    EXPECT_FALSE(t.ReadDouble(d)); // 1e400 overflows
}

TEST(NumberHelpers, ParseDoubleAndIntegers)
{
    double v = 0;
    int left = -1;
    EXPECT_TRUE(ParseDouble(L"12.5m", v, left));
    EXPECT_EQ(v, 12.5);
    // left counts the characters after the number, here the single "m".
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(ParseDouble(L"m12", v, left));
    EXPECT_TRUE(ParseDouble(L"0", v, left));
    EXPECT_EQ(left, 0);
    EXPECT_FALSE(ParseDouble(L"1e999", v, left));
    EXPECT_FALSE(ParseDouble(L"", v, left));
    int n = 3;
    EXPECT_TRUE(GetLeadingInt(L"12abc", n));
    EXPECT_EQ(n, 12);
    n = 3;
    EXPECT_FALSE(GetLeadingInt(L"abc", n));
    EXPECT_FALSE(GetLeadingInt(L"2147483648", n));
    EXPECT_FALSE(GetLeadingInt(L"", n));
    EXPECT_EQ(n, 3);
    // Unlike ReadLong, GetLeadingInt accepts the lowest 32-bit value.
    EXPECT_TRUE(GetLeadingInt(L"-2147483648", n));
    EXPECT_EQ(n, INT32_MIN);
}

TEST(NumberHelpers, RoundingAnglesAndBytes)
{
    EXPECT_EQ(RoundToInt(2.5), 3);
    // Halves round away from zero on both sides; values beyond the int range stop at its limit.
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(-0.4), 0);
    EXPECT_EQ(RoundToInt(1e300), INT32_MAX);
    EXPECT_EQ(IntegerPart(-2.7), -2.0);
    EXPECT_DOUBLE_EQ(TurnAngle(1.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(TurnAngle(0.5, 1.0), 0.5);
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
}

TEST(NumberHelpers, PolygonsAndSegments)
{
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PointInPolygonInt(square, 4, 5, 5));
    EXPECT_FALSE(PointInPolygonInt(square, 4, 15, 5));
    EXPECT_FALSE(PointInPolygonInt(square, 0, 5, 5));
    const CPoint2D two[] = {CPoint2D(0, 0), CPoint2D(1, 1)};
    EXPECT_EQ(PolygonArea(two, 2), 0.0);
    const CPoint2D ccw[] = {CPoint2D(0, 0), CPoint2D(1, 0), CPoint2D(1, 1), CPoint2D(0, 1)};
    const CPoint2D cw[] = {CPoint2D(0, 0), CPoint2D(0, 1), CPoint2D(1, 1), CPoint2D(1, 0)};
    EXPECT_DOUBLE_EQ(PolygonArea(ccw, 4), 1.0);
    // The area has no sign: clockwise and counter-clockwise corners give the same 1.0.
    EXPECT_DOUBLE_EQ(PolygonArea(cw, 4), 1.0);
    EXPECT_EQ(SideOfLine(0, 0, 10, 0, 5, 5), 1);
    EXPECT_EQ(SideOfLine(0, 0, 10, 0, 5, -5), -1);
    // The point lies on the line's extension, and such a point counts as side -1; there is no zero
    // result for it here.
    EXPECT_EQ(SideOfLine(0, 0, 10, 0, 20, 0), -1);
    // Far-apart coordinates, where 32-bit products would wrap.
    EXPECT_EQ(SideOfLine(-1000000, 0, 1000000, 0, 0, 1000000), 1);
    EXPECT_TRUE(SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0));
    EXPECT_FALSE(SegmentsIntersect(0, 0, 1, 1, 5, 0, 6, 0));
}
