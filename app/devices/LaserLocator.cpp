// Model 2: letters "d", "e", "a", each followed by six digits (distance in centimetres,
// inclination and azimuth in ten-thousandths of a radian).
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include <cmath>

namespace
{
bool ReadAfter(std::string_view line, char letter, double& value)
{
    const size_t at = line.find(letter);
    if (at == std::string_view::npos)
        return false;
    // A letter whose six characters hold no number gives no value.
    value = 0;
    const size_t available = line.size() - (at + 1);
    return laser::ReadDecimal(line.data() + at + 1, available < 6 ? available : 6, value);
}
} // namespace

bool ParseLaserLocator(CLaserDevice&, std::string_view line, CLaserShot& shot)
{
    double value = 0;
    shot.m_DistanceValid = false;
    if (ReadAfter(line, 'd', value))
    {
        shot.m_Distance = value / 100.0;
        shot.m_DistanceValid = true;
    }
    shot.m_InclinationValid = false;
    if (ReadAfter(line, 'e', value))
    {
        shot.m_Inclination = value / 10000.0;
        shot.m_InclinationValid = true;
    }
    shot.m_AzimuthValid = false;
    if (ReadAfter(line, 'a', value))
    {
        shot.m_Azimuth = M_PI / 2 - value / 10000.0;
        shot.m_AzimuthValid = true;
    }
    return true;
}
