// The program's one application object: the settings read from the profile, the GPS engine, the
// folders, the feature library (shared with the project data), the GPS state and the operations
// that the whole program calls: logging points into features, relocating points, the modes, the
// project open commands and the backup, the GPS activation and the DOP filter.
#pragma once

#include "shell/CWinAppCE.h"
#include "shell/PostProcessing.h"
#include "shell/ShellServices.h"

#include "foundation/CPowerNotify.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "imaging/CImageSequence.h"
#include "project/CLogFeature.h"
#include "project/ProjectBackup.h"

#include "core/Collections.h"
#include "geometry/CBoundingBox.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class COrvaFieldDoc;
class CGPSEngine;
class CGPSReceiver;
class CGPSData;
class CFeatureType;
class CFont;
class CUdfFeatureRecord;
class CUdfPointRecord;
struct CPointObservation;
class CMainFrame;
class CModeBar;
class CTextFile;
class CMenu;
class CDataLog;
class CPolyline;
class CCoordSysRef;
class CGpsAveragingMapCtrl;
class IShellBasemap;
class CPoint3D;
class CStringArray;

class COrvaFieldApp : public CWinAppCE
{
public:
    COrvaFieldApp();
    ~COrvaFieldApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The message loop's idle turn: besides the command user interface, the logged records and
    // way points that left the project while the program was busy are freed here, where no
    // message is being handled and no modal loop runs.
    BOOL OnIdle(LONG lCount) override;

    // Start-up and shutdown.
    // Registers the main frame's window class; false when that fails.
    bool RegisterWindowClass();
    void InitDataFolders();
    bool ReadAutoConnect();
    // Learns the auto-connect value to put back at exit (the one a run cut short kept, or the
    // value now) and keeps it in the settings until the exit has put it back.
    void KeepAutoConnectToRestore();
    void SetAutoConnect(bool on);
    void AddRecentProject(const CString& path);
    // The first entry of the recent-file list (as written to the profile), or empty.
    CString GetLastProject();
    void ApplyViewOnlyMode(CMenu* menu);

    // Settings.
    void LoadSettings();
    void SaveSettings();
    // The point symbols: the icons of the symbol library, then the user symbols (settings loading
    // fills the map's symbol list; the destructor empties it and unloads the library).
    void LoadPointSymbols();
    void FreePointSymbols();
    bool PublishDataFolder(const CString& folder);
    bool EnableRawDataLog(bool on);
    // Raw data log for post-processing (one log session at a time).
    bool StartRawDataLog();
    bool StopRawDataLog();
    // After the receiver started again: switches its raw output back on while a raw-data log
    // runs; a receiver that does not ends the session and says so. True when nothing is wrong.
    bool RestoreRawDataOutput();
    bool IsRawDataLogOpen() const;
    // The running raw data log's status text (the Log dialog's quality line); false without one.
    bool GetRawDataLogStatus(CString& status) const;
    bool ReceiverHasRawData() const;
    bool SetPostProcessingLogInterval(int seconds);
    CString GetDataLogExtension();
    CString GetDefaultDataLogFileName();
    // The same for the log a given receiver would write (the receiver chosen on the Settings
    // dialog before it is in use); empty for none and for a receiver without raw data.
    CString GetDataLogExtension(CGPSReceiver* receiver);
    CString GetDefaultDataLogFileName(CGPSReceiver* receiver);
    bool SetDataLogFileName(const CString& name);
    bool EndRawDataLogSession();
    // Ends a running raw-data log without asking, and forgets its file name: the project the log
    // belongs to is closing.
    void CloseRawDataLog();

    // Post-processing update (File > More > Post-processing Update...).
    void OnPostProcessingUpdate();
    bool ReadCorrectedPositions(const CString& path, CCorrectedPositions& positions);
    bool ReadCorrectedPositionsDbf(const CString& path, CCorrectedPositions& positions);
    // Gives matching logged points their corrected positions, as one group of the project file;
    // the number of points rewritten (-1 when a write failed, said once: no point changed), and in
    // unmatched the positions of the file that match no raw-data mark.
    int UpdatePostProcessedPoints(const CCorrectedPositions& positions, int& unmatched);
    void ShowMessageText(const CString& text);

    // GPS.
    bool ActivateGpsReceiver();
    void LoadGpsStatusTexts();
    void ShowGpsMessage(const CString& text);
    CString FormatGpsQuality(const CGPSData& data) const;
    bool IsDopAcceptable(double hdop, double pdop) const;

