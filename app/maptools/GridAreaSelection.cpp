/*
 * Turns the current selection into polylines or an area size, looking it up again on each call
 * through the host hooks, so nothing is kept between calls. SelectedRegion and HighlightedArea
 * answer null for an unsuitable selection, and the getters pass that on as false. The last three
 * functions choose between the two sources by the map mode, so a caller need not know which one
 * applies.
 */
#include "maptools/GridAreaSelection.h"

#include "maptools/MapToolsHost.h"
#include "res/MapToolsRes.h"

#include "foundation/MessageDialogs.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "ui/MessageBox.h"

#include <cmath>

namespace
{
IMapToolsElement* SelectedRegion()
{
    IMapToolsElement* e = MT_HOOK(selectedElement)();
    if (!e)
        return nullptr;
    const int kind = e->GetKind();
    // GetSelectedRegionRings relies on this range: it treats 10 and 11 as elements of several
    // parts, and 8 and 9 as a single outline.
    return (kind >= 8 && kind <= 11) ? e : nullptr;
}

const CUdfFeatureRecord* HighlightedArea()
{
    if (!MT_HOOK(hasView)())
        return nullptr;
    const CUdfFeatureRecord* f = MT_HOOK(highlightedFeature)();
    return (f && f->m_nKind == UDF_KIND_AREA) ? f : nullptr;
}

bool MapMode1()
{
    return MT_HOOK(mapMode)() == 1;
}
} // namespace

bool GetSelectedRegionOutline(CPolyline& outline)
{
    IMapToolsElement* e = SelectedRegion();
    if (!e)
        return false;
    e->AppendToPolyline(outline);
    outline.RemoveDuplicate(0.0);
    // One or two points enclose nothing, so they count as a failure, although they were already
    // appended to the outline.
    return outline.GetNumPoints() > 2;
}

bool GetSelectedRegionRings(std::vector<CPolyline>& rings)
{
    IMapToolsElement* e = SelectedRegion();
    if (!e)
        return false;
    if (e->GetKind() >= 10)
    {
        for (int i = 0; i < e->GetPartCount(); ++i)
        {
            CPolyline part;
            e->GetPart(i, part);
            part.RemoveDuplicate(0.0);
            rings.push_back(part);
        }
    }
    else
    {
        CPolyline outline;
        if (!GetSelectedRegionOutline(outline))
            return false;
        rings.push_back(outline);
    }
    return !rings.empty();
}

bool GetHighlightedAreaOutline(CPolyline& outline)
{
    const CUdfFeatureRecord* f = HighlightedArea();
    if (!f)
        return false;
    CPolyline geo;
    for (POSITION p = f->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = f->m_Points.GetNext(p);
        geo.AddPoint(pt->m_dLongitude, pt->m_dLatitude);
    }
    geo.RemoveDuplicate(0.0);
    // Converted points gather in a local line, so a conversion that fails halfway leaves the
    // caller's outline untouched.
    CPolyline grid;
    for (int i = 0; i < geo.GetNumPoints(); ++i)
    {
        double x = 0, y = 0;
        // The line holds longitude as x and latitude as y, while the hook takes latitude first,
        // hence the swapped arguments.
        if (!MT_HOOK(latLonToGrid)(geo[i].y, geo[i].x, x, y))
        {
            CString text;
            text.LoadString(IDS_NO_GEODETIC_TRANSFORM);
            ShowMessage(text, MB_OK);
            return false;
        }
        grid.AddPoint(x, y);
    }
    outline.AddPolyline(grid);
    return true;
}

bool GetHighlightedAreaSize(double& area)
{
    // In the zone's grid unit squared, as a basemap region's size and the cells counted on the
    // outline: the area of the outline the grid is laid on, not the feature's square metres.
    CPolyline outline;
    if (!GetHighlightedAreaOutline(outline))
        return false;
    // Dropping the sign makes the size independent of the direction in which the outline runs.
    area = std::fabs(outline.GetArea());
    return true;
}

bool GetSelectedRegionSize(double& area)
{
    IMapToolsElement* e = SelectedRegion();
    if (!e)
        return false;
    area = e->GetArea();
    return true;
}

bool GetGridArea(CPolyline& outline, std::vector<CPolyline>& rings)
{
    RegisterMapToolsResources();
    // The rings are filled before the outline, so a false result can still leave rings in the
    // caller's vector.
    if (MapMode1())
        return GetSelectedRegionRings(rings) && GetSelectedRegionOutline(outline);
    if (!GetHighlightedAreaOutline(outline))
        return false;
    rings.push_back(outline);
    return true;
}

bool GetGridAreaSize(double& area)
{
    return MapMode1() ? GetSelectedRegionSize(area) : GetHighlightedAreaSize(area);
}

bool IsGridAreaSelected()
{
    return MapMode1() ? SelectedRegion() != nullptr : HighlightedArea() != nullptr;
}
