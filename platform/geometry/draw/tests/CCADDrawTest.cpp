// Elements drawn into a memory DC and compared pixel by pixel with hand-worked expectations, and a
// sample drawing saved as PNG for a person to look at.
#include "TestPaths.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADIconSymbol.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADRect.h"
#include "geometry/draw/CCADStack.h"
#include "geometry/draw/CCADText.h"
#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A white 32-bit picture of the given size in a memory DC.
class Picture
{
public:
    Picture(int w, int h) : m_nWidth(w), m_nHeight(h)
    {
        m_DC.CreateCompatibleDC(nullptr);
        m_Bitmap.CreateBitmap(w, h, 1, 32, nullptr);
        m_pOld = m_DC.SelectObject(&m_Bitmap);
        m_DC.FillSolidRect(0, 0, w, h, kWhite);
    }
    ~Picture()
    {
        if (m_pOld)
            m_DC.SelectObject(m_pOld);
    }
    CDC* DC() { return &m_DC; }
    COLORREF At(int x, int y) const { return m_DC.GetPixel(x, y) & 0xFFFFFF; }
    // Number of pixels in the rectangle (right and bottom exclusive) that are not white.
    int Inked(int l, int t, int r, int b) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += At(x, y) != kWhite;
        return n;
    }
    int Count(COLORREF c, int l, int t, int r, int b) const
    {
        int n = 0;
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                n += At(x, y) == c;
        return n;
    }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    CDC m_DC;
    CBitmap m_Bitmap;
    CBitmap* m_pOld = nullptr;
    int m_nWidth, m_nHeight;
};

// One world unit per pixel with y up: world (x, y) is pixel (x, 40 - y).
CTransformer UnitView()
{
    CTransformer t(true);
    EXPECT_TRUE(t.Reset(CRect(0, 0, 40, 40), 0, 40, 0, 40));
    return t;
}

std::string SnapshotDir()
{
#ifdef ORVA_SNAPSHOT_DIR
    return ORVA_SNAPSHOT_DIR;
#else
    return "snapshots";
#endif
}

class ScaleGuard
{
public:
    explicit ScaleGuard(int scale) { CCADElement::m_nScaleBy = scale; }
    ~ScaleGuard() { CCADElement::m_nScaleBy = 1; }
};
} // namespace

TEST(CCADDraw, PolylineCoversItsPixelsAndNoOthers)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADPolyline line;
    line.AddPoint(5, 30);  // pixel (5, 10)
    line.AddPoint(25, 30); // pixel (25, 10)
    line.SetFgColor(kRed);
    line.Draw(t, pic.DC());
    for (int x = 5; x < 25; ++x)
        EXPECT_EQ(pic.At(x, 10), kRed) << x;
    EXPECT_EQ(pic.At(4, 10), kWhite);
    // A one-pixel line is one row; the last point is not drawn, as with any polyline.
    EXPECT_EQ(pic.Inked(0, 0, 40, 40), 20);
    EXPECT_EQ(pic.At(25, 10), kWhite);
}

TEST(CCADDraw, FarPointsAreClippedBeforeTheyReachTheDevice)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADPolyline line;
    line.AddPoint(-1e9, 20); // far to the left and right of the view, on pixel row 20
    line.AddPoint(1e9, 20);
    line.SetFgColor(kBlue);
    line.Draw(t, pic.DC());
    EXPECT_EQ(pic.Count(kBlue, 0, 20, 40, 21), 40);
    EXPECT_EQ(pic.Inked(0, 0, 40, 40), 40);

    // A filled rectangle reaching far beyond the window on every side fills it all; its outline
    // lies outside.
    Picture all(40, 40);
    CCADRect huge(-1e9, -1e9, 2e9, 2e9);
    huge.SetFgColor(kBlack);
    huge.SetBgColor(kGreen);
    huge.SetTransparent(false);
    huge.Draw(t, all.DC());
    EXPECT_EQ(all.Count(kGreen, 0, 0, 40, 40), 40 * 40);
}

