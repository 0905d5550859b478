// DOQ files made here from the keyword header, read by the DOQ reader and by GDAL's DOQ2 driver:
// pixels and placement agree; the header rules of the format (band organisation, zone, units,
// the end of the header) and absurd sizes.
#include "ImagingTestUtil.h"
#include "imaging/CDOQImage.h"
#include "imaging/ProjectionCodes.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace imgtest;

namespace
{
// The defaults make a file the reader accepts; each test changes just the fields it is about.
// Zone, origin and resolution are kept as text so that a missing or malformed value can be written
// too.
struct DoqLayout
{
    int columns = 500;
    int rows = 500; // GDAL reads DOQs of 500 x 500 pixels and more
    int bits = 8;
    std::string organization = "SINGLE FILE";
    std::string datum = "NAD83";
    std::string system = "UTM";
    std::string zone = "17";
    std::string units = "METERS";
    std::string origin = "500000.000 4000000.000";
    std::string resolution = "2.000";
    int byteCount = 2048;
    bool endLine = true;
    int bands = 1;
};

// The header as keyword lines, padded with spaces to BYTE_COUNT, then the pixels.
std::vector<std::uint8_t> MakeDoq(const DoqLayout& s)
{
    std::vector<std::string> lines = {"BEGIN_USGS_DOQ_HEADER",
                                      "QUADRANGLE_NAME TEST",
                                      "BAND_ORGANIZATION " + s.organization};
    // Three bands get a BAND_CONTENT line each, while BITS_PER_PIXEL below stays the value for one
    // band: 8 is written for the RGB file too, and the reader reports 24.
    if (s.bands == 1)
        lines.push_back("BAND_CONTENT BLACK&WHITE");
    else
        lines.insert(lines.end(), {"BAND_CONTENT RED", "BAND_CONTENT GREEN", "BAND_CONTENT BLUE"});
    lines.insert(lines.end(), {"BITS_PER_PIXEL " + std::to_string(s.bits),
                               "SAMPLES_AND_LINES " + std::to_string(s.columns) + " " + std::to_string(s.rows),
                               "HORIZONTAL_DATUM " + s.datum, "HORIZONTAL_COORDINATE_SYSTEM " + s.system});
    // An empty zone leaves the whole line out, which is how a header without COORDINATE_ZONE is
    // made.
    if (!s.zone.empty())
        lines.push_back("COORDINATE_ZONE " + s.zone);
    lines.insert(lines.end(), {"HORIZONTAL_UNITS " + s.units, "HORIZONTAL_RESOLUTION " + s.resolution,
                               "XY_ORIGIN " + s.origin, "BYTE_COUNT " + std::to_string(s.byteCount)});
    if (s.endLine)
        lines.push_back("END_USGS_HEADER");
    std::string header;
    for (const std::string& l : lines)
        header += l + "\n";
    // Pads but does not cut: with a BYTE_COUNT below the text length, such as 0, the full header
    // text is kept.
    header.resize(static_cast<size_t>(std::max<int>(s.byteCount, static_cast<int>(header.size()))), ' ');
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const int perPixel = s.bands;
    // The band loop is innermost, so samples are interleaved by pixel. One byte goes out per
    // sample whatever bits says; row 1, column 1 of band 0 is 3 + 5 = 8.
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c)
            for (int b = 0; b < perPixel; ++b)
                bytes.push_back(static_cast<std::uint8_t>((r * 3 + c * 5 + b * 70) & 0xFF));
    return bytes;
}

// Writes the file under its host path and returns the path by which the reader opens it. Loops use
// one name for all their cases, so the file has to be written anew before each Open.
CString Put(const std::string& name, const DoqLayout& s)
{
    WriteHostFile(HostPath(name), MakeDoq(s));
    return HandheldPath(name);
}

