/*
 * Turns settings and queries into text commands for the port. The mask, L-band and NMEA setters
 * send their command, then "$JSAVE", then call BinaryOnAgain, which requests message 95 at the
 * interval last stored by SetRawDataOutput. That interval is the global g_dVundra3RawInterval, so
 * all objects of these classes share it.
 */
#include "gps/CZelkorVundra3.h"

#include "gps/CAshtech.h"
#include "gps/GPSSupport.h"

IMPLEMENT_DYNAMIC(CZelkorVundra3, CObject)
IMPLEMENT_DYNAMIC(CCSImax, CObject)

bool CZelkorVundra3::Initialize()
{
    if (!CGPSReceiver::Initialize())
        return false;
    GpsSleep(500);
    return true;
}

// Does not test the port itself: the setters that call it have already returned on a closed one.
void CZelkorVundra3::BinaryOnAgain()
{
    // An exact comparison is enough, because SetRawDataOutput stores this same literal and not a
    // computed value; anything else gives interval 1.
    Write(g_dVundra3RawInterval.load() == 0.2 ? L"$JBIN,95,0.2\r\n" : L"$JBIN,95,1\r\n", 200);
}

void CZelkorVundra3::QueryJSHOW()
{
    if (PortOpen())
        Write(L"$JSHOW\r\n", 200);
}

void CZelkorVundra3::QueryBeacon()
{
    if (!PortOpen())
        return;
    Write(L"$GPCRQ,MSS\r\n", 200);
    Write(L"$GPCRQ,MSK\r\n", 200);
}

void CZelkorVundra3::SetBeacon(BEACON_MODE_TYPE mode, CString frequency, CString bitRate)
{
    if (!PortOpen())
        return;
    Write(CCSI::BeaconCommand(mode, frequency, bitRate), 200);
    // The save follows the setting, since it can only keep what the receiver has already been
    // told.
    Write(L"$JSAVE\r\n", 2000);
}

void CZelkorVundra3::SetSatElevMask(int degrees)
{
    if (!PortOpen())
        return;
    CString cmd;
    cmd.Format(L"$JMASK,%d\r\n", degrees);
    Write(cmd, 800);
    Write(L"$JSAVE\r\n", 2000);
    BinaryOnAgain();
}

void CZelkorVundra3::QueryLbandSatellites()
{
    if (PortOpen())
        Write(L"$JLBEAM\r\n", 200);
}

void CZelkorVundra3::SetLbandFrequency(double mhz, int bitRate)
{
    if (!PortOpen())
        return;
    CString cmd;
    // MHz become kHz with six decimals: 1557.855 and 1200 give "$JFREQ,1557855.000000,1200".
    cmd.Format(L"$JFREQ,%f,%d\r\n", mhz * 1000, bitRate);
    Write(cmd, 800);
    Write(L"$JSAVE\r\n", 2000);
    BinaryOnAgain();
}

void CZelkorVundra3::SetDefaultNMEA()
{
    if (!PortOpen())
        return;
    // Earlier output is switched off first, so the lines below need to name just the wanted
    // sentences; sent after them, it would silence those too.
    Write(L"$JOFF\r\n", 1000);
    Write(L"$JASC,GPGGA,1\r\n", 200);
    Write(L"$JASC,GPGSA,1\r\n", 200);
    Write(L"$JASC,GPVTG,1\r\n", 200);
    Write(L"$JASC,GPGSV,1\r\n", 200);
    Write(L"$JSAVE\r\n", 2000);
    BinaryOnAgain();
}

void CZelkorVundra3::SetGgaOnlyNMEA()
{
    if (!PortOpen())
        return;
    Write(L"$JOFF\r\n", 1000);
    Write(L"$JASC,GPGGA,1\r\n", 200);
    Write(L"$JSAVE\r\n", 2000);
    BinaryOnAgain();
}

void CZelkorVundra3::SetDgpsMode(DgpsMode mode)
{
    // A mode without a case sends no source command but still reaches the "$JSAVE" at the end.
    switch (mode)
    {
    case DGPS_MODE_NONE:
        Write(L"$JDIFF,OFF\r\n", 1000);
        break;
    case DGPS_MODE_BEACON:
        Write(L"$JDIFF,BEACON\r\n", 1000);
        break;
    case DGPS_MODE_OMNISTAR:
        Write(L"$JAPP,2\r\n", 5000);
        Write(L"$JDIFF,LBAND\r\n", 5000);
        break;
    case DGPS_MODE_WAAS:
        Write(L"$JAPP,1\r\n", 5000);
        Write(L"$JDIFF,WAAS\r\n", 5000);
        break;
    default:
        break;
    }
    Write(L"$JSAVE\r\n", 2000);
}

void CZelkorVundra3::QueryOmniStar()
{
    if (!PortOpen())
        return;
    Write(L"$JI\r\n", 200);
    Write(L"$JGEO\r\n", 200);
    QueryJSHOW();
}

void CZelkorVundra3::DgpsStatusMsg(bool on)
{
    if (PortOpen())
        Write(on ? L"$JASC,D1,1\r\n" : L"$JASC,D1,0\r\n", 0);
}

void CZelkorVundra3::SetRawDataOutput(bool on, int intervalCode)
{
    if (!PortOpen())
        return;
    // The code is not a time: 5 selects 0.2, and any other code, such as 1 or 30, selects 1. The
    // chosen interval is stored so that BinaryOnAgain can repeat it after later settings.
    if (on && intervalCode == 5)
    {
        Write(L"$JBIN,96,0.2\r\n", 0);
        Write(L"$JBIN,95,0.2\r\n", 0);
        g_dVundra3RawInterval = 0.2;
    }
    else if (on)
    {
        Write(L"$JBIN,96,1\r\n", 0);
        Write(L"$JBIN,95,1\r\n", 0);
        g_dVundra3RawInterval = 1.0;
    }
    else
    {
        Write(L"$JBIN,96,0\r\n", 0);
        Write(L"$JBIN,95,0\r\n", 0);
    }
    Write(L"$JSAVE\r\n", 0);
}

bool CZelkorVundra3::EnablePostProcessing(bool on)
{
    // A closed port switches nothing: the caller must not take the output for on.
    if (!PortOpen())
        return false;
    // Code 1 selects interval 1 when turning on; when turning off, the code is not used.
    SetRawDataOutput(on, 1);
    return true;
}

bool CZelkorVundra3::SetRawDataOutputInterval(double seconds)
{
    SetRawDataOutput(true, static_cast<int>(seconds));
    return true;
}
