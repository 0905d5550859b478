// The geometric, text, cell, table and B-spline element classes.
#include "DgnTestUtil.h"

#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnBSplineKnot.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLibraryCell2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnMSNames.h"
#include "dgn/CDgnText2d.h"
#include "dgn/CDgnTextNode2d.h"
#include "geometry/CPolyline.h"

#include <cmath>
#include <memory>
#include <numbers>

using namespace dgntest;

namespace
{
// Writes a value straight into the element's bytes without going through a setter, so a getter can
// be tested against the stored layout. The cast makes offset count bytes, and DgnPutLong puts the
// value in the file's middle-endian word order first.
void SetRawLong(CDgnElement& e, unsigned offset, std::uint32_t value)
{
    DgnStoreRaw32(reinterpret_cast<unsigned char*>(e.GetData()) + offset, DgnPutLong(value));
}

// The inverse of SetRawLong: it shows what a setter really stored, independent of the matching
// getter. The cast to a signed type turns a stored 0xFFFFFFFE back into -2.
std::int32_t RawLong(const CDgnElement& e, unsigned offset)
{
    return static_cast<std::int32_t>(
        DgnGetLong(DgnLoadRaw32(reinterpret_cast<unsigned char*>(e.GetData()) + offset)));
}

void ExpectPoints(const CPolyline& p, std::vector<std::pair<double, double>> expected)
{
    // The count is asserted first because the loop indexes expected with the polyline's own count.
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(p.GetNumPoints(), static_cast<int>(expected.size()));
    for (int i = 0; i < p.GetNumPoints(); ++i)
    {
        // The points come out of sines and cosines, so a zero may arrive as something like 1e-17.
        // The tolerance of 1e-9 allows for that.
        EXPECT_NEAR(p.GetPoint(i).x, expected[static_cast<std::size_t>(i)].first, 1e-9) << "point " << i;
        EXPECT_NEAR(p.GetPoint(i).y, expected[static_cast<std::size_t>(i)].second, 1e-9) << "point " << i;
    }
}

// A design of scale 1000 UOR per master unit with its global origin at (100, 200).
void OpenOffsetDesign(CDgnFile& dgn, std::initializer_list<std::vector<std::uint8_t>> elements)
{
    // The origin is stored in UORs as VAX doubles at bytes 1240 (x) and 1248 (y). With 1 sub-unit
    // of 1000 UORs, the stored 100000 and 200000 become 100 and 200 master units.
    auto bytes =
        Concat({ControlBlock(1, 1000).SetBytes(1240, kVax100000).SetBytes(1248, kVax200000).Bytes()});
    for (const auto& e : elements)
        bytes.insert(bytes.end(), e.begin(), e.end());
    // The end word has to follow the last element, whatever the caller passed in, including an
    // empty list.
    bytes.insert(bytes.end(), kEndOfDesign.begin(), kEndOfDesign.end());
    WriteBytes("offset.dgn", bytes);
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("offset.dgn"), false));
}
} // namespace

// Reading divides by the scale and subtracts the origin: 150000 / 1000 - 100 = 50 for the start x,
// and -1 / 1000 - 100 = -100.001 for the end x. Writing runs the other way.
TEST(DgnClasses, LinePositionsRemoveTheGlobalOrigin)
{
    CDgnFile dgn;
    OpenOffsetDesign(dgn, {Line(1, 150000, 300000, -1, 0).Bytes()});
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> e(it->GetNextElement());
    // The control block that OpenOffsetDesign puts in front is handed out like any other element,
    // as type 9, so the line is the second one. The reset below frees the block before the line
    // takes its place.
    ASSERT_TRUE(e && e->Type() == 9);
    e.reset(it->GetNextElement());
    ASSERT_TRUE(e && e->Type() == 3);
    auto* line = static_cast<CDgnLine2d*>(e.get());
    EXPECT_EQ(line->GetStartX(), 50.0);
    EXPECT_EQ(line->GetStartY(), 100.0);
    EXPECT_EQ(line->GetEndX(), -100.001);
    line->SetStartX(50.0);
    EXPECT_EQ(RawLong(*line, 36), 150000);
    // End y is the fourth long from byte 36, so it lies at byte 48. The value (-200 + 200) x 1000
    // gives 0, which differs from the 0 the line was built with only in having passed through the
    // setter.
    line->SetEndY(-200.0);
    EXPECT_EQ(RawLong(*line, 48), 0);
    EXPECT_TRUE(line->WasModified());
}

