/*
 * Reads, writes and positions files through Win32-style handle calls and turns their failures into
 * exceptions. CFile holds a handle, a flag telling whether it owns that handle, and the name its
 * errors carry. Open reports failure through its result and the caller's record, while later
 * operations throw with the system code and the cause derived from it. CStdioFile adds a
 * read-ahead buffer, so the handle can stand ahead of the caller's position by the bytes still
 * unread; its Read, Write, Seek and GetPosition make up for that difference.
 */
#include "core/CFile.h"

#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "core/KernelObject.h"

#include <cstring>
#include <sys/stat.h>

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// --- CFileException -----------------------------------------------------------------------------

int CFileException::OsErrorToException(LONG osError)
{
    // Several system codes share one cause, so the exact reason survives only in m_lOsError: a
    // write-protected volume and an existing file both become accessDenied. Codes without a case,
    // such as ERROR_INVALID_PARAMETER, become genericException.
    switch (osError)
    {
    case ERROR_SUCCESS:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
        return invalidFile;
    case ERROR_NEGATIVE_SEEK:
        return badSeek;
    case ERROR_SHARING_VIOLATION:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
        return lockViolation;
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return hardIO;
    default:
        return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCTSTR fileName)
{
    AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void AfxThrowFileException(int cause, LONG osError, LPCTSTR fileName)
{
    throw new CFileException(cause, osError, fileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    // Indexed by m_cause, so the order has to follow the enum from none (0) to endOfFile (14). A
    // cause outside that range takes the text of genericException: 15 gives texts[1].
    static const wchar_t* const texts[] = {
        L"No error occurred.",
        L"An unspecified error occurred while accessing %1.",
        L"%1 was not found.",
        L"%1 contains an invalid path.",
        L"%1 could not be opened because there are too many open files.",
        L"Access to %1 was denied.",
        L"An invalid file handle was associated with %1.",
        L"%1 could not be removed because it is the current directory.",
        L"%1 could not be created because the directory is full.",
        L"Seek failed on %1.",
        L"A hardware I/O error was reported while accessing %1.",
        L"A sharing violation occurred while accessing %1.",
        L"A locking violation occurred while accessing %1.",
        L"Disk full while accessing %1.",
        L"An attempt was made to access %1 past its end.",
    };
    const int index = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
    CString text(texts[index]);
    text.Replace(L"%1", m_strFileName.IsEmpty() ? L"an unnamed file" : static_cast<LPCTSTR>(m_strFileName));
    CopyMessage(lpszError, nMaxError, text);
    return TRUE;
}

// --- CFile --------------------------------------------------------------------------------------

namespace
{
// The sharing bits form one number, not separate flags: shareDenyRead (0x30) is not shareExclusive
// plus shareDenyWrite. For 0x1042 the mask leaves 0x40, so others may read and write. The result
// says what others may do, hence denying writes gives FILE_SHARE_READ.
DWORD ShareModeOf(UINT flags)
{
    switch (flags & 0x70)
    {
    case CFile::shareDenyWrite:
        return FILE_SHARE_READ;
    case CFile::shareDenyRead:
        return FILE_SHARE_WRITE;
    case CFile::shareDenyNone:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: // shareCompat, shareExclusive and undefined values share nothing
        return 0;
    }
}

void FillStatus(const WIN32_FIND_DATAW& data, CFileStatus& status)
{
    status.m_mtime = CTime(data.ftLastWriteTime);
    status.m_ctime = CTime(data.ftCreationTime);
    status.m_atime = CTime(data.ftLastAccessTime);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Keeps the six bits that Attribute names. FILE_ATTRIBUTE_NORMAL is 0x80 and so becomes 0,
    // which is normal here.
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & 0x3F);
}
} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// The default constructor runs first to give Open the closed state it requires. A virtual call in
// a constructor stops at the class being built, so this runs CFile::Open even for a derived
// object.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile()
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// A failed call leaves the handle, the ownership flag and the name as they were, so a file that is
// already open stays open.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (pError)
    {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = 0;
        pError->m_strFileName = lpszFileName;
    }
    auto fail = [&](LONG osError)
    {
        if (pError)
        {
            pError->m_lOsError = osError;
            pError->m_cause = CFileException::OsErrorToException(osError);
        }
        return FALSE;
    };
    if (m_hFile != hFileNull)
        return fail(ERROR_INVALID_HANDLE); // already open
    if (!lpszFileName || !*lpszFileName)
        return fail(ERROR_PATH_NOT_FOUND);

    DWORD access = 0;
    // The low two bits are one value; 3 names no access mode and is refused. modeRead is 0, so it
    // applies when the caller names no mode.
    switch (nOpenFlags & 3)
    {
    case modeRead:
        access = GENERIC_READ;
        break;
    case modeWrite:
        access = GENERIC_WRITE;
        break;
    case modeReadWrite:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    default:
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Without modeCreate the file has to exist, and modeNoTruncate alone changes nothing. 0x1002
    // gives CREATE_ALWAYS, which empties an existing file; 0x3002 gives OPEN_ALWAYS, which keeps
    // its contents.
    DWORD disposition = OPEN_EXISTING;
    if (nOpenFlags & modeCreate)
        disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    // The full handheld path with the names as they are stored, as the class library reports it.
    std::wstring stored;
    HANDLE h = CreateFileStored(lpszFileName, access, ShareModeOf(nOpenFlags), disposition,
                                FILE_ATTRIBUTE_NORMAL, stored);
    if (h == INVALID_HANDLE_VALUE)
        return fail(static_cast<LONG>(GetLastError()));
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    if (!stored.empty())
        m_strFileName = stored.c_str();
    else
        m_strFileName = lpszFileName;
    return TRUE;
}

// A handle that is not owned is forgotten but not closed. Resetting all three fields makes a
// second call, or the destructor after it, do nothing and lets Open be used again.
void CFile::Close()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

void CFile::Abort()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// A request for 0 bytes succeeds even on a closed file, as it is answered before the handle check.
// A result of 0 for a larger request means the end of the file, not an error.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (m_hFile == hFileNull || !lpBuf)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD read = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return read;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_hFile == hFileNull || !lpBuf)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD written = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    if (written < nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    // nFrom is passed on unchanged, which works because begin, current and end equal FILE_BEGIN,
    // FILE_CURRENT and FILE_END.
    if (nFrom > end)
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    // The offset travels as two 32-bit halves: 0x100000005 becomes high 1 and low 5, and -1
    // becomes high -1 and low 0xFFFFFFFF. The call puts the high half of the new position back
    // into high.
    LONG high = static_cast<LONG>(static_cast<ULONGLONG>(lOff) >> 32);
    const DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(static_cast<DWORD>(lOff)), &high, nFrom);
    // INVALID_SET_FILE_POINTER is 0xFFFFFFFF, which is also the valid low half of position
    // 4294967295, so the last error has to tell failure from success.
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LONG high = 0;
    const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD high = 0;
    const DWORD low = GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the current position, so that is moved to the new length and
    // then back. Both calls are virtual: in a CStdioFile they use the caller's position and drop
    // the read-ahead. From position 100, length 40 leaves it at 40 and length 500 leaves it at
    // 100.
    const ULONGLONG position = GetPosition();
    Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    // The position stays where it was, or at the new end when that is nearer.
    Seek(static_cast<LONGLONG>(position < dwNewLen ? position : dwNewLen), begin);
}

