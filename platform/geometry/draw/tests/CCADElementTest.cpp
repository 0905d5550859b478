// Drawing elements without drawing: extents, hit testing, moves and resizes, copies, attributes
// and the stored form of each kind.
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADText.h"
#include "geometry/draw/CTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace
{
// Takes both lows before both highs, unlike the CRect2D constructor, so arguments can't be copied
// straight from one to the other. The tolerance absorbs the rounding of turned shapes, whose sines
// and cosines are not exact.
void ExpectRect(const CRect2D& r, double minX, double minY, double maxX, double maxY)
{
    EXPECT_NEAR(r.m_dMinX, minX, 1e-9);
    EXPECT_NEAR(r.m_dMinY, minY, 1e-9);
    EXPECT_NEAR(r.m_dMaxX, maxX, 1e-9);
    EXPECT_NEAR(r.m_dMaxY, maxY, 1e-9);
}

// The caller owns the line. A block takes ownership of what it is given, so lines meant for a
// block are passed on with release().
std::unique_ptr<CCADPolyline> MakeLine(std::initializer_list<CPoint2D> points)
{
    auto line = std::make_unique<CCADPolyline>();
    for (const CPoint2D& p : points)
        line->AddPoint(p);
    return line;
}
} // namespace

TEST(CCADElement, TypesNamesAndExtents)
{
    CCADCircle circle(10, 10, 5);
    CCADRect rect(2, 3, 10, 5); // lower-left (2, 3), 10 wide, 5 high
    auto line = MakeLine({{0, 0}, {10, 0}, {10, -4}});
    CCADPoint point(7, 8);
    CCADTextExt text(L"abc", CPoint2D(1, 1), 2, 90); // 3.6 long, 2 high, turned upright
    struct Case
    {
        // Borrowed: the elements are locals of the test and outlive the table.
        const CCADElement* element;
        int type;
        const wchar_t* name;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {&circle, 0, L"CIRCLE", 5, 5, 15, 15},
        {&rect, 1, L"RECTANGLE", 2, 3, 12, 8},
        {line.get(), 2, L"POLYLINE", 0, -4, 10, 0},
        {&point, 5, L"POINT", 7, 8, 7, 8},
        // Baseline at the insertion point; the text runs along +y, its top towards -x.
        {&text, 7, L"TEXTEXT", -1, 1, 1, 4.6},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.element->GetType(), c.type);
        EXPECT_EQ(c.element->GetName(), CString(c.name));
        CRect2D r;
        // Asserted rather than expected, since r holds nothing worth comparing when there are no
        // extents.
        ASSERT_TRUE(c.element->GetExtents(r));
        ExpectRect(r, c.minX, c.minY, c.maxX, c.maxY);
    }
    // The rectangle keeps its four doubles X1, Y1, X2, Y2 in this order.
    EXPECT_EQ(rect.m_Rect.m_dMinX, 2);
    EXPECT_EQ(rect.m_Rect.m_dMinY, 3);
    EXPECT_EQ(rect.m_Rect.m_dMaxX, 12);
    EXPECT_EQ(rect.m_Rect.m_dMaxY, 8);
    // Empty kinds have no extents.
    CCADPolyline empty;
    CCADBlock block;
    CRect2D r;
    EXPECT_FALSE(empty.GetExtents(r));
    EXPECT_FALSE(block.GetExtents(r));
}

