// Pixels of the map picture worked out by hand, at the handheld's screen size: point symbols,
// logged features with their symbology, labels and direction arrows, the selection mark, the
// basemap picture combined over the logged data, the grid, the furniture and the markers.
#include "MapTestUtil.h"
#include "TestMapBasemap.h"
#include "ui/TestDriver.h"

#include "geometry/draw/CCADLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <numbers>

using namespace maptest;

namespace
{
// A 100 x 100 white memory picture with the stock black pen and brush selected.
struct Picture
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Picture(int w = 100, int h = 100)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(w, h, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, w, h, WHITENESS);
        dc.SelectStockObject(BLACK_PEN);
        dc.SelectStockObject(BLACK_BRUSH);
    }
    ~Picture() { dc.SelectObject(old); }
    bool Black(int x, int y) const { return (dc.GetPixel(x, y) & 0xFFFFFF) == 0; }
};

// Device pixel of a world point in the 1-unit-per-pixel view of ShowWindow(0, 238, 0, 318):
// column 1 shows X = 0, row 1 shows Y = 318.
int Dx(double x)
{
    return 1 + static_cast<int>(x);
}
int Dy(double y)
{
    return 1 + static_cast<int>(318 - y);
}

class MapDrawingTest : public ::testing::Test
{
protected:
    MapFixture fx;
};
} // namespace

// Each symbol style with size 3 centred on (50, 50): which pixels the shape covers.
TEST(MapPointSymbol, ShapesByStyle)
{
    struct Case
    {
        int style;
        std::vector<std::pair<int, int>> inside, outside;
    };
    const Case cases[] = {
        // Square: corners (54, 47), (47, 47), (47, 54), (54, 54), outline included.
        {32, {{50, 50}, {47, 47}, {54, 54}, {54, 47}}, {{46, 50}, {55, 50}, {50, 46}, {50, 55}}},
        {99, {{47, 47}, {54, 54}}, {{46, 46}, {55, 55}}},
        // Diamond: (50, 47), (47, 50), (50, 53), (53, 50).
        {33, {{50, 47}, {47, 50}, {50, 53}, {53, 50}, {50, 50}}, {{47, 47}, {53, 53}, {54, 50}}},
        {39, {{50, 47}, {53, 50}}, {{47, 47}}},
        // Triangle up: (50, 47), (47, 54), (54, 54).
        {36, {{50, 47}, {47, 54}, {54, 54}, {50, 52}}, {{47, 47}, {54, 47}}},
        {45, {{50, 47}, {54, 54}}, {{47, 47}}},
        // Triangle down: (54, 47), (47, 47), (50, 54).
        {37, {{47, 47}, {54, 47}, {50, 54}, {50, 49}}, {{47, 54}, {54, 54}}},
        {43, {{47, 47}, {50, 54}}, {{54, 54}}},
        // Circle in (47, 47, 54, 54).
        {34, {{50, 50}, {50, 47}, {47, 50}}, {{47, 47}, {53, 53}, {55, 50}}},
        {46, {{50, 50}}, {{47, 47}}},
    };
    for (const Case& c : cases)
    {
        Picture pic;
        CMapControl::DrawPointSymbol(&pic.dc, 50, 50, 3, c.style);
        for (auto [x, y] : c.inside)
            EXPECT_TRUE(pic.Black(x, y)) << "style " << c.style << " at " << x << "," << y;
        for (auto [x, y] : c.outside)
            EXPECT_FALSE(pic.Black(x, y)) << "style " << c.style << " at " << x << "," << y;
    }
}

// A point, a line and an area with the display options' symbology (red, size 3, square, width 1,
// filled): lines in red, symbols filled red with a black outline, the area not filled.
TEST_F(MapDrawingTest, LoggedFeaturesWithSymbology)
{
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bUse = 1;
    options.m_bFill = 1;
    options.m_Color = RGB(255, 0, 0);
    fx.AddFeature(UDF_KIND_POINT, {{60, 250}});
    fx.AddFeature(UDF_KIND_LINE, {{20, 100}, {200, 100}});
    fx.AddFeature(UDF_KIND_AREA, {{100, 150}, {140, 150}, {140, 190}, {100, 190}});
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    ASSERT_TRUE(map->HasOffscreen());
    const COLORREF red = RGB(255, 0, 0);
    // The point: (61, 69); filled square from 58 to 65, black outline.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60), Dy(250)), red);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60) - 3, Dy(250)), RGB(0, 0, 0));
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60) + 4, Dy(250)), RGB(0, 0, 0));
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(60) + 5, Dy(250))));
    // The line, away from its vertices and from the arrow.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(60), Dy(100)), red);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(60), Dy(100) - 2)));
    // The area's ring closes (left edge) and its inside stays white.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(100), Dy(170)), red);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(120), Dy(150)), red);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(120), Dy(170))));
    // The off-screen picture holds the same data.
    EXPECT_EQ(MapFixture::PicturePixel(*map, Dx(60), Dy(100)), red);
}

