// Points, rectangles, bounding boxes and segments, with values worked out by hand.
#include "geometry/CBoundingBox.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPoint3D.h"
#include "geometry/CRect2D.h"
#include "geometry/CSegment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// Shaped like the program's grid-to-geographic conversion: easting, northing, height in;
// latitude, longitude, height out. Here latitude = northing / 10 and longitude = easting / 100
// (times 2 with the flag).
bool FakeGridToLatLon(double easting, double northing, double h, double& lat, double& lon, double& outH,
                      bool flag)
{
    // For northing 40 and easting 300 this gives latitude 4 and longitude 3. The two results
    // differ, so a caller that stores them in the wrong order is caught.
    lat = northing / 10 * (flag ? 2 : 1);
    lon = easting / 100 * (flag ? 2 : 1);
    outH = h;
    return true;
}

bool Refuser(double, double, double, double&, double&, double&, bool)
{
    // The output references stay unwritten, so after a refusal a point can only keep its old
    // values if Convert ignores the outputs.
    return false;
}
} // namespace

TEST(Point2D, DistanceOffsetsAndEquality)
{
    CPoint2D a(0, 0), b(3, 4);
    EXPECT_DOUBLE_EQ(a.GetDistance(b), 5.0);
    CPoint2D c(5, 7), d(2, 3);
    // The expected values are receiver minus argument, 5 - 2 = 3 and 7 - 3 = 4; taken the other
    // way round they would be -3 and -4.
    EXPECT_DOUBLE_EQ(c.GetDX(d), 3.0);
    EXPECT_DOUBLE_EQ(c.GetDY(d), 4.0);
    EXPECT_TRUE(CPoint2D(1, 2) == CPoint2D(1, 2));
    EXPECT_TRUE(CPoint2D(1, 2) != CPoint2D(2, 1));
    // An array of points is an array of x, y pairs.
    CPoint2D pts[2] = {{1, 2}, {3, 4}};
    double xy[4];
    // Copies 32 bytes, which works only while a point is exactly two doubles with no virtual table
    // or other member; xy[3] is then the y of the second point.
    std::memcpy(xy, pts, sizeof xy);
    EXPECT_EQ(xy[0], 1);
    EXPECT_EQ(xy[3], 4);
    CPoint3D p3(1, 2, 3);
    EXPECT_EQ(p3.GetZ(), 3);
}

TEST(Point2D, AzimuthIsMathematicalAngleFromArgumentToPoint)
{
    // Angles run counter-clockwise from the positive x axis and are not negative: the point
    // straight below expects 3 pi / 2, where a bare atan2 would give -pi / 2. Coincident points
    // have no direction and expect 0.
    struct Case
    {
        CPoint2D to, from;
        double expected;
    } cases[] = {
        {{1, 0}, {0, 0}, 0.0},
        {{0, 1}, {0, 0}, std::numbers::pi / 2},
        {{-1, 0}, {0, 0}, std::numbers::pi},
        {{0, -1}, {0, 0}, 3 * std::numbers::pi / 2},
        {{11, 11}, {10, 10}, std::numbers::pi / 4},
        {{5, 5}, {5, 5}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.to.GetAzimuth(c.from), c.expected, 1e-12) << c.to.x << "," << c.to.y;
}

TEST(Point2D, SideshotTakesAnAzimuthClockwiseFromNorth)
{
    // The expected positions follow x + distance * sin(bearing) and y + distance * cos(bearing).
    // Bearing pi / 2 with 10 moves x from 100 to 110, and a negative distance goes backwards, so
    // -0.5 at bearing 0 takes y from 200 to 199.5.
    struct Case
    {
        double bearing, distance, x, y;
    } cases[] = {
        {0.0, 10.0, 100.0, 210.0},
        {std::numbers::pi / 2, 10.0, 110.0, 200.0},
        {std::numbers::pi, 10.0, 100.0, 190.0},
        {-std::numbers::pi / 2, 4.0, 96.0, 200.0},
        {0.0, -0.5, 100.0, 199.5},
    };
    for (const Case& c : cases)
    {
        // MoveSideshot changes the point in place, so each case needs a fresh start point.
        CPoint2D p(100, 200);
        p.MoveSideshot(c.bearing, c.distance);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
    }
}

TEST(Point2D, RotateIsCounterClockwiseAboutTheCentre)
{
    CPoint2D p(1, 0);
    // The sine comes before the cosine. With the two swapped this would be a rotation by zero and
    // p would stay at (1, 0).
    p.Rotate(CPoint2D(0, 0), 1.0, 0.0); // +90 degrees
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.y, 1.0, 1e-15);
    CPoint2D q(2, 1);
    // The offset from the centre, (1, 0), turns into (0, 1) and is added back to (1, 1), giving
    // (1, 2). Turning about the origin instead would give (-1, 2).
    q.Rotate(CPoint2D(1, 1), 1.0, 0.0);
    EXPECT_NEAR(q.x, 1.0, 1e-15);
    EXPECT_NEAR(q.y, 2.0, 1e-15);
}

