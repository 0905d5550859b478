// Designs written by GDAL (ogr2ogr -f DGN) read here and compared element by element with what
// GDAL's own reader reports (ogrinfo -al); designs written here read back by ogrinfo.
#include "DgnTestUtil.h"

#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnComplexString2d.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFile.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/CDgnLine2d.h"
#include "dgn/CDgnLineString2d.h"
#include "dgn/CDgnText2d.h"

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>

using namespace dgntest;

namespace
{
// Makes designs with ogr2ogr, reads them through CDgnFile and compares the elements with the
// features ogrinfo prints; in the other direction, designs edited or created here are handed to
// ogrinfo. The two sides are joined by number: a feature's FID is the index of the element in a
// depth-first walk of the design. The fixture skips its tests where the GDAL tools are absent.
// Files changed here must be closed before ogrinfo runs, so the edits sit in their own scope or
// end with CloseFile.
struct GdalFeature
{
    // Values stay as the text ogrinfo printed, keyed by field name. Tests read them with at(),
    // which throws if a field is absent.
    std::map<std::string, std::string> fields;
    std::string styleString;
    std::string geometryKind;
    std::vector<double> coords; // x, y pairs (z dropped for 3D geometry)
    bool is3d = false;
};

// Parses the feature blocks of "ogrinfo -ro -al -q" into features by FID.
std::map<int, GdalFeature> RunOgrInfo(const std::string& file)
{
    std::map<int, GdalFeature> features;
    // Error output is dropped, so a run that prints no features shows up as an empty map.
    std::istringstream in(RunCapture("ogrinfo -ro -al -q '" + HostPath(file).string() + "' 2>/dev/null"));
    std::string line;
    // Points into the map. Entries of a std::map do not move when others are added, so the pointer
    // stays good until the next feature line replaces it.
    GdalFeature* current = nullptr;
    const std::regex featureLine(R"(^OGRFeature\([^)]*\):(\d+))");
    // Matches, for example, "  Level (Integer) = 3" and stores "3" under "Level".
    const std::regex fieldLine(R"(^  (\w+) \([^)]*\) = (.*)$)");
    const std::regex geometryLine(
        R"(^  (POINT|LINESTRING|POLYGON|MULTILINESTRING|MULTIPOLYGON|MULTIPOINT)( Z)? (.*)$)");
    std::smatch m;
    while (std::getline(in, line))
    {
        if (std::regex_search(line, m, featureLine))
        {
            current = &features[std::stoi(m[1])];
            continue;
        }
        // Lines ahead of the first feature belong to none and are passed over.
        if (!current)
            continue;
        // The type in brackets tells the field "  Style (Integer) = 1" from the style string "
        // Style = LABEL(...)". The prefix of the latter is 10 characters long, hence the
        // substr(10) below.
        if (std::regex_match(line, m, fieldLine))
            current->fields[m[1]] = m[2];
        else if (line.rfind("  Style = ", 0) == 0)
            current->styleString = line.substr(10);
        else if (std::regex_match(line, m, geometryLine))
        {
            current->geometryKind = m[1];
            current->is3d = m[2].matched;
            std::string text = m[3];
            // Brackets and commas become blanks, so "(10.5 20.25,11.5 -3)" reads as four plain
            // numbers. Rings and parts of a geometry run together into one list.
            for (char& ch : text)
                if (ch == '(' || ch == ')' || ch == ',')
                    ch = ' ';
            std::istringstream nums(text);
            std::vector<double> all;
            double v;
            while (nums >> v)
                all.push_back(v);
            const std::size_t dims = current->is3d ? 3 : 2;
            // Takes x and y of each tuple and steps over z: 1 2 0 3 4 0 with three dimensions
            // gives 1 2 3 4. An incomplete tuple at the end is left out.
            for (std::size_t i = 0; i + dims <= all.size(); i += dims)
            {
                current->coords.push_back(all[i]);
                current->coords.push_back(all[i + 1]);
            }
        }
    }
    return features;
}

// The key must follow a bracket or a comma, so that "s" does not match the end of a longer key. In
// LABEL(t:"Hello",s:2.5g,a:30) the key "s" gives 2.5, as the match stops before the unit. A
// missing key gives NAN, which callers have to test for because it fails any comparison.
double StyleNumber(const std::string& style, const std::string& key)
{
    std::smatch m;
    const std::regex re("[,(]" + key + ":(-?[0-9.]+)");
    if (std::regex_search(style, m, re))
        return std::stod(m[1]);
    return NAN;
}

// Collects x, y pairs in drawing order. A complex header adds no point of its own; its vertices
// come from the recursion into its components. A text counts with its origin alone, and types not
// named here add nothing. The casts rely on Type() matching the class.
void AppendVertices(const CDgnElement* e, std::vector<double>& xy)
{
    if (e->Type() == 3)
    {
        const auto* line = static_cast<const CDgnLine2d*>(e);
        xy.insert(xy.end(), {line->GetStartX(), line->GetStartY(), line->GetEndX(), line->GetEndY()});
    }
    else if (e->Type() == 4 || e->Type() == 6)
    {
        const auto* ls = static_cast<const CDgnLineString2d*>(e);
        for (short i = 0; i < ls->GetNumVertices(); ++i)
        {
            xy.push_back(ls->GetVertexX(i));
            xy.push_back(ls->GetVertexY(i));
        }
    }
    else if (e->Type() == 17)
    {
        const auto* text = static_cast<const CDgnText2d*>(e);
        xy.push_back(text->GetOriginX());
        xy.push_back(text->GetOriginY());
    }
    for (unsigned i = 0; i < e->GetNumSubElems(); ++i)
        AppendVertices(e->GetSubElem(i), xy);
}

// Consecutive repeated points dropped: complex elements repeat the joint of their components.
std::vector<double> WithoutRepeats(const std::vector<double>& xy)
{
    std::vector<double> out;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
    {
        // Compares with the last point kept, so 0,0 5,5 5,5 9,0 becomes 0,0 5,5 9,0. The closing
        // point of a ring stays, because it does not directly follow the equal first one.
        const std::size_t n = out.size();
        if (n >= 2 && std::fabs(out[n - 2] - xy[i]) < 1e-9 && std::fabs(out[n - 1] - xy[i + 1]) < 1e-9)
            continue;
        out.push_back(xy[i]);
        out.push_back(xy[i + 1]);
    }
    return out;
}

// All elements of a design, depth first (a header before its components), as GDAL numbers them.
struct Design
{
    // Owns the top-level elements; the plain pointers in flat lead into these and are good only as
    // long as top is.
    std::vector<std::unique_ptr<CDgnElement>> top;
    std::vector<CDgnElement*> flat;

