// Files on handheld paths: CFile with the numeric open flags, its exceptions, sharing, the file
// functions of the operating system, listings and CStdioFile.
#include "DeviceRootFixture.h"

#include "core/CFile.h"
#include "core/CFileFind.h"
#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "core/Resources.h"

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using FileTest = DeviceRootTest;

namespace
{
// Runs f and returns the cause of the CFileException* it throws (-1 when it throws none).
template <class F> int CauseOf(F f, LONG* osError = nullptr)
{
    try
    {
        f();
    }
    catch (CFileException* e)
    {
        // The cause and the system error are copied out before Delete, because the exception
        // object may be gone after that call.
        const int cause = e->m_cause;
        if (osError)
            *osError = e->m_lOsError;
        // MFC throws CFileException by pointer, so the catcher has to release it with Delete.
        e->Delete();
        return cause;
    }
    // Kept apart from the causes of a CFileException, which count up from none at 0, so a call
    // that throws nothing cannot be taken for one that threw.
    return -1;
}

// Gives the names matching a pattern in the order the find functions deliver them, so callers can
// check sorting as well as content. When the first find fails the result is empty and the last
// error is left as it was set, which ListingsAreSortedAndFiltered reads after the call.
std::vector<std::wstring> List(const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so the name is taken before the next
    // one is asked for.
    do
        names.emplace_back(data.cFileName);
    while (FindNextFileW(find, &data));
    // Shows that the loop ended because the entries ran out and not through another failure. It
    // has to come before FindClose, which may change the last error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    FindClose(find);
    return names;
}
} // namespace

// Follows one file through writes, seeks and changes of length. The ten digits become 01AB456789
// by the write at 2, the cut to 5 leaves 01AB4, and the growth to 8 adds three zero bytes, which
// is what the host file holds at the end.
TEST_F(FileTest, RoundTripsBytesWithSeekAndLength)
{
    // The folder has to be there first: opening with the create flag makes a file but not the
    // folders above it.
    CreateDirectoryW(L"\\Data", nullptr);
    CFile file;
    CFileException error;
    ASSERT_TRUE(file.Open(L"\\Data\\rec.bin", 4098, &error)); // create, read and write
    const char payload[] = "0123456789";
    file.Write(payload, 10);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 10u);
    // Four back from position 10 is 6, which leaves four bytes for the read of 16 that follows.
    EXPECT_EQ(file.Seek(-4, CFile::current), 6u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 4u); // a short read only at the end
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.Seek(2, CFile::begin), 2u);
    file.Write("AB", 2);
    EXPECT_EQ(file.SeekToEnd(), 10u);
    // The position is 10 here, beyond the new end, so cutting the file also has to pull the
    // position back to 5.
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.GetPosition(), 5u);
    file.SetLength(8); // grows with zero bytes, position unchanged
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(file.GetFilePath(), CString(L"\\Data\\rec.bin"));
    EXPECT_EQ(file.GetFileName(), CString(L"rec.bin"));
    EXPECT_EQ(file.GetFileTitle(), CString(L"rec"));
    file.Close();
    // Close resets the handle, and the same object can then be opened again, as the next step
    // does.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    // The path has no leading backslash, uses a forward slash and differs in case, yet it finds
    // the same file. GetFilePath then gives the full path in the spelling stored on disk, not the
    // one passed in.
    ASSERT_TRUE(file.Open(L"data/REC.BIN", CFile::modeRead)); // relative, in other letters
    EXPECT_EQ(file.GetFilePath(), CString(L"\\Data\\rec.bin"));
    file.Close();
    // The length 8 is given because the text contains zero bytes; without it the string would end
    // after 01AB4.
    EXPECT_EQ(ReadHost("Data/rec.bin"), std::string("01AB4\0\0\0", 8));
}

