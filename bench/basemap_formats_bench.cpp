// Loading the other basemap formats through the layer, each beside GDAL's OGR reading every
// feature of the same file in the same run: a MIF of 100,000 polylines (with its MID), a DXF of
// 10,000 references to one block of 100 entities, and a DGN rich in ellipses and B-spline curves.
// Beside them, the MID table's line index of a 50 MB MID file next to a plain buffered read of its
// bytes. Items per second are features (MIF, DGN), references (DXF) or bytes (MID).
#include "BenchRoot.h"

#include "basemap/BasemapServices.h"
#include "basemap/CMidTable.h"
#include "basemap/CVectorLayer.h"

#include "core/DevicePath.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnElement.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLineString2d.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <gdal.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
namespace fs = std::filesystem;

// These counts serve twice: they bound the loops that generate the files, and they are passed as
// items per iteration to LoadLayer and OgrRead, which do not check them against what was read. A
// generator that writes a different number of features therefore has to change its count too, or
// the reported rates become wrong.
constexpr int kMifLines = 100000;
constexpr int kDxfInserts = 10000;
constexpr int kDgnEllipses = 20000;
constexpr int kDgnSplines = 20000;
// A threshold, not the exact size: WriteMid stops after the first line that reaches 52,428,800
// bytes, so the rates use the real file size.
constexpr size_t kMidBytes = 50u * 1024u * 1024u;

// Device paths, as CVectorLayer and CMidTable take them; stdio and GDAL need them passed through
// Host first.
struct Files
{
    std::wstring mif = L"\\bench\\lines.mif";
    std::wstring dxf = L"\\bench\\blocks.dxf";
    std::wstring dgn = L"\\bench\\curves.dgn";
    std::wstring mid = L"\\bench\\big.mid";
};

std::string Host(const std::wstring& path)
{
    fs::path host;
    DevicePath::ToHost(path.c_str(), host);
    return host.string();
}

// The MID name is the MIF name with its last three letters replaced. MIF and MID records are
// matched by position, so each pass of the loop must write exactly one object and one MID line.
void WriteMif(const Files& f)
{
    FILE* mif = std::fopen(Host(f.mif).c_str(), "wb");
    FILE* mid = std::fopen((Host(f.mif).substr(0, Host(f.mif).size() - 3) + "mid").c_str(), "wb");
    std::fprintf(mif, "Version 300\nCharset \"WindowsLatin1\"\nDelimiter \",\"\nColumns 2\n  id Integer\n"
                      "  name Char(16)\nData\n");
    for (int i = 0; i < kMifLines; ++i)
    {
        // Lines lie on a grid of 400 columns: i = 401 starts at 500250, 5400400. Each line is 19 *
        // 10 = 190 wide and 10 high, less than the 250 by 400 spacing, so neighbours never touch.
        const double x0 = 500000.0 + (i % 400) * 250.0, y0 = 5400000.0 + (i / 400) * 400.0;
        std::fprintf(mif, "Pline 20\n");
        for (int p = 0; p < 20; ++p)
            std::fprintf(mif, "%.2f %.2f\n", x0 + p * 10.0, y0 + (p % 2) * 10.0);
        std::fprintf(mif, "    Pen (1,2,%d)\n", i % 0xFFFFFF);
        std::fprintf(mif, "%s", "");
        std::fprintf(mid, "%d,\"line %d\"\n", i, i);
    }
    std::fclose(mif);
    std::fclose(mid);
}

