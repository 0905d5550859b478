// Exports of a logged project read back by GDAL (ogrinfo), feature by feature, and positions
// compared with PROJ's cs2cs.
#include "ExportTestUtil.h"
#include "SurveyProject.h"

#include "export/CFileExportDlg.h"
#include "export/CFormatExporters.h"
#include "geodetic/Geodetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <map>
#include <set>

using namespace exptest;

namespace
{
#define NEED_TOOL(tool)                                                                                      \
    if (!HaveTool(tool))                                                                                     \
    GTEST_SKIP() << tool " is not installed: the read-back through GDAL is not checked"

class GdalExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell.projectPath = survey.project.path;
        shell.doc = &survey.project.doc;
        shell.coordFormat = 1;
        shell.distanceUnit = 0;
        UseUtmZone(33, false);
        folder = L"\\out_" + CString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L"\\";
        fs::remove_all(Host(folder));
        fs::create_directories(Host(folder));
        selection = survey.project.SelectAll();
    }
    void Configure(CExporter& e, bool oneFile = false)
    {
        e.SetFolder(folder);
        e.SetFileName(L"all");
        e.SetSelection(selection.data(), static_cast<int>(survey.project.doc.m_Features.size()),
                       static_cast<int>(survey.project.doc.m_Features.size()), survey.project.LastId());
        e.SetFileOptions(false, true);
        (void)oneFile;
    }
    // Grid position of a logged point as cs2cs gives it.
    void Expect(double latDeg, double lonDeg, double x, double y)
    {
        double e = 0, n = 0;
        ASSERT_TRUE(Cs2csUtm(33, false, latDeg, lonDeg, e, n));
        EXPECT_NEAR(x, e, 0.001);
        EXPECT_NEAR(y, n, 0.001);
    }
    CTestShell shell;
    CSurvey survey;
    CString folder;
    std::vector<BYTE> selection;
};

