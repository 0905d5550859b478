// The tabbed Settings dialog and its pages.
#include "shell/CMainSettingsDlg.h"

#include "shell/COrvaFieldApp.h"
#include "shell/SettingsPageHelpers.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/AppHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/LaserGpsSharing.h"
#include "attributes/SerialInput.h"
#include "devices/LaserDevice.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "geodetic/Geodetic.h"
#include "gps/CGPSEngine.h"
#include "project/COrvaFieldDoc.h"
#include "res/FoundationRes.h"
#include "res/ShellRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <cmath>
#include <algorithm>

#ifdef ORVA_HAVE_MAPCONTROL
#include "mapcontrol/CMapControl.h"
#endif

using namespace settings_pages;

// ---------------------------------------------------------------------------------------------
CShellSettingsPage::CShellSettingsPage(UINT id, CWnd* parent) : CSettingsContainerPage(id, parent) {}

// Page constructors call this as well as the handlers, so the application object has to exist
// before a page is built.
COrvaFieldApp& CShellSettingsPage::App() const
{
    return *GetOrvaApp();
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CProjectInfoPage, CShellSettingsPage)
ON_BN_CLICKED(IDC_INFO_VERSIONS, &CProjectInfoPage::OnVersions)
END_MESSAGE_MAP()

CProjectInfoPage::CProjectInfoPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_INFO, parent) {}

// The page has no data exchange of its own: the texts are written straight into the controls once,
// so they do not follow later changes while the dialog is open. The feature count, point count and
// data version are filled in when a document is active.
BOOL CProjectInfoPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    COrvaFieldApp& app = App();
    const CString path = app.m_ProjectPath;
    SetDlgItemText(1022, GetFileNameFromPath(path));
    SetDlgItemText(1107, GetFolderFromPath(path));
    // A project path with no file behind it is shown as size 0 instead of being passed to
    // GetFileSizeByName.
    const DWORD size = FileExists(path) ? static_cast<DWORD>(GetFileSizeByName(path)) : 0;
    SetDlgItemText(1023, FormatFileSize(size));
    if (COrvaFieldDoc* doc = app.GetActiveDoc())
    {
        CString t;
        t.Format(L"%d", static_cast<int>(doc->m_Features.size()));
        SetDlgItemText(1192, t);
        t.Format(L"%d", static_cast<int>(doc->GetPointCount()));
        SetDlgItemText(1139, t);
        // The project's data version: the highest record layout met in the project file.
        t.Format(L"%d", static_cast<int>(doc->m_nFormatLevel));
        SetDlgItemText(1140, t);
    }
    SetDlgItemText(1497, L"ORVA Varira for Windows CE");
    CString version;
    GetProgramFileVersion(nullptr, version);
    SetDlgItemText(1190, Str(908, L"Version ") + version);
    SetDlgItemText(1191, Str(144, L"Field data collection and mapping."));
    SetDlgItemText(1193, Str(32988, L"support@orva.example"));
    return TRUE;
}

void CProjectInfoPage::OnVersions()
{
    // The versions dialog is reached through a hook in ShellServices. While no hook is installed
    // the button does nothing.
    if (ShellServices().showVersionsDialog)
        ShellServices().showVersionsDialog();
}

// ---------------------------------------------------------------------------------------------
CDisplayUnitsPage::CDisplayUnitsPage(CWnd* parent, UINT id) : CShellSettingsPage(id, parent)
{
    COrvaFieldApp& app = App();
    // One class serves two dialog templates, and the template id decides which. The short form
    // leaves out the operator, the area units and the bearing style, so DoDataExchange and Apply
    // must both test this flag for the same three fields.
    m_bShort = id == IDD_SETTINGS_GENERAL_PAGE;
    m_Operator = app.m_Operator;
    m_CoordSys = app.m_CoordSys;
    m_Units = app.m_Units;
    m_AreaUnits = app.m_AreaUnits;
    m_BearingStyle = app.m_BearingStyle;
    // The text mode is for display: Apply does not write it back to the application.
    m_TextMode = app.m_TextModeUnicode ? Str(692, L"Unicode") : Str(693, L"ASCII");
}

void CDisplayUnitsPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    // Skipped in both directions on the short form, so the member keeps the value the constructor
    // loaded.
    if (!m_bShort)
        DDX_Text(pDX, 1023, m_Operator);
    DDX_CBIndex(pDX, 1006, m_CoordSys);
    DDX_CBIndex(pDX, 1007, m_Units);
    if (!m_bShort)
    {
        DDX_CBIndex(pDX, 1008, m_AreaUnits);
        DDX_CBIndex(pDX, 1009, m_BearingStyle);
    }
    DDX_Text(pDX, 1568, m_TextMode);
}

BOOL CDisplayUnitsPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    FillCombo(this, 1006, {L"Latitude-Longitude WGS84", L"Northing-Easting"});
    FillCombo(this, 1007, {L"Meters", L"Feet(US)", L"Feet(International)", L"Chains", L"Kilometers",
                           L"Miles(Int. Statute)", L"Miles(U.S. Survey Statute)", L"Nautical Miles"});
    FillCombo(this, 1008, {L"Square Meters", L"Square Feet (US)", L"Hectares", L"Acres", L"Square Kilometers",
                           L"Square Miles"});
    FillCombo(this, 1009, {L"Decimal Degrees (DD.DDDDDD)", L"Deg/Min/Sec (DD.MMSSSS)"});
    SetDlgItemText(1569, Str(692, L"Unicode"));
    // The combo boxes must have their items before this transfer, because an index can be selected
    // only in a list that already holds it.
    UpdateData(FALSE);
    return TRUE;
}

// Works from the members and does not read the controls, so a saving transfer has to come first.
// On the short form the three omitted settings are left as they are in the application.
void CDisplayUnitsPage::Apply()
{
    COrvaFieldApp& app = App();
    if (!m_bShort)
        app.m_Operator = m_Operator;
    app.m_CoordSys = m_CoordSys;
    app.m_Units = m_Units;
    if (!m_bShort)
    {
        app.m_AreaUnits = m_AreaUnits;
        app.m_BearingStyle = m_BearingStyle;
    }
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CProjectionPage, CStackDialog)
ON_BN_CLICKED(1063, &CProjectionPage::OnMethod)
ON_BN_CLICKED(1064, &CProjectionPage::OnMethod)
ON_CBN_SELCHANGE(1214, &CProjectionPage::OnSystemChange)
ON_CBN_SELCHANGE(1215, &CProjectionPage::OnDatumChange)
ON_CBN_SELCHANGE(1021, &CProjectionPage::OnZoneChange)
END_MESSAGE_MAP()

int CProjectionPage::SystemCodeToPosition(int code)
{
    // The stored codes 1, 3 and 4 sit at list positions 0, 1 and 2. Any other code also gives
    // position 0, so it comes back from PositionToSystemCode as 1 and not as itself.
    return code == 3 ? 1 : (code == 4 ? 2 : 0);
}