TEST(DgnClasses, CurvesHideTheirTwoExtraPointsAtEachEnd)
{
    // The 38 bytes in front of the points include the count word at byte 36; each point then takes
    // 8 bytes, x before y. Nine stored points make 9 - 2 - 2 = 5 visible ones.
    RawElement curve(11, 1, 38 + 9 * 8);
    curve.SetWord(36, 9);
    for (int i = 0; i < 9; ++i)
        curve.SetLong(38 + 8 * i, 1000 * i).SetLong(42 + 8 * i, -1000 * i);
    CDgnFile dgn;
    WriteBytes("curve.dgn", Concat({curve.Bytes(), kEndOfDesign}));
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("curve.dgn"), false));
    std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
    std::unique_ptr<CDgnElement> e(it->GetNextElement());
    auto* c = static_cast<CDgnLineString2d*>(e.get());
    EXPECT_EQ(c->GetNumVertices(), 5);
    // Visible index 0 is stored point 2, so x is 2000 / 1000 = 2.0. Index 4 is stored point 6,
    // whose y of -6000 reads as -6.0. The file has no control block, so this also relies on the
    // default scale of 1000.
    EXPECT_EQ(c->GetVertexX(0), 2.0);
    EXPECT_EQ(c->GetVertexY(4), -6.0);
    // Curves are not edited.
    c->SetVertexX(0, 99.0);
    c->SetVertexCount(2);
    EXPECT_EQ(c->GetVertexX(0), 2.0);
    EXPECT_EQ(c->GetNumVertices(), 5);
    EXPECT_FALSE(c->WasModified());
}

TEST(DgnClasses, ArcAndEllipseFields)
{
    CDgnFile dgn;
    OpenOffsetDesign(dgn, {});
    CDgnArc2d arc(dgn);
    // Angles count 1/360000 of a degree, so 32400000 is 90 degrees. The sweep on the next line is
    // sign-magnitude: the top bit makes it negative and 36000000 gives 100 degrees, hence -1.745
    // radians.
    SetRawLong(arc, 36, 32400000u);
    SetRawLong(arc, 40, 0x80000000u | 36000000u);
    EXPECT_EQ(arc.GetStartingAngle(), 1.5707963267948966);
    EXPECT_EQ(arc.GetSweepAngle(), -1.7453292519943295);
    arc.SetPrimary(2.5);
    arc.SetSecondary(0.5);
    arc.SetOriginX(-3.0);
    arc.SetOriginY(4.0);
    // Lengths are stored in UORs; positions with the global origin added, as VAX D-floats.
    EXPECT_EQ(DgnGetDouble(DgnLoadRaw64(reinterpret_cast<unsigned char*>(arc.GetData()) + 44)), 2500.0);
    // Origin x is (-3 + 100) x 1000 = 97000, while the primary axis above is just 2.5 x 1000 =
    // 2500. Adding the origin to a length, or leaving it out of a position, would break one of
    // these two checks.
    EXPECT_EQ(DgnGetDouble(DgnLoadRaw64(reinterpret_cast<unsigned char*>(arc.GetData()) + 64)), 97000.0);
    EXPECT_EQ(arc.GetPrimary(), 2.5);
    EXPECT_EQ(arc.GetSecondary(), 0.5);
    EXPECT_EQ(arc.GetOriginX(), -3.0);
    EXPECT_EQ(arc.GetOriginY(), 4.0);

    CDgnEllipse2d ellipse(dgn);
    ellipse.SetPrimary(3.0);
    ellipse.SetSecondary(1.5);
    ellipse.SetRotation(std::numbers::pi / 2);
    ellipse.SetOriginX(1.0);
    ellipse.SetOriginY(2.0);
    EXPECT_EQ(ellipse.GetPrimary(), 3.0);
    EXPECT_EQ(ellipse.GetSecondary(), 1.5);
    // An ellipse keeps its rotation at byte 52, an arc at byte 60, so the raw offsets of one class
    // can't be used on the other.
    EXPECT_EQ(RawLong(ellipse, 52), 32400000);
    EXPECT_EQ(ellipse.GetOriginX(), 1.0);
    EXPECT_EQ(ellipse.GetOriginY(), 2.0);
}