TEST_F(GdalExport, ShapefilesHoldEveryFeatureVertexAndAttribute)
{
    NEED_TOOL("ogrinfo");
    NEED_TOOL("cs2cs");
    CShpExporter shp(shell);
    Configure(shp);
    shp.SetOptions(true, true, true, true, true, true, true, false, true);
    ASSERT_TRUE(shp.Export());
    // One file set per name, attribute layout and kind: Tree points (2 features), the Road line,
    // the Road point, the Stand area, the two Tree!/Tree? lines.
    std::set<std::string> names;
    for (const CString& f : shp.m_Files)
        names.insert(Host(f).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"survey_Tree000.SHP", "survey_Tree001.SHP", "survey_Road000.SHP",
                                            "survey_Road001.SHP", "survey_Stand000.SHP",
                                            "survey_Tree!000.SHP", "survey_Tree_000.SHP"}));
    EXPECT_EQ(shp.GetFileCount(), 7);

    // Tree points with every attribute kind, non-ASCII text, commas and quotes, long names.
    // The table is 8-bit text in the device's code page.
    auto trees = OgrInfo(Host(folder + L"survey_Tree000.SHP"), "-oo ENCODING=CP1252");
    ASSERT_EQ(trees.size(), 1u);
    // PointZ carries a measure, which GDAL reports.
    EXPECT_EQ(trees[0].geometry, "3D Measured Point");
    ASSERT_EQ(trees[0].features.size(), 2u);
    std::set<std::string> fieldNames;
    for (const auto& [name, type] : trees[0].fieldDefs)
        EXPECT_TRUE(fieldNames.insert(name).second) << "duplicate field " << name;
    EXPECT_TRUE(fieldNames.count("LONGATTRIB") && fieldNames.count("LONGATTR_1"));
    EXPECT_TRUE(fieldNames.count("SOURCE_CTR"));
    const OgrFeature& t1 = trees[0].features[0];
    EXPECT_EQ(t1.fields.at("SPECIES"), "Oak, \"old\"");
    EXPECT_EQ(t1.fields.at("HEIGHT"), "12.35");
    EXPECT_EQ(t1.fields.at("CONDITION"), "Good/Fair");
    EXPECT_EQ(t1.fields.at("NOTE"), "Bäume am Weg");
    EXPECT_EQ(t1.fields.at("LONGATTRIB"), "first");
    EXPECT_EQ(t1.fields.at("LONGATTR_1"), "second");
    EXPECT_EQ(t1.fields.at("POINTNAME"), "T1");
    EXPECT_EQ(t1.fields.at("FEATNUM"), "1");
    // The whole status word (wider than the two characters it once was cut to).
    EXPECT_EQ(t1.fields.at("SOURCE_CTR"), std::to_string(survey.tree1->m_nStatus));
    EXPECT_GT(survey.tree1->m_nStatus, 99u);
    EXPECT_EQ(t1.fields.at("STATUS"), "2");
    const auto c1 = t1.Coordinates();
    ASSERT_EQ(c1.size(), 4u);
    Expect(45.5, 15.2, c1[0], c1[1]);
    EXPECT_NEAR(c1[2], 120.5, 1e-9);
    EXPECT_EQ(c1[3], 0.0);
    double e = 0, n = 0;
    ASSERT_TRUE(Cs2csUtm(33, false, 45.5, 15.2, e, n));
    EXPECT_NEAR(std::stod(t1.fields.at("NORTHING")), n, 0.001);
    EXPECT_NEAR(std::stod(t1.fields.at("EASTING")), e, 0.001);
    EXPECT_NEAR(std::stod(t1.fields.at("LATITUDE")), 45.3, 1e-9);   // packed 45 30 00
    EXPECT_NEAR(std::stod(t1.fields.at("LONGITUDE")), 15.12, 1e-9); // packed 15 12 00

    // The Road line with heights, and the Road point in its own file.
    auto road = OgrInfo(Host(folder + L"survey_Road000.SHP"));
    ASSERT_EQ(road.size(), 1u);
    EXPECT_EQ(road[0].geometry, "3D Measured Line String");
    ASSERT_EQ(road[0].features.size(), 1u);
    const auto rc = road[0].features[0].Coordinates();
    ASSERT_EQ(rc.size(), 12u); // x y z m per vertex
    for (size_t i = 0; i < 3; ++i)
    {
        Expect(kRoad[i][0], kRoad[i][1], rc[4 * i], rc[4 * i + 1]);
        EXPECT_NEAR(rc[4 * i + 2], kRoad[i][2], 1e-9);
    }
    EXPECT_EQ(road[0].features[0].fields.at("POINTSTART"), "R1");
    EXPECT_EQ(road[0].features[0].fields.at("POINTEND"), "R3");
    auto roadPoint = OgrInfo(Host(folder + L"survey_Road001.SHP"));
    ASSERT_EQ(roadPoint.size(), 1u);
    EXPECT_EQ(roadPoint[0].geometry, "3D Measured Point");

    // The Stand area, logged counter-clockwise, is a closed clockwise ring.
    auto stand = OgrInfo(Host(folder + L"survey_Stand000.SHP"));
    ASSERT_EQ(stand.size(), 1u);
    EXPECT_EQ(stand[0].geometry, "3D Measured Polygon");
    const auto sc = stand[0].features[0].Coordinates();
    ASSERT_EQ(sc.size(), 20u); // 4 corners and the closing point, x y z m each
    double area2 = 0;
    for (size_t i = 0; i + 1 < 5; ++i)
        area2 += sc[4 * i] * sc[4 * (i + 1) + 1] - sc[4 * (i + 1)] * sc[4 * i + 1];
    EXPECT_LT(area2, 0.0) << "ring runs counter-clockwise";
    EXPECT_EQ(sc[0], sc[16]);
    EXPECT_EQ(sc[1], sc[17]);
    EXPECT_EQ(sc[2], sc[18]); // the closing point has its height too
    // Written in reverse: the first vertex is the last logged corner.
    Expect(kStand[3][0], kStand[3][1], sc[0], sc[1]);
    EXPECT_NEAR(sc[2], kStand[3][2], 1e-9);
    Expect(kStand[0][0], kStand[0][1], sc[12], sc[13]);
}

