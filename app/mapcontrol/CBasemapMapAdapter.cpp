/*
 * Passes the map control's basemap requests on to CBasemap and its vector layers, and wraps layers
 * for merging and for vertex editing. The adapter holds no selection of its own: picking, vertex
 * edits, compaction and merge picks work on the element, layer and vertex index stored in the
 * basemap, so an edit that replaces or renumbers an element must put that selection right.
 * Elements cross the interface as numbers, while the basemap keeps them as pointers. Operations
 * that unload a layer clear the selection first. The merge wrappers and CVectorLayerVertices can
 * find their layer by file path at each call, and then fail quietly when it is gone.
 */
#include "mapcontrol/CBasemapMapAdapter.h"

#include "coordsys/GeodeticTransform.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CBasemapFeatureDlg.h"
#include "basemap/CBasemapUndoRecord.h"
#include "basemap/CVectorLayer.h"

#include "core/PassOwner.h"

#include <map>
#include <memory>

namespace
{
// A vector layer as a merge side's region layer.
// A side of a merge names its layer by the layer's file, found again in the basemap at each use:
// the Merge dialog runs a message loop, in which a resident script may open another project
// (whose configuration replaces the layers) or the layer may be removed. A layer no longer there
// is of no file type and takes no edit.
class CRegionLayer : public IMapRegionLayer
{
public:
    explicit CRegionLayer(const CString& path) : m_strPath(path) {}
    int GetFileType() const override
    {
        const CVectorLayer* layer = Layer();
        return layer ? layer->GetFileType() : 0;
    }
    double GetUnitsFactor() const override
    {
        const CVectorLayer* layer = Layer();
        // A factor of 0.0 stands for a layer that is gone, so a caller must test it before
        // dividing by it.
        return layer ? layer->GetUnitsFactor() : 0.0;
    }
    bool AppendElement(std::uint32_t copyAttributesOf, const CPolyline& ring) override
    {
        CVectorLayer* layer = Layer();
        return layer && layer->AppendElement(copyAttributesOf, ring);
    }
    bool DeleteElement(std::uint32_t element) override
    {
        CVectorLayer* layer = Layer();
        return layer && layer->DeleteElement(element);
    }
    bool EditAsOne(const std::function<bool()>& edits) override
    {
        // The layer is looked up once for the whole group. Edits in the callback that go through
        // this wrapper look it up again by themselves.
        CVectorLayer* layer = Layer();
        return layer && layer->EditAsOne(edits);
    }
    CVectorLayer* Layer() const
    {
        const CBasemap* basemap = CBasemap::GetApp();
        return basemap ? basemap->FindLayerFile(m_strPath) : nullptr;
    }

private:
    CString m_strPath;
};

// One region-layer wrapper per layer file, kept for the run.
CRegionLayer* RegionLayerOf(const CVectorLayer* layer)
{
    // The map owns the wrappers and no entry is erased, so the raw pointers handed out stay valid
    // for the run, even after the layer itself is gone. Holding them by unique_ptr keeps their
    // addresses fixed.
    static std::map<std::wstring, std::unique_ptr<CRegionLayer>> layers;
    CString key = layer->GetFullPath();
    // Paths that differ only in case share one wrapper. The wrapper keeps the spelling of the
    // first request.
    key.MakeUpper();
    auto& slot = layers[key.GetString()];
    if (!slot)
        slot = std::make_unique<CRegionLayer>(layer->GetFullPath());
    return slot.get();
}
} // namespace