// The second argument of ArcToPolyline is the angle step. A sweep of 90 degrees in steps of 45
// gives two segments and three points, with both ends of the sweep included.
TEST(DgnClasses, ArcToPolylineRunsThroughTheSweepOnTheEllipse)
{
    CDgnFile dgn; // scale 1000, no origin
    CDgnArc2d arc(dgn);
    arc.SetPrimary(1.0);
    arc.SetSecondary(1.0);
    SetRawLong(arc, 40, 32400000u); // sweep of 90 degrees from 0
    CPolyline p;
    arc.ArcToPolyline(p, std::numbers::pi / 4);
    const double h = std::sqrt(0.5);
    ExpectPoints(p, {{1, 0}, {h, h}, {0, 1}});

    // A start that is not 0: the sweep is added to it (start 270, sweep 90 ends at 360).
    SetRawLong(arc, 36, 3 * 32400000u);
    arc.ArcToPolyline(p, std::numbers::pi / 4);
    ExpectPoints(p, {{0, -1}, {h, -h}, {1, 0}});

    // A negative sweep walks back from the start.
    SetRawLong(arc, 36, 32400000u);
    SetRawLong(arc, 40, 0x80000000u | 32400000u);
    arc.ArcToPolyline(p, std::numbers::pi / 4);
    ExpectPoints(p, {{0, 1}, {h, h}, {1, 0}});

    // Second axis and rotation: axes 2 and 1 turned a quarter, about (10, 20), half a turn.
    CDgnArc2d turned(dgn);
    turned.SetPrimary(2.0);
    turned.SetSecondary(1.0);
    SetRawLong(turned, 60, 32400000u);
    turned.SetOriginX(10.0);
    turned.SetOriginY(20.0);
    SetRawLong(turned, 40, 64800000u);
    // Start is 0, so the first point (2, 0) turns to (0, 2) and moves to (10, 22). The middle
    // point (0, 1) turns to (-1, 0) and lands on (9, 20). This fixes the order: axes first, then
    // rotation, then origin.
    turned.ArcToPolyline(p, std::numbers::pi / 2);
    ExpectPoints(p, {{10, 22}, {9, 20}, {10, 18}});
}

TEST(DgnClasses, EllipseToPolylineStartsOnTheNegativePrimaryAxisAndCloses)
{
    CDgnFile dgn;
    CDgnEllipse2d e(dgn);
    e.SetPrimary(2.0);
    e.SetSecondary(1.0);
    e.SetOriginX(10.0);
    e.SetOriginY(20.0);
    CPolyline p;
    // Steps of 90 degrees from the angle pi give four distinct points and a fifth that repeats the
    // first: (-2, 0) moves to (8, 20), then (0, -1) to (10, 19). The caller gets a closed outline
    // without adding a point.
    e.EllipseToPolyline(p, std::numbers::pi / 2);
    ExpectPoints(p, {{8, 20}, {10, 19}, {12, 20}, {10, 21}, {8, 20}});
    SetRawLong(e, 52, 32400000u); // turned a quarter
    e.EllipseToPolyline(p, std::numbers::pi / 2);
    ExpectPoints(p, {{10, 18}, {11, 20}, {10, 22}, {9, 20}, {10, 18}});
}

// Text sizes are stored in units of 6/1000 of a UOR, so at scale 1000 a stored 6000 reads as 6000
// x 6 / 1000000 = 0.036. Setters truncate, so a size that was read and set again may lose one
// unit, as the first case shows.
TEST(DgnClasses, TextSizesTextAndCodePage)
{
    CDgnFile dgn; // scale 1000
    CDgnText2d text(dgn);
    SetRawLong(text, 42, 6000);
    EXPECT_DOUBLE_EQ(text.GetHeight(), 0.036);
    text.SetHeight(0.036);
    EXPECT_EQ(RawLong(text, 42), 5999); // 0.036 / 6 x 1e6 is 5999.999999999999
    SetRawLong(text, 38, 6001);
    EXPECT_DOUBLE_EQ(text.GetWidth(), 0.036006);
    // Here the round trip keeps its value: 6001 reads as 0.036006, and the division back does not
    // fall below 6001. Whether a unit is lost depends on the floating-point error of the
    // particular size.
    text.SetWidth(text.GetWidth());
    EXPECT_EQ(RawLong(text, 38), 6001);
    text.SetRotation(std::numbers::pi / 6);
    EXPECT_EQ(RawLong(text, 46), 10800000);
    text.SetOriginX(-2.5);
    EXPECT_EQ(text.GetOriginX(), -2.5);
    // Characters are Windows-1252.
    const char cafe[] = {'C', 'a', 'f', static_cast<char>(0xE9), 0};
    text.SetText(cafe);
    EXPECT_EQ(std::wstring(static_cast<LPCTSTR>(text.GetText())), L"Caf\u00e9");
    EXPECT_EQ(text.GetSize(), 32);
}

