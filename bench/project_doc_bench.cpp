// Opening a project into the document's model and logging into it. The project holds 100,000
// points in 10,000 line features with 50,000 attribute values (five per feature) and an end
// record per feature; it is made once by the benchmark. Opening (COrvaFieldDoc::OnOpenDocument:
// the read, the model, the header upkeep and the side files) is measured beside reading the same
// file's bytes with plain read() calls into a 64 KB buffer, the floor any reader must pay.
// Logging measures 10,000 points added to an open line feature through the logging operation,
// each record flushed to the storage as the data file does.
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kFeatures = 10000;
constexpr int kPointsPerFeature = 10;
constexpr int kValuesPerFeature = 5;
constexpr int kLogged = 10000;

const std::string& Root()
{
    return BenchDeviceRoot("doc");
}

// Writes the project file as "name" in the device root; its size in bytes.
size_t MakeProject(const std::string& name)
{
    return WriteBenchProject(Root() + "/" + name, kFeatures, kPointsPerFeature, kValuesPerFeature,
                             L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0");
}

void Headless()
{
    CProjectApp& app = GetProjectApp();
    app.m_strDataFolder = L"\\";
    app.m_strBackupFolder = L"\\";
    app.messageBox = [](const CString&, UINT) { return IDNO; };
}

void BM_OpenProject(benchmark::State& state)
{
    Root();
    Headless();
    const size_t size = MakeProject("open.udf");
    for (auto _ : state)
    {
        COrvaFieldDoc doc;
        if (!doc.OnOpenDocument(L"\\open.udf") || doc.GetPointCount() != kFeatures * kPointsPerFeature)
        {
            state.SkipWithError("open failed");
            break;
        }
        state.PauseTiming();
        doc.DeleteContents();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["points"] = kFeatures * kPointsPerFeature;
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

void BM_ReadBytesOnly(benchmark::State& state)
{
    const size_t size = MakeProject("bytes.udf");
    const std::string host = Root() + "/bytes.udf";
    for (auto _ : state)
        ReadWithPlainReads(host);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ReadBytesOnly)->Unit(benchmark::kMillisecond);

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
        auto* line = new CUdfFeatureRecord;
        line->m_strName = L"Fence line";
        line->m_nKind = 2;
        doc.m_LogTarget.m_nMode = 0;
        state.ResumeTiming();
        for (int i = 0; i < kLogged; ++i)
        {
            auto* p = new CUdfPointRecord;
            p->m_strName = L"Logged";
            p->m_tTime = 1800000000u + static_cast<std::uint32_t>(i);
            p->m_dLatitude = 0.81 + i * 1e-9;
            p->m_dLongitude = -2.1;
            doc.LogPosition(line, p, false);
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

BENCHMARK_MAIN();
