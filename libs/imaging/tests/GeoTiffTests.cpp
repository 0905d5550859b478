// Georeferencing of GeoTIFFs written by gdal_translate (UTM north and south, NAD83 UTM and State
// Plane, NAD27 State Plane, latitude/longitude, a rotated transformation matrix, tie points only)
// and of world files, against gdalinfo's GeoTransform and GCPs and PROJ's cs2cs; projection codes
// against the EPSG table; the histogram against gdalinfo -stats.
#include "ImagingTestUtil.h"
#include "imaging/CImage.h"
#include "imaging/ProjectionCodes.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <sstream>

using namespace imgtest;

namespace
{
#undef REQUIRE_GDAL // another test file of the batch may have its own
// A macro because GTEST_SKIP returns from the function it stands in: called from a helper, it
// would leave only the helper and the test would run on. It goes ahead of the first use of a GDAL
// tool.
#define REQUIRE_GDAL()                                                                                       \
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo"))                                              \
    GTEST_SKIP() << "GDAL's gdal_translate/gdalinfo are not installed"

// gdalinfo -json: the six GeoTransform numbers (empty when GDAL reports none).
std::vector<double> GdalGeoTransform(const std::string& hostPath)
{
    const std::string json = imgtest::Run("gdalinfo -json " + Quote(hostPath) + " 2>/dev/null");
    std::smatch m;
    std::vector<double> gt;
    // The bracketed list is caught as text, its commas become spaces, and the loop reads as many
    // numbers as there are. Callers check for six before indexing.
    if (std::regex_search(json, m, std::regex("\"geoTransform\":\\s*\\[([^\\]]*)\\]")))
    {
        std::string list = m[1];
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream in(list);
        double v;
        while (in >> v)
            gt.push_back(v);
    }
    return gt;
}

// Opens without a histogram and returns null when Open fails. With the two parameter blocks left
// at their defaults the map is taken as metres; tests that convert from latitude/longitude fill
// them through LatLonToUtmParams first.
std::unique_ptr<TIFFImage> OpenTiff(const std::string& name, const Input_Trans_Params& f = {},
                                    const Input_Trans_Params& i = {})
{
    auto tiff = std::make_unique<TIFFImage>(f, i);
    if (!tiff->Open(HandheldPath(name), false))
        return nullptr;
    return tiff;
}

// One system to check. name serves both as the file name and as the test's name, so it has to be
// unique and made of letters, digits and underscores. ullr is the upper left corner followed by
// the lower right, as gdal_translate takes it.
struct GeoCase
{
    const char* name;
    const char* srs;
    const char* ullr;
    ProjectionCodes::Codes codes;
};

class GdalGeoreferencing : public ::testing::TestWithParam<GeoCase>
{
};

TEST_P(GdalGeoreferencing, AffineIsGdalsGeoTransformAndCodesAreTheTables)
{
    REQUIRE_GDAL();
    const GeoCase& c = GetParam();
    const std::string name =
        GdalTiff(c.name, SRC_GREY, std::string("-a_srs ") + c.srs + " -a_ullr " + c.ullr + " -co BLOCKYSIZE=8");
    auto tiff = OpenTiff(name);
    ASSERT_TRUE(tiff) << name;
    const std::vector<double> gt = GdalGeoTransform(HostPath(name));
    ASSERT_EQ(gt.size(), 6u);
    CAffine affine;
    ASSERT_TRUE(tiff->GetImageToMapAffine(affine));
    // Opened without a zone, the map is taken as metres: the one system of the table in US survey
    // feet (State Plane 1927 California I, by its keys) is placed in metres.
    const double unit = std::string(c.srs) == "EPSG:26741" ? 1200.0 / 3937.0 : 1.0;
    // x = gt0 + c gt1 + r gt2, y = gt3 + c gt4 + r gt5, at every corner.
    for (double col : {0.0, 37.0})
        for (double row : {0.0, 23.0})
        {
            double x, y;
            ASSERT_TRUE(affine.ForwardTransform(col, row, x, y));
            EXPECT_NEAR(x, (gt[0] + col * gt[1] + row * gt[2]) * unit, 1e-9) << c.name;
            EXPECT_NEAR(y, (gt[3] + col * gt[4] + row * gt[5]) * unit, 1e-9) << c.name;
        }
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(tiff->GetMapRect(minX, minY, maxX, maxY));
    // The images are north up, so the origin of the GeoTransform is the left and top edge: minX
    // and maxY.
    EXPECT_NEAR(minX, gt[0] * unit, 1e-9);
    EXPECT_NEAR(maxY, gt[3] * unit, 1e-9);
    EXPECT_NEAR(tiff->GetScale(), std::fabs(gt[1]) * unit, 1e-9);
    CMapProjection p;
    ASSERT_TRUE(tiff->GetProjectionInfo(p)) << c.name;
    EXPECT_EQ(p.GetMethod(), c.codes.method) << c.name;
    EXPECT_EQ(p.GetCoordSys(), c.codes.coordSys) << c.name;
    EXPECT_EQ(p.GetHDatum(), c.codes.datum) << c.name;
    EXPECT_EQ(p.GetAux(), c.codes.aux) << c.name;
}

using namespace ProjectionCodes;
// The extents divide evenly by the 37 x 23 pixels, as in 740 / 37 = 460 / 23 = 20. The last code
// is the zone, negative for UTM south of the equator; State Plane rows have datum code 0 because
// the coordinate system code already names the datum.
const GeoCase kGeoCases[] = {
    {"geo_utm33n", "EPSG:32633", "500000 4500000 500740 4499540", {kMethod3D, k3DUTM, k3DWGS84, 33}},
    {"geo_utm33s", "EPSG:32733", "500000 7500000 500740 7499540", {kMethod3D, k3DUTM, k3DWGS84, -33}},
    {"geo_wgs72_utm5s", "EPSG:32305", "400000 8000000 400370 7999770", {kMethod3D, k3DUTM, k3DWGS72, -5}},
    {"geo_nad83_utm17", "EPSG:26917", "600000 4000000 600037 3999977", {kMethodNAD, kNADUTM, kNADUTMNAD83, 17}},
    {"geo_nad27_utm12", "EPSG:26712", "300000 3000000 300074 2999954", {kMethodNAD, kNADUTM, kNADUTMNAD27, 12}},
    {"geo_nad83_spcs_md", "EPSG:26985", "400000 150000 400370 149770", {kMethodNAD, kNADStatePlane1983, 0, 57}},
    {"geo_nad83_spcs_ca1", "EPSG:26941", "2000000 600000 2000370 599770", {kMethodNAD, kNADStatePlane1983, 0, 17}},
    {"geo_nad27_spcs_ca1", "EPSG:26741", "2000000 600000 2000370 599770", {kMethodNAD, kNADStatePlane1927, 0, 17}},
};

INSTANTIATE_TEST_SUITE_P(Systems, GdalGeoreferencing, ::testing::ValuesIn(kGeoCases),
                         [](const ::testing::TestParamInfo<GeoCase>& info) { return std::string(info.param.name); });

TEST(GeoTiff, LatLonImageIsPlacedInUtmMetresAsCs2csPlacesIt)
{
    REQUIRE_GDAL();
    if (!HaveTool("cs2cs"))
        GTEST_SKIP() << "PROJ's cs2cs is not installed";
    const std::string name = GdalTiff("geo_4326", SRC_GREY, "-a_srs EPSG:4326 -a_ullr 12 46 12.037 45.977");
    Input_Trans_Params f, i;
    LatLonToUtmParams(f, i);
    auto tiff = OpenTiff(name, f, i);
    ASSERT_TRUE(tiff);
    // Plain WGS 84 latitude/longitude: the geographic WGS 84 system.
    CMapProjection p;
    ASSERT_TRUE(tiff->GetProjectionInfo(p));
    EXPECT_EQ(p.GetCoordSys(), kNADGeographic);
    EXPECT_EQ(p.GetHDatum(), kNADGeoWGS84);
    EXPECT_EQ(p.GetMethod(), kMethodNAD);
    CAffine affine;
    ASSERT_TRUE(tiff->GetImageToMapAffine(affine));
    // The units of the file stay degrees although the affine gives metres, so they do not describe
    // what the affine returns.
    EXPECT_EQ(tiff->GetLinearUnits(), UNITS_DEGREES);
    // (12 + 180) / 6 + 1 = 33: the left edge lies exactly on the western border of zone 33.
    EXPECT_EQ(tiff->GetAutoZone(), 33);
    double e = 0, n = 0;
    // EPSG:4326 takes latitude first, hence 46 before 12; the answer is easting, then northing.
    std::istringstream out(imgtest::Run("echo '46 12' | cs2cs -f %.6f EPSG:4326 EPSG:32633"));
    out >> e >> n;
    EXPECT_NEAR(affine.GetOffsetX(), e, 0.001);
    EXPECT_NEAR(affine.GetOffsetY(), n, 0.001);
    // One pixel (0.001 degree) is about 77 m east and 111 m south at 46 N: whole metres per
    // column and row, measured over the image.
    EXPECT_NEAR(affine.GetScaleX(), 77.0, 1.5);
    EXPECT_NEAR(affine.GetScaleY(), -111.0, 1.5);
}

TEST(GeoTiff, RotatedTransformationMatrixIsGdalsGeoTransform)
{
    REQUIRE_GDAL();
    // The VRT names src_grey.pgm relative to itself, so the source image has to be there before
    // gdal_translate runs.
    SourceGrey();
    const std::string vrt = HostPath("geo_matrix.vrt");
    // The six numbers are x origin, x per column, x per row, y origin, y per column, y per row.
    // Pixel (37, 0) thus lies at 500370, 4500111. The terms 2 and 3 turn the image, which a pixel
    // scale with one tie point cannot express.
    WriteHostFile(vrt, "<VRTDataset rasterXSize=\"37\" rasterYSize=\"23\">\n"
                       " <SRS>EPSG:32633</SRS>\n"
                       " <GeoTransform>500000, 10, 2, 4500000, 3, -10</GeoTransform>\n"
                       " <VRTRasterBand dataType=\"Byte\" band=\"1\"><SimpleSource>"
                       "<SourceFilename relativeToVRT=\"1\">src_grey.pgm</SourceFilename><SourceBand>1</SourceBand>"
                       "</SimpleSource></VRTRasterBand>\n</VRTDataset>\n");
    MakeOnce("geo_matrix.tif", "gdal_translate -q " + Quote(vrt) + " {tmp}");
    auto tiff = OpenTiff("geo_matrix.tif");
    ASSERT_TRUE(tiff);
    ASSERT_EQ(tiff->GetTransformation().size(), 16u) << "GDAL writes a rotated placement as a matrix";
    const std::vector<double> gt = GdalGeoTransform(HostPath("geo_matrix.tif"));
    ASSERT_EQ(gt.size(), 6u);
    CAffine affine;
    ASSERT_TRUE(tiff->GetImageToMapAffine(affine));
    for (auto [col, row] : {std::pair{0.0, 0.0}, {37.0, 0.0}, {0.0, 23.0}, {12.5, 7.25}})
    {
        double x, y, c2, r2;
        ASSERT_TRUE(affine.ForwardTransform(col, row, x, y));
        EXPECT_NEAR(x, gt[0] + col * gt[1] + row * gt[2], 1e-9);
        EXPECT_NEAR(y, gt[3] + col * gt[4] + row * gt[5], 1e-9);
        // The way back exists because the determinant, 10 * -10 - 2 * 3 = -106, is not zero.
        ASSERT_TRUE(affine.ReverseTransform(x, y, c2, r2));
        EXPECT_NEAR(c2, col, 1e-9);
        EXPECT_NEAR(r2, row, 1e-9);
    }
}

TEST(GeoTiff, TiePointsOnlyAreFittedThroughGdalsGcps)
{
    REQUIRE_GDAL();
    // Four GCPs of the placement x = 1000 + 2c, y = 5000 - 2r.
    const std::string name = GdalTiff("geo_tiepoints", SRC_GREY,
                                      "-a_srs EPSG:32633 -gcp 0 0 1000 5000 -gcp 37 0 1074 5000 "
                                      "-gcp 0 23 1000 4954 -gcp 37 23 1074 4954");
    auto tiff = OpenTiff(name);
    ASSERT_TRUE(tiff);
    // Four tie points of six numbers each: three for the place in the image and three for the
    // place on the map. Without a pixel scale the affine has to be fitted to them.
    EXPECT_EQ(tiff->GetTiePoints().size(), 24u);
    EXPECT_TRUE(tiff->GetPixelScale().empty());
    EXPECT_TRUE(GdalGeoTransform(HostPath(name)).empty()) << "GDAL reports GCPs, not a GeoTransform";
    const std::string json = imgtest::Run("gdalinfo -json " + Quote(HostPath(name)) + " 2>/dev/null");
    std::regex gcp("\"pixel\":([-0-9.e]+),\\s*\"line\":([-0-9.e]+),\\s*\"x\":([-0-9.e]+),\\s*\"y\":([-0-9.e]+)");
    CAffine affine;
    ASSERT_TRUE(tiff->GetImageToMapAffine(affine));
    // Counts the matches: if the pattern found nothing in GDAL's output, the loop would check no
    // point, and only the count of 4 below would notice.
    int seen = 0;
    for (auto it = std::sregex_iterator(json.begin(), json.end(), gcp); it != std::sregex_iterator(); ++it, ++seen)
    {
        double x, y;
        ASSERT_TRUE(affine.ForwardTransform(std::stod((*it)[1]), std::stod((*it)[2]), x, y));
        EXPECT_NEAR(x, std::stod((*it)[3]), 1e-9);
        EXPECT_NEAR(y, std::stod((*it)[4]), 1e-9);
    }
    EXPECT_EQ(seen, 4);
}

TEST(GeoTiff, OneTiePointWithPixelScale)
{
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(30 * 30, 0));
    w.Long(256, {30});
    w.Long(257, {30});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {1});
    w.Long(273, {at});
    w.Long(278, {30});
    w.Double(33550, {2, 2, 0});
    // Pixel (10, 20) lies at (1000, 5000) with 2 units per pixel, so pixel (0, 0) is at (980,
    // 5040). A tie point away from the corner shows whether its own column and row are taken into
    // account.
    w.Double(33922, {10, 20, 0, 1000, 5000, 0});
    WriteHostFile(HostPath("tie1.tif"), w.Finish());
    auto tiff = OpenTiff("tie1.tif");
    ASSERT_TRUE(tiff);
    CAffine a;
    ASSERT_TRUE(tiff->GetImageToMapAffine(a));
    double x, y, c, r;
    a.ForwardTransform(10, 20, x, y);
    EXPECT_DOUBLE_EQ(x, 1000);
    EXPECT_DOUBLE_EQ(y, 5000);
    a.ForwardTransform(11, 21, x, y);
    EXPECT_DOUBLE_EQ(x, 1002);
    EXPECT_DOUBLE_EQ(y, 4998);
    a.ReverseTransform(1000, 5000, c, r);
    EXPECT_DOUBLE_EQ(c, 10);
    EXPECT_DOUBLE_EQ(r, 20);
    // The file has a scale and a tie point but no geo keys, so nothing states the units.
    EXPECT_EQ(tiff->GetLinearUnits(), UNITS_NOT_SET);
}

