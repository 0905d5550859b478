/*
 * Runs the tabbed GPS dialog, choosing its tabs by the receiver's name and by what the receiver
 * says it implements. A page usually works in two halves: on activation it resets its values and
 * sends a query, and the answer arrives later through OnUpdate, which hands the data to OnFix of
 * the current page. The statistics page instead reads counters directly. For receivers that switch
 * correction sources, the mode page calls back into the dialog, which swaps the tab of the
 * matching source page in and out.
 */
#include "devices/GpsDlg.h"
#include "devices/DeviceText.h"

#include "devices/BeaconPage.h"
#include "devices/ConnectorReceivers.h"
#include "devices/DgpsPages.h"
#include "devices/OmniStarPage.h"
#include "devices/GpsPortDlg.h"
#include "foundation/MessageDialogs.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/DevicesRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cstring>
#include <string>

// Shared listener behaviour.

CGpsPage::CGpsPage(UINT id, CGPSEngine& engine) : CSettingsPage(id, nullptr), m_engine(engine)
{
    m_pOwnerWnd = this;
}

// Asked of the engine at each use instead of being stored. The result can be null, so callers test
// it before sending anything.
CGPSReceiver* CGpsPage::Receiver() const
{
    return m_engine.GetReceiver();
}

// Hint 12 means that data is the address of a CGPSData, so other hints must leave before the cast.
// Pages behind the current tab drop the data, which is why pages query again when they are
// activated.
void CGpsPage::OnUpdate(UINT hint, LPARAM data)
{
    if (hint != 12 || !data || !GetSafeHwnd())
        return;
    auto* tab = dynamic_cast<CPageTabCtrl*>(GetParent());
    if (!tab || !tab->GetSafeHwnd() || tab->GetCurrentPage() != this)
        return;
    OnFix(*reinterpret_cast<const CGPSData*>(data));
}

// On false the text is left untouched, so a caller must not read it as a new message.
bool GetStatusMessage(const CGPSData& fix, CString& text)
{
    if (!fix.m_Status.m_bMessageValid)
        return false;
    // One byte a character; the library always ends it with a zero, the bound keeps a record
    // from elsewhere from being read past its end.
    const size_t length = strnlen(fix.m_Status.m_szMessage, sizeof fix.m_Status.m_szMessage);
    // The std::string supplies the closing zero that CString needs when the message fills the
    // whole buffer.
    text = CString(std::string(fix.m_Status.m_szMessage, length).c_str());
    return true;
}

// Mask.

BEGIN_MESSAGE_MAP(CElevationMaskPage, CGpsPage)
ON_BN_CLICKED(IDC_GP_SET_MASK, &CElevationMaskPage::OnSetMask)
END_MESSAGE_MAP()

CElevationMaskPage::CElevationMaskPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_MASK_PAGE, engine)
{
    m_strNoValue = Str(IDS_GPS_NO_VALUE);
}

void CElevationMaskPage::DoDataExchange(CDataExchange* pDX)
{
    CGpsPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_GP_MASK, m_nMask);
    DDV_MinMaxInt(pDX, m_nMask, 0, 89);
    // The receiver's own mask is display only and separate from the entered one, so it is written
    // when the controls are filled and not read back. Until a report arrives it shows the no-value
    // text.
    if (!pDX->m_bSaveAndValidate)
    {
        CString current = m_strNoValue;
        if (m_bHaveMask)
            current.Format(L"%d", m_nCurrentMask);
        SetDlgItemText(IDC_GP_CURRENT_MASK, current);
    }
}

BOOL CElevationMaskPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    if (CGPSReceiver* receiver = Receiver())
        receiver->QuerySatElevMask();
    return TRUE;
}

// Forgets the known mask before asking again, so an old value is not taken for the answer. The new
// one appears when OnFix gets a valid report.
void CElevationMaskPage::Restart()
{
    m_bHaveMask = false;
    m_nCurrentMask = 0;
    UpdateData(FALSE);
    if (CGPSReceiver* receiver = Receiver())
        receiver->QuerySatElevMask();
}

void CElevationMaskPage::OnActivatePage(BOOL active)
{
    if (active)
        Restart();
}

// The entered value is not shown as current after sending. Restart asks the receiver, so the page
// shows the mask it actually reports. Restart also runs when validation fails and nothing was
// sent.
void CElevationMaskPage::OnSetMask()
{
    CWaitCursor wait;
    if (UpdateData(TRUE))
        if (CGPSReceiver* receiver = Receiver())
            receiver->SetSatElevMask(m_nMask);
    Restart();
}

