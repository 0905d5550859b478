// A set of points drawn as point symbols (type 6). The program fills m_Polyline directly.
#pragma once

#include "geometry/CPolyline.h"
#include "geometry/draw/CCADElement.h"

// Keeps its points in one polyline and hands moving, extents and the point count straight to it.
// Scaling and resizing rewrite each point in place, while drawing puts a symbol at each point
// inside the view. A direct change to m_Polyline shows at the next draw, but a layer holding the
// element caches its extents and needs SearchTreeUpdate afterwards.
class CCADMultiPoint : public CCADElement
{
public:
    CPolyline m_Polyline;
    // Diameter in device pixels, so scaling the element spreads the points without enlarging their
    // symbols.
    int m_nSymbolSize = 5;

    CCADMultiPoint() = default;

    void AddPoint(const CPoint2D& p) { m_Polyline.AddPoint(p); }
    void AddPoint(double x, double y) { m_Polyline.AddPoint(x, y); }

    CCADElement* Copy() const override { return new CCADMultiPoint(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    void Move(double dx, double dy) override { m_Polyline.Move(dx, dy); }
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_MULTIPOINT; }
    CString GetName() const override { return L"MULTIPOINT"; }
    bool GetExtents(CRect2D& rect) const override { return m_Polyline.GetExtents(rect); }
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    int GetNumPoints() const override { return m_Polyline.GetNumPoints(); }
    bool GetPoints(CPolyline& points) const override;
    // Distance to the nearest point.
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;
};
