// CString: formatting, conversions from 8-bit text, editing, searching, comparison and the
// string table.
#include "core/CString.h"
#include "core/Resources.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <string>

namespace
{
// Hands the arguments to Format by their own types, so CString, std::wstring and std::string
// objects can be passed as they are. FmtV covers the C variable-argument way in.
template <class... Args> std::wstring Fmt(const wchar_t* format, const Args&... args)
{
    CString s;
    s.Format(format, args...);
    // Copying by length instead of up to the terminator means a stray NUL inside the result shows
    // up as a mismatch and is not cut off unnoticed.
    return std::wstring(s.GetString(), static_cast<size_t>(s.GetLength()));
}

// The usual C rules hold for the arguments: a float arrives as a double, and each value must have
// the width its conversion reads, hence the L, LL and u suffixes at the calls. Class objects such
// as CString don't belong here.
std::wstring FmtV(const wchar_t* format, ...)
{
    va_list list;
    va_start(list, format);
    CString s;
    s.FormatV(format, list);
    // The list has to be closed before the function returns; the text is already in s by then.
    va_end(list);
    return s.GetString();
}

// One table row. Both strings are finished when the array is built, so every format call has run
// before the first comparison.
struct FormatCase
{
    std::wstring expected;
    std::wstring actual;
    // Set with __LINE__ in each row, so that a failure in the shared loop points to its row.
    int line;
};
} // namespace