TEST(CCADDraw, FilledRectangleOutlineAndInside)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADRect rect(5, 5, 10, 10); // world (5, 5)..(15, 15): pixels x 5..15, y 25..35, both ends drawn
    rect.SetFgColor(kBlue);
    rect.SetBgColor(kGreen);
    rect.SetTransparent(false);
    rect.Draw(t, pic.DC());
    for (int i = 5; i <= 15; ++i)
    {
        EXPECT_EQ(pic.At(i, 25), kBlue) << i;      // top edge
        EXPECT_EQ(pic.At(i, 35), kBlue) << i;      // bottom edge
        EXPECT_EQ(pic.At(5, 20 + i), kBlue) << i;  // left edge
        EXPECT_EQ(pic.At(15, 20 + i), kBlue) << i; // right edge
    }
    EXPECT_EQ(pic.Count(kGreen, 6, 26, 15, 35), 9 * 9);
    EXPECT_EQ(pic.Inked(0, 0, 40, 40), 11 * 11);
}

TEST(CCADDraw, PenScaleWidensTheLines)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    ScaleGuard scale(3);
    CCADPolyline line;
    line.AddPoint(10, 20); // pixel row 20
    line.AddPoint(30, 20);
    line.SetFgColor(kBlack);
    line.Draw(t, pic.DC());
    // A 3-pixel pen covers rows 19..21 in the middle of the line.
    EXPECT_EQ(pic.At(20, 18), kWhite);
    EXPECT_EQ(pic.At(20, 19), kBlack);
    EXPECT_EQ(pic.At(20, 20), kBlack);
    EXPECT_EQ(pic.At(20, 21), kBlack);
    EXPECT_EQ(pic.At(20, 22), kWhite);
}

TEST(CCADDraw, CircleAndPointSymbolSitOnTheirCentres)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADCircle circle(20, 20, 10); // centre pixel (20, 20), radius 10 pixels
    circle.SetFgColor(kRed);
    circle.Draw(t, pic.DC());
    // The outline passes through the four extreme pixels; the transparent inside stays white.
    EXPECT_EQ(pic.At(20, 10), kRed);
    EXPECT_EQ(pic.At(20, 30), kRed);
    EXPECT_EQ(pic.At(10, 20), kRed);
    EXPECT_EQ(pic.At(30, 20), kRed);
    EXPECT_EQ(pic.At(20, 20), kWhite);
    EXPECT_EQ(pic.At(20, 9), kWhite);
    EXPECT_EQ(pic.At(31, 20), kWhite);
    EXPECT_EQ(pic.Inked(0, 0, 40, 9) + pic.Inked(0, 32, 40, 40) + pic.Inked(0, 0, 9, 40) +
                  pic.Inked(32, 0, 40, 40),
              0);

    CCADPoint point(20, 20); // a 7-pixel symbol over pixels 17..23, filled green
    point.SetFgColor(kBlack);
    point.SetBgColor(kGreen);
    point.SetTransparent(false);
    point.Draw(t, pic.DC());
    EXPECT_EQ(pic.At(20, 20), kGreen);
    EXPECT_EQ(pic.At(20, 17), kBlack);
    EXPECT_EQ(pic.At(23, 20), kBlack);
    EXPECT_EQ(pic.Inked(16, 16, 25, 25) - pic.Inked(17, 17, 24, 24), 0); // nothing outside 17..23
}

TEST(CCADDraw, LayerDrawsInIdOrderAndAsksTheCallback)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADLayer layer;
    auto* under = new CCADRect(0, 0, 20, 20);
    under->SetFgColor(kGreen);
    under->SetBgColor(kGreen);
    under->SetTransparent(false);
    auto* over = new CCADRect(10, 10, 20, 20);
    over->SetFgColor(kRed);
    over->SetBgColor(kRed);
    over->SetTransparent(false);
    layer.Add(2, over);
    layer.Add(1, under);
    layer.Draw(t, pic.DC());
    EXPECT_EQ(pic.At(15, 25), kRed); // the overlap: id 2 lies on top
    EXPECT_EQ(pic.At(5, 35), kGreen);
    EXPECT_EQ(pic.At(25, 15), kRed);

    // The callback can leave elements out.
    Picture pic2(40, 40);
    layer.Draw(t, pic2.DC(), [](CCADElement* e, CDC*, void*) { return e->GetFgColor() != kRed; });
    EXPECT_EQ(pic2.At(15, 25), kGreen);
    EXPECT_EQ(pic2.At(25, 15), kWhite);

    // A hidden layer draws nothing, but its selection is still marked.
    Picture pic3(40, 40);
    layer.SetVisible(false);
    layer.Draw(pic3.DC(), t);
    EXPECT_EQ(pic3.Inked(0, 0, 40, 40), 0);
}

