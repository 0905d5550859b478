/*
 * Draws, transforms, measures and stores single points and sets of points. Both kinds draw through
 * DrawSymbol and leave the symbol size alone when they are scaled or resized. ReadElement takes
 * the values in the order SaveElement wrote them, so each pair must change together. The helpers
 * that store a list of points also serve the polyline element.
 */
#include "geometry/draw/CCADPoint.h"

#include "geometry/CPolyline.h"
#include "geometry/draw/CADDrawObjects.h"
#include "geometry/draw/CADGeometry.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>
#include <cmath>

void CCADPoint::DrawSymbol(CDC* pDC, const POINT& p, int size)
{
    // Ellipse leaves out the right and bottom edges of its box, so the + 1 makes the symbol 2h + 1
    // pixels wide: size 7 gives h = 3 and 7 pixels, and size 6 gives the same. The clamp matters
    // because ReadElement accepts whatever size the file holds.
    const int h = std::clamp(size, 1, 200) / 2;
    pDC->Ellipse(p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
}

void CCADPoint::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                     void* user)
{
    // The callback comes last, so it is asked only when drawing is possible; its refusal
    // suppresses the selection marks too.
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    {
        // The inner block ends the life of objects before the selection marks are drawn.
        CADDrawObjects objects(pDC, *this, GetPenWidth(), true);
        DrawSymbol(pDC, transformer.WorldToDevice(m_Point), m_nSymbolSize);
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

void CCADPoint::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    m_Point = CADGeometry::ScaleRotate(m_Point, centre, sx, sy, angle);
}

bool CCADPoint::GetExtents(CRect2D& rect) const
{
    rect.Set(m_Point.x, m_Point.x, m_Point.y, m_Point.y);
    return true;
}

void CCADPoint::Resize(const CPoint2D& anchor, double sx, double sy)
{
    m_Point = CADGeometry::ResizeAbout(m_Point, anchor, sx, sy);
}

bool CCADPoint::GetPoints(CPolyline& points) const
{
    points.AddPoint(m_Point);
    return true;
}

bool CCADPoint::SaveElement(CCADFile& file) const
{
    return file.WriteDouble(m_Point.x) && file.WriteDouble(m_Point.y) && file.WriteInt32(m_nSymbolSize);
}

bool CCADPoint::ReadElement(CCADFile& file)
{
    double x, y;
    int32_t size;
    if (!file.ReadDouble(x) || !file.ReadDouble(y) || !file.ReadInt32(size))
        return false;
    m_Point.Set(x, y);
    m_nSymbolSize = size;
    return true;
}

// ---- CCADMultiPoint ----

void CCADMultiPoint::Draw(const CTransformer& transformer, CDC* pDC, bool selected, CADDRAWCALLBACK callback,
                          void* user)
{
    if (!pDC || !transformer.IsValid() || (callback && !callback(this, pDC, user)))
        return;
    {
        CADDrawObjects objects(pDC, *this, GetPenWidth(), true);
        const CRect2D clip = transformer.GetClipRect();
        for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
        {
            const CPoint2D& p = m_Polyline[i];
            if (clip.PtInRect(p))
                CCADPoint::DrawSymbol(pDC, transformer.WorldToDevice(p), m_nSymbolSize);
        }
    }
    if (selected)
        DrawSelection(transformer, pDC);
}

void CCADMultiPoint::ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle)
{
    for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
        m_Polyline[i] = CADGeometry::ScaleRotate(m_Polyline[i], centre, sx, sy, angle);
}

void CCADMultiPoint::Resize(const CPoint2D& anchor, double sx, double sy)
{
    for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
        m_Polyline[i] = CADGeometry::ResizeAbout(m_Polyline[i], anchor, sx, sy);
}

bool CCADMultiPoint::GetPoints(CPolyline& points) const
{
    if (m_Polyline.GetNumPoints() == 0)
        return false;
    points.AddPolyline(m_Polyline);
    return true;
}

double CCADMultiPoint::DistanceTo(const CPoint2D& point) const
{
    // Negative means no distance yet, and an empty set returns it, so callers must not take -1 for
    // a near hit. Distances 5, 3, 4 leave best at 5, 3, 3.
    double best = -1.0;
    for (int i = 0; i < m_Polyline.GetNumPoints(); ++i)
    {
        const double d = m_Polyline[i].GetDistance(point);
        if (best < 0 || d < best)
            best = d;
    }
    return best;
}

// Points as a count and x, y doubles; shared with CCADPolyline.
bool CADSavePoints(CCADFile& file, const CPolyline& line)
{
    bool ok = file.WriteUInt32(static_cast<uint32_t>(line.GetNumPoints()));
    for (int i = 0; ok && i < line.GetNumPoints(); ++i)
        ok = file.WriteDouble(line[i].x) && file.WriteDouble(line[i].y);
    return ok;
}

bool CADReadPoints(CCADFile& file, CPolyline& line)
{
    uint32_t n;
    // A point takes two 8-byte doubles. With 40 bytes left after the count, at most 2 points fit,
    // so a count of 3 is refused before Reserve can ask for memory on the word of a damaged file.
    if (!file.ReadUInt32(n) || n > file.GetRemaining() / 16)
        return false;
    // Points gather in a local line, so a read that fails halfway leaves the caller's line as it
    // was.
    CPolyline points;
    points.Reserve(static_cast<int>(n));
    for (uint32_t i = 0; i < n; ++i)
    {
        double x, y;
        if (!file.ReadDouble(x) || !file.ReadDouble(y))
            return false;
        points.AddPoint(x, y);
    }
    line = std::move(points);
    return true;
}

bool CCADMultiPoint::SaveElement(CCADFile& file) const
{
    return CADSavePoints(file, m_Polyline) && file.WriteInt32(m_nSymbolSize);
}

bool CCADMultiPoint::ReadElement(CCADFile& file)
{
    int32_t size;
    if (!CADReadPoints(file, m_Polyline) || !file.ReadInt32(size))
        return false;
    m_nSymbolSize = size;
    return true;
}