    void Flatten(CDgnElement* e)
    {
        flat.push_back(e);
        for (unsigned i = 0; i < e->GetNumSubElems(); ++i)
            Flatten(e->GetSubElem(i));
    }

    // Adds to what is already there, so the tests use a new Design for each walk.
    void Read(CDgnFile& file)
    {
        std::unique_ptr<CDgnElementIterator> it(file.AllocateElementIterator());
        while (CDgnElement* e = it->GetNextElement())
        {
            top.emplace_back(e);
            Flatten(e);
        }
    }
};

// Compares type, level and symbology of every feature; with compareGeometry also the coordinates
// and the texts (whose layouts differ in 3D designs).
void ExpectSameAsGdal(const std::string& file, bool compareGeometry)
{
    const auto features = RunOgrInfo(file);
    // An ASSERT in a helper returns from the helper alone. Without this one, an empty result would
    // skip the loop and pass.
    ASSERT_FALSE(features.empty()) << "ogrinfo reported nothing for " << file;
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath(file), false));
    Design design;
    design.Read(dgn);
    // The loop follows GDAL's features, not our elements, so an element GDAL does not report is
    // not compared.
    for (const auto& [fid, f] : features)
    {
        SCOPED_TRACE("FID " + std::to_string(fid));
        ASSERT_LT(static_cast<std::size_t>(fid), design.flat.size());
        const CDgnElement* e = design.flat[static_cast<std::size_t>(fid)];
        // Checked before the cast below, which is valid for display elements alone.
        ASSERT_TRUE(e->IsDisplayElement());
        const auto* d = static_cast<const CDgnDisplayElement*>(e);
        EXPECT_EQ(std::to_string(e->Type()), f.fields.at("Type"));
        EXPECT_EQ(std::to_string(e->Level()), f.fields.at("Level"));
        EXPECT_EQ(std::to_string(d->GetColor()), f.fields.at("ColorIndex"));
        // The symbology word holds style in bits 0 to 2, weight in bits 3 to 7 and colour above
        // them. Colour 5, weight 2, style 1 is 0x0511: shifted by 3 it is 162, and 162 & 31 gives
        // 2.
        EXPECT_EQ(std::to_string((d->DH()->symb >> 3) & 0x1F), f.fields.at("Weight"));
        EXPECT_EQ(std::to_string(d->DH()->symb & 7), f.fields.at("Style"));
        if (e->Type() == 17 && compareGeometry)
        {
            const auto* text = static_cast<const CDgnText2d*>(e);
            // The text is widened character by character, which holds for the ASCII texts used
            // here.
            EXPECT_EQ(std::wstring(static_cast<LPCTSTR>(text->GetText())),
                      std::wstring(f.fields.at("Text").begin(), f.fields.at("Text").end()));
            EXPECT_NEAR(text->GetHeight(), StyleNumber(f.styleString, "s"), 1e-3);
            // A label without rotation has no "a" entry, so NAN stands for 0 degrees here. Our
            // rotation is in radians and is converted first.
            const double angle = StyleNumber(f.styleString, "a");
            EXPECT_NEAR(text->GetRotation() * 180.0 / std::numbers::pi, std::isnan(angle) ? 0.0 : angle,
                        1e-3);
        }
        if (!compareGeometry || f.is3d)
            continue;
        std::vector<double> ours;
        AppendVertices(e, ours);
        // Repeats are dropped on both sides, so it does not matter which of the two lists the
        // joints twice.
        const std::vector<double> a = WithoutRepeats(ours), b = WithoutRepeats(f.coords);
        // Must stop on a mismatch, since the loop below indexes b by the size of a.
        ASSERT_EQ(a.size(), b.size()) << f.geometryKind;
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6) << "coordinate " << i;
    }
}

