// Element drawing by hand-worked pixels: every point symbol's shape and fill, the thinning of
// device points by 1 and 3 pixels, clipping that never writes past the buffer, and a layer preview
// saved as a PNG snapshot.
#include "BasemapTestUtil.h"
#include "FakeDriver.h"

#include "basemap/CBasemapElement.h"
#include "basemap/CUdfDisplayOptions.h"
#include "basemap/CVectorLayer.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const COLORREF kGrey = RGB(200, 200, 200);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);

// A memory surface filled with one colour, a black pen and a red brush selected.
struct Surface
{
    Surface(int w, int h, COLORREF fill)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(w, h, 1, 32, nullptr);
        oldBitmap = dc.SelectObject(&bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dc.SetPixel(x, y, fill);
        brush.CreateSolidBrush(kRed);
        dc.SelectObject(&brush);
        dc.SelectStockObject(BLACK_PEN);
    }
    ~Surface()
    {
        dc.SelectStockObject(WHITE_BRUSH);
        dc.SelectObject(oldBitmap);
    }
    CDC dc;
    CBitmap bitmap;
    CBrush brush;
    CBitmap* oldBitmap = nullptr;
};

// World and device coincide: x to the right, y downward, one unit a pixel.
CTransformer Identity(int size = 100)
{
    return CTransformer(CRect(0, 0, size, size), 0, size, 0, size, 1.0, false, true);
}
} // namespace

TEST(Draw, PointSymbolShapesAndFills)
{
    // Size 6 (h = 3) at (20, 20): the inside pixel and a pixel of the symbol's square that the
    // shape leaves out (or its outline), worked from the shape table.
    struct Case
    {
        uint16_t code;
        POINT inside;
        COLORREF insideColour;
        POINT probe;
        COLORREF probeColour;
    };
    const Case cases[] = {
        {32, {20, 20}, kRed, {17, 20}, kBlack},   // square: left edge outlined
        {35, {20, 20}, kRed, {24, 24}, kBlack},   // square, caller's brush
        {38, {20, 20}, kWhite, {17, 17}, kBlack}, // square, white
        {41, {20, 21}, kRed, {25, 25}, kGrey},    {44, {21, 21}, kRed, {16, 16}, kGrey},
        {33, {20, 20}, kRed, {17, 17}, kGrey},   // diamond: corners outside
        {39, {20, 20}, kWhite, {23, 23}, kGrey}, // white diamond
        {34, {20, 20}, kRed, {17, 17}, kGrey},   // circle
        {40, {20, 20}, kWhite, {23, 17}, kGrey},  {46, {20, 20}, kRed, {17, 23}, kGrey},
        {36, {20, 22}, kRed, {17, 17}, kGrey}, // apex up
        {42, {20, 22}, kWhite, {23, 17}, kGrey},  {45, {20, 22}, kRed, {17, 18}, kGrey},
        {37, {20, 19}, kRed, {17, 24}, kGrey}, // apex down
        {43, {20, 19}, kWhite, {23, 24}, kGrey},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        Surface s(40, 40, kGrey);
        CBasemapPoint point;
        EXPECT_TRUE(point.DrawSymbol(&s.dc, POINT{20, 20}, c.code, 6));
        EXPECT_EQ(s.dc.GetPixel(c.inside.x, c.inside.y), c.insideColour);
        EXPECT_EQ(s.dc.GetPixel(c.probe.x, c.probe.y), c.probeColour);
    }
    // Code 31 draws nothing, yet the point still writes its device point.
    Surface s(40, 40, kGrey);
    CBasemapStyledPoint point;
    point.AddPoint(20, 20);
    point.SetSymbolCode(31);
    EXPECT_FALSE(point.DrawSymbol(&s.dc, POINT{20, 20}, 31, 6));
    const CTransformer t = Identity(40);
    POINT buffer[4];
    EXPECT_EQ(point.Draw(&s.dc, &t, buffer, 4, 0), 1u);
    EXPECT_EQ(buffer[0].x, 20);
    EXPECT_EQ(s.dc.GetPixel(20, 20), kGrey);
    // A plain point without a parameter is symbol 36 of size 8; the parameter 0x210002 is the
    // small diamond of previews.
    Surface s2(40, 40, kGrey);
    CBasemapPoint plain;
    plain.AddPoint(10, 10);
    plain.Draw(&s2.dc, &t, buffer, 4, 0);
    EXPECT_EQ(s2.dc.GetPixel(10, 15), kBlack); // apex-up triangle: base at y + h + 1
    EXPECT_EQ(s2.dc.GetPixel(10, 14), kRed);
    EXPECT_EQ(s2.dc.GetPixel(10, 6), kBlack); // apex at y - h
}

