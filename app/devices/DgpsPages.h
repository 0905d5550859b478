// DGPS pages of the GPS dialog: the two-button page of the SiRF and Holux receivers (2114), the
// WAAS information page (2086), which reads the PRN and bit error rate from the receiver's
// "$RD1" and "$WAAS1" status messages, and the Canadian DGPS page (512).
#pragma once

#include "devices/GpsDlg.h"

#include <functional>

// The WAAS page's fields of a status message: "$RD1" gives the bit error rate (field 6) and the
// PRN (field 12), "$WAAS1" the PRN (field 2), fields counted from 1 at the message's name. A
// field that is missing stops the reading and leaves what it would have set. False for any other
// message.
bool ParseWaasStatus(const CString& message, CString& prn, CString& bitErrorRate);

// The DGPS mode page (2084) of the receivers that switch between correction sources: the source
// the receiver reports is checked, and the dialog shows the page of that source beside it.
class CDgpsModePage : public CGpsPage
{
public:
    CDgpsModePage(CGPSEngine& engine, std::function<void(int mode)> showSourcePage);
    // Hint 12: until the first mode report the page listens even when it is not the current tab.
    void OnUpdate(UINT hint, LPARAM data) override;

    int m_nMode = -1;
    bool m_bModeReported = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivatePage(BOOL active) override;
    void OnModeClicked();
    void Query();
    std::function<void(int mode)> m_showSourcePage;
    DECLARE_MESSAGE_MAP()
};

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

// The Canadian DGPS page (512): the correction frequency the receiver reports, and a new one to
// send it.
class CCdgpsPage : public CGpsPage
{
public:
    explicit CCdgpsPage(CGPSEngine& engine);
    CString m_strCurrentFrequency{L"..."};
    CString m_strFrequency;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivatePage(BOOL active) override;
    void OnFix(const CGPSData& fix) override;
    void OnChangeFrequency();
    DECLARE_MESSAGE_MAP()
};

// The page's reading of the entered frequency: the decimal number the text begins with, 0.0
// when it begins with none.
double CdgpsFrequencyOf(const CString& text);
