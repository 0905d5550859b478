// Throughput of the receiver path on the longest real capture: framing, sentence recognition and
// the NMEA processors (no main window, so nothing is posted), against a plain line count with
// memchr on the same bytes, the floor for any parser.
#include "BenchRoot.h"

#include "gps/CGPSEngine.h"
#include "gps/GPSSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The capture ends its lines with a line feed alone; a receiver port (and the emulation
// playback) delivers carriage return and line feed, so the lines are given both.
const std::string& Capture()
{
    static const std::string bytes = []
    {
        std::ifstream in(std::string(ORVA_SHARED_TESTDATA) + "/nmea/telit-he910.log", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        for (char c : raw)
        {
            if (c == '\r')
                continue;
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    }();
    return bytes;
}

std::size_t CountLines(const std::string& s)
{
    std::size_t n = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr)
    {
        ++n;
        ++p;
    }
    return n;
}

void SetRates(benchmark::State& state, std::size_t lines)
{
    const double bytes = static_cast<double>(Capture().size()) * state.iterations();
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["sentences/s"] =
        benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_LineCountFloor(benchmark::State& state)
{
    const std::string& bytes = Capture();
    if (bytes.empty())
    {
        state.SkipWithError("capture not found");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state)
    {
        lines = CountLines(bytes);
        benchmark::DoNotOptimize(lines);
    }
    SetRates(state, lines);
}
BENCHMARK(BM_LineCountFloor);

void BM_FrameRecogniseParse(benchmark::State& state)
{
    const std::string& bytes = Capture();
    if (bytes.empty())
    {
        state.SkipWithError("capture not found");
        return;
    }
    BenchDeviceRoot("gps");
    GpsSetMainWindow(nullptr);
    CGPSEngine engine;
    engine.SetReceiver(engine.FindReceiver(L"Other"));
    engine.GetReceiver()->SetupReceiver(0, 1, 0.0, L"", true);
    engine.GetReceiver()->Initialize();
    // Reads of the size the receiver thread takes from a busy port.
    constexpr std::size_t kRead = 4096;
    CBinBuffer batch;
    for (auto _ : state)
    {
        for (std::size_t off = 0; off < bytes.size(); off += kRead)
        {
            const std::size_t n = std::min(kRead, bytes.size() - off);
            batch.Set(reinterpret_cast<const BYTE*>(bytes.data() + off), static_cast<int>(n), 0);
            engine.UpdateGPSBuffer(batch);
        }
    }
    const int sentences = engine.GetReceiver()->m_nSentences;
    state.counters["recognised"] = static_cast<double>(sentences) / state.iterations();
    SetRates(state, CountLines(bytes));
}
BENCHMARK(BM_FrameRecogniseParse);
} // namespace

BENCHMARK_MAIN();
