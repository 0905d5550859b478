// The DGN driver and its element conversion: a design built with the DGN library and read back
// against GDAL's positions and colours (a colour table in the middle of the file), element
// conversions checked against values worked out by hand (the 360-point ellipse, arcs of negative
// sweep, the 6P - 5 B-spline points by de Boor's algorithm, text nodes, cells, complex shapes and
// curves), and the refusal of three-dimensional designs.
#include "TestPaths.h"
#include "FmtTestUtil.h"

#include "basemap/CDgnBasemapFile.h"

#include "dgn/CDgnArc2d.h"
#include "dgn/CDgnBSplineCurve.h"
#include "dgn/CDgnCell2d.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnElement.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnEllipse2d.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnText2d.h"
#include "dgn/CDgnTextNode2d.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>

using namespace fmttest;

namespace
{
const double kPi10 = 3.1415926535; // the conversion's pi
void Symbology(CDgnDisplayElement& e, unsigned colour, unsigned weight, unsigned style)
{
    e.EH()->level = 1;
    e.DH()->symb = static_cast<uint16_t>(colour << 8 | weight << 3 | style);
}

std::unique_ptr<CBasemapElement> Convert(CDgnBasemapFile& driver, CDgnElement& element)
{
    return std::unique_ptr<CBasemapElement>(driver.ConvertElement(&element));
}

// The open uniform knots 0,0,0,1,...,P-2,P-2,P-2 of P poles.
std::vector<double> UniformKnots(int n)
{
    std::vector<double> u(static_cast<size_t>(n + 3));
    for (int j = 0; j < n + 3; ++j)
        u[static_cast<size_t>(j)] = j < 3 ? 0 : (j <= n - 1 ? j - 2 : n - 2);
    return u;
}

// A quadratic B-spline by de Boor's algorithm on the knots u (by default the open uniform ones).
CPoint2D DeBoor(const std::vector<CPoint2D>& poles, double t, std::vector<double> u = {})
{
    const int p = 2;
    const int n = static_cast<int>(poles.size());
    if (u.empty())
        u = UniformKnots(n);
    int k = p;
    while (k < n - 1 && !(t < u[static_cast<size_t>(k + 1)]))
        ++k;
    std::vector<CPoint2D> d(poles.begin() + (k - p), poles.begin() + k + 1);
    for (int r = 1; r <= p; ++r)
        for (int j = p; j >= r; --j)
        {
            const double lo = u[static_cast<size_t>(j + k - p)], hi = u[static_cast<size_t>(j + 1 + k - r)];
            const double a = (t - lo) / (hi - lo);
            d[static_cast<size_t>(j)].x =
                (1 - a) * d[static_cast<size_t>(j - 1)].x + a * d[static_cast<size_t>(j)].x;
            d[static_cast<size_t>(j)].y =
                (1 - a) * d[static_cast<size_t>(j - 1)].y + a * d[static_cast<size_t>(j)].y;
        }
    return d[static_cast<size_t>(p)];
}

// A B-spline curve header with its pole component and, when the header announces knots, a knot
// component holding the stored values given (as many as announced, zero where none is given).
std::unique_ptr<CDgnElement> BSpline(CDgnFile& dgn, const std::vector<CPoint2D>& poles, bool closed,
                                     int knots, const std::vector<int32_t>& stored = {})
{
    std::unique_ptr<CDgnElement> header(CDgnElement::CreateNew(dgn, 27, 1));
    auto* curve = static_cast<CDgnBSplineCurve*>(header.get());
    Symbology(*curve, 3, 2, 1);
    unsigned short* words = header->GetData();
    words[20] = static_cast<unsigned short>((words[20] & 0xFF00) | (closed ? 0x81 : 0x01));
    words[22] = static_cast<unsigned short>(poles.size());
    words[23] = static_cast<unsigned short>(knots);
    auto* pole = static_cast<CDgnLineString2d*>(CDgnElement::CreateNew(dgn, 21, 1));
    pole->SetVertexCount(static_cast<short>(poles.size()));
    for (size_t i = 0; i < poles.size(); ++i)
    {
        pole->SetVertexX(static_cast<short>(i), poles[i].x);
        pole->SetVertexY(static_cast<short>(i), poles[i].y);
    }
    header->AddSubElement(pole);
    if (knots > 0)
    {
        CDgnElement* knot = CDgnElement::CreateNew(dgn, 26, 1);
        // Room for every announced value: the element grows to 18 + 2 x knots words; each value
        // is a middle-endian long (high word first).
        unsigned short* words = knot->GetData();
        const int size = 18 + 2 * knots;
        words[1] = static_cast<unsigned short>(size - 2);
        words[15] = static_cast<unsigned short>(size - 16);
        for (size_t i = 0; i < static_cast<size_t>(knots); ++i)
        {
            const uint32_t value = i < stored.size() ? static_cast<uint32_t>(stored[i]) : 0u;
            words[18 + 2 * i] = static_cast<unsigned short>(value >> 16);
            words[19 + 2 * i] = static_cast<unsigned short>(value & 0xFFFF);
        }
        header->AddSubElement(knot);
    }
    return header;
}

// GDAL's features of a design: type, colour, pen colour and points.
struct GdalDgn
{
    int type = 0;
    std::string pen;
    std::vector<std::pair<double, double>> points;
};

std::vector<GdalDgn> OgrDgn(const std::wstring& path)
{
    std::vector<GdalDgn> out;
    for (const OgrFeature& f : OgrInfoFeatures(path))
    {
        GdalDgn g;
        for (const auto& [name, value] : f.values)
            if (name == "Type")
                g.type = std::stoi(value);
        for (const auto& part : f.parts)
            g.points.insert(g.points.end(), part.begin(), part.end());
        out.push_back(g);
    }
    // Pen colours from the style strings.
    const std::string text = Run("ogrinfo -ro -al -q " + Quote(Host(path)));
    size_t at = 0, i = 0;
    while ((at = text.find("Style = ", at)) != std::string::npos && i < out.size())
    {
        const size_t hash = text.find("c:#", at);
        const size_t eol = text.find('\n', at);
        if (hash != std::string::npos && hash < eol)
            out[i].pen = text.substr(hash + 3, 6);
        ++i;
        at = eol;
    }
    return out;
}

std::string Hex(COLORREF c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", static_cast<unsigned>(c & 0xFF),
                  static_cast<unsigned>(c >> 8 & 0xFF), static_cast<unsigned>(c >> 16 & 0xFF));
    return buf;
}
} // namespace

