// Decoding of binary receiver messages: the Ashtech "$PASHR" PBN (position), MBN and MCA (raw
// measurement) and SNV (ephemeris) messages, and the "$BIN" and AA 44 12 frames that are handed
// to the program as 16-bit words.
#include "gps/CGPSReceiver.h"
#include "gps/GPSSupport.h"

#include <cmath>
#include <cstring>

// Turns raw receiver bytes into position, measurement and ephemeris records, or into 16-bit words
// for the rest of the program. The $PASHR decoders read big-endian fields at fixed offsets and
// accept a message only if its checksum matches; the two word-based handlers read low byte first
// from m_GPSMessageRaw, which AttachRawData can fill. Decoded results go to m_GPSDataRaw or
// m_GPSEphemeris, and word messages to m_BinaryMessage before they are posted. The $PASHR decoders
// receive no length, so the caller must supply a complete body. The interval below controls how
// often ProcessBIN repeats its request to the receiver.
std::atomic<double> g_dVundra3RawInterval{0.2};

namespace
{
// Big-endian readers of the Ashtech messages.
std::uint16_t U16(const BYTE* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::int32_t I32(const BYTE* p)
{
    // The shifts are done unsigned because moving a set top bit into a signed int could overflow.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) |
                                     (static_cast<std::uint32_t>(p[1]) << 16) |
                                     (static_cast<std::uint32_t>(p[2]) << 8) | p[3]);
}
float F32(const BYTE* p)
{
    const std::uint32_t u = static_cast<std::uint32_t>(I32(p));
    float f;
    // Copying the bits avoids reading the integer through a float pointer, which the aliasing
    // rules forbid.
    std::memcpy(&f, &u, 4);
    return f;
}
double F64(const BYTE* p)
{
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u = (u << 8) | p[i];
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Sum of `words` big-endian 16-bit words, modulo 65536.
std::uint16_t AshtechChecksum(const BYTE* p, int words)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < words; ++i)
        sum += U16(p + 2 * i);
    return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Closed-form conversion from earth-centred coordinates to latitude and longitude in radians and
// height in metres, with no iteration. a and b are the ellipsoid's half axes and f its flattening.
// theta is an auxiliary angle that makes the single latitude step accurate.
void EcefToGeodetic(double x, double y, double z, double& lat, double& lon, double& h)
{
    const double a = 6378137.0, b = 6356752.31414, f = 0.003352810681238051;
    const double p = std::sqrt(x * x + y * y);
    const double theta = std::atan(z * a / (p * b));
    const double st = std::sin(theta), ct = std::cos(theta);
    lat = std::atan((z + 42841.31172438066 * st * st * st) / (p - 42697.67291683291 * ct * ct * ct));
    // The half-angle form covers all quadrants without a case split: x = 0, y = 1 gives p = 1 and
    // 2 * atan(1), a quarter turn.
    lon = 2 * std::atan(y / (p + x));
    const double e2 = (2 - f) * f;
    const double sl = std::sin(lat);
    const double n = a / std::sqrt(1 - e2 * sl * sl);
    h = p / std::cos(lat) - n;
}
} // namespace

bool CGPSReceiver::ProcessPASHR_PBN(const BYTE* body)
{
    if (body == nullptr)
        return false;
    // 27 words cover bytes 0 to 53; the transmitted sum follows at 54, so the body must hold 56
    // bytes.
    const std::uint16_t sum = AshtechChecksum(body, 27);
    const double rcvTime = I32(body) * 0.001;
    const double x = F64(body + 8), y = F64(body + 16), z = F64(body + 24);
    const double clockOffset = F32(body + 32);
    const double clockDrift = F32(body + 48);
    CGPSDataRaw& raw = m_GPSDataRaw;
    // Cleared before the checksum test and set again only after all fields are stored. A bad
    // message therefore also invalidates the previous position.
    raw.m_bPositionValid = false;
    if (sum != U16(body + 54))
    {
        raw.Clear();
        return false;
    }
    double lat, lon, h;
    EcefToGeodetic(x, y, z, lat, lon, h);
    // The factor is 180 / pi, radians to degrees.
    raw.m_dLatitude = lat * 57.29577951308232;
    raw.m_dLongitude = lon * 57.29577951308232;
    raw.m_dHeight = h;
    raw.m_dEpochTime = rcvTime;
    // The factor is one over the speed of light in m/s, so an offset in metres becomes seconds:
    // about 299.8 m is one microsecond.
    raw.m_dCorrectedTime = rcvTime - clockOffset * 3.3356409519815204e-9;
    raw.m_dClockOffset = clockOffset;
    raw.m_dClockDrift = clockDrift;
    raw.m_bPositionValid = true;
    return true;
}

