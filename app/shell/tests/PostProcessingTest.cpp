// The post-processing update: "$STA" text files and a dBASE table written by ogr2ogr update the
// logged points whose raw-data marks were appended in the same run to quality 8 in the file (read
// back after reopening); unmatched and malformed lines are left out and counted; a project without
// raw-data marks stops at once.
#include "ShellTestUtil.h"

#include "attributes/RecordDialogs.h"
#include "res/AttributesRes.h"

#include "shell/PostProcessing.h"

#include "core/DevicePath.h"
#include "project/COrvaFieldDoc.h"
#include "res/FoundationRes.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace
{
class PostProcessingTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        // The two points lie in UTM zones 10 and 11 (and the corrections move them further): the
        // map warns of the automatic zone each time it meets them, and the user reads it.
        CTestDriver::OnText(
            L"more than one UTM zone", [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
        // A corrected position on another continent makes the view wider than the map may zoom
        // out: the map says so, and the user reads it.
        CTestDriver::OnText(
            L"larger than the maximum allowed zoom", [](CWnd* w) { CTestDriver::PressButton(w, IDCANCEL); }, 0);
        StartFrame();
        ASSERT_TRUE(NewProject(L"Post.udf"));
        COrvaFieldDoc* doc = app->GetActiveDoc();
        doc->m_LogTarget.Reset();
        CLogFeature feature = app->CreateLogFeature();
        ASSERT_TRUE(feature);
        first = app->LogPointToFeature(feature, 0.8, -2.1, 12.0, 0, L"P1", 0, 1, 1, true, true, 0, 0);
        doc->m_LogTarget.Reset();
        CLogFeature other = app->CreateLogFeature();
        second = app->LogPointToFeature(other, 0.7, -2.0, 30.0, 0, L"P2", 0, 1, 1, true, true, 0, 0);
        ASSERT_TRUE(first && second);
        firstIds = {first->m_nPointId.Value(), feature->GetId().Value()};
        secondIds = {second->m_nPointId.Value(), other->GetId().Value()};
        // The marks as the raw-data logs append them in this run: the last feature id, the last
        // point id and the two values of the log's key.
        EXPECT_TRUE(doc->AppendRawDataMark(L"T", feature->GetId().Value(), first->m_nPointId.Value(), 100, 7));
        EXPECT_TRUE(doc->AppendRawDataMark(L"T", other->GetId().Value(), second->m_nPointId.Value(), 200, 0));
        EXPECT_TRUE(doc->AppendRawDataMark(L"T", 9999, 9999, 300, 0)); // a mark without its point
    }
    // The host path of a file in the data folder.
    std::string Host(const wchar_t* name) const
    {
        std::filesystem::path host;
        const CString device = app->m_DataFolder + name;
        DevicePath::ToHost(device.GetString(), host);
        return host.string();
    }
    CUdfPointRecord* Reread(std::pair<std::uint32_t, std::uint32_t> ids)
    {
        const CString path = GetProjectApp().m_strProjectPath;
        EXPECT_TRUE(app->OpenProjectFile(path)) << path.GetLength();
        COrvaFieldDoc* doc = app->GetActiveDoc();
        auto f = doc->m_Features.find(CFeatureId(ids.second));
        if (f == doc->m_Features.end())
            return nullptr;
        for (POSITION pos = f->second->m_Points.GetHeadPosition(); pos;)
        {
            CUdfPointRecord* p = f->second->m_Points.GetNext(pos);
            if (p->m_nPointId.Value() == ids.first)
                return p;
        }
        return nullptr;
    }
    CUdfPointRecord* first = nullptr;
    CUdfPointRecord* second = nullptr;
    std::pair<std::uint32_t, std::uint32_t> firstIds, secondIds;
};
} // namespace

TEST(PostProcessingParse, StaLinesGoodAndBad)
{
    std::vector<double> v;
    EXPECT_TRUE(ParseNumbersAfter(L"$STA  1   2 45 30 0 -122 15 36 50.5", 4, 9, v));
    EXPECT_EQ(v, (std::vector<double>{1, 2, 45, 30, 0, -122, 15, 36, 50.5}));
    EXPECT_FALSE(ParseNumbersAfter(L"$STA 1 2 3", 4, 9, v));                       // too few
    EXPECT_FALSE(ParseNumbersAfter(L"$STA 1 2 x 30 0 -122 15 36 50", 4, 9, v));      // not a number
    EXPECT_FALSE(ParseNumbersAfter(L"$STA 1 2 1e999 30 0 -122 15 36 50", 4, 9, v));  // not finite
    EXPECT_EQ(FindSpaceRun(L"ab   cd", 0), 4);
    EXPECT_EQ(FindSpaceRun(L"abcd", 0), -1);
}

