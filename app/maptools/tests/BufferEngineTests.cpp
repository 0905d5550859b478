// The buffer, split and merge engine against GEOS (through GDAL's OGR geometry API): areas,
// shapes (symmetric difference), validity of every ring and the result codes.
#include "maptools/AreaRings.h"
#include "maptools/CBufferEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#ifdef ORVA_HAVE_GDAL
#include <ogr_geometry.h>
#include <numbers>
#endif

namespace
{
using Pts = std::vector<CPoint2D>;

std::vector<Pts> TakeAll(CBufferEngine& e)
{
    std::vector<Pts> rings;
    int count = 0;
    while (CPoint2D* p = e.TakeNextRing(count))
    {
        rings.emplace_back(p, p + count);
        delete[] p;
    }
    return rings;
}

double SignedArea(const Pts& r)
{
    double a = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
        a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
    return a / 2;
}

Pts Square(double x0, double y0, double s, bool ccw = true)
{
    Pts p{{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}, {x0, y0}};
    if (!ccw)
        std::reverse(p.begin(), p.end());
    return p;
}
} // namespace

TEST(BufferEngine, ResultCodes)
{
    const Pts line{{0, 0}, {10, 0}};
    const Pts sq = Square(0, 0, 10);
    {
        CBufferEngine e;
        EXPECT_EQ(e.BufferPoint(1, 1, 0.00005, 0), 1);
        EXPECT_EQ(e.BufferLine(line.data(), 2, 0.00005, 0, 0), 1);
        EXPECT_EQ(e.BufferArea(sq.data(), 5, 0.00005, 0, 0), 1);
        EXPECT_EQ(e.GetRingCount(), 0);
    }
    {
        CBufferEngine e;
        const Pts three{{0, 0}, {10, 0}, {0, 0}};
        EXPECT_EQ(e.BufferArea(three.data(), 3, 1, 0, 0), 0);
        Pts open = sq;
        open.back().x += 0.001;
        EXPECT_EQ(e.BufferArea(open.data(), 5, 1, 0, 0), 0);
        // Moved inwards by more than half its width, a square vanishes.
        EXPECT_EQ(e.BufferArea(sq.data(), 5, 6, 3, 1), 3);
        EXPECT_EQ(e.GetRingCount(), 0);
    }
    {
        CBufferEngine e;
        EXPECT_EQ(e.BufferPoint(1, 1, 2, 0), 4);
        EXPECT_EQ(e.GetRingCount(), 1);
        EXPECT_EQ(e.BufferLine(line.data(), 2, 1, 0.5, 1), 4);
        EXPECT_EQ(e.BufferArea(sq.data(), 5, 1, 0.5, 1), 4);
        EXPECT_EQ(e.GetRingCount(), 3);
        TakeAll(e);
        EXPECT_EQ(e.GetRingCount(), 0);
        int count = -1;
        EXPECT_EQ(e.TakeNextRing(count), nullptr);
    }
}

TEST(BufferEngine, TangentPiecesAreShorterThanTheArcPieceAndSmallTurnsAreMitred)
{
    // A straight two-point line on both sides: two straight sides and two half circles.
    CBufferEngine e;
    const Pts line{{0, 0}, {100, 0}};
    ASSERT_EQ(e.BufferLine(line.data(), 2, 10, 0, 0), 4);
    auto rings = TakeAll(e);
    ASSERT_EQ(rings.size(), 1u);
    const Pts& r = rings[0];
    int longSides = 0;
    for (size_t i = 0; i + 1 < r.size(); ++i)
    {
        const double len = r[i].GetDistance(r[i + 1]);
        if (len > 50)
            ++longSides;
        else
            EXPECT_LT(len, 5.0 + 1e-9);
        // Every vertex lies at least d from the line (the pieces are tangent from outside).
        const double dist = r[i].x < 0 ? r[i].GetDistance(CPoint2D(0, 0))
                                       : (r[i].x > 100 ? r[i].GetDistance(CPoint2D(100, 0)) : std::fabs(r[i].y));
        EXPECT_GE(dist, 10 - 1e-9);
    }
    EXPECT_EQ(longSides, 2);

    // A 30 degree turn on the outer side gets one miter corner at the offsets' crossing.
    CBufferEngine m;
    const double a = 30 * std::numbers::pi / 180;
    const Pts bend{{0, 0}, {100, 0}, {100 + 100 * std::cos(a), -100 * std::sin(a)}};
    ASSERT_EQ(m.BufferLine(bend.data(), 3, 10, 5, 1), 4);
    auto mr = TakeAll(m);
    ASSERT_EQ(mr.size(), 1u);
    const double miterDist = 10 / std::cos(a / 2);
    bool found = false;
    for (const CPoint2D& p : mr[0])
        found = found || std::fabs(p.GetDistance(CPoint2D(100, 0)) - miterDist) < 1e-6;
    EXPECT_TRUE(found);

    // A square moved inwards keeps sharp corners: exactly the smaller square.
    CBufferEngine in;
    const Pts sq = Square(0, 0, 100);
    ASSERT_EQ(in.BufferArea(sq.data(), 5, 5, 2.5, 1), 4);
    auto ir = TakeAll(in);
    ASSERT_EQ(ir.size(), 1u);
    EXPECT_NEAR(std::fabs(SignedArea(ir[0])), 90.0 * 90.0, 1e-6);
}

