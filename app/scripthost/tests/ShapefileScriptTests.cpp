// Shapefiles written by GDAL's ogr2ogr (points, lines with two parts, a polygon with a hole and a
// multipolygon, with dBASE attributes) read record by record through the script functions. The
// expected values are those that ogrinfo reports for the same files. The files were made from the
// GeoJSON beside them with `ogr2ogr -f "ESRI Shapefile" <name>.shp <name>.geojson` (GDAL 3.6);
// nulls.dbf is pts.dbf with the 80 bytes of record 1's NAME set to zero.
#include "TestPaths.h"
#include "FamilyScriptRunner.h"

#include "scripthost/ScriptHandleTables.h"

#include <filesystem>

using namespace familytest;

namespace
{
// Each test gets its own copies of the shapefiles. The handle table g_ScriptShapefiles is shared
// by the whole test program and keeps the entries of closed files, so a test counts its handles
// from m_nBase and never from 0.
class ShapefileScripts : public ::testing::Test
{
protected:
    ShapefileScripts()
    {
        // The folder has to be there before the copies go in. Four names with three extensions
        // make twelve files, and every name gets its .shx and .dbf because the scripts need them
        // for records and attributes.
        Folder("shp");
        for (const char* name : {"pts", "roads", "parcels", "nulls"})
            for (const char* ext : {".shp", ".shx", ".dbf"})
                Copy(std::string(name) + ext, std::string(name) + ext);
        // Taken before a script of this test opens anything: the first successful open gets
        // exactly this number as its handle, the next one m_nBase + 1.
        m_nBase = static_cast<int>(g_ScriptShapefiles.GetSize());
    }

