// CIRCLE entity: centre and radius.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfCircle : public CDxfEntity
{
public:
    CDxfCircle();
    CDxfCircle(const CPoint2D& center, double radius);
    // Copies through SetP, so the copy starts with an empty layer name.
    CDxfCircle(const CDxfCircle& other);
    CDxfCircle& operator=(const CDxfCircle& other);
    ~CDxfCircle() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_CIRCLE; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies centre, radius, colour index, line weight and thickness; the target keeps its own
    // layer and handle texts.
    void SetP(const CDxfCircle& other);

    CPoint2D m_ptCenter;  // 10, 20
    double m_dRadius = 0; // 40
    Tools m_CircleTools;
};
