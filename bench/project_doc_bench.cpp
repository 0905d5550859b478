// Opening a project into the document's model and logging into it. The projects hold 10,000,
// 100,000 and 1,000,000 points, ten to a line feature, with five attribute values and an end
// record per feature; each is made once by the benchmark. Opening (COrvaFieldDoc::OnOpenDocument:
// the read, the model, the header upkeep and the side files) is measured beside reading the same
// file's bytes with plain read() calls into a 64 KB buffer, the floor any reader must pay, at
// each size. Closing the project between two opens is not timed. Where the benchmark may run on
// more than one processor, the project file is read ahead by a second thread while the model is
// built; pinned to one processor (taskset -c N) it is read by the one thread alone.
// The first open in a new process (BM_OpenProjectNewProcess) is timed inside a fresh process of
// this program started for each iteration, beside the open in this long-running one: as elapsed
// time, and as the process's processor time, to compare with the warm open's CPU column. Both
// opens report the page faults of one open (counter "faults"): new memory the open touches.
// Logging measures 10,000 points added to an open line feature through the logging operation,
// each record flushed to the storage as the data file does.
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include "project/CLogFeature.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

namespace
{
constexpr int kFeatures = 10000; // of the project logging opens
constexpr int kPointsPerFeature = 10;
constexpr int kValuesPerFeature = 5;
constexpr int kLogged = 10000;

const std::string& Root()
{
    return BenchDeviceRoot("doc");
}

// Writes the project file of that many features as "name" in the device root; its size in bytes.
size_t MakeProject(const std::string& name, int features = kFeatures)
{
    return WriteBenchProject(Root() + "/" + name, features, kPointsPerFeature, kValuesPerFeature,
                             L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0");
}

// The file of that many points for the open and the plain read, made once per size.
size_t SizedProject(int points, std::string& name)
{
    static std::map<int, size_t> sizes;
    name = "open" + std::to_string(points) + ".udf";
    auto it = sizes.find(points);
    if (it == sizes.end())
        it = sizes.emplace(points, MakeProject(name, points / kPointsPerFeature)).first;
    return it->second;
}

void Headless()
{
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\";
    app.m_strBackupFolder = L"\\";
    app.messageBox = [](const CString&, UINT) { return IDNO; };
}

// The process's page faults so far (minor and major).
long long ProcessPageFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_minflt) + usage.ru_majflt;
}

