// The map-to-screen transformer: views worked out by hand, the argument orders the program uses,
// view changes, invalid input and round trips.
#include "geometry/draw/CTransformer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// A 200 x 100 client rectangle showing x 0..400 and y 0..100 (inverted): the x range decides the
// scale, 2 world units per pixel, and the window is centred on (200, 50), so it shows y -50..150.
CTransformer MakeMapView()
{
    CTransformer t(true);
    EXPECT_TRUE(t.Reset(CRect(0, 0, 200, 100), 0, 400, 100, 0));
    return t;
}

void ExpectDevice(const CTransformer& t, double wx, double wy, int dx, int dy)
{
    const CPoint p = t.WorldToDevice(wx, wy);
    EXPECT_EQ(p.x, dx) << "world " << wx << ", " << wy;
    EXPECT_EQ(p.y, dy) << "world " << wx << ", " << wy;
}
} // namespace

TEST(CTransformer, InvertedViewMapsByHandWorkedValues)
{
    const CTransformer t = MakeMapView();
    ASSERT_TRUE(t.IsValid());
    struct Case
    {
        double wx, wy;
        int dx, dy;
    } cases[] = {
        {0, 150, 0, 0},       // top-left corner
        {400, -50, 200, 100}, // bottom-right corner
        {200, 50, 100, 50},   // centre
        {2, 148, 1, 1},       // one pixel in
        {1, 150, 1, 0},       // 0.5 pixel rounds up
        {-1, 150, 0, 0},      // -0.5 pixel rounds up to 0
        {3, 147, 2, 2},       // 1.5 pixels round up
    };
    for (const Case& c : cases)
        ExpectDevice(t, c.wx, c.wy, c.dx, c.dy);

    EXPECT_DOUBLE_EQ(t.GetMinWorldX(), 0);
    EXPECT_DOUBLE_EQ(t.GetMaxWorldX(), 400);
    EXPECT_DOUBLE_EQ(t.GetMinWorldY(), -50);
    EXPECT_DOUBLE_EQ(t.GetMaxWorldY(), 150);
    EXPECT_DOUBLE_EQ(t.GetPixelSize(), 2);
    EXPECT_DOUBLE_EQ(t.ComputePixelSize(), 2);
    EXPECT_DOUBLE_EQ(t.GetMinDimension(), 200);
    EXPECT_DOUBLE_EQ(t.GetMaxDimension(), 400);
    const CRect2D clip = t.GetClipRect();
    EXPECT_EQ(clip, CRect2D(0, 400, -50, 150));
    const CPoint2D centre = t.GetCenterWorld();
    EXPECT_DOUBLE_EQ(centre.x, 200);
    EXPECT_DOUBLE_EQ(centre.y, 50);

    const CPoint2D w = t.DeviceToWorld(100, 50);
    EXPECT_DOUBLE_EQ(w.x, 200);
    EXPECT_DOUBLE_EQ(w.y, 50);
    double wx = 0, wy = 0;
    t.DeviceToWorld(10, 20, wx, wy);
    EXPECT_DOUBLE_EQ(wx, 20);
    EXPECT_DOUBLE_EQ(wy, 110);
}

TEST(CTransformer, NotInvertedViewKeepsYGrowingDown)
{
    // Image pixels: x 0..100, y 0..50 into 200 x 100 pixels: 0.5 world units per pixel, row 0 on top.
    CTransformer t(false);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 200, 100), 0, 100, 0, 50));
    ExpectDevice(t, 0, 0, 0, 0);
    ExpectDevice(t, 10, 20, 20, 40);
    ExpectDevice(t, 100, 50, 200, 100);
    EXPECT_FALSE(t.IsInverted());
}

