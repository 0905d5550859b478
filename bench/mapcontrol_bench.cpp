// Drawing the logged data of a project of 100,000 points in 1,000 line and area features (500 of
// each, 100 points each, spread over 10 km x 10 km) into the map's 480 x 640 off-screen picture:
// at full extent and zoomed to 1 % of its area (the segment boxes cull what is off the view),
// with point labels (names and numbers) on and off. Beside it, on the same run, the floor: the
// same polylines converted to pixels and drawn straight onto the window layer's raster, with no
// symbology, labels or drawing-entry table; for labels, the same strings drawn by cairo from a
// cached font, and the bare writing of their pixels. Also the rebuild of the drawing-entry table
// (Reinitialise) at 10,000, 30,000 and 100,000 points, which must grow linearly, beside the plain
// walk over the same point lists.
#include "BenchRoot.h"

#include "foundation/FoundationServices.h"
#include "foundation/tests/TestFoundationServices.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMapGrid.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/OrvaResources.h"
#include "ui/WinApp.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double kScale = 10000.0;
constexpr int kPointsPerFeature = 100;
constexpr double kExtent = 10000.0;

// Grid X, Y = longitude, latitude x 10,000.
class LinearServices : public CTestFoundationServices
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
        auto* feature = MakeUdfRecord<CUdfFeatureRecord>().release();
        feature->SetId(CFeatureId(static_cast<std::uint32_t>(f)));
        feature->m_strName = L"Feature";
        feature->m_nKind = f % 2 ? UDF_KIND_LINE : UDF_KIND_AREA;
        double x = start(random), y = start(random);
        std::vector<CPoint2D> line;
        for (int i = 0; i < kPointsPerFeature; ++i)
        {
            auto* p = MakeUdfRecord<CUdfPointRecord>().release();
            p->SetFeatureId(feature->GetId());
            p->m_nPointId = CPointId(pointId++);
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
    // The full extent with the map's own labels off, under the label floors.
    const CTransformer& ShowFullWithoutLabels()
    {
        ShowFull();
        CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
        options.m_bPointNames = options.m_bPointNumbers = 0;
        return map->GetTransformer();
    }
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

// The label strings as the map writes them (point number and name) at the map's places, as glyph
// runs of the floor's font: beside the symbol, the text's bottom on the symbol's top. The glyphs
// of each string are looked up once, before the run.
std::vector<std::vector<cairo_glyph_t>> LabelRuns(Setup& s, cairo_scaled_font_t* font)
{
    const CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    const CTransformer& t = s.map->GetTransformer();
    const int size = options.GetSize(false);
    cairo_font_extents_t extents;
    cairo_scaled_font_extents(font, &extents);
    std::vector<std::vector<cairo_glyph_t>> runs;
    for (const auto& [id, entry] : CMapControl::GetDrawEntries())
        for (const CDrawPosition& p : entry->m_positions)
        {
            if (!p.m_pPoint)
                continue;
            const CPoint d = t.WorldToDevice(p.m_X, p.m_Y);
            const double x = d.x + size + 4, y = d.y - size - extents.descent;
            std::string text = std::to_string(p.m_pPoint->m_nPointId.Value()) + " ";
            for (int i = 0; i < p.m_pPoint->m_strName.GetLength(); ++i)
                text += static_cast<char>(p.m_pPoint->m_strName[i]); // the names are plain ASCII
            text += " ";
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            std::vector<cairo_glyph_t> run;
            if (cairo_scaled_font_text_to_glyphs(font, x, y, text.c_str(), static_cast<int>(text.size()),
                                                 &glyphs, &count, nullptr, nullptr,
                                                 nullptr) == CAIRO_STATUS_SUCCESS)
                run.assign(glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
            runs.push_back(std::move(run));
        }
    return runs;
}

// The floor's font: DejaVu Sans at the label size, without anti-aliasing, on a context of `raster`.
struct FloorFont
{
    cairo_t* cr;
    cairo_font_options_t* options = cairo_font_options_create();
    explicit FloorFont(cairo_surface_t* raster) : cr(cairo_create(raster))
    {
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, GetMapApp().UdfDisplayOptions().GetLabelSize(false));
        cairo_set_font_options(cr, options);
    }
    ~FloorFont()
    {
        cairo_font_options_destroy(options);
        cairo_destroy(cr);
    }
    cairo_scaled_font_t* Font() const { return cairo_get_scaled_font(cr); }
};

// The floor for labels: the map drawn without labels, then the same label strings shown with
// cairo_show_glyphs from one cached scaled font, at the same places, onto a raster of the same size.
void BM_FloorFullLabels(benchmark::State& state)
{
    Setup& s = TheSetup();
    const CTransformer& t = s.ShowFullWithoutLabels();
    cairo_surface_t* raster = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 480, 640);
    {
        FloorFont font(raster);
        const auto runs = LabelRuns(s, font.Font());
        CDC* dc = s.map->GetOffscreenDC();
        cairo_set_source_rgb(font.cr, 0, 0, 0);
        for (auto _ : state)
        {
            dc->PatBlt(0, 0, 480, 640, WHITENESS);
            s.map->RenderLoggedData(dc, t, s.map->GetClientRectangle());
            for (const auto& run : runs)
                cairo_show_glyphs(font.cr, run.data(), static_cast<int>(run.size()));
            cairo_surface_flush(raster);
            benchmark::ClobberMemory();
        }
        state.counters["labels"] = static_cast<double>(runs.size());
    }
    cairo_surface_destroy(raster);
}

