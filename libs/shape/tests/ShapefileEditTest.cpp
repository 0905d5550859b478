// Editing shapefile sets: deleting and restoring, point edits, split, merge, delete, and
// compaction, each checked in the files and through ogrinfo.
#include "ShapeTestUtil.h"

#include "core/FileFaults.h"
#include "shape/CShapefileObject.h"

using namespace shapetest;

namespace
{
// A polyline set of `count` one-part records; record i runs through (10i, 0), (10i, 1), ... with
// `points` points, and its attributes are NAME "r<i>" and IDX i.
std::wstring MakeLineSet(const std::string& folder, DWORD count, int points = 4,
                         ShapefileFeatureType type = SHAPE_POLYLINE)
{
    const std::wstring dir = Folder(folder);
    CDbfFieldDescriptorEx name, idx;
    name.m_strName = L"NAME";
    name.m_nType = DBF_FIELD_CHARACTER;
    name.m_nLength = 8;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&name, &idx};
    CShapefileObject set;
    const std::wstring path = dir + L"\\lines.shp";
    EXPECT_TRUE(set.Create(path.c_str(), type, fields, 2));
    for (DWORD i = 0; i < count; ++i)
    {
        CPolyline line;
        for (int p = 0; p < points; ++p)
            line.AddPoint(10.0 * i, p);
        CShapeCoordRecord record(line, false);
        record.SetType(type);
        if (type == SHAPE_POLYLINEZ)
        {
            std::vector<double> z(points);
            for (int p = 0; p < points; ++p)
                z[p] = 100.0 * i + p;
            record.SetZ(points, z.data(), z.front(), z.back());
        }
        EXPECT_TRUE(set.AppendElement(record));
        CStringArray values;
        values.Add(CString(("r" + std::to_string(i)).c_str()));
        values.Add(CString(std::to_string(i).c_str()));
        EXPECT_TRUE(set.AppendDBRecord(values));
    }
    set.Close();
    return path;
}

std::string Info(const std::wstring& path)
{
    return OgrInfo(Host(path).replace_extension(".SHP"));
}

// The number of features ogrinfo lists.
int FeatureCount(const std::string& info)
{
    int n = 0;
    for (size_t at = info.find("OGRFeature("); at != std::string::npos; at = info.find("OGRFeature(", at + 1))
        ++n;
    return n;
}

std::wstring Value(CShapefileObject& set, DWORD record, int field)
{
    CStringArray values;
    if (!set.GetDatabase().ReadRecord(record, values))
        return L"<unreadable>";
    CString v(values[field]);
    v.TrimRight();
    return v.Str();
}

fs::path Shp(const std::wstring& path)
{
    return Host(path).replace_extension(".SHP");
}
fs::path Shx(const std::wstring& path)
{
    return Host(path).replace_extension(".SHX");
}
fs::path Dbf(const std::wstring& path)
{
    return Host(path).replace_extension(".dbf");
}
// A polygon set of one record, the ring (0 0, 0 10, 5 15, 10 10, 10 0, 0 0), opened for editing.
void OpenRingSet(const std::string& folder, CShapefileObject& set, std::wstring& path)
{
    const std::wstring dir = Folder(folder);
    path = dir + L"\\ring.shp";
    CDbfFieldDescriptorEx idx;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&idx};
    ASSERT_TRUE(set.Create(path.c_str(), SHAPE_POLYGON, fields, 1));
    CPolyline ring;
    for (const auto& p : {std::pair{0, 0}, {0, 10}, {5, 15}, {10, 10}, {10, 0}, {0, 0}})
        ring.AddPoint(p.first, p.second);
    ASSERT_TRUE(set.AppendElement(CShapeCoordRecord(ring, true)));
    CStringArray values;
    values.Add(L"1");
    ASSERT_TRUE(set.AppendDBRecord(values));
}

} // namespace

// A record appended to an open set (as the program appends the pieces of a split area) is in
// the files after a flush, headers and all: another reader sees it while the set stays open.
TEST(ShapefileEdit, AnAppendedRecordIsInTheFilesAfterAFlush)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-append", 2);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    CPolyline line;
    line.AddPoint(50.0, 0.0);
    line.AddPoint(50.0, 5.0);
    ASSERT_TRUE(set.AppendElement(line, false));
    CStringArray values;
    values.Add(L"r2");
    values.Add(L"2");
    ASSERT_TRUE(set.AppendDBRecord(values));
    EXPECT_TRUE(set.Flush());
    EXPECT_TRUE(set.FlushDB());
    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 3) << info;
    EXPECT_NE(info.find("LINESTRING (50 0,50 5)"), std::string::npos) << info;
    EXPECT_EQ(2 * BE32(ReadBytes(Shx(path)), 24), fs::file_size(Shx(path)));
    EXPECT_EQ(2 * BE32(ReadBytes(Shp(path)), 24), fs::file_size(Shp(path)));
}

