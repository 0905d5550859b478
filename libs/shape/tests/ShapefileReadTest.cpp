// Reading shapefile sets written by GDAL, file names in another letter case, the index rebuilt
// from the main file, the user messages of Open, and damaged files.
#include "ShapeTestUtil.h"

#include "shape/CShapefileObject.h"
#include "ui/MessageBox.h"

#include <cmath>
#include <functional>
#include <optional>

using namespace shapetest;

namespace
{
// What one record should yield. parts holds the index of each part's first point, and xy
// alternates x and y, so ten numbers mean five points. An empty z or m means the record must
// report no such values, not zeros.
struct Expected
{
    // Compared with the type the record itself reports, apart from the type of the whole set.
    ShapefileFeatureType type;
    // Point records expect one part starting at 0, while multipoint records expect no parts at
    // all.
    std::vector<DWORD> parts;
    std::vector<double> xy;
    std::vector<double> z;
    std::vector<double> m;
};

// One source file and what its shapefile should hold. fixture and options go to MakeShapefile
// unchanged, and records follow file order because the tests match them by index.
struct SetCase
{
    const char* fixture;
    const char* options;
    // Checked even when records is empty, so an empty set must still report its type.
    ShapefileFeatureType setType;
    std::vector<Expected> records;
};

// The coordinates of the fixtures, which ogrinfo shows for the sets ogr2ogr makes of them (rings
// as GDAL stores them).
const std::vector<SetCase>& SetCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The empty fixture has no geometry to take a type from, hence its -nlt POINT. The M
    // values come from WKT in a CSV file, as GeoJSON has no measure.
    static const std::vector<SetCase> cases = {
        {"points.geojson",
         "-lco ENCODING=CP1252",
         SHAPE_POINT,
         {{SHAPE_POINT, {0}, {1.5, 2.25}, {}, {}},
          {SHAPE_POINT, {0}, {-3.125, 4000000.5}, {}, {}},
          {SHAPE_POINT, {0}, {500000.25, -0.0625}, {}, {}}}},
        {"multipoints.geojson",
         "",
         SHAPE_MULTIPOINT,
         {{SHAPE_MULTIPOINT, {}, {0, 0, 1, 1, 2, 0.5}, {}, {}}, {SHAPE_MULTIPOINT, {}, {10, -10}, {}, {}}}},
        {"lines.geojson",
         "",
         SHAPE_POLYLINE,
         {{SHAPE_POLYLINE, {0, 3}, {0, 0, 1, 1, 2, 0, 5, 5, 6, 6}, {}, {}},
          {SHAPE_POLYLINE, {0}, {-1, -1, -2, -3, -4, -5, -6, -7}, {}, {}}}},
        {"polygons.geojson",
         "",
         SHAPE_POLYGON,
         {{SHAPE_POLYGON, {0, 5}, {0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 4, 2, 4, 4, 2, 4, 2, 2}, {}, {}},
          {SHAPE_POLYGON,
           {0, 5},
           {20, 0, 20, 5, 25, 5, 25, 0, 20, 0, 30, 0, 30, 5, 35, 5, 35, 0, 30, 0},
           {},
           {}}}},
        {"pointz.geojson",
         "",
         SHAPE_POINTZ,
         {{SHAPE_POINTZ, {0}, {1, 2}, {3.5}, {}}, {SHAPE_POINTZ, {0}, {4, 5}, {-6}, {}}}},
        {"linez.geojson",
         "",
         SHAPE_POLYLINEZ,
         {{SHAPE_POLYLINEZ, {0, 2}, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, {1, 2, 3, 4, 5}, {}}}},
        {"polygonz.geojson",
         "",
         SHAPE_POLYGONZ,
         {{SHAPE_POLYGONZ,
           {0, 5},
           {0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 2, 2, 2, 4, 4, 4, 4, 2, 2, 2},
           {1, 2, 3, 4, 1, 5, 8, 7, 6, 5},
           {}}}},
        {"pointm.csv",
         "-oo GEOM_POSSIBLE_NAMES=WKT -oo KEEP_GEOM_COLUMNS=NO -nlt POINTM",
         SHAPE_POINTM,
         {{SHAPE_POINTM, {0}, {1, 2}, {}, {3}}, {SHAPE_POINTM, {0}, {-4, 5.5}, {}, {6.25}}}},
        {"empty.geojson", "-nlt POINT", SHAPE_POINT, {}},
    };
    return cases;
}

