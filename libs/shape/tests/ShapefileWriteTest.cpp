// Writing shapefile sets: the bytes of new sets and appended records, Z and M records, in-place
// rewrites, and what ogrinfo reads of the result.
#include "ShapeTestUtil.h"

#include "shape/CShapefileObject.h"

using namespace shapetest;

namespace
{
// The array points at the member beside it, so use the object in place: a copy's array would still
// point at the original's descriptor.
struct NameField
{
    CDbfFieldDescriptorEx name = Field(L"NAME", DBF_FIELD_CHARACTER, 10);
    CDbfFieldDescriptorEx* fields[1] = {&name};
};

// Adds one database row with a single value, matching the one field of NameField. Shapes and rows
// are appended by separate calls, so the tests call this once for each AppendElement to keep both
// counts equal.
bool AppendName(CShapefileObject& set, const wchar_t* value)
{
    CStringArray values;
    values.Add(value);
    return set.AppendDBRecord(values);
}

// Copies the bytes because offsets such as 36 are not multiples of eight, where a read through a
// double pointer could be misaligned. The value is taken in the host's byte order, and the caller
// makes sure that eight bytes follow at.
double HeaderDouble(const std::vector<unsigned char>& b, size_t at)
{
    double v;
    std::memcpy(&v, &b[at], 8);
    return v;
}
} // namespace

TEST(ShapefileWrite, NewSetAndAppendedPointHaveTheDocumentedBytes)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("write-point");
    NameField f;
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\pts.shp").c_str(), SHAPE_POINT, f.fields, 1));
    EXPECT_TRUE(set.IsOpenForOutput());
    set.Close();
    // With no records, both files are just the 100-byte header, whose length field counts 16-bit
    // words, hence 50. File code and length are big-endian, version and shape type little-endian.
    for (const char* name : {"pts.SHP", "pts.SHX"})
    {
        auto b = ReadBytes(Host(dir) / name);
        ASSERT_EQ(b.size(), 100u) << name;
        EXPECT_EQ(BE32(b, 0), 9994u);
        EXPECT_EQ(BE32(b, 24), 50u);
        EXPECT_EQ(LE32(b, 28), 1000u);
        EXPECT_EQ(LE32(b, 32), 1u);
        // From byte 36 on the header holds the bounding box and the Z and M ranges, which stay
        // zero while there is no shape.
        for (size_t at = 36; at < 100; ++at)
            EXPECT_EQ(b[at], 0) << at;
    }
    // 32 bytes of header, 32 for the one field descriptor, one for the terminator and one for the
    // end-of-file mark.
    EXPECT_EQ(ReadBytes(Host(dir) / "pts.dbf").size(), 32u + 32 + 1 + 1);

    // Appending after a close and reopen shows that the set can be continued from what is on disk.
    ASSERT_TRUE(set.Open((dir + L"\\pts.shp").c_str(), 66));
    ASSERT_TRUE(set.AppendElement(CPoint2D(10, 20)));
    ASSERT_TRUE(AppendName(set, L"ten"));
    set.Close();
    auto shp = ReadBytes(Host(dir) / "pts.SHP"), shx = ReadBytes(Host(dir) / "pts.SHX");
    // 100 bytes of header, 8 of record header and 20 of content: a 4-byte type and two doubles.
    // The content length is therefore 10 words and the file length 64.
    ASSERT_EQ(shp.size(), 128u);
    EXPECT_EQ(BE32(shp, 100), 1u);
    EXPECT_EQ(BE32(shp, 104), 10u);
    EXPECT_EQ(LE32(shp, 108), 1u);
    EXPECT_EQ(HeaderDouble(shp, 112), 10.0);
    EXPECT_EQ(HeaderDouble(shp, 120), 20.0);
    EXPECT_EQ(BE32(shp, 24), 64u);
    // Minimum x and y, then maximum x and y; with a single point both corners coincide.
    const double box[] = {10, 20, 10, 20};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(HeaderDouble(shp, 36 + 8 * i), box[i]);
        EXPECT_EQ(HeaderDouble(shx, 36 + 8 * i), box[i]);
    }
    // An index entry is 8 bytes: the record's offset and content length, both in words. Offset 50
    // is byte 100, right behind the header of the main file.
    ASSERT_EQ(shx.size(), 108u);
    EXPECT_EQ(BE32(shx, 100), 50u);
    EXPECT_EQ(BE32(shx, 104), 10u);
    EXPECT_EQ(BE32(shx, 24), 54u);

    const std::string info = OgrInfo(Host(dir) / "pts.SHP");
    EXPECT_NE(info.find("NAME (String) = ten"), std::string::npos) << info;
    EXPECT_NE(info.find("POINT (10 20)"), std::string::npos) << info;
}

