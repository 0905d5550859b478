// Drawings written by GDAL (ogr2ogr -f DXF) and hand-made fixtures, read here and by GDAL's
// ogrinfo: every entity agrees in layer, colour, coordinates and text. Drawings written here are
// read by ogrinfo.
#include "TestPaths.h"
#include "DxfTestUtil.h"
#include "TestSink.h"
#include "dxf/CDxfArc.h"
#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfCircle.h"
#include "dxf/CDxfEllipse.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfFileLoader.h"
#include "dxf/CDxfHeader.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfLWPolyline.h"
#include "dxf/CDxfLayer.h"
#include "dxf/CDxfLine.h"
#include "dxf/CDxfMText.h"
#include "dxf/CDxfPoint.h"
#include "dxf/CDxfPolyline.h"
#include "dxf/CDxfSolid.h"
#include "dxf/CDxfText.h"
#include "dxf/CDxfBlock.h"
#include "dxf/FileFilter.h"
#include "geometry/CStringSet.h"
#include "geometry/draw/CCADBlock.h"
#include "geometry/draw/CCADCircle.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using namespace dxftest;
using Points = std::vector<std::pair<double, double>>;

namespace
{
// GTEST_SKIP returns from the function it stands in, so the macro works only directly in a test
// body; inside a helper it would leave just the helper. It ends without a semicolon, which the
// place of use supplies.
#define REQUIRE_GDAL()                                                                                       \
    if (!HaveGdal())                                                                                         \
    GTEST_SKIP() << "GDAL's ogr2ogr/ogrinfo are not installed"

// Indexes GDAL's features by handle so that they can be matched with our entities whatever their
// order. Features that share a handle collapse into the last one, so the size of the map counts
// distinct handles.
std::map<std::string, OgrFeature> ByHandle(const std::string& hostPath)
{
    std::map<std::string, OgrFeature> features;
    for (const OgrFeature& f : OgrInfo(hostPath))
        features[f.handle] = f;
    return features;
}

// The colour GDAL reports for an entity: its own, or its layer's when it is by layer.
std::string OurColor(CDxfFile& file, const CDxfEntity& e)
{
    // Index 256 stands for "by layer". The layer is looked up by name, and a layer missing from
    // the drawing gives 0, that is "#000000".
    if (e.GetColorIndex() == 256)
    {
        const CDxfLayer* layer = file.GetLayerRef(e.GetLayerName());
        return ColorText(layer ? layer->GetColor() : 0);
    }
    return ColorText(e.GetColor());
}

// Brings a polyline into the form WktPoints returns, so that one comparison serves all kinds of
// geometry.
Points FromPolyline(const CPolyline& p)
{
    Points out;
    for (int i = 0; i < p.GetNumPoints(); ++i)
        out.emplace_back(p.GetPoint(i).x, p.GetPoint(i).y);
    return out;
}

void ExpectSamePoints(const Points& ours, const Points& gdal, const std::string& what)
{
    // Compares the counts first, which keeps the indexing below within both lists. A failed ASSERT
    // leaves only this helper; the calling test goes on with its next check.
    ASSERT_EQ(ours.size(), gdal.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        EXPECT_NEAR(ours[i].first, gdal[i].first, 1e-9) << what << " point " << i;
        EXPECT_NEAR(ours[i].second, gdal[i].second, 1e-9) << what << " point " << i;
    }
}

// Two samplings of the same curve: the same two ends (in either direction) and every vertex of
// each within the tolerance of the other line (GDAL samples more coarsely: a few degrees).
void ExpectSameCurve(const Points& ours, const Points& gdal, double tolerance, const std::string& what)
{
    // The end comparison reads the first and last points, and a distance to a line needs at least
    // one segment.
    ASSERT_GE(ours.size(), 2u) << what;
    ASSERT_GE(gdal.size(), 2u) << what;
    // The ends are known exactly on both sides, so they get a much tighter limit (1e-6) than the
    // points between them, which depend on the sampling.
    auto near = [&](const std::pair<double, double>& a, const std::pair<double, double>& b)
    { return std::hypot(a.first - b.first, a.second - b.second) < 1e-6; };
    const bool forward = near(ours.front(), gdal.front()) && near(ours.back(), gdal.back());
    const bool backward = near(ours.front(), gdal.back()) && near(ours.back(), gdal.front());
    EXPECT_TRUE(forward || backward) << what << ": ends differ";
    // Both directions are needed. With just one, a line that follows a part of the curve and
    // leaves out the rest could pass, since its own points would all lie close to the other line.
    CPolyline a, b;
    for (const auto& p : ours)
        a.AddPoint(p.first, p.second);
    for (const auto& p : gdal)
        b.AddPoint(p.first, p.second);
    for (const auto& p : ours)
        EXPECT_LT(b.DistanceTo(CPoint2D(p.first, p.second)), tolerance) << what;
    for (const auto& p : gdal)
        EXPECT_LT(a.DistanceTo(CPoint2D(p.first, p.second)), tolerance) << what;
}

// Puts the chunks back together, because GDAL reports an MTEXT as one text however it was split in
// the file.
std::string Joined(const CDxfMText& m)
{
    std::string text;
    for (int i = 0; i < m.m_astrText.GetSize(); ++i)
        text += Narrow(m.m_astrText[i]);
    return text;
}

// A header template for ogr2ogr in the release-12 style: no handles, no subclass markers.
std::string R12HeaderTemplate()
{
    // The version AC1009 is what CompareWithGdal later expects from the header of the finished
    // drawing. The template defines the line type CONTINUOUS and layer 0, which refers to it, and
    // ends with empty BLOCKS and ENTITIES sections.
    return Lines(
        {"  0", "SECTION",    "  2", "HEADER", "  9", "$ACADVER",   "  1", "AC1009",     "  9", "$HANDSEED",
         "  5", "20000",      "  0", "ENDSEC", "  0", "SECTION",    "  2", "TABLES",     "  0", "TABLE",
         "  2", "LTYPE",      " 70", "1",      "  0", "LTYPE",      "  2", "CONTINUOUS", " 70", "0",
         "  3", "Solid line", " 72", "65",     " 73", "0",          " 40", "0.0",        "  0", "ENDTAB",
         "  0", "TABLE",      "  2", "LAYER",  " 70", "1",          "  0", "LAYER",      "  2", "0",
         " 70", "0",          " 62", "7",      "  6", "CONTINUOUS", "  0", "ENDTAB",     "  0", "ENDSEC",
         "  0", "SECTION",    "  2", "BLOCKS", "  0", "ENDSEC",     "  0", "SECTION",    "  2", "ENTITIES",
         "  0", "ENDSEC",     "  0", "EOF"});
}

// GDAL's own header template with the release-2000 version string.
std::string R2000HeaderTemplate()
{
    // Takes the template from GDAL's usual install folder. Both version strings have six
    // characters, so the replacement shifts nothing. If the string is not found, the text stays as
    // it is, and the version check in CompareWithGdal will show it.
    std::string text = ReadHostFile("/usr/share/gdal/header.dxf");
    const size_t at = text.find("AC1018");
    if (at != std::string::npos)
        text.replace(at, 6, "AC1015");
    return text;
}

// Eight features, chosen for what they become in the drawing: points with and without a style,
// open and closed lines, lines with Z values, a label, and a polygon, which turns into a HATCH.
// The second point has no style, so its colour has to come from elsewhere than the row. Doubled
// quotes are the CSV form of a quote inside a quoted field. The tests below depend on the number
// of rows and on the label's size 2.5 and angle 30.
const char* kSourceCsv =
    "WKT,Layer,Style\n"
    "\"POINT (1.25 2.5)\",Points,\"SYMBOL(c:#ff0000)\"\n"
    "\"POINT (-3 4)\",Points,\n"
    "\"LINESTRING (0 0,10 5,20 0)\",Roads,\"PEN(c:#00ff00)\"\n"
    "\"LINESTRING (0 0,4 0,4 3,0 3,0 0)\",Parcels,\"PEN(c:#0000ff)\"\n"
    "\"POLYGON ((0 0,4 0,4 3,0 3,0 0))\",Parcels,\"PEN(c:#0000ff)\"\n"
    "\"LINESTRING Z (0 0 1,1 1 2,2 0 3)\",Pipes,\"PEN(c:#ffff00)\"\n"
    "\"LINESTRING Z (0 0 0,5 0 0,5 5 0,0 0 0)\",Pipes,\"PEN(c:#00ffff)\"\n"
    "\"POINT (5 5)\",Labels,\"LABEL(f:\"\"Arial\"\",t:\"\"Well-7\"\",s:2.5g,a:30,c:#ff00ff)\"\n";

// Reads a GDAL-written drawing both ways and compares every entity.
void CompareWithGdal(const std::string& name, const std::string& expectedVersion)
{
    // The same file is read twice: by its device path through CDxfFile and by its host path
    // through ogrinfo.
    CDxfFile file;
    ASSERT_TRUE(file.Open(CString(("\\" + name).c_str()), DXF_FILE_READ, true));
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_NO_ERROR);
    EXPECT_EQ(Narrow(file.GetHeader()->m_strVersion), expectedVersion);
    std::map<std::string, OgrFeature> gdal = ByHandle(HostPath(name));
    ASSERT_FALSE(gdal.empty());
    std::map<std::string, int> kinds;
    int matched = 0;
    for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e; e.reset(file.GetNextEntity()))
    {
        const std::string handle = Narrow(e->m_strHandle);
        // Checked before the lookup below, since operator[] would add an empty feature for an
        // unknown handle and so spoil the map's size, which is compared at the end.
        ASSERT_TRUE(gdal.count(handle)) << name << ": GDAL has no entity " << handle;
        const OgrFeature& f = gdal[handle];
        ++matched;
        // Only the number of different types matters later; the count per type is not used.
        ++kinds[std::to_string(e->GetType())];
        EXPECT_EQ(Narrow(e->GetLayerName()), f.layer) << handle;
        // Both sides resolve a colour by layer before comparing: OurColor through the layer table,
        // GDAL in the style string it prints.
        EXPECT_EQ(OurColor(file, *e), StyleColor(f.style)) << handle << " " << f.style;
        const Points gdalPoints = WktPoints(f.geometry);
        switch (e->GetType())
        {
        case DXF_POINT:
        {
            const CDxfPoint& p = static_cast<CDxfPoint&>(*e);
            ExpectSamePoints({{p.m_ptPoint.x, p.m_ptPoint.y}}, gdalPoints, handle);
            break;
        }
        case DXF_LWPOLYLINE:
            // A lightweight polyline is itself a CPolyline and can be passed on as it is, whereas
            // the old POLYLINE below has to be converted first.
            ExpectSamePoints(FromPolyline(static_cast<CDxfLWPolyline&>(*e)), gdalPoints, handle);
            break;
        case DXF_POLYLINE:
        {
            CPolyline p;
            const CDxfPolyline& polyline = static_cast<CDxfPolyline&>(*e);
            polyline.DxfPolyline_To_Polyline(p);
            ExpectSamePoints(FromPolyline(p), gdalPoints, handle);
            // Of the lines with Z in kSourceCsv, the open one has three points and the closed one
            // four, counting the repeated first point. The number of points therefore tells
            // whether the closed flag should be set.
            EXPECT_EQ(polyline.IsClosed(), p.GetNumPoints() == 4) << handle;
            break;
        }
        case DXF_MTEXT:
        {
            const CDxfMText& m = static_cast<CDxfMText&>(*e);
            EXPECT_EQ(Joined(m), f.text);
            // The label's style in kSourceCsv has a:30, which has to arrive as the rotation of the
            // MTEXT.
            EXPECT_EQ(m.m_dRotation, 30);
            ExpectSamePoints({{m.m_ptInsert.x, m.m_ptInsert.y}}, gdalPoints, handle);
            break;
        }
        default:
            // A type outside the four expected ones fails the test, so a new kind of output from
            // GDAL is not passed over in silence.
            ADD_FAILURE() << handle << ": unexpected entity type " << e->GetType();
        }
    }
    EXPECT_EQ(file.GetStatus(), DXF_STATUS_END_OF_ENTITIES);
    // Everything but the HATCH (an area fill this library does not read) was matched.
    EXPECT_EQ(matched, static_cast<int>(gdal.size()) - 1) << name;
    EXPECT_EQ(kinds.size(), 4u) << "points, lightweight polylines, a polyline and a text";
}

