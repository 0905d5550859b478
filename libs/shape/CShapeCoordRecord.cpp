/*
 * Holds the geometry of one shape: a single flat list of points, the index at which each part
 * starts, and optional lists of measure and Z values. A part runs from its start to the next
 * part's start, or to the end of the points for the last one. The bulk setters replace one list
 * without checking it against the others, so the readers test part bounds before using them. The
 * single-point edits move measure and Z values along only while there is exactly one per point,
 * and they keep the two equal end points of a closed polygon ring equal.
 */
#include "shape/CShapeCoordRecord.h"

#include "geometry/CRect2D.h"

#include <algorithm>

namespace
{
// The values pointer is not touched when count is 0, so it may be null then.
void CopyValues(CArray<double, double>& to, DWORD count, const double* values)
{
    to.SetSize(static_cast<int>(count));
    if (count)
        std::copy(values, values + count, to.GetData());
}
} // namespace

CShapeCoordRecord::CShapeCoordRecord()
    : m_dMMin(0.0), m_dMMax(0.0), m_dZMin(0.0), m_dZMax(0.0), m_nType(SHAPE_NULL)
{
}

CShapeCoordRecord::CShapeCoordRecord(const CShapeCoordRecord& other) : CShapeCoordRecord()
{
    Set(other);
}

CShapeCoordRecord& CShapeCoordRecord::operator=(const CShapeCoordRecord& other)
{
    if (this != &other)
        Set(other);
    return *this;
}

CShapeCoordRecord::CShapeCoordRecord(ShapefileFeatureType type) : CShapeCoordRecord()
{
    m_nType = type;
}

CShapeCoordRecord::CShapeCoordRecord(const CPoint2D& point) : CShapeCoordRecord()
{
    m_nType = SHAPE_POINT;
    m_Points.AddPoint(point);
    m_PartStarts.Add(0);
}

// The part start is added even for an empty polyline, which gives one part without points.
CShapeCoordRecord::CShapeCoordRecord(const CPolyline& polyline, bool bPolygon) : CShapeCoordRecord()
{
    m_nType = bPolygon ? SHAPE_POLYGON : SHAPE_POLYLINE;
    m_Points = polyline;
    m_PartStarts.Add(0);
}

CShapeCoordRecord::~CShapeCoordRecord() = default;

void CShapeCoordRecord::Set(const CShapeCoordRecord& other)
{
    m_PartStarts.Copy(other.m_PartStarts);
    m_Points = other.m_Points;
    m_nType = other.m_nType;
    m_MValues.Copy(other.m_MValues);
    m_ZValues.Copy(other.m_ZValues);
    m_dMMin = other.m_dMMin;
    m_dMMax = other.m_dMMax;
    m_dZMin = other.m_dZMin;
    m_dZMax = other.m_dZMax;
}

// This and the three tests below accept the plain, Z and M variants of their kind; SHAPE_NULL
// matches none of them.
bool CShapeCoordRecord::IsPoint() const
{
    return m_nType == SHAPE_POINT || m_nType == SHAPE_POINTZ || m_nType == SHAPE_POINTM;
}

bool CShapeCoordRecord::IsPolyline() const
{
    return m_nType == SHAPE_POLYLINE || m_nType == SHAPE_POLYLINEZ || m_nType == SHAPE_POLYLINEM;
}

bool CShapeCoordRecord::IsPolygon() const
{
    return m_nType == SHAPE_POLYGON || m_nType == SHAPE_POLYGONZ || m_nType == SHAPE_POLYGONM;
}

bool CShapeCoordRecord::IsMultiPoint() const
{
    return m_nType == SHAPE_MULTIPOINT || m_nType == SHAPE_MULTIPOINTZ || m_nType == SHAPE_MULTIPOINTM;
}

bool CShapeCoordRecord::GetPoint(DWORD i, double& x, double& y) const
{
    CPoint2D p = m_Points.GetPoint(static_cast<int>(i));
    x = p.x;
    y = p.y;
    return true;
}

