// The style rules of one element drawn with its layer (overrides, fill, the white or black outline
// by fill brightness, themed and unthemed shapefile layers), tiny elements, zoom limits, texts with
// their leaders, labels, the selection's halo and info box, a snapshot of a basemap with labels and
// a selection, and lines drawn here against gdal_rasterize of the same shapefile.
#include "BasemapObjectUtil.h"

#include "basemap/CBasemapAttrTable.h"

#include <fstream>
#include <sstream>

using namespace bmtest;

namespace
{
// Label values "L<number>" for every record.
class CLabelTable : public CBasemapAttrTable
{
public:
    // Accepts any field name, so labels work without a real attribute file behind the layer.
    bool SetUpFields(const CString&) override { return true; }
    // Records count from 1, so 0 is refused, although it is still stored as the current record.
    bool LoadRecord(uint32_t record) override
    {
        m_nCurrentRecord = static_cast<int32_t>(record);
        return record > 0;
    }
    bool ReadLabelValue(CString& out, uint32_t record, const CString&) override
    {
        // Record 3 gives "L3" followed by three blanks.
        out.Format(L"L%u   ", record);
        return true;
    }
    bool FormatValue(CString& out, uint32_t record, const CString& field) override
    {
        return ReadLabelValue(out, record, field);
    }
};

// Makes a square as a closed ring, with the first corner repeated at the end. The colours and the
// fill flag take effect for the styled kind alone; a plain region has no style of its own here and
// they are ignored. The caller receives a new object and has to delete it or hand it to an owner.
CBasemapElement* Square(double x0, double y0, double x1, double y1, bool styled, COLORREF pen, COLORREF fill,
                        bool filled)
{
    CBasemapElement* r = styled ? static_cast<CBasemapElement*>(new CBasemapStyledRegion)
                                : static_cast<CBasemapElement*>(new CBasemapRegion);
    // Four corners and the closing point, which is also the count of 5 that the drawing call
    // returns later.
    r->ReservePoints(5);
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
        r->AddPoint(x, y);
    if (styled)
    {
        r->SetColor(pen);
        r->SetFillColor(fill);
        r->SetFilled(filled);
        r->SetLineWidth(1);
        r->SetLineStyle(PS_SOLID);
    }
    return r;
}

// An off-screen white surface whose pixels can be read back. The bitmap is made compatible with
// the window and not with the memory DC, because a new memory DC holds a one-bit bitmap and would
// give a monochrome one.
struct Canvas
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    int w, h;
    Canvas(CWnd& window, int width, int height) : w(width), h(height)
    {
        CClientDC client(&window);
        dc.CreateCompatibleDC(&client);
        bitmap.CreateCompatibleBitmap(&client, w, h);
        old = dc.SelectObject(&bitmap);
        // A new bitmap has undefined contents, and the tests treat white as untouched paper.
        dc.PatBlt(0, 0, w, h, WHITENESS);
        dc.SetBkColor(RGB(255, 255, 255));
    }
    // Members are destroyed in reverse order, the bitmap before the DC. GDI does not delete a
    // bitmap that is still selected, so the old one has to go back first.
    ~Canvas() { dc.SelectObject(old); }
    // Pixels come as 0x00RRGGBB, while COLORREF keeps red in the low byte, so the channels are
    // swapped: 0x00FF0000 becomes RGB(255, 0, 0). Each call copies the whole bitmap, and x and y
    // must lie inside it because nothing checks them.
    COLORREF At(int x, int y)
    {
        const auto p = PixelsOf(bitmap, w, h);
        const DWORD v = p[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    }
};

struct StyleFixture : ::testing::Test
{
    ServicesScope services;
    HostScope hostScope;
    // A reference into hostScope, so it has to be declared after it.
    CTestBasemapHost& host = hostScope.host;
    CBasemap basemap;
    std::unique_ptr<CWnd> window = MakeMapWindow(100, 100);
    // World 0 to 100 on a canvas of 100 pixels makes one unit about one pixel, so sizes in the
    // tests can be read as pixels. World y grows upwards and device y downwards.
    void SetUp() override { host.transformer = CTransformer(CRect(0, 0, 100, 100), 0.0, 100.0, 0.0, 100.0); }
};
} // namespace