// The clipped drawing of a multi-point and of a group (the selection's halo) takes the symbol of
// its first caller value, as their plain drawing takes the drawing parameter: the square of size
// 6 outlines its left edge at (17, 20), where the members' own apex-up triangle of size 8 leaves
// the background, and leaves the background at (20, 25), the triangle's base.
TEST(Draw, ClippedMultiPointsAndGroupsTakeTheCallersSymbol)
{
    CBasemapMultiPoint multi;
    ASSERT_TRUE(multi.ReservePoints(1));
    CBasemapVertex v;
    v.m_Point = CPoint2D(20, 20);
    multi.SetPoint(0, v);
    CBasemapGroup group;
    auto* member = new CBasemapPoint;
    member->AddPoint(20, 20);
    group.AddChild(member, true);
    const CTransformer t = Identity(40);
    const CBoundingBox view(0, 40, 0, 40);
    const uint32_t square6 = (32u << 16) | 6u;
    for (CBasemapElement* e : {static_cast<CBasemapElement*>(&multi), static_cast<CBasemapElement*>(&group)})
    {
        SCOPED_TRACE(e->GetKind());
        POINT buffer[8];
        uint32_t counts[8] = {};
        Surface own(40, 40, kGrey);
        EXPECT_EQ(e->DrawClipped(&own.dc, &t, buffer, 8, 0, 0, view, false, counts), 1u);
        EXPECT_EQ(own.dc.GetPixel(17, 20), kGrey);
        EXPECT_EQ(own.dc.GetPixel(20, 25), kBlack); // the triangle's base
        Surface given(40, 40, kGrey);
        EXPECT_EQ(e->DrawClipped(&given.dc, &t, buffer, 8, square6, square6, view, false, counts), 1u);
        EXPECT_EQ(given.dc.GetPixel(20, 20), kRed);
        EXPECT_EQ(given.dc.GetPixel(17, 20), kBlack);
        EXPECT_EQ(given.dc.GetPixel(20, 25), kGrey) << "the members' own triangle was drawn";
    }
}

TEST(Draw, ThinningByOneAndThreePixels)
{
    const CTransformer t = Identity();
    CBasemapLine* line = MakeLine({{10, 10}, {11, 10}, {12, 11}, {13, 10}, {15, 10}, {16, 12}});
    POINT buffer[16];
    // Draw: a point is kept when it moves more than 1 pixel from the last one kept.
    ASSERT_EQ(line->Draw(nullptr, &t, buffer, 16, 0), 4u);
    const POINT drawn[4] = {{10, 10}, {12, 11}, {15, 10}, {16, 12}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(buffer[i].x, drawn[i].x) << i;
        EXPECT_EQ(buffer[i].y, drawn[i].y) << i;
    }
    // Bit 0 of the parameter: every vertex, nothing left out.
    EXPECT_EQ(line->Draw(nullptr, &t, buffer, 16, 1), 6u);
    // DrawClipped inside the view box: more than 3 pixels.
    uint32_t count = 0;
    const CBoundingBox view(0, 100, 0, 100);
    ASSERT_EQ(line->DrawClipped(nullptr, &t, buffer, 16, 0, 0, view, false, &count), 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer[1].x, 15);
    // The reuse flag draws the stored count from the buffer without a transformer.
    EXPECT_EQ(line->DrawClipped(nullptr, nullptr, buffer, 16, 0, 0, view, true, &count), 2u);
    delete line;

    // Vertices within one pixel of each other: only the first is written.
    CBasemapLine* tiny = MakeLine({{50, 50}, {50.4, 50.3}, {51, 51}});
    EXPECT_EQ(tiny->Draw(nullptr, &t, buffer, 16, 0), 1u);
    delete tiny;
    // One vertex: one device point and no line; a region of two vertices draws nothing.
    Surface s(100, 100, kGrey);
    CBasemapLine* single = MakeLine({{30, 30}});
    EXPECT_EQ(single->Draw(&s.dc, &t, buffer, 16, 0), 1u);
    EXPECT_EQ(s.dc.GetPixel(30, 30), kGrey);
    delete single;
}

