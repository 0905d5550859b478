// The script functions' shapefile reader: every record of GDAL-made sets against shapelib's
// SHPReadObject, the null-shape and index edge cases, and files whose counts, part starts or
// record indexes lie.
#include "BasemapTestUtil.h"

#include "basemap/CScriptShapefile.h"

#include "core/FileFaults.h"

#include <gtest/gtest.h>

#include <optional>

#ifdef ORVA_HAVE_SHAPELIB
#include <shapefil.h>
#endif

using namespace bmtest;

namespace
{
size_t RecordOffset(const std::vector<unsigned char>& shx, size_t index)
{
    const size_t at = 100 + 8 * index;
    return 2 *
           ((size_t(shx[at]) << 24) | (size_t(shx[at + 1]) << 16) | (size_t(shx[at + 2]) << 8) | shx[at + 3]);
}

void PutLE32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

bool OpenHandle(CScriptShapefile& handle, const std::wstring& shp)
{
    handle.SetPath(shp.c_str());
    return handle.Open(0, nullptr, false);
}
} // namespace

TEST(ScriptShapefile, RecordsEqualShapelibs)
{
    REQUIRE_GDAL();
#ifndef ORVA_HAVE_SHAPELIB
    GTEST_SKIP() << "shapelib (libshp-dev) is not installed";
#else
    Root();
    const std::wstring folder = Folder("script");
    for (const auto& [fixture, name] :
         {std::pair<const char*, const wchar_t*>{"bm_polygons.geojson", L"pg.shp"},
          {"bm_lines.geojson", L"ln.shp"},
          {"bm_points.geojson", L"pt.shp"}})
    {
        SCOPED_TRACE(fixture);
        const std::wstring shp = folder + name;
        ASSERT_TRUE(MakeShapefile(shp, fixture));
        SHPHandle lib = SHPOpen(Host(shp).c_str(), "rb");
        ASSERT_NE(lib, nullptr);
        int entities = 0, type = 0;
        double minB[4], maxB[4];
        SHPGetInfo(lib, &entities, &type, minB, maxB);
        CScriptShapefile handle;
        ASSERT_TRUE(OpenHandle(handle, shp));
        EXPECT_EQ(handle.GetShapeType(), type);
        CBoundingBox box;
        ASSERT_TRUE(handle.GetExtents(box));
        EXPECT_EQ(box, CBoundingBox(minB[0], maxB[0], minB[1], maxB[1]));
        for (int i = 0; i < entities; ++i)
        {
            SCOPED_TRACE(i);
            SHPObject* o = SHPReadObject(lib, i);
            ASSERT_NE(o, nullptr);
            ASSERT_EQ(handle.ReadRecord(i), 0);
            CShpRecord* record = handle.GetShpFile().GetCurrentRecord();
            ASSERT_NE(record, nullptr);
            if (o->nSHPType == SHPT_NULL)
            {
                EXPECT_EQ(record->GetNumPoints(), 0u);
            }
            else
            {
                EXPECT_EQ(record->GetNumPoints(), static_cast<uint32_t>(o->nVertices));
                const uint32_t parts = o->nParts ? static_cast<uint32_t>(o->nParts) : 1u;
                EXPECT_EQ(record->GetNumParts(), parts);
                CShpPointArray all;
                ASSERT_TRUE(record->GetPoints(all));
                ASSERT_EQ(all.size(), static_cast<size_t>(o->nVertices));
                for (int k = 0; k < o->nVertices; ++k)
                {
                    EXPECT_EQ(all[k].GetX(), o->padfX[k]);
                    EXPECT_EQ(all[k].GetY(), o->padfY[k]);
                }
                for (int p = 0; p < o->nParts; ++p)
                {
                    CShpPointArray part;
                    ASSERT_TRUE(record->GetPart(static_cast<uint32_t>(p), part));
                    const int end = p + 1 < o->nParts ? o->panPartStart[p + 1] : o->nVertices;
                    EXPECT_EQ(part.size(), static_cast<size_t>(end - o->panPartStart[p]));
                }
                if (o->nParts)
                {
                    // The feature extents are the record's stored box.
                    const CBoundingBox extents = handle.GetCurrentExtents();
                    EXPECT_EQ(extents, CBoundingBox(o->dfXMin, o->dfXMax, o->dfYMin, o->dfYMax));
                }
            }
            SHPDestroyObject(o);
        }
        EXPECT_EQ(handle.ReadRecord(entities), -1); // no index entry there
        SHPClose(lib);
    }
#endif
}

