// The program's side of the script host: the host itself (made with the application, gone before
// it), the runs it is asked for (start-up script, Run Script, the scripts menu), the events of the
// map's taps and of the script buttons' user commands, and what the script functions reach of the
// program: the application, its views' map controls, the active basemap layer, the redlining
// layers and the main window's bars.
#include "shell/CMainFrame.h"
#include "shell/CModeBar.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellServices.h"

#include "attributes/FeatureCodesApp.h"
#include "basemap/CBasemap.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"
#include "coordsys/GeodeticTransform.h"
#include "foundation/AppHelpers.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "logging/CPointTextFile.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "project/CUdfPointRecord.h"
#include "scripthost/CMacroRecorder.h"
#include "scripthost/CScriptHost.h"
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptMapAccess.h"
#include "core/PassOwner.h"
#include "ui/Menu.h"

#include <memory>

// The GPS side of the script functions (ScriptGpsWiring.cpp).
bool ShellScriptGpsFix(COrvaFieldView* view, SScriptGpsFix& fix);
// Registers a function-local static object with the script library, so the registered pointer
// stays good until the program's statics are destroyed at exit. InstallScriptServices calls it
// along with its own registrations.
void InstallScriptGps();

namespace
{
// Null counts as an ordinary answer here. The callers below test it and then do nothing or return
// a neutral value, so a script function called without an application does not crash.
COrvaFieldApp* App()
{
    return GetOrvaApp();
}

COrvaFieldDoc* ActiveDoc()
{
    return App() ? App()->GetActiveDoc() : nullptr;
}

// The first view of the active document.
COrvaFieldView* DocumentView()
{
    COrvaFieldDoc* doc = ActiveDoc();
    if (!doc)
        return nullptr;
    // Only the first view is looked at. If it is of another class, the cast gives null and the
    // document's later views are not searched.
    POSITION pos = doc->GetFirstViewPosition();
    return pos ? dynamic_cast<COrvaFieldView*>(doc->GetNextView(pos)) : nullptr;
}

// The map of the document's first view, which need not be the active view. Functions that must
// follow the user's current view go through ShellActiveView instead.
CMapControl* DocumentMap()
{
    COrvaFieldView* view = DocumentView();
    return view ? view->GetMap() : nullptr;
}

// A view's map control as the script functions see it.
class CScriptMapAdapter : public IScriptMapView
{
public:
    // Borrowed, never deleted here. The methods use it without a test, because GetMapControl sets
    // it on each request and hands the adapter out only when it is not null.
    CMapControl* m_pMap = nullptr;

