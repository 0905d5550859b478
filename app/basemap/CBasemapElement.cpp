/*
 * Holds, edits, measures and copies the geometry of basemap elements. Lines and regions keep their
 * points in a vertex array, containers own a list of part elements, and the rectangle family and
 * texts keep a few corner points. Edits on a container go down to its parts, after which it
 * rebuilds its own box from the results. The stored box and point count are caches beside the
 * points, so code that changes points must bring both back in step, the count first because the
 * box is rebuilt by counting through the points. Room must be reserved before points are added one
 * by one.
 */
#include "basemap/CBasemapElement.h"

#include "coordsys/ConvertUnits.h"
#include "coordsys/GeodeticTransform.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <new>

// ---- vertex array ----

bool CBasemapVertexArray::ReserveUninitialised(uint32_t n)
{
    // A block is only ever replaced by a larger one. With capacity 10, asking for 8 is refused,
    // asking for 10 keeps the block and its vertices, and asking for 20 drops the old vertices
    // before allocating, so they are lost even if the allocation fails.
    if (n < m_nCapacity)
        return false;
    if (n == m_nCapacity)
        return true;
    Clear();
    void* block = CLayerHeap::AllocBlock(sizeof(CPoint2D) * static_cast<size_t>(n));
    if (!block)
        return false;
    m_pVertices = static_cast<CPoint2D*>(block);
    m_nCapacity = n;
    return true;
}

// Follows the size rules of ReserveUninitialised but constructs a zero point in each new slot. A
// new block starts with a count of 0, so the slots do not count as vertices until Add fills them.
bool CBasemapVertexArray::Reserve(uint32_t n)
{
    if (n < m_nCapacity)
        return false;
    if (n == m_nCapacity)
        return true;
    Clear();
    void* block = CLayerHeap::AllocBlock(sizeof(CPoint2D) * static_cast<size_t>(n));
    if (!block)
        return false;
    m_pVertices = static_cast<CPoint2D*>(block);
    for (uint32_t i = 0; i < n; ++i)
        new (&m_pVertices[i]) CPoint2D(0.0, 0.0);
    m_nCapacity = n;
    return true;
}

// Does not grow the block: a full array answers 0. Success answers the new count, which is at
// least 1, so the two cannot be confused.
uint32_t CBasemapVertexArray::Add(double x, double y)
{
    if (m_nCount >= m_nCapacity)
        return 0;
    m_pVertices[m_nCount].Set(x, y);
    return ++m_nCount;
}

bool CBasemapVertexArray::InsertAt(uint32_t index, const CBasemapVertex& vertex)
{
    // An index equal to the count is allowed and appends.
    if (index > m_nCount)
        return false;
    if (m_nCount == m_nCapacity)
    {
        // Unlike Add, an insert into a full array grows it, by exactly one slot. The old block is
        // released only after the new one is filled, so a failed allocation leaves the array as it
        // was.
        void* block = CLayerHeap::AllocBlock(sizeof(CPoint2D) * (static_cast<size_t>(m_nCapacity) + 1));
        if (!block)
            return false;
        CPoint2D* grown = static_cast<CPoint2D*>(block);
        // An array that has had no block yet has a null pointer here, which memcpy must not be
        // given even for zero bytes.
        if (m_nCount)
            std::memcpy(grown, m_pVertices, sizeof(CPoint2D) * m_nCount);
        CLayerHeap::FreeBlock(m_pVertices);
        m_pVertices = grown;
        ++m_nCapacity;
    }
    // The ranges overlap, hence memmove. With 4 vertices and index 1, the three in slots 1 to 3
    // move to slots 2 to 4 and slot 1 becomes free.
    if (index < m_nCount)
        std::memmove(&m_pVertices[index + 1], &m_pVertices[index], sizeof(CPoint2D) * (m_nCount - index));
    m_pVertices[index] = vertex.m_Point;
    ++m_nCount;
    return true;
}

bool CBasemapVertexArray::RemoveAt(uint32_t index)
{
    if (index >= m_nCount)
        return false;
    if (index + 1 < m_nCount)
        std::memmove(&m_pVertices[index], &m_pVertices[index + 1], sizeof(CPoint2D) * (m_nCount - index - 1));
    // The capacity stays, so the freed slot can be filled by a later Add.
    --m_nCount;
    return true;
}

