/*
 * Builds the geometry library's drawing elements for the DXF loader and changes them on its
 * behalf. The Make methods create an element and pass it through Out; the loader keeps the opaque
 * pointer and gives it back to the other methods, which recover the element with AsElement and
 * forward the call. The sink keeps no list of what it made and has no state of its own.
 */
#include "dxf/CDxfCADElementSink.h"

#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"

namespace
{
// Elements travel as void pointers; they always go through CCADElement* so that the pointer that
// comes back is the base pointer again.
DXF_ELEMENT Out(CCADElement* element)
{
    return element;
}
} // namespace

DXF_ELEMENT CDxfCADElementSink::MakePoint(double x, double y)
{
    return Out(new CCADPoint(x, y));
}

DXF_ELEMENT CDxfCADElementSink::MakeCircle(double x, double y, double radius)
{
    return Out(new CCADCircle(x, y, radius));
}

DXF_ELEMENT CDxfCADElementSink::MakePolyline(const CPolyline& points, bool closed)
{
    // Held as CCADPolyline until the ring is closed, because m_Polyline cannot be reached through
    // the opaque pointer.
    auto* line = new CCADPolyline(points);
    if (closed)
        line->m_Polyline.ClosePolygon();
    return Out(line);
}

DXF_ELEMENT CDxfCADElementSink::MakeText(const CString& text, const CPoint2D& position, double height,
                                         double angle)
{
    auto* label = new CCADTextExt(text, position, height, angle);
    // Set after construction so that the alignment does not depend on what the constructor chose.
    label->m_nAlign = 0;
    return Out(label);
}

DXF_ELEMENT CDxfCADElementSink::MakeBlock()
{
    return Out(new CCADBlock);
}

// The cast down to CCADBlock is unchecked, so the first argument must come from MakeBlock. After
// the call the caller must not delete the child.
void CDxfCADElementSink::AddToBlock(DXF_ELEMENT block, DXF_ELEMENT child)
{
    // Only blocks made here are passed back as blocks; the block takes the child over.
    static_cast<CCADBlock*>(AsElement(block))->AddObject(AsElement(child));
}

void CDxfCADElementSink::SetFgColor(DXF_ELEMENT element, DWORD color)
{
    AsElement(element)->SetFgColor(color);
}

void CDxfCADElementSink::SetBgColor(DXF_ELEMENT element, DWORD color)
{
    AsElement(element)->SetBgColor(color);
}

// Works one way only: the sink offers no call that makes an element opaque again.
void CDxfCADElementSink::SetTransparent(DXF_ELEMENT element)
{
    AsElement(element)->SetTransparent(true);
}

void CDxfCADElementSink::Move(DXF_ELEMENT element, double dx, double dy)
{
    AsElement(element)->Move(dx, dy);
}

// The angle is forwarded unconverted, and here it is in radians, unlike the degrees that MakeText
// takes.
void CDxfCADElementSink::ScaleAndRotate(DXF_ELEMENT element, const CPoint2D& centre, double sx, double sy,
                                        double angle)
{
    AsElement(element)->ScaleAndRotate(centre, sx, sy, angle);
}
