// Colour choosing: CColorButton (a swatch with a drop arrow; a tap runs the chooser),
// CColorPaletteDlg (the process-wide table of 20 colours ordered by recency; its modal run opens
// "Select Color" directly), CSelectColorDlg (hue/saturation field, lightness bar, 24 basic
// colours, new and old samples) and CColorSwatchButton (a plain swatch).
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/Gdi.h"

// The palette table (process-wide, for the whole run).
struct CColorPaletteTable
{
    COLORREF colours[20];
    int recency[20]; // 1 most recently used .. 20 least
};
CColorPaletteTable& ColorPaletteTable();
// Restores the initial table (tests).
void ResetColorPaletteTable();

COLORREF HlsToRgbColor(double hue, double saturation, double lightness);

class CColorPaletteDlg : public CStackDialog
{
public:
    explicit CColorPaletteDlg(CWnd* pOwner);
    void SetColor(COLORREF colour);
    // Where the palette's popup would open. The modal run opens the Select Color dialog at once
    // and shows no popup, so the point has no use.
    void SetPosition(POINT /*screenPoint: only the popup would use it*/) {}
    int DoModal() override;
    COLORREF GetColor() const { return ColorPaletteTable().colours[m_nIndex]; }

    CWnd* m_pOwner;
    int m_nIndex = 0;
    COLORREF m_crColor = 255;
};

class CColorButton : public CButton
{
    DECLARE_DYNAMIC(CColorButton)
public:
    CColorButton();
    void SetColor(COLORREF colour);
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    COLORREF m_crColor = 0xFFFFFF;
    CPen m_GreyPen;
    CBrush m_FaceBrush;
    CColorPaletteDlg m_Palette;

protected:
    void OnClicked();
    DECLARE_MESSAGE_MAP()
};

class CColorSwatchButton : public CButton
{
    DECLARE_DYNAMIC(CColorSwatchButton)
public:
    CColorSwatchButton();
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    COLORREF m_crColor = 0xFFFFFF;
    CBrush m_FaceBrush;
};

class CColorSample : public CStatic
{
public:
    void SetColor(COLORREF colour) { m_crColor = colour; }
    COLORREF GetColor() const { return m_crColor; }
    COLORREF m_crColor = 0xFFFFFF;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// A static drawn from an off-screen bitmap of its client size, rendered by the class.
class CColorCtrlBase : public CStatic
{
public:
    ~CColorCtrlBase() override;
    virtual void Render(CDC* pDC) = 0;
    void RebuildBitmap();

protected:
    // Copies the bitmap to the DC (creating it first); the class draws its marks after.
    void PaintBitmap(CDC* pDC);
    CBitmap* m_pBitmap = nullptr;
};

class CColorGrid : public CColorCtrlBase
{
public:
    static const COLORREF kBasicColours[24];
    void Render(CDC* pDC) override;
    bool SelectColor(COLORREF colour);
    void ClearSelection();
    int HitTest(POINT pt) const;
    RECT CellRect(int index) const;

    int m_nSelected = -1;
    int m_nColumns = 8, m_nRows = 3, m_nCellWidth = 1, m_nCellHeight = 1;
    CColorSample* m_pSample = nullptr;

protected:
    void Measure();
    void OnPaint();
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CLightnessBar : public CColorCtrlBase
{
public:
    void Render(CDC* pDC) override;
    void SetHueSaturation(double hue, double saturation);
    void SetLightness(double lightness) { m_dLightness = lightness; }
    COLORREF GetColor() const { return HlsToRgbColor(m_dHue, m_dSaturation, m_dLightness); }

    double m_dHue = 0.5, m_dSaturation = 0.5, m_dLightness = 0.5;
    CColorSample* m_pSample = nullptr;
    CColorGrid* m_pGrid = nullptr;

protected:
    void OnPaint();
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CColorField : public CColorCtrlBase
{
public:
    void Render(CDC* pDC) override;
    void SetHueSaturation(double hue, double saturation)
    {
        m_dHue = hue;
        m_dSaturation = saturation;
    }
    // The point of a hue and saturation in the client rectangle.
    POINT PointOf(double hue, double saturation) const;

    double m_dHue = 0.5, m_dSaturation = 0.5;
    CLightnessBar* m_pBar = nullptr;
    CColorSample* m_pSample = nullptr;
    CColorGrid* m_pGrid = nullptr;

protected:
    void OnPaint();
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CSelectColorDlg : public CStackDialog
{
public:
    explicit CSelectColorDlg(CWnd* pParent);
    void SetColor(COLORREF colour) { m_crColor = colour; }
    COLORREF GetColor() const { return m_crColor; }
    BOOL OnInitDialog() override;
    void OnOK() override;

    CColorField m_Field;
    CLightnessBar m_LightBar;
    CColorSample m_NewSample;
    CColorSample m_OldSample;
    CColorGrid m_Grid;
    COLORREF m_crColor = 255;
};
