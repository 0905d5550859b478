// The own tiled format: hand-built files of every compression, builds from GeoTIFFs written by
// GDAL (checked with gdalinfo -checksum and GDAL's own pixels), mosaics, and damaged files.
#include "ImagingTestUtil.h"
#include "imaging/COrvaImage.h"
#include "imaging/JpegCodec.h"
#include "imaging/TIFFImage.h"

#include "core/Collections.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/resource.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

using namespace imgtest;
namespace fs = std::filesystem;

namespace
{
#undef REQUIRE_GDAL // another test file of the batch may have its own
// GTEST_SKIP returns from the enclosing function, so the macro has to stand in the test body
// itself. In a helper it would leave just that helper and the test would go on.
#define REQUIRE_GDAL()                                                                                       \
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo"))                                                \
    GTEST_SKIP() << "GDAL's gdal_translate/gdalinfo are not installed"

// Appends the lowest byte first, whatever the host's byte order: 768 goes out as 0, 3, 0, 0.
// Records are built from such words, so eleven of them make the 44 bytes that the offset sums
// below count on.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that must already be there. Nothing grows, so at + 3 has to lie inside the
// vector.
void Set(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A hand-built 8-bit file: level 0 of 300 x 40 (4 tiles: raw, JPEG, uniform, zlib), a reduced
// level of 63 x 10 stored raw, and a colour map of 256 greys. Record boundaries are noted.
struct HandFile
{
    std::vector<std::uint8_t> bytes;
    // Offsets just after the header, each record and each pixel block. The last one is where the
    // colour map starts, so cutting there removes the whole map.
    std::vector<std::size_t> boundaries;
    // For the JPEG tile these are the decoded pixels, not the ones that went into the encoder, so
    // the comparison can be exact in spite of the lossy codec.
    std::vector<std::uint8_t> level0; // the expected pixels, 300 x 40
    std::vector<std::uint8_t> level1; // 63 x 10
    // Byte offset of the record of tile 0. The record of tile n is 44 * n bytes further on.
    std::size_t firstTileRecord = 0;
};

// Neighbouring columns differ by 3 and neighbouring rows by 7, modulo 256, so a read shifted by
// one row or column gives other bytes. Pixel(35, 250) is 245 + 750 = 995, which wraps to 227.
std::uint8_t Pixel(std::uint32_t r, std::uint32_t c)
{
    return static_cast<std::uint8_t>((r * 7 + c * 3) & 0xFF);
}

// Works in the order the offsets demand: tile data is encoded first because its sizes fix where
// later blocks go, then come both levels' records, the pixel blocks in tile order, and the colour
// map last.
HandFile BuildHandFile()
{
    HandFile f;
    std::vector<std::uint8_t>& b = f.bytes;
    // The whole header starts as zeros and is patched in place. The word at 16, the colour map's
    // offset, has to wait until all data sizes are known.
    b.assign(kOifHeaderSize, 0);
    Set(b, 0, kOifMagic);
    Set(b, 4, 1);
    Set(b, 8, 1);
    // Offset of the first level record, which follows the header directly. A zero here means there
    // is no first level.
    Set(b, 12, kOifHeaderSize);
    f.boundaries.push_back(b.size());
    f.level0.assign(300 * 40, 0);
    struct Tile
    {
        // Column origin comes before row origin. The grid is 256 x 32, so 300 x 40 pixels leave a
        // right column 44 wide and a bottom row 8 high, and edge tiles carry their trimmed size.
        std::uint32_t c0, r0, w, h, comp;
        std::vector<std::uint8_t> data;
    } tiles[4] = {{0, 0, 256, 32, OIF_NONE, {}},
                  {256, 0, 44, 32, OIF_JPEG, {}},
                  {0, 32, 256, 8, OIF_UNIFORM, {}},
                  {256, 32, 44, 8, OIF_ZLIB, {}}};
    for (Tile& t : tiles)
    {
        // The tile's pixels are packed at its own width, with no padding up to 256 columns.
        std::vector<std::uint8_t> px(t.w * t.h);
        for (std::uint32_t r = 0; r < t.h; ++r)
            for (std::uint32_t c = 0; c < t.w; ++c)
                px[r * t.w + c] = t.comp == OIF_UNIFORM ? 77 : Pixel(t.r0 + r, t.c0 + c);
        if (t.comp == OIF_NONE)
            t.data = px;
        else if (t.comp == OIF_JPEG)
        {
            // Leaves room for a JPEG stream larger than its input: 44 * 32 = 1408 pixels get 13312
            // bytes. The length returned by the compressor then trims the block.
            t.data.resize(8 * px.size() + 2048);
            const int n = JPEGCompressImage(px.data(), int(t.w), int(t.h), 8, t.data.data(),
                                            int(t.data.size()), 100, 0);
            t.data.resize(static_cast<std::size_t>(n));
            JPEGExpandImage(t.data.data(), n, int(t.w), int(t.h), 8, px.data(), 0); // what a reader must see
        }
        else if (t.comp == OIF_ZLIB)
        {
            // compress reads len as the room available and writes back the length used, hence the
            // bound before the call and the second resize after it.
            uLongf len = compressBound(px.size());
            t.data.resize(len);
            compress(t.data.data(), &len, px.data(), px.size());
            t.data.resize(len);
        }
        // Done after the encoding step, so a JPEG tile contributes its decoded pixels. The uniform
        // tile has an empty data block and contributes 77 everywhere.
        for (std::uint32_t r = 0; r < t.h; ++r)
            for (std::uint32_t c = 0; c < t.w; ++c)
                f.level0[(t.r0 + r) * 300 + t.c0 + c] = px[r * t.w + c];
    }
    const std::size_t level0At = b.size();
    // Level 0 takes one level record and four tile records, 44 + 176 = 220 bytes. Its record must
    // name the next level before that level is written, so the place is computed here and the
    // writes below must add up to it.
    const std::size_t level1At = level0At + 44 + 4 * 44;
    // Eleven words: after the factor come the tile size 256 x 32, rows, columns, one band, 8 bits
    // per pixel, the tile count and the offset of the next level, where 0 ends the chain.
    auto levelHeader = [&](std::uint32_t factor, std::uint32_t rows, std::uint32_t cols, std::uint32_t count,
                           std::uint32_t next)
    {
        for (std::uint32_t v : {1u, 0u, factor, 256u, 32u, rows, cols, 1u, 8u, count, next})
            Put(b, v);
        f.boundaries.push_back(b.size());
    };
    levelHeader(1, 40, 300, 4, static_cast<std::uint32_t>(level1At));
    f.firstTileRecord = b.size();
    // Data blocks go after both level records: work out their offsets first.
    std::size_t dataAt = level1At + 44 + 44;
    std::vector<std::uint32_t> offsets;
    for (Tile& t : tiles)
    {
        // A uniform tile has no block in the file, so its offset and stored size are both 0 and
        // its value travels in the last word of the record.
        offsets.push_back(t.comp == OIF_UNIFORM ? 0u : static_cast<std::uint32_t>(dataAt));
        dataAt += t.data.size();
    }
    const std::uint32_t level1Data = static_cast<std::uint32_t>(dataAt);
    dataAt += 63 * 10;
    const std::uint32_t colorMapAt = static_cast<std::uint32_t>(dataAt);
    Set(b, 16, colorMapAt);
    for (int i = 0; i < 4; ++i)
    {
        const Tile& t = tiles[i];
        // The word order gives the byte positions used by the damage test: index 0, width 4,
        // height 8, unpacked size 12, compression 16, stored size 20, bits 24, offset 28, column
        // 32, row 36, value 40.
        for (std::uint32_t v : {std::uint32_t(i), t.w, t.h, t.w * t.h, t.comp, std::uint32_t(t.data.size()),
                                8u, offsets[static_cast<std::size_t>(i)], t.c0, t.r0, 77u})
            Put(b, v);
        f.boundaries.push_back(b.size());
    }
    levelHeader(4, 10, 63, 1, 0);
    f.level1.resize(63 * 10);
    // Each reduced pixel takes the level 0 formula at four times its row and column, so this
    // level's bytes can be told from level 0's.
    for (std::uint32_t r = 0; r < 10; ++r)
        for (std::uint32_t c = 0; c < 63; ++c)
            f.level1[r * 63 + c] = Pixel(r * 4, c * 4);
    // The raw tile states the same 630 bytes as unpacked and as stored size, and its record ends
    // with a value of 0 that a raw tile does not use.
    for (std::uint32_t v : {0u, 63u, 10u, 630u, 0u, 630u, 8u, level1Data, 0u, 0u, 0u})
        Put(b, v);
    f.boundaries.push_back(b.size());
    // The blocks must follow in the order in which the offsets were handed out. The uniform tile
    // adds no bytes, so its boundary repeats the one before.
    for (const Tile& t : tiles)
        b.insert(b.end(), t.data.begin(), t.data.end()), f.boundaries.push_back(b.size());
    b.insert(b.end(), f.level1.begin(), f.level1.end());
    f.boundaries.push_back(b.size());
    // The map is an entry count followed by three runs of 256 entries, each entry a full 32-bit
    // word. Equal runs make entry i the grey i.
    Put(b, 768);
    for (int k = 0; k < 3; ++k)
        for (std::uint32_t i = 0; i < 256; ++i)
            Put(b, i);
    return f;
}

// A null result means that the file was refused, which the damage tests count as the right answer.
std::unique_ptr<COrvaImage> OpenOif(const std::string& name)
{
    auto image = std::make_unique<COrvaImage>();
    if (!image->Open(HandheldPath(name), true))
        return nullptr;
    return image;
}

// Every row of level 0 of an image, packed.
std::vector<std::uint8_t> AllRows(CImage& image)
{
    // Bytes per packed row: 300 columns of 8 bits give 300, and 1100 columns of 24 bits give 3300.
    // Assumes a row fills whole bytes.
    const std::size_t stride = image.GetNumColumns() * image.GetBitsPerPixel() / 8;
    std::vector<std::uint8_t> out(stride * image.GetNumRows());
    for (std::uint32_t r = 0; r < image.GetNumRows(); ++r)
        if (!image.ReadLine(r, 0, static_cast<std::uint32_t>(image.GetNumColumns()), &out[r * stride]))
            return {};
    return out;
}

// Compares the start of each name, so a leftover that adds a suffix to the wanted name is found as
// well as the file itself.
bool NothingUnder(const std::string& name)
{
    for (const auto& e : fs::directory_iterator(RootDir()))
        if (e.path().filename().string().rfind(name, 0) == 0)
            return false;
    return true;
}
} // namespace

TEST(OifFormat, HandBuiltFileOfEveryCompression)
{
    const HandFile f = BuildHandFile();
    WriteHostFile(HostPath("oif_hand.oif"), f.bytes);
    auto image = OpenOif("oif_hand.oif");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetNumColumns(), 300u);
    EXPECT_EQ(image->GetNumRows(), 40u);
    EXPECT_EQ(image->GetNumLevels(), 2);
    EXPECT_FALSE(image->HasPyramid());
    EXPECT_EQ(image->GetPhotometricInterpretation(), PHOTOMETRIC_PALETTE_COLOR);
    EXPECT_EQ(image->GetContrast(), 50);
    EXPECT_EQ(image->GetColorMapSize(), 768);
    // Reading whole rows passes through all four decoders: rows 0 to 31 join the raw and JPEG
    // tiles, rows 32 to 39 the uniform and zlib tiles.
    EXPECT_EQ(AllRows(*image), f.level0);
    // The 63 x 10 level, stored without compression.
    CImageBlock* level1 = image->GetLevel(1);
    ASSERT_TRUE(level1);
    EXPECT_EQ(level1->m_Tiles[0]->m_nStoredSize, level1->m_Tiles[0]->m_nUnpackedSize);
    std::vector<std::uint8_t> row(63);
    for (std::uint32_t r = 0; r < 10; ++r)
    {
        ASSERT_TRUE(image->ReadLevelRow(1, r, 0, 63, row.data()));
        EXPECT_EQ(0, std::memcmp(row.data(), &f.level1[r * 63], 63)) << r;
    }
    // A read across tiles and refused ranges.
    std::vector<std::uint8_t> span(300);
    // Columns 250 to 299 of row 35: six pixels come from the uniform tile and 44 from the zlib
    // tile beside it, joined in one buffer.
    EXPECT_TRUE(image->ReadLine(35, 250, 50, span.data()));
    EXPECT_EQ(0, std::memcmp(span.data(), &f.level0[35 * 300 + 250], 50));
    // One row past the end, a span ending at column 301 of 300, and an empty span: a count of zero
    // is an error, not a trivial success.
    EXPECT_FALSE(image->ReadLine(40, 0, 1, span.data()));
    EXPECT_FALSE(image->ReadLine(0, 299, 2, span.data()));
    EXPECT_FALSE(image->ReadLine(0, 0, 0, span.data()));
}

