// The field parser and the string helpers.
#include "geometry/CParser.h"
#include "geometry/CStringCE.h"
#include "geometry/CStringSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Test messages are narrow text while the parser's strings are wide. The cast is enough for the
// plain ASCII used here; the result appears only in failure messages.
std::string Narrow(LPCTSTR text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

// The loop ends only because each successful read consumes a field, empty ones included, and the
// read after the last field returns false.
std::vector<CString> AllFields(LPCTSTR text, LPCTSTR delimiters)
{
    CParser parser(text, delimiters);
    std::vector<CString> fields;
    CString field;
    while (parser.GetNextString(field))
        fields.push_back(field);
    return fields;
}
} // namespace

// Each character of the delimiter string separates fields by itself, and n delimiters give n + 1
// fields: the GPGSA text has five commas and one asterisk, hence seven. Empty text is the
// exception and gives none. Line ends are not trimmed from the last field.
TEST(Parser, EveryReadTakesExactlyOneFieldEmptyOnesIncluded)
{
    struct Case
    {
        LPCTSTR text;
        std::vector<CString> fields;
    } cases[] = {
        {L"a,b,c", {L"a", L"b", L"c"}},
        {L"a,,b", {L"a", L"", L"b"}},
        {L"a,b,", {L"a", L"b", L""}},
        {L",", {L"", L""}},
        {L"", {}},
        {L"x", {L"x"}},
        {L"$GPGSA,A,3,,,*1E\r\n", {L"$GPGSA", L"A", L"3", L"", L"", L"", L"1E\r\n"}},
    };
    for (const Case& c : cases)
    {
        std::vector<CString> got = AllFields(c.text, L",*");
        EXPECT_EQ(got, c.fields) << Narrow(c.text);
    }
}

// Blanks around a number and a single sign are accepted, and a leading zero does not mean octal.
// Integers refuse fractions, exponents and values out of range, so 99999999999 is readable only as
// a double. For doubles, underflow gives 0 but overflow fails, and nan, inf and hexadecimal are
// refused although the C library's strtod takes them.
TEST(Parser, NumbersAndNonNumbers)
{
    struct Case
    {
        LPCTSTR field;
        bool isInt;
        int i;
        bool isDouble;
        double d;
    } cases[] = {
        {L"12", true, 12, true, 12.0},
        {L" 7 ", true, 7, true, 7.0},
        {L"-3", true, -3, true, -3.0},
        {L"+4", true, 4, true, 4.0},
        {L"08", true, 8, true, 8.0},
        {L"4807.038", false, 0, true, 4807.038},
        {L"1e3", false, 0, true, 1000.0},
        {L".5", false, 0, true, 0.5},
        {L"5.", false, 0, true, 5.0},
        {L"1e-400", false, 0, true, 0.0},
        {L"", false, 0, false, 0},
        {L"  ", false, 0, false, 0},
        {L"M", false, 0, false, 0},
        {L"12a", false, 0, false, 0},
        {L"99999999999", false, 0, true, 99999999999.0},
        {L"1e999", false, 0, false, 0},
        {L"nan", false, 0, false, 0},
        {L"inf", false, 0, false, 0},
        {L"0x10", false, 0, false, 0},
        {L"+-1", false, 0, false, 0},
        {L"--1", false, 0, false, 0},
        {L"-", false, 0, false, 0},
    };
    for (const Case& c : cases)
    {
        CParser parser(c.field, L",");
        // No case contains -77, so finding it afterwards shows that the failed read did not touch
        // the variable.
        int i = -77;
        EXPECT_EQ(parser.GetInt(i), c.isInt) << Narrow(c.field);
        EXPECT_EQ(i, c.isInt ? c.i : -77) << Narrow(c.field); // written only on success
        // GetInt has consumed the only field, so the text is set again before the same field is
        // read as a double.
        parser.SetString(c.field);
        double d = -77.0;
        EXPECT_EQ(parser.GetDouble(d), c.isDouble) << Narrow(c.field);
        EXPECT_EQ(d, c.isDouble ? c.d : -77.0) << Narrow(c.field);
    }
}