TEST(GeoTiff, CitationsReadAsLines)
{
    TiffWriter w;
    const std::uint32_t at = w.AddData({1});
    w.Long(256, {1});
    w.Long(257, {1});
    w.Short(258, {8});
    w.Long(273, {at});
    w.Ascii(34737, "WGS 84 / UTM zone 33N|WGS 84|");
    WriteHostFile(HostPath("cite.tif"), w.Finish());
    auto tiff = OpenTiff("cite.tif");
    ASSERT_TRUE(tiff);
    // Each bar ends a line, the last one too, so the text closes with CR LF and there is no empty
    // third line.
    EXPECT_STREQ(tiff->GetMapDescription().GetString(), L"WGS 84 / UTM zone 33N\r\nWGS 84\r\n");
}

TEST(GeoTiff, GeographicKeysBeyondThePlainCaseUseTheTableRow)
{
    // Model 2, raster 1, 4326 and an ellipsoid key: the table's 4326 row; the same without the
    // ellipsoid is the plain case. Both name the geographic WGS 84 system.
    for (bool ellipsoid : {false, true})
    {
        TiffWriter w;
        const std::uint32_t at = w.AddData({1});
        w.Long(256, {1});
        w.Long(257, {1});
        w.Short(258, {8});
        w.Long(273, {at});
        // Four header values, the last being the number of keys, then four values per key: id, 0
        // for a value held in place, count 1, and the value. The number has to rise to 4 with the
        // ellipsoid, and 2056 is added at the end because keys go in ascending order.
        std::vector<std::uint16_t> keys = {1, 1, 0, static_cast<std::uint16_t>(ellipsoid ? 4 : 3), 1024, 0, 1, 2,
                                           1025, 0, 1, 1, 2048, 0, 1, 4326};
        if (ellipsoid)
            keys.insert(keys.end(), {2056, 0, 1, 7030});
        w.Short(34735, keys);
        WriteHostFile(HostPath("keys.tif"), w.Finish());
        auto tiff = OpenTiff("keys.tif");
        ASSERT_TRUE(tiff);
        EXPECT_EQ(tiff->GetGeoTIFFInfo().m_nEllipsoid, ellipsoid ? 7030 : 0);
        CMapProjection p;
        ASSERT_TRUE(tiff->GetProjectionInfo(p));
        EXPECT_EQ(p.GetCoordSys(), kNADGeographic);
        EXPECT_EQ(p.GetHDatum(), kNADGeoWGS84);
    }
}

