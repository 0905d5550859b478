/*
 * Turns two fixed-layout binary records into changes to a fix or into a line of text. Each parser
 * first checks the exact size, which makes every later offset valid, then finishes the checks that
 * can refuse the record before it writes to the fix. The small readers assemble values byte by
 * byte, so neither the buffer's alignment nor the host's integer byte order matters. Numbers that
 * are not finite become 0 on the way, apart from the coordinates, which refuse the record.
 */
#include "shell/CopyDataRecords.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Collects the bytes from the highest down, so p[0] ends up lowest. The bits are then copied with
// memcpy, because reading them through a cast pointer would break the aliasing rules.
double ReadDouble(const unsigned char* p)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::int32_t ReadInt32(const unsigned char* p)
{
    // Each byte is widened to unsigned before the shift: as a plain int, a top byte of 0x80 or
    // more shifted by 24 would reach the sign bit.
    const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    return static_cast<std::int32_t>(u);
}

std::int16_t ReadInt16(const unsigned char* p)
{
    // The result is signed: the bytes FE FF give 0xFFFE, which is -2. A slot number can therefore
    // be negative.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// A double from another program as an int: NaN and values out of range give 0.
int TruncateToInt(double v)
{
    // The range test has to come before the cast, since casting a double that int cannot hold is
    // undefined. Both limits themselves also give 0; 7.9 gives 7.
    if (!std::isfinite(v) || v <= static_cast<double>(std::numeric_limits<int>::min()) ||
        v >= static_cast<double>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(v);
}
} // namespace

int CopyDataQuality(double fixType)
{
    const int t = TruncateToInt(fixType);
    // Only whole numbers pass: 3.5 truncates to 3, differs and gives 0. This also stops NaN and
    // huge values, whose truncated 0 would otherwise be taken for fix type 0 and give 1.
    if (static_cast<double>(t) != fixType)
        return 0;
    switch (t)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    case 3:
        return 10;
    case 5:
    case 6:
    case 7:
    case 9:
        return t;
    default:
        return 0;
    }
}

CopyDataResult ParseCopyDataSatellites(const void* data, std::size_t size, CGPSData& fix)
{
    if (!data || size != kCopyDataSatelliteTableSize)
        return CopyDataResult::Refused;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The count is checked against the 32 records that fit: (1040 - 8) / 32 is 32.25, cut to 32,
    // so the last record ends at byte 1032.
    const std::int32_t count = ReadInt32(bytes + 4);
    if (count < 0 || count > kCopyDataMaxSatelliteRecords)
        return CopyDataResult::Refused;
    // Cleared only once the count is accepted. Slots that no record names stay at their defaults,
    // and when two records name the same slot the later one wins.
    for (auto& s : fix.m_Satellites)
        s = CGPSSatelliteData();
    for (int i = 0; i < count; ++i)
    {
        const unsigned char* r = bytes + 8 + static_cast<std::size_t>(i) * kCopyDataSatelliteRecordSize;
        // An entry that names no slot of the fix's table is left out; the others still count.
        const int slot = ReadInt16(r + 26);
        if (slot < 0 || slot >= CGPSData::MAX_SATELLITES)
            continue;
        CGPSSatelliteData& s = fix.m_Satellites[slot];
        const double elevation = ReadDouble(r);
        const double azimuth = ReadDouble(r + 8);
        s.m_dElevation = std::isfinite(elevation) ? elevation : 0.0;
        s.m_dAzimuth = std::isfinite(azimuth) ? azimuth : 0.0;
        s.m_nPRN = ReadInt16(r + 24);
        s.m_bUsed = r[29] != 0;
        s.m_bInView = true;
        s.m_nSNR = TruncateToInt(ReadDouble(r + 16));
    }
    fix.m_bSatCycleDone = true;
    fix.m_bNewSatellites = true;
    // The table starts from a copy of the last fix, but brings no position or motion of its own:
    // whoever counts epochs (averaging, interval logging) must not count it again.
    fix.m_bNewPosition = false;
    fix.m_bNewMotion = false;
    return CopyDataResult::Position;
}

