// Starlink receivers ("$PSLIS"/"$PSLIQ" commands).
#pragma once

#include "gps/CGPSReceiver.h"

// Tells callers through overrides that return true which optional features the receiver offers,
// and declares the commands behind them. Asking for the active sentences and asking for the
// elevation mask both end in QueryPAR, so either one sends the same single request.
class CStarlink : public CGPSReceiver
{
    DECLARE_DYNAMIC(CStarlink)

public:
    CString GetName() override { return L"Starlink"; }
    bool ImplementsQueryNmea() override { return true; }
    bool ImplementsBeacon() override { return true; }
    bool ImplementsSetElevMask() override { return true; }
    bool ImplementsSetNmea() override { return true; }
    bool ImplementsResetAll() override { return true; }
    bool GGASendsOrthoHeight() override { return true; }
    void QueryNmeaActive() override { QueryPAR(); }
    void QuerySatElevMask() override { QueryPAR(); }
    void QueryBeacon() override;
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate) override;
    void SetSatElevMask(int degrees) override;
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
    bool ResetAll(bool wait) override;
    void QueryPAR();
};