// A stepped read takes the coarsest level whose factor stays below step + 1, and asks it for the
// row, first column and count divided by that factor. Four levels of factors 1, 4, 12 and 36 in
// tiles of 256 x 32: levels 0, 2 and 3 are uniform (10, 30, 40), level 1 holds a pattern.
TEST(OifFormat, SteppedReadChoosesTheLevelByFactor)
{
    // Every size is an exact division: 720 x 72 by 4, 12 and 36 gives 180 x 18, 60 x 6 and 20 x 2.
    // No rounding blurs the expected counts.
    const std::uint32_t factors[4] = {1, 4, 12, 36}, columns[4] = {720, 180, 60, 20},
                        rows[4] = {72, 18, 6, 2}, fills[4] = {10, 0, 30, 40};
    auto pattern = [](std::uint32_t r, std::uint32_t c)
    { return static_cast<std::uint8_t>((r * 7 + c) & 0xFF); };
    std::vector<std::uint8_t> b(kOifHeaderSize, 0);
    Set(b, 0, kOifMagic);
    Set(b, 4, 1);
    Set(b, 8, 1);
    Set(b, 12, kOifHeaderSize);
    // Level 0 has 3 x 3 tiles, the others one each: 4 level records and 12 tile records.
    const std::uint32_t level1Data = kOifHeaderSize + 16 * kOifRecordSize;
    for (int l = 0; l < 4; ++l)
    {
        // Rounds up to whole tiles: 720 columns need 3 across and 72 rows need 3 down, while each
        // reduced level fits in one tile.
        const std::uint32_t across = (columns[l] + 255) / 256, down = (rows[l] + 31) / 32;
        // The buffer ends where this level's own record begins, so the next level lies one level
        // record plus all its tile records further on: ten records for level 0.
        const std::uint32_t next =
            l == 3 ? 0u : static_cast<std::uint32_t>(b.size() + (1 + across * down) * kOifRecordSize);
        for (std::uint32_t v :
             {1u, 0u, factors[l], 256u, 32u, rows[l], columns[l], 1u, 8u, across * down, next})
            Put(b, v);
        for (std::uint32_t i = 0; i < across * down; ++i)
        {
            const std::uint32_t c0 = (i % across) * 256, r0 = (i / across) * 32;
            // Trims the tiles at the right and bottom edges. In level 0 the last column of tiles
            // is 720 - 512 = 208 wide and the last row 72 - 64 = 8 high.
            const std::uint32_t w = std::min(256u, columns[l] - c0), h = std::min(32u, rows[l] - r0);
            const bool raw = l == 1;
            // Level 1 is raw (code 0) with a stored size and an offset; the uniform tiles (code 2)
            // have zeros for both and rely on the fill value in the last word.
            for (std::uint32_t v : {i, w, h, w * h, raw ? 0u : 2u, raw ? w * h : 0u, 8u,
                                    raw ? level1Data : 0u, c0, r0, fills[l]})
                Put(b, v);
        }
    }
    // Level 1 owns the one pixel block, whose offset was written into its record in advance. The
    // records must end exactly there or its pixels would be read from the wrong place.
    ASSERT_EQ(b.size(), level1Data);
    for (std::uint32_t r = 0; r < rows[1]; ++r)
        for (std::uint32_t c = 0; c < columns[1]; ++c)
            b.push_back(pattern(r, c));
    WriteHostFile(HostPath("oif_steps.oif"), b);
    auto image = OpenOif("oif_steps.oif");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetNumLevels(), 4);
    EXPECT_TRUE(image->HasPyramid());

    // Steps on both sides of each switch. At 3.0 the factor 4 is not below 4.0, so level 0 stays;
    // at 3.5 it is below 4.5 and level 1 is taken. Likewise 12 is refused at 11.0 and accepted at
    // 11.5.
    const struct
    {
        double step;
        int level;
    } cases[] = {{2.9, 0}, {3.0, 0}, {3.5, 1}, {11.0, 1}, {11.5, 2}, {40.0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        // The buffer holds the full 720 pixels and starts as 0xEE, a value outside the three
        // fills, so a write beyond the reduced count shows.
        std::vector<std::uint8_t> row(720, 0xEE);
        int outStep = 0;
        // Row 36 divides evenly by every factor, giving rows 9, 3 and 1 of the reduced levels. The
        // position and count passed in are always in level 0 pixels.
        ASSERT_TRUE(image->ReadLine(36, 0, 720, c.step, outStep, row.data()));
        EXPECT_EQ(outStep, static_cast<int>(factors[c.level]));
        const std::uint32_t count = columns[c.level];
        for (std::uint32_t k = 0; k < count; ++k)
        {
            const std::uint8_t want =
                c.level == 1 ? pattern(36 / 4, k) : static_cast<std::uint8_t>(fills[c.level]);
            ASSERT_EQ(row[k], want) << k;
        }
        // Nothing is written past the reduced count.
        if (count < 720)
        {
            EXPECT_EQ(row[count], 0xEE);
        }
    }

    // Row 5, columns 100 to 499 at step 8: level 1 row 1, columns 25 to 124.
    std::vector<std::uint8_t> row(400, 0xEE);
    int outStep = 0;
    // Factor 4 is below 8 + 1 and factor 12 is not. The start is not a multiple of the step, yet
    // only the chosen level's factor divides it: 100 / 4 = 25.
    ASSERT_TRUE(image->ReadLine(5, 100, 400, 8.0, outStep, row.data()));
    EXPECT_EQ(outStep, 4);
    for (std::uint32_t k = 0; k < 100; ++k)
        ASSERT_EQ(row[k], pattern(1, 25 + k)) << k;
    EXPECT_EQ(row[100], 0xEE);

    // Two levels make no pyramid: any step reads level 0.
    const HandFile f = BuildHandFile();
    WriteHostFile(HostPath("oif_two_levels.oif"), f.bytes);
    auto two = OpenOif("oif_two_levels.oif");
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->HasPyramid());
    std::vector<std::uint8_t> line(300);
    // By the factor rule alone, step 10 would allow the level of factor 4. The returned step of 1
    // tells the caller that it got full resolution.
    ASSERT_TRUE(two->ReadLine(12, 0, 300, 10.0, outStep, line.data()));
    EXPECT_EQ(outStep, 1);
    EXPECT_EQ(0, std::memcmp(line.data(), &f.level0[12 * 300], 300));
}

