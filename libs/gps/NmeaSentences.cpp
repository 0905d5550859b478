// Processors of the standard NMEA 0183 sentences GGA, INGGA, GSA, GSV and VTG, which fill the
// shared fix record and its satellite table.
#include "gps/CGPSReceiver.h"
#include "gps/GPSFields.h"

#include <cmath>

using gpsfields::BasicReader;

namespace
{
constexpr double kDegToRad = M_PI * (1.0 / 180.0);

// An "hhmmss.sss" field in seconds of the day. A field that is not a time of day (negative, not a
// number, hours past 23, minutes past 59, seconds past a leap second) is refused before any
// conversion to an integer, which for a value like 1e20 would be undefined.
bool TimeOfDay(double t, double& seconds)
{
    if (!(t >= 0.0 && t < 240000.0))
        return false;
    const int h = static_cast<int>(t * 0.0001);
    const double r = t - h * 10000.0;
    const int m = static_cast<int>(r * 0.01);
    const double s = r - m * 100.0;
    if (m > 59 || !(s >= 0.0 && s < 61.0))
        return false;
    seconds = h * 3600.0 + m * 60.0 + s;
    return true;
}

template <class Ch> BasicReader<Ch> MakeReader(const Ch* text, int length)
{
    return BasicReader<Ch>(text, length, ',', '*');
}

// Reads "value,hemisphere" into radians; the value is negated unless the hemisphere is `pos`.
template <class Ch>
[[gnu::always_inline]] inline bool ReadCoordinate(BasicReader<Ch>& r, double& out, const char* pos)
{
    double v;
    if (!r.Double(v))
        return false;
    out = v;
    const Ch *b, *e;
    if (!r.Text(b, e))
        return false;
    if (!BasicReader<Ch>::Equals(b, e, pos))
        out = -out;
    out = CGPSReceiver::GPSPosToRadians(out);
    return true;
}
} // namespace

int CGPSReceiver::MapFixQuality(int q, bool deadReckoning)
{
    if (m_bAlternateQuality)
    {
        auto it = m_AlternateQuality.find(q);
        if (it != m_AlternateQuality.end())
            return it->second;
    }
    if (deadReckoning)
        return q == 0 ? UDF_SIGNAL_NONE : UDF_SIGNAL_CALCULATED;
    switch (q)
    {
    case 0:
        return UDF_SIGNAL_NONE;
    case 2:
        return UDF_SIGNAL_CORRECTED_GPS;
    case 4:
        return UDF_SIGNAL_RTK_FIXED;
    case 5:
        return UDF_SIGNAL_RTK_FLOAT;
    case 6:
        return UDF_SIGNAL_CALCULATED;
    case 7:
        return UDF_SIGNAL_MANUAL;
    case 9:
        return UDF_SIGNAL_WAAS;
    default:
        return UDF_SIGNAL_GPS;
    }
}

namespace
{
// Geoid correction of fields 11 and 12 (read without failing the sentence).
template <class Ch>
[[gnu::always_inline]] inline void ApplyGeoidCorrection(BasicReader<Ch>& r, int mode, double& altitude)
{
    if (mode == 0)
        return;
    double sep = 0.0;
    const bool okSep = r.Double(sep);
    const Ch *b, *e;
    const bool okUnit = r.Text(b, e);
    if (!okSep || !okUnit || !BasicReader<Ch>::EqualsNoCase(b, e, "M"))
        return;
    if (mode == 1)
        altitude += sep;
    else
        altitude -= sep;
}

// An optional number field: true with `present` false for an empty field, true with the value
// for a number, false for anything else (the sentence is then not read further).
template <class Ch>
[[gnu::always_inline]] inline bool OptionalDouble(BasicReader<Ch>& r, double& v, bool& present)
{
    const Ch *b, *e;
    if (!r.Text(b, e))
        return false;
    present = b != e;
    return !present || gpsfields::ToDouble(b, e, v);
}
template <class Ch> [[gnu::always_inline]] inline bool OptionalInt(BasicReader<Ch>& r, int& v, bool& present)
{
    const Ch *b, *e;
    if (!r.Text(b, e))
        return false;
    present = b != e;
    return !present || gpsfields::ToInt(b, e, v);
}
// An optional height with its unit: an empty height is no height whatever its unit field holds
// (receivers send "M" or nothing); a height needs its unit "M".
template <class Ch>
[[gnu::always_inline]] inline bool OptionalHeight(BasicReader<Ch>& r, double& v, bool& present)
{
    const Ch *b, *e;
    return OptionalDouble(r, v, present) && r.Text(b, e) &&
           (!present || BasicReader<Ch>::EqualsNoCase(b, e, "M"));
}
} // namespace