TEST(ShapefileEdit, MarkAndUndeleteKeepShapesAndAttributesInStep)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-mark", 4);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    ASSERT_TRUE(set.MarkAsDeleted(2));
    EXPECT_TRUE(set.DoesNeedCompact());
    EXPECT_TRUE(set.Flush());
    EXPECT_TRUE(set.FlushDB());
    const auto shp = ReadBytes(Shp(path));
    const size_t rec2 = 2 * BE32(ReadBytes(Shx(path)), 100 + 16);
    EXPECT_EQ(LE32(shp, rec2 + 8), 0u);
    EXPECT_FALSE(set.GetDatabase().IsValidRecord(2));
    EXPECT_EQ(FeatureCount(Info(path)), 3) << "ogrinfo passes over the deleted record";

    ASSERT_TRUE(set.Undelete(2));
    EXPECT_TRUE(set.Flush());
    EXPECT_TRUE(set.FlushDB());
    EXPECT_EQ(LE32(ReadBytes(Shp(path)), rec2 + 8), 3u);
    EXPECT_TRUE(set.GetDatabase().IsValidRecord(2)) << "the attribute record is live again";
    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 4);
    EXPECT_NE(info.find("NAME (String) = r2"), std::string::npos) << info;
}

TEST(ShapefileEdit, UndeleteRestoresTheRecordsOwnType)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-undelete", 2, 3, SHAPE_POLYLINEZ);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        CPolyline plain;
        plain.AddPoint(1, 1);
        plain.AddPoint(2, 2);
        ASSERT_TRUE(set.AppendElement(plain, false)); // a type 3 record in a Z set
        CStringArray values;
        values.Add(L"plain");
        values.Add(L"2");
        ASSERT_TRUE(set.AppendDBRecord(values));
        ASSERT_TRUE(set.MarkAsDeleted(2));
        ASSERT_TRUE(set.Undelete(2));
        CShapeCoordRecord record;
        ASSERT_TRUE(set.ReadElement(2, record));
        EXPECT_EQ(record.GetType(), SHAPE_POLYLINE);
        // Deleted in one session, restored in another: the type is judged from the record's size.
        ASSERT_TRUE(set.MarkAsDeleted(2));
        ASSERT_TRUE(set.MarkAsDeleted(1));
    }
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    ASSERT_TRUE(set.Undelete(2));
    ASSERT_TRUE(set.Undelete(1));
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(2, record));
    EXPECT_EQ(record.GetType(), SHAPE_POLYLINE);
    ASSERT_TRUE(set.ReadElement(1, record));
    EXPECT_EQ(record.GetType(), SHAPE_POLYLINEZ);
    DWORD count = 0;
    EXPECT_EQ(record.GetZ(count)[2], 102.0);
    set.Close();
    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 3) << info;
    EXPECT_NE(info.find("(10 0 100,10 1 101,10 2 102)"), std::string::npos) << info;
}

TEST(ShapefileEdit, InsertPointAppendsTheGrownRecordThenDeletesTheOld)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-insert", 10);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    ASSERT_TRUE(set.InsertPoint(5, 1, 50.5, 0.5));
    EXPECT_EQ(set.GetNumElements(), 11u);
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(5, record));
    EXPECT_EQ(record.GetType(), SHAPE_NULL);
    EXPECT_FALSE(set.GetDatabase().IsValidRecord(5));
    ASSERT_TRUE(set.ReadElement(10, record));
    ASSERT_EQ(record.GetNumPoints(), 5u);
    double x, y;
    record.GetPoint(1, x, y);
    EXPECT_EQ(x, 50.5);
    EXPECT_EQ(Value(set, 10, 0), L"r5");
    EXPECT_TRUE(set.DoesNeedCompact());

    // A record of two parts or of one point is refused with nothing changed.
    CShapeCoordRecord twoParts(SHAPE_POLYLINE);
    twoParts.AddPart(1, 1);
    twoParts.AddPoint(2, 2);
    twoParts.AddPart(3, 3);
    twoParts.AddPoint(4, 4);
    ASSERT_TRUE(set.AppendElement(twoParts));
    CStringArray values;
    values.Add(L"two");
    values.Add(L"11");
    ASSERT_TRUE(set.AppendDBRecord(values));
    EXPECT_TRUE(set.Flush());
    EXPECT_TRUE(set.FlushDB());
    const auto before = ReadBytes(Shp(path));
    EXPECT_FALSE(set.InsertPoint(11, 1, 0, 0));
    EXPECT_TRUE(set.Flush());
    EXPECT_EQ(ReadBytes(Shp(path)), before);
    EXPECT_EQ(set.GetNumElements(), 12u);
    set.Close();

    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 11) << info;
    EXPECT_NE(info.find("LINESTRING (50 0,50.5 0.5,50 1,50 2,50 3)"), std::string::npos) << info;
}

