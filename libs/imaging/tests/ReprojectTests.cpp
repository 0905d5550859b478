// Reprojection of latitude/longitude images onto UTM: corners against PROJ's cs2cs, the grey
// background, paging against direct writes, 8-bit sources through their colour map, and
// cancelling.
#include "ImagingTestUtil.h"
#include "imaging/COrvaImage.h"
#include "imaging/CSampleField.h"
#include "imaging/TIFFImage.h"

#include "core/DevicePath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <cstdlib>
#include <vector>

using namespace imgtest;

namespace
{
#undef REQUIRE_TOOLS // another test file of the batch may have its own
#define REQUIRE_TOOLS()                                                                                      \
    if (!HaveTool("gdal_translate") || !HaveTool("cs2cs"))                                                 \
    GTEST_SKIP() << "GDAL's gdal_translate or PROJ's cs2cs is not installed";                             \
    const CacheLock cacheLock

// The program has one cache file and one reprojection at a time; tests running in parallel
// processes over one device root take turns with it.
struct CacheLock
{
    int fd;
    CacheLock() : fd(::open(HostPath("reproject.lock").c_str(), O_CREAT | O_RDWR, 0644)) { ::flock(fd, LOCK_EX); }
    ~CacheLock()
    {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
};

// A plain TIFF of the source pictures scaled to 120 x 90, placed by a world file in degrees near
// 12 E 46 N (UTM zone 33).
std::string LatLonTiff(const std::string& name, Source source)
{
    const std::string src = source == SRC_RGB ? SourceRgb() : source == SRC_PALETTE ? SourcePaletteVrt() : SourceGrey();
    MakeOnce(name + ".tif", "gdal_translate -q -outsize 120 90 -r near " + Quote(src) + " {tmp}");
    WriteHostFile(HostPath(name + ".tfw"), std::string("0.0005\n0\n0\n-0.0004\n14.00025\n46.0998\n"));
    return name + ".tif";
}

std::pair<double, double> Cs2cs(double lon, double lat)
{
    std::ostringstream in;
    in.precision(10);
    in << lat << " " << lon;
    std::istringstream out(imgtest::Run("echo '" + in.str() + "' | cs2cs -f %.4f EPSG:4326 EPSG:32633"));
    double e = 0, n = 0;
    out >> e >> n;
    return {e, n};
}

std::unique_ptr<CImage> Reproject(const std::string& source, const std::string& target, TIFFImage& tiff)
{
    Input_Trans_Params forward, inverse;
    LatLonToUtmParams(forward, inverse);
    EXPECT_TRUE(tiff.Open(imgtest::HandheldPath(source), false));
    return std::unique_ptr<CImage>(
        CImage::TransformFromLLToProj(imgtest::HandheldPath(target), tiff, forward, inverse, nullptr));
}

std::vector<std::uint8_t> Rows(CImage& image)
{
    const std::size_t stride = image.GetNumColumns() * 3;
    std::vector<std::uint8_t> out(stride * image.GetNumRows());
    for (std::uint32_t r = 0; r < image.GetNumRows(); ++r)
        EXPECT_TRUE(image.ReadLine(r, &out[r * stride]));
    return out;
}
} // namespace

TEST(Reproject, CornersAgreeWithCs2csAndGapsAreGrey)
{
    REQUIRE_TOOLS();
    TIFFImage tiff(Input_Trans_Params{}, Input_Trans_Params{});
    auto image = Reproject(LatLonTiff("ll_rgb", SRC_RGB), "ll_rgb.oif", tiff);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBitsPerPixel(), 24u);
    // The copy's pixels have the source's size on the grid (its top side over its columns, its
    // left side over its rows), its grid passes through the source's upper-left corner, and it
    // covers the footprint: the bounding box of the four corners in UTM 33 (the sides bend by
    // millimetres over this extent).
    const double lon0 = 14.00025, lat0 = 46.0998, lon1 = lon0 + 120 * 0.0005, lat1 = lat0 - 90 * 0.0004;
    const auto ll = Cs2cs(lon0, lat1), lr = Cs2cs(lon1, lat1), ur = Cs2cs(lon1, lat0), ul = Cs2cs(lon0, lat0);
    const double minX = std::min({ll.first, lr.first, ur.first, ul.first});
    const double maxX = std::max({ll.first, lr.first, ur.first, ul.first});
    const double minY = std::min({ll.second, lr.second, ur.second, ul.second});
    const double maxY = std::max({ll.second, lr.second, ur.second, ul.second});
    const double px = std::hypot(ur.first - ul.first, ur.second - ul.second) / 120;
    const double py = std::hypot(ll.first - ul.first, ll.second - ul.second) / 90;
    CAffine affine;
    ASSERT_TRUE(image->GetImageToMapAffine(affine));
    EXPECT_NEAR(affine.GetScaleX(), px, 1e-4);
    EXPECT_NEAR(affine.GetScaleY(), -py, 1e-4);
    const double steps[2] = {(ul.first - affine.GetOffsetX()) / px, (affine.GetOffsetY() - ul.second) / py};
    for (double step : steps)
        EXPECT_NEAR(step, std::round(step), 1e-3) << "the grid passes through the corner";
    EXPECT_LE(affine.GetOffsetX(), minX + 1e-3);
    EXPECT_GT(affine.GetOffsetX(), minX - px);
    EXPECT_GE(affine.GetOffsetY(), maxY - 1e-3);
    EXPECT_LT(affine.GetOffsetY(), maxY + py);
    const double right = affine.GetOffsetX() + image->GetNumColumns() * px;
    const double bottom = affine.GetOffsetY() - image->GetNumRows() * py;
    EXPECT_GE(right, maxX - 1e-3);
    EXPECT_LT(right, maxX + px);
    EXPECT_LE(bottom, minY + 1e-3);
    EXPECT_GT(bottom, minY - py);
    // The rotated footprint leaves grey corners outside it; the sample just inside the source's
    // upper-left corner holds the picture, the ones just outside it are grey.
    const std::size_t columns = image->GetNumColumns();
    const std::vector<std::uint8_t> rows = Rows(*image);
    auto sample = [&](std::size_t row, std::size_t column) { return &rows[(row * columns + column) * 3]; };
    // West of the zone's central meridian the footprint turns clockwise: the lower-left corner of
    // the extent is reached by no source pixel and keeps the background (JPEG tiles blur it by a
    // few levels).
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sample(image->GetNumRows() - 1, 0)[k], 128, 12) << k;
    const auto c0 = static_cast<std::size_t>(std::lround(steps[0]));
    const auto r0 = static_cast<std::size_t>(std::lround(steps[1]));
    ASSERT_GE(c0, 1u);
    int differs = 0;
    for (int k = 0; k < 3; ++k)
        differs += std::abs(sample(r0 + 1, c0 + 1)[k] - 128) > 40;
    EXPECT_GT(differs, 0) << "the picture inside the corner";
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sample(r0 + 1, c0 - 1)[k], 128, 24) << "grey outside the corner, " << k;
    Input_Trans_Params forward, inverse;
    LatLonToUtmParams(forward, inverse);
    CMapProjection projection;
    EXPECT_TRUE(image->GetProjectionInfo(projection));
    // The copy's system is the zone's as the images' own systems write it: UTM zone 33 north.
    EXPECT_EQ(projection.GetCoordSys(), forward.OutCoordSys);
    EXPECT_EQ(projection.GetHDatum(), forward.OutHDatum);
    EXPECT_EQ(projection.GetAux(), 33);
    // The source keeps its own parameter blocks.
    EXPECT_EQ(tiff.GetForwardParams().OutCoordSys, 0);
    // The cache file lies in the program's folder and stays there.
    std::filesystem::path cache;
    ASSERT_TRUE(::DevicePath::ToHost(CSampleField::CachePath().GetString(), cache));
    EXPECT_EQ(std::filesystem::file_size(cache), image->GetNumColumns() * image->GetNumRows() * 3);
}