int CProjectionPage::PositionToSystemCode(int position)
{
    // Reverse of SystemCodeToPosition: position 2 gives code 4. Position 0 gives 1, and so does
    // -1, which a combo box reports when nothing is selected.
    return position == 1 ? 3 : (position == 2 ? 4 : 1);
}

CProjectionPage::CProjectionPage(CWnd* parent) : CStackDialog(IDD_PAGE_PROJECTION, parent)
{
    m_bFullScreen = FALSE;
    COrvaFieldApp& app = *GetOrvaApp();
    m_Method = app.m_ZoneMethod != 0 ? 1 : 0;
    // The application counts these systems from 1 and the list from 0, so a stored 3 is position
    // 2. Apply adds the 1 again. The datum and the zone are stored as plain positions.
    m_NgsSystem = app.m_ZoneSysNAD - 1;
    m_NgsDatum = app.m_ZoneHDatumNAD;
    m_NgsZone = app.m_ZoneNAD;
    m_IntSystem = SystemCodeToPosition(app.m_ZoneSys3D);
    m_IntDatum = app.m_ZoneHDatum3D;
    m_IntZone = app.m_Zone3D;
    m_Hemisphere = app.m_ZoneHem;
    // The stored system is compared as a code, before any conversion to a list position. When it
    // is the custom system of the current method, the page starts on the first system, datum and
    // zone instead. Otherwise the working selection is taken from the set that belongs to the
    // method.
    const int sys = m_Method ? app.m_ZoneSys3D : app.m_ZoneSysNAD;
    if (sys == GetCustomIndex(m_Method, true))
        m_System = m_Datum = m_Zone = 0;
    else if (m_Method)
        m_System = m_IntSystem, m_Datum = m_IntDatum, m_Zone = m_IntZone;
    else
        m_System = m_NgsSystem, m_Datum = m_NgsDatum, m_Zone = m_NgsZone;
}

// Each method has its own remembered system, datum and zone, so switching back and forth loses
// neither choice. The selection is filed under the current m_Method, which means this must run
// before m_Method is changed.
void CProjectionPage::Remember()
{
    if (m_Method)
        m_IntSystem = m_System, m_IntDatum = m_Datum, m_IntZone = m_Zone;
    else
        m_NgsSystem = m_System, m_NgsDatum = m_Datum, m_NgsZone = m_Zone;
}

void CProjectionPage::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, 1063, m_Method);
    DDX_CBIndex(pDX, 1214, m_System);
    DDX_CBIndex(pDX, 1215, m_Datum);
    DDX_CBIndex(pDX, 1021, m_Zone);
    DDX_CBIndex(pDX, 1022, m_Hemisphere);
    // Apply reads the remembered sets and not m_System, m_Datum and m_Zone, so each transfer from
    // the controls has to update them.
    if (pDX->m_bSaveAndValidate)
        Remember();
}

void CProjectionPage::ApplyHemisphereRule()
{
    // The hemisphere matters for method 1 with the first system in the list, the one stored as
    // code 1. Hiding the controls does not reset m_Hemisphere, and Apply stores it for method 1
    // whatever the system is.
    const bool show = m_Method == 1 && m_System == 0;
    Show(this, 1022, show);
    Show(this, 1566, show);
}

// The datum and zone lists depend on both the method and the system, so m_Method and m_System must
// be up to date first. This fills the lists from the members' point of view and leaves selecting
// the entries to the UpdateData(FALSE) that its callers make afterwards.
void CProjectionPage::ReloadLists()
{
    LoadCoordSystemList(Combo(this, 1214), m_Method, false, false);
    LoadHDatumList(Combo(this, 1215), m_Method, m_System, true, true);
    LoadZoneList(Combo(this, 1021), m_Method, m_System, true, true, true);
}

BOOL CProjectionPage::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    ApplyHemisphereRule();
    ReloadLists();
    FillCombo(this, 1022, {L"Northern", L"Southern"});
    // Comes after the lists are filled, so that the stored positions can be selected in them.
    UpdateData(FALSE);
    return TRUE;
}

void CProjectionPage::OnMethod()
{
    // The radio button is read directly because UpdateData(TRUE) would set m_Method to the new
    // method and then have Remember file the old method's selection under it.
    const int method = IsDlgButtonChecked(1063) ? 0 : 1;
    // A click on the button that is already chosen must not reload the lists and disturb the
    // selection.
    if (method == m_Method)
        return;
    // Order matters here: save the selection under the old method, switch, load the new method's
    // selection, and then rebuild the lists before the final transfer selects the entries.
    Remember();
    m_Method = method;
    if (m_Method)
        m_System = m_IntSystem, m_Datum = m_IntDatum, m_Zone = m_IntZone;
    else
        m_System = m_NgsSystem, m_Datum = m_NgsDatum, m_Zone = m_NgsZone;
    ApplyHemisphereRule();
    ReloadLists();
    UpdateData(FALSE);
}

void CProjectionPage::OnSystemChange()
{
    // With no selection GetCurSel returns -1, which is raised to 0 so that the lists below are
    // loaded for an existing system.
    m_System = std::max(0, Combo(this, 1214)->GetCurSel());
    // The old datum and zone lists belong to the previous system. m_Datum and m_Zone are not set
    // here; they take up what the new lists show at the next transfer from the controls.
    LoadHDatumList(Combo(this, 1215), m_Method, m_System, true, true);
    LoadZoneList(Combo(this, 1021), m_Method, m_System, true, true, true);
    ApplyHemisphereRule();
}

void CProjectionPage::OnDatumChange()
{
    m_Datum = std::max(0, Combo(this, 1215)->GetCurSel());
}

// Tests at once whether the chosen zone can be converted, by trying a few points on its middle
// meridian. It warns and does not undo the choice, so the zone stays selected after the message.
void CProjectionPage::OnZoneChange()
{
    UpdateData(TRUE);
    // The test applies to method 0 with the third system and the first datum. The meridian formula
    // below holds for the six-degree zones of that list, not for other combinations.
    if (m_Method != 0 || m_System != 2 || m_Datum != 0)
        return;
    const int z = m_Zone;
    // Longitudes west of Greenwich are negative. Zone 10 gives an east edge of -(30 - 10) * 6 =
    // -120 and a west edge of -126, so the points tried lie on -123.
    double east = -(30 - z) * 6.0;
    double west = east - 6.0;
    // Two zones have one edge moved, which shifts their middle. Zone 20 runs from -66 to -63 and
    // is tried at -64.5; zone 9 runs from -131 to -126 and is tried at -128.5.
    if (z == 20)
        east -= 3.0;
    if (z == 9)
        west += 1.0;
    const double lon = (east + west) / 2.0;
    double height = 0.0, e = 0.0, n = 0.0;
    // One latitude that converts is enough, so the message appears after all three have failed.
    // The variable height is both the input and the result of the call, and none of the results
    // are used.
    for (double lat : {45.0, 57.0, 19.0})
        if (LatLonToGrid(lat, lon, height, e, n, height, false))
            return;
    ShowMessage(Str(61456, L"There is no conversion file for that Zone please choose another."));
}

