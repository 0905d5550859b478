// Grid generation worked out by hand: cell counts, way-point positions, labels and their order,
// placements, rule competition, the confirmation, and the .WAY file read back.
#include "maptools/CGridGenerator.h"

#include "core/DevicePath.h"
#include "foundation/tests/TestFoundationServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
// Records what the engine writes.
class RecordingFile : public IPointTextFile
{
public:
    struct Point
    {
        double x, y; // projected, from the test converter
        CString name, description;
        int icon;
    };
    std::vector<Point> points;
    std::vector<std::vector<std::pair<double, double>>> outlines;
    bool failPoints = false;
    bool failOutlines = false;

    bool WritePoint(double lat, double lon, double, const CString& name, const CString& description, int icon) override
    {
        if (failPoints)
            return false;
        points.push_back({lon / kScale, lat / kScale, name, description, icon});
        return true;
    }
    bool WritePolyline(const std::vector<std::pair<double, double>>& latLon, const CString&, const CString&, int) override
    {
        if (failOutlines)
            return false;
        std::vector<std::pair<double, double>> xy;
        for (const auto& [lat, lon] : latLon)
            xy.emplace_back(lon / kScale, lat / kScale);
        outlines.push_back(xy);
        return true;
    }
    static constexpr double kScale = 1e-5;
};

CGridHooks TestHooks(int* asked = nullptr, bool answer = true)
{
    CGridHooks h;
    h.confirm = [asked, answer](int) {
        if (asked)
            ++*asked;
        return answer;
    };
    auto state = std::make_shared<unsigned>(1);
    h.seed = [state](unsigned s) { *state = s; };
    h.random = [state] {
        *state = *state * 1103515245u + 12345u;
        return static_cast<int>((*state >> 16) & 0x7fff);
    };
    h.clock = [] { return static_cast<std::time_t>(42); };
    h.toLatLon = [](double x, double y, double& lat, double& lon) {
        lat = y * RecordingFile::kScale;
        lon = x * RecordingFile::kScale;
        return true;
    };
    return h;
}

CPolyline SquareOutline(double size)
{
    CPolyline p;
    p.AddPoint(0, 0);
    p.AddPoint(size, 0);
    p.AddPoint(size, size);
    p.AddPoint(0, size);
    p.AddPoint(0, 0);
    return p;
}

CGridRule AllRule(const wchar_t* description = L"W", int placement = 0)
{
    CGridRule r;
    r.m_strDescription = description;
    r.m_nType = CGridRule::TypeAll;
    r.m_nPlacement = static_cast<short>(placement);
    return r;
}
} // namespace

TEST(GridEngine, SquareGridWayPointsSnakeInSequentialOrder)
{
    CGridGenerator gen(TestHooks());
    RecordingFile file;
    const CPolyline outline = SquareOutline(100);
    CGridRule rule = AllRule();
    std::vector<CGridRule*> rules{&rule};
    // Baseline east from (0,0): cells 10 x 10 on the lattice through the origin, centres at
    // 5, 15, ... 95 inside the area.
    const int n = gen.GenerateSquareGrid(L"P", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                         CPoint2D(0, 0), CGridGenerator::OUT_WAYPOINTS | CGridGenerator::OUT_LABELS, 0,
                                         rules, 1, 1);
    ASSERT_EQ(n, 100);
    ASSERT_EQ(file.points.size(), 100u);
    // The first row with cells inside (odd lattice row 1) runs forward, the next one back.
    struct Expect
    {
        size_t index;
        double x, y;
        const wchar_t* name;
    } expected[] = {{0, 5, 5, L"P1"}, {1, 15, 5, L"P2"}, {9, 95, 5, L"P10"}, {10, 95, 15, L"P11"}, {19, 5, 15, L"P20"},
                    {20, 5, 25, L"P21"}, {99, 5, 95, L"P100"}};
    for (const Expect& e : expected)
    {
        const auto& p = file.points[e.index];
        EXPECT_NEAR(p.x, e.x, 1e-6) << e.index;
        EXPECT_NEAR(p.y, e.y, 1e-6) << e.index;
        EXPECT_EQ(p.name, CString(e.name));
        EXPECT_EQ(p.description, CString(L"W"));
        EXPECT_EQ(p.icon, 0);
    }
}