TEST(GeoTiff, CodesOutsideTheTablesAreNotAProjection)
{
    // All these codes fit the 16 bits of a key value. The image itself still opens; only the
    // projection is refused, and p stays unset.
    for (int code : {32351, 32352, 32353, 3857, 26724})
    {
        TiffWriter w;
        const std::uint32_t at = w.AddData({1});
        w.Long(256, {1});
        w.Long(257, {1});
        w.Short(258, {8});
        w.Long(273, {at});
        w.Short(34735, {1, 1, 0, 2, 1024, 0, 1, 1, 3072, 0, 1, static_cast<std::uint16_t>(code)});
        WriteHostFile(HostPath("code.tif"), w.Finish());
        auto tiff = OpenTiff("code.tif");
        ASSERT_TRUE(tiff);
        CMapProjection p;
        EXPECT_FALSE(tiff->GetProjectionInfo(p)) << code;
        EXPECT_FALSE(p.IsSet()) << code;
    }
}

// World files: lines 5 and 6 place pixel (0, 0) as the Part's world-file rule reads them; GDAL
// reads the same numbers as the centre of that pixel, so GDAL's GeoTransform at (c + 0.5, r + 0.5)
// is our affine at (c, r).
struct WorldCase
{
    const char* name;
    const char* extension;
    const char* text;
    // False where only the listed numbers are compared: the .jgw beside a TIFF and the values
    // separated by commas.
    bool gdalReadsIt;
    double sx, sy, ox, oy;
};

