/*
 * Works on one ordered list of points that serves both as an open line and as a polygon. A ring is
 * recognised by its last point repeating the first; the area, centroid and inside tests close the
 * figure themselves, while length and segment distance use just the stored sides. Editing methods
 * check their index and change the list in place. LineOffset and Clip build their output from a
 * copy of the points and move it into the result at the end.
 */
#include "geometry/CPolyline.h"

#include "geometry/CRect2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

// An index out of range gives the point (0,0), which the caller cannot tell from a real point
// there.
CPoint2D CPolyline::GetPoint(int index) const
{
    if (index < 0 || index >= GetNumPoints())
        return CPoint2D();
    return m_Points[static_cast<size_t>(index)];
}

void CPolyline::AddPolyline(const CPolyline& other)
{
    if (&other == this)
    {
        // Inserting a vector's own range into itself is not allowed, because growth can move the
        // elements being read; the copy keeps the source stable.
        std::vector<CPoint2D> copy = m_Points;
        m_Points.insert(m_Points.end(), copy.begin(), copy.end());
        return;
    }
    m_Points.insert(m_Points.end(), other.m_Points.begin(), other.m_Points.end());
}

void CPolyline::SetPoints(int count, const CPoint2D* points)
{
    if (count <= 0 || points == nullptr)
    {
        m_Points.clear();
        return;
    }
    m_Points.assign(points, points + count);
}

// The count is in points, so xy must hold twice as many doubles. The array must not be this line's
// own storage, which is cleared before it is read.
void CPolyline::SetPoints(int count, const double* xy)
{
    m_Points.clear();
    if (count <= 0 || xy == nullptr)
        return;
    m_Points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_Points.emplace_back(xy[2 * i], xy[2 * i + 1]);
}

// Added points are (0,0); a smaller count cuts points off the end, and a negative one empties the
// line.
void CPolyline::SetSize(int count)
{
    m_Points.resize(count > 0 ? static_cast<size_t>(count) : 0u);
}

void CPolyline::Reserve(int count)
{
    if (count > 0)
        m_Points.reserve(static_cast<size_t>(count));
}

bool CPolyline::SetPointAt(int index, const CPoint2D& point)
{
    if (index < 0 || index >= GetNumPoints())
        return false;
    m_Points[static_cast<size_t>(index)] = point;
    return true;
}

bool CPolyline::InsertPoint(int index, const CPoint2D& point)
{
    // An index equal to the number of points is accepted and appends.
    if (index < 0 || index > GetNumPoints())
        return false;
    m_Points.insert(m_Points.begin() + index, point);
    return true;
}

bool CPolyline::DeletePoint(int index)
{
    if (index < 0 || index >= GetNumPoints())
        return false;
    m_Points.erase(m_Points.begin() + index);
    return true;
}

bool CPolyline::MovePoint(int index, double x, double y)
{
    return SetPointAt(index, CPoint2D(x, y));
}

void CPolyline::Move(double dx, double dy)
{
    for (CPoint2D& p : m_Points)
        p.Move(dx, dy);
}

void CPolyline::Reverse()
{
    std::reverse(m_Points.begin(), m_Points.end());
}

