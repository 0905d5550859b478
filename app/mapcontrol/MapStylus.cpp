// The stylus tools of the map control: press, move and release decide by the control's stylus
// tool, the application's stylus mode and the script map mode what a tap or a drag does (select,
// pan, zoom to a dragged rectangle, measure, set the manual position), and the script operations
// that convert between pixels and map units.
#include "mapcontrol/CMapControl.h"

#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/Menu.h"
#include "ui/RectTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Posting instead of sending lets the current stylus handler finish first, so the command sees the
// settled selection. Commands also run in the order they were posted, which the pick methods rely
// on. Without a window the command is dropped.
void CMapControl::PostCommand(UINT id)
{
    if (IsWindow())
        PostMessage(WM_COMMAND, id, 0);
}

void CMapControl::InvalidateView()
{
    if (IsWindow())
        Invalidate(FALSE);
}

// Tells a drag from a tap by the distance to the press on each axis separately. The limit is 1
// pixel for edit target 2, 5 for target 3 and 7 otherwise. With limit 7, a move of 6 across and 6
// down is still a tap.
bool CMapControl::Moved(CPoint point) const
{
    const int limit = m_nEditTarget == 2 ? 1 : m_nEditTarget == 3 ? 5 : 7;
    return std::abs(point.x - m_ptStylus.x) >= limit || std::abs(point.y - m_ptStylus.y) >= limit;
}

CPoint CMapControl::WorldToDevice(double x, double y) const
{
    return m_transformer.WorldToDevice(x, y);
}

void CMapControl::DeviceToWorld(int x, int y, double& wx, double& wy) const
{
    m_transformer.DeviceToWorld(x, y, wx, wy);
}

// Shares m_nEditTarget with SetBasemapEditMode: switching one on replaces the other, and switching
// either off sets 0, whichever was active.
void CMapControl::SetRedliningMode(bool on)
{
    m_nEditTarget = on ? 2 : 0;
}

void CMapControl::SetBasemapEditMode(bool on)
{
    m_nEditTarget = on ? 3 : 0;
}

// Records the press that the move and release handlers work from. m_bDragging is set only if the
// press is accepted, and without it a move does nothing and a release picks nothing.
void CMapControl::OnLButtonDown(UINT /*flags*/, CPoint point)
{
    if (m_nControlKind == 1)
    {
        FramePress(point);
        return;
    }
    CMapApp& app = GetMapApp();
    if (m_bDisplayLimited || !app.IsProjectOpen())
        return;
    // Only remembered here; the menu opens in OnLButtonUp if the release is inside the button as
    // well.
    m_bMenuPressed = m_bShowMenuButton && m_rcMenuButton.PtInRect(point);
    m_ptStylus = point;
    if (m_nEditTarget == 3)
        FeatureEditPress(point);
    m_bDragging = true;
}

void CMapControl::OnMouseMove(UINT flags, CPoint point)
{
    if (m_nControlKind == 1)
    {
        if ((flags & MK_LBUTTON) && m_bDragging)
            FrameMove(point);
        return;
    }
    if (m_bDisplayLimited || !m_bDragging || !(flags & MK_LBUTTON))
        return;
    // Once a pan runs, the distance limit no longer applies, so moving back towards the press
    // keeps updating the picture.
    if (m_bEditHandleActive)
    {
        DrawPanFrame(point);
        return;
    }
    if (!Moved(point))
        return;
    switch (m_nEditTarget)
    {
    case 0:
        // The pan's frame is copied from the picture: a pass of the images still drawing into it
        // ends first (the paint after the pan asks for a new one).
        if (GetMapApp().m_pRasterThread)
            GetMapApp().m_pRasterThread->CancelTarget(&m_dcMem);
        // This move only starts the pan; the first frame is drawn by the next one. The capture
        // brings the release here even outside the window, so EndPan still runs. m_bPanCaptured
        // stays true until DrawPanFrame has drawn a frame.
        m_bEditHandleActive = true;
        SetCapture();
        m_bPanCaptured = true;
        break;
    case 1:
        // The band spans from where the stylus went down: the move that shows a drag began lies
        // already some pixels away from it.
        TrackZoomWindow(m_ptStylus);
        break;
    case 2:
        if (ShowsRedlining())
            RedlineMove(point);
        break;
    case 3:
        FeatureEditMove(point);
        break;
    default:
        break;
    }
}