// The drawings of kSourceCsv as ogr2ogr writes them: "gdal_r12.dxf" and "gdal_r2000.dxf".
void MakeGdalDrawings()
{
    // The source and the templates have to be in the device root before ogr2ogr runs, because the
    // commands refer to them by their host paths.
    WriteFile("source.csv", kSourceCsv);
    WriteFile("r12head.dxf", R12HeaderTemplate());
    WriteFile("r12trail.dxf", Lines({"  0", "SECTION", "  2", "OBJECTS", "  0", "ENDSEC", "  0", "EOF"}));
    WriteFile("r2000head.dxf", R2000HeaderTemplate());
    // The query names the layer "source" after the file source.csv and renames the column Style to
    // OGR_STYLE, the name under which OGR takes a feature's style. The geometry comes from the WKT
    // column, which is then left out of the attributes.
    const std::string common = " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -sql "
                               "'SELECT Layer, Style AS OGR_STYLE FROM source' " +
                               Quote(HostPath("source.csv")) + " 2>&1";
    // The output of the command is not examined here. If ogr2ogr fails, the callers notice because
    // the drawing cannot be opened or its entities do not match.
    dxftest::Run("ogr2ogr -f DXF " + Quote(HostPath("gdal_r12.dxf")) +
                 " -dsco HEADER=" + Quote(HostPath("r12head.dxf")) +
                 " -dsco TRAILER=" + Quote(HostPath("r12trail.dxf")) + common);
    // No trailer is given, so GDAL adds its own; the release-12 drawing above gets a minimal one
    // to match its header.
    dxftest::Run("ogr2ogr -f DXF " + Quote(HostPath("gdal_r2000.dxf")) +
                 " -dsco HEADER=" + Quote(HostPath("r2000head.dxf")) + common);
}

