/*
 * Gives callers one access point, LoggingApp(), which returns the installed application or, until
 * SetLoggingApp is called, a default object whose overrides throw. The base class answers the
 * remaining questions itself, from the open document, the profile and the project application. It
 * also owns way points in two stages: RetireWaypoints moves them from the current list to a
 * retired one, and FreeRetiredWaypoints deletes them from there once no modal loop runs. The map
 * works from its own copy of the pointers, so PublishWaypointsToMap has to follow a change of the
 * list and come before that deletion.
 */
#include "logging/LoggingApp.h"

#include "logging/CPointTextFile.h"
#include "logging/LogFix.h"

#include "foundation/AppHelpers.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/ProjectApp.h"
#include "ui/ModalLoops.h"
#include "res/LoggingRes.h"

#include "ui/WinApp.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{
// The noreturn attribute lets the overrides below that have a return type do without a return
// statement.
[[noreturn]] void Unset(const char* method)
{
    throw std::logic_error(std::string("logging service used before the program installed it: ") + method);
}

// The application before the program sets its own: what only the program can answer fails
// loudly, naming what is missing.
class CUnsetLoggingApp final : public CLoggingApp
{
public:
    CLoggingSettings GetSettings() override { Unset("GetSettings"); }
    CLogFeature CreateLogFeature() override { Unset("CreateLogFeature"); }
    void SetIdleAllowed(bool) override { Unset("SetIdleAllowed"); }
    bool IsIdleAllowed() override { Unset("IsIdleAllowed"); }
    void WriteEventLog(const CString&) override { Unset("WriteEventLog"); }
    bool LastLogWriteFailed() override { Unset("LastLogWriteFailed"); }
    HWND GetMainWindow() override { Unset("GetMainWindow"); }
    void RunLogAPoint() override { Unset("RunLogAPoint"); }
    int GetWaypointFormat() override { Unset("GetWaypointFormat"); }
    void SetWaypointFormat(int) override { Unset("SetWaypointFormat"); }
    bool GetRawDataLogStatus(CString&) override { Unset("GetRawDataLogStatus"); }
    bool FillFeatureNmeaValues(CUdfFeatureRecord*) override { Unset("FillFeatureNmeaValues"); }
    bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord*, double) override
    {
        Unset("AreFeatureNmeaDataCurrent");
    }
    void FillAttributeNmeaValue(CUdfAttributeRecord*, const CAttributeDef*) override
    {
        Unset("FillAttributeNmeaValue");
    }
    bool IsDopAcceptable(double, double) override { Unset("IsDopAcceptable"); }
    CString FormatGpsQuality(LPARAM) override { Unset("FormatGpsQuality"); }
    bool CreateFeatureAttributes(CUdfFeatureRecord*, CUdfFeatureRecord*, CFeatureType*) override
    {
        Unset("CreateFeatureAttributes");
    }
    CUdfPointRecord* LogPointToFeature(CLogFeature&, double, double, double, double, const CString&, double,
                                       int, int, bool, bool, double, double) override
    {
        Unset("LogPointToFeature");
    }
    bool EnterFeatureAttributes(CUdfFeatureRecord*, CString&) override { Unset("EnterFeatureAttributes"); }
    bool RelocatePoint(CUdfPointRecord*, double, double, double, double, double, int) override
    {
        Unset("RelocatePoint");
    }
    void SetGpsPositionHolder(const CGpsAveragingMapCtrl*) override { Unset("SetGpsPositionHolder"); }
    IProjectMapControl* CreateIntervalMap(CWnd*, UINT, const RECT&) override { Unset("CreateIntervalMap"); }
    std::unique_ptr<IAttributeForm> CreateAttributeForm(CWnd*, const RECT&) override
    {
        Unset("CreateAttributeForm");
    }
    void ActivateSerialInput(const CAttributeDef*) override { Unset("ActivateSerialInput"); }
    void DeactivateSerialInput(const CAttributeDef*) override { Unset("DeactivateSerialInput"); }
    bool FormatAutomaticValue(const CUdfAttributeRecord&, CString&) override
    {
        Unset("FormatAutomaticValue");
    }
    void UpdateFeatureAutoValues(CUdfFeatureRecord*, CUdfPointRecord*) override
    {
        Unset("UpdateFeatureAutoValues");
    }
};

// The function-local static is built on the first call, so it is ready even when a static
// initialiser elsewhere asks for the application.
CLoggingApp& DefaultApp()
{
    static CUnsetLoggingApp app;
    return app;
}
// Not owned: whoever installs an application must pass null to SetLoggingApp before destroying it,
// or LoggingApp() would return a dangling reference.
CLoggingApp* g_App = nullptr;

const wchar_t kSection[] = L"Persist";

} // namespace

// Not pure in the class, so an installed application that does not override it still compiles and
// ends up here at the first call.
bool CLoggingApp::EditFeatureAttributes(CUdfFeatureRecord*)
{
    throw std::logic_error("logging application used before the program installed it: EditFeatureAttributes");
}

bool CLoggingApp::GoToFeature(CUdfFeatureRecord*)
{
    throw std::logic_error("logging application used before the program installed it: GoToFeature");
}

CLoggingApp& LoggingApp()
{
    return g_App ? *g_App : DefaultApp();
}

