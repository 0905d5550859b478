// Loading a vector layer: a 100,000-polyline shapefile set of 2,000,000 vertices read by the
// shapefile driver onto the layer heap, numbered and indexed in spatial blocks (BuildBlocks), then
// unloaded; once with projected coordinates and once in latitude and longitude, converted to the
// project's UTM zone while loading. Beside each, in the same run, the floor: reading every record
// with CShapefileObject::ReadElement alone, and for latitude and longitude that read plus PROJ's
// proj_trans_generic over the same vertices. Items per second are records per second.
#include "BenchRoot.h"

#include "basemap/BasemapServices.h"
#include "basemap/CVectorLayer.h"

#include "coordsys/GeodeticTransform.h"
#include "core/DevicePath.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"
#include "ui/TestDriver.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <proj.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr DWORD kLines = 100000;
constexpr int kLinePoints = 20;

struct Sets
{
    std::wstring projected = L"\\bench\\grid.shp";
    std::wstring latLon = L"\\bench\\wgs.shp";
};

// One-part polylines of 20 vertices; grid coordinates in metres or degrees around 10 E, 50 N.
void WriteSet(const std::wstring& path, bool latLon)
{
    CDbfFieldDescriptorEx id;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    id.m_nLength = 8;
    CDbfFieldDescriptorEx* fields[] = {&id};
    CShapefileObject set;
    set.Create(path.c_str(), SHAPE_POLYLINE, fields, 1);
    CStringArray values;
    values.SetSize(1);
    for (DWORD i = 0; i < kLines; ++i)
    {
        values[0].Format(L"%u", i);
        if (!set.AppendDBRecord(values))
            std::abort(); // the benchmark's data could not be made
        CShapeCoordRecord record(SHAPE_POLYLINE);
        CPolyline part;
        const double x0 = latLon ? 9.0 + (i % 400) * 0.005 : 500000.0 + (i % 400) * 250.0;
        const double y0 = latLon ? 49.0 + (i / 400) * 0.008 : 5400000.0 + (i / 400) * 400.0;
        const double step = latLon ? 0.0002 : 10.0;
        for (int p = 0; p < kLinePoints; ++p)
            part.AddPoint(x0 + p * step, y0 + (p % 2) * step);
        record.AddPart(part);
        if (!set.AppendElement(record))
            std::abort(); // the benchmark's data could not be made
    }
    set.Close();
    if (latLon)
    {
        fs::path host;
        DevicePath::ToHost(path.c_str(), host);
        host.replace_extension(".prj");
        std::ofstream(host)
            << "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
               "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    }
}

const Sets& GetSets()
{
    static const Sets sets = []
    {
        const fs::path root = BenchDeviceRoot("basemap");
        fs::create_directories(root / "bench");
        fs::create_directories(root / "Built-in Storage" / "ORVA");
        CTestDriver::Arm();
        InitGeodeticParams();
        Sets s;
        WriteSet(s.projected, false);
        WriteSet(s.latLon, true);
        return s;
    }();
    return sets;
}

// Loads, indexes and unloads the layer. A layer object normally lives across reloads (the basemap
// unloads and reloads its layers when settings change), so its heap keeps the memory of the last
// load; with freshLayer each iteration makes a new layer whose heap starts empty.
void LoadLayer(benchmark::State& state, const std::wstring& path, bool freshLayer)
{
    auto kept = std::make_unique<CVectorLayer>();
    for (auto _ : state)
    {
        if (freshLayer)
            kept = std::make_unique<CVectorLayer>();
        CVectorLayer& layer = *kept;
        layer.SetFullPath(path.c_str());
        bool cancelled = false;
        if (!layer.Load(cancelled) || !layer.m_Loaded || !layer.BuildBlocks())
        {
            state.SkipWithError("the layer did not load");
            return;
        }
        benchmark::DoNotOptimize(layer.m_PointCount);
        layer.Unload();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}

// Every record through ReadElement; with a transformation, PROJ over each record's vertices.
void ReadRecords(benchmark::State& state, const std::wstring& path, PJ* transform)
{
    std::vector<double> xs, ys;
    for (auto _ : state)
    {
        CShapefileObject set;
        if (!set.Open(path.c_str(), 0, SHAPE_NULL))
        {
            state.SkipWithError("the set did not open");
            return;
        }
        const DWORD count = set.GetNumElements();
        for (DWORD i = 0; i < count; ++i)
        {
            CShapeCoordRecord record;
            set.ReadElement(i, record);
            if (transform)
            {
                const CPolyline& points = record.GetPoints();
                const int n = points.GetNumPoints();
                xs.resize(static_cast<size_t>(n));
                ys.resize(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k)
                {
                    xs[static_cast<size_t>(k)] = points[k].x;
                    ys[static_cast<size_t>(k)] = points[k].y;
                }
                proj_trans_generic(transform, PJ_FWD, xs.data(), sizeof(double), static_cast<size_t>(n),
                                   ys.data(), sizeof(double), static_cast<size_t>(n), nullptr, 0, 0, nullptr,
                                   0, 0);
            }
            benchmark::DoNotOptimize(record);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLines);
}

void BM_LoadProjected(benchmark::State& state)
{
    LoadLayer(state, GetSets().projected, false);
}
BENCHMARK(BM_LoadProjected)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The projected reload split into its steps (milliseconds per iteration as counters): the load
// loop, BuildBlocks and the unload.
void BM_LoadProjectedSteps(benchmark::State& state)
{
    CVectorLayer layer;
    double load = 0, blocks = 0, unload = 0;
    for (auto _ : state)
    {
        layer.SetFullPath(GetSets().projected.c_str());
        bool cancelled = false;
        auto t0 = std::chrono::steady_clock::now();
        layer.Load(cancelled);
        auto t1 = std::chrono::steady_clock::now();
        layer.BuildBlocks();
        auto t2 = std::chrono::steady_clock::now();
        layer.Unload();
        auto t3 = std::chrono::steady_clock::now();
        load += std::chrono::duration<double, std::milli>(t1 - t0).count();
        blocks += std::chrono::duration<double, std::milli>(t2 - t1).count();
        unload += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    state.counters["load"] = load / state.iterations();
    state.counters["blocks"] = blocks / state.iterations();
    state.counters["unload"] = unload / state.iterations();
}
BENCHMARK(BM_LoadProjectedSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadProjectedFreshLayer(benchmark::State& state)
{
    LoadLayer(state, GetSets().projected, true);
}
BENCHMARK(BM_LoadProjectedFreshLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FloorReadElementProjected(benchmark::State& state)
{
    ReadRecords(state, GetSets().projected, nullptr);
}
BENCHMARK(BM_FloorReadElementProjected)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadLatLon(benchmark::State& state)
{
    LoadLayer(state, GetSets().latLon, false);
}
BENCHMARK(BM_LoadLatLon)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FloorReadElementAndProj(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", "EPSG:32632", nullptr);
    PJ* transform = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
    proj_destroy(raw);
    if (!transform)
    {
        state.SkipWithError("PROJ has no transformation to UTM 32N");
        proj_context_destroy(context);
        return;
    }
    ReadRecords(state, GetSets().latLon, transform);
    proj_destroy(transform);
    proj_context_destroy(context);
}
BENCHMARK(BM_FloorReadElementAndProj)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

BENCHMARK_MAIN();
