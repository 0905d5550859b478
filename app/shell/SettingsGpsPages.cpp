// The Settings pages that talk to the GPS engine: Signal, Receiver and Raw Data.
#include "shell/CMainSettingsDlg.h"

#include "foundation/MessageDialogs.h"

#include "shell/COrvaFieldApp.h"
#include "shell/SettingsPageHelpers.h"

#include "core/FileApi.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/LaserGpsSharing.h"
#include "foundation/UnitsDDX.h"
#include "gps/CGPSEngine.h"
#include "gps/CGPSReceiver.h"
#include "res/ShellRes.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>

using namespace settings_pages;

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CGpsFilterPage, CShellSettingsPage)
ON_BN_CLICKED(1775, &CGpsFilterPage::OnFilterClick)
ON_BN_CLICKED(1776, &CGpsFilterPage::OnFilterClick)
ON_BN_CLICKED(1777, &CGpsFilterPage::OnFilterClick)
ON_BN_CLICKED(1901, &CGpsFilterPage::OnFilterClick)
END_MESSAGE_MAP()

CGpsFilterPage::CGpsFilterPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_SIGNAL, parent)
{
    // The members start from the application's current values, and nothing goes back before Apply.
    // The three list positions are worked out in OnInitDialog, where the lists are filled.
    COrvaFieldApp& app = App();
    m_EpochCount = app.m_EpochCount;
    m_DgpsOnly = app.m_DgpsOnly;
    m_Filter = app.m_FilterHdop;
    m_NoAvg = app.m_GpsNoAvg;
}

// Runs in both directions. The lists exchange positions and not values, so OnInitDialog and Apply
// have to use the same conversion between the two.
void CGpsFilterPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1166, m_DgpsOnly);
    DDX_Text(pDX, 1002, m_EpochCount);
    // The range check stands directly after its field's exchange because MFC returns the focus to
    // the control exchanged last when a check fails.
    DDV_MinMaxInt(pDX, m_EpochCount, 1, 65535);
    DDX_Check(pDX, 1901, m_NoAvg);
    // The three buttons exchange one index counted from the first: 1775 is 0, 1776 is 1 and 1777
    // is 2. The order of the buttons in the dialog therefore decides the stored value.
    DDX_Radio(pDX, 1775, m_Filter);
    DDX_CBIndex(pDX, 2024, m_MaxHdopPos);
    DDX_CBIndex(pDX, 1900, m_TimeoutPos);
    DDX_CBIndex(pDX, 2281, m_MinSatsPos);
}

// Fills the three lists, turns the stored values into positions, and only then sends the members
// to the controls, as a position can be selected only once its entry exists.
BOOL CGpsFilterPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    COrvaFieldApp& app = App();
    CString t;
    CComboBox* timeout = Combo(this, 1900);
    for (int s = 3; s <= 21; s += 3)
    {
        t.Format(L"%d", s);
        timeout->AddString(t);
    }
    // A stored value outside the list selects the nearest entry: a time-out of 0 would make the
    // GPS count as lost at once, a DOP limit of 1 would refuse nearly every fix.
    m_TimeoutPos = NearestPosition(app.m_GpsTimeout / 3 - 1, 7);
    CComboBox* sats = Combo(this, 2281);
    for (int s = 3; s <= 12; ++s)
    {
        t.Format(L"%d", s);
        sats->AddString(t);
    }
    // The list starts at 3, so a stored minimum of 4 satellites gives position 1. The second
    // argument is the number of entries and has to follow the loop above.
    m_MinSatsPos = NearestPosition(app.m_MinSatsAllowed - 3, 10);
    CComboBox* dop = Combo(this, 2024);
    for (int d = 2; d <= 12; ++d)
    {
        t.Format(L"%i", d);
        dop->AddString(t);
    }
    // The list holds whole numbers from 2, so the fraction is dropped: both 4.0 and 4.7 select
    // position 2, which shows 4. A later Apply then stores 4.
    m_MaxHdopPos = NearestPosition(static_cast<int>(app.m_MaxHdop) - 2, 11);
    // This box is hidden and its member cleared, so a stored "no averaging" is not taken over: the
    // epoch count stays enabled and Apply stores false.
    Show(this, 1901, false);
    m_NoAvg = 0;
    UpdateData(FALSE);
    Enable();
    return TRUE;
}

