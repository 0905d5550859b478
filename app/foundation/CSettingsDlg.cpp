/*
 * Shows up to two settings pages in a tab control and stores them together on OK. The constructor
 * gets the pages from the process-wide factory, OnInitDialog lends them to the tab control, and
 * OnOK saves them before it calls the factory's notify hook. The factory is read again at that
 * point, so the hook must still be valid then.
 */
#include "foundation/CSettingsDlg.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/MsgMap.h"
#include "ui/WinApp.h"

CSettingsPageFactory& SettingsPageFactory()
{
    static CSettingsPageFactory factory;
    return factory;
}

void SetSettingsPageFactory(const CSettingsPageFactory& factory)
{
    SettingsPageFactory() = factory;
}

BEGIN_MESSAGE_MAP(CSettingsDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CSettingsDlg::CSettingsDlg(CWnd* pParent) : CStackDialog(IDD_SETTINGS, pParent)
{
    SetOkOnly();
    // An unset creator leaves its page pointer null, and the later steps skip that page.
    if (SettingsPageFactory().createGeneralPage)
        m_GeneralPage = SettingsPageFactory().createGeneralPage(this);
    if (SettingsPageFactory().createZonePage)
        m_ZonePage = SettingsPageFactory().createZonePage(this);
}

CSettingsDlg::~CSettingsDlg()
{
    m_ZonePage.reset();
    m_GeneralPage.reset();
}

BOOL CSettingsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // Read before the flag is set, so a dialog opened while it is already true leaves it true on
    // closing.
    m_bSavedModalUi = GetModalUIFlag();
    SetModalUIFlag(true);
    {
        CWaitCursor wait;
        UpdateData(FALSE); // attaches the tab control
        m_Tab.SetValidateMode(2);
        CString title;
        if (m_GeneralPage)
        {
            title.LoadString(IDS_PAGE_GENERAL);
            m_Tab.AddPage(title, m_GeneralPage.get(), IDD_SETTINGS_GENERAL_PAGE);
        }
        if (m_ZonePage)
        {
            title.LoadString(IDS_PAGE_ZONE);
            m_Tab.AddPage(title, m_ZonePage.get(), IDD_SETTINGS_ZONE_PAGE);
        }
    }
    UpdateData(FALSE);
    if (m_CommandBar.m_hWnd)
    {
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_SETTINGS_TABS, m_Tab);
}

void CSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    {
        CWaitCursor wait;
        if (m_GeneralPage)
            m_GeneralPage->SaveSettings();
        if (m_ZonePage)
            m_ZonePage->SaveSettings();
        // Comes after both saves, so the hook finds the new values stored; without a zone page it
        // receives false.
        if (SettingsPageFactory().notifyDocument)
            SettingsPageFactory().notifyDocument(m_ZonePage && m_ZonePage->IsUpdateNeeded());
    }
    CStackDialog::OnOK();
}

void CSettingsDlg::OnDestroy()
{
    // The base takes the dialog off the stack and may activate the window below, all while the
    // flag is still set.
    CStackDialog::OnDestroy();
    SetModalUIFlag(m_bSavedModalUi);
}
