// The map window: construction, the control list and the readiness rule, the redraw level and the
// display limit, the off-screen picture with its saved background and clipping, the render pass
// and the overlays the control draws itself (measuring line, scale bar, "Menu" button, manual
// position mark).
#include "mapcontrol/CMapControl.h"
#include "foundation/FoundationServices.h"
#include "mapcontrol/CadFactories.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/NumberHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "res/MapControlRes.h"

#include <algorithm>
#include <cmath>

// Maps register in one process-wide list, newest at the front, and IsReady uses that order and the
// existence of their windows to name the one that may draw. Drawing goes into a memory DC with a
// screen-sized bitmap, which must exist before layers are rendered, the background is saved or
// restored, or the basemap is blended in. Redraw requests lower a level, mark the view changed and
// invalidate the window, so the drawing itself follows at the next paint. The overlays draw into
// whatever DC they are given, put back the objects they selected, and some record their rectangle
// in a member. Teardown runs against the order of construction: window, list, shared drawing,
// picture, basemap target.
std::list<CMapControl*> CMapControl::s_mapControls;
std::map<std::uint32_t, CFeatureDrawEntry*> CMapControl::s_drawEntries;
// The values stand in the order min X, max X, max Y, min Y, so the signs +, -, -, + are the empty
// state of SetEmpty, in which each minimum lies above its maximum.
CDataExtents CMapControl::s_loggedExtents = {1.7976931348623157e308, -1.7976931348623157e308,
                                             -1.7976931348623157e308, 1.7976931348623157e308};
CDataExtents CMapControl::s_waypointExtents = {1.7976931348623157e308, -1.7976931348623157e308,
                                               -1.7976931348623157e308, 1.7976931348623157e308};
int CMapControl::s_nLoggedPoints = 0;
int CMapControl::s_nWaypoints = 0;
const CUdfFeatureRecord* CMapControl::s_pMovingFeature = nullptr;
bool CMapControl::s_bMovingFeatureChanged = false;
std::map<const CFeatureDrawEntry*, std::vector<CSegmentBox>*> CMapControl::s_segmentCache;

// One command of the map's own handler (and its update rule).
#define MAP_COMMAND(id) ON_COMMAND_RANGE(id, id, &CMapControl::OnMapCommand)
#define MAP_UPDATE(id) ON_UPDATE_COMMAND_UI_RANGE(id, id, &CMapControl::OnUpdateMapCommand)

// The View menu's Follow GPS Position (33305) shares the zoom bar's Follow button and its update rule.
BEGIN_MESSAGE_MAP(CMapControl, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_WINDOWPOSCHANGED()
ON_WM_DESTROY()
ON_MESSAGE(WM_PRECISE_TIMER, &CMapControl::OnTick)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_INITMENUPOPUP()
MAP_COMMAND(32827) MAP_COMMAND(32794) MAP_COMMAND(32871) MAP_COMMAND(32797) MAP_COMMAND(32798)
MAP_COMMAND(32828) MAP_COMMAND(32974) MAP_COMMAND(32796) MAP_COMMAND(32810) MAP_COMMAND(32872)
MAP_COMMAND(32874) MAP_COMMAND(32886) MAP_COMMAND(32887) MAP_COMMAND(32795) MAP_COMMAND(32842)
MAP_COMMAND(32809) MAP_COMMAND(33305) MAP_COMMAND(32969) MAP_COMMAND(32971) MAP_COMMAND(32972)
MAP_COMMAND(32981) MAP_COMMAND(33127) MAP_COMMAND(32982) MAP_COMMAND(33262) MAP_COMMAND(33290)
MAP_COMMAND(33263) MAP_COMMAND(33265) MAP_COMMAND(33291) MAP_COMMAND(33295) MAP_COMMAND(33264)
MAP_COMMAND(33137) MAP_COMMAND(33123) MAP_COMMAND(33124) MAP_COMMAND(33126) MAP_COMMAND(33130)
MAP_COMMAND(33131) MAP_COMMAND(33132) MAP_COMMAND(33133) MAP_COMMAND(33136) MAP_COMMAND(33125)
MAP_COMMAND(33135) MAP_COMMAND(32973)
MAP_UPDATE(33137) MAP_UPDATE(33123) MAP_UPDATE(33124) MAP_UPDATE(33126) MAP_UPDATE(33130)
MAP_UPDATE(33131) MAP_UPDATE(33132) MAP_UPDATE(33133) MAP_UPDATE(33136) MAP_UPDATE(33135)
ON_COMMAND_RANGE(32849, 32855, &CMapControl::OnMapCommand)
ON_COMMAND_RANGE(33238, 33241, &CMapControl::OnMapCommand)
ON_COMMAND_RANGE(32983, 32988, &CMapControl::OnMapCommand)
MAP_UPDATE(32871) MAP_UPDATE(32797) MAP_UPDATE(32798) MAP_UPDATE(32810) MAP_UPDATE(32794)
MAP_UPDATE(32796) MAP_UPDATE(32842) MAP_UPDATE(32872) MAP_UPDATE(32969) MAP_UPDATE(32809)
MAP_UPDATE(33305)
ON_UPDATE_COMMAND_UI_RANGE(32849, 32855, &CMapControl::OnUpdateMapCommand)
ON_UPDATE_COMMAND_UI_RANGE(33238, 33241, &CMapControl::OnUpdateNothing)
END_MESSAGE_MAP()

namespace
{
void CreateTahoma(CFont& font, int height, int weight)
{
    // A negative height asks GDI for the height of the characters without internal leading; a
    // positive one would mean the whole cell and give smaller text.
    font.CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, L"Tahoma");
}
} // namespace