// Each case starts from the same valid file and breaks one thing, so a refusal can be put down to
// that one change.
TEST(OifFormat, DamagedFilesAreRefusedWithoutCrashing)
{
    const HandFile f = BuildHandFile();
    // Truncated at every record boundary: either no image, or one whose damaged rows fail.
    for (std::size_t cut : f.boundaries)
    {
        if (cut >= f.bytes.size())
            continue;
        SCOPED_TRACE(cut);
        WriteHostFile(HostPath("oif_cut.oif"),
                      std::vector<std::uint8_t>(f.bytes.begin(), f.bytes.begin() + long(cut)));
        auto image = OpenOif("oif_cut.oif");
        if (!image)
            continue;
        // An empty result stands for a row that failed to read. What is ruled out is a read that
        // reports success with wrong pixels; a cut behind the level 0 data may still give a full
        // picture.
        const std::vector<std::uint8_t> rows = AllRows(*image);
        EXPECT_TRUE(rows.empty() || rows == f.level0);
    }
    // Lying tile records: each one makes the file refused.
    struct Lie
    {
        std::size_t field; // byte in the first tile record
        std::uint32_t value;
    } lies[] = {{0, 3},         {4, 300},       {8, 33}, {12, 99999}, {16, 9},
                {20, 1u << 30}, {28, 1u << 30}, {32, 1}, {36, 32},    {24, 24}};
    // The values contradict the grid or the file: a tile 300 wide in a 256 grid, 99999 unpacked
    // bytes where 256 * 32 = 8192, an unknown compression 9, sizes and offsets of 2^30 past the
    // end of the file. All must be caught on opening, before any pixel is read.
    for (const Lie& lie : lies)
    {
        SCOPED_TRACE(lie.field);
        std::vector<std::uint8_t> bytes = f.bytes;
        Set(bytes, f.firstTileRecord + lie.field, lie.value);
        WriteHostFile(HostPath("oif_lie.oif"), bytes);
        EXPECT_FALSE(OpenOif("oif_lie.oif"));
    }
    // A JPEG tile whose stream describes another size fails the read, not the buffer.
    {
        std::vector<std::uint8_t> bytes = f.bytes;
        // Adding 44 steps over the first tile record to the second, and 20 is the stored size
        // within it.
        Set(bytes, f.firstTileRecord + 44 + 20, 10); // the JPEG tile's stored size cut to 10 bytes
        WriteHostFile(HostPath("oif_badjpeg.oif"), bytes);
        auto image = OpenOif("oif_badjpeg.oif");
        // The shortened size still lies inside the file, so the record looks plausible and opening
        // succeeds. The damage appears when the tile is decoded.
        ASSERT_TRUE(image);
        std::vector<std::uint8_t> row(300);
        // The full row needs the broken tile and fails, while columns 0 to 255 lie in the raw tile
        // alone and still read. One bad tile does not spoil its neighbours.
        EXPECT_FALSE(image->ReadLine(0, 0, 300, row.data()));
        EXPECT_TRUE(image->ReadLine(0, 0, 256, row.data()));
    }
    // Magic, version and a missing first level.
    for (auto [at, value] : {std::pair<std::size_t, std::uint32_t>{0, 1}, {4, 2}, {12, 0}})
    {
        std::vector<std::uint8_t> bytes = f.bytes;
        Set(bytes, at, value);
        WriteHostFile(HostPath("oif_head.oif"), bytes);
        EXPECT_FALSE(OpenOif("oif_head.oif"));
    }
    // A chain of 11 levels: the reader stops after 10.
    {
        std::vector<std::uint8_t> bytes(kOifHeaderSize, 0);
        Set(bytes, 0, kOifMagic);
        // The words at 4 and 8 stay 0 here, and the file is still expected to open, whereas a 2 at
        // offset 4 is refused above.
        Set(bytes, 12, kOifHeaderSize);
        for (std::uint32_t i = 0; i < 11; ++i)
        {
            // Each level is one level record and one tile record, 88 bytes, and the eleventh ends
            // the chain with 0.
            const std::uint32_t next = i == 10 ? 0 : static_cast<std::uint32_t>(bytes.size() + 88);
            // The factors run 1, 2, 4, 6 up to 20, so they rise along the chain. Each level is a
            // single pixel held by a uniform tile, which needs no data block.
            for (std::uint32_t v : {1u, 0u, i == 0 ? 1u : i * 2, 256u, 32u, 1u, 1u, 1u, 8u, 1u, next})
                Put(bytes, v);
            for (std::uint32_t v : {0u, 1u, 1u, 1u, 2u, 0u, 8u, 0u, 0u, 0u, 9u})
                Put(bytes, v);
        }
        WriteHostFile(HostPath("oif_eleven.oif"), bytes);
        auto image = OpenOif("oif_eleven.oif");
        ASSERT_TRUE(image);
        // The surplus level is dropped and the file stays usable; a long chain is not a reason to
        // refuse it.
        EXPECT_EQ(image->GetNumLevels(), 10);
    }
}

