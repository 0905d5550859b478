// The shared drawing entries of logged data and their extents, the quick Redraw, the banner,
// Reinitialise and the navigation trail; the selection state that points into the entries.
#include "mapcontrol/CMapControl.h"

#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"
#include "foundation/FileHelpers.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cmath>

namespace
{
// Projects a drawn position once, through the program's coordinate system.
void ProjectPosition(CDrawPosition& position, double lat, double lon, double height)
{
    double x = 0.0, y = 0.0, z = 0.0;
    position.m_bProjected =
        FoundationServices().LatLonToGrid(lat, lon, height, x, y, z) && std::isfinite(x) && std::isfinite(y);
    if (position.m_bProjected)
    {
        position.m_X = x;
        position.m_Y = y;
        position.m_Z = z;
    }
}

// Filling the drawing entries can pump messages (a projection may show a box). A paint that
// wants the whole table rebuilt meanwhile would free the entry being filled, so such a rebuild
// waits until the outermost fill is over, and then runs once.
int g_nEntryFill = 0;
CMapControl* g_pDeferredRebuild = nullptr;

class CEntryFill
{
public:
    CEntryFill() { ++g_nEntryFill; }
    ~CEntryFill()
    {
        if (--g_nEntryFill > 0 || g_pDeferredRebuild == nullptr)
            return;
        CMapControl* control = g_pDeferredRebuild;
        g_pDeferredRebuild = nullptr;
        const auto& controls = CMapControl::GetMapControls();
        if (std::find(controls.begin(), controls.end(), control) != controls.end())
            control->Reinitialise(true);
    }
    CEntryFill(const CEntryFill&) = delete;
    CEntryFill& operator=(const CEntryFill&) = delete;
};
} // namespace

CGeoPosition CDrawPosition::ToGeoPosition() const
{
    CGeoPosition position;
    if (m_pPoint)
        position.SetPointRecord(m_pPoint);
    else if (m_pWaypoint)
        position.SetWaypoint(m_pWaypoint);
    if (m_bProjected)
    {
        // The grid height too: a picked point passes on its height (a laser reference point).
        position.m_X = m_X;
        position.m_Y = m_Y;
        position.m_Z = m_Z;
        position.m_bProjected = true;
    }
    return position;
}

bool CFeatureDrawEntry::GetCentroid(CPoint2D& centre) const
{
    if (m_positions.empty())
        return false;
    double sx = 0.0, sy = 0.0;
    for (const CDrawPosition& p : m_positions)
    {
        sx += p.m_X;
        sy += p.m_Y;
    }
    const double n = static_cast<double>(m_positions.size());
    centre.Set(sx / n, sy / n);
    return true;
}

double CFeatureDrawEntry::GetLength() const
{
    const size_t n = m_positions.size();
    if (n < 2)
        return 0.0;
    double length = 0.0;
    for (size_t i = 1; i < n; ++i)
        length += std::hypot(m_positions[i].m_X - m_positions[i - 1].m_X,
                             m_positions[i].m_Y - m_positions[i - 1].m_Y);
    if (m_pFeature && m_pFeature->m_nKind == UDF_KIND_AREA)
        length += std::hypot(m_positions[0].m_X - m_positions[n - 1].m_X,
                             m_positions[0].m_Y - m_positions[n - 1].m_Y);
    return length;
}

double CFeatureDrawEntry::GetArea() const
{
    const size_t n = m_positions.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const CDrawPosition& a = m_positions[i];
        const CDrawPosition& b = m_positions[(i + 1) % n];
        sum += (a.m_X - b.m_X) * 0.5 * (a.m_Y + b.m_Y);
    }
    return std::fabs(sum);
}

// ---------------------------------------------------------------------------------------------
// The table of drawing entries

CDrawEntryRef& CDrawEntryRef::operator=(CFeatureDrawEntry* entry)
{
    m_bSet = entry != nullptr;
    m_nKey = entry ? entry->m_nKey : CFeatureId();
    return *this;
}

CFeatureDrawEntry* CDrawEntryRef::Get() const
{
    return m_bSet ? CMapControl::FindDrawEntry(m_nKey) : nullptr;
}

CFeatureDrawEntry* CMapControl::FindDrawEntry(CFeatureId featureId)
{
    auto it = s_drawEntries.find(featureId);
    return it == s_drawEntries.end() ? nullptr : it->second;
}

