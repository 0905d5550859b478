/*
 * Formats "$PMCAG" and "$GPCRQ" commands and hands them to the inherited Write. Apart from
 * Initialize, each method tests PortOpen first and sends nothing on a closed port.
 */
#include "gps/CZelkor.h"

#include "gps/CAshtech.h"

IMPLEMENT_DYNAMIC(CZelkor, CObject)

bool CZelkor::Initialize()
{
    if (!CGPSReceiver::Initialize())
        return false;
    Write(L"$PMCAG,008,15,,,,,,,,,,5,,,,,\r\n", 500);
    return true;
}

void CZelkor::QuerySatElevMask()
{
    if (PortOpen())
        Write(L"$PMCAG,004,908\r\n", 200);
}

void CZelkor::QueryBeacon()
{
    if (!PortOpen())
        return;
    Write(L"$GPCRQ,MSS\r\n", 200);
    Write(L"$GPCRQ,MSK\r\n", 200);
}

void CZelkor::SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate)
{
    if (PortOpen())
        Write(CCSI::BeaconCommand(mode, frequency, bitRate), 200);
}

void CZelkor::SetSatElevMask(int degrees)
{
    if (!PortOpen())
        return;
    CString cmd;
    // The degrees go into the fourth field after "15"; the empty fields keep their commas because
    // position identifies a field. For 10 the text is "$PMCAG,008,15,,,,10,,,,,,,,,,,".
    cmd.Format(L"$PMCAG,008,15,,,,%d,,,,,,,,,,,\r\n", degrees);
    Write(cmd, 800);
}

void CZelkor::SetDefaultNMEA()
{
    if (PortOpen())
        Write(L"$PMCAG,005,0,900,0,906,0,907,0,GGA,1,GSA,1,VTG,1,GSV,1,ZDA,0,RMC,0,GLL,0\r\n", 1000);
}

void CZelkor::SetGgaOnlyNMEA()
{
    // Differs from SetDefaultNMEA in the GSA, VTG and GSV flags, which are 0 here.
    if (PortOpen())
        Write(L"$PMCAG,005,0,900,0,906,0,907,0,GGA,1,GSA,0,VTG,0,GSV,0,ZDA,0,RMC,0,GLL,0\r\n", 1000);
}
