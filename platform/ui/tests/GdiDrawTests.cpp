// Drawing: lines and pens, shapes and fill modes, hatch brushes, raster operations, clipping.
// Expected pictures are worked out by hand from the platform's drawing conventions: integer
// coordinates are pixel centres; rectangles and polygons leave out their right and bottom edges;
// LineTo leaves out its end point; a wide pen covers the pixels whose centres lie within half its
// width of the line (round caps and joins), a centre exactly on that border counting as covered on
// the top and left side and not on the bottom and right side.
#include "GdiTestUtil.h"

#include <climits>
#include <random>
#include <vector>

namespace
{

struct LineCase
{
    const char* name;
    std::vector<POINT> points; // MoveTo the first, LineTo the others
    int width, height;
    std::string expected;
};

TEST(GdiLines, OnePixelLinesLeaveOutTheirEndPoints)
{
    const LineCase cases[] = {
        {"horizontal", {{1, 1}, {5, 1}}, 7, 3, Rows({".......", ".####..", "......."})},
        // Slope 1/3: y = i/3 rounded, (6, 2) left out.
        {"shallow", {{0, 0}, {6, 2}}, 7, 3, Rows({"##.....", "..###..", ".....#."})},
        {"shallow backwards", {{6, 2}, {0, 0}}, 7, 3, Rows({".#.....", "..###..", ".....##"})},
        {"steep",
         {{1, 0}, {3, 6}},
         5,
         7,
         Rows({".#...", ".#...", "..#..", "..#..", "..#..", "...#.", "....."})},
        // Each segment leaves out its end; the corner comes from the next segment's start.
        {"corner", {{1, 1}, {4, 1}, {4, 3}}, 6, 4, Rows({"......", ".####.", "....#.", "......"})},
        {"single point", {{2, 1}, {2, 1}}, 4, 3, Rows({"....", "....", "...."})},
    };
    for (const LineCase& c : cases)
    {
        Canvas cv(c.width, c.height);
        cv.dc.MoveTo(c.points[0]);
        for (size_t i = 1; i < c.points.size(); ++i)
            cv.dc.LineTo(c.points[i]);
        EXPECT_EQ(cv.Picture(0, 0, c.width, c.height), c.expected) << c.name;
    }
}

TEST(GdiLines, PolylineWithTwoPixelPenHasRoundCapsAndJoin)
{
    Canvas cv(10, 8);
    CPen pen(PS_SOLID, 2, kBlack);
    cv.dc.SelectObject(&pen);
    const POINT pts[] = {{2, 2}, {8, 2}, {8, 6}};
    cv.dc.Polyline(pts, 3);
    // Row 1 ends at x = 2 (the cap at (2, 2) reaches the centre (2, 1) only on the border) while
    // row 2 starts at x = 1 (the centre (1, 2) lies on the cap's border, left side); the bottom cap
    // covers (7, 6) and (8, 6) only.
    EXPECT_EQ(cv.Picture(0, 0, 10, 8), Rows({"..........", "..#######.", ".########.", ".......##.",
                                             ".......##.", ".......##.", ".......##.", ".........."}));
    cv.dc.SelectStockObject(BLACK_PEN);
}

TEST(GdiLines, DashedPenPaintsGapsOnlyInOpaqueMode)
{
    Canvas cv(32, 3);
    CPen pen(PS_DASH, 1, kBlack);
    cv.dc.SelectObject(&pen);
    cv.dc.SetBkColor(kRed);
    // Dashes of 18 pixels and gaps of 6; the pattern runs on across connected lines.
    cv.dc.MoveTo(0, 0);
    cv.dc.LineTo(30, 0);
    cv.dc.MoveTo(0, 1);
    cv.dc.LineTo(10, 1);
    cv.dc.LineTo(30, 1);
    cv.dc.SetBkMode(TRANSPARENT);
    cv.dc.MoveTo(0, 2);
    cv.dc.LineTo(30, 2);
    const std::map<COLORREF, char> legend{{kRed, 'r'}};
    EXPECT_EQ(cv.Picture(0, 0, 32, 3, legend),
              Rows({"##################rrrrrr######..", "##################rrrrrr######..",
                    "##################......######.."}));
    cv.dc.SelectStockObject(BLACK_PEN);
}

TEST(GdiShapes, PolygonFillMeetsItsOutlineWithoutGaps)
{
    const POINT tri[] = {{0, 0}, {8, 0}, {0, 8}};
    Canvas fill(9, 9);
    fill.dc.SelectStockObject(NULL_PEN);
    fill.dc.SelectStockObject(BLACK_BRUSH);
    fill.dc.Polygon(tri, 3);
    // Inside: x + y < 8; the slanted edge is a right edge and stays out.
    EXPECT_EQ(fill.Picture(0, 0, 9, 9), Rows({"########.", "#######..", "######...", "#####....", "####.....",
                                              "###......", "##.......", "#........", "........."}));
    Canvas both(9, 9);
    both.dc.SelectStockObject(BLACK_BRUSH);
    both.dc.Polygon(tri, 3);
    EXPECT_EQ(both.Picture(0, 0, 9, 9), Rows({"#########", "########.", "#######..", "######...", "#####....",
                                              "####.....", "###......", "##.......", "#........"}));
}

TEST(GdiShapes, RectangleFrameAndFillFollowThePenAndBrush)
{
    Canvas cv(12, 6);
    CBrush red(kRed);
    cv.dc.SelectObject(&red);
    cv.dc.Rectangle(1, 1, 6, 5); // frame 1..5 x 1..4, inside red
    cv.dc.SelectStockObject(NULL_PEN);
    cv.dc.Rectangle(7, 1, 11, 5); // no pen: one pixel smaller, 7..9 x 1..3
    const std::map<COLORREF, char> legend{{kRed, 'r'}};
    EXPECT_EQ(cv.Picture(0, 0, 12, 6, legend), Rows({"............", ".#####.rrr..", ".#rrr#.rrr..",
                                                     ".#rrr#.rrr..", ".#####......", "............"}));
    cv.dc.SelectStockObject(BLACK_PEN);
    cv.dc.SelectStockObject(WHITE_BRUSH);
}

TEST(GdiShapes, RectangleFillsIgnoreTheMixModeButShapesUseIt)
{
    Canvas cv(8, 4);
    cv.Clear(RGB(0x0F, 0xF0, 0x55));
    cv.dc.SetROP2(R2_XORPEN);
    CBrush white(kWhite);
    const RECT rc{0, 0, 4, 4};
    cv.dc.FillRect(&rc, &white); // plain copy
    cv.dc.SelectStockObject(NULL_PEN);
    cv.dc.SelectObject(&white);
    cv.dc.Rectangle(4, 0, 9, 5); // XOR with white inverts the 4 x 4 fill
    EXPECT_EQ(cv.At(1, 1), kWhite);
    EXPECT_EQ(cv.At(5, 1), RGB(0xF0, 0x0F, 0xAA));
    cv.dc.SelectStockObject(WHITE_BRUSH);
}

TEST(GdiShapes, EllipseStaysInsideItsBoxAndTouchesEachSide)
{
    Canvas cv(40, 30);
    cv.dc.SelectStockObject(NULL_BRUSH);
    cv.dc.Ellipse(10, 5, 31, 20); // box 10..30 x 5..19 (right and bottom edges left out)
    const CRect ink = cv.InkBox();
    EXPECT_EQ(ink, CRect(10, 5, 31, 20));
    // The outline passes through the middles of the box's sides.
    EXPECT_EQ(cv.At(10, 12), kBlack);
    EXPECT_EQ(cv.At(30, 12), kBlack);
    EXPECT_EQ(cv.At(20, 5), kBlack);
    EXPECT_EQ(cv.At(20, 19), kBlack);
    EXPECT_EQ(cv.At(20, 12), kWhite); // hollow
}

TEST(GdiShapes, EllipseRingAndInsideArePaintedOnce)
{
    // On black, XOR-ing white and red gives what copying them gives, unless a pixel is
    // painted twice (it would turn back).
    const RECT boxes[] = {{10, 5, 31, 20}, {3, 3, 12, 12}, {2, 2, 30, 5},  {5, 5, 7, 25},
                          {1, 1, 5, 5},    {4, 4, 5, 5},   {0, 0, 40, 30}, {3, 10, 37, 12},
                          {10, 2, 11, 28}, {6, 6, 8, 8},   {2, 3, 33, 26}};
    for (const RECT& box : boxes)
    {
        Canvas copy(40, 30), xored(40, 30);
        CPen white(PS_SOLID, 1, kWhite);
        CBrush red(kRed);
        for (Canvas* cv : {&copy, &xored})
        {
            cv->Clear(kBlack);
            cv->dc.SelectObject(&white);
            cv->dc.SelectObject(&red);
            cv->dc.SetROP2(cv == &copy ? R2_COPYPEN : R2_XORPEN);
            cv->dc.Ellipse(&box);
            cv->dc.SelectStockObject(BLACK_PEN);
            cv->dc.SelectStockObject(WHITE_BRUSH);
        }
        EXPECT_EQ(xored.Picture(0, 0, 40, 30, {{kRed, 'r'}}), copy.Picture(0, 0, 40, 30, {{kRed, 'r'}}))
            << box.left << "," << box.top << "," << box.right << "," << box.bottom;
        // The ring is closed: every pixel of the inside has a ring or inside pixel on each side.
        EXPECT_EQ(copy.InkBox(kBlack), CRect(box)) << box.left << "," << box.top;
    }
}

TEST(GdiShapes, ArcsRunCounterClockwiseFromStartToEnd)
{
    // The circle in the box 0..40 x 0..40 (centre (20, 20)); the radials through (40, 20) (0
    // degrees) and (20, 0) (90 degrees, up on the screen).
    Canvas arc(41, 41), pie(41, 41), reverse(41, 41);
    arc.dc.Arc(0, 0, 41, 41, 40, 20, 20, 0);
    EXPECT_EQ(arc.At(34, 6), kBlack);  // on the circle at 45 degrees, inside the arc
    EXPECT_EQ(arc.At(6, 34), kWhite);  // at 225 degrees: not part of it
    EXPECT_EQ(arc.At(20, 20), kWhite); // no radii for an arc
    pie.dc.SelectStockObject(BLACK_BRUSH);
    pie.dc.Pie(0, 0, 41, 41, 40, 20, 20, 0);
    EXPECT_EQ(pie.At(28, 12), kBlack); // inside the quarter up and right
    EXPECT_EQ(pie.At(12, 12), kWhite);
    EXPECT_EQ(pie.At(28, 28), kWhite);
    // From 90 to 0 degrees counter-clockwise: the other three quarters.
    reverse.dc.SelectStockObject(BLACK_BRUSH);
    reverse.dc.Pie(0, 0, 41, 41, 20, 0, 40, 20);
    EXPECT_EQ(reverse.At(28, 12), kWhite);
    EXPECT_EQ(reverse.At(12, 12), kBlack);
    EXPECT_EQ(reverse.At(28, 28), kBlack);
    EXPECT_EQ(reverse.At(12, 28), kBlack);
}

TEST(GdiBrushes, HatchPolygonWithHoleUnderBothFillModes)
{
    // An outer square 0..16 and an inner square 4..12, the inner one in the same and in the
    // opposite direction.
    const POINT same[] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {4, 4}, {12, 4}, {12, 12}, {4, 12}};
    const POINT reversed[] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {4, 4}, {4, 12}, {12, 12}, {12, 4}};
    const INT counts[] = {4, 4};
    struct Case
    {
        const POINT* points;
        int mode;
        bool holeFilled;
        int bkMode;
    } cases[] = {
        {same, ALTERNATE, false, TRANSPARENT}, {reversed, ALTERNATE, false, TRANSPARENT},
        {same, WINDING, true, TRANSPARENT},    {reversed, WINDING, false, TRANSPARENT},
        {same, ALTERNATE, false, OPAQUE},      {same, WINDING, true, OPAQUE},
    };
    for (const Case& c : cases)
    {
        Canvas cv(20, 20);
        CBrush hatch(HS_CROSS, kBlack);
        cv.dc.SelectObject(&hatch);
        cv.dc.SelectStockObject(NULL_PEN);
        cv.dc.SetPolyFillMode(c.mode);
        cv.dc.SetBkMode(c.bkMode);
        cv.dc.SetBkColor(kRed);
        cv.dc.PolyPolygon(c.points, counts, 2);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
            {
                const bool outer = x < 16 && y < 16;
                const bool hole = x >= 4 && x < 12 && y >= 4 && y < 12;
                const bool inside = outer && (!hole || c.holeFilled);
                // HS_CROSS: one line every 8 pixels each way, from the brush origin (0, 0).
                const bool line = x % 8 == 0 || y % 8 == 0;
                COLORREF want = kWhite;
                if (inside)
                    want = line ? kBlack : (c.bkMode == OPAQUE ? kRed : kWhite);
                ASSERT_EQ(cv.At(x, y), want)
                    << "mode " << c.mode << " bk " << c.bkMode << " at " << x << "," << y;
            }
        cv.dc.SelectStockObject(WHITE_BRUSH);
        cv.dc.SelectStockObject(BLACK_PEN);
    }
}

