#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellDialogs.h"

#include "foundation/FileHelpers.h"
#include "geodetic/Geodetic.h"
#include "foundation/FilePrompts.h"
#include "shell/ShellGps.h"
#include "ui/Gdi.h"
#include "foundation/MessageDialogs.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/MapApp.h"
#include "gps/GPSMessages.h"
#include "gps/GPSSupport.h"
#include "geometry/CTextFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/OrvaResources.h"
#include "res/ShellRes.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "ui/Menu.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"

#include <filesystem>

namespace
{
COrvaFieldApp* g_orvaApp = nullptr;

// The coordinate-system catalogue ProjCsBD.BIN goes into the program folder, where the projection
// files of exports and layers look for it (the folder named after the running program), from
// beside the executable (build folder), the folder above it, or ../share/orvafield (installed
// layout). A copy of the same size is left as it is.
void InstallCatalogue(const CString& programFolder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        return;
    const fs::path dir = exe.parent_path();
    const fs::path candidates[] = {dir / "ProjCsBD.BIN", dir.parent_path() / "ProjCsBD.BIN",
                                   dir.parent_path() / "share" / "orvafield" / "ProjCsBD.BIN"};
    fs::path target;
    if (!DevicePath::ToHost(programFolder + L"ProjCsBD.BIN", target))
        return;
    for (const fs::path& c : candidates)
    {
        if (!fs::is_regular_file(c, ec))
            continue;
        if (fs::exists(target, ec) && fs::file_size(target, ec) == fs::file_size(c, ec))
            return;
        fs::create_directories(target.parent_path(), ec);
        fs::copy_file(c, target, fs::copy_options::overwrite_existing, ec);
        return;
    }
}
} // namespace

COrvaFieldApp* GetOrvaApp()
{
    return g_orvaApp;
}

BEGIN_MESSAGE_MAP(COrvaFieldApp, CWinApp)
ON_COMMAND(ID_FILE_NEW, &COrvaFieldApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &COrvaFieldApp::OnFileOpen)
ON_COMMAND(ID_BACKUP, &COrvaFieldApp::OnBackup)
ON_COMMAND(ID_CUSTOMIZE, &COrvaFieldApp::OnCustomize)
ON_COMMAND(ID_RUN_SCRIPT, &COrvaFieldApp::OnRunScript)
ON_UPDATE_COMMAND_UI(ID_RUN_SCRIPT, &COrvaFieldApp::OnUpdateRunScript)
ON_COMMAND(ID_SETTINGS, &COrvaFieldApp::OnSettings)
ON_COMMAND(ID_POST_PROCESSING, &COrvaFieldApp::OnPostProcessingUpdate)
ON_COMMAND(ID_FILE_MRU_FILE1, &COrvaFieldApp::OnOpenLastProject)
ON_COMMAND(ID_APP_EXIT, &COrvaFieldApp::OnAppExit)
END_MESSAGE_MAP()

CString COrvaFieldApp::GetLastProject()
{
    // The list holds only the entries that are set; its first one is "File1" of its section.
    return m_pRecentFileList ? GetProfileString(L"Recent File List", L"File1", L"") : CString();
}

void COrvaFieldApp::OnOpenLastProject()
{
    const CString last = GetLastProject();
    if (!last.IsEmpty())
        OpenProjectFile(last);
}

void COrvaFieldApp::OnAppExit()
{
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->m_hWnd))
        m_pMainWnd->SendMessage(WM_CLOSE, 0, 0);
    else
        ::PostQuitMessage(0);
}