bool CShapeCoordRecord::GetPart(DWORD i, CPolyline& part) const
{
    const DWORD parts = GetNumParts();
    if (i >= parts)
        return false;
    const DWORD points = GetNumPoints();
    const DWORD start = m_PartStarts[static_cast<int>(i)];
    // With 10 points and starts 0 and 4, part 0 takes points 0-3 and part 1 takes points 4-9.
    const DWORD end = i + 1 < parts ? m_PartStarts[static_cast<int>(i + 1)] : points;
    // Part starts set from outside may be out of order: such a part has no points to give.
    if (start > end || end > points)
        return false;
    part.SetPoints(static_cast<int>(end - start),
                   m_Points.GetPoints() ? m_Points.GetPoints() + start : nullptr);
    return true;
}

// Gives just the first point of the part, which is the whole part where AddPart stored a lone
// point.
bool CShapeCoordRecord::GetPart(DWORD i, CPoint2D& point) const
{
    if (i >= GetNumParts())
        return false;
    const DWORD start = m_PartStarts[static_cast<int>(i)];
    if (start >= GetNumPoints())
        return false;
    point = m_Points[static_cast<int>(start)];
    return true;
}

// Adds no part start, so the point extends the last part.
void CShapeCoordRecord::AddPoint(double x, double y)
{
    m_Points.AddPoint(x, y);
}

bool CShapeCoordRecord::AddPart(const CPoint2D& point)
{
    // The start is the point count before the points go in: with 5 points present, the new part
    // starts at index 5.
    m_PartStarts.Add(GetNumPoints());
    m_Points.AddPoint(point);
    return true;
}

bool CShapeCoordRecord::AddPart(double x, double y)
{
    return AddPart(CPoint2D(x, y));
}

bool CShapeCoordRecord::AddPart(const CPolyline& polyline)
{
    if (polyline.GetNumPoints() == 0)
        return false;
    m_PartStarts.Add(GetNumPoints());
    m_Points.AddPolyline(polyline);
    return true;
}

bool CShapeCoordRecord::Append(const CShapeCoordRecord& other)
{
    // The count is taken once, before anything is added, so appending a record to itself ends
    // after its original parts. A failure midway leaves the parts already added in place.
    const DWORD parts = other.GetNumParts();
    if (parts == 0)
        return false;
    CPolyline part;
    for (DWORD i = 0; i < parts; ++i)
    {
        if (!other.GetPart(i, part) || !AddPart(part))
            return false;
    }
    return true;
}

bool CShapeCoordRecord::SetPoints(DWORD dwCount, const double* pXY)
{
    m_Points.SetPoints(static_cast<int>(dwCount), pXY);
    return true;
}

bool CShapeCoordRecord::SetPoints(DWORD dwCount, const CPoint2D* pPoints)
{
    m_Points.SetPoints(static_cast<int>(dwCount), pPoints);
    return true;
}

// The starts are taken as given; GetPart later refuses a part whose bounds are out of order or
// beyond the points.
bool CShapeCoordRecord::SetParts(DWORD dwCount, const DWORD* pStarts)
{
    m_PartStarts.SetSize(static_cast<int>(dwCount));
    if (dwCount)
        std::copy(pStarts, pStarts + dwCount, m_PartStarts.GetData());
    return true;
}

void CShapeCoordRecord::RemoveAll()
{
    m_Points.Clear();
    m_PartStarts.RemoveAll();
}

void CShapeCoordRecord::Move(double dx, double dy)
{
    m_Points.Move(dx, dy);
}

