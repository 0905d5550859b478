// The file-filter functions and their registry of loaders, as an outside host uses them.
#include "ShapeTestUtil.h"

#include "geometry/CStringSet.h"
#include "geometry/draw/CCADMultiPoint.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "shape/CShapefileObject.h"
#include "shape/ShapeFileFilter.h"

using namespace shapetest;

namespace
{
// The BSTR belongs to this object and is freed with it, so a PathValue has to live at least as
// long as its v is in use.
struct PathValue
{
    VARIANT v;
    explicit PathValue(const std::wstring& path)
    {
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(path.c_str());
    }
    ~PathValue() { VariantClear(&v); }
};

// A polygon set of four squares with the fields NAME and AREA.
std::wstring MakeSquares(const std::string& folder)
{
    // Folder empties a folder of that name first, so each test passes a name of its own.
    const std::wstring dir = Folder(folder);
    CDbfFieldDescriptorEx name, area;
    name.m_strName = L"NAME";
    name.m_nType = DBF_FIELD_CHARACTER;
    name.m_nLength = 8;
    area.m_strName = L"AREA";
    area.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&name, &area};
    CShapefileObject set;
    const std::wstring path = dir + L"\\squares.shp";
    EXPECT_TRUE(set.Create(path.c_str(), SHAPE_POLYGON, fields, 2));
    for (int i = 0; i < 4; ++i)
    {
        CPolyline ring;
        // The fifth point repeats the first, which closes the ring, and the order is clockwise, as
        // the shapefile format wants for an outer ring. The shift of 2 leaves a gap of 1 between
        // squares: square 3 spans x from 6 to 7.
        for (auto [x, y] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}})
            ring.AddPoint(x + 2.0 * i, y);
        EXPECT_TRUE(set.AppendElement(ring, true));
        // The values follow the order of the fields array, NAME then AREA. One row goes in per
        // ring, so that element i and row i belong together.
        CStringArray values;
        values.Add(CString(("sq" + std::to_string(i)).c_str()));
        values.Add(L"1");
        EXPECT_TRUE(set.AppendDBRecord(values));
    }
    set.Close();
    return path;
}
} // namespace

// A handle is a position in the registry of loaders. Closing empties the position without giving
// it out again, so a host holding an old handle cannot reach a file opened later. The numbers are
// compared with first, not with 0, since the registry is shared by the tests of one process.
TEST(FileFilter, HandlesAreNeverReused)
{
    const std::wstring path = MakeSquares("ff-handles");
    PathValue value(path);
    const int first = FF_FileOpen(value.v);
    ASSERT_GE(first, 0);
    const int second = FF_FileOpen(value.v);
    EXPECT_EQ(second, first + 1);
    FF_FileClose(first);
    EXPECT_EQ(CShapefileObject::GetShapeFileLoader(first), nullptr);
    const int third = FF_FileOpen(value.v);
    // The position of first is free by now, yet the new loader goes behind second.
    EXPECT_EQ(third, first + 2);
    FF_FileClose(second);
    FF_FileClose(third);
    // Unknown handles are harmless.
    FF_FileClose(third);
    // This covers a handle below the range; the 1000000 of the next lines lies above it.
    FF_FileClose(-5);
    EXPECT_EQ(FF_GetLoadProgress(1000000), 0);
    EXPECT_FALSE(CShapefileObject::DeleteShapeFileLoader(1000000));
}

// Refusals differ in what they leave behind: a VARIANT of the wrong type is turned down before a
// loader is registered, whereas a multipatch file gets a loader that is then dropped, and its
// position stays used.
TEST(FileFilter, OpenRefusesOtherValuesMissingFilesAndMultipatch)
{
    const int size = CShapefileObject::m_ShapeFileLoaders.GetSize();
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 7;
    EXPECT_EQ(FF_FileOpen(number), -1);
    EXPECT_EQ(CShapefileObject::m_ShapeFileLoaders.GetSize(), size)
        << "no loader for a value of another type";

    PathValue empty(L"");
    EXPECT_EQ(FF_FileOpen(empty.v), -1);
    PathValue missing(L"\\ff-none\\nothing.shp");
    EXPECT_EQ(FF_FileOpen(missing.v), -1);

    const std::wstring dir = Folder("ff-multipatch");
    CDbfFieldDescriptorEx id;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&id};
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\patch.shp").c_str(), SHAPE_MULTIPATCH, fields, 1));
    set.Close();
    PathValue patch(dir + L"\\patch.shp");
    // The size is taken again here because the two failed opens above may have changed it; the
    // test makes no claim about them.
    const int before = CShapefileObject::m_ShapeFileLoaders.GetSize();
    EXPECT_EQ(FF_FileOpen(patch.v), -1);
    // This has to hold before the next check, which uses the old size as the handle of the dropped
    // loader.
    ASSERT_EQ(CShapefileObject::m_ShapeFileLoaders.GetSize(), before + 1);
    EXPECT_EQ(CShapefileObject::GetShapeFileLoader(before), nullptr) << "the slot stays, empty";
}

