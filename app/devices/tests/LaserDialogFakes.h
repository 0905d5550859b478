// Doubles for the laser dialogs' tests: the application (reference points, logging, feature
// switches), a map that is a plain bordered window with a selection the test sets, and a GPS
// averager that averages the fixes the test hands it. Also the snapshot folder.
#pragma once

#include "devices/LaserDialogServices.h"
#include "devices/LaserSettings.h"
#include "devices/LaserShot.h"

#include "foundation/CBroadcastListener.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "ui/Controls.h"
#include "ui/TestDriver.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dlgtest
{
constexpr double kPi = 3.14159265358979323846;

// Where the pictures go: the folder in ORVA_SNAPSHOT_DIR if it is set, else "snapshots" beside the
// running test program, which Linux names through /proc/self/exe. The filesystem calls used here
// throw on failure, so a folder that cannot be made ends the test with an exception.
inline std::string SnapshotPath(const char* name)
{
    const char* chosen = std::getenv("ORVA_SNAPSHOT_DIR");
    const std::filesystem::path folder =
        chosen ? std::filesystem::path(chosen)
               : std::filesystem::read_symlink("/proc/self/exe").parent_path() / "snapshots";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

inline void Snapshot(CWnd* window, const char* name)
{
    // Messages still queued, such as paints, are handled before the picture is taken; otherwise it
    // could show the window as it was before the test's last step.
    CTestDriver::DispatchPending();
    CTestDriver::SaveSnapshot(window, SnapshotPath(name).c_str());
}

// A laser shot as the reader posts it, delivered as the main frame delivers it (hint 25).
inline void SendShot(double distance, double inclinationDeg, double azimuthMath = kPi / 2,
                     bool azimuthValid = false, bool distanceValid = true)
{
    // The shot lives on this stack frame and listeners get only its address, so one that needs the
    // values after the broadcast has to copy them.
    CLaserShot shot;
    shot.m_Distance = distance;
    // The inclination comes in degrees and is stored in radians, 90 becoming about 1.571; the
    // azimuth is passed on unchanged, so callers give it in radians.
    shot.m_Inclination = inclinationDeg * kPi / 180;
    shot.m_Azimuth = azimuthMath;
    shot.m_DistanceValid = distanceValid;
    shot.m_AzimuthValid = azimuthValid;
    shot.m_InclinationValid = 1;
    BroadcastUpdate(25, reinterpret_cast<LPARAM>(&shot));
}

// Answers every message box of the program: the answer function gets the text and names the
// button to press (IDYES by default); the texts are kept in order.
class MessageAnswers
{
public:
    // The handler keeps a pointer to this object, which must therefore stay in place for as long
    // as boxes may open. The answer function is looked up at each box, so a test may replace it
    // after installing.
    void Install()
    {
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                auto* dlg = static_cast<CMessageBoxDlg*>(box);
                const std::wstring text = dlg->m_strText.Str();
                texts.push_back(text);
                // Noted before the answer changes the tick, so it tells how the program itself
                // opened the box.
                tickedAtOpen.push_back(box->IsDlgButtonChecked(IDC_MSG_DONTASK) == BST_CHECKED);
                int button = answer(text);
                // A negative answer closes with the "don't ask" box ticked, a plain positive one
                // with it clear; kAsOpened leaves it as it opened.
                if (button > 0 && (button & kAsOpened))
                    button &= ~kAsOpened;
                else
                {
                    box->CheckDlgButton(IDC_MSG_DONTASK, button < 0 ? BST_CHECKED : BST_UNCHECKED);
                    button = button < 0 ? -button : button;
                }
                // Brings the tick from the control into the dialog's variables before the box
                // closes, so that the program sees the tick chosen here.
                dlg->UpdateData(TRUE);
                dlg->EndDialog(button);
            },
            0);
    }
    // Counts the boxes whose text contains the part; a text that contains it twice counts once.
    int Count(const wchar_t* part) const
    {
        int n = 0;
        for (const std::wstring& text : texts)
            n += text.find(part) != std::wstring::npos;
        return n;
    }
    // A flag above the range of button ids: IDYES (6) with it is 0x10006, and the handler strips
    // it back to 6. Negative answers have this bit set too in two's complement, which is why the
    // handler tests for a positive value first. An answer of -IDNO (-7) ticks the box and closes
    // it with 7.
    static constexpr int kAsOpened = 0x10000;
    std::function<int(const std::wstring&)> answer = [](const std::wstring&) { return IDYES; };
    std::vector<std::wstring> texts;
    std::vector<bool> tickedAtOpen;
};

