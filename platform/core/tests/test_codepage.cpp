// Code pages: Windows-1252 both ways, UTF-8 with ill-formed input, UTF-16LE with surrogate pairs,
// the Win32 buffer-size contract, and fixed-size text fields of binary records.
#include "core/CString.h"
#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// 0x80..0x9F of Windows-1252, from Python's cp1252 codec; the five bytes that codec leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the C1 controls of the same value on the handheld.
static const wchar_t kExpected1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(CodePageTest, Windows1252EveryByteBothWays)
{
    char all[256];
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    wchar_t wide[256];
    ASSERT_EQ(256, MultiByteToWideChar(CP_ACP, 0, all, 256, wide, 256));
    for (int i = 0; i < 256; ++i)
    {
        wchar_t expected = (i >= 0x80 && i <= 0x9F) ? kExpected1252High[i - 0x80] : static_cast<wchar_t>(i);
        EXPECT_EQ(static_cast<unsigned>(expected), static_cast<unsigned>(wide[i])) << "byte " << i;
    }
    char back[256];
    BOOL usedDefault = TRUE;
    ASSERT_EQ(256, WideCharToMultiByte(1252, 0, wide, 256, back, 256, nullptr, &usedDefault));
    EXPECT_EQ(0, std::memcmp(all, back, 256));
    EXPECT_FALSE(usedDefault);

    // Characters outside the code page become the default character and are reported.
    char out[8];
    int n = WideCharToMultiByte(CP_ACP, 0, L"a\u0416\U0001F600b", 4, out, 8, "#", &usedDefault);
    EXPECT_EQ(std::string("a##b"), std::string(out, static_cast<size_t>(n)));
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ("x?", CodePage::WideToAnsi(L"x\u4e2d"));
}

TEST(CodePageTest, Utf8IllFormedInputGivesReplacementCharacters)
{
    // Expected texts from Python's bytes.decode('utf-8', 'replace').
    struct Row
    {
        const char* bytes;
        const wchar_t* text;
    } rows[] = {
        {"h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", L"h\u00e9\u20ac\U0001F600"},
        {"\xc0\xaf", L"\uFFFD\uFFFD"},                     // overlong
        {"\xe2\x82", L"\uFFFD"},                           // truncated at the end
        {"\xed\xa0\x80x", L"\uFFFD\uFFFD\uFFFDx"},         // encoded surrogate
        {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\xe0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"\xf0\x9f\x98", L"\uFFFD"},
        {"a\x80"
         "b\xff",
         L"a\uFFFDb\uFFFD"},
    };
    for (const Row& r : rows)
    {
        EXPECT_EQ(std::wstring(r.text), CodePage::Utf8ToWide(r.bytes)) << r.bytes;
        EXPECT_EQ(std::wstring(r.text), CString(CodePage::Utf8ToWide(r.bytes)).GetString());
    }
    EXPECT_EQ("h\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", CodePage::WideToUtf8(L"h\u00e9\u20ac\U0001F600"));

    wchar_t buf[4];
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xc0", 2, buf, 4));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
}

TEST(CodePageTest, BufferSizeContract)
{
    // Size query with -1 counts the terminator; a too small buffer fails and is not overrun.
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0));
    wchar_t small[3] = {L'x', L'x', L'x'};
    wchar_t guard = L'G';
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(L'G', guard);
    wchar_t exact[4];
    EXPECT_EQ(4, MultiByteToWideChar(CP_ACP, 0, "abc", -1, exact, 4));
    EXPECT_STREQ(L"abc", exact);
    EXPECT_EQ(5, WideCharToMultiByte(CP_UTF8, 0, L"\u20ac\u00e9", 2, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, "?", nullptr)); // no default for UTF-8
    EXPECT_EQ(0, MultiByteToWideChar(12345, 0, "a", 1, exact, 4));                    // unknown code page
    EXPECT_EQ(0, MultiByteToWideChar(CP_ACP, 0, nullptr, 1, exact, 4));
}

