/*
 * Records input events to a text file and feeds such a file back as input, using one journal hook,
 * one file object and one state value for both. While recording, the record hook writes a line per
 * event to a temporary file, which Stop commits over the macro file. During playback m_Event holds
 * the next event: the playback hook hands it out on HC_GETNEXT and reads its successor on HC_SKIP.
 * Both start methods call Stop before they reuse the shared members, and the end of the file leads
 * to EndPlayback.
 */
#include "scripthost/CMacroRecorder.h"

#include "scripthost/CScriptHost.h"

#include "core/CFileFind.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/Time.h"
#include "ui/Sound.h"

#include <cstdio>

namespace
{
// The hook procedures are static and get no object passed, so they reach the recorder through this
// pointer.
CMacroRecorder* g_pRecorder = nullptr;
const wchar_t kDefaultFile[] = L"actions.arf";
} // namespace

CMacroRecorder::CMacroRecorder(IScriptHostApp* pApp) : m_pApp(pApp)
{
    g_pRecorder = this;
}

CMacroRecorder::~CMacroRecorder()
{
    m_nSkippedLines = 0; // no box while the program ends
    Stop();
    // A recorder constructed later may have taken the pointer over; it must keep it.
    if (g_pRecorder == this)
        g_pRecorder = nullptr;
}

CMacroRecorder* CMacroRecorder::GetInstance()
{
    return g_pRecorder;
}

void CMacroRecorder::Beep()
{
    ::MessageBeep(0xFFFFFFFF);
}

bool CMacroRecorder::StartRecording(const CString* pName)
{
    // Stop commits to m_strFileName, so an earlier recording has to be finished before the name
    // changes below.
    if (m_File.IsOpen() || m_State == STATE_RECORDING)
        Stop();
    if (pName)
        m_strFileName = *pName;
    if (m_strFileName.IsEmpty())
        m_strFileName = kDefaultFile;
    // The hook comes before the file, so a refusal here leaves no temporary file behind. Events
    // that arrive before the state is STATE_RECORDING are dropped by the hook procedure.
    m_hHook = ::SetWindowsHookEx(WH_JOURNALRECORD, JournalRecordProc, nullptr, 0);
    if (!m_hHook)
        return false;
    m_strRecordingPath = DurableFile::TempPathFor(m_strFileName.GetString());
    // Stop leaves this flag as it is; without the reset, one failed recording would keep the next
    // from being committed.
    m_bRecordingFailed = false;
    if (m_strRecordingPath.IsEmpty() ||
        !m_File.Open(m_strRecordingPath,
                     CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite | CFile::typeText))
    {
        // With the path emptied, Stop skips the commit and only takes the hook off again.
        m_strRecordingPath.Empty();
        Stop();
        return false;
    }
    m_nStartTime = ::GetTickCount();
    m_State = STATE_RECORDING;
    if (CWnd* main = m_pApp ? m_pApp->GetMainWindow() : nullptr)
        if (main->GetSafeHwnd())
            main->SetTimer(TIMER_ID, TIMER_INTERVAL, nullptr);
    return true;
}

LRESULT CMacroRecorder::JournalRecordProc(int code, WPARAM, LPARAM lParam)
{
    CMacroRecorder* self = g_pRecorder;
    if (code != HC_ACTION || !self || !lParam)
        return 0;
    const auto* event = reinterpret_cast<const EVENTMSG*>(lParam);
    // The low byte of paramL is the key code and the scan code lies above it: 0x4603 & 0xFF gives
    // 3, the stop key.
    if (event->message == WM_KEYDOWN && (event->paramL & 0xFF) == STOP_KEY)
    {
        // The stop key ends the recording and is not part of it; every other key is kept.
        self->Stop();
        return 0;
    }
    if (self->m_State != STATE_RECORDING || !self->m_File.IsOpen())
        return 0;
    // Five ints of at most 11 characters, four commas and the terminator need 60 places, so 96 are
    // enough.
    wchar_t line[96];
    // Times are stored relative to the start: an event at tick 10250 in a recording begun at 10000
    // is written as 250.
    std::swprintf(line, 96, L"%d,%d,%d,%d,%d", static_cast<int>(reinterpret_cast<INT_PTR>(event->hwnd)),
                  static_cast<int>(event->message), static_cast<int>(event->paramL),
                  static_cast<int>(event->paramH), static_cast<int>(event->time - self->m_nStartTime));
    try
    {
        self->m_File.WriteString(line); // with its line end
    }
    catch (CException* e)
    {
        // The recording is not whole any more: Stop keeps the older macro file and says so.
        e->Delete();
        self->m_bRecordingFailed = true;
    }
    return 0;
}