// Label "12 A": "Nums" on, "Names" off, feature label "A"; drawn right of the symbol with its
// bottom at the symbol's top.
TEST_F(MapDrawingTest, PointLabelAndDirectionArrow)
{
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bPointNumbers = 1;
    options.m_bLineDirections = 1;
    CUdfFeatureRecord* point = fx.AddFeature(UDF_KIND_POINT, {{60, 250}});
    point->m_Points.GetHead()->m_nPointId = 12;
    point->m_strLabel = L"A";
    fx.AddFeature(UDF_KIND_LINE, {{20, 100}, {200, 100}});
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    int dark = 0, left = 0;
    const int x = Dx(60), y = Dy(250);
    for (int px = x + 7; px < x + 45; ++px)
        for (int py = y - 3 - 14; py < y - 3; ++py)
            dark += !IsWhite(MapFixture::WindowPixel(*map, px, py));
    for (int px = x - 45; px < x - 5; ++px)
        for (int py = y - 17; py < y; ++py)
            left += !IsWhite(MapFixture::WindowPixel(*map, px, py));
    EXPECT_GT(dark, 10) << "the label is drawn right of the symbol";
    EXPECT_EQ(left, 0);
    // The arrow of the 180-pixel segment: a chevron of 6 pixels at its middle pointing right
    // (from (m, y + 6) and (m, y - 6) to (m + 6, y)); without "Use" the line pen is black.
    const int mx = Dx(20) + (Dx(200) - Dx(20)) / 2, my = Dy(100);
    EXPECT_FALSE(IsWhite(MapFixture::WindowPixel(*map, mx + 3, my + 3)));
    EXPECT_FALSE(IsWhite(MapFixture::WindowPixel(*map, mx + 3, my - 3)));
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, mx - 3, my + 3)));
}

// The number of a point's label is written as "%d" writes the id (ids above 2^31 - 1 come out
// negative), followed by a space and the name: the label shows the ink of that text drawn with
// the map's small font.
TEST_F(MapDrawingTest, LabelTextOfNumbersAndNames)
{
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bPointNumbers = options.m_bPointNames = 1;
    CUdfFeatureRecord* point = fx.AddFeature(UDF_KIND_POINT, {{60, 250}});
    CUdfPointRecord* record = point->m_Points.GetHead();
    record->m_strName = L"Oak";
    auto map = fx.CreateMap();
    // The ink of a picture area as rows of '#' and '.', cut to its ink box.
    auto ink = [](auto&& dark, int x0, int x1, int y0, int y1)
    {
        int left = x1, right = x0, top = y1, bottom = y0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (dark(x, y))
                    left = std::min(left, x), right = std::max(right, x + 1), top = std::min(top, y),
                    bottom = std::max(bottom, y + 1);
        std::string rows;
        for (int y = top; y < bottom; ++y, rows += '\n')
            for (int x = left; x < right; ++x)
                rows += dark(x, y) ? '#' : '.';
        return rows;
    };
    for (const std::uint32_t id : {0u, 7u, 12345u, 2147483647u, 2147483648u, 4294967295u})
    {
        record->m_nPointId = id;
        MapFixture::ShowWindow(*map, 0, 238, 0, 318);
        wchar_t expected[32];
        std::swprintf(expected, 32, L"%d Oak ", static_cast<int>(id));
        Picture reference(240, 40);
        reference.dc.SelectObject(&map->m_fontSmall);
        reference.dc.SetBkMode(TRANSPARENT);
        CRect r(5, 30, 5, 30);
        reference.dc.DrawText(expected, -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_NOCLIP | DT_NOPREFIX);
        reference.dc.SelectStockObject(SYSTEM_FONT);
        const std::string want = ink([&](int x, int y) { return reference.Black(x, y); }, 0, 240, 0, 40);
        const std::string got =
            ink([&](int x, int y) { return !IsWhite(MapFixture::WindowPixel(*map, x, y)); }, Dx(60) + 6, 239,
                Dy(250) - 30, Dy(250) - 3);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(got, want) << "point " << id;
    }
}

