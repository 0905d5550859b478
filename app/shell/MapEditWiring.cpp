// The program's side of the map's stylus tools and editing: the map logs, relocates and merges
// through the application, snaps with the application's settings, and the view's Merge, Move
// Basemap Point and Copy to CAD Object commands use the map control's dialogs and factories.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellServices.h"

#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "foundation/CGeoPosition.h"
#include "foundation/MessageDialogs.h"
#include "mapcontrol/CBasemapMapAdapter.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CMergeFeaturesDlg.h"
#include "mapcontrol/CMoveBasemapPointDlg.h"
#include "mapcontrol/CadFactories.h"
#include "mapcontrol/MapApp.h"
#include "logging/CLoggedDataDlgs.h"
#include "maptools/CBufferEngine.h"
#include "maptools/SmallToolDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"

#include "geometry/CPoint3D.h"

#include <vector>

namespace
{
COrvaFieldApp* App()
{
    return GetOrvaApp();
}
} // namespace

void InstallMapEditServices()
{
    CMapApp& m = GetMapApp();
    // The map's messages and questions are the program's message boxes.
    m.showMessage = [](const CString& text, UINT type) { return ShowMessage(text, type); };
    // Logged Data Info on a tapped point (its feature shown at that point) or feature: 2 when it
    // was deleted there, 1 when changed, 0 otherwise.
    m.showLoggedDataInfo = [](CUdfFeatureRecord* feature, const CUdfPointRecord* point, bool editable)
    {
        const auto run = [](CLoggedDataInfoDlg& dlg)
        {
            dlg.DoModal();
            return dlg.WasDeleted() ? 2 : dlg.m_bChanged ? 1 : 0;
        };
        if (point)
        {
            CLoggedDataInfoDlg dlg(const_cast<CUdfPointRecord*>(point), editable, ShellMainWindow());
            return run(dlg);
        }
        CLoggedDataInfoDlg dlg(feature, editable, ShellMainWindow());
        return run(dlg);
    };
    m.logPointAtMapLocation = [](double northingOrLat, double eastingOrLon, double height, bool projected)
    {
        if (App())
            App()->LogPointAtMapLocation(northingOrLat, eastingOrLon, height, projected);
    };
    // The Zoom Window tool keeps its zoom bar button pressed while it is active.
    m.checkZoomBarButton = [](UINT command, bool checked)
    {
        CModeBar* bar = App() ? App()->GetModeBar() : nullptr;
        if (CDialogCommandBar* zoom = bar ? bar->GetBar(1) : nullptr)
            zoom->CheckButton(command, checked ? TRUE : FALSE);
    };
    m.relocatePoint = [](CUdfPointRecord* point, double lat, double lon, double height)
    {
        if (!App() || !point)
            return false;
        // A moved vertex recomputes its feature's values itself, once; a moved feature keeps them.
        CPointObservation to;
        to.pointId = point->m_nPointId;
        to.latitude = lat;
        to.longitude = lon;
        to.height = height;
        to.quality = 4;
        to.time = static_cast<std::uint32_t>(CTime::GetCurrentTime().GetTime());
        return App()->RelocatePoint(point, to, false);
    };
    m.setStylusMode = [](int mode)
    {
        if (App())
            App()->SetStylusMode(mode);
    };
    m.isDopAcceptable = [](double hdop, double pdop) { return !App() || App()->IsDopAcceptable(hdop, pdop); };
    m.mergeOutlines = [](const CPolyline& first, const CPolyline& second, std::vector<CPolyline>& rings)
    { return MergeOutlines(first, second, rings); };
    // A merged area is logged without the logging beep: an outline of many points would beep
    // once for each.
    m.createFeatureFromMergedPoints = [](const std::vector<CMergedPoint>& points)
    {
        COrvaFieldApp* app = App();
        if (!app || points.empty())
            return false;
        std::vector<CPoint3D> p;
        p.reserve(points.size());
        for (const CMergedPoint& q : points)
            p.emplace_back(q.x, q.y, q.z);
        struct CQuiet
        {
            int& sound;
            const int saved = sound;
            ~CQuiet() { sound = saved; }
        } quiet{app->m_Sound};
        app->m_Sound = 1;
        return app->CreateFeatureFromMergedPoints(p.data(), static_cast<int>(p.size()));
    };
    m.showSnapSettings = []
    {
        COrvaFieldApp* app = App();
        if (!app)
            return;
        CSnapSettings s;
        s.movesVertex = app->m_EditMovesVertex;
        s.snapToLoggedPoints = app->m_EditSnapToLoggedPoints;
        s.snapToWaypoints = app->m_EditSnapToWaypoints;
        s.snapToSameFeature = app->m_EditSnapToSameFeature;
        s.snapDistance = app->m_EditSnapDistance;
        if (!RunSnapSettingsDialog(s, ShellMainWindow()))
            return;
        app->m_EditMovesVertex = s.movesVertex;
        app->m_EditSnapToLoggedPoints = s.snapToLoggedPoints;
        app->m_EditSnapToWaypoints = s.snapToWaypoints;
        app->m_EditSnapToSameFeature = s.snapToSameFeature;
        app->m_EditSnapDistance = s.snapDistance;
    };

    CShellServices& s = ShellServices();
    // The first side is the view's choice: a basemap region with its layer in the Basemap Feature
    // mode, else the highlighted logged feature; with neither the dialog's map opens at the main
    // map's extents.
    s.showMergeFeatures =
        [](CUdfFeatureRecord* feature, CBasemapElement* element, CVectorLayer* layer, CMapControl* map)
    {
        CMergeFeaturesDlg dlg(ShellMainWindow());
        dlg.m_pMainMap = map;
        dlg.m_pFirstFeature = feature;
        MakeRegionPick(element, layer, dlg.m_firstRegion);
        dlg.DoModal();
    };
    s.moveBasemapPoint = [](double x, double y, int vertex, CBasemapElement* element, CVectorLayer* layer)
    {
        if (!element || !layer)
            return false;
        CVectorLayerVertices vertices(*layer);
        CGeoPosition target;
        if (!CGeoPosition::FromProjected(x, y, 0.0, target))
        {
            ShowMessageId(IDS_LOCATION_NOT_VALID, MB_ICONEXCLAMATION);
            return false;
        }
        CMoveBasemapPointDlg dlg(target, vertex, element->GetNumber(), &vertices, ShellMainWindow());
        return dlg.DoModal() == IDOK;
    };
    s.createCadPolyline = [](CUdfFeatureRecord* feature) { return CreateCadPolyline(feature); };
    s.createCadPoint = [](const CGeoPosition& position) { return CreateCadPoint(&position); };
    s.createCadBlock = [](CBasemapElement* element, CVectorLayer* layer, COLORREF colour, double lineWidth)
    { return CreateCadBlock(element, layer, colour, lineWidth); };
}
