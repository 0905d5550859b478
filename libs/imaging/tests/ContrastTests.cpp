// Contrast tables, the histogram and its statistics, colour tables and the display parameters of
// CImage, with the values worked out by hand.
#include "ImagingTestUtil.h"
#include "imaging/CImage.h"
#include "imaging/TIFFImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace imgtest;

namespace
{
// Writes px as an 8-bit grey TIFF and opens it again through TIFFImage. Callers pass exactly width
// * height bytes and check the pointer before use, because a failed Open comes back as null.
// Passing false for histogram leaves the image without one until ComputeHistogram is called.
std::unique_ptr<TIFFImage> GreyImage(const std::string& name, int width, int height,
                                     const std::vector<std::uint8_t>& px, bool histogram = true)
{
    WriteHostFile(HostPath(name), GreyTiff(width, height, px));
    auto tiff = std::make_unique<TIFFImage>();
    if (!tiff->Open(HandheldPath(name), histogram))
        return nullptr;
    return tiff;
}

std::vector<std::uint8_t> Ramp()
{
    std::vector<std::uint8_t> px(256);
    for (int i = 0; i < 256; ++i)
        px[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    return px;
}

TEST(Contrast, LinearFormula)
{
    auto image = GreyImage("ramp.tif", 16, 16, Ramp());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetContrastTable().size(), 256u);
    EXPECT_EQ(image->ApplyContrastTable(77), 77) << "50/50 leaves values unchanged";
    // The contrasts used in these tests fit factor = 1 + (contrast - 50) / 100: 50 gives 1, 80
    // gives 1.3 and 100 gives 1.5. Here 200 becomes 300 and is cut to 255, while 100 becomes 150
    // and fits.
    image->SetContrast(100); // factor 1.5
    EXPECT_EQ(image->ApplyContrastTable(200), 255);
    EXPECT_EQ(image->ApplyContrastTable(100), 150);
    // Contrast goes back to factor 1 so that only the brightness offset acts: 99 - 98 = 1 is the
    // first value above zero, and 0 and 50 are held at 0 instead of going negative.
    image->SetContrast(50);
    image->SetBrigthness(1); // offset -98
    for (int v : {0, 50, 98})
        EXPECT_EQ(image->ApplyContrastTable(v), 0) << v;
    EXPECT_EQ(image->ApplyContrastTable(99), 1);
    EXPECT_EQ(image->GetDisplayContrastType(), DISPLAY_LINEAR);
}

TEST(Contrast, OutOfRangeSettingsKeepTheValueButRebuild)
{
    auto image = GreyImage("ramp.tif", 16, 16, Ramp());
    ASSERT_TRUE(image);
    image->SetContrast(80);
    // Switches away from the linear type, so that its return after the refused 0 shows a rebuild
    // and not just what SetContrast(80) had set.
    ASSERT_TRUE(image->ContrastTableAutoLinear());
    EXPECT_EQ(image->GetDisplayContrastType(), DISPLAY_AUTO_LINEAR);
    image->SetContrast(0);
    EXPECT_EQ(image->GetContrast(), 80);
    EXPECT_EQ(image->GetDisplayContrastType(), DISPLAY_LINEAR) << "the linear table was rebuilt";
    image->SetContrast(101);
    EXPECT_EQ(image->GetContrast(), 80);
    EXPECT_EQ(image->ApplyContrastTable(100), 130); // 1.3 * 100
}

TEST(Contrast, AutomaticStretch)
{
    // 1000 pixels over 256 bins: threshold 2 * 1000 / 256 = 7. 8 pixels of 3, 8 of 250 and the
    // rest 128: low = 3, high = 250; v maps to round(255 (v - 3) / 247).
    std::vector<std::uint8_t> px(1000, 128);
    std::fill(px.begin(), px.begin() + 8, 3);
    std::fill(px.end() - 8, px.end(), 250);
    auto image = GreyImage("stretch.tif", 40, 25, px, false);
    ASSERT_TRUE(image);
    ASSERT_TRUE(image->ComputeHistogram(1));
    ASSERT_TRUE(image->ContrastTableAutoLinear());
    EXPECT_EQ(image->GetDisplayContrastType(), DISPLAY_AUTO_LINEAR);
    EXPECT_EQ(image->ApplyContrastTable(2), 0);
    EXPECT_EQ(image->ApplyContrastTable(3), 0);
    // 255 * 125 / 247 = 129.05 rounds to 129. Values outside low..high are held at the ends: 251
    // would give 256.03 and stays 255.
    EXPECT_EQ(image->ApplyContrastTable(128), 129);
    EXPECT_EQ(image->ApplyContrastTable(250), 255);
    EXPECT_EQ(image->ApplyContrastTable(251), 255);
    // Seven pixels at the dark end are not more than the threshold: low moves on to 128.
    std::fill(px.begin(), px.begin() + 8, 128);
    // The eight pixels were first put back to 128; otherwise the eighth would keep its 3 and the
    // bin would still hold 8, over the threshold of 7.
    std::fill(px.begin(), px.begin() + 7, 3);
    image = GreyImage("stretch7.tif", 40, 25, px, false);
    ASSERT_TRUE(image->ComputeHistogram(1));
    ASSERT_TRUE(image->ContrastTableAutoLinear());
    EXPECT_EQ(image->ApplyContrastTable(127), 0);
    EXPECT_EQ(image->ApplyContrastTable(250), 255);
}

TEST(Contrast, AutomaticStretchFailures)
{
    // A histogram never computed: no bins, no table, the display type stays.
    auto image = GreyImage("never.tif", 16, 16, Ramp(), false);
    ASSERT_TRUE(image);
    // Gives the image a linear table first, so that the checks below show the failed stretch
    // dropping the table while the display type stays linear.
    image->SetContrast(50);
    EXPECT_FALSE(image->ContrastTableAutoLinear());
    EXPECT_FALSE(image->HasContrastTable());
    EXPECT_EQ(image->GetDisplayContrastType(), DISPLAY_LINEAR);
    // Every pixel the same: low = high.
    auto flat = GreyImage("flat.tif", 16, 16, std::vector<std::uint8_t>(256, 90));
    ASSERT_TRUE(flat);
    // With low = high = 90 the stretch would have to divide by high - low = 0, so it is refused.
    EXPECT_FALSE(flat->ContrastTableAutoLinear());
    EXPECT_FALSE(flat->HasContrastTable());
    EXPECT_EQ(flat->ApplyContrastTable(90), 90) << "without a table the formula applies";
}

TEST(Contrast, RgbImagesHaveNoTable)
{
    TiffWriter w;
    const std::uint32_t at = w.AddData(std::vector<std::uint8_t>(12, 7));
    w.Long(256, {2});
    w.Long(257, {2});
    w.Short(258, {8, 8, 8});
    w.Short(259, {1});
    w.Short(262, {2});
    w.Long(273, {at});
    w.Short(277, {3});
    w.Long(278, {2});
    WriteHostFile(HostPath("rgbt.tif"), w.Finish());
    TIFFImage image;
    ASSERT_TRUE(image.Open(HandheldPath("rgbt.tif"), true));
    EXPECT_FALSE(image.ContrastTableLinear());
    EXPECT_FALSE(image.HasContrastTable());
    EXPECT_FALSE(image.ComputeHistogram(1)) << "histograms are of 8-bit images";
}

TEST(Histogram, RangeBinsAndStatistics)
{
    CHistogram h;
    EXPECT_FALSE(h.IsValid());
    int v;
    EXPECT_FALSE(h.GetMin(v));
    // The ends may come in either order: here the larger is first, further down the smaller. (100
    // - 0) / 10 + 1 = 11 bins, the last of which begins at 100.
    h.SetRange(100, 0, 10); // 0..100 in bins of 10: 11 bins
    EXPECT_EQ(h.GetRangeNumValues(), 11);
    EXPECT_EQ(h.GetRangeMinValue(), 0);
    EXPECT_FALSE(h.Update(101));
    EXPECT_FALSE(h.Update(-1));
    for (int x : {5, 7, 42, 44, 46, 99})
        EXPECT_TRUE(h.Update(x));
    unsigned count = 0;
    // GetItem takes a value, not a bin number: 41 falls in the bin 40..49, which holds 42, 44 and
    // 46.
    ASSERT_TRUE(h.GetItem(41, count));
    EXPECT_EQ(count, 3u);
    // The statistics name bins by their lower edge, so the minimum is 0 although the smallest
    // value was 5, and the maximum 90 although the largest was 99.
    ASSERT_TRUE(h.ComputeStatistics());
    h.GetMin(v);
    EXPECT_EQ(v, 0);
    h.GetMax(v);
    EXPECT_EQ(v, 90);
    h.GetMode(v);
    EXPECT_EQ(v, 40);
    h.GetMaxCount(v);
    EXPECT_EQ(v, 3);
    // Ties keep the lower bin.
    CHistogram t;
    t.SetRange(0, 3, 1);
    t.Update(1), t.Update(3);
    t.GetMode(v);
    EXPECT_EQ(v, 1);
}

TEST(ColorTables, GreyPaletteAndColours)
{
    auto image = GreyImage("ramp.tif", 16, 16, Ramp());
    ASSERT_TRUE(image);
    BITMAPINFO* info = image->GetBITMAPINFO(3, 4);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(info->bmiColors[255].rgbBlue, 255);
    EXPECT_EQ(info->bmiColors[128].rgbRed, 128);
    // The block belongs to the caller and is released with std::free, not delete.
    std::free(info);

    // Palette of three colours from a colour map; colour n (past the end) is all zero.
    TiffWriter w;
    const std::uint32_t at = w.AddData({0, 1, 2, 1});
    w.Long(256, {2});
    w.Long(257, {2});
    w.Short(258, {8});
    w.Short(259, {1});
    w.Short(262, {3});
    w.Long(273, {at});
    w.Long(278, {2});
    // A colour map for 8-bit pixels has 3 * 256 = 768 sixteen-bit entries: all reds, then all
    // greens, then all blues.
    std::vector<std::uint16_t> map(768, 0);
    map[1] = 65535;                // red of colour 1
    map[256 + 2] = 65535;          // green of colour 2
    map[512 + 0] = 32768;          // blue of colour 0
    w.Short(320, map);
    WriteHostFile(HostPath("pal.tif"), w.Finish());
    TIFFImage pal;
    ASSERT_TRUE(pal.Open(HandheldPath("pal.tif"), true));
    EXPECT_EQ(pal.GetColor(1).rgbRed, 255);
    EXPECT_EQ(pal.GetColor(2).rgbGreen, 255);
    // 32768 * 255 / 65535 = 127.5 is cut to 127; taking the high byte instead would give 128.
    EXPECT_EQ(pal.GetColor(0).rgbBlue, 127);
    const RGBQUAD none = pal.GetColor(256);
    EXPECT_EQ(none.rgbRed | none.rgbGreen | none.rgbBlue | none.rgbReserved, 0);
    EXPECT_FALSE(pal.ComputeHistogram(1)) << "images with a colour map have no histogram";
    BITMAPINFO* pinfo = pal.GetBITMAPINFO(2, 4);
    ASSERT_TRUE(pinfo);
    EXPECT_EQ(pinfo->bmiColors[1].rgbRed, 255);
    std::free(pinfo);
}

TEST(ImageBasics, UnitsScalesAndParsing)
{
    auto image = GreyImage("plain.tif", 100, 2, std::vector<std::uint8_t>(200, 1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetLineSizeInBytes(), 800u);
    double minX, minY, maxX, maxY;
    // Without any placement the result is false, yet the outputs are filled with the image's own
    // size in pixels, and the scales below are 1.
    EXPECT_FALSE(image->GetMapRect(minX, minY, maxX, maxY));
    EXPECT_EQ(maxX, 100);
    EXPECT_EQ(maxY, 2);
    EXPECT_EQ(minX, 0);
    EXPECT_EQ(image->GetScale(), 1.0);
    EXPECT_EQ(image->GetScaleX(), 1.0);
    CAffine a;
    const struct
    {
        LINEAR_UNITS units;
        double factor;
    } units[] = {{UNITS_NOT_SET, 1.0},
                 {UNITS_US_SURVEY_FEET, 0.30480060960121924},
                 {UNITS_INTERNATIONAL_FEET, 0.3048000000012},
                 {UNITS_MILES, 1609.2693916961698},
                 {UNITS_NAUTICAL_MILES, 1851.8518518518517},
                 {UNITS_MILLIMETERS, 0.001},
                 {UNITS_YARDS, 0.9140767824497257},
                 {static_cast<LINEAR_UNITS>(9), 1.0}};
    for (const auto& u : units)
    {
        image->SetLinearUnits(u.units);
        // Compared for exact equality, so a factor worked out another way that differs in the last
        // bit fails. The bare 9 in the last row gets 1, as unset units do.
        EXPECT_EQ(image->GetConversionToMap(a, true), u.factor) << u.units;
    }
    image->SetShow(true);
    EXPECT_TRUE(image->IsShown());
    image->Close();
    EXPECT_FALSE(image->IsShown()) << "a closed image is not shown";

    // Spaces and a sign may lead, and a backslash after the digits ends the number. 2147483647
    // fits an int but is refused like the overflowing 99999999999.
    struct
    {
        const wchar_t* text;
        bool ok;
        int value;
    } ints[] = {{L"0", true, 0}, {L"", false, 0}, {L"x", false, 0}, {L"12\\", true, 12},
                {L"  -7", true, -7}, {L"2147483647", false, 0}, {L"99999999999", false, 0}};
    for (const auto& t : ints)
    {
        CString s(t.text);
        // 555 marks an untouched output: a failed parse has to leave the caller's value as it was.
        int v = 555;
        EXPECT_EQ(CImage::GetInt(s, v), t.ok) << t.text;
        EXPECT_EQ(v, t.ok ? t.value : 555) << t.text;
    }
}
} // namespace