void SetLoggingApp(CLoggingApp* app)
{
    g_App = app;
}

CString LoggingString(UINT id)
{
    // Registered on each call, ahead of the lookup, so callers need no set-up of their own.
    RegisterLoggingResources();
    CString text;
    text.LoadString(id);
    return text;
}

COrvaFieldDoc* CLoggingApp::GetDoc()
{
    // The cast gives null both when no document is active and when the active one is of another
    // class, so callers have a single case to test.
    return dynamic_cast<COrvaFieldDoc*>(GetActiveDoc());
}

void CLoggingApp::RegisterRecentFeature(CUdfFeatureRecord* feature)
{
    // The document's one step for a logged feature: the recent list (20 names, each once) and,
    // for a line or area, the head of the open features and the log target that goes on with it.
    COrvaFieldDoc* doc = GetDoc();
    if (!doc || !feature || feature->IsDeleted())
        return;
    doc->RememberLoggedFeature(feature);
    // A point leaves m_LogTarget alone, so a line that was the target is still the target after a
    // point is registered in between.
    if (feature->m_nKind != UDF_KIND_POINT)
    {
        doc->m_LogTarget.m_pFeature = feature;
        doc->m_LogTarget.m_nMode = 2;
    }
}

// The four profile methods share one rule: without an application object, reads return def and
// writes are dropped silently.
int CLoggingApp::GetProfileInt(LPCTSTR key, int def)
{
    CWinApp* app = AfxGetApp();
    return app ? static_cast<int>(app->GetProfileInt(kSection, key, def)) : def;
}

CString CLoggingApp::GetProfileString(LPCTSTR key, LPCTSTR def)
{
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(kSection, key, def) : CString(def);
}

void CLoggingApp::WriteProfileInt(LPCTSTR key, int value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, key, value);
}

void CLoggingApp::WriteProfileString(LPCTSTR key, const CString& value)
{
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileString(kSection, key, value);
}

std::list<CString>& CLoggingApp::OffsetPromptNames()
{
    // The open project's list; without a project nothing is remembered.
    if (COrvaFieldDoc* doc = GetDoc())
        return doc->m_OffsetPromptNames;
    // Emptied on each call, so names added without a project are gone by the next one. Fetch the
    // list anew rather than keep the reference, since opening a project switches to the document's
    // list.
    m_NoProjectOffsetPrompt.clear();
    return m_NoProjectOffsetPrompt;
}

// Works on the members, not through the virtual Waypoints(), so an override that returns another
// vector must free its contents itself. A pointer may stand only once in the two lists together,
// or it would be deleted twice.
CLoggingApp::~CLoggingApp()
{
    // The list owns its way points, as well as those it retired.
    for (CWaypoint* w : m_Waypoints)
        delete w;
    for (CWaypoint* w : m_RetiredWaypoints)
        delete w;
}

std::vector<CWaypoint*>& CLoggingApp::Waypoints()
{
    return m_Waypoints;
}

// An empty owner is ignored, so no null enters the list here. The map is not told of the new
// entry; that takes a call of PublishWaypointsToMap.
void CLoggingApp::AddWaypoint(CWaypointOwner waypoint)
{
    if (waypoint)
        Waypoints().push_back(waypoint.release());
}

// With three way points listed and two already retired, the list ends empty and five are retired.
// The map's copy still points to the three until the list is published again.
void CLoggingApp::RetireWaypoints()
{
    std::vector<CWaypoint*>& list = Waypoints();
    m_RetiredWaypoints.insert(m_RetiredWaypoints.end(), list.begin(), list.end());
    list.clear();
}

void CLoggingApp::FreeRetiredWaypoints()
{
    // An open modal dialog may still hold a retired pointer, so they all wait for a later call
    // made at depth 0.
    if (AfxModalLoopDepth() > 0)
        return;
    std::vector<CWaypoint*> retired;
    // The swap leaves the member empty before the first delete, so the retired list never shows a
    // pointer that is already freed.
    retired.swap(m_RetiredWaypoints);
    for (CWaypoint* w : retired)
        delete w;
}

// Compares addresses without reading through the argument, so it can be asked about a way point
// that has been retired, for which it returns null. The result is the list's own non-const
// pointer, which lets a caller that kept a const one change the way point.
CWaypoint* CLoggingApp::ListedWaypoint(const CWaypoint* waypoint)
{
    const std::vector<CWaypoint*>& list = Waypoints();
    const auto it = std::find(list.begin(), list.end(), waypoint);
    return waypoint && it != list.end() ? *it : nullptr;
}

CString CLoggingApp::GetDataFolder()
{
    return GetProjectApp().m_strDataFolder;
}

void CLoggingApp::SetDataFolder(const CString& folder)
{
    GetProjectApp().m_strDataFolder = folder;
}

void PublishWaypointsToMap()
{
    const std::vector<CWaypoint*>& list = LoggingApp().Waypoints();
    // Replaces the map's whole copy instead of adding to it, so an empty list also clears the
    // map's way points.
    GetMapApp().m_Waypoints.assign(list.begin(), list.end());
}

CString CLoggingApp::GetWaypointFileName()
{
    return GetProjectApp().m_strWaypointFile;
}

void CLoggingApp::SetWaypointFileName(const CString& name)
{
    GetProjectApp().m_strWaypointFile = name;
}