TEST(ShapefileEdit, PointEditsRewriteInPlace)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-points", 3, 5);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    const auto sizeBefore = fs::file_size(Shp(path));
    ASSERT_TRUE(set.MovePoint(1, 2, 11, 2.5));
    EXPECT_FALSE(set.MovePoint(1, 5, 0, 0)) << "no point 5";
    ASSERT_TRUE(set.DeletePoint(2, 0));
    EXPECT_FALSE(set.DeletePoint(2, 4));
    ASSERT_TRUE(set.MoveElement(0, 1, -1));
    EXPECT_EQ(set.GetNumElements(), 3u);
    set.Close();
    EXPECT_EQ(fs::file_size(Shp(path)), sizeBefore);
    const std::string info = Info(path);
    EXPECT_NE(info.find("LINESTRING (1 -1,1 0,1 1,1 2,1 3)"), std::string::npos) << info;
    EXPECT_NE(info.find("LINESTRING (10 0,10 1,11.0 2.5,10 3,10 4)"), std::string::npos) << info;
    EXPECT_NE(info.find("LINESTRING (20 1,20 2,20 3,20 4)"), std::string::npos) << info;
}

TEST(ShapefileEdit, SplitAndMergeAppendWithAttributes)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-split", 2, 6);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    EXPECT_FALSE(set.SplitElement(0, 0));
    EXPECT_FALSE(set.SplitElement(0, 5));
    ASSERT_TRUE(set.SplitElement(0, 2));
    ASSERT_EQ(set.GetNumElements(), 3u);
    EXPECT_EQ(Value(set, 2, 0), L"r0");

    ASSERT_TRUE(set.MergeElements(1, 2));
    ASSERT_EQ(set.GetNumElements(), 4u);
    CShapeCoordRecord merged;
    ASSERT_TRUE(set.ReadElement(3, merged));
    EXPECT_EQ(merged.GetNumParts(), 2u);
    EXPECT_EQ(merged.GetNumPoints(), 10u);
    EXPECT_EQ(Value(set, 3, 0), L"r1");

    // An element whose attribute record is deleted is not split: the table would fall out of step.
    ASSERT_TRUE(set.GetDatabase().MarkRecordAsDeleted(1));
    EXPECT_FALSE(set.SplitElement(1, 2));
    EXPECT_FALSE(set.MergeElements(1, 0));
    EXPECT_EQ(set.GetNumElements(), 4u);
    EXPECT_EQ(set.GetNumDBRecords(), 4u);
    set.Close();

    const std::string info = Info(path);
    EXPECT_NE(info.find("LINESTRING (0 0,0 1,0 2)"), std::string::npos) << info;
    EXPECT_NE(info.find("LINESTRING (0 2,0 3,0 4,0 5)"), std::string::npos) << info;
    EXPECT_NE(info.find("MULTILINESTRING ((10 0,10 1,10 2,10 3,10 4,10 5),(0 2,0 3,0 4,0 5))"),
              std::string::npos)
        << info;
}

TEST(ShapefileEdit, MergeJoinsMultipointsAndZValues)
{
    const std::wstring dir = Folder("edit-merge");
    CDbfFieldDescriptorEx idx;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&idx};
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\mp.shp").c_str(), SHAPE_MULTIPOINTZ, fields, 1));
    for (int i = 0; i < 2; ++i)
    {
        CShapeCoordRecord record(SHAPE_MULTIPOINTZ);
        const double xy[] = {double(i), 0, double(i), 1}, z[] = {10.0 * i, 10.0 * i + 1};
        record.SetPoints(2, xy);
        record.SetZ(2, z, z[0], z[1]);
        ASSERT_TRUE(set.AppendElement(record));
        CStringArray values;
        values.Add(CString(std::to_string(i).c_str()));
        ASSERT_TRUE(set.AppendDBRecord(values));
    }
    ASSERT_TRUE(set.MergeElements(0, 1));
    CShapeCoordRecord merged;
    ASSERT_TRUE(set.ReadElement(2, merged));
    EXPECT_EQ(merged.GetNumPoints(), 4u);
    DWORD count = 0;
    const double* z = merged.GetZ(count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(z[3], 11.0);
    double lo, hi;
    merged.GetZMinMax(lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 11.0);
}