TEST(GeoTiff, WorldFilesBesideTheImage)
{
    REQUIRE_GDAL();
    // The text runs x scale, two rotation terms, y scale, x offset, y offset. The numbers count
    // and not the lines: the comma case puts its six on two lines.
    const WorldCase cases[] = {
        {"wf_tfw", "tfw", "2.5\n0\n0\n-2.5\n700000\n5200000\n", true, 2.5, -2.5, 700000, 5200000},
        {"wf_jgw", "jgw", "0.5\n0.0\n0.0\n-0.5\n1000.25\n2000.75\n", false, 0.5, -0.5, 1000.25, 2000.75},
        {"wf_commas", "tfw", "3, 0, 0\n-3, 10, 20\n", false, 3, -3, 10, 20},
    };
    for (const WorldCase& c : cases)
    {
        // Made without placement options, so that the placement comes from the world file, which
        // has to be written before the image is opened.
        const std::string name = GdalTiff(c.name, SRC_GREY, "");
        WriteHostFile(HostPath(std::string(c.name) + "." + c.extension), std::string(c.text));
        auto tiff = OpenTiff(name);
        ASSERT_TRUE(tiff);
        CAffine a;
        ASSERT_TRUE(tiff->GetImageToMapAffine(a)) << c.name;
        EXPECT_DOUBLE_EQ(a.GetScaleX(), c.sx) << c.name;
        EXPECT_DOUBLE_EQ(a.GetScaleY(), c.sy) << c.name;
        EXPECT_DOUBLE_EQ(a.GetOffsetX(), c.ox) << c.name;
        EXPECT_DOUBLE_EQ(a.GetOffsetY(), c.oy) << c.name;
        if (c.gdalReadsIt)
        {
            const std::vector<double> gt = GdalGeoTransform(HostPath(name));
            ASSERT_EQ(gt.size(), 6u);
            // For the .tfw GDAL puts its corner half a pixel away, at 700000 - 1.25 = 699998.75,
            // and adding 0.5 to the column brings it back to 700000. Columns 0 and 36 and rows 0
            // and 22 are the first and last pixels.
            for (double col : {0.0, 36.0})
                for (double row : {0.0, 22.0})
                {
                    double x, y;
                    a.ForwardTransform(col, row, x, y);
                    EXPECT_NEAR(x, gt[0] + (col + 0.5) * gt[1], 1e-9);
                    EXPECT_NEAR(y, gt[3] + (row + 0.5) * gt[5], 1e-9);
                }
        }
    }
}

