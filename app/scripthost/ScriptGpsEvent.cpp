// The value of "OnNewGPSData": the fix, then four items per satellite used in the solution.
#include "scripthost/ScriptEventValues.h"

#include "gps/CGPSData.h"

// Flattens a GPS record into one list and, for callers without the GPS types, builds such a
// record. Nine leading items are followed by four for each slot marked as used, so five used
// satellites give 29 items. The count in the list comes from m_nSatsUsed while the groups follow
// m_bUsed, so a record has to keep the two in step.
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

// With used at 3, slots 0 to 2 are marked and carry PRN 1 to 3; the remaining slots are filled too
// but stay unmarked.
CScriptGpsFix::CScriptGpsFix(double latitude, double longitude, double height, int used)
{
    auto* gps = new CGPSData;
    gps->m_nQuality = 1;
    gps->m_dLatitude = latitude;
    gps->m_dLongitude = longitude;
    gps->m_dAltitude = height;
    gps->m_dHDOP = 0.9;
    gps->m_dPDOP = 1.6;
    gps->m_dTimeOfDay = 43200.0;
    gps->m_nSatsUsed = used;
    for (int i = 0; i < CGPSData::MAX_SATELLITES; ++i)
    {
        gps->m_Satellites[i].m_nPRN = i + 1;
        gps->m_Satellites[i].m_dAzimuth = 0.5 * i;
        gps->m_Satellites[i].m_dElevation = 0.1 * i;
        gps->m_Satellites[i].m_nSNR = 30 + i;
        gps->m_Satellites[i].m_bUsed = i < used;
    }
    m_pData = gps;
}

// The cast back is needed because deleting through a void pointer would not run the record's
// destructor.
CScriptGpsFix::~CScriptGpsFix()
{
    delete static_cast<CGPSData*>(m_pData);
}
