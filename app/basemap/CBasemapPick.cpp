// Basemap picking and selection: the pick grid the drawing pass fills (8 x 8 pixel cells of four
// element keys), the ring search with its preference for areas that contain the tap, cycling
// through the candidates of one cell, the selection, moving the selected vertex or element, and
// drawing the selection with its info box.
#include "basemap/CBasemap.h"

#include "foundation/FoundationServices.h"
#include "basemap/BasemapHost.h"
#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CVectorLayer.h"

#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/NumberHelpers.h"
#include "res/BasemapRes.h"

#include "ui/Wnd.h"

#include <algorithm>
#include <cmath>

// Starts a new pass in the back grid and leaves m_PickGrid readable until CommitPickGrid. It must
// run before AddToPickGrid, which drops its points while the back grid has no cells.
void CBasemap::InitPickGrid(const CRect& rect, const CVectorLayer* activeLayer, bool pickAllLayers)
{
    std::lock_guard<std::mutex> lock(m_PickLock);
    m_PickBack.rect = rect;
    m_PickBack.activeLayer = pickAllLayers ? nullptr : activeLayer;
    m_PickBack.pickAllLayers = pickAllLayers;
    // A rectangle 640 wide gives 641 / 8 + 1 = 81 columns, while its last pixel, 639, falls in
    // column 79: the cell index of an accepted point stays inside the array, also for widths that
    // are no multiple of 8.
    m_PickBack.cols = (rect.right - rect.left + 1) / 8 + 1;
    m_PickBack.rows = (rect.bottom - rect.top + 1) / 8 + 1;
    // Four keys per cell, zeroed because a key of 0 marks a free place.
    m_PickBack.cells.assign(static_cast<size_t>(m_PickBack.cols) * static_cast<size_t>(m_PickBack.rows) * 4u,
                            0u);
    m_PickBackFilled = false;
}

// Publishes the finished pass by swapping the two grids under the lock, so a reader sees one whole
// grid or the other. Without an InitPickGrid since the last commit the back grid has no cells and
// the published grid stays.
void CBasemap::CommitPickGrid()
{
    std::lock_guard<std::mutex> lock(m_PickLock);
    if (m_PickBack.cells.empty())
        return;
    std::swap(m_PickGrid, m_PickBack);
    // A pass that entered nothing leaves nothing to pick, as before any pass.
    m_PickGridValid = m_PickBackFilled;
    // After the swap the back grid holds the older picture; emptied, it takes no more points until
    // the next InitPickGrid.
    m_PickBack.cells.clear();
    m_PickBackFilled = false;
}

// Returns a pointer into the members, so the caller must hold m_PickLock during the call and for
// as long as it uses the result. It takes no lock itself: its callers hold the mutex already, and
// one thread cannot lock a std::mutex twice.
const CBasemap::PickGridCells* CBasemap::ReadablePickGrid() const
{
    // A grid filled for another active layer or pick-all choice names elements of other layers
    // (by number): it is not read, and the tap waits for the pass the change asked for.
    auto current = [this](const PickGridCells& g)
    { return g.pickAllLayers == m_PickAllLayers && (m_PickAllLayers || g.activeLayer == m_ActiveLayer); };
    // The last complete pass's grid; before any pass completed, the one a pass is filling, so a
    // tap while the first picture is drawn picks what has been drawn so far.
    if (m_PickGridValid && !m_PickGrid.cells.empty())
        return current(m_PickGrid) ? &m_PickGrid : nullptr;
    // Reached only while no complete grid is valid: a complete grid made for another setting has
    // already answered null. The filled flag keeps a grid that was just initialised from being
    // read.
    if (m_PickBackFilled && !m_PickBack.cells.empty() && current(m_PickBack))
        return &m_PickBack;
    return nullptr;
}

void CBasemap::FreePickGrid()
{
    std::lock_guard<std::mutex> lock(m_PickLock);
    m_PickGrid = PickGridCells();
    m_PickBack = PickGridCells();
    m_PickGridValid = false;
    m_PickBackFilled = false;
}