TEST(ShapefileEdit, DeleteElementByPosition)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-delete", 4);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    // The last record goes from all three files.
    ASSERT_TRUE(set.DeleteElement(3));
    EXPECT_EQ(set.GetNumElements(), 3u);
    EXPECT_EQ(set.GetNumDBRecords(), 3u);
    // A record as large as the last one takes the last one (and its attributes) in its place.
    ASSERT_TRUE(set.DeleteElement(0));
    EXPECT_EQ(set.GetNumElements(), 2u);
    EXPECT_EQ(Value(set, 0, 0), L"r2");
    // A smaller record is only marked.
    CPolyline longer;
    for (int p = 0; p < 8; ++p)
        longer.AddPoint(99, p);
    ASSERT_TRUE(set.AppendElement(longer, false));
    CStringArray values;
    values.Add(L"long");
    values.Add(L"9");
    ASSERT_TRUE(set.AppendDBRecord(values));
    ASSERT_TRUE(set.DeleteElement(1));
    EXPECT_EQ(set.GetNumElements(), 3u);
    EXPECT_TRUE(set.DoesNeedCompact());
    set.Close();
    EXPECT_EQ(fs::file_size(Shx(path)), 100u + 3 * 8);
    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 2) << info;
    EXPECT_NE(info.find("NAME (String) = r2"), std::string::npos) << info;
    EXPECT_NE(info.find("LINESTRING (20 0,20 1,20 2,20 3)"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = long"), std::string::npos) << info;
    EXPECT_EQ(info.find("r1"), std::string::npos) << info;
}

TEST(ShapefileEdit, CompactRemovesDeletedRecordsFromAllThreeFiles)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-compact", 5);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    // A record rewritten smaller keeps its room until compaction.
    ASSERT_TRUE(set.DeletePoint(4, 3));
    ASSERT_TRUE(set.MarkAsDeleted(1));
    ASSERT_TRUE(set.MarkAsDeleted(3));
    ASSERT_TRUE(set.Compact());
    EXPECT_FALSE(set.DoesNeedCompact());
    EXPECT_EQ(set.GetNumElements(), 3u);
    EXPECT_EQ(set.GetNumDBRecords(), 3u);
    EXPECT_EQ(Value(set, 1, 0), L"r2");
    EXPECT_EQ(Value(set, 2, 0), L"r4");
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(2, record));
    EXPECT_EQ(record.GetNumPoints(), 3u);
    set.Close();

    auto shp = ReadBytes(Shp(path)), shx = ReadBytes(Shx(path));
    EXPECT_EQ(shx.size(), 100u + 24);
    EXPECT_EQ(BE32(shx, 24) * 2, shx.size());
    EXPECT_EQ(BE32(shp, 24) * 2, shp.size());
    // Exact sizes: two records of four points and one of three.
    EXPECT_EQ(shp.size(), 100u + 2 * (8 + 2 * (22 + 2 + 32)) + (8 + 2 * (22 + 2 + 24)));
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(BE32(shp, 2 * BE32(shx, 100 + 8 * i)), i + 1) << "records are renumbered";
    const std::string info = Info(path);
    EXPECT_EQ(FeatureCount(info), 3) << info;
    EXPECT_NE(info.find("NAME (String) = r0"), std::string::npos) << info;
    EXPECT_NE(info.find("LINESTRING (40 0,40 1,40 2)"), std::string::npos) << info;
    EXPECT_EQ(info.find("r1"), std::string::npos) << info;
    for (const auto& entry : fs::directory_iterator(Host(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos)
            << entry.path() << ": no temporary or set-aside file stays";
}

TEST(ShapefileEdit, CompactThatCannotFinishLeavesTheSetAsItWas)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-compact-fail", 3);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        ASSERT_TRUE(set.MarkAsDeleted(0));
    }
    // The last record's index entry points past the end of the main file.
    auto shx = ReadBytes(Shx(path));
    shx[116] = 0x10;
    WriteBytes(Shx(path), shx);
    const auto shp = ReadBytes(Shp(path)), dbf = ReadBytes(Dbf(path));

    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    EXPECT_FALSE(set.Compact());
    CShapeCoordRecord record;
    EXPECT_TRUE(set.ReadElement(1, record)) << "the set stays open and readable";
    set.Close();
    EXPECT_EQ(ReadBytes(Shp(path)), shp);
    EXPECT_EQ(ReadBytes(Shx(path)), shx);
    EXPECT_EQ(ReadBytes(Dbf(path)), dbf);
}

