/*
 * Builds buffer rings around points, lines and areas, and splits or merges areas, working on plain
 * coordinate arrays. Input is cleaned first; buffers of lines and areas are then simplified and
 * traced as one outline that may cross itself. CPlanarOverlay turns that outline, or the rings and
 * lines of a split or merge, into the final rings. The buffer methods store the distance and arc
 * piece length in members, which the arc and offset helpers read. Finished rings queue in m_rings,
 * and TakeNextRing hands them out in order. Take them all before the next build call, because
 * several methods judge success by whether that queue is empty.
 */
#include "maptools/CBufferEngine.h"

#include "maptools/AreaRings.h"
#include "maptools/PlanarOverlay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <numbers>

namespace
{
// In coordinate units: the largest gap per axis between equal points and the smallest buffer
// distance. Its square is the area a ring must exceed to be kept.
const double kTol = 0.0001;
const double kSimplifyTol = 0.1;

bool Same(const CVector2D& a, const CVector2D& b)
{
    return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol;
}

// The caller's points without non-finite ones and without a point equal to the one kept before.
std::vector<CVector2D> CleanPoints(const CPoint2D* points, int count)
{
    std::vector<CVector2D> out;
    if (!points || count <= 0)
        return out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const CVector2D p(points[i].x, points[i].y);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        // Only neighbours are compared, so a ring's closing point survives unless the point just
        // before it is within the tolerance too.
        if (!out.empty() && Same(out.back(), p))
            continue;
        out.push_back(p);
    }
    return out;
}

double SignedArea(const std::vector<CVector2D>& ring)
{
    return SignedRingArea(ring);
}

bool IsClosedInput(const CPoint2D* p, int count)
{
    // Indexes the first and last point directly, so callers test for null and for fewer than 4
    // points before calling this.
    return std::fabs(p[0].x - p[count - 1].x) <= kTol && std::fabs(p[0].y - p[count - 1].y) <= kTol;
}

// A closed ring's points with the closing point dropped, oriented counter-clockwise.
std::vector<CVector2D> OpenRingCcw(std::vector<CVector2D> pts)
{
    if (pts.size() > 1 && Same(pts.front(), pts.back()))
        pts.pop_back();
    if (SignedArea(pts) < 0)
        std::reverse(pts.begin(), pts.end());
    return pts;
}
} // namespace

// Frees the rings that were not taken. TakeNextRing removes a list from m_rings before freeing it,
// so no list is freed twice.
CBufferEngine::~CBufferEngine()
{
    for (CSplitSegmentList* r : m_rings)
        FreeSegmentList(r);
}

CBoundsRect CBufferEngine::BoundsOfSegments(const CSplitSegmentList& list, double grow)
{
    return SegmentListBounds(list, grow);
}

// Starts from an inverted box that the points then widen. The margin added is twice the grow
// value, so a grow of 5 inflates by 10.
CBoundsRect CBufferEngine::BoundsOfPoints(const CPoint2D* points, int count, double grow)
{
    CBoundsRect r(1e30, -1e30, -1e30, 1e30);
    for (int i = 0; i < count; ++i)
        r.Include(CVector2D(points[i].x, points[i].y));
    r.Inflate(2 * grow);
    return r;
}

void CBufferEngine::DeleteSegmentList(CSplitSegmentList* list)
{
    FreeSegmentList(list);
}

int CBufferEngine::WindingSideOfList(const CSplitSegmentList& list, const CVector2D& p)
{
    return RingContainsPoint(list, p);
}

