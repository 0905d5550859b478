/*
 * Tests sides, crossings and containment on integer coordinates, and computes areas, angles,
 * rounding and number parsing on doubles, with no state kept between calls. The point-in-polygon
 * test counts segment crossings, and those compare signs from SideOfLine, so its treatment of
 * collinear points settles the borderline cases.
 */
#include "foundation/NumberHelpers.h"

#include "core/Collections.h"
#include "geometry/CPoint2D.h"

#include <cmath>
#include <numbers>

int SideOfLine(int x0, int y0, int x1, int y1, int x2, int y2)
{
    // 64-bit products: exact for every 32-bit coordinate instead of wrapping beyond 46,341.
    const std::int64_t a = (static_cast<std::int64_t>(x1) - x0) * (static_cast<std::int64_t>(y2) - y0);
    const std::int64_t b = (static_cast<std::int64_t>(y1) - y0) * (static_cast<std::int64_t>(x2) - x0);
    return a > b ? 1 : -1;
}

bool SegmentsIntersect(int ax, int ay, int bx, int by, int px, int py, int qx, int qy)
{
    // SideOfLine gives 1 or -1, never 0, so a product below 1 means the two points lie on
    // different sides.
    return SideOfLine(ax, ay, bx, by, px, py) * SideOfLine(ax, ay, bx, by, qx, qy) < 1 &&
           SideOfLine(px, py, qx, qy, ax, ay) * SideOfLine(px, py, qx, qy, bx, by) < 1;
}

bool PointInPolygonInt(const POINT* points, int n, int x, int y)
{
    if (!points || n <= 0)
        return false;
    int xmax = -2147483647;
    for (int i = 0; i < n; ++i)
        if (points[i].x > xmax)
            xmax = points[i].x;
    const int rayEnd = xmax > 2147483647 - 50 ? 2147483647 : xmax + 50;
    int count = 0;
    for (int i = 0; i < n; ++i)
    {
        const POINT& s = points[i];
        const POINT& e = points[(i + 1) % n];
        // A corner level with the ray counts as lying on the smaller-y side, so an outline
        // crossing the ray at a corner is counted once, not twice.
        if (SegmentsIntersect(x, y, rayEnd, y, s.x, s.y, e.x, e.y))
            ++count;
    }
    return (count % 2) == 1;
}

double PolygonArea(const CPoint2D* points, int n)
{
    if (!points || n < 3)
        return 0.0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
    {
        const CPoint2D& p = points[i % n];
        const CPoint2D& q = points[i - 1];
        // Signed trapezoid between the edge and the x axis; the final fabs makes the winding
        // direction irrelevant.
        sum += (p.x - q.x) * 0.5 * (p.y + q.y);
    }
    return std::fabs(sum);
}

double PolygonArea(const CArray<CPoint2D, const CPoint2D&>& points)
{
    return PolygonArea(points.GetData(), static_cast<int>(points.GetSize()));
}

double NormalizeRadiansFoundation(double angle)
{
    const double twoPi = 2.0 * std::numbers::pi;
    double r = std::fmod(angle, twoPi);
    if (r < 0.0)
        r += twoPi;
    return r;
}

double TurnAngle(double a, double b)
{
    const double twoPi = 2.0 * std::numbers::pi;
    // Only b is normalized, so a must already lie in 0 to 2 pi. With a = pi/2 and b = pi, d goes
    // from -pi/2 to 3pi/2 and the result is pi/2.
    double d = a - NormalizeRadiansFoundation(b);
    if (d <= 0.0)
        d += twoPi;
    return twoPi - d;
}

int RoundToInt(double x)
{
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3. The negated test below also sends a
    // NaN to INT32_MIN.
    const double r = x < 0.0 ? x - 0.5 : x + 0.5;
    // Values beyond the 32-bit range saturate instead of being undefined.
    if (!(r > -2147483649.0))
        return INT32_MIN;
    if (!(r < 2147483648.0))
        return INT32_MAX;
    return static_cast<int>(r);
}

double IntegerPart(double x)
{
    return std::trunc(x);
}

bool ParseDouble(CString text, double& value, int& left)
{
    const wchar_t* start = text.GetString();
    wchar_t* end = nullptr;
    value = OrvaWcstod(start, &end);
    // A zero is accepted if characters were consumed, so "0" passes.
    if (std::fabs(value) == HUGE_VAL || (value == 0.0 && end == start))
        return false;
    left = text.GetLength() - static_cast<int>(end - start);
    return true;
}

std::uint32_t SwapBytes32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
