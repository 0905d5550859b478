// Project header upkeep, geodetic parameter texts and zone files, backups and the repair of a
// damaged project, side files and the hyperlink of a selected feature.
#include "DocTestUtil.h"
#include "foundation/CGeoPosition.h"
#include "project/CFeatureFile.h"
#include "project/CUdfProjectRecord.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace doctest;
namespace fs = std::filesystem;

namespace
{
void LogLine(COrvaFieldDoc& doc, int points)
{
    CLogFeature line = MakeFeature(L"Stream", UDF_KIND_LINE, {{L"Comment:", L"x"}});
    doc.m_LogTarget.m_nMode = 0;
    for (int i = 0; i < points; ++i)
    {
        EXPECT_TRUE(doc.LogPosition(
            line, MakePoint(L"p", 0.5 + i * 0.001, 0.25, 1700000000u + static_cast<std::uint32_t>(i)), true));
        doc.m_LogTarget.m_nMode = 2;
    }
    doc.m_LogTarget.m_nMode = 0;
}

// The stored project record, read through the open file or by opening it.
CUdfProjectRecord ReadHeader(CUdfFile& file)
{
    CUdfProjectRecord copy;
    if (file.SeekFirstRecord())
    {
        const CUdfOwner<CUdfRecord> r = file.ReadNextRecord(true);
        if (r && r->m_nType == UDF_RECORD_PROJECT)
            copy = *static_cast<CUdfProjectRecord*>(r.get());
    }
    return copy;
}

CUdfProjectRecord ReadHeader(const CString& path)
{
    CUdfFile file;
    CUdfProjectRecord copy;
    if (file.Open(path) && file.SeekFirstRecord())
    {
        const CUdfOwner<CUdfRecord> r = file.ReadNextRecord(true);
        if (r && r->m_nType == UDF_RECORD_PROJECT)
            copy = *static_cast<CUdfProjectRecord*>(r.get());
    }
    return copy;
}

std::vector<char> FileBytes(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Zone indexes of the test's geodetic library: UTM 5, state plane 1927/1983 3 and 4, Albers 7,
// custom 99, geographic 0.
int TestZoneIndex(int, int which)
{
    switch (which)
    {
    case ZONE_INDEX_CUSTOM:
        return 99;
    case ZONE_INDEX_GEODETIC:
        return 0;
    case ZONE_INDEX_ALBERS:
        return 7;
    case ZONE_INDEX_SP1927:
        return 3;
    case ZONE_INDEX_SP1983:
        return 4;
    default:
        return 5;
    }
}
} // namespace

class ProjectHeaderTest : public ::testing::Test
{
protected:
    AppFixture app;
    std::unique_ptr<COrvaFieldDoc> doc = std::make_unique<COrvaFieldDoc>();
    void SetUp() override { GetProjectApp().zoneIndex = TestZoneIndex; }
    void TearDown() override
    {
        doc->DeleteContents();
        doc.reset();
    }
};

TEST_F(ProjectHeaderTest, CloseWritesTheSummaryAndOpenClearsItsFlag)
{
    app.NewProject(*doc, L"summary");
    GetProjectApp().m_strFeatureFile = L"roads.fea";
    LogLine(*doc, 3);
    const CString path = GetProjectApp().m_strProjectPath;
    doc->DeleteContents();
    CUdfProjectRecord closed = ReadHeader(path);
    EXPECT_EQ(closed.m_nFlags & 1u, 1u);
    EXPECT_EQ(closed.m_nPointCount, 3u);
    EXPECT_EQ(closed.m_nFeatureCount, 1u);
    EXPECT_EQ(closed.m_tFirst, 1700000000u);
    EXPECT_EQ(closed.m_tLast, 1700000002u);
    EXPECT_DOUBLE_EQ(closed.m_dData3, 0.5);
    EXPECT_DOUBLE_EQ(closed.m_dData4, 0.502);
    EXPECT_EQ(closed.m_strUserName, CString(L"Tester"));
    EXPECT_EQ(closed.m_strFeatureFile, CString(L"roads.fea"));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(ReadHeader(doc->m_UdfFile).m_nFlags & 1u, 0u);
    // The feature file is gone from the data folder: that is said, the default set is used, and the
    // project keeps the file's name.
    EXPECT_TRUE(app.Shown(L"Unable to open the feature file:  roads.fea"));
    EXPECT_EQ(GetProjectApp().m_strFeatureFile, CString(L"roads.fea"));
    EXPECT_EQ(GetProjectApp().m_Features.GetCount(), 11);
}

TEST_F(ProjectHeaderTest, EmptyProjectSummaryKeepsTheStartTimes)
{
    app.NewProject(*doc, L"empty");
    std::uint32_t points = 1, features = 1, first = 0, last = 0;
    CBoundingBox box;
    CString name = L"x";
    doc->ComputeProjectSummary(points, features, box, first, last, name);
    EXPECT_EQ(points, 0u);
    EXPECT_EQ(features, 0u);
    EXPECT_EQ(last, 3661u);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(box.IsValid());
}

TEST_F(ProjectHeaderTest, CoordinateSystemHintRewritesTheHeader)
{
    app.NewProject(*doc, L"hint11");
    int inits = 0;
    GetProjectApp().initGeodeticParams = [&] { ++inits; };
    GetProjectApp().m_strUserName = L"Changed";
    HintRecorder hints;
    doc->UpdateAll(HINT_COORDSYS_CHANGED, 0);
    EXPECT_EQ(inits, 0);
    EXPECT_EQ(ReadHeader(doc->m_UdfFile).m_strUserName, CString(L"Changed"));
    doc->UpdateAll(HINT_COORDSYS_CHANGED, 1);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(hints.Count(HINT_COORDSYS_CHANGED), 2);
    GetProjectApp().initGeodeticParams = nullptr;
}

TEST_F(ProjectHeaderTest, GeodeticParameterTexts)
{
    struct Case
    {
        const wchar_t* text;
        bool custom;
        bool ok;
        int zone;
    };
    const Case cases[] = {
        {L"0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,5,14,17,16,2", false, true, 5},
        {L"0,1,1,2,3,4,45.3000,-75.3000,9,10,11,12,5,14,17,16,2", false, false, 0}, // second field 1
        {L"0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,0,14,17,16,2", false, false, 0}, // geographic
        {L"0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,99,14,17,16,2,18,19,20,\\data\\my.zon", false, false, 0},
        {L"0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,99,14,17,16,2,18,19,20,\\data\\my.zon", true, true, 99},
        {L"0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,99,14,17,16,2", true, false, 0}, // custom without a file
        {L"0,0,1,2,3,4,x,-75.3000,9,10,11,12,5,14,17,16,2", false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::wstring(c.text));
        CZoneRecord zone;
        EXPECT_EQ(COrvaFieldDoc::ParseGeodeticParams(c.text, zone, c.custom) != FALSE, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(zone.m_nZone, c.zone);
            EXPECT_EQ(zone.m_nNumber1, 17);
            EXPECT_EQ(zone.m_nNumber2, 2);
            // 45 degrees 30 minutes.
            EXPECT_NEAR(zone.m_dAngle1, 45.5 * 3.14159265358979323846 / 180.0, 1e-12);
            EXPECT_NEAR(zone.m_dAngle2, -75.5 * 3.14159265358979323846 / 180.0, 1e-12);
        }
    }
    CZoneRecord custom;
    COrvaFieldDoc::ParseGeodeticParams(cases[4].text, custom, true);
    EXPECT_EQ(custom.m_strZoneFile, CString(L"my.zon"));
}

TEST_F(ProjectHeaderTest, ZoneFiles)
{
    const std::string s = "S,0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,";
    struct Case
    {
        std::string text;
        bool ok;
        const wchar_t* message;
        double proj3;
    };
    const Case cases[] = {
        {s + "5,14,17,16,2\r\nP,UTM17,500000,0,M,1,2,3,4,5,6,7,8\r\nP,UTM18,600000,10,f,1,2,3,4,5,6,7,8\r\n",
         true, nullptr, 600000 * 0.30480060960121924},
        {s + "5,14,17,16,2\r\nP,SP1701,500000,0,M,1,2,3,4,5,6,7,8\r\n", false, L"is invalid or unsuitable",
         0},
        {"P,UTM17,500000,0,M,1,2,3,4,5,6,7,8\r\n" + s + "5,14,17,16,2\r\n", false,
         L"Error reading the zone file", 0},
        {s + "99,14,17,16,2,18,19,20,c.zon\r\nP,UTM17,bad\r\n", true, nullptr, 0},
        {s + "5,14,17,16,2\r\nP,UTM17,500000,x,M,1,2,3,4,5,6,7,8\r\n", false, L"Error reading the zone file",
         0},
    };
    int n = 0;
    // One record for every file, as the program reads each zone file into its one zone record: a
    // file without "P" values (the custom zone) keeps none of an earlier file's.
    CZoneRecord zone;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        app.messages.clear();
        const std::string name = "z" + std::to_string(n++) + ".zon";
        std::ofstream(projtest::HostPath("data/" + name), std::ios::binary) << c.text;
        EXPECT_EQ(doc->ReadZoneFile(CString(name.c_str()), zone) != FALSE, c.ok);
        if (c.message)
        {
            EXPECT_TRUE(app.Shown(c.message));
        }
        if (c.ok)
        {
            EXPECT_TRUE(zone.m_bValid);
            EXPECT_DOUBLE_EQ(zone.m_dProj[2], c.proj3);
        }
    }
    CZoneRecord none;
    app.messages.clear();
    EXPECT_FALSE(doc->ReadZoneFile(L"", none));
    EXPECT_TRUE(app.messages.empty());
}

