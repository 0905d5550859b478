// Polylines: editing, measures, rings, simplification, offset and clipping, with values worked out
// by hand.
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace
{
CPolyline Make(std::initializer_list<std::pair<double, double>> pts)
{
    CPolyline line;
    // Repeated points and a closing point are added as given; the tests on duplicates and rings
    // rely on that.
    for (auto [x, y] : pts)
        line.AddPoint(x, y);
    return line;
}

void ExpectPoints(const CPolyline& line, std::initializer_list<std::pair<double, double>> expected,
                  double tol = 1e-9)
{
    // A wrong count leaves this helper before the loop can index past the end of the line. The
    // calling test still carries on after it.
    ASSERT_EQ(line.GetNumPoints(), static_cast<int>(expected.size()));
    int i = 0;
    for (auto [x, y] : expected)
    {
        EXPECT_NEAR(line[i].x, x, tol) << "point " << i;
        EXPECT_NEAR(line[i].y, y, tol) << "point " << i;
        ++i;
    }
}

// Answers y first, then x, as the conversions of the program do.
bool ShiftUnlessFar(double x, double y, double z, double& outY, double& outX, double& outZ, bool)
{
    // Refuses before writing any output, so a line with one far point fails partway through its
    // conversion.
    if (x > 5)
        return false;
    // The shifts differ, 1 for x and 2 for y, so (1, 1) becomes (2, 3) and swapped outputs would
    // show.
    outX = x + 1;
    outY = y + 2;
    outZ = z;
    return true;
}
} // namespace

TEST(Polyline, EditingRefusesIndicesOutsideTheList)
{
    CPolyline line = Make({{0, 0}, {1, 1}});
    EXPECT_TRUE(line.InsertPoint(2, CPoint2D(2, 2))); // the count appends
    // Insertion accepts 0 up to the count, which is 3 here. Setting, moving and deleting need an
    // existing point, so they stop at the count minus one.
    EXPECT_FALSE(line.InsertPoint(4, CPoint2D(9, 9)));
    EXPECT_FALSE(line.InsertPoint(-1, CPoint2D(9, 9)));
    EXPECT_TRUE(line.InsertPoint(0, CPoint2D(-1, -1)));
    ExpectPoints(line, {{-1, -1}, {0, 0}, {1, 1}, {2, 2}});
    EXPECT_FALSE(line.SetPointAt(4, CPoint2D()));
    EXPECT_TRUE(line.MovePoint(3, 5, 6));
    EXPECT_FALSE(line.MovePoint(4, 5, 6));
    EXPECT_TRUE(line.DeletePoint(0));
    EXPECT_FALSE(line.DeletePoint(3));
    ExpectPoints(line, {{0, 0}, {1, 1}, {5, 6}});
    // An index outside the list answers with the origin, which looks the same as the real first
    // point here; callers have to check the index themselves.
    EXPECT_EQ(line.GetPoint(7), CPoint2D(0, 0));
    EXPECT_EQ(line.GetPointY(2), 6);

    line.SetSize(2);
    ExpectPoints(line, {{0, 0}, {1, 1}});
    // The regained place must hold (0, 0), not the (5, 6) that was cut off.
    line.SetSize(3);
    ExpectPoints(line, {{0, 0}, {1, 1}, {0, 0}});
    double xy[] = {1, 2, 3, 4};
    // The count is in points, so 2 reads four doubles, and the former three points are replaced.
    line.SetPoints(2, xy);
    ExpectPoints(line, {{1, 2}, {3, 4}});
    // The source grows while it is being read: the number of points to copy must be fixed first,
    // and references into the old storage may not outlive a reallocation.
    line.AddPolyline(line);
    ExpectPoints(line, {{1, 2}, {3, 4}, {1, 2}, {3, 4}});
    const double* raw = &line.GetPoints()->x;
    EXPECT_EQ(raw[3], 4); // consecutive x, y doubles
    line.Move(1, -1);
    EXPECT_EQ(line[0], CPoint2D(2, 1));
    line.Reverse();
    EXPECT_EQ(line[0], CPoint2D(4, 3));
    line.Clear();
    EXPECT_EQ(line.GetPoints(), nullptr);
    CRect2D r(7, 8, 7, 8);
    EXPECT_FALSE(line.GetExtents(r));
    // With no points the caller's rectangle stays as it was, so the return value is the only sign
    // of failure.
    EXPECT_EQ(r, CRect2D(7, 8, 7, 8));
}

