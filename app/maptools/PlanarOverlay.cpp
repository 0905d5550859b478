/*
 * Turns weighted, directed segments into a planar subdivision and reads the regions of positive
 * winding number out of it. Segments are collected first; Build then cuts them where they cross or
 * touch, merges nearby points into shared vertices and folds coincident pieces into one edge with
 * a net weight. An edge becomes two opposite half-edges, which are chained into faces, and faces
 * get their winding numbers by stepping across edges. Build must run after the last segment is
 * added and before the region queries, with PruneDangling in between if wanted. Half-edges refer
 * to each other by index, so pruned ones stay in the array, marked dead.
 */
#include "maptools/PlanarOverlay.h"

#include <algorithm>
#include <cmath>

namespace
{
// Positive when b lies counter-clockwise of a, zero when the two are parallel: (1, 0) with (0, 1)
// gives 1, swapped it gives -1.
double Cross(const CVector2D& a, const CVector2D& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

void CPlanarOverlay::AddSegment(const CVector2D& a, const CVector2D& b, int weight, int group)
{
    // Map coordinates never come near 1e15; larger (or non-finite) ones are refused rather than
    // overflowing the grid arithmetic.
    const double kLimit = 1e15;
    // The test is written as a negated "all below" because comparisons with NaN are false, so a
    // NaN coordinate is refused here too.
    if (!(std::fabs(a.x) < kLimit && std::fabs(a.y) < kLimit && std::fabs(b.x) < kLimit && std::fabs(b.y) < kLimit))
        return;
    // Node divides by segment lengths, so a zero-length segment must not get in. Segments that are
    // merely shorter than the snap distance are accepted and vanish in Build, when both ends
    // become the same vertex.
    if (a.x == b.x && a.y == b.y)
        return;
    m_segs.push_back({a, b, weight, group});
}

// Adds the ring's sides in the order given, so reversing the points reverses the sign of its
// winding. The ring may be passed open or with its first point repeated at the end. Two distinct
// points give a side and its reverse, whose weights cancel to 0 in Build.
void CPlanarOverlay::AddRing(const std::vector<CVector2D>& pts, int weight, int group)
{
    if (pts.size() < 2)
        return;
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        AddSegment(pts[i], pts[i + 1], weight, group);
    const CVector2D& f = pts.front();
    const CVector2D& l = pts.back();
    if (f.x != l.x || f.y != l.y)
        AddSegment(l, f, weight, group);
}

// Returns the vertex within m_snap of p on both axes, or creates one. Vertices are hashed by cells
// of size m_snap, so a match can only sit in p's cell or one of its eight neighbours. The first
// match wins, not the nearest, and the stored vertex keeps its original coordinates.
int CPlanarOverlay::VertexOf(const CVector2D& p)
{
    // floor rather than a plain cast, which would round towards zero and make the cells on both
    // sides of 0 share one index.
    const long long kx = static_cast<long long>(std::floor(p.x / m_snap));
    const long long ky = static_cast<long long>(std::floor(p.y / m_snap));
    for (long long dx = -1; dx <= 1; ++dx)
        for (long long dy = -1; dy <= 1; ++dy)
        {
            auto it = m_lookup.find(Key{kx + dx, ky + dy});
            if (it != m_lookup.end())
            {
                const CVector2D& v = m_verts[static_cast<size_t>(it->second)];
                if (std::fabs(v.x - p.x) <= m_snap && std::fabs(v.y - p.y) <= m_snap)
                    return it->second;
            }
        }
    const int id = static_cast<int>(m_verts.size());
    m_verts.push_back(p);
    m_lookup.emplace(Key{kx, ky}, id);
    return id;
}

// Finds every crossing and touching point of two segments through a uniform grid over their
// boxes; a pair is examined only in the cell that holds the lower-left corner of the overlap of
// their boxes, so each pair is met once.
void CPlanarOverlay::Node(std::vector<std::vector<std::pair<double, CVector2D>>>& cuts)
{
    const size_t n = m_segs.size();
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300, total = 0;
    for (const Seg& s : m_segs)
    {
        minX = std::min({minX, s.a.x, s.b.x});
        maxX = std::max({maxX, s.a.x, s.b.x});
        minY = std::min({minY, s.a.y, s.b.y});
        maxY = std::max({maxY, s.a.y, s.b.y});
        total += std::max(std::fabs(s.b.x - s.a.x), std::fabs(s.b.y - s.a.y));
    }
    // The snap distance grows with the coordinates, since the spacing of doubles does: a largest
    // coordinate of 5,000,000 gives 5e-6, while 500 gives the floor of 1e-9. VertexOf depends on
    // this value, so Node has to run before it.
    const double scale = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY), 1.0});
    m_snap = std::max(1e-9, scale * 1e-12);
    const double w = std::max(maxX - minX, m_snap), h = std::max(maxY - minY, m_snap);
    // Cells are at least twice the average segment extent, so a typical segment touches few of
    // them, and at least 1/4096 of the larger side, which bounds the grid. With 100 segments of
    // extent 10 in a 100 x 100 box the terms are 20 and about 5, so cell is 20 and nx is 6.
    double cell = std::max(2.0 * total / static_cast<double>(n), std::sqrt(w * h / static_cast<double>(4 * n + 1)));
    cell = std::max(cell, std::max(w, h) / 4096.0);
    const long long nx = static_cast<long long>(w / cell) + 1, ny = static_cast<long long>(h / cell) + 1;
    // The clamp keeps points on or slightly beyond the border, such as boxes widened by the snap
    // distance, in the outermost cells.
    auto cx = [&](double x) { return std::clamp<long long>(static_cast<long long>((x - minX) / cell), 0, nx - 1); };
    auto cy = [&](double y) { return std::clamp<long long>(static_cast<long long>((y - minY) / cell), 0, ny - 1); };

    std::unordered_map<long long, std::vector<int>> grid;
    grid.reserve(n * 2);
    for (size_t i = 0; i < n; ++i)
    {
        const Seg& s = m_segs[i];
        // Each box is widened by the snap distance so that two segments that miss each other by no
        // more than that are still both listed in the cell that examines the pair.
        const long long x0 = cx(std::min(s.a.x, s.b.x) - m_snap), x1 = cx(std::max(s.a.x, s.b.x) + m_snap);
        const long long y0 = cy(std::min(s.a.y, s.b.y) - m_snap), y1 = cy(std::max(s.a.y, s.b.y) + m_snap);
        for (long long gx = x0; gx <= x1; ++gx)
            for (long long gy = y0; gy <= y1; ++gy)
                grid[gx * ny + gy].push_back(static_cast<int>(i));
    }

    const double eps = m_snap;
    auto addCut = [&](size_t i, double t, const CVector2D& p) {
        t = std::clamp(t, 0.0, 1.0);
        cuts[i].emplace_back(t, p);
    };
    for (auto& [key, list] : grid)
    {
        for (size_t x = 0; x < list.size(); ++x)
            for (size_t y = x + 1; y < list.size(); ++y)
            {
                const size_t i = static_cast<size_t>(list[x]), j = static_cast<size_t>(list[y]);
                const Seg& p = m_segs[i];
                const Seg& q = m_segs[j];
                const double ox0 = std::max(std::min(p.a.x, p.b.x), std::min(q.a.x, q.b.x));
                const double ox1 = std::min(std::max(p.a.x, p.b.x), std::max(q.a.x, q.b.x));
                const double oy0 = std::max(std::min(p.a.y, p.b.y), std::min(q.a.y, q.b.y));
                const double oy1 = std::min(std::max(p.a.y, p.b.y), std::max(q.a.y, q.b.y));
                if (ox0 > ox1 + eps || oy0 > oy1 + eps)
                    continue;
                // The pair may share several cells; only the one holding (ox0, oy0) handles it.
                // Without this test the same cuts would be added repeatedly.
                if (cx(ox0) * ny + cy(oy0) != key)
                    continue;
                const CVector2D r = p.b - p.a, s = q.b - q.a, qp = q.a - p.a;
                const double rl = std::sqrt(r.x * r.x + r.y * r.y), sl = std::sqrt(s.x * s.x + s.y * s.y);
                const double den = Cross(r, s);
                bool met = false;
                // den equals rl * sl * sin(angle), so the comparison is on the sine of the angle
                // and does not depend on the lengths.
                if (std::fabs(den) > 1e-12 * rl * sl)
                {
                    // Solves p.a + t * r = q.a + u * s. For p from (0, 0) to (4, 0) and q from (1,
                    // -1) to (1, 3), den is 16 and both cross products are 4, so t = u = 0.25 and
                    // the point is (1, 0).
                    const double t = Cross(qp, s) / den;
                    const double u = Cross(qp, r) / den;
                    // Dividing by the length turns the snap distance into a tolerance on the
                    // parameter, so the slack past an end is the same distance on long and short
                    // segments.
                    const double et = eps / rl, eu = eps / sl;
                    if (t >= -et && t <= 1 + et && u >= -eu && u <= 1 + eu)
                    {
                        CVector2D pt(p.a.x + t * r.x, p.a.y + t * r.y);
                        // An end point that lies on the other segment is the crossing itself.
                        if (t <= et)
                            pt = p.a;
                        else if (t >= 1 - et)
                            pt = p.b;
                        else if (u <= eu)
                            pt = q.a;
                        else if (u >= 1 - eu)
                            pt = q.b;
                        // Both segments receive the identical point, which lets VertexOf give them
                        // a common vertex there.
                        addCut(i, t, pt);
                        addCut(j, u, pt);
                        met = true;
                    }
                }
                else if (std::fabs(Cross(qp, r)) <= eps * rl)
                {
                    // Collinear: every end point inside the other segment cuts it.
                    const double rr = r.x * r.x + r.y * r.y, ss = s.x * s.x + s.y * s.y;
                    const CVector2D* ends[2] = {&q.a, &q.b};
                    for (const CVector2D* e : ends)
                    {
                        // Projects the end point onto p: 0 is p.a, 1 is p.b. An end point outside
                        // that range leaves p uncut.
                        const double t = ((e->x - p.a.x) * r.x + (e->y - p.a.y) * r.y) / rr;
                        if (t >= -eps / rl && t <= 1 + eps / rl)
                        {
                            addCut(i, t, *e);
                            met = true;
                        }
                    }
                    const CVector2D* pends[2] = {&p.a, &p.b};
                    for (const CVector2D* e : pends)
                    {
                        const double u = ((e->x - q.a.x) * s.x + (e->y - q.a.y) * s.y) / ss;
                        if (u >= -eps / sl && u <= 1 + eps / sl)
                        {
                            addCut(j, u, *e);
                            met = true;
                        }
                    }
                }
                // A single shared point is enough to count as meeting; the groups need not cross
                // or overlap.
                if (met && p.group != q.group)
                    m_groupsMet = true;
            }
    }
}

