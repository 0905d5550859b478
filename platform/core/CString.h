// CString: the class library's string of wide characters (wchar_t).
//
// Conversions: construction and assignment from `const char*` read the bytes as Windows-1252 (the
// handheld's ANSI code page); AllocSysString makes a BSTR (core/Variant.h).
//
// Format follows the handheld's wide printf: in a wide format `%s` and `%c` take wide strings and
// characters, `%S`/`%hs` and `%C`/`%hc` narrow ones (read as Windows-1252); `%ls`, `%ws`, `%lc` are
// wide. Integers without a size are 32-bit, and so is `l` (the handheld's long); `ll`, `I64` and `q`
// are 64-bit, `h` 16-bit, `hh` 8-bit. `%I64d`, `%I64u`, `%I64x`, widths, precisions, `*`, flags and
// the floating conversions (`%f`, `%e`, `%g`, `%G`, `%#.10G`, ...) behave as in C99 printf, with the
// full decimal expansion for long precisions ("%.20f" of 0.1 gives 0.10000000000000000555) and a
// two-digit minimum exponent. Numbers never depend on the locale. `%n` writes nothing. Arguments
// are type-checked at the call: a CString or std::wstring may be passed for `%s`; a value of the
// wrong kind is converted (a double for `%d` is truncated, a non-string for `%s` prints "(null)").
//
// Case operations (MakeUpper, MakeLower, CompareNoCase) map the letters of ASCII, Latin-1, Latin
// Extended-A and the basic Greek and Cyrillic alphabets that have a one-to-one case pair (so "ß"
// stays as it is), independently of the C locale.
#pragma once

#include "core/WinTypes.h"

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

using BSTR = wchar_t*;

