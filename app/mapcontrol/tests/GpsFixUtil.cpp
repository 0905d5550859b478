#include "GpsFixUtil.h"

#include "gps/CGPSData.h"

std::shared_ptr<void> MakeGpsFix(double latitude, double longitude, bool valid, double course, double speed)
{
    auto fix = std::make_shared<CGPSData>();
    fix->m_dLatitude = latitude;
    fix->m_dLongitude = longitude;
    fix->m_dAltitude = 0.0;
    fix->m_dHeading = course;
    fix->m_dSpeed = speed;
    fix->m_bNewPosition = valid;
    return fix;
}
