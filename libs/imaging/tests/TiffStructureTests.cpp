// The file structure read by the TIFF reader (tags, strips, tiles, byte order) against libtiff's
// own tools on the same files (tiffinfo -s, tiffdump), and hand-made files for the cases no tool
// writes.
#include "ImagingTestUtil.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace imgtest;

namespace
{
#undef REQUIRE_TOOLS // another test file of the batch may have its own
// Skips the test when a tool is absent, so a machine without them reports no failure. It has to
// stand in the test body itself, because the skip is a return.
#define REQUIRE_TOOLS()                                                                                      \
    if (!HaveTool("gdal_translate") || !HaveTool("tiffinfo") || !HaveTool("tiffdump"))                     \
    GTEST_SKIP() << "gdal_translate, tiffinfo or tiffdump (libtiff-tools) is not installed"

// What tiffinfo -s says of the first directory.
struct TiffInfo
{
    // -1 marks a value that tiffinfo did not print. Tile sizes start at 0 instead, because the
    // test compares them with the reader for striped files too, where the reader has to report 0.
    long width = -1, length = -1, tileWidth = 0, tileLength = 0, bitsPerSample = -1, samples = -1, rowsPerStrip = 0;
    std::vector<std::uint32_t> offsets; // strips or tiles
    bool tiled = false;
};

TiffInfo ReadTiffInfo(const std::string& hostPath)
{
    TiffInfo info;
    // Error output is dropped. If the tool fails there are no lines to parse, and width stays -1
    // for the caller to notice.
    std::istringstream in(Run("tiffinfo -s " + Quote(hostPath) + " 2>/dev/null"));
    std::string line;
    std::smatch m;
    // Set by the "Strips:" or "Tiles:" heading; rows that look like offsets count only after it.
    bool inList = false;
    while (std::getline(in, line))
    {
        // Each line is matched against one pattern after another. A list row such as "0: [ 8,
        // 555]" gives the offset 8 and leaves out the byte count. The first "TIFF Directory"
        // heading comes before any width is known and so does not stop the loop; the next one
        // does.
        if (std::regex_search(line, m, std::regex("Image Width: (\\d+) Image Length: (\\d+)")))
            info.width = std::stol(m[1]), info.length = std::stol(m[2]);
        else if (std::regex_search(line, m, std::regex("Tile Width: (\\d+) Tile Length: (\\d+)")))
            info.tileWidth = std::stol(m[1]), info.tileLength = std::stol(m[2]);
        else if (std::regex_search(line, m, std::regex("Bits/Sample: (\\d+)")))
            info.bitsPerSample = std::stol(m[1]);
        else if (std::regex_search(line, m, std::regex("Samples/Pixel: (\\d+)")))
            info.samples = std::stol(m[1]);
        else if (std::regex_search(line, m, std::regex("Rows/Strip: (\\d+)")))
            info.rowsPerStrip = std::stol(m[1]);
        else if (std::regex_search(line, m, std::regex("^\\s*\\d+ (Strips|Tiles):")))
            inList = true, info.tiled = m[1] == "Tiles";
        else if (inList && std::regex_search(line, m, std::regex("^\\s*\\d+: \\[\\s*(\\d+),")))
            info.offsets.push_back(static_cast<std::uint32_t>(std::stoul(m[1])));
        else if (line.find("TIFF Directory") != std::string::npos && info.width >= 0)
            break; // only the first directory
    }
    return info;
}

// tiffdump: the byte order and the values of one tag ("..." lists are cut short by the tool).
struct TiffDump
{
    // Tag numbers are the keys, and a tag the file does not have has no entry.
    bool bigEndian = false;
    std::map<int, std::vector<long>> tags;
};

TiffDump ReadTiffDump(const std::string& hostPath)
{
    TiffDump dump;
    std::istringstream in(Run("tiffdump " + Quote(hostPath) + " 2>/dev/null"));
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
    {
        // 0x4d4d is "MM", the mark of a big-endian TIFF file.
        if (line.find("Magic: 0x4d4d") != std::string::npos)
            dump.bigEndian = true;
        // The tool counts directories from 0, so this heading begins the second one, whose tags
        // would overwrite those of the first.
        if (line.rfind("Directory 1", 0) == 0)
            break;
        // A line such as "BitsPerSample (258) SHORT (3) 3<8 8 8>" gives tag 258 with the values 8,
        // 8, 8.
        if (std::regex_search(line, m, std::regex("\\((\\d+)\\) [A-Z]+ \\(\\d+\\) \\d+<([^>]*)>")))
        {
            // Reading stops at "...", so a long list holds only its first values. Whoever compares
            // it has to go by the length of this list, not by the count in the file.
            std::vector<long> values;
            std::istringstream v(m[2].str());
            std::string item;
            while (v >> item && item != "...")
                values.push_back(std::stol(item));
            dump.tags[std::stoi(m[1])] = values;
        }
    }
    return dump;
}

struct Layout
{
    const char* name;
    Source source;
    const char* options;
};

// The tiles of st_rgb_tiled_big are 16 wide and 32 high, so a reader that mixed up the two sizes
// would fail. The planar file has separate strips for each band, which makes its offset list three
// times as long as an interleaved one.
const Layout kLayouts[] = {
    {"st_rgb_strips", SRC_RGB, "-co BLOCKYSIZE=5"},
    {"st_rgb_tiled_big", SRC_RGB, "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=32 -co ENDIANNESS=BIG"},
    {"st_rgb_planar", SRC_RGB, "-co INTERLEAVE=BAND -co BLOCKYSIZE=8"},
    {"st_grey_packbits", SRC_GREY, "-co COMPRESS=PACKBITS -co BLOCKYSIZE=3"},
    {"st_bilevel_g4", SRC_BILEVEL, "-co NBITS=1 -co COMPRESS=CCITTFAX4"},
    {"st_palette_big", SRC_PALETTE, "-co ENDIANNESS=BIG -co BLOCKYSIZE=10"},
};

class LibtiffStructure : public ::testing::TestWithParam<Layout>
{
};

TEST_P(LibtiffStructure, TagsStripsAndTilesEqualLibtiff)
{
    REQUIRE_TOOLS();
    const Layout& l = GetParam();
    const std::string name = GdalTiff(l.name, l.source, l.options);
    const TiffInfo info = ReadTiffInfo(HostPath(name));
    const TiffDump dump = ReadTiffDump(HostPath(name));
    // Catches a file that was not written as well as a tool that failed; without it the -1
    // defaults would be compared with the reader's values.
    ASSERT_GT(info.width, 0) << "tiffinfo could not read " << name;

    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(HandheldPath(name), false)) << name;
    EXPECT_EQ(tiff.IsBigEndian(), dump.bigEndian);
    EXPECT_EQ(static_cast<long>(tiff.GetNumColumns()), info.width);
    EXPECT_EQ(static_cast<long>(tiff.GetNumRows()), info.length);
    EXPECT_EQ(static_cast<long>(tiff.GetBitsPerSample()), info.bitsPerSample);
    EXPECT_EQ(static_cast<long>(tiff.GetNumComponents()), info.samples);
    EXPECT_EQ(static_cast<long>(tiff.GetTileWidth()), info.tileWidth);
    EXPECT_EQ(static_cast<long>(tiff.GetTileLength()), info.tileLength);
    if (!info.tiled)
    {
        // Only one of the two offset lists may be filled. The offsets are compared in order, since
        // the position in the list decides which rows or tiles a block holds.
        EXPECT_EQ(static_cast<long>(tiff.GetRowsPerStrip()), info.rowsPerStrip);
        EXPECT_EQ(tiff.GetStripOffsets(), info.offsets);
        EXPECT_TRUE(tiff.GetTileOffsets().empty());
    }
    else
    {
        EXPECT_EQ(tiff.GetTileOffsets(), info.offsets);
        EXPECT_TRUE(tiff.GetStripOffsets().empty());
    }
    // Gives an empty list for a tag the dump does not have, so the checks below can ask for the
    // size without a lookup that throws.
    auto tag = [&](int t) { return dump.tags.count(t) ? dump.tags.at(t) : std::vector<long>{}; };
    ASSERT_EQ(tag(259).size(), 1u);
    EXPECT_EQ(static_cast<long>(tiff.GetCompressionType()), tag(259)[0]);
    ASSERT_EQ(tag(262).size(), 1u);
    EXPECT_EQ(static_cast<long>(tiff.GetPhotometricInterpretation()), tag(262)[0]);
    // PlanarConfiguration may be left out of a TIFF file, so it is compared only when the dump
    // shows it.
    if (!tag(284).empty())
    {
        EXPECT_EQ(static_cast<long>(tiff.GetPlanarConfiguration()), tag(284)[0]);
    }
    const std::vector<long> bps = tag(258);
    // The number of values has to agree before the loop indexes the reader's list by the dump's
    // length; an RGB file has three.
    ASSERT_EQ(tiff.GetBitsPerSampleValues().size(), bps.size());
    for (size_t i = 0; i < bps.size(); ++i)
        EXPECT_EQ(static_cast<long>(tiff.GetBitsPerSampleValues()[i]), bps[i]);
    // Colour map values: the file's 16-bit values scaled to 8 bits as (v * 255) / 65535.
    const std::vector<long> map = tag(320);
    // Runs over the values the dump shows, which for a long colour map are only the first few.
    // Without a colour map the list is empty and nothing is checked.
    for (size_t i = 0; i < map.size(); ++i)
        EXPECT_EQ(static_cast<long>(tiff.GetColorMap()[i]), map[i] * 255 / 65535) << "colour map value " << i;
}

