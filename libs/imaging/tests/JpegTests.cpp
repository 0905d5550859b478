// The JPEG codec and the JPEG file reader against GDAL. GDAL's JPEG driver and our reader both
// decode with Debian's libjpeg-turbo, so the rows must agree byte for byte.
#include "ImagingTestUtil.h"
#include "imaging/CJpegFile.h"
#include "imaging/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

using namespace imgtest;

namespace
{
#undef REQUIRE_GDAL // another test file of the batch may have its own
#define REQUIRE_GDAL()                                                                                       \
    if (!HaveTool("gdal_translate"))                                                                       \
    GTEST_SKIP() << "GDAL's gdal_translate is not installed"

// A baseline JFIF file written by GDAL from one of the pixel sources, larger than the sources so
// that restarts and the 64-row cache matter: 37 x 23 scaled to 300 x 200.
std::string GdalJpeg(const std::string& name, Source source, const std::string& extra = "")
{
    const std::string src = source == SRC_RGB ? SourceRgb() : SourceGrey();
    MakeOnce(name + ".jpg", "gdal_translate -q -of JPEG -outsize 300 200 -r bilinear -co QUALITY=85 " + extra + " " +
                                Quote(src) + " {tmp}");
    return name + ".jpg";
}

std::unique_ptr<CJpegFile> OpenJpeg(const std::string& name)
{
    auto image = std::make_unique<CJpegFile>();
    if (!image->Open(HandheldPath(name), true))
        return nullptr;
    return image;
}
} // namespace

TEST(JpegFile, RowsEqualGdalForwardAndBackward)
{
    REQUIRE_GDAL();
    struct Case
    {
        const char* name;
        Source source;
        int components;
        PHOTOMETRIC_INTERPRETATION photometric;
    } cases[] = {{"jpg_rgb", SRC_RGB, 3, PHOTOMETRIC_RGB_COLOR}, {"jpg_grey", SRC_GREY, 1, PHOTOMETRIC_MIN_IS_BLACK}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = GdalJpeg(c.name, c.source);
        const std::vector<std::uint8_t> gdal = EnviBytes(HostPath(name));
        auto image = OpenJpeg(name);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetNumColumns(), 300u);
        ASSERT_EQ(image->GetNumRows(), 200u);
        EXPECT_EQ(image->GetNumComponents(), static_cast<unsigned long>(c.components));
        EXPECT_EQ(image->GetBitsPerPixel(), 8ul * c.components);
        EXPECT_EQ(image->GetPhotometricInterpretation(), c.photometric);
        const std::size_t stride = 300u * c.components;
        ASSERT_EQ(gdal.size(), stride * 200);
        std::vector<std::uint8_t> row(stride);
        for (std::uint32_t r = 0; r < 200; ++r)
        {
            ASSERT_TRUE(image->ReadLine(r, 0, 300, row.data())) << r;
            ASSERT_EQ(0, std::memcmp(row.data(), &gdal[r * stride], stride)) << "forward row " << r;
        }
        // Backwards: each request behind the decoder restarts once and then comes from the cache.
        const int restarts = image->GetRestarts();
        for (int r = 199; r >= 0; --r)
        {
            ASSERT_TRUE(image->ReadLine(static_cast<std::uint32_t>(r), 10, 50, row.data())) << r;
            ASSERT_EQ(0, std::memcmp(row.data(), &gdal[r * stride + 10 * c.components], 50u * c.components))
                << "backward row " << r;
        }
        EXPECT_LE(image->GetRestarts() - restarts, 200 / 64 + 2);
        EXPECT_FALSE(image->ReadLine(200, 0, 1, row.data()));
    }
}

TEST(JpegFile, RestartMarkersAndWorldFile)
{
    REQUIRE_GDAL();
    // GDAL offers no restart interval; libjpeg-turbo's cjpeg writes one after every MCU.
    if (!HaveTool("cjpeg"))
        GTEST_SKIP() << "cjpeg (libjpeg-turbo-progs) is not installed";
    MakeOnce("jpg_restart.jpg", "cjpeg -restart 1B -quality 90 -outfile {tmp} " + Quote(SourceRgb()));
    const std::vector<std::uint8_t> gdal = EnviBytes(HostPath("jpg_restart.jpg"));
    WriteHostFile(HostPath("jpg_restart.jgw"), std::string("2\n0\n0\n-2\n500001\n4000001\n"));
    auto image = OpenJpeg("jpg_restart.jpg");
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> row(kWidth * 3);
    for (std::uint32_t r = 0; r < kHeight; ++r)
    {
        ASSERT_TRUE(image->ReadLine(r, row.data()));
        EXPECT_EQ(0, std::memcmp(row.data(), &gdal[r * kWidth * 3], row.size())) << r;
    }
    CAffine affine;
    ASSERT_TRUE(image->GetImageToMapAffine(affine));
    EXPECT_DOUBLE_EQ(affine.GetScaleX(), 2);
    EXPECT_DOUBLE_EQ(affine.GetOffsetY(), 4000001);
}

