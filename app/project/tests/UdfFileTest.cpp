// The project data file: opening, the record factory and its error codes, appends, rewrites in
// place, deletes, copies and the power-resume path.
#include "ProjectTestUtil.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfBufferedFile.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "project/CUdfProjectRecord.h"
#include "project/CUdfTextRecord.h"
#include "project/ProjectServices.h"
#include "project/UdfText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace projtest;

namespace
{
std::vector<unsigned char> EndBody(std::uint32_t id)
{
    return Bytes(4).u32(0, id).data();
}

std::vector<unsigned char> PointBody(std::uint32_t feature, std::uint32_t point)
{
    return Bytes(108).u32(0, feature).u32(4, point).utf16(8, L"P").data();
}

// The types of the records a file reads to, and the error that ends it.
struct ReadResult
{
    std::vector<std::uint32_t> types;
    int error = 0;
};

ReadResult ReadAll(CUdfFile& udf, bool skipDeleted = true)
{
    ReadResult r;
    udf.SeekFirstRecord();
    for (;;)
    {
        CUdfOwner<CUdfRecord> record(udf.ReadNextRecord(skipDeleted));
        if (!record)
            break;
        r.types.push_back(record->m_nType);
    }
    r.error = udf.GetError();
    return r;
}

// Keeps the hooks a test changes and puts the defaults back afterwards.
struct HookGuard
{
    ProjectServices saved = GetProjectServices();
    ~HookGuard() { GetProjectServices() = saved; }
};
} // namespace

TEST(UdfFile, OpenChecksTheFileHeader)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool opens;
        int error;
    };
    std::vector<unsigned char> badSignature = FileHeader();
    badSignature[20] ^= 0x20;
    std::vector<unsigned char> shortHeader = FileHeader();
    shortHeader.resize(45);
    std::vector<unsigned char> longAppHeader = FileHeader();
    longAppHeader[44] = 100; // L = 100 runs past the end
    std::vector<unsigned char> sixByteAppHeader = FileHeader();
    sixByteAppHeader[44] = 6;
    sixByteAppHeader.resize(54, 0);
    const Case cases[] = {
        {"exactly the header", FileHeader(), true, 0},
        {"signature differs in one byte", badSignature, false, 9},
        {"shorter than the signature",
         std::vector<unsigned char>(badSignature.begin(), badSignature.begin() + 30), false, 9},
        {"header cut in the length", shortHeader, false, 2},
        {"application header past the end", longAppHeader, false, 8},
        {"six-byte application header", sixByteAppHeader, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteHostFile("hdr.udf", c.bytes);
        CUdfFile udf;
        EXPECT_EQ(udf.Open(HandheldPath("hdr.udf")), c.opens);
        EXPECT_EQ(udf.GetError(), c.error);
        EXPECT_EQ(udf.IsOpen(), c.opens);
    }
    CUdfFile udf;
    EXPECT_FALSE(udf.Open(HandheldPath("missing.udf")));
    EXPECT_EQ(udf.GetError(), 7);
    EXPECT_STREQ(udf.GetErrorText(), L"Cannot Open File");
    EXPECT_FALSE(udf.Open(nullptr));
}

TEST(UdfFile, ReadingStartsAtTheFirstRecordAfterALongerApplicationHeader)
{
    std::vector<unsigned char> file = FileHeader();
    file[44] = 6;
    Append(file, Bytes(4).u32(0, 0x04040404).data()); // would read as a record header at offset 50
    Append(file, Record(4, 1, 0, EndBody(9)));
    WriteHostFile("app6.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("app6.udf")));
    EXPECT_EQ(udf.m_nFirstRecord, 54u);
    EXPECT_EQ(udf.m_nAppHeader, 0);
    LONGLONG at = 0;
    CUdfOwner<CUdfRecord> record(udf.ReadRecord(at, true));
    ASSERT_TRUE(record);
    EXPECT_EQ(at, 54);
    EXPECT_EQ(static_cast<CUdfFeatureEndRecord&>(*record).m_nFeatureId.Value(), 9u);
}

TEST(UdfFile, EmptyProjectReadsNormalEof)
{
    WriteHostFile("empty.udf", FileHeader());
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("empty.udf")));
    EXPECT_EQ(udf.GetPosition(), 50);
    EXPECT_EQ(udf.ReadNextRecord(true), nullptr);
    EXPECT_EQ(udf.GetError(), 1);
    EXPECT_STREQ(udf.GetErrorText(), L"Normal EOF");
    EXPECT_FALSE(udf.IsDamaged());
}

TEST(UdfFile, RecordHeadersAndTypes)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> records;
        std::vector<std::uint32_t> types;
        int error;
        bool damaged;
    };
    auto join = [](std::initializer_list<std::vector<unsigned char>> parts)
    {
        std::vector<unsigned char> all;
        for (const auto& p : parts)
            Append(all, p);
        return all;
    };
    const auto end1 = Record(4, 1, 0, EndBody(1));
    const Case cases[] = {
        {"length 0", join({end1, Record(4, 1, 0, {}, 0)}), {4}, 6, true},
        {"length one byte past the end", join({end1, Record(4, 1, 0, EndBody(2), 5)}), {4}, 6, true},
        {"length ending exactly at the end", join({end1, Record(4, 1, 0, EndBody(2))}), {4, 4}, 1, false},
        {"type 0", join({end1, Record(0, 1, 0, EndBody(2))}), {4}, 4, true},
        {"type 7 skipped",
         join({end1, Record(7, 1, 0, Bytes(9).data()), Record(4, 1, 0, EndBody(2))}),
         {4, 4},
         1,
         false},
        {"type 99 skipped", join({Record(99, 5, 0, Bytes(3).data()), end1}), {4}, 1, false},
        {"type 10", join({end1, Record(10, 1, 0, EndBody(2)), end1}), {4}, 11, false},
        {"type 12", join({end1, Record(12, 1, 0, EndBody(2)), end1}), {4}, 11, false},
        {"type 14", join({end1, Record(14, 1, 0, EndBody(2)), end1}), {4}, 11, false},
        {"type 15 skipped", join({Record(15, 1, 0, EndBody(2)), end1}), {4}, 1, false},
        {"feature version 4", join({end1, Record(1, 4, 0, Bytes(524).u16(516, 1).data())}), {4}, 3, false},
        {"point version 0", join({Record(2, 0, 0, PointBody(1, 1))}), {}, 3, false},
        {"end record version 2", join({Record(4, 2, 0, EndBody(1))}), {}, 3, false},
        {"header cut short", join({end1, std::vector<unsigned char>(9, 1)}), {4}, 2, true},
        {"body longer than its length",
         join({Record(2, 2, 0, PointBody(1, 1), 100), Bytes(8).data()}),
         {},
         6,
         true},
        {"length beyond the body is passed over",
         join({Record(4, 1, 0, Bytes(8).u32(0, 1).data()), end1}),
         {4, 4},
         1,
         false},
        {"blob data beyond its length",
         join({Record(9, 2, 0, Bytes(8).u32(0, 9).u32(4, 0x7FFFFFF0).data())}),
         {},
         2,
         true},
        {"blob data over the next record",
         join({Record(9, 2, 0, Bytes(12).u32(0, 9).u32(4, 16).data(), 12), end1}),
         {},
         6,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = FileHeader();
        Append(file, c.records);
        WriteHostFile("types.udf", file);
        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("types.udf")));
        const ReadResult r = ReadAll(udf);
        EXPECT_EQ(r.types, c.types);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(udf.IsDamaged(), c.damaged);
    }
}