TEST(BufferEngine, OneSidedLineBuffersLieOnTheirSide)
{
    // Between the line and its offset, with a quarter circle beyond each end: L d + pi d^2 / 2,
    // worked out by hand, plus at most the tangent pieces' excess (4 % of the quarter circles).
    const Pts line{{0, 0}, {100, 0}};
    for (int side : {1, -1})
    {
        CBufferEngine e;
        ASSERT_EQ(e.BufferLine(line.data(), 2, 10, 5, side), 4);
        auto rings = TakeAll(e);
        ASSERT_EQ(rings.size(), 1u);
        const double exact = 100 * 10 + std::numbers::pi * 100 / 2;
        const double area = std::fabs(SignedArea(rings[0]));
        EXPECT_GE(area, exact - 1e-9);
        EXPECT_LE(area, exact + 0.04 * std::numbers::pi * 100 / 2);
        for (const CPoint2D& p : rings[0])
            EXPECT_GE(side * p.y, -1e-9);
    }
}

TEST(BufferEngine, DegenerateInputNeitherCrashesNorHangs)
{
    const double nan = std::nan("");
    CBufferEngine e;
    const Pts withNan{{0, 0}, {nan, 5}, {10, 0}, {10, 0}, {10, 0}, {20, 0}};
    EXPECT_EQ(e.BufferLine(withNan.data(), 6, 2, 1, 0), 4);
    const Pts same{{5, 5}, {5, 5}, {5, 5}};
    EXPECT_EQ(e.BufferLine(same.data(), 3, 2, 1, 0), 4);
    EXPECT_EQ(e.BufferLine(same.data(), 3, 2, 1, 1), 3);
    const Pts flat{{0, 0}, {10, 0}, {20, 0}, {10, 0}, {0, 0}};
    e.BufferArea(flat.data(), 5, 2, 1, 0);
    const Pts zeroSeg{{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 0}};
    e.BufferArea(zeroSeg.data(), 6, 1, 0.5, 0);
    const Pts allNan{{nan, nan}, {nan, nan}, {nan, nan}, {nan, nan}};
    EXPECT_EQ(e.BufferArea(allNan.data(), 4, 1, 0.5, 0), 0);
    EXPECT_EQ(e.BufferPoint(nan, 1, 2, 1), 0);
    const Pts huge{{0, 0}, {1e300, 1e300}, {-1e300, 5}};
    e.BufferLine(huge.data(), 3, 2, 1, 0);
    e.SplitArea(Square(0, 0, 1e300).data(), 5, huge.data(), 3);
    TakeAll(e);
}