TEST(Doq, PixelsAndPlacementEqualGdal)
{
    if (!HaveTool("gdal_translate") || !HaveTool("gdalinfo"))
        GTEST_SKIP() << "GDAL's gdal_translate/gdalinfo are not installed";
    for (int bands : {1, 3})
    {
        DoqLayout s;
        s.bands = bands;
        // Has to agree with the pixel-interleaved order MakeDoq writes; the default SINGLE FILE
        // serves the one-band case.
        if (bands == 3)
            s.organization = "BIP";
        const std::string name = bands == 1 ? "grey.doq" : "rgb.doq";
        CDOQImage doq;
        ASSERT_TRUE(doq.Open(Put(name, s), false)) << name;
        EXPECT_EQ(doq.GetBitsPerPixel(), bands == 1 ? 8u : 24u);
        const std::vector<std::uint8_t> envi = EnviBytes(HostPath(name));
        ASSERT_EQ(envi.size(), 500u * 500u * bands) << "GDAL did not read " << name;
        // The reader sets the buffer size; only the first 500 * bands bytes are compared with
        // GDAL's row.
        std::vector<std::uint8_t> row(doq.GetLineSizeInBytes());
        for (std::uint32_t r : {0u, 1u, 250u, 499u})
        {
            ASSERT_TRUE(doq.ReadLine(r, row.data()));
            EXPECT_TRUE(std::equal(row.begin(), row.begin() + 500 * bands, envi.begin() + r * 500 * bands)) << r;
        }
        // gdalinfo's GeoTransform: the origin is the corner of pixel (0, 0), pixels one
        // resolution wide.
        const std::string json = imgtest::Run("gdalinfo -json " + Quote(HostPath(name)) + " 2>/dev/null");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(json, m, std::regex("\"geoTransform\":\\s*\\[([^\\]]*)\\]")));
        std::string list = m[1];
        // Spaces in place of the commas let the stream read the six numbers one after another.
        std::replace(list.begin(), list.end(), ',', ' ');
        std::istringstream in(list);
        double gt[6];
        for (double& v : gt)
            in >> v;
        CAffine a;
        ASSERT_TRUE(doq.GetImageToMapAffine(a));
        // Column 500 and row 500 are the outer edges, one past the last pixel. A placement off by
        // half a pixel would differ by 1 metre here, against a tolerance of 1e-9.
        for (double col : {0.0, 499.0, 500.0})
            for (double rw : {0.0, 500.0})
            {
                double x, y;
                a.ForwardTransform(col, rw, x, y);
                EXPECT_NEAR(x, gt[0] + col * gt[1], 1e-9);
                EXPECT_NEAR(y, gt[3] + rw * gt[5], 1e-9);
            }
    }
}

TEST(Doq, HistogramComesFromTheRawRows)
{
    DoqLayout s;
    CDOQImage doq;
    ASSERT_TRUE(doq.Open(Put("hist.doq", s), true));
    // Every 4th row and column (twice the default step): values (3r + 5c) mod 256 over r, c in
    // 0, 4, ..., 496: the smallest is 0, the largest 252 (a multiple of 4 below 256).
    int mn, mx;
    CHistogram h = doq.GetHistogram();
    ASSERT_TRUE(h.GetMin(mn));
    ASSERT_TRUE(h.GetMax(mx));
    EXPECT_EQ(mn, 0);
    // Row 4, column 48 is one of the sampled pixels that give it: 3 * 4 + 5 * 48 = 252.
    EXPECT_EQ(mx, 252);
    // 0, 4, ..., 496 are 125 positions in each direction.
    EXPECT_EQ(h.GetNumItems(), 125 * 125);
}

TEST(Doq, ProjectionAndDescription)
{
    using namespace ProjectionCodes;
    // For UTM the datum has its own code; for State Plane the coordinate system code already tells
    // NAD27 from NAD83 and the datum code is 0. The lower-case nad27 has to be read like NAD27,
    // and the description shows it in capitals.
    struct Case
    {
        const char* datum;
        const char* system;
        std::int16_t coordSys, hdatum;
        const wchar_t* description;
    } cases[] = {{"NAD83", "UTM", kNADUTM, kNADUTMNAD83, L"UTM, NAD83, Zone 17"},
                 {"nad27", "UTM", kNADUTM, kNADUTMNAD27, L"UTM, NAD27, Zone 17"},
                 {"NAD83", "SPCS", kNADStatePlane1983, 0, L"State Plane, NAD83, Zone 17"},
                 {"NAD27", "SPCS", kNADStatePlane1927, 0, L"State Plane, NAD27, Zone 17"}};
    for (const Case& c : cases)
    {
        DoqLayout s;
        s.datum = c.datum;
        s.system = c.system;
        CDOQImage doq;
        ASSERT_TRUE(doq.Open(Put("proj.doq", s), false)) << c.datum << " " << c.system;
        CMapProjection p;
        ASSERT_TRUE(doq.GetProjectionInfo(p));
        EXPECT_EQ(p.GetMethod(), kMethodNAD);
        EXPECT_EQ(p.GetCoordSys(), c.coordSys);
        EXPECT_EQ(p.GetHDatum(), c.hdatum);
        EXPECT_EQ(p.GetAux(), 17);
        EXPECT_STREQ(doq.GetMapDescription().GetString(), c.description);
        doq.Close();
        EXPECT_FALSE(doq.GetProjectionInfo(p)) << "reported only while open";
    }
}

