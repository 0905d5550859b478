// The cell-pattern editors of grid rules: the tiled pattern preview control, the Hex Selector
// with its hexagon cell window, the Pattern Generator and the Point Layout dialog that edits one
// rule. They chain modally (Point Layout -> Pattern Generator -> Hex Selector), each handing its
// values back only when it ends with OK (Apply for the Hex Selector).
#pragma once

#include "maptools/CGridRule.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

#include <vector>

using PatternCells = std::vector<std::vector<unsigned char>>;

// Hexagon cell geometry in pixels: side 8, half-width 7, point height 4.
struct HexGeometry
{
    static const int kSide = 8;
    static const int kHalfWidth = 7;
    static const int kPoint = 4;
    // The six corners of the cell anchored at (x, y).
    static void Corners(int x, int y, POINT out[6]);
    // Strictly inside the hexagon anchored at (x, y).
    static bool Contains(int x, int y, int px, int py);
};

// The hexagon cells of the Hex Selector, drawn large enough to tap.
class CHexCellWnd : public CButton
{
public:
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nRows = 0;
    int m_nColumns = 0;
    PatternCells* m_pCells = nullptr;

    // The cell at a point of the window (scroll offsets added); false for none.
    bool HitTest(CPoint pt, int& row, int& column) const;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void OnLButtonDown(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()
};

class CHexSelectorDlg : public CDialog
{
public:
    CHexSelectorDlg(CWnd* parent, const PatternCells& pattern, int columns, int rows);
    // The edited rows (read after Apply).
    PatternCells m_Cells;
    CHexCellWnd m_CellWnd;
    CScrollBar m_HScroll;
    CScrollBar m_VScroll;
    int m_nHPos = 0;
    int m_nVPos = 0;
    int m_nColumns;
    int m_nRows;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()
};

// New position of a scroll bar for a scroll code (line, page, thumb, top and bottom).
int ScrollPosition(UINT code, UINT thumb, int pos, int minimum, int maximum, int page);

// The tiled preview of a pattern: square cells toggle on a tap, a tap on hexagons opens the Hex
// Selector.
class CPatternCtrl : public CButton
{
public:
    PatternCells* m_pPattern = nullptr;
    bool m_bSquareMode = false;
    int m_nHMin = 0, m_nHMax = 0, m_nHPos = 0;
    int m_nVMin = 0, m_nVMax = 0, m_nVPos = 0;
    int m_nOffset = 0;
    bool m_bVertical = false;
    COLORREF m_BorderColour = RGB(0, 0, 0);

    int Columns() const;
    int Rows() const;
    // The square cell under a client point; false on a grid line, outside the control or
    // without a pattern.
    bool SquareHit(CPoint client, int& row, int& column) const;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    void OnLButtonUp(UINT flags, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    void DrawSquareTile(CDC& dc, int x, int y, bool origin, const RECT& client) const;
    void DrawHexTile(CDC& dc, int x, int y, bool oddRowsRight, bool origin, const RECT& client) const;
};

class CPatternGeneratorDlg : public CDialog
{
public:
    explicit CPatternGeneratorDlg(CWnd* parent = nullptr);
    PatternCells m_Cells;
    bool m_bSquareMode = true;
    int m_nOffset = 0;
    int m_nWidth = 4;
    int m_nHeight = 3;
    bool m_bVertical = true;

    CPatternCtrl m_Pattern;
    CComboBox m_WidthCombo;
    CComboBox m_OffsetCombo;
    CComboBox m_HeightCombo;
    CScrollBar m_HScroll;
    CScrollBar m_VScroll;

    // Makes height rows of width cells, all off, unless the pattern already has that size.
    void RebuildPattern();

protected:
    BOOL OnInitDialog() override;
    void SetupScrollBars();
    void UpdateControl();
    void OnVertical();
    void OnHorizontal();
    void OnOffsetEdit();
    void OnOffsetSelect();
    void OnWidthEdit();
    void OnWidthSelect();
    void OnHeightEdit();
    void OnHeightSelect();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void SizeChanged();
    DECLARE_MESSAGE_MAP()
};

class CPointLayoutDlg : public CDialog
{
public:
    explicit CPointLayoutDlg(CWnd* parent = nullptr);
    ~CPointLayoutDlg() override;

    // Set by the opener: grid kind (1 hexagon), angle in degrees, the rule list, and for editing
    // the rule with the flag.
    int m_nGridType = 0;
    double m_dGridAngle = 0.0;
    std::vector<CGridRule*>* m_pRules = nullptr;
    CGridRule* m_pRule;
    bool m_bEditing = false;

    // Hands over the new rule after OK in add mode (the caller owns it); null otherwise.
    CGridRule* TakeNewRule();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnIcon();
    void OnSetPattern();
    // picked: after Select Symbol (the rule's symbol is shown whatever the rule list holds).
    void ShowIcon(bool picked = false);
    DECLARE_MESSAGE_MAP()

private:
    CGridRule* m_pNewRule;
    CGridRule m_Working; // the rule as edited; copied to m_pRule on OK
    CString m_strLabel;
    int m_nPlacement = 0;
    int m_nDistribution = 0;
    int m_nIgnoreWeights = 0;
    int m_nPercent = 100;
    int m_nEvery = 1;
    CString m_strWeight;
};
