// The CR5 driver: fixtures built from the layout (header, 45-byte records), negative point
// numbers passed over without a gap in the numbering, 16-character notes, a cut last record.
#include "FmtTestUtil.h"

#include "basemap/CCr5BasemapFile.h"
#include "core/FileFaults.h"

#include <gtest/gtest.h>

#include <memory>

using namespace fmttest;

namespace
{
struct Point
{
    int32_t number;
    double northing, easting, elevation;
    std::string note; // up to 17 bytes are stored
};

std::vector<unsigned char> Cr5(const std::vector<Point>& points, size_t cut = 0)
{
    std::vector<unsigned char> b(38, 0);
    const uint32_t count = static_cast<uint32_t>(points.size());
    for (int i = 0; i < 4; ++i)
    {
        b[30 + i] = static_cast<unsigned char>(count >> (8 * i));
        b[34 + i] = i == 0 ? 1 : 0;
    }
    for (const Point& p : points)
    {
        const size_t at = b.size();
        b.resize(at + 45, 0);
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(p.number) >> (8 * i));
        PutLEDouble(b, at + 4, p.northing);
        PutLEDouble(b, at + 12, p.easting);
        PutLEDouble(b, at + 20, p.elevation);
        for (size_t i = 0; i < p.note.size() && i < 17; ++i)
            b[at + 28 + i] = static_cast<unsigned char>(p.note[i]);
    }
    b.resize(b.size() - cut);
    return b;
}
} // namespace

TEST(Cr5Driver, PointsNumbersNotesAndElevations)
{
    ServicesScope scope;
    const std::wstring folder = Folder("cr5");
    const std::wstring path = folder + L"survey.cr5";
    WriteBytes(Host(path), Cr5({{0, 5000.5, 2000.25, 10.125, "first"},
                                {-1, 1, 1, 1, "skipped"},
                                {17, -4200.75, -300.5, -2.5, "sixteen chars!!!"},
                                {18, 10, 20, 30, "seventeen chars!!"},
                                {-9, 2, 2, 2, ""},
                                {19, 1e6, 2e6, 0, "caf\xe9"}}));
    CVectorLayer layer;
    ASSERT_TRUE(LoadFile(layer, path));
    const std::vector<CBasemapElement*> e = Elements(layer);
    ASSERT_EQ(e.size(), 4u);
    // x is the easting, y the northing; the elevation is only a value.
    EXPECT_EQ(e[0]->GetKind(), BM_KIND_POINT);
    EXPECT_EQ(Points(*e[0])[0].x, 2000.25);
    EXPECT_EQ(Points(*e[0])[0].y, 5000.5);
    EXPECT_EQ(Points(*e[1])[0].x, -300.5);
    EXPECT_EQ(Points(*e[1])[0].y, -4200.75);
    CBasemapAttrTable& table = *layer.m_AttrTable;
    std::vector<std::string> fields;
    for (int i = 0; i < table.m_FieldNames.GetSize(); ++i)
        fields.push_back(Narrow(table.m_FieldNames[i]));
    EXPECT_EQ(fields, (std::vector<std::string>{"Point Number", "Elevation", "Note"}));
    EXPECT_EQ(table.m_FieldTypes, (std::vector<int32_t>{BM_FIELD_NUMERIC, BM_FIELD_NUMERIC, BM_FIELD_TEXT}));
    // Record 2 is the second point delivered, not the second record of the file.
    EXPECT_EQ(Value(table, 2, "Point Number"), "17");
    EXPECT_EQ(Value(table, 2, "Elevation"), "-2.500000");
    EXPECT_EQ(Value(table, 2, "Note"), "sixteen chars!!!");
    EXPECT_EQ(Value(table, 1, "Point Number"), "0");
    EXPECT_EQ(Value(table, 1, "Elevation"), "10.125000");
    // A note without any zero byte ends at 16 characters.
    EXPECT_EQ(Value(table, 3, "Note"), "seventeen chars!");
    EXPECT_EQ(Value(table, 4, "Note"), "caf\xe9");
    EXPECT_EQ(Value(table, 4, "Depth"), "<none>");
    CString label;
    EXPECT_TRUE(table.ReadLabelValue(label, 3, L"Point Number"));
    EXPECT_EQ(label, CString(L"18"));
    EXPECT_EQ(table.m_nCurrentRecord, 4); // the label read left the current record alone
    ASSERT_TRUE(table.LoadRecord(2));
    ASSERT_EQ(table.m_CurrentRecord.size(), 3u);
    EXPECT_EQ(table.m_CurrentRecord[0]->m_strName, CString(L"Point Number"));
}