// Enters one element's key into the cell of each device point. A cell keeps the first four
// different keys that arrive and drops later ones.
void CBasemap::AddToPickGrid(uint32_t number, const POINT* points, uint32_t count, int layerIndex)
{
    std::lock_guard<std::mutex> lock(m_PickLock);
    if (m_PickBack.cells.empty())
        return;
    // Set once an element is offered, even when none of its points lies inside rect, so such a
    // pass still counts as filled when it is committed.
    m_PickBackFilled = true;
    // The top byte is the layer index, the lower 24 bits the element number: layer 2, element 5
    // gives 0x02000005. The index must fit in 8 bits, and layer 0 with number 0 would equal the
    // key of a free place.
    const uint32_t key = (static_cast<uint32_t>(layerIndex) << 24) | (number & 0xFFFFFFu);
    const CRect& r = m_PickBack.rect;
    for (uint32_t i = 0; i < count; ++i)
    {
        const int x = points[i].x, y = points[i].y;
        if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
            continue;
        // With rect at the origin and 81 columns, the point (19, 10) is in column 2 of row 1: cell
        // 83, whose keys are entries 332 to 335.
        const size_t cell = static_cast<size_t>(((y - r.top) >> 3) * m_PickBack.cols + ((x - r.left) >> 3));
        uint32_t* entries = &m_PickBack.cells[cell * 4];
        for (int k = 0; k < 4; ++k)
        {
            // Neighbouring points of one element share cells; stopping at its own key keeps it
            // from using a second place.
            if (entries[k] == key)
                break;
            if (entries[k] == 0)
            {
                entries[k] = key;
                break;
            }
        }
    }
}

namespace
{
// Points every few pixels along the part of segment a-b that lies inside rect (right and bottom
// edges excluded), appended to out: one in each grid cell the segment crosses.
void SampleSegment(const POINT& a, const POINT& b, const CRect& rect, std::vector<POINT>& out)
{
    // Liang-Barsky clipping against [left, right) x [top, bottom).
    const double x0 = a.x, y0 = a.y, dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    // t0 and t1 bound the visible part as fractions of a-b. For a segment from (-100, 50) to (100,
    // 50) in a 640 x 480 rectangle at the origin, the left edge gives r = -100 / -200 = 0.5, so t0
    // becomes 0.5 while t1 stays 1.
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - rect.left, rect.right - 1 - x0, y0 - rect.top, rect.bottom - 1 - y0};
    for (int i = 0; i < 4; ++i)
    {
        // The segment runs parallel to this edge, so there is nothing to divide by: it lies wholly
        // outside the edge (q below 0) or is not limited by it.
        if (p[i] == 0.0)
        {
            if (q[i] < 0.0)
                return;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
        if (t0 > t1)
            return;
    }
    // Measured in pixels along the longer axis: the 100 visible pixels of the example above give
    // 16 + 1 = 17 steps and 18 points. Steps are shorter than 6 pixels, so no 8-pixel column or
    // row on that axis is jumped over. A segment shrunk to one point yields it twice, which
    // AddToPickGrid absorbs.
    const double length = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
    const int steps = static_cast<int>(length / 6.0) + 1;
    for (int k = 0; k <= steps; ++k)
    {
        const double t = t0 + (t1 - t0) * k / steps;
        out.push_back(
            POINT{static_cast<LONG>(std::lround(x0 + dx * t)), static_cast<LONG>(std::lround(y0 + dy * t))});
    }
}
} // namespace

// Enters the points already drawn first, then, for lines and outlines, samples along their
// segments. It belongs between InitPickGrid and CommitPickGrid.
void CBasemap::AddElementToPickGrid(CBasemapElement* e, const CTransformer& transformer, const POINT* drawn,
                                    uint32_t count, int layerIndex)
{
    AddToPickGrid(e->GetNumber(), drawn, count, layerIndex);
    // A line or an outline is picked where it is drawn, not only near its vertices: zoomed in on a
    // road, its vertices lie off the screen while the road crosses it.
    const int kind = e->GetKind();
    // Kinds are compared by their numeric order, so the order of the BM_KIND values matters here
    // and in PickAt and DrawSelection.
    if (kind < BM_KIND_LINE || kind > BM_KIND_STYLED_MULTIREGION)
        return;
    CRect rect;
    {
        // The lock is held just for copying rect: AddToPickGrid takes the same mutex below, and
        // the sampling does not need it.
        std::lock_guard<std::mutex> lock(m_PickLock);
        if (m_PickBack.cells.empty())
            return;
        rect = m_PickBack.rect;
    }
    const bool closed = kind >= BM_KIND_REGION;
    std::vector<POINT> samples;
    auto outline = [&](const POINT* pts, uint32_t n)
    {
        for (uint32_t i = 0; i + 1 < n; ++i)
            SampleSegment(pts[i], pts[i + 1], rect, samples);
        // The closing segment runs from the last point to the first. With two points it would only
        // retrace the one segment there is.
        if (closed && n > 2)
            SampleSegment(pts[n - 1], pts[0], rect, samples);
    };
    // The parts of a multi-part element are outlined one by one: no segment joins two parts.
    if (auto* parts = dynamic_cast<CBasemapContainer*>(e))
    {
        std::vector<POINT> buffer;
        for (uint32_t i = 0; i < parts->GetPartCount(); ++i)
            if (CBasemapElement* part = parts->GetPart(i))
            {
                const uint32_t n = ElementDevicePoints(part, transformer, buffer);
                outline(buffer.data(), n);
            }
    }
    else
        outline(drawn, count);
    if (!samples.empty())
        AddToPickGrid(e->GetNumber(), samples.data(), static_cast<uint32_t>(samples.size()), layerIndex);
}

