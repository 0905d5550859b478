// Internal to the drawing elements: the point operations that several kinds share.
#pragma once

#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"
#include "geometry/CRect2D.h"

#include <cmath>

namespace CADGeometry
{
// Scales the point's offset from the centre by (sx, sy), then rotates it about the centre by the
// angle (radians, counter-clockwise).
inline CPoint2D ScaleRotate(const CPoint2D& p, const CPoint2D& c, double sx, double sy, double angle)
{
    const double dx = (p.x - c.x) * sx, dy = (p.y - c.y) * sy;
    const double cs = std::cos(angle), sn = std::sin(angle);
    return CPoint2D(c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs);
}

// anchor + (p - anchor) * (sx, sy).
inline CPoint2D ResizeAbout(const CPoint2D& p, const CPoint2D& a, double sx, double sy)
{
    return CPoint2D(a.x + (p.x - a.x) * sx, a.y + (p.y - a.y) * sy);
}

// The corners (m_dMin*, m_dMax*) of a rectangle element moved by (dx, dy).
inline void MoveCorners(CRect2D& r, double dx, double dy)
{
    r.m_dMinX += dx;
    r.m_dMaxX += dx;
    r.m_dMinY += dy;
    r.m_dMaxY += dy;
}

// The two stored corners through ScaleRotate; the rectangle stays axis-parallel.
inline void ScaleRotateCorners(CRect2D& r, const CPoint2D& c, double sx, double sy, double angle)
{
    const CPoint2D a = ScaleRotate(CPoint2D(r.m_dMinX, r.m_dMinY), c, sx, sy, angle);
    const CPoint2D b = ScaleRotate(CPoint2D(r.m_dMaxX, r.m_dMaxY), c, sx, sy, angle);
    r.Set(a.x, b.x, a.y, b.y);
}

// The two stored corners through ResizeAbout.
inline void ResizeCorners(CRect2D& r, const CPoint2D& anchor, double sx, double sy)
{
    const CPoint2D a = ResizeAbout(CPoint2D(r.m_dMinX, r.m_dMinY), anchor, sx, sy);
    const CPoint2D b = ResizeAbout(CPoint2D(r.m_dMaxX, r.m_dMaxY), anchor, sx, sy);
    r.Set(a.x, b.x, a.y, b.y);
}

// Distance from the point to the outline of the axis-parallel rectangle (any corner order).
inline double DistanceToRectOutline(const CRect2D& r, const CPoint2D& p)
{
    const CPoint2D a(std::fmin(r.m_dMinX, r.m_dMaxX), std::fmin(r.m_dMinY, r.m_dMaxY));
    const CPoint2D b(std::fmax(r.m_dMinX, r.m_dMaxX), std::fmax(r.m_dMinY, r.m_dMaxY));
    CPolyline ring;
    ring.AddPoint(a.x, a.y);
    ring.AddPoint(b.x, a.y);
    ring.AddPoint(b.x, b.y);
    ring.AddPoint(a.x, b.y);
    ring.AddPoint(a.x, a.y);
    return ring.DistanceTo(p);
}
} // namespace CADGeometry
