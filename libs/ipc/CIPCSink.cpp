#include "ipc/CIPCSink.h"

#include "core/DevicePath.h"
#include "ui/Publish.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

static_assert(sizeof(CIPCMessageData) == 368, "the record crosses between programs byte for byte");
static_assert(offsetof(CIPCMessageData, m_szName) == 32);
static_assert(offsetof(CIPCMessageData, m_hSender) == 64);
static_assert(offsetof(CIPCMessageData, m_dReal1) == 72);
static_assert(offsetof(CIPCMessageData, m_Reserved2) == 96);
static_assert(offsetof(CIPCMessageData, m_nCount) == 108);
static_assert(offsetof(CIPCMessageData, m_dValues) == 112);

namespace
{
const wchar_t kClassName[] = L"OrvaIPCSink";
const wchar_t kClientTopic[] = L"CLIENT";

// The runtime folder that holds the election files: the parent of the published-windows folder.
std::string ElectionFolder()
{
    std::string folder = DevicePath::WideToUtf8(static_cast<LPCTSTR>(AfxGetPublishFolder()));
    if (folder.empty())
        return folder;
    std::size_t slash = folder.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : folder.substr(0, slash);
}

int OpenLockFile(const std::string& folder, const char* name)
{
    if (folder.empty())
    {
        errno = ENOENT;
        return -1;
    }
    return ::open((folder + "/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Why the election files of the folder cannot be used (errno as the failed open left it).
CString ElectionProblem(const std::string& folder, const char* name)
{
    std::string text = folder.empty()
                           ? std::string("there is no private runtime folder for the published windows")
                           : "cannot open " + folder + "/" + name + " (" + std::strerror(errno) + ")";
    return CString(DevicePath::Utf8ToWide(text).c_str());
}

// Holds the election lock while a sink decides whether it is the server.
class CElectionLock
{
public:
    explicit CElectionLock(const std::string& folder, int mode) : m_fd(OpenLockFile(folder, "OrvaIPC.election"))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, mode) != 0 && errno == EINTR)
            {
            }
    }
    bool IsOpen() const { return m_fd >= 0; }
    ~CElectionLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
    }
    CElectionLock(const CElectionLock&) = delete;
    CElectionLock& operator=(const CElectionLock&) = delete;

private:
    int m_fd;
};

bool IsServerWindow(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd) || IsWindowVisible(hwnd) || GetWindow(hwnd, GW_OWNER))
        return false;
    wchar_t title[260] = {};
    GetWindowText(hwnd, title, 260);
    return std::wcscmp(title, CIPCSink::kServerTitle) == 0;
}

// The server window that the server file names ("<pid> <window id>"), when it is one; null otherwise.
HWND ServerFromRecord(int fd)
{
    char buf[64] = {};
    ssize_t n = ::pread(fd, buf, sizeof(buf) - 1, 0);
    unsigned long pid = 0, id = 0;
    if (n <= 0 || std::sscanf(buf, "%lu %lu", &pid, &id) != 2 || pid == 0 || id == 0)
        return nullptr;
    HWND hwnd = pid == static_cast<unsigned long>(::getpid())
                    ? HwndFromId(static_cast<DWORD>(id))
                    : AfxRemoteWindowFromId(static_cast<DWORD>(pid), static_cast<DWORD>(id));
    return IsServerWindow(hwnd) ? hwnd : nullptr;
}

void RegisterSinkClass()
{
    static bool done = []
    {
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = kClassName;
        return RegisterClass(&wc) != 0;
    }();
    (void)done;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Texts of the record

CString IPCFieldToString(const char16_t* field)
{
    std::wstring text;
    for (int i = 0; i < CIPCMessageData::TEXT_UNITS && field[i]; ++i)
    {
        char32_t c = field[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < CIPCMessageData::TEXT_UNITS && field[i + 1] >= 0xDC00 &&
            field[i + 1] < 0xE000)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (field[i + 1] - 0xDC00);
            ++i;
        }
        text.push_back(static_cast<wchar_t>(c));
    }
    return CString(text.c_str());
}