// Points just beyond the view's bottom and left edges: their symbols are off the picture, but the
// parts of their labels that reach into it are drawn.
TEST_F(MapDrawingTest, LabelsOfPointsBeyondTheEdgesShowTheirVisibleParts)
{
    GetMapApp().UdfDisplayOptions().m_bPointNumbers = 1;
    fx.AddFeature(UDF_KIND_POINT, {{100, -8}})->m_Points.GetHead()->m_nPointId = 12345;
    fx.AddFeature(UDF_KIND_POINT, {{-25, 200}})->m_Points.GetHead()->m_nPointId = 12345;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    auto dark = [&](int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = y0; y < y1; ++y)
                n += !IsWhite(MapFixture::WindowPixel(*map, x, y));
        return n;
    };
    // Inside the map's one-pixel frame (column 0, row 319).
    EXPECT_GT(dark(Dx(100), Dx(100) + 40, 300, 319), 0) << "the top of the label below the bottom edge";
    EXPECT_GT(dark(1, 12, Dy(200) - 20, Dy(200)), 0) << "the end of the label left of the left edge";
}

// The selection mark inverts the screen under a filled symbol: drawn twice, the picture is back.
TEST_F(MapDrawingTest, SelectionMarkInvertedTwiceRestoresPicture)
{
    CUdfFeatureRecord* line = fx.AddFeature(UDF_KIND_LINE, {{20, 100}, {200, 100}});
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    map->SetSelection(CGeoPosition::FromPointRecord(line->m_Points.GetHead()));
    CSurface* surface = GetWindowSurface(map->m_hWnd);
    const std::vector<DWORD> before(surface->GetBits(),
                                    surface->GetBits() + surface->GetWidth() * surface->GetHeight());
    const COLORREF centre = MapFixture::WindowPixel(*map, Dx(20), Dy(100) - 2);
    CDC* dc = map->GetDC();
    map->DrawSelection(dc, map->GetTransformer());
    // Half-size 3 + 5 = 8: the square polygon from -8 to +9 with the null pen fills -8 to +8.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(20), Dy(100) - 2), (~centre) & 0xFFFFFF);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(20) + 8, Dy(100) - 8), 0u);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(20) - 8, Dy(100) + 8), 0u);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(20) + 9, Dy(100) - 8)));
    map->DrawSelection(dc, map->GetTransformer());
    map->ReleaseDC(dc);
    const std::vector<DWORD> after(surface->GetBits(),
                                   surface->GetBits() + surface->GetWidth() * surface->GetHeight());
    EXPECT_EQ(before, after);
}

namespace
{
// A basemap whose drawing thread has finished: its picture is white with a blue block.
class PictureBasemap : public CTestMapBasemap
{
public:
    PictureBasemap()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(240, 320, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
        dc.PatBlt(0, 0, 240, 320, WHITENESS);
        CBrush blue(RGB(0, 0, 255));
        CRect block(40, 150, 120, 250);
        dc.FillRect(&block, &blue);
    }
    ~PictureBasemap() override { dc.SelectObject(old); }
    CWnd* StopDrawThread() override { return target; }
    void SetDrawTarget(CWnd* window, bool) override { target = window; }
    bool IsDrawTarget(const CWnd* window) const override { return window == target; }
    bool IsShownIn(bool, bool, bool) const override { return true; }
    CDC* GetPicture(const CTransformer&) override { return &dc; }
    bool IsPictureCurrent() const override { return current; }
    void RequestDraw() override { ++requests; }
    bool GetActiveLayerPath(CString& path) const override
    {
        path = layerPath;
        return !layerPath.IsEmpty();
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    CWnd* target = nullptr;
    int requests = 0;
    CString layerPath;
    bool current = true; // the picture was drawn for the latest view asked for
};
} // namespace

// The basemap's final picture is laid over the logged data with SRCAND: red AND blue is black,
// white leaves the data, and the blue block shows where there is no data.
TEST_F(MapDrawingTest, BasemapPictureCombinedWithSrcAnd)
{
    PictureBasemap basemap;
    GetMapApp().m_pBasemap = &basemap;
    CUdfDisplayOptions& options = GetMapApp().UdfDisplayOptions();
    options.m_bUse = 1;
    options.m_Color = RGB(255, 0, 0);
    fx.AddFeature(UDF_KIND_LINE, {{20, 100}, {200, 100}});
    auto map = fx.CreateMap();
    ASSERT_EQ(basemap.target, map.get()) << "a new control takes the drawing thread over";
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    EXPECT_GE(basemap.requests, 1);
    map->OnUpdate(HINT_BASEMAP_PASS, 0);
    const int y = Dy(100); // row 219: below the block (rows 150-249 include it)
    ASSERT_TRUE(y >= 150 && y < 250);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 60, y), 0u) << "red AND blue";
    EXPECT_EQ(MapFixture::WindowPixel(*map, 150, y), RGB(255, 0, 0)) << "red AND white";
    EXPECT_EQ(MapFixture::WindowPixel(*map, 60, y - 20), RGB(0, 0, 255)) << "white AND blue";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 60, y), 0u);
    GetMapApp().m_pBasemap = nullptr;
}