TEST_F(PostProcessingTest, StaFileUpdatesMatchingPointsInTheFile)
{
    {
        std::ofstream f(Host(L"corr.txt"));
        f << "header line\n"
             "$STA 100 7 45 30 0 -122 15 36 50.5\n"
             "$STA 200 0 -33 52 4.8 151 12 36 0\n"
             "$STA 999 1 10 0 0 10 0 0 0\n"      // matches no mark
             "$STA 100 7 45\n"                   // too few numbers
             "$STA abc 7 45 30 0 -122 15 36 1\n" // not a number
             "$STA 1 1 4000 0 0 10 0 0 1\n";    // latitude off the globe
    }
    CCorrectedPositions positions;
    int skipped = 0;
    CString error;
    ASSERT_TRUE(ReadStaPositions(app->m_DataFolder + L"corr.txt", positions, skipped, error));
    EXPECT_EQ(skipped, 3);
    ASSERT_EQ(positions.size(), 3u);
    int unmatched = 0;
    EXPECT_EQ(app->UpdatePostProcessedPoints(positions, unmatched), 2);
    EXPECT_EQ(unmatched, 1);
    // Read back from the file.
    CUdfPointRecord* p1 = Reread(firstIds);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->m_nQuality, 8);
    EXPECT_NEAR(p1->m_dLatitude * 180 / M_PI, 45.5, 1e-9);
    EXPECT_NEAR(p1->m_dLongitude * 180 / M_PI, -(122 + 15 / 60.0 + 36 / 3600.0), 1e-9);
    EXPECT_NEAR(p1->m_dHeight, 50.5, 1e-9);
    CUdfPointRecord* p2 = Reread(secondIds);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->m_nQuality, 8);
    EXPECT_NEAR(p2->m_dLatitude * 180 / M_PI, -(33 + 52 / 60.0 + 4.8 / 3600.0), 1e-9);
    EXPECT_NEAR(p2->m_dHeight, 30.0, 1e-9); // a corrected height of 0 keeps the stored one
}

TEST_F(PostProcessingTest, DbaseTableFromOgr2ogr)
{
    {
        std::ofstream csv(Host(L"corr.csv"));
        csv << "Comment,Latitude,Longitude,Extra\n200,-33.5,151.25,x\n777,1,1,y\n";
    }
    const std::string dbf = Host(L"corr.dbf");
    const std::string cmd = "ogr2ogr -f \"ESRI Shapefile\" -oo AUTODETECT_TYPE=YES \"" + dbf + "\" \"" +
                            Host(L"corr.csv") + "\" > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        GTEST_SKIP() << "ogr2ogr could not write the table";
    CCorrectedPositions positions;
    ASSERT_TRUE(app->ReadCorrectedPositions(app->m_DataFolder + L"corr.dbf", positions));
    int unmatched = 0;
    EXPECT_EQ(app->UpdatePostProcessedPoints(positions, unmatched), 1);
    EXPECT_EQ(unmatched, 1);
    CUdfPointRecord* p2 = Reread(secondIds);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->m_nQuality, 8);
    EXPECT_NEAR(p2->m_dLatitude * 180 / M_PI, -33.5, 1e-9);
    EXPECT_NEAR(p2->m_dLongitude * 180 / M_PI, 151.25, 1e-9);

    // A table whose position fields have other names: the user names them in Assign Database
    // Fields.
    {
        std::ofstream csv(Host(L"named.csv"));
        csv << "Comment,Northing,Easting,Extra\n200,-33.75,151.5,x\n";
    }
    ASSERT_EQ(std::system(("ogr2ogr -f \"ESRI Shapefile\" -oo AUTODETECT_TYPE=YES \"" + Host(L"named.dbf") + "\" \"" +
                           Host(L"named.csv") + "\" > /dev/null 2>&1")
                              .c_str()),
              0);
    int asked = 0;
    CTestDriver::OnDialog(IDD_ASSIGN_DB_FIELDS,
                          [&](CWnd* w)
                          {
                              ++asked;
                              auto* d = static_cast<CAssignDbFieldsDlg*>(w);
                              d->m_Latitude.SelectString(-1, L"Northing");
                              d->m_Longitude.SelectString(-1, L"Easting");
                              d->OnOK();
                          });
    CCorrectedPositions named;
    ASSERT_TRUE(app->ReadCorrectedPositions(app->m_DataFolder + L"named.dbf", named));
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(named.size(), 1u);

    // A table without the key column changes nothing and says why.
    {
        std::ofstream csv(Host(L"nokey.csv"));
        csv << "Name,Latitude,Longitude\na,1,2\n";
    }
    const std::string cmd2 = "ogr2ogr -f \"ESRI Shapefile\" \"" + Host(L"nokey.dbf") + "\" \"" + Host(L"nokey.csv") +
                             "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd2.c_str()), 0);
    AnswerMessage(L"Selected DBF file does not have a required GPS Time field.", IDOK);
    AnswerMessage(L"Post-processing update file has invalid format.", IDOK);
    CCorrectedPositions none;
    EXPECT_FALSE(app->ReadCorrectedPositions(app->m_DataFolder + L"nokey.dbf", none));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

TEST_F(PostProcessingTest, ProjectWithoutMarksStopsAtOnce)
{
    app->GetActiveDoc()->m_RawDataMarks.clear();
    int told = 0;
    CTestDriver::OnText(
        L"There is no associated  GPS Time information stored.",
        [&](CWnd* w)
        {
            ++told;
            CTestDriver::PressButton(w, IDCANCEL);
        },
        0);
    app->OnPostProcessingUpdate();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