TEST(ShapefileEdit, CompactWhoseSwapFailsKeepsTheWholeOldSet)
{
    REQUIRE_GDAL();
    // A folder standing at the name one of the old files is moved aside to makes that rename fail
    // after the ones before it have been done: first, second and third of the three files.
    for (const char* blocked : {"lines~old.SHP", "lines~old.SHX", "lines~old.dbf"})
    {
        SCOPED_TRACE(blocked);
        const std::wstring path = MakeLineSet("edit-compact-swap", 3);
        {
            CShapefileObject set;
            ASSERT_TRUE(set.Open(path.c_str(), 66));
            ASSERT_TRUE(set.MarkAsDeleted(1));
        }
        const auto shp = ReadBytes(Shp(path)), shx = ReadBytes(Shx(path)), dbf = ReadBytes(Dbf(path));
        const std::string before = Info(path);
        ASSERT_EQ(FeatureCount(before), 2) << before;
        const fs::path folder = Host(path).parent_path();
        fs::create_directory(folder / blocked);

        {
            CShapefileObject set;
            ASSERT_TRUE(set.Open(path.c_str(), 66));
            EXPECT_FALSE(set.Compact());
            EXPECT_EQ(set.GetNumElements(), 3u) << "the old set stays open";
            CShapeCoordRecord record;
            ASSERT_TRUE(set.ReadElement(2, record));
            EXPECT_EQ(record.GetPoints().GetPoint(0), CPoint2D(20, 0));
            EXPECT_EQ(Value(set, 2, 0), L"r2");
        }
        EXPECT_EQ(ReadBytes(Shp(path)), shp);
        EXPECT_EQ(ReadBytes(Shx(path)), shx);
        EXPECT_EQ(ReadBytes(Dbf(path)), dbf);
        EXPECT_EQ(Info(path), before);
        for (const auto& entry : fs::directory_iterator(folder))
        {
            if (entry.path().filename() != blocked)
            {
                EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos)
                    << entry.path() << " stays behind";
            }
        }

        // Once the way is clear the same compaction goes through.
        fs::remove(folder / blocked);
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        ASSERT_TRUE(set.Compact());
        set.Close();
        const std::string after = Info(path);
        EXPECT_EQ(FeatureCount(after), 2) << after;
        EXPECT_NE(after.find("LINESTRING (20 0,20 1,20 2,20 3)"), std::string::npos) << after;
        EXPECT_EQ(after.find("r1"), std::string::npos) << after;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos)
                << entry.path() << " stays behind";
    }
}

// A compaction that a power cut stopped while its files changed places, after each of its moves
// (the old main file, index and table set aside in turn, then the new table, index and main file
// put in place): the set then opens as it was before the compaction until the new main file has
// its name, and as compacted from then on, and no set-aside or temporary file stays.
TEST(ShapefileEdit, ACompactionStoppedAtEachMoveOfItsSwapOpensAsTheOldOrTheNewSet)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-compact-cut", 3);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        ASSERT_TRUE(set.MarkAsDeleted(1));
    }
    const std::vector<fs::path> targets = {Shp(path), Shx(path), Dbf(path)};
    const auto named = [](const fs::path& target, const char* mark)
    { return target.parent_path() / (target.stem().string() + mark + target.extension().string()); };
    std::vector<std::vector<unsigned char>> oldBytes, newBytes;
    for (const fs::path& t : targets)
        oldBytes.push_back(ReadBytes(t));
    const std::string before = Info(path);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        ASSERT_TRUE(set.Compact());
    }
    for (const fs::path& t : targets)
        newBytes.push_back(ReadBytes(t));
    const std::string after = Info(path);
    ASSERT_EQ(FeatureCount(before), 2) << before;
    ASSERT_NE(before, after);

    // The moves of the swap, in their order: (from, to).
    std::vector<std::pair<fs::path, fs::path>> moves;
    for (const fs::path& t : targets)
        moves.emplace_back(t, named(t, "~old"));
    for (size_t i = targets.size(); i-- > 0;)
        moves.emplace_back(named(targets[i], "~compact"), targets[i]);
    for (size_t done = 0; done <= moves.size(); ++done)
    {
        SCOPED_TRACE("stopped after move " + std::to_string(done));
        for (size_t i = 0; i < targets.size(); ++i)
        {
            WriteBytes(targets[i], oldBytes[i]);
            WriteBytes(named(targets[i], "~compact"), newBytes[i]);
        }
        for (size_t m = 0; m < done; ++m)
            fs::rename(moves[m].first, moves[m].second);
        const bool compacted = done == moves.size();
        {
            CShapefileObject set;
            ASSERT_TRUE(set.Open(path.c_str(), 66));
            EXPECT_EQ(set.GetNumElements(), compacted ? 2u : 3u);
        }
        EXPECT_EQ(Info(path), compacted ? after : before);
        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ(ReadBytes(targets[i]), compacted ? newBytes[i] : oldBytes[i]) << targets[i];
        for (const auto& entry : fs::directory_iterator(targets[0].parent_path()))
            EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos)
                << entry.path() << " stays behind";
    }
}

