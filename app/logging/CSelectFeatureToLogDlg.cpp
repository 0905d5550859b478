/*
 * Lets the user choose what to log next from three tabbed lists and leaves the choice in the
 * document's m_LogTarget. Each page wraps one list, set up by kind, and its ApplySelection turns
 * the selected row into a feature type, a feature or both. OnOK resets the target, records the tab
 * number as its mode and then asks the current page to fill in the rest. SelectFeatureToLog
 * returns only whether a choice was made, so callers read the choice itself from the document.
 */
#include "logging/CSelectFeatureToLogDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"

BEGIN_MESSAGE_MAP(CFeatureListPage, CTabPageDlg)
ON_NOTIFY(NM_DBLCLK, IDC_FEATURE_LIST, &CFeatureListPage::OnListDoubleTap)
END_MESSAGE_MAP()

CFeatureListPage::CFeatureListPage(UINT templateId, int kind) : CTabPageDlg(templateId, nullptr), m_nKind(kind) {}

void CFeatureListPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FEATURE_LIST, m_List);
}

BOOL CFeatureListPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    UpdateData(FALSE);
    m_List.m_nKind = m_nKind;
    m_List.Initialize();
    return TRUE;
}

// The page's parent is the tab control and that control's parent is the dialog, so IDOK goes two
// levels up and a double tap takes the same path as OK.
void CFeatureListPage::OnListDoubleTap(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CWnd* page = this;
    CWnd* dialog = page->GetParent() ? page->GetParent()->GetParent() : nullptr;
    if (dialog)
        dialog->SendMessage(WM_COMMAND, IDOK, 0);
}

CAllFeatureTypesPage::CAllFeatureTypesPage(int kind) : CFeatureListPage(IDD_SELECT_ALL_PAGE, kind) {}

BOOL CAllFeatureTypesPage::OnInitDialog()
{
    // The base call sets up the list, so it must run before a row can be selected by name.
    CFeatureListPage::OnInitDialog();
    if (!m_strPreselect.IsEmpty())
        m_List.SelectFeatureTypeByName(m_strPreselect);
    return TRUE;
}

bool CAllFeatureTypesPage::ApplySelection()
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    CFeatureType* type = m_List.GetSelectedFeatureType();
    if (!doc || !type)
        return false;
    // Only the type is set here; the target's feature stays as Reset left it.
    doc->m_LogTarget.m_pFeatureType = type;
    return true;
}

CRecentFeaturePage::CRecentFeaturePage() : CFeatureListPage(IDD_SELECT_RECENT_PAGE, FLK_RECENT_FEATURES) {}

bool CRecentFeaturePage::ApplySelection()
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    CUdfFeatureRecord* feature = m_List.GetSelectedFeature();
    if (!doc || !feature)
        return false;
    doc->m_LogTarget.m_pFeature = feature;
    CFeatureType* type = nullptr;
    // The type is found by the feature's name; without one the selection is refused and the dialog
    // stays open.
    if (!GetProjectApp().m_Features.Lookup(feature->m_strName, type) || !type)
    {
        CString text;
        text.Format(LoggingString(IDS_FEATURE_CODE_NOT_FOUND), feature->m_strName.GetString());
        ShowMessage(text);
        return false;
    }
    doc->m_LogTarget.m_pFeatureType = type;
    return true;
}

CInProgressFeaturePage::CInProgressFeaturePage() : CFeatureListPage(IDD_SELECT_IN_PROGRESS_PAGE, FLK_IN_PROGRESS) {}

bool CInProgressFeaturePage::ApplySelection()
{
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    m_pSelected = m_List.GetSelectedFeature();
    if (!doc || !m_pSelected)
        return false;
    doc->m_LogTarget.m_pFeature = m_pSelected;
    CFeatureType* type = nullptr;
    // Unlike on the recent page, a missing type does not refuse the selection: the feature alone
    // is enough.
    if (GetProjectApp().m_Features.Lookup(m_pSelected->m_strName, type))
        doc->m_LogTarget.m_pFeatureType = type;
    return true;
}

CSelectFeatureToLogDlg::CSelectFeatureToLogDlg(int allKind, CWnd* parent)
    : CStackDialog(IDD_SELECT_FEATURE, parent), m_AllPage(allKind)
{
    RegisterLoggingResources();
}

void CSelectFeatureToLogDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_SELECT_TABS, m_TabCtrl);
}

BOOL CSelectFeatureToLogDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_TabCtrl.SetValidateMode(1);
    UpdateData(FALSE);
    // The order of these calls fixes tab numbers 0, 1 and 2, which OnOK uses as page index and as
    // mode.
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_ALL), &m_AllPage, IDD_SELECT_ALL_PAGE);
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_RECENT), &m_RecentPage, IDD_SELECT_RECENT_PAGE);
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_IN_PROGRESS), &m_InProgressPage, IDD_SELECT_IN_PROGRESS_PAGE);
    int tab = 0;
    if (COrvaFieldDoc* doc = LoggingApp().GetDoc(); doc && !doc->m_RecentFeatures.empty())
    {
        const CUdfFeatureRecord* recent = doc->m_RecentFeatures.front();
        // A recent point opens tab 1; a recent feature of another kind opens tab 2 while features
        // are open, otherwise tab 1. With no recent features tab 0 stays.
        tab = (recent && recent->m_nKind == UDF_KIND_POINT) || doc->m_OpenFeatures.empty() ? 1 : 2;
    }
    m_TabCtrl.SelectPage(tab);
    return TRUE;
}

void CSelectFeatureToLogDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    if (!doc)
        return;
    const int tab = m_TabCtrl.GetCurSel();
    // Clears the earlier choice first, since a page may set only part of the target.
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_nMode = tab;
    CFeatureListPage* pages[] = {&m_AllPage, &m_RecentPage, &m_InProgressPage};
    // The range test comes first because GetCurSel gives -1 when no tab is selected.
    if (tab < 0 || tab > 2 || !pages[tab]->ApplySelection())
    {
        ShowMessage(LoggingString(IDS_SELECT_FEATURE));
        return;
    }
    EndDialog(IDOK);
}

bool SelectFeatureToLog()
{
    CSelectFeatureToLogDlg dlg;
    return dlg.DoModal() == IDOK;
}
