// Between real programs: topic messages exchanged by the script functions of two script hosts,
// and hand-off records received by a program that stands in for a cruising program.
#include "TestPaths.h"
#include "HostTestUtil.h"

#include "scripthost/HandOff.h"

#include "core/Sync.h"
#include "ui/Process.h"
#include "ui/Publish.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

using namespace hosttest;

namespace
{
namespace fs = std::filesystem;

HANDLE StartPeer(const std::vector<std::wstring>& args)
{
    // Placed once: a peer of an earlier case may still be ending while the next one starts. A hard
    // link where the build and the temporary folder share a file system, a copy otherwise.
    static const bool copied = []
    {
        fs::create_directories(hosttest::Root() / "peer");
        const fs::path target = hosttest::Root() / "peer" / "scripthost_peer";
        const fs::path part = hosttest::Root() / "peer" / "scripthost_peer.part";
        fs::remove(part);
        std::error_code ec;
        fs::create_hard_link(ORVA_SCRIPTHOST_PEER, part, ec);
        if (ec)
            fs::copy_file(ORVA_SCRIPTHOST_PEER, part, fs::copy_options::overwrite_existing);
        fs::rename(part, target);
        return true;
    }();
    (void)copied;
    std::vector<std::wstring> argv{L"scripthost_peer"};
    argv.insert(argv.end(), args.begin(), args.end());
    return AfxStartProgram(L"\\peer\\scripthost_peer", argv, nullptr, nullptr);
}

std::vector<std::string> ReadLines(const fs::path& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The numbers of a dumped value, in their order.
std::vector<double> DumpedNumbers(const std::wstring& dump)
{
    std::vector<double> numbers;
    for (std::size_t at = dump.find(L"|n:"); at != std::wstring::npos; at = dump.find(L"|n:", at + 1))
        numbers.push_back(std::wcstod(dump.c_str() + at + 3, nullptr));
    return numbers;
}

bool PumpUntil(const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        CTestDriver::DispatchPending();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

bool HasLine(const fs::path& log, const std::string& prefix)
{
    for (const std::string& line : ReadLines(log))
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

void WaitExit(HANDLE process)
{
    EXPECT_EQ(WaitForSingleObject(process, 20000), WAIT_OBJECT_0);
    CloseHandle(process);
}

// The record's code units as the receiver logged them, up to the first zero.
std::u16string LoggedRecord(const fs::path& log, unsigned long* bytes)
{
    for (const std::string& line : ReadLines(log))
        if (line.rfind("record ", 0) == 0)
        {
            std::istringstream in(line.substr(7));
            in >> *bytes;
            std::u16string text;
            for (std::string hex; in >> hex;)
            {
                const auto unit = static_cast<char16_t>(std::stoul(hex, nullptr, 16));
                if (!unit)
                    break;
                text += unit;
            }
            return text;
        }
    return u"";
}
} // namespace

// Without a private runtime folder no other program can be reached, but the program's own scripts
// still exchange topic messages: its sink serves the program alone.
TEST_F(HostTest, ScriptsOfOneProgramExchangeTopicMessagesWithoutARuntimeFolder)
{
    const char* was = std::getenv("XDG_RUNTIME_DIR");
    const std::string own = was ? was : "";
    const fs::path run = hosttest::Root() / ".run-shared";
    fs::create_directories(run / "orva");
    fs::permissions(run / "orva", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read,
                    fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    CWnd main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    m_App.m_pMain = &main;
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript("local.bas",
                    "event create local onlocal\nx = dump(\"sub\", orva_ipcaddlistener(\"local\"))\n"
                    "stayresident\nend\nsub onlocal(v)\nx = dump(\"got\", v)\nendsub\n")
            .c_str()));
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript("send.bas", "x = dump(\"sent\", orva_ipcbroadcast(\"local\", 1, 2, 3, 5))\n").c_str()));
    was ? ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1) : ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(Dumps().size(), 3u);
    EXPECT_EQ(Dumps()[0], L"sub|n:0");
    // Delivered inside the broadcast: empty name, count 1, the value 5.
    EXPECT_EQ(Dumps()[1].substr(0, 7), L"got|s:|");
    EXPECT_EQ(DumpedNumbers(Dumps()[1]), (std::vector<double>{1, 5}));
    EXPECT_EQ(Dumps()[2], L"sent|n:0");
    EXPECT_TRUE(m_pHost->GetIPCSink().IsServer());
    EXPECT_FALSE(std::wstring(m_pHost->GetIPCSink().GetLocalOnlyReason()).empty());
    m_App.m_pMain = nullptr;
    m_pHost.reset();
    main.DestroyWindow();
}

