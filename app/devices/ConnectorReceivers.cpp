/*
 * Starts, finds and talks to the connector programs that drive a receiver. Events come in through
 * Initialize, Suspend, OnUpdate and the destructors, become a numeric code, are packed into a byte
 * record and go by WM_COPYDATA to the window in g_connectorWindow. The receivers share that one
 * handle and the g_services pointer, so SetConnectorServices has to run before a connector can be
 * found or started. EnsureConnectorWindow fills the handle by search or launch, and
 * AcceptConnectorRecord fills it from an incoming record's sender. ForwardCode turns logging
 * events into codes and files point marks in the project.
 */
#include "devices/ConnectorReceivers.h"

#include "core/CFileFind.h"
#include "core/FileApi.h"
#include "core/Sync.h"
#include "core/Time.h"
#include "ui/Process.h"
#include "ui/Wnd.h"

#include <algorithm>
#include <cstring>

namespace
{
CConnectorServices* g_services = nullptr;
HWND g_connectorWindow = nullptr;

// Stores the value low byte first whatever the host's byte order: 104 becomes 68 00 00 00 in hex.
// The vector must already hold at least at + 4 bytes.
void Put32(std::vector<BYTE>& b, size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(value >> (8 * i));
}

// Keeps the low 32 bits of the handle, because the records have four bytes for it on 64-bit builds
// too.
std::uint32_t WindowId(HWND window)
{
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
}

HWND MainWindow()
{
    return g_services ? g_services->GetMainWindow() : nullptr;
}

CString WindowText(HWND window)
{
    wchar_t text[256] = {};
    ::GetWindowText(window, text, 255);
    return text;
}

// A connector receiver's title when it is the current receiver; empty otherwise.
CString CurrentConnectorTitle()
{
    CGPSReceiver* current = g_services ? g_services->GetCurrentReceiver() : nullptr;
    // The cast gives null both without a receiver and for one that is no connector receiver, so
    // both end in an empty title, which AcceptConnectorRecord refuses.
    auto* connector = dynamic_cast<CConnectorReceiver*>(current);
    return connector ? connector->GetWindowTitle() : CString();
}

void SendRecord(const std::vector<BYTE>& record)
{
    if (!g_connectorWindow)
        return;
    COPYDATASTRUCT cds{};
    cds.dwData = 0;
    cds.cbData = static_cast<DWORD>(record.size());
    // The record is lent, not copied, here. SendMessage returns only after the window has handled
    // it, so the caller's vector lives long enough; a posted message would outlive it.
    cds.lpData = const_cast<BYTE*>(record.data());
    ::SendMessage(g_connectorWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(MainWindow()),
                  reinterpret_cast<LPARAM>(&cds));
}

// The interval sent is at least 1.0: a raw interval of 0.2 goes out as 1.0, while 5.0 stays 5.0.
double RawInterval(CGPSReceiver& receiver)
{
    return std::max(receiver.m_dRawOutputInterval, 1.0);
}

// Files the site of a logged point in the project: the point's own ids under the point's time.
void AppendMark(LPARAM point, int time)
{
    if (!g_services)
        return;
    CRawLogProject& project = g_services->GetRawLogProject();
    if (!project.HasDocument())
        return;
    int featureId = 0, pointId = 0;
    rawlog::PointIds(point, featureId, pointId);
    project.AppendRawDataMark(L"T", static_cast<DWORD>(featureId), static_cast<DWORD>(pointId),
                              static_cast<DWORD>(time), 0);
}

// Forwarding of the logging events; session is null for the Gridvale connector (no session).
// The value sent with a point is its time: for hint 16 the time of the point that started the
// feature.
int ForwardCode(UINT hint, LPARAM data, std::int32_t* session, int& value)
{
    value = 0;
    LPARAM point = 0;
    switch (hint)
    {
    case 16:
    case 17:
        // With a session, the point counts only while the session is open, and it closes it below.
        // Without one (null) any logged point passes.
        if ((session && !*session) || !rawlog::LoggedPoint(hint, data, point))
            return 0;
        value = rawlog::PointTime(point);
        AppendMark(point, value);
        if (session)
            *session = 0;
        return 11;
    case 26:
        if (session)
            *session = 1;
        return 10;
    case 27:
        if (session)
            *session = 0;
        return 12;
    case 29:
        if (session)
            *session = 0;
        return 13;
    case 33:
        // The reverse of hints 16 and 17: a point goes out as 20 only while no session is open,
        // and never for a caller that keeps no session.
        if (!session || *session || !rawlog::LoggedPoint(hint, data, point))
            return 0;
        value = rawlog::PointTime(point);
        AppendMark(point, value);
        return 20;
    default:
        return 0;
    }
}
} // namespace