// The features of the DXF entities layer that GDAL reads (blocks not inlined).
struct DxfRead
{
    std::vector<OgrFeature> inserts, polylines;
    std::set<std::string> blocks;
};

DxfRead ReadDxfWithGdal(const fs::path& file)
{
    DxfRead r;
    for (const OgrLayer& layer : OgrInfo(file, "--config DXF_INLINE_BLOCKS FALSE"))
        for (const OgrFeature& f : layer.features)
        {
            if (layer.name == "blocks" && f.fields.count("Block") && !f.fields.count("AttributeTag"))
                r.blocks.insert(f.fields.at("Block"));
            if (layer.name != "entities")
                continue;
            if (f.fields.count("BlockName"))
                r.inserts.push_back(f);
            else if (f.wkt.rfind("LINESTRING", 0) == 0)
                r.polylines.push_back(f);
        }
    return r;
}

TEST_F(GdalExport, DxfHoldsLayersBlocksInsertsAttributesAndPolylines)
{
    NEED_TOOL("ogrinfo");
    NEED_TOOL("cs2cs");
    CDxfExporter dxf(shell);
    Configure(dxf);
    dxf.SetOptions(true, true, false, false, 1.0);
    ASSERT_TRUE(dxf.ExportToOneFile());
    ASSERT_EQ(dxf.m_Files.size(), 1u);
    const fs::path file = Host(folder + L"all.dxf");
    const DxfRead r = ReadDxfWithGdal(file);
    // One block per layout; "Tree!" and "Tree?" both clean to TREE_ and stay apart, and the
    // second Tree layout is TREE_1.
    EXPECT_EQ(r.blocks, (std::set<std::string>{"TREE", "ROAD", "STAND", "TREE_1", "TREE_", "TREE__1"}));
    // Every logged point is an insertion of its layout's block with the attribute values.
    ASSERT_EQ(r.inserts.size(), 15u);
    const OgrFeature& t1 = r.inserts[0];
    EXPECT_EQ(t1.fields.at("BlockName"), "TREE");
    const std::string attributes = t1.fields.at("BlockAttributes");
    for (const char* part : {"(7:SPECIES Oak, \"old\",HEIGHT 12.35,CONDITION Good/Fair,VISITED ",
                             ",NOTE Bäume am Weg,LONGATTRIBUTEONE first,LONGATTRIBUTETWO second)"})
        EXPECT_NE(attributes.find(part), std::string::npos) << attributes;
    auto c = t1.Coordinates();
    ASSERT_EQ(c.size(), 3u);
    Expect(kTree1[0], kTree1[1], c[0], c[1]);
    EXPECT_NEAR(c[2], kTree1[2], 1e-7);
    std::map<std::string, int> perBlock;
    for (const OgrFeature& f : r.inserts)
        ++perBlock[f.fields.at("BlockName")];
    EXPECT_EQ(perBlock,
              (std::map<std::string, int>{
                  {"TREE", 2}, {"ROAD", 4}, {"STAND", 4}, {"TREE_1", 1}, {"TREE_", 2}, {"TREE__1", 2}}));
    // Lines and areas are polylines; the ended area repeats its first vertex.
    ASSERT_EQ(r.polylines.size(), 4u);
    const auto road = r.polylines[0].Coordinates();
    ASSERT_EQ(road.size(), 9u);
    for (size_t i = 0; i < 3; ++i)
        Expect(kRoad[i][0], kRoad[i][1], road[3 * i], road[3 * i + 1]);
    const auto stand = r.polylines[1].Coordinates();
    ASSERT_EQ(stand.size(), 15u);
    Expect(kStand[0][0], kStand[0][1], stand[0], stand[1]);
    EXPECT_EQ(stand[0], stand[12]);
    EXPECT_EQ(r.polylines[1].fields.at("Layer"), "STAND");
}

