/*
 * Makes a pen and, if wanted, a brush, selects them into a DC and restores the DC's earlier state
 * on destruction. Both constructors end in Select, which saves what the destructor puts back, so
 * the object has to outlive the drawing calls that rely on it.
 */
#include "geometry/draw/CADDrawObjects.h"

CADDrawObjects::CADDrawObjects(CDC* pDC, const CCADElement& element, int penWidth, bool filled) : m_pDC(pDC)
{
    m_Pen.CreatePen(PS_SOLID, penWidth, element.m_FgColor);
    if (filled && !element.m_bTransparent)
    {
        // A hatch number outside the GDI range means a solid fill.
        if (element.m_nHatch >= HS_HORIZONTAL && element.m_nHatch <= HS_DIAGCROSS)
            m_Brush.CreateHatchBrush(element.m_nHatch, element.m_BgColor);
        else
            m_Brush.CreateSolidBrush(element.m_BgColor);
        m_bNullBrush = false;
    }
    Select();
}

CADDrawObjects::CADDrawObjects(CDC* pDC, COLORREF pen, int penWidth, COLORREF fill, bool noFill) : m_pDC(pDC)
{
    m_Pen.CreatePen(PS_SOLID, penWidth, pen);
    if (!noFill)
    {
        m_Brush.CreateSolidBrush(fill);
        m_bNullBrush = false;
    }
    Select();
}

void CADDrawObjects::Select()
{
    if (!m_pDC)
        return;
    m_hOldPen = m_pDC->SelectObject(static_cast<HGDIOBJ>(m_Pen.m_hObject));
    m_hOldBrush = m_pDC->SelectObject(m_bNullBrush ? ::GetStockObject(NULL_BRUSH)
                                                   : static_cast<HGDIOBJ>(m_Brush.m_hObject));
    m_nOldBkMode = m_pDC->SetBkMode(TRANSPARENT);
}

CADDrawObjects::~CADDrawObjects()
{
    if (!m_pDC)
        return;
    // The destructor body runs before m_Pen and m_Brush are destroyed, so the DC no longer holds
    // them when they go.
    if (m_hOldPen)
        m_pDC->SelectObject(m_hOldPen);
    if (m_hOldBrush)
        m_pDC->SelectObject(m_hOldBrush);
    if (m_nOldBkMode)
        m_pDC->SetBkMode(m_nOldBkMode);
}