void CGpsFilterPage::Enable()
{
    // The qualified name is needed because the member function Enable hides the helper of the same
    // name. The HDOP limit can be chosen only when a filter other than the first is selected.
    settings_pages::Enable(this, 2024, m_Filter != 0);
    settings_pages::Enable(this, 1002, m_NoAvg == 0);
}

void CGpsFilterPage::OnFilterClick()
{
    UpdateData(TRUE);
    Enable();
}

// Turns positions back into values, the reverse of OnInitDialog: position 2 in the time-out list
// is (2 + 1) * 3 = 9 seconds. A position of -1 means that nothing is selected, and the setting
// keeps its old value.
void CGpsFilterPage::Apply()
{
    COrvaFieldApp& app = App();
    app.m_EpochCount = m_EpochCount;
    if (m_MaxHdopPos >= 0)
        app.m_MaxHdop = m_MaxHdopPos + 2;
    app.m_FilterHdop = m_Filter;
    app.m_DgpsOnly = m_DgpsOnly != 0;
    app.m_GpsNoAvg = m_NoAvg != 0;
    if (m_TimeoutPos >= 0)
        app.m_GpsTimeout = (m_TimeoutPos + 1) * 3;
    if (m_MinSatsPos >= 0)
        app.m_MinSatsAllowed = m_MinSatsPos + 3;
    // The engine has to be told of the minimum separately; setting the application's member alone
    // does not pass it on from here.
    app.m_GpsEngine.SetMinSatRequierment(app.m_MinSatsAllowed);
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CGpsReceiverPage, CShellSettingsPage)
ON_CBN_SELCHANGE(1110, &CGpsReceiverPage::OnBrandChange)
ON_BN_CLICKED(1028, &CGpsReceiverPage::OnUseDefault)
ON_BN_CLICKED(1293, &CGpsReceiverPage::OnNotUsed)
ON_BN_CLICKED(1155, &CGpsReceiverPage::OnEmulation)
ON_BN_CLICKED(1849, &CGpsReceiverPage::OnEmulationFile)
ON_BN_CLICKED(1850, &CGpsReceiverPage::OnEmulationDefault)
END_MESSAGE_MAP()

CGpsReceiverPage::CGpsReceiverPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_RECEIVER, parent)
{
    COrvaFieldApp& app = App();
    m_AntennaHeight = app.m_AntennaHeight;
    // Ports are numbered from 1 and list positions from 0, so port 1 is position 0. Apply adds the
    // 1 again.
    m_PortPos = app.m_ReceiverPort - 1;
    m_Emulation = app.m_GpsEngine.m_bEmulate ? 1 : 0;
    m_NotUsed = app.m_NoGps;
    m_Gga = app.m_GgaElevCorrect;
    m_Brand = app.m_ReceiverBrand;
    m_EmulationFile = app.m_GpsEngine.m_EmulationFile;
}

void CGpsReceiverPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Control(pDX, 1103, m_UnitCaption);
    DDX_CBString(pDX, 1110, m_Brand);
    if (!DDX_NonNegativeDistance(pDX, 1030, m_AntennaHeight))
        pDX->Fail();
    DDX_CBIndex(pDX, 1018, m_PortPos);
    DDX_Control(pDX, 1013, m_BaudList);
    DDX_BaudRate(pDX, 1013, m_Baud);
    DDX_Check(pDX, 1155, m_Emulation);
    DDX_Check(pDX, 1293, m_NotUsed);
    DDX_Radio(pDX, 1063, m_Gga);
}

