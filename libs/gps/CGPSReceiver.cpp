/*
 * Holds the state common to the receiver classes and carries parsed records from the shared
 * statics to the main window. Initialize resets the shared status, loads the optional quality
 * table and opens the port with what SetupReceiver and SetProperties stored, so both must run
 * before it. The Post methods copy a finished record and pass the copy to the window by message;
 * those for positions and raw data then reset the shared record for the next epoch. Commands leave
 * through the one static port. m_StatusMutex guards the shared status between the parsing thread
 * and the user interface.
 */
#include "gps/CGPSReceiver.h"

#include "gps/CAck.h"
#include "ui/WinApp.h"
#include "gps/GPSFields.h"
#include "gps/GPSSupport.h"

#include <cmath>
#include <cstring>

IMPLEMENT_DYNAMIC(CGPSReceiver, CObject)

CBluetoothOrSerialPort CGPSReceiver::m_Port;
CSpeedEngine CGPSReceiver::m_SpeedEngine;
CGPSData CGPSReceiver::m_GPSData;
CGPSDataRaw CGPSReceiver::m_GPSDataRaw;
CGPSDataEphemeris CGPSReceiver::m_GPSEphemeris;
CBinBuffer CGPSReceiver::m_GPSMessageRaw;
bool CGPSReceiver::m_bComputeMotion = true;
bool CGPSReceiver::m_bGSAReceived = false;
bool CGPSReceiver::m_bGSVReceived = false;
std::atomic<bool> CGPSReceiver::m_bMonitorNmea{false};
std::atomic<std::uint32_t> CGPSReceiver::m_wNmeaBits{0};
int CGPSReceiver::m_nTotalGSV = 0;
int CGPSReceiver::m_nNextGSV = 1;
std::mutex CGPSReceiver::m_StatusMutex;

// Resets only the parsing flags and counters; the port and the shared data records stay as they
// are.
void CGPSReceiver::ResetStaticState()
{
    m_bComputeMotion = true;
    m_bGSAReceived = m_bGSVReceived = false;
    m_bMonitorNmea = false;
    m_wNmeaBits = 0;
    m_nTotalGSV = 0;
    m_nNextGSV = 1;
}

CGPSReceiver::CGPSReceiver()
{
    ResetStaticState();
}

CGPSReceiver::~CGPSReceiver()
{
    CGPSReceiver::EnablePostProcessing(false);
    m_Port.Close();
}

HANDLE CGPSReceiver::GetPortHandle()
{
    return m_Port.GetHandle();
}

void CGPSReceiver::SetupReceiver(int port, int ggaElevCorrect, double antennaHeight, const CString& folder,
                                 bool emulation)
{
    m_nPort = port;
    m_nGgaElevCorrect = ggaElevCorrect;
    m_dAntennaHeight = antennaHeight;
    m_Folder = folder;
    m_bEmulation = emulation;
}

// The rate is stored under the receiver's own name, with the virtual GetDefaultBaudrate as
// fallback. OpenPort uses m_nBaudRate, so this has to run first for a stored rate to take effect.
void CGPSReceiver::SetProperties()
{
    m_nBaudRate = GpsProfileGetInt(GetName(), L"Baud", GetDefaultBaudrate());
}

// Returns true only when the rate changed and was stored. An open port keeps its old rate until
// OpenPort runs again.
bool CGPSReceiver::SaveDifferentSettings(int baud)
{
    if (baud == m_nBaudRate)
        return false;
    m_nBaudRate = baud;
    GpsProfileWriteInt(GetName(), L"Baud", baud);
    return true;
}

void CGPSReceiver::ResetSpeedEngine()
{
    m_SpeedEngine.Reset();
}

void CGPSReceiver::InvalidateSVInfo()
{
    std::lock_guard<std::mutex> lock(m_StatusMutex);
    m_GPSData.m_bSatCycleDone = false;
}

bool CGPSReceiver::GetLastGPSPositionData(CGPSData& out)
{
    out = m_LastPosition;
    return m_LastPosition.m_bNewPosition;
}

bool CGPSReceiver::GetLastGPSProprietaryMessage(CGPSData& out)
{
    out = m_LastProprietary;
    return m_LastProprietary.m_bProprietary;
}

void CGPSReceiver::GetLastGPSRawData(CGPSDataRaw& out)
{
    out = m_LastRaw;
}

void CGPSReceiver::GetLastGPSEphemerisData(CGPSDataEphemeris& out)
{
    out = m_LastEphemeris;
}

