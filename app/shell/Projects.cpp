// Opening projects by name, the File menu's Open and New, the project backup, the scripts menu,
// "startup.stg" and the event log.
#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"
#include "shell/CMainFrame.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/CProgressDlg.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"
#include "gps/GPSMessages.h"
#include "core/CFileFind.h"

#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"

#include <chrono>
#include <memory>
#include <thread>

namespace
{
CString Res(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

bool RunFileDialog(bool open, const CString& ext, const CString& name, const CString& filter,
                   const CString& folder, const CString& title, CString& chosen)
{
    CFileDialogCE2 dlg(open, ext, name.IsEmpty() ? nullptr : static_cast<LPCTSTR>(name), open ? 0x1800 : 6,
                       filter);
    dlg.m_strInitialDir = folder;
    if (!title.IsEmpty())
        dlg.m_strTitle = title;
    if (dlg.DoModal() != IDOK)
        return false;
    chosen = dlg.GetPathName();
    return true;
}
} // namespace

bool COrvaFieldApp::OpenProjectFile(CString name)
{
    CString path = name;
    if (!FileExists(path))
    {
        path = m_DataFolder + name;
        if (!FileExists(path))
        {
            path = m_ProgramFolder + name;
            if (!FileExists(path))
                return false;
        }
    }
    if (GetFileExtension(path) == Res(IDS_XPK))
    {
        CString project;
        if (!ShellServices().unpackFiles || !ShellServices().unpackFiles(path, project))
            return false;
        path = project;
    }
    // The open's own result: a file that could not be read (or a cancelled unpack) lets start-up
    // fall back to its start dialog.
    return OpenDocumentFile(path) != nullptr;
}

void COrvaFieldApp::OnFileOpen()
{
    const bool saved = m_ModalUiActive;
    m_ModalUiActive = true;
    CString chosen;
    if (RunFileDialog(true, Res(IDS_UDF_EXT), CString(), Res(IDS_UDF_FILTER), m_DataFolder, CString(),
                      chosen))
        OpenProjectFile(chosen);
    m_ModalUiActive = saved;
}

void COrvaFieldApp::OnFileNew()
{
    const bool saved = m_ModalUiActive;
    m_ModalUiActive = true;
    CWinApp::OnFileNew();
    m_ModalUiActive = saved;
}

void COrvaFieldApp::BackupProject(bool ask)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    if (ask && ShowMessageId(IDS_BACKUP_ASK, MB_YESNO) != IDYES)
        return;
    if (!ask)
    {
        // The copy runs beside the program; PollAutoBackup takes its end.
        if (!m_BackupJob)
            m_BackupJob = doc->StartBackup();
    }
    else
    {
        // An automatic copy under way is of an older moment: the one asked for replaces it.
        m_BackupJob.reset();
        CString name;
        const bool ok = BackupWithProgress(*doc, name);
        if (!ok && !name.IsEmpty())
        {
            CString text;
            text.Format(Res(IDS_BACKUP_FAILED), GetFolderFromPath(name).GetString());
            ShowMessage(text);
        }
        else if (ok)
        {
            m_BackupFailureSaid = false;
            CString text;
            text.Format(Res(IDS_BACKUP_DONE), GetFolderFromPath(name).GetString(),
                        GetFileNameFromPath(name).GetString());
            ShowMessage(text, MB_ICONINFORMATION);
        }
    }
    BeginWaitCursor();
    // Marks that could not be saved are said; the backup is made all the same.
    static_cast<void>(SaveRedliningOrSay(m_RedlineLayer));
    EndWaitCursor();
}

