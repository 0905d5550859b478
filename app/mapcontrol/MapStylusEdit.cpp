// Stylus editing of the map control: freehand redlining strokes, selecting and editing redlining
// elements, moving and resizing the selected element by its frame (script map mode 1), and moving
// a logged point, a logged feature or a basemap vertex by dragging it (feature editing).
#include "mapcontrol/CMapControl.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"
#include "mapcontrol/CRedliningDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// A pen, brush and raster mode selected for the time of a drawing, clipped to a rectangle.
class CScopedDraw
{
public:
    // The pen, the empty brush and the raster mode go in here and come out in reverse order in the
    // destructor. The clip is cut down to the given rectangle, so nothing drawn during the scope
    // lands outside it.
    CScopedDraw(CDC& dc, CPen& pen, int rop, const CRect& clip) : m_dc(dc)
    {
        m_oldPen = dc.SelectObject(&pen);
        m_oldBrush = dc.SelectStockObject(NULL_BRUSH);
        m_oldRop = dc.SetROP2(rop);
        dc.IntersectClipRect(clip);
    }
    // Takes the pen out of the device context before the CPen itself dies. That holds because
    // callers declare the pen before the scope, so the scope is destroyed first. The clip region
    // is removed altogether rather than set back to an earlier one, so a caller that needs its own
    // clip has to select it again afterwards.
    ~CScopedDraw()
    {
        m_dc.SetROP2(m_oldRop);
        m_dc.SelectObject(m_oldBrush);
        m_dc.SelectObject(m_oldPen);
        m_dc.SelectClipRgn(nullptr);
    }
    // A copy would restore the same device context a second time, with objects that may no longer
    // be current.
    CScopedDraw(const CScopedDraw&) = delete;
    CScopedDraw& operator=(const CScopedDraw&) = delete;

private:
    CDC& m_dc;
    CGdiObject* m_oldPen;
    CGdiObject* m_oldBrush;
    int m_oldRop;
};

// Shape 2 is a rectangle between two opposite corners, and any other value is a circle around
// centre that passes through to. GDI leaves out the right and bottom edge, hence the + 1: corners
// (10, 10) and (4, 15) give Rectangle(4, 10, 11, 16). Both points may lie in any order.
void DrawShape(CDC& dc, int shape, CPoint centre, CPoint to)
{
    if (shape == 2)
        dc.Rectangle(std::min(centre.x, to.x), std::min(centre.y, to.y), std::max(centre.x, to.x) + 1,
                     std::max(centre.y, to.y) + 1);
    else
    {
        // The radius is rounded to whole pixels. An offset of (3, 4) gives 5, and the box then
        // runs from centre - 5 to centre + 6 with the last pixel left out, 11 pixels wide and
        // symmetric about the centre.
        const int r = static_cast<int>(std::hypot(to.x - centre.x, to.y - centre.y) + 0.5);
        dc.Ellipse(centre.x - r, centre.y - r, centre.x + r + 1, centre.y + r + 1);
    }
}
} // namespace

bool CMapControl::HasEditableBasemapSelection() const
{
    return m_pBasemap && m_pBasemap->HasSelectedElement() && m_pBasemap->IsSelectionEditable();
}

// ---------------------------------------------------------------------------------------------
// Redlining strokes

void CMapControl::RedlineMove(CPoint point)
{
    // Positions outside the client area are skipped without ending the stroke. The next one inside
    // is joined to the last point that was kept.
    if (!m_rcClient.PtInRect(point) || !IsWindow())
        return;
    CMapApp& app = GetMapApp();
    SetCapture();
    // The count is taken before this point is added, so 0 means that the stroke has no earlier
    // point and there is nothing to connect to or to erase.
    const int n = m_rubberBand.m_Polyline.GetNumPoints();
    const CPoint2D w = m_transformer.DeviceToWorld(point);
    CClientDC screen(this);
    if (m_nRedlineShape == 0 || m_nRedlineShape == 3)
    {
        // Thins out the freehand stroke: a point less than 2 pixels from the last kept one on both
        // axes is dropped. After (100, 100), the point (101, 101) is dropped and (102, 100) is
        // kept. Since m_ptStylusDown stays at the last kept point, slow movement still adds up to
        // a new point.
        if (n > 0 && std::abs(point.x - m_ptStylusDown.x) < 2 && std::abs(point.y - m_ptStylusDown.y) < 2)
            return;
        m_rubberBand.AddPoint(w);
        if (n > 0)
        {
            // The stroke goes into the picture too, which a pass of the images may still own (a
            // stroke started right after a zoom onto a large image): that pass is cancelled, and
            // the view is drawn whole, with its images and the new redlining, when the stroke ends.
            if (HasOffscreen() && TakePictureFromImagePass())
                m_bStrokeCancelledImages = true;
            CPen pen(PS_SOLID, app.Settings().m_RedliningWidth, app.Settings().m_RedliningColor);
            // Each segment is drawn on the screen and, where there is one, into the offscreen
            // picture, so that a later paint from that picture still shows the stroke. Without an
            // offscreen picture the second entry is null and is skipped.
            for (CDC* dc : {static_cast<CDC*>(&screen), HasOffscreen() ? &m_dcMem : nullptr})
            {
                if (!dc)
                    continue;
                CScopedDraw scope(*dc, pen, R2_COPYPEN, m_rcClient);
                dc->MoveTo(m_ptStylusDown);
                dc->LineTo(point);
            }
        }
        // This also runs for the first point, which draws nothing itself but becomes the start of
        // the first segment.
        m_ptStylusDown = point;
        return;
    }
    // Circle and rectangle: an inverted outline that follows the stylus.
    CPen pen(PS_SOLID, app.Settings().m_RedliningWidth, app.Settings().m_RedliningColor ^ 0xFFFFFF);
    CScopedDraw scope(screen, pen, R2_XORPEN, m_rcClient);
    // Erases the outline of the previous move. It must be drawn with exactly the same two points
    // as before, so m_ptStylusDown may not change until this is done.
    if (n > 0)
        DrawShape(screen, m_nRedlineShape, m_ptStylus, m_ptStylusDown);
    // A circle or rectangle needs just its first and its latest point, so the second point is
    // overwritten at each move instead of letting the polyline grow.
    if (n >= 2)
        m_rubberBand.m_Polyline.SetPointAt(1, w);
    else
        m_rubberBand.AddPoint(w);
    DrawShape(screen, m_nRedlineShape, m_ptStylus, point);
    m_ptStylusDown = point;
}

