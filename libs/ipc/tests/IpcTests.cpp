// IPC sinks: the record's layout, the server and its clients inside one program, and a table of
// cases across real programs (the peer program of tests/peer, started with AfxStartProgram).
#include "TestPaths.h"
#include "ipc/CIPCSink.h"

#include "core/Sync.h"
#include "core/Thread.h"
#include "ui/Process.h"
#include "ui/Publish.h"
#include "core/tests/RemoveAtExit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The mode is replaced after creation because create_directories obeys the umask. The result is
// owner-only (0700) whatever the umask, even if the folder already existed with wider rights. The
// path is returned so that a call can sit inside a longer path expression.
fs::path MakePrivateFolder(const fs::path& where)
{
    fs::create_directories(where);
    fs::permissions(where, fs::perms::owner_all, fs::perm_options::replace);
    return where;
}

// A runtime folder and device root of this test program, with the peer copied into the root.
const fs::path& Sandbox()
{
    // A local static, so the folder is made and the two environment variables are set on the first
    // call, and later calls return the same path. Each test calls this before it creates a sink or
    // starts a peer, because both depend on those variables.
    static const fs::path dir = []
    {
        // mkdtemp writes the chosen name over the X's in place, so the template must be a
        // modifiable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "orvaI.XXXXXX").string();
        fs::path made = mkdtemp(pattern.data()) ? pattern : "";
        MakePrivateFolder(made / "run");
        fs::create_directories(made / "root" / "peer");
        ::setenv("XDG_RUNTIME_DIR", (made / "run").c_str(), 1);
        ::setenv("ORVA_ROOT", (made / "root").c_str(), 1);
        // StartPeer names the program by the device path \peer\ipc_peer, which resolves below
        // ORVA_ROOT, so the built peer has to be copied there first.
        fs::copy_file(ORVA_IPC_PEER, made / "root" / "peer" / "ipc_peer", fs::copy_options::overwrite_existing);
        RemoveAtExit(made);
        return made;
    }();
    return dir;
}

// Starts the peer with its arguments in a fixed order: program name, index, log file, runtime
// folder ("-" when the caller gives none) and lifetime in milliseconds. The caller owns the
// returned process handle and closes it. Null means that the start failed.
HANDLE StartPeer(int index, const fs::path& log, const std::string& runDir = "-", int lifetimeMs = 30000)
{
    std::vector<std::wstring> argv{L"ipc_peer", std::to_wstring(index), log.wstring(),
                                   std::wstring(runDir.begin(), runDir.end()), std::to_wstring(lifetimeMs)};
    return AfxStartProgram(L"\\peer\\ipc_peer", argv, nullptr, nullptr);
}

// Opens and reads the whole file anew on each call, so a waiting loop sees what a peer has
// appended since. A file that does not exist yet gives an empty list, not an error, which lets a
// test poll before the peer has created its log.
std::vector<std::string> ReadLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Matches at the start of the line only: rfind with position 0 cannot find a later occurrence. The
// rest of the line is ignored, so "ready 1" would also count a line "ready 12".
int CountLines(const fs::path& file, const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : ReadLines(file))
        if (line.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

// Handles this thread's messages until done() holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    // The steady clock keeps the deadline right when the system time is changed during a wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        // Tested after the queue is drained, since handling a message is what makes many of these
        // conditions true, such as an answer arriving through OnAck.
        if (done())
            return true;
        // A short pause keeps the loop from using a full processor while it waits for a log line
        // or an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last test after the deadline, so a condition that came true during the final pause still
    // counts.
    return done();
}

// An IPCCallback is a plain function pointer with no context argument, so the callbacks leave
// their results in these globals. Tests share them and must clear them before the step whose
// deliveries they count.
std::vector<std::wstring> g_acks;
std::vector<CIPCMessageData> g_received;

int OnAck(const CIPCMessageData* m)
{
    g_acks.push_back(m->GetName().Str());
    return 0;
}

int OnReceived(const CIPCMessageData* m)
{
    // Stores a copy of the record, so a test can still read it after the callback has returned.
    g_received.push_back(*m);
    return 0;
}