// One callback is kept per kind: a second registration replaces the first, and a null callback
// switches the kind off, since lookup and broadcast both test for null.
void CGPSReceiver::AddNotificationCallback(GPSNotificationType kind, GPSNotificationCallback callback,
                                           void* context)
{
    m_Callbacks[kind] = Callback{kind, callback, context};
}

bool CGPSReceiver::HasNotificationCallback(GPSNotificationType kind)
{
    auto it = m_Callbacks.find(kind);
    return it != m_Callbacks.end() && it->second.callback != nullptr;
}

// The callback runs on the calling thread, before this returns.
void CGPSReceiver::BroadcastNotification(GPSNotificationType kind, CGPSNotification* data)
{
    auto it = m_Callbacks.find(kind);
    if (it != m_Callbacks.end() && it->second.callback)
        it->second.callback(it->second.kind, data, it->second.context);
}

// The lock covers only the reset of the shared records and is released before the file and the
// port are opened. In emulation the port is left alone and the result is true.
bool CGPSReceiver::Initialize()
{
    {
        // A reset may initialise the receiver while its thread parses.
        std::lock_guard<std::mutex> lock(m_StatusMutex);
        m_bComputeMotion = true;
        m_bGSAReceived = m_bGSVReceived = false;
        m_GPSData.Invalidate(true);
        m_GPSData.m_Status.Invalidate();
    }
    LoadAlternatGPSStatusStrings();
    if (m_bEmulation)
        return true;
    return OpenPort();
}

// The setters store their values and also apply them at once if the port is open. Open returns
// true straight away for an open port, so a repeated call changes the line settings without
// closing it.
bool CGPSReceiver::OpenPort()
{
    m_Port.SetPort(m_nPort);
    m_Port.SetBaudRate(m_nBaudRate);
    m_Port.SetParity(0);
    m_Port.SetStopBits(0);
    m_Port.SetFlowControl(0);
    return m_Port.Open();
}

void CGPSReceiver::ClosePort(HANDLE lost)
{
    if (m_Port.GetHandle() == lost)
        m_Port.Close();
}

bool CGPSReceiver::ReopenPort()
{
    return m_Port.IsOpen() || m_Port.CGpsSerialPort::Open();
}

// The OFF commands need an open port, so they go out before it is closed.
void CGPSReceiver::Suspend()
{
    EnablePostProcessing(false);
    if (!m_bEmulation)
        m_Port.Close();
}

// Returns false for a closed port, but true with nothing sent when the receiver has no raw data. A
// failed write ends the loop, leaving the commands already sent in effect. A full run sleeps 600
// ms, so avoid calling it where a delay matters.
bool CGPSReceiver::EnablePostProcessing(bool on)
{
    if (!m_Port.IsOpen())
        return false;
    if (!HasRawData())
        return true;
    static const wchar_t* const kOn[] = {L"$PASHS,RAW,MBN,A,ON\r\n", L"$PASHS,RAW,PBN,A,ON\r\n",
                                         L"$PASHS,RAW,SNV,A,ON\r\n"};
    static const wchar_t* const kOff[] = {L"$PASHS,RAW,MBN,A,OFF\r\n", L"$PASHS,RAW,PBN,A,OFF\r\n",
                                          L"$PASHS,RAW,SNV,A,OFF\r\n"};
    for (const wchar_t* cmd : on ? kOn : kOff)
    {
        if (!m_Port.WriteString(cmd))
            return false;
        GpsSleep(200);
    }
    return true;
}

// The interval is stored even when the call returns false. For 0.5 the command reads
// "$PASHS,RCI,0.500000"; with the port closed nothing is sent, yet the result is true.
bool CGPSReceiver::SetRawDataOutputInterval(double seconds)
{
    m_dRawOutputInterval = seconds;
    if (!HasRawData() || IsExternalDriver() || seconds < 0.25)
        return false;
    if (m_Port.IsOpen())
    {
        CString cmd;
        cmd.Format(L"$PASHS,RCI,%-f\r\n", seconds);
        m_Port.WriteString(cmd);
        GpsSleep(200);
    }
    return true;
}

void CGPSReceiver::Send(const CString& command)
{
    if (m_Port.IsOpen())
        m_Port.WriteString(command + L"\r\n");
}

bool CGPSReceiver::SendBinary(const unsigned char* bytes, unsigned short count)
{
    if (bytes == nullptr || count == 0)
        return false;
    return m_Port.Write(bytes, count);
}

