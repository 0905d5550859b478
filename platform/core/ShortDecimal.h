// The short decimal numbers that make up nearly every number read: a sign, digits and one decimal
// point. Such a number with at most 15 significant digits and at most 22 decimals is converted
// exactly here: its digits and the power of ten are both exact doubles, so their quotient is the
// correctly rounded value that a general conversion gives. Works on narrow and wide characters.
#pragma once

#include <cstdint>
#include <cstring>

namespace orva
{
// The value of the eight characters at p when all are the digits 0-9: the eight are checked and
// converted together, in one 64-bit word. False (value unset) otherwise, and always on hosts whose
// byte order is not little-endian.
[[gnu::always_inline]] inline bool EightDigits(const char* p, std::uint32_t& value)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    // Every byte 0x30-0x39: its high half is 3, and adding 6 does not carry out of its low half.
    if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
        0x3333333333333333u)
        return false;
    // Pairs, then fours, then the eight: 10 a + b, 100 ab + cd, 10000 abcd + efgh.
    v = ((v & 0x0F0F0F0F0F0F0F0Fu) * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    value = static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
    return true;
#else
    (void)p;
    (void)value;
    return false;
#endif
}

inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <class C> struct ShortDecimal
{
    const C* stop = nullptr; // the first character not taken
    unsigned long long mantissa = 0;
    int significant = 0; // digits from the first non-zero one, or all of at most 15 digits
    int fraction = 0;    // digits after the point
    int digits = 0;
    bool negative = false;

    // The scanned text is a number that converts exactly.
    bool Exact() const { return digits > 0 && significant <= 15 && fraction <= 22; }
    double Value() const
    {
        // A whole number is not divided: the quotient by 1 is the number, and costs more.
        const double whole = static_cast<double>(mantissa);
        const double magnitude = fraction == 0 ? whole : whole / kExactPowersOfTen[fraction];
        return negative ? -magnitude : magnitude;
    }
};

// Scans [sign]digits[.digits] from p, up to end (Bounded) or up to the first 0 character; stops at
// the first other character, at a second point, and at a point when points are not allowed (the
// digits of such a number are read eight at a time where they can be). A number of more than 19
// digits leaves a mantissa of no meaning, but it is not Exact then.
template <class C, bool Bounded = true>
[[gnu::always_inline]] inline ShortDecimal<C> ScanShortDecimal(const C* p, const C* end,
                                                               bool allowPoint = true)
{
    // The state lives in locals until the end, so that the digit loops keep it in registers.
    const auto at = [end](const C* q) { return !Bounded || q < end ? *q : C(0); };
    const C sign = at(p);
    const bool negative = sign == C('-');
    if (sign == C('+') || sign == C('-'))
        ++p;
    const C* const first = p;
    unsigned long long mantissa = 0;
    if constexpr (sizeof(C) == 1)
    {
        // Whole numbers read without a point are the long words of the instruments: their first
        // eight digits are read at once, when there are so many.
        std::uint32_t eight = 0;
        if (Bounded && !allowPoint && end - p >= 8 && EightDigits(p, eight))
        {
            mantissa = eight;
            p += 8;
        }
    }
    for (unsigned digit; (digit = static_cast<unsigned>(at(p)) - static_cast<unsigned>('0')) < 10; ++p)
        mantissa = mantissa * 10 + digit;
    int digits = static_cast<int>(p - first);
    int fraction = 0;
    if (allowPoint && at(p) == C('.'))
    {
        const C* const decimals = ++p;
        for (unsigned digit; (digit = static_cast<unsigned>(at(p)) - static_cast<unsigned>('0')) < 10; ++p)
            mantissa = mantissa * 10 + digit;
        fraction = static_cast<int>(p - decimals);
        digits += fraction;
    }
    // The zeros before the first other digit are not significant; they only matter when there
    // are more than 15 digits.
    int zeros = 0;
    if (digits > 15)
        for (const C* q = first; q < p && (*q == C('0') || *q == C('.')); ++q)
            zeros += *q == C('0');
    ShortDecimal<C> scan;
    scan.stop = p;
    scan.mantissa = mantissa;
    scan.significant = digits - zeros;
    scan.fraction = fraction;
    scan.digits = digits;
    scan.negative = negative;
    return scan;
}
} // namespace orva