// A JPEG whose world file is in degrees is placed at its corner's own position in the map's grid
// (cs2cs: 46 N 12 E in UTM zone 33), as a GeoTIFF in degrees is, not at its longitude times the
// metres of a degree.
TEST(JpegFile, WorldFileInDegreesPlacesTheCornerWhereItIs)
{
    REQUIRE_GDAL();
    if (!HaveTool("cs2cs"))
        GTEST_SKIP() << "PROJ's cs2cs is not installed";
    const std::string name = GdalJpeg("jpg_degrees", SRC_GREY);
    WriteHostFile(HostPath("jpg_degrees.jgw"), std::string("0.001\n0\n0\n-0.001\n12\n46\n"));
    Input_Trans_Params f, i;
    LatLonToUtmParams(f, i);
    CJpegFile image(f, i);
    ASSERT_TRUE(image.Open(HandheldPath(name), false));
    image.SetLinearUnits(UNITS_DEGREES);
    CAffine affine;
    ASSERT_TRUE(image.GetImageToMapAffine(affine));
    double e = 0, n = 0;
    std::istringstream out(imgtest::Run("echo '46 12' | cs2cs -f %.6f EPSG:4326 EPSG:32633"));
    out >> e >> n;
    EXPECT_NEAR(affine.GetOffsetX(), e, 0.001);
    EXPECT_NEAR(affine.GetOffsetY(), n, 0.001);
    // A column of 0.001 degree is about 77 m at 46 N.
    EXPECT_NEAR(affine.GetScaleX(), 77.0, 1.5);
}

TEST(JpegFile, NoWorldFileLeavesIdentity)
{
    REQUIRE_GDAL();
    auto image = OpenJpeg(GdalJpeg("jpg_grey", SRC_GREY));
    ASSERT_TRUE(image);
    CAffine affine;
    EXPECT_FALSE(image->GetImageToMapAffine(affine));
    EXPECT_FALSE(affine.IsSet());
    // A reader is opened once.
    image->Close();
    EXPECT_FALSE(image->Open(HandheldPath("jpg_grey.jpg"), true));
}

TEST(JpegFile, TruncatedFileWarnsOnceAndReadsToTheEnd)
{
    REQUIRE_GDAL();
    const std::string whole = GdalJpeg("jpg_rgb", SRC_RGB);
    std::vector<std::uint8_t> bytes = ReadHostFile(HostPath(whole));
    bytes.resize(bytes.size() / 2);
    WriteHostFile(HostPath("jpg_cut.jpg"), bytes);
    const int before = OrvaJpeg::ReportedMessages();
    auto image = OpenJpeg("jpg_cut.jpg");
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> row(900);
    for (std::uint32_t r = 0; r < 200; ++r)
        EXPECT_TRUE(image->ReadLine(r, row.data())) << r;
    for (std::uint32_t r = 0; r < 200; ++r)
        EXPECT_TRUE(image->ReadLine(r, row.data())) << r;
    // The histogram pass and two whole reads: "Premature end of JPEG file" once for the reader.
    EXPECT_EQ(OrvaJpeg::ReportedMessages() - before, 1);
    EXPECT_NE(std::string(OrvaJpeg::LastMessage()).find("Premature end of JPEG file"), std::string::npos);
}

TEST(JpegFile, NotAJpegDoesNotOpen)
{
    WriteHostFile(HostPath("jpg_text.jpg"), std::string("not a picture"));
    WriteHostFile(HostPath("jpg_empty.jpg"), std::string());
    EXPECT_FALSE(OpenJpeg("jpg_text.jpg"));
    EXPECT_FALSE(OpenJpeg("jpg_empty.jpg"));
    EXPECT_FALSE(OpenJpeg("jpg_missing.jpg"));
}