TEST(ShapefileWrite, RecordsOfEveryLayoutAreReadBackByGdal)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("write-layouts");
    NameField f;
    struct Case
    {
        const wchar_t* file;
        ShapefileFeatureType type;
        CShapeCoordRecord record;
        // Length in 16-bit words from the shape type on, without the 8-byte record header.
        unsigned contentWords;
        const char* wkt;
    };
    CShapeCoordRecord multi(SHAPE_MULTIPOINT);
    // Coordinates are interleaved as x, y. The temporary vector lives only until the end of this
    // statement.
    multi.SetPoints(3, std::vector<double>{1, 2, 3, 4, 5, 6}.data());
    CShapeCoordRecord line(SHAPE_POLYLINE);
    // Parts of unequal size, three points and two, so that a wrong part start would show in the
    // text GDAL prints.
    CPolyline a, b;
    a.AddPoint(0, 0);
    a.AddPoint(1, 1);
    a.AddPoint(2, 0);
    b.AddPoint(5, 5);
    b.AddPoint(6, 7);
    line.AddPart(a);
    line.AddPart(b);
    CShapeCoordRecord ring(SHAPE_POLYGON);
    CPolyline outer;
    // The ring runs clockwise, as the format wants for an outer ring, and repeats its first point
    // at the end: five points for four corners.
    for (auto [x, y] : {std::pair{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}})
        outer.AddPoint(x, y);
    ring.AddPart(outer);

    // Works on a copy, so the plain record stays unchanged for its own case.
    CShapeCoordRecord lineZ(line);
    lineZ.SetType(SHAPE_POLYLINEZ);
    const double z[] = {1, 2, 3, 4, 5}, m[] = {10, 20, 30, 40, 50};
    lineZ.SetZ(5, z, 1, 5);
    lineZ.SetMeasure(5, m, 50, 10);
    CShapeCoordRecord pointM(CPoint2D(3, 4));
    pointM.SetType(SHAPE_POINTM);
    pointM.SetMeasure(1, m, 10, 10);
    CShapeCoordRecord multiZ(multi);
    multiZ.SetType(SHAPE_MULTIPOINTZ);
    multiZ.SetZ(3, z, 1, 3);

    // The first term is the fixed part with the box and counts: 40 bytes or 20 words for a
    // multipoint, 44 or 22 with parts. Each part start adds 2 words, each point 8, each Z or M
    // value 4 and each range 8. So linez has 22 + 4, then 80 for five points with Z and M, then 16
    // for two ranges.
    Case cases[] = {
        {L"multi", SHAPE_MULTIPOINT, multi, 20 + 24, "MULTIPOINT ((1 2),(3 4),(5 6))"},
        {L"line", SHAPE_POLYLINE, line, 22 + 4 + 40, "MULTILINESTRING ((0 0,1 1,2 0),(5 5,6 7))"},
        {L"ring", SHAPE_POLYGON, ring, 22 + 2 + 40, "POLYGON ((0 0,0 4,4 4,4 0,0 0))"},
        {L"linez", SHAPE_POLYLINEZ, lineZ, 22 + 4 + 80 + 16,
         "MULTILINESTRING ZM ((0 0 1 10,1 1 2 20,2 0 3 30),(5 5 4 40,6 7 5 50))"},
        {L"pointm", SHAPE_POINTM, pointM, 2 + 12, "POINT M (3 4 10)"},
        // Z values and no M values: the content length counts what is written.
        {L"multiz", SHAPE_MULTIPOINTZ, multiZ, 20 + 24 + 8 + 12, "MULTIPOINT Z ((1 2 1),(3 4 2),(5 6 3))"},
    };
    for (auto& c : cases)
    {
        const std::wstring path = dir + L"\\" + c.file + L".shp";
        CShapefileObject set;
        ASSERT_TRUE(set.Create(path.c_str(), c.type, f.fields, 1));
        // Two copies: the second one shows that the first one's length was right.
        ASSERT_TRUE(set.AppendElement(c.record));
        ASSERT_TRUE(set.AppendElement(c.record));
        ASSERT_TRUE(AppendName(set, L"one"));
        ASSERT_TRUE(AppendName(set, L"two"));
        set.Close();
        const std::string file(c.file, c.file + std::wcslen(c.file));
        auto shp = ReadBytes(Host(dir) / (file + ".SHP"));
        EXPECT_EQ(BE32(shp, 104), c.contentWords) << file;
        // For multi, 44 words are 88 bytes; with the record header that makes 96, twice, plus 100:
        // 292 bytes.
        EXPECT_EQ(shp.size(), 100 + 2 * (8 + 2 * c.contentWords)) << file;
        const std::string info = OgrInfo(Host(dir) / (file + ".SHP"));
        size_t first = info.find(c.wkt);
        EXPECT_NE(first, std::string::npos) << info;
        // Searching from first + 1 demands a second occurrence. If the first search failed, npos +
        // 1 wraps to 0 and this check fails as well.
        EXPECT_NE(info.find(c.wkt, first + 1), std::string::npos) << info;
    }
}