TEST(GdiBrushes, HatchPatternsFollowTheBrushOrigin)
{
    struct Case
    {
        int hatch;
        bool (*line)(int u, int v); // u, v: offsets from the brush origin within the 8 x 8 cell
    } cases[] = {
        {HS_HORIZONTAL, [](int, int v) { return v == 0; }},
        {HS_VERTICAL, [](int u, int) { return u == 0; }},
        {HS_FDIAGONAL, [](int u, int v) { return u == v; }},     // top left to bottom right
        {HS_BDIAGONAL, [](int u, int v) { return u + v == 7; }}, // bottom left to top right
        {HS_DIAGCROSS, [](int u, int v) { return u == v || u + v == 7; }},
    };
    for (const Case& c : cases)
    {
        Canvas cv(16, 16);
        CBrush hatch(c.hatch, kBlack);
        cv.dc.SetBrushOrg(3, 5);
        cv.dc.SetBkMode(TRANSPARENT);
        const RECT all{0, 0, 16, 16};
        cv.dc.FillRect(&all, &hatch);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(cv.At(x, y) == kBlack, c.line((x - 3 + 8) % 8, (y - 5 + 8) % 8))
                    << "hatch " << c.hatch << " at " << x << "," << y;
    }
}

TEST(GdiMix, EveryBinaryRasterOperationCombinesPenAndPixel)
{
    // Pixel 0xCC and pen 0xAA in every channel: each result bit pair runs through the four
    // combinations of pen and pixel bits, so the result is the operation's truth table.
    const struct
    {
        int rop;
        BYTE value;
    } cases[] = {{R2_BLACK, 0x00},      {R2_NOTMERGEPEN, 0x11}, {R2_MASKNOTPEN, 0x44}, {R2_NOTCOPYPEN, 0x55},
                 {R2_MASKPENNOT, 0x22}, {R2_NOT, 0x33},         {R2_XORPEN, 0x66},     {R2_NOTMASKPEN, 0x77},
                 {R2_MASKPEN, 0x88},    {R2_NOTXORPEN, 0x99},   {R2_NOP, 0xCC},        {R2_MERGENOTPEN, 0xDD},
                 {R2_COPYPEN, 0xAA},    {R2_MERGEPENNOT, 0xBB}, {R2_MERGEPEN, 0xEE},   {R2_WHITE, 0xFF}};
    for (const auto& c : cases)
    {
        Canvas cv(4, 1);
        cv.Clear(RGB(0xCC, 0xCC, 0xCC));
        CPen pen(PS_SOLID, 1, RGB(0xAA, 0xAA, 0xAA));
        cv.dc.SelectObject(&pen);
        EXPECT_EQ(cv.dc.SetROP2(c.rop), R2_COPYPEN);
        cv.dc.MoveTo(0, 0);
        cv.dc.LineTo(2, 0);
        EXPECT_EQ(cv.At(1, 0), RGB(c.value, c.value, c.value)) << "ROP2 " << c.rop;
        EXPECT_EQ(cv.At(2, 0), RGB(0xCC, 0xCC, 0xCC)) << "ROP2 " << c.rop;
        cv.dc.SelectStockObject(BLACK_PEN);
    }
}

