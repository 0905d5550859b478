// The point symbol style picker: a drop-down button showing one of five shapes (palette index
// 0 square, 1 diamond, 2 triangle up, 3 triangle down, 4 circle); a tap opens a popup of the five
// shapes. Stored styles are style codes, converted with StyleToIndex / IndexToStyle.
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/Gdi.h"

int StyleToIndex(int style);
int IndexToStyle(int index);
// One shape with the current pen and brush; other indexes draw nothing.
void DrawStyleShape(CDC* pDC, int x, int y, int r, int index);

class CStyleButton;

class CStylePaletteDlg : public CStackDialog
{
public:
    explicit CStylePaletteDlg(CStyleButton* pButton);
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CStyleButton* m_pButton;
    int m_nChosen = 0;

protected:
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
    DECLARE_MESSAGE_MAP()
};

class CStyleButton : public CButton
{
    DECLARE_DYNAMIC(CStyleButton)
public:
    CStyleButton();
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    int m_nIndex = 3;
    CPen m_GreyPen;
    CBrush m_FaceBrush;
    CStylePaletteDlg m_Palette;

protected:
    void OnClicked();
    DECLARE_MESSAGE_MAP()
};
