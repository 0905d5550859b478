// Model 5: codes "SD", "HA", "VA", each followed by a nine-character field; every line is
// acknowledged with a framed ACK.
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include <cmath>

namespace
{
bool ReadField(std::string_view line, int code, long long& value)
{
    const int from = code + 3;
    if (from < 0 || static_cast<size_t>(from) >= line.size())
        return false;
    const size_t available = line.size() - static_cast<size_t>(from);
    return laser::ReadInteger(line.data() + from, available < 9 ? available : 9, value);
}
} // namespace

bool ParseNikon(CLaserDevice& device, std::string_view line, CLaserShot& shot)
{
    device.SendCommand("\x06");
    long long value = 0;
    const int sd = laser::FindText(line, "SD");
    // Without "SD" the line carries no distance, whatever stands where its field would be.
    shot.m_DistanceValid = sd >= 0 && ReadField(line, sd, value);
    if (shot.m_DistanceValid)
        shot.m_Distance = static_cast<double>(value) / 10000.0;
    const int ha = laser::FindText(line, "HA", sd + 9);
    shot.m_AzimuthValid = ha >= 0 && ReadField(line, ha, value);
    if (shot.m_AzimuthValid)
        shot.m_Azimuth = M_PI / 2 - DmsToRad(static_cast<double>(value) / 100000.0);
    const int va = laser::FindText(line, "VA", (ha >= 0 ? ha : -1) + 9);
    shot.m_InclinationValid = va >= 0 && ReadField(line, va, value);
    if (shot.m_InclinationValid)
        shot.m_Inclination = M_PI / 2 - DmsToRad(static_cast<double>(value) / 100000.0);
    return true;
}
