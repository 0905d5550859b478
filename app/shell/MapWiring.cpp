// Connects the map control to the application: the view's panel embeds one, the map reads the
// application's view settings and the active document, and the project data reaches the view's
// map through its narrow interface.
#include "shell/COrvaFieldApp.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldView.h"

#ifdef ORVA_HAVE_MAPCONTROL
#include "mapcontrol/CMapControl.h"
#include "project/ProjectApp.h"

// The map works on the application's own settings: it reads and writes them through references,
// so nothing has to be copied back and forth, and its neighbours are the application's layers.
void BindProgramMapSettings(COrvaFieldApp& app)
{
    CMapApp& m = GetMapApp();
    // The braces fill CMapSettings by position, so this order must match the order of its members.
    // Many neighbours are of like kind, and two swapped entries could compile and tie a map
    // setting to the wrong application field.
    m.BindSettings(CMapSettings{app.m_ShowUdf,
                                app.m_ShowWaypoints,
                                app.m_ShowCad,
                                app.m_ShowCoordBox,
                                app.m_ShowBasemapLabels,
                                app.m_FollowLocation,
                                app.m_FontSize,
                                app.m_StylusMode,
                                app.m_NoGps,
                                app.m_GpsNoAvg,
                                app.m_EpochCount,
                                app.m_DgpsOnly,
                                app.m_GpsState,
                                app.m_TextModeUnicode,
                                app.m_DataFolder,
                                app.m_ManualPositionValid,
                                app.m_LastManualX,
                                app.m_LastManualY,
                                app.m_ShowHyperlinks,
                                app.m_StickyLogMode,
                                app.m_EditMovesVertex,
                                app.m_EditSnapToLoggedPoints,
                                app.m_EditSnapToWaypoints,
                                app.m_EditSnapToSameFeature,
                                app.m_EditSnapDistance,
                                app.m_RedliningColor,
                                app.m_RedliningWidth,
                                app.m_ModeBoxText,
                                app.m_ModeBoxColor,
                                app.m_ZoneMethod,
                                app.m_ZoneSysNAD,
                                app.m_ZoneHDatumNAD,
                                app.m_ZoneNAD,
                                app.m_ZoneSys3D,
                                app.m_ZoneHDatum3D,
                                app.m_Zone3D,
                                app.m_ZoneHem,
                                app.m_ProjectExtents});
    // Plain addresses of members of app are stored here, so app must outlive the binding or be
    // taken out through UnbindProgramMapSettings before it is destroyed.
    m.m_pCadStack = &app.m_CadStack;
    m.m_pRedlineLayer = &app.m_RedlineLayer;
    // Marks deleted while a dialog or a tool may hold them are freed at the program's idle turn.
    app.m_RedlineLayer.SetRetireDeleted(true);
}

// Takes back only what still belongs to this app. Each of the three links is tested separately by
// address, so a call for an app that was never bound, or a second call, changes nothing.
void UnbindProgramMapSettings(COrvaFieldApp& app)
{
    CMapApp& m = GetMapApp();
    // The address of m_ShowUdf stands for the whole set, because all the references are bound
    // together from one app. If another app's settings have been bound since, the addresses differ
    // and that binding stays. HasBoundSettings comes first so that Settings is consulted only
    // while something is bound.
    if (m.HasBoundSettings() && &m.Settings().m_ShowUdf == &app.m_ShowUdf)
        m.UnbindSettings();
    if (m.m_pCadStack == &app.m_CadStack)
        m.m_pCadStack = nullptr;
    if (m.m_pRedlineLayer == &app.m_RedlineLayer)
        m.m_pRedlineLayer = nullptr;
}

void InstallMapWiring()
{
    ShellServices().createMapControl = [](CWnd* parent, UINT id) -> CWnd*
    {
        auto* map = new CMapControl;
        // The 10 by 10 rectangle is only a starting size that takes no account of the parent, so
        // the map has to be sized after it is created. On failure the object is deleted here and
        // the caller gets null.
        if (!map->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, id))
        {
            delete map;
            return nullptr;
        }
        return map;
    };
    CMapApp& m = GetMapApp();
    m.activeDocument = [] { return GetOrvaApp() ? GetOrvaApp()->GetActiveDoc() : nullptr; };
    m.isProjectOpen = [] { return GetOrvaApp() && GetOrvaApp()->IsProjectOpen(); };
    // Looks the view up afresh at each call, since the active view can change. A missing
    // application, frame or view, or a control of another type, ends in null, which callers must
    // test.
    auto viewMap = []() -> CMapControl*
    {
        COrvaFieldApp* app = GetOrvaApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
        return view ? dynamic_cast<CMapControl*>(view->GetMapControl()) : nullptr;
    };
    // The first call guards the second: with no map the answer is false and IsReady is not
    // reached.
    ShellServices().mapIsReady = [viewMap] { return viewMap() && viewMap()->IsReady(); };
    ShellServices().mapCanZoomPrevious = [viewMap] { return viewMap() && viewMap()->CanZoomPrevious(); };
    // Follows the same steps as viewMap but hands the map out as its project interface; a null map
    // stays null through the conversion.
    GetProjectApp().activeMapControl = []() -> IProjectMapControl*
    {
        COrvaFieldApp* app = GetOrvaApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
        return view ? dynamic_cast<CMapControl*>(view->GetMapControl()) : nullptr;
    };
}
#else
// Without the map control these empty bodies let callers link unchanged, and none of the callbacks
// above is installed.
void BindProgramMapSettings(COrvaFieldApp&) {}
void UnbindProgramMapSettings(COrvaFieldApp&) {}
void InstallMapWiring() {}
#endif