void CGPSReceiver::Write(const CString& command, int pauseMs)
{
    m_Port.WriteString(command);
    if (pauseMs > 0)
        GpsSleep(pauseMs);
}

void CGPSReceiver::Write(const wchar_t* command, int pauseMs)
{
    Write(CString(command), pauseMs);
}

// Without `wait`, true means only that the command was written, and `milliseconds` is a plain
// pause. With it, the result is what CAck::Wait reports within that time.
bool CGPSReceiver::WriteAck(const CString& command, bool wait, int milliseconds)
{
    CWaitCursor cursor;
    if (!wait)
    {
        if (!m_Port.WriteString(command))
            return false;
        GpsSleep(milliseconds);
        return true;
    }
    // The dialog is shown over the application's main window when this thread owns one; without
    // it (a program or test with no main window) the dialog stays hidden and only takes the ticks.
    CWnd* owner = AfxGetMainWnd();
    if (owner && (!::IsWindow(owner->GetSafeHwnd()) ||
                  GetWindowThreadProcessId(owner->GetSafeHwnd(), nullptr) != GetCurrentThreadId()))
        owner = nullptr;
    // The wait forgets earlier acknowledgements before the command goes out: a receiver that
    // answers while the command is still being written is heard.
    CAck ack(owner);
    if (!m_Port.WriteString(command))
        return false;
    if (!ack.Create(CAck::IDD, owner))
        return false;
    if (owner)
        ack.ShowWindow(SW_SHOW);
    const bool got = ack.Wait(milliseconds);
    ack.DestroyWindow();
    return got;
}