INSTANTIATE_TEST_SUITE_P(Files, LibtiffStructure, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// Writes a hand-made file into the device root.
CString Put(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    // HostPath and HandheldPath lead to the same file: the test writes through the first and the
    // reader opens through the second.
    WriteHostFile(HostPath(name), bytes);
    return HandheldPath(name);
}

TEST(TiffStructure, ColorMapOfShortsScalesToBytes)
{
    TiffWriter w;
    // AddData returns where the bytes lie in the file, which is what the StripOffsets tag (273)
    // needs below.
    const std::uint32_t at = w.AddData({0, 1, 2, 1});
    w.Long(256, {2});
    w.Long(257, {2});
    // Two bits per sample allow four colours, so the colour map has to hold 3 * 4 = 12 values: all
    // reds, then all greens, then all blues.
    w.Short(258, {2});
    w.Short(259, {1});
    w.Short(262, {3});
    w.Long(273, {at});
    w.Long(278, {2});
    // Four colours: red 0, 32768, 65535, 0; green and blue likewise.
    w.Short(320, {0, 32768, 65535, 0, 0, 32768, 65535, 0, 0, 32768, 65535, 0});
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(Put("cmap.tif", w.Finish()), false));
    // The division cuts off and does not round: 32768 * 255 / 65535 is 127.5 and becomes 127.
    const std::vector<std::uint32_t> expected = {0, 127, 255, 0, 0, 127, 255, 0, 0, 127, 255, 0};
    EXPECT_EQ(tiff.GetColorMap(), expected);
    EXPECT_EQ(tiff.GetColorMapNumColors(), 4);
}

