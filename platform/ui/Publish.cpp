#include "ui/Publish.h"

#include "ui/Wnd.h"

#include "core/DevicePath.h"
#include "core/Thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The wire format (all numbers little-endian).
//
// Request, 36 bytes and then cbData bytes:
//   0 u32 magic "ORVW" (0x5756524F)   4 u16 version (1)   6 u16 kind (1 info, 2 send, 3 post, 4 watch)
//   8 u32 message   12 u32 sender window id (the sender's own number space, 0 for none)
//  16 u64 wParam    24 u64 lParam (dwData for WM_COPYDATA)   32 u32 cbData (WM_COPYDATA only, else 0)
// Answer to send and post, 12 bytes: u32 status (0 done, 1 refused, 2 bad request, 3 window gone),
//   i64 LRESULT.
// Answer to info: u32 status, u32 pid, u32 window id, u32 style, u32 exStyle, u32 flags (1 visible,
//   2 owned), u32 class length, u32 title length, then the class and the title as 32-bit code
//   units (class at most 255, title at most 259).
// Watch: no answer; the connection stays open for as long as the window is published.

#ifndef ERROR_FILENAME_EXCED_RANGE
#define ERROR_FILENAME_EXCED_RANGE 206L
#endif

namespace
{

constexpr std::uint32_t kMagic = 0x5756524Fu;
constexpr std::uint16_t kVersion = 1;
constexpr std::uint16_t kInfo = 1;
constexpr std::uint16_t kSend = 2;
constexpr std::uint16_t kPost = 3;
constexpr std::uint16_t kWatch = 4;
constexpr std::size_t kHeaderSize = 36;
constexpr std::uint32_t kDone = 0;
constexpr std::uint32_t kRefused = 1;
constexpr std::uint32_t kBadRequest = 2;
constexpr std::uint32_t kGone = 3;
constexpr std::size_t kMaxClass = 255;
constexpr std::size_t kMaxTitle = 259;
// How long a peer may take to hand over a request or to answer an information query. A window
// whose program does not answer in time is left out of a search. The information is answered by
// the window's own listening thread, at once on an idle machine, but a busy one can keep that
// thread from running for a good part of a second, and a live window must not be missed then.
constexpr int kRequestTimeoutMs = 5000;
constexpr int kInfoTimeoutMs = 2000;
constexpr std::size_t kMaxConnections = 256;

using Clock = std::chrono::steady_clock;

std::atomic<DWORD> g_sendTimeout{30000};

// ---- Little-endian fields ----------------------------------------------------------------

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
std::uint64_t Get64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// ---- Sockets ------------------------------------------------------------------------------------

int RemainingMs(Clock::time_point deadline)
{
    if (deadline == Clock::time_point::max())
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

Clock::time_point DeadlineIn(int ms)
{
    return ms < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(ms);
}

// Waits until fd is ready for events; false at the deadline, on error or hang-up without data.
bool WaitFd(int fd, short events, Clock::time_point deadline)
{
    for (;;)
    {
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, RemainingMs(deadline));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool ReadFull(int fd, void* buffer, std::size_t size, Clock::time_point deadline)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (size > 0)
    {
        if (!WaitFd(fd, POLLIN, deadline))
            return false;
        ssize_t n = recv(fd, p, size, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFull(int fd, const void* buffer, std::size_t size, Clock::time_point deadline)
{
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (size > 0)
    {
        if (!WaitFd(fd, POLLOUT, deadline))
            return false;
        ssize_t n = send(fd, p, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PeerCredentials(int fd, ucred& cred)
{
    socklen_t len = sizeof(cred);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof(cred);
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

enum class ConnectResult
{
    Connected,
    Stale, // nobody listens: the socket file of a program that ended
    Failed
};

// Connects to a published socket without ever blocking (a full backlog counts as failure) and
// checks that the listener is of this user. pid receives the listener's process id.
ConnectResult ConnectTo(const std::string& path, int& fd, pid_t& pid)
{
    fd = -1;
    sockaddr_un addr{};
    if (!FillAddress(path, addr))
        return ConnectResult::Failed;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0)
        return ConnectResult::Failed;
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
    {
        const int err = errno;
        close(s);
        return err == ECONNREFUSED ? ConnectResult::Stale : ConnectResult::Failed;
    }
    ucred cred{};
    if (!PeerCredentials(s, cred) || cred.uid != getuid())
    {
        close(s);
        return ConnectResult::Failed;
    }
    pid = cred.pid;
    fd = s;
    return ConnectResult::Connected;
}

// Removes a socket file nobody listens on (only a socket of this user).
void RemoveStale(const std::string& path)
{
    struct stat st
    {
    };
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid())
        unlink(path.c_str());
}

void WriteHeader(std::uint8_t* h, std::uint16_t kind, UINT message, DWORD senderId, std::uint64_t wParam,
                 std::uint64_t lParam, std::uint32_t cbData)
{
    Put32(h, kMagic);
    Put16(h + 4, kVersion);
    Put16(h + 6, kind);
    Put32(h + 8, message);
    Put32(h + 12, senderId);
    Put64(h + 16, wParam);
    Put64(h + 24, lParam);
    Put32(h + 32, cbData);
}

// ---- Folder and names -------------------------------------------------------------------------

bool PrivateFolder(const std::string& path)
{
    mkdir(path.c_str(), 0700);
    struct stat st
    {
    };
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

std::string FolderPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string base =
        runtime && *runtime == '/' ? std::string(runtime) + "/orva" : "/tmp/orva-" + std::to_string(getuid());
    if (!PrivateFolder(base))
        return std::string();
    std::string folder = base + "/windows";
    return PrivateFolder(folder) ? folder : std::string();
}

void AppendEncoded(std::string& out, const std::wstring& text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : DevicePath::WideToUtf8(text))
    {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
            c == '_')
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

std::string HexId(DWORD id)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%x", static_cast<unsigned>(id));
    return buf;
}

// The file name of a published window, cut (never inside a %XX) to fit the socket address.
std::string SocketName(pid_t pid, DWORD id, const std::wstring& cls, const std::wstring& title,
                       std::size_t room)
{
    std::string name = std::to_string(pid) + "+" + HexId(id) + "+";
    AppendEncoded(name, cls);
    name += '+';
    AppendEncoded(name, title);
    if (name.size() > room)
    {
        std::size_t cut = room;
        // Step back over a cut-off escape.
        for (std::size_t k = 1; k <= 2 && cut >= k; ++k)
            if (name[cut - k] == '%')
                cut -= k;
        name.resize(cut);
    }
    return name;
}

// Reads "<pid>+<hex id>+" from a file name.
bool ParseName(const char* name, pid_t& pid, DWORD& id)
{
    char* end = nullptr;
    errno = 0;
    long p = std::strtol(name, &end, 10);
    if (end == name || *end != '+' || p <= 0 || errno)
        return false;
    const char* idStart = end + 1;
    unsigned long i = std::strtoul(idStart, &end, 16);
    if (end == idStart || *end != '+' || errno || i == 0 || i > 0xFFFFFFFFul)
        return false;
    pid = static_cast<pid_t>(p);
    id = static_cast<DWORD>(i);
    return true;
}

// ---- Published windows ----------------------------------------------------------------------

struct Publication
{
    HWND hwnd = nullptr;
    std::string path;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::thread listener;
    std::mutex lock; // guards conns, allowed, closing
    std::condition_variable connsDone;
    std::set<int> conns;
    std::set<UINT> allowed;
    bool closing = false;
};

struct Delivery
{
    AFX_PEER_INFO peer{};
};

// Never destroyed: detached connection threads may use them until the process ends.
std::mutex& PubLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<HWND, std::shared_ptr<Publication>>& Pubs()
{
    static auto* m = new std::map<HWND, std::shared_ptr<Publication>>;
    return *m;
}
std::mutex& DeliveryLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<const COPYDATASTRUCT*, AFX_PEER_INFO>& Deliveries()
{
    static auto* m = new std::map<const COPYDATASTRUCT*, AFX_PEER_INFO>;
    return *m;
}

std::shared_ptr<Publication> FindPublication(HWND hwnd)
{
    std::lock_guard<std::mutex> g(PubLock());
    auto it = Pubs().find(hwnd);
    return it == Pubs().end() ? nullptr : it->second;
}

std::wstring WindowClass(HWND hwnd)
{
    WCHAR buf[kMaxClass + 1];
    int n = ::GetClassName(hwnd, buf, static_cast<int>(kMaxClass + 1));
    return std::wstring(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}
std::wstring WindowTitle(HWND hwnd)
{
    WCHAR buf[kMaxTitle + 1];
    int n = ::GetWindowText(hwnd, buf, static_cast<int>(kMaxTitle + 1));
    return std::wstring(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

HWND VerifyPeerWindow(pid_t pid, DWORD id);

void AnswerInfo(int fd, HWND hwnd)
{
    const std::wstring cls = WindowClass(hwnd);
    const std::wstring title = WindowTitle(hwnd);
    std::vector<std::uint8_t> out(32 + 4 * (cls.size() + title.size()));
    Put32(&out[0], IsWindow(hwnd) ? kDone : kGone);
    Put32(&out[4], static_cast<std::uint32_t>(getpid()));
    Put32(&out[8], IdFromHwnd(hwnd));
    Put32(&out[12], static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE)));
    Put32(&out[16], static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_EXSTYLE)));
    Put32(&out[20], (IsWindowVisible(hwnd) ? 1u : 0u) | (::GetWindow(hwnd, GW_OWNER) ? 2u : 0u));
    Put32(&out[24], static_cast<std::uint32_t>(cls.size()));
    Put32(&out[28], static_cast<std::uint32_t>(title.size()));
    std::size_t at = 32;
    for (wchar_t c : cls + title)
    {
        Put32(&out[at], static_cast<std::uint32_t>(c));
        at += 4;
    }
    WriteFull(fd, out.data(), out.size(), DeadlineIn(kRequestTimeoutMs));
}

void Answer(int fd, std::uint32_t status, LRESULT result)
{
    std::uint8_t out[12];
    Put32(out, status);
    Put64(out + 4, static_cast<std::uint64_t>(result));
    WriteFull(fd, out, sizeof(out), DeadlineIn(kRequestTimeoutMs));
}

void HandleRequest(const std::shared_ptr<Publication>& pub, int fd, const ucred& cred)
{
    std::uint8_t h[kHeaderSize];
    if (!ReadFull(fd, h, sizeof(h), DeadlineIn(kRequestTimeoutMs)))
        return;
    if (Get32(h) != kMagic || Get16(h + 4) != kVersion)
    {
        Answer(fd, kBadRequest, 0);
        return;
    }
    const std::uint16_t kind = Get16(h + 6);
    const UINT message = Get32(h + 8);
    const DWORD senderId = Get32(h + 12);
    const std::uint64_t wParam = Get64(h + 16);
    const std::uint64_t lParam = Get64(h + 24);
    const std::uint32_t cbData = Get32(h + 32);
    if (kind == kInfo)
    {
        AnswerInfo(fd, pub->hwnd);
        return;
    }
    if (kind == kWatch)
    {
        // Held open until the window goes (unpublishing shuts the connection down) or the
        // watching program closes it.
        for (;;)
        {
            pollfd p{fd, POLLIN, 0};
            int r = poll(&p, 1, -1);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return;
            std::uint8_t b[16];
            ssize_t n = recv(fd, b, sizeof(b), MSG_DONTWAIT);
            if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
                continue;
            return;
        }
    }
    if (kind != kSend && kind != kPost)
    {
        Answer(fd, kBadRequest, 0);
        return;
    }
    if (message != WM_COPYDATA)
    {
        bool allowed;
        {
            std::lock_guard<std::mutex> g(pub->lock);
            allowed = pub->allowed.count(message) != 0;
        }
        if (!allowed || cbData != 0)
        {
            Answer(fd, allowed ? kBadRequest : kRefused, 0);
            return;
        }
        if (!IsWindow(pub->hwnd))
        {
            Answer(fd, kGone, 0);
            return;
        }
        if (kind == kPost)
        {
            BOOL ok =
                ::PostMessage(pub->hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
            Answer(fd, ok ? kDone : kGone, ok);
            return;
        }
        LRESULT r =
            ::SendMessage(pub->hwnd, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
        Answer(fd, kDone, r);
        return;
    }
    // WM_COPYDATA: only sent, never posted (the record lives only for the call).
    if (kind == kPost || cbData > AFX_COPYDATA_MAX)
    {
        Answer(fd, kBadRequest, 0);
        return;
    }
    std::vector<std::uint8_t> data(cbData);
    if (cbData && !ReadFull(fd, data.data(), cbData, DeadlineIn(kRequestTimeoutMs)))
        return;
    if (!IsWindow(pub->hwnd))
    {
        Answer(fd, kGone, 0);
        return;
    }
    AFX_PEER_INFO peer{};
    peer.processId = static_cast<DWORD>(cred.pid);
    peer.userId = static_cast<DWORD>(cred.uid);
    peer.senderId = senderId;
    peer.senderWindow = senderId ? VerifyPeerWindow(cred.pid, senderId) : nullptr;
    COPYDATASTRUCT cds{};
    cds.dwData = static_cast<ULONG_PTR>(lParam);
    cds.cbData = cbData;
    cds.lpData = cbData ? data.data() : nullptr;
    {
        std::lock_guard<std::mutex> g(DeliveryLock());
        Deliveries()[&cds] = peer;
    }
    LRESULT r = ::SendMessage(pub->hwnd, WM_COPYDATA, reinterpret_cast<WPARAM>(peer.senderWindow),
                              reinterpret_cast<LPARAM>(&cds));
    {
        std::lock_guard<std::mutex> g(DeliveryLock());
        Deliveries().erase(&cds);
    }
    Answer(fd, kDone, r);
}

void ServeConnection(std::shared_ptr<Publication> pub, int fd, ucred cred)
{
    HandleRequest(pub, fd, cred);
    {
        std::lock_guard<std::mutex> g(pub->lock);
        pub->conns.erase(fd);
    }
    pub->connsDone.notify_all();
    close(fd);
}

void ListenLoop(std::shared_ptr<Publication> pub)
{
    for (;;)
    {
        pollfd p[2] = {{pub->listenFd, POLLIN, 0}, {pub->wake[0], POLLIN, 0}};
        int r = poll(p, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || p[1].revents)
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        int fd = accept4(pub->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
        {
            // Out of descriptors: wait a little rather than spin on the waiting connection.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        ucred cred{};
        if (!PeerCredentials(fd, cred) || cred.uid != getuid())
        {
            close(fd); // peers of another user are refused
            continue;
        }
        std::lock_guard<std::mutex> g(pub->lock);
        // A thread per connection, within bounds: a peer that opens connections without end
        // cannot use up the receiver's threads.
        if (pub->closing || pub->conns.size() >= kMaxConnections)
        {
            close(fd);
            continue;
        }
        pub->conns.insert(fd);
        try
        {
            std::thread(ServeConnection, pub, fd, cred).detach();
        }
        catch (...)
        {
            pub->conns.erase(fd);
            close(fd);
        }
    }
}

void Shutdown(const std::shared_ptr<Publication>& pub)
{
    {
        std::lock_guard<std::mutex> g(pub->lock);
        pub->closing = true;
    }
    char b = 1;
    (void)!write(pub->wake[1], &b, 1);
    if (pub->listener.joinable())
        pub->listener.join();
    unlink(pub->path.c_str());
    close(pub->listenFd);
    close(pub->wake[0]);
    close(pub->wake[1]);
    // Connections stop reading (watches end, so proxies learn that the window is gone; requests
    // still being read are dropped) but may still write: the answer to a message that was just
    // handled, often the very message that made the program close the window, is not lost.
    // Unless the window still takes messages on this thread (which an answer may be waiting
    // for), those answers are waited for, briefly, before the program may end.
    std::unique_lock<std::mutex> g(pub->lock);
    for (int fd : pub->conns)
        shutdown(fd, SHUT_RD);
    if (GetWindowThreadProcessId(pub->hwnd, nullptr) != GetCurrentThreadId())
        pub->connsDone.wait_for(g, std::chrono::milliseconds(kInfoTimeoutMs),
                                [&] { return pub->conns.empty(); });
}

void OnWindowDestroyed(HWND hwnd)
{
    AfxUnpublishWindow(hwnd);
}

// Socket files of windows still published when the process ends are removed.
void RemoveAllAtExit()
{
    std::lock_guard<std::mutex> g(PubLock());
    for (auto& [h, pub] : Pubs())
        unlink(pub->path.c_str());
}

// ---- Proxies ------------------------------------------------------------------------------------

struct Proxy
{
    HWND local = nullptr;
    pid_t pid = 0;
    DWORD id = 0;
    std::string path;
    std::wstring cls;
    int watchFd = -1;
};

std::mutex& ProxyLock()
{
    static auto* m = new std::mutex;
    return *m;
}
std::map<HWND, std::shared_ptr<Proxy>>& Proxies()
{
    static auto* m = new std::map<HWND, std::shared_ptr<Proxy>>;
    return *m;
}

void Graveyard(const std::shared_ptr<Proxy>& proxy)
{
    static auto* kept = new std::vector<std::shared_ptr<Proxy>>;
    std::lock_guard<std::mutex> g(ProxyLock());
    kept->push_back(proxy);
}

std::shared_ptr<Proxy> FindProxy(HWND hwnd)
{
    std::lock_guard<std::mutex> g(ProxyLock());
    auto it = Proxies().find(hwnd);
    return it == Proxies().end() ? nullptr : it->second;
}

std::shared_ptr<Proxy> FindProxyOf(pid_t pid, DWORD id)
{
    std::lock_guard<std::mutex> g(ProxyLock());
    for (auto& [h, p] : Proxies())
        if (p->pid == pid && p->id == id)
            return p;
    return nullptr;
}

// The thread that owns every proxy id (so that any thread can send to a proxy and wait for it
// in the core's way) and the thread that watches the proxies' connections.
struct ProxyThreads
{
    HWND control = nullptr; // a window id of the owner thread that makes proxies
    int wake[2] = {-1, -1};
};

constexpr UINT kMakeProxy = WM_USER + 1;
thread_local bool t_dispatchingPosted = false;

LRESULT ProxyProc(void* user, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT ControlProc(void*, HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == kMakeProxy)
    {
        auto* proxy = reinterpret_cast<Proxy*>(lParam);
        HWND local = RegisterWindowId(ProxyProc, proxy);
        if (local)
            SetWindowIdProcessId(local, static_cast<DWORD>(proxy->pid));
        return reinterpret_cast<LRESULT>(local);
    }
    return 0;
}

void WatchLoop(int wakeFd)
{
    for (;;)
    {
        std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
        std::vector<HWND> owners{nullptr};
        {
            std::lock_guard<std::mutex> g(ProxyLock());
            for (auto& [h, p] : Proxies())
            {
                fds.push_back({p->watchFd, POLLIN, 0});
                owners.push_back(h);
            }
        }
        int r = poll(fds.data(), fds.size(), -1);
        if (r < 0)
            continue;
        if (fds[0].revents)
        {
            char buf[64];
            while (read(wakeFd, buf, sizeof(buf)) > 0)
            {
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
        {
            if (!fds[i].revents)
                continue;
            // The window's program ended or unpublished it: the proxy stops being a window.
            std::shared_ptr<Proxy> gone;
            {
                std::lock_guard<std::mutex> g(ProxyLock());
                auto it = Proxies().find(owners[i]);
                if (it != Proxies().end())
                {
                    gone = it->second;
                    Proxies().erase(it);
                }
            }
            if (gone)
            {
                UnregisterWindowId(gone->local);
                close(gone->watchFd);
            }
        }
    }
}

ProxyThreads& StartProxyThreads()
{
    static ProxyThreads* threads = []
    {
        auto* t = new ProxyThreads;
        if (pipe2(t->wake, O_CLOEXEC | O_NONBLOCK) != 0)
            t->wake[0] = t->wake[1] = -1;
        std::mutex m;
        std::condition_variable cv;
        bool ready = false;
        std::thread(
            [t, &m, &cv, &ready]
            {
                HWND control = RegisterWindowId(ControlProc, nullptr);
                {
                    // Told under the lock: the starter returns (and its mutex and condition go)
                    // as soon as it sees ready, which it cannot before this thread lets go.
                    std::lock_guard<std::mutex> g(m);
                    t->control = control;
                    ready = true;
                    cv.notify_all();
                }
                MSG msg;
                while (GetMessage(&msg, nullptr, 0, 0) > 0)
                {
                    t_dispatchingPosted = true;
                    DispatchMessage(&msg);
                    t_dispatchingPosted = false;
                }
            })
            .detach();
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return ready; });
        if (t->wake[0] >= 0)
            std::thread(WatchLoop, t->wake[0]).detach();
        return t;
    }();
    return *threads;
}

struct InfoReply
{
    pid_t pid = 0;
    DWORD id = 0;
    AFX_REMOTE_WINDOW_INFO info{};
};

// Asks a published socket what its window is now.
bool QueryInfo(const std::string& path, InfoReply& out, ConnectResult* how = nullptr)
{
    int fd;
    pid_t pid = 0;
    ConnectResult c = ConnectTo(path, fd, pid);
    if (how)
        *how = c;
    if (c != ConnectResult::Connected)
        return false;
    const auto deadline = DeadlineIn(kInfoTimeoutMs);
    std::uint8_t h[kHeaderSize];
    WriteHeader(h, kInfo, 0, 0, 0, 0, 0);
    std::uint8_t r[32];
    bool ok =
        WriteFull(fd, h, sizeof(h), deadline) && ReadFull(fd, r, sizeof(r), deadline) && Get32(r) == kDone;
    if (ok)
    {
        const std::uint32_t nClass = Get32(r + 24);
        const std::uint32_t nTitle = Get32(r + 28);
        ok = nClass <= kMaxClass && nTitle <= kMaxTitle && static_cast<pid_t>(Get32(r + 4)) == pid;
        std::vector<std::uint8_t> text(4 * (static_cast<std::size_t>(nClass) + nTitle));
        ok = ok && (text.empty() || ReadFull(fd, text.data(), text.size(), deadline));
        if (ok)
        {
            out.pid = pid;
            out.id = Get32(r + 8);
            AFX_REMOTE_WINDOW_INFO& i = out.info;
            i.processId = static_cast<DWORD>(pid);
            i.windowId = out.id;
            i.style = Get32(r + 12);
            i.exStyle = Get32(r + 16);
            i.visible = (Get32(r + 20) & 1) ? TRUE : FALSE;
            i.owned = (Get32(r + 20) & 2) ? TRUE : FALSE;
            for (std::uint32_t k = 0; k < nClass; ++k)
                i.className[k] = static_cast<WCHAR>(Get32(&text[4 * k]));
            i.className[nClass] = 0;
            for (std::uint32_t k = 0; k < nTitle; ++k)
                i.title[k] = static_cast<WCHAR>(Get32(&text[4 * (nClass + k)]));
            i.title[nTitle] = 0;
        }
    }
    close(fd);
    return ok;
}

// The proxy of a remote window found at path (made when missing); null when it cannot be watched.
HWND MakeProxy(const std::string& path, const InfoReply& found)
{
    if (auto p = FindProxyOf(found.pid, found.id))
        return p->local;
    ProxyThreads& threads = StartProxyThreads();
    if (!threads.control || threads.wake[1] < 0)
        return nullptr;
    int fd;
    pid_t pid = 0;
    if (ConnectTo(path, fd, pid) != ConnectResult::Connected || pid != found.pid)
    {
        if (fd >= 0)
            close(fd);
        return nullptr;
    }
    std::uint8_t h[kHeaderSize];
    WriteHeader(h, kWatch, 0, 0, 0, 0, 0);
    if (!WriteFull(fd, h, sizeof(h), DeadlineIn(kInfoTimeoutMs)))
    {
        close(fd);
        return nullptr;
    }
    auto proxy = std::make_shared<Proxy>();
    proxy->pid = found.pid;
    proxy->id = found.id;
    proxy->path = path;
    proxy->cls = found.info.className;
    proxy->watchFd = fd;
    // Proxies are kept for the life of the process (a proxy procedure may still be running
    // with its object when the window goes).
    Graveyard(proxy);
    HWND local = reinterpret_cast<HWND>(
        ::SendMessage(threads.control, kMakeProxy, 0, reinterpret_cast<LPARAM>(proxy.get())));
    if (!local)
    {
        close(fd);
        return nullptr;
    }
    proxy->local = local;
    {
        std::lock_guard<std::mutex> g(ProxyLock());
        // Another thread may have made one meanwhile.
        for (auto& [hh, p] : Proxies())
            if (p->pid == found.pid && p->id == found.id)
            {
                UnregisterWindowId(local);
                close(fd);
                return p->local;
            }
        Proxies()[local] = proxy;
    }
    char b = 1;
    (void)!write(threads.wake[1], &b, 1);
    return local;
}

struct Entry
{
    pid_t pid;
    DWORD id;
    std::string path;
};

// The socket files of other programs' windows (and stale files of this one), oldest program first.
std::vector<Entry> ListFolder()
{
    std::vector<Entry> list;
    const std::string folder = FolderPath();
    if (folder.empty())
        return list;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return list;
    while (dirent* e = readdir(dir))
    {
        pid_t pid;
        DWORD id;
        if (!ParseName(e->d_name, pid, id))
            continue;
        list.push_back({pid, id, folder + "/" + e->d_name});
    }
    closedir(dir);
    std::sort(list.begin(), list.end(),
              [](const Entry& a, const Entry& b) { return a.pid != b.pid ? a.pid < b.pid : a.id < b.id; });
    return list;
}

bool IsOwnPublished(const std::string& path)
{
    std::lock_guard<std::mutex> g(PubLock());
    for (auto& [h, pub] : Pubs())
        if (pub->path == path)
            return true;
    return false;
}

// Calls found(path, info) for each window other programs have published and that answers, in
// the folder's order, beginning after the window (afterPid, afterId); stops when it returns true.
// Removes the files of programs that have ended.
template <class F> void ForEachRemote(F found, pid_t afterPid = 0, DWORD afterId = 0)
{
    const pid_t self = getpid();
    for (const Entry& e : ListFolder())
    {
        if (e.pid < afterPid || (e.pid == afterPid && e.id <= afterId))
            continue;
        if (e.pid == self && IsOwnPublished(e.path))
            continue;
        InfoReply reply;
        ConnectResult how = ConnectResult::Failed;
        if (!QueryInfo(e.path, reply, &how))
        {
            if (how == ConnectResult::Stale)
                RemoveStale(e.path);
            continue;
        }
        if (reply.pid == self || reply.pid != e.pid || reply.id != e.id)
            continue;
        if (found(e.path, reply))
            return;
    }
}

HWND VerifyPeerWindow(pid_t pid, DWORD id)
{
    if (pid == getpid())
    {
        HWND h = HwndFromId(id);
        return AfxIsPublishedWindow(h) ? h : nullptr;
    }
    if (auto p = FindProxyOf(pid, id))
        return p->local;
    for (const Entry& e : ListFolder())
    {
        if (e.pid != pid || e.id != id)
            continue;
        InfoReply reply;
        ConnectResult how = ConnectResult::Failed;
        if (!QueryInfo(e.path, reply, &how))
        {
            if (how == ConnectResult::Stale)
                RemoveStale(e.path);
            continue;
        }
        // The listener's own credentials must be the sender's: a file name proves nothing.
        if (reply.pid == pid && reply.id == id)
            return MakeProxy(e.path, reply);
    }
    return nullptr;
}

bool SameClass(const WCHAR* a, const WCHAR* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

HWND RemoteFindWindow(LPCTSTR className, LPCTSTR windowName)
{
    HWND result = nullptr;
    ForEachRemote(
        [&](const std::string& path, const InfoReply& reply)
        {
            if (className && !SameClass(reply.info.className, className))
                return false;
            if (windowName && std::wcscmp(reply.info.title, windowName) != 0)
                return false;
            result = MakeProxy(path, reply);
            return result != nullptr;
        });
    return result;
}

// The walk of the top-level windows goes on through other programs' windows in the folder's
// order: the next one after the proxy after (null: the first) that answers.
HWND RemoteNextWindow(HWND after)
{
    pid_t afterPid = 0;
    DWORD afterId = 0;
    if (after)
    {
        auto p = FindProxy(after);
        if (!p)
            return nullptr;
        afterPid = p->pid;
        afterId = p->id;
    }
    HWND result = nullptr;
    ForEachRemote(
        [&](const std::string& path, const InfoReply& reply)
        {
            result = MakeProxy(path, reply);
            return result != nullptr;
        },
        afterPid, afterId);
    return result;
}

int CopyOut(const WCHAR* text, LPTSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    int n = 0;
    while (text[n] && n < maxCount - 1)
    {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = 0;
    return n;
}

int RemoteGetWindowText(HWND hwnd, LPTSTR buffer, int maxCount)
{
    AFX_REMOTE_WINDOW_INFO info;
    if (!AfxGetRemoteWindowInfo(hwnd, &info))
    {
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyOut(info.title, buffer, maxCount);
}

int RemoteGetClassName(HWND hwnd, LPTSTR buffer, int maxCount)
{
    auto p = FindProxy(hwnd);
    if (!p)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return CopyOut(p->cls.c_str(), buffer, maxCount);
}

// Sends a request for a proxy and waits for the answer; while waiting, messages sent to this
// (the proxy) thread are handled, so that nested sends between programs go on.
bool Exchange(const Proxy& proxy, const std::uint8_t* header, const std::uint8_t* data, std::uint32_t cbData,
              DWORD timeout, std::uint32_t& status, LRESULT& result)
{
    int fd;
    pid_t pid = 0;
    if (ConnectTo(proxy.path, fd, pid) != ConnectResult::Connected)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (pid != proxy.pid)
    {
        close(fd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    const auto deadline =
        DeadlineIn(timeout == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeout, 1u << 30)));
    bool ok = WriteFull(fd, header, kHeaderSize, DeadlineIn(kRequestTimeoutMs)) &&
              (cbData == 0 || WriteFull(fd, data, cbData, DeadlineIn(kRequestTimeoutMs)));
    std::uint8_t r[12];
    std::size_t got = 0;
    while (ok && got < sizeof(r))
    {
        int slice = RemainingMs(deadline);
        if (slice == 0)
        {
            close(fd);
            SetLastError(ERROR_TIMEOUT);
            return false;
        }
        if (slice < 0 || slice > 10)
            slice = 10;
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, slice);
        if (n > 0)
        {
            ssize_t k = recv(fd, r + got, sizeof(r) - got, MSG_DONTWAIT);
            if (k > 0)
                got += static_cast<std::size_t>(k);
            else if (k == 0 || (errno != EAGAIN && errno != EINTR))
                ok = false;
        }
        else
        {
            MSG msg;
            PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
    }
    close(fd);
    if (!ok)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    status = Get32(r);
    result = static_cast<LRESULT>(Get64(r + 4));
    return true;
}

LRESULT ProxyProc(void* user, HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* proxy = static_cast<Proxy*>(user);
    const bool posted = t_dispatchingPosted;
    t_dispatchingPosted = false;
    if (message == WM_GETTEXT || message == WM_GETTEXTLENGTH)
    {
        AFX_REMOTE_WINDOW_INFO info;
        if (!AfxGetRemoteWindowInfo(proxy->local, &info))
            return 0;
        if (message == WM_GETTEXTLENGTH)
            return static_cast<LRESULT>(std::wcslen(info.title));
        return CopyOut(info.title, reinterpret_cast<LPTSTR>(lParam), static_cast<int>(wParam));
    }
    std::uint8_t h[kHeaderSize];
    const std::uint8_t* data = nullptr;
    std::uint32_t cbData = 0;
    if (message == WM_COPYDATA)
    {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (posted || !cds || cds->cbData > AFX_COPYDATA_MAX || (cds->cbData && !cds->lpData))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        data = static_cast<const std::uint8_t*>(cds->lpData);
        cbData = cds->cbData;
        WriteHeader(h, kSend, message, IdFromHwnd(reinterpret_cast<HWND>(wParam)), 0,
                    static_cast<std::uint64_t>(cds->dwData), cbData);
    }
    else
    {
        WriteHeader(h, posted ? kPost : kSend, message, 0, static_cast<std::uint64_t>(wParam),
                    static_cast<std::uint64_t>(lParam), 0);
    }
    std::uint32_t status = 0;
    LRESULT result = 0;
    const DWORD timeout = posted ? static_cast<DWORD>(kRequestTimeoutMs) : g_sendTimeout.load();
    if (!Exchange(*proxy, h, data, cbData, timeout, status, result))
        return 0;
    switch (status)
    {
    case kDone:
        return result;
    case kGone:
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    case kRefused:
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

void InstallHooks()
{
    static const AFX_REMOTE_WINDOW_HOOKS hooks{RemoteFindWindow, RemoteGetWindowText, RemoteGetClassName,
                                               RemoteNextWindow, AfxGetRemoteWindowInfo};
    AfxSetRemoteWindowHooks(&hooks);
}

// FindWindow and friends see other programs' windows from the start.
struct HookInstaller
{
    HookInstaller() { InstallHooks(); }
} g_hookInstaller;

} // namespace

// ---- Interface ----------------------------------------------------------------------------------

CString AfxGetPublishFolder()
{
    return CString(DevicePath::Utf8ToWide(FolderPath()).c_str());
}

BOOL AfxPublishWindow(HWND hwnd)
{
    if (!IsWindow(hwnd) || FindProxy(hwnd) || (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (FindPublication(hwnd))
        return TRUE;
    const std::string folder = FolderPath();
    if (folder.empty())
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       AfxAddWindowDestroyHook(OnWindowDestroyed);
                       std::atexit(RemoveAllAtExit);
                   });
    const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
    if (folder.size() + 24 > room)
    {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    auto pub = std::make_shared<Publication>();
    pub->hwnd = hwnd;
    pub->path = folder + "/" +
                SocketName(getpid(), IdFromHwnd(hwnd), WindowClass(hwnd), WindowTitle(hwnd),
                           room - folder.size() - 1);
    pub->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (pub->listenFd < 0)
        return FALSE;
    // The socket is bound under a name that searches pass over and gets its real name only once
    // it listens: a search that met a bound socket nobody listens on yet would take it for the
    // file of a program that ended and remove it. A file left under the real name (a program of
    // the same id that ended) is replaced.
    const std::string bound = folder + "/.bind-" + std::to_string(getpid()) + "-" + HexId(IdFromHwnd(hwnd));
    sockaddr_un boundAddr{};
    FillAddress(bound, boundAddr);
    RemoveStale(bound);
    if (bind(pub->listenFd, reinterpret_cast<sockaddr*>(&boundAddr), sizeof(boundAddr)) != 0)
    {
        close(pub->listenFd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const bool named = chmod(bound.c_str(), 0600) == 0 && listen(pub->listenFd, 64) == 0 &&
                       rename(bound.c_str(), pub->path.c_str()) == 0;
    if (!named || pipe2(pub->wake, O_CLOEXEC) != 0)
    {
        unlink(named ? pub->path.c_str() : bound.c_str());
        close(pub->listenFd);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    try
    {
        pub->listener = std::thread(ListenLoop, pub);
    }
    catch (...)
    {
        unlink(pub->path.c_str());
        close(pub->listenFd);
        close(pub->wake[0]);
        close(pub->wake[1]);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(PubLock());
    Pubs()[hwnd] = pub;
    return TRUE;
}

BOOL AfxUnpublishWindow(HWND hwnd)
{
    std::shared_ptr<Publication> pub;
    {
        std::lock_guard<std::mutex> g(PubLock());
        auto it = Pubs().find(hwnd);
        if (it == Pubs().end())
            return FALSE;
        pub = it->second;
        Pubs().erase(it);
    }
    Shutdown(pub);
    return TRUE;
}

BOOL AfxIsPublishedWindow(HWND hwnd)
{
    return hwnd && FindPublication(hwnd) ? TRUE : FALSE;
}

BOOL AfxAllowRemoteMessage(HWND hwnd, UINT message)
{
    auto pub = FindPublication(hwnd);
    if (!pub)
        return FALSE;
    std::lock_guard<std::mutex> g(pub->lock);
    pub->allowed.insert(message);
    return TRUE;
}

BOOL AfxGetCopyDataPeer(const COPYDATASTRUCT* cds, AFX_PEER_INFO* info)
{
    std::lock_guard<std::mutex> g(DeliveryLock());
    auto it = Deliveries().find(cds);
    if (it == Deliveries().end())
        return FALSE;
    if (info)
        *info = it->second;
    return TRUE;
}

BOOL AfxIsRemoteWindow(HWND hwnd)
{
    return FindProxy(hwnd) ? TRUE : FALSE;
}

BOOL AfxGetRemoteWindowInfo(HWND hwnd, AFX_REMOTE_WINDOW_INFO* info)
{
    auto p = FindProxy(hwnd);
    if (!p)
        return FALSE;
    InfoReply reply;
    if (!QueryInfo(p->path, reply) || reply.pid != p->pid || reply.id != p->id)
        return FALSE;
    if (info)
        *info = reply.info;
    return TRUE;
}

DWORD AfxGetRemoteWindowProcessId(HWND hwnd)
{
    auto p = FindProxy(hwnd);
    return p ? static_cast<DWORD>(p->pid) : 0;
}

HWND AfxRemoteWindowFromId(DWORD processId, DWORD windowId)
{
    if (!windowId)
        return nullptr;
    if (processId == static_cast<DWORD>(getpid()))
    {
        HWND h = HwndFromId(windowId);
        return IsWindow(h) && !FindProxy(h) ? h : nullptr;
    }
    return VerifyPeerWindow(static_cast<pid_t>(processId), windowId);
}

int AfxGetPublishedWindows(HWND* windows, int maxCount)
{
    int count = 0;
    ForEachRemote(
        [&](const std::string& path, const InfoReply& reply)
        {
            if (HWND h = MakeProxy(path, reply))
            {
                if (windows && count < maxCount)
                    windows[count] = h;
                ++count;
            }
            return false;
        });
    return count;
}

void AfxSetRemoteSendTimeout(DWORD milliseconds)
{
    g_sendTimeout = milliseconds;
}
