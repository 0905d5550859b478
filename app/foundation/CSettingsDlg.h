// The short "Settings" dialog with the "General" (display units) and "Zone" (zone file) pages,
// for operations that need only those settings. Every page is validated on OK; a failing page
// comes to the front and nothing is saved. While the dialog is open the application's modal-UI
// flag is set; it is restored to the value found when the window goes away.
//
// The two pages are the application shell's page classes; the shell installs a factory for
// them (SetSettingsPageFactory) and the hook that tells the open document about hint 11.
#pragma once

#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

#include <functional>
#include <memory>

// A page of the container: a settings page that can store its values.
class CSettingsContainerPage : public CSettingsPage
{
public:
    using CSettingsPage::CSettingsPage;
    // Stores the page's values as the program's settings.
    virtual void SaveSettings() = 0;
    // Whether the project must be updated after the save (the zone page's answer).
    virtual bool IsUpdateNeeded() const { return false; }
};

struct CSettingsPageFactory
{
    std::function<std::unique_ptr<CSettingsContainerPage>(CWnd* pParent)> createGeneralPage;
    std::function<std::unique_ptr<CSettingsContainerPage>(CWnd* pParent)> createZonePage;
    // Delivers update hint 11 with the update-needed flag; false when no document is open.
    std::function<bool(bool updateNeeded)> notifyDocument;
};
void SetSettingsPageFactory(const CSettingsPageFactory& factory);
// The factory in use (empty members until the program sets them).
CSettingsPageFactory& SettingsPageFactory();

class CSettingsDlg : public CStackDialog
{
public:
    explicit CSettingsDlg(CWnd* pParent);
    ~CSettingsDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CSettingsTabCtrl m_Tab;
    std::unique_ptr<CSettingsContainerPage> m_GeneralPage;
    std::unique_ptr<CSettingsContainerPage> m_ZonePage;
    bool m_bSavedModalUi = false;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
