/*
 * Lets the user choose features by moving them between an "available" and a "selected" list. Both
 * lists read one byte array indexed by feature id, where nonzero means selected, and each shows
 * the features whose state matches its m_ShowSelected. The buttons change the bytes directly and
 * then refill both lists. The lists keep only pointers to the document's records and supply text
 * and images when the control asks for them. The document, the array and its size must be set
 * before the dialog initialises.
 */
#include "export/CSelectFeaturesDlg.h"

#include "export/ExportShell.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <new>

BEGIN_MESSAGE_MAP(CSortListCtrl, CReportListCtrl)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CSortListCtrl::OnColumnClick)
ON_NOTIFY_REFLECT(LVN_GETDISPINFO, &CSortListCtrl::OnGetDispInfo)
END_MESSAGE_MAP()

CSortListCtrl::CSortListCtrl() = default;

// Needs the list's window to exist and m_pDoc, m_pSelection, m_nSelectionSize and m_ShowSelected
// to be set, because it ends by filling the list.
void CSortListCtrl::Init()
{
    m_ImageList.Create(16, 16, ILC_COLOR | ILC_MASK, 4, 1);
    // The order sets the image indices that OnGetDispInfo returns: kind 2 shows image 1, kind 3
    // image 2 and other kinds image 0.
    for (UINT id : {IDB_KIND_POINT, IDB_KIND_LINE, IDB_KIND_AREA, IDB_KIND_SPARE})
    {
        CBitmap bitmap;
        // The local CBitmap owns the attached handle and deletes it at the end of each pass; the
        // image list keeps its own copy of the picture.
        bitmap.Attach(ExportCopyBitmap(id, RGB(255, 0, 255)));
        m_ImageList.Add(&bitmap, RGB(255, 0, 255));
    }
    SetImageList(&m_ImageList, LVSIL_SMALL);
    // The header texts live for the program run.
    static const CString name = LoadResString(IDS_COL_NAME);
    static const CString id = LoadResString(IDS_COL_ID);
    // Both columns fit the half-screen list: short names and ids up to five digits show whole;
    // longer names end in "...".
    InsertColumn(0, name, LVCFMT_LEFT, 68);
    InsertColumn(1, id, LVCFMT_LEFT, 46);
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    try
    {
        FillList();
    }
    catch (const std::bad_alloc&)
    {
        ShowMessage(LoadResString(IDS_LOW_MEMORY_LIST), 0);
    }
}

// Rebuilds the rows from the document in id order, so an earlier sort by name is lost. The rows
// point at the document's own records: refill before a record that is shown here goes away.
void CSortListCtrl::FillList()
{
    CWaitCursor wait;
    m_Items.clear();
    SetRedraw(FALSE);
    DeleteAllItems();
    COrvaFieldDoc* doc = m_pDoc;
    if (doc)
    {
        m_Items.reserve(doc->m_Features.size());
        const CFeatureId next = doc->GetNextFeatureId();
        // The feature map is ordered by id: walking it visits the ids below the next one in order.
        for (const auto& [id, feature] : doc->m_Features)
        {
            if (id >= next)
                break;
            // An id beyond the array counts as not selected, as does every id when there is no
            // array. With a size of 10, feature 12 is listed as available, and OnAdd leaves it
            // there.
            const bool selected =
                m_pSelection && id.Value() < m_nSelectionSize && m_pSelection[id.Value()] != 0;
            if (selected == (m_ShowSelected != 0))
                m_Items.push_back(feature);
        }
    }
    // Only the row count is given to the control; contents come later through OnGetDispInfo, so
    // m_Items must be complete by now.
    SetItemCount(static_cast<int>(m_Items.size()));
    SetRedraw(TRUE);
    Invalidate();
}

// Gives 0 for a row outside the list.
std::uint32_t CSortListCtrl::GetFeatureId(int row) const
{
    return row >= 0 && static_cast<size_t>(row) < m_Items.size()
               ? m_Items[static_cast<size_t>(row)]->GetId().Value()
               : 0;
}

std::vector<std::uint32_t> CSortListCtrl::GetSelectedIds() const
{
    std::vector<std::uint32_t> ids;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
        ids.push_back(GetFeatureId(row));
    return ids;
}

void CSortListCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    const int row = info->item.iItem;
    // The control chooses which rows to ask for, so the index is checked before m_Items is used.
    if (row < 0 || static_cast<size_t>(row) >= m_Items.size())
        return;
    const CUdfFeatureRecord* f = m_Items[static_cast<size_t>(row)];
    if (info->item.mask & LVIF_TEXT)
    {
        CString text;
        if (info->item.iSubItem == 0)
            text = f->m_strName;
        else if (info->item.iSubItem == 1)
            text.Format(L"%d", static_cast<int>(f->GetId().Value()));
        else
            return;
        if (info->item.pszText && info->item.cchTextMax > 0)
        {
            // Leaves room for the closing zero: with a buffer of 4, "Road" is copied as "Roa".
            const int n = std::min(text.GetLength(), info->item.cchTextMax - 1);
            wmemcpy(info->item.pszText, text.GetString(), static_cast<size_t>(n));
            info->item.pszText[n] = 0;
        }
    }
    else if ((info->item.mask & LVIF_IMAGE) && info->item.iSubItem == 0)
        info->item.iImage = f->m_nKind == 2 ? 1 : f->m_nKind == 3 ? 2 : 0;
}

