// Model 1: GSI words "31." (slope distance), "22." (vertical angle), "21." (horizontal angle)
// anywhere in the line; every line is acknowledged with "?\n\r".
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include <cmath>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The value and unit character of the word starting at position at. The value is a sign and
// digits: a word has no decimal point (the unit character places it), so the value ends at one.
[[gnu::always_inline]] inline void ReadWord(std::string_view line, size_t at, double& value, char& unit)
{
    unit = at + 5 < line.size() ? line[at + 5] : '\0';
    value = 0;
    if (at + 6 <= line.size())
        laser::ReadDecimal(line.data() + at + 6, line.size() - (at + 6), value, false);
}

// The first positions of the words "31.", "22." and "21." (npos when absent), found in one pass
// over the points of the line.
struct WordPositions
{
    size_t distance = std::string_view::npos, vertical = std::string_view::npos,
           horizontal = std::string_view::npos;
};

WordPositions FindWords(std::string_view line)
{
    WordPositions words;
    const char* const s = line.data();
    const size_t n = line.size();
    const auto look = [&](size_t dot)
    {
        size_t* slot = nullptr;
        if (s[dot - 2] == '3' && s[dot - 1] == '1')
            slot = &words.distance;
        else if (s[dot - 2] == '2' && s[dot - 1] == '2')
            slot = &words.vertical;
        else if (s[dot - 2] == '2' && s[dot - 1] == '1')
            slot = &words.horizontal;
        if (slot && *slot == std::string_view::npos)
            *slot = dot - 2;
    };
    // The lines hold many points ("31..00+"): sixteen characters are compared with a point at once
    // and each point found is looked at, rather than one search call per point.
    size_t at = 2;
#if defined(__SSE2__)
    const __m128i point = _mm_set1_epi8('.');
    for (; at + 16 <= n; at += 16)
    {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, point)));
             mask != 0; mask &= mask - 1)
            look(at + static_cast<size_t>(__builtin_ctz(mask)));
    }
#endif
    for (; at < n; ++at)
        if (s[at] == '.')
            look(at);
    return words;
}

double AngleOfWord(double value, char unit)
{
    if (unit == '2' || unit == '3' || unit == '4')
        value /= 100000.0;
    else if (unit == '5')
        value /= 10000.0;
    switch (unit)
    {
    case '2':
        return NormalizeRadians(value * M_PI / 200.0);
    case '3':
        return NormalizeRadians(value * M_PI / 180.0);
    case '4':
        return DmsToRad(value);
    case '5':
        return MilsToRadians(value);
    default:
        return value;
    }
}
} // namespace

bool ParseGsi(CLaserDevice& device, std::string_view line, CLaserShot& shot)
{
    device.SendText("?\n\r");
    double value = 0;
    char unit = 0;
    const WordPositions words = FindWords(line);
    shot.m_DistanceValid = false;
    if (words.distance != std::string_view::npos)
    {
        ReadWord(line, words.distance, value, unit);
        if (unit == '0' || unit == '1')
            value /= 1000.0;
        else if (unit == '6' || unit == '7')
            value /= 10000.0;
        else if (unit == '8')
            value /= 100000.0;
        if (unit == '1' || unit == '7')
            value *= laser::kFootFactor;
        shot.m_Distance = value;
        shot.m_DistanceValid = true;
    }
    shot.m_InclinationValid = false;
    if (words.vertical != std::string_view::npos)
    {
        ReadWord(line, words.vertical, value, unit);
        shot.m_Inclination = M_PI / 2 - AngleOfWord(value, unit);
        shot.m_InclinationValid = true;
    }
    shot.m_AzimuthValid = false;
    if (words.horizontal != std::string_view::npos)
    {
        ReadWord(line, words.horizontal, value, unit);
        shot.m_Azimuth = M_PI / 2 - AngleOfWord(value, unit);
        shot.m_AzimuthValid = true;
    }
    return true;
}