// Compares one record with its expected values. A failed ASSERT here only returns from this
// function, so the calling test goes on to its next record; where tells the failures apart.
void ExpectRecord(const CShapeCoordRecord& record, const Expected& e, const std::string& where)
{
    EXPECT_EQ(record.GetType(), e.type) << where;
    // The counts must match before the loops run, since the loops index the expected vectors by
    // the record's own counts.
    ASSERT_EQ(record.GetNumPoints(), e.xy.size() / 2) << where;
    for (DWORD i = 0; i < record.GetNumPoints(); ++i)
    {
        double x = 0, y = 0;
        record.GetPoint(i, x, y);
        // Coordinates are compared without a tolerance. The fixture values, such as 2.25 or
        // -0.0625, are exact in binary, so any difference means that the bytes were misread.
        EXPECT_EQ(x, e.xy[2 * i]) << where << " point " << i;
        EXPECT_EQ(y, e.xy[2 * i + 1]) << where << " point " << i;
    }
    ASSERT_EQ(record.GetNumParts(), e.parts.size()) << where;
    for (DWORD i = 0; i < record.GetNumParts(); ++i)
        EXPECT_EQ(record.GetPartIndex(i), e.parts[i]) << where;
    DWORD count = 0;
    // GetZ returns the values and sets count to their number. For a record without Z the count
    // must be 0, and then the pointer is not touched.
    const double* z = record.GetZ(count);
    ASSERT_EQ(count, e.z.size()) << where;
    for (DWORD i = 0; i < count; ++i)
        EXPECT_EQ(z[i], e.z[i]) << where;
    const double* m = record.GetMeasure(count);
    ASSERT_EQ(count, e.m.size()) << where;
    for (DWORD i = 0; i < count; ++i)
        EXPECT_EQ(m[i], e.m[i]) << where;
}

// Makes a shapefile set in the test folder and returns the path of its main file in the backslash
// form that Open is given, while Host turns the folder into a path for the file system calls.
std::wstring MakeGdalSet(const std::string& folder, const char* fixture, const char* options,
                         const char* name)
{
    const std::wstring dir = Folder(folder);
    MakeShapefile(Host(dir) / (std::string(name) + ".shp"), fixture, options);
    // Widens name one char at a time, which is right for ASCII names only.
    return dir + L"\\" + std::wstring(name, name + std::strlen(name)) + L".shp";
}
} // namespace

TEST(ShapefileRead, EveryKindOfSetGdalWroteReadsAsGdalReadsIt)
{
    REQUIRE_GDAL();
    for (const auto& c : SetCases())
    {
        SCOPED_TRACE(c.fixture);
        const std::wstring path = MakeGdalSet("read-kinds", c.fixture, c.options, "set");
        CShapefileObject set;
        // Set up before Open so that messages shown while opening land in it; a well-formed set
        // must show none.
        MessageRecorder messages;
        ASSERT_TRUE(set.Open(path.c_str(), 66));
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(set.GetFeatureType(), c.setType);
        ASSERT_EQ(set.GetNumElements(), c.records.size());
        EXPECT_TRUE(set.HasDatabase());
        EXPECT_EQ(set.GetNumDBRecords(), c.records.size());

        // The set's box is the extent of every point.
        if (!c.records.empty())
        {
            // Starting from an inverted infinite box lets the first point set all four sides. For
            // points.geojson the result is x from -3.125 to 500000.25 and y from -0.0625 to
            // 4000000.5. An empty set has no extent, so it skips this check.
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            for (const auto& r : c.records)
                for (size_t i = 0; i < r.xy.size(); i += 2)
                {
                    minX = std::min(minX, r.xy[i]);
                    maxX = std::max(maxX, r.xy[i]);
                    minY = std::min(minY, r.xy[i + 1]);
                    maxY = std::max(maxY, r.xy[i + 1]);
                }
            CRect2D box;
            ASSERT_TRUE(set.GetBoundingBox(box));
            EXPECT_EQ(box.m_dMinX, minX);
            EXPECT_EQ(box.m_dMinY, minY);
            EXPECT_EQ(box.m_dMaxX, maxX);
            EXPECT_EQ(box.m_dMaxY, maxY);
        }

        // Sequentially from the first record, then by number from the last to the first.
        CShapeCoordRecord record;
        for (size_t n = 0; n < c.records.size(); ++n)
        {
            ASSERT_TRUE(set.ReadElement(record)) << n;
            ExpectRecord(record, c.records[n], "sequential " + std::to_string(n));
        }
        // The sequential position now lies behind the last record, so one more read must fail and
        // not start over.
        EXPECT_FALSE(set.ReadElement(record)) << "past the last record";
        // Counts down with an unsigned index: the test happens before the decrement, so three
        // records give 2, 1, 0 and an empty set gives no pass. Going backwards shows that reading
        // by number doesn't depend on the sequential position.
        for (size_t n = c.records.size(); n-- > 0;)
        {
            ASSERT_TRUE(set.ReadElement(static_cast<DWORD>(n), record)) << n;
            ExpectRecord(record, c.records[n], "by number " + std::to_string(n));
        }
        // The record count is the first number out of range; for the empty set this asks for
        // record 0.
        EXPECT_FALSE(set.ReadElement(static_cast<DWORD>(c.records.size()), record));
    }
}

