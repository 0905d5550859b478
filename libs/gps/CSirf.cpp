/*
 * Builds and sends the receiver's commands in two forms. Text commands get a checksum from
 * WithNmeaChecksum and go out through Write; binary payloads are framed by SendBinaryMsg and go
 * straight to the port, with the open check left to the callers. SetDgpsMode joins both: it
 * switches to binary, sends the differential source, switches back to text and turns the default
 * sentences on again.
 */
#include "gps/CSirf.h"

#include "gps/GPSSupport.h"

IMPLEMENT_DYNAMIC(CSirf, CObject)
IMPLEMENT_DYNAMIC(CHolux, CObject)
IMPLEMENT_DYNAMIC(CToughbookGPS01, CObject)

CString CSirf::WithNmeaChecksum(const CString& body)
{
    unsigned x = 0;
    const wchar_t* s = body;
    // The checksum is the XOR of the characters after the leading "$", which the body must already
    // contain: "$AB" gives 0x41 ^ 0x42 = 3, so "$AB*03".
    for (int i = 1; i < body.GetLength(); ++i)
        x ^= static_cast<unsigned>(s[i]) & 0xFF;
    CString out;
    out.Format(L"%s*%02X\r\n", body.GetString(), x & 0xFF);
    return out;
}

void CSirf::SetNmeaMsg(int message, bool on)
{
    if (!PortOpen())
        return;
    CString body;
    // Turning on SIRF_GSV gives "$PSRF103,03,00,02,01"; turning it off changes the 02 to 00.
    body.Format(L"$PSRF103,%02d,00,%02d,01", message, on ? 2 : 0);
    Write(WithNmeaChecksum(body), 400);
}

void CSirf::SetDefaultNMEA()
{
    SetNmeaMsg(SIRF_GGA, true);
    SetNmeaMsg(SIRF_GSA, true);
    SetNmeaMsg(SIRF_VTG, true);
    SetNmeaMsg(SIRF_GSV, true);
    SetNmeaMsg(SIRF_RMC, false);
    SetNmeaMsg(SIRF_GLL, false);
}

void CSirf::SetGgaOnlyNMEA()
{
    SetNmeaMsg(SIRF_GGA, true);
    SetNmeaMsg(SIRF_GSA, false);
    SetNmeaMsg(SIRF_VTG, false);
    SetNmeaMsg(SIRF_GSV, false);
    SetNmeaMsg(SIRF_RMC, false);
    SetNmeaMsg(SIRF_GLL, false);
}

unsigned short CSirf::CheckSum(const unsigned char* bytes, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += bytes[i];
    return static_cast<unsigned short>(sum & 0x7FFF);
}

bool CSirf::SendBinaryMsg(const unsigned char* payload, int length)
{
    // The length must fit in 15 bits; an empty payload passes if its pointer is not null.
    if (payload == nullptr || length < 0 || length > 0x7FFF)
        return false;
    std::vector<BYTE> frame;
    frame.reserve(length + 8);
    frame.push_back(0xA0);
    frame.push_back(0xA2);
    // Length and checksum go high byte first. The frame adds 8 bytes to the payload, so 7 bytes
    // become 15.
    frame.push_back(static_cast<BYTE>(length >> 8));
    frame.push_back(static_cast<BYTE>(length & 0xFF));
    frame.insert(frame.end(), payload, payload + length);
    const unsigned short sum = CheckSum(payload, length);
    frame.push_back(static_cast<BYTE>(sum >> 8));
    frame.push_back(static_cast<BYTE>(sum & 0xFF));
    frame.push_back(0xB0);
    frame.push_back(0xB3);
    return m_Port.Write(frame.data(), static_cast<int>(frame.size()));
}

void CSirf::SwitchToBinary()
{
    if (!PortOpen())
        return;
    CString body;
    body.Format(L"$PSRF100,0,%0d,8,1,0", GetCurrentBaudrate());
    Write(WithNmeaChecksum(body), 3000);
}

void CSirf::SendDgpsSourceMsg(DgpsMode mode)
{
    if (!PortOpen())
        return;
    const unsigned char payload[7] = {
        133, static_cast<unsigned char>(mode == DGPS_MODE_WAAS ? 1 : 0), 0, 0, 0, 0, 0};
    SendBinaryMsg(payload, sizeof(payload));
    GpsSleep(3000);
}

void CSirf::SwitchToNmea()
{
    if (!PortOpen())
        return;
    unsigned char payload[24] = {129, 2};
    const int baud = GetCurrentBaudrate();
    // The rate fills the last two bytes, high byte first: 4800 is 0x12C0, so 0x12 and 0xC0.
    payload[22] = static_cast<unsigned char>((baud >> 8) & 0xFF);
    payload[23] = static_cast<unsigned char>(baud & 0xFF);
    SendBinaryMsg(payload, sizeof(payload));
    GpsSleep(3000);
}

void CSirf::SetDgpsMode(DgpsMode mode)
{
    if (!PortOpen())
        return;
    SwitchToBinary();
    SendDgpsSourceMsg(mode);
    SwitchToNmea();
    SetDefaultNMEA();
}

bool CSirf::ResetAll(bool)
{
    if (!Initialize() || !PortOpen())
        return false;
    SwitchToNmea();
    SetDefaultNMEA();
    return true;
}