// Text fields are measured several units at a time: for fields of every size up to 40 units, a
// terminating 0 at every place (or none) and a surrogate at every place, the surrogate flag (only
// units before the 0 count), the length of a field without one and the widened characters match a
// unit-by-unit reading, and nothing past the field is read.
TEST(UdfFile, TextFieldLengthAndWideningMatchUnitByUnit)
{
    for (size_t units = 0; units <= 40; ++units)
        for (size_t end = 0; end <= units; ++end)       // units: no terminator
            for (size_t high = 0; high <= units; ++high) // units: no surrogate
            {
                std::vector<unsigned char> field(2 * units); // exactly: a read past it is caught
                for (size_t i = 0; i < units; ++i)
                {
                    const unsigned u = i == end ? 0u : i == high ? 0xDBFFu : static_cast<unsigned>(0x41 + i);
                    field[2 * i] = static_cast<unsigned char>(u);
                    field[2 * i + 1] = static_cast<unsigned char>(u >> 8);
                }
                const size_t length = end;
                const bool surrogate = high < end;
                bool found = !surrogate;
                SCOPED_TRACE(testing::Message() << units << " units, 0 at " << end << ", surrogate at " << high);
                const size_t measured = UdfText::Utf16Length(field.data(), units, found);
                ASSERT_EQ(found, surrogate);
                if (surrogate)
                    continue;
                ASSERT_EQ(measured, length);
                std::wstring wide(length + 1, L'#');
                UdfText::WidenUtf16(wide.data(), field.data(), length);
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ(wide[i], static_cast<wchar_t>(0x41 + i));
                ASSERT_EQ(wide[length], L'#');
            }
}

// A project several times the size of the file's read buffer, so that points, values and end
// records lie across its refills at every offset: each record reads back with its own fields,
// names of every length (a full field has no terminator, a surrogate pair makes one character),
// and the point cut short at the end stops the read as damage.
TEST(UdfFile, LargeProjectReadsEveryRecordAcrossBufferRefills)
{
    struct Expected
    {
        std::uint32_t type;
        std::uint32_t id;
        std::wstring name;
        double value;
    };
    std::vector<Expected> expected;
    std::vector<unsigned char> file = FileHeader();
    for (std::uint32_t i = 1; i <= 600; ++i)
    {
        const std::wstring name = (L"P" + std::to_wstring(i) + std::wstring(i % 23, L'n')).substr(0, 21);
        Append(file,
               Record(2, 2, 0x202, Bytes(108).u32(0, 7).u32(4, i).utf16(8, name).f64(54, i * 0.5).data()));
        expected.push_back({2, i, name, i * 0.5});
        if (i % 3 == 0)
        {
            Append(file,
                   Record(5, 3, 0x202,
                          Bytes(1712).u32(0, i).utf16(4, L"Height").u16(516, 2).f64(1542, i * 0.25).data()));
            expected.push_back({5, i, L"Height", i * 0.25});
        }
        if (i % 7 == 0)
        {
            Append(file, Record(4, 1, 0x202, EndBody(i)));
            expected.push_back({4, i, L"", 0.0});
        }
        if (i == 400)
        {
            // "A", U+1F600 as the pair D83D DE00, "B".
            Append(file, Record(2, 2, 0x202,
                                Bytes(108)
                                    .u32(0, 7)
                                    .u32(4, 9999)
                                    .utf16(8, L"A")
                                    .u16(10, 0xD83D)
                                    .u16(12, 0xDE00)
                                    .utf16(14, L"B")
                                    .data()));
            expected.push_back({2, 9999, L"A\U0001F600B", 0.0});
        }
    }
    ASSERT_GT(file.size(), 4u * 65536u);
    std::vector<unsigned char> cut = Record(2, 2, 0x202, PointBody(7, 10000));
    cut.resize(cut.size() - 40);
    Append(file, cut);
    WriteHostFile("large.udf", file);

    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("large.udf")));
    size_t n = 0;
    for (;; ++n)
    {
        CUdfOwner<CUdfRecord> record(udf.ReadNextRecord(true));
        if (!record)
            break;
        ASSERT_LT(n, expected.size());
        const Expected& e = expected[n];
        SCOPED_TRACE(n);
        ASSERT_EQ(record->m_nType, e.type);
        EXPECT_EQ(record->m_nStatus, 0x202u);
        if (e.type == 2)
        {
            const auto& point = static_cast<const CUdfPointRecord&>(*record);
            EXPECT_EQ(point.m_nPointId.Value(), e.id);
            EXPECT_EQ(point.m_strName.Str(), e.name);
            EXPECT_EQ(point.m_dLatitude, e.value);
        }
        else if (e.type == 5)
        {
            const auto& value = static_cast<const CUdfAttributeRecord&>(*record);
            EXPECT_EQ(value.m_nFeatureId.Value(), e.id);
            EXPECT_EQ(value.m_strName.Str(), e.name);
            EXPECT_EQ(value.m_dValue, e.value);
        }
        else
            EXPECT_EQ(static_cast<const CUdfFeatureEndRecord&>(*record).m_nFeatureId.Value(), e.id);
    }
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(udf.GetError(), 6);
    EXPECT_EQ(udf.GetBytesAfterDamage(), 0u);
}

