/*
 * Collects two positions, a start and an end, from one set of tabbed selection pages. Each button
 * reads the tab that is current at that moment and stores the result with its own flag, so the two
 * points may come from different pages. GetEndPoint hands a point out only once its flag is set.
 */
#include "logging/CSelectLineDlg.h"

#include "foundation/MessageDialogs.h"

#include "res/NavigationRes.h"

BEGIN_MESSAGE_MAP(CLineSelectDlg, CStackDialog)
ON_BN_CLICKED(IDC_LSEL_SET_START, &CLineSelectDlg::OnSetStart)
ON_BN_CLICKED(IDC_LSEL_SET_END, &CLineSelectDlg::OnSetEnd)
END_MESSAGE_MAP()

CLineSelectDlg::CLineSelectDlg(bool point, bool waypoint, bool location, bool map, CWnd* parent)
    : CStackDialog(IDD_SELECT_LINE, parent)
{
    RegisterNavigationResources();
    m_bShown[0] = point;
    m_bShown[1] = waypoint;
    m_bShown[2] = location;
    m_bShown[3] = map;
}

BOOL CLineSelectDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Tabs.SubclassDlgItem(IDC_PSEL_TABS, this);
    m_Tabs.SetValidateMode(0);
    // The page order must match m_bShown (point, waypoint, location, map), since both go into
    // AddSelectionPages; SetPoint builds the same list around the same m_nTab.
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, nullptr, m_nTab, 4};
    AddSelectionPages(m_Tabs, pages, m_bShown, m_nTab, false, -1);
    if (m_bShown[0])
        m_PointPage.ApplySelection();
    if (m_bShown[1])
        m_WaypointPage.ApplySelection();
    if (!m_strTitle.IsEmpty())
        SetWindowText(m_strTitle);
    return TRUE;
}

void CLineSelectDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_PSEL_TABS, m_Tabs);
}

void CLineSelectDlg::SetPoint(bool end)
{
    const CSelectionPages pages{
        &m_PointPage, &m_WaypointPage, &m_LocationPage, &m_MapPage, nullptr, m_nTab, 4};
    CGeoPosition position;
    int page = -1;
    // A failed exchange, or a page with no position below, leaves the stored point and its flag as
    // they were; a later success overwrites them.
    if (!UpdateData(TRUE))
        return;
    if (!pages.Take(m_Tabs.GetCurSel(), position, page))
    {
        ShowMessageId(IDS_NAV_SELECT_POINT, 0);
        return;
    }
    (end ? m_End : m_Start) = position;
    (end ? m_bEndSet : m_bStartSet) = true;
}

void CLineSelectDlg::OnSetStart()
{
    SetPoint(false);
}

void CLineSelectDlg::OnSetEnd()
{
    SetPoint(true);
}

bool CLineSelectDlg::GetEndPoint(int which, CGeoPosition& position) const
{
    if (which == 0 && m_bStartSet)
        position = m_Start;
    else if (which == 1 && m_bEndSet)
        position = m_End;
    else
        return false;
    return true;
}
