/*
 * Hosts one attribute page as a child window inside the dialog. OnInitDialog picks the page class
 * from the kind of the definition and centres it in the placeholder area; OnOK lets the page
 * validate and only then copies its definition over the caller's. The dialog owns the page, but
 * not the definition, feature or units.
 */
#include "attributes/CEditAttributeDlg.h"

#include "attributes/CMenuAttributePage.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/AttributePagesRes.h"

#include "ui/MessageBox.h"

CEditAttributeDlg::CEditAttributeDlg(CAttributeDef* definition, CFeatureType* feature,
                                     std::vector<CString>* units, CWnd* parent)
    : CStackDialog(IDD_EDIT_ATTRIBUTE, parent), m_pDefinition(definition), m_pFeature(feature),
      m_pUnits(units)
{
    RegisterAttributePagesResources();
}

CEditAttributeDlg::~CEditAttributeDlg()
{
    delete m_pPage;
}

BOOL CEditAttributeDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    delete m_pPage;
    m_pPage = nullptr;
    // A null definition counts as kind 0. Without a matching page the dialog opens empty and OnOK
    // does nothing.
    switch (m_pDefinition ? m_pDefinition->m_nKind : 0U)
    {
    case ATTR_KIND_TEXT:
        m_pPage = new CTextAttributePage(true, m_pFeature, this);
        break;
    case ATTR_KIND_NUMBER:
        m_pPage = new CNumericAttributePage(true, m_pFeature, m_pUnits, this);
        break;
    case ATTR_KIND_MENU:
        m_pPage = new CMenuAttributePage(true, m_pFeature, this);
        break;
    case ATTR_KIND_DATE:
        m_pPage = new CDateAttributePage(true, m_pFeature, this);
        break;
    default:
        return TRUE;
    }
    m_nPageTemplate = m_pPage->GetTemplateId();
    m_pPage->SetDefinition(m_pDefinition);
    CWnd* area = GetDlgItem(IDC_PAGE_AREA);
    if (!m_pPage->Create(m_nPageTemplate, this))
        return TRUE;
    if (area)
    {
        RECT rcArea{}, rcPage{};
        area->GetWindowRect(&rcArea);
        ScreenToClient(&rcArea);
        m_pPage->GetWindowRect(&rcPage);
        const int width = rcPage.right - rcPage.left, height = rcPage.bottom - rcPage.top;
        const int left = rcArea.left + (rcArea.right - rcArea.left - width) / 2;
        const int top = rcArea.top + (rcArea.bottom - rcArea.top - height) / 2;
        m_pPage->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The placeholder only supplies the position; it is hidden and sent to the bottom so that
        // it does not cover the page.
        area->ShowWindow(SW_HIDE);
        area->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    m_pPage->ShowWindow(SW_SHOW);
    // FALSE keeps the dialog manager from setting the default focus.
    return FALSE;
}

void CEditAttributeDlg::OnOK()
{
    // The window is tested too, because the page object remains when its Create fails.
    if (!m_pPage || !m_pPage->m_hWnd)
        return;
    if (!m_pPage->Accept())
        return;
    m_pDefinition->CopyFrom(m_pPage->GetDefinition());
    EndDialog(IDOK);
}

void CEditAttributeDlg::OnCancel()
{
    if (m_pPage && m_pPage->IsModified() &&
        ShowMessage(LoadResString(IDS_ATTR_CLOSE_UNAPPLIED), MB_YESNO) != IDYES)
        return;
    EndDialog(IDCANCEL);
}