// A drag-pan keeps the shifted picture under the new drawing only until the basemap has drawn
// again: labels the basemap placed elsewhere for the new view leave no copy at their old place.
TEST_F(MapDrawingTest, PanLeavesNoStaleBasemapLabels)
{
    PictureBasemap basemap;
    GetMapApp().m_pBasemap = &basemap;
    fx.AddFeature(UDF_KIND_LINE, {{20, 100}, {200, 100}});
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    // A "label" of the basemap: a black block at (180..200, 40..50) of the first view.
    CBrush black(RGB(0, 0, 0));
    CRect label(180, 40, 200, 50);
    basemap.dc.FillRect(&label, &black);
    map->OnUpdate(HINT_BASEMAP_PASS, 0);
    ASSERT_EQ(MapFixture::WindowPixel(*map, 190, 45), 0u);
    // Pan 30 pixels down: the old label would now lie at (180..200, 70..80).
    CTestDriver::StylusDown(map.get(), CPoint(100, 150));
    CTestDriver::StylusMove(map.get(), CPoint(100, 165));
    CTestDriver::StylusMove(map.get(), CPoint(100, 180));
    CTestDriver::StylusUp(map.get(), CPoint(100, 180));
    // The basemap draws the new view: its label went elsewhere.
    basemap.dc.PatBlt(0, 0, 240, 320, WHITENESS);
    CBrush blue(RGB(0, 0, 255));
    CRect block(40, 150, 120, 250);
    basemap.dc.FillRect(&block, &blue);
    CRect moved(20, 20, 40, 30);
    basemap.dc.FillRect(&moved, &black);
    map->UpdateWindow();
    map->OnUpdate(HINT_BASEMAP_PASS, 0);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 30, 25), 0u) << "the label at its new place";
    EXPECT_EQ(MapFixture::WindowPixel(*map, 190, 75), RGB(255, 255, 255)) << "a stale copy of the label";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 190, 75), RGB(255, 255, 255));
    GetMapApp().m_pBasemap = nullptr;
}

