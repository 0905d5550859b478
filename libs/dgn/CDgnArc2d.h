// Arc element (type 16): an elliptical arc with start and sweep angles, two semi-axes, a rotation
// and a centre; lengths and positions in master units, angles in radians.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CPolyline;

class CDgnArc2d : public CDgnDisplayElement
{
public:
    explicit CDgnArc2d(CDgnFile& file) : CDgnDisplayElement(file, 16, 80) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_ARC2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_ARC2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    double GetStartingAngle() const;
    double GetSweepAngle() const;
    double GetPrimary() const;
    double GetSecondary() const;
    double GetRotation() const;
    double GetOriginX() const;
    double GetOriginY() const;
    void SetStartingAngle(double radians);
    void SetSweepAngle(double radians);
    void SetPrimary(double length);
    void SetSecondary(double length);
    void SetRotation(double radians);
    void SetOriginX(double x);
    void SetOriginY(double y);

    // Points along the arc from the start angle through the sweep, on the rotated ellipse, every
    // step radians of the ellipse's parameter, ending on the arc's end point.
    void ArcToPolyline(CPolyline& polyline, double step) const;
};
