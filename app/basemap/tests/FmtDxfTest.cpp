// The DXF driver: GDAL-written drawings and hand-made ones with nested blocks, attributes,
// BYLAYER colours, rotated and scaled references, compared with GDAL's inlined blocks; the
// attribute table read back by bookmark; and the bounds on nested references.
#include "TestPaths.h"
#include "FmtTestUtil.h"

#include "basemap/CDxfBasemapFile.h"

#include "dxf/CDxfEntity.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <numbers>

using namespace fmttest;

namespace
{
// DXF text from alternating code and value lines.
std::string Dxf(std::initializer_list<std::string> lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

std::string Line(double x1, double y1, double x2, double y2, const std::string& layer = "0", int colour = -1)
{
    std::string s = Dxf({"0", "LINE", "8", layer});
    if (colour >= 0)
        s += Dxf({"62", std::to_string(colour)});
    return s + Dxf({"10", std::to_string(x1), "20", std::to_string(y1), "30", "0", "11", std::to_string(x2),
                    "21", std::to_string(y2), "31", "0"});
}

std::string Insert(const std::string& block, double x, double y, double sx = 1, double sy = 1, double rot = 0,
                   const std::string& attribs = "", const std::string& layer = "0", int colour = -1)
{
    std::string s = Dxf({"0", "INSERT", "8", layer});
    if (colour >= 0)
        s += Dxf({"62", std::to_string(colour)});
    if (!attribs.empty())
        s += Dxf({"66", "1"});
    s += Dxf({"2", block, "10", std::to_string(x), "20", std::to_string(y), "30", "0", "41",
              std::to_string(sx), "42", std::to_string(sy), "50", std::to_string(rot)});
    if (!attribs.empty())
        s += attribs + Dxf({"0", "SEQEND", "8", "0"});
    return s;
}

std::string Attrib(const std::string& tag, const std::string& value, double x, double y, int flags = 0,
                   int colour = 3)
{
    return Dxf({"0",  "ATTRIB",
                "8",  "0",
                "62", std::to_string(colour),
                "10", std::to_string(x),
                "20", std::to_string(y),
                "30", "0",
                "40", "0.5",
                "1",  value,
                "2",  tag,
                "70", std::to_string(flags)});
}

std::string Block(const std::string& name, double bx, double by, const std::string& body)
{
    return Dxf({"0", "BLOCK", "8", "0", "2", name, "70", "0", "10", std::to_string(bx), "20",
                std::to_string(by), "30", "0"}) +
           body + Dxf({"0", "ENDBLK", "8", "0"});
}

std::string Drawing(const std::string& blocks, const std::string& entities)
{
    return Dxf({"0",       "SECTION", "2",   "HEADER", "9",   "$ACADVER", "1", "AC1009", "9",
                "$EXTMIN", "10",      "-10", "20",     "-10", "30",       "0", "9",      "$EXTMAX",
                "10",      "10",      "20",  "10",     "30",  "0",        "0", "ENDSEC"}) +
           Dxf({"0", "SECTION",    "2",          "TABLES", "0",      "TABLE", "2",     "LAYER", "70",
                "2", "0",          "LAYER",      "2",      "0",      "70",    "0",     "62",    "7",
                "6", "CONTINUOUS", "0",          "LAYER",  "2",      "Red",   "70",    "0",     "62",
                "1", "6",          "CONTINUOUS", "0",      "ENDTAB", "0",     "ENDSEC"}) +
           Dxf({"0", "SECTION", "2", "BLOCKS"}) + blocks +
           Dxf({"0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"}) + entities +
           Dxf({"0", "ENDSEC", "0", "EOF"});
}

// The leaf block: a line, an arc and a circle around its base point (1, 1).
std::string LeafBlock()
{
    return Block(
        "LEAF", 1, 1,
        Line(1, 1, 3, 1) +
            Dxf({"0", "ARC", "8", "0", "10", "1", "20", "1", "30", "0", "40", "2", "50", "30", "51", "120"}) +
            Dxf({"0",  "ATTDEF", "8", "0", "10", "1",    "20", "0",      "30", "0",
                 "40", "0.5",    "1", "x", "3",  "Tag?", "2",  "LEAFID", "70", "0"}));
}

// Nest: a line, then LEAF at (5, 0) scaled 2 and turned 30 degrees, with an attribute.
std::string NestBlock()
{
    return Block("NEST", 0, 0,
                 Line(0, 0, 1, 0) + Insert("LEAF", 5, 0, 2, 2, 30, Attrib("LEAFID", "L-7", 5, -1)));
}

double Distance(const CPoint2D& a, double x, double y)
{
    return std::hypot(a.x - x, a.y - y);
}

// Centre and radius of the circle through three points.
bool Circle(const std::vector<std::pair<double, double>>& p, double& cx, double& cy, double& r)
{
    if (p.size() < 3)
        return false;
    const auto& a = p.front();
    const auto& b = p[p.size() / 2];
    const auto& c = p.back();
    const double d = 2 * (a.first * (b.second - c.second) + b.first * (c.second - a.second) +
                          c.first * (a.second - b.second));
    if (std::fabs(d) < 1e-12)
        return false;
    const double a2 = a.first * a.first + a.second * a.second, b2 = b.first * b.first + b.second * b.second,
                 c2 = c.first * c.first + c.second * c.second;
    cx = (a2 * (b.second - c.second) + b2 * (c.second - a.second) + c2 * (a.second - b.second)) / d;
    cy = (a2 * (c.first - b.first) + b2 * (a.first - c.first) + c2 * (b.first - a.first)) / d;
    r = std::hypot(a.first - cx, a.second - cy);
    return true;
}

// Every message box that opens from now on is answered with OK and its text kept in shown.
void CollectMessageBoxes(std::vector<CString>& shown)
{
    CTestDriver::Reset();
    CTestDriver::OnDialog(
        IDD_MESSAGEBOX,
        [&shown](CWnd* box)
        {
            shown.push_back(static_cast<CMessageBoxDlg*>(box)->m_strText);
            CTestDriver::PressButton(box, IDCANCEL); // the box's OK button
        },
        0);
    CTestDriver::Arm();
}
} // namespace

TEST(DxfDriver, GdalWrittenDrawingLoadsWithGdalsVertices)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    const std::wstring dxf = Folder("dxf1") + L"lines.dxf";
    int status = -1;
    bmtest::Run("ogr2ogr -f DXF " + Quote(Host(dxf)) + " " +
                    Quote(fs::path(ORVA_TEST_DATA) / "fmt_lines.geojson"),
                &status);
    ASSERT_EQ(status, 0);
    const std::vector<OgrFeature> gdal = OgrInfoFeatures(dxf);
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, dxf));
    const std::vector<CBasemapElement*> elements = Elements(layer);
    // GDAL writes each part of a multi-line as an entity of its own, and areas as HATCH
    // entities, which the DXF library does not read (they are passed over like every entity
    // without a conversion).
    std::vector<std::vector<std::pair<double, double>>> gdalParts, ourParts;
    for (const OgrFeature& f : gdal)
        if (f.geometryType != "POLYGON")
            for (const auto& part : f.parts)
                gdalParts.push_back(part);
    ASSERT_EQ(gdalParts.size(), 4u);
    for (CBasemapElement* e : elements)
        for (const auto& part : ElementParts(*e))
            ourParts.push_back(part);
    ASSERT_EQ(ourParts.size(), gdalParts.size());
    for (size_t i = 0; i < ourParts.size(); ++i)
    {
        ASSERT_EQ(ourParts[i].size(), gdalParts[i].size()) << i;
        for (size_t k = 0; k < ourParts[i].size(); ++k)
        {
            EXPECT_NEAR(ourParts[i][k].first, gdalParts[i][k].first,
                        1e-9 * (1 + std::fabs(gdalParts[i][k].first)));
            EXPECT_NEAR(ourParts[i][k].second, gdalParts[i][k].second,
                        1e-9 * (1 + std::fabs(gdalParts[i][k].second)));
        }
    }
}