// What any way of drawing these labels must at least do: the map drawn without labels, then the
// pixels of every glyph of every label written straight into a raster of the same size, run by
// run. Each glyph's runs of whole pixels are rendered by cairo once, before the timing, and the
// labels are kept as glyphs at their pixel origins, so that no font, lookup, text or clip work is
// left. The counters say how many runs and pixels the labels paint in one pass.
void BM_FloorFullLabelPixels(benchmark::State& state)
{
    Setup& s = TheSetup();
    const CTransformer& t = s.ShowFullWithoutLabels();
    constexpr int kWidth = 480, kHeight = 640, kCell = 64, kOrigin = 16;
    struct Span
    {
        int dy, x0, x1;
    };
    struct Placed
    {
        int x, y;
        const std::vector<Span>* spans;
    };
    std::map<unsigned long, std::vector<Span>> glyphSpans;
    std::vector<Placed> placed;
    double runs = 0, pixels = 0;
    {
        cairo_surface_t* cell = cairo_image_surface_create(CAIRO_FORMAT_A8, kCell, kCell);
        FloorFont font(cell);
        const int stride = cairo_image_surface_get_stride(cell);
        for (const auto& run : LabelRuns(s, font.Font()))
            for (const cairo_glyph_t& g : run)
            {
                auto [it, made] = glyphSpans.try_emplace(g.index);
                if (made)
                {
                    cairo_set_operator(font.cr, CAIRO_OPERATOR_CLEAR);
                    cairo_paint(font.cr);
                    cairo_set_operator(font.cr, CAIRO_OPERATOR_OVER);
                    const cairo_glyph_t at{g.index, kOrigin, kCell - kOrigin};
                    cairo_show_glyphs(font.cr, &at, 1);
                    cairo_surface_flush(cell);
                    const unsigned char* a = cairo_image_surface_get_data(cell);
                    for (int y = 0; y < kCell; ++y)
                        for (int x = 0; x < kCell;)
                        {
                            while (x < kCell && a[y * stride + x] < 128)
                                ++x;
                            const int x0 = x;
                            while (x < kCell && a[y * stride + x] >= 128)
                                ++x;
                            if (x > x0)
                                it->second.push_back(Span{y - (kCell - kOrigin), x0 - kOrigin, x - kOrigin});
                        }
                }
                const Placed p{static_cast<int>(std::lround(g.x)), static_cast<int>(std::lround(g.y)),
                               &it->second};
                // Glyphs that reach beyond the raster are left out rather than clipped.
                if (p.x - kOrigin < 0 || p.x + kCell - kOrigin > kWidth || p.y - (kCell - kOrigin) < 0 ||
                    p.y + kOrigin > kHeight)
                    continue;
                placed.push_back(p);
                runs += static_cast<double>(p.spans->size());
                for (const Span& span : *p.spans)
                    pixels += span.x1 - span.x0;
            }
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    CDC* dc = s.map->GetOffscreenDC();
    for (auto _ : state)
    {
        dc->PatBlt(0, 0, kWidth, kHeight, WHITENESS);
        s.map->RenderLoggedData(dc, t, s.map->GetClientRectangle());
        for (const Placed& p : placed)
            for (const Span& span : *p.spans)
            {
                std::uint32_t* row = out.data() + static_cast<std::ptrdiff_t>(p.y + span.dy) * kWidth + p.x;
                for (int x = span.x0; x < span.x1; ++x)
                    row[x] = 0x102030u;
            }
        benchmark::ClobberMemory();
    }
    state.counters["runs"] = runs;
    state.counters["pixels"] = pixels;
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
// A tap's hit test on the full view of the 100,000-point project: the nearest position within the
// pick square and, when none is there, the feature whose outline passes near (as the stylus's
// position pick does). Taps at fixed random places, half of them on empty map.
std::vector<CPoint> TapPoints()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 479), y(0, 639);
    std::vector<CPoint> taps;
    for (int i = 0; i < 64; ++i)
        taps.emplace_back(x(random), y(random));
    return taps;
}