TEST(DgnDriver, DesignBuiltWithTheLibraryReadsLikeGdal)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring path = Folder("dgn1") + L"site.dgn";
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.CreateFileW(path.c_str(), DGN_BUILTIN_SEED));
        CDgnLine2d line(dgn);
        Symbology(line, 3, 1, 0);
        line.SetStartX(-12.5);
        line.SetStartY(7.0);
        line.SetEndX(100.25);
        line.SetEndY(-0.5);
        line.SetExtents(-12.5, -0.5, 100.25, 7.0);
        ASSERT_TRUE(line.Save());
        CDgnLineString2d shape(dgn, 6);
        Symbology(shape, 2, 0, 2);
        const double ring[5][2] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}};
        shape.SetVertexCount(5);
        for (short i = 0; i < 5; ++i)
        {
            shape.SetVertexX(i, ring[i][0]);
            shape.SetVertexY(i, ring[i][1]);
        }
        shape.SetExtents(0, 0, 5, 5);
        ASSERT_TRUE(shape.Save());
        CDgnEllipse2d ellipse(dgn);
        Symbology(ellipse, 4, 0, 0);
        ellipse.SetPrimary(10);
        ellipse.SetSecondary(5);
        ellipse.SetRotation(std::numbers::pi / 6);
        ellipse.SetOriginX(50);
        ellipse.SetOriginY(40);
        ellipse.SetExtents(40, 30, 60, 50);
        ASSERT_TRUE(ellipse.Save());
        // The colour table, then a line in colour 3 again.
        CDgnColorTable table(dgn);
        for (unsigned i = 0; i < 256; ++i)
            table.SetRGB(i, i * 0x010203u & 0xFFFFFF);
        table.SetRGB(3, 0x102030);
        ASSERT_TRUE(table.Save());
        CDgnLine2d after(dgn);
        Symbology(after, 3, 4, 1);
        after.SetStartX(1);
        after.SetStartY(2);
        after.SetEndX(3);
        after.SetEndY(4);
        after.SetExtents(1, 2, 3, 4);
        ASSERT_TRUE(after.Save());
        ASSERT_TRUE(dgn.SetExtents(-12.5, -0.5, 100.25, 50));
        ASSERT_TRUE(dgn.CloseFile());
    }
    const std::vector<GdalDgn> gdal = OgrDgn(path);
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, path));
    const std::vector<CBasemapElement*> e = Elements(layer);
    ASSERT_EQ(e.size(), 4u);
    std::vector<const GdalDgn*> graphic;
    for (const GdalDgn& g : gdal)
        if (g.type != 5)
            graphic.push_back(&g);
    ASSERT_EQ(graphic.size(), 4u);
    // Line and shape: GDAL's positions.
    for (int i : {0, 1})
    {
        const std::vector<CPoint2D> p = Points(*e[static_cast<size_t>(i)]);
        ASSERT_EQ(p.size(), graphic[static_cast<size_t>(i)]->points.size()) << i;
        for (size_t k = 0; k < p.size(); ++k)
        {
            EXPECT_NEAR(p[k].x, graphic[static_cast<size_t>(i)]->points[k].first, 1e-9);
            EXPECT_NEAR(p[k].y, graphic[static_cast<size_t>(i)]->points[k].second, 1e-9);
        }
    }
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_EQ(e[1]->GetKind(), BM_KIND_STYLED_REGION);
    EXPECT_EQ(e[1]->GetLineStyle(), 2);
    EXPECT_EQ(e[3]->GetLineWidth(), 4);
    // The ellipse: 360 points, the first at angle 0, every one on the ellipse GDAL draws.
    const std::vector<CPoint2D> ring = Points(*e[2]);
    ASSERT_EQ(ring.size(), 360u);
    EXPECT_NEAR(ring[0].x, 10 * std::cos(std::numbers::pi / 6) + 50, 1e-6);
    EXPECT_NEAR(ring[0].y, 10 * std::sin(std::numbers::pi / 6) + 40, 1e-6);
    auto onEllipse = [](double x, double y)
    {
        const double dx = x - 50, dy = y - 40, c = std::cos(std::numbers::pi / 6),
                     s = std::sin(std::numbers::pi / 6);
        const double u = dx * c + dy * s, v = -dx * s + dy * c;
        return u * u / 100 + v * v / 25;
    };
    for (const CPoint2D& p : ring)
        EXPECT_NEAR(onEllipse(p.x, p.y), 1.0, 1e-6);
    for (const auto& p : graphic[2]->points)
        EXPECT_NEAR(onEllipse(p.first, p.second), 1.0, 1e-6);
    // Colours: the file's table colours every element, the ones stored ahead of it too, as GDAL
    // reports them.
    EXPECT_EQ(e[0]->GetColor(), 0x102030u);
    EXPECT_EQ(graphic[0]->pen, "302010");
    EXPECT_EQ(Hex(e[0]->GetColor()), graphic[0]->pen);
    // The shape and the ellipse ahead of the table take its entries 2 and 4 too.
    EXPECT_EQ(e[1]->GetColor(), 0x020406u);
    EXPECT_EQ(e[2]->GetColor(), 0x04080Cu);
    EXPECT_EQ(e[3]->GetColor(), 0x102030u);
    EXPECT_EQ(Hex(e[3]->GetColor()), graphic[3]->pen);
    // The table has no fields.
    ASSERT_NE(layer.m_AttrTable, nullptr);
    EXPECT_EQ(layer.m_AttrTable->m_FieldNames.GetSize(), 0);
    EXPECT_FALSE(layer.m_AttrTable->LoadRecord(1));
}

