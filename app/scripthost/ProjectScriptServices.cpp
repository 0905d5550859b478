#include "scripthost/ProjectScriptServices.h"

#include <stdexcept>
#include <string>

namespace
{
IScriptApplication* g_pApp = nullptr;
IScriptGps* g_pGps = nullptr;

[[noreturn]] void Unset(const char* method)
{
    throw std::logic_error(std::string("script service used before the program installed it: ") + method);
}

// The application before the program sets its own: every call fails loudly, naming what is
// missing, instead of answering with values that look right.
class CUnsetScriptApplication final : public IScriptApplication
{
public:
    COrvaFieldDoc* GetActiveDoc() override { Unset("GetActiveDoc"); }
    bool HasActiveView() override { Unset("HasActiveView"); }
    bool DocumentHasView() override { Unset("DocumentHasView"); }
    IScriptMapView* GetMapControl(ScriptMapControl) override { Unset("GetMapControl"); }
    IScriptBasemapLayer* GetActiveBasemapLayer() override { Unset("GetActiveBasemapLayer"); }
    int OpenProjectByName(const CString&) override { Unset("OpenProjectByName"); }
    CUdfPointRecord* LogPointToFeature(CUdfFeatureRecord*, double, double, double, double, const CString&,
                                       double, int, int, bool, bool) override
    {
        Unset("LogPointToFeature");
    }
    void RelocatePoint(CUdfPointRecord*, double, double, double, double, double, int) override
    {
        Unset("RelocatePoint");
    }
    int GetLogWith() override { Unset("GetLogWith"); }
    void SetLogWith(int) override { Unset("SetLogWith"); }
    void SetStylusMode(int) override { Unset("SetStylusMode"); }
    void SetFollowGps(bool) override { Unset("SetFollowGps"); }
    SScriptDisplayOptions GetDisplayOptions() override { Unset("GetDisplayOptions"); }
    void SetDisplayOptions(const SScriptDisplayOptions&) override { Unset("SetDisplayOptions"); }
    int GetGpsState() override { Unset("GetGpsState"); }
    SScriptGpsSettings GetGpsSettings() override { Unset("GetGpsSettings"); }
    bool GetLastGpsData(SScriptGpsFix&) override { Unset("GetLastGpsData"); }
    void GetLastManualPosition(double&, double&) override { Unset("GetLastManualPosition"); }
    void SetLastManualPosition(double, double) override { Unset("SetLastManualPosition"); }
    void ShowMessage(const CString&) override { Unset("ShowMessage"); }
    void SetWaitCursor(bool) override { Unset("SetWaitCursor"); }
    void SaveSettings() override { Unset("SaveSettings"); }
    void LoadSettings() override { Unset("LoadSettings"); }
    CString GetProfileKeyPath() override { Unset("GetProfileKeyPath"); }
    CString GetProgramFolder() override { Unset("GetProgramFolder"); }
    CString GetDataFolder() override { Unset("GetDataFolder"); }
    CString GetBackupFolder() override { Unset("GetBackupFolder"); }
    CString GetProjectFile() override { Unset("GetProjectFile"); }
    CString GetFeatureFile() override { Unset("GetFeatureFile"); }
    CString GetWaypointFile() override { Unset("GetWaypointFile"); }
    CString GetBasemapConfigFile() override { Unset("GetBasemapConfigFile"); }
    CString GetLastExportFile() override { Unset("GetLastExportFile"); }
    bool GetNamedCoordSys(CString&) override { Unset("GetNamedCoordSys"); }
};

class CUnsetScriptGps final : public IScriptGps
{
public:
    bool Send(const CString&) override { Unset("Send"); }
    CString GetReceiverText() override { Unset("GetReceiverText"); }
    void ClearReceiverText() override { Unset("ClearReceiverText"); }
    void GetTrack(std::vector<CPoint2D>&) override { Unset("GetTrack"); }
};
} // namespace

IScriptApplication& ScriptApplication()
{
    static CUnsetScriptApplication unset;
    return g_pApp ? *g_pApp : unset;
}

void SetScriptApplication(IScriptApplication* app)
{
    g_pApp = app;
}

IScriptGps& ScriptGps()
{
    static CUnsetScriptGps unset;
    return g_pGps ? *g_pGps : unset;
}

void SetScriptGps(IScriptGps* gps)
{
    g_pGps = gps;
}
