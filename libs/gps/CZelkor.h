// Zelkor Vundra receivers, driven by "$PMCAG" commands.
#pragma once

#include "gps/CGPSReceiver.h"

// Reports beacon, elevation mask and NMEA settings as supported, and overrides the matching
// setters to send the commands. It adds no fields, so its state is what CGPSReceiver holds.
class CZelkor : public CGPSReceiver
{
    DECLARE_DYNAMIC(CZelkor)

public:
    CString GetName() override { return L"Zelkor Vundra"; }
    bool ImplementsBeacon() override { return true; }
    bool ImplementsSetElevMask() override { return true; }
    bool ImplementsSetNmea() override { return true; }
    bool Initialize() override;
    void QuerySatElevMask() override;
    void QueryBeacon() override;
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate) override;
    void SetSatElevMask(int degrees) override;
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
};