// Sends a command to peer index and waits for its answer; the peer's result.
double Command(CIPCSink& sink, int index, const std::wstring& command)
{
    // The answer repeats the first word of the command after the peer's index: "reg dbl" to peer 2
    // expects "2 reg". A command without a space, such as "quit", is taken whole, because find
    // then returns npos.
    const std::wstring word = command.substr(0, command.find(L' '));
    const std::wstring expected = std::to_wstring(index) + L" " + word;
    // Cleared before sending, not after: the answer may already arrive while BroadcastMessage is
    // running. The sink must have registered OnAck for the topic "ack" earlier, or no answer
    // reaches this list.
    g_acks.clear();
    CIPCMessageData data;
    // The command travels in the name field, so it must fit in 15 characters; a longer one would
    // be cut without notice. "reg forged" uses 10.
    data.SetName(command.c_str());
    EXPECT_TRUE(sink.BroadcastMessage((L"ctl" + std::to_wstring(index)).c_str(), &data));
    EXPECT_TRUE(PumpUntil([&] { return !g_acks.empty(); })) << "no answer to " << index;
    // 1 when the last answer is the expected one, -1 when none came in time or it belongs to
    // another peer or command.
    return g_acks.empty() || g_acks.back() != expected ? -1 : 1;
}

// Sends bytes directly to a window, without BroadcastMessage filling in the topic and sender, so
// tests can choose the length, the sender field and wParam independently. The cast is needed
// because COPYDATASTRUCT holds a non-const pointer. Returns what the receiving window answered.
LRESULT SendRaw(HWND to, HWND from, const void* data, DWORD size)
{
    COPYDATASTRUCT cds{0, size, const_cast<void*>(data)};
    return SendMessage(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds));
}

// Returns 0xDEAD when the process has not ended within the time. That value lies above 255, the
// largest exit status of a Unix program, so it cannot be mistaken for a real one. The handle stays
// open for the caller to close.
DWORD WaitExit(HANDLE process, DWORD ms = 20000)
{
    if (WaitForSingleObject(process, ms) != WAIT_OBJECT_0)
        return 0xDEAD;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}
} // namespace

TEST(IpcRecord, LayoutIsByteExact)
{
    CIPCMessageData m;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    // A fresh record must be zero in every byte, reserved fields included, since the whole struct
    // is copied to other programs.
    for (std::size_t i = 0; i < sizeof(m); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    m.SetTopic(L"GPS");
    m.SetName(L"fix");
    m.m_hSender = 0x11223344;
    m.m_dReal1 = 1.0; // 0x3FF0000000000000
    m.m_nCount = 2;
    m.m_dValues[31] = -2.0; // 0xC000000000000000
    // Eight bytes cover three UTF-16 units and the terminating zero, so the test checks both the
    // byte order and the end of the text.
    const unsigned char topic[] = {'G', 0, 'P', 0, 'S', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, topic, sizeof(topic)), 0);
    const unsigned char name[] = {'f', 0, 'i', 0, 'x', 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes + 32, name, sizeof(name)), 0);
    const unsigned char sender[] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(bytes + 64, sender, 4), 0);
    // The highest byte of the double at offset 72 is at 79. For 1.0 it is 0x3F, followed downwards
    // by 0xF0, which shows little-endian storage.
    EXPECT_EQ(bytes[72 + 7], 0x3F);
    EXPECT_EQ(bytes[72 + 6], 0xF0);
    EXPECT_EQ(bytes[108], 2);
    EXPECT_EQ(bytes[112 + 31 * 8 + 7], 0xC0);
    // The same byte as the line above, since 112 + 31 * 8 + 7 = 367. Naming it as 367 ties the
    // last value to the end of the 368-byte record.
    EXPECT_EQ(bytes[367], 0xC0);

    CIPCMessageData copy;
    copy = m;
    EXPECT_EQ(std::memcmp(&copy, &m, sizeof(m)), 0);

    // Texts are cut to 15 characters; a field of 16 units without a zero is read as 16, no more.
    m.SetTopic(L"ABCDEFGHIJKLMNOPQRSTU");
    // 21 letters go in and the first 15, A to O, come back; unit 15 is kept for the zero.
    EXPECT_EQ(std::wstring(m.GetTopic()), L"ABCDEFGHIJKLMNO");
    EXPECT_EQ(m.m_szTopic[15], 0);
    for (int i = 0; i < 16; ++i)
        m.m_szTopic[i] = u'Z';
    EXPECT_EQ(std::wstring(m.GetTopic()), L"ZZZZZZZZZZZZZZZZ");

    CIPCTopic t(L"topic", HwndFromId(7));
    CIPCTopic u(t);
    EXPECT_EQ(std::wstring(u.GetName()), L"topic");
    EXPECT_EQ(u.m_hWnd, HwndFromId(7));
}