void BM_OpenProject(benchmark::State& state)
{
    Root();
    Headless();
    const int points = static_cast<int>(state.range(0));
    std::string name;
    const size_t size = SizedProject(points, name);
    const CString path(("\\" + name).c_str());
    long long faults = 0;
    for (auto _ : state)
    {
        const long long faultsStart = ProcessPageFaults();
        COrvaFieldDoc doc;
        if (!doc.OnOpenDocument(path) || doc.GetPointCount() != static_cast<std::uint32_t>(points))
        {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        faults += ProcessPageFaults() - faultsStart;
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["points"] = points;
    // The page faults of one open, on average.
    if (state.iterations())
        state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
}

// The process's processor time (all its threads, the kernel's work for it included: page faults
// are most of what a first open pays more) in nanoseconds.
long long ProcessCpuNanoseconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The child's side: opens the project once (ORVA_ROOT inherited) and prints the nanoseconds taken,
// as processor time (with --cpu, the figure compared with the warm open's CPU column on a loaded
// machine) or as elapsed time, and then the page faults the open took.
int OpenOnceAndReport(const char* name, int points, bool cpu)
{
    Headless();
    const CString path(("\\" + std::string(name)).c_str());
    COrvaFieldDoc doc;
    const long long faultsStart = ProcessPageFaults();
    const auto start = std::chrono::steady_clock::now();
    const long long cpuStart = ProcessCpuNanoseconds();
    const bool ok = doc.OnOpenDocument(path) && doc.GetPointCount() == static_cast<std::uint32_t>(points);
    const long long cpuEnd = ProcessCpuNanoseconds();
    const auto end = std::chrono::steady_clock::now();
    const long long faults = ProcessPageFaults() - faultsStart;
    if (!ok)
        return 1;
    std::printf("%lld %lld\n",
                cpu ? cpuEnd - cpuStart
                    : static_cast<long long>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(end - start).count()),
                faults);
    return 0;
}

void BM_OpenProjectNewProcess(benchmark::State& state)
{
    Root();
    const int points = static_cast<int>(state.range(0));
    std::string name;
    const size_t size = SizedProject(points, name);
    std::string nameArg = "--open-once=" + name, pointsArg = "--points=" + std::to_string(points);
    long long faults = 0;
    for (auto _ : state)
    {
        int fds[2];
        if (::pipe(fds) != 0)
        {
            state.SkipWithError("no pipe");
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        char cpuArg[] = "--cpu";
        char* argv[] = {const_cast<char*>("/proc/self/exe"), nameArg.data(), pointsArg.data(),
                        state.range(1) ? cpuArg : nullptr, nullptr};
        pid_t pid = 0;
        const bool started = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string out;
        char buffer[64];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        if (!started || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            out.empty())
        {
            state.SkipWithError("the open in a new process failed");
            break;
        }
        size_t used = 0;
        state.SetIterationTime(std::stod(out, &used) / 1e9);
        faults += std::stoll(out.substr(used));
    }
    // The page faults of one open in the new process, on average.
    if (state.iterations())
        state.counters["faults"] = static_cast<double>(faults) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["points"] = points;
}

void BM_ReadBytesOnly(benchmark::State& state)
{
    std::string name;
    const size_t size = SizedProject(static_cast<int>(state.range(0)), name);
    const std::string host = Root() + "/" + name;
    for (auto _ : state)
        ReadWithPlainReads(host);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// Each size's open and its floor side by side.
BENCHMARK(BM_OpenProject)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBytesOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProject)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The new process's open as elapsed time, and as processor time (second argument 1).
BENCHMARK(BM_OpenProjectNewProcess)->Args({100000, 0})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_OpenProjectNewProcess)->Args({100000, 1})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ReadBytesOnly)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenProject)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadBytesOnly)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogPoints(benchmark::State& state)
{
    Root();
    Headless();
    MakeProject("log.udf");
    for (auto _ : state)
    {
        state.PauseTiming();
        MakeProject("log.udf");
        COrvaFieldDoc doc;
        if (!doc.OnOpenDocument(L"\\log.udf"))
        {
            state.SkipWithError("open failed");
            break;
        }
        CLogFeature line(MakeUdfRecord<CUdfFeatureRecord>());
        line->m_strName = L"Fence line";
        line->m_nKind = 2;
        doc.m_LogTarget.m_nMode = 0;
        state.ResumeTiming();
        for (int i = 0; i < kLogged; ++i)
        {
            CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
            p->m_strName = L"Logged";
            p->m_tTime = 1800000000u + static_cast<std::uint32_t>(i);
            p->m_dLatitude = 0.81 + i * 1e-9;
            p->m_dLongitude = -2.1;
            if (!doc.LogPosition(line, std::move(p), false))
            {
                state.SkipWithError("log failed");
                return;
            }
            doc.m_LogTarget.m_nMode = 2;
        }
        state.PauseTiming();
        if (doc.GetPointCount() != kFeatures * kPointsPerFeature + kLogged)
            state.SkipWithError("points missing");
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.counters["points"] = kLogged;
}
BENCHMARK(BM_LogPoints)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

// A process started by BM_OpenProjectNewProcess opens the project and ends; any other run is the
// benchmark program.
int main(int argc, char** argv)
{
    if ((argc == 3 || (argc == 4 && std::strcmp(argv[3], "--cpu") == 0)) &&
        std::strncmp(argv[1], "--open-once=", 12) == 0 && std::strncmp(argv[2], "--points=", 9) == 0)
        return OpenOnceAndReport(argv[1] + 12, std::atoi(argv[2] + 9), argc == 4);
    return RunBenchmarks(argc, argv);
}