TEST(DgnDriver, LayerExtentsComeFromTheElementsNotTheDesignRange)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring path = Folder("dgn5") + L"stale.dgn";
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.CreateFileW(path.c_str(), DGN_BUILTIN_SEED));
        // Two lines, each with its own range; together they span (-468, -304) to (20029, 19472).
        const double lines[2][4] = {{-468, 19472, 20029, -304}, {100, 200, 300, 400}};
        for (const auto& l : lines)
        {
            CDgnLine2d line(dgn);
            Symbology(line, 3, 1, 0);
            line.SetStartX(l[0]);
            line.SetStartY(l[1]);
            line.SetEndX(l[2]);
            line.SetEndY(l[3]);
            line.SetExtents(std::min(l[0], l[2]), std::min(l[1], l[3]), std::max(l[0], l[2]),
                            std::max(l[1], l[3]));
            ASSERT_TRUE(line.Save());
        }
        // A header range far wider than the drawing.
        ASSERT_TRUE(dgn.SetExtents(-468, -637816, 151002, 19472));
        ASSERT_TRUE(dgn.CloseFile());
    }
    // ogrinfo's extent: "Extent: (xmin, ymin) - (xmax, ymax)", from the elements.
    const std::string summary = bmtest::Run("ogrinfo -ro -so -al " + Quote(Host(path)));
    const size_t at = summary.find("Extent: (");
    ASSERT_NE(at, std::string::npos) << summary;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(
        std::sscanf(summary.c_str() + at, "Extent: (%lf, %lf) - (%lf, %lf)", &xMin, &yMin, &xMax, &yMax), 4);
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, path));
    EXPECT_NEAR(layer.GetExtents().MinX(), xMin, 1e-9);
    EXPECT_NEAR(layer.GetExtents().MinY(), yMin, 1e-9);
    EXPECT_NEAR(layer.GetExtents().MaxX(), xMax, 1e-9);
    EXPECT_NEAR(layer.GetExtents().MaxY(), yMax, 1e-9);
}

