#include "export/ExportShell.h"

#include "foundation/AppHelpers.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"

namespace
{
CString WithBackslash(CString folder)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    return folder;
}

// Headless default: the project code's application state and the active document; the settings
// are kept here.
class CDefaultExportShell : public IExportShell
{
public:
    CExportSettings GetSettings() override
    {
        CExportSettings s = m_Settings;
        const CDisplaySettings d = FoundationServices().GetDisplaySettings();
        s.nCoordSys = d.nCoordinateMode;
        s.nUnits = d.nDistanceUnit;
        s.nAreaUnits = d.nAreaUnit;
        return s;
    }
    void SetSettings(const CExportSettings& settings) override { m_Settings = settings; }
    COrvaFieldDoc* GetDocument() override { return dynamic_cast<COrvaFieldDoc*>(GetActiveDoc()); }
    CString GetProjectPath() override { return GetProjectApp().m_strProjectPath; }
    CString GetDataFolder() override { return WithBackslash(GetProjectApp().m_strDataFolder); }
    CString GetProgramFolder() override { return WithBackslash(::GetProgramFolder()); }
    CString GetCoordSysDescription() override { return CString(); }
    CString GetProgramVersion() override { return CString(); }
    int GetFileEncoding() override { return GetProjectApp().m_nFileEncoding; }
    void UpdateAll(UINT hint, LPARAM data) override
    {
        if (COrvaFieldDoc* doc = GetDocument())
            doc->UpdateAll(hint, data);
    }
    CString BuildLayerInfoFolder() override { return GetDataFolder() + L"LayerInfo\\"; }
    bool RetargetPaths(const CString&, const CString&, const std::vector<CString>&,
                       const std::vector<CString>&, bool, bool) override
    {
        return false;
    }
    bool MergeSavedViews(const CString&, const CString&) override { return false; }

private:
    CExportSettings m_Settings;
};

CDefaultExportShell g_DefaultShell;
IExportShell* g_Shell = nullptr;
} // namespace

IExportShell& ExportShell()
{
    return g_Shell ? *g_Shell : g_DefaultShell;
}

void SetExportShell(IExportShell* shell)
{
    g_Shell = shell;
}

#include "res/ExportRes.h"
#include "res/OrvaResources.h"

void EnsureExportResources()
{
    RegisterProgramResources();
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterExportStrings();
    RegisterExportDialogs();
}
