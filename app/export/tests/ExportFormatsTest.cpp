// The export loops and the byte layouts: file naming and grouping, overwrite questions, PDR and
// CR5 bytes worked out by hand, failures (a full card, a position that cannot be converted), and
// the shapefiles and drawing read by the system's own readers.
#include "ExportTestUtil.h"
#include "SurveyProject.h"

#include "export/CFormatExporters.h"
#include "geometry/CTextFile.h"

#include "dxf/CDxfAttrib.h"
#include "dxf/CDxfBlock.h"
#include "dxf/CDxfLayer.h"
#include "dxf/CDxfFile.h"
#include "dxf/CDxfInsert.h"
#include "dxf/CDxfPolyline.h"
#include "shape/CShapeCoordRecord.h"
#include "shape/CShapefileObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <set>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

using namespace exptest;

namespace
{
// While it lives no file of this process grows beyond the given size (a full card).
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored before the limit goes down: its default action ends the process, while
    // with the signal ignored a write beyond the limit fails with an error that the exporter can
    // report.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // Just the soft limit is lowered. The hard limit stays as it was, so that an unprivileged
        // process can raise the soft one again in the destructor.
        m_saved = limit.rlim_cur;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = m_saved;
        setrlimit(RLIMIT_FSIZE, &limit);
        // The old handler returns after the limit is raised, so no write in between can meet the
        // low limit with the default action in force.
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlim_t m_saved;
    void (*m_handler)(int);
};

// Fixture for one export at a time. Use points the shell at a project and fills selection and
// lastId; Configure hands these to an exporter, so Use has to come first. The shell holds a
// pointer to the project's document, so the project must live until the export is over.
class ExportLoop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        // setenv changes just the environment; tzset makes the C library take up the new zone, on
        // which the times in expected output depend.
        tzset();
        // The folder carries the name of the running test, so tests do not find each other's
        // files.
        folder =
            L"\\loop_" + CString(::testing::UnitTest::GetInstance()->current_test_info()->name()) + L"\\";
        // Leftovers of an earlier run would show up in FilesInFolder, which is compared as a whole
        // list, and could raise overwrite questions.
        fs::remove_all(Host(folder));
        fs::create_directories(Host(folder));
    }
    void Use(CTestProject& project)
    {
        shell.projectPath = project.path;
        shell.doc = &project.doc;
        selection = project.SelectAll();
        lastId = project.LastId();
    }
    // A one-file export becomes "all" plus the format's extension. With overwrite false, a file
    // that already exists leads to a question, which a test answers through CMessageAnswers.
    void Configure(CExporter& e, bool overwrite = true)
    {
        e.SetFolder(folder);
        e.SetFileName(L"all");
        e.SetSelection(selection.data(), 0, 0, lastId);
        e.SetFileOptions(false, overwrite);
    }
    std::vector<std::string> FilesInFolder()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host(folder)))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order. Sorting by character code puts '!' before
        // digits and digits before '_', hence survey_Tree!000, survey_Tree000, survey_Tree_000.
        std::sort(names.begin(), names.end());
        return names;
    }
    CTestShell shell;
    CString folder;
    std::vector<BYTE> selection;
    int lastId = 0;
};

// A small project for the byte layouts: a southern and western point, a northern one with a
// long name, an eastern one.
struct CGoldProject
{
    // The three point names cover the cases of a 16-character note: P1 is shorter, the one of 19
    // letters is longer, and the last fits exactly.
    CGoldProject() : project(L"gold")
    {
        south = project.Log(L"Post", 1, {{-33.5, -122.5, 100.0}}, {}, false, {L"P1"});
        north = project.Log(L"Post", 1, {{44.55347222222222, -123.26644444444445, 70.53}}, {}, false,
                            {L"ABCDEFGHIJKLMNOPQRS"});
        east = project.Log(L"Post", 1, {{0.5, 10.0, -2.0}}, {}, false, {L"SIXTEENCHARSLONG"});
    }
    CTestProject project;
    CUdfFeatureRecord *south, *north, *east;
};

