/*
 * Runs a forward-only sequence of child dialogs inside one parent dialog. Initialisation has the
 * derived class fill m_Steps through AddPages, measures the frame, then shows the step in m_nStep.
 * Next validates the current page before ShowStep builds the following one and destroys the old
 * window; Finish validates the last page and closes with IDOK.
 */
#include "foundation/CWizardSheet.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"

BEGIN_MESSAGE_MAP(CWizardSheet, CStackDialog)
ON_BN_CLICKED(IDC_WIZARD_NEXT, &CWizardSheet::OnNextCommand)
ON_BN_CLICKED(IDC_WIZARD_FINISH, &CWizardSheet::OnFinishCommand)
END_MESSAGE_MAP()

CWizardSheet::CWizardSheet(UINT nIDTemplate, CWnd* pParent) : CStackDialog(nIDTemplate, pParent) {}

CWizardSheet::~CWizardSheet()
{
    // The entry does not delete its page, so both are deleted here; pages must therefore be
    // allocated with new.
    while (!m_Steps.empty())
    {
        CWizardPageEntry* entry = m_Steps.front();
        m_Steps.erase(m_Steps.begin());
        delete entry->m_pPage;
        delete entry;
    }
}

void CWizardSheet::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_WIZARD_FINISH, m_FinishButton);
    DDX_Control(pDX, IDC_WIZARD_NEXT, m_NextButton);
    DDX_Control(pDX, IDC_WIZARD_FRAME, m_PageFrame);
}

BOOL CWizardSheet::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    AddPages();
    // The frame only marks the page area, so it is measured and hidden. m_rcPage must be set, in
    // client coordinates, before ShowStep centres a page in it.
    RECT rc{};
    m_PageFrame.GetWindowRect(&rc);
    m_PageFrame.ShowWindow(SW_HIDE);
    ScreenToClient(&rc);
    m_rcPage = rc;
    ShowStep(m_nStep);
    m_NextButton.ShowWindow(SW_SHOW);
    m_NextButton.EnableWindow(TRUE);
    m_FinishButton.ShowWindow(SW_HIDE);
    if (m_CommandBar.m_hWnd)
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // FALSE, the result when there are steps, tells the dialog manager not to set the default
    // focus.
    return m_Steps.empty();
}

BOOL CWizardSheet::ShowStep(int nStep)
{
    if (m_Steps.empty() || nStep < 0 || nStep >= static_cast<int>(m_Steps.size()))
        return m_Steps.empty() ? FALSE : TRUE;
    CWizardPageEntry* entry = m_Steps[static_cast<size_t>(nStep)];
    if (entry->m_pPage && entry->m_pPage->Create(entry->m_nTemplateId, this))
    {
        RECT page{};
        entry->m_pPage->GetWindowRect(&page);
        ScreenToClient(&page);
        // Centres the page at its own size: in a frame 240 wide starting at 0, a page 200 wide
        // gets x = 20. A larger page overhangs both sides equally.
        const int width = page.right - page.left, height = page.bottom - page.top;
        const int x = m_rcPage.left + (m_rcPage.right - m_rcPage.left - width) / 2;
        const int y = m_rcPage.top + (m_rcPage.bottom - m_rcPage.top - height) / 2;
        entry->m_pPage->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        entry->m_pPage->ShowWindow(SW_SHOW);
    }
    m_PageFrame.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (nStep > 0)
    {
        // Only the window goes; the page object stays in m_Steps with its saved values.
        CDialog* previous = m_Steps[static_cast<size_t>(nStep - 1)]->m_pPage;
        if (previous && previous->m_hWnd)
            previous->DestroyWindow();
    }
    if (m_CommandBar.m_hWnd)
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return TRUE;
}

void CWizardSheet::Next()
{
    const int last = static_cast<int>(m_Steps.size()) - 1;
    if (m_nStep < last)
    {
        // A failed UpdateData leaves the step and the buttons as they were. A page without a
        // window has no controls to read and is passed over.
        CDialog* page = m_Steps[static_cast<size_t>(m_nStep)]->m_pPage;
        if (page && page->m_hWnd && !page->UpdateData(TRUE))
            return;
        ++m_nStep;
        ShowStep(m_nStep);
    }
    m_NextButton.ShowWindow(m_nStep < last ? SW_SHOW : SW_HIDE);
    m_FinishButton.ShowWindow(m_nStep == last ? SW_SHOW : SW_HIDE);
}

void CWizardSheet::Finish()
{
    if (!m_Steps.empty())
    {
        CDialog* page = m_Steps.back()->m_pPage;
        if (page && page->m_hWnd && !page->UpdateData(TRUE))
            return;
    }
    EndDialog(IDOK);
}
