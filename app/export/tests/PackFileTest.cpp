// The pack file reader on fixtures written with libgsf and zlib: listing of both name forms,
// raw and block-compressed extraction, the error codes, and hostile packs.
#include "ExportTestUtil.h"
#include "PackBuilder.h"
#include "SparseCompoundFile.h"

#include "export/CPackFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace exptest;

namespace
{
class PackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = L"\\pack_" + CString(::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Host(dir));
        fs::create_directories(Host(dir));
    }
    CString Write(const PackLayout& layout, const wchar_t* name = L"test.xpk")
    {
        const CString path = dir + L"\\" + name;
        EXPECT_TRUE(WritePack(Host(path).string(), layout));
        return path;
    }
    static std::vector<unsigned char> Pattern(size_t n)
    {
        std::vector<unsigned char> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = static_cast<unsigned char>((i * 7 + i / 100) & 0xFF);
        return v;
    }
    CString dir;
};

TEST_F(PackTest, ListsEntriesOfBothNameForms)
{
    for (std::uint32_t version : {1u, 2u})
    {
        PackLayout layout;
        layout.version = version;
        layout.streamInFiles = true;
        layout.entries.push_back({"A", L"Data\\roads.shp", Bytes("shape"), 1});
        PackEntryLayout b{"B", L"proj.udf", Pattern(30000), 6};
        b.compressed = true;
        b.destination = L"DataFolder\\Sub";
        layout.entries.push_back(b);
        const CString path = Write(layout);
        CPackFile pack(path);
        pack.SetReadOnly();
        std::vector<CPackEntry> entries;
        int v = -1;
        ASSERT_TRUE(pack.ReadDirectory(entries, v)) << pack.GetErrorName().GetString();
        EXPECT_EQ(v, static_cast<int>(version));
        ASSERT_EQ(entries.size(), 2u); // the stream inside FILES is not a packed file
        EXPECT_EQ(entries[0].m_Name, CString(L"Data\\roads.shp"));
        EXPECT_EQ(entries[0].m_StorageName, CString(L"A"));
        EXPECT_EQ(entries[0].m_Size, 5u);
        EXPECT_EQ(entries[0].m_UserFlags, 1u);
        EXPECT_EQ(entries[0].m_Time, 1284386709u);
        EXPECT_EQ(entries[1].m_Name, CString(L"proj.udf"));
        EXPECT_EQ(entries[1].m_Size, 30000u);
        EXPECT_LT(entries[1].m_CompressedSize, 30000u);
        EXPECT_EQ(entries[1].m_Destination, CString(L"DataFolder\\Sub"));
        EXPECT_EQ(pack.GetError(), PAK_ERROR_NO_ERROR);
    }
}

TEST_F(PackTest, LongWideNameWithoutTerminatorGives260Characters)
{
    PackLayout layout;
    std::wstring name(300, L'n');
    layout.entries.push_back({"A", name, Bytes("x")});
    const CString path = Write(layout);
    CPackFile pack(path);
    std::vector<CPackEntry> entries;
    int v;
    ASSERT_TRUE(pack.ReadDirectory(entries, v));
    EXPECT_EQ(entries[0].m_Name.GetLength(), 260);
}

TEST_F(PackTest, ExtractsRawAndCompressedEntries)
{
    PackLayout layout;
    const auto big = Pattern(100000);
    layout.entries.push_back({"RAW", L"raw.bin", big});
    PackEntryLayout c{"ZIP", L"zip.bin", big};
    c.compressed = true;
    layout.entries.push_back(c);
    // No FLAGS: copied as stored even though SIZE_C differs from SIZE.
    PackEntryLayout plain{"PLAIN", L"plain.bin", Bytes("as stored")};
    plain.writeFlags = false;
    plain.sizeC = 3;
    layout.entries.push_back(plain);
    const CString path = Write(layout);
    // One extraction per opening, and a series on one opening.
    for (bool keepOpen : {false, true})
    {
        fs::remove_all(Host(dir + L"\\out"));
        CPackFile pack(path);
        pack.SetReadOnly();
        pack.m_bKeepOpen = keepOpen;
        ASSERT_TRUE(pack.Extract(L"RAW", dir + L"\\out\\raw.bin"));
        ASSERT_TRUE(pack.Extract(L"ZIP", dir + L"\\out\\zip.bin"));
        EXPECT_FALSE(pack.Extract(L"NONE", dir + L"\\out\\none.bin"));
        ASSERT_TRUE(pack.Extract(L"PLAIN", dir + L"\\out\\plain.bin"));
        EXPECT_EQ(ReadBytes(Host(dir + L"\\out\\raw.bin")), big);
        EXPECT_EQ(ReadBytes(Host(dir + L"\\out\\zip.bin")), big);
        EXPECT_EQ(ReadText(Host(dir + L"\\out\\plain.bin")), "as stored");
        EXPECT_FALSE(fs::exists(Host(dir + L"\\out\\none.bin")));
    }
}