TEST(GridEngine, LinearAndRowColumnLabels)
{
    const CPolyline outline = SquareOutline(30);
    CGridRule rule = AllRule();
    std::vector<CGridRule*> rules{&rule};
    {
        CGridGenerator gen(TestHooks());
        RecordingFile file;
        ASSERT_EQ(gen.GenerateSquareGrid(L"Pref", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                         CPoint2D(0, 0), 6, 2, rules, 1, 1),
                  9);
        // Row, Column: the cell of the first row and column inside the area.
        std::map<std::wstring, std::pair<double, double>> byName;
        for (const auto& p : file.points)
            byName[std::wstring(static_cast<LPCTSTR>(p.name))] = {p.x, p.y};
        ASSERT_EQ(byName.size(), 9u);
        // The mirrored frame of orders 1 and 2 starts at the east end: column 0 of row 0 is the
        // enlarged frame's first cell outside the area, so the inside cells are columns 1..3.
        ASSERT_TRUE(byName.count(L"Pref2_2"));
        ASSERT_TRUE(byName.count(L"Pref4_4"));
        EXPECT_NEAR(byName[L"Pref2_2"].second, 5, 1e-6);
        EXPECT_NEAR(byName[L"Pref4_4"].second, 25, 1e-6);
        EXPECT_NEAR(byName[L"Pref2_2"].first, 25, 1e-6);
        EXPECT_NEAR(byName[L"Pref4_4"].first, 5, 1e-6);
    }
    {
        CGridGenerator gen(TestHooks());
        RecordingFile file;
        ASSERT_EQ(gen.GenerateSquareGrid(L"L", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                         CPoint2D(0, 0), 6, 1, rules, 5, 1),
                  9);
        // Linear: every row runs the same way (from the east end), labels from the start index.
        EXPECT_EQ(file.points[0].name, CString(L"L5"));
        EXPECT_NEAR(file.points[0].x, 25, 1e-6);
        EXPECT_NEAR(file.points[1].x, 15, 1e-6);
        EXPECT_NEAR(file.points[3].x, 25, 1e-6);
        EXPECT_NEAR(file.points[3].y, 15, 1e-6);
        EXPECT_EQ(file.points[8].name, CString(L"L13"));
    }
}

TEST(GridEngine, CountsByCentreAllCornersAndAnyCorner)
{
    CGridGenerator gen(TestHooks());
    const CPolyline outline = SquareOutline(100);
    // Lattice nodes at 0.5 + 10k: 81 cells lie wholly inside, 121 touch the area, 100 centres.
    const int expected[3] = {100, 81, 121};
    for (int mode = 0; mode < 3; ++mode)
    {
        int count = -1;
        EXPECT_EQ(gen.CountSquareCells(count, {outline}, outline, CPoint2D(0.5, 0.5), 0, 10, 10, mode, true), 0);
        EXPECT_EQ(count, expected[mode]) << mode;
        // The grid angle turns the baseline but a right angle keeps the same lattice.
        count = -1;
        EXPECT_EQ(gen.CountSquareCells(count, {outline}, outline, CPoint2D(0.5, 0.5), 90, 10, 10, mode, true), 0);
        EXPECT_EQ(count, expected[mode]) << mode;
    }
    int count = 7;
    EXPECT_EQ(gen.CountSquareCells(count, {outline}, outline, CPoint2D(0, 0), 0, 1, 1, 0, true), 1);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(gen.CountSquareCells(count, {outline}, outline, CPoint2D(0, 0), 0, 0, 1, 0, true), 2);
    EXPECT_EQ(count, 0);
    count = 7;
    EXPECT_EQ(gen.CountHexCells(count, {outline}, outline, CPoint2D(0, 0), 0, 1e-13, 0, true), 2);
    EXPECT_EQ(count, 0);
}

TEST(GridEngine, ConfirmationAbove400CellsAndDeclining)
{
    CGridRule rule = AllRule();
    std::vector<CGridRule*> rules{&rule};
    // 180 wide: the enlarged frame is 200 = 20 x 20 = 400 cells, no question; 181: 20.1^2.
    for (const auto& [size, questions] : {std::pair{180.0, 0}, std::pair{181.0, 1}})
    {
        int asked = 0;
        CGridGenerator gen(TestHooks(&asked, false));
        RecordingFile file;
        const CPolyline outline = SquareOutline(size);
        const int n = gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                             CPoint2D(0, 0), 6, 0, rules, 1, 1);
        EXPECT_EQ(asked, questions) << size;
        EXPECT_EQ(n, questions ? 0 : 324) << size;
    }
}

