/*
 * Records GPS receiver data in files and marks logged points in the open project. Events arrive as
 * hints in OnUpdate: raw data, ephemerides and binary messages go to the files, opening the log
 * dialog begins an occupation, and a logged point ends it under that point's ids. The last
 * reported time and week are kept in members, because the mark is stamped with them.
 * CreateRawDataLog chooses the log class by the receiver's type. File exceptions are caught and
 * deleted here, so they do not reach the sender of the hint.
 */
#include "devices/RawDataLogs.h"

#include "gps/CAshtech.h"
#include "gps/CGPSReceiver.h"
#include "gps/CZelkorVundra3.h"
#include "gps/Cmrv4180tq.h"
#include "gps/GPSMessages.h"
#include "foundation/FileHelpers.h"
#include "res/DevicesRes.h"

#include "core/Time.h"

#include <cstdio>
#include <cstring>

namespace
{

// Little-endian writers into a record.
void Put16(std::vector<BYTE>& b, size_t at, unsigned value)
{
    // The caller sizes the vector beforehand; the writers neither grow nor check it. The low byte
    // comes first: 202 is stored as CA 00.
    b[at] = static_cast<BYTE>(value);
    b[at + 1] = static_cast<BYTE>(value >> 8);
}
void Put32(std::vector<BYTE>& b, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(value >> (8 * i));
}
void PutFloat(std::vector<BYTE>& b, size_t at, float value)
{
    std::uint32_t bits;
    // The bit pattern is copied with memcpy because reading a float through an integer pointer is
    // undefined in C++. Shifting the integer out then gives the same file bytes on any byte order.
    std::memcpy(&bits, &value, 4);
    Put32(b, at, bits);
}
void PutDouble(std::vector<BYTE>& b, size_t at, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 0; i < 8; ++i)
        b[at + i] = static_cast<BYTE>(bits >> (8 * i));
}

// Opens a log file for writing: emptied (a new log) or kept and continued at its end.
bool OpenForWriting(CFile& file, const CString& name, bool empty)
{
    // modeCreate alone would empty an existing file; with modeNoTruncate it is kept, and a missing
    // one is still created.
    if (!file.Open(name, CFile::modeCreate | CFile::modeWrite | (empty ? 0u : CFile::modeNoTruncate)))
        return false;
    if (!empty)
    {
        try
        {
            file.SeekToEnd();
        }
        catch (CException* e)
        {
            e->Delete();
            // Abort closes the handle without throwing, where Close could raise a second exception
            // inside this handler.
            file.Abort();
            return false;
        }
    }
    return true;
}

// Accepts a file that was never opened or is already closed, so destructors and stop routines can
// call it without asking. An error from Close is swallowed, since it must not escape a destructor.
void CloseQuietly(CFile& file)
{
    if (file.m_hFile == CFile::hFileNull)
        return;
    try
    {
        file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
    }
}