TEST(CTransformer, WindowLimitsAreTakenInEitherOrder)
{
    // The program passes (min X, max X, max Y, min Y) and (min X, max X, min Y, max Y).
    const CRect rc(0, 0, 240, 268);
    CTransformer a(true), b(true), c(true);
    ASSERT_TRUE(a.Reset(rc, 500000, 501000, 4200500, 4199500));
    ASSERT_TRUE(b.ZoomToFit(rc, 500000, 501000, 4199500, 4200500));
    ASSERT_TRUE(c.ZoomToFit(rc, CRect2D(501000, 500000, 4200500, 4199500)));
    for (const CTransformer* t : {&b, &c})
    {
        EXPECT_EQ(t->GetAffine(), a.GetAffine());
        EXPECT_EQ(t->WorldToDevice(500123.4, 4200001.2).x, a.WorldToDevice(500123.4, 4200001.2).x);
    }
    // The window fits whole: 1000 x 1000 in 240 x 268 pixels, x decides (1000 / 240 per pixel).
    EXPECT_NEAR(a.GetPixelSize(), 1000.0 / 240.0, 1e-9);
    EXPECT_NEAR(a.GetMinWorldX(), 500000, 1e-6);
    EXPECT_NEAR(a.GetMaxWorldX(), 501000, 1e-6);
    EXPECT_NEAR(a.GetMaxWorldY() - a.GetMinWorldY(), 268 * 1000.0 / 240.0, 1e-6);
    EXPECT_NEAR((a.GetMaxWorldY() + a.GetMinWorldY()) / 2, 4200000, 1e-6);
}

TEST(CTransformer, DeviceRectangleOffsetFromOrigin)
{
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(10, 20, 110, 70), 0, 100, 0, 50));
    ExpectDevice(t, 0, 50, 10, 20);
    ExpectDevice(t, 100, 0, 110, 70);
    EXPECT_EQ(t.GetClipRect(), CRect2D(0, 100, 0, 50));
}

TEST(CTransformer, ConstructorWithAspectAndWithoutKeepingIt)
{
    // (device, minX - dx, maxX + dx, maxY + dy, minY - dy, 1.0, true, true): a preview square.
    const CTransformer square(CRect(0, 0, 100, 100), -1, 101, 51, -1, 1.0, true, true);
    EXPECT_NEAR(square.GetPixelSize(), 1.02, 1e-12);
    // Without keeping the aspect each axis gets its own scale and the window fills the rectangle.
    const CTransformer stretched(CRect(0, 0, 100, 100), 0, 200, 50, 0, 1.0, true, false);
    ExpectDevice(stretched, 0, 50, 0, 0);
    ExpectDevice(stretched, 200, 0, 100, 100);
    ExpectDevice(stretched, 100, 25, 50, 50);
}

TEST(CTransformer, ViewChangesWorkedByHand)
{
    const CRect rc(0, 0, 200, 100);
    {
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.Zoom(rc, 2, 2)); // 1 unit per pixel, centre (200, 50) stays at (100, 50)
        ExpectDevice(t, 200, 50, 100, 50);
        ExpectDevice(t, 0, 150, -100, -50);
        EXPECT_DOUBLE_EQ(t.GetPixelSize(), 1);
    }
    {
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.Zoom(rc, 0.5, 0.5)); // zoom out: 4 units per pixel
        EXPECT_DOUBLE_EQ(t.GetPixelSize(), 4);
        ExpectDevice(t, 200, 50, 100, 50);
    }
    {
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.Zoom(rc, CPoint2D(100, 0), CPoint(10, 90), 2, 2));
        ExpectDevice(t, 100, 0, 10, 90);
        ExpectDevice(t, 110, 10, 20, 80);
    }
    {
        // Offset moves the picture by a world vector; the window moves the other way.
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.Offset(rc, 10, -20));
        ExpectDevice(t, -10, 170, 0, 0);
        EXPECT_DOUBLE_EQ(t.GetMinWorldX(), -10);
        EXPECT_DOUBLE_EQ(t.GetMaxWorldY(), 170);
    }
    {
        // A pan: the world point under the press comes under the release point.
        CTransformer t = MakeMapView();
        const CPoint2D press = t.DeviceToWorld(50, 25);   // world (100, 100)
        const CPoint2D release = t.DeviceToWorld(60, 30); // world (120, 90)
        ASSERT_TRUE(t.Offset(rc, release.x - press.x, release.y - press.y));
        ExpectDevice(t, 100, 100, 60, 30);
    }
    {
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.CenterToPoint(rc, CPoint2D(1000, 1000)));
        ExpectDevice(t, 1000, 1000, 100, 50);
        ExpectDevice(t, 1002, 1000, 101, 50);
        EXPECT_DOUBLE_EQ(t.GetPixelSize(), 2);
    }
    {
        CTransformer t = MakeMapView();
        ASSERT_TRUE(t.SetPixelSize(rc, 4));
        ExpectDevice(t, 204, 50, 101, 50);
        ExpectDevice(t, 200, 46, 100, 51);
    }
}