TEST(SplitAndMerge, ResultCodesAndTheSingleCrossingFault)
{
    const Pts sq = Square(0, 0, 10);
    CBufferEngine e;
    const Pts inside{{2, 2}, {8, 8}};
    EXPECT_EQ(e.SplitArea(sq.data(), 5, inside.data(), 2), 2);
    const Pts three{{0, 0}, {10, 0}, {0, 0}};
    EXPECT_EQ(e.SplitArea(three.data(), 3, inside.data(), 2), 0);
    // Crossing the boundary once and ending inside divides nothing: no unclosed "piece" comes back.
    const Pts once{{5, -5}, {5, 5}};
    EXPECT_EQ(e.SplitArea(sq.data(), 5, once.data(), 2), 3);
    EXPECT_EQ(e.GetRingCount(), 0);
    const Pts across{{5, -5}, {5, 15}};
    EXPECT_EQ(e.SplitArea(sq.data(), 5, across.data(), 2), 4);
    auto rings = TakeAll(e);
    ASSERT_EQ(rings.size(), 2u);
    for (const Pts& r : rings)
    {
        EXPECT_TRUE(r.front() == r.back());
        EXPECT_NEAR(std::fabs(SignedArea(r)), 50, 1e-9);
    }

    CBufferEngine m;
    EXPECT_EQ(m.MergeAreas(sq.data(), 5, Square(20, 20, 5).data(), 5), 2);
    EXPECT_EQ(m.MergeAreas(sq.data(), 5, Square(2, 2, 5).data(), 5), 2);
    EXPECT_EQ(m.MergeAreas(sq.data(), 4, Square(5, 5, 10).data(), 5), 0);
    // Two squares overlapping at a corner merge into one eight-sided outline, drawn either way.
    for (bool ccw : {true, false})
    {
        CBufferEngine mm;
        const Pts b = Square(5, 5, 10, ccw);
        ASSERT_EQ(mm.MergeAreas(sq.data(), 5, b.data(), 5), 4);
        auto mr = TakeAll(mm);
        ASSERT_EQ(mr.size(), 1u);
        EXPECT_EQ(mr[0].size(), 9u);
        EXPECT_NEAR(std::fabs(SignedArea(mr[0])), 175, 1e-9);
    }
}

TEST(SplitAndMerge, MergeOutlinesForPolylineCallers)
{
    CPolyline a, b;
    for (const CPoint2D& p : Square(0, 0, 10))
        a.AddPoint(p);
    for (const CPoint2D& p : Square(5, 5, 10))
        b.AddPoint(p);
    std::vector<CPolyline> rings;
    ASSERT_EQ(MergeOutlines(a, b, rings), 4);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_TRUE(rings[0].IsClosed());
    EXPECT_NEAR(rings[0].GetArea(), 175, 1e-9);
    rings.clear();
    EXPECT_EQ(MergeOutlines(a, CPolyline(), rings), 0);
    EXPECT_TRUE(rings.empty());
}