TEST(GridEngine, FailureCodesAreDistinctAndNegative)
{
    CGridGenerator gen(TestHooks());
    RecordingFile file;
    const CPolyline outline = SquareOutline(100);
    std::vector<CGridRule*> rules;
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 0, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                     CPoint2D(0, 0), 6, 0, rules, 1, 1),
              CGridGenerator::GRID_SIZE_TOO_SMALL);
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(3, 3), CPoint2D(3, 3), 0, file,
                                     CPoint2D(0, 0), 6, 0, rules, 1, 1),
              CGridGenerator::GRID_LINE_FAILED);
    EXPECT_EQ(gen.GenerateHexGrid(L"", {outline}, CPolyline(), 10, CPoint2D(0, 0), CPoint2D(10, 0), file,
                                  CPoint2D(0, 0), 6, 0, rules, 1, 1),
              CGridGenerator::GRID_ENVELOPE_FAILED);
    const double nan = std::nan("");
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                     CPoint2D(nan, 0), 6, 0, rules, 1, 1),
              CGridGenerator::GRID_ALIGN_FAILED);
    EXPECT_TRUE(file.points.empty());
}

TEST(GridEngine, OnlySuccessfulWritesAreCounted)
{
    CGridGenerator gen(TestHooks());
    const CPolyline outline = SquareOutline(20);
    CGridRule rule = AllRule();
    std::vector<CGridRule*> rules{&rule};
    RecordingFile file;
    // Cells 10 x 10 on the lattice through (0.5, 0.5): 4 way points (centres 5.5 and 15.5) and
    // the outlines of the 3 x 3 cells with a corner in the area.
    const CPoint2D align(0.5, 0.5);
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                                     align, 7, 0, rules, 1, 1),
              4 + 9);
    RecordingFile failing;
    failing.failOutlines = true;
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, failing,
                                     align, 7, 0, rules, 1, 1),
              4);
    RecordingFile none;
    none.failPoints = true;
    none.failOutlines = true;
    EXPECT_EQ(gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, none,
                                     align, 7, 0, rules, 1, 1),
              0);
}

TEST(GridEngine, RuleCompetitionAndUnusableRules)
{
    CGridRule every3;
    every3.m_nType = CGridRule::TypeEvery;
    every3.m_nEvery = 3;
    every3.m_nWeight = 2;
    CGridRule pattern;
    pattern.m_nType = CGridRule::TypePattern;
    pattern.m_nPatternWidth = 2;
    pattern.m_nPatternHeight = 2;
    pattern.m_Rows = {{0, 0}, {0, 1}};
    pattern.m_nWeight = 5;
    CGridRule all;
    all.m_nWeight = 1;
    CGridRule ignoring;
    ignoring.m_bIgnoreWeight = true;
    std::vector<CGridRule*> rules{&every3, &pattern, &all, &ignoring};
    struct Case
    {
        int columns, x, y;
        size_t r;
        bool expected;
    } cases[] = {
        {10, 3, 0, 0, true},    // every 3: (3 + 10*0) mod 3 = 0; the heavier pattern is off at (1,0)
        {10, 1, 1, 0, false},   // 11 mod 3 != 0
        {10, 1, 1, 1, true},    // pattern cell (1,1) is on
        {10, -1, -1, 1, true},  // negative indices wrap into the pattern
        {10, 0, 0, 1, false},
        {10, 1, 1, 2, false},   // the heavier pattern takes the cell
        {10, 0, 0, 2, false},   // the heavier every-3 rule takes it
        {10, 1, 0, 2, true},
        {10, 1, 1, 3, true},    // ignoring weights, it places anyway
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGridGenerator::RuleAppliesToCell(c.columns, c.x, c.y, rules, c.r), c.expected)
            << c.x << "," << c.y << " rule " << c.r;
    // Equal weights do not suppress each other.
    CGridRule a, b;
    std::vector<CGridRule*> equal{&a, &b};
    EXPECT_TRUE(CGridGenerator::RuleAppliesToCell(4, 2, 2, equal, 0));
    EXPECT_TRUE(CGridGenerator::RuleAppliesToCell(4, 2, 2, equal, 1));
    // Rules the engine cannot evaluate match nothing instead of dividing by zero.
    CGridRule every0;
    every0.m_nType = CGridRule::TypeEvery;
    every0.m_nEvery = 0;
    CGridRule empty;
    empty.m_nType = CGridRule::TypePattern;
    CGridRule ragged = pattern;
    ragged.m_Rows[1].pop_back();
    std::vector<CGridRule*> bad{&every0, &empty, &ragged};
    for (size_t r = 0; r < bad.size(); ++r)
        EXPECT_FALSE(CGridGenerator::RuleAppliesToCell(4, 1, 1, bad, r)) << r;
}