TEST_F(GdalExport, DxfInKilometresIsWrittenWithTheUnitInItsComment)
{
    // The description names every unit, so a kilometre export no longer fails.
    shell.distanceUnit = 4;
    CDxfExporter dxf(shell);
    Configure(dxf);
    ASSERT_TRUE(dxf.ExportToOneFile());
    const std::string text = ReadText(Host(folder + L"all.dxf"));
    EXPECT_EQ(
        text.rfind("999\r\nORVA Varira Version 1.2.3, by Brackenholt. Projection: Not Available, Coord: "
                   "Northing-Easting, Distance: Kilometers\r\n0\r\nSECTION\r\n",
                   0),
        0u);
    if (HaveTool("ogrinfo"))
    {
        const DxfRead r = ReadDxfWithGdal(Host(folder + L"all.dxf"));
        ASSERT_FALSE(r.inserts.empty());
        double e = 0, n = 0;
        ASSERT_TRUE(Cs2csUtm(33, false, kTree1[0], kTree1[1], e, n));
        const auto c = r.inserts[0].Coordinates();
        EXPECT_NEAR(c[0], e / 1000.0, 1e-6);
        EXPECT_NEAR(c[1], n / 1000.0, 1e-6);
    }
}

TEST_F(GdalExport, DelimitedTextThroughTheCsvDriverKeepsQuotedValues)
{
    NEED_TOOL("ogrinfo");
    CTxtExporter txt(shell);
    Configure(txt);
    txt.SetOptions(true, true, true, true, false, true, true, false, L",");
    ASSERT_TRUE(txt.Export());
    const fs::path file = Host(folder + L"survey_Tree000.txt");
    auto layers = OgrInfo("CSV:" + file.string(), "-oo HEADERS=YES -oo SEPARATOR=COMMA");
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].features.size(), 2u);
    const auto& f = layers[0].features[0].fields;
    EXPECT_EQ(f.at("FeatureName"), "Tree");
    EXPECT_EQ(f.at("FeatureNumber"), "1");
    EXPECT_EQ(f.at("PointName"), "T1");
    EXPECT_EQ(f.at("Species"), "Oak, \"old\"");
    EXPECT_EQ(f.at("Height"), "12.35");
    EXPECT_EQ(f.at("Condition"), "Good/Fair");
    EXPECT_EQ(f.at("Note"), "B\xE4ume am Weg"); // 8-bit text in the device's code page
    double e = 0, n = 0;
    ASSERT_TRUE(Cs2csUtm(33, false, kTree1[0], kTree1[1], e, n));
    EXPECT_NEAR(std::stod(f.at("Y (m)")), n, 0.001);
    EXPECT_NEAR(std::stod(f.at("X (m)")), e, 0.001);
    EXPECT_EQ(f.at("Height (m)"), "120.500");
    EXPECT_EQ(layers[0].features[1].fields.at("Species"), "Birch");
}
} // namespace

namespace
{
// A project of its own, exported from the fixture's folder.
struct COwnProject
{
    explicit COwnProject(const wchar_t* name) : project(name) {}
    void Use(CTestShell& shell, std::vector<BYTE>& selection, CExporter& e, const CString& folder)
    {
        shell.projectPath = project.path;
        shell.doc = &project.doc;
        selection = project.SelectAll();
        e.SetFolder(folder);
        e.SetFileName(L"all");
        e.SetSelection(selection.data(), 0, 0, project.LastId());
        e.SetFileOptions(false, true);
    }
    CTestProject project;
};

std::string FieldType(const OgrLayer& layer, const std::string& name)
{
    for (const auto& [n, type] : layer.fieldDefs)
        if (n == name)
            return type;
    return std::string();
}
} // namespace