// Looks the receiver up by the text of the selected entry. The position would not do, since the
// list leaves out unavailable receivers and so does not line up with the engine's list. Returns
// null when nothing is selected, so callers must test the result.
CGPSReceiver* CGpsReceiverPage::SelectedReceiver()
{
    CComboBox* c = Combo(this, 1110);
    if (!c || c->GetCurSel() < 0)
        return nullptr;
    CString name;
    c->GetLBText(c->GetCurSel(), name);
    return App().m_GpsEngine.FindReceiver(name);
}

BOOL CGpsReceiverPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    CGPSEngine& engine = App().m_GpsEngine;
    CComboBox* brands = Combo(this, 1110);
    for (POSITION pos = engine.m_Receivers.GetHeadPosition(); pos;)
    {
        CGPSReceiver* r = engine.m_Receivers.GetNext(pos);
        if (r && r->IsAvailable())
            brands->AddString(r->GetName());
    }
    // The stored brand by its whole name: one brand's name may begin another's.
    const int brand = brands->FindStringExact(-1, m_Brand);
    // A stored brand that is no longer offered falls back to the first entry. OnBrandChange then
    // takes that entry's name into m_Brand, so the page does not go on holding a name that is not
    // in the list.
    brands->SetCurSel(brand >= 0 ? brand : 0);
    FillComPorts(this, 1018);
    // The brand change below shows the receiver's rate: the list is attached (and filled) first.
    m_BaudList.SubclassDlgItem(1013, this);
    // Called by hand because SetCurSel sends no selection message. It has to come before
    // UpdateData, which would otherwise send the old brand and rate to the controls.
    OnBrandChange();
    UpdateData(FALSE);
    // The GGA correction is fixed at its stored value; nothing reads a "Using Bluetooth" choice
    // here (the receiver's port is chosen by number), so its box is not offered.
    for (int id : {2261, 1063, 1064, 1065, 2210})
        Show(this, id, false);
    Enable();
    return TRUE;
}

// Passes the chosen brand to the dialog at once, before Apply, because the Raw Data page looks up
// its receiver from there. Without a matching receiver the rate stays as it was.
void CGpsReceiverPage::OnBrandChange()
{
    CComboBox* c = Combo(this, 1110);
    if (c && c->GetCurSel() >= 0)
    {
        c->GetLBText(c->GetCurSel(), m_Brand);
        if (CMainSettingsDlg* dlg = SettingsDialog())
            dlg->m_ReceiverBrand = m_Brand;
    }
    if (CGPSReceiver* r = SelectedReceiver())
        m_Baud = r->GetCurrentBaudrate();
    m_BaudList.SelectRate(m_Baud);
    Enable();
}

void CGpsReceiverPage::OnUseDefault()
{
    CGPSReceiver* r = SelectedReceiver();
    if (!r)
        return;
    // Only some receivers have a default port; for the others the chosen port stays, and just the
    // rate is reset.
    if (r->HasDefaultComPort())
    {
        m_PortPos = r->GetDefaultComPort() - 1;
        Combo(this, 1018)->SetCurSel(m_PortPos);
    }
    m_Baud = r->GetDefaultBaudrate();
    m_BaudList.SelectRate(m_Baud);
}

CMainSettingsDlg* CGpsReceiverPage::SettingsDialog()
{
    // The dialog is looked for two windows up. The cast gives null when the page is hosted in some
    // other way, and callers then skip the sharing of choices between pages.
    return dynamic_cast<CMainSettingsDlg*>(GetParent() ? GetParent()->GetParent() : nullptr);
}

// Reads the one box directly rather than through UpdateData, which would also check the antenna
// height and could complain about a half-typed number. The dialog's copy lets the Raw Data page
// react before Apply.
void CGpsReceiverPage::OnNotUsed()
{
    m_NotUsed = IsDlgButtonChecked(1293) ? 1 : 0;
    if (CMainSettingsDlg* dlg = SettingsDialog())
        dlg->m_bReceiverNotUsed = m_NotUsed != 0;
    Enable();
}