// Stores the choice of the current method and tells whether it differs from what the application
// had. The settings of the other method stay untouched in the application.
bool CProjectionPage::Apply()
{
    // This sub-dialog is not part of the zone page's own data exchange, so it reads its controls
    // here. If its window was not created, the members still hold what the constructor loaded.
    if (m_hWnd)
        UpdateData(TRUE);
    COrvaFieldApp& app = *GetOrvaApp();
    // The comparison has to be finished before the first store below, or every field would match
    // itself. Positions are converted to stored form for it: position 1 is compared as code 3 for
    // method 1, and as 2 for method 0.
    bool changed = app.m_ZoneMethod != m_Method;
    if (m_Method)
        changed = changed || PositionToSystemCode(m_IntSystem) != app.m_ZoneSys3D ||
                  m_IntDatum != app.m_ZoneHDatum3D || m_IntZone != app.m_Zone3D || m_Hemisphere != app.m_ZoneHem;
    else
        changed = changed || m_NgsSystem + 1 != app.m_ZoneSysNAD || m_NgsDatum != app.m_ZoneHDatumNAD ||
                  m_NgsZone != app.m_ZoneNAD;
    app.m_ZoneMethod = m_Method;
    if (m_Method)
    {
        app.m_ZoneSys3D = PositionToSystemCode(m_IntSystem);
        app.m_ZoneHDatum3D = m_IntDatum;
        app.m_Zone3D = m_IntZone;
        app.m_ZoneHem = m_Hemisphere;
    }
    else
    {
        app.m_ZoneSysNAD = m_NgsSystem + 1;
        app.m_ZoneHDatumNAD = m_NgsDatum;
        app.m_ZoneNAD = m_NgsZone;
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
CZoneFileInfoPage::CZoneFileInfoPage(CWnd* parent) : CStackDialog(IDD_PAGE_ZONE_INFO, parent)
{
    m_bFullScreen = FALSE;
    m_ZoneLabel = Str(535, L"Zone:");
}

// Turns the record into display texts. Without a valid record it returns early and the texts stay
// as they were.
void CZoneFileInfoPage::Refresh()
{
    if (!m_pRecord || !m_pRecord->m_bValid)
        return;
    const CZoneRecord& r = *m_pRecord;
    // The record holds the coordinate system as its zone index, then the datum and the zone.
    const int system = r.m_nZone, datum = r.m_nNumber1, zone = r.m_nNumber2;
    m_MethodText = r.m_nMethod == 0 ? Str(536, L"NGS NADCON") : Str(537, L"3D Similarity");
    m_SystemText = GetCoordSystemString(r.m_nMethod, system, true, true);
    const bool custom = system == GetCustomIndex(r.m_nMethod, true);
    // A custom system under method 0 still has a datum to show. Under any other method a custom
    // system has none, so its label is disabled and the text is left blank.
    m_DatumLabelEnabled = !custom || r.m_nMethod == 0;
    m_DatumText = m_DatumLabelEnabled ? GetHDatumString(r.m_nMethod, system, datum, false, false) : CString();
    // A custom system is described by a file and not by a numbered zone, so the same field shows
    // the file name and its label changes to match.
    if (custom)
    {
        m_ZoneLabel = Str(538, L"Coord. System File:");
        m_ZoneText = r.m_strZoneFile;
    }
    else
    {
        m_ZoneLabel = Str(535, L"Zone:");
        m_ZoneText = GetZoneString(r.m_nMethod, system, zone, true, false, false);
    }
    if (m_hWnd)
        UpdateData(FALSE);
}

void CZoneFileInfoPage::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1214, m_SystemText);
    DDX_Text(pDX, 1215, m_DatumText);
    DDX_Text(pDX, 1045, m_MethodText);
    DDX_Text(pDX, 1021, m_ZoneText);
    DDX_Text(pDX, 1218, m_ZoneLabel);
    Enable(this, 1219, m_DatumLabelEnabled);
    // With a valid record the two angles are exchanged directly with the record, which is the zone
    // page's own m_Record reached by pointer and not a copy. Without one the fields fall back to
    // plain texts.
    if (m_pRecord && m_pRecord->m_bValid)
    {
        DDX_LatLong(pDX, 1216, m_pRecord->m_dAngle1, true);
        DDX_LatLong(pDX, 1217, m_pRecord->m_dAngle2, false);
    }
    else
    {
        DDX_Text(pDX, 1216, m_Lat);
        DDX_Text(pDX, 1217, m_Lon);
    }
}

BOOL CZoneFileInfoPage::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    Refresh();
    UpdateData(FALSE);
    return TRUE;
}

// Makes the zone file's record the project's current one and copies its method, system, datum and
// zone into the application's settings. The return value tells whether one of those four differs
// from before.
bool CZoneFileInfoPage::Apply()
{
    COrvaFieldApp& app = *GetOrvaApp();
    // The pointer is set in CZoneFilePage::OnInitDialog. While it is null there is nothing to
    // store, and the result is "no change".
    if (!m_pRecord)
        return false;
    const CZoneRecord& r = *m_pRecord;
    GetProjectApp().m_ZoneRecord = r;
    const bool intl = r.m_nMethod != 0;
    const int system = r.m_nZone, datum = r.m_nNumber1, zone = r.m_nNumber2;
    // As in CProjectionPage::Apply, the comparison comes before the stores. Here the record's
    // system number is used as it stands, with no conversion from a list position, because the
    // record already holds the stored form.
    bool changed = app.m_ZoneMethod != r.m_nMethod;
    if (intl)
        changed = changed || app.m_ZoneSys3D != system || app.m_ZoneHDatum3D != datum || app.m_Zone3D != zone;
    else
        changed = changed || app.m_ZoneSysNAD != system || app.m_ZoneHDatumNAD != datum || app.m_ZoneNAD != zone;
    app.m_ZoneMethod = r.m_nMethod;
    (intl ? app.m_ZoneSys3D : app.m_ZoneSysNAD) = system;
    (intl ? app.m_ZoneHDatum3D : app.m_ZoneHDatumNAD) = datum;
    (intl ? app.m_Zone3D : app.m_ZoneNAD) = zone;
    return changed;
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CZoneFilePage, CShellSettingsPage)
ON_BN_CLICKED(1002, &CZoneFilePage::OnBrowse)
ON_BN_CLICKED(1182, &CZoneFilePage::OnClear)
ON_BN_CLICKED(1181, &CZoneFilePage::OnUse)
END_MESSAGE_MAP()

CZoneFilePage::CZoneFilePage(CWnd* parent)
    : CShellSettingsPage(IDD_SETTINGS_ZONE_PAGE, parent), m_Projection(nullptr), m_Info(nullptr)
{
    COrvaFieldApp& app = App();
    // The page works on its own copy of the record, so browsing or clearing does not alter the
    // project's record until Apply.
    m_Record = GetProjectApp().m_ZoneRecord;
    m_Use = app.m_UseZoneFile ? 1 : 0;
    m_ZoneFile = app.m_ZoneFile;
}

