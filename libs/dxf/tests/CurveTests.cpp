// Arcs and ellipses turned into point lists, including angles outside one turn.
#include "dxf/CDxfArc.h"
#include "dxf/CDxfEllipse.h"
#include "geometry/CPolyline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace
{
// Two degrees in radians, so a full turn takes 180 steps.
const double kStep2Deg = 0.03490658503988659;

void ExpectPoint(const CPolyline& p, int i, double x, double y, double tol = 1e-8)
{
    // A failed ASSERT leaves only this helper: the point is not read, but the calling test carries
    // on.
    ASSERT_LT(i, p.GetNumPoints());
    EXPECT_NEAR(p.GetPoint(i).x, x, tol) << "point " << i;
    EXPECT_NEAR(p.GetPoint(i).y, y, tol) << "point " << i;
}
} // namespace

TEST(DxfCurves, ArcSamplingFollowsTheStepAndEndsAtTheEndAngle)
{
    CPolyline p;
    // Arc angles are in degrees while the sampling step is in radians. A step of 45 degrees over
    // 90 gives the points at 0, 45 and 90.
    CDxfArc quarter(CPoint2D(0, 0), 1, 0, 90);
    ASSERT_TRUE(quarter.ConvertToPolyline(std::numbers::pi / 4, p));
    ASSERT_EQ(p.GetNumPoints(), 3);
    ExpectPoint(p, 0, 1, 0);
    ExpectPoint(p, 1, std::sqrt(0.5), std::sqrt(0.5));
    ExpectPoint(p, 2, 0, 1);

    // Crossing 0 degrees: 270 -> 90 runs through 0.
    CPolyline wrap;
    CDxfArc crossing(CPoint2D(0, 0), 1, 270, 90);
    ASSERT_TRUE(crossing.ConvertToPolyline(std::numbers::pi / 2, wrap));
    ASSERT_EQ(wrap.GetNumPoints(), 3);
    ExpectPoint(wrap, 0, 0, -1);
    ExpectPoint(wrap, 1, 1, 0);
    ExpectPoint(wrap, 2, 0, 1);

    CPolyline single;
    // Equal start and end angles mean one point, not a full circle; a whole turn needs different
    // angles, as with 0 and 360 below.
    CDxfArc degenerate(CPoint2D(2, 0), 1, 45, 45);
    ASSERT_TRUE(degenerate.ConvertToPolyline(kStep2Deg, single));
    ASSERT_EQ(single.GetNumPoints(), 1);
    ExpectPoint(single, 0, 2 + std::sqrt(0.5), std::sqrt(0.5));

    CPolyline full;
    full.AddPoint(9, 9); // the arc appends
    CDxfArc circle(CPoint2D(0, 0), 2, 0, 360);
    ASSERT_TRUE(circle.ConvertToPolyline(kStep2Deg, full));
    // The point added beforehand, plus 180 steps and the start point. The arc therefore occupies
    // indexes 1 to 181, and its last point falls on its first.
    EXPECT_EQ(full.GetNumPoints(), 1 + 181);
    ExpectPoint(full, 1, 2, 0);
    ExpectPoint(full, 181, 2, 0, 1e-6);
}

TEST(DxfCurves, ArcAnglesOutsideOneTurnGiveBoundedLists)
{
    struct Case
    {
        double start, end;
        // The difference between the angles is brought into one turn: 350 to 10 gives -340 + 360 =
        // 20, and -1e12 to 1e12 leaves 200. Different angles that are whole turns apart, such as
        // 370 and 10 or 0 and 720, count as 360 rather than 0.
        double sweepDegrees; // expected swept angle
    } cases[] = {
        {-90, 90, 180},
        {370, 10, 360},
        {10, 370, 360},
        {1e12, 1e12 + 90, 90},
        {-1e12, 1e12, std::fmod(2e12, 360.0)},
        {0, 720, 360},
        {350, 10, 20},
    };
    for (const Case& c : cases)
    {
        CPolyline p;
        CDxfArc arc(CPoint2D(0, 0), 1, c.start, c.end);
        // The time limit shows that huge angles are reduced first: walking from -1e12 to 1e12
        // degrees in steps of 2 would take 1e12 steps.
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(arc.ConvertToPolyline(kStep2Deg, p)) << c.start << " " << c.end;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
        // Steps rounded up, plus the start point: 180 degrees gives 91 points, 20 degrees gives
        // 11. Taking off 1e-9 keeps rounding noise from adding a step.
        const int expected = static_cast<int>(std::ceil(c.sweepDegrees / 2.0 - 1e-9)) + 1;
        EXPECT_NEAR(p.GetNumPoints(), expected, 1) << c.start << " " << c.end;
        // The first and last points lie at the start and end angles.
        const double s = c.start * std::numbers::pi / 180, e = c.end * std::numbers::pi / 180;
        // 1e12 degrees is about 1.7e10 radians, where neighbouring doubles lie about 4e-6 apart,
        // so the default tolerance of 1e-8 could not hold.
        ExpectPoint(p, 0, std::cos(s), std::sin(s), 1e-4);
        ExpectPoint(p, p.GetNumPoints() - 1, std::cos(e), std::sin(e), 1e-4);
    }
    CPolyline p;
    CDxfArc nan(CPoint2D(0, 0), 1, NAN, 10);
    EXPECT_FALSE(nan.ConvertToPolyline(kStep2Deg, p));
    CDxfArc ok(CPoint2D(0, 0), 1, 0, 10);
    EXPECT_FALSE(ok.ConvertToPolyline(0.0, p)) << "a step of 0 would never end";
}

