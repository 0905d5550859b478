// ARC entity: centre, radius, start and end angle in degrees, counter-clockwise.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CPolyline;

class CDxfArc : public CDxfEntity
{
public:
    CDxfArc();
    CDxfArc(const CPoint2D& center, double radius, double startAngle, double endAngle);
    CDxfArc(const CDxfArc& other);
    CDxfArc& operator=(const CDxfArc& other);
    ~CDxfArc() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_ARC; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    void SetP(const CDxfArc& other);

    // Appends points along the arc, `step` radians apart, and the end point. An end angle below
    // the start angle means the arc passes through 0 degrees; angles are taken modulo 360, so
    // any value (however large) gives at most one turn. False for angles that are not numbers
    // or a step that is not positive or too small to make a bounded list.
    BOOL ConvertToPolyline(double step, CPolyline& polyline);

    CPoint2D m_ptCenter;      // 10, 20
    double m_dRadius = 0;     // 40
    double m_dStartAngle = 0; // 50, degrees
    double m_dEndAngle = 0;   // 51, degrees
    Tools m_ArcTools;
};