void IPCStringToField(LPCTSTR text, char16_t* field)
{
    std::memset(field, 0, sizeof(char16_t) * CIPCMessageData::TEXT_UNITS);
    int n = 0;
    for (const wchar_t* p = text ? text : L""; *p && n < CIPCMessageData::MAX_TEXT; ++p)
    {
        char32_t c = static_cast<char32_t>(*p);
        if (c >= 0x10000)
        {
            if (n + 2 > CIPCMessageData::MAX_TEXT)
                break;
            c -= 0x10000;
            field[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            field[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            field[n++] = static_cast<char16_t>(c);
    }
}

CIPCMessageData::CIPCMessageData()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

CIPCMessageData::CIPCMessageData(const CIPCMessageData& other)
{
    std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
}

CIPCMessageData& CIPCMessageData::operator=(const CIPCMessageData& other)
{
    if (this != &other)
        std::memcpy(static_cast<void*>(this), &other, sizeof(*this));
    return *this;
}

CString CIPCMessageData::GetTopic() const
{
    return IPCFieldToString(m_szTopic);
}

CString CIPCMessageData::GetName() const
{
    return IPCFieldToString(m_szName);
}

void CIPCMessageData::SetTopic(LPCTSTR topic)
{
    IPCStringToField(topic, m_szTopic);
}

void CIPCMessageData::SetName(LPCTSTR name)
{
    IPCStringToField(name, m_szName);
}

// ---------------------------------------------------------------------------------------------
// Client table entries

CIPCTopic::CIPCTopic() : m_hWnd(nullptr)
{
    std::memset(m_szName, 0, sizeof(m_szName));
}

CIPCTopic::CIPCTopic(LPCTSTR name, HWND window) : CIPCTopic()
{
    Set(name, window);
}

CIPCTopic::CIPCTopic(const CIPCTopic& other) : m_hWnd(other.m_hWnd)
{
    std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
}

CIPCTopic& CIPCTopic::operator=(const CIPCTopic& other)
{
    std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
    m_hWnd = other.m_hWnd;
    return *this;
}

void CIPCTopic::Set(LPCTSTR name, HWND window)
{
    IPCStringToField(name, m_szName);
    m_hWnd = window;
}

// ---------------------------------------------------------------------------------------------
// The sink

const wchar_t* const CIPCSink::kServerTitle = L"OrvaIPC_198263550523";
const wchar_t* const CIPCSink::kClientTitle = L"OrvaIPC_Client";
HWND CIPCSink::m_hwndSink = nullptr;

BEGIN_MESSAGE_MAP(CIPCSink, CWnd)
ON_WM_COPYDATA()
END_MESSAGE_MAP()

HWND IPCFindServerWindow()
{
    const std::string folder = ElectionFolder();
    CElectionLock election(folder, LOCK_SH);
    int fd = OpenLockFile(folder, "OrvaIPC.server");
    if (fd < 0)
        return nullptr;
    // A lock that can be taken here means no program holds it: there is no server.
    HWND found = ::flock(fd, LOCK_EX | LOCK_NB) != 0 ? ServerFromRecord(fd) : nullptr;
    ::close(fd);
    return found;
}

CIPCSink::CIPCSink() = default;

CIPCSink::~CIPCSink()
{
    m_Callbacks.clear();
    m_Clients.clear();
    if (m_hWnd)
    {
        if (m_hwndSink == m_hWnd)
            m_hwndSink = nullptr;
        DestroyWindow();
    }
    if (m_nServerLock >= 0)
        ::close(m_nServerLock);
}

HWND CIPCSink::CreateThisWindow(LPCTSTR title)
{
    RegisterSinkClass();
    if (!CreateEx(0, kClassName, title, WS_POPUP | WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr))
        return nullptr;
    // Other programs reach the sink through its published window; a sink that cannot be
    // published still serves its own program.
    AfxPublishWindow(m_hWnd);
    return m_hWnd;
}

HWND CIPCSink::CreateLocalServer(const CString& why)
{
    m_strLocalOnly = why;
    std::fprintf(stderr, "orvaipc: topic messages reach only this program's own sinks: %ls\n",
                 why.GetString());
    // A server of this program made earlier serves this sink as well.
    if (m_hwndSink && ::IsWindow(m_hwndSink) && !AfxIsRemoteWindow(m_hwndSink) && IsServerWindow(m_hwndSink))
    {
        m_bServer = FALSE;
        return CreateThisWindow(kClientTitle);
    }
    if (!CreateThisWindow(kServerTitle))
        return nullptr;
    m_hwndSink = m_hWnd;
    m_bServer = TRUE;
    return m_hWnd;
}

HWND CIPCSink::Create()
{
    if (m_hWnd)
        return m_hWnd;
    const std::string folder = ElectionFolder();
    CElectionLock election(folder, LOCK_EX);
    // Without the election files no other program can find a server or be found as one; this
    // program's scripts still talk to each other through a server of its own.
    if (!election.IsOpen())
        return CreateLocalServer(ElectionProblem(folder, "OrvaIPC.election"));
    int fd = OpenLockFile(folder, "OrvaIPC.server");
    if (fd < 0)
        return CreateLocalServer(ElectionProblem(folder, "OrvaIPC.server"));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        // Elected: this sink is the server for as long as it holds the lock.
        if (!CreateThisWindow(kServerTitle))
        {
            ::close(fd);
            return nullptr;
        }
        char record[64];
        int n = std::snprintf(record, sizeof(record), "%lu %lu\n", static_cast<unsigned long>(::getpid()),
                              static_cast<unsigned long>(IdFromHwnd(m_hWnd)));
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, record, static_cast<size_t>(n), 0) != n)
        {
            // Without its record nobody can find the server; it still serves this program.
        }
        m_nServerLock = fd;
        m_hwndSink = m_hWnd;
        m_bServer = TRUE;
        return m_hWnd;
    }
    HWND server = ServerFromRecord(fd);
    ::close(fd);
    m_hwndSink = server;
    m_bServer = FALSE;
    return CreateThisWindow(kClientTitle);
}