// Shows the pan by copying the offscreen picture at a shifted origin, without redrawing the map.
// With m_rcClient.left at 0, a press at x = 100 and the stylus now at 130, sx is -30: the picture
// moves 30 pixels right and the uncovered strip on the left is painted white.
void CMapControl::DrawPanFrame(CPoint point)
{
    if (!HasOffscreen() || !IsWindow())
        return;
    if (GetMapApp().m_pRasterThread)
        GetMapApp().m_pRasterThread->CheckTargetFree(&m_dcMem);
    const int ox = m_ptStylus.x - point.x, oy = m_ptStylus.y - point.y;
    const int sx = m_rcClient.left + ox, sy = m_rcClient.top + oy;
    const int w = m_rcClient.Width(), h = m_rcClient.Height();
    CClientDC dc(this);
    dc.BitBlt(1, 1, w, h, &m_dcMem, sx, sy, SRCCOPY);
    if (sx < 0)
        dc.PatBlt(1, 1, std::min(-sx, w), h, WHITENESS);
    // Whitens what lies beyond the picture's right edge. With bitmap and view both 300 wide and sx
    // = 50, the strip starts at 250 and is 51 wide. It ends at column 300, the last one the copy
    // writes, since the copy starts at 1.
    if (sx + w > m_nBitmapWidth)
        dc.PatBlt(m_nBitmapWidth - sx, 1, std::min(w - (m_nBitmapWidth - sx) + 1, w), h, WHITENESS);
    if (sy < 0)
        dc.PatBlt(1, 1, w, std::min(-sy, h), WHITENESS);
    if (sy + h > m_nBitmapHeight)
        dc.PatBlt(1, m_nBitmapHeight - sy, w, std::min(h - (m_nBitmapHeight - sy) + 1, h), WHITENESS);
    m_bPanCaptured = false;
}

