/*
 * Edits a display filter made of a kind mask, a list of feature names and a time range. Three
 * instances of one page class handle points, lines and areas, differing in their control ids and
 * mask bit, while a fourth page handles the time. The pages load from the target when they open,
 * and edits stay in the controls until the dialog's OnOK. That passes one mask and one name list
 * through the pages in turn and then stores them in the target.
 */
#include "basemapui/CDisplayControlsDlg.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "foundation/MessageDialogs.h"

#include "core/Time.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

namespace
{
struct PageIds
{
    UINT templateId;
    int show, list, all, invert;
    uint32_t bit;
};

// Maps a kind to its page template, control ids and mask bit. The bit is not the kind number:
// kinds 1, 2 and 3 have bits 1, 2 and 4. Any kind other than 1 or 2 gets the area set.
PageIds IdsFor(int kind)
{
    switch (kind)
    {
    case 1:
        return {IDD_DC_POINTS, IDC_DC_SHOW_POINTS, IDC_DC_LIST_POINTS, IDC_DC_ALL_POINTS, IDC_DC_INVERT_POINTS, 1};
    case 2:
        return {IDD_DC_LINES, IDC_DC_SHOW_LINES, IDC_DC_LIST_LINES, IDC_DC_ALL_LINES, IDC_DC_INVERT_LINES, 2};
    default:
        return {IDD_DC_AREAS, IDC_DC_SHOW_AREAS, IDC_DC_LIST_AREAS, IDC_DC_ALL_AREAS, IDC_DC_INVERT_AREAS, 4};
    }
}

// Returns false when the time cannot be converted; the callers then leave the date picker as it
// is.
bool ToSystemTime(uint32_t seconds, SYSTEMTIME& st)
{
    return CTime(static_cast<std::time_t>(seconds)).GetAsSystemTime(st) != FALSE;
}

uint32_t FromSystemTime(const SYSTEMTIME& st)
{
    return static_cast<uint32_t>(CTime(st).GetTime());
}
} // namespace

// ---------------------------------------------------------------------------------------------
// A kind's names

CFeatureVisibilityPage::CFeatureVisibilityPage(IDisplayFilterTarget& target, int kind)
    : CTabPageDlg(IdsFor(kind).templateId, nullptr), m_Target(target), m_nKind(kind)
{
    const PageIds ids = IdsFor(kind);
    m_nShowId = ids.show;
    m_nListId = ids.list;
    m_nAllId = ids.all;
    m_nInvertId = ids.invert;
    m_nBit = ids.bit;
}

BOOL CFeatureVisibilityPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_List.SubclassDlgItem(m_nListId, this);
    m_List.Init();
    m_List.DeleteAllItems();
    m_bShow = (m_Target.GetKindMask() & m_nBit) ? 1 : 0;
    for (const auto& [name, kind] : m_Target.GetFeatures())
    {
        if (kind != m_nKind)
            continue;
        // Several features may share a name, so a name already in the list, ignoring case, gets no
        // second row. The rows are the record of names seen, which means each new name is compared
        // with them one by one.
        bool listed = false;
        for (int i = 0; i < m_List.GetItemCount() && !listed; ++i)
            listed = m_List.GetItemText(i, 0).CompareNoCase(name) == 0;
        if (listed)
            continue;
        const bool ticked = m_Target.ContainsName(name);
        const int row = m_List.InsertItem(m_List.GetItemCount(), name, ticked ? 1 : 0);
        m_List.SetItemData(row, ticked ? 1 : 0);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CFeatureVisibilityPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, m_nShowId, m_bShow);
}

// The button ids differ from page to page and are known once the kind is given, so clicks are
// matched against members here instead of in a message map with constant ids.
BOOL CFeatureVisibilityPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
    {
        const int id = LOWORD(wParam);
        if (id == m_nShowId)
        {
            OnShow();
            return TRUE;
        }
        if (id == m_nAllId)
        {
            OnAllVisible();
            return TRUE;
        }
        if (id == m_nInvertId)
        {
            OnInvert();
            return TRUE;
        }
    }
    return CTabPageDlg::OnCommand(wParam, lParam);
}

