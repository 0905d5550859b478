// Lines, shapes, rectangle fills and pixels.
//
// Lines of width 1 are drawn by an exact Bresenham stepper that leaves out each segment's end
// point; styled (dashed, dotted) pens of width 1 carry their pattern along connected segments and
// paint the gaps in the background colour in OPAQUE mode. Wider pens are stroked by Cairo with
// round caps and joins (every style but PS_NULL draws solid). Shapes fill the inside of their
// outline path, which leaves out the right and bottom edge pixels of the bounding box, then draw
// the outline with the pen. Pen and brush go through the DC's ROP2 mode; FillRect does not.
#include "ui/GdiInternal.h"

#include <algorithm>
#include <cairo.h>
#include <climits>
#include <cmath>
#include <numbers>

using namespace gdi;

namespace
{
// Dash patterns of width-1 styled pens: on, off, on, off ... lengths in pixels.
const int kDash[] = {18, 6};
const int kDot[] = {3, 3};
const int kDashDot[] = {9, 6, 3, 6};
const int kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// The DC's pen resolved once per drawing call into plain values. It starts as a null pen, and
// `dash` stays nullptr for solid styles, so testing `dash` is how the strokers tell styled pens
// apart. `dash` points at one of the tables above, which makes copies of this struct cheap and
// valid for the whole run.
struct PenPaint
{
    bool null = true;
    bool wide = false;
    int width = 1;
    int style = PS_SOLID;
    DWORD color = 0;
    int rop2 = R2_COPYPEN;
    const int* dash = nullptr;
    int dashCount = 0;
    // Sum of the runs in `dash`, the length after which the pattern repeats, e.g. 9 + 6 + 3 + 6 =
    // 24 for kDashDot. It is 0 without a pattern, so check `dash` before taking a remainder by it.
    int dashTotal = 0;
};

// Reads the DC's current pen. A missing pen and a PS_NULL pen both give the default PenPaint,
// whose `null` flag tells callers to skip the outline; its other fields then describe no real pen.
PenPaint PenOf(HDC__* dc)
{
    PenPaint p;
    const PenObj* pen = dc->st.pen;
    if (!pen || pen->Style() == PS_NULL)
        return p;
    p.null = false;
    p.style = pen->Style();
    p.width = pen->Width();
    p.wide = p.width > 1;
    p.color = ToPx(pen->lp.lopnColor);
    p.rop2 = dc->st.rop2;
    {
        // The pattern is set whatever the width: Line1 reads the runs as pixels, StrokeWide
        // multiplies them by the pen width. Styles without a case here, PS_INSIDEFRAME among them,
        // stay solid.
        switch (p.style)
        {
        case PS_DASH:
            p.dash = kDash, p.dashCount = 2;
            break;
        case PS_DOT:
            p.dash = kDot, p.dashCount = 2;
            break;
        case PS_DASHDOT:
            p.dash = kDashDot, p.dashCount = 4;
            break;
        case PS_DASHDOTDOT:
            p.dash = kDashDotDot, p.dashCount = 6;
            break;
        default:
            break;
        }
        for (int i = 0; i < p.dashCount; ++i)
            p.dashTotal += p.dash[i];
    }
    return p;
}

// Whether the dash pattern is "on" at position pos.
bool DashOn(const PenPaint& p, int pos)
{
    // Walks the runs, taking each length off until the rest falls inside one; even indexes are on,
    // odd ones off. With kDashDot, pos 16 leaves 16 - 9 - 6 = 1, which lies in run 2 (3 long), so
    // it is on. The pattern must be set, or this divides by zero.
    int k = pos % p.dashTotal;
    for (int i = 0; i < p.dashCount; ++i)
    {
        if (k < p.dash[i])
            return (i & 1) == 0;
        k -= p.dash[i];
    }
    // Not reached for a valid pattern, since k is smaller than the sum of the runs.
    return true;
}

// A width-1 line from (x0, y0) to (x1, y1) in device coordinates, end point left out (or drawn
// when `last`).
void Line1(HDC__* dc, const Target& t, const PenPaint& p, int x0, int y0, int x1, int y1, bool last)
{
    // Widened to 64 bits before subtracting, because the distance between two int coordinates can
    // exceed an int.
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0),
                  dy = std::llabs(static_cast<int64_t>(y1) - y0);
    const int sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    // Step i = max(dx, dy) is the end point itself, so leaving it out means n steps numbered 0 to
    // n - 1. A zero-length line therefore draws nothing unless `last` is set, which gives one
    // pixel.
    const int64_t n = std::max(dx, dy) + (last ? 1 : 0);
    // Only the steps whose major coordinate lies inside the clip box are walked; the dash
    // pattern still advances over the others.
    const RECT& box = dc->effBox;
    // First and last step whose major coordinate is inside the box. With left 10, right 20 and x0
    // = 4 going right, lo = 6 and hi = 15, which are x = 10 to 19; from x0 = 25 going left the
    // same steps give x = 19 down to 10. The -1 is there because right and bottom are exclusive.
    int64_t lo, hi;
    if (dx >= dy)
    {
        lo = sx > 0 ? int64_t{box.left} - x0 : int64_t{x0} - (box.right - 1);
        hi = sx > 0 ? int64_t{box.right} - 1 - x0 : int64_t{x0} - box.left;
    }
    else
    {
        lo = sy > 0 ? int64_t{box.top} - y0 : int64_t{y0} - (box.bottom - 1);
        hi = sy > 0 ? int64_t{box.bottom} - 1 - y0 : int64_t{y0} - box.top;
    }
    // Only the major axis is limited here; the minor coordinate may still fall outside the box.
    const int64_t first = std::max<int64_t>(0, lo), end = std::min<int64_t>(n, hi + 1);
    const DWORD bk = ToPx(dc->st.bkColor);
    const bool opaque = dc->st.bkMode != TRANSPARENT;
    const int64_t dashStart = dc->dashPos;
    for (int64_t i = first; i < end; ++i)
    {
        int64_t x, y;
        if (dx >= dy)
        {
            x = x0 + sx * i;
            // The minor offset is i * dy / dx rounded to nearest, worked out afresh from i rather
            // than accumulated. That lets the loop start at any `first` and still hit the pixels
            // of the full line. For dx = 5, dy = 2 the offsets at i = 0 to 4 are 0, 0, 1, 1, 2. dx
            // is 0 here only when dy is 0 too, hence the substitute divisor.
            y = y0 + sy * ((2 * i * dy + dx) / (2 * (dx ? dx : 1)));
        }
        else
        {
            y = y0 + sy * i;
            // Same rounding with the axes exchanged. This branch needs dy > dx, so the divisor
            // cannot be 0.
            x = x0 + sx * ((2 * i * dx + dy) / (2 * dy));
        }
        if (p.dash)
        {
            if (!DashOn(p, static_cast<int>((dashStart + i) % p.dashTotal)))
            {
                // Gap pixels go through the pen's ROP2 mode as well, not just the dashes.
                if (opaque)
                    PlotPixel(dc, t, static_cast<int>(x), static_cast<int>(y), bk, p.rop2);
                continue;
            }
        }
        PlotPixel(dc, t, static_cast<int>(x), static_cast<int>(y), p.color, p.rop2);
    }
    // Advances by the full step count, clipped steps included, so the next connected segment
    // continues the pattern and clipping does not shift it. From position 20 in a 24-pixel
    // pattern, a 10-step line leaves position 6.
    if (p.dash)
        dc->dashPos = static_cast<int>((dashStart + n) % p.dashTotal);
}