// A zone file in use gives the zone settings its zone; a file that cannot be used clears the
// in-use flag and leaves the settings as they were.
TEST_F(ProjectHeaderTest, AppliedZoneFileSetsTheZoneSettings)
{
    std::ofstream(projtest::HostPath("data/site.zon"), std::ios::binary)
        << "S,0,0,1,2,3,4,45.3000,-75.3000,9,10,11,12,5,14,17,16,2\r\nP,UTM17,500000,0,M,1,2,3,4,5,6,7,8\r\n";
    CProjectApp& p = GetProjectApp();
    p.m_Zone = CProjectZoneSettings();
    p.m_Zone.m_nMethod = 1;
    p.m_strZoneFile = L"site.zon";
    p.m_bZoneFileInUse = true;
    EXPECT_TRUE(doc->ApplyZoneFile());
    EXPECT_TRUE(p.m_bZoneFileInUse);
    EXPECT_EQ(p.m_Zone.m_nMethod, 0);
    EXPECT_EQ(p.m_Zone.m_nZone[0], 5);
    EXPECT_EQ(p.m_Zone.m_nNumber1[0], 17);
    EXPECT_EQ(p.m_Zone.m_nNumber2[0], 2);
    p.m_Zone.m_nNumber2[0] = 9;
    p.m_strZoneFile = L"gone.zon";
    EXPECT_FALSE(doc->ApplyZoneFile());
    EXPECT_FALSE(p.m_bZoneFileInUse);
    EXPECT_EQ(p.m_Zone.m_nNumber2[0], 9);
    EXPECT_TRUE(app.Shown(L"Could not open the zone file"));
}