// Appends words as 2 little-endian bytes each; false on a write error.
bool WriteWords(CFile& file, const std::vector<WORD>& words)
{
    // The message is built in memory first and goes out in one Write. An empty list writes nothing
    // and counts as success.
    std::vector<BYTE> bytes(words.size() * 2);
    for (size_t i = 0; i < words.size(); ++i)
        Put16(bytes, i * 2, words[i]);
    try
    {
        if (!bytes.empty())
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

// A raw-data mark in the open project; none while no project is open.
void AppendMark(CRawLogProject& project, DWORD featureId, DWORD pointId, DWORD timeOfWeek, DWORD week)
{
    if (project.HasDocument())
        project.AppendRawDataMark(L"T", featureId, pointId, timeOfWeek, week);
}
} // namespace

// Raw measurements.

CRawDataLog::CRawDataLog(CWnd* wnd, CRawLogProject& project) : CDataLog(wnd), m_project(project)
{
    // GetStatusString loads its format from these resources.
    RegisterDevicesResources();
}

CRawDataLog::~CRawDataLog()
{
    CloseQuietly(m_File);
    CloseQuietly(m_EppFile);
    CloseQuietly(m_StaFile);
}

bool CRawDataLog::StartLogging()
{
    if (!IsReady())
        return false;
    return IsLogging() || OpenFiles();
}

bool CRawDataLog::StopLogging()
{
    if (!IsReady() || !IsLogging())
        return false;
    // The site has to end while the STA file is still open, because EndOccupation writes its line
    // there.
    if (IsOccupying())
        EndOccupation();
    CloseQuietly(m_File);
    CloseQuietly(m_EppFile);
    CloseQuietly(m_StaFile);
    m_bPointMarked = 0;
    return true;
}

// Logging means that all three files are open. OpenFiles keeps to this by closing what it has
// opened when a later file fails.
bool CRawDataLog::IsLogging()
{
    return m_File.m_hFile != CFile::hFileNull && m_EppFile.m_hFile != CFile::hFileNull &&
           m_StaFile.m_hFile != CFile::hFileNull;
}

bool CRawDataLog::IsOccupying()
{
    return IsLogging() && m_bSiteOpen;
}

// WriteEpoch counts between sites too, so the number is given out only while a site is open.
int CRawDataLog::GetEpochCount()
{
    return IsOccupying() ? m_nSiteEpochs : 0;
}

CString CRawDataLog::GetStatusString()
{
    CString format, text;
    format.LoadString(IDS_RAW_LOG_STATUS);
    text.Format(format, GetEpochCount(), m_nEphemerides, GetMinutesElapsed());
    return text;
}

// Both names come from the log's own: Site.raw goes with Site.EPP and Site.STA.
void CRawDataLog::TextFileNames(const CString& logName, CString& epp, CString& sta)
{
    epp = ChangeFileExtension(logName, L"EPP");
    sta = ChangeFileExtension(logName, L"STA");
}

// The header starts with its own length in bytes, as the epoch and satellite records do with 68
// and 44. Bytes not set here stay zero, so the length and the offsets must not change if existing
// files are to be continued.
std::vector<BYTE> CRawDataLog::FileHeader(double logInterval, const SYSTEMTIME& now)
{
    std::vector<BYTE> b(202, 0);
    Put16(b, 0, 202);
    PutFloat(b, 2, 1.01f);
    b[6] = 0;
    b[7] = 12;
    Put16(b, 8, now.wMonth);
    Put16(b, 10, now.wDay);
    Put16(b, 12, now.wYear);
    Put16(b, 14, now.wHour);
    Put16(b, 16, now.wMinute);
    Put16(b, 18, now.wSecond);
    PutFloat(b, 20, static_cast<float>(logInterval));
    return b;
}

bool CRawDataLog::OpenFiles()
{
    if (!IsReady())
        return false;
    if (IsLogging())
        return true;
    // A log continues a file that is already there: what was logged before stays in front of the
    // new data (the user who wants a fresh file has it deleted first). Only a new, empty file
    // gets the file header.
    if (!OpenForWriting(m_File, GetFilename(), false))
        return false;
    bool empty = false;
    try
    {
        empty = m_File.GetLength() == 0;
    }
    catch (CException* e)
    {
        e->Delete();
        CloseQuietly(m_File);
        return false;
    }
    if (empty)
    {
        // The header carries the computer's local time, while the epochs carry the times delivered
        // by the receiver.
        SYSTEMTIME now{};
        GetLocalTime(&now);
        const std::vector<BYTE> header = FileHeader(GetLogInterval(), now);
        try
        {
            m_File.Write(header.data(), static_cast<UINT>(header.size()));
        }
        catch (CException* e)
        {
            e->Delete();
            CloseQuietly(m_File);
            return false;
        }
    }
    if (!OpenTextFiles())
    {
        CloseQuietly(m_File);
        return false;
    }
    return true;
}

bool CRawDataLog::OpenTextFiles()
{
    // The counts start again at each opening although the EPP file is continued, so they cover
    // this logging session and not the whole file.
    m_nEphemerides = 0;
    std::memset(m_nEphemerisPerSatellite, 0, sizeof m_nEphemerisPerSatellite);
    CString epp, sta;
    TextFileNames(GetFilename(), epp, sta);
    if (!OpenForWriting(m_EppFile, epp, false))
        return false;
    if (!OpenForWriting(m_StaFile, sta, false))
    {
        CloseQuietly(m_EppFile);
        return false;
    }
    return true;
}

std::vector<BYTE> CRawDataLog::EpochRecord(const CGPSDataRaw& raw, double antennaHeight,
                                           bool pointMarkedOutsideSite)
{
    std::vector<BYTE> b(68, 0);
    Put16(b, 0, 68);
    b[2] = static_cast<BYTE>(raw.GetNumSV());
    // The value 3 marks epochs recorded between sites once a point has been marked; inside a site,
    // or before the first mark, it is 1.
    b[3] = pointMarkedOutsideSite ? 3 : 1;
    // A height set by the user wins when it is above 0: 2.0 is written as 2.0, whereas 0 or less
    // lets the value from the raw data through.
    PutFloat(b, 4, static_cast<float>(antennaHeight > 0 ? antennaHeight : raw.m_dReserved));
    PutDouble(b, 8, raw.m_dLatitude);
    PutDouble(b, 16, raw.m_dLongitude);
    PutFloat(b, 24, static_cast<float>(raw.m_dHeight));
    PutDouble(b, 28, raw.m_dEpochTime);
    PutDouble(b, 36, raw.m_dCorrectedTime);
    PutDouble(b, 44, raw.m_dClockOffset);
    PutDouble(b, 52, raw.m_dClockDrift);
    // The field has 16 bits, so only the low part of the week is stored.
    Put16(b, 60, static_cast<unsigned>(raw.m_nWeek) & 0xFFFF);
    return b;
}

std::vector<BYTE> CRawDataLog::SatelliteRecord(const CGPSSatelliteDataRaw& s)
{
    std::vector<BYTE> b(44, 0);
    Put16(b, 0, 44);
    b[2] = static_cast<BYTE>(s.m_nPRN);
    // The tag must fit one byte. Clamping stores 300 as 255 and -1 as 0; a bare cast would turn
    // 300 into 44.
    b[3] = static_cast<BYTE>(s.m_nTimeTag < 0 ? 0 : s.m_nTimeTag > 255 ? 255 : s.m_nTimeTag);
    PutDouble(b, 4, s.m_dPseudorange);
    PutDouble(b, 12, s.m_dCarrierPhase);
    PutDouble(b, 20, s.m_dDoppler);
    PutDouble(b, 28, s.m_dReserved1);
    PutDouble(b, 36, s.m_dReserved2);
    return b;
}

bool CRawDataLog::WriteEpoch(const CGPSDataRaw& raw)
{
    // Kept before the checks, so the latest time is known even while no file is open.
    // EndOccupation stamps its STA line and the project mark with it; the fraction is cut off,
    // 345600.9 giving 345600.
    m_nTimeOfWeek = static_cast<int>(raw.m_dEpochTime);
    m_nWeek = raw.m_nWeek;
    if (!IsReady() || !IsLogging())
        return false;
    // The epoch record and its satellite records are gathered in one buffer and written together,
    // in that order. Satellites without valid data are left out.
    std::vector<BYTE> bytes = EpochRecord(raw, GetAntennaHeight(), !m_bSiteOpen && m_bPointMarked);
    for (int i = 0; i < raw.GetNumSV(); ++i)
    {
        CGPSSatelliteDataRaw satellite;
        if (!raw.GetSatelliteData(satellite, i) || !satellite.m_bValid)
            continue;
        const std::vector<BYTE> record = SatelliteRecord(satellite);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    try
    {
        m_File.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    // Such an epoch is already in the file, but it does not count towards the site and the result
    // is false. Four satellites are the fewest that determine a position together with the
    // receiver's clock error.
    if (raw.GetNumSV() < 4)
        return false;
    ++m_nSiteEpochs;
    return true;
}

// Writes the text without its terminating zero. A write error throws, so each caller needs its own
// try block.
void CRawDataLog::WriteText(CFile& file, const char* text)
{
    file.Write(text, static_cast<UINT>(std::strlen(text)));
}

bool CRawDataLog::WriteEphemeris(const CGPSDataEphemeris& e)
{
    if (!IsReady() || !IsLogging())
        return false;
    // The number indexes the per-satellite counts just below, so it must be checked first.
    if (e.m_nPRN < 1 || e.m_nPRN > 32)
        return false;
    ++m_nEphemerisPerSatellite[e.m_nPRN];
    ++m_nEphemerides;
    // GPS broadcasts these angles and rates in semicircles; multiplied by pi they go into the file
    // as radians. A mean anomaly of 0.5 is written as 1.5707963 and so on, while the correction
    // terms such as Cuc and Crs go out unchanged.
    const double pi = 3.141592653589793;
    char lines[6][256];
    std::snprintf(lines[0], sizeof lines[0], "%d %d %ld %.8e %ld %ld\r\n", e.m_nPRN, e.m_nWeek,
                  static_cast<long>(e.m_lTow), e.m_dTgd, static_cast<long>(e.m_lIodc),
                  static_cast<long>(e.m_lToc));
    std::snprintf(lines[1], sizeof lines[1], "%.8e %.8e %.8e\r\n", e.m_dAf2, e.m_dAf1, e.m_dAf0);
    std::snprintf(lines[2], sizeof lines[2], "%ld %.8e %.8e %.14le\r\n", static_cast<long>(e.m_lIode),
                  e.m_dCrs, e.m_dDeltaN * pi, e.m_dM0 * pi);
    std::snprintf(lines[3], sizeof lines[3], "%.8e %.14le %.8e %.14le\r\n", e.m_dCuc, e.m_dE, e.m_dCus,
                  e.m_dRootA);
    std::snprintf(lines[4], sizeof lines[4], "%ld %.8e %.14le %.8e\r\n", static_cast<long>(e.m_lToe),
                  e.m_dCic, e.m_dOmega0 * pi, e.m_dCis);
    std::snprintf(lines[5], sizeof lines[5], "%.14le %.8e %.14le %.8e %.8e\r\n", e.m_dI0 * pi, e.m_dCrc,
                  e.m_dOmega * pi, e.m_dOmegaDot * pi, e.m_dIdot * pi);
    try
    {
        // One ephemeris is six lines in this fixed order, with no separator before the next one.
        for (const char* line : lines)
            WriteText(m_EppFile, line);
    }
    catch (CException* ex)
    {
        ex->Delete();
        return false;
    }
    return true;
}

bool CRawDataLog::BeginOccupation()
{
    // A site left open is closed first with ids of -1: it gets its STA line but no mark in the
    // project.
    if (m_bSiteOpen)
        EndOccupation(-1, -1);
    m_bSiteOpen = 1;
    m_nSiteEpochs = 0;
    SetTimeMark();
    return true;
}

// Negative ids mean that the site ends without a logged point. Returns false, with nothing
// written, when no site is open.
bool CRawDataLog::EndOccupation(int featureId, int pointId)
{
    if (!m_bSiteOpen)
        return false;
    char line[160];
    // Time 345600, feature 12, height 2.0 and point 7 give "STA: *345600*#T12*2.000000*POINT*7".
    std::snprintf(line, sizeof line, "STA: *%d*#T%d*%f*%s*%d\r\n", m_nTimeOfWeek, featureId,
                  GetAntennaHeight(), "POINT", pointId);
    try
    {
        if (m_StaFile.m_hFile != CFile::hFileNull)
            WriteText(m_StaFile, line);
    }
    catch (CException* e)
    {
        // A failed write does not hold the site open: the steps below still reset it and file the
        // mark.
        e->Delete();
    }
    m_bSiteOpen = 0;
    // Only a site that logged a point is filed in the project, under that point's own ids: the
    // post-processing update moves the point its mark names to the site's corrected position.
    if (featureId >= 0)
    {
        AppendMark(m_project, static_cast<DWORD>(featureId), static_cast<DWORD>(pointId),
                   static_cast<DWORD>(m_nTimeOfWeek), static_cast<DWORD>(m_nWeek));
        // From here on, epochs outside a site are written with 3 in their fourth byte, until
        // StopLogging clears the flag.
        m_bPointMarked = 1;
    }
    m_nSiteEpochs = 0;
    return true;
}

void CRawDataLog::OnUpdate(UINT hint, LPARAM data)
{
    if (!IsReady())
        return;
    switch (hint)
    {
    case rawlog::kFeatureAdded:
    case rawlog::kPointAdded:
        if (int featureId = 0, pointId = 0;
            IsLogging() && rawlog::LoggedPointIds(hint, data, featureId, pointId))
            EndOccupation(featureId, pointId);
        break;
    case rawlog::kRawData:
        if (!data)
            break;
        // The first data opens the log by itself. If that fails, WriteEpoch finds no open files
        // and returns false, and the next hint tries again.
        if (!IsLogging())
            OpenFiles();
        // The hint alone tells what data points to, so this cast belongs to this case only.
        WriteEpoch(*reinterpret_cast<const CGPSDataRaw*>(data));
        break;
    case rawlog::kEphemeris:
        if (!data)
            break;
        if (!IsLogging())
            OpenFiles();
        WriteEphemeris(*reinterpret_cast<const CGPSDataEphemeris*>(data));
        break;
    case rawlog::kLogDialogOpened:
        if (IsLogging())
            BeginOccupation();
        break;
    case rawlog::kLogDialogClosed:
        if (IsLogging())
            EndOccupation();
        break;
    default:
        break;
    }
}

// Zelkor Vundra3 binary messages.

CAxsDataLog::CAxsDataLog(CWnd* wnd, CRawLogProject& project) : CDataLog(wnd), m_project(project) {}

CAxsDataLog::~CAxsDataLog()
{
    CloseQuietly(m_File);
}

bool CAxsDataLog::StartLogging()
{
    if (!IsReady())
        return false;
    // Stopping first closes a file still open from an earlier start and resets the site, so a
    // second call simply continues the file at its end.
    StopLogging();
    return OpenForWriting(m_File, GetFilename(), false);
}

bool CAxsDataLog::StopLogging()
{
    CloseQuietly(m_File);
    m_bSiteOpen = 0;
    m_nSiteEpochs = 0;
    return true;
}

bool CAxsDataLog::BeginOccupation()
{
    m_bSiteOpen = 1;
    m_nSiteEpochs = 0;
    return true;
}

bool CAxsDataLog::EndOccupation()
{
    m_bSiteOpen = 0;
    m_nSiteEpochs = 0;
    return true;
}

// Only resets the site; the file itself is opened by StartLogging.
bool CAxsDataLog::OpenFiles()
{
    m_bSiteOpen = 0;
    m_nSiteEpochs = 0;
    return true;
}

// Unlike StopLogging, this leaves the site's state as it is.
bool CAxsDataLog::CloseFiles()
{
    CloseQuietly(m_File);
    return true;
}

// Does not ask whether a site is open, because a point logged automatically is marked without one.
// The mark takes the time and week of the last message that carried them, the fraction of the time
// being cut off.
bool CAxsDataLog::EndOccupation(int featureId, int pointId)
{
    if (featureId >= 0)
        AppendMark(m_project, static_cast<DWORD>(featureId), static_cast<DWORD>(pointId),
                   static_cast<DWORD>(m_dTime), static_cast<DWORD>(m_dWeek));
    return EndOccupation();
}

bool CAxsDataLog::WriteMessage(const std::vector<WORD>& words)
{
    if (!IsLogging())
        return false;
    // A message with 96 in its third word carries the week in word 5 and the time in words 6 to 9,
    // counted from 0. The size test ensures that these words exist before they are read.
    if (words.size() > 10 && words[2] == 96)
    {
        m_dWeek = static_cast<std::int16_t>(words[5]);
        std::uint64_t bits = 0;
        // The four words form a double, lowest word first: for 1.0, words 6 to 8 are 0 and word 9
        // is 0x3FF0.
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint64_t>(words[6 + i]) << (16 * i);
        std::memcpy(&m_dTime, &bits, 8);
    }
    // The message is written whole, whether or not a time was taken from it.
    return WriteWords(m_File, words);
}

void CAxsDataLog::OnUpdate(UINT hint, LPARAM data)
{
    if (!IsReady())
        return;
    switch (hint)
    {
    case rawlog::kFeatureAdded:
    case rawlog::kPointAdded:
    case rawlog::kAutoPointLogged:
        // A point logged automatically marks its site whether or not the log is open.
        if (int featureId = 0, pointId = 0; (IsLogging() || hint == rawlog::kAutoPointLogged) &&
                                            rawlog::LoggedPointIds(hint, data, featureId, pointId))
            EndOccupation(featureId, pointId);
        break;
    case rawlog::kLogDialogOpened:
        if (IsLogging())
            BeginOccupation();
        break;
    case rawlog::kLogDialogClosed:
        if (IsLogging())
            EndOccupation();
        break;
    case rawlog::kBinaryMessage:
        // The message the receiver handed over; the main frame frees it after the hint.
        if (data)
            WriteMessage(reinterpret_cast<const CGPSBinaryMessage*>(data)->m_Words);
        break;
    default:
        break;
    }
}

// MRV4180 TQ binary messages.

CBinDataLog::CBinDataLog(CWnd* wnd) : CDataLog(wnd) {}

CBinDataLog::~CBinDataLog()
{
    CloseQuietly(m_File);
}

bool CBinDataLog::StartLogging()
{
    if (!IsBinReady())
        return false;
    StopLogging();
    return OpenForWriting(m_File, GetFilename(), false);
}

bool CBinDataLog::StopLogging()
{
    CloseQuietly(m_File);
    return true;
}

bool CBinDataLog::CloseFiles()
{
    CloseQuietly(m_File);
    return true;
}

void CBinDataLog::OnUpdate(UINT hint, LPARAM data)
{
    // Only binary messages count here. Point and dialog hints are ignored, so this log has no
    // sites or marks and needs no project.
    if (!IsBinReady() || hint != rawlog::kBinaryMessage || !data || !IsLogging())
        return;
    WriteWords(m_File, reinterpret_cast<const CGPSBinaryMessage*>(data)->m_Words);
}

// The caller owns the returned log and must delete it; null means that there is no raw log for
// this receiver. Since dynamic_cast also accepts derived classes, a receiver derived from CAshtech
// gets a CRawDataLog.
CDataLog* CreateRawDataLog(CGPSReceiver* receiver, CWnd* mainWindow, CRawLogProject& project)
{
    if (!receiver)
        return nullptr;
    // The classes' own inheritance decides (the library's run-time class records name CObject as
    // the base of every receiver, so they cannot tell a CSI from another receiver).
    if (dynamic_cast<CAshtech*>(receiver))
        return new CRawDataLog(mainWindow, project);
    if (dynamic_cast<CZelkorVundra3*>(receiver))
        return new CAxsDataLog(mainWindow, project);
    if (dynamic_cast<Cmrv4180tq*>(receiver))
        return new CBinDataLog(mainWindow);
    return nullptr;
}
