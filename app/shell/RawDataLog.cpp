// The program's one raw-data log for post-processing: started and stopped with the receiver's
// post-processing output, its interval and file name changed from the settings. A running log
// session is only ended, and a new interval or file name only taken, after the user agreed.
#include "shell/COrvaFieldApp.h"

#include "foundation/MessageDialogs.h"

#include "core/FileApi.h"
#include "foundation/FileHelpers.h"
#include "gps/CDataLog.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace
{
CString Text(UINT id, const wchar_t* fallback)
{
    CString s;
    if (!s.LoadString(id) || s.IsEmpty())
        s = fallback;
    return s;
}

int AskEndSession()
{
    return ShowMessage(
        Text(IDS_LOG_SESSION_RUNNING, L"The log session is in progress.\nDo you want to terminate?"),
        MB_YESNOCANCEL | MB_ICONQUESTION);
}

// The open project's path, from which a log without a name of its own takes its default name
// (empty when no project is open). The project side owns it; the application's copy is the
// project of the last run, kept for the recent-file list.
CString OpenProjectPath()
{
    return GetProjectApp().m_strProjectPath;
}

std::unique_ptr<CDataLog> CreateLog(CGPSReceiver* receiver)
{
    if (!receiver || !ShellServices().createRawDataLog)
        return nullptr;
    return std::unique_ptr<CDataLog>(ShellServices().createRawDataLog(receiver));
}
} // namespace

void COrvaFieldApp::DataLogDeleter::operator()(CDataLog* log) const
{
    delete log;
}

bool COrvaFieldApp::IsRawDataLogOpen() const
{
    return m_pDataLog && m_pDataLog->IsLogging();
}

bool COrvaFieldApp::GetRawDataLogStatus(CString& status) const
{
    if (!IsRawDataLogOpen())
        return false;
    status = m_pDataLog->GetStatusString();
    return true;
}

bool COrvaFieldApp::ReceiverHasRawData() const
{
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    return r && r->HasRawData();
}

bool COrvaFieldApp::StartRawDataLog()
{
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    if (IsRawDataLogOpen() || !r)
        return false;
    if (!r->EnablePostProcessing(true))
        return false;
    r->SetRawDataOutputInterval(m_PostProcessingLogInterval);
    m_GpsEngine.m_bAttachRawData = false;
    m_pDataLog.reset(CreateLog(r).release());
    if (!m_pDataLog)
    {
        r->EnablePostProcessing(false);
        return false;
    }
    if (!m_DataLogFileName.IsEmpty())
        m_pDataLog->SetFilename(m_DataLogFileName);
    else
        m_pDataLog->SetDefaultFilename(OpenProjectPath());
    m_pDataLog->SetAntennaHeight(m_AntennaHeight);
    m_pDataLog->SetLogInterval(m_PostProcessingLogInterval);
    m_pDataLog->SetPort(m_ReceiverPort);
    m_pDataLog->Enable(true);
    m_GpsEngine.m_bAttachRawData = true;
    if (m_pDataLog->StartLogging())
        return true;
    // A log that did not open is no session: the receiver's raw output goes off again and the
    // engine's raw-data flag is cleared, so that nothing takes the failed start for a running
    // log (the Raw Data page would otherwise tick its box and tell a connector to stop).
    m_pDataLog.reset();
    m_GpsEngine.m_bAttachRawData = false;
    r->EnablePostProcessing(false);
    return false;
}