TEST(CCADDraw, NoteLeftOfTheWindowStillShowsItsText)
{
    // The note's position lies 30 pixels left of the window; its text reaches into it.
    Picture pic(80, 40);
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 80, 40), 0, 80, 0, 40));
    CCADLayer layer;
    auto* note = new CCADText(L"MMMMMMMMMM", CPoint2D(-30, 30), 12.0);
    note->SetFgColor(kBlack);
    layer.Add(0, note);
    layer.Draw(t, pic.DC());
    EXPECT_GT(pic.Inked(0, 10, 40, 24), 10);
}

TEST(CCADDraw, SelectionFrameWithCornerHandles)
{
    Picture pic(60, 60);
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 60, 60), 0, 60, 0, 60));
    CCADLayer layer;
    // World (20, 20)..(40, 40) is pixels 20..40 both ways; the frame lies 4 pixels out: 16..44,
    // 28 pixels square, too small for an information tab.
    layer.Add(0, new CCADRect(20, 20, 20, 20));
    layer.SetSelection(0);
    layer.DrawSelection(t, pic.DC());
    // 8 x 8 handles centred on the frame's corners: pixels 12..19 around (16, 16), 40..47 around
    // (44, 44), and the same at the other two corners.
    EXPECT_EQ(pic.Count(kBlack, 12, 12, 20, 20), 64);
    EXPECT_EQ(pic.Count(kBlack, 40, 40, 48, 48), 64);
    EXPECT_EQ(pic.Count(kBlack, 40, 12, 48, 20), 64);
    EXPECT_EQ(pic.Count(kBlack, 12, 40, 20, 48), 64);
    // The frame itself: one-pixel black lines on rows and columns 16 and 44, no fill.
    for (int i = 20; i < 40; ++i)
    {
        EXPECT_EQ(pic.At(i, 16), kBlack) << i;
        EXPECT_EQ(pic.At(i, 44), kBlack) << i;
        EXPECT_EQ(pic.At(16, i), kBlack) << i;
        EXPECT_EQ(pic.At(44, i), kBlack) << i;
    }
    EXPECT_EQ(pic.Inked(17, 20, 44, 40), 0); // inside the frame (the element itself is not drawn)
    EXPECT_EQ(pic.At(30, 15), kWhite);
    EXPECT_EQ(pic.At(30, 45), kWhite);
    EXPECT_EQ(pic.Inked(0, 0, 60, 12), 0);
    EXPECT_EQ(pic.Inked(0, 48, 60, 60), 0);

    // Without a selection nothing is drawn.
    Picture empty(60, 60);
    layer.SetSelection(-1);
    layer.DrawSelection(t, empty.DC());
    EXPECT_EQ(empty.Inked(0, 0, 60, 60), 0);
}

TEST(CCADDraw, HatchedFillLeavesTheBackground)
{
    Picture pic(40, 40);
    const CTransformer t = UnitView();
    CCADRect rect(0, 1, 39, 39); // world y 1..40: pixels 0..39 both ways
    rect.SetFgColor(kBlack);
    rect.SetBgColor(kBlue);
    rect.SetHatch(HS_CROSS);
    rect.SetTransparent(false);
    rect.Draw(t, pic.DC());
    // A cross hatch: lines of the fill colour with white between them.
    const int blue = pic.Count(kBlue, 1, 1, 39, 39);
    const int white = pic.Count(kWhite, 1, 1, 39, 39);
    EXPECT_GT(blue, 38 * 2);
    EXPECT_GT(white, 38 * 38 / 2);
    EXPECT_EQ(blue + white, 38 * 38);
}

