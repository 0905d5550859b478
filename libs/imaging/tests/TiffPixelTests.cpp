// TIFF files written by gdal_translate in every layout the reader takes, read here row by row and
// compared with GDAL's own reading of the same files (gdal_translate -of ENVI raw bytes and
// gdalinfo -checksum). Compressions the reader does not take are refused.
#include "ImagingTestUtil.h"
#include "imaging/CImage.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>

using namespace imgtest;

namespace
{
#undef REQUIRE_GDAL // another test file of the batch may have its own
// GTEST_SKIP returns from the function it stands in, so the macro has to be used directly in a
// test body; inside a helper it would leave only the helper and the test would run on.
#define REQUIRE_GDAL()                                                                                       \
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo"))                                              \
    GTEST_SKIP() << "GDAL's gdal_translate/gdalinfo are not installed"

// One file to generate and read. The name goes to GdalTiff and also becomes the gtest parameter
// name, so it has to be unique in the table and hold only letters, digits and underscores.
struct Variant
{
    const char* name;
    Source source;
    const char* options;
};

std::string MakeFixture(const Variant& v)
{
    return GdalTiff(v.name, v.source, v.options);
}

// Takes ownership of the raw pointer that OpenImage returns. A null result means the file was
// refused, which callers have to test before they use the image. Both parameter blocks are
// zero-initialised.
std::unique_ptr<CImage> Open(const std::string& name)
{
    Input_Trans_Params f{}, i{};
    return std::unique_ptr<CImage>(CImage::OpenImage(HandheldPath(name), f, i));
}

// Pixel values (samples per pixel each) of one row as read here, unpacking 1-bit rows.
std::vector<std::uint8_t> Samples(CImage& image, std::uint32_t row)
{
    // The reader's own line size sets the buffer, because ReadLine fills a whole row in the file's
    // packing. A failed read gives an empty vector, so callers compare the size before they touch
    // any element.
    std::vector<std::uint8_t> buffer(image.GetLineSizeInBytes());
    if (!image.ReadLine(row, buffer.data()))
        return {};
    const unsigned long cols = image.GetNumColumns();
    if (image.GetBitsPerPixel() == 1)
    {
        std::vector<std::uint8_t> bits(cols);
        // The leftmost pixel is the highest bit of its byte: column 10 lies in buffer[1] and is
        // shifted right by 7 - 2 = 5. One byte per pixel results, which is the form of GDAL's raw
        // bytes for the same file.
        for (unsigned long c = 0; c < cols; ++c)
            bits[c] = (buffer[c / 8] >> (7 - c % 8)) & 1;
        return bits;
    }
    // Drops whatever the line size holds beyond the pixels, so the result can be compared by size:
    // 10 columns of 24 bits keep 30 bytes.
    buffer.resize(cols * image.GetBitsPerPixel() / 8);
    return buffer;
}

class GdalPixels : public ::testing::TestWithParam<Variant>
{
};

TEST_P(GdalPixels, RowsAndChecksumsEqualGdal)
{
    REQUIRE_GDAL();
    const Variant& v = GetParam();
    const std::string name = MakeFixture(v);
    ASSERT_TRUE(Exists(HostPath(name))) << "gdal_translate did not write " << name;
    auto image = Open(name);
    ASSERT_TRUE(image) << name;
    ASSERT_EQ(image->GetNumColumns(), static_cast<unsigned long>(kWidth));
    ASSERT_EQ(image->GetNumRows(), static_cast<unsigned long>(kHeight));
    const std::vector<std::uint8_t> envi = EnviBytes(HostPath(name));
    const int bands = static_cast<int>(image->GetNumComponents());
    // One byte per sample is expected even for the 1-bit files. This check also keeps the row
    // offsets into envi below within range.
    ASSERT_EQ(envi.size(), static_cast<size_t>(kWidth) * kHeight * bands);
    const size_t rowBytes = static_cast<size_t>(kWidth) * bands;

    // Top to bottom, then in a shuffled order: every row equals GDAL's, byte for byte.
    std::vector<std::vector<std::uint8_t>> rows(kHeight);
    // The rows kept here are the reference for the shuffled reads, the spans and the checksums
    // that follow, so a row of the wrong size ends the test at once.
    for (int r = 0; r < kHeight; ++r)
    {
        rows[r] = Samples(*image, static_cast<std::uint32_t>(r));
        ASSERT_EQ(rows[r].size(), rowBytes) << name << " row " << r;
        EXPECT_TRUE(std::equal(rows[r].begin(), rows[r].end(), envi.begin() + static_cast<long>(r * rowBytes)))
            << name << " row " << r;
    }
    std::vector<int> order(kHeight);
    std::iota(order.begin(), order.end(), 0);
    // Rows out of order make the reader jump back and forth between strips or tiles, which would
    // expose state left over from the previous read. The constant seed makes a failure repeatable.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int r : order)
        EXPECT_EQ(Samples(*image, static_cast<std::uint32_t>(r)), rows[r]) << name << " row " << r << " again";

    // Spans from the middle of a row.
    if (image->GetBitsPerPixel() >= 8)
    {
        std::vector<std::uint8_t> span(image->GetLineSizeInBytes());
        for (int r : {0, kHeight / 2, kHeight - 1})
        {
            // The arguments after the row are the first column and the number of columns, while
            // the comparison counts bytes: with three bands, columns 5 to 24 are bytes 15 to 74 of
            // the row.
            ASSERT_TRUE(image->ReadLine(static_cast<std::uint32_t>(r), 5u, 20u, span.data()));
            EXPECT_TRUE(std::equal(span.begin(), span.begin() + 20 * bands, rows[r].begin() + 5 * bands))
                << name << " span of row " << r;
        }
        // Columns 30 to 37 would need a row of 38 pixels; the read has to fail as a whole and not
        // deliver a shortened span.
        EXPECT_FALSE(image->ReadLine(0u, 30u, 8u, span.data())) << "a span past the row's end";
    }

    // gdalinfo -checksum of every band equals the checksum of what we read.
    const std::vector<int> sums = GdalChecksums(HostPath(name));
    // A missing checksum would make sums[b] run past the end, so the count is settled first.
    ASSERT_EQ(static_cast<int>(sums.size()), bands);
    for (int b = 0; b < bands; ++b)
    {
        // Picks one band out of the interleaved rows, row by row from the top, since GDAL's
        // checksum depends on the order of the values. With three bands, column 4 of the second
        // band is byte 4 * 3 + 1 = 13.
        std::vector<int> values;
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c)
                values.push_back(rows[r][static_cast<size_t>(c) * bands + b]);
        EXPECT_EQ(GdalChecksum(values, kWidth, kHeight), sums[b]) << name << " band " << b + 1;
    }
}

