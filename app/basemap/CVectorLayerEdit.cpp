// Editing of shapefile layers: every edit is written to the shapefile through the shape library at
// once and mirrored on the layer's elements, and (except a split) recorded in the application
// basemap's undo record. The drawing thread reads the layer, its table and its files without a
// lock, so each edit, compaction included, runs inside a pause of the drawing passes, which lets
// the map window start the thread again afterwards.
//
// The library writes each edit whole or not at all, headers and flush included. An edit that could
// not be written (a full or removed card) leaves the file as it was: it is said once here, with the
// file's error and name, and the elements are left as the file has them.
#include "basemap/CVectorLayer.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapUndoRecord.h"
#include "basemap/CShpBasemapFile.h"

#include "foundation/CLongOperationProgress.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/BasemapRes.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"

#include "core/PassOwner.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace
{
// The time of an edit: a pause of the drawing passes, in which new elements go onto the layer's
// heap when asked.
class CEditScope : private CPassPause
{
public:
    explicit CEditScope(CVectorLayer& layer)
        : CPassPause(kBasemapPasses), m_Layer(layer), m_Basemap(CBasemap::GetApp())
    {
    }
    ~CEditScope() { CVectorLayer::SetCurrentHeap(nullptr); }
    void Heap() { CVectorLayer::SetCurrentHeap(m_Layer.m_Heap); }
    CBasemap* Basemap() const { return m_Basemap; }

private:
    CVectorLayer& m_Layer;
    CBasemap* m_Basemap;
};

CShapefileObject* ShapefileOf(const CVectorLayer& layer)
{
    auto* table = dynamic_cast<CShpAttrTable*>(layer.m_AttrTable);
    return table ? table->GetShapefile() : nullptr;
}

// Whether the last edit that failed said why (see CVectorLayer::LastEditFailureTold).
bool g_failureTold = false;
// The file whose edits run inside EditAsOne: their failures are said once, by the group.
CShapefileObject* g_groupFile = nullptr;

// Starts an edit: nothing of it has been said yet.
CShapefileObject* BeginEdit(const CVectorLayer& layer)
{
    g_failureTold = false;
    return ShapefileOf(layer);
}

// Says why an edit was not written when a file error stopped it (a refused edit, such as a point
// index out of range, has none and is not said), and gives false for the caller to return.
bool NotWritten(CShapefileObject* shp)
{
    const CString& error = shp->GetLastFileError();
    if (!error.IsEmpty() && shp != g_groupFile)
    {
        g_failureTold = true;
        CString text;
        text.Format(LoadResString(IDS_BM_EDIT_NOT_WRITTEN), error.GetString());
        ShowMessage(text, 0x30); // the exclamation icon
    }
    return false;
}

void Record(CVectorLayer* layer, CBasemap* basemap, int kind, uint32_t number, uint32_t vertex, double x, double y,
            CBasemapElement* saved = nullptr, const CStringArray* values = nullptr)
{
    if (!basemap)
        return;
    CBasemapUndoRecord record;
    record.m_Layer = layer;
    record.m_Kind = kind;
    record.m_Number = number;
    record.m_Vertex = vertex;
    record.m_X = x;
    record.m_Y = y;
    if (values)
        record.m_Values.Copy(*values);
    record.CaptureSelection(*basemap);
    // The basemap keeps a copy of its own; this record's element pointer is only borrowed.
    record.m_Saved = saved;
    basemap->SetUndoRecord(record);
    record.m_Saved = nullptr;
}

// Vertex `to` of the element takes the position of vertex `from`.
void CopyVertex(CBasemapElement& e, uint32_t from, uint32_t to)
{
    CBasemapVertex v;
    e.GetPoint(from, v);
    e.SetPoint(to, v);
}

// Appends the element's first vertex at its end, as the file's ring has it.
void CloseRing(CBasemapElement& e)
{
    CBasemapVertex v;
    e.GetPoint(0, v);
    e.AddPoint(v.m_Point.x, v.m_Point.y);
}

void AfterShapeChange(CVectorLayer* layer, CBasemapElement* e, CBasemap* basemap)
{
    layer->IndexEditedElement(e);
    if (basemap)
        basemap->ComputeExtents();
}
} // namespace

bool CVectorLayer::LastEditFailureTold()
{
    return g_failureTold;
}