// The rectangle is left untouched when the line has no points.
bool CPolyline::GetExtents(CRect2D& rect) const
{
    if (m_Points.empty())
        return false;
    double minX = m_Points[0].x, maxX = minX, minY = m_Points[0].y, maxY = minY;
    for (const CPoint2D& p : m_Points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    rect.Set(minX, maxX, minY, maxY);
    return true;
}

bool CPolyline::IsClosed(double tolerance) const
{
    if (m_Points.size() < 3)
        return false;
    return m_Points.front().GetDistance(m_Points.back()) <= tolerance;
}

// Compares exactly, unlike IsClosed: a line whose ends differ by a tiny amount still gets the
// extra point.
void CPolyline::ClosePolygon()
{
    if (m_Points.size() >= 3 && m_Points.front() != m_Points.back())
        m_Points.push_back(m_Points.front());
}

int CPolyline::RemoveDuplicate(double tolerance)
{
    if (m_Points.size() < 2)
        return 0;
    size_t kept = 1;
    for (size_t i = 1; i < m_Points.size(); ++i)
    {
        // The comparison is with the last point kept, not with the neighbour, so small steps add
        // up: at x = 0, 0.6 and 1.2 with tolerance 1, the 0.6 goes but 1.2 stays. The final point
        // can be dropped as well.
        if (m_Points[i].GetDistance(m_Points[kept - 1]) <= tolerance)
            continue;
        m_Points[kept++] = m_Points[i];
    }
    int removed = static_cast<int>(m_Points.size() - kept);
    m_Points.resize(kept);
    return removed;
}

// Douglas-Peucker thinning: the point farthest from the chord of a range is kept if it lies beyond
// the tolerance, and the range is split there; otherwise everything between the ends goes. For
// (0,0), (5,1), (10,0) the middle point is 1 away, so tolerance 2 removes it and 0.5 keeps it. The
// first and last points stay. On a ring the first chord has no length, and DistanceToSegment then
// measures from the shared end point.
int CPolyline::Generalize(double tolerance)
{
    size_t n = m_Points.size();
    // Written as a negation so that a NaN tolerance is turned away too.
    if (!(tolerance > 0.0) || n < 3)
        return 0;
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    // Explicit stack of (first, last) index ranges, so that long lines cannot exhaust the stack.
    std::vector<std::pair<size_t, size_t>> ranges;
    ranges.emplace_back(0, n - 1);
    while (!ranges.empty())
    {
        auto [first, last] = ranges.back();
        ranges.pop_back();
        if (last <= first + 1)
            continue;
        double worst = -1.0;
        size_t worstIndex = first;
        for (size_t i = first + 1; i < last; ++i)
        {
            double d = std::fabs(m_Points[i].DistanceToSegment(m_Points[first], m_Points[last]));
            if (d > worst)
            {
                worst = d;
                worstIndex = i;
            }
        }
        if (worst > tolerance)
        {
            keep[worstIndex] = 1;
            ranges.emplace_back(first, worstIndex);
            ranges.emplace_back(worstIndex, last);
        }
    }
    size_t kept = 0;
    // Points are moved down only after the search, because the ranges refer to the original
    // indices.
    for (size_t i = 0; i < n; ++i)
        if (keep[i])
            m_Points[kept++] = m_Points[i];
    m_Points.resize(kept);
    return static_cast<int>(n - kept);
}

bool CPolyline::Convert(PointConvertFunc convert, bool flag)
{
    if (convert == nullptr)
        return false;
    // Converting a copy makes this all or nothing: one failing point leaves the whole line as it
    // was.
    std::vector<CPoint2D> converted = m_Points;
    for (CPoint2D& p : converted)
        if (!p.Convert(convert, flag))
            return false;
    m_Points = std::move(converted);
    return true;
}

double CPolyline::GetLength() const
{
    double length = 0.0;
    for (size_t i = 1; i < m_Points.size(); ++i)
        length += m_Points[i].GetDistance(m_Points[i - 1]);
    return length;
}

double CPolyline::GetArea() const
{
    size_t n = m_Points.size();
    if (n < 3)
        return 0.0;
    // Shoelace sum taken relative to the first point, which keeps precision for large map
    // coordinates; the closing side contributes nothing when it is stored.
    const CPoint2D& o = m_Points[0];
    double sum = 0.0;
    for (size_t i = 1; i + 1 < n; ++i)
    {
        double x1 = m_Points[i].x - o.x, y1 = m_Points[i].y - o.y;
        double x2 = m_Points[i + 1].x - o.x, y2 = m_Points[i + 1].y - o.y;
        // Twice the signed area of the triangle from the first point to side i. A 4 by 3 rectangle
        // gives 12 + 12 = 24, halved to 12.
        sum += x1 * y2 - x2 * y1;
    }
    return std::fabs(sum) / 2;
}

// Averages the triangle centroids weighted by signed area, so the direction of the ring cancels
// out. Without an area, as for a straight line or fewer than three points, it falls back to the
// mean of the points, in which a repeated closing point counts twice.
bool CPolyline::GetCentroid(CPoint2D& centre) const
{
    size_t n = m_Points.size();
    if (n == 0)
        return false;
    const CPoint2D& o = m_Points[0];
    double a2 = 0.0, cx = 0.0, cy = 0.0;
    for (size_t i = 1; i + 1 < n; ++i)
    {
        double x1 = m_Points[i].x - o.x, y1 = m_Points[i].y - o.y;
        double x2 = m_Points[i + 1].x - o.x, y2 = m_Points[i + 1].y - o.y;
        double cross = x1 * y2 - x2 * y1;
        a2 += cross;
        cx += (x1 + x2) * cross;
        cy += (y1 + y2) * cross;
    }
    if (a2 != 0.0)
    {
        // A triangle's centroid is a third of its corner sum, hence the 3. For the rectangle
        // (0,0), (4,0), (4,3), (0,3), cx is 96 + 48 = 144 and a2 is 24, so x is 144 / 72 = 2.
        centre.Set(o.x + cx / (3 * a2), o.y + cy / (3 * a2));
        return true;
    }
    double sx = 0.0, sy = 0.0;
    for (const CPoint2D& p : m_Points)
    {
        sx += p.x;
        sy += p.y;
    }
    centre.Set(sx / static_cast<double>(n), sy / static_cast<double>(n));
    return true;
}

// Counts the sides crossed by a ray from the point towards +x; an odd count is inside. Points on
// the boundary go either way: for a square from 0 to 4, (0,1) counts as inside and (4,1) as
// outside.
bool CPolyline::PointInPolygon(const CPoint2D& point) const
{
    size_t n = m_Points.size();
    if (n < 3)
        return false;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const CPoint2D& a = m_Points[i];
        const CPoint2D& b = m_Points[j];
        // Half-open rule on y, so that a vertex on the ray is counted once.
        if ((a.y > point.y) != (b.y > point.y))
        {
            // The ends have different y here, so the division cannot be by zero; horizontal sides,
            // and a closing side of no length, are passed over.
            double xCross = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (point.x < xCross)
                inside = !inside;
        }
    }
    return inside;
}

