// Element drawing: device points through the map transformer, with thinning of points that fall
// on one device unit, clipping of elements that cross the view's border (to a rectangle around the
// view, so that no clipped edge shows), the point symbols and the icon symbols. No element writes
// past the capacity of the buffer it is given: clipping can add points where a line leaves and
// re-enters the view, so a clipped polyline that would not fit is cut at the buffer's end instead
// of running past it.
#include "basemap/BasemapServices.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CUdfDisplayOptions.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <cmath>
#include <cstdlib>

uint32_t CBasemapElement::Draw(CDC*, const CTransformer*, POINT*, uint32_t, uint32_t)
{
    return 0;
}

// Kinds without a clipped drawing of their own draw whole; the first caller value is the symbol
// parameter that points, multi-points and groups take in place of their own symbol. The second
// value, the view box and the reuse flag only matter to lines and regions.
uint32_t CBasemapElement::DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer,
                                      uint32_t capacity, uint32_t value1, uint32_t, const CBoundingBox&, bool,
                                      uint32_t*)
{
    return Draw(dc, transformer, buffer, capacity, value1);
}

// ---- points ----

uint32_t CBasemapPoint::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                             uint32_t parameter)
{
    if (!transformer || !buffer || capacity < 1)
        return 0;
    uint16_t code;
    uint16_t size;
    if (parameter != 0)
    {
        code = static_cast<uint16_t>(parameter >> 16);
        size = static_cast<uint16_t>(parameter & 0xFF);
    }
    else
    {
        code = GetSymbolCode();
        size = GetSymbolSize();
    }
    const CPoint p = transformer->WorldToDevice(m_Position.m_Point);
    buffer[0] = POINT{p.x, p.y};
    if (dc)
    {
        CBasemapServices& services = BasemapServices();
        if (services.GetUdfDisplayOptions().GetIconSymbols() && size == 0 &&
            code < services.GetSymbolIconCount())
        {
            HICON icon = services.GetSymbolIcon(code);
            if (icon)
                ::DrawIconEx(dc->GetSafeHdc(), p.x - 15, p.y - 15, icon, 0, 0, 0, nullptr, DI_NORMAL);
        }
        else
        {
            DrawSymbol(dc, buffer[0], code, size);
        }
    }
    return 1;
}

bool CBasemapPoint::DrawSymbol(CDC* dc, POINT p, uint16_t code, uint16_t size)
{
    if (code == 31)
        return false;
    if (!dc)
        return true;
    const int h = size / 2;
    const int x = p.x;
    const int y = p.y;
    auto white = [dc] { dc->SelectStockObject(WHITE_BRUSH); };
    switch (code)
    {
    case 33:
    case 39:
    {
        if (code == 39)
            white();
        const POINT pts[4] = {{x, y - h}, {x - h, y}, {x, y + h}, {x + h, y}};
        dc->Polygon(pts, 4);
        break;
    }
    case 34:
    case 40:
    case 46:
        if (code == 40)
            white();
        dc->Ellipse(x - h, y - h, x + h + 1, y + h + 1);
        break;
    case 36:
    case 42:
    case 45:
    {
        if (code == 42)
            white();
        const POINT pts[3] = {{x, y - h}, {x - h, y + h + 1}, {x + h + 1, y + h + 1}};
        dc->Polygon(pts, 3);
        break;
    }
    case 37:
    case 43:
    {
        if (code == 43)
            white();
        const POINT pts[3] = {{x + h + 1, y - h}, {x - h, y - h}, {x, y + h + 1}};
        dc->Polygon(pts, 3);
        break;
    }
    default:
    {
        if (code == 38)
            white();
        const POINT pts[4] = {{x + h + 1, y - h}, {x - h, y - h}, {x - h, y + h + 1}, {x + h + 1, y + h + 1}};
        dc->Polygon(pts, 4);
        break;
    }
    }
    return true;
}

uint32_t CBasemapMultiPoint::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                                  uint32_t parameter)
{
    uint32_t n = 0;
    for (CBasemapElement* member : m_Parts)
    {
        if (n >= capacity)
            break;
        n += member->Draw(dc, transformer, buffer + n, capacity - n, parameter);
    }
    return n;
}

// ---- lines and regions ----