// A sentence that does not parse whole is an epoch without a fix (quality 0, pending for the next
// post) and stores none of its fields: a half-read one would be posted by the next GSA or VTG as
// a fix, with the last sentence's height or one in feet. The time, the position and the fix
// quality must read; the satellites, the HDOP and the height may be empty (a 2D fix has no
// height): an empty satellite count keeps the previous one and skips the minimum-satellite test,
// an empty HDOP is not valid, and an empty height is an unknown one, stored as 0 without the
// antenna height or a geoid correction.
template <class Ch> bool CGPSReceiver::ProcessGGA(const Ch* text, int length)
{
    m_GPSData.m_nQuality = 0;
    m_GPSData.m_bNewPosition = true;
    BasicReader<Ch> r = MakeReader(text, length);
    double t = 0.0, timeOfDay = 0.0, latitude = 0.0, longitude = 0.0, hdop = 0.0, altitude = 0.0;
    int q = 0, sats = 0;
    bool hasSats = false, hasHdop = false, hasAltitude = false;
    if (!r.Skip() || !r.Double(t) || !TimeOfDay(t, timeOfDay) || !ReadCoordinate(r, latitude, "N") ||
        !ReadCoordinate(r, longitude, "E") || !r.Int(q) || !OptionalInt(r, sats, hasSats) ||
        !OptionalDouble(r, hdop, hasHdop) || !OptionalHeight(r, altitude, hasAltitude))
        return false;
    CGPSData& d = m_GPSData;
    d.m_dTimeOfDay = timeOfDay;
    d.m_dLatitude = latitude;
    d.m_dLongitude = longitude;
    if (hasSats)
        d.m_nSatsUsed = sats;
    d.m_nQuality = hasSats && sats < m_nMinSatellites.load() ? 0 : MapFixQuality(q, false);
    d.m_bHDOPValid = hasHdop;
    if (hasHdop)
        d.m_dHDOP = hdop;
    d.m_bAltitudeValid = hasAltitude;
    if (!hasAltitude)
    {
        d.m_dAltitude = 0.0;
        return true;
    }
    d.m_dAltitude = altitude - m_dAntennaHeight.load();
    ApplyGeoidCorrection(r, m_nGgaElevCorrect.load(), d.m_dAltitude);
    return true;
}

template <class Ch> bool CGPSReceiver::ProcessINGGA(const Ch* text, int length)
{
    CGPSData& d = m_GPSData;
    d.m_nQuality = 0;
    d.m_bNewPosition = true;
    BasicReader<Ch> r = MakeReader(text, length);
    double t = 0.0, timeOfDay = d.m_dTimeOfDay, latitude = 0.0, longitude = 0.0;
    const double antennaHeight = m_dAntennaHeight.load();
    double hdop = d.m_dHDOP, altitude = d.m_dAltitude + antennaHeight;
    int q = 0, sats = d.m_nSatsUsed;
    if (!r.Skip())
        return false;
    // The time is optional here: a missing or impossible one leaves the previous time. So are
    // the satellites, the HDOP and the height (the previous ones stay); an empty height may come
    // without its unit.
    if (r.Double(t))
        TimeOfDay(t, timeOfDay);
    if (!ReadCoordinate(r, latitude, "N") || !ReadCoordinate(r, longitude, "E") || !r.Int(q))
        return false;
    r.Int(sats);
    const bool hdopValid = r.Double(hdop);
    const Ch *b, *e;
    if (!r.Text(b, e))
        return false;
    const bool emptyHeight = b == e;
    double height = 0.0;
    if (!emptyHeight && gpsfields::ToDouble(b, e, height))
        altitude = height;
    if (!r.Text(b, e) || !(emptyHeight || BasicReader<Ch>::EqualsNoCase(b, e, "M")))
        return false;
    d.m_dTimeOfDay = timeOfDay;
    d.m_dLatitude = latitude;
    d.m_dLongitude = longitude;
    d.m_nQuality = MapFixQuality(q, true);
    d.m_nSatsUsed = sats;
    d.m_bHDOPValid = hdopValid;
    if (hdopValid)
        d.m_dHDOP = hdop;
    d.m_dAltitude = altitude - antennaHeight;
    ApplyGeoidCorrection(r, m_nGgaElevCorrect.load(), d.m_dAltitude);
    return true;
}