bool CMacroRecorder::StartPlayback(const CString& name)
{
    Stop();
    CFileFind find;
    if (name.IsEmpty() || !find.FindFile(name))
        return false;
    // CFileFind gives the attributes of a match only after FindNextFile, so this must come before
    // IsDirectory.
    find.FindNextFile();
    if (find.IsDirectory())
        return false;
    if (!m_File.Open(name, CFile::modeRead | CFile::shareDenyNone | CFile::typeText))
        return false;
    // ReadNextEvent refuses to read in any other state, so this is set before the first event is
    // loaded below.
    m_State = STATE_PLAYING;
    m_nStartTime = ::GetTickCount();
    m_hHook = ::SetWindowsHookEx(WH_JOURNALPLAYBACK, JournalPlaybackProc, nullptr, 0);
    if (!m_hHook)
        return false;
    m_Event = EVENTMSG{};
    m_nSkippedLines = 0;
    ReadNextEvent();
    return true;
}

bool CMacroRecorder::IsPlayableEvent(const EVENTMSG& event)
{
    switch (event.message)
    {
    // The limits are compared unsigned, so a negative number from the file fails too: -1 becomes
    // 0xFFFFFFFF.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
        // The key (or character) with its scan code above it, and the repeat count.
        return event.paramL <= 0xFFFF && event.paramH <= 0x7FFF;
    default:
        break;
    }
    if (event.message >= WM_MOUSEFIRST && event.message <= WM_MOUSELAST)
    {
        // Screen coordinates, posted as two 16-bit words.
        const auto inWord = [](UINT value)
        {
            // Read back as signed, since a screen left of or above the main one has negative
            // coordinates: 0xFFFFFFF6 is -10 and passes, 40000 does not.
            const int v = static_cast<int>(value);
            return v >= -32768 && v <= 32767;
        };
        return inWord(event.paramL) && inWord(event.paramH);
    }
    return false;
}

bool CMacroRecorder::ReadNextEvent()
{
    if (m_State != STATE_PLAYING || !m_File.IsOpen())
        return false;
    // A macro file may come from anywhere: only key, character and stylus events are played;
    // any other line (a window message, a value out of its range) is skipped and counted.
    for (;;)
    {
        CString line;
        if (!m_File.ReadString(line))
        {
            EndPlayback();
            return false;
        }
        // The fields start with those of the last accepted event, so a value that the line lacks
        // keeps its earlier one.
        int hwnd = static_cast<int>(reinterpret_cast<INT_PTR>(m_Event.hwnd));
        int message = static_cast<int>(m_Event.message);
        int paramL = static_cast<int>(m_Event.paramL);
        int paramH = static_cast<int>(m_Event.paramH);
        int time = static_cast<int>(m_Event.time);
        std::swscanf(line, L"%d,%d,%d,%d,%d", &hwnd, &message, &paramL, &paramH, &time);
        EVENTMSG event{};
        event.hwnd = reinterpret_cast<HWND>(static_cast<INT_PTR>(hwnd));
        event.message = static_cast<UINT>(message);
        event.paramL = static_cast<UINT>(paramL);
        event.paramH = static_cast<UINT>(paramH);
        event.time = static_cast<DWORD>(time);
        if (!IsPlayableEvent(event))
        {
            if (!line.IsEmpty())
                ++m_nSkippedLines;
            continue;
        }
        m_Event = event;
        return true;
    }
}

