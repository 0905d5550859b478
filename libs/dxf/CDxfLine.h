// LINE entity: two points.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfLine : public CDxfEntity
{
public:
    CDxfLine();
    CDxfLine(double x1, double y1, double x2, double y2);
    CDxfLine(const CPoint2D& start, const CPoint2D& end);
    CDxfLine(const CDxfLine& other);
    CDxfLine& operator=(const CDxfLine& other);
    ~CDxfLine() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_LINE; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    void SetP(const CDxfLine& other);

    // Both points are public and nothing in this class declaration ties them together, so a line
    // whose start and end coincide can exist, and code that divides by the length must allow for
    // zero.
    CPoint2D m_ptStart; // 10, 20
    CPoint2D m_ptEnd;   // 11, 21
    Tools m_LineTools;
};
