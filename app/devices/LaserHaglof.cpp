// Model 8: code and value pairs separated by commas or blanks: code 4 a distance in decimetres,
// code 5 an inclination in tenths of a gon. Each line is shown to the user first, and read once
// its message box is closed.
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include <cmath>

bool ParseHaglof(CLaserDevice& device, std::string_view line, CLaserShot& shot)
{
    device.ShowLine(line);
    laser::CFieldReader fields(line, ',', ' ');
    for (int pass = 0; pass < 5; ++pass)
    {
        int code = 0;
        if (!fields.ReadInt(code))
            continue;
        int value = 0;
        if (code == 4)
        {
            if (fields.ReadInt(value))
            {
                shot.m_Distance = static_cast<double>(static_cast<float>(value) / 10.0f);
                shot.m_DistanceValid = true;
            }
        }
        else if (code == 5)
        {
            if (fields.ReadInt(value))
            {
                const double tenths = static_cast<double>(static_cast<float>(value) / 10.0f);
                shot.m_Inclination = tenths / 400.0 * 2.0 * M_PI;
                shot.m_InclinationValid = true;
            }
        }
    }
    return true;
}