TEST(CTransformer, AffineHistoryRestoresAView)
{
    const CRect rc(0, 0, 200, 100);
    CTransformer t = MakeMapView();
    const CAffine saved = t.GetAffine();
    ASSERT_TRUE(saved.IsSet());
    // The affine maps world to device.
    double dx = 0, dy = 0;
    ASSERT_TRUE(saved.ForwardTransform(2, 148, dx, dy));
    EXPECT_DOUBLE_EQ(dx, 1);
    EXPECT_DOUBLE_EQ(dy, 1);
    ASSERT_TRUE(t.Zoom(rc, 3, 3));
    ASSERT_TRUE(t.SetTransformation(rc, saved));
    EXPECT_EQ(t.GetAffine(), saved);
    ExpectDevice(t, 0, 150, 0, 0);
    EXPECT_TRUE(t.IsInverted());
}

TEST(CTransformer, RotatedAffine)
{
    // Device x = 100 - world y, device y = world x: the world turned by 90 degrees.
    CAffine a;
    a.SetForward(Mat3x3(0, -1, 100, 1, 0, 0));
    a.SetReverse(Mat3x3(0, 1, 0, -1, 0, 100));
    CTransformer t(true);
    ASSERT_TRUE(t.SetTransformation(CRect(0, 0, 200, 100), a));
    EXPECT_FALSE(t.IsInverted()); // determinant +1
    ExpectDevice(t, 0, 0, 100, 0);
    ExpectDevice(t, 10, 0, 100, 10);
    ExpectDevice(t, 0, 30, 70, 0);
    const CPoint2D w = t.DeviceToWorld(100, 10);
    EXPECT_DOUBLE_EQ(w.x, 10);
    EXPECT_DOUBLE_EQ(w.y, 0);
    // Device corners (0,0), (200,0), (0,100), (200,100) show world (0,100), (0,-100), (100,100),
    // (100,-100): the clip rectangle is their bounding box.
    EXPECT_EQ(t.GetClipRect(), CRect2D(0, 100, -100, 100));
    EXPECT_DOUBLE_EQ(t.GetPixelSize(), 1);
    // Zoom keeps the rotation: 2 pixels per unit about the centre (100, 50) = world (50, 0).
    ASSERT_TRUE(t.Zoom(CRect(0, 0, 200, 100), 2, 2));
    ExpectDevice(t, 50, 0, 100, 50);
    ExpectDevice(t, 50, 10, 80, 50);
}

TEST(CTransformer, RoundTripsAtManyScales)
{
    const CRect rc(0, 0, 240, 268);
    for (double size : {0.0137, 0.37, 1.0, 2.5, 800.0})
    {
        CTransformer t(true);
        ASSERT_TRUE(t.Reset(rc, 600000, 600000 + 240 * size, 5300000, 5300000 + 268 * size));
        for (int x = -50; x <= 300; x += 7)
            for (int y = -40; y <= 320; y += 11)
            {
                const CPoint2D w = t.DeviceToWorld(x, y);
                const CPoint p = t.WorldToDevice(w);
                ASSERT_EQ(p.x, x) << "size " << size;
                ASSERT_EQ(p.y, y) << "size " << size;
            }
    }
}

