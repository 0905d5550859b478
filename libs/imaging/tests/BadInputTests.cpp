// Broken and hostile files: truncated TIFFs at every offset, lying directory counts and offsets,
// huge sizes, short strip offset arrays, garbage Group 4 strips. Each gives false from Open or a
// failed read, never a crash or a read past an array (the sanitizer build watches).
#include "ImagingTestUtil.h"
#include "imaging/CImage.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <ctime>

using namespace imgtest;

namespace
{
// Opens the bytes as a TIFF and reads every row and a bitmap of it; the number of rows read.
int Exercise(const std::string& name, const std::vector<std::uint8_t>& bytes, bool* opened = nullptr)
{
    WriteHostFile(HostPath(name), bytes);
    TIFFImage tiff;
    const bool ok = tiff.Open(HandheldPath(name), true);
    if (opened)
        *opened = ok;
    if (!ok)
        return -1;
    int good = 0;
    const unsigned long rows = std::min<unsigned long>(tiff.GetNumRows(), 4096);
    std::vector<std::uint8_t> buffer(std::min<unsigned long>(tiff.GetLineSizeInBytes(), 1u << 24) + 16);
    if (tiff.GetLineSizeInBytes() <= (1u << 24))
        for (unsigned long r = 0; r < rows; ++r)
            good += tiff.ReadLine(static_cast<std::uint32_t>(r), buffer.data()) ? 1 : 0;
    const unsigned cols = static_cast<unsigned>(std::min<unsigned long>(tiff.GetNumColumns(), 64));
    if (cols > 0 && rows > 0)
        if (HBITMAP bmp = tiff.CreateDIB(nullptr, 8, cols, true))
        {
            tiff.ReadRectToDIB(bmp, 0u, 0u, 8u, cols, 0.0, 0.0, static_cast<double>(rows),
                               static_cast<double>(tiff.GetNumColumns()), 0.0, 0.0, nullptr);
            ::DeleteObject(bmp);
        }
    CAffine a;
    tiff.GetImageToMapAffine(a);
    CMapProjection p;
    tiff.GetProjectionInfo(p);
    tiff.GetMapDescription();
    return good;
}

// A valid striped RGB GeoTIFF of 6 x 5 with a colour map-free layout, two strips and GeoTIFF tags.
std::vector<std::uint8_t> GoodFile()
{
    TiffWriter w;
    std::vector<std::uint8_t> strip0(6 * 3 * 3, 50), strip1(6 * 2 * 3, 90);
    const std::uint32_t s0 = w.AddData(strip0), s1 = w.AddData(strip1);
    w.Long(256, {6});
    w.Long(257, {5});
    w.Short(258, {8, 8, 8});
    w.Short(259, {1});
    w.Short(262, {2});
    w.Long(273, {s0, s1});
    w.Short(277, {3});
    w.Long(278, {3});
    w.Long(279, {54, 36});
    w.Double(33550, {1, 1, 0});
    w.Double(33922, {0, 0, 0, 100, 200, 0});
    w.Short(34735, {1, 1, 0, 2, 1024, 0, 1, 1, 3072, 0, 1, 32633});
    w.Ascii(34737, "WGS 84 / UTM zone 33N|");
    return w.Finish();
}

TEST(BadInput, TruncatedAtEveryOffset)
{
    const std::vector<std::uint8_t> good = GoodFile();
    EXPECT_EQ(Exercise("trunc.tif", good), 5);
    for (size_t n = 0; n < good.size(); ++n)
    {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        Exercise("trunc.tif", cut);
    }
    // And the gdal_translate fixtures of the pixel tests, cut at many places.
    if (HaveTool("gdal_translate"))
        for (const char* name : {"bi_g4", "bi_pack", "bi_tiled", "bi_planar"})
        {
            const std::string options = std::string(name) == "bi_g4"      ? "-co NBITS=1 -co COMPRESS=CCITTFAX4"
                                        : std::string(name) == "bi_pack"  ? "-co COMPRESS=PACKBITS"
                                        : std::string(name) == "bi_tiled" ? "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16"
                                                                          : "-co INTERLEAVE=BAND";
            const std::string file = GdalTiff(name, std::string(name) == "bi_g4" ? SRC_BILEVEL : SRC_RGB, options);
            const std::vector<std::uint8_t> bytes = ReadHostFile(HostPath(file));
            ASSERT_FALSE(bytes.empty());
            for (size_t n = 0; n < bytes.size(); n += 1 + bytes.size() / 97)
                Exercise("trunc2.tif", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(n)));
        }
}