// Feature names that clean to one file name get files of their own, and numbers wider than their
// field's usual width are widened, never cut.
TEST_F(GdalExport, CollidingNamesGetOwnFilesAndWideNumbersStayWhole)
{
    NEED_TOOL("ogrinfo");
    COwnProject own(L"odd");
    CUdfFeatureRecord* big = own.project.Log(L"Tree?", 1, {{45.5, 15.2, 10.0}},
                                             {NumberValue(L"Volume", 123456789012.345, 3)}, false, {L"P1"});
    big->m_Points.GetHead()->m_nPointId = CPointId(1234567);
    CUdfFeatureRecord* small = own.project.Log(L"Tree*", 1, {{45.501, 15.201, 11.0}},
                                               {NumberValue(L"Volume", 7.5, 3)}, false, {L"P2"});
    small->m_Points.GetHead()->m_nPointId = CPointId(12);
    // "tree?" differs in case only: on the device it would be the same file as "Tree?".
    own.project.Log(L"tree?", 1, {{45.502, 15.202, 12.0}}, {NumberValue(L"Volume", 1.0, 3)}, false, {L"P3"});
    CShpExporter shp(shell);
    own.Use(shell, selection, shp, folder);
    shp.SetOptions(false, true, true, true, false, false, false, false, false);
    ASSERT_TRUE(shp.Export());
    std::vector<std::string> names;
    for (const CString& f : shp.m_Files)
        names.push_back(Host(f).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"odd_Tree_000.SHP", "odd_Tree_001.SHP", "odd_tree_002.SHP"}));
    EXPECT_EQ(shp.GetFileCount(), 3);
    // The table's date of last update has its full year.
    const std::string year = exptest::Run("date +%Y");
    ASSERT_GE(year.size(), 4u);
    EXPECT_NE(exptest::Run("ogrinfo -so -al '" + Host(folder + L"odd_Tree_000.SHP").string() + "'")
                  .find("DBF_DATE_LAST_UPDATE=" + year.substr(0, 4)),
              std::string::npos);

    const struct
    {
        const wchar_t* file;
        const char* volume;
        const char* volumeType;
        const char* pointNum;
        const char* pointNumType;
    } cases[] = {
        {L"odd_Tree_000.SHP", "123456789012.345", "Real (16.3)", "1234567", "Integer (7.0)"},
        {L"odd_Tree_001.SHP", "7.500", "Real (14.3)", "12", "Integer (6.0)"},
        {L"odd_tree_002.SHP", "1.000", "Real (14.3)", nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Host(folder + c.file).filename().string());
        const auto layers = OgrInfo(Host(folder + c.file));
        ASSERT_EQ(layers.size(), 1u);
        ASSERT_EQ(layers[0].features.size(), 1u);
        EXPECT_EQ(layers[0].features[0].fields.at("VOLUME"), c.volume);
        EXPECT_EQ(FieldType(layers[0], "VOLUME"), c.volumeType);
        if (c.pointNum)
        {
            EXPECT_EQ(layers[0].features[0].fields.at("POINTNUM"), c.pointNum);
            EXPECT_EQ(FieldType(layers[0], "POINTNUM"), c.pointNumType);
        }
    }
}

// A line break in a point name or an attribute value must not end the DXF value line: GDAL reads
// every insertion with its attributes.
TEST_F(GdalExport, DxfTextsWithLineBreaksKeepTheDrawingReadable)
{
    NEED_TOOL("ogrinfo");
    COwnProject own(L"breaks");
    own.project.Log(L"Post", 1, {{45.5, 15.2, 10.0}}, {TextValue(L"Note", L"line one\r\nline two\nend")},
                    false, {L"P\n1"});
    own.project.Log(L"Post", 1, {{45.501, 15.201, 11.0}}, {TextValue(L"Note", L"plain")}, false, {L"P2"});
    CDxfExporter dxf(shell);
    own.Use(shell, selection, dxf, folder);
    dxf.SetOptions(true, true, true, false, 1.0);
    ASSERT_TRUE(dxf.ExportToOneFile());
    const DxfRead r = ReadDxfWithGdal(Host(folder + L"all.dxf"));
    ASSERT_EQ(r.inserts.size(), 2u);
    EXPECT_NE(r.inserts[0].fields.at("BlockAttributes").find("NOTE line one line two end"), std::string::npos)
        << r.inserts[0].fields.at("BlockAttributes");
    EXPECT_NE(r.inserts[1].fields.at("BlockAttributes").find("NOTE plain"), std::string::npos);
    // The annotation of the point name is one text.
    std::set<std::string> texts;
    for (const OgrLayer& layer : OgrInfo(Host(folder + L"all.dxf")))
        for (const OgrFeature& f : layer.features)
            if (f.fields.count("Text"))
                texts.insert(f.fields.at("Text"));
    EXPECT_TRUE(texts.count("P 1")) << "point name annotation";
    EXPECT_TRUE(texts.count("line one line two end"));
}

