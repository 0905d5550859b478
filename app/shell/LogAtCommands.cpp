// The view's Log at and Log a WayPoint commands. Log at logs a point at a place the user chooses
// in Point Select (a logged point, a way point or a place on the map) and links the new point to
// the logged point it was taken from. Log a WayPoint appends a way point made at the stylus
// position, the selected basemap vertex or the selected position to the way-point file, the
// application's list and the map.
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"

#include "foundation/CGeoPosition.h"
#include "foundation/MessageDialogs.h"
#include "logging/CLogWaypointDlg.h"
#include "logging/CPointSelectDlg.h"
#include "logging/LoggingApp.h"
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/MapApp.h"
#include "project/CFeatureChange.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/ShellRes.h"

namespace
{
// Point Select's page numbers.
constexpr int kPointPage = 0;
constexpr int kWaypointPage = 1;

// The position a new way point is made at, by the stylus use: the manual stylus position, the
// selected basemap vertex or the position selected on the map; false when there is none.
bool WaypointSource(const COrvaFieldApp& app, CMapControl* map, CGeoPosition& position)
{
    switch (app.GetMapMode())
    {
    case 0:
        if (!app.m_ManualPositionValid)
            return false;
        return CGeoPosition::FromProjected(app.m_LastManualX, app.m_LastManualY, 0.0, position);
    case 1:
    {
        CPoint2D vertex;
        IMapBasemap* basemap = GetMapApp().m_pBasemap;
        if (!basemap || !basemap->GetSelectedPointPosition(vertex))
            return false;
        return CGeoPosition::FromProjected(vertex.x, vertex.y, 0.0, position);
    }
    case 4:
        if (!map || !map->GetSelection())
            return false;
        position = *map->GetSelection();
        return true;
    default:
        return false;
    }
}
} // namespace

void COrvaFieldView::OnLogAt()
{
    COrvaFieldApp& app = *GetOrvaApp();
    COrvaFieldDoc* doc = GetDoc();
    if (!doc)
        return;
    CPointSelectDlg dlg(true, true, false, true, false, app.GetMainFrame());
    dlg.m_strTitle.LoadString(IDS_SELECT_LOG_AT);
    CMapControl* map = GetMap();
    if (const CGeoPosition* selected = map ? map->GetSelection() : nullptr)
    {
        if (selected->m_pPointRecord)
        {
            dlg.m_PointPage.SetSelectedFeature(const_cast<CUdfPointRecord*>(selected->m_pPointRecord));
            dlg.SetStartPage(kPointPage);
        }
        else if (selected->m_pWaypoint)
        {
            dlg.m_WaypointPage.SetSelectedElement(selected->m_pWaypoint);
            dlg.SetStartPage(kWaypointPage);
        }
    }
    dlg.m_MapPage.PresetExtentsOf(map);
    if (dlg.DoModal() != IDOK)
        return;
    const CGeoPosition& chosen = dlg.m_Result;
    const CUdfPointRecord* source = dlg.m_bFromPointPage ? chosen.m_pPointRecord : nullptr;
    // The source point's ids are taken before logging: the new point may change the lists.
    const std::uint32_t sourceFeature = source ? source->GetFeatureId() : 0;
    const std::uint32_t sourcePoint = source ? source->m_nPointId : 0;
    CGeoPosition position = chosen;
    if (!app.LogGeoPosition(position.GetLatitude(), position.GetLongitude(), position.GetHeight(), CString()))
    {
        ShowMessageId(IDS_LOG_AT_NOT_LOGGED);
        return;
    }
    if (source && doc->GetLastPoint())
    {
        // The link names the point just logged by its own ids.
        CFeatureChange link;
        link.m_nFirstId = doc->GetLastPoint()->GetFeatureId();
        link.m_nFirstValue = doc->GetLastPoint()->m_nPointId;
        link.m_nSecondId = sourceFeature;
        link.m_nSecondValue = sourcePoint;
        // A link that cannot be written (the file says so) is not made; the point is logged.
        [[maybe_unused]] const bool linked = doc->AddFeatureChange(link);
    }
    ShowMessageId(IDS_LOG_AT_LOGGED);
}

void COrvaFieldView::OnLogWaypoint()
{
    COrvaFieldApp& app = *GetOrvaApp();
    CMapControl* map = GetMap();
    CGeoPosition position;
    if (!WaypointSource(app, map, position))
        return;
    CLogWaypointDlg dlg(position, app.GetMainFrame());
    dlg.DoModal();
    if (!dlg.m_pLogged)
        return;
    // The map's copy of the list takes the new way point too, so that it stays after a rebuild.
    PublishWaypointsToMap();
    if (map)
        map->AddLoosePoint(dlg.m_pLogged);
    if (COrvaFieldDoc* doc = GetDoc())
        doc->UpdateAll(HINT_REDRAW, 0);
}

void COrvaFieldView::OnUpdateLogWaypoint(CCmdUI* pCmdUI)
{
    COrvaFieldApp& app = *GetOrvaApp();
    CGeoPosition position;
    bool enable = app.GetMapMode() != 3 && RulePEnabled() && WaypointSource(app, GetMap(), position);
    if (enable)
        enable = CLogWaypointDlg(position).WaypointFileExists();
    pCmdUI->Enable(enable);
}