CopyDataResult ParseCopyDataPosition(const void* data, std::size_t size, double antennaHeight, CGPSData& fix,
                                     CString& text)
{
    if (!data || size != kCopyDataPositionSize)
        return CopyDataResult::Refused;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const double lat = ReadDouble(bytes + 8);
    const double lon = ReadDouble(bytes + 16);
    // An exact 0/0 marks a message instead of a position. NaN does not compare equal to 0, so it
    // goes on to the coordinate check below.
    if (lat == 0.0 && lon == 0.0)
    {
        // At most 64 UTF-16 units, up to the first terminator; surrogates outside pairs and
        // control characters other than tab become '?'.
        std::wstring out;
        const unsigned char* t = bytes + 112;
        for (int i = 0; i < kCopyDataTextChars; ++i)
        {
            unsigned int u = t[2 * i] | t[2 * i + 1] << 8;
            if (u == 0)
                break;
            // A high surrogate in the last unit has no partner to read; the bound on i keeps the
            // lookup inside the record, whose text ends at byte 240.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < kCopyDataTextChars)
            {
                const unsigned int low = t[2 * i + 2] | t[2 * i + 3] << 8;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    // Joins a pair into one character, which needs a wchar_t wider than 16 bits:
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra ++i skips the
                    // low half.
                    out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                    ++i;
                    continue;
                }
            }
            if ((u >= 0xD800 && u <= 0xDFFF) || (u < 0x20 && u != L'\t'))
                u = L'?';
            out.push_back(static_cast<wchar_t>(u));
        }
        if (out.empty())
            return CopyDataResult::Refused;
        text = CString(out.c_str());
        return CopyDataResult::Text;
    }
    // Radians: a position that is no number or off the globe is a lie, not a fix.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > M_PI / 2 + 1e-9 ||
        std::fabs(lon) > 2 * M_PI + 1e-9)
        return CopyDataResult::Refused;
    const double height = ReadDouble(bytes + 24);
    auto finiteOr0 = [](double v) { return std::isfinite(v) ? v : 0.0; };
    // No refusal follows from here on, so the fix is filled completely. The longitude is stored as
    // sent: up to a full turn is accepted, and 6.0 stays 6.0 rather than becoming about -0.283.
    fix.m_dLatitude = lat;
    fix.m_dLongitude = lon;
    fix.m_dAltitude = finiteOr0(height) - antennaHeight;
    fix.m_nSatsInView = TruncateToInt(ReadDouble(bytes + 32));
    fix.m_nSatsUsed = TruncateToInt(ReadDouble(bytes + 40));
    fix.m_dPDOP = finiteOr0(ReadDouble(bytes + 48));
    fix.m_dHDOP = finiteOr0(ReadDouble(bytes + 56));
    fix.m_dVDOP = finiteOr0(ReadDouble(bytes + 64));
    fix.m_dAvgSNR = finiteOr0(ReadDouble(bytes + 72));
    fix.m_nQuality = CopyDataQuality(ReadDouble(bytes + 80));
    fix.m_dSpeed = finiteOr0(ReadDouble(bytes + 88));
    fix.m_dHeading = finiteOr0(ReadDouble(bytes + 96));
    // Going through unsigned keeps large values positive: the bytes FF FF FF FF give 4294967295,
    // not -1.
    fix.m_dTimeOfDay = static_cast<double>(static_cast<std::uint32_t>(ReadInt32(bytes + 104)));
    // With quality 0 the coordinates are still stored and the result is still Position, but the
    // fix is not flagged as a new position.
    fix.m_bNewPosition = fix.m_nQuality != 0;
    fix.m_bNewMotion = true;
    fix.m_bHDOPValid = true;
    fix.m_Time = GPSTimeNow();
    return CopyDataResult::Position;
}