void CBasemapVertexArray::SetAt(uint32_t index, const CBasemapVertex& vertex)
{
    if (index < m_nCount)
        m_pVertices[index] = vertex.m_Point;
}

CBasemapVertex CBasemapVertexArray::GetAt(uint32_t index) const
{
    return index < m_nCount ? CBasemapVertex(m_pVertices[index]) : CBasemapVertex();
}

const CPoint2D* CBasemapVertexArray::GetNext(uint32_t& position)
{
    if (position == 0 || position > m_nCount)
        return nullptr;
    const CPoint2D* v = &m_pVertices[position - 1];
    m_nCursor = position - 1;
    // Positions count from 1 so that 0 can mean the end. With two vertices the position runs 1, 2,
    // 0.
    position = position < m_nCount ? position + 1 : 0;
    return v;
}

void CBasemapVertexArray::Clear()
{
    CLayerHeap::FreeBlock(m_pVertices);
    m_pVertices = nullptr;
    m_nCapacity = m_nCount = m_nCursor = 0;
}

void CBasemapVertexArray::CopyFrom(const CBasemapVertexArray& other)
{
    Clear();
    // The copy takes over the source's capacity, not just its count, so it has the same room left
    // for Add. If the source has no block or the allocation fails, this array stays empty.
    if (!other.m_pVertices || !Reserve(other.m_nCapacity))
        return;
    std::memcpy(m_pVertices, other.m_pVertices, sizeof(CPoint2D) * other.m_nCount);
    m_nCount = other.m_nCount;
    m_nCursor = other.m_nCursor;
}

CPolyline* CBasemapVertexArray::ToPolyline() const
{
    // An empty array gives null rather than an empty polyline; otherwise the caller owns the new
    // object.
    if (!m_nCount)
        return nullptr;
    CPolyline* p = new CPolyline;
    AppendTo(*p);
    return p;
}

void CBasemapVertexArray::AppendTo(CPolyline& polyline) const
{
    polyline.Reserve(polyline.GetNumPoints() + static_cast<int>(m_nCount));
    for (uint32_t i = 0; i < m_nCount; ++i)
        polyline.AddPoint(m_pVertices[i]);
}

bool CBasemapVertexArray::SetFromPolyline(const CPolyline& polyline)
{
    // Clearing first brings the capacity to 0. Without that, Reserve would refuse a polyline
    // shorter than the present block.
    Clear();
    const int n = polyline.GetNumPoints();
    if (!Reserve(static_cast<uint32_t>(n)))
        return false;
    for (int i = 0; i < n; ++i)
        Add(polyline[i].x, polyline[i].y);
    return true;
}

// Sums the segments between neighbours without a closing one, so a ring counts its last side only
// if its first vertex is repeated at the end.
double CBasemapVertexArray::GetLength() const
{
    double length = 0.0;
    for (uint32_t i = 1; i < m_nCount; ++i)
        length +=
            std::hypot(m_pVertices[i].x - m_pVertices[i - 1].x, m_pVertices[i].y - m_pVertices[i - 1].y);
    return length;
}

double CBasemapVertexArray::GetArea() const
{
    if (m_nCount < 3)
        return 0.0;
    // Adds the signed trapezoid between each edge and the x axis. For (0,0), (0,1), (1,1), (1,0)
    // only the top edge counts: 1 * (1 + 1) * 0.5 = 1.
    double sum = 0.0;
    for (uint32_t i = 1; i < m_nCount; ++i)
        sum += (m_pVertices[i].x - m_pVertices[i - 1].x) * (m_pVertices[i].y + m_pVertices[i - 1].y) * 0.5;
    const CPoint2D& first = m_pVertices[0];
    const CPoint2D& last = m_pVertices[m_nCount - 1];
    // The closing edge from last to first adds 0 when the ring already repeats its first vertex.
    // The sign of the sum depends on the vertex order, so the absolute value is returned.
    sum += (first.x - last.x) * (first.y + last.y) * 0.5;
    return std::fabs(sum);
}