// Rebuilds the graph from the collected segments, which are kept. An empty collection leaves no
// vertices and no half-edges, so both region queries return nothing.
void CPlanarOverlay::Build()
{
    m_verts.clear();
    m_lookup.clear();
    m_half.clear();
    if (m_segs.empty())
        return;
    std::vector<std::vector<std::pair<double, CVector2D>>> cuts(m_segs.size());
    Node(cuts);
    m_lookup.reserve(m_segs.size() * 3);

    // Pieces of every segment between its cuts, as vertex pairs with net weights.
    std::unordered_map<long long, size_t> edgeIndex;
    edgeIndex.reserve(m_segs.size() * 3);
    struct Edge
    {
        int u, v;
        int weight;
    };
    std::vector<Edge> edges;
    for (size_t i = 0; i < m_segs.size(); ++i)
    {
        auto& c = cuts[i];
        // With the segment's own ends added, consecutive cuts in order of t delimit its pieces,
        // and a segment without crossings yields one piece.
        c.emplace_back(0.0, m_segs[i].a);
        c.emplace_back(1.0, m_segs[i].b);
        std::sort(c.begin(), c.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        int prev = -1;
        for (const auto& [t, p] : c)
        {
            const int v = VertexOf(p);
            // Cuts that snapped to the same vertex would form an edge from a vertex to itself, so
            // they are skipped.
            if (prev >= 0 && v != prev)
            {
                // Edges are stored from the lower to the higher vertex id so that pieces running
                // either way find the same entry. The key is distinct for each pair as long as b
                // is below the multiplier.
                const int a = std::min(prev, v), b = std::max(prev, v);
                const long long key = static_cast<long long>(a) * 0x7fffffffLL + b;
                // A piece running from high to low counts negatively. Two counter-clockwise rings
                // of weight 1 that share a side run along it in opposite directions, giving 1 - 1
                // = 0. The edge stays in the graph and still separates two faces.
                const int w = (prev == a) ? m_segs[i].weight : -m_segs[i].weight;
                auto it = edgeIndex.find(key);
                if (it == edgeIndex.end())
                {
                    edgeIndex.emplace(key, edges.size());
                    edges.push_back({a, b, w});
                }
                else
                    edges[it->second].weight += w;
            }
            prev = v;
        }
    }
    m_half.reserve(edges.size() * 2);
    for (const Edge& e : edges)
    {
        // Twins occupy neighbouring slots, the even one carrying the edge's net weight and the odd
        // one its negative. WindingAt relies on this layout when it visits only even indices.
        const int h = static_cast<int>(m_half.size());
        const CVector2D& a = m_verts[static_cast<size_t>(e.u)];
        const CVector2D& b = m_verts[static_cast<size_t>(e.v)];
        m_half.push_back({e.u, e.v, e.weight, h + 1, -1, -1, std::atan2(b.y - a.y, b.x - a.x), true});
        m_half.push_back({e.v, e.u, -e.weight, h, -1, -1, std::atan2(a.y - b.y, a.x - b.x), true});
    }
    BuildHalfEdges();
}

// Derives the outgoing lists, faces and winding numbers from the live half-edges. The lists must
// be sorted by angle before LinkFaces, which finds the next side of a face from its neighbour in
// that order.
void CPlanarOverlay::BuildHalfEdges()
{
    m_out.assign(m_verts.size(), {});
    for (size_t h = 0; h < m_half.size(); ++h)
        if (m_half[h].alive)
            m_out[static_cast<size_t>(m_half[h].from)].push_back(static_cast<int>(h));
    for (auto& list : m_out)
        std::sort(list.begin(), list.end(),
                  [this](int a, int b) { return m_half[static_cast<size_t>(a)].angle < m_half[static_cast<size_t>(b)].angle; });
    LinkFaces();
    ComputeWinding();
}

// Removes edges that end at a vertex with no other edge, and repeats as this exposes new loose
// ends, so a whole chain is eaten back to the cycle it hangs on. A chain that joins two cycles
// stays, because neither of its ends drops to one edge. It needs the outgoing lists made by Build.
void CPlanarOverlay::PruneDangling()
{
    std::vector<int> degree(m_verts.size(), 0);
    for (const Half& h : m_half)
        if (h.alive)
            ++degree[static_cast<size_t>(h.from)];
    std::vector<int> stack;
    for (size_t v = 0; v < degree.size(); ++v)
        if (degree[v] == 1)
            stack.push_back(static_cast<int>(v));
    bool changed = false;
    while (!stack.empty())
    {
        const int v = stack.back();
        stack.pop_back();
        // A vertex can lose its last edge while waiting on the stack. For an isolated edge both
        // ends are queued; handling the first leaves the second with degree 0.
        if (degree[static_cast<size_t>(v)] != 1)
            continue;
        for (int h : m_out[static_cast<size_t>(v)])
        {
            Half& e = m_half[static_cast<size_t>(h)];
            // The outgoing lists are not updated during pruning, so they may still name half-edges
            // that are already dead.
            if (!e.alive)
                continue;
            e.alive = false;
            m_half[static_cast<size_t>(e.twin)].alive = false;
            degree[static_cast<size_t>(v)] = 0;
            if (--degree[static_cast<size_t>(e.to)] == 1)
                stack.push_back(e.to);
            changed = true;
            break;
        }
    }
    // Removing edges joins faces and changes the links around vertices, so all derived data is
    // computed again.
    if (changed)
        BuildHalfEdges();
}

// The face to the left of a half-edge u->v continues with the outgoing half-edge at v that comes
// just before v->u in counter-clockwise order.
void CPlanarOverlay::LinkFaces()
{
    std::vector<int> slot(m_half.size(), -1);
    for (auto& list : m_out)
        for (size_t k = 0; k < list.size(); ++k)
            slot[static_cast<size_t>(list[k])] = static_cast<int>(k);
    for (size_t h = 0; h < m_half.size(); ++h)
    {
        Half& e = m_half[h];
        e.face = -1;
        if (!e.alive)
            continue;
        const auto& list = m_out[static_cast<size_t>(e.to)];
        const int k = slot[static_cast<size_t>(e.twin)];
        const int n = static_cast<int>(list.size());
        // Adding n keeps the index from going negative when k is 0. At a dead end n is 1 and the
        // walk turns back along the twin.
        e.next = list[static_cast<size_t>((k - 1 + n) % n)];
    }
    m_faceCount = 0;
    m_faceArea.clear();
    for (size_t h = 0; h < m_half.size(); ++h)
    {
        if (!m_half[h].alive || m_half[h].face >= 0)
            continue;
        const int f = m_faceCount++;
        double area = 0;
        int cur = static_cast<int>(h);
        // Measuring from a vertex of the face instead of the origin preserves precision when
        // coordinates are large and the face is small.
        const CVector2D& o = m_verts[static_cast<size_t>(m_half[h].from)];
        size_t guard = m_half.size() + 1;
        while (m_half[static_cast<size_t>(cur)].face < 0 && guard-- > 0)
        {
            Half& e = m_half[static_cast<size_t>(cur)];
            e.face = f;
            const CVector2D& a = m_verts[static_cast<size_t>(e.from)];
            const CVector2D& b = m_verts[static_cast<size_t>(e.to)];
            // Sums twice the signed area. A counter-clockwise unit square contributes 0 + 1 + 1 +
            // 0, hence area 1; the walk around its outside gives -1.
            area += Cross(a - o, b - o);
            cur = e.next;
        }
        m_faceArea.push_back(area / 2);
    }
}

// Winding number at a point from the edges of every component but one (a ray towards -x).
double CPlanarOverlay::WindingAt(const CVector2D& p, const std::vector<int>& componentOf, int component) const
{
    int wn = 0;
    for (size_t h = 0; h < m_half.size(); h += 2)
    {
        const Half& e = m_half[h];
        if (!e.alive || e.weight == 0 || componentOf[static_cast<size_t>(e.from)] == component)
            continue;
        const CVector2D& a = m_verts[static_cast<size_t>(e.from)];
        const CVector2D& b = m_verts[static_cast<size_t>(e.to)];
        // Treating an end at exactly p.y as below counts a vertex shared by two edges once, not
        // twice, when the ray passes through it. It also drops horizontal edges, so the division
        // that follows never has a zero divisor.
        if ((a.y <= p.y) == (b.y <= p.y))
            continue;
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= p.x)
            continue;
        // Crossing the ray upwards from left of the point: the point lies right of the edge.
        wn += (b.y > a.y) ? -e.weight : e.weight;
    }
    return wn;
}

