// Post-processing from a dBASE table whose position columns have other names: the program asks
// which columns hold them in Assign Database Fields; Cancel there reads nothing.
#include "ShellTestUtil.h"

#include "attributes/RecordDialogs.h"
#include "res/AttributesRes.h"
#include "shell/PostProcessing.h"

#include <fstream>

// Builds a small dBASE table from CSV text with ogr2ogr, then has the program read corrected
// positions from it. The answers to the field dialog and to the message after it are set up before
// the read, which raises both while it runs.
TEST_F(ShellFixture, AssignDatabaseFieldsCancelledReadsNothing)
{
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    ASSERT_TRUE(NewProject(L"assigncancel.udf"));
    const std::string csv = HostPath(app->m_DataFolder) + "/named.csv";
    const std::string dbf = HostPath(app->m_DataFolder) + "/named.dbf";
    // AUTODETECT_TYPE in the next command makes -33.75 and 151.5 numeric columns; without it
    // ogr2ogr writes CSV fields as text.
    std::ofstream(csv) << "Comment,Northing,Easting,Extra\n200,-33.75,151.5,x\n";
    if (std::system(("ogr2ogr -f \"ESRI Shapefile\" -oo AUTODETECT_TYPE=YES \"" + dbf + "\" \"" + csv +
                     "\" > /dev/null 2>&1")
                        .c_str()) != 0)
        GTEST_SKIP() << "ogr2ogr could not write the table";
    CStringArray offered;
    CTestDriver::OnDialog(IDD_ASSIGN_DB_FIELDS,
                          [&](CWnd* w)
                          {
                              // Copied while the dialog is still open, so the names can be checked
                              // after the read returns.
                              offered.Copy(static_cast<CAssignDbFieldsDlg*>(w)->m_FieldNames);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    // Cancelling ends in the same message as a badly formatted file.
    AnswerMessage(L"Post-processing update file has invalid format.", IDOK);
    CCorrectedPositions positions;
    EXPECT_FALSE(app->ReadCorrectedPositions(app->m_DataFolder + L"named.dbf", positions));
    EXPECT_TRUE(positions.empty());
    // One name per CSV column, in file order; stopping here on a mismatch keeps offered[1] within
    // range.
    ASSERT_EQ(offered.GetSize(), 4);
    EXPECT_EQ(CString(offered[1]).Trim(), CString(L"Northing"));
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