// Greedy thinning: from an anchor, the chord is stretched point by point until a skipped point
// lies more than tol from it, and the last end that still held becomes the next anchor. The first
// and last points are always kept, so a closed ring stays closed.
std::vector<CVector2D> CBufferEngine::SimplifyPoints(const std::vector<CVector2D>& p, double tol)
{
    std::vector<CVector2D> out;
    const size_t count = p.size();
    if (count == 0)
        return out;
    out.push_back(p[0]);
    if (count == 1)
        return out;
    if (count == 2)
    {
        out.push_back(p[1]);
        return out;
    }
    auto holds = [&](size_t i, size_t j) {
        if (j <= i + 1)
            return true;
        const double dx = p[j].x - p[i].x, dy = p[j].y - p[i].y;
        const double l2 = dx * dx + dy * dy;
        for (size_t k = i + 1; k < j; ++k)
        {
            // The cross product is the distance from the chord times the chord's length, so
            // comparing squares avoids a root. With tol 0.1 and a chord from (0,0) to (10,0), a
            // point at (5,0.05) gives 0.25 against 1 and may be dropped; one at (5,0.2) gives 4
            // and ends the run.
            const double c = dx * (p[i].y - p[k].y) - dy * (p[i].x - p[k].x);
            if (c * c > l2 * tol * tol)
                return false;
        }
        return true;
    };
    size_t anchor = 0, k = 2;
    do
    {
        while (k < count)
        {
            if (holds(anchor, k))
                ++k;
            else
            {
                anchor = k - 1;
                out.push_back(p[anchor]);
                k = anchor + 2;
                break;
            }
        }
    } while (k < count - 1);
    // The points after the last anchor are copied as they are, which brings in the end point.
    for (size_t i = anchor + 1; i < count; ++i)
        out.push_back(p[i]);
    return out;
}

// Returns 1 for counter-clockwise, -1 for clockwise, and 0 when the points are not a closed ring
// or enclose less than 0.1. A square with sides of 0.3 has area 0.09 and so gives 0.
int CBufferEngine::OrientationOfPoints(const std::vector<CVector2D>& pts)
{
    if (pts.size() < 4 || !(pts.front() == pts.back()))
        return 0;
    double a = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        a += pts[i].x * pts[i + 1].y - pts[i].y * pts[i + 1].x;
    a /= 2;
    if (std::fabs(a) < 0.1)
        return 0;
    return a > 0 ? 1 : -1;
}

// Takes the ring without a repeated closing point, since the modulo makes the last segment run
// back to the first point. The new list belongs to m_rings until it is taken or the engine is
// destroyed.
void CBufferEngine::AddRing(const std::vector<CVector2D>& ring)
{
    auto* list = new CSplitSegmentList();
    for (size_t i = 0; i < ring.size(); ++i)
        list->push_back(new CSplitSegment(ring[i], ring[(i + 1) % ring.size()]));
    m_rings.push_back(list);
}

// The caller owns the returned array and must release it with delete[]. Count includes the closing
// point, so a ring of 4 segments gives 5 points. Null with count 0 means the queue is empty; null
// with count 1 means a list without segments was removed, and more may follow.
CPoint2D* CBufferEngine::TakeNextRing(int& count)
{
    if (m_rings.empty())
    {
        count = 0;
        return nullptr;
    }
    CSplitSegmentList* list = m_rings.front();
    m_rings.erase(m_rings.begin());
    if (list->empty())
    {
        delete list;
        count = 1;
        return nullptr;
    }
    count = static_cast<int>(list->size()) + 1;
    auto* pts = new CPoint2D[static_cast<size_t>(count)];
    int i = 0;
    for (const CSplitSegment* s : *list)
    {
        pts[i++] = CPoint2D(s->GetStart().x, s->GetStart().y);
    }
    const CVector2D first = list->front()->GetStart();
    const CVector2D last = list->back()->GetEnd();
    pts[i] = (first == last) ? pts[0] : CPoint2D(last.x, last.y);
    FreeSegmentList(list);
    return pts;
}