// "gdal_blocks.dxf": a block TRI (a line and a point) inserted twice, at (10, 5) with scales 2
// and 3 turned by 90 degrees, and at (-4, 2) as it is.
void MakeGdalBlocksDrawing()
{
    // ogr2ogr is given the folder as its source, so each CSV file in it becomes a layer. GDAL's
    // DXF writer takes the layer named "blocks" as block definitions and the features with a
    // BlockName in "entities" as inserts of them.
    std::filesystem::create_directories(HostPath("blocksrc"));
    WriteFile("blocksrc/blocks.csv", "WKT,Layer,Block\n"
                                     "\"LINESTRING (0 0,1 0,1 1)\",0,TRI\n"
                                     "\"POINT (0.5 0.5)\",0,TRI\n");
    // "(3:2,3,1)" is OGR's text form of a list of three numbers: the scales 2, 3 and 1 for X, Y
    // and Z.
    WriteFile("blocksrc/entities.csv", "WKT,Layer,BlockName,BlockScale,BlockAngle\n"
                                       "\"POINT (10 5)\",Inserts,TRI,\"(3:2,3,1)\",90\n"
                                       "\"POINT (-4 2)\",Inserts,TRI,\"(3:1,1,1)\",0\n");
    dxftest::Run("ogr2ogr -f DXF " + Quote(HostPath("gdal_blocks.dxf")) + " " + Quote(HostPath("blocksrc")) +
                 " -oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO 2>&1");
}