// The two sub-dialogs are members of the page, so their windows are destroyed here while the
// objects behind them still exist.
CZoneFilePage::~CZoneFilePage()
{
    if (m_Projection.m_hWnd)
        m_Projection.DestroyWindow();
    if (m_Info.m_hWnd)
        m_Info.DestroyWindow();
}

void CZoneFilePage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1181, m_Use);
    DDX_Text(pDX, 1021, m_ZoneFile);
}

BOOL CZoneFilePage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    // Must be set before m_Info is created: its OnInitDialog calls Refresh, which reads the record
    // through this pointer.
    m_Info.m_pRecord = &m_Record;
    m_Projection.Create(IDD_PAGE_PROJECTION, this);
    m_Info.Create(IDD_PAGE_ZONE_INFO, this);
    CRect frame;
    // The control only marks the place for the sub-dialogs. Its rectangle is taken in the page's
    // client coordinates, which child windows are positioned in, and then it is hidden.
    if (CWnd* f = GetDlgItem(1213))
    {
        f->GetWindowRect(&frame);
        ScreenToClient(&frame);
        f->ShowWindow(SW_HIDE);
    }
    for (CWnd* sub : {static_cast<CWnd*>(&m_Projection), static_cast<CWnd*>(&m_Info)})
    {
        CRect r;
        sub->GetWindowRect(&r);
        // Centres each sub-dialog in the frame. With a frame 300 wide and a sub-dialog 240 wide,
        // the left edge moves in by 30. A sub-dialog wider than the frame gets a negative offset
        // and sticks out evenly on both sides.
        sub->SetWindowPos(nullptr, frame.left + (frame.Width() - r.Width()) / 2,
                          frame.top + (frame.Height() - r.Height()) / 2, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The two sub-dialogs occupy the same place, so exactly one is shown: the record's details
    // when a zone file is used, the manual projection choice when not.
    m_Info.ShowWindow(m_Use ? SW_SHOW : SW_HIDE);
    m_Projection.ShowWindow(m_Use ? SW_HIDE : SW_SHOW);
    return TRUE;
}

// Brings the check box, the file name and the visible sub-dialog into line with the members. The
// handlers change the members and then call this.
void CZoneFilePage::Refresh()
{
    // A zone file cannot be used without a valid record, so the choice falls back to manual
    // projection. This comes before the transfer so that the check box shows the corrected state.
    if (m_Use && !m_Record.m_bValid)
        m_Use = 0;
    if (m_Use)
        m_Info.Refresh();
    UpdateData(FALSE);
    m_Info.ShowWindow(m_Use ? SW_SHOW : SW_HIDE);
    m_Projection.ShowWindow(m_Use ? SW_HIDE : SW_SHOW);
}

// Returns true when a file was chosen, moved and read. On cancel or failure m_Record and
// m_ZoneFile keep their old values, although a file that was already moved stays in its new place.
bool CZoneFilePage::ChooseZoneFile()
{
    COrvaFieldApp& app = App();
    CFileDialogCE2 dlg(true, Str(129, L"ZON"), nullptr, 0, Str(135, L"Zone file (*.zon)|*.zon|All Files (*.*)|*.*||"));
    dlg.m_strInitialDir = app.m_DataFolder;
    dlg.m_strTitle = Str(539, L"Select a zone file");
    if (dlg.DoModal() != IDOK)
        return false;
    // The zone file must lie in the data folder; its ".PJ5" companion goes with it when there is one.
    const CString chosen = dlg.GetPathName();
    CString name = chosen;
    if (!MoveFileToStorageFolder(name))
        return false;
    const int dot = chosen.ReverseFind(L'.');
    // The dot counts as the start of an extension only when it comes after the last backslash.
    // "\Maps\North.zon" gives "\Maps\North.PJ5", while "\Maps.old\North" keeps its folder name
    // whole and gives "\Maps.old\North.PJ5". The original path is used because name is passed to
    // the move and may no longer hold it.
    CString companion = (dot > chosen.ReverseFind(L'\\') ? chosen.Left(dot) : chosen) + L".PJ5";
    if (FileExists(companion))
        MoveFileToStorageFolder(companion);
    COrvaFieldDoc* doc = app.GetActiveDoc();
    if (!doc)
        return false;
    // The document reads zone files by their name in the data folder, where the file now lies.
    CZoneRecord fresh;
    // The file is read into a separate record, so a file that cannot be read does not spoil the
    // one in use.
    if (!doc->ReadZoneFile(name, fresh))
        return false;
    m_Record = fresh;
    m_ZoneFile = name;
    return true;
}

void CZoneFilePage::OnBrowse()
{
    if (ChooseZoneFile())
        Refresh();
}

// Forgets the file name and switches back to manual projection. The file itself is not deleted,
// and m_Record keeps its contents.
void CZoneFilePage::OnClear()
{
    if (m_ZoneFile.IsEmpty())
        return;
    m_Use = 0;
    m_ZoneFile.Empty();
    Refresh();
}

void CZoneFilePage::OnUse()
{
    // The new state is worked out from m_Use and not from the check box. If there is no file yet
    // the user is asked for one, and cancelling returns m_Use to 0. Refresh then writes the final
    // state back to the box.
    m_Use = m_Use ? 0 : 1;
    if (m_Use && m_ZoneFile.IsEmpty() && !ChooseZoneFile())
        m_Use = 0;
    Refresh();
}

void CZoneFilePage::Apply()
{
    COrvaFieldApp& app = App();
    app.m_ZoneFile = m_ZoneFile;
    app.m_UseZoneFile = m_Use != 0;
    // Only the sub-dialog that is in use stores its values, since both write the same method and
    // zone settings. Its result is kept so that the dialog can tell whether the coordinate setup
    // changed.
    m_UpdateNeeded = m_Use ? m_Info.Apply() : m_Projection.Apply();
}

// ---------------------------------------------------------------------------------------------
CLoggingOptionsPage::CLoggingOptionsPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_LOGGING, parent)
{
    COrvaFieldApp& app = App();
    m_AskName = app.m_AskForPointName;
    m_AskAttributes = app.m_AskForAttributes;
    m_AskDepth = app.m_AskForLakeDepth != 0;
    m_SaveQuality = app.m_SaveQualityTag;
    // The stored value runs the other way round from the check box: 0 means the beep is on. Apply
    // turns it back in the same way.
    m_Beep = app.m_Sound == 0;
    m_FullMap = app.m_FullMap;
    m_WarnFullMap = app.m_WarnFullMapLogInterval;
}

void CLoggingOptionsPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1164, m_AskName);
    DDX_Check(pDX, 1165, m_AskAttributes);
    DDX_Check(pDX, 1132, m_AskDepth);
    DDX_Check(pDX, 1634, m_SaveQuality);
    DDX_Check(pDX, 1131, m_Beep);
    DDX_Check(pDX, 1316, m_FullMap);
    DDX_Check(pDX, 2185, m_WarnFullMap);
}

