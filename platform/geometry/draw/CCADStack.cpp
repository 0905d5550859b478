/*
 * Owns the added layers by pointer and the system and legend layers as members, and draws them in
 * that order. Layers are addressed by their position in the vector, system objects by a 16-bit id.
 * Ownership passes in with the call, so a refused element is deleted here and the caller must not
 * use it again.
 */
#include "geometry/draw/CCADStack.h"

#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CTransformer.h"

#include <algorithm>

CCADStack::~CCADStack()
{
    RemoveAll();
}

int CCADStack::AddLayer(CCADLayer* layer)
{
    if (!layer)
        return -1;
    // Add a layer once only, since RemoveAll deletes each stored pointer.
    m_Layers.push_back(layer);
    return static_cast<int>(m_Layers.size()) - 1;
}

CCADLayer* CCADStack::GetLayer(int index) const
{
    if (index < 0 || index >= GetLayerCount())
        return nullptr;
    return m_Layers[static_cast<size_t>(index)];
}

bool CCADStack::RemoveLayer(int index)
{
    if (index < 0 || index >= GetLayerCount())
        return false;
    delete m_Layers[static_cast<size_t>(index)];
    // Later layers move down by one, so indices from AddLayer go stale: after removing layer 0,
    // the former layer 2 is layer 1.
    m_Layers.erase(m_Layers.begin() + index);
    return true;
}

void CCADStack::RemoveAll()
{
    for (CCADLayer* l : m_Layers)
        delete l;
    m_Layers.clear();
    m_System.Clear();
    m_Legend.Clear();
}

void CCADStack::Draw(const CTransformer& transformer, CDC* pDC)
{
    for (CCADLayer* l : m_Layers)
        l->Draw(transformer, pDC);
    m_System.Draw(transformer, pDC);
    m_Legend.Draw(transformer, pDC);
}

bool CCADStack::GetExtents(CRect2D& rect) const
{
    bool any = false;
    CRect2D out;
    auto join = [&](const CCADLayer& layer)
    {
        CRect2D r;
        if (!layer.GetExtents(r))
            return;
        // The first extents found seed the union; starting from a default rectangle could wrongly
        // pull its coordinates in.
        if (!any)
            out = r, any = true;
        else
        {
            out.m_dMinX = std::min(out.m_dMinX, r.m_dMinX);
            out.m_dMinY = std::min(out.m_dMinY, r.m_dMinY);
            out.m_dMaxX = std::max(out.m_dMaxX, r.m_dMaxX);
            out.m_dMaxY = std::max(out.m_dMaxY, r.m_dMaxY);
        }
    };
    for (const CCADLayer* l : m_Layers)
        join(*l);
    join(m_Legend);
    if (any)
        rect = out;
    return any;
}

bool CCADStack::SystemLayerSetObject(int id, CCADElement* element)
{
    if (!element || id < 0 || id > 0xFFFF)
    {
        delete element;
        return false;
    }
    // The range check above matters for this cast: 65536 would wrap to id 0 and address another
    // object.
    return m_System.Add(static_cast<uint16_t>(id), element, true);
}

bool CCADStack::SystemLayerSetObject(int id, const CPolyline& points, COLORREF colour, double width)
{
    auto* line = new CCADPolyline(points);
    line->SetFgColor(colour);
    line->SetLineWidth(width);
    return SystemLayerSetObject(id, line);
}

bool CCADStack::SystemLayerDeleteObject(int id)
{
    return id >= 0 && id <= 0xFFFF && m_System.Delete(static_cast<uint16_t>(id));
}
