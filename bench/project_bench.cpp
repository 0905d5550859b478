// Reading and appending a project data file. Projects of 10,000, 100,000 and 1,000,000 point
// records (200 points to a feature, each feature with three attribute values and an end record;
// about 150 MB for the largest) are made once each by the benchmark. Reading one record by record
// through CUdfFile is measured beside reading the same file with plain read() calls into a 64 KB
// buffer, the floor any reader must pay, at each size, both ways: every record a new object
// (ReadNextRecord, as the document reads a project it keeps) and points read into one record of
// the reader's (ReadNextRecordReusing, as a project drawn as a basemap layer is read). On more than
// one processor the files of several megabytes (not the smallest) are read ahead by a second
// thread; pinned to one processor (taskset -c N) they are not. Appending
// measures 10,000 points added one by one, each flushed to the storage as the data file does.
#include "BenchRoot.h"
#include "UdfBenchProject.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace
{
constexpr int kPointsPerFeature = 200;
constexpr int kAppends = 10000;

std::string ProjectName(int points)
{
    return "big" + std::to_string(points) + ".udf";
}

std::string ProjectHost(int points)
{
    return BenchDeviceRoot("project") + "/" + ProjectName(points);
}

// The project file of that many points, made once; its size in bytes.
size_t MakeProject(int points)
{
    static std::map<int, size_t> sizes;
    auto it = sizes.find(points);
    if (it == sizes.end())
        it = sizes.emplace(points, WriteBenchProject(ProjectHost(points), points / kPointsPerFeature,
                                                     kPointsPerFeature, 3))
                 .first;
    return it->second;
}

// Reads the project of state.range(0) points record by record: every record a new object, or
// with reusePoint its points read into one record of the reader's.
void ReadRecords(benchmark::State& state, bool reusePoint)
{
    const int points = static_cast<int>(state.range(0));
    const size_t size = MakeProject(points);
    const std::string name = "\\" + ProjectName(points);
    const CString path(name.c_str());
    CUdfPointRecord point;
    size_t records = 0;
    for (auto _ : state)
    {
        CUdfFile udf;
        if (!udf.Open(path))
        {
            state.SkipWithError("cannot open the project");
            return;
        }
        records = 0;
        CUdfOwner<CUdfRecord> other;
        for (;;)
        {
            if (reusePoint)
            {
                if (!udf.ReadNextRecordReusing(true, point, other))
                    break;
            }
            else if (!(other = udf.ReadNextRecord(true)))
                break;
            ++records;
        }
        if (udf.GetError() != 1)
            state.SkipWithError("the project did not read to its end");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
    state.counters["records"] = static_cast<double>(records);
    state.counters["MB"] = static_cast<double>(size) / 1e6;
}

void BM_ReadRecordByRecord(benchmark::State& state)
{
    ReadRecords(state, false);
}

void BM_ReadReusingPoint(benchmark::State& state)
{
    ReadRecords(state, true);
}

void BM_ReadPlainFloor(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    const size_t size = MakeProject(points);
    const std::string host = ProjectHost(points);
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
        CUdfProjectRecord project;
        if (!udf.Create(L"\\append.udf") || !udf.AppendRecord(&project, 2))
        {
            state.SkipWithError("cannot create the project");
            return;
        }
        CUdfPointRecord p;
        p.m_nFeatureId = CFeatureId(1);
        p.m_strName = L"Post";
        state.ResumeTiming();
        for (int i = 0; i < kAppends; ++i)
        {
            p.m_nPointId = CPointId(static_cast<std::uint32_t>(i + 1));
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

// Each size's record read and its floor side by side.
BENCHMARK(BM_ReadRecordByRecord)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadReusingPoint)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadPlainFloor)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadRecordByRecord)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadReusingPoint)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadPlainFloor)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_ReadRecordByRecord)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadReusingPoint)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadPlainFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_AppendPoints)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_MAIN();
