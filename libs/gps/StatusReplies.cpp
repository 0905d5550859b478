// Processors of the receivers' answers to configuration queries: beacon status and setting,
// parameter report lines, "$PSLIR", "$PMCAG", "$>JSHOW" reports, report texts and the ASCII
// logs of the MRV4180 TQ. Each fills the status part of the shared fix record.
#include "gps/CGPSReceiver.h"
#include "gps/GPSFields.h"

#include <cstring>

using gpsfields::Reader;

namespace
{
// The Reader gets a pointer to the text's own characters, so the text has to stay alive and
// unchanged while the reader is in use.
Reader MakeReader(const CString& text, wchar_t d1, wchar_t d2)
{
    return Reader(static_cast<const wchar_t*>(text), text.GetLength(), d1, d2);
}

bool StartsWith(const wchar_t* b, const wchar_t* e, const wchar_t* prefix)
{
    const std::size_t n = std::wcslen(prefix);
    // The length is compared first, so that wmemcmp does not read past e. Only the beginning has
    // to match: "ON*5A" starts with "ON".
    return static_cast<std::size_t>(e - b) >= n && std::wmemcmp(b, prefix, n) == 0;
}

// Stores a report text as one-byte characters: at most 79, then a zero.
void StoreMessage(CGPSStatusData& st, const CString& text)
{
    const wchar_t* s = text;
    const int n = text.GetLength() < 79 ? text.GetLength() : 79;
    // Only the low byte of each character is kept: U+0041 stays 'A', while U+20AC becomes 0xAC.
    for (int i = 0; i < n; ++i)
        st.m_szMessage[i] = static_cast<char>(s[i] & 0xFF);
    // A text of 100 characters fills places 0 to 78 and the zero goes to 79. After a shorter text,
    // old characters may remain behind the zero.
    st.m_szMessage[n] = 0;
    st.m_bMessageValid = true;
    st.m_bChanged = true;
}
} // namespace

// Writes out only on success. A text of exactly 2147483647 is refused like one beyond the range,
// while 2147483646 passes.
bool GpsParseInt(const CString& text, int& out)
{
    const wchar_t* s = text;
    int v;
    // The saturated values of the conversion count as overflow.
    if (!gpsfields::ToInt(s, s + text.GetLength(), v) || v == 2147483647 || v == -2147483647 - 1)
        return false;
    out = v;
    return true;
}

// On success left is the number of characters behind the number: 4 used of 10 leaves 6. On failure
// out and left are not written.
bool GpsParseDouble(const CString& text, double& out, int& left)
{
    const wchar_t* s = text;
    double v;
    int used = 0;
    if (!gpsfields::ToDouble(s, s + text.GetLength(), v, &used))
        return false;
    // The limits are the largest finite double, so this refuses infinities. A NaN fails both
    // comparisons and passes; ElevationMask stops it for its callers.
    if (v > 1.7976931348623157e308 || v < -1.7976931348623157e308)
        return false;
    out = v;
    left = text.GetLength() - used;
    return true;
}

// Tests the beginning of the text, in capitals only. Any other text sets the state to unknown and
// fails, which makes ProcessPARPRTA reject its line.
bool CGPSReceiver::GetNmeaMsgStatus(const CString& text, NmeaMsgStatus& status)
{
    const wchar_t* s = text;
    const wchar_t* e = s + text.GetLength();
    if (StartsWith(s, e, L"ON"))
        status = NMEA_MSG_ON;
    else if (StartsWith(s, e, L"OFF"))
        status = NMEA_MSG_OFF;
    else
    {
        status = NMEA_MSG_UNKNOWN;
        return false;
    }
    return true;
}

// A missing key is not an error: the state becomes unknown and the result is true. With the key
// "GGA:", "GGA:1" gives on and "GGA:0" off; an unreadable number fails and leaves the state alone.
bool CGPSReceiver::GetNmeaMsgStatus(const CString& text, NmeaMsgStatus& status, const CString& key)
{
    const int at = text.Find(key);
    if (at < 0)
    {
        status = NMEA_MSG_UNKNOWN;
        return true;
    }
    double v;
    int left;
    if (!GpsParseDouble(text.Mid(at + key.GetLength()), v, left))
        return false;
    status = v > 0 ? NMEA_MSG_ON : NMEA_MSG_OFF;
    return true;
}