// Reports without a mask are skipped, so they do not wipe out one already shown.
void CElevationMaskPage::OnFix(const CGPSData& fix)
{
    if (!fix.m_Status.m_bElevMaskValid)
        return;
    m_bHaveMask = true;
    m_nCurrentMask = fix.m_Status.m_nElevMask;
    UpdateData(FALSE);
}

// Settings.

namespace
{
// The order must match the enum below, because Show pairs m_Texts[i] with kSettingIds[i]. PDP, for
// example, is 2 in both.
const int kSettingIds[8] = {IDC_GP_PMD, IDC_GP_ALT, IDC_GP_PDP, IDC_GP_HDP,
                            IDC_GP_VDP, IDC_GP_PEM, IDC_GP_SAV, IDC_GP_PER};
enum
{
    PMD,
    ALT,
    PDP,
    HDP,
    VDP,
    PEM,
    SAV,
    PER
};
} // namespace

CReceiverSettingsPage::CReceiverSettingsPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_SETTINGS_PAGE, engine) {}

void CReceiverSettingsPage::Clear()
{
    for (CString& text : m_Texts)
        text = Str(IDS_GPS_NO_VALUE);
}

void CReceiverSettingsPage::Show()
{
    for (int i = 0; i < 8; ++i)
        SetDlgItemText(kSettingIds[i], m_Texts[i]);
}

BOOL CReceiverSettingsPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    Clear();
    Show();
    return TRUE;
}

// The placeholders go on screen before the query is sent, so values from an earlier visit are not
// mistaken for fresh ones.
void CReceiverSettingsPage::OnActivatePage(BOOL active)
{
    if (!active)
        return;
    CWaitCursor wait;
    Clear();
    Show();
    if (CGPSReceiver* receiver = Receiver())
        receiver->QueryGpsSettings();
}

// Each group of values has its own validity test, and a group that is absent keeps its text, so
// the page can fill up over several reports. The formats pad with zeros: a mask of 5 shows as 05
// and a period of 1 as 001.0.
void CReceiverSettingsPage::OnFix(const CGPSData& fix)
{
    const CGPSStatusData& s = fix.m_Status;
    if (s.m_bElevMaskValid)
        m_Texts[PEM].Format(L"%02d", s.m_nElevMask);
    // A negative period means that the report carries none.
    if (s.m_dOutputPeriod >= 0)
        m_Texts[PER].Format(L"%05.1f", s.m_dOutputPeriod);
    if (s.m_bPemFlag)
    {
        m_Texts[SAV] = s.m_bSaved ? L"ON" : L"OFF";
        m_Texts[VDP].Format(L"%02d", s.m_nVDOPMask);
    }
    if (s.m_bPosModeValid)
    {
        // The sign is always shown, so 12.5 becomes +12.50.
        m_Texts[ALT].Format(L"%+6.2lf", s.m_dFixedAltitude);
        m_Texts[PMD].Format(L"%02d", s.m_nPosMode);
        m_Texts[PDP].Format(L"%02d", s.m_nPDOPMask);
        m_Texts[HDP].Format(L"%02d", s.m_nHDOPMask);
        m_Texts[VDP].Format(L"%02d", s.m_nVDOPMask);
    }
    Show();
}

// NMEA.

BEGIN_MESSAGE_MAP(CNmeaMessagesPage, CGpsPage)
ON_BN_CLICKED(IDC_GP_DEFAULTS, &CNmeaMessagesPage::OnDefaults)
ON_BN_CLICKED(IDC_GP_MINIMAL, &CNmeaMessagesPage::OnMinimal)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace
{
// The row order is shared by the controls, kNmeaTypes, m_States and the status array of a report.
// A change to one needs the same change in the others.
const int kNmeaIds[7] = {IDC_GP_GGA, IDC_GP_GSA, IDC_GP_ZDA, IDC_GP_GLL, IDC_GP_VTG, IDC_GP_SAT, IDC_GP_GSV};
// The library's sentence types of the seven rows (SAT has none).
const int kNmeaTypes[7] = {GPS_STRING_GGA, GPS_STRING_GSA, GPS_STRING_ZDA, GPS_STRING_GLL, GPS_STRING_VTG, -1,
                           GPS_STRING_GSV};
} // namespace

