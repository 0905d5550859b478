// Regions: banded pixel sets, their boolean combinations, the polygon scan converter shared with
// polygon filling, and the region handle functions.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace gdi
{

namespace
{

// Coordinates beyond this are clamped so that the scan converter's integer arithmetic cannot
// overflow (the platform's coordinate space is 27 bits).
constexpr int kCoordLimit = 1 << 26;
// Regions hold rows of 16-bit coordinates; shapes reaching beyond are cut there, so that a
// region of absurd size cannot take unbounded time and memory.
constexpr int kRegionLimit = 1 << 15;

// Values saturate instead of wrapping. With both ends of an edge within 2^26, a difference is at
// most 2^27 and the products formed in ScanPolygonsImpl stay below 2^55, well inside 64 bits.
int ClampCoord(LONG v)
{
    return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : static_cast<int>(v);
}

// Decides whether one point belongs to the result, given its membership in the two operands. A
// mode outside the four cases yields a alone, which is what a copy means.
bool Op(int mode, bool a, bool b)
{
    switch (mode)
    {
    case RGN_AND:
        return a && b;
    case RGN_OR:
        return a || b;
    case RGN_XOR:
        return a != b;
    case RGN_DIFF:
        return a && !b;
    default:
        return a;
    }
}

// Combines two interval lists (either may be null for none).
void CombineIntervals(const std::vector<int>* a, const std::vector<int>* b, int mode, std::vector<int>& out)
{
    // Walks both edge lists from left to right and flips an inside flag at each edge. {0,10} and
    // {5,15} under RGN_XOR give {0,5,10,15}. The output must be a different vector from a and b,
    // because it is cleared before they are read.
    out.clear();
    size_t i = 0, j = 0;
    const size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
    bool inA = false, inB = false, in = false;
    while (i < na || j < nb)
    {
        // INT_MAX stands for a list that is used up, so the minimum picks the next edge of the
        // other one.
        int x = INT_MAX;
        if (i < na)
            x = (*a)[i];
        if (j < nb)
            x = std::min(x, (*b)[j]);
        // Edges at the same x are consumed from both lists before the result is tested. That is
        // why {0,5} and {5,9} under RGN_OR give {0,9}, with no seam at 5.
        while (i < na && (*a)[i] == x)
            inA = !inA, ++i;
        while (j < nb && (*b)[j] == x)
            inB = !inB, ++j;
        const bool now = Op(mode, inA, inB);
        // Only changes are written, so the output ascends strictly. Both inputs have an even
        // number of edges, so both flags end false and the output closes its last interval too.
        if (now != in)
        {
            out.push_back(x);
            in = now;
        }
    }
}

} // namespace

// Builds a half-open rectangle: r and b are the first column and row outside. Reversed or empty
// input gives an empty region, so callers that accept corners in either order swap them first.
Region Region::FromRect(int l, int t, int r, int b)
{
    Region rg;
    // The clamp at 2^28 leaves room for differences between coordinates, at most 2^29, in an int.
    l = std::clamp(l, -(1 << 28), 1 << 28), r = std::clamp(r, -(1 << 28), 1 << 28);
    t = std::clamp(t, -(1 << 28), 1 << 28), b = std::clamp(b, -(1 << 28), 1 << 28);
    if (r > l && b > t)
        rg.m_bands.push_back(Band{t, b, {l, r}});
    return rg;
}

// Bands run from top to bottom, so the vertical extent comes from the first and last one. The
// horizontal extent has to be searched, because a middle band may reach furthest.
RECT Region::Box() const
{
    if (m_bands.empty())
        return RECT{0, 0, 0, 0};
    RECT rc{INT_MAX, m_bands.front().y0, INT_MIN, m_bands.back().y1};
    for (const Band& b : m_bands)
    {
        rc.left = std::min<LONG>(rc.left, b.xs.front());
        rc.right = std::max<LONG>(rc.right, b.xs.back());
    }
    return rc;
}

// One band with one interval is a plain rectangle. This works because AddRow and Combine merge
// adjoining rows with equal intervals, so a rectangle does not stay split into several bands.
int Region::Type() const
{
    if (m_bands.empty())
        return NULLREGION;
    if (m_bands.size() == 1 && m_bands[0].xs.size() == 2)
        return SIMPLEREGION;
    return COMPLEXREGION;
}

// Shifting all edges by the same amount keeps their order and spacing, so the bands need no
// sorting or merging afterwards.
void Region::Offset(int dx, int dy)
{
    for (Band& b : m_bands)
    {
        b.y0 += dy;
        b.y1 += dy;
        for (int& x : b.xs)
            x += dx;
    }
}

// Binary search for the first band that ends below y, followed by a check that it has begun. With
// bands [0,5) and [8,10), y = 5 finds the second band, and 5 < 8 means the row lies in the gap.
// The pointer leads into m_bands and holds only until the region changes.
const Region::Band* Region::BandAt(int y) const
{
    auto it =
        std::upper_bound(m_bands.begin(), m_bands.end(), y, [](int v, const Band& b) { return v < b.y1; });
    if (it == m_bands.end() || y < it->y0)
        return nullptr;
    return &*it;
}

bool Region::Contains(int x, int y) const
{
    const Band* b = BandAt(y);
    if (!b)
        return false;
    // Number of interval ends at or before x: odd means inside.
    const auto n = std::upper_bound(b->xs.begin(), b->xs.end(), x) - b->xs.begin();
    // With {2,6}, x = 2 counts one edge and is inside, while x = 6 counts two and is outside,
    // which matches the half-open intervals.
    return (n & 1) != 0;
}

// True when at least one pixel is shared; edges that merely touch do not count. A reversed
// rectangle is taken as empty, so RectInRegion puts its corners in order before calling.
bool Region::IntersectsRect(const RECT& rc) const
{
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return false;
    for (const Band& b : m_bands)
    {
        if (b.y1 <= rc.top || b.y0 >= rc.bottom)
            continue;
        for (size_t i = 0; i + 1 < b.xs.size(); i += 2)
            if (b.xs[i] < rc.right && b.xs[i + 1] > rc.left)
                return true;
    }
    return false;
}

// Comparing bands one by one is enough to compare the pixel sets, because the building functions
// join adjoining bands with equal intervals. Code that adds bands in another way must keep to that
// form.
bool Region::operator==(const Region& o) const
{
    if (m_bands.size() != o.m_bands.size())
        return false;
    for (size_t i = 0; i < m_bands.size(); ++i)
        if (m_bands[i].y0 != o.m_bands[i].y0 || m_bands[i].y1 != o.m_bands[i].y1 ||
            m_bands[i].xs != o.m_bands[i].xs)
            return false;
    return true;
}

// Rows must arrive from top to bottom. A row that continues the last band with the same intervals
// only extends it: rows 3, 4 and 5 with {2,6} become one band [3,6). An empty row adds nothing and
// so leaves a gap.
void Region::AddRow(int y, const std::vector<int>& xs)
{
    if (xs.empty())
        return;
    if (!m_bands.empty() && m_bands.back().y1 == y && m_bands.back().xs == xs)
    {
        m_bands.back().y1 = y + 1;
        return;
    }
    m_bands.push_back(Band{y, y + 1, xs});
}

// Cuts the vertical axis at the band edges of both operands. Within one strip neither operand
// changes, so a single interval combination serves all its rows. The result is built separately,
// which lets the caller assign it over a or b.
Region Region::Combine(const Region& a, const Region& b, int mode)
{
    if (mode == RGN_COPY)
        return a;
    std::vector<int> ys;
    ys.reserve((a.m_bands.size() + b.m_bands.size()) * 2);
    for (const Band& bd : a.m_bands)
        ys.push_back(bd.y0), ys.push_back(bd.y1);
    for (const Band& bd : b.m_bands)
        ys.push_back(bd.y0), ys.push_back(bd.y1);
    // Sorting gives the strips their order, and removing duplicates prevents strips of zero height
    // where both regions share an edge.
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    Region out;
    std::vector<int> xs;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k)
    {
        const int y0 = ys[k], y1 = ys[k + 1];
        // The strips ascend, so both band indices only move forward and each band is passed once.
        while (ia < a.m_bands.size() && a.m_bands[ia].y1 <= y0)
            ++ia;
        while (ib < b.m_bands.size() && b.m_bands[ib].y1 <= y0)
            ++ib;
        // The band found ends below y0. If it also starts at or above y0 it covers the whole
        // strip, since strips are cut at each band edge. A null pointer marks a gap in that
        // operand.
        const std::vector<int>* xa =
            ia < a.m_bands.size() && a.m_bands[ia].y0 <= y0 ? &a.m_bands[ia].xs : nullptr;
        const std::vector<int>* xb =
            ib < b.m_bands.size() && b.m_bands[ib].y0 <= y0 ? &b.m_bands[ib].xs : nullptr;
        if (!xa && !xb)
            continue;
        CombineIntervals(xa, xb, mode, xs);
        if (xs.empty())
            continue;
        // Two rectangles stacked as [0,5) and [5,9) with the same columns come out as one band
        // [0,9), the form that Type and operator== depend on.
        if (!out.m_bands.empty() && out.m_bands.back().y1 == y0 && out.m_bands.back().xs == xs)
            out.m_bands.back().y1 = y1;
        else
            out.m_bands.push_back(Band{y0, y1, xs});
    }
    return out;
}