// A picture with a different colour at every pixel.
void Paint(Canvas& cv)
{
    for (int y = 0; y < cv.Height(); ++y)
        for (int x = 0; x < cv.Width(); ++x)
            cv.dc.SetPixel(x, y, RGB(x * 7, y * 11, (x * y) & 0xFF));
}

TEST(GdiMix, NotAndNotXorDrawnTwiceRestoreThePicture)
{
    for (int rop : {R2_NOT, R2_NOTXORPEN, R2_XORPEN})
    {
        Canvas cv(40, 30);
        Paint(cv);
        const std::vector<DWORD> before = cv.Snapshot();
        const COLORREF under = cv.At(4, 4); // on the first line of the X only
        CPen wide(PS_SOLID, 2, RGB(255, 0, 0));
        CPen thin(PS_DASH, 1, RGB(0, 128, 255));
        CBrush hatch(HS_DIAGCROSS, RGB(0, 255, 0));
        cv.dc.SetROP2(rop);
        auto draw = [&]
        {
            // The mark of the manual position: an X of two lines with a 2-pixel pen.
            cv.dc.SelectObject(&wide);
            cv.dc.MoveTo(2, 2);
            cv.dc.LineTo(18, 18);
            cv.dc.MoveTo(18, 2);
            cv.dc.LineTo(2, 18);
            cv.dc.SelectObject(&thin);
            cv.dc.SelectObject(&hatch);
            const POINT poly[] = {{20, 2}, {38, 6}, {30, 28}, {22, 20}};
            cv.dc.Polygon(poly, 4);
            cv.dc.Ellipse(5, 20, 25, 29);
            cv.dc.Rectangle(30, 20, 39, 29);
        };
        draw();
        if (rop == R2_NOT)
        {
            EXPECT_EQ(cv.At(4, 4),
                      RGB(255 - GetRValue(under), 255 - GetGValue(under), 255 - GetBValue(under)));
        }
        EXPECT_NE(cv.Snapshot(), before);
        draw();
        EXPECT_EQ(cv.Snapshot(), before) << "ROP2 " << rop;
        cv.dc.SelectStockObject(BLACK_PEN);
        cv.dc.SelectStockObject(WHITE_BRUSH);
    }
}