// Expected texts of the numeric rows come from C99 printf (Python's % operator); the string and
// size rows follow the handheld's wide-printf convention.
TEST(CStringFormat, Table)
{
    const wchar_t* wide = L"Z\u00fcrich \u20ac";
    const std::wstring ws = L"std";
    // Some rows turn on exact values. 4294967298 is 2^32 + 2, so a 32-bit %d prints 2.
    // 9007199254740993 is 2^53 + 1, which a detour through double would change. The width -5 given
    // for a star means left-justify in 5. With %.0f the ties 2.5 and 3.5 go to the even neighbours
    // 2 and 4, and 1.005 prints as +1.00 because its binary value lies just below 1.005.
    const FormatCase cases[] = {
        // strings: %s is wide in a wide format, %S and %hs narrow (Windows-1252), %ls wide
        {L"[Z\u00fcrich \u20ac]", Fmt(L"[%s]", wide), __LINE__},
        {L"[Z\u00fcrich \u20ac]", Fmt(L"[%ls]", wide), __LINE__},
        {L"[caf\u00e9 \u20ac]", Fmt(L"[%S]", "caf\xe9 \x80"), __LINE__},
        {L"[caf\u00e9]", Fmt(L"[%hs]", "caf\xe9"), __LINE__},
        {L"[cstr|std]", Fmt(L"[%s|%s]", CString(L"cstr"), ws), __LINE__},
        {L"[   ab|ab   |a]", Fmt(L"[%5s|%-5s|%.1s]", L"ab", L"ab", L"ab"), __LINE__},
        {L"[(null)]", Fmt(L"[%s]", static_cast<const wchar_t*>(nullptr)), __LINE__},
        {L"[\u20ac|\u20ac|x]", Fmt(L"[%c|%C|%c]", L'\u20ac', '\x80', L'x'), __LINE__},
        {L"100%", Fmt(L"%d%%", 100), __LINE__},
        // integers: no size and l are 32-bit, I64/ll 64-bit, h 16-bit
        {L"-42|   42|42   |-0042", Fmt(L"%d|%5d|%-5d|%05d", -42, 42, 42, -42), __LINE__},
        {L"ff|BEEF|0xff|10|+5| 5|007", Fmt(L"%x|%X|%#x|%o|%+d|% d|%.3d", 255, 48879, 255, 8, 5, 5, 7),
         __LINE__},
        {L"4294967295|-1|4294967295", Fmt(L"%u|%ld|%lu", -1, -1L, -1L), __LINE__},
        {L"2", Fmt(L"%d", 4294967298LL), __LINE__},
        {L"9007199254740993|18446744073709551615|ffffffffffffffff",
         Fmt(L"%I64d|%I64u|%I64x", 9007199254740993LL, ULLONG_MAX, -1LL), __LINE__},
        {L"-9223372036854775808", Fmt(L"%lld", LLONG_MIN), __LINE__},
        {L"-1|65535", Fmt(L"%hd|%hu", 65535, -1), __LINE__},
        {L"01:02:03", Fmt(L"%02d:%02d:%02d", 1, 2, 3), __LINE__},
        {L"[   42|42   |3.14]", Fmt(L"[%*d|%-*d|%.*f]", 5, 42, 5, 42, 2, 3.14159), __LINE__},
        {L"[42   ]", Fmt(L"[%*d]", -5, 42), __LINE__},
        // reals
        {L"0.10000000000000000555", Fmt(L"%.20f", 0.1), __LINE__},
        {L"298.25000000000000000000", Fmt(L"%.20f", 298.25), __LINE__},
        {L"2.000000000|0.5000000000|1.000000000E+20", Fmt(L"%#.10G|%#.10G|%#.10G", 2.0, 0.5, 1e20), __LINE__},
        {L"1E+05", Fmt(L"%.0G", 100000.0), __LINE__},
        {L"-1.23450000e-07|3.14159265358979e+00", Fmt(L"%.8e|%.14le", -1.2345e-7, 3.141592653589793),
         __LINE__},
        {L"3.2|1e-05|1.23457e+08|1E-10", Fmt(L"%g|%g|%g|%G", 3.2, 1e-5, 123456789.0, 1e-10), __LINE__},
        {L"        -2.500| 10.0|2|4", Fmt(L"%14.3f|%5.1f|%.0f|%.0f", -2.5, 9.96, 2.5, 3.5), __LINE__},
        {L"0.33333333|0.000000e+00|+1.00", Fmt(L"%0.8f|%e|%+.2f", 1.0 / 3.0, 0.0, 1.005), __LINE__},
        {L"3.142   |-0003.14", Fmt(L"%-8.3f|%08.2f", 3.14159, -3.14159), __LINE__},
        {L"0.500000|2.5", Fmt(L"%lf|%.1lf", 0.5f, 2.5), __LINE__},
        {L"0.30480060960122", Fmt(L"%.14g", 0.3048006096012192), __LINE__},
        // a format without arguments, and missing arguments read as 0 / (null)
        {L"plain", Fmt(L"plain"), __LINE__},
        {L"0 (null)", Fmt(L"%d %s"), __LINE__},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.expected, c.actual) << "row at line " << c.line;
}

TEST(CStringFormat, LongOutputAndVaList)
{
    std::wstring big(5000, L'x');
    EXPECT_EQ(L"<" + big + L">", Fmt(L"<%s>", big.c_str()));
    // 300 blanks plus one digit make the width of 301, so the padding itself produces long output,
    // not just a long argument.
    EXPECT_EQ(std::wstring(300, L' ') + L"1", Fmt(L"%301d", 1));
    // The C variable-argument path reads the same conversions.
    EXPECT_EQ(L"a 7 -3 1.50 \u00e9 9007199254740993",
              FmtV(L"%s %u %ld %.2f %S %I64d", L"a", 7u, -3L, 1.5, "\xe9", 9007199254740993LL));
    // %Lg takes a long double, hence 2.25L. The star in %*s uses up an argument of its own: 3 is
    // the width, and "y" is padded to two blanks and the letter.
    EXPECT_EQ(L"2.25|x|  y", FmtV(L"%Lg|%c|%*s", 2.25L, L'x', 3, L"y"));
    CString s(L"keep");
    s.AppendFormat(L"-%03d", 7);
    EXPECT_EQ(CString(L"keep-007"), s);
}

