// The update hints of the map control, the paint with its final composition, the 750 ms tick that
// draws the GPS cursor, and the erase, resize and destroy messages.
#include "mapcontrol/CMapControl.h"

#include "foundation/FileHelpers.h"
#include "mapcontrol/MapGpsFix.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"

#include <cmath>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Update hints

// Whether a feature has left the open project: a deleted one leaves it before its removal is
// told, and a listener told of a change before the map (a resident script's handler) may have
// deleted it by the time the map hears of that change.
static bool LeftActiveProject(const CUdfFeatureRecord* feature)
{
    const COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    return feature && doc && doc->FindFeature(feature->GetId()) != feature;
}

void CMapControl::OnUpdate(UINT hint, LPARAM data)
{
    // The change hints of a feature being moved point by point are answered once, after the
    // last point; its deletion (it has left the project by then) is answered at once.
    if ((hint == HINT_FEATURE_CHANGING || hint == HINT_FEATURE_CHANGED) && s_pMovingFeature &&
        reinterpret_cast<const CUdfFeatureRecord*>(data) == s_pMovingFeature &&
        !LeftActiveProject(s_pMovingFeature))
    {
        s_bMovingFeatureChanged = true;
        return;
    }
    // The point logged last, still to be drawn, may be deleted before the paint.
    if ((hint == HINT_FEATURE_CHANGING || hint == HINT_FEATURE_CHANGED) && m_pPendingFeature &&
        m_pPendingFeature->IsDeleted())
        m_pPendingFeature = nullptr;
    switch (hint)
    {
    case HINT_SETTINGS_APPLIED:
        FreeLoggedDrawing();
        m_loggedList.clear();
        DeleteOffscreen();
        break;
    case HINT_COORDSYS_CHANGED:
        // The logged data and way points were projected into the old zone: project them again,
        // with fresh extents and segment boxes.
        if (data && IsReady())
        {
            FreeDrawCache();
            ReprojectDrawEntries();
            RecomputeDataExtents();
            SetRedrawLevel(0);
            m_bViewChanged = true;
            if (IsWindow())
                Invalidate(FALSE);
        }
        break;
    case HINT_PROJECT_OPENED:
        m_markers.RemoveAll();
        m_bPendingExtents = true;
        m_pendingExtents.Invalidate();
        ResetZoomHistory();
        SetRedrawLevel(0);
        m_bViewChanged = true;
        if (IsWindow())
            Invalidate(FALSE);
        break;
    case HINT_SIDE_DATA_CHANGED:
        if (IsReady())
        {
            SetRedrawLevel(0);
            Reinitialise(true);
        }
        break;
    case HINT_GPS_DATA:
        OnGpsFix(data);
        break;
    case HINT_GPS_LOST:
        if (m_bHaveGpsPosition)
        {
            m_bHaveGpsPosition = false;
            if (IsReady() && IsWindow())
                Invalidate(FALSE);
        }
        break;
    case HINT_FEATURE_CHANGING:
        if (IsReady())
        {
            RemoveFeature(reinterpret_cast<CUdfFeatureRecord*>(data));
            SetRedrawLevel(0);
            m_bViewChanged = true;
            if (IsWindow())
                Invalidate(FALSE);
        }
        else if (data)
        {
            // The table is shared: a feature leaving it must not stay selected in any control.
            const auto* feature = reinterpret_cast<CUdfFeatureRecord*>(data);
            ForgetEntryEverywhere(FindDrawEntry(feature->GetId()), feature->GetId());
        }
        break;
    case HINT_FEATURE_CHANGED:
        if (IsReady() && !LeftActiveProject(reinterpret_cast<const CUdfFeatureRecord*>(data)))
        {
            auto* feature = reinterpret_cast<CUdfFeatureRecord*>(data);
            AddFeature(feature);
            SetRedrawLevel(1);
            // The feature is drawn over the kept picture, alone.
            QueueAddedDraw(feature->GetId(), 0);
            if (IsWindow())
                Invalidate(FALSE);
        }
        break;
    case HINT_POINT_ADDED:
        if (IsReady())
        {
            auto* point = reinterpret_cast<CUdfPointRecord*>(data);
            const bool added = AddPoint(point);
            if (m_bIntervalLogMap)
                m_pPendingFeature = point;
            else if (const CFeatureDrawEntry* entry = added ? FindDrawEntry(point->GetFeatureId()) : nullptr)
                // The new point (and its segment) is drawn over the kept picture, alone.
                QueueAddedDraw(point->GetFeatureId(), entry->m_positions.size() - 1);
            else
                m_bViewChanged = true;
            SetRedrawLevel(1);
            if (IsWindow())
                Invalidate(FALSE);
        }
        break;
    case HINT_REDRAW:
        if (IsReady())
        {
            SetRedrawLevel(0);
            m_bViewChanged = true;
            if (IsWindow())
                Invalidate(FALSE);
        }
        break;
    case HINT_DIALOGS_CLOSED:
        if (IsReady() && IsWindow())
            Invalidate(FALSE);
        break;
    case HINT_BASEMAP_PASS:
        OnBasemapPass(data);
        break;
    case HINT_RASTER_PASS:
        // A pause of the images that refused a pass has ended: a picture composed without its
        // images while it lived is drawn again.
        if (data == 0)
        {
            if (std::exchange(m_bImagesRefused, false) && IsReady() && IsWindow())
            {
                SetRedrawLevel(0);
                m_bViewChanged = true;
                Invalidate(FALSE);
            }
            break;
        }
        // News of a pass of the images: only this map's last pass counts. A pass that a pan or a
        // zoom cancelled, or that another map asked for, says nothing to this one (its picture is
        // still being drawn into).
        if (m_nRasterPass != 0 && static_cast<int>(data) == m_nRasterPass && GetMapApp().m_pRasterThread)
        {
            const int outcome = GetMapApp().m_pRasterThread->GetPassOutcome(m_nRasterPass);
            if (outcome == 0)
                break;
            m_nRasterPass = 0;
            if (outcome == 2)
            {
                // A pause stopped the pass: the view is drawn again.
                if (IsWindow())
                    Invalidate(FALSE);
            }
            else if (IsReady() && !m_bDragging && IsWindow())
            {
                CDC* dc = GetDC();
                if (dc)
                {
                    ComposeMap(dc);
                    ReleaseDC(dc);
                }
            }
        }
        break;
    default:
        break;
    }
}