TEST_F(StyleFixture, AreaAndLineStyleRules)
{
    CVectorLayer layer;
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 200, 0), blue = RGB(0, 0, 255);
    // The four flags choose the rule, and the two last colours are what must be found on the left
    // side and in the middle of the square.
    struct Case
    {
        const char* name;
        bool allowFill, colorOverride, themed, styleSelected;
        COLORREF layerColour;
        COLORREF border, inside;
    };
    // The square has its own red pen and green fill in each row. The two override rows have
    // channel sums of 270 for the dark colour and 220 for the bright one, so a plain sum or mean
    // of the channels would not give these outlines. In the themed row neither the ban on filling
    // nor the colour override counts: the green stays, with a black outline.
    const Case cases[] = {
        {"own pen and fill", true, false, false, false, blue, red, green},
        {"override, dark fill: white outline", true, true, false, false, RGB(100, 50, 120), RGB(255, 255, 255),
         RGB(100, 50, 120)},
        {"override, bright fill: black outline", true, true, false, false, RGB(200, 10, 10), RGB(0, 0, 0),
         RGB(200, 10, 10)},
        {"no fill allowed: hollow", false, false, false, false, blue, red, RGB(255, 255, 255)},
        {"themed: own fill, outline by its brightness", false, true, true, false, blue, RGB(0, 0, 0), green},
        {"unthemed shapefile: the layer's pen", true, false, false, true, blue, blue, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        layer.SetAllowFill(c.allowFill);
        layer.SetColorOverride(c.colorOverride);
        layer.SetColor(c.layerColour);
        layer.SetLineWidth(1);
        Canvas canvas(*window, 100, 100);
        CPen layerPen(PS_SOLID, 1, c.layerColour);
        CBrush* nullBrush = static_cast<CBrush*>(CGdiObject::FromHandle(::GetStockObject(NULL_BRUSH)));
        // The flag tells the drawing call that the DC already carries the layer's pen and brush,
        // so the test has to select them itself before passing true.
        if (c.styleSelected)
        {
            canvas.dc.SelectObject(&layerPen);
            canvas.dc.SelectObject(nullBrush);
        }
        CBasemapElement* e = Square(20, 20, 80, 80, true, red, green, true);
        // The call gets this buffer together with its capacity of 64, far more than the five
        // points of the square.
        std::vector<POINT> points(64);
        const int n = basemap.DrawLayerElement(&canvas.dc, host.transformer, &layer, e, points.data(), 64, nullBrush,
                                               &layerPen, c.styleSelected, c.themed, 1.0);
        EXPECT_EQ(n, 5);
        // The middle of the left side, away from the corners. The centre of the square falls on
        // the centre of the canvas, so 50, 50 serves there as a device position directly.
        const CPoint edge = host.transformer.WorldToDevice(20, 50);
        EXPECT_EQ(canvas.At(edge.x, edge.y), c.border);
        EXPECT_EQ(canvas.At(50, 50), c.inside);
        // The element was never given to the layer, so the test frees it.
        delete e;
    }
    // A styled line: its own colour, or the layer's with the override.
    for (const bool colorOverride : {false, true})
    {
        layer.SetColorOverride(colorOverride);
        layer.SetColor(blue);
        Canvas canvas(*window, 100, 100);
        auto* line = new CBasemapStyledLine;
        line->ReservePoints(2);
        line->AddPoint(10, 50);
        line->AddPoint(90, 50);
        line->SetColor(red);
        line->SetLineWidth(1);
        std::vector<POINT> points(16);
        CPen layerPen(PS_SOLID, 1, blue);
        // No brush is passed, and the flag says that nothing is selected yet, so the colour found
        // must come from the element or from the override.
        basemap.DrawLayerElement(&canvas.dc, host.transformer, &layer, line, points.data(), 16, nullptr, &layerPen,
                                 false, false, 1.0);
        const CPoint mid = host.transformer.WorldToDevice(50, 50);
        EXPECT_EQ(canvas.At(mid.x, mid.y), colorOverride ? blue : red);
        delete line;
    }
}