CNmeaMessagesPage::CNmeaMessagesPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_NMEA_PAGE, engine) {}

// State 0 is on, 1 is off, and anything else shows the no-value text; the handlers use 2 for not
// yet known.
void CNmeaMessagesPage::Show()
{
    for (int i = 0; i < 7; ++i)
        SetDlgItemText(kNmeaIds[i], Str(m_States[i] == 0   ? IDS_GPS_ON
                                        : m_States[i] == 1 ? IDS_GPS_OFF
                                                           : IDS_GPS_NO_VALUE));
}

// A receiver that cannot be asked is watched instead: monitoring notes which sentences arrive, and
// OnFix picks that up. Watching can prove that a sentence is on, but it never marks one as off.
void CNmeaMessagesPage::Query()
{
    CGPSReceiver* receiver = Receiver();
    if (!receiver)
        return;
    if (receiver->ImplementsQueryNmea())
        receiver->QueryNmeaActive();
    else
        receiver->MonitorNmea(true);
}

BOOL CNmeaMessagesPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    CGPSReceiver* receiver = Receiver();
    const bool canSet = receiver && receiver->ImplementsSetNmea();
    GetDlgItem(IDC_GP_DEFAULTS)->EnableWindow(canSet);
    GetDlgItem(IDC_GP_MINIMAL)->EnableWindow(canSet);
    for (int& state : m_States)
        state = 2;
    Show();
    // This receiver is queried as soon as the page is created; the others wait for the page to be
    // activated.
    if (receiver && receiver->GetName() == CString(L"MRV4180 TQ"))
        Query();
    return TRUE;
}

void CNmeaMessagesPage::OnActivatePage(BOOL active)
{
    if (!active)
        return;
    CWaitCursor wait;
    for (int& state : m_States)
        state = 2;
    Show();
    Query();
}

// The command changes which sentences are sent, so the known states are dropped first and then
// queried anew. OnMinimal follows the same order.
void CNmeaMessagesPage::OnDefaults()
{
    CWaitCursor wait;
    for (int& state : m_States)
        state = 2;
    if (CGPSReceiver* receiver = Receiver())
        receiver->SetDefaultNMEA();
    Show();
    Query();
}

void CNmeaMessagesPage::OnMinimal()
{
    CWaitCursor wait;
    for (int& state : m_States)
        state = 2;
    if (CGPSReceiver* receiver = Receiver())
        receiver->SetGgaOnlyNMEA();
    Show();
    Query();
}

// Switching tabs does not stop the monitoring, so it is ended here, when the page's window goes.
void CNmeaMessagesPage::OnDestroy()
{
    if (CGPSReceiver* receiver = Receiver())
        receiver->MonitorNmea(false);
    CGpsPage::OnDestroy();
}

// Reported states come first, with unknown ones leaving the row alone. A sentence seen by the
// monitor then overrides them and sets the row to on. The cast relies on the library's values for
// on and off being the 0 and 1 that Show expects.
void CNmeaMessagesPage::OnFix(const CGPSData& fix)
{
    if (fix.m_Status.m_bNmeaValid)
        for (int i = 0; i < 7; ++i)
            if (fix.m_Status.m_NmeaStatus[i] != NMEA_MSG_UNKNOWN)
                m_States[i] = static_cast<int>(fix.m_Status.m_NmeaStatus[i]);
    CGPSReceiver* receiver = Receiver();
    if (receiver && receiver->MonitoringNmea())
        for (int i = 0; i < 7; ++i)
            if (kNmeaTypes[i] >= 0 && receiver->HaveGotNmea(kNmeaTypes[i]))
                m_States[i] = 0;
    Show();
}

// Reset.

BEGIN_MESSAGE_MAP(CGpsResetPage, CGpsPage)
ON_BN_CLICKED(IDC_GP_RESET, &CGpsResetPage::OnReset)
ON_BN_CLICKED(IDC_GP_RESTART, &CGpsResetPage::OnRestart)
ON_BN_CLICKED(IDC_GP_COM_VIEW, &CGpsResetPage::OnComView)
END_MESSAGE_MAP()

CGpsResetPage::CGpsResetPage(CGPSEngine& engine, CGpsDialogServices& services)
    : CGpsPage(IDD_GPS_RESET_PAGE, engine), m_services(services)
{
}