// DXF is a sequence of pairs, a group code on one line and its value on the next, so every format
// string has to keep that alternation. The block B is defined before the ENTITIES section refers
// to it by name.
void WriteDxf(const Files& f)
{
    FILE* dxf = std::fopen(Host(f.dxf).c_str(), "wb");
    std::fprintf(
        dxf, "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n1000\n20\n1000\n0\nENDSEC\n"
             "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n1\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
             "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n");
    // Odd e gives a line from (e, 0) to (e + 1, 1), even e a half circle of radius 0.5 around (e,
    // 0), so the block holds 50 of each.
    for (int e = 0; e < 100; ++e)
        if (e % 2)
            std::fprintf(dxf, "0\nLINE\n8\n0\n10\n%d\n20\n0\n11\n%d\n21\n1\n", e, e + 1);
        else
            std::fprintf(dxf, "0\nARC\n8\n0\n10\n%d\n20\n0\n40\n0.5\n50\n0\n51\n180\n", e);
    std::fprintf(dxf, "0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n");
    // Every reference has its own place or angle to transform by: i = 250 is inserted at 6000, 20,
    // scaled by 1.5 and turned by 250 degrees. Expanded, the references stand for 1,000,000
    // entities.
    for (int i = 0; i < kDxfInserts; ++i)
        std::fprintf(dxf, "0\nINSERT\n8\n0\n2\nB\n10\n%d\n20\n%d\n41\n1.5\n42\n1.5\n50\n%d\n",
                     (i % 100) * 120, (i / 100) * 10, i % 360);
    std::fprintf(dxf, "0\nENDSEC\n0\nEOF\n");
    std::fclose(dxf);
}

void WriteDgn(const Files& f)
{
    CDgnFile dgn;
    if (!dgn.CreateFileW(f.dgn.c_str(), DGN_BUILTIN_SEED))
        std::abort();
    for (int i = 0; i < kDgnEllipses; ++i)
    {
        CDgnEllipse2d ellipse(dgn);
        ellipse.SetPrimary(4 + i % 3);
        ellipse.SetSecondary(2);
        ellipse.SetRotation(0.01 * (i % 300));
        ellipse.SetOriginX((i % 100) * 10.0);
        ellipse.SetOriginY((i / 100) * 10.0);
        // The margin of 7 exceeds the largest primary value, 4 + 2 = 6, so one box holds the
        // ellipse at any rotation.
        ellipse.SetExtents((i % 100) * 10.0 - 7, (i / 100) * 10.0 - 7, (i % 100) * 10.0 + 7,
                           (i / 100) * 10.0 + 7);
        if (!ellipse.Save())
            std::abort(); // the benchmark's data could not be made
    }
    // Each curve is a header element (type 27) with one pole element (type 21) added below it;
    // only the header is saved. The header is destroyed at the end of each pass, while the pole is
    // not deleted here after AddSubElement receives it.
    for (int i = 0; i < kDgnSplines; ++i)
    {
        std::unique_ptr<CDgnElement> header(CDgnElement::CreateNew(dgn, 27, 1));
        unsigned short* words = header->GetData();
        // Replaces the low byte only; the high byte keeps the value CreateNew left there.
        words[20] = static_cast<unsigned short>((words[20] & 0xFF00) | 0x01);
        words[22] = 8;
        auto* pole = static_cast<CDgnLineString2d*>(CDgnElement::CreateNew(dgn, 21, 1));
        pole->SetVertexCount(8);
        for (short p = 0; p < 8; ++p)
        {
            pole->SetVertexX(p, (i % 100) * 10.0 + p);
            pole->SetVertexY(p, (i / 100) * 10.0 + (p % 2) * 3);
        }
        header->AddSubElement(pole);
        // The poles span 7 in x and 3 in y. A B-spline stays within the convex hull of its poles,
        // so this box holds the curve as well.
        header->SetExtents((i % 100) * 10.0, (i / 100) * 10.0, (i % 100) * 10.0 + 8, (i / 100) * 10.0 + 3);
        if (!header->Save())
            std::abort(); // the benchmark's data could not be made
    }
    // Covers everything written above: the last column starts at 990 and the last row at 1990, so
    // no element box goes beyond 998 or 1997, and none starts below -7.
    if (!dgn.SetExtents(-10, -10, 1010, 2010))
        std::abort(); // the benchmark's data could not be made
    if (!dgn.CloseFile())
        std::abort(); // the benchmark's data could not be made
}

void WriteMid(const Files& f)
{
    FILE* mid = std::fopen(Host(f.mid).c_str(), "wb");
    std::string line;
    size_t written = 0;
    for (int i = 0; written < kMidBytes; ++i)
    {
        char buf[128];
        const int n =
            std::snprintf(buf, sizeof buf, "%d,\"name %d, with a comma\",%d.25,\"x\"\r\n", i, i, i % 977);
        std::fwrite(buf, 1, static_cast<size_t>(n), mid);
        written += static_cast<size_t>(n);
    }
    std::fclose(mid);
}

