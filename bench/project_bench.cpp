// Reading and appending a project data file. The project (about 150 MB: 1,000,000 point records
// in 5,000 features, each with three attribute values and an end record) is made once by the
// benchmark. Reading it record by record through CUdfFile is measured beside reading the same
// file with plain read() calls into a 64 KB buffer, the floor any reader must pay. Appending
// measures 10,000 points added one by one, each flushed to the storage as the data file does.
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kPoints = 1000000;
constexpr int kPointsPerFeature = 200;
constexpr int kAppends = 10000;

std::string ProjectHost()
{
    return BenchDeviceRoot("project") + "/big.udf";
}

// The project file, made once; its size in bytes.
size_t MakeProject()
{
    static const size_t size =
        WriteBenchProject(ProjectHost(), kPoints / kPointsPerFeature, kPointsPerFeature, 3);
    return size;
}

void BM_ReadRecordByRecord(benchmark::State& state)
{
    const size_t size = MakeProject();
    size_t records = 0;
    for (auto _ : state)
    {
        CUdfFile udf;
        if (!udf.Open(L"\\big.udf"))
        {
            state.SkipWithError("cannot open the project");
            return;
        }
        records = 0;
        while (CUdfRecord* r = udf.ReadNextRecord(true))
        {
            ++records;
            delete r;
        }
        if (udf.GetError() != 1)
            state.SkipWithError("the project did not read to its end");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BM_ReadPlainFloor(benchmark::State& state)
{
    const size_t size = MakeProject();
    const std::string host = ProjectHost();
    for (auto _ : state)
        ReadWithPlainReads(host);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_AppendPoints(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        CUdfFile udf;
        udf.Create(L"\\append.udf");
        CUdfProjectRecord project;
        udf.AppendRecord(&project, 2);
        CUdfPointRecord p;
        p.m_nFeatureId = 1;
        p.m_strName = L"Post";
        state.ResumeTiming();
        for (int i = 0; i < kAppends; ++i)
        {
            p.m_nPointId = static_cast<std::uint32_t>(i + 1);
            p.m_nStatus = 0;
            if (!udf.AppendRecord(&p, 2))
            {
                state.SkipWithError("append failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAppends);
}
} // namespace

BENCHMARK(BM_ReadRecordByRecord)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadPlainFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_AppendPoints)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
