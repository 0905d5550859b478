// Line string, shape and curve elements (types 4, 6 and 11): a counted list of vertices. A curve
// stores two extra points before and two after its vertices and cannot be edited here.
#pragma once

#include "dgn/CDgnDisplayElement.h"

class CDgnLineString2d : public CDgnDisplayElement
{
public:
    CDgnLineString2d(CDgnFile& file, unsigned type) : CDgnDisplayElement(file, type, 38) {}

    DGN_ELEMCLASSTYPE GetClassType() const override { return DGN_ELEMCLASS_LINESTRING2D; }
    bool IsClassTypeOf(DGN_ELEMCLASSTYPE type) override;

    // Vertex count, never more than the element's words hold (a damaged count is cut down).
    short GetNumVertices() const;
    double GetVertexX(short index) const;
    double GetVertexY(short index) const;
    void SetVertexCount(short count);
    void SetVertexX(short index, double x);
    void SetVertexY(short index, double y);

protected:
    // The stored count limited to the vertices that really lie inside the element.
    short StoredVertexCount() const;
    bool IsCurve() const { return Type() == 11; }
};
