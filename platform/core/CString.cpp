/*
 * Implements a wide string over the std::wstring in m_str, with the case mapping, printf-style
 * formatting and number parsing that go with it. Index and count arguments are clamped or rejected
 * before they reach m_str, so out-of-range values give empty or unchanged results instead of
 * exceptions. The two Format entry points feed FormatInto, which pulls arguments through an
 * ArgSource and writes to a separate buffer that is swapped in at the end. Narrow text passes
 * through CodePage on its way in. The integer parsers share ReadInteger, and _wtof uses
 * OrvaWcstod.
 */
#include "core/CString.h"
#include "core/CaseFold.h"

#include "core/CodePage.h"
#include "core/Resources.h"
#include "core/ShortDecimal.h"
#include "core/Variant.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <cstring>
#include <cwchar>

CString::CString(LPCWSTR pch, int nLength)
{
    // A null pointer or a length of zero or less leaves the string empty. The length is trusted as
    // given, so the caller must have that many characters readable.
    if (pch != nullptr && nLength > 0)
        m_str.assign(pch, static_cast<size_t>(nLength));
}

void CString::AssignNarrow(LPCSTR psz, int nLength)
{
    if (psz == nullptr)
    {
        m_str.clear();
        return;
    }
    // A negative length means that the text is terminated and gets measured here; zero is a real
    // length and gives an empty string.
    size_t n = nLength < 0 ? std::strlen(psz) : static_cast<size_t>(nLength);
    m_str = CodePage::AnsiToWide(std::string_view(psz, n));
}

CString& CString::operator+=(LPCSTR psz)
{
    if (psz)
        m_str += CodePage::AnsiToWide(std::string_view(psz));
    return *this;
}

wchar_t CString::GetAt(int nIndex) const
{
    // The index equal to the length is out of range too, and reads as 0 just like a terminator
    // would.
    if (nIndex < 0 || nIndex >= GetLength())
        return L'\0';
    return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, wchar_t ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_str[static_cast<size_t>(nIndex)] = ch;
}

// ---- case mapping ----------------------------------------------------------------------------

wchar_t OrvaToUpper(wchar_t ch)
{
    unsigned c = static_cast<unsigned>(ch);
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? static_cast<wchar_t>(c - 32) : ch;
    // 0xF7 is the division sign, which sits inside the run of lower-case letters but has no upper
    // case. 0xDF, just below the run, is left alone because its upper case is not a single
    // character.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<wchar_t>(c - 32);
    // The capital of 0xFF lies outside Latin-1, so the offset of 32 does not apply; the same goes
    // for the micro sign 0xB5, which maps to the Greek capital mu.
    if (c == 0xFF)
        return static_cast<wchar_t>(0x178);
    if (c == 0xB5)
        return static_cast<wchar_t>(0x39C);
    // Latin Extended-A: pairs upper/lower at even/odd positions, with two shifted runs.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? static_cast<wchar_t>(c - 1) : ch;
    // In these two runs the capital is the odd code: 0x13A gives 0x139, while 0x139 stays. That is
    // the reverse of the runs above, where 0x101 gives 0x100.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? ch : static_cast<wchar_t>(c - 1);
    if (c == 0x17F)
        return L'S';
    // Greek.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return static_cast<wchar_t>(c - 32);
    // Final sigma shares its capital with the ordinary sigma. Lowering 0x3A3 gives 0x3C3, so upper
    // and then lower does not restore a final sigma.
    if (c == 0x3C2)
        return static_cast<wchar_t>(0x3A3);
    if (c == 0x3AC)
        return static_cast<wchar_t>(0x386);
    // The accented vowels sit at irregular distances from their capitals, so they need their own
    // offsets: 0x3AD - 37 is 0x388, and below 0x3CD - 63 is 0x38E.
    if (c >= 0x3AD && c <= 0x3AF)
        return static_cast<wchar_t>(c - 37);
    if (c == 0x3CC)
        return static_cast<wchar_t>(0x38C);
    if (c == 0x3CD || c == 0x3CE)
        return static_cast<wchar_t>(c - 63);
    // Cyrillic.
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<wchar_t>(c - 32);
    // The second Cyrillic row lies 80 codes from its capitals, not 32: 0x451 gives 0x401.
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<wchar_t>(c - 80);
    return ch;
}