TEST(TiffStructure, BigEndianTwinReadsTheSame)
{
    std::vector<std::uint8_t> pixels(6 * 4);
    // The largest value is 23 * 9 = 207, so nothing wraps and every pixel is different; a wrong
    // row or column cannot look right.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 9);
    TIFFImage little, big;
    ASSERT_TRUE(little.Open(Put("twin_ii.tif", GreyTiff(6, 4, pixels, false)), false));
    ASSERT_TRUE(big.Open(Put("twin_mm.tif", GreyTiff(6, 4, pixels, true)), false));
    EXPECT_TRUE(big.IsBigEndian());
    EXPECT_EQ(little.GetNumColumns(), big.GetNumColumns());
    // The two files differ only in byte order, so the strip lies at the same place in both.
    EXPECT_EQ(little.GetStripOffsets(), big.GetStripOffsets());
    std::vector<std::uint8_t> a(6), b(6);
    for (std::uint32_t r = 0; r < 4; ++r)
    {
        ASSERT_TRUE(little.ReadLine(r, a.data()));
        ASSERT_TRUE(big.ReadLine(r, b.data()));
        EXPECT_EQ(a, b);
        // Equal rows alone would also pass if both files were read wrongly in the same way, so the
        // first pixel is tied to the source: row 2 starts with pixels[12] = 108.
        EXPECT_EQ(a[0], pixels[r * 6]);
    }
}