namespace orva_format
{
// One argument of a Format call, captured with its type. Strings and pointers are in p.
struct Arg
{
    enum Kind : unsigned char
    {
        None,
        Int,
        UInt,
        Double,
        WStr,
        NStr,
        Ptr
    };
    Kind kind = None;
    long long i = 0;
    double d = 0.0;
    const void* p = nullptr;
};

inline Arg MakeInt(long long v)
{
    return Arg{Arg::Int, v, 0.0, nullptr};
}
inline Arg MakeUInt(unsigned long long v)
{
    return Arg{Arg::UInt, static_cast<long long>(v), 0.0, nullptr};
}
inline Arg MakePtr(Arg::Kind kind, const void* v)
{
    return Arg{kind, 0, 0.0, v};
}

inline Arg Make(bool v)
{
    return MakeInt(v ? 1 : 0);
}
inline Arg Make(char v)
{
    return MakeInt(static_cast<unsigned char>(v));
}
inline Arg Make(signed char v)
{
    return MakeInt(v);
}
inline Arg Make(unsigned char v)
{
    return MakeUInt(v);
}
inline Arg Make(wchar_t v)
{
    return MakeUInt(static_cast<unsigned long long>(v));
}
inline Arg Make(char16_t v)
{
    return MakeUInt(v);
}
inline Arg Make(char32_t v)
{
    return MakeUInt(v);
}
inline Arg Make(short v)
{
    return MakeInt(v);
}
inline Arg Make(unsigned short v)
{
    return MakeUInt(v);
}
inline Arg Make(int v)
{
    return MakeInt(v);
}
inline Arg Make(unsigned v)
{
    return MakeUInt(v);
}
inline Arg Make(long v)
{
    return MakeInt(v);
}
inline Arg Make(unsigned long v)
{
    return MakeUInt(v);
}
inline Arg Make(long long v)
{
    return MakeInt(v);
}
inline Arg Make(unsigned long long v)
{
    return MakeUInt(v);
}
inline Arg Make(float v)
{
    return Arg{Arg::Double, 0, v, nullptr};
}
inline Arg Make(double v)
{
    return Arg{Arg::Double, 0, v, nullptr};
}
inline Arg Make(long double v)
{
    return Arg{Arg::Double, 0, static_cast<double>(v), nullptr};
}
inline Arg Make(const wchar_t* v)
{
    return MakePtr(Arg::WStr, v);
}
inline Arg Make(wchar_t* v)
{
    return MakePtr(Arg::WStr, v);
}
inline Arg Make(const char* v)
{
    return MakePtr(Arg::NStr, v);
}
inline Arg Make(char* v)
{
    return MakePtr(Arg::NStr, v);
}
inline Arg Make(const std::wstring& v)
{
    return MakePtr(Arg::WStr, v.c_str());
}
inline Arg Make(const std::string& v)
{
    return MakePtr(Arg::NStr, v.c_str());
}
inline Arg Make(std::nullptr_t)
{
    return MakePtr(Arg::Ptr, nullptr);
}
template <class T> inline Arg Make(T* v)
{
    return MakePtr(Arg::Ptr, v);
}
template <class T>
requires std::is_enum_v<T>
inline Arg Make(T v)
{
    return MakeInt(static_cast<long long>(v));
}
} // namespace orva_format

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCWSTR psz) { Assign(psz); }
    CString(LPCSTR psz) { AssignNarrow(psz, -1); }
    CString(LPCWSTR pch, int nLength);
    CString(LPCSTR pch, int nLength) { AssignNarrow(pch, nLength); }
    CString(wchar_t ch, int nRepeat = 1) : m_str(nRepeat > 0 ? static_cast<size_t>(nRepeat) : 0u, ch) {}
    explicit CString(const std::wstring& s) : m_str(s) {}
    explicit CString(std::wstring&& s) noexcept : m_str(std::move(s)) {}
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCWSTR psz)
    {
        Assign(psz);
        return *this;
    }
    CString& operator=(LPCSTR psz)
    {
        AssignNarrow(psz, -1);
        return *this;
    }
    CString& operator=(wchar_t ch)
    {
        m_str.assign(1, ch);
        return *this;
    }

    // Length and content.
    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    // The character at nIndex; 0 for an index outside the string.
    wchar_t GetAt(int nIndex) const;
    wchar_t operator[](int nIndex) const { return GetAt(nIndex); }
    // Replaces the character at nIndex; an index outside the string changes nothing.
    void SetAt(int nIndex, wchar_t ch);
    operator LPCTSTR() const { return m_str.c_str(); }
    LPCTSTR GetString() const { return m_str.c_str(); }
    const std::wstring& Str() const { return m_str; }

    // Concatenation.
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(LPCWSTR psz)
    {
        if (psz)
            m_str += psz;
        return *this;
    }
    CString& operator+=(LPCSTR psz);
    CString& operator+=(wchar_t ch)
    {
        m_str += ch;
        return *this;
    }
    CString& operator+=(char ch) { return *this += CString(&ch, 1); }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, LPCWSTR b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(LPCWSTR a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, wchar_t b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(wchar_t a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, LPCSTR b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(LPCSTR a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }

    // Comparison: Compare is ordinal (by character code); CompareNoCase folds letters to lower case
    // first. Both return <0, 0 or >0. Collate and CollateNoCase are the same comparisons.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;
    int Collate(LPCTSTR psz) const { return Compare(psz); }
    int CollateNoCase(LPCTSTR psz) const { return CompareNoCase(psz); }

    // Extraction. Counts and starts outside the string are clipped to it, as the class library does.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    // The leading run of characters that are (or are not) in the set.
    CString SpanIncluding(LPCTSTR lpszCharSet) const;
    CString SpanExcluding(LPCTSTR lpszCharSet) const;
    // The next token from iStart, skipping leading delimiters; iStart moves past the token and its
    // delimiter. At the end it returns an empty string and sets iStart to -1.
    CString Tokenize(LPCTSTR pszTokens, int& iStart) const;

    // Searching; each returns a zero-based index or -1.
    int Find(wchar_t ch) const { return Find(ch, 0); }
    int Find(wchar_t ch, int nStart) const;
    int Find(LPCTSTR pszSub) const { return Find(pszSub, 0); }
    int Find(LPCTSTR pszSub, int nStart) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(LPCTSTR lpszCharSet) const;

    // Changing. Replace and Remove return the number of replacements/removals; Insert and Delete
    // return the new length.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    int Replace(wchar_t chOld, wchar_t chNew);
    int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
    int Remove(wchar_t ch);
    int Insert(int nIndex, wchar_t ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);
    // Trimming of white space (space, tab, CR, LF, VT, FF), of one character or of a set.
    CString& TrimLeft();
    CString& TrimLeft(wchar_t chTarget);
    CString& TrimLeft(LPCTSTR lpszTargets);
    CString& TrimRight();
    CString& TrimRight(wchar_t chTarget);
    CString& TrimRight(LPCTSTR lpszTargets);
    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& Trim(wchar_t chTarget) { return TrimRight(chTarget).TrimLeft(chTarget); }
    CString& Trim(LPCTSTR lpszTargets) { return TrimRight(lpszTargets).TrimLeft(lpszTargets); }

    // Formatting (see the top of this file).
    template <class... Args> void Format(LPCTSTR lpszFormat, const Args&... args)
    {
        const orva_format::Arg list[] = {orva_format::Make(Adapt(args))..., orva_format::Arg{}};
        FormatArgs(lpszFormat, list, sizeof...(Args));
    }
    // The format is the string-table entry nFormatID (see core/Resources.h).
    template <class... Args> void Format(UINT nFormatID, const Args&... args)
    {
        CString fmt;
        fmt.LoadString(nFormatID);
        Format(fmt.GetString(), args...);
    }
    template <class... Args> void AppendFormat(LPCTSTR lpszFormat, const Args&... args)
    {
        CString s;
        s.Format(lpszFormat, args...);
        m_str += s.m_str;
    }
    // C variable arguments: strings must be passed as pointers (LPCTSTR), never as CString.
    void FormatV(LPCTSTR lpszFormat, va_list argList);
    void FormatArgs(LPCTSTR lpszFormat, const orva_format::Arg* args, size_t count);

    // Direct buffer access. GetBuffer returns a writable buffer of at least nMinBufLength characters
    // plus a terminator; ReleaseBuffer(-1) takes the length up to the first 0, ReleaseBuffer(n) sets
    // it to n (clipped to the buffer). The buffer stays valid until the string is next changed.
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    LPTSTR GetBufferSetLength(int nNewLength)
    {
        m_str.resize(nNewLength > 0 ? static_cast<size_t>(nNewLength) : 0u, L'\0');
        return m_str.data();
    }
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra() { m_str.shrink_to_fit(); }
    // Makes room for nLength characters without changing the text.
    void Preallocate(int nLength)
    {
        if (nLength > 0)
            m_str.reserve(static_cast<size_t>(nLength));
    }
    LPTSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}

    // Loads string-table entry nID of the registered modules (core/Resources.h); FALSE and empty
    // when there is none.
    BOOL LoadString(UINT nID);

    // A new BSTR with the text; the caller frees it with SysFreeString.
    BSTR AllocSysString() const;

private:
    void Assign(LPCWSTR psz)
    {
        if (psz)
            m_str.assign(psz);
        else
            m_str.clear();
    }
    void AssignNarrow(LPCSTR psz, int nLength);

    // Format arguments: CStrings (and classes derived from CString) are passed on as their text.
    template <class T> static decltype(auto) Adapt(const T& v)
    {
        if constexpr (std::is_base_of_v<CString, T>)
            return v.GetString();
        else
            return (v);
    }

    std::wstring m_str;
};