void CMapControl::OnGpsFix(LPARAM data)
{
    const CMapApp& app = GetMapApp();
    if (!IsReady() || m_bDisplayDisabled || !app.IsProjectOpen())
    {
        m_tickTimer.Stop();
        m_bTickTimerRunning = false;
        return;
    }
    CMapGpsFix fix;
    if (!ReadMapGpsFix(data, fix) || !fix.valid)
        return;
    if (!m_bTickTimerRunning && IsWindow())
        m_bTickTimerRunning = m_tickTimer.Start(this, 750) != 0;
    CGeoPosition position = CGeoPosition::FromGeographic(fix.longitude, fix.latitude, fix.height);
    if (!m_bNavDisplay)
    {
        m_gpsPosition = position;
        m_bHaveGpsPosition = true;
        Follow(position, true);
        return;
    }
    m_dNavCourse = fix.course;
    m_dNavSpeed = fix.speed;
    m_gpsPosition = position;
    m_bHaveGpsPosition = true;
    if (!m_loggedList.empty())
    {
        CGeoPosition last = m_loggedList.back();
        if (position.GetX() == last.GetX() && position.GetY() == last.GetY())
            return;
    }
    AddTrailPosition(position);
    Follow(position, false);
    if (IsWindow())
        Invalidate(FALSE);
}

void CMapControl::Follow(const CGeoPosition& source, bool invalidate)
{
    if (!GetMapApp().Settings().m_FollowLocation)
        return;
    CGeoPosition position = source;
    const CPoint p = m_transformer.WorldToDevice(position.GetX(), position.GetY());
    if (m_rcClient.PtInRect(p))
        return;
    if (m_bZoomedToAll)
    {
        ZoomToAll();
        return;
    }
    const double x1 = m_transformer.GetMinWorldX(), x2 = m_transformer.GetMaxWorldX();
    const double y1 = m_transformer.GetMinWorldY(), y2 = m_transformer.GetMaxWorldY();
    const double dx = position.GetX() - (x1 + x2) / 2, dy = position.GetY() - (y1 + y2) / 2;
    m_transformer.ZoomToFit(m_rcClient, x1 + dx, x2 + dx, y2 + dy, y1 + dy);
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (invalidate && IsWindow())
        Invalidate(FALSE);
}