// Makes the offscreen picture free for drawing by cancelling an image pass that still draws into
// it. Returns true only if a pass was cancelled, in which case the caller has to see to a full
// redraw, because the images in the picture are incomplete.
bool CMapControl::TakePictureFromImagePass()
{
    IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    if (!raster)
        return false;
    // Asked before the cancellation, since afterwards the thread would no longer report the pass
    // and the caller would not learn that images are missing.
    const bool cancelled = raster->IsDrawingInto(&m_dcMem);
    if (cancelled)
    {
        raster->CancelTarget(&m_dcMem);
        // The paint that asked for the pass waited for its composition, which will not come now.
        m_nRasterPass = 0;
        m_bInPaint = false;
    }
    raster->CheckTargetFree(&m_dcMem);
    return cancelled;
}

// Ends a stroke. With fewer than two points it counts as a tap and posts command 32981 instead of
// creating an element. Otherwise the points are generalized first and then turned into an element
// of the current shape.
void CMapControl::RedlineUp(CPoint point)
{
    ReleaseCapture();
    if (m_rubberBand.m_Polyline.GetNumPoints() < 2)
        PostCommand(32981);
    else
    {
        // The tolerance handed to Generalize is the width of one screen pixel in world units,
        // measured between two neighbouring device points. It therefore follows the zoom: the
        // further the map is zoomed out, the coarser the stored line may become.
        const CPoint2D a = m_transformer.DeviceToWorld(point);
        const CPoint2D b = m_transformer.DeviceToWorld(point.x + 1, point.y + 1);
        m_rubberBand.m_Polyline.Generalize(std::abs(b.x - a.x));
        CreateRedlineElement();
    }
    // Cleared only now, because CreateRedlineElement reads its points from here. The next stroke
    // relies on the empty polyline to recognise its first point.
    m_rubberBand.m_Polyline.Clear();
    // A cancelled pass left the picture without its images, so the entire view is drawn again,
    // including the element just added. The flag is set by any segment of the stroke and reset
    // here, once per stroke.
    if (m_bStrokeCancelledImages)
    {
        m_bStrokeCancelledImages = false;
        SetRedrawLevel(0);
        m_bViewChanged = true;
        InvalidateView();
    }
}

// Creates the control's own layer at the first call. From then on RedliningLayer returns this
// layer, ShowsRedlining is true whatever the setting says, and SelectCadAt selects nothing more.
// Calling this just to look at the layer therefore changes how the control behaves.
CCADLayer& CMapControl::ToolLayer()
{
    if (!m_pToolLayer)
        m_pToolLayer = std::make_unique<CCADLayer>();
    return *m_pToolLayer;
}

// The tool layer belongs to this control and takes precedence over the program's redlining layer,
// which is merely borrowed. The result can be null when neither exists, so callers have to check
// it.
CCADLayer* CMapControl::RedliningLayer() const
{
    return m_pToolLayer ? m_pToolLayer.get() : GetMapApp().m_pRedlineLayer;
}

bool CMapControl::ShowsRedlining() const
{
    return m_pToolLayer || GetMapApp().Settings().m_ShowCad;
}