void BM_TapHitTest(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.ShowFull();
    const std::vector<CPoint> taps = TapPoints();
    size_t i = 0, found = 0;
    for (auto _ : state)
    {
        const CPoint& tap = taps[i++ % taps.size()];
        const CDrawPosition* hit = s.map->FindNearestPosition(tap, nullptr);
        if (!hit)
            benchmark::DoNotOptimize(s.map->FindFeatureNearLine(tap));
        found += hit != nullptr;
    }
    state.counters["positions_hit"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

// The nearest logged position to a vertex being snapped, within 20 pixels.
void BM_NearestLogged(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.ShowFull();
    const std::vector<CPoint> taps = TapPoints();
    const double tolerance = 20 * s.map->GetPixelSize();
    size_t i = 0;
    for (auto _ : state)
    {
        const CPoint2D at = s.map->GetTransformer().DeviceToWorld(taps[i++ % taps.size()]);
        benchmark::DoNotOptimize(s.map->FindNearestLogged(at, tolerance, false, true, true));
    }
}

// The floor without an index: one linear pass over all drawn positions, a squared distance each.
void BM_LinearPassFloor(benchmark::State& state)
{
    TheSetup(); // the drawing entries of the project
    std::vector<CPoint2D> positions;
    for (const auto& [id, entry] : CMapControl::GetDrawEntries())
        for (const CDrawPosition& p : entry->m_positions)
            positions.emplace_back(p.m_X, p.m_Y);
    const CPoint2D at(5000, 5000);
    for (auto _ : state)
    {
        double best = 1e300;
        const CPoint2D* nearest = nullptr;
        for (const CPoint2D& p : positions)
        {
            const double d = (p.x - at.x) * (p.x - at.x) + (p.y - at.y) * (p.y - at.y);
            if (d < best)
            {
                best = d;
                nearest = &p;
            }
        }
        benchmark::DoNotOptimize(nearest);
    }
    state.counters["positions"] = static_cast<double>(positions.size());
}

// Dragging a logged line of 1,000, 2,000 and 4,000 vertices by its first point with "move vertex"
// off: every point is relocated (here in memory, with the update hints the program's relocation
// raises), and the map follows through its hints; the time must grow linearly with the vertices.
// Beside it the floor: the same coordinates shifted once.
void BM_DragLine(benchmark::State& state)
{
    Setup& s = TheSetup();
    s.ShowFull();
    Project project;
    auto* line = MakeUdfRecord<CUdfFeatureRecord>().release();
    line->SetId(CFeatureId(1));
    line->m_nKind = UDF_KIND_LINE;
    const int vertices = static_cast<int>(state.range(0));
    for (int i = 0; i < vertices; ++i)
    {
        auto* p = MakeUdfRecord<CUdfPointRecord>().release();
        p->SetFeatureId(CFeatureId(1));
        p->m_nPointId = CPointId(static_cast<std::uint32_t>(i + 1));
        p->m_dLatitude = (4000.0 + i * 2.0) / kScale;
        p->m_dLongitude = 5000.0 / kScale;
        line->m_Points.AddTail(p);
    }
    project.doc.m_Features[CFeatureId(1)] = line;
    CMapApp& app = GetMapApp();
    app.activeDocument = [&project] { return &project.doc; };
    app.Settings().m_EditMovesVertex = false;
    app.relocatePoint = [&project](CUdfPointRecord* p, double lat, double lon, double h)
    {
        p->m_dLatitude = lat;
        p->m_dLongitude = lon;
        p->m_dHeight = h;
        CUdfFeatureRecord* f = project.doc.FindFeature(p->GetFeatureId());
        project.doc.UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(f));
        project.doc.UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(f));
        return true;
    };
    s.map->Reinitialise(true);
    s.map->SetBasemapEditMode(true);
    int direction = 1;
    for (auto _ : state)
    {
        CUdfPointRecord* first = line->m_Points.GetHead();
        s.map->SetSelection(CGeoPosition::FromPointRecord(first));
        const CPoint from = s.map->WorldToDevice(first->m_dLongitude * kScale, first->m_dLatitude * kScale);
        const CPoint to(from.x + 40 * direction, from.y);
        s.map->OnLButtonDown(MK_LBUTTON, from);
        s.map->OnMouseMove(MK_LBUTTON, CPoint(from.x + 20 * direction, from.y));
        s.map->OnMouseMove(MK_LBUTTON, to);
        s.map->OnLButtonUp(0, to);
        direction = -direction;
    }
    s.map->SetBasemapEditMode(false);
    app.relocatePoint = nullptr;
    app.Settings().m_EditMovesVertex = true;
    app.activeDocument = [&s] { return &s.project->doc; };
    s.map->Reinitialise(true);
}