// Appends points just outside the circle, so that the edges between them touch it instead of
// cutting inside. The two ends of the arc are left to the caller. With distance 10, arc piece 5
// and a half circle, the sweep is halved twice, giving 4 pieces and 8 points 22.5 degrees apart at
// radius 10.196.
void CBufferEngine::AppendArc(std::vector<CVector2D>& out, const CVector2D& v, double a0, double sweep) const
{
    const double phi = std::fabs(sweep);
    if (phi <= 0)
        return;
    // Halve the sweep until the tangent piece that its middle makes is shorter than the arc
    // piece length; the final spacing of tangent points is half that sweep.
    double cur = phi;
    int pieces = 1;
    // The cap on pieces ends the loop when the arc piece is tiny against the distance; at most
    // 131072 points come out.
    while (2 * m_distance * std::tan(cur / 4) >= m_arcPiece && pieces < (1 << 16))
    {
        cur /= 2;
        pieces *= 2;
    }
    const int n = pieces * 2;
    const double delta = phi / n;
    const double r = m_distance / std::cos(delta / 2);
    const double sgn = sweep > 0 ? 1.0 : -1.0;
    for (int j = 0; j < n; ++j)
    {
        const double a = a0 + sgn * (j + 0.5) * delta;
        out.emplace_back(v.x + r * std::cos(a), v.y + r * std::sin(a));
    }
}

// Appends the parallel of the chain on one side, 1 being left of the direction of travel and -1
// right. It needs at least two points, and with closed set the last point must repeat the first.
// The result may cross itself and has to go through Resolve.
void CBufferEngine::AppendOffsetChain(std::vector<CVector2D>& out, const std::vector<CVector2D>& pts, int side,
                                      bool closed) const
{
    const size_t m = pts.size() - 1; // segments
    const double d = m_distance;
    // The segment's parallel on the side; the points are cleaned of repeats, so every segment has
    // a length (one without keeps its own points).
    auto offsetOf = [&](size_t i, CVector2D& s, CVector2D& e)
    {
        const std::unique_ptr<CSplitSegment> offset(CSplitSegment(pts[i], pts[i + 1]).Offset(d, side));
        s = offset ? offset->GetStart() : pts[i];
        e = offset ? offset->GetEnd() : pts[i + 1];
    };
    auto join = [&](size_t prev, size_t cur) {
        const CVector2D& v = pts[cur];
        CVector2D ps, pe, cs, ce;
        offsetOf(prev, ps, pe);
        offsetOf(cur, cs, ce);
        // The angle is measured on the offset side: pi is straight on, and anything larger leaves
        // a gap between the two offsets that has to be filled around the vertex.
        const double t = SegmentTurnAngle(CSplitSegment(pts[prev], v), CSplitSegment(v, pts[cur + 1]), side);
        if (t <= std::numbers::pi)
        {
            // Towards the offset side (or straight on): the offsets cross; joining through the
            // vertex keeps the outline closed, and the part behind the crossing winds negatively.
            out.push_back(pe);
            if (!Same(pe, cs))
            {
                out.push_back(v);
                out.push_back(cs);
            }
            return;
        }
        const double phi = t - std::numbers::pi;
        const double a0 = std::atan2(pe.y - v.y, pe.x - v.x);
        const double sweep = -side * phi;
        // A gentle bend gets one corner where the two offsets meet instead of an arc. With
        // distance 10 and arc piece 5, a 45 degree bend gives 4.14 and one point 10.82 from the
        // vertex, while a right angle gives 10 and takes the arc. The second test keeps a full
        // reversal out, where the cosine below would approach zero.
        if (d * std::tan(phi / 2) < m_arcPiece && phi < std::numbers::pi - 1e-9)
        {
            const double mid = a0 + sweep / 2;
            const double r = d / std::cos(phi / 2);
            out.emplace_back(v.x + r * std::cos(mid), v.y + r * std::sin(mid));
            return;
        }
        out.push_back(pe);
        AppendArc(out, v, a0, sweep);
        out.push_back(cs);
    };
    // Gives other threads a turn about a hundred times per long chain. The minimum of 1 keeps the
    // modulo valid for short ones.
    const size_t step = std::max<size_t>(1, pts.size() / 100);
    if (closed)
    {
        // The closing vertex joins the last segment to the first, so a closed chain needs no
        // separate start or end point.
        join(m - 1, 0);
        for (size_t i = 1; i < m; ++i)
        {
            if (i % step == 0)
                std::this_thread::yield();
            join(i - 1, i);
        }
        return;
    }
    CVector2D s0, e0;
    offsetOf(0, s0, e0);
    out.push_back(s0);
    for (size_t i = 1; i < m; ++i)
    {
        if (i % step == 0)
            std::this_thread::yield();
        join(i - 1, i);
    }
    CVector2D sl, el;
    offsetOf(m - 1, sl, el);
    out.push_back(el);
}

