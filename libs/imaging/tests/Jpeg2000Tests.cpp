// JPEG 2000 through the decoder stand-in against GDAL's JP2OpenJPEG driver, lossless files
// written by gdal_translate; ECW refused with the decoder's text.
#include "ImagingTestUtil.h"
#include "imaging/CJpeg2000File.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace imgtest;

namespace
{
// A macro rather than a function, because GTEST_SKIP returns from the function it stands in and so
// has to expand in the test body itself. GDAL can be installed without this driver, so the list of
// formats is searched as well as the tool. The caller supplies the closing semicolon.
#define REQUIRE_GDAL_JP2()                                                                                   \
    if (!HaveTool("gdal_translate") ||                                                                       \
        imgtest::Run("gdalinfo --formats 2>/dev/null").find("JP2OpenJPEG") == std::string::npos)             \
    GTEST_SKIP() << "GDAL with the JP2OpenJPEG driver is not installed"

// 400 x 320, lossless.
std::string GdalJp2(const std::string& name, Source source)
{
    // Any source other than SRC_RGB gives the grey picture.
    const std::string src = source == SRC_RGB ? SourceRgb() : SourceGrey();
    // The file is made once per name, so a name has to stand for the same source everywhere: two
    // tests share "jp2_rgb". The reversible transform at quality 100 is what lets the tests
    // compare bytes exactly.
    MakeOnce(name + ".jp2",
             "gdal_translate -q -of JP2OpenJPEG -co REVERSIBLE=YES -co QUALITY=100 -outsize 400 320 "
             "-r bilinear " +
                 Quote(src) + " {tmp}");
    return name + ".jp2";
}

// GDAL's pixels of a file as blue-green-red, grey repeated three times.
std::vector<std::uint8_t> GdalBgr(const std::string& hostPath, int components)
{
    const std::vector<std::uint8_t> raw = EnviBytes(hostPath);
    // The division gives the pixel count: 400 x 320 RGB is 384000 raw bytes or 128000 pixels, grey
    // is 128000 bytes for as many pixels, and both become 384000 bytes here.
    std::vector<std::uint8_t> bgr(raw.size() / components * 3);
    // For RGB, k = 0 takes raw byte p * 3 + 2 (blue) and k = 2 takes p * 3 (red); for grey each k
    // takes the same byte.
    for (std::size_t p = 0; p < raw.size() / components; ++p)
        for (int k = 0; k < 3; ++k)
            bgr[p * 3 + k] = components == 3 ? raw[p * 3 + 2 - k] : raw[p];
    return bgr;
}
} // namespace