namespace
{
// Writes the device points of a clipped polyline, keeping a point only when it moves more than
// `thin` device units from the last one kept (thin < 0 keeps every point). Never writes past the
// capacity.
uint32_t WriteDevicePoints(const CTransformer& t, const CPoint2D* points, uint32_t count, POINT* buffer,
                           uint32_t capacity, int thin)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const CPoint d = t.WorldToDevice(points[i]);
        if (thin >= 0 && n > 0 && std::abs(d.x - buffer[n - 1].x) <= thin &&
            std::abs(d.y - buffer[n - 1].y) <= thin)
            continue;
        if (n >= capacity)
            break;
        buffer[n++] = POINT{d.x, d.y};
    }
    return n;
}

uint32_t ClipAndWrite(const CTransformer& t, const CBasemapVertexArray& vertices, POINT* buffer,
                      uint32_t capacity, int thin)
{
    if (vertices.GetCount() == 0)
        return 0;
    CPolyline line;
    vertices.AppendTo(line);
    // The clipping keeps device coordinates bounded. It clips to a rectangle half the view's size
    // larger on every side: where an element runs outside the view the clipped polyline follows
    // the rectangle's edge, and that edge must lie off-screen (with room for a wide pen), or a
    // frame around the view would be drawn along the map's borders.
    CRect2D clip = t.GetClipRect();
    clip.Normalize();
    clip.InflateRect(clip.GetWidth() / 2, clip.GetHeight() / 2);
    CPolyline clipped;
    if (!line.Clip(clip, clipped))
        return 0;
    return WriteDevicePoints(t, clipped.GetPoints(), static_cast<uint32_t>(clipped.GetNumPoints()), buffer,
                             capacity, thin);
}
} // namespace

void CBasemapVertexElement::Paint(CDC* dc, const POINT* points, uint32_t count) const
{
    if (!dc)
        return;
    if (IsRegion())
    {
        if (count >= 3)
            dc->Polygon(points, static_cast<int>(count));
    }
    else if (count >= 2)
    {
        dc->Polyline(points, static_cast<int>(count));
    }
}

uint32_t CBasemapVertexElement::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer,
                                     uint32_t capacity, uint32_t parameter)
{
    if (!transformer || !buffer)
        return 0;
    uint32_t n;
    if (parameter & 1)
    {
        n = WriteDevicePoints(*transformer, m_Vertices.GetData(), m_Vertices.GetCount(), buffer, capacity,
                              -1);
    }
    else
    {
        CRect2D extents;
        m_Extents.GetRect(extents);
        if (m_Extents.IsValid() && extents.IsInside(transformer->GetClipRect()))
            n = WriteDevicePoints(*transformer, m_Vertices.GetData(), m_Vertices.GetCount(), buffer, capacity,
                                  1);
        else
            n = ClipAndWrite(*transformer, m_Vertices, buffer, capacity, -1);
    }
    Paint(dc, buffer, n);
    return n;
}

uint32_t CBasemapVertexElement::DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer,
                                            uint32_t capacity, uint32_t /*value1: symbol of a point only*/,
                                            uint32_t /*value2: symbol of a point only*/,
                                            const CBoundingBox& view, bool reuse, uint32_t* partCounts)
{
    if (!buffer || !partCounts)
        return 0;
    uint32_t n;
    if (reuse)
    {
        n = *partCounts < capacity ? *partCounts : capacity;
    }
    else
    {
        if (!transformer)
            return 0;
        if (view.Encloses(m_Extents))
            n = WriteDevicePoints(*transformer, m_Vertices.GetData(), m_Vertices.GetCount(), buffer, capacity,
                                  3);
        else
            n = ClipAndWrite(*transformer, m_Vertices, buffer, capacity, 2);
        *partCounts = n;
    }
    Paint(dc, buffer, n);
    return n;
}

// ---- multi-part kinds ----

uint32_t CBasemapMultiPart::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                                 uint32_t /*parameter: a point's symbol; the parts draw as lines*/)
{
    uint32_t n = 0;
    for (CBasemapElement* part : m_Parts)
        n += part->Draw(dc, transformer, buffer + n, capacity - n, 0);
    return n;
}

