// The program's side of the export and unpack commands: the File Export dialog and the Un-Pack
// Files dialog are opened from the main frame with the program's export services: the
// application's settings, folders and open project, the re-targeting of unpacked basemap
// configurations and the merge of unpacked saved map views.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"

#include "attributes/RecordDialogs.h"

#include "basemap/CBasemapConfigFile.h"
#include "basemap/CLayerInfoFile.h"
#include "mapcontrol/CSavedViews.h"
#include "export/CFileExportDlg.h"
#include "export/CUnpackFilesDlg.h"
#include "export/ExportShell.h"
#include "shell/ExportWiring.h"
#include "foundation/FileHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

namespace
{
// The folder comes in by value, so the caller's string stays as it was. A path such as D:\Data
// becomes D:\Data\, one that already ends in a backslash is returned unchanged, and an empty one
// becomes a lone backslash. The empty test has to come first, because the index of the last
// character would be -1 otherwise.
CString WithBackslash(CString folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L'\\';
    return folder;
}

// Holds no data of its own: each call looks the application up again, so answers follow the
// current settings and open project, and each method copes with a null application.
class CProgramExportShell : public IExportShell
{
public:
    // Without an application the caller gets a default-constructed set. A setting added here also
    // has to be written back in SetSettingSet and, if it bears on the zone, compared there.
    CExportSettings GetSettings() override
    {
        CExportSettings s;
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return s;
        s.nCoordSys = app->m_CoordSys;
        s.nUnits = app->m_Units;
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
    CExportSettingSet GetSettingSet() override
    {
        CExportSettingSet set;
        set.settings = GetSettings();
        // The zone record lives in the project application, so it is filled in even when the
        // program's application is absent.
        set.zoneRecord = GetProjectApp().m_ZoneRecord;
        if (COrvaFieldApp* app = GetOrvaApp())
        {
            set.strOperator = app->m_Operator;
            set.nAreaUnits = app->m_AreaUnits;
            set.nBearingStyle = app->m_BearingStyle;
            set.bUseZoneFile = app->m_UseZoneFile;
            set.strZoneFile = app->m_ZoneFile;
        }
        return set;
    }
    // Example of the order: visiting set A saves the project's values and raises the flag,
    // visiting set B finds the flag up and saves nothing, and stored set C lowers the flag and is
    // itself saved at the end.
    void SetSettingSet(const CExportSettingSet& set, bool store) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (!app)
            return;
        // A set for the visit only (not stored) takes the project's place in the application; the
        // profile is given the project's values first and keeps them until a stored set comes.
        if (!store && !app->m_bProjectSettingsAside)
        {
            // This must run before the assignments below, or the profile would receive the
            // visiting values instead of the project's.
            app->SaveSettings();
            app->m_bProjectSettingsAside = true;
        }
        else if (store)
            app->m_bProjectSettingsAside = false;
        // Taken while the application still holds the old values; after the assignments there
        // would be nothing left to compare the zone with.
        const CExportSettingSet before = GetSettingSet();
        const CExportSettings& s = set.settings;
        app->m_Operator = set.strOperator;
        app->m_CoordSys = s.nCoordSys;
        app->m_Units = s.nUnits;
        app->m_AreaUnits = set.nAreaUnits;
        app->m_BearingStyle = set.nBearingStyle;
        app->m_UseZoneFile = set.bUseZoneFile;
        app->m_ZoneFile = set.strZoneFile;
        app->m_ZoneMethod = s.nZoneMethod;
        app->m_ZoneSys3D = s.nZoneSys3D;
        app->m_ZoneSysNAD = s.nZoneSysNAD;
        app->m_ZoneHDatum3D = s.nZoneHDatum3D;
        app->m_ZoneHDatumNAD = s.nZoneHDatumNAD;
        app->m_Zone3D = s.nZone3D;
        app->m_ZoneNAD = s.nZoneNAD;
        app->m_ZoneHem = s.nZoneHem;
        GetProjectApp().m_ZoneRecord = set.zoneRecord;
        // Conversions follow another zone at once.
        const CExportSettings& b = before.settings;
        const bool zoneChanged = b.nZoneMethod != s.nZoneMethod || b.nZoneSys3D != s.nZoneSys3D ||
                                 b.nZoneSysNAD != s.nZoneSysNAD || b.nZoneHDatum3D != s.nZoneHDatum3D ||
                                 b.nZoneHDatumNAD != s.nZoneHDatumNAD || b.nZone3D != s.nZone3D ||
                                 b.nZoneNAD != s.nZoneNAD || b.nZoneHem != s.nZoneHem ||
                                 before.bUseZoneFile != set.bUseZoneFile ||
                                 before.strZoneFile != set.strZoneFile;
        // The hook is optional and is called only once all the new values are in place. A change
        // of units or operator alone does not trigger it.
        if (zoneChanged && GetProjectApp().initGeodeticParams)
            GetProjectApp().initGeodeticParams();
        // Saved last, so that the profile receives the new values.
        if (store)
            app->SaveSettings();
    }
    void RaiseSettingsChanged() override
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (COrvaFieldDoc* doc = app ? app->GetActiveDoc() : nullptr)
            doc->UpdateAll(11, 1);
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
        // The leading :: picks the global function; without it the name would mean this method.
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
        // The condition covers the whole of the && expression, so a missing application gives 0,
        // as does text mode without Unicode.
        return app && app->m_TextModeUnicode ? 1 : 0;
    }
    // The basemap's own folder of layer information files, where the layers look for them.
    CString BuildLayerInfoFolder() override { return ::BuildLayerInfoFolder(0); }
    bool RetargetPaths(const CString& configPath, const CString& basemapFolder,
                       const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                       bool colour, bool fast) override
    {
        // The paths are copied in order, so an old path and its new one keep the same index in
        // both arrays.
        CStringArray oldNames, newNames;
        for (const CString& p : oldPaths)
            oldNames.Add(p);
        for (const CString& p : newPaths)
            newNames.Add(p);
        CBasemapConfigFile file;
        // Here fast goes before colour, the reverse of this method's own parameters. Both are
        // bool, so the compiler would not notice a swap.
        return file.RewriteUnpacked(configPath, basemapFolder, oldNames, newNames, fast, colour);
    }
    bool MergeSavedViews(const CString& fromPath, const CString& intoPath) override
    {
        CSavedViewsFile extracted, existing;
        // Both files have to load before anything is merged or saved; if the first fails, the
        // second is not read.
        if (!extracted.Load(fromPath) || !existing.Load(intoPath))
            return false;
        existing.Merge(extracted);
        return existing.Save();
    }
};