// The latitude 44.55347222 becomes 44 degrees, 0.55347222 x 60 = 33.20833 minutes and 0.20833 x 60
// = 12.50 seconds. Heights are multiplied by 3937/1200: 70.53 m gives 231.4 and -2 m gives -6.6,
// so points below zero keep their sign.
TEST_F(ExportLoop, PdrBlocksByHand)
{
    CGoldProject gold;
    Use(gold.project);
    CPdrExporter pdr(shell);
    Configure(pdr);
    ASSERT_TRUE(pdr.ExportToOneFile());
    EXPECT_EQ(pdr.GetTotalPoints(), 3);
    EXPECT_EQ(pdr.GetFileCount(), 1);
    // Southern latitudes keep their sign instead of folding to 326; west is positive, east
    // 10 degrees is 350 degrees west; 100 m is 328.1 US survey feet.
    const std::string expected =
        "DATE 2010/09/13\r\nTIME 14:05:09\r\nLAT-DMS: -33 30 0.00\r\nLON-DMS: 122 30 0.00\r\n"
        "ELE-FT: 328.1\r\nNUMRDG: 5\r\n"
        "DATE 2010/09/13\r\nTIME 14:05:09\r\nLAT-DMS: 44 33 12.50\r\nLON-DMS: 123 15 59.20\r\n"
        "ELE-FT: 231.4\r\nNUMRDG: 5\r\n"
        "DATE 2010/09/13\r\nTIME 14:05:09\r\nLAT-DMS: 0 30 0.00\r\nLON-DMS: 350 0 0.00\r\n"
        "ELE-FT: -6.6\r\nNUMRDG: 5\r\n";
    EXPECT_EQ(ReadText(Host(folder + L"all.pdr")), expected);
}

// A record is a 4-byte number, three 8-byte doubles (y, x, z) and a 17-byte note, 4 + 24 + 17 = 45
// bytes. Behind the 38-byte header three of them make a file of 173 bytes.
TEST_F(ExportLoop, Cr5BytesByHand)
{
    CGoldProject gold;
    Use(gold.project);
    shell.coordFormat = 0; // latitude and longitude in degrees, heights in feet
    shell.distanceUnit = 2;
    CCr5Exporter cr5(shell);
    Configure(cr5);
    ASSERT_TRUE(cr5.ExportToOneFile());
    const auto bytes = ReadBytes(Host(folder + L"all.cr5"));
    // The size has to be right before anything else is looked at, since the loop below reads
    // through a raw pointer as far as byte 38 + 3 x 45.
    ASSERT_EQ(bytes.size(), 38u + 3 * 45u);
    std::vector<unsigned char> header(38, 0);
    // The low byte of the record count, which takes the four bytes from offset 30. Bytes not set
    // here are expected to be zero.
    header[30] = 3;
    header[34] = 1;
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 38), header);
    struct Expected
    {
        const CUdfFeatureRecord* feature;
        double y, x, z;
        const char* note;
    };
    // Heights are expected in feet of 0.3048 m, so 100 m is about 328.084. The northern point's
    // name loses its last three letters, QRS, to the note's 16 characters.
    const Expected records[] = {
        {gold.south, -33.5, -122.5, 100.0 / 0.3048, "P1"},
        {gold.north, 44.55347222222222, -123.26644444444445, 70.53 / 0.3048, "ABCDEFGHIJKLMNOP"},
        {gold.east, 0.5, 10.0, -2.0 / 0.3048, "SIXTEENCHARSLONG"}};
    for (int i = 0; i < 3; ++i)
    {
        const unsigned char* r = bytes.data() + 38 + 45 * i;
        std::int32_t number;
        double y, x, z;
        // The fields are packed without padding, so most doubles lie at unaligned addresses;
        // memcpy reads them where a cast pointer would be undefined behaviour.
        std::memcpy(&number, r, 4);
        std::memcpy(&y, r + 4, 8);
        std::memcpy(&x, r + 12, 8);
        std::memcpy(&z, r + 20, 8);
        // A record is numbered by the id of the logged point and not by its place in the file.
        EXPECT_EQ(number,
                  static_cast<std::int32_t>(records[i].feature->m_Points.GetHead()->m_nPointId.Value()));
        EXPECT_NEAR(y, records[i].y, 1e-12);
        EXPECT_NEAR(x, records[i].x, 1e-12);
        // At 328 feet the two lengths of a foot differ by about 1.3e-9 in the result, well inside
        // this tolerance, while a US survey foot would be off by more than 6e-4.
        EXPECT_NEAR(z, records[i].z, 1e-6); // the program's foot is 0.3048000000012 m
        // The array starts as zeros and strncpy fills at most 16 of its 17 bytes. Comparing all 17
        // therefore also proves that a short note such as P1 is padded with zeros rather than with
        // leftover memory.
        char note[17] = {};
        std::strncpy(note, records[i].note, 16);
        EXPECT_EQ(std::memcmp(r + 28, note, 17), 0) << "record " << i;
        EXPECT_EQ(r[44], 0);
    }
}

