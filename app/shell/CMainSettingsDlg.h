// The program's tabbed "Settings" dialog and its ten pages. Each page copies its settings out of
// the application object when it is built, exchanges them with its controls, and copies them back
// in Apply, which the dialog's OK handler calls only after every page passed its exchange.
#pragma once

#include "devices/BaudRateCombo.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/CStackDialog.h"
#include "foundation/CValueCombo.h"
#include "foundation/CustomControls.h"
#include "project/ProjectApp.h"

class COrvaFieldApp;

// The shell's settings pages: the page pattern on top of the settings page. The General and Zone
// pages also serve the short two-page Settings dialog, which stores a page through SaveSettings.
class CShellSettingsPage : public CSettingsContainerPage
{
public:
    CShellSettingsPage(UINT id, CWnd* parent);
    COrvaFieldApp& App() const;
    void SaveSettings() override {}
};

class CProjectInfoPage : public CShellSettingsPage
{
public:
    explicit CProjectInfoPage(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnVersions();
    void Apply() {}

protected:
    DECLARE_MESSAGE_MAP()
};

class CDisplayUnitsPage : public CShellSettingsPage
{
public:
    explicit CDisplayUnitsPage(CWnd* parent, UINT id = 2018);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void SaveSettings() override { Apply(); }

    CString m_Operator;
    CString m_TextMode;
    int m_CoordSys = 0, m_Units = 0, m_AreaUnits = 0, m_BearingStyle = 0;
    bool m_bShort = false;
};

class CProjectionPage : public CStackDialog
{
public:
    explicit CProjectionPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    bool Apply();
    static int SystemCodeToPosition(int code);
    static int PositionToSystemCode(int position);
    void OnMethod();
    void OnSystemChange();
    void OnDatumChange();
    void OnZoneChange();
    void ApplyHemisphereRule();
    void ReloadLists();

    int m_Method = 0, m_System = 0, m_Datum = 0, m_Zone = 0, m_Hemisphere = 0;
    int m_NgsSystem = 0, m_NgsDatum = 0, m_NgsZone = 0;
    int m_IntSystem = 0, m_IntDatum = 0, m_IntZone = 0;

protected:
    void Remember();
    DECLARE_MESSAGE_MAP()
};

class CZoneFileInfoPage : public CStackDialog
{
public:
    explicit CZoneFileInfoPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Refresh();
    bool Apply();

    CZoneRecord* m_pRecord = nullptr;
    CString m_Lat, m_Lon, m_SystemText, m_DatumText, m_MethodText, m_ZoneText, m_ZoneLabel;
    bool m_DatumLabelEnabled = true;
};

class CZoneFilePage : public CShellSettingsPage
{
public:
    explicit CZoneFilePage(CWnd* parent);
    ~CZoneFilePage() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void SaveSettings() override { Apply(); }
    bool IsUpdateNeeded() const override { return m_UpdateNeeded; }
    void Refresh();
    bool ChooseZoneFile();
    void OnBrowse();
    void OnClear();
    void OnUse();

    CZoneRecord m_Record;
    int m_Use = 0;
    CString m_ZoneFile;
    CProjectionPage m_Projection;
    CZoneFileInfoPage m_Info;
    bool m_UpdateNeeded = false;

protected:
    DECLARE_MESSAGE_MAP()
};

class CLoggingOptionsPage : public CShellSettingsPage
{
public:
    explicit CLoggingOptionsPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();

    int m_AskName = 0, m_AskAttributes = 0, m_AskDepth = 0, m_SaveQuality = 0, m_Beep = 0, m_FullMap = 0,
        m_WarnFullMap = 0;
};

class CGpsFilterPage : public CShellSettingsPage
{
public:
    explicit CGpsFilterPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void Enable();
    void OnFilterClick();

    int m_EpochCount = 1, m_DgpsOnly = 0, m_Filter = 0, m_NoAvg = 0;
    int m_MaxHdopPos = -1, m_TimeoutPos = -1, m_MinSatsPos = -1;

protected:
    DECLARE_MESSAGE_MAP()
};

class CFoldersPage : public CShellSettingsPage
{
public:
    explicit CFoldersPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    bool BrowseFile(UINT extId, const wchar_t* ext, UINT filterId, const wchar_t* filter, CString& out);
    void OnBrowseFeature();
    void OnBrowseWaypoint();
    void OnClearFeature();
    void OnClearWaypoint();
    void OnSelectBackup();
    void OnSelectData();

