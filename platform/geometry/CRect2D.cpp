/*
 * Tests, grows and combines rectangles by comparing their four limits directly. The tests and
 * combinations count on each minimum not lying above its maximum, which Normalize restores.
 */
#include "geometry/CRect2D.h"

#include <algorithm>
#include <utility>

void CRect2D::Normalize()
{
    if (m_dMinX > m_dMaxX)
        std::swap(m_dMinX, m_dMaxX);
    if (m_dMinY > m_dMaxY)
        std::swap(m_dMinY, m_dMaxY);
}

void CRect2D::InflateRect(double dx, double dy)
{
    m_dMinX -= dx;
    m_dMaxX += dx;
    m_dMinY -= dy;
    m_dMaxY += dy;
}

void CRect2D::IncludePoint(double x, double y)
{
    if (IsRectNull())
    {
        // The first point replaces the zeros; taking minimum and maximum with them would pull the
        // origin into the rectangle.
        Set(x, x, y, y);
        return;
    }
    m_dMinX = std::min(m_dMinX, x);
    m_dMaxX = std::max(m_dMaxX, x);
    m_dMinY = std::min(m_dMinY, y);
    m_dMaxY = std::max(m_dMaxY, y);
}

bool CRect2D::PtInRect(double x, double y) const
{
    return x >= m_dMinX && x <= m_dMaxX && y >= m_dMinY && y <= m_dMaxY;
}

bool CRect2D::IsInside(const CRect2D& outer) const
{
    return m_dMinX >= outer.m_dMinX && m_dMaxX <= outer.m_dMaxX && m_dMinY >= outer.m_dMinY &&
           m_dMaxY <= outer.m_dMaxY;
}

bool CRect2D::Intersect(const CRect2D& a, const CRect2D& b)
{
    double minX = std::max(a.m_dMinX, b.m_dMinX);
    double maxX = std::min(a.m_dMaxX, b.m_dMaxX);
    double minY = std::max(a.m_dMinY, b.m_dMinY);
    double maxY = std::min(a.m_dMaxY, b.m_dMaxY);
    // Equal limits pass: x ranges 0 to 10 and 10 to 20 give 10 to 10, a line. The negated form
    // also turns a NaN in these limits into the empty result.
    if (!(minX <= maxX) || !(minY <= maxY))
    {
        SetRectEmpty();
        return false;
    }
    Set(minX, maxX, minY, maxY);
    return true;
}

bool CRect2D::UnionRect(const CRect2D& a, const CRect2D& b)
{
    // Without this case the zeros of an empty rectangle would stretch the union to the origin.
    if (a.IsRectNull())
    {
        *this = b;
        return !b.IsRectNull();
    }
    if (b.IsRectNull())
    {
        *this = a;
        return true;
    }
    Set(std::min(a.m_dMinX, b.m_dMinX), std::max(a.m_dMaxX, b.m_dMaxX), std::min(a.m_dMinY, b.m_dMinY),
        std::max(a.m_dMaxY, b.m_dMaxY));
    return true;
}
