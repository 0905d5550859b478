// Text fields of record bodies read straight into strings. Most names are plain characters, so
// the common case builds the string in one step; anything with surrogate pairs goes through the
// platform's full UTF-16 conversion.
#pragma once

#include "core/CString.h"
#include "core/CodePage.h"
#include "project/UdfBytes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace UdfText
{
// The UTF-16 units of a field read as wide characters, so that a string is built from them in one
// step: one allocation, no fill and no copy in between.
class Utf16Units
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = wchar_t;

    explicit Utf16Units(const unsigned char* p) : m_p(p) {}
    wchar_t operator*() const { return static_cast<wchar_t>(UdfBytes::GetU16(m_p)); }
    Utf16Units& operator++()
    {
        m_p += 2;
        return *this;
    }
    difference_type operator-(const Utf16Units& other) const { return (m_p - other.m_p) / 2; }
    bool operator==(const Utf16Units& other) const { return m_p == other.m_p; }

private:
    const unsigned char* m_p;
};

// The number of units before the field's terminating 0 (all of them when there is none), and
// whether a surrogate (0xD800 to 0xDFFF) is among them. Four units are looked at a time: a lane of
// a word is flagged when it is 0 (or matches), exactly for the lowest flagged lane and possibly
// also above it, so only flags below the first 0 are taken.
inline size_t Utf16Length(const unsigned char* p, size_t units, bool& surrogate)
{
    constexpr std::uint64_t kOnes = 0x0001000100010001ull, kHigh = 0x8000800080008000ull;
    auto zeroLanes = [](std::uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    std::uint64_t surrogates = 0;
    size_t n = 0;
    for (; n + 4 <= units; n += 4)
    {
        const std::uint64_t w = UdfBytes::GetU64(p + 2 * n);
        const std::uint64_t found = zeroLanes((w & 0xF800F800F800F800ull) ^ 0xD800D800D800D800ull);
        if (const std::uint64_t zero = zeroLanes(w))
        {
            const int lane = std::countr_zero(zero) / 16;
            surrogates |= found & ((std::uint64_t(1) << (16 * lane)) - 1);
            surrogate = surrogates != 0;
            return n + static_cast<size_t>(lane);
        }
        surrogates |= found;
    }
    for (; n < units; ++n)
    {
        const unsigned u = UdfBytes::GetU16(p + 2 * n);
        if (u == 0)
            break;
        surrogates |= static_cast<unsigned>(u - 0xD800u < 0x800u);
    }
    surrogate = surrogates != 0;
    return n;
}

inline void ReadUtf16(CString& target, const unsigned char* p, size_t bytes)
{
    bool surrogate = false;
    const size_t n = Utf16Length(p, bytes / 2, surrogate);
    if (surrogate)
        target = CodePage::ReadUtf16Field(p, bytes);
    else
        target = CString(std::wstring(Utf16Units(p), Utf16Units(p + 2 * n)));
}
} // namespace UdfText