// Weight 31 and style 7 fill their bit fields completely, and the last feature leaves both out. In
// the design the plain point appears as a line (type 3), the line strings as type 4, the polygons
// as type 6 and the labels as type 17; later tests count on these numbers and on the order.
const char* kFeatures = R"json({"type":"FeatureCollection","features":[
{"type":"Feature","properties":{"Level":3,"ColorIndex":5,"Weight":2,"Style":1},"geometry":{"type":"Point","coordinates":[10.5,20.25]}},
{"type":"Feature","properties":{"Level":4,"ColorIndex":7,"Weight":0,"Style":0},"geometry":{"type":"LineString","coordinates":[[0,0],[100,50]]}},
{"type":"Feature","properties":{"Level":5,"ColorIndex":9,"Weight":3,"Style":2},"geometry":{"type":"LineString","coordinates":[[0,0],[10,5],[20,0],[30,7.5]]}},
{"type":"Feature","properties":{"Level":6,"ColorIndex":1,"Weight":1,"Style":3},"geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},
{"type":"Feature","properties":{"Level":7,"ColorIndex":2,"Weight":0,"Style":0,"OGR_STYLE":"LABEL(t:\"Hello\",s:2.5g,a:30)"},"geometry":{"type":"Point","coordinates":[5,6]}},
{"type":"Feature","properties":{"Level":63,"ColorIndex":254,"Weight":31,"Style":7,"OGR_STYLE":"LABEL(t:\"Site 12, north\",s:0.75g)"},"geometry":{"type":"Point","coordinates":[-1234.5,987.125]}},
{"type":"Feature","properties":{"Level":1,"ColorIndex":0,"Weight":5,"Style":4},"geometry":{"type":"LineString","coordinates":[[-50.5,-20.25],[-40,-10],[-30.125,-20]]}},
{"type":"Feature","properties":{"Level":9,"ColorIndex":3},"geometry":{"type":"Polygon","coordinates":[[[100,100],[150,100],[125,140],[100,100]]]}}
]})json";

