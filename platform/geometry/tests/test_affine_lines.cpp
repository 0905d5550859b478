// Matrices, affine transformations, line equations and packed angles, with values worked out by
// hand.
#include "geometry/CAffine.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"
#include "geometry/LineEquation.h"
#include "geometry/Mat3x3.h"
#include "geometry/PackedDms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{
// The default tolerance suits small hand-worked values; callers with map coordinates in the
// millions pass a wider one, because neighbouring doubles there are already about 1e-9 apart.
void ExpectPoint(const CPoint2D& p, double x, double y, double tol = 1e-9)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}
} // namespace

TEST(Mat3x3, InverseAndSingular)
{
    Mat3x3 m(2, 0, 1, 0, 4, 2);
    Mat3x3 inv;
    ASSERT_TRUE(m.Inverse(inv));
    EXPECT_EQ(inv, Mat3x3(0.5, 0, -0.5, 0, 0.25, -0.5));
    EXPECT_TRUE((m * inv).IsIdentity());

    // The second row is twice the first, so the determinant is 1 * 4 - 2 * 2 = 0. A failed inverse
    // must leave its output as it was, which the nines show.
    Mat3x3 singular(1, 2, 0, 2, 4, 0);
    Mat3x3 untouched(9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(singular.Inverse(untouched));
    EXPECT_EQ(untouched, Mat3x3(9, 9, 9, 9, 9, 9));
}

// The object is copied byte for byte here, so its layout is part of its contract: the forward
// matrix at 0, the reverse at 72, the set flag at 144 and four zero bytes at the end. Reordering
// or resizing members would misread bytes saved in this form.
TEST(Affine, StoredFormIs152BytesInFixedOrder)
{
    CAffine a;
    a.SetScaleAndOffset(2, -3, 100, 500);
    unsigned char raw[152];
    static_assert(sizeof raw == sizeof a);
    std::memcpy(raw, &a, sizeof raw);
    double forward[9], reverse[9];
    std::int32_t flag;
    std::memcpy(forward, raw, sizeof forward);
    std::memcpy(reverse, raw + 72, sizeof reverse);
    std::memcpy(&flag, raw + 144, sizeof flag);
    // Each matrix is stored row by row: index 0 is the x scale, 2 the x offset, 4 the y scale and
    // 5 the y offset.
    EXPECT_EQ(forward[0], 2);
    EXPECT_EQ(forward[2], 100);
    EXPECT_EQ(forward[4], -3);
    EXPECT_EQ(forward[5], 500);
    EXPECT_EQ(reverse[0], 0.5);
    EXPECT_EQ(flag, 1);
    // The tail after the flag must be zero rather than leftover memory, so that equal
    // transformations give equal bytes.
    for (int i = 148; i < 152; ++i)
        EXPECT_EQ(raw[i], 0);
    CAffine copy;
    std::memcpy(static_cast<void*>(&copy), raw, sizeof raw);
    EXPECT_EQ(copy, a);
}

// Forward gives 10 * 2 + 100 = 120 and 20 * -3 + 500 = 440.
TEST(Affine, ScaleOffsetBothWaysAndIdentity)
{
    CAffine a;
    EXPECT_FALSE(a.IsSet());
    a.SetScaleAndOffset(2, -3, 100, 500);
    EXPECT_TRUE(a.IsSet());
    double x, y;
    ASSERT_TRUE(a.ForwardTransform(10, 20, x, y));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 440);
    // This form works in place: x and y go in as 120 and 440 and come back as 10 and 20.
    ASSERT_TRUE(a.ReverseTransform(x, y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(a.GetScaleX(), 2);
    EXPECT_EQ(a.GetOffsetY(), 500);
    // Identity counts as not set, yet the transform still succeeds and returns the point
    // unchanged, so a true result does not prove that a transformation was given.
    a.SetToIdentity();
    EXPECT_FALSE(a.IsSet());
    ASSERT_TRUE(a.ForwardTransform(10, 20, x, y));
    EXPECT_EQ(x, 10);
}

TEST(Affine, MoveReverseAndCombine)
{
    CAffine a;
    a.SetScaleAndOffset(2, -3, 100, 500);
    // The offsets become 100 + 2 * 10 = 120 and 500 - 3 * 20 = 440. The reverse matrix has to
    // follow, which the check on (120, 440) below proves.
    a.Move(-10, -20); // pixel (10, 20) becomes the new (0, 0)
    CPoint2D map;
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(0, 0), map));
    ExpectPoint(map, 120, 440);
    CPoint2D pixel;
    ASSERT_TRUE(a.ReverseTransform(CPoint2D(120, 440), pixel));
    ExpectPoint(pixel, 0, 0);

    a.Reverse(); // now map to pixel forwards
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(120, 440), pixel));
    ExpectPoint(pixel, 0, 0);

    CAffine first, second;
    first.SetScaleAndOffset(2, 2, 1, 1);    // (3, 4) -> (7, 9)
    second.SetScaleAndOffset(10, 10, 0, 0); // (7, 9) -> (70, 90)
    // The argument is applied first and the object's own transformation second. The other order
    // would give (3, 4) -> (30, 40) -> (61, 81).
    second.CombineWith(first);
    ASSERT_TRUE(second.ForwardTransform(CPoint2D(3, 4), map));
    ExpectPoint(map, 70, 90);
    ASSERT_TRUE(second.ReverseTransform(CPoint2D(70, 90), pixel));
    ExpectPoint(pixel, 3, 4);
}

