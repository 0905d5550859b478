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
    // Read for every vertex of every element walked, so kept inline.
    short GetNumVertices() const
    {
        const short n = StoredVertexCount();
        if (IsCurve())
            return static_cast<short>(n > 4 ? n - 4 : 0);
        return n;
    }
    double GetVertexX(short index) const
    {
        if (index < 0 || index >= GetNumVertices())
            return 0.0;
        const unsigned i = static_cast<unsigned>(index) + (IsCurve() ? 2u : 0u);
        return GetXCoord(static_cast<std::int32_t>(GetRaw32At(38 + 8 * i)));
    }
    double GetVertexY(short index) const
    {
        if (index < 0 || index >= GetNumVertices())
            return 0.0;
        const unsigned i = static_cast<unsigned>(index) + (IsCurve() ? 2u : 0u);
        return GetYCoord(static_cast<std::int32_t>(GetRaw32At(42 + 8 * i)));
    }
    void SetVertexCount(short count);
    void SetVertexX(short index, double x);
    void SetVertexY(short index, double y);

protected:
    // The stored count limited to the vertices that really lie inside the element.
    short StoredVertexCount() const
    {
        const int stored = static_cast<short>(GetWordAt(36));
        const int bytes = GetSize() * 2;
        const int fit = bytes > 38 ? (bytes - 38) / 8 : 0;
        if (stored <= 0)
            return 0;
        return static_cast<short>(stored < fit ? stored : fit);
    }
    bool IsCurve() const { return Type() == 11; }
};