TEST(Draw, ClippingNeverWritesPastTheBuffer)
{
    const CTransformer t = Identity();
    // A zig-zag of 12 vertices that leaves and re-enters the 100 x 100 view (and the clipping
    // margin around it) at every step.
    auto* zigzag = new CBasemapLine;
    zigzag->ReservePoints(12);
    for (int i = 0; i < 12; ++i)
        zigzag->AddPoint(i % 2 ? 250.0 : -150.0, 5.0 + i * 8.0);
    // With room to spare the clipped polyline has more points than the element.
    std::vector<POINT> large(256);
    const uint32_t full = zigzag->Draw(nullptr, &t, large.data(), 256, 0);
    EXPECT_GT(full, 12u);
    // Clipped to the view with a margin of half its size on each side.
    for (uint32_t i = 0; i < full; ++i)
    {
        EXPECT_GE(large[i].x, -50);
        EXPECT_LE(large[i].x, 150);
    }
    // Drawn into a buffer of max(largest element, 4) points, as the callers size it: every path
    // stops at the buffer's end (ASan reports any write beyond the vector).
    for (uint32_t capacity : {4u, 12u})
    {
        std::vector<POINT> minimal(capacity);
        Surface s(100, 100, kGrey);
        EXPECT_LE(zigzag->Draw(&s.dc, &t, minimal.data(), capacity, 0), capacity);
        uint32_t count = 0;
        EXPECT_LE(zigzag->DrawClipped(&s.dc, &t, minimal.data(), capacity, 0, 0, CBoundingBox(0, 100, 0, 100),
                                      false, &count),
                  capacity);
        EXPECT_LE(count, capacity);
    }
    // The same inside a multi-part line and a group.
    auto* parts = new CBasemapPolyline;
    parts->AddPart(zigzag);
    parts->AddPart(MakeLine({{-10, 50}, {110, 50}}));
    std::vector<POINT> minimal(12);
    EXPECT_LE(parts->Draw(nullptr, &t, minimal.data(), 12, 0), 12u);
    uint32_t counts[2] = {};
    EXPECT_LE(parts->DrawClipped(nullptr, &t, minimal.data(), 12, 0, 0, CBoundingBox(0, 100, 0, 100), false,
                                 counts),
              12u);
    CBasemapGroup group;
    group.AddChild(parts, true);
    EXPECT_LE(group.Draw(nullptr, &t, minimal.data(), 12, 0), 12u);
}

// Zoomed in on part of a drawing: what lies outside the view leaves no trace on its borders.
TEST(Draw, PartsOutsideTheViewAreNotDrawnAlongItsBorders)
{
    const CTransformer t = Identity();
    const CBoundingBox view(0, 100, 0, 100);
    auto countBlack = [](Surface& s)
    {
        int black = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                black += s.dc.GetPixel(x, y) == kBlack;
        return black;
    };
    // A closed frame 150 units outside the view on every side.
    std::unique_ptr<CBasemapLine> frame(
        MakeLine({{-150, -150}, {250, -150}, {250, 250}, {-150, 250}, {-150, -150}}));
    // A region whose outline lies outside the view: only its fill shows.
    CBasemapRegion region;
    region.ReservePoints(5);
    for (const auto& p :
         {std::pair{-150.0, -150.0}, {250.0, -150.0}, {250.0, 250.0}, {-150.0, 250.0}, {-150.0, -150.0}})
        region.AddPoint(p.first, p.second);
    // An open line that leaves the view through its top border and comes back: x 0-50 at y 20,
    // down x 50 to the border; then x 80 from the border to y 60. Nothing runs along the border.
    std::unique_ptr<CBasemapLine> detour(MakeLine({{-50, 20}, {50, 20}, {50, -50}, {80, -50}, {80, 60}}));
    std::vector<POINT> buffer(64);
    for (bool clipped : {false, true})
    {
        SCOPED_TRACE(clipped ? "DrawClipped" : "Draw");
        auto draw = [&](CBasemapElement& e, Surface& s)
        {
            uint32_t count = 0;
            if (clipped)
                e.DrawClipped(&s.dc, &t, buffer.data(), 64, 0, 0, view, false, &count);
            else
                e.Draw(&s.dc, &t, buffer.data(), 64, 0);
        };
        Surface a(100, 100, kGrey);
        draw(*frame, a);
        EXPECT_EQ(countBlack(a), 0) << "the frame is drawn in the view";
        Surface b(100, 100, kGrey);
        draw(region, b);
        EXPECT_EQ(countBlack(b), 0) << "the region's outline is drawn in the view";
        EXPECT_EQ(b.dc.GetPixel(0, 0), kRed);
        EXPECT_EQ(b.dc.GetPixel(99, 99), kRed);
        Surface c(100, 100, kGrey);
        draw(*detour, c);
        EXPECT_EQ(c.dc.GetPixel(25, 20), kBlack);
        EXPECT_EQ(c.dc.GetPixel(50, 10), kBlack);
        EXPECT_EQ(c.dc.GetPixel(80, 30), kBlack);
        EXPECT_EQ(c.dc.GetPixel(65, 0), kGrey) << "drawn along the top border";
    }
}