CWnd* CBasemapMapAdapter::StopDrawThread()
{
    return m_basemap.StopDrawThread();
}
void CBasemapMapAdapter::SetDrawTarget(CWnd* window, bool flag)
{
    m_basemap.SetDrawTarget(window, flag);
}
bool CBasemapMapAdapter::IsDrawTarget(const CWnd* window) const
{
    return m_basemap.IsDrawTarget(window);
}
bool CBasemapMapAdapter::IsShownIn(bool navDisplay, bool intervalLogMap, bool force) const
{
    return m_basemap.IsShownIn(navDisplay, intervalLogMap, force);
}
CDC* CBasemapMapAdapter::GetPicture(const CTransformer& view)
{
    return m_basemap.GetPictureOf(view);
}
bool CBasemapMapAdapter::IsDrawing() const
{
    return m_basemap.IsDrawing();
}
bool CBasemapMapAdapter::IsPictureCurrent() const
{
    return m_basemap.IsPictureCurrent();
}
bool CBasemapMapAdapter::RestartDrawing(CWnd* window)
{
    return m_basemap.RestartDrawing(window);
}
void CBasemapMapAdapter::RequestDraw()
{
    m_basemap.RequestDraw();
}
bool CBasemapMapAdapter::GetExtents(CRect2D& box) const
{
    const CBoundingBox& e = m_basemap.GetExtents();
    // Without valid extents the caller's box is left as it was.
    if (!e.IsValid())
        return false;
    box.Set(e.MinX(), e.MaxX(), e.MinY(), e.MaxY());
    return true;
}
IMapLayer* CBasemapMapAdapter::GetActiveLayer()
{
    // The pointer is to the adapter's own wrapper, not to the layer. The wrapper asks for the
    // active layer at each call, so after a switch it answers for the new one, and it lives as
    // long as the adapter.
    return m_basemap.GetActiveLayer() ? &m_activeLayer : nullptr;
}

bool CBasemapMapAdapter::CActiveLayer::IsLoaded() const
{
    const CVectorLayer* layer = m_basemap.GetActiveLayer();
    return layer && layer->m_Loaded;
}

bool CBasemapMapAdapter::CActiveLayer::GetExtents(CBoundingBox& box) const
{
    CVectorLayer* layer = m_basemap.GetActiveLayer();
    // The layer is tested again although GetActiveLayer() of the adapter did so: the active layer
    // may have gone since the wrapper was handed out.
    if (!layer || !layer->GetExtents().IsValid())
        return false;
    box = layer->GetExtents();
    return true;
}

bool CBasemapMapAdapter::GetLabelRect(CRect& rect) const
{
    if (!m_basemap.m_InfoBoxShown)
        return false;
    rect = m_basemap.m_InfoBoxRect;
    return true;
}
void CBasemapMapAdapter::ClearLabelRectFlag()
{
    // Only the flag is cleared. The rectangle keeps its old value, which GetLabelRect does not
    // give out while the flag is false.
    m_basemap.m_InfoBoxShown = false;
}
void CBasemapMapAdapter::DrawFeatureLabels(CDC* dc, const CTransformer& transformer)
{
    m_basemap.DrawFeatureLabels(dc, transformer);
}
bool CBasemapMapAdapter::IsAttributeWindowOpen() const
{
    return m_basemap.m_FeatureDlg && m_basemap.m_FeatureDlg->Exists();
}

bool CBasemapMapAdapter::GetActiveLayerPath(CString& path) const
{
    CVectorLayer* layer = m_basemap.GetActiveLayer();
    if (!layer)
        return false;
    path = layer->GetFullPath();
    return true;
}
void CBasemapMapAdapter::ShowAttributeWindow()
{
    m_basemap.ShowAttributeWindow();
}