// Bounding box of the points, grown on every side, with right and bottom exclusive (hence the
// extra 1). Needs n >= 1, as the starting values form an inside-out box.
RECT BoxOf(const POINT* pts, int n, int grow)
{
    RECT b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int i = 0; i < n; ++i)
    {
        b.left = std::min(b.left, pts[i].x);
        b.top = std::min(b.top, pts[i].y);
        b.right = std::max(b.right, pts[i].x);
        b.bottom = std::max(b.bottom, pts[i].y);
    }
    // The margin is added in 64 bits so that points near the int limits do not wrap. The clamp to
    // plus or minus 2^28 then leaves headroom for the pen margins that WideStroke adds to the box.
    const int64_t l = static_cast<int64_t>(b.left) - grow, tp = static_cast<int64_t>(b.top) - grow;
    const int64_t r = static_cast<int64_t>(b.right) + grow + 1,
                  bt = static_cast<int64_t>(b.bottom) + grow + 1;
    auto clamp = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28)); };
    return RECT{clamp(l), clamp(tp), clamp(r), clamp(bt)};
}

// Coordinates beyond this are outside what Cairo's 24.8 fixed-point paths can hold.
constexpr int kCairoLimit = 1 << 22;

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b)
{
    // u0 and u1 are the fractions of the segment where the visible part begins and ends; each edge
    // of the rectangle can only narrow that range.
    double u0 = 0, u1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    // For each edge a point at fraction u is inside when u * p <= q. A negative p means the
    // segment is entering across that edge, a positive p that it is leaving.
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - l, r - x0, y0 - t, b - y0};
    for (int i = 0; i < 4; ++i)
    {
        // Parallel to this edge: the segment is wholly on one side, so it is either rejected now
        // or not limited by this edge, and the division below is avoided.
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double u = q[i] / p[i];
        if (p[i] < 0)
            u0 = std::max(u0, u);
        else
            u1 = std::min(u1, u);
        // Entering after leaving means the segment misses the rectangle. The end points are still
        // untouched at this moment, so a false result leaves the caller's values as they were.
        if (u0 > u1)
            return false;
    }
    // The start is saved because x0 and y0 are references that get overwritten before the end
    // point is computed. Example: x from -10 to 30 cut to 0..20 gives u0 = 0.25 and u1 = 0.75, so
    // x becomes 0 and 20.
    const double ox = x0, oy = y0;
    x0 = ox + u0 * dx, y0 = oy + u0 * dy;
    x1 = ox + u1 * dx, y1 = oy + u1 * dy;
    return true;
}

// A wide styled pen repeats the width-1 pattern with each run stretched by the pen's width, with
// flat ends so that the gaps stay open; in OPAQUE mode the gaps are first painted in the
// background colour. Strokes the path that `path` adds to a fresh mask each time.
template <class PathFn>
void StrokeWide(HDC__* dc, const Target& t, const PenPaint& p, RECT box, PathFn path)
{
    const bool styled = p.dash != nullptr;
    // Pass 0 strokes the whole path unbroken in the background colour, pass 1 strokes the pen
    // colour over it. Solid pens and TRANSPARENT mode have no gaps to paint and start at pass 1.
    for (int pass = styled && dc->st.bkMode != TRANSPARENT ? 0 : 1; pass < 2; ++pass)
    {
        // Each pass works on its own copy, and the same copy goes to BeginMask and CommitMask;
        // `box` stays as it was for the next pass.
        RECT b = box;
        cairo_t* cr = BeginMask(dc, b);
        if (!cr)
            return;
        path(cr);
        cairo_set_line_width(cr, p.width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, styled ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
        if (styled && pass == 1)
        {
            // Sized for the longest pattern, kDashDotDot with six runs; a longer table would need
            // a larger array. A dotted pen of width 4 gets runs of 12 on and 12 off.
            double runs[6];
            for (int i = 0; i < p.dashCount; ++i)
                runs[i] = static_cast<double>(p.dash[i]) * p.width;
            cairo_set_dash(cr, runs, p.dashCount, 0.0);
        }
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0.0); // the context is the DC's own: no dash carried over
        Paint paint;
        paint.rop2 = p.rop2;
        paint.color = pass == 0 ? ToPx(dc->st.bkColor) : p.color;
        CommitMask(dc, t, b, paint);
    }
}