TEST(GeoTiff, TfwIsPreferredAndFiveNumbersLeaveTheAffine)
{
    REQUIRE_GDAL();
    const std::string name = GdalTiff("wf_both", SRC_GREY, "");
    WriteHostFile(HostPath("wf_both.tfw"), std::string("1\n0\n0\n-1\n100\n200\n"));
    WriteHostFile(HostPath("wf_both.jgw"), std::string("9\n0\n0\n-9\n900\n900\n"));
    auto tiff = OpenTiff(name);
    ASSERT_TRUE(tiff);
    CAffine a;
    ASSERT_TRUE(tiff->GetImageToMapAffine(a));
    // The two files differ in both scales and both offsets, so 100 can only have come from the
    // .tfw; the .jgw would give 900.
    EXPECT_DOUBLE_EQ(a.GetOffsetX(), 100);

    // A world file beside a GeoTIFF wins over its tags.
    const std::string tagged = GdalTiff("wf_tagged", SRC_GREY, "-a_srs EPSG:32633 -a_ullr 0 230 370 0");
    WriteHostFile(HostPath("wf_tagged.tfw"), std::string("1\n0\n0\n-1\n100\n200\n"));
    auto t = OpenTiff(tagged);
    ASSERT_TRUE(t);
    CAffine ta;
    ASSERT_TRUE(t->GetImageToMapAffine(ta));
    // The tags would put the top edge at 230, so 200 is the world file's.
    EXPECT_DOUBLE_EQ(ta.GetOffsetY(), 200);

    const std::string five = GdalTiff("wf_five", SRC_GREY, "");
    WriteHostFile(HostPath("wf_five.tfw"), std::string("1\n0\n0\n-1\n100\n"));
    auto t5 = OpenTiff(five);
    ASSERT_TRUE(t5);
    CAffine b;
    EXPECT_TRUE(t5->GetImageToMapAffine(b)) << "a world file opened: true, whatever it held";
    // A true result thus does not prove a placement: with the sixth number missing the affine is
    // still the identity.
    EXPECT_TRUE(b.GetForward().IsIdentity());
}