TEST(GdiMix, NotXorPenValueWorkedOutByHand)
{
    Canvas cv(6, 3);
    cv.Clear(RGB(10, 20, 30));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    cv.dc.SelectObject(&red);
    cv.dc.SetROP2(R2_NOTXORPEN);
    cv.dc.MoveTo(0, 1);
    cv.dc.LineTo(6, 1);
    // ~(10 ^ 255) = 10, ~(20 ^ 0) = 235, ~(30 ^ 0) = 225 (in 8 bits).
    EXPECT_EQ(cv.At(3, 1), RGB(10, 235, 225));
    EXPECT_EQ(cv.At(3, 0), RGB(10, 20, 30));
    cv.dc.SelectStockObject(BLACK_PEN);
}

TEST(GdiClip, DrawingStaysInsideTheSelectedRegion)
{
    Canvas cv(30, 30);
    CRgn ellipse, box, clip;
    ellipse.CreateEllipticRgn(2, 2, 22, 18);
    box.CreateRectRgn(10, 0, 30, 30);
    clip.CreateRectRgn(0, 0, 0, 0);
    // The ellipse without the rectangle right of x = 10: its left part.
    EXPECT_EQ(clip.CombineRgn(&ellipse, &box, RGN_DIFF), COMPLEXREGION);
    EXPECT_EQ(cv.dc.SelectClipRgn(&clip), COMPLEXREGION);
    CRect cb;
    EXPECT_EQ(cv.dc.GetClipBox(&cb), COMPLEXREGION);
    EXPECT_EQ(cb, CRect(2, 2, 10, 18));
    CBrush black(kBlack);
    const RECT all{0, 0, 30, 30};
    cv.dc.FillRect(&all, &black);
    cv.dc.MoveTo(0, 10);
    cv.dc.LineTo(30, 10);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(cv.At(x, y) == kBlack, clip.PtInRegion(x, y) != 0) << x << "," << y;
    // The elliptic region: pixel centres inside the ellipse of the box 2..22 x 2..18.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 10; ++x)
        {
            const double dx = (x + 0.5 - 12) / 10, dy = (y + 0.5 - 10) / 8;
            ASSERT_EQ(cv.At(x, y) == kBlack, dx * dx + dy * dy < 1) << x << "," << y;
        }
    // A further rectangle narrows it; removing the region gives the whole bitmap back.
    EXPECT_EQ(cv.dc.IntersectClipRect(0, 0, 6, 30), COMPLEXREGION);
    EXPECT_EQ(cv.dc.GetClipBox(&cb), COMPLEXREGION);
    EXPECT_EQ(cb, CRect(2, 4, 6, 16)); // rows 4..15 reach left of x = 6
    EXPECT_EQ(cv.dc.SelectClipRgn(nullptr), SIMPLEREGION);
    EXPECT_EQ(cv.dc.GetClipBox(&cb), SIMPLEREGION);
    EXPECT_EQ(cb, CRect(0, 0, 30, 30));
    EXPECT_EQ(cv.dc.ExcludeClipRect(0, 0, 30, 30), NULLREGION);
    cv.dc.SetPixel(5, 5, kRed);
    EXPECT_EQ(cv.dc.GetPixel(5, 5), CLR_INVALID);
}