TEST(IpcSink, ServerAndClientInOneProgram)
{
    Sandbox();
    g_received.clear();
    CIPCSink server;
    EXPECT_FALSE(server.IsRunning());
    CIPCMessageData none;
    // The sink has no window before Create, so the call must report failure rather than send.
    EXPECT_FALSE(server.BroadcastMessage(L"x", &none)); // no window yet
    ASSERT_NE(server.Create(), nullptr);
    EXPECT_TRUE(server.IsServer());
    wchar_t title[64] = {};
    GetWindowText(server.m_hWnd, title, 64);
    EXPECT_STREQ(title, L"OrvaIPC_198263550523");
    EXPECT_FALSE(IsWindowVisible(server.m_hWnd));
    // With the server in this program the lookup gives the very window, not a proxy for it.
    EXPECT_EQ(IPCFindServerWindow(), server.m_hWnd);

    CIPCSink client;
    ASSERT_NE(client.Create(), nullptr);
    EXPECT_FALSE(client.IsServer());
    GetWindowText(client.m_hWnd, title, 64);
    EXPECT_STREQ(title, L"OrvaIPC_Client");

    EXPECT_FALSE(client.RegisterClient(L"", OnReceived));
    EXPECT_TRUE(server.RegisterClient(L"own", OnReceived)); // the server's own listener
    EXPECT_TRUE(client.RegisterClient(L"own", OnReceived));
    CIPCMessageData m;
    m.m_dReal2 = 4.5;
    EXPECT_TRUE(client.BroadcastMessage(L"own", &m));
    // One delivery in each of the two sinks. The count is checked without pumping messages because
    // the broadcast has already waited for its listeners.
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(std::wstring(g_received[0].GetTopic()), L"own");
    EXPECT_EQ(g_received[0].m_dReal2, 4.5);
    // The sender is the client that broadcast the message, not the server that relayed it.
    EXPECT_EQ(g_received[0].m_hSender, IdFromHwnd(client.m_hWnd));

    // A record whose sender is no window of this program registers nothing.
    CIPCMessageData forged;
    forged.SetTopic(L"CLIENT");
    forged.SetName(L"own");
    forged.m_hSender = 0x7FFFFFF0u;
    const std::size_t before = server.m_Clients.size();
    // TRUE only says that the record was handled. Whether it registered anything shows in the
    // table's size, compared below.
    EXPECT_EQ(SendRaw(server.m_hWnd, client.m_hWnd, &forged, sizeof(forged)), TRUE);
    EXPECT_EQ(server.m_Clients.size(), before);

    // A listener whose window has gone is dropped on the next message; the entries behind it
    // are still served in the same walk.
    auto gone = std::make_unique<CIPCSink>();
    // Held by pointer so that the test can destroy this sink, and its window, while the others
    // live on. It registers ahead of the client, so its dead row is met first in the walk.
    ASSERT_NE(gone->Create(), nullptr);
    EXPECT_TRUE(gone->RegisterClient(L"later", OnReceived));
    EXPECT_TRUE(client.RegisterClient(L"later", OnReceived));
    gone.reset();
    g_received.clear();
    EXPECT_TRUE(server.BroadcastMessage(L"later", &m));
    EXPECT_EQ(g_received.size(), 1u);
    // Two rows were added for "later" and the dead one was removed, which leaves one more than
    // before.
    EXPECT_EQ(server.m_Clients.size(), before + 1);

    // A listener registered again and again (a script that adds it run five times) has one row,
    // and each message reaches it once; another sink's listener of the topic has its own row.
    const std::size_t rows = server.m_Clients.size();
    for (int run = 0; run < 5; ++run)
        EXPECT_TRUE(client.RegisterClient(L"again", OnReceived));
    EXPECT_EQ(server.m_Clients.size(), rows + 1);
    EXPECT_TRUE(server.RegisterClient(L"again", OnReceived));
    EXPECT_TRUE(server.RegisterClient(L"again", OnReceived));
    // A row is identified by topic and window together: five registrations by the client add one
    // row, two by the server add another.
    EXPECT_EQ(server.m_Clients.size(), rows + 2);
    g_received.clear();
    EXPECT_TRUE(client.BroadcastMessage(L"again", &m));
    EXPECT_EQ(g_received.size(), 2u) << "once in each sink";
}