// The weight must match the way the outline runs, 1 for counter-clockwise and -1 for clockwise, as
// the callers arrange. Rings of negligible area are dropped, so this may add none at all.
void CBufferEngine::Resolve(const std::vector<CVector2D>& outline, int weight)
{
    CPlanarOverlay overlay;
    overlay.AddRing(outline, weight);
    overlay.Build();
    const double minArea = kTol * kTol;
    for (const auto& ring : overlay.RegionOutlines())
        if (std::fabs(SignedArea(ring)) > minArea)
            AddRing(ring);
}

int CBufferEngine::BufferPoint(double x, double y, double d, double arcPiece)
{
    // Written as a negated comparison so that NaN is refused as well; the arc piece test below
    // uses the same form.
    if (!(d >= kTol))
        return BUFFER_DISTANCE_TOO_SMALL;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(d))
        return BUFFER_BAD_INPUT;
    // A missing or tiny arc piece falls back to half the distance, so a distance of 10 gives 5.
    if (!(arcPiece >= 0.001))
        arcPiece = d / 2;
    m_distance = d;
    m_arcPiece = arcPiece;
    // The two half circles of the caps of (x - 10d, y) -> (x, y) and (x + 10d, y) -> (x, y).
    const CVector2D c(x, y);
    std::vector<CVector2D> ring;
    ring.emplace_back(x, y + d);
    AppendArc(ring, c, std::numbers::pi / 2, -std::numbers::pi);
    ring.emplace_back(x, y - d);
    AppendArc(ring, c, -std::numbers::pi / 2, -std::numbers::pi);
    // This ring runs clockwise round the centre and cannot cross itself, so it skips Resolve.
    AddRing(ring);
    return BUFFER_OK;
}