TEST(CCADElement, HitTestingOutlinesAndFilledInsides)
{
    CCADCircle circle(10, 10, 5);
    CCADRect rect(0, 0, 10, 5);
    auto open = MakeLine({{0, 0}, {10, 0}, {10, 10}});
    // Repeating the first point closes the line, and this is what gives it an inside. The open
    // line above has none even when it is not transparent.
    auto ring = MakeLine({{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}});
    CCADPoint point(50, 50);
    struct Case
    {
        // Not const, because the loop switches transparency on the element itself.
        CCADElement* element;
        CPoint2D at;
        double tolerance;
        bool hitTransparent;
        bool hitFilled;
    } cases[] = {
        {&circle, {15, 10}, 0.1, true, true},     // on the circle
        {&circle, {10, 10}, 0.1, false, true},    // the centre: only when filled
        {&circle, {16.5, 10}, 1.0, false, false}, // 1.5 outside
        {&circle, {16.5, 10}, 1.5, true, true},
        {&rect, {5, 5.5}, 1.0, true, true},   // near the top edge
        {&rect, {5, 2.5}, 1.0, false, true},  // inside
        {&rect, {-2, -2}, 1.0, false, false}, // beyond a corner by 2.8
        {open.get(), {5, 0.5}, 1.0, true, true},
        {open.get(), {5, 5}, 1.0, false, false}, // an open line has no inside
        {ring.get(), {25, 5}, 1.0, false, true},
        {ring.get(), {25, 11}, 1.0, true, true},
        {&point, {53, 54}, 5.0, true, true}, // 5 away
        {&point, {53, 54}, 4.9, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.element->GetType() << " at " << c.at.x << ", " << c.at.y);
        // Elements appear in several cases, so both states are set explicitly each time and no
        // case depends on what the one before it left behind.
        c.element->SetTransparent(true);
        // A distance equal to the tolerance is still a hit: (16.5, 10) is 6.5 from the centre, 1.5
        // from the circle, and hits at 1.5 but not at 1.0. The point element works the same way,
        // with offsets 3 and 4 giving exactly 5.
        EXPECT_EQ(c.element->HitTest(c.at, c.tolerance), c.hitTransparent);
        c.element->SetTransparent(false);
        EXPECT_EQ(c.element->HitTest(c.at, c.tolerance), c.hitFilled);
    }
    // Measured from the outline, not the centre: 10 from the centre less the radius 5.
    EXPECT_DOUBLE_EQ(circle.DistanceTo(CPoint2D(20, 10)), 5);
    // Offsets of 3 and 4 from that corner give 5.
    EXPECT_DOUBLE_EQ(rect.DistanceTo(CPoint2D(13, 9)), 5); // from the corner (10, 5)
}

TEST(CCADElement, MovesResizesAndTurns)
{
    auto line = MakeLine({{1, 0}, {2, 0}});
    // The angle is in radians and turns counter-clockwise: (1, 0) goes to (0, 1) and (2, 0) to (0,
    // 2). The cosine of the rounded pi / 2 is not exactly zero, hence the tolerances.
    line->ScaleAndRotate(CPoint2D(0, 0), 1, 1, std::numbers::pi / 2);
    EXPECT_NEAR(line->m_Polyline[0].x, 0, 1e-12);
    EXPECT_NEAR(line->m_Polyline[0].y, 1, 1e-12);
    EXPECT_NEAR(line->m_Polyline[1].y, 2, 1e-12);
    line->Move(5, -1);
    EXPECT_NEAR(line->m_Polyline[1].x, 5, 1e-12);
    EXPECT_NEAR(line->m_Polyline[1].y, 1, 1e-12);

    // Frame editing: resize about the anchor (the corner opposite the grabbed one).
    CCADRect rect(0, 0, 10, 5);
    // The anchor (10, 0) stays put and offsets from it are scaled: the left edge goes to 10 + (0 -
    // 10) * 2 = -10, the top to 5 * 3 = 15.
    rect.Resize(CPoint2D(10, 0), 2, 3);
    CRect2D r;
    rect.GetExtents(r);
    ExpectRect(r, -10, 0, 10, 15);

    CCADCircle circle(4, 4, 2);
    // A circle stays a circle under unequal factors: the centre takes each factor on its own axis,
    // while the radius takes their mean, (2 + 4) / 2 = 3.
    circle.Resize(CPoint2D(0, 0), 2, 4); // centre (8, 16), radius times 3
    EXPECT_DOUBLE_EQ(circle.m_Center.x, 8);
    EXPECT_DOUBLE_EQ(circle.m_Center.y, 16);
    EXPECT_DOUBLE_EQ(circle.m_dRadius, 6);

    CCADTextExt text(L"a", CPoint2D(1, 0), 2, 10);
    // The turn is given in radians but the text keeps its angle in degrees: pi adds 180 to the 10
    // it had. The position is scaled and turned about the origin, (1, 0) to (-3, 0), and the
    // height grows from 2 to 6.
    text.ScaleAndRotate(CPoint2D(0, 0), 3, 3, std::numbers::pi);
    EXPECT_NEAR(text.m_Position.x, -3, 1e-12);
    EXPECT_NEAR(text.m_dHeight, 6, 1e-12);
    EXPECT_NEAR(text.m_dAngle, 190, 1e-9);
}