void CGpsReceiverPage::OnEmulation()
{
    m_Emulation = IsDlgButtonChecked(1155) ? 1 : 0;
    if (CMainSettingsDlg* dlg = SettingsDialog())
        dlg->m_bReceiverEmulated = m_Emulation != 0;
    Enable();
}

// The chosen path stays in the page until Apply, and cancelling the prompt leaves the earlier one.
void CGpsReceiverPage::OnEmulationFile()
{
    CString folder = GetFolderFromPath(m_EmulationFile);
    CString name = GetFileNameFromPath(m_EmulationFile);
    int filter = 0;
    if (PromptOpenFileName(name, folder, filter, Str(IDS_LOG_FILTER, L"Log Files (*.log)|*.log|All Files (*.*)|*.*||"),
                           L""))
        m_EmulationFile = folder + name;
}

void CGpsReceiverPage::OnEmulationDefault()
{
    m_EmulationFile.Empty();
}

// Greys the page when the receiver is set up by its own program or is not used.
void CGpsReceiverPage::Enable()
{
    CGPSReceiver* r = SelectedReceiver();
    const bool external = (r && r->UseExternalSettings()) || m_NotUsed;
    for (int id : {1155, 1030, 1028, 1110, 1013, 1063, 1064, 1065, 1018})
        settings_pages::Enable(this, id, !external);
    settings_pages::Enable(this, 1849, !external && m_Emulation);
    settings_pages::Enable(this, 1850, !external && m_Emulation);
    // This must follow the loop, which disables the brand list together with the rest. With an
    // externally configured receiver the list has to stay usable, or the user could not switch to
    // another brand.
    settings_pages::Enable(this, 1110, !m_NotUsed);
}

// Decides first whether the receiver must be restarted, by comparing the page with the values
// still in force, then stores the new values, and last restarts or stops. Storing any earlier
// would make the comparisons find no difference. A change of antenna height alone causes no
// restart and reaches the receiver through SetupReceiver.
void CGpsReceiverPage::Apply()
{
    COrvaFieldApp& app = App();
    CGPSEngine& engine = app.m_GpsEngine;
    CGPSReceiver* r = engine.FindReceiver(m_Brand);
    // Emulation is cleared before the comparison below, so that moving from an emulated receiver
    // to an externally configured one counts as a change.
    if (r && r->UseExternalSettings())
        m_Emulation = 0;
    bool restart = r != engine.GetReceiver() || m_PortPos + 1 != app.m_ReceiverPort ||
                   (m_Emulation != 0) != engine.m_bEmulate.load();
    // A statement of its own, so that the call is made even when a restart is already decided; as
    // a further term of the condition above it could be skipped.
    if (r && r->SaveDifferentSettings(m_Baud))
        restart = true;
    if (m_Emulation && m_EmulationFile.CompareNoCase(engine.m_EmulationFile) != 0)
        restart = true;
    // A receiver taken back into use was stopped when it went out of use: it starts again even
    // when nothing else changed.
    if (app.m_NoGps && !m_NotUsed)
        restart = true;
    // This comes after all the reasons for a restart and overrides them: a receiver that is not
    // used is stopped at the end and must not be started first.
    if (m_NotUsed)
        restart = false;
    // Shown only when emulation goes from off to on, so it has to be tested before the engine's
    // flag is overwritten below.
    if (m_Emulation && !engine.m_bEmulate)
        ShowGpsEmulationWarning();
    app.m_ReceiverBrand = m_Brand;
    app.m_AntennaHeight = m_AntennaHeight;
    app.m_ReceiverPort = m_PortPos + 1;
    engine.m_bEmulate = m_Emulation != 0;
    engine.m_EmulationFile = m_EmulationFile;
    app.m_NoGps = m_NotUsed != 0;
    app.m_GgaElevCorrect = m_Gga;
    // The engine's current receiver gets the new values even without a restart. When the brand has
    // changed, this is still the previous receiver, as ActivateGpsReceiver is called further down.
    if (CGPSReceiver* current = engine.GetReceiver())
        current->SetupReceiver(app.m_ReceiverPort, app.m_GgaElevCorrect, app.m_AntennaHeight, app.m_ProgramFolder,
                               engine.m_bEmulate);
    if (restart)
    {
        // The raw log is stopped before the receiver is activated again, so that it is not left
        // running across the change.
        app.StopRawDataLog();
        app.ActivateGpsReceiver();
    }
    if (m_NotUsed)
    {
        engine.Stop();
        ShellHint(14, 0);
        // With no receiver in use the satellite view is turned off, and log mode 1 falls back to
        // 0; other log modes are left alone.
        app.m_ShowSatellites = false;
        if (app.GetLogWith() == 1)
            app.SetLogWith(0);
    }
}