// Only the forward matrix changes, and IsSet becomes true although the reverse is still identity.
// A caller who needs both directions must set both. By hand: 2 * 3 + 1 + 10 = 17 and -3 + 3 * 1 +
// 20 = 20.
TEST(Affine, SetForwardLeavesTheReverseAlone)
{
    CAffine a;
    a.SetForward(Mat3x3(2, 1, 10, -1, 3, 20));
    EXPECT_TRUE(a.IsSet());
    EXPECT_TRUE(a.GetReverse().IsIdentity());
    CPoint2D p;
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(3, 1), p));
    ExpectPoint(p, 17, 20);
}

TEST(Affine, ComputeFromTiePoints)
{
    // x = 2c + r + 10, y = -c + 3r + 20
    CGeorefPoint four[] = {{0, 0, 10, 20}, {1, 0, 12, 19}, {0, 1, 11, 23}, {2, 2, 16, 24}};
    // Each tie point is column, row, x, y. Four points give eight equations for six coefficients,
    // and all four satisfy the formula exactly, for example (2, 2) -> (4 + 2 + 10, -2 + 6 + 20) =
    // (16, 24), so the fit must recover it.
    CAffine a;
    ASSERT_TRUE(a.Compute(four, 4));
    CPoint2D p;
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(3, 1), p));
    ExpectPoint(p, 17, 20);
    ASSERT_TRUE(a.ReverseTransform(CPoint2D(17, 20), p));
    ExpectPoint(p, 3, 1);

    // Large map coordinates stay exact enough.
    CGeorefPoint utm[] = {{0, 0, 500000, 5400000}, {1000, 0, 501000, 5400000}, {0, 1000, 500000, 5399000}};
    ASSERT_TRUE(a.Compute(utm, 3));
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(250.5, 750.25), p));
    ExpectPoint(p, 500250.5, 5399249.75, 1e-6);

    // Two points: scale and offset per axis.
    CGeorefPoint two[] = {{0, 0, 500, 1000}, {100, 50, 600, 900}};
    // Two points cannot fix a rotation or shear. The x scale is 100 / 100 = 1 and the y scale -100
    // / 50 = -2, so (10, 10) maps to 500 + 10 and 1000 - 20.
    ASSERT_TRUE(a.Compute(two, 2));
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(10, 10), p));
    ExpectPoint(p, 510, 980);

    // Points in one column give no x scale, and three points on one line do not determine a plane
    // mapping. These, too few points and a null array are all refused, and the object stays unset.
    CAffine untouched;
    CGeorefPoint sameColumn[] = {{5, 0, 1, 1}, {5, 9, 2, 2}};
    CGeorefPoint collinear[] = {{0, 0, 0, 0}, {1, 1, 5, 5}, {2, 2, 9, 9}};
    EXPECT_FALSE(untouched.Compute(sameColumn, 2));
    EXPECT_FALSE(untouched.Compute(collinear, 3));
    EXPECT_FALSE(untouched.Compute(four, 1));
    EXPECT_FALSE(untouched.Compute(nullptr, 4));
    EXPECT_FALSE(untouched.IsSet());
}