COrvaFieldApp::COrvaFieldApp()
    : CWinAppCE(L"ORVA Varira"), m_InDocumentReset(GetProjectApp().m_bOpening),
      m_ModalUiActive(ModalUIFlag()), m_pFont(std::make_unique<CFont>()), m_Font(*m_pFont),
      m_pGpsEngine(MakeGpsEngine()), m_GpsEngine(*m_pGpsEngine),
      m_DataFolder(GetProjectApp().m_strDataFolder), m_BackupFolder(GetProjectApp().m_strBackupFolder),
      m_FeatureFile(GetProjectApp().m_strFeatureFile), m_WaypointFile(GetProjectApp().m_strWaypointFile),
      m_ZoneMethod(GetProjectApp().m_Zone.m_nMethod), m_ZoneSys3D(GetProjectApp().m_Zone.m_nZone[1]),
      m_ZoneSysNAD(GetProjectApp().m_Zone.m_nZone[0]), m_ZoneHDatum3D(GetProjectApp().m_Zone.m_nNumber1[1]),
      m_ZoneHDatumNAD(GetProjectApp().m_Zone.m_nNumber1[0]), m_Zone3D(GetProjectApp().m_Zone.m_nNumber2[1]),
      m_ZoneNAD(GetProjectApp().m_Zone.m_nNumber2[0]), m_ZoneFile(GetProjectApp().m_strZoneFile),
      m_UseZoneFile(GetProjectApp().m_bZoneFileInUse), m_ProjectPath(GetProjectApp().m_strProjectPath),
      m_Operator(GetProjectApp().m_strUserName), m_AskForAttributes(GetProjectApp().m_bAskForAttributes),
      m_BasemapConfigName(GetProjectApp().m_strBasemapConfig), m_ProjectExtents(GetProjectApp().m_MapBox),
      m_TextModeUnicode(GetProjectApp().m_bTextModeUnicode)
{
    g_orvaApp = this;
    m_ModalUiActive = false;
    // The settings the members above refer to outlive an application object (they are the
    // project's): a new one starts them from the application's initial values.
    m_InDocumentReset = false;
    m_DataFolder.Empty();
    m_BackupFolder.Empty();
    m_FeatureFile.Empty();
    m_WaypointFile.Empty();
    m_ZoneMethod = 0;
    m_ZoneHDatum3D = 3;
    m_ZoneHDatumNAD = 1;
    m_Zone3D = 0;
    m_ZoneNAD = 0;
    m_ZoneFile.Empty();
    m_UseZoneFile = false;
    m_ProjectPath.Empty();
    m_Operator.Empty();
    m_AskForAttributes = true;
    m_BasemapConfigName.Empty();
    m_ProjectExtents.Invalidate();
    m_TextModeUnicode = false;
    m_pszRunningName = m_RunningName;
    m_pszWindowClass = m_WindowClassName;
    m_nActivateMessage = WM_ORVA_ACTIVATE;
    RegisterProgramResources();
    RegisterShellStrings();
    RegisterShellDialogs();
    BindProgramMapSettings(*this);
    CreateProgramBasemap(*this);
    CreateProgramScriptHost(*this);
    // Until the profile is read, each method's coordinate system is its UTM system, as a fresh
    // profile gives it.
    m_ZoneSys3D = GetUTMIndex(1, true);
    m_ZoneSysNAD = GetUTMIndex(0, true);
    m_Font.CreateFont(-11, 0, 0, 0, 400, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, L"Tahoma");
    // The receivers keep their settings (the "Baud" of each) in the program's own profile.
    GpsSetProfile(&GetAppProfile());
    if (ShellServices().registerConnectorReceivers)
        ShellServices().registerConnectorReceivers();
    ResetStickyLogMode();
}

COrvaFieldApp::~COrvaFieldApp()
{
    // Resident scripts end first: their handlers may still reach the rest of the program.
    DestroyProgramScriptHost(*this);
    CloseEventLog();
    ShellStopGps();
    // A raster pass still drawing reads the background images, which go with the application.
    if (IMapRasterThread* raster = GetMapApp().m_pRasterThread)
        raster->Cancel();
    DestroyProgramBasemap(*this);
    FreePointSymbols();
    // The marks are saved with the program's end; marks that could not be saved are said.
    static_cast<void>(SaveRedliningOrSay(m_RedlineLayer));
    if (m_pScriptsMenu)
    {
        ::DestroyMenu(m_pScriptsMenu);
        m_pScriptsMenu = nullptr;
    }
    AddRecentProject(m_ProjectPath);
    UnbindProgramMapSettings(*this);
    GpsSetProfile(nullptr);
    if (g_orvaApp == this)
        g_orvaApp = nullptr;
}