// ---------------------------------------------------------------------------------------------
bool GetFreeMegabytes(const CString& folder, double& megabytes)
{
    ULARGE_INTEGER freeBytes{}, total{}, totalFree{};
    // An empty folder asks for the root of the current drive. On failure the caller's number is
    // left untouched, so it may be used only after a true result.
    if (!GetDiskFreeSpaceEx(folder.IsEmpty() ? L"\\" : folder.GetString(), &freeBytes, &total, &totalFree))
        return false;
    megabytes = static_cast<double>(totalFree.QuadPart) / 1048576.0;
    return true;
}

// Rounds down to a tenth of an hour, so the figure does not promise more than was computed. With
// 100 megabytes and 5 seconds there are 720 entries an hour; 100000 / (720 * 0.508) is about
// 273.40, which gives 273.4. The interval must be above 0, as it is a divisor.
double EstimateLoggingHours(double freeMegabytes, int intervalSeconds)
{
    const double entriesPerHour = 3600.0 / intervalSeconds;
    return std::floor(freeMegabytes * 1000.0 / (entriesPerHour * 0.508) * 10.0) / 10.0;
}

BEGIN_MESSAGE_MAP(CRawDataPage, CShellSettingsPage)
ON_BN_CLICKED(1420, &CRawDataPage::OnLogFile)
ON_BN_CLICKED(1421, &CRawDataPage::OnSetDefault)
ON_CBN_SELCHANGE(1419, &CRawDataPage::UpdateEstimate)
ON_BN_CLICKED(1316, &CRawDataPage::Enable)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CRawDataPage::CRawDataPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_RAWDATA, parent) {}

void CRawDataPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1316, m_Log);
    DDX_Text(pDX, 1003, m_LogFile);
    DDX_CBIndex(pDX, 1419, m_IntervalPos);
}

BOOL CRawDataPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    COrvaFieldApp& app = App();
    // The control's own text is the format for the estimate. It has to be fetched before
    // UpdateEstimate writes the finished sentence over it.
    GetDlgItemText(1418, m_Template);
    // The default name is the one of the log that the receiver chosen on the Receiver page writes.
    m_pDefaultFor = ChosenReceiver();
    // m_ShownDefault records a name that the page itself proposed. Enable compares the box with it
    // to tell a proposal, which may be replaced, from a name the user has given.
    if (app.m_DataLogFileName.IsEmpty())
        m_ShownDefault = m_LogFile = app.GetDefaultDataLogFileName(m_pDefaultFor);
    else
        m_LogFile = app.m_DataLogFileName;
    FillCombo(this, 1419, {L"5", L"2", L"1"});
    const int interval = static_cast<int>(app.m_PostProcessingLogInterval);
    // The list runs 5, 2, 1, so the positions are 0, 1 and 2. A stored interval that is not in the
    // list, such as 10, shows as 5 and is stored as 5 by Apply.
    m_IntervalPos = interval == 1 ? 2 : (interval == 2 ? 1 : 0);
    m_Log = app.m_GpsEngine.m_bAttachRawData ? 1 : 0;
    UpdateData(FALSE);
    UpdateEstimate();
    Enable();
    return TRUE;
}

