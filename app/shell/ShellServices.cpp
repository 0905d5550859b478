// The shell's hooks and the program's wiring of the project data's hooks to the shell: the new
// project's file dialog, the move into the data folder, the data-folder choice, the Settings
// dialog, point relocation, hyperlink documents, the recent-file list, the GPS status texts.
#include "shell/ShellServices.h"
#include "shell/ShellBasemap.h"

#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/CMainFrame.h"
#include "shell/CMainSettingsDlg.h"
#include "shell/CVersionsDlg.h"
#include "shell/ShellDialogs.h"
#include "shell/SettingsPageHelpers.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/CSettingsDlg.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "foundation/AppHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "res/ShellRes.h"
#include "services/CProgramCoordSysServices.h"
#include "services/CProgramFoundationServices.h"
#include "services/ProgramServices.h"
#include "ui/Process.h"
#include "core/DevicePath.h"
#include "core/Sync.h"
#include "geometry/draw/CCADLayer.h"

#include <filesystem>

#ifdef ORVA_HAVE_MAPCONTROL
#include "mapcontrol/CMapControl.h"
#endif

bool SaveRedliningOrSay(CCADLayer& layer)
{
    if (layer.SaveRedliningLayer())
        return true;
    // A layer without marks, or without a project to keep them in, has nothing to lose.
    const CString path = layer.GetRedliningPath();
    if (layer.GetCount() == 0 || path.IsEmpty())
        return false;
    CString text;
    text.Format(LoadResString(IDS_REDLINING_NOT_SAVED).GetString(), path.GetString());
    ShowMessage(text, 0);
    return false;
}

CShellServices& ShellServices()
{
    static CShellServices services;
    return services;
}

namespace
{
// The Settings command: after OK the project reloads the feature and waypoint files the Files
// page changed, the map keeps its extents unless the coordinate system changed, and the panel is
// laid out again when the receiver was switched on or off.
int RunSettingsDialog(bool firstStart)
{
    COrvaFieldApp* app = GetOrvaApp();
    const bool noGps = app && app->m_NoGps;
    CMainSettingsDlg dlg(AfxGetMainWnd());
    dlg.m_StartPage = firstStart ? 1 : 0;
#ifdef ORVA_HAVE_MAPCONTROL
    auto* map = dynamic_cast<CMapControl*>(GetActiveMapControl());
    CBoundingBox extents;
    if (map)
        map->GetExtents(extents);
#endif
    const int result = static_cast<int>(dlg.DoModal());
    if (result != IDOK || !app)
        return result;
    const bool features = dlg.m_FilesPage.m_FeatureFileChanged;
    const bool waypoints = dlg.m_FilesPage.m_WaypointFileChanged;
    if (COrvaFieldDoc* doc = app->GetActiveDoc())
        if (features || waypoints)
        {
            doc->LoadProjectSideFiles(features, waypoints);
            if (features)
            {
                doc->UpdateFeatureThemes();
                doc->UpdateFeatureLabels();
            }
        }
#ifdef ORVA_HAVE_MAPCONTROL
    if (map && !dlg.m_ZonePage.IsUpdateNeeded() && map == GetActiveMapControl())
        map->SetExtents(extents);
#endif
    if (CMainFrame* frame = app->GetMainFrame())
        if (auto* view = dynamic_cast<COrvaFieldView*>(frame->GetActiveView()))
        {
            if (noGps != app->m_NoGps)
                view->LayoutPanel(1);
            view->Invalidate();
        }
    return result;
}

// The save dialog of a new project, titled "Create Project File": the project extension, the
// projects and all files filter, the name made from the time, asking before an existing file is
// overwritten (flag 2) and hiding read-only files (flag 4).
bool ChooseNewProjectFile(const CString& defaultName, const CString& folder, CString& chosen)
{
    using settings_pages::Str;
    CFileDialogCE2 dlg(false, Str(130, L"UDF"), defaultName, 6,
                       Str(133, L"UDF projects (*.udf)|*.udf|All Files (*.*)|*.*||"));
    dlg.m_strTitle = Str(569, L"Create Project File");
    dlg.m_strInitialDir = folder;
    if (dlg.DoModal() != IDOK)
        return false;
    chosen = dlg.GetPathName();
    return true;
}

bool MoveToStorageFolder(const CString& path, CString& inFolder)
{
    CString name = path;
    if (!MoveFileToStorageFolder(name))
        return false;
    inFolder = GetStorageFolder() + name;
    return true;
}

// A hyperlinked document opens with the program the settings give for its type (the link's file
// type), started with the document as its one argument; the document itself is never started,
// whatever its mode bits say (a card mounted FAT marks every file executable). The call returns
// when that program has ended, as the link button and the map selection expect.
bool OpenLinkedDocument(const CString& hostPath, const CString& fileType)
{
    const std::filesystem::path host(DevicePath::WideToUtf8(std::wstring(hostPath.GetString())));
    std::wstring device;
    if (!DevicePath::ToDevice(host, device))
        return false;
    const CString path(device.c_str());
    const CString type = fileType.IsEmpty() ? CString() : CString(L".") + fileType;
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_DOCUMENT_ONLY | (type.IsEmpty() ? 0 : SEE_MASK_CLASSNAME);
    info.lpVerb = L"open";
    info.lpFile = path;
    info.lpClass = type;
    info.nShow = SW_SHOW;
    if (!ShellExecuteEx(&info))
        return false;
    if (info.hProcess)
    {
        WaitForSingleObject(info.hProcess, INFINITE);
        CloseHandle(info.hProcess);
    }
    return true;
}

// The geodetic library's block of the current zone record: the ten projection values its zone
// file gave, in their order (the library reads its local vertical reference from them).
LocalHeightBlock ZoneBlockOf(const CZoneRecord& record)
{
    LocalHeightBlock block{};
    block.Kind = record.m_bValid ? 1 : 0;
    block.RefLatitude = record.m_dProj[0];
    block.RefLongitude = record.m_dProj[1];
    for (int i = 0; i < 4; ++i)
        block.Values3To6[i] = record.m_dProj[2 + i];
    block.Offset = record.m_dProj[6];
    block.SlopeNorth = record.m_dProj[7];
    block.SlopeEast = record.m_dProj[8];
    block.Value10 = record.m_dProj[9];
    return block;
}

bool RelocateForDocument(CUdfPointRecord* point, const CPointObservation& observation)
{
    COrvaFieldApp* app = GetOrvaApp();
    return app && point && app->RelocatePoint(point, observation, true);
}
} // namespace