// Every element the file-filter exports give for a drawing of the device root, in order.
std::vector<std::unique_ptr<CCADElement>> ReadThroughFileFilter(const std::string& name)
{
    std::vector<std::unique_ptr<CCADElement>> elements;
    VARIANT path;
    VariantInit(&path);
    path.vt = VT_BSTR;
    // The string belongs to the VARIANT and is released by the VariantClear after the open,
    // whether or not the open succeeds.
    path.bstrVal = SysAllocString(static_cast<LPCTSTR>(CString(("\\" + name).c_str())));
    const LONG handle = FF_FileOpen(path);
    VariantClear(&path);
    EXPECT_GE(handle, 0) << name;
    // A failed open gives a negative handle, which must not be converted to a DWORD and used. The
    // empty result then also fails the caller's comparison of counts.
    if (handle < 0)
        return elements;
    const CStringSet noNames;
    // Each element returned belongs to the caller and goes straight into a unique_ptr; null ends
    // the loop.
    while (CCADElement* e = FF_ReadFeature(static_cast<DWORD>(handle), false, noNames))
        elements.emplace_back(e);
    // Asked while the handle is still open. After the whole drawing has been read the progress
    // must be above 0 and at most 100.
    const LONG progress = FF_GetLoadProgress(static_cast<DWORD>(handle));
    EXPECT_TRUE(progress > 0 && progress <= 100) << name << ": " << progress;
    FF_FileClose(static_cast<DWORD>(handle));
    return elements;
}

// The points of a line, area or point element.
Points ElementPoints(const CCADElement& e)
{
    // GetPoints fills a polyline whatever the kind of element, so lines, areas and single points
    // can all go through ExpectSamePoints.
    CPolyline p;
    e.GetPoints(p);
    return FromPolyline(p);
}
} // namespace

TEST(DxfGdal, ReadsDrawingsThatGdalWrote)
{
    REQUIRE_GDAL();
    MakeGdalDrawings();
    // The versions are those of the two header templates, so this also shows that ogr2ogr used
    // them.
    CompareWithGdal("gdal_r12.dxf", "AC1009");
    CompareWithGdal("gdal_r2000.dxf", "AC1015");
}

TEST(DxfGdal, InsertsOfGdalBlocksPlaceTheBlockAsGdalDoes)
{
    REQUIRE_GDAL();
    MakeGdalBlocksDrawing();
    std::map<std::string, OgrFeature> gdal = ByHandle(HostPath("gdal_blocks.dxf"));
    // GDAL gives one feature for each INSERT, with the placed contents of the block as its
    // geometry.
    ASSERT_EQ(gdal.size(), 2u);

    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(CString(L"\\gdal_blocks.dxf")));
    CDxfBlock* tri = loader.m_Drawing.GetBlockRef(CString(L"TRI"));
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->GetNumberOfEntities(), 2);

    // The entities themselves, then the loader's placed blocks against GDAL's expansion.
    CDxfFile file;
    ASSERT_TRUE(file.Open(CString(L"\\gdal_blocks.dxf"), DXF_FILE_READ, true));
    std::vector<std::string> handles;
    // This pass reads the bare entities to collect their handles in file order. The loader below
    // delivers its elements in the same order, so the handles can be paired with them one by one.
    for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e; e.reset(file.GetNextEntity()))
    {
        // Has to be an ASSERT, since the cast on the next line is valid only for an INSERT.
        ASSERT_EQ(e->GetType(), DXF_INSERT);
        const CDxfInsert& insert = static_cast<CDxfInsert&>(*e);
        EXPECT_EQ(insert.m_strBlockName, CString(L"TRI"));
        EXPECT_EQ(Narrow(insert.GetLayerName()), gdal[Narrow(insert.m_strHandle)].layer);
        handles.push_back(Narrow(insert.m_strHandle));
    }
    ASSERT_EQ(handles.size(), 2u);
    EXPECT_EQ(file.GetNumberOfBlocks(), loader.m_Drawing.GetNumberOfBlocks());

    TestSink sink;
    for (const std::string& handle : handles)
    {
        std::unique_ptr<TestElement> block(TestSink::E(loader.ReadFeature(sink)));
        ASSERT_TRUE(block && block->kind == TestElement::Block) << handle;
        // GDAL puts the line and the point of the block into one geometry, so the children's
        // points are strung together, three and then one. For the first INSERT the block point (1,
        // 1) is scaled by 2 and 3 to (2, 3), turned by 90 degrees to (-3, 2) and moved by (10, 5)
        // to (7, 7). In the same way (0.5, 0.5) ends at (8.5, 6).
        Points ours;
        for (const auto& child : block->children)
        {
            const Points p = FromPolyline(child->points);
            ours.insert(ours.end(), p.begin(), p.end());
        }
        ExpectSamePoints(ours, WktPoints(gdal[handle].geometry), handle);
    }
}