double CPolyline::DistanceTo(const CPoint2D& point) const
{
    int index;
    return DistanceToClosestSegment(point, index);
}

// The index is that of the segment's first point; on a tie the earlier segment wins. An empty line
// gives -1 for both index and distance, so callers must test for a negative result before
// comparing distances.
double CPolyline::DistanceToClosestSegment(const CPoint2D& point, int& segmentIndex) const
{
    size_t n = m_Points.size();
    if (n == 0)
    {
        segmentIndex = -1;
        return -1.0;
    }
    if (n == 1)
    {
        segmentIndex = 0;
        return point.GetDistance(m_Points[0]);
    }
    double best = DBL_MAX;
    segmentIndex = 0;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        double d = std::fabs(point.DistanceToSegment(m_Points[i], m_Points[i + 1]));
        if (d < best)
        {
            best = d;
            segmentIndex = static_cast<int>(i);
        }
    }
    return best;
}

namespace
{
struct Dir
{
    double x, y;
};

// Appends a point unless it repeats the last one.
void Push(std::vector<CPoint2D>& out, const CPoint2D& p)
{
    if (out.empty() || out.back() != p)
        out.push_back(p);
}
} // namespace

// Builds a parallel line, to the right of the direction of travel for a positive distance and to
// the left for a negative one. Each side gets a unit direction, and join then connects the shifted
// sides at each vertex. Fewer than two distinct points, or a distance that is zero or not finite,
// clears the result and returns false. angleStep is in radians; zero or less joins outer corners
// with a straight cut.
bool CPolyline::LineOffset(double distance, CPolyline& result, double angleStep) const
{
    // Work on the points without consecutive repeats, which have no direction.
    std::vector<CPoint2D> pts;
    for (const CPoint2D& p : m_Points)
        Push(pts, p);
    bool closed = pts.size() >= 4 && pts.front() == pts.back();
    if (closed)
        pts.pop_back();
    std::vector<CPoint2D> out;
    if (pts.size() < 2 || distance == 0.0 || !std::isfinite(distance))
    {
        result.Clear();
        return false;
    }
    size_t n = pts.size();
    // A ring has one more side than an open line of the same points, from the last point back to
    // the first; the modulo below supplies its end.
    size_t segments = closed ? n : n - 1;
    std::vector<Dir> dirs(segments);
    for (size_t i = 0; i < segments; ++i)
    {
        const CPoint2D& a = pts[i];
        const CPoint2D& b = pts[(i + 1) % n];
        double len = a.GetDistance(b);
        dirs[i] = {(b.x - a.x) / len, (b.y - a.y) / len};
    }
    // The offset of a point of segment i: the right-hand normal (dy, -dx) times the distance.
    auto offset = [&](const CPoint2D& p, const Dir& d)
    { return CPoint2D(p.x + distance * d.y, p.y - distance * d.x); };
    double radius = std::fabs(distance);

    auto join = [&](const CPoint2D& vertex, const Dir& in, const Dir& out_)
    {
        double cross = in.x * out_.y - in.y * out_.x;
        double dot = in.x * out_.x + in.y * out_.y;
        double turn = std::atan2(cross, dot);
        CPoint2D from = offset(vertex, in);
        CPoint2D to = offset(vertex, out_);
        // Sides that run straight on would make the determinant of the intersection almost zero,
        // so one shifted point is used instead.
        if (std::fabs(cross) < 1e-12 && dot > 0.0)
        {
            Push(out, to);
            return;
        }
        // turn is positive for a left turn, and the outer side of a left turn is the right one,
        // where positive distances go; equal signs therefore mean an outer corner.
        if (turn * distance > 0.0)
        {
            // Outer corner: an arc around the vertex.
            Push(out, from);
            if (angleStep > 0.0)
            {
                double start = std::atan2(from.y - vertex.y, from.x - vertex.x);
                // The lower bound keeps a tiny angleStep from producing more than about 3600
                // points per corner. A quarter turn with step 0.5 adds points at 0.5, 1.0 and 1.5.
                double step = std::max(angleStep, std::fabs(turn) / 3600.0);
                for (double a = step; a < std::fabs(turn); a += step)
                {
                    double angle = start + (turn > 0 ? a : -a);
                    Push(out,
                         CPoint2D(vertex.x + radius * std::cos(angle), vertex.y + radius * std::sin(angle)));
                }
            }
            Push(out, to);
            return;
        }
        // Inner corner: where the two offset sides meet.
        double det = in.x * out_.y - in.y * out_.x;
        CPoint2D q1 = from;
        CPoint2D q2 = to;
        // t is the signed way from q1 along the incoming side. With vertex (10,0), directions
        // (1,0) and (0,1) and distance -1, q1 is (10,1), q2 is (9,0), t is -1 and the sides meet
        // at (9,1).
        double t = ((q2.x - q1.x) * out_.y - (q2.y - q1.y) * out_.x) / det;
        CPoint2D meet(q1.x + t * in.x, q1.y + t * in.y);
        // A line that doubles straight back has parallel sides and a determinant of 0; the
        // division is then not finite and the start of the next shifted side is taken.
        if (std::isfinite(meet.x) && std::isfinite(meet.y))
            Push(out, meet);
        else
            Push(out, to);
    };

    if (closed)
    {
        for (size_t i = 0; i < n; ++i)
            join(pts[i], dirs[(i + n - 1) % n], dirs[i]);
        if (!out.empty())
            out.push_back(out.front());
    }
    else
    {
        // The ends of an open line have a single side, so they are shifted square to it without a
        // join.
        Push(out, offset(pts[0], dirs[0]));
        for (size_t i = 1; i + 1 < n; ++i)
            join(pts[i], dirs[i - 1], dirs[i]);
        Push(out, offset(pts[n - 1], dirs[n - 2]));
    }
    result.m_Points = std::move(out);
    return true;
}

