/*
 * Splits a text into fields at delimiter characters and converts fields to numbers. NextToken cuts
 * the next field and moves the start position past it; the numeric readers fetch their field
 * through it into one shared scratch string, so a field that fails to convert is consumed all the
 * same. Failures go through Fail, which either throws or returns false. The integer conversions
 * rest on ReadMagnitude, which needs zero-terminated text.
 */
#include "foundation/CTokenizer.h"

#include "core/CObject.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

namespace
{
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Reads [blanks][sign]digits; the magnitude saturates at 2^32 (enough to tell every overflow).
bool ReadMagnitude(const wchar_t* text, bool& negative, std::uint64_t& magnitude, size_t& used)
{
    size_t i = 0;
    while (IsBlank(text[i]))
        ++i;
    negative = false;
    if (text[i] == L'+' || text[i] == L'-')
    {
        negative = text[i] == L'-';
        ++i;
    }
    magnitude = 0;
    const size_t firstDigit = i;
    while (text[i] >= L'0' && text[i] <= L'9')
    {
        // Once past 2^32 the value is pinned at 2^32 + 1, so it cannot wrap however many digits
        // follow: 5000000000 becomes 4294967297. The scan still goes on, so that used covers the
        // whole number.
        if (magnitude <= 0x100000000ULL)
            magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - L'0');
        if (magnitude > 0x100000000ULL)
            magnitude = 0x100000001ULL;
        ++i;
    }
    // A sign or blanks without a digit count as nothing read.
    used = i == firstDigit ? 0 : i;
    return used != 0;
}
} // namespace

std::int32_t Wcstol32(const wchar_t* text, size_t& used)
{
    bool negative;
    std::uint64_t magnitude;
    if (!text || !ReadMagnitude(text, negative, magnitude, used))
    {
        used = 0;
        return 0;
    }
    // The lower limit is returned directly, because 2147483648 does not fit the signed type and
    // could not be negated there.
    if (negative)
        return magnitude >= 0x80000000ULL ? INT32_MIN : -static_cast<std::int32_t>(magnitude);
    return magnitude >= 0x7FFFFFFFULL ? INT32_MAX : static_cast<std::int32_t>(magnitude);
}

std::uint32_t Wcstoul32(const wchar_t* text, size_t& used)
{
    bool negative;
    std::uint64_t magnitude;
    if (!text || !ReadMagnitude(text, negative, magnitude, used))
    {
        used = 0;
        return 0;
    }
    if (magnitude > 0xFFFFFFFFULL)
        return 0xFFFFFFFFu;
    const std::uint32_t v = static_cast<std::uint32_t>(magnitude);
    // A minus sign wraps modulo 2^32, so "-2" gives 4294967294.
    return negative ? static_cast<std::uint32_t>(0u - v) : v;
}

