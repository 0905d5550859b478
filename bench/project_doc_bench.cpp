// Opening a project into the document's model and logging into it. The project holds 100,000
// points in 10,000 line features with 50,000 attribute values (five per feature) and an end
// record per feature; it is made once by the benchmark. Opening (COrvaFieldDoc::OnOpenDocument:
// the read, the model, the header upkeep and the side files) is measured beside reading the same
// file's bytes with plain read() calls into a 64 KB buffer, the floor any reader must pay.
// Logging measures 10,000 points added to an open line feature through the logging operation,
// each record flushed to the storage as the data file does.
#include "project/COrvaFieldDoc.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfProjectRecord.h"
#include "project/ProjectApp.h"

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
constexpr int kFeatures = 10000;
constexpr int kPointsPerFeature = 10;
constexpr int kValuesPerFeature = 5;
constexpr int kLogged = 10000;

struct BenchRoot
{
    std::string dir;
    BenchRoot()
    {
        char pattern[] = "/tmp/orva-doc-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-doc-bench";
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

// Writes the project file as "name" in the device root; its size in bytes.
size_t MakeProject(const std::string& name)
{
    std::vector<unsigned char> out;
    out.insert(out.end(), CUdfFile::kSignature, CUdfFile::kSignature + 42);
    const unsigned char rest[8] = {1, 0, 2, 0, 0, 0, 0, 0};
    out.insert(out.end(), rest, rest + 8);
    CUdfProjectRecord project;
    project.m_strUserName = L"Bench";
    project.m_strGeodeticParams = L"0,0,1,2,3,4,45.3000,-75.0000,9,10,11,12,5,14,17,16,0";
    Put(out, project);
    std::uint32_t pointId = 0;
    const wchar_t* names[kValuesPerFeature] = {L"Material", L"Height", L"Condition", L"Owner", L"Comment:"};
    for (std::uint32_t feature = 1; feature <= kFeatures; ++feature)
    {
        CUdfFeatureRecord fr;
        fr.m_nId = feature;
        fr.m_strName = L"Fence line";
        fr.m_nKind = 2;
        Put(out, fr);
        for (int a = 0; a < kValuesPerFeature; ++a)
        {
            CUdfAttributeRecord value;
            value.m_nFeatureId = feature;
            value.m_strName = names[a];
            value.m_nValueKind = a == 1 ? 2 : 1;
            value.m_strValue = L"Barbed wire on wooden posts";
            value.m_dValue = 1.25;
            Put(out, value);
        }
        for (int i = 0; i < kPointsPerFeature; ++i)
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
            Put(out, p);
        }
        CUdfFeatureEndRecord end;
        end.m_nFeatureId = feature;
        Put(out, end);
    }
    const std::string host = Root() + "/" + name;
    FILE* f = std::fopen(host.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return out.size();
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
    Root();
    const size_t size = MakeProject("bytes.udf");
    const std::string host = Root() + "/bytes.udf";
    std::vector<char> buffer(65536);
    for (auto _ : state)
    {
        const int fd = ::open(host.c_str(), O_RDONLY);
        size_t total = 0;
        for (;;)
        {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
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
