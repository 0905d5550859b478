// Serial draining and laser line handling against their floors: CSerialPort::ReadAvailable
// emptying 10 MB written into a pseudo-terminal beside a plain poll-and-read loop on the same
// pair, and line assembly plus each model's parser over 100,000 lines in memory beside a memchr
// split of the same bytes, and the assembly alone. Models 1, 5 and 6 talk back on the port; here
// the device is closed, so their acknowledgements fail at once and no pause is timed. Also the raw GPS log
// writing an hour of 20 epochs a second with 12 satellites beside a plain write() of the same bytes to the
// same folder, and the GPS track taking 100,000 fixes and drawing its 1000 points beside one Cairo polyline
// of the same points.
#include "devices/GpsTrack.h"
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"
#include "devices/RawDataLogs.h"
#include "devices/RawLogProject.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <cairo.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
    return std::thread(
        [fd]
        {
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
std::vector<std::string> Bursts(int model)
{
    const std::string all = Stream(model);
    std::vector<std::string> bursts;
    for (size_t at = 0; at < all.size(); at += 64)
        bursts.push_back(all.substr(at, 64));
    return bursts;
}

void BM_AssembleAndParse(benchmark::State& state)
{
    const int model = static_cast<int>(state.range(0));
    const std::vector<std::string> bursts = Bursts(model);
    const LaserModel* entry = FindLaserModel(model);
    CLaserDevice device;
    for (auto _ : state)
    {
        CLaserLineBuffer pending;
        std::string_view line;
        CLaserShot shot;
        int parsed = 0;
        for (const std::string& burst : bursts)
        {
            // As the reads do: a burst completes a line, and every further complete line it
            // brought is taken from the carry-over bytes before the next burst.
            pending.Append(burst);
            while (pending.TakeLine(line))
                if (entry->parse(device, line, shot))
                    ++parsed;
        }
        benchmark::DoNotOptimize(parsed);
        state.counters["lines"] = parsed;
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_AssembleAndParse)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// The line assembly alone over the same bursts: the part of the parse figures that every model
// shares.
void BM_AssembleOnly(benchmark::State& state)
{
    const std::vector<std::string> bursts = Bursts(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        CLaserLineBuffer pending;
        std::string_view line;
        int lines = 0;
        for (const std::string& burst : bursts)
        {
            pending.Append(burst);
            while (pending.TakeLine(line))
                lines += !line.empty();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * kLineCount);
}
BENCHMARK(BM_AssembleOnly)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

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

// The folder of the raw-log benchmarks: a device root of its own.
const std::filesystem::path& BenchRoot()
{
    static const std::filesystem::path root = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-devbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("ORVA_ROOT", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    return root;
}

constexpr int kEpochsPerHour = 20 * 3600;

CGPSDataRaw BenchEpoch(int i)
{
    CGPSDataRaw raw;
    raw.m_dEpochTime = 300000 + i * 0.05;
    raw.m_dCorrectedTime = raw.m_dEpochTime;
    raw.m_nWeek = 1454;
    raw.m_dLatitude = 20.6;
    raw.m_dLongitude = -87.0;
    raw.m_bPositionValid = true;
    raw.m_nSatellites = 12;
    for (int s = 0; s < 12; ++s)
    {
        raw.m_Satellites[s].m_nPRN = s + 1;
        raw.m_Satellites[s].m_dPseudorange = 2e7 + s + i;
        raw.m_Satellites[s].m_bValid = true;
    }
    return raw;
}

// The benchmark's log has no project open: it writes epochs and appends no marks.
class CNoProject : public CRawLogProject
{
public:
    bool HasDocument() override { return false; }
    void AppendRawDataMark(const CString&, DWORD, DWORD, DWORD, DWORD) override {}
};

void BM_RawLogHour(benchmark::State& state)
{
    CNoProject project;
    BenchRoot();
    std::vector<CGPSDataRaw> epochs;
    epochs.reserve(kEpochsPerHour);
    for (int i = 0; i < kEpochsPerHour; ++i)
        epochs.push_back(BenchEpoch(i));
    for (auto _ : state)
    {
        CRawDataLog log(nullptr, project);
        log.SetFilename(L"\\bench.gpb");
        log.SetLogInterval(1.0);
        log.Enable(true);
        log.StartLogging();
        for (const CGPSDataRaw& epoch : epochs)
            log.WriteEpoch(epoch);
        log.StopLogging();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEpochsPerHour) * (68 + 12 * 44));
}
BENCHMARK(BM_RawLogHour)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawLogHourPlainWrite(benchmark::State& state)
{
    const std::filesystem::path file = BenchRoot() / "plain.gpb";
    // The same bytes as the log writes, one write() per epoch.
    std::vector<std::vector<BYTE>> records;
    records.reserve(kEpochsPerHour);
    for (int i = 0; i < kEpochsPerHour; ++i)
    {
        const CGPSDataRaw raw = BenchEpoch(i);
        std::vector<BYTE> bytes = CRawDataLog::EpochRecord(raw, 0, false);
        for (int s = 0; s < 12; ++s)
        {
            const std::vector<BYTE> satellite = CRawDataLog::SatelliteRecord(raw.m_Satellites[s]);
            bytes.insert(bytes.end(), satellite.begin(), satellite.end());
        }
        records.push_back(std::move(bytes));
    }
    for (auto _ : state)
    {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const auto& record : records)
            if (write(fd, record.data(), record.size()) < 0)
                std::abort();
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kEpochsPerHour) * (68 + 12 * 44));
}
BENCHMARK(BM_RawLogHourPlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// The track: 100,000 fixes along a spiral, then the drawing of its newest 1000 points.
void BM_TrackTakeAndDraw(benchmark::State& state)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(240, 320, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    CTransformer view(CRect(0, 0, 240, 320), -1, 1, -1, 1);
    std::vector<CGPSData> fixes(100000);
    for (int i = 0; i < 100000; ++i)
    {
        fixes[i].Clear();
        fixes[i].m_dLongitude = std::cos(i * 0.01) * (i % 1000) / 1000.0;
        fixes[i].m_dLatitude = std::sin(i * 0.01) * (i % 1000) / 1000.0;
        fixes[i].m_bNewPosition = true;
    }
    for (auto _ : state)
    {
        CGpsTrack track;
        track.m_dInterval = 0;
        for (const CGPSData& fix : fixes)
            track.OnUpdate(12, reinterpret_cast<LPARAM>(&fix));
        track.Draw(&dc, view, 0);
        benchmark::DoNotOptimize(track.GetPointCount());
    }
}
BENCHMARK(BM_TrackTakeAndDraw)->Unit(benchmark::kMillisecond);

void BM_TrackCairoPolyline(benchmark::State& state)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 320);
    cairo_t* cr = cairo_create(surface);
    std::vector<std::pair<double, double>> points;
    for (int i = 99000; i < 100000; ++i)
        points.emplace_back(120 + 120 * std::cos(i * 0.01) * (i % 1000) / 1000.0,
                            160 - 120 * std::sin(i * 0.01) * (i % 1000) / 1000.0);
    for (auto _ : state)
    {
        cairo_new_path(cr);
        cairo_move_to(cr, points[0].first, points[0].second);
        for (size_t i = 1; i < points.size(); ++i)
            cairo_line_to(cr, points[i].first, points[i].second);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_TrackCairoPolyline)->Unit(benchmark::kMillisecond);

void BM_TrackDrawOnly(benchmark::State& state)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(240, 320, 1, 32, nullptr);
    dc.SelectObject(&bitmap);
    CTransformer view(CRect(0, 0, 240, 320), -1, 1, -1, 1);
    CGpsTrack track;
    track.m_dInterval = 0;
    for (int i = 0; i < 100000; ++i)
    {
        CGPSData fix;
        fix.Clear();
        fix.m_dLongitude = std::cos(i * 0.01) * (i % 1000) / 1000.0;
        fix.m_dLatitude = std::sin(i * 0.01) * (i % 1000) / 1000.0;
        fix.m_bNewPosition = true;
        track.OnUpdate(12, reinterpret_cast<LPARAM>(&fix));
    }
    for (auto _ : state)
        track.Draw(&dc, view, 0);
}
BENCHMARK(BM_TrackDrawOnly)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
