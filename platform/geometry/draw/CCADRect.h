// An axis-parallel rectangle (type 1). m_Rect holds the four doubles X1, Y1, X2, Y2 (in this
// order, two opposite corners in any order; CRect2D's member names call them min x, min y, max x,
// max y, but a rectangle element keeps its corners as given).
#pragma once

#include "geometry/draw/CCADElement.h"

class CCADRect : public CCADElement
{
public:
    CRect2D m_Rect;
    // Corner rounding in pixels (the width and height of the corner ellipse); 0 draws square
    // corners. The legend's rectangles use 32.
    int32_t m_nStyle = 0;

    CCADRect() = default;
    // From the lower-left corner (x, y), a width and a height: X1 = x, Y1 = y, X2 = x + width,
    // Y2 = y + height.
    CCADRect(double x, double y, double width, double height) { m_Rect.Set(x, x + width, y, y + height); }

    void SetCorners(double x1, double y1, double x2, double y2) { m_Rect.Set(x1, x2, y1, y2); }

    CCADElement* Copy() const override { return new CCADRect(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    // On the outline within the tolerance, or inside when filled.
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override;
    // The corners are scaled and rotated; the rectangle stays axis-parallel through them.
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_RECT; }
    CString GetName() const override { return L"RECTANGLE"; }
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    int GetNumPoints() const override { return 4; }
    // The four corners from (X1, Y1) round the rectangle, closed.
    bool GetPoints(CPolyline& points) const override;
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;

protected:
    // The device rectangle (normalised, both corner pixels included: right and bottom exclusive).
    RECT GetDeviceRect(const CTransformer& transformer) const;
};