// A line string of 150 vertices (a complex chain in DGN) and a ring of 121 (a complex shape).
std::string LongFeatures()
{
    std::ostringstream s;
    // The default of 6 significant digits would round the sine values.
    s.precision(12);
    s << R"({"type":"FeatureCollection","features":[)";
    s << R"({"type":"Feature","properties":{"Level":12,"ColorIndex":3,"Weight":1},"geometry":{"type":"LineString","coordinates":[)";
    for (int i = 0; i < 150; ++i)
        s << (i ? "," : "") << "[" << i * 1.5 << "," << std::sin(i / 10.0) * 20 << "]";
    s << R"(]}},{"type":"Feature","properties":{"Level":13,"ColorIndex":4},"geometry":{"type":"Polygon","coordinates":[[)";
    for (int i = 0; i <= 120; ++i)
    {
        // The remainder makes point 120 use the same angle as point 0, so the ring closes on
        // exactly equal numbers.
        const double a = 2 * std::numbers::pi * (i % 120) / 120;
        s << (i ? "," : "") << "[" << 10 + 5 * std::cos(a) << "," << 10 + 5 * std::sin(a) << "]";
    }
    // A plain line behind the two complex elements shows whether a walk finds its way past their
    // components.
    s << R"(]]}},{"type":"Feature","properties":{"Level":2,"ColorIndex":6},"geometry":{"type":"LineString","coordinates":[[1,2],[3,4]]}})";
    s << "]}";
    return s.str();
}

class DgnGdal : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running.
    void SetUp() override
    {
        if (!HaveTool("ogr2ogr") || !HaveTool("ogrinfo"))
            GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    }

    // Writes the GeoJSON and converts it with ogr2ogr into a design in the device root.
    static void MakeDesign(const std::string& name, const std::string& geojson,
                           const std::string& options = "")
    {
        const std::string src = name + ".geojson";
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before ogr2ogr reads it.
        std::ofstream(HostPath(src)) << geojson;
        // Removes the result of an earlier run, so that the conversion starts without an existing
        // target; a missing file is no error here.
        std::filesystem::remove(HostPath(name));
        const std::string cmd = "ogr2ogr -f DGN " + options + " '" + HostPath(name).string() + "' '" +
                                HostPath(src).string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
};

// Packs the fields that ExpectSameAsGdal takes apart. Nothing is masked, so weight must stay
// within 0 to 31 and style within 0 to 7, or they spill into the neighbouring field. Colour 12,
// weight 2, style 1 gives 3072 + 16 + 1 = 3089.
void SetSymbology(CDgnDisplayElement* e, unsigned level, unsigned color, unsigned weight, unsigned style)
{
    e->EH()->level = static_cast<std::uint8_t>(level);
    e->DH()->symb = static_cast<std::uint16_t>(color << 8 | weight << 3 | style);
}
} // namespace

TEST_F(DgnGdal, ReadsTwoDimensionalDesignLikeGdal)
{
    MakeDesign("gdal2d.dgn", kFeatures);
    ExpectSameAsGdal("gdal2d.dgn", true);

    // Positions above were in master units: the scale is the one of the design's control block.
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("gdal2d.dgn"), false));
    ASSERT_NE(dgn.GetFileDesign(), nullptr);
    EXPECT_TRUE(dgn.GetFileDesign()->Is2dFile());
    EXPECT_EQ(dgn.GetScale(), dgn.GetFileDesign()->GetGrid());
}