// The two failures use up "x" and the empty field, which is why the third read finds 5. Without
// this, a caller that reads fields in order would stay stuck on the first bad one.
TEST(Parser, AFailedNumberStillConsumesItsField)
{
    CParser parser(L"x,,5,2.5", L",");
    int i = 0;
    EXPECT_FALSE(parser.GetInt(i));
    EXPECT_FALSE(parser.GetInt(i));
    EXPECT_TRUE(parser.GetInt(i));
    EXPECT_EQ(i, 5);
    double d = 0;
    EXPECT_TRUE(parser.GetDouble(d));
    EXPECT_EQ(d, 2.5);
    // Nothing is left after 2.5, so the next read fails for lack of a field rather than for a bad
    // number.
    EXPECT_FALSE(parser.HasMoreFields());
    EXPECT_FALSE(parser.GetDouble(d));
}

// With throwing on, a number read from the empty second field raises an exception instead of
// returning false.
TEST(Parser, ExceptionsWhileSwitchedOn)
{
    CParser parser(L"$GPGGA,,M", L",*", true);
    CString field;
    ASSERT_TRUE(parser.GetNextString(field));
    double d = 0;
    int cause = 0;
    try
    {
        parser.GetDouble(d);
    }
    catch (CException* e)
    {
        // Catching the base class and then checking the type shows that general MFC handlers also
        // receive parser errors, through both C++ and MFC type information.
        auto* pe = dynamic_cast<CParserException*>(e);
        ASSERT_NE(pe, nullptr);
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CParserException)));
        // The cause is copied out because the exception object is gone after Delete, which the
        // catcher of an MFC exception pointer must call.
        cause = pe->m_cause;
        TCHAR text[100];
        EXPECT_TRUE(e->GetErrorMessage(text, 100));
        e->Delete();
    }
    EXPECT_EQ(cause, CParserException::notANumber);

    parser.SetExceptionThrowing(false);
    // The empty field was consumed before the exception was thrown, so reading goes on with "M".
    EXPECT_TRUE(parser.GetNextString(field));
    EXPECT_EQ(field, L"M");
    EXPECT_FALSE(parser.GetNextString(field)); // no exception while off

    parser.SetExceptionThrowing(true);
    // Cleared so that the cause of the first exception cannot pass for that of the second.
    cause = 0;
    try
    {
        parser.GetNextString(field);
    }
    catch (CParserException* e)
    {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CParserException::noMoreFields);
}

TEST(Parser, RemainingBufferAndNewText)
{
    CParser parser(L"QNV PAUSE,Insert the next disk, then OK", L",");
    CString field;
    ASSERT_TRUE(parser.GetNextString(field));
    EXPECT_EQ(field, L"QNV PAUSE");
    // The rest is returned raw, with its own delimiters still inside, which suits a last argument
    // that may contain commas.
    EXPECT_EQ(parser.GetRemainingBuffer(), L"Insert the next disk, then OK");
    // The rest still counts as two fields, split at its comma, so skipping two reaches the end and
    // one more fails.
    ASSERT_TRUE(parser.SkipFields(2));
    EXPECT_EQ(parser.GetRemainingBuffer(), L"");
    EXPECT_FALSE(parser.SkipFields(1));

    // New text starts again at its first field and keeps the delimiters given to the constructor.
    parser.SetString(L"1,2");
    int i = 0;
    ASSERT_TRUE(parser.GetInt(i));
    EXPECT_EQ(i, 1);
    EXPECT_EQ(parser.GetRemainingBuffer(), L"2");
}