TEST(DxfGdal, HandMadeCurvesFillsTextsAndAttributesAgreeWithGdal)
{
    REQUIRE_GDAL();
    const std::string fixture = std::string(ORVA_TEST_DATA) + "/handmade.dxf";
    // Copied in binary mode so that the line ends stay as they are. The temporary stream closes at
    // the end of the statement, so the copy is complete before it is opened below.
    std::ofstream(HostPath("handmade.dxf"), std::ios::binary) << ReadHostFile(fixture);
    std::map<std::string, OgrFeature> gdal = ByHandle(fixture);
    ASSERT_FALSE(gdal.empty());

    CDxfFile file;
    ASSERT_TRUE(file.Open(CString(L"\\handmade.dxf"), DXF_FILE_READ, true));
    // 2 degrees in radians (2 * pi / 180), the step at which arcs and ellipses are turned into
    // polylines.
    const double step = 0.03490658503988659;
    int seen = 0;
    for (std::unique_ptr<CDxfEntity> e(file.GetFirstEntity()); e; e.reset(file.GetNextEntity()))
    {
        const std::string handle = Narrow(e->m_strHandle);
        ASSERT_TRUE(gdal.count(handle)) << handle;
        const OgrFeature& f = gdal[handle];
        // Counts the features accounted for. Every entity adds one and the INSERT a second one for
        // its attribute, so at the end the sum has to equal the number of GDAL's features.
        ++seen;
        EXPECT_EQ(Narrow(e->GetLayerName()), f.layer) << handle;
        // An INSERT is left out here because GDAL's style describes the contents of the block and
        // not the INSERT itself.
        if (e->GetType() != DXF_INSERT)
        {
            EXPECT_EQ(OurColor(file, *e), StyleColor(f.style)) << handle << " " << f.style;
        }
        const Points g = WktPoints(f.geometry);
        switch (e->GetType())
        {
        case DXF_CIRCLE:
        {
            const CDxfCircle& c = static_cast<CDxfCircle&>(*e);
            // GDAL samples the circle at points of its own choice, so they are not compared one by
            // one; each only has to lie at the radius from the centre.
            for (const auto& p : g)
                EXPECT_NEAR(std::hypot(p.first - c.m_ptCenter.x, p.second - c.m_ptCenter.y), c.m_dRadius,
                            1e-9);
            break;
        }
        case DXF_ARC:
        {
            CPolyline p;
            ASSERT_TRUE(static_cast<CDxfArc&>(*e).ConvertToPolyline(step, p));
            // The two samplings differ in step, so the lines may lie apart by the sagitta of their
            // chords. The tolerance allows for that, and the ellipse below gets twice as much.
            ExpectSameCurve(FromPolyline(p), g, 5e-3, handle);
            break;
        }
        case DXF_ELLIPSE:
        {
            CPolyline p;
            ASSERT_TRUE(static_cast<CDxfEllipse&>(*e).ConvertEllipseToPolyline(step, p));
            ExpectSameCurve(FromPolyline(p), g, 1e-2, handle);
            break;
        }
        case DXF_SOLID:
        {
            // GDAL's polygon runs through the corners 1, 2, 4, 3, as the loader's outline does.
            const CDxfSolid& s = static_cast<CDxfSolid&>(*e);
            // The first corner is repeated as the fifth point because GDAL's polygon ring is
            // closed.
            ExpectSamePoints({{s.m_ptCorners[0].x, s.m_ptCorners[0].y},
                              {s.m_ptCorners[1].x, s.m_ptCorners[1].y},
                              {s.m_ptCorners[3].x, s.m_ptCorners[3].y},
                              {s.m_ptCorners[2].x, s.m_ptCorners[2].y},
                              {s.m_ptCorners[0].x, s.m_ptCorners[0].y}},
                             g, handle);
            break;
        }
        case DXF_TEXT:
        {
            const CDxfText& t = static_cast<CDxfText&>(*e);
            EXPECT_EQ(Narrow(t.m_strText), f.text);
            // The style string has the angle as a whole number after "a:", so the rotation is cut
            // to an int before the search.
            EXPECT_NE(f.style.find("a:" + std::to_string(static_cast<int>(t.m_dRotation))),
                      std::string::npos);
            ExpectSamePoints({{t.m_ptFirstAlign.x, t.m_ptFirstAlign.y}}, g, handle);
            break;
        }
        case DXF_MTEXT:
        {
            const CDxfMText& m = static_cast<CDxfMText&>(*e);
            EXPECT_EQ(Joined(m), f.text);
            ExpectSamePoints({{m.m_ptInsert.x, m.m_ptInsert.y}}, g, handle);
            break;
        }
        case DXF_INSERT:
        {
            // GDAL shows the attribute as a text feature of its own.
            CDxfInsert& insert = static_cast<CDxfInsert&>(*e);
            // An ASSERT, because the head of the list is used right after it.
            ASSERT_EQ(insert.GetNumAttributes(), 1);
            const CDxfAttrib* a = insert.GetAttribList().GetHead();
            const OgrFeature& fa = gdal[Narrow(a->m_strHandle)];
            EXPECT_EQ(Narrow(a->m_strValue), fa.text);
            EXPECT_EQ(StyleColor(fa.style), OurColor(file, *a));
            ExpectSamePoints({{a->m_ptFirstAlign.x, a->m_ptFirstAlign.y}}, WktPoints(fa.geometry),
                             "attribute");
            // The attribute is a feature of its own in GDAL's list but not an entity of its own in
            // ours, so it is counted here.
            ++seen;
            break;
        }
        case DXF_LINE:
        {
            const CDxfLine& l = static_cast<CDxfLine&>(*e);
            ExpectSamePoints({{l.m_ptStart.x, l.m_ptStart.y}, {l.m_ptEnd.x, l.m_ptEnd.y}}, g, handle);
            break;
        }
        default:
            ADD_FAILURE() << handle;
        }
    }
    // Together with the handle check in the loop this shows that neither side has an entity the
    // other one lacks.
    EXPECT_EQ(seen, static_cast<int>(gdal.size()));

    // The loader's INSERT block draws the block's line where GDAL does.
    CDxfFileLoader loader;
    ASSERT_TRUE(loader.Open(CString(L"\\handmade.dxf")));
    TestSink sink;
    std::vector<std::unique_ptr<TestElement>> elements;
    // The loader returns one element per call and a null one at the end; the unique_ptr takes each
    // over.
    while (DXF_ELEMENT el = loader.ReadFeature(sink))
        elements.emplace_back(TestSink::E(el));
    ASSERT_EQ(elements.size(), 10u);
    // Index 8 is the INSERT with handle 109, the ninth entity of the drawing. Its attribute does
    // not take a place in this list, as it is a child of the block.
    const TestElement& block = *elements[8];
    ASSERT_EQ(block.kind, TestElement::Block);
    ASSERT_EQ(block.children.size(), 2u) << "the line and the visible attribute";
    ExpectSamePoints(FromPolyline(block.children[0]->points), WktPoints(gdal["109"].geometry), "insert");
    EXPECT_EQ(block.children[1]->text, CString(L"Gate"));
}