// The grid: unrotated lines every 50 units through X = 0, crosses, and a rotated family.
TEST(MapGridDraw, LinesCrossesAndRotatedFamilies)
{
    CMapGrid grid;
    grid.m_bShow = true;
    grid.m_nSpacingMode = 1;
    grid.m_dUserSpacing = 50;
    grid.m_color = RGB(0, 0, 0);
    // World X -119..119 and Y -159..159 on 238 x 318 pixels: the origin is at pixel (120, 160).
    const CRect client(1, 1, 239, 319);
    CTransformer t;
    t.Reset(client, -119, 119, 159, -159);
    {
        Picture pic(240, 320);
        grid.Draw(&pic.dc, t, client);
        EXPECT_TRUE(grid.IsSpacingShown());
        EXPECT_DOUBLE_EQ(grid.GetSpacing(), 50.0);
        // Vertical lines at X = -100, -50, 0, 50, 100: columns 20, 70, 120, 170, 220.
        for (int col : {20, 70, 120, 170, 220})
            EXPECT_TRUE(pic.Black(col, 37)) << col;
        EXPECT_FALSE(pic.Black(95, 37));
        // Horizontal lines at Y = 0, 50: rows 160, 110.
        EXPECT_TRUE(pic.Black(95, 160));
        EXPECT_TRUE(pic.Black(95, 110));
        EXPECT_FALSE(pic.Black(95, 135));
    }
    {
        grid.m_nStyle = 0;
        grid.m_nPointSize = 4;
        Picture pic(240, 320);
        grid.Draw(&pic.dc, t, client);
        // A cross at (0, 0): arms from 116 to 124 across and along.
        EXPECT_TRUE(pic.Black(116, 160));
        EXPECT_TRUE(pic.Black(124, 160));
        EXPECT_TRUE(pic.Black(120, 156));
        EXPECT_FALSE(pic.Black(126, 160));
        EXPECT_FALSE(pic.Black(95, 160)) << "no line between the crosses";
    }
    {
        grid.m_nStyle = 1;
        grid.m_bRotate = true;
        grid.m_dRotation = 0.3;
        Picture pic(240, 320);
        grid.Draw(&pic.dc, t, client);
        // The first family runs through the origin along 0.3 rad; the second through the origin
        // across it. A point 25 units (half a spacing) off both is on neither.
        const double c = std::cos(0.3), s = std::sin(0.3);
        auto px = [&](double x, double y) { return t.WorldToDevice(x, y); };
        const CPoint along = px(80 * c, 80 * s);
        const CPoint across = px(-80 * s, 80 * c);
        const CPoint between = px(25 * c - 25 * s, 25 * s + 25 * c);
        // Within a pixel of the exact point (the lines are rounded to whole pixels).
        auto near = [&](CPoint p)
        {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (pic.Black(p.x + dx, p.y + dy))
                        return true;
            return false;
        };
        EXPECT_TRUE(near(along));
        EXPECT_TRUE(near(across));
        EXPECT_FALSE(pic.Black(between.x, between.y));
        // The parallel line one spacing away crosses (50 x -sin, 50 x cos) + 80 along.
        const CPoint next = px(-50 * s + 80 * c, 50 * c + 80 * s);
        EXPECT_TRUE(near(next));
        SaveDCAsPng(pic.dc, SnapshotPath("grid_rotated.png").c_str());
    }
}

// Crosses of every density, pen width and arm length paint exactly the pixels of a cross drawn at
// every crossing, arm by arm: sparse crosses, arms that just touch, arms that overlap, and many
// crossings on one pixel.
TEST(MapGridDraw, CrossesPaintWhatEachCrossWouldPaint)
{
    const CRect client(1, 1, 239, 319);
    struct Case
    {
        double halfWidth; // world units either side of the centre, across the 238 pixels
        double spacing;
        int penWidth;
        int arm;
    };
    for (const Case& c : {Case{119, 50, 1, 4}, Case{119, 9, 1, 4}, Case{119, 7.3, 1, 4}, Case{119, 0.8, 1, 4},
                          Case{1000, 13, 1, 1}, Case{119, 13, 3, 4}, Case{119, 7, 3, 2}, Case{50, 0.9, 2, 3}})
    {
        SCOPED_TRACE(testing::Message()
                     << c.halfWidth << " " << c.spacing << " " << c.penWidth << " " << c.arm);
        CMapGrid grid;
        grid.m_bShow = true;
        grid.m_nSpacingMode = 1;
        grid.m_dUserSpacing = c.spacing;
        grid.m_nMaxLines = 100000;
        grid.m_nStyle = 0;
        grid.m_nPointSize = c.arm;
        grid.m_nWidth = c.penWidth;
        grid.m_color = RGB(0, 0, 0);
        const double h = c.halfWidth * 318 / 238;
        CTransformer t;
        t.Reset(client, -c.halfWidth, c.halfWidth, h, -h);
        Picture drawn(240, 320);
        grid.Draw(&drawn.dc, t, client);
        ASSERT_TRUE(grid.IsSpacingShown());

        // The crosses one by one: window box, origin at whole spacings, arms of the pen.
        const CPoint2D a = t.DeviceToWorld(client.left, client.top);
        const CPoint2D b = t.DeviceToWorld(client.right, client.bottom);
        const double x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
        const double y1 = std::min(a.y, b.y), y2 = std::max(a.y, b.y);
        Picture expected(240, 320);
        CPen pen(PS_SOLID, c.penWidth, RGB(0, 0, 0));
        expected.dc.SelectObject(&pen);
        for (double x = std::trunc(x1 / c.spacing) * c.spacing; x < x2; x += c.spacing)
            for (double y = std::trunc(y1 / c.spacing) * c.spacing; y < y2; y += c.spacing)
            {
                const CPoint p = t.WorldToDevice(x, y);
                expected.dc.MoveTo(p.x - c.arm, p.y);
                expected.dc.LineTo(p.x + c.arm + 1, p.y);
                expected.dc.MoveTo(p.x, p.y - c.arm);
                expected.dc.LineTo(p.x, p.y + c.arm + 1);
            }
        expected.dc.SelectStockObject(BLACK_PEN);
        int differing = 0, black = 0;
        for (int y = 0; y < 320; ++y)
            for (int x = 0; x < 240; ++x)
            {
                black += expected.Black(x, y);
                differing += drawn.Black(x, y) != expected.Black(x, y);
            }
        EXPECT_GT(black, 0);
        EXPECT_EQ(differing, 0);
    }
}

