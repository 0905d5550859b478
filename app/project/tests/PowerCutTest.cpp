// A project file cut off at every byte (as a power cut during a write leaves it): each cut copy
// opens, reads every whole record before the cut, reports the tail with the right code, and its
// repair copy holds exactly those whole records.
#include "ProjectTestUtil.h"
#include "project/CUdfFile.h"

#include <gtest/gtest.h>

#include <memory>

using namespace projtest;

namespace
{
struct Stored
{
    std::uint32_t type;
    std::vector<unsigned char> bytes; // header and body
};

std::vector<Stored> EveryRecordType()
{
    return {
        {3, Record(3, 1, 0x202, Bytes(928).u32(4, 1600000000u).ansi(10, "User").ansi(31, "\\a.fea").data())},
        {1, Record(1, 2, 0x202, Bytes(54).u32(0, 1).utf16(4, L"Tree").u16(46, 2).u32(48, 255).data())},
        {5, Record(5, 2, 0x202, Bytes(240).u32(0, 1).utf16(4, L"Height").u16(46, 2).f64(172, 12.5).data())},
        {2, Record(2, 2, 0x202,
                   Bytes(108).u32(0, 1).u32(4, 1).utf16(8, L"P1").f64(54, 0.7).f64(62, -1.2).data())},
        {2, Record(2, 1, 0x440, Bytes(68).u32(0, 1).u32(4, 2).ansi(8, "P2").f64(34, 0.7).u16(66, 2).data())},
        {9, Record(9, 2, 0x202,
                   Bytes(28).u32(0, 9).u32(4, 20).u32(8, 4).u32(12, 0).u32(16, 4).f32(20, 2.0f).data())},
        {6, Record(6, 1, 0x8, Bytes(256).ansi(0, "BMC:base").data())},
        {4, Record(4, 1, 0x202, Bytes(4).u32(0, 1).data())},
    };
}
} // namespace

TEST(PowerCut, EveryCutReadsToTheLastWholeRecordAndRepairsToIt)
{
    const std::vector<Stored> records = EveryRecordType();
    std::vector<unsigned char> file = FileHeader();
    std::vector<size_t> ends; // file offset after each record
    for (const Stored& r : records)
    {
        Append(file, r.bytes);
        ends.push_back(file.size());
    }

    for (size_t cut = 50; cut <= file.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        WriteHostFile("cut.udf",
                      std::vector<unsigned char>(file.begin(), file.begin() + static_cast<long>(cut)));

        // The whole records before the cut, and what the tail is.
        size_t whole = 0;
        size_t boundary = 50;
        while (whole < ends.size() && ends[whole] <= cut)
            boundary = ends[whole++];
        const size_t tail = cut - boundary;
        const int expectedError = tail == 0 ? 1 : tail < 14 ? 2 : 6;

        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("cut.udf")));
        std::vector<std::uint32_t> types;
        for (CUdfOwner<CUdfRecord> r; (r = udf.ReadNextRecord(true), r);)
            types.push_back(r->m_nType);
        ASSERT_EQ(types.size(), whole);
        for (size_t i = 0; i < whole; ++i)
            EXPECT_EQ(types[i], records[i].type);
        EXPECT_EQ(udf.GetError(), expectedError);
        EXPECT_EQ(udf.IsDamaged(), tail != 0);

        // The repair says whether it reached the end, and its copy holds exactly the whole records.
        EXPECT_EQ(udf.RecoverTo(HandheldPath("cut.udf"), HandheldPath("cut_FIX.udf"), 0), tail == 0);
        EXPECT_EQ(udf.GetError(), expectedError);
        // A cut loses only the record it went through.
        EXPECT_EQ(udf.GetBytesAfterDamage(), 0u);
        const std::vector<unsigned char> fixed = ReadHostFile("cut_FIX.udf");
        ASSERT_EQ(fixed,
                  std::vector<unsigned char>(file.begin(), file.begin() + static_cast<long>(boundary)));

        CUdfFile repaired;
        ASSERT_TRUE(repaired.Open(HandheldPath("cut_FIX.udf")));
        size_t count = 0;
        for (CUdfOwner<CUdfRecord> r; (r = repaired.ReadNextRecord(true), r);)
            ++count;
        EXPECT_EQ(count, whole);
        EXPECT_EQ(repaired.GetError(), 1);
    }
}