TEST_F(ExportLoop, GroupedCr5FilesCountTheirOwnRecords)
{
    CSurvey survey;
    Use(survey.project);
    CCr5Exporter cr5(shell);
    Configure(cr5);
    ASSERT_TRUE(cr5.Export());
    // Tree points share a file; each line is a file of its own; the header counts its records.
    for (const CString& f : cr5.m_Files)
    {
        const auto bytes = ReadBytes(Host(f));
        ASSERT_GE(bytes.size(), 38u);
        std::uint32_t count;
        std::memcpy(&count, bytes.data() + 30, 4);
        // Ties the count in the header to the file's real length: a file of two records must have
        // 38 + 90 = 128 bytes. A count kept running across files would fail from the second file
        // on.
        EXPECT_EQ(bytes.size(), 38u + 45u * count) << Host(f);
    }
    // Two Tree points, four Road points (three on the line), four Stand corners, one point of the
    // second Tree layout and two points on each of the Tree! and Tree? lines.
    EXPECT_EQ(cr5.GetTotalPoints(), 15);
}

// A grouped file is named by project, feature name and a three-digit sequence. The '?' of Tree?
// cannot stand in a file name and becomes '_', while '!' is kept. Road counts up to 001 because
// its line and its point need separate files.
TEST_F(ExportLoop, GroupedNamesSequenceAndFileList)
{
    CSurvey survey;
    Use(survey.project);
    CTxtExporter txt(shell);
    Configure(txt);
    ASSERT_TRUE(txt.Export());
    EXPECT_EQ(FilesInFolder(),
              (std::vector<std::string>{"survey_Road000.txt", "survey_Road001.txt", "survey_Stand000.txt",
                                        "survey_Tree!000.txt", "survey_Tree000.txt", "survey_Tree001.txt",
                                        "survey_Tree_000.txt"}));
    EXPECT_EQ(txt.GetFileCount(), 7);
    EXPECT_EQ(txt.m_Files.size(), 7u);
    EXPECT_EQ(txt.GetTotalPoints(), 15);
    // Two line features of one name get 000 and 001.
    CTestProject roads(L"roads");
    roads.Log(L"Road", 2, {{45.0, 15.0, 0}, {45.1, 15.1, 0}});
    roads.Log(L"Road", 2, {{45.2, 15.0, 0}, {45.3, 15.1, 0}});
    roads.Log(L"Tree", 1, {{45.2, 15.0, 0}});
    Use(roads);
    CTxtExporter again(shell);
    Configure(again);
    // The files of the first project would otherwise still be in the list compared below.
    fs::remove_all(Host(folder));
    fs::create_directories(Host(folder));
    ASSERT_TRUE(again.Export());
    EXPECT_EQ(FilesInFolder(),
              (std::vector<std::string>{"roads_Road000.txt", "roads_Road001.txt", "roads_Tree000.txt"}));
}

TEST_F(ExportLoop, OneFileNameTakesTheExtensionCaseSensitively)
{
    CSurvey survey;
    Use(survey.project);
    // The extension is added unless the name already ends in exactly ".txt". So trees.TXT gets a
    // second one, and x.txt stays as it is.
    for (const auto& [name, file] : std::vector<std::pair<CString, std::string>>{
             {L"trees", "trees.txt"}, {L"trees.TXT", "trees.TXT.txt"}, {L"x.txt", "x.txt"}})
    {
        CTxtExporter txt(shell);
        Configure(txt);
        txt.SetFileName(name);
        ASSERT_TRUE(txt.ExportToOneFile());
        ASSERT_EQ(txt.m_Files.size(), 1u);
        EXPECT_EQ(Host(txt.m_Files[0]).filename().string(), file);
        EXPECT_TRUE(fs::exists(Host(txt.m_Files[0])));
    }
}