// Turning off 3D reading must drop the Z values of a PolyLineZ record and leave its points and
// parts as they were.
TEST(ShapefileRead, ReadingModesLeaveOutZAndM)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeGdalSet("read-modes", "linez.geojson", "", "linez");
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 64));
    EXPECT_FALSE(set.Set3DReadingMode(false));
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(0, record));
    EXPECT_EQ(record.GetNumPoints(), 5u);
    EXPECT_EQ(record.GetNumParts(), 2u);
    // Starts at 1 so that the 0 expected below must have been written by GetZ.
    DWORD count = 1;
    record.GetZ(count);
    EXPECT_EQ(count, 0u);
    record.GetMeasure(count);
    EXPECT_EQ(count, 0u);
}

TEST(ShapefileRead, NamesInAnotherLetterCaseAreFoundAndKept)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("read-case");
    MakeShapefile(Host(dir) / "roads.shp", "lines.geojson");
    for (const char* ext : {"shp", "shx", "dbf"})
    {
        std::string upper = ext;
        for (auto& ch : upper)
            ch = static_cast<char>(std::toupper(ch));
        // Only the three files of the set are renamed; roads.prj keeps its lower case name, which
        // the listing below relies on.
        fs::rename(Host(dir) / (std::string("roads.") + ext), Host(dir) / ("ROADS." + upper));
    }
    CShapefileObject set;
    ASSERT_TRUE(set.Open((dir + L"\\roads.shp").c_str(), 66));
    EXPECT_TRUE(set.HasDatabase());
    EXPECT_EQ(set.GetNumElements(), 2u);
    CPolyline line;
    line.AddPoint(7, 8);
    line.AddPoint(9, 10);
    // The set had two elements, so this line becomes the third, and the table row appended next,
    // with the value 3, belongs to it.
    ASSERT_TRUE(set.AppendElement(line, false));
    CStringArray values;
    values.Add(L"3");
    ASSERT_TRUE(set.AppendDBRecord(values));
    // Closing comes before the folder is listed and ogrinfo reads the files, so that both see the
    // finished set.
    set.Close();

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(dir)))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified. Sorting by byte value puts upper case before lower case, so
    // roads.prj comes last. A second, lower case set created by the append would show up as extra
    // names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ROADS.DBF", "ROADS.SHP", "ROADS.SHX", "roads.prj"}));
    const std::string info = OgrInfo(Host(dir) / "ROADS.SHP");
    EXPECT_NE(info.find("LINESTRING (7 8,9 10)"), std::string::npos) << info;
    EXPECT_NE(info.find("ID (Integer) = 3"), std::string::npos) << info;
}

TEST(ShapefileRead, MissingIndexIsRebuiltFromTheMainFile)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeGdalSet("read-rebuild", "polygons.geojson", "", "poly");
    const fs::path index = Host(path).replace_extension(".shx");
    // Read before the file is removed, to serve as the reference for the rebuilt index.
    const auto original = ReadBytes(index);
    fs::remove(index);

    CShapefileObject set;
    MessageRecorder messages;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(set.GetNumElements(), 2u);
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(1, record));
    // Record 1 has two rings of five points each, so a right count shows that the rebuilt entry
    // leads to the second record and not the first.
    EXPECT_EQ(record.GetNumPoints(), 10u);
    EXPECT_FALSE(set.IsOpenForOutput()) << "the index did not exist when the set was opened";
    set.Close();
    // The rebuilt index holds GDAL's entries (its header's box and length included).
    auto rebuilt = ReadBytes(Host(path).replace_extension(".SHX"));
    EXPECT_EQ(rebuilt, original);
}