// Strokes a path of device points with a wide pen: round caps and joins (flat ends for styled
// pens).
void WideStroke(HDC__* dc, const Target& t, const PenPaint& p, const POINT* pts, int n, bool closed)
{
    if (n < 1)
        return;
    // The stroke reaches only half the pen width from the path, so growing by the full width
    // leaves spare room.
    RECT box = BoxOf(pts, n, p.width);
    // A single out-of-range point switches the whole path to the segment-by-segment route below.
    bool far = false;
    for (int i = 0; i < n; ++i)
        far = far || std::abs(pts[i].x) > kCairoLimit || std::abs(pts[i].y) > kCairoLimit;
    StrokeWide(dc, t, p, box, [&](cairo_t* cr) {
        if (!far)
        {
            cairo_move_to(cr, pts[0].x, pts[0].y);
            for (int i = 1; i < n; ++i)
                cairo_line_to(cr, pts[i].x, pts[i].y);
            if (closed)
                cairo_close_path(cr);
            return;
        }
        // Points beyond Cairo's fixed-point range: each segment is cut to the drawing box
        // (grown by the pen) and stroked on its own; the joins lost lie outside the box.
        const double l = box.left - p.width - 2.0, tp = box.top - p.width - 2.0;
        const double r = box.right + p.width + 2.0, bt = box.bottom + p.width + 2.0;
        // A closed path has one more segment, from the last point back to the first; the remainder
        // by n below supplies that wrap. An open path stops at n - 2 and never wraps.
        const int segments = closed ? n : n - 1;
        for (int i = 0; i < segments; ++i)
        {
            double x0 = pts[i].x, y0 = pts[i].y, x1 = pts[(i + 1) % n].x, y1 = pts[(i + 1) % n].y;
            if (ClipSegment(x0, y0, x1, y1, l, tp, r, bt))
            {
                cairo_move_to(cr, x0, y0);
                cairo_line_to(cr, x1, y1);
            }
        }
    });
}

// Draws connected lines through device points with the DC's pen.
void StrokePolyline(HDC__* dc, const Target& t, const PenPaint& p, const POINT* pts, int n, bool closed)
{
    // Common entry for straight outlines: drops null pens, sends wide ones to Cairo and steps the
    // rest pixel by pixel. Callers reset dc->dashPos beforehand when the pattern should start
    // afresh.
    if (p.null || n < 1)
        return;
    if (p.wide)
    {
        WideStroke(dc, t, p, pts, n, closed);
        return;
    }
    // Each segment leaves out its end point, which the next one draws as its start. Corners are
    // thus drawn once, which matters for ROP2 modes such as XOR where a second hit would undo the
    // first. The last point of an open line stays undrawn.
    for (int i = 0; i + 1 < n; ++i)
        Line1(dc, t, p, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, false);
    // Ends on the first point, which the first segment has already drawn.
    if (closed && n > 1)
        Line1(dc, t, p, pts[n - 1].x, pts[n - 1].y, pts[0].x, pts[0].y, false);
}

// Converts n logical points to device coordinates in a new array. n must not be negative, since it
// becomes the array's size.
std::vector<POINT> ToDevice(HDC__* dc, const POINT* pts, int n)
{
    std::vector<POINT> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out[i] = POINT{DevX(dc, pts[i].x), DevY(dc, pts[i].y)};
    return out;
}

// Fills polygons (device points) with the DC's brush.
void FillPolygons(HDC__* dc, const Target& t, const POINT* pts, const int* counts, int polys)
{
    // `pts` holds the polygons' points back to back, with `counts` giving the length of each. When
    // BrushPaint returns false the inside is left unpainted and the caller goes on to the outline.
    Paint paint;
    if (!BrushPaint(dc, dc->st.brush, dc->st.rop2, paint))
        return;
    ScanPolygons(pts, counts, polys, dc->st.polyFill, dc->effBox.top, dc->effBox.bottom,
                 [&](int y, const std::vector<int>& xs)
                 {
                     // The crossings are taken in pairs, each pair bounding one span of the row;
                     // an unpaired last value is ignored.
                     for (size_t i = 0; i + 1 < xs.size(); i += 2)
                         FillSpan(dc, t, y, xs[i], xs[i + 1], paint);
                 });
}

// Paints a device rectangle with a paint.
void FillBox(HDC__* dc, const Target& t, int l, int tp, int r, int b, const Paint& paint)
{
    // Right and bottom are exclusive. Cutting to the clip box first keeps the row loop short for
    // huge rectangles, and a box with no height left makes no calls at all. The frame code relies
    // on that for its side strips.
    l = std::max<int>(l, dc->effBox.left);
    r = std::min<int>(r, dc->effBox.right);
    tp = std::max<int>(tp, dc->effBox.top);
    b = std::min<int>(b, dc->effBox.bottom);
    for (int y = tp; y < b; ++y)
        FillSpan(dc, t, y, l, r, paint);
}