BOOL COrvaFieldApp::PreTranslateMessage(MSG* pMsg)
{
    return CWinAppCE::PreTranslateMessage(pMsg);
}

BOOL COrvaFieldApp::OnIdle(LONG lCount)
{
    if (lCount == 0)
    {
        if (COrvaFieldDoc* doc = GetActiveDoc())
            doc->FreeRetired();
        LoggingApp().FreeRetiredWaypoints();
        m_RedlineLayer.FreeRetired();
        // A setting reaches the profile shortly after it changed, wherever it was changed (a
        // menu, a dialog, a script), so that a power cut keeps it: the first idle time after a
        // burst of messages, at most every ten seconds (a receiver's fixes bring an idle time
        // each second, and a program at rest should cost next to nothing), hands all of them
        // over. The store writes only what changed, and writes it durably a moment later; an
        // exit then finds nothing new.
        constexpr DWORD kSettingsSaveMs = 10000;
        const DWORD now = GetTickCount();
        if (m_bSettingsLoaded && now - m_SettingsSavedAt >= kSettingsSaveMs)
        {
            m_SettingsSavedAt = now;
            m_UdfOpen = !m_ProjectPath.IsEmpty();
            SaveSettings();
        }
        // The redlining marks reach their file a moment after they changed, wherever they were
        // changed (the map's pen and text tools, a dialog, a script), so that a power cut keeps
        // them; the layer writes only when its marks differ from its file's.
        constexpr DWORD kRedliningSaveMs = 2000;
        if (now - m_RedliningSavedAt >= kRedliningSaveMs)
        {
            m_RedliningSavedAt = now;
            // A failure is said when the project closes (or is backed up), not at each idle time.
            static_cast<void>(m_RedlineLayer.SaveRedliningLayerIfChanged());
        }
    }
    return CWinAppCE::OnIdle(lCount);
}

void COrvaFieldApp::ResetStickyLogMode()
{
    m_StickyLogMode = false;
    m_StickyNewFeature = true;
}

void ShellHint(UINT hint, LPARAM data)
{
    if (COrvaFieldApp* app = GetOrvaApp())
        if (COrvaFieldDoc* doc = app->GetActiveDoc())
            doc->UpdateAll(hint, data);
}

CString ShellQualityName(int code)
{
    return CUdfPointRecord::GetSignalQualityName(code);
}

bool COrvaFieldApp::IsProjectOpen() const
{
    return !m_ProjectPath.IsEmpty();
}

COrvaFieldDoc* COrvaFieldApp::GetActiveDoc() const
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return nullptr;
    return dynamic_cast<COrvaFieldDoc*>(frame->GetActiveDocument());
}

CMainFrame* COrvaFieldApp::GetMainFrame() const
{
    if (!m_pMainWnd || !::IsWindow(m_pMainWnd->m_hWnd))
        return nullptr;
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

CWnd* ShellMainWindow()
{
    COrvaFieldApp* app = GetOrvaApp();
    return app ? app->GetMainFrame() : nullptr;
}

COrvaFieldView* ShellActiveView()
{
    CMainFrame* frame = GetOrvaApp() ? GetOrvaApp()->GetMainFrame() : nullptr;
    return frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
}

CModeBar* COrvaFieldApp::GetModeBar() const
{
    CMainFrame* frame = GetMainFrame();
    return frame ? &frame->m_ModeBar : nullptr;
}

void COrvaFieldApp::InitDataFolders()
{
    m_ProgramFolder = GetProgramFolder();
    SetGpsEmulationFolder(m_ProgramFolder);
    m_DataFolder = L"\\Built-in Storage";
    ::CreateDirectory(m_DataFolder, nullptr);
    m_DataFolder = L"\\Built-in Storage\\ORVA";
    ::CreateDirectory(m_DataFolder, nullptr);
    m_DataFolder += L"\\";
    CollapseDoubleBackslashes(m_DataFolder);
    m_BackupFolder = m_DataFolder;
    ::CreateDirectory(m_ProgramFolder + L"GeoData", nullptr);
}

bool COrvaFieldApp::ReadAutoConnect()
{
    HKEY cp = nullptr, comm = nullptr;
    bool on = false;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, L"ControlPanel", 0, KEY_READ, &cp) == ERROR_SUCCESS)
    {
        if (RegOpenKeyEx(cp, L"Comm", 0, KEY_READ, &comm) == ERROR_SUCCESS)
        {
            DWORD value = 0, type = 0, size = sizeof value;
            if (RegQueryValueEx(comm, L"AutoCnct", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD)
                on = value != 0;
            RegCloseKey(comm);
        }
        RegCloseKey(cp);
    }
    return on;
}