// Records read while earlier ones are still held, after many were freed: each keeps a name of its
// own, whatever memory freed records left behind (a shared or stale buffer shows as a wrong name).
TEST(UdfFile, PointNamesStayTheirOwnWhileRecordsAreHeldAndFreed)
{
    std::vector<std::wstring> names;
    std::vector<unsigned char> file = FileHeader();
    for (std::uint32_t i = 0; i < 80; ++i)
    {
        names.push_back(i % 5 == 4
                            ? std::wstring()
                            : (L"Post " + std::wstring(i % 17, L'x') + std::to_wstring(i)).substr(0, 21));
        Append(file, Record(2, 2, 0x202, Bytes(108).u32(0, 1).u32(4, i).utf16(8, names.back()).data()));
    }
    WriteHostFile("held.udf", file);
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("held.udf")));
        std::vector<CUdfOwner<CUdfRecord>> held;
        while (CUdfOwner<CUdfRecord> r = udf.ReadNextRecord(true))
        {
            held.push_back(std::move(r));
            // Every other record is freed at once, the rest stay until the file is read.
            if (held.size() % 2 == 0)
            {
                const auto& point = static_cast<const CUdfPointRecord&>(*held.back());
                EXPECT_EQ(point.m_strName.Str(), names[point.m_nPointId.Value()]);
                held.back().reset();
            }
        }
        EXPECT_EQ(udf.GetError(), 1);
        ASSERT_EQ(held.size(), names.size());
        for (const auto& r : held)
            if (r)
            {
                const auto& point = static_cast<const CUdfPointRecord&>(*r);
                EXPECT_EQ(point.m_strName.Str(), names[point.m_nPointId.Value()]) << point.m_nPointId;
            }
    }
}

// Texts of every length a freed record's memory may be reused for (short, around each step of the
// kept sizes, and longer than any kept text), freed in an order unlike the one they were read in:
// every value read afterwards holds exactly its own text.
TEST(UdfFile, AttributeTextsOfEveryLengthStayTheirOwnAcrossReads)
{
    std::vector<std::wstring> names, values;
    std::vector<unsigned char> file = FileHeader();
    for (std::uint32_t i = 0; i < 150; ++i)
    {
        names.push_back(std::wstring((i * 7) % 71, static_cast<wchar_t>(L'a' + i % 26)));
        values.push_back(std::to_wstring(i) + std::wstring((i * 13) % 97, L'v'));
        Append(
            file,
            Record(
                5, 3, 0x202,
                Bytes(1712).u32(0, i).utf16(4, names.back()).u16(516, 1).utf16(518, values.back()).data()));
    }
    WriteHostFile("texts.udf", file);
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("texts.udf")));
        std::vector<CUdfOwner<CUdfRecord>> held;
        while (CUdfOwner<CUdfRecord> r = udf.ReadNextRecord(true))
            held.push_back(std::move(r));
        EXPECT_EQ(udf.GetError(), 1);
        ASSERT_EQ(held.size(), names.size());
        for (const auto& r : held)
        {
            const auto& value = static_cast<const CUdfAttributeRecord&>(*r);
            EXPECT_EQ(value.m_strName.Str(), names[value.m_nFeatureId.Value()]) << value.m_nFeatureId.Value();
            EXPECT_EQ(value.m_strValue.Str(), values[value.m_nFeatureId.Value()])
                << value.m_nFeatureId.Value();
        }
        // Freed every third first, then from the end, so the next pass gets memory of other texts.
        for (size_t i = 0; i < held.size(); i += 3)
            held[i].reset();
        while (!held.empty())
            held.pop_back();
    }
}

// The nodes of the feature index come from the memory records give back, in the size class of
// a feature end record: freed and taken again in mixed order (nodes and records of the same
// size among each other), every entry and record stays its own, and a map made after one was
// freed takes that map's nodes.
TEST(UdfFile, IndexNodesAndRecordsShareKeptMemoryWithoutMixingUp)
{
    using Index =
        std::map<std::uint32_t, CUdfFeatureEndRecord*, std::less<std::uint32_t>,
                 UdfRecordMemory::NodeAllocator<std::pair<const std::uint32_t, CUdfFeatureEndRecord*>>>;
    std::set<const void*> freedNodes;
    for (int pass = 0; pass < 3; ++pass)
    {
        SCOPED_TRACE(pass);
        Index index;
        for (std::uint32_t i = 0; i < 3000; ++i)
        {
            const std::uint32_t id = (i * 7919u) % 3000u; // every id once, not in order
            auto* end = new CUdfFeatureEndRecord;
            end->m_nFeatureId = CFeatureId(id);
            index.emplace(id, end);
            if (UdfRecordMemory::kKeepBlocks && pass > 0 && i == 0)
            {
                EXPECT_EQ(freedNodes.count(&*index.begin()), 1u)
                    << "the first node is one the last map gave back";
            }
        }
        // Every third entry and its record go, then come back with new records.
        for (std::uint32_t id = 0; id < 3000; id += 3)
        {
            delete index.at(id);
            index.erase(id);
        }
        for (std::uint32_t id = 0; id < 3000; id += 3)
        {
            auto* end = new CUdfFeatureEndRecord;
            end->m_nFeatureId = CFeatureId(id);
            index.emplace(id, end);
        }
        ASSERT_EQ(index.size(), 3000u);
        std::uint32_t expected = 0;
        for (const auto& [id, end] : index)
        {
            ASSERT_EQ(id, expected);
            ASSERT_EQ(end->m_nFeatureId.Value(), id);
            ++expected;
        }
        freedNodes.clear();
        for (auto& entry : index)
        {
            freedNodes.insert(&entry);
            delete entry.second;
        }
    }
}