BOOL CLoggingOptionsPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    // The depth question is hidden and its value cleared before the transfer. Once this page has
    // been opened, Apply therefore stores 0 for it; a page that was not opened puts back the value
    // loaded by the constructor.
    Show(this, 1132, false);
    m_AskDepth = 0;
    UpdateData(FALSE);
    return TRUE;
}

void CLoggingOptionsPage::Apply()
{
    COrvaFieldApp& app = App();
    app.m_AskForLakeDepth = m_AskDepth;
    app.m_Sound = m_Beep ? 0 : 1;
    app.m_AskForAttributes = m_AskAttributes != 0;
    app.m_AskForPointName = m_AskName != 0;
    app.m_FullMap = m_FullMap != 0;
    app.m_WarnFullMapLogInterval = m_WarnFullMap != 0;
    app.m_SaveQualityTag = m_SaveQuality != 0;
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CFoldersPage, CShellSettingsPage)
ON_BN_CLICKED(1018, &CFoldersPage::OnBrowseFeature)
ON_BN_CLICKED(1003, &CFoldersPage::OnBrowseWaypoint)
ON_BN_CLICKED(1113, &CFoldersPage::OnClearFeature)
ON_BN_CLICKED(1114, &CFoldersPage::OnClearWaypoint)
ON_BN_CLICKED(1004, &CFoldersPage::OnSelectBackup)
ON_BN_CLICKED(1005, &CFoldersPage::OnSelectData)
END_MESSAGE_MAP()

CFoldersPage::CFoldersPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_FILES, parent)
{
    COrvaFieldApp& app = App();
    m_FeatureFile = app.m_FeatureFile;
    m_WaypointFile = app.m_WaypointFile;
    m_BackupFolder = app.m_BackupFolder;
    m_DataFolder = app.m_DataFolder;
    m_AutoBackup = app.m_AutoBackup;
}

void CFoldersPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Text(pDX, 1019, m_FeatureFile);
    DDX_Text(pDX, 1020, m_WaypointFile);
    DDX_CBIndex(pDX, 1007, m_WaypointUnit);
    DDX_Text(pDX, 1568, m_DataFolder);
    DDX_Text(pDX, 1567, m_BackupFolder);
    DDX_Check(pDX, 1316, m_AutoBackup);
    // Free space is worked out again on each transfer to the controls, so a handler that changes a
    // folder needs just UpdateData(FALSE) to bring the figures up to date.
    if (!pDX->m_bSaveAndValidate)
    {
        SetDlgItemText(1791, FormatFreeSpace(m_DataFolder));
        SetDlgItemText(1790, FormatFreeSpace(m_BackupFolder));
    }
}

BOOL CFoldersPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    FillCombo(this, 1007, {L"Lat/Lon", L"Meters", L"Feet(US)", L"Int. Feet"});
    // The unit is loaded after its list has been filled and before the transfer that selects it.
    m_WaypointUnit = App().m_WaypointUnits;
    // The backup controls are hidden here, and automatic backup is cleared below, so Apply
    // switches it off once the page has been opened. The stored backup folder is kept.
    for (int id : {1790, 2263, 2262, 1004, 1567, 1316})
        Show(this, id, false);
    m_AutoBackup = 0;
    UpdateData(FALSE);
    return TRUE;
}

// Shared by the feature and waypoint buttons. The output string is written after both the choice
// and the move have succeeded, so callers can pass a member directly and it survives a cancel.
bool CFoldersPage::BrowseFile(UINT extId, const wchar_t* ext, UINT filterId, const wchar_t* filter, CString& out)
{
    CFileDialogCE2 dlg(true, Str(extId, ext), nullptr, 0x1004, Str(filterId, filter));
    dlg.m_strInitialDir = m_DataFolder;
    if (dlg.DoModal() != IDOK)
        return false;
    // The page's data folder is the program's (a folder chosen on the page is taken at once), which
    // is the storage folder the file is moved into.
    CString name = dlg.GetPathName();
    if (!MoveFileToStorageFolder(name))
        return false;
    // The file now lies in the data folder: the setting keeps its name alone, as the project
    // looks for it in the data folder.
    out = name;
    return true;
}

void CFoldersPage::OnBrowseFeature()
{
    // The other fields are read first, because the later UpdateData(FALSE) writes all of them and
    // would otherwise discard what the user has typed.
    UpdateData(TRUE);
    if (BrowseFile(132, L"FEA", 134, L"Feature file (*.fea)|*.fea|All Files (*.*)|*.*||", m_FeatureFile))
    {
        // Set here because Apply detects a change by comparing names. A different file with the
        // same name as the old one would go unnoticed there.
        m_FeatureFileChanged = true;
        UpdateData(FALSE);
    }
}

void CFoldersPage::OnBrowseWaypoint()
{
    UpdateData(TRUE);
    // A file chosen is a new file, whose format starts at Lat/Lon; Cancel keeps the file and its
    // format as they were.
    if (BrowseFile(131, L"WAY", 136, L"Waypoint file (*.way)|*.way|All Files (*.*)|*.*||", m_WaypointFile))
        m_WaypointUnit = 0;
    UpdateData(FALSE);
}

// No change flag is set here: the empty name differs from the stored one, and Apply notices that
// by comparison.
void CFoldersPage::OnClearFeature()
{
    UpdateData(TRUE);
    m_FeatureFile.Empty();
    UpdateData(FALSE);
}

void CFoldersPage::OnClearWaypoint()
{
    UpdateData(TRUE);
    m_WaypointFile.Empty();
    UpdateData(FALSE);
}

void CFoldersPage::OnSelectBackup()
{
    UpdateData(TRUE);
    if (ChooseFolderEx(this, m_BackupFolder))
        UpdateData(FALSE);
}