// A number attribute holds what was typed even where the attribute shows fewer decimals: 1.75 in
// an attribute of no decimals leaves as 1.75 in the shapefile's table, the DXF's attribute and the
// text's column (read back by GDAL), and the table's field holds the decimals its values need.
TEST_F(GdalExport, NumbersLeaveAsStoredWhateverTheAttributesDecimals)
{
    NEED_TOOL("ogrinfo");
    COwnProject own(L"depths");
    own.project.Log(L"Post", 1, {{45.5, 15.2, 10.0}}, {NumberValue(L"Depth", 1.75, 0)}, false, {L"P1"});
    own.project.Log(L"Post", 1, {{45.501, 15.201, 11.0}}, {NumberValue(L"Depth", 2.0, 0)}, false, {L"P2"});

    CShpExporter shp(shell);
    own.Use(shell, selection, shp, folder);
    ASSERT_TRUE(shp.Export());
    const auto layers = OgrInfo(Host(folder + L"depths_Post000.SHP"));
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(layers[0].features.size(), 2u);
    EXPECT_EQ(FieldType(layers[0], "DEPTH"), "Real (14.2)");
    EXPECT_EQ(std::stod(layers[0].features[0].fields.at("DEPTH")), 1.75);
    EXPECT_EQ(std::stod(layers[0].features[1].fields.at("DEPTH")), 2.0);

    CTxtExporter txt(shell);
    own.Use(shell, selection, txt, folder);
    txt.SetOptions(true, false, false, false, false, true, true, false, L",");
    ASSERT_TRUE(txt.Export());
    const auto csv = OgrInfo("CSV:" + Host(folder + L"depths_Post000.txt").string(),
                             "-oo HEADERS=YES -oo SEPARATOR=COMMA");
    ASSERT_EQ(csv.size(), 1u);
    ASSERT_EQ(csv[0].features.size(), 2u);
    EXPECT_EQ(csv[0].features[0].fields.at("Depth"), "1.75");
    EXPECT_EQ(csv[0].features[1].fields.at("Depth"), "2");

    // Latitude and longitude: the attribute's label stands at its point, not degrees south of it.
    shell.coordFormat = 0;
    CDxfExporter dxf(shell);
    own.Use(shell, selection, dxf, folder);
    dxf.SetOptions(true, true, false, false, 1.0);
    ASSERT_TRUE(dxf.ExportToOneFile());
    int labels = 0;
    for (const OgrLayer& layer : OgrInfo(Host(folder + L"all.dxf")))
        for (const OgrFeature& f : layer.features)
            if (f.fields.count("Text") && f.fields.at("Text") == "1.75")
            {
                ++labels;
                const auto c = f.Coordinates();
                ASSERT_GE(c.size(), 2u);
                EXPECT_NEAR(c[0], 15.2, 1e-3);
                EXPECT_NEAR(c[1], 45.5, 1e-3);
            }
    EXPECT_EQ(labels, 1);
}