// Gives each connected component's outer face the winding of whatever surrounds it, then spreads
// outwards from that face by adding edge weights. Components need separate starting values because
// no edge links them.
void CPlanarOverlay::ComputeWinding()
{
    // Components of the graph and the outer face of each (the one face of negative area).
    std::vector<int> componentOf(m_verts.size(), -1);
    int components = 0;
    std::vector<int> stack;
    for (size_t v = 0; v < m_verts.size(); ++v)
    {
        // Vertices left without live edges belong to no component and keep -1.
        if (componentOf[v] >= 0 || m_out[v].empty())
            continue;
        componentOf[v] = components;
        stack.push_back(static_cast<int>(v));
        while (!stack.empty())
        {
            const int u = stack.back();
            stack.pop_back();
            for (int h : m_out[static_cast<size_t>(u)])
            {
                const int t = m_half[static_cast<size_t>(h)].to;
                if (componentOf[static_cast<size_t>(t)] < 0)
                {
                    componentOf[static_cast<size_t>(t)] = components;
                    stack.push_back(t);
                }
            }
        }
        ++components;
    }
    // Real winding numbers may be zero or negative, so the marker for an unset face is a large
    // value instead of -1.
    const int unknown = 1 << 30;
    m_faceWinding.assign(static_cast<size_t>(m_faceCount), unknown);
    // Faces adjacent through each half-edge.
    std::vector<std::vector<int>> faceHalves(static_cast<size_t>(m_faceCount));
    for (size_t h = 0; h < m_half.size(); ++h)
        if (m_half[h].alive)
            faceHalves[static_cast<size_t>(m_half[h].face)].push_back(static_cast<int>(h));
    std::vector<int> outer(static_cast<size_t>(components), -1);
    std::vector<int> lowest(static_cast<size_t>(components), -1);
    for (int f = 0; f < m_faceCount; ++f)
    {
        const int c = componentOf[static_cast<size_t>(m_half[static_cast<size_t>(faceHalves[static_cast<size_t>(f)][0])].from)];
        // The smallest signed area marks the outer face. A component without cycles has a single
        // face of area 0, which is chosen as well.
        if (lowest[static_cast<size_t>(c)] < 0 ||
            m_faceArea[static_cast<size_t>(f)] < m_faceArea[static_cast<size_t>(lowest[static_cast<size_t>(c)])])
            lowest[static_cast<size_t>(c)] = f;
    }
    for (int c = 0; c < components; ++c)
    {
        const int f = lowest[static_cast<size_t>(c)];
        if (f < 0)
            continue;
        // A point just left of the component's leftmost vertex.
        CVector2D left(1e300, 0);
        for (int h : faceHalves[static_cast<size_t>(f)])
        {
            const CVector2D& a = m_verts[static_cast<size_t>(m_half[static_cast<size_t>(h)].from)];
            if (a.x < left.x)
                left = a;
        }
        // Moves the point clear of the component by more than the snap distance. Nothing of the
        // component lies further left, so leaving out its own edges in WindingAt loses nothing.
        left.x -= std::max(1.0, std::fabs(left.x)) * 1e-9 + m_snap * 4;
        const int wn = components == 1 ? 0 : static_cast<int>(WindingAt(left, componentOf, c));
        m_faceWinding[static_cast<size_t>(f)] = wn;
        std::vector<int> queue{f};
        while (!queue.empty())
        {
            const int g = queue.back();
            queue.pop_back();
            for (int h : faceHalves[static_cast<size_t>(g)])
            {
                const Half& e = m_half[static_cast<size_t>(h)];
                const int other = m_half[static_cast<size_t>(e.twin)].face;
                if (m_faceWinding[static_cast<size_t>(other)] != unknown)
                    continue;
                // left(e) - right(e) = weight(e); left(e) is g, right(e) is other.
                m_faceWinding[static_cast<size_t>(other)] = m_faceWinding[static_cast<size_t>(g)] - e.weight;
                queue.push_back(other);
            }
        }
    }
    for (int& w : m_faceWinding)
        if (w == unknown)
            w = 0;
}