// Palette pixels are indices, so the build must be lossless and the reduced level must pick
// pixels: an average of two indices would name an unrelated colour.
TEST(OifBuild, PaletteGeoTiffKeepsEveryPixelAndReducedLevelsDecimate)
{
    REQUIRE_GDAL();
    // 600 x 400 palette image: limit 6, levels of factors 1 (zlib) and 4 (150 x 100, stored raw).
    MakeOnce("oif_src_pal.tif", "gdal_translate -q -outsize 600 400 -r near -a_srs EPSG:32633 -a_ullr 500000 "
                                "4000400 500600 4000000 " +
                                    Quote(SourcePaletteVrt()) + " {tmp}");
    TIFFImage source;
    ASSERT_TRUE(source.Open(HandheldPath("oif_src_pal.tif"), false));
    COrvaImage image;
    ASSERT_TRUE(image.CreateFromImage(HandheldPath("oif_pal.oif"), source));
    // A finished build leaves the object open for reading, so the pixels below come through the
    // same object that wrote them.
    ASSERT_TRUE(image.IsOpen());
    ASSERT_EQ(image.GetNumLevels(), 2);
    EXPECT_EQ(image.GetLevel(0)->m_Tiles[0]->m_nCompression, OIF_ZLIB);
    EXPECT_EQ(image.GetLevel(1)->m_Tiles[0]->m_nCompression, OIF_NONE);
    const std::vector<std::uint8_t> rows = AllRows(image);
    std::vector<int> values(rows.begin(), rows.end());
    // The checksum is taken over the values read back and compared with the one gdalinfo reports
    // for the source, so GDAL is the judge rather than the project's own TIFF reader.
    EXPECT_EQ(GdalChecksum(values, 600, 400), GdalChecksums(HostPath("oif_src_pal.tif")).at(0));
    std::vector<std::uint8_t> row(150);
    for (std::uint32_t r = 0; r < 100; ++r)
    {
        ASSERT_TRUE(image.ReadLevelRow(1, r, 0, 150, row.data()));
        // Reduced pixel (r, c) is level 0 pixel (4r, 4c): column 149 of the reduced row comes from
        // column 596.
        for (std::uint32_t c = 0; c < 150; ++c)
            ASSERT_EQ(row[c], rows[r * 4 * 600 + c * 4]) << r << "," << c;
    }
    EXPECT_EQ(image.GetColorMapSize(), source.GetColorMapSize());
    CAffine a;
    ASSERT_TRUE(image.GetImageToMapAffine(a));
    // The source spans 500000 to 500600 over 600 columns, so the origin is 500000 and a pixel is 1
    // map unit wide.
    EXPECT_DOUBLE_EQ(a.GetOffsetX(), 500000);
    EXPECT_DOUBLE_EQ(a.GetScaleX(), 1);
    // Reopened from disk, the same pixels.
    auto reopened = OpenOif("oif_pal.oif");
    ASSERT_TRUE(reopened);
    EXPECT_EQ(AllRows(*reopened), rows);
}

