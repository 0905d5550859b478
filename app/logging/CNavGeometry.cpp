/*
 * Works out, in grid coordinates, the foot on a line, the nearest station or route node, and the
 * distance and bearing to them. A CNavLine needs both ends before its stations: setting an end
 * rebuilds the equation and the length, but spacing and last station stay as they were until set
 * again. A CNavRoute keeps three views of one path in step: the polyline with all vertices, the
 * nodes without equal neighbours, and the extents.
 */
#include "logging/CNavGeometry.h"

#include "foundation/CGeoPosition.h"
#include "foundation/FoundationServices.h"
#include "coordsys/ConvertUnits.h"
#include "geometry/CSegment.h"
#include "mapcontrol/CMapControl.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
CPoint2D GridPoint(CGeoPosition& position)
{
    return CPoint2D(position.GetX(), position.GetY());
}

// Distance and direction from the position to the target, as the position record gives them.
void DistanceBearingTo(CGeoPosition& position, const CPoint2D& target, double& distance, double& bearing)
{
    CGeoPosition to;
    double dz = 0.0;
    if (!CGeoPosition::FromProjected(target.x, target.y, 0.0, to))
    {
        // A target that cannot be converted gives zero for both values, with no separate sign of
        // failure.
        distance = bearing = 0.0;
        return;
    }
    CGeoPosition::GetDistanceAndBearing(position, to, distance, dz, bearing);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CNavLine

void CNavLine::Rebuild()
{
    // Start and end at one place give no line (its foot and stations are then the start).
    if (LineEquationTwoPoints(m_Start, m_End, m_Line) != LINE_OK)
        m_Line = LINE();
    m_dLength = m_Start.GetDistance(m_End);
}

void CNavLine::SetStart(CGeoPosition& position)
{
    SetStart(GridPoint(position));
}

void CNavLine::SetEnd(CGeoPosition& position)
{
    SetEnd(GridPoint(position));
}

void CNavLine::SetStart(const CPoint2D& point)
{
    m_Start = point;
    Rebuild();
}

void CNavLine::SetEnd(const CPoint2D& point)
{
    m_End = point;
    Rebuild();
}

int CNavLine::SetStationDistance(double spacing)
{
    // The spacing is typed in metres; the line and its stations are in grid coordinates.
    spacing = MetresToGrid(spacing);
    m_dSpacing = spacing;
    // A spacing of 0 (or a line of no length) would divide by zero: such a line has one station.
    if (!(spacing > 0.0) || !(m_dLength > 0.0))
        m_nLastStation = 0;
    else
    {
        // The fraction is dropped, so the last station may lie short of the end: a length of 100
        // with spacing 30 gives stations 0 to 3, the last at 90. The limit is tested before the
        // cast because converting a double beyond the int range is undefined.
        const double n = m_dLength / spacing;
        m_nLastStation = n >= 2147483647.0 ? 2147483647 : static_cast<int>(n);
    }
    return m_nLastStation;
}

void CNavLine::SetStationCount(int n)
{
    m_nLastStation = n;
    // Here n counts the intervals, so station n falls on the end: 100 divided by 4 puts stations 0
    // to 4 at steps of 25. Zero leaves a spacing of 0 and the start as the one station.
    m_dSpacing = n != 0 ? m_dLength / n : 0.0;
}

CPoint2D CNavLine::ProjectPoint(CGeoPosition& position) const
{
    return ProjectPoint(GridPoint(position));
}

CPoint2D CNavLine::ProjectPoint(const CPoint2D& point) const
{
    // The foot is not cut to the stretch between start and end; GetNearestStation needs to see
    // when it lies beyond them.
    CPoint2D foot = m_Start;
    if (LineEquationProjectPoint(m_Line, point, foot) != LINE_OK)
        return m_Start; // a line of no length: everything falls on its start
    return foot;
}

CPoint2D CNavLine::GetStationPoint(int n) const
{
    // Numbers outside the line are drawn to its first or last station, so a caller may step past
    // either end.
    n = std::max(std::min(n, m_nLastStation), 0);
    CPoint2D moved = m_Start;
    if (n == 0 || LineEquationPointMove(m_Line, m_Start, n * m_dSpacing, moved) != LINE_OK)
        return m_Start;
    return moved;
}

CPoint2D CNavLine::GetNearestStation(CGeoPosition& position, int& station) const
{
    return GetNearestStation(GridPoint(position), station);
}

CPoint2D CNavLine::GetNearestStation(const CPoint2D& point, int& station) const
{
    const CPoint2D foot = ProjectPoint(point);
    // Distances carry no sign, so both are needed to tell on which side a foot lies. With length
    // 100 and spacing 30, a foot 20 before the start has dS = 20 and dE = 120 and gets station 0;
    // judged by dS alone it would round to station 1.
    const double dS = m_Start.GetDistance(foot);
    const double dE = m_End.GetDistance(foot);
    if (dS > m_dLength && dE < dS)
        station = m_nLastStation;
    else if (dE > m_dLength && dS < dE)
        station = 0;
    else if (!(m_dSpacing > 0.0))
        station = 0; // no spacing: the one station at the start
    else
    {
        const double n = dS / m_dSpacing;
        // The limit is one below the largest int, which leaves room for the increment that
        // follows.
        station = n >= 2147483646.0 ? 2147483646 : static_cast<int>(n);
        // Rounds to the nearer station, and an exact half stays at the lower one: with spacing 30,
        // a foot at 75 gives station 2 and one at 76 gives 3.
        if (dS - station * m_dSpacing > m_dSpacing / 2)
            ++station;
        // Rounding up can pass the last station: length 110 and spacing 30 end at station 3, but a
        // foot at 108 rounds to 4.
        if (station > m_nLastStation)
            station = m_nLastStation;
    }
    return GetStationPoint(station);
}

void CNavLine::GetLineDistanceBearing(CGeoPosition& position, double& distance, double& bearing) const
{
    DistanceBearingTo(position, ProjectPoint(position), distance, bearing);
}

void CNavLine::GetStationDistanceBearing(CGeoPosition& position, double& distance, double& bearing,
                                         int& station) const
{
    const CPoint2D target = GetNearestStation(position, station);
    DistanceBearingTo(position, target, distance, bearing);
}

void CNavLine::GetEndDistanceBearing(CGeoPosition& position, double& distance, double& bearing) const
{
    DistanceBearingTo(position, m_End, distance, bearing);
    // The line and station variants return the bearing as it was computed; this one brings it into
    // the normal range.
    bearing = NormalizeRadians(bearing);
}

CMapNavLine CNavLine::ToMapLine() const
{
    CMapNavLine line;
    line.m_start = m_Start;
    line.m_end = m_End;
    // The spacing is handed over in grid units, like the two ends.
    line.m_dInterval = m_dSpacing;
    line.m_nStations = m_nLastStation;
    return line;
}

// ---------------------------------------------------------------------------------------------
// CNavRoute

void CNavRoute::AddNode(const CPoint2D& point)
{
    // Only a direct repeat is dropped. A route that comes back to an earlier place gets a second
    // node there.
    if (!m_Nodes.empty() && m_Nodes.back() == point)
        return;
    m_Nodes.push_back(point);
}

void CNavRoute::AddNodes(const CPolyline& line)
{
    for (int i = 0; i < line.GetNumPoints(); ++i)
        AddNode(line[i]);
}

void CNavRoute::AddPoint(const CPoint2D& point)
{
    // The polyline takes repeated points that AddNode drops, so a node index must not be used as a
    // vertex index.
    m_Polyline.AddPoint(point);
    AddNode(point);
    m_Extents.Include(point);
}

void CNavRoute::AppendPolyline(const CPolyline& line, bool allVertices)
{
    const int count = line.GetNumPoints();
    if (count == 0)
        return;
    bool reverse = false;
    // The new line is joined by whichever end is nearer to the route's last vertex. With that
    // vertex at (0, 0), a line from (50, 0) to (10, 0) is reversed and entered at (10, 0). A tie
    // keeps the direction, as does the first line of a route.
    if (m_Polyline.GetNumPoints() > 0 && count >= 2)
    {
        const CPoint2D last = m_Polyline[m_Polyline.GetNumPoints() - 1];
        const double dFirst = line[0].GetDistance(last);
        const double dLast = line[count - 1].GetDistance(last);
        reverse = dFirst > dLast;
    }
    // Block copies in the order of travel (an area's transects make thousands of vertices,
    // rebuilt on every keystroke); nodes equal to the one before them are dropped afterwards.
    const CPoint2D* first = line.GetPoints();
    const size_t oldVertices = static_cast<size_t>(m_Polyline.GetNumPoints());
    if (reverse)
    {
        CPolyline reversed(line);
        reversed.Reverse();
        m_Polyline.AddPolyline(reversed);
    }
    else
        m_Polyline.AddPolyline(line);
    // The pointer is fetched after the append, since growing may move the storage; the old count
    // then marks the first new vertex.
    const CPoint2D* added = m_Polyline.GetPoints() + oldVertices;
    if (allVertices)
    {
        // The comparison starts at the last old node, so a new line that begins exactly there does
        // not repeat it. Earlier nodes need no second pass.
        const size_t from = m_Nodes.empty() ? 0 : m_Nodes.size() - 1;
        m_Nodes.insert(m_Nodes.end(), added, added + count);
        m_Nodes.erase(std::unique(m_Nodes.begin() + static_cast<std::ptrdiff_t>(from), m_Nodes.end()),
                      m_Nodes.end());
    }
    else
    {
        // Only the two ends become nodes, taken from the appended copy so that they follow the
        // direction of travel.
        AddNode(added[0]);
        if (count > 1)
            AddNode(added[count - 1]);
    }
    CPoint2D lo = first[0], hi = first[0];
    for (int i = 1; i < count; ++i)
    {
        lo.x = std::min(lo.x, first[i].x);
        lo.y = std::min(lo.y, first[i].y);
        hi.x = std::max(hi.x, first[i].x);
        hi.y = std::max(hi.y, first[i].y);
    }
    m_Extents.Include(lo);
    m_Extents.Include(hi);
}

void CNavRoute::AssignPolyline(CPolyline&& line)
{
    Clear();
    // The count is read before the move, after which the source must not be relied on. An empty
    // line leaves the route cleared.
    const int count = line.GetNumPoints();
    if (count == 0)
        return;
    m_Polyline = std::move(line);
    const CPoint2D* p = m_Polyline.GetPoints();
    m_Nodes.reserve(static_cast<size_t>(count));
    m_Nodes.push_back(p[0]);
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (int i = 1; i < count; ++i)
    {
        if (!(p[i] == m_Nodes.back()))
            m_Nodes.push_back(p[i]);
        minX = p[i].x < minX ? p[i].x : minX;
        maxX = p[i].x > maxX ? p[i].x : maxX;
        minY = p[i].y < minY ? p[i].y : minY;
        maxY = p[i].y > maxY ? p[i].y : maxY;
    }
    m_Extents.Include(minX, minY);
    m_Extents.Include(maxX, maxY);
}

void CNavRoute::FindNearestNode(const CPoint2D& point, int& index) const
{
    // A route without nodes also gives 0, which GetNodeDistanceBearing then rejects. Among equally
    // near nodes the first wins.
    index = 0;
    double best = DBL_MAX;
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        const double d = point.GetDistance(m_Nodes[i]);
        if (d < best)
        {
            best = d;
            index = static_cast<int>(i);
        }
    }
}

