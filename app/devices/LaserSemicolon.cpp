// Model 6: "<x>distance;<x>inclination" with a units exchange for every line.
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include "core/Time.h"

#include <algorithm>

bool ParseSemicolonFields(CLaserDevice& device, std::string_view line, CLaserShot& shot)
{
    // A line starting "<c>" announces the measurement: what the port delivers next is read after
    // it and parsed instead. Any other line is read in place.
    std::string_view all = line;
    CLaserBurst following;
    if (line.size() >= 3 && line[0] == '<' && line[1] == 'c' && line[2] == '>' &&
        device.m_SerialPort.IsOpen())
    {
        Sleep(500);
        all = following.Read(device.m_SerialPort, nullptr) ? following.Text() : std::string_view();
    }
    const bool metric = device.QueryUnits();
    const size_t split = all.find(';');
    if (split == std::string_view::npos)
        return false;
    const size_t end = std::min(all.find(';', split + 1), all.size());
    const std::string_view first = all.substr(0, split);
    const std::string_view second = all.substr(split + 1, end - split - 1);
    double distance = 0;
    double inclination = 0;
    if (first.empty() || !laser::FieldDouble(first.substr(1), distance))
        return false;
    if (second.empty() || !laser::FieldDouble(second.substr(1), inclination))
        return false;
    if (!metric)
        distance *= laser::kFootFactor;
    shot.m_Distance = distance;
    shot.m_Inclination = DegToRad(inclination);
    shot.m_DistanceValid = true;
    shot.m_AzimuthValid = false;
    shot.m_InclinationValid = true;
    return true;
}
