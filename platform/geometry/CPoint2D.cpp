/*
 * Plane geometry on a single point: distances, directions, movement and conversion, all on plain
 * doubles without a tolerance. Angles come in two conventions, mathematical in GetAzimuth and
 * clockwise from +y in MoveSideshot, so the result of one cannot be fed to the other unchanged.
 */
#include "geometry/CPoint2D.h"

#include <cmath>
#include <numbers>

double CPoint2D::GetDistance(const CPoint2D& other) const
{
    return std::hypot(x - other.x, y - other.y);
}

double CPoint2D::GetAzimuth(const CPoint2D& from) const
{
    double dx = x - from.x;
    double dy = y - from.y;
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    double a = std::atan2(dy, dx);
    if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    // atan2 of a tiny negative dy can round up to exactly 2*pi after the addition.
    if (a >= 2.0 * std::numbers::pi)
        a = 0.0;
    return a;
}

void CPoint2D::MoveSideshot(double bearing, double distance)
{
    x += distance * std::sin(bearing);
    y += distance * std::cos(bearing);
}

void CPoint2D::Rotate(const CPoint2D& centre, double sine, double cosine)
{
    // Both offsets are taken before x is overwritten, since the new y depends on the old x.
    double dx = x - centre.x;
    double dy = y - centre.y;
    x = centre.x + dx * cosine - dy * sine;
    y = centre.y + dx * sine + dy * cosine;
}

double CPoint2D::DistanceToSegment(const CPoint2D& a, const CPoint2D& b) const
{
    double ux = b.x - a.x;
    double uy = b.y - a.y;
    double len2 = ux * ux + uy * uy;
    if (len2 == 0.0)
        return GetDistance(a);
    // t is the position of the perpendicular foot along a-b, 0 at a and 1 at b. For a (0,0), b
    // (10,0) and the point (3,4), t is 0.3 and the distance 4; the point (3,-4) gives -4.
    double t = ((x - a.x) * ux + (y - a.y) * uy) / len2;
    double d;
    if (t <= 0.0)
        d = GetDistance(a);
    else if (t >= 1.0)
        d = GetDistance(b);
    else
        d = std::fabs((x - a.x) * uy - (y - a.y) * ux) / std::sqrt(len2);
    // Cross product of a->b with a->point: positive when the point is on the left.
    double side = ux * (y - a.y) - uy * (x - a.x);
    return side < 0.0 ? -d : d;
}

bool CPoint2D::Convert(PointConvertFunc convert, bool flag)
{
    if (convert == nullptr)
        return false;
    double nx = 0.0, ny = 0.0, nz = 0.0;
    if (!convert(x, y, 0.0, ny, nx, nz, flag))
        return false;
    x = nx;
    y = ny;
    return true;
}
