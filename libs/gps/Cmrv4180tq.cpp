/*
 * Drives the receiver with text commands and keeps the status record and raw-output fields in step
 * with what was sent. Initialize clears those fields and requests the default sentences; ResetAll
 * runs it again after resetting the receiver. Queries ask for logs "ONCE", and some of them also
 * mark the stored value as no longer valid. m_StatusMutex guards the status, and no method here
 * holds it during a Write, so the pauses between commands do not block the parser.
 */
#include "gps/Cmrv4180tq.h"

#include "gps/GPSSupport.h"

#include <cmath>

IMPLEMENT_DYNAMIC(Cmrv4180tq, CObject)

Cmrv4180tq::Cmrv4180tq()
{
    // A virtual call made during construction cannot reach a derived class, and the qualified name
    // makes that plain. The result is dropped, so a failure here goes unreported.
    Cmrv4180tq::Initialize();
}

bool Cmrv4180tq::Initialize()
{
    // Cleared before the base call, so they are reset even when it fails. After ResetAll this lets
    // EnablePostProcessing(true) send the log commands again instead of taking the output for on.
    m_bRawOutput = false;
    m_nRawInterval = 0;
    if (!CGPSReceiver::Initialize())
        return false;
    SetDefaultNMEA();
    return true;
}

void Cmrv4180tq::Log(const wchar_t* verb, const wchar_t* port, const wchar_t* clause, int pauseMs)
{
    // The parts are joined without separators, so the verb must end and the clause must begin with
    // a blank: "LOG ", "COM2" and " ECUTOFFA ONCE" give "LOG COM2 ECUTOFFA ONCE". An empty port
    // leaves two blanks.
    Write(CString(verb) + port + clause, pauseMs);
}

void Cmrv4180tq::ForgetDgpsMode()
{
    // Parse holds this same mutex while messages are processed, and a std::mutex cannot be locked
    // twice by one thread, so message processors must not call this.
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    CGPSStatusData& st = m_GPSData.m_Status;
    st.m_nDgpsMode = DGPS_MODE_NONE;
    st.m_bDgpsModeValid = false;
    st.m_bChanged = false;
}

void Cmrv4180tq::QuerySatElevMask()
{
    if (!PortOpen())
        return;
    Port2Query(L" ECUTOFFA ONCE\r\n");
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_GPSData.m_Status.m_bElevMaskValid = false;
    m_GPSData.m_Status.m_bChanged = false;
}

void Cmrv4180tq::QueryNmeaActive()
{
    if (PortOpen())
        Write(L"LOG LOGLISTA ONCE\r\n", 200);
}

void Cmrv4180tq::QueryBeacon()
{
    if (!PortOpen())
        return;
    Port2Query(L" RXCONFIGA ONCE\r\n");
    ForgetDgpsMode();
}

void Cmrv4180tq::QueryDgpsMode()
{
    if (!PortOpen())
        return;
    // The mode is a combination of three sources, the same three that SetDgpsMode sets, so all of
    // them are asked for.
    Port2Query(L" RTKSOURCEA ONCE\r\n");
    Port2Query(L" SBASCONTROLA ONCE\r\n");
    Port2Query(L" PSRDIFFSOURCEA ONCE\r\n");
    ForgetDgpsMode();
}

void Cmrv4180tq::QueryWAAS()
{
    if (PortOpen())
        Write(L"LOG WAAS1A ONCE\r\n", 200);
}

void Cmrv4180tq::QueryOmniStar()
{
    if (!PortOpen())
        return;
    Write(L"LOG OMNIINFOA ONCE\r\n", 200);
    Write(L"LOG OMNISTATA ONCE\r\n", 200);
    Write(L"LOG OMNIHPPOSA ONCE\r\n", 200);
}

