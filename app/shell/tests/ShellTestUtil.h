// A headless program for the shell's tests: the application object with its main frame, view and
// an empty document, made as start-up makes them, and a project created in the data folder.
#pragma once

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellMain.h"

#include "attributes/CEditFeatureCodesDlg.h"
#include "core/Registry.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/FoundationRes.h"
#include "res/ShellRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

// Ends the modal dialog a test driver handler was handed (nothing for a window that is none).
inline void EndModal(CWnd* w, int result)
{
    if (auto* d = dynamic_cast<CDialog*>(w))
        d->EndDialog(result);
}

// Gives this test process a device root of its own (removed at exit), so that tests that change
// the stored settings do not meet tests that run beside them with the same root, and a private
// runtime folder in it, so that the program's single-instance lock and published windows do not
// meet those of another run of the program by the same user (which made start-up give up).
inline void UsePrivateRoot()
{
    static std::string dir;
    if (!dir.empty())
        return;
    char name[] = "/tmp/orva_shell_XXXXXX";
    if (!mkdtemp(name))
        return;
    dir = name;
    setenv("ORVA_ROOT", name, 1);
    const std::string runtime = dir + "/.run";
    if (::mkdir(runtime.c_str(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The program's default ports lead to the machine's own serial devices (/dev/ttyS0 for COM1),
    // which every other program and test process on the machine shares: a test whose settings
    // reach one would meet whatever holds it. Here they lead to no device; a test that wants a
    // device on a port names its own stand-in.
    for (int port = 1; port <= 16; ++port)
    {
        const std::string variable = "ORVA_COM" + std::to_string(port);
        setenv(variable.c_str(), (dir + "/no-device-COM" + std::to_string(port)).c_str(), 0);
    }
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });

}

// Dispatches messages until the condition holds or the time is up.
template <class F> bool PumpUntil(F condition, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        CTestDriver::DispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class CBasemap;
// Pumps messages until the basemap has completed a pass since it counted `before` completions and
// the picture it published is the one of the last view asked for; false after the limit.
bool BasemapPassEnded(CBasemap& basemap, int before, std::chrono::seconds limit);
// Lets the basemap draw a whole pass for the map window (the pass fills the grid that taps on the
// map read) and waits until a pass asked for meanwhile has ended too; false when the pass does not
// end within 20 seconds.
bool BasemapDrawnOn(CWnd& map, CBasemap& basemap);

// Answers the program's next message box, which must show this text, with the button that gives
// this result (IDOK, IDCANCEL, IDYES or IDNO), as the user taps it.
inline void AnswerMessage(const wchar_t* text, int result)
{
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [text = std::wstring(text), result](CWnd* w)
        {
            auto* box = dynamic_cast<CMessageBoxDlg*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_NE(box->m_strText.Find(text.c_str()), -1)
                << "another message: "
                << std::string(box->m_strText.Str().begin(), box->m_strText.Str().end());
            // An OK box's one button is button 2, captioned "OK".
            const int button = result == IDYES ? IDC_MSG_YES : result == IDNO ? IDC_MSG_NO : IDCANCEL;
            CTestDriver::PressButton(w, button);
        });
}

// Feature types put into the running feature library for a test and taken out again after it.
class LibraryTypes
{
public:
    LibraryTypes() = default;
    LibraryTypes(const LibraryTypes&) = delete;
    LibraryTypes& operator=(const LibraryTypes&) = delete;
    CFeatureType* Add(const CString& name, int kind)
    {
        auto* type = new CFeatureType;
        type->m_strName = name;
        type->m_nKind = kind;
        GetProjectApp().m_Features.SetAt(name, type);
        m_Names.push_back(name);
        return type;
    }
    ~LibraryTypes()
    {
        for (const CString& name : m_Names)
        {
            CFeatureType* type = nullptr;
            if (GetProjectApp().m_Features.Lookup(name, type))
            {
                GetProjectApp().m_Features.RemoveKey(name);
                delete type;
            }
        }
    }

private:
    std::vector<CString> m_Names;
};

// Answers every message box of the program with OK, as the user reads it, and keeps its text.
// Selects the feature type of the name in the Feature Codes editor's tree.
inline void SelectFeatureCode(CWnd* editor, const wchar_t* name)
{
    auto* dlg = static_cast<CEditFeatureCodesDlg*>(editor);
    for (HTREEITEM item = dlg->m_Tree.GetRootItem(); item; item = dlg->m_Tree.GetNextSiblingItem(item))
        if (dlg->m_Tree.GetItemText(item) == CString(name))
            dlg->m_Tree.SelectItem(item);
}

// A /proc/meminfo of a device with this much available memory (kB), read by the program instead
// of the host's while the object lives (1 GB of 2 GB until Set says otherwise).
class MemInfo
{
public:
    MemInfo()
    {
        m_Path = std::string(std::getenv("ORVA_ROOT")) + "/meminfo";
        Set(1048576);
        setenv("ORVA_MEMINFO", m_Path.c_str(), 1);
    }
    ~MemInfo() { unsetenv("ORVA_MEMINFO"); }
    MemInfo(const MemInfo&) = delete;
    MemInfo& operator=(const MemInfo&) = delete;
    void Set(long availableKb)
    {
        std::ofstream(m_Path) << "MemTotal:        2097152 kB\nMemFree:         " << availableKb
                              << " kB\nMemAvailable:    " << availableKb << " kB\n";
    }

private:
    std::string m_Path;
};

inline void KeepMessageTexts(std::vector<std::wstring>& texts)
{
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&texts](CWnd* w)
        {
            texts.push_back(static_cast<CMessageBoxDlg*>(w)->m_strText.Str());
            static_cast<CDialog*>(w)->EndDialog(IDOK);
        },
        0);
}

