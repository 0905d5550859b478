// Hit testing, selection and highlight of the map control: the nearest drawn position to a tap,
// the logged feature whose outline passes near it, the selection kinds the menus ask for, and the
// selection commands the stylus tools post.
#include "mapcontrol/CMapControl.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"

#include <algorithm>
#include <cmath>

namespace
{
// Matches by record pointer, not by coordinates, so two records logged at the same spot stay
// distinct. The null tests matter: without them a drawn point and a selected point, both with no
// waypoint, would match on null equal to null.
bool SameSource(const CDrawPosition& p, const CGeoPosition& selection)
{
    return (p.m_pPoint && p.m_pPoint == selection.m_pPointRecord) ||
           (p.m_pWaypoint && p.m_pWaypoint == selection.m_pWaypoint);
}
} // namespace

// Converts two device points that lie m_nHitTolerance pixels apart on both axes and takes the
// larger world difference. The result is in map units and follows the zoom: 10 pixels at 2 units
// per pixel give 20. The absolute values are needed because an axis may run the opposite way in
// world coordinates.
double CMapControl::GetHitTolerance() const
{
    const CPoint2D a = m_transformer.DeviceToWorld(0, 0);
    const CPoint2D b = m_transformer.DeviceToWorld(m_nHitTolerance, m_nHitTolerance);
    return std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
}

bool CMapControl::IsSelected(const CDrawPosition* position) const
{
    return position && m_pSelection && SameSource(*position, *m_pSelection);
}

// Searches in two steps. The current position is tried first with half the tolerance, then the
// nearest drawn position with all of it. With a tolerance of 20, a tap 8 units from the current
// position keeps it even if another lies 2 units away.
const CDrawPosition* CMapControl::FindNearestPosition(CPoint device, const CGeoPosition* current) const
{
    const CPoint2D world = m_transformer.DeviceToWorld(device);
    const double tolerance = GetHitTolerance();
    if (current)
    {
        // The projection runs on a copy, so the caller's const position stays as it was. If it
        // fails, or no drawn position has the same source, the general search below decides.
        CGeoPosition copy(*current);
        if (copy.Project() && CPoint2D(copy.GetX(), copy.GetY()).GetDistance(world) < tolerance / 2)
        {
            // A tap close to the selected position keeps it: hand back its drawn position.
            for (const auto& [id, entry] : s_drawEntries)
                for (const CDrawPosition& p : entry->m_positions)
                    if (SameSource(p, *current))
                        return &p;
        }
    }
    return FindNearestPositionIn(world, tolerance, false);
}

// The limit is squared once and then shrinks to the best distance so far. The comparison is
// strict: with a limit of 5, a position 3 across and 4 up gives 25 against 25 and is not found. A
// limit of zero or less finds nothing, and on a tie the earlier position in the table wins. With
// firstHit the result is the first one in range, not the nearest. The pointer leads into the
// entry's m_positions and lasts only as long as that element.
const CDrawPosition* CMapControl::FindNearestPositionIn(const CPoint2D& point, double maxDistance, bool firstHit) const
{
    // Squared distances: the same order as the distances, without a square root per position.
    const CDrawPosition* best = nullptr;
    double bestDistance = maxDistance > 0 ? maxDistance * maxDistance : 0.0;
    for (const auto& [id, entry] : s_drawEntries)
        for (const CDrawPosition& p : entry->m_positions)
        {
            if (!p.m_bProjected)
                continue;
            const double dx = p.m_X - point.x, dy = p.m_Y - point.y;
            const double d = dx * dx + dy * dy;
            if (d < bestDistance)
            {
                best = &p;
                bestDistance = d;
                if (firstHit)
                    return best;
            }
        }
    return best;
}

