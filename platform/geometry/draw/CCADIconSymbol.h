// An icon shown over a world rectangle (type 10), stretched to the rectangle's size. The icons
// are the program's: it hands their handles to the library with CCADElement::SetIconSymbols, and
// m_nIcon indexes that table.
//
// Drawing: nothing when the view does not show the rectangle, the index is outside the table, or
// the rectangle is at most 3 pixels wide and high; otherwise the icon is drawn on a white 32 x 32
// surface, which is stretched onto the rectangle (its width and height plus one pixel) with
// SRCCOPY. A program that draws its icons its own way sets s_pfnDraw, which then replaces this.
#pragma once

#include "geometry/draw/CCADElement.h"

class CCADIconSymbol : public CCADElement
{
public:
    CRect2D m_Rect; // X1, Y1, X2, Y2
    int m_nIcon = -1;

    CCADIconSymbol() = default;
    CCADIconSymbol(const CRect2D& rect, int icon) : m_Rect(rect), m_nIcon(icon) {}

    static void (*s_pfnDraw)(CCADIconSymbol* element, const CTransformer& transformer, CDC* pDC,
                             bool selected, CADDRAWCALLBACK callback);

    CCADElement* Copy() const override { return new CCADIconSymbol(*this); }
    void Draw(const CTransformer& transformer, CDC* pDC, bool selected = false,
              CADDRAWCALLBACK callback = nullptr, void* user = nullptr) override;
    // Anywhere on the rectangle, grown by the tolerance.
    bool HitTest(const CPoint2D& point, double tolerance) const override;
    void Move(double dx, double dy) override;
    void ScaleAndRotate(const CPoint2D& centre, double sx, double sy, double angle) override;
    int GetType() const override { return CAD_ICONSYMBOL; }
    CString GetName() const override { return L"ICONSYMBOL"; }
    bool GetExtents(CRect2D& rect) const override;
    void Resize(const CPoint2D& anchor, double sx, double sy) override;
    double DistanceTo(const CPoint2D& point) const override;
    bool SaveElement(CCADFile& file) const override;
    bool ReadElement(CCADFile& file) override;
};