uint32_t CBasemapMultiPart::DrawClipped(CDC* dc, const CTransformer* transformer, POINT* buffer,
                                        uint32_t capacity, uint32_t value1, uint32_t value2,
                                        const CBoundingBox& view, bool reuse, uint32_t* partCounts)
{
    if (!partCounts)
        return 0;
    uint32_t n = 0;
    for (size_t i = 0; i < m_Parts.size(); ++i)
        n += m_Parts[i]->DrawClipped(dc, transformer, buffer + n, capacity - n, value1, value2, view, reuse,
                                     &partCounts[i]);
    return n;
}

// ---- group ----

uint32_t CBasemapGroup::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                             uint32_t parameter)
{
    uint32_t n = 0;
    for (CBasemapElement* child : m_Parts)
    {
        const int32_t kind = child->GetKind();
        if (kind == BM_KIND_NONE)
            continue;
        if (kind == BM_KIND_TEXT || kind == BM_KIND_ELLIPSE)
            n += child->Draw(dc, transformer, buffer, capacity, parameter);
        else
            n += child->Draw(dc, transformer, buffer + (n < capacity ? n : capacity),
                             n < capacity ? capacity - n : 0, parameter);
    }
    return n;
}

// ---- rectangle family ----

uint32_t CBasemapEllipse::Draw(CDC* dc, const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                               uint32_t /*parameter: a point's symbol; an ellipse has none*/)
{
    if (!transformer || !buffer || capacity < 4)
        return 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        CBasemapVertex v;
        GetPoint(i, v);
        const CPoint d = transformer->WorldToDevice(v.m_Point);
        buffer[i] = POINT{d.x, d.y};
    }
    if (dc)
    {
        const POINT& p0 = buffer[0];
        const POINT& p2 = buffer[2];
        switch (m_nKind)
        {
        case BM_KIND_RECT:
        case BM_KIND_STYLED_RECT:
            dc->Rectangle(p0.x, p0.y, p2.x, p2.y);
            break;
        case BM_KIND_ROUNDRECT:
        case BM_KIND_STYLED_ROUNDRECT:
        {
            const double width = m_Second.x - m_First.x;
            const int r = width != 0.0 ? static_cast<int>(m_dRadius / width * (buffer[1].x - p0.x)) : 0;
            dc->RoundRect(p0.x, p0.y, p2.x, p2.y, r, r);
            break;
        }
        case BM_KIND_ELLIPSE:
        case BM_KIND_STYLED_ELLIPSE:
            dc->Ellipse(p0.x, p0.y, p2.x, p2.y);
            break;
        default:
            break;
        }
    }
    return 4;
}

// ---- text ----

uint32_t CBasemapText::Draw(CDC* /*dc: the caller draws the text at the corners given back*/,
                            const CTransformer* transformer, POINT* buffer, uint32_t capacity,
                            uint32_t /*parameter: a point's symbol; a text has none*/)
{
    if (!transformer || !buffer || capacity < 4)
        return 0;
    // Drawing changes nothing of the text: the drawing thread and a tap on the map (the pick
    // finds the areas under it by drawing them) draw the same element at once. The box is taken
    // from the outline here, as every change of the outline also sets the text's extents.
    CBoundingBox box;
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
        box.Include(m_Outline[i]);
    CPoint2D corners[4];
    if (m_dAngle == 0.0)
    {
        corners[0].Set(box.MinX(), box.MinY());
        corners[1].Set(box.MaxX(), box.MinY());
        corners[2].Set(box.MaxX(), box.MaxY());
        corners[3].Set(box.MinX(), box.MaxY());
    }
    else
    {
        if (m_Outline.GetNumPoints() < 3)
            return 0;
        for (int i = 0; i < 4; ++i)
            corners[i] = i < m_Outline.GetNumPoints() ? m_Outline[i] : m_Outline[0];
    }
    for (int i = 0; i < 4; ++i)
    {
        const CPoint d = transformer->WorldToDevice(corners[i]);
        buffer[i] = POINT{d.x, d.y};
    }
    return 4;
}

int CBasemapText::GetDeviceHeight(const CTransformer& transformer) const
{
    double x0, y0, x1, y1;
    transformer.WorldToDeviceExact(0.0, 0.0, x0, y0);
    transformer.WorldToDeviceExact(m_dHeight, 0.0, x1, y1);
    return static_cast<int>(std::hypot(x1 - x0, y1 - y0));
}