// A device rectangle from logical corners, normalised.
void DevBox(HDC__* dc, int& l, int& t, int& r, int& b)
{
    // Corners may arrive in either order, so 50..10 becomes 10..50. The swap is done on the
    // logical values, so the result is ordered in device space as long as DevX and DevY preserve
    // order.
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    l = DevX(dc, l), r = DevX(dc, r), t = DevY(dc, t), b = DevY(dc, b);
}

// Builds a closed path with Cairo and draws it: the inside with the brush, then the outline with
// the pen. `path` adds the path to a context whose units are device pixels centred on pixels.
template <class PathFn>
void DrawPathShape(HDC__* dc, const Target& t, RECT box, PathFn path, bool fill, bool close)
{
    // `path` is called anew for the fill and for each stroke, because filling or stroking uses up
    // the Cairo path. It must therefore add the same path every time and keep no state between
    // calls.
    const PenPaint pen = PenOf(dc);
    Paint brush;
    // Room for the outline around the shape: the pen's width plus one pixel for soft edges, or
    // just that pixel when there is no pen.
    const int grow = pen.null ? 1 : pen.width + 1;
    box.left -= grow, box.top -= grow, box.right += grow, box.bottom += grow;
    // Arcs pass `fill` as false, so their brush is not even looked up.
    if (fill && BrushPaint(dc, dc->st.brush, dc->st.rop2, brush))
    {
        RECT b = box;
        if (cairo_t* cr = BeginMask(dc, b))
        {
            path(cr);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(cr);
            CommitMask(dc, t, b, brush);
        }
    }
    if (pen.wide)
    {
        // `close` asks for the outline to be closed here; callers whose path closes itself can
        // pass false.
        StrokeWide(dc, t, pen, box, [&](cairo_t* cr) {
            path(cr);
            if (close)
                cairo_close_path(cr);
        });
    }
    else if (!pen.null)
    {
        RECT b = box;
        if (cairo_t* cr = BeginMask(dc, b))
        {
            path(cr);
            if (close)
                cairo_close_path(cr);
            cairo_set_line_width(cr, pen.width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
            Paint paint;
            paint.rop2 = pen.rop2;
            paint.color = pen.color;
            CommitMask(dc, t, b, paint);
        }
    }
}

// Adds an elliptic arc (or whole ellipse) of the box's inscribed ellipse to the path. Angles in
// radians, measured counter-clockwise on screen from the positive x axis.
void EllipsePath(cairo_t* cr, double cx, double cy, double rx, double ry, double a0, double a1, bool whole)
{
    // The scale applies only while the points are added. Restoring it before the caller strokes
    // keeps the pen evenly wide instead of stretching it by rx and ry. Both radii must be above 0,
    // since Cairo rejects a zero scale; the callers check this.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    // Cairo's y axis points down, so its angles grow clockwise on screen. Negating both angles and
    // using the negative direction turns that into the counter-clockwise sweep described above.
    if (whole)
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    else
        cairo_arc_negative(cr, 0, 0, 1, -a0, -a1);
    cairo_restore(cr);
}

// An ellipse with a one-pixel pen through the centres of the box's edge pixels
// (x0..x1, y0..y1 inclusive): the midpoint stepping of the ellipse, each pixel drawn once, and
// the brush inside the ring.
void ThinEllipse(HDC__* dc, const Target& t, const PenPaint& pen, int x0, int y0, int x1, int y1)
{
    // The outline is collected first instead of being drawn at once, because the stepping below
    // yields some pixels more than once.
    std::vector<POINT> ring;
    auto put = [&ring](int x, int y) { ring.push_back(POINT{x, y}); };
    // b1 is 1 when the box has an even number of rows and so two middle rows: y0 = 0, y1 = 5
    // starts at rows 3 and 2, while y1 = 4 starts both halves at row 2. 64 bits are needed because
    // terms such as a * b * b outgrow an int for large boxes.
    int64_t a = x1 - x0, b = y1 - y0, b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    int64_t yTop = y0 + (b + 1) / 2, yBot = yTop - b1;
    int64_t left = x0, right = x1;
    const int64_t a8 = 8 * a * a, b8 = 8 * b * b;
    // Works from the middle row outwards and from the box's sides inwards, mirroring each step
    // into four pixels. yTop grows, so on screen it is the lower half. For a 5 x 5 box this gives
    // columns 0 and 4 on rows 1 to 3, then columns 1 to 3 on rows 0 and 4.
    do
    {
        put(static_cast<int>(right), static_cast<int>(yTop));
        put(static_cast<int>(left), static_cast<int>(yTop));
        put(static_cast<int>(left), static_cast<int>(yBot));
        put(static_cast<int>(right), static_cast<int>(yBot));
        // `err` is the running error of the ellipse equation. Twice its value decides whether to
        // move a row, a column or both, and dx and dy grow by constant amounts, so no step needs a
        // division or a root.
        const int64_t e2 = 2 * err;
        if (e2 <= dy)
        {
            ++yTop, --yBot;
            err += dy += a8;
        }
        if (e2 >= dx || 2 * err > dy)
        {
            ++left, --right;
            err += dx += b8;
        }
    } while (left <= right);
    // The columns have crossed by now, so left - 1 and right + 1 are the last ones drawn. The loop
    // extends them row by row until the full height is reached.
    while (yTop - yBot <= b) // the tips of very narrow ellipses
    {
        put(static_cast<int>(left - 1), static_cast<int>(yTop));
        put(static_cast<int>(right + 1), static_cast<int>(yTop++));
        put(static_cast<int>(left - 1), static_cast<int>(yBot));
        put(static_cast<int>(right + 1), static_cast<int>(yBot--));
    }
    // Sorting by row and then column puts duplicates side by side, which std::unique needs, and
    // gives the fill below each row's pixels from left to right.
    std::sort(ring.begin(), ring.end(),
              [](const POINT& p, const POINT& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    ring.erase(std::unique(ring.begin(), ring.end(),
                           [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; }),
               ring.end());
    Paint brush;
    if (BrushPaint(dc, dc->st.brush, dc->st.rop2, brush))
    {
        // Inside: on each row, the gap between the ring's left and right runs.
        for (size_t i = 0; i + 1 < ring.size(); ++i)
            if (ring[i + 1].y == ring[i].y && ring[i + 1].x > ring[i].x + 1)
            {
                // The span starts after one ring pixel and stops before the next, so brush and pen
                // never touch the same pixel. Row 1 of the 5 x 5 case has ring pixels 0 and 4 and
                // fills 1 to 3.
                FillSpan(dc, t, ring[i].y, ring[i].x + 1, ring[i + 1].x, brush);
                // Moves to the end of the row, so only its first gap is filled.
                while (i + 1 < ring.size() && ring[i + 1].y == ring[i].y)
                    ++i;
            }
    }
    for (const POINT& p : ring)
        PlotPixel(dc, t, p.x, p.y, pen.color, pen.rop2);
}

// Arc is an open curve without fill, Pie joins both ends to the centre, and Chord joins them with
// a straight line.
enum class ArcKind
{
    Arc,
    Pie,
    Chord
};

// Shared body of Arc, Pie and Chord. As in the other drawing calls, an unknown DC fails, while a
// DC for which Prepare returns false counts as success with nothing drawn.
BOOL DrawArc(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind)
{
    HDC__* dc = LookupDC(hdc);
    Target tg;
    if (!dc)
        return FALSE;
    if (!Prepare(dc, tg))
        return TRUE;
    DevBox(dc, l, t, r, b);
    xs = DevX(dc, xs), ys = DevY(dc, ys), xe = DevX(dc, xe), ye = DevY(dc, ye);
    // The box excludes its right and bottom edge, so the curve runs through the centres of the
    // outermost pixels: l = 0, r = 11 gives centre 5 and radius 5, from pixel 0 to pixel 10.
    const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, rx = (r - 1 - l) / 2.0,
                 ry = (b - 1 - t) / 2.0;
    // Also guards the divisions by rx and ry below.
    if (rx <= 0 || ry <= 0)
        return TRUE;
    // Angles of the radials through the start and end points, on the unit circle of the ellipse.
    double a0 = std::atan2(-(ys - cy) / ry, (xs - cx) / rx);
    // y is negated because device y grows downwards, so a point straight above the centre gives pi
    // / 2. Only the direction of the given points counts; they need not lie on the ellipse.
    double a1 = std::atan2(-(ye - cy) / ry, (xe - cx) / rx);
    // The sweep is counter-clockwise, so the end angle must be the larger one: from pi / 2 to 0
    // becomes pi / 2 to 2 pi, three quarters of a turn. Equal angles give the whole ellipse.
    if (a1 <= a0)
        a1 += 2 * std::numbers::pi;
    RECT box{l, t, r, b};
    auto path = [&](cairo_t* cr)
    {
        // With the centre as current point, Cairo joins it to the start of the arc by a line;
        // closing the path then adds the second radius.
        if (kind == ArcKind::Pie)
            cairo_move_to(cr, cx, cy);
        EllipsePath(cr, cx, cy, rx, ry, a0, a1, false);
        if (kind != ArcKind::Arc)
            cairo_close_path(cr);
    };
    DrawPathShape(dc, tg, box, path, kind != ArcKind::Arc, false);
    return TRUE;
}

} // namespace

// ---- Lines --------------------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = dc->st.pos;
    dc->st.pos = POINT{x, y};
    dc->dashPos = 0;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // The position moves even when nothing can be drawn, so later LineTo calls still start from
    // the right place. dashPos is left alone, which carries the pattern on from the previous line.
    const POINT from = dc->st.pos;
    dc->st.pos = POINT{x, y};
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    const POINT pts[2] = {{DevX(dc, from.x), DevY(dc, from.y)}, {DevX(dc, x), DevY(dc, y)}};
    StrokePolyline(dc, t, PenOf(dc), pts, 2, false);
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    // Neither uses nor moves the current position, unlike PolylineTo.
    HDC__* dc = LookupDC(hdc);
    if (!dc || !points || count < 2)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    const std::vector<POINT> pts = ToDevice(dc, points, count);
    dc->dashPos = 0;
    StrokePolyline(dc, t, PenOf(dc), pts.data(), count, false);
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !points || count > 0x7FFFFFF)
        return FALSE;
    // Going through LineTo joins the first point to the current position and leaves the position
    // on the last one. With a wide pen each segment is a stroke of its own, with its own ends.
    for (DWORD i = 0; i < count; ++i)
        LineTo(hdc, points[i].x, points[i].y);
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines)
{
    if (!points || !counts)
        return FALSE;
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; ++i)
    {
        if (counts[i] > 0x7FFFFFF)
            return FALSE;
        // Runs of fewer than two points are skipped, but the pointer still moves past them so that
        // the following runs stay aligned with their counts.
        if (counts[i] >= 2)
            Polyline(hdc, p, static_cast<int>(counts[i]));
        p += counts[i];
    }
    return TRUE;
}