TEST(DxfDriver, NestedBlocksLieWhereGdalInlinesThem)
{
    REQUIRE_GDAL();
    ServicesScope scope;
    // GDAL inlines each block entity as a feature of its own.
    setenv("DXF_MERGE_BLOCK_GEOMETRIES", "FALSE", 1);
    const std::string entities =
        Insert("NEST", 100, 50, 1.5, 1.5, 45,
               Attrib("ID", "N-1", 100, 49) + Attrib("SECRET", "hidden", 100, 48, 1), "Red", 256);
    const std::wstring dxf =
        WriteFile(Folder("dxf2"), "nest.dxf", Drawing(LeafBlock() + NestBlock(), entities));
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, dxf));
    const std::vector<CBasemapElement*> elements = Elements(layer);
    ASSERT_EQ(elements.size(), 1u);
    auto* group = dynamic_cast<CBasemapGroup*>(elements[0]);
    ASSERT_NE(group, nullptr);
    // NEST: its line, the LEAF group, the visible attribute's text (the invisible one has none).
    ASSERT_EQ(group->GetPartCount(), 3u);
    auto* leaf = dynamic_cast<CBasemapGroup*>(group->GetPart(1));
    ASSERT_NE(leaf, nullptr);
    // LEAF: line, arc, and the text of its own attribute.
    ASSERT_EQ(leaf->GetPartCount(), 3u);

    // GDAL's inlined entities, matched by kind: two lines and one arc.
    std::vector<std::vector<std::pair<double, double>>> lines;
    std::vector<std::pair<double, double>> arc;
    for (const OgrFeature& f : OgrInfoFeatures(dxf))
        if (f.geometryType == "LINESTRING" && f.parts.size() == 1)
        {
            if (f.parts[0].size() == 2)
                lines.push_back(f.parts[0]);
            else
                arc = f.parts[0];
        }
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_GT(arc.size(), 3u);
    // NEST's own line, then LEAF's line after both transforms.
    const CBasemapElement* ourLines[2] = {group->GetPart(0), leaf->GetPart(0)};
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<CPoint2D> p = Points(*ourLines[i]);
        ASSERT_EQ(p.size(), 2u);
        bool matched = false;
        for (const auto& g : lines)
            matched = matched || (Distance(p[0], g[0].first, g[0].second) < 1e-9 * 200 &&
                                  Distance(p[1], g[1].first, g[1].second) < 1e-9 * 200);
        EXPECT_TRUE(matched) << "line " << i << " at " << p[0].x << " " << p[0].y;
    }
    // The arc's points lie on GDAL's circle within 1e-6 of its radius, and its ends on GDAL's.
    double cx, cy, r;
    ASSERT_TRUE(Circle(arc, cx, cy, r));
    EXPECT_NEAR(r, 2 * 2 * 1.5, 1e-9);
    const std::vector<CPoint2D> ours = Points(*leaf->GetPart(1));
    ASSERT_GT(ours.size(), 3u);
    for (const CPoint2D& p : ours)
        EXPECT_NEAR(Distance(p, cx, cy), r, 1e-6);
    // The same end points (GDAL may list the arc from its other end).
    const double direct = Distance(ours.front(), arc.front().first, arc.front().second) +
                          Distance(ours.back(), arc.back().first, arc.back().second);
    const double reversed = Distance(ours.front(), arc.back().first, arc.back().second) +
                            Distance(ours.back(), arc.front().first, arc.front().second);
    EXPECT_LT(std::min(direct, reversed), 1e-6)
        << ours.front().x << " " << ours.front().y << " / " << arc.front().first << " " << arc.front().second;

    // BYLAYER on an existing layer: every member but the texts in the layer's colour (red).
    EXPECT_EQ(group->GetPart(0)->GetColor(), 0x0000FFu);
    EXPECT_EQ(leaf->GetPart(1)->GetColor(), 0x0000FFu);
    auto* text = dynamic_cast<CBasemapText*>(group->GetPart(2));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_strText, CString(L"N-1"));
    EXPECT_EQ(text->GetColor(), 0x00FF00u); // the attribute's own colour 3

    // The table: one field per tag, values read back by bookmark; the reference's own
    // attributes win over the nested one's.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    std::vector<std::string> fields;
    for (int i = 0; i < table.m_FieldNames.GetSize(); ++i)
        fields.push_back(Narrow(table.m_FieldNames[i]));
    EXPECT_EQ(fields, (std::vector<std::string>{"LEAFID", "ID", "SECRET"}));
    EXPECT_EQ(Value(table, 1, "ID"), "N-1");
    EXPECT_EQ(Value(table, 1, "SECRET"), "hidden");
    EXPECT_EQ(Value(table, 1, "LEAFID"), "<none>");
    CString label;
    EXPECT_TRUE(table.ReadLabelValue(label, 1, L"ID"));
    EXPECT_EQ(label, CString(L"N-1"));
    ASSERT_TRUE(table.LoadRecord(1));
    EXPECT_EQ(table.m_CurrentRecord.size(), 2u);
}

