/*
 * Runs the thread that takes bytes from a receiver's port, or from a recorded text log, and turns
 * them into parsed messages. Start needs a receiver chosen by SetReceiver; it creates the events
 * and the thread, which runs RunPort or RunEmulation until the stop event is set. Both pass their
 * bytes to UpdateGPSBuffer, which collects them in m_Buffer and lets FrameAndParse hand each
 * complete message to the receiver. Notices and raw text go to the main window as posted messages
 * carrying heap strings, and CComBuffer keeps the terminal text under its own mutex.
 */
#include "gps/CGPSEngine.h"

#include "core/FileApi.h"
#include "core/IdleInhibit.h"
#include "core/KernelObject.h"
#include "core/Serial.h"
#include "core/Sync.h"
#include "gps/GPSFields.h"
#include "gps/GPSReceiverRegistry.h"
#include "gps/GPSSupport.h"

#include <chrono>
#include <ctime>

CComBuffer::CComBuffer(const CComBuffer& other)
{
    *this = other;
}

// The text is copied out under the source's lock and stored under this one's. The two locks are
// not held together, so two threads assigning in opposite directions cannot deadlock.
CComBuffer& CComBuffer::operator=(const CComBuffer& other)
{
    if (this == &other)
        return *this;
    CString text;
    {
        std::lock_guard<std::mutex> lock(const_cast<CComBuffer&>(other).m_Mutex);
        text = other.m_Text;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Text = text;
    m_Command = other.m_Command;
    m_bPaused = other.m_bPaused.load();
    m_bFull = other.m_bFull.load();
    return *this;
}

void CComBuffer::OnRawData(CString* text)
{
    if (m_bPaused || text == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The length is tested before the append, so the text that finds the buffer over 100000
    // characters is still added; the calls after it return at the pause test.
    if (m_Text.GetLength() > 100000)
    {
        m_bPaused = true;
        m_bFull = true;
    }
    m_Text += *text;
}

// Copying and emptying happen under one lock, so text that arrives between the two steps cannot be
// lost.
CString CComBuffer::GetText(bool clear)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    CString copy = m_Text;
    if (clear)
        m_Text.Empty();
    return copy;
}

// Only the text goes: m_bPaused and m_bFull stay as they are, so clearing a full buffer does not
// resume it.
void CComBuffer::ClearText()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Text.Empty();
}

// Creates one receiver for each table entry. The engine owns them until its destructor, and the
// last entry doubles as the fallback of FindReceiver.
CGPSEngine::CGPSEngine()
{
    int count = 0;
    const GpsReceiverFactory* table = GpsReceiverTable(count);
    for (int i = 0; i < count; ++i)
        m_Receivers.AddTail(table[i].create());
}

CGPSEngine::~CGPSEngine()
{
    // The thread must have ended before the receivers it parses with are deleted and the pause
    // event it may wait on is closed.
    Stop();
    while (!m_Receivers.IsEmpty())
        delete m_Receivers.RemoveHead();
    if (m_hPauseEvent)
        CloseHandle(m_hPauseEvent);
}

// Takes ownership only when it returns true; for null or a name already in the list the caller
// keeps the object.
bool CGPSEngine::AddReceiver(CGPSReceiver* receiver)
{
    if (receiver == nullptr)
        return false;
    const CString name = receiver->GetName();
    for (POSITION pos = m_Receivers.GetHeadPosition(); pos;)
        if (m_Receivers.GetNext(pos)->GetName() == name)
            return false;
    if (m_Receivers.IsEmpty())
        m_Receivers.AddTail(receiver);
    else
        m_Receivers.InsertBefore(m_Receivers.GetTailPosition(), receiver);
    return true;
}

CGPSReceiver* CGPSEngine::FindReceiver(const CString& name)
{
    for (POSITION pos = m_Receivers.GetHeadPosition(); pos;)
    {
        CGPSReceiver* r = m_Receivers.GetNext(pos);
        if (r->GetName() == name)
            return r;
    }
    // An unknown name yields the last receiver rather than null; null comes back only from an
    // empty list.
    return m_Receivers.IsEmpty() ? nullptr : m_Receivers.GetTail();
}

