#include "devices/LaserModels.h"

#include "devices/LaserFields.h"

#include "foundation/CTokenizer.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <string>

namespace
{
// The type-list names are those the settings page offers; model 6 is not offered.
const LaserModel kModels[] = {
    {0, L"LTI", 0, ParseLti},
    {1, L"LTS", 2, ParseGsi},
    {2, L"Leica Laser Locator", 0, ParseLaserLocator},
    {3, L"LaserCraft", 0, ParseLaserCraft},
    {4, L"Laser Atlanta", 0, ParseLaserAtlanta},
    {5, L"Nikon DTM-A20", 0, ParseNikon},
    {6, L"", 0, ParseSemicolonFields},
    {7, L"MDL", 0, ParseMdl},
    {8, L"Haglof *Tex", 0, ParseHaglof},
};

bool IsDigitChar(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The powers of ten that are exact doubles: a mantissa of at most 15 digits divided by one of them
// is the correctly rounded value of the decimal number.
const double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The mantissa with that many decimals. A whole number is not divided: the quotient by 1 is the
// number itself, and the division costs more than the rest of the conversion.
double Scaled(unsigned long long mantissa, int fraction)
{
    const double whole = static_cast<double>(mantissa);
    return fraction == 0 ? whole : whole / kPowersOfTen[fraction];
}
} // namespace

const LaserModel* FindLaserModel(int model)
{
    for (const LaserModel& entry : kModels)
        if (entry.number == model)
            return &entry;
    return nullptr;
}

namespace laser
{
bool ReadDecimal(const wchar_t* s, size_t n, double& value, bool allowPoint)
{
    size_t i = 0;
    const bool negative = n > 0 && s[0] == L'-';
    if (i < n && (s[i] == L'+' || s[i] == L'-'))
        ++i;
    bool digits = false;
    int points = 0;
    // The common short form (sign, up to 15 significant digits, one point) is converted exactly
    // with one division of two exact doubles; anything else goes through strtod.
    unsigned long long mantissa = 0;
    int significant = 0, fraction = 0;
    for (; i < n; ++i)
    {
        // A digit after the leading zeros is significant. Past 19 digits the mantissa wraps, but
        // such a number has too many significant digits for the short form anyway.
        const unsigned digit = static_cast<unsigned>(s[i]) - L'0';
        if (digit < 10)
        {
            digits = true;
            significant += mantissa != 0 || digit != 0;
            mantissa = mantissa * 10 + digit;
            fraction += points;
        }
        else if (allowPoint && s[i] == L'.')
            ++points;
        else
            break;
    }
    if (!digits)
        return false;
    if (points <= 1 && significant <= 15 && fraction <= 22)
    {
        const double magnitude = Scaled(mantissa, fraction);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    std::string number;
    for (size_t k = 0; k < i; ++k)
        number += static_cast<char>(s[k]);
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

bool ReadDecimal(const CString& text, double& value, bool allowPoint)
{
    return ReadDecimal(text.GetString(), static_cast<size_t>(text.GetLength()), value, allowPoint);
}

bool ReadInteger(const wchar_t* s, size_t n, long long& value)
{
    size_t i = 0;
    while (i < n && (s[i] == L' ' || s[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    long long result = 0;
    bool digits = false;
    for (; i < n && s[i] >= L'0' && s[i] <= L'9'; ++i)
    {
        digits = true;
        result = result * 10 + (s[i] - L'0');
        if (result > INT_MAX)
            return false;
    }
    if (!digits)
        return false;
    value = negative ? -result : result;
    return true;
}

bool ReadInteger(const CString& text, long long& value)
{
    return ReadInteger(text.GetString(), static_cast<size_t>(text.GetLength()), value);
}

namespace
{
// A NUL-terminated copy of a field for the general conversions, on the stack for any field an
// instrument sends.
class CFieldCopy
{
public:
    explicit CFieldCopy(std::wstring_view field)
    {
        if (field.size() < sizeof m_buffer / sizeof m_buffer[0])
        {
            std::wmemcpy(m_buffer, field.data(), field.size());
            m_buffer[field.size()] = L'\0';
        }
        else
        {
            m_long.assign(field);
            m_text = m_long.c_str();
        }
    }
    const wchar_t* c_str() const { return m_text; }

private:
    wchar_t m_buffer[64];
    std::wstring m_long;
    const wchar_t* m_text = m_buffer;
};

} // namespace

bool FieldDouble(std::wstring_view field, double& value)
{
    // A field that starts with its number, of at most 15 significant digits and 22 decimals and
    // without exponent, is converted here exactly (two exact doubles, one rounding), which is what
    // the general conversion gives; anything else goes to the general conversion.
    const wchar_t* p = field.data();
    const wchar_t* const end = p + field.size();
    const bool negative = p < end && *p == L'-';
    if (p < end && (*p == L'+' || *p == L'-'))
        ++p;
    unsigned long long mantissa = 0;
    int significant = 0, fraction = 0, count = 0;
    for (bool point = false; p < end; ++p)
    {
        if (IsDigitChar(*p))
        {
            if (mantissa != 0 || *p != L'0')
                ++significant;
            if (significant > 15)
                break;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - L'0');
            fraction += point ? 1 : 0;
            ++count;
        }
        else if (*p == L'.' && !point)
            point = true;
        else
            break;
    }
    const wchar_t next = p < end ? *p : L'\0';
    if (count > 0 && significant <= 15 && fraction <= 22 && next != L'e' && next != L'E' && next != L'd' &&
        next != L'D' && !IsDigitChar(next))
    {
        const double magnitude = Scaled(mantissa, fraction);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    const CFieldCopy copy(field);
    wchar_t* stop = nullptr;
    value = OrvaWcstod(copy.c_str(), &stop);
    return !(std::fabs(value) == HUGE_VAL || (value == 0.0 && stop == copy.c_str()));
}

bool FieldInt(std::wstring_view field, int& value)
{
    // Up to nine digits after an optional sign cannot reach the 32-bit limits.
    size_t i = 0;
    const bool negative = !field.empty() && field[0] == L'-';
    if (!field.empty() && (field[0] == L'+' || field[0] == L'-'))
        ++i;
    const size_t first = i;
    long long magnitude = 0;
    for (; i < field.size() && i - first < 10 && IsDigitChar(field[i]); ++i)
        magnitude = magnitude * 10 + (field[i] - L'0');
    const size_t digits = i - first;
    if (digits > 0 && digits <= 9)
    {
        value = static_cast<int>(negative ? -magnitude : magnitude);
        return true;
    }
    const CFieldCopy copy(field);
    size_t used = 0;
    const std::int32_t v = Wcstol32(copy.c_str(), used);
    if (v == INT32_MAX || v == INT32_MIN || (v == 0 && used == 0))
        return false;
    value = v;
    return true;
}
} // namespace laser