TEST(ScriptShapefile, NullShapesIndexesAndParts)
{
    REQUIRE_GDAL();
    Root();
    const std::wstring folder = Folder("script2");
    const std::wstring shp = folder + L"pg.shp";
    ASSERT_TRUE(MakeShapefile(shp, "bm_polygons.geojson"));
    CScriptShapefile handle;
    ASSERT_TRUE(OpenHandle(handle, shp));
    EXPECT_EQ(handle.GetFileName(), CString(L"pg"));
    EXPECT_EQ(handle.GetPath(), CString(folder.c_str()));
    // The third record is a null shape: read as an empty record; the fourth reads after it.
    ASSERT_EQ(handle.ReadRecord(2), 0);
    CShpRecord* record = handle.GetShpFile().GetCurrentRecord();
    EXPECT_EQ(record->GetNumParts(), 0u);
    EXPECT_EQ(record->GetNumPoints(), 0u);
    ASSERT_EQ(handle.ReadRecord(3), 0);
    EXPECT_EQ(record->GetNumParts(), 3u);
    EXPECT_EQ(record->GetNumPoints(), 15u);
    CShpPointArray points;
    EXPECT_TRUE(record->GetPart(2, points));
    EXPECT_EQ(points.front().GetX(), 51.0);
    EXPECT_FALSE(record->GetPart(3, points));
    EXPECT_TRUE(points.empty());
    ASSERT_EQ(handle.ReadRecord(0), 0);
    EXPECT_FALSE(record->GetPart(1, points)); // one part only
    // Negative and too large indexes never reach into the header.
    for (int64_t bad : {-1LL, -12LL, 5LL, 1LL << 40})
        EXPECT_EQ(handle.ReadRecord(bad), -1) << bad;
    // The dBASE values of the record read last.
    ASSERT_EQ(handle.ReadRecord(4), 0);
    CStringArray values;
    handle.GetDbf().GetRecordFields(values);
    ASSERT_EQ(values.GetSize(), 3);
    CStringArray fields;
    ASSERT_TRUE(handle.GetAttributes(fields));
    EXPECT_EQ(fields.GetSize(), 3);
    handle.Close();
    // Extents of a closed handle: opened for the call and closed again.
    CBoundingBox box;
    ASSERT_TRUE(handle.GetExtents(box));
    EXPECT_EQ(box, CBoundingBox(0, 55, 0, 30));
    EXPECT_FALSE(handle.IsOpen());

    // A set of two records: index 2 has no entry.
    const std::wstring two = folder + L"two.shp";
    ASSERT_TRUE(MakeShapefile(two, "bm_points.geojson", "-limit 2"));
    CScriptShapefile pair;
    ASSERT_TRUE(OpenHandle(pair, two));
    EXPECT_EQ(pair.ReadRecord(1), 0);
    EXPECT_EQ(pair.ReadRecord(2), -1);
    CShpPointArray one;
    ASSERT_TRUE(pair.GetShpFile().GetCurrentRecord()->GetPart(7, one)); // a point, whatever the part
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].GetX(), -3.5);

    // Multipoint and PointZ sets do not open; without the index every read fails.
    for (const auto& [fixture, name] :
         {std::pair<const char*, const wchar_t*>{"bm_multipoints.geojson", L"mp.shp"},
          {"bm_pointz.geojson", L"pz.shp"}})
    {
        ASSERT_TRUE(MakeShapefile(folder + name, fixture));
        CScriptShapefile h;
        EXPECT_FALSE(OpenHandle(h, folder + name)) << fixture;
    }
    fs::remove(Host(folder + L"two.shx"));
    CScriptShapefile noIndex;
    ASSERT_TRUE(OpenHandle(noIndex, two));
    EXPECT_EQ(noIndex.ReadRecord(0), -1);
}

