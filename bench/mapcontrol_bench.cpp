// Drawing the logged data of a project of 100,000 points in 1,000 line and area features (500 of
// each, 100 points each, spread over 10 km x 10 km) into the map's 480 x 640 off-screen picture:
// at full extent and zoomed to 1 % of its area (the segment boxes cull what is off the view),
// with point labels (names and numbers) on and off. Beside it, on the same run, the floor: the
// same polylines converted to pixels and drawn straight onto the window layer's raster, with no
// symbology, labels or drawing-entry table. Also the rebuild of the drawing-entry table
// (Reinitialise) at 10,000, 30,000 and 100,000 points, which must grow linearly, beside the plain
// walk over the same point lists.
#include "BenchRoot.h"

#include "foundation/FoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/OrvaResources.h"
#include "ui/WinApp.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kScale = 10000.0;
constexpr int kPointsPerFeature = 100;
constexpr double kExtent = 10000.0;

// Grid X, Y = longitude, latitude x 10,000.
class LinearServices : public CFoundationServices
{
public:
    bool LatLonToGrid(double lat, double lon, double, double& x, double& y, double& z) override
    {
        x = lon * kScale;
        y = lat * kScale;
        z = 0.0;
        return true;
    }
    bool GridToLatLon(double x, double y, double, double& lat, double& lon, double& h) override
    {
        lat = y / kScale;
        lon = x / kScale;
        h = 0.0;
        return true;
    }
};

struct Project
{
    COrvaFieldDoc doc;
    std::vector<std::vector<CPoint2D>> lines; // the same geometry in map units, for the floor
};

// Features of 100 points each: random walks of 2-8 m steps from random starts, lines and areas
// alternating. Points are named so that labels have text.
void Fill(Project& project, int features)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> start(0.0, kExtent), step(-8.0, 8.0);
    std::uint32_t pointId = 1;
    for (int f = 1; f <= features; ++f)
    {
        auto* feature = new CUdfFeatureRecord;
        feature->SetId(static_cast<std::uint32_t>(f));
        feature->m_strName = L"Feature";
        feature->m_nKind = f % 2 ? UDF_KIND_LINE : UDF_KIND_AREA;
        double x = start(random), y = start(random);
        std::vector<CPoint2D> line;
        for (int i = 0; i < kPointsPerFeature; ++i)
        {
            auto* p = new CUdfPointRecord;
            p->SetFeatureId(feature->GetId());
            p->m_nPointId = pointId++;
            p->m_strName = L"P";
            p->m_dLatitude = y / kScale;
            p->m_dLongitude = x / kScale;
            feature->m_Points.AddTail(p);
            line.emplace_back(x, y);
            x += step(random);
            y += step(random);
        }
        if (feature->m_nKind == UDF_KIND_AREA)
            line.push_back(line.front());
        project.doc.m_Features[feature->GetId()] = feature;
        project.lines.push_back(std::move(line));
    }
}

struct Setup
{
    LinearServices services;
    CWnd parent;
    std::unique_ptr<Project> project;
    std::unique_ptr<CMapControl> map;

    Setup()
    {
        BenchDeviceRoot("mapcontrol");
        static CWinApp* app = new CWinApp(L"Orva Field");
        (void)app;
        AfxSetScreenSize(480, 640);
        RegisterProgramResources();
        SetFoundationServices(&services);
        parent.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr);
        project = std::make_unique<Project>();
        Fill(*project, 1000);
        GetMapApp().activeDocument = [this] { return &project->doc; };
        GetMapApp().isProjectOpen = [] { return true; };
        map = std::make_unique<CMapControl>();
        map->Create(WS_VISIBLE, CRect(0, 0, 480, 640), &parent, 100);
        map->Invalidate(FALSE);
        map->UpdateWindow(); // the off-screen picture, the table, zoom to everything
    }
    void ShowFull() { map->GetTransformer().Reset(map->GetClientRectangle(), 0, kExtent, kExtent, 0); }
    // A window of 1 % of the area (a tenth of the width and height) in the middle.
    void ShowOnePercent() { map->GetTransformer().Reset(map->GetClientRectangle(), 4500, 5500, 5500, 4500); }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void Render(benchmark::State& state, bool full, bool labels)
{
    Setup& s = TheSetup();
    full ? s.ShowFull() : s.ShowOnePercent();
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bPointNames = options.m_bPointNumbers = labels ? 1 : 0;
    CDC* dc = s.map->GetOffscreenDC();
    for (auto _ : state)
    {
        dc->PatBlt(0, 0, 480, 640, WHITENESS);
        s.map->RenderLoggedData(dc, s.map->GetTransformer(), s.map->GetClientRectangle());
        benchmark::ClobberMemory();
    }
    state.counters["points"] = CMapControl::GetLoggedPointCount();
}

void BM_RenderFull(benchmark::State& state)
{
    Render(state, true, false);
}
void BM_RenderFullLabels(benchmark::State& state)
{
    Render(state, true, true);
}
void BM_RenderOnePercent(benchmark::State& state)
{
    Render(state, false, false);
}
void BM_RenderOnePercentLabels(benchmark::State& state)
{
    Render(state, false, true);
}

// The floor: every feature's polyline converted to pixels and drawn with the stock black pen.
void Floor(benchmark::State& state, bool full)
{
    Setup& s = TheSetup();
    full ? s.ShowFull() : s.ShowOnePercent();
    const CTransformer& t = s.map->GetTransformer();
    CDC* dc = s.map->GetOffscreenDC();
    std::vector<POINT> points(kPointsPerFeature + 1);
    dc->SelectStockObject(BLACK_PEN);
    for (auto _ : state)
    {
        dc->PatBlt(0, 0, 480, 640, WHITENESS);
        for (const auto& line : s.project->lines)
        {
            const int n = t.WorldToDevice(line.data(), static_cast<int>(line.size()), points.data());
            dc->Polyline(points.data(), n);
        }
        benchmark::ClobberMemory();
    }
}

void BM_FloorFull(benchmark::State& state)
{
    Floor(state, true);
}
void BM_FloorOnePercent(benchmark::State& state)
{
    Floor(state, false);
}

// The rebuild of the drawing-entry table from the document: state.range(0) points, in a project
// made for the run, so that every size has its records laid out alike.
void BM_Rebuild(benchmark::State& state)
{
    Setup& s = TheSetup();
    Project project;
    Fill(project, static_cast<int>(state.range(0) / kPointsPerFeature));
    GetMapApp().activeDocument = [&project] { return &project.doc; };
    for (auto _ : state)
        s.map->Reinitialise(true);
    state.counters["points"] = CMapControl::GetLoggedPointCount();
    state.counters["ns_per_point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    GetMapApp().activeDocument = [&s] { return &s.project->doc; };
    s.map->Reinitialise(true);
}
// Its floor: the same walk over the document's features and their point lists, each point's
// coordinates converted and appended to one array, and nothing else.
void BM_RebuildFloor(benchmark::State& state)
{
    Project project;
    Fill(project, static_cast<int>(state.range(0) / kPointsPerFeature));
    LinearServices services;
    std::vector<CPoint2D> out;
    for (auto _ : state)
    {
        out.clear();
        out.reserve(static_cast<size_t>(state.range(0)));
        for (auto& [id, feature] : project.doc.m_Features)
            for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
            {
                const CUdfPointRecord* p = feature->m_Points.GetNext(pos);
                double x, y, z;
                services.LatLonToGrid(p->m_dLatitude, p->m_dLongitude, p->m_dHeight, x, y, z);
                out.emplace_back(x, y);
            }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_point"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_FloorFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFullLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOnePercentLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildFloor)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
