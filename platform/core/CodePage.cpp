/*
 * Converts text between Windows-1252, UTF-8, UTF-16LE and wide strings that hold one whole code
 * point per wchar_t. The single-character mappers do the real work; string conversions, fixed-size
 * record fields and the Win32-style and C-style functions at the end loop over them. Malformed
 * UTF-8 or UTF-16 input decodes to U+FFFD, while a character without a Windows-1252 byte becomes a
 * default character or makes the call fail, depending on the function. No mutable state is shared,
 * so calls need no particular order; the Win32-style functions report failure by returning 0 with
 * the last error set.
 */
#include "core/CodePage.h"

#include "core/CString.h"

#include <cstring>

namespace
{
// Windows-1252 bytes 0x80..0x9F. The unassigned bytes keep their C1 control value.
const wchar_t kAnsiHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stands in for input that cannot be decoded and for wchar_t values that are not valid code
// points, namely surrogates and anything above U+10FFFF.
const wchar_t kReplacement = 0xFFFD;

// The OEM and thread pages are served by the same Windows-1252 table as the ANSI page, so asking
// for any of them gives identical bytes.
bool IsAnsiPage(UINT page)
{
    return page == CP_ACP || page == CP_OEMCP || page == CP_THREAD_ACP || page == 1252;
}

// Decodes one UTF-8 sequence at p (n bytes left); returns the bytes used (at least 1) and the
// character. An ill-formed sequence gives one U+FFFD for its longest valid beginning (the
// "maximal subpart" rule of Unicode), with ok false.
size_t DecodeUtf8(const unsigned char* p, size_t n, char32_t& out, bool& ok)
{
    // Needs n of at least 1, since the first byte is read unchecked. That byte fixes the length
    // and supplies the top bits, then each continuation byte adds six more: E2 82 AC starts with
    // 2, becomes 0x82, then 0x20AC.
    ok = true;
    unsigned char b = p[0];
    if (b < 0x80)
    {
        out = b;
        return 1;
    }
    size_t len;
    char32_t c;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the first continuation byte
    if (b >= 0xC2 && b <= 0xDF)
    {
        len = 2;
        c = b & 0x1F;
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
        len = 3;
        c = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0; // no overlong forms
        else if (b == 0xED)
            hi = 0x9F; // no surrogates
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        len = 4;
        c = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F; // nothing beyond U+10FFFF
    }
    else
    {
        // Stray continuation bytes (80..BF), the always overlong leads C0 and C1, and F5..FF
        // cannot start a sequence, so one byte is consumed and decoding resumes at the next.
        ok = false;
        out = kReplacement;
        return 1;
    }
    for (size_t i = 1; i < len; ++i)
    {
        // Only the first continuation byte has a narrowed range; later ones accept the full
        // 80..BF.
        unsigned char min = i == 1 ? lo : 0x80;
        unsigned char max = i == 1 ? hi : 0xBF;
        if (i >= n || p[i] < min || p[i] > max)
        {
            ok = false;
            out = kReplacement;
            // The offending byte is not consumed, so the caller decodes it afresh. E2 82 41
            // returns 2 with one U+FFFD, and the next call yields "A".
            return i;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    out = c;
    return len;
}

// Copies a converted text into a caller's buffer with the Win32 sizing rules.
template <class C> int Deliver(const std::basic_string<C>& text, C* dest, int destSize)
{
    // A size of 0 asks for the needed length, so it is tested before the null check and dest may
    // be null here. Sizes count elements of C, not bytes.
    if (destSize == 0)
        return static_cast<int>(text.size());
    if (dest == nullptr || destSize < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Nothing is copied when the text does not fit. No terminator is added either: the result ends
    // in 0 only if the converted input included one.
    if (text.size() > static_cast<size_t>(destSize))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dest, text.data(), text.size() * sizeof(C));
    return static_cast<int>(text.size());
}
} // namespace

namespace CodePage
{
wchar_t AnsiToWide(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kAnsiHigh[byte - 0x80];
    return static_cast<wchar_t>(byte);
}

// Inverse of the single-byte AnsiToWide. Codes outside 80..9F map to themselves; the rest are
// searched in the table, so U+20AC at index 0 gives 0x80. U+0080 itself has no entry and fails.
// byte is left untouched on failure.
bool WideToAnsi(wchar_t ch, unsigned char& byte)
{
    unsigned c = static_cast<unsigned>(ch);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    for (unsigned i = 0; i < 32; ++i)
        if (static_cast<unsigned>(kAnsiHigh[i]) == c)
        {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

std::wstring AnsiToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char b : bytes)
        out += AnsiToWide(static_cast<unsigned char>(b));
    return out;
}

std::string WideToAnsi(std::wstring_view text, char defaultChar)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        unsigned char b;
        out += WideToAnsi(c, b) ? static_cast<char>(b) : defaultChar;
    }
    return out;
}

// Ill-formed sequences are kept as U+FFFD and not reported. Each step consumes at least one byte,
// so the loop ends and the reserved size is enough.
std::wstring Utf8ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n;)
    {
        char32_t c;
        bool ok;
        i += DecodeUtf8(p + i, n - i, c, ok);
        out += static_cast<wchar_t>(c);
    }
    return out;
}