TEST(CCADElement, BlockOwnsDeepCopiesAndGroups)
{
    auto* block = new CCADBlock;
    block->AddObject(new CCADCircle(0, 0, 1));
    block->AddObject(MakeLine({{5, 5}, {6, 7}}).release());
    // A null element is ignored, so the count below stays at 2.
    block->AddObject(nullptr);
    EXPECT_EQ(block->GetObjectCount(), 2);
    CRect2D r;
    ASSERT_TRUE(block->GetExtents(r));
    // The union of the circle's -1..1 on both axes and the line's 5..6 by 5..7.
    ExpectRect(r, -1, -1, 6, 7);
    EXPECT_EQ(block->GetNumPoints(), 2);

    // The copy has members of its own. If they were shared, the move below would shift the copy
    // too, and both owners would delete them.
    std::unique_ptr<CCADElement> copy(block->Copy());
    block->Move(10, 0);
    ASSERT_TRUE(copy->GetExtents(r));
    ExpectRect(r, -1, -1, 6, 7); // the copy did not move
    ASSERT_TRUE(block->GetExtents(r));
    ExpectRect(r, 9, -1, 16, 7);
    // The far end of the line, (6, 7), after the move by 10.
    EXPECT_TRUE(block->HitTest(CPoint2D(16, 7), 0.01));
    EXPECT_FALSE(block->HitTest(CPoint2D(3, 3), 0.5));
    // One past the last index gives null.
    EXPECT_EQ(block->GetObject(2), nullptr);
    delete block; // deletes its members (the leak checker watches)
}

TEST(CCADElement, AttributesKeepFirstOrderAndReplaceValues)
{
    CCADPoint p(0, 0);
    p.SetAttribute(L"NAME", L"Well 4");
    p.SetAttribute(L"DEPTH", L"12");
    // Setting a name again changes its value but keeps its place, so NAME still comes before DEPTH
    // in both arrays, which run in parallel.
    p.SetAttribute(L"NAME", L"Well 5");
    CStringArray names, values;
    p.GetAttributeNames(names);
    p.GetAttributeList(values);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], CString(L"NAME"));
    EXPECT_EQ(names[1], CString(L"DEPTH"));
    EXPECT_EQ(values[0], CString(L"Well 5"));
    EXPECT_EQ(values[1], CString(L"12"));
    EXPECT_EQ(p.GetAttribute(L"DEPTH"), CString(L"12"));
    EXPECT_TRUE(p.GetAttribute(L"depth").IsEmpty()); // names are exact
    p.RemoveAllAttributes();
    // The array still holds two names from before, so a size of 0 also shows that the call empties
    // it first.
    p.GetAttributeNames(names);
    EXPECT_EQ(names.GetSize(), 0);
}

TEST(CCADElement, EveryKindSurvivesItsStoredForm)
{
    std::vector<std::unique_ptr<CCADElement>> elements;
    elements.emplace_back(new CCADCircle(1.5, -2.25, 3));
    // The vector owns the element; the raw pointer is kept only to set members the base class
    // doesn't have.
    auto* rect = new CCADRect(0, 0, 4, 2);
    rect->m_nStyle = 32;
    elements.emplace_back(rect);
    elements.emplace_back(MakeLine({{0, 0}, {1e6, -1e-6}, {3, 4}}).release());
    auto* note = new CCADText(L"Fence broken\nnear gate", CPoint2D(10, 20), 8.0, true);
    note->m_bIconify = 1;
    elements.emplace_back(note);
    auto* block = new CCADBlock;
    block->AddObject(new CCADPoint(1, 2));
    // A block within a block makes the reader and writer recurse.
    auto* inner = new CCADBlock;
    // One character fits in a single byte and the other does not, so text narrowed to bytes would
    // not survive.
    inner->AddObject(new CCADTextExt(L"Ä€", CPoint2D(3, 3), 1.25, 45));
    block->AddObject(inner);
    elements.emplace_back(block);
    auto* mp = new CCADMultiPoint;
    mp->AddPoint(1, 1);
    mp->AddPoint(2, 3);
    elements.emplace_back(mp);
    auto* scaled = new CCADTextScaled;
    scaled->m_Rect.Set(0, 60, 0, 15);
    scaled->m_nOption = 9;
    scaled->SetText(L"Map title");
    scaled->SetFont(L"Courier New");
    elements.emplace_back(scaled);

    for (auto& e : elements)
    {
        SCOPED_TRACE(e->GetType());
        e->SetFgColor(RGB(1, 2, 3));
        e->SetBgColor(RGB(200, 100, 50));
        e->SetHatch(4);
        // The highest and lowest bits are set, so a value cut to fewer bits would show.
        e->m_dwFlags = 0x80000001u;
        e->SetTransparent(false);
        e->SetLineWidth(2.5);
        e->SetAttribute(L"K", L"v");

        CCADFile out;
        ASSERT_TRUE(CCADElement::SaveRecord(out, *e));
        // A reference into out, which must stay alive and unchanged while bytes is used. The
        // second save therefore goes to a file of its own.
        const auto& bytes = out.GetBuffer();
        CCADFile in(bytes.data(), bytes.size());
        std::unique_ptr<CCADElement> back(CCADElement::ReadRecord(in, 0));
        ASSERT_NE(back, nullptr);
        // The reader must consume exactly what was written, or a following record would be read
        // from the wrong place.
        EXPECT_EQ(in.GetRemaining(), 0u);
        EXPECT_EQ(back->GetType(), e->GetType());
        EXPECT_EQ(back->GetFgColor(), RGB(1, 2, 3));
        EXPECT_EQ(back->GetBgColor(), RGB(200, 100, 50));
        EXPECT_EQ(back->GetHatch(), 4);
        EXPECT_EQ(back->m_dwFlags, 0x80000001u);
        EXPECT_FALSE(back->IsTransparent());
        EXPECT_EQ(back->GetLineWidth(), 2.5);
        EXPECT_EQ(back->GetAttribute(L"K"), CString(L"v"));
        EXPECT_EQ(back->GetText(), e->GetText());
        EXPECT_EQ(back->GetFont(), e->GetFont());
        CRect2D a, b;
        EXPECT_EQ(e->GetExtents(a), back->GetExtents(b));
        EXPECT_EQ(a, b);
        // Saving the read element gives the same bytes.
        CCADFile again;
        ASSERT_TRUE(CCADElement::SaveRecord(again, *back));
        // Covers members not compared one by one, such as the style, the icon flag and nested
        // elements: a value written but lost on reading would change these bytes.
        EXPECT_EQ(again.GetBuffer(), bytes);

        // Every shorter record is refused.
        for (size_t n = 0; n < bytes.size(); ++n)
        {
            CCADFile cut(bytes.data(), n);
            std::unique_ptr<CCADElement> none(CCADElement::ReadRecord(cut, 0));
            // Stops at the first length accepted instead of reporting each one after it.
            ASSERT_EQ(none, nullptr) << "length " << n;
        }
    }
}