void CMapControl::FreeEntry(CFeatureDrawEntry* entry)
{
    auto cached = s_segmentCache.find(entry);
    if (cached != s_segmentCache.end())
    {
        delete cached->second;
        s_segmentCache.erase(cached);
    }
    delete entry;
}

// Every live control drops what refers to a feature that leaves the table (featureId) or to an
// entry that is freed (entry): its selection, its highlight and its picked positions. Without
// this a second map (a dialog's) kept pointers into freed memory. No entry and no feature id
// means every entry goes; a feature without an entry leaves every highlight alone.
void CMapControl::ForgetEntryEverywhere(const CFeatureDrawEntry* entry, CFeatureId featureId)
{
    const bool everything = entry == nullptr && featureId.IsNone();
    // With every entry freed (featureId 0) the way-point entry goes too, and with it what refers
    // to a way point: the list may be reloaded before the entries are built again.
    auto refers = [&](const CGeoPosition* p)
    {
        return p && ((p->m_pPointRecord &&
                      (featureId.IsNone() || p->m_pPointRecord->GetFeatureId() == featureId)) ||
                     (p->m_pWaypoint && featureId.IsNone() && entry == nullptr));
    };
    for (CMapControl* control : s_mapControls)
    {
        if (refers(control->m_pSelection))
            control->DropSelection();
        if (control->m_pHighlighted && (everything || (entry && control->m_pHighlighted == entry)))
            control->m_pHighlighted = nullptr;
        auto& picks = control->m_deletePoints;
        for (auto it = picks.begin(); it != picks.end();)
        {
            if (refers(*it))
            {
                delete *it;
                it = picks.erase(it);
            }
            else
                ++it;
        }
    }
}

void CMapControl::FreeLoggedDrawing()
{
    // Every entry goes: no control may keep a highlight or a logged-point selection into them.
    ForgetEntryEverywhere(nullptr, CFeatureId());
    for (auto& [id, entry] : s_drawEntries)
        delete entry;
    FreeDrawCache();
    s_drawEntries.clear();
    s_nLoggedPoints = 0;
    s_nWaypoints = 0;
}

void CMapControl::ForgetDrawnModel()
{
    FreeLoggedDrawing();
    s_loggedExtents.SetEmpty();
    s_waypointExtents.SetEmpty();
    for (CMapControl* control : s_mapControls)
        if (control->m_pSelection && control->m_pSelection->m_pWaypoint)
            control->DropSelection();
}

bool CMapControl::AddFeature(CUdfFeatureRecord* feature)
{
    if (!feature)
        return false;
    CEntryFill fill;
    // An entry already stored under this id is replaced, its points no longer counted.
    if (CFeatureDrawEntry* old = FindDrawEntry(feature->GetId()))
    {
        ForgetEntryEverywhere(old, feature->GetId());
        s_nLoggedPoints -= static_cast<int>(old->m_positions.size());
        s_drawEntries.erase(feature->GetId());
        FreeEntry(old);
    }
    auto* entry = new CFeatureDrawEntry;
    entry->m_pFeature = feature;
    entry->m_nKey = feature->GetId();
    entry->m_positions.reserve(static_cast<size_t>(feature->m_Points.GetCount()));
    s_drawEntries[feature->GetId()] = entry;
    for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
    {
        CUdfPointRecord* point = feature->m_Points.GetNext(pos);
        // The points of a feature carry its id: they go to the entry just made without a lookup.
        if (point && point->GetFeatureId() == feature->GetId() && !feature->GetId().IsNone())
            AddPointToEntry(entry, point);
        else
            AddPoint(point);
    }
    return true;
}

bool CMapControl::AddPoint(CUdfPointRecord* point)
{
    if (!point)
        return false;
    CEntryFill fill;
    CFeatureDrawEntry* entry = FindDrawEntry(point->GetFeatureId());
    if (!entry || point->GetFeatureId().IsNone())
        return false;
    AddPointToEntry(entry, point);
    return true;
}

void CMapControl::AddPointToEntry(CFeatureDrawEntry* entry, const CUdfPointRecord* point)
{
    CDrawPosition position;
    position.m_pPoint = point;
    ProjectPosition(position, point->m_dLatitude, point->m_dLongitude, point->m_dHeight);
    entry->m_positions.push_back(position);
    if (position.m_bProjected)
        s_loggedExtents.Include(position.m_X, position.m_Y);
    ++s_nLoggedPoints;
}

