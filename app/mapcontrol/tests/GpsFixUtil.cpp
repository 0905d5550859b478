/*
 * Builds CGPSData records behind a void pointer; the shared pointer keeps the original deleter, so
 * the last holder still destroys a CGPSData.
 */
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
    // An invalid fix still carries its coordinates; only this flag differs.
    fix->m_bNewPosition = valid;
    return fix;
}

std::shared_ptr<void> MakeQualityFix(double latitude, double longitude, int quality, int satellites, double hdop,
                                     double pdop)
{
    auto fix = std::make_shared<CGPSData>();
    fix->m_dLatitude = latitude;
    fix->m_dLongitude = longitude;
    fix->m_nQuality = quality;
    fix->m_nSatsUsed = satellites;
    fix->m_dHDOP = hdop;
    fix->m_dPDOP = pdop;
    // Set unconditionally, even for quality 0; altitude, heading and speed keep their initial
    // values.
    fix->m_bNewPosition = true;
    return fix;
}