// A spacing or line count of 0, negative or not a number in the profile draws without hanging.
TEST(MapGridDraw, BadProfileValuesDrawWithoutHanging)
{
    MapFixture fx;
    const CRect client(1, 1, 239, 319);
    CTransformer t;
    t.Reset(client, -119, 119, 159, -159);
    struct Case
    {
        const wchar_t* spacing;
        int mode;
        int lineCount;
    };
    for (const Case& c : {Case{L"0", 1, 4}, Case{L"-5", 1, 4}, Case{L"abc", 1, 4}, Case{L"100", 2, 0},
                          Case{L"100", 2, -3}, Case{L"1e-9", 1, 4}})
    {
        CWinApp* app = AfxGetApp();
        app->WriteProfileInt(L"Grid", L"GdSh", 1);
        app->WriteProfileInt(L"Grid", L"Spac", c.mode);
        app->WriteProfileInt(L"Grid", L"UsGl", c.lineCount);
        app->WriteProfileInt(L"Grid", L"MxGl", 100000000);
        app->WriteProfileString(L"Grid", L"GdUs", c.spacing);
        app->WriteProfileString(L"Grid", L"GdSp", c.spacing);
        CMapGrid grid;
        grid.Load();
        EXPECT_GT(grid.m_dUserSpacing, 0.0);
        EXPECT_GT(grid.m_nLineCount, 0);
        Picture pic(240, 320);
        grid.Draw(&pic.dc, t, client);
        CPoint p(50, 50);
        double x, y;
        grid.SnapToGrid(p, x, y, t, client, true);
    }
    // The defaults that replace them.
    CMapGrid grid;
    AfxGetApp()->WriteProfileString(L"Grid", L"GdUs", L"abc");
    AfxGetApp()->WriteProfileInt(L"Grid", L"UsGl", 0);
    grid.Load();
    EXPECT_DOUBLE_EQ(grid.m_dUserSpacing, 100.0);
    EXPECT_EQ(grid.m_nLineCount, 4);
}

// North arrow at the client's top-left, the scale bar at the bottom left and the coordinate box
// right of the arrow.
TEST_F(MapDrawingTest, NorthArrowScaleBarAndCoordinateBox)
{
    CMapApp& app = GetMapApp();
    app.Settings().m_StylusMode = 0;
    app.Settings().m_ManualPositionValid = true;
    app.Settings().m_LastManualX = 100;
    app.Settings().m_LastManualY = 200;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    // North arrow at (1, 1): white 12 x 32, the N's left stroke at x + 2, the arrow's shaft at x + 8.
    EXPECT_EQ(MapFixture::WindowPixel(*map, 3, 6), 0u);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 9, 25), 0u);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, 5, 28)));
    EXPECT_EQ(map->m_rcNorthArrow, CRect(1, 1, 12, 32));
    // Scale bar: a quarter of 238 m is 59.5 m, shown as 50 m; 50 m ends at column 51, so the bar
    // runs from 5 to 5 + 51 and from row 307 to 315.
    EXPECT_EQ(MapFixture::WindowPixel(*map, 30, 311), 0x4080FFu);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 54, 311), 0x4080FFu);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 55, 311), 0u) << "the bar's outline";
    EXPECT_EQ(MapFixture::WindowPixel(*map, 30, 305) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(map->m_rcScaleBar.left, 1);
    EXPECT_EQ(map->m_rcScaleBar.bottom, 319);
    // Coordinate box right of the north arrow, light grey.
    EXPECT_EQ(map->m_rcMeasure.left, 13);
    EXPECT_EQ(map->m_rcMeasure.top, 3);
    EXPECT_EQ(MapFixture::WindowPixel(*map, map->m_rcMeasure.right - 2, map->m_rcMeasure.bottom - 2),
              0xC0C0C0u);
    // The manual position mark: an X of width 2 inverted over white at (101, 119).
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(100) + 5, Dy(200) + 5), 0u);
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(100) - 5, Dy(200) + 5), 0u);
}