TEST(Draw, RectanglesAndTextCorners)
{
    const CTransformer t = Identity();
    CBasemapStyledEllipse rect;
    rect.SetKind(BM_KIND_STYLED_RECT);
    rect.SetCorners(CPoint2D(10, 10), CPoint2D(30, 20));
    POINT buffer[4];
    Surface s(100, 100, kGrey);
    EXPECT_EQ(rect.Draw(&s.dc, &t, buffer, 4, 0), 4u);
    EXPECT_EQ(s.dc.GetPixel(20, 15), kRed);
    EXPECT_EQ(s.dc.GetPixel(10, 15), kBlack);
    CBasemapEllipse unset; // kind 0: corners computed, nothing drawn
    unset.SetCorners(CPoint2D(50, 50), CPoint2D(70, 70));
    EXPECT_EQ(unset.Draw(&s.dc, &t, buffer, 4, 0), 4u);
    EXPECT_EQ(s.dc.GetPixel(60, 60), kGrey);

    CBasemapText text;
    text.SetTextBox(L"T", 10, 40, 30, 50);
    ASSERT_EQ(text.Draw(nullptr, &t, buffer, 4, 0), 4u);
    EXPECT_EQ(buffer[0].x, 10);
    EXPECT_EQ(buffer[0].y, 40);
    EXPECT_EQ(buffer[2].x, 30);
    EXPECT_EQ(buffer[2].y, 50);
    CBasemapText turned;
    turned.SetText(L"ab", CPoint2D(50, 50), 90.0, 10.0);
    ASSERT_EQ(turned.Draw(nullptr, &t, buffer, 4, 0), 4u);
    EXPECT_EQ(buffer[1].x, 50); // the rotated outline, not the box
    EXPECT_EQ(buffer[1].y, 64);
    CBasemapArc arc;
    EXPECT_EQ(arc.Draw(&s.dc, &t, buffer, 4, 0), 0u);
}