TEST(Point2D, SignedDistanceToSegment)
{
    CPoint2D a(0, 0), b(10, 0);
    struct Case
    {
        CPoint2D p;
        double expected;
    } cases[] = {
        {{5, 3}, 3.0},    // left of a->b
        {{5, -3}, -3.0},  // right of it
        {{13, 4}, 5.0},   // beyond b: distance to b
        {{-3, -4}, -5.0}, // before a, on the right
        {{7, 0}, 0.0},
    };
    // The sign tells the side even beyond the ends, where the size is the distance to the nearer
    // end: (13, 4) is (3, 4) away from b, hence 5.
    for (const Case& c : cases)
        EXPECT_NEAR(c.p.DistanceToSegment(a, b), c.expected, 1e-12);
    // A segment of zero length has no side and no direction to project on; the plain distance to
    // its point is expected, sqrt(3 * 3 + 4 * 4) = 5.
    EXPECT_NEAR(CPoint2D(4, 5).DistanceToSegment(CPoint2D(1, 1), CPoint2D(1, 1)), 5.0, 1e-12);
}

TEST(Point2D, ConvertReplacesOnlyOnSuccess)
{
    CPoint2D p(300, 40); // x easting, y northing
    EXPECT_TRUE(p.Convert(FakeGridToLatLon, false));
    EXPECT_EQ(p, CPoint2D(3, 4)); // x longitude, y latitude
    EXPECT_TRUE(p.Convert(FakeGridToLatLon, true));
    // This conversion starts from the (3, 4) left by the first one: 3 / 100 * 2 = 0.06 and 4 / 10
    // * 2 = 0.8. If the flag were not passed on, the result would be (0.03, 0.4).
    EXPECT_EQ(p, CPoint2D(0.06, 0.8));
    EXPECT_FALSE(p.Convert(Refuser, true));
    EXPECT_EQ(p, CPoint2D(0.06, 0.8));
    EXPECT_FALSE(p.Convert(nullptr, true));
}

TEST(Rect2D, MemoryOrderAndSetOrder)
{
    // The constructor takes its values axis by axis, while memory holds the minimum corner and
    // then the maximum corner. Code that treats the rectangle as four raw doubles must use the
    // second order.
    CRect2D r(1, 3, 2, 4); // min x, max x, min y, max y
    double raw[4];
    // Stops the build if the rectangle gains a member or a virtual table, which would make the
    // copy below read the wrong bytes.
    static_assert(sizeof raw == sizeof r);
    std::memcpy(raw, &r, sizeof raw);
    EXPECT_EQ(raw[0], 1); // x minimum
    EXPECT_EQ(raw[1], 2); // y minimum
    EXPECT_EQ(raw[2], 3); // x maximum
    EXPECT_EQ(raw[3], 4); // y maximum
    EXPECT_EQ(r.GetWidth(), 2);
    EXPECT_EQ(r.GetHeight(), 2);
}