wchar_t OrvaToLower(wchar_t ch)
{
    unsigned c = static_cast<unsigned>(ch);
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? static_cast<wchar_t>(c + 32) : ch;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<wchar_t>(c + 32);
    if (c == 0x178)
        return static_cast<wchar_t>(0xFF);
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? ch : static_cast<wchar_t>(c + 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? static_cast<wchar_t>(c + 1) : ch;
    // 0x3A2 is an unassigned code in the middle of the capitals; adding 32 would turn it into the
    // final sigma.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return static_cast<wchar_t>(c + 32);
    if (c == 0x386)
        return static_cast<wchar_t>(0x3AC);
    if (c >= 0x388 && c <= 0x38A)
        return static_cast<wchar_t>(c + 37);
    if (c == 0x38C)
        return static_cast<wchar_t>(0x3CC);
    if (c == 0x38E || c == 0x38F)
        return static_cast<wchar_t>(c + 63);
    if (c >= 0x410 && c <= 0x42F)
        return static_cast<wchar_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<wchar_t>(c + 80);
    return ch;
}

std::wstring OrvaFoldCase(std::wstring_view text)
{
    // The fold goes to upper case, whereas CompareNoCase folds to lower case. Keys made here
    // should be compared with other keys made here, since characters such as the two sigmas merge
    // in one direction and not in the other.
    std::wstring out(text);
    for (wchar_t& c : out)
        c = OrvaToUpper(c);
    return out;
}

// ---- comparison --------------------------------------------------------------------------------

int CString::Compare(LPCTSTR psz) const
{
    if (psz == nullptr)
        psz = L"";
    for (size_t i = 0;; ++i)
    {
        // Compare as unsigned code points so that the order does not depend on wchar_t's sign.
        unsigned a = i < m_str.size() ? static_cast<unsigned>(m_str[i]) : 0u;
        unsigned b = static_cast<unsigned>(psz[i]);
        // The end of m_str reads as 0, so a prefix sorts first: "ab" against "abc" reaches i = 2
        // with a = 0 and b = 'c' and gives -1. Stopping at b == 0 keeps psz from being read past
        // its terminator. It also means that text after an embedded 0 in m_str is ignored when psz
        // ends at that place.
        if (i >= m_str.size() || a != b || b == 0)
            return a < b ? -1 : (a > b ? 1 : 0);
    }
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    if (psz == nullptr)
        psz = L"";
    for (size_t i = 0;; ++i)
    {
        // Folding to lower case decides where the characters between 'Z' and 'a' sort: '_' (0x5F)
        // comes before every ASCII letter here, although Compare puts it after the capitals.
        unsigned a = i < m_str.size() ? static_cast<unsigned>(OrvaToLower(m_str[i])) : 0u;
        unsigned b = static_cast<unsigned>(OrvaToLower(psz[i]));
        if (i >= m_str.size() || a != b || b == 0)
            return a < b ? -1 : (a > b ? 1 : 0);
    }
}

// ---- extraction --------------------------------------------------------------------------------

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    int len = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    if (nFirst >= len)
        return CString();
    // Comparing with len - nFirst avoids the sum nFirst + nCount, which could overflow. For length
    // 5, nFirst 3 and a huge nCount, the count becomes 2.
    if (nCount > len - nFirst)
        nCount = len - nFirst;
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    return Mid(0, nCount);
}

