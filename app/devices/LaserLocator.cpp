// Model 2: letters "d", "e", "a", each followed by six digits (distance in centimetres,
// inclination and azimuth in ten-thousandths of a radian).
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include <cmath>

namespace
{
bool ReadAfter(const CString& line, wchar_t letter, double& value)
{
    const int at = laser::FindText(line, std::wstring_view(&letter, 1));
    if (at < 0)
        return false;
    // A letter whose six characters hold no number gives no value.
    value = 0;
    const int available = line.GetLength() - (at + 1);
    return laser::ReadDecimal(line.GetString() + at + 1, static_cast<size_t>(available < 6 ? available : 6),
                              value);
}
} // namespace

bool ParseLaserLocator(CLaserDevice&, const CString& line, CLaserShot& shot)
{
    double value = 0;
    shot.m_DistanceValid = false;
    if (ReadAfter(line, L'd', value))
    {
        shot.m_Distance = value / 100.0;
        shot.m_DistanceValid = true;
    }
    shot.m_InclinationValid = false;
    if (ReadAfter(line, L'e', value))
    {
        shot.m_Inclination = value / 10000.0;
        shot.m_InclinationValid = true;
    }
    shot.m_AzimuthValid = false;
    if (ReadAfter(line, L'a', value))
    {
        shot.m_Azimuth = M_PI / 2 - value / 10000.0;
        shot.m_AzimuthValid = true;
    }
    return true;
}