bool CMapControl::AddLoosePoint(const CWaypoint* waypoint)
{
    if (!waypoint)
        return false;
    CEntryFill fill;
    // The way points' entry has the key no feature has.
    CFeatureDrawEntry* entry = FindDrawEntry(CFeatureId());
    if (!entry)
        return false;
    CDrawPosition position;
    position.m_pWaypoint = waypoint;
    CWaypointFields fields;
    if (FoundationServices().ReadWaypoint(waypoint, fields))
        ProjectPosition(position, fields.dLatitude, fields.dLongitude, fields.dHeight);
    const CMapApp& app = GetMapApp();
    position.m_nSourceFlag = app.waypointFlag ? app.waypointFlag(waypoint) : 0;
    entry->m_positions.push_back(position);
    if (position.m_bProjected)
        s_waypointExtents.Include(position.m_X, position.m_Y);
    ++s_nWaypoints;
    return true;
}

bool CMapControl::RemoveFeature(CUdfFeatureRecord* feature)
{
    if (!feature)
        return false;
    CFeatureDrawEntry* entry = FindDrawEntry(feature->GetId());
    // The selection, highlight and picks of every control, not only this one's.
    ForgetEntryEverywhere(entry, feature->GetId());
    if (!entry)
        return false;
    s_nLoggedPoints -= static_cast<int>(entry->m_positions.size());
    s_drawEntries.erase(feature->GetId());
    FreeEntry(entry);
    RecomputeDataExtents();
    return true;
}

// The positions keep their projected coordinates: after a change of coordinate system they are
// projected again.
void CMapControl::ReprojectDrawEntries()
{
    for (auto& [id, entry] : s_drawEntries)
        for (CDrawPosition& p : entry->m_positions)
        {
            if (p.m_pPoint)
                ProjectPosition(p, p.m_pPoint->m_dLatitude, p.m_pPoint->m_dLongitude, p.m_pPoint->m_dHeight);
            else
            {
                CWaypointFields fields;
                if (p.m_pWaypoint && FoundationServices().ReadWaypoint(p.m_pWaypoint, fields))
                    ProjectPosition(p, fields.dLatitude, fields.dLongitude, fields.dHeight);
            }
        }
}

void CMapControl::RecomputeDataExtents()
{
    s_loggedExtents.SetEmpty();
    s_waypointExtents.SetEmpty();
    for (auto& [id, entry] : s_drawEntries)
        for (const CDrawPosition& p : entry->m_positions)
        {
            if (!p.m_bProjected)
                continue;
            if (p.HasElement())
                s_waypointExtents.Include(p.m_X, p.m_Y);
            else
                s_loggedExtents.Include(p.m_X, p.m_Y);
        }
}

// ---------------------------------------------------------------------------------------------
// Selection state

void CMapControl::SetSelection(const CGeoPosition& position)
{
    if (m_pSelection)
        *m_pSelection = position;
    else
        m_pSelection = new CGeoPosition(position);
}

void CMapControl::DropSelection()
{
    delete m_pSelection;
    m_pSelection = nullptr;
}

void CMapControl::ClearSelection()
{
    DropSelection();
    m_pHighlighted = nullptr;
}

void CMapControl::AddDeletePoint(const CGeoPosition& position)
{
    m_deletePoints.push_back(new CGeoPosition(position));
}

std::vector<CUdfPointRecord*> CMapControl::GetSelectedPoints()
{
    std::vector<CUdfPointRecord*> points;
    for (CGeoPosition* p : m_deletePoints)
        points.push_back(const_cast<CUdfPointRecord*>(p->m_pPointRecord));
    return points;
}

void CMapControl::ClearSelectedPoints()
{
    for (CGeoPosition* p : m_deletePoints)
        delete p;
    m_deletePoints.clear();
}

// ---------------------------------------------------------------------------------------------
// Redraw, banner, re-initialisation, trail

void CMapControl::Redraw()
{
    if (!IsReady() || m_bInPaint || !IsWindow())
        return;
    if (!HasOffscreen())
    {
        RequestRedraw();
        return;
    }
    CMapApp& app = GetMapApp();
    if (app.m_pRasterThread)
        app.m_pRasterThread->CheckTargetFree(&m_dcMem);
    CDC* dc = GetDC();
    if (!dc)
        return;
    CRgn clip;
    clip.CreateRectRgnIndirect(&m_rcClient);
    dc->SelectClipRgn(&clip);
    RestoreBackground();
    if (app.m_pCadStack)
        app.m_pCadStack->Draw(&m_dcMem, m_transformer);
    // The redlining is drawn only while it is shown, as the render does.
    if (CCADLayer* layer = RedliningLayer(); layer && ShowsRedlining())
    {
        PushClip(&m_dcMem, m_transformer);
        layer->Draw(&m_dcMem, m_transformer);
        PopClip(&m_dcMem);
    }
    BlitPicture(m_transformer, dc, &m_dcMem, SRCCOPY, false);
    DrawScreenOverlays(dc, !m_bDisplayLimited);
    DrawModeBanner(dc);
    ReleaseDC(dc);
}