    static void Copy(const std::string& from, const std::string& to)
    {
        // The constructor runs again for every test and copies to the same names, so a file that
        // is already there has to be replaced. Without overwrite_existing, copy_file would throw
        // on it.
        std::filesystem::copy_file(std::filesystem::path(ORVA_TEST_DATA) / from,
                                   familytest::Root() / "shp" / to,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // Runs the script with the handle h of the first open of "\shp\<name>.shp".
    ScriptRun Read(const std::string& name, const std::string& body)
    {
        // The handle is kept first, so it is kept[0] and the body's first keep lands in kept[1].
        // The body must end with a line break, because the closing line is joined straight on to
        // it. The result of the close goes to c and is not kept, so it does not add to the count.
        return RunScript("h = orva_shp_open(\"\\shp\\" + name + ".shp\")\nkeep(h)\n" + body +
                             "c = orva_shp_close(h)\n",
                         {GetShapefileScriptFunctions()});
    }

    // The size of the handle table before the test's first open.
    int m_nBase = 0;
};

using Doubles = std::vector<double>;
using Strings = std::vector<std::wstring>;
} // namespace

TEST_F(ShapefileScripts, PointsWithTheirAttributes)
{
    // The order of the calls matters: coordinates are asked for once before any record is read,
    // then for record 0 and then for record 2, since these functions answer for the record read
    // last. The handle and 19 keeps make the 20 values checked below.
    ScriptRun run = Read("pts", "keep(orva_shp_getshapetype(h))\nkeep(orva_shp_getextents(h))\n"
                                "keep(orva_shp_getdbfields(h))\n"
                                "keep(orva_shp_getcoordinates(h, 0))\n"
                                "keep(orva_shp_readfeature(h, 0))\n"
                                "keep(orva_shp_getcoordinates(h, 5))\n"
                                "keep(orva_shp_getnumcomponents(h))\n"
                                "keep(orva_shp_getattribvalue(h, 0))\nkeep(orva_shp_getattribvalue(h, 1))\n"
                                "keep(orva_shp_getattribvalue(h, 2))\nkeep(orva_shp_getattribvalue(h, 3))\n"
                                "keep(orva_shp_getattribvalue(h, -1))\nkeep(orva_shp_getattributes(h))\n"
                                "keep(orva_shp_readfeature(h, 2))\nkeep(orva_shp_getcoordinates(h, 0))\n"
                                "keep(orva_shp_getfeatureextents(h))\n"
                                "keep(orva_shp_getattribvalue(h, 2))\n"
                                "keep(orva_shp_readfeature(h, 3))\nkeep(orva_shp_readfeature(h, -1))\n");
    // An assertion that ends the test, since the lines below index into the list and would run
    // past its end if a value were missing.
    ASSERT_EQ(run.kept.size(), 20u);
    EXPECT_EQ(ItemType(run.kept[0]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[0]), m_nBase);
    EXPECT_EQ(ItemType(run.kept[1]), VT_I4);
    // 1 is the shapefile format's code for points; the line file below gives 3 and the polygon
    // file 5.
    EXPECT_EQ(ItemNumber(run.kept[1]), 1.0);
    // Smallest x and y, then largest x and y, over the whole file. Record 2 at (-10.5, 20.25)
    // gives both minima and record 0 the largest y, 4200456.75; the largest x, 500200.5, belongs
    // to neither and so comes from record 1.
    EXPECT_EQ(Numbers(run.kept[2]), (Doubles{-10.5, 20.25, 500200.5, 4200456.75}));
    EXPECT_EQ(Texts(run.kept[3]), (Strings{L"NAME", L"DEPTH", L"NOTE"}));
    EXPECT_EQ(Numbers(run.kept[4]), (Doubles{0, 0})) << "before the first read";
    EXPECT_EQ(ItemType(run.kept[5]), VT_I4);
    EXPECT_EQ(ItemNumber(run.kept[5]), 0.0);
    EXPECT_EQ(Numbers(run.kept[6]), (Doubles{500123.25, 4200456.75})) << "a point file has its point in any part";
    EXPECT_EQ(ItemNumber(run.kept[7]), 1.0);
    EXPECT_EQ(ItemText(run.kept[8]), L"well");
    // The value comes back as text, so all fifteen decimals of the field are compared and not just
    // the number 12.5.
    EXPECT_EQ(ItemText(run.kept[9]), L"12.500000000000000");
    // A single value is trimmed at both ends: the same field is "  padded" with 72 blanks behind
    // it in the raw texts below.
    EXPECT_EQ(ItemText(run.kept[10]), L"padded");
    EXPECT_EQ(ItemText(run.kept[11]), L"") << "past the last field";
    EXPECT_EQ(ItemText(run.kept[12]), L"") << "field -1";
    // The raw field texts: each as wide as its field, the blanks around the note kept.
    const Strings raw = Texts(run.kept[13]);
    ASSERT_EQ(raw.size(), 3u);
    // The field is 80 characters wide: 4 letters and 76 blanks here, and 8 characters and 72
    // blanks for the note.
    EXPECT_EQ(raw[0], L"well" + std::wstring(76, L' '));
    EXPECT_EQ(raw[2], L"  padded" + std::wstring(72, L' '));
    EXPECT_EQ(ItemNumber(run.kept[14]), 0.0);
    EXPECT_EQ(Numbers(run.kept[15]), (Doubles{-10.5, 20.25}));
    // A point has no size, so its smallest and largest corners are the same point.
    EXPECT_EQ(Numbers(run.kept[16]), (Doubles{-10.5, 20.25, -10.5, 20.25}));
    EXPECT_EQ(ItemText(run.kept[17]), L"") << "an empty note";
    // The reader's own failure is the integer -1.
    EXPECT_EQ(ItemType(run.kept[18]), VT_I4);
    // The file has records 0 to 2, so 3 is the first index past the end. A negative index gets the
    // same -1.
    EXPECT_EQ(ItemNumber(run.kept[18]), -1.0) << "no index entry 3";
    EXPECT_EQ(ItemNumber(run.kept[19]), -1.0);
}

TEST_F(ShapefileScripts, LinesWithTwoParts)
{
    // The number of parts is asked for before the first read and again after each record, which
    // shows that it follows the record read last. Record 0 has one part, record 1 has two.
    ScriptRun run = Read("roads", "keep(orva_shp_getshapetype(h))\nkeep(orva_shp_getextents(h))\n"
                                  "keep(orva_shp_getnumcomponents(h))\n"
                                  "keep(orva_shp_readfeature(h, 0))\nkeep(orva_shp_getnumcomponents(h))\n"
                                  "keep(orva_shp_getcoordinates(h, 0))\n"
                                  "keep(orva_shp_readfeature(h, 1))\nkeep(orva_shp_getnumcomponents(h))\n"
                                  "keep(orva_shp_getcoordinates(h, 0))\nkeep(orva_shp_getcoordinates(h, 1))\n"
                                  "keep(orva_shp_getcoordinates(h, 2))\nkeep(orva_shp_getcoordinates(h, -1))\n"
                                  "keep(orva_shp_getfeatureextents(h))\n"
                                  "keep(orva_shp_getattribvalue(h, 0))\nkeep(orva_shp_getattribvalue(h, 1))\n");
    ASSERT_EQ(run.kept.size(), 16u);
    EXPECT_EQ(ItemNumber(run.kept[1]), 3.0);
    // The minimum comes from the start of record 0, at (0, 0). The maximum comes from part 1 of
    // record 1, whose x reaches 50 at its last point and whose y reaches 50 at its middle one.
    EXPECT_EQ(Numbers(run.kept[2]), (Doubles{0, 0, 50, 50}));
    EXPECT_EQ(ItemNumber(run.kept[3]), 0.0) << "no parts before the first read";
    EXPECT_EQ(ItemNumber(run.kept[5]), 1.0);
    // Coordinates come as one flat list of x and y in turn, so these six numbers are three points.
    EXPECT_EQ(Numbers(run.kept[6]), (Doubles{0, 0, 10, 0, 10, 10}));
    EXPECT_EQ(ItemNumber(run.kept[8]), 2.0);
    EXPECT_EQ(Numbers(run.kept[9]), (Doubles{20, 20, 30, 25}));
    EXPECT_EQ(Numbers(run.kept[10]), (Doubles{40, 40, 45, 50, 50, 40}));
    // Record 1 has parts 0 and 1, so 2 and -1 are both outside. Lines check the part number, while
    // a point file answers for any part.
    EXPECT_TRUE(IsFailure(run.kept[11]));
    EXPECT_TRUE(IsFailure(run.kept[12]));
    // The extents cover both parts of the record: (20, 20) is the start of part 0, and the two 50s
    // come from part 1.
    EXPECT_EQ(Numbers(run.kept[13]), (Doubles{20, 20, 50, 50}));
    EXPECT_EQ(ItemText(run.kept[14]), L"Split Rd");
    EXPECT_EQ(ItemText(run.kept[15]), L"1");
}

TEST_F(ShapefileScripts, PolygonWithAHoleAndAMultipolygon)
{
    // Record 0 is one polygon with a hole and record 1 is two separate polygons. Both are read the
    // same way, each ring as one part.
    ScriptRun run = Read("parcels", "keep(orva_shp_getshapetype(h))\nkeep(orva_shp_getextents(h))\n"
                                    "keep(orva_shp_readfeature(h, 0))\nkeep(orva_shp_getnumcomponents(h))\n"
                                    "keep(orva_shp_getcoordinates(h, 0))\nkeep(orva_shp_getcoordinates(h, 1))\n"
                                    "keep(orva_shp_getattribvalue(h, 0))\n"
                                    "keep(orva_shp_readfeature(h, 1))\nkeep(orva_shp_getnumcomponents(h))\n"
                                    "keep(orva_shp_getcoordinates(h, 0))\nkeep(orva_shp_getcoordinates(h, 1))\n"
                                    "keep(orva_shp_getfeatureextents(h))\nkeep(orva_shp_getattribvalue(h, 0))\n");
    ASSERT_EQ(run.kept.size(), 14u);
    EXPECT_EQ(ItemNumber(run.kept[1]), 5.0);
    // The two records share the extents: 305 is the right edge of record 1 and 100 the top of
    // record 0.
    EXPECT_EQ(Numbers(run.kept[2]), (Doubles{0, 0, 305, 100}));
    EXPECT_EQ(ItemNumber(run.kept[4]), 2.0) << "outer ring and hole";
    // A ring repeats its first point at the end, so a square has five points and ten numbers. This
    // outer ring runs clockwise and the hole below runs the other way, as the shapefile format
    // orders them; the part count alone does not tell a hole from a second polygon.
    EXPECT_EQ(Numbers(run.kept[5]), (Doubles{0, 0, 0, 100, 100, 100, 100, 0, 0, 0}));
    EXPECT_EQ(Numbers(run.kept[6]), (Doubles{20, 20, 40, 20, 40, 40, 20, 40, 20, 20}));
    EXPECT_EQ(ItemText(run.kept[7]), L"A1");
    // Also two parts, but here both rings run clockwise: two outer rings and no hole.
    EXPECT_EQ(ItemNumber(run.kept[9]), 2.0);
    EXPECT_EQ(Numbers(run.kept[10]), (Doubles{200, 0, 200, 10, 210, 10, 210, 0, 200, 0}));
    // A triangle: three corners and the first one again.
    EXPECT_EQ(Numbers(run.kept[11]), (Doubles{300, 0, 300, 5, 305, 5, 300, 0}));
    EXPECT_EQ(Numbers(run.kept[12]), (Doubles{200, 0, 305, 10}));
    EXPECT_EQ(ItemText(run.kept[13]), L"B2");
}

TEST_F(ShapefileScripts, EmptyFieldTextReadsAsNone)
{
    // nulls.dbf is pts.dbf with the name of record 1 zeroed out: its text is empty.
    ScriptRun run = Read("nulls", "r = orva_shp_readfeature(h, 1)\nkeep(orva_shp_getattributes(h))\n"
                                  "keep(orva_shp_getattribvalue(h, 0))\n");
    // The result of the read goes to r and is not kept, so only the handle, the list of attributes
    // and the single value are here.
    ASSERT_EQ(run.kept.size(), 3u);
    const Strings values = Texts(run.kept[1]);
    ASSERT_EQ(values.size(), 3u);
    // The two functions differ on an empty text: the list of all attributes puts the word NONE in
    // its place, while the single value, checked last, stays empty.
    EXPECT_EQ(values[0], L"NONE");
    EXPECT_EQ(values[2], L"x" + std::wstring(79, L' '));
    EXPECT_EQ(ItemText(run.kept[2]), L"");
}

TEST_F(ShapefileScripts, NamesHandlesAndMissingCompanions)
{
    // Both sets are copies of roads, so what still works can be compared with the values of the
    // line test: nodbf has no attribute table and noshx has no index.
    Copy("roads.shp", "nodbf.shp");
    Copy("roads.shx", "nodbf.shx");
    Copy("roads.shp", "noshx.shp");
    Copy("roads.dbf", "noshx.dbf");
    // These 46 bytes are fewer than the 100 of a shapefile header, so the open has to fail on the
    // length alone.
    WriteText("shp/bad.shp", "not a shapefile at all, too short for a header");
    // Several files are open at once here, so the script does its own opens and closes. b is
    // closed before d is opened, and two opens fail in between, so the handle of d shows whether a
    // slot was reused or wasted.
    ScriptRun run = RunScript("a = orva_shp_open(\"\\shp\\roads.shp\")\n"
                              "b = orva_shp_open(\"\\shp\\pts\")\n"
                              "c = orva_shp_open(\"\\shp\\nodbf.shp\")\n"
                              "keep(a)\nkeep(b)\nkeep(c)\n"
                              "keep(orva_shp_getfilename(a))\nkeep(orva_shp_getpath(a))\n"
                              "keep(orva_shp_getfilename(b))\nkeep(orva_shp_getpath(b))\n"
                              "keep(orva_shp_close(b))\nkeep(orva_shp_close(b))\n"
                              "keep(orva_shp_getshapetype(b))\n"
                              "keep(orva_shp_open(\"\\shp\\bad.shp\"))\n"
                              "keep(orva_shp_open(\"\\shp\\absent.shp\"))\n"
                              "d = orva_shp_open(\"\\shp\\noshx.shp\")\nkeep(d)\n"
                              "keep(orva_shp_readfeature(d, 0))\nkeep(orva_shp_getshapetype(d))\n"
                              "keep(orva_shp_readfeature(c, 1))\nkeep(orva_shp_getattributes(c))\n"
                              "keep(orva_shp_getattribvalue(c, 0))\nkeep(orva_shp_getdbfields(c))\n"
                              "keep(orva_shp_getcoordinates(c, 1))\n"
                              "keep(orva_shp_getshapetype(-1))\nkeep(orva_shp_getshapetype(d + 1))\n"
                              "keep(orva_shp_close(a))\nkeep(orva_shp_close(c))\nkeep(orva_shp_close(d))\n"
                              "keep(orva_shp_close(d))\n",
                              {GetShapefileScriptFunctions()});
    // Bad handles and files that do not open come back as values; none of them stops the script
    // with an error.
    ASSERT_TRUE(run.errors.empty());
    ASSERT_EQ(run.kept.size(), 26u);
    EXPECT_EQ(ItemNumber(run.kept[0]), m_nBase);
    EXPECT_EQ(ItemNumber(run.kept[1]), m_nBase + 1) << "the path may leave out the extension";
    EXPECT_EQ(ItemNumber(run.kept[2]), m_nBase + 2);
    EXPECT_EQ(ItemText(run.kept[3]), L"roads");
    EXPECT_EQ(ItemText(run.kept[4]), L"\\shp\\");
    EXPECT_EQ(ItemText(run.kept[5]), L"pts");
    EXPECT_EQ(ItemText(run.kept[6]), L"\\shp\\");
    EXPECT_TRUE(IsUnset(run.kept[7])) << "a close gives the unset value";
    EXPECT_TRUE(IsFailure(run.kept[8])) << "closing twice";
    EXPECT_TRUE(IsFailure(run.kept[9])) << "a closed handle";
    EXPECT_TRUE(IsFailure(run.kept[10]));
    EXPECT_TRUE(IsFailure(run.kept[11]));
    // The handles a, b and c took m_nBase to m_nBase + 2. The slot of b was free by now, yet d
    // gets the next number, so an old handle can never reach a newer file.
    EXPECT_EQ(ItemNumber(run.kept[12]), m_nBase + 3) << "failed opens leave no entry; closed ones keep theirs";
    EXPECT_EQ(ItemNumber(run.kept[13]), -1.0) << "no index: no record can be read";
    // The shape type is still known without the index, although no record can be read.
    EXPECT_EQ(ItemNumber(run.kept[14]), 3.0);
    EXPECT_EQ(ItemNumber(run.kept[15]), 0.0) << "no table: the shape still reads";
    // Without a table the attribute list and the field names are unset, but a single value is an
    // empty text.
    EXPECT_TRUE(IsUnset(run.kept[16]));
    EXPECT_EQ(ItemText(run.kept[17]), L"");
    EXPECT_TRUE(IsUnset(run.kept[18]));
    EXPECT_EQ(Numbers(run.kept[19]), (Doubles{40, 40, 45, 50, 50, 40}));
    EXPECT_TRUE(IsFailure(run.kept[20]));
    // d + 1 is the first number past the end of the table.
    EXPECT_TRUE(IsFailure(run.kept[21]));
    for (int i : {22, 23, 24})
        EXPECT_TRUE(IsUnset(run.kept[i])) << i;
    EXPECT_TRUE(IsFailure(run.kept[25]));
    // Four opens succeeded, so the table has grown by four and stays that long after the closes. A
    // closed entry is a null pointer, which is what the loop checks.
    EXPECT_EQ(g_ScriptShapefiles.GetSize(), m_nBase + 4);
    for (int i = m_nBase; i < m_nBase + 4; ++i)
        EXPECT_EQ(g_ScriptShapefiles[i], nullptr);
}