bool CVectorLayer::EditAsOne(const std::function<bool()>& edits)
{
    CShapefileObject* shp = BeginEdit(*this);
    if (!IsShapefile() || !shp)
        return false;
    CEditScope scope(*this);
    CShapefileObject* const outer = g_groupFile;
    g_groupFile = shp;
    const bool done = shp->EditAsOne(edits);
    g_groupFile = outer;
    if (!done)
        return NotWritten(shp);
    return true;
}

bool CVectorLayer::MoveElement(uint32_t number, double dx, double dy)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e || m_UnitsFactor < 1e-9)
        return false;
    CEditScope scope(*this);
    if (!shp->MoveElement(number - 1, dx / m_UnitsFactor, dy / m_UnitsFactor))
        return NotWritten(shp);
    e->Move(dx, dy);
    AfterShapeChange(this, e, scope.Basemap());
    Record(this, scope.Basemap(), BM_UNDO_MOVE_FEATURE, number, 0, dx, dy);
    return true;
}

bool CVectorLayer::MovePoint(uint32_t number, uint32_t vertex, double dx, double dy)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e || m_UnitsFactor < 1e-9)
        return false;
    CEditScope scope(*this);
    // The library places the point at a position: the offset is added to the point as the file
    // holds it.
    CShapeCoordRecord record;
    double x = 0, y = 0;
    if (!shp->ReadElement(number - 1, record) || !record.GetPoint(vertex, x, y))
        return false;
    // The first or last point of a closed ring takes the other one along, in the file (the
    // library does it) and here.
    DWORD first = 0, last = 0;
    const bool ringEnd = record.GetClosedRing(vertex, first, last) && (vertex == first || vertex == last);
    if (!shp->MovePoint(number - 1, vertex, x + dx / m_UnitsFactor, y + dy / m_UnitsFactor))
        return NotWritten(shp);
    const auto moveBy = [e, dx, dy](uint32_t index)
    {
        CBasemapVertex v;
        e->GetPoint(index, v);
        v.m_Point.x += dx;
        v.m_Point.y += dy;
        e->SetPoint(index, v);
    };
    moveBy(vertex);
    if (ringEnd)
        moveBy(vertex == first ? last : first);
    AfterShapeChange(this, e, scope.Basemap());
    Record(this, scope.Basemap(), BM_UNDO_MOVE_VERTEX, number, vertex, dx, dy);
    return true;
}

bool CVectorLayer::InsertPoint(uint32_t number, uint32_t vertex, double x, double y)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e || m_UnitsFactor < 1e-9)
        return false;
    CEditScope scope(*this);
    // A point put at the start or the end of a closed ring makes the other end follow it.
    CShapeCoordRecord record;
    DWORD first = 0, last = 0;
    const bool ring = shp->ReadElement(number - 1, record) && record.GetNumParts() == 1 &&
                      record.GetClosedRing(0, first, last) && (vertex == 0 || vertex == last + 1);
    if (!shp->InsertPoint(number - 1, vertex, x / m_UnitsFactor, y / m_UnitsFactor))
        return NotWritten(shp);
    scope.Heap();
    e->InsertPoint(vertex, CBasemapVertex(x, y));
    if (ring)
        CopyVertex(*e, vertex, vertex == 0 ? last + 1 : 0);
    m_Elements.ClearAt(number);
    UpdateExtentsAfterRemoval(e);
    AddElement(e, false);
    if (scope.Basemap())
        scope.Basemap()->ComputeExtents();
    Record(this, scope.Basemap(), BM_UNDO_INSERT_VERTEX, e->GetNumber(), vertex, 0, 0);
    return true;
}

bool CVectorLayer::DeletePoint(uint32_t number, uint32_t vertex)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e)
        return false;
    if (e->GetPointCount() <= 2)
        return DeleteElement(number);
    if (vertex >= e->GetPointCount())
        return false;
    CEditScope scope(*this);
    // The first or last point of a closed ring leaves the ring: the other end follows the ring's
    // new end.
    CShapeCoordRecord record;
    DWORD first = 0, last = 0;
    const bool ringEnd = shp->ReadElement(number - 1, record) && record.GetClosedRing(vertex, first, last) &&
                         (vertex == first || vertex == last);
    // A refused deletion leaves the element as the file still has it.
    if (!shp->DeletePoint(number - 1, vertex))
        return NotWritten(shp);
    scope.Heap();
    CBasemapVertex v;
    e->GetPoint(vertex, v);
    e->DeletePoint(vertex);
    if (ringEnd)
        CopyVertex(*e, vertex == first ? first : last - 1, vertex == first ? last - 1 : first);
    AfterShapeChange(this, e, scope.Basemap());
    Record(this, scope.Basemap(), BM_UNDO_DELETE_VERTEX, number, vertex, v.m_Point.x, v.m_Point.y);
    return true;
}

