#include "gps/CGPSData.h"

#include <cstring>
#include "core/Time.h"

GPSTime32 GPSTimeNow()
{
    return static_cast<GPSTime32>(CurrentUnixTime());
}

CGPSStatusData::CGPSStatusData()
{
    Invalidate();
    m_szMessage[0] = 0;
}

void CGPSStatusData::Invalidate()
{
    // Set again only by the receiver's elevation-mask answer: until it answers, its settings page
    // has no save-at-power-off value to show.
    m_bPemFlag = false;
    m_dOutputPeriod = -1.0;
    m_bChanged = m_bBeaconValid = m_bBeaconModeValid = m_bElevMaskValid = false;
    m_bNmeaValid = m_bAckReceived = m_bDgpsModeValid = m_bMessageValid = false;
    m_nLbandMode = 0;
    for (auto& s : m_NmeaStatus)
        s = NMEA_MSG_UNKNOWN;
}

CGPSData::CGPSData()
{
    std::memset(m_szProprietary, 0, sizeof(m_szProprietary));
    m_bSatCycleDone = false;
    Clear();
}

void CGPSData::Clear()
{
    m_dLatitude = m_dLongitude = m_dAltitude = 0.0;
    m_bAltitudeValid = true;
    m_dHDOP = m_dPDOP = m_dVDOP = m_dAvgSNR = 0.0;
    m_dHorzError = m_dVertError = m_dPosError = 0.0;
    m_Time = GPSTimeNow();
    m_nSatsUsed = m_nSatsInView = m_nQuality = 0;
    m_dHeading = m_dSpeed = 0.0;
    m_dTimeOfDay = m_dLocalNorth = m_dLocalEast = 0.0;
    Invalidate(true);
}

void CGPSData::Invalidate(bool all)
{
    m_bNewPosition = m_bNewMotion = m_bHDOPValid = m_bNewSatellites = m_bProprietary = false;
    if (all)
        m_bSatCycleDone = false;
}

CGPSDataRaw::CGPSDataRaw()
{
    Clear();
}

void CGPSDataRaw::Clear()
{
    m_Time = 0;
    m_dLatitude = m_dLongitude = m_dHeight = m_dReserved = 0.0;
    m_bPositionValid = m_bReserved = m_bEpochComplete = false;
    m_dEpochTime = m_dCorrectedTime = m_dClockOffset = m_dClockDrift = 0.0;
    m_nWeek = 0;
    m_nSatellites = 0;
    for (auto& s : m_Satellites)
        s.Clear();
}

bool CGPSDataRaw::GetSatelliteData(CGPSSatelliteDataRaw& out, int index) const
{
    if (index < 0 || index >= m_nSatellites || index >= MAX_SATELLITES)
        return false;
    out = m_Satellites[index];
    return true;
}

// The entry of this satellite, or the next free one (counted); -1 when the epoch is full.
// All twelve entries are usable.
int CGPSDataRaw::SlotFor(int prn)
{
    for (int i = 0; i < m_nSatellites && i < MAX_SATELLITES; ++i)
        if (m_Satellites[i].m_nPRN == prn)
            return i;
    if (m_nSatellites < 0 || m_nSatellites >= MAX_SATELLITES)
        return -1;
    return m_nSatellites++;
}

bool CGPSDataRaw::AddSatelliteData(const DataRecord_G12_MBN& rec)
{
    if (rec.nSvPrn < 1)
        return false;
    const int i = SlotFor(rec.nSvPrn);
    if (i < 0)
        return false;
    CGPSSatelliteDataRaw& s = m_Satellites[i];
    s.m_nPRN = rec.nSvPrn;
    s.m_nTimeTag = static_cast<int>(rec.lTimeTag * 0.002);
    s.m_dPseudorange = rec.dCodeTime * 299792458.0;
    s.m_dCarrierPhase = -rec.dCarrierPhase;
    s.m_dDoppler = rec.lDoppler * -0.0001;
    s.m_bValid = true;
    return true;
}

bool CGPSDataRaw::AddSatelliteData(const DataRecord_G12_MCA& rec)
{
    if (rec.nSvPrn == 0)
        return false;
    const int i = SlotFor(rec.nSvPrn);
    if (i < 0)
        return false;
    CGPSSatelliteDataRaw& s = m_Satellites[i];
    s.m_nPRN = rec.nSvPrn;
    // The code measurement is the satellite's range for the post-processing logs; without it
    // every entry of a receiver that sends only MCA records would carry a range of 0.
    s.m_dPseudorange = rec.dCodeTime * 299792458.0;
    s.m_dCarrierPhase = rec.dCarrierPhase;
    s.m_dDoppler = rec.lDoppler * 0.0001;
    s.m_bValid = true;
    return true;
}