// A checkerboard of 10 x 10 pixel blocks in degrees: each sample of the copy shows the block under
// its centre, as cs2cs takes the centre back to latitude and longitude (samples whose centre lies
// within a quarter of a pixel of a block's edge are left out).
TEST(Reproject, EachSampleShowsTheSourcePixelUnderItsCentre)
{
    REQUIRE_TOOLS();
    std::string ppm = "P6\n120 90\n255\n";
    for (int r = 0; r < 90; ++r)
        for (int c = 0; c < 120; ++c)
            ppm.append(3, ((r / 10 + c / 10) % 2) != 0 ? '\xff' : '\0');
    WriteHostFile(HostPath("ll_board.ppm"), ppm);
    imgtest::Run("gdal_translate -q -of GTiff " + Quote(HostPath("ll_board.ppm")) + " " + Quote(HostPath("ll_board.tif")));
    WriteHostFile(HostPath("ll_board.tfw"), std::string("0.0005\n0\n0\n-0.0004\n14.00025\n46.0998\n"));
    TIFFImage tiff(Input_Trans_Params{}, Input_Trans_Params{});
    auto image = Reproject("ll_board.tif", "ll_board.oif", tiff);
    ASSERT_TRUE(image);
    CAffine affine;
    ASSERT_TRUE(image->GetImageToMapAffine(affine));
    const std::vector<std::uint8_t> rows = Rows(*image);
    const std::size_t columns = image->GetNumColumns();
    std::ostringstream centres;
    centres.precision(12);
    std::vector<std::pair<std::size_t, std::size_t>> samples;
    for (std::size_t r = 0; r < image->GetNumRows(); r += 3)
        for (std::size_t c = 0; c < columns; c += 3)
        {
            double x = 0, y = 0;
            affine.ForwardTransform(c + 0.5, r + 0.5, x, y);
            centres << x << " " << y << "\n";
            samples.emplace_back(r, c);
        }
    WriteHostFile(HostPath("ll_board.xy"), centres.str());
    std::istringstream out(
        imgtest::Run("cs2cs -f %.10f EPSG:32633 EPSG:4326 < " + Quote(HostPath("ll_board.xy"))));
    int checked = 0, wrong = 0;
    for (const auto& [r, c] : samples)
    {
        double lat = 0, lon = 0, h = 0;
        ASSERT_TRUE(static_cast<bool>(out >> lat >> lon >> h));
        const double u = (lon - 14.00025) / 0.0005, v = (46.0998 - lat) / 0.0004;
        const double blockU = u / 10 - std::floor(u / 10), blockV = v / 10 - std::floor(v / 10);
        // Away from every block edge by a quarter of a pixel, inside the source.
        if (u < 0.25 || v < 0.25 || u > 119.75 || v > 89.75 || blockU < 0.025 || blockU > 0.975 ||
            blockV < 0.025 || blockV > 0.975)
            continue;
        const bool white = (static_cast<int>(v) / 10 + static_cast<int>(u) / 10) % 2 != 0;
        const int level = rows[(r * columns + c) * 3 + 1];
        ++checked;
        if (white ? level < 128 : level >= 128)
            ++wrong;
    }
    EXPECT_GT(checked, 200);
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

TEST(Reproject, DirectWritesEqualPagedWrites)
{
    REQUIRE_TOOLS();
    TIFFImage a(Input_Trans_Params{}, Input_Trans_Params{}), b(Input_Trans_Params{}, Input_Trans_Params{});
    auto paged = Reproject(LatLonTiff("ll_rgb", SRC_RGB), "ll_paged.oif", a);
    CSampleField::SetAvailableMemoryForTest(512 * 1024); // under 1 MB: no page buffer
    auto direct = Reproject(LatLonTiff("ll_rgb", SRC_RGB), "ll_direct.oif", b);
    CSampleField::SetAvailableMemoryForTest(0);
    ASSERT_TRUE(paged && direct);
    EXPECT_EQ(Rows(*paged), Rows(*direct));
}

TEST(Reproject, PaletteSourceIsSampledThroughItsColourMap)
{
    REQUIRE_TOOLS();
    TIFFImage tiff(Input_Trans_Params{}, Input_Trans_Params{});
    auto image = Reproject(LatLonTiff("ll_pal", SRC_PALETTE), "ll_pal.oif", tiff);
    ASSERT_TRUE(image);
    ASSERT_TRUE(tiff.HasColorMap());
    EXPECT_EQ(image->GetBitsPerPixel(), 24u);
    // The result is red-green-blue: no colour map travels with it, and its tiles are JPEG.
    EXPECT_FALSE(image->HasColorMap());
    EXPECT_EQ(image->GetPhotometricInterpretation(), PHOTOMETRIC_RGB_COLOR);
    EXPECT_EQ(static_cast<COrvaImage*>(image.get())->GetLevel(0)->m_Tiles[0]->m_nCompression, OIF_JPEG);
    // The mean colour of the picture equals the mean of the source's pixels through its colour map
    // (the middle of the output lies well inside the footprint; JPEG keeps means).
    const int n = tiff.GetColorMapNumColors();
    double want[3] = {0, 0, 0}, got[3] = {0, 0, 0};
    std::vector<std::uint8_t> line(120);
    int count = 0;
    for (std::uint32_t r = 30; r < 60; ++r)
    {
        ASSERT_TRUE(tiff.ReadLine(r, 0, 120, line.data()));
        for (std::uint32_t c = 40; c < 80; ++c, ++count)
            for (int k = 0; k < 3; ++k)
                want[k] += tiff.GetColorEntry(k * n + line[c]);
    }
    std::vector<std::uint8_t> out(image->GetNumColumns() * 3);
    for (std::uint32_t r = 30; r < 60; ++r)
    {
        ASSERT_TRUE(image->ReadLine(r, out.data()));
        for (std::uint32_t c = 40; c < 80; ++c)
            for (int k = 0; k < 3; ++k)
                got[k] += out[c * 3 + k];
    }
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k] / count, want[k] / count, 12.0) << k;
}