TEST(BadInput, LyingDirectoryCountsAndOffsets)
{
    bool opened = true;
    // The first directory beyond the end of the file.
    std::vector<std::uint8_t> f = GoodFile();
    f[4] = 0xF0, f[5] = 0xFF, f[6] = 0xFF, f[7] = 0x7F;
    EXPECT_EQ(Exercise("lie1.tif", f, &opened), -1);
    EXPECT_FALSE(opened);
    // A directory that claims 65535 entries.
    f = GoodFile();
    const std::uint32_t dir = f[4] | f[5] << 8 | f[6] << 16 | static_cast<std::uint32_t>(f[7]) << 24;
    f[dir] = 0xFF, f[dir + 1] = 0xFF;
    EXPECT_EQ(Exercise("lie2.tif", f, &opened), -1);
    // Not a TIFF: wrong order mark, wrong version.
    f = GoodFile();
    f[0] = 'X';
    EXPECT_EQ(Exercise("lie3.tif", f, &opened), -1);
    f = GoodFile();
    f[2] = 43;
    EXPECT_EQ(Exercise("lie4.tif", f, &opened), -1);

    // Entries whose counts and offsets lie: a billion strip offsets, a GeoKey directory past the
    // end, a tie point array of a billion doubles, a text that runs off the file.
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(16, 3));
    w.Long(256, {4});
    w.Long(257, {4});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Raw(273, 4, 1000000000u, at);
    w.Long(278, {4});
    w.Raw(34735, 3, 4000000000u, 12);
    w.Raw(33922, 12, 1000000000u, 8);
    w.Raw(34737, 2, 3000000000u, 8);
    w.Raw(320, 3, 0xFFFFFFFFu, 8);
    // Lying counts cost nothing: a text of three billion bytes past the end was once allocated
    // and cleared before its end was checked (seconds of processor time, gigabytes of memory).
    const std::clock_t start = std::clock();
    EXPECT_EQ(Exercise("lie5.tif", w.Finish(), &opened), 0);
    EXPECT_TRUE(opened) << "bad entries keep their defaults and the open goes on";
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 5.0) << "processor seconds";
}

TEST(BadInput, HugeSizesAreRefusedAtOpen)
{
    for (std::uint32_t width : {0x80000000u, 0xFFFFFFFFu, (1u << 20) + 1})
    {
        TiffWriter w;
        const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(64, 1));
        w.Long(256, {width});
        w.Long(257, {2});
        w.Short(258, {8, 8, 8});
        w.Short(277, {3});
        w.Short(259, {1});
        w.Long(273, {at});
        w.Long(278, {1});
        bool opened = true;
        EXPECT_EQ(Exercise("huge.tif", w.Finish(), &opened), -1) << width;
        EXPECT_FALSE(opened) << width;
    }
    TiffWriter deep;
    const std::uint32_t at = deep.AddData(std::vector<std::uint8_t>(64, 1));
    deep.Long(256, {4});
    deep.Long(257, {2});
    deep.Short(258, {60000});
    deep.Short(277, {60000});
    deep.Long(273, {at});
    deep.Long(278, {1});
    bool opened = true;
    Exercise("deep.tif", deep.Finish(), &opened);
    EXPECT_FALSE(opened);
}

