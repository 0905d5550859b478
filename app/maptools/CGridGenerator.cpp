/*
 * Lays a lattice of square or hexagonal cells over an area, then either writes waypoints and cell
 * outlines to a point file or counts the cells. Frame puts an envelope around the outline along a
 * base line, AlignFrame grows and shifts it onto the alignment point, and two step vectors taken
 * from its corners address the cells by integers. The generating methods then ask for
 * confirmation, seed the random numbers and place, test and write cell by cell; the counting
 * methods apply fixed limits and test corners through a CAreaTester. A point belongs to the area
 * when it lies inside at least one ring, so a ring within another cuts no hole. Random numbers,
 * clock, confirmation and coordinate conversion go through hooks that the constructor completes.
 */
#include "maptools/CGridGenerator.h"

#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "ui/MessageBox.h"
#include "res/MapToolsRes.h"

#include "geometry/CRect2D.h"
#include "geometry/LineEquation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
const double kMinSize = 1e-12;
// Smallest cell area, taken as a cross product of the two step vectors, that AlignFrame will
// divide by.
const double kAlignTol = 1e-8;
// Smallest height difference of an edge that the ring tests divide by.
const double kRingTol = 1e-12;
// Half the square root of 3: the distance from a hexagon's centre to the middle of a side, for
// side length 1.
const double kHexFactor = 0.8660254037844;
const double kDegToRad = 0.017453292519943295;
// Confirm asks only above this number, so exactly 400 passes without a question.
const double kConfirmAbove = 400;
const double kCountLimit = 5000;
// Holds even when the caller of a counting method switches the lower limit off, which keeps the
// loop indexes well within int.
const double kHardCountLimit = 10000000;

