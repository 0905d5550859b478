// The program's owner-drawn report list: rows drawn with an image in the first column (or in
// every column with LVS_EX_SUBITEMIMAGES), cell texts padded by two blanks and shortened with
// "..." to their column, optional per-cell colours, and the whole list greyed when disabled. Its
// header draws titles in Tahoma with an optional image per column. The list window must be in
// report view with LVS_OWNERDRAWFIXED (the templates give it). CCheckListCtrl is a one-column
// list with a check box image per row (image 0/1 and item data 0/1).
#pragma once

#include "ui/Gdi.h"
#include "ui/ListCtrl.h"

#include <map>

class CReportHeaderCtrl : public CHeaderCtrl
{
    DECLARE_DYNAMIC(CReportHeaderCtrl)
public:
    CReportHeaderCtrl();
    CImageList* SetImageList(CImageList* pImageList);
    void SetColumnImage(int nColumn, int nImage);
    int GetColumnImage(int nColumn) const;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

    CImageList* m_pImageList = nullptr;
    std::map<int, int> m_ColumnImages;
    CFont m_Font;
};

class CReportListCtrl : public CListCtrl
{
    DECLARE_DYNAMIC(CReportListCtrl)
public:
    CReportListCtrl();
    ~CReportListCtrl() override;

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    // A cell's own background colour; only classes that set m_bCustomCellColors override it.
    virtual BOOL GetCellColor(int nRow, int nColumn, COLORREF& colour);

    // Sets every column to the width of its title and its widest cell.
    void AutoSizeColumns();
    // The header, subclassed as m_Header once the list has made it.
    CReportHeaderCtrl& GetReportHeader();
    void DeselectAll();

    CImageList m_ImageList;
    CReportHeaderCtrl m_Header;
    bool m_bCustomCellColors = false;
};

class CCheckListCtrl : public CReportListCtrl
{
    DECLARE_DYNAMIC(CCheckListCtrl)
public:
    // Creates the check images and the single column; call once the window exists.
    void Init();
    BOOL SetCheck(int nRow, BOOL bChecked);
    // Whether the row is checked; its text in text.
    BOOL GetItem(int nRow, CString& text) const;
    BOOL ToggleCheck(int nRow);

private:
    void Recreate(int nRow, BOOL bChecked);
};
