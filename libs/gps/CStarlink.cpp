/*
 * Sends the receiver's text commands, each only while the port is open. Both sentence selections
 * first turn everything off and then enable what they want, so the earlier selection does not
 * matter. ResetAll initializes, sends the reset, pauses and then restores the default sentences.
 */
#include "gps/CStarlink.h"

#include "gps/CAshtech.h"
#include "gps/GPSSupport.h"

IMPLEMENT_DYNAMIC(CStarlink, CObject)

void CStarlink::QueryBeacon()
{
    if (!PortOpen())
        return;
    Write(L"$PSLIQ,NME,MSS\r\n", 200);
    Write(L"$PSLIQ,NME,MSK\r\n", 200);
}

void CStarlink::QueryPAR()
{
    if (PortOpen())
        Write(L"$PSLIQ,PAR\r\n", 500);
}

void CStarlink::SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate)
{
    // The command text comes from CCSI's builder.
    if (PortOpen())
        Write(CCSI::BeaconCommand(mode, frequency, bitRate), 200);
}

void CStarlink::SetSatElevMask(int degrees)
{
    if (!PortOpen())
        return;
    CString cmd;
    cmd.Format(L"$PSLIS,ELM,%-d\r\n", degrees);
    Write(cmd, 200);
}

void CStarlink::SetDefaultNMEA()
{
    if (!PortOpen())
        return;
    Write(L"$PSLIS,NME,ALL,A,OFF\r\n", 200);
    Write(L"$PSLIS,NME,GGA,A,ON\r\n", 200);
    Write(L"$PSLIS,NME,GSA,A,ON\r\n", 200);
    Write(L"$PSLIS,NME,VTG,A,ON\r\n", 200);
    Write(L"$PSLIS,NME,GSV,A,ON\r\n", 200);
}

void CStarlink::SetGgaOnlyNMEA()
{
    if (!PortOpen())
        return;
    Write(L"$PSLIS,NME,ALL,A,OFF\r\n", 200);
    Write(L"$PSLIS,NME,GGA,A,ON\r\n", 200);
}

bool CStarlink::ResetAll(bool)
{
    if (!Initialize() || !PortOpen())
        return false;
    // The result is kept for the caller; the pause and the default sentences follow even if the
    // reset was not acknowledged.
    const bool ok = WriteAck(L"$PSLIS,RST,CLR\r\n", false, 100);
    GpsSleep(5000);
    SetDefaultNMEA();
    return ok;
}
