// The map control's view of the application's basemap object: the selection (element, layer,
// vertex), picking, the moves, the shapefile editing operations with their one-step undo, and
// the region operations of Merge Features, forwarded to CBasemap and its vector layers. The
// drawing members forward to the basemap's drawing thread; the label rectangle is the selection's
// information box, and the labels drawn over the map are the selection's highlight, label and box.
#pragma once

#include "mapcontrol/CMoveBasemapPointDlg.h"
#include "mapcontrol/MapApp.h"

class CBasemap;
class CBasemapElement;
class CVectorLayer;

class CBasemapMapAdapter : public IMapBasemap
{
public:
    explicit CBasemapMapAdapter(CBasemap& basemap) : m_basemap(basemap) {}

    // Drawing.
    CWnd* StopDrawThread() override;
    void SetDrawTarget(CWnd* window, bool flag) override;
    bool IsDrawTarget(const CWnd* window) const override;
    bool IsShownIn(bool navDisplay, bool intervalLogMap, bool force) const override;
    CDC* GetPicture(const CTransformer& view) override;
    bool IsDrawing() const override;
    bool IsPictureCurrent() const override;
    bool GetLabelRect(CRect& rect) const override;
    void ClearLabelRectFlag() override;
    bool RestartDrawing(CWnd* window) override;
    void RequestDraw() override;
    void DrawFeatureLabels(CDC* dc, const CTransformer& transformer) override;
    bool GetExtents(CRect2D& box) const override;
    bool GetActiveLayerPath(CString& path) const override;
    IMapLayer* GetActiveLayer() override;
    bool IsAttributeWindowOpen() const override;
    void ShowAttributeWindow() override;

    // Selection and editing.
    bool SelectAt(const CPoint& point, const CTransformer& transformer) override;
    bool GetSelectedPointPosition(CPoint2D& point) const override;
    bool HasSelectedElement() const override;
    bool HasSelectedLayer() const override;
    bool IsSelectionEditable() const override;
    bool IsSelectedLineOrArea() const override;
    void ClearSelection() override;
    bool GetSelectedElementFirstVertex(CPoint2D& point) const override;
    bool AppendSelectionToPolyline(CPolyline& line) const override;
    bool MoveSelectedPoint(const CPoint2D& to) override;
    bool MoveSelectedElement(const CPoint2D& to) override;
    bool CanUndo() const override;
    CString GetUndoText() const override;
    bool Undo() override;
    bool GetSelectedVertex(std::uint32_t& element, int& vertex, int& count) const override;
    bool GetVertex(int vertex, CPoint2D& point) const override;
    void SelectVertex(int vertex) override;
    bool DeleteVertex(std::uint32_t element, int vertex, bool& elementDeleted) override;
    bool InsertVertex(std::uint32_t element, int index, double x, double y) override;
    bool SplitElement(std::uint32_t element, int vertex) override;
    bool DuplicateElement(std::uint32_t element, double dx, double dy) override;
    bool FindVerticesNear(const CPoint2D& point, double half, bool excludeSelected,
                          std::vector<VertexHit>& hits) const override;
    int CompactSelectedLayer() override;
    bool GetSelectedRegion(CMapRegionPick& pick) const override;
    void ReloadAfterMerge(IMapRegionLayer* layer) override;

private:
    // The active layer as the map sees it.
    class CActiveLayer : public IMapLayer
    {
    public:
        explicit CActiveLayer(CBasemap& basemap) : m_basemap(basemap) {}
        bool IsLoaded() const override;
        bool GetExtents(CBoundingBox& box) const override;

    private:
        CBasemap& m_basemap;
    };

    CBasemap& m_basemap;
    CActiveLayer m_activeLayer{m_basemap};
};

// A basemap element of a vector layer as a merge side: the layer's region operations, the
// element's number and kind and its outline; false without an element or a layer.
bool MakeRegionPick(const CBasemapElement* element, CVectorLayer* layer, CMapRegionPick& pick);

// A vector layer as the Move Basemap Point dialog edits it.
class CVectorLayerVertices : public IMapVertexLayer
{
public:
    explicit CVectorLayerVertices(CVectorLayer& layer) : m_layer(layer) {}
    bool GetVertex(std::uint32_t element, int vertex, CPoint2D& point) const override;
    // The layer's elements lie in the grid of the project's coordinate system.
    double MapUnitMetres(const CPoint2D& at) const override;
    bool FindElementsAtVertex(std::uint32_t element, int vertex, double radius,
                              std::vector<std::pair<std::uint32_t, int>>& hits) const override;
    bool MoveVertex(std::uint32_t element, int vertex, double dx, double dy) override;
    void RecordVerticesMoved(const std::vector<std::pair<std::uint32_t, int>>& moved, double dx,
                             double dy) override;
    bool MoveElement(std::uint32_t element, double dx, double dy) override;

private:
    CVectorLayer& m_layer;
};