// Unlike the other choices on this page, a new data folder is given to the application at once and
// not in Apply. Files browsed for afterwards are moved to the program's storage folder, which has
// to agree with the folder shown here.
void CFoldersPage::OnSelectData()
{
    UpdateData(TRUE);
    if (ShowMessage(Str(790, L"The Data Folder is the location where user supplied support files are stored. "
                             L"Do you want to change this folder?"),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The choice is made on a copy, so cancelling leaves m_DataFolder as it was. Choosing the same
    // folder again also ends here and keeps the two file names.
    const CString old = m_DataFolder;
    CString folder = old;
    if (!ChooseFolderEx(this, folder))
        return;
    if (folder == old)
        return;
    // Both settings are bare names that are looked up in the data folder, so they would not refer
    // to the same files in the new one.
    m_FeatureFile.Empty();
    m_WaypointFile.Empty();
    CollapseDoubleBackslashes(folder);
    // The warning repeats for as long as the chosen folder is on a storage card and the user
    // answers Yes to picking another. Answering No accepts the card. Cancelling the folder dialog
    // leaves the loop with the last folder chosen, not with the old one.
    while (
        IsOnStorageCard(folder) &&
        ShowMessage(Str(61453, L"The directory you have chosen is on removable storage and presents a risk "
                               L"of file coruption during power suspend and resume. Would you please choose "
                               L"a different directory?"),
                    MB_YESNO) == IDYES)
        if (!ChooseFolderEx(this, folder))
            break;
    m_DataFolder = folder;
    App().m_DataFolder = folder;
    UpdateData(FALSE);
}

void CFoldersPage::Apply()
{
    COrvaFieldApp& app = App();
    // Each value is compared before it is stored, so that the flags report real changes. A flag
    // already set by a browse handler is not cleared when the names are equal.
    if (app.m_FeatureFile != m_FeatureFile)
    {
        m_FeatureFileChanged = true;
        app.m_FeatureFile = m_FeatureFile;
    }
    if (app.m_WaypointFile != m_WaypointFile)
    {
        m_WaypointFileChanged = true;
        app.m_WaypointFile = m_WaypointFile;
    }
    // A negative position means that no unit is selected, and the stored unit then stays. A new
    // unit counts as a change of the waypoint file, because the same file has to be read
    // differently.
    if (m_WaypointUnit >= 0 && app.m_WaypointUnits != m_WaypointUnit)
    {
        m_WaypointFileChanged = true;
        app.m_WaypointUnits = m_WaypointUnit;
    }
    CollapseDoubleBackslashes(m_BackupFolder);
    app.m_BackupFolder = m_BackupFolder;
    app.m_AutoBackup = m_AutoBackup != 0;
    // Repeated here because a folder picked in the storage card loop of OnSelectData has not been
    // through it.
    CollapseDoubleBackslashes(m_DataFolder);
    app.m_DataFolder = m_DataFolder;
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CLaserSettingsPage, CShellSettingsPage)
ON_BN_CLICKED(1028, &CLaserSettingsPage::OnUseDefault)
ON_BN_CLICKED(1316, &CLaserSettingsPage::OnNotUsed)
ON_BN_CLICKED(2210, &CLaserSettingsPage::OnBluetooth)
ON_CBN_SELCHANGE(1015, &CLaserSettingsPage::OnModelChange)
END_MESSAGE_MAP()

CLaserSettingsPage::CLaserSettingsPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_LASER, parent)
{
    COrvaFieldApp& app = App();
    m_Brand = app.m_LaserBrand;
    m_Baud = app.m_LaserBaud;
    m_Bluetooth = app.m_LaserBluetooth;
    // Port 99 is the Bluetooth connection; a stored port outside the list starts at COM 1.
    m_PortPos = app.m_LaserPort == 99 ? 0 : NearestPosition(app.m_LaserPort - 1, 33);
    m_NotUsed = app.m_NoLaser;
    m_Interval = app.m_LaserInterval;
    m_BtCode = app.m_LaserBtCode;
}

// Besides moving the data, each transfer in either direction switches the page between its
// Bluetooth and serial layouts. m_Bluetooth has to be exchanged before the layout is chosen from
// it.
void CLaserSettingsPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 1316, m_NotUsed);
    DDX_Check(pDX, 1636, m_Interval);
    DDX_Check(pDX, 2210, m_Bluetooth);
    DDX_Control(pDX, 1015, m_Model);
    DDX_Control(pDX, 1026, m_BaudList);
    DDX_BaudRate(pDX, 1026, m_Baud);
    DDX_CBIndex(pDX, 1016, m_PortPos);
    DDX_Text(pDX, 1140, m_Caption);
    DDX_Text(pDX, 2213, m_BtCode);
    DDX_ValueCombo(pDX, 1015, m_Brand);
    // The caption is chosen after its own DDX_Text line has run, so a new caption reaches the
    // screen at the next transfer to the controls.
    const bool bt = m_Bluetooth != 0;
    m_Caption = bt ? Str(61454, L"If used, please enter the bluetooth connection authentication code.")
                   : Str(61455, L"Serial port (If you have one Com port, choose COM 1):");
    settings_pages::Enable(this, 2212, bt);
    Show(this, 2212, bt);
    // The serial controls and the authentication code are alternatives: one group is shown and
    // enabled while the other is hidden and disabled.
    for (int id : {1026, 1016, 1028})
    {
        settings_pages::Enable(this, id, !bt);
        Show(this, id, !bt);
    }
    settings_pages::Enable(this, 2213, bt);
    Show(this, 2213, bt);
}

BOOL CLaserSettingsPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    FillComPorts(this, 1016);
    // The first transfer works out the caption and the second displays it.
    UpdateData(FALSE);
    UpdateData(FALSE);
    // The two rules follow the transfers because DoDataExchange enables the serial controls by the
    // Bluetooth state alone and would undo the "not used" state.
    NotUsedRule();
    IntervalRule();
    return TRUE;
}

void CLaserSettingsPage::NotUsedRule()
{
    for (int id : {1028, 1015, 1026, 1016})
        settings_pages::Enable(this, id, !m_NotUsed);
}

void CLaserSettingsPage::IntervalRule()
{
    // Interval logging takes its offsets from the lasers that can measure on their own.
    settings_pages::Enable(this, 1636, CLaserDevice::SupportsIntervalLogging(m_Brand));
}

void CLaserSettingsPage::OnModelChange()
{
    // The brand must be read from the list before the rule and the baud rate can depend on it.
    UpdateData(TRUE);
    IntervalRule();
    // Two models set their own baud rate as soon as they are picked: 1200 for brand 2 and 57600
    // for brand 7. For any other model the current rate is kept, unlike in OnUseDefault.
    if (m_Brand == 2)
        m_Baud = 1200;
    else if (m_Brand == 7)
        m_Baud = 57600;
    UpdateData(FALSE);
}

void CLaserSettingsPage::OnUseDefault()
{
    UpdateData(TRUE);
    // The same two special rates as in OnModelChange, but here any other brand is reset to 4800.
    m_Baud = m_Brand == 2 ? 1200 : (m_Brand == 7 ? 57600 : 4800);
    UpdateData(FALSE);
}

void CLaserSettingsPage::OnNotUsed()
{
    // Only this box is read. A full transfer would run the layout code in DoDataExchange, which
    // enables controls without regard to this setting.
    m_NotUsed = IsDlgButtonChecked(1316) ? 1 : 0;
    NotUsedRule();
}

void CLaserSettingsPage::OnBluetooth()
{
    // The pair is needed: the first call reads the box and picks the matching layout and caption,
    // and the second puts that caption on the screen.
    UpdateData(TRUE);
    UpdateData(FALSE);
}

void CLaserSettingsPage::Apply()
{
    COrvaFieldApp& app = App();
    // With no port picked the old port stays: port 0 names no serial port.
    if (m_Bluetooth)
        app.m_LaserPort = 99;
    else if (m_PortPos >= 0)
        app.m_LaserPort = m_PortPos + 1;
    // With no model selected the position is negative, and the stored brand stays.
    if (m_Brand >= 0)
        app.m_LaserBrand = m_Brand;
    app.m_LaserBaud = m_Baud;
    app.m_NoLaser = m_NotUsed != 0;
    app.m_LaserInterval = m_Interval != 0;
    app.m_LaserBluetooth = m_Bluetooth != 0;
    app.m_LaserBtCode = m_BtCode;
}

