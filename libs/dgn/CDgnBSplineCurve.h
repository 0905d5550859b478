// B-spline curve header (type 27): order and flags, curve type, and the counts of poles and knots;
// its components are the pole element and, when present, the knot and weight elements.
#pragma once

#include "dgn/CDgnDisplayElement.h"

#include <vector>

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

    // The knot vector of this curve taken with the given order over its poles, when the file
    // stores one: the knot component holds the interior knots of an open curve (poles - order of
    // them) as fractions of the parameter range, 0 to kKnotScale; the order end knots at each end,
    // 0 and kKnotScale, are implied. Empty when the header announces no knots, the curve is
    // closed, or the stored values cannot be such knots (another count, a knot component
    // missing, values out of order or outside the range): the caller then builds its own.
    std::vector<long> GetStoredKnotVector(int order) const;
    static constexpr long kKnotScale = 0x7FFFFFFF;

    // The B-spline basis N(i, k) at t over an integer knot vector of at least i + k + 1 values.
    static double SplineBlend(int i, int k, const long* knots, double t);
};
