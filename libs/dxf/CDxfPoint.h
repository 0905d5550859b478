// POINT entity: one location.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfPoint : public CDxfEntity
{
public:
    CDxfPoint();
    CDxfPoint(double x, double y);
    CDxfPoint(const CDxfPoint& other);
    CDxfPoint& operator=(const CDxfPoint& other);
    ~CDxfPoint() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_POINT; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies the location, colour index, line weight and thickness; sets the layer name "0".
    void SetP(const CDxfPoint& other);

    CPoint2D m_ptPoint; // 10, 20
    Tools m_PointTools;
};