// Asks for a hidden window (nShow 0) and does not wait for the program to be ready;
// LaunchConnector does that by polling for the window.
bool CConnectorServices::StartProgram(const CString& path)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.lpVerb = L"open";
    info.lpFile = path;
    info.nShow = 0;
    return ::ShellExecuteEx(&info) != FALSE;
}

// Only the pointer is kept, so the object must outlive its use here. With null there is no main
// window, and so no connector is found or launched.
void SetConnectorServices(CConnectorServices* services)
{
    g_services = services;
}

HWND GetConnectorWindow()
{
    return g_connectorWindow;
}

void SetConnectorWindow(HWND window)
{
    g_connectorWindow = window;
}

// Eight bytes: the code at 0 and the main window at 4.
std::vector<BYTE> ConnectorCommandRecord(int code, HWND mainWindow)
{
    std::vector<BYTE> b(8, 0);
    Put32(b, 0, static_cast<std::uint32_t>(code));
    Put32(b, 4, WindowId(mainWindow));
    return b;
}

// Forty bytes: code at 0, point time at 12, port at 16, baud rate at 20, raw interval at 24 to 31
// and main window at 32. Bytes 4 to 11 and 36 to 39 stay zero. The offsets are the contract with
// the connector programs.
std::vector<BYTE> ConnectorMessageRecord(int code, int pointTime, int port, int baud, double rawInterval,
                                         HWND mainWindow)
{
    std::vector<BYTE> b(40, 0);
    Put32(b, 0, static_cast<std::uint32_t>(code));
    Put32(b, 12, static_cast<std::uint32_t>(pointTime));
    Put32(b, 16, static_cast<std::uint32_t>(port));
    Put32(b, 20, static_cast<std::uint32_t>(baud));
    std::uint64_t bits;
    std::memcpy(&bits, &rawInterval, 8);
    // The double goes out low byte first as well: 1.0 has the bits 3FF0000000000000, so bytes 30
    // and 31 are F0 and 3F and the six before them are zero.
    for (int i = 0; i < 8; ++i)
        b[24 + i] = static_cast<BYTE>(bits >> (8 * i));
    Put32(b, 32, WindowId(mainWindow));
    return b;
}

