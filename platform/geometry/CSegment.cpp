/*
 * Holds a segment that becomes valid only through Create, whose check for a squared length above 0
 * lets ProjectPoint divide by it.
 */
#include "geometry/CSegment.h"

#include <cmath>

bool CSegment::Create(const CPoint2D& a, const CPoint2D& b)
{
    double ux = b.x - a.x;
    double uy = b.y - a.y;
    double len2 = ux * ux + uy * uy;
    // Also refuses points so close that the squared length underflows to 0.
    if (!(len2 > 0.0) || !std::isfinite(len2))
        return false;
    m_Start = a;
    m_End = b;
    m_bValid = true;
    return true;
}

bool CSegment::ProjectPoint(const CPoint2D& point, CPoint2D& foot) const
{
    if (!m_bValid)
        return false;
    double ux = m_End.x - m_Start.x;
    double uy = m_End.y - m_Start.y;
    // The fraction of the way from start to end, not limited to 0..1: from (0, 0) to (10, 0),
    // point (15, 3) gives 150 / 100 = 1.5 and the foot (15, 0).
    double t = ((point.x - m_Start.x) * ux + (point.y - m_Start.y) * uy) / (ux * ux + uy * uy);
    foot.x = m_Start.x + t * ux;
    foot.y = m_Start.y + t * uy;
    return true;
}

double CSegment::DistanceTo(const CPoint2D& point) const
{
    if (!m_bValid)
        return -1.0;
    return std::fabs(point.DistanceToSegment(m_Start, m_End));
}
