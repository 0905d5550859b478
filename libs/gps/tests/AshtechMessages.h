// Ashtech binary messages as the receiver sends them ("$PASHR,<type>," then a big-endian body
// with the word checksum of the body, then CR LF), for tests that play an Ashtech receiver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ashtech
{
// Big-endian body builder with the Ashtech word checksum.
class Body
{
public:
    explicit Body(std::size_t size) : m_b(size, '\0') {}
    Body& U8(std::size_t at, int v)
    {
        m_b[at] = static_cast<char>(v);
        return *this;
    }
    Body& I16(std::size_t at, int v) { return Be(at, static_cast<std::uint16_t>(v), 2); }
    Body& I32(std::size_t at, std::int32_t v) { return Be(at, static_cast<std::uint32_t>(v), 4); }
    Body& F32(std::size_t at, float v)
    {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return Be(at, u, 4);
    }
    Body& F64(std::size_t at, double v)
    {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        return Be(at, u, 8);
    }
    // Writes the checksum of the `words` words in front of it, right behind them.
    Body& Sum(int words, int delta = 0)
    {
        std::uint32_t s = 0;
        for (int i = 0; i < words; ++i)
            s += (static_cast<unsigned char>(m_b[2 * i]) << 8) | static_cast<unsigned char>(m_b[2 * i + 1]);
        return Be(static_cast<std::size_t>(2 * words), (s + delta) & 0xFFFF, 2);
    }
    std::string Message(const char* type) const { return std::string("$PASHR,") + type + "," + m_b + "\r\n"; }

private:
    Body& Be(std::size_t at, std::uint64_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i, v >>= 8)
            m_b[at + i] = static_cast<char>(v & 0xFF);
        return *this;
    }
    std::string m_b;
};

// A position message (PBN): ECEF position and the time of week of the epoch (milliseconds).
inline std::string Pbn(double x, double y, double z, int sumDelta = 0, std::int32_t timeOfWeekMs = 345600000)
{
    Body b(56);
    b.I32(0, timeOfWeekMs)
        .F64(8, x)
        .F64(16, y)
        .F64(24, z)
        .F32(32, 299.792458f)
        .F32(48, 0.5f)
        .Sum(27, sumDelta);
    return b.Message("PBN");
}

// A measurement message (MBN) of one satellite; left is the number of measurements of the epoch
// still to come (0 for its last).
inline std::string Mbn(int prn, double code, int left = 1, int byte9 = 24, int sumDelta = 0)
{
    Body b(42);
    b.U8(0, 1).U8(1, left).U8(2, prn).I32(4, 5000).U8(9, byte9).F64(12, code).I32(20, -20000).F64(24, 3.5);
    b.Sum(20, sumDelta);
    return b.Message("MBN");
}
} // namespace ashtech
