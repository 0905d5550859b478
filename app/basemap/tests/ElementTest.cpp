// The element model: measures, point indexing across parts, transforms, text boxes, clones,
// defaults, and the heap each element's memory goes back to.
#include "BasemapTestUtil.h"
#include "FakeDriver.h"

#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"

#include "basemap/CLayerHeap.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace
{
// Reserves exactly as many points as are listed, because AddPoint refuses a point beyond the
// reserved capacity. The ring is left open: the first point is not repeated at the end. The caller
// owns the returned region until it is handed to a parent or deleted.
CBasemapRegion* MakeRegion(std::initializer_list<std::pair<double, double>> points)
{
    auto* r = new CBasemapRegion;
    r->ReservePoints(static_cast<uint32_t>(points.size()));
    for (const auto& p : points)
        r->AddPoint(p.first, p.second);
    return r;
}

// Starts from (-1, -1), which GetPoint leaves alone when the index is out of range, so that value
// reads as "no such point". A real vertex at (-1, -1) would look the same.
CPoint2D PointOf(const CBasemapElement& e, uint32_t i)
{
    CBasemapVertex v(-1, -1);
    e.GetPoint(i, v);
    return v.m_Point;
}
} // namespace

TEST(Element, MeasuresOfLinesRegionsAndParts)
{
    struct Case
    {
        const char* name;
        // Each case owns its element, and the loop deletes it after the checks.
        CBasemapElement* element;
        double length;
        double area;
        uint32_t points;
    };
    // The outer square has an open length of 6 and an area of 4, the inner one 3 and 1. Deleting
    // the multi-region at the end of its case is the only release, so the rings belong to it once
    // added.
    auto* holed = new CBasemapMultiRegion;
    holed->AddRing(MakeRegion({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    holed->AddRing(MakeRegion({{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}, {0.5, 1.5}}));
    auto* parts = new CBasemapPolyline;
    parts->AddPart(MakeLine({{0, 0}, {3, 4}}));
    parts->AddPart(MakeLine({{0, 0}, {1, 0}, {1, 1}}));
    // The clockwise triangle shows that area carries no sign: its sides of 4 and 5 are counted,
    // the closing side of 3 is not, and the area is 3 x 4 / 2 = 6.
    const Case cases[] = {
        {"new line", new CBasemapLine, 0.0, 0.0, 0},
        {"two points", MakeLine({{0, 0}, {3, 4}}), 5.0, 0.0, 2},
        // The closing side is not part of the length.
        {"unit square line", MakeLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 3.0, 1.0, 4},
        {"unit square region", MakeRegion({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 3.0, 1.0, 4},
        {"clockwise triangle", MakeRegion({{0, 0}, {0, 4}, {3, 0}}), 4.0 + 5.0, 6.0, 3},
        // A hole adds its area: 4 + 1.
        {"two rings", holed, 6.0 + 3.0, 5.0, 8},
        // Parts of 2 and 3 points: lengths 5 and 2; the open triangle's closed area 0.5.
        {"two parts", parts, 7.0, 0.5, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.element->GetLength(), c.length, 1e-12);
        EXPECT_NEAR(c.element->GetArea(), c.area, 1e-12);
        EXPECT_EQ(c.element->GetPointCount(), c.points);
        EXPECT_TRUE(c.element->HasMeasures());
        delete c.element;
    }
}

TEST(Element, ReservedCapacityAndInsertion)
{
    CBasemapLine line;
    // AddPoint never grows the storage, so the fourth point is refused. InsertPoint does grow it,
    // as the insertions below take the same line to five points.
    ASSERT_TRUE(line.ReservePoints(3));
    EXPECT_TRUE(line.AddPoint(0, 0));
    EXPECT_TRUE(line.AddPoint(1, 0));
    EXPECT_TRUE(line.AddPoint(2, 0));
    EXPECT_FALSE(line.AddPoint(3, 0));
    EXPECT_EQ(line.GetPointCount(), 3u);
    EXPECT_FALSE(line.ReservePoints(2));                    // smaller than the capacity
    EXPECT_TRUE(line.InsertPoint(3, CBasemapVertex(9, 9))); // appends
    // The line now has four points, so index 4 would append but index 5 would leave a gap and is
    // refused.
    EXPECT_FALSE(line.InsertPoint(5, CBasemapVertex(9, 9)));
    EXPECT_TRUE(line.InsertPoint(0, CBasemapVertex(-1, 0)));
    EXPECT_EQ(line.GetPointCount(), 5u);
    EXPECT_EQ(PointOf(line, 0), CPoint2D(-1, 0));
    EXPECT_EQ(PointOf(line, 4), CPoint2D(9, 9));
    // Deleting the front vertex shifts the others down, which brings the original (0, 0) back to
    // index 0.
    EXPECT_TRUE(line.DeletePoint(0));
    EXPECT_EQ(PointOf(line, 0), CPoint2D(0, 0));
    CBasemapLine empty;
    EXPECT_FALSE(empty.DeletePoint(0));
}

TEST(Element, PointIndexAcrossPartsAndMembers)
{
    // Indexes run on from part to part: the first part holds 0 to 2 and the second 3 to 6, so
    // index 3 is the second part's first point.
    CBasemapPolyline polyline;
    polyline.AddPart(MakeLine({{0, 0}, {1, 0}, {2, 0}}));
    polyline.AddPart(MakeLine({{10, 0}, {11, 0}, {12, 0}, {13, 0}}));
    EXPECT_EQ(polyline.GetPointCount(), 7u);
    EXPECT_EQ(polyline.GetPartCount(), 2u);
    EXPECT_EQ(PointOf(polyline, 3), CPoint2D(10, 0));
    EXPECT_EQ(PointOf(polyline, 7), CPoint2D(-1, -1)); // beyond: the vertex is left as it was
    CPolyline all;
    polyline.AppendToPolyline(all);
    ASSERT_EQ(all.GetNumPoints(), 7);
    EXPECT_EQ(all[6], CPoint2D(13, 0));
    // Index 6 lands on the last point of the second part. The extents asked for next must include
    // the new y of 5, so a change made through the parent may not leave an old box behind.
    polyline.SetPoint(6, CBasemapVertex(13, 5));
    CBoundingBox box;
    EXPECT_EQ(polyline.GetExtents(box), CBoundingBox(0, 13, 0, 5));

    CBasemapMultiPoint multi;
    EXPECT_EQ(multi.GetKind(), BM_KIND_MULTIPOINT);
    // Unlike a line, a multipoint has its points as soon as they are reserved, all at (0, 0).
    // SetPoint then fills them in, and any left unset still count in the extents.
    ASSERT_TRUE(multi.ReservePoints(3));
    EXPECT_EQ(multi.GetPointCount(), 3u);
    EXPECT_EQ(PointOf(multi, 2), CPoint2D(0, 0));
    multi.SetPoint(2, CBasemapVertex(4, 5));
    EXPECT_EQ(PointOf(multi, 2), CPoint2D(4, 5));
    EXPECT_EQ(multi.GetExtents(box), CBoundingBox(0, 4, 0, 5));
}

TEST(Element, TransformMovesThenScalesThenRotates)
{
    // (x, y) moved by (dx, dy), scaled by (sx, sy) about the centre, turned about it by the angle
    // (counter-clockwise for a positive angle), worked by hand.
    struct Case
    {
        CPoint2D in;
        double sx, sy, dx, dy;
        CPoint2D centre;
        double degrees;
        CPoint2D out;
    };
    // The second case fixes the order of the steps: scaling (1, 0) about (1, 1) before moving it
    // would end at (3, 2) instead of (1, 3).
    const Case cases[] = {
        {{1, 0}, 1, 1, 0, 0, {0, 0}, 90, {0, 1}},
        {{1, 0}, 2, 3, 1, 1, {1, 1}, 90, {1, 3}}, // (2,1) -> (3,1) -> (1,3)
        {{2, 2}, 0.5, 0.5, -2, 0, {0, 0}, 0, {0, 1}},
        {{5, 5}, 1, 1, 0, 0, {4, 4}, 180, {3, 3}},
    };
    for (const Case& c : cases)
    {
        // With a single point the extents shrink to that point, so MinX must equal the transformed
        // x.
        CBasemapLine line;
        line.ReservePoints(1);
        line.AddPoint(c.in.x, c.in.y);
        line.Transform(c.sx, c.sy, c.dx, c.dy, c.centre, c.degrees * M_PI / 180.0);
        const CPoint2D p = PointOf(line, 0);
        EXPECT_NEAR(p.x, c.out.x, 1e-12);
        EXPECT_NEAR(p.y, c.out.y, 1e-12);
        CBoundingBox box;
        EXPECT_NEAR(line.GetExtents(box).MinX(), c.out.x, 1e-12); // rebuilt once at the end
    }
}

TEST(Element, TextBoxesAnglesAndScaling)
{
    CBasemapText text;
    // The height is given as -2 and kept as 2, so the box still rises from y = 1 to 3.
    text.SetText(L"abc", CPoint2D(1, 1), 0.0, -2.0);
    // Width 0.7 x 3 characters x height 2.
    EXPECT_DOUBLE_EQ(text.m_dHeight, 2.0);
    CBoundingBox box;
    text.GetExtents(box);
    EXPECT_NEAR(box.MaxX(), 1 + 4.2, 1e-12);
    EXPECT_NEAR(box.MaxY(), 3.0, 1e-12);
    EXPECT_EQ(text.GetPointCount(), 4u);

    // At 90 degrees the baseline runs up the y axis, putting corner 1 at (0, 4.2). The text's
    // height then points to negative x, which puts corner 2 and the box's MinX at -2.
    CBasemapText turned;
    turned.SetText(L"abc", CPoint2D(0, 0), 90.0, 2.0);
    EXPECT_NEAR(turned.m_Outline[1].x, 0.0, 1e-12);
    EXPECT_NEAR(turned.m_Outline[1].y, 4.2, 1e-12);
    EXPECT_NEAR(turned.m_Outline[2].x, -2.0, 1e-12);
    turned.GetExtents(box);
    EXPECT_NEAR(box.MinX(), -2.0, 1e-12);
    EXPECT_DOUBLE_EQ(turned.m_dAngle, 90.0);

    CBasemapText boxed;
    boxed.SetTextBox(L"x", 0, 0, 4, 1);
    // Scaling is about the origin and takes the height along: 1 becomes 2 and corner (4, 1)
    // becomes (8, 2). The no-anchor marker must be skipped, since a multiplied marker would pass
    // for a real position.
    boxed.Scale(2.0);
    EXPECT_DOUBLE_EQ(boxed.m_dHeight, 2.0);
    EXPECT_EQ(boxed.m_Outline[2], CPoint2D(8, 2));
    EXPECT_EQ(boxed.m_Anchor.m_Point.x, BM_NO_ANCHOR); // no anchor stays none
    boxed.m_Anchor.m_Point.Set(1, 1);
    boxed.Scale(3.0);
    EXPECT_EQ(boxed.m_Anchor.m_Point, CPoint2D(3, 3));

    // Transform: the angle follows corner 0 to corner 1, the height the y scale.
    CBasemapText moved;
    moved.SetTextBox(L"x", 0, 0, 4, 1);
    // The height goes from 1 to 2 by the y scale alone, and the quarter turn sets the side from
    // corner 0 to corner 1 upright, hence 90 degrees.
    moved.Transform(1, 2, 0, 0, CPoint2D(0, 0), M_PI / 2);
    EXPECT_NEAR(moved.m_dAngle, 90.0, 1e-9);
    EXPECT_DOUBLE_EQ(moved.m_dHeight, 2.0);
}

TEST(Element, ClonesCopyMembersNotSharePointers)
{
    CBasemapStyledEllipse ellipse;
    ellipse.SetKind(BM_KIND_STYLED_ELLIPSE);
    ellipse.SetCorners(CPoint2D(1, 2), CPoint2D(5, 7), 0.5);
    ellipse.SetColor(0x123456);
    ellipse.SetFilled(true);
    // The caller owns the clone. The cast below proves that Clone, called through the base type,
    // keeps the derived class and not just the base members.
    std::unique_ptr<CBasemapElement> copy(ellipse.Clone());
    auto* e = dynamic_cast<CBasemapStyledEllipse*>(copy.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_First, CPoint2D(1, 2));
    EXPECT_EQ(e->m_Second, CPoint2D(5, 7));
    EXPECT_EQ(e->m_dRadius, 0.5);
    EXPECT_EQ(e->GetColor(), 0x123456u);
    EXPECT_TRUE(e->IsFilled());
    EXPECT_EQ(e->GetKind(), BM_KIND_STYLED_ELLIPSE);

    // A line of two points and a single point give a count of 3. Adding the children again on top
    // of a copied count would give 6.
    CBasemapGroup group;
    group.AddChild(MakeLine({{0, 0}, {1, 1}}), true);
    group.AddChild(new CBasemapPoint, true);
    std::unique_ptr<CBasemapElement> groupCopy(group.Clone());
    auto* g = dynamic_cast<CBasemapGroup*>(groupCopy.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetPartCount(), 2u);
    EXPECT_NE(g->GetPart(0), group.GetPart(0));
    EXPECT_EQ(g->GetPointCount(), 3u); // the source's count, not added again
    EXPECT_EQ(PointOf(*g, 1), CPoint2D(1, 1));
    EXPECT_FALSE(group.IsPointGroup());

    CBasemapLine line;
    line.ReservePoints(2);
    line.AddPoint(3, 4);
    // The clone is taken before the source's vertex changes, so shared storage would show (9, 9)
    // in the copy.
    std::unique_ptr<CBasemapElement> lineCopy(line.Clone());
    line.SetPoint(0, CBasemapVertex(9, 9));
    EXPECT_EQ(PointOf(*lineCopy, 0), CPoint2D(3, 4)); // own vertex storage

    CBasemapEmptyElement empty;
    std::unique_ptr<CBasemapElement> emptyCopy(empty.Clone());
    EXPECT_EQ(emptyCopy->GetKind(), BM_KIND_EMPTY);
}

TEST(Element, DefaultsOfTheClasses)
{
    CBasemapPoint point;
    EXPECT_EQ(point.GetSymbolCode(), 36);
    EXPECT_EQ(point.GetSymbolSize(), 8);
    EXPECT_EQ(point.GetColor(), BM_NO_COLOR);
    EXPECT_FALSE(point.KeepsExtents());
    CBasemapStyledPoint styled;
    EXPECT_EQ(styled.GetSymbolCode(), 32);
    EXPECT_EQ(styled.GetSymbolSize(), 6);
    EXPECT_EQ(styled.GetColor(), 0u);
    CBasemapEmptyElement empty;
    CBoundingBox box;
    empty.GetExtents(box);
    // All the limits of an empty element are DBL_MAX, the maximum included, so this is not the
    // usual inverted box with a maximum of -DBL_MAX.
    EXPECT_EQ(box.MinX(), DBL_MAX);
    EXPECT_EQ(box.MaxY(), DBL_MAX);
    EXPECT_FALSE(empty.KeepsExtents());
    CBasemapArc arc;
    EXPECT_FALSE(arc.IsSupported());
    EXPECT_FALSE(arc.ConvertLatLonToGrid());
    CBasemapLine line;
    EXPECT_EQ(line.GetLineStyle(), -1);
    EXPECT_EQ(line.GetLineWidth(), BM_NO_VALUE16);
    // A polyline without points is refused rather than giving an empty line.
    EXPECT_FALSE(line.SetFromPolyline(CPolyline()));
    CBasemapStyledRegion region;
    EXPECT_EQ(region.GetLineWidth(), 1);
    EXPECT_FALSE(region.IsFilled());
}

TEST(Element, MemoryGoesBackToTheHeapItCameFrom)
{
    CLayerHeap a(4096);
    CLayerHeap b(4096);
    // The current heap decides where new elements and their vertex storage are taken from; it
    // plays no part in where they are freed.
    CLayerHeap::SetCurrent(&a);
    CBasemapLine* line = MakeLine({{0, 0}, {1, 1}, {2, 2}});
    const void* vertices = line->Vertices().GetData();
    CLayerHeap::SetCurrent(&b);
    CBasemapPoint* other = new CBasemapPoint;
    EXPECT_TRUE(a.IsLive(line));
    EXPECT_TRUE(a.IsLive(vertices));
    EXPECT_TRUE(b.IsLive(other));
    // One block is the line object and the other its vertex array.
    EXPECT_EQ(a.GetLiveBlocks(), 2u);
    delete line; // b is current: the memory still returns to a
    EXPECT_FALSE(a.IsLive(line));
    EXPECT_FALSE(a.IsLive(vertices));
    EXPECT_EQ(a.GetLiveBlocks(), 0u);
    EXPECT_EQ(b.GetLiveBlocks(), 1u);
    // A freed block of a is reused by a, never by b.
    CLayerHeap::SetCurrent(&a);
    CBasemapLine* again = MakeLine({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_TRUE(a.IsLive(again));
    delete again;
    delete other;
    EXPECT_EQ(b.GetLiveBlocks(), 0u);
    // Without a current heap, objects come from the process heap and go back there.
    CLayerHeap::SetCurrent(nullptr);
    CBasemapLine* plain = MakeLine({{0, 0}});
    EXPECT_FALSE(a.IsLive(plain));
    delete plain;
    // Large vertex storage (beyond the heap's size classes) is freed with its element.
    CLayerHeap::SetCurrent(&a);
    auto* big = new CBasemapLine;
    ASSERT_TRUE(big->ReservePoints(10000));
    // The object and its 10000-vertex array are both counted as live blocks, although the array is
    // too large for a size class.
    EXPECT_EQ(a.GetLiveBlocks(), 2u);
    // No heap is current during the delete, so the memory has to find its own way back to a. This
    // also leaves no pointer to a or b behind when they go out of scope.
    CLayerHeap::SetCurrent(nullptr);
    delete big;
    EXPECT_EQ(a.GetLiveBlocks(), 0u);
}

TEST(Element, UnloadingALargeLayerFreesEveryElement)
{
    bmtest::ServicesScope scope;
    const uint32_t count = 100000;
    std::vector<const void*> blocks;
    blocks.reserve(2 * count);
    // The lambdas hold count and blocks by reference, so both must outlive the load. Each element
    // adds two addresses, its own and its vertex array's, or 200000 in all.
    scope.services.makeWaypoint = [&]
    {
        return new CFakeDriver(count,
                               [&](uint32_t i)
                               {
                                   CBasemapLine* line = MakeLine({{double(i), 0}, {double(i) + 1, 1}});
                                   blocks.push_back(line);
                                   blocks.push_back(line->Vertices().GetData());
                                   return line;
                               });
    };
    CVectorLayer layer;
    layer.SetFullPath(L"\\big.way");
    // Starts as true so that the check after Load proves the flag was written.
    bool cancelled = true;
    ASSERT_TRUE(layer.Load(cancelled));
    EXPECT_FALSE(cancelled);
    ASSERT_TRUE(layer.m_Loaded);
    EXPECT_EQ(layer.m_ElementCount, int32_t(count));
    ASSERT_EQ(blocks.size(), 2u * count);
    const CLayerHeap* heap = CLayerHeap::FromHandle(layer.m_Heap);
    // Samples 21 of the 200000 addresses. The odd step makes the samples alternate between
    // elements and vertex arrays.
    for (size_t i = 0; i < blocks.size(); i += 9973)
        EXPECT_TRUE(heap->IsLive(blocks[i]));
    // An exact match means that loading left nothing else on the layer's heap.
    EXPECT_EQ(heap->GetLiveBlocks(), 2u * count);
    layer.Unload();
    // Nothing of the layer is left on its heap, and the heap's memory went back to the system
    // with it (the blocks' addresses are no longer the heap's to look at).
    EXPECT_EQ(heap->GetLiveBlocks(), 0u);
    EXPECT_EQ(heap->GetReservedBytes(), 0u);
    // After loading and unloading no heap may stay current, or later elements would be taken from
    // the layer's heap.
    EXPECT_EQ(CLayerHeap::GetCurrent(), nullptr);
}
