// Feeds arbitrary WM_COPYDATA records to the IPC sinks' handler: the first byte chooses the server
// sink or a client sink of this program, the rest is the record as it would arrive (any size).
// Registrations, relays to the client and the callbacks all run; the server's table is put back
// after each input so that a run does not grow it without end.
#include "ipc/CIPCSink.h"
#include "core/tests/RemoveAtExit.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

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
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CSinks* sinks = new CSinks;
    if (size < 1 || size > 4096)
        return 0;
    CIPCSink& target = (data[0] & 1) ? sinks->client : sinks->server;
    // The record in a buffer of its own size, so that any read past its end is caught.
    std::vector<std::uint8_t> record(data + 1, data + size);
    COPYDATASTRUCT cds{data[0], static_cast<DWORD>(record.size()), record.empty() ? nullptr : record.data()};
    target.OnCopyData(nullptr, &cds);
    if (sinks->server.m_Clients.size() > sinks->clients)
        sinks->server.m_Clients.resize(sinks->clients);
    return 0;
}