TEST(DxfDriver, ColoursSolidsTextsAndPolylines)
{
    ServicesScope scope;
    const std::string entities =
        Insert("LEAF", 0, 0, 1, 1, 0, "", "Missing", 256) +
        Dxf({"0",  "TEXT", "8",  "Red", "62", "256", "10", "3",      "20", "4",
             "30", "0",    "40", "2",   "41", "1.5", "1",  "Bridge", "50", "15"}) +
        Dxf({"0", "SOLID", "8", "0",  "62", "5",  "10", "0",  "20", "0",  "30", "0",  "11", "4",  "21",
             "0", "31",    "0", "12", "0",  "22", "3",  "32", "0",  "13", "4",  "23", "3",  "33", "0"}) +
        Dxf({"0", "MTEXT", "8", "0", "10", "7", "20", "8", "30", "0", "40", "1.5", "3", "The quick br", "3",
             "own fox jum", "1", "ps"}) +
        Dxf({"0",  "LWPOLYLINE", "8",  "0", "90", "4", "70", "1", "10", "0", "20", "0",
             "10", "1",          "20", "0", "10", "1", "20", "1", "10", "0", "20", "1"}) +
        Dxf({"0", "POLYLINE", "8", "0", "66", "1", "70", "0", "0", "VERTEX", "8", "0", "10", "0", "20", "0",
             "0", "VERTEX",   "8", "0", "10", "2", "20", "0", "0", "VERTEX", "8", "0", "10", "2", "20", "2",
             "0", "VERTEX",   "8", "0", "10", "0", "20", "0", "0", "SEQEND", "8", "0"}) +
        Dxf({"0", "CIRCLE", "8", "0", "62", "2", "10", "5", "20", "6", "30", "0", "40", "2"}) +
        Insert("EMPTY", 0, 0, 1, 1, 0, Attrib("T", "v", 0, 0));
    const std::wstring dxf =
        WriteFile(Folder("dxf3"), "misc.dxf", Drawing(LeafBlock() + Block("EMPTY", 0, 0, ""), entities));
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, dxf));
    const std::vector<CBasemapElement*> e = Elements(layer);
    ASSERT_EQ(e.size(), 7u);
    // BYLAYER on a layer missing from the table: the palette colour of index 256.
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_GROUP);
    EXPECT_EQ(static_cast<CBasemapGroup*>(e[0])->GetPart(0)->GetColor(), CDxfEntity::IndexToColor(256));
    // A TEXT on layer colour keeps the palette colour of index 256; its size is height x scale.
    auto* text = dynamic_cast<CBasemapText*>(e[1]);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetColor(), CDxfEntity::IndexToColor(256));
    EXPECT_DOUBLE_EQ(text->m_dHeight, 3.0);
    EXPECT_DOUBLE_EQ(text->m_dAngle, 15.0);
    // SOLID: a filled region whose outline runs through corners 1, 2, 4, 3, as GDAL makes its
    // ring: the rectangle's corners (0, 0), (4, 0), (0, 3), (4, 3) give no bow-tie.
    EXPECT_EQ(e[2]->GetKind(), BM_KIND_STYLED_REGION);
    const std::vector<CPoint2D> solid = Points(*e[2]);
    ASSERT_EQ(solid.size(), 4u);
    const CPoint2D ring[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(solid[i].x, ring[i].x) << i;
        EXPECT_EQ(solid[i].y, ring[i].y) << i;
    }
    EXPECT_TRUE(e[2]->IsFilled());
    EXPECT_EQ(e[2]->GetFillColor(), 0xFF0000u); // index 5, blue
    // MTEXT pieces are one text, cut wherever the count fell: joined as they stand.
    EXPECT_EQ(static_cast<CBasemapText*>(e[3])->m_strText, CString(L"The quick brown fox jumps"));
    // A closed LWPOLYLINE stays a line; a POLYLINE whose ends meet is a region.
    EXPECT_EQ(e[4]->GetKind(), BM_KIND_STYLED_LINE);
    EXPECT_GE(e[4]->GetPointCount(), 4u);
    EXPECT_EQ(e[5]->GetKind(), BM_KIND_STYLED_REGION);
    // CIRCLE: an ellipse of kind 16 over its square.
    EXPECT_EQ(e[6]->GetKind(), BM_KIND_ELLIPSE);
    CBoundingBox box;
    e[6]->GetExtents(box);
    EXPECT_DOUBLE_EQ(box.MinX(), 3.0);
    EXPECT_DOUBLE_EQ(box.MaxY(), 8.0);
    // The reference to an empty block made nothing, and its attribute tag is no field.
    for (int i = 0; i < layer.m_AttrTable->m_FieldNames.GetSize(); ++i)
        EXPECT_NE(layer.m_AttrTable->m_FieldNames[i], CString(L"T"));
}