#ifdef ORVA_HAVE_GDAL
namespace
{
std::unique_ptr<OGRGeometry> Poly(const Pts& r)
{
    auto ring = std::make_unique<OGRLinearRing>();
    for (const CPoint2D& p : r)
        ring->addPoint(p.x, p.y);
    ring->closeRings();
    auto poly = std::make_unique<OGRPolygon>();
    poly->addRingDirectly(ring.release());
    return poly;
}

std::unique_ptr<OGRGeometry> Line(const Pts& r)
{
    auto l = std::make_unique<OGRLineString>();
    for (const CPoint2D& p : r)
        l->addPoint(p.x, p.y);
    return l;
}

double Area(const OGRGeometry* g)
{
    if (!g)
        return 0;
    if (auto* s = dynamic_cast<const OGRSurface*>(g))
        return s->get_Area();
    if (auto* m = dynamic_cast<const OGRMultiSurface*>(g))
        return m->get_Area();
    if (auto* c = dynamic_cast<const OGRGeometryCollection*>(g))
        return c->get_Area();
    return 0;
}

// The region that the rings describe: counter-clockwise rings add, clockwise rings (holes) cut.
// Every ring must be closed and simple.
std::unique_ptr<OGRGeometry> Region(const std::vector<Pts>& rings, bool clockwiseOuter = false)
{
    std::unique_ptr<OGRGeometry> region;
    std::vector<const Pts*> holes;
    for (const Pts& r : rings)
    {
        EXPECT_GE(r.size(), 4u);
        EXPECT_TRUE(r.front() == r.back());
        auto p = Poly(r);
        EXPECT_TRUE(p->IsValid()) << "ring of " << r.size() << " points is not simple";
        const bool outer = (SignedArea(r) > 0) != clockwiseOuter;
        if (!outer)
        {
            holes.push_back(&r);
            continue;
        }
        region = region ? std::unique_ptr<OGRGeometry>(region->Union(p.get())) : std::move(p);
    }
    for (const Pts* h : holes)
        if (region)
            region.reset(region->Difference(Poly(*h).get()));
    return region;
}

struct BufferCase
{
    const char* name;
    int kind; // 0 point, 1 line, 2 area
    Pts pts;
    double d;
    int side;          // line: 0 both; area: 1 inside, 0 outside
    double turning;    // total turning of the source in radians, for the arc allowance
    size_t rings;      // expected number of rings
};

std::vector<BufferCase> BufferCases()
{
    // A dumbbell: two 40 x 40 squares joined by a neck 4 wide and 20 long.
    const Pts dumbbell{{0, 0},   {40, 0},  {40, 18}, {60, 18}, {60, 0},  {100, 0}, {100, 40},
                       {60, 40}, {60, 22}, {40, 22}, {40, 40}, {0, 40},  {0, 0}};
    const Pts concave{{0, 0}, {60, 0}, {60, 60}, {40, 60}, {40, 20}, {20, 20}, {20, 60}, {0, 60}, {0, 0}};
    return {
        {"point", 0, {{3, 4}}, 10, 0, 2 * std::numbers::pi, 1},
        {"straight line", 1, {{0, 0}, {100, 0}}, 5, 0, 2 * std::numbers::pi, 1},
        {"zig-zag line",
         1,
         {{0, 0}, {20, 10}, {40, 0}, {60, 10}, {80, 0}},
         4,
         0,
         2 * std::numbers::pi + 4 * 0.93,
         1},
        {"self-crossing line with a hole",
         1,
         {{0, 0}, {50, 0}, {50, 30}, {20, 30}, {20, -20}},
         3,
         0,
         5 * std::numbers::pi,
         2},
        {"narrow U-turn", 1, {{0, 0}, {100, 0}, {100, 2}, {0, 2}}, 3, 0, 4 * std::numbers::pi, 1},
        {"distance at the tolerance", 1, {{0, 0}, {10, 0}}, 0.0001, 0, 2 * std::numbers::pi, 1},
        {"distance just above the tolerance",
         1,
         {{0, 0}, {10, 0}, {10, 10}},
         0.0002,
         0,
         3 * std::numbers::pi,
         1},
        {"convex polygon outside", 2, Square(0, 0, 100), 5, 0, 2 * std::numbers::pi, 1},
        {"convex polygon inside", 2, Square(0, 0, 100), 5, 1, 0, 1},
        {"concave polygon outside", 2, concave, 3, 0, 4 * std::numbers::pi, 1},
        {"concave polygon inside", 2, concave, 3, 1, 2 * std::numbers::pi, 1},
        {"narrow neck outside", 2, dumbbell, 3, 0, 4 * std::numbers::pi, 1},
        {"narrow neck inside splits in two", 2, dumbbell, 3, 1, 2 * std::numbers::pi, 2},
        {"narrow neck inside, clockwise", 2, Pts(dumbbell.rbegin(), dumbbell.rend()), 1.5, 1,
         2 * std::numbers::pi, 1},
    };
}
} // namespace