CString CString::Right(int nCount) const
{
    int len = GetLength();
    if (nCount < 0)
        nCount = 0;
    if (nCount > len)
        nCount = len;
    // The start is between 0 and len, and substr accepts a start equal to the length, giving an
    // empty string for nCount 0.
    return CString(m_str.substr(static_cast<size_t>(len - nCount)));
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const
{
    // When every character belongs to the set the search gives npos, and substr then takes the
    // whole string. A null set counts as empty here, so nothing is included; SpanExcluding treats
    // null the same way and so returns everything.
    size_t n = lpszCharSet ? m_str.find_first_not_of(lpszCharSet) : 0;
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const
{
    size_t n = lpszCharSet ? m_str.find_first_of(lpszCharSet) : std::wstring::npos;
    return CString(m_str.substr(0, n));
}

CString CString::Tokenize(LPCTSTR pszTokens, int& iStart) const
{
    // This is also how a loop ends: after the last token iStart lies at or beyond the length, and
    // the next call turns it into -1 with an empty result. Once at -1 it stays there.
    if (iStart < 0 || iStart >= GetLength())
    {
        iStart = -1;
        return CString();
    }
    if (pszTokens == nullptr || *pszTokens == 0)
    {
        // No delimiters: the rest is one token.
        CString r = Mid(iStart);
        iStart = GetLength() + 1;
        return r;
    }
    // Leading delimiters are skipped, so runs collapse and no empty token comes out of the middle.
    // For "a,,b" with ",", the first call returns "a" and sets iStart to 2, the second skips the
    // comma at 2, returns "b" and sets iStart to 5, and the third reports the end.
    size_t begin = m_str.find_first_not_of(pszTokens, static_cast<size_t>(iStart));
    if (begin == std::wstring::npos)
    {
        iStart = -1;
        return CString();
    }
    size_t end = m_str.find_first_of(pszTokens, begin);
    if (end == std::wstring::npos)
        end = m_str.size();
    // One past the delimiter that ended the token. When the token ran to the end of the string,
    // this is the length plus 1, which the next call recognises as finished.
    iStart = static_cast<int>(end) + 1;
    return CString(m_str.substr(begin, end - begin));
}

// ---- searching ---------------------------------------------------------------------------------

int CString::Find(wchar_t ch, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    if (nStart >= GetLength())
        return -1;
    size_t p = m_str.find(ch, static_cast<size_t>(nStart));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (pszSub == nullptr)
        return -1;
    if (nStart < 0)
        nStart = 0;
    // Unlike the search for a character, a start equal to the length is allowed, because an empty
    // pszSub is found there.
    if (nStart > GetLength())
        return -1;
    size_t p = m_str.find(pszSub, static_cast<size_t>(nStart));
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(wchar_t ch) const
{
    size_t p = m_str.rfind(ch);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const
{
    if (lpszCharSet == nullptr)
        return -1;
    size_t p = m_str.find_first_of(lpszCharSet);
    return p == std::wstring::npos ? -1 : static_cast<int>(p);
}

// ---- changing ----------------------------------------------------------------------------------

void CString::MakeUpper()
{
    for (wchar_t& c : m_str)
        c = OrvaToUpper(c);
}

void CString::MakeLower()
{
    for (wchar_t& c : m_str)
        c = OrvaToLower(c);
}

void CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
}

int CString::Replace(wchar_t chOld, wchar_t chNew)
{
    int n = 0;
    for (wchar_t& c : m_str)
        if (c == chOld)
        {
            c = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew)
{
    // An empty search text would match at every position without advancing, so the loop below
    // would not end.
    if (lpszOld == nullptr || *lpszOld == 0)
        return 0;
    std::wstring_view from(lpszOld);
    std::wstring_view to(lpszNew ? lpszNew : L"");
    std::wstring out;
    int n = 0;
    size_t pos = 0;
    for (;;)
    {
        size_t hit = m_str.find(from, pos);
        if (hit == std::wstring::npos)
            break;
        // The result is built apart from m_str, so both arguments may point into this very string;
        // m_str changes after their last use. Replaced text is not searched again: "aa" to "a" in
        // "aaaa" gives "aa" with a count of 2.
        out.append(m_str, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
        ++n;
    }
    // Without a match, out is still empty and must not be swapped in.
    if (n > 0)
    {
        out.append(m_str, pos, std::wstring::npos);
        m_str.swap(out);
    }
    return n;
}

int CString::Remove(wchar_t ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, wchar_t ch)
{
    // Positions before the start insert at the front and positions past the end append, so the
    // call does not fail on a bad index.
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    if (psz)
        m_str.insert(static_cast<size_t>(nIndex), psz);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    // The count is limited to what remains after nIndex: deleting 10 characters at index 3 of a
    // string of 5 removes 2. A negative nIndex has become 0 by now without shortening the count.
    if (nCount > 0 && nIndex < GetLength())
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(std::min(nCount, GetLength() - nIndex)));
    return GetLength();
}

static const wchar_t kWhiteSpace[] = L" \t\r\n\v\f";

CString& CString::TrimLeft()
{
    return TrimLeft(kWhiteSpace);
}
CString& CString::TrimRight()
{
    return TrimRight(kWhiteSpace);
}

CString& CString::TrimLeft(wchar_t chTarget)
{
    size_t n = 0;
    while (n < m_str.size() && m_str[n] == chTarget)
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight(wchar_t chTarget)
{
    size_t n = m_str.size();
    while (n > 0 && m_str[n - 1] == chTarget)
        --n;
    m_str.resize(n);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR lpszTargets)
{
    if (lpszTargets == nullptr)
        return *this;
    size_t n = m_str.find_first_not_of(lpszTargets);
    // npos means that all characters are targets, and the string becomes empty. An empty target
    // list matches nothing and leaves the text as it is.
    m_str.erase(0, n == std::wstring::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight(LPCTSTR lpszTargets)
{
    if (lpszTargets == nullptr)
        return *this;
    size_t n = m_str.find_last_not_of(lpszTargets);
    // find_last_not_of gives the index of the last character to keep, hence the + 1 for the
    // length.
    m_str.resize(n == std::wstring::npos ? 0 : n + 1);
    return *this;
}

// ---- buffer ------------------------------------------------------------------------------------

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    // The string really grows to nMinBufLength, filled with zeros, and GetLength reports that size
    // until ReleaseBuffer cuts it back. After GetBuffer(10) and writing "abc", ReleaseBuffer with
    // a negative length leaves 3 characters. An existing longer text is not shortened. The pointer
    // lasts until m_str is next reallocated, so the string should not be changed in between.
    if (nMinBufLength > GetLength())
        m_str.resize(static_cast<size_t>(nMinBufLength), L'\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0)
        m_str.resize(std::wcslen(m_str.c_str())); // the buffer always ends with the string's own 0
    else if (static_cast<size_t>(nNewLength) < m_str.size())
        m_str.resize(static_cast<size_t>(nNewLength));
}

// ---- resources and BSTR ------------------------------------------------------------------------

BOOL CString::LoadString(UINT nID)
{
    LPCTSTR text = AfxLoadStringText(nID);
    // A missing text empties the string, so the previous contents do not survive a failed load.
    if (text == nullptr)
    {
        m_str.clear();
        return FALSE;
    }
    m_str.assign(text);
    return TRUE;
}

BSTR CString::AllocSysString() const
{
    // The length is passed along, so characters after an embedded 0 are included. The caller owns
    // the returned BSTR.
    return SysAllocStringLen(m_str.data(), static_cast<UINT>(m_str.size()));
}

// ---- Format ------------------------------------------------------------------------------------

namespace
{
using orva_format::Arg;

// Where Format takes its arguments from: a typed list or a C va_list.
class ArgSource
{
public:
    virtual ~ArgSource() = default;
    // The next argument for a conversion of the given class ('i' integer 32-bit, 'I' integer
    // 64-bit, 'f' double, 'D' long double, 's' wide string, 'S' narrow string, 'c' wide char, 'p' pointer).
    virtual Arg Next(char cls) = 0;
};

class ListSource : public ArgSource
{
public:
    ListSource(const Arg* args, size_t count) : m_args(args), m_count(count) {}
    // The requested class is ignored because each Arg carries its own kind. Once the list is used
    // up, further conversions get an empty Arg instead of reading beyond the array.
    Arg Next(char) override { return m_next < m_count ? m_args[m_next++] : Arg{}; }

private:
    const Arg* m_args;
    size_t m_count;
    size_t m_next = 0;
};

class VaSource : public ArgSource
{
public:
    // Working on a copy leaves the caller's va_list where it was; the destructor ends the copy.
    explicit VaSource(va_list list) { va_copy(m_list, list); }
    ~VaSource() override { va_end(m_list); }
    Arg Next(char cls) override
    {
        // The class must match what the caller really passed, since va_arg steps over the argument
        // by its type. A wrong class spoils this value and the ones after it. Characters are
        // requested as 'i' because small integer types are promoted to int in a variable argument
        // list.
        switch (cls)
        {
        case 'i':
            return orva_format::MakeInt(va_arg(m_list, int));
        case 'I':
            return orva_format::MakeInt(va_arg(m_list, long long));
        case 'f':
            return Arg{Arg::Double, 0, va_arg(m_list, double), nullptr};
        case 'D':
            return Arg{Arg::Double, 0, static_cast<double>(va_arg(m_list, long double)), nullptr};
        case 's':
            return orva_format::MakePtr(Arg::WStr, va_arg(m_list, const wchar_t*));
        case 'S':
            return orva_format::MakePtr(Arg::NStr, va_arg(m_list, const char*));
        default:
            return orva_format::MakePtr(Arg::Ptr, va_arg(m_list, const void*));
        }
    }

private:
    va_list m_list;
};

long long AsInteger(const Arg& a)
{
    switch (a.kind)
    {
    case Arg::Int:
    case Arg::UInt:
        return a.i;
    case Arg::Double:
        // Converting a NaN or an out-of-range double to an integer is undefined in C++, so NaN
        // gives 0 and values near or beyond the 64-bit limits saturate.
        if (a.d != a.d)
            return 0;
        if (a.d >= 9.2e18)
            return static_cast<long long>(9223372036854775807LL);
        if (a.d <= -9.2e18)
            return static_cast<long long>(-9223372036854775807LL - 1);
        return static_cast<long long>(a.d);
    case Arg::WStr:
    case Arg::NStr:
    case Arg::Ptr:
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(a.p));
    default:
        return 0;
    }
}

double AsDouble(const Arg& a)
{
    switch (a.kind)
    {
    case Arg::Double:
        return a.d;
    case Arg::Int:
        return static_cast<double>(a.i);
    case Arg::UInt:
        // Arg keeps unsigned values in the signed field i; without the step through unsigned,
        // values from 2^63 up would come out negative.
        return static_cast<double>(static_cast<unsigned long long>(a.i));
    default:
        return 0.0;
    }
}

struct Conversion
{
    std::string flags;
    // -1 means not given, for both width and precision. This differs from 0: "%.0s" prints no
    // characters, while "%s" prints them all.
    int width = -1;
    int precision = -1;
    bool leftAlign = false;
    char size = 0; // 0 default, 'h', 'H' (hh), 'l', 'L' (64-bit), 'D' (long double), 'P' (pointer size)
};

void AppendPadded(std::wstring& out, std::wstring_view text, const Conversion& cv)
{
    size_t width = cv.width > 0 ? static_cast<size_t>(cv.width) : 0u;
    // Width is a minimum and does not cut. Any truncation by precision has to happen before this
    // call.
    if (text.size() >= width)
    {
        out.append(text);
        return;
    }
    if (cv.leftAlign)
    {
        out.append(text);
        out.append(width - text.size(), L' ');
    }
    else
    {
        // A '0' flag pads strings with zeros, as the handheld's printf does.
        wchar_t pad = cv.flags.find('0') != std::string::npos ? L'0' : L' ';
        out.append(width - text.size(), pad);
        out.append(text);
    }
}

locale_t CNumericLocale()
{
    // Created once, on first use, and kept for the life of the process. If creation fails, the
    // global locale stands in.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c ? c : LC_GLOBAL_LOCALE;
}

// Formats one numeric conversion with the C library and appends it widened.
void AppendNumber(std::wstring& out, const Conversion& cv, const char* lengthMod, char conv, const Arg& value)
{
    // Rebuilds a narrow printf format from the parsed parts. Flag "+", width 8, precision 2 and
    // 'f' give "%+8.2f", which turns 3.14159 into three spaces and "+3.14". lengthMod has to agree
    // with the types passed below: "ll" for the integer conversions, which receive 64-bit values,
    // and empty for the floating ones, which receive a double.
    std::string fmt = "%" + cv.flags;
    if (cv.leftAlign)
        fmt += '-';
    if (cv.width >= 0)
        fmt += std::to_string(cv.width);
    if (cv.precision >= 0)
    {
        fmt += '.';
        fmt += std::to_string(cv.precision);
    }
    fmt += lengthMod;
    fmt += conv;

    char small[128];
    int n;
    std::string big;
    auto run = [&](char* buf, size_t size) -> int
    {
        switch (conv)
        {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            return std::snprintf(buf, size, fmt.c_str(), AsDouble(value));
        case 'd':
        case 'i':
            return std::snprintf(buf, size, fmt.c_str(), AsInteger(value));
        default:
            return std::snprintf(buf, size, fmt.c_str(), static_cast<unsigned long long>(AsInteger(value)));
        }
    };
    // The "C" numeric convention for this thread while formatting, whatever locale the process set.
    locale_t previous = uselocale(CNumericLocale());
    n = run(small, sizeof small);
    const char* text = small;
    // snprintf returns the full length it needed even if the text was cut. A width or precision of
    // up to 100000 can exceed the small buffer, so the conversion runs again with room for n
    // characters and the terminator.
    if (n >= 0 && static_cast<size_t>(n) >= sizeof small)
    {
        big.resize(static_cast<size_t>(n) + 1);
        run(big.data(), big.size());
        text = big.c_str();
    }
    // The thread's locale is put back before the error exit below, so a failed conversion does not
    // leave the "C" locale active.
    uselocale(previous);
    if (n < 0)
        return;
    for (int k = 0; k < n; ++k)
        out += static_cast<wchar_t>(static_cast<unsigned char>(text[k]));
}

// Cuts an integer to the width the conversion's size asks for, signed or not.
Arg Narrow(const Arg& a, char size, bool isSigned)
{
    long long v = AsInteger(a);
    // AppendNumber prints 64-bit values, so the cut must come first. "%u" with -1 becomes
    // 4294967295; uncut it would print 18446744073709551615. "%hhd" with 300 keeps the low byte,
    // 44. Size 'l' falls under the default and is 32 bits wide, while 'L' and 'P' keep all 64
    // bits.
    switch (size)
    {
    case 'H':
        v = isSigned ? static_cast<signed char>(v) : static_cast<long long>(static_cast<unsigned char>(v));
        break;
    case 'h':
        v = isSigned ? static_cast<short>(v) : static_cast<long long>(static_cast<unsigned short>(v));
        break;
    case 'L':
    case 'P':
        break;
    default:
        v = isSigned ? static_cast<int>(v) : static_cast<long long>(static_cast<unsigned int>(v));
        break;
    }
    return orva_format::MakeInt(v);
}

void FormatInto(std::wstring& out, const wchar_t* f, ArgSource& src)
{
    while (*f)
    {
        if (*f != L'%')
        {
            out += *f++;
            continue;
        }
        // Remembers the '%' so that an unfinished conversion can be copied whole. From here the
        // parts are read in a fixed order: flags, width, precision, size, conversion letter.
        const wchar_t* start = f++;
        if (*f == L'%')
        {
            out += L'%';
            ++f;
            continue;
        }
        Conversion cv;
        for (;; ++f)
        {
            if (*f == L'-')
                cv.leftAlign = true;
            else if (*f == L'+' || *f == L' ' || *f == L'#' || *f == L'0')
            {
                if (cv.flags.find(static_cast<char>(*f)) == std::string::npos)
                    cv.flags += static_cast<char>(*f);
            }
            else
                break;
        }
        if (*f == L'*')
        {
            long long w = AsInteger(src.Next('i'));
            // The value is cut to int and held in 64 bits, so negating the smallest int cannot
            // overflow. A negative width means left alignment: -5 acts like "-5" written in the
            // format.
            w = static_cast<int>(w);
            if (w < 0)
            {
                cv.leftAlign = true;
                w = -w;
            }
            cv.width = static_cast<int>(std::min<long long>(w, 100000));
            ++f;
        }
        else
        {
            long long w = -1;
            // The cap is applied after each digit, so a long run of digits cannot overflow. w
            // stays -1 when there are no digits, which leaves the width unset.
            while (*f >= L'0' && *f <= L'9')
                w = std::min<long long>((w < 0 ? 0 : w) * 10 + (*f++ - L'0'), 100000);
            cv.width = static_cast<int>(w);
        }
        if (*f == L'.')
        {
            ++f;
            if (*f == L'*')
            {
                long long p = static_cast<int>(AsInteger(src.Next('i')));
                // A negative precision from an argument counts as not given, whereas a '.' without
                // digits, below, means precision 0.
                cv.precision = p < 0 ? -1 : static_cast<int>(std::min<long long>(p, 100000));
                ++f;
            }
            else
            {
                long long p = 0;
                while (*f >= L'0' && *f <= L'9')
                    p = std::min<long long>(p * 10 + (*f++ - L'0'), 100000);
                cv.precision = static_cast<int>(p);
            }
        }
        // Size prefixes.
        bool wide = true;       // %s and %c without a size are wide
        bool sizeGiven = false; // h/l/w select narrow/wide explicitly
        // The longer prefixes are tested before the shorter ones; otherwise "%I64d" would be read
        // as 'I' followed by an unknown conversion '6'. The tests stop at the first mismatch, so
        // they do not look past the terminator.
        if (f[0] == L'I' && f[1] == L'6' && f[2] == L'4')
        {
            cv.size = 'L';
            f += 3;
        }
        else if (f[0] == L'I' && f[1] == L'3' && f[2] == L'2')
        {
            cv.size = 0;
            f += 3;
        }
        else if (*f == L'I')
        {
            cv.size = 'P';
            ++f;
        }
        else if (f[0] == L'h' && f[1] == L'h')
        {
            cv.size = 'H';
            f += 2;
        }
        else if (*f == L'h')
        {
            cv.size = 'h';
            wide = false;
            sizeGiven = true;
            ++f;
        }
        else if (f[0] == L'l' && f[1] == L'l')
        {
            cv.size = 'L';
            f += 2;
        }
        else if (*f == L'l' || *f == L'w')
        {
            cv.size = 'l';
            wide = true;
            sizeGiven = true;
            ++f;
        }
        else if (*f == L'q' || *f == L'j' || *f == L'z' || *f == L't')
        {
            cv.size = 'L';
            ++f;
        }
        else if (*f == L'L')
        {
            cv.size = 'D';
            ++f;
        }

        wchar_t conv = *f;
        if (conv == 0)
        {
            // An unfinished conversion at the end is copied as it stands.
            out.append(start);
            break;
        }
        ++f;
        switch (conv)
        {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X':
        {
            bool isSigned = conv == L'd' || conv == L'i';
            bool is64 = cv.size == 'L' || cv.size == 'P';
            // The class fetched must agree with the size: a 64-bit argument read as 'i' would put
            // later va_list arguments out of step. Narrow then cuts to the final width.
            Arg v = Narrow(src.Next(is64 ? 'I' : 'i'), cv.size, isSigned);
            AppendNumber(out, cv, "ll", static_cast<char>(conv), v);
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            AppendNumber(out, cv, "", static_cast<char>(conv), src.Next(cv.size == 'D' ? 'D' : 'f'));
            break;
        case L'p':
        {
            Arg v = src.Next('p');
            Conversion s = cv;
            s.flags.clear();
            // Two hexadecimal digits per byte, so an 8-byte pointer prints as 16 digits: 0x1A2B
            // becomes 0000000000001A2B. Flags are dropped, so '#' adds no prefix.
            s.precision = static_cast<int>(sizeof(void*) * 2);
            AppendNumber(out, s, "ll", 'X', v);
            break;
        }
        case L'c':
        case L'C':
        {
            // Without an explicit size, the lower-case letter means wide and the capital means
            // narrow. "%hc" and "%lc" override this for both letters, as "%hs" and "%ls" do for
            // strings.
            bool w = sizeGiven ? wide : conv == L'c';
            Arg v = src.Next('i');
            long long code = AsInteger(v);
            wchar_t ch = w ? static_cast<wchar_t>(static_cast<unsigned>(code) & 0x10FFFFu)
                           : CodePage::AnsiToWide(static_cast<unsigned char>(code));
            AppendPadded(out, std::wstring_view(&ch, 1), cv);
            break;
        }
        case L's':
        case L'S':
        {
            bool w = sizeGiven ? wide : conv == L's';
            Arg v = src.Next(w ? 's' : 'S');
            std::wstring converted;
            std::wstring_view text;
            // The kind of the argument decides how it is read, not the letter. In a typed list a
            // narrow string given to "%s" is therefore converted properly; with a va_list the kind
            // follows from the class requested.
            if (v.kind == Arg::WStr && v.p != nullptr)
                text = static_cast<const wchar_t*>(v.p);
            else if (v.kind == Arg::NStr && v.p != nullptr)
            {
                converted = CodePage::AnsiToWide(std::string_view(static_cast<const char*>(v.p)));
                text = converted;
            }
            else
                text = L"(null)";
            // Applies to the placeholder too: "%.3s" with a null pointer prints "(nu". For narrow
            // strings the precision counts characters after conversion, not bytes.
            if (cv.precision >= 0 && static_cast<size_t>(cv.precision) < text.size())
                text = text.substr(0, static_cast<size_t>(cv.precision));
            Conversion s = cv;
            AppendPadded(out, text, s);
            break;
        }
        case L'n':
            // The argument is still consumed so that the ones after it stay in step.
            src.Next('p'); // writes nothing: the count is never stored through an argument
            break;
        default:
            // Unknown conversion: the handheld prints the character itself.
            out += conv;
            break;
        }
    }
}
} // namespace

void CString::FormatArgs(LPCTSTR lpszFormat, const orva_format::Arg* args, size_t count)
{
    std::wstring out;
    if (lpszFormat)
    {
        ListSource src(args, count);
        FormatInto(out, lpszFormat, src);
    }
    // Swapping at the end lets the arguments point into this string, as when it is formatted into
    // itself; its old text stays valid while FormatInto reads. A null format gives an empty
    // string.
    m_str.swap(out);
}

void CString::FormatV(LPCTSTR lpszFormat, va_list argList)
{
    std::wstring out;
    if (lpszFormat)
    {
        VaSource src(argList);
        FormatInto(out, lpszFormat, src);
    }
    m_str.swap(out);
}

// ---- C runtime helpers -------------------------------------------------------------------------

namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads [blanks][sign]digits; returns false when there are no digits. Saturates at the limits.
bool ReadInteger(const wchar_t* s, long long lo, long long hi, long long& out)
{
    // Set before any exit, because the callers here ignore the return value and rely on 0 for null
    // or text without digits.
    out = 0;
    if (s == nullptr)
        return false;
    while (IsBlank(*s))
        ++s;
    bool negative = false;
    if (*s == L'+' || *s == L'-')
        negative = *s++ == L'-';
    if (!IsDigit(*s))
        return false;
    unsigned long long magnitude = 0;
    bool big = false; // beyond every 64-bit value
    for (; IsDigit(*s); ++s)
    {
        if (big)
            continue;
        // Up to this bound, multiplying by 10 and adding a digit still fits in 64 unsigned bits.
        // Beyond it one more digit exceeds 2^63 anyway, so the number is marked as too big and the
        // remaining digits are just skipped.
        if (magnitude > 1000000000000000000ULL)
        {
            big = true;
            continue;
        }
        magnitude = magnitude * 10 + static_cast<unsigned>(*s - L'0');
        if (magnitude > (1ULL << 63))
            big = true;
    }
    if (negative)
    {
        // The size of lo as an unsigned number, formed without negating lo itself, which would
        // overflow for the smallest 64-bit value. For 32 bits the limit is 2147483648, so
        // "-2147483649" gives lo.
        unsigned long long limit = static_cast<unsigned long long>(-(lo + 1)) + 1;
        if (big || magnitude >= limit)
            out = lo;
        else
            out = -static_cast<long long>(magnitude);
    }
    else
        out = big || magnitude > static_cast<unsigned long long>(hi) ? hi : static_cast<long long>(magnitude);
    return true;
}

wchar_t* ToText(unsigned long long magnitude, bool negative, wchar_t* buffer, int radix)
{
    if (buffer == nullptr)
        return nullptr;
    if (radix < 2 || radix > 36)
    {
        buffer[0] = 0;
        return buffer;
    }
    // Large enough for 64 binary digits. Digits come out lowest first and are copied back in
    // reverse. The do loop runs at least once, so 0 gives "0". The size of the caller's buffer is
    // not known here: a 32-bit value in radix 2 needs 33 characters with the terminator.
    wchar_t tmp[72];
    int n = 0;
    do
    {
        unsigned d = static_cast<unsigned>(magnitude % static_cast<unsigned>(radix));
        tmp[n++] = static_cast<wchar_t>(d < 10 ? L'0' + d : L'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude);
    int k = 0;
    if (negative)
        buffer[k++] = L'-';
    while (n > 0)
        buffer[k++] = tmp[--n];
    buffer[k] = 0;
    return buffer;
}
} // namespace

double OrvaWcstod(const wchar_t* str, wchar_t** endptr)
{
    // If no number is found, the end pointer stays at the very start, before any blanks, which
    // lets a caller tell "no number" from a real 0.
    if (endptr)
        *endptr = const_cast<wchar_t*>(str);
    if (str == nullptr)
        return 0.0;
    const wchar_t* s = str;
    while (IsBlank(*s))
        ++s;
    {
        // The common short form is converted exactly without the general path, which gives the
        // same value for it.
        const orva::ShortDecimal<wchar_t> scan = orva::ScanShortDecimal<wchar_t, false>(s, nullptr);
        const wchar_t next = *scan.stop;
        // The short result is taken only if the scan did not stop at an exponent letter or at
        // another digit, since both could still change the value.
        if (scan.Exact() && next != L'e' && next != L'E' && next != L'd' && next != L'D' && !IsDigit(next))
        {
            if (endptr)
                *endptr = const_cast<wchar_t*>(scan.stop);
            return scan.Value();
        }
    }
    std::string text;
    if (*s == L'+' || *s == L'-')
        text += static_cast<char>(*s++);
    // Digits on both sides of the point are counted together, so "5." and ".5" are numbers but "."
    // alone is not.
    size_t digits = 0;
    for (; IsDigit(*s); ++s, ++digits)
        text += static_cast<char>(*s);
    if (*s == L'.')
    {
        text += '.';
        ++s;
        for (; IsDigit(*s); ++s, ++digits)
            text += static_cast<char>(*s);
    }
    if (digits == 0)
        return 0.0;
    if (*s == L'e' || *s == L'E' || *s == L'd' || *s == L'D')
    {
        // The exponent counts only when digits follow it.
        const wchar_t* e = s + 1;
        // 'd' is accepted as an exponent letter but is written as 'e', the form from_chars
        // understands: "1.5d3" becomes "1.5e3", which is 1500. For "2e+" nothing is added, and the
        // end pointer stays at the 'e'.
        std::string exp = "e";
        if (*e == L'+' || *e == L'-')
            exp += static_cast<char>(*e++);
        if (IsDigit(*e))
        {
            for (; IsDigit(*e); ++e)
                exp += static_cast<char>(*e);
            text += exp;
            s = e;
        }
    }
    if (endptr)
        *endptr = const_cast<wchar_t*>(s);
    const char* first = text.c_str();
    bool negative = *first == '-';
    // from_chars does not accept a leading '+', so the sign is removed here and applied to the
    // result at the end.
    if (*first == '+' || *first == '-')
        ++first;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(first, text.c_str() + text.size(), value);
    (void)ptr;
    // from_chars leaves value unchanged in this case, so overflow and underflow have to be told
    // apart by hand.
    if (ec == std::errc::result_out_of_range)
    {
        // Too large or too small: the decimal exponent of the first significant digit tells which.
        errno = ERANGE;
        long long e10 = 0;
        const char* p = first;
        size_t epos = text.find('e');
        long long exponent =
            epos == std::string::npos ? 0 : std::strtoll(text.c_str() + epos + 1, nullptr, 10);
        // strtoll saturates; keep the sum below from overflowing for absurdly long exponents.
        exponent = std::clamp<long long>(exponent, -(1LL << 40), 1LL << 40);
        long long intDigits = 0, leadingZeros = 0;
        bool seenPoint = false, seenSignificant = false;
        for (; *p && *p != 'e'; ++p)
        {
            if (*p == '.')
                seenPoint = true;
            else if (!seenSignificant && *p == '0')
                leadingZeros += seenPoint ? 1 : 0;
            else
            {
                seenSignificant = true;
                if (!seenPoint)
                    ++intDigits;
            }
        }
        // Power of ten of the first significant digit. "1e400" has one integer digit, so 0 + 400
        // is positive and gives HUGE_VAL. "0.001e-400" has two zeros after the point, so -3 - 400
        // is negative and gives 0.
        e10 = (intDigits > 0 ? intDigits - 1 : -(leadingZeros + 1)) + exponent;
        value = e10 > 0 ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

LONG _wtol(const wchar_t* str)
{
    long long v;
    // Saturates instead of wrapping: "99999999999" gives 2147483647. Reading stops at the first
    // character that is not a digit, so "12abc" gives 12.
    ReadInteger(str, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), v);
    return static_cast<LONG>(v);
}

int _wtoi(const wchar_t* str)
{
    return static_cast<int>(_wtol(str));
}

LONGLONG _wtoi64(const wchar_t* str)
{
    long long v;
    ReadInteger(str, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), v);
    return v;
}

double _wtof(const wchar_t* str)
{
    return OrvaWcstod(str, nullptr);
}

int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    return CString(a).CompareNoCase(b);
}

int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count)
{
    // A null pointer sorts before any string, and two nulls are equal; this is decided even when
    // count is 0.
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    for (size_t i = 0; i < count; ++i)
    {
        unsigned x = static_cast<unsigned>(OrvaToLower(a[i]));
        unsigned y = static_cast<unsigned>(OrvaToLower(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
        // Both strings end here, so the loop stops before reading past either terminator, however
        // large count is.
        if (x == 0)
            return 0;
    }
    return 0;
}

wchar_t* _wcsupr(wchar_t* str)
{
    for (wchar_t* p = str; p && *p; ++p)
        *p = OrvaToUpper(*p);
    return str;
}

wchar_t* _wcslwr(wchar_t* str)
{
    for (wchar_t* p = str; p && *p; ++p)
        *p = OrvaToLower(*p);
    return str;
}

wchar_t* _itow(int value, wchar_t* buffer, int radix)
{
    return _ltow(value, buffer, radix);
}

wchar_t* _ltow(LONG value, wchar_t* buffer, int radix)
{
    // Only radix 10 shows a sign; other radixes show the 32-bit pattern, so -5 in radix 16 gives
    // "fffffffb". Widening before the negation keeps the smallest LONG from overflowing.
    if (radix == 10 && value < 0)
        return ToText(static_cast<unsigned long long>(-static_cast<long long>(value)), true, buffer, radix);
    return ToText(static_cast<std::uint32_t>(value), false, buffer, radix);
}

wchar_t* _ultow(DWORD value, wchar_t* buffer, int radix)
{
    return ToText(value, false, buffer, radix);
}