TEST(DgnDriver, ArcsBSplinesTextNodesCellsComplexShapesAndCurves)
{
    ServicesScope scope;
    CDgnFile dgn; // a closed file: 1000 units of resolution per master unit, origin 0
    CDgnBasemapFile driver;

    // Arc with a start of -90 degrees and a sweep of 0: a full ellipse starting at 270 degrees.
    CDgnArc2d full(dgn);
    Symbology(full, 1, 0, 0);
    full.SetPrimary(2);
    full.SetSecondary(2);
    full.SetStartingAngle(-std::numbers::pi / 2);
    full.SetSweepAngle(0);
    auto arc = Convert(driver, full);
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->GetKind(), BM_KIND_STYLED_LINE);
    const std::vector<CPoint2D> a = Points(*arc);
    EXPECT_GE(a.size(), 359u);
    EXPECT_LE(a.size(), 361u);
    EXPECT_NEAR(a[0].x, 2 * std::cos(2 * kPi10 - kPi10 / 2), 1e-9);
    EXPECT_NEAR(a[0].y, -2.0, 1e-6);
    // A negative sweep: points in increasing angle from start + sweep to below start.
    CDgnArc2d back(dgn);
    back.SetPrimary(1);
    back.SetSecondary(1);
    back.SetStartingAngle(std::numbers::pi / 2);
    back.SetSweepAngle(-std::numbers::pi / 2);
    auto quarter = Convert(driver, back);
    const std::vector<CPoint2D> q = Points(*quarter);
    ASSERT_GE(q.size(), 89u);
    EXPECT_NEAR(q.front().x, 1.0, 1e-9);
    EXPECT_NEAR(q.front().y, 0.0, 1e-9);
    EXPECT_LT(q.back().x, 0.02);
    EXPECT_GT(q.back().y, 0.999);

    // B-spline curves: 6P - 5 points on the quadratic curve, from the first to the last pole;
    // knots that cannot be the curve's (three announced for five poles of a quadratic curve,
    // which has two interior knots) leave it on the open uniform knots.
    const std::vector<CPoint2D> poles = {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 0}};
    for (int knots : {0, 3})
    {
        auto header = BSpline(dgn, poles, false, knots);
        auto spline = Convert(driver, *header);
        ASSERT_TRUE(spline) << knots;
        EXPECT_EQ(spline->GetKind(), BM_KIND_STYLED_LINE);
        EXPECT_EQ(spline->GetLineWidth(), 2);
        EXPECT_EQ(spline->GetLineStyle(), 1);
        const std::vector<CPoint2D> s = Points(*spline);
        ASSERT_EQ(s.size(), 25u);
        const double step = 3.0 / 24.0;
        for (size_t m = 0; m < s.size(); ++m)
        {
            const CPoint2D want =
                m + 1 == s.size() ? poles.back() : DeBoor(poles, step * static_cast<double>(m));
            EXPECT_NEAR(s[m].x, want.x, 1e-9) << m;
            EXPECT_NEAR(s[m].y, want.y, 1e-9) << m;
        }
    }
    // Stored interior knots at 1/8 and 1/2 of the range (fractions of 0x7FFFFFFF): the curve is
    // the one over 0, 0, 0, 1/8, 1/2, 1, 1, 1. At the knot 1/8 it passes through
    // ((1/2 - 1/8) x pole 1 + (1/8 - 0) x pole 2) / (1/2 - 0) = (10, 2.5); on the uniform knots
    // the same sample lies elsewhere.
    {
        const int32_t M = 0x7FFFFFFF;
        auto header = BSpline(dgn, poles, false, 2, {M / 8, M / 2});
        auto spline = Convert(driver, *header);
        ASSERT_TRUE(spline);
        const std::vector<CPoint2D> s = Points(*spline);
        ASSERT_EQ(s.size(), 25u);
        const std::vector<double> u = {0, 0, 0, M / 8, M / 2, M, M, M};
        for (size_t m = 0; m + 1 < s.size(); ++m)
        {
            const CPoint2D want = DeBoor(poles, static_cast<double>(M) / 24.0 * static_cast<double>(m), u);
            EXPECT_NEAR(s[m].x, want.x, 1e-6) << m;
            EXPECT_NEAR(s[m].y, want.y, 1e-6) << m;
        }
        EXPECT_EQ(s.front().x, 0.0);
        EXPECT_EQ(s.back().x, 20.0);
        EXPECT_EQ(s.back().y, 0.0);
        EXPECT_NEAR(s[3].x, 10.0, 1e-6);
        EXPECT_NEAR(s[3].y, 2.5, 1e-6);
        const CPoint2D uniform = DeBoor(poles, 3.0 * 3.0 / 24.0);
        EXPECT_GT(std::hypot(uniform.x - 10.0, uniform.y - 2.5), 1.0);
    }

    // One or two poles: the polyline of the poles; a closed curve is a region.
    auto two = BSpline(dgn, {{1, 1}, {4, 5}}, false, 0);
    EXPECT_EQ(Points(*Convert(driver, *two)).size(), 2u);
    auto one = BSpline(dgn, {{1, 1}}, false, 0);
    EXPECT_EQ(Points(*Convert(driver, *one)).size(), 1u);
    auto closed = BSpline(dgn, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}, true, 0);
    EXPECT_EQ(Convert(driver, *closed)->GetKind(), BM_KIND_STYLED_REGION);
    auto none = BSpline(dgn, {}, false, 0);
    EXPECT_FALSE(Convert(driver, *none));

    // Text node: lines until the first empty one, each moved down by the line offset.
    CDgnTextNode2d node(dgn);
    Symbology(node, 2, 0, 0);
    node.SetOriginX(10);
    node.SetOriginY(20);
    node.Setrotation(0);
    node.Sethghtmult(2.0 * 1000 * 1000 / 6 / 1000); // stored so that it reads back as 2
    node.Setlinespc(1.0 * 1000 * 1000 / 6 / 1000);
    for (const char* line : {"First", "Second", "", "Fourth"})
    {
        auto* text = new CDgnText2d(dgn);
        text->SetText(line);
        node.AddSubElement(text);
    }
    auto group = Convert(driver, node);
    ASSERT_TRUE(group);
    auto* g = dynamic_cast<CBasemapGroup*>(group.get());
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetPartCount(), 2u);
    auto* second = static_cast<CBasemapText*>(g->GetPart(1));
    EXPECT_EQ(second->m_strText, CString(L"Second"));
    const double d = static_cast<double>(node.Gethghtmult() + node.Getlinespc());
    EXPECT_DOUBLE_EQ(second->m_Outline[0].y, 20 - d);
    EXPECT_EQ(second->GetColor(), 0x00FF00u);

    // A cell of a line and a cell holding a line string: a group of both; an empty cell gives an
    // empty group.
    CDgnCell2d cell(dgn);
    auto* member = new CDgnLine2d(dgn);
    member->SetEndX(5);
    cell.AddSubElement(member);
    auto* inner = new CDgnCell2d(dgn);
    auto* string = new CDgnLineString2d(dgn, 4);
    string->SetVertexCount(2);
    string->SetVertexX(1, 3);
    inner->AddSubElement(string);
    cell.AddSubElement(inner);
    auto cellGroup = Convert(driver, cell);
    ASSERT_TRUE(cellGroup);
    EXPECT_EQ(cellGroup->GetPartCount(), 2u);
    EXPECT_EQ(cellGroup->GetPointCount(), 4u);
    CDgnCell2d emptyCell(dgn);
    auto empty = Convert(driver, emptyCell);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetKind(), BM_KIND_GROUP);
    EXPECT_EQ(empty->GetPointCount(), 0u);

    // A complex shape of two line strings that close the ring: one region of their points.
    CDgnComplexString2d complex(dgn, false);
    Symbology(complex, 5, 1, 0);
    for (int half = 0; half < 2; ++half)
    {
        auto* part = new CDgnLineString2d(dgn, 4);
        part->SetVertexCount(3);
        const double pts[2][3][2] = {{{0, 0}, {4, 0}, {4, 4}}, {{4, 4}, {0, 4}, {0, 0}}};
        for (short i = 0; i < 3; ++i)
        {
            part->SetVertexX(i, pts[half][i][0]);
            part->SetVertexY(i, pts[half][i][1]);
        }
        complex.AddSubElement(part);
    }
    complex.GetGraphData()[1] = 2; // the component count
    auto region = Convert(driver, complex);
    ASSERT_TRUE(region);
    EXPECT_EQ(region->GetKind(), BM_KIND_STYLED_REGION);
    EXPECT_EQ(region->GetPointCount(), 6u);
    EXPECT_EQ(region->GetColor(), 0xFF00FFu);

    // Curves: an open curve needs more than five vertices; a closed one is a region.
    for (short count : {5, 6})
    {
        // Built as a line string, then marked a curve: its stored vertices include the two
        // tangent points at each end.
        CDgnLineString2d curve(dgn, 4);
        curve.SetVertexCount(static_cast<short>(count + 4));
        for (short i = 0; i < count + 4; ++i)
            curve.SetVertexX(i, i);
        curve.EH()->type = 11;
        auto made = Convert(driver, curve);
        if (count == 5)
        {
            EXPECT_FALSE(made);
        }
        else
        {
            ASSERT_TRUE(made && made->GetPointCount() == 6u);
        }
    }
    // A line string whose last vertex repeats the first is a region; two equal ends stay a line.
    CDgnLineString2d loop(dgn, 4);
    loop.SetVertexCount(3);
    loop.SetVertexX(1, 1);
    EXPECT_EQ(Convert(driver, loop)->GetKind(), BM_KIND_STYLED_REGION);
    CDgnLineString2d pair(dgn, 4);
    pair.SetVertexCount(2);
    EXPECT_EQ(Convert(driver, pair)->GetKind(), BM_KIND_STYLED_LINE);
    // A deleted element yields nothing; so does an element without a conversion.
    CDgnLine2d gone(dgn);
    gone.EH()->type |= 0x80;
    EXPECT_FALSE(Convert(driver, gone));
    // Colours 0 to 8 are fixed, 9 to 255 the grey of 8, until a colour table is met.
    EXPECT_EQ(driver.m_colorTable[0], 0x000000u);
    EXPECT_EQ(driver.m_colorTable[6], 0x0080FFu);
    EXPECT_EQ(driver.m_colorTable[200], 0x808080u);
    CDgnColorTable table(dgn);
    table.SetRGB(200, 0x123456);
    EXPECT_FALSE(Convert(driver, table));
    EXPECT_EQ(driver.m_colorTable[200], 0x123456u);
}

