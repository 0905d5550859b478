#include "scripthost/ProjectScriptServices.h"

#include <stdexcept>
#include <string>

namespace
{
// Plain pointers without ownership: nothing here deletes the objects, so the program must keep
// them alive until it installs null or another object.
IScriptApplication* g_pApp = nullptr;
IScriptGps* g_pGps = nullptr;

// [[noreturn]] is what lets the overrides below have return types such as CString or int and yet
// no return statement; this function must therefore throw on every path.
[[noreturn]] void ProjectServiceUnset(const char* method)
{
    throw std::logic_error(std::string("script service used before the program installed it: ") + method);
}

// The application before the program sets its own: every call fails loudly, naming what is
// missing, instead of answering with values that look right.
class CUnsetScriptApplication final : public IScriptApplication
{
public:
    COrvaFieldDoc* GetActiveDoc() override { ProjectServiceUnset("GetActiveDoc"); }
    bool HasActiveView() override { ProjectServiceUnset("HasActiveView"); }
    bool DocumentHasView() override { ProjectServiceUnset("DocumentHasView"); }
    IScriptMapView* GetMapControl(ScriptMapControl) override { ProjectServiceUnset("GetMapControl"); }
    IScriptBasemapLayer* GetActiveBasemapLayer() override { ProjectServiceUnset("GetActiveBasemapLayer"); }
    int OpenProjectByName(const CString&) override { ProjectServiceUnset("OpenProjectByName"); }
    CUdfPointRecord* LogPointToFeature(CLogFeature&, double, double, double, double, const CString&, double,
                                       int, int, bool, bool) override
    {
        ProjectServiceUnset("LogPointToFeature");
    }
    bool RelocatePoint(CUdfPointRecord*, double, double, double, double, double, int) override
    {
        ProjectServiceUnset("RelocatePoint");
    }
    int GetLogWith() override { ProjectServiceUnset("GetLogWith"); }
    void SetLogWith(int) override { ProjectServiceUnset("SetLogWith"); }
    void SetStylusMode(int) override { ProjectServiceUnset("SetStylusMode"); }
    void SetFollowGps(bool) override { ProjectServiceUnset("SetFollowGps"); }
    SScriptDisplayOptions GetDisplayOptions() override { ProjectServiceUnset("GetDisplayOptions"); }
    void SetDisplayOptions(const SScriptDisplayOptions&) override
    {
        ProjectServiceUnset("SetDisplayOptions");
    }
    int GetGpsState() override { ProjectServiceUnset("GetGpsState"); }
    SScriptGpsSettings GetGpsSettings() override { ProjectServiceUnset("GetGpsSettings"); }
    bool GetLastGpsData(SScriptGpsFix&) override { ProjectServiceUnset("GetLastGpsData"); }
    void GetLastManualPosition(double&, double&) override { ProjectServiceUnset("GetLastManualPosition"); }
    void SetLastManualPosition(double, double) override { ProjectServiceUnset("SetLastManualPosition"); }
    void ShowMessage(const CString&) override { ProjectServiceUnset("ShowMessage"); }
    void SetWaitCursor(bool) override { ProjectServiceUnset("SetWaitCursor"); }
    void SaveSettings() override { ProjectServiceUnset("SaveSettings"); }
    void LoadSettings() override { ProjectServiceUnset("LoadSettings"); }
    CString GetProfileKeyPath() override { ProjectServiceUnset("GetProfileKeyPath"); }
    CString GetProgramFolder() override { ProjectServiceUnset("GetProgramFolder"); }
    CString GetDataFolder() override { ProjectServiceUnset("GetDataFolder"); }
    CString GetBackupFolder() override { ProjectServiceUnset("GetBackupFolder"); }
    CString GetProjectFile() override { ProjectServiceUnset("GetProjectFile"); }
    CString GetFeatureFile() override { ProjectServiceUnset("GetFeatureFile"); }
    CString GetWaypointFile() override { ProjectServiceUnset("GetWaypointFile"); }
    CString GetBasemapConfigFile() override { ProjectServiceUnset("GetBasemapConfigFile"); }
    CString GetLastExportFile() override { ProjectServiceUnset("GetLastExportFile"); }
    bool GetNamedCoordSys(CString&) override { ProjectServiceUnset("GetNamedCoordSys"); }
};

// The counterpart for the positioning devices. A new pure virtual method in IScriptGps needs an
// override here too, or the static object in ScriptGps() no longer compiles.
class CUnsetScriptGps final : public IScriptGps
{
public:
    bool Send(const CString&) override { ProjectServiceUnset("Send"); }
    CString GetReceiverText() override { ProjectServiceUnset("GetReceiverText"); }
    void ClearReceiverText() override { ProjectServiceUnset("ClearReceiverText"); }
    void GetTrack(std::vector<CPoint2D>&) override { ProjectServiceUnset("GetTrack"); }
};
} // namespace

IScriptApplication& ScriptApplication()
{
    // Built on the first call and kept until the program ends, so the reference is valid even when
    // nothing is installed.
    static CUnsetScriptApplication unset;
    // The choice is made on each call. A reference kept from before SetScriptApplication goes on
    // naming the earlier object, so callers should ask again and not store it.
    return g_pApp ? *g_pApp : unset;
}

void SetScriptApplication(IScriptApplication* app)
{
    // Replaces the earlier object without deleting it; null brings the throwing one back.
    g_pApp = app;
}

IScriptGps& ScriptGps()
{
    static CUnsetScriptGps unset;
    // Chosen separately from the application: installing one service leaves the other as it was.
    return g_pGps ? *g_pGps : unset;
}

void SetScriptGps(IScriptGps* gps)
{
    g_pGps = gps;
}
