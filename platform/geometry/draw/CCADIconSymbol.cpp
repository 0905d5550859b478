/*
 * Draws one of the program's icons stretched over a world rectangle and answers geometry questions
 * for that rectangle. m_Rect may hold its corners in either order: GetExtents gives a normalised
 * copy, which HitTest and DistanceTo work from, while moving, scaling and resizing change the
 * stored corners through CADGeometry.
 */
#include "geometry/draw/CCADIconSymbol.h"

#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <algorithm>

void (*CCADIconSymbol::s_pfnDraw)(CCADIconSymbol*, const CTransformer&, CDC*, bool,
                                  CADDRAWCALLBACK) = nullptr;

// A program's own function takes over before the checks, so it must test the CDC, the transformer
// and the callback itself; it does not get the user value. In the built-in drawing a refused
// callback also suppresses the selection marks, whereas a hidden or tiny icon does not.
void CCADIconSymbol::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                          void* user)
{
    if (s_pfnDraw)
    {
        s_pfnDraw(this, transformer, pDC, selected, callback);
        return;
    }
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    if (transformer.IsVisible(m_Rect) && m_nIcon >= 0 && m_nIcon < GetNumIcons())
    {
        const CPoint a = transformer.WorldToDevice(m_Rect.m_dMinX, m_Rect.m_dMinY);
        const CPoint b = transformer.WorldToDevice(m_Rect.m_dMaxX, m_Rect.m_dMaxY);
        const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
        const int w = std::abs(a.x - b.x), h = std::abs(a.y - b.y);
        if (w > 3 || h > 3)
        {
            CDC mem;
            CBitmap surface;
            if (mem.CreateCompatibleDC(pDC) && surface.CreateBitmap(32, 32, 1, 32, nullptr))
            {
                CBitmap* old = mem.SelectObject(&surface);
                mem.FillSolidRect(0, 0, 32, 32, RGB(255, 255, 255));
                // The stretch adds one pixel because both corner pixels belong to the icon:
                // corners at 10 and 19 give w = 9 and cover 10 pixels. If the icon cannot be
                // drawn, the white surface is not copied either.
                if (mem.DrawIcon(0, 0, GetIconSymbol(m_nIcon)))
                    pDC->StretchBlt(left, top, w + 1, h + 1, &mem, 0, 0, 32, 32, SRCCOPY);
                // A bitmap must not be deleted while selected, and surface is destroyed before
                // mem.
                mem.SelectObject(old);
            }
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADIconSymbol::HitTest(const CPoint2D& point, double tolerance) const
{
    CRect2D r;
    GetExtents(r);
    r.InflateRect(tolerance, tolerance);
    return r.PtInRect(point);
}

void CCADIconSymbol::Move(double dx, double dy)
{
    CADGeometry::MoveCorners(m_Rect, dx, dy);
}

void CCADIconSymbol::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    CADGeometry::ScaleRotateCorners(m_Rect, centre, sx, sy, angle);
}

bool CCADIconSymbol::GetExtents(CRect2D& rect) const
{
    rect = m_Rect;
    rect.Normalize();
    return true;
}

void CCADIconSymbol::Resize(const CPoint2D& anchor, double sx, double sy)
{
    CADGeometry::ResizeCorners(m_Rect, anchor, sx, sy);
}

// The whole rectangle counts as the icon, so a point inside has distance 0 rather than its
// distance to the edge.
double CCADIconSymbol::DistanceTo(const CPoint2D& point) const
{
    CRect2D r;
    GetExtents(r);
    return r.PtInRect(point) ? 0.0 : CADGeometry::DistanceToRectOutline(r, point);
}

bool CCADIconSymbol::SaveElement(CCADFile& file) const
{
    return file.WriteDouble(m_Rect.m_dMinX) && file.WriteDouble(m_Rect.m_dMinY) &&
           file.WriteDouble(m_Rect.m_dMaxX) && file.WriteDouble(m_Rect.m_dMaxY) && file.WriteInt32(m_nIcon);
}

bool CCADIconSymbol::ReadElement(CCADFile& file)
{
    double x1, y1, x2, y2;
    int32_t icon;
    if (!file.ReadDouble(x1) || !file.ReadDouble(y1) || !file.ReadDouble(x2) || !file.ReadDouble(y2) ||
        !file.ReadInt32(icon))
        return false;
    // The file holds x1, y1, x2, y2, but Set takes both x values first. The icon index is stored
    // unchecked, since the table may be filled later; Draw tests it.
    m_Rect.Set(x1, x2, y1, y2);
    m_nIcon = icon;
    return true;
}