TEST(DgnClasses, TextNodeSizesAndLines)
{
    CDgnFile dgn;
    CDgnTextNode2d node(dgn);
    EXPECT_TRUE(node.ShouldAddSubElemsToDrawing());
    // The getter returns a whole number cut toward zero: 458334 x 6 / 1000000 = 2.750004 gives 2,
    // and -250000 gives -1.5 and then -1, where rounding down would give -2.
    SetRawLong(node, 46, 458334); // 2.750004 master units
    EXPECT_EQ(node.Getlinespc(), 2);
    SetRawLong(node, 46, static_cast<std::uint32_t>(-250000)); // -1.5
    EXPECT_EQ(node.Getlinespc(), -1);
    node.Sethghtmult(3.0);
    EXPECT_EQ(node.Gethghtmult(), 3);
    for (const char* line : {"first", "second"})
    {
        // The line is created with new and not deleted here: once added, it belongs to the node.
        auto* t = new CDgnText2d(dgn);
        t->SetText(line);
        t->SetHeight(2.9);
        node.AddSubElement(t);
    }
    EXPECT_EQ(CString(node.GetText(1)), CString("second"));
    // An index past the last line or below zero yields an empty string, and the height getter
    // yields 0, so callers can ask for a line without checking the count first.
    EXPECT_EQ(CString(node.GetText(2)), CString());
    EXPECT_EQ(CString(node.GetText(-1)), CString());
    EXPECT_EQ(node.GetTextLineHight(0), 2);
    EXPECT_EQ(node.GetTextLineHight(5), 0);
}

TEST(DgnClasses, CellMapsAndNesting)
{
    CDgnFile dgn;
    CDgnCell2d cell(dgn);
    cell.SetName("Tree1");
    EXPECT_EQ(CString(cell.GetName()), CString("TREE1"));
    auto* line = new CDgnLine2d(dgn);
    // Level and class are set before the line is added, because AddSubElement takes them over into
    // the cell's own level and class maps at that moment.
    line->EH()->level = 5;
    line->DH()->props = 3;
    cell.AddSubElement(line);
    EXPECT_TRUE(line->EH()->level & 0x80);
    EXPECT_TRUE(cell.GetIsLevelUsed(5));
    EXPECT_FALSE(cell.GetIsLevelUsed(4));
    EXPECT_EQ(cell.GetClassMap(), 1 << 3);
    // The complex length is the whole size in words less 19: 46 for the cell header plus 26 for
    // the line gives 72 - 19 = 53. It has to grow with every component, or a reader would stop too
    // early.
    EXPECT_EQ(cell.GetComplexWTF(), 46u - 19u + 26u);

    auto* inner = new CDgnCell2d(dgn);
    // Adding a nested cell merges its maps into the outer cell's: levels 64 and 17 and class 1
    // join level 5 and class 3, which must survive. The levels here fall into different words of
    // the map.
    inner->SetIsLevelUsed(64, true);
    inner->SetIsLevelUsed(17, true);
    inner->AddClassToMap(1);
    cell.AddSubElement(inner);
    EXPECT_TRUE(cell.GetIsLevelUsed(64));
    EXPECT_TRUE(cell.GetIsLevelUsed(17));
    EXPECT_TRUE(cell.GetIsLevelUsed(5));
    EXPECT_EQ(cell.GetClassMap(), (1 << 3) | (1 << 1));
    // Level 64 is bit 15 of the fourth word of the map.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(cell.GetData())[51], 0x80);
    // Level 0 has no bit of its own in the map. It reports as used, and clearing it has no effect.
    EXPECT_TRUE(cell.GetIsLevelUsed(0));
    cell.SetIsLevelUsed(0, false);
    EXPECT_TRUE(cell.GetIsLevelUsed(0));

    cell.SetRotationScale(1.0, 1.0, std::numbers::pi / 2);
    double sx, sy, rot;
    cell.GetRotationScale(sx, sy, rot);
    EXPECT_NEAR(rot, std::numbers::pi / 2, 1e-9);
    // Scale 1.0 is 214748.3648 stored units and is truncated to 214748, so it reads back slightly
    // small. That is why the scale needs a wider tolerance than the angle.
    EXPECT_NEAR(sx, 1.0, 1e-5);
    cell.SetRangeLowX(-1.5);
    EXPECT_EQ(cell.GetRangeLowX(), -1.5);
    cell.SetOriginY(8.25);
    EXPECT_EQ(cell.GetOriginY(), 8.25);

    CDgnLibraryCell2d lib(dgn);
    EXPECT_FALSE(lib.IsDisplayElement());
    lib.SetName("abc");
    EXPECT_EQ(CString(lib.GetName()), CString("ABC"));
    lib.SetIsLevelUsed(1, true);
    EXPECT_TRUE(lib.GetIsLevelUsed(1));
}