TEST_F(DgnGdal, ReadsComplexChainsAndShapesLikeGdal)
{
    MakeDesign("gdalcx.dgn", LongFeatures());
    ExpectSameAsGdal("gdalcx.dgn", true);

    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("gdalcx.dgn"), false));
    Design design;
    design.Read(dgn);
    int chains = 0, shapes = 0;
    for (const auto& e : design.top)
    {
        if (e->Type() == 12 || e->Type() == 14)
        {
            const auto* cx = static_cast<const CDgnComplexString2d*>(e.get());
            // The count stored in the header must agree with the components actually loaded.
            EXPECT_EQ(cx->GetNumElements(), cx->GetNumSubElems());
            // The full size covers the header and its components, so taking the header's own size
            // away leaves the components.
            EXPECT_EQ(e->GetSubElemsSize(), e->GetFullSize() - e->GetSize());
            (e->Type() == 12 ? chains : shapes)++;
        }
    }
    EXPECT_EQ(chains, 1);
    EXPECT_EQ(shapes, 1);
}

TEST_F(DgnGdal, ReadsSymbologyOfThreeDimensionalDesign)
{
    // Elements of a 3D design have 3D layouts (geometry and text), which this library does not
    // decode; the element header and the symbology are shared with 2D and must still match.
    MakeDesign("gdal3d.dgn", kFeatures, "-dsco 3D=YES");
    CDgnFile dgn;
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("gdal3d.dgn"), false));
    ASSERT_NE(dgn.GetFileDesign(), nullptr);
    EXPECT_FALSE(dgn.GetFileDesign()->Is2dFile());
    EXPECT_TRUE(dgn.Is3D());
    {
        // No element gives a coordinate or a text decoded from its 3D layout as if it were 2D.
        Design design;
        design.Read(dgn);
        int lines = 0, texts = 0;
        for (const CDgnElement* e : design.flat)
        {
            SCOPED_TRACE(e->Type());
            EXPECT_TRUE(e->IsFrom3dDesign());
            std::vector<double> xy;
            AppendVertices(e, xy);
            // NaN marks a coordinate as not available, and the check covers components too, since
            // AppendVertices descends into them.
            for (double v : xy)
                EXPECT_TRUE(std::isnan(v));
            lines += e->Type() == 3 || e->Type() == 4 || e->Type() == 6;
            if (e->Type() == 17)
            {
                ++texts;
                EXPECT_TRUE(static_cast<const CDgnText2d*>(e)->GetText().IsEmpty());
            }
        }
        // Guards against an empty pass: the point and the three line strings alone make four
        // elements whose coordinates were looked at. The two texts are the two labels.
        EXPECT_GE(lines, 4);
        EXPECT_EQ(texts, 2);
    }
    ASSERT_TRUE(dgn.CloseFile());
    ExpectSameAsGdal("gdal3d.dgn", false);

    // The same features in a 2D design read as they are.
    MakeDesign("gdal2d-again.dgn", kFeatures);
    // The same file object is opened again, so this also shows that the 3D state of the previous
    // design does not stay behind.
    ASSERT_TRUE(dgn.OpenFile(HandheldPath("gdal2d-again.dgn"), false));
    EXPECT_FALSE(dgn.Is3D());
}