TEST_F(PackTest, OpeningErrorsHaveTheirCodes)
{
    PackLayout newer;
    newer.version = 3;
    CPackFile a(Write(newer, L"newer.xpk"));
    std::vector<CPackEntry> entries;
    int v;
    EXPECT_FALSE(a.ReadDirectory(entries, v));
    EXPECT_EQ(a.GetErrorName(), CString(L"PAK_ERROR_NEWER_VERSION"));

    PackLayout noVersion;
    noVersion.version.reset();
    CPackFile b(Write(noVersion, L"noversion.xpk"));
    EXPECT_FALSE(b.ReadDirectory(entries, v));
    EXPECT_EQ(b.GetErrorName(), CString(L"PAK_ERROR_GENERIC"));

    std::ofstream(Host(dir + L"\\text.xpk")) << "not a compound file";
    CPackFile c(dir + L"\\text.xpk");
    EXPECT_FALSE(c.ReadDirectory(entries, v));
    EXPECT_EQ(c.GetErrorName(), CString(L"PAK_ERROR_COULD_NOT_OPEN"));

    PackLayout ok;
    ok.entries.push_back({"A", L"a.txt", Bytes("a")});
    CPackFile d(Write(ok, L"ok.xpk"));
    EXPECT_FALSE(d.Extract(L"A", dir + L"\\missing\\deeper\\a.txt"));
    EXPECT_EQ(d.GetErrorName(), CString(L"PAK_ERROR_CREATE_DISK_FILE"));
    EXPECT_FALSE(d.Extract(L"NOSUCH", dir + L"\\a.txt"));
    EXPECT_EQ(d.GetErrorName(), CString(L"PAK_ERROR_PAK_READ"));
}

TEST_F(PackTest, HostileBlocksAreRefusedAndLeaveTheTargetAlone)
{
    const auto data = Pattern(20000);
    struct Case
    {
        const char* what;
        PackEntryLayout entry;
    };
    std::vector<Case> cases;
    PackEntryLayout over{"E", L"e.bin", data};
    over.compressed = true;
    over.blockSize = 8192;
    over.sizeB = 1024; // blocks unpack to more than SIZE_B
    cases.push_back({"blocks larger than SIZE_B", over});
    PackEntryLayout huge = over;
    huge.sizeB = 0xFFFFFFFFu; // 2 x SIZE_B + 8 overflows 32 bits
    cases.push_back({"huge SIZE_B", huge});
    PackEntryLayout zero = over;
    zero.sizeB = 0;
    cases.push_back({"zero SIZE_B", zero});
    PackEntryLayout lying = over;
    lying.sizeB.reset();
    lying.lyingLength = 0x7FFFFFF0u; // far beyond the packed-block buffer
    cases.push_back({"lying block length", lying});
    PackEntryLayout shortLength = lying;
    shortLength.lyingLength = 3; // shorter than the block: zlib fails
    cases.push_back({"short block length", shortLength});
    PackEntryLayout truncated = over;
    truncated.sizeB.reset();
    truncated.truncateDataTo = 100;
    cases.push_back({"truncated DATA", truncated});
    PackEntryLayout noSizeB = over;
    noSizeB.sizeB.reset();
    cases.push_back({"fine", noSizeB});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PackLayout layout;
        layout.entries.push_back(c.entry);
        const CString path = Write(layout);
        const CString target = dir + L"\\target.bin";
        std::ofstream(Host(target), std::ios::trunc) << "older file";
        CPackFile pack(path);
        const bool extracted = pack.Extract(L"E", target);
        if (std::string(c.what) == "fine")
        {
            EXPECT_TRUE(extracted);
            EXPECT_EQ(ReadBytes(Host(target)), data);
            continue;
        }
        EXPECT_FALSE(extracted);
        EXPECT_EQ(pack.GetErrorName(), CString(L"PAK_ERROR_PAK_READ"));
        EXPECT_EQ(ReadText(Host(target)), "older file");
        for (const auto& entry : fs::directory_iterator(Host(dir)))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos)
                << "temporary file left";
    }
}

// The process's peak resident memory (VmHWM) in bytes, after resetting it to the present use
// when reset is set; -1 when the system does not tell.
long long PeakResident(bool reset)
{
    if (reset)
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        if (!clear)
            return -1;
    }
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

std::vector<unsigned char> BytesAt(const fs::path& path, std::uint64_t offset, size_t n)
{
    std::vector<unsigned char> out(n);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t got = fd < 0 ? -1 : ::pread(fd, out.data(), n, static_cast<off_t>(offset));
    if (fd >= 0)
        ::close(fd);
    out.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return out;
}

