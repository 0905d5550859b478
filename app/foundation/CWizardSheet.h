// The base of step-by-step dialogs: one full-screen dialog showing one page (a child dialog) at
// a time in the area of its framed static 1066, with "Next >" (1065) while steps remain and
// "Finish" (1109) on the last. A page is created when its step is reached and validated before
// the wizard moves on; the page of the step left behind loses its window but keeps its object
// (and the values it saved) until the wizard is destroyed. There is no way back.
#pragma once

#include "foundation/CStackDialog.h"

#include <vector>

#define IDC_WIZARD_FINISH 1109
#define IDC_WIZARD_NEXT 1065
#define IDC_WIZARD_FRAME 1066

// One step: the page object (owned by the wizard) and its template id.
class CWizardPageEntry
{
public:
    CWizardPageEntry(CDialog* pPage, UINT nTemplateId) : m_pPage(pPage), m_nTemplateId(nTemplateId) {}
    virtual ~CWizardPageEntry() = default;
    CDialog* m_pPage;
    UINT m_nTemplateId;
};

class CWizardSheet : public CStackDialog
{
public:
    CWizardSheet(UINT nIDTemplate, CWnd* pParent);
    ~CWizardSheet() override;

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter does not close the wizard.
    void OnOK() override {}
    virtual void AddPages() = 0;
    virtual void Next();
    virtual void Finish();
    BOOL ShowStep(int nStep);

    CButton m_FinishButton;
    CButton m_NextButton;
    CStatic m_PageFrame;
    std::vector<CWizardPageEntry*> m_Steps;
    int m_nStep = 0;
    RECT m_rcPage{};

protected:
    void OnNextCommand() { Next(); }
    void OnFinishCommand() { Finish(); }
    DECLARE_MESSAGE_MAP()
};