void CMapControl::TrackZoomWindow(CPoint from)
{
    CMapApp& app = GetMapApp();
    // Returning here leaves m_bDragging set, so the next move of the same drag tries again once
    // the images are finished.
    if ((app.isRasterRendering && app.isRasterRendering()) ||
        (app.m_pRasterThread && app.m_pRasterThread->IsBusy()))
        return;
    CRectTracker tracker;
    if (tracker.TrackRubberBand(this, from, TRUE))
    {
        CRect r = tracker.m_rect;
        // A band drawn up or to the left has its edges swapped. The minimum and maximum below are
        // still needed afterwards, since the top edge in pixels may be the larger y on the map.
        r.NormalizeRect();
        const CPoint2D a = m_transformer.DeviceToWorld(r.left, r.top);
        const CPoint2D b = m_transformer.DeviceToWorld(r.right, r.bottom);
        CBoundingBox box;
        box.Set(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
        ZoomToBox(box);
        // The zoom tool works once: after a completed rectangle the saved tool returns and its
        // button is unchecked. A cancelled band leaves the tool active.
        m_nEditTarget = m_nSavedEditTarget;
        m_bZoomedToAll = false;
        if (app.checkZoomBarButton)
            app.checkZoomBarButton(32795, false);
    }
    m_bDragging = false;
}

// Turns the pixel drag into a map offset: press x at 500 and release x at 560 in map units give
// 60. Both points are converted before Offset, because one before and one after would mix two
// views. The history entry is pushed afterwards, so it holds the new view.
void CMapControl::EndPan(CPoint point)
{
    ReleaseCapture();
    m_bEditHandleActive = false;
    const CPoint2D press = m_transformer.DeviceToWorld(m_ptStylus);
    const CPoint2D release = m_transformer.DeviceToWorld(point);
    m_transformer.Offset(m_rcClient, release.x - press.x, release.y - press.y);
    PushZoomHistory(m_transformer.GetAffine());
    // The flag is still set if the release came before any frame was drawn; only a pan that showed
    // a frame marks the basemap stale.
    if (!m_bPanCaptured)
        m_bBasemapStale = true;
    m_bPanCaptured = false;
    SetRedrawLevel(0);
    m_bViewChanged = true;
    InvalidateView();
}

// Handles a release in a fixed order: menu button, script event data, then redlining, feature
// editing, end of a pan, and last a plain tap. With edit target 2 but redlining not shown, the
// release passes on to the later cases.
void CMapControl::OnLButtonUp(UINT /*flags*/, CPoint point)
{
    if (m_nControlKind == 1)
    {
        FrameUp(point);
        return;
    }
    if (m_bDisplayLimited)
        return;
    CMapApp& app = GetMapApp();
    // Points gathered for deletion last only while mode 3 is on; the first release in another mode
    // discards them before its tap is handled.
    if (app.Settings().m_StylusMode != 3)
        ClearDeletePoints();
    // Needs press and release inside the button. This path returns before command 32988 is posted,
    // so scripts get no OnClickOnMap for it.
    if (m_bMenuPressed && m_rcMenuButton.PtInRect(point) && m_bDragging)
    {
        m_bMenuPressed = false;
        m_bDragging = false;
        CMenu menu;
        if (menu.LoadMenu(200))
            if (CMenu* sub = menu.GetSubMenu(0))
            {
                CPoint at(m_rcMenuButton.left, m_rcMenuButton.bottom);
                ClientToScreen(&at);
                // The menu's commands go to the parent window, or to the control itself if it has
                // none.
                sub->TrackPopupMenu(0, at.x, at.y, GetParent() ? GetParent() : this);
            }
        return;
    }
    m_bMenuPressed = false;
    // Filled in before the picks, since the commands they post send this record to scripts later.
    // The world position is taken from the client point; only the two pixel points are then turned
    // into screen coordinates.
    m_scriptEventData.m_worldUp = m_transformer.DeviceToWorld(point);
    m_scriptEventData.m_ptUp = point;
    m_scriptEventData.m_ptDown = m_ptStylus;
    if (IsWindow())
    {
        ClientToScreen(&m_scriptEventData.m_ptUp);
        ClientToScreen(&m_scriptEventData.m_ptDown);
    }
    if (m_bDragging)
    {
        if (m_nEditTarget == 2 && ShowsRedlining())
            RedlineUp(point);
        else if (m_nEditTarget == 3)
            FeatureEditUp(point);
        else if (m_bEditHandleActive)
            EndPan(point);
        else
        {
            const int mode = app.Settings().m_StylusMode;
            bool picked = false;
            if (mode == 1)
            {
                if (m_pBasemap)
                {
                    m_pBasemap->SelectAt(point, m_transformer);
                    CPoint2D vertex;
                    // The callback takes y before x. The last argument is true for map
                    // coordinates, as here, and false for latitude and longitude, as in
                    // SelectPicked.
                    if (app.IsStickyLogMode() && m_pBasemap->GetSelectedPointPosition(vertex) &&
                        app.logPointAtMapLocation)
                        app.logPointAtMapLocation(vertex.y, vertex.x, 0.0, true);
                }
                InvalidateView();
            }
            else
            {
                if (mode == 0)
                {
                    const CPoint2D world = m_transformer.DeviceToWorld(point);
                    double x = world.x, y = world.y;
                    CPoint snapped = point;
                    // x and y are handed to SnapToGrid to be changed, so they are set back to the
                    // tapped place when it reports no snap.
                    if (!app.m_MapGrid.SnapToGrid(snapped, x, y, m_transformer, m_rcClient, false))
                    {
                        x = world.x;
                        y = world.y;
                    }
                    app.SetLastManualPosition(x, y);
                    InvalidateView();
                    if (app.IsStickyLogMode() && app.logPointAtMapLocation)
                        app.logPointAtMapLocation(y, x, 0.0, true);
                }
                else
                {
                    if (mode == 2)
                        PickWholeFeature(point);
                    else
                        PickPosition(point);
                    picked = m_pSelection != nullptr;
                    // CAD elements are tried only when the tap found neither a position nor a
                    // feature, so logged data takes precedence where both lie under the stylus.
                    if (!m_pSelection && !m_pHighlighted && app.Settings().m_ShowCad)
                        SelectCadAt(point, true, 10);
                }
                // Has to follow the pick and the manual position, because the measured point may
                // take its coordinates from either.
                TakeMeasurePoint(point, picked);
            }
        }
    }
    m_bDragging = false;
    PostCommand(32988);
}

// Null counts as not visible, so a search result can be passed in directly. Waypoints and logged
// points each follow their own display setting.
bool CMapControl::PositionVisible(const CDrawPosition* position) const
{
    if (!position)
        return false;
    const CMapApp& app = GetMapApp();
    if (position->HasElement() && !app.Settings().m_ShowWaypoints)
        return false;
    if (position->HasFeature() && !app.Settings().m_ShowUdf)
        return false;
    return true;
}

// Tries positions first and feature lines second, the reverse of PickWholeFeature. The old
// selection state and highlight are read before anything changes, because tapping the same item
// twice opens its information instead of only selecting it.
void CMapControl::PickPosition(CPoint point)
{
    CMapApp& app = GetMapApp();
    const int mode = app.Settings().m_StylusMode;
    const CDrawPosition* hit = FindNearestPosition(point, m_pSelection);
    if (!PositionVisible(hit))
        hit = nullptr;
    const bool wasSelected = IsSelected(hit);
    const CFeatureDrawEntry* highlightedBefore = m_pHighlighted;
    m_pHighlighted = nullptr;
    // Mode 3 collects logged points for deletion, and each tap toggles one: the first adds it, the
    // next takes it out. Waypoints are ignored.
    if (mode == 3)
    {
        if (hit && !hit->HasFeature())
            hit = nullptr;
        CGeoPosition* result = nullptr;
        if (hit)
        {
            auto it = std::find_if(m_deletePoints.begin(), m_deletePoints.end(), [&](const CGeoPosition* p)
                                   { return p->m_pPointRecord == hit->m_pPoint; });
            if (it == m_deletePoints.end())
            {
                AddDeletePoint(hit->ToGeoPosition());
                // Relies on AddDeletePoint appending the new point at the end of the list.
                result = m_deletePoints.back();
            }
            else
            {
                // The list owns its positions through plain pointers, so erasing the element alone
                // would leak the object.
                delete *it;
                m_deletePoints.erase(it);
            }
        }
        // After a removal or a miss the selection falls back to the first point left. With A and B
        // collected, tapping B selects A; tapping A then empties the list and drops the selection.
        if (!result && !m_deletePoints.empty())
            result = m_deletePoints.front();
        if (result)
        {
            SetSelection(*result);
            PostCommand(32986);
            ClearCadSelection();
        }
        else
            DropSelection();
        InvalidateView();
        return;
    }
    if (hit)
    {
        SelectPicked(hit, wasSelected);
        return;
    }
    DropSelection();
    if (app.Settings().m_ShowUdf)
        if (CFeatureDrawEntry* entry = FindFeatureNearLine(point))
        {
            m_pHighlighted = entry;
            PostCommand(32987);
            ClearCadSelection();
            // A second tap on the same feature asks for its information. Command 32987 was posted
            // earlier, so the script hears of the feature before any window opens.
            if (entry == highlightedBefore)
                PostCommand(32985);
            else
                InvalidateView();
            return;
        }
    InvalidateView();
}

// Looks for a feature line first, then for a position whose entry can stand for the whole. If hit
// is still set at the end, that position is selected through SelectPicked; otherwise only the
// entry is highlighted.
void CMapControl::PickWholeFeature(CPoint point)
{
    const CFeatureDrawEntry* highlightedBefore = m_pHighlighted;
    CFeatureDrawEntry* feature = FindFeatureNearLine(point);
    const CDrawPosition* hit = nullptr;
    bool wasSelected = false;
    if (!feature)
    {
        hit = FindNearestPosition(point, m_pSelection);
        if (!PositionVisible(hit))
            hit = nullptr;
        if (!hit)
        {
            DropSelection();
            m_pHighlighted = nullptr;
            InvalidateView();
            return;
        }
        wasSelected = IsSelected(hit);
        if (hit->HasFeature())
            feature = FindDrawEntry(hit->m_pPoint->GetFeatureId());
        else
        {
            for (const auto& [id, entry] : GetDrawEntries())
            {
                // Entries of kind 1 are passed over, so a waypoint held by one is selected by
                // itself.
                if (entry->m_pFeature && entry->m_pFeature->m_nKind == 1)
                    continue;
                // Compares addresses, not coordinates: hit points at an element inside an entry's
                // positions, so another waypoint at the same place does not match.
                const bool holds = std::any_of(entry->m_positions.begin(), entry->m_positions.end(),
                                               [&](const CDrawPosition& p) { return &p == hit; });
                if (holds)
                {
                    feature = entry;
                    hit = nullptr;
                    break;
                }
            }
        }
    }
    m_pHighlighted = feature;
    if (!hit)
    {
        DropSelection();
        if (feature)
        {
            PostCommand(32987);
            ClearCadSelection();
            if (feature == highlightedBefore)
                PostCommand(32985);
            else
                InvalidateView();
        }
        else
            InvalidateView();
        return;
    }
    SelectPicked(hit, wasSelected);
}

// wasSelected must be worked out by the caller beforehand, since after SetSelection the hit would
// count as selected in every case.
void CMapControl::SelectPicked(const CDrawPosition* hit, bool wasSelected)
{
    CMapApp& app = GetMapApp();
    SetSelection(hit->ToGeoPosition());
    PostCommand(32986);
    ClearCadSelection();
    if (app.IsStickyLogMode())
    {
        if (app.logPointAtMapLocation)
            app.logPointAtMapLocation(m_pSelection->GetLatitude(), m_pSelection->GetLongitude(),
                                      m_pSelection->GetHeight(), false);
    }
    else if (wasSelected && !m_bMeasuring)
        PostCommand(hit->HasFeature() ? 32984 : 32983);
    else
        InvalidateView();
}

// Chooses the most exact place known: the picked position if it projects, else in mode 0 the
// manual position, which may be snapped to the grid, else the tapped pixel.
void CMapControl::TakeMeasurePoint(CPoint point, bool positionPicked)
{
    if (!m_bMeasuring)
        return;
    CMapApp& app = GetMapApp();
    CPoint2D measured = m_transformer.DeviceToWorld(point);
    if (positionPicked && m_pSelection && m_pSelection->Project())
        measured = CPoint2D(m_pSelection->GetX(), m_pSelection->GetY());
    else if (app.Settings().m_StylusMode == 0 && app.HasLastManualPosition())
        measured = CPoint2D(app.Settings().m_LastManualX, app.Settings().m_LastManualY);
    if (m_measurePoints.size() < 2)
        m_measurePoints.push_back(measured);
    else
    {
        const CPoint last = m_transformer.WorldToDevice(m_measurePoints.back());
        // From two points on, a tap close to the last one clears the measurement. The distance is
        // the sum of both axes in pixels, so it does not depend on the zoom: 3 and 4 make 7 and
        // clear, 4 and 4 make 8 and add a point.
        if (std::abs(last.x - point.x) + std::abs(last.y - point.y) < 8)
            ClearMeasurePoints();
        else
            m_measurePoints.push_back(measured);
    }
    InvalidateView();
}

// Selects without a stylus press and calls the script directly, so handlers have run before it
// returns. It fills its own record and leaves m_scriptEventData alone. No current position is
// passed, so the plain nearest one wins. The result is true even when nothing was found.
bool CMapControl::SelectAt(const CPoint& point)
{
    CMapApp& app = GetMapApp();
    CMapScriptEventData record;
    record.m_worldUp = m_transformer.DeviceToWorld(point);
    record.m_ptUp = point;
    record.m_ptDown = m_ptStylus;
    if (IsWindow())
    {
        ClientToScreen(&record.m_ptUp);
        ClientToScreen(&record.m_ptDown);
    }
    if (app.Settings().m_StylusMode != 1 && app.Settings().m_StylusMode != 6)
    {
        const CDrawPosition* hit = FindNearestPosition(point, nullptr);
        if (hit)
        {
            m_pHighlighted = nullptr;
            SetSelection(hit->ToGeoPosition());
            record.m_pItem = m_pSelection;
            if (app.fireScriptEvent)
                app.fireScriptEvent(hit->HasFeature() ? 37 : 38, hit->HasFeature() ? L"OnFoundPoint" : L"OnFoundWaypoint",
                                    &record);
        }
        else
        {
            DropSelection();
            // The highlight is taken before the script hears of the feature: a handler that
            // deletes it takes its entry out of the table, and the highlight then reads as none.
            CFeatureDrawEntry* feature = FindFeatureNearLine(point);
            m_pHighlighted = feature;
            if (feature)
            {
                record.m_pItem = feature;
                if (app.fireScriptEvent)
                    app.fireScriptEvent(39, L"OnFoundFeature", &record);
            }
        }
    }
    else if (m_pBasemap)
        m_pBasemap->SelectAt(point, m_transformer);
    InvalidateView();
    return true;
}