TEST(ShapefileRead, OpenShowsItsTwoMessages)
{
    REQUIRE_GDAL();
    // A main file without a valid header and no index: the set cannot be opened.
    const std::wstring dir = Folder("read-messages");
    // The zeros fill the 100 bytes of a main file header and 20 more, so the file is long enough
    // but its header has no valid file code.
    WriteBytes(Host(dir) / "bad.shp", std::vector<unsigned char>(120, 0));
    CShapefileObject set;
    MessageRecorder messages;
    EXPECT_FALSE(set.Open((dir + L"\\bad.shp").c_str(), 64));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The message names the file that could not be opened.
    EXPECT_EQ(messages.shown[0], L"SHX file is missing. Can't open basemap.\n" + dir + L"\\bad.SHP");
    EXPECT_TRUE(fs::exists(Host(dir) / "bad.SHX"));
    EXPECT_EQ(fs::file_size(Host(dir) / "bad.SHX"), 0u) << "an empty index file is left behind";

    // A table with fewer records than the set: a message, and the set opens.
    const std::wstring path = MakeGdalSet("read-messages2", "points.geojson", "", "pts");
    // The same set object is opened again after its failed Open, which must not stand in the way
    // of this one.
    auto dbf = ReadBytes(Host(path).replace_extension(".dbf"));
    // Bytes 4 to 7 of a DBF header hold the record count, low byte first. The fixture has three
    // points, so the table now claims one row fewer than there are elements.
    dbf[4] = 2;
    WriteBytes(Host(path).replace_extension(".dbf"), dbf);
    messages.shown.clear();
    EXPECT_TRUE(set.Open(path.c_str(), 64));
    ASSERT_EQ(messages.shown.size(), 1u);
    // The expected name keeps the path up to and including its last dot and adds DBF, so the
    // message gives the extension in upper case although the file on disk is pts.dbf.
    EXPECT_EQ(messages.shown[0],
              L"Number of database records does not match number of graphical elements.\n" +
                  path.substr(0, path.rfind(L'.') + 1) + L"DBF");
}

// Without write permission on .shp and .shx, Open must still succeed for reading, and each editing
// call below must return false.
TEST(ShapefileRead, ReadOnlyFilesAreReadButNotWritten)
{
    REQUIRE_GDAL();
    const std::wstring path = MakeGdalSet("read-readonly", "points.geojson", "", "ro");
    for (const char* ext : {".shp", ".shx"})
        fs::permissions(Host(path).replace_extension(ext), fs::perms::owner_read | fs::perms::group_read);
    CShapefileObject set;
    ASSERT_TRUE(set.Open(path.c_str(), 66));
    EXPECT_FALSE(set.IsOpenForOutput());
    CShapeCoordRecord record;
    EXPECT_TRUE(set.ReadElement(2, record));
    EXPECT_FALSE(set.AppendElement(CPoint2D(1, 1)));
    EXPECT_FALSE(set.MoveElement(0, 1, 1));
    EXPECT_FALSE(set.MarkAsDeleted(0));
    EXPECT_FALSE(set.Compact());
    set.Close();
    // Gives write permission back so that a later run can write over the files.
    for (const char* ext : {".shp", ".shx"})
        fs::permissions(Host(path).replace_extension(ext), fs::perms::owner_all);
}

namespace
{
// Stores v with its high byte first, the order of record headers and index entries. The four bytes
// at at must exist, as the vector isn't grown.
void PutBE(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v >> 24);
    b[at + 1] = static_cast<unsigned char>(v >> 16);
    b[at + 2] = static_cast<unsigned char>(v >> 8);
    b[at + 3] = static_cast<unsigned char>(v);
}
// Stores v with its low byte first, the order used inside record contents: 0x40000000 becomes 00
// 00 00 40.
void PutLE(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
} // namespace