    // Logging.
    // Logs a point into the feature (a new one, which the document then takes, or one of the
    // project); the point, or null when nothing was logged.
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool remember, bool flush, double offsetBearing,
                                       double offsetDistance);
    // The feature of the log target: its open feature (mode 2), or a new one; empty without a
    // project or memory.
    CLogFeature CreateLogFeature();
    bool CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature, CFeatureType* type);
    // The Attributes dialog for the feature about to be logged (when anything is to be asked);
    // false when it was cancelled.
    bool AskFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName);
    // CreateLogFeature and its Attributes dialog; empty when cancelled.
    CLogFeature CreateLogFeatureWithAttributes(CString& pointName);
    // Another feature type for the point about to be logged (the Feature buttons of the laser
    // dialogs): the holder takes the new feature and the name its dialog gave; both stay as they
    // are when the user cancels.
    void ChangeLogFeatureType(CLogFeature& current, CString& pointName);
    // Resets the log target, lets the user choose the feature type (when attributes are asked for)
    // and makes the new feature; empty when there is no project or the choice was cancelled.
    CLogFeature ChooseAndCreateLogFeature();
    bool LogGeoPosition(double lat, double lon, double height, CString pointName);
    // Sticky Log Mode's point at a place picked on the map (grid: x easting, y northing in map
    // units; otherwise y latitude, x longitude in radians).
    void LogPointAtMapLocation(double y, double x, double height, bool grid);

    // The project's basemap configuration and background images.
    void LoadBasemapConfig(bool reload, bool force);
    // Every change of the background image list or of its images' display: the raster pass that
    // reads them is cancelled first, and none starts until the change is done.
    void ChangeImages(const std::function<void(CImageSequence&)>& change);
    // Warns about shown images and layers whose coordinate system differs from the zone settings
    // (also converting shown latitude/longitude images); true when it warned.
    bool CheckProjections(bool force);
    void ConvertLatLonImages();
    void GetCoordSysSetting(CCoordSysRef& ref) const;
    CString GetCoordSysDescription() const;

    // Features made from existing geometry (geographic: x longitude, y latitude, z height).
    bool CopyToUdfFeature(const CString& featureName, const CPolyline& line, double height,
                          const CStringArray& names, const CStringArray& values);
    // The parts of one multi-part element: the first call (first set) may ask, later ones reuse
    // the answer.
    bool CopyToUdfFeatureInSeries(const CString& featureName, const CPolyline& line, double height,
                                  const CStringArray& names, const CStringArray& values, bool& first);
    bool CreateFeatureFromPoints(const CString& featureName, const CPoint3D* points, int count,
                                 const CUdfFeatureRecord* templ);
    // The merged feature, or null when it was cancelled or not logged (or deleted meanwhile).
    CUdfFeatureRecord* CreateFeatureFromMergedPoints(const CPoint3D* points, int count);
    // One buffer ring; later rings pass the feature returned for the one before as the template.
    CUdfFeatureRecord* CreateBufferFeature(const CString& featureName, const CPolyline& line,
                                           CFeatureType* type, CString description,
                                           const CUdfFeatureRecord* templ);
    // True after the last LogPointToFeature could not write to the project file (interval
    // logging stops on it).
    bool LastLogWriteFailed() const { return m_bLogWriteFailed; }

    // Relocation, CAD selection and modes. RelocatePoint is false (after its message) when the
    // point could not be rewritten and keeps its old position, and false without a word for a
    // point that has left the project; a listener told of the move may delete the point or its
    // feature, which the caller checks (IsDeleted) before it uses them again.
    [[nodiscard]] bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height,
                                     double gpsTime, double stdDev, int quality);
    // The same, to a whole observation (an undone move puts back the time as it was); the
    // feature's automatic values are recomputed unless the caller does it once for many points.
    [[nodiscard]] bool RelocatePoint(CUdfPointRecord* point, const CPointObservation& to,
                                     bool recomputeAutoValues);
    bool SelectCadObjectAt(double x, double y, double tolerance);
    void ClearCadSelection();
    int GetCadSelection();
    CCADLayer* GetSelectedCadLayer();
    CCADElement* GetSelectedCadElement();
    void SetLogWith(int source);
    void SetStylusMode(int mode);
    int GetLogWith() const { return m_LogWith; }
    int GetMapMode() const { return m_StylusMode; }
    bool IsStickyLogMode() const { return m_StickyLogMode; }
    bool IsProjectOpen() const;
    void SetReferencePointSet(int which);
    bool IsReferencePointSet(int which) const;
    void ClearReferencePoints();
    bool CanLogWithoutGps() const;
    bool IsGpsOptional() const;
    void ResetStickyLogMode();
    void SetIdleAllowed(bool allowed) { m_IdleAllowed = allowed; }

    // Projects and backup.
    bool OpenProjectFile(CString name);
    void OnFileOpen();
    void OnFileNew();
    // With the ask flag (File > More > Backup...) the copy is made at once; without it (the
    // automatic backup) a thread of its own makes it (CProjectBackupJob), whose end
    // PollAutoBackup takes.
    void BackupProject(bool ask);
    void OnBackup() { BackupProject(true); }
    // The automatic backup's turn: its copy under way is looked at (a failure is said, once
    // until a backup succeeds again), and a backup that became due is started when no modal loop
    // and no other handler runs. True while one is under way or still due.
    bool PollAutoBackup();
    // The command's backup: the backup's thread makes the copy while a progress display with
    // Cancel is up. True with the backup's name when it was made; a failure is said here, a
    // cancel is not.
    bool BackupWithProgress(COrvaFieldDoc& doc, CString& name);
    void OnCustomize() {}
    void OnRunScript();
    void OnUpdateRunScript(CCmdUI* pCmdUI);
    void OnSettings();
    void OnOpenLastProject();
    void OnAppExit();

    // Start-up customisation, scripts menu and event log.
    void ApplyStartupFile();
    void BuildScriptsMenu();
    void OpenEventLog(const CString& path);
    void WriteEventLog(const CString& text);
    void CloseEventLog();
    // One line of the event log. A write that fails (a full card) cannot break what was being
    // logged: the log is given up (AbandonEventLog) and false returned.
    bool WriteEventLogLine(const CString& line);
    // Closes the log without another line and says once, through the main window's notices,
    // that it could not be written.
    void AbandonEventLog();

    COrvaFieldDoc* GetActiveDoc() const;
    CMainFrame* GetMainFrame() const;
    CModeBar* GetModeBar() const;
    void GetAppName(CString& name) const { name = m_pszAppName ? m_pszAppName : L""; }

    const CString m_RunningName{L"ORVA Varira is Running"};
    const CString m_WindowClassName{L"Halvern Varirary AutomationORVA Varira"};
    // Set while the framework makes the start-up document and while a failed open empties the
    // document: the document's opening flag, which decides that its new-document step asks nothing.
    bool& m_InDocumentReset;
    bool m_NoDataWarningOffForSession = false;
    bool m_LowMemoryWarning = true;
    // The automatic backup: due (its timer fired) and not started yet; the copy under way; and
    // whether its failure was said since the last backup that succeeded.
    bool m_AutoBackupDue = false;
    std::unique_ptr<CProjectBackupJob> m_BackupJob;
    bool m_BackupFailureSaid = false;
    // True while a modal window is open (a message box, the Settings dialog, a logging dialog, a
    // menu of the main frame): the watchdogs open no dialog then. It is the foundation's one
    // modal-UI flag (ModalUIFlag), which the message boxes and the foundation's dialogs set.
    bool& m_ModalUiActive;
    std::unique_ptr<CFont> m_pFont;
    CFont& m_Font;
    // The GPS engine; its classes share signal names with the project records, so the object is
    // reached through this reference and the GPS code lives in files of its own.
    struct GpsEngineDeleter
    {
        void operator()(CGPSEngine* engine) const;
    };
    std::unique_ptr<CGPSEngine, GpsEngineDeleter> m_pGpsEngine;
    CGPSEngine& m_GpsEngine;
    // The user's redlining layer and the stack of CAD layers with its legend layer.
    // The script host (made with the application, deleted before it).
    class CScriptHost* m_pScriptHost = nullptr;
    // The input macro recorder that scripts drive.
    class CMacroRecorder* m_pMacroRecorder = nullptr;
    CCADLayer m_RedlineLayer;
    CCADStack m_CadStack;
    // The background images and the basemap (installed by the basemap; none: no vector layers).
    CImageSequence m_Images;
    IShellBasemap* m_pBasemap = nullptr;
    // The basemap object with its views for the map control and the configuration loading
    // (made with the application, see CreateProgramBasemap).
    void* m_pBasemapObjects = nullptr;
    HMENU m_pScriptsMenu = nullptr;
    double m_PostProcessingLogInterval = 5.0;
    CString m_DataLogFileName;
    struct DataLogDeleter
    {
        void operator()(CDataLog* log) const;
    };
    // The open raw-data log, or none.
    std::unique_ptr<CDataLog, DataLogDeleter> m_pDataLog;
    CTextFile* m_pEventLog = nullptr;
    int m_EventLogInterval = 0;
    time_t m_LastFixTime = 0;
    std::vector<CString> m_ScriptFiles;
    bool m_IdleAllowed = true;
    double m_LastManualX = 0.0, m_LastManualY = 0.0;
    CString m_ProgramFolder;
    // The settings that the project data reads and writes have one home, the project's
    // application state (GetProjectApp()); these members refer to it, so that a change made on
    // either side (Settings, a project opened with its own names and zone, a folder chosen while
    // a project opens) is the one value the whole program sees.
    CString& m_DataFolder;
    CString& m_BackupFolder;
    int m_GpsState = 3;
    // The averaging of the Log dialog that is logging a point (its epochs and last epoch time
    // feed the automatic values); cleared by the logging operation.
    const CGpsAveragingMapCtrl* m_pGpsPositionHolder = nullptr;
    CPowerNotify m_PowerNotify;
    bool m_ViewOnly = false;
    CString m_ModeBoxText;
    COLORREF m_ModeBoxColor = 255;
    bool m_ClassRegistered = false;
    CString& m_FeatureFile;
    CString& m_WaypointFile;
    // The zone settings: the method, and the system, datum and zone of each method group (NAD for
    // method 0, 3D for the others), as the project's zone settings hold them.
    int& m_ZoneMethod;
    int& m_ZoneSys3D;
    int& m_ZoneSysNAD;
    int& m_ZoneHDatum3D;
    int& m_ZoneHDatumNAD;
    int& m_Zone3D;
    int& m_ZoneNAD;
    int m_ZoneHem = 0;
    CString& m_ZoneFile;
    bool& m_UseZoneFile;
    CString& m_ProjectPath;
    CString& m_Operator;
    int m_CoordSys = 0, m_Units = 0, m_AreaUnits = 3, m_BearingStyle = 0;
    // While File Export shows its own coordinate format, unit, zone and user name in place of the
    // project's: the profile keeps the project's (written as the visit began), so that a power cut
    // or a save during the visit never leaves the export's as the project's.
    bool m_bProjectSettingsAside = false;
    bool m_NoLaser = false;
    int m_LaserBrand = 0, m_LaserBaud = 4800, m_LaserPort = 1;
    bool m_LaserFlag = false;
    bool m_LaserInterval = false, m_LaserBluetooth = false;
    CString m_LaserBtCode;
    bool& m_AskForAttributes;
    bool m_AskForPointName = true, m_SaveQualityTag = false;
    int m_EpochCount = 1;
    double m_MaxHdop = 4.0;
    int m_FilterHdop = 1;
    int m_GpsTimeout = 9;
    bool m_GpsNoAvg = false;
    int m_MinSatsAllowed = 4;
    int m_AskForLakeDepth = 0;
    bool m_DgpsOnly = true;
    bool m_NoGps = false;
    int m_Sound = 0;
    bool m_Voice = true;
    int m_WaypointUnits = 0;
    CString m_ReceiverBrand;
    double m_AntennaHeight = 0.0;
    int m_ReceiverPort = 1;
    int m_GgaElevCorrect = 0;
    std::map<int, CString> m_GpsStatusTexts;
    bool m_ShowUdf = true, m_ShowSatellites = true, m_ShowWaypoints = true, m_ShowCoordBox = true;
    bool m_ShowBasemapLabels = true, m_FollowLocation = false, m_LargeButtons = false,
         m_ShowStatusLine = false;
    bool m_DockedAttr = false, m_ShowCad = true, m_NavTilesTopo = false, m_NavTilesAerial = false;
    bool m_ShowHyperlinks = false;
    bool m_ShowLegend = true;
    int m_AttrWinHeight = 4, m_AttrWinWidth = 26;
    int m_FontSize = 10;
    bool m_EditMovesVertex = true;
    COLORREF m_RedliningColor = 255;
    int m_RedliningWidth = 3;
    int m_StandardPointSymbol = 1, m_StandardWaypointSymbol = 0;
    HMODULE m_hSymbolLibrary = nullptr; // the symbol library, or null when it could not be loaded
    bool m_BasemapVisible = true;
    CString& m_BasemapConfigName;
    bool m_EditSnapToWaypoints = true, m_EditSnapToLoggedPoints = true, m_EditSnapToSameFeature = true;
    int m_EditSnapDistance = 20;
    // The visible area of the map (geographic, radians), written by every map composition: the
    // project's map box, which its header keeps and a reopened project returns to.
    CBoundingBox& m_ProjectExtents;
    bool m_FullMap = false, m_WarnFullMapLogInterval = false, m_AutoBackup = false, m_UdfOpen = false;
    bool m_StickyLogMode = false;
    // Set while the navigation dialogs run.
    bool m_StickyNewFeature = true;
    bool m_ShowZoomBar = true, m_ShowModeBar = true;
    bool m_SavedAutoConnect = false;
    // This run keeps the value to put back in the settings (a second instance does not).
    bool m_AutoConnectKept = false;
    int m_LogWith = 1;
    int m_StylusMode = 4;
    bool m_ManualPositionValid = false;
    bool m_RefPoint1Set = false, m_RefPoint2Set = false;
    // Text files are written as Unicode ("startup.stg" sets it).
    bool& m_TextModeUnicode;
    // A screenshot run: the PNG to save and the seconds to run first (empty: a normal run).
    std::string m_strScreenshot;
    double m_dScreenshotSeconds = 5.0;

    DECLARE_MESSAGE_MAP()

    // Set once LoadSettings has read the profile.
    bool m_bSettingsLoaded = false;
    // When the idle time last handed the settings to the profile (GetTickCount).
    DWORD m_SettingsSavedAt = 0;
    // When the idle time last had the redlining marks written if they changed (GetTickCount).
    DWORD m_RedliningSavedAt = 0;