TEST_F(ProjectHeaderTest, BackupReplacesTheOldOneOnlyWhenTheNewCopyIsWhole)
{
    CString name;
    EXPECT_FALSE(doc->BackupProject(name));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(app.messages.empty());

    app.NewProject(*doc, L"field");
    LogLine(*doc, 4);
    ASSERT_TRUE(doc->BackupProject(name));
    EXPECT_EQ(name, CString(L"\\backup\\field_BACKUP.UDF"));
    const std::string backup = projtest::HostPath("backup/field_BACKUP.UDF");
    const std::vector<char> first = FileBytes(backup);
    ASSERT_FALSE(first.empty());

    // Damage the project behind the document's back: the copy stops at the damage, the backup
    // is not replaced, no temporary file stays behind and the user is warned.
    {
        const char garbage[] = "garbage that is no record header";
        doc->m_UdfFile.m_File.SeekToEnd();
        doc->m_UdfFile.m_File.Write(garbage, sizeof garbage);
        doc->m_UdfFile.m_File.Flush();
    }
    app.messages.clear();
    EXPECT_FALSE(doc->BackupProject(name));
    EXPECT_TRUE(app.Shown(L"WARNING: Error while attempting to backup current project field.UDF"));
    EXPECT_EQ(FileBytes(backup), first);
    int files = 0;
    for (const auto& e : fs::directory_iterator(projtest::HostPath("backup")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);

    // The backup opens as a project with the same data.
    doc->DeleteContents();
    fs::copy_file(backup, projtest::HostPath("data/restored.UDF"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\restored.UDF"));
    ASSERT_EQ(doc->m_Features.size(), 1u);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(1))), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

// A backup whose copy cannot be written whole, or cannot be moved to the backup's name, leaves
// what was there before, no temporary file, and the project as it was; the user is warned.
TEST_F(ProjectHeaderTest, FailedBackupWriteOrRenameLeavesThePreviousOne)
{
    app.NewProject(*doc, L"field");
    LogLine(*doc, 4);
    CString name;
    ASSERT_TRUE(doc->BackupProject(name));
    const std::string backup = projtest::HostPath("backup/field_BACKUP.UDF");
    const std::vector<char> first = FileBytes(backup);
    ASSERT_FALSE(first.empty());
    LogLine(*doc, 2);

    // The files of the backup folder and their contents, subfolders included.
    auto folder = []
    {
        std::map<std::string, std::vector<char>> files;
        for (const auto& e : fs::recursive_directory_iterator(projtest::HostPath("backup")))
            if (e.is_regular_file())
                files[e.path().string()] = FileBytes(e.path().string());
        return files;
    };
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::uint64_t sizeLimit; // 0: none
    };
    const Case cases[] = {
        // Room for the file header and part of the project record only.
        {"the volume fills during the copy", [] {}, 200},
        {"a folder is in the way of the backup's name",
         [&]
         {
             fs::remove(backup);
             fs::create_directory(backup);
             std::ofstream(backup + "/keep.txt") << "kept";
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.prepare();
        const auto before = folder();
        app.messages.clear();
        name = L"unchanged";
        BOOL done = TRUE;
        {
            std::optional<projtest::FileSizeLimit> full;
            if (c.sizeLimit)
                full.emplace(c.sizeLimit);
            done = doc->BackupProject(name);
        }
        EXPECT_FALSE(done);
        EXPECT_EQ(name, CString(L"unchanged"));
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_TRUE(app.Shown(L"WARNING: Error while attempting to backup current project field.UDF"));
        EXPECT_EQ(folder(), before);
    }

    // The project itself is whole and goes on logging.
    LogLine(*doc, 1);
    const CString path = GetProjectApp().m_strProjectPath;
    doc->DeleteContents();
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->m_Features.size(), 3u);
    EXPECT_EQ(doc->GetPointCount(), 7u);
}

// The automatic backup copies the project on a thread of its own while the program goes on
// writing it: whatever is appended, rewritten in place or cut meanwhile, the copy reads the file
// byte for byte as it stood when the backup began.
TEST_F(ProjectHeaderTest, BackupSnapshotReadsTheFileAsItStoodWhenItBegan)
{
    app.NewProject(*doc, L"field");
    LogLine(*doc, 4);
    CUdfFile& file = doc->m_UdfFile;
    const CString path = file.m_strPath;
    const std::string host = projtest::HostPath("data/field.UDF");
    // The offset of the first live point record, and the record itself.
    auto firstPoint = [&file](LONGLONG& at)
    {
        EXPECT_TRUE(file.SeekFirstRecord());
        for (;;)
        {
            CUdfOwner<CUdfRecord> r = file.ReadRecord(at, true);
            if (!r || r->m_nType == UDF_RECORD_POINT)
                return r;
        }
    };
    struct Case
    {
        const char* what;
        std::function<void()> writeMeanwhile;
    };
    const Case cases[] = {
        {"points appended", [&] { LogLine(*doc, 3); }},
        {"a record deleted in place, then its bytes rewritten again",
         [&]
         {
             LONGLONG at = 0;
             const CUdfOwner<CUdfRecord> point = firstPoint(at);
             ASSERT_TRUE(point);
             ASSERT_TRUE(file.DeleteRecordAt(at, UDF_RECORD_POINT));
             ASSERT_TRUE(file.RewriteRecordAt(point.get(), at));
             ASSERT_TRUE(file.DeleteRecordAt(at, UDF_RECORD_POINT));
         }},
        {"the file cut below the copy's length and written again",
         [&]
         {
             const LONGLONG length = file.GetLength();
             ASSERT_TRUE(file.CutAt(static_cast<ULONGLONG>(length - 40)));
             const std::vector<char> fill(100, 'x');
             ASSERT_TRUE(file.Seek(length - 40));
             file.m_File.Write(fill.data(), static_cast<UINT>(fill.size()));
             ASSERT_TRUE(file.CutAt(static_cast<ULONGLONG>(length - 40)));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::shared_ptr<CUdfSnapshot> snapshot = file.BeginSnapshot();
        ASSERT_TRUE(snapshot);
        const std::vector<char> before = FileBytes(host);
        c.writeMeanwhile();
        ASSERT_NE(FileBytes(host), before);

        CUdfFile reader;
        ASSERT_TRUE(reader.OpenSnapshot(path, snapshot));
        ASSERT_TRUE(reader.CopyFileTo(L"\\backup\\snapshot.bin"));
        static_cast<void>(reader.Close()); // opened for reading only
        EXPECT_EQ(FileBytes(projtest::HostPath("backup/snapshot.bin")), before);
    }

    // A snapshot of a file that its owner closed is given up: it can no longer be read.
    const std::shared_ptr<CUdfSnapshot> snapshot = file.BeginSnapshot();
    ASSERT_TRUE(snapshot);
    doc->DeleteContents();
    EXPECT_TRUE(snapshot->Cancelled());
    CUdfFile reader;
    EXPECT_FALSE(reader.OpenSnapshot(path, snapshot));
}

// The automatic backup's copy, made by its thread, is the command's compacted copy; a card too
// full for it leaves the previous backup and no temporary file, and says nothing itself (the
// program says it, once).
TEST_F(ProjectHeaderTest, BackupJobWritesTheCompactedCopyOrLeavesThePreviousOne)
{
    app.NewProject(*doc, L"field");
    LogLine(*doc, 5);
    CString name;
    ASSERT_TRUE(doc->BackupProject(name));
    const std::string backup = projtest::HostPath("backup/field_BACKUP.UDF");
    const std::vector<char> made = FileBytes(backup);
    fs::remove(backup);
    app.messages.clear();

    std::unique_ptr<CProjectBackupJob> job = doc->StartBackup();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->Wait(), CProjectBackupJob::State::Done);
    EXPECT_EQ(job->BackupPath(), CString(L"\\backup\\field_BACKUP.UDF"));
    EXPECT_EQ(FileBytes(backup), made);

    LogLine(*doc, 2);
    {
        const projtest::FileSizeLimit full(200);
        job = doc->StartBackup();
        ASSERT_TRUE(job);
        EXPECT_EQ(job->Wait(), CProjectBackupJob::State::Failed);
    }
    EXPECT_EQ(FileBytes(backup), made);
    int files = 0;
    for (const auto& e : fs::directory_iterator(projtest::HostPath("backup")))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(app.messages.empty());

    // Nothing to copy while a group of writes is under way.
    doc->m_UdfFile.BeginGroup();
    EXPECT_FALSE(doc->StartBackup());
    EXPECT_TRUE(doc->m_UdfFile.EndGroup(true));
}

TEST_F(ProjectHeaderTest, DamagedProjectIsOfferedForRepair)
{
    app.NewProject(*doc, L"damaged");
    LogLine(*doc, 5);
    const CUdfFeatureRecord* line = doc->FindFeature(CFeatureId(1));
    ASSERT_NE(line, nullptr);
    POSITION p = line->m_Points.GetHeadPosition();
    for (int i = 0; i < 3; ++i)
        line->m_Points.GetNext(p);
    const std::uint64_t fourth = line->m_Points.GetNext(p)->m_nPosition;
    doc->DeleteContents();
    const std::string host = projtest::HostPath("data/damaged.UDF");
    {
        // The type of the fourth point's record becomes 0: a damaged record with one after it
        // (a damaged last record is a torn tail, which opens without a repair).
        std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(fourth);
        const char zero[4] = {};
        f.write(zero, 4);
    }
    fs::remove(projtest::HostPath("data/damaged_FIX.UDF"));
    app.messages.clear();
    app.answers = {IDYES};
    EXPECT_FALSE(doc->OnOpenDocument(L"\\data\\damaged.UDF"));
    // The file's own error text follows; only a damage error leads to the repair offer.
    EXPECT_TRUE(app.Shown(L"Unable to read the file:  damaged.UDF\n\nUDF file error message is: "));
    EXPECT_TRUE(app.Shown(L"Would you like to attempt recovery"));
    EXPECT_TRUE(app.Shown(L"Repair incomplete"));
    EXPECT_TRUE(app.Shown(L"New UDF file is:\n\\data\ndamaged_FIX.UDF"));
    EXPECT_TRUE(GetProjectApp().m_strProjectPath.IsEmpty());
    EXPECT_TRUE(doc->m_Features.empty());
    EXPECT_FALSE(doc->m_UdfFile.IsOpen());

    // The repaired copy opens with every whole record before the damage: the line and its first
    // three points.
    app.messages.clear();
    ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\damaged_FIX.UDF"));
    ASSERT_EQ(doc->m_Features.size(), 1u);
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(1))), (std::vector<std::uint32_t>{1, 2, 3}));
    doc->DeleteContents();

    // A second repair attempt finds the copy and changes nothing.
    const auto size = fs::file_size(projtest::HostPath("data/damaged_FIX.UDF"));
    app.messages.clear();
    app.answers = {IDYES};
    EXPECT_FALSE(doc->OnOpenDocument(L"\\data\\damaged.UDF"));
    EXPECT_TRUE(app.Shown(L"File \\data damaged_FIX.UDF already exists.  Cannot attempt repair."));
    EXPECT_EQ(fs::file_size(projtest::HostPath("data/damaged_FIX.UDF")), size);
}

