// Value encodings of DGN (version 7) design files: middle-endian longs, sign-inverted range longs,
// angles in 1/360000 degree, sign-magnitude sweeps, VAX D-floats, Radix-50 names and the scaled
// integer rotation matrices of cells. Raw values are the bytes exactly as they lie in an element:
// a 32-bit raw value is the little-endian load of four stored bytes, an 8-byte raw value is the
// eight stored bytes carried in a double-sized value.
#pragma once

#include "core/CString.h"

#include <cstdint>

// A middle-endian long (high word first) from its raw value, and back.
inline std::uint32_t DgnGetLong(std::uint32_t raw)
{
    return (raw << 16) | (raw >> 16);
}
inline std::uint32_t DgnPutLong(std::uint32_t value)
{
    return (value << 16) | (value >> 16);
}
std::int32_t DgnGetRangeLong(std::uint32_t raw);
std::uint32_t DgnPutRangeLong(std::uint32_t value);
double DgnGetAngle(std::uint32_t raw);
std::uint32_t DgnPutAngle(double radians);
double DgnGetSweepAngle(std::uint32_t raw);
std::uint32_t DgnPutSweepAngle(double radians);
double DgnGetDouble(double raw);
double DgnPutDouble(double value);
char DgnRad50ToChar(short code);
unsigned char DgnCharToRad50(char ch);
bool DgnRad50WordToChars(unsigned short word, char* buf);
CString DgnGetRad50Name(std::uint32_t raw);
std::uint32_t DgnPutRad50Name(const char* name);
bool DgnGetRotationScale(const void* matrix, double& scaleX, double& scaleY, double& rotation);
void DgnPutRotationScale(double scaleX, double scaleY, double rotation, void* matrix);

// Truncates toward zero to a signed 32-bit integer; values beyond the range are clamped and
// not-a-number gives 0, so that no conversion runs into undefined behaviour.
std::int32_t DgnTruncToInt32(double x);

// Byte-level helpers shared by the element classes: stored little-endian loads and stores that
// never assume alignment, and the conversion between 8 stored bytes and the double carrying them.
inline std::uint32_t DgnLoadRaw32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void DgnStoreRaw32(unsigned char* p, std::uint32_t raw);
double DgnLoadRaw64(const unsigned char* p);
void DgnStoreRaw64(unsigned char* p, double raw);