// An entry of 2 GiB and some kilobytes, stored as it is in a compound file of 4096-byte sectors
// (its DATA a hole of the pack file, with marks on both sides of 2 GiB and at its end): it is
// listed with its size and extracted whole, byte for byte where marked, while the program's
// resident memory grows by far less than the entry (the reader streams through its buffers).
TEST_F(PackTest, AnEntryPastTwoGigabytesIsExtracted)
{
    const std::uint64_t size = (1ull << 31) + 12345;
    SparseNode data;
    data.name = "DATA";
    data.holeSize = size;
    const std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> marks = {
        {0, {'M', 'M', '0'}}, {(1ull << 31) - 2, {1, 2, 3, 4}}, {size - 3, {'E', 'N', 'D'}}};
    data.marks = marks;
    std::vector<unsigned char> name;
    for (char c : std::string("maps\\big.tif"))
        name.insert(name.end(), {static_cast<unsigned char>(c), 0});
    name.insert(name.end(), {0, 0});
    const SparseNode root = SparseNode::Storage(
        "", {SparseNode::U32("PAK_VERSION", 2),
             SparseNode::Storage("FILES", {SparseNode::Storage("BIG", {SparseNode::Stream("NAME", name),
                                                                         SparseNode::U32("SIZE", static_cast<std::uint32_t>(size)),
                                                                         SparseNode::U32("SIZE_C", static_cast<std::uint32_t>(size)),
                                                                         SparseNode::U32("FLAGS_USER", 1),
                                                                         SparseNode::U32("TIME", 1284386709),
                                                                         SparseNode::U32("FLAGS", 0), data}),
                                           SparseNode::Storage("SMALL", {SparseNode::Stream("NAME", {'s', 0, 0, 0}),
                                                                         SparseNode::U32("SIZE", 2),
                                                                         SparseNode::Stream("DATA", {'o', 'k'})})})});
    const CString path = dir + L"\\big.xpk";
    ASSERT_TRUE(WriteSparseCompoundFile(Host(path).string(), root));
    CPackFile pack(path);
    pack.SetReadOnly();
    std::vector<CPackEntry> entries;
    int version = 0;
    ASSERT_TRUE(pack.ReadDirectory(entries, version)) << pack.GetErrorName().GetString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_Name, CString(L"maps\\big.tif"));
    EXPECT_EQ(entries[0].m_Size, static_cast<std::uint32_t>(size));

    const CString target = dir + L"\\out\\big.tif";
    const long long before = PeakResident(true);
    const bool extracted = pack.Extract(L"BIG", target);
    const long long peak = PeakResident(false);
    ASSERT_TRUE(extracted) << pack.GetErrorName().GetString();
    EXPECT_EQ(fs::file_size(Host(target)), size);
    for (const auto& [offset, bytes] : marks)
        EXPECT_EQ(BytesAt(Host(target), offset, bytes.size()), bytes) << "at " << offset;
    EXPECT_EQ(BytesAt(Host(target), 1ull << 30, 2), std::vector<unsigned char>(2, 0));
    if (before > 0 && peak > 0)
        EXPECT_LT(peak - before, 64ll << 20) << "resident memory grew by " << (peak - before) << " bytes";
    fs::remove(Host(target));
    ASSERT_TRUE(pack.Extract(L"SMALL", dir + L"\\out\\s.txt"));
    EXPECT_EQ(ReadText(Host(dir + L"\\out\\s.txt")), "ok");
    fs::remove(Host(path));
}