// A record header spoiled in the middle of the file: the repair keeps the records before it and
// says that what follows the damage is not in the new file.
TEST_F(ProjectHeaderTest, RepairOverACorruptHeaderSaysWhatIsLeftOut)
{
    app.NewProject(*doc, L"spoiled");
    LogLine(*doc, 5);
    const CUdfFeatureRecord* line = doc->FindFeature(CFeatureId(1));
    ASSERT_NE(line, nullptr);
    POSITION p = line->m_Points.GetHeadPosition();
    line->m_Points.GetNext(p);
    line->m_Points.GetNext(p);
    const std::uint64_t third = line->m_Points.GetNext(p)->m_nPosition;
    doc->DeleteContents();
    const std::string host = projtest::HostPath("data/spoiled.UDF");
    const auto size = fs::file_size(host);
    ASSERT_GT(size, third + 14u);
    {
        // The length field of the third point's header (bytes 10-13 of the 14) becomes 0.
        std::fstream f(host, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(third + 10);
        const char zero[4] = {};
        f.write(zero, 4);
    }
    fs::remove(projtest::HostPath("data/spoiled_FIX.UDF"));
    app.messages.clear();
    app.answers = {IDYES};
    EXPECT_FALSE(doc->OnOpenDocument(L"\\data\\spoiled.UDF"));
    CString expected;
    expected.Format(L"Repair incomplete: the %llu bytes after the damaged record could not be read and are "
                    L"not in the new file.\nNew UDF file is:\n\\data\nspoiled_FIX.UDF",
                    static_cast<unsigned long long>(size - third - 14));
    EXPECT_TRUE(app.Shown(expected));
    EXPECT_FALSE(app.Shown(L"Repair done."));

    app.messages.clear();
    ASSERT_TRUE(doc->OnOpenDocument(L"\\data\\spoiled_FIX.UDF"));
    EXPECT_EQ(PointIds(doc->FindFeature(CFeatureId(1))), (std::vector<std::uint32_t>{1, 2}));
    doc->DeleteContents();
}

TEST_F(ProjectHeaderTest, FileWithoutAProjectRecordIsNotOfferedForRepair)
{
    app.NewProject(*doc, L"noheader");
    doc->DeleteContents();
    // Turn the project record's type into a text record.
    {
        std::fstream f(projtest::HostPath("data/noheader.UDF"),
                       std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(50);
        const char six[4] = {6, 0, 0, 0};
        f.write(six, 4);
    }
    app.messages.clear();
    EXPECT_FALSE(doc->OnOpenDocument(L"\\data\\noheader.UDF"));
    EXPECT_FALSE(app.Shown(L"Would you like to attempt recovery"));
}

TEST_F(ProjectHeaderTest, NumericDefaultsFollowTheLoggedValues)
{
    app.NewProject(*doc, L"numbers");
    CProjectApp& a = GetProjectApp();
    CFeatureType* type = nullptr;
    ASSERT_TRUE(a.m_Features.Lookup(L"Stand", type));
    CAttributeDef* acreage = type->FindAttribute(L"acreage:");
    ASSERT_TRUE(acreage);
    for (double v : {3.0, 7.0, 5.0})
    {
        CLogFeature f = MakeFeature(L"Stand", UDF_KIND_AREA, {{L"Name:", L"n"}, {L"Comment:", L""}});
        auto* value = new CUdfAttributeRecord;
        value->m_strName = L"Acreage:";
        value->m_nValueKind = UDF_VALUE_NUMBER;
        value->m_dValue = v;
        f->m_Attributes.AddTail(value);
        EXPECT_TRUE(doc->LogPosition(f, MakePoint(L"p", 0.1, 0.1, 1), true));
    }
    acreage->m_dIncrement = 1;
    doc->UpdateNumericAttributeDefaults();
    EXPECT_EQ(acreage->m_dCurrent, 8.0);
    acreage->m_dIncrement = -1;
    doc->UpdateNumericAttributeDefaults();
    EXPECT_EQ(acreage->m_dCurrent, 2.0);
    acreage->m_dIncrement = 0;
    acreage->m_dCurrent = 42;
    doc->UpdateNumericAttributeDefaults();
    EXPECT_EQ(acreage->m_dCurrent, 42.0);
}

TEST_F(ProjectHeaderTest, SelectingAFeatureOpensTheFirstLinkThatAsksForIt)
{
    app.NewProject(*doc, L"links");
    CProjectApp& a = GetProjectApp();
    auto* type = new CFeatureType;
    type->m_strName = L"Photo";
    // Three link attributes: one left off, one that does not open on selection, then the one
    // that does.
    const wchar_t* names[] = {L"Off:", L"Quiet:", L"File:"};
    for (const wchar_t* name : names)
    {
        auto* attr = new CAttributeDef;
        attr->m_strName = name;
        attr->m_Hyperlink.SetLinkState(CHyperlinkSettings::StateOn);
        attr->m_Hyperlink.SetOpenWhenSelected(1);
        attr->m_Hyperlink.SetFolder(name);
        type->AddAttribute(attr);
    }
    type->m_Attributes[0]->m_Hyperlink.SetLinkState(CHyperlinkSettings::StateOff);
    type->m_Attributes[1]->m_Hyperlink.SetOpenWhenSelected(0);
    a.m_Features[type->m_strName] = type;
    std::vector<std::pair<std::wstring, std::wstring>> opened; // link folder, link
    bool opens = true;
    a.openHyperlink = [&](const CHyperlinkSettings& settings, const CString& link)
    {
        opened.emplace_back(settings.GetFolder().Str(), link.Str());
        return opens;
    };
    CUdfFeatureRecord feature;
    feature.m_strName = L"Photo";
    for (const wchar_t* name : names)
    {
        auto* value = new CUdfAttributeRecord;
        value->m_strName = name;
        value->m_strValue = CString(L"v-") + name;
        feature.m_Attributes.AddTail(value);
    }
    EXPECT_TRUE(doc->OpenFeatureHyperlink(&feature));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, L"File:");
    EXPECT_EQ(opened[0].second, L"v-File:");
    // The link's own result is the answer.
    opens = false;
    EXPECT_FALSE(doc->OpenFeatureHyperlink(&feature));
    opens = true;
    // A feature without a value for the attribute, or of an unknown type, opens nothing.
    CUdfFeatureRecord bare;
    bare.m_strName = L"Photo";
    CUdfFeatureRecord stranger;
    stranger.m_strName = L"Unknown";
    opened.clear();
    EXPECT_FALSE(doc->OpenFeatureHyperlink(&bare));
    EXPECT_FALSE(doc->OpenFeatureHyperlink(&stranger));
    EXPECT_TRUE(opened.empty());

    // Through a selected position: a logged point opens its feature's link, a waypoint nothing.
    CLogFeature logged = MakeFeature(L"Photo", UDF_KIND_POINT, {{L"File:", L"site.jpg"}});
    CUdfOwner<CUdfPointRecord> made = MakePoint(L"p", 0.1, 0.1, 1700000000u);
    const CUdfPointRecord* point = made.get();
    EXPECT_TRUE(doc->LogPosition(logged, std::move(made), true));
    opened.clear();
    CGeoPosition onPoint = CGeoPosition::FromPointRecord(point);
    EXPECT_TRUE(doc->OpenPositionHyperlink(&onPoint));
    CGeoPosition free;
    EXPECT_FALSE(doc->OpenPositionHyperlink(&free));
    EXPECT_EQ(opened.size(), 1u);
    // Labels come from the label attribute's value text.
    type->m_bLabel = 1;
    type->m_strLabelAttribute = L"file:";
    doc->UpdateFeatureLabels();
    EXPECT_EQ(logged->m_strLabel, CString(L"site.jpg"));
    type->m_bLabel = 0;
    doc->UpdateFeatureLabels();
    EXPECT_TRUE(logged->m_strLabel.IsEmpty());
}