// Whole passes: tiny elements as one pixel, zoom limits, texts below 3 pixels keep their leader,
// labels beside their element.
TEST_F(StyleFixture, PassRulesTinyZoomTextsAndLabels)
{
    // The function gets a record index from 0, while element numbers start at 1. Each index makes
    // one subject of the test: the tiny square, the text and the line.
    CVectorLayer* layer = AddFakeLayer(basemap, services, 3,
                                       [](uint32_t i) -> CBasemapElement*
                                       {
                                           // A side of 0.4 units covers 0.4 pixel in this view,
                                           // too little for an outline.
                                           if (i == 0)
                                               return Square(10, 10, 10.4, 10.4, true, RGB(0, 0, 255), 0, false);
                                           if (i == 1)
                                           {
                                               auto* t = new CBasemapText;
                                               t->SetText(L"tiny", CPoint2D(60, 60), 30.0, 1.0);
                                               // The anchor lies far up and right of the text, so
                                               // the leader is long enough to be found although the
                                               // text itself is not drawn.
                                               t->m_Anchor = CBasemapVertex(90, 90);
                                               t->SetTextColor(RGB(0, 128, 0));
                                               return t;
                                           }
                                           return MakeLine({{20, 40}, {50, 40}});
                                       });
    layer->SetColor(RGB(200, 0, 0));
    layer->SetLineWidth(1);
    // The layer holds its table through a plain pointer, so the old one is freed before the
    // replacement goes in.
    delete layer->m_AttrTable;
    layer->m_AttrTable = new CLabelTable;
    layer->SetShowLabel(true);
    // With size 6 the label starts 6 / 2 + 2 = 5 pixels right of the point, which is where the
    // search below begins.
    layer->SetSymbolSize(6);
    {
        Canvas canvas(*window, basemap.GetScreenWidth() ? basemap.GetScreenWidth() : 100, 100);
        basemap.DrawPass(&canvas.dc, 100, 100, basemap.CurrentView(window.get()), false);
        // The tiny square: one pixel at its extents' maximum corner, in its own colour.
        const CPoint tiny = host.transformer.WorldToDevice(10.4, 10.4);
        EXPECT_EQ(canvas.At(tiny.x, tiny.y), RGB(0, 0, 255));
        // Two pixels left and two down the paper is still white, so the mark has not spread.
        EXPECT_EQ(canvas.At(tiny.x - 2, tiny.y + 2), RGB(255, 255, 255));
        // The leader of the text too small to draw, from its fourth corner to the anchor.
        const CPoint anchor = host.transformer.WorldToDevice(88, 88);
        EXPECT_EQ(canvas.At(anchor.x, anchor.y), RGB(0, 128, 0));
        // The label of the line: right of its first point by SYMBOL_SIZE / 2 + 2.
        const CPoint first = host.transformer.WorldToDevice(20, 40);
        bool labelInk = false;
        for (int x = first.x + 5; x < first.x + 20; ++x)
            for (int y = first.y; y < first.y + 12; ++y)
                labelInk = labelInk || canvas.At(x, y) == RGB(200, 0, 0);
        EXPECT_TRUE(labelInk);
    }
    // A view wider than MAXZOOM hides the layer.
    layer->SetUseMaxZoom(true);
    // The view is 100 units wide, twice this limit. The pixel checked below is the middle of the
    // line, where ink would show if the layer were still drawn.
    layer->SetMaxZoom(50.0);
    {
        Canvas canvas(*window, 100, 100);
        basemap.DrawPass(&canvas.dc, 100, 100, basemap.CurrentView(window.get()), false);
        const CPoint on = host.transformer.WorldToDevice(35, 40);
        EXPECT_EQ(canvas.At(on.x, on.y), RGB(255, 255, 255));
    }
}