BOOL CFeatureVisibilityPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The list's id also depends on the kind, so its click is picked out by hand in the same way.
    if (header && static_cast<int>(header->idFrom) == m_nListId && header->code == NM_CLICK)
    {
        OnListClick(const_cast<NMHDR*>(header), pResult);
        return TRUE;
    }
    return CTabPageDlg::OnNotify(wParam, lParam, pResult);
}

void CFeatureVisibilityPage::OnListClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    // A click toggles the tick when it falls within the left 16 pixels or so of a row, where x is
    // at most 16. Further right, or on empty space where the item is -1, nothing changes here.
    if (nm->iItem < 0 || nm->ptAction.x > 16)
        return;
    m_List.ToggleCheck(nm->iItem);
    m_List.SetItemState(nm->iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFeatureVisibilityPage::OnShow()
{
    // The exchange brings the new state of the check box into m_bShow, which the next line depends
    // on.
    UpdateData(TRUE);
    m_List.EnableWindow(m_bShow != 0);
}

void CFeatureVisibilityPage::OnAllVisible()
{
    CString text;
    // GetItem reports whether the row is ticked, so rows that are ticked already are left alone.
    for (int i = 0; i < m_List.GetItemCount(); ++i)
        if (!m_List.GetItem(i, text))
            m_List.SetCheck(i, TRUE);
}

void CFeatureVisibilityPage::OnInvert()
{
    for (int i = 0; i < m_List.GetItemCount(); ++i)
        m_List.ToggleCheck(i);
}

// Sets or clears this page's own bit and appends the ticked names without emptying the list, as
// the three pages share it. With mask 7 and points switched off the mask becomes 7 & ~1 = 6.
// Ticked names are added even when the kind is hidden, so the ticks are not lost.
void CFeatureVisibilityPage::Apply(uint32_t& mask, std::vector<CString>& names)
{
    UpdateData(TRUE);
    mask = m_bShow ? (mask | m_nBit) : (mask & ~m_nBit);
    CString text;
    for (int i = 0; i < m_List.GetItemCount(); ++i)
        if (m_List.GetItem(i, text))
            names.push_back(text);
}

// ---------------------------------------------------------------------------------------------
// Time

BEGIN_MESSAGE_MAP(CDateFilterPage, CTabPageDlg)
ON_BN_CLICKED(IDC_DC_RANGE, &CDateFilterPage::OnRange)
ON_BN_CLICKED(IDC_DC_EARLIEST, &CDateFilterPage::OnEarliest)
ON_BN_CLICKED(IDC_DC_LATEST, &CDateFilterPage::OnLatest)
END_MESSAGE_MAP()

CDateFilterPage::CDateFilterPage(IDisplayFilterTarget& target) : CTabPageDlg(IDD_DC_TIME, nullptr), m_Target(target)
{
}

BOOL CDateFilterPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_From.SubclassDlgItem(IDC_DC_FROM, this);
    m_To.SubclassDlgItem(IDC_DC_TO, this);
    // Bit 32 of the same mask tells whether the time range is in force.
    m_bRange = (m_Target.GetKindMask() & 32) ? 1 : 0;
    for (CDateTimeCtrl* picker : {&m_From, &m_To})
        picker->SetFormat(L"MM/dd/yyyy    hh:mm:ss tt");
    SYSTEMTIME st{};
    if (ToSystemTime(m_Target.GetFromTime(), st))
        m_From.SetTime(&st);
    if (ToSystemTime(m_Target.GetToTime(), st))
        m_To.SetTime(&st);
    EnableRange();
    UpdateData(FALSE);
    return TRUE;
}

void CDateFilterPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_DC_RANGE, m_bRange);
}

