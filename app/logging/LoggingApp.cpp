#include "logging/LoggingApp.h"

#include "logging/CPointTextFile.h"
#include "logging/LogFix.h"

#include "foundation/AppHelpers.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/ProjectApp.h"
#include "res/LoggingRes.h"

#include "ui/WinApp.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{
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
    CUdfFeatureRecord* CreateLogFeature() override { Unset("CreateLogFeature"); }
    void SetIdleAllowed(bool) override { Unset("SetIdleAllowed"); }
    void WriteEventLog(const CString&) override { Unset("WriteEventLog"); }
    bool LastLogWriteFailed() override { Unset("LastLogWriteFailed"); }
    HWND GetMainWindow() override { Unset("GetMainWindow"); }
    void RunLogAPoint() override { Unset("RunLogAPoint"); }
    int GetWaypointFormat() override { Unset("GetWaypointFormat"); }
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
};

CLoggingApp& DefaultApp()
{
    static CUnsetLoggingApp app;
    return app;
}
CLoggingApp* g_App = nullptr;

const wchar_t kSection[] = L"Persist";

// The form used until the attributes subsystem provides its own: no rows; the title names the
// feature being logged.
class CPlainAttributeForm : public IAttributeForm
{
public:
    void BuildControls() override {}
    bool GetPointName(CString&) override { return false; }
    CString GetFeatureTitle() override
    {
        COrvaFieldDoc* doc = LoggingApp().GetDoc();
        if (!doc)
            return CString(L"PT");
        const CLogTarget& target = doc->m_LogTarget;
        if (target.m_nMode == 2 && target.m_pFeature)
            return target.m_pFeature->m_strName;
        if (target.m_nMode != 3 && target.m_pFeatureType)
            return target.m_pFeatureType->m_strName;
        return CString(L"PT");
    }
    bool GetDepthOffset() override { return true; }
    bool SaveValues(CUdfFeatureRecord*) override { return true; }
    bool UsesEmbeddedNmea() override { return false; }
    bool IsEmbeddedNmeaDataCurrent() override { return true; }
    void FillEmbeddedNmeaValues() override {}
    CWnd* GetWindow() override { return nullptr; }
};
} // namespace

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
    RegisterLoggingResources();
    CString text;
    text.LoadString(id);
    return text;
}

COrvaFieldDoc* CLoggingApp::GetDoc()
{
    return dynamic_cast<COrvaFieldDoc*>(GetActiveDoc());
}

bool CLoggingApp::IsDopAcceptable(double, double)
{
    return true;
}

CString CLoggingApp::FormatGpsQuality(LPARAM)
{
    return CString();
}

bool CLoggingApp::CreateFeatureAttributes(CUdfFeatureRecord*, CUdfFeatureRecord*, CFeatureType*)
{
    return false;
}

CUdfPointRecord* CLoggingApp::LogPointToFeature(CUdfFeatureRecord*, double, double, double, double, const CString&,
                                                double, int, int, bool, bool, double, double)
{
    return nullptr;
}

bool CLoggingApp::EnterFeatureAttributes(CUdfFeatureRecord*, CString&, bool)
{
    return true;
}

bool CLoggingApp::RelocatePoint(CUdfPointRecord*, double, double, double, double, double, int)
{
    return false;
}

void CLoggingApp::RegisterRecentFeature(CUdfFeatureRecord* feature)
{
    // The document's one step for a logged feature: the recent list (20 names, each once) and,
    // for a line or area, the head of the open features and the log target that goes on with it.
    if (COrvaFieldDoc* doc = GetDoc())
        doc->RememberLoggedFeature(feature);
}

IProjectMapControl* CLoggingApp::CreateIntervalMap(CWnd*, UINT, const RECT&)
{
    return nullptr;
}

std::unique_ptr<IAttributeForm> CLoggingApp::CreateAttributeForm(CWnd*, const RECT&)
{
    return std::make_unique<CPlainAttributeForm>();
}

CString CLoggingApp::LastSerialLine(int)
{
    return CString();
}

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
    // The list lives as long as the open project: another document starts it afresh.
    const COrvaFieldDoc* doc = GetDoc();
    if (doc != m_pOffsetPromptDoc)
    {
        m_OffsetPrompt.clear();
        m_pOffsetPromptDoc = doc;
    }
    return m_OffsetPrompt;
}

std::vector<CWaypoint*>& CLoggingApp::Waypoints()
{
    return m_Waypoints;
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