bool COrvaFieldApp::RestoreRawDataOutput()
{
    if (!IsRawDataLogOpen())
        return true;
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    if (r && r->EnablePostProcessing(true))
    {
        r->SetRawDataOutputInterval(m_PostProcessingLogInterval);
        return true;
    }
    // No raw data will come: the session ends rather than show logging that logs nothing.
    m_pDataLog->StopLogging();
    m_pDataLog.reset();
    m_GpsEngine.m_bAttachRawData = false;
    ShowMessage(Text(IDS_RAW_LOG_STOPPED, L"Raw GPS data logging has stopped."), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool COrvaFieldApp::StopRawDataLog()
{
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    if (!IsRawDataLogOpen() || !r)
        return false;
    if (!r->EnablePostProcessing(false))
        return false;
    m_pDataLog->StopLogging();
    m_pDataLog.reset();
    m_GpsEngine.m_bAttachRawData = false;
    return true;
}

// A refusal changes nothing: a log that stays open keeps the engine's raw-data flag, and a
// connector receiver (whose port the program never opens, so it always refuses) keeps the flag
// the Raw Data page gave it, which tells the page to send the switch-off to the connector.
bool COrvaFieldApp::EnableRawDataLog(bool on)
{
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    if (!r || !r->EnablePostProcessing(on))
        return false;
    if (on)
        return IsRawDataLogOpen() ? true : StartRawDataLog();
    return StopRawDataLog();
}

// The interval reaches the receiver only once a running session may end: declining keeps the
// session, the receiver and the stored interval as they were.
bool COrvaFieldApp::SetPostProcessingLogInterval(int seconds)
{
    CGPSReceiver* r = m_GpsEngine.GetReceiver();
    if (!r || !r->HasRawData())
        return false;
    if (seconds == static_cast<int>(m_PostProcessingLogInterval))
    {
        r->SetRawDataOutputInterval(seconds);
        return true;
    }
    if (IsRawDataLogOpen())
    {
        if (AskEndSession() != IDYES)
            return false;
        StopRawDataLog();
    }
    r->SetRawDataOutputInterval(seconds);
    m_PostProcessingLogInterval = seconds;
    return true;
}

CString COrvaFieldApp::GetDataLogExtension()
{
    return GetDataLogExtension(m_GpsEngine.GetReceiver());
}

CString COrvaFieldApp::GetDefaultDataLogFileName()
{
    return GetDefaultDataLogFileName(m_GpsEngine.GetReceiver());
}

// The open log answers for the current receiver; any other receiver's log is made for the
// question and deleted again.
CString COrvaFieldApp::GetDataLogExtension(CGPSReceiver* receiver)
{
    if (!receiver || !receiver->HasRawData())
        return CString();
    if (m_pDataLog && receiver == m_GpsEngine.GetReceiver())
        return m_pDataLog->GetExtension();
    std::unique_ptr<CDataLog> temp = CreateLog(receiver);
    return temp ? temp->GetExtension() : CString();
}

CString COrvaFieldApp::GetDefaultDataLogFileName(CGPSReceiver* receiver)
{
    if (!receiver || !receiver->HasRawData())
        return CString();
    if (m_pDataLog && receiver == m_GpsEngine.GetReceiver())
        return m_pDataLog->GenerateDefaultFilename(OpenProjectPath());
    std::unique_ptr<CDataLog> temp = CreateLog(receiver);
    return temp ? temp->GenerateDefaultFilename(OpenProjectPath()) : CString();
}

// A new name is taken only when the user agreed to end a running session; an existing file is
// started over only on Yes. No keeps the file and takes the name (later entries are appended by
// the log); Cancel keeps the old name, so the kept file is never overwritten behind the user.
bool COrvaFieldApp::SetDataLogFileName(const CString& name)
{
    if (name == m_DataLogFileName)
        return true;
    if (IsRawDataLogOpen())
    {
        if (AskEndSession() != IDYES)
            return false;
        StopRawDataLog();
    }
    if (FileExists(name))
    {
        const int answer = ShowMessage(
            Text(IDS_LOG_FILE_EXISTS, L"This log file already exists.\nDo you want to start it over?"),
            MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES)
            DeleteFile(name);
    }
    m_DataLogFileName = name;
    return true;
}

void COrvaFieldApp::CloseRawDataLog()
{
    if (m_pDataLog)
    {
        // The receiver is told to stop its raw output. The log's file is closed whatever the
        // receiver answers, so that nothing is written into it after its project closed: a
        // receiver that missed the command only goes on sending raw output that no log takes.
        if (CGPSReceiver* r = m_GpsEngine.GetReceiver())
            r->EnablePostProcessing(false);
        m_pDataLog->StopLogging();
        m_pDataLog.reset();
        m_GpsEngine.m_bAttachRawData = false;
    }
    m_DataLogFileName.Empty();
}

bool COrvaFieldApp::EndRawDataLogSession()
{
    if (IsRawDataLogOpen())
    {
        if (AskEndSession() != IDYES)
            return false;
        EnableRawDataLog(false);
    }
    m_DataLogFileName.Empty();
    return true;
}