// The first flag turns y over, so that the smallest image y lands on the largest map y. The second
// keeps one scale for both axes.
TEST(Affine, RectToRect)
{
    CAffine a;
    CPoint2D p;
    CRect2D image(0, 100, 0, 50), map(1000, 1200, 2000, 2100);
    ASSERT_TRUE(a.ComputeRectToRect(image, map, true, false));
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(0, 0), p));
    ExpectPoint(p, 1000, 2100); // row 0 on the top edge
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(100, 50), p));
    ExpectPoint(p, 1200, 2000);
    ASSERT_TRUE(a.ComputeRectToRect(image, map, false, false));
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(0, 0), p));
    ExpectPoint(p, 1000, 2000);

    // The axes would allow scales of 2 and 1. Keeping the aspect uses the smaller, so the image is
    // 100 wide in a 200 wide target and is centred with 50 left on each side.
    ASSERT_TRUE(a.ComputeRectToRect(CRect2D(0, 100, 0, 100), CRect2D(0, 200, 0, 100), false, true));
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(0, 0), p));
    ExpectPoint(p, 50, 0);
    ASSERT_TRUE(a.ForwardTransform(CPoint2D(100, 100), p));
    ExpectPoint(p, 150, 100);
    // A source without width leaves the x scale undefined.
    EXPECT_FALSE(a.ComputeRectToRect(CRect2D(0, 0, 0, 10), map, false, false));
}

TEST(LineEquation, TwoPointsDistanceAndProjection)
{
    LINE line;
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(10, 0), line), LINE_OK);
    double d;
    ASSERT_EQ(LineEquationDistToPoint(line, CPoint2D(5, 3), d), LINE_OK);
    EXPECT_NEAR(d, 3.0, 1e-12); // left of the direction
    ASSERT_EQ(LineEquationDistToPoint(line, CPoint2D(5, -2), d), LINE_OK);
    EXPECT_NEAR(d, -2.0, 1e-12);
    EXPECT_EQ(LineEquationTwoPoints(CPoint2D(1, 1), CPoint2D(1, 1), line), LINE_ERR_SAME_POINTS);

    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(2, 2), line), LINE_OK);
    CPoint2D foot;
    // The foot of (4, 7) on the line y = x has both coordinates equal to (4 + 7) / 2 = 5.5.
    ASSERT_EQ(LineEquationProjectPoint(line, CPoint2D(4, 7), foot), LINE_OK);
    ExpectPoint(foot, 5.5, 5.5);

    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(3, 4), line), LINE_OK);
    CPoint2D moved;
    // The distance is in world units, whatever the spacing of the two defining points: the
    // direction (3, 4) / 5 times 10 is (6, 8).
    ASSERT_EQ(LineEquationPointMove(line, CPoint2D(0, 0), 10, moved), LINE_OK);
    ExpectPoint(moved, 6, 8);
    // The point need not lie on the line; it moves parallel to it, and a negative distance goes
    // backwards: (1 - 3, 1 - 4).
    ASSERT_EQ(LineEquationPointMove(line, CPoint2D(1, 1), -5, moved), LINE_OK);
    ExpectPoint(moved, -2, -3);

    // A LINE that was never computed is reported as invalid instead of giving a distance.
    LINE none;
    EXPECT_EQ(LineEquationDistToPoint(none, CPoint2D(), d), LINE_ERR_INVALID);
}

