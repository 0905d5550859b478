/*
 * Turns logged features, stored positions and basemap elements into newly allocated drawing
 * elements that pass to the caller; null means none could be made. A basemap element takes two
 * steps: DescribeBasemapElement copies it into a plain CMapElementShape, and the shape overload of
 * CreateCadBlock builds from that copy alone. Logged features need the active document of
 * GetMapApp, while positions use it only to find attributes. The edit frame is separate from these
 * and is reached through a static hook of CCADElement, set by InstallProgramCadDrawing.
 */
#include "mapcontrol/CadFactories.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CBasemapElement.h"
#include "basemap/CVectorLayer.h"
#include "foundation/CGeoPosition.h"
#include "foundation/FileHelpers.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CTransformer.h"
#include "mapcontrol/CCADPicture.h"
#include "mapcontrol/MapApp.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"
#include "ui/Gdi.h"

#include <algorithm>
#include <mutex>

namespace
{
void CopyAttributes(const CUdfFeatureRecord* feature, CCADElement* element)
{
    // GetNext returns the record at pos and moves pos on, to null after the last one, so an empty
    // list makes no pass.
    for (POSITION pos = feature->m_Attributes.GetHeadPosition(); pos;)
    {
        const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(pos);
        element->SetAttribute(a->m_strName, a->GetValueText());
    }
}
} // namespace

CCADElement* CreateCadPolyline(const CUdfFeatureRecord* feature)
{
    if (!feature)
        return nullptr;
    // Every vertex must have its place in the map's grid: one that does not convert would stay in
    // radians among grid metres, a spike to near the grid's origin.
    CPolyline line;
    COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    if (!doc || !doc->GetFeaturePolyline(feature, line))
        return nullptr;
    auto* element = new CCADPolyline(line);
    CopyAttributes(feature, element);
    return element;
}

CCADElement* CreateCadPoint(const CGeoPosition* position)
{
    if (!position)
        return nullptr;
    // A position that cannot be projected has no place on the map.
    CGeoPosition copy(*position);
    // Projecting works on the copy because the caller's position is const and keeps its own
    // coordinates.
    if (!copy.Project())
        return nullptr;
    auto* element = new CCADPoint(copy.GetX(), copy.GetY());
    // Attributes are optional here: without a point record, an active document or a matching
    // feature the point is still returned, just without them.
    if (position->m_pPointRecord)
        if (COrvaFieldDoc* doc = GetMapApp().GetActiveDoc())
            if (const CUdfFeatureRecord* f = doc->FindFeature(position->m_pPointRecord->GetFeatureId()))
                CopyAttributes(f, element);
    return element;
}

// The kind alone selects the form: one point, one joined polyline, or a block with a polyline per
// part. Any other kind, such as 0 or 3, gives null.
CCADElement* CreateCadBlock(const CMapElementShape& element, std::optional<COLORREF> colour,
                            std::optional<double> lineWidth)
{
    CCADElement* made = nullptr;
    const int k = element.kind;
    if ((k == 1 || k == 2) && !element.parts.empty() && element.parts[0].points.GetNumPoints() > 0)
    {
        // Only the first vertex of the first part counts. A point kind without one matches no
        // branch and ends as null.
        const CPoint2D p = element.parts[0].points.GetPoint(0);
        made = new CCADPoint(p.x, p.y);
    }
    else if (k == 4 || k == 5 || k == 8 || k == 9 || (k >= 12 && k <= 15))
    {
        CPolyline all;
        for (const auto& part : element.parts)
            for (int i = 0; i < part.points.GetNumPoints(); ++i)
                all.AddPoint(part.points.GetPoint(i));
        // All parts run together into one line in part order: parts of 3 and 4 vertices become a
        // single polyline of 7.
        made = new CCADPolyline(all);
    }
    else if (k == 6 || k == 7 || k == 10 || k == 11)
    {
        auto* block = new CCADBlock;
        for (const auto& part : element.parts)
        {
            auto* polyline = new CCADPolyline(part.points);
            // A given colour replaces the pen of each part but not its fill, so rings keep their
            // own fill colours.
            polyline->SetFgColor(colour ? *colour : part.penColour);
            polyline->SetBgColor(part.fillColour);
            if (lineWidth)
                polyline->SetLineWidth(*lineWidth);
            block->AddObject(polyline);
        }
        made = block;
    }
    if (!made)
        return nullptr;
    made->SetFgColor(colour ? *colour : element.penColour);
    made->SetBgColor(element.fillColour);
    // The flag is inverted: a shape that is not filled becomes a transparent element, whatever its
    // fill colour.
    made->SetTransparent(!element.filled);
    if (lineWidth)
        made->SetLineWidth(*lineWidth);
    for (const auto& [name, value] : element.attributes)
        made->SetAttribute(name, value);
    return made;
}