void CDataExtents::SetEmpty()
{
    minX = minY = 1.7976931348623157e308;
    maxX = maxY = -1.7976931348623157e308;
}

// Each limit has its own test because the first point after SetEmpty must set all four: Include(5,
// 7) turns the empty extents into 5, 5, 7, 7. With an else between minimum and maximum, one side
// would stay at its huge start value. A NaN coordinate fails every comparison and changes nothing.
void CDataExtents::Include(double x, double y)
{
    if (x <= minX)
        minX = x;
    if (x >= maxX)
        maxX = x;
    if (y >= maxY)
        maxY = y;
    if (y <= minY)
        minY = y;
}

// ---------------------------------------------------------------------------------------------
// Construction and the control list

CMapControl::CMapControl()
{
    static bool stringsRegistered = false;
    if (!stringsRegistered)
    {
        // Set before the calls, so that a map constructed during the registration would not start
        // it a second time.
        stringsRegistered = true;
        RegisterMapControlStrings();
        RegisterMapControlDialogs();
        InstallProgramCadDrawing();
    }
    m_pOwnerWnd = this;
    CMapApp& app = GetMapApp();
    const int mode = app.GetMapMode();
    // Map mode 5 starts with stylus tool 2 (redlining) and mode 6 with tool 3 (feature editing);
    // every other mode starts with 0.
    m_nEditTarget = mode == 5 ? 2 : (mode == 6 ? 3 : 0);

    m_nLabelFontHeight = app.Settings().m_FontSize;
    CreateTahoma(m_fontLabel, m_nLabelFontHeight, 400);
    CreateTahoma(m_fontBold, 12, 700);
    m_nSmallFontHeight = 11;
    CreateTahoma(m_fontSmall, 11, 400);

    m_pBasemap = app.m_pBasemap;
    if (m_pBasemap)
    {
        // The draw thread is stopped before the target changes. What the stop returns is kept as
        // the former target, which the destructor sets again.
        m_pPrevBasemapTarget = m_pBasemap->StopDrawThread();
        m_pBasemap->SetDrawTarget(this, true);
    }
    SetRedrawLevel(2);
    m_rcMeasure.SetRectEmpty();
    m_rcScaleBar.SetRectEmpty();
    m_rcNorthArrow.SetRectEmpty();
    m_rcLegend.SetRectEmpty();
    m_rcBanner.SetRectEmpty();
    m_rcMenuButton.SetRectEmpty();

    // Must come before push_front: here the front of the list is still the map that was newest
    // until now, and that is the one to repaint.
    if (!s_mapControls.empty() && s_mapControls.front()->IsWindow())
        s_mapControls.front()->Invalidate(TRUE);
    s_mapControls.push_front(this);

    m_pPenRed = new CPen(PS_SOLID, 1, RGB(255, 0, 0));
    m_pendingExtents.Invalidate();
    ResetZoomHistory();
}