TEST(GridEngine, PlacementsRandomUnalignedAndHexagons)
{
    const CPolyline outline = SquareOutline(100);
    // Random placement with 25 percent: a box of half the width and height, centred; with 0
    // percent (and unaligned with 0) no room at all: every way point at its cell's centre.
    const struct
    {
        int placement;
        short percent;
        double halfBox;
    } boxes[] = {{CGridRule::PlaceRandom, 25, 2.5},
                 {CGridRule::PlaceRandom, 0, 1e-9},
                 {CGridRule::PlaceUnaligned, 0, 1e-9}};
    for (const auto& box : boxes)
    {
        CGridGenerator gen(TestHooks());
        RecordingFile file;
        CGridRule rule = AllRule(L"R", box.placement);
        rule.m_nPercent = box.percent;
        std::vector<CGridRule*> rules{&rule};
        gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                               CPoint2D(0, 0), 6, 0, rules, 1, 1);
        ASSERT_EQ(file.points.size(), 100u) << box.percent;
        for (const auto& p : file.points)
        {
            const double cx = std::floor(p.x / 10) * 10 + 5, cy = std::floor(p.y / 10) * 10 + 5;
            EXPECT_LE(std::fabs(p.x - cx), box.halfBox) << box.percent;
            EXPECT_LE(std::fabs(p.y - cy), box.halfBox) << box.percent;
        }
    }
    {
        // Unaligned: every way point of one row shares its x offset, of one column its y offset.
        CGridGenerator gen(TestHooks());
        RecordingFile file;
        CGridRule rule = AllRule(L"U", CGridRule::PlaceUnaligned);
        std::vector<CGridRule*> rules{&rule};
        gen.GenerateSquareGrid(L"", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, file,
                               CPoint2D(0, 0), 6, 0, rules, 1, 1);
        std::map<int, double> rowOffset, columnOffset;
        for (const auto& p : file.points)
        {
            const int row = static_cast<int>(std::floor(p.y / 10)), column = static_cast<int>(std::floor(p.x / 10));
            const double ox = p.x - column * 10, oy = p.y - row * 10;
            if (rowOffset.count(row))
            {
                EXPECT_NEAR(rowOffset[row], ox, 1e-9);
            }
            rowOffset[row] = ox;
            if (columnOffset.count(column))
            {
                EXPECT_NEAR(columnOffset[column], oy, 1e-9);
            }
            columnOffset[column] = oy;
        }
        EXPECT_GT(file.points.size(), 50u);
    }
    {
        // Hexagons: centred way points at the centres, neighbours sqrt(3) x side apart; an
        // unaligned rule is centred too instead of landing at the origin; random placement with
        // percent 0 ends at the centre.
        const double side = 10;
        for (int placement : {CGridRule::PlaceCentered, CGridRule::PlaceUnaligned})
        {
            CGridGenerator gen(TestHooks());
            RecordingFile file;
            CGridRule rule = AllRule(L"H", placement);
            std::vector<CGridRule*> rules{&rule};
            const int n = gen.GenerateHexGrid(L"H", {outline}, outline, side, CPoint2D(0, 0), CPoint2D(10, 0), file,
                                              CPoint2D(0, 0), 7, 2, rules, 1, 1);
            ASSERT_GT(file.points.size(), 20u);
            EXPECT_EQ(static_cast<size_t>(n), file.points.size() + file.outlines.size());
            EXPECT_EQ(file.points[0].name, CString(L"H1"));
            EXPECT_EQ(file.points[1].name, CString(L"H2"));
            for (const auto& p : file.points)
            {
                double nearest = 1e9;
                for (const auto& q : file.points)
                    if (&p != &q)
                        nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
                EXPECT_NEAR(nearest, std::sqrt(3.0) * side, 1e-5);
            }
            for (const auto& o : file.outlines)
            {
                ASSERT_EQ(o.size(), 7u);
                for (size_t k = 0; k + 1 < o.size(); ++k)
                    EXPECT_NEAR(std::hypot(o[k + 1].first - o[k].first, o[k + 1].second - o[k].second), side, 1e-5);
            }
        }
        CGridGenerator gen(TestHooks());
        CPoint2D corners[6];
        CGridGenerator::HexCellCorners(CPoint2D(0, 0), CPoint2D(0, 5), CPoint2D(8.660254037844, 0), 0, 1, corners);
        const CPoint2D centre = gen.PlaceInHexCell(CGridRule::PlaceRandom, corners, side, CPoint2D(0, 0),
                                                   CPoint2D(10, 0), 0.0);
        EXPECT_NEAR(centre.x, 8.660254037844, 1e-9);
        EXPECT_NEAR(centre.y, 10, 1e-9);
    }
}