// Works from m_bRange, not from the check box, so OnRange has to exchange the data first.
void CDateFilterPage::EnableRange()
{
    for (int id : {IDC_DC_FROM, IDC_DC_TO, IDC_DC_EARLIEST, IDC_DC_LATEST})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_bRange != 0);
}

void CDateFilterPage::OnRange()
{
    UpdateData(TRUE);
    EnableRange();
}

// Moves the picker alone; the target's range changes when Apply runs.
void CDateFilterPage::OnEarliest()
{
    SYSTEMTIME st{};
    if (ToSystemTime(m_Target.GetEarliestTime(), st))
        m_From.SetTime(&st);
}

void CDateFilterPage::OnLatest()
{
    SYSTEMTIME st{};
    if (ToSystemTime(m_Target.GetLatestTime(), st))
        m_To.SetTime(&st);
}

void CDateFilterPage::Apply(uint32_t& mask)
{
    UpdateData(TRUE);
    mask = m_bRange ? (mask | 32u) : (mask & ~32u);
    // With the range off the target keeps its stored times, and the pickers are not read.
    if (!m_bRange)
        return;
    SYSTEMTIME from{}, to{};
    m_From.GetTime(&from);
    m_To.GetTime(&to);
    m_Target.SetTimeRange(FromSystemTime(from), FromSystemTime(to));
}

// ---------------------------------------------------------------------------------------------
// The dialog

BEGIN_MESSAGE_MAP(CDisplayControlsDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDisplayControlsDlg::CDisplayControlsDlg(IDisplayFilterTarget& target, CWnd* pParent)
    : CStackDialog(IDD_DISPLAY_CONTROLS, pParent), m_Points(target, 1), m_Lines(target, 2), m_Areas(target, 3),
      m_Time(target), m_Target(target)
{
    EnsureBasemapUiResources();
}

BOOL CDisplayControlsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The earlier flag is saved before it is overwritten, so that OnDestroy can put back whatever
    // was in force when this dialog opened.
    m_bModalUI = GetModalUIFlag();
    SetModalUIFlag(true);
    CWaitCursor wait;
    m_Tabs.SubclassDlgItem(IDC_DC_TABS, this);
    m_Tabs.SetValidateMode(2);
    m_Tabs.AddPage(L"Point", &m_Points, IDD_DC_POINTS);
    m_Tabs.AddPage(L"Line", &m_Lines, IDD_DC_LINES);
    m_Tabs.AddPage(L"Area", &m_Areas, IDD_DC_AREAS);
    m_Tabs.AddPage(L"Time", &m_Time, IDD_DC_TIME);
    m_Tabs.SelectPage(0);
    UpdateData(FALSE);
    return TRUE;
}

void CDisplayControlsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_DC_TABS, m_Tabs);
}

void CDisplayControlsDlg::OnOK()
{
    // If the exchange fails, the dialog stays open and the target is untouched.
    if (!UpdateData(TRUE))
        return;
    CWaitCursor wait;
    // Starting from the current mask preserves bits that no page handles. From 39, switching off
    // lines and the time range gives 39 - 2 - 32 = 5.
    uint32_t mask = m_Target.GetKindMask();
    std::vector<CString> names;
    m_Points.Apply(mask, names);
    m_Lines.Apply(mask, names);
    m_Areas.Apply(mask, names);
    // The list is in force even when every name is cleared: such a kind then draws nothing.
    m_Target.SetNames(names, true);
    m_Time.Apply(mask);
    // The mask is stored last, so the names and the time range are already in place when bits that
    // rely on them are switched on.
    m_Target.SetKindMask(mask);
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CDisplayControlsDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

// Restoring the flag here rather than in OnOK and OnCancel covers every way the window can be
// closed.
void CDisplayControlsDlg::OnDestroy()
{
    SetModalUIFlag(m_bModalUI);
    CStackDialog::OnDestroy();
}
