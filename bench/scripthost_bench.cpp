// The script host's functions on project data: a script that sums the areas of all features of
// an open project through the project query functions (walking the ids with
// orva_udf_getnextvalidfeature and reading orva_udf_getfeaturearea of each), beside the same sum
// in C++ over the document's model, on projects of 5,000 and 50,000 area features. The counter
// "ratio" of the script benchmark is its time per feature over the C++ sum's; it must not grow
// with the project (no call may probe ids one by one).
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include "basic/COrvaBasic.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptEventValues.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/tests/TestScriptServices.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace
{
const std::string& Root()
{
    return BenchDeviceRoot("scripthost");
}

// A project file of area features, each a square of four points with two attribute values.
void WriteAreaProject(const std::string& host, int features)
{
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return;
    std::vector<unsigned char> out;
    out.insert(out.end(), CUdfFile::kSignature, CUdfFile::kSignature + 42);
    const unsigned char rest[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    out.insert(out.end(), rest, rest + 8);
    CUdfProjectRecord project;
    project.m_strUserName = L"Bench";
    PutUdfRecord(out, project);
    std::uint32_t pointId = 0;
    for (std::uint32_t feature = 1; feature <= static_cast<std::uint32_t>(features); ++feature)
    {
        CUdfFeatureRecord fr;
        fr.m_nId = CFeatureId(feature);
        fr.m_strName = L"Stand";
        fr.m_nKind = UDF_KIND_AREA;
        PutUdfRecord(out, fr);
        for (int a = 0; a < 2; ++a)
        {
            CUdfAttributeRecord value;
            value.m_nFeatureId = CFeatureId(feature);
            value.m_strName = a ? L"Age" : L"Species";
            value.m_nValueKind = a ? UDF_VALUE_NUMBER : UDF_VALUE_TEXT;
            value.m_strValue = L"Spruce";
            value.m_dValue = 40;
            PutUdfRecord(out, value);
        }
        // A square whose side grows with the feature, so that every area differs.
        const double side = 1e-6 * (1 + feature % 97);
        const double lat = 0.8 + (feature % 200) * 1e-4;
        const double lon = -2.1 + (feature / 200) * 1e-4;
        const double corners[4][2] = {{0, 0}, {0, side}, {side, side}, {side, 0}};
        for (const auto& c : corners)
        {
            CUdfPointRecord p;
            p.m_nFeatureId = CFeatureId(feature);
            p.m_nPointId = CPointId(++pointId);
            p.m_tTime = 1700000000u + pointId;
            p.m_dLatitude = lat + c[0];
            p.m_dLongitude = lon + c[1];
            p.m_nQuality = 2;
            p.m_nEpochs = 1;
            PutUdfRecord(out, p);
        }
        CUdfFeatureEndRecord end;
        end.m_nFeatureId = CFeatureId(feature);
        PutUdfRecord(out, end);
        if (out.size() > (1u << 22))
        {
            std::fwrite(out.data(), 1, out.size(), f);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// The open project of that many features, made and opened once per size.
COrvaFieldDoc* Project(int features)
{
    static std::map<int, std::unique_ptr<COrvaFieldDoc>> docs;
    auto it = docs.find(features);
    if (it != docs.end())
        return it->second.get();
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\";
    app.m_strBackupFolder = L"\\";
    app.messageBox = [](const CString&, UINT) { return 7; };
    const std::string name = "areas" + std::to_string(features) + ".udf";
    WriteAreaProject(Root() + "/" + name, features);
    auto doc = std::make_unique<COrvaFieldDoc>();
    if (!doc->OnOpenDocument(CString(("\\" + name).c_str())))
        return nullptr;
    return docs.emplace(features, std::move(doc)).first->second.get();
}

class CBenchApp : public CTestScriptApplication
{
public:
    COrvaFieldDoc* GetActiveDoc() override { return m_pDoc; }
    bool GetNamedCoordSys(CString&) override { return false; } // no named coordinate system
    COrvaFieldDoc* m_pDoc = nullptr;
};

double g_dNoted = 0.0;

CBasicVariable Note(COrvaBasic*, CBasicVarArray& args, int)
{
    g_dNoted = args.empty() ? 0.0 : args[0].GetNumberValue();
    return CBasicVariable(1);
}

const char* const kScript = "s = 0\n"
                            "n = orva_udf_getlastfeaturenumber()\n"
                            "id = orva_udf_getnextvalidfeature(0)\n"
                            "for i = 1 to n\n"
                            "s = s + orva_udf_getfeaturearea(id)\n"
                            "id = orva_udf_getnextvalidfeature(id)\n"
                            "next\n"
                            "x = note(s)\n";

double CppAreaSum(const COrvaFieldDoc& doc)
{
    double sum = 0.0;
    for (const auto& [id, feature] : doc.m_Features)
        sum += feature->GetArea();
    return sum;
}

// The C++ sum's time per feature, in nanoseconds (the best of a few runs).
double CppNanosPerFeature(const COrvaFieldDoc& doc)
{
    double best = 1e300;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(CppAreaSum(doc));
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / static_cast<double>(doc.m_Features.size()));
    }
    return best;
}

void BM_ScriptAreaSum(benchmark::State& state)
{
    const int features = static_cast<int>(state.range(0));
    COrvaFieldDoc* doc = Project(features);
    if (!doc || doc->m_Features.size() != static_cast<std::size_t>(features))
    {
        state.SkipWithError("project did not open");
        return;
    }
    CBenchApp app;
    app.m_pDoc = doc;
    SetScriptApplication(&app);
    std::ofstream(Root() + "/sum.bas") << kScript;
    const double expected = CppAreaSum(*doc);
    double best = 1e300;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        COrvaBasic basic;
        for (const SScriptFunctionFamily& family : {GetProjectQueryScriptFunctions()})
            for (std::size_t i = 0; i < family.nCount; ++i)
                basic.AddCustomFunction(family.pFunctions[i].pszName, family.pFunctions[i].pfnHandler,
                                        family.pFunctions[i].nSelector);
        basic.AddCustomFunction(L"note", Note, 0);
        g_dNoted = 0.0;
        if (!basic.ExecuteProgram(L"\\sum.bas"))
        {
            state.SkipWithError("script did not run");
            break;
        }
        best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
    }
    SetScriptApplication(nullptr);
    if (std::fabs(g_dNoted - expected) > 1e-9 * std::fabs(expected))
        state.SkipWithError("the script's sum differs from the C++ sum");
    const double cpp = CppNanosPerFeature(*doc);
    const double script = best / features;
    state.counters["features"] = features;
    state.counters["script_ns_per_feature"] = script;
    state.counters["cpp_ns_per_feature"] = cpp;
    state.counters["ratio"] = script / cpp;
}
BENCHMARK(BM_ScriptAreaSum)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CppAreaSum(benchmark::State& state)
{
    const int features = static_cast<int>(state.range(0));
    COrvaFieldDoc* doc = Project(features);
    if (!doc)
    {
        state.SkipWithError("project did not open");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CppAreaSum(*doc));
    state.counters["features"] = features;
}
BENCHMARK(BM_CppAreaSum)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A resident script's OnNewGPSData handler fed 20 fixes a second (as a receiver gives them),
// timed per event from the hint to the end of the handler, beside the same handler body called
// as a script function in a loop. The difference is what raising an event costs: building the
// fix's value and finding the handler in every live interpreter.
const char kGpsBody[] = "lat = v[1] * 57.2957795131\nlon = v[2] * 57.2957795131\nh = v[3] + v[5] * v[6]\n";

class CGpsBenchApp : public IScriptHostApp
{
public:
    CWnd* GetMainWindow() override { return nullptr; }
    void SetFeatureCodeLock(bool) override {}
    void StartEventLog(const CString&) override {}
    void SetEventLogInterval(int) override {}
    void StopEventLog() override {}
    CString GetProjectPath() override { return CString(); }
    bool GetActiveMapExtents(double&, double&, double&, double&) override { return false; }
    CMenu* GetMainMenu() override { return nullptr; }
    void ShowModeBarPart(int, bool) override {}
    void SetToolbarViewOption(int, bool) override {}
    void UpdateModeBarMenuStates() override {}
    bool SetMapMenuBox(bool) override { return false; }
    void SetModeBoxText(const CString&) override {}
    void ShowMessage(const CString&) override {}
    void RequestMapRedraw() override {}
};

CScriptGpsFix& BenchFix()
{
    static CScriptGpsFix fix(0.8, -2.1, 312.5, 8);
    return fix;
}

CBasicVariable Fix(COrvaBasic*, CBasicVarArray&, int)
{
    return ScriptGpsEventValue(BenchFix().GetData());
}

void BM_ResidentOnGpsHandler(benchmark::State& state)
{
    CGpsBenchApp app;
    CScriptHost host(&app);
    std::ofstream(Root() + "/ongps.bas") << "event create OnNewGPSData ongps\nstayresident\nend\nsub ongps(v)\n"
                                         << kGpsBody << "endsub\n";
    host.RunScript(L"\\ongps.bas");
    if (host.GetResidentCount() != 1)
    {
        state.SkipWithError("the handler script is not resident");
        return;
    }
    auto next = std::chrono::steady_clock::now();
    double total = 0;
    for (auto _ : state)
    {
        // 20 fixes a second (argument 1), or back to back (0) to tell the event's own cost from
        // that of a cold cache after each pause.
        if (state.range(0))
        {
            next += std::chrono::milliseconds(50);
            std::this_thread::sleep_until(next);
        }
        const auto start = std::chrono::steady_clock::now();
        host.FireScriptEvent(12, BenchFix().GetData());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["us_per_event"] = 1e6 * total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ResidentOnGpsHandler)->Arg(1)->Arg(0)->Iterations(100)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_OnGpsBodyAsScriptFunction(benchmark::State& state)
{
    const int calls = 2000;
    std::ofstream(Root() + "/callgps.bas") << "v = fix()\nfor i = 1 to " << calls << "\ncall ongps(v)\nnext\nend\n"
                                           << "sub ongps(v)\n" << kGpsBody << "endsub\n";
    double total = 0;
    for (auto _ : state)
    {
        COrvaBasic basic;
        basic.AddCustomFunction(L"fix", Fix, 0);
        const auto start = std::chrono::steady_clock::now();
        basic.ExecuteProgram(L"\\callgps.bas");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds / calls);
        total += seconds / calls;
    }
    state.counters["us_per_call"] = 1e6 * total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OnGpsBodyAsScriptFunction)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