// A UTM zone in feet is written in feet: GDAL reads the projection file as the zone's transverse
// Mercator (central meridian 15, scale 0.9996, false easting 500 km) with the foot as its unit.
TEST_F(GdalExport, ProjectionFilesInFeetAreTheZoneInFeet)
{
    NEED_TOOL("gdalsrsinfo");
    fs::create_directories(Host(L"\\data\\feet"));
    const struct
    {
        int unit;
        const char* proj4;
    } cases[] = {
        {1, "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84 +units=us-ft +no_defs"},
        {2, "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +datum=WGS84 +units=ft +no_defs"},
        {0, "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.proj4);
        CExportSettings s = shell.GetSettings();
        s.nUnits = c.unit;
        EXPECT_EQ(WriteProjectionFiles({L"\\data\\feet\\a.shp"}, s, false, 0), 1);
        std::string proj4 =
            exptest::Run("gdalsrsinfo -o proj4 '" + Host(L"\\data\\feet\\a.PRJ").string() + "'");
        proj4.erase(0, proj4.find_first_not_of(" \n"));
        proj4.erase(proj4.find_last_not_of(" \n") + 1);
        EXPECT_EQ(proj4, c.proj4);
    }
}

namespace
{
// The "+key=value" terms of a PROJ.4 string, without +units, +to_meter and +no_defs.
std::map<std::string, std::string> ExportProjTerms(const std::string& proj4, std::string& units)
{
    std::map<std::string, std::string> terms;
    std::istringstream in(proj4);
    for (std::string term; in >> term;)
    {
        if (term.empty() || term[0] != '+')
            continue;
        const size_t eq = term.find('=');
        const std::string key = term.substr(1, eq == std::string::npos ? std::string::npos : eq - 1);
        const std::string value = eq == std::string::npos ? std::string() : term.substr(eq + 1);
        if (key == "units" || key == "to_meter")
            units = key + "=" + value;
        else if (key != "no_defs" && key != "type")
            terms[key] = value;
    }
    // A UTM zone is its transverse Mercator.
    if (terms["proj"] == "utm" && terms.count("zone"))
    {
        const int zone = std::stoi(terms["zone"]);
        terms = {{"proj", "tmerc"},
                 {"lat_0", "0"},
                 {"lon_0", std::to_string(6 * zone - 183)},
                 {"k", "0.9996"},
                 {"x_0", "500000"},
                 {"y_0", terms.count("south") ? "10000000" : "0"},
                 {"datum", terms.count("datum") ? terms["datum"] : std::string()}};
    }
    if (terms.count("k_0"))
    {
        terms["k"] = terms["k_0"];
        terms.erase("k_0");
    }
    return terms;
}

std::string ExportTrimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(" \n"));
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}
} // namespace

