// DGPS pages of the GPS dialog: the two-button page of the SiRF and Holux receivers (2114) and
// the WAAS information page (2086), which reads the PRN and bit error rate from the receiver's
// "$RD1" and "$WAAS1" status messages.
#pragma once

#include "devices/GpsDlg.h"

// The WAAS page's fields of a status message: "$RD1" gives the bit error rate (field 6) and the
// PRN (field 12), "$WAAS1" the PRN (field 2), fields counted from 1 at the message's name. A
// field that is missing stops the reading and leaves what it would have set. False for any other
// message.
bool ParseWaasStatus(const CString& message, CString& prn, CString& bitErrorRate);

class CDgpsSwitchPage : public CSettingsPage
{
public:
    explicit CDgpsSwitchPage(CGPSEngine& engine);

protected:
    void OnNoDgps();
    void OnWaas();
    CGPSEngine& m_engine;
    DECLARE_MESSAGE_MAP()
};

class CWaasInfoPage : public CGpsPage
{
public:
    explicit CWaasInfoPage(CGPSEngine& engine);
    CString m_strPrn{L".."};
    CString m_strBitErrorRate{L".."};

protected:
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnDestroy();
    void Show();
    DECLARE_MESSAGE_MAP()
};