TEST(DgnClasses, ColourAndLevelNameTables)
{
    CDgnFile dgn;
    CDgnColorTable table(dgn);
    EXPECT_EQ(table.Level(), 1u);
    // 38 bytes of header and 256 entries of 4 bytes make 1062 bytes, which is 531 words.
    EXPECT_EQ(table.GetSize(), 531);
    for (unsigned i : {0u, 3u, 255u})
        EXPECT_EQ(table.GetRGB(i), 0u);
    auto* bytes = reinterpret_cast<unsigned char*>(table.GetData());
    // Fills the fourth byte of entry 3 by hand, since a colour uses three of the four bytes.
    // SetRGB must leave this one as it found it.
    bytes[38 + 4 * 3 + 3] = 0x5A;
    // The packed value has red in the low byte: 48 + 32 x 256 + 16 x 65536 = 1056816. The bytes
    // are stored in the same order, red at 50 and blue at 52.
    table.SetRGB(3, 1056816); // red 48, green 32, blue 16
    EXPECT_EQ(table.GetRGB(3), 1056816u);
    EXPECT_EQ(bytes[38 + 12], 48);
    EXPECT_EQ(bytes[38 + 14], 16);
    EXPECT_EQ(bytes[38 + 15], 0x5A);
    EXPECT_TRUE(table.WasModified());
    EXPECT_EQ(table.GetRGB(256), 0u);

    CDgnMSNames names(dgn);
    EXPECT_EQ(names.Level(), 6u);
    // With a count of 2 at byte 40, indexes 0 and 1 are valid and 2 gives null. Records start at
    // byte 42 and take 104 bytes each, so index 1 points to byte 146, inside the element's own
    // data.
    reinterpret_cast<unsigned char*>(names.GetData())[40] = 2;
    EXPECT_NE(names.GetLevelName(1), nullptr);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(names.GetLevelName(1)),
              reinterpret_cast<unsigned char*>(names.GetData()) + 42 + 104);
    EXPECT_EQ(names.GetLevelName(2), nullptr);
}

TEST(DgnClasses, BSplineBasisAndHeader)
{
    const long clamped[] = {0, 0, 0, 1, 2, 3, 3, 3};
    EXPECT_EQ(CDgnBSplineCurve::SplineBlend(0, 3, clamped, 0.0), 1.0);
    // Eight knots and order 3 leave 8 - 3 = 5 basis functions. Each knot interval is open at its
    // upper end, so at the last knot, 3.0, none of them applies and all are 0. A caller has to
    // treat the end of the curve separately.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(CDgnBSplineCurve::SplineBlend(i, 3, clamped, 3.0), 0.0) << i;
    const long uniform[] = {0, 1, 2, 3};
    // At the middle of its support the quadratic basis function reaches 0.75; at 0.5, in its first
    // interval, it is 0.5 x 0.5 / 2 = 0.125.
    EXPECT_DOUBLE_EQ(CDgnBSplineCurve::SplineBlend(0, 3, uniform, 1.5), 0.75);
    EXPECT_DOUBLE_EQ(CDgnBSplineCurve::SplineBlend(0, 3, uniform, 0.5), 0.125);
    // Order 1 is a plain step. Function 2 covers the knots 0 to 1 and so contains 0.0; function 1
    // lies between two equal knots, an empty interval, and has to give 0 rather than divide by
    // zero.
    EXPECT_EQ(CDgnBSplineCurve::SplineBlend(2, 1, clamped, 0.0), 1.0);
    EXPECT_EQ(CDgnBSplineCurve::SplineBlend(1, 1, clamped, 0.0), 0.0);
    // Partition of unity inside the clamped vector.
    for (double t : {0.25, 1.0, 1.5, 2.75})
    {
        double sum = 0;
        for (int i = 0; i < 5; ++i)
            sum += CDgnBSplineCurve::SplineBlend(i, 3, clamped, t);
        EXPECT_NEAR(sum, 1.0, 1e-12) << t;
    }

    CDgnFile dgn;
    CDgnBSplineCurve curve(dgn, 27);
    // The low four bits hold the order less 2, so 1 means order 3. The bits 0x10 and 0x80 are set
    // and match the two flags that read true; 0x20 and 0x40 are clear and match the two that read
    // false.
    reinterpret_cast<unsigned char*>(curve.GetData())[40] = 0x91;
    EXPECT_EQ(curve.GetOrder(), 3);
    EXPECT_TRUE(curve.IsClosed());
    EXPECT_TRUE(curve.IsCurve_display());
    EXPECT_FALSE(curve.IsRational());
    EXPECT_FALSE(curve.IsPoly_display());
}