// The selection's halo, its vertex markers and the info box kept inside the client area; saved
// as a snapshot of a basemap with labels and a selection.
TEST_F(StyleFixture, SelectionHaloInfoBoxAndSnapshot)
{
    auto big = MakeMapWindow(240, 200);
    // The host's rectangle and transformer must describe the same area as the new window, here one
    // unit to a pixel, because picking and drawing both use them.
    host.rect = CRect(0, 0, 240, 200);
    host.transformer = CTransformer(host.rect, 0.0, 240.0, 0.0, 200.0);
    CVectorLayer* layer = AddFakeLayer(basemap, services, 4,
                                       [](uint32_t i) -> CBasemapElement*
                                       {
                                           if (i == 0)
                                               return Square(20, 20, 100, 90, true, RGB(0, 0, 160),
                                                             RGB(180, 220, 255), true);
                                           if (i == 1)
                                               return MakeLine({{120, 30}, {160, 80}, {220, 60}});
                                           if (i == 2)
                                               return MakeLine({{30, 150}, {200, 190}});
                                           return MakeLine({{130, 120}, {210, 150}});
                                       });
    layer->SetColor(RGB(0, 90, 0));
    layer->SetAllowFill(true);
    delete layer->m_AttrTable;
    layer->m_AttrTable = new CLabelTable;
    layer->SetShowLabel(true);
    // The info box needs this flag, and the layer is then made active because the pick works on
    // the active layer.
    layer->m_ShowPopup = true;
    basemap.SetActiveLayer(layer, false);
    host.mapMode = 1;
    basemap.RefreshLayerState();
    // The picture is drawn on another thread. The target comes first, then the start, then the
    // request, and the wait ends when one drawing has been completed.
    basemap.SetDrawTarget(big.get(), true);
    ASSERT_TRUE(basemap.RestartDrawing(big.get()));
    basemap.RequestDraw();
    ASSERT_TRUE(host.WaitCompletions(1));
    // A tap near the top of the line 3 (its device y is close to the client's top).
    const CPoint tap = host.transformer.WorldToDevice(200, 190);
    basemap.PickAt(tap.x, tap.y, host.transformer);
    ASSERT_NE(basemap.m_SelElement, nullptr);
    EXPECT_EQ(basemap.m_SelElement->GetNumber(), 3u);
    // The thread is stopped before the picture is copied, so it cannot draw into the bitmap
    // meanwhile.
    basemap.StopDrawThread();
    CClientDC dc(big.get());
    dc.BitBlt(0, 0, 240, 200, nullptr, 0, 0, WHITENESS);
    // Combining with white by AND leaves the picture's colours as they are, so the window shows
    // exactly the picture over clean paper.
    dc.BitBlt(0, 0, 240, 200, basemap.GetPicture(), 0, 0, SRCAND);
    // Cleared first, so that true afterwards can come from this drawing and nothing earlier.
    basemap.m_InfoBoxShown = false;
    basemap.DrawSelection(&dc, host.transformer, host.rect);
    EXPECT_TRUE(basemap.m_InfoBoxShown);
    const CRect box = basemap.m_InfoBoxRect;
    EXPECT_GE(box.top, 0) << "moved down inside the client area";
    EXPECT_LE(box.right, 240);
    // Drawing the box uses up the pick: the point goes back to -1, -1, and the second drawing
    // further down therefore shows no box.
    EXPECT_EQ(basemap.m_LastPick, CPoint(-1, -1));
    // The halo: the selection colour beside the thin white line on the middle of the element.
    const CPoint mid = host.transformer.WorldToDevice(115, 170);
    bool halo = false;
    // The white line covers the centre, so the red is looked for up to four pixels above and below
    // it.
    for (int dy = -4; dy <= 4; ++dy)
        halo = halo || CTestDriver::GetPixel(big.get(), CPoint(mid.x, mid.y + dy)) == RGB(255, 0, 0);
    EXPECT_TRUE(halo);
    CTestDriver::SaveSnapshot(big.get(), SnapshotPath("basemap_labels_selection.png").string().c_str());
    // The box is drawn once per pick.
    basemap.m_InfoBoxShown = false;
    basemap.DrawSelection(&dc, host.transformer, host.rect);
    EXPECT_FALSE(basemap.m_InfoBoxShown);
    // In the Logged Data mode the selection is drawn only while it is forced (Record Info).
    host.mapMode = 4;
    // Not forced comes first and must leave no red, then forced must bring the halo back.
    for (const bool forced : {false, true})
    {
        basemap.SetForceFeatureLabels(forced);
        // The window keeps what was drawn before, so without wiping it the earlier halo would be
        // found again.
        dc.BitBlt(0, 0, 240, 200, nullptr, 0, 0, WHITENESS);
        basemap.DrawSelection(&dc, host.transformer, host.rect);
        halo = false;
        for (int dy = -4; dy <= 4; ++dy)
            halo = halo || CTestDriver::GetPixel(big.get(), CPoint(mid.x, mid.y + dy)) == RGB(255, 0, 0);
        EXPECT_EQ(halo, forced);
    }
    // The forced state belongs to the basemap and is put back as it was expected to be outside the
    // loop.
    basemap.SetForceFeatureLabels(false);
}

