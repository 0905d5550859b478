// What the file-filter loader needs of the drawing elements it builds from DXF entities: the
// loader decides which element each entity becomes and how blocks are assembled and placed; a
// sink makes and changes the elements themselves. The elements are opaque to the loader.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

class CPolyline;
class CPoint2D;

using DXF_ELEMENT = void*;

class CDxfElementSink
{
public:
    virtual ~CDxfElementSink() = default;

    virtual DXF_ELEMENT MakePoint(double x, double y) = 0;
    virtual DXF_ELEMENT MakeCircle(double x, double y, double radius) = 0;
    // A line or area element with the given points; closed: its point list is closed as a ring.
    virtual DXF_ELEMENT MakePolyline(const CPolyline& points, bool closed) = 0;
    // A text element; the angle is in degrees; alignment flags 0.
    virtual DXF_ELEMENT MakeText(const CString& text, const CPoint2D& position, double height,
                                 double angle) = 0;
    // An empty block element; AddToBlock hands the child's ownership to the block.
    virtual DXF_ELEMENT MakeBlock() = 0;
    virtual void AddToBlock(DXF_ELEMENT block, DXF_ELEMENT child) = 0;

    virtual void SetFgColor(DXF_ELEMENT element, DWORD color) = 0;
    virtual void SetBgColor(DXF_ELEMENT element, DWORD color) = 0;
    virtual void SetTransparent(DXF_ELEMENT element) = 0;
    virtual void Move(DXF_ELEMENT element, double dx, double dy) = 0;
    // Scales by (sx, sy) and turns by the angle (radians, counter-clockwise) about the centre.
    virtual void ScaleAndRotate(DXF_ELEMENT element, const CPoint2D& centre, double sx, double sy,
                                double angle) = 0;
};
