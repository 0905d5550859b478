// A stack of drawing layers: the CAD layers a script or a drawing file brings (drawn first, in
// the order added), the system layer (markers the program places itself, such as navigation
// targets) and the legend layer (page objects: map title, rectangles, pictures), drawn last.
// The stack owns all its layers.
#pragma once

#include "geometry/CPolyline.h"
#include "geometry/draw/CCADLayer.h"

#include <vector>

class CCADStack
{
public:
    CCADStack() = default;
    CCADStack(const CCADStack&) = delete;
    CCADStack& operator=(const CCADStack&) = delete;
    ~CCADStack();

    CCADLayer* GetLegendLayer() { return &m_Legend; }
    CCADLayer* GetSystemLayer() { return &m_System; }

    // Takes ownership of the layer and returns its index (-1 for null).
    int AddLayer(CCADLayer* layer);
    int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
    // The layer at the index, or null.
    CCADLayer* GetLayer(int index) const;
    // Deletes the layer at the index; false when there is none.
    bool RemoveLayer(int index);
    // Deletes the added layers and empties the system and legend layers.
    void RemoveAll();

    // Draws the added layers in order, then the system layer, then the legend layer. Both
    // argument orders are accepted.
    void Draw(const CTransformer& transformer, CDC* pDC);
    void Draw(CDC* pDC, const CTransformer& transformer) { Draw(transformer, pDC); }
    // The union of the extents of the added layers and the legend layer (the system layer's
    // markers are not counted); false when none has any.
    bool GetExtents(CRect2D& rect) const;

    // The system layer's object under the id becomes the element (owned by the layer; any
    // element under the id before is deleted). False for a null element.
    bool SystemLayerSetObject(int id, CCADElement* element);
    // The same with a polyline element made from a copy of the points, the colour and the width.
    bool SystemLayerSetObject(int id, const CPolyline& points, COLORREF colour, double width);
    // Deletes the system layer's object; false when there is none.
    bool SystemLayerDeleteObject(int id);

private:
    std::vector<CCADLayer*> m_Layers;
    CCADLayer m_System;
    CCADLayer m_Legend;
};
