// SiRF receivers (CSirf, and CHolux and CToughbookGPS01 with the same commands): NMEA input
// messages with checksums and the SiRF binary protocol for the differential source.
#pragma once

#include "gps/CGPSReceiver.h"

class CSirf : public CGPSReceiver
{
    DECLARE_DYNAMIC(CSirf)

public:
    enum
    {
        SIRF_GGA = 0,
        SIRF_GLL = 1,
        SIRF_GSA = 2,
        SIRF_GSV = 3,
        SIRF_RMC = 4,
        SIRF_VTG = 5
    };

    CString GetName() override { return L"SiRF"; }
    int GetDefaultBaudrate() override { return 4800; }
    bool ImplementsSetNmea() override { return true; }
    bool ImplementsResetAll() override { return true; }
    bool HasDGPSSupport() const override { return true; }
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
    bool ResetAll(bool wait) override;
    void SetDgpsMode(DgpsMode mode) override;

    void SetNmeaMsg(int message, bool on);
    static unsigned short CheckSum(const unsigned char* bytes, int length);
    bool SendBinaryMsg(const unsigned char* payload, int length);
    void SwitchToBinary();
    void SwitchToNmea();
    void SendDgpsSourceMsg(DgpsMode mode);

    // "$" + body + "*" + two-digit checksum + "\r\n".
    static CString WithNmeaChecksum(const CString& body);
};

class CHolux : public CSirf
{
    DECLARE_DYNAMIC(CHolux)

public:
    CString GetName() override { return L"Holux"; }
};

class CToughbookGPS01 : public CSirf
{
    DECLARE_DYNAMIC(CToughbookGPS01)

public:
    CString GetName() override { return L"Toughbook GPS01"; }
};
