#include "attributes/SerialInput.h"

#include "core/CFile.h"
#include "core/CObject.h"
#include "core/Sync.h"
#include "core/Thread.h"
#include "core/Time.h"
#include "foundation/FileHelpers.h"
#include "gps/GPSMessages.h"
#include "project/ProjectApp.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace
{
// A line buffer that never sees a CR is dropped beyond this size, so that a device sending
// bytes without line ends cannot grow it without limit.
constexpr int kMaxLineBuffer = 64 * 1024;

// The reader sees a stop within one read time-out (500 ms) plus its 10 ms waits; stopping waits
// for it that long and a margin, never without limit.
constexpr DWORD kReaderStopWaitMs = 2000;

// A device that went away is looked for again this often.
constexpr DWORD kReopenEveryMs = 3000;

// A word for the user from the reader thread: it waits in the main window's queue of notices, as
// the receiver's do, and opens once nothing modal is up.
void PostNotice(HWND target, const CString& text)
{
    auto* copy = new CString(text);
    if (!target || !::PostMessage(target, WM_GPS_NOTICE, reinterpret_cast<WPARAM>(copy),
                                  static_cast<LPARAM>(GPS_NOTICE_ERROR)))
        delete copy;
}

const wchar_t* Section(int index)
{
    return index == 0 ? L"UserPort" : L"UserPort2";
}

class CSerialInputHub : public ISerialInputHub
{
public:
    bool Subscribe(CSerialInputBinding* binding, int port) override
    {
        CSerialInputPort& p = UserSerialPort(port);
        if (!p.StartConnection())
            return false;
        return p.AddSubscriber(binding);
    }
    void Unsubscribe(CSerialInputBinding* binding, int port) override
    {
        UserSerialPort(port).RemoveSubscriber(binding);
    }
};
} // namespace

CSerialInputEnvironment& SerialInputEnvironment()
{
    static CSerialInputEnvironment environment;
    return environment;
}

CSerialInputPort& UserSerialPort(int index)
{
    static CSerialInputPort ports[2] = {CSerialInputPort(0), CSerialInputPort(1)};
    return ports[index & 1];
}

void InstallSerialInputHub()
{
    static CSerialInputHub hub;
    CSerialInputBinding::Hub() = &hub;
}

LRESULT HandleSerialLineMessage(WPARAM wParam, LPARAM lParam)
{
    auto* line = reinterpret_cast<CString*>(wParam);
    if (!line)
        return 0;
    if (lParam == 0 || lParam == 1)
        UserSerialPort(static_cast<int>(lParam)).DispatchLine(*line);
    delete line;
    return 0;
}

CSerialInputPort::CSerialInputPort(int index) : m_nIndex(index & 1) {}

CSerialInputPort::~CSerialInputPort()
{
    StopConnection();
}

void CSerialInputPort::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    m_nBaud = static_cast<int>(app->GetProfileInt(Section(m_nIndex), L"Baud", 4800));
    m_nPort = static_cast<int>(app->GetProfileInt(Section(m_nIndex), L"Port", 1));
    m_nParity = static_cast<int>(app->GetProfileInt(Section(m_nIndex), L"Parity", 0));
    m_nStop = static_cast<int>(app->GetProfileInt(Section(m_nIndex), L"Stop", 0));
    m_bOn = app->GetProfileInt(Section(m_nIndex), L"On", 0) != 0;
}

void CSerialInputPort::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->WriteProfileInt(Section(m_nIndex), L"Baud", m_nBaud);
    app->WriteProfileInt(Section(m_nIndex), L"Port", m_nPort);
    app->WriteProfileInt(Section(m_nIndex), L"Parity", m_nParity);
    app->WriteProfileInt(Section(m_nIndex), L"Stop", m_nStop);
    app->WriteProfileInt(Section(m_nIndex), L"On", m_bOn ? 1 : 0);
}

void CSerialInputPort::StartTrace()
{
    std::lock_guard<std::mutex> lock(m_TraceLock);
    m_strTracePath.Empty();
    if (m_nIndex != 0)
        return;
    // The folder is taken here, on the user-interface thread, for the reader too.
    const CSerialInputEnvironment& env = SerialInputEnvironment();
    CString folder = env.traceFolder ? env.traceFolder() : GetProjectApp().m_strDataFolder;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    CFile file;
    if (file.Open(folder + L"loooggg.txt", CFile::modeWrite | CFile::modeCreate))
    {
        file.Close();
        m_strTracePath = folder + L"loooggg.txt";
    }
}