TEST(ShapefileEdit, CompactCarriesRecordsItCannotParse)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("edit-compact-raw");
    CDbfFieldDescriptorEx idx;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&idx};
    const std::wstring path = dir + L"\\mp.shp";
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Create(path.c_str(), SHAPE_MULTIPOINT, fields, 1));
        for (int i = 0; i < 4; ++i)
        {
            CShapeCoordRecord record(SHAPE_MULTIPOINT);
            const double xy[] = {double(i), double(i)};
            record.SetPoints(1, xy);
            ASSERT_TRUE(set.AppendElement(record));
            CStringArray values;
            values.Add(CString(std::to_string(i).c_str()));
            ASSERT_TRUE(set.AppendDBRecord(values));
        }
        ASSERT_TRUE(set.MarkAsDeleted(0));
    }
    // Record 1 claims no points: it cannot be read, but the records after it must not be lost.
    auto shp = ReadBytes(Shp(path));
    const size_t rec1 = 100 + 8 + 56;
    shp[rec1 + 8 + 36] = 0;
    WriteBytes(Shp(path), shp);

    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    CShapeCoordRecord record;
    EXPECT_FALSE(set.ReadElement(1, record));
    ASSERT_TRUE(set.Compact());
    EXPECT_EQ(set.GetNumElements(), 3u);
    EXPECT_EQ(set.GetNumDBRecords(), 3u);
    ASSERT_TRUE(set.ReadElement(2, record));
    double x, y;
    record.GetPoint(0, x, y);
    EXPECT_EQ(x, 3.0);
    EXPECT_EQ(Value(set, 2, 0), L"3");
}