// A text node of a design whose working units make one master unit of one unit of resolution,
// with the largest height and line spacing a file can state and 170 lines: the offset of the last
// line, (height + spacing) x 169, lies far beyond 32 bits and is placed where it is, not wrapped.
TEST(DgnDriver, TextNodeLineOffsetsBeyond32BitsArePlacedWhereTheyAre)
{
    ServicesScope scope;
    const std::wstring path = Folder("dgnnode") + L"units.dgn";
    {
        // A control block (type 9, level 8) with 1 sub-unit per master unit and 1 unit of
        // resolution per sub-unit (middle-endian longs at bytes 1112 and 1116), then the end.
        std::vector<unsigned char> design(1536, 0);
        design[0] = 8;
        design[1] = 9;
        design[2] = static_cast<unsigned char>((1536 / 2 - 2) & 0xFF);
        design[3] = static_cast<unsigned char>((1536 / 2 - 2) >> 8);
        design[30] = static_cast<unsigned char>((1536 / 2 - 16) & 0xFF);
        design[31] = static_cast<unsigned char>((1536 / 2 - 16) >> 8);
        design[1114] = 1; // low word of the long at 1112
        design[1118] = 1; // low word of the long at 1116
        design.push_back(0xFF);
        design.push_back(0xFF);
        std::ofstream(Host(path), std::ios::binary)
            .write(reinterpret_cast<const char*>(design.data()), static_cast<std::streamsize>(design.size()));
    }
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(CString(path.c_str()), false));
    ASSERT_EQ(dgn.GetScale(), 1.0);
    CDgnBasemapFile driver;
    CDgnTextNode2d node(dgn);
    node.SetOriginX(10);
    node.SetOriginY(20);
    node.Setrotation(0);
    // Stored as 2^31 - 1 x 6 / 1000 at most: 12884901 master units.
    node.Sethghtmult(12884901.0);
    node.Setlinespc(12884901.0);
    const int lines = 170;
    for (int i = 0; i < lines; ++i)
    {
        auto* text = new CDgnText2d(dgn);
        text->SetText("L");
        node.AddSubElement(text);
    }
    auto group = Convert(driver, node);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->GetPartCount(), static_cast<uint32_t>(lines));
    const double step = static_cast<double>(node.Gethghtmult()) + static_cast<double>(node.Getlinespc());
    ASSERT_GT(step * (lines - 1), 4294967296.0) << "the offset must pass 32 bits to show the fault";
    auto* last = static_cast<CBasemapText*>(static_cast<CBasemapGroup*>(group.get())->GetPart(lines - 1));
    EXPECT_DOUBLE_EQ(last->m_Outline[0].y, 20 - step * (lines - 1));
    auto* second = static_cast<CBasemapText*>(static_cast<CBasemapGroup*>(group.get())->GetPart(1));
    EXPECT_DOUBLE_EQ(second->m_Outline[0].y, 20 - step);
}