// ---- Shapes -------------------------------------------------------------------------------------

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !points || !counts || polygons < 1)
        return FALSE;
    // All counts are checked before anything is drawn, so a bad one leaves the target unchanged.
    int total = 0;
    for (int i = 0; i < polygons; ++i)
    {
        if (counts[i] < 2)
            return FALSE;
        total += counts[i];
    }
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    const std::vector<POINT> pts = ToDevice(dc, points, total);
    // All polygons are filled in one scan, so the DC's fill mode decides what happens where they
    // overlap. Filling them one by one could not leave holes. The outlines follow, each with a
    // fresh dash pattern.
    FillPolygons(dc, t, pts.data(), counts, polygons);
    const PenPaint pen = PenOf(dc);
    const POINT* p = pts.data();
    for (int i = 0; i < polygons; ++i)
    {
        dc->dashPos = 0;
        StrokePolyline(dc, t, pen, p, counts[i], true);
        p += counts[i];
    }
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    // The address of the parameter serves as a one-element count array.
    return PolyPolygon(hdc, points, &count, 1);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    int l = left, tp = top, r = right, b = bottom;
    DevBox(dc, l, tp, r, b);
    if (r - l < 1 || b - tp < 1)
        return TRUE;
    PenPaint pen = PenOf(dc);
    if (pen.wide && pen.style == PS_INSIDEFRAME)
    {
        // The frame stays inside the rectangle.
        const int in = pen.width / 2;
        // Moves the pen's centre line inwards. With a width of 5 and a box of 0..20, the left line
        // sits at 2 and the right one at 17, so the strokes cover 0 to 4 and 15 to 19.
        l += in, tp += in, r -= pen.width - 1 - in, b -= pen.width - 1 - in;
    }
    Paint brush;
    // The last column and row belong to the outline, so with a null pen a 10 x 10 rectangle fills
    // only 9 x 9 pixels.
    if (BrushPaint(dc, dc->st.brush, dc->st.rop2, brush))
        FillBox(dc, t, l, tp, r - 1, b - 1, brush);
    if (pen.null)
        return TRUE;
    // A solid thin frame is painted as four strips. The sides leave out the corner rows, and the
    // two checks skip the far strip when the box is one pixel high or wide, so each frame pixel is
    // painted once whatever the ROP2 mode.
    if (!pen.wide && !pen.dash)
    {
        Paint paint;
        paint.rop2 = pen.rop2;
        paint.color = pen.color;
        FillBox(dc, t, l, tp, r, tp + 1, paint);
        if (b - 1 > tp)
            FillBox(dc, t, l, b - 1, r, b, paint);
        FillBox(dc, t, l, tp + 1, l + 1, b - 1, paint);
        if (r - 1 > l)
            FillBox(dc, t, r - 1, tp + 1, r, b - 1, paint);
        return TRUE;
    }
    // The line passes through pixel centres, so the far corners are r - 1 and b - 1.
    const POINT pts[4] = {{l, tp}, {r - 1, tp}, {r - 1, b - 1}, {l, b - 1}};
    dc->dashPos = 0;
    StrokePolyline(dc, t, pen, pts, 4, true);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    int l = left, tp = top, r = right, b = bottom;
    DevBox(dc, l, tp, r, b);
    const double cx = (l + r - 1) / 2.0, cy = (tp + b - 1) / 2.0, rx = (r - 1 - l) / 2.0,
                 ry = (b - 1 - tp) / 2.0;
    if (rx <= 0 || ry <= 0)
    {
        // A flat ellipse is the line along its box.
        const PenPaint pen = PenOf(dc);
        // `last` is true because both ends belong to the box; an empty box draws nothing.
        if (!pen.null && r > l && b > tp)
            Line1(dc, t, pen, l, tp, r - 1, b - 1, true);
        return TRUE;
    }
    const PenPaint pen = PenOf(dc);
    // The exact stepper takes only solid pens of width 1. The size limit bounds the list of ring
    // pixels and keeps the stepper's products well within 64 bits; other cases go through Cairo.
    if (!pen.null && !pen.wide && !pen.dash && r - l <= 16384 && b - tp <= 16384)
    {
        ThinEllipse(dc, t, pen, l, tp, r - 1, b - 1);
        return TRUE;
    }
    RECT box{l, tp, r, b};
    DrawPathShape(
        dc, t, box, [&](cairo_t* cr) { EllipsePath(cr, cx, cy, rx, ry, 0, 0, true); }, true, true);
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    int l = left, tp = top, r = right, b = bottom;
    DevBox(dc, l, tp, r, b);
    const double x0 = l, y0 = tp, x1 = r - 1, y1 = b - 1;
    // The arguments are full corner diameters, so they are halved, and no radius may exceed half
    // the side. A width of 40 on a 30-pixel box gives 14.5, half the distance between its edge
    // pixels.
    const double rx = std::min(std::fabs(static_cast<double>(width)) / 2.0, (x1 - x0) / 2.0);
    const double ry = std::min(std::fabs(static_cast<double>(height)) / 2.0, (y1 - y0) / 2.0);
    // Corners too small to show become a plain rectangle. The original arguments are passed on
    // because Rectangle converts to device coordinates itself; passing l, tp, r and b would
    // convert them twice.
    if (rx < 0.5 || ry < 0.5 || x1 <= x0 || y1 <= y0)
        return Rectangle(hdc, left, top, right, bottom);
    RECT box{l, tp, r, b};
    auto path = [&](cairo_t* cr)
    {
        cairo_new_sub_path(cr);
        auto corner = [cr](double cx, double cy, double rx_, double ry_, double a0, double a1)
        {
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx_, ry_);
            cairo_arc(cr, 0, 0, 1, a0, a1);
            cairo_restore(cr);
        };
        // Clockwise from the top right. Cairo links each arc to the end of the one before with a
        // straight line, so the order of these calls is what creates the sides.
        corner(x1 - rx, y0 + ry, rx, ry, -std::numbers::pi / 2, 0);
        corner(x1 - rx, y1 - ry, rx, ry, 0, std::numbers::pi / 2);
        corner(x0 + rx, y1 - ry, rx, ry, std::numbers::pi / 2, std::numbers::pi);
        corner(x0 + rx, y0 + ry, rx, ry, std::numbers::pi, 3 * std::numbers::pi / 2);
        cairo_close_path(cr);
    };
    DrawPathShape(dc, t, box, path, true, true);
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Arc);
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Pie);
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, ArcKind::Chord);
}