bool CGPSReceiver::ProcessCRMSS(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    Reader r = MakeReader(text, L',', L'*');
    // Skip passes over the sentence name, and the values are then read in field order straight
    // into the shared record. A reply that breaks off keeps the values already read, but the flags
    // below are not set.
    if (!r.Skip() || !r.Int(st.m_nBeaconStrength) || !r.Int(st.m_nBeaconSNR) ||
        !r.Double(st.m_dBeaconFrequency) || !r.Int(st.m_nBeaconBitRate))
        return false;
    st.m_bBeaconValid = true;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessCRMSK(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    Reader r = MakeReader(text, L',', L'*');
    const wchar_t *b, *e;
    // The mode letter is the third field, behind the name and one more field.
    if (r.Skip(2) && r.Text(b, e))
    {
        if (Reader::Equals(b, e, L"A"))
            st.m_bBeaconAuto = true;
        else if (Reader::Equals(b, e, L"M"))
            st.m_bBeaconAuto = false;
    }
    st.m_bBeaconModeValid = true;
    st.m_bChanged = true;
    return true;
}

// With ':' and ' ' as separators, "PEM:10 SAV:Y" splits so that "PEM" is skipped and 10 is read as
// the mask. A line without SAV:Y or SAV:N is rejected after the mask was stored, with no flag set.
bool CGPSReceiver::ProcessPARPEM(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    Reader r = MakeReader(text, L':', L' ');
    if (!r.Skip() || !r.Int(st.m_nElevMask))
        return false;
    if (text.Find(L"SAV:Y") >= 0)
        st.m_bSaved = true;
    else if (text.Find(L"SAV:N") >= 0)
        st.m_bSaved = false;
    else
        return false;
    st.m_bElevMaskValid = true;
    st.m_bPemFlag = true;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessPARPMD(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    // Each row fills exactly one of the two pointers, and that choice decides below between the
    // integer and the decimal conversion.
    struct Key
    {
        const wchar_t* key;
        int* i;
        double* d;
    } keys[] = {{L"PMD:", &st.m_nPosMode, nullptr},
                {L"ALT:", nullptr, &st.m_dFixedAltitude},
                {L"PDP:", &st.m_nPDOPMask, nullptr},
                {L"HDP:", &st.m_nHDOPMask, nullptr},
                {L"VDP:", &st.m_nVDOPMask, nullptr}};
    for (const Key& k : keys)
    {
        const int at = text.Find(k.key);
        if (at < 0)
            return false;
        // Every key is 4 characters long, so the number starts at at + 4; a longer key in the
        // table would need this offset changed.
        const CString rest = text.Mid(at + 4);
        int left;
        if (k.i ? !GpsParseInt(rest, *k.i) : !GpsParseDouble(rest, *k.d, left))
            return false;
    }
    st.m_bPosModeValid = true;
    st.m_bChanged = true;
    return true;
}

// Reports the new period through m_bChanged alone; unlike most processors here it sets no flag of
// its own for a valid value.
bool CGPSReceiver::ProcessPARPER(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const int at = text.Find(L"PER:");
    int left;
    if (at < 0 || !GpsParseDouble(text.Mid(at + 4), st.m_dOutputPeriod, left))
        return false;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessPARPRTA(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    // Changes the caller's string, and has to come before MakeReader, which takes a pointer to the
    // characters.
    text.Replace(L"  ", L" ");
    Reader r = MakeReader(text, L' ', L' ');
    // Token numbers and the states they give.
    const struct
    {
        int token;
        int state;
    } map[] = {{5, NMEA_STATUS_GLL},  {7, NMEA_STATUS_GGA},  {8, NMEA_STATUS_VTG},
               {11, NMEA_STATUS_GSA}, {12, NMEA_STATUS_SAT}, {16, NMEA_STATUS_ZDA}};
    int token = 0;
    for (const auto& m : map)
    {
        const wchar_t *b = nullptr, *e = nullptr;
        // The reader only moves forward, so the map must be in rising token order. After GLL at
        // token 5, this loop reads tokens 6 and 7 and keeps the seventh for GGA. A row out of
        // order would read nothing and leave b and e null.
        while (token < m.token)
        {
            if (!r.Text(b, e))
                return false;
            ++token;
        }
        if (!GetNmeaMsgStatus(CString(b, static_cast<int>(e - b)), st.m_NmeaStatus[m.state]))
            return false;
    }
    st.m_bNmeaValid = true;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessPSLIRParNmea(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const struct
    {
        const wchar_t* key;
        int state;
    } keys[] = {{L"GGA:", NMEA_STATUS_GGA}, {L"GSA:", NMEA_STATUS_GSA}, {L"ZDA:", NMEA_STATUS_ZDA},
                {L"GLL:", NMEA_STATUS_GLL}, {L"VTG:", NMEA_STATUS_VTG}, {L"GSV:", NMEA_STATUS_GSV}};
    // A message the reply does not name becomes unknown instead of failing the reply; only an
    // unreadable number behind a key does that.
    for (const auto& k : keys)
        if (!GetNmeaMsgStatus(text, st.m_NmeaStatus[k.state], CString(k.key)))
            return false;
    st.m_bNmeaValid = true;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessPSLIRParMode(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const int at = text.Find(L"ELM:");
    // GpsParseInt writes only on success, so a number it refuses leaves the old mask and the flags
    // as they were.
    if (at >= 0 && !GpsParseInt(text.Mid(at + 4), st.m_nElevMask))
        return false;
    st.m_bElevMaskValid = true;
    st.m_bChanged = true;
    return true;
}

namespace
{
// An elevation mask in whole degrees (cut toward zero) from a reply's number; false for a number
// beyond the range of an int, or not a number, which no receiver sends and which no conversion
// could take.
bool ElevationMask(double v, int& mask)
{
    // The bounds are one beyond the int range because the cut toward zero brings -2147483648.9
    // back to -2147483648. Written as a negation, the test also refuses NaN, for which both
    // comparisons are false.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return false;
    mask = static_cast<int>(v);
    return true;
}
} // namespace

bool CGPSReceiver::ProcessPMCAG(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    Reader r = MakeReader(text, L',', L',');
    const wchar_t *b, *e;
    if (!r.Skip() || !r.Text(b, e) || !Reader::Equals(b, e, L"908"))
        return false;
    double v;
    // Behind the name and "908" four fields are passed over, so the mask is the seventh. It is
    // read as a decimal and cut: 7.5 gives 7.
    if (!r.Skip(4) || !r.Double(v) || !ElevationMask(v, st.m_nElevMask))
        return false;
    st.m_bElevMaskValid = true;
    st.m_bChanged = true;
    return true;
}

// The second field selects the branch and the third holds the value. An unlisted second field
// fails without marking the record changed.
bool CGPSReceiver::ProcessJSHOW(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    Reader r = MakeReader(text, L',', L',');
    const wchar_t *kb, *ke, *b, *e;
    if (!r.Skip() || !r.Text(kb, ke) || !r.Text(b, e))
        return false;
    // GpsParseInt and GpsParseDouble take a CString, so the field is copied out of the text for
    // them.
    const CString field(b, static_cast<int>(e - b));
    if (Reader::Equals(kb, ke, L"DIFF"))
    {
        st.m_bDgpsModeValid = true;
        // Only the beginning of the value counts, and a value not listed gives DGPS_MODE_NONE
        // rather than a failure.
        st.m_nDgpsMode = StartsWith(b, e, L"BEACON")  ? DGPS_MODE_BEACON
                         : StartsWith(b, e, L"LBAND") ? DGPS_MODE_OMNISTAR
                         : StartsWith(b, e, L"WAAS")  ? DGPS_MODE_WAAS
                                                      : DGPS_MODE_NONE;
    }
    else if (Reader::Equals(kb, ke, L"ASC"))
    {
        st.m_bNmeaValid = true;
        const struct
        {
            const wchar_t* name;
            int state;
        } names[] = {{L"GPGGA", NMEA_STATUS_GGA}, {L"GPGSA", NMEA_STATUS_GSA}, {L"GPZDA", NMEA_STATUS_ZDA},
                     {L"GPGLL", NMEA_STATUS_GLL}, {L"GPVTG", NMEA_STATUS_VTG}, {L"GPGSV", NMEA_STATUS_GSV}};
        bool found = false;
        for (const auto& n : names)
            if (e - b >= 5 && std::wmemcmp(b, n.name, 5) == 0)
            {
                // A report only switches its one message on. The other states stay as they were,
                // unlike in ProcessLOGLIST, which sets its whole table.
                st.m_NmeaStatus[n.state] = NMEA_MSG_ON;
                found = true;
                break;
            }
        if (!found)
        {
            st.m_bNmeaValid = false;
            return false;
        }
    }
    else if (Reader::Equals(kb, ke, L"MASK"))
    {
        if (!GpsParseInt(field, st.m_nElevMask))
            return false;
        st.m_bElevMaskValid = true;
    }
    else if (Reader::Equals(kb, ke, L"FREQ"))
    {
        double v;
        int left;
        if (!GpsParseDouble(field, v, left))
            return false;
        // A frequency of zero gives mode 1, any other number mode 2.
        st.m_nLbandMode = v == 0 ? 1 : 2;
    }
    else
        return false;
    st.m_bChanged = true;
    return true;
}

bool CGPSReceiver::ProcessJiOrJgeoOrRd1(CString& text)
{
    StoreMessage(m_GPSData.m_Status, text);
    return true;
}

bool CGPSReceiver::ProcessLOGLIST(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const struct
    {
        const wchar_t* name;
        int state;
    } names[] = {{L"GPGGA", NMEA_STATUS_GGA}, {L"GPGSA", NMEA_STATUS_GSA}, {L"GPZDA", NMEA_STATUS_ZDA},
                 {L"GPGLL", NMEA_STATUS_GLL}, {L"GPVTG", NMEA_STATUS_VTG}, {L"GPSAT", NMEA_STATUS_SAT},
                 {L"GPGSV", NMEA_STATUS_GSV}};
    // The reply is taken as the full list: a name found anywhere in it means on, and its absence
    // means off, not unknown.
    for (const auto& n : names)
        st.m_NmeaStatus[n.state] = text.Find(n.name) >= 0 ? NMEA_MSG_ON : NMEA_MSG_OFF;
    st.m_bNmeaValid = true;
    st.m_bChanged = true;
    return true;
}

// Accepts the reply without reading it; the status record and its changed flag stay untouched.
bool CGPSReceiver::ProcessRXCONFIG(CString& /*text*/)
{
    return true;
}

bool CGPSReceiver::ProcessECUTOFF(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const int semi = text.Find(L';');
    if (semi < 0 || text.Find(L'*', semi + 1) < 0)
        return false;
    double v;
    int left;
    // Mid runs to the end of the text, so the "*" and what follows are still behind the number;
    // the count in left is ignored.
    if (!GpsParseDouble(text.Mid(semi + 1), v, left) || !ElevationMask(v, st.m_nElevMask))
        return false;
    st.m_bElevMaskValid = true;
    st.m_bChanged = true;
    return true;
}

namespace
{
// The data of an ASCII log from just after ";" up to and including the "*" that follows.
CString LogData(const CString& text)
{
    const int semi = text.Find(L';');
    if (semi < 0)
        return CString();
    const int star = text.Find(L'*', semi + 1);
    if (star < 0)
        return text.Mid(semi + 1);
    // With ";" at 10 and "*" at 15 this takes 5 characters from 11 to 15, the star included.
    return text.Mid(semi + 1, star - semi);
}

// The first data field of an ASCII log with its comma ("" when there is none).
CString LogField(const CString& text, int index)
{
    // The index counts from 0. In "X;ENABLE,AUTO,5*" index 1 starts at 9, finds its comma at 13
    // and returns "AUTO,". A last field with no comma behind it gives "", so callers compare with
    // the comma included.
    const int semi = text.Find(L';');
    if (semi < 0)
        return CString();
    int start = semi + 1;
    for (int i = 0; i < index; ++i)
    {
        const int c = text.Find(L',', start);
        if (c < 0)
            return CString();
        start = c + 1;
    }
    const int c = text.Find(L',', start);
    return c < 0 ? CString() : text.Mid(start, c - start + 1);
}
} // namespace

bool CGPSReceiver::ProcessOMNIINFO(CString& text)
{
    // The tag tells the stored texts apart. It takes 7 of the 79 characters, which leaves 72 for
    // the data.
    StoreMessage(m_GPSData.m_Status, CString(L"$OMNII,") + LogData(text));
    return true;
}

bool CGPSReceiver::ProcessOMNISTAT(CString& text)
{
    StoreMessage(m_GPSData.m_Status, CString(L"$OMNIS,") + LogData(text));
    return true;
}

bool CGPSReceiver::ProcessWAAS1(CString& text)
{
    StoreMessage(m_GPSData.m_Status, CString(L"$WAAS1,") + LogData(text));
    return true;
}

// Keeps the first five data fields with their commas. In ";a,b,c,d,e,f" pos ends at 11, so 10
// characters from 1 are taken: "a,b,c,d,e,". With fewer than five commas only the tag is stored.
bool CGPSReceiver::ProcessOMNIHPPOS(CString& text)
{
    CString data;
    const int semi = text.Find(L';');
    if (semi >= 0)
    {
        int pos = semi + 1;
        int commas = 0;
        while (commas < 5)
        {
            const int c = text.Find(L',', pos);
            if (c < 0)
                break;
            ++commas;
            pos = c + 1;
        }
        if (commas == 5)
            data = text.Mid(semi + 1, pos - semi - 1);
    }
    StoreMessage(m_GPSData.m_Status, CString(L"$OMNIP,") + data);
    return true;
}

bool CGPSReceiver::ProcessRTKSOURCE(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const CString f = LogField(text, 0);
    // Another source leaves the mode and its flag as they were, yet the reply still counts as
    // processed.
    if (f == L"OMNISTAR," || f == L"AUTO,")
    {
        st.m_nDgpsMode = f == L"AUTO," ? DGPS_MODE_BEACON : DGPS_MODE_OMNISTAR;
        st.m_bDgpsModeValid = true;
        st.m_bChanged = true;
    }
    return true;
}

bool CGPSReceiver::ProcessSBASCONTROL(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    // Both fields must match. A reply with other values does not take back a WAAS mode set
    // earlier.
    if (LogField(text, 0) == L"ENABLE," && LogField(text, 1) == L"AUTO,")
    {
        st.m_nDgpsMode = DGPS_MODE_WAAS;
        st.m_bDgpsModeValid = true;
        st.m_bChanged = true;
    }
    return true;
}

bool CGPSReceiver::ProcessPSRDIFFSOURCE(CString& text)
{
    CGPSStatusData& st = m_GPSData.m_Status;
    const CString f = LogField(text, 0);
    if (f == L"OMNISTAR," || f == L"CDGPS,")
    {
        // "OMNISTAR" gives the VBS mode here but DGPS_MODE_OMNISTAR in ProcessRTKSOURCE. Both
        // write the same m_nDgpsMode, so the reply processed last decides.
        st.m_nDgpsMode = f == L"CDGPS," ? DGPS_MODE_CDGPS : DGPS_MODE_OMNISTAR_VBS;
        st.m_bDgpsModeValid = true;
        st.m_bChanged = true;
    }
    return true;
}