// A read at a position leaves the file pointer where it was, so that another thread can read
// ahead through the same handle while its owner seeks and writes.
TEST_F(FileTest, ReadAtAPositionLeavesTheFilePointer)
{
    MakeFile("at.bin", "0123456789");
    HANDLE h = CreateFileW(L"\\at.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Position 2 is the marker for this test. The plain ReadFile after the three positioned reads
    // must still start there and give 234.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buffer[16] = {};
    // Starts at a value no read here can produce, so a call that does not store its count is
    // noticed.
    DWORD got = 99;
    ASSERT_TRUE(ReadFileAt(h, buffer, 4, &got, 5));
    EXPECT_EQ(std::string(buffer, got), "5678");
    ASSERT_TRUE(ReadFileAt(h, buffer, 16, &got, 7)); // fewer at the end, none beyond it
    EXPECT_EQ(std::string(buffer, got), "789");
    // A read starting beyond the end succeeds with a count of 0; it is not an error.
    ASSERT_TRUE(ReadFileAt(h, buffer, 16, &got, 50));
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(ReadFile(h, buffer, 3, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "234");
    CloseHandle(h);
    // The handle has been closed, so the call must fail with an invalid handle and not reach some
    // other file.
    EXPECT_FALSE(ReadFileAt(h, buffer, 4, &got, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Opened for writing alone: a positioned read needs read access just as ReadFile does.
    h = CreateFileW(L"\\at.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ReadFileAt(h, buffer, 4, &got, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The last successful read left 3 here, so 0 shows that a failed read resets the count and
    // does not leave an old one for the caller to trust.
    EXPECT_EQ(got, 0u);
    CloseHandle(h);
}

// Checks the open flags as raw numbers, since callers may pass them that way. The low digit is the
// access (0 read, 1 write, 2 both), the next the sharing, 0x1000 creates and 0x2000 keeps existing
// content. So 4098 is 0x1002, create with read and write, and 0x3002 is the same without emptying
// the file.
TEST_F(FileTest, OpenFlagsMeanWhatTheNumbersSay)
{
    struct Case
    {
        UINT flags;
        bool existing; // does the file exist before the open
        bool opens;
        int cause;                // when it does not open
        const char* contentAfter; // of the file after open and close (null: does not exist)
    } cases[] = {
        {64, true, true, 0, "old"}, // read, sharing with others
        {64, false, false, CFileException::fileNotFound, nullptr},
        {66, true, true, 0, "old"}, // read and write, sharing
        {4098, true, true, 0, ""},  // create: an existing file is emptied
        {4098, false, true, 0, ""},
        {0x1001, true, true, 0, ""},    // create, write only
        {0x3002, true, true, 0, "old"}, // create without truncating
        {0x3002, false, true, 0, ""},
        {0x2042, false, false, CFileException::fileNotFound, nullptr}, // no truncate without create
        {0x4000, true, true, 0, "old"},                                // text flag alone: read
        {0x1022, true, true, 0, ""},
    };
    for (const Case& c : cases)
    {
        // The first case finds no file to remove. The error code form also keeps a failing removal
        // from throwing out of the loop.
        std::error_code ec;
        fs::remove(m_root / "f.dat", ec);
        if (c.existing)
            MakeFile("f.dat", "old");
        CFile file;
        CFileException error;
        const BOOL opened = file.Open(L"\\f.dat", c.flags, &error);
        EXPECT_EQ(opened != FALSE, c.opens) << std::hex << c.flags;
        if (!opened)
        {
            // Open reports failure through the exception object passed in and does not throw,
            // unlike the constructor that takes a path.
            EXPECT_EQ(error.m_cause, c.cause) << std::hex << c.flags;
            EXPECT_EQ(error.m_strFileName, CString(L"\\f.dat"));
        }
        // Abort closes without throwing and may be called on a file that did not open, so both
        // outcomes share this line. The content is checked after it, when the file is closed.
        file.Abort();
        if (c.contentAfter)
            EXPECT_EQ(ReadHost("f.dat"), c.contentAfter) << std::hex << c.flags;
        else
            EXPECT_FALSE(fs::exists(m_root / "f.dat")) << std::hex << c.flags;
    }
}

TEST_F(FileTest, ThrowsFileExceptionsWithCauses)
{
    LONG osError = 0;
    // The constructor cannot return a failure, so it throws, and both the portable cause and the
    // system error are checked.
    EXPECT_EQ(CauseOf([] { CFile f(L"\\missing.bin", CFile::modeRead); }, &osError),
              CFileException::fileNotFound);
    EXPECT_EQ(osError, ERROR_FILE_NOT_FOUND);
    // A missing folder is told apart from a missing file, and the create flag does not make the
    // folder.
    EXPECT_EQ(
        CauseOf([] { CFile f(L"\\no\\such\\folder.bin", CFile::modeCreate | CFile::modeWrite); }, &osError),
        CFileException::badPath);
    EXPECT_EQ(osError, ERROR_PATH_NOT_FOUND);
    // The path climbs out of the device root, so it is refused even though the open asks to create
    // the file.
    EXPECT_EQ(CauseOf([] { CFile f(L"..\\up.bin", CFile::modeCreate | CFile::modeWrite); }),
              CFileException::accessDenied);

    MakeFile("data.bin", "abc");
    // Shares everything, so that the reader opened below on the same file is not refused while
    // this one is still open.
    CFile writer(L"\\data.bin", CFile::modeWrite | CFile::shareDenyNone);
    char buffer[4];
    EXPECT_EQ(CauseOf([&] { writer.Read(buffer, 3); }), CFileException::accessDenied);
    // The file has three bytes, so -1 from the beginning and -4 from the end both lead to position
    // -1, which is refused.
    EXPECT_EQ(CauseOf([&] { writer.Seek(-1, CFile::begin); }), CFileException::badSeek);
    EXPECT_EQ(CauseOf([&] { writer.Seek(-4, CFile::end); }), CFileException::badSeek);
    CFile reader(L"\\data.bin", CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(CauseOf([&] { reader.Write("x", 1); }), CFileException::accessDenied);
    // Never opened, so it has no handle, and reading reports invalidFile and not a missing right.
    CFile closed;
    EXPECT_EQ(CauseOf([&] { closed.Read(buffer, 1); }), CFileException::invalidFile);

    // The message names the file.
    CFileException e(CFileException::sharingViolation, ERROR_SHARING_VIOLATION, L"\\data.bin");
    wchar_t text[128];
    ASSERT_TRUE(e.GetErrorMessage(text, 128));
    EXPECT_NE(std::wstring(text).find(L"\\data.bin"), std::wstring::npos);
    EXPECT_NE(std::wstring(text).find(L"sharing"), std::wstring::npos);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_DISK_FULL), CFileException::diskFull);
    EXPECT_EQ(CFileException::OsErrorToException(ERROR_SHARING_VIOLATION), CFileException::sharingViolation);
}

// Two opens of one file must agree in both directions: the first must share what the second wants
// to do, and the second must share what the first is already doing. With 0x22 then 0x20 the first
// allows readers, but the second denies writing while the first holds write access, so it is
// refused.
TEST_F(FileTest, SharingModesDecideWhetherASecondOpenSucceeds)
{
    struct Case
    {
        UINT first, second;
        bool secondOpens;
    } cases[] = {
        {0x22, 0x40, true},  // read-write denying writes; a reader sharing everything may open
        {0x22, 0x42, false}, // ... a second writer may not
        {0x22, 0x20, false}, // ... a reader that denies writes conflicts with the open writer
        {0x12, 0x40, false}, // exclusive
        {0x00, 0x00, false}, // compatibility mode shares nothing
        {0x40, 0x40, true},   {0x40, 0x42, true},
        {0x42, 0x1042, true}, // truncating create while another shares writing
        {0x30, 0x40, false},  // denying readers
        {0x30, 0x41, true},   // ... but not writers
    };
    for (const Case& c : cases)
    {
        MakeFile("shared.dat", "content");
        CFile first;
        ASSERT_TRUE(first.Open(L"\\shared.dat", c.first)) << std::hex << c.first;
        CFile second;
        CFileException error;
        // The name is written in other letters on purpose: sharing has to be tracked for the file
        // itself, not for the spelling of its path.
        EXPECT_EQ(second.Open(L"\\SHARED.DAT", c.second, &error) != FALSE, c.secondOpens)
            << std::hex << c.first << " then " << c.second;
        if (!c.secondOpens)
        {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
        }
    }
    // A refused truncating open leaves the content alone.
    MakeFile("kept.dat", "keep me");
    // 0x22 reads and writes while denying writes to others, so the open with 0x1042, which wants
    // to write, conflicts with it.
    CFile holder(L"\\kept.dat", 0x22);
    CFile truncating;
    // Sharing has to be checked before the file is emptied; in the other order a refused open
    // would already have destroyed the content.
    EXPECT_FALSE(truncating.Open(L"\\kept.dat", 0x1042));
    EXPECT_EQ(ReadHost("kept.dat"), "keep me");
    // After the holder closes, the same open works.
    holder.Close();
    // The object whose open was refused is used again, so a failed Open must leave it ready for
    // another try.
    EXPECT_TRUE(truncating.Open(L"\\kept.dat", 0x1042));
}

TEST_F(FileTest, OpenFilesCannotBeRemovedOrRenamed)
{
    MakeFile("busy.udf", "data");
    {
        // Opened with 0x40, which denies others nothing, and still the file can be neither removed
        // nor renamed. The inner block ends its life so that the same rename succeeds right after.
        CFile open(L"\\busy.udf", 0x40);
        EXPECT_EQ(CauseOf([] { CFile::Remove(L"\\busy.udf"); }), CFileException::sharingViolation);
        EXPECT_EQ(CauseOf([] { CFile::Rename(L"\\busy.udf", L"\\other.udf"); }),
                  CFileException::sharingViolation);
    }
    CFile::Rename(L"\\busy.udf", L"\\other.udf");
    EXPECT_TRUE(fs::exists(m_root / "other.udf"));
    MakeFile("taken.udf", "taken");
    // The new name matches taken.udf when case is ignored, so it counts as occupied and nothing is
    // overwritten. CFile reports accessDenied here, where MoveFileW leaves ERROR_ALREADY_EXISTS.
    EXPECT_EQ(CauseOf([] { CFile::Rename(L"\\other.udf", L"\\TAKEN.udf"); }), CFileException::accessDenied);
    EXPECT_EQ(ReadHost("taken.udf"), "taken");
    // A lookup that ignores case finds the file itself under the new name; that must not count as
    // a name already taken.
    CFile::Rename(L"\\other.udf", L"\\OTHER.UDF"); // a change of letter case only
    EXPECT_TRUE(fs::exists(m_root / "OTHER.UDF"));
    // The host tells letter cases apart, so the old spelling must be gone and not merely joined by
    // the new one.
    EXPECT_FALSE(fs::exists(m_root / "other.udf"));
    CFile::Remove(L"\\other.udf");
    EXPECT_FALSE(fs::exists(m_root / "OTHER.UDF"));
    EXPECT_EQ(CauseOf([] { CFile::Remove(L"\\other.udf"); }), CFileException::fileNotFound);
}

TEST_F(FileTest, GetStatusReportsSizeTimeAttributesAndRealName)
{
    MakeFile("Layers/Roads.SHP", std::string(1234, 'r'));
    CFileStatus status;
    // Asked for in lower case; the full name that comes back has the case stored on disk.
    ASSERT_TRUE(CFile::GetStatus(L"\\layers\\roads.shp", status));
    EXPECT_EQ(status.m_size, 1234u);
    EXPECT_EQ(std::wstring(status.m_szFullName), L"\\Layers\\Roads.SHP");
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);
    // The expected time is read from the host file itself, so the test does not depend on when the
    // file was made.
    struct stat st;
    ASSERT_EQ(::stat((m_root / "Layers/Roads.SHP").c_str(), &st), 0);
    EXPECT_EQ(status.m_mtime.GetTime(), st.st_mtime);

    ASSERT_TRUE(SetFileAttributesW(L"\\Layers\\Roads.SHP", FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CFile::GetStatus(L"\\Layers\\Roads.SHP", status));
    EXPECT_NE(status.m_attribute & CFile::readOnly, 0);
    if (geteuid() != 0) // root may write anyway
    {
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(L"\\Layers\\Roads.SHP", CFile::modeReadWrite, &error));
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    }
    // Cleared so that the error checked below is known to come from DeleteFileW.
    SetLastError(0);
    EXPECT_FALSE(DeleteFileW(L"\\Layers\\Roads.SHP")); // read-only files are not deleted
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    ASSERT_TRUE(CFile::GetStatus(L"\\Layers", status));
    EXPECT_NE(status.m_attribute & CFile::directory, 0);
    EXPECT_FALSE(CFile::GetStatus(L"\\Layers\\none.shp", status));

    // The file is still read-only, so it is opened for reading. This is the member GetStatus,
    // which describes the open file, where the calls above take a path.
    CFile open(L"\\Layers\\Roads.SHP", CFile::modeRead);
    ASSERT_TRUE(open.GetStatus(status));
    EXPECT_EQ(status.m_size, 1234u);
}

// Pairs each disposition with a present or missing file. CREATE_ALWAYS and OPEN_ALWAYS succeed
// either way, and the last error then tells which happened: ERROR_ALREADY_EXISTS for a file that
// was there, ERROR_SUCCESS for a new one.
TEST_F(FileTest, CreateFileDispositionsAndErrors)
{
    struct Case
    {
        DWORD disposition;
        bool existing;
        bool opens;
        DWORD error; // last error after the call
    } cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS},
        {0, true, false, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases)
    {
        std::error_code ec;
        fs::remove(m_root / "d.bin", ec);
        if (c.existing)
            MakeFile("d.bin", "12345");
        HANDLE h =
            CreateFileW(L"\\d.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.existing;
        // The last error is not cleared between cases, so a successful open has to set
        // ERROR_SUCCESS itself. The last TRUNCATE_EXISTING case shows this, as it follows one that
        // failed with ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.existing;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    SetLastError(0);
    EXPECT_EQ(CreateFileW(L"\\nofolder\\x.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    CreateDirectoryW(L"\\folder", nullptr);
    // A folder exists under this name but cannot be opened as a file, which gives access denied
    // and not file not found.
    EXPECT_EQ(CreateFileW(L"\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
}

TEST_F(FileTest, FilePointerAndSizeUseSixtyFourBits)
{
    HANDLE h = CreateFileW(L"\\big.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // INVALID_SET_FILE_POINTER is also a possible low half of a real position, so the last error
    // decides, and it has to start from zero.
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // The upper half goes in and comes back through this variable: 1 times 2 to the 32nd, plus the
    // 16 passed as the lower half.
    LONG high = 1; // 4 GiB + 16
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
    EXPECT_EQ(high, 1);
    // Extends the file to the pointer without writing data. Not every host file system accepts
    // that size, so a refusal skips the test and does not fail it.
    if (!SetEndOfFile(h))
    {
        CloseHandle(h);
        GTEST_SKIP() << "the temporary folder cannot hold a sparse file of 4 GiB";
    }
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);
    CFile file(h);
    // Both halves joined: 0x100000000 and 0x10. Seeking back by 0x10 from the end then gives
    // exactly 4 GiB, a position whose lower half is zero.
    EXPECT_EQ(file.GetLength(), 0x100000010ull);
    EXPECT_EQ(file.Seek(-0x10, CFile::end), 0x100000000ull);
    // Cuts the file down again, so that it does not keep its great length in the temporary folder.
    file.SetLength(3);
    CloseHandle(h);
}

TEST_F(FileTest, CopyMoveDeleteAndFolders)
{
    MakeFile("src.txt", "source");
    // TRUE as the last argument refuses an existing target and FALSE replaces it; both are tried
    // below under another letter case.
    EXPECT_TRUE(CopyFileW(L"\\src.txt", L"\\copy.txt", TRUE));
    EXPECT_EQ(ReadHost("copy.txt"), "source");
    MakeFile("src.txt", "changed");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(L"\\src.txt", L"\\COPY.TXT", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(CopyFileW(L"\\src.txt", L"\\COPY.TXT", FALSE));
    // Read by its old spelling: the copy to COPY.TXT replaced the content of copy.txt and made no
    // second file beside it.
    EXPECT_EQ(ReadHost("copy.txt"), "changed");
    // Copying a file onto itself must not empty it.
    EXPECT_FALSE(CopyFileW(L"\\src.txt", L"\\SRC.txt", FALSE));
    EXPECT_EQ(ReadHost("src.txt"), "changed");

    SetLastError(0);
    // MoveFileW has no way to replace, so an existing target makes it fail and both files stay.
    EXPECT_FALSE(MoveFileW(L"\\src.txt", L"\\copy.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(MoveFileW(L"\\none.txt", L"\\x.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    EXPECT_TRUE(CreateDirectoryW(L"\\Backup", nullptr));
    EXPECT_FALSE(CreateDirectoryW(L"\\backup", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Folder a does not exist, and CreateDirectoryW makes the last folder of a path without its
    // parents.
    EXPECT_FALSE(CreateDirectoryW(L"\\a\\b", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(MoveFileW(L"\\src.txt", L"\\backup\\src.txt"));
    EXPECT_EQ(ReadHost("Backup/src.txt"), "changed");
    // A folder cannot be moved into itself.
    EXPECT_FALSE(MoveFileW(L"\\Backup", L"\\Backup\\inner"));
    EXPECT_FALSE(RemoveDirectoryW(L"\\Backup"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFileW(L"\\Backup"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The device root itself cannot be removed.
    EXPECT_FALSE(RemoveDirectoryW(L"\\"));
    EXPECT_TRUE(DeleteFileW(L"\\Backup\\SRC.TXT"));
    // The same call that failed with ERROR_DIR_NOT_EMPTY succeeds once the file inside is deleted.
    EXPECT_TRUE(RemoveDirectoryW(L"\\BACKUP"));
    EXPECT_EQ(GetFileAttributesW(L"\\Backup"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(L"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
}

TEST_F(FileTest, ListingsAreSortedAndFiltered)
{
    MakeFile("Proj/b.UDF", "bb");
    MakeFile("Proj/a.udf", "a");
    MakeFile("Proj/c.txt");
    MakeFile("Proj/Sub/inner.udf");
    // inner.udf matches the pattern too but lies one folder deeper, so its absence shows that a
    // listing does not descend.
    EXPECT_EQ(List(L"\\proj\\*.udf"), (std::vector<std::wstring>{L"a.udf", L"b.UDF"}));
    // The order ignores case: by character codes Sub would come before a.udf. The pattern also
    // matches Sub, which has no dot.
    EXPECT_EQ(List(L"\\Proj\\*.*"), (std::vector<std::wstring>{L"a.udf", L"b.UDF", L"c.txt", L"Sub"}));
    EXPECT_EQ(List(L"\\Proj\\B.udf"), std::vector<std::wstring>{L"b.UDF"});
    // An empty listing has two reasons told apart by the last error: a folder without a match, and
    // a folder that does not exist.
    SetLastError(0);
    EXPECT_TRUE(List(L"\\Proj\\*.shp").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(List(L"\\Nowhere\\*.*").empty());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The registry store in the root is not a device file.
    HKEY key;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\T", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Flushing the key writes the store to disk. The check that .registry exists has to hold
    // first, or its absence from the listing would prove nothing.
    RegFlushKey(key);
    RegCloseKey(key);
    ASSERT_TRUE(fs::exists(m_root / ".registry"));
    EXPECT_EQ(List(L"\\*"), std::vector<std::wstring>{L"Proj"});

    CFileFind finder;
    std::vector<std::wstring> seen;
    // FindFile only starts the search; an entry can be read after FindNextFile has been called.
    BOOL more = finder.FindFile(L"\\Proj\\*.*");
    ASSERT_TRUE(more);
    while (more)
    {
        // Loads the next entry and says whether another follows it. With four entries the fourth
        // call loads Sub and returns FALSE, so the entry has to be handled after the call and
        // before the loop tests the result.
        more = finder.FindNextFile();
        seen.emplace_back(finder.GetFileName());
        if (finder.GetFileName() == L"b.UDF")
        {
            EXPECT_EQ(finder.GetFilePath(), CString(L"\\Proj\\b.UDF"));
            EXPECT_EQ(finder.GetFileTitle(), CString(L"b"));
            EXPECT_EQ(finder.GetLength(), 2u);
            EXPECT_FALSE(finder.IsDirectory());
            CTime written;
            EXPECT_TRUE(finder.GetLastWriteTime(written));
            struct stat st;
            ::stat((m_root / "Proj/b.UDF").c_str(), &st);
            EXPECT_EQ(written.GetTime(), st.st_mtime);
        }
        if (finder.GetFileName() == L"Sub")
        {
            EXPECT_TRUE(finder.IsDirectory());
        }
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"a.udf", L"b.UDF", L"c.txt", L"Sub"}));
    EXPECT_EQ(finder.GetFileName(), CString(L"Sub")); // the last entry stays readable
    EXPECT_FALSE(finder.FindFile(L"\\Proj\\*.none"));
}

TEST_F(FileTest, StdioFileReadsAndWritesTextLines)
{
    // Mixes both line endings, a byte above 127, an empty line and a last line without an ending.
    MakeFile("lines.txt", "first\r\nsecond\nthird \x80\r\n\nlast");
    CStdioFile file;
    ASSERT_TRUE(file.Open(L"\\lines.txt", CFile::modeRead | CFile::typeText));
    CString line;
    std::vector<std::wstring> lines;
    std::vector<ULONGLONG> positions;
    // An empty line still returns TRUE, so the loop ends at the end of the file and not at the
    // blank line.
    while (file.ReadString(line))
    {
        lines.emplace_back(line);
        positions.push_back(file.GetPosition());
    }
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"first", L"second", L"third \u20ac", L"", L"last"}));
    // The positions count bytes in the file with the line endings: first and its two ending bytes
    // make 7, second and one make 14, third with a space, one byte for the euro sign and two for
    // the ending makes 23. A reader that buffers ahead must still report these values.
    EXPECT_EQ(positions, (std::vector<ULONGLONG>{7, 14, 23, 24, 28}));
    // Seeking has to drop whatever was read ahead, or the next line would not be second.
    file.Seek(7, CFile::begin);
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(line, CString(L"second"));
    file.Close();

    CStdioFile out(L"\\out.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    out.WriteString(L"a\nb \u20ac\n");
    out.Close();
    // In text mode a line feed is written as carriage return and line feed, and the euro sign goes
    // out as the single byte 0x80.
    EXPECT_EQ(ReadHost("out.txt"), "a\r\nb \x80\r\n");

    CStdioFile binary(L"\\lines.txt", CFile::modeRead | CFile::typeBinary);
    ASSERT_TRUE(binary.ReadString(line));
    EXPECT_EQ(line, CString(L"first\r")); // binary mode keeps the carriage return
    wchar_t buffer[4];
    // The size counts the terminator, so four places hold three characters and the line second is
    // cut to sec.
    EXPECT_NE(binary.ReadString(buffer, 4), nullptr);
    EXPECT_EQ(std::wstring(buffer), L"sec");
}

TEST_F(FileTest, ModuleFileNameIsAHandheldPath)
{
    wchar_t name[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, name, MAX_PATH);
    EXPECT_EQ(std::wstring(name, length), L"\\Program Files\\core_tests\\core_tests.exe");
    EXPECT_TRUE(fs::is_directory(m_root / "Program Files" / "core_tests")); // "installed"
    HMODULE library = AfxRegisterModule(L"orvagps");
    // Registering may give back the handle of the program itself; the name of a library is then
    // not checked.
    if (library != GetModuleHandle(nullptr))
    {
        // The returned length leaves out the terminator: 15 characters up to the second backslash,
        // 11 up to the third and 11 for orvagps.dll make 37.
        ASSERT_EQ(GetModuleFileNameW(library, name, MAX_PATH), 37u);
        EXPECT_EQ(std::wstring(name), L"\\Program Files\\core_tests\\orvagps.dll");
    }
    // The address of a local variable serves as a handle that is not null and belongs to no
    // module.
    int unknown = 0;
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&unknown), name, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    wchar_t small[8];
    // Eight places hold seven characters and the terminator. The path is cut, and the last error
    // is what tells the caller so.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 7u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    ULARGE_INTEGER freeBytes, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExW(nullptr, &freeBytes, &total, &totalFree));
    // The space free to the caller is at most the total free space, which is at most the size of
    // the volume.
    EXPECT_GE(total.QuadPart, totalFree.QuadPart);
    EXPECT_GE(totalFree.QuadPart, freeBytes.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(L"\\missing", &freeBytes, &total, &totalFree));
}


TEST_F(FileTest, PortNamesOpenSerialPortsNotFiles)
{
    int master = -1, slave = -1;
    char slaveName[256] = {};
    // A pseudo terminal stands in for the hardware: the slave side is opened as the port and the
    // master side reads what was sent.
    ASSERT_EQ(openpty(&master, &slave, slaveName, nullptr, nullptr), 0);
    // The variable leads the port name to the slave device, so it has to be set before the port is
    // opened.
    setenv("ORVA_COM7", slaveName, 1);
    HANDLE port = CreateFileW(L"com7:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(port, "$GP", 3, &written, nullptr));
    char buffer[8] = {};
    ssize_t got = 0;
    // The three bytes may arrive in pieces, so each read continues after the last one with the
    // room that is left. The count of tries bounds the loop if reads keep failing.
    for (int i = 0; i < 100 && got < 3; ++i)
    {
        const ssize_t n = ::read(master, buffer + got, sizeof buffer - static_cast<size_t>(got));
        if (n > 0)
            got += n;
    }
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(got)), "$GP");
    CloseHandle(port);
    // Removed again so that the port mapping does not reach other tests in the same process.
    unsetenv("ORVA_COM7");
    ::close(slave);
    ::close(master);
    EXPECT_TRUE(fs::is_empty(m_root)); // no file was made for the port name
    // Without the colon it is an ordinary file name.
    HANDLE file = CreateFileW(L"\\COM7", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(m_root / "COM7"));
}
