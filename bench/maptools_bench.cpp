// The buffer engine and grid counting against GEOS (through GDAL's OGR geometry API) on the same
// inputs in the same run: a noisy 20,000-vertex track buffered on both sides (and 80,000 to see
// how the time grows), a noisy 10,000-vertex polygon moved in and out, the merge of two
// overlapping 10,000-vertex polygons, and a cell count of about 5,000 cells over a 5,000-vertex
// area beside GEOS prepared point-in-polygon on the same corners and centres. The counters give
// the rings each side returns.
#include "maptools/CBufferEngine.h"
#include "maptools/CGridGenerator.h"

#include <benchmark/benchmark.h>

#ifdef ORVA_HAVE_GDAL
#include <ogr_api.h>
#include <ogr_geometry.h>
#endif

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
using Pts = std::vector<CPoint2D>;

// A walk of 2 m steps whose heading wanders, with half a metre of jitter on every fix.
Pts NoisyTrack(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> turn(0.0, 0.25), jitter(0.0, 0.5);
    Pts pts;
    double x = 500000, y = 4500000, heading = 0;
    for (int i = 0; i < n; ++i)
    {
        heading += turn(rng);
        x += 2 * std::cos(heading);
        y += 2 * std::sin(heading);
        pts.emplace_back(x + jitter(rng), y + jitter(rng));
    }
    return pts;
}

// A closed outline around a circle with a noisy radius.
Pts NoisyPolygon(int n, double radius, double cx, double cy, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-0.02 * radius, 0.02 * radius);
    Pts pts;
    for (int i = 0; i < n; ++i)
    {
        const double a = 2 * M_PI * i / n;
        const double r = radius + noise(rng);
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    pts.push_back(pts.front());
    return pts;
}

int TakeRings(CBufferEngine& e)
{
    int rings = 0, count = 0;
    while (CPoint2D* p = e.TakeNextRing(count))
    {
        ++rings;
        delete[] p;
    }
    return rings;
}

const Pts& Track(int n)
{
    static std::vector<std::pair<int, Pts>> cache;
    for (auto& [k, v] : cache)
        if (k == n)
            return v;
    cache.emplace_back(n, NoisyTrack(n, 7));
    return cache.back().second;
}

const Pts& PolyA()
{
    static const Pts p = NoisyPolygon(10000, 1000, 500000, 4500000, 11);
    return p;
}

const Pts& PolyB()
{
    static const Pts p = NoisyPolygon(10000, 1000, 500800, 4500300, 13);
    return p;
}

const double kTrackDistance = 10;
const double kPolygonDistance = 15;

