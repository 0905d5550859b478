// The geometry of one record in memory: parts, point edits with their M and Z values, copies.
#include "shape/CShapeCoordRecord.h"

#include "geometry/CRect2D.h"

#include <gtest/gtest.h>

namespace
{
// Point i lies at (i, 0), so the x of a point found later tells which index it had here.
CShapeCoordRecord TwoParts()
{
    // Parts start at 0 and 3; five points, the second part holding two.
    CShapeCoordRecord record(SHAPE_POLYLINE);
    const double xy[] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    const DWORD starts[] = {0, 3};
    record.SetPoints(5, xy);
    record.SetParts(2, starts);
    return record;
}

// Only starts are stored: a part ends where the next one begins, and the last one ends with the
// points.
std::vector<DWORD> Starts(const CShapeCoordRecord& record)
{
    std::vector<DWORD> starts;
    for (DWORD i = 0; i < record.GetNumParts(); ++i)
        starts.push_back(record.GetPartIndex(i));
    return starts;
}
} // namespace

// Deleting a point lowers the start of the parts behind it, drops a part that has become empty and
// takes the point's measure along.
TEST(ShapeRecord, DeletePointKeepsPartsInStep)
{
    CShapeCoordRecord record = TwoParts();
    // Point 3 opens the second part. Old point 4 moves down to index 3, so the start stays 3;
    // after the second deletion only points 0 to 2 are left and start 3 would lie past the end.
    ASSERT_TRUE(record.DeletePoint(3));
    EXPECT_EQ(Starts(record), (std::vector<DWORD>{0, 3})) << "the second part now holds one point";
    ASSERT_TRUE(record.DeletePoint(3));
    EXPECT_EQ(Starts(record), (std::vector<DWORD>{0})) << "a part without points is removed";
    EXPECT_EQ(record.GetNumPoints(), 3u);

    CShapeCoordRecord first = TwoParts();
    ASSERT_TRUE(first.DeletePoint(1));
    // Point 1 belongs to the first part, so the second start moves from 3 to 2.
    EXPECT_EQ(Starts(first), (std::vector<DWORD>{0, 2}));

    // A record of one part keeps its start, even when its first point goes.
    CPolyline line;
    line.AddPoint(0, 0);
    line.AddPoint(1, 1);
    line.AddPoint(2, 2);
    CShapeCoordRecord single(line, false);
    const double m[] = {5, 6, 7};
    single.SetMeasure(3, m, 7, 5);
    ASSERT_TRUE(single.DeletePoint(0));
    EXPECT_EQ(Starts(single), (std::vector<DWORD>{0}));
    DWORD count = 0;
    const double* values = single.GetMeasure(count);
    ASSERT_EQ(count, 2u);
    // The measures 5, 6, 7 have become 6, 7.
    EXPECT_EQ(values[0], 6.0);
    // The record reports success here, unlike CShapefileObject::DeletePoint, which returns false
    // for a point that does not exist.
    EXPECT_TRUE(single.DeletePoint(10)) << "an index beyond the points changes nothing";
    EXPECT_EQ(single.GetNumPoints(), 2u);
}

// Insertion is refused for several parts and for fewer than two points, and a refusal leaves the
// record as it was.
TEST(ShapeRecord, InsertPointOnlyIntoOnePartOfTwoOrMorePoints)
{
    CPolyline line;
    line.AddPoint(0, 0);
    line.AddPoint(2, 2);
    CShapeCoordRecord record(line, false);
    record.SetType(SHAPE_POLYLINEM);
    const double m[] = {1, 2};
    record.SetMeasure(2, m, 1, 2);
    ASSERT_TRUE(record.InsertPoint(1, CPoint2D(1, 1)));
    DWORD count = 0;
    const double* values = record.GetMeasure(count);
    ASSERT_EQ(count, 3u);
    // CPoint2D brings no measure, so the new point gets 0 and the old values move apart: 1, 2
    // becomes 1, 0, 2.
    EXPECT_EQ(values[1], 0.0);
    EXPECT_EQ(values[2], 2.0);

    CShapeCoordRecord two = TwoParts();
    CShapeCoordRecord point(CPoint2D(1, 1));
    CShapeCoordRecord onePoint(SHAPE_POLYLINE);
    // AddPart with coordinates begins a part holding that single point, which is one too few for
    // an insertion.
    onePoint.AddPart(1, 1);
    for (CShapeCoordRecord* r : {&two, &point, &onePoint})
    {
        const DWORD before = r->GetNumPoints();
        EXPECT_FALSE(r->InsertPoint(0, CPoint2D(9, 9)));
        EXPECT_EQ(r->GetNumPoints(), before);
    }
}

TEST(ShapeRecord, PartsAppendAndCopies)
{
    CShapeCoordRecord record = TwoParts();
    CPolyline part;
    // The second part covers points 3 and 4, so part[1] is the point with x = 4.
    ASSERT_TRUE(record.GetPart(1, part));
    ASSERT_EQ(part.GetNumPoints(), 2);
    EXPECT_EQ(part[1].x, 4.0);
    EXPECT_FALSE(record.GetPart(2, part));
    CPoint2D first;
    // Given a CPoint2D, GetPart yields the first point of the part instead of all its points.
    ASSERT_TRUE(record.GetPart(1, first));
    EXPECT_EQ(first.x, 3.0);

    CShapeCoordRecord target(SHAPE_POLYLINE);
    ASSERT_TRUE(target.Append(record));
    EXPECT_EQ(Starts(target), (std::vector<DWORD>{0, 3}));
    CShapeCoordRecord noParts(SHAPE_MULTIPOINT);
    const double xy[] = {1, 1};
    noParts.SetPoints(1, xy);
    // A source without parts is refused, and the target keeps its five points.
    EXPECT_FALSE(target.Append(noParts));
    EXPECT_EQ(target.GetNumPoints(), 5u);
    EXPECT_FALSE(target.AddPart(CPolyline()));
    EXPECT_EQ(target.GetNumParts(), 2u);

    CShapeCoordRecord z = TwoParts();
    z.SetType(SHAPE_POLYLINEZ);
    const double zv[] = {1, 2, 3, 4, 5}, mv[] = {9, 8, 7, 6, 5};
    z.SetZ(5, zv, 5, 1);
    // The bounds 2 and 7 are deliberately not those of the values, which run from 5 to 9. The
    // checks below thus show that the given bounds are kept and copied, not worked out again.
    z.SetMeasure(5, mv, 7.0, 2.0);
    CShapeCoordRecord copy(z);
    CShapeCoordRecord assigned;
    // The target starts out default-constructed, so the assignment has to bring over the type and
    // parts as well as the values.
    assigned = z;
    for (const CShapeCoordRecord* c : {&copy, &assigned})
    {
        EXPECT_EQ(c->GetType(), SHAPE_POLYLINEZ);
        EXPECT_EQ(Starts(*c), (std::vector<DWORD>{0, 3}));
        DWORD count = 0;
        EXPECT_EQ(c->GetZ(count)[4], 5.0);
        EXPECT_EQ(c->GetMeasure(count)[0], 9.0);
        double lo, hi;
        c->GetMeasureMinMax(lo, hi);
        EXPECT_EQ(lo, 2.0);
        EXPECT_EQ(hi, 7.0);
        c->GetZMinMax(lo, hi);
        EXPECT_EQ(lo, 1.0);
        EXPECT_EQ(hi, 5.0);
    }
    CRect2D box;
    ASSERT_TRUE(copy.GetExtents(box));
    EXPECT_EQ(box.m_dMaxX, 4.0);
}