TEST_F(DgnGdal, ElementsSavedInPlaceAndAppendedAreReadByGdal)
{
    MakeDesign("edit.dgn", kFeatures);
    const auto before = RunOgrInfo("edit.dgn");
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("edit.dgn"), true));
        Design design;
        // The design is declared after dgn, so its elements are destroyed before the file at the
        // end of the scope.
        design.Read(dgn);
        int lineStrings = 0;
        for (auto& e : design.top)
        {
            // This is the plain point, stored as a line whose two ends coincide; moving its end
            // gives it a length.
            if (e->Type() == 3)
            {
                auto* line = static_cast<CDgnLine2d*>(e.get());
                line->SetEndX(11.5);
                line->SetEndY(-3.0);
                ASSERT_TRUE(line->Save());
            }
            else if (e->Type() == 4 && lineStrings++ == 0)
            {
                auto* ls = static_cast<CDgnLineString2d*>(e.get());
                ls->SetVertexX(1, 77.25);
                ASSERT_TRUE(ls->Save());
            }
        }
        auto* added = new CDgnLineString2d(dgn, 4);
        std::unique_ptr<CDgnElement> owner(added);
        SetSymbology(added, 20, 12, 2, 1);
        // The count is set before the vertices, which are addressed by index.
        added->SetVertexCount(3);
        const double xy[3][2] = {{1, 1}, {2, 3.5}, {-4.25, 8}};
        for (short i = 0; i < 3; ++i)
        {
            added->SetVertexX(i, xy[i][0]);
            added->SetVertexY(i, xy[i][1]);
        }
        // The order is low X, low Y, high X, high Y: here X runs from -4.25 to 2 and Y from 1 to
        // 8.
        added->SetExtents(-4.25, 1, 2, 8);
        ASSERT_TRUE(added->Save());
        CDgnText2d text(dgn);
        SetSymbology(&text, 21, 4, 0, 0);
        text.SetText("Appended");
        text.SetHeight(2.0);
        text.SetWidth(2.0);
        // Radians here; GDAL reports the same angle as 30 degrees.
        text.SetRotation(std::numbers::pi / 6);
        text.SetOriginX(3.0);
        text.SetOriginY(4.0);
        ASSERT_TRUE(text.Save());
    }
    const auto after = RunOgrInfo("edit.dgn");
    // Elements saved in place must not be counted twice, so the number grows by the two appended
    // ones.
    ASSERT_EQ(after.size(), before.size() + 2);
    // The features GDAL numbered before keep their numbers; the appended ones follow.
    const GdalFeature* line = nullptr;
    const GdalFeature* firstString = nullptr;
    // The map is ordered by FID, so the first match is the first in the file.
    for (const auto& [fid, f] : after)
    {
        if (!line && f.fields.at("Type") == "3")
            line = &f;
        if (!firstString && f.fields.at("Type") == "4")
            firstString = &f;
    }
    ASSERT_TRUE(line && firstString);
    EXPECT_EQ(line->coords, (std::vector<double>{10.5, 20.25, 11.5, -3.0}));
    EXPECT_EQ(firstString->coords, (std::vector<double>{0, 0, 77.25, 50}));
    // Walking back from the end gives the text first and then the line string, the reverse of the
    // order in which they were saved.
    auto last = after.rbegin();
    const GdalFeature& text = last->second;
    const GdalFeature& appended = (++last)->second;
    EXPECT_EQ(appended.fields.at("Level"), "20");
    EXPECT_EQ(appended.fields.at("ColorIndex"), "12");
    EXPECT_EQ(appended.fields.at("Weight"), "2");
    EXPECT_EQ(appended.fields.at("Style"), "1");
    EXPECT_EQ(appended.coords, (std::vector<double>{1, 1, 2, 3.5, -4.25, 8}));
    EXPECT_EQ(text.fields.at("Text"), "Appended");
    EXPECT_EQ(text.coords, (std::vector<double>{3, 4}));
    EXPECT_NEAR(StyleNumber(text.styleString, "s"), 2.0, 1e-3);
    EXPECT_NEAR(StyleNumber(text.styleString, "a"), 30.0, 1e-3);
}

