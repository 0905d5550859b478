/*
 * Runs a two-step wizard that defines a new attribute: a general page, then one page chosen by the
 * attribute's kind. Every page is created up front, and m_Definition carries the data between
 * them: Next copies the general page's result into it and hands it to the kind page, and Finish
 * copies that page's result back before the dialog ends with OK.
 */
#include "attributes/CAddAttributeSheet.h"

#include "attributes/CMenuAttributePage.h"
#include "res/AttributePagesRes.h"

namespace
{
// These values index m_Steps, so AddPages must push its pages in this same order; the unchecked
// casts in OnNext rely on it too.
enum Step
{
    StepGeneral,
    StepText,
    StepNumber,
    StepMenu,
    StepDate
};
} // namespace

CAddAttributeSheet::CAddAttributeSheet(CFeatureType* feature, std::vector<CString>* units, CWnd* parent)
    : CWizardSheet(IDD_ADD_ATTRIBUTE, parent), m_pFeature(feature), m_pUnits(units)
{
    RegisterAttributePagesResources();
}

void CAddAttributeSheet::AddPages()
{
    auto* general = new CAttributeGeneralPage(m_pFeature, this);
    general->SetDefinition(&m_Definition);
    m_Steps.push_back(new CWizardPageEntry(general, IDD_ATTRIBUTE_GENERAL_PAGE));
    m_Steps.push_back(
        new CWizardPageEntry(new CTextAttributePage(false, m_pFeature, this), IDD_TEXT_ATTRIBUTE_PAGE));
    m_Steps.push_back(new CWizardPageEntry(new CNumericAttributePage(false, m_pFeature, m_pUnits, this),
                                           IDD_NUMBER_ATTRIBUTE_PAGE));
    m_Steps.push_back(
        new CWizardPageEntry(new CMenuAttributePage(false, m_pFeature, this), IDD_MENU_ATTRIBUTE_PAGE));
    m_Steps.push_back(
        new CWizardPageEntry(new CDateAttributePage(false, m_pFeature, this), IDD_DATE_ATTRIBUTE_PAGE));
}

CDialog* CAddAttributeSheet::GetCurrentPage() const
{
    // Null when the step lies outside the pages, as before AddPages has filled m_Steps.
    if (m_nStep < 0 || m_nStep >= static_cast<int>(m_Steps.size()))
        return nullptr;
    return m_Steps[static_cast<size_t>(m_nStep)]->m_pPage;
}

void CAddAttributeSheet::OnNext()
{
    const int last = static_cast<int>(m_Steps.size()) - 1;
    if (m_nStep != StepGeneral || m_nStep >= last)
        return;
    auto* general = static_cast<CAttributeGeneralPage*>(m_Steps[StepGeneral]->m_pPage);
    // A failed data exchange keeps the wizard on the general page with m_Definition untouched.
    if (general->m_hWnd && !general->UpdateData(TRUE))
        return;
    m_Definition.CopyFrom(general->GetDefinition());
    int step = StepText;
    switch (m_Definition.m_nKind)
    {
    case ATTR_KIND_NUMBER:
        step = StepNumber;
        break;
    case ATTR_KIND_MENU:
        step = StepMenu;
        break;
    case ATTR_KIND_DATE:
        step = StepDate;
        break;
    // Any other kind gets the text page.
    default:
        break;
    }
    // Only the windows go; the page objects stay in m_Steps. For a number attribute step is 2, so
    // pages 0, 1, 3 and 4 lose theirs.
    for (int i = 0; i <= last; ++i)
        if (i != step)
            if (CDialog* page = m_Steps[static_cast<size_t>(i)]->m_pPage; page && page->m_hWnd)
                page->DestroyWindow();
    static_cast<CAttributePage*>(m_Steps[static_cast<size_t>(step)]->m_pPage)->SetDefinition(&m_Definition);
    m_nStep = step;
    ShowStep(step);
    m_NextButton.ShowWindow(SW_HIDE);
    m_FinishButton.ShowWindow(SW_SHOW);
}

void CAddAttributeSheet::OnFinish()
{
    if (m_nStep == StepGeneral)
        return;
    auto* page = static_cast<CAttributePage*>(GetCurrentPage());
    // A page that refuses its input keeps the dialog open.
    if (!page || (page->m_hWnd && !page->Accept()))
        return;
    m_Definition.CopyFrom(page->GetDefinition());
    EndDialog(IDOK);
}
