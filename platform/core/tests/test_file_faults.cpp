// The file layer's failures for tests: the operation chosen fails as the storage would report it,
// once, and is counted with the others; a full volume refuses only growth.
#include "DeviceRootFixture.h"
#include "core/CFile.h"
#include "core/DurableFile.h"
#include "core/FileApi.h"
#include "core/FileFaults.h"

namespace fs = std::filesystem;

namespace
{
class FileFaultsTest : public DeviceRootTest
{
protected:
    void TearDown() override
    {
        FileFaults::Disarm();
        DeviceRootTest::TearDown();
    }

    // The files of the root, the registry store aside.
    long FilesIn() const
    {
        long n = 0;
        for (const auto& e : fs::directory_iterator(m_root))
            n += e.path().filename() != ".registry";
        return n;
    }

    // Runs the call and gives the cause of the CFileException it throws (none when it throws none).
    template <class F> static int CauseOf(F call)
    {
        try
        {
            call();
        }
        catch (CFileException* e)
        {
            const int cause = e->m_cause;
            e->Delete();
            return cause;
        }
        return CFileException::none;
    }
};
} // namespace

TEST_F(FileFaultsTest, TheChosenOperationFailsOnceAndIsCountedWithTheOthers)
{
    MakeFile("a.dat", "");
    CFile file(L"\\a.dat", CFile::modeReadWrite);
    FileFaults::Scope armed(m_root);
    FileFaults::FailNth(FileFaults::Op::Write, 2);
    EXPECT_EQ(CauseOf([&] { file.Write("12345678", 8); }), CFileException::none);
    // The second write is torn: half of it reaches the file before it fails.
    EXPECT_EQ(CauseOf([&] { file.Write("abcdefgh", 8); }), CFileException::hardIO);
    EXPECT_EQ(CauseOf([&] { file.Write("XY", 2); }), CFileException::none);
    file.Close();
    EXPECT_EQ(ReadHost("a.dat"), "12345678abcdXY");
    const FileFaults::Tally tally = FileFaults::Counted();
    EXPECT_EQ(tally.writes, 3u);
    EXPECT_EQ(tally.failed, 1u);
}

// A write, a flush, a change of length and a rename, counted as one sequence: the nth fails.
TEST_F(FileFaultsTest, EveryKindCanFailInOneSequence)
{
    const struct
    {
        unsigned n;
        const char* name; // where the content is afterwards
        const char* content;
    } cases[] = {
        {1, "c.dat", "01234"},      // the write of one byte fails (torn: none of it written)
        {2, "c.dat", "x1234"},      // the flush fails: what was written stays
        {3, "c.dat", "x123456789"}, // the change of length fails: the file keeps its length
        {4, "b.dat", "x1234"},      // the rename fails
        {5, "c.dat", "x1234"},      // there is no fifth operation
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.n);
        for (const char* name : {"b.dat", "c.dat"})
            fs::remove(m_root / name);
        MakeFile("b.dat", "0123456789");
        FileFaults::Scope armed(m_root);
        FileFaults::FailNth(FileFaults::Op::Any, c.n);
        CFile file(L"\\b.dat", CFile::modeReadWrite);
        EXPECT_EQ(CauseOf([&] { file.Write("x", 1); }) != 0, c.n == 1);
        EXPECT_EQ(CauseOf([&] { file.Flush(); }) != 0, c.n == 2);
        EXPECT_EQ(CauseOf([&] { file.SetLength(5); }) != 0, c.n == 3);
        file.Close();
        EXPECT_EQ(MoveFileW(L"\\b.dat", L"\\c.dat") == FALSE, c.n == 4);
        EXPECT_EQ(ReadHost(c.name), c.content);
        EXPECT_EQ(FileFaults::Counted().Total(), 4u);
    }
}

TEST_F(FileFaultsTest, AFullVolumeRefusesGrowthOnly)
{
    MakeFile("d.dat", "");
    CFile file(L"\\d.dat", CFile::modeReadWrite);
    FileFaults::Scope armed(m_root);
    FileFaults::VolumeFullAfter(10);
    EXPECT_EQ(CauseOf([&] { file.Write("aaaaaaaa", 8); }), CFileException::none);
    EXPECT_EQ(CauseOf([&] { file.Write("bbbbbbbb", 8); }), CFileException::diskFull);
    EXPECT_EQ(file.GetLength(), 10u);
    // Bytes inside the file are rewritten, and it can be cut shorter.
    file.SeekToBegin();
    EXPECT_EQ(CauseOf([&] { file.Write("cc", 2); }), CFileException::none);
    EXPECT_EQ(CauseOf([&] { file.SetLength(9); }), CFileException::none);
    file.SeekToEnd();
    EXPECT_EQ(CauseOf([&] { file.Write("d", 1); }), CFileException::diskFull);
    file.Close();
    EXPECT_EQ(ReadHost("d.dat"), "ccaaaaaab");
}

TEST_F(FileFaultsTest, OnlyFilesInsideTheFolderAreCountedOrFailed)
{
    MakeFile("in/e.dat", "");
    MakeFile("out/e.dat", "");
    FileFaults::Scope armed(m_root / "in");
    FileFaults::FailNth(FileFaults::Op::Any, 1);
    CFile outside(L"\\out\\e.dat", CFile::modeReadWrite);
    EXPECT_EQ(CauseOf([&] { outside.Write("1", 1); }), CFileException::none);
    EXPECT_EQ(FileFaults::Counted().Total(), 0u);
    CFile inside(L"\\in\\e.dat", CFile::modeReadWrite);
    EXPECT_EQ(CauseOf([&] { inside.Write("1", 1); }), CFileException::hardIO);
}

// A durable replacement passes the same points: its write, its sync and its rename; whichever
// fails, the target keeps its old content and no temporary is left.
TEST_F(FileFaultsTest, ADurableReplacementFailingAtAnyStepKeepsTheOldFile)
{
    for (unsigned n = 1; n <= 3; ++n)
    {
        SCOPED_TRACE(n);
        MakeFile("f.txt", "old");
        FileFaults::Scope armed(m_root);
        FileFaults::FailNth(FileFaults::Op::Any, n);
        EXPECT_FALSE(DurableFile::Replace(L"\\f.txt", "the new content"));
        EXPECT_EQ(ReadHost("f.txt"), "old");
        EXPECT_EQ(FilesIn(), 1);
        const FileFaults::Tally tally = FileFaults::Counted();
        EXPECT_EQ(tally.writes + tally.flushes + tally.renames, n);
    }
    FileFaults::Scope armed(m_root);
    EXPECT_TRUE(DurableFile::Replace(L"\\f.txt", "the new content"));
    EXPECT_EQ(FileFaults::Counted().Total(), 3u);
}

TEST_F(FileFaultsTest, ADurableReplacementRefusesAFileThisProgramHoldsOpen)
{
    MakeFile("g.udf", "open project");
    CFile held(L"\\g.udf", CFile::modeReadWrite | CFile::shareDenyWrite);
    EXPECT_FALSE(DurableFile::Replace(L"\\g.udf", "unpacked copy"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    held.Write("!", 1);
    held.Close();
    EXPECT_EQ(ReadHost("g.udf"), "!pen project");
    EXPECT_EQ(FilesIn(), 1);
    EXPECT_TRUE(DurableFile::Replace(L"\\g.udf", "unpacked copy"));
    EXPECT_EQ(ReadHost("g.udf"), "unpacked copy");
}