TEST(JpegCodec, RoundTripAtQuality100AndRefusals)
{
    const int w = 256, h = 32;
    for (int components : {1, 3})
    {
        SCOPED_TRACE(components);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * components));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < components; ++k)
                    pixels[(y * w + x) * components + k] = static_cast<std::uint8_t>(x / 2 + y * 2 + k * 30);
        std::vector<std::uint8_t> stream(8 * pixels.size() + 8);
        const int n = JPEGCompressImage(pixels.data(), w, h, 8 * components, stream.data(),
                                        static_cast<int>(stream.size()), 100, 0);
        ASSERT_GT(n, 0);
        std::vector<std::uint8_t> back(pixels.size());
        ASSERT_EQ(0, JPEGExpandImage(stream.data(), n, w, h, 8 * components, back.data(), 0));
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_LE(std::abs(int(back[i]) - int(pixels[i])), 2) << i;
        // Quality 0 stands for 70.
        std::vector<std::uint8_t> q0(stream.size()), q70(stream.size());
        const int n0 = JPEGCompressImage(pixels.data(), w, h, 8 * components, q0.data(), int(q0.size()), 0, 0);
        const int n70 = JPEGCompressImage(pixels.data(), w, h, 8 * components, q70.data(), int(q70.size()), 70, 0);
        ASSERT_EQ(n0, n70);
        EXPECT_EQ(0, std::memcmp(q0.data(), q70.data(), static_cast<std::size_t>(n0)));
        // A stream of other dimensions or components is refused before a row is written.
        std::vector<std::uint8_t> small(static_cast<std::size_t>(128 * h * components) + 64, 0xAB);
        EXPECT_EQ(-1, JPEGExpandImage(stream.data(), n, 128, h, 8 * components, small.data(), 0));
        EXPECT_EQ(0xAB, small.back());
        EXPECT_EQ(-1, JPEGExpandImage(stream.data(), n, w, h, components == 1 ? 24 : 8, back.data(), 0));
        // An output area too small fails instead of running past it.
        std::vector<std::uint8_t> tiny(100);
        EXPECT_EQ(-1, JPEGCompressImage(pixels.data(), w, h, 8 * components, tiny.data(), 100, 100, 0));
    }
    std::uint8_t pixel = 0, out[16];
    EXPECT_EQ(0, JPEGCompressImage(&pixel, 1, 1, 4, out, 16, 70, 0));
    EXPECT_EQ(-1, JPEGExpandImage(out, 0, 1, 1, 8, &pixel, 0)); // "Empty input file"
}

TEST(JpegCodec, StreamsLongerThanOneStepAndTruncatedStreams)
{
    // 512 x 256 of noise-like pixels at quality 95: a stream of many 4096-byte steps.
    const int w = 512, h = 256;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h * 3));
    std::uint32_t seed = 12345;
    for (auto& p : pixels)
        p = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    std::vector<std::uint8_t> stream(8 * pixels.size() + 8);
    const int n = JPEGCompressImage(pixels.data(), w, h, 24, stream.data(), int(stream.size()), 95, 0);
    ASSERT_GT(n, 4 * 4096);
    std::vector<std::uint8_t> back(pixels.size());
    EXPECT_EQ(0, JPEGExpandImage(stream.data(), n, w, h, 24, back.data(), 0));
    // Cut in half: "Premature end of JPEG file" once, every row still delivered.
    const int before = OrvaJpeg::ReportedMessages();
    EXPECT_EQ(0, JPEGExpandImage(stream.data(), n / 2, w, h, 24, back.data(), 0));
    EXPECT_EQ(OrvaJpeg::ReportedMessages() - before, 1);
    EXPECT_NE(std::string(OrvaJpeg::LastMessage()).find("Premature end of JPEG file"), std::string::npos);
}

TEST(JpegFile, RestartCachesTheSixtyFourRowsUpToTheOneAsked)
{
    REQUIRE_GDAL();
    auto image = OpenJpeg(GdalJpeg("jpg_grey", SRC_GREY));
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> row(300);
    // Row 0 restarts from the top; reading on to row 150 caches nothing.
    ASSERT_TRUE(image->ReadLine(0, 0, 300, row.data()));
    ASSERT_TRUE(image->ReadLine(150, 0, 300, row.data()));
    EXPECT_EQ(image->GetLineCache().GetCount(), 0);
    const int restarts = image->GetRestarts();
    ASSERT_TRUE(image->ReadLine(100, 0, 300, row.data())); // behind the decoder: a restart
    EXPECT_EQ(image->GetRestarts(), restarts + 1);
    const CLineCache& cache = image->GetLineCache();
    EXPECT_FALSE(cache.Find(0)); // line 0 came first and gave its place to row 100
    EXPECT_TRUE(cache.Find(37));
    EXPECT_TRUE(cache.Find(100));
    EXPECT_FALSE(cache.Find(36));
    EXPECT_FALSE(cache.Find(101));
    // Rows 37 to 99 now come from the cache, without decoding again.
    for (std::uint32_t r = 99; r >= 37; --r)
        ASSERT_TRUE(image->ReadLine(r, 0, 300, row.data()));
    EXPECT_EQ(image->GetRestarts(), restarts + 1);
}
