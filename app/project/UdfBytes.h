// Little-endian fields of UDF record bodies. Bodies are unpadded byte arrays, so every field is
// put and taken at its byte offset, never through a structure.
#pragma once

#include <cstdint>
#include <cstring>

namespace UdfBytes
{
// The caller must supply two writable bytes; p needs no alignment. 0x1234 is stored as 0x34, 0x12.
inline void PutU16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
// The low half goes first, which keeps all eight bytes in little-endian order.
inline void PutU64(unsigned char* p, std::uint64_t v)
{
    PutU32(p, static_cast<std::uint32_t>(v));
    PutU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void PutF64(unsigned char* p, double v)
{
    std::uint64_t bits;
    // Copies the bit pattern rather than converting the number, so that NaNs and negative zero
    // survive, and without breaking the aliasing rules.
    std::memcpy(&bits, &v, sizeof bits);
    PutU64(p, bits);
}
inline void PutF32(unsigned char* p, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(p, bits);
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The file's byte order is the host's: each field is one unaligned load.
inline std::uint16_t GetU16(const unsigned char* p)
{
    std::uint16_t v;
    // memcpy allows any address; reading through a cast pointer would need p to be aligned.
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint32_t GetU32(const unsigned char* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline std::uint64_t GetU64(const unsigned char* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
#else
// For other hosts the value is put together from single bytes, which gives the same result
// whatever the host's order.
inline std::uint16_t GetU16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetU32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift: a plain byte becomes a signed int, and
    // 0x80 << 24 does not fit in one.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetU64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(GetU32(p)) | (static_cast<std::uint64_t>(GetU32(p + 4)) << 32);
}
#endif
inline double GetF64(const unsigned char* p)
{
    // GetU64 settles the byte order, so only the bits are reinterpreted here.
    const std::uint64_t bits = GetU64(p);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline float GetF32(const unsigned char* p)
{
    const std::uint32_t bits = GetU32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
} // namespace UdfBytes
