// B-spline knot element (type 26): the knots as stored signed 32-bit values.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnBSplineKnot : public CDgnDisplayElement
{
public:
    CDgnBSplineKnot(CDgnFile& file, unsigned type) : CDgnDisplayElement(file, type, 40) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_BSPLINE; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_BSPLINE || CDgnDisplayElement::IsClassTypeOf(type);
    }

    // Knot i, 0 for an index outside the values the element holds.
    long GetKnot(int index) const;
    // How many 32-bit values the element's words hold.
    int GetCapacity() const;
};
