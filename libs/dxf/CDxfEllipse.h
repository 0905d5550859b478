// ELLIPSE entity: centre, major-axis vector, axis ratio, start and end parameter in radians.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CPolyline;

class CDxfEllipse : public CDxfEntity
{
public:
    CDxfEllipse();
    CDxfEllipse(const CPoint2D& center, const CPoint2D& majorAxis, double ratio, double startParam,
                double endParam);
    CDxfEllipse(const CDxfEllipse& other);
    CDxfEllipse& operator=(const CDxfEllipse& other);
    ~CDxfEllipse() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_ELLIPSE; }
    BOOL Read(CTextFile& file) override;
    // Ellipses are not written: answers false.
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    void SetP(const CDxfEllipse& other);

    // Replaces the polyline's points with points along the ellipse, `step` radians of parameter
    // apart. A whole ellipse is closed; a partial one ends at its end parameter and stays open.
    // An end parameter below the start passes through parameter 0; parameters are taken modulo
    // one turn. False when no point was made (parameters that are not numbers, a step that is
    // not positive or too small to make a bounded list).
    BOOL ConvertEllipseToPolyline(double step, CPolyline& polyline);

    CPoint2D m_ptCenter;      // 10, 20
    CPoint2D m_ptMajorAxis;   // 11, 21, relative to the centre
    double m_dRatio = 0;      // 40, minor / major
    double m_dStartParam = 0; // 41
    double m_dEndParam = 0;   // 42
    Tools m_EllipseTools;
};
