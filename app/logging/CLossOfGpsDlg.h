// The modeless questions of interval logging: "Unstable Signal (Loss of GPS)" when the fix is lost
// (Continue keeps logging whenever the signal is valid, Stop stops logging) and the same caption
// over the DOP question (Continue moves on without logging, Wait stops logging).
#pragma once

#include "foundation/CStackDialog.h"

class CLogByIntervalDlg;

class CLossOfGpsDlg : public CStackDialog
{
public:
    explicit CLossOfGpsDlg(UINT templateId = 0);
    // Creates and shows the modeless window; false when it cannot be created.
    bool Show(CWnd* parent);
    // Closes a pending question while it is the top dialog.
    void Close();

    bool m_bShown = false;
    CLogByIntervalDlg* m_pOwner = nullptr;
    bool m_bCreated = false;

protected:
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy();
    void PostNcDestroy() override {}
    UINT m_nTemplate;
    DECLARE_MESSAGE_MAP()
};

class CUnstableSignalDlg : public CLossOfGpsDlg
{
public:
    CUnstableSignalDlg();
};
