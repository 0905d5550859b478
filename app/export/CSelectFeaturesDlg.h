// The Select Features dialog: two owner-data lists of the document's features, those not selected
// on the left and the selected ones on the right, with buttons that move features between them.
// Every move is written into the caller's selection flags at once. The lists sort on a click on
// a column header (name without regard to case, or id), alternating the direction.
#pragma once

#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include <vector>

class CUdfFeatureRecord;
class COrvaFieldDoc;

class CSortListCtrl : public CReportListCtrl
{
public:
    CSortListCtrl();
    void Init();
    virtual void FillList();
    std::uint32_t GetFeatureId(int row) const;
    // The ids of the selected rows, in row order.
    std::vector<std::uint32_t> GetSelectedIds() const;
    void SortByColumn(int column);

    // The project whose features are listed (none: an empty list).
    COrvaFieldDoc* m_pDoc = nullptr;
    BYTE m_ShowSelected = 0;
    BYTE* m_pSelection = nullptr;
    size_t m_nSelectionSize = 0;
    std::vector<CUdfFeatureRecord*> m_Items;
    BYTE m_SortAscending = 1;

protected:
    void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CSelectFeaturesDlg : public CStackDialog
{
public:
    // The features listed are those of the document (the open project's).
    CSelectFeaturesDlg(CWnd* pParent, COrvaFieldDoc* doc);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    BYTE* m_pSelection = nullptr;
    size_t m_nSelectionSize = 0;
    CSortListCtrl m_SelectedList;
    CSortListCtrl m_AvailableList;

protected:
    COrvaFieldDoc* m_pDoc;
    void OnAdd();
    void OnRemove();
    void OnAddAll();
    void OnRemoveAll();
    void Refill();
    DECLARE_MESSAGE_MAP()
};