TEST(BadInput, ShortStripOffsetsFailTheirRows)
{
    // Four rows of one strip each, but only two offsets.
    TiffWriter w;
    const std::uint32_t a = w.AddData({1, 1, 1, 1}), b = w.AddData({2, 2, 2, 2});
    w.Long(256, {4});
    w.Long(257, {4});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(273, {a, b});
    w.Long(278, {1});
    WriteHostFile(HostPath("short.tif"), w.Finish());
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(HandheldPath("short.tif"), false));
    std::vector<std::uint8_t> row(4);
    EXPECT_TRUE(tiff.ReadLine(1u, row.data()));
    EXPECT_EQ(row[0], 2);
    EXPECT_FALSE(tiff.ReadLine(2u, row.data()));
    EXPECT_FALSE(tiff.ReadLine(3u, row.data()));
    EXPECT_FALSE(tiff.ReadLine(4u, row.data())) << "past the last row";
    // The same rows through the pixel-access path of a bitmap read: rows 2 and 3 stay as they were.
    // Planar with short offsets too.
    TiffWriter p;
    const std::uint32_t pa = p.AddData(std::vector<std::uint8_t>(8, 5));
    p.Long(256, {4});
    p.Long(257, {2});
    p.Short(258, {8, 8, 8});
    p.Short(277, {3});
    p.Short(259, {1});
    p.Short(262, {2});
    p.Short(284, {2});
    p.Long(273, {pa});
    p.Long(278, {1});
    EXPECT_GE(Exercise("planar_short.tif", p.Finish()), 0);
}

TEST(BadInput, RowsPerStripBeyondTheImageIsOneStrip)
{
    TiffWriter w;
    std::vector<std::uint8_t> px(5 * 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = static_cast<std::uint8_t>(i);
    const std::uint32_t at = w.AddData(px);
    w.Long(256, {5});
    w.Long(257, {3});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(273, {at});
    w.Long(278, {0xFFFFFFFFu});
    WriteHostFile(HostPath("rps.tif"), w.Finish());
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(HandheldPath("rps.tif"), false));
    std::vector<std::uint8_t> row(5);
    ASSERT_TRUE(tiff.ReadLine(2u, row.data()));
    EXPECT_EQ(row, (std::vector<std::uint8_t>{10, 11, 12, 13, 14}));
    ASSERT_TRUE(tiff.ReadLine(0u, row.data()));
    EXPECT_EQ(row[4], 4);
}

TEST(BadInput, GarbageGroup4StripFailsItsRows)
{
    TiffWriter w;
    std::vector<std::uint8_t> garbage(64);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const std::uint32_t at = w.AddData(garbage);
    w.Long(256, {64});
    w.Long(257, {8});
    w.Short(258, {1});
    w.Short(259, {4});
    w.Short(262, {0});
    w.Long(273, {at});
    w.Long(278, {8});
    WriteHostFile(HostPath("g4bad.tif"), w.Finish());
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(HandheldPath("g4bad.tif"), true));
    std::vector<std::uint8_t> row(8);
    EXPECT_FALSE(tiff.ReadLine(0u, row.data()));
    EXPECT_FALSE(tiff.ReadLine(7u, row.data()));
}

TEST(BadInput, TilesBeyondTheOffsetsAreEmpty)
{
    // 32 x 16 in 16 x 16 tiles, but only the first tile's offset.
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(256, 77));
    w.Long(256, {32});
    w.Long(257, {16});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(322, {16});
    w.Long(323, {16});
    w.Long(324, {at});
    WriteHostFile(HostPath("tiles.tif"), w.Finish());
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(HandheldPath("tiles.tif"), false));
    std::vector<std::uint8_t> row(32);
    ASSERT_TRUE(tiff.ReadLine(3u, row.data()));
    EXPECT_EQ(row[15], 77);
    EXPECT_EQ(row[16], 0);
}
} // namespace