bool CVectorLayer::DeleteElement(uint32_t number)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e)
        return false;
    CEditScope scope(*this);
    CStringArray values;
    if (shp->HasDatabase())
        shp->ReadDBRecord(number - 1, values);
    scope.Heap();
    if (!shp->MarkAsDeleted(number - 1))
        return NotWritten(shp);
    m_Elements.ClearAt(number);
    UpdateExtentsAfterRemoval(e);
    if (CBasemap* basemap = scope.Basemap())
    {
        // The selection must not keep the element whose slot is now empty; clearing it lets the
        // lists that showed its record go.
        if (basemap->m_SelElement == e)
            basemap->ClearSelection();
        basemap->ComputeExtents();
    }
    Record(this, scope.Basemap(), BM_UNDO_DELETE_FEATURE, number, 0, 0, 0, e, &values);
    return true;
}

bool CVectorLayer::UndeleteElement(CBasemapElement* element, uint32_t number)
{
    CShapefileObject* shp = BeginEdit(*this);
    if (!IsShapefile() || number == 0 || !shp || !element || number > m_Elements.GetCount())
        return false;
    CEditScope scope(*this);
    if (!shp->Undelete(number - 1))
        return NotWritten(shp);
    // The attribute record became live again as well.
    element->SetNumber(number);
    m_Elements.SetAt(number, element);
    IndexEditedElement(element);
    if (scope.Basemap())
        scope.Basemap()->ComputeExtents();
    return true;
}

bool CVectorLayer::SplitElement(uint32_t number, uint32_t vertex)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e)
        return false;
    const uint32_t n = e->GetPointCount();
    if (vertex == 0 || n < 3 || vertex >= n - 1 || m_UnitsFactor < 1e-9)
        return false;
    CEditScope scope(*this);
    // A ring is cut along the chord from its first vertex to this one: both pieces are closed
    // again (the library does the same in the file).
    CShapeCoordRecord record;
    DWORD first = 0, last = 0;
    const bool ring =
        shp->ReadElement(number - 1, record) && record.GetNumParts() == 1 && record.GetClosedRing(0, first, last);
    if (!shp->SplitElement(number - 1, vertex))
        return NotWritten(shp);
    scope.Heap();
    CBasemapElement* copy = e->Clone();
    for (uint32_t i = n - 1; i > vertex; --i)
        e->DeletePoint(i);
    if (ring)
        CloseRing(*e);
    IndexEditedElement(e);
    if (copy)
    {
        for (uint32_t i = 0; i < vertex; ++i)
            copy->DeletePoint(0);
        if (ring)
            CloseRing(*copy);
        AddElement(copy, false);
    }
    // A split cannot be undone, and the edit recorded before it was made on the element as it
    // was: undoing that now would change the split pieces.
    if (scope.Basemap())
        scope.Basemap()->ClearUndo();
    return true;
}

bool CVectorLayer::CopyElement(uint32_t number, double dx, double dy)
{
    CShapefileObject* shp = BeginEdit(*this);
    CBasemapElement* e = GetElement(number);
    if (!IsShapefile() || number == 0 || !shp || !e || m_UnitsFactor < 1e-9)
        return false;
    CEditScope scope(*this);
    CShapeCoordRecord record;
    if (!shp->ReadElement(number - 1, record))
        return false;
    scope.Heap();
    record.Move(dx / m_UnitsFactor, dy / m_UnitsFactor);
    // The copy takes the attributes of the element copied (empty ones when they do not read).
    CStringArray values;
    if (shp->HasDatabase() && !shp->ReadDBRecord(number - 1, values))
        values.RemoveAll();
    if (!shp->AppendElementWithRecord(record, &values))
        return NotWritten(shp);
    CBasemapElement* copy = e->Clone();
    if (!copy)
        return false;
    copy->Move(dx, dy);
    AddElement(copy, false);
    if (scope.Basemap())
        scope.Basemap()->ComputeExtents();
    Record(this, scope.Basemap(), BM_UNDO_NEW_FEATURE, copy->GetNumber(), 0, 0, 0);
    return true;
}