// Entries judged by their data's full size, read from the directory beside the compound-file
// library (which keeps a size's low 32 bits): in a file of 4096-byte sectors an entry of 4 GiB and
// more is listed with its length and refused by itself, nothing written, where it was extracted
// short before (12,345 bytes of 4 GiB + 12,345); in a file of 512-byte sectors the size field's
// high half is no part of the size and the entry is extracted. The entries beside it (one of
// 5 MiB, one in the mini stream) are extracted either way. The packs are holes of the host file
// past 4 GiB.
TEST_F(PackTest, EntriesOfFourGigabytesAndMoreAreRefusedByThemselves)
{
    const std::uint64_t fourGiB = 1ull << 32;
    struct Case
    {
        const char* what;
        SparseOptions options;
        SparseNode data;
        std::uint32_t sizeField;
        std::uint64_t dataLength;
        bool extracts;
    };
    SparseNode hole;
    hole.name = "DATA";
    hole.holeSize = fourGiB + 12345;
    hole.marks = {{0, {'M'}}, {fourGiB + 12344, {'E'}}};
    // An entry of 5 MiB beside it, real bytes behind the big hole: libgsf compares a size with
    // the low 32 bits of the file's length and drops such an element with its siblings.
    SparseNode middle;
    middle.name = "DATA";
    middle.holeSize = 5u << 20;
    middle.fillHole = true;
    SparseNode highHalf = SparseNode::Stream("DATA", Pattern(5000));
    highHalf.sizeHigh = 1;
    const std::vector<Case> cases = {
        {"4 GiB + 12,345 bytes in 4096-byte sectors", SparseOptions{}, hole, 12345, fourGiB + 12345, false},
        {"5,000 bytes in 512-byte sectors, the size's high half set", SparseOptions{true, fourGiB + 4096},
         highHalf, 5000, 5000, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SparseNode root = SparseNode::Storage(
            "", {SparseNode::U32("PAK_VERSION", 2),
                 SparseNode::Storage(
                     "FILES", {SparseNode::Storage("BIG", {SparseNode::Stream("NAME", {'b', 0, 0, 0}),
                                                           SparseNode::U32("SIZE", c.sizeField),
                                                           SparseNode::U32("FLAGS_USER", 0), c.data}),
                               SparseNode::Storage("MID", {SparseNode::Stream("NAME", {'m', 0, 0, 0}),
                                                           SparseNode::U32("SIZE", 5u << 20), middle}),
                               SparseNode::Storage("SMALL", {SparseNode::Stream("NAME", {'s', 0, 0, 0}),
                                                             SparseNode::U32("SIZE", 2),
                                                             SparseNode::Stream("DATA", {'o', 'k'})})})});
        const CString path = dir + L"\\big.xpk";
        ASSERT_TRUE(WriteSparseCompoundFile(Host(path).string(), root, c.options));
        ASSERT_GT(fs::file_size(Host(path)), fourGiB);
        CPackFile pack(path);
        pack.SetReadOnly();
        std::vector<CPackEntry> entries;
        int version = 0;
        ASSERT_TRUE(pack.ReadDirectory(entries, version)) << pack.GetErrorName().GetString();
        ASSERT_EQ(entries.size(), 3u);
        const CPackEntry& big = *std::find_if(entries.begin(), entries.end(),
                                              [](const CPackEntry& e) { return e.m_StorageName == L"BIG"; });
        EXPECT_EQ(big.m_Size, c.sizeField);
        EXPECT_EQ(big.m_DataLength, c.dataLength);

        const CString target = dir + L"\\out\\b.bin";
        EXPECT_EQ(pack.Extract(L"BIG", target), c.extracts) << pack.GetErrorName().GetString();
        EXPECT_EQ(pack.WasEntryTooLong(), !c.extracts);
        if (c.extracts)
            EXPECT_EQ(BytesAt(Host(target), 0, 5000), Pattern(5000));
        else
        {
            EXPECT_EQ(pack.GetErrorName(), CString(L"PAK_ERROR_PAK_READ"));
            EXPECT_FALSE(fs::exists(Host(target)));
        }
        ASSERT_TRUE(pack.Extract(L"MID", dir + L"\\out\\m.bin")) << pack.GetErrorName().GetString();
        std::vector<unsigned char> expected(5u << 20);
        for (size_t k = 0; k < expected.size(); ++k)
            expected[k] = static_cast<unsigned char>((k * 7 + k / 4096) & 0xFF);
        EXPECT_EQ(ReadBytes(Host(dir + L"\\out\\m.bin")), expected);
        ASSERT_TRUE(pack.Extract(L"SMALL", dir + L"\\out\\s.txt")) << pack.GetErrorName().GetString();
        EXPECT_EQ(ReadText(Host(dir + L"\\out\\s.txt")), "ok");
        fs::remove_all(Host(dir + L"\\out"));
        fs::remove(Host(path));
    }
}

// Writes the corpus of the fuzz target (run by hand with --gtest_also_run_disabled_tests).
TEST_F(PackTest, DISABLED_WriteFuzzCorpus)
{
    const char* out = std::getenv("EXPORT_CORPUS_DIR");
    ASSERT_NE(out, nullptr);
    PackLayout a;
    a.version = 1;
    a.entries.push_back({"A", L"a.txt", Bytes("hello")});
    WritePack(std::string(out) + "/v1_raw.xpk", a);
    PackLayout b;
    PackEntryLayout z{"Z", L"z.bin", Pattern(5000)};
    z.compressed = true;
    z.blockSize = 1024;
    b.entries.push_back(z);
    b.entries.push_back({"D", L"d.bas", Bytes("print 1"), 7, L"DataFolder\\x"});
    WritePack(std::string(out) + "/v2_zlib.xpk", b);
    PackLayout c = b;
    c.entries[0].lyingLength = 0xFFFFFFF0u;
    WritePack(std::string(out) + "/lying.xpk", c);
}
} // namespace