// A folder of that name does not count as the program. Without services a relative path is tested
// just as it is given.
bool ConnectorExeExists(const CString& path, bool relativeToProgram)
{
    const CString full = relativeToProgram && g_services ? g_services->GetProgramFolder() + path : path;
    const DWORD attributes = ::GetFileAttributes(full);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HWND FindConnectorWindow(const CString& title)
{
    const HWND main = MainWindow();
    if (!main || title.IsEmpty())
        return nullptr;
    for (HWND window = ::GetWindow(main, GW_HWNDFIRST); window; window = ::GetWindow(window, GW_HWNDNEXT))
    {
        // Owned windows are passed over, so a dialog that happens to bear the connector's title is
        // not taken for its main window.
        if (window == main || ::GetWindow(window, GW_OWNER))
            continue;
        const CString text = WindowText(window);
        if (text.IsEmpty() || text.CompareNoCase(L"Desktop") == 0)
            continue;
        if (text == title)
            return window;
    }
    return nullptr;
}

HWND LaunchConnector(const CString& path, const CString& title, bool absolute)
{
    // A connector that is already running is used as it is; without this look a second copy would
    // be started.
    if (HWND window = FindConnectorWindow(title))
        return window;
    if (!g_services)
        return nullptr;
    const CString file = absolute ? path : g_services->GetProgramFolder() + path;
    if (!ConnectorExeExists(file, false))
        return nullptr;
    if (g_services->StartProgram(file))
    {
        // The connector publishes its window once it runs; look for it until the wait is over.
        const DWORD start = ::GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from FFFFFFF0 to 00000010
        // (hex) it gives 32 ms.
        while (::GetTickCount() - start < g_services->StartWaitMs())
        {
            if (HWND window = FindConnectorWindow(title))
                return window;
            ::Sleep(50);
        }
    }
    // This last look catches a window that appeared during the final sleep, and also serves when
    // the start was reported as failed.
    return FindConnectorWindow(title);
}

// A stored handle whose window has gone is replaced by a new search or launch, so a connector that
// was closed is started again on the next use.
bool EnsureConnectorWindow(const CString& path, const CString& title, bool absolute)
{
    if (!g_connectorWindow || !::IsWindow(g_connectorWindow))
        g_connectorWindow = LaunchConnector(path, title, absolute);
    return g_connectorWindow != nullptr;
}

// Looks at the stored handle alone and starts nothing, which lets a destructor ask without
// launching a connector.
bool HasConnectorWindow()
{
    return g_connectorWindow != nullptr;
}

bool AcceptConnectorRecord(HWND sender)
{
    const CString title = CurrentConnectorTitle();
    if (title.IsEmpty() || !sender || !::IsWindow(sender) || sender == MainWindow())
        return false;
    if (::GetWindow(sender, GW_OWNER) || WindowText(sender) != title)
        return false;
    // Later records go to this window, so a connector that was started by hand is taken over
    // without a launch.
    g_connectorWindow = sender;
    return true;
}

// RTK ("Kin Connect").

bool CKinConnectReceiver::s_bStarted = false;

CKinConnectReceiver::~CKinConnectReceiver()
{
    if (s_bStarted)
        SendCommand(106);
}

bool CKinConnectReceiver::IsAvailable() const
{
    return ConnectorExeExists(m_strExeName, true);
}

// True means that a connector window was there and the record was sent, not that the connector
// carried the command out.
bool CKinConnectReceiver::SendCommand(int code)
{
    if (!EnsureConnectorWindow(m_strExeName, m_strWindowTitle, false))
        return false;
    SendRecord(ConnectorCommandRecord(code, MainWindow()));
    return true;
}

bool CKinConnectReceiver::Initialize()
{
    if (!SendCommand(104))
        return false;
    // Set only after the 104 went out; the destructor sends its 106 on the strength of this flag,
    // which is shared by the whole class.
    s_bStarted = true;
    return true;
}

void CKinConnectReceiver::Suspend()
{
    SendCommand(105);
}

// "Wendmark Connect" receivers.

bool CWendConnectReceiver::s_bStarted = false;

CWendConnectReceiver::CWendConnectReceiver()
{
    // A virtual call from a constructor runs this class's version, not an override. The program's
    // name is already set by its member initializer.
    LocateConnectorExe();
}

CWendConnectReceiver::~CWendConnectReceiver()
{
    if (s_bStarted)
        SendStop();
}

void CWendConnectReceiver::SendStop()
{
    if (HasConnectorWindow())
        SendMessageRecord(16);
}

namespace
{
const wchar_t* const kKnownFolders[] = {
    L"\\Built-in Storage\\QNV WendConnect\\", L"\\Built-in Storage\\OrvaField\\",
    L"\\Program Files\\QNV WendConnect\\", L"\\Program Files\\OrvaField\\"};
}

bool CWendConnectReceiver::LocateConnectorExe()
{
    // The location code is 0 for not found, 1 for the program's folder, 2 to 5 for the known
    // folders and 6 for the location the user set. The first place that has the file wins.
    m_nExeLocation = 0;
    if (ConnectorExeExists(m_strExeName, true))
    {
        m_nExeLocation = 1;
        return true;
    }
    for (int i = 0; i < 4; ++i)
        if (ConnectorExeExists(CString(kKnownFolders[i]) + m_strExeName, false))
        {
            // GetConnectorPath takes the 2 off again, so the two must change together: a hit at
            // index 1 is stored as 3 and read back as kKnownFolders[1].
            m_nExeLocation = 2 + i;
            return true;
        }
    // Only a location the user set is taken beyond the known folders; the file system is not
    // searched for a program of that name, which anyone could have put anywhere.
    const CString set = g_services ? g_services->GetConnectorLocation() : CString();
    if (!set.IsEmpty() && ConnectorExeExists(set, false))
    {
        m_nExeLocation = 6;
        return true;
    }
    return false;
}

CString CWendConnectReceiver::GetConnectorPath()
{
    // The receivers are made with the application object, before its profile can be read, so a
    // connector that is only at the location the user set ("WCloc") is not found then: it is
    // looked for again here. A set location whose file has gone is looked for again as well.
    const CString set = g_services ? g_services->GetConnectorLocation() : CString();
    if (m_nExeLocation == 0 || (m_nExeLocation == 6 && (set.IsEmpty() || !ConnectorExeExists(set, false))))
        LocateConnectorExe();
    if (m_nExeLocation >= 2 && m_nExeLocation <= 5)
        return CString(kKnownFolders[m_nExeLocation - 2]) + m_strExeName;
    if (m_nExeLocation == 6 && g_services)
        return g_services->GetConnectorLocation();
    // For location 1 the bare name is enough, since LaunchConnector puts the program's folder
    // before it.
    return m_strExeName;
}

bool CWendConnectReceiver::SendMessageRecord(int code, int pointTime)
{
    if (!g_connectorWindow)
        return false;
    const bool start = code == 14;
    // Port and baud rate are filled in only for the start (14), and the raw interval only for the
    // logging codes 10 to 13 and 20; other codes carry zeros there.
    SendRecord(ConnectorMessageRecord(
        code, pointTime, start && g_services ? g_services->GetGpsPort() : 0, start ? GetCurrentBaudrate() : 0,
        (code >= 10 && code <= 13) || code == 20 ? RawInterval(*this) : 0.0, MainWindow()));
    return true;
}

bool CWendConnectReceiver::Initialize()
{
    if (!EnsureConnectorWindow(GetConnectorPath(), m_strWindowTitle, IsConnectorPathAbsolute()))
        return false;
    // The 15 goes out before the 14, so a connector that was already running is suspended before
    // it is started with the present port and baud rate.
    Suspend();
    SendMessageRecord(14);
    s_bStarted = true;
    return true;
}

void CWendConnectReceiver::Suspend()
{
    if (EnsureConnectorWindow(GetConnectorPath(), m_strWindowTitle, IsConnectorPathAbsolute()))
        SendMessageRecord(15);
}

void CWendConnectReceiver::OnUpdate(UINT hint, LPARAM data)
{
    // Several receivers exist at once and share one connector window, so only the current one may
    // forward an event. A connector that was never opened is not started by logging.
    if (!g_services || g_services->GetCurrentReceiver() != this || !g_connectorWindow ||
        !g_services->IsExternalRawLogging())
        return;
    int value = 0;
    // This call already moves the session flag and files the project mark, so both happen even
    // when no connector window can be had afterwards.
    const int code = ForwardCode(hint, data, &m_bLogSession, value);
    if (code && EnsureConnectorWindow(GetConnectorPath(), m_strWindowTitle, IsConnectorPathAbsolute()))
        SendMessageRecord(code, value);
}

// "Gridvale Connect".

bool CGridvaleReceiver::s_bStarted = false;

CGridvaleReceiver::~CGridvaleReceiver()
{
    if (s_bStarted && HasConnectorWindow())
        SendMessageRecord(16);
}

bool CGridvaleReceiver::IsAvailable() const
{
    return ConnectorExeExists(m_strExeName, true);
}

bool CGridvaleReceiver::SendMessageRecord(int code, int pointTime)
{
    if (!g_connectorWindow)
        return false;
    const bool start = code == 14;
    SendRecord(ConnectorMessageRecord(
        code, pointTime, start && g_services ? g_services->GetGpsPort() : 0, start ? GetCurrentBaudrate() : 0,
        (code >= 10 && code <= 13) || code == 20 ? RawInterval(*this) : 0.0, MainWindow()));
    return true;
}

bool CGridvaleReceiver::Initialize()
{
    if (!EnsureConnectorWindow(m_strExeName, m_strWindowTitle, false))
        return false;
    SendMessageRecord(14);
    s_bStarted = true;
    return true;
}

void CGridvaleReceiver::Suspend()
{
    if (EnsureConnectorWindow(m_strExeName, m_strWindowTitle, false))
        SendMessageRecord(15);
}

void CGridvaleReceiver::OnUpdate(UINT hint, LPARAM data)
{
    if (!g_services || g_services->GetCurrentReceiver() != this || !g_connectorWindow ||
        !g_services->IsExternalRawLogging())
        return;
    int value = 0;
    // Null means no session: hints 16 and 17 send 11 for any logged point, and hint 33 sends
    // nothing.
    const int code = ForwardCode(hint, data, nullptr, value);
    if (code && EnsureConnectorWindow(m_strExeName, m_strWindowTitle, false))
        SendMessageRecord(code, value);
}

void RegisterConnectorReceivers(const std::function<bool(CGPSReceiver*)>& addReceiver)
{
    CGPSReceiver* receivers[] = {new CGridvaleReceiver, new CKinConnectReceiver, new CWendConnectReceiver,
                                 new CFennexReceiver,   new CVestraReceiver,     new CPellanReceiver};
    for (CGPSReceiver* receiver : receivers)
        if (!addReceiver || !addReceiver(receiver))
            delete receiver;
}
