/*
 * Dialog pages that show and change the receiver's differential correction: its mode, the WAAS
 * status and the Canadian DGPS frequency. A page sends a query or a setting to the receiver and
 * does not wait for a result; the answer comes later with a fix, through OnUpdate or OnFix, which
 * store it in members and refresh the controls. The mode page therefore shows what the receiver
 * reports, not what was clicked, and passes that mode on to the callback that picks the source
 * page. The receiver can be missing, so it is fetched and tested at each use.
 */
#include "devices/DgpsPages.h"

#include "foundation/DialogHooks.h"

#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/WinApp.h"

#include <cmath>
#include <cwchar>
#include <utility>
#include <vector>

bool ParseWaasStatus(const CString& message, CString& prn, CString& bitErrorRate)
{
    std::vector<CString> fields;
    int from = 0;
    const int length = message.GetLength();
    // The loop runs one step past the last character so that the last field is stored too:
    // "$WAAS1,122" gives two fields. An empty message gives one empty field and ends as not
    // recognised.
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
        // True means that the message type was recognised. A message that is too short leaves the
        // missing values as they were, so the page keeps showing the earlier ones.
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

// DGPS mode.

namespace
{
// A button's index here is the number that is cast to DgpsMode and compared with the reported
// mode, so the order must follow that enumeration.
const int kModeButtons[6] = {IDC_DM_NONE, IDC_DM_BEACON, IDC_DM_OMNISTAR,
                             IDC_DM_WAAS, IDC_DM_CDGPS,  IDC_DM_OMNISTAR_VB};

CString ModeText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}
} // namespace

BEGIN_MESSAGE_MAP(CDgpsModePage, CGpsPage)
ON_BN_CLICKED(IDC_DM_NONE, &CDgpsModePage::OnModeClicked)
ON_BN_CLICKED(IDC_DM_BEACON, &CDgpsModePage::OnModeClicked)
ON_BN_CLICKED(IDC_DM_OMNISTAR, &CDgpsModePage::OnModeClicked)
ON_BN_CLICKED(IDC_DM_WAAS, &CDgpsModePage::OnModeClicked)
ON_BN_CLICKED(IDC_DM_CDGPS, &CDgpsModePage::OnModeClicked)
ON_BN_CLICKED(IDC_DM_OMNISTAR_VB, &CDgpsModePage::OnModeClicked)
END_MESSAGE_MAP()

CDgpsModePage::CDgpsModePage(CGPSEngine& engine, std::function<void(int mode)> showSourcePage)
    : CGpsPage(IDD_GPS_DGPS_MODE_PAGE, engine), m_showSourcePage(std::move(showSourcePage))
{
    CheckDialogHooks("CDgpsModePage", {ORVA_DIALOG_HOOK(m_showSourcePage)});
}

