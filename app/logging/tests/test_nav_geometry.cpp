// Navigation lines and routes against tables worked out by hand: stations of lines whose spacing
// divides the length and does not, positions before the start, beyond the end and exactly half a
// spacing past a station, lines of spacing or length 0; routes from points and polylines with
// reversal, nearest node and segment and the distances to them; and the transect grid.
#include "LoggingTestUtil.h"

#include "logging/CNavGeometry.h"

#include "foundation/CGeoPosition.h"
#include "geometry/LinearGrid.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace logtest;

namespace
{
class NavGeometry : public ::testing::Test
{
protected:
    FlatFoundation foundation; // grid metres: x east, y north through (0, 0)
    static CNavLine Line(CPoint2D a, CPoint2D b, double spacing)
    {
        CNavLine line;
        line.SetStart(a);
        line.SetEnd(b);
        line.SetStationDistance(spacing);
        return line;
    }
};

double Norm(double a)
{
    return a < 0 ? a + 2 * kPi : a;
}
} // namespace

TEST_F(NavGeometry, StationsOfLinesWithSpacingsThatDivideAndDoNot)
{
    const struct
    {
        double length, spacing;
        int last;
    } rows[] = {{100, 30, 3}, {100, 25, 4}, {100, 40, 2}, {100, 100, 1}, {100, 150, 0}, {50, 10, 5}};
    for (const auto& r : rows)
    {
        CNavLine line;
        line.SetStart(CPoint2D(0, 0));
        line.SetEnd(CPoint2D(r.length, 0));
        EXPECT_EQ(line.SetStationDistance(r.spacing), r.last) << r.length << "/" << r.spacing;
        EXPECT_EQ(line.GetLastStation(), r.last);
    }
    CNavLine line = Line({0, 0}, {100, 0}, 30);
    line.SetStationCount(4);
    EXPECT_DOUBLE_EQ(line.GetSpacing(), 25.0);
    EXPECT_EQ(line.GetLastStation(), 4);

    // A diagonal line 50 m long (3-4-5), spacing 10: station 2 lies at (12, 16).
    CNavLine diag = Line({0, 0}, {30, 40}, 10);
    EXPECT_EQ(diag.GetLastStation(), 5);
    EXPECT_NEAR(diag.GetStationPoint(2).x, 12.0, 1e-9);
    EXPECT_NEAR(diag.GetStationPoint(2).y, 16.0, 1e-9);
    EXPECT_NEAR(diag.GetStationPoint(-3).x, 0.0, 1e-12) << "below 0 is the start";
    EXPECT_NEAR(diag.GetStationPoint(9).x, 30.0, 1e-9) << "above the last is the last";
    EXPECT_NEAR(diag.GetStationPoint(9).y, 40.0, 1e-9);
}

TEST_F(NavGeometry, NearestStationBeforeBeyondAndHalfASpacingPast)
{
    // Line (0,0)-(100,0), spacing 30, stations at 0, 30, 60, 90; spacing 40: 0, 40, 80.
    const struct
    {
        double spacing;
        CPoint2D at;
        int station;
        double x;
    } rows[] = {
        {30, {-5, 2}, 0, 0},      // before the start
        {30, {-500, 0}, 0, 0},    // far before the start
        {30, {120, -3}, 3, 90},   // beyond the end: the last station
        {30, {45, 1}, 1, 30},     // exactly half a spacing past station 1 stays on 1
        {30, {45.001, 0}, 2, 60}, // a little more goes to 2
        {30, {99, 7}, 3, 90},     // the end is no station when the spacing does not divide
        {40, {79, 0}, 2, 80},     // 39 m past station 1 rounds up
        {40, {99.9, 0}, 2, 80},   // but never past the last station
        {25, {87.5, 4}, 3, 75},   // half of 25
        {25, {100, 0}, 4, 100},   // the end is station 4
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(testing::Message() << r.spacing << " at " << r.at.x << "," << r.at.y);
        CNavLine line = Line({0, 0}, {100, 0}, r.spacing);
        int station = -1;
        const CPoint2D p = line.GetNearestStation(r.at, station);
        EXPECT_EQ(station, r.station);
        EXPECT_NEAR(p.x, r.x, 1e-9);
        EXPECT_NEAR(p.y, 0.0, 1e-9);
    }
}