void InstallMapWiring();
void InstallExportServices();
void InstallLoggingServices();
void InstallBasemapServices();
void InstallMapToolsServices();
void InstallBasemapUiServices();
void InstallDevicesServices();
void InstallMapEditServices();
void InstallNavigationServices();
void InstallFeatureCodesServices();
void InstallScriptServices();
void InstallLaserServices();
void InstallWaypointServices();
void InstallFindServices();
void BasemapLoadSettings();
void BasemapSaveSettings();
void GpsMarksLoadSettings();
void GpsMarksSaveSettings();
void SerialPortsLoadSettings();
void SerialPortsSaveSettings();

void InstallShellFoundationServices();
void InstallAttributesServices();

void InstallShellServices()
{
    InstallProgramServices();
    InstallShellFoundationServices();
    InstallMapWiring();
    InstallExportServices();
    InstallLoggingServices();
    InstallBasemapServices();
    InstallMapToolsServices();
    InstallBasemapUiServices();
    InstallDevicesServices();
    InstallMapEditServices();
    InstallNavigationServices();
    InstallFeatureCodesServices();
    InstallScriptServices();
    InstallLaserServices();
    InstallAttributesServices();
    InstallWaypointServices();
    InstallFindServices();
    // The members of the application keep their own settings in the profile.
    ShellServices().loadMemberSettings = []
    {
        BasemapLoadSettings();
        GpsMarksLoadSettings();
        SerialPortsLoadSettings();
    };
    ShellServices().saveMemberSettings = []
    {
        BasemapSaveSettings();
        GpsMarksSaveSettings();
        SerialPortsSaveSettings();
    };
    InstallShellDialogDefaults();
    CShellServices& s = ShellServices();
    s.showSettingsDialog = RunSettingsDialog;
    InstallSettingsPageFactory();
    // The coordinate system follows the zone chosen in the settings.
    CProgramCoordSysServices::ZoneSettingsProvider() = []
    {
        CZoneSettings z;
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return z;
        z.nZoneMethod = app->m_ZoneMethod;
        z.nZoneSysNAD = app->m_ZoneSysNAD;
        z.nZoneHDatumNAD = app->m_ZoneHDatumNAD;
        z.nZoneNAD = app->m_ZoneNAD;
        z.nZoneSys3D = app->m_ZoneSys3D;
        z.nZoneHDatum3D = app->m_ZoneHDatum3D;
        z.nZone3D = app->m_Zone3D;
        z.nZoneHem = app->m_ZoneHem;
        z.strFileDir = app->m_DataFolder;
        z.strAppDir = app->m_ProgramFolder;
        z.bUseZoneFile = app->m_UseZoneFile;
        // The zone record's own name: for a custom system the file of its definition, which the
        // zone file names (a zone file is not a system's definition).
        const CZoneRecord& record = GetProjectApp().m_ZoneRecord;
        z.strZoneName = record.m_strZoneFile;
        z.bZoneRecordValid = record.m_bValid;
        z.zoneBlock = ZoneBlockOf(record);
        return z;
    };
    s.showVersionsDialog = []
    {
        CVersionsDlg dlg;
        dlg.DoModal();
    };

    CProjectApp& p = GetProjectApp();
    p.chooseNewProjectFile = ChooseNewProjectFile;
    p.moveFileToStorageFolder = MoveToStorageFolder;
    // The Choose Directory dialog on the data folder the document offers to change; the document
    // stores the folder chosen as the data folder, which is the program's setting.
    p.chooseFolder = [](CString& folder) { return ChooseFolderEx(AfxGetMainWnd(), folder); };
    p.showSettingsDialog = []
    { ShellServices().showSettingsDialog ? (void)ShellServices().showSettingsDialog(false) : (void)0; };
    p.relocatePoint = RelocateForDocument;
    // The document's messages are the program's message boxes.
    p.messageBox = [](const CString& text, UINT type) { return ShowMessage(text, type); };
    p.layoutViewPanel = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            if (CMainFrame* frame = app->GetMainFrame())
                if (auto* view = dynamic_cast<COrvaFieldView*>(frame->GetActiveView()))
                    view->LayoutPanel(1);
    };
    p.addRecentProject = [](const CString& path)
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->AddRecentProject(path);
    };
    p.resetLoggingState = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->ResetStickyLogMode();
    };
    // The redlining layer follows the open project: its marks lie beside the project file.
    p.loadRedlining = [](const CString& projectPath)
    {
        if (COrvaFieldApp* app = GetOrvaApp())
        {
            app->m_RedlineLayer.Clear();
            app->m_RedlineLayer.SetRedliningFilename(projectPath);
            app->m_RedlineLayer.LoadRedliningLayer();
        }
    };
    p.saveRedlining = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
        {
            // The marks leave with the project whether or not they could be saved (said).
            static_cast<void>(SaveRedliningOrSay(app->m_RedlineLayer));
            app->m_RedlineLayer.Clear();
            app->m_RedlineLayer.SetRedliningFilename(CString());
        }
    };
    // The project's basemap configuration and images follow the open project.
    p.reloadBasemap = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
        {
            app->LoadBasemapConfig(true, false);
            app->ConvertLatLonImages();
        }
    };
    p.clearBasemap = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
        {
            app->m_BasemapConfigName.Empty();
            // The layers go, not only out of sight: Map Layers lists none and the next saved
            // configuration holds none.
            if (app->m_pBasemap)
                app->m_pBasemap->ClearLayers();
            app->ChangeImages([](CImageSequence& images) { images.RemoveAll(); });
        }
    };
    p.clearLaserReferences = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->ClearReferencePoints();
    };
    // A new or opened project starts without the last project's manual position: no mark on the
    // map, nothing for "Log At" or a zoom to take from it.
    p.clearManualPosition = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->m_ManualPositionValid = false;
    };
    // A raw-data session belongs to one project: opening or making another ends it (the user is
    // asked) and forgets its file name.
    p.endRawDataLog = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->EndRawDataLogSession();
    };
    p.stopRawDataLog = []
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->CloseRawDataLog();
    };
    // The feature-code file header names the program's version.
    p.programVersion = []
    {
        CString version;
        GetProgramFileVersion(nullptr, version);
        return version;
    };
    // Documents open with the program the settings name for their kind; nothing named by the
    // project data is started.
    p.openDocument = OpenLinkedDocument;
    // The "GPSStatus" file's text for a quality code, once the file gave any.
    GetProjectServices().gpsStatusText = [](int code, CString& text)
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return false;
        auto it = app->m_GpsStatusTexts.find(code);
        if (it == app->m_GpsStatusTexts.end())
            return false;
        text = it->second;
        return true;
    };
}
