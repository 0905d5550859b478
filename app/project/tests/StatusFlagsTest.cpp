// The status flag algebra, and the status marks rewritten in place in a stored file.
#include "ProjectTestUtil.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"

#include <gtest/gtest.h>

#include <memory>

using namespace projtest;

namespace
{
// A record with a given status, for the operations of the base.
struct Plain : CUdfAttributeRecord
{
    // Sets the field directly, so a row's start value goes in exactly as written, with no flags
    // merged or normalised first.
    explicit Plain(DWORD status) { m_nStatus = status; }
};
} // namespace

TEST(StatusFlags, Normalise)
{
    // Each pair is input, then result. A deleted record (0x01) loses its added marks, so 0x203
    // gives 0x01. Added (0x02) with a value mark drops that mark and is remembered as 0x200, so
    // 0x22 gives 0x202. Moved and changed together (0x60) fold into 0x80 with its memory bit
    // 0x1000, and memory bits already set stay, so 0xC60 gives 0x1C80.
    const std::pair<DWORD, DWORD> cases[] = {
        {0x05, 0x05},  {0x15, 0x05},  {0x14, 0x00},    {0x03, 0x01},
        {0x203, 0x01}, {0x22, 0x202}, {0x60, 0x1080},  {0x64, 0x04},
        {0x01, 0x01},  {0x10, 0x10},  {0x80, 0x80},    {0xFFFFFFFF, 0xFFFFFFFF},
        {0x00, 0x00},  {0x0A, 0x202}, {0xC60, 0x1C80}, {0x1A, 0x212},
        {0x12, 0x12}, // undeleted and added: kept unless a value mark is set
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(CUdfRecord::NormaliseStatus(in), out) << std::hex << in;
}

TEST(StatusFlags, ExpandRestoresRememberedMarks)
{
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x100), 0x108u);
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x200), 0x202u);
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x400), 0x440u);
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x800), 0x820u);
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x1000), 0x1080u);
    // The five low marks 0x08, 0x02, 0x40, 0x20 and 0x80 add up to 0xEA, and the memory bits stay
    // set beside them.
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x1F00), 0x1FEAu);
    // Without memory bits there is nothing to restore, so the status passes through.
    EXPECT_EQ(CUdfRecord::ExpandStatus(0x05), 0x05u);
}

TEST(StatusFlags, OperationsOnARecord)
{
    struct Step
    {
        const char* name;
        DWORD start;
        int op; // 0 merge flags, 1 Delete, 2 Undelete
        DWORD flags;
        DWORD expected;
    };
    // A merge ORs the flags in and then normalises: 0x440 with 0x820 is 0xC60, which becomes
    // 0x1C80. Deleting a moved record drops 0x40 but keeps 0x400, and from that bit Undelete can
    // set 0x40 again.
    const Step steps[] = {
        {"append a new record", 0x0, 0, 0x202, 0x202},
        {"delete an appended record", 0x202, 1, 0, 0x01},
        {"then the delete rewrite", 0x01, 0, 0x4, 0x05},
        {"move a stored record", 0x0, 0, 0x440, 0x440},
        {"then edit its values", 0x440, 0, 0x820, 0x1C80},
        {"undelete a user delete", 0x05, 2, 0, 0x00},
        {"undelete a bare delete", 0x01, 2, 0, 0x10},
        {"delete a deleted record", 0x01, 1, 0, 0x01},
        {"delete a live record", 0x0, 1, 0, 0x05},
        {"delete a moved record", 0x440, 1, 0, 0x405},
        {"undelete then merge brings the move back", 0x405, 2, 0, 0x440},
        {"edit an appended record", 0x202, 0, 0x820, 0xA02},
    };
    for (const Step& s : steps)
    {
        // Every row gets a fresh record, so a "then" row repeats the previous row's result as its
        // own start.
        Plain r(s.start);
        if (s.op == 0)
            r.AddStatusFlags(s.flags);
        else if (s.op == 1)
            r.Delete();
        else
            r.Undelete();
        EXPECT_EQ(r.m_nStatus, s.expected) << s.name;
    }
}

// Marks rewritten in place: the stored record keeps its place and body size, the file its
// length, and the status read back is the one the algebra gives.
TEST(StatusFlags, MarksRewrittenInPlace)
{
    struct Case
    {
        const char* name;
        DWORD stored;
        int op; // 0 merge, 1 DeleteRecordAt, 2 Undelete then rewrite
        DWORD flags;
        DWORD expected;
    };
    // Deleting an appended point in the file ends at 0x05, not at the 0x01 that Delete alone
    // leaves, because the rewrite also merges 0x4.
    const Case cases[] = {
        {"delete an appended point", 0x202, 1, 0, 0x05},
        {"delete a stored point", 0x0, 1, 0, 0x05},
        {"point deleted with its feature", 0x440, 0, 0x5, 0x405},
        {"move", 0x0, 0, 0x440, 0x440},
        {"change", 0x440, 0, 0x820, 0x1C80},
        {"undelete", 0x05, 2, 0, 0x00},
        {"rewrite mark", 0x0, 0, 0x8, 0x08},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> file = FileHeader();
        const std::vector<unsigned char> point =
            Bytes(108).u32(0, 1).u32(4, 2).utf16(8, L"A").f64(54, 0.5).data();
        Append(file, Record(2, 2, c.stored, point));
        // A record behind the point, so that a write running past the point's 122 bytes shows in
        // the final comparison.
        Append(file, Record(4, 1, 0, Bytes(4).u32(0, 1).data()));
        WriteHostFile("flags.udf", file);

        CUdfFile udf;
        ASSERT_TRUE(udf.Open(HandheldPath("flags.udf")));
        ASSERT_TRUE(udf.SeekFirstRecord());
        LONGLONG at = 0;
        // Passing false also returns deleted records; with true the "undelete" row would skip its
        // 0x05 point and get the feature end at 172.
        CUdfOwner<CUdfRecord> record(udf.ReadRecord(at, false));
        ASSERT_TRUE(record);
        EXPECT_EQ(at, 50);
        if (c.op == 1)
            ASSERT_TRUE(udf.DeleteRecordAt(at, 2));
        else
        {
            // Changes only the record in memory; the rewrite below stores the result, with flags
            // of 0 adding nothing.
            if (c.op == 2)
                record->Undelete();
            ASSERT_TRUE(udf.UpdateRecordStatus(record.get(), c.flags, false));
        }
        EXPECT_EQ(udf.GetLength(), static_cast<LONGLONG>(file.size()));
        EXPECT_TRUE(udf.Close());

        const std::vector<unsigned char> after = ReadHostFile("flags.udf");
        ASSERT_EQ(after.size(), file.size());
        std::vector<unsigned char> expected = file;
        Bytes status(4);
        status.u32(0, c.expected);
        // The status is four bytes, low byte first, at offset 6 of the record header, so for a
        // record at 50 it fills bytes 56 to 59.
        std::copy(status.data().begin(), status.data().end(), expected.begin() + 50 + 6);
        EXPECT_EQ(after, expected); // only the status word changed
    }
}
