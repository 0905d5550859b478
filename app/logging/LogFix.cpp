/*
 * Unpacks the receiver's fix record from a message parameter into a plain structure, and sorts
 * signal codes into corrected and uncorrected.
 */
#include "logging/LogFix.h"

#include "gps/CGPSData.h"

bool ReadLogFix(LPARAM data, CLogFix& fix)
{
    // The cast checks nothing, so data must be zero or the address of a CGPSData; on zero the
    // caller's fix keeps its old contents.
    const auto* gps = reinterpret_cast<const CGPSData*>(data);
    if (!gps)
        return false;
    fix.latitude = gps->m_dLatitude;
    fix.longitude = gps->m_dLongitude;
    fix.altitude = gps->m_dAltitude;
    fix.pdop = gps->m_dPDOP;
    fix.hdop = gps->m_dHDOP;
    fix.vdop = gps->m_dVDOP;
    fix.snr = gps->m_dAvgSNR;
    fix.posError = gps->m_dPosError;
    fix.horzError = gps->m_dHorzError;
    fix.vertError = gps->m_dVertError;
    fix.time = static_cast<double>(gps->m_Time);
    fix.quality = gps->m_nQuality;
    fix.satsUsed = gps->m_nSatsUsed;
    fix.valid = gps->m_bNewPosition;
    fix.speed = gps->m_dSpeed;
    fix.course = gps->m_dHeading;
    fix.motionValid = gps->m_bNewMotion;
    return true;
}

bool IsCorrectedSignal(int code)
{
    return code == UDF_SIGNAL_CORRECTED_GPS || code == UDF_SIGNAL_RTK_CODE || code == UDF_SIGNAL_RTK_FIXED ||
           code == UDF_SIGNAL_RTK_FLOAT || code == UDF_SIGNAL_WAAS;
}
