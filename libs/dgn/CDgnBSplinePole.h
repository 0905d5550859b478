// B-spline pole element (type 21): the control points, laid out as a line string.
#pragma once

#include "dgn/CDgnLineString2d.h"

class CDgnBSplinePole : public CDgnLineString2d
{
public:
    CDgnBSplinePole(CDgnFile& file, unsigned type) : CDgnLineString2d(file, type) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_BSPLINE; }
    // Answers as a B-spline element and a display element, not as a line string.
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override
    {
        return type == DGN_ELEMCLASS_BSPLINE || CDgnDisplayElement::IsClassTypeOf(type);
    }
};