LRESULT CMacroRecorder::JournalPlaybackProc(int code, WPARAM, LPARAM lParam)
{
    CMacroRecorder* self = g_pRecorder;
    if (!self)
        return 0;
    if (code == HC_GETNEXT && lParam)
    {
        auto* event = reinterpret_cast<EVENTMSG*>(lParam);
        event->message = self->m_Event.message;
        event->paramL = self->m_Event.paramL;
        event->paramH = self->m_Event.paramH;
        event->hwnd = nullptr;
        // The stored offset is added to the start of this playback. Started at 50000, an event of
        // time 250 is due at 50250; asked at 50100 the hook returns a wait of 150, and asked at
        // 50300 it returns 0. The signed difference stays right when the tick count wraps.
        event->time = self->m_nStartTime + self->m_Event.time;
        const DWORD now = ::GetTickCount();
        const auto wait = static_cast<std::int32_t>(event->time - now);
        return wait > 0 ? wait : 0;
    }
    // HC_GETNEXT can come several times for one event, so only HC_SKIP moves on to the next line.
    if (code == HC_SKIP)
        self->ReadNextEvent();
    return 0;
}

void CMacroRecorder::EndPlayback()
{
    m_State = STATE_IDLE;
    if (m_File.IsOpen())
    {
        m_File.Close();
        Beep();
    }
    if (m_hHook)
    {
        ::UnhookWindowsHookEx(m_hHook);
        m_hHook = nullptr;
    }
    SaySkippedLines();
}

void CMacroRecorder::SaySkippedLines()
{
    const int skipped = m_nSkippedLines;
    // Cleared before the box opens, so a further call reports nothing twice.
    m_nSkippedLines = 0;
    if (skipped <= 0 || !m_pApp)
        return;
    CString text;
    text.Format(L"%d line(s) of the macro file were not played: only keys, characters and stylus "
                L"events are.",
                skipped);
    m_pApp->ShowMessage(text);
}

bool CMacroRecorder::Stop()
{
    // Kept before the state is cleared, because the skipped lines are reported only at the end and
    // only for a playback.
    const bool wasPlaying = m_State == STATE_PLAYING;
    m_State = STATE_IDLE;
    bool saved = true;
    if (m_File.IsOpen())
    {
        try
        {
            // Closing can still fail while buffered text is written out; the recording then counts
            // as failed and is not committed.
            m_File.Close();
        }
        catch (CException* e)
        {
            e->Delete();
            m_File.Abort();
            m_bRecordingFailed = true;
        }
    }
    if (!m_strRecordingPath.IsEmpty())
    {
        const CString recording = m_strRecordingPath;
        // The member is emptied before the commit, so another Stop finds no recording left to
        // save.
        m_strRecordingPath.Empty();
        saved = !m_bRecordingFailed && DurableFile::Commit(recording.GetString(), m_strFileName.GetString());
        if (!saved)
            DeleteFile(recording);
    }
    if (m_hHook)
    {
        ::UnhookWindowsHookEx(m_hHook);
        m_hHook = nullptr;
        Beep();
        if (CWnd* main = m_pApp ? m_pApp->GetMainWindow() : nullptr)
            if (main->GetSafeHwnd())
                main->KillTimer(TIMER_ID);
        if (m_pApp)
            m_pApp->RequestMapRedraw();
    }
    // Said once the hooks are off, so that the box is no part of any recording.
    if (wasPlaying)
        SaySkippedLines();
    if (!saved && m_pApp)
        m_pApp->ShowMessage(CString(L"The macro could not be written to ") + m_strFileName +
                            L"; the file is as it was.");
    return saved;
}