TEST(OifBuild, RgbJpegBuildStaysNearTheSource)
{
    REQUIRE_GDAL();
    MakeOnce("oif_src_rgb.tif",
             "gdal_translate -q -outsize 1100 800 -r bilinear " + Quote(SourceRgb()) + " {tmp}");
    const std::vector<std::uint8_t> gdal = EnviBytes(HostPath("oif_src_rgb.tif"));
    TIFFImage source;
    ASSERT_TRUE(source.Open(HandheldPath("oif_src_rgb.tif"), false));
    std::unique_ptr<CImage> built(CImage::CreateFrom(HandheldPath("oif_rgb.oif"), source, nullptr));
    ASSERT_TRUE(built);
    // The cast is unchecked. It relies on CreateFrom having built a COrvaImage for this file name.
    auto* image = static_cast<COrvaImage*>(built.get());
    // limit 12: factors 1, 4, 12; the factor-12 level (91 x 66) raw.
    ASSERT_EQ(image->GetNumLevels(), 3);
    EXPECT_EQ(image->GetLevel(1)->m_Header.columns, 275u);
    EXPECT_EQ(image->GetLevel(2)->m_Tiles[0]->m_nCompression, OIF_NONE);
    const std::vector<std::uint8_t> rows = AllRows(*image);
    ASSERT_EQ(rows.size(), gdal.size());
    // JPEG at quality 70 of a smooth picture: every byte within 24 and the mean within 2.
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const int d = std::abs(int(rows[i]) - int(gdal[i]));
        sum += d;
        worst = std::max(worst, d);
    }
    // The two limits catch different faults: the largest difference shows a locally damaged tile,
    // the mean a slight shift over the whole picture.
    EXPECT_LE(worst, 24);
    EXPECT_LT(sum / double(rows.size()), 2.0);
    // The stepped read takes the level that suits the step.
    std::vector<std::uint8_t> buffer(1100 * 3);
    int outStep = 0;
    // Factor 4 is below 9 but 12 is not, so the middle level answers. At step 2.9 factor 4 is not
    // below 3.9 and level 0 is read.
    ASSERT_TRUE(image->ReadLine(40, 0, 1100, 8.0, outStep, buffer.data()));
    EXPECT_EQ(outStep, 4);
    ASSERT_TRUE(image->ReadLine(40, 0, 1100, 2.9, outStep, buffer.data()));
    EXPECT_EQ(outStep, 1);
}

namespace
{
// Shared with the callback, which is a plain function and has no other way to report back. The
// test resets it before use.
int g_nCalls = 0;
// Returning false asks the build to stop.
bool CancelAtFirst(unsigned short*, int)
{
    ++g_nCalls;
    return false;
}
} // namespace

TEST(OifBuild, CancelledOrFailedBuildLeavesNoFile)
{
    REQUIRE_GDAL();
    const std::string src = GdalTiff("oif_small_rgb", SRC_RGB, "");
    TIFFImage source;
    ASSERT_TRUE(source.Open(HandheldPath(src), false));
    g_nCalls = 0;
    EXPECT_EQ(CImage::CreateFrom(HandheldPath("oif_cancel.oif"), source, CancelAtFirst), nullptr);
    // Exactly one call: the build obeys the first refusal and does not ask again.
    EXPECT_EQ(g_nCalls, 1);
    EXPECT_TRUE(NothingUnder("oif_cancel.oif"));
    // A full disk: writes past 64 KB fail (the file-size limit stands for the card).
    MakeOnce("oif_src_big.tif", "gdal_translate -q -outsize 2000 1000 " + Quote(SourceRgb()) + " {tmp}");
    TIFFImage big;
    ASSERT_TRUE(big.Open(HandheldPath("oif_src_big.tif"), false));
    struct rlimit old
    {
    };
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process when a write passes the limit. Once it is ignored, the
    // write fails with an error that the build can handle.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers the soft limit alone. The hard limit stays, so the old value can be put back without
    // privileges.
    small.rlim_cur = 64 * 1024;
    // The limit holds for the whole process, test log included, so the source file is made
    // beforehand and the result is kept in a variable and checked after the limit is restored.
    setrlimit(RLIMIT_FSIZE, &small);
    COrvaImage full;
    const bool built = full.CreateFromImage(HandheldPath("oif_full.oif"), big);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(built);
    EXPECT_FALSE(full.IsOpen());
    EXPECT_TRUE(NothingUnder("oif_full.oif"));
}