    void SelectAt(int x, int y) override
    {
        m_pMap->SelectAt(CPoint(x, y));
        m_pMap->Invalidate();
    }
    void GetPixelSize(double& x, double& y) override { m_pMap->GetPixelSize(x, y); }
    void SetPixelSize(double size) override
    {
        m_pMap->SetPixelSize(size);
        m_pMap->Invalidate();
    }
    void ZoomToRedlining() override { m_pMap->ZoomToRedlining(); }
    void SetClipping(const CRect2D& rect) override { m_pMap->SetClipping(rect); }
    // Only switches the flag. The rectangle comes from SetClipping, and no repaint is requested
    // here, so a caller that wants the change on screen at once has to ask for a redraw.
    void SetClippingOn(bool on) override { m_pMap->m_bClipping = on; }
    // Drawing mode leaves the overlay texts out as well.
    void SetMapMode(bool drawing) override
    {
        // Both settings follow the one argument, so leaving drawing mode turns the overlay texts
        // back on even if they were off before it was entered; the earlier state is not
        // remembered.
        m_pMap->SetControlKind(drawing ? 1 : 0);
        m_pMap->m_bAnnotationOff = drawing;
    }
    void HighlightFeature(CUdfFeatureRecord* feature) override { m_pMap->HighlightFeature(feature); }
    void ZoomToFeature(CUdfFeatureRecord* feature) override { m_pMap->ZoomToFeature(feature); }
    void DeviceToWorld(int x, int y, double& wx, double& wy) override { m_pMap->DeviceToWorld(x, y, wx, wy); }
    void WorldToDevice(double x, double y, int& dx, int& dy) override
    {
        const CPoint p = m_pMap->WorldToDevice(x, y);
        dx = p.x;
        dy = p.y;
    }
    void Redraw() override { m_pMap->Redraw(); }
    // The highlighted feature goes before the selected position. With feature 12 highlighted and a
    // point of feature 7 selected, the answer is 12. The selection counts only when it has a point
    // record; in all other cases the result is -1.
    long GetSelectedFeatureId() override
    {
        if (CUdfFeatureRecord* feature = m_pMap->GetHighlightedFeature())
            return static_cast<long>(feature->GetId().Value());
        if (const CGeoPosition* selected = m_pMap->GetSelection())
            if (selected->m_pPointRecord)
                return static_cast<long>(selected->m_pPointRecord->m_nFeatureId.Value());
        return -1;
    }
    bool FindNearestLogged(double x, double y, double tolerance, bool admitLogged, bool admitWaypoints,
                           SScriptFoundPosition& found) override
    {
        // The two admit flags are passed on unchanged, so the map does the filtering. On a miss
        // the function returns false and leaves the caller's structure untouched.
        const CDrawPosition* position =
            m_pMap->FindNearestLogged(CPoint2D(x, y), tolerance, false, admitLogged, admitWaypoints);
        if (!position)
            return false;
        // The position as the map projected it: its grid height goes with its grid x and y (a zone
        // with local heights makes it differ from the stored ellipsoid height).
        found.dX = position->m_X;
        found.dY = position->m_Y;
        found.dZ = position->m_Z;
        // The point record is tried before the waypoint. A position with neither still counts as
        // found: its coordinates are filled in, while the name and kind text keep what the caller
        // had in them.
        if (const CUdfPointRecord* point = position->m_pPoint)
        {
            found.strName = point->m_strName;
            // A logged point gives no kind text. It is emptied so that a structure used for
            // several searches does not still show the description of a waypoint found earlier.
            found.strKindText.Empty();
        }
        else if (const CWaypoint* waypoint = position->m_pWaypoint)
        {
            found.strName = waypoint->m_strName;
            found.strKindText = waypoint->m_strDescription;
        }
        return true;
    }
};

// The active vector layer of the program's basemap.
class CScriptLayerAdapter : public IScriptBasemapLayer
{
public:
    // Borrowed from the basemap and set by GetActiveBasemapLayer on each request. The methods use
    // it without a test, as the adapter is handed out only with a layer in it.
    CVectorLayer* m_pLayer = nullptr;