// Picks the shortest form by range, as UTF-8 requires. U+00E9 takes two bytes: 0xC0 | 3 is C3 and
// 0x80 | 0x29 is A9.
void AppendUtf8(std::string& out, wchar_t ch)
{
    auto c = static_cast<std::uint32_t>(ch);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string WideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendUtf8(out, c);
    return out;
}

// A null pointer gives an empty string and an odd last byte is ignored. Units are assembled from
// single bytes, so neither the source's alignment nor the host's byte order matters.
std::wstring Utf16LeToWide(const void* bytes, size_t byteCount)
{
    std::wstring out;
    const auto* p = static_cast<const unsigned char*>(bytes);
    size_t units = p ? byteCount / 2 : 0;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i)
    {
        unsigned u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units)
        {
            unsigned v = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (v >= 0xDC00 && v <= 0xDFFF)
            {
                // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = U+1F600. The extra increment skips the second unit. If the second unit
                // is no low surrogate, it is not skipped and gets its own turn.
                out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += kReplacement;
        else
            out += static_cast<wchar_t>(u);
    }
    return out;
}

namespace
{
// The UTF-16 units of one character (1 or 2).
int ToUnits(wchar_t ch, unsigned units[2])
{
    auto c = static_cast<std::uint32_t>(ch);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x10000)
    {
        units[0] = c;
        return 1;
    }
    // Reverses the joining in Utf16LeToWide: U+1F600 leaves 0xF600, whose upper bits give D83D and
    // lower ten bits DE00.
    c -= 0x10000;
    units[0] = 0xD800 + (c >> 10);
    units[1] = 0xDC00 + (c & 0x3FF);
    return 2;
}
} // namespace

// Writes neither a byte order mark nor a terminator. The reserved size is only a first estimate,
// as characters above U+FFFF take four bytes.
std::string WideToUtf16Le(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (wchar_t c : text)
    {
        unsigned u[2];
        int n = ToUnits(c, u);
        for (int k = 0; k < n; ++k)
        {
            out += static_cast<char>(u[k] & 0xFF);
            out += static_cast<char>(u[k] >> 8);
        }
    }
    return out;
}

// The text ends at the first 0 byte or at the end of the field, so a completely filled field needs
// no terminator.
CString ReadAnsiField(const void* field, size_t fieldBytes)
{
    if (field == nullptr)
        return CString();
    const auto* p = static_cast<const char*>(field);
    size_t n = 0;
    while (n < fieldBytes && p[n] != 0)
        ++n;
    return CString(AnsiToWide(std::string_view(p, n)));
}

// Returns true when the whole text fitted; substituted characters do not make it false. Text that
// is too long is cut but still stored: "ABCD" in a 4-byte terminated field leaves "ABC" plus a 0
// and returns false.
bool WriteAnsiField(void* field, size_t fieldBytes, std::wstring_view text, bool terminate)
{
    if (field == nullptr || fieldBytes == 0)
        return text.empty();
    auto* p = static_cast<char*>(field);
    // Clearing the whole field first supplies the terminator and leaves no old bytes behind a
    // shorter text.
    std::memset(p, 0, fieldBytes);
    size_t room = terminate ? fieldBytes - 1 : fieldBytes;
    std::string bytes = WideToAnsi(text);
    size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(p, bytes.data(), n);
    return n == bytes.size();
}

CString ReadUtf16Field(const void* field, size_t fieldBytes)
{
    if (field == nullptr)
        return CString();
    const auto* p = static_cast<const unsigned char*>(field);
    size_t units = fieldBytes / 2;
    size_t n = 0;
    // Both bytes of a unit must be 0 to end the text, because ordinary letters such as "A" (41 00)
    // contain one zero byte.
    while (n < units && (p[2 * n] | p[2 * n + 1]) != 0)
        ++n;
    return CString(Utf16LeToWide(p, n * 2));
}