// Traces the border between faces of positive winding and the rest, with the inside on the left:
// outer borders run counter-clockwise, holes clockwise. An edge between windings 1 and 2 is no
// border, so overlapping areas come out merged. The first point of a ring is not repeated at its
// end.
std::vector<CPlanarOverlay::Ring> CPlanarOverlay::RegionOutlines()
{
    std::vector<Ring> rings;
    auto isBoundary = [this](int h) {
        const Half& e = m_half[static_cast<size_t>(h)];
        return e.alive && m_faceWinding[static_cast<size_t>(e.face)] > 0 &&
               m_faceWinding[static_cast<size_t>(m_half[static_cast<size_t>(e.twin)].face)] <= 0;
    };
    std::vector<char> used(m_half.size(), 0);
    std::vector<int> slot(m_half.size(), -1);
    for (auto& list : m_out)
        for (size_t k = 0; k < list.size(); ++k)
            slot[static_cast<size_t>(list[k])] = static_cast<int>(k);
    for (size_t start = 0; start < m_half.size(); ++start)
    {
        if (used[start] || !isBoundary(static_cast<int>(start)))
            continue;
        Ring ring;
        int cur = static_cast<int>(start);
        size_t guard = m_half.size() + 1;
        while (!used[static_cast<size_t>(cur)] && guard-- > 0)
        {
            used[static_cast<size_t>(cur)] = 1;
            const Half& e = m_half[static_cast<size_t>(cur)];
            ring.push_back(m_verts[static_cast<size_t>(e.from)]);
            // The tightest turn: rotate clockwise from the way back until a boundary edge.
            const auto& list = m_out[static_cast<size_t>(e.to)];
            const int n = static_cast<int>(list.size());
            int k = slot[static_cast<size_t>(e.twin)];
            int found = -1;
            for (int step = 1; step <= n; ++step)
            {
                // Sweeping clockwise from the twin stays within the inside sector to the left of
                // the current edge, so regions that touch only at a corner become separate rings.
                // Adding 2 * n keeps the index non-negative for steps up to n.
                const int cand = list[static_cast<size_t>((k - step + n * 2) % n)];
                if (isBoundary(cand))
                {
                    found = cand;
                    break;
                }
            }
            if (found < 0)
                break;
            cur = found;
        }
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    return rings;
}

// Returns each face of positive winding as its own ring, so overlapping areas are split into
// pieces where RegionOutlines would merge them. A detached component inside a face does not appear
// as a hole in that face's ring.
std::vector<CPlanarOverlay::Ring> CPlanarOverlay::InsideFaces()
{
    std::vector<Ring> rings;
    std::vector<char> done(static_cast<size_t>(m_faceCount), 0);
    for (size_t h = 0; h < m_half.size(); ++h)
    {
        const Half& e = m_half[h];
        if (!e.alive || done[static_cast<size_t>(e.face)])
            continue;
        done[static_cast<size_t>(e.face)] = 1;
        // The area test drops the outer cycle of a component nested in a positive region: its
        // winding is positive, but its area is negative.
        if (m_faceWinding[static_cast<size_t>(e.face)] <= 0 || m_faceArea[static_cast<size_t>(e.face)] <= 0)
            continue;
        Ring ring;
        int cur = static_cast<int>(h);
        size_t guard = m_half.size() + 1;
        do
        {
            ring.push_back(m_verts[static_cast<size_t>(m_half[static_cast<size_t>(cur)].from)]);
            cur = m_half[static_cast<size_t>(cur)].next;
        } while (cur != static_cast<int>(h) && guard-- > 0);
        if (ring.size() >= 3)
            rings.push_back(std::move(ring));
    }
    return rings;
}
