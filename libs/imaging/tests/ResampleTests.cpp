// Resampling image windows into device bitmaps, worked out by hand: nearest rows and columns at
// steps 1, 2 and 3 and at zoom 0.5, RGB byte order, 1-bit images, windows past the image, the
// bitmap depths and colour tables, and the bilinear and cubic interpolators on a 2 x 2 table.
#include "ImagingTestUtil.h"
#include "imaging/CImage.h"
#include "imaging/TIFFImage.h"

#include "ui/Gdi.h"
#include "ui/Wnd.h"
#include "core/Sync.h"

#include <gtest/gtest.h>

#include <memory>

using namespace imgtest;

namespace
{
// A TIFF in the device root, opened with its linear contrast table (identity at 50/50).
std::unique_ptr<TIFFImage> OpenFile(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    WriteHostFile(HostPath(name), bytes);
    auto tiff = std::make_unique<TIFFImage>();
    if (!tiff->Open(HandheldPath(name), true))
        return nullptr;
    return tiff;
}

// v(r, c) = 16 r + c on an n x n grey image.
std::unique_ptr<TIFFImage> Grey(int n)
{
    std::vector<std::uint8_t> px;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            px.push_back(static_cast<std::uint8_t>(16 * r + c));
    return OpenFile("grey" + std::to_string(n) + ".tif", GreyTiff(n, n, px));
}

struct Bits
{
    BYTE* bits = nullptr;
    long stride = 0;
};

Bits BitsOf(HBITMAP bmp)
{
    DIBSECTION ds{};
    ::GetObjectW(bmp, sizeof(ds), &ds);
    return {static_cast<BYTE*>(ds.dsBm.bmBits), ds.dsBm.bmWidthBytes};
}

// The bitmap's rows x columns bytes of an 8-bit DIB.
std::vector<std::vector<int>> Read8(HBITMAP bmp, int rows, int columns)
{
    const Bits b = BitsOf(bmp);
    std::vector<std::vector<int>> out(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out[r].push_back(b.bits[r * b.stride + c]);
    return out;
}

TEST(Resample, NearestRowsAndColumnsAtSteps)
{
    for (int n : {4, 8})
    {
        auto image = Grey(n);
        ASSERT_TRUE(image);
        for (int step : {1, 2, 3})
        {
            // The whole image into n / step (rounded up) pixels each way: bitmap pixel (i, j)
            // shows image pixel (trunc(i * n / NR), trunc(j * n / NC)).
            const int size = (n + step - 1) / step;
            HBITMAP bmp = image->CreateDIB(nullptr, static_cast<unsigned>(size), static_cast<unsigned>(size), true);
            ASSERT_TRUE(bmp);
            ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, static_cast<unsigned>(size), static_cast<unsigned>(size),
                                             0u, 0u, static_cast<unsigned>(n), static_cast<unsigned>(n), nullptr));
            const auto got = Read8(bmp, size, size);
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j)
                {
                    const int r = i * n / size, c = j * n / size;
                    EXPECT_EQ(got[i][j], 16 * r + c) << n << "x" << n << " step " << step << " at " << i << "," << j;
                }
            ::DeleteObject(bmp);
        }
    }
    // Worked out in full for 8 x 8 at step 3 (3 x 3 pixels, steps 8/3): rows and columns 0, 2, 5.
    auto image = Grey(8);
    HBITMAP bmp = image->CreateDIB(nullptr, 3, 3, true);
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 3u, 3u, 0u, 0u, 8u, 8u, nullptr));
    EXPECT_EQ(Read8(bmp, 3, 3), (std::vector<std::vector<int>>{{0, 2, 5}, {32, 34, 37}, {80, 82, 85}}));
    ::DeleteObject(bmp);
}

TEST(Resample, ZoomHalfRepeatsRowsAndColumns)
{
    auto image = Grey(4);
    HBITMAP bmp = image->CreateDIB(nullptr, 4, 4, true);
    // The window (1, 1, 2, 2) into 4 x 4: every image row and column twice.
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 4u, 4u, 1.0, 1.0, 2.0, 2.0, 0.0, 0.0, nullptr));
    EXPECT_EQ(Read8(bmp, 4, 4),
              (std::vector<std::vector<int>>{{17, 17, 18, 18}, {17, 17, 18, 18}, {33, 33, 34, 34}, {33, 33, 34, 34}}));
    ::DeleteObject(bmp);
}