// Computes for each row where the edges cross it, sorts the crossings, pairs them by fill mode and
// passes the spans to the callback. Rows come in ascending order, with disjoint half-open spans
// from left to right. The vector is reused for the next row, so a callback that needs it longer
// has to copy it.
void ScanPolygonsImpl(const POINT* pts, const int* counts, int polys, int fillMode, int yMin, int yMax,
                      void (*rows)(void* ctx, int y, const std::vector<int>& xs), void* ctx)
{
    struct Edge
    {
        int yTop, yBot;         // rows yTop .. yBot-1
        int64_t x1, y1, dx, dy; // dy > 0
        int dir;
    };
    std::vector<Edge> edges;
    int top = INT_MAX, bottom = INT_MIN;
    const POINT* p = pts;
    for (int k = 0; k < polys; ++k)
    {
        // A negative count ends the call before a row has been reported, because the position of
        // the following polygons would be unknown.
        const int n = counts[k];
        if (n < 0)
            return;
        // The modulo joins the last point to the first, so polygons need not repeat their starting
        // point. A single point yields no edge but is still stepped over in pts.
        for (int i = 0; i < n && n >= 2; ++i)
        {
            const POINT a{ClampCoord(p[i].x), ClampCoord(p[i].y)};
            const POINT b{ClampCoord(p[(i + 1) % n].x), ClampCoord(p[(i + 1) % n].y)};
            // A horizontal edge crosses no row and would give a zero denominator below.
            if (a.y == b.y)
                continue;
            Edge e{};
            // Edges are stored from top to bottom. dir keeps the original direction, +1 down and
            // -1 up, which the WINDING mode needs.
            if (a.y < b.y)
                e = Edge{a.y, b.y, a.x, a.y, b.x - a.x, b.y - a.y, 1};
            else
                e = Edge{b.y, a.y, b.x, b.y, a.x - b.x, a.y - b.y, -1};
            top = std::min(top, e.yTop);
            bottom = std::max(bottom, e.yBot);
            edges.push_back(e);
        }
        p += n;
    }
    if (edges.empty())
        return;
    // Edges that begin above yMin are not lost: the first row scanned activates all edges with
    // yTop at or above it.
    top = std::max(top, yMin);
    bottom = std::min(bottom, yMax);
    // This order lets next move forward through the edges only once. The active list holds
    // pointers into the vector, so no edge may be added after this point.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });

    struct Hit
    {
        double x;
        int64_t num, den; // exact crossing x = num / den, den > 0
        int dir;
    };
    std::vector<const Edge*> active;
    std::vector<Hit> hits;
    std::vector<int> xs;
    size_t next = 0;
    // The first pixel at or right of a crossing at x = num / den (den > 0): ceil(num / den).
    auto firstPixel = [](int64_t num, int64_t den)
    { return static_cast<int>(num >= 0 ? (num + den - 1) / den : -((-num) / den)); };
    for (int y = top; y < bottom; ++y)
    {
        while (next < edges.size() && edges[next].yTop <= y)
            active.push_back(&edges[next++]);
        // yBot is exclusive. Where one edge ends and the next begins at the same vertex, only the
        // lower one counts on that row, so the crossings still pair up.
        active.erase(
            std::remove_if(active.begin(), active.end(), [y](const Edge* e) { return e->yBot <= y; }),
            active.end());
        hits.clear();
        for (const Edge* e : active)
        {
            if (e->yTop > y)
                continue;
            // x at row y: x1 + (y - y1) dx / dy
            const int64_t den = e->dy;
            // For an edge from (0,0) to (10,4), row 1 gives num = 10 and den = 4. The crossing is
            // at 2.5 and its first pixel is (10 + 3) / 4 = 3.
            const int64_t num = e->x1 * e->dy + (static_cast<int64_t>(y) - e->y1) * e->dx;
            hits.push_back(Hit{static_cast<double>(num) / static_cast<double>(den), num, den, e->dir});
        }
        // The double serves only to order the crossings. Pixels come from the exact fraction, so a
        // crossing that falls on a whole pixel is not moved by rounding.
        std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.x < b.x; });
        xs.clear();
        // Drops empty spans and joins those that touch or overlap: [2,5) followed by [5,8) becomes
        // [2,8). Spans must be added from left to right for this to work.
        auto addSpan = [&xs](int x0, int x1)
        {
            if (x1 <= x0)
                return;
            if (!xs.empty() && xs.back() >= x0)
                xs.back() = std::max(xs.back(), x1);
            else
                xs.push_back(x0), xs.push_back(x1);
        };
        if (fillMode == WINDING)
        {
            // A span opens when the winding number leaves zero and closes when it returns.
            // Directions +1, +1, -1, -1 give one span from the first to the fourth crossing, where
            // the alternate mode would leave a hole in the middle.
            int wind = 0;
            size_t start = 0;
            for (size_t i = 0; i < hits.size(); ++i)
            {
                const int before = wind;
                wind += hits[i].dir;
                if (before == 0 && wind != 0)
                    start = i;
                else if (before != 0 && wind == 0)
                    addSpan(firstPixel(hits[start].num, hits[start].den),
                            firstPixel(hits[i].num, hits[i].den));
            }
        }
        else
        {
            // Crossings at 2.5 and 6 fill the pixels 3, 4 and 5. Because the right end is rounded
            // in the same way as the left, neighbouring shapes share an edge without overlap.
            for (size_t i = 0; i + 1 < hits.size(); i += 2)
                addSpan(firstPixel(hits[i].num, hits[i].den), firstPixel(hits[i + 1].num, hits[i + 1].den));
        }
        if (!xs.empty())
            rows(ctx, y, xs);
    }
}