// Order matters throughout, as every call takes the next field. Throwing is on, so a malformed
// number would end the test with an exception instead of a false return.
TEST(Parser, GgaSentenceFieldByField)
{
    CParser parser(L"$GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*47\r\n", L",*", true);
    CString name, hemi, unit;
    double time = 0, lat = 0, lon = 0, hdop = 0, alt = 0, sep = 0;
    int quality = 0, sats = 0;
    ASSERT_TRUE(parser.GetNextString(name));
    ASSERT_TRUE(parser.GetDouble(time));
    ASSERT_TRUE(parser.GetDouble(lat));
    ASSERT_TRUE(parser.GetNextString(hemi));
    ASSERT_TRUE(parser.GetDouble(lon));
    // Skips the "W" after the longitude; without it GetInt would meet a letter.
    ASSERT_TRUE(parser.SkipFields(1));
    ASSERT_TRUE(parser.GetInt(quality));
    ASSERT_TRUE(parser.GetInt(sats));
    ASSERT_TRUE(parser.GetDouble(hdop));
    ASSERT_TRUE(parser.GetDouble(alt));
    ASSERT_TRUE(parser.GetNextString(unit));
    ASSERT_TRUE(parser.GetDouble(sep));
    EXPECT_EQ(name, L"$GPGGA");
    EXPECT_EQ(time, 123519.0);
    EXPECT_EQ(lat, 4807.038);
    EXPECT_EQ(hemi, L"S");
    EXPECT_EQ(lon, 1131.0);
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(sats, 8);
    EXPECT_EQ(hdop, 0.9);
    EXPECT_EQ(alt, 545.4);
    EXPECT_EQ(unit, L"M");
    EXPECT_EQ(sep, 46.9);
    // Empty fields are valid as strings and do not throw, even with throwing on; only number reads
    // object to them.
    CString rest;
    ASSERT_TRUE(parser.GetNextString(rest)); // "M"
    ASSERT_TRUE(parser.GetNextString(rest)); // age: empty
    EXPECT_EQ(rest, L"");
    ASSERT_TRUE(parser.GetNextString(rest)); // station: empty
    ASSERT_TRUE(parser.GetNextString(rest)); // checksum, the last extra field
    EXPECT_EQ(rest, L"47\r\n");
    EXPECT_FALSE(parser.HasMoreFields());
}

// Replace returns the number of replacements and Insert the new length. An empty search text
// matches nothing and returns 0.
TEST(StringCE, InsertAndCountedReplace)
{
    CStringCE s(L"a,b,,c");
    EXPECT_EQ(s.Replace(L",", L"&#44;"), 3);
    EXPECT_EQ(s, L"a&#44;b&#44;&#44;c");
    EXPECT_EQ(s.Replace(L"zz", L"y"), 0);
    EXPECT_EQ(s.Replace(L"", L"y"), 0);
    CStringCE t(L"aaa");
    // The first two letters become one "a" and the search goes on behind it, where a single "a" is
    // left.
    EXPECT_EQ(t.Replace(L"aa", L"a"), 1); // no rescan of the replaced text
    EXPECT_EQ(t, L"aa");
    CStringCE u(L"held");
    EXPECT_EQ(u.Insert(2, L"XY"), 6);
    EXPECT_EQ(u, L"heXYld");
    EXPECT_EQ(u.Insert(99, L"!"), 7); // clipped to the end
    EXPECT_EQ(u, L"heXYld!");
    CString plain = u;
    EXPECT_EQ(plain, L"heXYld!");
}

// Names differing only in case are one entry: the second Add returns false and the count stays 1.
// Remove likewise returns true only if the name was present.
TEST(StringSet, NamesIgnoringCase)
{
    CStringSet set;
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_TRUE(set.Add(L"NAME"));
    EXPECT_FALSE(set.Add(L"name"));
    EXPECT_TRUE(set.Check(L"Name"));
    EXPECT_FALSE(set.Check(L"AREA"));
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Remove(L"nAmE"));
    EXPECT_FALSE(set.Remove(L"NAME"));
    EXPECT_FALSE(set.Check(L"NAME"));
}