// ---- element base ----

CBoundingBox& CBasemapElement::GetExtents(CBoundingBox& box) const
{
    // An element with neither a position nor a stored box answers a box at the far end of the
    // number range. RecomputeExtentsFromParts leaves such parts out, since one would stretch the
    // union to DBL_MAX.
    box.Set(DBL_MAX, DBL_MAX, DBL_MAX, DBL_MAX);
    return box;
}

void CBasemapElement::Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre,
                                double angle)
{
    CheckOwned("an element's geometry");
    // The angle is in radians here, while CBasemapText keeps its angle in degrees. Each point is
    // moved, then scaled about the centre, then rotated about it: with centre 0, x = 1, dx = 1 and
    // sx = 3 give (1 + 1) * 3 = 6 before the rotation.
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const bool keeps = KeepsExtents();
    // The cast relies on KeepsExtents being true only for classes derived from
    // CBasemapExtentElement. A new class that answers true must derive from it.
    auto* extent = keeps ? static_cast<CBasemapExtentElement*>(this) : nullptr;
    // SetPoint of a line, region or container rebuilds the whole box. Suspending that avoids going
    // through all n points again for each of the n points written.
    if (extent)
        extent->SetExtentsSuspended(true);
    const uint32_t n = GetPointCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        CBasemapVertex v;
        GetPoint(i, v);
        CPoint2D& p = v.m_Point;
        p.Move(dx, dy);
        p.x = (p.x - centre.x) * sx + centre.x;
        p.y = (p.y - centre.y) * sy + centre.y;
        p.Rotate(centre, s, c);
        SetPoint(i, v);
    }
    if (extent)
    {
        // The suspension must end first, because RecomputeExtents returns at once while it is on.
        extent->SetExtentsSuspended(false);
        extent->RecomputeExtents();
    }
}

// ---- extent element ----

CBoundingBox& CBasemapExtentElement::GetExtents(CBoundingBox& box) const
{
    box = m_Extents;
    return box;
}

void CBasemapExtentElement::RecomputeExtents()
{
    CheckOwned("an element's geometry");
    if (m_bExtentsSuspended)
        return;
    // Points are read through the virtual GetPoint, so the same loop serves vertex arrays,
    // containers, corners and text outlines. The point count must be right before the call; with a
    // count of 0 the box stays reset.
    m_Extents.Reset();
    const uint32_t n = GetPointCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        CBasemapVertex v;
        GetPoint(i, v);
        m_Extents.Include(v.m_Point);
    }
}