TEST(Rect2D, EmptyRectangleGrowsFromItsFirstPoint)
{
    CRect2D r(5, 9, 5, 9);
    r.SetRectEmpty();
    EXPECT_TRUE(r.IsRectNull());
    // The first point must replace the empty state. Were empty just a rectangle of zeros that
    // grows, the result would stretch back to the origin.
    r.IncludePoint(CPoint2D(5, 6));
    EXPECT_EQ(r, CRect2D(5, 5, 6, 6));
    // One point gives zero width and height but is not null, so size alone cannot tell an empty
    // rectangle.
    EXPECT_FALSE(r.IsRectNull());
    r.IncludePoint(2, 8);
    EXPECT_EQ(r, CRect2D(2, 5, 6, 8));
}

TEST(Rect2D, NormalizeInflateAndContainment)
{
    CRect2D r(3, 1, 4, 2);
    // Each axis is sorted on its own: 3, 1 becomes 1, 3 and 4, 2 becomes 2, 4.
    r.Normalize();
    EXPECT_EQ(r, CRect2D(1, 3, 2, 4));
    // The amounts apply to each side, so the width grows by 2 and the height by 1.
    r.InflateRect(1, 0.5);
    EXPECT_EQ(r, CRect2D(0, 4, 1.5, 4.5));
    EXPECT_TRUE(r.PtInRect(CPoint2D(0, 1.5))); // corners belong to it
    EXPECT_TRUE(r.PtInRect(CPoint2D(4, 4.5)));
    EXPECT_FALSE(r.PtInRect(CPoint2D(4.01, 2)));
    EXPECT_TRUE(CRect2D(1, 2, 2, 3).IsInside(r));
    EXPECT_TRUE(r.IsInside(r));
    EXPECT_FALSE(CRect2D(-1, 2, 2, 3).IsInside(r));
}

TEST(Rect2D, IntersectAndUnion)
{
    CRect2D r;
    // The overlap runs from the larger minimum to the smaller maximum: x from 5 to 10, y from 0 to
    // 5.
    EXPECT_TRUE(r.Intersect(CRect2D(0, 10, 0, 10), CRect2D(5, 15, -5, 5)));
    EXPECT_EQ(r, CRect2D(5, 10, 0, 5));
    EXPECT_FALSE(r.Intersect(CRect2D(0, 1, 0, 1), CRect2D(2, 3, 0, 1)));
    // A failed intersection must clear the earlier result, or a caller ignoring the return value
    // would go on with (5, 10, 0, 5).
    EXPECT_TRUE(r.IsRectNull());
    EXPECT_TRUE(r.Intersect(CRect2D(0, 1, 0, 1), CRect2D(1, 2, 0, 1))); // touching edges meet

    CRect2D empty;
    EXPECT_TRUE(r.UnionRect(empty, CRect2D(1, 2, 3, 4)));
    EXPECT_EQ(r, CRect2D(1, 2, 3, 4));
    EXPECT_TRUE(r.UnionRect(CRect2D(1, 2, 3, 4), CRect2D(-1, 0, 5, 6)));
    EXPECT_EQ(r, CRect2D(-1, 2, 3, 6));
    EXPECT_FALSE(r.UnionRect(empty, empty));
}

