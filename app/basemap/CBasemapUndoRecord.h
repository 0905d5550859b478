// The record of the last basemap edit, from which the basemap's Undo command reverses it through
// the edited layer's own editing operations, with the selection that was current at the edit.
//
// The edited layer is kept apart from the layer of the selection: the undo always runs on the
// layer that was edited, and the basemap clears the record when that layer unloads, so the element
// copy never outlives the heap it was made on.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "geometry/CPoint2D.h"

#include <cstdint>
#include <utility>
#include <vector>

class CBasemap;
class CBasemapElement;
class CVectorLayer;

enum BASEMAP_UNDO_KIND
{
    BM_UNDO_NONE = 0,
    BM_UNDO_MOVE_VERTEX = 1,
    BM_UNDO_MOVE_FEATURE = 2,
    BM_UNDO_INSERT_VERTEX = 3,
    BM_UNDO_DELETE_VERTEX = 4,
    BM_UNDO_DELETE_FEATURE = 5,
    BM_UNDO_NEW_FEATURE = 6,
    BM_UNDO_MERGE = 7,
    BM_UNDO_SPLIT = 8
};

class CBasemapUndoRecord
{
public:
    CBasemapUndoRecord() { Reset(); }
    CBasemapUndoRecord(const CBasemapUndoRecord& other) { *this = other; }
    CBasemapUndoRecord& operator=(const CBasemapUndoRecord& other);
    // The saved element is not freed here: Reset frees it, or an undo hands it to the layer.
    ~CBasemapUndoRecord() = default;

    void Reset();
    // Takes the basemap's current selection (the selected layer, element, vertex and position).
    void CaptureSelection(const CBasemap& basemap);
    CString GetDescription() const;
    // Reverses the edit on the edited layer and restores the basemap's selection; empties the
    // record for kinds 1 to 8.
    bool Undo(CBasemap& basemap);

    CVectorLayer* m_Layer = nullptr; // the edited layer
    int32_t m_Kind = BM_UNDO_NONE;
    uint32_t m_Number = 0;
    uint32_t m_Vertex = 0;
    double m_X = 0.0;
    double m_Y = 0.0;
    CVectorLayer* m_SelLayer = nullptr; // the layer of the selection at the edit
    CBasemapElement* m_SelElement = nullptr;
    int32_t m_SelVertexIndex = 0;
    CPoint2D m_SelPoint;
    CBasemapElement* m_Saved = nullptr; // owned
    CStringArray m_Values;
    // Kind 1: the further vertices (element, vertex) that moved by the same offset with the first
    // (the coincident points of Move Basemap Point); the undo puts every one back.
    std::vector<std::pair<uint32_t, uint32_t>> m_MoreVertices;
};