void CGPSEngine::InitReceivers()
{
    for (POSITION pos = m_Receivers.GetHeadPosition(); pos;)
        m_Receivers.GetNext(pos)->SetProperties();
    m_bReceiversInitialised = true;
}

void CGPSEngine::SetReceiver(CGPSReceiver* receiver)
{
    // The thread reads m_pReceiver without a lock, so it is ended before the pointer changes. This
    // also suspends the old receiver, and the caller has to call Start again.
    Stop();
    m_pReceiver = receiver;
    if (m_pReceiver)
        m_pReceiver->SetMinSatellites(m_nMinSatellites);
}

void CGPSEngine::SetMinSatRequierment(int n)
{
    // Values below 3 are raised to 3, and the result is kept for receivers selected later.
    m_nMinSatellites = n < 3 ? 3 : n;
    if (m_pReceiver)
        m_pReceiver->SetMinSatellites(m_nMinSatellites);
}

bool CGPSEngine::IsActive() const
{
    // The stop event lives from Start to Stop. A playback that ended itself for want of a log
    // leaves it open, which is why m_bSelfStopped is tested too.
    return m_hStopEvent != nullptr && !m_bSelfStopped;
}

CString CGPSEngine::GetLastErrorString() const
{
    switch (m_LastError)
    {
    case GPS_ENGINE_NO_ERROR:
        return LoadModuleString(14);
    case GPS_ENGINE_NO_RECEIVER:
        return LoadModuleString(15);
    case GPS_ENGINE_INIT_FAILED:
        return LoadModuleString(16);
    case GPS_ENGINE_THREAD_FAILED:
        return LoadModuleString(17);
    default:
        return LoadModuleString(18);
    }
}

// Ends an earlier run first, so a repeated call restarts. Each failure sets m_LastError and leaves
// m_hStopEvent null, so IsActive reports false.
bool CGPSEngine::Start()
{
    Stop();
    if (!m_bReceiversInitialised)
        InitReceivers();
    if (m_pReceiver == nullptr)
    {
        m_LastError = GPS_ENGINE_NO_RECEIVER;
        return false;
    }
    // Playback needs no device, so the receiver is not initialised for it.
    if (!m_bEmulate && !m_pReceiver->Initialize())
    {
        m_LastError = GPS_ENGINE_INIT_FAILED;
        return false;
    }
    // Both events reset themselves when a wait takes their signal. One stop signal is enough
    // because the loops end at the wait that sees it.
    m_hStopEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_hPauseEvent)
        m_hPauseEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // The pause event outlives a run; a release left over from the last one would let the first
    // pause pass at once.
    ResetEvent(m_hPauseEvent);
    m_bThreadEnded = false;
    m_bSelfStopped = false;
    try
    {
        m_pThread = new std::thread(&CGPSEngine::ThreadMain, this);
    }
    catch (...)
    {
        // std::thread throws when no thread can be started; the null pointer turns that into the
        // failure path below.
        m_pThread = nullptr;
    }
    if (m_hStopEvent == nullptr || m_pThread == nullptr)
    {
        m_pReceiver->Suspend();
        if (m_hStopEvent)
            CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
        m_LastError = GPS_ENGINE_THREAD_FAILED;
        return false;
    }
    m_LastError = GPS_ENGINE_NO_ERROR;
    return true;
}

void CGPSEngine::Stop()
{
    // The receiver thread itself (a missing emulation log) only asks to end; the thread is
    // joined by the next Stop from the owner's side.
    if (m_pThread && std::this_thread::get_id() == m_pThread->get_id())
    {
        if (m_hStopEvent)
            SetEvent(m_hStopEvent);
        return;
    }
    if (m_hStopEvent)
    {
        SetEvent(m_hStopEvent);
        Sleep(0);
    }
    // Join comes before the handle is closed, since the thread still waits on it. In RunPort the
    // join can last about a second, the time a silent read may take.
    if (m_pThread)
    {
        m_pThread->join();
        delete m_pThread;
        m_pThread = nullptr;
    }
    if (m_hStopEvent)
    {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
    }
    if (m_pReceiver)
        m_pReceiver->Suspend();
}

