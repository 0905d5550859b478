// Changes of the view: guarded zooms, the commit step, the 20-slot zoom history, the exchange of
// geographic extents, zoom to everything, to a feature, and the navigation targets and zooms.
#include "mapcontrol/CMapControl.h"
#include "mapcontrol/CSavedViewsDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CMapProjection.h"
#include "project/CUdfFeatureRecord.h"
#include "res/MapControlRes.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace
{
// Limits for the larger side of the view, in map units. GuardZoom takes back a zoom beyond them,
// while ZoomToAll adjusts the view and posts a warning.
constexpr double kMinDimension = 0.001;
constexpr double kMaxDimension = 1e7;

// Latitude and longitude are in radians, and the callers that have degrees convert them first. The
// height goes in as 0 and the resulting one is dropped. On false, x and y must not be used.
bool ToGrid(double lat, double lon, double& x, double& y)
{
    double z = 0.0;
    return FoundationServices().LatLonToGrid(lat, lon, 0.0, x, y, z);
}

bool ToGeographic(double x, double y, double& lat, double& lon)
{
    double h = 0.0;
    return FoundationServices().GridToLatLon(x, y, 0.0, lat, lon, h);
}

void ShowMapMessage(UINT id)
{
    const CMapApp& app = GetMapApp();
    if (app.showMessage)
        app.showMessage(LoadResString(id), 0);
    else
        FoundationServices().ShowMessage(LoadResString(id), 0);
}

// The zoom limits are met inside paints (the first paint zooms to everything) and at GPS fixes
// while the map is zoomed to all: the warning is posted, opens once that has finished, and is
// not asked for again while it is up or waiting.
CBoxSource& ZoomWarnings()
{
    // Created at the first warning and shared by all map controls, so that the warnings of several
    // maps wait for each other as well.
    static CBoxSource source;
    return source;
}

// The id is captured by value, as the lambda runs after this function has returned.
void PostZoomWarning(UINT id)
{
    ZoomWarnings().Post([id] { ShowMapMessage(id); });
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Commit, guard and the history ring

void CMapControl::Commit()
{
    // The last step of a view change: the transformer must already hold the new view, because that
    // is what enters the history. The picture is then marked for a full redraw. m_bZoomedToAll is
    // not touched here, so each caller sets it as fits its own zoom.
    PushZoomHistory(m_transformer.GetAffine());
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

// Called after a zoom, with the transformation from before it. A view within the limits is
// committed; any other is replaced by the former one and leaves no trace in the history. A size
// that is not a number fails both comparisons and is refused too.
bool CMapControl::GuardZoom(const CAffine& previous)
{
    const double size = m_transformer.GetMaxDimension();
    if (size >= kMinDimension && size <= kMaxDimension)
    {
        Commit();
        return true;
    }
    if (previous.IsSet())
        m_transformer.SetTransformation(m_rcClient, previous);
    return false;
}

// Needed when the coordinate system changes, since the stored views would then point to other
// places.
void CMapControl::ResetZoomHistory()
{
    for (CAffine& affine : m_zoomHistory)
        affine = CAffine();
    m_nZoomHistoryFirst = m_nZoomHistoryPos = m_nZoomHistoryCount = 0;
}

// m_nZoomHistoryPos is the slot to write next, so the view shown is the one before it. A push
// after going back overwrites the views that ZoomNext could have reached, and the count is worked
// out anew from the position, which drops the rest of them.
void CMapControl::PushZoomHistory(const CAffine& affine)
{
    if (!affine.IsSet())
        return;
    m_zoomHistory[m_nZoomHistoryPos] = affine;
    m_nZoomHistoryPos = (m_nZoomHistoryPos + 1) % 20;
    // The ring keeps one slot free, so that equal positions can mean empty: it holds 19 views at
    // most. The 20th push wraps the position to 0, where it meets the first slot; that one moves
    // to 1, and the count is 0 - 1 + 20 = 19.
    if (m_nZoomHistoryPos == m_nZoomHistoryFirst)
        m_nZoomHistoryFirst = (m_nZoomHistoryFirst + 1) % 20;
    m_nZoomHistoryCount = m_nZoomHistoryPos - m_nZoomHistoryFirst;
    if (m_nZoomHistoryCount < 0)
        m_nZoomHistoryCount += 20;
}

// The view shown is at position - 1. If the position is just one past the first slot, that view is
// the oldest and there is nothing before it.
bool CMapControl::CanZoomPrevious() const
{
    if (m_nZoomHistoryCount < 2)
        return false;
    return m_nZoomHistoryPos != (m_nZoomHistoryFirst + 1) % 20;
}

// First slot plus count is the end of the stored views. Being there means that the newest one is
// shown.
bool CMapControl::CanZoomNext() const
{
    if (m_nZoomHistoryCount < 2)
        return false;
    return m_nZoomHistoryPos != (m_nZoomHistoryFirst + m_nZoomHistoryCount) % 20;
}

// Steps back without Commit, which would push the old view as a new one and cut off the way
// forward. After the views A, B and C the position is 3: this shows slot 1, which is B, and sets
// the position to 2, from where ZoomNext finds C. The count stays as it is.
void CMapControl::ZoomPrevious()
{
    if (!CanZoomPrevious())
        return;
    int slot = m_nZoomHistoryPos - 2;
    if (slot < 0)
        slot += 20;
    if (--m_nZoomHistoryPos < 0)
        m_nZoomHistoryPos += 20;
    m_transformer.SetTransformation(m_rcClient, m_zoomHistory[slot]);
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

void CMapControl::ZoomNext()
{
    if (!CanZoomNext())
        return;
    // The position is the slot right after the view shown, so it is read first and then advanced.
    const CAffine affine = m_zoomHistory[m_nZoomHistoryPos];
    m_nZoomHistoryPos = (m_nZoomHistoryPos + 1) % 20;
    m_transformer.SetTransformation(m_rcClient, affine);
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Extents and zooms

void CMapControl::GetExtents(CBoundingBox& box)
{
    // Reports the view as a geographic box, with longitude as x and latitude as y. Only two
    // opposite corners are converted. If the view has no valid corners, the extents of the logged
    // points are used instead.
    const double x1 = m_transformer.GetMinWorldX(), x2 = m_transformer.GetMaxWorldX();
    const double y1 = m_transformer.GetMinWorldY(), y2 = m_transformer.GetMaxWorldY();
    double lat1, lon1, lat2, lon2;
    if (!std::isnan(x1) && !std::isnan(x2) && !std::isnan(y1) && !std::isnan(y2) &&
        ToGeographic(x1, y1, lat1, lon1) && ToGeographic(x2, y2, lat2, lon2))
    {
        box.Reset();
        box.Include(lon1, lat1);
        box.Include(lon2, lat2);
        return;
    }
    const CDataExtents& e = s_loggedExtents;
    // The comparisons also reject values that are not numbers, so extents that make no sense never
    // reach the conversion.
    if (s_nLoggedPoints > 0 && std::fabs(e.minX) <= 1e14 && std::fabs(e.maxX) <= 1e14 &&
        std::fabs(e.minY) <= 1e14 && std::fabs(e.maxY) <= 1e14 && ToGeographic(e.minX, e.minY, lat1, lon1) &&
        ToGeographic(e.maxX, e.maxY, lat2, lon2))
    {
        box.Reset();
        box.Include(lon1, lat1);
        box.Include(lon2, lat2);
        return;
    }
    // Nothing to report: an invalid box, so that callers keep their own defaults instead of
    // taking a made-up area for the real one.
    box.Invalidate();
}

void CMapControl::SetExtents(const CBoundingBox& box)
{
    // Only notes the box for later; neither the view nor the screen changes here.
    m_pendingExtents = box;
    m_bPendingExtents = true;
}

bool CMapControl::ZoomToExtents(const CBoundingBox& box)
{
    // Expects a geographic box, unlike ZoomToBox, which takes map coordinates. Both corners must
    // convert before the transformer is touched.
    double x1, y1, x2, y2;
    if (!box.IsValid() || !ToGrid(box.MinY(), box.MinX(), x1, y1) || !ToGrid(box.MaxY(), box.MaxX(), x2, y2))
        return false;
    const CAffine previous = m_transformer.GetAffine();
    m_transformer.ZoomToFit(m_rcClient, x1, x2, y2, y1);
    m_bZoomedToAll = false;
    return GuardZoom(previous);
}

bool CMapControl::ZoomToBox(const CBoundingBox& source)
{
    CBoundingBox box = source;
    // A single point or a straight horizontal or vertical line has no area to fit, so the box is
    // widened by 25 first. This is why the function works on a copy.
    if (box.GetArea() == 0.0)
        box.Expand(25, 25);
    const CAffine previous = m_transformer.GetAffine();
    m_transformer.ZoomToFit(m_rcClient, box.MinX(), box.MaxX(), box.MaxY(), box.MinY());
    m_bZoomedToAll = false;
    return GuardZoom(previous);
}

bool CMapControl::ZoomToRect(const CRect2D& rect)
{
    // Leaves m_bZoomedToAll as it is, unlike the neighbouring zooms.
    const CAffine previous = m_transformer.GetAffine();
    m_transformer.ZoomToFit(m_rcClient, rect.GetMinX(), rect.GetMaxX(), rect.GetMaxY(), rect.GetMinY());
    return GuardZoom(previous);
}

bool CMapControl::ZoomToRedlining()
{
    CRect2D rect;
    if (CCADLayer* layer = RedliningLayer())
        layer->GetExtents(rect);
    // One margin for all sides, a tenth of the longer side: marks covering 200 by 50 get 20 on
    // each side.
    const double margin = 0.1 * std::max(rect.GetWidth(), rect.GetHeight());
    rect.InflateRect(margin, margin);
    ZoomToRect(rect);
    return true;
}

bool CMapControl::ZoomIn()
{
    const CAffine previous = m_transformer.GetAffine();
    // The factors of ZoomIn and ZoomOut are not inverse to each other: one step in and one out
    // gives 1.25 * 0.75 = 0.9375 of the former scale.
    m_transformer.Zoom(m_rcClient, 1.25, 1.25);
    m_bZoomedToAll = false;
    return GuardZoom(previous);
}

bool CMapControl::ZoomOut()
{
    const CAffine previous = m_transformer.GetAffine();
    m_transformer.Zoom(m_rcClient, 0.75, 0.75);
    m_bZoomedToAll = false;
    return GuardZoom(previous);
}

void CMapControl::CenterOnPosition(CGeoPosition position)
{
    // Centring keeps the scale, so the size limits need no check and Commit is called directly.
    m_transformer.CenterToPoint(m_rcClient, position.GetX(), position.GetY());
    Commit();
    m_bZoomedToAll = false;
}

void CMapControl::CenterOnGpsPosition()
{
    if (m_bHaveGpsPosition)
        CenterOnPosition(m_gpsPosition);
}

void CMapControl::SetPixelSize(double size)
{
    RefreshClientRect();
    // The centre is read before the new size is set and restored after it, so that the map scales
    // about the middle of the window whatever point SetPixelSize holds fixed.
    const CPoint2D centre = m_transformer.GetCenterWorld();
    m_transformer.SetPixelSize(m_rcClient, size);
    m_transformer.CenterToPoint(m_rcClient, centre);
    Commit();
}

void CMapControl::ZoomToImageScale()
{
    IMapImages* images = GetMapApp().m_pImages;
    if (!images || !images->HasVisibleImages())
        return;
    const double scale = images->GetSmallestScale();
    // Written as a negation so that a scale that is not a number is refused along with zero and
    // negative ones, before the division below.
    if (!(scale > 0.0))
        return;
    // The factor brings the pixel size of the screen to that of the finest image: with 2.0 units
    // per screen pixel and 0.5 per image pixel the map is enlarged 4 times.
    const double f = m_transformer.GetPixelSize() / scale;
    m_transformer.Zoom(m_rcClient, f, f);
    Commit();
    m_bZoomedToAll = false;
}

void CMapControl::ZoomToImages()
{
    IMapImages* images = GetMapApp().m_pImages;
    CRect2D rect;
    if (images && images->HasVisibleImages() && images->GetVisibleExtents(rect))
        ZoomToBox(CBoundingBox(rect.GetMinX(), rect.GetMaxX(), rect.GetMinY(), rect.GetMaxY()));
}

void CMapControl::ZoomToImage(const IMapImage* image)
{
    CBoundingBox box;
    // Works only on the map control that the basemap currently draws into; on other ones the call
    // does nothing.
    if (m_pBasemap && m_pBasemap->IsDrawTarget(this) && image && image->GetMapRect(box))
        ZoomToBox(box);
}

void CMapControl::ZoomToLayer(const IMapLayer* layer)
{
    CBoundingBox box;
    if (m_pBasemap && m_pBasemap->IsDrawTarget(this) && layer && layer->IsLoaded() && layer->GetExtents(box))
        ZoomToBox(box);
}

void CMapControl::ZoomToActiveLayer()
{
    // The images serve as a fallback when there is no active layer. An active layer that is not
    // loaded does not lead there: ZoomToLayer then simply leaves the view alone.
    IMapLayer* active = m_pBasemap && m_pBasemap->IsDrawTarget(this) ? m_pBasemap->GetActiveLayer() : nullptr;
    if (active)
        ZoomToLayer(active);
    else
        ZoomToImages();
}

void CMapControl::ZoomToSavedView()
{
    const CMapApp& app = GetMapApp();
    // The current view is passed along to the dialog. It can be an invalid box if GetExtents had
    // nothing to report.
    CBoundingBox current;
    GetExtents(current);
    CBoundingBox chosen;
    const bool chose =
        app.chooseSavedView ? app.chooseSavedView(current, chosen) : ChooseSavedView(current, chosen);
    if (!chose || !chosen.IsValid())
        return;
    double x1, y1, x2, y2;
    if (ToGrid(chosen.MinY(), chosen.MinX(), x1, y1) && ToGrid(chosen.MaxY(), chosen.MaxX(), x2, y2))
        m_transformer.ZoomToFit(m_rcClient, x1, x2, y2, y1);
    Commit();
}

void CMapControl::CompareImageProjection(const IMapImage* image)
{
    CMapApp& app = GetMapApp();
    CMapProjection projection;
    // Both refusals come before the coordinate system is changed, so an image without projection
    // data leaves the map exactly as it was.
    auto refuse = [&app]()
    {
        const CString text = LoadResString(IDS_MAP_NO_IMAGE_PROJECTION);
        if (app.showMessage)
            app.showMessage(text, MB_ICONSTOP);
        else
            FoundationServices().ShowMessage(text, MB_ICONSTOP);
    };
    if (!image || !image->GetProjectionInfo(projection))
    {
        refuse();
        return;
    }
    const double x1 = m_transformer.GetMinWorldX(), x2 = m_transformer.GetMaxWorldX();
    const double y1 = m_transformer.GetMinWorldY(), y2 = m_transformer.GetMaxWorldY();
    CAffine affine;
    if (!image->GetImageToMapAffine(affine))
    {
        refuse();
        return;
    }
    // The coordinate system is the program's: it sets it and the conversions follow.
    if (!app.setCoordSys)
        throw std::logic_error("CMapApp::setCoordSys is not set");
    app.setCoordSys(projection.GetMethod(), projection.GetCoordSys(), projection.GetHDatum(),
                    projection.GetAux());
    // The stored views are in coordinates of the former system, so going back to one of them would
    // show a wrong place.
    ResetZoomHistory();
    // The image gives its affine from image to map, while the transformer goes from map to device,
    // hence the reversal.
    affine.Reverse();
    m_transformer.SetTransformation(m_rcClient, affine);
    m_transformer.ZoomToFit(m_rcClient, x1, x2, y1, y2);
    SetRedrawLevel(0);
    m_bZoomedToAll = false;
    // Every position still holds coordinates of the old system. They are invalidated first, then
    // the drawing entries are projected again, and the data extents are computed last, because
    // they have to come from the new coordinates.
    CGeoPosition::InvalidateAllProjections();
    // The segment boxes hold the old projection's coordinates.
    FreeDrawCache();
    ReprojectDrawEntries();
    RecomputeDataExtents();
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Zoom to everything and to a feature

bool CMapControl::IsPointValidForZone(double x, double y, bool isGrid)
{
    // Only one combination of zone settings is checked; with any other the point counts as valid.
    // Validity simply means that the conversion succeeds. With isGrid the values are map
    // coordinates, otherwise degrees with the longitude in x and the latitude in y.
    const CMapApp& app = GetMapApp();
    if (!(app.Settings().m_ZoneMethod == 0 && app.Settings().m_ZoneHDatumNAD == 0 &&
          app.Settings().m_ZoneSysNAD == 3))
        return true;
    double a, b;
    if (isGrid)
        return ToGeographic(x, y, a, b);
    const double rad = std::numbers::pi / 180.0;
    return ToGrid(y * rad, x * rad, a, b);
}

void CMapControl::ZoomToAll()
{
    CMapApp& app = GetMapApp();
    // The limits start inside out, so that the first source joined sets all four of them.
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    auto join = [&](double x1, double x2, double y1, double y2)
    {
        minX = std::min(minX, std::min(x1, x2));
        maxX = std::max(maxX, std::max(x1, x2));
        minY = std::min(minY, std::min(y1, y2));
        maxY = std::max(maxY, std::max(y1, y2));
    };
    bool found = false;
    const CAffine previous = m_transformer.GetAffine();
    // Hidden logged points are left out as long as m_bFirstZoom is set; once it is cleared they
    // count even when hidden. If they are found and it is not the first zoom, the view is fitted
    // to them and the other sources below are skipped.
    if ((app.Settings().m_ShowUdf || !m_bFirstZoom) && s_nLoggedPoints > 0)
    {
        minX = s_loggedExtents.minX;
        maxX = s_loggedExtents.maxX;
        minY = s_loggedExtents.minY;
        maxY = s_loggedExtents.maxY;
        found = true;
    }
    // Without logged points the view has to come from somewhere else, so the remaining sources are
    // searched as at a first zoom.
    if (!found)
        m_bFirstZoom = true;
    if (m_bFirstZoom)
    {
        if (s_nWaypoints >= 1 && app.Settings().m_ShowWaypoints)
        {
            join(s_waypointExtents.minX, s_waypointExtents.maxX, s_waypointExtents.minY,
                 s_waypointExtents.maxY);
            found = true;
        }
        if (m_bHaveGpsPosition)
        {
            // A single position joins as a box without size. If it stays the only source, the
            // widening further down gives it an area.
            CGeoPosition gps = m_gpsPosition;
            join(gps.GetX(), gps.GetX(), gps.GetY(), gps.GetY());
            found = true;
        }
        if (app.HasLastManualPosition() && app.GetMapMode() == 0)
        {
            // A manual position that cannot be converted is left out; the sources found before
            // it still count.
            if (IsPointValidForZone(app.Settings().m_LastManualX, app.Settings().m_LastManualY, true))
            {
                join(app.Settings().m_LastManualX, app.Settings().m_LastManualX, app.Settings().m_LastManualY,
                     app.Settings().m_LastManualY);
                found = true;
            }
        }
        CRect2D box;
        if (m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, false) &&
            m_pBasemap->GetExtents(box))
        {
            join(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
            found = true;
        }
        if (app.m_pImages && app.m_pImages->HasVisibleImages() && app.m_pImages->GetVisibleExtents(box))
        {
            join(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
            found = true;
        }
        if (CCADLayer* layer = RedliningLayer(); layer && ShowsRedlining() && layer->GetExtents(box))
        {
            join(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
            found = true;
        }
    }
    CRect2D cad;
    if (m_nControlKind == 1 && app.m_pCadStack && app.m_pCadStack->GetExtents(cad))
    {
        // For control kind 1 the drawing's extents replace everything collected so far instead of
        // being joined to it.
        minX = cad.GetMinX();
        maxX = cad.GetMaxX();
        minY = cad.GetMinY();
        maxY = cad.GetMaxY();
        found = true;
    }
    CRect2D track;
    if (app.m_pGpsTrack && app.m_pGpsTrack->IsShown() && !m_bNavDisplay && m_bFirstZoom &&
        app.m_pGpsTrack->GetExtents(track))
        join(track.GetMinX(), track.GetMaxX(), track.GetMinY(), track.GetMaxY());

    if (found)
    {
        // Absurd limits are reduced to the point (0, 0), which is then widened like any other
        // point.
        if (std::fabs(minX) > 1e20 || std::fabs(maxX) > 1e20 || std::fabs(minY) > 1e20 ||
            std::fabs(maxY) > 1e20)
            minX = maxX = minY = maxY = 0.0;
    }
    else
    {
        minX = maxX = minY = maxY = 0.0;
        if (app.Settings().m_ZoneMethod == 0 && app.Settings().m_ZoneHDatumNAD == 0 &&
            app.Settings().m_ZoneSysNAD == 3)
        {
            // With no data at all the map opens on the middle of the zone set. Zones are 6 degrees
            // wide, so zone 17 gives -(3 + 13 * 6) = -81 degrees of longitude; zones 9 and 20 use
            // another offset. The latitude is 61.5 for zones 1 to 9 and 60, and 45 for the others.
            const int z = app.Settings().m_ZoneNAD;
            const double lat = (z >= 1 && z <= 9) || z == 60 ? 61.5 : 45.0;
            const double offset = z == 20 ? 4.5 : (z == 9 ? 2.5 : 3.0);
            const double lon = -(offset + (30 - z) * 6);
            const double rad = std::numbers::pi / 180.0;
            double x = 0.0, y = 0.0;
            // A place that does not convert leaves the point (0, 0).
            if (ToGrid(lat * rad, lon * rad, x, y) && std::isfinite(x) && std::isfinite(y))
            {
                minX = maxX = x;
                minY = maxY = y;
            }
        }
    }
    // A side shorter than 0.1 cannot be fitted. All four limits are moved by 25, so a single point
    // becomes 50 by 50, and the margin of an eighth per side then makes it 62.5 by 62.5.
    if (std::fabs(maxX - minX) < 0.1 || std::fabs(maxY - minY) < 0.1)
    {
        minX -= 25;
        maxX += 25;
        minY -= 25;
        maxY += 25;
    }
    const double w = std::fabs(maxX - minX), h = std::fabs(maxY - minY);
    minX -= w / 8;
    maxX += w / 8;
    minY -= h / 8;
    maxY += h / 8;

    if (m_transformer.IsValid())
    {
        m_transformer.ZoomToFit(m_rcClient, minX, maxX, maxY, minY);
        // A view below the lower limit goes back to the former one, if there was any, and the
        // warning is posted rather than shown, as this may run inside a paint.
        if (m_transformer.GetMaxDimension() < kMinDimension)
        {
            if (previous.IsSet())
                m_transformer.SetTransformation(m_rcClient, previous);
            PostZoomWarning(IDS_MAP_ZOOM_TOO_SMALL);
        }
        if (m_transformer.GetMaxDimension() > kMaxDimension)
        {
            // Cuts just the axes that are too long to 10,000,000 units around the middle: of an
            // area 30,000,000 wide and 4,000,000 high, only the width changes.
            const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
            double x1 = minX, x2 = maxX, y1 = minY, y2 = maxY;
            if (maxX - minX > kMaxDimension)
            {
                x1 = cx - 5000000 - 2;
                x2 = cx + 5000000 - 2;
            }
            if (maxY - minY > kMaxDimension)
            {
                y1 = cy - 5000000 - 2;
                y2 = cy + 5000000 - 2;
            }
            m_transformer.ZoomToFit(m_rcClient, x1, x2, y2, y1);
            PostZoomWarning(IDS_MAP_ZOOM_TOO_LARGE);
        }
    }
    else
        m_transformer.Reset(m_rcClient, minX, maxX, maxY, minY);
    Commit();
    m_bZoomedToAll = true;
}

void CMapControl::GetFullExtents(CRect2D& out)
{
    CMapApp& app = GetMapApp();
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    // Expects each pair in ascending order, unlike the function of the same name in ZoomToAll,
    // which sorts the values itself.
    auto join = [&](double x1, double x2, double y1, double y2)
    {
        minX = std::min(minX, x1);
        maxX = std::max(maxX, x2);
        minY = std::min(minY, y1);
        maxY = std::max(maxY, y2);
    };
    if (app.Settings().m_ShowUdf && s_nLoggedPoints > 0)
        join(s_loggedExtents.minX, s_loggedExtents.maxX, s_loggedExtents.minY, s_loggedExtents.maxY);
    if (s_nWaypoints >= 1 && app.Settings().m_ShowWaypoints)
        join(s_waypointExtents.minX, s_waypointExtents.maxX, s_waypointExtents.minY, s_waypointExtents.maxY);
    CRect2D box;
    if (m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, false) &&
        m_pBasemap->GetExtents(box))
        join(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
    if (app.m_pImages && app.m_pImages->HasVisibleImages() && app.m_pImages->GetVisibleExtents(box))
        join(box.GetMinX(), box.GetMaxX(), box.GetMinY(), box.GetMaxY());
    // An active clip rectangle replaces all the extents collected above.
    if (m_bClipping && !m_clipRect.IsRectEmpty())
    {
        out = m_clipRect;
        return;
    }
    out.Set(minX, maxX, minY, maxY);
}

void CMapControl::ZoomToFeature(const CUdfFeatureRecord* feature)
{
    if (!feature || feature->m_Points.IsEmpty())
        return;
    // The feature's geographic extents (radians).
    double minLat = DBL_MAX, maxLat = -DBL_MAX, minLon = DBL_MAX, maxLon = -DBL_MAX;
    // Takes all points of the feature, without regard to whether they are shown.
    for (POSITION pos = feature->m_Points.GetHeadPosition(); pos;)
    {
        const CUdfPointRecord* p = feature->m_Points.GetNext(pos);
        minLat = std::min(minLat, p->m_dLatitude);
        maxLat = std::max(maxLat, p->m_dLatitude);
        minLon = std::min(minLon, p->m_dLongitude);
        maxLon = std::max(maxLon, p->m_dLongitude);
    }
    // ZoomToFit needs a valid transformer to start from. If the map has not been painted yet, it
    // is first set up on the extents of the logged points.
    if (!m_transformer.IsValid())
    {
        RefreshClientRect();
        m_transformer.Reset(m_rcClient, s_loggedExtents.minX, s_loggedExtents.maxX, s_loggedExtents.maxY,
                            s_loggedExtents.minY);
    }
    double x1, y1, x2, y2;
    if (!ToGrid(minLat, minLon, x1, y1) || !ToGrid(maxLat, maxLon, x2, y2))
        return;
    if (maxLat - minLat > 1e-5 && maxLon - minLon > 1e-5)
    {
        // Leaves a fifth of the size free on each side, so a feature 100 units wide is shown in
        // 140. The corners are sorted, because the conversion to the grid need not keep their
        // order.
        const double dx = 0.2 * std::fabs(x2 - x1), dy = 0.2 * std::fabs(y2 - y1);
        m_transformer.ZoomToFit(m_rcClient, std::min(x1, x2) - dx, std::max(x1, x2) + dx,
                                std::min(y1, y2) - dy, std::max(y1, y2) + dy);
    }
    else
        m_transformer.ZoomToFit(m_rcClient, x1 - 25, x1 + 25, y1 - 25, y1 + 25);
    Commit();
    // The view reached is also noted as the pending extents, so that a later use of those leads
    // back here and not to an older box.
    CBoundingBox now;
    GetExtents(now);
    SetExtents(now);
    m_bZoomedToAll = false;
}

void CMapControl::ZoomToElement(const IMapElement* element, double margin)
{
    CBoundingBox box;
    if (!element || !element->GetExtents(box) || !box.IsValid())
        return;
    if (!m_transformer.IsValid())
    {
        RefreshClientRect();
        m_transformer.Reset(m_rcClient, s_loggedExtents.minX, s_loggedExtents.maxX, s_loggedExtents.maxY,
                            s_loggedExtents.minY);
    }
    if (box.GetHeight() > 1e-7 && box.GetWidth() > 1e-7)
    {
        // The margin is a fraction of the element's size: 0.2 with a width of 50 leaves 10 on each
        // side. The box is used as map coordinates, without conversion.
        const double mx = margin * box.GetWidth(), my = margin * box.GetHeight();
        m_transformer.ZoomToFit(m_rcClient, box.MinX() - mx, box.MaxX() + mx, box.MinY() - my,
                                box.MaxY() + my);
    }
    else
        m_transformer.ZoomToFit(m_rcClient, box.MinX() - 25, box.MinX() + 25, box.MinY() - 25,
                                box.MinY() + 25);
    Commit();
    CBoundingBox now;
    GetExtents(now);
    SetExtents(now);
    m_bZoomedToAll = false;
}

// ---------------------------------------------------------------------------------------------
// Navigation targets and zooms

CPoint2D CMapNavLine::GetStationPoint(int i) const
{
    // Station numbers outside the line are pulled to its first or last station, which lets
    // ZoomToNavPosition ask for k - 1 and k + 1 without checks. The inner max keeps the upper
    // bound from falling below 0, where std::clamp would be undefined.
    const int k = std::clamp(i, 0, std::max(0, m_nStations));
    const double length = m_start.GetDistance(m_end);
    if (length <= 0.0)
        return m_start;
    const double t = k * m_dInterval / length;
    return CPoint2D(m_start.x + t * (m_end.x - m_start.x), m_start.y + t * (m_end.y - m_start.y));
}

CPoint2D CMapNavLine::ProjectPoint(const CPoint2D& p) const
{
    const double dx = m_end.x - m_start.x, dy = m_end.y - m_start.y;
    const double l2 = dx * dx + dy * dy;
    if (l2 <= 0.0)
        return m_start;
    // The foot of the perpendicular from p, on the line extended without end, since t is not
    // limited to 0 to 1. For a line from (0, 0) to (10, 0) and the point (12, 5), t is 1.2 and the
    // foot is (12, 0).
    const double t = ((p.x - m_start.x) * dx + (p.y - m_start.y) * dy) / l2;
    return CPoint2D(m_start.x + t * dx, m_start.y + t * dy);
}

int CMapNavLine::GetStationNumber(const CPoint2D& p) const
{
    // Also true for an interval that is not a number, so the division at the end has a positive
    // divisor.
    if (!(m_dInterval > 0.0))
        return 0;
    const CPoint2D foot = ProjectPoint(p);
    const double dx = m_end.x - m_start.x, dy = m_end.y - m_start.y;
    const double along =
        ((foot.x - m_start.x) * dx + (foot.y - m_start.y) * dy) / std::max(1e-300, std::hypot(dx, dy));
    // Rounds to the nearest station: 60 along the line at an interval of 25 is 2.4, thus 2. Ahead
    // of the start the result is negative, and past the end it may exceed the number of stations;
    // GetStationPoint limits it.
    return static_cast<int>(std::lround(along / m_dInterval));
}

void CMapControl::StopTickTimer()
{
    // The flag lets the navigation setters call this at any time, whether or not the timer runs.
    if (m_bTickTimerRunning)
    {
        m_tickTimer.Stop();
        m_bTickTimerRunning = false;
    }
}

void CMapControl::SetNavTarget(const CGeoPosition& target)
{
    // The flags for a navigation line or route are not reset, so one set earlier stays in force.
    m_navTarget = target;
    m_bNavDisplay = true;
    StopTickTimer();
}

void CMapControl::SetNavLine(const CMapNavLine& line, bool flag)
{
    m_navLine = line;
    m_bNavLineFlag = flag;
    // A line end outside the zone keeps no target (nothing to navigate to on the map).
    if (!CGeoPosition::FromProjected(line.GetEndX(), line.GetEndY(), 0.0, m_navTarget))
        m_navTarget = CGeoPosition();
    m_bNavDisplay = m_bNavLine = true;
    StopTickTimer();
}

void CMapControl::SetNavRoute(IMapNavRoute* route)
{
    // Only the pointer is stored, so the route has to live as long as the zooms to it may be used.
    m_pNavRoute = route;
    m_bNavDisplay = m_bNavRoute = true;
    StopTickTimer();
}

void CMapControl::SetNavLegPositions(const CPoint2D& target, const CPoint2D& second)
{
    // The two positions are converted independently: if one fails it becomes an empty position,
    // and the other is kept.
    if (!CGeoPosition::FromProjected(target.x, target.y, 0.0, m_navTarget))
        m_navTarget = CGeoPosition();
    if (!CGeoPosition::FromProjected(second.x, second.y, 0.0, m_navPosition2))
        m_navPosition2 = CGeoPosition();
    if (IsWindow())
        Invalidate(FALSE);
}

void CMapControl::ZoomNavRect(CRect2D rect)
{
    // Shared by all navigation zooms, which pass their corners in any order. An eighth is added on
    // each side, then a side under 10 is widened evenly to 10: 40 by 4 becomes 50 by 5 and finally
    // 50 by 10. A single point ends up as 10 by 10.
    rect.Normalize();
    double w = rect.GetWidth(), h = rect.GetHeight();
    rect.Set(rect.GetMinX() - w / 8, rect.GetMaxX() + w / 8, rect.GetMinY() - h / 8, rect.GetMaxY() + h / 8);
    w = rect.GetWidth();
    h = rect.GetHeight();
    if (w < 10)
        rect.Set(rect.GetMinX() - (10 - w) / 2, rect.GetMaxX() + (10 - w) / 2, rect.GetMinY(),
                 rect.GetMaxY());
    if (h < 10)
        rect.Set(rect.GetMinX(), rect.GetMaxX(), rect.GetMinY() - (10 - h) / 2,
                 rect.GetMaxY() + (10 - h) / 2);
    m_transformer.ZoomToFit(m_rcClient, rect);
    Commit();
    m_bZoomedToAll = false;
}

void CMapControl::ZoomToNavLine()
{
    if (m_bNavLine)
        ZoomNavRect(
            CRect2D(m_navLine.GetStartX(), m_navLine.GetEndX(), m_navLine.GetStartY(), m_navLine.GetEndY()));
}

void CMapControl::ZoomToNavPosition()
{
    if (!m_bNavLine || !m_bHaveGpsPosition)
        return;
    CGeoPosition gps = m_gpsPosition;
    // Shows the stretch between the stations before and after the nearest one. At the start k is 0
    // and k - 1 is pulled back to 0, leaving the first interval. Beyond the end both fall on the
    // last station, and ZoomNavRect widens that point.
    const int k = m_navLine.GetStationNumber(CPoint2D(gps.GetX(), gps.GetY()));
    const CPoint2D a = m_navLine.GetStationPoint(k - 1), b = m_navLine.GetStationPoint(k + 1);
    ZoomNavRect(CRect2D(a.x, b.x, a.y, b.y));
}

void CMapControl::ZoomToNavLineEnd()
{
    if (!m_bNavLine || !m_bHaveGpsPosition)
        return;
    CGeoPosition gps = m_gpsPosition;
    // Shows what is left of the line, from the point beside the current position to the end. The
    // position itself is not included, so far off the line it can lie outside the view.
    const CPoint2D foot = m_navLine.ProjectPoint(CPoint2D(gps.GetX(), gps.GetY()));
    ZoomNavRect(CRect2D(foot.x, m_navLine.GetEndX(), foot.y, m_navLine.GetEndY()));
}

void CMapControl::ZoomToRoute()
{
    CBoundingBox box;
    if (!m_bNavRoute || !m_pNavRoute || !m_pNavRoute->GetExtents(box))
        return;
    // The current position widens the box if it is known, so that the way to the route is seen
    // too; without it the route alone is shown.
    if (m_bHaveGpsPosition)
    {
        CGeoPosition gps = m_gpsPosition;
        box.Include(gps.GetX(), gps.GetY());
    }
    ZoomNavRect(CRect2D(box.MinX(), box.MaxX(), box.MinY(), box.MaxY()));
}

void CMapControl::ZoomToRouteLeg()
{
    if (!m_bNavRoute || !m_pNavRoute)
        return;
    CGeoPosition target = m_navTarget;
    // Starts as a box without size at the target. With a GPS position it spans the leg still to
    // go; without one it stays a point, which ZoomNavRect shows as 10 by 10 units.
    CRect2D rect(target.GetX(), target.GetX(), target.GetY(), target.GetY());
    if (m_bHaveGpsPosition)
    {
        CGeoPosition gps = m_gpsPosition;
        rect.IncludePoint(gps.GetX(), gps.GetY());
    }
    ZoomNavRect(rect);
}