bool GetLeadingInt(const wchar_t* text, int& value)
{
    size_t used = 0;
    bool negative;
    std::uint64_t magnitude;
    if (!text || !ReadMagnitude(text, negative, magnitude, used))
        return false;
    // Out of range is a failure here, not a saturated result as in Wcstol32, so both limits of int
    // are accepted as real values. On failure value is left untouched.
    if (negative ? magnitude > 0x80000000ULL : magnitude > 0x7FFFFFFFULL)
        return false;
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

CTokenizer::CTokenizer() : m_strDelimiters(L",") {}

CTokenizer::CTokenizer(const CString& text, const CString& delimiters, bool throwOnError)
    : m_strText(text), m_strDelimiters(delimiters), m_bThrowOnError(throwOnError)
{
}

bool CTokenizer::Fail()
{
    if (m_bThrowOnError)
        throw new CException();
    // The exception is thrown as a pointer, so a handler has to catch CException*.
    return false;
}

bool CTokenizer::NextToken(CString& field)
{
    const wchar_t* text = m_strText.GetString();
    const int length = m_strText.GetLength();
    if (m_bTrimLeading)
        while (m_nStart < length && IsBlank(text[m_nStart]))
            ++m_nStart;
    // A delimiter at the very end adds no empty last field: "a," gives "a" and then fails here,
    // while "a,,b" does give an empty field in the middle.
    if (m_nStart >= length)
    {
        m_strText.Empty();
        m_nStart = 0;
        return Fail();
    }
    // The delimiters are the characters before the set's first 0; a 0 in the text is never one.
    const wchar_t* delimiters = m_strDelimiters.GetString();
    size_t delimiterCount = static_cast<size_t>(m_strDelimiters.GetLength());
    if (const wchar_t* zero = std::wmemchr(delimiters, L'\0', delimiterCount))
        delimiterCount = static_cast<size_t>(zero - delimiters);
    // Without a delimiter in the set, or without a hit in the text, the field runs to the end.
    int end = length;
    if (delimiterCount == 1)
    {
        const wchar_t* hit =
            std::wmemchr(text + m_nStart, delimiters[0], static_cast<size_t>(length - m_nStart));
        if (hit)
            end = static_cast<int>(hit - text);
    }
    else if (delimiterCount > 1)
    {
        end = m_nStart;
        while (end < length &&
               (text[end] == L'\0' || std::wmemchr(delimiters, text[end], delimiterCount) == nullptr))
            ++end;
    }
    // The field's own buffer is reused: splitting a line allocates only for a field longer than
    // any before it.
    const int fieldLength = end - m_nStart;
    if (fieldLength > 0)
        std::wmemcpy(field.GetBufferSetLength(fieldLength), text + m_nStart,
                     static_cast<size_t>(fieldLength));
    else
        field.Empty();
    if (end < length)
    {
        m_nStart = end + 1;
        if (m_bTrimLeading)
            field.TrimLeft();
    }
    else
    {
        // The text is dropped only after the field has been copied out, since the text pointer
        // refers to its buffer. The next call then finds length 0 and fails.
        m_strText.Empty();
        m_nStart = 0;
    }
    if (m_bTrimTrailing)
        field.TrimRight();
    return true;
}

bool CTokenizer::ReadDouble(double& value)
{
    CString& field = m_strField;
    if (!NextToken(field))
        return false;
    const wchar_t* start = field.GetString();
    wchar_t* end = nullptr;
    value = OrvaWcstod(start, &end);
    // Infinity marks an overflow. Zero fails only if no character was converted, so "0" passes and
    // "abc" does not.
    if (std::fabs(value) == HUGE_VAL || (value == 0.0 && end == start))
        return Fail();
    return true;
}

bool CTokenizer::ReadLong(std::int32_t& value)
{
    CString& field = m_strField;
    if (!NextToken(field))
        return false;
    size_t used = 0;
    value = Wcstol32(field.GetString(), used);
    // Wcstol32 also returns the two limits for numbers out of range, so they count as failures
    // even when the field holds exactly 2147483647. By then value has already been overwritten.
    if (value == INT32_MAX || value == INT32_MIN || (value == 0 && used == 0))
        return Fail();
    return true;
}

bool CTokenizer::ReadInt(int& value)
{
    std::int32_t v = 0;
    if (!ReadLong(v))
        return false;
    value = v;
    return true;
}

bool CTokenizer::ReadULong(std::uint32_t& value)
{
    CString& field = m_strField;
    if (!NextToken(field))
        return false;
    size_t used = 0;
    value = Wcstoul32(field.GetString(), used);
    // The largest value stands for overflow, so 4294967295 itself is refused, and so is "-1",
    // which wraps to it.
    if (value == 0xFFFFFFFFu || (value == 0 && used == 0))
        return Fail();
    return true;
}

bool CTokenizer::ReadWord(std::uint16_t& value)
{
    std::uint32_t v = 0;
    if (!ReadULong(v))
        return false;
    // Larger numbers keep their low 16 bits and do not fail: 65537 gives 1.
    value = static_cast<std::uint16_t>(v & 0xFFFF);
    return true;
}
