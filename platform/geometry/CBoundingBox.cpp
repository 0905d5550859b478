/*
 * Keeps four limits that start out inverted and are pulled outward by the points and boxes
 * included. A minimum above its maximum is the mark of the empty state, so the centre, rectangle,
 * growth and box-to-box methods ask IsValid first and handle the empty box apart. Set and Get pass
 * the limits through raw, without ordering or checking them, so Get on an empty box hands out the
 * inverted limits.
 */
#include "geometry/CBoundingBox.h"

#include "geometry/CRect2D.h"

#include <algorithm>
#include <cfloat>

CBoundingBox::CBoundingBox(const CPoint2D& a, const CPoint2D& b)
{
    Set(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
}

void CBoundingBox::Reset()
{
    // An inverted box: every point included replaces both limits.
    m_dMinX = DBL_MAX;
    m_dMaxX = -DBL_MAX;
    m_dMinY = DBL_MAX;
    m_dMaxY = -DBL_MAX;
}

void CBoundingBox::Set(double minX, double maxX, double minY, double maxY)
{
    m_dMinX = minX;
    m_dMaxX = maxX;
    m_dMinY = minY;
    m_dMaxY = maxY;
}

void CBoundingBox::Get(double& minX, double& maxX, double& minY, double& maxY) const
{
    minX = m_dMinX;
    maxX = m_dMaxX;
    minY = m_dMinY;
    maxY = m_dMaxY;
}

CPoint2D CBoundingBox::GetCenter() const
{
    double x, y;
    GetCenter(x, y);
    return CPoint2D(x, y);
}

void CBoundingBox::GetCenter(double& x, double& y) const
{
    if (!IsValid())
    {
        x = y = 0.0;
        return;
    }
    x = m_dMinX + (m_dMaxX - m_dMinX) / 2;
    y = m_dMinY + (m_dMaxY - m_dMinY) / 2;
}

void CBoundingBox::GetRect(CRect2D& rect) const
{
    if (IsValid())
        rect.Set(m_dMinX, m_dMaxX, m_dMinY, m_dMaxY);
    else
        rect.SetRectEmpty();
}

void CBoundingBox::Include(double x, double y)
{
    m_dMinX = std::min(m_dMinX, x);
    m_dMaxX = std::max(m_dMaxX, x);
    m_dMinY = std::min(m_dMinY, y);
    m_dMaxY = std::max(m_dMaxY, y);
}

// Two opposite corners carry all four limits, so including them is enough. An empty box has to be
// left out: its minimum of DBL_MAX, taken as a point, would push the maximum up to DBL_MAX.
void CBoundingBox::Include(const CBoundingBox& other)
{
    if (!other.IsValid())
        return;
    Include(other.m_dMinX, other.m_dMinY);
    Include(other.m_dMaxX, other.m_dMaxY);
}

// Negative amounts shrink the box; more than half the width or height turns the limits over and
// the box counts as empty.
void CBoundingBox::Expand(double dx, double dy)
{
    if (!IsValid())
        return;
    m_dMinX -= dx;
    m_dMaxX += dx;
    m_dMinY -= dy;
    m_dMaxY += dy;
}

void CBoundingBox::GrowBy(double factor)
{
    if (!IsValid())
        return;
    // Expand adds its amount on both sides, hence the half: width 8 with factor 0.25 gives 1 per
    // side and a new width of 10.
    Expand(GetWidth() * factor / 2, GetHeight() * factor / 2);
}

bool CBoundingBox::Encloses(double x, double y) const
{
    return x >= m_dMinX && x <= m_dMaxX && y >= m_dMinY && y <= m_dMaxY;
}

bool CBoundingBox::Encloses(const CBoundingBox& inner) const
{
    return IsValid() && inner.IsValid() && inner.m_dMinX >= m_dMinX && inner.m_dMaxX <= m_dMaxX &&
           inner.m_dMinY >= m_dMinY && inner.m_dMaxY <= m_dMaxY;
}

bool CBoundingBox::Intersects(const CBoundingBox& other) const
{
    return IsValid() && other.IsValid() && other.m_dMinX <= m_dMaxX && other.m_dMaxX >= m_dMinX &&
           other.m_dMinY <= m_dMaxY && other.m_dMaxY >= m_dMinY;
}

static bool StrictlyInside(const CBoundingBox& inner, const CBoundingBox& outer)
{
    return inner.MinX() > outer.MinX() && inner.MaxX() < outer.MaxX() && inner.MinY() > outer.MinY() &&
           inner.MaxY() < outer.MaxY();
}

bool CBoundingBox::Against(const CBoundingBox& other) const
{
    if (!IsValid() || !other.IsValid())
        return false;
    return !StrictlyInside(other, *this) && !StrictlyInside(*this, other);
}