// A marker is centred on its position and combined with SRCAND; a hidden list draws nothing.
TEST_F(MapDrawingTest, MarkersAreCentredAndHiddenListsDrawNothing)
{
    CMapMarkerList list;
    list.AddMarker(GridPosition(50, 50, 0), IDB_MARKER_REFERENCE1);
    list.AddMarker(GridPosition(80, 50, 0), IDB_MARKER_LAST_POINT);
    list.AddMarker(GridPosition(20, 20, 0), IDB_MARKER_LAST_POINT);
    CTransformer t;
    const CRect client(0, 0, 100, 100);
    t.Reset(client, 0, 100, 100, 0);
    Picture pic;
    list.Draw(&pic.dc, t);
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            ASSERT_FALSE(pic.Black(x, y));
    list.SetVisible(true);
    list.Draw(&pic.dc, t);
    // The flag's pole of marker 310 runs down the bitmap's column 7: column 50 at (50, 50).
    EXPECT_EQ(pic.dc.GetPixel(50, 52) & 0xFFFFFF, static_cast<COLORREF>(RGB(0, 0, 255)));
    list.RemoveMarker(999);
    EXPECT_EQ(list.GetCount(), 3);
    list.RemoveMarker(IDB_MARKER_LAST_POINT);
    EXPECT_EQ(list.GetCount(), 1);
}

// The redlining is drawn only while it is shown, by the render and by Redraw alike.
TEST_F(MapDrawingTest, RedliningOnlyWhileShown)
{
    CCADLayer redline;
    CPolyline stroke;
    stroke.AddPoint(20, 50);
    stroke.AddPoint(200, 50);
    redline.AppendObject(stroke, RGB(0, 160, 0), 1);
    CMapApp& app = GetMapApp();
    app.m_pRedlineLayer = &redline;
    app.Settings().m_ShowCad = false;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(100), Dy(50))));
    map->Redraw();
    EXPECT_TRUE(IsWhite(MapFixture::WindowPixel(*map, Dx(100), Dy(50))));
    app.Settings().m_ShowCad = true;
    map->Redraw();
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(100), Dy(50)), static_cast<COLORREF>(RGB(0, 160, 0)));
    app.m_pRedlineLayer = nullptr;
}

// The active-layer box at the bottom right keeps its own rectangle; the coordinate box keeps its
// own; a layer name of 21 characters is cut to 17 and "...", one of 20 is shown whole.
TEST_F(MapDrawingTest, ActiveLayerBoxBesideTheCoordinateBox)
{
    PictureBasemap basemap;
    CMapApp& app = GetMapApp();
    app.m_pBasemap = &basemap;
    app.Settings().m_ShowBasemapLabels = true;
    app.Settings().m_StylusMode = 0;
    app.Settings().m_ManualPositionValid = true;
    app.Settings().m_LastManualX = 100;
    app.Settings().m_LastManualY = 200;
    auto map = fx.CreateMap();
    basemap.layerPath = L"\\Data\\abcdefghijklmnop.shp"; // 20 characters
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    const int whole = map->m_rcLayerBox.Width();
    EXPECT_EQ(map->m_rcLayerBox.right, 240);
    EXPECT_EQ(map->m_rcLayerBox.bottom, 317);
    EXPECT_EQ(map->m_rcMeasure.TopLeft(), CPoint(13, 3));
    EXPECT_EQ(MapFixture::WindowPixel(*map, map->m_rcLayerBox.right - 5, map->m_rcLayerBox.bottom - 2),
              0xC0C0C0u);
    basemap.layerPath = L"\\Data\\abcdefghijklmnopq.shp"; // 21: "abcdefghijklmnopq" cut to 17 and "..."
    map->Redraw();
    CDC* dc = map->GetDC();
    CFont* old = dc->SelectObject(&map->m_fontLabel);
    const int cut = dc->GetTextExtent(CString(L"abcdefghijklmnopq...")).cx;
    const int full = dc->GetTextExtent(CString(L"abcdefghijklmnop.shp")).cx;
    dc->SelectObject(old);
    map->ReleaseDC(dc);
    EXPECT_EQ(map->m_rcLayerBox.Width() - whole, cut - full);
    app.m_pBasemap = nullptr;
}