TEST(GeoTiff, HistogramMinMaxAreGdalStatistics)
{
    REQUIRE_GDAL();
    const std::string name = GdalTiff("stats_grey", SRC_GREY, "-co BLOCKYSIZE=4");
    auto tiff = OpenTiff(name);
    ASSERT_TRUE(tiff);
    // Step 1 counts every pixel; a coarser step could miss the extremes and would not have to
    // match GDAL's statistics.
    ASSERT_TRUE(tiff->ComputeHistogram(1));
    CHistogram h = tiff->GetHistogram();
    int mn = -1, mx = -1;
    ASSERT_TRUE(h.GetMin(mn));
    ASSERT_TRUE(h.GetMax(mx));
    EXPECT_EQ(h.GetNumItems(), kWidth * kHeight);
    // A copy, so that GDAL's .aux.xml goes beside the copy and not the shared fixture.
    MakeOnce("stats_copy.tif", "cp " + Quote(HostPath(name)) + " {tmp}");
    const std::string json = imgtest::Run("gdalinfo -json -stats " + Quote(HostPath("stats_copy.tif")) + " 2>/dev/null");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"minimum\":([0-9.]+),\\s*\"maximum\":([0-9.]+)")));
    EXPECT_EQ(mn, static_cast<int>(std::stod(m[1])));
    EXPECT_EQ(mx, static_cast<int>(std::stod(m[2])));
}
} // namespace