// The satellite's own entry, else the first free one, else the first one not used in the fix.
// A satellite usually has its entry already (the sentences repeat every second), so that search
// runs alone first and the table is walked for a place only for a new satellite.
bool CGPSReceiver::FindSatelliteSlot(int prn, int& index)
{
    const CGPSSatelliteData* table = m_GPSData.m_Satellites;
    for (int i = 0; i < CGPSData::MAX_SATELLITES; ++i)
        if (table[i].m_nPRN == prn)
        {
            index = i;
            return true;
        }
    // A new satellite takes a free entry, else one not used in the solution. Among those it first
    // takes one whose satellite has set (not in view any more): an entry reported in view in the
    // same cycle is taken only when nothing else is left, so that a table still holding satellites
    // of an earlier sky is not filled by each new satellite in turn overwriting the one before.
    int empty = -1, unused = -1, gone = -1;
    for (int i = 0; i < CGPSData::MAX_SATELLITES && empty < 0; ++i)
    {
        if (table[i].m_nPRN == 0)
            empty = i;
        else if (!table[i].m_bUsed)
        {
            if (unused < 0)
                unused = i;
            if (gone < 0 && !table[i].m_bInView)
                gone = i;
        }
    }
    index = empty >= 0 ? empty : gone >= 0 ? gone : unused;
    return index >= 0;
}

template <class Ch> bool CGPSReceiver::ProcessGSA(const Ch* text, int length)
{
    CGPSData& d = m_GPSData;
    BasicReader<Ch> r = MakeReader(text, length);
    r.Skip(3);
    for (auto& s : d.m_Satellites)
        s.m_bUsed = false;
    for (int i = 0; i < 12; ++i)
    {
        int prn, idx;
        if (!r.Int(prn) || !FindSatelliteSlot(prn, idx))
            continue;
        CGPSSatelliteData& s = d.m_Satellites[idx];
        s.m_nPRN = prn;
        s.m_bUsed = s.m_bInView = true;
        d.m_bNewSatellites = true;
    }
    r.Double(d.m_dPDOP);
    if (r.Double(d.m_dHDOP))
        d.m_bHDOPValid = true;
    r.Double(d.m_dVDOP);
    return true;
}

namespace
{
void AverageSnrOfUsed(CGPSData& d)
{
    int n = 0;
    double sum = 0;
    for (const auto& s : d.m_Satellites)
        if (s.m_bUsed)
        {
            ++n;
            sum += s.m_nSNR;
        }
    d.m_dAvgSNR = n ? sum / n : 0.0;
}
} // namespace