CProgramExportShell& TheExportShell()
{
    // Built on the first call and kept until the program ends, so references handed out stay valid
    // and all callers share one object.
    static CProgramExportShell shell;
    return shell;
}
} // namespace

IExportShell& ProgramExportShell()
{
    return TheExportShell();
}

// The lambdas capture nothing and find the application and main frame when they run, so neither
// has to exist at installation.
void InstallExportServices()
{
    CShellServices& s = ShellServices();
    // Post-processing a table of corrected positions asks which of its fields hold them.
    s.assignDbFields = [](const CStringArray& names, CString& latitude, CString& longitude)
    {
        CAssignDbFieldsDlg dlg(ShellMainWindow());
        dlg.m_FieldNames.Copy(names);
        // On any answer but OK the caller's latitude and longitude are left untouched.
        if (dlg.DoModal() != IDOK)
            return false;
        latitude = dlg.m_strLatitude;
        longitude = dlg.m_strLongitude;
        return true;
    };
    s.showExportDialog = []
    {
        COrvaFieldApp* app = GetOrvaApp();
        RunFileExportCommand(app ? app->GetMainFrame() : nullptr, TheExportShell());
    };
    s.unpackFiles = [](const CString& package, CString& projectToOpen)
    {
        COrvaFieldApp* app = GetOrvaApp();
        // The dialog's result is returned as it is, and projectToOpen is passed on by reference,
        // so whatever is put in it reaches the caller.
        return RunUnpackFiles(app ? app->GetMainFrame() : nullptr, TheExportShell(), package, projectToOpen);
    };
}