namespace
{
bool CancelBuild(unsigned short*, int)
{
    return false;
}
} // namespace

TEST(Reproject, CancelledBuildReturnsNothingAndLeavesNoFile)
{
    REQUIRE_TOOLS();
    Input_Trans_Params forward, inverse;
    LatLonToUtmParams(forward, inverse);
    TIFFImage tiff(Input_Trans_Params{}, Input_Trans_Params{});
    ASSERT_TRUE(tiff.Open(imgtest::HandheldPath(LatLonTiff("ll_rgb", SRC_RGB)), false));
    EXPECT_EQ(CImage::TransformFromLLToProj(imgtest::HandheldPath("ll_cancel.oif"), tiff, forward, inverse,
                                            CancelBuild),
              nullptr);
    EXPECT_FALSE(Exists(HostPath("ll_cancel.oif")));
    // A source without a world file in degrees is not converted.
    TIFFImage plain(Input_Trans_Params{}, Input_Trans_Params{});
    ASSERT_TRUE(plain.Open(imgtest::HandheldPath(GdalTiff("ll_plain", SRC_RGB, "")), false));
    EXPECT_EQ(CImage::TransformFromLLToProj(imgtest::HandheldPath("ll_plain.oif"), plain, forward, inverse,
                                            nullptr),
              nullptr);
}