TEST(GridEngine, Random01StaysBelowOne)
{
    CGridHooks h = TestHooks();
    h.random = [] { return 9999; };
    CGridGenerator gen(h);
    const double v = gen.Random01();
    EXPECT_LT(v, 1.0);
    EXPECT_NEAR(v, 0.999999999999, 1e-12);
}

TEST(GridEngine, PointInRingAndHoles)
{
    const CPolyline outer = SquareOutline(10);
    CPolyline inner;
    inner.AddPoint(2, 2);
    inner.AddPoint(4, 2);
    inner.AddPoint(4, 4);
    inner.AddPoint(2, 4);
    EXPECT_TRUE(CGridGenerator::PointInRing(outer, CPoint2D(5, 5)));
    EXPECT_FALSE(CGridGenerator::PointInRing(outer, CPoint2D(15, 5)));
    // Rings are not holes: a point inside the inner ring is in the area.
    EXPECT_TRUE(CGridGenerator::PointInArea({outer, inner}, CPoint2D(3, 3)));
    EXPECT_FALSE(CGridGenerator::PointInArea({inner}, CPoint2D(5, 5)));
}

// The least point-file writer: a way point reads back as the fields of the format.
TEST(PointTextFile, WayFileReadsBack)
{
    const CString path = L"\\grid_readback.way";
    {
        CPointTextWriter writer(0, nullptr);
        ASSERT_TRUE(writer.Create(path));
        CGridGenerator gen(TestHooks());
        const CPolyline outline = SquareOutline(20);
        CGridRule rule = AllRule(L"Plot");
        rule.m_nIcon = 7;
        CGridRule plain = AllRule(L"Plain");
        plain.m_nIcon = 34;
        std::vector<CGridRule*> rules{&rule, &plain};
        ASSERT_EQ(gen.GenerateSquareGrid(L"G", {outline}, outline, 10, 10, CPoint2D(0, 0), CPoint2D(10, 0), 0, writer,
                                         CPoint2D(0.5, 0.5), 7, 0, rules, 1, 1),
                  8 + 9);
    }
    std::filesystem::path host;
    ASSERT_TRUE(DevicePath::ToHost(path, host));
    std::ifstream in(host);
    std::string line;
    std::vector<std::vector<std::string>> lines;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, ','))
            fields.push_back(f);
        lines.push_back(fields);
    }
    ASSERT_EQ(lines.size(), 17u);
    // Packed D.MMSSss x 100 back to radians.
    auto toRad = [](const std::string& text) {
        const double v = std::stod(text) / 100.0;
        const double a = std::fabs(v);
        const double deg = std::floor(a + 1e-12);
        const double mm = std::floor((a - deg) * 100 + 1e-9);
        const double ss = ((a - deg) * 100 - mm) * 100;
        return (v < 0 ? -1 : 1) * (deg + mm / 60 + ss / 3600) * M_PI / 180;
    };
    int points = 0;
    for (const auto& f : lines)
    {
        if (f.size() == 5)
        {
            ++points;
            const double y = toRad(f[1]) / RecordingFile::kScale, x = toRad(f[2]) / RecordingFile::kScale;
            EXPECT_NEAR(std::fmod(x, 10), 5.5, 1e-3);
            EXPECT_NEAR(std::fmod(y, 10), 5.5, 1e-3);
            EXPECT_EQ(f[3], "0.000000");
            EXPECT_TRUE(f[4] == "Plot<ICON = 7>" || f[4] == "Plain") << f[4];
            EXPECT_EQ(f[0][0], 'G');
        }
        else
        {
            // A cell outline: five groups, the first with icon 0, the others without an icon.
            ASSERT_EQ(f.size(), 25u);
            EXPECT_EQ(f[4], "<ICON = 0>");
            EXPECT_EQ(f[9], "");
        }
    }
    EXPECT_EQ(points, 8);
}