// ---------------------------------------------------------------------------------------------
namespace
{
// One row for each user port. The columns are baud rate, port, parity, stop bits and the "disable"
// box, and the code addresses them by position. Enable relies on the box being last, so that its
// loop over the first four leaves it out.
const int kPortControls[2][5] = {{1026, 1016, 1027, 1028, 1792}, {1029, 1018, 1030, 1031, 1793}};
} // namespace

BEGIN_MESSAGE_MAP(CPortsPage, CShellSettingsPage)
ON_BN_CLICKED(1792, &CPortsPage::OnDisable)
ON_BN_CLICKED(1793, &CPortsPage::OnDisable)
ON_BN_CLICKED(2176, &CPortsPage::OnActiveSync)
END_MESSAGE_MAP()

CPortsPage::CPortsPage(CWnd* parent) : CShellSettingsPage(IDD_PAGE_COM, parent)
{
    for (int i = 0; i < 2; ++i)
    {
        const CSerialInputPort& port = UserSerialPort(i);
        m_Port[i].baud = port.m_nBaud;
        // Ports are numbered from 1 and list positions from 0, so COM 3 is position 2.
        m_Port[i].portPos = port.m_nPort - 1;
        // The parity list runs Even, Odd, None, the reverse of the stored values: 0 is shown at
        // position 2 (None) and 2 at position 0 (Even). A value outside 0 to 2 becomes -1, which
        // selects nothing and makes Apply keep the stored value.
        m_Port[i].parityPos = port.m_nParity >= 0 && port.m_nParity <= 2 ? 2 - port.m_nParity : -1;
        // Stop bits need no reversal: values 0, 1 and 2 stand for the entries 1, 1.5 and 2. Values
        // outside that range are treated as for parity.
        m_Port[i].stopPos = port.m_nStop >= 0 && port.m_nStop <= 2 ? port.m_nStop : -1;
        m_Port[i].disabled = port.m_bOn ? 0 : 1;
    }
}

void CPortsPage::DoDataExchange(CDataExchange* pDX)
{
    CShellSettingsPage::DoDataExchange(pDX);
    DDX_Check(pDX, 2176, m_ActiveSync);
    for (int i = 0; i < 2; ++i)
    {
        DDX_Control(pDX, kPortControls[i][0], m_BaudList[i]);
        DDX_BaudRate(pDX, kPortControls[i][0], m_Port[i].baud);
        DDX_CBIndex(pDX, kPortControls[i][1], m_Port[i].portPos);
        DDX_CBIndex(pDX, kPortControls[i][2], m_Port[i].parityPos);
        DDX_CBIndex(pDX, kPortControls[i][3], m_Port[i].stopPos);
        DDX_Check(pDX, kPortControls[i][4], m_Port[i].disabled);
    }
}

BOOL CPortsPage::OnInitDialog()
{
    CShellSettingsPage::OnInitDialog();
    for (int i = 0; i < 2; ++i)
    {
        FillComPorts(this, kPortControls[i][1]);
        FillCombo(this, kPortControls[i][2], {L"Even", L"Odd", L"None"});
        FillCombo(this, kPortControls[i][3], {L"1", L"1.5", L"2"});
    }
    // The box has the opposite sense to the stored setting: it is checked when automatic
    // connection is off.
    m_ActiveSync = App().ReadAutoConnect() ? 0 : 1;
    UpdateData(FALSE);
    Enable();
    return TRUE;
}

// The "disable" box itself is left alone, or a port that was switched off could not be switched on
// again.
void CPortsPage::Enable()
{
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            settings_pages::Enable(this, kPortControls[i][c], m_Port[i].disabled == 0);
}

void CPortsPage::OnDisable()
{
    // Both ports share this handler, so both boxes are read, whichever one was clicked.
    m_Port[0].disabled = IsDlgButtonChecked(1792) ? 1 : 0;
    m_Port[1].disabled = IsDlgButtonChecked(1793) ? 1 : 0;
    Enable();
}