// Records made on one thread and deleted on another, by threads that then end, go on to serve
// other threads: in every round all records made are alive at once, and each keeps its own
// values (no block is handed out twice, none overlaps another of a different size).
TEST(UdfFile, RecordsFreedOnOtherThreadsServeLaterThreadsWithoutOverlap)
{
    constexpr int kEach = 20000;
    struct Made
    {
        std::vector<CUdfFeatureEndRecord*> ends;
        std::vector<CUdfOwner<CUdfPointRecord>> points;
    };
    auto make = [](Made& made, std::uint32_t base)
    {
        for (int i = 0; i < kEach; ++i)
        {
            auto* end = new CUdfFeatureEndRecord;
            end->m_nFeatureId = CFeatureId(base + static_cast<std::uint32_t>(i));
            made.ends.push_back(end);
            CUdfOwner<CUdfPointRecord> point = MakeUdfRecord<CUdfPointRecord>();
            point->m_nFeatureId = CFeatureId(base + static_cast<std::uint32_t>(i));
            point->m_dLatitude = -static_cast<double>(base + static_cast<std::uint32_t>(i));
            made.points.push_back(std::move(point));
        }
    };
    auto check = [](const Made& made, std::uint32_t base)
    {
        for (int i = 0; i < kEach; ++i)
        {
            const std::uint32_t id = base + static_cast<std::uint32_t>(i);
            ASSERT_EQ(made.ends[i]->m_nFeatureId.Value(), id);
            ASSERT_EQ(made.points[i]->m_nFeatureId.Value(), id);
            ASSERT_EQ(made.points[i]->m_dLatitude, -static_cast<double>(id));
        }
    };
    for (std::uint32_t round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        const std::uint32_t base = round * 1000000u;
        Made mine, theirs;
        std::thread maker([&] { make(theirs, base + 500000u); });
        make(mine, base);
        maker.join();
        check(mine, base);
        check(theirs, base + 500000u);
        std::set<const void*> blocks;
        for (const Made* m : {&mine, &theirs})
        {
            blocks.insert(m->ends.begin(), m->ends.end());
            for (const CUdfOwner<CUdfPointRecord>& point : m->points)
                blocks.insert(point.get());
        }
        ASSERT_EQ(blocks.size(), 4u * kEach);
        // Another thread deletes both sets and ends.
        std::thread(
            [&]
            {
                for (Made* m : {&mine, &theirs})
                {
                    for (CUdfFeatureEndRecord* end : m->ends)
                        delete end;
                    m->points.clear();
                }
            })
            .join();
    }
}

TEST(UdfFile, DeletedRecordsAreSkippedOnlyWhenAsked)
{
    // End records, and points (which the reader takes in a step of their own when the header
    // gives exactly their body's size, and otherwise like any other record).
    struct Case
    {
        const char* name;
        std::vector<unsigned char> deleted, live;
        std::uint32_t liveLength;
        std::uint32_t id;
    };
    const Case cases[] = {
        {"end records", Record(4, 1, 0x05, EndBody(1)), Record(4, 1, 0x202, EndBody(2)), 4, 2},
        {"points", Record(2, 2, 0x05, PointBody(1, 1)), Record(2, 2, 0x202, PointBody(1, 2)), 108, 2},
        {"points with bytes beyond the body", Record(2, 2, 0x05, PointBody(1, 1)),
         Record(2, 2, 0x202, Bytes(116).data(), 116), 116, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = FileHeader();
        Append(file, c.deleted);
        Append(file, c.live);
        Append(file, Record(4, 1, 0, EndBody(3)));
        WriteHostFile("deleted.udf", file);
        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("deleted.udf")));
        ASSERT_TRUE(udf.SeekFirstRecord());
        const LONGLONG liveAt = 50 + static_cast<LONGLONG>(c.deleted.size());
        LONGLONG at = 0;
        CUdfOwner<CUdfRecord> first(udf.ReadRecord(at, true));
        ASSERT_TRUE(first);
        EXPECT_EQ(at, liveAt);
        EXPECT_EQ(first->m_nPosition, static_cast<std::uint32_t>(liveAt));
        EXPECT_EQ(first->m_nStatus, 0x202u);
        if (first->m_nType == UDF_RECORD_POINT)
            EXPECT_EQ(static_cast<CUdfPointRecord&>(*first).m_nPointId.Value(), c.id);
        else
            EXPECT_EQ(static_cast<CUdfFeatureEndRecord&>(*first).m_nFeatureId.Value(), c.id);
        // The next record is found where the live one's length says.
        CUdfOwner<CUdfRecord> next(udf.ReadNextRecord(true));
        ASSERT_TRUE(next);
        EXPECT_EQ(next->m_nPosition, static_cast<std::uint32_t>(liveAt) + 14 + c.liveLength);
        EXPECT_EQ(static_cast<CUdfFeatureEndRecord&>(*next).m_nFeatureId.Value(), 3u);
        ASSERT_TRUE(udf.SeekFirstRecord());
        const ReadResult all = ReadAll(udf, false);
        EXPECT_EQ(all.types.size(), 3u);
        EXPECT_EQ(all.error, UDF_ERROR_NORMAL_EOF);
    }
}

// A reader that is done with each record before the next gets the same records when points are
// read into one record of its own: live and deleted points, a point whose length holds more than
// its body (read the general way, as a new record), other records and a damaged end.
TEST(UdfFile, ReadingPointsIntoOneRecordGivesTheSameRecords)
{
    auto point = [](std::uint32_t id, const wchar_t* name, double lat)
    { return Bytes(108).u32(0, 1).u32(4, id).utf16(8, name).f64(54, lat).data(); };
    std::vector<unsigned char> file = FileHeader();
    Append(file, Record(2, 2, 0x202, point(1, L"Gate post", 0.5)));
    Append(file, Record(2, 2, 0x05, point(2, L"Deleted", 0.6)));
    Append(file, Record(2, 2, 0x10, point(3, L"P3", 0.7)));
    Append(file, Record(4, 1, 0, EndBody(1)));
    Append(file, Record(2, 2, 0x202, Bytes(116).u32(4, 4).utf16(8, L"Long").data(), 116));
    Append(file, Record(2, 2, 0x202, point(5, L"", 0.9)));
    Append(file, Record(2, 2, 0x202, point(6, L"Cut", 1.0)));
    file.resize(file.size() - 20); // the last point is cut short
    WriteHostFile("reuse.udf", file);

    struct Seen
    {
        std::uint32_t type;
        std::uint64_t position;
        std::uint32_t status, id;
        std::wstring name;
        double lat;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [](const CUdfRecord& r)
    {
        Seen s{r.m_nType, r.m_nPosition, r.m_nStatus, 0, L"", 0.0};
        if (r.m_nType == UDF_RECORD_POINT)
        {
            const auto& p = static_cast<const CUdfPointRecord&>(r);
            s.id = p.m_nPointId.Value();
            s.name = p.m_strName.Str();
            s.lat = p.m_dLatitude;
        }
        return s;
    };
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("reuse.udf")));
    std::vector<Seen> expected, got;
    ASSERT_TRUE(udf.SeekFirstRecord());
    while (CUdfOwner<CUdfRecord> r{udf.ReadNextRecord(true)})
        expected.push_back(seen(*r));
    const int expectedError = udf.GetError();
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[3].id, 4u);
    EXPECT_NE(expectedError, UDF_ERROR_NORMAL_EOF);

    CUdfPointRecord reused;
    reused.m_strName = L"left from before";
    int kept = 0;
    ASSERT_TRUE(udf.SeekFirstRecord());
    CUdfOwner<CUdfRecord> other;
    while (CUdfRecord* r = udf.ReadNextRecordReusing(true, reused, other))
    {
        got.push_back(seen(*r));
        if (r == &reused)
            ++kept;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(udf.GetError(), expectedError);
    // Points 1 and 5; point 3 follows a skipped deleted point and point 4 has bytes beyond its
    // body, so those two are read the general way.
    EXPECT_EQ(kept, 2);
}