    CString GetFullPath() override { return m_pLayer->GetFullPath(); }
    std::vector<SScriptBasemapHit> FindElementsNearPoint(double x, double y, double tolerance) override
    {
        std::vector<SScriptBasemapHit> hits;
        CHitList list;
        if (!m_pLayer->FindElementsNearPoint(list, x, y, tolerance))
            return hits;
        for (int i = 0; i < list.GetSize(); ++i)
        {
            const CHit& hit = list.GetAt(i);
            // Hits without an element are dropped, so the result can be shorter than the hit list
            // and its indexes need not match those of the list.
            if (!hit.element)
                continue;
            SScriptBasemapHit h;
            h.nElement = static_cast<int>(hit.element->GetNumber());
            h.nVertex = static_cast<int>(hit.vertex);
            CBasemapVertex vertex;
            // The reported coordinates are those of the element's hit vertex, not of the point the
            // script asked about, so the two can differ by up to what the search tolerated.
            hit.element->GetPoint(hit.vertex, vertex);
            h.dX = vertex.m_Point.x;
            h.dY = vertex.m_Point.y;
            hits.push_back(h);
        }
        return hits;
    }
    bool LoadAttributes(int element, std::vector<std::pair<CString, CString>>& pairs) override
    {
        // Emptied before the first test, so a failed call never leaves the attributes of an
        // earlier element in the caller's list.
        pairs.clear();
        CBasemapAttrTable* table = m_pLayer->GetAttrTable();
        // Element numbers start at 1 here. The test also protects the cast below: -1 would turn
        // into 4294967295 and be looked up as a real record number.
        if (!table || element <= 0)
            return false;
        // LoadRecord puts its result into the table's own current record, which other users of the
        // table share. The lock therefore has to be held from the load until the last value is
        // copied, or another load could change the record in between.
        std::lock_guard<std::recursive_mutex> lock(table->GetLock());
        if (!table->LoadRecord(static_cast<uint32_t>(element)))
            return false;
        for (const CBasemapAttrValue* value : table->m_CurrentRecord)
            if (value)
                pairs.emplace_back(value->m_strName, value->m_strValue);
        // True means that the record was loaded, not that it had values: null entries are skipped,
        // so the list may be empty.
        return true;
    }
};

// The application object as the script functions use it.
class CProgramScriptApplication : public IScriptApplication
{
public:
    COrvaFieldDoc* GetActiveDoc() override { return ActiveDoc(); }
    // A zone file in use names the coordinate system.
    bool GetNamedCoordSys(CString& name) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        // The switch and the file name must both be set; a file name left over while the switch is
        // off does not count. On false the caller's name is not changed.
        if (!app || !app->m_UseZoneFile || app->m_ZoneFile.IsEmpty())
            return false;
        name = GetFileNameFromPath(app->m_ZoneFile);
        return true;
    }
    bool HasActiveView() override { return ShellActiveView() != nullptr; }
    bool DocumentHasView() override { return DocumentView() != nullptr; }
    IScriptMapView* GetMapControl(ScriptMapControl which) override
    {
        // There is a single adapter for both kinds of request. Asking for the active view's map
        // and then for the document's map makes the first pointer address the second map as well,
        // and a request that finds no map leaves the adapter without one. Callers should use the
        // result at once and ask again rather than keep it.
        COrvaFieldView* view = which == ScriptMapControl::ActiveView ? ShellActiveView() : DocumentView();
        m_Map.m_pMap = view ? view->GetMap() : nullptr;
        return m_Map.m_pMap ? &m_Map : nullptr;
    }
    IScriptBasemapLayer* GetActiveBasemapLayer() override
    {
        CBasemap* basemap = CBasemap::GetApp();
        // Looked up anew on each request, so a change of the active layer is followed. As with the
        // map adapter, a pointer handed out earlier then refers to the new layer too.
        m_Layer.m_pLayer = basemap ? basemap->GetActiveLayer() : nullptr;
        return m_Layer.m_pLayer ? &m_Layer : nullptr;
    }
    // Three results: -1 when there is no application, the name is empty or no such file is found;
    // 0 when the file was found but did not open; 1 when it opened.
    int OpenProjectByName(const CString& name) override
    {
        COrvaFieldApp* app = App();
        if (!app || name.IsEmpty())
            return -1;
        // The name is tried as given, then in the data folder, then in the program folder. Folder
        // and name are simply joined, so the folder strings must end with a backslash: "C:\Data\"
        // and "a.prj" give "C:\Data\a.prj".
        if (!FileExists(name) && !FileExists(app->m_DataFolder + name) && !FileExists(app->m_ProgramFolder + name))
            return -1;
        return app->OpenProjectFile(name) ? 1 : 0;
    }
    CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                       double gpsTime, const CString& name, double stdDev, int epochs,
                                       int quality, bool makeLast, bool flush) override
    {
        if (!App())
            return nullptr;
        return App()->LogPointToFeature(feature, lat, lon, height, gpsTime, name, stdDev, epochs, quality, makeLast,
                                        flush, 0.0, 0.0);
    }
    // A failed write is said by the relocation; the script's result tells it too.
    bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height, double gpsTime, double stdDev,
                       int quality) override
    {
        return App() && App()->RelocatePoint(point, lat, lon, height, gpsTime, stdDev, quality);
    }
    int GetLogWith() override { return App() ? App()->GetLogWith() : 0; }
    void SetLogWith(int source) override
    {
        if (App())
            App()->SetLogWith(source);
    }
    void SetStylusMode(int mode) override
    {
        if (App())
            App()->SetStylusMode(mode);
    }
    void SetFollowGps(bool on) override
    {
        if (!App())
            return;
        App()->m_FollowLocation = on;
    }
    SScriptDisplayOptions GetDisplayOptions() override
    {
        // The result is a copy. Changing it has no effect on the map until it is given back
        // through SetDisplayOptions.
        const CUdfDisplayOptions& d = GetMapApp().UdfDisplayOptions();
        SScriptDisplayOptions o;
        o.bNames = d.m_bPointNames;
        o.bNums = d.m_bPointNumbers;
        o.bSym = d.m_bIconSymbols;
        o.bDir = d.m_bLineDirections;
        o.bArea = d.m_bShowArea;
        o.bPerimeter = d.m_bShowPerimeter;
        o.bShowAttrib = d.m_bShowFeatureName;
        o.strAttribName = d.m_strAttribName;
        o.bUse = d.m_bUse;
        return o;
    }
    void SetDisplayOptions(const SScriptDisplayOptions& o) override
    {
        // The drawing pass reads the icon-symbol option.
        CPassPause pause(kBasemapPasses);
        // All nine options are overwritten, so a caller that wants to change one should start from
        // GetDisplayOptions and alter that field; a freshly made structure would reset the rest.
        // The pause lasts until the function returns, which keeps the whole set together for the
        // drawing pass. A new option needs a line here and in GetDisplayOptions.
        CUdfDisplayOptions& d = GetMapApp().UdfDisplayOptions();
        d.m_bPointNames = o.bNames;
        d.m_bPointNumbers = o.bNums;
        d.m_bIconSymbols = o.bSym;
        d.m_bLineDirections = o.bDir;
        d.m_bShowArea = o.bArea;
        d.m_bShowPerimeter = o.bPerimeter;
        d.m_bShowFeatureName = o.bShowAttrib;
        d.m_strAttribName = o.strAttribName;
        d.m_bUse = o.bUse;
    }
    int GetGpsState() override { return App() ? App()->m_GpsState : 3; }
    SScriptGpsSettings GetGpsSettings() override
    {
        // Without an application the structure goes back as its own initial values define it.
        SScriptGpsSettings s;
        if (COrvaFieldApp* app = App())
        {
            s.strBrand = app->m_ReceiverBrand;
            s.dAntennaHeight = app->m_AntennaHeight;
            s.nPort = app->m_ReceiverPort;
            s.nGgaElevCorrect = app->m_GgaElevCorrect;
            s.bEmulation = ShellGpsEmulating();
            s.bNoGps = app->m_NoGps;
        }
        return s;
    }
    bool GetLastGpsData(SScriptGpsFix& data) override { return ShellScriptGpsFix(DocumentView(), data); }
    void GetLastManualPosition(double& x, double& y) override
    {
        // Without an application x and y keep the caller's values, and nothing reports this, so
        // callers should give them a starting value.
        if (!App())
            return;
        x = App()->m_LastManualX;
        y = App()->m_LastManualY;
    }
    void SetLastManualPosition(double x, double y) override
    {
        if (!App())
            return;
        App()->m_LastManualX = x;
        App()->m_LastManualY = y;
        // A position set by a script is marked valid just like its coordinates are stored; code
        // that tests the flag would otherwise pass over it.
        App()->m_ManualPositionValid = true;
    }
    // The leading :: is needed. Without it the name would resolve to this member function, which
    // would then call itself without end.
    void ShowMessage(const CString& text) override { ::ShowMessage(text); }
    void SetWaitCursor(bool on) override { ProjectHooks::WaitCursor(on); }
    void SaveSettings() override
    {
        if (App())
            App()->SaveSettings();
    }
    void LoadSettings() override
    {
        if (App())
            App()->LoadSettings();
    }
    // The application's registry key below HKEY_CURRENT_USER.
    CString GetProfileKeyPath() override
    {
        COrvaFieldApp* app = App();
        if (!app || !app->m_pszRegistryKey || !app->m_pszProfileName)
            return CString();
        // With the registry key name "Maker" and the profile name "Field" the result is
        // Software\Maker\Field. The path does not name the root key, and it is empty when either
        // part is missing, so callers must test for that before opening it.
        return CString(L"Software\\") + app->m_pszRegistryKey + L"\\" + app->m_pszProfileName;
    }
    // The application's folders and current files as the Settings dialog and File > Open set them.
    CString GetProgramFolder() override { return App() ? App()->m_ProgramFolder : CString(); }
    CString GetDataFolder() override { return App() ? App()->m_DataFolder : CString(); }
    CString GetBackupFolder() override { return App() ? App()->m_BackupFolder : CString(); }
    // Taken from the project side, which owns the open project's path, and not from the
    // application's copy, which is the project of the last run.
    CString GetProjectFile() override { return GetProjectApp().m_strProjectPath; }
    CString GetFeatureFile() override { return App() ? App()->m_FeatureFile : CString(); }
    CString GetWaypointFile() override { return App() ? App()->m_WaypointFile : CString(); }
    CString GetBasemapConfigFile() override { return App() ? App()->m_BasemapConfigName : CString(); }
    CString GetLastExportFile() override
    {
        // Read from the stored profile at each call instead of from a member, so it also answers
        // for an export made in an earlier run. It is empty when no entry was stored.
        return App() ? App()->GetProfileString(L"Persist", L"Op_FileExport", L"") : CString();
    }