// When the election files cannot be used the program is the server of its own sinks: its scripts
// still reach each other, and it says why other programs cannot reach it.
TEST(IpcSink, WithoutElectionFilesTheProgramServesItself)
{
    const fs::path dir = Sandbox();
    const char* was = std::getenv("XDG_RUNTIME_DIR");
    // Copied because a later setenv may invalidate the pointer from getenv. After that the pointer
    // serves only to tell whether the variable was set.
    const std::string own = was ? was : "";
    const struct
    {
        const char* name;
        std::function<void(const fs::path& run)> spoil;
        const char* reason; // a part of the reason given
    } cases[] = {
        {"runtime folder open to others",
         [](const fs::path& run)
         {
             fs::create_directories(run / "orva");
             // Mode 0755: the owner still has full access, and others can merely read and enter.
             // That is already enough for the folder to be refused.
             fs::permissions(run / "orva",
                             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec,
                             fs::perm_options::replace);
         },
         "no private runtime folder"},
        {"election file is a folder",
         [](const fs::path& run)
         { fs::create_directories(MakePrivateFolder(run / "orva") / "OrvaIPC.election"); },
         "OrvaIPC.election"},
        {"server file is a folder",
         [](const fs::path& run)
         { fs::create_directories(MakePrivateFolder(run / "orva") / "OrvaIPC.server"); },
         "OrvaIPC.server"},
        {"server file is a link",
         [](const fs::path& run)
         { fs::create_symlink(run / "elsewhere", MakePrivateFolder(run / "orva") / "OrvaIPC.server"); },
         "OrvaIPC.server"},
    };
    // Gives each case its own folder, spoilt0 to spoilt3, so what one case leaves behind cannot
    // affect the next.
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path run = MakePrivateFolder(dir / ("spoilt" + std::to_string(n++)));
        // The obstacle must be in place before Create, which is when the election files are
        // opened.
        c.spoil(run);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        {
            // The inner block ends both sinks before the next case changes the runtime folder, so
            // each case starts without a server left from the one before.
            CIPCSink server;
            ASSERT_NE(server.Create(), nullptr);
            EXPECT_TRUE(server.IsServer());
            EXPECT_NE(std::wstring(server.GetLocalOnlyReason())
                          .find(std::wstring(c.reason, c.reason + std::strlen(c.reason))),
                      std::wstring::npos)
                << std::wstring(server.GetLocalOnlyReason());
            wchar_t title[64] = {};
            GetWindowText(server.m_hWnd, title, 64);
            EXPECT_STREQ(title, L"OrvaIPC_198263550523");

            // A second sink of the program is the first one's client.
            CIPCSink client;
            ASSERT_NE(client.Create(), nullptr);
            EXPECT_FALSE(client.IsServer());
            // The client carries a reason as well, since it too is out of reach of other programs.
            EXPECT_FALSE(std::wstring(client.GetLocalOnlyReason()).empty());

            g_received.clear();
            EXPECT_TRUE(server.RegisterClient(L"local", OnReceived));
            EXPECT_TRUE(client.RegisterClient(L"local", OnReceived));
            CIPCMessageData m;
            m.m_dReal1 = 7.25;
            EXPECT_TRUE(client.BroadcastMessage(L"local", &m));
            ASSERT_EQ(g_received.size(), 2u);
            EXPECT_EQ(g_received[1].m_dReal1, 7.25);
            EXPECT_EQ(g_received[0].m_hSender, IdFromHwnd(client.m_hWnd));
            g_received.clear();
            EXPECT_TRUE(server.BroadcastMessage(L"local", &m));
            EXPECT_EQ(g_received.size(), 2u);
        }
    }
    // Puts back the earlier value, or removes the variable if there was none, so later tests use
    // the sandbox's folder again.
    was ? ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
}

