// The UDF driver: a project written by the project file class and loaded as a layer, vertices
// against PROJ's cs2cs (offsets applied on the grid), deleted and interleaved records, the
// "SUBMENU" rule, and positions that do not convert.
#include "FmtTestUtil.h"

#include "basemap/CUdfBasemapFile.h"

#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fmttest;

namespace
{
const double kRadPerDeg = 3.14159265358979323846 / 180.0;

// Appends records to a project file made by the project file class.
class ProjectWriter
{
public:
    explicit ProjectWriter(const std::wstring& path)
    {
        EXPECT_TRUE(m_File.Create(path.c_str()));
        CUdfProjectRecord project;
        EXPECT_TRUE(m_File.AppendRecord(&project, 2));
    }
    ~ProjectWriter() { EXPECT_TRUE(m_File.Close()); }
    // Returns the record's offset.
    uint32_t Append(CUdfRecord& record, bool deleted = false)
    {
        EXPECT_TRUE(m_File.AppendRecord(&record, 2));
        if (deleted)
        {
            EXPECT_TRUE(m_File.DeleteRecordAt(static_cast<LONGLONG>(record.m_nPosition), record.m_nType));
        }
        return record.m_nPosition;
    }
    void Feature(uint32_t id, int kind, const wchar_t* name, bool deleted = false)
    {
        CUdfFeatureRecord f;
        f.SetId(CFeatureId(id));
        f.m_nKind = kind;
        f.m_strName = name;
        Append(f, deleted);
    }
    void Point(uint32_t id, double latDeg, double lonDeg, double bearing = 0, double distance = 0,
               bool deleted = false)
    {
        CUdfPointRecord p;
        p.SetFeatureId(CFeatureId(id));
        p.m_dLatitude = latDeg * kRadPerDeg;
        p.m_dLongitude = lonDeg * kRadPerDeg;
        p.m_dHeight = 55.0;
        if (distance != 0)
            p.SetOffset(bearing, distance);
        Append(p, deleted);
    }
    void Value(uint32_t id, const wchar_t* name, const wchar_t* text, bool deleted = false)
    {
        CUdfAttributeRecord a;
        a.SetFeatureId(CFeatureId(id));
        a.m_strName = name;
        a.m_nValueKind = UDF_VALUE_TEXT;
        a.m_strValue = text;
        Append(a, deleted);
    }
    void End(uint32_t id, bool deleted = false)
    {
        CUdfFeatureEndRecord e;
        e.SetFeatureId(CFeatureId(id));
        Append(e, deleted);
    }

private:
    CUdfFile m_File;
};
} // namespace