bool CBasemapMapAdapter::SelectAt(const CPoint& point, const CTransformer& transformer)
{
    m_basemap.SelectAt(point, transformer);
    // The outcome is read from the selection after the pick: true means that an element is
    // selected now.
    return m_basemap.m_SelElement != nullptr;
}
bool CBasemapMapAdapter::GetSelectedPointPosition(CPoint2D& point) const
{
    return m_basemap.GetSelectedPointPosition(point);
}
bool CBasemapMapAdapter::HasSelectedElement() const
{
    // Both pointers are needed: IsSelectionEditable relies on this test before it uses the layer.
    return m_basemap.m_SelElement != nullptr && m_basemap.m_SelLayer != nullptr;
}
bool CBasemapMapAdapter::HasSelectedLayer() const
{
    return m_basemap.m_SelLayer != nullptr;
}
bool CBasemapMapAdapter::IsSelectionEditable() const
{
    return HasSelectedElement() && m_basemap.m_SelLayer->IsEditable();
}
bool CBasemapMapAdapter::IsSelectedLineOrArea() const
{
    // Without a selected element the kind is taken as 0, which lies outside 4 to 11 and so gives
    // false.
    const int kind = m_basemap.m_SelElement ? m_basemap.m_SelElement->GetKind() : 0;
    return kind >= 4 && kind <= 11;
}
void CBasemapMapAdapter::ClearSelection()
{
    m_basemap.ClearSelection();
}
bool CBasemapMapAdapter::GetSelectedElementFirstVertex(CPoint2D& point) const
{
    // An element without points has no vertex 0 to read, so the count is tested before GetPoint.
    if (!m_basemap.m_SelElement || m_basemap.m_SelElement->GetPointCount() == 0)
        return false;
    CBasemapVertex v;
    m_basemap.m_SelElement->GetPoint(0, v);
    point = v.m_Point;
    return true;
}
bool CBasemapMapAdapter::AppendSelectionToPolyline(CPolyline& line) const
{
    if (!m_basemap.m_SelElement)
        return false;
    // The outline is added to whatever the line already holds. A caller that wants the outline
    // alone must clear the line first.
    m_basemap.m_SelElement->AppendToPolyline(line);
    return true;
}
bool CBasemapMapAdapter::MoveSelectedPoint(const CPoint2D& to)
{
    return m_basemap.MoveSelectedPoint(to);
}
bool CBasemapMapAdapter::MoveSelectedElement(const CPoint2D& to)
{
    return m_basemap.MoveSelectedElement(to);
}
bool CBasemapMapAdapter::CanUndo() const
{
    // The record is reached through a non-const accessor, hence the cast; it is only read here.
    // Kind 0 means that there is nothing to undo.
    return const_cast<CBasemap&>(m_basemap).GetUndoRecord().m_Kind != 0;
}
CString CBasemapMapAdapter::GetUndoText() const
{
    return const_cast<CBasemap&>(m_basemap).GetUndoRecord().GetDescription();
}
bool CBasemapMapAdapter::Undo()
{
    return m_basemap.Undo();
}
bool CBasemapMapAdapter::GetSelectedVertex(std::uint32_t& element, int& vertex, int& count) const
{
    if (!m_basemap.m_SelElement)
        return false;
    element = m_basemap.m_SelElement->GetNumber();
    vertex = m_basemap.m_SelVertexIndex;
    count = static_cast<int>(m_basemap.m_SelElement->GetPointCount());
    return true;
}
bool CBasemapMapAdapter::GetVertex(int vertex, CPoint2D& point) const
{
    CBasemapElement* e = m_basemap.m_SelElement;
    // Valid indices run from 0 to count - 1: with 5 points, 4 is read and 5 is refused. The sign
    // is tested before the cast to unsigned.
    if (!e || vertex < 0 || static_cast<std::uint32_t>(vertex) >= e->GetPointCount())
        return false;
    CBasemapVertex v;
    e->GetPoint(static_cast<std::uint32_t>(vertex), v);
    point = v.m_Point;
    return true;
}
void CBasemapMapAdapter::SelectVertex(int vertex)
{
    CBasemapElement* e = m_basemap.m_SelElement;
    // A negative index drops the whole selection, element and layer included, not just the vertex.
    if (vertex < 0 || !e)
    {
        m_basemap.ClearSelection();
        return;
    }
    m_basemap.SetSelection(e, m_basemap.m_SelLayer, vertex);
}
bool CBasemapMapAdapter::DeleteVertex(std::uint32_t element, int vertex, bool& elementDeleted)
{
    // The vertex edits take their layer from the selection but their element by number, so a
    // number is only meaningful for the layer selected at that moment.
    CVectorLayer* layer = m_basemap.m_SelLayer;
    if (!layer || vertex < 0)
        return false;
    const bool ok = layer->DeletePoint(element, static_cast<std::uint32_t>(vertex));
    // The element counts as deleted when its number no longer finds anything after a successful
    // edit. When the call returns early above, elementDeleted is not written.
    elementDeleted = ok && layer->GetElement(element) == nullptr;
    // The element is fetched again by number, so that the selection points to the object the layer
    // holds after the edit.
    if (ok && !elementDeleted)
        m_basemap.m_SelElement = layer->GetElement(element);
    return ok;
}
bool CBasemapMapAdapter::EditFailureTold() const
{
    return CVectorLayer::LastEditFailureTold();
}
bool CBasemapMapAdapter::InsertVertex(std::uint32_t element, int index, double x, double y)
{
    CVectorLayer* layer = m_basemap.m_SelLayer;
    CBasemapElement* edited = layer ? layer->GetElement(element) : nullptr;
    // The pointer is taken before the insertion, because the old number may not find the element
    // afterwards. The new number is then read from the element, and the selection is dropped if
    // the layer does not hold this same object under it.
    if (!edited || index < 0 || !layer->InsertPoint(element, static_cast<std::uint32_t>(index), x, y))
        return false;
    // The element is filed again under a new number: the selection follows the element itself.
    m_basemap.m_SelElement = layer->GetElement(edited->GetNumber()) == edited ? edited : nullptr;
    return true;
}
bool CBasemapMapAdapter::SplitElement(std::uint32_t element, int vertex)
{
    CVectorLayer* layer = m_basemap.m_SelLayer;
    return layer && vertex >= 0 && layer->SplitElement(element, static_cast<std::uint32_t>(vertex));
}
bool CBasemapMapAdapter::DuplicateElement(std::uint32_t element, double dx, double dy)
{
    CVectorLayer* layer = m_basemap.m_SelLayer;
    return layer && layer->CopyElement(element, dx, dy);
}
bool CBasemapMapAdapter::FindVerticesNear(const CPoint2D& point, double half, bool excludeSelected,
                                          std::vector<VertexHit>& hits) const
{
    CVectorLayer* layer = m_basemap.m_SelLayer;
    if (!layer)
        return false;
    // Hits are appended to the caller's vector, which is not cleared. True means that the search
    // succeeded, even if the filters below leave nothing to add.
    CHitList list;
    if (!layer->FindElementsNearPoint(list, point.x, point.y, half))
        return false;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const CHit& h = list.GetAt(i);
        if (!h.element)
            continue;
        // Only the selected vertex itself is left out; other vertices of the same element are
        // still reported.
        if (excludeSelected && h.element == m_basemap.m_SelElement &&
            static_cast<int>(h.vertex) == m_basemap.m_SelVertexIndex)
            continue;
        CBasemapVertex v;
        h.element->GetPoint(h.vertex, v);
        hits.push_back(VertexHit{h.element->GetNumber(), v.m_Point});
    }
    return true;
}
int CBasemapMapAdapter::CompactSelectedLayer()
{
    CVectorLayer* layer = m_basemap.m_SelLayer;
    // The result is 1 for a layer compacted and read again, 0 when the compaction was declined,
    // and -1 without a layer or after a failure.
    if (!layer)
        return -1;
    // No drawing pass reads the layer from the compaction to the end of its reload.
    CPassPause pause(kBasemapPasses);
    // The selection points to an element that the reload replaces, so it goes first. It stays
    // cleared when the compaction is then declined.
    m_basemap.ClearSelection();
    bool declined = false;
    const bool compacted = layer->Compact(declined);
    if (declined)
        return 0;
    // The records were renumbered: the layer is read again, also after a failure, which may have
    // left the files reopened or closed.
    const bool reloaded = m_basemap.UnloadLayer(layer) && m_basemap.LoadLayerAndCount(layer);
    // Both steps must succeed: a good reload after a failed compaction still gives -1.
    return compacted && reloaded ? 1 : -1;
}
bool MakeRegionPick(const CBasemapElement* element, CVectorLayer* layer, CMapRegionPick& pick)
{
    if (!element || !layer)
        return false;
    // The pick does not own this wrapper; RegionLayerOf keeps it.
    pick.layer = RegionLayerOf(layer);
    pick.element = element->GetNumber();
    pick.kind = element->GetKind();
    // AppendToPolyline adds to the outline, so a pick used twice would otherwise keep the earlier
    // ring in front of the new one.
    pick.outline.Clear();
    element->AppendToPolyline(pick.outline);
    return true;
}