// Works like FindNearestPositionIn, but the two flags can leave out positions that have an element
// or a feature.
const CDrawPosition* CMapControl::FindNearestLogged(const CPoint2D& point, double maxDistance, bool firstHit,
                                                    bool allowFeaturePoints, bool allowElements) const
{
    const CDrawPosition* best = nullptr;
    double bestDistance = maxDistance > 0 ? maxDistance * maxDistance : 0.0;
    for (const auto& [id, entry] : s_drawEntries)
        for (const CDrawPosition& p : entry->m_positions)
        {
            if (!p.m_bProjected || (p.HasElement() && !allowElements) || (p.HasFeature() && !allowFeaturePoints))
                continue;
            const double dx = p.m_X - point.x, dy = p.m_Y - point.y;
            const double d = dx * dx + dy * dy;
            // Positions exactly on the point are skipped, so a search from a position's own
            // coordinates finds a neighbour and not the position itself.
            if (d == 0.0 || d >= bestDistance)
                continue;
            best = &p;
            bestDistance = d;
            if (firstHit)
                return best;
        }
    return best;
}

// Returns the first entry in table order with a segment closer than half the hit tolerance, which
// need not be the closest one.
CFeatureDrawEntry* CMapControl::FindFeatureNearLine(CPoint device) const
{
    const CPoint2D w = m_transformer.DeviceToWorld(device);
    const double t = GetHitTolerance() / 2;
    auto near = [&](const CDrawPosition& p, const CDrawPosition& q)
    {
        // The segment's box, widened by t, is more than a quick rejection: k below is not clamped
        // to 0..1, so this test is what stops hits on the line's extension. For (0,0) to (10,0)
        // with t = 1, a tap at (12,0) lies on the extended line but fails here.
        if (!(w.x > std::min(p.m_X, q.m_X) - t && w.x < std::max(p.m_X, q.m_X) + t &&
              w.y > std::min(p.m_Y, q.m_Y) - t && w.y < std::max(p.m_Y, q.m_Y) + t))
            return false;
        const double a = w.x - p.m_X, b = w.y - p.m_Y, u = q.m_X - p.m_X, v = q.m_Y - p.m_Y;
        const double len = u * u + v * v;
        // k is the foot of the perpendicular as a fraction of the segment. Two equal positions
        // have length 0; k is then 0, which avoids the division and measures the distance to p.
        const double k = len > 0 ? (a * u + b * v) / len : 0.0;
        const double ex = a - u * k, ey = b - v * k;
        return ex * ex + ey * ey < t * t;
    };
    for (const auto& [id, entry] : s_drawEntries)
    {
        if (!entry->m_pFeature)
            continue;
        const auto& ps = entry->m_positions;
        const size_t n = ps.size();
        if (n < 2)
            continue;
        // Kind 3 is a closed outline. Its edge from the last position back to the first is tested
        // here because the loop below only pairs consecutive positions.
        if (entry->m_pFeature->m_nKind == 3 && near(ps[n - 1], ps[0]))
            return entry;
        for (size_t i = 0; i + 1 < n; ++i)
            if (near(ps[i], ps[i + 1]))
                return entry;
    }
    return nullptr;
}

// The old highlight goes before the checks, so a call that returns false leaves nothing
// highlighted. The selection is dropped only once the feature's entry has been found.
bool CMapControl::HighlightFeature(const CUdfFeatureRecord* feature)
{
    m_pHighlighted = nullptr;
    if (!feature)
        return false;
    CFeatureDrawEntry* entry = FindDrawEntry(feature->GetId());
    if (!entry || !entry->m_pFeature)
        return false;
    DropSelection();
    m_pHighlighted = entry;
    if (!HasOffscreen())
        m_bHighlightPending = true;
    if (IsWindow())
        Invalidate(FALSE);
    return true;
}

// Null does not prove that nothing is highlighted: an entry without a feature can be highlighted
// too, which PickWholeFeature does for waypoints.
CUdfFeatureRecord* CMapControl::GetHighlightedFeature() const
{
    return m_pHighlighted ? m_pHighlighted->m_pFeature : nullptr;
}