// Every distance unit File Export offers, in a zone whose unit is the metre (UTM 33 on WGS 84)
// and in one whose unit is the US survey foot (State Plane 1927 Washington North, EPSG:32048):
// the projection file names the unit as PROJ reads it (gdalsrsinfo), and apart from the unit it
// is the zone's own definition as GDAL gives it for the EPSG code. In the UTM zone the exported
// shapefile's point lies where cs2cs puts it in the system the projection file describes.
TEST_F(GdalExport, ProjectionFilesNameEveryExportUnitInEveryZone)
{
    NEED_TOOL("gdalsrsinfo");
    NEED_TOOL("cs2cs");
    NEED_TOOL("ogrinfo");
    int washingtonNorth = -1;
    for (int i = 0; i < 200 && washingtonNorth < 0; ++i)
        if (GetStatePlaneZoneEpsg(0, i) == 32048)
            washingtonNorth = i;
    ASSERT_GE(washingtonNorth, 0);
    // The units by their index in the export settings, as PROJ names them.
    const struct
    {
        int unit;
        const char* proj;
        double metres;
    } units[] = {{0, "units=m", 1.0},
                 {1, "units=us-ft", 1200.0 / 3937.0},
                 {2, "units=ft", 0.3048},
                 {3, "units=ch", 20.1168},
                 {4, "units=km", 1000.0},
                 {5, "units=mi", 1609.344},
                 {6, "units=us-mi", 5280.0 * 1200.0 / 3937.0},
                 {7, "units=kmi", 1852.0}};
    const struct
    {
        const char* name;
        const char* epsg;
        bool statePlane;
    } zones[] = {{"UTM 33N metres", "EPSG:32633", false},
                 {"State Plane 1927 WA North US feet", "EPSG:32048", true}};
    fs::create_directories(Host(L"\\data\\units"));
    exptest::CTestProject inZone(L"inzone");
    inZone.Log(L"Tree", 1, {{48.0, -122.2, 50.0}});
    for (const auto& z : zones)
    {
        std::string zoneUnits;
        const auto zoneTerms =
            ExportProjTerms(exptest::Run(std::string("gdalsrsinfo -o proj4 ") + z.epsg), zoneUnits);
        ASSERT_FALSE(zoneTerms.empty()) << z.epsg;
        for (const auto& u : units)
        {
            SCOPED_TRACE(std::string(z.name) + " / " + u.proj);
            CExportSettings s = shell.GetSettings();
            s.nUnits = u.unit;
            if (z.statePlane)
            {
                s.nZoneMethod = 0;
                s.nZoneSysNAD = 1; // State Plane 1927
                s.nZoneHDatumNAD = 0;
                s.nZoneNAD = washingtonNorth;
            }
            const CString shpPath = L"\\data\\units\\a.shp";
            ASSERT_EQ(WriteProjectionFiles({shpPath}, s, false, 0), 1);
            const std::string prj = Host(L"\\data\\units\\a.PRJ").string();
            const std::string proj4 = ExportTrimmed(exptest::Run("gdalsrsinfo -o proj4 '" + prj + "'"));
            std::string prjUnits;
            const auto terms = ExportProjTerms(proj4, prjUnits);
            EXPECT_EQ(prjUnits, u.proj) << proj4;
            // The same system: every other term as GDAL gives it for the EPSG code (UTM also
            // written out as its transverse Mercator).
            EXPECT_EQ(terms.size(), zoneTerms.size()) << proj4;
            for (const auto& [key, value] : zoneTerms)
            {
                ASSERT_TRUE(terms.count(key)) << key << " missing in " << proj4;
                if (key == "proj" || key == "datum" || key == "ellps")
                    EXPECT_EQ(terms.at(key), value) << key;
                else
                    EXPECT_NEAR(std::stod(terms.at(key)), std::stod(value), 1e-6) << key << " in " << proj4;
            }
            // A shapefile exported in the unit, of a project logged inside the zone: the first
            // tree where cs2cs puts it (45.5 N 15.2 E in UTM 33, 48 N 122.2 W in Washington North)
            // from WGS 84 into the system the projection file describes, in its unit.
            if (z.statePlane)
            {
                exptest::UseStatePlane1927Zone(washingtonNorth);
                shell.rest.nZoneSysNAD = 1;
                shell.rest.nZoneHDatumNAD = 0;
                shell.rest.nZoneNAD = washingtonNorth;
                shell.doc = &inZone.doc;
                shell.projectPath = inZone.path;
            }
            shell.distanceUnit = u.unit;
            CShpExporter shp(shell);
            shp.SetFolder(folder);
            shp.SetFileName(L"all");
            std::vector<BYTE> chosen = z.statePlane ? inZone.SelectAll() : selection;
            const int count = static_cast<int>(z.statePlane ? inZone.doc.m_Features.size()
                                                            : survey.project.doc.m_Features.size());
            shp.SetSelection(chosen.data(), count, count, z.statePlane ? inZone.LastId() : survey.project.LastId());
            shp.SetFileOptions(false, true);
            shp.SetOptions(true, true, true, true, true, true, true, false, true);
            ASSERT_TRUE(shp.Export());
            auto trees = OgrInfo(Host(folder + (z.statePlane ? L"inzone_Tree000.SHP" : L"survey_Tree000.SHP")));
            ASSERT_EQ(trees.size(), 1u);
            ASSERT_FALSE(trees[0].features.empty());
            const auto c = trees[0].features[0].Coordinates();
            ASSERT_GE(c.size(), 2u);
            double x = 0, y = 0;
            const std::string out =
                z.statePlane
                    ? exptest::Run("echo '48 -122.2' | cs2cs -f %.10f EPSG:4326 \"$(cat '" + prj + "')\"")
                    : exptest::Run("echo '15.2 45.5' | cs2cs -f %.10f +proj=longlat +datum=WGS84 +to " + proj4);
            ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &x, &y), 2) << out;
            EXPECT_NEAR(c[0] * u.metres, x * u.metres, 0.001) << out;
            EXPECT_NEAR(c[1] * u.metres, y * u.metres, 0.001) << out;
            shell.distanceUnit = 0;
            shell.doc = &survey.project.doc;
            shell.projectPath = survey.project.path;
        }
    }
}