TEST(DxfGdal, GdalReadsDrawingsWrittenHere)
{
    REQUIRE_GDAL();
    {
        // The scope ends the writing: out has no explicit close, and ogrinfo has to find the
        // finished file.
        CDxfFile out;
        ASSERT_TRUE(out.Open(CString(L"\\ours.dxf"), DXF_FILE_WRITE, false));
        out.SetExtents(-10, 30, -10, 30);
        out.WriteHeader();
        out.WriteBeginLayerSection();
        out.WriteDefaultLayer();
        // The layer colours 1 (red) and 3 (green) are what entities without a colour of their own
        // show, such as the line on Roads, which GDAL has to report as "#ff0000".
        CDxfLayer roads(CString(L"Roads"), 1);
        CDxfLayer trees(CString(L"Trees"), 3);
        out.WriteLayer(&roads);
        out.WriteLayer(&trees);
        out.WriteEndLayerSection();
        out.WriteBeginBlocksSection();
        CDxfBlock block(CPoint2D(0, 0), CString(L"TREE"), CString(L""), ATTRIB_FOLLOW_NO);
        out.WriteBeginBlock(&block);
        CDxfLine trunk(0, 0, 0, 2);
        out.WriteBlockEntity(&trunk);
        out.WriteEndBlock();
        out.WriteEndBlocksSection();
        out.WriteBeginEntities();
        CDxfLine line(0, 0, 10, 5);
        line.SetLayer(&roads);
        out.WriteEntity(&line);
        CDxfCircle circle(CPoint2D(5, 5), 2);
        circle.SetLayer(&trees);
        // An own colour wins over the layer's: the circle lies on the green layer Trees but has to
        // come out blue, "#0000ff".
        circle.SetColor(5);
        out.WriteEntity(&circle);
        CDxfPoint point(7, 8);
        out.WriteEntity(&point);
        CDxfText text(CPoint2D(1, 2), CString(L"North gate"), 1.5);
        text.SetLayer(&roads);
        out.WriteEntity(&text);
        // The first point is repeated at the end, which closes the ring. GDAL has to give back the
        // same four points, without dropping or doubling the closing one.
        CPolyline ring;
        ring.AddPoint(0, 0);
        ring.AddPoint(4, 0);
        ring.AddPoint(4, 3);
        ring.AddPoint(0, 0);
        CDxfPolyline polyline(ring);
        out.WriteEntity(&polyline);
        // With false no attributes are announced, so WriteEndInsert is not needed here, unlike
        // after an INSERT that has them.
        CDxfInsert insert(CPoint2D(20, 20), CString(L"TREE"), false);
        insert.SetLayer(&trees);
        insert.m_dXScale = 2;
        insert.m_dYScale = 2;
        insert.m_dRotation = 90;
        out.WriteInsertEntity(&insert);
        out.WriteEndEntities();
        // The results of the single writers are not checked in this test; what GDAL reads back
        // stands for them.
        EXPECT_TRUE(out.WriteEndFile());
    }
    // Kept as a list and not put into a map by handle: the features are compared by index, in the
    // order in which the entities were written. The block's own line is not among the six, only
    // its insertion is.
    const std::vector<OgrFeature> features = OgrInfo(HostPath("ours.dxf"));
    ASSERT_EQ(features.size(), 6u);
    EXPECT_EQ(features[0].layer, "Roads");
    EXPECT_EQ(StyleColor(features[0].style), "#ff0000");
    ExpectSamePoints({{0, 0}, {10, 5}}, WktPoints(features[0].geometry), "line");
    EXPECT_EQ(features[1].layer, "Trees");
    EXPECT_EQ(StyleColor(features[1].style), "#0000ff");
    for (const auto& p : WktPoints(features[1].geometry))
        EXPECT_NEAR(std::hypot(p.first - 5, p.second - 5), 2, 1e-9);
    ExpectSamePoints({{7, 8}}, WktPoints(features[2].geometry), "point");
    EXPECT_EQ(features[3].text, "North gate");
    ExpectSamePoints({{0, 0}, {4, 0}, {4, 3}, {0, 0}}, WktPoints(features[4].geometry), "polyline");
    // The INSERT keeps its scale and rotation: the trunk runs from (20, 20) to (16, 20).
    ExpectSamePoints({{20, 20}, {16, 20}}, WktPoints(features[5].geometry), "insert");
}