// A value is quoted when it holds the delimiter, a quote or a line break. Quotes inside are
// doubled, so say "hi" is written as "say ""hi""", and a bare line feed becomes CR LF within the
// quotes. Unit 7 divides by 1852: 1 m gives 0.00054 and 2 m gives 0.00108, both shown as 0.001.
TEST_F(ExportLoop, TextColumnsQuotingHeaderAndFooter)
{
    CTestProject p(L"cols");
    p.Log(L"Oak; stand", 2, {{45.0, 15.0, 1.0}, {45.001, 15.0, 2.0}},
          {TextValue(L"Note", L"a; b"), TextValue(L"Q", L"say \"hi\""), TextValue(L"Multi", L"one\ntwo")},
          false, {L"p1", L"p2"});
    Use(p);
    shell.coordFormat = 0;
    shell.distanceUnit = 7;
    CTxtExporter txt(shell);
    Configure(txt);
    txt.SetOptions(true, false, true, false, false, true, true, true, L"; ");
    ASSERT_TRUE(txt.ExportToOneFile());
    const std::string text = ReadText(Host(folder + L"all.txt"));
    const std::string expected =
        "FeatureName; PointName; Y (Degrees Lat.); X (Degrees Long.); Height (Miles); Note; Q; Multi\r\n"
        "\"Oak; stand\"; p1; 45.0000000; 15.0000000; 0.001; \"a; b\"; \"say \"\"hi\"\"\"; \"one\r\ntwo\"\r\n"
        "\"Oak; stand\"; p2; 45.0010000; 15.0000000; 0.001; \"a; b\"; \"say \"\"hi\"\"\"; \"one\r\ntwo\"\r\n"
        "ORVA Varira Version 1.2.3, by Brackenholt. Projection: UTM WGS84, Coord: Degrees Lat/Lon (WGS84), "
        "Distance: Nautical Miles\r\n";
    EXPECT_EQ(text, expected);
}

TEST_F(ExportLoop, NoToOverwriteKeepsTheOldFileAndListsOnlyFilesWritten)
{
    CSurvey survey;
    Use(survey.project);
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the export looks for the file.
    std::ofstream(Host(folder + L"survey_Road000.txt")) << "old road";
    CMessageAnswers answers;
    answers.answers = {IDNO};
    CTxtExporter txt(shell);
    Configure(txt, false);
    // A refused file is skipped and does not count as a failure, so the export goes on with the
    // remaining names and still returns true.
    ASSERT_TRUE(txt.Export());
    // The other six names are new and are written without a question, so one answer is enough.
    ASSERT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(answers.shown[0],
              L"The file '" + std::wstring((folder + L"survey_Road000.txt").GetString()) +
                  L"' already exists. Overwrite it?\n\nPress Cancel to cancel all exports.");
    EXPECT_EQ(ReadText(Host(folder + L"survey_Road000.txt")), "old road");
    EXPECT_EQ(txt.m_Files.size(), 6u);
    for (const CString& f : txt.m_Files)
        EXPECT_EQ(f.Find(L"Road000"), -1);
    EXPECT_EQ(txt.GetFileCount(), 6);

    // Cancel ends the whole export at that file.
    fs::remove(Host(folder + L"survey_Stand000.txt"));
    answers.answers = {IDCANCEL};
    CTxtExporter again(shell);
    Configure(again, false);
    // Cancelling is the user's choice and is reported as success; the empty file list tells that
    // nothing was written.
    ASSERT_TRUE(again.Export());
    EXPECT_TRUE(again.m_Files.empty());
    EXPECT_FALSE(fs::exists(Host(folder + L"survey_Stand000.txt")));
}

TEST_F(ExportLoop, FullCardReportsWriteErrorAndLeavesNoPartialFile)
{
    CSurvey survey;
    Use(survey.project);
    // An older file under the name of a file to be exported, to show that a failed write does not
    // touch it.
    std::ofstream(Host(folder + L"survey_Tree000.SHP")) << "old shapes";
    CMessageAnswers answers;
    CShpExporter shp(shell);
    Configure(shp);
    shp.SetOptions(true, true, true, true, true, true, true, false, true);
    {
        // The limit holds for each file, not for their sum. The shapes of Tree000 would fit with
        // 100 + 2 x 44 = 188 bytes, but its table has at least 14 fields of 32 descriptor bytes,
        // which is 448 bytes before any record. The inner block lifts the limit before the results
        // are checked.
        FileSizeLimit limit(300);
        EXPECT_FALSE(shp.Export()); // told, and reported as the failure it is
    }
    EXPECT_TRUE(answers.Shown(L"Write Error"));
    // Files committed before the failure stay; the failed set left nothing behind, and the older
    // file of its name is as it was.
    for (const std::string& name : FilesInFolder())
        EXPECT_EQ(name.find(".~"), std::string::npos) << name; // no temporary file left
    EXPECT_EQ(ReadText(Host(folder + L"survey_Tree000.SHP")), "old shapes");
    for (const CString& f : shp.m_Files)
        EXPECT_TRUE(fs::exists(Host(f)));
    // The count and the list must agree after a failure too, so the failed set may not appear in
    // either.
    EXPECT_EQ(shp.GetFileCount(), static_cast<int>(shp.m_Files.size()));
}