void BM_DragLineFloor(benchmark::State& state)
{
    std::vector<CPoint2D> points(static_cast<size_t>(state.range(0)), CPoint2D(5000, 4000));
    double d = 1.0;
    for (auto _ : state)
    {
        for (CPoint2D& p : points)
            p = CPoint2D(p.x + d, p.y);
        d = -d;
        benchmark::DoNotOptimize(points.data());
    }
}
// One pass of the map grid over the 480 x 640 picture at its densest profile setting (1,400 lines
// across the window, spacing mode 2): as crosses at every crossing, and beside it as lines.
void Grid(benchmark::State& state, int style)
{
    Setup& s = TheSetup();
    s.ShowFull();
    CMapGrid grid;
    grid.m_bShow = true;
    grid.m_nSpacingMode = 2;
    grid.m_nLineCount = 1400;
    grid.m_nStyle = style;
    grid.m_color = RGB(128, 128, 128);
    CDC* dc = s.map->GetOffscreenDC();
    const CRect client = s.map->GetClientRectangle();
    for (auto _ : state)
    {
        dc->PatBlt(0, 0, 480, 640, WHITENESS);
        grid.Draw(dc, s.map->GetTransformer(), client);
        benchmark::ClobberMemory();
    }
    if (!grid.IsSpacingShown())
        state.SkipWithError("the grid was not drawn");
}

void BM_GridCrosses(benchmark::State& state)
{
    Grid(state, 0);
}
void BM_GridLines(benchmark::State& state)
{
    Grid(state, 1);
}
} // namespace

BENCHMARK(BM_GridLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridCrosses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestLogged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearPassFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragLine)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragLineFloor)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFullLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFullLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorFullLabelPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOnePercent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOnePercentLabels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rebuild)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildFloor)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