TEST(BoundingBox, StartsEmptyAndGrows)
{
    CBoundingBox box;
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(box.GetArea(), 0.0);
    EXPECT_FALSE(box.Encloses(0, 0));
    box.Include(1, 2);
    EXPECT_TRUE(box.IsValid());
    // A single point makes a valid box of zero area, so emptiness has to be asked with IsValid and
    // not read from the area.
    EXPECT_EQ(box.GetArea(), 0.0);
    box.Include(CPoint2D(3, -1));
    double minX, maxX, minY, maxY;
    box.Get(minX, maxX, minY, maxY);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 3);
    EXPECT_EQ(minY, -1);
    EXPECT_EQ(maxY, 2);
    EXPECT_EQ(box.GetCenter(), CPoint2D(2, 0.5));
    EXPECT_EQ(box.GetArea(), 6.0);

    CBoundingBox other;
    box.Include(other); // an empty box adds nothing
    EXPECT_EQ(box, CBoundingBox(1, 3, -1, 2));
    other.Set(10, 11, 10, 11);
    box.Include(other);
    EXPECT_EQ(box, CBoundingBox(1, 11, -1, 11));
    box.Invalidate();
    EXPECT_FALSE(box.IsValid());
    // Any two opposite corners will do; x 4 and 2 are put in order to give 2 to 4.
    EXPECT_EQ(CBoundingBox(CPoint2D(4, 1), CPoint2D(2, 3)), CBoundingBox(2, 4, 1, 3));
}

TEST(BoundingBox, ExpandAndGrowBy)
{
    CBoundingBox box(0, 4, 0, 2);
    box.Expand(1, 2);
    EXPECT_EQ(box, CBoundingBox(-1, 5, -2, 4));
    CBoundingBox grown(0, 4, 0, 2);
    // The width of 4 grows by 2, one unit on each side; the height of 2 grows by 1, half a unit on
    // each side.
    grown.GrowBy(0.5); // half as wide and high again, about the centre
    EXPECT_EQ(grown, CBoundingBox(-1, 5, -0.5, 2.5));
    CBoundingBox empty;
    empty.Expand(25, 25);
    // A margin must not turn an empty box into a valid one around some arbitrary place.
    EXPECT_FALSE(empty.IsValid());
}

TEST(BoundingBox, ContainmentOverlapAndAgainst)
{
    CBoundingBox layer(0, 10, 0, 10);
    EXPECT_TRUE(layer.Encloses(CBoundingBox(0, 10, 0, 10)));
    EXPECT_FALSE(layer.Encloses(CBoundingBox(5, 11, 0, 1)));
    EXPECT_TRUE(layer.Encloses(10, 0));
    EXPECT_TRUE(layer.Intersects(CBoundingBox(10, 12, 10, 12))); // a shared corner
    EXPECT_FALSE(layer.Intersects(CBoundingBox(10.5, 12, 0, 1)));
    EXPECT_FALSE(layer.Intersects(CBoundingBox()));

    // Against is false for a box strictly inside, and true as soon as it touches an edge or
    // crosses it.
    EXPECT_FALSE(layer.Against(CBoundingBox(2, 3, 2, 3)));
    EXPECT_TRUE(layer.Against(CBoundingBox(0, 3, 2, 3)));
    EXPECT_TRUE(layer.Against(CBoundingBox(2, 3, 4, 10)));
    EXPECT_TRUE(CBoundingBox(2, 3, 4, 10).Against(layer));
    EXPECT_TRUE(layer.Against(CBoundingBox(8, 12, 2, 3))); // sticking out
}

TEST(Segment, CreateAndProject)
{
    CSegment s;
    CPoint2D foot;
    EXPECT_FALSE(s.ProjectPoint(CPoint2D(1, 1), foot));
    EXPECT_FALSE(s.Create(CPoint2D(1, 1), CPoint2D(1, 1)));
    ASSERT_TRUE(s.Create(CPoint2D(0, 0), CPoint2D(2, 2)));
    // The foot is taken on the endless line: (4 + 7) / 2 = 5.5 on both axes, well past the end at
    // (2, 2). DistanceTo below stops at the ends instead.
    ASSERT_TRUE(s.ProjectPoint(CPoint2D(4, 7), foot));
    EXPECT_NEAR(foot.x, 5.5, 1e-12);
    EXPECT_NEAR(foot.y, 5.5, 1e-12);
    EXPECT_NEAR(s.DistanceTo(CPoint2D(0, 2)), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(s.DistanceTo(CPoint2D(5, 2)), 3.0, 1e-12); // nearest is the end (2, 2)
}