CMapControl::~CMapControl()
{
    // The window goes first, so that its last messages still reach a whole control.
    if (IsWindow())
        DestroyWindow();
    StopTickTimer();
    // This map leaves the list before the document's redraw hint goes out, so that IsReady already
    // picks among the remaining maps when they react to it.
    auto it = std::find(s_mapControls.begin(), s_mapControls.end(), this);
    if (it != s_mapControls.end())
        s_mapControls.erase(it);
    if (COrvaFieldDoc* doc = GetMapApp().GetActiveDoc())
        doc->UpdateAll(HINT_REDRAW, 0);
    // The drawing entries are shared by all maps, so the last map to go frees them.
    if (s_mapControls.empty())
        FreeLoggedDrawing();
    DeleteOffscreen();
    if (m_pBasemap)
    {
        // The basemap's thread has to stop before its target moves back to the window that had it
        // before this map.
        m_pBasemap->StopDrawThread();
        m_pBasemap->SetDrawTarget(m_pPrevBasemapTarget, true);
    }
    // SaveBackground and RestoreBackground select this bitmap out again before they return, so no
    // DC holds it and it can be deleted after the picture's DC is gone.
    delete m_pSavedBitmap;
    m_pSavedBitmap = nullptr;
    delete m_pPenRed;
    m_pPenRed = nullptr;
    ClearSelection();
    ClearSelectedPoints();
}

BOOL CMapControl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, L"", style | WS_CHILD, rect, parent, id);
}

// Finds the first control in the list that has a window and compares it with this one. With A (no
// window yet), B and C in the list, B is ready and C is not; once A gets its window, A takes over.
// A sole control is ready even without a window, and so is each control while none has one.
bool CMapControl::IsReady() const
{
    if (s_mapControls.size() == 1)
        return true;
    if (!s_mapControls.empty() && s_mapControls.front() == this && IsWindow())
        return true;
    for (const CMapControl* control : s_mapControls)
        if (control->IsWindow())
            return control == this;
    return true;
}

// A lower level is the stronger request: 1 takes effect only from 2, so a request for 1 after a
// request for 0 leaves 0 standing. Only 2 raises the level again. Other values are ignored.
void CMapControl::SetRedrawLevel(int level)
{
    if (level == 2)
        m_nRedrawLevel = 2;
    else if (level == 0)
        m_nRedrawLevel = 0;
    else if (level == 1 && m_nRedrawLevel == 2)
        m_nRedrawLevel = 1;
}