// The choices on the Receiver page may have changed while this page was out of sight, so the
// controls are worked out anew when it comes to the front. OnShowWindow does the same when the
// page is shown.
void CRawDataPage::OnActivatePage(BOOL bActive)
{
    if (bActive)
        Enable();
}

void CRawDataPage::OnShowWindow(BOOL bShow, UINT)
{
    if (bShow)
        Enable();
}

void CRawDataPage::UpdateEstimate()
{
    CComboBox* c = Combo(this, 1419);
    CString entry;
    if (c && c->GetCurSel() >= 0)
        c->GetLBText(c->GetCurSel(), entry);
    // With nothing selected the text is empty and converts to 0; the lower limit of 1 keeps the
    // division in EstimateLoggingHours valid.
    const int interval = std::max(1, _wtoi(entry));
    const int slash = m_LogFile.ReverseFind(L'\\');
    // The backslash is kept, so that a log in the root of a drive gives "D:\" and not "D:", which
    // would mean the current folder of that drive.
    const CString folder = slash >= 0 ? m_LogFile.Left(slash + 1) : m_LogFile;
    double mb = 0.0;
    CString text;
    if (!GetFreeMegabytes(folder, mb))
        text = Str(33445, L"Free space available for logging is UNKNOWN. You can log for UNKNOWN hours at the "
                          L"requested logging rate.");
    else
        text.Format(m_Template, mb, EstimateLoggingHours(mb, interval));
    SetDlgItemText(1418, text);
}

// The brand picked in the open dialog goes before the stored one, so this page follows a choice
// that has not been applied yet. Returns whatever the engine finds for the name, which callers
// test for null.
CGPSReceiver* CRawDataPage::ChosenReceiver()
{
    CString brand = App().m_ReceiverBrand;
    if (auto* dlg = dynamic_cast<CMainSettingsDlg*>(GetParent() ? GetParent()->GetParent() : nullptr))
        brand = dlg->m_ReceiverBrand;
    return App().m_GpsEngine.FindReceiver(brand);
}

// Like ChosenReceiver, it prefers the dialog's unsaved choices to the stored ones. A receiver that
// is missing, has no raw data or is marked as not used gives false.
bool CRawDataPage::ChosenReceiverGivesRawData()
{
    COrvaFieldApp& app = App();
    bool emulated = app.m_GpsEngine.m_bEmulate, notUsed = app.m_NoGps;
    if (auto* dlg = dynamic_cast<CMainSettingsDlg*>(GetParent() ? GetParent()->GetParent() : nullptr))
    {
        emulated = dlg->m_bReceiverEmulated;
        notUsed = dlg->m_bReceiverNotUsed;
    }
    CGPSReceiver* r = ChosenReceiver();
    // A receiver set up by its own program (a connector) is never emulated.
    return r && r->HasRawData() && !notUsed && (r->UseExternalSettings() || !emulated);
}

// Brings the box, the log name and the buttons into line with the receiver now chosen. The order
// matters: the tick is settled first, because the state of the other controls is read from it.
void CRawDataPage::Enable()
{
    // Guards against a call before the page's window exists, when there are no controls to ask.
    if (!m_hWnd)
        return;
    CGPSReceiver* r = ChosenReceiver();
    const bool raw = ChosenReceiverGivesRawData();
    const bool internal = !r || !r->IsExternalDriver();
    // A box that cannot be had shows unticked; the tick comes back with a receiver that can.
    if (!raw && IsDlgButtonChecked(1316))
    {
        CheckDlgButton(1316, BST_UNCHECKED);
        // Remembers that the tick was taken away here and not by the user, so only such a tick is
        // put back later.
        m_bTickWhenEnabled = true;
    }
    else if (raw && m_bTickWhenEnabled)
    {
        CheckDlgButton(1316, BST_CHECKED);
        m_bTickWhenEnabled = false;
    }
    // A default name in the box follows the receiver chosen since.
    if (CString shown; r != m_pDefaultFor && (GetDlgItemText(1003, shown), shown == m_ShownDefault))
    {
        m_ShownDefault = m_LogFile = App().GetDefaultDataLogFileName(r);
        SetDlgItemText(1003, m_LogFile);
    }
    m_pDefaultFor = r;
    const bool on = IsDlgButtonChecked(1316) && raw;
    settings_pages::Enable(this, 1419, on);
    // The file name can be chosen only for a log that this program writes; for an external driver
    // the interval list alone stays available.
    settings_pages::Enable(this, 1420, on && internal);
    settings_pages::Enable(this, 1421, on && internal);
    settings_pages::Enable(this, 1316, raw);
}