// The redline layer is asked first, the legend layer only if that has no selection; a negative
// result means none. The index alone does not tell which layer it belongs to. GetSelectedCadLayer
// asks in the same order, so change the two together.
int CMapControl::GetCadSelection() const
{
    CMapApp& app = GetMapApp();
    const int selected = app.m_pRedlineLayer ? app.m_pRedlineLayer->GetSelection() : -1;
    if (selected >= 0 || !app.m_pCadStack)
        return selected;
    return app.m_pCadStack->GetLegendLayer()->GetSelection();
}

CCADLayer* CMapControl::GetSelectedCadLayer() const
{
    CMapApp& app = GetMapApp();
    if (app.m_pRedlineLayer && app.m_pRedlineLayer->GetSelection() >= 0)
        return app.m_pRedlineLayer;
    if (app.m_pCadStack && app.m_pCadStack->GetLegendLayer()->GetSelection() >= 0)
        return app.m_pCadStack->GetLegendLayer();
    return nullptr;
}

CCADElement* CMapControl::GetSelectedCadElement() const
{
    CCADLayer* layer = GetSelectedCadLayer();
    return layer ? layer->GetSelectedElement() : nullptr;
}

// Both layers have to be cleared: with only the redline selection gone, GetCadSelection would go
// on to report one in the legend layer.
void CMapControl::ClearCadSelection()
{
    CMapApp& app = GetMapApp();
    if (app.m_pRedlineLayer)
        app.m_pRedlineLayer->SetSelection(-1);
    if (app.m_pCadStack)
        app.m_pCadStack->GetLegendLayer()->SetSelection(-1);
}

// Returns the codes UseSelectionAsPoint switches on: 0 nothing, 1 feature, 2 logged point, 3
// waypoint, 4 CAD element, 5 basemap element. In modes 0 and 4 a highlighted feature comes before
// a selected position, and that before a CAD element.
int CMapControl::GetSelectionKind() const
{
    CMapApp& app = GetMapApp();
    switch (app.Settings().m_StylusMode)
    {
    case 0:
    case 4:
        if (m_pHighlighted)
            return 1;
        if (m_pSelection)
            return m_pSelection->m_pPointRecord ? 2 : 3;
        return GetCadSelection() >= 0 ? 4 : 0;
    case 1:
    case 6:
        return m_pBasemap && m_pBasemap->HasSelectedElement() ? 5 : 0;
    // Mode 2 answers 1 even with nothing highlighted, so callers must still check
    // GetHighlightedFeature for null.
    case 2:
        return 1;
    case 3:
        return m_deletePoints.empty() ? 0 : 2;
    default:
        return 0;
    }
}

// Use the polyline only when the result is true: it is cleared at the start, but a failure halfway
// through a feature leaves the points added so far.
bool CMapControl::UseSelectionAsPoint(CPolyline& out)
{
    out.Clear();
    CMapApp& app = GetMapApp();
    // Mode 0 is settled before the selection kind is asked, so a highlight or selection that is
    // still set does not replace the manual position.
    if (app.Settings().m_StylusMode == 0)
    {
        out.AddPoint(app.Settings().m_LastManualX, app.Settings().m_LastManualY);
        return true;
    }
    switch (GetSelectionKind())
    {
    case 0:
        return false;
    case 1:
    {
        const CUdfFeatureRecord* feature = GetHighlightedFeature();
        if (!feature)
            return false;
        for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
        {
            const CUdfPointRecord* p = feature->m_Points.GetNext(pos);
            double x, y, z;
            if (!FoundationServices().LatLonToGrid(p->m_dLatitude, p->m_dLongitude, p->m_dHeight, x, y, z))
                return false;
            out.AddPoint(x, y);
        }
        if (feature->m_nKind == 3)
            out.ClosePolygon();
        return true;
    }
    case 2:
    case 3:
    {
        // Kind 2 does not guarantee a selection here, because in mode 3 it is derived from
        // m_deletePoints.
        if (!m_pSelection || !m_pSelection->Project())
            return false;
        out.AddPoint(m_pSelection->GetX(), m_pSelection->GetY());
        return true;
    }
    case 4:
    {
        CCADElement* element = GetSelectedCadElement();
        return element && element->GetPoints(out) && out.GetNumPoints() > 0;
    }
    case 5:
        return m_pBasemap && m_pBasemap->AppendSelectionToPolyline(out);
    // GetSelectionKind yields 0 to 5, all handled above, so the message appears only if a further
    // kind is added there.
    default:
        if (app.showMessage)
            app.showMessage(LoadResString(IDS_MAP_NOT_SUPPORTED), MB_ICONEXCLAMATION);
        return false;
    }
}

