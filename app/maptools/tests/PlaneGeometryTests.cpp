// The tolerance layer, segments and the ring cutter on hand-worked cases.
#include "maptools/CRingCutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
// Builds the square from (0,0) to (10,10) as four segments, each starting where the one before
// ends and the last returning to the first point. The list and its segments are heap objects that
// the caller must hand to a cutter or release with FreeSegmentList.
CSplitSegmentList* SquareRing()
{
    auto* ring = new CSplitSegmentList();
    ring->push_back(new CSplitSegment(CVector2D(0, 0), CVector2D(10, 0)));
    ring->push_back(new CSplitSegment(CVector2D(10, 0), CVector2D(10, 10)));
    ring->push_back(new CSplitSegment(CVector2D(10, 10), CVector2D(0, 10)));
    ring->push_back(new CSplitSegment(CVector2D(0, 10), CVector2D(0, 0)));
    return ring;
}

// Shoelace sum over the segments. For SquareRing the four terms are 0, 100, 100 and 0, so the
// result is 200 / 2 = 100. The sign follows the winding and the value means an area only if the
// chain is closed, so the callers check IsClosedChain and take fabs.
double RingArea(const CSplitSegmentList& ring)
{
    double a = 0;
    for (const CSplitSegment* s : ring)
        a += s->GetStart().x * s->GetEnd().y - s->GetEnd().x * s->GetStart().y;
    return a / 2;
}

bool IsClosedChain(const CSplitSegmentList& ring)
{
    if (ring.empty())
        return false;
    // Starting from the end of the last segment makes the first pass of the loop test the closing
    // joint as well. The empty check above has to come first, because back() on an empty list is
    // undefined.
    CVector2D prev = ring.back()->GetEnd();
    for (const CSplitSegment* s : ring)
    {
        // The point comparison has a tolerance, so joints that differ by less than 0.0001 in each
        // coordinate still count as closed.
        if (s->GetStart() != prev)
            return false;
        prev = s->GetEnd();
    }
    return true;
}
} // namespace

