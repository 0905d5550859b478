// The program's side of the export and unpack commands: the File Export dialog and the Un-Pack
// Files dialog are opened from the main frame, and the exporters read and (while the export
// dialog is open) swap the application's coordinate and unit settings through this interface.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"

#include "attributes/RecordDialogs.h"
#include "basemap/CBasemapConfigFile.h"

#include "coordsys/GeodeticTransform.h"
#include "export/CFileExportDlg.h"
#include "export/CUnpackFilesDlg.h"
#include "export/ExportShell.h"
#include "foundation/FileHelpers.h"
#include "mapcontrol/CSavedViews.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

namespace
{
CString WithBackslash(CString folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    return folder;
}

class CProgramExportShell : public IExportShell
{
public:
    CExportSettings GetSettings() override
    {
        CExportSettings s;
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return s;
        s.strUser = app->m_Operator;
        s.nCoordSys = app->m_CoordSys;
        s.nUnits = app->m_Units;
        s.nAreaUnits = app->m_AreaUnits;
        s.nBearingStyle = app->m_BearingStyle;
        s.bUseZoneFile = app->m_UseZoneFile ? 1 : 0;
        s.strZoneFile = app->m_ZoneFile;
        s.nZoneMethod = app->m_ZoneMethod;
        s.nZoneSys3D = app->m_ZoneSys3D;
        s.nZoneSysNAD = app->m_ZoneSysNAD;
        s.nZoneHDatum3D = app->m_ZoneHDatum3D;
        s.nZoneHDatumNAD = app->m_ZoneHDatumNAD;
        s.nZone3D = app->m_Zone3D;
        s.nZoneNAD = app->m_ZoneNAD;
        s.nZoneHem = app->m_ZoneHem;
        return s;
    }
    void SetSettings(const CExportSettings& s) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return;
        app->m_Operator = s.strUser;
        app->m_CoordSys = s.nCoordSys;
        app->m_Units = s.nUnits;
        app->m_AreaUnits = s.nAreaUnits;
        app->m_BearingStyle = s.nBearingStyle;
        app->m_UseZoneFile = s.bUseZoneFile != 0;
        app->m_ZoneFile = s.strZoneFile;
        app->m_ZoneMethod = s.nZoneMethod;
        app->m_ZoneSys3D = s.nZoneSys3D;
        app->m_ZoneSysNAD = s.nZoneSysNAD;
        app->m_ZoneHDatum3D = s.nZoneHDatum3D;
        app->m_ZoneHDatumNAD = s.nZoneHDatumNAD;
        app->m_Zone3D = s.nZone3D;
        app->m_ZoneNAD = s.nZoneNAD;
        app->m_ZoneHem = s.nZoneHem;
        app->SyncProjectSettings();
        // Every conversion of the program follows the new zone at once.
        InitGeodeticParams();
    }
    COrvaFieldDoc* GetDocument() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->GetActiveDoc() : nullptr;
    }
    CString GetProjectPath() override { return GetProjectApp().m_strProjectPath; }
    CString GetDataFolder() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return WithBackslash(app ? app->m_DataFolder : GetProjectApp().m_strDataFolder);
    }
    CString GetProgramFolder() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return WithBackslash(app ? app->m_ProgramFolder : ::GetProgramFolder());
    }
    CString GetCoordSysDescription() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app ? app->GetCoordSysDescription() : CString();
    }
    CString GetProgramVersion() override
    {
        CString version;
        GetProgramFileVersion(nullptr, version);
        return version;
    }
    int GetFileEncoding() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        return app && app->m_TextModeUnicode ? 1 : 0;
    }
    void UpdateAll(UINT hint, LPARAM data) override
    {
        if (COrvaFieldDoc* doc = GetDocument())
            doc->UpdateAll(hint, data);
    }
    CString BuildLayerInfoFolder() override { return GetDataFolder() + L"LayerInfo\\"; }
    // An unpacked configuration names its layers and images where they were packed: it is
    // rewritten to the folder they were unpacked into, under the names they were unpacked to.
    bool RetargetPaths(const CString& configPath, const CString& basemapFolder,
                       const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                       bool colour, bool fast) override
    {
        CStringArray oldNames, newNames;
        for (const CString& name : oldPaths)
            oldNames.Add(name);
        for (const CString& name : newPaths)
            newNames.Add(name);
        return CBasemapConfigFile().RewriteUnpacked(configPath, basemapFolder, oldNames, newNames, fast,
                                                    colour);
    }
    // The saved map views of a pack join those the device has: the extracted file's views are
    // added to the existing file, which is saved.
    bool MergeSavedViews(const CString& fromPath, const CString& intoPath) override
    {
        CSavedViewsFile from, into;
        if (!from.Load(fromPath) || !into.Load(intoPath))
            return false;
        into.Merge(from);
        return into.Save();
    }
};
} // namespace

void InstallExportServices()
{
    static CProgramExportShell shell;
    SetExportShell(&shell);
    CShellServices& s = ShellServices();
    // Post-processing a table of corrected positions asks which of its fields hold them.
    if (!s.assignDbFields)
        s.assignDbFields = [](const CStringArray& names, CString& latitude, CString& longitude)
        {
            CAssignDbFieldsDlg dlg(ShellMainWindow());
            dlg.m_FieldNames.Copy(names);
            if (dlg.DoModal() != IDOK)
                return false;
            latitude = dlg.m_strLatitude;
            longitude = dlg.m_strLongitude;
            return true;
        };
    if (!s.showExportDialog)
        s.showExportDialog = []
        {
            COrvaFieldApp* app = GetOrvaApp();
            RunFileExportCommand(app ? app->GetMainFrame() : nullptr);
        };
    if (!s.unpackFiles)
        s.unpackFiles = [](const CString& package, CString& projectToOpen)
        {
            COrvaFieldApp* app = GetOrvaApp();
            return RunUnpackFiles(app ? app->GetMainFrame() : nullptr, package, projectToOpen);
        };
}