// One server program, one client program and this program as a second client.
TEST(IpcAcrossPrograms, TableOfCases)
{
    const fs::path dir = Sandbox();
    const fs::path log1 = dir / "peer1.log", log2 = dir / "peer2.log", log3 = dir / "peer3.log";
    HANDLE p1 = StartPeer(1, log1);
    ASSERT_NE(p1, nullptr);
    // Waiting for peer 1 before starting peer 2 settles the roles: the first finds no server and
    // becomes it, the second becomes a client.
    ASSERT_TRUE(PumpUntil([&] { return CountLines(log1, "ready 1") == 1; }));
    HANDLE p2 = StartPeer(2, log2);
    ASSERT_NE(p2, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return CountLines(log2, "ready 1") == 1; }));
    EXPECT_EQ(ReadLines(log1)[0].rfind("role server OrvaIPC_198263550523 ", 0), 0u);
    const std::string role2 = ReadLines(log2)[0];
    EXPECT_EQ(role2.rfind("role client OrvaIPC_Client ", 0), 0u);
    // The role line ends with the peer's window id. It is read here because two cases need to
    // address or name that window from outside its program.
    const DWORD peer2Window = static_cast<DWORD>(std::stoul(role2.substr(role2.rfind(' ') + 1)));

    CIPCSink sink;
    ASSERT_NE(sink.Create(), nullptr);
    EXPECT_FALSE(sink.IsServer());
    HWND server = IPCFindServerWindow();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(AfxIsRemoteWindow(server));
    EXPECT_EQ(AfxGetRemoteWindowProcessId(server), GetProcessId(p1));
    // Must come before the first Command, whose answers arrive on this topic.
    ASSERT_TRUE(sink.RegisterClient(L"ack", OnAck));

    struct Case
    {
        const char* name;
        std::function<void()> run;
    };
    // The cases run in order and share the sink and the peers. The first one registers "echo", and
    // several later ones rely on that registration.
    const Case cases[] = {
        {"own message comes back",
         [&]
         {
             g_received.clear();
             ASSERT_TRUE(sink.RegisterClient(L"echo", OnReceived));
             CIPCMessageData m;
             m.SetName(L"hello");
             m.m_dValues[3] = 7.25;
             ASSERT_TRUE(sink.BroadcastMessage(L"echo", &m));
             ASSERT_EQ(g_received.size(), 1u);
             EXPECT_EQ(std::wstring(g_received[0].GetName()), L"hello");
             EXPECT_EQ(g_received[0].m_dValues[3], 7.25);
         }},
        {"a registration made again is delivered once",
         [&]
         {
             EXPECT_EQ(Command(sink, 2, L"reg dbl"), 1);
             EXPECT_EQ(Command(sink, 2, L"reg dbl"), 1);
             CIPCMessageData m;
             m.SetName(L"twice");
             ASSERT_TRUE(sink.BroadcastMessage(L"dbl", &m));
             ASSERT_TRUE(PumpUntil([&] { return CountLines(log2, "msg dbl twice") >= 1; }));
             // A second message serves as a marker: once "after" is in the log, a duplicate of
             // "twice" would have been written too, so the count below is final.
             CIPCMessageData after;
             after.SetName(L"after");
             ASSERT_TRUE(sink.BroadcastMessage(L"dbl", &after));
             ASSERT_TRUE(PumpUntil([&] { return CountLines(log2, "msg dbl after") >= 1; }));
             EXPECT_EQ(CountLines(log2, "msg dbl twice"), 1);
         }},
        {"a topic nobody registered goes nowhere",
         [&]
         {
             CIPCMessageData m;
             // TRUE means that the server was reached, even though no sink listens to the topic.
             EXPECT_TRUE(sink.BroadcastMessage(L"nobody", &m));
             EXPECT_EQ(CountLines(log1, "msg nobody"), 0);
             EXPECT_EQ(CountLines(log2, "msg nobody"), 0);
         }},
        {"a client killed with SIGKILL is dropped, later entries still served",
         [&]
         {
             HANDLE p3 = StartPeer(3, log3);
             ASSERT_NE(p3, nullptr);
             ASSERT_TRUE(PumpUntil([&] { return CountLines(log3, "ready 1") == 1; }));
             // Peer 3 registers first, so its row stands before peer 2's and the walk has to get
             // past the dead entry to serve peer 2.
             EXPECT_EQ(Command(sink, 3, L"reg kill"), 1);
             EXPECT_EQ(Command(sink, 2, L"reg kill"), 1);
             CIPCMessageData m;
             m.SetName(L"first");
             ASSERT_TRUE(sink.BroadcastMessage(L"kill", &m));
             EXPECT_EQ(CountLines(log3, "msg kill first"), 1);
             ASSERT_TRUE(TerminateProcess(p3, 9));
             EXPECT_EQ(WaitExit(p3), 9u);
             CloseHandle(p3);
             // "second" is the first broadcast to meet the dead row; "third" checks that the table
             // still serves after that.
             m.SetName(L"second");
             ASSERT_TRUE(sink.BroadcastMessage(L"kill", &m));
             m.SetName(L"third");
             ASSERT_TRUE(sink.BroadcastMessage(L"kill", &m));
             EXPECT_EQ(CountLines(log2, "msg kill second"), 1);
             EXPECT_EQ(CountLines(log2, "msg kill third"), 1);
         }},
        {"records of 367 and 369 bytes are refused",
         [&]
         {
             // One byte longer than a record, so the same buffer provides lengths 367, 368 and
             // 369.
             std::vector<unsigned char> bytes(369, 0);
             CIPCMessageData m;
             m.SetTopic(L"echo");
             std::memcpy(bytes.data(), &m, sizeof(m));
             g_received.clear();
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, bytes.data(), 367), 0);
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, bytes.data(), 369), 0);
             // Built from the process id and the logged window id, to show that a client checks
             // the length as the server does.
             HWND client2 = AfxRemoteWindowFromId(GetProcessId(p2), peer2Window);
             ASSERT_NE(client2, nullptr);
             EXPECT_EQ(SendRaw(client2, sink.m_hWnd, bytes.data(), 367), 0);
             EXPECT_TRUE(g_received.empty());
             // The same bytes at exactly 368 are accepted and relayed to this sink, so the length
             // alone caused the refusals above.
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, bytes.data(), 368), 1);
             EXPECT_EQ(g_received.size(), 1u);
         }},
        {"a topic of 16 units without its zero",
         [&]
         {
             CIPCMessageData m;
             for (int i = 0; i < 16; ++i)
             {
                 m.m_szTopic[i] = u'T';
                 m.m_szName[i] = u'N';
             }
             m.m_hSender = IdFromHwnd(sink.m_hWnd);
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, &m, sizeof(m)), 1);
             // Replaces only the topic; the name still holds 16 units without a zero. The sender
             // is this program's own sink, so the record is not refused on that account.
             m.SetTopic(L"CLIENT"); // a registration whose name has no zero either
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, &m, sizeof(m)), 1);
             // The server is still there and serves as before.
             DWORD code = 0;
             EXPECT_TRUE(GetExitCodeProcess(p1, &code));
             EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
             g_received.clear();
             CIPCMessageData ok;
             ASSERT_TRUE(sink.BroadcastMessage(L"echo", &ok));
             EXPECT_EQ(g_received.size(), 1u);
         }},
        {"a registration with a forged sender is refused",
         [&]
         {
             EXPECT_EQ(Command(sink, 2, L"reg forged"), 1); // peer 2 listens itself once
             CIPCMessageData reg;
             reg.SetTopic(L"CLIENT");
             reg.SetName(L"forged");
             reg.m_hSender = peer2Window; // speaks for peer 2's window, sent from this program
             // wParam names this program's sink while the record names peer 2's window. The answer
             // is 1 even so, because it reports handling, not acceptance.
             EXPECT_EQ(SendRaw(server, sink.m_hWnd, &reg, sizeof(reg)), 1);
             CIPCMessageData m;
             m.SetName(L"once");
             ASSERT_TRUE(sink.BroadcastMessage(L"forged", &m));
             EXPECT_EQ(CountLines(log2, "msg forged once"), 1);
         }},
        {"a window that only carries the server's title is not the server",
         [&]
         {
             WNDCLASS wc{};
             wc.lpfnWndProc = DefWindowProc;
             wc.lpszClassName = L"IpcRogue";
             RegisterClass(&wc);
             HWND rogue = CreateWindowEx(0, L"IpcRogue", CIPCSink::kServerTitle, WS_POPUP | WS_CAPTION, 0, 0, 100, 100,
                                         nullptr, nullptr, nullptr, nullptr);
             ASSERT_NE(rogue, nullptr);
             // Published so that the window can be found from other programs, as a real server's
             // would be.
             ASSERT_TRUE(AfxPublishWindow(rogue));
             EXPECT_EQ(IPCFindServerWindow(), server);
             // Created while the other window exists, so this sink has to choose between the two
             // when it looks for its server.
             CIPCSink late;
             ASSERT_NE(late.Create(), nullptr);
             EXPECT_FALSE(late.IsServer());
             g_received.clear();
             CIPCMessageData m;
             ASSERT_TRUE(late.BroadcastMessage(L"echo", &m));
             EXPECT_EQ(g_received.size(), 1u); // relayed by the elected server to this program's sink
             DestroyWindow(rogue);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside a case leaves only that lambda, so the remaining cases still run.
        c.run();
    }

    // Peer 2 goes first because commands travel through the server; once peer 1 has quit, nothing
    // could be relayed.
    EXPECT_EQ(Command(sink, 2, L"quit"), 1);
    EXPECT_EQ(Command(sink, 1, L"quit"), 1);
    EXPECT_EQ(WaitExit(p2), 0u);
    // The server's lock lasts until its process ends, so its exit is awaited before the broadcast
    // that must find no server.
    EXPECT_EQ(WaitExit(p1), 0u);
    CloseHandle(p1);
    CloseHandle(p2);
    // With the server gone a client finds none.
    CIPCMessageData m;
    EXPECT_FALSE(sink.BroadcastMessage(L"echo", &m));
}

