// Connects the map control to the application: the view's panel embeds one, the map reads the
// application's view settings and the active document, and the project data reaches the view's
// map through its narrow interface.
#include "shell/COrvaFieldApp.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldView.h"

#ifdef ORVA_HAVE_MAPCONTROL
#include "mapcontrol/CMapControl.h"
#include "project/ProjectApp.h"

void ShellSyncMapEditSettings();

void ShellSyncMapApp()
{
    COrvaFieldApp* app = GetOrvaApp();
    if (!app)
        return;
    CMapApp& m = GetMapApp();
    m.m_ShowUdf = app->m_ShowUdf;
    m.m_ShowWaypoints = app->m_ShowWaypoints;
    m.m_ShowCad = app->m_ShowCad;
    m.m_ShowCoordBox = app->m_ShowCoordBox;
    m.m_ShowBasemapLabels = app->m_ShowBasemapLabels;
    m.m_FollowLocation = app->m_FollowLocation;
    m.m_StylusMode = app->m_StylusMode;
    m.m_NoGps = app->m_NoGps;
    m.m_bHasManualPosition = app->m_ManualPositionValid;
    m.m_ManualX = app->m_LastManualX;
    m.m_ManualY = app->m_LastManualY;
    m.m_ModeBoxText = app->m_ModeBoxText;
    m.m_ModeBoxColor = app->m_ModeBoxColor;
    m.m_ZoneMethod = app->m_ZoneMethod;
    m.m_ZoneSysNAD = app->m_ZoneSysNAD;
    m.m_ZoneHDatumNAD = app->m_ZoneHDatumNAD;
    m.m_ZoneNAD = app->m_ZoneNAD;
    m.m_pCadStack = &app->m_CadStack;
    m.m_pRedlineLayer = &app->m_RedlineLayer;
    ShellSyncMapEditSettings();
}

void InstallMapWiring()
{
    ShellServices().createMapControl = [](CWnd* parent, UINT id) -> CWnd*
    {
        auto* map = new CMapControl;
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
    auto viewMap = []() -> CMapControl*
    {
        COrvaFieldApp* app = GetOrvaApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
        return view ? dynamic_cast<CMapControl*>(view->GetMapControl()) : nullptr;
    };
    ShellServices().mapIsReady = [viewMap] { return viewMap() && viewMap()->IsReady(); };
    ShellServices().mapCanZoomPrevious = [viewMap] { return viewMap() && viewMap()->CanZoomPrevious(); };
    GetProjectApp().activeMapControl = []() -> IProjectMapControl*
    {
        COrvaFieldApp* app = GetOrvaApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
        return view ? dynamic_cast<CMapControl*>(view->GetMapControl()) : nullptr;
    };
}
#else
void ShellSyncMapApp() {}
void InstallMapWiring() {}
#endif
