// Exports of a logged project read back by GDAL (ogrinfo), feature by feature, and positions
// compared with PROJ's cs2cs.
#include "ExportTestUtil.h"
#include "SurveyProject.h"

#include "export/CFormatExporters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace exptest;

namespace
{
#define NEED_TOOL(tool)                                                                                     \
    if (!HaveTool(tool))                                                                                    \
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
    CShpExporter shp;
    Configure(shp);
    shp.SetOptions(true, true, true, true, true, true, true, false, true);
    ASSERT_TRUE(shp.Export());
    // One file set per name, attribute layout and kind: Tree points (2 features), the Road line,
    // the Road point, the Stand area, the two Tree!/Tree? lines.
    std::set<std::string> names;
    for (const CString& f : shp.m_Files)
        names.insert(Host(f).filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"survey_Tree000.SHP", "survey_Tree001.SHP", "survey_Road000.SHP",
                                            "survey_Road001.SHP", "survey_Stand000.SHP", "survey_Tree!000.SHP",
                                            "survey_Tree_000.SHP"}));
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
    EXPECT_NEAR(std::stod(t1.fields.at("LATITUDE")), 45.3, 1e-9);  // packed 45 30 00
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
} // namespace