// The fields of each line of a text file, split at the commas (the last, empty one dropped).
std::vector<std::vector<std::string>> CommaLines(const CString& path)
{
    std::filesystem::path host;
    EXPECT_TRUE(DevicePath::ToHost(path, host));
    std::ifstream in(host);
    std::vector<std::vector<std::string>> lines;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, ',');)
            fields.push_back(f);
        lines.push_back(fields);
    }
    return lines;
}

// A file read as eastings and northings gets them in its own unit: metres, US survey feet
// (0.30480060960121924 m) or international feet (0.3048000000012 m, as the program stores it);
// the height too, and a line's every vertex.
TEST(PointTextFile, ProjectedFormatsWriteTheGridInTheFileUnit)
{
    // The project's grid as the test gives it: easting 500000 + 1000 per radian of longitude.
    const auto toGrid = [](double lat, double lon, double& x, double& y)
    {
        x = 500000 + 1000 * lon;
        y = 5000000 + 1000 * lat;
        return true;
    };
    struct Case
    {
        int format;
        double metresPerUnit;
    };
    for (const Case c : {Case{1, 1.0}, Case{2, 0.30480060960121924}, Case{3, 0.3048000000012}})
    {
        SCOPED_TRACE(c.format);
        const CString path = L"\\grid_projected.way";
        {
            CPointTextWriter writer(c.format, toGrid);
            ASSERT_TRUE(writer.Create(path));
            ASSERT_TRUE(writer.WritePoint(0.5, -0.25, 12.0, L"P1", L"Gate", 34));
            ASSERT_TRUE(writer.WritePolyline({{0.5, -0.25}, {0.75, 0.25}}, L"L", L"Edge", 3));
        }
        const auto lines = CommaLines(path);
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(lines[0].size(), 5u);
        EXPECT_EQ(lines[0][0], "P1");
        EXPECT_NEAR(std::stod(lines[0][1]), 499750 / c.metresPerUnit, 1e-5);
        EXPECT_NEAR(std::stod(lines[0][2]), 5000500 / c.metresPerUnit, 1e-5);
        EXPECT_NEAR(std::stod(lines[0][3]), 12 / c.metresPerUnit, 1e-5);
        EXPECT_EQ(lines[0][4], "Gate");
        ASSERT_EQ(lines[1].size(), 10u);
        EXPECT_EQ(lines[1][4], "Edge<ICON = 3>");
        EXPECT_NEAR(std::stod(lines[1][6]), 500250 / c.metresPerUnit, 1e-5);
        EXPECT_NEAR(std::stod(lines[1][7]), 5000750 / c.metresPerUnit, 1e-5);
        EXPECT_EQ(lines[1][8], "0.000000");
    }
}