TEST(CTransformer, InvalidUntilGivenAView)
{
    CTransformer t(true);
    EXPECT_FALSE(t.IsValid());
    EXPECT_TRUE(std::isnan(t.GetMinWorldX()));
    EXPECT_TRUE(std::isnan(t.GetMaxWorldY()));
    EXPECT_TRUE(std::isnan(t.GetPixelSize()));
    EXPECT_TRUE(std::isnan(t.GetMaxDimension()));
    EXPECT_TRUE(t.GetClipRect().IsRectNull());
    EXPECT_FALSE(t.GetAffine().IsSet());
    EXPECT_FALSE(t.IsVisible(0, 0));
    const CRect rc(0, 0, 100, 100);
    EXPECT_FALSE(t.Zoom(rc, 2, 2));
    EXPECT_FALSE(t.Offset(rc, 1, 1));
    EXPECT_FALSE(t.SetTransformation(rc, CAffine()));
    EXPECT_FALSE(t.IsValid());
}

TEST(CTransformer, RefusedArgumentsLeaveTheViewAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    CTransformer t = MakeMapView();
    const CAffine before = t.GetAffine();
    const CRect rc(0, 0, 200, 100);
    EXPECT_FALSE(t.Reset(CRect(0, 0, 0, 100), 0, 1, 0, 1));  // no width
    EXPECT_FALSE(t.Reset(CRect(10, 10, 5, 20), 0, 1, 0, 1)); // negative width
    EXPECT_FALSE(t.ZoomToFit(rc, 5, 5, 7, 7));               // a point
    EXPECT_FALSE(t.ZoomToFit(rc, 0, nan, 0, 1));
    EXPECT_FALSE(t.ZoomToFit(rc, 0, inf, 0, 1));
    EXPECT_FALSE(t.Zoom(rc, 0, 2));
    EXPECT_FALSE(t.Zoom(rc, -1, -1));
    EXPECT_FALSE(t.Zoom(rc, nan, 1));
    EXPECT_FALSE(t.SetPixelSize(rc, 0));
    EXPECT_FALSE(t.Offset(rc, nan, 0));
    EXPECT_FALSE(t.CenterToPoint(rc, CPoint2D(inf, 0)));
    CAffine singular;
    singular.SetForward(Mat3x3(1, 2, 0, 2, 4, 0));
    EXPECT_FALSE(t.SetTransformation(rc, singular));
    EXPECT_EQ(t.GetAffine(), before);
    // A window with width but no height (or the other way) still gives a view.
    EXPECT_TRUE(t.ZoomToFit(rc, 0, 100, 5, 5));
    EXPECT_DOUBLE_EQ(t.GetPixelSize(), 0.5);
}

TEST(CTransformer, FarAndInvalidPointsStayInRange)
{
    const CTransformer t = MakeMapView();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const CPoint far = t.WorldToDevice(1e300, -1e300);
    EXPECT_EQ(far.x, 100000000);
    EXPECT_EQ(far.y, 100000000);
    const CPoint bad = t.WorldToDevice(nan, nan);
    EXPECT_EQ(bad.x, -100000000);
    EXPECT_EQ(bad.y, -100000000);
}

TEST(CTransformer, VisibilityOfRectanglesAndPoints)
{
    const CTransformer t = MakeMapView();                  // shows x 0..400, y -50..150
    EXPECT_TRUE(t.IsVisible(CRect2D(390, 500, 140, 160))); // overlaps a corner
    EXPECT_TRUE(t.IsVisible(CRect2D(500, 390, 160, 140))); // corners in any order
    EXPECT_TRUE(t.IsVisible(CRect2D(400, 401, 150, 151))); // touches
    EXPECT_FALSE(t.IsVisible(CRect2D(401, 500, 0, 10)));
    EXPECT_TRUE(t.IsVisible(0, -50));
    EXPECT_FALSE(t.IsVisible(0, -50.001));
    EXPECT_DOUBLE_EQ(t.WorldToDeviceLength(10), 5);
}