// Removes the application's profile so that a test starts from a fresh one.
inline void DeleteProfile()
{
    RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish");
}

class CMainSettingsDlg;
// Brings page index of the Settings dialog to the front, as a tap on its tab does.
void SelectPage(CMainSettingsDlg* d, int index);
// Taps OK on the command bar of a dialog of the program.
void PressOk(CWnd* w);
// Chooses a projection on the Zone page of the Settings dialog and closes it with OK (method 0:
// the first set of systems, 1 the second).
void ChooseProjection(CMainSettingsDlg& dlg, int method, const wchar_t* system, const wchar_t* datum,
                      const wchar_t* zone);
// The number after a label in a text ("  N: 17,517,803.40 ft"), separators dropped, and the unit
// that follows it (DisplayUnitsTest.cpp).
double NumberAfter(const CString& text, const wchar_t* label, std::wstring& unit);
// The host path of a device path under the test's device root.
std::string HostPath(const CString& device);
// What GDAL's ogrinfo lists of a data set on the host (every layer, feature by feature, with its
// messages): the independent reading of shapefiles and dBASE tables.
std::string OgrInfoListing(const std::string& hostPath);
// A shapefile set at a device path (".shp") from GeoJSON by GDAL's ogr2ogr, without a projection
// file: plain grid coordinates. False when ogr2ogr is missing or fails.
bool MakeShapefile(const CString& shp, const std::string& geojson);
class COrvaFieldDoc;
class CUdfFeatureRecord;
// Logs a point at a position given in degrees into the feature, as GPS logging does, and makes the
// feature the document's log target for the next point; false when the point was not logged.
bool LogPointInto(COrvaFieldDoc& doc, CLogFeature& feature, double latDeg, double lonDeg, unsigned time);
// Select Feature To Log answered, the next time it opens, with a type of the library picked on its
// All page (and OK).
void AnswerFeatureTypeToLog(const wchar_t* type);
// The application's logging of one point into the feature its log target makes; a new feature
// that is not logged is freed with the holder here.
template <class... Args> CUdfPointRecord* LogIntoNewFeature(COrvaFieldApp& app, Args... args)
{
    CLogFeature feature = app.CreateLogFeature();
    return app.LogPointToFeature(feature, args...);
}
// A new feature of the name and kind, not yet logged, with the document's log target set for a
// new feature: its first point goes in with LogPointInto, and the document takes it with that
// point (one that is never taken is freed with the holder).
CLogFeature NewFeatureToLog(COrvaFieldDoc& doc, const wchar_t* name, int kind);