TEST(Jpeg2000, FullAndReducedViewsAgainstGdal)
{
    REQUIRE_GDAL_JP2();
    for (auto [name, source, components] :
         {std::tuple{"jp2_rgb", SRC_RGB, 3}, std::tuple{"jp2_grey", SRC_GREY, 1}})
    {
        SCOPED_TRACE(name);
        const std::string file = GdalJp2(name, source);
        CJpeg2000File image;
        ASSERT_TRUE(image.Open(HandheldPath(file), true));
        EXPECT_TRUE(image.HasViewRenderer());
        // Grey files are also delivered as three bytes per pixel; only the component count tells
        // them apart.
        EXPECT_EQ(image.GetBitsPerPixel(), 24u);
        EXPECT_EQ(image.GetNumComponents(), static_cast<unsigned long>(components));
        EXPECT_EQ(image.GetMapDescription(), CString(L"JPEG 2000 Image"));
        ASSERT_EQ(image.GetNumColumns(), 400u);
        ASSERT_EQ(image.GetNumRows(), 320u);
        const std::vector<std::uint8_t> full = GdalBgr(HostPath(file), components);
        std::vector<std::uint8_t> line(400 * 3);
        for (std::uint32_t r = 0; r < 320; ++r)
        {
            // The two numbers before the buffer are the size of the view, rows before columns.
            // Here it equals the image, so nothing is resampled and the bytes have to match.
            ASSERT_TRUE(image.ReadViewLine(r, 0, 0, 320, 400, 320, 400, line.data())) << r;
            ASSERT_EQ(0, std::memcmp(line.data(), &full[r * 1200], 1200)) << "row " << r;
        }
        // A quarter-size view: both decode resolution level 2 of the codestream, so the pixels are
        // the same except where the two resamplers pick neighbouring pixels; measured on average.
        MakeOnce(std::string(name) + "_q.tif",
                 "gdal_translate -q -outsize 25% 25% " + Quote(HostPath(file)) + " {tmp}");
        const std::vector<std::uint8_t> quarter = GdalBgr(HostPath(std::string(name) + "_q.tif"), components);
        // Checked before the loop indexes into it: 25% of 400 x 320 is 100 x 80 pixels of three
        // bytes, 24000 in all.
        ASSERT_EQ(quarter.size(), 100u * 80 * 3);
        double sum = 0;
        std::vector<std::uint8_t> small(100 * 3);
        for (std::uint32_t r = 0; r < 80; ++r)
        {
            ASSERT_TRUE(image.ReadViewLine(r, 0, 0, 320, 400, 80, 100, small.data())) << r;
            for (int i = 0; i < 300; ++i)
                sum += std::abs(int(small[i]) - int(quarter[r * 300 + i]));
        }
        // The mean is taken over the 24000 bytes, so a single pixel that is 100 levels off in all
        // three colours adds only 300 / 24000 = 0.0125, while a shifted or wrongly coloured view
        // adds up over every row.
        EXPECT_LT(sum / quarter.size(), 1.0);
    }
}

