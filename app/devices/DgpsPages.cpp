#include "devices/DgpsPages.h"

#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "ui/WinApp.h"

#include <cstring>
#include <vector>

bool ParseWaasStatus(const CString& message, CString& prn, CString& bitErrorRate)
{
    std::vector<CString> fields;
    int from = 0;
    const int length = message.GetLength();
    for (int i = 0; i <= length; ++i)
        if (i == length || message[i] == L',')
        {
            fields.push_back(message.Mid(from, i - from));
            from = i + 1;
        }
    if (fields.empty())
        return false;
    if (fields[0] == CString(L"$RD1"))
    {
        if (fields.size() < 6)
            return true;
        bitErrorRate = fields[5];
        if (fields.size() < 12)
            return true;
        prn = fields[11];
        return true;
    }
    if (fields[0] == CString(L"$WAAS1"))
    {
        if (fields.size() >= 2)
            prn = fields[1];
        return true;
    }
    return false;
}

BEGIN_MESSAGE_MAP(CDgpsSwitchPage, CSettingsPage)
ON_BN_CLICKED(IDC_DG_NO_DGPS, &CDgpsSwitchPage::OnNoDgps)
ON_BN_CLICKED(IDC_DG_WAAS, &CDgpsSwitchPage::OnWaas)
END_MESSAGE_MAP()

CDgpsSwitchPage::CDgpsSwitchPage(CGPSEngine& engine) : CSettingsPage(IDD_GPS_DGPS_SWITCH_PAGE, nullptr), m_engine(engine)
{
}

void CDgpsSwitchPage::OnNoDgps()
{
    CWaitCursor wait;
    if (CGPSReceiver* receiver = m_engine.GetReceiver())
        receiver->SetDgpsMode(DGPS_MODE_NONE);
}

void CDgpsSwitchPage::OnWaas()
{
    CWaitCursor wait;
    if (CGPSReceiver* receiver = m_engine.GetReceiver())
        receiver->SetDgpsMode(DGPS_MODE_WAAS);
}

BEGIN_MESSAGE_MAP(CWaasInfoPage, CGpsPage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CWaasInfoPage::CWaasInfoPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_WAAS_PAGE, engine) {}

void CWaasInfoPage::Show()
{
    SetDlgItemText(IDC_WA_PRN, m_strPrn);
    SetDlgItemText(IDC_WA_BER, m_strBitErrorRate);
}

BOOL CWaasInfoPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    Show();
    return TRUE;
}

void CWaasInfoPage::OnActivatePage(BOOL active)
{
    CWaitCursor wait;
    CGPSReceiver* receiver = Receiver();
    if (active)
    {
        m_strPrn = m_strBitErrorRate = L"..";
        Show();
        if (receiver && receiver->GetName() == CString(L"MRV4180 TQ"))
            receiver->QueryWAAS();
    }
    // The receiver's periodic status messages run only while this page is selected.
    if (receiver)
        receiver->DgpsStatusMsg(active != FALSE);
}

void CWaasInfoPage::OnDestroy()
{
    if (CGPSReceiver* receiver = Receiver())
        receiver->DgpsStatusMsg(false);
    CGpsPage::OnDestroy();
}

void CWaasInfoPage::OnFix(const CGPSData& fix)
{
    if (!fix.m_bProprietary)
        return;
    // The message is 8-bit text and not terminated when it fills its field.
    const size_t length = strnlen(fix.m_szProprietary, CGPSData::PROPRIETARY_LEN);
    const CString message(std::string(fix.m_szProprietary, length).c_str());
    if (ParseWaasStatus(message, m_strPrn, m_strBitErrorRate))
        Show();
}