bool CVectorLayer::AppendElement(uint32_t templateNumber, const CPolyline& polyline)
{
    CShapefileObject* shp = BeginEdit(*this);
    if (!IsShapefile() || !shp)
        return false;
    CEditScope scope(*this);
    scope.Heap();
    // An area's ring is stored closed: its first point again at its end.
    CPolyline ring = polyline;
    const int count = ring.GetNumPoints();
    if (count > 0 && (ring[0].x != ring[count - 1].x || ring[0].y != ring[count - 1].y))
        ring.AddPoint(ring[0]);
    CShapeCoordRecord record(ring, true);
    // The new record takes the attributes of the template element, or empty ones.
    CStringArray values;
    if (shp->HasDatabase() && (templateNumber == 0 || !shp->ReadDBRecord(templateNumber - 1, values)))
        values.RemoveAll();
    if (!shp->AppendElementWithRecord(record, &values))
        return NotWritten(shp);
    auto* region = new CBasemapRegion;
    region->SetFromPolyline(ring);
    // The polyline is in the file's units; the element holds map units like every other.
    if (m_UnitsFactor != 1.0)
        region->Scale(m_UnitsFactor);
    AddElement(region, false);
    if (scope.Basemap())
        scope.Basemap()->ComputeExtents();
    Record(this, scope.Basemap(), BM_UNDO_NEW_FEATURE, region->GetNumber(), 0, 0, 0);
    return true;
}

bool CVectorLayer::AddElement(CBasemapElement* element, bool convert)
{
    if (!element)
        return false;
    element->SetNumber(m_Elements.Add(element));
    m_ElementCount = static_cast<int32_t>(m_Elements.GetCount());
    const uint32_t n = element->GetPointCount();
    m_PointCount += static_cast<int32_t>(n);
    m_MaxPoints = std::max<int32_t>(m_MaxPoints, static_cast<int32_t>(n));
    if (!element->IsSupported())
        ++m_UnsupportedCount;
    CBoundingBox box;
    if (convert)
    {
        if (m_IsLatLon)
        {
            if (!element->ConvertLatLonToGrid())
            {
                CString text;
                text.Format(LoadResString(IDS_BM_LATLON_FAILED), m_FileName.GetString());
                ShowMessage(text, 0);
                return false;
            }
            m_Extents.Include(element->GetExtents(box));
        }
        else if (m_UnitsFactor != 1.0)
        {
            element->Scale(m_UnitsFactor);
            m_Extents.Include(element->GetExtents(box));
        }
    }
    IndexEditedElement(element);
    return true;
}

bool CVectorLayer::Compact(bool& declined)
{
    declined = false;
    CShapefileObject* shp = BeginEdit(*this);
    if (!IsShapefile() || !IsEditable() || !shp)
        return false;
    // The questions run message loops, in which a script may open another project and free this
    // layer with its shapefile: after each one the layer is found again by its file, and only
    // when it is still this one does the compaction go on.
    const CString path = GetFullPath();
    const CBasemap* basemap = CBasemap::GetApp();
    const bool needed = shp->DoesNeedCompact();
    const bool large = shp->GetNumElements() > 250;
    auto stillHere = [&]
    { return basemap && basemap == CBasemap::GetApp() && basemap->FindLayerFile(path) == this; };
    const std::pair<bool, UINT> questions[] = {{!needed, IDS_BM_COMPACT_NOT_NEEDED},
                                               {large, IDS_BM_COMPACT_SLOW}};
    for (const auto& [ask, text] : questions)
    {
        if (!ask)
            continue;
        const bool no = ShowMessageId(text, 36) == IDNO;
        if (!stillHere())
        {
            ShowMessageId(IDS_BM_LAYER_GONE, MB_OK | MB_ICONEXCLAMATION);
            declined = true;
            return true;
        }
        if (no)
        {
            declined = true;
            return true;
        }
    }
    shp = BeginEdit(*this);
    if (!shp)
        return false;
    // The compaction reads, closes and opens again the files whose labels the pass reads.
    CEditScope scope(*this);
    CheckPassUse(m_PassOwner.get(), "a layer's table and files (compaction)");
    CWaitCursor wait;
    // A large layer shows how far the compaction has come; Cancel gives it up, the files as they
    // were, and counts as declined (nothing more is said and the layer stays loaded).
    CLongOperationProgress progress(L"Compacting...", GetFileNameFromPath(path));
    const bool compacted =
        shp->Compact([&progress](DWORD done, DWORD count) { return !progress.Step(done, count); });
    if (progress.Cancelled())
    {
        declined = true;
        return true;
    }
    return compacted;
}