TEST(Polyline, ExtentsLengthAreaAndCentroid)
{
    CPolyline line = Make({{0, 0}, {3, 4}, {3, 10}});
    CRect2D r;
    ASSERT_TRUE(line.GetExtents(r));
    EXPECT_EQ(r, CRect2D(0, 3, 0, 10));
    EXPECT_DOUBLE_EQ(line.GetLength(), 11.0);

    struct Case
    {
        CPolyline ring;
        double area;
        CPoint2D centre;
    } cases[] = {
        {Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.0, {0.5, 0.5}},
        {Make({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 1.0, {0.5, 0.5}}, // clockwise
        {Make({{0, 0}, {6, 0}, {0, 3}}), 9.0, {2, 1}},
        {Make({{0, 0}, {6, 0}, {0, 3}, {0, 0}}), 9.0, {2, 1}}, // stored closed
        {Make({{500000, 5400000}, {500004, 5400000}, {500004, 5400002}, {500000, 5400002}}),
         8.0,
         {500002, 5400001}},
        {Make({{0, 0}, {2, 2}}), 0.0, {1, 1}}, // no area: the mean of the points
    };
    for (const Case& c : cases)
    {
        // The clockwise square has a negative signed sum, yet its area is expected positive. For
        // the triangle, 6 * 3 / 2 = 9.
        EXPECT_NEAR(c.ring.GetArea(), c.area, 1e-9);
        CPoint2D centre;
        ASSERT_TRUE(c.ring.GetCentroid(centre));
        // The ring at map-sized coordinates needs sums taken relative to a nearby point. Raw
        // centroid terms reach about 500000 * 500000 * 5400000 = 1.35e18, where neighbouring
        // doubles are 256 apart, far too coarse for this tolerance.
        EXPECT_NEAR(centre.x, c.centre.x, 1e-9);
        EXPECT_NEAR(centre.y, c.centre.y, 1e-9);
    }
    CPoint2D centre;
    EXPECT_FALSE(CPolyline().GetCentroid(centre));
}

TEST(Polyline, ClosedTestsAndClosing)
{
    CPolyline nearly = Make({{0, 0}, {1, 0}, {1, 1}, {0.00005, 0}});
    EXPECT_TRUE(nearly.IsClosed(0.0001));
    // The gap of 0.00005 passes a tolerance of 0.0001 but not the default one.
    EXPECT_FALSE(nearly.IsClosed());
    EXPECT_FALSE(Make({{0, 0}, {0, 0}}).IsClosed(1.0)); // too few points

    CPolyline ring = Make({{0, 0}, {1, 0}, {1, 1}});
    ring.ClosePolygon();
    ExpectPoints(ring, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    ring.ClosePolygon(); // already closed
    EXPECT_EQ(ring.GetNumPoints(), 4);
    EXPECT_TRUE(ring.IsClosed());
    CPolyline two = Make({{0, 0}, {1, 0}});
    two.ClosePolygon();
    // Two points enclose nothing, so no closing point is added.
    EXPECT_EQ(two.GetNumPoints(), 2);
}

TEST(Polyline, PointInPolygonOfAConcaveRing)
{
    // A U open at the top: the notch between x 3 and 7 above y 3 is outside.
    CPolyline u = Make({{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 3}, {3, 3}, {3, 10}, {0, 10}});
    struct Case
    {
        CPoint2D p;
        bool inside;
    } cases[] = {
        {{5, 5}, false},  {{1, 5}, true},   {{8.5, 8}, true}, {{5, 1}, true},
        {{15, 5}, false}, {{-1, 5}, false}, {{5, 10}, false}, {{5, 3.0001}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(u.PointInPolygon(c.p), c.inside) << c.p.x << "," << c.p.y;
    CPolyline closed = u;
    // A stored closing point adds an edge of zero length, which must not change any answer
    // compared with the open ring.
    closed.ClosePolygon();
    for (const Case& c : cases)
        EXPECT_EQ(closed.PointInPolygon(c.p), c.inside) << "closed " << c.p.x << "," << c.p.y;
    EXPECT_FALSE(Make({{0, 0}, {10, 10}}).PointInPolygon(CPoint2D(5, 5)));
}

TEST(Polyline, DistanceToTheNearestSegment)
{
    CPolyline line = Make({{0, 0}, {10, 0}, {10, 10}});
    // A start value that is no valid answer, so an index left unwritten would show.
    int index = -5;
    EXPECT_DOUBLE_EQ(line.DistanceToClosestSegment(CPoint2D(12, 5), index), 2.0);
    EXPECT_EQ(index, 1);
    // The point lies to the right of the first segment, where DistanceToSegment is negative; the
    // nearest segment must be chosen by size, and the result has no sign.
    EXPECT_DOUBLE_EQ(line.DistanceToClosestSegment(CPoint2D(5, -3), index), 3.0);
    EXPECT_EQ(index, 0);
    EXPECT_DOUBLE_EQ(line.DistanceTo(CPoint2D(13, 14)), 5.0); // beyond the last point
    EXPECT_DOUBLE_EQ(Make({{1, 1}}).DistanceToClosestSegment(CPoint2D(4, 5), index), 5.0);
    EXPECT_EQ(index, 0);
    // An empty line answers -1, which a search for the smallest distance must sort out first or it
    // would win.
    EXPECT_EQ(CPolyline().DistanceToClosestSegment(CPoint2D(), index), -1.0);
    EXPECT_EQ(index, -1);
}

TEST(Polyline, RemoveDuplicateAndGeneralize)
{
    CPolyline line = Make({{0, 0}, {0, 0}, {1, 1}, {1.05, 1}, {0, 0}});
    // Only neighbours are compared: the last (0, 0) equals the first but stays, so a closed ring
    // remains closed.
    EXPECT_EQ(line.RemoveDuplicate(0.0), 1);
    ExpectPoints(line, {{0, 0}, {1, 1}, {1.05, 1}, {0, 0}});
    // The points are 0.05 apart, within 0.1; the later one goes and (1, 1) stays.
    EXPECT_EQ(line.RemoveDuplicate(0.1), 1);
    ExpectPoints(line, {{0, 0}, {1, 1}, {0, 0}});

    CPolyline wiggle = Make({{0, 0}, {1, 0.1}, {2, -0.1}, {3, 0}, {3, 3}});
    CPolyline copy = wiggle;
    EXPECT_EQ(copy.Generalize(0.0), 0);
    EXPECT_EQ(copy.GetNumPoints(), 5);
    // The result is the number of points removed. Both small wiggles lie 0.1 from the line (0, 0)
    // to (3, 0) and go, while (3, 0) is about 2.12 from the line (0, 0) to (3, 3) and must stay.
    EXPECT_EQ(wiggle.Generalize(0.5), 2);
    ExpectPoints(wiggle, {{0, 0}, {3, 0}, {3, 3}});
    CPolyline kept = Make({{0, 0}, {1, 0.1}, {2, -0.1}, {3, 0}, {3, 3}});
    EXPECT_EQ(kept.Generalize(0.05), 0);
}

TEST(Polyline, ConvertIsAllOrNothing)
{
    CPolyline line = Make({{1, 1}, {2, 2}});
    EXPECT_TRUE(line.Convert(ShiftUnlessFar, false));
    ExpectPoints(line, {{2, 3}, {3, 4}});
    CPolyline far = Make({{1, 1}, {9, 9}});
    // The first point converts to (2, 3) before the second is refused, so results must be held
    // back until the whole line has succeeded.
    EXPECT_FALSE(far.Convert(ShiftUnlessFar, false));
    ExpectPoints(far, {{1, 1}, {9, 9}});
}

TEST(Polyline, LineOffsetBothSidesOfACorner)
{
    CPolyline straight = Make({{0, 0}, {10, 0}});
    CPolyline result;
    ASSERT_TRUE(straight.LineOffset(2, result, std::numbers::pi / 180));
    ExpectPoints(result, {{0, -2}, {10, -2}}); // positive: to the right
    ASSERT_TRUE(straight.LineOffset(-2, result, std::numbers::pi / 180));
    ExpectPoints(result, {{0, 2}, {10, 2}});

    // A left turn at (10, 0): the right side goes round the outside of the corner.
    CPolyline corner = Make({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_TRUE(corner.LineOffset(1, result, std::numbers::pi / 4));
    // The corner turns by 90 degrees, so a step of 45 degrees puts one point in the middle of the
    // arc of radius 1 about (10, 0), at h to the right and h below.
    const double h = std::sqrt(0.5);
    ExpectPoints(result, {{0, -1}, {10, -1}, {10 + h, -h}, {11, 0}, {11, 10}});
    ASSERT_TRUE(corner.LineOffset(-1, result, std::numbers::pi / 4));
    // On the inner side the shifted lines y = 1 and x = 9 are cut where they meet, at (9, 1), and
    // no arc is needed.
    ExpectPoints(result, {{0, 1}, {9, 1}, {9, 10}});

    // A closed counter-clockwise square: right is outside, left inside.
    CPolyline square = Make({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    ASSERT_TRUE(square.LineOffset(-1, result, std::numbers::pi / 180));
    // The corner where the ring starts and ends is joined like the others; treated as an open line
    // it would start at (0, 1).
    ExpectPoints(result, {{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}});
    // With a step of zero an outer corner gets just the two ends of its arc, which cuts it off
    // straight: four corners give eight points, plus the closing one.
    ASSERT_TRUE(square.LineOffset(1, result, 0.0));
    ExpectPoints(result,
                 {{-1, 0}, {0, -1}, {10, -1}, {11, 0}, {11, 10}, {10, 11}, {0, 11}, {-1, 10}, {-1, 0}});

    EXPECT_FALSE(straight.LineOffset(0, result, 0.1));
    // A refused offset also empties the result, which still held the nine points of the square.
    EXPECT_EQ(result.GetNumPoints(), 0);
    // Coincident points give no direction to shift along.
    EXPECT_FALSE(Make({{1, 1}, {1, 1}}).LineOffset(1, result, 0.1));
}

TEST(Polyline, ClipLinesAndRings)
{
    CRect2D view(0, 10, 0, 10);
    CPolyline result;

    ASSERT_TRUE(Make({{-5, 5}, {15, 5}}).Clip(view, result));
    ExpectPoints(result, {{0, 5}, {10, 5}});

    // Leaves through the right edge and comes back: the result runs along that edge.
    ASSERT_TRUE(Make({{5, 5}, {15, 5}, {15, 8}, {5, 8}}).Clip(view, result));
    ExpectPoints(result, {{5, 5}, {10, 5}, {10, 8}, {5, 8}});

    ASSERT_TRUE(Make({{1, 1}, {2, 2}, {3, 1}}).Clip(view, result)); // wholly inside
    ExpectPoints(result, {{1, 1}, {2, 2}, {3, 1}});

    // A closed square over the corner of the view is cut to the quarter inside and stays closed.
    CPolyline ring = Make({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}});
    ASSERT_TRUE(ring.Clip(view, result));
    // The corner (0, 0) belongs to the view and not to the ring; clipping has to add it where the
    // ring passes outside around it.
    ExpectPoints(result, {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}});
    EXPECT_DOUBLE_EQ(result.GetArea(), 25.0);

    // The view given with its corners swapped clips the same.
    ASSERT_TRUE(Make({{-5, 5}, {15, 5}}).Clip(CRect2D(10, 0, 10, 0), result));
    ExpectPoints(result, {{0, 5}, {10, 5}});

    EXPECT_FALSE(Make({{20, 20}, {30, 30}}).Clip(view, result));
    EXPECT_EQ(result.GetNumPoints(), 0);
    // Clipping into itself.
    CPolyline self = Make({{-5, 5}, {15, 5}});
    // Source and result are one object, so the points must be read before the result is cleared.
    ASSERT_TRUE(self.Clip(view, self));
    ExpectPoints(self, {{0, 5}, {10, 5}});
}
