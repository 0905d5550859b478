/*
 * Copies the position, height, course, speed and validity out of a receiver's fix record for the
 * map, refusing a null record.
 */
#include "mapcontrol/MapGpsFix.h"

#include "gps/CGPSData.h"

bool ReadMapGpsFix(LPARAM data, CMapGpsFix& fix)
{
    const auto* gps = reinterpret_cast<const CGPSData*>(data);
    if (!gps)
        return false;
    fix.latitude = gps->m_dLatitude;
    fix.longitude = gps->m_dLongitude;
    fix.height = gps->m_dAltitude;
    fix.course = gps->m_dHeading;
    fix.speed = gps->m_dSpeed;
    fix.valid = gps->m_bNewPosition;
    return true;
}