TEST(ShapefileWrite, PlainRecordInAZSetAndZRecordWithoutValues)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("write-zset");
    NameField f;
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\z.shp").c_str(), SHAPE_POLYLINEZ, f.fields, 1));
    CPolyline line;
    line.AddPoint(1, 1);
    line.AddPoint(2, 3);
    // A record built from a polyline is a plain polyline record.
    ASSERT_TRUE(set.AppendElement(line, false));
    // A Z record whose values were never set: no Z block, and a content length to match.
    CShapeCoordRecord bare(line, false);
    bare.SetType(SHAPE_POLYLINEZ);
    ASSERT_TRUE(set.AppendElement(bare));
    // Copied from bare, so it already has the Z type and needs only the values.
    CShapeCoordRecord full(bare);
    const double z[] = {7, 8};
    full.SetZ(2, z, 7, 8);
    ASSERT_TRUE(set.AppendElement(full));
    for (auto name : {L"a", L"b", L"c"})
        ASSERT_TRUE(AppendName(set, name));

    // A record read back has the type it was written with, not the type of the set.
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(0, record));
    EXPECT_EQ(record.GetType(), SHAPE_POLYLINE);
    ASSERT_TRUE(set.ReadElement(2, record));
    DWORD count = 0;
    const double* values = record.GetZ(count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(values[1], 8.0);
    set.Close();

    auto shp = ReadBytes(Host(dir) / "z.SHP");
    EXPECT_EQ(BE32(shp, 104), 22u + 2 + 16);
    // The second record starts at 100 + 8 + 80 = 188. Its type is still the Z one, although its
    // content is as long as that of a plain polyline.
    const size_t second = 100 + 8 + 2 * (22 + 2 + 16);
    EXPECT_EQ(LE32(shp, second + 8), 13u);
    EXPECT_EQ(BE32(shp, second + 4), 22u + 2 + 16);
    const std::string info = OgrInfo(Host(dir) / "z.SHP");
    EXPECT_NE(info.find("LINESTRING Z (1 1 7,2 3 8)"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = c"), std::string::npos) << info;
}

TEST(ShapefileWrite, InPlaceRewriteNeverOverwritesTheNextRecord)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("write-inplace");
    NameField f;
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\p.shp").c_str(), SHAPE_POINTZ, f.fields, 1));
    ASSERT_TRUE(set.AppendElement(CPoint2D(1, 1))); // a plain point: 20 bytes of content
    // A Z point takes 36 bytes of content: the type and four doubles, for x, y, Z and M.
    CShapeCoordRecord z(CPoint2D(2, 2));
    z.SetType(SHAPE_POINTZ);
    const double value = 9;
    z.SetZ(1, &value, 9, 9);
    z.SetMeasure(1, &value, 9, 9);
    ASSERT_TRUE(set.AppendElement(z));
    ASSERT_TRUE(AppendName(set, L"a"));
    ASSERT_TRUE(AppendName(set, L"b"));

    // The first record has only 20 bytes before the next one begins, so the rewrite has to be
    // refused rather than spill over.
    CShapeCoordRecord bigger(CPoint2D(5, 5));
    bigger.SetType(SHAPE_POINTZ);
    bigger.SetZ(1, &value, 3, 3);
    EXPECT_FALSE(set.WriteElement(0, bigger)) << "36 bytes do not fit into 20";
    EXPECT_TRUE(set.WriteElement(1, CPoint2D(6, 6))) << "a smaller record keeps the room";
    CShapeCoordRecord record;
    ASSERT_TRUE(set.ReadElement(1, record));
    EXPECT_EQ(record.GetType(), SHAPE_POINT);
    // Moving the first record leaves the second as it is.
    ASSERT_TRUE(set.MoveElement(0, 1, 2));
    set.Close();

    // Point (1, 1) moved by 1 and 2 gives (2, 3), which also shows that the refused rewrite to (5,
    // 5) left no trace. Plain points in this Z set are printed with a Z of 0.
    const std::string info = OgrInfo(Host(dir) / "p.SHP");
    EXPECT_NE(info.find("POINT Z (2 3 0)"), std::string::npos) << info;
    EXPECT_NE(info.find("POINT Z (6 6 0)"), std::string::npos) << info;
    EXPECT_NE(info.find("NAME (String) = b"), std::string::npos) << info;
}

// Needs no GDAL check, since ogrinfo is not run here.
TEST(ShapefileWrite, FeatureTypeStrings)
{
    const std::wstring dir = Folder("write-types");
    NameField f;
    struct
    {
        ShapefileFeatureType type;
        const wchar_t* text;
    } cases[] = {{SHAPE_NULL, L"Null Shapefile"},
                 {SHAPE_POINT, L"Point Shapefile"},
                 {SHAPE_POLYLINE, L"Arc Shapefile"},
                 {SHAPE_POLYLINEZ, L"Arc Z  Shapefile"},
                 {SHAPE_POLYGONM, L"Polygon M  Shapefile"},
                 {SHAPE_MULTIPOINTZ, L"MultiPoint Z  Shapefile"},
                 {SHAPE_MULTIPATCH, L"MultiPatch Shapefile"}};
    // Each pass creates the same file name again, so Create has to cope with the files of the pass
    // before. The double spaces in the Z and M texts are part of what is compared.
    for (const auto& c : cases)
    {
        CShapefileObject set;
        ASSERT_TRUE(set.Create((dir + L"\\t.shp").c_str(), c.type, f.fields, 1));
        EXPECT_EQ(set.GetFeatureTypeString().Str(), c.text);
        set.Close();
        EXPECT_TRUE(set.GetFeatureTypeString().IsEmpty());
    }
}

TEST(ShapefileWrite, CreateFromATemplateKeepsTheChosenFields)
{
    REQUIRE_GDAL();
    const std::wstring dir = Folder("write-template");
    MakeShapefile(Host(dir) / "src.shp", "points.geojson", "-lco ENCODING=CP1252");
    CShapefileObject source, copy;
    ASSERT_TRUE(source.Open((dir + L"\\src.shp").c_str(), 64));
    // One flag for each source field, in field order; fields 0, 1 and 4 are kept, which gives the
    // count of 3 below.
    const bool keep[] = {true, true, false, false, true, false};
    ASSERT_TRUE(copy.Create((dir + L"\\copy.shp").c_str(), &source, keep));
    EXPECT_EQ(copy.GetFeatureType(), SHAPE_POINT);
    ASSERT_EQ(copy.GetNumDBFields(), 3u);
    CShapeCoordRecord record;
    CStringArray values, kept;
    ASSERT_TRUE(source.ReadElement(0, record));
    ASSERT_TRUE(source.ReadDBRecord(0, values));
    // The indexes must match the true flags above, because the copy expects values for its own
    // three fields, in their order.
    for (int i : {0, 1, 4})
        kept.Add(values[i]);
    ASSERT_TRUE(copy.AppendElement(record));
    ASSERT_TRUE(copy.AppendDBRecord(kept));
    copy.Close();
    const std::string info = OgrInfo(Host(dir) / "copy.SHP");
    EXPECT_NE(info.find("CNT (Integer) = 12"), std::string::npos) << info;
    EXPECT_NE(info.find("DAY (Date) = 2024/03/05"), std::string::npos) << info;
    EXPECT_EQ(info.find("VAL"), std::string::npos) << info;
    EXPECT_NE(info.find("POINT (1.5 2.25)"), std::string::npos) << info;
}