TEST(Resample, FractionalWindowWithExplicitSteps)
{
    // From (y0, x0) = (2.5, 1.5) with steps 1.5: rows trunc(2.5, 4, 5.5) = 2, 4, 5 and columns
    // trunc(1.5, 3, 4.5) = 1, 3, 4; drawn at bitmap (1, 2) of a 5 x 6 bitmap.
    auto image = Grey(8);
    HBITMAP bmp = image->CreateDIB(nullptr, 5, 6, true);
    const Bits b = BitsOf(bmp);
    std::fill(b.bits, b.bits + 5 * b.stride, 0xEE);
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 1u, 2u, 3u, 3u, 2.5, 1.5, 4.5, 4.5, 1.5, 1.5, nullptr));
    const auto got = Read8(bmp, 5, 6);
    EXPECT_EQ(got[0], (std::vector<int>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(got[1], (std::vector<int>{0xEE, 0xEE, 33, 35, 36, 0xEE}));
    EXPECT_EQ(got[2], (std::vector<int>{0xEE, 0xEE, 65, 67, 68, 0xEE}));
    EXPECT_EQ(got[3], (std::vector<int>{0xEE, 0xEE, 81, 83, 84, 0xEE}));
    EXPECT_EQ(got[4][2], 0xEE);
    ::DeleteObject(bmp);
}

TEST(Resample, WindowPastTheImageLeavesTheBitmap)
{
    auto image = Grey(8);
    HBITMAP bmp = image->CreateDIB(nullptr, 4, 4, true);
    const Bits b = BitsOf(bmp);
    std::fill(b.bits, b.bits + 4 * b.stride, 0x55);
    // 5 + 3.6 rounds to 9, past the 8 columns; a bitmap rectangle past the bitmap; negative start.
    EXPECT_FALSE(image->ReadRectToDIB(bmp, 0u, 0u, 4u, 4u, 0.0, 5.0, 4.0, 3.6, 0.0, 0.0, nullptr));
    EXPECT_FALSE(image->ReadRectToDIB(bmp, 2u, 0u, 4u, 4u, 0.0, 0.0, 4.0, 4.0, 0.0, 0.0, nullptr));
    EXPECT_FALSE(image->ReadRectToDIB(bmp, 0u, 0u, 4u, 4u, -1.0, 0.0, 4.0, 4.0, 0.0, 0.0, nullptr));
    for (int i = 0; i < 4 * b.stride; ++i)
        ASSERT_EQ(b.bits[i], 0x55) << i;
    ::DeleteObject(bmp);
}

TEST(Resample, RgbBytesArriveBlueGreenRed)
{
    TiffWriter w;
    const std::vector<std::uint8_t> px = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const std::uint32_t at = w.AddData(px);
    w.Long(256, {2});
    w.Long(257, {2});
    w.Short(258, {8, 8, 8});
    w.Short(259, {1});
    w.Short(262, {2});
    w.Long(273, {at});
    w.Short(277, {3});
    w.Long(278, {2});
    auto image = OpenFile("rgb2.tif", w.Finish());
    ASSERT_TRUE(image);
    HBITMAP bmp = image->CreateDIB(nullptr, 2, 2, true);
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 2u, 2u, 0u, 0u, 2u, 2u, nullptr));
    const Bits b = BitsOf(bmp);
    EXPECT_EQ(std::vector<int>(b.bits, b.bits + 6), (std::vector<int>{30, 20, 10, 60, 50, 40}));
    EXPECT_EQ(std::vector<int>(b.bits + b.stride, b.bits + b.stride + 6), (std::vector<int>{90, 80, 70, 120, 110, 100}));
    ::DeleteObject(bmp);
}

TEST(Resample, OneBitImagesKeepTheirBits)
{
    // 16 x 2 bilevel: row 0 = 0xA5 0x0F, row 1 = 0xFF 0x00. At step 2 bitmap bit j is image bit 2j.
    TiffWriter w;
    const std::uint32_t at = w.AddData({0xA5, 0x0F, 0xFF, 0x00});
    w.Long(256, {16});
    w.Long(257, {2});
    w.Short(258, {1});
    w.Short(259, {1});
    w.Short(262, {0});
    w.Long(273, {at});
    w.Long(278, {2});
    auto image = OpenFile("bits.tif", w.Finish());
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->HasPixelAccess());
    HBITMAP bmp = image->CreateDIB(nullptr, 2, 8, true);
    const Bits b = BitsOf(bmp);
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 2u, 8u, 0u, 0u, 2u, 16u, nullptr));
    // 0xA5 0x0F = 1010 0101 0000 1111: bits 0, 2, 4, ... = 1 1 0 0 0 0 1 1.
    EXPECT_EQ(b.bits[0], 0xC3);
    EXPECT_EQ(b.bits[b.stride], 0xF0);
    // Min-is-white: the table runs from white to black.
    BITMAPINFO* info = image->GetBITMAPINFO(2, 8);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bmiHeader.biBitCount, 1);
    EXPECT_EQ(info->bmiHeader.biHeight, -2);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 2u);
    EXPECT_EQ(info->bmiColors[0].rgbRed, 255);
    EXPECT_EQ(info->bmiColors[1].rgbRed, 0);
    std::free(info);
    ::DeleteObject(bmp);
}