// Posts when there is a new position, a changed status or a proprietary message, or when forced.
// The shared record is reset even if no window exists, so the same position is not posted twice.
bool CGPSReceiver::PostNewData(bool force)
{
    CGPSData& d = m_GPSData;
    if (!(d.m_bNewPosition || force || d.m_Status.m_bChanged || d.m_bProprietary))
        return false;
    const HWND wnd = GpsGetMainWindow();
    CGPSData* copy = nullptr;
    if (wnd)
    {
        copy = new CGPSData(d);
        copy->m_Time = GPSTimeNow();
        // Keeps the posted counts consistent: 7 used with 5 in view is posted as 7 in view.
        if (copy->m_nSatsInView < copy->m_nSatsUsed)
            copy->m_nSatsInView = copy->m_nSatsUsed;
    }
    // Read before m_Status is invalidated below, so that CAck gets the state as it was parsed.
    const bool ack = d.m_Status.m_bAckReceived;
    if (d.m_bNewPosition)
    {
        // Below 0.3 both speed and heading are zeroed, but only in the posted copy.
        if (copy && copy->m_dSpeed < 0.3)
            copy->m_dHeading = copy->m_dSpeed = 0.0;
        d.Invalidate(false);
    }
    if (d.m_Status.m_bChanged)
        d.m_Status.Invalidate();
    CAck::OnAckState(ack);
    // A successful post hands the copy over to the window's handler; after a failed one nobody
    // else holds it, so it is deleted here.
    if (copy && !GpsPostToMainWindow(WM_GPS_NEW_DATA, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;
    return true;
}

// Without a valid position the record is kept as it is. With one but fewer than 4 satellites it is
// dropped, so its measurements cannot mix with the next epoch's.
bool CGPSReceiver::PostNewDataRaw()
{
    if (!m_GPSDataRaw.m_bPositionValid)
        return false;
    if (m_GPSDataRaw.m_nSatellites < 4)
    {
        m_GPSDataRaw.Clear();
        return false;
    }
    // The epoch's own week: the one its time of week falls in, not the week of the last ephemeris
    // or of the clock, which pass into the next week before the epochs timed at the old week's end.
    m_GPSDataRaw.m_nWeek = GpsWeekOfTimeOfWeek(m_GPSDataRaw.m_dEpochTime);
    if (GpsGetMainWindow())
    {
        CGPSDataRaw* copy = new CGPSDataRaw(m_GPSDataRaw);
        copy->m_Time = GPSTimeNow();
        if (!GpsPostToMainWindow(WM_GPS_RAW_DATA, reinterpret_cast<WPARAM>(copy), 0))
            delete copy;
    }
    m_GPSDataRaw.Clear();
    return true;
}

// A week below 1 marks a record not yet filled. Callbacks receive the last position record,
// because CGPSNotification is CGPSData; the ephemeris itself travels only in the window message.
bool CGPSReceiver::PostEphemerisInfo()
{
    if (m_GPSEphemeris.m_nWeek < 1)
        return false;
    BroadcastNotification(GPS_NOTIFY_EPHEMERIS, &m_LastPosition);
    if (GpsGetMainWindow())
    {
        CGPSDataEphemeris* copy = new CGPSDataEphemeris(m_GPSEphemeris);
        if (!GpsPostToMainWindow(WM_GPS_EPHEMERIS, reinterpret_cast<WPARAM>(copy), 0))
            delete copy;
    }
    return true;
}

void CGPSReceiver::PostBinaryMessage()
{
    CGPSBinaryMessage* copy = nullptr;
    if (GpsGetMainWindow())
    {
        copy = new CGPSBinaryMessage;
        copy->m_Words = m_BinaryMessage;
    }
    if (copy && !GpsPostToMainWindow(WM_GPS_BINARY, reinterpret_cast<WPARAM>(copy), 0))
        delete copy;
}

namespace
{
// The position in the table is the quality code, so the order must not change:
// UDF_SIGNAL_RTK_FIXED gives 6. An unknown name gives -1.
int QualityCodeByName(const CString& name)
{
    static const wchar_t* const kNames[] = {
        L"UDF_SIGNAL_NONE",       L"UDF_SIGNAL_GPS",       L"UDF_SIGNAL_CORRECTED_GPS",
        L"UDF_SIGNAL_CALCULATED", L"UDF_SIGNAL_MANUAL",    L"UDF_SIGNAL_RTK_CODE",
        L"UDF_SIGNAL_RTK_FIXED",  L"UDF_SIGNAL_RTK_FLOAT", L"UDF_SIGNAL_POSTPROCESSED",
        L"UDF_SIGNAL_WAAS",       L"UDF_SIGNAL_UNKNOWN"};
    for (int i = 0; i < 11; ++i)
        if (name == kNames[i])
            return i;
    return -1;
}
} // namespace

// Each line maps a receiver's quality number to a code: 4,"UDF_SIGNAL_RTK_FIXED" stores 6 under
// key 4. Lines without a comma or with a key that is not wholly a number are skipped. A missing
// file leaves the current mapping unchanged.
void CGPSReceiver::LoadAlternatGPSStatusStrings()
{
    std::vector<CString> lines;
    if (!GpsReadTextFile(GpsProgramFolder() + L"GPSStatus", lines))
        return;
    for (const CString& line : lines)
    {
        const int comma = line.Find(L',');
        if (comma < 0)
            continue;
        CString key = line.Left(comma);
        CString value = line.Mid(comma + 1);
        value.Remove(L'"');
        value.Remove(L' ');
        value.Remove(L'\t');
        value.Remove(L'\r');
        value.Remove(L'\n');
        // A "default" line turns the alternate table on without adding an entry.
        if (key == L"default")
        {
            m_bAlternateQuality = true;
            continue;
        }
        int k = 0, used = 0;
        const wchar_t* kb = key;
        if (!gpsfields::ToInt(kb, kb + key.GetLength(), k, &used) || used != key.GetLength())
            continue;
        m_bAlternateQuality = true;
        const int code = QualityCodeByName(value);
        if (code >= 0)
            m_AlternateQuality[k] = code;
    }
}

// Clearing the bits makes each monitoring period start with no sentence seen.
void CGPSReceiver::MonitorNmea(bool on)
{
    m_bMonitorNmea = on;
    m_wNmeaBits = 0;
}

bool CGPSReceiver::HaveGotNmea(int type)
{
    if (type < 0 || type >= 32)
        return false;
    return (m_wNmeaBits.load() >> type) & 1u;
}

// Sets one bit per sentence type, so GGA (2) sets the value 4. Types from 32 up do not fit the
// word and are ignored; shifting by that much would be undefined.
void CGPSReceiver::GotNmea(int type)
{
    if (type >= 0 && type < 32)
        m_wNmeaBits.fetch_or(1u << type);
}

// Converts the NMEA form of degrees times 100 plus minutes: 4807.038 splits into 48 degrees and
// 7.038 minutes, which is 48.1173 degrees or about 0.8398 radians. Because trunc rounds toward
// zero, a negative value gets negative degrees and minutes and converts symmetrically.
double CGPSReceiver::GPSPosToRadians(double value)
{
    const double deg = std::trunc(value / 100.0);
    const double min = (value / 100.0 - deg) * 100.0;
    return (deg + min * (1.0 / 60.0)) * M_PI / 180.0;
}