TEST(Doq, HeaderRules)
{
    // Units: feet (US survey) and international feet scale the origin and the resolution.
    struct Units
    {
        const char* word;
        double factor;
    } units[] = {{"FEET", 0.30480060960121924}, {"INTERNATIONAL", 0.3048000000012}, {"METERS", 1.0}};
    for (const Units& u : units)
    {
        DoqLayout s;
        s.units = u.word;
        CDOQImage doq;
        ASSERT_TRUE(doq.Open(Put("units.doq", s), false)) << u.word;
        CAffine a;
        ASSERT_TRUE(doq.GetImageToMapAffine(a));
        // 500000 US survey feet become 152400.3048 metres, for example. The y scale is negative
        // because rows run south while y grows north.
        EXPECT_DOUBLE_EQ(a.GetOffsetX(), 500000.0 * u.factor) << u.word;
        EXPECT_DOUBLE_EQ(a.GetScaleX(), 2.0 * u.factor) << u.word;
        EXPECT_DOUBLE_EQ(a.GetScaleY(), -2.0 * u.factor) << u.word;
    }
    // Refused: BSQ and BIL, no zone, another datum or system, a value that does not parse.
    auto refused = [](DoqLayout s, const char* why) {
        CDOQImage doq;
        EXPECT_FALSE(doq.Open(Put("bad.doq", s), false)) << why;
        EXPECT_FALSE(doq.IsOpen()) << why;
    };
    DoqLayout s;
    s.organization = "BSQ";
    refused(s, "BSQ");
    s.organization = "BIL";
    refused(s, "BIL");
    // Starts again from the defaults, so that each refused header has one fault alone and the
    // refusal can be put down to it.
    s = DoqLayout();
    s.zone = "";
    refused(s, "no COORDINATE_ZONE");
    s = DoqLayout();
    s.datum = "WGS84";
    refused(s, "datum WGS84");
    s = DoqLayout();
    s.system = "GEOGRAPHIC";
    refused(s, "geographic");
    s = DoqLayout();
    s.resolution = "abc";
    refused(s, "resolution that is no number");
    // A header without END_USGS_HEADER ends where the text passes BYTE_COUNT.
    s = DoqLayout();
    s.endLine = false;
    CDOQImage doq;
    ASSERT_TRUE(doq.Open(Put("noend.doq", s), false));
    std::vector<std::uint8_t> row(doq.GetLineSizeInBytes());
    ASSERT_TRUE(doq.ReadLine(1u, row.data()));
    // Row 1 begins 3, 8, 13, so pixels read from one byte too early or too late would give 3 or 13
    // here and not 8.
    EXPECT_EQ(row[1], 8); // (3 * 1 + 5 * 1)
}

TEST(Doq, AbsurdSizesAreRefused)
{
    // Each case has one bad value beside otherwise usable ones. The large counts still fit an int,
    // but a product such as 2000000000 * 500 = 10^12 does not fit 32 bits and must not pass for a
    // small size.
    const struct
    {
        int columns, rows, bits, byteCount;
    } cases[] = {{0, 500, 8, 2048},        {500, 0, 8, 2048},         {500, 500, 4, 2048},
                 {500, 500, 8, 0},         {2000000000, 500, 8, 2048}, {500, 2000000000, 8, 2048},
                 {500, 500, 1000000, 2048}};
    for (const auto& c : cases)
    {
        DoqLayout s;
        s.columns = c.columns;
        s.rows = c.rows;
        s.bits = c.bits;
        s.byteCount = c.byteCount;
        // Only the header: the pixels of absurd sizes are not written.
        DoqLayout small = s;
        // With no rows or columns MakeDoq writes the header alone; the counts of the case are then
        // put into the text in place of the 21 characters searched for.
        small.columns = small.rows = 0;
        std::vector<std::uint8_t> bytes = MakeDoq(small);
        std::string header(bytes.begin(), bytes.end());
        const size_t at = header.find("SAMPLES_AND_LINES 0 0");
        header.replace(at, 21, "SAMPLES_AND_LINES " + std::to_string(c.columns) + " " + std::to_string(c.rows));
        // A thousand bytes follow the header, so the file does not simply end there and the
        // refusal has to come from the declared values.
        WriteHostFile(HostPath("absurd.doq"), header + std::string(1000, '\x7f'));
        CDOQImage doq;
        EXPECT_FALSE(doq.Open(HandheldPath("absurd.doq"), true))
            << c.columns << " x " << c.rows << " x " << c.bits;
    }
    // A row past the end of a short file fails instead of returning old bytes.
    DoqLayout s;
    std::vector<std::uint8_t> bytes = MakeDoq(s);
    // Cutting 600 bytes takes all of row 499 and the last 100 bytes of row 498. Row 497 is thus
    // the last whole one, and row 500 lies outside the image altogether.
    bytes.resize(bytes.size() - 600);
    WriteHostFile(HostPath("short.doq"), bytes);
    CDOQImage doq;
    ASSERT_TRUE(doq.Open(HandheldPath("short.doq"), false));
    std::vector<std::uint8_t> row(doq.GetLineSizeInBytes());
    EXPECT_TRUE(doq.ReadLine(497u, row.data()));
    EXPECT_FALSE(doq.ReadLine(499u, row.data()));
    EXPECT_FALSE(doq.ReadLine(500u, row.data()));
}
} // namespace