TEST(ShapefileEdit, EditedAndCompactedGdalSetsKeepTheirZAndM)
{
    REQUIRE_GDAL();
    struct
    {
        const char* fixture;
        const char* options;
        const char* moved; // record 0 moved by (1, 1), as ogrinfo shows it
    } cases[] = {
        {"linez.geojson", "", "MULTILINESTRING Z ((1 1 1,2 2 2),(3 3 3,4 4 4,5 5 5))"},
        {"polygonz.geojson", "",
         "MULTIPOLYGON Z (((1 1 1,1 11 2,11 11 3,11 1 4,1 1 1)),((3 3 5,3 5 8,5 5 7,5 3 6,3 3 5)))"},
        {"pointm.csv", "-oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt POINTM", "POINT M (2 3 3)"},
        {"pointz.geojson", "", "POINT Z (2 3 3.5)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const std::wstring dir = Folder("edit-gdal");
        MakeShapefile(Host(dir) / "set.shp", c.fixture, c.options);
        const std::wstring path = dir + L"\\set.shp";
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        const DWORD count = set.GetNumElements();
        ASSERT_TRUE(set.MoveElement(0, 1, 1));
        ASSERT_TRUE(set.Compact());
        EXPECT_EQ(set.GetNumElements(), count);
        set.Close();
        const std::string info = OgrInfo(Host(dir) / "set.shp");
        EXPECT_NE(info.find(c.moved), std::string::npos) << info;
        EXPECT_EQ(FeatureCount(info), static_cast<int>(count)) << info;
    }
}

TEST(ShapefileEdit, SplitKeepsPartsAndZValuesOfBothHalves)
{
    const std::wstring dir = Folder("edit-split-parts");
    CDbfFieldDescriptorEx idx;
    idx.m_strName = L"IDX";
    idx.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&idx};
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\z.shp").c_str(), SHAPE_POLYLINEZ, fields, 1));
    CShapeCoordRecord record(SHAPE_POLYLINEZ);
    const double xy[] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, z[] = {10, 11, 12, 13, 14, 15};
    const DWORD starts[] = {0, 3};
    record.SetPoints(6, xy);
    record.SetParts(2, starts);
    record.SetZ(6, z, 10, 15);
    ASSERT_TRUE(set.AppendElement(record));
    CStringArray values;
    values.Add(L"7");
    ASSERT_TRUE(set.AppendDBRecord(values));

    ASSERT_TRUE(set.SplitElement(0, 2));
    CShapeCoordRecord first, second;
    ASSERT_TRUE(set.ReadElement(0, first));
    ASSERT_TRUE(set.ReadElement(1, second));
    // Deleting the points one by one gives these parts: the first half is one part of points
    // 0-2; the second half holds point 2 in its first part and the old second part after it.
    ASSERT_EQ(first.GetNumPoints(), 3u);
    EXPECT_EQ(first.GetNumParts(), 1u);
    ASSERT_EQ(second.GetNumPoints(), 4u);
    ASSERT_EQ(second.GetNumParts(), 2u);
    EXPECT_EQ(second.GetPartIndex(1), 1u);
    DWORD count = 0;
    EXPECT_EQ(first.GetZ(count)[2], 12.0);
    const double* secondZ = second.GetZ(count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(secondZ[0], 12.0);
    EXPECT_EQ(secondZ[3], 15.0);
    EXPECT_EQ(Value(set, 1, 0), L"7");
}

// A polygon's ring stays closed under every point edit: its first and last points are one vertex.
// Each case edits a fresh set holding one ring and reads it back with ogrinfo, which also warns
// of any ring left open.
TEST(ShapefileEdit, PointEditsKeepARingClosed)
{
    REQUIRE_GDAL();
    struct Case
    {
        const char* what;
        std::function<bool(CShapefileObject&)> edit;
        const char* polygon;
    };
    // The ring (0 0, 0 10, 5 15, 10 10, 10 0, 0 0).
    const Case cases[] = {
        {"first point moved", [](CShapefileObject& s) { return s.MovePoint(0, 0, -1, -2); },
         "POLYGON ((-1 -2,0 10,5 15,10 10,10 0,-1 -2))"},
        {"last point moved", [](CShapefileObject& s) { return s.MovePoint(0, 5, -1, -2); },
         "POLYGON ((-1 -2,0 10,5 15,10 10,10 0,-1 -2))"},
        {"a middle point moved", [](CShapefileObject& s) { return s.MovePoint(0, 2, 5, 20); },
         "POLYGON ((0 0,0 10,5 20,10 10,10 0,0 0))"},
        {"first point deleted", [](CShapefileObject& s) { return s.DeletePoint(0, 0); },
         "POLYGON ((0 10,5 15,10 10,10 0,0 10))"},
        {"last point deleted", [](CShapefileObject& s) { return s.DeletePoint(0, 5); },
         "POLYGON ((10 0,0 10,5 15,10 10,10 0))"},
        {"a point put at the start", [](CShapefileObject& s) { return s.InsertPoint(0, 0, -5, 5); },
         "POLYGON ((-5 5,0 0,0 10,5 15,10 10,10 0,-5 5))"},
        {"a point put at the end", [](CShapefileObject& s) { return s.InsertPoint(0, 6, -5, 5); },
         "POLYGON ((-5 5,0 10,5 15,10 10,10 0,0 0,-5 5))"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CShapefileObject set;
        std::wstring path;
        ASSERT_NO_FATAL_FAILURE(OpenRingSet("edit-ring-" + std::to_string(&c - cases), set, path));
        ASSERT_TRUE(c.edit(set));
        set.Close();
        const std::string info = Info(path);
        EXPECT_NE(info.find(c.polygon), std::string::npos) << info;
        EXPECT_EQ(info.find("Non closed ring"), std::string::npos) << info;
    }
}

// A ring split at a vertex becomes two rings, cut along the chord from its first point to that
// vertex, each closed; a cut that would leave a piece without three vertices of its own is refused.
TEST(ShapefileEdit, SplitCutsARingIntoTwoClosedRings)
{
    REQUIRE_GDAL();
    CShapefileObject set;
    std::wstring path;
    ASSERT_NO_FATAL_FAILURE(OpenRingSet("edit-split-ring", set, path));
    EXPECT_FALSE(set.SplitElement(0, 1));
    EXPECT_FALSE(set.SplitElement(0, 4));
    ASSERT_EQ(set.GetNumElements(), 1u);
    ASSERT_TRUE(set.SplitElement(0, 2));
    ASSERT_EQ(set.GetNumElements(), 2u);
    EXPECT_EQ(Value(set, 1, 0), L"1");
    set.Close();
    const std::string info = Info(path);
    EXPECT_NE(info.find("POLYGON ((0 0,0 10,5 15,0 0))"), std::string::npos) << info;
    EXPECT_NE(info.find("POLYGON ((5 15,10 10,10 0,0 0,5 15))"), std::string::npos) << info;
    EXPECT_EQ(info.find("Non closed ring"), std::string::npos) << info;
}

// An edit whose attributes cannot be written is not made: a table that cannot be opened for
// writing (another handle denies writing) refuses it before the geometry is touched, and a write
// of the table that fails takes back what the edit wrote. Each time the three files keep their
// bytes, the table stays open and the file error names the table.
TEST(ShapefileEdit, AnEditWhoseTableCannotBeWrittenLeavesTheSetAsItWas)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeLineSet("edit-table-fails", 3);
    const auto shp = ReadBytes(Shp(path)), shx = ReadBytes(Shx(path)), dbf = ReadBytes(Dbf(path));
    const std::string before = Info(path);
    const std::wstring table = Host(path).replace_extension(".dbf").filename().wstring();
    const struct
    {
        const char* why;
        std::function<bool(CShapefileObject&)> edit;
    } edits[] = {
        {"delete", [](CShapefileObject& s) { return s.MarkAsDeleted(1); }},
        {"delete by position", [](CShapefileObject& s) { return s.DeleteElement(0); }},
        {"insert a point", [](CShapefileObject& s) { return s.InsertPoint(1, 1, 10, 0.5); }},
        {"split", [](CShapefileObject& s) { return s.SplitElement(2, 2); }},
    };
    for (const auto& e : edits)
    {
        SCOPED_TRACE(e.why);
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        {
            // While the set's table is open for reading only.
            CFile other;
            ASSERT_TRUE(other.Open((path.substr(0, path.size() - 3) + L"dbf").c_str(),
                                   CFile::modeRead | CFile::shareDenyWrite));
            EXPECT_FALSE(e.edit(set));
            EXPECT_NE(set.GetLastFileError().Find(L"sharing violation"), -1) << set.GetLastFileError().Str();
            EXPECT_NE(set.GetLastFileError().Find(table.c_str()), -1) << set.GetLastFileError().Str();
        }
        {
            FileFaults::Scope armed(Dbf(path));
            FileFaults::FailNth(FileFaults::Op::Write, 1);
            EXPECT_FALSE(e.edit(set));
            EXPECT_EQ(FileFaults::Counted().failed, 1u);
        }
        EXPECT_NE(set.GetLastFileError().Find(table.c_str()), -1) << set.GetLastFileError().Str();
        EXPECT_TRUE(set.HasDatabase());
        EXPECT_EQ(set.GetNumElements(), 3u);
        EXPECT_EQ(Value(set, 1, 0), L"r1");
        set.Close();
        EXPECT_EQ(ReadBytes(Shp(path)), shp);
        EXPECT_EQ(ReadBytes(Shx(path)), shx);
        EXPECT_EQ(ReadBytes(Dbf(path)), dbf);
    }
    EXPECT_EQ(Info(path), before);
}

// A set whose table is there but does not open is never compacted: its geometry records would be
// renumbered and its attribute records not.
TEST(ShapefileEdit, CompactRefusesASetWhoseTableIsClosed)
{
    const std::wstring path = MakeLineSet("edit-compact-closed-table", 3);
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        ASSERT_TRUE(set.MarkAsDeleted(1));
    }
    auto dbf = ReadBytes(Dbf(path));
    dbf[10] = dbf[11] = 0; // a record length of 0: the table does not open
    WriteBytes(Dbf(path), dbf);
    const auto shp = ReadBytes(Shp(path)), shx = ReadBytes(Shx(path));

    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    ASSERT_TRUE(set.IsDatabaseDamaged());
    EXPECT_FALSE(set.Compact());
    set.Close();
    EXPECT_EQ(ReadBytes(Shp(path)), shp);
    EXPECT_EQ(ReadBytes(Shx(path)), shx);
    EXPECT_EQ(ReadBytes(Dbf(path)), dbf);
}
