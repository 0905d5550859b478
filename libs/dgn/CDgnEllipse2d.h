// Ellipse element (type 15): two semi-axes, a rotation and a centre.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CPolyline;

class CDgnEllipse2d : public CDgnDisplayElement
{
public:
    explicit CDgnEllipse2d(CDgnFile& file) : CDgnDisplayElement(file, 15, 72) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_ELLIPSE2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_ELLIPSE2D || CDgnDisplayElement::IsClassTypeOf(type);
    }

    double GetPrimary() const;
    double GetSecondary() const;
    double GetRotation() const;
    double GetOriginX() const;
    double GetOriginY() const;
    void SetPrimary(double length);
    void SetSecondary(double length);
    void SetRotation(double radians);
    void SetOriginX(double x);
    void SetOriginY(double y);

    // A closed point list around the ellipse, starting on the negative primary axis.
    void EllipseToPolyline(CPolyline& polyline, double step) const;
};