void CGPSEngine::ContinuePlayback(unsigned pause)
{
    std::lock_guard<std::mutex> lock(m_PauseMutex);
    // Only the number being awaited sets the event: with pause 5 awaited, a late close of notice 4
    // does nothing. 0 stands for no pause.
    if (m_hPauseEvent && pause != 0 && pause == m_nAwaitedPause)
        SetEvent(m_hPauseEvent);
}

void CGPSEngine::Notice(GPSNoticeKind kind, const CString& text, unsigned pause)
{
    CString* copy = new CString(text);
    // The kind sits in the low 8 bits and the pause number above them: pause 3 with kind 1 gives
    // 769. The text passes to the window with the message and is deleted here only if posting
    // fails.
    const LPARAM notice = static_cast<LPARAM>((static_cast<ULONG_PTR>(pause) << 8) | kind);
    if (!GpsPostToMainWindow(WM_GPS_NOTICE, reinterpret_cast<WPARAM>(copy), notice))
        delete copy;
}

void CGPSEngine::ThreadMain()
{
    if (m_bEmulate)
        RunEmulation();
    else
        RunPort();
    // Drops a half-received message, so that the next run does not join its first bytes to it.
    m_Buffer.Clear();
    m_bThreadEnded = true;
}

void CGPSEngine::RunPort()
{
    // One byte for the waiting read, BUFFER_LIMIT for the read after it and one for the closing
    // zero.
    m_ReadBuffer.resize(1 + BUFFER_LIMIT + 1);
    BYTE* buffer = m_ReadBuffer.data();
    HANDLE capture = INVALID_HANDLE_VALUE;
    bool captureOpen = false;
    std::time_t lastData = std::time(nullptr);
    CBinBuffer batch;
    // A receiver whose device goes away (unplugged, switched off, a Bluetooth link that drops) is
    // said once; its port is closed and opened again every few seconds until the device is back,
    // which is said once its data is read again.
    constexpr auto kReopenEvery = std::chrono::seconds(3);
    bool portLost = false, sayBack = false;
    auto nextOpen = std::chrono::steady_clock::now();
    const auto portText = [this](UINT id)
    {
        CString text;
        text.Format(LoadModuleString(id), m_pReceiver->m_Port.GetPort());
        return text;
    };
    for (;;)
    {
        // lastData moves on only when a message is accepted, so unusable bytes count as silence.
        // Setting it here again spaces the resets at least ten seconds apart.
        if (std::time(nullptr) - lastData >= 10)
        {
            m_pReceiver->ResetSpeedEngine();
            lastData = std::time(nullptr);
        }
        if (portLost)
        {
            if (std::chrono::steady_clock::now() >= nextOpen)
            {
                if (m_pReceiver->ReopenPort())
                {
                    portLost = false;
                    sayBack = true;
                }
                else
                    nextOpen = std::chrono::steady_clock::now() + kReopenEvery;
            }
            if (portLost)
            {
                // This wait paces the loop while the port is gone and still lets a stop through
                // within a quarter of a second.
                if (WaitForSingleObject(m_hStopEvent, 250) != WAIT_TIMEOUT)
                    break;
                continue;
            }
        }
        // The receiver may have re-opened its port since the last cycle.
        const HANDLE port = m_pReceiver->GetPortHandle();
        COMMTIMEOUTS t{};
        // With interval and multiplier at MAXDWORD, a read returns as soon as one byte is there
        // and otherwise gives up after the constant, here 1000 ms.
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = MAXDWORD;
        t.ReadTotalTimeoutConstant = 1000;
        SetCommTimeouts(port, &t);
        DWORD got = 0;
        if (!ReadFile(port, buffer, 1, &got, nullptr))
        {
            got = 0;
            // Only this error means a lost device; other failed reads count as no data and lead to
            // KeepAlive.
            if (port != INVALID_HANDLE_VALUE && port != nullptr &&
                ::GetLastError() == ERROR_DEVICE_NOT_CONNECTED)
            {
                m_pReceiver->ClosePort(port);
                portLost = true;
                // A port lost again before its data was parsed must not announce its return on the
                // strength of the earlier reopening.
                sayBack = false;
                nextOpen = std::chrono::steady_clock::now() + kReopenEvery;
                // A port that goes while the engine is being stopped (the program closing, the
                // receiver switched off) needs no word: the stop is waited for a moment first.
                if (WaitForSingleObject(m_hStopEvent, 250) != WAIT_TIMEOUT)
                    break;
                Notice(GPS_NOTICE_ERROR, portText(19));
                continue;
            }
        }
        if (got == 0)
            m_pReceiver->KeepAlive();
        else
        {
            // The receiver delivers data: the host must not idle into a suspend meanwhile.
            SystemIdleTimerReset();
            // The rest of the burst is mostly waiting already, so the second read allows only 1 ms
            // and the one-byte read is not held up.
            t.ReadTotalTimeoutConstant = 1;
            SetCommTimeouts(port, &t);
            DWORD more = 0;
            if (!ReadFile(port, buffer + 1, BUFFER_LIMIT, &more, nullptr))
                more = 0;
            got += more;
            buffer[got] = 0;
            // m_bCaptureRaw is the request and captureOpen the actual state. The file is opened
            // and closed on this thread, when data arrives, and an existing file is overwritten.
            if (m_bCaptureRaw != captureOpen)
            {
                if (m_bCaptureRaw)
                {
                    capture =
                        CreateFileW(m_CaptureFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                    captureOpen = capture != INVALID_HANDLE_VALUE && capture != nullptr;
                    if (!captureOpen)
                    {
                        Notice(GPS_NOTICE_ERROR, LoadModuleString(11));
                        // Withdrawing the request keeps the next read from trying again and
                        // repeating the notice.
                        m_bCaptureRaw = false;
                    }
                }
                else
                {
                    CloseHandle(capture);
                    captureOpen = false;
                }
            }
            if (captureOpen)
            {
                // The capture holds exactly the bytes received, to be played back later: once the
                // card takes no more of them the capture ends there, said once, and reading goes on.
                DWORD written = 0;
                if (!WriteFile(capture, buffer, got, &written, nullptr) || written != got)
                {
                    CloseHandle(capture);
                    captureOpen = false;
                    m_bCaptureRaw = false;
                    Notice(GPS_NOTICE_ERROR, L"Could not write the raw data file! Raw data logging has stopped.");
                }
            }
            batch.Set(buffer, static_cast<int>(got), 0);
            if (UpdateGPSBuffer(batch))
            {
                lastData = std::time(nullptr);
                m_bGotData = true;
                if (sayBack)
                {
                    Notice(GPS_NOTICE_ERROR, portText(20));
                    sayBack = false;
                }
            }
        }
        // Gives bytes time to gather between reads and is the regular place where a stop is seen.
        if (WaitForSingleObject(m_hStopEvent, 100) != WAIT_TIMEOUT)
            break;
    }
    if (captureOpen)
        CloseHandle(capture);
}

void CGPSEngine::RunEmulation()
{
    CString path = m_EmulationFile;
    if (path.IsEmpty() || !GpsFileExists(path))
        path = m_EmulationFolder + L"Emulation.log";
    std::vector<CString> lines;
    if (!GpsReadTextFile(path, lines))
    {
        CString text;
        text.Format(LoadModuleString(12), path.GetString());
        // Stopped before it is told, so that whoever reads the notice finds the engine stopped.
        m_bSelfStopped = true;
        Notice(GPS_NOTICE_ERROR, text);
        return;
    }
    if (lines.empty())
        return;
    std::size_t next = 0;
    CBinBuffer batch;
    std::vector<BYTE> bytes;
    for (;;)
    {
        // Read again for each line, so a new pace applies during playback; 0 or less only polls
        // the stop event.
        const int pace = m_nEmulationLineMs.load();
        if (WaitForSingleObject(m_hStopEvent, pace > 0 ? static_cast<DWORD>(pace) : 0) != WAIT_TIMEOUT)
            break;
        // Playback starts over at the end of the log and runs until it is stopped.
        if (next >= lines.size())
            next = 0;
        CString line = lines[next++];
        if (line.Find(L"QNV PAUSE") == 0)
        {
            gpsfields::Reader r(line, line.GetLength(), L',', L'*');
            const wchar_t *b, *e;
            r.Text(b, e);
            const int rest = static_cast<int>(e - static_cast<const wchar_t*>(line));
            // The notice text is what follows the first field: in "QNV PAUSE,Turn left" the comma
            // is at index 9, so the text starts at index 10.
            const CString text = rest < line.GetLength() ? line.Mid(rest + 1) : CString();
            // Without a main window nobody could close the notice, and the endless wait below
            // would last until Stop.
            if (GpsGetMainWindow())
            {
                // Each pause has its own number: only the closing of its own notice releases it,
                // not that of a notice left from an earlier run.
                unsigned pause = 0;
                {
                    std::lock_guard<std::mutex> lock(m_PauseMutex);
                    if (++m_nLastPause == 0) // 0 means no pause
                        ++m_nLastPause;
                    // The number is stored before the notice is posted, so that even an immediate
                    // close finds it awaited.
                    pause = m_nAwaitedPause = m_nLastPause;
                }
                Notice(GPS_NOTICE_PAUSE, text, pause);
                const HANDLE wait[2] = {m_hStopEvent, m_hPauseEvent};
                const DWORD woken = WaitForMultipleObjects(2, wait, FALSE, INFINITE);
                {
                    std::lock_guard<std::mutex> lock(m_PauseMutex);
                    m_nAwaitedPause = 0;
                }
                // Index 1 is the pause event. When both are signalled the lower index wins, so a
                // stop ends playback; a failed wait ends it too.
                if (woken != WAIT_OBJECT_0 + 1)
                    break;
            }
        }
        else
            line += L"\r\n";
        const int n = line.GetLength();
        const wchar_t* s = line;
        bytes.resize(n);
        // Each character keeps only its low byte, so codes up to 0xFF pass unchanged and higher
        // ones are cut.
        for (int i = 0; i < n; ++i)
            bytes[i] = static_cast<BYTE>(s[i] & 0xFF);
        // Long lines go in pieces no larger than the framing buffer's bound.
        for (int off = 0; off < n; off += BUFFER_LIMIT)
        {
            const int len = n - off < BUFFER_LIMIT ? n - off : BUFFER_LIMIT;
            batch.Set(bytes.data() + off, len, 0);
            UpdateGPSBuffer(batch);
        }
    }
}

// Handles every complete message in m_Buffer and returns true if the receiver accepted at least
// one. Without a receiver the messages are still taken out and shown in the terminal.
bool CGPSEngine::FrameAndParse()
{
    bool any = false;
    CGPSReceiver* receiver = m_pReceiver;
    // The status lock is taken once for the whole read rather than once per message: commands
    // from the user-interface thread wait at most for one read's messages.
    std::unique_lock<std::mutex> lock(CGPSReceiver::m_StatusMutex, std::defer_lock);
    for (bool have = m_Buffer.GetCurrentMessage(); have; have = m_Buffer.Next())
    {
        int len = 0;
        const BYTE* raw = m_Buffer.GetMessageBin(len);
        // Taken at the first complete message, so a read that completes none leaves the status
        // lock alone.
        if (receiver && !lock.owns_lock())
            lock.lock();
        if (m_bAttachRawData && receiver)
            receiver->AttachRawData(raw, len);
        CString* terminal = nullptr;
        if (!m_ComBuffer.m_bPaused)
        {
            terminal = new CString;
            CBinBuffer::BytesToText(raw, len, *terminal);
        }
        if (receiver && receiver->ParseReceived(raw, len, m_ParseText))
            any = true;
        if (terminal)
        {
            // The text is added to the terminal buffer before posting, because afterwards the
            // string belongs to the window, which may already have deleted it.
            m_ComBuffer.OnRawData(terminal);
            if (!GpsPostToMainWindow(WM_GPS_RAW_SENTENCE, reinterpret_cast<WPARAM>(terminal), 0))
                delete terminal;
        }
    }
    if (lock.owns_lock())
        lock.unlock();
    m_Buffer.Resize();
    return any;
}

// Returns whether a message was accepted, which RunPort takes as a sign of life. An overflow
// returns false even if messages of the same batch were parsed.
bool CGPSEngine::UpdateGPSBuffer(CBinBuffer& batch)
{
    m_Buffer += batch;
    const bool any = FrameAndParse();
    // What is left is an incomplete message; past the bound it is discarded.
    if (m_Buffer.GetLength() >= BUFFER_LIMIT)
    {
        ++m_nOverflows;
        m_Buffer.Clear();
        return false;
    }
    return any;
}
