/*
 * Runs a modeless question window around an object that outlives it: Show creates the window from
 * the stored template, and Close, OnOK and OnCancel all end in DestroyWindow, whose OnDestroy
 * clears m_bCreated.
 */
#include "logging/CLossOfGpsDlg.h"

#include "logging/CLogByIntervalDlg.h"

#include "res/LoggingRes.h"

BEGIN_MESSAGE_MAP(CLossOfGpsDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLossOfGpsDlg::CLossOfGpsDlg(UINT templateId)
    : CStackDialog(templateId ? templateId : IDD_LOSS_OF_GPS, nullptr),
      m_nTemplate(templateId ? templateId : IDD_LOSS_OF_GPS)
{
    RegisterLoggingResources();
    m_bFullScreen = FALSE;
}

bool CLossOfGpsDlg::Show(CWnd* parent)
{
    if (!Create(m_nTemplate, parent))
        return false;
    m_bShown = true;
    m_bCreated = true;
    ShowWindow(SW_SHOW);
    return true;
}

void CLossOfGpsDlg::Close()
{
    // With no window, or with another dialog on top, the call changes nothing and the question
    // stays pending.
    if (!m_bCreated || !CStackDialog::IsTopDialog(this))
        return;
    m_bShown = false;
    DestroyWindow();
}

void CLossOfGpsDlg::OnOK()
{
    DestroyWindow();
}

void CLossOfGpsDlg::OnCancel()
{
    if (m_pOwner)
        m_pOwner->StopLogging();
    DestroyWindow();
    m_bShown = false;
}

void CLossOfGpsDlg::OnDestroy()
{
    m_bCreated = false;
    CStackDialog::OnDestroy();
}

CUnstableSignalDlg::CUnstableSignalDlg() : CLossOfGpsDlg(IDD_UNSTABLE_SIGNAL) {}