BOOL CGpsResetPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    CGPSReceiver* receiver = Receiver();
    GetDlgItem(IDC_GP_RESET)->EnableWindow(receiver && receiver->ImplementsResetAll());
    return TRUE;
}

// The button stays disabled until the result has been acknowledged, so a reset cannot be started
// twice. The inner block ends the wait cursor before the message box opens. Without a receiver,
// done stays false and the failure text is shown.
void CGpsResetPage::OnReset()
{
    CWnd* button = GetDlgItem(IDC_GP_RESET);
    button->EnableWindow(FALSE);
    bool done = false;
    {
        CWaitCursor wait;
        if (CGPSReceiver* receiver = Receiver())
            done = receiver->ResetAll(true);
    }
    if (done)
        ShowMessage(Str(IDS_GPS_RESET_OK), MB_OK | MB_ICONINFORMATION);
    else
        ShowMessage(Str(IDS_GPS_RESET_FAILED), MB_OK);
    button->EnableWindow(TRUE);
}

void CGpsResetPage::OnRestart()
{
    CWnd* button = GetDlgItem(IDC_GP_RESTART);
    button->EnableWindow(FALSE);
    {
        CWaitCursor wait;
        m_services.ActivateGpsReceiver();
    }
    button->EnableWindow(TRUE);
}

void CGpsResetPage::OnComView()
{
    ShowGpsPortDialog(m_engine, m_services.GetDataFolder(), this);
}

// Stats.

BEGIN_MESSAGE_MAP(CGpsStatisticsPage, CGpsPage)
ON_BN_CLICKED(IDC_GP_UPDATE, &CGpsStatisticsPage::OnUpdateButton)
END_MESSAGE_MAP()

CGpsStatisticsPage::CGpsStatisticsPage(CGPSEngine& engine) : CGpsPage(IDD_GPS_STATS_PAGE, engine) {}

// Takes a snapshot; the numbers change on opening, on activation and on the button, not with
// incoming data. Four counters belong to the receiver and keep their last values when there is
// none, while the overflow count belongs to the engine.
void CGpsStatisticsPage::Refresh()
{
    if (CGPSReceiver* receiver = Receiver())
    {
        m_nSentences = receiver->m_nSentences;
        m_nBadSentences = receiver->m_nBadChecksums;
        m_nRawMessages = receiver->m_nBinaryMessages;
        m_nBadRawMessages = receiver->m_nBadBinaryMessages;
    }
    m_nOverflows = m_engine.m_nOverflows.load();
    if (!GetSafeHwnd())
        return;
    // The two arrays are paired by index, so their order must stay the same.
    const int values[5] = {m_nSentences, m_nBadSentences, m_nRawMessages, m_nBadRawMessages, m_nOverflows};
    const int ids[5] = {IDC_GP_SENTENCES, IDC_GP_BAD_SENTENCES, IDC_GP_RAW, IDC_GP_BAD_RAW, IDC_GP_OVERFLOWS};
    for (int i = 0; i < 5; ++i)
    {
        CString text;
        text.Format(L"%d", values[i]);
        SetDlgItemText(ids[i], text);
    }
}

BOOL CGpsStatisticsPage::OnInitDialog()
{
    CGpsPage::OnInitDialog();
    Refresh();
    return TRUE;
}

void CGpsStatisticsPage::OnActivatePage(BOOL active)
{
    if (!active)
        return;
    CWaitCursor wait;
    Refresh();
}

void CGpsStatisticsPage::OnUpdateButton()
{
    Refresh();
}

// RTK.

BEGIN_MESSAGE_MAP(CRtkPage, CSettingsPage)
ON_BN_CLICKED(IDC_RTK_SETTINGS, &CRtkPage::OnSettings)
ON_BN_CLICKED(IDC_RTK_STATUS, &CRtkPage::OnStatus)
ON_BN_CLICKED(IDC_RTK_BASE, &CRtkPage::OnBase)
ON_BN_CLICKED(IDC_RTK_ROVER, &CRtkPage::OnRover)
ON_BN_CLICKED(IDC_RTK_VERTICAL, &CRtkPage::OnVertical)
END_MESSAGE_MAP()

CRtkPage::CRtkPage(CGPSEngine& engine) : CSettingsPage(IDD_GPS_RTK_PAGE, nullptr), m_engine(engine) {}