private:
    // One adapter of each kind serves all requests; only the pointers inside them change. They
    // live as long as the application object, which is a static in InstallScriptServices.
    CScriptMapAdapter m_Map;
    CScriptLayerAdapter m_Layer;
};

// The main window, bars and map of the program as the host's own functions use them.
class CProgramScriptHostApp : public IScriptHostApp
{
public:
    CWnd* GetMainWindow() override { return ShellMainWindow(); }
    void SetFeatureCodeLock(bool locked) override { SetFeatureCodesLocked(locked); }
    void StartEventLog(const CString& file) override
    {
        if (App())
            App()->OpenEventLog(file);
    }
    void SetEventLogInterval(int seconds) override
    {
        // Only stores the value. Opening and closing the log are left to StartEventLog and
        // StopEventLog.
        if (App())
            App()->m_EventLogInterval = seconds;
    }
    void StopEventLog() override
    {
        if (App())
            App()->CloseEventLog();
    }
    CString GetProjectPath() override { return GetProjectApp().m_strProjectPath; }
    bool GetActiveMapExtents(double& minX, double& minY, double& maxX, double& maxY) override
    {
        COrvaFieldView* view = ShellActiveView();
        CMapControl* map = view ? view->GetMap() : nullptr;
        if (!map)
            return false;
        CBoundingBox box;
        map->GetExtents(box);
        // The four outputs are written only after this test, so on false the caller's values are
        // unchanged.
        if (!box.IsValid())
            return false;
        minX = box.MinX();
        minY = box.MinY();
        maxX = box.MaxX();
        maxY = box.MaxY();
        return true;
    }
    CMenu* GetMainMenu() override
    {
        CModeBar* bar = App() ? App()->GetModeBar() : nullptr;
        // The returned object wraps the menu bar's own menu, which remains the bar's property:
        // callers may change its items but must not destroy it. Null when the application, the bar
        // or its menu is missing.
        return bar && bar->GetMenu() ? CMenu::FromHandle(bar->GetMenu()) : nullptr;
    }
    // The zoom toolbar (1) and the varirary toolbar (2) switch as their toggle buttons on the
    // menu bar switch them: the button follows, the bars restack and the view takes the room.
    // Part 0 is the menu bar's own band.
    void ShowModeBarPart(int part, bool show) override
    {
        CMainFrame* frame = App() ? App()->GetMainFrame() : nullptr;
        if (!frame)
            return;
        CModeBar& bar = frame->m_ModeBar;
        // Part numbers other than 0, 1 and 2 fall through all the branches and change nothing.
        if (part == 1)
            frame->ShowZoomBarToolbar(show);
        else if (part == 2)
            frame->ShowModeBarToolbar(show);
        else if (part == 0 && show)
            bar.ShowBar(bar.GetBar(0), 0);
        else if (part == 0)
            bar.HideBar(0);
    }
    // Sets only the stored option and moves no bar; ShowModeBarPart does the visible switching.
    // Part 0 has no option here and is ignored.
    void SetToolbarViewOption(int part, bool show) override
    {
        if (!App())
            return;
        if (part == 1)
            App()->m_ShowZoomBar = show;
        else if (part == 2)
            App()->m_ShowModeBar = show;
    }
    void UpdateModeBarMenuStates() override
    {
        if (CModeBar* bar = App() ? App()->GetModeBar() : nullptr)
            bar->UpdateMenus();
    }
    bool SetMapMenuBox(bool show) override
    {
        CMapControl* map = DocumentMap();
        if (!map)
            return false;
        map->m_bShowMenuButton = show;
        map->Redraw();
        return true;
    }
    void SetModeBoxText(const CString& text) override
    {
        if (!App())
            return;
        // The text is stored with the application first, so it is kept even when no map is there
        // to be repainted.
        App()->m_ModeBoxText = text;
        if (CMapControl* map = DocumentMap())
            map->Invalidate();
    }
    void ShowMessage(const CString& text) override { ::ShowMessage(text); }
    void RequestMapRedraw() override
    {
        // The redraw goes to the active view, while SetMapMenuBox and SetModeBoxText act on the
        // document's first view. With several views open these can be different maps.
        COrvaFieldView* view = ShellActiveView();
        if (CMapControl* map = view ? view->GetMap() : nullptr)
            map->Redraw();
    }
};

