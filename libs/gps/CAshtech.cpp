/*
 * Builds the text commands that choose an Ashtech receiver's sentences and, for CCSI, tune the
 * beacon, set the elevation mask, query parameters and reset the receiver. The void methods return
 * without sending when the port is closed, while ResetAll answers false. Commands go out through
 * Write, except in ResetAll, which uses WriteAck and combines the results.
 */
#include "gps/CAshtech.h"

#include "gps/GPSSupport.h"

IMPLEMENT_DYNAMIC(CAshtech, CObject)
IMPLEMENT_DYNAMIC(CCSI, CObject)
IMPLEMENT_DYNAMIC(CRacal, CObject)

void CAshtech::SetDefaultNMEA()
{
    if (!PortOpen())
        return;
    // ALL,OFF has to go first: sent later, it would switch off the sentences enabled here.
    Write(L"$PASHS,NME,ALL,A,OFF\r\n", 200);
    Write(L"$PASHS,NME,GGA,A,ON\r\n", 200);
    Write(L"$PASHS,NME,GSA,A,ON\r\n", 200);
    Write(L"$PASHS,NME,VTG,A,ON\r\n", 200);
    Write(L"$PASHS,NME,SAT,A,ON\r\n", 200);
    Write(L"$PASHS,NME,GSV,A,ON\r\n", 200);
}

void CAshtech::SetGgaOnlyNMEA()
{
    if (!PortOpen())
        return;
    Write(L"$PASHS,NME,ALL,A,OFF\r\n", 200);
    Write(L"$PASHS,NME,GGA,A,ON\r\n", 200);
}

void CCSI::QueryBeacon()
{
    if (!PortOpen())
        return;
    Write(L"$GPCRQ,MSS\r\n", 200);
    Write(L"$GPCRQ,MSK\r\n", 200);
}

void CCSI::QueryPAR()
{
    if (!PortOpen())
        return;
    Write(L"$PASHQ,PAR\r\n", 500);
}

CString CCSI::BeaconCommand(BEACON_MODE_TYPE mode, const CString& frequency, const CString& bitRate)
{
    if (mode == BEACON_MODE_AUTO)
        return L"$GPMSK,,A,,A,0\r\n";
    // An empty bit rate selects A for its mode field: frequency "300.0" gives
    // "$GPMSK,300.0,M,,A,0", and with bit rate "100" it gives "$GPMSK,300.0,M,100,M,0".
    CString cmd;
    cmd.Format(L"$GPMSK,%s,M,%s,%s,0\r\n", frequency.GetString(), bitRate.GetString(),
               bitRate.IsEmpty() ? L"A" : L"M");
    return cmd;
}

void CCSI::SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate)
{
    if (!PortOpen())
        return;
    Write(BeaconCommand(mode, frequency, bitRate), 200);
}

void CCSI::SetSatElevMask(int degrees)
{
    if (!PortOpen())
        return;
    CString cmd;
    cmd.Format(L"$PASHS,PEM,%-d\r\n", degrees);
    Write(cmd, 200);
}

bool CCSI::ResetAll(bool wait)
{
    if (!Initialize() || !PortOpen())
        return false;
    bool ok = WriteAck(L"$PASHS,RST\r\n", wait, 10000);
    GpsSleep(3000);
    CString pdp, hdp, vdp;
    pdp.Format(L"$PASHS,PDP,%0d\r\n", 14);
    hdp.Format(L"$PASHS,HDP,%0d\r\n", 10);
    vdp.Format(L"$PASHS,VDP,%0d\r\n", 10);
    // SAV stays last so that it covers the settings sent before it.
    const CString commands[] = {L"$PASHS,RTC,AUT,Y\r\n",
                                L"$PASHS,RTC,REM,B\r\n",
                                L"$PASHS,NME,GGA,A,ON\r\n",
                                L"$PASHS,NME,GSA,A,ON\r\n",
                                L"$PASHS,NME,VTG,A,ON\r\n",
                                L"$PASHS,NME,SAT,A,ON\r\n",
                                pdp,
                                hdp,
                                vdp,
                                L"$PASHS,SAV,Y\r\n"};
    // WriteAck stands left of && so that a failure does not keep later commands from being sent;
    // ok still ends false.
    for (const CString& c : commands)
        ok = WriteAck(c, wait, 1000) && ok;
    return ok;
}