TEST(DxfDriver, SelfInsertingDeepAndFanningBlocksAreBounded)
{
    ServicesScope scope;
    std::string blocks = Block("SELF", 0, 0, Line(0, 0, 1, 1) + Insert("SELF", 1, 1));
    // A ring of two blocks.
    blocks += Block("PING", 0, 0, Line(0, 0, 1, 0) + Insert("PONG", 0, 1));
    blocks += Block("PONG", 0, 0, Line(0, 0, 0, 1) + Insert("PING", 1, 0));
    // A chain 30 deep.
    for (int i = 0; i < 30; ++i)
        blocks += Block("D" + std::to_string(i), 0, 0,
                        Line(0, 0, 1, 0) + (i < 29 ? Insert("D" + std::to_string(i + 1), 1, 0) : ""));
    // Fan-out: F0 is a line, each F(n) inserts F(n-1) ten times; F6 expands to a million lines.
    blocks += Block("F0", 0, 0, Line(0, 0, 1, 0));
    for (int n = 1; n <= 6; ++n)
    {
        std::string body;
        for (int k = 0; k < 10; ++k)
            body += Insert("F" + std::to_string(n - 1), k, 0);
        blocks += Block("F" + std::to_string(n), 0, 0, body);
    }
    const std::string entities = Insert("SELF", 0, 0) + Insert("PING", 0, 0) + Insert("D0", 0, 0) +
                                 Insert("F6", 0, 0) + Insert("F2", 0, 0);
    const std::wstring dxf = WriteFile(Folder("dxf4"), "bad.dxf", Drawing(blocks, entities));
    CDxfBasemapFile driver;
    ASSERT_TRUE(driver.Open(dxf.c_str()));
    std::vector<std::unique_ptr<CBasemapElement>> made;
    for (;;)
    {
        CBasemapElement* e = driver.ReadNextElement();
        ASSERT_NE(e, nullptr);
        if (IsBasemapEndMarker(e))
            break;
        made.emplace_back(e);
    }
    // SELF, PING, D0 and F2 load; F6 is passed over.
    ASSERT_EQ(made.size(), 4u);
    // SELF: its line only; PING: its line and PONG with its line.
    EXPECT_EQ(made[0]->GetPointCount(), 2u);
    EXPECT_EQ(made[1]->GetPointCount(), 4u);
    // The chain stops at the depth bound: 16 levels of lines.
    EXPECT_EQ(made[2]->GetPointCount(), 2u * CDxfBasemapFile::kMaxInsertDepth);
    // F2: a hundred lines.
    EXPECT_EQ(made[3]->GetPointCount(), 200u);
    const std::vector<CString>& notes = driver.GetLoadMessages();
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_GE(notes[0].Find(L"SELF"), 0);
    EXPECT_GE(notes[0].Find(L"inserts itself"), 0);
    EXPECT_GE(notes[1].Find(L"PING"), 0);
    EXPECT_GE(notes[2].Find(L"too deep"), 0);
    EXPECT_GE(notes[3].Find(L"F6"), 0);
    EXPECT_GE(notes[3].Find(L"too many"), 0);

    // Loaded as a layer, the notes are shown to the user in one box.
    std::vector<CString> shown;
    CollectMessageBoxes(shown);
    CVectorLayer layer;
    layer.SetFullPath(dxf.c_str());
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0].Find(L"F6"), 0);
    EXPECT_GE(shown[0].Find(L"inserts itself"), 0);
    CTestDriver::Reset();
    CTestDriver::Arm();
}

