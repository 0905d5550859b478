// Field reader for receiver sentences: splits a text at two delimiter characters, one field per
// read, empty fields included. A read of a number fails when the field holds none; the callers
// decide whether a failed read ends the sentence. Works in place on the sentence's characters:
// the wide text of a message, or the bytes as received (ASCII; other bytes match no delimiter,
// digit or letter that the readers look for).
#pragma once

#include <charconv>
#include <cstdint>
#include <cwchar>

namespace gpsfields
{
// Powers of ten up to the longest decimal that is exact as a 64-bit integer over one of them.
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

template <class Ch> inline bool IsDigit(Ch c)
{
    return static_cast<unsigned>(c - '0') < 10u;
}

template <class Ch> inline bool IsSpace(Ch c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Decimal integer at the start of [b, e) (leading blanks and a sign allowed, trailing text
// ignored); fails without a digit or on overflow of 32 bits.
template <class Ch> inline bool ToInt(const Ch* b, const Ch* e, int& out, int* used = nullptr)
{
    const Ch* p = b;
    while (p < e && IsSpace(*p))
        ++p;
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-'))
        neg = *p++ == '-';
    const Ch* digits = p;
    std::int64_t v = 0;
    while (p < e && *p >= '0' && *p <= '9')
    {
        v = v * 10 + (*p - '0');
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
template <class Ch> inline bool ToDouble(const Ch* b, const Ch* e, double& out, int* used = nullptr)
{
    const Ch* p = b;
    while (p < e && IsSpace(*p))
        ++p;
    const auto numberChar = [](Ch c)
    { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'; };
    // An empty field (the usual missing value) holds no number.
    if (p == e || !numberChar(*p))
        return false;
    // Plain decimals of up to 15 digits (the usual receiver field) are exact as an integer over a
    // power of ten, so one division gives the correctly rounded value.
    {
        const Ch* q = p;
        bool neg = false;
        if (q < e && (*q == '-' || *q == '+'))
            neg = *q++ == '-';
        std::int64_t mant = 0;
        int digits = 0, frac = 0;
        bool dot = false, any = false;
        for (; q < e; ++q)
        {
            const Ch c = *q;
            if (c >= '0' && c <= '9')
            {
                any = true;
                if (mant != 0 || c != '0')
                    ++digits;
                mant = mant * 10 + (c - '0');
                if (dot)
                    ++frac;
                if (digits > 15)
                    break;
            }
            else if (c == '.' && !dot)
                dot = true;
            else
                break;
        }
        const bool exponent = q < e && (*q == 'e' || *q == 'E');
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
    const Ch* q = p;
    // Copy the characters that can belong to a number.
    while (q < e && n < 63)
    {
        const Ch c = *q;
        if (numberChar(c))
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

template <class Ch> class BasicReader
{
public:
    BasicReader(const Ch* text, int length, Ch d1, Ch d2)
        : m_p(text), m_end(text + (length > 0 ? length : 0)), m_d1(d1), m_d2(d2)
    {
    }

    // Takes the next field; false once the text is used up.
    bool Next(const Ch*& b, const Ch*& e)
    {
        if (m_done)
            return false;
        b = m_p;
        const Ch* p = m_p;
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
        while (e > b && (e[-1] == '\r' || e[-1] == '\n'))
            --e;
        return true;
    }
    bool Skip(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            if (m_done)
                return false;
            const Ch* p = m_p;
            while (p < m_end && *p != m_d1 && *p != m_d2)
                ++p;
            if (p < m_end)
                m_p = p + 1;
            else
            {
                m_p = m_end;
                m_done = true;
            }
        }
        return true;
    }
    // The number readers convert the usual field (empty, or plain digits up to the delimiter) in
    // the same pass that finds its end; any other field goes to the general conversion.
    bool Int(int& v)
    {
        switch (QuickField())
        {
        case QUICK_EMPTY:
            return false;
        case QUICK_NUMBER:
            // At most nine digits: the value fits.
            if (!m_quickDot && !m_quickNeg && m_quickDigits <= 9)
            {
                v = static_cast<int>(m_quickMant);
                return true;
            }
            m_p = m_quickStart; // read the field again below
            break;
        default:
            break;
        }
        const Ch *b, *e;
        return Next(b, e) && ToInt(b, e, v);
    }
    [[gnu::always_inline]] bool Double(double& v)
    {
        switch (QuickField())
        {
        case QUICK_EMPTY:
            return false;
        case QUICK_NUMBER:
        {
            // Up to 15 digits are exact over a power of ten: the same value as ToDouble gives.
            const double x = static_cast<double>(m_quickMant) / kPow10[m_quickFrac];
            v = m_quickNeg ? -x : x;
            return true;
        }
        default:
            break;
        }
        const Ch *b, *e;
        return Next(b, e) && ToDouble(b, e, v);
    }
    // The field as a range; false when there is none.
    bool Text(const Ch*& b, const Ch*& e) { return Next(b, e); }

    // Compares a field with an ASCII literal (of either character type).
    template <class Lit> static bool Equals(const Ch* b, const Ch* e, const Lit* s)
    {
        return Same(b, e, s, false);
    }
    template <class Lit> static bool EqualsNoCase(const Ch* b, const Ch* e, const Lit* s)
    {
        return Same(b, e, s, true);
    }

private:
    enum Quick
    {
        QUICK_OTHER,  // nothing taken: the field needs the general reading
        QUICK_EMPTY,  // an empty field before a delimiter, taken
        QUICK_NUMBER, // [-]digits[.digits] (1 to 15 digits) before a delimiter, taken
    };
    // Reads the next field when it is empty or a plain decimal followed by a delimiter; the
    // reader moves past it only then.
    Quick QuickField()
    {
        if (m_done)
            return QUICK_OTHER;
        const Ch* p = m_p;
        if (p == m_end)
            return QUICK_OTHER;
        if (*p == m_d1 || *p == m_d2)
        {
            m_p = p + 1;
            return QUICK_EMPTY;
        }
        m_quickStart = p;
        m_quickNeg = *p == '-';
        if (m_quickNeg)
            ++p;
        // The whole part, then after one "." the fraction: the digits are counted from where
        // each loop stops rather than one by one.
        std::uint64_t mant = 0;
        const Ch* whole = p;
        while (p < m_end && IsDigit(*p))
            mant = mant * 10 + static_cast<unsigned>(*p++ - '0');
        int digits = static_cast<int>(p - whole), frac = 0;
        const bool dot = p < m_end && *p == '.';
        if (dot)
        {
            const Ch* part = ++p;
            while (p < m_end && IsDigit(*p))
                mant = mant * 10 + static_cast<unsigned>(*p++ - '0');
            frac = static_cast<int>(p - part);
            digits += frac;
        }
        if (p == m_end || (*p != m_d1 && *p != m_d2) || digits == 0 || digits > 15)
            return QUICK_OTHER;
        m_p = p + 1;
        m_quickMant = mant;
        m_quickDigits = digits;
        m_quickFrac = frac;
        m_quickDot = dot;
        return QUICK_NUMBER;
    }

    template <class Lit> static bool Same(const Ch* b, const Ch* e, const Lit* s, bool noCase)
    {
        std::size_t n = 0;
        while (s[n])
            ++n;
        if (static_cast<std::size_t>(e - b) != n)
            return false;
        for (std::size_t i = 0; i < n; ++i)
        {
            Ch x = b[i], y = static_cast<Ch>(s[i]);
            if (noCase && x >= 'a' && x <= 'z')
                x -= 32;
            if (noCase && y >= 'a' && y <= 'z')
                y -= 32;
            if (x != y)
                return false;
        }
        return true;
    }

    const Ch* m_p;
    const Ch* m_end;
    Ch m_d1, m_d2;
    bool m_done = false;
    // The last quick field read, and where it starts.
    const Ch* m_quickStart = nullptr;
    bool m_quickNeg = false, m_quickDot = false;
    int m_quickDigits = 0, m_quickFrac = 0;
    std::uint64_t m_quickMant = 0;
};

using Reader = BasicReader<wchar_t>;
} // namespace gpsfields