TEST_F(NavGeometry, SpacingOrLengthZeroGiveOneStationAtTheStart)
{
    CNavLine zeroSpacing = Line({10, 20}, {110, 20}, 0);
    EXPECT_EQ(zeroSpacing.GetLastStation(), 0);
    CNavLine zeroLength = Line({10, 20}, {10, 20}, 5);
    EXPECT_EQ(zeroLength.GetLastStation(), 0);
    CNavLine zeroCount = Line({10, 20}, {110, 20}, 10);
    zeroCount.SetStationCount(0);
    for (CNavLine* line : {&zeroSpacing, &zeroLength, &zeroCount})
    {
        for (CPoint2D at : {CPoint2D(60, 25), CPoint2D(-40, 0), CPoint2D(500, 20), CPoint2D(10, 20)})
        {
            int station = -1;
            const CPoint2D p = line->GetNearestStation(at, station);
            EXPECT_EQ(station, 0);
            EXPECT_DOUBLE_EQ(p.x, 10.0);
            EXPECT_DOUBLE_EQ(p.y, 20.0);
        }
        EXPECT_DOUBLE_EQ(line->GetStationPoint(7).x, 10.0);
    }
    // The foot on a line of no length is its start.
    const CPoint2D foot = zeroLength.ProjectPoint(CPoint2D(13, 24));
    EXPECT_DOUBLE_EQ(foot.x, 10.0);
    EXPECT_DOUBLE_EQ(foot.y, 20.0);
}

TEST_F(NavGeometry, DistancesAndBearingsToLineStationAndEnd)
{
    CNavLine line = Line({0, 0}, {100, 0}, 30);
    CGeoPosition at = GridPosition(45, 10, 0);
    double d = 0, b = 0;
    int n = -1;
    line.GetLineDistanceBearing(at, d, b);
    EXPECT_NEAR(d, 10.0, 1e-6);
    EXPECT_NEAR(b, -kPi / 2, 1e-9) << "line bearing as the position record gives it";
    line.GetStationDistanceBearing(at, d, b, n);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(d, std::sqrt(15.0 * 15 + 10 * 10), 1e-6);
    EXPECT_NEAR(b, std::atan2(-10.0, -15.0), 1e-9);
    EXPECT_LT(b, 0.0);
    line.GetEndDistanceBearing(at, d, b);
    EXPECT_NEAR(d, std::sqrt(55.0 * 55 + 10 * 10), 1e-6);
    EXPECT_NEAR(b, 2 * kPi + std::atan2(-10.0, 55.0), 1e-9) << "end bearing in [0, 2 pi)";
}

TEST_F(NavGeometry, RoutesFromPointsAndPolylines)
{
    CNavRoute route;
    route.AddPoint({0, 0});
    route.AddPoint({0, 0});
    EXPECT_EQ(route.GetNodeCount(), 1) << "the same point twice is one node";
    EXPECT_EQ(route.GetPolyline().GetNumPoints(), 2) << "but two vertices";
    route.AddPoint({10, 0});
    // The polyline's last vertex (11, 1) is nearer the route's end (10, 0): appended reversed,
    // only its ends become nodes.
    CPolyline feature;
    feature.AddPoint(30, 5);
    feature.AddPoint(30, 30);
    feature.AddPoint(11, 1);
    route.AppendPolyline(feature, false);
    ASSERT_EQ(route.GetNodeCount(), 4);
    EXPECT_EQ(route.GetNode(2), CPoint2D(11, 1));
    EXPECT_EQ(route.GetNode(3), CPoint2D(30, 5));
    ASSERT_EQ(route.GetPolyline().GetNumPoints(), 6);
    EXPECT_EQ(route.GetPolyline()[3], CPoint2D(11, 1));
    EXPECT_EQ(route.GetPolyline()[4], CPoint2D(30, 30));
    // All vertices, not reversed (its first vertex is the route's end, which is not repeated).
    CPolyline more;
    more.AddPoint(30, 5);
    more.AddPoint(40, 5);
    more.AddPoint(40, 20);
    route.AppendPolyline(more, true);
    EXPECT_EQ(route.GetNodeCount(), 6);
    EXPECT_EQ(route.GetNode(5), CPoint2D(40, 20));
    const CBoundingBox box = route.GetExtents();
    EXPECT_EQ(box.MinX(), 0.0);
    EXPECT_EQ(box.MaxX(), 40.0);
    EXPECT_EQ(box.MaxY(), 30.0);
    route.AppendPolyline(CPolyline(), true);
    EXPECT_EQ(route.GetNodeCount(), 6) << "an empty polyline changes nothing";

    int index = -1;
    route.FindNearestNode({12, 2}, index);
    EXPECT_EQ(index, 2);
    route.FindNearestNode({5, 3}, index);
    EXPECT_EQ(index, 0) << "equal distances: the lower index";
    CNavRoute empty;
    empty.FindNearestNode({5, 3}, index);
    EXPECT_EQ(index, 0);
    route.Clear();
    EXPECT_EQ(route.GetNodeCount(), 0);
    EXPECT_EQ(route.GetPolyline().GetNumPoints(), 0);
    EXPECT_FALSE(route.GetExtents().IsValid());
}