void CMapControl::OnBasemapPass(LPARAM data)
{
    if (!IsReady() || m_bDisplayLimited || m_bDisplayDisabled || m_nRedrawLevel == 0 || !HasOffscreen() ||
        !m_pBasemap || !IsWindow())
        return;
    if (!m_pBasemap->IsDrawTarget(this))
    {
        m_bBasemapShown = false;
        return;
    }
    if (m_bDragging)
        return;
    // While a pass of the images draws into the picture it is that pass's: the composition that
    // follows it asks the basemap for a pass of its own again.
    if (IMapRasterThread* raster = GetMapApp().m_pRasterThread; raster && raster->IsDrawingInto(&m_dcMem))
        return;
    // A finished pass that a newer view has overtaken (the map was resized or moved while it
    // drew) would lay its features where they were in the old view: the newer pass brings the
    // picture when it ends.
    if (data != 1 && !m_pBasemap->IsPictureCurrent())
        return;
    CDC* picture = m_pBasemap->GetPicture(m_transformer);
    CDC* dc = GetDC();
    if (!dc || !picture)
    {
        if (dc)
            ReleaseDC(dc);
        return;
    }
    CRgn clip;
    clip.CreateRectRgnIndirect(&m_rcClient);
    dc->SelectClipRgn(&clip);
    for (const CRect* r :
         {&m_rcMeasure, &m_rcLayerBox, &m_rcScaleBar, &m_rcNorthArrow, &m_rcMenuButton, &m_rcBanner})
        if (!r->IsRectEmpty())
            dc->ExcludeClipRect(r);
    CRect labels;
    if (m_pBasemap->GetLabelRect(labels))
        dc->ExcludeClipRect(&labels);
    if (data == 1)
    {
        m_bBasemapShown = false;
        if (!m_rcLegend.IsRectEmpty())
            dc->ExcludeClipRect(&m_rcLegend);
        BlitPicture(m_transformer, dc, picture, SRCAND, true);
        BlitPicture(m_transformer, &m_dcMem, picture, SRCAND, true);
    }
    else
    {
        m_bBasemapShown = true;
        // The shifted picture kept under the drawing since a pan has served its purpose: the
        // logged data are drawn again on white, so that nothing of the old view (labels the
        // basemap has placed elsewhere now) stays behind.
        if (m_bStaleUnder)
        {
            m_dcMem.PatBlt(0, 0, m_nBitmapWidth, m_nBitmapHeight, WHITENESS);
            RenderLayers(true);
            m_bStaleUnder = false;
        }
        BlitPicture(m_transformer, &m_dcMem, picture, SRCAND, true);
        BlitPicture(m_transformer, dc, &m_dcMem, SRCCOPY, false);
        DrawGpsTrack(dc, m_transformer, m_rcClient);
        DrawMapGrid(dc, m_transformer, m_rcClient);
        DrawManualPositionMark(dc, m_transformer);
        m_nTrackDrawn = 0;
        if (m_bNavLine || m_bNavRoute)
            DrawNavigation(dc);
        DrawSelection(dc, m_transformer);
        DrawMarkers(dc);
        m_pBasemap->DrawFeatureLabels(dc, m_transformer);
        if (m_bMeasuring)
            DrawMeasurement(dc, m_transformer, m_rcClient);
    }
    ReleaseDC(dc);
}

// ---------------------------------------------------------------------------------------------
// Painting

