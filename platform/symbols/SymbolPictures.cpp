/*
 * Paints the symbol pictures by running a list of drawing functions, each on a fresh canvas, and
 * returns the pixel arrays in list order. Every shape comes down to a yes-or-no test of a pixel's
 * centre, which one loop runs over the whole canvas. A pixel that passes takes the new colour
 * outright, so later shapes cover earlier ones and the order of calls within a symbol matters.
 * Pixels that no shape touches keep kClear. The position in the list fixes a symbol's resource id.
 */
#include "SymbolPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace orvasymbols
{
namespace
{
using Point = std::pair<double, double>;

// The top byte of each colour is zero, so none can be mistaken for kClear; even white is
// 0x00FFFFFF and stays opaque.
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xE02020, kBlue = 0x2050E0, kGreen = 0x20A030,
                   kDarkGreen = 0x106020, kYellow = 0xF0D020, kBrown = 0x8A5A2A, kOrange = 0xF08020,
                   kCyan = 0x30B0E0;

// A picture being drawn. Pixels are sampled at their centres, without smoothing, so that the
// symbols stay crisp on the map as the handheld's icons are.
class Canvas
{
public:
    Canvas() { m_pixels.fill(kClear); }
    const Picture& Pixels() const { return m_pixels; }

    // A pixel belongs to a shape when its centre does: a box from 7 to 25 takes the centres 7.5 to
    // 24.5, which is 18 pixels. Parts of a shape beyond the canvas are simply not visited.
    void Each(const std::function<bool(double, double)>& inside, uint32_t colour)
    {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (inside(x + 0.5, y + 0.5))
                    m_pixels[static_cast<size_t>(y * 32 + x)] = colour;
    }
    void Disc(double cx, double cy, double r, uint32_t colour)
    {
        Each([=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, colour);
    }
    void Ring(double cx, double cy, double r, double width, uint32_t colour)
    {
        // The band lies half inside and half outside the radius: r 10 with width 2 covers
        // distances 9 to 11.
        Each([=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) <= width / 2; },
             colour);
    }
    void Fill(const std::vector<Point>& polygon, uint32_t colour)
    {
        Each([&](double x, double y) { return Inside(polygon, x, y); }, colour);
    }
    // The outline of a closed polygon.
    void Outline(const std::vector<Point>& polygon, double width, uint32_t colour)
    {
        // The modulo joins the last corner back to the first, so callers don't repeat the first
        // point.
        for (size_t i = 0; i < polygon.size(); ++i)
            Line(polygon[i], polygon[(i + 1) % polygon.size()], width, colour);
    }
    void Line(Point a, Point b, double width, uint32_t colour)
    {
        // Measuring to the segment gives round ends that reach width / 2 beyond a and b, which
        // also closes the corners of an outline.
        Each([=](double x, double y) { return Distance(a, b, x, y) <= width / 2; }, colour);
    }
    void Box(double left, double top, double right, double bottom, uint32_t colour)
    {
        Each([=](double x, double y) { return x >= left && x <= right && y >= top && y <= bottom; }, colour);
    }

private:
    static bool Inside(const std::vector<Point>& p, double x, double y)
    {
        // Even-odd rule: each edge crossing to the right of the point flips the answer. For
        // kTriangle at (16.5, 15.5) the left edge crosses at x = 10 and doesn't count, the right
        // edge crosses at 22 and does, so the point is inside.
        bool in = false;
        // Edge j to i starts with the closing edge. Level edges fail the first comparison, which
        // also keeps the division from having a zero divisor.
        for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
            if ((p[i].second > y) != (p[j].second > y) &&
                x < (p[j].first - p[i].first) * (y - p[i].second) / (p[j].second - p[i].second) + p[i].first)
                in = !in;
        return in;
    }
    static double Distance(Point a, Point b, double x, double y)
    {
        const double dx = b.first - a.first, dy = b.second - a.second;
        const double len2 = dx * dx + dy * dy;
        // t is the place of the nearest point along the line, 0 at a and 1 at b; a segment of no
        // length uses a itself.
        double t = len2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return std::hypot(x - (a.first + t * dx), y - (a.second + t * dy));
    }

    Picture m_pixels;
};

std::vector<Point> Star(double cx, double cy, double outer, double inner)
{
    std::vector<Point> p;
    for (int i = 0; i < 10; ++i)
    {
        // Even corners lie on the outer circle and odd ones on the inner, 36 degrees apart. The
        // start at -90 degrees points up because y grows downwards: Star(16, 17, 13, 5.5) begins
        // at (16, 4).
        const double r = i % 2 ? inner : outer;
        const double a = -M_PI / 2 + i * M_PI / 5;
        p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return p;
}

const std::vector<Point> kTriangle = {{16, 4}, {28, 27}, {4, 27}};
const std::vector<Point> kDiamond = {{16, 3}, {29, 16}, {16, 29}, {3, 16}};
} // namespace

std::vector<Picture> DrawSymbolPictures()
{
    // Insert new symbols at the end: an entry put in earlier would shift the ids of all that
    // follow. The star, eleventh here, is id 111.
    std::vector<std::function<void(Canvas&)>> symbols = {
        // Filled circle, open circle.
        [](Canvas& c)
        {
            c.Disc(16, 16, 10, kRed);
            c.Ring(16, 16, 10, 2, kBlack);
        },
        [](Canvas& c) { c.Ring(16, 16, 10, 2.5, kBlack); },
        // Filled square, open square.
        [](Canvas& c)
        {
            c.Box(7, 7, 25, 25, kBlue);
            c.Outline({{7, 7}, {25, 7}, {25, 25}, {7, 25}}, 2, kBlack);
        },
        [](Canvas& c) {
            c.Outline({{7, 7}, {25, 7}, {25, 25}, {7, 25}}, 2.5, kBlack);
        },
        // Filled triangle, open triangle.
        [](Canvas& c)
        {
            c.Fill(kTriangle, kGreen);
            c.Outline(kTriangle, 2, kBlack);
        },
        [](Canvas& c) { c.Outline(kTriangle, 2.5, kBlack); },
        // Filled diamond, open diamond.
        [](Canvas& c)
        {
            c.Fill(kDiamond, kYellow);
            c.Outline(kDiamond, 2, kBlack);
        },
        [](Canvas& c) { c.Outline(kDiamond, 2.5, kBlack); },
        // Cross and diagonal cross.
        [](Canvas& c)
        {
            c.Line({16, 4}, {16, 28}, 3, kBlack);
            c.Line({4, 16}, {28, 16}, 3, kBlack);
        },
        [](Canvas& c)
        {
            c.Line({6, 6}, {26, 26}, 3, kBlack);
            c.Line({26, 6}, {6, 26}, 3, kBlack);
        },
        // Star.
        [](Canvas& c)
        {
            const auto star = Star(16, 17, 13, 5.5);
            c.Fill(star, kYellow);
            c.Outline(star, 1.5, kBlack);
        },
        // Flag on a pole: the pole's foot is the point.
        [](Canvas& c)
        {
            c.Fill({{9, 4}, {27, 9}, {9, 15}}, kRed);
            c.Outline({{9, 4}, {27, 9}, {9, 15}}, 1.5, kBlack);
            // The pole comes last so that it covers the flag's outline where the two meet.
            c.Line({8, 3}, {8, 29}, 2.5, kBlack);
        },
        // Tree.
        [](Canvas& c)
        {
            c.Box(14, 20, 18, 29, kBrown);
            // The crown reaches down to y = 22 and hides the top of the trunk, which starts at 20.
            c.Disc(16, 13, 9, kGreen);
            c.Ring(16, 13, 9, 1.5, kDarkGreen);
        },
        // House.
        [](Canvas& c)
        {
            c.Box(8, 15, 24, 28, kOrange);
            c.Outline({{8, 15}, {24, 15}, {24, 28}, {8, 28}}, 1.5, kBlack);
            // The roof is painted after the walls, so its lower outline replaces theirs along y =
            // 15.
            c.Fill({{16, 4}, {28, 15}, {4, 15}}, kRed);
            c.Outline({{16, 4}, {28, 15}, {4, 15}}, 1.5, kBlack);
            c.Box(14, 20, 18, 28, kBrown);
        },
        // Target: a ring with a centre dot.
        [](Canvas& c)
        {
            c.Ring(16, 16, 11, 2, kBlack);
            c.Ring(16, 16, 6, 2, kRed);
            c.Disc(16, 16, 2.5, kBlack);
        },
        // Water drop.
        [](Canvas& c)
        {
            c.Fill({{16, 3}, {24, 18}, {8, 18}}, kCyan);
            c.Disc(16, 20, 8, kCyan);
            // The sides stop at about 8 from the centre (16, 20), where the arc below takes over.
            c.Line({16, 3}, {8.6, 17}, 1.5, kBlue);
            c.Line({16, 3}, {23.4, 17}, 1.5, kBlue);
            // Only the part of the ring below y = 17 is drawn; a full ring would cut across the
            // inside of the drop.
            c.Each([](double x, double y)
                   { return y > 17 && std::fabs(std::hypot(x - 16, y - 20) - 8) <= 0.75; },
                   kBlue);
        },
        // Warning: a triangle with an exclamation mark.
        [](Canvas& c)
        {
            c.Fill(kTriangle, kYellow);
            c.Outline(kTriangle, 2, kBlack);
            c.Box(15, 11, 17, 20, kBlack);
            c.Box(15, 23, 17, 25, kBlack);
        },
        // Square with a white centre, as a survey marker.
        [](Canvas& c)
        {
            c.Box(6, 6, 26, 26, kBlack);
            // White is a colour here, so the centre hides the map instead of letting it through.
            c.Box(11, 11, 21, 21, kWhite);
        },
    };
    std::vector<Picture> pictures;
    for (const auto& draw : symbols)
    {
        Canvas canvas;
        draw(canvas);
        pictures.push_back(canvas.Pixels());
    }
    return pictures;
}
} // namespace orvasymbols
