// Word-at-a-time tests on received bytes: eight bytes are loaded into one 64-bit word and
// compared with a byte value all at once, for the scans on the per-sentence path.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace bytescan
{
// The word tests give byte positions in load order only on little-endian machines; elsewhere
// callers take the bytes one at a time.
constexpr bool kWords = std::endian::native == std::endian::little;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

inline std::uint64_t Load8(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Flags (high bit of the byte) the bytes of `v` that equal `c`. The lowest flag is exact; a flag
// above a true one may be false.
inline std::uint64_t BytesEqual(std::uint64_t v, unsigned char c)
{
    const std::uint64_t x = v ^ (kOnes * c);
    return (x - kOnes) & ~x & kHighs;
}

// Index (0 to 7) of the byte of the lowest flag of a non-zero BytesEqual result.
inline int FirstFlagged(std::uint64_t flags)
{
    return std::countr_zero(flags) >> 3;
}
} // namespace bytescan