void CMapControl::DrawStaticMessage(CDC* dc, UINT stringId)
{
    dc->FillSolidRect(&m_rcClient, ::GetSysColor(COLOR_STATIC));
    CFont* oldFont = dc->SelectObject(&m_fontBold);
    const CString text = LoadResString(stringId);
    CRect measured = m_rcClient;
    dc->DrawText(text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    CRect r = m_rcClient;
    r.DeflateRect(0, (m_rcClient.Height() - measured.Height()) / 2);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &r, DT_CENTER | DT_NOCLIP | DT_NOPREFIX);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CMapControl::CreateLabelFont()
{
    m_fontLabel.DeleteObject();
    m_fontLabel.CreateFont(-m_nLabelFontHeight, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
}

void CMapControl::OnPaint()
{
    m_bInPaint = true;
    // The GPS cursor drawn by the tick is taken off by the picture copied over it, and the tick
    // then starts its blinking again. While it is shown, a paint of only part of the map (a
    // window closing over it) would leave it standing beside the next one: the whole map is
    // painted then.
    if (m_nTrackDrawn % 2 != 0)
        Invalidate(FALSE);
    CPaintDC dc(this);
    CMapApp& app = GetMapApp();
    RefreshClientRect();
    if (!app.IsProjectOpen())
    {
        DrawStaticMessage(&dc, IDS_MAP_NO_DOCUMENT);
        m_bInPaint = false;
        return;
    }
    if (!IsReady() || m_bDisplayDisabled)
    {
        DrawStaticMessage(&dc, IDS_MAP_INACTIVE);
        m_bInPaint = false;
        return;
    }
    if (app.m_pRasterThread)
        app.m_pRasterThread->Cancel();
    m_nRasterPass = 0;
    if (m_bDragging)
    {
        m_bInPaint = false;
        return;
    }
    if (!HasOffscreen())
    {
        CreateOffscreen();
        Reinitialise(s_mapControls.size() <= 1 || s_drawEntries.empty());
        m_bViewChanged = true;
        m_nPaintsSinceRender = 0;
        m_bPendingExtents = true;
    }
    if (!HasOffscreen())
    {
        m_bInPaint = false;
        return;
    }
    if (m_bPendingExtents)
    {
        if (!m_pendingExtents.IsValid() || !ZoomToExtents(m_pendingExtents))
            if (!m_pendingExtents.IsValid())
                ZoomToAll();
        m_bPendingExtents = false;
        m_pendingExtents.Invalidate();
    }
    if (m_nLabelFontHeight != app.Settings().m_FontSize)
    {
        dc.SelectStockObject(SYSTEM_FONT);
        m_nLabelFontHeight = app.Settings().m_FontSize;
        CreateLabelFont();
    }
    ++m_nPaintsSinceRender;
    const bool layersShown =
        !m_bDisplayLimited && m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, false);
    if (layersShown)
    {
        if (m_pBasemap->IsAttributeWindowOpen())
            m_bBasemapStale = false;
        if (m_bBasemapShown && ((!m_bViewChanged && !m_bBasemapStale) || IsPartialRedraw()))
            BlitBasemap();
    }
    m_bBasemapBusyMark = false;
    if (layersShown && m_pBasemap->IsDrawing() && !m_bBasemapShown)
    {
        BlitBasemap();
        m_bBasemapBusyMark = true;
    }
    {
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
        CRect frame = m_rcClient;
        frame.InflateRect(1, 1);
        dc.Rectangle(&frame);
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    }
    if (m_bViewChanged && !IsPartialRedraw())
    {
        m_dcMem.PatBlt(0, 0, m_nBitmapWidth, m_nBitmapHeight, WHITENESS);
        if (m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, true) &&
            !m_bDisplayLimited && app.m_pRasterThread)
        {
            CRect area = m_rcClient;
            if (m_bClipping)
            {
                const CPoint a = m_transformer.WorldToDevice(m_clipRect.GetMinX(), m_clipRect.GetMaxY());
                const CPoint b = m_transformer.WorldToDevice(m_clipRect.GetMaxX(), m_clipRect.GetMinY());
                area.SetRect(a.x, a.y, b.x, b.y);
                area.NormalizeRect();
            }
            if (app.m_pRasterThread->Request(&m_dcMem, m_transformer, area, false))
            {
                // The composition follows with hint 21 naming this pass; m_bInPaint stays set.
                m_bImagesRefused = false;
                m_nRasterPass = app.m_pRasterThread->GetLastPass();
                return;
            }
            // Composed without the images (a pause of the images refused the pass): the pause's
            // end says so with hint 21 naming no pass.
            m_bImagesRefused = true;
        }
    }
    ComposeMap(&dc);
}