// Settings store in memory. Only integers are kept: a written string is dropped, and reading one
// gives back the caller's default.
class Profile : public CLaserProfile
{
public:
    int GetInt(const wchar_t* key, int def) override
    {
        // A key that was never written gives the caller's default and is not added to the map, so
        // ints shows only what was really written or set by the test.
        const auto it = ints.find(key);
        return it == ints.end() ? def : it->second;
    }
    CString GetString(const wchar_t*, const wchar_t* def) override { return CString(def); }
    void WriteInt(const wchar_t* key, int value) override { ints[key] = value; }
    void WriteString(const wchar_t*, const CString&) override {}
    int GetLogWith() override { return logWith; }
    std::map<std::wstring, int> ints;
    int logWith = 2;
};

// The selection and the extents live in App, not here, so a test can set them before a dialog has
// made its map and read the stored count after the map is gone. The App must outlive the map.
class FakeMap : public CLaserRefMap
{
public:
    // Writing "class App" here also declares the name ahead of its definition; the methods that
    // use its members are therefore defined below App.
    explicit FakeMap(class App& app) : m_app(app) {}
    bool Create(CWnd* parent, const RECT& rect, UINT id) override;
    bool GetSelection(LaserPoint& point) override;
    bool GetExtents(CBoundingBox& box) override;
    void StoreExtents() override;
    void Refresh() override { ++refreshes; }
    CStatic window;
    int refreshes = 0;

private:
    App& m_app;
};

class FakeAverager : public CLaserGpsAverager
{
public:
    struct Fix
    {
        double lon, lat, h;
        bool valid;
    };
    bool Create(CWnd* parent, const RECT& rect, UINT id) override
    {
        return window.Create(L"", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id) != FALSE;
    }
    void EnableGpsUpdates(bool enable) override { enabled = enable; }
    // Drops the fixes but leaves averaging as it was, so fixes that follow still count if it was
    // running.
    void ResetAverage() override { fixes.clear(); }
    void StartAveraging() override { averaging = true; }
    void StopAveraging() override { averaging = false; }
    bool OnGpsUpdate(LPARAM data) override
    {
        // The message data must be the address of a Fix. The result tells only whether the fix was
        // valid, even when it was not collected because updates or averaging were off.
        const Fix& fix = *reinterpret_cast<const Fix*>(data);
        if (enabled && averaging && fix.valid)
            fixes.push_back(fix);
        return fix.valid;
    }
    int GetCount() override { return static_cast<int>(fixes.size()); }
    void GetAverage(double& lon, double& lat, double& h) override
    {
        // Each fix adds its share of the mean: latitudes 40 and 42 give 20 + 21 = 41. With no
        // fixes the loop does not run, so nothing is divided by zero and the result stays 0.
        lon = lat = h = 0;
        for (const Fix& f : fixes)
        {
            lon += f.lon / fixes.size();
            lat += f.lat / fixes.size();
            h += f.h / fixes.size();
        }
    }
    // A fixed figure from the second fix on, not computed from the fixes.
    double GetStdDev() override { return fixes.size() < 2 ? 0.0 : 0.5; }
    bool ConfirmQuality() override { return confirm; }
    CStatic window;
    std::vector<Fix> fixes;
    bool enabled = false;
    bool averaging = false;
    bool confirm = true;
};

// One object serves both the controller and the dialogs, so what one side changes, such as a
// reference point or the log target mode, the other side sees. Tests set the public fields to
// steer the answers and read the counters and lists afterwards.
class App : public CLaserMeasurementServices, public CLaserDialogServices
{
public:
    App() : settings(profile) { settings.Load(); }