TEST(IpcAcrossPrograms, ProgramsStartingTogetherElectOneServer)
{
    const fs::path dir = Sandbox();
    // A runtime folder of its own keeps this election apart from any server in the sandbox's usual
    // one.
    const fs::path run = MakePrivateFolder(dir / "together");
    const int n = 4;
    std::vector<HANDLE> peers;
    std::vector<fs::path> logs;
    for (int i = 0; i < n; ++i)
    {
        logs.push_back(dir / ("together" + std::to_string(i) + ".log"));
        // Started one after another without waiting, so their elections can overlap. The lifetime
        // of 120 seconds is twice the wait below, which leaves time to count the roles and send
        // the quit commands.
        peers.push_back(StartPeer(10 + i, logs.back(), run.string(), 120000));
    }
    for (int i = 0; i < n; ++i)
        ASSERT_NE(peers[i], nullptr);
    // All live until each has chosen its role, however far apart the starts were.
    const bool ready = PumpUntil(
        [&]
        {
            for (const fs::path& log : logs)
                if (CountLines(log, "ready 1") != 1)
                    return false;
            return true;
        },
        60000);
    // Not an ASSERT, since the peers must still be ended and their handles closed below when this
    // fails.
    EXPECT_TRUE(ready);
    int servers = 0, clients = 0, server = -1;
    for (int i = 0; i < n; ++i)
    {
        if (CountLines(logs[i], "role server OrvaIPC_198263550523") == 1)
            server = i;
        servers += CountLines(logs[i], "role server OrvaIPC_198263550523");
        clients += CountLines(logs[i], "role client OrvaIPC_Client");
    }
    EXPECT_EQ(servers, 1);
    EXPECT_EQ(clients, n - 1);

    // Ended through a client of theirs in this program: the clients first, then the server.
    if (ready && servers == 1)
    {
        const char* was = std::getenv("XDG_RUNTIME_DIR");
        const std::string own = was ? was : "";
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        {
            CIPCSink sink;
            EXPECT_NE(sink.Create(), nullptr);
            EXPECT_TRUE(sink.RegisterClient(L"ack", OnAck));
            for (int i = 0; i < n; ++i)
            {
                if (i != server)
                {
                    EXPECT_EQ(Command(sink, 10 + i, L"quit"), 1);
                }
            }
            // The server is told last, as it relays the commands to the others.
            EXPECT_EQ(Command(sink, 10 + server, L"quit"), 1);
        }
        was ? ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    }
    for (HANDLE peer : peers)
    {
        // Peers that were told to quit get 20 seconds. Otherwise nothing has asked them to end, so
        // the wait is zero and those still running are terminated below.
        const DWORD code = WaitExit(peer, ready && servers == 1 ? 20000 : 0);
        EXPECT_EQ(code, 0u);
        if (code == 0xDEAD)
            TerminateProcess(peer, 9);
        CloseHandle(peer);
    }
}