namespace
{
enum class Edge
{
    Left,
    Right,
    Bottom,
    Top
};

// Points on the limit itself count as inside.
bool Inside(const CPoint2D& p, Edge e, const CRect2D& r)
{
    switch (e)
    {
    case Edge::Left:
        return p.x >= r.m_dMinX;
    case Edge::Right:
        return p.x <= r.m_dMaxX;
    case Edge::Bottom:
        return p.y >= r.m_dMinY;
    case Edge::Top:
        return p.y <= r.m_dMaxY;
    }
    return false;
}

// Where the segment a-b crosses the edge's line (a and b lie on different sides of it).
CPoint2D Crossing(const CPoint2D& a, const CPoint2D& b, Edge e, const CRect2D& r)
{
    if (e == Edge::Left || e == Edge::Right)
    {
        double x = e == Edge::Left ? r.m_dMinX : r.m_dMaxX;
        double t = (x - a.x) / (b.x - a.x);
        // The limit is stored as it is rather than computed, so the new point passes Inside for
        // this edge exactly. From (2,0) to (12,10) with right limit 10, t is 0.8 and the crossing
        // (10,8).
        return CPoint2D(x, a.y + t * (b.y - a.y));
    }
    double y = e == Edge::Bottom ? r.m_dMinY : r.m_dMaxY;
    double t = (y - a.y) / (b.y - a.y);
    return CPoint2D(a.x + t * (b.x - a.x), y);
}

// One stage of Sutherland-Hodgman clipping against one edge; a ring also clips its closing side.
std::vector<CPoint2D> ClipAgainst(const std::vector<CPoint2D>& in, Edge e, const CRect2D& r, bool ring)
{
    std::vector<CPoint2D> out;
    if (in.empty())
        return out;
    out.reserve(in.size() + 4);
    size_t n = in.size();
    size_t start = ring ? 0 : 1;
    // An open line has no side leading to its first point, so that point is tested by itself and
    // the loop starts at the second.
    if (!ring && Inside(in[0], e, r))
        out.push_back(in[0]);
    for (size_t i = start; i < n; ++i)
    {
        const CPoint2D& prev = in[(i + n - 1) % n];
        const CPoint2D& cur = in[i];
        bool curIn = Inside(cur, e, r);
        bool prevIn = Inside(prev, e, r);
        if (curIn)
        {
            if (!prevIn)
                out.push_back(Crossing(prev, cur, e, r));
            out.push_back(cur);
        }
        else if (prevIn)
        {
            out.push_back(Crossing(prev, cur, e, r));
        }
    }
    return out;
}
} // namespace

// Runs the points through the four edges in turn, each stage cutting the output of the one before.
// An open line that leaves the rectangle and returns stays one line, its exit and entry points
// joined directly. Returns false with an empty result when nothing is left; a line that merely
// touches the rectangle can come back as a single point.
bool CPolyline::Clip(const CRect2D& rect, CPolyline& result) const
{
    CRect2D r = rect;
    r.Normalize();
    std::vector<CPoint2D> pts = m_Points;
    bool ring = pts.size() >= 4 && pts.front() == pts.back();
    if (ring)
        pts.pop_back();
    for (Edge e : {Edge::Left, Edge::Right, Edge::Bottom, Edge::Top})
        pts = ClipAgainst(pts, e, r, ring);
    std::vector<CPoint2D> out;
    out.reserve(pts.size() + 1);
    // A vertex lying on an edge is emitted once as itself and again as the crossing of the side
    // that leaves there; Push drops the repeat.
    for (const CPoint2D& p : pts)
        Push(out, p);
    if (ring && out.size() > 1 && out.front() == out.back())
        out.pop_back();
    if (ring && !out.empty())
        out.push_back(out.front());
    // Has to be read before out is moved from.
    bool any = !out.empty();
    result.m_Points = std::move(out);
    return any;
}