void Cmrv4180tq::SetDefaultNMEA()
{
    if (!PortOpen())
        return;
    // LOG adds to what is already running, so unwanted sentences are each unlogged by name. GGA,
    // GSA, GSV and VTG are left, once a second.
    Log(L"LOG ", L"", L" GPGGA ONTIME 1 0 NOHOLD\r\n", 200);
    Log(L"UNLOG ", L"", L" GPGGALONG\r\n", 200);
    Log(L"UNLOG ", L"", L" GPGGARTK\r\n", 200);
    Log(L"UNLOG ", L"", L" GPGLL\r\n", 200);
    Log(L"UNLOG ", L"", L" GPGRS\r\n", 200);
    Log(L"LOG ", L"", L" GPGSA ONTIME 1 0 NOHOLD\r\n", 200);
    Log(L"UNLOG ", L"", L" GPGST\r\n", 200);
    Log(L"LOG ", L"", L" GPGSV ONTIME 1 0 NOHOLD\r\n", 200);
    Log(L"UNLOG ", L"", L" GPRMB\r\n", 200);
    Log(L"UNLOG ", L"", L" GPRMC\r\n", 200);
    Log(L"LOG ", L"", L" GPVTG ONTIME 1 0 NOHOLD\r\n", 200);
    Log(L"UNLOG ", L"", L" GPZDA\r\n", 200);
    Log(L"UNLOG ", L"", L" GPALM\r\n", 200);
}

void Cmrv4180tq::SetGgaOnlyNMEA()
{
    if (!PortOpen())
        return;
    Log(L"UNLOG ", L"", L" GPALM\r\n", 200);
    Log(L"LOG ", L"", L" GPGGA ONTIME 1 0 NOHOLD\r\n", 200);
    // Includes GSA, GSV and VTG, which SetDefaultNMEA switches on. A sentence added there must be
    // added here too, or it keeps running.
    static const wchar_t* const kOff[] = {L" GPGGALONG\r\n", L" GPGGARTK\r\n", L" GPGLL\r\n", L" GPGRS\r\n",
                                          L" GPGSA\r\n",     L" GPGST\r\n",    L" GPGSV\r\n", L" GPRMB\r\n",
                                          L" GPRMC\r\n",     L" GPVTG\r\n",    L" GPZDA\r\n"};
    for (const wchar_t* c : kOff)
        Log(L"UNLOG ", L"", c, 200);
}

void Cmrv4180tq::SetSatElevMask(int degrees)
{
    if (!PortOpen())
        return;
    CString cmd;
    cmd.Format(L"ECUTOFF %i\r\n", degrees);
    Write(cmd, 200);
    Write(L"SAVECONFIG\r\n", 500);
}

// The arguments are ignored: the receiver is set to automatic sources, with the same commands as
// the second row of kModes in SetDgpsMode, but without saving or touching the status.
void Cmrv4180tq::SetBeacon(BEACON_MODE_TYPE, CString, CString)
{
    if (!PortOpen())
        return;
    Write(L"RTKSOURCE AUTO ANY\r\n", 100);
    Write(L"PSRDIFFSOURCE AUTO ANY\r\n", 100);
    Write(L"SBASCONTROL ENABLE AUTO\r\n", 100);
}

void Cmrv4180tq::SetDgpsMode(DgpsMode mode)
{
    // The mode is the row index, so the rows must follow the order of the DgpsMode values, and a
    // new mode needs both a row and a wider range test. Each row sets all three sources, so that
    // none from the previous mode stays active.
    static const wchar_t* const kModes[6][3] = {
        {L"RTKSOURCE NONE\r\n", L"PSRDIFFSOURCE NONE\r\n", L"SBASCONTROL DISABLE AUTO\r\n"},
        {L"RTKSOURCE AUTO ANY\r\n", L"PSRDIFFSOURCE AUTO ANY\r\n", L"SBASCONTROL ENABLE AUTO\r\n"},
        {L"RTKSOURCE OMNISTAR\r\n", L"PSRDIFFSOURCE NONE\r\n", L"SBASCONTROL DISABLE AUTO\r\n"},
        {L"RTKSOURCE NONE\r\n", L"PSRDIFFSOURCE NONE\r\n", L"SBASCONTROL ENABLE AUTO\r\n"},
        {L"PSRDIFFSOURCE CDGPS\r\n", L"RTKSOURCE NONE\r\n", L"SBASCONTROL DISABLE AUTO\r\n"},
        {L"PSRDIFFSOURCE OMNISTAR\r\n", L"RTKSOURCE NONE\r\n", L"SBASCONTROL DISABLE AUTO\r\n"}};
    // A mode the receiver has no sources for is neither sent nor reported as set.
    if (!PortOpen() || mode < DGPS_MODE_NONE || mode > DGPS_MODE_OMNISTAR_VBS)
        return;
    Write(L"UNDULATION TABLE\r\n", 100);
    Write(L"DATUM WGS84\r\n", 100);
    for (const wchar_t* c : kModes[mode])
        Write(c, 100);
    Write(L"SAVECONFIG\r\n", 2000);
    // The requested mode is recorded as valid without waiting for an answer from the receiver.
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    CGPSStatusData& st = m_GPSData.m_Status;
    st.m_nDgpsMode = mode;
    st.m_bDgpsModeValid = true;
    st.m_bChanged = true;
}