// A card that fills up while the table is written: the shapes and index are complete, the table
// is not. The older set of that name stays whole, never new shapes beside the old table.
TEST_F(ExportLoop, ShapefileSetIsReplacedOnlyAsAWhole)
{
    CTestProject project(L"set");
    for (int i = 0; i < 3; ++i)
        project.Log(L"Post", 1, {{45.5 + 0.001 * i, 15.2, 10.0}}, {TextValue(L"Note", L"n")});
    Use(project);
    const std::string old[3] = {"old shapes", "old index", "old table"};
    const wchar_t* const ext[3] = {L".SHP", L".SHX", L".DBF"};
    for (int k = 0; k < 3; ++k)
        std::ofstream(Host(folder + L"set_Post000" + ext[k])) << old[k];
    CMessageAnswers answers;
    CShpExporter shp(shell);
    Configure(shp);
    // With the options off the table keeps just the attribute and SOURCE_CTR, which makes its
    // length easy to work out.
    shp.SetOptions(false, false, false, false, false, false, false, false, false);
    {
        // Everything fits but the table's last byte: shapes 100 + 3 x 28 bytes, index 100 + 3 x 8,
        // and a table of 32 header bytes, two 32-byte field descriptors (NOTE C 255, SOURCE_CTR
        // N 10) and their end mark, and three records of 1 + 255 + 10 bytes: 895 bytes before the
        // end-of-file byte.
        FileSizeLimit limit(895);
        EXPECT_FALSE(shp.Export());
    }
    EXPECT_TRUE(answers.Shown(L"Write Error"));
    // The new shapes (184 bytes) and index (124 bytes) fit under the limit. Finding the old text
    // in all three files shows that none of them is replaced until the table is finished as well.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(ReadText(Host(folder + L"set_Post000" + ext[k])), old[k]) << k;
    for (const std::string& name : FilesInFolder())
        EXPECT_EQ(name.find(".~"), std::string::npos) << name;
    EXPECT_TRUE(shp.m_Files.empty());
    EXPECT_EQ(shp.GetFileCount(), 0);
}