// The map control of the active document's first view, for the screen functions.
class CProgramScriptScreen : public IScriptScreen
{
public:
    CMapControl* GetActiveMapControl() override { return DocumentMap(); }
};

// The script host and the macro recorder are both given this one object. As a static made on first
// use it outlives them, since DestroyProgramScriptHost deletes both.
CProgramScriptHostApp& HostApp()
{
    static CProgramScriptHostApp app;
    return app;
}
} // namespace

// The application's redlining layers as the script functions reach them, for the host's life.
static std::unique_ptr<CScriptRedliningLayers>& RedliningLayers()
{
    // Empty until CreateProgramScriptHost fills it and empty again after DestroyProgramScriptHost.
    // The script library gets only a plain pointer to the content, so ownership stays here.
    static std::unique_ptr<CScriptRedliningLayers> layers;
    return layers;
}

void CreateProgramScriptHost(COrvaFieldApp& app)
{
    // The layers are registered before the host is made, so they are in place for its first
    // script. On a repeated call this object is replaced while an existing host and recorder are
    // kept; the registration in the next line must therefore follow directly, as the library would
    // otherwise still hold the old object's address.
    RedliningLayers() = std::make_unique<CScriptRedliningLayers>(app.m_RedlineLayer, app.m_CadStack);
    SetScriptRedlining(RedliningLayers().get());
    if (!app.m_pScriptHost)
        app.m_pScriptHost = new CScriptHost(&HostApp());
    if (!app.m_pMacroRecorder)
        app.m_pMacroRecorder = new CMacroRecorder(&HostApp());
}