BOOL CRtkPage::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    // Read once when the page is created, unlike the pages based on CGpsPage, and used by Send
    // from then on.
    m_pReceiver = m_engine.GetReceiver();
    return TRUE;
}

// The cast gives null for a missing receiver or one of another class, and the command is then
// dropped without a message.
void CRtkPage::Send(int command)
{
    if (auto* rtk = dynamic_cast<CKinConnectReceiver*>(m_pReceiver))
        rtk->SendCommand(command);
}

// The dialog.

BEGIN_MESSAGE_MAP(CGpsDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CGpsDlg::CGpsDlg(CGPSEngine& engine, CGpsDialogServices& services, CWnd* parent)
    : CStackDialog(IDD_GPS_DIALOG, parent), m_SettingsPage(engine), m_MaskPage(engine), m_NmeaPage(engine),
      m_ResetPage(engine, services), m_StatsPage(engine), m_RtkPage(engine), m_services(services),
      m_engine(engine)
{
    RegisterDevicesResources();
    SetCloseOnly();
    // The pages are created for every receiver, whether or not OnInitDialog gives them a tab.
    m_BeaconPage = std::make_unique<CBeaconPage>(engine, services.GetBeaconFolder());
    m_DgpsSwitchPage = std::make_unique<CDgpsSwitchPage>(engine);
    m_WaasPage = std::make_unique<CWaasInfoPage>(engine);
    m_OmniStarPage = std::make_unique<COmniStarPage>(engine, services);
    // The two OmniStar sources get separate page objects, because each has its own tab and window.
    m_OmniStarVBPage = std::make_unique<COmniStarPage>(engine, services);
    // Capturing this is fine for the lifetime: the mode page is owned by the dialog and goes with
    // it.
    m_DgpsModePage = std::make_unique<CDgpsModePage>(engine, [this](int mode) { ShowDgpsPage(mode); });
    m_CdgpsPage = std::make_unique<CCdgpsPage>(engine);
}

// Defined here because deleting the pages held by unique_ptr needs their complete types, whose
// headers this file includes.
CGpsDlg::~CGpsDlg() = default;

void CGpsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GP_TABS, m_Tab);
}

