// Internal to the drawing elements: selects an element's pen and brush into a DC for the time of
// one drawing and puts the DC's previous objects back afterwards.
#pragma once

#include "geometry/draw/CCADElement.h"
#include "ui/Gdi.h"

class CADDrawObjects
{
public:
    // A solid pen of the element's colour and pen width; the element's fill when `filled` and the
    // element is not transparent, else no fill. Hatched fills leave the background showing.
    CADDrawObjects(CDC* pDC, const CCADElement& element, int penWidth, bool filled);
    // A solid pen and a fill of the given colours (fill none when noFill).
    CADDrawObjects(CDC* pDC, COLORREF pen, int penWidth, COLORREF fill, bool noFill);
    CADDrawObjects(const CADDrawObjects&) = delete;
    CADDrawObjects& operator=(const CADDrawObjects&) = delete;
    ~CADDrawObjects();

private:
    void Select();

    CDC* m_pDC;
    CPen m_Pen;
    CBrush m_Brush;
    HGDIOBJ m_hOldPen = nullptr;
    HGDIOBJ m_hOldBrush = nullptr;
    int m_nOldBkMode = 0;
    bool m_bNullBrush = true;
};