TEST(Cr5Driver, EmptyNegativeAndCutFiles)
{
    ServicesScope scope;
    const std::wstring folder = Folder("cr5b");
    // A header alone: the end at once. Only negative numbers: no element, extents invalid.
    for (const auto& bytes : {Cr5({}), Cr5({{-1, 1, 1, 1, ""}, {-2, 2, 2, 2, ""}})})
    {
        WriteBytes(Host(folder + L"a.cr5"), bytes);
        CCr5BasemapFile driver;
        ASSERT_TRUE(driver.Open((folder + L"a.cr5").c_str()));
        EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
        CBoundingBox box;
        EXPECT_FALSE(driver.GetExtents(box).IsValid());
        EXPECT_EQ(driver.GetFeatureKind(), BM_FEATURES_POINTS);
    }
    // A cut last record fails the read there.
    WriteBytes(Host(folder + L"cut.cr5"), Cr5({{1, 1, 1, 1, "a"}, {2, 2, 2, 2, "b"}}, 10));
    CCr5BasemapFile cut;
    ASSERT_TRUE(cut.Open((folder + L"cut.cr5").c_str()));
    std::unique_ptr<CBasemapElement> first(cut.ReadNextElement());
    ASSERT_TRUE(first && !IsBasemapEndMarker(first.get()));
    EXPECT_EQ(cut.ReadNextElement(), nullptr);
    // A file that does not exist does not open; a driver without a file reads nothing.
    CCr5BasemapFile missing;
    EXPECT_FALSE(missing.Open((folder + L"none.cr5").c_str()));
    EXPECT_EQ(missing.ReadNextElement(), nullptr);
    EXPECT_EQ(missing.GetProgress(), 0);
}

// A read that fails part way (a card pulled) ends the data with the reason kept, and a layer
// that loads the file says it instead of showing the first points as the whole file.
TEST(Cr5Driver, AReadFailurePartWayIsSaid)
{
    ServicesScope scope;
    const std::wstring folder = Folder("cr5c");
    const std::wstring path = folder + L"pulled.cr5";
    WriteBytes(Host(path), Cr5({{1, 1, 1, 1, "a"}, {2, 2, 2, 2, "b"}, {3, 3, 3, 3, "c"}}));
    CCr5BasemapFile driver;
    ASSERT_TRUE(driver.Open(path.c_str()));
    std::unique_ptr<CBasemapElement> first(driver.ReadNextElement());
    ASSERT_TRUE(first && !IsBasemapEndMarker(first.get()));
    EXPECT_TRUE(driver.GetReadError().IsEmpty());
    {
        FileFaults::Scope armed(Host(path));
        FileFaults::FailNth(FileFaults::Op::Read, 1);
        EXPECT_TRUE(IsBasemapEndMarker(driver.ReadNextElement()));
        EXPECT_EQ(FileFaults::Counted().failed, 1u);
    }
    EXPECT_EQ(Narrow(driver.GetReadError()), "The file could not be read after point record 1.");

    // Through the layer: every read of the file counted once, then each failing in turn after the
    // first point: the load fails with the reason, never a part shown as the whole.
    unsigned reads = 0;
    {
        FileFaults::Scope armed(Host(path));
        CVectorLayer whole;
        ASSERT_TRUE(LoadFile(whole, path));
        EXPECT_EQ(Elements(whole).size(), 3u);
        reads = FileFaults::Counted().reads;
    }
    ASSERT_GE(reads, 3u);
    for (unsigned n = 2; n <= reads; ++n)
    {
        FileFaults::Scope armed(Host(path));
        FileFaults::FailNth(FileFaults::Op::Read, n);
        CVectorLayer layer;
        const bool ok = LoadFile(layer, path);
        if (FileFaults::Counted().failed == 0)
            continue;
        EXPECT_TRUE(!ok || Elements(layer).size() == 3u) << n;
        if (!ok)
            EXPECT_NE(Narrow(layer.GetLoadError()).find("could not be read"), std::string::npos) << n;
    }
}