TEST(Resample, FourBitNibbles)
{
    // 4 x 1 of 4 bits: 0x12 0x34 (pixels 1 2 3 4); at zoom 0.5 each twice: 0x11 0x22 0x33 0x44.
    TiffWriter w;
    const std::uint32_t at = w.AddData({0x12, 0x34});
    w.Long(256, {4});
    w.Long(257, {1});
    w.Short(258, {4});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(273, {at});
    w.Long(278, {1});
    auto image = OpenFile("nibbles.tif", w.Finish());
    ASSERT_TRUE(image);
    HBITMAP bmp = image->CreateDIB(nullptr, 1, 8, true);
    ASSERT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 1u, 8u, 0u, 0u, 1u, 4u, nullptr));
    const Bits b = BitsOf(bmp);
    EXPECT_EQ(std::vector<int>(b.bits, b.bits + 4), (std::vector<int>{0x11, 0x22, 0x33, 0x44}));
    BITMAPINFO* info = image->GetBITMAPINFO(1, 8);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 16u);
    EXPECT_EQ(info->bmiColors[1].rgbGreen, 17); // 255 / 15 per entry
    std::free(info);
    ::DeleteObject(bmp);
}

TEST(Resample, BitmapsAreTopDownWithTheImagesDepthAndAlignedRows)
{
    auto image = Grey(4);
    HBITMAP bmp = image->CreateDIB(nullptr, 10, 5, true);
    ASSERT_TRUE(bmp);
    DIBSECTION ds{};
    ASSERT_GT(::GetObjectW(bmp, sizeof(ds), &ds), 0);
    EXPECT_EQ(ds.dsBm.bmWidth, 8) << "5 columns of 8 bits widen to a whole 32-bit word";
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(std::labs(ds.dsBm.bmHeight), 10);
    ::DeleteObject(bmp);
    EXPECT_FALSE(image->CreateDIB(nullptr, 0, 5, true));
    // Drawn through a memory DC: the top image row lies at the top of the picture.
    HBITMAP pic = image->CreateDIB(nullptr, 4, 4, true);
    ASSERT_TRUE(image->ReadRectToDIB(pic, 0u, 0u, 4u, 4u, 0u, 0u, 4u, 4u, nullptr));
    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(pic));
    EXPECT_EQ(mem.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(1, 3), RGB(49, 49, 49));
    mem.SelectObject(old);
    ::DeleteObject(pic);
}

TEST(Resample, BilinearAndCubicOnATwoByTwoTable)
{
    BYTE row0[2] = {10, 20}, row1[2] = {30, 60};
    int c0 = -1, c1 = -1, c2 = -1;
    // Bilinear: (0.5, 0.5): top 15, bottom 45, value 30; (0.25, 0.75): 12.5 + 0.75 * 25 = 31.25.
    ASSERT_TRUE(CImage::InterpolatePixel(0.5, 0.5, row0, row1, 1, c0, c1, c2));
    EXPECT_EQ(c0, 30);
    CImage::InterpolatePixel(0.25, 0.75, row0, row1, 1, c0, c1, c2);
    EXPECT_EQ(c0, 31);
    CImage::InterpolatePixel(1.0, 0.0, row0, row1, 1, c0, c1, c2);
    EXPECT_EQ(c0, 20) << "a whole x takes the column itself";
    BYTE rgb0[6] = {0, 100, 200, 10, 110, 210}, rgb1[6] = {20, 120, 220, 30, 130, 230};
    CImage::InterpolatePixel(0.5, 0.5, rgb0, rgb1, 3, c0, c1, c2);
    EXPECT_EQ(c0, 15);
    EXPECT_EQ(c1, 115);
    EXPECT_EQ(c2, 215);

    // Cubic kernel: 1 at 0, 0 at 1 and 2, -0.0625 at 1.5, 0.5625 at 0.5.
    EXPECT_DOUBLE_EQ(CImage::GetCubicInterpolationFactor(0), 1.0);
    EXPECT_DOUBLE_EQ(CImage::GetCubicInterpolationFactor(1), 0.0);
    EXPECT_DOUBLE_EQ(CImage::GetCubicInterpolationFactor(2), 0.0);
    EXPECT_DOUBLE_EQ(CImage::GetCubicInterpolationFactor(1.5), -0.0625);
    EXPECT_DOUBLE_EQ(CImage::GetCubicInterpolationFactor(0.5), 0.5625);
    // Lines iy-1 .. iy+2 clamped to the table: (row0, row0, row1, row1). At (0.5, 0.5) the column
    // weights give 0.5 (p0 + p1) per line and the line weights 0.5 per row: 30. At (0.25, 0) the
    // column weights are 0.796875 and 0.203125 and only row 0 counts: 12.03125.
    ASSERT_TRUE(CImage::CubicInterpolatePixel(0.5, 0.5, row0, row0, row1, row1, 1, 2, c0, c1, c2));
    EXPECT_EQ(c0, 30);
    CImage::CubicInterpolatePixel(0.25, 0.0, row0, row0, row1, row1, 1, 2, c0, c1, c2);
    EXPECT_EQ(c0, 12);
}
} // namespace