// Point records the program changed every field of (a long name, an error, another type) and
// then deleted are what the reader gives back for the next points: each point read holds exactly
// what the file holds, as a new record would. A record of a class derived from the point record
// is destroyed as such when deleted.
TEST(UdfFile, PointsReadAfterOthersWereDeletedHoldOnlyTheFilesValues)
{
    struct Point
    {
        std::uint32_t feature, id;
        std::wstring units; // the name as stored, a unit to a character
        std::wstring name;  // as read
        std::uint32_t time;
        double lat, lon, height, sd;
        unsigned quality, epochs, offsetFlag;
        double bearing, distance;
        DWORD status;
    };
    const Point points[] = {
        {7, 1, L"Gate post", L"Gate post", 1700000000, 0.91, -0.02, 12.5, 0.3, 2, 5, 1, 1.25, 3.5, 0x202},
        {7, 2, L"", L"", 0, 0.0, 0.0, 0.0, 0.0, 0, 0, 0, 0.0, 0.0, 0},
        {8, 3, L"P\xD83D\xDE00", L"P\U0001F600", 42, -0.5, 2.5, -3.0, 1.5, 6, 60, 0, 0.0, 0.0, 0x10},
        {9, 4, std::wstring(21, L'n'), std::wstring(21, L'n'), 7, 0.1, 0.2, 0.3, 0.4, 9, 1, 2, 6.0, 0.5,
         0x22},
    };
    std::vector<unsigned char> file = FileHeader();
    for (const Point& p : points)
        Append(file, Record(2, 2, p.status,
                            Bytes(108)
                                .u32(0, p.feature)
                                .u32(4, p.id)
                                .utf16(8, p.units)
                                .u32(50, p.time)
                                .f64(54, p.lat)
                                .f64(62, p.lon)
                                .f64(70, p.height)
                                .f64(78, p.sd)
                                .u16(86, p.quality)
                                .u16(88, p.epochs)
                                .u16(90, p.offsetFlag)
                                .f64(92, p.bearing)
                                .f64(100, p.distance)
                                .data()));
    WriteHostFile("reread.udf", file);

    // Of the point record's own size, so only its type tells it apart.
    static int destroyed = 0;
    struct Counted : CUdfPointRecord
    {
        ~Counted() override { ++destroyed; }
    };
    static_assert(sizeof(Counted) == sizeof(CUdfPointRecord));
    MakeUdfRecord<Counted>().reset();
    CUdfOwner<CUdfRecord> viaBase = MakeUdfRecord<Counted>();
    viaBase.reset();
    EXPECT_EQ(destroyed, 2);

    std::vector<const void*> freed;
    for (int i = 0; i < 4; ++i)
    {
        CUdfOwner<CUdfPointRecord> owned = MakeUdfRecord<CUdfPointRecord>();
        CUdfPointRecord* junk = owned.get();
        junk->m_nType = 99;
        junk->m_nVersion = 1;
        junk->m_nStatus = 0xFFFF;
        junk->m_nError = UDF_ERROR_BAD_RECORD;
        junk->m_nPosition = 12345;
        junk->m_nFeatureId = CFeatureId(999);
        junk->m_nPointId = CPointId(999);
        junk->m_strName = std::wstring(i % 2 ? 80 : 30, L'j').c_str();
        junk->m_tTime = 1;
        junk->m_dLatitude = junk->m_dLongitude = junk->m_dHeight = junk->m_dStdDev = 9.0;
        junk->m_nEpochs = junk->m_nQuality = 77;
        junk->SetOffset(8.0, 8.0);
        freed.push_back(junk);
        owned.reset();
    }

    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("reread.udf")));
    std::vector<CUdfOwner<CUdfRecord>> read;
    while (CUdfOwner<CUdfRecord> r = udf.ReadNextRecord(false))
        read.push_back(std::move(r));
    EXPECT_EQ(udf.GetError(), UDF_ERROR_NORMAL_EOF);
    ASSERT_EQ(read.size(), std::size(points));
    std::uint32_t position = 50;
    for (size_t i = 0; i < read.size(); ++i)
    {
        SCOPED_TRACE(i);
        const Point& want = points[i];
        const auto& record = *read[i];
        ASSERT_EQ(typeid(record), typeid(CUdfPointRecord));
        const auto& got = static_cast<const CUdfPointRecord&>(*read[i]);
        EXPECT_EQ(got.m_nType, UDF_RECORD_POINT);
        EXPECT_EQ(got.m_nVersion, 2);
        EXPECT_EQ(got.m_nStatus, CUdfRecord::NormaliseStatus(want.status));
        EXPECT_EQ(got.m_nError, UDF_ERROR_NONE);
        EXPECT_EQ(got.m_nPosition, position);
        position += 14 + 108;
        EXPECT_EQ(got.m_nFeatureId.Value(), want.feature);
        EXPECT_EQ(got.m_nPointId.Value(), want.id);
        EXPECT_EQ(got.m_strName.Str(), want.name);
        EXPECT_EQ(got.m_tTime, want.time);
        EXPECT_EQ(got.m_dLatitude, want.lat);
        EXPECT_EQ(got.m_dLongitude, want.lon);
        EXPECT_EQ(got.m_dHeight, want.height);
        EXPECT_EQ(got.m_dStdDev, want.sd);
        EXPECT_EQ(got.m_nQuality, static_cast<int>(want.quality));
        EXPECT_EQ(got.m_nEpochs, static_cast<int>(want.epochs));
        EXPECT_EQ(got.m_nOffsetFlag, want.offsetFlag);
        EXPECT_EQ(got.m_dOffsetBearing, want.bearing);
        EXPECT_EQ(got.m_dOffsetDistance, want.distance);
        // Where deleted records are kept, the points read are those records, last deleted first.
        if (UdfRecordMemory::kKeepBlocks)
        {
            EXPECT_EQ(static_cast<const void*>(&got), freed[freed.size() - 1 - i]);
        }
    }
}