// Finds the part that holds point i and gives the indices of its two end points, if that part is a
// closed polygon ring. For a square stored as 5 points from index 0, each i from 0 to 4 gives
// first 0 and last 4. On false, first and last are left unchanged.
bool CShapeCoordRecord::GetClosedRing(DWORD i, DWORD& first, DWORD& last) const
{
    const DWORD points = GetNumPoints();
    if (!IsPolygon() || i >= points)
        return false;
    const DWORD parts = GetNumParts();
    for (DWORD k = 0; k < parts; ++k)
    {
        const DWORD start = m_PartStarts[static_cast<int>(k)];
        const DWORD end = k + 1 < parts ? m_PartStarts[static_cast<int>(k + 1)] : points;
        if (i < start || i >= end)
            continue;
        // The smallest closed ring is a triangle plus its repeated first point, hence 4. The
        // difference cannot wrap, because i lies between start and end.
        if (end > points || end - start < 4)
            return false;
        const CPoint2D a = m_Points[static_cast<int>(start)], b = m_Points[static_cast<int>(end - 1)];
        if (a.x != b.x || a.y != b.y)
            return false;
        first = start;
        last = end - 1;
        return true;
    }
    return false;
}

void CShapeCoordRecord::CopyPoint(DWORD from, DWORD to)
{
    const DWORD points = GetNumPoints();
    if (from >= points || to >= points)
        return;
    m_Points[static_cast<int>(to)] = m_Points[static_cast<int>(from)];
    // Values are copied only when there is one per point; otherwise the indices would not
    // correspond.
    if (static_cast<DWORD>(m_MValues.GetSize()) == points)
        m_MValues[static_cast<int>(to)] = m_MValues[static_cast<int>(from)];
    if (static_cast<DWORD>(m_ZValues.GetSize()) == points)
        m_ZValues[static_cast<int>(to)] = m_ZValues[static_cast<int>(from)];
}

// Repeats the first point at the end of a single-part polygon that is still open, so a triangle of
// 3 points becomes 4. A ring already closed is left alone, which makes repeated calls harmless.
void CShapeCoordRecord::CloseRing()
{
    const DWORD points = GetNumPoints();
    if (!IsPolygon() || GetNumParts() != 1 || points == 0)
        return;
    const CPoint2D a = m_Points[0], b = m_Points[static_cast<int>(points - 1)];
    if (a.x == b.x && a.y == b.y)
        return;
    m_Points.AddPoint(a);
    // Compares with the count from before the point was added, since the values have not grown
    // yet.
    if (static_cast<DWORD>(m_MValues.GetSize()) == points)
        m_MValues.Add(m_MValues[0]);
    if (static_cast<DWORD>(m_ZValues.GetSize()) == points)
        m_ZValues.Add(m_ZValues[0]);
}

bool CShapeCoordRecord::MovePoint(DWORD i, double x, double y)
{
    DWORD first = 0, last = 0;
    // Must be settled before the move: afterwards the two ends differ and the ring no longer
    // counts as closed.
    const bool ring = GetClosedRing(i, first, last) && (i == first || i == last);
    if (!m_Points.MovePoint(static_cast<int>(i), x, y))
        return false;
    if (ring)
        m_Points.MovePoint(static_cast<int>(i == first ? last : first), x, y);
    return true;
}

// Works on a single part only, so no later part starts need shifting.
bool CShapeCoordRecord::InsertPoint(DWORD i, const CPoint2D& point)
{
    const DWORD points = GetNumPoints();
    if (GetNumParts() != 1 || points < 2)
        return false;
    DWORD first = 0, last = 0;
    // Looked up before the insertion, while the ring's ends still match.
    const bool ring = GetClosedRing(0, first, last);
    if (!m_Points.InsertPoint(static_cast<int>(i), point))
        return false;
    // The new point gets a 0.0 placeholder, which keeps one value per point.
    if (static_cast<DWORD>(m_MValues.GetSize()) == points)
        m_MValues.InsertAt(static_cast<int>(i), 0.0);
    if (static_cast<DWORD>(m_ZValues.GetSize()) == points)
        m_ZValues.InsertAt(static_cast<int>(i), 0.0);
    // A point put before or after a closed ring becomes its new end, and the opposite end takes
    // the same position. With 5 points, inserting at 0 copies point 0 over point 5, and inserting
    // at 5 copies point 5 over point 0. The old corner survives in its other copy, at index 1 or
    // 4.
    if (ring && i == 0)
        CopyPoint(0, points);
    else if (ring && i == points)
        CopyPoint(points, 0);
    return true;
}