TEST(GdiClip, ClipAndDrawingFollowTheViewportOrigin)
{
    Canvas cv(20, 10);
    cv.dc.SetViewportOrg(5, 2);
    cv.dc.IntersectClipRect(0, 0, 4, 4); // logical, i.e. device 5..9 x 2..6
    CBrush black(kBlack);
    const RECT all{-5, -2, 15, 8};
    cv.dc.FillRect(&all, &black);
    EXPECT_EQ(cv.InkBox(), CRect(5, 2, 9, 6));
    CRect cb;
    cv.dc.GetClipBox(&cb);
    EXPECT_EQ(cb, CRect(0, 0, 4, 4));
    EXPECT_EQ(cv.dc.GetPixel(0, 0), kBlack);
    EXPECT_EQ(cv.dc.GetPixel(4, 0), CLR_INVALID);
}

TEST(GdiClip, SavedStateRestoresPenAndClip)
{
    Canvas cv(10, 10);
    CPen red(PS_SOLID, 1, kRed);
    const int saved = cv.dc.SaveDC();
    EXPECT_EQ(saved, 1);
    cv.dc.SelectObject(&red);
    cv.dc.IntersectClipRect(0, 0, 2, 2);
    EXPECT_TRUE(cv.dc.RestoreDC(saved));
    cv.dc.MoveTo(0, 5);
    cv.dc.LineTo(10, 5);
    EXPECT_EQ(cv.At(8, 5), kBlack); // the stock black pen and no clip are back
    EXPECT_FALSE(cv.dc.RestoreDC(1));
}

