// Serial draining and laser line handling against their floors: CSerialPort::ReadAvailable
// emptying 10 MB written into a pseudo-terminal beside a plain poll-and-read loop on the same
// pair, and line assembly plus each model's parser over 100,000 lines in memory beside a memchr
// split of the same bytes. Models 1, 5 and 6 talk back on the port; here the device is closed, so
// their acknowledgements fail at once and only the parsing is timed.
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
constexpr size_t kDrainBytes = 10u << 20;
constexpr int kBenchPort = 61;

struct Pty
{
    int master = -1, slave = -1;
    Pty()
    {
        char name[128] = {};
        openpty(&master, &slave, name, nullptr, nullptr);
        termios raw{};
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        setenv("ORVA_COM61", name, 1);
    }
    ~Pty()
    {
        close(master);
        close(slave);
    }
};

std::thread Writer(int fd)
{
    return std::thread([fd] {
        const std::string block(64 * 1024, 'x');
        for (size_t sent = 0; sent < kDrainBytes;)
        {
            const ssize_t n = write(fd, block.data(), block.size());
            if (n > 0)
                sent += static_cast<size_t>(n);
        }
    });
}

void BM_DrainReadAvailable(benchmark::State& state)
{
    Pty pty;
    CSerialPort port;
    port.SetPort(kBenchPort);
    port.Open();
    port.SetReadTimeout(200);
    for (auto _ : state)
    {
        std::thread writer = Writer(pty.master);
        size_t got = 0;
        CString text;
        while (got < kDrainBytes && port.ReadAvailable(text, nullptr))
            got += static_cast<size_t>(text.GetLength());
        writer.join();
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDrainBytes));
    port.Close();
}
BENCHMARK(BM_DrainReadAvailable)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrainPollRead(benchmark::State& state)
{
    Pty pty;
    for (auto _ : state)
    {
        std::thread writer = Writer(pty.master);
        size_t got = 0;
        char buffer[4097];
        while (got < kDrainBytes)
        {
            pollfd p{pty.slave, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                break;
            const ssize_t n = read(pty.slave, buffer, sizeof buffer);
            if (n > 0)
                got += static_cast<size_t>(n);
        }
        writer.join();
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDrainBytes));
}
BENCHMARK(BM_DrainPollRead)->Unit(benchmark::kMillisecond)->UseRealTime();

const char* const kLines[] = {
    "$PLTIT,HV,30.0,M,90.0,D,5.0,D,30.6,M\r\n",
    "31..00+00012345 22...3+09000000 21...3+04500000\r\n",
    "d001234e000500a015708\r\n",
    "$PLCI,100.0,f,90.0,D,X,95.0,D\r\n",
    "$LA1KA,100.0,F,90.0,D,X,95.0,D\r\n",
    "SD:000123450,HA:009000000,VA:004530000\r\n",
    "D12.5;I3.0\r\n",
    "$PMDLA,HV,1,2,90.0,D,5.0,D,30.6,M\r\n",
    "4,123,5,50\r\n",
};
constexpr int kLineCount = 100000;

std::string Stream(int model)
{
    std::string all;
    for (int i = 0; i < kLineCount; ++i)
        all += kLines[model];
    return all;
}

// Bursts of the stream as the port would deliver them: 64 bytes at a time.
void BM_AssembleAndParse(benchmark::State& state)
{
    const int model = static_cast<int>(state.range(0));
    const std::string all = Stream(model);
    std::vector<CString> bursts;
    for (size_t at = 0; at < all.size(); at += 64)
        bursts.emplace_back(all.substr(at, 64).c_str());
    const LaserModel* entry = FindLaserModel(model);
    CLaserDevice device;
    for (auto _ : state)
    {
        CString pending, line;
        CLaserShot shot;
        int parsed = 0;
        for (const CString& burst : bursts)
        {
            // A burst may hold the end of one line and the start of the next: split at CR LF.
            int from = 0;
            const int length = burst.GetLength();
            for (int i = 0; i < length; ++i)
                if (burst[i] == L'\n')
                {
                    if (CLaserDevice::AppendBurst(pending, burst.Mid(from, i + 1 - from), line) &&
                        entry->parse(device, line, shot))
                        ++parsed;
                    from = i + 1;
                }
            if (from < length && CLaserDevice::AppendBurst(pending, burst.Mid(from), line) &&
                entry->parse(device, line, shot))
                ++parsed;
        }
        benchmark::DoNotOptimize(parsed);
        state.counters["lines"] = parsed;
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_AssembleAndParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

void BM_MemchrSplit(benchmark::State& state)
{
    const std::string all = Stream(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        size_t lines = 0;
        const char* p = all.data();
        const char* end = p + all.size();
        while (const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p))))
        {
            ++lines;
            p = nl + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_MemchrSplit)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
