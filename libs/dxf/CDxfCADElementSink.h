// The element sink of the file-filter exports: makes the geometry library's drawing elements
// (CCADPoint, CCADCircle, CCADPolyline, CCADTextExt, CCADBlock) that the host receives. Every
// DXF_ELEMENT it hands out is a CCADElement pointer owned by whoever receives it.
#pragma once

#include "dxf/CDxfElementSink.h"

class CCADElement;

class CDxfCADElementSink : public CDxfElementSink
{
public:
    static CCADElement* AsElement(DXF_ELEMENT element) { return static_cast<CCADElement*>(element); }

    DXF_ELEMENT MakePoint(double x, double y) override;
    DXF_ELEMENT MakeCircle(double x, double y, double radius) override;
    DXF_ELEMENT MakePolyline(const CPolyline& points, bool closed) override;
    DXF_ELEMENT MakeText(const CString& text, const CPoint2D& position, double height, double angle) override;
    DXF_ELEMENT MakeBlock() override;
    void AddToBlock(DXF_ELEMENT block, DXF_ELEMENT child) override;

    void SetFgColor(DXF_ELEMENT element, DWORD color) override;
    void SetBgColor(DXF_ELEMENT element, DWORD color) override;
    void SetTransparent(DXF_ELEMENT element) override;
    void Move(DXF_ELEMENT element, double dx, double dy) override;
    void ScaleAndRotate(DXF_ELEMENT element, const CPoint2D& centre, double sx, double sy,
                        double angle) override;
};