TEST(TiffStructure, MultiPageFileShowsItsFirstPage)
{
    // Page 1: 3 x 2 pixels of 10; page 2 (linked from page 1): 5 x 5 pixels of 200.
    std::vector<std::uint8_t> file;
    {
        TiffWriter w;
        const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(6, 10));
        w.Long(256, {3});
        w.Long(257, {2});
        w.Short(258, {8});
        w.Short(259, {1});
        w.Short(262, {1});
        w.Long(273, {at});
        w.Long(278, {2});
        file = w.Finish(0);
        // Append a second directory and point the first one's "next" at it.
        const std::uint32_t secondAt = static_cast<std::uint32_t>(file.size());
        // The second page's pixels follow its directory: 2 bytes of entry count, 7 entries of 12
        // bytes and 4 bytes for the next offset, 90 bytes in all. Adding an entry changes this sum
        // and the count in dir.
        const std::uint32_t pixelsAt = secondAt + 2 + 7 * 12 + 4;
        std::vector<std::uint8_t> dir = {7, 0};
        // Writes one 12-byte entry with a count of 1. In little-endian order a SHORT takes the
        // first two bytes of the value field, so the same four-byte loop serves types 3 and 4.
        auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
            dir.insert(dir.end(), {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                                   static_cast<std::uint8_t>(type), 0, 1, 0, 0, 0});
            for (int i = 0; i < 4; ++i)
                dir.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        };
        entry(256, 4, 5);
        entry(257, 4, 5);
        entry(258, 3, 8);
        entry(259, 3, 1);
        entry(262, 3, 1);
        entry(273, 4, pixelsAt);
        entry(278, 4, 5);
        // A next offset of 0 ends the chain, which is what IsLast checks at the end of the test.
        dir.insert(dir.end(), {0, 0, 0, 0});
        dir.insert(dir.end(), 25, 200);
        file.insert(file.end(), dir.begin(), dir.end());
        // The address works out to secondAt - 4, the last four bytes of the first file. This holds
        // only while the first directory, with its next offset, is the last thing Finish writes.
        for (int i = 0; i < 4; ++i)
            file[file.size() - dir.size() - 4 + static_cast<size_t>(i)] = static_cast<std::uint8_t>(secondAt >> (8 * i));
    }
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(Put("pages.tif", file), false));
    EXPECT_EQ(tiff.GetNumColumns(), 3u);
    EXPECT_EQ(tiff.GetNumRows(), 2u);
    std::vector<std::uint8_t> row(3);
    ASSERT_TRUE(tiff.ReadLine(1u, row.data()));
    EXPECT_EQ(row, std::vector<std::uint8_t>(3, 10));
    // Bytes 4 to 7 of the header give the place of the first directory, lowest byte first. The top
    // byte is made unsigned before the shift so that it cannot reach the sign bit of an int.
    const std::uint32_t firstAt = file[4] | file[5] << 8 | file[6] << 16 | static_cast<std::uint32_t>(file[7]) << 24;
    ImageFileDirectory first(tiff, firstAt);
    ASSERT_GT(first.GetNumEntries(), 0u);
    // Follows the patched link, which shows that the second page can be reached although the image
    // itself shows only the first.
    auto next = first.GetNextDirectory(tiff);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetNumEntries(), 7u);
    EXPECT_TRUE(next->IsLast());
}

TEST(TiffStructure, WithoutRowsPerStripOpensButRowsFail)
{
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(16, 1));
    w.Long(256, {4});
    w.Long(257, {4});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    // RowsPerStrip (278) is the tag left out. Open still succeeds, and it is ReadLine that has to
    // report the failure.
    w.Long(273, {at});
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(Put("norps.tif", w.Finish()), false));
    std::vector<std::uint8_t> row(4);
    EXPECT_FALSE(tiff.ReadLine(0u, row.data()));
}

