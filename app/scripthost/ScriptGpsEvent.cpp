// The value of "OnNewGPSData": the fix, then four items per satellite used in the solution.
#include "scripthost/ScriptEventValues.h"

#include "gps/CGPSData.h"

CBasicVariable ScriptGpsEventValue(LPARAM data)
{
    const CGPSData& gps = *reinterpret_cast<const CGPSData*>(data);
    CBasicVariable value;
    value.AddItem(gps.m_nQuality != 0);
    value.AddItem(gps.m_dLatitude);
    value.AddItem(gps.m_dLongitude);
    value.AddItem(gps.m_dAltitude);
    value.AddItem(gps.m_nSatsUsed);
    value.AddItem(gps.m_dHDOP);
    value.AddItem(gps.m_dPDOP);
    value.AddItem(gps.m_dTimeOfDay);
    value.AddItem(gps.m_nSatsUsed);
    for (const CGPSSatelliteData& sat : gps.m_Satellites)
    {
        if (!sat.m_bUsed)
            continue;
        value.AddItem(sat.m_nPRN);
        value.AddItem(sat.m_dAzimuth);
        value.AddItem(sat.m_dElevation);
        value.AddItem(sat.m_nSNR);
    }
    return value;
}