bool CGPSReceiver::ProcessPASHR_MBN(const BYTE* body)
{
    if (body == nullptr)
        return false;
    DataRecord_G12_MBN rec{};
    rec.nRequestedLeft = body[0];
    rec.nLeft = body[1];
    rec.nSvPrn = static_cast<std::int8_t>(body[2]);
    rec.nReserved = body[3];
    rec.lTimeTag = I32(body + 4);
    std::memcpy(rec.cElevation, body + 8, 4);
    // Takes the complement of the transmitted time and brings values outside -1 to 1 back by whole
    // units. A transmitted 2.3 gives -1.3, then -1.3 + 1 + 1 = 0.7; a transmitted -0.3 gives 1.3,
    // then 0.3. Values from -1 to 1 stay as they are.
    double x = 1.0 - F64(body + 12);
    if (x < -1)
        x = x + std::trunc(std::fabs(x)) + 1;
    else if (x > 1)
        x = x - std::trunc(std::fabs(x));
    rec.dCodeTime = x;
    rec.lDoppler = I32(body + 20);
    rec.dCarrierPhase = F64(body + 24);
    rec.nChecksum = U16(body + 40);
    // The sum covers the 40 bytes before the checksum word. Bytes 0 and 9 must also hold the
    // expected values, and all this is tested before m_GPSDataRaw is touched.
    if (AshtechChecksum(body, 20) != rec.nChecksum || body[0] != 1 || body[9] != 24)
        return false;
    // No records left to come means this one ends the epoch. The flag is updated even if
    // AddSatelliteData then refuses the record.
    m_GPSDataRaw.m_bEpochComplete = body[1] == 0;
    return m_GPSDataRaw.AddSatelliteData(rec);
}

bool CGPSReceiver::ProcessPASHR_MCA(const BYTE* body)
{
    if (body == nullptr)
        return false;
    // This message uses an 8-bit XOR over its first 36 bytes instead of the word sum, with the
    // result in byte 36.
    BYTE sum = 0;
    for (int i = 0; i < 36; ++i)
        sum ^= body[i];
    if (sum != body[36])
        return false;
    DataRecord_G12_MCA rec{};
    rec.nSequenceTag = U16(body);
    rec.nLeft = body[2];
    rec.nSvPrn = body[3];
    rec.nElevation = body[4];
    rec.nAzimuth = body[5];
    rec.nChannel = body[6];
    rec.nWarning = body[7];
    rec.nGoodBad = body[8];
    rec.nPolarityKnown = body[9];
    rec.nSignalToNoise = body[10];
    rec.nPhaseQuality = body[11];
    rec.dCarrierPhase = F64(body + 12);
    // Stored as transmitted, without the complement and wrapping used for MBN.
    rec.dCodeTime = F64(body + 20);
    rec.lDoppler = I32(body + 28);
    rec.lSmoothing = I32(body + 32);
    rec.nChecksum = body[36];
    m_GPSDataRaw.m_bEpochComplete = rec.nLeft == 0;
    return m_GPSDataRaw.AddSatelliteData(rec);
}

