#include "geometry/LinearGrid.h"

#include "geometry/CPolyline.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

bool BuildLinearGrid(const CPoint2D& start, const CPoint2D& end, const CPolyline& boundary, CPolyline& grid,
                     double offset)
{
    grid.Clear();
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    int n = boundary.GetNumPoints();
    if (!(length > 0.0) || !std::isfinite(length) || !(std::fabs(offset) > 0.0) || !std::isfinite(offset) ||
        n < 3)
        return false;
    // The ring without a stored closing point.
    if (boundary[n - 1] == boundary[0])
        --n;
    if (n < 3)
        return false;

    // Along (u) and across (v, to the right of the direction) coordinates relative to the start.
    const double ux = dx / length, uy = dy / length;
    const double rx = uy, ry = -ux; // right-hand normal
    const double step = offset;     // the side by its sign
    std::vector<double> along(static_cast<size_t>(n)), across(static_cast<size_t>(n));
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double px = boundary[i].x - start.x, py = boundary[i].y - start.y;
        along[static_cast<size_t>(i)] = px * ux + py * uy;
        const double v = (px * rx + py * ry) / step; // in multiples of the offset
        across[static_cast<size_t>(i)] = v;
        if (i == 0 || v < lo)
            lo = v;
        if (i == 0 || v > hi)
            hi = v;
    }
    // A line that lies on an edge of the area (the first transect along a side, the last one on
    // the far side) is a transect too; the multiples of the offset are taken that close to it.
    const double near = 1e-9 * std::max(1.0, std::max(std::fabs(lo), std::fabs(hi)));
    if (hi < -near)
        return false; // the area lies wholly on the other side
    const long long first = std::max(0LL, static_cast<long long>(std::ceil(lo - near)));
    const long long last = static_cast<long long>(std::floor(hi + near));

    std::vector<double> cuts;
    std::vector<std::pair<double, double>> spans;
    grid.Reserve(static_cast<int>(std::min<long long>(2 * (last - first + 1), 1 << 24)));
    bool forward = true;
    int transects = 0;
    for (long long k = first; k <= last; ++k)
    {
        const double v = static_cast<double>(k);
        cuts.clear();
        for (int i = 0; i < n; ++i)
        {
            const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
            const double va = across[a], vb = across[b];
            // Half-open rule, so a vertex on the line counts once.
            if ((va <= v && vb > v) || (vb <= v && va > v))
            {
                const double t = (v - va) / (vb - va);
                cuts.push_back(along[a] + t * (along[b] - along[a]));
            }
        }
        std::sort(cuts.begin(), cuts.end());
        // A line that runs along edges of the area (a side, the first transect set on two corners,
        // the last one on the far side) is a transect there too: those edges join the parts of
        // the line inside the area, where the crossings alone find nothing or a part of no length.
        spans.clear();
        for (size_t p = 0; p + 1 < cuts.size(); p += 2)
            spans.emplace_back(cuts[p], cuts[p + 1]);
        bool alongEdges = false;
        for (int i = 0; i < n; ++i)
        {
            const size_t a = static_cast<size_t>(i), b = static_cast<size_t>((i + 1) % n);
            if (std::fabs(across[a] - v) <= near && std::fabs(across[b] - v) <= near && along[a] != along[b])
            {
                spans.emplace_back(std::min(along[a], along[b]), std::max(along[a], along[b]));
                alongEdges = true;
            }
        }
        if (alongEdges)
        {
            std::sort(spans.begin(), spans.end());
            cuts.clear();
            const double touch = 1e-9 * std::max(1.0, std::fabs(spans.back().second - spans.front().first));
            for (const auto& [from, to] : spans)
                if (!cuts.empty() && from <= cuts.back() + touch)
                    cuts.back() = std::max(cuts.back(), to);
                else
                {
                    cuts.push_back(from);
                    cuts.push_back(to);
                }
        }
        if (cuts.size() < 2)
            continue;
        const double ox = start.x + rx * step * v, oy = start.y + ry * step * v;
        const size_t pairs = cuts.size() / 2;
        for (size_t p = 0; p < pairs; ++p)
        {
            const size_t q = forward ? p : pairs - 1 - p;
            double t0 = cuts[2 * q], t1 = cuts[2 * q + 1];
            if (!forward)
                std::swap(t0, t1);
            grid.AddPoint(ox + ux * t0, oy + uy * t0);
            grid.AddPoint(ox + ux * t1, oy + uy * t1);
        }
        forward = !forward;
        ++transects;
    }
    if (transects == 0)
    {
        grid.Clear();
        return false;
    }
    return true;
}