TEST(OifBuild, MosaicOfTwoSourcesSideBySide)
{
    REQUIRE_GDAL();
    MakeOnce("oif_mos_a.tif", "gdal_translate -q -outsize 300 200 " + Quote(SourceRgb()) + " {tmp}");
    MakeOnce("oif_mos_b.tif",
             "gdal_translate -q -outsize 300 200 -srcwin 5 3 20 15 " + Quote(SourceRgb()) + " {tmp}");
    TIFFImage a, b;
    ASSERT_TRUE(a.Open(HandheldPath("oif_mos_a.tif"), false));
    ASSERT_TRUE(b.Open(HandheldPath("oif_mos_b.tif"), false));
    const std::vector<std::uint8_t> pa = EnviBytes(HostPath("oif_mos_a.tif")),
                                    pb = EnviBytes(HostPath("oif_mos_b.tif"));
    // The first argument is the column where a source begins in the mosaic: 0 and 300 put the two
    // 300-wide pictures edge to edge, at scale 1.
    CombineImageInfo ia(0, 0, 0, 0, 300, 200, 1.0), ib(300, 0, 0, 0, 300, 200, 1.0);
    // The arrays hold bare pointers and are matched by position, so entry i of both must belong
    // together and the images and infos must outlive the build.
    CPtrArray images, infos;
    images.Add(&a);
    images.Add(&b);
    infos.Add(&ia);
    infos.Add(&ib);
    // Each kernel writes to the same file name, and the mosaic object goes out of scope at the end
    // of each pass, before the next one builds.
    for (SCALING_TYPE kernel : {SCALING_NEAREST, SCALING_BILINEAR, SCALING_CUBIC})
    {
        SCOPED_TRACE(int(kernel));
        COrvaImage mosaic;
        ASSERT_TRUE(mosaic.CreateImageFromImages(HandheldPath("oif_mosaic.oif"), CRect(0, 0, 600, 200),
                                                 images, infos, kernel));
        const std::vector<std::uint8_t> rows = AllRows(mosaic);
        ASSERT_EQ(rows.size(), 600u * 200 * 3);
        double sum = 0;
        for (std::uint32_t r = 0; r < 200; ++r)
            for (std::uint32_t c = 0; c < 600; ++c)
                for (int k = 0; k < 3; ++k)
                {
                    // Columns from 300 on belong to the second source, shifted back: mosaic column
                    // 450 is its column 150.
                    const std::uint8_t want =
                        c < 300 ? pa[(r * 300 + c) * 3 + k] : pb[(r * 300 + c - 300) * 3 + k];
                    sum += std::abs(int(rows[(r * 600 + c) * 3 + k]) - int(want));
                }
        // At scale 1 every kernel copies; the tiles are JPEG at quality 70 over blocky edges, so
        // the comparison is on average (measured 3.2 for all three kernels).
        EXPECT_LT(sum / double(rows.size()), 4.0);
    }
}

TEST(OifBuild, MosaicEqualsGdalwarpNearestOnTheSameGrid)
{
    REQUIRE_GDAL();
    // The macro does not look for gdalwarp, so this tool needs a check of its own.
    if (!HaveTool("gdalwarp"))
        GTEST_SKIP() << "GDAL's gdalwarp is not installed";
    // Two adjoining GeoTIFFs of 1 m pixels, the two halves of one smooth picture (so that the
    // JPEG tiles of the mosaic stay close to their pixels).
    MakeOnce("warp_whole.tif",
             "gdal_translate -q -outsize 600 200 -r bilinear " + Quote(SourceRgb()) + " {tmp}");
    MakeOnce("warp_a.tif",
             "gdal_translate -q -srcwin 0 0 300 200 -a_srs EPSG:32633 -a_ullr 500000 4000200 500300 "
             "4000000 " +
                 Quote(HostPath("warp_whole.tif")) + " {tmp}");
    MakeOnce("warp_b.tif",
             "gdal_translate -q -srcwin 300 0 300 200 -a_srs EPSG:32633 -a_ullr 500300 4000200 500600 "
             "4000000 " +
                 Quote(HostPath("warp_whole.tif")) + " {tmp}");
    // The extent of 600 by 200 metres on 600 x 200 pixels repeats the sources' own 1 m grid, so
    // nearest sampling copies pixels and gives an exact reference.
    MakeOnce("warp_ab.tif", "gdalwarp -q -r near -te 500000 4000000 500600 4000200 -ts 600 200 " +
                                Quote(HostPath("warp_a.tif")) + " " + Quote(HostPath("warp_b.tif")) +
                                " {tmp}");
    const std::vector<std::uint8_t> gdal = EnviBytes(HostPath("warp_ab.tif"));
    ASSERT_EQ(gdal.size(), 600u * 200 * 3);
    TIFFImage a, b;
    ASSERT_TRUE(a.Open(HandheldPath("warp_a.tif"), false));
    ASSERT_TRUE(b.Open(HandheldPath("warp_b.tif"), false));
    // Placed by their map positions on the mosaic's 1 m grid.
    CombineImageInfo ia(0, 0, 0, 0, 300, 200, 1.0), ib(300, 0, 0, 0, 300, 200, 1.0);
    CPtrArray images, infos;
    images.Add(&a);
    images.Add(&b);
    infos.Add(&ia);
    infos.Add(&ib);
    // The default quality is shared by all images. It is saved here and restored before the first
    // assertion that could leave the test, so that other tests keep their setting.
    const unsigned quality = COrvaImage::GetDefaultQuality();
    COrvaImage::SetDefaultQuality(100);
    COrvaImage mosaic;
    const bool built = mosaic.CreateImageFromImages(HandheldPath("warp_ours.oif"), CRect(0, 0, 600, 200),
                                                    images, infos, SCALING_NEAREST);
    COrvaImage::SetDefaultQuality(quality);
    ASSERT_TRUE(built);
    const std::vector<std::uint8_t> ours = AllRows(mosaic);
    ASSERT_EQ(ours.size(), gdal.size());
    // Mosaic tiles are JPEG (at quality 100 here, chroma still halved by libjpeg's defaults):
    // equal up to the codec's loss: under one level on average.
    int worst = 0;
    double sum = 0;
    for (std::size_t i = 0; i < ours.size(); ++i)
    {
        const int d = std::abs(int(ours[i]) - int(gdal[i]));
        worst = std::max(worst, d);
        sum += d;
    }
    EXPECT_LT(sum / double(ours.size()), 1.0);
    EXPECT_LE(worst, 32); // measured 28 where the picture changes fastest
}

// With a maximum of 4 the pool keeps five tiles, and the next one pushes out the tile that was
// loaded first.
TEST(OifPool, FirstInFirstOutWithMaxPlusOneResident)
{
    REQUIRE_GDAL();
    // A level of 2000 x 32 pixels: 8 tiles across in one tile row.
    MakeOnce("pool_src.tif", "gdal_translate -q -outsize 2000 32 " + Quote(SourceGrey()) + " {tmp}");
    TIFFImage source;
    ASSERT_TRUE(source.Open(HandheldPath("pool_src.tif"), false));
    COrvaImage image;
    ASSERT_TRUE(image.CreateFromImage(HandheldPath("pool.oif"), source));
    // A freshly opened image has no tiles loaded, so the counts below come from this test's reads
    // alone.
    auto reopened = OpenOif("pool.oif");
    ASSERT_TRUE(reopened);
    reopened->SetMaxNumBuffers(4);
    CImageBlock& level = *reopened->GetLevel(0);
    std::vector<std::uint8_t> px(1);
    // One pixel from each of five tiles: all five resident; a sixth evicts the first.
    for (std::uint32_t t = 0; t < 5; ++t)
        ASSERT_TRUE(reopened->ReadLine(0, t * 256, 1, px.data()));
    EXPECT_EQ(reopened->GetNumBuffers(), 5);
    for (std::uint32_t t = 0; t < 5; ++t)
        EXPECT_TRUE(level.m_Tiles[t]->IsResident()) << t;
    // Kept for the check that the sixth tile takes over the slot of the evicted one instead of
    // adding another.
    const int firstBuffer = level.m_Tiles[0]->m_nBufferIndex;
    // Column 1280 lies in tile 5, which is full width, so the pool again holds five blocks of 8192
    // bytes, 40960 in all.
    ASSERT_TRUE(reopened->ReadLine(0, 5 * 256, 1, px.data()));
    EXPECT_FALSE(level.m_Tiles[0]->IsResident());
    EXPECT_EQ(level.m_Tiles[5]->m_nBufferIndex, firstBuffer);
    EXPECT_EQ(reopened->GetPoolEntries(), 5);
    EXPECT_EQ(reopened->GetPoolBytes(), 5u * 256 * 32);
}