void COrvaFieldApp::KeepAutoConnectToRestore()
{
    // The value to put back at exit is kept in the settings while the program runs: a run cut
    // short (a power cut, a kill) leaves it there, and the next run puts back that value rather
    // than the one the cut run left behind.
    const int kept = GetProfileInt(L"Persist", L"AutoCnctAtStart", -1);
    m_SavedAutoConnect = kept >= 0 ? kept != 0 : ReadAutoConnect();
    WriteProfileInt(L"Persist", L"AutoCnctAtStart", m_SavedAutoConnect ? 1 : 0);
    m_AutoConnectKept = true;
}

void COrvaFieldApp::SetAutoConnect(bool on)
{
    HKEY cp = nullptr, comm = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, L"ControlPanel", 0, KEY_ALL_ACCESS, &cp) != ERROR_SUCCESS)
        return;
    if (RegOpenKeyEx(cp, L"Comm", 0, KEY_ALL_ACCESS, &comm) == ERROR_SUCCESS)
    {
        DWORD value = 0, type = 0, size = sizeof value;
        if (RegQueryValueEx(comm, L"AutoCnct", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD)
        {
            if (!on && value != 0)
            {
                value = 0;
                RegSetValueEx(comm, L"AutoCnct", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
                m_SavedAutoConnect = true;
            }
            else if (on && value == 0)
            {
                value = 1;
                RegSetValueEx(comm, L"AutoCnct", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof value);
                m_SavedAutoConnect = false;
            }
        }
        RegCloseKey(comm);
    }
    RegCloseKey(cp);
}

void COrvaFieldApp::AddRecentProject(const CString& path)
{
    if (path.IsEmpty() || !m_pRecentFileList)
        return;
    try
    {
        m_pRecentFileList->Add(path);
        m_pRecentFileList->WriteList();
    }
    catch (...)
    {
    }
}

void COrvaFieldApp::ApplyViewOnlyMode(CMenu* menu)
{
    if (menu)
    {
        menu->RemoveMenu(1, MF_BYPOSITION);
        menu->RemoveMenu(2, MF_BYPOSITION);
        const UINT commands[] = {ID_EXPORT_MIF,      ID_RUN_SCRIPT,     ID_EXPORT,
                                 ID_POST_PROCESSING, ID_BACKUP,         ID_LOGGED_POINTS,
                                 ID_LOGGED_FEATURES, ID_OFFSET_OPTIONS, ID_FEATURE_CODES};
        for (UINT c : commands)
            menu->RemoveMenu(c, MF_BYCOMMAND);
    }
    m_ViewOnly = true;
    m_LargeButtons = false;
    if (CModeBar* bar = GetModeBar())
    {
        const UINT hide[] = {32794, 32777, 32882, 32781, 32800, 32883, 32930, 32806, 32846, 32847, 32848};
        for (UINT c : hide)
            bar->ShowButton(c, false);
        const UINT show[] = {32821, 32842, 32785, 32896};
        for (UINT c : show)
            bar->ShowButton(c, true);
    }
}

bool COrvaFieldApp::RegisterWindowClass()
{
    if (m_ClassRegistered)
        return true;
    WNDCLASS wc{};
    wc.style = 11;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = m_hInstance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(0x40000006));
    wc.lpszClassName = m_WindowClassName;
    WNDCLASS existing{};
    if (!::RegisterClass(&wc) && !::GetClassInfo(m_hInstance, m_WindowClassName, &existing))
        return false;
    m_ClassRegistered = true;
    return true;
}