CString CFile::GetFileName() const
{
    // ReverseFind gives -1 when there is no slash, so a bare name is taken from index 0.
    const int slash = std::max(m_strFileName.ReverseFind(L'\\'), m_strFileName.ReverseFind(L'/'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    // A name whose only dot comes first stays whole: .cfg remains .cfg, while a.tar.gz becomes
    // a.tar.
    return dot > 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    if (m_hFile == hFileNull)
        return FALSE;
    if (!GetStatus(m_strFileName, rStatus))
        return FALSE;
    // The open file's own length, also while it is being written.
    rStatus.m_size = GetLength();
    return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    // Cleared before the checks, so a FALSE result leaves default values and not those of an
    // earlier call.
    rStatus = CFileStatus();
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    std::filesystem::path host;
    if (!DevicePath::ToHost(lpszFileName, host))
        return FALSE;
    WIN32_FIND_DATAW data;
    const DWORD attributes = GetFileAttributesW(lpszFileName);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return FALSE;
    data = {};
    data.dwFileAttributes = attributes;
    data.ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data.ftCreationTime = data.ftLastWriteTime;
    data.ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        data.nFileSizeLow = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_size) & 0xFFFFFFFFu);
        data.nFileSizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(st.st_size) >> 32);
    }
    FillStatus(data, rStatus);
    std::wstring device;
    if (!DevicePath::ToDevice(host, device))
        device = lpszFileName;
    // One place is kept for the terminator; a longer path is cut instead of overrunning
    // m_szFullName.
    const size_t n = std::min<size_t>(device.size(), MAX_PATH - 1);
    std::copy(device.begin(), device.begin() + static_cast<std::ptrdiff_t>(n), rStatus.m_szFullName);
    rStatus.m_szFullName[n] = 0;
    return TRUE;
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFileW(lpszOldName, lpszNewName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFileW(lpszFileName))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

// --- CStdioFile ---------------------------------------------------------------------------------

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    // Opened here and not through the base constructor, which would run CFile::Open and never set
    // m_text from the flags.
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    DropReadAhead();
    m_text = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError);
}