void CRawDataPage::OnLogFile()
{
    // Takes up a name typed into the box first, so that the prompt starts from it. Cancelling the
    // prompt keeps that name.
    UpdateData(TRUE);
    CString path = m_LogFile;
    // The list opens on the files of the chosen receiver's kind of log, so that its existing
    // logs are there to choose: ".GPB" (first entry), ".AXS" or ".BIN".
    const CString extension = App().GetDataLogExtension(ChosenReceiver());
    const int filterIndex = extension.CompareNoCase(L".AXS") == 0   ? 2
                            : extension.CompareNoCase(L".BIN") == 0 ? 3
                                                                    : 0;
    if (PromptSaveFileName(
            path, GetFolderFromPath(path), extension, Str(540, L"Select a post-processing data log file"),
            filterIndex,
            L"Post processing data log (*.gpb)|*.gpb|(*.ssf)|*.ssf|(*.axs)|*.axs|(*.bin)|*.bin|"
            L"All Files (*.*)|*.*||"))
    {
        m_LogFile = path;
        UpdateData(FALSE);
    }
    Enable();
}

void CRawDataPage::OnSetDefault()
{
    if (ShowMessage(Str(541, L"Are you sure you want to change current log name?"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    UpdateData(TRUE);
    // Recorded together with the new default, so that the Enable call below finds the receiver
    // unchanged and does not work the name out a second time.
    m_pDefaultFor = ChosenReceiver();
    m_ShownDefault = m_LogFile = App().GetDefaultDataLogFileName(m_pDefaultFor);
    UpdateData(FALSE);
    Enable();
}

// Interval and file name are handed over before the log is switched, so that a log started by the
// switch finds the new values already set.
void CRawDataPage::Apply()
{
    COrvaFieldApp& app = App();
    static const int kIntervals[3] = {5, 2, 1};
    app.SetPostProcessingLogInterval(kIntervals[NearestPosition(m_IntervalPos, 3)]);
    app.SetDataLogFileName(m_LogFile);
    CGPSReceiver* r = ChosenReceiver();
    const bool raw = ChosenReceiverGivesRawData();
    // The program's own log is asked for and did not start: say so rather than show the box
    // unticked the next time. (A connector's program logs by itself; its receiver's port is never
    // opened here, so the switch always fails for it.)
    if (!app.EnableRawDataLog(m_Log && raw) && m_Log && raw && !r->IsExternalDriver())
    {
        CString text;
        text.Format(
            Str(IDS_RAW_LOG_NOT_STARTED, L"Raw GPS data logging has not started."),
            (app.m_DataLogFileName.IsEmpty() ? app.GetDefaultDataLogFileName() : app.m_DataLogFileName)
                .GetString());
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
    if (r && r->IsExternalDriver())
    {
        // The hint goes out only when the tick is removed from a log that was on, so the old flag
        // has to be read before the next statement replaces it.
        if (!m_Log && app.m_GpsEngine.m_bAttachRawData)
            ShellHint(29, 0);
        app.m_GpsEngine.m_bAttachRawData = m_Log != 0;
    }
}