TEST(DgnDriver, ThreeDimensionalDesignsAreRefusedWithAMessage)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    TestMainWindow();
    const std::wstring folder = Folder("dgn3");
    const fs::path json = Host(folder + L"f.geojson");
    {
        std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{},)"
                               R"("geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}}]})";
    }
    int status = -1;
    bmtest::Run("ogr2ogr -f DGN -dsco 3D=YES " + Quote(Host(folder + L"d3.dgn")) + " " + Quote(json),
                &status);
    ASSERT_EQ(status, 0);
    CString shown;
    CTestDriver::Reset();
    CTestDriver::OnDialog(IDD_MESSAGEBOX,
                          [&shown](CWnd* box)
                          {
                              shown = static_cast<CMessageBoxDlg*>(box)->m_strText;
                              CTestDriver::PressButton(box, IDCANCEL); // the box's OK button
                          });
    CTestDriver::Arm();
    CDgnBasemapFile driver;
    EXPECT_FALSE(driver.Open((folder + L"d3.dgn").c_str()));
    EXPECT_GE(driver.GetReadError().Find(L"three-dimensional"), 0);
    // The layer names the file with the driver's reason, in one message.
    CVectorLayer layer;
    layer.SetFullPath((folder + L"d3.dgn").c_str());
    CString why;
    EXPECT_FALSE(layer.CheckFile(why));
    EXPECT_GE(why.Find(L"three-dimensional"), 0);
    EXPECT_TRUE(shown.IsEmpty()) << shown.GetString();
    EXPECT_EQ(driver.GetProgress(), 0);
    EXPECT_EQ(driver.ReadNextElement(), nullptr);
    CTestDriver::Reset();
    CTestDriver::Arm();
}