    // The controller's side.
    CLaserSettings& Settings() override { return settings; }
    int GetLogWith() override { return profile.logWith; }
    bool NoLaser() override { return noLaser; }
    bool NoGps() override { return false; }
    int GetLaserPort() override { return 7; }
    int GetGpsPort() override { return gpsPort; }
    int GetLaserBrand() override { return 0; }
    int GetLaserBaud() override { return 4800; }
    bool GetLaserBluetooth() override { return false; }
    CString GetLaserBluetoothCode() override { return CString(); }
    void StopGps() override {}
    void StartGps() override {}
    int Message(unsigned id, unsigned, const CString&) override
    {
        messages.push_back(id);
        return IDNO;
    }
    bool MessageDontAsk(unsigned id, int) override
    {
        messages.push_back(id);
        return true;
    }
    // Takes ownership and frees the shot at once, so the caller must not touch it again. Nothing
    // is delivered to a dialog this way; SendShot does that.
    bool PostShot(CLaserShot* shot) override
    {
        delete shot;
        return true;
    }
    // The index must be 0 to 2; it is not checked.
    LaserPoint GetReferencePoint(int n) override { return refs[n]; }
    void SetReferencePoint(int n, const LaserPoint& p) override { refs[n] = p; }
    bool IsReferencePointSet(int n) override { return refSet[n]; }
    void SetReferencePointSet(int n, bool set) override { refSet[n] = set; }
    bool GetReuseReference() override { return reuse || operationReuse; }
    void* BeginLogFeature(CString& name) override
    {
        name = L"T1";
        // Features and points are handed out as addresses of plain ints: handles to compare, not
        // objects to read or free.
        return &features[0];
    }
    void* CreateLogFeature() override
    {
        ++createdFeatures;
        // The counter goes up first, so the first feature created is features[1]; the eighth is
        // features[0], the one BeginLogFeature hands out, and the ninth repeats the first.
        return &features[createdFeatures % 8];
    }
    bool AskForAttributes() override { return false; }
    int GetLogTargetMode() override { return logTargetMode; }
    CString PreviousFeatureFirstPointName(void*) override { return L"T1"; }
    CString FirstPointName(void*) override { return L"T1"; }
    bool CreateFeatureAttributes(void*) override { return true; }
    void* ChangeLogFeature(void* f, CString&) override
    {
        ++featureChanges;
        return f;
    }
    bool LogPointToFeature(void*, const LaserPoint& p, const CString&) override
    {
        // Only the position is kept here, while LogPoint also keeps the name and the feature. The
        // three lists match index by index only as long as every point came through LogPoint.
        logged.push_back(p);
        return true;
    }
    bool RelocatePoint(void*, const LaserPoint&) override { return false; }
    void DeleteFeature(void*) override { ++deletedFeatures; }
    bool GetLastPoint(LaserPoint& p) override
    {
        p = refs[1];
        return false;
    }
    int RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                       CLaserInputResult& result) override;
    void RunContinuousDialog(CLaserMeasurement& controller) override;
    bool SelectReferencePoint(const CString& title, LaserPoint& p) override
    {
        ++mapPicks;
        pickTitle = title;
        // What arrives while the pick's dialog runs its message loop (a shot of the instrument).
        if (duringPick)
            duringPick();
        // Read after the hook has run, so the hook may still change the picked point or make the
        // pick fail.
        p = picked;
        return pickWorks;
    }
    bool RunGpsReferenceDialog(CLaserMeasurement&, const CString& title, LaserPoint& p) override
    {
        ++gpsPicks;
        pickTitle = title;
        p = picked;
        return pickWorks;
    }

    // The dialogs' side (no main window: the dialogs open without an owner).
    CWnd* GetMainWindow() override { return nullptr; }
    bool CanChangeFeature() override { return canChangeFeature; }
    std::unique_ptr<CLaserRefMap> CreateRefMap(CLaserMeasurement&) override
    {
        ++mapsMade;
        auto map = std::make_unique<FakeMap>(*this);
        lastMap = map.get();
        return map;
    }
    std::unique_ptr<CLaserGpsAverager> CreateGpsAverager() override
    {
        auto averager = std::make_unique<FakeAverager>();
        lastAverager = averager.get();
        return averager;
    }
    // Returns the mode it replaces, so a caller can put it back; stylusModes keeps the whole
    // sequence for checking that.
    int SetStylusMode(int mode) override
    {
        const int old = stylusMode;
        stylusMode = mode;
        stylusModes.push_back(mode);
        return old;
    }
    void SetIdleAllowed(bool allowed) override { idleAllowed = allowed; }
    CString FormatGpsQuality(LPARAM) override { return L"DGPS"; }
    void* LogPoint(void* feature, const LaserPoint& p, const CString& name) override
    {
        // A failed log returns null and leaves the lists untouched.
        if (!logWorks)
            return nullptr;
        logged.push_back(p);
        loggedNames.push_back(name.Str());
        loggedFeatures.push_back(feature);
        // The size is taken after the append, so the first point is points[1], the sixteenth is
        // points[0], and the seventeenth repeats the first.
        return &points[logged.size() % 16];
    }
    bool DeletePoint(void* point) override
    {
        // Only the handle is noted; the point stays in logged.
        deletedPoints.push_back(point);
        return true;
    }
    // Returns the former value of the dialogs' own flag. GetReuseReference stays true after
    // clearing it if operationReuse is set.
    bool SetReuseReference(bool value) override { return std::exchange(reuse, value); }
    void SetLogTargetMode(int mode) override { logTargetMode = mode; }

    // Must stay declared before settings, which is constructed with a reference to it and loaded
    // from it in the constructor.
    Profile profile;
    CLaserSettings settings;
    bool noLaser = true;
    int gpsPort = 3;
    LaserPoint refs[3];
    bool refSet[3] = {false, false, false};
    // The dialogs' own reuse flag, and the reuse of a Log Another run (the application's).
    bool reuse = false;
    bool operationReuse = false;
    int logTargetMode = 0;
    int features[8] = {};
    int points[16] = {};
    int createdFeatures = 0;
    int featureChanges = 0;
    int deletedFeatures = 0;
    std::vector<LaserPoint> logged;
    std::vector<std::wstring> loggedNames;
    std::vector<void*> loggedFeatures;
    std::vector<void*> deletedPoints;
    std::vector<unsigned> messages;
    LaserPoint picked;
    bool pickWorks = true;
    CString pickTitle;
    std::function<void()> duringPick;
    int mapPicks = 0;
    int gpsPicks = 0;
    bool canChangeFeature = true;
    bool logWorks = true;
    int mapsMade = 0;
    // Not owned: the dialog side holds the map, and this pointer dangles once that is destroyed.
    // The same goes for lastAverager.
    FakeMap* lastMap = nullptr;
    FakeAverager* lastAverager = nullptr;
    int stylusMode = 1;
    std::vector<int> stylusModes;
    bool idleAllowed = true;
    // The map's state.
    bool hasSelection = false;
    LaserPoint selection;
    CBoundingBox extents{100, 200, 1000, 1100};
    int storedExtents = 0;
};

inline bool FakeMap::Create(CWnd* parent, const RECT& rect, UINT id)
{
    return window.Create(L"map", WS_CHILD | WS_VISIBLE | WS_BORDER, rect, parent, id) != FALSE;
}
inline bool FakeMap::GetSelection(LaserPoint& point)
{
    // The point is filled in even when nothing is selected, so only the return value tells whether
    // it counts.
    point = m_app.selection;
    return m_app.hasSelection;
}
inline bool FakeMap::GetExtents(CBoundingBox& box)
{
    box = m_app.extents;
    return true;
}
inline void FakeMap::StoreExtents()
{
    ++m_app.storedExtents;
}
} // namespace dlgtest

#include "devices/LaserInputDlg.h"

namespace dlgtest
{
// Passes the controller's request on to the program's own dialog code, with this object as its
// services, so a test can go from the controller through the dialog and back to the result.
inline int App::RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                               CLaserInputResult& result)
{
    return RunLaserInputDialog(method, azimuthMode, controller, result, *this);
}
inline void App::RunContinuousDialog(CLaserMeasurement& controller)
{
    RunLaserContinuousDialog(controller, *this);
}
} // namespace dlgtest