TEST_F(ExportLoop, FailedConversionClosesAndDropsTheFile)
{
    CSurvey survey;
    Use(survey.project);
    shell.coordFormat = 5; // no such format: every conversion fails
    CTxtExporter txt(shell);
    Configure(txt);
    EXPECT_FALSE(txt.Export());
    EXPECT_TRUE(txt.m_Files.empty());
    // An empty list alone would not do: the file begun before the first conversion failed must
    // also be gone from the disk.
    EXPECT_TRUE(FilesInFolder().empty());
    // The binary format and the one-file loop have to clean up in the same way, so both are driven
    // into the same failure.
    CCr5Exporter cr5(shell);
    Configure(cr5);
    EXPECT_FALSE(cr5.ExportToOneFile());
    EXPECT_TRUE(cr5.m_Files.empty());
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(ExportLoop, ShapefilesReadByTheShapeLibrary)
{
    CSurvey survey;
    Use(survey.project);
    CShpExporter shp(shell);
    Configure(shp);
    shp.SetOptions(true, true, true, true, false, false, false, false, false);
    ASSERT_TRUE(shp.Export());
    CShapefileObject stand;
    ASSERT_TRUE(stand.Open(folder + L"survey_Stand000.SHP", CFile::modeRead));
    ASSERT_EQ(stand.GetNumElements(), 1u);
    CShapeCoordRecord record;
    ASSERT_TRUE(stand.ReadElement(0, record));
    // Four logged corners and the closing point.
    ASSERT_EQ(record.GetNumPoints(), 5u);
    double x0, y0, x4, y4;
    record.GetPoint(0, x0, y0);
    record.GetPoint(4, x4, y4);
    // Compared exactly and not within a tolerance, because a ring is closed just when its last
    // point repeats the first.
    EXPECT_EQ(x0, x4);
    EXPECT_EQ(y0, y4);
    double e = 0, n = 0;
    // The first vertex is the last corner logged: the area was logged counter-clockwise, and the
    // ring is written in reverse to run clockwise. Where cs2cs gives no result, this position
    // check is left out and the rest still runs.
    if (Cs2csUtm(33, false, kStand[3][0], kStand[3][1], e, n))
    {
        EXPECT_NEAR(x0, e, 0.001);
        EXPECT_NEAR(y0, n, 0.001);
    }
    CStringArray names, values;
    ASSERT_TRUE(stand.GetDBFieldNames(names));
    ASSERT_TRUE(stand.ReadDBRecord(0, values));
    ASSERT_EQ(names.GetSize(), 5);
    EXPECT_EQ(names[0], CString(L"AGE"));
    EXPECT_EQ(names[1], CString(L"POINTSTART"));
    EXPECT_EQ(names[2], CString(L"POINTEND"));
    EXPECT_EQ(names[3], CString(L"FEATNUM"));
    EXPECT_EQ(names[4], CString(L"SOURCE_CTR"));
    // Text fields of a DBF table are padded with spaces to their full width. The values stand in
    // the order of the names, so index 1 is POINTSTART.
    EXPECT_EQ(values[1].Trim(), CString(L"S1"));
    EXPECT_EQ(values[2].Trim(), CString(L"S4"));
    stand.Close();

    // The line with one point is a two-point line, the area of two points a closed ring of four.
    CTestProject small(L"small");
    small.Log(L"Stub", 2, {{45.0, 15.0, 0}});
    small.Log(L"Sliver", 3, {{45.0, 15.0, 0}, {45.001, 15.001, 0}});
    small.Log(L"Empty", 2, {});
    small.Log(L"Odd", 5, {{45.0, 15.0, 0}});
    Use(small);
    CShpExporter tiny(shell);
    Configure(tiny);
    ASSERT_TRUE(tiny.Export());
    // A line without points and a feature of no shape kind are null shapes with their table row.
    for (const wchar_t* name : {L"small_Empty000.SHP", L"small_Odd000.SHP"})
    {
        CShapefileObject nullShapes;
        ASSERT_TRUE(nullShapes.Open(folder + name, CFile::modeRead)) << Host(folder + name);
        EXPECT_EQ(nullShapes.GetNumElements(), 1u);
        EXPECT_EQ(nullShapes.GetNumDBRecords(), 1u);
        // The 12 bytes are the 8-byte record header and a 4-byte shape type, with no coordinates
        // behind it.
        EXPECT_EQ(ReadBytes(Host(folder + name)).size(), 112u); // header and one 12-byte record
    }
    CShapefileObject stub, sliver;
    ASSERT_TRUE(stub.Open(folder + L"small_Stub000.SHP", CFile::modeRead));
    ASSERT_TRUE(stub.ReadElement(0, record));
    EXPECT_EQ(record.GetNumPoints(), 2u);
    ASSERT_TRUE(sliver.Open(folder + L"small_Sliver000.SHP", CFile::modeRead));
    CShapeCoordRecord ring;
    ASSERT_TRUE(sliver.ReadElement(0, ring));
    ASSERT_EQ(ring.GetNumPoints(), 4u);
    double ax, ay, bx, by, cx, cy, dx, dy;
    ring.GetPoint(0, ax, ay);
    ring.GetPoint(1, bx, by);
    ring.GetPoint(2, cx, cy);
    ring.GetPoint(3, dx, dy);
    // The ring is A, B, B, A: the second point is doubled to reach the four points a polygon ring
    // needs, and the first one closes it.
    EXPECT_EQ(bx, cx);
    EXPECT_EQ(by, cy);
    EXPECT_EQ(ax, dx);
    EXPECT_EQ(ay, dy);
}

// Blocks and layers come in matching pairs, one for each feature layout, with names in capitals.
// Tree! and Tree? both clean to TREE_, so the second takes the suffix _1, as does the second
// layout of Tree.
TEST_F(ExportLoop, DrawingReadByTheDxfLibrary)
{
    CSurvey survey;
    Use(survey.project);
    CDxfExporter dxf(shell);
    Configure(dxf);
    ASSERT_TRUE(dxf.ExportToOneFile());
    CDxfFile file;
    ASSERT_TRUE(file.Open(folder + L"all.dxf", DXF_FILE_READ, true));
    std::set<std::wstring> layers, blocks;
    for (int i = 0; i < file.GetNumberOfLayers(); ++i)
        layers.insert(file.GetLayerRef(i)->GetName().GetString());
    for (int i = 0; i < file.GetNumberOfBlocks(); ++i)
        blocks.insert(file.GetBlockRef(i)->GetName().GetString());
    const std::set<std::wstring> expected = {L"TREE", L"ROAD", L"STAND", L"TREE_1", L"TREE_", L"TREE__1"};
    EXPECT_EQ(layers, expected);
    EXPECT_EQ(blocks, expected);
    int inserts = 0, polylines = 0;
    // The entities handed out belong to the caller and are deleted here. That can be done before
    // the next call because the file, not the entity, keeps the reading position.
    for (CDxfEntity* e = file.GetFirstEntity(); e; e = file.GetNextEntity())
    {
        if (e->GetType() == DXF_INSERT)
        {
            auto* insert = static_cast<CDxfInsert*>(e);
            // Just the first insertion is looked at closely. It has to be the first tree logged,
            // so the order of the features is checked along with its position and first attribute.
            if (inserts == 0)
            {
                EXPECT_EQ(insert->m_strBlockName, CString(L"TREE"));
                double east = 0, north = 0;
                if (Cs2csUtm(33, false, kTree1[0], kTree1[1], east, north))
                {
                    EXPECT_NEAR(insert->m_ptInsert.x, east, 0.001);
                    EXPECT_NEAR(insert->m_ptInsert.y, north, 0.001);
                }
                CDxfAttrib* a = insert->GetFirstAttrib(true);
                ASSERT_NE(a, nullptr);
                EXPECT_EQ(a->m_strTag, CString(L"SPECIES"));
                EXPECT_EQ(a->m_strValue, CString(L"Oak, \"old\""));
                delete a;
            }
            ++inserts;
        }
        else if (e->GetType() == DXF_POLYLINE)
            ++polylines;
        delete e;
    }
    // One insertion for each logged point, vertices of lines and areas included. The polylines are
    // the Road line, the Stand area and the two lines Tree! and Tree?.
    EXPECT_EQ(inserts, 15);
    EXPECT_EQ(polylines, 4);
    file.Close();
}
} // namespace

