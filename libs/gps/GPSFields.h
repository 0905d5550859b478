// Field reader for receiver sentences: splits a text at two delimiter characters, one field per
// read, empty fields included. A read of a number fails when the field holds none; the callers
// decide whether a failed read ends the sentence. Works in place on the sentence's characters.
#pragma once

#include <charconv>
#include <cstdint>
#include <cwchar>

namespace gpsfields
{
inline bool IsSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Decimal integer at the start of [b, e) (leading blanks and a sign allowed, trailing text
// ignored); fails without a digit or on overflow of 32 bits.
inline bool ToInt(const wchar_t* b, const wchar_t* e, int& out, int* used = nullptr)
{
    const wchar_t* p = b;
    while (p < e && IsSpace(*p))
        ++p;
    bool neg = false;
    if (p < e && (*p == L'+' || *p == L'-'))
        neg = *p++ == L'-';
    const wchar_t* digits = p;
    std::int64_t v = 0;
    while (p < e && *p >= L'0' && *p <= L'9')
    {
        v = v * 10 + (*p - L'0');
        if (v > 2147483648LL)
            return false;
        ++p;
    }
    if (p == digits)
        return false;
    if (neg)
        v = -v;
    if (v > 2147483647LL || v < -2147483647LL - 1)
        return false;
    out = static_cast<int>(v);
    if (used)
        *used = static_cast<int>(p - b);
    return true;
}

// Floating-point number at the start of [b, e); `used` receives the characters consumed.
inline bool ToDouble(const wchar_t* b, const wchar_t* e, double& out, int* used = nullptr)
{
    const wchar_t* p = b;
    while (p < e && IsSpace(*p))
        ++p;
    // Plain decimals of up to 15 digits (the usual receiver field) are exact as an integer over a
    // power of ten, so one division gives the correctly rounded value.
    {
        static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const wchar_t* q = p;
        bool neg = false;
        if (q < e && (*q == L'-' || *q == L'+'))
            neg = *q++ == L'-';
        std::int64_t mant = 0;
        int digits = 0, frac = 0;
        bool dot = false, any = false;
        for (; q < e; ++q)
        {
            const wchar_t c = *q;
            if (c >= L'0' && c <= L'9')
            {
                any = true;
                if (mant != 0 || c != L'0')
                    ++digits;
                mant = mant * 10 + (c - L'0');
                if (dot)
                    ++frac;
                if (digits > 15)
                    break;
            }
            else if (c == L'.' && !dot)
                dot = true;
            else
                break;
        }
        const bool exponent = q < e && (*q == L'e' || *q == L'E');
        if (any && digits <= 15 && frac <= 15 && !exponent)
        {
            const double v = static_cast<double>(mant) / kPow10[frac];
            out = neg ? -v : v;
            if (used)
                *used = static_cast<int>(q - b);
            return true;
        }
    }
    char buf[64];
    int n = 0;
    const wchar_t* q = p;
    // Copy the characters that can belong to a number.
    while (q < e && n < 63)
    {
        const wchar_t c = *q;
        if ((c >= L'0' && c <= L'9') || c == L'.' || c == L'-' || c == L'+' || c == L'e' || c == L'E')
            buf[n++] = static_cast<char>(c);
        else
            break;
        ++q;
    }
    const char* start = buf;
    if (n > 0 && buf[0] == '+')
        ++start;
    double v = 0;
    auto r = std::from_chars(start, buf + n, v);
    if (r.ec != std::errc() || r.ptr == start)
        return false;
    out = v;
    if (used)
        *used = static_cast<int>((p - b) + (r.ptr - buf));
    return true;
}

class Reader
{
public:
    Reader(const wchar_t* text, int length, wchar_t d1, wchar_t d2)
        : m_p(text), m_end(text + (length > 0 ? length : 0)), m_d1(d1), m_d2(d2)
    {
    }

    // Takes the next field; false once the text is used up.
    bool Next(const wchar_t*& b, const wchar_t*& e)
    {
        if (m_done)
            return false;
        b = m_p;
        const wchar_t* p = m_p;
        while (p < m_end && *p != m_d1 && *p != m_d2)
            ++p;
        e = p;
        if (p < m_end)
            m_p = p + 1;
        else
        {
            m_p = m_end;
            m_done = true;
        }
        // Line ends of the sentence are not part of its last field.
        while (e > b && (e[-1] == L'\r' || e[-1] == L'\n'))
            --e;
        return true;
    }
    bool Skip(int n = 1)
    {
        const wchar_t *b, *e;
        for (int i = 0; i < n; ++i)
            if (!Next(b, e))
                return false;
        return true;
    }
    bool Int(int& v)
    {
        const wchar_t *b, *e;
        return Next(b, e) && ToInt(b, e, v);
    }
    bool Double(double& v)
    {
        const wchar_t *b, *e;
        return Next(b, e) && ToDouble(b, e, v);
    }
    // The field as a range; false when there is none.
    bool Text(const wchar_t*& b, const wchar_t*& e) { return Next(b, e); }

    static bool Equals(const wchar_t* b, const wchar_t* e, const wchar_t* s)
    {
        const std::size_t n = std::wcslen(s);
        return static_cast<std::size_t>(e - b) == n && std::wmemcmp(b, s, n) == 0;
    }
    static bool EqualsNoCase(const wchar_t* b, const wchar_t* e, const wchar_t* s)
    {
        const std::size_t n = std::wcslen(s);
        if (static_cast<std::size_t>(e - b) != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
        {
            wchar_t x = b[i], y = s[i];
            if (x >= L'a' && x <= L'z')
                x -= 32;
            if (y >= L'a' && y <= L'z')
                y -= 32;
            if (x != y)
                return false;
        }
        return true;
    }

private:
    const wchar_t* m_p;
    const wchar_t* m_end;
    wchar_t m_d1, m_d2;
    bool m_done = false;
};
} // namespace gpsfields