namespace
{

// Moves the region into a new heap object and registers it before its pointer goes out as the
// handle.
RgnObj* NewRgn(Region r)
{
    auto* o = new RgnObj;
    o->rgn = std::move(r);
    RegisterObject(o);
    return o;
}

// The region of an ellipse inscribed in [l, r) x [t, b): the pixels whose centres lie inside.
Region EllipseRegion(int l, int t, int r, int b)
{
    // Works row by row, taking the half-width of the ellipse at the height of the row's centre. In
    // a 4 x 4 box the first and last rows give {1,3} and the two middle rows {0,4}.
    Region rg;
    if (r <= l || b <= t)
        return rg;
    const double cx = (static_cast<double>(l) + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0,
                 ry = (b - t) / 2.0;
    std::vector<int> xs(2);
    for (int y = std::max(t, -kRegionLimit); y < std::min(b, kRegionLimit); ++y)
    {
        const double dy = (y + 0.5 - cy) / ry;
        const double w = 1.0 - dy * dy;
        // The row's centre lies on or beyond the ellipse here, and the square root below would
        // have no positive argument.
        if (w <= 0)
            continue;
        const double hx = rx * std::sqrt(w);
        // Pixels whose centre x + 0.5 lies in (cx - hx, cx + hx).
        const int x0 = static_cast<int>(std::max<double>(std::floor(cx - hx - 0.5) + 1, -kRegionLimit));
        const int x1 = static_cast<int>(std::min<double>(std::ceil(cx + hx - 0.5), kRegionLimit));
        // Near the tip of a narrow ellipse a row can pass between two pixel centres and cover
        // none.
        if (x1 <= x0)
            continue;
        xs[0] = x0, xs[1] = x1;
        rg.AddRow(y, xs);
    }
    return rg;
}

} // namespace

// w and h are the full width and height of the corner ellipse, not its radii. Their signs are
// ignored and they are cut to the size of the rectangle.
Region RoundRectRegion(int l, int t, int r, int b, int w, int h)
{
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    l = std::clamp(l, -kRegionLimit, kRegionLimit), r = std::clamp(r, -kRegionLimit, kRegionLimit);
    t = std::clamp(t, -kRegionLimit, kRegionLimit), b = std::clamp(b, -kRegionLimit, kRegionLimit);
    // The absolute value of INT_MIN does not fit in an int, so it is replaced by INT_MAX, and the
    // minimum then reduces it to the side's length.
    w = std::min(w == INT_MIN ? INT_MAX : std::abs(w), r - l);
    h = std::min(h == INT_MIN ? INT_MAX : std::abs(h), b - t);
    if (w < 2 || h < 2)
        return Region::FromRect(l, t, r, b);
    // Corners are quarters of the w x h ellipse; the rows between take the full width.
    const Region corners = EllipseRegion(0, 0, w, h);
    Region rg;
    std::vector<int> xs(2);
    l = std::clamp(l, -kRegionLimit, kRegionLimit);
    r = std::clamp(r, -kRegionLimit, kRegionLimit);
    for (int y = std::max(t, -kRegionLimit); y < std::min(b, kRegionLimit); ++y)
    {
        // ey is the matching row of the corner ellipse, or -1 between the corners. For t = 0, b =
        // 10 and h = 4, rows 0 and 1 map to 0 and 1, rows 8 and 9 to 2 and 3, and the rest take
        // the full width.
        int ey = -1;
        if (y - t < h / 2)
            ey = y - t;
        else if (b - 1 - y < h / 2)
            ey = h - (b - y);
        if (ey < 0)
        {
            xs[0] = l, xs[1] = r;
            rg.AddRow(y, xs);
            continue;
        }
        const Region::Band* band = corners.BandAt(ey);
        if (!band)
            continue;
        // The ellipse is symmetrical, so the gap at its left is taken off both ends of the row.
        const int inset = band->xs.front();
        xs[0] = l + inset, xs[1] = r - inset;
        if (xs[1] > xs[0])
            rg.AddRow(y, xs);
    }
    return rg;
}

// The row limits bound the region vertically and the lambda bounds it horizontally. A span wholly
// beyond a limit disappears, and AddRow ignores a row left with no spans.
Region PolygonRegion(const POINT* pts, const INT* counts, int polys, int mode)
{
    Region rg;
    std::vector<int> cut;
    ScanPolygons(pts, counts, polys, mode, -kRegionLimit, kRegionLimit,
                 [&rg, &cut](int y, const std::vector<int>& xs)
                 {
                     cut.clear();
                     for (size_t i = 0; i + 1 < xs.size(); i += 2)
                     {
                         const int a = std::max(xs[i], -kRegionLimit), b = std::min(xs[i + 1], kRegionLimit);
                         if (a < b)
                             cut.push_back(a), cut.push_back(b);
                     }
                     rg.AddRow(y, cut);
                 });
    return rg;
}

// Accepts the corners in either order, whereas EllipseRegion treats a reversed box as empty.
Region EllipseRegionOf(int l, int t, int r, int b)
{
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return EllipseRegion(l, t, r, b);
}

} // namespace gdi