// ---- Rectangles and regions --------------------------------------------------------------------------

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    HDC__* dc = LookupDC(hdc);
    BrushObj* b = ResolveBrush(brush);
    if (!dc || !rc || !b)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    Paint paint;
    if (!BrushPaint(dc, b, R2_COPYPEN, paint))
        return TRUE;
    int l = rc->left, tp = rc->top, r = rc->right, bt = rc->bottom;
    // An empty or reversed rectangle paints nothing here, whereas Rectangle swaps its corners.
    if (r <= l || bt <= tp)
        return TRUE;
    l = DevX(dc, l), r = DevX(dc, r), tp = DevY(dc, tp), bt = DevY(dc, bt);
    FillBox(dc, t, l, tp, r, bt, paint);
    return TRUE;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    HDC__* dc = LookupDC(hdc);
    BrushObj* b = ResolveBrush(brush);
    if (!dc || !rc || !b)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    Paint paint;
    if (!BrushPaint(dc, b, R2_COPYPEN, paint))
        return TRUE;
    if (rc->right <= rc->left || rc->bottom <= rc->top)
        return TRUE;
    const int l = DevX(dc, rc->left), r = DevX(dc, rc->right), tp = DevY(dc, rc->top),
              bt = DevY(dc, rc->bottom);
    // A frame one pixel thick; the side strips leave out the corner rows. In a box one pixel high
    // or wide two strips coincide, which R2_COPYPEN makes harmless because the second paint gives
    // the same result.
    FillBox(dc, t, l, tp, r, tp + 1, paint);
    FillBox(dc, t, l, bt - 1, r, bt, paint);
    FillBox(dc, t, l, tp + 1, l + 1, bt - 1, paint);
    FillBox(dc, t, r - 1, tp + 1, r, bt - 1, paint);
    return TRUE;
}