// Damaged drawings: lines of anything (no ENTITIES section) and a drawing cut off inside an
// entity fail to load with the DXF library's words, and CheckFile refuses them the same way,
// without a message of their own (the caller names the file); a whole drawing passes.
TEST(DxfDriver, DamagedDrawingsAreRefusedWithTheLibrarysWords)
{
    const std::wstring folder = Folder("dxf5");
    const std::wstring garbage =
        WriteFile(folder, "garbage.dxf", "this is not a drawing\n@@@\n12345 abc\n\n;;;\n");
    std::string whole = Drawing("", Line(0, 0, 5, 5) + Line(1, 1, 2, 2));
    const std::wstring good = WriteFile(folder, "good.dxf", whole);
    // Cut inside the second line's coordinates.
    const std::string cutText = whole.substr(0, whole.find("21\n2.0") + 3);
    const std::wstring cut = WriteFile(folder, "cut.dxf", cutText);

    std::vector<CString> shown;
    CollectMessageBoxes(shown);
    for (const std::wstring& path : {garbage, cut})
    {
        CVectorLayer layer;
        layer.SetFullPath(path.c_str());
        bool cancelled = false;
        EXPECT_FALSE(layer.Load(cancelled));
        EXPECT_FALSE(layer.m_Loaded);
        EXPECT_EQ(layer.GetLoadError().Find(L"Corrupt DXF file"), 0) << layer.GetLoadError().GetString();
        CString why;
        EXPECT_FALSE(layer.CheckFile(why));
        EXPECT_EQ(why.Find(L"Corrupt DXF file"), 0) << why.GetString();
    }
    EXPECT_TRUE(shown.empty());
    CVectorLayer layer;
    layer.SetFullPath(good.c_str());
    CString why;
    EXPECT_TRUE(layer.CheckFile(why)) << why.GetString();
    bool cancelled = false;
    ASSERT_TRUE(layer.Load(cancelled));
    EXPECT_EQ(layer.m_ElementCount, 2);
    EXPECT_TRUE(layer.GetLoadError().IsEmpty());
    EXPECT_TRUE(shown.empty());
    CTestDriver::Reset();
    CTestDriver::Arm();
}