void CStdioFile::Close()
{
    DropReadAhead();
    CFile::Close();
}

void CStdioFile::Abort()
{
    DropReadAhead();
    CFile::Abort();
}

// Forgets the unread bytes without moving the handle. Code that goes on from the caller's position
// has to count them first, as Write and Seek do.
void CStdioFile::DropReadAhead()
{
    m_buffer.clear();
    m_next = 0;
}

// Gives the next byte, or -1 at the end. It refills with CFile::Read, since the override would
// look in this same buffer. A file of 5000 bytes arrives as 4096, then 904, then 0.
int CStdioFile::NextByte()
{
    if (m_next >= m_buffer.size())
    {
        m_buffer.resize(4096);
        const UINT got = CFile::Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
        m_buffer.resize(got);
        m_next = 0;
        if (got == 0)
            return -1;
    }
    // Through unsigned char, so that byte 0xFF gives 255; as a signed char it would be -1 and look
    // like the end of the file.
    return static_cast<unsigned char>(m_buffer[m_next++]);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    std::string line;
    // Only an end before the first byte gives FALSE. A blank line is TRUE with an empty string,
    // and a last line without "\n" is still returned: "a\n\nb" gives "a", "", "b" and then FALSE.
    int c = NextByte();
    if (c < 0)
    {
        rString.Empty();
        return FALSE;
    }
    while (c >= 0 && c != '\n')
    {
        line += static_cast<char>(c);
        c = NextByte();
    }
    if (m_text && c == '\n' && !line.empty() && line.back() == '\r')
        line.pop_back();
    rString = CString(CodePage::AnsiToWide(line));
    return TRUE;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        return nullptr;
    std::string line;
    // Leaves room for the terminator, so nMax 1 reads nothing and returns null. A longer line
    // comes in pieces: with nMax 4, "abcdef\n" gives "abc", "def" and then "\n".
    while (line.size() + 1 < nMax)
    {
        const int c = NextByte();
        if (c < 0)
            break;
        line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (line.empty())
    {
        lpsz[0] = 0;
        return nullptr;
    }
    // "abc\r\n" is 5 bytes; erasing the one at index 3 leaves "abc\n".
    if (m_text && line.size() >= 2 && line[line.size() - 1] == '\n' && line[line.size() - 2] == '\r')
        line.erase(line.size() - 2, 1);
    const std::wstring text = CodePage::AnsiToWide(line);
    // Relies on AnsiToWide giving no more wide characters than there were bytes, at most nMax - 1.
    std::copy(text.begin(), text.end(), lpsz);
    lpsz[text.size()] = 0;
    return lpsz;
}

void CStdioFile::WriteString(LPCTSTR lpsz)
{
    if (!lpsz)
        AfxThrowFileException(CFileException::badPath, ERROR_INVALID_PARAMETER, m_strFileName);
    std::wstring text(lpsz);
    if (m_text)
    {
        // Every "\n" gets a "\r" in front, even one that already has it, so callers pass a bare
        // "\n".
        std::wstring expanded;
        for (wchar_t c : text)
        {
            if (c == L'\n')
                expanded += L'\r';
            expanded += c;
        }
        text.swap(expanded);
    }
    const std::string bytes = CodePage::WideToAnsi(text);
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    UINT done = 0;
    auto* out = static_cast<char*>(lpBuf);
    // Buffered bytes come first, the rest straight from the file: with 10 buffered and 25 asked
    // for, 10 are copied and 15 read.
    const size_t buffered = m_buffer.size() - m_next;
    if (buffered && nCount)
    {
        done = static_cast<UINT>(std::min<size_t>(buffered, nCount));
        std::memcpy(out, m_buffer.data() + m_next, done);
        m_next += done;
    }
    if (done < nCount)
        done += CFile::Read(out + done, nCount - done);
    return done;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    // Moves the handle back to where the caller is: with 100 of 4096 buffered bytes used, by
    // -3996. This has to come before DropReadAhead, which clears the count, and has to be
    // CFile::Seek, as the override would subtract the unread bytes again.
    if (m_next < m_buffer.size())
        CFile::Seek(-static_cast<LONGLONG>(m_buffer.size() - m_next), current);
    DropReadAhead();
    CFile::Write(lpBuf, nCount);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    // A relative move counts from the caller's position, not the handle's: with 3996 bytes unread,
    // +10 becomes -3986. Offsets from begin and end need no correction.
    if (nFrom == current)
        lOff -= static_cast<LONGLONG>(m_buffer.size() - m_next);
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const
{
    // With the handle at 4096 and 3996 bytes unread, the caller is at 100.
    return CFile::GetPosition() - (m_buffer.size() - m_next);
}
