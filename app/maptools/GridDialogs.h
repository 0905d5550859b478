// The grid generation dialogs: Grid Layout (the rules, the set-up and the generation itself),
// Grid Generation (cell shape, size, area, orientation, unit, alignment, with live cell counts
// and the search for the cell size that gives a number of cells) and Labeling Order.
#pragma once

#include "maptools/CGridRule.h"
#include "maptools/GridRulesFile.h"

#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"
#include "geometry/CPoint2D.h"
#include "ui/Dialog.h"
#include "ui/ImageList.h"
#include "ui/ListCtrl.h"

#include <memory>

#include <vector>

// The grid set-up that the Grid Layout dialog keeps and the Grid Generation dialog edits.
struct CGridLayoutValues
{
    int labelOrder = 0;
    int gridType = 0;
    int unit = 7;
    double height = 30.0;
    double width = 30.0;
    double angle = 0.0;
    double area = 900.0;
    CPoint2D align; // projected
    bool gridLines = false;
};

class CGridGenerationDlg : public CStackDialog
{
public:
    CGridGenerationDlg(const CGridLayoutValues& parentValues, CWnd* parent = nullptr);

    int m_labelOrder = 0;
    int m_cellShape = 0;
    int m_countMode = 1;
    CPoint2D m_Align;
    int m_nUnit = 7;
    int m_nCountStatus = 0;
    double m_dArea = 400.0;
    double m_dWidth = 20.0;
    int m_nCount = 0;
    double m_dOrientation = 0.0;
    int m_bGridLines = 0;
    double m_dHeight = 20.0;
    bool m_bUpdating = false;

    bool GetUnitFactor(double& factor);
    int RecountCells(int& count, int shape, double orientation, double width, double height, int mode, bool limit);
    void SolveCellSize();
    double ComputeCellArea() const;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void ExchangeCellCount(CDataExchange* pDX);
    void OnWidthChange();
    void OnAreaChange();
    void OnOrientationChange();
    void OnUnitsChange();
    void OnSquare();
    void OnHexagon();
    void OnCountModeChange();
    void OnOutputGridLines();
    void OnAlignmentPoint();
    void WriteFields();
    void CountAndShow();
    void CloseForMissingArea();
    DECLARE_MESSAGE_MAP()

private:
    CGridLayoutValues m_Parent;
};

class CLabelingOrderDlg : public CDialog
{
public:
    CLabelingOrderDlg(int cellShape, CWnd* parent = nullptr);
    ~CLabelingOrderDlg() override;
    CString m_strPrefix;
    int m_nStartX = 1;
    int m_nStartY = 1;
    int m_bAddToExisting = 0;
    int m_labelOrder = 0;
    int m_cellShape;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnOrderClicked();
    void OnPrefixChange();
    void ShowStartY();
    // Draws the pictures of the three orders into their controls.
    void ShowPictures();
    DECLARE_MESSAGE_MAP()

private:
    // The pictures of the Sequential, Linear and Row, Column orders, owned by the dialog.
    HBITMAP m_hPictures[3] = {};
};

class CGridLayoutDlg : public CStackDialog
{
public:
    explicit CGridLayoutDlg(CWnd* parent = nullptr);
    ~CGridLayoutDlg() override;

    std::vector<CGridRule*> m_Rules;
    CGridLayoutValues m_Values;
    CListCtrl m_RuleList;
    // The framed icon of the cell shape beside its name.
    CIconStatic m_TypeIcon;
    CString m_strWidth, m_strType, m_strUnits, m_strHeight, m_strAngle;

    void UpdateGridParameters();
    void FillRuleList();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnRemoveSelected();
    void OnAddWaypointType();
    void OnGenerateGrid();
    void OnChangeSettings();
    void SaveRulesFile();
    void LoadRulesFile();
    void OnOutputGridlines();
    void OnRuleListClick(NMHDR* nm, LRESULT* result);
    void OnRuleListDoubleClick(NMHDR* nm, LRESULT* result);
    int RowAtMessagePoint(NMHDR* nm);
    bool ChooseNewWaypointFile(CString& path);
    bool ChooseExistingWaypointFile(CString& path);
    void SaveSetup();
    void SetupImageList();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CImageList> m_pImageList;
    // The icon of the cell shape shown by m_TypeIcon, owned by the dialog.
    HICON m_hShapeIcon = nullptr;
};