TEST(DgnDriver, CellsNestedFortyDeepLoadWithinTheLibrarysDepth)
{
    ServicesScope scope;
    // The fuzz corpus's design: a cell holding a line and the next cell, forty deep, then a line.
    std::vector<unsigned char> bytes =
        ReadBytes(fs::path(ORVA_TEST_DATA) / "../../../../fuzz/corpus/basemap_formats/dgn-deep-cells.dgn");
    ASSERT_GT(bytes.size(), 1u);
    bytes.erase(bytes.begin()); // the fuzz target's selector byte
    const std::wstring path = Folder("dgn4") + L"deep.dgn";
    WriteBytes(Host(path), bytes);
    CDgnBasemapFile driver;
    ASSERT_TRUE(driver.Open(path.c_str()));
    std::unique_ptr<CBasemapElement> top(driver.ReadNextElement());
    ASSERT_TRUE(top && !IsBasemapEndMarker(top.get()));
    int depth = 0;
    const CBasemapElement* e = top.get();
    for (; e && e->GetKind() == BM_KIND_GROUP && e->GetPartCount() == 2;
         e = static_cast<const CBasemapGroup*>(e)->GetPart(1))
    {
        ++depth;
        EXPECT_EQ(static_cast<const CBasemapGroup*>(e)->GetPart(0)->GetKind(), BM_KIND_STYLED_LINE);
    }
    // The library reads components down to its nesting bound; what lies deeper comes flat.
    EXPECT_GE(depth, 8);
    EXPECT_LE(depth, CDgnElement::kMaxNesting);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetKind(), BM_KIND_GROUP);
    std::unique_ptr<CBasemapElement> last(driver.ReadNextElement());
    ASSERT_TRUE(last && !IsBasemapEndMarker(last.get()));
    EXPECT_EQ(last->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
    // Only the top-level elements grow the layer's extents: all lines lie within x 0 to 6000.
    CBoundingBox box;
    driver.GetExtents(box);
    EXPECT_LE(box.MaxX(), 6.0 + 1e-9);
}