TEST(PlaneGeometry, CompareTolModesAreStrictAtTheTolerance)
{
    const double tol = GetTolerance();
    EXPECT_DOUBLE_EQ(tol, 0.0001);
    // As these rows use them, mode 0 is equal, 1 apart, 2 greater, 3 not less, 4 less and 5 not
    // greater, each judged with the tolerance; modes 6 and -1 give false. A difference of exactly
    // 0.0001 is neither equal (mode 0) nor apart (mode 1).
    struct Case
    {
        double a;
        int mode;
        double b;
        bool expected;
    } cases[] = {
        {1.0, 0, 1.00005, true},   {0, 0, 0.0001, false}, {0, 1, 0.0001, false}, {0, 1, 0.0002, true},
        {1.0002, 2, 1.0, true},    {1.00005, 2, 1.0, false}, {0.99995, 3, 1.0, true}, {0.9998, 3, 1.0, false},
        {0.9998, 4, 1.0, true},    {0.99995, 4, 1.0, false}, {1.00005, 5, 1.0, true}, {1.0002, 5, 1.0, false},
        {1.0, 6, 1.0, false},      {1.0, -1, 1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareTol(c.a, c.mode, c.b, tol), c.expected) << c.a << " mode " << c.mode << " " << c.b;
}

TEST(PlaneGeometry, PointsDirectionsAnglesAndCross)
{
    // Each coordinate is compared by itself. The distance between these points is about 0.000127,
    // more than the tolerance, yet they are equal because neither axis differs by 0.0001.
    EXPECT_TRUE(CVector2D(0, 0) == CVector2D(0.00009, 0.00009));
    EXPECT_FALSE(CVector2D(0, 0) != CVector2D(0.00009, 0.00009));
    EXPECT_TRUE(CVector2D(0, 0) != CVector2D(0.0002, 0));
    const CVector2D o(0, 0);
    // Directions run counter-clockwise from the positive x axis and stay non-negative, so straight
    // down is 3/2 pi and not -pi/2.
    EXPECT_DOUBLE_EQ(o.Direction(CVector2D(1, 0)), 0);
    EXPECT_NEAR(o.Direction(CVector2D(0, 1)), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(o.Direction(CVector2D(-1, 0)), std::numbers::pi, 1e-12);
    EXPECT_NEAR(o.Direction(CVector2D(0, -1)), 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(o.Direction(CVector2D(0.00005, 0)), 0);
    EXPECT_NEAR(NormalizeAngle(-std::numbers::pi / 2), 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(NormalizeAngle(2 * std::numbers::pi), 0);
    // An angle less than the tolerance short of a full turn snaps to 0, so two nearly equal
    // directions on either side of the x axis do not end up a whole turn apart.
    EXPECT_DOUBLE_EQ(NormalizeAngle(2 * std::numbers::pi - 0.00005), 0);
    EXPECT_NEAR(NormalizeAngle(4 * std::numbers::pi + 1), 1, 1e-12);
    // The reversed cross product: (1,0) x (0,1) is -1 here.
    EXPECT_DOUBLE_EQ(CVector2D(1, 0).Cross(CVector2D(0, 1)), -1);
    EXPECT_DOUBLE_EQ(CVector2D(0, 1).Cross(CVector2D(1, 0)), 1);
}

TEST(PlaneGeometry, RectanglesOverlapWithinToleranceAndNormalize)
{
    // The arguments are left, top, right, bottom with y pointing up, so a well-formed rectangle
    // has top >= bottom.
    const CBoundsRect a(0, 10, 10, 0);
    // A gap of 0.00005 between the right side of one and the left side of the other still counts
    // as overlap; a gap of 0.0002 does not.
    EXPECT_TRUE(a.Overlaps(CBoundsRect(10.00005, 10, 20, 0)));
    EXPECT_FALSE(a.Overlaps(CBoundsRect(10.0002, 10, 20, 0)));
    CBoundsRect n(10, 0, 0, 10);
    n.Normalize();
    EXPECT_TRUE(n.IsEqual(CBoundsRect(0, 10, 10, 0)));
    EXPECT_TRUE(a.Contains(CBoundsRect(0, 10, 10, 0)));
    // Contains is exact where Overlaps is tolerant: equal sides pass, but sticking out by 0.00001,
    // a tenth of the tolerance, is refused.
    EXPECT_FALSE(a.Contains(CBoundsRect(-0.00001, 10, 10, 0)));
    // The sides start inverted at the extremes so that the first Include sets all four. The two
    // points span x -1 to 2 and y 3 to 5, and Inflate(1) turns that into left -2, top 6, right 3,
    // bottom 2.
    CBoundsRect g(1e30, -1e30, -1e30, 1e30);
    g.Include(CVector2D(2, 3));
    g.Include(CVector2D(-1, 5));
    g.Inflate(1);
    EXPECT_TRUE(g.IsEqual(CBoundsRect(-2, 6, 3, 2)));
}

TEST(Segments, IntersectionsOffsetsAndDistances)
{
    const CSplitSegment a(CVector2D(0, 0), CVector2D(10, 0));
    CVector2D x;
    EXPECT_EQ(a.LineIntersection(CSplitSegment(CVector2D(5, -5), CVector2D(5, 5)), &x), 1);
    EXPECT_TRUE(x == CVector2D(5, 0));
    // LineIntersection extends both segments to endless lines, so x = 20 is reported although a
    // ends at 10. The second row of the table below gives the same pair to SegmentIntersection,
    // which returns 0.
    EXPECT_EQ(a.LineIntersection(CSplitSegment(CVector2D(20, -5), CVector2D(20, 5)), &x), 1);
    EXPECT_TRUE(x == CVector2D(20, 0));

    // Collinear segments return the ends of the shared piece: two points for an overlap, one where
    // they only touch. The order is not always along a, since the (5,0)-(15,0) row gives (10,0)
    // before (5,0). Points beyond n are filler and are not compared.
    struct Case
    {
        CSplitSegment b;
        int n;
        CVector2D pts[2];
    } cases[] = {
        {CSplitSegment(CVector2D(5, -5), CVector2D(5, 5)), 1, {CVector2D(5, 0), CVector2D(0, 0)}},
        {CSplitSegment(CVector2D(20, -5), CVector2D(20, 5)), 0, {}},
        {CSplitSegment(CVector2D(0, 1), CVector2D(10, 1)), 0, {}},
        {CSplitSegment(CVector2D(5, 0), CVector2D(15, 0)), 2, {CVector2D(10, 0), CVector2D(5, 0)}},
        {CSplitSegment(CVector2D(10, 0), CVector2D(20, 0)), 1, {CVector2D(10, 0), CVector2D(0, 0)}},
        {CSplitSegment(CVector2D(2, 0), CVector2D(5, 0)), 2, {CVector2D(2, 0), CVector2D(5, 0)}},
    };
    for (const Case& c : cases)
    {
        CVector2D out[4];
        ASSERT_EQ(a.SegmentIntersection(c.b, out), c.n);
        for (int i = 0; i < c.n; ++i)
            EXPECT_TRUE(out[i] == c.pts[i]) << i << ": " << out[i].x << "," << out[i].y;
    }
    // Short segments whose direction product is below the tolerance count as parallel.
    const CSplitSegment s1(CVector2D(0, 0), CVector2D(0.005, 0));
    // The two are perpendicular, but their cross product is 0.005 * 0.005 = 0.000025, below
    // 0.0001, so the result is 3 and not the 1 of a normal crossing.
    EXPECT_EQ(s1.LineIntersection(CSplitSegment(CVector2D(0, 0), CVector2D(0, 0.005)), &x), 3);

    // Offset returns a new segment that the caller owns. Side 1 moves it to the left of its
    // direction and -1 to the right; a segment without length has no direction, so it yields null.
    std::unique_ptr<CSplitSegment> left(a.Offset(2, 1)), right(a.Offset(2, -1));
    EXPECT_TRUE(left->GetStart() == CVector2D(0, 2) && left->GetEnd() == CVector2D(10, 2));
    EXPECT_TRUE(right->GetStart() == CVector2D(0, -2) && right->GetEnd() == CVector2D(10, -2));
    EXPECT_EQ(CSplitSegment(CVector2D(3, 3), CVector2D(3, 3)).Offset(2, 1), nullptr);

    CSplitSegment e = a;
    e.ExtendEnd(5);
    EXPECT_TRUE(e.GetEnd() == CVector2D(15, 0));
    // Restored from a so that the start is extended on its own, without the earlier change to the
    // end.
    e = a;
    e.ExtendStart(5);
    EXPECT_TRUE(e.GetStart() == CVector2D(-5, 0));
    EXPECT_NEAR(a.DistanceToPoint(CVector2D(5, 3)), 3, 1e-12);
    // The foot of the perpendicular from (13,4) falls past the end, so the distance runs to the
    // endpoint (10,0): the root of 3*3 + 4*4 is 5.
    EXPECT_NEAR(a.DistanceToPoint(CVector2D(13, 4)), 5, 1e-12);
    // The code is 0 at the start, 2 at the end and 1 for a point that is neither.
    EXPECT_EQ(a.EndpointCode(CVector2D(0, 0)), 0);
    EXPECT_EQ(a.EndpointCode(CVector2D(10, 0)), 2);
    EXPECT_EQ(a.EndpointCode(CVector2D(4, 0)), 1);

    // Neither Clone nor the copy constructor carries the tag over, so code that marks segments has
    // to set the tag again on a copy.
    CSplitSegment tagged(CVector2D(1, 1), CVector2D(2, 2));
    tagged.SetTag(-999999);
    std::unique_ptr<CSplitSegment> clone(tagged.Clone());
    CSplitSegment copy(tagged);
    EXPECT_EQ(clone->GetTag(), 0);
    EXPECT_EQ(copy.GetTag(), 0);
}

TEST(Segments, TurnAnglesAndJoins)
{
    const CSplitSegment a(CVector2D(0, 0), CVector2D(10, 0));
    const CSplitSegment up(CVector2D(10, 0), CVector2D(10, 10));
    const CSplitSegment on(CVector2D(10, 0), CVector2D(20, 0));
    // The angle lies between the two segments at their shared point, measured on the side given by
    // the last argument. The two sides add up to a full turn: pi/2 and 3/2 pi for this corner, pi
    // and pi when the path goes straight on.
    EXPECT_NEAR(SegmentTurnAngle(a, up, 1), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(SegmentTurnAngle(a, up, -1), 3 * std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(SegmentTurnAngle(a, on, 1), std::numbers::pi, 1e-9);
    EXPECT_NEAR(SegmentTurnAngle(a, on, -1), std::numbers::pi, 1e-9);

    // JoinAt carries both segments to the crossing of their lines, y = 1 and x = 9, and moves the
    // end of p and the start of q there. Both objects change.
    CSplitSegment p(CVector2D(0, 1), CVector2D(8, 1)), q(CVector2D(9, 3), CVector2D(9, 10));
    p.JoinAt(q);
    EXPECT_TRUE(p.GetEnd() == CVector2D(9, 1));
    EXPECT_TRUE(q.GetStart() == CVector2D(9, 1));
}

TEST(Segments, NodesStayOrderedAlongTheSegmentWithoutDuplicates)
{
    CNodedSegment s(CVector2D(0, 0), CVector2D(10, 0));
    CSplitSegmentList dummy;
    // These nodes belong to no crossing, so the end position of an empty list stands in for the
    // other segment. It must not be dereferenced.
    const SegmentPos none = dummy.end();
    s.AddNode(new CSegmentNode(none, CVector2D(5, 0)));
    s.AddNode(new CSegmentNode(none, CVector2D(2, 0)));
    s.AddNode(new CSegmentNode(none, CVector2D(8, 0)));
    // Within the tolerance of the node at 5, so it is not added: the count stays 3 and the node
    // keeps x = 5. The others arrive as 5, 2, 8 and are read back as 2, 5, 8.
    s.AddNode(new CSegmentNode(none, CVector2D(5.00001, 0)));
    ASSERT_EQ(s.GetNodeCount(), 3);
    EXPECT_DOUBLE_EQ(s.GetNode(0)->m_point.x, 2);
    EXPECT_DOUBLE_EQ(s.GetNode(1)->m_point.x, 5);
    EXPECT_DOUBLE_EQ(s.GetNode(2)->m_point.x, 8);
    EXPECT_DOUBLE_EQ(s.NextPointAfter(CVector2D(5, 0)).x, 8);
    // No node lies beyond 9, so the answer is the end of the segment itself.
    EXPECT_DOUBLE_EQ(s.NextPointAfter(CVector2D(9, 0)).x, 10);

    // Crossings with a list are recorded on both noded segments, in list positions.
    CSplitSegmentList list;
    list.push_back(new CNodedSegment(CVector2D(3, -1), CVector2D(3, 1)));
    list.push_back(new CNodedSegment(CVector2D(7, -1), CVector2D(7, 1)));
    list.push_back(new CNodedSegment(CVector2D(0, 0), CVector2D(10, 0)));
    // The horizontal segment is a member of the list it is tested against. Its own position is
    // passed along so that the nodes made on the vertical segments can refer back to it, and it
    // records no crossing with itself.
    auto own = std::prev(list.end());
    auto* horizontal = static_cast<CNodedSegment*>(*own);
    EXPECT_TRUE(horizontal->FindIntersections(list, &own));
    ASSERT_EQ(horizontal->GetNodeCount(), 2);
    EXPECT_EQ(*horizontal->GetNode(0)->m_other, list.front());
    EXPECT_EQ(static_cast<CNodedSegment*>(list.front())->GetNodeCount(), 1);
    EXPECT_EQ(*static_cast<CNodedSegment*>(list.front())->GetNode(0)->m_other, horizontal);
    // The nodes hold positions in this list, so the segments go only after the last m_other check.
    // Deleting through the base pointer needs a virtual destructor in CSplitSegment.
    for (CSplitSegment* seg : list)
        delete seg;
}

TEST(Segments, RingContainsPointAndBounds)
{
    CSplitSegmentList* ring = SquareRing();
    // The result has three states: 1 inside, -1 outside and 0 on the boundary. Do not use it as a
    // plain condition, because -1 also converts to true.
    EXPECT_EQ(RingContainsPoint(*ring, CVector2D(5, 5)), 1);
    EXPECT_EQ(RingContainsPoint(*ring, CVector2D(15, 5)), -1);
    EXPECT_EQ(RingContainsPoint(*ring, CVector2D(10, 5)), 0);
    // With 0.5 as the argument, each side of the box moves out by 1.
    EXPECT_TRUE(SegmentListBounds(*ring, 0.5).IsEqual(CBoundsRect(-1, 11, 11, -1)));
    CSplitSegmentList empty;
    const CBoundsRect e = SegmentListBounds(empty, 0);
    // With no segments the box keeps its inverted start values, left greater than right, so a
    // caller has to allow for an empty list before using the sides as a real area.
    EXPECT_EQ(e.left, 1e30);
    EXPECT_EQ(e.right, -1e30);
    FreeSegmentList(ring);
}

// Hand-drawn cuts of the square (0,0)-(10,10): the expected area and whether the ring changed.
TEST(RingCutter, HandDrawnCuts)
{
    // The areas follow by hand: the straight cut keeps 5 * 10 = 50, the L removes a 5 * 5 corner
    // and leaves 75. In the last row the second segment meets the first at (5,5), so the same
    // corner goes and the overshoot to (5,6) and the piece from (4,5) have no effect.
    struct Case
    {
        const char* name;
        std::vector<std::pair<CVector2D, CVector2D>> path;
        double area;
    } cases[] = {
        {"straight across keeps the left half", {{CVector2D(5, -5), CVector2D(5, 15)}}, 50},
        {"through two opposite vertices keeps a triangle", {{CVector2D(-5, -5), CVector2D(15, 15)}}, 50},
        {"along an edge changes nothing", {{CVector2D(-5, 0), CVector2D(15, 0)}}, 100},
        {"touching a corner from outside changes nothing", {{CVector2D(-5, 5), CVector2D(5, -5)}}, 100},
        {"an L-shaped path entering and leaving by adjacent edges",
         {{CVector2D(5, -5), CVector2D(5, 5)}, {CVector2D(5, 5), CVector2D(15, 5)}},
         75},
        {"missing the ring changes nothing", {{CVector2D(20, 20), CVector2D(30, 30)}}, 100},
        {"a second segment starting elsewhere and crossing the first is cut at the crossing",
         {{CVector2D(5, -5), CVector2D(5, 6)}, {CVector2D(4, 5), CVector2D(15, 5)}},
         75},
    };
    for (const Case& c : cases)
    {
        CRingCutter cutter(SquareRing());
        for (const auto& [a, b] : c.path)
        {
            // g ends with this pass of the loop while the path may go on, so the cutter cannot
            // rely on the pointer after AddPathSegment returns.
            CSplitSegment g(a, b);
            cutter.AddPathSegment(&g);
        }
        // A null segment after the path is accepted and must leave the ring closed and with the
        // expected area.
        cutter.AddPathSegment(nullptr);
        // DetachRing hands the ring to the caller, who then frees it.
        CSplitSegmentList* ring = cutter.DetachRing();
        ASSERT_NE(ring, nullptr);
        EXPECT_TRUE(IsClosedChain(*ring)) << c.name;
        EXPECT_NEAR(std::fabs(RingArea(*ring)), c.area, 1e-9) << c.name;
        FreeSegmentList(ring);
    }
}

TEST(RingCutter, LeftHalfIsWalkedFromTheEntryPoint)
{
    CRingCutter cutter(SquareRing());
    CSplitSegment g(CVector2D(5, -5), CVector2D(5, 15));
    cutter.AddPathSegment(&g);
    CSplitSegmentList* ring = cutter.DetachRing();
    // The kept ring begins with the cut itself, from the entry (5,0) to the exit (5,10), and then
    // follows the old edges through (0,10) and (0,0) back to the entry.
    const CVector2D expected[] = {CVector2D(5, 0), CVector2D(5, 10), CVector2D(0, 10), CVector2D(0, 0)};
    // This has to stop the test on a mismatch, because the loop below indexes four expected points
    // by the length of the ring.
    ASSERT_EQ(ring->size(), 4u);
    int i = 0;
    for (const CSplitSegment* s : *ring)
        EXPECT_TRUE(s->GetStart() == expected[i++]);
    FreeSegmentList(ring);
}

TEST(RingCutter, OutsideModeOpensWherePathLeaves)
{
    // A path inside the ring's box whose first crossing piece lies outside: ignored in inside
    // mode, taken once the path bounds lie within the ring bounds.
    CRingCutter inside(SquareRing());
    // Starts on the right edge and runs outward, so no part of it crosses the interior and the
    // area stays 100.
    CSplitSegment g2(CVector2D(10, 5), CVector2D(20, 5));
    inside.AddPathSegment(&g2);
    CSplitSegmentList* r1 = inside.DetachRing();
    EXPECT_NEAR(std::fabs(RingArea(*r1)), 100, 1e-9);
    FreeSegmentList(r1);

    CRingCutter outside(SquareRing());
    // The box from 1 to 9 lies within the ring's 0 to 10, which selects the outside mode. It is
    // set before the first segment, since that segment is judged by the mode in force when it is
    // added.
    outside.SetPathBounds(CBoundsRect(1, 9, 9, 1));
    CSplitSegment g3(CVector2D(10, 5), CVector2D(20, 5));
    outside.AddPathSegment(&g3);
    EXPECT_TRUE(outside.IsPathOpen());
}
