// Bitmaps and block transfers: ternary raster operations, monochrome conversions, stretching,
// transparent copies, DIB section layouts of every depth, icons, and the life of drawing objects.
#include "GdiTestUtil.h"

#include <cstring>
#include <thread>
#include <vector>

namespace
{

COLORREF Grey(BYTE v)
{
    return RGB(v, v, v);
}

TEST(GdiBlt, EveryNamedRasterOperationCombinesPatternSourceAndDestination)
{
    // Pattern 0xF0, source 0xCC, destination 0xAA in every channel: each bit position runs through
    // the eight combinations, so the result is the operation's truth table (bits 16..23 of the
    // code) -- the values of the platform's documentation.
    const struct
    {
        DWORD rop;
        BYTE value;
    } cases[] = {{SRCCOPY, 0xCC},    {SRCPAINT, 0xEE},   {SRCAND, 0x88},      {SRCINVERT, 0x66},
                 {SRCERASE, 0x44},   {NOTSRCCOPY, 0x33}, {NOTSRCERASE, 0x11}, {MERGECOPY, 0xC0},
                 {MERGEPAINT, 0xBB}, {PATCOPY, 0xF0},    {PATPAINT, 0xFB},    {PATINVERT, 0x5A},
                 {DSTINVERT, 0x55},  {BLACKNESS, 0x00},  {WHITENESS, 0xFF}};
    Canvas src(4, 4);
    src.Clear(Grey(0xCC));
    for (const auto& c : cases)
    {
        Canvas dst(4, 4);
        dst.Clear(Grey(0xAA));
        CBrush pattern(Grey(0xF0));
        CBrush* old = dst.dc.SelectObject(&pattern);
        EXPECT_TRUE(dst.dc.BitBlt(1, 1, 2, 2, &src.dc, 0, 0, c.rop));
        EXPECT_EQ(dst.At(1, 1), Grey(c.value)) << std::hex << c.rop;
        EXPECT_EQ(dst.At(2, 2), Grey(c.value)) << std::hex << c.rop;
        EXPECT_EQ(dst.At(3, 3), Grey(0xAA)) << std::hex << c.rop;
        dst.dc.SelectObject(old);
    }
}

TEST(GdiBlt, AndLaysTheOverlayOnTheMapAndXorTwiceRestoresIt)
{
    Canvas map(8, 2), overlay(8, 2);
    map.Clear(RGB(0xF0, 0x0F, 0xAA));
    overlay.Clear(kWhite); // the basemap's empty parts are white
    overlay.dc.SetPixel(1, 0, RGB(0x3C, 0xFF, 0x55));
    overlay.dc.SetPixel(2, 0, kBlack);
    map.dc.BitBlt(0, 0, 8, 2, &overlay.dc, 0, 0, SRCAND);
    EXPECT_EQ(map.At(0, 0), RGB(0xF0, 0x0F, 0xAA)); // white leaves the picture
    EXPECT_EQ(map.At(1, 0), RGB(0x30, 0x0F, 0x00)); // F0&3C, 0F&FF, AA&55
    EXPECT_EQ(map.At(2, 0), kBlack);

    Canvas pic(8, 2);
    pic.Clear(RGB(0xF0, 0x0F, 0xAA));
    const std::vector<DWORD> before = pic.Snapshot();
    pic.dc.BitBlt(0, 0, 8, 2, &overlay.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(pic.At(1, 0), RGB(0xCC, 0xF0, 0xFF)); // F0^3C, 0F^FF, AA^55
    EXPECT_EQ(pic.At(0, 0), RGB(0x0F, 0xF0, 0x55)); // inverted by white
    pic.dc.BitBlt(0, 0, 8, 2, &overlay.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(pic.Snapshot(), before);
}

TEST(GdiBlt, CopiesStayInsideTheSourceAndTheClip)
{
    Canvas src(4, 4), dst(10, 10);
    src.Clear(kBlack);
    dst.dc.IntersectClipRect(0, 0, 6, 10);
    // The source rectangle runs 2 pixels past the source's right edge; the clip cuts column 6+.
    dst.dc.BitBlt(3, 3, 5, 2, &src.dc, 1, 0, SRCCOPY);
    EXPECT_EQ(dst.Picture(0, 2, 10, 6), Rows({"..........", "...###....", "...###....", ".........."}));
}

TEST(GdiBlt, StretchingTakesTheNearestSourcePixelAndMirrors)
{
    Canvas src(2, 2), dst(6, 4);
    src.dc.SetPixel(0, 0, kBlack);
    src.dc.SetPixel(1, 1, kRed);
    const std::map<COLORREF, char> legend{{kRed, 'r'}};
    dst.dc.StretchBlt(0, 0, 4, 4, &src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.Picture(0, 0, 6, 4, legend), Rows({"##....", "##....", "..rr..", "..rr.."}));
    dst.Clear(kWhite);
    // A negative source width mirrors left to right.
    dst.dc.StretchBlt(0, 0, 4, 4, &src.dc, 2, 0, -2, 2, SRCCOPY);
    EXPECT_EQ(dst.Picture(0, 0, 6, 4, legend), Rows({"..##..", "..##..", "rr....", "rr...."}));
}

TEST(GdiBlt, MonochromeBitmapsTakeTheTextAndBackgroundColours)
{
    // 1 bits per pixel, rows padded to 16 bits: 1 0 1 1 0 ...
    const WORD bits[2] = {0x00B0, 0x0000};
    CBitmap mono;
    ASSERT_TRUE(mono.CreateBitmap(5, 2, 1, 1, bits));
    CDC monoDC;
    monoDC.CreateCompatibleDC(nullptr);
    CBitmap* old = monoDC.SelectObject(&mono);
    Canvas dst(5, 2);
    dst.dc.SetTextColor(kRed);         // for 0 bits
    dst.dc.SetBkColor(RGB(0, 0, 255)); // for 1 bits
    dst.dc.BitBlt(0, 0, 5, 1, &monoDC, 0, 0, SRCCOPY);
    const std::map<COLORREF, char> legend{{kRed, '0'}, {RGB(0, 0, 255), '1'}};
    EXPECT_EQ(dst.Picture(0, 0, 5, 1, legend), "10110\n");

    // Colour to monochrome: the source DC's background colour becomes 1 (white), the rest 0.
    Canvas colour(5, 1);
    colour.Clear(RGB(0, 255, 0));
    colour.dc.SetPixel(2, 0, kRed);
    colour.dc.SetBkColor(RGB(0, 255, 0));
    monoDC.BitBlt(0, 1, 5, 1, &colour.dc, 0, 0, SRCCOPY);
    BYTE raw[4] = {};
    EXPECT_EQ(mono.GetBitmapBits(4, raw), 4);
    EXPECT_EQ(raw[2], 0xD8); // 1 1 0 1 1 in the second row
    monoDC.SelectObject(old);
}

TEST(GdiBlt, TransparentImageLeavesTheKeyColourOut)
{
    Canvas src(3, 1), dst(6, 2);
    src.Clear(RGB(255, 0, 255));
    src.dc.SetPixel(1, 0, kBlack);
    dst.Clear(RGB(0, 0, 255));
    EXPECT_TRUE(TransparentImage(dst.dc, 0, 0, 6, 2, src.dc, 0, 0, 3, 1, RGB(255, 0, 255)));
    const std::map<COLORREF, char> legend{{RGB(0, 0, 255), 'b'}};
    EXPECT_EQ(dst.Picture(0, 0, 6, 2, legend), Rows({"bb##bb", "bb##bb"}));
}

TEST(GdiBlt, InvertingTwiceRestores)
{
    Canvas cv(12, 8);
    for (int x = 0; x < 12; ++x)
        cv.dc.SetPixel(x, x % 8, RGB(x * 20, 100, 255 - x * 20));
    const std::vector<DWORD> before = cv.Snapshot();
    const RECT rc{1, 1, 11, 7};
    cv.dc.InvertRect(&rc);
    EXPECT_EQ(cv.At(1, 1), RGB(255 - 20, 155, 255 - 235));
    cv.dc.InvertRect(&rc);
    cv.dc.DrawFocusRect(&rc);
    EXPECT_NE(cv.Snapshot(), before);
    cv.dc.DrawFocusRect(&rc);
    cv.dc.PatBlt(2, 2, 5, 3, DSTINVERT);
    cv.dc.PatBlt(2, 2, 5, 3, DSTINVERT);
    EXPECT_EQ(cv.Snapshot(), before);
}

struct DibCase
{
    const char* name;
    int bpp;
    bool topDown;
    DWORD compression;
    std::vector<RGBQUAD> table;
    POINT at;
    COLORREF colour;
    size_t offset; // of the first byte that changes
    std::vector<BYTE> bytes;
    COLORREF readBack;
};

TEST(GdiDib, PixelsLandWhereTheFormatPutsThem)
{
    const RGBQUAD black{0, 0, 0, 0}, white{255, 255, 255, 0}, red{0, 0, 255, 0}, blue{255, 0, 0, 0},
        green{0, 255, 0, 0};
    std::vector<RGBQUAD> sixteen(16, black);
    sixteen[5] = green;
    // A 9 x 3 bitmap: rows are padded to 4 bytes.
    const DibCase cases[] = {
        {"32 top-down", 32, true, BI_RGB, {}, {1, 0}, RGB(1, 2, 3), 4, {3, 2, 1}, RGB(1, 2, 3)},
        {"32 bottom-up", 32, false, BI_RGB, {}, {1, 0}, RGB(1, 2, 3), 2 * 36 + 4, {3, 2, 1}, RGB(1, 2, 3)},
        // 24 bits: 27 bytes of pixels, rows of 28; row 2 is the first in memory when bottom-up.
        {"24 bottom-up", 24, false, BI_RGB, {}, {2, 2}, RGB(10, 20, 30), 6, {30, 20, 10}, RGB(10, 20, 30)},
        {"24 top-down", 24, true, BI_RGB, {}, {2, 1}, RGB(10, 20, 30), 28 + 6, {30, 20, 10}, RGB(10, 20, 30)},
        // 5-5-5: 0x7C00 for full red, stored little-endian; rows of 20 bytes.
        {"16 555", 16, true, BI_RGB, {}, {0, 1}, RGB(255, 0, 0), 20, {0x00, 0x7C}, RGB(255, 0, 0)},
        {"16 565", 16, true, BI_BITFIELDS, {}, {1, 0}, RGB(0, 255, 0), 2, {0xE0, 0x07}, RGB(0, 255, 0)},
        // Indexed: the nearest colour of the table.
        {"8",
         8,
         true,
         BI_RGB,
         {black, red, green, blue, white},
         {3, 0},
         RGB(10, 0, 240),
         3,
         {3},
         RGB(0, 0, 255)},
        {"4 odd column", 4, true, BI_RGB, sixteen, {1, 0}, RGB(0, 250, 0), 0, {0x05}, RGB(0, 255, 0)},
        {"4 even column", 4, true, BI_RGB, sixteen, {2, 0}, RGB(0, 250, 0), 1, {0x50}, RGB(0, 255, 0)},
        {"1", 1, true, BI_RGB, {black, white}, {3, 0}, kWhite, 0, {0x10}, kWhite},
        {"1 bottom-up", 1, false, BI_RGB, {black, white}, {8, 0}, kWhite, 2 * 4 + 1, {0x80}, kWhite},
    };
    for (const DibCase& c : cases)
    {
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi->bmiHeader.biWidth = 9;
        bi->bmiHeader.biHeight = c.topDown ? -3 : 3;
        bi->bmiHeader.biPlanes = 1;
        bi->bmiHeader.biBitCount = static_cast<WORD>(c.bpp);
        bi->bmiHeader.biCompression = c.compression;
        bi->bmiHeader.biClrUsed = static_cast<DWORD>(c.table.size());
        if (c.compression == BI_BITFIELDS)
        {
            const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
            std::memcpy(bi->bmiColors, masks, sizeof(masks));
        }
        else if (!c.table.empty())
            std::memcpy(bi->bmiColors, c.table.data(), c.table.size() * sizeof(RGBQUAD));
        void* bits = nullptr;
        CBitmap dib;
        ASSERT_TRUE(dib.Attach(CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0))) << c.name;
        DIBSECTION ds{};
        ASSERT_EQ(dib.GetObject(sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, (9 * c.bpp + 31) / 32 * 4) << c.name;
        EXPECT_EQ(ds.dsBmih.biHeight, c.topDown ? -3 : 3);
        const size_t size = static_cast<size_t>(ds.dsBm.bmWidthBytes) * 3;
        const std::vector<BYTE> before(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + size);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&dib);
        EXPECT_EQ(dc.SetPixel(c.at, c.colour), c.readBack) << c.name;
        EXPECT_EQ(dc.GetPixel(c.at), c.readBack) << c.name;
        dc.SelectObject(old);
        const BYTE* after = static_cast<BYTE*>(bits);
        for (size_t i = 0; i < size; ++i)
        {
            const bool changed = i >= c.offset && i < c.offset + c.bytes.size();
            ASSERT_EQ(after[i], changed ? c.bytes[i - c.offset] : before[i]) << c.name << " byte " << i;
        }
    }
}

TEST(GdiDib, IndexedDibCopiesThroughItsColourTable)
{
    struct
    {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info{};
    info.h.biSize = sizeof(BITMAPINFOHEADER);
    info.h.biWidth = 4;
    info.h.biHeight = -1;
    info.h.biPlanes = 1;
    info.h.biBitCount = 8;
    info.h.biClrUsed = 2;
    info.colours[0] = RGBQUAD{0, 0, 255, 0}; // red
    info.colours[1] = RGBQUAD{255, 0, 0, 0}; // blue
    void* bits = nullptr;
    CBitmap dib;
    dib.Attach(
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
    static_cast<BYTE*>(bits)[2] = 1;
    CDC src;
    src.CreateCompatibleDC(nullptr);
    CBitmap* old = src.SelectObject(&dib);
    Canvas dst(4, 1);
    dst.dc.BitBlt(0, 0, 4, 1, &src, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.Picture(0, 0, 4, 1, {{kRed, 'r'}, {RGB(0, 0, 255), 'b'}}), "rrbr\n");
    // The same bits drawn straight from memory.
    dst.Clear(kWhite);
    EXPECT_EQ(StretchDIBits(dst.dc, 0, 0, 4, 1, 0, 0, 4, 1, bits, reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(dst.Picture(0, 0, 4, 1, {{kRed, 'r'}, {RGB(0, 0, 255), 'b'}}), "rrbr\n");
    src.SelectObject(old);
}

TEST(GdiDib, BitsOfABitmapInAnotherFormat)
{
    Canvas cv(3, 2);
    cv.dc.SetPixel(0, 0, RGB(1, 2, 3));
    cv.dc.SetPixel(2, 1, RGB(4, 5, 6));
    HBITMAP bmp = static_cast<HBITMAP>(GetCurrentObject(cv.dc, OBJ_BITMAP));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    bi.bmiHeader.biHeight = 2; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    BYTE out[2 * 12] = {};
    EXPECT_EQ(GetDIBits(cv.dc, bmp, 0, 2, out, &bi, DIB_RGB_COLORS), 2);
    // The bottom row first: (2, 1) at bytes 6..8; the top row from byte 12.
    EXPECT_EQ(out[6], 6);
    EXPECT_EQ(out[7], 5);
    EXPECT_EQ(out[8], 4);
    EXPECT_EQ(out[12], 3);
    EXPECT_EQ(out[13], 2);
    EXPECT_EQ(out[14], 1);
}

TEST(GdiIcons, MaskKeepsTheScreenWhereItIsSet)
{
    // A 2 x 1 icon: left pixel drawn (mask 0), right pixel transparent (mask 1).
    const WORD maskBits[1] = {0x0040};
    CBitmap mask, colour;
    mask.CreateBitmap(2, 1, 1, 1, maskBits);
    Canvas paint(2, 1);
    paint.Clear(kBlack);
    paint.dc.SetPixel(0, 0, kRed);
    colour.CreateCompatibleBitmap(&paint.dc, 2, 1);
    {
        CDC tmp;
        tmp.CreateCompatibleDC(&paint.dc);
        CBitmap* old = tmp.SelectObject(&colour);
        tmp.BitBlt(0, 0, 2, 1, &paint.dc, 0, 0, SRCCOPY);
        tmp.SelectObject(old);
    }
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    Canvas cv(4, 1);
    cv.Clear(RGB(0, 0, 255));
    EXPECT_TRUE(cv.dc.DrawIcon(1, 0, icon));
    EXPECT_EQ(cv.Picture(0, 0, 4, 1, {{kRed, 'r'}, {RGB(0, 0, 255), 'b'}}), "brbb\n");
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(cv.dc.DrawIcon(1, 0, icon));
}

TEST(GdiObjects, SelectedObjectsOutliveTheirDeletionAndStaleHandlesFail)
{
    Canvas cv(4, 4);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    HGDIOBJ old = SelectObject(cv.dc, pen);
    EXPECT_EQ(old, GetStockObject(BLACK_PEN));
    EXPECT_FALSE(DeleteObject(pen)); // still selected
    EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
    cv.dc.MoveTo(0, 0);
    cv.dc.LineTo(3, 0);
    EXPECT_EQ(cv.At(1, 0), kRed);
    SelectObject(cv.dc, old); // released: the deletion happens now
    EXPECT_EQ(GetObjectType(pen), 0);
    EXPECT_EQ(SelectObject(cv.dc, pen), nullptr);
    LOGPEN lp{};
    EXPECT_EQ(GetObject(pen, sizeof(lp), &lp), 0);
    // Stock objects cannot be deleted.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
    // A garbage handle is refused everywhere.
    HDC bogus = reinterpret_cast<HDC>(static_cast<intptr_t>(0x1234));
    EXPECT_FALSE(LineTo(bogus, 1, 1));
    EXPECT_EQ(GetPixel(bogus, 0, 0), CLR_INVALID);
    EXPECT_FALSE(BitBlt(cv.dc, 0, 0, 1, 1, bogus, 0, 0, SRCCOPY));
}

TEST(GdiObjects, WrappersAndBitmapOwnership)
{
    Canvas cv(4, 4);
    CPen red(PS_SOLID, 1, kRed), blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* first = cv.dc.SelectObject(&red);
    EXPECT_EQ(first->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(cv.dc.SelectObject(&blue), &red); // the object that owns the handle
    EXPECT_EQ(cv.dc.GetCurrentPen(), &blue);
    EXPECT_EQ(CDC::FromHandle(cv.dc.m_hDC), &cv.dc);
    cv.dc.SelectObject(first);
    // A bitmap is selected into one DC at a time.
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&cv.dc, 2, 2);
    CDC a, b;
    a.CreateCompatibleDC(nullptr);
    b.CreateCompatibleDC(nullptr);
    CBitmap* oldA = a.SelectObject(&bmp);
    EXPECT_NE(oldA, nullptr);
    EXPECT_EQ(b.SelectObject(&bmp), nullptr);
    a.SelectObject(oldA);
    CBitmap* oldB = b.SelectObject(&bmp);
    EXPECT_NE(oldB, nullptr);
    b.SelectObject(oldB);
    // A saved state keeps its bitmap bound to the DC until it is restored or dropped.
    CBitmap other;
    other.CreateCompatibleBitmap(&cv.dc, 2, 2);
    a.SelectObject(&bmp);
    const int saved = a.SaveDC();
    a.SelectObject(&other);
    EXPECT_EQ(b.SelectObject(&bmp), nullptr);
    a.RestoreDC(saved); // bmp is current again, other is free
    EXPECT_NE(b.SelectObject(&other), nullptr);
    b.SelectObject(oldB);
    a.SaveDC();
    a.DeleteDC(); // the saved and current bitmaps are free again
    EXPECT_NE(b.SelectObject(&bmp), nullptr);
    b.SelectObject(oldB);
}

TEST(GdiObjects, CompatibleBitmapsTakeTheFormatOfTheDC)
{
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap fromMem, fromScreen;
    fromMem.CreateCompatibleBitmap(&mem, 8, 8); // a new memory DC holds a monochrome bitmap
    HDC screen = GetDC(nullptr);
    fromScreen.Attach(CreateCompatibleBitmap(screen, 8, 8));
    ReleaseDC(nullptr, screen);
    BITMAP bm{};
    fromMem.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    fromScreen.GetBitmap(&bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_EQ(mem.GetDeviceCaps(BITSPIXEL), 32);
    EXPECT_GT(mem.GetDeviceCaps(HORZRES), 0);
}

} // namespace

namespace
{

TEST(GdiThreads, DrawingThreadPaintsItsPictureWhileTheWindowDrawsToo)
{
    // As the basemap drawing thread: a worker draws into its own off-screen DC (with its own pens,
    // brushes and font) while this thread makes and drops objects and combines pictures of its
    // own; the handle tables, fonts and wrappers are shared. Afterwards the window's combination
    // shows exactly the worker's picture. (The pixels of a picture that one thread draws while
    // another reads them are not guarded, so this thread reads the worker's only at the end.)
    HDC screen = GetDC(nullptr);
    HDC offscreen = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, 120, 90);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldPicture = SelectObject(offscreen, picture);
    PatBlt(offscreen, 0, 0, 120, 90, WHITENESS);
    std::thread worker(
        [offscreen]
        {
            LOGFONT lf{};
            lf.lfHeight = -11;
            HFONT font = CreateFontIndirect(&lf);
            HGDIOBJ oldFont = SelectObject(offscreen, font);
            SetBkMode(offscreen, TRANSPARENT);
            for (int i = 0; i < 200; ++i)
            {
                HPEN pen = CreatePen(PS_SOLID, 1 + i % 3, RGB(i % 200, 0, 0));
                HBRUSH brush = CreateHatchBrush(i % 6, RGB(0, 0, 200));
                HGDIOBJ op = SelectObject(offscreen, pen), ob = SelectObject(offscreen, brush);
                const POINT pts[] = {{i % 120, 0}, {119 - i % 120, 89}, {60, i % 90}};
                Polygon(offscreen, pts, 3);
                TextOut(offscreen, i % 100, i % 80, L"Map", 3);
                SelectObject(offscreen, op);
                SelectObject(offscreen, ob);
                DeleteObject(pen);
                DeleteObject(brush);
            }
            SelectObject(offscreen, oldFont);
            DeleteObject(font);
        });
    Canvas map(120, 90), mine(120, 90);
    for (int i = 0; i < 100; ++i)
    {
        CPen pen(PS_DASH, 1, RGB(0, i, 0));
        CBrush brush(HS_CROSS, RGB(i, i, i));
        CPen* op = mine.dc.SelectObject(&pen);
        CBrush* ob = mine.dc.SelectObject(&brush);
        mine.dc.Ellipse(i % 60, i % 40, 60 + i % 60, 50);
        mine.dc.TextOut(i % 50, 10, L"Own", 3);
        mine.dc.SelectObject(op);
        mine.dc.SelectObject(ob);
        map.Clear(kWhite);
        map.dc.BitBlt(0, 0, 120, 90, &mine.dc, 0, 0, SRCAND);
    }
    worker.join();
    map.Clear(kWhite);
    BitBlt(map.dc, 0, 0, 120, 90, offscreen, 0, 0, SRCAND);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(map.At(x, y), GetPixel(offscreen, x, y)) << x << "," << y;
    SelectObject(offscreen, oldPicture);
    DeleteObject(picture);
    DeleteDC(offscreen);
}

} // namespace