namespace
{
TEST(GeoTiff, UtmCornersRoundTripThroughCs2cs)
{
    REQUIRE_GDAL();
    if (!HaveTool("cs2cs"))
        GTEST_SKIP() << "PROJ's cs2cs is not installed";
    // Same name and options as the geo_utm33n row of kGeoCases, so both tests ask for one and the
    // same file; a change to one has to be made in the other.
    const std::string name =
        GdalTiff("geo_utm33n", SRC_GREY, "-a_srs EPSG:32633 -a_ullr 500000 4500000 500740 4499540 -co BLOCKYSIZE=8");
    Input_Trans_Params f, i;
    LatLonToUtmParams(f, i);
    auto tiff = OpenTiff(name, f, i);
    ASSERT_TRUE(tiff);
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(tiff->GetMapRect(minX, minY, maxX, maxY));
    // Each corner to latitude/longitude by cs2cs, and back to UTM by the image's own geodetic
    // block: the same point to a millimetre.
    for (auto [x, y] : {std::pair{minX, minY}, {minX, maxY}, {maxX, minY}, {maxX, maxY}})
    {
        std::ostringstream cmd;
        // The default six significant digits could round a northing of seven digits.
        cmd.precision(12);
        cmd << "echo '" << x << " " << y << "' | cs2cs -f %.12f EPSG:32633 EPSG:4326";
        std::istringstream out(imgtest::Run(cmd.str()));
        double lat = 0, lon = 0, e = 0, n = 0, h = 0;
        // EPSG:4326 gives latitude first, which is also the order LatLonToMeters takes.
        out >> lat >> lon;
        ASSERT_TRUE(tiff->LatLonToMeters(lat, lon, 0.0, e, n, h, false));
        EXPECT_NEAR(e, x, 0.001);
        EXPECT_NEAR(n, y, 0.001);
    }
    // The left edge, easting 500000, is the central meridian of zone 33, 15 degrees east.
    EXPECT_EQ(tiff->GetAutoZone(), 33);
}

TEST(GeoTiff, OpenFromCopiesTheDisplayParameters)
{
    REQUIRE_GDAL();
    const std::string name = GdalTiff("copy_grey", SRC_GREY, "");
    auto a = OpenTiff(name);
    ASSERT_TRUE(a);
    a->ComputeHistogram(1);
    // 70 and 30 differ from the 50/50 of a new image, so finding them in b shows that they were
    // copied.
    a->SetContrast(70);
    a->SetBrigthness(30);
    a->SetShow(false);
    TIFFImage b;
    // The assignment alone has to open b: Open is not called on it.
    b = *a;
    EXPECT_TRUE(b.IsOpen());
    EXPECT_EQ(b.GetContrast(), 70);
    EXPECT_EQ(b.GetBrigthness(), 30);
    EXPECT_EQ(b.GetContrastTable(), a->GetContrastTable());
    // b did not compute a histogram in this test, so the full pixel count has to come from a.
    EXPECT_EQ(b.GetHistogram().GetNumItems(), kWidth * kHeight);
    EXPECT_TRUE(b.IsShown()) << "the show flag is not copied";
    TIFFImage closed, c;
    EXPECT_FALSE(c.OpenFrom(closed));
}
} // namespace
