// The basemap of a map test without the program: nothing drawn, nothing selected, no layer, no
// edits. Tests derive from it and override what their case needs.
#pragma once

#include "mapcontrol/MapApp.h"

// Gives the map a basemap that answers each call with a fixed value and keeps no state, so calls
// may come in any order and none changes what a later one returns. Queries report that there is
// nothing to show or select, and edit commands report that they did nothing. Output parameters are
// left as the caller passed them, so a caller must test the result before reading them. A derived
// test that overrides one query should override those that go with it, such as HasSelectedElement
// with GetSelectedVertex.
class CTestMapBasemap : public IMapBasemap
{
public:
    CWnd* StopDrawThread() override { return nullptr; }
    void SetDrawTarget(CWnd*, bool) override {}
    bool IsDrawTarget(const CWnd*) const override { return false; }
    bool IsShownIn(bool, bool, bool) const override { return false; }
    CDC* GetPicture(const CTransformer&) override { return nullptr; }
    bool IsDrawing() const override { return false; }
    // True although GetPicture gives null: code that asks only this question sees no outdated
    // picture.
    bool IsPictureCurrent() const override { return true; }
    bool GetLabelRect(CRect&) const override { return false; }
    void ClearLabelRectFlag() override {}
    bool RestartDrawing(CWnd*) override { return false; }
    void RequestDraw() override {}
    void DrawFeatureLabels(CDC*, const CTransformer&) override {}
    bool GetExtents(CRect2D&) const override { return false; }
    bool GetActiveLayerPath(CString&) const override { return false; }
    bool GetSelectedPointPosition(CPoint2D&) const override { return false; }
    bool IsAttributeWindowOpen() const override { return false; }
    IMapLayer* GetActiveLayer() override { return nullptr; }

    bool SelectAt(const CPoint&, const CTransformer&) override { return false; }
    bool HasSelectedElement() const override { return false; }
    bool IsSelectionEditable() const override { return false; }
    bool IsSelectedLineOrArea() const override { return false; }
    void ClearSelection() override {}
    bool GetSelectedElementFirstVertex(CPoint2D&) const override { return false; }
    bool AppendSelectionToPolyline(CPolyline&) const override { return false; }
    bool MoveSelectedPoint(const CPoint2D&) override { return false; }
    bool MoveSelectedElement(const CPoint2D&) override { return false; }
    bool CanUndo() const override { return false; }
    // The empty text goes with CanUndo being false; a test that makes undo possible overrides
    // both.
    CString GetUndoText() const override { return CString(); }
    bool Undo() override { return false; }
    void ShowAttributeWindow() override {}
    bool GetSelectedVertex(std::uint32_t&, int&, int&) const override { return false; }
    bool HasSelectedLayer() const override { return false; }
    bool GetVertex(int, CPoint2D&) const override { return false; }
    void SelectVertex(int) override {}
    // The bool reference is not written here, so its value after the call is the caller's own.
    bool DeleteVertex(std::uint32_t, int, bool&) override { return false; }
    bool EditFailureTold() const override { return false; }
    bool InsertVertex(std::uint32_t, int, double, double) override { return false; }
    bool SplitElement(std::uint32_t, int) override { return false; }
    bool DuplicateElement(std::uint32_t, double, double) override { return false; }
    // The hit list is neither filled nor emptied: hits already in it stay there.
    bool FindVerticesNear(const CPoint2D&, double, bool, std::vector<VertexHit>&) const override
    {
        return false;
    }
    bool GetSelectedRegion(CMapRegionPick&) const override { return false; }
    void ReloadAfterMerge(IMapRegionLayer*) override {}
    int CompactSelectedLayer() override { return -1; }
};