// 0 lifts the limit, 1 limits the display and 2 also disables it. Any other value leaves both
// flags alone but still forces the full redraw.
void CMapControl::SetDisplayLimit(int limit)
{
    if (limit == 0)
        m_bDisplayLimited = m_bDisplayDisabled = false;
    else if (limit == 1)
    {
        m_bDisplayLimited = true;
        m_bDisplayDisabled = false;
    }
    else if (limit == 2)
        m_bDisplayLimited = m_bDisplayDisabled = true;
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

// Starting drops the points of the last measurement; StopMeasuring keeps them, so they last until
// the next start or ClearMeasurePoints.
void CMapControl::StartMeasuring()
{
    m_measurePoints.clear();
    m_bMeasuring = true;
}

void CMapControl::ClearMeasurePoints()
{
    m_measurePoints.clear();
}

void CMapControl::StopMeasuring()
{
    m_bMeasuring = false;
}

void CMapControl::RequestRedraw()
{
    // Level and flag are set even without a window, so a request made before the window exists is
    // not lost.
    SetRedrawLevel(0);
    m_bViewChanged = true;
    if (IsWindow())
        Invalidate(FALSE);
}

void CMapControl::RefreshClientRect()
{
    if (!IsWindow())
        return;
    GetClientRect(&m_rcClient);
    // Leaves a border of one pixel: a 240 x 320 window gives (1, 1, 239, 319). BlitPicture's
    // destination corner (1, 1) matches this. Without a window the last rectangle stays.
    m_rcClient.DeflateRect(1, 1);
}

// ---------------------------------------------------------------------------------------------
// The off-screen picture

void CMapControl::CreateOffscreen()
{
    CDC* windowDC = GetDC();
    if (!windowDC)
        return;
    // Each failure from here on undoes what was made before it, because HasOffscreen looks only at
    // the DC handle: a DC left without its bitmap would pass for a usable picture.
    if (!m_dcMem.CreateCompatibleDC(windowDC))
    {
        ReleaseDC(windowDC);
        return;
    }
    // The bitmap gets the size of the screen, not of the window, so a window resized within the
    // screen needs no new one.
    m_nBitmapWidth = windowDC->GetDeviceCaps(HORZRES);
    m_nBitmapHeight = windowDC->GetDeviceCaps(VERTRES);
    // Compatible with the window's DC, not with m_dcMem: a new memory DC holds a monochrome
    // bitmap, and a bitmap made compatible with it would be monochrome too.
    if (!m_bmpOffscreen.CreateCompatibleBitmap(windowDC, m_nBitmapWidth, m_nBitmapHeight))
    {
        m_dcMem.DeleteDC();
        ReleaseDC(windowDC);
        return;
    }
    ReleaseDC(windowDC);
    m_hOldBitmap = m_dcMem.SelectObject(static_cast<HGDIOBJ>(m_bmpOffscreen.GetSafeHandle()));
    if (!m_hOldBitmap)
    {
        m_bmpOffscreen.DeleteObject();
        m_dcMem.DeleteDC();
        return;
    }
    m_dcMem.SetBkColor(0xFFFFFF);
    m_dcMem.SetTextColor(0);
}

void CMapControl::DeleteOffscreen()
{
    // A background-image pass still drawing into the picture ends first.
    if (IMapRasterThread* raster = GetMapApp().m_pRasterThread)
        raster->CancelTarget(&m_dcMem);
    if (!HasOffscreen())
        return;
    // Stock objects replace whatever brush, font and pen are still selected, since GDI does not
    // delete an object while a DC holds it.
    m_dcMem.SelectStockObject(WHITE_BRUSH);
    m_dcMem.SelectStockObject(SYSTEM_FONT);
    m_dcMem.SelectStockObject(WHITE_PEN);
    // The bitmap is selected out in every case: a bitmap still selected into a DC is not freed.
    if (m_hOldBitmap)
        m_dcMem.SelectObject(m_hOldBitmap);
    m_hOldBitmap = nullptr;
    m_bmpOffscreen.DeleteObject();
    m_dcMem.DeleteDC();
}

// Copies the whole picture into a second bitmap, which is reused as long as its size matches and
// made again otherwise. If it cannot be made, none is kept and RestoreBackground does nothing.
void CMapControl::SaveBackground()
{
    if (!HasOffscreen())
        return;
    BITMAP bm{};
    m_bmpOffscreen.GetBitmap(&bm);
    BITMAP saved{};
    if (m_pSavedBitmap && (m_pSavedBitmap->GetBitmap(&saved) == 0 || saved.bmWidth != bm.bmWidth ||
                           saved.bmHeight != bm.bmHeight))
    {
        delete m_pSavedBitmap;
        m_pSavedBitmap = nullptr;
    }
    if (!m_pSavedBitmap)
    {
        m_pSavedBitmap = new CBitmap;
        // m_dcMem has the colour bitmap selected by now, so a bitmap compatible with it has the
        // same colour format.
        if (!m_pSavedBitmap->CreateCompatibleBitmap(&m_dcMem, bm.bmWidth, bm.bmHeight))
        {
            delete m_pSavedBitmap;
            m_pSavedBitmap = nullptr;
            return;
        }
    }
    CDC temp;
    temp.CreateCompatibleDC(&m_dcMem);
    CBitmap* old = temp.SelectObject(m_pSavedBitmap);
    temp.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &m_dcMem, 0, 0, SRCCOPY);
    // A bitmap can be selected into one DC at a time, so it is released here for the next save or
    // restore.
    temp.SelectObject(old);
}

void CMapControl::RestoreBackground()
{
    if (!m_pSavedBitmap || !HasOffscreen())
        return;
    BITMAP bm{};
    m_pSavedBitmap->GetBitmap(&bm);
    CDC temp;
    temp.CreateCompatibleDC(&m_dcMem);
    CBitmap* old = temp.SelectObject(m_pSavedBitmap);
    m_dcMem.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &temp, 0, 0, SRCCOPY);
    temp.SelectObject(old);
    // The basemap is blended in again after the copy. Where the saved background already held the
    // same basemap pixels, the second AND changes nothing.
    if (!m_bDisplayLimited && m_pBasemap && m_pBasemap->IsShownIn(m_bNavDisplay, m_bIntervalLogMap, false))
        BlitBasemap();
}