// Sorts by name without regard to case (column 0) or by id (column 1). One direction flag serves
// both columns and flips after each sort, so a click on the other column continues the
// alternation.
void CSortListCtrl::SortByColumn(int column)
{
    if (column != 0 && column != 1)
        return;
    CWaitCursor wait;
    try
    {
        // The sort works on a copy, and the selected records are noted first: the control keeps
        // its selection by row number, which says nothing about the feature once the rows have
        // moved.
        std::vector<CUdfFeatureRecord*> work = m_Items;
        std::vector<CUdfFeatureRecord*> selected;
        for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED))
            selected.push_back(m_Items[static_cast<size_t>(row)]);
        if (column == 0)
            std::sort(work.begin(), work.end(),
                      [](const CUdfFeatureRecord* a, const CUdfFeatureRecord* b)
                      { return a->m_strName.CompareNoCase(b->m_strName) < 0; });
        else
            std::sort(work.begin(), work.end(),
                      [](const CUdfFeatureRecord* a, const CUdfFeatureRecord* b)
                      { return a->GetId() < b->GetId(); });
        // The copy is always sorted upwards; the downward order is the same result read from the
        // end.
        if (m_SortAscending)
            m_Items = work;
        else
            m_Items.assign(work.rbegin(), work.rend());
        m_SortAscending = !m_SortAscending;
        // Old highlights are cleared from the rows before the noted records are found again at
        // their new places; otherwise features that moved into those rows would appear selected.
        for (int row = 0; row < static_cast<int>(m_Items.size()); ++row)
            SetItemState(row, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (CUdfFeatureRecord* f : selected)
        {
            const auto it = std::find(m_Items.begin(), m_Items.end(), f);
            if (it != m_Items.end())
                SetItemState(static_cast<int>(it - m_Items.begin()), LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    catch (const std::bad_alloc&)
    {
        ShowMessage(LoadResString(IDS_LOW_MEMORY_SORT), 0);
    }
    // The number of rows has not changed, so the control must be told to ask for their contents
    // again.
    Invalidate();
}

void CSortListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    *pResult = 0;
}

BEGIN_MESSAGE_MAP(CSelectFeaturesDlg, CStackDialog)
ON_BN_CLICKED(IDC_SF_ADD, &CSelectFeaturesDlg::OnAdd)
ON_BN_CLICKED(IDC_SF_REMOVE, &CSelectFeaturesDlg::OnRemove)
ON_BN_CLICKED(IDC_SF_ADD_ALL, &CSelectFeaturesDlg::OnAddAll)
ON_BN_CLICKED(IDC_SF_REMOVE_ALL, &CSelectFeaturesDlg::OnRemoveAll)
END_MESSAGE_MAP()

CSelectFeaturesDlg::CSelectFeaturesDlg(CWnd* pParent, COrvaFieldDoc* doc)
    : CStackDialog(IDD_SELECT_FEATURES, pParent), m_pDoc(doc)
{
    // Done at construction, ahead of the dialog's window and of the bitmaps and strings that Init
    // loads.
    EnsureExportResources();
}

void CSelectFeaturesDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SF_SELECTED, m_SelectedList);
    DDX_Control(pDX, IDC_SF_AVAILABLE, m_AvailableList);
}

BOOL CSelectFeaturesDlg::OnInitDialog()
{
    // The base call comes first because the list members must be attached to their controls,
    // through DoDataExchange, before Init uses them.
    CStackDialog::OnInitDialog();
    m_AvailableList.m_pDoc = m_pDoc;
    m_SelectedList.m_pDoc = m_pDoc;
    m_AvailableList.m_ShowSelected = 0;
    m_AvailableList.m_pSelection = m_pSelection;
    m_AvailableList.m_nSelectionSize = m_nSelectionSize;
    m_AvailableList.Init();
    m_SelectedList.m_ShowSelected = 1;
    m_SelectedList.m_pSelection = m_pSelection;
    m_SelectedList.m_nSelectionSize = m_nSelectionSize;
    m_SelectedList.Init();
    return TRUE;
}

// Both lists are rebuilt because a feature that leaves one has to appear in the other.
void CSelectFeaturesDlg::Refill()
{
    m_AvailableList.FillList();
    m_SelectedList.FillList();
}

// Only the bytes change inside the loop. The ids were collected beforehand and the rows stay put
// until Refill, so the highlighted rows cannot shift midway.
void CSelectFeaturesDlg::OnAdd()
{
    for (std::uint32_t id : m_AvailableList.GetSelectedIds())
        if (id < m_nSelectionSize)
            m_pSelection[id] = 1;
    Refill();
}

void CSelectFeaturesDlg::OnRemove()
{
    for (std::uint32_t id : m_SelectedList.GetSelectedIds())
        if (id < m_nSelectionSize)
            m_pSelection[id] = 0;
    Refill();
}

// Sets every byte, including those of ids that have no feature: with a size of 10 and only
// features 3 and 7, ten bytes become 1. The number of set bytes is therefore not a count of
// features.
void CSelectFeaturesDlg::OnAddAll()
{
    if (m_pSelection)
        std::fill(m_pSelection, m_pSelection + m_nSelectionSize, BYTE(1));
    Refill();
}

// Clears the bytes but keeps the array and its size, so features can be added again afterwards.
void CSelectFeaturesDlg::OnRemoveAll()
{
    if (m_pSelection)
        std::fill(m_pSelection, m_pSelection + m_nSelectionSize, BYTE(0));
    Refill();
}