// The project's grid in US survey feet (a State Plane 1927 zone): a file in US feet holds the grid
// values as they are, one in metres holds them times 1200/3937.
TEST(PointTextFile, AGridInFeetIsWrittenInTheFilesUnit)
{
    CTestFoundationServices feet;
    feet.m_dGridUnitMetres = 1200.0 / 3937.0;
    TestFoundationScope scope(feet);
    const auto toGrid = [](double, double, double& x, double& y)
    {
        x = 2153458.5;
        y = 449050.25;
        return true;
    };
    const CString path = L"\\grid_feet.way";
    for (const auto& [format, factor] : {std::pair{2, 1.0}, std::pair{1, 1200.0 / 3937.0}})
    {
        SCOPED_TRACE(format);
        {
            CPointTextWriter writer(format, toGrid);
            ASSERT_TRUE(writer.Create(path));
            ASSERT_TRUE(writer.WritePoint(0.5, -1.7, 0.0, L"P1", L"", 34));
        }
        const auto lines = CommaLines(path);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(std::stod(lines[0][1]), 2153458.5 * factor, 1e-5);
        EXPECT_NEAR(std::stod(lines[0][2]), 449050.25 * factor, 1e-5);
    }
}

// A grid rule's description may hold a comma or a line end: the group keeps its five fields on
// its line (the comma becomes a semicolon), so the points after it are read as they were written.
TEST(PointTextFile, ACommaInADescriptionLeavesTheFollowingPointsReadable)
{
    const CString path = L"\\grid_comma.way";
    {
        CPointTextWriter writer(0, nullptr);
        ASSERT_TRUE(writer.Create(path));
        ASSERT_TRUE(writer.WritePoint(0.5, 0.25, 0.0, L"A1", L"Row 3, north\r\nedge", 34));
        ASSERT_TRUE(writer.WritePoint(0.5, 0.26, 0.0, L"A2", L"plain", 34));
    }
    const auto lines = CommaLines(path);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0][4], "Row 3; north  edge");
    ASSERT_EQ(lines[1].size(), 5u);
    EXPECT_EQ(lines[1][0], "A2");
    EXPECT_EQ(lines[1][4], "plain");
}

// A point that has no place in the project's grid is not written, and a grid run that met one
// does not take the file's place: the file keeps what it held.
TEST(PointTextFile, APointWithoutGridPlaceLeavesTheFileAsItWas)
{
    const CString path = L"\\grid_noplace.way";
    {
        CPointTextWriter first(0, nullptr);
        ASSERT_TRUE(first.Create(path));
        ASSERT_TRUE(first.WritePoint(0.5, 0.25, 0.0, L"Old", L"", 34));
    }
    const auto before = CommaLines(path);
    ASSERT_EQ(before.size(), 1u);
    int calls = 0;
    CPointTextWriter writer(1,
                            [&](double, double, double& x, double& y)
                            {
                                x = y = 0;
                                return ++calls == 1; // the second point has no place
                            });
    ASSERT_TRUE(writer.BeginReplace(path, true));
    EXPECT_TRUE(writer.WritePoint(0.5, 0.25, 0.0, L"A", L"", 34));
    EXPECT_FALSE(writer.WritePoint(0.5, 0.25, 0.0, L"B", L"", 34));
    EXPECT_FALSE(writer.Commit());
    EXPECT_EQ(CommaLines(path), before);
}

// The banded area test answers exactly as the plain crossing test, vertices and edges included.
TEST(GridEngine, BandedAreaTestAgreesWithThePlainTest)
{
    CPolyline star, hole;
    for (int i = 0; i < 40; ++i)
    {
        const double a = 2 * M_PI * i / 40, r = (i % 2) ? 40 : 100;
        star.AddPoint(std::round(r * std::cos(a)), std::round(r * std::sin(a)));
    }
    star.AddPoint(star[0]);
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}})
        hole.AddPoint(x, y);
    const std::vector<CPolyline> rings{star, hole};
    const CAreaTester tester(rings);
    std::vector<CPoint2D> probes;
    for (int k = 0; k < star.GetNumPoints(); ++k)
    {
        probes.push_back(star[k]);
        if (k + 1 < star.GetNumPoints())
            probes.push_back((star[k] + star[k + 1]) * 0.5);
    }
    for (int x = -110; x <= 110; x += 5)
        for (int y = -110; y <= 110; y += 5)
            probes.emplace_back(x, y);
    int inside = 0;
    for (const CPoint2D& p : probes)
    {
        const bool plain = CGridGenerator::PointInArea(rings, p);
        EXPECT_EQ(tester.Contains(p), plain) << p.x << "," << p.y;
        inside += plain;
    }
    EXPECT_GT(inside, 100);
}
