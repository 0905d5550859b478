// Zelkor Vundra3 receivers ("$J..." commands, "$BIN" raw output), and the CSI MAX, which takes
// the same commands.
#pragma once

#include "gps/CGPSReceiver.h"

// Presents the receivers' abilities to the program and routes its requests to the command methods.
// The class has no fields of its own; the raw-data interval it depends on is a global used in the
// source file. CCSImax inherits all of the behaviour and changes only the name.
class CZelkorVundra3 : public CGPSReceiver
{
    DECLARE_DYNAMIC(CZelkorVundra3)

public:
    CString GetName() override { return L"Zelkor Vundra3"; }
    bool HasRawData() override { return true; }
    bool ImplementsQueryNmea() override { return true; }
    bool ImplementsBeacon() override { return true; }
    bool ImplementsSetElevMask() override { return true; }
    bool ImplementsSetNmea() override { return true; }
    bool HasDGPSSupport() const override { return true; }
    bool EnablePostProcessing(bool on) override;
    bool SetRawDataOutputInterval(double seconds) override;
    bool Initialize() override;
    // This query and the next two send the same command, so calling all three sends "$JSHOW" three
    // times.
    void QueryNmeaActive() override { QueryJSHOW(); }
    void QuerySatElevMask() override { QueryJSHOW(); }
    void QueryDgpsMode() override { QueryJSHOW(); }
    void QueryBeacon() override;
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate) override;
    void SetSatElevMask(int degrees) override;
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
    void SetDgpsMode(DgpsMode mode) override;
    void QueryOmniStar() override;
    void DgpsStatusMsg(bool on) override;
    void QueryLbandSatellites() override;
    void SetLbandFrequency(double mhz, int bitRate) override;

    void QueryJSHOW();
    // intervalCode 5 means 0.2; other codes mean 1.
    void SetRawDataOutput(bool on, int intervalCode);

private:
    void BinaryOnAgain();
};

// Kept as a separate class so that the receiver table can create it under its own name, which
// GetName repeats.
class CCSImax : public CZelkorVundra3
{
    DECLARE_DYNAMIC(CCSImax)

public:
    CString GetName() override { return L"CSI - MAX"; }
};