// There is no ActiveSync on this system: the check box keeps the stored auto-connect value of the
// program's registry ("ControlPanel\Comm", "AutoCnct"), which the program restores at exit.
void CPortsPage::OnActiveSync()
{
    // This setting takes effect on the click and is not part of Apply, so closing the dialog in
    // another way does not take it back.
    UpdateData(TRUE);
    const bool wantOn = m_ActiveSync == 0;
    HKEY panel = nullptr, comm = nullptr;
    // The keys are opened and not created. If either key or the value is missing, nothing is
    // written.
    if (RegOpenKeyEx(HKEY_CURRENT_USER, L"ControlPanel", 0, KEY_ALL_ACCESS, &panel) != ERROR_SUCCESS)
        return;
    if (RegOpenKeyEx(panel, L"Comm", 0, KEY_ALL_ACCESS, &comm) == ERROR_SUCCESS)
    {
        DWORD value = 0, size = sizeof value, type = 0;
        if (RegQueryValueEx(comm, L"AutoCnct", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
            ERROR_SUCCESS)
        {
            // The value is written when its on or off state really changes. A nonzero value other
            // than 1 already counts as on and is not replaced by 1.
            if ((!wantOn && value != 0) || (wantOn && value == 0))
            {
                const DWORD v = wantOn ? 1 : 0;
                RegSetValueEx(comm, L"AutoCnct", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
            }
        }
        RegCloseKey(comm);
    }
    RegCloseKey(panel);
}

void CPortsPage::Apply()
{
    for (int i = 0; i < 2; ++i)
    {
        CSerialInputPort& port = UserSerialPort(i);
        // The old settings are saved before the port object is overwritten, so that the test below
        // can tell whether a running connection has to be restarted.
        const int baud = port.m_nBaud, number = port.m_nPort, parity = port.m_nParity, stop = port.m_nStop;
        const bool on = port.m_bOn;
        port.m_nBaud = m_Port[i].baud;
        if (m_Port[i].portPos >= 0)
            port.m_nPort = m_Port[i].portPos + 1;
        port.m_bOn = m_Port[i].disabled == 0;
        // Turns the reversed list order back into the stored value: position 2 (None) gives 0. A
        // negative position leaves the old value, as it does for the port number and the stop
        // bits.
        if (m_Port[i].parityPos >= 0)
            port.m_nParity = 2 - m_Port[i].parityPos;
        if (m_Port[i].stopPos >= 0)
            port.m_nStop = m_Port[i].stopPos;
        const bool changed = baud != port.m_nBaud || number != port.m_nPort || parity != port.m_nParity ||
                             stop != port.m_nStop || on != port.m_bOn;
        // A port that attribute fields are reading from goes on with the new settings at once
        // (its fields stay subscribed); one switched off stops. A port not running opens with them
        // when a field next asks for it.
        if (changed && port.IsRunning())
        {
            // The connection is closed first, since the new settings are taken up when it is
            // opened again. If that fails the user is told, the settings stay stored, and the loop
            // goes on to the other port.
            port.StopConnection();
            if (port.m_bOn && !port.StartConnection())
            {
                CString text;
                text.Format(L"Unable to open user serial port COM%d.", port.m_nPort);
                ShowMessage(text);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CMainSettingsDlg, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainSettingsDlg::CMainSettingsDlg(CWnd* parent)
    : CStackDialog(IDD_SETTINGS, parent), m_InfoPage(nullptr), m_GeneralPage(nullptr), m_ZonePage(nullptr),
      m_LoggingPage(nullptr), m_SignalPage(nullptr), m_FilesPage(nullptr), m_ReceiverPage(nullptr),
      m_LaserPage(nullptr), m_RawDataPage(nullptr), m_ComPage(nullptr)
{
    SetOkOnly();
}

CMainSettingsDlg::~CMainSettingsDlg() = default;

BOOL CMainSettingsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    COrvaFieldApp& app = *GetOrvaApp();
    // The previous value is kept and put back in OnDestroy, so a dialog opened while the flag is
    // already set does not clear it for its caller.
    m_SavedModalUi = app.m_ModalUiActive;
    app.m_ModalUiActive = true;
    m_ReceiverBrand = app.m_ReceiverBrand;
    m_bReceiverEmulated = app.m_GpsEngine.m_bEmulate;
    m_bReceiverNotUsed = app.m_NoGps;
    {
        CWaitCursor wait;
        UpdateData(FALSE); // attaches the tab control
        m_Tab.SetValidateMode(2);
        struct PageEntry
        {
            UINT title;
            const wchar_t* fallback;
            CDialog* page;
            UINT id;
        };
        // The order here is the order of the tabs. OnDestroy stores the tab position under
        // "SetPg", so moving an entry changes which page a stored number opens.
        const PageEntry all[] = {
            {308, L"Info", &m_InfoPage, IDD_PAGE_INFO},
            {525, L"General", &m_GeneralPage, IDD_PAGE_GENERAL},
            {526, L"Zone", &m_ZonePage, IDD_SETTINGS_ZONE_PAGE},
            {527, L"Logging", &m_LoggingPage, IDD_PAGE_LOGGING},
            {33232, L"Signal", &m_SignalPage, IDD_PAGE_SIGNAL},
            {528, L"Files", &m_FilesPage, IDD_PAGE_FILES},
            {529, L"Receiver", &m_ReceiverPage, IDD_PAGE_RECEIVER},
            {530, L"Laser", &m_LaserPage, IDD_PAGE_LASER},
            {33107, L"Com", &m_ComPage, IDD_PAGE_COM},
            {524, L"Raw Data", &m_RawDataPage, IDD_PAGE_RAWDATA},
        };
        for (const PageEntry& e : all)
        {
            // View-only mode keeps Info, General, Zone and Receiver, which then take positions 0
            // to 3. OnOK must skip the same pages that are left out here.
            if (app.m_ViewOnly && e.page != &m_InfoPage && e.page != &m_GeneralPage && e.page != &m_ZonePage &&
                e.page != &m_ReceiverPage)
                continue;
            m_Tab.AddPage(Str(e.title, e.fallback), e.page, e.id);
        }
        if (m_StartPage)
            m_Tab.SelectPage(app.m_ViewOnly ? 3 : 5);
        else
            m_Tab.SelectPage(static_cast<int>(app.GetProfileInt(L"Persist", L"SetPg", 0)));
    }
    UpdateData(FALSE);
    if (m_CommandBar.m_hWnd)
    {
        // Only the stacking order changes: the flags make the call ignore the zero position and
        // size.
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

void CMainSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_SETTINGS_TABS, m_Tab);
}

void CMainSettingsDlg::OnOK()
{
    // If the transfer fails, the dialog stays open and no page has stored anything. The Apply
    // methods rely on this call, as most of them use their members without reading the controls.
    if (!UpdateData(TRUE))
        return;
    CWaitCursor wait;
    COrvaFieldApp& app = *GetOrvaApp();
    m_InfoPage.Apply();
    m_GeneralPage.Apply();
    m_ZonePage.Apply();
    // These pages were not added to the tabs in view-only mode, so their settings are left alone.
    if (!app.m_ViewOnly)
    {
        m_LoggingPage.Apply();
        m_SignalPage.Apply();
        m_FilesPage.Apply();
    }
    m_ReceiverPage.Apply();
    if (!app.m_ViewOnly)
    {
        m_LaserPage.Apply();
        m_ComPage.Apply();
        m_RawDataPage.Apply();
    }
    // Saving waits until the pages have put their values into the application, and comes before
    // the document is told to redraw with them.
    app.SaveSettings();
    // Asked after m_ZonePage.Apply, which is what works out the answer. The document gets 1 when
    // the coordinate setup changed and 0 for other settings.
    const bool update = m_ZonePage.IsUpdateNeeded();
    if (COrvaFieldDoc* doc = app.GetActiveDoc())
        doc->UpdateAll(11, update ? 1 : 0);
#ifdef ORVA_HAVE_MAPCONTROL
    if (update)
        if (auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl()))
            map->ZoomToAll();
#endif
    EndDialog(IDOK);
}

// Runs however the dialog is closed, so the last open tab is remembered and the modal flag
// restored after a cancel too.
void CMainSettingsDlg::OnDestroy()
{
    CStackDialog::OnDestroy();
    COrvaFieldApp& app = *GetOrvaApp();
    // A parent window receives WM_DESTROY before its children are destroyed, so the tab control
    // can still be asked for its selection.
    if (m_Tab.m_hWnd)
        app.WriteProfileInt(L"Persist", L"SetPg", m_Tab.GetCurSel());
    app.m_ModalUiActive = m_SavedModalUi;
}

// ---------------------------------------------------------------------------------------------
void InstallSettingsPageFactory()
{
    // Lets the shared settings dialog create this program's pages and report back to its document
    // without knowing their classes. The lambdas capture nothing, so they stay valid after this
    // function returns.
    CSettingsPageFactory f;
    // Passing this template id puts CDisplayUnitsPage into its short form.
    f.createGeneralPage = [](CWnd* parent)
    { return std::make_unique<CDisplayUnitsPage>(parent, IDD_SETTINGS_GENERAL_PAGE); };
    f.createZonePage = [](CWnd* parent) { return std::make_unique<CZoneFilePage>(parent); };
    f.notifyDocument = [](bool updateNeeded)
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return false;
        // Settings are saved even when no document is open. The result tells whether a document
        // was actually notified, so it is false in that case.
        app->SaveSettings();
        COrvaFieldDoc* doc = app->GetActiveDoc();
        if (!doc)
            return false;
        doc->UpdateAll(11, updateNeeded ? 1 : 0);
        return true;
    };
    SetSettingsPageFactory(f);
}