TEST(BufferEngineGeos, AreasShapesAndValidityMatchGeos)
{
    for (const BufferCase& c : BufferCases())
    {
        CBufferEngine e;
        int code = 0;
        std::unique_ptr<OGRGeometry> geos;
        if (c.kind == 0)
        {
            code = e.BufferPoint(c.pts[0].x, c.pts[0].y, c.d, c.d / 2);
            OGRPoint pt(c.pts[0].x, c.pts[0].y);
            geos.reset(pt.Buffer(c.d, 256));
        }
        else if (c.kind == 1)
        {
            code = e.BufferLine(c.pts.data(), static_cast<int>(c.pts.size()), c.d, c.d / 2, c.side);
            geos.reset(Line(c.pts)->Buffer(c.d, 256));
        }
        else
        {
            code = e.BufferArea(c.pts.data(), static_cast<int>(c.pts.size()), c.d, c.d / 2, c.side);
            geos.reset(Poly(c.pts)->Buffer(c.side == 1 ? -c.d : c.d, 256));
        }
        ASSERT_EQ(code, 4) << c.name;
        const auto rings = TakeAll(e);
        EXPECT_EQ(rings.size(), c.rings) << c.name;
        // The point buffer is one clockwise ring; the engine's other outer rings run counter-clockwise.
        auto ours = Region(rings, c.kind == 0);
        ASSERT_TRUE(ours) << c.name;
        // Our arcs are made of tangent pieces (polygons around the circle) with a spacing of
        // pi/8 for pieces below d/2, plus miters below 53 degrees: the excess over the true
        // buffer is at most 0.04 d^2 per radian of arc; GEOS with 256 segments per quarter is
        // within 1e-5 of the true buffer.
        const double allowance =
            0.04 * c.d * c.d * (c.turning + 2 * std::numbers::pi) + 1e-6 * Area(geos.get()) + 1e-12;
        const double a = Area(ours.get()), g = Area(geos.get());
        // Tangent pieces lie outside their circles: outward buffers only gain area, inward
        // ones (arcs around the outline's inner corners) only lose it.
        if (c.kind == 2 && c.side == 1)
            EXPECT_LE(a, g + 1e-5 * g) << c.name;
        else
            EXPECT_GE(a, g - 1e-5 * g - 1e-12) << c.name;
        EXPECT_NEAR(a, g, allowance) << c.name;
        std::unique_ptr<OGRGeometry> diff(ours->SymDifference(geos.get()));
        EXPECT_LE(Area(diff.get()), allowance) << c.name;
    }
}

