// The script services of a test without the program: the framework's active document, logging
// and relocating through the document's own sequence, settings and folders in memory or read
// from the project classes' application state, no view, no map control, no basemap layer, no
// receiver and no message boxes. Tests derive from them and override what their case needs;
// the test program installs one of each before its first test (TestScriptDefaults.cpp).
#pragma once

#include "scripthost/ProjectScriptServices.h"

#include "core/Time.h"
#include "foundation/AppHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "ui/WinApp.h"

class CTestScriptApplication : public IScriptApplication
{
public:
    COrvaFieldDoc* GetActiveDoc() override { return dynamic_cast<COrvaFieldDoc*>(::GetActiveDoc()); }
    bool HasActiveView() override { return false; }
    bool DocumentHasView() override { return false; }
    IScriptMapView* GetMapControl(ScriptMapControl) override { return nullptr; }
    IScriptBasemapLayer* GetActiveBasemapLayer() override { return nullptr; }
    int OpenProjectByName(const CString&) override { return -1; }
    // A new point record logged to the feature through the active document's own sequence.
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool, bool flush) override
    {
        COrvaFieldDoc* doc = GetActiveDoc();
        if (!doc || !feature || !doc->m_UdfFile.IsOpen())
            return nullptr;
        CUdfOwner<CUdfPointRecord> made = MakeUdfRecord<CUdfPointRecord>();
        CUdfPointRecord* point = made.get();
        point->m_strName = name;
        point->m_tTime = TimeOr(gpsTime);
        point->m_dLatitude = lat;
        point->m_dLongitude = lon;
        point->m_dHeight = height;
        point->m_dStdDev = stdDev;
        point->m_nEpochs = epochs;
        point->m_nQuality = quality;
        if (!doc->LogPosition(feature, std::move(made), flush))
            return nullptr;
        return point;
    }
    // Rewrites the stored record marked replaced and raises the feature's change hints.
    bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height, double gpsTime,
                       double stdDev, int quality) override
    {
        COrvaFieldDoc* doc = GetActiveDoc();
        if (!doc || !point)
            return false;
        CUdfFeatureRecord* feature = doc->FindFeature(point->GetFeatureId());
        const CUdfPointRecord kept(*point);
        point->m_dLatitude = lat;
        point->m_dLongitude = lon;
        point->m_dHeight = height;
        point->m_tTime = TimeOr(gpsTime);
        point->m_dStdDev = stdDev;
        point->m_nQuality = quality;
        if (!doc->m_UdfFile.UpdateRecordStatus(point, 0x440, true))
        {
            *point = kept;
            ShowMessage(L"File error, unable to relocate point");
            return false;
        }
        doc->UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        doc->UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
        return true;
    }
    int GetLogWith() override { return m_nLogWith; }
    void SetLogWith(int source) override { m_nLogWith = source; }
    void SetStylusMode(int mode) override { m_nStylusMode = mode; }
    void SetFollowGps(bool on) override { m_bFollowGps = on; }
    SScriptDisplayOptions GetDisplayOptions() override { return m_DisplayOptions; }
    void SetDisplayOptions(const SScriptDisplayOptions& options) override { m_DisplayOptions = options; }
    int GetGpsState() override { return 3; }
    SScriptGpsSettings GetGpsSettings() override { return {}; }
    bool GetLastGpsData(SScriptGpsFix&) override { return false; }
    void GetLastManualPosition(double& x, double& y) override
    {
        x = m_dManualX;
        y = m_dManualY;
    }
    void SetLastManualPosition(double x, double y) override
    {
        m_dManualX = x;
        m_dManualY = y;
    }
    void ShowMessage(const CString&) override {}
    void SetWaitCursor(bool) override {}
    void SaveSettings() override {}
    void LoadSettings() override {}
    CString GetProfileKeyPath() override
    {
        CWinApp* app = AfxGetApp();
        if (app && app->m_pszRegistryKey && app->m_pszProfileName)
            return CString(L"Software\\") + app->m_pszRegistryKey + L"\\" + app->m_pszProfileName;
        return CString(L"Software\\Kelvanestromveldish\\ORVA Varira");
    }
    CString GetProgramFolder() override { return CString(); }
    CString GetDataFolder() override { return GetProjectApp().m_strDataFolder; }
    CString GetBackupFolder() override { return GetProjectApp().m_strBackupFolder; }
    CString GetProjectFile() override { return GetProjectApp().m_strProjectPath; }
    CString GetFeatureFile() override { return GetProjectApp().m_strFeatureFile; }
    CString GetWaypointFile() override { return GetProjectApp().m_strWaypointFile; }
    CString GetBasemapConfigFile() override { return GetProjectApp().m_strBasemapConfig; }
    CString GetLastExportFile() override { return CString(); }
    bool GetNamedCoordSys(CString&) override { return false; }

private:
    static std::uint32_t TimeOr(double gpsTime)
    {
        return gpsTime > 0 ? static_cast<std::uint32_t>(gpsTime)
                           : static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime());
    }

    int m_nLogWith = 0;
    int m_nStylusMode = 0;
    bool m_bFollowGps = false;
    SScriptDisplayOptions m_DisplayOptions;
    double m_dManualX = 0.0;
    double m_dManualY = 0.0;
};

class CTestScriptGps : public IScriptGps
{
public:
    bool Send(const CString&) override { return false; }
    CString GetReceiverText() override { return CString(); }
    void ClearReceiverText() override {}
    void GetTrack(std::vector<CPoint2D>& points) override { points.clear(); }
};

// The defaults of the test program: installed before its first test and put back by the doubles
// that installed their own.
inline CTestScriptApplication& TestScriptApplicationDefaults()
{
    static CTestScriptApplication defaults;
    return defaults;
}

inline CTestScriptGps& TestScriptGpsDefaults()
{
    static CTestScriptGps defaults;
    return defaults;
}