bool CBasemapMapAdapter::GetSelectedRegion(CMapRegionPick& pick) const
{
    return MakeRegionPick(m_basemap.m_SelElement, m_basemap.m_SelLayer, pick);
}
void CBasemapMapAdapter::ReloadAfterMerge(IMapRegionLayer* layer)
{
    m_basemap.ClearSelection();
    // The cast gives null for a null pointer or another kind of region layer. Then no layer is
    // unloaded or marked and only the general reload runs.
    auto* region = dynamic_cast<CRegionLayer*>(layer);
    if (CVectorLayer* merged = region ? region->Layer() : nullptr)
    {
        // The merged layer is unloaded and the layers are marked before ReloadLayers, so that its
        // changed file is read again.
        m_basemap.UnloadLayer(merged);
        m_basemap.MarkLayersToLoad();
    }
    m_basemap.ReloadLayers();
}

CVectorLayer* CVectorLayerVertices::Layer() const
{
    // A fixed layer takes precedence over the path. Otherwise the layer is looked up at each call
    // and may be null.
    if (m_pFixed)
        return m_pFixed;
    const CBasemap* basemap = CBasemap::GetApp();
    return basemap ? basemap->FindLayerFile(m_strPath) : nullptr;
}

bool CVectorLayerVertices::GetVertex(std::uint32_t element, int vertex, CPoint2D& point) const
{
    CVectorLayer* layer = Layer();
    CBasemapElement* e = layer ? layer->GetElement(element) : nullptr;
    if (!e || vertex < 0 || static_cast<std::uint32_t>(vertex) >= e->GetPointCount())
        return false;
    CBasemapVertex v;
    e->GetPoint(static_cast<std::uint32_t>(vertex), v);
    point = v.m_Point;
    return true;
}

