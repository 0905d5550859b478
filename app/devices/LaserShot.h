// One laser measurement: slope distance in metres, direction as a mathematical angle in radians
// (pi/2 minus the azimuth), inclination in radians above the horizontal, and a validity byte for
// each. Copied byte for byte; the reader threads post heap copies with WM_LASER_SHOT.
#pragma once

#include <cmath>

#define WM_LASER_SHOT 0x8066

class CLaserShot
{
public:
    CLaserShot() = default;
    ~CLaserShot() {}

    double GetDistance() const { return m_Distance; }
    double GetInclination() const { return m_Inclination; }
    double GetHorizontalDistance() const { return m_Distance * std::cos(m_Inclination); }

    double m_Distance = 0.0;
    double m_Azimuth = 1.5707963267948966;
    double m_Inclination = 0.0;
    unsigned char m_DistanceValid = 0;
    unsigned char m_AzimuthValid = 0;
    unsigned char m_InclinationValid = 0;
};

static_assert(sizeof(CLaserShot) == 32, "a laser shot is 32 bytes");
