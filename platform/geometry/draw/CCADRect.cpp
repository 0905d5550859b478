/*
 * Draws, hit-tests, transforms and stores an axis-parallel rectangle element kept as two opposite
 * corners. The corners may come in either order, so code that needs a true minimum and maximum
 * sorts a copy and leaves the stored order alone. Drawing turns the world corners into a clamped
 * device rectangle and passes that to the device context.
 */
#include "geometry/draw/CCADRect.h"

#include "geometry/CPolyline.h"
#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>
#include <cmath>

RECT CCADRect::GetDeviceRect(const CTransformer& transformer) const
{
    // The stored corners may be swapped and the view may flip an axis, so min and max sort the
    // device values. The added 1 keeps the far pixel inside the exclusive edge: device x 10 and 4
    // give left 4 and right 11.
    const CPoint a = transformer.WorldToDevice(m_Rect.m_dMinX, m_Rect.m_dMinY);
    const CPoint b = transformer.WorldToDevice(m_Rect.m_dMaxX, m_Rect.m_dMaxY);
    RECT r;
    r.left = std::min(a.x, b.x);
    r.top = std::min(a.y, b.y);
    r.right = std::max(a.x, b.x) + 1;
    r.bottom = std::max(a.y, b.y) + 1;
    // Edges far outside the window are pulled in to just outside it (beyond the widest pen), so
    // that the device never sees huge coordinates; what shows does not change.
    const CRect& view = transformer.GetDeviceRect();
    const int m = GetPenWidth() + 2;
    // A rectangle wholly outside the view comes out crossed: x from 5000 to 6000, a view ending at
    // 800 and m = 3 give left 5000 and right 803. Draw therefore tests visibility first.
    r.left = std::max<LONG>(r.left, view.left - m);
    r.top = std::max<LONG>(r.top, view.top - m);
    r.right = std::min<LONG>(r.right, view.right + m);
    r.bottom = std::min<LONG>(r.bottom, view.bottom + m);
    return r;
}

void CCADRect::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                    void* user)
{
    // A callback that returns false suppresses the whole drawing, selection marks included.
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    if (transformer.IsVisible(m_Rect))
    {
        const RECT r = GetDeviceRect(transformer);
        CADDrawObjects objects(pDC, *this, GetPenWidth(), true);
        if (m_nStyle > 0)
            pDC->RoundRect(r.left, r.top, r.right, r.bottom, m_nStyle, m_nStyle);
        else
            pDC->Rectangle(r.left, r.top, r.right, r.bottom);
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADRect::HitTest(const CPoint2D& point, double tolerance) const
{
    CRect2D n = m_Rect;
    n.Normalize();
    if (!m_bTransparent && n.PtInRect(point))
        return true;
    return CCADElement::HitTest(point, tolerance);
}

void CCADRect::Move(double dx, double dy)
{
    CADGeometry::MoveCorners(m_Rect, dx, dy);
}

void CCADRect::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    CPolyline corners;
    GetPoints(corners);
    CRect2D r;
    bool first = true;
    // GetPoints repeats the first corner as a fifth point, so four are enough. The result is the
    // box around the turned corners and can grow: a square of side 2 turned by 45 degrees gets
    // sides of about 2.83.
    for (int i = 0; i < 4; ++i)
    {
        const CPoint2D p = CADGeometry::ScaleRotate(corners[i], centre, sx, sy, angle);
        if (first)
            r.Set(p.x, p.x, p.y, p.y), first = false;
        else
        {
            r.m_dMinX = std::min(r.m_dMinX, p.x);
            r.m_dMaxX = std::max(r.m_dMaxX, p.x);
            r.m_dMinY = std::min(r.m_dMinY, p.y);
            r.m_dMaxY = std::max(r.m_dMaxY, p.y);
        }
    }
    m_Rect = r;
}

bool CCADRect::GetExtents(CRect2D& rect) const
{
    rect = m_Rect;
    rect.Normalize();
    return true;
}

void CCADRect::Resize(const CPoint2D& anchor, double sx, double sy)
{
    CADGeometry::ResizeCorners(m_Rect, anchor, sx, sy);
}

bool CCADRect::GetPoints(CPolyline& points) const
{
    const CRect2D& r = m_Rect;
    points.AddPoint(r.m_dMinX, r.m_dMinY);
    points.AddPoint(r.m_dMaxX, r.m_dMinY);
    points.AddPoint(r.m_dMaxX, r.m_dMaxY);
    points.AddPoint(r.m_dMinX, r.m_dMaxY);
    points.AddPoint(r.m_dMinX, r.m_dMinY);
    return true;
}

double CCADRect::DistanceTo(const CPoint2D& point) const
{
    return CADGeometry::DistanceToRectOutline(m_Rect, point);
}

bool CCADRect::SaveElement(CCADFile& file) const
{
    return file.WriteDouble(m_Rect.m_dMinX) && file.WriteDouble(m_Rect.m_dMinY) &&
           file.WriteDouble(m_Rect.m_dMaxX) && file.WriteDouble(m_Rect.m_dMaxY) && file.WriteInt32(m_nStyle);
}

bool CCADRect::ReadElement(CCADFile& file)
{
    // Reading into locals leaves the element unchanged when a read fails.
    double x1, y1, x2, y2;
    int32_t style;
    if (!file.ReadDouble(x1) || !file.ReadDouble(y1) || !file.ReadDouble(x2) || !file.ReadDouble(y2) ||
        !file.ReadInt32(style))
        return false;
    m_Rect.Set(x1, x2, y1, y2);
    m_nStyle = style;
    return true;
}