// Copies the four keys of the cell under a device point. True means just that the point lies in a
// readable grid: the keys may all be 0. On false, out is left as it was.
bool CBasemap::GetPickCell(int x, int y, uint32_t out[4]) const
{
    std::lock_guard<std::mutex> lock(m_PickLock);
    const PickGridCells* g = ReadablePickGrid();
    if (!g)
        return false;
    const CRect& r = g->rect;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
        return false;
    const size_t cell = static_cast<size_t>(((y - r.top) >> 3) * g->cols + ((x - r.left) >> 3));
    for (int k = 0; k < 4; ++k)
        out[k] = g->cells[cell * 4 + static_cast<size_t>(k)];
    return true;
}

// Calls Draw without a device context to get the element's device points into buffer, and returns
// how many there are. The buffer is enlarged when needed and not shrunk, so one vector can serve
// many elements in turn.
uint32_t CBasemap::ElementDevicePoints(CBasemapElement* e, const CTransformer& transformer,
                                       std::vector<POINT>& buffer)
{
    const uint32_t n = e->GetPointCount();
    // 10 points ask for max(148, 46) = 148 places, 100 points for max(228, 316) = 316; from 57
    // points on the tripled count decides.
    const size_t wanted = n > 20 ? n + 128 : 148;
    // Clipping may add points: three per vertex covers every clipped outline.
    if (buffer.size() < std::max<size_t>(wanted, static_cast<size_t>(n) * 3 + 16))
        buffer.resize(std::max<size_t>(wanted, static_cast<size_t>(n) * 3 + 16));
    return e->Draw(nullptr, &transformer, buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
}

void CBasemap::ClearSelection()
{
    // Read before the reset, since only a selection that existed needs the lists emptied.
    const bool had = m_SelElement != nullptr;
    m_SelElement = nullptr;
    m_SelLayer = nullptr;
    m_PickIndex = 0;
    // Cell entries are multiples of 4, so -1 matches none: the next tap starts a new search
    // instead of cycling through zeroed candidates.
    m_PickCell = -1;
    for (uint32_t& c : m_PickCandidates)
        c = 0;
    // Whatever road cleared it (a deleted element, a layer removed or unloaded, another project's
    // configuration), the lists that showed the selection's record let go of it.
    if (had && !m_bClosing)
        ShowNoAttributes();
}

// A tap in a new cell collects up to six candidates from the grid; a repeated tap in the same cell
// steps to the next one. The element is then looked up, the attribute lists are told, and its
// nearest vertex becomes the selected one.
void CBasemap::PickAt(int x, int y, const CTransformer& transformer)
{
    if (!m_AnyLoaded || !m_AnyShown)
        return;
    uint32_t candidates[6] = {0, 0, 0, 0, 0, 0};
    int32_t entry = -1;
    bool cycle = false;
    bool noGrid = false;
    {
        // The lock covers only the copying of keys. Looking up elements, computing outlines and
        // notifying the lists happen after it is released.
        std::lock_guard<std::mutex> lock(m_PickLock);
        const PickGridCells* g = ReadablePickGrid();
        if (!g)
            noGrid = true;
        else
        {
            const CRect r = g->rect;
            const int col = (x - r.left) >> 3;
            const int row = (y - r.top) >> 3;
            // Index of the cell's first key, compared with that of the previous tap: two taps on
            // different pixels of one 8 x 8 cell count as the same place.
            entry = 4 * (row * g->cols + col);
            if (entry == m_PickCell)
            {
                cycle = true;
            }
            else
            {
                int held = 0;
                // Ring 0 is the tapped cell, ring 1 the eight around it, and so on to ring 39,
                // about 312 pixels away. Nearer rings come first, so the candidates are in rough
                // order of distance, and the search ends once six are held.
                for (int ring = 0; ring < 40 && held < 6; ++ring)
                {
                    for (int dc = -ring; dc <= ring && held < 6; ++dc)
                    {
                        for (int dr = -ring; dr <= ring && held < 6; ++dr)
                        {
                            // Neither offset reaches the ring's edge, so this cell belonged to an
                            // earlier ring.
                            if (std::abs(dc) != ring && std::abs(dr) != ring)
                                continue;
                            const int c = col + dc, rr = row + dr;
                            if (c < 0 || rr < 0 || c >= g->cols || rr >= g->rows)
                                continue;
                            const uint32_t* entries = &g->cells[static_cast<size_t>(4 * (rr * g->cols + c))];
                            for (int k = 0; k < 4 && held < 6; ++k)
                            {
                                // Places are filled from the front, so the first 0 ends the cell.
                                if (entries[k] == 0)
                                    break;
                                if (std::find(candidates, candidates + held, entries[k]) == candidates + held)
                                    candidates[held++] = entries[k];
                            }
                        }
                    }
                }
            }
        }
    }
    if (noGrid)
    {
        m_SelElement = nullptr;
        m_SelLayer = nullptr;
        ShowNoAttributes();
        return;
    }
    // Outside pick-all the index byte is ignored and the active layer is used, which is why
    // ReadablePickGrid refuses a grid made for another active layer.
    auto layerOf = [this](uint32_t key) -> CVectorLayer*
    { return m_PickAllLayers ? GetLayerAt(static_cast<int>(key >> 24)) : m_ActiveLayer; };
    std::vector<POINT> buffer;
    if (!cycle)
    {
        // The increment below turns this into 0, the first candidate.
        m_PickIndex = -1;
        std::copy(candidates, candidates + 6, m_PickCandidates);
        // An area that contains the tap comes first.
        for (int i = 0; i < 6 && m_PickCandidates[i]; ++i)
        {
            CVectorLayer* layer = layerOf(m_PickCandidates[i]);
            CBasemapElement* e = layer ? layer->GetElement(m_PickCandidates[i] & 0xFFFFFFu) : nullptr;
            if (!e || e->GetKind() < BM_KIND_REGION)
                continue;
            const uint32_t n = ElementDevicePoints(e, transformer, buffer);
            if (n >= 3 && PointInPolygonInt(buffer.data(), static_cast<int>(n), x, y))
            {
                // Moves the area to the front and shifts those before it back by one: road, river,
                // area becomes area, road, river. Only the first area found to contain the tap is
                // moved.
                const uint32_t key = m_PickCandidates[i];
                for (int k = i; k > 0; --k)
                    m_PickCandidates[k] = m_PickCandidates[k - 1];
                m_PickCandidates[0] = key;
                break;
            }
        }
    }
    m_PickCell = entry;
    ++m_PickIndex;
    // With three candidates, repeated taps give index 0, 1, 2, 0: the zero key after the last one,
    // or index 6, wraps round. With no candidates, index 0 holds key 0 and nothing is selected.
    if (m_PickIndex >= 6 || m_PickIndex < 0 || m_PickCandidates[m_PickIndex] == 0)
        m_PickIndex = 0;
    const uint32_t key = m_PickCandidates[m_PickIndex];
    CVectorLayer* layer = layerOf(key);
    // Set before ShowSelectedAttributes, which compares it with the active layer. It can be set
    // while m_SelElement is null, so the element tells whether something is selected.
    m_SelLayer = m_PickAllLayers ? layer : m_ActiveLayer;
    CBasemapElement* e = layer && (key & 0xFFFFFFu) ? layer->GetElement(key & 0xFFFFFFu) : nullptr;
    m_SelElement = e;
    if (!e)
    {
        ShowNoAttributes();
        return;
    }
    const bool table = m_ActiveLayer && m_ActiveLayer->m_AttrTable;
    const bool popup = table && m_ActiveLayer->m_ShowPopup;
    // m_LastPick anchors the info box in DrawSelection, so it is set only where a box can have
    // content: the file name under pick-all, the element's measures, or a pop-up layer's
    // attribute.
    if (m_PickAllLayers)
        m_LastPick = CPoint(x, y);
    else if (m_ShowArea || m_ShowLength)
    {
        if (e->HasMeasures() || popup)
            m_LastPick = CPoint(x, y);
    }
    else if (popup)
        m_LastPick = CPoint(x, y);
    // The attribute lists show the new selection's record, or none: never the one picked before.
    // A layer with pop-ups shows the record when its info box is tapped, in the floating dialog
    // and in the docked list alike.
    const bool showNow = table && !m_ActiveLayer->m_ShowPopup;
    // Cleared first, as ShowSelectedAttributes sets it again only when it succeeds.
    m_AttributesAskedFor = nullptr;
    if (m_PickAllLayers || !showNow || !ShowSelectedAttributes(nullptr))
        ShowNoAttributes();
    // The selected vertex is the one whose own position lies nearest to the tap. The drawn points
    // cannot stand for the vertices: drawing drops points within a pixel of the previous one and
    // clipping to the view replaces or adds points, so their indices are not the vertices'.
    int best = -1;
    double bestDistance = 0.0;
    CBasemapVertex v;
    for (uint32_t i = 0; i < e->GetPointCount(); ++i)
    {
        e->GetPoint(i, v);
        double ax = 0.0, ay = 0.0;
        transformer.WorldToDeviceExact(v.m_Point.x, v.m_Point.y, ax, ay);
        const double dx = ax - x, dy = ay - y;
        const double d = std::sqrt(dx * dx + dy * dy);
        // Strictly nearer, so of vertices at the same place, such as a repeated end point of a
        // closed outline, the lowest index wins.
        if (best < 0 || d < bestDistance)
        {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best >= 0)
    {
        m_SelVertexIndex = best;
        e->GetPoint(static_cast<uint32_t>(best), v);
        m_SelVertex = v.m_Point;
    }
}

// A tap on the info box acts on the element already selected; a tap elsewhere picks anew.
void CBasemap::SelectAt(const CPoint& point, const CTransformer& transformer)
{
    if (m_InfoBoxShown && m_InfoBoxRect.PtInRect(point))
    {
        if (m_ZoomOnInfoBox && m_SelElement)
            BasemapHost().ZoomToElement(m_DrawTarget, m_SelElement, 0.5);
        if (!m_PickAllLayers)
        {
            ShowSelectedAttributes(nullptr);
            return;
        }
        // Held in locals because the calls below change the active layer and refresh the panels:
        // SetSelection must receive the element the box belonged to, whatever happens to the
        // members.
        CBasemapElement* element = m_SelElement;
        CVectorLayer* layer = m_SelLayer;
        // The layer has to be active before SetSelection: ShowSelectedAttributes refuses a
        // selection on another layer, and the lists would then be emptied.
        SetActiveLayer(layer, false);
        m_PickAllLayers = false;
        UpdatePanels(true, true, true, true);
        SetSelection(element, layer, 0);
        return;
    }
    PickAt(point.x, point.y, transformer);
}

// Selects a given element and vertex without a tap. A null element answers false and keeps the
// present selection; otherwise the answer is true even if there are no attributes to show.
// vertexIndex must name one of the element's points.
bool CBasemap::SetSelection(CBasemapElement* element, CVectorLayer* layer, int vertexIndex)
{
    if (!element)
        return false;
    m_SelElement = element;
    m_SelLayer = layer;
    m_SelVertexIndex = vertexIndex;
    CBasemapVertex v;
    element->GetPoint(static_cast<uint32_t>(vertexIndex), v);
    m_SelVertex = v.m_Point;
    if (!ShowSelectedAttributes(element))
        ShowNoAttributes();
    return true;
}

// A null layer with this hint makes the attribute list drop an open edit unwritten and empty
// itself.
void CBasemap::ShowNoAttributes()
{
    BasemapHost().UpdateAll(BM_HINT_LAYER_CHANGED, 0);
}

// Loads the record and tells the lists; a null element stands for the current selection. On false
// no hint is sent, so the lists keep what they show unless the caller follows with
// ShowNoAttributes, as PickAt and SetSelection do.
bool CBasemap::ShowSelectedAttributes(CBasemapElement* element)
{
    if (!m_ActiveLayer || !m_ActiveLayer->m_AttrTable || !m_ActiveLayer->m_ShowAttr)
        return false;
    // The active layer's table holds the records of the active layer's elements only: a
    // selection on another layer would show (and let the user edit) the record of the same
    // number there.
    if (m_SelLayer && m_SelLayer != m_ActiveLayer)
        return false;
    CBasemapElement* e = element ? element : m_SelElement;
    if (!e)
        return false;
    // This has to precede the hint: the list reads the table's current record number and values
    // when it is told.
    if (!m_ActiveLayer->m_AttrTable->LoadRecord(e->GetNumber()))
        return false;
    // Shown: the user asked for this element's attributes (picked from a layer that shows them at
    // once, its label touched, or selected by a command).
    m_AttributesAskedFor = e;
    CBasemapHost& host = BasemapHost();
    bool docked = false;
    int h = 0, w = 0;
    host.GetAttrWindow(docked, h, w);
    // The dialog comes before the hint, since CAttributeValueList::OnUpdate ignores hints until
    // its window exists.
    if (!docked && m_FeatureDlg)
        m_FeatureDlg->Show();
    host.UpdateAll(BM_HINT_LAYER_CHANGED, reinterpret_cast<LPARAM>(m_ActiveLayer));
    return true;
}

// The move is reported as it went: false when the layer refused it, with the selection unchanged.
bool CBasemap::MoveSelectedPoint(const CPoint2D& position)
{
    if (!m_SelElement || !m_SelLayer)
        return false;
    if (!m_SelLayer->IsEditable())
    {
        ShowMessageId(IDS_BM_CANNOT_MOVE, 0);
        return false;
    }
    // The layer takes an offset, not a position: a vertex at (100, 200) sent to (103, 198) gives
    // dx = 3 and dy = -2.
    const double dx = position.x - m_SelVertex.x, dy = position.y - m_SelVertex.y;
    const CPoint2D before = m_SelVertex;
    if (!m_SelLayer->MovePoint(m_SelElement->GetNumber(), static_cast<uint32_t>(m_SelVertexIndex), dx, dy))
    {
        m_SelVertex = before;
        return false;
    }
    // Later moves measure their offset from here, so it must follow the vertex.
    m_SelVertex = position;
    return true;
}

bool CBasemap::MoveSelectedElement(const CPoint2D& position)
{
    if (!m_SelElement || !m_SelLayer)
        return false;
    if (!m_SelLayer->IsEditable())
    {
        ShowMessageId(IDS_BM_CANNOT_MOVE, 0);
        return false;
    }
    // The whole element shifts by the offset that takes its selected vertex to position.
    const double dx = position.x - m_SelVertex.x, dy = position.y - m_SelVertex.y;
    if (!m_SelLayer->MoveElement(m_SelElement->GetNumber(), dx, dy))
        return false;
    m_SelVertex = position;
    return true;
}

bool CBasemap::GetSelectedPointPosition(CPoint2D& out) const
{
    const int mode = BasemapHost().GetMapMode();
    if (!m_AnyShown || !m_SelElement || (mode != 1 && mode != 6))
        return false;
    out = m_SelVertex;
    return true;
}

// Only the client rectangle comes from the target's view; drawing uses the caller's transformer.
// Without a target, or when its view cannot be had, nothing is drawn.
void CBasemap::DrawFeatureLabels(CDC* dc, const CTransformer& transformer)
{
    CRect client;
    CTransformer targetView;
    if (m_DrawTarget && BasemapHost().GetTargetView(m_DrawTarget, client, targetView))
        DrawSelection(dc, transformer, client);
}

// Draws the selected element over the map, then its vertices, label and info box. The first three
// returns come before any change to dc; after them, the old objects, text colour and background
// mode have to be put back on the way out.
void CBasemap::DrawSelection(CDC* dc, const CTransformer& transformer, const CRect& client)
{
    const int mode = BasemapHost().GetMapMode();
    if (!dc || !m_AnyShown || !m_SelElement || (!m_ForceFeatureLabels && mode != 1 && mode != 2 && mode != 6))
        return;
    const bool editing = mode == 6;
    CVectorLayer* layer = m_PickAllLayers ? m_SelLayer : m_ActiveLayer;
    if (!layer || (m_DrawTarget && !m_DrawTarget->m_hWnd))
        return;
    CBasemapElement* e = m_SelElement;
    const CPoint2D a = transformer.DeviceToWorld(client.left, client.top);
    const CPoint2D b = transformer.DeviceToWorld(client.right, client.bottom);
    // The corners are sorted because device y grows downwards, so the top of the client can map to
    // the larger world y.
    const CBoundingBox world(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y));
    CBoundingBox box;
    if (e->KeepsExtents() && !e->GetExtents(box).Intersects(world))
        return;
    // The narrow pen goes over the wide one: outside editing, a 6-pixel line in the selection
    // colour gets a 2-pixel white core, which leaves 2 pixels of colour on each side.
    CPen outer(PS_SOLID, editing ? 3 : 6, m_SelectionColor);
    CPen inner(PS_SOLID, editing ? 1 : 2, editing ? RGB(255, 255, 0) : RGB(255, 255, 255));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int kind = e->GetKind();
    uint32_t parameter = 0xFFFFFFFFu;
    const bool unthemedShp = layer->GetFileType() == BM_FILE_SHP && !layer->IsThemeEnabled();
    // A symbol is packed with its style in the upper 16 bits and its size in the lower: style 2,
    // size 12 gives 0x0002000C. Lines and regions keep 0xFFFFFFFF, which becomes 0 below.
    if (kind == BM_KIND_POINT || kind == BM_KIND_MULTIPOINT || kind == BM_KIND_GROUP)
        parameter = (static_cast<uint32_t>(layer->m_SymbolStyle) << 16) + layer->m_SymbolSize;
    else if (kind == BM_KIND_STYLED_POINT)
    {
        // The element's own symbol is used with a theme on, or when the layer does not override
        // symbols. A SHP layer without a theme takes the layer's symbol whatever that setting
        // says.
        if (layer->IsThemeEnabled() || (!unthemedShp && !layer->m_SymbolOverride))
            parameter = (static_cast<uint32_t>(e->GetSymbolCode()) << 16) + e->GetSymbolSize();
        else
            parameter = (static_cast<uint32_t>(layer->m_SymbolStyle) << 16) + layer->m_SymbolSize;
    }
    const uint32_t parts = e->GetPartCount();
    std::vector<uint32_t> partCounts(parts * 2 + 64, 0u);
    // Room for points that clipping adds; a single point still gets 4 * 3 + 128 = 140 places.
    const uint32_t capacity = std::max<uint32_t>(e->GetPointCount(), 4) * 3 + 128;
    std::vector<POINT> buffer(capacity);
    const uint32_t value = parameter == 0xFFFFFFFFu ? 0 : parameter;
    CPen* oldPen = dc->SelectObject(&outer);
    if (kind <= BM_KIND_STYLED_POINT)
    {
        e->Draw(dc, &transformer, buffer.data(), capacity, value);
        dc->SelectObject(&inner);
        e->Draw(dc, &transformer, buffer.data(), capacity, value);
    }
    else
    {
        e->DrawClipped(dc, &transformer, buffer.data(), capacity, value, value, world, false,
                       partCounts.data());
        dc->SelectObject(&inner);
        e->DrawClipped(dc, &transformer, buffer.data(), capacity, value, value, world, true,
                       partCounts.data());
    }
    if (kind >= BM_KIND_LINE)
    {
        const CPoint sel = transformer.WorldToDevice(m_SelVertex);
        if (editing)
        {
            dc->SelectStockObject(BLACK_PEN);
            dc->SelectStockObject(WHITE_BRUSH);
            for (uint32_t i = 0; i < e->GetPointCount(); ++i)
            {
                CBasemapVertex v;
                e->GetPoint(i, v);
                const CPoint p = transformer.WorldToDevice(v.m_Point);
                // Rectangle leaves out the right and bottom edges, so -4 to +5 gives a 9-pixel
                // square centred on the vertex.
                dc->Rectangle(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
            }
            // Drawn after the squares, so that the selected vertex stands out as a white disc with
            // a smaller black one on it.
            dc->Ellipse(sel.x - 7, sel.y - 7, sel.x + 7, sel.y + 7);
            dc->SelectStockObject(BLACK_BRUSH);
            dc->Ellipse(sel.x - 5, sel.y - 5, sel.x + 5, sel.y + 5);
        }
        else
        {
            dc->SelectObject(&outer);
            dc->SelectStockObject(NULL_BRUSH);
            dc->Ellipse(sel.x - 5, sel.y - 5, sel.x + 5, sel.y + 5);
        }
    }
    // outer and inner are destroyed when this function ends, and a pen should not be selected into
    // a dc at that moment.
    dc->SelectObject(oldPen);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    // The label again, in the selection colour.
    if (layer->m_ShowLabel && layer->m_AttrTable)
    {
        CString text;
        if (layer->m_AttrTable->FormatValue(text, e->GetNumber(), layer->m_LabelField))
        {
            text.TrimRight();
            // Without a dc this only refills buffer with device points; when there are none,
            // buffer[0] gives no position for the label.
            const uint32_t n = e->Draw(nullptr, &transformer, buffer.data(), capacity, value);
            if (!text.IsEmpty() && n > 0)
            {
                const COLORREF oldColour = dc->SetTextColor(m_SelectionColor);
                CFont* oldFont = layer->m_LabelFont ? dc->SelectObject(layer->m_LabelFont) : nullptr;
                const CSize size = dc->GetTextExtent(text);
                // A symbol of size 12 puts the text 12 / 2 + 2 = 8 pixels to the right of the
                // first point.
                int left = buffer[0].x + layer->m_SymbolSize / 2 + 2, top = buffer[0].y;
                if (layer->m_LabelCenter && e->KeepsExtents())
                {
                    const CPoint c = transformer.WorldToDevice(e->GetExtents(box).GetCenter());
                    left = c.x - size.cx / 2;
                    top = c.y;
                }
                CRect r(left, top, left + size.cx, top + size.cy);
                // Opaque, so the text covers what was drawn beneath it.
                dc->SetBkMode(OPAQUE);
                dc->DrawText(text, &r, 0x928);
                dc->SetBkMode(TRANSPARENT);
                if (oldFont)
                    dc->SelectObject(oldFont);
                dc->SetTextColor(oldColour);
            }
        }
    }
    // The info box.
    const bool measures = (m_ShowArea || m_ShowLength) && e->HasMeasures();
    CString attrLine;
    bool hasAttrLine = false;
    if (!m_PickAllLayers)
    {
        if (layer->m_ShowPopup && layer->m_AttrTable)
        {
            CString v;
            if (layer->m_AttrTable->FormatValue(v, e->GetNumber(), layer->m_LabelField))
            {
                v.Trim();
                if (!v.IsEmpty())
                {
                    attrLine = v;
                    hasAttrLine = true;
                }
            }
        }
    }
    else
    {
        // Under pick-all the box names the layer's file, since the tap may have hit an element of
        // another layer than the active one.
        attrLine = layer->m_FileName;
        hasAttrLine = true;
    }
    // A box is drawn once per pick: afterwards m_LastPick is (-1, -1), outside a client area that
    // starts at (0, 0), and later passes leave here.
    if ((!measures && !hasAttrLine && !m_PickAllLayers) || !client.PtInRect(m_LastPick))
    {
        dc->SetBkMode(oldMode);
        return;
    }
    // At most one attribute line, one length and one area. The lines are measured one by one for
    // the width, while text holds them joined for DrawText.
    CString lines[3];
    int used = 0;
    CString text = attrLine;
    if (hasAttrLine)
        lines[used++] = attrLine;
    if (m_ShowLength && measures)
    {
        const CString l = FormatDistance(GridToMetres(e->GetLength()), 2, false);
        text += text.IsEmpty() ? l : CString(L"\n") + l;
        lines[used++] = l;
    }
    if (m_ShowArea && measures)
    {
        const CString l = FormatArea(GridAreaToSquareMetres(e->GetArea()), 2, false);
        text += text.IsEmpty() ? l : CString(L"\n") + l;
        lines[used++] = l;
    }
    if (text.IsEmpty() && hasAttrLine)
        text = L"  ";
    CFont* oldFont = m_LabelFont ? dc->SelectObject(m_LabelFont) : nullptr;
    int width = 0;
    int lineHeight = dc->GetTextExtent(CString(L"Ag")).cy;
    int nonEmpty = 0;
    for (int i = 0; i < used; ++i)
    {
        if (lines[i].IsEmpty())
            continue;
        ++nonEmpty;
        width = std::max(width, static_cast<int>(dc->GetTextExtent(lines[i]).cx));
    }
    // An empty attribute line still gets a box one line high.
    if (nonEmpty == 0)
        nonEmpty = 1;
    width += 3;
    const int height = nonEmpty * lineHeight + 1;
    // For a tap at (200, 150), a widest line of 80 and two lines of 16, width is 83 and height 33.
    // Inflating gives (197, 148, 286, 185), and the shift by 3 and -37 gives (200, 111, 289, 148):
    // the box starts at the tap's x and ends just above it.
    CRect r(m_LastPick.x, m_LastPick.y, m_LastPick.x + width, m_LastPick.y + height);
    r.InflateRect(3, 2);
    r.OffsetRect(3, -r.Height());
    // The box is shifted back inside the client area. One wider than the client then sticks out on
    // the left, where its edge is cut to client.left.
    if (r.right > client.right)
        r.OffsetRect(-(r.right - client.right), 0);
    if (r.top < client.top)
        r.OffsetRect(0, client.top - r.top);
    if (r.left < client.left)
        r.left = client.left;
    if (r.top < client.top)
        r.top = client.top;
    CGdiObject* p0 = dc->SelectStockObject(BLACK_PEN);
    CGdiObject* b0 = dc->SelectStockObject(LTGRAY_BRUSH);
    dc->Rectangle(&r);
    // Remembered in device coordinates for SelectAt, which tests a tap against it.
    m_InfoBoxRect = r;
    CRect textRect = r;
    // Matches the inflation by 3 and 2, so the text keeps that margin from the frame.
    textRect.OffsetRect(3, 2);
    const COLORREF oldColour = dc->SetTextColor(m_SelectionColor);
    // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next letter.
    dc->DrawText(text, &textRect, DT_NOPREFIX | DT_EXTERNALLEADING);
    dc->SetTextColor(oldColour);
    if (p0)
        dc->SelectObject(p0);
    if (b0)
        dc->SelectObject(b0);
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    m_LastPick = CPoint(-1, -1);
    m_InfoBoxShown = true;
}
