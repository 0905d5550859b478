// The record of the last basemap edit and its undo.
#include "basemap/CBasemapUndoRecord.h"

#include "basemap/CBasemap.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"

#include "foundation/FileHelpers.h"
#include "res/BasemapRes.h"

CBasemapUndoRecord& CBasemapUndoRecord::operator=(const CBasemapUndoRecord& other)
{
    if (this == &other)
        return *this;
    m_Layer = other.m_Layer;
    m_Kind = other.m_Kind;
    m_Number = other.m_Number;
    m_Vertex = other.m_Vertex;
    m_X = other.m_X;
    m_Y = other.m_Y;
    m_SelLayer = other.m_SelLayer;
    m_SelElement = other.m_SelElement;
    m_SelVertexIndex = other.m_SelVertexIndex;
    m_SelPoint = other.m_SelPoint;
    m_Values.Copy(other.m_Values);
    m_MoreVertices = other.m_MoreVertices;
    // The old copy goes whatever the new record holds: it lives on the heap of the layer the old
    // record edited, which is cleared only while the record names that layer.
    delete m_Saved;
    m_Saved = nullptr;
    if (other.m_Saved)
    {
        // The clone lives on the edited layer's heap like the element it copies.
        if (other.m_Layer)
            CVectorLayer::SetCurrentHeap(other.m_Layer->m_Heap);
        m_Saved = other.m_Saved->Clone();
        CVectorLayer::SetCurrentHeap(nullptr);
    }
    return *this;
}

void CBasemapUndoRecord::Reset()
{
    m_Kind = BM_UNDO_NONE;
    m_Layer = nullptr;
    m_Number = 0;
    m_Vertex = 0;
    m_X = m_Y = 0.0;
    m_SelLayer = nullptr;
    m_SelElement = nullptr;
    m_SelVertexIndex = 0;
    m_MoreVertices.clear();
    if (m_Saved)
    {
        delete m_Saved;
        m_Saved = nullptr;
    }
}

void CBasemapUndoRecord::CaptureSelection(const CBasemap& basemap)
{
    // The edited layer stays as it was set: the selection may be on another layer.
    m_SelLayer = basemap.m_SelLayer;
    m_SelElement = basemap.m_SelElement;
    m_SelVertexIndex = basemap.m_SelVertexIndex;
    m_SelPoint = basemap.m_SelVertex;
}

CString CBasemapUndoRecord::GetDescription() const
{
    static const UINT ids[] = {0,
                               IDS_BM_UNDO_MOVE_VERTEX,
                               IDS_BM_UNDO_MOVE_FEATURE,
                               IDS_BM_UNDO_INSERT_VERTEX,
                               IDS_BM_UNDO_DELETE_VERTEX,
                               IDS_BM_UNDO_DELETE_FEATURE,
                               IDS_BM_UNDO_NEW_FEATURE,
                               IDS_BM_UNDO_MERGE,
                               IDS_BM_UNDO_SPLIT};
    if (m_Kind < 1 || m_Kind > 8)
        return CString();
    return LoadResString(ids[m_Kind]);
}

bool CBasemapUndoRecord::Undo(CBasemap& basemap)
{
    if (m_Kind < 1 || m_Kind > 8)
        return false;
    basemap.m_SelVertexIndex = m_SelVertexIndex;
    basemap.m_SelVertex = m_SelPoint;
    if (m_SelElement)
        basemap.m_SelElement = m_SelElement;
    if (m_SelLayer)
        basemap.m_SelLayer = m_SelLayer;
    bool ok = false;
    // The undo's own edit records itself over this record: the kind and values are taken first.
    const int32_t kind = m_Kind;
    CVectorLayer* layer = m_Layer;
    const std::vector<std::pair<uint32_t, uint32_t>> more = m_MoreVertices;
    const double x = m_X, y = m_Y;
    if (layer)
    {
        switch (kind)
        {
        case BM_UNDO_MOVE_VERTEX:
            ok = layer->MovePoint(m_Number, m_Vertex, -x, -y);
            for (const auto& [element, vertex] : more)
                ok = layer->MovePoint(element, vertex, -x, -y) && ok;
            break;
        case BM_UNDO_MOVE_FEATURE:
            ok = layer->MoveElement(m_Number, -m_X, -m_Y);
            break;
        case BM_UNDO_INSERT_VERTEX:
            ok = layer->DeletePoint(m_Number, m_Vertex);
            break;
        case BM_UNDO_DELETE_VERTEX:
            ok = layer->InsertPoint(m_Number, m_Vertex, m_X, m_Y);
            break;
        case BM_UNDO_DELETE_FEATURE:
            if (m_Saved)
            {
                CBasemapElement* saved = m_Saved;
                ok = layer->UndeleteElement(saved, m_Number);
                // The layer owns it now; when the undelete failed it is freed with the record.
                if (ok)
                    m_Saved = nullptr;
            }
            break;
        case BM_UNDO_NEW_FEATURE:
            ok = layer->DeleteElement(m_Number);
            break;
        default:
            ok = false;
            break;
        }
    }
    if (kind == BM_UNDO_DELETE_FEATURE || kind == BM_UNDO_NEW_FEATURE)
    {
        basemap.m_SelElement = nullptr;
        basemap.m_SelVertexIndex = 0;
    }
    Reset();
    return ok;
}