double Len(const CPoint2D& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Scales v to the given length and keeps its direction. v must not have zero length; AlignFrame
// checks both frame edges before the first use.
CPoint2D Unit(const CPoint2D& v, double length)
{
    const double l = Len(v);
    return CPoint2D(v.x / l * length, v.y / l * length);
}

// Cuts off the fraction and pins values outside the int range to its ends, because converting such
// a double directly is undefined.
int Trunc(double v)
{
    // Written as a negated comparison so that NaN is caught here as well and gives INT_MAX.
    if (!(v < INT_MAX))
        return INT_MAX;
    if (!(v > INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// Truncating remainder raised by the modulus when negative.
int PositiveMod(int v, int m)
{
    // The remainder takes the sign of v in C++: -1 with modulus 4 leaves -1, which is raised to 3.
    // m must be positive.
    int r = v % m;
    if (r < 0)
        r += m;
    return r;
}

// Tells whether the rule selects cell x, y on its own, without regard to the weights of other
// rules. A type other than the two handled here selects every cell.
bool RuleMatches(const CGridRule& rule, int columns, int x, int y)
{
    switch (rule.m_nType)
    {
    case CGridRule::TypePattern:
    {
        if (!rule.IsUsable())
            return false;
        // The pattern repeats in both directions. Negative cell indexes occur in the hexagon grid,
        // so a plain remainder could address a cell outside the pattern.
        const int px = PositiveMod(x, rule.m_nPatternWidth);
        const int py = PositiveMod(y, rule.m_nPatternHeight);
        return rule.PatternCell(py, px);
    }
    case CGridRule::TypeEvery:
        if (rule.m_nEvery < 1)
            return false;
        // Cells are numbered x + columns * y and those divisible by the interval match: with 10
        // columns and an interval of 3, cell x 2, y 1 has number 12 and matches. The sum is formed
        // in 64 bits because the product can exceed int.
        return (static_cast<long long>(x) + static_cast<long long>(columns) * y) % rule.m_nEvery == 0;
    default:
        return true;
    }
}
} // namespace

// Prepares each ring for many point tests by sorting its edges into horizontal bands of equal
// height. Contains then has to look only at the edges of the one band that holds the point.
CAreaTester::CAreaTester(const std::vector<CPolyline>& rings)
{
    for (const CPolyline& r : rings)
    {
        Ring ring;
        CRect2D ext;
        const int n = r.GetNumPoints();
        if (n > 0 && r.GetExtents(ext))
        {
            ring.valid = true;
            ring.minX = ext.GetMinX();
            ring.maxX = ext.GetMaxX();
            ring.minY = ext.GetMinY();
            ring.maxY = ext.GetMaxY();
            // About four points per band, and at least one band for tiny rings. 40 points between
            // y 0 and 100 give 10 bands of height 10.
            const int bands = std::max(1, n / 4);
            ring.band = (ring.maxY - ring.minY) / bands;
            ring.bands.resize(static_cast<size_t>(bands));
            // Starting from the last point adds the closing edge, so a ring need not repeat its
            // first point.
            CPoint2D prev = r[n - 1];
            for (int k = 0; k < n; ++k)
            {
                const CPoint2D cur = r[k];
                const int index = static_cast<int>(ring.edges.size());
                ring.edges.emplace_back(prev, cur);
                const double lo = std::min(prev.y, cur.y), hi = std::max(prev.y, cur.y);
                // The top of the ring would fall one past the last band (100 / 10 = 10) and is
                // clamped to band 9. A ring without height has a zero band height and puts
                // everything into band 0. Contains must use the same formula, or it would look in
                // a band that lacks the edge.
                auto bandOf = [&](double y) {
                    if (!(ring.band > 0))
                        return 0;
                    return std::clamp(static_cast<int>((y - ring.minY) / ring.band), 0, bands - 1);
                };
                // An edge is listed in each band it touches: from y 12 to 35 with height 10 it
                // goes into bands 1, 2 and 3.
                for (int b = bandOf(lo); b <= bandOf(hi); ++b)
                    ring.bands[static_cast<size_t>(b)].push_back(index);
                prev = cur;
            }
        }
        m_rings.push_back(std::move(ring));
    }
}

// Counts the edges crossed by a ray from p towards larger x, ring by ring; an odd number means
// inside. It must decide exactly as PointInRing does, since the counting methods use this test and
// the generating methods use the other.
bool CAreaTester::Contains(const CPoint2D& p) const
{
    for (const Ring& ring : m_rings)
    {
        if (!ring.valid || !(p.x >= ring.minX && p.x <= ring.maxX && p.y >= ring.minY && p.y <= ring.maxY))
            continue;
        const int bands = static_cast<int>(ring.bands.size());
        const int b = ring.band > 0 ? std::clamp(static_cast<int>((p.y - ring.minY) / ring.band), 0, bands - 1) : 0;
        bool inside = false;
        for (int e : ring.bands[static_cast<size_t>(b)])
        {
            const CPoint2D& prev = ring.edges[static_cast<size_t>(e)].first;
            const CPoint2D& cur = ring.edges[static_cast<size_t>(e)].second;
            // A vertex exactly at the height of p counts as above, so two edges meeting there are
            // not both counted when the ring passes through, and horizontal edges drop out.
            const bool prevAbove = prev.y >= p.y, curAbove = cur.y >= p.y;
            if (prev == cur || prevAbove == curAbove)
                continue;
            const bool prevRight = prev.x >= p.x, curRight = cur.x >= p.x;
            if (prevRight != curRight)
            {
                const double dy = prev.y - cur.y;
                // The edge has one end on each side of p, so its x at the height of p decides. For
                // prev (0, 0), cur (10, 10) and p (4, 6) this is 10 - 4 * (-10) / (-10) = 6, which
                // is not left of 4, so the edge counts.
                if (std::fabs(dy) > kRingTol && cur.x - (cur.y - p.y) * (prev.x - cur.x) / dy >= p.x)
                    inside = !inside;
            }
            else if (prevRight && curRight)
                inside = !inside;
        }
        if (inside)
            return true;
    }
    return false;
}

CGridGenerator::CGridGenerator() : CGridGenerator(CGridHooks{})
{
}

// Fills each hook the caller left empty with its default, so the rest of the class can call the
// hooks without checking them.
CGridGenerator::CGridGenerator(CGridHooks hooks) : m_hooks(std::move(hooks))
{
    if (!m_hooks.confirm)
        m_hooks.confirm = [](int cells) {
            // The format text is loaded from the map tools resources, so they are registered
            // first.
            RegisterMapToolsResources();
            CString format, text;
            format.LoadString(IDS_GRID_CONFIRM_POINTS);
            text.Format(format, cells);
            return ShowMessage(text, MB_YESNO) == IDYES;
        };
    if (!m_hooks.random)
        m_hooks.random = [] { return std::rand(); };
    if (!m_hooks.seed)
        m_hooks.seed = [](unsigned s) { std::srand(s); };
    if (!m_hooks.clock)
        m_hooks.clock = [] { return std::time(nullptr); };
    if (!m_hooks.toLatLon)
        m_hooks.toLatLon = [](double x, double y, double& lat, double& lon) {
            double h = 0;
            return FoundationServices().GridToLatLon(x, y, 0.0, lat, lon, h);
        };
}

// The crossing test of CAreaTester::Contains for a single ring without any preparation, which
// suits rings that are tested only a few times. The last point is joined to the first here as
// well.
bool CGridGenerator::PointInRing(const CPolyline& ring, const CPoint2D& p)
{
    CRect2D ext;
    if (!ring.GetExtents(ext))
        return false;
    if (!(p.x >= ext.GetMinX() && p.x <= ext.GetMaxX() && p.y >= ext.GetMinY() && p.y <= ext.GetMaxY()))
        return false;
    const int n = ring.GetNumPoints();
    bool inside = false;
    CPoint2D prev = ring[n - 1];
    bool prevAbove = prev.y >= p.y;
    for (int k = 0; k < n; ++k)
    {
        const CPoint2D cur = ring[k];
        const bool curAbove = cur.y >= p.y;
        if (prev != cur && prevAbove != curAbove)
        {
            const bool prevRight = prev.x >= p.x;
            const bool curRight = cur.x >= p.x;
            if (prevRight != curRight)
            {
                const double dy = prev.y - cur.y;
                if (std::fabs(dy) > kRingTol && cur.x - (cur.y - p.y) * (prev.x - cur.x) / dy >= p.x)
                    inside = !inside;
            }
            else if (prevRight && curRight)
                inside = !inside;
        }
        prev = cur;
        prevAbove = curAbove;
    }
    return inside;
}

bool CGridGenerator::PointInArea(const std::vector<CPolyline>& rings, const CPoint2D& p)
{
    for (const CPolyline& r : rings)
        if (PointInRing(r, p))
            return true;
    return false;
}

// Grows the frame c by one cell on all sides and shifts it so that align lies a whole number of
// cells from c[0]. along01 and along03 are the cell lengths along the edges from c[0] to c[1] and
// to c[3]. On false, c may already have been grown and must not be used.
bool CGridGenerator::AlignFrame(CPoint2D c[4], const CPoint2D& align, double along03, double along01)
{
    const CPoint2D d01 = c[1] - c[0];
    const CPoint2D d03 = c[3] - c[0];
    if (!(Len(d01) > 0) || !(Len(d03) > 0))
        return false;
    const CPoint2D u = Unit(d01, along01);
    const CPoint2D v = Unit(d03, along03);
    // The shift below is shorter than one cell in each direction, so this margin keeps the
    // original envelope covered.
    c[0] = c[0] - (u + v);
    c[1] = c[1] + (u - v);
    c[2] = c[2] + (u + v);
    c[3] = c[3] + (v - u);
    const double det = u.x * v.y - u.y * v.x;
    if (!(std::fabs(det) >= kAlignTol))
        return false;
    const CPoint2D a = align - c[0];
    // Solves align - c[0] = p * u + q * v by Cramer's rule, which gives the alignment point's
    // position counted in cells.
    const double p = (a.x * v.y - a.y * v.x) / det;
    const double q = (u.x * a.y - u.y * a.x) / det;
    if (!std::isfinite(p) || !std::isfinite(q))
        return false;
    const double P = std::floor(p), Q = std::floor(q);
    // Only the fractions are shifted away: with p = 3.25 the frame moves by 0.25 u, and align then
    // lies exactly 3 cells from c[0].
    const CPoint2D shift = u * (p - P) + v * (q - Q);
    for (int k = 0; k < 4; ++k)
        c[k] = c[k] + shift;
    return true;
}

// Rule r applies when it matches the cell and no heavier matching rule takes the cell from it. Of
// two matching rules with weights 5 and 3 only the first applies; with equal weights both do. A
// rule that ignores weight is neither blocked nor blocks others. Null entries are skipped.
bool CGridGenerator::RuleAppliesToCell(int columns, int x, int y, const std::vector<CGridRule*>& rules, size_t r)
{
    if (r >= rules.size() || !rules[r] || !RuleMatches(*rules[r], columns, x, y))
        return false;
    const CGridRule& rule = *rules[r];
    if (rule.m_bIgnoreWeight)
        return true;
    for (size_t k = 0; k < rules.size(); ++k)
    {
        if (k == r || !rules[k])
            continue;
        const CGridRule& other = *rules[k];
        if (!other.m_bIgnoreWeight && other.m_nWeight > rule.m_nWeight && RuleMatches(other, columns, x, y))
            return false;
    }
    return true;
}

// Computes each point from c0 and whole-number steps instead of adding step to step, so rounding
// errors do not pile up and neighbouring cells get identical shared corners.
CPoint2D CGridGenerator::LatticePoint(const CPoint2D& c0, const CPoint2D& u, const CPoint2D& v, int a, int b)
{
    return c0 + u * a + v * b;
}

// u is half a side long and v is kHexFactor sides, so the six points form a regular hexagon around
// lattice point a + 2, b. The cell at (0, 1) shares the points (3, 0) and (4, 1) with the cell at
// (3, 0), which is why rows alternate by 3 in a.
void CGridGenerator::HexCellCorners(const CPoint2D& c0, const CPoint2D& u, const CPoint2D& v, int a, int b,
                                    CPoint2D out[6])
{
    out[0] = LatticePoint(c0, u, v, a, b);
    out[1] = LatticePoint(c0, u, v, a + 1, b + 1);
    out[2] = LatticePoint(c0, u, v, a + 3, b + 1);
    out[3] = LatticePoint(c0, u, v, a + 4, b);
    out[4] = LatticePoint(c0, u, v, a + 3, b - 1);
    out[5] = LatticePoint(c0, u, v, a + 1, b - 1);
}

// Joins three draws of four decimal digits, since std::rand may deliver as few as 15 bits. Draws
// of 1234, 5678 and 9012 give 0.123456789012. The result stays below 1 as long as the random hook
// returns no negative number.
double CGridGenerator::Random01()
{
    const double a = (m_hooks.random() % 10000) / 10000.0;
    const double b = 0.0001 * (m_hooks.random() % 10000) / 10000.0;
    const double c = 1e-8 * (m_hooks.random() % 10000) / 10000.0;
    return a + b + c;
}

// Encloses the outline in a box along the line from b0 to b1 and stores its corners in c. Returns
// 0 on success, otherwise the code that the generating methods hand on to their caller.
int CGridGenerator::Frame(const CPolyline& outline, const CPoint2D& b0, const CPoint2D& b1, CPoint2D c[4])
{
    LINE line;
    if (LineEquationTwoPoints(b0, b1, line) != LINE_OK)
        return GRID_LINE_FAILED;
    if (LineEquationEnvelop(line, outline, c) != LINE_OK)
        return GRID_ENVELOPE_FAILED;
    return 0;
}

bool CGridGenerator::Confirm(double cells)
{
    if (!(cells > kConfirmAbove))
        return true;
    return m_hooks.confirm(Trunc(cells));
}

// Picks the waypoint of one square cell with corners q. Random and unaligned points fall in a box
// around the centre that covers the fraction f of the cell's area; any other placement gives the
// centre.
CPoint2D CGridGenerator::PlaceInSquareCell(int placement, const CPoint2D q[4], double w, double h, double angleDeg,
                                           double f, int j, int i, OffsetSlot& slot, int rows, int cols)
{
    const CPoint2D c = (q[0] + q[1] + q[2] + q[3]) * 0.25;
    // The root turns an area share into a length: f = 0.25 with w = 100 gives a box 50 wide, so
    // the point stays within 25 of the centre in x before it is turned.
    const double bx = std::sqrt(f * w * w), by = std::sqrt(f * h * h);
    CPoint2D p;
    if (placement == CGridRule::PlaceUnaligned)
    {
        // The offsets are drawn once, on the first cell a rule places, and then reused: each row
        // has one x offset and each column one y offset. The slot must therefore belong to a
        // single rule and a single run.
        if (slot.x.empty())
        {
            slot.x.resize(static_cast<size_t>(rows));
            for (double& v : slot.x)
                v = Random01() * bx;
            if (slot.y.empty())
            {
                slot.y.resize(static_cast<size_t>(cols));
                for (double& v : slot.y)
                    v = Random01() * by;
            }
        }
        const double ox = static_cast<size_t>(i) < slot.x.size() ? slot.x[static_cast<size_t>(i)] : 0.0;
        const double oy = static_cast<size_t>(j) < slot.y.size() ? slot.y[static_cast<size_t>(j)] : 0.0;
        p = CPoint2D(c.x - bx / 2 + ox, c.y - by / 2 + oy);
    }
    else if (placement == CGridRule::PlaceRandom)
    {
        p.x = c.x - bx / 2 + bx * Random01();
        p.y = c.y - by / 2 + by * Random01();
    }
    else
        return c;
    // The offset was made along the map axes and is now turned around the centre. angleDeg has to
    // be the direction of the cell's width edges, or the point can leave the cell.
    const double a = angleDeg * kDegToRad;
    const double dx = p.x - c.x, dy = p.y - c.y;
    return CPoint2D(c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a));
}

// Picks the waypoint of one hexagonal cell: the centre, or for random placement a point in a
// smaller hexagon around it that covers the given fraction of the cell's area.
CPoint2D CGridGenerator::PlaceInHexCell(int placement, const CPoint2D corners[6], double side, const CPoint2D& b0,
                                        const CPoint2D& b1, double fraction)
{
    CPoint2D c;
    for (int k = 0; k < 6; ++k)
        c = c + corners[k];
    c = c * (1.0 / 6.0);
    // Unaligned offsets need rows and columns of a square lattice: a hexagon's way point is
    // centred instead (the dialogs say so).
    if (placement != CGridRule::PlaceRandom)
        return c;
    // Area grows with the square of the side, so a fraction of 0.25 gives a hexagon with half the
    // side.
    const double R = std::sqrt(side * side * fraction);
    // Direction of the base line; a vertical line is handled apart because its slope would divide
    // by zero.
    const double beta = (b0.x == b1.x) ? 90.0 * kDegToRad : std::atan((b0.y - b1.y) / (b0.x - b1.x));
    CPolyline test;
    for (int k = 0; k < 6; ++k)
    {
        // The corners stand 30, 90, 150 and so on degrees from the base line, so one pair points
        // straight away from it.
        const double t = beta + M_PI / 6 + k * M_PI / 3;
        test.AddPoint(c.x + R * std::cos(t), c.y + R * std::sin(t));
    }
    // Points are drawn in the circle around the smaller hexagon and those outside the hexagon are
    // thrown away. The number of tries is bounded, and the centre is the answer when none
    // succeeds.
    for (int tries = 0; tries < kMaxRandomTries; ++tries)
    {
        const double theta = 2 * M_PI * Random01();
        const double rho = R * Random01();
        const CPoint2D p(c.x + rho * std::cos(theta), c.y + rho * std::sin(theta));
        if (PointInRing(test, p))
            return p;
    }
    return c;
}

// Returns false without writing when the position cannot be converted; the caller then leaves the
// point out of its total.
bool CGridGenerator::WriteWaypoint(IPointTextFile& file, const CPoint2D& p, const CString& name, const CGridRule& rule)
{
    double lat = 0, lon = 0;
    if (!m_hooks.toLatLon(p.x, p.y, lat, lon))
        return false;
    return file.WritePoint(lat, lon, 0.0, name, rule.m_strDescription, rule.m_nIcon);
}

bool CGridGenerator::WriteOutline(IPointTextFile& file, const CPoint2D* pts, int n)
{
    std::vector<std::pair<double, double>> latLon;
    // Runs to n inclusive, so the modulo repeats the first point and closes the outline. One
    // failed conversion drops the whole outline, since writing happens only after the loop.
    for (int k = 0; k <= n; ++k)
    {
        double lat = 0, lon = 0;
        const CPoint2D& p = pts[k % n];
        if (!m_hooks.toLatLon(p.x, p.y, lat, lon))
            return false;
        latLon.emplace_back(lat, lon);
    }
    return file.WritePolyline(latLon, CString(), CString(), 0);
}

// Returns the number of waypoints and outlines written, or one of the GRID codes when nothing
// could be started or the user declined.
int CGridGenerator::GenerateSquareGrid(CString prefix, const std::vector<CPolyline>& rings, const CPolyline& outline,
                                       double width, double height, const CPoint2D& baseStart,
                                       const CPoint2D& baseEnd, double angleDeg, IPointTextFile& file,
                                       const CPoint2D& align, int flags, int labelOrder,
                                       const std::vector<CGridRule*>& rules, int startX, int startY)
{
    if (!(width >= kMinSize) || !(height >= kMinSize))
        return GRID_SIZE_TOO_SMALL;
    CPoint2D c[4];
    if (const int code = Frame(outline, baseStart, baseEnd, c))
        return code;
    if (labelOrder != 0)
    {
        // Mirrors the frame, so that columns are counted from the opposite edge. This has to
        // precede AlignFrame and the step vectors, which all start from c[0].
        std::swap(c[0], c[3]);
        std::swap(c[1], c[2]);
    }
    if (!AlignFrame(c, align, width, height))
        return GRID_ALIGN_FAILED;
    const double nRows = Len(c[1] - c[0]) / height;
    const double nCols = Len(c[3] - c[0]) / width;
    if (!Confirm(nRows * nCols))
        return GRID_NOTHING;
    const CPoint2D R = Unit(c[1] - c[0], height);
    const CPoint2D K = Unit(c[3] - c[0], width);
    // One slot per rule, because the unaligned offsets are scaled by that rule's own percentage.
    std::vector<OffsetSlot> slots(rules.size());
    // Seeded once per run, before the first draw, so that with the default hooks successive runs
    // place their random points differently.
    m_hooks.seed(static_cast<unsigned>(m_hooks.clock()));
    // The loops below include the bound itself: 7.4 rows give i from 0 to 7, which is 8 rows, so
    // the offset arrays need one more than the truncated number.
    const int rowCount = Trunc(nRows) + 1, colCount = Trunc(nCols) + 1;
    int written = 0, label = 0;
    for (int i = 0; i <= nRows; ++i)
        for (int j = 0; j <= nCols; ++j)
        {
            // In order 0 the walk snakes through the grid: with 4 columns row 0 runs 3, 2, 1, 0
            // and row 1 runs 0, 1, 2, 3, so consecutive labels stay next to each other.
            const int jj = labelOrder == 0 ? ((i % 2 == 0) ? Trunc(nCols) - j : j) : j;
            // The unaligned offsets are taken by lattice column, so that every cell of a column
            // shares its y offset also where the sequential order runs a row backwards.
            const CPoint2D q[4] = {c[0] + R * i + K * jj, c[0] + R * (i + 1) + K * jj,
                                   c[0] + R * (i + 1) + K * (jj + 1), c[0] + R * i + K * (jj + 1)};
            if (flags & OUT_WAYPOINTS)
                for (size_t r = 0; r < rules.size(); ++r)
                {
                    if (!RuleAppliesToCell(Trunc(nCols), j, i, rules, r))
                        continue;
                    const CGridRule& rule = *rules[r];
                    const CPoint2D p = PlaceInSquareCell(rule.m_nPlacement, q, width, height, angleDeg,
                                                         CGridRule::ClampPercent(rule.m_nPercent) / 100.0, jj, i,
                                                         slots[r], rowCount, colCount);
                    if (!PointInArea(rings, p))
                        continue;
                    CString name;
                    if (flags & OUT_LABELS)
                    {
                        // The number runs on across all rules and cells and starts at startX. It
                        // rises before the write, so a point that fails to be written leaves a gap
                        // in the labels.
                        ++label;
                        if (labelOrder == 2)
                            name.Format(L"%s%d_%d", static_cast<LPCTSTR>(prefix), jj + startX, i + startY);
                        else
                            name.Format(L"%s%d", static_cast<LPCTSTR>(prefix), label + startX - 1);
                    }
                    if (WriteWaypoint(file, p, name, rule))
                        ++written;
                }
            if (flags & OUT_CELLS)
            {
                int k = 0;
                for (const CPoint2D& corner : q)
                    k += PointInArea(rings, corner) ? 1 : 0;
                // A cell larger than the area can have all its corners outside, so its centre is
                // tried before the outline is dropped.
                if (k == 0 && PointInArea(rings, (q[0] + q[1] + q[2] + q[3]) * 0.25))
                    k = 1;
                if (k > 0 && WriteOutline(file, q, 4))
                    ++written;
            }
        }
    return written;
}

// The hexagon counterpart of GenerateSquareGrid, with the same kind of return value. Cells are
// addressed on a finer lattice of half sides and half heights, and labels are numbered in walking
// order.
int CGridGenerator::GenerateHexGrid(CString prefix, const std::vector<CPolyline>& rings, const CPolyline& outline,
                                    double side, const CPoint2D& baseStart, const CPoint2D& baseEnd,
                                    IPointTextFile& file, const CPoint2D& align, int flags, int /*labelOrder*/,
                                    const std::vector<CGridRule*>& rules, int startX, int /*startY*/)
{
    if (!(side >= kMinSize))
        return GRID_SIZE_TOO_SMALL;
    CPoint2D c[4];
    if (const int code = Frame(outline, baseStart, baseEnd, c))
        return code;
    const double t = kHexFactor * side;
    // 1.5 sides are three steps of U, the offset between neighbouring hexagon columns, so the
    // alignment point lands on a lattice point whose a is a multiple of 3.
    if (!AlignFrame(c, align, t, 1.5 * side))
        return GRID_ALIGN_FAILED;
    const CPoint2D U = Unit(c[1] - c[0], side / 2);
    const CPoint2D V = Unit(c[3] - c[0], t);
    const double nU = Len(c[1] - c[0]) / (side / 2) + 1;
    const double nV = Len(c[3] - c[0]) / t + 1;
    if (!Confirm(nU * nV))
        return GRID_NOTHING;
    m_hooks.seed(static_cast<unsigned>(m_hooks.clock()));
    int written = 0, label = 0;
    for (int b = -1; b <= nV; ++b)
        for (int a = (b % 2 == 0) ? -3 : 0; a <= nU; a += 6)
        {
            CPoint2D corners[6];
            HexCellCorners(c[0], U, V, a, b, corners);
            bool placed = false;
            if (flags & OUT_WAYPOINTS)
            {
                const int k = b / 2;
                for (size_t r = 0; r < rules.size(); ++r)
                {
                    // The null test has to come before the call, because the pattern width is read
                    // to form its argument. a is a multiple of 3, so the division is exact; it can
                    // be -1.
                    if (!rules[r] || !RuleAppliesToCell(Trunc(nU), rules[r]->m_nPatternWidth - k, a / 3, rules, r))
                        continue;
                    const CGridRule& rule = *rules[r];
                    const CPoint2D p = PlaceInHexCell(rule.m_nPlacement, corners, side, baseStart, baseEnd,
                                                      CGridRule::ClampPercent(rule.m_nPercent) / 100.0);
                    if (!PointInArea(rings, p))
                        continue;
                    CString name;
                    if (flags & OUT_LABELS)
                    {
                        ++label;
                        name.Format(L"%s%d", static_cast<LPCTSTR>(prefix), label + startX - 1);
                    }
                    if (WriteWaypoint(file, p, name, rule))
                        ++written;
                    placed = true;
                }
            }
            if (flags & OUT_CELLS)
            {
                // A waypoint placed in the area is enough to draw the cell, even when all six
                // corners are outside.
                bool any = placed;
                for (const CPoint2D& corner : corners)
                    any = any || PointInArea(rings, corner);
                if (any && WriteOutline(file, corners, 6))
                    ++written;
            }
        }
    return written;
}

// Counts the cells of the lattice without writing anything. Mode 0 counts cells whose centre is
// inside, mode 2 those with at least one corner inside, and other modes those with all four. Cells
// with no corner inside are passed over in every mode. On COUNT_ERROR count is 0; on
// COUNT_TOO_MANY it is left as it was.
int CGridGenerator::CountSquareCells(int& count, const std::vector<CPolyline>& rings, const CPolyline& outline,
                                     const CPoint2D& align, double angleDeg, double width, double height, int mode,
                                     bool limit)
{
    if (!(width >= kMinSize) || !(height >= kMinSize) || outline.GetNumPoints() < 1)
    {
        count = 0;
        return COUNT_ERROR;
    }
    CPoint2D b0 = outline[0], b1 = outline[0];
    // The base line starts at the first outline point and takes its direction from the angle; the
    // width merely serves as a length above zero.
    b1.MoveSideshot(angleDeg * kDegToRad, width);
    CPoint2D c[4];
    if (Frame(outline, b0, b1, c) != 0 || !AlignFrame(c, align, width, height))
    {
        count = 0;
        return COUNT_ERROR;
    }
    const double nRows = Len(c[1] - c[0]) / height;
    const double nCols = Len(c[3] - c[0]) / width;
    // The second comparison is negated so that NaN is refused too. Both come before the area
    // tester is built and the loops start.
    if ((limit && nRows * nCols > kCountLimit) || !(nRows * nCols <= kHardCountLimit))
        return COUNT_TOO_MANY;
    const CPoint2D R = Unit(c[1] - c[0], height);
    const CPoint2D K = Unit(c[3] - c[0], width);
    const CAreaTester area(rings);
    int centre = 0, any = 0, all = 0;
    for (int i = 0; i <= nRows; ++i)
        for (int j = 0; j <= nCols; ++j)
        {
            const CPoint2D q[4] = {c[0] + R * i + K * j, c[0] + R * (i + 1) + K * j, c[0] + R * (i + 1) + K * (j + 1),
                                   c[0] + R * i + K * (j + 1)};
            int in = 0;
            for (const CPoint2D& p : q)
                in += area.Contains(p) ? 1 : 0;
            if (in == 0)
                continue;
            ++any;
            if (in == 4)
                ++all;
            if (area.Contains((q[0] + q[1] + q[2] + q[3]) * 0.25))
                ++centre;
        }
    count = mode == 0 ? centre : (mode == 2 ? any : all);
    return COUNT_OK;
}

// Follows CountSquareCells in its modes, limits and treatment of count, with six corners in place
// of four. The lattice steps and loop bounds must stay the same as in GenerateHexGrid for the
// count to describe the same cells.
int CGridGenerator::CountHexCells(int& count, const std::vector<CPolyline>& rings, const CPolyline& outline,
                                  const CPoint2D& align, double angleDeg, double side, int mode, bool limit)
{
    if (!(side >= kMinSize) || outline.GetNumPoints() < 1)
    {
        count = 0;
        return COUNT_ERROR;
    }
    CPoint2D b0 = outline[0], b1 = outline[0];
    b1.MoveSideshot(angleDeg * kDegToRad, side);
    CPoint2D c[4];
    const double t = kHexFactor * side;
    if (Frame(outline, b0, b1, c) != 0 || !AlignFrame(c, align, t, 1.5 * side))
    {
        count = 0;
        return COUNT_ERROR;
    }
    const CPoint2D U = Unit(c[1] - c[0], side / 2);
    const CPoint2D V = Unit(c[3] - c[0], t);
    const double nU = Len(c[1] - c[0]) / (side / 2) + 1;
    const double nV = Len(c[3] - c[0]) / t + 1;
    if ((limit && nU * nV > kCountLimit) || !(nU * nV <= kHardCountLimit))
        return COUNT_TOO_MANY;
    const CAreaTester area(rings);
    int centre = 0, any = 0, all = 0;
    for (int b = -1; b <= nV; ++b)
        for (int a = (b % 2 == 0) ? -3 : 0; a <= nU; a += 6)
        {
            CPoint2D corners[6];
            HexCellCorners(c[0], U, V, a, b, corners);
            int in = 0;
            for (const CPoint2D& p : corners)
                in += area.Contains(p) ? 1 : 0;
            if (in == 0)
                continue;
            ++any;
            if (in == 6)
                ++all;
            // The centre is itself a lattice point, two half sides from corner 0, so the corners
            // need not be averaged.
            if (area.Contains(LatticePoint(c[0], U, V, a + 2, b)))
                ++centre;
        }
    count = mode == 0 ? centre : (mode == 2 ? any : all);
    return COUNT_OK;
}