BOOL COrvaFieldApp::InitInstance()
{
    // The start-up runs outside the message dispatch, yet pumps messages (the first-run Settings
    // dialog, the start-up script's boxes, document edits): a close request that arrives meanwhile
    // waits for it as for any handler, and is delivered once the start-up has returned.
    CHandlerScope startupScope(false);
    if (!CWinAppCE::InitInstance())
        return FALSE;
    ShowSplash();

    if (!RegisterWindowClass())
        return FALSE;

    SetRegistryKey(L"Kelvanestromveldish");
    KeepAutoConnectToRestore();
    InitDataFolders();
    InstallCatalogue(m_ProgramFolder);
    LoadStdProfileSettings(4);
    LoadSettings();
    // The storage folder (the data folder the settings name) is where files are moved and file
    // dialogs open: it is there from the start.
    EnsureStorageFolder();

    AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(COrvaFieldDoc),
                                          RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(COrvaFieldView)));
    ::Sleep(0);
    m_InDocumentReset = true;
    GetProjectApp().m_bOpening = true;
    CWinApp::OnFileNew();
    GetProjectApp().m_bOpening = false;
    m_InDocumentReset = false;
    CMainFrame* frame = GetMainFrame();
    if (frame)
    {
        frame->RecalcLayout();
        frame->m_ModeBar.LoadLayout();
    }
    ApplyStartupFile();
    if (!m_ViewOnly)
        BuildScriptsMenu();
    if (m_pMainWnd)
    {
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
        m_pMainWnd->SetForegroundWindow();
    }
    AfxPumpPendingMessages();
    if (frame)
        frame->RemoveStartupMenuItems();
    if (!GetMainFrame())
        return FALSE;

    InitGpsReceivers();
    LoadGpsStatusTexts();
    if (GetProfileInt(L"Persist", L"Been here", 0) == 0)
    {
        if (ShellServices().showSettingsDialog)
            ShellServices().showSettingsDialog(true);
        WriteProfileInt(L"Persist", L"Been here", 1);
    }
    if (!m_PowerNotify.Open())
        ShowMessage(L"Can't initialize power management", MB_OK);
    if (GetProjectApp().initGeodeticParams)
        GetProjectApp().initGeodeticParams();
    if (!m_NoGps)
        ActivateGpsReceiver();
    // The start-up script runs when it can be read; a missing one is skipped without a word.
    const CString startup = m_ProgramFolder + L"startup.bas";
    CFile probe;
    if (probe.Open(startup, CFile::modeRead | CFile::shareDenyNone))
    {
        probe.Close();
        ShellServices().runScript(startup);
    }

    CCommandLineInfo info;
    ParseCommandLine(info);
    CString name = info.m_strFileName;
    if (!name.IsEmpty())
    {
        name = m_DataFolder + name;
        if (!FileExists(name))
            name.Empty();
    }
    if (!m_strScreenshot.empty() && frame)
        frame->ScheduleScreenshot(m_strScreenshot, m_dScreenshotSeconds);
    if (name.IsEmpty() || !OpenProjectFile(name))
        RunStartupDialog(*this);
    return TRUE;
}

int COrvaFieldApp::ExitInstance()
{
    CloseSplash();
    // An automatic backup still copying is given up; the previous backup stays whole.
    m_BackupJob.reset();
    ShellStopGps();
    if (m_ClassRegistered)
        ::UnregisterClass(m_WindowClassName, m_hInstance);
    m_UdfOpen = !m_ProjectPath.IsEmpty();
    // A second instance ends before it read the profile: writing its initial values would
    // overwrite the running instance's settings.
    if (m_bSettingsLoaded)
        SaveSettings();
    if (m_SavedAutoConnect)
        SetAutoConnect(true);
    // Put back: nothing is left for the next run to put back.
    if (m_AutoConnectKept)
        WriteProfileInt(L"Persist", L"AutoCnctAtStart", -1);
    return CWinAppCE::ExitInstance();
}

void COrvaFieldApp::OnSettings()
{
    if (ShellServices().showSettingsDialog && ShellServices().showSettingsDialog(false) == IDOK)
    {
        SaveSettings();
        // The zone may have changed under the layers shown: they are checked against it, also
        // when the user switched the projection warning off for loading.
        CheckProjections(true);
    }
}