void CMapControl::BlitBasemap()
{
    if (!m_pBasemap || !HasOffscreen())
        return;
    // SRCAND keeps the darker bits of both pictures: white basemap pixels (0xFFFFFF) leave the
    // map's colour as it is, black ones turn it black. Without a picture for this view nothing is
    // drawn.
    if (CDC* picture = m_pBasemap->GetPicture(m_transformer))
        BlitPicture(m_transformer, &m_dcMem, picture, SRCAND, true);
}

// Saves the DC's clip box and replaces the clip with m_clipRect in device points. Only the
// bounding box is saved, so a clip of another shape comes back as a rectangle. m_bClipping must
// not change between PushClip and its PopClip: both do nothing while it is off, and a change would
// leave the stack out of step.
void CMapControl::PushClip(CDC* dc, const CTransformer& transformer)
{
    if (!m_bClipping || !dc)
        return;
    CRect box;
    dc->GetClipBox(&box);
    m_clipStack.push_back(box);
    const CPoint a = transformer.WorldToDevice(m_clipRect.GetMinX(), m_clipRect.GetMaxY());
    const CPoint b = transformer.WorldToDevice(m_clipRect.GetMaxX(), m_clipRect.GetMinY());
    CRgn region;
    // The corners are sorted because a transformation may swap them: (200, 50) and (10, 150) give
    // the region 10, 50, 200, 150.
    region.CreateRectRgn(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    // The DC takes a copy of the region, so the local one may be destroyed on return.
    dc->SelectClipRgn(&region);
}

void CMapControl::PopClip(CDC* dc)
{
    if (!m_bClipping || !dc)
        return;
    // With nothing saved, the clip is removed altogether.
    if (m_clipStack.empty())
    {
        dc->SelectClipRgn(nullptr);
        return;
    }
    const CRect box = m_clipStack.back();
    m_clipStack.pop_back();
    CRgn region;
    region.CreateRectRgnIndirect(&box);
    dc->SelectClipRgn(&region);
}

void CMapControl::BlitPicture(const CTransformer& transformer, CDC* dst, CDC* src, DWORD rop, bool clip)
{
    if (!dst || !src)
        return;
    const bool pushed = clip && m_bClipping;
    if (pushed)
        PushClip(dst, transformer);
    // Source and destination start at the same pixel, as m_rcClient begins at (1, 1), so the
    // picture is copied without a shift and the window's border pixel stays untouched.
    dst->BitBlt(1, 1, m_rcClient.Width(), m_rcClient.Height(), src, m_rcClient.left, m_rcClient.top, rop);
    if (pushed)
        PopClip(dst);
}

void CMapControl::RenderLayers(bool redrawAll)
{
    if (!HasOffscreen())
        return;
    if (redrawAll)
        RenderLoggedData(&m_dcMem, m_transformer, m_rcClient);
    else
        RenderLoggedDataClipped(&m_dcMem, m_transformer, m_rcClient);
    // Redlining comes last so that it lies over the logged data.
    DrawRedlining(&m_dcMem, m_transformer);
}

// ---------------------------------------------------------------------------------------------
// Overlays drawn by the control itself

void CMapControl::DrawMeasurement(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (!dc)
        return;
    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen dashed(PS_DASH, 1, RGB(0, 0, 0));
    CBrush label(0x80FFFF);
    CPen* kept = dc->GetCurrentPen();
    // The DC's own pen is remembered by its handle. It also draws the markers and label frames,
    // and it must be back in place before the two local pens are destroyed.
    HGDIOBJ keptHandle = kept ? kept->GetSafeHandle() : nullptr;
    CBrush* oldBrush = dc->SelectObject(&label);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    CPoint previous;
    for (size_t i = 0; i < m_measurePoints.size(); ++i)
    {
        const CPoint p = transformer.WorldToDevice(m_measurePoints[i]);
        if (i > 0)
        {
            // A solid white line goes under the dashed black one. The background mode is
            // transparent, so the white shows through the gaps and the line stays visible on dark
            // ground.
            dc->SelectObject(&white);
            dc->MoveTo(previous);
            dc->LineTo(p);
            dc->SelectObject(&dashed);
            dc->MoveTo(previous);
            dc->LineTo(p);
            dc->SelectObject(keptHandle);
            // A segment is labelled when its horizontal and vertical pixel distances add up to at
            // least 30: 18 and 12 are enough, 20 and 9 are not.
            if (std::abs(p.x - previous.x) + std::abs(p.y - previous.y) >= 30)
            {
                const CPoint2D& a = m_measurePoints[i - 1];
                const CPoint2D& b = m_measurePoints[i];
                const CString text = m_nMeasureLabels == 0
                                         ? FormatDistance(GridToMetres(a.GetDistance(b)), 2, false)
                                         : FormatAngle(b.GetAzimuth(a), 2, false);
                const CSize extent = dc->GetTextExtent(text);
                const int cx = (p.x + previous.x) / 2, cy = (p.y + previous.y) / 2;
                // The box is centred on the middle of the segment, with 2 pixels to spare on each
                // side: a 40 x 12 text at (100, 60) gets the box (78, 54, 122, 66).
                CRect box(cx - extent.cx / 2 - 2, cy - extent.cy / 2, cx - extent.cx / 2 + extent.cx + 2,
                          cy - extent.cy / 2 + extent.cy);
                dc->Rectangle(&box);
                dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
            }
        }
        DrawVertexMarker(dc, p.x, p.y, nullptr);
        previous = p;
    }
    // Has to run before the objects are put back, because the totals box uses the label brush,
    // font and text colour selected here.
    DrawMeasureTotals(dc, client);
    dc->SelectObject(keptHandle);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}

// The length follows the points as an open line, while the area takes them as a closed polygon and
// needs at least three. For (0, 0), (10, 0), (10, 10) the length is 20 grid units, without the
// closing side. The area line is left out unless the area is positive.
void CMapControl::DrawMeasureTotals(CDC* dc, const CRect& client)
{
    double total = 0.0;
    for (size_t i = 1; i < m_measurePoints.size(); ++i)
        total += m_measurePoints[i - 1].GetDistance(m_measurePoints[i]);
    const double area = m_measurePoints.size() >= 3
                            ? PolygonArea(m_measurePoints.data(), static_cast<int>(m_measurePoints.size()))
                            : 0.0;
    const CString line1 =
        LoadResString(IDS_MAP_TOTAL_LENGTH) + L" " + FormatDistance(GridToMetres(total), 1, false);
    CString line2;
    if (area > 0)
        line2 = LoadResString(IDS_MAP_AREA) + L" " + FormatArea(GridAreaToSquareMetres(area), 1, false);
    const CSize e1 = dc->GetTextExtent(line1);
    const CSize e2 = line2.IsEmpty() ? CSize(0, 0) : dc->GetTextExtent(line2);
    CRect box;
    box.left = client.left + 4;
    box.right = client.left + std::max(e1.cx, e2.cx) + 8;
    box.bottom = client.bottom - 4;
    // Both line heights plus 4 pixels; an absent second line counts as 0. Each text then gets the
    // box less the height of the other line, so the two do not overlap.
    box.top = box.bottom - (e1.cy + e2.cy + 4);
    dc->Rectangle(&box);
    // DrawScaleBar returns at once while measuring, so the totals box takes over its rectangle.
    m_rcScaleBar = box;
    const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    CRect r1 = box;
    r1.bottom -= e2.cy;
    dc->DrawText(line1, &r1, flags);
    if (!line2.IsEmpty())
    {
        CRect r2 = box;
        r2.top += e1.cy;
        dc->DrawText(line2, &r2, flags);
    }
}

void CMapControl::DrawVertexMarker(CDC* dc, int x, int y, HICON icon)
{
    if (icon && GetMapApp().UdfDisplayOptions().GetIconSymbols())
    {
        dc->DrawIcon(x - 15, y - 15, icon);
        return;
    }
    // GDI leaves out the right and bottom edge, so -4 to +5 gives a circle 9 pixels wide and -1 to
    // +2 a square of 3, both centred on the point.
    dc->Ellipse(x - 4, y - 4, x + 5, y + 5);
    dc->Rectangle(x - 1, y - 1, x + 2, y + 2);
}

// Takes a quarter of the visible width in display units and cuts it down to a round length, so the
// bar never gets longer than that quarter.
void CMapControl::DrawScaleBar(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    if (m_bMeasuring || !dc || !transformer.IsValid())
        return;
    const CPoint2D tl = transformer.DeviceToWorld(client.left, client.top);
    const CPoint2D br = transformer.DeviceToWorld(client.right, client.bottom);
    double length = MetersToDisplayUnits(GridToMetres(std::fabs(br.x - tl.x) / 4.0));
    int decimals = 0;
    // Only the leading step is kept: 3470 becomes 3000, 347 becomes 300, 34.7 becomes 30 and 3.47
    // becomes 3. A length below 1 stays as it is and is shown with two decimals, as truncating
    // would make it 0.
    if (length >= 1000)
        length = std::trunc(length / 1000) * 1000;
    else if (length >= 100)
        length = std::trunc(length / 100) * 100;
    else if (length >= 10)
        length = std::trunc(length / 10) * 10;
    else if (length >= 1)
        length = std::trunc(length);
    else
        decimals = 2;
    // Bar and label both start from the cut length converted back to metres, so the drawn bar
    // agrees with its text.
    const double w = DisplayUnitsToMeters(length);
    const CPoint end = transformer.WorldToDevice(tl.x + MetresToGrid(w), tl.y);
    CRect bar = client;
    bar.OffsetRect(4, -4);
    bar.top = bar.bottom - 8;
    bar.right = bar.left + end.x;
    CBrush brush(0x4080FF);
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(&bar);
    dc->SelectObject(oldBrush);

    const CString text = FormatDistance(w, decimals, false);
    CFont* oldFont = dc->SelectObject(&m_fontLabel);
    const int oldMode = dc->SetBkMode(OPAQUE);
    CRect label(bar.right + 4, 0, client.right, bar.bottom + 1);
    dc->DrawText(text, &label, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP | DT_NOPREFIX);
    const CSize extent = dc->GetTextExtent(text);
    // The recorded rectangle covers the bar and its label together.
    m_rcScaleBar.SetRect(client.left, bar.bottom + 1 - extent.cy, bar.right + extent.cx + 5, client.bottom);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldFont);
}