TEST(OifBuild, WindowCopyAndTransformKeepPixelsAndPlaces)
{
    REQUIRE_GDAL();
    MakeOnce("oif_src_pal.tif", "gdal_translate -q -outsize 600 400 -r near -a_srs EPSG:32633 -a_ullr 500000 "
                                "4000400 500600 4000000 " +
                                    Quote(SourcePaletteVrt()) + " {tmp}");
    TIFFImage source;
    ASSERT_TRUE(source.Open(HandheldPath("oif_src_pal.tif"), false));
    const std::vector<std::uint8_t> all = AllRows(source);
    // A window: its pixel (0, 0) maps where the source's (100, 50) did.
    std::unique_ptr<CImage> window(
        CImage::CreateFrom(HandheldPath("oif_window.oif"), source, CRect(100, 50, 356, 306), nullptr));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetNumColumns(), 256u);
    EXPECT_EQ(window->GetNumRows(), 256u);
    CAffine affine;
    // The window's origin moves with its corner: 500000 + 100 = 500100 across and 4000400 - 50 =
    // 4000350 down, as rows run southwards.
    ASSERT_TRUE(window->GetImageToMapAffine(affine));
    EXPECT_DOUBLE_EQ(affine.GetOffsetX(), 500100);
    EXPECT_DOUBLE_EQ(affine.GetOffsetY(), 4000350);
    std::vector<std::uint8_t> row(256);
    for (std::uint32_t r = 0; r < 256; ++r)
    {
        ASSERT_TRUE(window->ReadLine(r, row.data()));
        // The window's right and bottom edges are exclusive, 356 - 100 = 256 columns. Window pixel
        // (0, 0) is byte 50 * 600 + 100 of the source.
        ASSERT_EQ(0, std::memcmp(row.data(), &all[(r + 50) * 600 + 100], 256)) << r;
    }
    // The whole image resampled through its own affine: the same grid, the same pixels, and a
    // reduced level made from level 0 (limit 6: factor 4).
    CAffine own;
    CMapProjection projection;
    ASSERT_TRUE(source.GetImageToMapAffine(own));
    source.GetProjectionInfo(projection);
    std::unique_ptr<CImage> same(CImage::TransformFrom(HandheldPath("oif_transform.oif"), source,
                                                       CRect(0, 0, 600, 400), own, projection, nullptr));
    ASSERT_TRUE(same);
    // Equality can be exact because a palette source gives lossless tiles and the resampling grid
    // coincides with the source's.
    EXPECT_EQ(AllRows(*same), all);
    auto* oif = static_cast<COrvaImage*>(same.get());
    ASSERT_EQ(oif->GetNumLevels(), 2);
    std::vector<std::uint8_t> reduced(150);
    ASSERT_TRUE(oif->ReadLevelRow(1, 7, 0, 150, reduced.data()));
    for (std::uint32_t c = 0; c < 150; ++c)
        ASSERT_EQ(reduced[c], all[7 * 4 * 600 + c * 4]) << c;
}

TEST(OifFormat, TileWhoseJpegCompressionFailsIsNotWritten)
{
    // 16 bits per pixel: the JPEG library refuses two-component grey, the compressor gives -1.
    COrvaImage owner;
    CImageTile tile(&owner);
    tile.m_nColumns = 4;
    tile.m_nRows = 4;
    tile.m_nBitsPerPixel = 16;
    tile.m_nCompression = OIF_JPEG;
    tile.m_bDirty = true;
    CFile file;
    ASSERT_TRUE(file.Open(HandheldPath("oif_tile.bin"), CFile::modeCreate | CFile::modeReadWrite));
    // 4 x 4 pixels of 2 bytes make 32 bytes, so the size check passes and the failure comes from
    // the compressor.
    std::vector<std::uint8_t> pixels(32, 7);
    EXPECT_FALSE(tile.Encode(file, pixels.data(), 32));
    // A failed encode must leave the tile record and the file as they were; otherwise the record
    // would point at a block that was never written.
    EXPECT_EQ(tile.m_nDataOffset, 0u);
    EXPECT_EQ(tile.m_nStoredSize, 0u);
    EXPECT_EQ(file.GetLength(), 0u);
    // A size that does not fit the tile is refused before anything happens.
    tile.m_nBitsPerPixel = 8;
    // At 8 bits the tile needs 16 bytes, and the 32 offered no longer match.
    EXPECT_FALSE(tile.Encode(file, pixels.data(), 32));
}

// Lets the tests put an image together in memory and set its state directly, without building a
// file first.
class OifTestAccess
{
public:
    // The image takes ownership. The returned reference stays good when more levels are added,
    // since the vector moves pointers and not the levels.
    static CImageBlock& AddLevel(COrvaImage& image, std::unique_ptr<CImageBlock> level)
    {
        image.m_Levels.push_back(std::move(level));
        return *image.m_Levels.back();
    }
    // Has to be called before the level's tiles are laid out, because their compression is chosen
    // then: zlib with the flag set, JPEG for the 24-bit level without it.
    static void CarryColorMap(COrvaImage& image) { image.m_bCarriesColorMap = true; }
};