TEST_F(DgnGdal, DeletedElementsAreGoneForGdalToo)
{
    MakeDesign("del.dgn", kFeatures);
    const auto before = RunOgrInfo("del.dgn");
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("del.dgn"), true));
        Design design;
        design.Read(dgn);
        for (auto& e : design.top)
        {
            if (e->Type() == 6)
            {
                // Deletion goes by file position and marks the element in the file; the objects
                // already read stay in the design until the scope ends.
                ASSERT_TRUE(dgn.DeleteElement(e->GetFilePos()));
            }
        }
    }
    const auto after = RunOgrInfo("del.dgn");
    int shapesBefore = 0, shapesAfter = 0;
    for (const auto& [fid, f] : before)
        shapesBefore += f.fields.at("Type") == "6";
    for (const auto& [fid, f] : after)
        shapesAfter += f.fields.at("Type") == "6";
    // Two shapes beforehand make the zero afterwards meaningful, and the total shows that nothing
    // else disappeared.
    EXPECT_EQ(shapesBefore, 2);
    EXPECT_EQ(shapesAfter, 0);
    EXPECT_EQ(after.size(), before.size() - 2);
}

TEST_F(DgnGdal, ComponentAddedToSavedChainKeepsTheElementsAfterIt)
{
    // A chain already in the file that receives another component grows; saving it must move it
    // to the end of the design, leaving the element that followed it untouched.
    MakeDesign("grow.dgn", LongFeatures());
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("grow.dgn"), true));
        Design design;
        design.Read(dgn);
        CDgnElement* chain = nullptr;
        for (auto& e : design.top)
            if (e->Type() == 12)
                chain = e.get();
        ASSERT_NE(chain, nullptr);
        const unsigned before = chain->GetNumSubElems();
        // A line: a component of fixed length, so that only the header's growth is at stake.
        auto* tail = new CDgnLine2d(dgn);
        tail->SetStartX(223.5); // the chain's last vertex is at x = 223.5
        tail->SetStartY(std::sin(149 / 10.0) * 20);
        tail->SetEndX(300.0);
        tail->SetEndY(0.0);
        EXPECT_FALSE(chain->WasResized());
        chain->AddSubElement(tail);
        // The second word of the header's data is the number of components. The test raises it
        // itself, so that it agrees with the list after the addition.
        static_cast<CDgnComplexString2d*>(chain)->GetGraphData()[1] = static_cast<unsigned short>(before + 1);
        EXPECT_TRUE(chain->WasResized());
        ASSERT_TRUE(chain->Save());
    }
    // Read back here: the complex length is what this library goes by.
    {
        CDgnFile dgn;
        ASSERT_TRUE(dgn.OpenFile(HandheldPath("grow.dgn"), false));
        Design design;
        design.Read(dgn);
        std::vector<unsigned> types;
        for (const auto& e : design.top)
            if (e->IsDisplayElement())
                types.push_back(e->Type());
        // The chain was the first of the three and is now the last. Its old place must no longer
        // be handed out, or type 12 would appear twice.
        EXPECT_EQ(types, (std::vector<unsigned>{14, 4, 12}));
        const CDgnElement* chain = design.top.back().get();
        ASSERT_EQ(chain->Type(), 12u);
        std::vector<double> xy;
        AppendVertices(chain, xy);
        ASSERT_GE(xy.size(), 2u);
        // The last pair collected is the end of the added line, so its X shows that the new
        // component was read as part of the chain.
        EXPECT_EQ(xy[xy.size() - 2], 300.0);
        EXPECT_EQ(chain->GetSubElemsSize(), chain->GetFullSize() - chain->GetSize());
    }
    const auto after = RunOgrInfo("grow.dgn");
    int chains = 0, shapes = 0, lines = 0;
    for (const auto& [fid, f] : after)
    {
        const std::string& type = f.fields.at("Type");
        if (type == "12")
        {
            ++chains;
            ASSERT_GE(f.coords.size(), 2u);
            EXPECT_NEAR(f.coords[f.coords.size() - 2], 300.0, 1e-9);
        }
        shapes += type == "14";
        // GDAL lists components as features as well, and those of type 4 lie on levels 12 and 13.
        // Level 2 picks out the plain line that followed the complex elements.
        if (type == "4" && f.fields.at("Level") == "2")
        {
            ++lines;
            EXPECT_EQ(f.coords, (std::vector<double>{1, 2, 3, 4}));
        }
    }
    EXPECT_EQ(chains, 1);
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(lines, 1);
}