// The file-filter exports over GDAL's drawings: one element per entity GDAL reads (but the area
// fill), of the kind the entity makes, in GDAL's colour, at GDAL's coordinates.
TEST(DxfGdal, FileFilterElementsOfGdalDrawingsAgreeWithGdal)
{
    REQUIRE_GDAL();
    MakeGdalDrawings();
    for (const std::string name : {"gdal_r12.dxf", "gdal_r2000.dxf"})
    {
        // Adds the file's name to every failure message of this round, since both drawings go
        // through the same checks.
        SCOPED_TRACE(name);
        std::vector<OgrFeature> gdal;
        for (const OgrFeature& f : OgrInfo(HostPath(name)))
            if (f.geometry.rfind("POLYGON", 0) != 0) // the HATCH, which is not read here
                gdal.push_back(f);
        const auto elements = ReadThroughFileFilter(name);
        // Elements and features are matched by index below, so the counts have to agree first.
        ASSERT_EQ(elements.size(), gdal.size());
        // The eight rows of kSourceCsv less the polygon. The fixed number keeps the test from
        // passing when both sides are empty.
        ASSERT_EQ(gdal.size(), 7u);
        for (size_t i = 0; i < gdal.size(); ++i)
        {
            const OgrFeature& f = gdal[i];
            const CCADElement& e = *elements[i];
            SCOPED_TRACE(f.handle);
            EXPECT_EQ(ColorText(e.GetFgColor()), StyleColor(f.style)) << f.style;
            const Points g = WktPoints(f.geometry);
            // The text is tested first because a label's geometry is also a POINT; in the other
            // order it would be taken for a point element.
            if (!f.text.empty())
            {
                ASSERT_EQ(e.GetType(), CAD_TEXTEXT);
                const auto& t = static_cast<const CCADTextExt&>(e);
                EXPECT_EQ(Narrow(t.m_strText), f.text);
                ExpectSamePoints({{t.m_Position.x, t.m_Position.y}}, g, "text");
                // The height, angle and alignment are those of the one label in kSourceCsv, whose
                // style has s:2.5g and a:30.
                EXPECT_EQ(t.m_dHeight, 2.5);
                EXPECT_EQ(t.m_dAngle, 30);
                EXPECT_EQ(t.m_nAlign, 0u);
            }
            else if (f.geometry.rfind("POINT", 0) == 0)
            {
                ASSERT_EQ(e.GetType(), CAD_POINT);
                ExpectSamePoints(ElementPoints(e), g, "point");
            }
            else
            {
                ASSERT_EQ(e.GetType(), CAD_POLYLINE);
                ExpectSamePoints(ElementPoints(e), g, "line");
            }
        }
    }
}

