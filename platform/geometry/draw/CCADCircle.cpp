/*
 * Implements a circle element held as a centre and a radius: drawing, hit testing, transforming,
 * measuring and storing. The radius may be negative, so drawing and measuring use its absolute
 * value. Transformations move the centre through the shared CADGeometry helpers and scale the
 * radius separately, so the shape stays a circle.
 */
#include "geometry/draw/CCADCircle.h"

#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>
#include <cmath>

void CCADCircle::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                      void* user)
{
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    CRect2D ext;
    if (GetExtents(ext) && transformer.IsVisible(ext))
    {
        const CPoint c = transformer.WorldToDevice(m_Center);
        // Radius in whole pixels; circles millions of pixels across are beyond what a DC draws.
        const double rd = transformer.WorldToDeviceLength(std::fabs(m_dRadius));
        // The limit also keeps the conversion to int and the corner sums below within range.
        if (std::isfinite(rd) && rd <= 4000000.0)
        {
            const int r = static_cast<int>(std::floor(rd + 0.5));
            CADDrawObjects objects(pDC, *this, GetPenWidth(), true);
            // Ellipse leaves out the right and bottom edges of its box, hence the + 1. With c.x =
            // 10 and rd = 2.5, r is 3 and the box from 7 to 14 covers pixels 7 to 13, even about
            // the centre.
            pDC->Ellipse(c.x - r, c.y - r, c.x + r + 1, c.y + r + 1);
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADCircle::HitTest(const CPoint2D& point, double tolerance) const
{
    // A filled circle is hit anywhere inside; otherwise the base class test decides.
    if (!m_bTransparent && m_Center.GetDistance(point) <= std::fabs(m_dRadius))
        return true;
    return CCADElement::HitTest(point, tolerance);
}

void CCADCircle::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    m_Center = CADGeometry::ScaleRotate(m_Center, centre, sx, sy, angle);
    // Unequal factors are averaged, so 2 and 4 triple the radius. The absolute values keep a
    // mirroring factor from cancelling the other one.
    m_dRadius *= (std::fabs(sx) + std::fabs(sy)) / 2;
}

bool CCADCircle::GetExtents(CRect2D& rect) const
{
    const double r = std::fabs(m_dRadius);
    rect.Set(m_Center.x - r, m_Center.x + r, m_Center.y - r, m_Center.y + r);
    return true;
}

void CCADCircle::Resize(const CPoint2D& anchor, double sx, double sy)
{
    m_Center = CADGeometry::ResizeAbout(m_Center, anchor, sx, sy);
    m_dRadius *= (std::fabs(sx) + std::fabs(sy)) / 2;
}

double CCADCircle::DistanceTo(const CPoint2D& point) const
{
    // This measures to the outline, not the disc: with radius 5, a point 3 from the centre is 2
    // away.
    return std::fabs(m_Center.GetDistance(point) - std::fabs(m_dRadius));
}

bool CCADCircle::SaveElement(CCADFile& file) const
{
    // ReadElement expects the same order: centre x, centre y, radius.
    return file.WriteDouble(m_Center.x) && file.WriteDouble(m_Center.y) && file.WriteDouble(m_dRadius);
}

bool CCADCircle::ReadElement(CCADFile& file)
{
    // Reading into locals leaves the circle unchanged when the file ends early.
    double x, y, r;
    if (!file.ReadDouble(x) || !file.ReadDouble(y) || !file.ReadDouble(r))
        return false;
    m_Center.Set(x, y);
    m_dRadius = r;
    return true;
}