TEST(Jpeg2000, ReadingRulesAndWorldFile)
{
    REQUIRE_GDAL_JP2();
    const std::string file = GdalJp2("jp2_rgb", SRC_RGB);
    CJpeg2000File image;
    ASSERT_TRUE(image.Open(HandheldPath(file), true));
    CAffine affine;
    EXPECT_FALSE(image.GetImageToMapAffine(affine)) << "no world file and no georeferencing boxes read";
    CMapProjection projection;
    EXPECT_FALSE(image.GetProjectionInfo(projection));
    std::vector<std::uint8_t> a(1200), b(1200);
    // Line 3 right after Open: lines 0 to 3 are read from the view's start.
    ASSERT_TRUE(image.ReadLine(3, a.data()));
    EXPECT_EQ(image.GetLinesRead(), 4u);
    ASSERT_TRUE(image.ReadLine(5, a.data()));
    EXPECT_FALSE(image.ReadLine(5, b.data())) << "the line delivered last is not read again";
    ASSERT_TRUE(image.ReadLine(2, b.data()));
    EXPECT_EQ(image.GetLinesRead(), 3u);
    // A window rendered in order sets its view once, at line 0.
    const int views = image.GetViewsSet();
    for (std::uint32_t l = 0; l < 50; ++l)
        ASSERT_TRUE(image.ReadViewLine(l, 100, 80, 200, 250, 50, 60, a.data()));
    EXPECT_EQ(image.GetViewsSet() - views, 1);
    // The rows run from 0 to 319.
    EXPECT_FALSE(image.ReadLine(320, a.data()));

    // World file order: x scale, two rotation terms, y scale, then x and y of the first pixel's
    // centre. The offset is expected just as written; a shift by half a pixel to the corner would
    // give 300000 instead of 300000.25.
    WriteHostFile(HostPath("jp2_rgb.j2w"), std::string("0.5\n0\n0\n-0.5\n300000.25\n5000000.25\n"));
    CJpeg2000File placed;
    ASSERT_TRUE(placed.Open(HandheldPath(file), true));
    ASSERT_TRUE(placed.GetImageToMapAffine(affine));
    EXPECT_DOUBLE_EQ(affine.GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(affine.GetOffsetX(), 300000.25);
    // Removed because the checks at the top of this test expect the same image to have no world
    // file.
    std::remove(HostPath("jp2_rgb.j2w").c_str());
    placed.Close();
    EXPECT_EQ(placed.GetBitsPerPixel(), 0u);
    EXPECT_FALSE(placed.IsOpen());
}

// A file's own georeferencing: a GeoJP2 box (read with the GeoTIFF reader) or a GMLJP2 grid,
// geographic and projected, each written by gdal_translate; origin and pixel size as gdalinfo
// gives them (Origin = (-122.5, 45.25), Pixel Size = (0.0001, -0.0001); Origin = (500000,
// 5000000), Pixel Size = (2, -2)). A world file beside the image still places it.
TEST(Jpeg2000, GeoJp2AndGmlJp2PlaceTheImage)
{
    REQUIRE_GDAL_JP2();
    struct Case
    {
        // Each file carries just one kind of box, the other being switched off, so a position that
        // is found can only come from the box under test. The cell sizes follow from the corners
        // over 40 x 32 pixels: (500080 - 500000) / 40 = 2 and (4999936 - 5000000) / 32 = -2; in
        // degrees, 0.004 / 40 = 0.0001.
        const char* name;
        const char* options;
        const char* srs;
        double originX, originY, cellX, cellY;
        NCSCellSizeUnits units;
        const char* datum;
        const char* projection;
    } cases[] = {
        {"geojp2_4326", "-co GeoJP2=YES -co GMLJP2=NO",
         "-a_srs EPSG:4326 -a_ullr -122.5 45.25 -122.496 45.2468", -122.5, 45.25, 0.0001, -0.0001,
         NCS_UNITS_DEGREES, "WGS84", "GEODETIC"},
        {"gmljp2_4326", "-co GeoJP2=NO -co GMLJP2=YES",
         "-a_srs EPSG:4326 -a_ullr -122.5 45.25 -122.496 45.2468", -122.5, 45.25, 0.0001, -0.0001,
         NCS_UNITS_DEGREES, "WGS84", "GEODETIC"},
        {"geojp2_32610", "-co GeoJP2=YES -co GMLJP2=NO",
         "-a_srs EPSG:32610 -a_ullr 500000 5000000 500080 4999936", 500000, 5000000, 2, -2, NCS_UNITS_METERS,
         "WGS84", "EPSG:32610"},
        {"gmljp2_32610", "-co GeoJP2=NO -co GMLJP2=YES",
         "-a_srs EPSG:32610 -a_ullr 500000 5000000 500080 4999936", 500000, 5000000, 2, -2, NCS_UNITS_METERS,
         "WGS84", "EPSG:32610"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".jp2";
        MakeOnce(file, std::string("gdal_translate -q -of JP2OpenJPEG -co REVERSIBLE=YES -outsize 40 32 ") +
                           c.options + " " + c.srs + " " + Quote(SourceGrey()) + " {tmp}");
        const std::string info = imgtest::Run("gdalinfo " + Quote(HostPath(file)));
        // Shows that the fixture itself is georeferenced, so a failure further down points to the
        // reader and not to GDAL's output.
        ASSERT_NE(info.find("Pixel Size"), std::string::npos) << "gdalinfo sees no georeferencing";
        CJpeg2000File image;
        ASSERT_TRUE(image.Open(HandheldPath(file), true));
        const NCSFileViewFileInfoEx* ex = image.GetFileInfoEx();
        ASSERT_NE(ex, nullptr);
        EXPECT_NEAR(ex->fOriginX, c.originX, 1e-9);
        EXPECT_NEAR(ex->fOriginY, c.originY, 1e-9);
        // A tighter tolerance than the origin's, as the cell is only 0.0001 in degrees and its
        // error is multiplied by the column number.
        EXPECT_NEAR(ex->fCellIncrementX, c.cellX, 1e-12);
        EXPECT_NEAR(ex->fCellIncrementY, c.cellY, 1e-12);
        EXPECT_EQ(ex->eCellSizeUnits, c.units);
        EXPECT_STREQ(ex->szDatum, c.datum);
        EXPECT_STREQ(ex->szProjection, c.projection);
        CMapProjection projection;
        ASSERT_TRUE(image.GetProjectionInfo(projection));
        EXPECT_EQ(projection.GetHDatum() != 0, true);
        CAffine affine;
        ASSERT_TRUE(image.GetImageToMapAffine(affine));
        if (c.units == NCS_UNITS_METERS)
        {
            // A projected image is placed in its own metres as they stand.
            EXPECT_DOUBLE_EQ(affine.GetScaleX(), 2.0);
            EXPECT_DOUBLE_EQ(affine.GetScaleY(), -2.0);
            EXPECT_DOUBLE_EQ(affine.GetOffsetX(), 500000.0);
            EXPECT_DOUBLE_EQ(affine.GetOffsetY(), 5000000.0);
            // The zone of the code: WGS 84 / UTM zone 10 as the GeoTIFF tables give it.
            CMapProjection utm;
            // The expected values come from the library's own lookup of the code, so the test does
            // not depend on how a zone is numbered inside CMapProjection.
            ASSERT_TRUE(ProjectionFromEpsgCode(32610, utm));
            EXPECT_EQ(projection.GetAux(), utm.GetAux());
            EXPECT_EQ(projection.GetCoordSys(), utm.GetCoordSys());
        }
        else
        {
            EXPECT_EQ(projection.GetCoordSys(), 3) << "latitude and longitude";
            EXPECT_EQ(projection.GetHDatum(), 1) << "WGS 84";
        }
    }
    // A world file beside the image wins over its boxes.
    WriteHostFile(HostPath("gmljp2_32610.j2w"), std::string("0.5\n0\n0\n-0.5\n300000.25\n5000000.25\n"));
    CJpeg2000File placed;
    ASSERT_TRUE(placed.Open(HandheldPath("gmljp2_32610.jp2"), true));
    CAffine affine;
    ASSERT_TRUE(placed.GetImageToMapAffine(affine));
    EXPECT_DOUBLE_EQ(affine.GetScaleX(), 0.5);
    EXPECT_DOUBLE_EQ(affine.GetOffsetX(), 300000.25);
    // Left in place, it would override the box that the loop above expects to be read for this
    // image.
    std::remove(HostPath("gmljp2_32610.j2w").c_str());
}

TEST(Jpeg2000, EcwAndDamagedFilesAreRefused)
{
    WriteHostFile(HostPath("photo2.ecw"), std::string("\x01\x02any bytes at all"));
    CString reason;
    EXPECT_EQ(CImage::OpenImage(L"\\photo2.ecw", Input_Trans_Params{}, Input_Trans_Params{}, reason),
              nullptr);
    EXPECT_STREQ(reason.GetString(),
                 L"ECW images cannot be read on this system (no ECW decoder is packaged for it)");
    // The length is given because the text starts with zero bytes, at which a plain C string would
    // end. The 20 bytes are a 12-byte JP2 signature box and 8 bytes of garbage, so the file begins
    // correctly and fails after that.
    WriteHostFile(HostPath("bad.jp2"), std::string("\x00\x00\x00\x0cjP  \r\n\x87\n garbage", 20));
    EXPECT_EQ(CImage::OpenImage(L"\\bad.jp2", Input_Trans_Params{}, Input_Trans_Params{}, reason), nullptr);
    // The same string still held the ECW text, so this also shows that an earlier reason does not
    // survive the next call.
    EXPECT_TRUE(reason.IsEmpty());
    // Each reader counts as one initialisation while it lives, even with no file opened. The inner
    // block ends both lifetimes, which has to bring the count back to where it was.
    const int before = NCSecwInitCount();
    {
        CJpeg2000File one, two;
        EXPECT_EQ(NCSecwInitCount(), before + 2);
    }
    EXPECT_EQ(NCSecwInitCount(), before);
}