TEST(CCADElement, DeeplyNestedBlocksAreRefused)
{
    // 40 blocks inside each other: the reader stops at 32 levels instead of recursing on.
    auto* outer = new CCADBlock;
    CCADBlock* b = outer;
    for (int i = 0; i < 40; ++i)
    {
        auto* next = new CCADBlock;
        // The parent takes ownership, so deleting the outermost block frees the whole chain.
        b->AddObject(next);
        b = next;
    }
    CCADFile out;
    // The writer accepts this depth; the refusal below comes from the reader alone.
    ASSERT_TRUE(CCADElement::SaveRecord(out, *outer));
    delete outer;
    CCADFile in(out.GetBuffer().data(), out.GetBuffer().size());
    EXPECT_EQ(CCADElement::ReadRecord(in, 0), nullptr);
}

TEST(CCADElement, EditFrameAndInfoTab)
{
    // 1 world unit per pixel, y up: world (0, 100) is pixel (0, 0).
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 100, 100), 0, 100, 0, 100));
    // World y 50..70 flips to pixels 100 - 70 = 30 and 100 - 50 = 50.
    CCADRect wide(10, 50, 40, 20); // pixels x 10..50, y 30..50
    RECT f;
    ASSERT_TRUE(wide.GetEditFrame(t, f));
    // The frame stands 4 pixels outside the shape on each side: 10 - 4 = 6 here, 50 + 4 = 54 on
    // the right.
    EXPECT_EQ(f.left, 6);
    EXPECT_EQ(f.top, 26);
    EXPECT_EQ(f.right, 54);
    EXPECT_EQ(f.bottom, 54);
    // 48 wide: the tab sits on the top edge at (left + 8, top - 6), 16 pixels square.
    EXPECT_TRUE(wide.IsPointInInfoTab(t, POINT{14, 20}));
    // The last pixel inside: the tab starts at (14, 20) and covers x 14..29, y 20..35, so x = 30
    // is already out.
    EXPECT_TRUE(wide.IsPointInInfoTab(t, POINT{29, 35}));
    EXPECT_FALSE(wide.IsPointInInfoTab(t, POINT{30, 20}));
    EXPECT_FALSE(wide.IsPointInInfoTab(t, POINT{13, 20}));
    // Narrow and high: on the left edge at (left - 6, top + 8).
    CCADRect tall(50, 10, 10, 60); // pixels x 50..60, y 30..90 -> frame 46..64, 26..94
    // The tab's first corner: 46 - 6 = 40 and 26 + 8 = 34.
    EXPECT_TRUE(tall.IsPointInInfoTab(t, POINT{40, 34}));
    // Would be inside if the tab were on the top edge, where it would start at (54, 20).
    EXPECT_FALSE(tall.IsPointInInfoTab(t, POINT{56, 20}));
    // Small: no tab.
    CCADPoint small(50, 50);
    EXPECT_FALSE(small.IsPointInInfoTab(t, POINT{52, 40}));
    RECT tab;
    // One missed pixel doesn't prove there is no tab elsewhere; this does.
    EXPECT_FALSE(small.GetInfoTabRect(t, tab));
}