private:
    // Replaces a latitude/longitude image at the index by its own-format copy at the end of the
    // list; false (list unchanged) for any other image.
    bool ConvertImageAt(int index);
    bool CopyGeometryAsFeature(const CString& featureName, const CPolyline& line, double height,
                               const CStringArray& names, const CStringArray& values);
    bool LogPolylineWithFeatureType(const CPolyline& line, double height);
    bool CopyPolylineAsFeature(const CString& featureName, const CPolyline& line, double height,
                               const CStringArray& names, const CStringArray& values);
    // Logs the points into the feature as one series (names "P%d", or base + "#%d"), flushing
    // once at its end, and ends the feature.
    bool LogPointSeries(CLogFeature& feature, const CPoint3D* points, int count, const CString& nameBase,
                        bool hashNames);

    bool m_bLogWriteFailed = false;
    // Copy to UDF Feature: whether the feature-type question may be asked, and its last answer.
    bool m_CopyAskAllowed = true;
    bool m_CopyUseType = false;
    // The question of a series of parts was cancelled: the later parts of that element are not
    // copied either.
    bool m_CopySeriesCancelled = false;
    // Buffer rings: the point-name base and the description of the ring series.
    CString m_BufferPointBase{L"PT"};
    CString m_BufferDescription{L"Buffer"};
};

