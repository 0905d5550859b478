#include "maptools/AreaRings.h"

#include "maptools/PlaneGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
using Ring = std::vector<CPoint2D>;

// The ring without its closing point.
Ring OpenRing(const CPolyline& line)
{
    Ring ring(line.GetPoints(), line.GetPoints() + line.GetNumPoints());
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
        ring.pop_back();
    return ring;
}

// Even-odd test; a ring walked twice along a cut counts the cut's edges twice, so the joined
// ring answers as the area with its holes.
bool Inside(const Ring& ring, const CPoint2D& p)
{
    bool in = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    {
        const CPoint2D& a = ring[i];
        const CPoint2D& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

double Cross(const CPoint2D& o, const CPoint2D& a, const CPoint2D& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool SamePoint(const CPoint2D& a, const CPoint2D& b)
{
    return a.x == b.x && a.y == b.y;
}

// True when the edge (c, d) meets the cut (a, b) anywhere but at a shared end point.
bool Meets(const CPoint2D& a, const CPoint2D& b, const CPoint2D& c, const CPoint2D& d)
{
    const bool shareA = SamePoint(a, c) || SamePoint(a, d);
    const bool shareB = SamePoint(b, c) || SamePoint(b, d);
    if (shareA && shareB)
        return true; // the cut would run along an existing edge
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    if (shareA || shareB)
    {
        // Touching at the shared end is allowed; running on along the edge is not.
        const CPoint2D& other = SamePoint(c, shareA ? a : b) ? d : c;
        return Cross(a, b, other) == 0 &&
               (other.x - a.x) * (other.x - b.x) + (other.y - a.y) * (other.y - b.y) < 0;
    }
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // A point of one lying on the other.
    auto onSegment = [](const CPoint2D& p, const CPoint2D& q, const CPoint2D& r, double cross)
    {
        return cross == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) &&
               std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
    };
    return onSegment(a, b, c, d1) || onSegment(a, b, d, d2) || onSegment(c, d, a, d3) ||
           onSegment(c, d, b, d4);
}

bool CutIsClear(const CPoint2D& a, const CPoint2D& b, const std::vector<const Ring*>& rings)
{
    for (const Ring* ring : rings)
        for (size_t i = 0; i < ring->size(); ++i)
            if (Meets(a, b, (*ring)[i], (*ring)[(i + 1) % ring->size()]))
                return false;
    return true;
}

// Joins the hole into the outline by the shortest cut between their vertices that crosses no
// edge and runs through the area (not through the hole or another hole); false when there is
// none.
bool JoinHole(Ring& outline, const Ring& hole, const std::vector<Ring>& others)
{
    const auto distance2 = [](const CPoint2D& a, const CPoint2D& b)
    { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };
    std::vector<const Ring*> edges{&outline, &hole};
    for (const Ring& r : others)
        edges.push_back(&r);
    const auto clear = [&](size_t o, size_t h)
    {
        const CPoint2D& a = outline[o];
        const CPoint2D& b = hole[h];
        if (distance2(a, b) == 0 || !CutIsClear(a, b, edges))
            return false;
        const CPoint2D mid((a.x + b.x) / 2, (a.y + b.y) / 2);
        return Inside(outline, mid) && !Inside(hole, mid) &&
               std::none_of(others.begin(), others.end(), [&](const Ring& r) { return Inside(r, mid); });
    };
    // The hole's vertices nearest the outline first, and from each the outline's vertices nearest
    // to it first: usually the first cut tried is clear. Memory stays linear in the ring sizes.
    std::vector<std::pair<double, size_t>> holeOrder, outlineOrder(outline.size());
    for (size_t h = 0; h < hole.size(); ++h)
    {
        double nearest = std::numeric_limits<double>::max();
        for (const CPoint2D& p : outline)
            nearest = std::min(nearest, distance2(p, hole[h]));
        holeOrder.emplace_back(nearest, h);
    }
    std::sort(holeOrder.begin(), holeOrder.end());
    for (const auto& [unused, h] : holeOrder)
    {
        for (size_t o = 0; o < outline.size(); ++o)
            outlineOrder[o] = {distance2(outline[o], hole[h]), o};
        std::sort(outlineOrder.begin(), outlineOrder.end());
        for (const auto& [length, o] : outlineOrder)
        {
            if (!clear(o, h))
                continue;
            Ring joined;
            joined.reserve(outline.size() + hole.size() + 2);
            joined.insert(joined.end(), outline.begin(),
                          outline.begin() + static_cast<std::ptrdiff_t>(o) + 1);
            for (size_t k = 0; k <= hole.size(); ++k)
                joined.push_back(hole[(h + k) % hole.size()]);
            joined.insert(joined.end(), outline.begin() + static_cast<std::ptrdiff_t>(o), outline.end());
            outline.swap(joined);
            return true;
        }
    }
    return false;
}
} // namespace

std::vector<CPolyline> JoinHolesToOutlines(const std::vector<CPolyline>& rings)
{
    // Nesting decides, not the direction a ring runs in (a point's circle comes out clockwise):
    // a ring inside an odd number of others is a hole of the smallest of them, any other ring an
    // outline. Outlines are made to run counter-clockwise and holes clockwise for the cuts.
    std::vector<Ring> all;
    std::vector<double> areas;
    for (const CPolyline& line : rings)
    {
        Ring ring = OpenRing(line);
        const double area = ring.size() < 3 ? 0.0 : SignedRingArea(ring);
        if (area == 0.0)
            continue;
        areas.push_back(std::fabs(area));
        all.push_back(std::move(ring));
    }
    std::vector<int> depth(all.size(), 0), around(all.size(), -1);
    for (size_t r = 0; r < all.size(); ++r)
        for (size_t o = 0; o < all.size(); ++o)
            if (o != r && areas[o] > areas[r] && Inside(all[o], all[r][0]))
            {
                ++depth[r];
                if (around[r] < 0 || areas[o] < areas[static_cast<size_t>(around[r])])
                    around[r] = static_cast<int>(o);
            }
    std::vector<Ring> outlines;
    std::vector<int> outlineOf(all.size(), -1);
    for (size_t r = 0; r < all.size(); ++r)
        if (depth[r] % 2 == 0)
        {
            outlineOf[r] = static_cast<int>(outlines.size());
            if (SignedRingArea(all[r]) < 0)
                std::reverse(all[r].begin(), all[r].end());
            outlines.push_back(all[r]);
        }
    std::vector<std::vector<Ring>> holesOf(outlines.size());
    for (size_t r = 0; r < all.size(); ++r)
        if (depth[r] % 2 == 1 && outlineOf[static_cast<size_t>(around[r])] >= 0)
        {
            if (SignedRingArea(all[r]) > 0)
                std::reverse(all[r].begin(), all[r].end());
            holesOf[static_cast<size_t>(outlineOf[static_cast<size_t>(around[r])])].push_back(all[r]);
        }
    std::vector<CPolyline> result;
    for (size_t o = 0; o < outlines.size(); ++o)
    {
        Ring outline = outlines[o];
        std::vector<Ring>& left = holesOf[o];
        // A hole joined in becomes part of the outline; later holes may be cut to it.
        while (!left.empty())
        {
            bool joined = false;
            for (size_t h = 0; h < left.size() && !joined; ++h)
            {
                std::vector<Ring> others;
                for (size_t k = 0; k < left.size(); ++k)
                    if (k != h)
                        others.push_back(left[k]);
                if (JoinHole(outline, left[h], others))
                {
                    left.erase(left.begin() + static_cast<std::ptrdiff_t>(h));
                    joined = true;
                }
            }
            if (!joined)
                break;
        }
        // Only crossing rings leave a hole without a clear cut; the outline alone would cover
        // the hole, so that area is not handed out.
        if (!left.empty())
            continue;
        CPolyline area;
        area.SetPoints(static_cast<int>(outline.size()), outline.data());
        area.AddPoint(outline.front());
        result.push_back(area);
    }
    return result;
}