// The standard output of a host command (its errors dropped), whether a host tool is installed,
// and the coordinate-system catalogue put where the program's start puts it (beside the program).
std::string HostCommandOutput(const std::string& command);
bool HostHasTool(const char* tool);
void PlaceProgramCatalogue();
// What a project file on the host holds, record by record, as the program's reader reads it (every
// record that is not deleted with its type, marks and length; a point's place; the project's user),
// and "damaged" when it does not read to its end: two files that read the same hold the same data,
// whatever times their records carry. The file is read from a copy beside it.
std::string ProjectContent(const std::filesystem::path& host);
// The distance of a point from a polyline, in the plane.
double DistanceToPolyline(double x, double y, const std::vector<std::pair<double, double>>& line);

// Records what an update handler made of a command: 1 enabled, 0 disabled, -1 not asked.
struct EnabledCmdUI : CCmdUI
{
    int enabled = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        CCmdUI::Enable(on);
    }
};

// The program's hooks as the program installed them: RememberProgramHooks takes them right after
// InstallShellServices, and ExpectProgramHooksKept fails the test for every hook that holds
// something else at its end. A test of a road through the program answers the program's dialogs;
// it never puts a stand-in of its own in a hook of the program.
void RememberProgramHooks();
void ExpectProgramHooksKept();

// The progress display of long actions (open, export, Compact File) shown from their first step,
// and Cancel looked for at every step, for as long as this object lives.
class ProgressShownAtOnce
{
public:
    ProgressShownAtOnce();
    ~ProgressShownAtOnce();
    ProgressShownAtOnce(const ProgressShownAtOnce&) = delete;
    ProgressShownAtOnce& operator=(const ProgressShownAtOnce&) = delete;

private:
    std::chrono::milliseconds m_Saved;
};

// The progress display shown at once (as above), and its Cancel pressed, as a person taps it, once
// the bar of the display titled `title` stands at `percent` or more. A road test of Cancel makes
// one before the action and reads afterwards what the display showed.
class CancelProgressAt
{
public:
    CancelProgressAt(const wchar_t* title, int percent);
    ~CancelProgressAt();
    CancelProgressAt(const CancelProgressAt&) = delete;
    CancelProgressAt& operator=(const CancelProgressAt&) = delete;
    // Whether Cancel was pressed, the bar's position then and the display's message.
    bool Pressed() const { return m_bPressed; }
    int PressedAt() const { return m_nPressedAt; }
    const CString& Message() const { return m_strMessage; }

    std::wstring m_strTitle;
    int m_nPercent = 0;
    bool m_bPressed = false;
    int m_nPressedAt = -1;
    CString m_strMessage;

private:
    ProgressShownAtOnce m_AtOnce;
};

class ShellFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Closes the documents and the main window and destroys the application object.
    void CloseProgram();
    // Start-up as far as the main window: folders, settings, template, empty document.
    void StartFrame();
    // The whole start-up, InitInstance as main() runs it, without a GPS and with the Settings and
    // start-up dialogs cancelled.
    void StartProgram();
    // Creates a new project in the data folder through File > New.
    bool NewProject(const CString& name);
    // Tools > Length/Area on the project's one feature, chosen in the list its Select opens: the
    // length and (when asked for) the area texts the dialog shows.
    void MeasureTheOnlyFeature(CString& length, CString* area);
    // Create Buffer around a logged line, both sides, with the width typed as given: the line is
    // highlighted on the view's map, the area type "Zone" is written to a feature code file of
    // that name and chosen when the command asks, and the new area's form is taken as it stands.
    // The area the buffer made, or null.
    const CUdfFeatureRecord* BufferBothSides(CUdfFeatureRecord* line, const wchar_t* width,
                                             const CString& feaFile, CString* unitCaption = nullptr);
    COrvaFieldView* View() const;
    // The settings of a receiver on the port (a pseudo-terminal of the test), as a user makes
    // them before activating it: a Garmin 17-N, no emulation, the status line shown in latitude
    // and longitude.
    void ReceiverOnPort(int port);

    std::unique_ptr<COrvaFieldApp> app;
};
