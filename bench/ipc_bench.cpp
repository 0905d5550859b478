// IPC messages between programs: a broadcast from a client (this program) relayed by the server
// (a second program) to a client in a third program, against the same 368-byte record sent
// directly by WM_COPYDATA from this program to that third program's sink window. Both are
// synchronous end to end. The relay makes two hops; the counter "ratio" of the relay benchmark
// is its time per message over the direct send's (run both in one program run).
#include "TestPaths.h"
#include "BenchRoot.h"

#include "ipc/CIPCSink.h"
#include "core/Sync.h"
#include "ui/Process.h"
#include "ui/Publish.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;

// Starts two helper programs and measures how fast one record reaches the second of them, sent
// straight to its window or broadcast through the first. Setup() builds the processes, the sink
// and the listener's window handle on first use, and the benchmarks share them. The set-up steps
// depend on each other: the server must be ready before the listener starts, and the listener must
// acknowledge its registration before anything is timed. That acknowledgement travels through
// g_ack, which OnAck fills and the constructor polls with Pump.
std::wstring g_ack;
int OnAck(const CIPCMessageData* m)
{
    g_ack = m->GetName().Str();
    return 0;
}

// Empties the message queue before each test of done, so a condition that a window message fulfils
// is seen in the same round. Returns false once ms milliseconds have passed; the 1 ms sleep keeps
// the wait from spinning.
bool Pump(const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A file that cannot be opened yields an empty string, so a log can be polled before its program
// has created it.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The server program, the listening client program and this program's sink.
struct CSetup
{
    HANDLE server = nullptr, listener = nullptr;
    CIPCSink sink;
    HWND listenerWindow = nullptr;
    double directNs = 0;

    CSetup()
    {
        const fs::path root = BenchDeviceRoot("ipc");
        fs::create_directories(fs::path(root) / "run");
        // The XDG rules require the runtime directory to be accessible to its owner alone.
        fs::permissions(fs::path(root) / "run", fs::perms::owner_all, fs::perm_options::replace);
        // Set before either program is started, so that it is already in the environment they can
        // inherit.
        setenv("XDG_RUNTIME_DIR", (fs::path(root) / "run").c_str(), 1);
        fs::create_directories(fs::path(root) / "peer");
        fs::copy_file(ORVA_IPC_PEER, fs::path(root) / "peer" / "ipc_peer", fs::copy_options::overwrite_existing);
        const fs::path log1 = fs::path(root) / "server.log", log2 = fs::path(root) / "listener.log";
        server = AfxStartProgram(L"\\peer\\ipc_peer", {L"ipc_peer", L"1", log1.wstring(), L"-", L"600000"}, nullptr,
                                 nullptr);
        if (!server || !Pump([&] { return ReadText(log1).find("ready 1") != std::string::npos; }))
            std::abort();
        listener = AfxStartProgram(L"\\peer\\ipc_peer", {L"ipc_peer", L"2", log2.wstring(), L"-", L"600000"},
                                   nullptr, nullptr);
        if (!listener || !Pump([&] { return ReadText(log2).find("ready 1") != std::string::npos; }))
            std::abort();
        const std::string role = ReadText(log2);
        // Takes the number after the last space of the log's first line. If that line were "ready
        // 1 57", the search back from the newline would stop at the space before 57, and stoul
        // would end at the newline and give 57.
        const unsigned long id = std::stoul(role.substr(role.rfind(' ', role.find('\n')) + 1));
        listenerWindow = AfxRemoteWindowFromId(GetProcessId(listener), static_cast<DWORD>(id));
        // This program must be a client here: if its own sink were the server, the relay benchmark
        // would not cross a second program.
        if (!sink.Create() || sink.IsServer() || !listenerWindow || !sink.RegisterClient(L"ack", OnAck))
            std::abort();
        CIPCMessageData reg;
        reg.SetName(L"reg quietbench");
        // Cleared before the broadcast, so that an acknowledgement arriving while it is still
        // being sent is not lost.
        g_ack.clear();
        sink.BroadcastMessage(L"ctl2", &reg);
        if (!Pump([] { return !g_ack.empty(); }))
            std::abort();
    }
    ~CSetup()
    {
        CIPCMessageData quit;
        quit.SetName(L"quit");
        sink.BroadcastMessage(L"ctl2", &quit);
        sink.BroadcastMessage(L"ctl1", &quit);
        Pump([] { return false; }, 200);
        for (HANDLE h : {listener, server})
        {
            if (WaitForSingleObject(h, 5000) != WAIT_OBJECT_0)
                TerminateProcess(h, 9);
            CloseHandle(h);
        }
    }
};

CSetup& Setup()
{
    static CSetup* setup = new CSetup;
    return *setup;
}

CIPCMessageData Record()
{
    // The topic matches the name registered with the listener in CSetup. The 32 values run from 0
    // to 15.5 in steps of 0.5.
    CIPCMessageData m;
    m.SetTopic(L"quietbench");
    m.SetName(L"bench");
    m.m_nCount = 32;
    for (int i = 0; i < 32; ++i)
        m.m_dValues[i] = i * 0.5;
    return m;
}

void BM_DirectCopyData(benchmark::State& state)
{
    CSetup& s = Setup();
    CIPCMessageData m = Record();
    // The direct send bypasses the sink's broadcast, so the sender is filled in by hand.
    m.m_hSender = IdFromHwnd(s.sink.m_hWnd);
    // cds points at m itself, which must stay alive during each send; SendMessage returns only
    // after the receiver has handled it.
    COPYDATASTRUCT cds{0, sizeof(m), &m};
    for (auto _ : state)
    {
        LRESULT r = SendMessage(s.listenerWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(s.sink.m_hWnd),
                                reinterpret_cast<LPARAM>(&cds));
        if (r != TRUE)
            state.SkipWithError("the listener did not take the record");
    }
    state.SetItemsProcessed(state.iterations());
    s.directNs = 0;
}

void BM_RelayThroughServer(benchmark::State& state)
{
    CSetup& s = Setup();
    CIPCMessageData m = Record();
    for (auto _ : state)
    {
        if (!s.sink.BroadcastMessage(L"quietbench", &m))
            state.SkipWithError("no server");
    }
    state.SetItemsProcessed(state.iterations());
}

// Both in one measurement loop, alternating, so that the ratio compares like with like.
void BM_RelayOverDirectRatio(benchmark::State& state)
{
    CSetup& s = Setup();
    CIPCMessageData m = Record();
    m.m_hSender = IdFromHwnd(s.sink.m_hWnd);
    COPYDATASTRUCT cds{0, sizeof(m), &m};
    // Sums of seconds over all iterations. Blocks of 50 sends keep the clock reads small beside
    // the messages timed.
    double direct = 0, relay = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i)
            SendMessage(s.listenerWindow, WM_COPYDATA, reinterpret_cast<WPARAM>(s.sink.m_hWnd),
                        reinterpret_cast<LPARAM>(&cds));
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < 50; ++i)
            s.sink.BroadcastMessage(L"quietbench", &m);
        auto t2 = std::chrono::steady_clock::now();
        direct += std::chrono::duration<double>(t1 - t0).count();
        relay += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both paths send n messages, so the ratio of total times is also the ratio per message. With
    // 40 iterations n is 2000; 0.02 s direct and 0.05 s relayed would give 100,000 and 40,000
    // messages a second and a ratio of 2.5.
    const double n = static_cast<double>(state.iterations()) * 50;
    state.counters["direct_msgs_per_s"] = direct > 0 ? n / direct : 0;
    state.counters["relay_msgs_per_s"] = relay > 0 ? n / relay : 0;
    state.counters["ratio"] = direct > 0 ? relay / direct : 0;
}
} // namespace

// Wall time is used because part of the work happens in other processes, whose CPU time is not
// counted here.
BENCHMARK(BM_DirectCopyData)->UseRealTime();
BENCHMARK(BM_RelayThroughServer)->UseRealTime();
BENCHMARK(BM_RelayOverDirectRatio)->UseRealTime()->Iterations(40);

BENCHMARK_MAIN();
