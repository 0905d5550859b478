// Helpers of the logging tests: a private device root with a data folder, a flat projection and
// side-shot worked out by hand, an application double that logs through the real document into a
// real project file, an attribute form double, a pseudo-terminal receiver that plays a capture,
// and message boxes answered by their text.
#pragma once

#include "GpsTestRig.h"
#include "logging/LogFix.h"
#include "logging/LoggingApp.h"
#include "logging/tests/TestLoggingApp.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/tests/TestFoundationServices.h"
#include "project/COrvaFieldDoc.h"

#include "core/CString.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace logtest
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kEarth = 6371000.0;

std::filesystem::path Root();
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::filesystem::path SnapshotDir();
// The program's main window (below the stack of open dialogs), made once.
CWnd& MainWindow();

// Grid metres on a plane through (lat0, lon0): x east, y north, both R times the angle (x
// shortened by cos lat0). Easy to work out by hand.
class FlatFoundation : public CTestFoundationServices
{
public:
    FlatFoundation(double lat0 = 0.0, double lon0 = 0.0);
    ~FlatFoundation() override;
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override;
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) override;
    bool ReadWaypoint(const CWaypoint* waypoint, CWaypointFields& fields) override;
    CDisplaySettings GetDisplaySettings() override { return display; }
    void ShowMessage(const CString& text, UINT type) override;
    double lat0, lon0;
    CDisplaySettings display;
};

// The attribute form double: a point name row (or none), a title, and answers for the checks.
class FakeForm : public IAttributeForm
{
public:
    void BuildControls() override { ++builds; }
    bool GetPointName(CString& name) override
    {
        if (!hasPointName)
            return false;
        name = pointName;
        return true;
    }
    CString GetFeatureTitle() override { return title; }
    bool GetDepthOffset() override { return depthOk; }
    bool SaveValues(CUdfFeatureRecord* feature) override;
    bool UsesEmbeddedNmea() override { return embedded; }
    bool IsEmbeddedNmeaDataCurrent() override { return nmeaCurrent; }
    void FillEmbeddedNmeaValues() override { ++fills; }

    bool hasPointName = true;
    CString pointName = L"P1";
    CString title = L"Title";
    bool depthOk = true;
    bool saveOk = true;
    bool embedded = false;
    bool nmeaCurrent = true;
    std::vector<std::pair<std::wstring, std::wstring>> values; // written by SaveValues
    int builds = 0, fills = 0, saves = 0;
};

struct LogCall
{
    double lat, lon, height, time;
    std::wstring name;
    double stdDev;
    int epochs, quality;
    bool remember, flush;
    double azimuth, distance;
};

// The application double: its logging operations do what the program's do, on the document.
class FakeApp : public CTestLoggingApp
{
public:
    FakeApp();
    ~FakeApp() override;

    COrvaFieldDoc* GetDoc() override { return doc; }
    CLoggingSettings GetSettings() override { return settings; }
    bool IsDopAcceptable(double hdop, double pdop) override { return hdop <= maxHdop && pdop <= maxPdop; }
    CString FormatGpsQuality(LPARAM) override { return CString(L"GPS quality"); }
    CLogFeature CreateLogFeature() override;
    bool CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature,
                                 CFeatureType* type) override;
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool remember, bool flush, double offsetBearing,
                                       double offsetDistance) override;
    bool EnterFeatureAttributes(CUdfFeatureRecord*, CString&) override { return true; }
    bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height, double gpsTime,
                       double stdDev, int quality) override;
    void SetIdleAllowed(bool allowed) override { idleAllowed = allowed; }
    bool IsIdleAllowed() override { return idleAllowed; }
    void WriteEventLog(const CString& text) override { events.emplace_back(text.GetString()); }
    std::unique_ptr<IAttributeForm> CreateAttributeForm(CWnd*, const RECT&) override;
    IProjectMapControl* CreateIntervalMap(CWnd*, UINT, const RECT&) override { return map; }
    int GetProfileInt(LPCTSTR key, int def) override;
    CString GetProfileString(LPCTSTR key, LPCTSTR def) override;
    void WriteProfileInt(LPCTSTR key, int value) override { ints[key] = value; }
    void WriteProfileString(LPCTSTR key, const CString& value) override { strings[key] = value.GetString(); }
    int GetWaypointFormat() override { return waypointFormat; }
    void SetWaypointFormat(int format) override { waypointFormat = format; }
    CString GetDataFolder() override { return CString(L"\\data"); }
    void RunLogAPoint() override
    {
        if (runLogAPoint)
            runLogAPoint();
    }
    bool GoToFeature(CUdfFeatureRecord* feature) override
    {
        wentTo = feature;
        return true;
    }
    bool EditFeatureAttributes(CUdfFeatureRecord* feature) override
    {
        edited = feature;
        return false;
    }
    bool FillFeatureNmeaValues(CUdfFeatureRecord*) override { return nmeaFeature; }
    bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord*, double) override { return nmeaCurrent; }

    // A new project "\data\<name>.udf" in doc (replacing any).
    void NewProject(const std::wstring& name);
    // Closes the project file and opens it again in a new document (the old model stays alive).
    std::unique_ptr<COrvaFieldDoc> Reopen() const;
    // A feature type in the feature library with text attributes.
    CFeatureType* AddType(const wchar_t* name, int kind, const std::vector<std::wstring>& attributes = {});

    std::unique_ptr<COrvaFieldDoc> ownedDoc;
    COrvaFieldDoc* doc = nullptr;
    CLoggingSettings settings;
    double maxHdop = 4.0, maxPdop = 8.0;
    // The averaging settings, as the program hands them to both the logging dialogs and the map
    // control whose averaging they use (read when an averaging control is built).
    void SetAveraging(int epochs, bool dgpsOnly = false);
    bool idleAllowed = true;
    bool failLog = false;
    bool nmeaFeature = false, nmeaCurrent = true;
    int waypointFormat = 0;
    std::vector<std::wstring> events;
    std::vector<LogCall> logs;
    std::map<std::wstring, int> ints;
    std::map<std::wstring, std::wstring> strings;
    FakeForm* lastForm = nullptr;
    std::function<void(FakeForm&)> prepareForm;
    IProjectMapControl* map = nullptr;
    std::wstring projectPath;
    int relocations = 0;
    CUdfFeatureRecord* wentTo = nullptr;
    CUdfFeatureRecord* edited = nullptr;
    std::function<void()> runLogAPoint;
};

// Records every hint.
class HintRecorder : public CBroadcastListener
{
public:
    void OnUpdate(UINT hint, LPARAM data) override { hints.push_back({hint, data}); }
    int Count(UINT hint) const;
    std::vector<std::pair<UINT, LPARAM>> hints;
};

// Answers message boxes whose text contains a part (in order of registration, each once unless
// repeat) and records every message box text shown, with the state its "don't ask" box had when
// it opened. A negative button ticks that box before pressing, a positive one clears it, and a
// button with kAsOpened leaves the box as it opened.
class MessageAnswers
{
public:
    static constexpr int kAsOpened = 0x10000;
    MessageAnswers();
    ~MessageAnswers();
    void Answer(const wchar_t* part, int button, int count = 1);
    std::vector<std::wstring> shown;
    std::vector<bool> tickedAtOpen;
    bool Shown(const wchar_t* part) const;
    // Whether every box shown with the part in its text opened with its box ticked (false when
    // none was shown).
    bool OpenedTicked(const wchar_t* part) const;
};

} // namespace logtest
