// B-spline curve header (type 27): order and flags, curve type, and the counts of poles and knots;
// its components are the pole element and, when present, the knot and weight elements.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnBSplineCurve : public CDgnDisplayElement
{
public:
    CDgnBSplineCurve(CDgnFile& file, unsigned type) : CDgnDisplayElement(file, type, 48) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_BSPLINE; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_BSPLINE || CDgnDisplayElement::IsClassTypeOf(type);
    }

    short GetOrder() const { return static_cast<short>((GetByteAt(40) & 0x0F) + 2); }
    bool IsCurve_display() const { return (GetByteAt(40) & 0x10) != 0; }
    bool IsPoly_display() const { return (GetByteAt(40) & 0x20) != 0; }
    bool IsRational() const { return (GetByteAt(40) & 0x40) != 0; }
    bool IsClosed() const { return (GetByteAt(40) & 0x80) != 0; }
    unsigned char GetCurve_type() const { return GetByteAt(41); }
    // Counts as stored, never negative, and never more than the pole or knot component that the
    // curve holds carries.
    short GetNum_poles() const;
    short GetNum_knots() const;

    // The B-spline basis N(i, k) at t over an integer knot vector of at least i + k + 1 values.
    static double SplineBlend(int i, int k, const long* knots, double t);
};
