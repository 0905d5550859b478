// B-spline weight element (type 28): the weights as stored signed 32-bit values.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnBSplineWeight : public CDgnDisplayElement
{
public:
    CDgnBSplineWeight(CDgnFile& file, unsigned type) : CDgnDisplayElement(file, type, 40) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_BSPLINE; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_BSPLINE || CDgnDisplayElement::IsClassTypeOf(type);
    }

    // Weight i, 0 for an index outside the values the element holds.
    long GetWeight(int index) const;
};