TEST(GdiRegions, CombinationsOfTwoRectangles)
{
    const struct
    {
        int mode;
        int type;
        RECT box;
        bool in[4]; // (1, 1) only in a, (6, 6) in both, (12, 12) only in b, (1, 12) in neither
    } cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {false, true, false, false}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {true, true, true, false}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {true, false, true, false}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {true, false, false, false}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {true, true, false, false}},
    };
    const POINT probes[] = {{1, 1}, {6, 6}, {12, 12}, {1, 12}};
    for (const auto& c : cases)
    {
        CRgn a, b, r;
        a.CreateRectRgn(0, 0, 10, 10);
        b.CreateRectRgn(5, 5, 15, 15);
        r.CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(r.CombineRgn(&a, &b, c.mode), c.type) << c.mode;
        CRect box;
        r.GetRgnBox(&box);
        EXPECT_EQ(box, CRect(c.box)) << c.mode;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.PtInRegion(probes[i]) != 0, c.in[i]) << c.mode << " probe " << i;
    }
    CRgn a, b;
    a.CreateRectRgn(0, 0, 4, 4);
    b.CreateRectRgn(0, 0, 2, 4);
    CRgn c;
    c.CreateRectRgn(2, 0, 4, 4);
    CRgn u;
    u.CreateRectRgn(0, 0, 0, 0);
    u.CombineRgn(&b, &c, RGN_OR); // two halves make the same region as the whole
    EXPECT_TRUE(u.EqualRgn(&a));
    EXPECT_EQ(u.CombineRgn(&b, &c, RGN_AND), NULLREGION);
}

TEST(GdiRegions, PolygonRegionMatchesPolygonFill)
{
    const POINT star[] = {{10, 0}, {13, 18}, {0, 6}, {20, 6}, {7, 18}};
    for (int mode : {ALTERNATE, WINDING})
    {
        Canvas cv(22, 20);
        cv.dc.SelectStockObject(NULL_PEN);
        cv.dc.SelectStockObject(BLACK_BRUSH);
        cv.dc.SetPolyFillMode(mode);
        cv.dc.Polygon(star, 5);
        CRgn rgn;
        rgn.CreatePolygonRgn(star, 5, mode);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 22; ++x)
                ASSERT_EQ(cv.At(x, y) == kBlack, rgn.PtInRegion(x, y) != 0) << mode << " " << x << "," << y;
        // The centre of the star is inside only with the winding rule.
        EXPECT_EQ(rgn.PtInRegion(10, 9) != 0, mode == WINDING);
        EXPECT_TRUE(rgn.PtInRegion(10, 3));
    }
}

} // namespace