// The application's basemap object: made with the application, gone before it.
void CreateProgramBasemap(COrvaFieldApp& app);
void DestroyProgramBasemap(COrvaFieldApp& app);
// Ends the drawing and image passes for good before the main window goes: their workers post to
// it and read which window it is.
void EndProgramPasses(COrvaFieldApp& app);
// The application's script host.
void CreateProgramScriptHost(COrvaFieldApp& app);
void DestroyProgramScriptHost(COrvaFieldApp& app);
// The map control's settings are the application's (bound with it, released before it goes).
void BindProgramMapSettings(COrvaFieldApp& app);
void UnbindProgramMapSettings(COrvaFieldApp& app);

// The main window and its active view (null without them).
CWnd* ShellMainWindow();
class COrvaFieldView* ShellActiveView();

// The application object (null before it is constructed).
COrvaFieldApp* GetOrvaApp();
// Sends an update hint to the active document (skipped without one).
void ShellHint(UINT hint, LPARAM data);
// The display name of a signal quality code.
CString ShellQualityName(int code);
// The GPS engine's flags that the code beside the project records reads.
bool ShellGpsEmulating();
bool ShellGpsRawLogging();
// True when a WM_COPYDATA record's sender is the current connector receiver's window.
bool ShellAcceptConnectorRecord(HWND sender);
// True when the GPS engine has a current receiver.
bool ShellGpsHasReceiver();
// True while the GPS engine runs.
bool ShellGpsActive();
void ShellStopGps();
