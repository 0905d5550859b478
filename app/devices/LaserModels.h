// The instrument protocols by model number, one parser per instrument family, and the shared
// conversions they use.
#pragma once

#include "core/ShortDecimal.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string_view>

class CLaserDevice;
class CLaserShot;

// Parses one complete line (the received bytes with the final carriage return); false when the
// line is rejected. A parser may talk back to the instrument through the device.
using LaserParser = bool (*)(CLaserDevice& device, std::string_view line, CLaserShot& shot);

struct LaserModel
{
    int number;
    int parity;          // port parity code (data bits follow it)
    LaserParser parse;
};

// The model of that number, or nullptr outside 0-8.
const LaserModel* FindLaserModel(int model);

bool ParseLti(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseGsi(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseLaserLocator(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseLaserCraft(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseLaserAtlanta(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseNikon(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseSemicolonFields(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseMdl(CLaserDevice& device, std::string_view line, CLaserShot& shot);
bool ParseHaglof(CLaserDevice& device, std::string_view line, CLaserShot& shot);

namespace laser
{
// The US survey foot (1200/3937 m), which the instruments report in.
constexpr double kFootFactor = 0.30480060960121924;
constexpr double kGonsToDegrees = 0.9;
// The general form of ReadDecimal, out of line: more significant digits than the short form
// takes, or points before any digit.
bool ReadLongDecimal(const char* text, size_t n, double& value, bool allowPoint);

// Leading decimal number of the n characters (sign, digits and, when allowed, decimal points;
// what follows the second point is not read); false when there is no digit.
inline bool ReadDecimal(const char* text, size_t n, double& value, bool allowPoint = true)
{
    const orva::ShortDecimal<char> scan = orva::ScanShortDecimal(text, text + n, allowPoint);
    if (!scan.Exact())
        return ReadLongDecimal(text, n, value, allowPoint);
    value = scan.Value();
    return true;
}
// Leading base-10 integer of the n characters after blanks; false when none or when it overflows
// 32 bits.
inline bool ReadInteger(const char* s, size_t n, long long& value)
{
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long result = 0;
    bool digits = false;
    // The first eight digits together: they cannot pass the limit.
    std::uint32_t eight = 0;
    if (n - i >= 8 && orva::EightDigits(s + i, eight))
    {
        result = eight;
        digits = true;
        i += 8;
    }
    for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
    {
        digits = true;
        result = result * 10 + (s[i] - '0');
        if (result > INT_MAX)
            return false;
    }
    if (!digits)
        return false;
    value = negative ? -result : result;
    return true;
}
} // namespace laser