// PaletteColoursAreGdalsColourTable takes its file from here by position, so an entry added above
// px_palette or removed there shifts the index it uses.
const Variant kVariants[] = {
    {"px_rgb_strips", SRC_RGB, "-co BLOCKYSIZE=5"},
    {"px_rgb_tiled", SRC_RGB, "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16"},
    {"px_rgb_planar", SRC_RGB, "-co INTERLEAVE=BAND -co BLOCKYSIZE=5"},
    {"px_rgb_planar_onestrip", SRC_RGB, "-co INTERLEAVE=BAND -co BLOCKYSIZE=23"},
    {"px_rgb_packbits", SRC_RGB, "-co COMPRESS=PACKBITS -co BLOCKYSIZE=5"},
    {"px_rgb_bigendian", SRC_RGB, "-co ENDIANNESS=BIG -co BLOCKYSIZE=5"},
    {"px_rgb_bigendian_tiled", SRC_RGB, "-co ENDIANNESS=BIG -co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16"},
    {"px_rgb_onestrip", SRC_RGB, "-co BLOCKYSIZE=23"},
    {"px_grey_strips", SRC_GREY, "-co BLOCKYSIZE=4"},
    {"px_grey_tiled", SRC_GREY, "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16"},
    {"px_grey_packbits", SRC_GREY, "-co COMPRESS=PACKBITS -co BLOCKYSIZE=7"},
    {"px_grey_packbits_onestrip", SRC_GREY, "-co COMPRESS=PACKBITS -co BLOCKYSIZE=23"},
    {"px_grey_bigendian", SRC_GREY, "-co ENDIANNESS=BIG -co BLOCKYSIZE=4"},
    {"px_grey_onestrip", SRC_GREY, "-co BLOCKYSIZE=23"},
    {"px_bilevel_g4", SRC_BILEVEL, "-co NBITS=1 -co COMPRESS=CCITTFAX4 -co BLOCKYSIZE=6"},
    {"px_bilevel_g4_onestrip", SRC_BILEVEL, "-co NBITS=1 -co COMPRESS=CCITTFAX4 -co BLOCKYSIZE=23"},
    {"px_bilevel_g4_bigendian", SRC_BILEVEL, "-co NBITS=1 -co COMPRESS=CCITTFAX4 -co ENDIANNESS=BIG"},
    {"px_bilevel_raw", SRC_BILEVEL, "-co NBITS=1 -co BLOCKYSIZE=5"},
    {"px_palette", SRC_PALETTE, "-co BLOCKYSIZE=5"},
    {"px_palette_packbits", SRC_PALETTE, "-co COMPRESS=PACKBITS"},
};