TEST(Draw, LayerPreviewSnapshot)
{
    bmtest::ServicesScope scope;
    scope.services.makeWaypoint = []
    {
        return new CFakeDriver(6,
                               [](uint32_t i) -> CBasemapElement*
                               {
                                   switch (i)
                                   {
                                   case 0:
                                   {
                                       auto* r = new CBasemapRegion;
                                       r->ReservePoints(4);
                                       r->AddPoint(0, 0);
                                       r->AddPoint(100, 0);
                                       r->AddPoint(100, 100);
                                       r->AddPoint(0, 100);
                                       return r;
                                   }
                                   case 1:
                                       return MakeLine({{0, 0}, {100, 100}});
                                   case 2:
                                       return MakeLine({{0, 100}, {50, 40}, {100, 100}});
                                   case 3:
                                   {
                                       auto* p = new CBasemapPoint;
                                       p->AddPoint(25, 75);
                                       return p;
                                   }
                                   case 4:
                                   {
                                       auto* text = new CBasemapText;
                                       text->SetTextBox(L"Roads", 55, 70, 95, 90);
                                       text->m_Anchor.m_Point.Set(75, 50);
                                       return text;
                                   }
                                   default:
                                   {
                                       auto* e = new CBasemapStyledEllipse;
                                       e->SetKind(BM_KIND_STYLED_ELLIPSE);
                                       e->SetCorners(CPoint2D(10, 10), CPoint2D(40, 30));
                                       return e;
                                   }
                                   }
                               });
    };
    CVectorLayer layer;
    layer.SetFullPath(L"\\preview.way");
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_TRUE(layer.BuildBlocks());
    Surface s(151, 151, kGrey);
    ASSERT_TRUE(layer.DrawPreview(&s.dc, 150));
    ASSERT_TRUE(SaveDCAsPng(s.dc.GetSafeHdc(), bmtest::SnapshotPath("basemap_preview.png").string().c_str()));
    // The square (0..100 with a 1% margin, north up) fills the preview: world x maps to
    // (x + 1) x 151 / 102 and world y to (101 - y) x 151 / 102, rounded.
    EXPECT_EQ(s.dc.GetPixel(0, 149), kWhite);   // cleared to white outside the square
    EXPECT_EQ(s.dc.GetPixel(1, 75), kBlack);    // the square's left side at x = 1
    EXPECT_EQ(s.dc.GetPixel(150, 75), kBlack);  // and its right side at x = 150
    EXPECT_EQ(s.dc.GetPixel(75, 76), kBlack);   // the diagonal from (1, 150) to (150, 1)
    EXPECT_EQ(s.dc.GetPixel(120, 120), kWhite); // inside, nothing drawn
    // The point at (25, 75) is the small preview diamond (size 2) around (38, 38).
    EXPECT_EQ(s.dc.GetPixel(38, 37), kBlack);
    // Not loaded: the square is cleared, false.
    CVectorLayer empty;
    Surface s2(151, 151, kGrey);
    EXPECT_FALSE(empty.DrawPreview(&s2.dc, 150));
    EXPECT_EQ(s2.dc.GetPixel(75, 75), kWhite);
}

TEST(Draw, DrawIntoTextsLeadersAndDeletedSlots)
{
    bmtest::ServicesScope scope;
    scope.services.makeWaypoint = []
    {
        return new CFakeDriver(4,
                               [](uint32_t i) -> CBasemapElement*
                               {
                                   if (i == 0)
                                   {
                                       // 3 pixels high: not written, but its leader is drawn.
                                       auto* text = new CBasemapText;
                                       text->SetTextBox(L"tiny", 10, 10, 40, 13);
                                       text->m_Anchor.m_Point.Set(10, 60);
                                       return text;
                                   }
                                   if (i == 1)
                                       return MakeLine({{0, 80}, {100, 80}});
                                   if (i == 2)
                                       return MakeLine({{0, 90}, {100, 90}});
                                   auto* big = new CBasemapText;
                                   big->SetTextBox(L"BIG", 50, 20, 95, 40);
                                   return big;
                               });
    };
    CVectorLayer layer;
    layer.SetFullPath(L"\\into.way");
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    // An edit deleted element 2: the elements before and after it are drawn.
    CBasemapElement* deleted = layer.GetElement(2);
    layer.m_Elements.ClearAt(2);
    Surface s(100, 100, kWhite);
    // North up, as on the map: world (x, y) shows at device (x, 100 - y).
    const CTransformer t(CRect(0, 0, 100, 100), 0, 100, 0, 100, 1.0, true, true);
    ASSERT_TRUE(layer.DrawInto(&s.dc, t));
    SaveDCAsPng(s.dc.GetSafeHdc(), bmtest::SnapshotPath("basemap_draw_into.png").string().c_str());
    EXPECT_EQ(s.dc.GetPixel(50, 20), kWhite); // the deleted line (world y 80)
    EXPECT_EQ(s.dc.GetPixel(50, 10), kBlack); // the line after it (world y 90)
    // The leader runs from corner 3, world (10, 13), to the anchor, world (10, 60).
    EXPECT_EQ(s.dc.GetPixel(10, 60), kBlack);
    // No text in the tiny box (device y 87 to 90); the big one (device y 60 to 80) is written.
    bool tinyInk = false;
    for (int x = 11; x < 40; ++x)
        for (int y = 87; y <= 90; ++y)
            tinyInk |= s.dc.GetPixel(x, y) != kWhite;
    EXPECT_FALSE(tinyInk);
    bool bigInk = false;
    for (int x = 50; x < 95; ++x)
        for (int y = 60; y < 80; ++y)
            bigInk |= s.dc.GetPixel(x, y) != kWhite;
    EXPECT_TRUE(bigInk);
    layer.m_Elements.SetAt(2, deleted);
    CVectorLayer unloaded;
    EXPECT_FALSE(unloaded.DrawInto(&s.dc, t));
    EXPECT_FALSE(layer.DrawInto(nullptr, t));
}