TEST_F(NavGeometry, NodeAndSegmentDistances)
{
    CNavRoute route;
    route.AddPoint({0, 0});
    route.AddPoint({100, 0});
    route.AddPoint({100, 50});
    int segment = -1;
    EXPECT_NEAR(route.GetNearestSegment({50, 10}, segment), 10.0, 1e-9);
    EXPECT_EQ(segment, 0);
    EXPECT_NEAR(route.GetNearestSegment({95, 30}, segment), 5.0, 1e-9);
    EXPECT_EQ(segment, 1);

    const struct
    {
        int index;
        CPoint2D at;
        double distance, bearing;
        CPoint2D point;
    } rows[] = {
        {0, {50, 10}, 10.0, 3 * kPi / 2, {50, 0}},                                  // foot inside
        {0, {120, 10}, std::sqrt(500.0), Norm(std::atan2(-10.0, -20.0)), {100, 0}}, // beyond B
        {0, {-5, -5}, std::sqrt(50.0), kPi / 4, {0, 0}},                            // before A
        {1, {90, 20}, 10.0, 0.0, {100, 20}},                                        // second segment
        {2, {90, 20}, 0.0, 0.0, {-1, -1}},                                          // no segment 2
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.index);
        double d = -1, b = -1;
        CPoint2D p(-1, -1);
        route.GetSegmentDistanceBearing(r.index, r.at, d, b, p);
        EXPECT_NEAR(d, r.distance, 1e-9);
        EXPECT_NEAR(b, r.bearing, 1e-9);
        EXPECT_NEAR(p.x, r.point.x, 1e-9);
        EXPECT_NEAR(p.y, r.point.y, 1e-9);
    }
    double d = -1, b = -1;
    CPoint2D node(-1, -1);
    route.GetNodeDistanceBearing(1, {100, 30}, d, b, node);
    EXPECT_NEAR(d, 30.0, 1e-9);
    EXPECT_NEAR(b, 3 * kPi / 2, 1e-9);
    EXPECT_EQ(node, CPoint2D(100, 0));
    node = CPoint2D(-1, -1);
    route.GetNodeDistanceBearing(3, {100, 30}, d, b, node);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(b, 0.0);
    EXPECT_EQ(node, CPoint2D(-1, -1)) << "a node past the last leaves the point alone";
}