TEST(ScriptShapefile, LyingCountsAreRefused)
{
    REQUIRE_GDAL();
    Root();
    const std::wstring folder = Folder("script3");
    const std::wstring source = folder + L"ln.shp";
    ASSERT_TRUE(MakeShapefile(source, "bm_lines.geojson"));
    const auto shx = ReadBytes(Host(folder + L"ln.shx"));
    const auto original = ReadBytes(Host(source));
    const size_t multi = RecordOffset(shx, 2); // the two-part line: 2 parts, 7 points
    struct Case
    {
        const char* name;
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"huge point count", multi + 8 + 40, 0x7FFFFFFF}, {"point count past the content", multi + 8 + 40, 8},
        {"huge part count", multi + 8 + 36, 0x40000000},  {"part start past the points", multi + 8 + 48, 7},
        {"descending part starts", multi + 8 + 44, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto bytes = original;
        PutLE32(bytes, c.at, c.value);
        WriteBytes(Host(source), bytes);
        CScriptShapefile handle;
        ASSERT_TRUE(OpenHandle(handle, source));
        EXPECT_EQ(handle.ReadRecord(2), 1);
        EXPECT_EQ(handle.GetShpFile().GetCurrentRecord()->GetNumPoints(), 0u);
        EXPECT_EQ(handle.ReadRecord(3), 0); // the next record still reads
    }
    // A record whose content runs past the end of the file.
    auto cut = original;
    cut.resize(RecordOffset(shx, 3) + 30);
    WriteBytes(Host(source), cut);
    CScriptShapefile handle;
    ASSERT_TRUE(OpenHandle(handle, source));
    EXPECT_EQ(handle.ReadRecord(3), 1);
    EXPECT_EQ(handle.ReadRecord(0), 0);
}

// A new set (mode 1) over the files of an older one: the older set stays whole while the new one
// is written, the new one takes its place at the close, and a close that cannot put it there
// leaves the older set as it was. A set opened for update (mode 2) whose records did not change
// gets no header rewritten.
TEST(ScriptShapefile, ANewSetReplacesAnOlderOneOnlyWhenClosedWhole)
{
    REQUIRE_GDAL();
    Root();
    const std::wstring folder = Folder("script_new");
    const std::wstring source = folder + L"src.shp", target = folder + L"out.shp";
    ASSERT_TRUE(MakeShapefile(source, "bm_points.geojson"));
    const auto setBytes = [&]
    {
        std::vector<std::vector<unsigned char>> bytes;
        for (const wchar_t* extension : {L".shp", L".shx", L".dbf"})
            bytes.push_back(ReadBytes(Host(folder + L"out" + extension)));
        return bytes;
    };
    const auto leftBeside = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Host(folder)))
        {
            const std::string name = entry.path().filename().string();
            if (name.find(".~") != std::string::npos)
                names.push_back(name);
        }
        return names;
    };
    CScriptShapefile templateHandle;
    ASSERT_TRUE(OpenHandle(templateHandle, source));

    struct Case
    {
        const char* what;
        bool failRename;
    };
    for (const Case& c : {Case{"the rename of the set fails", true}, Case{"the set is put in place", false}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(MakeShapefile(target, "bm_polygons.geojson", "-overwrite"));
        const auto before = setBytes();
        CScriptShapefile written;
        written.SetPath(target.c_str());
        ASSERT_TRUE(written.Open(1, &templateHandle, false));
        EXPECT_EQ(setBytes(), before) << "the older set was changed while the new one was written";
        std::optional<FileFaults::Scope> faults;
        if (c.failRename)
        {
            faults.emplace(Host(folder));
            FileFaults::FailNth(FileFaults::Op::Rename, 1);
        }
        EXPECT_EQ(written.Close(), !c.failRename);
        faults.reset();
        EXPECT_EQ(leftBeside(), std::vector<std::string>{});
        if (c.failRename)
        {
            EXPECT_EQ(setBytes(), before);
            continue;
        }
        // ogrinfo reads the new set: a point set with the template's fields and no records.
        EXPECT_TRUE(OgrInfoFeatures(target).empty());
        const std::string info = bmtest::Run("ogrinfo -ro -so -al " + Quote(Host(target)));
        EXPECT_NE(info.find("Geometry: Point"), std::string::npos) << info;
        EXPECT_NE(info.find("Feature Count: 0"), std::string::npos) << info;
        CStringArray fields;
        ASSERT_TRUE(templateHandle.GetAttributes(fields));
        for (int i = 0; i < fields.GetSize(); ++i)
            EXPECT_NE(info.find(Narrow(fields[i]) + ":"), std::string::npos) << Narrow(fields[i]) << "\n" << info;
    }

    templateHandle.Close();
    // Opened for update and closed with nothing changed: neither header is written.
    CScriptShapefile update;
    update.SetPath(source.c_str());
    FileFaults::Scope faults(Host(folder + L"src.sh"));
    ASSERT_TRUE(update.Open(2, nullptr, true));
    ASSERT_EQ(update.ReadRecord(1), 0);
    EXPECT_TRUE(update.Close());
    EXPECT_EQ(FileFaults::Counted().writes, 0u);
}
