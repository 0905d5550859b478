// Processors of vendor sentences that feed the fix record: the "$PASHR" family (satellite table
// and the dispatch of its binary messages), Garmin's estimated errors and any other
// proprietary sentence, which is handed to the program as text.
#include "gps/CGPSReceiver.h"
#include "gps/GPSFields.h"

#include <cmath>
#include <cstring>

using gpsfields::Reader;

void GpsAverageSnrOfUsed(CGPSData& d);

bool CGPSReceiver::ProcessPASHR(CString& text)
{
    Reader r(static_cast<const wchar_t*>(text), text.GetLength(), L',', L'*');
    const wchar_t *b, *e;
    if (!r.Skip() || !r.Text(b, e))
        return false;
    const bool pbn = Reader::EqualsNoCase(b, e, L"PBN");
    const bool mbn = Reader::EqualsNoCase(b, e, L"MBN");
    const bool snv = Reader::EqualsNoCase(b, e, L"SNV");
    const bool mca = Reader::EqualsNoCase(b, e, L"MCA");
    if (pbn || mbn || snv || mca)
    {
        int length = 0;
        const BYTE* msg = m_GPSMessageRaw.GetMessageBin(length);
        ++m_nBinaryMessages;
        if (msg == nullptr || length <= 11)
            return false;
        // Each processor reads a fixed number of bytes behind the header; a message shorter
        // than that (a framing buffer filled by other means) is rejected.
        const int need = pbn ? 56 : mbn ? 42 : mca ? 37 : 132;
        bool ok = false;
        if (length - 11 >= need)
            ok = pbn   ? ProcessPASHR_PBN(msg + 11)
                 : mbn ? ProcessPASHR_MBN(msg + 11)
                 : mca ? ProcessPASHR_MCA(msg + 11)
                       : ProcessPASHR_SNV(msg + 11);
        if (!ok)
            ++m_nBadBinaryMessages;
        return ok;
    }
    if (!Reader::EqualsNoCase(b, e, L"SAT"))
        return false;

    CGPSData& d = m_GPSData;
    if (!r.Int(d.m_nSatsInView))
        return false;
    for (auto& s : d.m_Satellites)
        s.m_bInView = false;
    for (int i = 0; i < d.m_nSatsInView; ++i)
    {
        CGPSSatelliteData scratch;
        double az = 0.0, el = 0.0;
        if (!r.Int(scratch.m_nPRN))
            return false;
        // A satellite not tracked may leave its place or its SNR empty: an empty SNR counts as
        // 0, and a satellite whose place is not known is passed over.
        const bool hasAzimuth = r.Double(az);
        const bool hasElevation = r.Double(el);
        if (!r.Int(scratch.m_nSNR))
            scratch.m_nSNR = 0;
        if (!r.Text(b, e))
            return false;
        if (!hasAzimuth || !hasElevation)
            continue;
        scratch.m_dAzimuth = az * M_PI * (1.0 / 180.0);
        scratch.m_dElevation = el * M_PI * (1.0 / 180.0);
        scratch.m_bUsed = Reader::EqualsNoCase(b, e, L"U");
        scratch.m_bInView = true;
        int idx;
        if (!FindSatelliteSlot(scratch.m_nPRN, idx))
            continue;
        d.m_Satellites[idx] = scratch;
        d.m_bNewSatellites = true;
    }
    GpsAverageSnrOfUsed(d);
    d.m_bSatCycleDone = true;
    return true;
}

bool CGPSReceiver::ProcessGarminEstPrecision(CString& text)
{
    Reader r(static_cast<const wchar_t*>(text), text.GetLength(), L',', L'*');
    r.Skip();
    double* targets[3] = {&m_GPSData.m_dHorzError, &m_GPSData.m_dVertError, &m_GPSData.m_dPosError};
    for (double* t : targets)
    {
        double v;
        const bool ok = r.Double(v);
        const wchar_t *b, *e;
        const bool unit = r.Text(b, e);
        if (!ok)
            continue;
        if (unit && Reader::EqualsNoCase(b, e, L"f"))
            v *= 0.30480060960121924;
        *t = v;
    }
    return true;
}

bool CGPSReceiver::ProcessProprietary(CString& text)
{
    const int n = text.GetLength();
    if (n < 10 || n > 82)
        return false;
    CGPSData& d = m_GPSData;
    const wchar_t* s = text;
    std::memset(d.m_szProprietary, 0, sizeof(d.m_szProprietary));
    for (int i = 0; i < n && i < CGPSData::PROPRIETARY_LEN; ++i)
        d.m_szProprietary[i] = static_cast<char>(s[i] & 0xFF);
    d.m_bProprietary = true;
    d.m_bNewPosition = d.m_bNewMotion = d.m_bHDOPValid = d.m_bSatCycleDone = false;
    return true;
}