TEST(CStringConvert, NarrowTextIsWindows1252)
{
    // The bytes 0x80 and 0x9f become U+20AC and U+0178, not the code points of the same number.
    // 0x81 has no character in Windows-1252 and passes through as U+0081.
    CString s("caf\xe9 \x80\x9f\x81");
    EXPECT_EQ(std::wstring(L"caf\u00e9 \u20ac\u0178\u0081"), s.GetString());
    s = "\x93q\x94";
    EXPECT_EQ(std::wstring(L"\u201cq\u201d"), s.GetString());
    s += "\xa9";
    EXPECT_EQ(std::wstring(L"\u201cq\u201d\u00a9"), s.GetString());
    EXPECT_EQ(3, CString("abcdef", 3).GetLength());
    // The casts choose the narrow and the wide constructor in turn; a null pointer gives an empty
    // string in both.
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_TRUE(CString(static_cast<const wchar_t*>(nullptr)).IsEmpty());
    EXPECT_EQ(CString(L"---"), CString(L'-', 3));
}

TEST(CStringEdit, ExtractionClipsToTheString)
{
    const CString s(L"abcdef");
    // The rows pin down the clipping. Mid(4, 10) finds two characters left and returns "ef";
    // Mid(-3, 2) moves the start to 0 but keeps the count of 2, giving "ab"; a negative count
    // gives an empty string.
    struct Row
    {
        CString actual;
        const wchar_t* expected;
    } rows[] = {
        {s.Mid(2), L"cdef"},
        {s.Mid(2, 2), L"cd"},
        {s.Mid(4, 10), L"ef"},
        {s.Mid(6), L""},
        {s.Mid(-3, 2), L"ab"},
        {s.Mid(1, -1), L""},
        {s.Left(3), L"abc"},
        {s.Left(10), L"abcdef"},
        {s.Left(-1), L""},
        {s.Right(2), L"ef"},
        {s.Right(9), L"abcdef"},
        {CString(L"1234.5 m").SpanIncluding(L"0123456789."), L"1234.5"},
        {CString(L"key=value").SpanExcluding(L"=:"), L"key"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(std::wstring(r.expected), r.actual.GetString());
    EXPECT_EQ(L'c', s[2]);
    EXPECT_EQ(L'\0', s.GetAt(6)); // outside: no read beyond the text
}

TEST(CStringEdit, SearchAndReplace)
{
    CString s(L"a.b.c");
    EXPECT_EQ(1, s.Find(L'.'));
    EXPECT_EQ(3, s.Find(L'.', 2));
    EXPECT_EQ(-1, s.Find(L'.', 99));
    EXPECT_EQ(3, s.ReverseFind(L'.'));
    EXPECT_EQ(2, s.Find(L"b.c"));
    EXPECT_EQ(-1, s.Find(L"b", 3));
    // The result is the earliest place in the string where a character of the set occurs, whatever
    // the order of the set: the dot at 1 comes before the b at 2.
    EXPECT_EQ(1, s.FindOneOf(L"x.b"));

    CString r(L"aaaa");
    EXPECT_EQ(2, r.Replace(L"aa", L"b")); // non-overlapping, left to right
    EXPECT_EQ(CString(L"bb"), r);
    CString grow(L"x%1y%1");
    EXPECT_EQ(2, grow.Replace(L"%1", L"%1%1")); // the inserted text is not searched again
    EXPECT_EQ(CString(L"x%1%1y%1%1"), grow);
    // An empty search text counts as no match, so the string stays unchanged and the count is 0.
    EXPECT_EQ(0, grow.Replace(L"", L"z"));
    EXPECT_EQ(2, s.Replace(L'.', L'/'));
    EXPECT_EQ(2, s.Remove(L'/'));
    EXPECT_EQ(CString(L"abc"), s);

    CString t(L"ace");
    // Insert and Delete both return the new length, not a position or a count of characters moved:
    // 3 + 1 = 4 here.
    EXPECT_EQ(4, t.Insert(1, L'b'));
    EXPECT_EQ(6, t.Insert(99, L"fg")); // beyond the end: appended
    EXPECT_EQ(CString(L"abcefg"), t);
    EXPECT_EQ(4, t.Delete(3, 2));
    EXPECT_EQ(CString(L"abcg"), t);
    // The count is cut to what is left: from index 2 of "abcg" two characters go, leaving a length
    // of 2.
    EXPECT_EQ(2, t.Delete(2, 100));
    EXPECT_EQ(CString(L"ab"), t);
}

TEST(CStringEdit, TrimAndCase)
{
    CString s(L" \t\r\n text \n");
    s.TrimLeft();
    EXPECT_EQ(CString(L"text \n"), s);
    s.TrimRight();
    EXPECT_EQ(CString(L"text"), s);
    CString z(L"00120");
    z.TrimLeft(L'0');
    EXPECT_EQ(CString(L"120"), z);
    // The argument is a set, not a prefix: both kinds of quote are removed from each end until
    // another character is met.
    CString q(L"\"'quoted'\"");
    q.Trim(L"\"'");
    EXPECT_EQ(CString(L"quoted"), q);
    CString all(L"   ");
    all.Trim();
    EXPECT_TRUE(all.IsEmpty());

    // Case mapping covers Latin-1 and beyond, not only ASCII, whatever the C locale.
    CString u(L"stra\u00dfe \u00e0\u00e9\u00ee\u00f5\u00fc\u00ff \u0107 \u03b1\u03c9 \u0436 1_z");
    // Mapping is one character to one character, so the length stays the same. The sharp s stays
    // because its capital form would need two letters, while U+00FF maps to U+0178, outside
    // Latin-1.
    u.MakeUpper();
    EXPECT_EQ(
        std::wstring(L"STRA\u00dfE \u00c0\u00c9\u00ce\u00d5\u00dc\u0178 \u0106 \u0391\u03a9 \u0416 1_Z"),
        u.GetString());
    u.MakeLower();
    EXPECT_EQ(
        std::wstring(L"stra\u00dfe \u00e0\u00e9\u00ee\u00f5\u00fc\u00ff \u0107 \u03b1\u03c9 \u0436 1_z"),
        u.GetString());
    CString d(L"\u00f7\u00d7"); // division and multiplication signs have no case
    d.MakeUpper();
    EXPECT_EQ(std::wstring(L"\u00f7\u00d7"), d.GetString());
}

TEST(CStringCompare, OrdinalAndNoCase)
{
    struct Row
    {
        const wchar_t* a;
        const wchar_t* b;
        int compare; // sign of Compare
        int noCase;  // sign of CompareNoCase
    } rows[] = {
        {L"abc", L"abc", 0, 0},
        {L"abc", L"ABC", 1, 0},
        {L"abc", L"abd", -1, -1},
        {L"ab", L"abc", -1, -1},
        {L"b", L"A", 1, 1},
        {L"_", L"a", -1, -1},
        {L"_", L"A", 1, -1}, // folding to lower case puts '_' before the letters
        {L"\u00e9t\u00e9", L"\u00c9T\u00c9", 1, 0},
        {L"", L"", 0, 0},
        {L"", L"a", -1, -1},
    };
    // The rows fix just the direction of the result, so its size is reduced to -1, 0 or 1 first.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    for (const Row& r : rows)
    {
        EXPECT_EQ(r.compare, sign(CString(r.a).Compare(r.b))) << "Compare " << r.a << " " << r.b;
        EXPECT_EQ(r.noCase, sign(CString(r.a).CompareNoCase(r.b))) << "CompareNoCase " << r.a << " " << r.b;
    }
    EXPECT_TRUE(CString(L"x") == L"x");
    EXPECT_TRUE(L"x" != CString(L"y"));
    EXPECT_TRUE(CString(L"a") < CString(L"b"));
    // A null argument compares like an empty string.
    EXPECT_EQ(0, CString(L"").Compare(nullptr));
}

TEST(CStringEdit, Tokenize)
{
    CString line(L",,a,b;;c,");
    std::wstring seen;
    int pos = 0;
    // The end is told by pos, not by an empty token. After "c" pos must still differ from -1, or
    // that last token would be lost; the next call finds just the trailing comma and sets -1.
    for (CString tok = line.Tokenize(L",;", pos); pos != -1; tok = line.Tokenize(L",;", pos))
        seen += std::wstring(tok.GetString()) + L"|";
    EXPECT_EQ(L"a|b|c|", seen);
    pos = 0;
    EXPECT_TRUE(CString(L",,,").Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(-1, pos);
    // A start beyond the 9 characters of the line ends the search at once, as if no token were
    // left.
    pos = 50;
    EXPECT_TRUE(line.Tokenize(L",", pos).IsEmpty());
    EXPECT_EQ(-1, pos);
}

TEST(CStringBuffer, GetBufferAndRelease)
{
    CString s(L"ab");
    wchar_t* p = s.GetBuffer(10);
    wcscpy(p, L"hello");
    // Without an argument the length is taken from the terminator that wcscpy wrote, which gives
    // 5.
    s.ReleaseBuffer();
    EXPECT_EQ(CString(L"hello"), s);
    p = s.GetBuffer(0);
    p[1] = L'a';
    // An explicit length cuts the text there: "hello" was edited to "hallo", and the first three
    // characters remain.
    s.ReleaseBuffer(3);
    EXPECT_EQ(CString(L"hal"), s);
    p = s.GetBufferSetLength(5);
    for (int i = 0; i < 5; ++i)
        p[i] = L'x';
    s.ReleaseBuffer(); // no terminator written in the buffer: the length stays 5
    EXPECT_EQ(CString(L"xxxxx"), s);
    s.ReleaseBuffer(99); // longer than the buffer: the text is kept as it is
    EXPECT_EQ(5, s.GetLength());
}

TEST(CStringBuffer, PreallocateKeepsTheTextAndMakesRoomWithoutMoving)
{
    CString s(L"ab");
    s.Preallocate(40);
    EXPECT_EQ(CString(L"ab"), s);
    // Taken after Preallocate, since that call may move the text. The 38 appends then bring the 2
    // characters to exactly 40, and an equal pointer shows that none of them moved the buffer.
    const wchar_t* before = s.GetString();
    for (int i = 0; i < 38; ++i)
        s += L'c';
    EXPECT_EQ(before, s.GetString()); // 40 characters fit in the room made
    EXPECT_EQ(40, s.GetLength());
    s.Preallocate(0); // no room asked for: nothing changes
    s.Preallocate(-5);
    EXPECT_EQ(40, s.GetLength());
    EXPECT_EQ(L'c', s[39]);
}

TEST(CStringResources, LoadStringAndFormatById)
{
    HMODULE program = AfxRegisterModule(L"strings_test_module");
    const ORVA_STRING_ENTRY table[] = {{41001, L"The file '%s' has %d records."}, {41002, L"Plain"}};
    AfxRegisterStringTable(program, table, 2);
    // Makes the module current for the lookups below, which give an id but no module, so it has to
    // stay in scope until the end of the test.
    CResourceModuleScope scope(program);

    CString s;
    EXPECT_TRUE(s.LoadString(41002));
    EXPECT_EQ(CString(L"Plain"), s);
    // An unknown id returns false and also empties the string; the earlier "Plain" does not
    // survive.
    EXPECT_FALSE(s.LoadString(41999));
    EXPECT_TRUE(s.IsEmpty());
    // The u suffix makes the first argument an unsigned id, so the format text comes from the
    // string table.
    s.Format(41001u, L"a.udf", 3);
    EXPECT_EQ(CString(L"The file 'a.udf' has 3 records."), s);

    // The caller owns the returned BSTR and must free it with SysFreeString. Its length of 7
    // leaves out the terminator.
    BSTR b = CString(L"to bstr").AllocSysString();
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(7u, SysStringLen(b));
    EXPECT_STREQ(L"to bstr", b);
    SysFreeString(b);
}

TEST(CStringFormat, DerivedStringsAndOtherTextTypes)
{
    class CNamed : public CString
    {
    public:
        using CString::CString;
    };
    const CNamed named(L"derived");
    const std::string narrow = "n\xe9";
    // The narrow string goes through %s, yet its byte 0xe9 is still read as Windows-1252: for such
    // objects the argument's type decides, not the conversion letter.
    EXPECT_EQ(L"derived|n\u00e9|\u00e9", Fmt(L"%s|%s|%c", named, narrow, U'\u00e9'));
}

TEST(WideCrt, NumberReadersFollowTheHandheld)
{
    // Numbers out of range stop at the nearest limit instead of wrapping: 2147483648 reads as
    // 2147483647 in 32 bits but is kept whole in 64.
    struct IntRow
    {
        const wchar_t* text;
        long long value32; // _wtol
        long long value64; // _wtoi64
    } ints[] = {
        {L"  -123abc", -123, -123},
        {L"+7", 7, 7},
        {L"abc", 0, 0},
        {L"", 0, 0},
        {L"2147483648", 2147483647, 2147483648LL},
        {L"-2147483649", -2147483647LL - 1, -2147483649LL},
        {L"99999999999999999999999", 2147483647, 9223372036854775807LL},
        {L"-9223372036854775808", -2147483647LL - 1, -9223372036854775807LL - 1},
        {L"\t12 34", 12, 12},
    };
    for (const IntRow& r : ints)
    {
        EXPECT_EQ(r.value32, _wtol(r.text)) << r.text;
        EXPECT_EQ(r.value32, _wtoi(r.text)) << r.text;
        EXPECT_EQ(r.value64, _wtoi64(r.text)) << r.text;
    }
    EXPECT_EQ(0, _wtol(nullptr));

    struct DoubleRow
    {
        const wchar_t* text;
        double value;
        // Counted from the start of the text, leading blanks included: "  1.5e3xyz" gives 2 + 5 =
        // 7. An exponent without digits is handed back, so "1e+" uses 1 character, and text
        // without a number uses 0.
        int consumed;
    } doubles[] = {
        {L"  1.5e3xyz", 1500.0, 7},
        {L"1d2", 100.0, 3},
        {L"0x10", 0.0, 1},
        {L"inf", 0.0, 0},
        {L"nan", 0.0, 0},
        {L".5", 0.5, 2},
        {L"5.", 5.0, 2},
        {L"-.e5", 0.0, 0},
        {L"1e", 1.0, 1},
        {L"1e+", 1.0, 1},
        {L"-2.5E-1", -0.25, 7},
        {L"   ", 0.0, 0},
        {L"0.1", 0.1, 3},
    };
    for (const DoubleRow& r : doubles)
    {
        wchar_t* end = nullptr;
        EXPECT_EQ(r.value, OrvaWcstod(r.text, &end)) << r.text;
        EXPECT_EQ(r.consumed, end - r.text) << r.text;
    }
    // Short decimals take an exact shortcut: every value and length is glibc's strtod's, also at
    // the shortcut's limits (15 significant digits, 22 after the point) and just past them.
    for (const char* text :
         {"30.6", "-12.345", "0.30000000000000004", "123456789012345", "1234567890123456", "9007199254740993",
          "3.14159265358979", "2.2250738585072014", "-0", "-0.0", "000000000000000000012.5",
          "0.0000000000000000000001", "0.00000000000000000000001", "999999999999999.5", "4.35", "1.2.3",
          "17 m", "+8.5"})
    {
        const std::wstring wide(text, text + std::strlen(text));
        char* narrowEnd = nullptr;
        const double expected = std::strtod(text, &narrowEnd);
        wchar_t* end = nullptr;
        const double got = OrvaWcstod(wide.c_str(), &end);
        // The bytes are compared because == treats -0.0 and 0.0 as equal, and the rows "-0" and
        // "-0.0" must keep their sign.
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << text << ": " << got << " vs " << expected;
        EXPECT_EQ(narrowEnd - text, end - wide.c_str()) << text;
    }
    // A successful call need not clear errno, so it is reset before each range check; otherwise an
    // ERANGE left by the previous one would satisfy the test.
    errno = 0;
    EXPECT_EQ(HUGE_VAL, OrvaWcstod(L"1e999", nullptr));
    EXPECT_EQ(ERANGE, errno);
    errno = 0;
    EXPECT_EQ(-HUGE_VAL, OrvaWcstod(L"-123456e400", nullptr));
    EXPECT_EQ(ERANGE, errno);
    errno = 0;
    // The value is 1e-404, far below the smallest double, so it reads as 0 and reports ERANGE as
    // well.
    EXPECT_EQ(0.0, OrvaWcstod(L"0.0001e-400", nullptr));
    EXPECT_EQ(ERANGE, errno);
    // Exponents too long for any integer type saturate instead of overflowing.
    EXPECT_EQ(HUGE_VAL, OrvaWcstod(L"33333333333333333333D33333366666666666666666666", nullptr));
    EXPECT_EQ(0.0, OrvaWcstod(L"3D-33333366666666666666666666", nullptr));
    EXPECT_EQ(2.5, _wtof(L" 2.5 m"));
}

TEST(WideCrt, CaseAndIntegerText)
{
    EXPECT_LT(_wcsicmp(L"ABC", L"abd"), 0);
    EXPECT_EQ(0, _wcsicmp(L"\u00c9t\u00c9", L"\u00e9T\u00e9"));
    EXPECT_EQ(0, _wcsnicmp(L"abcX", L"ABCy", 3));
    // Folding decides the sign here: y comes after x, whereas a plain comparison would put 'Y'
    // (0x59) before 'x' (0x78).
    EXPECT_GT(_wcsnicmp(L"abcY", L"ABCx", 4), 0);
    EXPECT_EQ(0, _wcsnicmp(L"ab", L"AB", 10)); // stops at the terminator
    // An array, not a pointer to a literal, because _wcsupr and _wcslwr change the text in place.
    // The second call therefore starts from the upper-case text.
    wchar_t text[] = L"Gr\u00fcn";
    EXPECT_STREQ(L"GR\u00dcN", _wcsupr(text));
    EXPECT_STREQ(L"gr\u00fcn", _wcslwr(text));

    wchar_t buf[40];
    EXPECT_STREQ(L"-42", _itow(-42, buf, 10));
    // Outside base 10 a negative number is written as its 32-bit pattern, without a minus sign.
    EXPECT_STREQ(L"ffffffff", _itow(-1, buf, 16));
    EXPECT_STREQ(L"0", _ltow(0, buf, 10));
    EXPECT_STREQ(L"-2147483648", _ltow(-2147483647 - 1, buf, 10));
    EXPECT_STREQ(L"11111111", _ultow(255, buf, 2));
    // The highest two-digit number in base 36: 35 * 36 + 35 = 1295, with z as the digit 35.
    EXPECT_STREQ(L"zz", _ultow(35 * 36 + 35, buf, 36));
}

TEST(CStringFormat, NumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma, when the host has one; the C.UTF-8 fallback still runs the
    // check that formatting restores the caller's locale.
    const char* previous = setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because later setlocale calls may overwrite the string behind the returned
    // pointer.
    std::string saved = previous ? previous : "C";
    if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr && setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr)
        setlocale(LC_NUMERIC, "C.UTF-8");
    // Records which of the candidates took effect, for the comparison after formatting.
    std::string active = setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(L"1.5|2.50", Fmt(L"%g|%.2f", 1.5, 2.5));
    EXPECT_EQ(1.5, OrvaWcstod(L"1.5", nullptr));
    EXPECT_EQ(active, setlocale(LC_NUMERIC, nullptr));
    // The locale belongs to the whole process, so it is put back for the tests that run later. The
    // checks above are EXPECTs, which let the test go on to this line after a failure.
    setlocale(LC_NUMERIC, saved.c_str());
}