namespace
{
TEST(Resample, SmallDepthBitmapsCopyThroughTheirColourTables)
{
    // A 1-bit min-is-white image: bit 0 white, bit 1 black once copied into a 32-bit DC.
    TiffWriter w;
    const std::uint32_t at = w.AddData({0xF0, 0x0F});
    w.Long(256, {8});
    w.Long(257, {2});
    w.Short(258, {1});
    w.Short(259, {1});
    w.Short(262, {0});
    w.Long(273, {at});
    w.Long(278, {2});
    WriteHostFile(HostPath("white.tif"), w.Finish());
    TIFFImage image;
    ASSERT_TRUE(image.Open(HandheldPath("white.tif"), true));
    HBITMAP bmp = image.CreateDIB(nullptr, 2, 8, true);
    ASSERT_TRUE(image.ReadRectToDIB(bmp, 0u, 0u, 2u, 8u, 0u, 0u, 2u, 8u, nullptr));
    CDC source, target;
    ASSERT_TRUE(source.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(target.CreateCompatibleDC(nullptr));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    info.bmiHeader.biHeight = -2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP screen = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldSource = source.SelectObject(static_cast<HGDIOBJ>(bmp));
    HGDIOBJ oldTarget = target.SelectObject(static_cast<HGDIOBJ>(screen));
    ASSERT_TRUE(target.BitBlt(0, 0, 8, 2, &source, 0, 0, SRCCOPY));
    EXPECT_EQ(target.GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(target.GetPixel(7, 0), RGB(255, 255, 255));
    EXPECT_EQ(target.GetPixel(0, 1), RGB(255, 255, 255));
    EXPECT_EQ(target.GetPixel(7, 1), RGB(0, 0, 0));
    source.SelectObject(oldSource);
    target.SelectObject(oldTarget);
    ::DeleteObject(bmp);
    ::DeleteObject(screen);
}

TEST(Resample, PreviewDrawsIntoAWindow)
{
    auto image = Grey(8);
    ASSERT_TRUE(image);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, L"Preview", WS_POPUP | WS_VISIBLE, 0, 0, 16, 16, nullptr, nullptr));
    // Zoom 0.5 from the image origin: every image pixel covers 2 x 2 window pixels.
    image->Preview(window, 0, 0, 0.5);
    CDC* dc = window.GetDC();
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->GetPixel(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(dc->GetPixel(3, 5), RGB(33, 33, 33)); // image (2, 1) = 16 * 2 + 1
    EXPECT_EQ(dc->GetPixel(15, 15), RGB(119, 119, 119));
    window.ReleaseDC(dc);
    window.DestroyWindow();
}
} // namespace

namespace
{
TEST(Resample, ACancelledReadStopsAndSaysSo)
{
    auto image = Grey(8);
    HBITMAP bmp = image->CreateDIB(nullptr, 8, 8, true);
    const Bits b = BitsOf(bmp);
    std::fill(b.bits, b.bits + 8 * b.stride, 0x77);
    HANDLE cancel = ::CreateEvent(nullptr, FALSE, TRUE, nullptr); // already signalled
    EXPECT_FALSE(image->ReadRectToDIB(bmp, 0u, 0u, 8u, 8u, 0.0, 0.0, 8.0, 8.0, 0.0, 0.0, cancel));
    EXPECT_TRUE(image->ThreadTerminated()) << "the bitmap was left incomplete";
    EXPECT_EQ(b.bits[0], 0x77);
    // A read whose event stays clear runs to its end and is not terminated.
    EXPECT_TRUE(image->ReadRectToDIB(bmp, 0u, 0u, 8u, 8u, 0.0, 0.0, 8.0, 8.0, 0.0, 0.0, cancel));
    EXPECT_FALSE(image->ThreadTerminated());
    EXPECT_EQ(b.bits[9], 17);
    ::CloseHandle(cancel);
    ::DeleteObject(bmp);
}
} // namespace
