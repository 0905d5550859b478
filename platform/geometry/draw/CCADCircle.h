// A circle (type 0): centre and radius in world units. Drawn with the element's pen and, unless
// transparent, filled.
#pragma once

#include "geometry/draw/CCADElement.h"

class CCADCircle : public CCADElement
{
public:
    CPoint2D m_Center;
    double m_dRadius = 0.0;

    CCADCircle() = default;
    CCADCircle(double cx, double cy, double radius) : m_Center(cx, cy), m_dRadius(radius) {}

    CCADElement* Copy() const override { return new CCADCircle(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    // On the circle within the tolerance, or inside it when filled.
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override { m_Center.Move(dx, dy); }
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_CIRCLE; }
    CString GetName() const override { return L"CIRCLE"; }
    bool GetExtents(CRect2D& rect) const override;
    // The centre moves about the anchor; the radius scales by the mean of |sx| and |sy|.
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;
};