// The pass for other windows joins a flagged way point to the one before it, as the main map's
// pass does; an unflagged one stands alone. Way points at (20, 100), (200, 100) flagged and
// (120, 250).
TEST_F(MapDrawingTest, OtherWindowsJoinFlaggedWaypointsAsTheMapDoes)
{
    const TestWaypoint points[] = {{20, 100, L"A", 0}, {200, 100, L"B", 0}, {120, 250, L"C", 0}};
    for (const TestWaypoint& p : points)
        GetMapApp().m_Waypoints.push_back(p.Handle());
    GetMapApp().waypointFlag = [&](const CWaypoint* w) -> BYTE { return w == points[1].Handle() ? 1 : 0; };
    GetMapApp().Settings().m_ShowWaypoints = true;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    ASSERT_EQ(CMapControl::GetWaypointCount(), 3);
    // The main map, then the same data drawn into another window's picture.
    EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(110), Dy(100)), RGB(0, 0, 0));
    Picture pic(240, 320);
    pic.dc.SelectStockObject(WHITE_PEN);
    map->DrawLoggedData(&pic.dc, map->GetTransformer(), CRect(0, 0, 240, 320));
    for (int x : {60, 110, 160})
        EXPECT_TRUE(pic.Black(Dx(x), Dy(100))) << "the join at x = " << x;
    EXPECT_FALSE(pic.Black(Dx(160), Dy(175))) << "B and C are not joined";
    EXPECT_FALSE(pic.Black(Dx(70), Dy(175))) << "A and C are not joined";
    GetMapApp().waypointFlag = nullptr;
}

// A line or an area whose points all lie within two pixels (one logged point, or two on the same
// spot) keeps the symbol of its first point in every pass, where a short stretch of a longer line
// shows no symbols.
TEST_F(MapDrawingTest, FeaturesWithinTwoPixelsKeepTheirSymbol)
{
    fx.AddFeature(UDF_KIND_AREA, {{60, 250}});
    fx.AddFeature(UDF_KIND_LINE, {{150, 250}, {150.4, 250.3}});
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    for (double x : {60.0, 150.0})
    {
        // The default square symbol of size 3: its outline 3 pixels left of the centre.
        EXPECT_EQ(MapFixture::WindowPixel(*map, Dx(x) - 3, Dy(250)), RGB(0, 0, 0)) << x;
        EXPECT_EQ(MapFixture::PicturePixel(*map, Dx(x) - 3, Dy(250)), RGB(0, 0, 0)) << x;
    }
    // The other windows' pass too.
    Picture pic(240, 320);
    map->DrawLoggedData(&pic.dc, map->GetTransformer(), CRect(0, 0, 240, 320));
    EXPECT_TRUE(pic.Black(Dx(60) - 3, Dy(250)));
    EXPECT_TRUE(pic.Black(Dx(150) - 3, Dy(250)));
}

// A finished basemap pass that a newer view has overtaken (the map resized while it drew) is not
// laid over the map; the pass of the newer view is.
TEST_F(MapDrawingTest, AnOvertakenBasemapPassIsNotShown)
{
    PictureBasemap basemap;
    GetMapApp().m_pBasemap = &basemap;
    auto map = fx.CreateMap();
    MapFixture::ShowWindow(*map, 0, 238, 0, 318);
    basemap.current = false;
    map->OnUpdate(HINT_BASEMAP_PASS, 0);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 60, 200), RGB(255, 255, 255)) << "the overtaken picture";
    EXPECT_EQ(MapFixture::PicturePixel(*map, 60, 200), RGB(255, 255, 255));
    basemap.current = true;
    map->OnUpdate(HINT_BASEMAP_PASS, 0);
    EXPECT_EQ(MapFixture::WindowPixel(*map, 60, 200), RGB(0, 0, 255));
    EXPECT_EQ(MapFixture::PicturePixel(*map, 60, 200), RGB(0, 0, 255));
    GetMapApp().m_pBasemap = nullptr;
}