// Each class copies itself onto the current layer heap; a failed allocation answers none.
template <class T> static CBasemapElement* CloneOf(const T& self)
{
    try
    {
        // T is the class whose Clone made the call. A derived class without its own Clone override
        // would be copied as its base and lose its own members, which is why even the styled
        // classes have one.
        return new T(self);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

CBasemapElement* CBasemapExtentElement::Clone() const
{
    return CloneOf(*this);
}

// ---- point ----

CBoundingBox& CBasemapPoint::GetExtents(CBoundingBox& box) const
{
    // Set takes min x, max x, min y, max y, so a point gives a box of zero width and height.
    box.Set(m_Position.m_Point.x, m_Position.m_Point.x, m_Position.m_Point.y, m_Position.m_Point.y);
    return box;
}

CBasemapElement* CBasemapPoint::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledPoint::Clone() const
{
    return CloneOf(*this);
}

bool CBasemapPoint::AddPoint(double x, double y)
{
    CheckOwned("an element's geometry");
    // A point has one position, so a second call replaces the first instead of adding to it.
    m_Position.m_Point.Set(x, y);
    return true;
}

void CBasemapPoint::Scale(double f)
{
    CheckOwned("an element's geometry");
    m_Position.m_Point.x *= f;
    m_Position.m_Point.y *= f;
}

bool CBasemapPoint::ConvertLatLonToGrid()
{
    CheckOwned("an element's geometry");
    return LatLonPointToGrid(m_Position.m_Point);
}

// ---- containers ----

CBasemapContainer::CBasemapContainer(const CBasemapContainer& o) : CBasemapExtentElement(o)
{
    // A deep copy: the parts are cloned, because both containers delete their own parts. The box
    // and point count come from the base copy.
    m_Parts.reserve(o.m_Parts.size());
    for (CBasemapElement* part : o.m_Parts)
    {
        CBasemapElement* copy = part->Clone();
        if (copy)
            m_Parts.push_back(copy);
    }
}

void CBasemapContainer::DeleteParts()
{
    while (!m_Parts.empty())
    {
        CBasemapElement* part = m_Parts.back();
        // Taken off the list before it is deleted, so the list holds no pointer to a deleted part.
        m_Parts.pop_back();
        delete part;
    }
}

void CBasemapContainer::MarkInLayer()
{
    CBasemapExtentElement::MarkInLayer();
    for (CBasemapElement* part : m_Parts)
        part->MarkInLayer();
}

// The container owns the part from here on and deletes it in its destructor. The part's count and
// box are read once, now, so its points must be in place before it is appended.
void CBasemapContainer::AppendPart(CBasemapElement* part)
{
    CheckOwned("an element's geometry");
    if (!part)
        return;
    if (m_bInLayer)
        part->MarkInLayer();
    m_Parts.push_back(part);
    m_nPointCount += part->GetPointCount();
    CBoundingBox box;
    m_Extents.Include(part->GetExtents(box));
}

// Indexes run on across the parts. With parts of 3 and 5 points, index 4 passes the first part
// (before = 3) and reads point 1 of the second. Past the last point, v is left unchanged.
void CBasemapContainer::GetPoint(uint32_t index, CBasemapVertex& v) const
{
    uint32_t before = 0;
    for (CBasemapElement* part : m_Parts)
    {
        const uint32_t n = part->GetPointCount();
        if (index < before + n)
        {
            part->GetPoint(index - before, v);
            return;
        }
        before += n;
    }
}

void CBasemapContainer::SetPoint(uint32_t index, const CBasemapVertex& v)
{
    CheckOwned("an element's geometry");
    uint32_t before = 0;
    for (CBasemapElement* part : m_Parts)
    {
        const uint32_t n = part->GetPointCount();
        if (index < before + n)
        {
            part->SetPoint(index - before, v);
            RecomputeExtents();
            return;
        }
        before += n;
    }
}

void CBasemapContainer::AppendToPolyline(CPolyline& p) const
{
    for (CBasemapElement* part : m_Parts)
        part->AppendToPolyline(p);
}

void CBasemapContainer::Move(double dx, double dy)
{
    CheckOwned("an element's geometry");
    for (CBasemapElement* part : m_Parts)
        part->Move(dx, dy);
    RecomputeExtents();
}

// Reads the boxes of the parts instead of their points, so those must be current. Point kinds are
// named separately because they keep no stored box but can answer one from their position.
void CBasemapContainer::RecomputeExtentsFromParts()
{
    m_Extents.Reset();
    CBoundingBox box;
    for (CBasemapElement* part : m_Parts)
        if (part->KeepsExtents() || part->GetKind() == BM_KIND_POINT ||
            part->GetKind() == BM_KIND_STYLED_POINT)
            m_Extents.Include(part->GetExtents(box));
}

void CBasemapContainer::Scale(double f)
{
    CheckOwned("an element's geometry");
    for (CBasemapElement* part : m_Parts)
        part->Scale(f);
    // The parts have to be scaled first: both versions of this step read the results, the group's
    // from the points and the others' from the part boxes.
    RebuildBoxAfterParts();
}

bool CBasemapContainer::ConvertLatLonToGrid()
{
    CheckOwned("an element's geometry");
    // Stops at the first part that fails. Parts before it are then already in grid units and the
    // container's box is not rebuilt.
    for (CBasemapElement* part : m_Parts)
        if (!part->ConvertLatLonToGrid())
            return false;
    RebuildBoxAfterParts();
    return true;
}

bool CBasemapMultiPart::DeletePoint(uint32_t index)
{
    CheckOwned("an element's geometry");
    uint32_t before = 0;
    for (auto it = m_Parts.begin(); it != m_Parts.end(); ++it)
    {
        CBasemapElement* part = *it;
        const uint32_t n = part->GetPointCount();
        // Parts without points are passed over here as well, as no index is below before + 0.
        if (index >= before + n)
        {
            before += n;
            continue;
        }
        if (!part->DeletePoint(index - before))
            return false;
        --m_nPointCount;
        if (part->GetPointCount() == 0)
        {
            // Erasing invalidates the iterator, which is harmless only because the function
            // returns without going round the loop again.
            m_Parts.erase(it);
            delete part;
        }
        else if (auto* extent = dynamic_cast<CBasemapExtentElement*>(part))
            extent->RecomputeExtents();
        // DeletePoint of a line or region leaves its own box alone, so the part's box is rebuilt
        // above before this union reads it.
        RecomputeExtentsFromParts();
        return true;
    }
    return false;
}

double CBasemapContainer::GetArea() const
{
    double a = 0.0;
    for (CBasemapElement* part : m_Parts)
        a += part->GetArea();
    return a;
}

double CBasemapContainer::GetLength() const
{
    double l = 0.0;
    for (CBasemapElement* part : m_Parts)
        l += part->GetLength();
    return l;
}

// ---- group ----

CBasemapElement* CBasemapGroup::Clone() const
{
    return CloneOf(*this);
}

void CBasemapGroup::SetColor(COLORREF c)
{
    CheckOwned("an element's style");
    for (CBasemapElement* part : m_Parts)
        part->SetColor(c);
}

void CBasemapGroup::SetFillColor(COLORREF c)
{
    CheckOwned("an element's style");
    for (CBasemapElement* part : m_Parts)
        part->SetFillColor(c);
}

void CBasemapGroup::Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre,
                              double angle)
{
    CheckOwned("an element's geometry");
    // Parts transform themselves instead of going through the base's GetPoint and SetPoint loop,
    // because texts and the rectangle family inherit an empty SetPoint, and texts also have to
    // update their angle and height.
    for (CBasemapElement* part : m_Parts)
        part->Transform(sx, sy, dx, dy, centre, angle);
    RecomputeExtents();
}

// Takes ownership of the child and adds its present point count to the group's. With recompute
// false the box is left stale, which lets a caller add many children and rebuild the box once at
// the end.
void CBasemapGroup::AddChild(CBasemapElement* child, bool recompute)
{
    CheckOwned("an element's geometry");
    if (!child)
        return;
    if (m_bInLayer)
        child->MarkInLayer();
    m_Parts.push_back(child);
    SetPointCount(GetPointCount() + child->GetPointCount());
    if (recompute)
        RecomputeExtents();
}

// Kinds 0 to 3 pass, which takes in the single, styled and multi-point kinds. An empty group
// answers true.
bool CBasemapGroup::IsPointGroup() const
{
    for (CBasemapElement* part : m_Parts)
        if (part->GetKind() >= 4)
            return false;
    return true;
}

// ---- multi-point ----

CBasemapElement* CBasemapMultiPoint::Clone() const
{
    return CloneOf(*this);
}

bool CBasemapMultiPoint::ReservePoints(uint32_t n)
{
    CheckOwned("an element's geometry");
    // A multi-point that already has parts is left as it is and still answers true, whatever n is.
    if (!m_Parts.empty())
        return true;
    try
    {
        // Reserving the list first means the loop's push_back cannot reallocate, so only creating
        // a point can fail there. The points made up to then are deleted in the handler.
        m_Parts.reserve(n);
        for (uint32_t i = 0; i < n; ++i)
            m_Parts.push_back(new CBasemapPoint);
    }
    catch (const std::bad_alloc&)
    {
        DeleteParts();
        return false;
    }
    m_nPointCount = n;
    return true;
}

void CBasemapMultiPoint::SetPoint(uint32_t index, const CBasemapVertex& v)
{
    CheckOwned("an element's geometry");
    if (index >= m_Parts.size())
        return;
    // Each part made by ReservePoints holds one point, so the point index is the part index and
    // the walk over the parts in the base version is not needed.
    m_Parts[index]->SetPoint(0, v);
    RecomputeExtents();
}

// ---- line and region ----

CBasemapVertexElement::CBasemapVertexElement(const CBasemapVertexElement& o) : CBasemapExtentElement(o)
{
    m_Vertices.CopyFrom(o.m_Vertices);
}

bool CBasemapVertexElement::AddPoint(double x, double y)
{
    CheckOwned("an element's geometry");
    // Fails when no reserved room is left, and box and count then stay untouched. Adding a point
    // can only widen the box, so it is extended instead of rebuilt.
    if (!m_Vertices.Add(x, y))
        return false;
    m_Extents.Include(x, y);
    ++m_nPointCount;
    return true;
}

bool CBasemapVertexElement::SetVertices(const CPoint2D* points, uint32_t count)
{
    CheckOwned("an element's geometry");
    // Refused on an element that already has vertices, and also when the reserved capacity is
    // larger than count, since ReserveUninitialised does not shrink.
    if (m_Vertices.GetCount() != 0 || !m_Vertices.ReserveUninitialised(count))
        return false;
    CPoint2D* data = m_Vertices.GetData();
    if (count)
        std::memcpy(data, points, sizeof(CPoint2D) * count);
    m_Vertices.SetCount(count);
    // The starting values are inverted so that the first point replaces all four. With no points
    // they would remain inverted, so the box is extended only when count is not 0.
    double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
    for (uint32_t i = 0; i < count; ++i)
    {
        minX = std::min(minX, data[i].x);
        maxX = std::max(maxX, data[i].x);
        minY = std::min(minY, data[i].y);
        maxY = std::max(maxY, data[i].y);
    }
    if (count)
        m_Extents.Include(CBoundingBox(minX, maxX, minY, maxY));
    m_nPointCount += count;
    return true;
}

void CBasemapVertexElement::GetPoint(uint32_t i, CBasemapVertex& v) const
{
    if (i < m_Vertices.GetCount())
        v.m_Point = m_Vertices.GetData()[i];
}

void CBasemapVertexElement::SetPoint(uint32_t i, const CBasemapVertex& v)
{
    CheckOwned("an element's geometry");
    m_Vertices.SetAt(i, v);
    RecomputeExtents();
}

void CBasemapVertexElement::Move(double dx, double dy)
{
    CheckOwned("an element's geometry");
    CPoint2D* p = m_Vertices.GetData();
    for (uint32_t i = 0; i < m_Vertices.GetCount(); ++i)
        p[i].Move(dx, dy);
    RecomputeExtents();
}

void CBasemapVertexElement::Scale(double f)
{
    CheckOwned("an element's geometry");
    CPoint2D* p = m_Vertices.GetData();
    // The box is rebuilt in the same loop that scales about the origin, which saves a second pass
    // through RecomputeExtents.
    m_Extents.Reset();
    for (uint32_t i = 0; i < m_Vertices.GetCount(); ++i)
    {
        p[i] = p[i] * f;
        m_Extents.Include(p[i]);
    }
}

bool CBasemapVertexElement::ConvertLatLonToGrid()
{
    CheckOwned("an element's geometry");
    CPoint2D* p = m_Vertices.GetData();
    m_Extents.Reset();
    for (uint32_t i = 0; i < m_Vertices.GetCount(); ++i)
    {
        if (!LatLonPointToGrid(p[i]))
            return false;
        m_Extents.Include(p[i]);
    }
    return true;
}

// Keeps the count in step but not the box, which can now be too large. The multi-part DeletePoint
// rebuilds it; a caller working directly on a line or region has to call RecomputeExtents.
bool CBasemapVertexElement::DeletePoint(uint32_t i)
{
    CheckOwned("an element's geometry");
    if (m_nPointCount == 0 || i >= m_Vertices.GetCount())
        return false;
    --m_nPointCount;
    return m_Vertices.RemoveAt(i);
}

bool CBasemapVertexElement::InsertPoint(uint32_t i, const CBasemapVertex& v)
{
    CheckOwned("an element's geometry");
    if (!m_Vertices.InsertAt(i, v))
        return false;
    ++m_nPointCount;
    return true;
}

CBasemapElement* CBasemapLine::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledLine::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapRegion::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledRegion::Clone() const
{
    return CloneOf(*this);
}

bool CBasemapRegion::SetFromPolyline(const CPolyline& p)
{
    CheckOwned("an element's geometry");
    if (!m_Vertices.SetFromPolyline(p))
        return false;
    // Set before the box is rebuilt, because RecomputeExtents visits as many points as this count
    // says.
    SetPointCount(static_cast<uint32_t>(p.GetNumPoints()));
    RecomputeExtents();
    return true;
}

CBasemapElement* CBasemapPolyline::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledPolyline::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapMultiRegion::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledMultiRegion::Clone() const
{
    return CloneOf(*this);
}

// ---- rectangle family ----

CBasemapElement* CBasemapEllipse::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapStyledEllipse::Clone() const
{
    return CloneOf(*this);
}

void CBasemapEllipse::SetCorners(const CPoint2D& first, const CPoint2D& second, double radius)
{
    CheckOwned("an element's geometry");
    m_First = first;
    m_Second = second;
    m_dRadius = radius;
    m_Extents = CBoundingBox(first, second);
    // Only two opposite corners are stored, but four points are reported; GetPoint derives the
    // other two.
    m_nPointCount = 4;
}

void CBasemapEllipse::GetPoint(uint32_t index, CBasemapVertex& v) const
{
    // Goes round the rectangle. With corners (0,0) and (10,5) the points are (0,0), (10,0),
    // (10,5), (0,5). Higher indexes leave v unchanged.
    switch (index)
    {
    case 0:
        v.m_Point = m_First;
        break;
    case 1:
        v.m_Point.Set(m_Second.x, m_First.y);
        break;
    case 2:
        v.m_Point = m_Second;
        break;
    case 3:
        v.m_Point.Set(m_First.x, m_Second.y);
        break;
    default:
        break;
    }
}

void CBasemapEllipse::Scale(double f)
{
    CheckOwned("an element's geometry");
    m_First = m_First * f;
    m_Second = m_Second * f;
    // An unset box is skipped, so that its limits are not turned into ordinary-looking
    // coordinates.
    if (m_Extents.IsValid())
        m_Extents.Set(m_Extents.MinX() * f, m_Extents.MaxX() * f, m_Extents.MinY() * f, m_Extents.MaxY() * f);
    m_dRadius *= f;
}

bool CBasemapEllipse::ConvertLatLonToGrid()
{
    CheckOwned("an element's geometry");
    // All four corners are converted, because a rectangle in degrees need not stay upright on the
    // grid. They are local copies, so a failing corner leaves the element unchanged.
    CPoint2D corners[4] = {m_First, CPoint2D(m_Second.x, m_First.y), m_Second,
                           CPoint2D(m_First.x, m_Second.y)};
    // x holds the longitude and y the latitude, both in degrees. They are read here because
    // m_First is overwritten with grid values before the radius is converted.
    const double lat = m_First.y * M_PI / 180.0;
    const double lon = m_First.x * M_PI / 180.0;
    CBoundingBox box;
    for (CPoint2D& c : corners)
    {
        if (!LatLonPointToGrid(c))
            return false;
        box.Include(c);
    }
    m_Extents = box;
    // The stored rectangle becomes the upright box around the converted corners, so m_First is now
    // the minimum corner even if it was another one before.
    m_First.Set(box.MinX(), box.MinY());
    m_Second.Set(box.MaxX(), box.MaxY());
    const double delta = RadToSignedDms(GeoDeltaPerGridUnit(lat, lon));
    // Guards the division; with 0 the radius keeps its old value.
    if (delta != 0.0)
        m_dRadius /= delta;
    return true;
}

// ---- text ----

CBasemapElement* CBasemapText::Clone() const
{
    return CloneOf(*this);
}

void CBasemapText::ExtentsFromOutline()
{
    m_Extents.Reset();
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
        m_Extents.Include(m_Outline[i]);
}

void CBasemapText::SetTextBox(const CString& text, double x1, double y1, double x2, double y2)
{
    CheckOwned("an element's geometry");
    m_Extents = CBoundingBox(CPoint2D(x1, y1), CPoint2D(x2, y2));
    m_Outline.Clear();
    // The order of the outline matters: 0 to 1 runs along the text and 0 to 3 along its height.
    // Transform takes the angle from the first pair and ConvertLatLonToGrid the height from the
    // second.
    m_Outline.AddPoint(x1, y1);
    m_Outline.AddPoint(x2, y1);
    m_Outline.AddPoint(x2, y2);
    m_Outline.AddPoint(x1, y2);
    m_nPointCount = 4;
    m_strText = text;
    m_dHeight = std::fabs(y2 - y1);
    m_dAngle = 0.0;
}

void CBasemapText::SetText(const CString& text, const CPoint2D& o, double angle, double height)
{
    CheckOwned("an element's geometry");
    m_dHeight = std::fabs(height);
    // The width is an estimate of 0.7 of the height per character: 4 characters of height 10 give
    // 0.7 * 4 * 10 = 28.
    const double w = 0.7 * text.GetLength() * m_dHeight;
    m_Outline.Clear();
    m_Outline.AddPoint(o.x, o.y);
    m_Outline.AddPoint(o.x + w, o.y);
    m_Outline.AddPoint(o.x + w, o.y + m_dHeight);
    m_Outline.AddPoint(o.x, o.y + m_dHeight);
    if (angle != 0.0)
    {
        // The angle comes in degrees. The corners turn about the origin of the text, which is
        // corner 0 and so stays in place.
        const double a = angle * M_PI / 180.0;
        for (int i = 0; i < 4; ++i)
            m_Outline[i].Rotate(o, std::sin(a), std::cos(a));
    }
    ExtentsFromOutline();
    m_nPointCount = 4;
    m_strText = text;
    m_dAngle = angle;
}

void CBasemapText::GetPoint(uint32_t index, CBasemapVertex& v) const
{
    if (index < static_cast<uint32_t>(m_Outline.GetNumPoints()))
        v.m_Point = m_Outline[static_cast<int>(index)];
}

void CBasemapText::Transform(double sx, double sy, double dx, double dy, const CPoint2D& centre, double angle)
{
    CheckOwned("an element's geometry");
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
    {
        CPoint2D& p = m_Outline[i];
        // Scales about the coordinate origin and then moves, where the base version moves first
        // and scales about the centre. With x = 10, sx = 2 and dx = 3 the result is 23 before the
        // rotation.
        p.x *= sx;
        p.y *= sy;
        p.Move(dx, dy);
        p.Rotate(centre, s, c);
    }
    // The angle is measured from the first outline side after the change, since unequal sx and sy
    // tilt a slanted baseline as well as the rotation does.
    if (m_Outline.GetNumPoints() >= 2)
        m_dAngle =
            std::atan2(m_Outline[1].y - m_Outline[0].y, m_Outline[1].x - m_Outline[0].x) * 180.0 / M_PI;
    m_dHeight *= sy;
    ExtentsFromOutline();
}

void CBasemapText::Scale(double f)
{
    CheckOwned("an element's geometry");
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
        m_Outline[i] = m_Outline[i] * f;
    ExtentsFromOutline();
    m_dHeight *= f;
    // BM_NO_ANCHOR in x marks an anchor that is not set. Scaling it would make the marker look
    // like a real position.
    if (m_Anchor.m_Point.x != BM_NO_ANCHOR)
        m_Anchor.m_Point = m_Anchor.m_Point * f;
}

bool CBasemapText::ConvertLatLonToGrid()
{
    CheckOwned("an element's geometry");
    for (int i = 0; i < m_Outline.GetNumPoints(); ++i)
        if (!LatLonPointToGrid(m_Outline[i]))
            return false;
    ExtentsFromOutline();
    if (m_Anchor.m_Point.x != BM_NO_ANCHOR && !LatLonPointToGrid(m_Anchor.m_Point))
        return false;
    // The height has to follow the outline into grid units, so it is measured again between
    // corners 0 and 3 once both are converted.
    if (m_Outline.GetNumPoints() >= 4)
        m_dHeight = m_Outline[0].GetDistance(m_Outline[3]);
    return true;
}

// ---- arc and placeholder ----

CBasemapElement* CBasemapArc::Clone() const
{
    return CloneOf(*this);
}
CBasemapElement* CBasemapEmptyElement::Clone() const
{
    return CloneOf(*this);
}