TEST(UdfDriver, ProjectLoadsAsLayerWithCs2csVerticesAndFeatureValues)
{
    ServicesScope scope;
    const std::wstring path = Folder("udf1") + L"site.udf";
    {
        ProjectWriter w(path);
        w.Feature(1, UDF_KIND_POINT, L"Tree");
        w.Value(1, L"Species", L"Oak");
        w.Value(1, L"submenu", L"x");
        w.Point(1, 52.5, 13.4);
        w.End(1);
        // A deleted feature with its records between two live ones.
        w.Feature(2, UDF_KIND_LINE, L"Gone", true);
        w.Point(2, 52.6, 13.5, 0, 0, true);
        w.Value(2, L"Species", L"Elm", true);
        w.End(2, true);
        // A line whose records interleave with a point feature logged meanwhile.
        w.Feature(3, UDF_KIND_LINE, L"Road");
        w.Point(3, 52.50, 13.40);
        w.Feature(4, UDF_KIND_POINT, L"Well");
        w.Point(4, 52.52, 13.42);
        w.Value(4, L"Depth", L"12");
        w.End(4);
        w.Point(3, 52.51, 13.41, 90.0 * kRadPerDeg, 10.0); // 10 m east of the logged position
        w.Value(3, L"Surface", L"Gravel");
        w.Point(3, 52.52, 13.40, 0, 0, true); // deleted point
        w.Point(3, 52.53, 13.39);
        w.End(3);
        w.Value(3, L"Late", L"after the end");
        w.Feature(5, UDF_KIND_AREA, L"Field");
        w.Point(5, 52.40, 13.30);
        w.Point(5, 52.41, 13.30);
        w.Point(5, 52.41, 13.31);
        // no end record: the file ends inside the feature
    }
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, path));
    ASSERT_TRUE(layer.m_Loaded);
    const std::vector<CBasemapElement*> elements = Elements(layer);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0]->GetKind(), BM_KIND_POINT);
    EXPECT_EQ(elements[1]->GetKind(), BM_KIND_LINE);
    EXPECT_EQ(elements[2]->GetKind(), BM_KIND_POINT);
    EXPECT_EQ(elements[3]->GetKind(), BM_KIND_REGION);

    // Vertices: cs2cs of the logged positions, the offset applied on the grid.
    const std::vector<CPoint2D> expected = Cs2csToUtm({{13.4, 52.5},
                                                       {13.40, 52.50},
                                                       {13.41, 52.51},
                                                       {13.39, 52.53},
                                                       {13.42, 52.52},
                                                       {13.30, 52.40},
                                                       {13.30, 52.41},
                                                       {13.31, 52.41}},
                                                      33);
    ASSERT_EQ(expected.size(), 8u);
    std::vector<CPoint2D> got;
    for (CBasemapElement* e : elements)
        for (const CPoint2D& p : Points(*e))
            got.push_back(p);
    ASSERT_EQ(got.size(), 8u);
    // Order of got: point, line (3 vertices), point, area (3).
    const int order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 8; ++i)
    {
        CPoint2D want = expected[static_cast<size_t>(order[i])];
        if (i == 2)
            want.x += 10.0; // bearing 90 degrees, 10 m
        EXPECT_NEAR(got[static_cast<size_t>(i)].x, want.x, 0.001) << i;
        EXPECT_NEAR(got[static_cast<size_t>(i)].y, want.y, 0.001) << i;
    }

    // Records: the name first, then the feature's own values between its feature and end records.
    CBasemapAttrTable& table = *layer.m_AttrTable;
    EXPECT_EQ(Value(table, 1, "Name"), "Tree");
    EXPECT_EQ(Value(table, 1, "Species"), "Oak");
    EXPECT_EQ(Value(table, 2, "Name"), "Road");
    EXPECT_EQ(Value(table, 2, "Surface"), "Gravel");
    EXPECT_EQ(Value(table, 2, "Late"), "<none>");
    EXPECT_EQ(Value(table, 2, "Depth"), "<none>");
    EXPECT_EQ(Value(table, 3, "Depth"), "12");
    EXPECT_EQ(Value(table, 4, "Name"), "Field");
    EXPECT_EQ(Value(table, 5, "Name"), "<none>");
    // "SUBMENU" in any case is no field, though its value stays in the record.
    std::vector<std::string> fields;
    for (int i = 0; i < table.m_FieldNames.GetSize(); ++i)
        fields.push_back(Narrow(table.m_FieldNames[i]));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.front(), "Name");
    for (const std::string& f : fields)
        EXPECT_NE(f, "submenu");
    EXPECT_EQ(Value(table, 1, "submenu"), "x");
    ASSERT_TRUE(table.LoadRecord(2));
    EXPECT_EQ(table.m_nCurrentRecord, 2);
    EXPECT_EQ(table.m_CurrentRecord.size(), 2u);
    EXPECT_FALSE(table.LoadRecord(9));
    EXPECT_EQ(table.m_nCurrentRecord, 0);
}

TEST(UdfDriver, EmptyProjectsBadKindsAndPositionsThatDoNotConvert)
{
    ServicesScope scope;
    const std::wstring folder = Folder("udf2");
    {
        ProjectWriter w(folder + L"empty.udf");
    }
    CUdfBasemapFile empty;
    EXPECT_FALSE(empty.Open(CString()));
    EXPECT_EQ(empty.GetProgress(), 0);
    ASSERT_TRUE(empty.Open((folder + L"empty.udf").c_str()));
    EXPECT_TRUE(IsBasemapEndMarker(empty.ReadNextElement()));
    EXPECT_EQ(empty.GetTypeName(), CString(L"UDF"));

    // A line without points still yields its element and its record.
    {
        ProjectWriter w(folder + L"bare.udf");
        w.Feature(7, UDF_KIND_LINE, L"Track");
        w.Value(7, L"Note", L"none logged");
        w.End(7);
    }
    CUdfBasemapFile bare;
    ASSERT_TRUE(bare.Open((folder + L"bare.udf").c_str()));
    std::unique_ptr<CBasemapAttrTable> table(bare.TakeAttrTable());
    std::unique_ptr<CBasemapElement> line(bare.ReadNextElement());
    ASSERT_TRUE(line && !IsBasemapEndMarker(line.get()));
    EXPECT_EQ(line->GetKind(), BM_KIND_LINE);
    EXPECT_EQ(line->GetPointCount(), 0u);
    table->SetUpFields(CString());
    EXPECT_EQ(Value(*table, 1, "Note"), "none logged");
    EXPECT_TRUE(IsBasemapEndMarker(bare.ReadNextElement()));

    // A position the coordinate system cannot convert fails the element instead of leaving an
    // unset vertex in it.
    {
        ProjectWriter w(folder + L"far.udf");
        w.Feature(1, UDF_KIND_LINE, L"Bad");
        w.Point(1, 52.5, 13.4);
        w.Point(1, std::nan(""), 13.4);
        w.End(1);
    }
    CUdfBasemapFile far;
    ASSERT_TRUE(far.Open((folder + L"far.udf").c_str()));
    EXPECT_EQ(far.ReadNextElement(), nullptr);
}