// Side 0 buffers both sides with round ends; a positive side buffers the left only and a negative
// one the right.
int CBufferEngine::BufferLine(const CPoint2D* points, int count, double d, double arcPiece, int side)
{
    if (!(d >= kTol))
        return BUFFER_DISTANCE_TOO_SMALL;
    if (!(arcPiece >= 0.001))
        arcPiece = d / 2;
    m_distance = d;
    m_arcPiece = arcPiece;
    // Cleaning has to come first: a NaN coordinate would make the simplifier's distance test false
    // and pass as lying on the chord.
    std::vector<CVector2D> pts = SimplifyPoints(CleanPoints(points, count), kSimplifyTol);
    if (pts.empty())
        return BUFFER_BAD_INPUT;
    if (pts.size() == 1)
    {
        // A single point has no direction, so it has no left or right to buffer; only the
        // two-sided case becomes a circle.
        if (side != 0)
            return BUFFER_NO_RING;
        return BufferPoint(pts[0].x, pts[0].y, d, arcPiece);
    }
    std::vector<CVector2D> outline;
    const size_t last = pts.size() - 1;
    if (side == 0)
    {
        const int s = 1;
        AppendOffsetChain(outline, pts, s, false);
        const CVector2D q = pts[last];
        AppendArc(outline, q, std::atan2(outline.back().y - q.y, outline.back().x - q.x),
                  -s * std::numbers::pi);
        // The left side of the reversed line is the right side of the original, so the same side
        // value completes the outline, and a second half circle closes it at the start.
        std::vector<CVector2D> rev(pts.rbegin(), pts.rend());
        AppendOffsetChain(outline, rev, s, false);
        const CVector2D p0 = pts[0];
        AppendArc(outline, p0, std::atan2(outline.back().y - p0.y, outline.back().x - p0.x),
                  -s * std::numbers::pi);
        Resolve(outline, -s);
    }
    else
    {
        const int s = side > 0 ? 1 : -1;
        AppendOffsetChain(outline, pts, s, false);
        const CVector2D q = pts[last];
        const CVector2D dq = pts[last] - pts[last - 1];
        const double lq = std::sqrt(dq.x * dq.x + dq.y * dq.y);
        AppendArc(outline, q, std::atan2(outline.back().y - q.y, outline.back().x - q.x),
                  -s * std::numbers::pi / 2);
        // A one-sided end is a quarter circle up to the point straight ahead of the line. The
        // outline then returns along the line itself and finishes with a matching quarter circle
        // behind the start.
        outline.emplace_back(q.x + d * dq.x / lq, q.y + d * dq.y / lq);
        for (size_t i = pts.size(); i-- > 0;)
            outline.push_back(pts[i]);
        const CVector2D p0 = pts[0];
        const CVector2D d0 = pts[1] - pts[0];
        const double l0 = std::sqrt(d0.x * d0.x + d0.y * d0.y);
        const CVector2D back(p0.x - d * d0.x / l0, p0.y - d * d0.y / l0);
        outline.push_back(back);
        AppendArc(outline, p0, std::atan2(back.y - p0.y, back.x - p0.x), -s * std::numbers::pi / 2);
        Resolve(outline, -s);
    }
    return m_rings.empty() ? BUFFER_NO_RING : BUFFER_OK;
}

// Only side 1 buffers inwards; every other value buffers outwards.
int CBufferEngine::BufferArea(const CPoint2D* points, int count, double d, double arcPiece, int side)
{
    return BufferPolygon(points, count, d, arcPiece, side == 1);
}

int CBufferEngine::BufferPolygon(const CPoint2D* points, int count, double d, double arcPiece, bool inside)
{
    if (!points || count < 4)
        return BUFFER_BAD_INPUT;
    if (!(d >= kTol))
        return BUFFER_DISTANCE_TOO_SMALL;
    if (!IsClosedInput(points, count))
        return BUFFER_BAD_INPUT;
    if (!(arcPiece >= 0.001))
        arcPiece = d / 2;
    m_distance = d;
    m_arcPiece = arcPiece;
    std::vector<CVector2D> pts = CleanPoints(points, count);
    // Cleaning can drop the closing point when its neighbour is within tolerance of it, and the
    // closed chain below needs the first point repeated.
    if (pts.size() >= 2 && !Same(pts.front(), pts.back()))
        pts.push_back(pts.front());
    // Start half-way round, as the outline's first point is often where the user started and
    // stopped walking, then simplify.
    if (pts.size() >= 4)
    {
        std::vector<CVector2D> ring(pts.begin(), pts.end() - 1);
        std::rotate(ring.begin(), ring.begin() + static_cast<long>(ring.size() / 2), ring.end());
        ring.push_back(ring.front());
        pts = SimplifyPoints(ring, kSimplifyTol);
    }
    if (pts.size() < 4)
        return BUFFER_NO_RING;
    const double area = SignedArea(std::vector<CVector2D>(pts.begin(), pts.end() - 1));
    if (area == 0.0)
        return BUFFER_NO_RING;
    const int orient = area > 0 ? 1 : -1;
    // The inside of a counter-clockwise ring is on its left, so the side follows the orientation,
    // and is flipped for an outside buffer.
    const int side = inside ? orient : -orient;
    std::vector<CVector2D> outline;
    AppendOffsetChain(outline, pts, side, true);
    Resolve(outline, orient);
    return m_rings.empty() ? BUFFER_NO_RING : BUFFER_OK;
}