void CMapControl::DrawMenuButton(CDC* dc)
{
    // Emptied before the early return, so no old rectangle remains while the button is not drawn.
    m_rcMenuButton.SetRectEmpty();
    if (m_bDisplayLimited || !m_bShowMenuButton || !dc)
        return;
    const CString text = LoadResString(IDS_MAP_MENU);
    CFont* oldFont = dc->SelectObject(&m_fontBold);
    CRect r = m_rcClient;
    // DT_CALCRECT draws nothing; it shrinks the rectangle to the size of the text.
    dc->DrawText(text, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // For a client area from 1 to 239 and a text 40 wide, the shift gives 195 to 235 and the
    // inflation 190 to 240. The button thus covers the one-pixel border up to the window's right
    // edge.
    r.OffsetRect(m_rcClient.Width() - r.Width() - 4, 2);
    r.InflateRect(5, 3);
    m_rcMenuButton = r;
    CBrush brush(::GetSysColor(COLOR_MENU));
    CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Rectangle(&r);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(::GetSysColor(COLOR_MENUTEXT));
    dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldFont);
}

// Draws a cross at the last manual position, in map mode 0 and while the display is not limited.
void CMapControl::DrawManualPositionMark(CDC* dc, const CTransformer& transformer)
{
    const CMapApp& app = GetMapApp();
    if (m_bDisplayLimited || !app.HasLastManualPosition() || app.GetMapMode() != 0 || !dc)
        return;
    const CPoint p = transformer.WorldToDevice(app.Settings().m_LastManualX, app.Settings().m_LastManualY);
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    // R2_NOT inverts the pixels below, so the cross shows on any colour and the pen's colour does
    // not matter. Drawing it again at the same place would wipe it out, so each call needs a fresh
    // copy of the map under it.
    const int oldRop = dc->SetROP2(R2_NOT);
    dc->MoveTo(p.x - 8, p.y - 8);
    dc->LineTo(p.x + 8, p.y + 8);
    dc->MoveTo(p.x + 8, p.y - 8);
    dc->LineTo(p.x - 8, p.y + 8);
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
}

void DrawEllipse(CDC* dc, const RECT& rect)
{
    if (dc)
        dc->Ellipse(&rect);
}