BOOL CIPCSink::IsRunning() const
{
    return m_hWnd != nullptr;
}

bool CIPCSink::SendToSink(CIPCMessageData& message)
{
    if (!m_hwndSink || !::IsWindow(m_hwndSink))
    {
        m_hwndSink = IPCFindServerWindow();
        if (!m_hwndSink)
            return false;
    }
    COPYDATASTRUCT cds{0, sizeof(CIPCMessageData), &message};
    auto deliver = [&]
    {
        return ::SendMessage(m_hwndSink, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                             reinterpret_cast<LPARAM>(&cds)) != 0;
    };
    if (deliver())
        return true;
    // Not delivered: the server found earlier has gone (its program may have ended a moment ago,
    // before this program noticed). The message goes to the server elected since, if any; it is
    // not sent again to the one that failed.
    const HWND failed = m_hwndSink;
    m_hwndSink = IPCFindServerWindow();
    if (!m_hwndSink || m_hwndSink == failed)
        return false;
    return deliver();
}

BOOL CIPCSink::RegisterClient(LPCTSTR topic, IPCCallback callback)
{
    if (!topic || !*topic || !m_hWnd)
        return FALSE;
    CIPCMessageData message;
    message.SetTopic(kClientTopic);
    message.SetName(topic);
    message.m_hSender = IdFromHwnd(m_hWnd);
    if (!SendToSink(message))
        return FALSE;
    // Stored under the topic as the record carries it, so that long names still match.
    m_Callbacks[message.GetName().Str()] = callback;
    return TRUE;
}

