// What one user action costs as a season's project grows: projects of 1,000, 100,000 and 1,000,000
// points (lines of up to 50,000 points, the last one still open, a quality tag after every point)
// opened by the program, which shows them on its map. The actions:
// - Log Now: a point feature logged at the receiver's position, the map brought up to date;
// - one fix logged into the open 50,000-point line (as interval logging at 10 Hz does), the map
//   brought up to date;
// - the rewrite of an automatic length value of the open line in the project file;
// - the open of the project into a document, beside a plain read of the same file; also the
//   first open in a fresh process (a child started for it), with the resident memory it took per
//   point beside the file's bytes per point;
// - a script loop that reads every point of the open line (up to 50,000 points) by its index,
//   with the last point number asked at each step: its time per point read;
// - the Un-Pack of a 1 GB pack (its directory listed, every entry extracted), with the growth of
//   the program's peak resident memory beside the reader's block size.
// After the runs the program prints each action's median at each size and the ratio of the
// 1,000,000-point median to the 1,000-point one.
#include "BenchRoot.h"
#include "UdfBenchProject.h"
#include "export/tests/SparseCompoundFile.h"

#include "basic/COrvaBasic.h"
#include "export/CPackFile.h"
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"

#include "project/CLogFeature.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfBlobRecord.h"
#include "project/ProjectApp.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellMain.h"

#include "core/DevicePath.h"
#include "core/Registry.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kLongestLine = 50000;
const int kSizes[] = {1000, 100000, 1000000};

// Set in a child that measures an open in a fresh process: the device root of the program that
// started it (its ORVA_ROOT), which the child neither makes nor removes.
const char* g_inheritedRoot = nullptr;

const std::string& Root()
{
    if (g_inheritedRoot)
    {
        static const std::string inherited(g_inheritedRoot);
        return inherited;
    }
    return BenchDeviceRoot("project_scale");
}

std::filesystem::path DataFolder()
{
    return std::filesystem::path(Root()) / "Built-in Storage" / "ORVA";
}

std::wstring ProjectName(int points)
{
    return L"scale" + std::to_wstring(points) + L".udf";
}

// The lines of the project of that many points; the last one, still open, has the highest id.
int LineCount(int points)
{
    return (points + kLongestLine - 1) / kLongestLine;
}

