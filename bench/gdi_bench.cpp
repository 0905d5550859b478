// Drawing a map of 5,000 elements (thin polylines, filled and hatched polygons, wide roads and
// labels) into a 240 x 320 off-screen picture through the drawing layer, and the same geometry
// drawn straight with Cairo (anti-aliased, no raster operations) in the same run for comparison.
// Also the block copies the map control does at every paint.
#include "ui/Gdi.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>
#include <vector>

namespace
{

// For kinds 0 to 3, pts holds the vertices in drawing order. A label has a single point, its text
// position.
struct Element
{
    int kind; // 0 line, 1 polygon, 2 hatched polygon, 3 road, 4 label
    std::vector<POINT> pts;
};

const std::vector<Element>& Map()
{
    // Built once, on the first call. Both map benchmarks call this before their timed loops, so
    // they draw identical geometry and generation is not measured.
    static const std::vector<Element> elements = []
    {
        std::mt19937 rng(7);
        // Start points may lie up to 20 pixels outside the 240 x 320 picture, so some elements are
        // partly or wholly clipped.
        std::uniform_int_distribution<int> x(-20, 260), y(-20, 340), step(-12, 12), kind(0, 9);
        std::vector<Element> out;
        for (int i = 0; i < 5000; ++i)
        {
            Element e;
            const int k = kind(rng);
            // The ten equally likely values give 50% lines, 20% polygons, 10% hatched polygons,
            // 10% roads and 10% labels. For example, k = 7 fails k < 7 but passes k < 8, giving
            // kind 2.
            e.kind = k < 5 ? 0 : k < 7 ? 1 : k < 8 ? 2 : k < 9 ? 3 : 4;
            POINT p{x(rng), y(rng)};
            const int n = e.kind == 4 ? 1 : 8;
            for (int j = 0; j < n; ++j)
            {
                // The point is stored before it moves, so the walk begins at the start point and
                // each later vertex is at most 12 pixels away on either axis.
                e.pts.push_back(p);
                p.x += step(rng);
                p.y += step(rng);
            }
            out.push_back(std::move(e));
        }
        return out;
    }();
    return elements;
}

void BM_DrawMapThroughLayer(benchmark::State& state)
{
    HDC screen = GetDC(nullptr);
    CDC dc;
    dc.Attach(CreateCompatibleDC(screen));
    CBitmap bmp;
    // The bitmap takes its format from the screen DC. A new memory DC holds a 1 x 1 monochrome
    // bitmap, so using it here would give a monochrome picture.
    bmp.Attach(CreateCompatibleBitmap(screen, 240, 320));
    ReleaseDC(nullptr, screen);
    CBitmap* old = dc.SelectObject(&bmp);
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0)), road(PS_SOLID, 3, RGB(200, 120, 0));
    CBrush solid(RGB(120, 200, 120)), hatch(HS_DIAGCROSS, RGB(0, 0, 200));
    LOGFONT lf{};
    // A negative height asks for the character height rather than the cell height, here 11 pixels.
    lf.lfHeight = -11;
    CFont font;
    font.CreateFontIndirect(&lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const std::vector<Element>& map = Map();
    for (auto _ : state)
    {
        // Clearing inside the loop makes each pass start from the same white picture.
        dc.PatBlt(0, 0, 240, 320, WHITENESS);
        for (const Element& e : map)
        {
            switch (e.kind)
            {
            case 0:
                dc.SelectObject(&thin);
                dc.Polyline(e.pts.data(), static_cast<int>(e.pts.size()));
                break;
            case 1:
            case 2:
                // The thin pen is selected again because the previous element may have been a
                // road. Polygon uses it for the outline and the brush for the interior.
                dc.SelectObject(&thin);
                dc.SelectObject(e.kind == 1 ? &solid : &hatch);
                dc.Polygon(e.pts.data(), static_cast<int>(e.pts.size()));
                break;
            case 3:
                dc.SelectObject(&road);
                dc.Polyline(e.pts.data(), static_cast<int>(e.pts.size()));
                break;
            default:
                dc.TextOut(e.pts[0].x, e.pts[0].y, L"Label", 5);
                break;
            }
        }
    }
    // Stock objects replace the local pen, brush and font, and the old bitmap goes back, before
    // the destructors run: GDI objects must not be deleted while selected into a DC.
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(SYSTEM_FONT);
    dc.SelectObject(old);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(map.size()));
}
BENCHMARK(BM_DrawMapThroughLayer)->Unit(benchmark::kMillisecond);

void BM_DrawMapStraightWithCairo(benchmark::State& state)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 320);
    cairo_t* cr = cairo_create(s);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    const std::vector<Element>& map = Map();
    for (auto _ : state)
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Element& e : map)
        {
            cairo_new_path(cr);
            if (e.kind == 4)
            {
                cairo_set_source_rgb(cr, 0, 0, 0);
                // Cairo places text by its baseline, while TextOut by default takes the top, so y
                // moves down by the font size.
                cairo_move_to(cr, e.pts[0].x, e.pts[0].y + 11);
                cairo_show_text(cr, "Label");
                continue;
            }
            // Cairo's whole coordinates fall on pixel edges. The half-pixel shift centres a line
            // of width 1 on a pixel row or column instead of spreading it over two.
            cairo_move_to(cr, e.pts[0].x + 0.5, e.pts[0].y + 0.5);
            for (size_t j = 1; j < e.pts.size(); ++j)
                cairo_line_to(cr, e.pts[j].x + 0.5, e.pts[j].y + 0.5);
            if (e.kind == 1 || e.kind == 2)
            {
                cairo_close_path(cr);
                cairo_set_source_rgb(cr, 0.47, 0.78, 0.47);
                // Filling keeps the path so that the stroke below can outline it. Both polygon
                // kinds get a plain fill here.
                cairo_fill_preserve(cr);
            }
            cairo_set_line_width(cr, e.kind == 3 ? 3 : 1);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(map.size()));
}
BENCHMARK(BM_DrawMapStraightWithCairo)->Unit(benchmark::kMillisecond);

void BM_ScreenCopies(benchmark::State& state)
{
    HDC screen = GetDC(nullptr);
    HDC a = CreateCompatibleDC(screen), b = CreateCompatibleDC(screen);
    HBITMAP ba = CreateCompatibleBitmap(screen, 240, 320), bb = CreateCompatibleBitmap(screen, 240, 320);
    HGDIOBJ oa = SelectObject(a, ba), ob = SelectObject(b, bb);
    for (auto _ : state)
    {
        BitBlt(a, 0, 0, 240, 320, b, 0, 0, SRCAND);
        BitBlt(screen, 0, 0, 240, 320, a, 0, 0, SRCCOPY);
    }
    // The original bitmaps are selected back first, since a bitmap cannot be deleted while a DC
    // holds it.
    SelectObject(a, oa);
    SelectObject(b, ob);
    DeleteObject(ba);
    DeleteObject(bb);
    DeleteDC(a);
    DeleteDC(b);
    ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_ScreenCopies)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
