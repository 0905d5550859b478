// Reading and appending a project data file. The project (about 150 MB: 1,000,000 point records
// in 5,000 features, each with three attribute values and an end record) is made once by the
// benchmark. Reading it record by record through CUdfFile is measured beside reading the same
// file with plain read() calls into a 64 KB buffer, the floor any reader must pay. Appending
// measures 10,000 points added one by one, each flushed to the storage as the data file does.
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kPoints = 1000000;
constexpr int kPointsPerFeature = 200;
constexpr int kAppends = 10000;

struct BenchRoot
{
    std::string dir;
    BenchRoot()
    {
        char pattern[] = "/tmp/orva-project-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-project-bench";
        setenv("ORVA_ROOT", dir.c_str(), 1);
    }
    ~BenchRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::string& Root()
{
    static BenchRoot root;
    return root.dir;
}

// Puts a record (header and body in its own version) at the end of the buffer.
void Put(std::vector<unsigned char>& out, CUdfRecord& record)
{
    CUdfMemFile body;
    record.Write(body, 0, 0);
    unsigned char h[14];
    const std::uint32_t type = record.m_nType, status = 0x202,
                        length = static_cast<std::uint32_t>(body.Data().size());
    std::memcpy(h, &type, 4);
    std::memcpy(h + 4, &record.m_nVersion, 2);
    std::memcpy(h + 6, &status, 4);
    std::memcpy(h + 10, &length, 4);
    out.insert(out.end(), h, h + 14);
    out.insert(out.end(), body.Data().begin(), body.Data().end());
}

// The project file, made once; its size in bytes.
size_t MakeProject()
{
    static size_t size = 0;
    if (size)
        return size;
    const std::string host = Root() + "/big.udf";
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return 0;
    std::vector<unsigned char> out;
    out.reserve(1 << 22);
    out.insert(out.end(), CUdfFile::kSignature, CUdfFile::kSignature + 42);
    const unsigned char rest[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    out.insert(out.end(), rest, rest + 8);
    CUdfProjectRecord project;
    project.m_strUserName = L"Bench";
    Put(out, project);
    std::uint32_t pointId = 0;
    for (std::uint32_t feature = 1; pointId < kPoints; ++feature)
    {
        CUdfFeatureRecord fr;
        fr.m_nId = feature;
        fr.m_strName = L"Fence line";
        fr.m_nKind = 2;
        Put(out, fr);
        const wchar_t* names[3] = {L"Material", L"Height", L"Condition"};
        for (int a = 0; a < 3; ++a)
        {
            CUdfAttributeRecord value;
            value.m_nFeatureId = feature;
            value.m_strName = names[a];
            value.m_nValueKind = a == 1 ? 2 : 1;
            value.m_strValue = L"Barbed wire on wooden posts";
            value.m_dValue = 1.25;
            Put(out, value);
        }
        for (int i = 0; i < kPointsPerFeature && pointId < kPoints; ++i)
        {
            CUdfPointRecord p;
            p.m_nFeatureId = feature;
            p.m_nPointId = ++pointId;
            p.m_strName.Format(L"Post %u", pointId);
            p.m_tTime = 1700000000u + pointId;
            p.m_dLatitude = 0.8 + pointId * 1e-9;
            p.m_dLongitude = -2.1 + pointId * 1e-9;
            p.m_dHeight = 100.0;
            p.m_nQuality = 2;
            p.m_nEpochs = 5;
            Put(out, p);
        }
        CUdfFeatureEndRecord end;
        end.m_nFeatureId = feature;
        Put(out, end);
        if (out.size() > (1u << 22))
        {
            std::fwrite(out.data(), 1, out.size(), f);
            size += out.size();
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), f);
    size += out.size();
    std::fclose(f);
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
    const std::string host = Root() + "/big.udf";
    std::vector<unsigned char> buffer(64 * 1024);
    for (auto _ : state)
    {
        const int fd = ::open(host.c_str(), O_RDONLY);
        size_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            total += static_cast<size_t>(n);
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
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