void Cmrv4180tq::SendCorrection()
{
    if (!PortOpen())
        return;
    // This only defines the datum; "datum user" then selects it, so the order matters. A later
    // SetDgpsMode goes back to WGS84 and the undulation table.
    Write(L"USERDATUM 6378137 298.257222101 -.9910 1.9072 .5129 .000000125033 .0000000467845 .0000000565292 "
          L"0 \r\n",
          100);
    Write(L"datum user\r\n", 100);
    Write(L"UNDULATION USER -1.09\r\n", 100);
    Write(L"SAVECONFIG\r\n", 1000);
}

void Cmrv4180tq::ChangeCDGPS_Freq(double mhz)
{
    // The negated range also turns away NaN, which fails both comparisons. The upper limit keeps
    // the kHz value at 3000000 or less, which fits an int.
    if (!PortOpen() || !(mhz >= 0 && mhz <= 3000))
        return;
    // The frequency goes out in kHz, rounded (not cut to whole MHz).
    CString cmd;
    cmd.Format(L"ASSIGNLBAND CDGPS %i 4800\r\n", static_cast<int>(std::lround(mhz * 1000)));
    Write(cmd, 100);
    Write(L"SAVECONFIG\r\n", 1000);
}

void Cmrv4180tq::SetLbandFrequency(double mhz, int bitRate)
{
    if (!PortOpen())
        return;
    // Zero means no fixed frequency: the bit rate is then unused and the L-band mode is recorded
    // as 1 instead of 2.
    if (mhz == 0)
        Write(L"RTKSOURCE OMNISTAR ANY\r\n", 800);
    else
    {
        CString cmd;
        cmd.Format(L"ASSIGNOMNI USER %.0f %d\r\n", mhz * 1000, bitRate);
        Write(cmd, 800);
    }
    {
        // The inner block releases the lock before the save below and its long pause.
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_GPSData.m_Status.m_nLbandMode = mhz == 0 ? 1 : 2;
    }
    Write(L"SAVECONFIG\r\n", 2000);
}

bool Cmrv4180tq::ResetAll(bool wait)
{
    if (!PortOpen())
        return false;
    // A missing acknowledgement does not stop the setup that follows; it is only returned at the
    // end, unless Initialize fails first.
    const bool ack = WriteAck(L"RESET 0\r\n", wait, 10000);
    if (!Initialize())
        return false;
    SetDgpsMode(DGPS_MODE_BEACON);
    GpsSleep(3000);
    return ack;
}

void Cmrv4180tq::SetRawDataOutput(bool on, int intervalSeconds)
{
    if (!PortOpen())
        return;
    if (on)
    {
        CString cmd;
        cmd.Format(L"LOG RANGEB ONTIME %i\r\n", intervalSeconds);
        Write(cmd, 100);
        Write(L"LOG RAWEPHEMB ONCHANGED\r\n", 100);
        Write(L"LOG ALMANACB ONCHANGED\r\n", 100);
        m_nRawInterval = intervalSeconds;
    }
    else
    {
        Write(L"UNLOG RANGEB\r\n", 100);
        Write(L"UNLOG RAWEPHEMB\r\n", 100);
        Write(L"UNLOG ALMANACB\r\n", 100);
    }
    m_bRawOutput = on;
    Write(L"SAVECONFIG\r\n", 1000);
}

bool Cmrv4180tq::EnablePostProcessing(bool on)
{
    // A closed port switches nothing: the caller must not take the output for on.
    if (!PortOpen())
        return false;
    // An output already in the requested state is left alone, so a running interval of 5 is not
    // set back to 1.
    if (m_bRawOutput != on)
        SetRawDataOutput(on, 1);
    return true;
}

bool Cmrv4180tq::SetRawDataOutputInterval(double seconds)
{
    const int n = static_cast<int>(seconds);
    // Commands are skipped when the output already runs at this whole number of seconds: at 1, a
    // request for 1.9 is cut to 1 and sends nothing.
    if (!(m_bRawOutput && n == m_nRawInterval))
        SetRawDataOutput(m_bRawOutput, n);
    return true;
}
