// Feeds arbitrary records to the IPC sinks of this program. The first byte chooses the sink (bit 0:
// the server sink or a client sink) and the road (bit 1). Without bit 1 the rest is a WM_COPYDATA
// record handed to the sink's handler as it would arrive (any size). With bit 1 the rest is what
// another program writes into the sink window's socket (the request header, then its data): the
// socket's reader decodes it, checks the sender it names and delivers the record to the window,
// whose messages this thread pumps until the answer comes back. Registrations, relays to the
// client and the callbacks all run; the server's table is put back after each input so that no
// input sees another's registrations.
#include "ipc/CIPCSink.h"
#include "core/tests/RemoveAtExit.h"
#include "ui/Wnd.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
int g_calls = 0;
int OnMessage(const CIPCMessageData* m)
{
    // Read every text the way a program would.
    g_calls += m->GetTopic().GetLength() + m->GetName().GetLength();
    return 0;
}

struct CSinks
{
    CIPCSink server;
    CIPCSink client;
    std::size_t clients = 0;
    // The sockets under which the two sinks' windows are published, in name order.
    std::vector<std::string> sockets;
    CSinks()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvaF.XXXXXX").string();
        if (mkdtemp(pattern.data()))
        {
            ::setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
            RemoveAtExit(pattern);
        }
        server.Create();
        client.Create();
        server.RegisterClient(L"GPS", OnMessage);
        client.RegisterClient(L"GPS", OnMessage);
        client.RegisterClient(L"ABCDEFGHIJKLMNO", OnMessage);
        clients = server.m_Clients.size();
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(pattern, ec))
            if (e.is_socket(ec))
                sockets.push_back(e.path().string());
        std::sort(sockets.begin(), sockets.end());
    }
};

// Writes the request into a window's socket as another program would, closes the writing side
// (so that a short request ends at once) and pumps this thread's messages until the socket's
// reader has answered and closed the connection.
void SendThroughSocket(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
    {
        std::size_t done = 0;
        while (done < size)
        {
            const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
        {
            MSG msg;
            while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessage(&msg);
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1) > 0)
            {
                char answer[256];
                if (::recv(fd, answer, sizeof answer, 0) <= 0)
                    break;
            }
        }
    }
    ::close(fd);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSinks* sinks = new CSinks;
    if (size < 1 || size > 4096)
        return 0;
    if (data[0] & 2)
    {
        if (!sinks->sockets.empty())
            SendThroughSocket(sinks->sockets[(data[0] & 1) % sinks->sockets.size()], data + 1, size - 1);
    }
    else
    {
        CIPCSink& target = (data[0] & 1) ? sinks->client : sinks->server;
        // The record in a buffer of its own size, so that any read past its end is caught.
        std::vector<std::uint8_t> record(data + 1, data + size);
        COPYDATASTRUCT cds{data[0], static_cast<DWORD>(record.size()),
                           record.empty() ? nullptr : record.data()};
        target.OnCopyData(nullptr, &cds);
    }
    if (sinks->server.m_Clients.size() > sinks->clients)
        sinks->server.m_Clients.resize(sinks->clients);
    return 0;
}