// Turns the points of m_rubberBand into an element on the current layer. The rubber band has to be
// filled still, and its coordinates are world coordinates. Without a layer, a point or a free id,
// nothing is added.
void CMapControl::CreateRedlineElement()
{
    CMapApp& app = GetMapApp();
    CCADLayer* layer = RedliningLayer();
    m_rubberBand.SetFgColor(app.Settings().m_RedliningColor);
    m_rubberBand.SetLineWidth(app.Settings().m_RedliningWidth);
    const CPolyline& band = m_rubberBand.m_Polyline;
    if (!layer || band.GetNumPoints() < 1)
        return;
    // A negative id means that the layer has none to give, and this has to be checked before the
    // cast to uint16_t in add, which would turn it into a large valid-looking number.
    const int id = layer->GetNextID();
    if (id < 0)
        return;
    // Gives the element the current colour and width before it enters the layer. Nothing here
    // deletes the element after Add; the pointer is handed back because shape 3 still has to draw
    // it.
    auto add = [&](CCADElement* element)
    {
        element->SetFgColor(app.Settings().m_RedliningColor);
        element->SetLineWidth(app.Settings().m_RedliningWidth);
        layer->Add(static_cast<uint16_t>(id), element, true);
        return element;
    };
    const CPoint2D first = band.GetPoint(0);
    const CPoint2D last = band.GetPoint(band.GetNumPoints() - 1);
    switch (m_nRedlineShape)
    {
    case 0:
        // The segments of a freehand line were drawn while the stylus moved, so no redraw is asked
        // for, unlike for the circle and the rectangle, where the screen shows just the inverted
        // outline.
        add(m_rubberBand.Copy());
        break;
    case 1:
        // The first point is the centre and the distance to the last one is the radius: (0, 0) and
        // (3, 4) give a radius of 5.
        add(new CCADCircle(first.x, first.y, first.GetDistance(last)));
        Redraw();
        break;
    case 2:
        // The rectangle takes its lowest x and y and its size, so the stroke may run in any
        // direction: (10, 20) to (4, 25) becomes corner (4, 20), width 6 and height 5.
        add(new CCADRect(std::min(first.x, last.x), std::min(first.y, last.y), std::abs(last.x - first.x),
                         std::abs(last.y - first.y)));
        Redraw();
        break;
    case 3:
    {
        // The polygon must be closed before it is copied, or the element would lack the side from
        // the last point back to the first. That side was not drawn during the stroke, which is
        // why the element is drawn below.
        m_rubberBand.m_Polyline.ClosePolygon();
        CCADElement* element = add(m_rubberBand.Copy());
        if (IsWindow())
        {
            CClientDC dc(this);
            element->Draw(m_transformer, &dc, false, nullptr, nullptr);
        }
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Redlining selection and editing

void CMapControl::SelectCadAt(const CPoint& point, bool notifyIfSame, int tolerancePixels)
{
    CMapApp& app = GetMapApp();
    // Read before ClearCadSelection wipes it, as it is needed below to tell a second tap on the
    // same mark from a new selection.
    const int previous = GetCadSelection();
    // The tolerance is given in pixels and searched in world units: with a pixel size of 0.5, 10
    // pixels reach 5 units around the point.
    const double tolerance = m_transformer.GetPixelSize() * tolerancePixels;
    ClearCadSelection();
    const CPoint2D w = m_transformer.DeviceToWorld(point);
    // A tool's map shows no redlining marks of the program's to select, and its own drawing is
    // not the user's to edit.
    if (m_pToolLayer)
        return;
    if (!app.m_pRedlineLayer || !app.m_pRedlineLayer->SelectObject(w, tolerance))
        return;
    m_nSelectionIndex = app.m_pRedlineLayer->GetSelection();
    // Hitting the mark that was already selected posts command 32982, provided the caller asked
    // for it. The frame editing passes false, so there a repeated tap just keeps the selection.
    if (m_nSelectionIndex == previous && m_nSelectionIndex >= 0 && notifyIfSame)
        PostCommand(32982);
    // A selected mark displaces the selected logged point and the highlighted object. This is
    // reached only on a hit, so a tap that finds no mark leaves those two alone.
    DropSelection();
    m_pHighlighted = nullptr;
}

void CMapControl::EditSelectedCadElement()
{
    CMapApp& app = GetMapApp();
    CCADLayer* selectedLayer = GetSelectedCadLayer();
    CCADElement* element = GetSelectedCadElement();
    if (!selectedLayer || !element)
        return;
    // The dialogs run message loops, in which a script or a timer may delete the mark or open
    // another project: the mark is kept by its layer, id and serial, and looked up again after.
    const bool redlining = selectedLayer == app.m_pRedlineLayer;
    const auto id = static_cast<uint16_t>(selectedLayer->GetSelection());
    const uint32_t serial = selectedLayer->GetSerial(id);
    // Captures plain values instead of pointers, and asks the application for its layers anew at
    // each call. A null result means that the layer or the mark is gone, or that the id now stands
    // for a mark with another serial.
    auto findMark = [redlining, id, serial]() -> CCADElement*
    {
        CMapApp& now = GetMapApp();
        CCADLayer* layer = redlining         ? now.m_pRedlineLayer
                           : now.m_pCadStack ? now.m_pCadStack->GetLegendLayer()
                                             : nullptr;
        return layer ? layer->Lookup(id, serial) : nullptr;
    };
    if (element->GetType() == CAD_TEXT)
    {
        auto* text = static_cast<CCADText*>(element);
        // The dialog works on copies of the text, the flag and the note list. If it is cancelled,
        // the function returns before any of them is written back.
        CString value = text->GetText();
        BYTE flag = text->m_bIconify;
        CStringArray notes;
        if (app.m_pRedlineLayer)
            notes.Copy(app.m_pRedlineLayer->m_NoteTexts);
        if (!(app.editNote ? app.editNote(value, flag, notes) : EditNoteInDialog(value, flag, notes)))
            return;
        if (app.m_pRedlineLayer)
            app.m_pRedlineLayer->m_NoteTexts.Copy(notes);
        // The earlier text pointer may be dangling after the dialog, so it is replaced here and
        // not used before the null check.
        text = static_cast<CCADText*>(findMark());
        if (!text)
        {
            if (app.showMessage)
                app.showMessage(LoadResString(IDS_MAP_MARK_GONE), MB_OK | MB_ICONEXCLAMATION);
            Redraw();
            return;
        }
        const BYTE before = text->m_bIconify;
        text->SetText(value);
        text->m_bIconify = flag != 0 ? 1 : 0;
        if (text->m_bIconify != before || text->m_bIconify)
            Redraw();
        return;
    }
    // Of a block, the dialog edits its last line, polygon, rectangle or ellipse (by its place).
    int part = -1;
    if (element->GetType() == CAD_BLOCK)
    {
        auto* block = static_cast<CCADBlock*>(element);
        // Runs from the last object backwards and stops at the first suitable one. With types 0, 5
        // and then two unsuitable ones, part becomes 1. A null object counts as unsuitable, and a
        // block without any suitable object is not edited at all.
        for (int i = block->GetObjectCount() - 1; i >= 0 && part < 0; --i)
        {
            CCADElement* e = block->GetObject(i);
            const int type = e ? e->GetType() : -1;
            if (type == 0 || type == 1 || type == 2 || type == 5)
                part = i;
        }
        if (part < 0)
            return;
    }
    // The dialog gets this function rather than a pointer, so it can fetch the object again
    // whenever its message loop has run. The type and the object count are checked each time,
    // because the block may have changed and the stored place may no longer exist.
    auto findEdited = [findMark, part]() -> CCADElement*
    {
        CCADElement* mark = findMark();
        if (!mark || part < 0)
            return mark;
        auto* block = mark->GetType() == CAD_BLOCK ? static_cast<CCADBlock*>(mark) : nullptr;
        return block && part < block->GetObjectCount() ? block->GetObject(part) : nullptr;
    };
    // Redraws after an accepted edit, and also after a cancelled one if the mark vanished while
    // the dialog was up, so that it leaves the screen too.
    if (EditCadObjectInDialog(findEdited))
        Redraw();
    else if (!findMark())
        Redraw();
}

// ---------------------------------------------------------------------------------------------
// Frame editing (script map mode 1)

int CMapControl::HitFrame(const CPoint& point, const CRect& frame)
{
    // Returns 2 to 5 for the top left, top right, bottom left and bottom right corner, 1 for the
    // inside and 0 for a miss. Corners come first, so on a small frame they win over moving. They
    // also reach outside: 6 and 7 pixels beyond the corner is a distance of about 9.2 and hits,
    // while 6 and 8 is exactly 10 and misses.
    auto within = [&](int x, int y) { return std::hypot(point.x - x, point.y - y) < 10.0; };
    if (within(frame.left, frame.top))
        return 2;
    if (within(frame.right, frame.top))
        return 3;
    if (within(frame.left, frame.bottom))
        return 4;
    if (within(frame.right, frame.bottom))
        return 5;
    return frame.PtInRect(point) ? 1 : 0;
}

// Works by inverting pixels. With eraseLast the former frame is inverted back as the new one is
// drawn; without it, the frame is inverted once, which shows a hidden frame and hides a visible
// one. Callers therefore have to pass exactly the rectangle that is on the screen.
void CMapControl::DrawDragFrame(const CRect& rect, const CRect& last, bool eraseLast)
{
    if (!IsWindow())
        return;
    CClientDC dc(this);
    CRect now, before;
    now.IntersectRect(rect, m_rcClient);
    before.IntersectRect(last, m_rcClient);
    dc.IntersectClipRect(m_rcClient);
    const SIZE border{4, 4};
    dc.DrawDragRect(now, border, eraseLast ? static_cast<LPCRECT>(before) : nullptr, border);
    dc.SelectClipRgn(nullptr);
}

// Starts a gesture in frame editing. With a mark selected, the press grabs its info tab, a corner
// or the inside of its frame; otherwise it selects anew at the point. m_nFrameHandle keeps the
// result for FrameMove and FrameUp, and stays 0 when no frame was grabbed.
void CMapControl::FramePress(CPoint point)
{
    m_ptStylus = point;
    m_bStylusDown = true;
    m_nFrameHandle = 0;
    CCADLayer* layer = GetSelectedCadLayer();
    CCADElement* element = GetSelectedCadElement();
    if (!layer || !element)
    {
        SelectCadAt(point, false, 10);
        Redraw();
        m_bDragging = true;
        return;
    }
    // The info tab is tested before the frame, and a hit posts command 33291 without starting a
    // drag: m_bDragging is not set on this path.
    if (element->IsPointInInfoTab(m_transformer, point))
    {
        PostCommand(33291);
        return;
    }
    CRect2D extents;
    if (element->GetExtents(extents))
    {
        // World y grows upwards and device y downwards, so the top left corner comes from the
        // smallest x and the largest y. The 4 pixels around it give even a horizontal line, whose
        // extents have no height, a frame 8 pixels high that can be grabbed.
        const CPoint a = m_transformer.WorldToDevice(extents.GetMinX(), extents.GetMaxY());
        const CPoint b = m_transformer.WorldToDevice(extents.GetMaxX(), extents.GetMinY());
        CRect frame(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
        frame.InflateRect(4, 4);
        m_nFrameHandle = HitFrame(point, frame);
        if (m_nFrameHandle != 0)
        {
            m_bStylusDown = false;
            // m_rcFrameOrig stays as it was at the press, while m_rcFrame follows the stylus.
            m_rcFrame = m_rcFrameOrig = frame;
            DrawDragFrame(m_rcFrame, m_rcFrame, false);
        }
    }
    // Reached after a press beside the frame and also for an element that has no extents.
    if (m_nFrameHandle == 0)
    {
        SelectCadAt(point, false, 10);
        Redraw();
    }
    m_bDragging = true;
}

void CMapControl::FrameMove(CPoint point)
{
    // A pan in progress comes first, then the zoom window, and only then the grabbed frame.
    if (m_bEditHandleActive)
    {
        DrawPanFrame(point);
        return;
    }
    if (m_nEditTarget == 1)
    {
        TrackZoomWindow(m_ptStylus);
        return;
    }
    if (m_nFrameHandle == 0)
        return;
    // The offset is counted from the press and applied to the original frame at each move, so
    // errors cannot add up. With handle 5, a press at x = 198 and the stylus now at 210, an
    // original right edge of 200 goes to 212.
    const int dx = point.x - m_ptStylus.x, dy = point.y - m_ptStylus.y;
    const CRect last = m_rcFrame;
    m_rcFrame = m_rcFrameOrig;
    switch (m_nFrameHandle)
    {
    case 1:
        m_rcFrame.OffsetRect(dx, dy);
        break;
    case 2:
        m_rcFrame.left += dx, m_rcFrame.top += dy;
        break;
    case 3:
        m_rcFrame.right += dx, m_rcFrame.top += dy;
        break;
    case 4:
        m_rcFrame.left += dx, m_rcFrame.bottom += dy;
        break;
    case 5:
        m_rcFrame.right += dx, m_rcFrame.bottom += dy;
        break;
    default:
        break;
    }
    // A corner dragged past the opposite one would leave a rectangle with negative size. The next
    // move starts from m_rcFrameOrig again, so the swap made here does not mix up which edge the
    // handle moves.
    m_rcFrame.NormalizeRect();
    DrawDragFrame(m_rcFrame, last, true);
}

void CMapControl::FrameUp(CPoint point)
{
    ReleaseCapture();
    if (m_nFrameHandle != 0)
        DrawDragFrame(m_rcFrame, m_rcFrame, false); // takes the inverted frame off the screen
    // The two axis distances are added: 1 pixel along one axis is still a tap, while 1 pixel along
    // both is a drag.
    const bool tapped = std::abs(point.x - m_ptStylus.x) + std::abs(point.y - m_ptStylus.y) < 2;
    // For a drag that grabbed no frame this changes nothing, as ApplyFrameEdit returns at once
    // when the handle is 0.
    if (!tapped)
        ApplyFrameEdit(m_ptStylus, point);
    else if (m_nFrameHandle != 0 && GetSelectedCadLayer() == LegendLayer())
    {
        // A tap on the frame of the selected legend object opens the legend pop-up for it, with
        // the object still selected for Delete Object.
        m_bDragging = false;
        ShowLegendMenu(point);
        return;
    }
    else
    {
        SelectCadAt(point, false, 10);
        Redraw();
        // A tap that selects nothing opens the legend pop-up there.
        if (!GetSelectedCadLayer())
        {
            m_bDragging = false;
            ShowLegendMenu(point);
            return;
        }
    }
    m_bDragging = false;
}

CCADLayer* CMapControl::LegendLayer() const
{
    CMapApp& app = GetMapApp();
    return app.m_pCadStack ? app.m_pCadStack->GetLegendLayer() : nullptr;
}

// Switching the kind ends any frame drag or pan in progress, since a handle left over from one
// kind would be misread by the other. Any value except 1 is stored as 0.
void CMapControl::SetControlKind(int kind)
{
    // The capture is given back only if this window holds it, so that another window's capture is
    // not taken away.
    if (m_bDragging && GetCapture() == this)
        ReleaseCapture();
    m_bDragging = false;
    m_bEditHandleActive = false;
    m_nFrameHandle = 0;
    m_nControlKind = kind == 1 ? 1 : 0;
}

// Applies the finished drag to the selected element in world coordinates. The selection is fetched
// again and may be gone by now, in which case nothing happens. Handle 1 moves by the distance from
// press to release; a corner handle scales about the opposite corner.
void CMapControl::ApplyFrameEdit(const CPoint& press, const CPoint& release)
{
    CCADLayer* layer = GetSelectedCadLayer();
    CCADElement* element = GetSelectedCadElement();
    CRect2D extents;
    if (m_nFrameHandle == 0 || !layer || !element || !element->GetExtents(extents))
        return;
    const CPoint2D p = m_transformer.DeviceToWorld(press);
    const CPoint2D r = m_transformer.DeviceToWorld(release);
    if (m_nFrameHandle == 1)
        element->Move(r.x - p.x, r.y - p.y);
    else
    {
        CPoint2D anchor;
        // The anchor is the corner that stays in place. In world coordinates the top is the
        // largest y, so handle 2, the top left, is anchored at the largest x and the smallest y.
        switch (m_nFrameHandle)
        {
        case 2:
            anchor = CPoint2D(extents.GetMaxX(), extents.GetMinY());
            break;
        case 3:
            anchor = CPoint2D(extents.GetMinX(), extents.GetMinY());
            break;
        case 4:
            anchor = CPoint2D(extents.GetMaxX(), extents.GetMaxY());
            break;
        default:
            anchor = CPoint2D(extents.GetMinX(), extents.GetMaxY());
            break;
        }
        // An axis whose grabbed corner lies within a pixel of the anchor (a frame of no width or
        // height) keeps its size: dividing by that distance would scale by infinity.
        const double pixel = m_transformer.GetPixelSize();
        // The scale is the ratio of the distances from the anchor: with the anchor at 100, the
        // press at 200 and the release at 250 it is 150 / 100 = 1.5. Distances are absolute, so
        // dragging across the anchor does not mirror the element.
        auto factor = [pixel](double released, double pressed, double at)
        {
            const double from = std::abs(pressed - at);
            return from < pixel ? 1.0 : std::abs(released - at) / from;
        };
        element->Resize(anchor, factor(r.x, p.x, anchor.x), factor(r.y, p.y, anchor.y));
    }
    // The element has new extents, and the layer's search tree has to learn of them or later taps
    // would look for it at the old place.
    layer->SearchTreeUpdate(layer->GetSelection());
    Redraw();
}

// ---------------------------------------------------------------------------------------------
// Feature editing (stylus tool 3)

void CMapControl::DrawXorLine(CPoint from, CPoint to)
{
    // The line is inverted, so drawing it again between the same ends removes it. On white the pen
    // leaves a dark grey, 255 ^ 192 = 63 in each channel.
    if (!IsWindow())
        return;
    CClientDC dc(this);
    CPen pen(PS_SOLID, 2, RGB(192, 192, 192));
    CScopedDraw scope(dc, pen, R2_XORPEN, m_rcClient);
    dc.MoveTo(from);
    dc.LineTo(to);
}

void CMapControl::FeatureEditPress(CPoint point)
{
    // Finds the device position of what can be dragged: the selected logged position if there is
    // one, otherwise the selected basemap vertex. m_bAnchorIsLogged remembers which of them it
    // was, and FeatureEditUp moves accordingly.
    CPoint2D anchor;
    bool have = false;
    if (m_pSelection)
    {
        m_bAnchorIsLogged = true;
        // The projection is done on a copy, so the selection itself is not altered. If it fails
        // there is no anchor.
        CGeoPosition copy(*m_pSelection);
        if (copy.Project())
        {
            anchor = CPoint2D(copy.GetX(), copy.GetY());
            have = true;
        }
    }
    else
    {
        m_bAnchorIsLogged = false;
        have = m_pBasemap && m_pBasemap->GetSelectedPointPosition(anchor);
    }
    // Without an anchor both points go far off the screen, so the distance test below fails for a
    // press on the map. Equal points also mean that no rubber line is drawn at present, which
    // FeatureEditMove and FeatureEditUp test.
    m_ptStylus2 = m_ptStylus3 = have ? m_transformer.WorldToDevice(anchor) : CPoint(-10000, -10000);
    m_bStylusDown = true;
    // Here m_bStylusDown = false means that the anchor was grabbed, so the drag moves it, and true
    // means that the drag pans the map. The anchor is grabbed within 11 pixels on each axis.
    if ((HasEditableBasemapSelection() || m_pSelection) && std::abs(point.x - m_ptStylus2.x) < 12 &&
        std::abs(point.y - m_ptStylus2.y) < 12)
        m_bStylusDown = false;
}

void CMapControl::FeatureEditMove(CPoint point)
{
    if (!m_bStylusDown && (HasEditableBasemapSelection() || m_pSelection))
    {
        SetCapture();
        // Erases the former rubber line, if there is one, before drawing the line to the new
        // point. m_ptStylus3 keeps the end that is on the screen.
        if (m_ptStylus3 != m_ptStylus2)
            DrawXorLine(m_ptStylus2, m_ptStylus3);
        DrawXorLine(m_ptStylus2, point);
        m_ptStylus3 = point;
        return;
    }
    if (!m_bStylusDown)
        return;
    // The first move only takes the capture and marks the pan as started; the picture is shifted
    // from the second move on.
    if (!m_bEditHandleActive && !m_bPanCaptured)
    {
        SetCapture();
        m_bPanCaptured = true;
        m_bEditHandleActive = true;
        return;
    }
    DrawPanFrame(point);
}

void CMapControl::FeatureEditUp(CPoint point)
{
    const int a = std::abs(point.x - m_ptStylus.x), b = std::abs(point.y - m_ptStylus.y);
    // A pan counts from 6 pixels on either axis. Shorter ones fall through and are treated below
    // by where the stylus was released.
    if (m_bStylusDown && (a >= 6 || b >= 6) && m_bEditHandleActive)
    {
        EndPan(point);
        m_bStylusDown = false;
        return;
    }
    m_bEditHandleActive = false;
    m_bPanCaptured = false;
    ReleaseCapture();
    // The rubber line has to go before anything is repainted or posted, and the equal points then
    // say that none is left.
    if (m_ptStylus3 != m_ptStylus2)
    {
        DrawXorLine(m_ptStylus2, m_ptStylus3);
        m_ptStylus3 = m_ptStylus2;
    }
    const CDrawPosition* hit = FindNearestPosition(point, m_pSelection);
    // A release on the selected position posts command 33127 and moves nothing. This is tested
    // before the distance of the drag is looked at.
    if (hit && IsSelected(hit))
    {
        PostCommand(33127);
        InvalidateView();
        m_bStylusDown = false;
        return;
    }
    const bool moved = a >= 5 || b >= 5;
    CPoint2D vertex;
    // Tells whether the press, not the release, was within 4 pixels of the selected basemap
    // vertex. The lambda runs only after GetSelectedPointPosition has filled vertex, thanks to the
    // order of the && operands.
    const bool onVertex = m_pBasemap && m_pBasemap->GetSelectedPointPosition(vertex) &&
                          [&]
    {
        const CPoint v = m_transformer.WorldToDevice(vertex);
        return std::abs(m_ptStylus.x - v.x) < 5 && std::abs(m_ptStylus.y - v.y) < 5;
    }();
    if (!moved)
    {
        if (onVertex && m_pBasemap->HasSelectedElement())
        {
            PostCommand(33127);
            InvalidateView();
        }
        else if (hit && !IsSelected(hit))
        {
            // Selecting a logged position clears the basemap selection, so that the next press
            // finds one anchor and not two.
            SetSelection(hit->ToGeoPosition());
            if (m_pBasemap)
                m_pBasemap->ClearSelection();
            InvalidateView();
        }
        else if (!onVertex)
        {
            if (m_pBasemap && m_pBasemap->SelectAt(point, m_transformer))
            {
                CPoint2D first;
                if (m_pBasemap->GetSelectedElementFirstVertex(first))
                {
                    const CPoint v = m_transformer.WorldToDevice(first);
                    if (std::abs(v.x - point.x) < 101 || std::abs(v.y - point.y) < 101)
                        DropSelection();
                    else
                        m_pBasemap->ClearSelection();
                }
            }
            InvalidateView();
        }
        m_bStylusDown = false;
        return;
    }
    // Past the tap cases, this is a real drag. What moves was settled at the press by
    // m_bAnchorIsLogged; the logged selection is tested again, as it may have gone since. The
    // setting m_EditMovesVertex chooses between the single vertex and the whole element or
    // feature.
    if (m_bAnchorIsLogged && m_pSelection)
        RelocateSelectedLogged(m_ptStylus, point);
    else if (!m_bAnchorIsLogged && m_pBasemap)
    {
        const CPoint2D to = m_transformer.DeviceToWorld(point);
        if (GetMapApp().Settings().m_EditMovesVertex)
            m_pBasemap->MoveSelectedPoint(to);
        else
            m_pBasemap->MoveSelectedElement(to);
    }
    SetRedrawLevel(0);
    m_bViewChanged = true;
    InvalidateView();
    m_bStylusDown = false;
}

void CMapControl::RelocateSelectedLogged(CPoint press, CPoint release)
{
    // Moves the selected logged point, or its whole feature, by the dragged distance. The
    // selection refers to the record as const, hence the cast. A deleted point or a missing
    // relocatePoint function ends the move before anything is touched.
    CMapApp& app = GetMapApp();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    auto* point = const_cast<CUdfPointRecord*>(m_pSelection->m_pPointRecord);
    if (!doc || !point || point->IsDeleted() || !app.relocatePoint)
        return;
    // The feature of the drawing entry is preferred, and the document is searched only if there is
    // no entry. The result may be null: a single vertex can move without it, a whole feature
    // cannot.
    CFeatureDrawEntry* entry = FindDrawEntry(point->GetFeatureId());
    CUdfFeatureRecord* feature = entry ? entry->m_pFeature : doc->FindFeatureOfPoint(point);
    const CPoint2D from = m_transformer.DeviceToWorld(press);
    const CPoint2D to = m_transformer.DeviceToWorld(release);
    double lat0, lon0, h0, lat1, lon1, h1;
    // Both ends are converted before anything moves, so a drag to a place that has no geographic
    // position leaves the point where it is.
    if (!FoundationServices().GridToLatLon(from.x, from.y, point->m_dHeight, lat0, lon0, h0) ||
        !FoundationServices().GridToLatLon(to.x, to.y, point->m_dHeight, lat1, lon1, h1))
        return;
    if (app.Settings().m_EditMovesVertex)
    {
        MoveLoggedVertex(*doc, point, feature, lat1, lon1, point->m_dHeight);
        return;
    }
    if (!feature)
        return;
    // Each relocated point raises the feature's change hints; rebuilding the shared drawing entry
    // at every one of them would make the move quadratic in the feature's points. The entry is
    // rebuilt once, by one pair of hints, after the last point (not for a feature a listener
    // deleted meanwhile).
    s_pMovingFeature = feature;
    s_bMovingFeatureChanged = false;
    // The shift is a difference in latitude and longitude, and the same one is applied to each
    // point. The height stays, so its offset is 0.
    MoveLoggedFeature(*doc, feature, lat1 - lat0, lon1 - lon0, 0.0);
    // Ended before the two hints go out, so that they are no longer taken for part of the running
    // move and the entry does get rebuilt.
    s_pMovingFeature = nullptr;
    if (s_bMovingFeatureChanged && !feature->IsDeleted())
    {
        doc->UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        doc->UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    }
    s_bMovingFeatureChanged = false;
}

void CMapControl::MoveLoggedVertex(COrvaFieldDoc& doc, CUdfPointRecord* point, CUdfFeatureRecord* feature,
                                   double lat, double lon, double height)
{
    CMapApp& app = GetMapApp();
    // Taken before the relocation, which overwrites these values in the record.
    const double formerLat = point->m_dLatitude, formerLon = point->m_dLongitude;
    // All the move changes (the relocation makes the point manual, with the move's time).
    const CPointObservation former = CPointObservation::Of(*point);
    // The earlier undo step is given up even if the move then fails.
    doc.ClearUndo();
    // The undo record names the vertex only once it has moved: a move that could not be written
    // (the relocation said so) leaves nothing to undo.
    if (!app.relocatePoint(point, lat, lon, height) || point->IsDeleted())
        return;
    doc.m_Undo.m_nKind = UNDO_MOVE_VERTEX;
    doc.m_Undo.m_dFormerLat = formerLat;
    doc.m_Undo.m_dFormerLon = formerLon;
    doc.m_Undo.m_Former = {former};
    doc.SetUndoTarget(point, this);
    // A listener told of the move may have deleted the feature.
    if (feature && !feature->IsDeleted() && app.recomputeAutoAttributes)
        app.recomputeAutoAttributes(feature, point);
}

void CMapControl::MoveLoggedFeature(COrvaFieldDoc& doc, CUdfFeatureRecord* feature, double dLat, double dLon,
                                    double dHeight)
{
    // Moves all points of a feature as one step: remember the old observations, shift within a
    // group of writes, then either put everything back or fill in the undo record.
    doc.ClearUndo();
    std::vector<CPointObservation> formers;
    // All points are recorded beforehand, because it is not yet known which of them will really
    // move and their old values are gone afterwards.
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        formers.push_back(CPointObservation::Of(*feature->m_Points.GetNext(p)));
    // The points move one by one and each is told: a resident script's handler may delete the
    // feature, or points of it, meanwhile. Their writes are one group: should one fail (the
    // relocation says so, once), the file is as it was and so are the points.
    CUdfWriteBatch batch(doc.m_UdfFile);
    doc.m_UdfFile.BeginGroup();
    const CPointShift shift =
        ShiftFeaturePoints(feature, nullptr, dLat, dLon, dHeight, GetMapApp().relocatePoint);
    // The group is kept only if no point failed. If it could not be completed, the file holds the
    // old state, and the records in memory are set back to match it.
    if (!doc.m_UdfFile.EndGroup(!shift.failed))
    {
        PutBackObservations(doc, feature, formers, shift.moved);
        return;
    }
    // Without a moved point there is nothing to undo, and a deleted feature must not be referred
    // to by the undo record, which stores its pointer.
    if (shift.moved.empty() || feature->IsDeleted())
        return;
    // Keeps the old observations of the moved points only. If the middle one of points 1, 2 and 3
    // was deleted during the move, the record holds those of 1 and 3, in line with
    // m_MovedPointIds.
    std::erase_if(
        formers, [&shift](const CPointObservation& o)
        { return std::find(shift.moved.begin(), shift.moved.end(), o.pointId) == shift.moved.end(); });
    doc.m_Undo.m_Former = formers;
    doc.m_Undo.m_nKind = UNDO_MOVE_FEATURE;
    doc.m_Undo.m_dLatOffset = dLat;
    doc.m_Undo.m_dLonOffset = dLon;
    doc.m_Undo.m_pFeature = feature;
    doc.m_Undo.m_MovedPointIds = shift.moved;
}