TEST_F(DgnGdal, DesignCreatedFromOurSeedIsReadByGdal)
{
    // The library's own seed, then a design made from that seed file, with elements added.
    CDgnFile seed;
    ASSERT_TRUE(seed.CreateFileW(HandheldPath("seed2d.dgn"), DGN_BUILTIN_SEED));
    // The seed must be closed, and so complete on disk, before the next design is made from it.
    ASSERT_TRUE(seed.CloseFile());

    CDgnFile dgn;
    ASSERT_TRUE(dgn.CreateFileW(HandheldPath("new.dgn"), "\\seed2d.dgn"));
    ASSERT_NE(dgn.GetFileDesign(), nullptr);
    // With 10000 units per master unit, the -0.0001 used below is exactly one unit, the smallest
    // step this design can hold.
    EXPECT_EQ(dgn.GetScale(), 10000.0);
    CDgnLine2d line(dgn);
    SetSymbology(&line, 2, 3, 1, 0);
    line.SetStartX(-12.5);
    line.SetStartY(7.0);
    line.SetEndX(1000.25);
    line.SetEndY(-0.0001);
    line.SetExtents(-12.5, -0.0001, 1000.25, 7.0);
    ASSERT_TRUE(line.Save());
    CDgnLineString2d shape(dgn, 6);
    SetSymbology(&shape, 3, 4, 0, 2);
    // A shape repeats its first point at the end, which makes five vertices for four corners.
    const double ring[5][2] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}};
    shape.SetVertexCount(5);
    for (short i = 0; i < 5; ++i)
    {
        shape.SetVertexX(i, ring[i][0]);
        shape.SetVertexY(i, ring[i][1]);
    }
    shape.SetExtents(0, 0, 5, 5);
    ASSERT_TRUE(shape.Save());
    // Sets the range of the whole design, apart from the range each element carries. The line's
    // range already encloses the 5 by 5 shape, so the same four numbers serve for both.
    ASSERT_TRUE(dgn.SetExtents(-12.5, -0.0001, 1000.25, 7.0));
    // dgn lives on to the end of the test, so it is closed explicitly before ogrinfo opens the
    // file.
    ASSERT_TRUE(dgn.CloseFile());

    const auto features = RunOgrInfo("new.dgn");
    ASSERT_EQ(features.size(), 2u);
    const GdalFeature& l = features.begin()->second;
    const GdalFeature& s = features.rbegin()->second;
    EXPECT_EQ(l.fields.at("Type"), "3");
    EXPECT_EQ(l.fields.at("Level"), "2");
    EXPECT_EQ(l.fields.at("ColorIndex"), "3");
    EXPECT_EQ(l.fields.at("Weight"), "1");
    EXPECT_EQ(l.coords, (std::vector<double>{-12.5, 7, 1000.25, -0.0001}));
    EXPECT_EQ(s.geometryKind, "POLYGON");
    EXPECT_EQ(s.fields.at("Style"), "2");
    EXPECT_EQ(s.coords, (std::vector<double>{0, 0, 5, 0, 5, 5, 0, 5, 0, 0}));
    // GDAL takes the same working units from our control block.
    const std::string info =
        RunCapture("ogrinfo -ro -so -al '" + HostPath("new.dgn").string() + "' 2>/dev/null");
    // The same four extents as set above, in GDAL's notation with six decimals; a different scale
    // would shift them.
    EXPECT_NE(info.find("Extent: (-12.500000, -0.000100) - (1000.250000, 7.000000)"), std::string::npos)
        << info;
}