// The commands arrive through the message queue, after the tap that posted them has been handled.
// The selection or highlight may be gone by then, so the cases that use one check it again.
void CMapControl::OnSelectionCommand(UINT id)
{
    CMapApp& app = GetMapApp();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    switch (id)
    {
    case 32983:
        if (m_pSelection && app.showWaypointInfo)
            app.showWaypointInfo(*m_pSelection);
        break;
    case 32984:
        if (m_pSelection)
        {
            // The hyperlink's box ("Did not find link file") runs a loop in which a script may drop
            // or change the selection: what follows acts only on the point selected before it.
            const CUdfPointRecord* held = m_pSelection->m_pPointRecord;
            if (app.Settings().m_ShowHyperlinks && doc && doc->OpenPositionHyperlink(m_pSelection))
                break;
            // The document is fetched again because the active one may also have changed while the
            // box was open.
            doc = app.GetActiveDoc();
            if (!m_pSelection || m_pSelection->m_pPointRecord != held)
                break;
            CUdfFeatureRecord* feature = doc && m_pSelection->m_pPointRecord
                                             ? doc->FindFeatureOfPoint(m_pSelection->m_pPointRecord)
                                             : nullptr;
            // For a waypoint the feature is null and nothing opens. A non-zero answer from the
            // callback drops the selection, zero keeps it.
            if (feature && app.showLoggedDataInfo &&
                app.showLoggedDataInfo(feature, m_pSelection->m_pPointRecord, m_bInfoEditable) != 0)
                DropSelection();
        }
        break;
    case 32985:
        if (m_pHighlighted && m_pHighlighted->m_pFeature)
        {
            if (app.Settings().m_ShowHyperlinks && doc &&
                doc->OpenFeatureHyperlink(m_pHighlighted->m_pFeature))
                break;
            if (app.showLoggedDataInfo &&
                app.showLoggedDataInfo(m_pHighlighted->m_pFeature, nullptr, m_bInfoEditable) != 0)
                m_pHighlighted = nullptr;
        }
        break;
    case 32986:
        if (m_pSelection)
        {
            m_scriptEventData.m_pItem = m_pSelection;
            if (app.fireScriptEvent)
            {
                if (m_pSelection->m_pPointRecord)
                    app.fireScriptEvent(37, L"OnFoundPoint", &m_scriptEventData);
                else
                    app.fireScriptEvent(38, L"OnFoundWaypoint", &m_scriptEventData);
            }
        }
        break;
    case 32987:
        if (m_pHighlighted)
        {
            m_scriptEventData.m_pItem = m_pHighlighted;
            if (app.fireScriptEvent)
                app.fireScriptEvent(39, L"OnFoundFeature", &m_scriptEventData);
        }
        break;
    case 32988:
        // OnLButtonUp posts this command last, so the OnFound event of a tap reaches the script
        // before OnClickOnMap.
        if (app.fireScriptEvent)
            app.fireScriptEvent(28, L"OnClickOnMap", &m_scriptEventData);
        break;
    default:
        break;
    }
}