bool DescribeBasemapElement(const CBasemapElement* element, CVectorLayer* layer, CMapElementShape& shape)
{
    // The reset comes before the null check, so a reused shape keeps no parts or attributes from
    // an earlier element.
    shape = CMapElementShape();
    if (!element)
        return false;
    // An element without a colour of its own is drawn in its layer's style; the drawing element
    // keeps its own default then.
    auto colourOf = [](COLORREF c, COLORREF fallback) { return c == BM_NO_COLOR ? fallback : c; };
    shape.kind = element->GetKind();
    // The fallback is the shape's default, black pen and white fill. These two colours must be
    // settled before the parts are read, since a part without its own colour falls back to them.
    shape.penColour = colourOf(element->GetPenColor(), shape.penColour);
    shape.fillColour = colourOf(element->GetFillColor(), shape.fillColour);
    shape.filled = element->IsFilled();
    const int k = shape.kind;
    const auto* container = dynamic_cast<const CBasemapContainer*>(element);
    // Both the container type and the kind must fit. Otherwise the element is described as one
    // part with its own colours.
    if (container && (k == BM_KIND_POLYLINE || k == BM_KIND_STYLED_POLYLINE || k == BM_KIND_MULTIREGION ||
                      k == BM_KIND_STYLED_MULTIREGION))
    {
        for (uint32_t i = 0; i < container->GetPartCount(); ++i)
            if (const CBasemapElement* part = container->GetPart(i))
            {
                CMapElementShape::Part p;
                part->AppendToPolyline(p.points);
                p.penColour = colourOf(part->GetPenColor(), shape.penColour);
                p.fillColour = colourOf(part->GetFillColor(), shape.fillColour);
                shape.parts.push_back(p);
            }
    }
    else
    {
        CMapElementShape::Part p;
        element->AppendToPolyline(p.points);
        p.penColour = shape.penColour;
        p.fillColour = shape.fillColour;
        shape.parts.push_back(p);
    }
    // The attribute row of the element, field by field, when the table can load it; a table's
    // fields are padded to their width, the attribute holds the value alone.
    if (CBasemapAttrTable* table = layer ? layer->GetAttrTable() : nullptr)
    {
        // The lock spans both the load and the reading of m_CurrentRecord, so another thread
        // taking it cannot replace the row halfway. A row that fails to load leaves the attributes
        // empty, and the result is still true.
        std::lock_guard<std::recursive_mutex> lock(table->GetLock());
        if (table->LoadRecord(element->GetNumber()))
            for (const CBasemapAttrValue* pair : table->m_CurrentRecord)
                if (pair)
                {
                    CString value = pair->m_strValue;
                    value.Trim();
                    shape.attributes.emplace_back(pair->m_strName, value);
                }
    }
    return true;
}

CCADElement* CreateCadBlock(const CBasemapElement* element, CVectorLayer* layer,
                            std::optional<COLORREF> colour, std::optional<double> lineWidth)
{
    CMapElementShape shape;
    if (!DescribeBasemapElement(element, layer, shape))
        return nullptr;
    return CreateCadBlock(shape, colour, lineWidth);
}

void DrawProgramEditFrame(CCADElement* element, const CTransformer& transformer, CDC* dc)
{
    CRect2D extents;
    if (!element || !dc || !element->GetExtents(extents))
        return;
    const CPoint a = transformer.WorldToDevice(extents.GetMinX(), extents.GetMaxY());
    const CPoint b = transformer.WorldToDevice(extents.GetMaxX(), extents.GetMinY());
    // Sorting the corners keeps the rectangle upright even if the transformer flips an axis.
    CRect r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    // With the null brush, Rectangle draws only the outline and the element stays visible inside
    // it.
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    CPen pen(PS_SOLID, CCADElement::m_nScaleBy, RGB(0, 0, 0));
    CGdiObject* oldPen = dc->SelectObject(&pen);
    r.InflateRect(4, 4);
    dc->Rectangle(r);
    UINT icon = 0;
    POINT at{0, 0};
    // The sizes include the 4 pixels added on each side. Extents of 10 x 40 pixels give 18 x 48
    // and the side icon; 24 pixels of width give 32 and the top icon; a single point gives 8 x 8
    // and no icon.
    if (r.Width() < 32 && r.Height() > 32)
    {
        icon = IDI_CAD_INFO_SIDE;
        at = POINT{r.left - 6, r.top + 8};
    }
    else if (r.Width() >= 32)
    {
        icon = IDI_CAD_INFO_TOP;
        at = POINT{r.left + 8, r.top - 6};
    }
    if (icon)
        if (HICON handle = MapControlIcon(icon))
            dc->DrawIcon(at.x, at.y, handle);
    // Each handle is centred on its corner: a corner at 100, 50 fills x 96 to 103 and y 46 to 53.
    // BLACKNESS ignores the selected brush.
    for (const POINT& c : {r.TopLeft(), r.BottomRight(), CPoint(r.right, r.top), CPoint(r.left, r.bottom)})
        dc->PatBlt(c.x - 4, c.y - 4, 8, 8, BLACKNESS);
    // The old pen goes back before the local pen is destroyed, because GDI must not delete an
    // object still selected into a DC.
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void InstallProgramCadDrawing()
{
    CCADElement::s_pfnDrawEditFrame = &DrawProgramEditFrame;
    CCADPicture::Register();
}
