// An axis-parallel rectangle of world coordinates. It is exactly four doubles lying in the order
// x minimum, y minimum, x maximum, y maximum (file headers are written from it as it lies), but it
// is built and set from (x minimum, x maximum, y minimum, y maximum).
//
// The empty ("null") rectangle is all four values 0, as the class library's rectangles have it:
// SetRectEmpty makes it, IsRectNull tests it, and IncludePoint and UnionRect treat it as holding
// nothing. A rectangle set from two corners in any order keeps them as given until Normalize.
#pragma once

#include "geometry/CPoint2D.h"

class CRect2D
{
public:
    double m_dMinX = 0.0;
    double m_dMinY = 0.0;
    double m_dMaxX = 0.0;
    double m_dMaxY = 0.0;

    CRect2D() = default;
    CRect2D(double minX, double maxX, double minY, double maxY) { Set(minX, maxX, minY, maxY); }

    void Set(double minX, double maxX, double minY, double maxY)
    {
        m_dMinX = minX;
        m_dMaxX = maxX;
        m_dMinY = minY;
        m_dMaxY = maxY;
    }
    double GetMinX() const { return m_dMinX; }
    double GetMinY() const { return m_dMinY; }
    double GetMaxX() const { return m_dMaxX; }
    double GetMaxY() const { return m_dMaxY; }
    double GetWidth() const { return m_dMaxX - m_dMinX; }
    double GetHeight() const { return m_dMaxY - m_dMinY; }
    CPoint2D GetCenter() const { return CPoint2D((m_dMinX + m_dMaxX) / 2, (m_dMinY + m_dMaxY) / 2); }

    void SetRectEmpty() { Set(0.0, 0.0, 0.0, 0.0); }
    // True for the empty rectangle (all four values 0).
    bool IsRectNull() const { return m_dMinX == 0.0 && m_dMinY == 0.0 && m_dMaxX == 0.0 && m_dMaxY == 0.0; }
    // True when the rectangle has no area (width or height not above 0).
    bool IsRectEmpty() const { return !(m_dMaxX > m_dMinX) || !(m_dMaxY > m_dMinY); }

    // Swaps the limits where a minimum lies above its maximum.
    void Normalize();
    // Grows the rectangle by dx on the left and on the right and by dy at the bottom and the top.
    void InflateRect(double dx, double dy);
    // Grows the rectangle to hold the point; the empty rectangle becomes the point itself.
    void IncludePoint(const CPoint2D& point) { IncludePoint(point.x, point.y); }
    void IncludePoint(double x, double y);
    // True when the point lies in the rectangle, its edges included.
    bool PtInRect(const CPoint2D& point) const { return PtInRect(point.x, point.y); }
    bool PtInRect(double x, double y) const;
    // True when this rectangle lies inside the other, edges included.
    bool IsInside(const CRect2D& outer) const;
    // This rectangle becomes the common part of a and b; false (and the empty rectangle) when they
    // do not meet. Rectangles that only touch meet in a line.
    bool Intersect(const CRect2D& a, const CRect2D& b);
    // This rectangle becomes the smallest one holding a and b; an empty one adds nothing.
    // False when both are empty.
    bool UnionRect(const CRect2D& a, const CRect2D& b);

    bool operator==(const CRect2D& o) const
    {
        return m_dMinX == o.m_dMinX && m_dMinY == o.m_dMinY && m_dMaxX == o.m_dMaxX && m_dMaxY == o.m_dMaxY;
    }
    bool operator!=(const CRect2D& o) const { return !(*this == o); }
};

static_assert(sizeof(CRect2D) == 4 * sizeof(double), "CRect2D must stay four packed doubles");