void CMapControl::DrawScreenOverlays(CDC* dc, bool markers)
{
    if (m_bNavDisplay)
        DrawNavigation(dc);
    DrawFurniture(dc, m_transformer, m_rcClient);
    if (m_nControlKind == 0)
        DrawManualPositionMark(dc, m_transformer);
    DrawSelection(dc, m_transformer);
    if (markers)
        DrawMarkers(dc);
}

void CMapControl::DrawModeBanner(CDC* dc)
{
    const CMapApp& app = GetMapApp();
    if (!app.Settings().m_ModeBoxText.IsEmpty())
        DrawBanner(dc, app.Settings().m_ModeBoxText, app.Settings().m_ModeBoxColor);
    else if (app.IsGpsEmulation() && !app.Settings().m_NoGps)
        DrawBanner(dc, LoadResString(IDS_MAP_GPS_EMULATION), RGB(210, 210, 210));
    else
        m_rcBanner.SetRectEmpty();
}

void CMapControl::ShowBannerText(const wchar_t* text, COLORREF colour)
{
    if (m_bInPaint || !IsWindow())
        return;
    CDC* dc = GetDC();
    if (!dc)
        return;
    DrawBanner(dc, CString(text ? text : L""), colour);
    ReleaseDC(dc);
}

void CMapControl::Reinitialise(bool rebuild)
{
    if (!HasOffscreen())
        return;
    RefreshClientRect();
    if (rebuild && g_nEntryFill > 0)
    {
        g_pDeferredRebuild = this;
        rebuild = false;
    }
    if (rebuild)
    {
        CEntryFill fill;
        CWaitCursor wait;
        FreeLoggedDrawing();
        m_loggedList.clear();
        s_loggedExtents.SetEmpty();
        s_waypointExtents.SetEmpty();
        s_nLoggedPoints = 0;
        if (COrvaFieldDoc* doc = GetMapApp().GetActiveDoc())
            for (auto& [id, feature] : doc->m_Features)
                if (feature && doc->m_Filter.Accepts(*feature))
                    AddFeature(feature);
        s_nWaypoints = 0;
        const CMapApp& app = GetMapApp();
        // The waypoint entry exists whenever a rebuild happens, so that waypoints added later
        // (AddLoosePoint) show too, even when the list was empty at the rebuild.
        auto* entry = new CFeatureDrawEntry;
        s_drawEntries[CFeatureId()] = entry;
        for (const CWaypoint* waypoint : app.m_Waypoints)
            AddLoosePoint(waypoint);
    }
    if (m_bNavDisplay || m_bIntervalLogMap)
        m_bFirstZoom = false;
    if (m_bHighlightPending)
        m_bHighlightPending = false;
    else
        m_pHighlighted = nullptr;
    DropSelection();
    ClearMeasurePoints();
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

void CMapControl::AddTrailPosition(const CGeoPosition& position)
{
    if (!HasOffscreen())
        return;
    CGeoPosition copy = position;
    const double x = copy.GetX(), y = copy.GetY();
    const CPoint p = m_transformer.WorldToDevice(x, y);
    // While a pass of the images draws into the picture, the picture is that pass's: the fix only
    // joins the trail, which the composition after the pass draws whole.
    IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    const bool picture = !raster || !raster->IsDrawingInto(&m_dcMem);
    if (picture && raster)
        raster->CheckTargetFree(&m_dcMem);
    if (picture && m_rcClient.PtInRect(p))
        m_dcMem.PatBlt(p.x - 1, p.y - 1, 3, 3, BLACKNESS);
    if (picture && !m_loggedList.empty())
    {
        CGeoPosition last = m_loggedList.back();
        CGdiObject* old = m_dcMem.SelectStockObject(BLACK_PEN);
        m_dcMem.MoveTo(p);
        m_dcMem.LineTo(m_transformer.WorldToDevice(last.GetX(), last.GetY()));
        m_dcMem.SelectObject(old);
    }
    m_loggedList.push_back(copy);
    if (m_loggedList.size() > 300)
        m_loggedList.pop_front();
    s_loggedExtents.Include(x, y);
}