void CDgpsModePage::DoDataExchange(CDataExchange* pDX)
{
    CGpsPage::DoDataExchange(pDX);
    // The buttons' ids are not one range: the checked one is found (or set) by id.
    if (pDX->m_bSaveAndValidate)
    {
        // -1 stands for no button; written back to the dialog, it clears all six.
        m_nMode = -1;
        for (int i = 0; i < 6; ++i)
            if (IsDlgButtonChecked(kModeButtons[i]) == BST_CHECKED)
                m_nMode = i;
    }
    else
        for (int i = 0; i < 6; ++i)
            CheckDlgButton(kModeButtons[i], i == m_nMode ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CDgpsModePage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    GetDlgItem(IDC_DM_PROGRESS)->ShowWindow(SW_HIDE);
    CGPSReceiver* receiver = Receiver();
    // Two of the modes are offered for this receiver alone, and the beacon mode is disabled for
    // it.
    const bool mrv = receiver && receiver->GetName() == CString(L"MRV4180 TQ");
    if (mrv)
        GetDlgItem(IDC_DM_BEACON)->EnableWindow(FALSE);
    for (int id : {IDC_DM_OMNISTAR_VB, IDC_DM_CDGPS})
        GetDlgItem(id)->ShowWindow(mrv ? SW_SHOW : SW_HIDE);
    UpdateData(FALSE);
    return TRUE;
}

void CDgpsModePage::Query()
{
    SetDlgItemText(IDC_DM_PROGRESS, ModeText(IDS_DM_QUERYING));
    GetDlgItem(IDC_DM_PROGRESS)->ShowWindow(SW_SHOW);
    if (CGPSReceiver* receiver = Receiver())
        receiver->QueryDgpsMode();
}

void CDgpsModePage::OnActivatePage(BOOL active)
{
    if (!active)
        return;
    CWaitCursor wait;
    Query();
    UpdateData(FALSE);
}

void CDgpsModePage::OnModeClicked()
{
    UpdateData(TRUE);
    const int mode = m_nMode;
    if (mode < 0)
        return;
    // The choice is cleared until the receiver confirms it, so the buttons do not show a mode that
    // was refused. The local copy keeps the number for SetDgpsMode.
    m_nMode = -1;
    SetDlgItemText(IDC_DM_PROGRESS, ModeText(IDS_DM_SWITCHING));
    GetDlgItem(IDC_DM_PROGRESS)->ShowWindow(SW_SHOW);
    {
        CWaitCursor wait;
        if (CGPSReceiver* receiver = Receiver())
            receiver->SetDgpsMode(static_cast<DgpsMode>(mode));
    }
    // Cleared before the query, so the next report is accepted even when another page has been
    // selected by then; see the test in OnUpdate.
    m_bModeReported = false;
    Query();
    UpdateData(FALSE);
}

// Hint 12 carries a pointer to the fix. The first report after a switch is always of interest;
// later ones are taken only while this page is the selected one, so that a hidden page does not
// keep calling the source page callback.
void CDgpsModePage::OnUpdate(UINT hint, LPARAM data)
{
    if (hint != 12 || !data || !GetSafeHwnd())
        return;
    auto* tab = dynamic_cast<CPageTabCtrl*>(GetParent());
    if (m_bModeReported && (!tab || tab->GetCurrentPage() != this))
        return;
    const CGPSData& fix = *reinterpret_cast<const CGPSData*>(data);
    if (!fix.m_Status.m_bDgpsModeValid)
        return;
    m_bModeReported = true;
    // The reported mode replaces the cleared one, and UpdateData(FALSE) below checks its button. A
    // number outside 0 to 5 leaves all of them unchecked.
    m_nMode = fix.m_Status.m_nDgpsMode;
    GetDlgItem(IDC_DM_PROGRESS)->ShowWindow(SW_HIDE);
    if (m_showSourcePage)
        m_showSourcePage(m_nMode);
    Invalidate();
    UpdateData(FALSE);
}

BEGIN_MESSAGE_MAP(CDgpsSwitchPage, CSettingsPage)
ON_BN_CLICKED(IDC_DG_NO_DGPS, &CDgpsSwitchPage::OnNoDgps)
ON_BN_CLICKED(IDC_DG_WAAS, &CDgpsSwitchPage::OnWaas)
END_MESSAGE_MAP()

CDgpsSwitchPage::CDgpsSwitchPage(CGPSEngine& engine)
    : CSettingsPage(IDD_GPS_DGPS_SWITCH_PAGE, nullptr), m_engine(engine)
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
        // Dots stand in for both values until a status message arrives, so figures from an earlier
        // visit are not taken for new ones.
        m_strPrn = m_strBitErrorRate = L"..";
        Show();
        if (receiver && receiver->GetName() == CString(L"MRV4180 TQ"))
            receiver->QueryWAAS();
    }
    // The receiver's periodic status messages run only while this page is selected.
    if (receiver)
        receiver->DgpsStatusMsg(active != FALSE);
}

// The page can be destroyed while it is still selected, so the periodic messages are switched off
// here as well as on leaving it.
void CWaasInfoPage::OnDestroy()
{
    if (CGPSReceiver* receiver = Receiver())
        receiver->DgpsStatusMsg(false);
    CGpsPage::OnDestroy();
}

void CWaasInfoPage::OnFix(const CGPSData& fix)
{
    CString message;
    // The parser writes straight into the members, so Show runs only after a recognised message.
    if (GetStatusMessage(fix, message) && ParseWaasStatus(message, m_strPrn, m_strBitErrorRate))
        Show();
}

// Canadian DGPS.

double CdgpsFrequencyOf(const CString& text)
{
    const wchar_t* begin = static_cast<const wchar_t*>(text);
    wchar_t* end = nullptr;
    const double value = std::wcstod(begin, &end);
    return end == begin || !std::isfinite(value) ? 0.0 : value;
}

BEGIN_MESSAGE_MAP(CCdgpsPage, CGpsPage)
ON_BN_CLICKED(IDC_CD_CHANGE, &CCdgpsPage::OnChangeFrequency)
END_MESSAGE_MAP()

CCdgpsPage::CCdgpsPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_CDGPS_PAGE, engine) {}

void CCdgpsPage::DoDataExchange(CDataExchange* pDX)
{
    CGpsPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_CD_FREQUENCY, m_strFrequency);
    // The current frequency goes only to the dialog; it comes from the receiver and is never read
    // back from the control.
    if (!pDX->m_bSaveAndValidate)
        SetDlgItemText(IDC_CD_CURRENT, m_strCurrentFrequency);
}

BOOL CCdgpsPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CCdgpsPage::OnActivatePage(BOOL active)
{
    // The receiver answers with its L-band status, which carries the frequency.
    if (active)
        if (CGPSReceiver* receiver = Receiver())
            receiver->QueryOmniStar();
}

void CCdgpsPage::OnChangeFrequency()
{
    // Fetches the typed text first; without it m_strFrequency would still hold the text of the
    // last exchange.
    UpdateData(TRUE);
    if (CGPSReceiver* receiver = Receiver())
        receiver->ChangeCDGPS_Freq(CdgpsFrequencyOf(m_strFrequency));
}

void CCdgpsPage::OnFix(const CGPSData& fix)
{
    // Zero counts as no frequency in this fix, so the last one shown stays. The format gives six
    // decimals: 12.5 appears as 12.500000.
    if (fix.m_Status.m_dBeaconFrequency == 0.0)
        return;
    m_strCurrentFrequency.Format(L"%f", fix.m_Status.m_dBeaconFrequency);
    UpdateData(FALSE);
}
