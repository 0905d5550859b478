// A straight segment between two distinct points.
#pragma once

#include "geometry/CPoint2D.h"

class CSegment
{
public:
    CSegment() = default;

    // Makes the segment from a to b; false (segment left as it was) when the points coincide or
    // are not finite.
    bool Create(const CPoint2D& a, const CPoint2D& b);
    bool IsValid() const { return m_bValid; }
    const CPoint2D& GetStart() const { return m_Start; }
    const CPoint2D& GetEnd() const { return m_End; }
    double GetLength() const { return m_Start.GetDistance(m_End); }

    // The foot of the perpendicular from the point on the segment's line (it may lie beyond an
    // end); false when the segment was never created.
    bool ProjectPoint(const CPoint2D& point, CPoint2D& foot) const;
    // Distance from the point to the nearest point of the segment, ends included; -1 when the
    // segment was never created.
    double DistanceTo(const CPoint2D& point) const;

private:
    CPoint2D m_Start;
    CPoint2D m_End;
    bool m_bValid = false;
};