namespace
{

TEST(GdiRobustness, ExtremeCoordinatesAndSizesNeitherCrashNorWriteOutside)
{
    // Random calls with coordinates from the whole int range and large sizes: the sanitizers
    // watch for writes outside the bitmap, overflows and hangs.
    Canvas cv(64, 48), src(16, 16);
    std::mt19937 rng(12345);
    const int extremes[] = {INT_MIN, INT_MIN + 1, -(1 << 30), -100000, -1,     0,       1,
                            20,      47,          63,         64,      100000, 1 << 30, INT_MAX};
    auto coord = [&]
    {
        return rng() % 3 == 0 ? extremes[rng() % (sizeof(extremes) / sizeof(extremes[0]))]
                              : static_cast<int>(rng() % 200) - 70;
    };
    CBrush hatch(HS_BDIAGONAL, RGB(0, 0, 255));
    cv.dc.SelectObject(&hatch);
    for (int i = 0; i < 250; ++i)
    {
        CPen pen(static_cast<int>(rng() % 6), static_cast<int>(rng() % 3 == 0 ? rng() % 60 : 1),
                 RGB(rng() % 256, 0, 0));
        CPen* old = cv.dc.SelectObject(&pen);
        cv.dc.SetROP2(static_cast<int>(1 + rng() % 16));
        cv.dc.SetPolyFillMode(rng() % 2 ? ALTERNATE : WINDING);
        POINT pts[6];
        for (POINT& p : pts)
            p = POINT{coord(), coord()};
        switch (rng() % 12)
        {
        case 0:
            cv.dc.Polyline(pts, 6);
            break;
        case 1:
            cv.dc.Polygon(pts, 6);
            break;
        case 2:
            cv.dc.Ellipse(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
            break;
        case 3:
            cv.dc.RoundRect(pts[0].x, pts[0].y, pts[1].x, pts[1].y, coord(), coord());
            break;
        case 4:
            cv.dc.Pie(pts[0].x, pts[0].y, pts[1].x, pts[1].y, pts[2].x, pts[2].y, pts[3].x, pts[3].y);
            break;
        case 5:
            cv.dc.Rectangle(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
            break;
        case 6:
            cv.dc.BitBlt(pts[0].x, pts[0].y, coord(), coord(), &src.dc, pts[1].x, pts[1].y, SRCINVERT);
            break;
        case 7:
            cv.dc.StretchBlt(pts[0].x, pts[0].y, coord(), coord(), &src.dc, pts[1].x, pts[1].y, coord(),
                             coord(), SRCCOPY);
            break;
        case 8:
        {
            LOGFONT lf{};
            lf.lfHeight = static_cast<LONG>(rng() % 3 == 0 ? coord() % 3000 : -12);
            lf.lfEscapement = coord() % 7200;
            CFont font;
            font.CreateFontIndirect(&lf);
            CFont* of = cv.dc.SelectObject(&font);
            cv.dc.TextOut(pts[0].x, pts[0].y, L"Wg\u00e9", 3);
            cv.dc.SelectObject(of);
            break;
        }
        case 9:
        {
            CRect r(pts[0].x, pts[0].y, pts[1].x, pts[1].y);
            cv.dc.DrawText(L"A long label that wraps\tand tabs &x", -1, &r,
                           static_cast<UINT>(rng()) & ~static_cast<UINT>(DT_MODIFYSTRING));
            break;
        }
        case 10:
        {
            CRgn rgn;
            rgn.CreatePolygonRgn(pts, 6, WINDING);
            cv.dc.SelectClipRgn(&rgn);
            break;
        }
        default:
            cv.dc.SetViewportOrg(coord(), coord());
            break;
        }
        cv.dc.SelectObject(old);
    }
    cv.dc.SelectClipRgn(nullptr);
    cv.dc.SelectStockObject(WHITE_BRUSH);
}

} // namespace
