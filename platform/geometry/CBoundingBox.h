// A growing axis-parallel box. It starts empty (not valid) and grows by the points and boxes it
// includes. Its limits are handed in and out in the order minimum x, maximum x, minimum y,
// maximum y.
#pragma once

#include "geometry/CPoint2D.h"

class CRect2D;

class CBoundingBox
{
public:
    // An empty box.
    CBoundingBox() { Reset(); }
    CBoundingBox(double minX, double maxX, double minY, double maxY) { Set(minX, maxX, minY, maxY); }
    // The box spanned by two corners given in any order.
    CBoundingBox(const CPoint2D& a, const CPoint2D& b);

    // Reset and Invalidate both empty the box.
    void Reset();
    void Invalidate() { Reset(); }
    // True when the box holds at least one point (minimum not above maximum on both axes).
    bool IsValid() const { return m_dMinX <= m_dMaxX && m_dMinY <= m_dMaxY; }

    void Set(double minX, double maxX, double minY, double maxY);
    void Set(const CBoundingBox& other) { *this = other; }
    void Get(double& minX, double& maxX, double& minY, double& maxY) const;
    double MinX() const { return m_dMinX; }
    double MaxX() const { return m_dMaxX; }
    double MinY() const { return m_dMinY; }
    double MaxY() const { return m_dMaxY; }
    // Width and height; 0 for an empty box.
    double GetWidth() const { return IsValid() ? m_dMaxX - m_dMinX : 0.0; }
    double GetHeight() const { return IsValid() ? m_dMaxY - m_dMinY : 0.0; }
    double GetArea() const { return GetWidth() * GetHeight(); }
    CPoint2D GetCenter() const;
    void GetCenter(double& x, double& y) const;
    // The box as a rectangle (the empty rectangle for an empty box).
    void GetRect(CRect2D& rect) const;

    void Include(double x, double y);
    void Include(const CPoint2D& point) { Include(point.x, point.y); }
    // Includes another box; an empty one adds nothing.
    void Include(const CBoundingBox& other);
    // Grows the box by dx on the left and the right and by dy at the bottom and the top. Nothing
    // happens to an empty box.
    void Expand(double dx, double dy);
    // Scales the box about its centre so that width and height grow by the factor (0.25 makes
    // both a quarter larger). Nothing happens to an empty box.
    void GrowBy(double factor);

    // Containment and overlap, edges included; an empty box contains and meets nothing.
    bool Encloses(double x, double y) const;
    bool Encloses(const CPoint2D& point) const { return Encloses(point.x, point.y); }
    bool Encloses(const CBoundingBox& inner) const;
    bool Intersects(const CBoundingBox& other) const;
    // True unless one of the two boxes lies strictly inside the other, away from all four of its
    // sides: an element box that touches (or crosses) a side of the layer box that holds it lies
    // against it, and removing such an element can shrink the layer box.
    bool Against(const CBoundingBox& other) const;

    bool operator==(const CBoundingBox& o) const
    {
        return m_dMinX == o.m_dMinX && m_dMaxX == o.m_dMaxX && m_dMinY == o.m_dMinY && m_dMaxY == o.m_dMaxY;
    }
    bool operator!=(const CBoundingBox& o) const { return !(*this == o); }

private:
    double m_dMinX;
    double m_dMaxX;
    double m_dMinY;
    double m_dMaxY;
};