TEST(UdfFile, AppendStoresAddedStatusAndPosition)
{
    CUdfFile udf;
    ASSERT_TRUE(udf.Create(HandheldPath("append.udf")));
    CUdfFeatureEndRecord end;
    end.m_nFeatureId = CFeatureId(7);
    ASSERT_TRUE(udf.AppendRecord(&end, 2));
    EXPECT_EQ(end.m_nPosition, 50u);
    EXPECT_EQ(end.m_nStatus, 0x202u);
    CUdfPointRecord point;
    point.m_nFeatureId = CFeatureId(7);
    point.m_nPointId = CPointId(1);
    point.m_strName = L"A";
    ASSERT_TRUE(udf.AppendRecord(&point, 2));
    EXPECT_EQ(point.m_nPosition, 68u);
    EXPECT_EQ(udf.GetPosition(), udf.GetLength());
    EXPECT_TRUE(udf.Close());

    std::vector<unsigned char> expected = FileHeader();
    Append(expected, Record(4, 1, 0x202, EndBody(7)));
    Append(expected, Record(2, 2, 0x202, Bytes(108).u32(0, 7).u32(4, 1).utf16(8, L"A").data()));
    EXPECT_EQ(ReadHostFile("append.udf"), expected);
}

TEST(UdfFile, AppendOfARecordThatCannotBeWrittenLeavesNothing)
{
    CUdfFile udf;
    ASSERT_TRUE(udf.Create(HandheldPath("nobody.udf")));
    CUdfPointRecord odd;
    odd.m_nVersion = 7; // no layout for it
    EXPECT_FALSE(udf.AppendRecord(&odd, 2));
    EXPECT_EQ(udf.GetLength(), 50);
    EXPECT_FALSE(udf.AppendRecord(nullptr, 2));
}