TEST(LineEquation, IntersectionAndPerpendicular)
{
    LINE diagonal, anti, parallel;
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(1, 1), diagonal), LINE_OK);
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 2), CPoint2D(2, 0), anti), LINE_OK);
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 1), CPoint2D(5, 6), parallel), LINE_OK);
    CPoint2D cross;
    ASSERT_EQ(LineEquationIntersectLines(diagonal, anti, cross), LINE_OK);
    ExpectPoint(cross, 1, 1);
    EXPECT_EQ(LineEquationIntersectLines(diagonal, parallel, cross), LINE_ERR_PARALLEL);
    // A line crossed with itself also counts as parallel, since there is no single common point.
    EXPECT_EQ(LineEquationIntersectLines(diagonal, diagonal, cross), LINE_ERR_PARALLEL);

    LINE axis, perpendicular;
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(10, 0), axis), LINE_OK);
    ASSERT_EQ(LineEquationPerpendicular(axis, CPoint2D(3, 5), perpendicular), LINE_OK);
    ASSERT_EQ(LineEquationIntersectLines(axis, perpendicular, cross), LINE_OK);
    ExpectPoint(cross, 3, 0);
    CPoint2D moved;
    ASSERT_EQ(LineEquationPointMove(perpendicular, CPoint2D(3, 5), 2, moved), LINE_OK);
    ExpectPoint(moved, 3, 7); // the perpendicular runs to the left of the line: north of east
}

// The result is the bounding box with sides along and across the line. Corners run from the start
// of the line's direction on its right, to start left, end left and end right.
TEST(LineEquation, EnvelopAlongAndAcrossTheLine)
{
    CPolyline square;
    // Only the first entry names std::pair; the other braces take their type from it.
    for (auto [x, y] : {std::pair{1.0, 1.0}, {4.0, 1.0}, {4.0, 3.0}, {1.0, 3.0}})
        square.AddPoint(x, y);
    LINE line;
    CPoint2D c[4];
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(1, 0), line), LINE_OK);
    ASSERT_EQ(LineEquationEnvelop(line, square, c), LINE_OK);
    ExpectPoint(c[0], 1, 1);
    ExpectPoint(c[1], 1, 3);
    ExpectPoint(c[2], 4, 3);
    ExpectPoint(c[3], 4, 1);

    CPolyline diamond;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {2.0, 0.0}, {2.0, 2.0}, {0.0, 2.0}})
        diamond.AddPoint(x, y);
    // Along the diagonal the square reaches from (0, 0) to (2, 2), and across it from (2, 0) to
    // (0, 2). The box is therefore larger than the square and its corners lie outside it.
    ASSERT_EQ(LineEquationTwoPoints(CPoint2D(0, 0), CPoint2D(1, 1), line), LINE_OK);
    ASSERT_EQ(LineEquationEnvelop(line, diamond, c), LINE_OK);
    ExpectPoint(c[0], 1, -1);
    ExpectPoint(c[1], -1, 1);
    ExpectPoint(c[2], 1, 3);
    ExpectPoint(c[3], 3, 1);

    EXPECT_EQ(LineEquationEnvelop(line, CPolyline(), c), LINE_ERR_NO_POINTS);
}

// A packed angle holds degrees before the point, then two digits of minutes and two of seconds,
// then decimals of a second. For -48.1173, 0.1173 degrees is 7.038 minutes and 0.038 minutes is
// 2.28 seconds, giving -48.070228, with the sign applied to the whole.
TEST(PackedDms, DegreesAndRadiansToSignedPackedAngles)
{
    struct Case
    {
        double degrees, packed;
    } cases[] = {
        {10.5, 10.30},
        {-10.5, -10.30},
        {10.0 + 30.0 / 60 + 15.0 / 3600, 10.3015},
        {0.0, 0.0},
        {10.0 + 59.0 / 60 + 59.9999 / 3600, 11.0}, // 59.9999" carries into the degree
        {-48.1173, -48.070228},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(SignedHrToDms(c.degrees), c.packed, 1e-9) << c.degrees;
    EXPECT_NEAR(SignedRadToDms(std::numbers::pi / 4), 45.0, 1e-12);
    EXPECT_NEAR(SignedRadToDms(-std::numbers::pi / 2), -90.0, 1e-12);
}