// The static is initialised on the first call, so all four files are written once even though the
// library calls a benchmark function repeatedly while it settles the iteration count. Callers
// fetch the files before their timing loop, which keeps generation out of the results.
const Files& GetFiles()
{
    static const Files files = []
    {
        const fs::path root = BenchDeviceRoot("basemap_formats");
        // The folders must exist before the writers run, because fopen does not create them.
        fs::create_directories(root / "bench");
        fs::create_directories(root / "Built-in Storage" / "ORVA");
        CTestDriver::Arm();
        GDALAllRegister();
        Files f;
        WriteMif(f);
        WriteDxf(f);
        WriteDgn(f);
        WriteMid(f);
        return f;
    }();
    return files;
}

// One layer object is reused for all iterations, and the unload is timed along with the load.
// BuildBlocks is not called here, so no block indexing step is added to the time. A failed load
// ends the run without an item rate.
void LoadLayer(benchmark::State& state, const std::wstring& path, int64_t items)
{
    auto layer = std::make_unique<CVectorLayer>();
    for (auto _ : state)
    {
        layer->SetFullPath(path.c_str());
        bool cancelled = false;
        if (!layer->Load(cancelled) || !layer->m_Loaded)
        {
            state.SkipWithError("the layer did not load");
            return;
        }
        benchmark::DoNotOptimize(layer->m_PointCount);
        layer->Unload();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

// GDAL's OGR: every feature of the file with its geometry and fields.
void OgrRead(benchmark::State& state, const std::wstring& path, int64_t items)
{
    const std::string host = Host(path);
    for (auto _ : state)
    {
        // Opening and closing are inside the timed loop, so each iteration starts from a new
        // dataset.
        GDALDatasetH ds =
            GDALOpenEx(host.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        if (!ds)
        {
            state.SkipWithError("GDAL did not open the file");
            return;
        }
        int64_t n = 0;
        for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l)
        {
            OGRLayerH layer = GDALDatasetGetLayer(ds, l);
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer))
            {
                // The geometry belongs to the feature and is only borrowed, so the feature may be
                // destroyed only after this use.
                benchmark::DoNotOptimize(OGR_F_GetGeometryRef(feature));
                ++n;
                OGR_F_Destroy(feature);
            }
        }
        GDALClose(ds);
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}

void BM_MifLayer(benchmark::State& state)
{
    LoadLayer(state, GetFiles().mif, kMifLines);
}
void BM_MifOgr(benchmark::State& state)
{
    OgrRead(state, GetFiles().mif, kMifLines);
}
void BM_DxfLayer(benchmark::State& state)
{
    LoadLayer(state, GetFiles().dxf, kDxfInserts);
}
void BM_DxfOgr(benchmark::State& state)
{
    OgrRead(state, GetFiles().dxf, kDxfInserts);
}
void BM_DgnLayer(benchmark::State& state)
{
    LoadLayer(state, GetFiles().dgn, kDgnEllipses + kDgnSplines);
}
void BM_DgnOgr(benchmark::State& state)
{
    OgrRead(state, GetFiles().dgn, kDgnEllipses + kDgnSplines);
}

// A new table in each iteration forces the index to be built again; destroying the table is timed
// too.
void BM_MidLineIndex(benchmark::State& state)
{
    const std::wstring path = GetFiles().mid;
    for (auto _ : state)
    {
        CMidTable table;
        if (!table.OpenAndIndex(path.c_str()))
        {
            state.SkipWithError("the MID file did not open");
            return;
        }
        benchmark::DoNotOptimize(table.GetRecordCountValue());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(Host(path))));
}
void BM_MidPlainRead(benchmark::State& state)
{
    const std::string host = Host(GetFiles().mid);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWithPlainReads(host));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(host)));
}
} // namespace

// Each layer benchmark is registered next to its OGR counterpart, and the two share a file and an
// item count, so their rates compare directly. Whichever benchmark runs first, even under a
// filter, makes all the files.
BENCHMARK(BM_MifLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MifOgr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DxfLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DxfOgr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DgnLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DgnOgr)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MidLineIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MidPlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
