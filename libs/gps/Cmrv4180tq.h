// The Zelkor MRV4180 TQ: a dual-frequency receiver with an L-band channel, driven by plain
// command words ("LOG", "UNLOG", "SAVECONFIG", ...) and answering with ASCII logs.
#pragma once

#include "gps/CGPSReceiver.h"

class Cmrv4180tq : public CGPSReceiver
{
    DECLARE_DYNAMIC(Cmrv4180tq)

public:
    Cmrv4180tq();

    CString GetName() override { return L"MRV4180 TQ"; }
    bool HasRawData() override { return true; }
    bool ImplementsQueryNmea() override { return true; }
    bool ImplementsSetElevMask() override { return true; }
    bool ImplementsSetNmea() override { return true; }
    bool ImplementsResetAll() override { return true; }
    bool HasDGPSSupport() const override { return true; }
    bool EnablePostProcessing(bool on) override;
    bool SetRawDataOutputInterval(double seconds) override;
    bool Initialize() override;
    void QueryNmeaActive() override;
    void QueryGpsSettings() override { QuerySatElevMask(); }
    void QueryBeacon() override;
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate) override;
    void QuerySatElevMask() override;
    void SetSatElevMask(int degrees) override;
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
    bool ResetAll(bool wait) override;
    void QueryDgpsMode() override;
    void SetDgpsMode(DgpsMode mode) override;
    void QueryOmniStar() override;
    // This board has no DGPS status message to switch: the request is answered by doing nothing.
    void DgpsStatusMsg(bool) override {}
    void QueryLbandSatellites() override { QueryOmniStar(); }
    void SetLbandFrequency(double mhz, int bitRate) override;
    void SendCorrection() override;
    void ChangeCDGPS_Freq(double mhz) override;
    void QueryWAAS() override;

    void SetRawDataOutput(bool on, int intervalSeconds);

    bool m_bRawOutput = false;
    int m_nRawInterval = 0;

private:
    // "LOG "/"UNLOG " + port name + clause.
    void Log(const wchar_t* verb, const wchar_t* port, const wchar_t* clause, int pauseMs);
    void Port2Query(const wchar_t* clause) { Log(L"LOG ", L"COM2", clause, 100); }
    void ForgetDgpsMode();
};