template <class Ch> bool CGPSReceiver::ProcessGSV(const Ch* text, int length)
{
    CGPSData& d = m_GPSData;
    d.m_bSatCycleDone = false;
    BasicReader<Ch> r = MakeReader(text, length);
    int n;
    if (!r.Skip() || !r.Int(m_nTotalGSV) || !r.Int(n))
        return false;
    if (n != m_nNextGSV && n != 1)
    {
        m_nNextGSV = 1;
        return false;
    }
    if (n == 1)
        for (auto& s : d.m_Satellites)
            s.m_bInView = false;
    m_nNextGSV = n + 1 > m_nTotalGSV ? 1 : n + 1;
    const bool last = n == m_nTotalGSV;
    if (!r.Int(d.m_nSatsInView))
        return false;
    for (int block = 0; block < 4; ++block)
    {
        CGPSSatelliteData scratch;
        int el = 0, az = 0, snr = 0;
        if (!r.Int(scratch.m_nPRN))
            break;
        // A satellite whose place is not known yet (elevation and azimuth empty) is passed over;
        // the blocks after it are read.
        const bool hasElevation = r.Int(el);
        const bool hasAzimuth = r.Int(az);
        // An empty SNR field (satellite not tracked) counts as 0.
        if (!r.Int(snr))
            snr = 0;
        if (!hasElevation || !hasAzimuth)
            continue;
        int idx;
        if (!FindSatelliteSlot(scratch.m_nPRN, idx))
            break;
        CGPSSatelliteData& s = d.m_Satellites[idx];
        const bool existing = s.m_nPRN == scratch.m_nPRN;
        s.m_dElevation = el * M_PI * (1.0 / 180.0);
        s.m_dAzimuth = az * M_PI * (1.0 / 180.0);
        s.m_nSNR = snr;
        s.m_nPRN = scratch.m_nPRN;
        if (!existing)
            s.m_bUsed = false;
        s.m_bInView = true;
        d.m_bNewSatellites = true;
    }
    AverageSnrOfUsed(d);
    if (last)
    {
        d.m_bSatCycleDone = true;
        return true;
    }
    return false;
}

template <class Ch> bool CGPSReceiver::ProcessVTG(const Ch* text, int length)
{
    CGPSData& d = m_GPSData;
    BasicReader<Ch> r = MakeReader(text, length);
    double course = 0.0, speed;
    bool hasCourse = false;
    const Ch *b, *e;
    // A receiver at rest may leave the course empty: the speed is still read and the previous
    // heading stays.
    if (!r.Skip() || !OptionalDouble(r, course, hasCourse) || !r.Text(b, e) ||
        (hasCourse && !BasicReader<Ch>::EqualsNoCase(b, e, "T")))
        return false;
    if (hasCourse)
    {
        double h = std::fmod((450.0 - course) * kDegToRad, 2 * M_PI);
        if (h < 0)
            h += 2 * M_PI;
        d.m_dHeading = h;
    }
    if (!r.Skip(4) || !r.Double(speed) || !r.Text(b, e) || !BasicReader<Ch>::EqualsNoCase(b, e, "K"))
        return false;
    d.m_dSpeed = speed * 0.2777777777777778;
    m_bComputeMotion = false;
    d.m_bNewMotion = true;
    return true;
}

// Used by the $PASHR satellite sentence as well.
void GpsAverageSnrOfUsed(CGPSData& d)
{
    AverageSnrOfUsed(d);
}

template <class Ch> bool CGPSReceiver::ParseNmea(GPSStringType type, const Ch* text, int length)
{
    switch (type)
    {
    case GPS_STRING_GGA:
    case GPS_STRING_INGGA:
        if (!(type == GPS_STRING_GGA ? ProcessGGA(text, length) : ProcessINGGA(text, length)))
            return false;
        if (m_GPSData.m_bNewPosition && m_bComputeMotion)
            m_SpeedEngine.Update(m_GPSData);
        return PostNewData(false);
    case GPS_STRING_GSA:
        if (!ProcessGSA(text, length))
            return false;
        m_bGSAReceived = true;
        return PostNewData(false);
    case GPS_STRING_GSV:
        if (!ProcessGSV(text, length))
            return false;
        m_bGSVReceived = true;
        return PostNewData(true);
    case GPS_STRING_VTG:
        return ProcessVTG(text, length) && PostNewData(false);
    default:
        return false;
    }
}

template bool CGPSReceiver::ParseNmea<char>(GPSStringType, const char*, int);
template bool CGPSReceiver::ParseNmea<wchar_t>(GPSStringType, const wchar_t*, int);