TEST(CCADDraw, NoteTextStaysInItsBox)
{
    Picture pic(80, 40);
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 80, 40), 0, 80, 0, 40));
    CCADText note(L"Hi", CPoint2D(10, 30), 12.0); // top-left at pixel (10, 10), 12 pixels high
    note.SetFgColor(kBlack);
    note.SetBgColor(kGreen);
    note.SetTransparent(false);
    note.Draw(t, pic.DC());
    // The opaque box starts at the position; the glyphs lie inside a 12-pixel-high band.
    EXPECT_EQ(pic.At(10, 10), kGreen);
    EXPECT_GT(pic.Count(kBlack, 10, 10, 40, 24), 10);
    EXPECT_EQ(pic.Inked(0, 0, 80, 10), 0);
    EXPECT_EQ(pic.Inked(0, 0, 10, 40), 0);
    EXPECT_EQ(pic.Inked(0, 26, 80, 40), 0);

    // Iconified: the note symbol (11 x 13 pixels) instead of the text.
    Picture icon(80, 40);
    note.m_bIconify = 1;
    note.Draw(t, icon.DC());
    EXPECT_EQ(icon.At(10, 10), kBlack);
    EXPECT_EQ(icon.At(20, 22), kBlack);
    EXPECT_EQ(icon.Inked(0, 0, 80, 40), icon.Inked(10, 10, 21, 23));
    EXPECT_EQ(icon.Count(kBlack, 12, 13, 19, 14), 7); // the first text line
}

TEST(CCADDraw, TurnedTextRunsFromItsInsertionPoint)
{
    // Unit view, y up: world (x, y) is pixel (x, 60 - y). "MMMM" 10 units high, turned by 90
    // degrees counter-clockwise from its baseline start at world (30, 10) = pixel (30, 50): the
    // text runs up the picture and its letters' tops face left, so the ink lies in x 20..33
    // (descent below the baseline reaches right of x = 30 by a pixel or two) and y above 50.
    Picture pic(60, 60);
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 60, 60), 0, 60, 0, 60));
    CCADTextExt text(L"MMMM", CPoint2D(30, 10), 10, 90);
    text.SetFgColor(kBlack);
    text.Draw(t, pic.DC());
    EXPECT_GT(pic.Inked(20, 10, 34, 51), 40);
    EXPECT_EQ(pic.Inked(34, 0, 60, 60), 0);
    EXPECT_EQ(pic.Inked(0, 52, 60, 60), 0);
    EXPECT_EQ(pic.Inked(0, 0, 19, 60), 0);

    // Centred in both directions on the insertion point: the ink straddles pixel (30, 30).
    Picture mid(60, 60);
    CCADTextExt centred(L"MMMM", CPoint2D(30, 30), 10, 0);
    centred.m_nAlign = CAD_ALIGN_CENTER | CAD_ALIGN_MIDDLE;
    centred.SetFgColor(kBlack);
    centred.Draw(t, mid.DC());
    EXPECT_GT(mid.Inked(10, 24, 30, 36), 10);
    EXPECT_GT(mid.Inked(30, 24, 50, 36), 10);
    EXPECT_EQ(mid.Inked(0, 0, 60, 22), 0);
    EXPECT_EQ(mid.Inked(0, 38, 60, 60), 0);
}

TEST(CCADDraw, IconSymbolStretchesOverItsRectangle)
{
    // A 32 x 32 icon, all red and opaque (mask 0).
    std::vector<unsigned char> maskBits(32 * 4, 0);
    std::vector<DWORD> colourBits(32 * 32, 0x00FF0000); // 0x00RRGGBB
    CBitmap mask, colour;
    ASSERT_TRUE(mask.CreateBitmap(32, 32, 1, 1, maskBits.data()));
    ASSERT_TRUE(colour.CreateBitmap(32, 32, 1, 32, colourBits.data()));
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = ::CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    CCADElement::SetIconSymbols(&icon, 1);

    Picture pic(40, 40);
    const CTransformer t = UnitView();
    // World (10, 10)..(19, 19) is pixels x 10..19, y 21..30: 9 wide, drawn 10 wide with the extra
    // pixel.
    CCADIconSymbol symbol(CRect2D(10, 19, 10, 19), 0);
    symbol.Draw(t, pic.DC());
    EXPECT_EQ(pic.Count(kRed, 10, 21, 20, 31), 100);
    EXPECT_EQ(pic.Inked(0, 0, 40, 40), 100);

    // An index outside the table, or a rectangle of at most 3 pixels, draws nothing.
    Picture none(40, 40);
    CCADIconSymbol missing(CRect2D(10, 19, 10, 19), 1);
    missing.Draw(t, none.DC());
    CCADIconSymbol tiny(CRect2D(10, 13, 10, 13), 0);
    tiny.Draw(t, none.DC());
    EXPECT_EQ(none.Inked(0, 0, 40, 40), 0);

    CCADElement::SetIconSymbols(nullptr, 0);
    ::DestroyIcon(icon);
}

