// The colour ramp picker: a drop-down button showing a colour ramp as ten bars; a tap opens a
// popup list of the ramps the owner added, and the one picked becomes the shown ramp.
#pragma once

#include "basemapui/CColorRamp.h"

#include "core/Collections.h"
#include "ui/Dialog.h"
#include "ui/Gdi.h"

// One ramp of the popup list: an owner-drawn button that paints its ramp.
class CColorRampCell : public CButton
{
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    CColorRamp m_Ramp;
};

// The popup list of ramps (five visible, scrolled by whole cells). Picking cell i ends it with
// IDOK and the ramp copied into m_ChosenRamp; the cancel key ends it with IDCANCEL.
class CColorRampPaletteDlg : public CDialog
{
public:
    explicit CColorRampPaletteDlg(CWnd* pParent = nullptr);
    ~CColorRampPaletteDlg() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CColorRamp m_ChosenRamp;
    CArray<CColorRamp, const CColorRamp&> m_Ramps;
    int m_nChosen = 0;
    int m_bChosen = 0;
    RECT m_rcAll{};
    RECT m_rcCell{};
    POINT m_ptScroll{};
    CTypedPtrArray<CPtrArray, CColorRampCell*> m_Cells;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void MoveCells(int dy);
    void DeleteCells();
};

class CColorRampButton : public CButton
{
    DECLARE_DYNAMIC(CColorRampButton)
public:
    CColorRampButton();
    ~CColorRampButton() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    // Appends a ramp made from three colours to the popup's list.
    void AddRamp(COLORREF start, COLORREF middle, COLORREF end);
    // Shows the ramp at index of the popup's list; an index outside it changes nothing.
    void SelectRamp(int index);

    BYTE m_bChosen = 0;
    CColorRamp m_Ramp;
    int m_nIndex = 0;
    CColorRampPaletteDlg m_Palette;
    CPen m_GreyPen;
    CBrush m_FaceBrush;

protected:
    void OnClicked();
    DECLARE_MESSAGE_MAP()
};