namespace
{
// Three solid 8 x 8 icons (blue, green, red) as the application's symbol icons.
class IconServices : public bmtest::CTestBasemapServices
{
public:
    IconServices()
    {
        const COLORREF colours[3] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0)};
        for (int i = 0; i < 3; ++i)
        {
            unsigned char mask[8 * 2] = {}; // all 0: every pixel drawn
            std::vector<DWORD> pixels(64, (GetRValue(colours[i]) << 16) | (GetGValue(colours[i]) << 8) |
                                              GetBValue(colours[i]));
            HBITMAP hMask = CreateBitmap(8, 8, 1, 1, mask);
            HBITMAP hColour = CreateBitmap(8, 8, 1, 32, pixels.data());
            ICONINFO ii{TRUE, 0, 0, hMask, hColour};
            icons[i] = CreateIconIndirect(&ii);
            DeleteObject(hMask);
            DeleteObject(hColour);
        }
    }
    ~IconServices() override
    {
        for (HICON icon : icons)
            DestroyIcon(icon);
    }
    int GetSymbolIconCount() override { return 3; }
    HICON GetSymbolIcon(int i) override { return i >= 0 && i < 3 ? icons[i] : nullptr; }
    CUdfDisplayOptions& GetUdfDisplayOptions() override { return options; }
    HICON icons[3] = {};
    CUdfDisplayOptions options;
};
} // namespace

TEST(Draw, IconSymbolsWhenTheOptionIsOn)
{
    IconServices services;
    SetBasemapServices(&services);
    services.options.m_bIconSymbols = true;
    const CTransformer t = Identity(60);
    POINT buffer[4];
    // Size 0 and code 2: the third icon, its top-left corner 15 pixels up and left of the point.
    Surface s(60, 60, kGrey);
    CBasemapStyledPoint iconPoint;
    iconPoint.AddPoint(30, 30);
    iconPoint.SetSymbolSize(0);
    iconPoint.SetSymbolCode(2);
    EXPECT_EQ(iconPoint.Draw(&s.dc, &t, buffer, 4, 0), 1u);
    EXPECT_EQ(s.dc.GetPixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(22, 22), RGB(255, 0, 0));
    EXPECT_EQ(s.dc.GetPixel(30, 30), kGrey);
    // A styled point of size 6 still draws its shape; a code beyond the icons too.
    Surface s2(60, 60, kGrey);
    CBasemapStyledPoint shape;
    shape.AddPoint(30, 30);
    shape.Draw(&s2.dc, &t, buffer, 4, 0);
    EXPECT_EQ(s2.dc.GetPixel(30, 30), kRed);
    EXPECT_EQ(s2.dc.GetPixel(15, 15), kGrey);
    CBasemapStyledPoint beyond;
    beyond.AddPoint(30, 30);
    beyond.SetSymbolSize(0);
    beyond.SetSymbolCode(3);
    Surface s3(60, 60, kGrey);
    beyond.Draw(&s3.dc, &t, buffer, 4, 0);
    EXPECT_EQ(s3.dc.GetPixel(15, 15), kGrey);
    // With the option off, size 0 code 2 is the square shape (an empty one at size 0).
    services.options.m_bIconSymbols = false;
    Surface s4(60, 60, kGrey);
    iconPoint.Draw(&s4.dc, &t, buffer, 4, 0);
    EXPECT_EQ(s4.dc.GetPixel(15, 15), kGrey);
    SetBasemapServices(&TestBasemapDefaults());
}
