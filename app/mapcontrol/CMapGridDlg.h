// The tabbed Map Grid Options dialog: Style, Spacing, Align and Other pages over a map grid. The
// pages read the grid when they open and all write it back on OK; Cancel leaves it unchanged.
#pragma once

#include "foundation/CGeoPosition.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CColorButton.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

class CMapGrid;

class CGridAppearancePage : public CTabPageDlg
{
public:
    CGridAppearancePage();
    void Load(const CMapGrid& grid);
    void Apply(CMapGrid& grid) const;
    CMapGrid* m_pGrid = nullptr;
    COLORREF m_color = 0;
    int m_nWidthIndex = 0;
    int m_nStyle = -1;
    int m_nPointSizeIndex = 0;
    int m_bHorizontal = 0;
    int m_bVertical = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChanged();
    void UpdateControls();
    DECLARE_MESSAGE_MAP()

private:
    CColorButton m_colour;
};

class CGridSpacingPage : public CTabPageDlg
{
public:
    CGridSpacingPage();
    CMapGrid* m_pGrid = nullptr;
    int m_nMode = -1;
    double m_dSpacing = 100.0;
    int m_nMaxLinesIndex = 0;
    int m_nLineCountIndex = 0;
    void Apply(CMapGrid& grid) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChanged();
    void UpdateControls();
    DECLARE_MESSAGE_MAP()

private:
    // The distance is shown in the display unit: its caption names that unit.
    CDistanceUnitCaption m_unitCaption;
};

class CGridAlignmentPage : public CTabPageDlg
{
public:
    CGridAlignmentPage();
    CMapGrid* m_pGrid = nullptr;
    CGeoPosition m_position;
    int m_nAlignment = -1;
    int m_bRotate = 0;
    double m_dRotationDeg = 0.0;
    void Apply(CMapGrid& grid) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChanged();
    void OnSelectPoint();
    void OnSelectLine();
    void UpdateControls();
    DECLARE_MESSAGE_MAP()

private:
    // The coordinate captions name latitude and longitude or northing and easting, and the unit
    // captions the display unit of projected coordinates, as the coordinate display shows them.
    CNorthingCaption m_northCaption;
    CEastingCaption m_eastCaption;
    CDistanceUnitCaption m_northUnit, m_eastUnit;
    // The texts the coordinate edits were last given, to tell whether the user changed them.
    bool m_bPositionShown = false;
    CString m_strShownNorthing;
    CString m_strShownEasting;
};

class CGridDisplayPage : public CTabPageDlg
{
public:
    CGridDisplayPage();
    CMapGrid* m_pGrid = nullptr;
    int m_bMin = 0;
    int m_bMax = 0;
    double m_dMin = 0.0; // display units
    double m_dMax = 0.0;
    int m_nSnap = 0;
    void Apply(CMapGrid& grid) const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnChanged();
    void UpdateControls();
    DECLARE_MESSAGE_MAP()
};

class CMapGridDlg : public CStackDialog
{
public:
    CMapGridDlg(CMapGrid* grid, CWnd* parent);

    CGridAppearancePage m_style;
    CGridSpacingPage m_spacing;
    CGridAlignmentPage m_align;
    CGridDisplayPage m_display;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    CPageTabCtrl m_tabs;
    CMapGrid* m_pGrid;
};

// The direction of a line from a to b as a grid rotation in degrees within [-90, 90].
double GridRotationOfLine(CGeoPosition a, CGeoPosition b);