// Names each case after its file in place of a number, so that one layout can be run alone, for
// example with the filter Layouts/GdalPixels.RowsAndChecksumsEqualGdal/px_palette.
INSTANTIATE_TEST_SUITE_P(Layouts, GdalPixels, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

TEST(GdalPixels, PaletteColoursAreGdalsColourTable)
{
    REQUIRE_GDAL();
    // Index 18 is px_palette, counted from 0.
    const std::string name = MakeFixture(kVariants[18]);
    auto image = Open(name);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetPhotometricInterpretation(), PHOTOMETRIC_PALETTE_COLOR);
    ASSERT_EQ(image->GetColorMapNumColors(), 256);
    // The VRT's table: entry i is (3i mod 256, 255 - i, 7i mod 256); GDAL stores it as 16-bit
    // values v * 257, read back as v.
    for (int i : {0, 1, 100, 255})
    {
        // For i = 100 the expected colour is red 300 mod 256 = 44, green 155 and blue 700 mod 256
        // = 188. Red is stored as 44 * 257 = 11308 and has to come back as exactly 44.
        const RGBQUAD q = image->GetColor(i);
        EXPECT_EQ(q.rgbRed, (i * 3) % 256) << i;
        EXPECT_EQ(q.rgbGreen, 255 - i) << i;
        EXPECT_EQ(q.rgbBlue, (i * 7) % 256) << i;
    }
}

// Noise compresses badly: a Group 4 strip of random pixels is several times the strip's raw size,
// so its data can only be found by the strip's byte count.
TEST(GdalPixels, NoisyGroupFourStripsEqualGdal)
{
    REQUIRE_GDAL();
    struct NoiseCase
    {
        const char* name;
        int width, height;
        const char* options;
    };
    // The second case is uneven on purpose of coverage: 53 columns leave 5 bits in the last byte
    // of a row, and 41 rows in strips of 10 leave a last strip of a single row.
    const NoiseCase cases[] = {
        {"px_noise_g4_200", 200, 200, "-co NBITS=1 -co COMPRESS=CCITTFAX4"},
        {"px_noise_g4_53x41", 53, 41, "-co NBITS=1 -co COMPRESS=CCITTFAX4 -co BLOCKYSIZE=10"},
    };
    for (const NoiseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The seed comes from the size, 200200 and 53041 here, so each case has its own noise and
        // gets the same pixels in every run.
        std::mt19937 random(static_cast<unsigned>(c.width * 1000 + c.height));
        std::string pgm = "P5\n" + std::to_string(c.width) + " " + std::to_string(c.height) + "\n255\n";
        // Binary PGM with a maximum of 255 takes one raw byte per pixel. The values are only 0 and
        // 1, so they fit NBITS=1 unchanged.
        for (int i = 0; i < c.width * c.height; ++i)
            pgm += static_cast<char>(random() & 1);
        const std::string source = HostPath(std::string(c.name) + ".pgm");
        WriteHostFile(source, pgm);
        const std::string name = std::string(c.name) + ".tif";
        ASSERT_TRUE(MakeOnce(name, "gdal_translate -q -of GTiff " + std::string(c.options) + " " +
                                       Quote(source) + " {tmp}"));
        const std::vector<std::uint8_t> envi = EnviBytes(HostPath(name));
        ASSERT_EQ(envi.size(), static_cast<size_t>(c.width) * c.height);
        auto image = Open(name);
        ASSERT_TRUE(image);
        for (int r = 0; r < c.height; ++r)
        {
            const std::vector<std::uint8_t> row = Samples(*image, static_cast<std::uint32_t>(r));
            // Samples returns an empty row when the read fails, so this check also reports refused
            // reads before the comparison.
            ASSERT_EQ(row.size(), static_cast<size_t>(c.width)) << "row " << r;
            EXPECT_TRUE(std::equal(row.begin(), row.end(), envi.begin() + static_cast<long>(r) * c.width))
                << "row " << r;
        }
    }
}

TEST(GdalPixels, LzwAndDeflateAreRefused)
{
    REQUIRE_GDAL();
    for (const char* compress : {"LZW", "DEFLATE"})
    {
        // The first letter selects both the file name and the option, giving each compression a
        // file of its own.
        const Variant v{compress[0] == 'L' ? "px_grey_lzw" : "px_grey_deflate", SRC_GREY,
                        compress[0] == 'L' ? "-co COMPRESS=LZW" : "-co COMPRESS=DEFLATE"};
        const std::string name = MakeFixture(v);
        EXPECT_FALSE(Open(name)) << compress << ": OpenImage takes only supported variants";
        TIFFImage tiff;
        // Opening the structure directly succeeds where OpenImage refuses: the compression is
        // judged by IsSupportedFormat, not by Open.
        ASSERT_TRUE(tiff.Open(HandheldPath(name), false)) << compress;
        EXPECT_FALSE(tiff.IsSupportedFormat()) << compress;
        std::vector<std::uint8_t> row(tiff.GetLineSizeInBytes());
        // Reading has to fail as well, even when the caller has not asked IsSupportedFormat, or
        // compressed bytes would pass for pixels.
        EXPECT_FALSE(tiff.ReadLine(0u, row.data())) << compress;
    }
}
} // namespace
