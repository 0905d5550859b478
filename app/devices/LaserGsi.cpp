// Model 1: GSI words "31." (slope distance), "22." (vertical angle), "21." (horizontal angle)
// anywhere in the line; every line is acknowledged with "?\n\r".
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include <cmath>

namespace
{
// The value and unit character of the word starting at position at. The value is a sign and
// digits: a word has no decimal point (the unit character places it), so the value ends at one.
bool ReadWord(const CString& line, int at, double& value, wchar_t& unit)
{
    unit = at + 5 < line.GetLength() ? line[at + 5] : L'\0';
    value = 0;
    if (at + 6 <= line.GetLength())
        laser::ReadDecimal(line.GetString() + at + 6, static_cast<size_t>(line.GetLength() - (at + 6)), value,
                           false);
    return true;
}

double AngleOfWord(double value, wchar_t unit)
{
    if (unit == L'2' || unit == L'3' || unit == L'4')
        value /= 100000.0;
    else if (unit == L'5')
        value /= 10000.0;
    switch (unit)
    {
    case L'2':
        return NormalizeRadians(value * M_PI / 200.0);
    case L'3':
        return NormalizeRadians(value * M_PI / 180.0);
    case L'4':
        return DmsToRad(value);
    case L'5':
        return MilsToRadians(value);
    default:
        return value;
    }
}
} // namespace

bool ParseGsi(CLaserDevice& device, const CString& line, CLaserShot& shot)
{
    device.SendText(L"?\n\r");
    double value = 0;
    wchar_t unit = 0;
    shot.m_DistanceValid = false;
    int at = laser::FindText(line, L"31.");
    if (at >= 0 && ReadWord(line, at, value, unit))
    {
        if (unit == L'0' || unit == L'1')
            value /= 1000.0;
        else if (unit == L'6' || unit == L'7')
            value /= 10000.0;
        else if (unit == L'8')
            value /= 100000.0;
        if (unit == L'1' || unit == L'7')
            value *= laser::kFootFactor;
        shot.m_Distance = value;
        shot.m_DistanceValid = true;
    }
    shot.m_InclinationValid = false;
    at = laser::FindText(line, L"22.");
    if (at >= 0 && ReadWord(line, at, value, unit))
    {
        shot.m_Inclination = M_PI / 2 - AngleOfWord(value, unit);
        shot.m_InclinationValid = true;
    }
    shot.m_AzimuthValid = false;
    at = laser::FindText(line, L"21.");
    if (at >= 0 && ReadWord(line, at, value, unit))
    {
        shot.m_Azimuth = M_PI / 2 - AngleOfWord(value, unit);
        shot.m_AzimuthValid = true;
    }
    return true;
}