BOOL CGpsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The previous flag is kept so that OnDestroy can put it back instead of simply clearing it.
    m_bSavedModalUi = GetModalUIFlag();
    SetModalUIFlag(true);
    CWaitCursor wait;
    CGPSReceiver* receiver = m_engine.GetReceiver();
    const CString name = receiver ? receiver->GetName() : CString();
    const bool rtk = name == CString(L"RTK");
    if (!rtk)
        m_Tab.AddPage(Str(IDS_GPS_TAB_RESET), &m_ResetPage, IDD_GPS_RESET_PAGE);
    if (name == CString(L"SiRF") || name == CString(L"Holux"))
        m_Tab.AddPage(Str(IDS_GPS_TAB_DGPS), m_DgpsSwitchPage.get(), IDD_GPS_DGPS_SWITCH_PAGE);
    // The receivers that switch correction sources: the DGPS mode page, and the source pages made
    // now with their tabs taken away again until the mode page reports a source.
    if (name == CString(L"Zelkor Vundra3") || name == CString(L"MRV4180 TQ"))
    {
        m_Tab.AddPage(Str(IDS_GPS_TAB_DGPS), m_DgpsModePage.get(), IDD_GPS_DGPS_MODE_PAGE);
        const bool mrv = name == CString(L"MRV4180 TQ");
        const struct
        {
            UINT title;
            CDialog* page;
            UINT id;
        } sources[] = {
            {IDS_GPS_TAB_BEACON_SOURCE, m_BeaconPage.get(), IDD_GPS_BEACON_PAGE},
            {IDS_GPS_TAB_OMNISTAR, m_OmniStarPage.get(), IDD_GPS_OMNISTAR_PAGE},
            {IDS_GPS_TAB_WAAS, m_WaasPage.get(), IDD_GPS_WAAS_PAGE},
            {IDS_GPS_TAB_CDGPS, mrv ? m_CdgpsPage.get() : nullptr, IDD_GPS_CDGPS_PAGE},
            {IDS_GPS_TAB_OMNISTAR_VB, mrv ? m_OmniStarVBPage.get() : nullptr, IDD_GPS_OMNISTAR_PAGE}};
        // Adding a page creates its window, which ShowDgpsPage later requires; the tab is then
        // removed and the window hidden. As each tab goes before the next is added, all get the
        // same index. With Reset at 0 and the mode page at 1 that is 2, the place where the
        // reported source is inserted later. Null entries are sources this receiver lacks.
        for (const auto& source : sources)
            if (source.page)
            {
                const int index = m_Tab.AddPage(Str(source.title), source.page, source.id);
                if (index >= 0)
                {
                    m_Tab.RemovePage(index);
                    source.page->ShowWindow(SW_HIDE);
                    m_nDgpsPageIndex = index;
                }
            }
        m_bDgpsPageShown = false;
    }
    if (!rtk)
        m_Tab.AddPage(Str(IDS_GPS_TAB_NMEA), &m_NmeaPage, IDD_GPS_NMEA_PAGE);
    if (receiver && receiver->ImplementsSetElevMask())
        m_Tab.AddPage(Str(IDS_GPS_TAB_MASK), &m_MaskPage, IDD_GPS_MASK_PAGE);
    if (receiver && receiver->ImplementsQueryGpsSettings())
        m_Tab.AddPage(Str(IDS_GPS_TAB_SETTINGS), &m_SettingsPage, IDD_GPS_SETTINGS_PAGE);
    // The two named receivers are left out because they already use the same beacon page as one of
    // their sources.
    if (receiver && receiver->ImplementsBeacon() && name != CString(L"Zelkor Vundra3") &&
        name != CString(L"MRV4180 TQ"))
        m_Tab.AddPage(Str(IDS_GPS_TAB_BEACON), m_BeaconPage.get(), IDD_GPS_BEACON_PAGE);
    if (!rtk)
        m_Tab.AddPage(Str(IDS_GPS_TAB_STATS), &m_StatsPage, IDD_GPS_STATS_PAGE);
    if (rtk)
        m_Tab.AddPage(Str(IDS_GPS_TAB_RTK), &m_RtkPage, IDD_GPS_RTK_PAGE);
    if (m_CommandBar.GetSafeHwnd())
    {
        // Raises the command bar above the other child windows without moving, sizing or
        // activating it.
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// Called by the mode page with the source to show. The old source tab is removed first, so at most
// one is present, and the new one takes the same index, which keeps it beside the mode tab.
void CGpsDlg::ShowDgpsPage(int mode)
{
    CGPSReceiver* receiver = m_engine.GetReceiver();
    const CString name = receiver ? receiver->GetName() : CString();
    if (name != CString(L"Zelkor Vundra3") && name != CString(L"MRV4180 TQ"))
        return;
    if (m_bDgpsPageShown && m_nDgpsPageIndex != -1)
        if (CDialog* old = m_Tab.RemovePage(m_nDgpsPageIndex))
            old->ShowWindow(SW_HIDE);
    m_bDgpsPageShown = true;
    // Indexed directly by the mode, so entry 0 is only a filler: mode 3 selects the WAAS page.
    const struct
    {
        UINT title;
        CDialog* page;
    } pages[] = {{0, nullptr},
                 {IDS_GPS_TAB_BEACON_SOURCE, m_BeaconPage.get()},
                 {IDS_GPS_TAB_OMNISTAR, m_OmniStarPage.get()},
                 {IDS_GPS_TAB_WAAS, m_WaasPage.get()},
                 {IDS_GPS_TAB_CDGPS, m_CdgpsPage.get()},
                 {IDS_GPS_TAB_OMNISTAR_VB, m_OmniStarVBPage.get()}};
    // An unknown mode, or a source whose window was not created for this receiver, leaves no
    // source tab. The index is kept for the next report.
    if (mode < 1 || mode > 5 || !pages[mode].page || !pages[mode].page->GetSafeHwnd())
    {
        m_bDgpsPageShown = false;
        return;
    }
    const int index = m_Tab.InsertTab(Str(pages[mode].title), pages[mode].page, m_nDgpsPageIndex);
    if (index >= 0)
        m_nDgpsPageIndex = index;
}

void CGpsDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    SetModalUIFlag(m_bSavedModalUi);
}

// Without a receiver no dialog opens. DoModal returns when the dialog is closed, so the engine and
// services must stay alive for the whole call.
void ShowGpsDialog(CGPSEngine& engine, CGpsDialogServices& services, CWnd* parent)
{
    if (!engine.GetReceiver())
        return;
    CGpsDlg dialog(engine, services, parent);
    dialog.DoModal();
}
