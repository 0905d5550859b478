// VERTEX entity: one vertex of a POLYLINE.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfVertex : public CDxfEntity
{
public:
    CDxfVertex();
    CDxfVertex(const CPoint2D& location, double tangent);
    CDxfVertex(const CDxfVertex& other);
    CDxfVertex& operator=(const CDxfVertex& other);
    ~CDxfVertex() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_VERTEX; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies the base values and the six vertex values; m_VertexTools is left out because Tools
    // holds no state.
    void SetP(const CDxfVertex& other);

    CPoint2D m_ptLocation;    // 10, 20
    double m_dStartWidth = 0; // 40
    double m_dEndWidth = 0;   // 41
    // Tangent of a quarter of the arc's included angle: 0 is a straight segment, 1 a half circle.
    double m_dBulge = 0;      // 42
    int m_nFlags = 0;         // 70
    double m_dTangent = 0;    // 50
    Tools m_VertexTools;
};