void CMapControl::ComposeMap(CDC* dc)
{
    if (!HasOffscreen() || !dc)
    {
        m_bInPaint = false;
        return;
    }
    CMapApp& app = GetMapApp();
    // The picture is this map's again: no pass of the images draws into it any more.
    if (app.m_pRasterThread)
        app.m_pRasterThread->CheckTargetFree(&m_dcMem);
    const bool stale = m_bBasemapStale && m_nPaintsSinceRender <= 1;
    m_nPaintsSinceRender = 0;
    m_bBasemapStale = false;
    m_nHitTolerance = 2 * app.UdfDisplayOptions().GetSize(false) + 10;
    if (m_bViewChanged)
    {
        if (m_bDisplayLimited)
        {
            RenderLoggedDataLimited();
            DrawRedlining(&m_dcMem, m_transformer);
        }
        else
            RenderLayers(!IsPartialRedraw());
    }
    else
    {
        if (!m_addedDraws.empty())
        {
            RenderLoggedPass(&m_dcMem, m_transformer, m_rcClient, false, &m_addedDraws);
            DrawRedlining(&m_dcMem, m_transformer);
        }
        if (m_bIntervalLogMap && m_pPendingFeature)
        {
            if (m_bDisplayLimited)
                DrawPendingPointLimited();
            else
                DrawPendingPoint();
        }
    }
    m_pPendingFeature = nullptr;
    m_addedDraws.clear();
    const bool layersShown =
        !m_bDisplayLimited && m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, false);
    if (layersShown && stale)
    {
        BlitPicture(m_transformer, &m_dcMem, dc, SRCAND, false);
        m_bStaleUnder = true;
    }
    BlitPicture(m_transformer, dc, &m_dcMem, SRCCOPY, false);
    m_nTrackDrawn = 0;
    bool restart = false;
    if (layersShown)
    {
        if (m_pBasemap->RestartDrawing(this))
            m_bViewChanged = true;
        if (m_bViewChanged && m_pBasemap->IsDrawTarget(this) && !IsPartialRedraw())
        {
            m_bBasemapShown = false;
            m_bBasemapBusyMark = true;
            restart = true;
        }
    }
    CRgn clip;
    clip.CreateRectRgnIndirect(&m_rcClient);
    dc->SelectClipRgn(&clip);
    if (!restart)
        DrawGpsTrack(dc, m_transformer, m_rcClient);
    DrawScreenOverlays(dc, true);
    if (layersShown)
    {
        m_pBasemap->ClearLabelRectFlag();
        m_pBasemap->DrawFeatureLabels(dc, m_transformer);
    }
    if (restart)
        m_pBasemap->RequestDraw();
    if (m_bBasemapBusyMark && !app.Settings().m_ShowBasemapLabels)
        DrawBusyMark(dc);
    m_bViewChanged = false;
    SetRedrawLevel(2);
    DrawModeBanner(dc);
    GetExtents(app.Settings().m_ProjectExtents);
    m_bInPaint = false;
}

LRESULT CMapControl::OnTick(WPARAM, LPARAM)
{
    const CMapApp& app = GetMapApp();
    CRect update;
    if (m_bDisplayDisabled || m_bDragging || !m_bHaveGpsPosition || !IsReady() || !IsWindowVisible() ||
        GetUpdateRect(&update, FALSE) || !app.IsProjectOpen() || m_nPaintsSinceRender >= 1)
        return 0;
    if (m_bNavDisplay && m_dNavSpeed > 0.0)
        return 0;
    CDC* dc = GetDC();
    if (!dc)
        return 0;
    if (app.m_pGpsCursor)
        app.m_pGpsCursor->Draw(dc, m_transformer, m_rcClient, m_gpsPosition, &m_nTrackDrawn, m_bNavDisplay,
                               0.0, 0.0);
    if (!m_bDisplayLimited && !m_bNavDisplay && app.m_pGpsTrack)
        app.m_pGpsTrack->Draw(dc, m_transformer, m_rcClient, m_dTrackLineScale, 2);
    ReleaseDC(dc);
    return 0;
}

BOOL CMapControl::OnEraseBkgnd(CDC* pDC)
{
    RefreshClientRect();
    if (pDC)
        pDC->PatBlt(m_rcClient.left, m_rcClient.top, m_rcClient.Width(), m_rcClient.Height(), WHITENESS);
    return TRUE;
}

void CMapControl::OnWindowPosChanged(WINDOWPOS* pos)
{
    CWnd::OnWindowPosChanged(pos);
    const CSize before = m_rcClient.Size();
    RefreshClientRect();
    if (!m_transformer.IsValid())
        return;
    m_transformer.ZoomToFit(m_rcClient, m_transformer.GetMinWorldX(), m_transformer.GetMaxWorldX(),
                            m_transformer.GetMaxWorldY(), m_transformer.GetMinWorldY());
    // The fitted view has another scale or centre: the picture rendered for the old size no
    // longer lies under the marks drawn over it (selection, markers, manual position), so the
    // next paint renders it again.
    if (m_rcClient.Size() != before)
    {
        SetRedrawLevel(0);
        m_bViewChanged = true;
        if (IsWindow())
            Invalidate(FALSE);
    }
}

void CMapControl::OnDestroy()
{
    StopTickTimer();
    CWnd::OnDestroy();
}
