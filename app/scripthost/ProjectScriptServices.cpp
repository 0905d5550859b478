#include "scripthost/ProjectScriptServices.h"

#include "core/Time.h"
#include "foundation/AppHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "ui/WinApp.h"

#include <stdexcept>

namespace
{
IScriptApplication* g_pApp = nullptr;
IScriptGps* g_pGps = nullptr;
} // namespace

COrvaFieldDoc* IScriptApplication::GetActiveDoc()
{
    return dynamic_cast<COrvaFieldDoc*>(::GetActiveDoc());
}

CUdfPointRecord* IScriptApplication::LogPointToFeature(CUdfFeatureRecord* feature, double lat, double lon,
                                                       double height, double gpsTime, const CString& name,
                                                       double stdDev, int epochs, int quality, bool makeLast,
                                                       bool flush)
{
    (void)makeLast;
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc || !feature || !doc->m_UdfFile.IsOpen())
        return nullptr;
    auto* point = new CUdfPointRecord;
    point->m_strName = name;
    point->m_tTime = gpsTime > 0 ? static_cast<std::uint32_t>(gpsTime)
                                 : static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime());
    point->m_dLatitude = lat;
    point->m_dLongitude = lon;
    point->m_dHeight = height;
    point->m_dStdDev = stdDev;
    point->m_nEpochs = epochs;
    point->m_nQuality = quality;
    if (!doc->LogPosition(feature, point, flush))
    {
        delete point;
        return nullptr;
    }
    return point;
}

void IScriptApplication::RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height,
                                       double gpsTime, double stdDev, int quality)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc || !point)
        return;
    CUdfFeatureRecord* feature = doc->FindFeature(point->GetFeatureId());
    const CUdfPointRecord kept(*point);
    point->m_dLatitude = lat;
    point->m_dLongitude = lon;
    point->m_dHeight = height;
    point->m_tTime = gpsTime > 0 ? static_cast<std::uint32_t>(gpsTime)
                                 : static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime());
    point->m_dStdDev = stdDev;
    point->m_nQuality = quality;
    if (!doc->m_UdfFile.UpdateRecordStatus(point, 0x440, true))
    {
        *point = kept;
        ShowMessage(L"File error, unable to relocate point");
        return;
    }
    doc->UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    doc->UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
}

CString IScriptApplication::GetProfileKeyPath()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pszRegistryKey && app->m_pszProfileName)
        return CString(L"Software\\") + app->m_pszRegistryKey + L"\\" + app->m_pszProfileName;
    return CString(L"Software\\Kelvanestromveldish\\ORVA Varira");
}

CString IScriptApplication::GetDataFolder()
{
    return GetProjectApp().m_strDataFolder;
}

CString IScriptApplication::GetBackupFolder()
{
    return GetProjectApp().m_strBackupFolder;
}

CString IScriptApplication::GetProjectFile()
{
    return GetProjectApp().m_strProjectPath;
}

CString IScriptApplication::GetFeatureFile()
{
    return GetProjectApp().m_strFeatureFile;
}

CString IScriptApplication::GetWaypointFile()
{
    return GetProjectApp().m_strWaypointFile;
}

CString IScriptApplication::GetBasemapConfigFile()
{
    return GetProjectApp().m_strBasemapConfig;
}

namespace
{
// The application before the program sets its own: what only the program can answer fails
// loudly.
class CUnsetScriptApplication final : public IScriptApplication
{
public:
    bool GetNamedCoordSys(CString&) override
    {
        throw std::logic_error("script application used before the program installed it: GetNamedCoordSys");
    }
};
} // namespace

IScriptApplication& ScriptApplication()
{
    static CUnsetScriptApplication defaults;
    return g_pApp ? *g_pApp : defaults;
}

void SetScriptApplication(IScriptApplication* app)
{
    g_pApp = app;
}

IScriptGps& ScriptGps()
{
    static IScriptGps defaults;
    return g_pGps ? *g_pGps : defaults;
}

void SetScriptGps(IScriptGps* gps)
{
    g_pGps = gps;
}