bool CGPSReceiver::ProcessPASHR_SNV(const BYTE* body)
{
    if (body == nullptr)
        return false;
    // Decoded into a scratch record; the ephemeris is replaced only when the checksum holds.
    CGPSDataEphemeris e;
    const BYTE* p = body;
    e.m_nWeek = static_cast<std::int16_t>(U16(p));
    e.m_lTow = I32(p + 2);
    e.m_dTgd = F32(p + 6);
    e.m_lIodc = I32(p + 10);
    e.m_lToc = I32(p + 14);
    e.m_dAf2 = F32(p + 18);
    e.m_dAf1 = F32(p + 22);
    e.m_dAf0 = F32(p + 26);
    e.m_lIode = I32(p + 30);
    e.m_dDeltaN = F32(p + 34);
    e.m_dM0 = F64(p + 38);
    e.m_dE = F64(p + 46);
    e.m_dRootA = F64(p + 54);
    e.m_lToe = I32(p + 62);
    e.m_dCic = F32(p + 66);
    e.m_dCrc = F32(p + 70);
    e.m_dCis = F32(p + 74);
    e.m_dCrs = F32(p + 78);
    e.m_dCuc = F32(p + 82);
    e.m_dCus = F32(p + 86);
    e.m_dOmega0 = F64(p + 90);
    e.m_dOmega = F64(p + 98);
    e.m_dI0 = F64(p + 106);
    e.m_dOmegaDot = F32(p + 114);
    e.m_dIdot = F32(p + 118);
    // The message numbers satellites from zero, so a transmitted 0 is stored as PRN 1.
    e.m_nPRN = static_cast<std::int16_t>(p[128] + 1);
    // 65 words cover bytes 0 to 129, so the body must hold 132 bytes including the sum.
    if (AshtechChecksum(body, 65) != U16(body + 130))
        return false;
    // Stored before posting, so the member already holds the new ephemeris when PostEphemerisInfo
    // runs.
    m_GPSEphemeris = e;
    PostEphemerisInfo();
    return true;
}

bool CGPSReceiver::ProcessBIN()
{
    int n = 0;
    const BYTE* msg = m_GPSMessageRaw.GetMessageBin(n);
    if (msg == nullptr || n <= 0)
        return false;
    BYTE header[8] = {};
    // Copies at most 8 bytes into a zeroed header. A shorter message cannot pass the length test
    // below, since total is at least 12.
    std::memcpy(header, msg, n < 8 ? n : 8);
    m_BinaryMessage.clear();
    const int dataLen = header[6] | (header[7] << 8);
    const int total = dataLen + 12;
    // An odd total is rounded down: 3 data bytes make 15, for which 14 bytes are enough and 7
    // words are built.
    if (n < (total & ~1))
        return false;
    const int words = total / 2;
    // Words beyond the framed bytes (an odd total) stay zero.
    m_BinaryMessage.assign(words, 0);
    for (int i = 0; i < words; ++i)
    {
        const int o = 2 * i;
        const BYTE lo = o < n ? msg[o] : 0;
        const BYTE hi = o + 1 < n ? msg[o + 1] : 0;
        m_BinaryMessage[i] = static_cast<WORD>(lo | (hi << 8));
    }
    PostBinaryMessage();
    ++m_nBinaryMessages;
    const double interval = g_dVundra3RawInterval.load();
    // Number of messages in about three seconds: 15 at 0.2, 3 at 1. An interval of zero or less,
    // or above 3, gives 0, which switches the repeat off and avoids a modulo by zero.
    const int k = interval > 0 ? static_cast<int>(3.0 / interval) : 0;
    if (k > 0 && m_nBinaryMessages % k == 0)
    {
        // The exact comparison works for the default because both sides are the same literal.
        // Every other interval requests the rate of 1.
        m_Port.WriteString(interval == 0.2 ? CString(L"$JBIN,95,0.2\r\n") : CString(L"$JBIN,95,1\r\n"));
        GpsSleep(200);
    }
    return true;
}

bool CGPSReceiver::ProcessVundra4BIN()
{
    int n = 0;
    const BYTE* msg = m_GPSMessageRaw.GetMessageBin(n);
    if (msg == nullptr || n <= 0)
        return false;
    // Uses the stored length as it is, with no header check. An odd last byte is dropped, so 7
    // bytes give 3 words. Unlike ProcessBIN, it neither counts the message nor sends a command.
    const int words = n / 2;
    m_BinaryMessage.assign(words, 0);
    for (int i = 0; i < words; ++i)
        m_BinaryMessage[i] = static_cast<WORD>(msg[2 * i] | (msg[2 * i + 1] << 8));
    PostBinaryMessage();
    return true;
}

bool CGPSReceiver::AttachRawData(const BYTE* bytes, int length)
{
    if (bytes == nullptr || length < 1)
    {
        // Empty input also discards the message held so far, so later decoding cannot pick up old
        // bytes.
        m_GPSMessageRaw.Clear();
        return false;
    }
    return m_GPSMessageRaw.Set(bytes, length, length);
}