// One handle is read to its end. Each call to FF_ReadFeature moves on by one record, and the
// progress is the share of records already read.
TEST(FileFilter, FeaturesInSequenceWithTheWantedAttributes)
{
    const std::wstring path = MakeSquares("ff-read");
    PathValue value(path);
    const int handle = FF_FileOpen(value.v);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FF_GetLoadProgress(handle), 0);
    CStringSet wanted;
    // The lower-case name must still find the field NAME. AREA is not in the set, so each element
    // carries one attribute.
    wanted.Add(L"name");
    for (int i = 0; i < 4; ++i)
    {
        // The element belongs to the caller, which deletes it at the end of each pass.
        auto* element = static_cast<CCADElement*>(FF_ReadFeature(handle, true, wanted));
        ASSERT_NE(element, nullptr);
        auto* area = dynamic_cast<CCADPolyline*>(element);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->IsClosed());
        EXPECT_EQ(area->m_Polyline.GetNumPoints(), 5);
        // Point 2 of the ring is the corner (1, 1) before the shift, so square 3 gives 2 * 3 + 1 =
        // 7.
        EXPECT_EQ(area->m_Polyline[2].x, 2.0 * i + 1);
        ASSERT_EQ(element->GetAttributeCount(), 1);
        CString name = element->GetAttribute(L"NAME");
        // NAME is 8 characters wide and dBASE fills character fields up with blanks, which have to
        // go before the comparison with "sq0".
        name.TrimRight();
        EXPECT_EQ(name.Str(), L"sq" + std::to_wstring(i));
        // With four records the steps are 25, 50, 75 and 100.
        EXPECT_EQ(FF_GetLoadProgress(handle), 25 * (i + 1));
        delete element;
    }
    // Null marks the end of the records, and asking again past it leaves the progress at 100.
    EXPECT_EQ(FF_ReadFeature(handle, true, wanted), nullptr);
    EXPECT_EQ(FF_GetLoadProgress(handle), 100);
    FF_FileClose(handle);
    EXPECT_EQ(FF_ReadFeature(handle, true, wanted), nullptr) << "a closed handle";
}

// The class of the element follows the shape type: CCADPoint for a point, CCADMultiPoint for a
// multipoint. A deleted record is not skipped, so the reader still gets one element per record.
TEST(FileFilter, ElementKindsAndDeletedRecords)
{
    const std::wstring dir = Folder("ff-kinds");
    CDbfFieldDescriptorEx id;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&id};
    {
        // Both sets go out of scope at the end of this block, before the filter opens their files.
        CShapefileObject set;
        ASSERT_TRUE(set.Create((dir + L"\\p.shp").c_str(), SHAPE_POINT, fields, 1));
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE(set.AppendElement(CPoint2D(i, 2.0 * i)));
            CStringArray values;
            values.Add(L"1");
            ASSERT_TRUE(set.AppendDBRecord(values));
        }
        ASSERT_TRUE(set.MarkAsDeleted(0));
        CShapefileObject multi;
        ASSERT_TRUE(multi.Create((dir + L"\\m.shp").c_str(), SHAPE_MULTIPOINT, fields, 1));
        CShapeCoordRecord record(SHAPE_MULTIPOINT);
        const double xy[] = {1, 2, 3, 4};
        record.SetPoints(2, xy);
        // No attribute row is appended here, so the table has the field ID but nothing for element
        // 0.
        ASSERT_TRUE(multi.AppendElement(record));
    }
    CStringSet all;
    all.Add(L"ID");
    PathValue points(dir + L"\\p.shp");
    const int handle = FF_FileOpen(points.v);
    ASSERT_GE(handle, 0);
    // A deleted point record has no point: its element has none either, and no attributes.
    auto* first = static_cast<CCADElement*>(FF_ReadFeature(handle, true, all));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumPoints(), 0);
    EXPECT_EQ(first->GetAttributeCount(), 0);
    delete first;
    // This is record 1, which has a row with an ID. The false argument alone keeps the attribute
    // away, although the set of names asks for it.
    auto* second = static_cast<CCADElement*>(FF_ReadFeature(handle, false, all));
    auto* point = dynamic_cast<CCADPoint*>(second);
    // A dynamic_cast of null gives null, so this one check covers both a failed read and an
    // element of another class.
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->m_Point.y, 2.0);
    EXPECT_EQ(second->GetAttributeCount(), 0) << "attributes were not asked for";
    delete second;
    FF_FileClose(handle);

    PathValue multiPath(dir + L"\\m.shp");
    const int multiHandle = FF_FileOpen(multiPath.v);
    auto* element = static_cast<CCADElement*>(FF_ReadFeature(multiHandle, true, all));
    auto* multi = dynamic_cast<CCADMultiPoint*>(element);
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->m_Polyline.GetNumPoints(), 2);
    EXPECT_EQ(element->GetAttributeCount(), 0) << "a set without attribute records";
    delete element;
    FF_FileClose(multiHandle);
}

// A set without records opens like any other, but its progress is 100 from the start, because
// nothing is left to read.
TEST(FileFilter, EmptySetAndFilterText)
{
    const std::wstring dir = Folder("ff-empty");
    CDbfFieldDescriptorEx id;
    id.m_strName = L"ID";
    id.m_nType = DBF_FIELD_NUMERIC;
    CDbfFieldDescriptorEx* fields[] = {&id};
    CShapefileObject set;
    ASSERT_TRUE(set.Create((dir + L"\\e.shp").c_str(), SHAPE_POINT, fields, 1));
    set.Close();
    PathValue value(dir + L"\\e.shp");
    const int handle = FF_FileOpen(value.v);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(FF_GetLoadProgress(handle), 100);
    FF_FileClose(handle);

    EXPECT_TRUE(FF_HasRandomAccess());
    VARIANT filter = FF_FileFilter();
    // bstrVal shares its storage with the other members of the VARIANT, so the type is checked
    // before it is read.
    ASSERT_EQ(filter.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(filter.bstrVal), L"ArcView Shapefiles (*.shp)|*.shp|");
    // The string was handed over to the caller, which has to free it.
    VariantClear(&filter);
}