TEST(ShapefileRead, DamagedFilesAreRefusedRecordByRecord)
{
    REQUIRE_GDAL();
    // lines.shp: record 0 (two parts, five points) at 100, record 1 (one part, four points) after it.
    const std::wstring path = MakeGdalSet("read-damaged", "lines.geojson", "", "lines");
    const fs::path shp = Host(path), shx = Host(path).replace_extension(".shx");
    const auto goodShp = ReadBytes(shp), goodShx = ReadBytes(shx);
    // Lengths in the file count 16-bit words. Record 0 holds 44 bytes of type, box and counts, 8
    // of part starts and 80 of points: 132 bytes or 66 words, so record 1 starts at 100 + 8 + 132
    // = 240.
    const size_t rec0 = 100, rec1 = 100 + 8 + 2 * BE32(goodShp, 104);
    // From here the part count lies at 36, the point count at 40 and the two part starts at 44 and
    // 48. A part start of 5 is just past the five points, and a first start of 4 lies behind the
    // second, 3.
    const size_t content0 = rec0 + 8;

    // One change to the good bytes and its effect on each record. Lengths and index offsets are in
    // words: 20 words end at byte 40, before the point count, and offset 10 is byte 20, inside the
    // file header. Index entries take 8 bytes, so record 1's entry is at 108.
    struct Damage
    {
        const char* what;
        std::function<void(std::vector<unsigned char>& shp, std::vector<unsigned char>& shx)> apply;
        // Only the entry that points into record 1 leaves a result open: it lands 12 bytes past
        // the start of the record, where box data would be taken for a record header.
        std::optional<bool> record0, record1; // what ReadElement gives; empty: only no crash
    } damages[] = {
        {"part count beyond the content", [&](auto& s, auto&) { PutLE(s, content0 + 36, 0x40000000); }, false,
         true},
        {"point count beyond the content", [&](auto& s, auto&) { PutLE(s, content0 + 40, 0x7fffffff); },
         false, true},
        {"part start beyond the points", [&](auto& s, auto&) { PutLE(s, content0 + 48, 5); }, false, true},
        {"part starts out of order", [&](auto& s, auto&) { PutLE(s, content0 + 44, 4); }, false, true},
        {"content length beyond the file", [&](auto& s, auto&) { PutBE(s, rec1 + 4, 0x7fffffff); }, true,
         false},
        {"content length without a type", [&](auto& s, auto&) { PutBE(s, rec1 + 4, 1); }, true, false},
        {"content length short of its counts", [&](auto& s, auto&) { PutBE(s, rec0 + 4, 20); }, false, true},
        {"index entry beyond the file", [&](auto&, auto& x) { PutBE(x, 100, 0x10000000); }, false, true},
        {"index entry into the header", [&](auto&, auto& x) { PutBE(x, 100, 10); }, false, true},
        {"index entry into a record",
         [&](auto&, auto& x) { PutBE(x, 108, static_cast<unsigned>(rec1 + 12) / 2); }, true, std::nullopt},
        {"main file cut in the last record", [&](auto& s, auto&) { s.resize(s.size() - 3); }, true, false},
        {"main file cut in a record header", [&](auto& s, auto&) { s.resize(rec1 + 5); }, true, false},
        {"index cut in an entry", [&](auto&, auto& x) { x.resize(x.size() - 3); }, true, false},
    };
    for (const auto& d : damages)
    {
        SCOPED_TRACE(d.what);
        // Fresh copies for each case keep the damages from adding up.
        auto s = goodShp, x = goodShx;
        d.apply(s, x);
        WriteBytes(shp, s);
        WriteBytes(shx, x);
        CShapefileObject set;
        // Damage to a single record must not stop the set from opening; it shows only when that
        // record is read.
        ASSERT_TRUE(set.Open(path.c_str(), 64));
        CShapeCoordRecord record;
        // Both reads share one record object, so a refused record 0 must not spoil the reading of
        // record 1.
        const bool read0 = set.ReadElement(0, record), read1 = set.ReadElement(1, record);
        if (d.record0)
        {
            EXPECT_EQ(read0, *d.record0);
        }
        if (d.record1)
        {
            EXPECT_EQ(read1, *d.record1);
        }
        // Sequential reading and every editing path stop safely too.
        CShapeCoordRecord sequential;
        // The files hold two records, so the limit of four only ends the loop if reading never
        // reports the end.
        for (int i = 0; i < 4 && set.ReadElement(sequential); ++i)
        {
        }
    }

    // A main file cut inside its header cannot be opened.
    WriteBytes(shp, std::vector<unsigned char>(goodShp.begin(), goodShp.begin() + 60));
    // The last damage left a shortened index on disk. Restoring it makes the main file, cut to 60
    // of its 100 header bytes, the only reason for Open to fail.
    WriteBytes(shx, goodShx);
    CShapefileObject set;
    EXPECT_FALSE(set.Open(path.c_str(), 64));
}