// A design with an element that cannot be read loads the elements around it and says, once, which
// one was passed over; a design cut short (no end-of-design mark) is refused with the reason.
TEST(DgnDriver, ADamagedElementIsPassedOverAndSaidAndACutDesignIsRefused)
{
    ServicesScope scope;
    const std::wstring folder = Folder("dgn-damaged");
    const std::wstring built = folder + L"built.dgn";
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.CreateFileW(built.c_str(), DGN_BUILTIN_SEED));
        CDgnLine2d line(dgn);
        Symbology(line, 3, 1, 0);
        line.SetStartX(0);
        line.SetStartY(0);
        line.SetEndX(100);
        line.SetEndY(100);
        line.SetExtents(0, 0, 100, 100);
        ASSERT_TRUE(line.Save());
        ASSERT_TRUE(dgn.CloseFile());
    }
    // The line's bytes, from where the walk finds it to the end-of-design mark.
    std::uint32_t lineAt = 0, endAt = 0;
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(built.c_str(), false));
        std::unique_ptr<CDgnElementIterator> it(dgn.AllocateElementIterator());
        for (;;)
        {
            const std::uint32_t at = it->GetCurrentPos();
            std::unique_ptr<CDgnElement> e(it->GetNextElement());
            if (!e)
                break;
            if (e->Type() == 3)
                lineAt = at;
        }
        endAt = it->GetCurrentPos();
    }
    const std::vector<unsigned char> bytes = ReadBytes(Host(built));
    ASSERT_GT(lineAt, 0u);
    ASSERT_EQ(bytes.size(), 2u * endAt + 2) << "the design ends with its mark";
    const std::vector<unsigned char> design(bytes.begin(), bytes.begin() + 2 * endAt);
    const std::vector<unsigned char> lineBytes(bytes.begin() + 2 * lineAt, bytes.begin() + 2 * endAt);
    // An element of 24 bytes whose header claims fewer words than a header has.
    std::vector<unsigned char> damaged(24, 0);
    damaged[0] = 1;
    damaged[1] = 3;
    damaged[2] = 10;

    std::vector<std::wstring> shown;
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&](CWnd* box)
        {
            shown.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText.GetString());
            CTestDriver::PressButton(box, IDOK);
        },
        0);
    std::vector<unsigned char> withDamage = design;
    withDamage.insert(withDamage.end(), damaged.begin(), damaged.end());
    withDamage.insert(withDamage.end(), lineBytes.begin(), lineBytes.end());
    withDamage.insert(withDamage.end(), {0xFF, 0xFF});
    WriteBytes(Host(folder + L"damaged.dgn"), withDamage);
    {
        CVectorLayer layer;
        ASSERT_TRUE(LoadFile(layer, folder + L"damaged.dgn"));
        EXPECT_EQ(Elements(layer).size(), 2u) << "both lines, around the damaged element";
        ASSERT_EQ(shown.size(), 1u);
        CString expected;
        expected.Format(L"The element at byte %u could not be read and was passed over.",
                        static_cast<unsigned>(design.size()));
        EXPECT_NE(shown[0].find(expected.GetString()), std::wstring::npos) << Narrow(shown[0].c_str());
        EXPECT_NE(shown[0].find(L"damaged.dgn"), std::wstring::npos);
    }

    shown.clear();
    WriteBytes(Host(folder + L"cut.dgn"), design);
    CVectorLayer cut;
    EXPECT_FALSE(LoadFile(cut, folder + L"cut.dgn"));
    EXPECT_NE(cut.GetLoadError().Find(L"without the end-of-design mark"), -1) << Narrow(cut.GetLoadError());
    CTestDriver::Reset();
}