// The grid unit is the zone's, the same at every point: the point is not needed.
double CVectorLayerVertices::MapUnitMetres(const CPoint2D& /*at*/) const
{
    return GridUnitMetres();
}

bool CVectorLayerVertices::FindElementsAtVertex(std::uint32_t element, int vertex, double radius,
                                                std::vector<std::pair<std::uint32_t, int>>& hits) const
{
    CVectorLayer* layer = Layer();
    CBasemapElement* e = layer ? layer->GetElement(element) : nullptr;
    if (!e || vertex < 0)
        return false;
    CHitList list;
    CHit at;
    // The start vertex is put in the form of a hit, for the search and for the comparison that
    // takes it out of the results below.
    CHitList::SetAt(at, e, static_cast<std::uint32_t>(vertex));
    if (!layer->FindElementsAtVertex(list, at, radius))
        return false;
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const CHit& h = list.GetAt(i);
        if (h.element && !(h == at))
            hits.emplace_back(h.element->GetNumber(), static_cast<int>(h.vertex));
    }
    return true;
}

bool CVectorLayerVertices::MoveVertex(std::uint32_t element, int vertex, double dx, double dy)
{
    CVectorLayer* layer = Layer();
    return layer && vertex >= 0 && layer->MovePoint(element, static_cast<std::uint32_t>(vertex), dx, dy);
}

void CVectorLayerVertices::RecordVerticesMoved(const std::vector<std::pair<std::uint32_t, int>>& moved,
                                               double dx, double dy)
{
    CBasemap* basemap = CBasemap::GetApp();
    // An empty list must stop here, because front() is read below.
    if (!basemap || moved.empty())
        return;
    // Each move recorded itself over the one before: the record names them all.
    CBasemapUndoRecord& record = basemap->GetUndoRecord();
    const CVectorLayer* layer = Layer();
    // The record is changed only while it still describes a vertex move on this layer. Otherwise
    // it belongs to another edit and must stay as it is.
    if (!layer || record.m_Kind != BM_UNDO_MOVE_VERTEX || record.m_Layer != layer)
        return;
    // The first vertex goes into the record's own fields and the others into m_MoreVertices: three
    // moved vertices give one there and two in the list. One offset, dx and dy, serves them all.
    record.m_Number = moved.front().first;
    record.m_Vertex = static_cast<std::uint32_t>(moved.front().second);
    record.m_X = dx;
    record.m_Y = dy;
    record.m_MoreVertices.clear();
    for (size_t i = 1; i < moved.size(); ++i)
        record.m_MoreVertices.emplace_back(moved[i].first, static_cast<std::uint32_t>(moved[i].second));
}

bool CVectorLayerVertices::MoveElement(std::uint32_t element, double dx, double dy)
{
    CVectorLayer* layer = Layer();
    return layer && layer->MoveElement(element, dx, dy);
}

bool CVectorLayerVertices::EditFailureTold() const
{
    // The call names no layer: the answer is about the last edit, whichever layer it was made on.
    return CVectorLayer::LastEditFailureTold();
}