    CString m_FeatureFile, m_WaypointFile, m_BackupFolder, m_DataFolder;
    int m_AutoBackup = 0;
    int m_WaypointUnit = -1;
    bool m_FeatureFileChanged = false;
    bool m_WaypointFileChanged = false;

protected:
    DECLARE_MESSAGE_MAP()
};

class CGpsReceiverPage : public CShellSettingsPage
{
public:
    explicit CGpsReceiverPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    class CGPSReceiver* SelectedReceiver();
    void OnBrandChange();
    void OnUseDefault();
    void OnNotUsed();
    void OnEmulation();
    void OnEmulationFile();
    void OnEmulationDefault();
    void Enable();
    // The Settings dialog the page sits in (null for a page shown on its own).
    class CMainSettingsDlg* SettingsDialog();

    CBaudRateCombo m_BaudList;
    CDistanceUnitCaption m_UnitCaption;
    double m_AntennaHeight = 0.0;
    int m_Baud = 4800, m_PortPos = 0, m_Emulation = 0, m_NotUsed = 0, m_Gga = 0;
    CString m_Brand, m_EmulationFile;

protected:
    DECLARE_MESSAGE_MAP()
};

class CLaserSettingsPage : public CShellSettingsPage
{
public:
    explicit CLaserSettingsPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void NotUsedRule();
    void IntervalRule();
    void OnModelChange();
    void OnUseDefault();
    void OnNotUsed();
    void OnBluetooth();

    CBaudRateCombo m_BaudList;
    CLaserTypeCombo m_Model;
    int m_Brand = 0, m_Baud = 4800, m_PortPos = 0, m_NotUsed = 0, m_Interval = 0, m_Bluetooth = 0;
    CString m_Caption, m_BtCode;

protected:
    DECLARE_MESSAGE_MAP()
};

// The Com page edits the application's two user serial input ports themselves (UserSerialPort):
// OK gives a port its new settings at once, and a port that is running reopens with them (or
// stops when it was switched off). The ports keep their profile sections ("UserPort",
// "UserPort2"), written when the settings are saved.
class CPortsPage : public CShellSettingsPage
{
public:
    explicit CPortsPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void Enable();
    void OnDisable();
    void OnActiveSync();

    struct Port
    {
        int baud = 4800, portPos = 0, parityPos = -1, stopPos = -1, disabled = 0;
    } m_Port[2];
    CBaudRateCombo m_BaudList[2];
    int m_ActiveSync = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CRawDataPage : public CShellSettingsPage
{
public:
    explicit CRawDataPage(CWnd* parent);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnActivatePage(BOOL bActive) override;
    void Apply();
    void Enable();
    void UpdateEstimate();
    void OnLogFile();
    void OnSetDefault();
    class CGPSReceiver* ChosenReceiver();
    // The receiver as chosen on the Receiver page can give raw data: a brand with raw data, in
    // use, and not emulated (an emulation log has no raw data and the port stays closed).
    bool ChosenReceiverGivesRawData();

    int m_Log = 0, m_IntervalPos = 0;
    CString m_LogFile, m_Template;
    // The default name the file-name box was last given, and the receiver it was made for; while
    // the box still shows it, it follows the receiver chosen on the Receiver page.
    CString m_ShownDefault;
    class CGPSReceiver* m_pDefaultFor = nullptr;
    // The box was ticked when the chosen receiver stopped giving raw data: it is ticked again when
    // the choice gives raw data again.
    bool m_bTickWhenEnabled = false;

protected:
    void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()
};

// The free megabytes of the volume that holds the folder; false when they cannot be read.
bool GetFreeMegabytes(const CString& folder, double& megabytes);
// Hours of raw logging that the free space holds at 0.508 KB an entry, rounded down to tenths.
double EstimateLoggingHours(double freeMegabytes, int intervalSeconds);

// Installs the General (short) and Zone pages as the short Settings dialog's pages.
void InstallSettingsPageFactory();

class CMainSettingsDlg : public CStackDialog
{
public:
    explicit CMainSettingsDlg(CWnd* parent);
    ~CMainSettingsDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CSettingsTabCtrl m_Tab;
    CProjectInfoPage m_InfoPage;
    CDisplayUnitsPage m_GeneralPage;
    CZoneFilePage m_ZonePage;
    CLoggingOptionsPage m_LoggingPage;
    CGpsFilterPage m_SignalPage;
    CFoldersPage m_FilesPage;
    CGpsReceiverPage m_ReceiverPage;
    CLaserSettingsPage m_LaserPage;
    CRawDataPage m_RawDataPage;
    CPortsPage m_ComPage;
    int m_StartPage = 0;
    // The receiver as chosen on the Receiver page (brand, emulation, not used), before OK.
    CString m_ReceiverBrand;
    bool m_bReceiverEmulated = false;
    bool m_bReceiverNotUsed = false;
    bool m_SavedModalUi = false;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