void CSerialInputPort::Trace(const CString& text)
{
    std::lock_guard<std::mutex> lock(m_TraceLock);
    if (m_strTracePath.IsEmpty())
        return;
    CFile file;
    if (!file.Open(m_strTracePath, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate))
        return;
    try
    {
        file.SeekToEnd();
        std::string bytes;
        for (wchar_t c : text.Str())
            bytes.push_back(static_cast<char>(c));
        bytes += "\r\n";
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    catch (CException* e)
    {
        e->Delete();
    }
    file.Abort();
}

bool CSerialInputPort::StartConnection()
{
    if (!m_bOn)
        return false;
    if (m_hStopEvent)
        return true;
    const CSerialInputEnvironment& env = SerialInputEnvironment();
    const bool sharesGpsPort = env.gpsPort && env.gpsPort() == m_nPort && !(env.noGps && env.noGps());
    if (sharesGpsPort && m_bStartPrompt && env.showMessageDontAsk)
    {
        CString text;
        text.Format(
            L"You may now unplug the GPS serial cable and plug the device serial cable into serial port "
            L"COM%d.\n\nAfter the device sends data, you may plug the GPS serial cable back in.",
            m_nPort);
        if (env.showMessageDontAsk(text) < 0)
            m_bStartPrompt = false;
    }
    m_Port.SetBaudRate(m_nBaud);
    m_Port.SetPort(m_nPort);
    m_Port.SetParity(m_nParity);
    m_Port.SetStopBits(static_cast<BYTE>(m_nStop & 0xFF));
    StartTrace();
    Trace(L"just befor opening");
    m_Port.Close();
    if (!m_Port.Open())
    {
        Trace(L"open failed :(" + GetLastErrorText());
        return false;
    }
    m_Port.SetReadTimeout(500);
    Trace(L"open OK, timeout set to 500");
    // Manual reset: once set, the stop stays visible to every wait of the reader, so a wait in the
    // middle of posting cannot take it away from the loop's own check.
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hThread =
        m_hStopEvent ? CreateThread(nullptr, 0, &CSerialInputPort::ReaderThread, this, 0, nullptr) : nullptr;
    Trace(L"after thread start");
    if (!m_hThread)
    {
        Trace(L"thread failed");
        if (m_hStopEvent)
            CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
        m_Port.Close();
        return false;
    }
    SetThreadPriority(m_hThread, THREAD_PRIORITY_NORMAL);
    Trace(L"all clear in StartConnection");
    return true;
}

void CSerialInputPort::StopConnection()
{
    if (!m_hStopEvent)
        return;
    // The reader ends within one read time-out; it is waited for (with a limit) before its event
    // and port go. A reader that missed the limit finds its event handle closed and ends then.
    SetEvent(m_hStopEvent);
    if (m_hThread)
    {
        WaitForSingleObject(m_hThread, kReaderStopWaitMs);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    m_Port.Close();
    const CSerialInputEnvironment& env = SerialInputEnvironment();
    const bool sharesGpsPort = env.gpsPort && env.gpsPort() == m_nPort && !(env.noGps && env.noGps());
    if (sharesGpsPort && m_bStopPrompt && env.showMessageDontAsk)
    {
        CString text;
        text.Format(
            L"If you have not already done so, you may now unplug the device serial cable and plug the "
            L"GPS serial cable back into serial port COM%d.",
            env.gpsPort());
        if (env.showMessageDontAsk(text) < 0)
            m_bStopPrompt = false;
    }
}

DWORD CSerialInputPort::ReaderThread(LPVOID param)
{
    auto* self = static_cast<CSerialInputPort*>(param);
    if (!self)
        return 0;
    self->Run(self->m_hStopEvent);
    return 0;
}

void CSerialInputPort::CutLines(CString& buffer, const CString& chunk, std::vector<CString>& lines)
{
    buffer += chunk;
    int start = 0;
    // The LF of a CR LF pair split over two chunks starts the buffer.
    if (buffer.GetLength() > 0 && buffer[0] == L'\n')
        start = 1;
    const std::wstring& s = buffer.Str();
    size_t from = static_cast<size_t>(start);
    for (;;)
    {
        const size_t cr = s.find(L'\r', from);
        if (cr == std::wstring::npos)
            break;
        lines.emplace_back(s.substr(from, cr + 1 - from));
        from = cr + 1;
        if (from < s.size() && s[from] == L'\n')
            ++from;
    }
    CString rest(s.substr(from));
    if (rest.GetLength() > kMaxLineBuffer)
        rest.Empty();
    // A lone LF between lines is no line.
    if (rest == L"\n")
        rest.Empty();
    buffer = rest;
}

void CSerialInputPort::Run(HANDLE stopEvent)
{
    if (!m_Port.IsOpen())
    {
        Trace(L"port not open");
        return;
    }
    const CSerialInputEnvironment& env = SerialInputEnvironment();
    HWND target =
        env.notifyWindow ? env.notifyWindow() : (AfxGetMainWnd() ? AfxGetMainWnd()->GetSafeHwnd() : nullptr);
    CString buffer, chunk;
    std::vector<CString> lines;
    // A device that goes away (unplugged, switched off, its node removed) is said once; its port
    // is closed and opened again every few seconds until the device is back, which is said once
    // its data is read again. The subscribers keep their subscriptions meanwhile.
    bool lost = false, sayBack = false;
    DWORD nextOpen = 0;
    const auto say = [&](const wchar_t* format)
    {
        CString text;
        text.Format(format, m_Port.GetPort());
        Trace(text);
        PostNotice(target, text);
    };
    while (WaitForSingleObject(stopEvent, 0) == WAIT_TIMEOUT)
    {
        if (lost)
        {
            if (WaitForSingleObject(stopEvent, 250) != WAIT_TIMEOUT)
                break;
            if (static_cast<int>(GetTickCount() - nextOpen) < 0)
                continue;
            if (!m_Port.Open())
            {
                nextOpen = GetTickCount() + kReopenEveryMs;
                continue;
            }
            lost = false;
            sayBack = true;
        }
        if (!m_Port.ReadAvailable(chunk, nullptr))
        {
            if (m_Port.DeviceLost())
            {
                m_Port.Close();
                lost = true;
                sayBack = false;
                nextOpen = GetTickCount() + kReopenEveryMs;
                // A device that goes while the connection is being stopped needs no word.
                if (WaitForSingleObject(stopEvent, 250) != WAIT_TIMEOUT)
                    break;
                buffer.Empty();
                say(L"The device on serial port COM%d is gone. Its port is closed and opened again as soon as "
                    L"the device is back.");
            }
            continue;
        }
        if (sayBack)
        {
            sayBack = false;
            say(L"The device on serial port COM%d is back: its data is read again.");
        }
        Trace(chunk);
        lines.clear();
        CutLines(buffer, chunk, lines);
        for (const CString& line : lines)
        {
            auto* posted = new CString(line);
            // A full queue of the main window is waited out, so that no line is lost; a stop
            // during that wait ends the reader at once (the lines not yet posted are dropped).
            for (;;)
            {
                if (target && ::PostMessage(target, WM_USER_SERIAL_LINE, reinterpret_cast<WPARAM>(posted),
                                            static_cast<LPARAM>(m_nIndex)))
                    break;
                if (!target || ::GetLastError() != ERROR_NOT_ENOUGH_QUOTA)
                {
                    delete posted;
                    break;
                }
                if (WaitForSingleObject(stopEvent, 10) != WAIT_TIMEOUT)
                {
                    delete posted;
                    return;
                }
            }
        }
    }
}

bool CSerialInputPort::AddSubscriber(CSerialInputBinding* binding)
{
    if (!binding)
        return false;
    if (std::find(m_Subscribers.begin(), m_Subscribers.end(), binding) == m_Subscribers.end())
        m_Subscribers.push_back(binding);
    return true;
}

void CSerialInputPort::RemoveSubscriber(CSerialInputBinding* binding)
{
    const auto it = std::find(m_Subscribers.rbegin(), m_Subscribers.rend(), binding);
    if (it != m_Subscribers.rend())
        m_Subscribers.erase(std::next(it).base());
    if (m_Subscribers.empty())
        StopConnection();
}

bool CSerialInputPort::ExtractValue(const CString& line, const CString& start, const CString& delimiters,
                                    int field, CString& value)
{
    value.Empty();
    const std::wstring& s = line.Str();
    const std::wstring& first = start.Str();
    if (!first.empty() && s.compare(0, first.size(), first) != 0)
        return false;
    if (field == 0)
    {
        value = line;
        return true;
    }
    if (field < 0)
        return true;
    const std::wstring& d = delimiters.Str();
    size_t pos = 0;
    for (int n = 1;; ++n)
    {
        if (pos >= s.size())
            return false; // nothing follows the last delimiter: no further field
        const size_t end = d.empty() ? std::wstring::npos : s.find_first_of(d, pos);
        if (n == field)
        {
            value = CString(s.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos));
            return true;
        }
        if (end == std::wstring::npos)
            return false;
        pos = end + 1;
    }
}

void CSerialInputPort::DispatchLine(const CString& line)
{
    m_strLastLine = line;
    const int p = m_nIndex;
    CString value;
    // By index, reading the list again at every step: a listener that changes the subscriptions
    // while values are delivered never leaves the walk on a removed entry.
    for (size_t i = 0; i < m_Subscribers.size(); ++i)
    {
        CSerialInputBinding* b = m_Subscribers[i];
        if (!b->IsActive(p))
            continue;
        if (ExtractValue(m_strLastLine, b->m_strStartsWith[p], b->m_strDelimiters[p], b->m_nField[p], value))
            b->OnPortLine(p, value);
    }
}