TEST_F(NavGeometry, TransectGridAcrossASquare)
{
    CPolyline square;
    for (CPoint2D p :
         {CPoint2D(0, 0), CPoint2D(100, 0), CPoint2D(100, 100), CPoint2D(0, 100), CPoint2D(0, 0)})
        square.AddPoint(p);
    // First transect along y = 10 heading east; 20 m to the left (north) gives y = 10 .. 90,
    // walked back and forth.
    CPolyline grid;
    ASSERT_TRUE(BuildLinearGrid({0, 10}, {10, 10}, square, grid, -20.0));
    const CPoint2D expected[] = {{0, 10},   {100, 10}, {100, 30}, {0, 30}, {0, 50},
                                 {100, 50}, {100, 70}, {0, 70},   {0, 90}, {100, 90}};
    ASSERT_EQ(grid.GetNumPoints(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_NEAR(grid[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(grid[i].y, expected[i].y, 1e-9) << i;
    }
    // To the right (south) only the first transect lies inside.
    ASSERT_TRUE(BuildLinearGrid({0, 10}, {10, 10}, square, grid, 20.0));
    EXPECT_EQ(grid.GetNumPoints(), 2);
    // No grid: an area wholly on the other side, a zero offset, a first transect of no length.
    EXPECT_FALSE(BuildLinearGrid({0, -10}, {10, -10}, square, grid, 20.0));
    EXPECT_EQ(grid.GetNumPoints(), 0);
    EXPECT_FALSE(BuildLinearGrid({0, 10}, {10, 10}, square, grid, 0.0));
    EXPECT_FALSE(BuildLinearGrid({0, 10}, {0, 10}, square, grid, 5.0));
}

// A first transect set on two corners of the area runs along its side; the transects lie on
// the far side too when the spacing divides the area's width, and a turn away from the area
// keeps the first transect alone. The square is turned by 30 degrees so that the multiples of
// the spacing land on the far side only to within rounding.
TEST_F(NavGeometry, TransectsOnTheAreasSidesAreKept)
{
    const double turn = kPi / 6, c = std::cos(turn), s = std::sin(turn);
    const auto at = [&](double x, double y) { return CPoint2D(x * c - y * s, x * s + y * c); };
    CPolyline square;
    for (CPoint2D p : {at(0, 0), at(100, 0), at(100, 100), at(0, 100), at(0, 0)})
        square.AddPoint(p);
    struct Case
    {
        double offset;
        int transects;
    };
    // Left of the first transect (0,0) -> (100,0) is the square: 0, 10, ..., 100 across it; 100
    // does not divide by 30, so the last one is at 90; to the right there is only the side.
    for (const Case& k : {Case{-10.0, 11}, Case{-20.0, 6}, Case{-30.0, 4}, Case{10.0, 1}})
    {
        SCOPED_TRACE(k.offset);
        CPolyline grid;
        ASSERT_TRUE(BuildLinearGrid(at(0, 0), at(100, 0), square, grid, k.offset));
        ASSERT_EQ(grid.GetNumPoints(), 2 * k.transects);
        for (int t = 0; t < k.transects; ++t)
        {
            // Walked back and forth, each transect the square's whole width.
            const CPoint2D from = at(t % 2 ? 100 : 0, -k.offset * t), to = at(t % 2 ? 0 : 100, -k.offset * t);
            EXPECT_NEAR(grid[2 * t].x, from.x, 1e-9) << t;
            EXPECT_NEAR(grid[2 * t].y, from.y, 1e-9) << t;
            EXPECT_NEAR(grid[2 * t + 1].x, to.x, 1e-9) << t;
            EXPECT_NEAR(grid[2 * t + 1].y, to.y, 1e-9) << t;
        }
    }
}

TEST_F(NavGeometry, AssigningAPolylineEqualsClearingAndAppendingIt)
{
    CPolyline line;
    for (CPoint2D p :
         {CPoint2D(0, 0), CPoint2D(0, 0), CPoint2D(5, -2), CPoint2D(5, 7), CPoint2D(5, 7), CPoint2D(-1, 3)})
        line.AddPoint(p);
    CNavRoute appended, assigned;
    appended.AddPoint({9, 9});
    assigned.AddPoint({9, 9});
    appended.Clear();
    appended.AppendPolyline(line, true);
    assigned.AssignPolyline(CPolyline(line));
    EXPECT_EQ(assigned.m_Nodes, appended.m_Nodes);
    EXPECT_EQ(assigned.GetNodeCount(), 4);
    EXPECT_EQ(assigned.GetPolyline().GetNumPoints(), 6);
    EXPECT_EQ(assigned.GetExtents().MinX(), appended.GetExtents().MinX());
    EXPECT_EQ(assigned.GetExtents().MaxY(), appended.GetExtents().MaxY());
    EXPECT_EQ(assigned.GetExtents().MinY(), -2.0);
}
