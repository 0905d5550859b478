/*
 * Draws, hit-tests, transforms and stores a line or filled polygon. Draw gets its pixel points
 * from ToDevice, which first cuts the line to a slightly enlarged view, and then chooses a
 * polygon, a dot or a plain line. HitTest repeats Draw's condition for filling, so the two must
 * change together.
 */
#include "geometry/draw/CCADPolyline.h"

#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CTransformer.h"

#include <cmath>

// Defined in CCADPoint.cpp and declared again here by hand; parameters changed there must be
// changed here too, or linking fails.
bool CADSavePoints(CCADFile& file, const CPolyline& line);
bool CADReadPoints(CCADFile& file, CPolyline& line);

void CCADPolyline::ToDevice(const CTransformer& transformer, const CPolyline& line, int margin,
                            std::vector<POINT>& out)
{
    out.clear();
    if (line.GetNumPoints() == 0)
        return;
    CRect2D clip = transformer.GetClipRect();
    // Turns pixels into world units: margin 3 at pixel size 0.5 grows the view by (3 + 2) * 0.5 =
    // 2.5 on each side.
    const double m = (margin + 2) * transformer.GetPixelSize();
    clip.InflateRect(m, m);
    CRect2D ext;
    line.GetExtents(ext);
    const CPolyline* source = &line;
    CPolyline clipped;
    if (!ext.IsInside(clip))
    {
        // Only what lies in the (grown) view is drawn: this keeps device coordinates small. The
        // pieces that clipping adds along the grown view's edge lie outside the window.
        if (!line.Clip(clip, clipped))
            return;
        // clipped is declared outside this block because source still points to it during the
        // conversion below.
        source = &clipped;
    }
    out.resize(static_cast<size_t>(source->GetNumPoints()));
    transformer.WorldToDevice(source->GetPoints(), source->GetNumPoints(), out.data());
}

void CCADPolyline::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                        void* user)
{
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    const int pen = GetPenWidth();
    std::vector<POINT> points;
    ToDevice(transformer, m_Polyline, pen, points);
    const int n = static_cast<int>(points.size());
    if (n > 0)
    {
        // Closedness is asked of the element itself, not of the clipped points.
        const bool filled = !m_bTransparent && IsClosed();
        CADDrawObjects objects(pDC, *this, pen, filled);
        if (filled)
            pDC->Polygon(points.data(), n);
        else if (n == 1)
        {
            // A single point still shows: a dot of the pen's width.
            pDC->MoveTo(points[0].x, points[0].y);
            // LineTo leaves out its end pixel, so with a one-pixel pen a line from x = 10 to 10
            // would draw nothing; going to 11 marks pixel 10.
            pDC->LineTo(points[0].x + 1, points[0].y);
        }
        else
            pDC->Polyline(points.data(), n);
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

bool CCADPolyline::HitTest(const CPoint2D& point, double tolerance) const
{
    // Inside a filled polygon the tolerance plays no part.
    if (!m_bTransparent && IsClosed() && m_Polyline.PointInPolygon(point))
        return true;
    return CCADElement::HitTest(point, tolerance);
}

void CCADPolyline::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
        m_Polyline[i] = CADGeometry::ScaleRotate(m_Polyline[i], centre, sx, sy, angle);
}

void CCADPolyline::Resize(const CPoint2D& anchor, double sx, double sy)
{
    for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
        m_Polyline[i] = CADGeometry::ResizeAbout(m_Polyline[i], anchor, sx, sy);
}

bool CCADPolyline::GetPoints(CPolyline& points) const
{
    if (m_Polyline.GetNumPoints() == 0)
        return false;
    points.AddPolyline(m_Polyline);
    return true;
}

bool CCADPolyline::SaveElement(CCADFile& file) const
{
    return CADSavePoints(file, m_Polyline);
}

bool CCADPolyline::ReadElement(CCADFile& file)
{
    return CADReadPoints(file, m_Polyline);
}