TEST(CCADDraw, SampleDrawingSnapshot)
{
    Picture pic(240, 320);
    // A map view of 500 x 600 metres around an easting and northing.
    CTransformer t(true);
    ASSERT_TRUE(t.Reset(CRect(0, 0, 240, 320), 600000, 600500, 5300600, 5300000));
    CCADStack stack;
    CCADLayer& red = *stack.GetLegendLayer();
    auto* area = new CCADPolyline;
    for (auto [x, y] : {std::pair{600050.0, 5300100.0},
                        {600250.0, 5300050.0},
                        {600300.0, 5300250.0},
                        {600120.0, 5300300.0},
                        {600050.0, 5300100.0}})
        area->AddPoint(x, y);
    area->SetFgColor(RGB(0, 100, 0));
    area->SetBgColor(RGB(150, 220, 150));
    area->SetTransparent(false);
    area->SetLineWidth(2);
    red.Add(0, area);
    auto* track = new CCADPolyline;
    for (int i = 0; i <= 20; ++i)
        track->AddPoint(600020.0 + i * 22, 5300400.0 + ((i % 2) ? 30 : -30));
    track->SetFgColor(kRed);
    track->SetLineWidth(3);
    red.Add(1, track);
    auto* well = new CCADCircle(600400, 5300150, 40);
    well->SetFgColor(kBlue);
    well->SetBgColor(RGB(180, 200, 255));
    well->SetHatch(HS_DIAGCROSS);
    well->SetTransparent(false);
    red.Add(2, well);
    auto* frame = new CCADRect(600020, 5300480, 200, 90);
    frame->SetFgColor(kBlack);
    frame->m_nStyle = 16;
    red.Add(3, frame);
    red.Add(4, new CCADText(L"Fence broken", CPoint2D(600030, 5300560), 12.0));
    auto* label = new CCADTextExt(L"Ridge path", CPoint2D(600330, 5300320), 18, 30);
    label->SetFgColor(RGB(120, 60, 0));
    red.Add(5, label);
    auto* points = new CCADMultiPoint;
    for (int i = 0; i < 5; ++i)
        points->AddPoint(600380.0 + i * 20, 5300520.0);
    points->SetTransparent(false);
    points->SetBgColor(RGB(255, 200, 0));
    red.Add(6, points);
    auto* title = new CCADTextScaled;
    title->m_Rect.Set(600260, 600470, 5300555, 5300580);
    title->m_nOption = DT_CENTER | DT_VCENTER;
    title->SetText(L"Site 4");
    red.Add(7, title);
    red.SetSelection(2);
    auto* start = new CCADPoint(600050, 5300100);
    start->SetBgColor(kGreen);
    start->SetTransparent(false);
    stack.SystemLayerSetObject(0, start);

    stack.Draw(t, pic.DC());
    red.DrawSelection(t, pic.DC());

    // Something of each part shows where it belongs.
    const CPoint c = t.WorldToDevice(600400, 5300150);
    EXPECT_NE(pic.At(c.x, c.y - static_cast<int>(t.WorldToDeviceLength(40))), kWhite);
    const CPoint a = t.WorldToDevice(600180, 5300180); // inside the area
    EXPECT_EQ(pic.At(a.x, a.y), RGB(150, 220, 150));

    const std::string dir = SnapshotDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = dir + "/cad_sample.png";
    ASSERT_TRUE(pic.DC()->SaveAsPng(path.c_str()));
    EXPECT_GT(std::filesystem::file_size(path), 100u);
}