void DestroyProgramScriptHost(COrvaFieldApp& app)
{
    // A recording or playback ends (its hook removed) before the scripts that may have started it.
    delete app.m_pMacroRecorder;
    // Cleared so that a later CreateProgramScriptHost, which tests for null, makes a new recorder.
    app.m_pMacroRecorder = nullptr;
    delete app.m_pScriptHost;
    // The callbacks set by InstallScriptServices stay in place after this and test the pointer at
    // each call. Once it is null, script runs return false and events are dropped.
    app.m_pScriptHost = nullptr;
    // The library's pointer is withdrawn before the object behind it is freed. The whole teardown
    // runs in the reverse order of the creation: recorder, host, layers.
    SetScriptRedlining(nullptr);
    RedliningLayers().reset();
}

void InstallScriptServices()
{
    // The objects registered here are statics because only their addresses are passed on. They
    // look up the application and its views at each call, so they hold nothing that goes out of
    // date when a document closes.
    static CProgramScriptApplication application;
    SetScriptApplication(&application);
    static CProgramScriptScreen screen;
    SetScriptScreen(&screen);
    InstallScriptGps();

    // Filled through a reference, so the entries land in the shell's one shared table. The
    // functions capture nothing and find the host when they are called, which lets them be
    // installed before the host exists.
    CShellServices& s = ShellServices();
    s.runScript = [](const CString& path)
    {
        COrvaFieldApp* app = App();
        if (!app || !app->m_pScriptHost)
            return false;
        return app->m_pScriptHost->RunScript(path);
    };
    // Unlike its two neighbours this entry needs no script host, so a file can be asked about
    // while none is there.
    s.isExtensionScript = [](const CString& path, CString& menuText)
    { return COrvaBasic::IsExtensionScript(path, menuText); };
    s.fireUserCommand = [](UINT id)
    {
        if (COrvaFieldApp* app = App(); app && app->m_pScriptHost)
            app->m_pScriptHost->FireUserCommandEvent(id);
    };
    CMapApp& map = GetMapApp();
    // The script host names each event from its number (the same table serves the document's
    // hints), so the map's name for it adds nothing.
    map.fireScriptEvent =
        [](int event, const wchar_t* /* name: the host takes it from the number */, void* data)
    {
        // The data pointer travels as an LPARAM, which is as wide as a pointer on Windows, so
        // nothing is cut off in a 64-bit build. Its type is lost on the way: the event number
        // alone tells the receiving side how to read it.
        if (COrvaFieldApp* app = App(); app && app->m_pScriptHost)
            app->m_pScriptHost->FireScriptEvent(static_cast<UINT>(event), reinterpret_cast<LPARAM>(data));
    };
}