// A write that fails part way (the volume full) is cut back off: the file reads back to its last
// whole record, the user sees the "Write Error" box, and the file stays open for the next append.
TEST(UdfFile, FailedAppendLeavesNoHalfRecord)
{
    HookGuard guard;
    std::vector<CString> shown;
    GetProjectServices().messageBox = [&](const CString& caption, const CString& text, UINT type)
    {
        shown.push_back(caption + L"|" + text);
        EXPECT_EQ(type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
    };
    CUdfFile udf;
    ASSERT_TRUE(udf.Create(HandheldPath("full.udf")));
    CUdfFeatureEndRecord end;
    ASSERT_TRUE(udf.AppendRecord(&end, 2));

    CUdfPointRecord point;
    bool appended = false;
    {
        const FileSizeLimit full(68 + 40); // room for part of the next record only
        appended = udf.AppendRecord(&point, 2);
    }

    EXPECT_FALSE(appended);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Find(
                  L"Write Error|Failed to write to the project file; if your project file is on removable "
                  L"storage you may need to close and restart ORVA.\n\nError:"),
              0);
    EXPECT_EQ(udf.GetLength(), 68);
    EXPECT_EQ(ReadHostFile("full.udf").size(), 68u);
    ASSERT_TRUE(udf.IsOpen());
    ASSERT_TRUE(udf.AppendRecord(&point, 2));
    EXPECT_EQ(point.m_nPosition, 68u);
    const ReadResult r = ReadAll(udf);
    EXPECT_EQ(r.types, (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(r.error, 1);
}

TEST(UdfFile, WriteRecordHereRefusesAnotherRecordOrSize)
{
    std::vector<unsigned char> file = FileHeader();
    Append(file, Record(4, 1, 0, EndBody(1)));
    Append(file, Record(2, 1, 0, Bytes(68).u32(0, 1).u32(4, 2).data()));
    Append(file, Record(9, 2, 0, Bytes(16).u32(0, 12).u32(4, 8).u32(8, 4).data()));
    WriteHostFile("here.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("here.udf")));

    CUdfPointRecord point; // own version 2: may rewrite the stored version 1
    point.m_nFeatureId = CFeatureId(1);
    point.m_nPointId = CPointId(2);
    ASSERT_TRUE(udf.Seek(50));
    EXPECT_FALSE(udf.WriteRecordHere(&point, 0x40)); // a feature end is stored there
    ASSERT_TRUE(udf.Seek(68));
    EXPECT_TRUE(udf.WriteRecordHere(&point, 0x440));
    EXPECT_EQ(udf.GetPosition(), 68 + 14 + 68);

    CUdfBlobRecord grown; // a blob whose block no longer has the stored size
    grown.SetKind9(CPointId(5), 1, 2, 3, 4);
    ASSERT_TRUE(udf.Seek(150));
    EXPECT_FALSE(udf.WriteRecordHere(&grown, 0x4));
    EXPECT_TRUE(udf.Close());

    std::vector<unsigned char> expected = file;
    Bytes status(4);
    status.u32(0, 0x440);
    std::copy(status.data().begin(), status.data().end(), expected.begin() + 68 + 6);
    EXPECT_EQ(ReadHostFile("here.udf"), expected);
}

// A record read or appended keeps its place: its rewrite lands there without a search of the file
// from the first record (which would find the first equal record, here an older copy). A place
// where the record no longer stands falls back to the search.
TEST(UdfFile, UpdateRecordStatusRewritesTheRecordAtItsOwnPlace)
{
    std::vector<unsigned char> file = FileHeader();
    const std::vector<unsigned char> body = Bytes(240).u32(0, 3).utf16(4, L"Length").u16(46, 2).data();
    Append(file, Record(5, 2, 0, body));
    Append(file, Record(5, 2, 0, body));
    Append(file, Record(4, 1, 0, EndBody(3)));
    WriteHostFile("own.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("own.udf")));
    ASSERT_TRUE(udf.Seek(50 + 254));
    LONGLONG at = 0;
    CUdfOwner<CUdfRecord> second = udf.ReadRecord(at, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_nPosition, 50u + 254u);
    ASSERT_TRUE(udf.UpdateRecordStatus(second.get(), 0x820, false));
    EXPECT_EQ(udf.GetPosition(), 50 + 254);

    CUdfAttributeRecord moved;
    moved.m_nVersion = 2;
    moved.m_nFeatureId = CFeatureId(3);
    moved.m_strName = L"Length";
    moved.m_nValueKind = 2;
    moved.m_nPosition = 50 + 2 * 254; // the end record stands there
    ASSERT_TRUE(udf.UpdateRecordStatus(&moved, 0x820, false));
    EXPECT_EQ(udf.GetPosition(), 50);

    std::vector<std::uint32_t> statuses;
    ASSERT_TRUE(udf.SeekFirstRecord());
    for (CUdfOwner<CUdfRecord> r; (r = udf.ReadNextRecord(false), r);)
        statuses.push_back(r->m_nStatus);
    EXPECT_EQ(statuses, (std::vector<std::uint32_t>{0x820, 0x820, 0}));
    EXPECT_TRUE(udf.Close());
}

TEST(UdfFile, UpdateRecordStatusSearchesAgainFromTheFirstRecord)
{
    std::vector<unsigned char> file = FileHeader();
    Append(file, Record(5, 2, 0, Bytes(240).u32(0, 3).utf16(4, L"Height").u16(46, 2).data()));
    Append(file, Record(5, 2, 0, Bytes(240).u32(0, 3).utf16(4, L"HEIGHT").u16(46, 2).data()));
    Append(file, Record(4, 1, 0, EndBody(3)));
    WriteHostFile("update.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("update.udf")));

    CUdfAttributeRecord value;
    value.m_nVersion = 2;
    value.m_nFeatureId = CFeatureId(3);
    value.m_strName = L"Height";
    value.m_nValueKind = 2;
    ASSERT_TRUE(udf.Seek(50 + 254)); // after the only record that matches
    ASSERT_TRUE(udf.UpdateRecordStatus(&value, 0x820, true));
    EXPECT_EQ(udf.GetPosition(), 50);
    ASSERT_TRUE(udf.Seek(50 + 254));
    EXPECT_TRUE(udf.UpdateRecordStatus(&value, 0x820, true)); // found again on the second pass
    EXPECT_FALSE(udf.Seek(-1));

    CUdfAttributeRecord absent(value);
    absent.m_nFeatureId = CFeatureId(4);
    EXPECT_FALSE(udf.UpdateRecordStatus(&absent, 0x820, false));

    // Two values of the same feature with names differing only in case are different records.
    std::vector<std::uint32_t> statuses;
    udf.SeekFirstRecord();
    for (CUdfOwner<CUdfRecord> r; (r = udf.ReadNextRecord(false), r);)
        statuses.push_back(r->m_nStatus);
    EXPECT_EQ(statuses, (std::vector<std::uint32_t>{0x820, 0, 0}));
}

TEST(UdfFile, DeleteRecordAtMarksOnlyTheRecordAsked)
{
    std::vector<unsigned char> file = FileHeader();
    Append(file, Record(2, 2, 0x05, PointBody(1, 1))); // already deleted
    Append(file, Record(2, 2, 0, PointBody(1, 2)));
    WriteHostFile("delete.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("delete.udf")));
    EXPECT_FALSE(udf.DeleteRecordAt(50, 2));       // must not mark the point after it
    EXPECT_FALSE(udf.DeleteRecordAt(50 + 122, 4)); // not a feature end
    EXPECT_TRUE(udf.DeleteRecordAt(50 + 122, 0));
    const ReadResult r = ReadAll(udf);
    EXPECT_TRUE(r.types.empty());
    std::vector<unsigned char> expected = file;
    expected[50 + 122 + 6] = 0x05;
    EXPECT_TRUE(udf.Close());
    EXPECT_EQ(ReadHostFile("delete.udf"), expected);
}

TEST(UdfFile, CopyRecordsToDropsDeletedRecordsAndKeepsEveryRecordReadable)
{
    // A file with a 6-byte application header, records of every version that differs from the
    // level-2 one, and a deleted record.
    std::vector<unsigned char> file = FileHeader();
    file[44] = 6;
    Append(file, Bytes(4).u32(0, 0xA5A5A5A5).data());
    const auto attrV3 = Record(5, 3, 0x202,
                               Bytes(1712)
                                   .u32(0, 1)
                                   .utf16(4, L"Long")
                                   .u16(516, 1)
                                   .utf16(518, std::wstring(200, L'q'))
                                   .f64(1696, 2.5)
                                   .data());
    const auto featV1 = Record(1, 1, 0, Bytes(34).u32(0, 1).ansi(4, "Tree").u16(26, 1).data());
    const auto deleted = Record(2, 2, 0x05, PointBody(1, 1));
    const auto point = Record(2, 2, 0x440, PointBody(1, 2));
    Append(file, featV1);
    Append(file, attrV3);
    Append(file, deleted);
    Append(file, point);
    WriteHostFile("source.udf", file);

    for (int level : {0, 1, 2, 5})
    {
        SCOPED_TRACE(level);
        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("source.udf")));
        ASSERT_TRUE(udf.CopyRecordsTo(HandheldPath("copy.udf"), level));
        EXPECT_EQ(udf.GetError(), 1);
        std::vector<unsigned char> expected(file.begin(), file.begin() + 54);
        Append(expected, featV1);
        Append(expected, attrV3);
        Append(expected, point);
        EXPECT_EQ(ReadHostFile("copy.udf"), expected);
    }
}

TEST(UdfFile, CopyFileToCopiesEveryByte)
{
    std::vector<unsigned char> file = FileHeader();
    for (std::uint32_t i = 0; i < 2000; ++i)
        Append(file, Record(4, 1, i & 1, EndBody(i)));
    WriteHostFile("bytes.udf", file);
    CUdfFile udf;
    ASSERT_TRUE(udf.Open(HandheldPath("bytes.udf")));
    ASSERT_TRUE(udf.CopyFileTo(HandheldPath("bytes-copy.udf")));
    EXPECT_EQ(udf.GetPosition(), udf.GetLength());
    EXPECT_EQ(ReadHostFile("bytes-copy.udf"), file);
    EXPECT_FALSE(udf.CopyFileTo(HandheldPath("..\\outside.udf")));
}

namespace
{
// A power queue that reports a resume at chosen polls.
class ScriptedPower : public CProjectPowerSource
{
public:
    explicit ScriptedPower(std::vector<int> script, int* polls) : m_script(std::move(script)), m_polls(polls)
    {
    }
    bool Open() override { return true; }
    int Poll() override
    {
        const int i = (*m_polls)++;
        return i < static_cast<int>(m_script.size()) ? m_script[static_cast<size_t>(i)] : PollNothing;
    }
    void Close() override {}

private:
    std::vector<int> m_script;
    int* m_polls;
};
} // namespace

// A resume seen after a record was written closes the file, waits 5 s, reopens it and writes the
// same record again at the same place; one seen before the append reopens the file first.
TEST(UdfFile, PowerResumeWritesTheRecordAgainAtTheSamePlace)
{
    HookGuard guard;
    int polls = 0;
    std::vector<DWORD> waits;
    GetProjectServices().makePowerNotify = [&] {
        return std::make_unique<ScriptedPower>(std::vector<int>{3, 0, 0, 3, 0, 3, 0}, &polls);
    };
    GetProjectServices().sleep = [&](DWORD ms) { waits.push_back(ms); };

    CUdfFile udf;
    ASSERT_TRUE(udf.Create(HandheldPath("power.udf")));
    CUdfFeatureEndRecord end;
    end.m_nFeatureId = CFeatureId(1);
    ASSERT_TRUE(udf.AppendRecord(&end, 2)); // a resume before the write reopens the file first
    CUdfFeatureEndRecord second;
    second.m_nFeatureId = CFeatureId(2);
    ASSERT_TRUE(udf.AppendRecord(&second, 2)); // a resume after the write writes it again
    ASSERT_TRUE(udf.Seek(50));
    end.m_nStatus = 0;
    ASSERT_TRUE(udf.WriteRecordHere(&end, 0x4)); // a rewrite is repeated the same way
    EXPECT_EQ(polls, 7);
    EXPECT_EQ(waits, (std::vector<DWORD>{5000, 5000, 5000}));
    EXPECT_EQ(second.m_nPosition, 68u);
    EXPECT_TRUE(udf.Close());

    std::vector<unsigned char> expected = FileHeader();
    Append(expected, Record(4, 1, 0x4, EndBody(1)));
    Append(expected, Record(4, 1, 0x202, EndBody(2)));
    EXPECT_EQ(ReadHostFile("power.udf"), expected);
}

TEST(UdfFile, PowerQueueThatCannotOpenIsReported)
{
    HookGuard guard;
    struct Failing : CProjectPowerSource
    {
        bool Open() override { return false; }
        int Poll() override { return 0; }
        void Close() override {}
    };
    CString text;
    GetProjectServices().makePowerNotify = [] { return std::make_unique<Failing>(); };
    GetProjectServices().messageBox = [&](const CString&, const CString& t, UINT) { text = t; };
    CUdfFile udf;
    EXPECT_STREQ(text, L"Can't initialize power management");
    EXPECT_TRUE(udf.Create(HandheldPath("nopower.udf")));
}

TEST(UdfFile, OperationsOnAClosedFile)
{
    CUdfFile udf;
    CUdfFeatureEndRecord end;
    EXPECT_FALSE(udf.IsOpen());
    EXPECT_EQ(udf.GetPosition(), -1);
    EXPECT_EQ(udf.GetLength(), -1);
    EXPECT_FALSE(udf.Seek(0));
    EXPECT_FALSE(udf.SeekFirstRecord());
    EXPECT_FALSE(udf.Flush());
    EXPECT_EQ(udf.ReadNextRecord(true), nullptr);
    EXPECT_FALSE(udf.AppendRecord(&end, 2));
    EXPECT_FALSE(udf.WriteRecordHere(&end, 2));
    EXPECT_FALSE(udf.RewriteRecordAt(&end, 50));
    EXPECT_FALSE(udf.UpdateRecordStatus(&end, 2, false));
    EXPECT_FALSE(udf.DeleteRecordAt(50, 0));
    EXPECT_FALSE(udf.CopyRecordsTo(HandheldPath("x.udf"), 2));
    EXPECT_FALSE(udf.CopyFileTo(HandheldPath("x.udf")));
    EXPECT_TRUE(udf.Close());
}

// A file of several megabytes read on in pieces of every size is read ahead by a second thread
// (where the test may use more than one processor): every byte must be the file's own, including
// bytes changed, cut off or read again after the reading had already gone past them.
TEST(UdfBufferedFile, ReadingOnGivesTheFilesBytesAcrossWritesAndSeeks)
{
    constexpr size_t kSize = 5 * 1024 * 1024 + 777;
    std::vector<unsigned char> bytes(kSize);
    for (size_t i = 0; i < kSize; ++i)
        bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    WriteHostFile("ahead.bin", bytes);
    CUdfBufferedFile file;
    ASSERT_TRUE(file.Open(HandheldPath("ahead.bin"), CUdfFile::kOpenMode));
    // Takes pieces of 1 to 3,001 bytes (never more than the buffer) up to the given position and
    // checks them against the file as it now is.
    size_t piece = 0;
    auto readTo = [&](ULONGLONG end)
    {
        while (file.Position() < end)
        {
            const auto n =
                static_cast<UINT>(std::min<ULONGLONG>(1 + (piece++ * 7919) % 3001, end - file.Position()));
            const ULONGLONG at = file.Position();
            const unsigned char* p = file.Take(n);
            ASSERT_NE(p, nullptr) << at;
            ASSERT_EQ(std::memcmp(p, bytes.data() + at, n), 0) << at << " " << n;
        }
    };
    readTo(1500000);
    // On to the end of what the buffer holds, where reading on takes what was read ahead; bytes
    // just after it, which a read ahead may already hold, are changed.
    while (file.Peek(1))
        readTo(file.Position() + 1);
    const ULONGLONG here = file.Position();
    std::vector<unsigned char> changed(70000, 0xA5);
    file.Seek(static_cast<LONGLONG>(here + 100), CFile::begin);
    file.Write(changed.data(), static_cast<UINT>(changed.size()));
    std::copy(changed.begin(), changed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(here + 100));
    file.Seek(static_cast<LONGLONG>(here), CFile::begin);
    readTo(3000000);
    // Back to an earlier part, a read larger than the buffer (straight into the caller's memory),
    // then on again in pieces.
    file.Seek(40000, CFile::begin);
    std::vector<unsigned char> large(100000);
    ASSERT_EQ(file.Read(large.data(), static_cast<UINT>(large.size())), large.size());
    EXPECT_TRUE(std::equal(large.begin(), large.end(), bytes.begin() + 40000));
    EXPECT_EQ(file.GetPosition(), 140000u);
    readTo(2600000);
    // The file is cut short ahead of the reading: reading stops where it now ends.
    const ULONGLONG cut = file.Position() + 200000;
    file.SetLength(cut);
    bytes.resize(cut);
    readTo(cut);
    EXPECT_EQ(file.Take(1), nullptr);
    EXPECT_EQ(file.Position(), cut);
    file.Close();
    EXPECT_EQ(ReadHostFile("ahead.bin"), bytes);
}