BOOL CIPCSink::BroadcastMessage(LPCTSTR topic, CIPCMessageData* pMessage)
{
    if (!pMessage || !m_hWnd)
        return FALSE;
    pMessage->m_hSender = IdFromHwnd(m_hWnd);
    pMessage->SetTopic(topic);
    return SendToSink(*pMessage) ? TRUE : FALSE;
}

BOOL CIPCSink::OnCopyData(CWnd*, COPYDATASTRUCT* pCopyDataStruct)
{
    if (!pCopyDataStruct || pCopyDataStruct->cbData != sizeof(CIPCMessageData) || !pCopyDataStruct->lpData)
        return FALSE;
    if (m_bServer)
        Dispatch(pCopyDataStruct);
    else
        InvokeCallbacks(pCopyDataStruct);
    return TRUE;
}

HWND CIPCSink::RegistrationWindow(const COPYDATASTRUCT* pCopyDataStruct, const CIPCMessageData& message)
{
    AFX_PEER_INFO peer{};
    if (AfxGetCopyDataPeer(pCopyDataStruct, &peer))
    {
        // From another program: the record must speak for the window that program named as the
        // sender, and that window must be one it has published.
        if (peer.senderId != message.m_hSender || !peer.senderWindow)
            return nullptr;
        return peer.senderWindow;
    }
    // From this program: a window of this program.
    HWND hwnd = HwndFromId(message.m_hSender);
    return ::IsWindow(hwnd) && !AfxIsRemoteWindow(hwnd) ? hwnd : nullptr;
}

void CIPCSink::Dispatch(COPYDATASTRUCT* pCopyDataStruct)
{
    if (!m_bServer || !pCopyDataStruct || !pCopyDataStruct->lpData)
        return;
    // A copy: a listener that is called may send to this window again while the walk goes on.
    CIPCMessageData message;
    std::memcpy(static_cast<void*>(&message), pCopyDataStruct->lpData, sizeof(message));
    const CString topic = message.GetTopic();
    if (topic == kClientTopic)
    {
        HWND window = RegistrationWindow(pCopyDataStruct, message);
        // A listener registered again (a script run once more) keeps its one row: each message
        // reaches it once.
        const auto same = [&](const CIPCTopic& client)
        { return client.m_hWnd == window && client.GetName() == message.GetName(); };
        if (window && std::none_of(m_Clients.begin(), m_Clients.end(), same))
            m_Clients.emplace_back(message.GetName(), window);
        return;
    }
    COPYDATASTRUCT relay{pCopyDataStruct->dwData, sizeof(message), &message};
    for (std::size_t i = 0; i < m_Clients.size();)
    {
        if (m_Clients[i].GetName() != topic)
        {
            ++i;
            continue;
        }
        HWND window = m_Clients[i].m_hWnd;
        if (!::IsWindow(window))
        {
            m_Clients.erase(m_Clients.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (window == m_hWnd)
            InvokeCallbacks(&relay);
        else
            SendCopyDataMessage(window, &relay);
    }
}

void CIPCSink::InvokeCallbacks(COPYDATASTRUCT* pCopyDataStruct)
{
    if (!pCopyDataStruct || !pCopyDataStruct->lpData || pCopyDataStruct->cbData != sizeof(CIPCMessageData))
        return;
    CIPCMessageData message;
    std::memcpy(static_cast<void*>(&message), pCopyDataStruct->lpData, sizeof(message));
    auto it = m_Callbacks.find(message.GetTopic().Str());
    if (it != m_Callbacks.end() && it->second)
        it->second(&message);
}

LRESULT CIPCSink::SendCopyDataMessage(HWND hWnd, COPYDATASTRUCT* pCopyDataStruct)
{
    return ::SendMessage(hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(m_hWnd),
                         reinterpret_cast<LPARAM>(pCopyDataStruct));
}