TEST(SplitAndMergeGeos, PiecesEqualTheAreaOnEachSideAndMergeEqualsUnion)
{
    struct SplitCase
    {
        const char* name;
        Pts area;
        Pts line;
        size_t pieces;
    } cases[] = {
        {"square across", Square(0, 0, 10), {{5, -5}, {5, 15}}, 2},
        {"square through two vertices", Square(0, 0, 10), {{-5, -5}, {15, 15}}, 2},
        {"U shape across both arms",
         {{0, 0}, {60, 0}, {60, 60}, {40, 60}, {40, 20}, {20, 20}, {20, 60}, {0, 60}, {0, 0}},
         {{-10, 40}, {70, 40}},
         3},
        {"clockwise outline, slanted line", Pts{{0, 0}, {0, 30}, {47, 30}, {50, 0}, {0, 0}}, {{10.5, -3.3}, {31.7, 40.2}}, 2},
    };
    for (const SplitCase& c : cases)
    {
        CBufferEngine e;
        ASSERT_EQ(e.SplitArea(c.area.data(), static_cast<int>(c.area.size()), c.line.data(),
                              static_cast<int>(c.line.size())),
                  4)
            << c.name;
        const auto rings = TakeAll(e);
        ASSERT_EQ(rings.size(), c.pieces) << c.name;
        auto area = Poly(c.area);
        double sum = 0;
        // The half plane left of the (straight) split line.
        const CPoint2D a = c.line.front(), b = c.line.back();
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double k = 1000;
        auto left = Poly({{a.x - k * dx, a.y - k * dy}, {b.x + k * dx, b.y + k * dy},
                          {b.x + k * dx - k * dy, b.y + k * dy + k * dx}, {a.x - k * dx - k * dy, a.y - k * dy + k * dx},
                          {a.x - k * dx, a.y - k * dy}});
        std::unique_ptr<OGRGeometry> leftPart(area->Intersection(left.get()));
        std::unique_ptr<OGRGeometry> rightPart(area->Difference(left.get()));
        std::unique_ptr<OGRGeometry> oursLeft, oursRight;
        for (const Pts& r : rings)
        {
            auto p = Poly(r);
            EXPECT_TRUE(p->IsValid()) << c.name;
            EXPECT_GT(SignedArea(r), 0) << c.name;
            sum += SignedArea(r);
            OGRPoint centre;
            p->Centroid(&centre);
            const bool isLeft = dx * (centre.getY() - a.y) - dy * (centre.getX() - a.x) > 0;
            auto& side = isLeft ? oursLeft : oursRight;
            side = side ? std::unique_ptr<OGRGeometry>(side->Union(p.get())) : std::move(p);
        }
        const double total = Area(area.get());
        EXPECT_NEAR(sum, total, 1e-9 * total) << c.name;
        ASSERT_TRUE(oursLeft && oursRight) << c.name;
        std::unique_ptr<OGRGeometry> dl(oursLeft->SymDifference(leftPart.get()));
        std::unique_ptr<OGRGeometry> dr(oursRight->SymDifference(rightPart.get()));
        EXPECT_LT(Area(dl.get()), 1e-9 * total) << c.name;
        EXPECT_LT(Area(dr.get()), 1e-9 * total) << c.name;
    }

    struct MergeCase
    {
        const char* name;
        Pts a, b;
        size_t rings;
    } merges[] = {
        {"corner overlap", Square(0, 0, 10), Square(5, 5, 10), 1},
        {"opposite directions", Square(0, 0, 10), Square(5, -5, 10, false), 1},
        {"two C shapes enclose a hole",
         {{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {30, 30}, {30, 40}, {0, 40}, {0, 0}},
         {{20, -5}, {45, -5}, {45, 45}, {20, 45}, {20, 35}, {35, 35}, {35, 5}, {20, 5}, {20, -5}},
         2},
        {"shared edge", Square(0, 0, 10), Square(10, 2, 5), 1},
    };
    for (const MergeCase& c : merges)
    {
        CBufferEngine e;
        ASSERT_EQ(e.MergeAreas(c.a.data(), static_cast<int>(c.a.size()), c.b.data(), static_cast<int>(c.b.size())), 4)
            << c.name;
        const auto rings = TakeAll(e);
        EXPECT_EQ(rings.size(), c.rings) << c.name;
        auto ours = Region(rings);
        std::unique_ptr<OGRGeometry> uni(Poly(c.a)->Union(Poly(c.b).get()));
        std::unique_ptr<OGRGeometry> diff(ours->SymDifference(uni.get()));
        EXPECT_LT(Area(diff.get()), 1e-9 * Area(uni.get())) << c.name;
        EXPECT_NEAR(Area(ours.get()), Area(uni.get()), 1e-9 * Area(uni.get())) << c.name;
    }
}
#endif

// Rings as the engine hands them out, in any direction: a square with two square holes becomes
// one closed ring enclosing 8,700 m² (GEOS: Polygon with both holes), a point in a hole lies
// outside it; an island in a hole is an area of its own (100 m²).
TEST(AreaRings, HolesAreCutIntoTheirOutlineAndIslandsStayAreas)
{
    auto ring = [](std::initializer_list<CPoint2D> points)
    {
        CPolyline line;
        for (const CPoint2D& p : points)
            line.AddPoint(p);
        line.AddPoint(*points.begin());
        return line;
    };
    auto area = [](const CPolyline& r)
    {
        double a = 0;
        for (int i = 0; i + 1 < r.GetNumPoints(); ++i)
            a += r[i].x * r[i + 1].y - r[i + 1].x * r[i].y;
        return std::fabs(a / 2);
    };
    auto inside = [](const CPolyline& r, double x, double y)
    {
        bool in = false;
        for (int i = 0, j = r.GetNumPoints() - 2; i < r.GetNumPoints() - 1; j = i++)
            if ((r[i].y > y) != (r[j].y > y) &&
                x < (r[j].x - r[i].x) * (y - r[i].y) / (r[j].y - r[i].y) + r[i].x)
                in = !in;
        return in;
    };
    // The holes first and in both directions, the outline clockwise.
    const std::vector<CPolyline> rings = {
        ring({{10, 10}, {10, 30}, {30, 30}, {30, 10}}), ring({{60, 60}, {90, 60}, {90, 90}, {60, 90}}),
        ring({{0, 0}, {0, 100}, {100, 100}, {100, 0}}), ring({{70, 70}, {80, 70}, {80, 80}, {70, 80}})};
    const std::vector<CPolyline> areas = JoinHolesToOutlines(rings);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(area(areas[0]), 8700.0, 1e-9);
    EXPECT_NEAR(area(areas[1]), 100.0, 1e-9);
    EXPECT_FALSE(inside(areas[0], 20, 20));
    EXPECT_FALSE(inside(areas[0], 65, 65));
    EXPECT_TRUE(inside(areas[0], 50, 50));
    EXPECT_TRUE(inside(areas[1], 75, 75));
    for (const CPolyline& a : areas)
        EXPECT_TRUE(a[0] == a[a.GetNumPoints() - 1]) << "closed";
}