using namespace gdi;

// A rectangle without area still gives a handle, to an empty region, not null.
HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    return NewRgn(Region::FromRect(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom)
{
    return NewRgn(EllipseRegionOf(left, top, right, bottom));
}

HRGN CreateEllipticRgnIndirect(const RECT* rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height)
{
    return NewRgn(RoundRectRegion(left, top, right, bottom, width, height));
}

// Fewer than two points give an empty region. A fill mode other than WINDING is scanned as
// alternate.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode)
{
    if (!points || count < 0)
        return nullptr;
    return NewRgn(PolygonRegion(points, &count, 1, fillMode));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode)
{
    if (!points || !counts || polygons < 0)
        return nullptr;
    // A negative count is refused with null here, as ScanPolygonsImpl would simply stop and leave
    // an empty region behind a usable handle.
    for (int i = 0; i < polygons; ++i)
        if (counts[i] < 0)
            return nullptr;
    return NewRgn(PolygonRegion(points, counts, polygons, fillMode));
}

// The destination may also be one of the sources, because the result is complete before it is
// assigned. When ERROR is returned, the destination keeps its old contents.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    RgnObj* d = Lookup<RgnObj>(dest);
    RgnObj* a = Lookup<RgnObj>(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // A copy uses only the first source, so src2 is not looked up and may be null.
    if (mode == RGN_COPY)
    {
        d->rgn = a->rgn;
        return d->rgn.Type();
    }
    RgnObj* b = Lookup<RgnObj>(src2);
    if (!b)
        return ERROR;
    d->rgn = Region::Combine(a->rgn, b->rgn, mode);
    return d->rgn.Type();
}

// Replaces the contents behind an existing handle, so the handle itself stays the same for its
// holders.
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!r)
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    r->rgn = Region::FromRect(left, top, right, bottom);
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!r)
        return ERROR;
    r->rgn.Offset(dx, dy);
    return r->rgn.Type();
}

int GetRgnBox(HRGN rgn, LPRECT rc)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!r || !rc)
        return ERROR;
    *rc = r->rgn.Box();
    return r->rgn.Type();
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    return r && r->rgn.Contains(x, y);
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!r || !rc)
        return FALSE;
    // A copy is put in order, which leaves the caller's rectangle as it was.
    RECT n = *rc;
    if (n.right < n.left)
        std::swap(n.left, n.right);
    if (n.bottom < n.top)
        std::swap(n.top, n.bottom);
    return r->rgn.IntersectsRect(n);
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    RgnObj* ra = Lookup<RgnObj>(a);
    RgnObj* rb = Lookup<RgnObj>(b);
    // ERROR is 0, so a handle that is not a region reads as "not equal".
    if (!ra || !rb)
        return ERROR;
    return ra->rgn == rb->rgn;
}