// Cuts the area along the line and queues the pieces, or nothing unless there are at least two. A
// 10 by 10 square crossed right through the middle gives two pieces of 50.
int CBufferEngine::SplitArea(const CPoint2D* area, int areaCount, const CPoint2D* line, int lineCount)
{
    if (!area || areaCount < 4 || !IsClosedInput(area, areaCount))
        return BUFFER_BAD_INPUT;
    const std::vector<CVector2D> ring = OpenRingCcw(CleanPoints(area, areaCount));
    const std::vector<CVector2D> path = CleanPoints(line, lineCount);
    if (ring.size() < 3 || path.size() < 2)
        return BUFFER_NO_INTERSECTION;
    CPlanarOverlay overlay;
    overlay.AddRing(ring, 1, 0);
    // The line has weight 0, so it divides the area without changing what counts as inside. Its
    // own group number lets GroupsMet tell whether it reached the area.
    for (size_t i = 0; i + 1 < path.size(); ++i)
        overlay.AddSegment(path[i], path[i + 1], 0, 1);
    overlay.Build();
    if (!overlay.GroupsMet())
        return BUFFER_NO_INTERSECTION;
    overlay.PruneDangling();
    const auto pieces = overlay.InsideFaces();
    // A line that leaves the area whole (it ends inside, or only touches the boundary) divides
    // nothing: no piece is handed out as a split.
    if (pieces.size() < 2)
        return BUFFER_NO_RING;
    for (const auto& p : pieces)
        AddRing(p);
    return BUFFER_OK;
}

// Joins two areas that meet. Areas that do not are reported as BUFFER_NO_INTERSECTION and nothing
// is queued. An enclosed gap comes out as a ring of its own, which MergeOutlines deals with.
int CBufferEngine::MergeAreas(const CPoint2D* a, int countA, const CPoint2D* b, int countB)
{
    if (!a || !b || countA < 4 || countB < 4 || !IsClosedInput(a, countA) || !IsClosedInput(b, countB))
        return BUFFER_BAD_INPUT;
    const std::vector<CVector2D> ra = OpenRingCcw(CleanPoints(a, countA));
    const std::vector<CVector2D> rb = OpenRingCcw(CleanPoints(b, countB));
    if (ra.size() < 3 || rb.size() < 3)
        return BUFFER_BAD_INPUT;
    CPlanarOverlay overlay;
    // Both rings were turned counter-clockwise, so with equal weights their overlap adds up
    // instead of cancelling out.
    overlay.AddRing(ra, 1, 0);
    overlay.AddRing(rb, 1, 1);
    overlay.Build();
    if (!overlay.GroupsMet())
        return BUFFER_NO_INTERSECTION;
    for (const auto& ring : overlay.RegionOutlines())
        if (std::fabs(SignedArea(ring)) > kTol * kTol)
            AddRing(ring);
    return m_rings.empty() ? BUFFER_NO_RING : BUFFER_OK;
}

// Returns the engine's result code. The rings argument is overwritten whatever the outcome, so
// earlier contents are lost even on failure.
int MergeOutlines(const CPolyline& first, const CPolyline& second, std::vector<CPolyline>& rings)
{
    CBufferEngine engine;
    const int result =
        engine.MergeAreas(first.GetPoints(), first.GetNumPoints(), second.GetPoints(), second.GetNumPoints());
    int count = 0;
    std::vector<CPolyline> taken;
    while (CPoint2D* pts = engine.TakeNextRing(count))
    {
        CPolyline ring;
        ring.SetPoints(count, pts);
        delete[] pts;
        taken.push_back(ring);
    }
    // Two areas that close a gap between them merge into one area with a hole: the hole is cut
    // into the outline rather than becoming a feature of its own.
    rings = JoinHolesToOutlines(taken);
    // Joining the holes may leave no outline, and the caller must not get BUFFER_OK with an empty
    // list.
    if (result == CBufferEngine::BUFFER_OK && rings.empty())
        return CBufferEngine::BUFFER_NO_RING;
    return result;
}