TEST(OifFormat, GrownTileMovesToTheEndAndShrunkTileStaysInPlace)
{
    COrvaImage owner;
    CFile file;
    ASSERT_TRUE(file.Open(HandheldPath("oif_grow.bin"), CFile::modeCreate | CFile::modeReadWrite));
    // Fills the header's place so that no block can begin at offset 0, the value that marks a tile
    // without a block.
    const std::vector<std::uint8_t> header(kOifHeaderSize, 0);
    file.Write(header.data(), kOifHeaderSize);
    auto made = std::make_unique<CImageBlock>(&owner);
    // 32 rows by 256 columns with 3 bands and 24 bits: exactly one tile. The tile count starts at
    // 0 and the layout call below creates the tile.
    made->m_Header = OIF_LEVEL_HEADER{1, 0, 1, 256, 32, 32, 256, 3, 24, 0, 0};
    CImageBlock& level = OifTestAccess::AddLevel(owner, std::move(made));
    // The level serves as its own model: the tiles are laid out from the header just assigned.
    ASSERT_TRUE(level.InitFromBlock(file, level));
    ASSERT_EQ(level.m_Tiles.size(), 1u);
    CImageTile& tile = *level.m_Tiles[0];
    EXPECT_EQ(tile.m_nCompression, OIF_JPEG);
    // Writes all 32 rows and flushes, so each call encodes the tile once. An assertion that fails
    // inside the lambda leaves the lambda, not the test.
    auto fill = [&](bool noisy)
    {
        std::vector<std::uint8_t> row(256 * 3);
        std::uint32_t seed = 99;
        for (std::uint32_t r = 0; r < 32; ++r)
        {
            // Takes the top byte of a generator whose 32-bit product wraps. The seed restarts at
            // 99 on each call, so the noise repeats; it compresses badly, while the flat 90
            // compresses well.
            for (auto& b : row)
                b = noisy ? static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24) : 90;
            ASSERT_TRUE(level.WriteRow(file, r, 0, 256, row.data()));
        }
        ASSERT_TRUE(level.FlushTiles(file));
    };
    fill(false);
    const std::uint32_t first = tile.m_nDataOffset, small = tile.m_nStoredSize;
    ASSERT_NE(first, 0u);
    fill(true);
    EXPECT_GT(tile.m_nStoredSize, small);
    EXPECT_GT(tile.m_nDataOffset, first) << "the grown block moved to the end";
    // The moved block ends exactly at the end of the file, so it was appended with nothing written
    // behind it.
    EXPECT_EQ(static_cast<std::uint64_t>(tile.m_nDataOffset) + tile.m_nStoredSize, file.GetLength());
    const std::uint32_t moved = tile.m_nDataOffset;
    fill(false);
    EXPECT_EQ(tile.m_nDataOffset, moved) << "a smaller block is rewritten in place";
    // The same flat picture encodes to the same size as at first, and the offset does not return
    // to the old place.
    EXPECT_EQ(tile.m_nStoredSize, small);
    // Read back from the file: the last picture.
    tile.ReleaseBuffer();
    std::vector<std::uint8_t> row(256 * 3);
    ASSERT_TRUE(level.ReadRow(file, 31, 0, 256, row.data()));
    // JPEG may round a flat colour by one level, so the comparison allows 1.
    for (std::uint8_t b : row)
        ASSERT_NEAR(b, 90, 1);
    // Drops the tiles while the image and the file they worked with still exist. The reference
    // tile must not be used after this.
    level.m_Tiles.clear();
}

// One pixel written into a level of three tiles across: the tile it falls in reads back as that
// pixel on zeros, and flushing gives every tile a block once, the untouched ones blank.
TEST(OifFormat, FlushWritesUntouchedTilesBlankOnce)
{
    COrvaImage owner;
    OifTestAccess::CarryColorMap(owner); // zlib tiles: exact pixels
    CFile file;
    ASSERT_TRUE(file.Open(HandheldPath("oif_flush.bin"), CFile::modeCreate | CFile::modeReadWrite));
    const std::vector<std::uint8_t> header(kOifHeaderSize, 0);
    file.Write(header.data(), kOifHeaderSize);
    auto made = std::make_unique<CImageBlock>(&owner);
    // 600 columns in tiles of 256 give widths of 256, 256 and 88, in a single tile row.
    made->m_Header = OIF_LEVEL_HEADER{1, 0, 1, 256, 32, 32, 600, 1, 8, 0, 0};
    CImageBlock& level = OifTestAccess::AddLevel(owner, std::move(made));
    ASSERT_TRUE(level.InitFromBlock(file, level));
    ASSERT_EQ(level.m_Tiles.size(), 3u);
    for (const auto& tile : level.m_Tiles)
    {
        EXPECT_EQ(tile->m_nCompression, OIF_ZLIB);
        EXPECT_EQ(tile->m_nDataOffset, 0u);
    }
    EXPECT_EQ(level.m_Tiles[2]->m_nColumns, 88u);

    const std::uint8_t pixel = 200;
    // Column 300 falls in tile 1, at its column 44. The neighbours must not be loaded for a write
    // that does not touch them.
    ASSERT_TRUE(level.WriteRow(file, 5, 300, 1, &pixel));
    EXPECT_TRUE(level.m_Tiles[1]->IsResident());
    EXPECT_FALSE(level.m_Tiles[0]->IsResident());
    EXPECT_FALSE(level.m_Tiles[2]->IsResident());

    ASSERT_TRUE(level.FlushTiles(file));
    std::vector<std::uint32_t> offsets;
    for (const auto& tile : level.m_Tiles)
    {
        // Tiles that were never written get a block too, so no record of the level is left without
        // data.
        EXPECT_NE(tile->m_nDataOffset, 0u);
        EXPECT_GT(tile->m_nStoredSize, 0u);
        offsets.push_back(tile->m_nDataOffset);
    }
    const ULONGLONG length = file.GetLength();
    // Nothing has changed since the first flush, so neither the length nor any offset may move.
    ASSERT_TRUE(level.FlushTiles(file));
    EXPECT_EQ(file.GetLength(), length) << "a second flush writes nothing new";
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(level.m_Tiles[i]->m_nDataOffset, offsets[i]) << i;

    // Read back from the file.
    for (const auto& tile : level.m_Tiles)
        tile->ReleaseBuffer();
    // Starts as 0xEE so that the zeros checked below must have come from the file.
    std::vector<std::uint8_t> row(600, 0xEE);
    for (std::uint32_t r = 0; r < 32; ++r)
    {
        ASSERT_TRUE(level.ReadRow(file, r, 0, 600, row.data())) << r;
        for (std::uint32_t c = 0; c < 600; ++c)
            ASSERT_EQ(row[c], r == 5 && c == 300 ? pixel : 0) << r << "," << c;
    }
    // Rows and spans outside the level are refused.
    EXPECT_FALSE(level.ReadRow(file, 32, 0, 1, row.data()));
    // The span 599 + 2 ends at 601, one past the 600 columns. The last write starts at column 600
    // itself, which is also outside.
    EXPECT_FALSE(level.ReadRow(file, 0, 599, 2, row.data()));
    EXPECT_FALSE(level.WriteRow(file, 32, 0, 1, &pixel));
    EXPECT_FALSE(level.WriteRow(file, 0, 600, 1, &pixel));
    level.m_Tiles.clear();
}