bool CShapeCoordRecord::DeletePoint(DWORD i)
{
    const DWORD points = GetNumPoints();
    const DWORD parts = GetNumParts();
    DWORD first = 0, last = 0;
    // Taken before the deletion, because the test needs both ends in place.
    const bool ringEnd = GetClosedRing(i, first, last) && (i == first || i == last);
    m_Points.DeletePoint(static_cast<int>(i));
    if (i < points && static_cast<DWORD>(m_MValues.GetSize()) == points)
        m_MValues.RemoveAt(static_cast<int>(i));
    if (i < points && static_cast<DWORD>(m_ZValues.GetSize()) == points)
        m_ZValues.RemoveAt(static_cast<int>(i));
    // The ring, one point shorter, now runs from first to last - 1: its other end follows.
    if (ringEnd)
    {
        // In a 5-point ring from 0 to 4, deleting point 0 copies the new point 0 over point 3;
        // deleting point 4 copies point 3 over point 0.
        if (i == first)
            CopyPoint(first, last - 1);
        else
            CopyPoint(last - 1, first);
    }
    // A lone part keeps its start, even when its last point has gone.
    if (parts <= 1)
        return true;

    // Parts after the deleted point start one earlier; a part that held only the deleted point
    // disappears.
    CDWordArray starts;
    for (DWORD j = 0; j < parts; ++j)
    {
        // With 9 points and starts 0, 4 and 5, deleting point 4 keeps 0, drops the one-point part
        // at 4 and turns 5 into 4, so the starts become 0 and 4.
        const DWORD s = m_PartStarts[static_cast<int>(j)];
        if (s < i)
            starts.Add(s);
        else if (s > i)
            starts.Add(s - 1);
        else
        {
            const DWORD next = j + 1 < parts ? m_PartStarts[static_cast<int>(j + 1)] : points;
            // Starts out of order count as size 0 here, as the unsigned difference would otherwise
            // wrap to a huge size.
            const DWORD size = next >= s ? next - s : 0;
            if (size >= 2)
                starts.Add(s);
        }
    }
    m_PartStarts.Copy(starts);
    return true;
}

bool CShapeCoordRecord::GetExtents(CRect2D& rect) const
{
    return m_Points.GetExtents(rect);
}

// The limits a and b may come in either order. They are stored as the range without being compared
// with the values; SetZ follows the same rule.
bool CShapeCoordRecord::SetMeasure(DWORD dwCount, const double* pValues, double a, double b)
{
    CopyValues(m_MValues, dwCount, pValues);
    m_dMMin = std::min(a, b);
    m_dMMax = std::max(a, b);
    return true;
}

// The pointer leads into the record's own storage, so it must not be kept across a change to the
// measure values. GetZ does the same for the Z values.
const double* CShapeCoordRecord::GetMeasure(DWORD& dwCount) const
{
    dwCount = static_cast<DWORD>(m_MValues.GetSize());
    return m_MValues.GetData();
}

void CShapeCoordRecord::GetMeasureMinMax(double& dMin, double& dMax) const
{
    dMin = m_dMMin;
    dMax = m_dMMax;
}

bool CShapeCoordRecord::SetZ(DWORD dwCount, const double* pValues, double a, double b)
{
    CopyValues(m_ZValues, dwCount, pValues);
    m_dZMin = std::min(a, b);
    m_dZMax = std::max(a, b);
    return true;
}

const double* CShapeCoordRecord::GetZ(DWORD& dwCount) const
{
    dwCount = static_cast<DWORD>(m_ZValues.GetSize());
    return m_ZValues.GetData();
}

void CShapeCoordRecord::GetZMinMax(double& dMin, double& dMax) const
{
    dMin = m_dZMin;
    dMax = m_dZMax;
}
