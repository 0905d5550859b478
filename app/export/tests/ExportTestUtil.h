// Helpers of the export tests: a double of the program's export services that holds the
// application's settings (the zone choice and display units that the conversions read follow it),
// records the re-targeting and merge requests of the unpacker and answers them as set, a project
// logged through the document, host paths in the device root, and the outside tools (GDAL, PROJ).
#pragma once

#include "export/ExportShell.h"
#include "project/COrvaFieldDoc.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace exptest
{
namespace fs = std::filesystem;

// The device root of the test program (created once; ProjCsBD.BIN beside the program).
fs::path Root();
fs::path Host(const CString& devicePath);
std::vector<unsigned char> ReadBytes(const fs::path& path);
std::string ReadText(const fs::path& path);

// Output of a shell command, or "" when it failed; ok tells whether it ran with status 0.
std::string Run(const std::string& command, bool* ok = nullptr);
bool HaveTool(const char* tool);

// Installs the coordinate-system services of the test: method 1 (3D), UTM on WGS84 in the given
// zone and hemisphere (zone 0: automatic).
void UseUtmZone(int zone, bool south);
// The same with State Plane 1927 (method 0, NAD27) in the given zone of its list.
void UseStatePlane1927Zone(int zone);
// The zone settings the coordinate-system services report now.
void GetZoneChoice(int& method, int& sys, int& datum, int& zone, int& hem);
void SetZoneChoice(int method, int sys, int datum, int zone, int hem);

class CTestShell : public IExportShell
{
public:
    CTestShell();
    ~CTestShell() override;
    CExportSettings GetSettings() override;
    CExportSettingSet GetSettingSet() override;
    void SetSettingSet(const CExportSettingSet& set, bool store) override;
    void RaiseSettingsChanged() override { ++settingsChanged; }
    COrvaFieldDoc* GetDocument() override { return doc; }
    CString GetProjectPath() override { return projectPath; }
    CString GetDataFolder() override { return L"\\data\\"; }
    CString GetProgramFolder() override { return L"\\prog\\"; }
    CString GetCoordSysDescription() override { return L"UTM WGS84"; }
    CString GetProgramVersion() override { return L"1.2.3"; }
    int GetFileEncoding() override { return 0; }
    CString BuildLayerInfoFolder() override { return L"\\data\\LayerInfo\\"; }
    bool RetargetPaths(const CString& configPath, const CString& basemapFolder,
                       const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                       bool colour, bool fast) override;
    bool MergeSavedViews(const CString& fromPath, const CString& intoPath) override;

    COrvaFieldDoc* doc = nullptr;
    CString projectPath;
    struct Retarget
    {
        CString config, folder;
        std::vector<CString> oldPaths, newPaths;
        bool colour, fast;
    };
    std::vector<Retarget> retargets;
    // What the re-targeting answers (false: the configuration could not be rewritten).
    bool retargetAnswer = true;
    std::vector<std::pair<CString, CString>> merges;

    // Display settings read by the exporters.
    int coordFormat = 1;
    int distanceUnit = 0;
    CExportSettings rest; // the other settings
    // The zone settings as a whole.
    void SetSettings(const CExportSettings& settings);
    // The rest of the swapped set, what was stored (SetSettingSet with store) and the hints raised.
    CString userName = L"Tester";
    int areaUnits = 3, bearingStyle = 0;
    std::vector<CExportSettingSet> stored;
    int settingsChanged = 0;
};

// A project "\data\<name>.udf" opened in a document; features are logged through it.
class CTestProject
{
public:
    explicit CTestProject(const std::wstring& name);
    ~CTestProject();
    // Logs a feature with its points (latitude, longitude in degrees, height in metres) and
    // attribute values; the feature is ended unless open is set.
    CUdfFeatureRecord* Log(const wchar_t* name, int kind, const std::vector<std::array<double, 3>>& points,
                           std::vector<CUdfAttributeRecord*> values = {}, bool open = false,
                           const std::vector<std::wstring>& pointNames = {});
    // Selection flags of every loaded feature.
    std::vector<BYTE> SelectAll();
    int LastId();
    COrvaFieldDoc doc;
    CString path;
};

CUdfAttributeRecord* TextValue(const wchar_t* name, const wchar_t* value);
CUdfAttributeRecord* NumberValue(const wchar_t* name, double value, int decimals);
CUdfAttributeRecord* MenuValue(const wchar_t* name, const wchar_t* item, const wchar_t* sub);
CUdfAttributeRecord* DateValue(const wchar_t* name, double value);

// Message boxes of the program answered in order (IDYES / IDNO / IDCANCEL); plain notices with
// OK. The texts shown are recorded.
class CMessageAnswers
{
public:
    CMessageAnswers();
    ~CMessageAnswers();
    std::deque<int> answers;
    std::vector<std::wstring> shown;
    // Called with each message's text while its box is open, before it is answered.
    std::function<void(const std::wstring&)> onShown;
    bool Shown(const wchar_t* part) const;
};
} // namespace exptest

namespace exptest
{
// One layer of `ogrinfo -al` output.
struct OgrFeature
{
    std::map<std::string, std::string> fields;
    std::string wkt;
    std::vector<double> Coordinates() const; // every number of the geometry in order
};
struct OgrLayer
{
    std::string name;
    std::string geometry;                                       // "Point", "3D Line String", ...
    std::vector<std::pair<std::string, std::string>> fieldDefs; // name, "String (255.0)"
    std::vector<OgrFeature> features;
};
// Layers read by ogrinfo -al (extra options before the file); empty when ogrinfo failed.
std::vector<OgrLayer> OgrInfo(const fs::path& file, const std::string& options = "");
// Easting, northing of a WGS84 position in a UTM zone as cs2cs gives them; false when it fails.
bool Cs2csUtm(int zone, bool south, double latDeg, double lonDeg, double& e, double& n);
} // namespace exptest

class CWnd;
namespace exptest
{
// The application's main window for dialog tests (created once).
CWnd& MainWindow();
// Where snapshots go: $ORVA_SNAPSHOT_DIR, else "snapshots" beside the test program.
std::string SnapshotPath(const char* name);
} // namespace exptest