TEST(DxfCurves, EllipsesAreClosedOnlyWhenWhole)
{
    CPolyline half;
    half.AddPoint(5, 5); // the ellipse replaces what was there
    // The arguments are the centre, the major axis end relative to the centre, the ratio of minor
    // to major axis, and the start and end parameters in radians. Here the half axes are 2 and 1.
    CDxfEllipse upper(CPoint2D(0, 0), CPoint2D(2, 0), 0.5, 0, std::numbers::pi);
    ASSERT_TRUE(upper.ConvertEllipseToPolyline(std::numbers::pi / 2, half));
    ASSERT_EQ(half.GetNumPoints(), 3);
    ExpectPoint(half, 0, 2, 0);
    ExpectPoint(half, 1, 0, 1);
    ExpectPoint(half, 2, -2, 0);
    EXPECT_FALSE(half.IsClosed()) << "a partial ellipse stays an open line";

    CPolyline rotated;
    // With the major axis along Y, parameter 0 lies at (0, 2): parameters count from the major
    // axis, not from X.
    CDxfEllipse vertical(CPoint2D(0, 0), CPoint2D(0, 2), 0.5, 0, std::numbers::pi);
    ASSERT_TRUE(vertical.ConvertEllipseToPolyline(std::numbers::pi / 2, rotated));
    ExpectPoint(rotated, 0, 0, 2);

    // A partial ellipse ends exactly at its end parameter even between two steps.
    CPolyline part;
    // 1.0 radian is about 28.6 steps of 2 degrees, so the last step has to be shortened to land on
    // the end.
    CDxfEllipse third(CPoint2D(1, 1), CPoint2D(3, 0), 0.5, 0, 1.0);
    ASSERT_TRUE(third.ConvertEllipseToPolyline(kStep2Deg, part));
    ExpectPoint(part, part.GetNumPoints() - 1, 1 + 3 * std::cos(1.0), 1 + 1.5 * std::sin(1.0));

    CPolyline whole;
    CDxfEllipse full(CPoint2D(0, 0), CPoint2D(2, 0), 0.5, 0, 2 * std::numbers::pi);
    ASSERT_TRUE(full.ConvertEllipseToPolyline(kStep2Deg, whole));
    EXPECT_TRUE(whole.IsClosed(1e-9));
    // Only a lower bound, so the count may or may not include a repeated start point.
    EXPECT_GE(whole.GetNumPoints(), 180);
}

TEST(DxfCurves, EllipseEndBelowStartCrossesParameterZero)
{
    // From 3/2 pi to 1/2 pi: the right half of the ellipse, through parameter 0.
    CPolyline p;
    CDxfEllipse right(CPoint2D(0, 0), CPoint2D(2, 0), 0.5, 1.5 * std::numbers::pi, 0.5 * std::numbers::pi);
    ASSERT_TRUE(right.ConvertEllipseToPolyline(kStep2Deg, p));
    ExpectPoint(p, 0, 0, -1);
    ExpectPoint(p, p.GetNumPoints() - 1, 0, 1);
    // A sweep in the wrong direction would pass parameter pi at x = -2 and fail here; the small
    // margin allows for rounding at the two ends.
    for (int i = 0; i < p.GetNumPoints(); ++i)
        EXPECT_GE(p.GetPoint(i).x, -1e-9);
    EXPECT_FALSE(p.IsClosed());

    CPolyline q;
    CDxfEllipse huge(CPoint2D(0, 0), CPoint2D(1, 0), 1, -1e12, 1e12);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(huge.ConvertEllipseToPolyline(kStep2Deg, q));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    // A full turn in steps of 2 degrees has 181 points, and one more is tolerated.
    EXPECT_LE(q.GetNumPoints(), 182);
}