bool COrvaFieldApp::BackupWithProgress(COrvaFieldDoc& doc, CString& name)
{
    std::unique_ptr<CProjectBackupJob> job = doc.StartBackup();
    if (!job)
        return doc.BackupProject(name) != FALSE; // nothing open: no copy, no message
    // The backup's thread makes the copy while a progress display says how far it has come; its
    // Cancel gives the copy up, leaving the previous backup as it was. The display takes the
    // input of the program's windows meanwhile.
    const CString busy = L"Backup In Progress...";
    CProgressDlg progress(m_pMainWnd);
    const bool shown = progress.Start(busy, busy) != FALSE;
    while (job->Poll() == CProjectBackupJob::State::Running)
    {
        if (shown)
        {
            progress.SetPercent(job->Percent());
            if (progress.CheckCancel())
                job->Cancel();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (shown)
        progress.Close();
    const CProjectBackupJob::State state = job->Wait();
    if (state == CProjectBackupJob::State::Failed)
        COrvaFieldDoc::SayBackupFailed(job->ProjectPath());
    if (state != CProjectBackupJob::State::Done)
        return false;
    name = job->BackupPath();
    return true;
}

bool COrvaFieldApp::PollAutoBackup()
{
    if (m_BackupJob && m_BackupJob->Poll() != CProjectBackupJob::State::Running)
    {
        const CProjectBackupJob::State state = m_BackupJob->Wait();
        const CString project = m_BackupJob->ProjectPath();
        m_BackupJob.reset();
        if (state == CProjectBackupJob::State::Done)
            m_BackupFailureSaid = false;
        else if (state == CProjectBackupJob::State::Failed && !m_BackupFailureSaid)
        {
            // A card that stays full fails every backup: the warning is said once, not every
            // ten minutes, until a backup succeeds again.
            m_BackupFailureSaid = true;
            COrvaFieldDoc::SayBackupFailed(project);
        }
    }
    // Started only from the top of the message loop: never inside a dialog's or a box's loop,
    // nor inside a handler (a logging run's fix handler) that waits while messages run.
    if (m_AutoBackupDue && !m_BackupJob && AfxModalLoopDepth() == 0 && !m_ModalUiActive &&
        AfxHandlerDepth() <= 1)
    {
        m_AutoBackupDue = false;
        if (m_AutoBackup)
            BackupProject(false);
    }
    return m_BackupJob != nullptr || m_AutoBackupDue;
}

void COrvaFieldApp::OnRunScript()
{
    CString chosen;
    if (RunFileDialog(true, Res(IDS_BAS_EXT), CString(), Res(IDS_BAS_FILTER), m_ProgramFolder,
                      Res(IDS_OPEN_BAS), chosen) &&
        ShellServices().runScript)
        ShellServices().runScript(chosen);
}

void COrvaFieldApp::OnUpdateRunScript(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetActiveDoc() != nullptr);
}

// "startup.stg"

namespace
{
bool RemoveEmptyPopups(HMENU menu)
{
    bool empty = true;
    for (int i = 0; i < ::GetMenuItemCount(menu);)
    {
        if (HMENU sub = ::GetSubMenu(menu, i))
        {
            if (RemoveEmptyPopups(sub))
            {
                ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                continue;
            }
            empty = false;
        }
        else
        {
            wchar_t text[256] = {};
            ::GetMenuString(menu, static_cast<UINT>(i), text, 255, MF_BYPOSITION);
            if (text[0] != 0)
                empty = false;
        }
        ++i;
    }
    return empty;
}

bool IsSeparator(HMENU menu, int i)
{
    if (::GetSubMenu(menu, i))
        return false;
    wchar_t text[256] = {};
    ::GetMenuString(menu, static_cast<UINT>(i), text, 255, MF_BYPOSITION);
    return text[0] == 0;
}

void RemoveRedundantSeparators(HMENU menu)
{
    bool previousSeparator = false;
    for (int i = 0; i < ::GetMenuItemCount(menu);)
    {
        if (HMENU sub = ::GetSubMenu(menu, i))
        {
            RemoveRedundantSeparators(sub);
            previousSeparator = false;
            ++i;
            continue;
        }
        if (IsSeparator(menu, i))
        {
            const bool last = i == ::GetMenuItemCount(menu) - 1;
            if (i == 0 || last || previousSeparator)
            {
                ::RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                continue;
            }
            previousSeparator = true;
        }
        else
            previousSeparator = false;
        ++i;
    }
    const int n = ::GetMenuItemCount(menu);
    if (n > 0 && IsSeparator(menu, n - 1))
        ::RemoveMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
}

void SetMenuItemTitle(HMENU menu, UINT id, const CString& text)
{
    MENUITEMINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_TYPE;
    info.fType = MFT_STRING;
    info.wID = id;
    CString copy = text;
    info.dwTypeData = copy.GetBuffer();
    info.cch = static_cast<UINT>(copy.GetLength());
    ::SetMenuItemInfo(menu, id, FALSE, &info);
    copy.ReleaseBuffer();
}
} // namespace

void COrvaFieldApp::ApplyStartupFile()
{
    CModeBar* bar = GetModeBar();
    HMENU menu = bar ? bar->GetMenu() : nullptr;
    if (!menu)
        return;
    CTextFile file;
    if (!file.Open(m_ProgramFolder + L"startup.stg", CFile::modeRead))
        return;
    CString line;
    while (file.ReadString(line))
    {
        std::vector<CString> fields;
        int start = 0;
        for (;;)
        {
            const int comma = line.Find(L',', start);
            fields.push_back(comma < 0 ? line.Mid(start) : line.Mid(start, comma - start));
            if (comma < 0)
                break;
            start = comma + 1;
        }
        CString keyword = fields[0];
        keyword.Trim();
        keyword.MakeUpper();
        CString second = fields.size() > 1 ? fields[1] : CString();
        second.Trim();
        CString third = fields.size() > 2 ? fields[2] : CString();
        third.Trim();
        third.MakeUpper();
        if (keyword == L"ORVAVIEWMODE")
        {
            CMenu wrapper;
            wrapper.Attach(menu);
            ApplyViewOnlyMode(&wrapper);
            wrapper.Detach();
        }
        else if (keyword == L"MENU" && fields.size() > 2)
        {
            const UINT id = static_cast<UINT>(_wtoi(second));
            if (third == L"OFF")
                ::RemoveMenu(menu, id, MF_BYCOMMAND);
            else if (third == L"TITLE" && fields.size() > 3)
                SetMenuItemTitle(menu, id, fields[3]);
        }
        else if (keyword == L"LANGUAGE" && fields.size() > 1)
        {
            second.MakeUpper();
            if (second == L"UNICODE")
            {
                m_TextModeUnicode = true;
                CTextFile::SetUNICODE();
            }
            else if (second == L"ASCII")
            {
                m_TextModeUnicode = false;
                CTextFile::SetASCII();
            }
        }
    }
    file.Close();
    RemoveEmptyPopups(menu);
    RemoveRedundantSeparators(menu);
    bar->RefreshMenuBar();
}

void COrvaFieldApp::BuildScriptsMenu()
{
    CModeBar* bar = GetModeBar();
    HMENU menu = bar ? bar->GetMenu() : nullptr;
    const int count = menu ? ::GetMenuItemCount(menu) : 0;
    if (!menu || count == 0 || !::GetSubMenu(menu, count - 1))
    {
        ShowMessageId(IDS_SCRIPTS_ERROR);
        return;
    }
    HMENU popup = ::CreatePopupMenu();
    UINT id = ID_SCRIPT_FIRST;
    CFileFind finder;
    BOOL more = finder.FindFile(m_ProgramFolder + L"*.bas");
    while (more && id <= ID_SCRIPT_LAST)
    {
        more = finder.FindNextFile();
        const CString path = finder.GetFilePath();
        CString menuText;
        if (!ShellServices().isExtensionScript || !ShellServices().isExtensionScript(path, menuText))
            continue;
        if (!::AppendMenu(popup, MF_STRING, id, finder.GetFileName()))
            ShowMessageId(IDS_SCRIPTS_ERROR);
        m_ScriptFiles.push_back(path);
        ++id;
    }
    finder.Close();
    if (m_ScriptFiles.empty())
    {
        ::DestroyMenu(popup);
        return;
    }
    bar->AppendPopup(count - 1, popup, Res(IDS_MORE));
    m_pScriptsMenu = popup;
    bar->RefreshMenuBar();
}

void COrvaFieldApp::OpenEventLog(const CString& path)
{
    // Each start names the file the log goes to: a log still open on a file is closed first (it
    // records "Log File Closed" there), also when the same file is named again.
    CloseEventLog();
    m_pEventLog = new CTextFile;
    if (!m_pEventLog->Open(path, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate))
        return;
    try
    {
        m_pEventLog->SeekToEnd();
    }
    catch (CException* e)
    {
        e->Delete();
        AbandonEventLog();
        return;
    }
    WriteEventLogLine(Res(IDS_LOG_OPENED));
}

void COrvaFieldApp::WriteEventLog(const CString& text)
{
    if (!m_pEventLog || !m_pEventLog->IsOpen())
        return;
    CTime now = CTime::GetCurrentTime();
    WriteEventLogLine(text + FormatTimeOfDay(now, true, true) + L" , " + FormatDate(now, L"/"));
}

bool COrvaFieldApp::WriteEventLogLine(const CString& line)
{
    try
    {
        m_pEventLog->WriteString(line);
        return true;
    }
    catch (CException* e)
    {
        e->Delete();
    }
    AbandonEventLog();
    return false;
}

void COrvaFieldApp::AbandonEventLog()
{
    if (!m_pEventLog)
        return;
    const CString path = m_pEventLog->GetFilePath();
    m_pEventLog->Abort();
    delete m_pEventLog;
    m_pEventLog = nullptr;
    // Said once, after what was being done (a fix being shown, a point being logged) has gone on:
    // the message waits in the main window's queue of notices.
    CString text;
    text.Format(L"The event log \"%s\" cannot be written (the card may be full). It is closed; the "
                L"program goes on without it.",
                path.GetString());
    // Without a main window (the program is ending) there is no one to tell.
    CMainFrame* frame = GetMainFrame();
    if (!frame || !::IsWindow(frame->GetSafeHwnd()))
        return;
    auto* copy = new CString(text);
    if (!::PostMessage(frame->GetSafeHwnd(), WM_GPS_NOTICE, reinterpret_cast<WPARAM>(copy),
                       static_cast<LPARAM>(GPS_NOTICE_ERROR)))
    {
        delete copy;
        ShowMessage(text);
    }
}

void COrvaFieldApp::CloseEventLog()
{
    if (!m_pEventLog)
        return;
    if (m_pEventLog->IsOpen() && WriteEventLogLine(Res(IDS_LOG_CLOSED)))
    {
        try
        {
            m_pEventLog->Close();
        }
        catch (CException* e)
        {
            e->Delete();
            AbandonEventLog();
            return;
        }
    }
    delete m_pEventLog;
    m_pEventLog = nullptr;
}
