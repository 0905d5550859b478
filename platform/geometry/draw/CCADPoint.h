// A point element (type 5): a small round symbol at a world position, drawn with the element's
// pen and, unless transparent, filled with its fill colour. Waypoints and logged points reach the
// map as points; the element's draw colour is the point's colour.
#pragma once

#include "geometry/draw/CCADElement.h"

class CCADPoint : public CCADElement
{
public:
    CPoint2D m_Point;
    // Diameter of the symbol in pixels (odd sizes centre exactly on the point).
    int m_nSymbolSize = 7;

    CCADPoint() = default;
    CCADPoint(double x, double y) : m_Point(x, y) {}

    CCADElement* Copy() const override { return new CCADPoint(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    void Move(double dx, double dy) override { m_Point.Move(dx, dy); }
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_POINT; }
    CString GetName() const override { return L"POINT"; }
    // The point itself (a rectangle without area).
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    int GetNumPoints() const override { return 1; }
    bool GetPoints(CPolyline& points) const override;
    double DistanceTo(const CPoint2D& point) const override { return m_Point.GetDistance(point); }
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;

    // Draws the symbol of the given diameter centred on a device point with the DC's current pen
    // and brush.
    static void DrawSymbol(CDC* pDC, const POINT& p, int size);
};