// Writes the project of `points` points: lines of up to 50,000 points side by side, each point
// followed by its quality tag; the last line has no end record (it is still being logged). Its
// size in bytes.
size_t MakeProject(int points)
{
    static std::map<int, size_t> made;
    if (auto it = made.find(points); it != made.end())
        return it->second;
    std::filesystem::create_directories(DataFolder());
    const std::filesystem::path path = DataFolder() / ("base" + std::to_string(points) + ".udf");
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        return 0;
    std::vector<unsigned char> out;
    out.insert(out.end(), CUdfFile::kSignature, CUdfFile::kSignature + 42);
    const unsigned char rest[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    out.insert(out.end(), rest, rest + 8);
    CUdfProjectRecord project;
    project.m_strUserName = L"Bench";
    project.m_strGeodeticParams = L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0";
    PutUdfRecord(out, project);
    size_t size = 0;
    std::uint32_t pointId = 0;
    const int lines = LineCount(points);
    for (int l = 1; l <= lines; ++l)
    {
        const int count = std::min(kLongestLine, points - (l - 1) * kLongestLine);
        CUdfFeatureRecord fr;
        fr.m_nId = CFeatureId(static_cast<std::uint32_t>(l));
        fr.m_strName = L"Track";
        fr.m_nKind = UDF_KIND_LINE;
        PutUdfRecord(out, fr);
        CUdfAttributeRecord length;
        length.m_nFeatureId = fr.m_nId;
        length.m_strName = L"Length";
        length.m_nValueKind = UDF_VALUE_NUMBER;
        length.m_dValue = 0.0;
        length.m_nDecimals = 2;
        PutUdfRecord(out, length);
        for (int i = 0; i < count; ++i)
        {
            CUdfPointRecord p;
            p.m_nFeatureId = fr.m_nId;
            p.m_nPointId = CPointId(++pointId);
            p.m_strName = L"T";
            p.m_tTime = 1700000000u + pointId;
            // Lines 100 m apart, a point a metre along.
            p.m_dLatitude = 0.7906 + l * 1.6e-5;
            p.m_dLongitude = -1.309 + i * 2.2e-7;
            p.m_dHeight = 100.0;
            p.m_nQuality = 2;
            p.m_nEpochs = 1;
            PutUdfRecord(out, p);
            CUdfBlobRecord tag;
            tag.SetKind11(p.m_nPointId, 0.8f, 1.1f, 0.9f, 1.4f, 9);
            PutUdfRecord(out, tag);
            if (out.size() > (1u << 22))
            {
                std::fwrite(out.data(), 1, out.size(), f);
                size += out.size();
                out.clear();
            }
        }
        if (l < lines)
        {
            CUdfFeatureEndRecord end;
            end.m_nFeatureId = fr.m_nId;
            PutUdfRecord(out, end);
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    size += out.size();
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    made[points] = size;
    return size;
}

// A fresh copy of the project of that many points under its own name (a benchmark that logs
// into it leaves the next one the project as generated); its size in bytes.
size_t FreshProject(int points)
{
    const size_t size = MakeProject(points);
    std::filesystem::copy_file(DataFolder() / ("base" + std::to_string(points) + ".udf"),
                               DataFolder() / std::filesystem::path(ProjectName(points)),
                               std::filesystem::copy_options::overwrite_existing);
    return size;
}

void Prepare()
{
    Root();
    static bool done = false;
    if (done)
        return;
    done = true;
    InstallShellServices();
    CTestDriver::Arm();
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish\\ORVA Varira\\Persist", 0, nullptr, 0,
                   KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const DWORD one = 1;
    RegSetValueEx(key, L"Been here", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegSetValueEx(key, L"NoGps", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(key);
}

// The program started on the project, its first frame painted; null when it did not open it.
struct Program
{
    std::unique_ptr<COrvaFieldApp> app;
    int points = 0;

    explicit Program(int n) : points(n)
    {
        Prepare();
        FreshProject(n);
        app = std::make_unique<COrvaFieldApp>();
        app->AttachToCurrentThread();
        app->m_arguments = {CString(ProjectName(n).c_str())};
        if (!app->InitInstance() || !app->GetActiveDoc() ||
            app->GetActiveDoc()->GetPointCount() != static_cast<std::uint32_t>(n))
        {
            app.reset();
            return;
        }
        Paint();
    }
    ~Program()
    {
        if (!app)
            return;
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos;)
            app->GetNextDocTemplate(pos)->CloseAllDocuments(TRUE);
        if (app->m_pMainWnd && ::IsWindow(app->m_pMainWnd->m_hWnd))
            app->m_pMainWnd->DestroyWindow();
        app->m_pMainWnd = nullptr;
        ::UnregisterClass(app->m_WindowClassName, app->m_hInstance);
        CTestDriver::DispatchPending();
    }
    // Everything pending handled and every window that asked for it painted.
    void Paint()
    {
        CTestDriver::DispatchPending();
        app->m_pMainWnd->RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    CUdfFeatureRecord* OpenLine() const
    {
        return app->GetActiveDoc()->FindFeature(CFeatureId(static_cast<std::uint32_t>(LineCount(points))));
    }
};

std::map<std::string, std::map<int, double>>& Medians()
{
    static std::map<std::string, std::map<int, double>> medians;
    return medians;
}

// Keeps the median of the run's iterations (in milliseconds) for the closing table.
class Timing
{
public:
    void Add(double ms) { m_times.push_back(ms); }
    // The first action after the open, which may read what the open left to its first use.
    double First() const { return m_times.empty() ? 0.0 : m_times.front(); }
    // The i-th run's time (from 0), before Report sorts them; 0 when there was none.
    double Run(std::size_t i) const { return i < m_times.size() ? m_times[i] : 0.0; }
    void Report(benchmark::State& state, const char* action, int points)
    {
        if (m_times.empty())
            return;
        state.counters["first_ms"] = m_times.front();
        std::sort(m_times.begin(), m_times.end());
        const double median = m_times[m_times.size() / 2];
        state.counters["median_ms"] = median;
        state.counters["max_ms"] = m_times.back();
        Medians()[action][points] = median;
    }

private:
    std::vector<double> m_times;
};

double Ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_LogNowToMap(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Program program(n);
    if (!program.app)
    {
        state.SkipWithError("the program did not open the project");
        return;
    }
    COrvaFieldDoc* doc = program.app->GetActiveDoc();
    Timing timing;
    int i = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        doc->m_LogTarget.Reset();
        doc->m_LogTarget.m_nMode = 1;
        CLogFeature post(MakeUdfRecord<CUdfFeatureRecord>());
        post->m_strName = L"Post";
        post->m_nKind = UDF_KIND_POINT;
        if (!program.app->LogPointToFeature(post, 0.7906 + (i % 40) * 4e-6, -1.309 + (i / 40) * 4e-6, 100.0,
                                            0, L"P", 0.01, 1, 2, true, true, 0, 0))
        {
            state.SkipWithError("the point was not logged");
            return;
        }
        program.Paint();
        timing.Add(Ms(std::chrono::steady_clock::now() - start));
        ++i;
    }
    timing.Report(state, "Log Now, map updated", n);
}
BENCHMARK(BM_LogNowToMap)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void BM_FixIntoLongLine(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Program program(n);
    CUdfFeatureRecord* line = program.app ? program.OpenLine() : nullptr;
    if (!line || line->m_pEndRecord)
    {
        state.SkipWithError("no open line");
        return;
    }
    COrvaFieldDoc* doc = program.app->GetActiveDoc();
    Timing timing;
    int i = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        doc->m_LogTarget.m_nMode = 2;
        CLogFeature logged = CLogFeature::OfProject(line);
        const CUdfPointRecord* last = line->m_Points.GetTail();
        if (!program.app->LogPointToFeature(logged, last->m_dLatitude, last->m_dLongitude + 2.2e-7, 100.0, 0,
                                            L"T", 0.01, 1, 2, false, true, 0, 0))
        {
            state.SkipWithError("the fix was not logged");
            return;
        }
        program.Paint();
        timing.Add(Ms(std::chrono::steady_clock::now() - start));
        ++i;
    }
    timing.Report(state, "fix into the open line, map updated", n);
    state.counters["line_points"] = static_cast<double>(line->m_Points.GetCount());
}
BENCHMARK(BM_FixIntoLongLine)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void BM_AutomaticLengthRewrite(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Prepare();
    FreshProject(n);
    GetProjectApp().m_strDataFolder = L"\\Built-in Storage\\ORVA\\";
    COrvaFieldDoc doc;
    const CUdfFeatureRecord* line =
        doc.OnOpenDocument(CString(L"\\Built-in Storage\\ORVA\\") + ProjectName(n).c_str())
            ? doc.FindFeature(CFeatureId(static_cast<std::uint32_t>(LineCount(n))))
            : nullptr;
    if (!line || line->m_Attributes.IsEmpty())
    {
        state.SkipWithError("open failed");
        return;
    }
    CUdfAttributeRecord* length = line->m_Attributes.GetHead();
    Timing timing;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        length->m_dValue += 1.0;
        if (!doc.m_UdfFile.UpdateRecordStatus(length, UDF_STATUS_REWRITTEN, false))
        {
            state.SkipWithError("the value was not rewritten");
            break;
        }
        timing.Add(Ms(std::chrono::steady_clock::now() - start));
    }
    timing.Report(state, "automatic length value rewritten", n);
    doc.DeleteContents();
}
BENCHMARK(BM_AutomaticLengthRewrite)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The process's anonymous resident memory in bytes (RssAnon: heap, the records' pool, stacks;
// not the program's code and files), -1 when it cannot be read.
long long ResidentAnonymous()
{
    std::ifstream status("/proc/self/status");
    std::string text;
    while (std::getline(status, text))
        if (text.rfind("RssAnon:", 0) == 0)
            return std::stoll(text.substr(8)) * 1024;
    return -1;
}

// The open of a project in a process that has opened none before, as a user's first open after
// starting the program: the memory the model takes is all new to the process then (later opens
// reuse what the closed project gave back). Run in a child started for it (the benchmark program
// again, told so by its first argument): prints whether the open succeeded, its time in ms and the
// growth of the anonymous resident memory across it.
int OpenInFreshProcess(int n)
{
    Prepare();
    GetProjectApp().m_strDataFolder = L"\\Built-in Storage\\ORVA\\";
    const long long before = ResidentAnonymous();
    const auto start = std::chrono::steady_clock::now();
    COrvaFieldDoc doc;
    const bool ok = doc.OnOpenDocument(CString(L"\\Built-in Storage\\ORVA\\") + ProjectName(n).c_str()) &&
                    doc.GetPointCount() == static_cast<std::uint32_t>(n);
    const double ms = Ms(std::chrono::steady_clock::now() - start);
    const long long after = ResidentAnonymous();
    std::printf("%d %.3f %lld\n", ok ? 1 : 0, ms, before < 0 || after < 0 ? -1 : after - before);
    std::fflush(stdout);
    doc.DeleteContents();
    return ok ? 0 : 1;
}

// The process's minor page faults so far.
long long MinorFaults()
{
    rusage usage{};
    return ::getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
}

struct FreshOpen
{
    bool ok = false;
    double ms = 0;
    long long residentGrowth = -1;
};

// Runs OpenInFreshProcess in a child on the project of n points (made by the caller).
FreshOpen OpenInChild(int n)
{
    FreshOpen result;
    char exe[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return result;
    const std::string command = "'" + std::string(exe, static_cast<size_t>(length)) +
                                "' --open-in-fresh-process=" + std::to_string(n);
    FILE* child = ::popen(command.c_str(), "r");
    if (!child)
        return result;
    int ok = 0;
    if (std::fscanf(child, "%d %lf %lld", &ok, &result.ms, &result.residentGrowth) != 3)
        ok = 0;
    result.ok = ::pclose(child) == 0 && ok == 1;
    return result;
}

struct MemoryFigures
{
    double residentPerPoint = 0;
    double fileBytesPerPoint = 0;
};
std::map<int, MemoryFigures>& Memory()
{
    static std::map<int, MemoryFigures> memory;
    return memory;
}

void BM_Open(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Prepare();
    const size_t size = FreshProject(n);
    GetProjectApp().m_strDataFolder = L"\\Built-in Storage\\ORVA\\";
    const std::string host = (DataFolder() / std::filesystem::path(ProjectName(n))).string();
    // The first open in a process, and the memory the open project holds, in a child.
    const FreshOpen fresh = OpenInChild(n);
    if (!fresh.ok || fresh.residentGrowth < 0)
    {
        state.SkipWithError("the open in a fresh process failed");
        return;
    }
    FreshProject(n);
    Timing timing, plain;
    // Page faults of the opens after the first: memory the process had and gave back, taken again.
    long long faults = 0;
    int opens = 0;
    for (auto _ : state)
    {
        const auto readStart = std::chrono::steady_clock::now();
        ReadWithPlainReads(host);
        plain.Add(Ms(std::chrono::steady_clock::now() - readStart));
        const long long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        COrvaFieldDoc doc;
        if (!doc.OnOpenDocument(CString(L"\\Built-in Storage\\ORVA\\") + ProjectName(n).c_str()) ||
            doc.GetPointCount() != static_cast<std::uint32_t>(n))
        {
            state.SkipWithError("open failed");
            break;
        }
        timing.Add(Ms(std::chrono::steady_clock::now() - start));
        if (opens++ > 0)
            faults += MinorFaults() - faultsBefore;
        state.PauseTiming();
        doc.DeleteContents();
        state.ResumeTiming();
    }
    // The later opens of a process settle after the first few (about six at 1,000,000 points):
    // the second is shown beside the median of all.
    Medians()["open, second in the process"][n] = timing.Run(1);
    timing.Report(state, "open", n);
    plain.Report(state, "plain read of the file", n);
    Medians()["open, first in a fresh process"][n] = fresh.ms;
    MemoryFigures& memory = Memory()[n];
    memory.residentPerPoint = static_cast<double>(fresh.residentGrowth) / n;
    memory.fileBytesPerPoint = static_cast<double>(size) / n;
    state.counters["resident_bytes_per_point"] = memory.residentPerPoint;
    state.counters["file_bytes_per_point"] = memory.fileBytesPerPoint;
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.counters["page_faults_per_later_open"] = opens > 1 ? static_cast<double>(faults) / (opens - 1) : 0.0;
}
BENCHMARK(BM_Open)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(15)->Unit(benchmark::kMillisecond);

CBasicVariable NoteNothing(COrvaBasic*, CBasicVarArray&, int)
{
    return CBasicVariable(1);
}

void BM_ScriptReadsEveryPointOfTheOpenLine(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Program program(n);
    const CUdfFeatureRecord* line = program.app ? program.OpenLine() : nullptr;
    if (!line)
    {
        state.SkipWithError("no open line");
        return;
    }
    const int points = line->m_Points.GetCount();
    const std::string script = "n = orva_udf_getfeaturenumpoints(" + std::to_string(line->GetId().Value()) +
                               ")\nfor i = 0 to n - 1\np = orva_udf_getfeatureposition(" +
                               std::to_string(line->GetId().Value()) +
                               ", i)\nk = orva_udf_getlastpointnumber()\nnext\nx = done(n)\n";
    std::ofstream(DataFolder() / "readline.bas") << script;
    Timing timing;
    for (auto _ : state)
    {
        COrvaBasic basic;
        for (const SScriptFunctionFamily& family : {GetProjectQueryScriptFunctions()})
            for (std::size_t i = 0; i < family.nCount; ++i)
                basic.AddCustomFunction(family.pFunctions[i].pszName, family.pFunctions[i].pfnHandler,
                                        family.pFunctions[i].nSelector);
        basic.AddCustomFunction(L"done", NoteNothing, 0);
        const auto start = std::chrono::steady_clock::now();
        if (!basic.ExecuteProgram(L"\\Built-in Storage\\ORVA\\readline.bas"))
        {
            state.SkipWithError("the script did not run");
            return;
        }
        // Microseconds per point read.
        timing.Add(Ms(std::chrono::steady_clock::now() - start) * 1000.0 / points);
    }
    timing.Report(state, "script loop, per point read (us)", n);
    state.counters["line_points"] = points;
}
BENCHMARK(BM_ScriptReadsEveryPointOfTheOpenLine)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The process's peak resident memory in bytes (VmHWM), reset first to the present use when asked.
long long PeakResident(bool reset)
{
    if (reset)
        std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    std::string text;
    while (std::getline(status, text))
        if (text.rfind("VmHWM:", 0) == 0)
            return std::stoll(text.substr(6)) * 1024;
    return -1;
}

struct UnpackFigures
{
    double medianMs = 0;
    double peakGrowthMB = 0;
    double packMB = 0;
};
UnpackFigures g_unpack;

// A pack of 1 GB: four entries of 256 MB stored as they are, written once.
std::filesystem::path MakeGigabytePack()
{
    const std::filesystem::path path = DataFolder() / "gigabyte.xpk";
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > (1ull << 30))
        return path;
    std::filesystem::create_directories(DataFolder());
    using exptest::SparseNode;
    std::vector<SparseNode> entries;
    for (int e = 0; e < 4; ++e)
    {
        const std::string name = "map" + std::to_string(e) + ".tif";
        std::vector<unsigned char> wide;
        for (char c : name)
            wide.insert(wide.end(), {static_cast<unsigned char>(c), 0});
        wide.insert(wide.end(), {0, 0});
        SparseNode data;
        data.name = "DATA";
        data.holeSize = 256ull << 20;
        data.fillHole = true;
        entries.push_back(SparseNode::Storage(
            "E" + std::to_string(e),
            {SparseNode::Stream("NAME", wide), SparseNode::U32("SIZE", 256u << 20), SparseNode::U32("SIZE_C", 256u << 20),
             SparseNode::U32("FLAGS_USER", 1), SparseNode::U32("TIME", 1700000000), SparseNode::U32("FLAGS", 0),
             data}));
    }
    const SparseNode root =
        SparseNode::Storage("", {SparseNode::U32("PAK_VERSION", 2), SparseNode::Storage("FILES", entries)});
    if (!exptest::WriteSparseCompoundFile(path.string(), root))
        return {};
    return path;
}

void BM_UnpackGigabytePack(benchmark::State& state)
{
    Prepare();
    const std::filesystem::path pack = MakeGigabytePack();
    if (pack.empty())
    {
        state.SkipWithError("the pack was not written");
        return;
    }
    const CString packPath = L"\\Built-in Storage\\ORVA\\gigabyte.xpk";
    Timing timing;
    long long growth = 0;
    for (auto _ : state)
    {
        const long long before = PeakResident(true);
        const auto start = std::chrono::steady_clock::now();
        CPackFile reader(packPath);
        reader.SetReadOnly();
        reader.m_bKeepOpen = true;
        std::vector<CPackEntry> entries;
        int version = 0;
        bool ok = reader.ReadDirectory(entries, version) && entries.size() == 4;
        for (size_t i = 0; ok && i < entries.size(); ++i)
            ok = reader.Extract(entries[i].m_StorageName, CString(L"\\Built-in Storage\\ORVA\\unpacked\\") +
                                                              entries[i].m_Name);
        timing.Add(Ms(std::chrono::steady_clock::now() - start));
        growth = std::max(growth, PeakResident(false) - before);
        if (!ok)
        {
            const std::string why = "the pack was not unpacked: " + std::to_string(entries.size()) +
                                    " entries, " + DevicePath::WideToUtf8(reader.GetErrorName().GetString());
            state.SkipWithError(why.c_str());
            return;
        }
        state.PauseTiming();
        std::filesystem::remove_all(DataFolder() / "unpacked");
        state.ResumeTiming();
    }
    timing.Report(state, "Un-Pack of a 1 GB pack", 0);
    g_unpack.medianMs = Medians()["Un-Pack of a 1 GB pack"][0];
    g_unpack.peakGrowthMB = static_cast<double>(growth) / (1 << 20);
    g_unpack.packMB = static_cast<double>(std::filesystem::file_size(pack)) / (1 << 20);
    Medians().erase("Un-Pack of a 1 GB pack");
    state.counters["peak_memory_growth_MB"] = g_unpack.peakGrowthMB;
}
BENCHMARK(BM_UnpackGigabytePack)->Iterations(3)->Unit(benchmark::kMillisecond);

void PrintTable()
{
    std::printf("\n%-40s %12s %12s %12s %10s\n", "action (median ms)", "1,000", "100,000", "1,000,000",
                "1M / 1k");
    for (const auto& [action, bySize] : Medians())
    {
        std::printf("%-40s", action.c_str());
        for (int n : kSizes)
        {
            auto it = bySize.find(n);
            if (it == bySize.end())
                std::printf(" %12s", "-");
            else
                std::printf(" %12.3f", it->second);
        }
        auto small = bySize.find(1000), large = bySize.find(1000000);
        if (small != bySize.end() && large != bySize.end() && small->second > 0)
            std::printf(" %10.2f", large->second / small->second);
        std::printf("\n");
    }
    // The open against a plain read of the same file, and the memory the open project holds.
    const auto& medians = Medians();
    auto open = medians.find("open"), fresh = medians.find("open, first in a fresh process"),
         plain = medians.find("plain read of the file");
    if (open != medians.end() && plain != medians.end())
    {
        std::printf("\n%-40s %12s %12s %12s\n", "open / plain read (goal <= 3)", "1,000", "100,000", "1,000,000");
        auto second = medians.find("open, second in the process");
        for (const auto* row : {&open, &second, &fresh})
        {
            if (*row == medians.end())
                continue;
            std::printf("%-40s", (*row)->first.c_str());
            for (int n : kSizes)
            {
                auto o = (*row)->second.find(n), p = plain->second.find(n);
                if (o == (*row)->second.end() || p == plain->second.end() || p->second <= 0)
                    std::printf(" %12s", "-");
                else
                    std::printf(" %12.2f", o->second / p->second);
            }
            std::printf("\n");
        }
    }
    if (!Memory().empty())
    {
        std::printf("\n%-40s %12s %12s %12s\n", "memory per point, open project (bytes)", "1,000", "100,000",
                    "1,000,000");
        const char* rows[] = {"resident (fresh process)", "in the file", "resident / file (goal <= 2)"};
        for (int r = 0; r < 3; ++r)
        {
            std::printf("%-40s", rows[r]);
            for (int n : kSizes)
            {
                auto it = Memory().find(n);
                if (it == Memory().end())
                {
                    std::printf(" %12s", "-");
                    continue;
                }
                const MemoryFigures& m = it->second;
                const double value = r == 0 ? m.residentPerPoint
                                     : r == 1 ? m.fileBytesPerPoint
                                              : m.residentPerPoint / m.fileBytesPerPoint;
                std::printf(r == 2 ? " %12.2f" : " %12.1f", value);
            }
            std::printf("\n");
        }
    }
    if (g_unpack.packMB > 0)
        std::printf("\nUn-Pack of a %.0f MB pack: median %.1f ms; peak resident memory grew by %.1f MB "
                    "(goal: block size %.3f MB + 64 MB)\n",
                    g_unpack.packMB, g_unpack.medianMs, g_unpack.peakGrowthMB, 10240.0 / (1 << 20));
}
} // namespace

int main(int argc, char** argv)
{
    constexpr std::string_view kFresh = "--open-in-fresh-process=";
    if (argc == 2 && std::string_view(argv[1]).substr(0, kFresh.size()) == kFresh)
    {
        g_inheritedRoot = std::getenv("ORVA_ROOT");
        if (!g_inheritedRoot)
            return 2;
        return OpenInFreshProcess(std::atoi(argv[1] + kFresh.size()));
    }
    const int status = RunBenchmarks(argc, argv);
    PrintTable();
    return status;
}