TEST(CodePageTest, Utf16LeSurrogatePairs)
{
    // Bytes from Python's str.encode('utf-16-le').
    const unsigned char emoji[] = {0x3d, 0xd8, 0x00, 0xde};
    EXPECT_EQ(std::wstring(L"\U0001F600"), CodePage::Utf16LeToWide(emoji, 4));
    EXPECT_EQ(std::string("\x3d\xd8\x00\xde\xe9\x00\xac\x20", 8),
              CodePage::WideToUtf16Le(L"\U0001F600\u00e9\u20ac"));
    // A lone high or low surrogate, and an odd trailing byte.
    const unsigned char lone[] = {0x3d, 0xd8, 0x41, 0x00, 0x00, 0xde, 0x42};
    EXPECT_EQ(std::wstring(L"\uFFFDA\uFFFD"), CodePage::Utf16LeToWide(lone, sizeof lone));
}

TEST(CodePageTest, FixedFields)
{
    // 8-bit field: the reader stops at the first 0 or the field's end, never beyond.
    const char raw[6] = {'c', 'a', 'f', '\xe9', 'X', 'Y'};
    EXPECT_EQ(CString(L"caf\u00e9"), CodePage::ReadAnsiField(raw, 4));
    EXPECT_EQ(CString(L"caf\u00e9XY"), CodePage::ReadAnsiField(raw, 6));

    unsigned char field[6];
    std::memset(field, 0xAA, sizeof field);
    EXPECT_TRUE(CodePage::WriteAnsiField(field, 6, L"\u20ac1"));
    const unsigned char expected1[6] = {0x80, '1', 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected1, field, 6));
    EXPECT_FALSE(CodePage::WriteAnsiField(field, 6, L"abcdefgh")); // cut, terminated
    EXPECT_EQ(0, std::memcmp("abcde\0", field, 6));
    EXPECT_TRUE(CodePage::WriteAnsiField(field, 6, L"abcdef", false)); // may fill the field
    EXPECT_EQ(0, std::memcmp("abcdef", field, 6));

    // UTF-16LE field of 4 units: 3 units of text and a terminator.
    unsigned char wide[8];
    EXPECT_TRUE(CodePage::WriteUtf16Field(wide, 8, L"\u00e9a"));
    const unsigned char expected2[8] = {0xe9, 0, 'a', 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected2, wide, 8));
    EXPECT_EQ(CString(L"\u00e9a"), CodePage::ReadUtf16Field(wide, 8));
    // A pair that would be cut in two is left out whole.
    EXPECT_FALSE(CodePage::WriteUtf16Field(wide, 8, L"ab\U0001F600"));
    const unsigned char expected3[8] = {'a', 0, 'b', 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected3, wide, 8));
    EXPECT_TRUE(CodePage::WriteUtf16Field(wide, 8, L"ab\U0001F600", false));
    EXPECT_EQ(CString(L"ab\U0001F600"), CodePage::ReadUtf16Field(wide, 8));
    // An odd field size never reads or writes the last byte as half a unit.
    unsigned char odd[5] = {'x', 0, 'y', 0, 'z'};
    EXPECT_EQ(CString(L"xy"), CodePage::ReadUtf16Field(odd, 5));
}

TEST(CodePageTest, RuntimeWcstombsOnWindows1252)
{
    char out[8];
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(3u, OrvaWcstombs(out, L"\u00e9\u20acz", 8));
    EXPECT_EQ(0, std::memcmp("\xe9\x80z", out, 4)); // terminated
    std::memset(out, 'X', sizeof out);
    EXPECT_EQ(2u, OrvaWcstombs(out, L"abcd", 2)); // full: no terminator written
    EXPECT_EQ('X', out[2]);
    EXPECT_EQ(static_cast<size_t>(-1), OrvaWcstombs(out, L"a\u0416", 8));
    EXPECT_EQ(4u, OrvaWcstombs(nullptr, L"abcd", 0));

    wchar_t wide[4];
    EXPECT_EQ(2u, OrvaMbstowcs(wide, "\x80\xff", 4));
    EXPECT_STREQ(L"\u20ac\u00ff", wide);
}