TEST(TiffStructure, SecondOpenStartsFromDefaults)
{
    // The first file sets what the second lacks: PackBits, a palette, a colour map and
    // georeferencing. Its pixels are not read, so the strip need not be valid PackBits data.
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(8, 1));
    w.Long(256, {4});
    w.Long(257, {2});
    w.Short(258, {8});
    w.Short(259, {32773});
    w.Short(262, {3});
    w.Long(273, {at});
    w.Long(278, {2});
    // 8 bits per sample make 256 colours, hence 3 * 256 = 768 values.
    w.Short(320, std::vector<std::uint16_t>(768, 65535));
    w.Double(33550, {2.0, 2.0, 0.0});
    // The GeoTIFF tie point puts pixel (0, 0) at map position (100, 200); together with the pixel
    // scale above it gives the affine.
    w.Double(33922, {0, 0, 0, 100, 200, 0});
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(Put("first.tif", w.Finish()), false));
    EXPECT_TRUE(tiff.HasColorMap());
    CAffine affine;
    EXPECT_TRUE(tiff.GetImageToMapAffine(affine));
    // The same object is opened again without being reset, so any value kept from the first file
    // shows in the checks below.
    ASSERT_TRUE(tiff.Open(Put("second.tif", GreyTiff(2, 2, {1, 2, 3, 4})), false));
    EXPECT_FALSE(tiff.HasColorMap());
    EXPECT_EQ(tiff.GetCompressionType(), 1u);
    EXPECT_FALSE(tiff.GetImageToMapAffine(affine));
    EXPECT_TRUE(tiff.GetPixelScale().empty());
    EXPECT_EQ(tiff.GetPhotometricInterpretation(), PHOTOMETRIC_MIN_IS_BLACK);
}

TEST(TiffStructure, CacheSizeBelowSixteenIsRefused)
{
    TIFFImage tiff;
    // 15 and 16 lie on either side of the limit, so the smallest accepted size is pinned exactly.
    EXPECT_FALSE(tiff.SetCacheSize(15));
    EXPECT_TRUE(tiff.SetCacheSize(16));
}

TEST(TiffStructure, PackBitsRunsAndNoOps)
{
    // Row 0: literal run of 3 (1 2 3), a -128 no-op, then a repeat of 9 five times... exactly the
    // 8 bytes of the row; row 1 a repeat of 7 eight times whose last byte is the file's last.
    std::vector<std::uint8_t> data = {2, 1, 2, 3, 0x80, static_cast<std::uint8_t>(-4), 9,
                                      static_cast<std::uint8_t>(-7), 7};
    // The strip goes at the very end of the file so that its last run ends the file.
    TiffWriter v;
    v.Long(256, {8});
    v.Long(257, {2});
    v.Short(258, {8});
    v.Short(259, {32773});
    v.Short(262, {1});
    v.Long(278, {2});
    // Added after tag 278, against the usual ascending order, because the patch below counts back
    // from the end of the file and needs this entry to be the last.
    v.Long(273, {0}); // patched below
    std::vector<std::uint8_t> file = v.Finish();
    // Taken before the data is appended, so it is the place where the strip will begin.
    const std::uint32_t offset = static_cast<std::uint32_t>(file.size());
    file.insert(file.end(), data.begin(), data.end());
    // The StripOffsets entry is the last one: its field is the 4 bytes before the next-IFD word.
    const size_t field = file.size() - data.size() - 4 - 4;
    for (int i = 0; i < 4; ++i)
        file[field + static_cast<size_t>(i)] = static_cast<std::uint8_t>(offset >> (8 * i));
    TIFFImage tiff;
    ASSERT_TRUE(tiff.Open(Put("packbits.tif", file), false));
    std::vector<std::uint8_t> row(8);
    ASSERT_TRUE(tiff.ReadLine(0u, row.data()));
    // A length byte n from 0 up copies n + 1 bytes, and a negative one repeats the next byte 1 - n
    // times: 2 copies three bytes, -4 repeats 9 five times, and 3 + 5 fills the row.
    EXPECT_EQ(row, (std::vector<std::uint8_t>{1, 2, 3, 9, 9, 9, 9, 9}));
    // -7 repeats 7 eight times. The file ends with that byte, so the decoder has to finish the row
    // without needing anything after it.
    ASSERT_TRUE(tiff.ReadLine(1u, row.data()));
    EXPECT_EQ(row, std::vector<std::uint8_t>(8, 7));
}
} // namespace
