// Ashtech receivers and their kin: CAshtech, CCSI (Ashtech commands plus beacon, mask, parameter
// queries and reset) and CRacal.
#pragma once

#include "gps/CGPSReceiver.h"

// Base of the family: CCSI and CRacal inherit its sentence setters and its true answers for raw
// data and NMEA setup, and override only what differs.
class CAshtech : public CGPSReceiver
{
    DECLARE_DYNAMIC(CAshtech)

public:
    CString GetName() override { return L"Ashtech"; }
    bool HasRawData() override { return true; }
    bool ImplementsSetNmea() override { return true; }
    void SetDefaultNMEA() override;
    void SetGgaOnlyNMEA() override;
};

// Each Implements answer here goes with an override below, so change the two together.
class CCSI : public CAshtech
{
    DECLARE_DYNAMIC(CCSI)

public:
    CString GetName() override { return L"CSI"; }
    bool ImplementsQueryNmea() override { return true; }
    bool ImplementsQueryGpsSettings() override { return true; }
    bool ImplementsBeacon() override { return true; }
    bool ImplementsSetElevMask() override { return true; }
    bool ImplementsResetAll() override { return true; }
    // One "$PASHQ,PAR" serves all three queries; CBinBuffer cuts answer lines such as "PEM:" out
    // of the stream although they lack a "$".
    void QueryNmeaActive() override { QueryPAR(); }
    void QueryGpsSettings() override { QueryPAR(); }
    void QuerySatElevMask() override { QueryPAR(); }
    void QueryBeacon() override;
    void SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate) override;
    void SetSatElevMask(int degrees) override;
    bool ResetAll(bool wait) override;
    void QueryPAR();

    // The beacon command shared by the receivers that take "$GPMSK".
    static CString BeaconCommand(BEACON_MODE_TYPE mode, const CString& frequency, const CString& bitRate);
};

// Sends the same commands as CAshtech; only the name and the answer about GGA heights differ.
class CRacal : public CAshtech
{
    DECLARE_DYNAMIC(CRacal)

public:
    CString GetName() override { return L"Racal"; }
    bool GGASendsOrthoHeight() override { return true; }
};