TEST_F(HostTest, ScriptsOfTwoProgramsExchangeTopicMessages)
{
    CWnd main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    m_App.m_pMain = &main;
    // This program subscribes first (its sink becomes the server), the peer answers each "ping"
    // with a "pong" carrying the count and the doubled values it received.
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript("pong.bas",
                    "event create pong onpong\nx = orva_ipcaddlistener(\"pong\")\nx = dump(\"sub\", x)\n"
                    "stayresident\nend\nsub onpong(v)\nx = dump(\"pong\", v)\nendsub\n")
            .c_str()));
    WriteScript("peer.bas",
                "event create ping onping\nevent create PeerQuit onquit\nx = orva_ipcaddlistener(\"ping\")\n"
                "x = orva_ipcaddlistener(\"peerquit\")\nstayresident\nend\nsub onping(v)\n"
                "x = orva_ipcbroadcast(\"pong\", 7, 8, 9, v[1], v[2] * 2, v[3] * 2)\nendsub\n"
                "sub onquit(v)\nx = peer_quit()\nendsub\n");
    const fs::path log = hosttest::Root() / "peer_script.log";
    HANDLE peer = StartPeer({L"script", L"\\peer.bas", log.wstring(), L"20000"});
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(log, "ready"); }));

    // The peer gets the name, the count 2 and the values 10 and 20 (not the three numbers).
    ASSERT_TRUE(m_pHost->RunScript(
        WriteScript("ping.bas", "x = dump(\"few\", orva_ipcbroadcast(\"ping\", 1, 2))\n"
                                "x = dump(\"sent\", orva_ipcbroadcast(\"ping\", 1, 2, 3, 10, 20))\n")
            .c_str()));
    EXPECT_TRUE(PumpUntil([&] { return Dumps().size() >= 4; }));
    ASSERT_EQ(Dumps().size(), 4u);
    EXPECT_EQ(Dumps()[0], L"sub|n:0");
    EXPECT_EQ(std::wcstod(Dumps()[1].c_str() + 6, nullptr), -1.0);
    EXPECT_EQ(Dumps()[3], L"sent|n:0");
    // The answer arrived during the broadcast: empty name, count 3, then 2, 20, 40.
    std::wstring pong = Dumps()[2];
    EXPECT_EQ(pong.substr(0, 8), L"pong|s:|");
    EXPECT_EQ(DumpedNumbers(pong), (std::vector<double>{3, 2, 20, 40}));

    m_pHost->RunScript(WriteScript("quit.bas", "x = orva_ipcbroadcast(\"peerquit\", 0, 0, 0)\n").c_str());
    WaitExit(peer);
    m_App.m_pMain = nullptr;
    m_pHost.reset();
    main.DestroyWindow();
}

TEST_F(HostTest, HandOffRecordsReachReceivingPrograms)
{
    CWnd main;
    main.CreateEx(0, nullptr, L"OrvaField", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr);
    ASSERT_TRUE(AfxPublishWindow(main.GetSafeHwnd()));
    m_App.m_pMain = &main;

    // KVT: the worked example.
    const fs::path kvtLog = hosttest::Root() / "kvt.log";
    HANDLE kvt = StartPeer({L"receiver", L"KVT Cruise System", kvtLog.wstring(), L"20000"});
    ASSERT_NE(kvt, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(kvtLog, "ready"); }));
    ASSERT_TRUE(PumpUntil([&] { return FindProgramWindow(main.GetSafeHwnd(), L"KVT Cruise System", true); }));
    m_pHost->RunScript(WriteScript("kvt.bas", "x = dump(\"kvt\", orva_sendtokvt(\"P1\", 1, 2))\n").c_str());
    WaitExit(kvt);
    unsigned long bytes = 0;
    EXPECT_EQ(LoggedRecord(kvtLog, &bytes),
              u"KVTpoint, P1, 2.0000000000    , 1.0000000000    , 48, 2563\r\n");
    EXPECT_EQ(bytes, 256u);

    // Lumbrix: the plot number comes from the receiver's shared memory.
    const fs::path lumLog = hosttest::Root() / "lumbrix.log";
    HANDLE lum = StartPeer({L"receiver", L"LumbrixPK plots", lumLog.wstring(), L"20000", L"417"});
    ASSERT_NE(lum, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return HasLine(lumLog, "ready"); }));
    ASSERT_TRUE(PumpUntil([&] { return FindProgramWindow(main.GetSafeHwnd(), L"LumbrixPK", true); }));
    WORD info[5] = {};
    EXPECT_TRUE(ReadLumbrixPlotInfo(info));
    EXPECT_EQ(info[0], 417);
    EXPECT_EQ(info[4], 5);
    m_pHost->RunScript(
        WriteScript("lum.bas",
                    "x = dump(\"lum\", orva_sendtolumbrix(\"x\", 1.5, 2.5, \"A\", \"B\", \"C\", \"D\"))\n")
            .c_str());
    WaitExit(lum);
    const std::wstring body = LumbrixPlotBody(L"A", L"B", L"C", L"D", 2.5, 1.5, 417);
    EXPECT_EQ(body, L"LumbrixPlotID, 9, A, B, 2.5000000000    , 1.5000000000    , 417, C, D");
    std::int32_t sum = 0;
    for (wchar_t c : body)
        sum += static_cast<std::int32_t>(c);
    const std::wstring tail = L", " + std::to_wstring(body.size()) + L", " + std::to_wstring(sum) + L"\r\n";
    EXPECT_EQ(LoggedRecord(lumLog, &bytes),
              std::u16string(body.begin(), body.end()) + std::u16string(tail.begin(), tail.end()));
    ASSERT_EQ(Dumps().size(), 2u);
    EXPECT_EQ(Dumps()[0], L"kvt|n:True");
    EXPECT_EQ(Dumps()[1], L"lum|n:True");
    m_App.m_pMain = nullptr;
    main.DestroyWindow();
}