// Lines drawn here and by gdal_rasterize into the same W x H raster of the same extent: every
// pixel of either lies within one pixel of a pixel of the other.
TEST_F(StyleFixture, LinesAgainstGdalRasterize)
{
    if (!HaveGdal() || !HaveTool("gdal_rasterize --version"))
        GTEST_SKIP() << "GDAL's tools are not installed";
    const std::wstring folder = Folder("rasterize");
    const std::wstring shp = folder + L"lines.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_edit.geojson"));
    // The extent from -4 to 124 is 128 units, the same as the raster, so both programs draw one
    // unit to one pixel.
    const int W = 128, H = 128;
    const double x0 = -4, x1 = 124, y0 = -4, y1 = 124;
    const fs::path tif = Host(folder) / "r.tif", asc = Host(folder) / "r.asc";
    std::ostringstream cmd;
    // The raster starts at 255 and lines are burned as 0, which gives the dark test for their
    // side. The extent is passed here as both minimums and then both maximums, while the
    // transformer below takes the x pair first.
    cmd << "gdal_rasterize -burn 0 -init 255 -ot Byte -ts " << W << " " << H << " -te " << x0 << " " << y0 << " "
        << x1 << " " << y1 << " " << Quote(Host(shp)) << " " << Quote(tif);
    int status = -1;
    bmtest::Run(cmd.str(), &status);
    ASSERT_EQ(status, 0);
    // A text grid can be read with plain stream input, without a raster library.
    bmtest::Run("gdal_translate -of AAIGrid " + Quote(tif) + " " + Quote(asc), &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(asc);
    std::string word;
    std::vector<int> theirs;
    int header = 0;
    while (in >> word)
    {
        // The header is made of name and value pairs, at most six, so twelve words. The last pair
        // may be absent, so the first letter decides and not the count alone; for a name, the
        // value after it is read and thrown away.
        if (header < 12 && std::isalpha(static_cast<unsigned char>(word[0])))
        {
            in >> word;
            header += 2;
            continue;
        }
        theirs.push_back(std::stoi(word));
    }
    // 128 * 128 = 16384 cells. The loops below index this list without further checks.
    ASSERT_EQ(theirs.size(), static_cast<size_t>(W * H));

    basemap.m_AutoPreview = false;
    CVectorLayer* layer = basemap.NewLayer();
    layer->SetFullPath(shp.c_str());
    layer->SetShown(true);
    layer->SetColor(0);
    layer->SetLineWidth(1);
    basemap.LoadLayers(layer);
    basemap.RefreshLayerState();
    auto win = MakeMapWindow(W, H);
    host.rect = CRect(0, 0, W, H);
    host.transformer = CTransformer(host.rect, x0, x1, y0, y1);
    Canvas canvas(*win, W, H);
    basemap.DrawPass(&canvas.dc, W, H, basemap.CurrentView(win.get()), false);
    const auto ours = PixelsOf(canvas.bitmap, W, H);
    // Positions outside the raster count as not dark, so neighbours of border pixels need no
    // special case.
    auto dark = [&](const std::vector<bool>& v, int x, int y)
    { return x >= 0 && y >= 0 && x < W && y < H && v[static_cast<size_t>(y * W + x)]; };
    std::vector<bool> a(W * H), b(W * H);
    size_t inkA = 0, inkB = 0;
    for (int i = 0; i < W * H; ++i)
    {
        // The mask drops the top byte, which carries no colour in these pixels.
        a[static_cast<size_t>(i)] = (ours[static_cast<size_t>(i)] & 0xFFFFFF) != 0xFFFFFF;
        b[static_cast<size_t>(i)] = theirs[static_cast<size_t>(i)] == 0;
        inkA += a[static_cast<size_t>(i)];
        inkB += b[static_cast<size_t>(i)];
    }
    // Two blank rasters would agree perfectly, so both must hold some ink before the comparison
    // means anything.
    EXPECT_GT(inkA, 50u);
    EXPECT_GT(inkB, 50u);
    // Looks at the pixel and its eight neighbours, since two line algorithms may round the same
    // slope to adjacent pixels.
    auto near = [&](const std::vector<bool>& other, int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dark(other, x + dx, y + dy))
                    return true;
        return false;
    };
    int strayA = 0, strayB = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            // Counting both ways matters: the first count finds ink that should not be there, the
            // second finds lines that were left out. A true condition adds 1.
            strayA += dark(a, x, y) && !near(b, x, y);
            strayB += dark(b, x, y) && !near(a, x, y);
        }
    EXPECT_EQ(strayA, 0);
    EXPECT_EQ(strayB, 0);
}