inline bool operator==(const CString& a, const CString& b)
{
    return a.Str() == b.Str();
}
inline bool operator==(const CString& a, LPCTSTR b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(LPCTSTR a, const CString& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CString& a, const CString& b)
{
    return !(a == b);
}
inline bool operator!=(const CString& a, LPCTSTR b)
{
    return !(a == b);
}
inline bool operator!=(LPCTSTR a, const CString& b)
{
    return !(a == b);
}
inline bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(const CString& a, LPCTSTR b)
{
    return a.Compare(b) < 0;
}
inline bool operator<(LPCTSTR a, const CString& b)
{
    return b.Compare(a) > 0;
}
inline bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(const CString& a, LPCTSTR b)
{
    return a.Compare(b) > 0;
}
inline bool operator>(LPCTSTR a, const CString& b)
{
    return b.Compare(a) < 0;
}
inline bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) <= 0;
}
inline bool operator<=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) >= 0;
}
inline bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) >= 0;
}
inline bool operator>=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) <= 0;
}

// Case mapping of one character, independent of the C locale (see the top of this file).
wchar_t OrvaToUpper(wchar_t ch);
wchar_t OrvaToLower(wchar_t ch);

template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept { return std::hash<std::wstring>()(s.Str()); }
};

// The handheld C runtime's wide-string helpers that the system's code calls. Numbers are read and
// written in the "C" convention ("." as decimal point) whatever the host's locale.
//
// OrvaWcstod is the handheld's wcstod: [blanks][sign]digits[.digits][(e|E|d|D)[sign]digits]; no
// hexadecimal, "inf" or "nan" forms. *endptr (when given) points after the number, or at str when
// there is none (the result is then 0). A value beyond the double range gives +/-HUGE_VAL and a
// value too small gives 0, both with errno ERANGE.
double OrvaWcstod(const wchar_t* str, wchar_t** endptr);
// [blanks][sign]digits as a decimal integer; stops at the first other character; 0 when there are no
// digits; values beyond the type's range are clamped to it.
LONG _wtol(const wchar_t* str);
int _wtoi(const wchar_t* str);
LONGLONG _wtoi64(const wchar_t* str);
// OrvaWcstod without the end pointer.
double _wtof(const wchar_t* str);
// Comparison ignoring case (letters folded to lower case as CString::CompareNoCase).
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
// Case change in place; return their argument.
wchar_t* _wcsupr(wchar_t* str);
wchar_t* _wcslwr(wchar_t* str);
// Integer to text in radix 2..36 (lower-case digits); only radix 10 writes a minus sign, other
// radixes write the value's unsigned 32-bit form. The buffer must hold 33 characters.
wchar_t* _itow(int value, wchar_t* buffer, int radix);
wchar_t* _ltow(LONG value, wchar_t* buffer, int radix);
wchar_t* _ultow(DWORD value, wchar_t* buffer, int radix);