BOOL InvertRect(HDC hdc, const RECT* rc)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !rc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    Paint paint;
    // R2_NOT works on the destination alone, so no colour is set, and a second call restores the
    // pixels.
    paint.rop2 = R2_NOT;
    FillBox(dc, t, DevX(dc, rc->left), DevY(dc, rc->top), DevX(dc, rc->right), DevY(dc, rc->bottom), paint);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !rc)
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    const int l = DevX(dc, rc->left), r = DevX(dc, rc->right), tp = DevY(dc, rc->top),
              b = DevY(dc, rc->bottom);
    if (r <= l || b <= tp)
        return TRUE;
    // Every other pixel of the frame is inverted, so drawing it again removes it.
    auto dot = [&](int x, int y)
    {
        // The choice rests on device coordinates, so the same rectangle always hits the same
        // pixels. XOR with white flips every colour bit.
        if (((x + y) & 1) == 0)
            PlotPixel(dc, t, x, y, 0xFFFFFFu, R2_XORPEN);
    };
    // These two rows own the corners, and the loop below starts and stops one pixel inside them.
    // Together with the checks for boxes one pixel high or wide, this keeps any pixel from being
    // flipped twice, which would cancel it.
    for (int x = l; x < r; ++x)
    {
        dot(x, tp);
        if (b - 1 > tp)
            dot(x, b - 1);
    }
    for (int y = tp + 1; y < b - 1; ++y)
    {
        dot(l, y);
        if (r - 1 > l)
            dot(r - 1, y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !rc)
        return FALSE;
    RECT r = *rc;
    // Draws through FillRect, so edges ignore the DC's ROP2 mode and the coordinates stay logical.
    auto line = [&](int l, int tp, int rt, int b, int colour)
    {
        HBRUSH br = GetSysColorBrush(colour);
        RECT x{l, tp, rt, b};
        FillRect(hdc, &x, br);
    };
    // Outer then inner ring: top-left and bottom-right colours of each.
    struct Ring
    {
        UINT raised, sunken;
        int raisedTL, raisedBR, sunkenTL, sunkenBR;
    };
    const Ring rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW,
                            COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
                           {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW,
                            COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    for (const Ring& ring : rings)
    {
        // -1 marks a ring that `edge` does not ask for; it is skipped and takes no space. If both
        // bits of a ring are set, raised wins.
        int tl = -1, br = -1;
        if (edge & ring.raised)
            tl = ring.raisedTL, br = ring.raisedBR;
        else if (edge & ring.sunken)
            tl = ring.sunkenTL, br = ring.sunkenBR;
        if (tl < 0)
            continue;
        // Flat and mono edges use one colour for all sides, and BF_MONO wins when both flags are
        // given.
        if (flags & (BF_FLAT | BF_MONO))
            tl = br = (flags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
        if (r.right <= r.left || r.bottom <= r.top)
            break;
        // Bottom and right are drawn after top and left, so the top-right and bottom-left corners
        // take the bottom-right colour.
        if (flags & BF_TOP)
            line(r.left, r.top, r.right, r.top + 1, tl);
        if (flags & BF_LEFT)
            line(r.left, r.top, r.left + 1, r.bottom, tl);
        if (flags & BF_BOTTOM)
            line(r.left, r.bottom - 1, r.right, r.bottom, br);
        if (flags & BF_RIGHT)
            line(r.right - 1, r.top, r.right, r.bottom, br);
        // Only the sides that were drawn move inwards, so the next ring lies directly against this
        // one. All four sides with both rings turn 0, 0, 20, 20 into 2, 2, 18, 18.
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_BOTTOM)
            --r.bottom;
        if (flags & BF_RIGHT)
            --r.right;
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top)
        FillRect(hdc, &r, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
    // Hands the caller the space left inside the edges.
    if (flags & BF_ADJUST)
        *rc = r;
    return TRUE;
}

namespace
{

// Shared by FillRgn, PaintRgn and InvertRgn. Without `useBrush` the region is inverted, and
// `brush` and `rop2` are not read; with it, a null brush is an error.
BOOL PaintRegion(HDC hdc, HRGN rgn, const BrushObj* brush, int rop2, bool useBrush)
{
    HDC__* dc = LookupDC(hdc);
    RgnObj* r = Lookup<RgnObj>(rgn);
    if (!dc || !r || (useBrush && !brush))
        return FALSE;
    Target t;
    if (!Prepare(dc, t))
        return TRUE;
    Paint paint;
    if (useBrush)
    {
        if (!BrushPaint(dc, brush, rop2, paint))
            return TRUE;
    }
    else
        paint.rop2 = R2_NOT;
    // Region coordinates are logical.
    const int ox = DevX(dc, 0), oy = DevY(dc, 0);
    // A band holds the rows y0 to y1 - 1 that share the same spans, with each pair in xs giving
    // one span's start and end. Only the device position of the logical origin is added, so the
    // mapping is treated as a plain shift.
    for (const Region::Band& band : r->rgn.Bands())
        for (int y = band.y0; y < band.y1; ++y)
            for (size_t i = 0; i + 1 < band.xs.size(); i += 2)
                FillSpan(dc, t, y + oy, band.xs[i] + ox, band.xs[i + 1] + ox, paint);
    return TRUE;
}

} // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    return PaintRegion(hdc, rgn, ResolveBrush(brush), R2_COPYPEN, true);
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    HDC__* dc = LookupDC(hdc);
    return dc && PaintRegion(hdc, rgn, dc->st.brush, dc->st.rop2, true);
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    // `useBrush` must be false here, as PaintRegion would otherwise refuse the null brush.
    return PaintRegion(hdc, rgn, nullptr, R2_NOT, false);
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height)
{
    RgnObj* r = Lookup<RgnObj>(rgn);
    // The lower limit matters for the loops below too: with a step of 0 they would never end.
    if (!r || width < 1 || height < 1)
        return FALSE;
    width = std::min(width, 1 << 15), height = std::min(height, 1 << 15);
    // The frame is the region minus the region shrunk by width x height: the pixels of the
    // region that have a neighbour outside it within that distance.
    Region inner = r->rgn;
    // Each offset takes the values -size, 0 and +size, giving nine shifted copies. A pixel stays
    // in `inner` only if all of them cover it: a 10 x 10 square with size 1 keeps 1 to 8 in both
    // directions, leaving a ring one pixel thick.
    for (int dx = -width; dx <= width; dx += width)
        for (int dy = -height; dy <= height; dy += height)
        {
            Region shifted = r->rgn;
            shifted.Offset(dx, dy);
            inner = Region::Combine(inner, shifted, RGN_AND);
        }
    // A temporary region object, needed because FillRgn takes a handle. It is owned here and
    // deleted whether or not the fill succeeds.
    HRGN frame = CreateRectRgn(0, 0, 0, 0);
    Lookup<RgnObj>(frame)->rgn = Region::Combine(r->rgn, inner, RGN_DIFF);
    const BOOL ok = FillRgn(hdc, frame, brush);
    DeleteObject(frame);
    return ok;
}

// ---- Pixels ----------------------------------------------------------------------------------------

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour)
{
    HDC__* dc = LookupDC(hdc);
    Target t;
    // Unlike the shape calls, a DC for which Prepare returns false is reported as a failure, since
    // there is no pixel colour to return. A pixel that is not visible gives the same result.
    if (!dc || !Prepare(dc, t))
        return CLR_INVALID;
    const int dx = DevX(dc, x), dy = DevY(dc, y);
    if (!Visible(dc, dx, dy))
        return CLR_INVALID;
    // Writes straight to the target, bypassing the ROP2 mode. The value is then read back, so the
    // caller gets the colour as stored.
    t.Put(dx, dy, ToPx(PlainCr(colour)));
    return ToCr(t.Get(dx, dy));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF colour)
{
    return SetPixel(hdc, x, y, colour) != CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    HDC__* dc = LookupDC(hdc);
    Target t;
    if (!dc || !Prepare(dc, t))
        return CLR_INVALID;
    const int dx = DevX(dc, x), dy = DevY(dc, y);
    if (!Visible(dc, dx, dy))
        return CLR_INVALID;
    return ToCr(t.Get(dx, dy));
}