double CNavRoute::GetNearestSegment(const CPoint2D& point, int& index) const
{
    return m_Polyline.DistanceToClosestSegment(point, index);
}

void CNavRoute::GetNodeDistanceBearing(int index, const CPoint2D& position, double& distance, double& bearing,
                                       CPoint2D& node) const
{
    distance = 0.0;
    bearing = 0.0;
    // An index out of range gives zeros and leaves the caller's node unchanged.
    if (index > GetNodeCount() - 1 || index < 0)
        return;
    node = m_Nodes[static_cast<size_t>(index)];
    distance = GridToMetres(position.GetDistance(node));
    bearing = node.GetAzimuth(position);
}

void CNavRoute::GetSegmentDistanceBearing(int index, const CPoint2D& position, double& distance,
                                          double& bearing, CPoint2D& point) const
{
    distance = 0.0;
    bearing = 0.0;
    // A polyline of n vertices has n - 1 segments, so the last valid index is n - 2.
    if (index > m_Polyline.GetNumPoints() - 2 || index < 0)
        return;
    const CPoint2D a = m_Polyline[index];
    const CPoint2D b = m_Polyline[index + 1];
    const double dSeg = std::fabs(position.DistanceToSegment(a, b));
    const double dA = position.GetDistance(a);
    const double dB = position.GetDistance(b);
    // The foot counts only if it is nearer than both ends. For a segment from (0, 0) to (10, 0),
    // position (4, 3) has distances 3, 5 and 6.7 and uses the foot (4, 0), while at (0, 3) the
    // distance to the start is 3 as well and the start is taken.
    if (dSeg < dA && dSeg < dB)
    {
        CSegment segment;
        CPoint2D foot;
        // If no foot can be found, both values stay zero and the caller's point is not touched.
        if (!segment.Create(a, b) || !segment.ProjectPoint(position, foot))
            return;
        distance = GridToMetres(dSeg);
        bearing = foot.GetAzimuth(position);
        point = foot;
    }
    else if (dA < dB)
    {
        distance = GridToMetres(dA);
        bearing = a.GetAzimuth(position);
        point = a;
    }
    else
    {
        // Equal distances to both ends also arrive here and choose the second end.
        distance = GridToMetres(dB);
        bearing = b.GetAzimuth(position);
        point = b;
    }
}

void CNavRoute::Clear()
{
    m_Polyline.Clear();
    m_Nodes.clear();
    m_Extents.Reset();
}