bool WriteUtf16Field(void* field, size_t fieldBytes, std::wstring_view text, bool terminate)
{
    size_t units = fieldBytes / 2;
    if (field == nullptr || fieldBytes == 0)
        return text.empty();
    auto* p = static_cast<unsigned char*>(field);
    std::memset(p, 0, fieldBytes);
    // The check on units keeps a one-byte field from wrapping the subtraction around to a huge
    // room.
    size_t room = terminate && units > 0 ? units - 1 : units;
    size_t used = 0;
    for (wchar_t c : text)
    {
        unsigned u[2];
        int n = ToUnits(c, u);
        // Characters already stored stay in the field. With 6 bytes and a terminator, room is 2
        // units: "A" uses one, a following U+1F600 needs two, so only "A" is kept and the result
        // is false.
        if (used + static_cast<size_t>(n) > room)
            return false; // never cut a surrogate pair in two
        for (int k = 0; k < n; ++k, ++used)
        {
            p[2 * used] = static_cast<unsigned char>(u[k] & 0xFF);
            p[2 * used + 1] = static_cast<unsigned char>(u[k] >> 8);
        }
    }
    return true;
}
} // namespace CodePage

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means a 0-terminated string, and the terminator is converted and counted
    // too: "abc" with -1 returns 4. An explicit length converts exactly that many bytes, zeros
    // included.
    size_t n = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::string_view bytes(lpMultiByteStr, n);
    std::wstring text;
    if (IsAnsiPage(CodePage))
        text = CodePage::AnsiToWide(bytes);
    else if (CodePage == CP_UTF8)
    {
        // Decodes here rather than through Utf8ToWide, which drops the ok flag that
        // MB_ERR_INVALID_CHARS depends on. Without that flag, bad sequences become U+FFFD and
        // conversion goes on.
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        for (size_t i = 0; i < n;)
        {
            char32_t c;
            bool ok;
            i += DecodeUtf8(p + i, n - i, c, ok);
            if (!ok && (dwFlags & MB_ERR_INVALID_CHARS))
            {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            text += static_cast<wchar_t>(c);
        }
    }
    else
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Deliver(text, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar)
{
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
    std::wstring_view text(lpWideCharStr, n);
    std::string bytes;
    if (IsAnsiPage(CodePage))
    {
        // Only the first byte of the default string is used.
        char def = lpDefaultChar ? lpDefaultChar[0] : '?';
        bool used = false;
        bytes.reserve(n);
        for (wchar_t c : text)
        {
            unsigned char b;
            if (CodePage::WideToAnsi(c, b))
                bytes += static_cast<char>(b);
            else
            {
                bytes += def;
                used = true;
            }
        }
        // Set before Deliver runs, so the caller gets the answer even from a size query or when
        // the buffer turns out too small.
        if (lpUsedDefaultChar)
            *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    else if (CodePage == CP_UTF8)
    {
        // UTF-8 can encode every code point and never needs a default character, so passing either
        // argument is an error, as in Win32.
        if (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        bytes = CodePage::WideToUtf8(text);
    }
    else
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Deliver(bytes, lpMultiByteStr, cbMultiByte);
}

// With a null dest, n is ignored and the full length without terminator is returned. A character
// with no Windows-1252 byte gives -1, and bytes stored before it remain in dest.
size_t OrvaWcstombs(char* dest, const wchar_t* src, size_t n)
{
    if (src == nullptr)
        return static_cast<size_t>(-1);
    size_t written = 0;
    for (const wchar_t* p = src; *p; ++p)
    {
        unsigned char b;
        if (!CodePage::WideToAnsi(*p, b))
            return static_cast<size_t>(-1);
        if (dest != nullptr)
        {
            if (written >= n)
                return written;
            dest[written] = static_cast<char>(b);
        }
        ++written;
    }
    // The terminator is written only if room is left, so a return value equal to n means dest is
    // not terminated.
    if (dest != nullptr && written < n)
        dest[written] = 0;
    return written;
}

// Counts and terminates like OrvaWcstombs, but every byte has a wide character, so a null src is
// the only cause of -1.
size_t OrvaMbstowcs(wchar_t* dest, const char* src, size_t n)
{
    if (src == nullptr)
        return static_cast<size_t>(-1);
    size_t written = 0;
    for (const char* p = src; *p; ++p)
    {
        if (dest != nullptr)
        {
            if (written >= n)
                return written;
            dest[written] = CodePage::AnsiToWide(static_cast<unsigned char>(*p));
        }
        ++written;
    }
    if (dest != nullptr && written < n)
        dest[written] = 0;
    return written;
}