namespace
{
// The search moves on by one character and not by the length of the part, so matches that share
// characters count: CR LF 30 CR LF 30 CR LF holds the elevation line twice, though both share the
// middle line end.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(ExportLoop, DxfAnnotationRowsAndElevationsOff)
{
    CTestProject p(L"anno");
    p.Log(L"oak stand #2", 1, {{45.0, 15.0, 12.5}}, {TextValue(L"dbh!", L"31.5")}, false, {L"P1"});
    // The last argument leaves the area unfinished; an ended area would repeat its first vertex
    // and have four.
    p.Log(L"Plot", 3, {{45.0, 15.0, 1}, {45.001, 15.0, 2}, {45.001, 15.001, 3}}, {}, true);
    Use(p);
    CDxfExporter dxf(shell);
    Configure(dxf);
    // The second option turns elevations off. The last is the text height, found again below as
    // 2.00000 in group 40.
    dxf.SetOptions(true, false, true, true, 2.0);
    ASSERT_TRUE(dxf.ExportToOneFile());
    const std::string text = ReadText(Host(folder + L"all.dxf"));
    // Names cleaned: the layer OAK_STAND__2 and the tag DBH_.
    EXPECT_NE(text.find("0\r\nLAYER\r\n2\r\nOAK_STAND__2\r\n"), std::string::npos);
    EXPECT_NE(text.find(" 3\r\nDBH_\r\n 2\r\nDBH_\r\n"), std::string::npos);
    // Elevations off: no coordinate group has a 30 line.
    EXPECT_EQ(Count(text, "\r\n30\r\n"), 0u);
    // The point with one attribute: rows number, northing, easting, elevation, name, value.
    for (const char* layer : {"ANNO_PNTS", "ANNO_NRTH", "ANNO_EAST", "ANNO_ELEV"})
        EXPECT_EQ(Count(text, std::string(" 0\r\nTEXT\r\n 8\r\n") + layer + "\r\n"), 4u) << layer;
    EXPECT_EQ(Count(text, " 0\r\nTEXT\r\n 8\r\nANNO_DESC\r\n"), 5u); // four names and one value
    EXPECT_NE(text.find(" 40\r\n2.00000\r\n 1\r\nP1\r\n 50\r\n0.0\r\n"), std::string::npos);
    // The area still being logged does not repeat its first vertex: three vertices.
    const size_t polyline = text.find("0\r\nPOLYLINE\r\n66\r\n1\r\n8\r\nPLOT\r\n70\r\n41\r\n");
    ASSERT_NE(polyline, std::string::npos);
    const size_t seqend = text.find("0\r\nSEQEND\r\n", polyline);
    // Vertices are counted up to the next SEQEND, so other entities cannot add to the number.
    EXPECT_EQ(Count(text.substr(polyline, seqend - polyline), " 0\r\nVERTEX\r\n"), 3u);
    // These 19 characters end the drawing, so a file cut short would be noticed here.
    EXPECT_EQ(text.substr(text.size() - 19), "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}
} // namespace

namespace
{
// The two records add the PDOP and EHE-FT lines to the usual six, between the height and NUMRDG.
// PDOP is the first number of the quality record with two decimals, EHE-FT the second number of
// the error record.
TEST_F(ExportLoop, PdrBlockWithQualityAndErrorRecordsHasEightLines)
{
    CTestProject p(L"quality");
    CUdfFeatureRecord* f = p.Log(L"Post", 1, {{45.5, -122.5, 0.0}}, {}, false, {L"Q"});
    // Both records are kept under the id of the logged point, which is how the export finds them
    // for this block.
    const CPointId id = f->m_Points.GetHead()->m_nPointId;
    CUdfBlobRecord quality, error;
    quality.SetKind9(id, 2.1f, 1.0f, 1.0f, 1.0f);
    error.SetKind12(id, 0.0f, 3.5f, 0.0f);
    ASSERT_TRUE(p.doc.m_PointQuality.Keep(id, quality));
    ASSERT_TRUE(p.doc.m_Kind12Records.Keep(id, error));
    Use(p);
    CPdrExporter pdr(shell);
    Configure(pdr);
    ASSERT_TRUE(pdr.ExportToOneFile());
    EXPECT_EQ(
        ReadText(Host(folder + L"all.pdr")),
        "DATE 2010/09/13\r\nTIME 14:05:09\r\nLAT-DMS: 45 30 0.00\r\nLON-DMS: 122 30 0.00\r\nELE-FT: 0.0\r\n"
        "PDOP: 2.10\r\nEHE-FT: 3.5\r\nNUMRDG: 5\r\n");
}
} // namespace

namespace
{
TEST_F(ExportLoop, UnicodeProgramDefaultWritesUtf16TextBehindOneMark)
{
    CTestProject p(L"wide");
    p.Log(L"B\u00e4ume", 1, {{45.0, 15.0, 1.0}}, {}, false, {L"\u20ac1"});
    Use(p);
    shell.coordFormat = 0;
    // Every delimiter keeps the coordinates of the line: a comma, one outside ASCII, and one longer
    // than any line of numbers.
    const std::wstring longDelimiter(200, L'|');
    for (const std::wstring& d : {std::wstring(L","), std::wstring(L"\u00a7"), longDelimiter})
    {
        SCOPED_TRACE(d.size());
        // This switch is a static setting shared by the whole process. It is put back before the
        // result is asserted, since a failed ASSERT leaves the function and later tests would then
        // write UTF-16. That is why the result is first held in ok.
        CTextFile::SetUNICODE();
        CTxtExporter txt(shell);
        Configure(txt);
        txt.SetOptions(true, false, true, false, false, false, false, false, d.c_str());
        const bool ok = txt.ExportToOneFile();
        CTextFile::SetASCII();
        ASSERT_TRUE(ok);
        const auto bytes = ReadBytes(Host(folder + L"all.txt"));
        const std::wstring expected =
            L"B\u00e4ume" + d + L"\u20ac1" + d + L"45.0000000" + d + L"15.0000000" + d + L"1.000\r\n";
        // The byte order mark FF FE stands once, at the start of the file.
        std::vector<unsigned char> utf16 = {0xFF, 0xFE};
        // Each character here fits in one 16-bit unit, written low byte first: the euro sign
        // U+20AC becomes AC 20. Characters beyond U+FFFF would need surrogate pairs, which this
        // loop does not build.
        for (wchar_t c : expected)
        {
            utf16.push_back(static_cast<unsigned char>(c & 0xFF));
            utf16.push_back(static_cast<unsigned char>(c >> 8));
        }
        EXPECT_EQ(bytes, utf16);
    }
}
} // namespace