// The hand-made drawing through the exports: curves as polylines, the SOLID as a closed area
// filled in its colour, texts, and the INSERT as a block of its placed line and attribute text.
TEST(DxfGdal, FileFilterElementsOfTheHandMadeDrawingAgreeWithGdal)
{
    REQUIRE_GDAL();
    const std::string fixture = std::string(ORVA_TEST_DATA) + "/handmade.dxf";
    // The library reads this copy by its device path, while ogrinfo reads the fixture itself.
    std::ofstream(HostPath("handmade.dxf"), std::ios::binary) << ReadHostFile(fixture);
    std::map<std::string, OgrFeature> gdal = ByHandle(fixture);
    const auto elements = ReadThroughFileFilter("handmade.dxf");

    struct Expected
    {
        const char* handle;
        int type;
    };
    // Lists the elements in the order of the file, one for each entity. The curves, the SOLID
    // (106) and the LINE (10C) all become polylines. Handle 10A is missing because it belongs to
    // the attribute, which is delivered inside block 109.
    const Expected expected[] = {{"101", CAD_CIRCLE},   {"102", CAD_POLYLINE}, {"103", CAD_POLYLINE},
                                 {"104", CAD_POLYLINE}, {"105", CAD_POLYLINE}, {"106", CAD_POLYLINE},
                                 {"107", CAD_TEXTEXT},  {"108", CAD_TEXTEXT},  {"109", CAD_BLOCK},
                                 {"10C", CAD_POLYLINE}};
    ASSERT_EQ(elements.size(), std::size(expected));
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const CCADElement& e = *elements[i];
        const OgrFeature& f = gdal[expected[i].handle];
        SCOPED_TRACE(expected[i].handle);
        // Has to hold before the casts in the switch below, which depend on the type.
        ASSERT_EQ(e.GetType(), expected[i].type);
        const Points g = WktPoints(f.geometry);
        // A block has no single colour to compare; its line and its text are checked one by one
        // further down.
        if (e.GetType() != CAD_BLOCK)
        {
            EXPECT_EQ(ColorText(e.GetFgColor()), StyleColor(f.style)) << f.style;
        }
        switch (e.GetType())
        {
        case CAD_CIRCLE:
        {
            const auto& c = static_cast<const CCADCircle&>(e);
            EXPECT_EQ(ColorText(c.GetBgColor()), "#0000ff") << "a colour by layer also fills";
            for (const auto& p : g)
                EXPECT_NEAR(std::hypot(p.first - c.m_Center.x, p.second - c.m_Center.y), c.m_dRadius, 1e-9);
            break;
        }
        case CAD_POLYLINE:
            // The handle decides how a polyline is compared, since its type no longer tells where
            // it came from. The SOLID and the LINE have exact corners and are compared point by
            // point; the rest are sampled curves, for which only the course of the line can agree.
            if (std::string(expected[i].handle) == "106")
            {
                ExpectSamePoints(ElementPoints(e), g, "solid");
                // The area is filled in the same colour as its outline.
                EXPECT_EQ(e.GetBgColor(), e.GetFgColor());
            }
            else if (std::string(expected[i].handle) == "10C")
            {
                ExpectSamePoints(ElementPoints(e), g, "line");
            }
            else
            {
                ExpectSameCurve(ElementPoints(e), g, 1e-2, "curve");
            }
            break;
        case CAD_TEXTEXT:
        {
            const auto& t = static_cast<const CCADTextExt&>(e);
            EXPECT_EQ(Narrow(t.m_strText), f.text);
            ExpectSamePoints({{t.m_Position.x, t.m_Position.y}}, g, "text");
            // GDAL's label style gives the size (",s:") and the angle (",a:", absent for 0).
            auto styleValue = [&](const char* key)
            {
                const size_t at = f.style.find(key);
                return at == std::string::npos ? 0.0 : std::strtod(f.style.c_str() + at + 3, nullptr);
            };
            EXPECT_EQ(t.m_dHeight, styleValue(",s:")) << f.style;
            EXPECT_EQ(t.m_dAngle, styleValue(",a:")) << f.style;
            break;
        }
        case CAD_BLOCK:
        {
            const auto& block = static_cast<const CCADBlock&>(e);
            // An ASSERT, since the objects 0 and 1 are fetched below; the line comes first and the
            // attribute's text after it.
            ASSERT_EQ(block.GetObjectCount(), 2) << "the block's line and the visible attribute";
            const CCADElement* line = block.GetObject(0);
            ASSERT_EQ(line->GetType(), CAD_POLYLINE);
            ExpectSamePoints(ElementPoints(*line), g, "placed line");
            EXPECT_EQ(ColorText(line->GetFgColor()), StyleColor(f.style));
            const CCADElement* attrib = block.GetObject(1);
            ASSERT_EQ(attrib->GetType(), CAD_TEXTEXT);
            const auto& t = static_cast<const CCADTextExt&>(*attrib);
            // GDAL lists the attribute as a feature of its own, so its text, place and colour are
            // compared with that one and not with the INSERT's.
            const OgrFeature& fa = gdal["10A"];
            EXPECT_EQ(Narrow(t.m_strText), fa.text);
            ExpectSamePoints({{t.m_Position.x, t.m_Position.y}}, WktPoints(fa.geometry), "attribute");
            EXPECT_EQ(t.m_dHeight, 0.5);
            EXPECT_EQ(ColorText(t.GetFgColor()), StyleColor(fa.style));
            break;
        }
        }
    }
}

// GDAL's blocks through the exports: each INSERT a block element whose line and point lie where
// GDAL places them.
TEST(DxfGdal, FileFilterPlacesGdalBlocksAsGdalDoes)
{
    REQUIRE_GDAL();
    MakeGdalBlocksDrawing();
    // Kept in file order, not indexed by handle, so that feature i belongs to element i.
    std::vector<OgrFeature> gdal = OgrInfo(HostPath("gdal_blocks.dxf"));
    const auto elements = ReadThroughFileFilter("gdal_blocks.dxf");
    ASSERT_EQ(elements.size(), 2u);
    ASSERT_EQ(gdal.size(), 2u);
    for (size_t i = 0; i < elements.size(); ++i)
    {
        ASSERT_EQ(elements[i]->GetType(), CAD_BLOCK);
        const auto& block = static_cast<const CCADBlock&>(*elements[i]);
        ASSERT_EQ(block.GetObjectCount(), 2);
        EXPECT_EQ(block.GetObject(0)->GetType(), CAD_POLYLINE);
        EXPECT_EQ(block.GetObject(1)->GetType(), CAD_POINT);
        // The points of a block are those of its objects in turn: three of the line and one of the
        // point, which is also the order in GDAL's geometry.
        ExpectSamePoints(ElementPoints(block), WktPoints(gdal[i].geometry), gdal[i].handle);
    }
}