void BM_BufferTrackBothSides(benchmark::State& state)
{
    const Pts& track = Track(static_cast<int>(state.range(0)));
    int rings = 0;
    for (auto _ : state)
    {
        CBufferEngine e;
        e.BufferLine(track.data(), static_cast<int>(track.size()), kTrackDistance, kTrackDistance / 2, 0);
        rings = TakeRings(e);
    }
    state.counters["rings"] = rings;
}
BENCHMARK(BM_BufferTrackBothSides)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_BufferPolygon(benchmark::State& state)
{
    const Pts& poly = PolyA();
    const int side = static_cast<int>(state.range(0));
    int rings = 0;
    for (auto _ : state)
    {
        CBufferEngine e;
        e.BufferArea(poly.data(), static_cast<int>(poly.size()), kPolygonDistance, kPolygonDistance / 2, side);
        rings = TakeRings(e);
    }
    state.counters["rings"] = rings;
    state.SetLabel(side == 1 ? "inside" : "outside");
}
BENCHMARK(BM_BufferPolygon)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_MergeAreas(benchmark::State& state)
{
    const Pts& a = PolyA();
    const Pts& b = PolyB();
    int rings = 0;
    for (auto _ : state)
    {
        CBufferEngine e;
        e.MergeAreas(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        rings = TakeRings(e);
    }
    state.counters["rings"] = rings;
}
BENCHMARK(BM_MergeAreas)->Unit(benchmark::kMillisecond);

// The grid: 5,000-vertex area of radius 1000 m, 25 m cells, counted by centre.
const Pts& GridArea()
{
    static const Pts p = NoisyPolygon(5000, 1000, 500000, 4500000, 17);
    return p;
}
const double kCell = 25;

void BM_GridCount(benchmark::State& state)
{
    CPolyline outline;
    outline.SetPoints(static_cast<int>(GridArea().size()), GridArea().data());
    std::vector<CPolyline> rings{outline};
    CGridHooks hooks;
    hooks.confirm = [](int) { return true; };
    CGridGenerator gen(hooks);
    int count = 0;
    for (auto _ : state)
        gen.CountSquareCells(count, rings, outline, CPoint2D(500000, 4500000), 0, kCell, kCell, 0, false);
    state.counters["cells"] = count;
}
BENCHMARK(BM_GridCount)->Unit(benchmark::kMillisecond);

#ifdef ORVA_HAVE_GDAL
std::unique_ptr<OGRGeometry> Line(const Pts& pts)
{
    auto l = std::make_unique<OGRLineString>();
    for (const CPoint2D& p : pts)
        l->addPoint(p.x, p.y);
    return l;
}

std::unique_ptr<OGRGeometry> Poly(const Pts& pts)
{
    auto ring = new OGRLinearRing();
    for (const CPoint2D& p : pts)
        ring->addPoint(p.x, p.y);
    auto poly = std::make_unique<OGRPolygon>();
    poly->addRingDirectly(ring);
    return poly;
}

int GeosRings(const OGRGeometry* g)
{
    if (!g)
        return 0;
    if (auto* p = dynamic_cast<const OGRPolygon*>(g))
        return 1 + p->getNumInteriorRings();
    int n = 0;
    if (auto* c = dynamic_cast<const OGRGeometryCollection*>(g))
        for (int i = 0; i < c->getNumGeometries(); ++i)
            n += GeosRings(c->getGeometryRef(i));
    return n;
}

void BM_GeosBufferTrackBothSides(benchmark::State& state)
{
    auto line = Line(Track(static_cast<int>(state.range(0))));
    int rings = 0;
    for (auto _ : state)
    {
        std::unique_ptr<OGRGeometry> b(line->Buffer(kTrackDistance, 8));
        rings = GeosRings(b.get());
    }
    state.counters["rings"] = rings;
}
BENCHMARK(BM_GeosBufferTrackBothSides)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_GeosBufferPolygon(benchmark::State& state)
{
    auto poly = Poly(PolyA());
    const int side = static_cast<int>(state.range(0));
    int rings = 0;
    for (auto _ : state)
    {
        std::unique_ptr<OGRGeometry> b(poly->Buffer(side == 1 ? -kPolygonDistance : kPolygonDistance, 8));
        rings = GeosRings(b.get());
    }
    state.counters["rings"] = rings;
    state.SetLabel(side == 1 ? "inside" : "outside");
}
BENCHMARK(BM_GeosBufferPolygon)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_GeosUnion(benchmark::State& state)
{
    auto a = Poly(PolyA());
    auto b = Poly(PolyB());
    int rings = 0;
    for (auto _ : state)
    {
        std::unique_ptr<OGRGeometry> u(a->Union(b.get()));
        rings = GeosRings(u.get());
    }
    state.counters["rings"] = rings;
}
BENCHMARK(BM_GeosUnion)->Unit(benchmark::kMillisecond);

// The same cells as BM_GridCount (the lattice through the alignment point, 25 m, spanning the
// area's box enlarged by a cell): four corners and the centre of each tested with a prepared
// GEOS polygon.
void BM_GeosPreparedGridCount(benchmark::State& state)
{
    auto poly = Poly(GridArea());
    OGRPreparedGeometryH prepared = OGRCreatePreparedGeometry(OGRGeometry::ToHandle(poly.get()));
    OGREnvelope env;
    poly->getEnvelope(&env);
    const double x0 = std::floor((env.MinX - 500000) / kCell) * kCell + 500000 - kCell;
    const double y0 = std::floor((env.MinY - 4500000) / kCell) * kCell + 4500000 - kCell;
    const int nx = static_cast<int>((env.MaxX - x0) / kCell) + 2, ny = static_cast<int>((env.MaxY - y0) / kCell) + 2;
    int count = 0;
    for (auto _ : state)
    {
        count = 0;
        OGRPoint pt;
        auto inside = [&](double x, double y) {
            pt.setX(x);
            pt.setY(y);
            return OGRPreparedGeometryContains(prepared, OGRGeometry::ToHandle(&pt)) != 0;
        };
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nx; ++j)
            {
                const double x = x0 + j * kCell, y = y0 + i * kCell;
                const bool any = inside(x, y) | inside(x + kCell, y) | inside(x, y + kCell) | inside(x + kCell, y + kCell);
                if (any && inside(x + kCell / 2, y + kCell / 2))
                    ++count;
            }
    }
    OGRDestroyPreparedGeometry(prepared);
    state.counters["cells"] = count;
}
BENCHMARK(BM_GeosPreparedGridCount)->Unit(benchmark::kMillisecond);
#endif
} // namespace

BENCHMARK_MAIN();
