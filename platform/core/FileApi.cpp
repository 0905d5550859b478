/*
 * Carries out Win32-style file, folder and search calls on device paths by means of the host's
 * POSIX calls. A name is mapped to a host path through DevicePath, the POSIX call is made, and a
 * failing errno is turned into a Win32 last error. Open files live in kernel objects that enter
 * themselves in a process-wide table keyed by device and inode. Opening checks that table for
 * sharing conflicts, and deleting and moving consult it to refuse files still in use. Searches
 * work differently: the first call reads and sorts the whole folder, and later calls only walk
 * through that list.
 */
#include "core/FileApi.h"

#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "core/FileShare.h"
#include "core/KernelObject.h"
#include "core/RemovableMedia.h"
#include "core/Resources.h"
#include "core/Serial.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Every open file handle of the process, by file, with the access it has and shares.
struct OpenEntry
{
    bool read;
    bool write;
    // Holds just the read and write share bits; CreateFileStored masks out the others.
    DWORD share;
};

// Guards g_openFiles. CreateFileStored holds it from the conflict check until the new entry is in
// the table, so two threads cannot both find a file free and then open it in ways that exclude
// each other.
std::mutex g_openMutex;
// Keyed by file identity rather than by name, so two spellings or two hard links of one file meet
// here. The pointers lead into living CFileObject instances, so an entry must be erased before its
// object is gone.
std::multimap<FileShare::FileId, const OpenEntry*> g_openFiles;

// The check runs both ways: what each side does must be shared by the other. For example, a new
// reader that shares only reading conflicts with a handle already open for writing, even if that
// handle shares everything.
bool Conflicts(const OpenEntry& a, const OpenEntry& b)
{
    return (a.read && !(b.share & FILE_SHARE_READ)) || (a.write && !(b.share & FILE_SHARE_WRITE)) ||
           (b.read && !(a.share & FILE_SHARE_READ)) || (b.write && !(a.share & FILE_SHARE_WRITE));
}

// The path matters for ENOENT only; calls that work on a handle pass an empty one.
DWORD ErrnoToError(int error, const fs::path& path)
{
    switch (error)
    {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
    {
        // ENOENT does not tell a missing file from a missing folder, while Win32 has a code for
        // each, so the parent folder is looked up to choose between them.
        std::error_code ec;
        return fs::is_directory(path.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Takes the error by value, so a caller that has cleanup to do first can save errno and pass the
// saved value.
void SetErrno(int error, const fs::path& path)
{
    SetLastError(ErrnoToError(error, path));
}

// Owns the descriptor and one entry in g_openFiles for its whole life. The table stores the
// address of m_entry, so the object must stay where it was created.
class CFileObject : public CKernelObject
{
public:
    CFileObject(int fd, FileShare::FileId id, OpenEntry entry, fs::path host)
        : m_fd(fd), m_id(id), m_entry(entry), m_host(std::move(host))
    {
        g_openFiles.emplace(m_id, &m_entry); // the caller holds g_openMutex
    }

    ~CFileObject() override
    {
        {
            std::lock_guard<std::mutex> lock(g_openMutex);
            // Several handles may be open on one file, so the entry is found by its address and
            // not by the key alone; erasing by key would drop the other handles' sharing rules
            // too.
            auto range = g_openFiles.equal_range(m_id);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == &m_entry)
                {
                    g_openFiles.erase(it);
                    break;
                }
        }
        ::close(m_fd);
    }

    // The offset -1 makes ReadFrom use and advance the file pointer.
    BOOL Read(void* buffer, DWORD toRead, DWORD* read) override { return ReadFrom(buffer, toRead, read, -1); }

    BOOL ReadAt(void* buffer, DWORD toRead, DWORD* read, ULONGLONG offset) override
    {
        // A larger offset would not fit off_t and could turn negative in the cast, which ReadFrom
        // would take as a request to read from the file pointer.
        if (offset > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        {
            if (read)
                *read = 0;
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return ReadFrom(buffer, toRead, read, static_cast<off_t>(offset));
    }

    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written) override
    {
        if (written)
            *written = 0;
        // Checked here because write on a read-only descriptor fails with EBADF, which
        // ErrnoToError would report as a general failure instead of a denied access.
        if (!m_entry.write)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A failure made on purpose by a test (core/FileFaults.h) writes what it allows, then fails.
        DWORD limit = toWrite;
        DWORD injected = ERROR_SUCCESS;
        if (FileFaults::IsArmed())
        {
            std::uint64_t allowed = toWrite;
            bool diskFull = false;
            if (!FileFaults::PassWrite(m_host, toWrite, GrowthOf(toWrite), allowed, diskFull))
            {
                // Only the allowed part goes through the loop below. If 300 of 1000 bytes are
                // allowed, 300 reach the file, written becomes 300 and the call still fails with
                // the injected error.
                limit = static_cast<DWORD>(allowed);
                injected = diskFull ? ERROR_DISK_FULL : ERROR_GEN_FAILURE;
            }
        }
        DWORD done = 0;
        while (done < limit)
        {
            // A single write may take fewer bytes than asked, so the loop goes on from done until
            // limit is reached; an interrupting signal only repeats the step.
            const ssize_t n = ::write(m_fd, static_cast<const char*>(buffer) + done, limit - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // A write that takes nothing yet gives no error would loop forever, so it ends the
                // call as a full disk. The bytes written before it are still reported.
                SetLastError(n == 0 ? ERROR_DISK_FULL : ErrnoToError(errno, {}));
                if (written)
                    *written = done;
                return FALSE;
            }
            done += static_cast<DWORD>(n);
        }
        if (written)
            *written = done;
        if (injected != ERROR_SUCCESS)
        {
            SetLastError(injected);
            return FALSE;
        }
        return TRUE;
    }

    int Fd() const { return m_fd; }
    const fs::path& Host() const { return m_host; }

private:
    // How many bytes a write of count bytes at the file pointer adds to the file.
    std::uint64_t GrowthOf(DWORD count) const
    {
        struct stat st;
        const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
        // When the position or the size cannot be read, the whole count is taken as growth.
        if (at < 0 || ::fstat(m_fd, &st) != 0)
            return count;
        // With a size of 100, a pointer at 90 and a count of 20, the end is 110 and the growth 10.
        // With the pointer at 150, past the end, the growth is 20: the gap is not counted. A write
        // that stays inside the file gives 0.
        const std::uint64_t end = static_cast<std::uint64_t>(at) + count;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        return end > size ? end - std::max<std::uint64_t>(size, static_cast<std::uint64_t>(at)) : 0;
    }

    // Reads from the file pointer on (offset -1) or from offset on without moving the pointer.
    BOOL ReadFrom(void* buffer, DWORD toRead, DWORD* read, off_t offset)
    {
        // Cleared first so that the early failures below report zero bytes.
        if (read)
            *read = 0;
        if (!m_entry.read)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (FileFaults::IsArmed() && !FileFaults::Pass(FileFaults::Op::Read, m_host))
        {
            SetLastError(ERROR_GEN_FAILURE);
            return FALSE;
        }
        DWORD done = 0;
        while (done < toRead)
        {
            char* at = static_cast<char*>(buffer) + done;
            // pread leaves the file pointer alone, so each round must add done to the offset
            // itself; read advances the pointer on its own.
            const ssize_t n = offset < 0
                                  ? ::read(m_fd, at, toRead - done)
                                  : ::pread(m_fd, at, toRead - done, offset + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                SetLastError(errno == EISDIR ? ERROR_ACCESS_DENIED : ErrnoToError(errno, {}));
                if (read)
                    *read = done;
                return FALSE;
            }
            // The end of the file is not an error: the call returns TRUE with fewer bytes than
            // asked, or with 0, which is how CopyFileW knows that it is finished.
            if (n == 0)
                break;
            done += static_cast<DWORD>(n);
        }
        if (read)
            *read = done;
        return TRUE;
    }

    int m_fd;
    // Kept from the open, so the destructor finds its table entry even if the file has been
    // renamed or unlinked since.
    FileShare::FileId m_id;
    OpenEntry m_entry;
    // The path at the time of opening, handed to FileFaults to identify the file; reading and
    // writing go through m_fd alone.
    fs::path m_host;
};

CFileObject* FileFromHandle(HANDLE handle)
{
    // The dynamic cast turns away handles of other kernel objects, such as a search handle, before
    // their data could be used as a file.
    auto* file = dynamic_cast<CFileObject*>(FromHandle(handle));
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// "COM<n>:" (any letter case) gives n; 0 when the name is not a port name.
int PortNumber(LPCWSTR name)
{
    // The tests run left to right and stop at the first mismatch, so a name shorter than three
    // letters is not read past its terminating zero.
    if (!name || DevicePath::FoldCase(name[0]) != L'C' || DevicePath::FoldCase(name[1]) != L'O' ||
        DevicePath::FoldCase(name[2]) != L'M')
        return 0;
    int number = 0;
    const wchar_t* p = name + 3;
    if (*p < L'0' || *p > L'9')
        return 0;
    // The bound keeps the number from overflowing on a long row of digits. "COM12:" gives 12;
    // "COM12345:" stops at 1234 with the 5 left over, so the colon test below fails and the result
    // is 0.
    while (*p >= L'0' && *p <= L'9' && number < 1000)
        number = number * 10 + (*p++ - L'0');
    // The colon must be the last character, so a name such as "COM1:x" is treated as a file name.
    return *p == L':' && p[1] == 0 && number > 0 ? number : 0;
}

// False, with the error set, for no name or an empty one.
bool NameGiven(LPCWSTR name)
{
    if (name && *name)
        return true;
    // A null pointer counts as a bad parameter, an empty string as a path that is not there.
    SetLastError(name ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return false;
}

// FindFirstFileW is the caller that turns wildcards on, because its last component is a pattern
// and not an existing name.
bool MapPath(LPCWSTR name, fs::path& host, bool wildcards = false)
{
    return NameGiven(name) && DevicePath::ToHost(name, host, wildcards);
}

// Normalizing first lets a path with "." or ".." steps that lead back to the root still be
// recognized.
bool IsRoot(const fs::path& host)
{
    return host.lexically_normal() == DevicePath::Root();
}

bool ReadOnlyMode(mode_t mode)
{
    // The owner's write bit alone decides, so mode 0464 is read-only although the group may write.
    return (mode & S_IWUSR) == 0;
}

// Holds the complete result of one search, taken when FindFirstFileW runs; files created or
// deleted afterwards do not change it. The index next points at the entry to hand out on the
// following call.
class CFindObject : public CKernelObject
{
public:
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// The name must be shorter than MAX_PATH, since it is copied into a fixed array with its
// terminating zero; FindFirstFileW drops longer names before they get here.
WIN32_FIND_DATAW MakeFindData(const std::wstring& name, const struct stat& st)
{
    WIN32_FIND_DATAW data = {};
    data.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (ReadOnlyMode(st.st_mode))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.ftLastWriteTime = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    data.ftLastAccessTime = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    data.ftCreationTime = data.ftLastWriteTime; // the host keeps no creation time
    if (!S_ISDIR(st.st_mode))
    {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        // The size is split into two 32-bit halves: 5 GiB, or 0x140000000, becomes low 0x40000000
        // and high 1.
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    std::copy(name.begin(), name.end(), data.cFileName);
    data.cFileName[name.size()] = 0;
    return data;
}

// Accepts both kinds of slash. "\Data\*.txt" gives "*.txt", a path without a slash comes back
// whole, and one that ends in a slash gives an empty string.
std::wstring LastComponent(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace

namespace FileShare
{
// Knows the handles of this process only, and the answer holds just for the moment of the call,
// since the lock is released on return.
bool IsOpen(const FileId& id)
{
    std::lock_guard<std::mutex> lock(g_openMutex);
    return g_openFiles.count(id) != 0;
}

// Follows symbolic links, so a link yields the identity of the file it leads to, the same one an
// open through that link registers. On failure id is left untouched.
bool IdOf(const fs::path& host, FileId& id)
{
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return false;
    id = FileId{st.st_dev, st.st_ino};
    return true;
}
} // namespace FileShare

// The security attributes and the template handle are ignored.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, void*, DWORD disposition, DWORD flags, HANDLE)
{
    std::wstring stored;
    return CreateFileStored(name, access, shareMode, disposition, flags, stored);
}

// The order is: open without truncating, check the file type, check sharing, truncate, register.
// storedPath is filled only when a file was opened; it stays empty after a failure and for a
// serial port.
HANDLE CreateFileStored(LPCWSTR name, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags,
                        std::wstring& storedPath)
{
    storedPath.clear();
    if (const int port = PortNumber(name))
        return OpenCommPort(port, access); // "COM<n>:" is a serial port, not a file
    fs::path host;
    std::wstring stored;
    if (!NameGiven(name) || !DevicePath::ToHost(name, host, stored))
        return INVALID_HANDLE_VALUE;
    if (stored == L"\\")
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Asking to execute counts as reading. An open with neither access still gets a read-only
    // descriptor below, but its entry has both flags false, so Read and Write refuse it.
    const bool wantRead = (access & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE)) != 0;
    const bool wantWrite = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    // O_CLOEXEC keeps the descriptor from being inherited by a program started with exec, and
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal of the process.
    int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    openFlags |= wantWrite ? (wantRead ? O_RDWR : O_WRONLY) : O_RDONLY;
    // O_DSYNC makes each write wait until its data is on the device, which is the meaning of
    // write-through.
    if (flags & FILE_FLAG_WRITE_THROUGH)
        openFlags |= O_DSYNC;
    // Used only when the open creates the file, and reduced by the umask. A file created read-only
    // can still be written through this first handle, because the mode is checked at later opens.
    const mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    bool existed = true;
    int fd = -1;
    switch (disposition)
    {
    case CREATE_NEW:
        fd = ::open(host.c_str(), openFlags | O_CREAT | O_EXCL, mode);
        existed = false;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // An open followed by an exclusive create tells for certain whether the file existed,
        // which a plain O_CREAT would not. If another process creates the file between the two
        // calls, the create fails with EEXIST and the next round opens that file; eight rounds
        // bound the contest.
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            fd = ::open(host.c_str(), openFlags);
            existed = fd >= 0;
            if (fd < 0 && errno == ENOENT)
                fd = ::open(host.c_str(), openFlags | O_CREAT | O_EXCL, mode);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        break;
    case OPEN_EXISTING:
        fd = ::open(host.c_str(), openFlags);
        break;
    case TRUNCATE_EXISTING:
        if (!wantWrite)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        // Opened without O_TRUNC, since the content must survive if the sharing check below
        // refuses the open.
        fd = ::open(host.c_str(), openFlags);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0)
    {
        SetErrno(errno, host);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        // Folders, pipes and devices are not files of the handheld.
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Opened without waiting (a pipe would block the open); read and written as usual. Of the
    // flags the open was given, F_SETFL changes only O_NONBLOCK.
    ::fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK);

    // Taken from the open descriptor and not from the name, which could lead to another file by
    // now.
    const FileShare::FileId id{st.st_dev, st.st_ino};
    const OpenEntry entry{wantRead, wantWrite, shareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)};
    std::unique_lock<std::mutex> lock(g_openMutex);
    auto range = g_openFiles.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (Conflicts(entry, *it->second))
        {
            lock.unlock();
            ::close(fd);
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    // Truncation waits until no conflict was found, so a refused open leaves the data of the other
    // handle intact.
    if ((disposition == CREATE_ALWAYS && existed) || disposition == TRUNCATE_EXISTING)
    {
        if (::ftruncate(fd, 0) != 0)
        {
            // Saved at once, because unlocking and closing may change errno.
            const int error = errno;
            lock.unlock();
            ::close(fd);
            SetErrno(error, host);
            return INVALID_HANDLE_VALUE;
        }
    }
    // The constructor adds the table entry, so the lock may be released only after it has run.
    auto* object = new CFileObject(fd, id, entry, host);
    lock.unlock();
    // These two dispositions succeed either way; the last error is how the caller learns whether
    // the file was there before.
    SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    storedPath = std::move(stored);
    return ToHandle(object);
}

DWORD GetFileSize(HANDLE file, LPDWORD high)
{
    CFileObject* object = FileFromHandle(file);
    struct stat st;
    if (!object || ::fstat(object->Fd(), &st) != 0)
    {
        if (object)
            SetErrno(errno, {});
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (high)
        *high = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF is also a real result, for a file one byte short of 4 GiB. The
    // cleared last error lets the caller tell it from INVALID_FILE_SIZE.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method)
{
    CFileObject* object = FileFromHandle(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    // With a high part, the two halves form one signed 64-bit number, and the low half must not be
    // sign-extended: high -1 and distance -10 join to 0xFFFFFFFFFFFFFFF6, which is -10. Without
    // it, distance alone is signed.
    std::int64_t offset =
        high ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(*high)) << 32) |
                                         static_cast<DWORD>(distance))
             : static_cast<std::int64_t>(distance);
    std::int64_t base = 0;
    if (method == FILE_CURRENT)
        base = ::lseek(object->Fd(), 0, SEEK_CUR);
    else if (method == FILE_END)
    {
        struct stat st;
        base = ::fstat(object->Fd(), &st) == 0 ? st.st_size : -1;
    }
    else if (method != FILE_BEGIN)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A negative base can only come from a failed lseek or fstat, so errno still holds the reason.
    if (base < 0)
    {
        SetErrno(errno, {});
        return INVALID_SET_FILE_POINTER;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // The target is computed and checked before the pointer is moved, so a refused seek leaves the
    // position as it was.
    if (target < 0)
    {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(object->Fd(), static_cast<off_t>(target), SEEK_SET) < 0)
    {
        SetErrno(errno, {});
        return INVALID_SET_FILE_POINTER;
    }
    if (high)
        *high = static_cast<LONG>(static_cast<std::uint64_t>(target) >> 32);
    // As with the file size, a valid low half can equal the failure value, so success must clear
    // the last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<std::uint64_t>(target) & 0xFFFFFFFFu);
}

// Makes the file end at the file pointer. With the pointer at 100, a file of 300 bytes is cut to
// 100; with the pointer at 500 it grows to 500 and the added part reads as zeros.
BOOL SetEndOfFile(HANDLE file)
{
    CFileObject* object = FileFromHandle(file);
    if (!object)
        return FALSE;
    if (!FileFaults::Pass(FileFaults::Op::SetLength, object->Host()))
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    const off_t position = ::lseek(object->Fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(object->Fd(), position) != 0)
    {
        // ftruncate reports a descriptor not open for writing as EBADF or EINVAL; both become an
        // access error.
        SetErrno(errno == EBADF || errno == EINVAL ? EACCES : errno, {});
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE file)
{
    CFileObject* object = FileFromHandle(file);
    if (!object)
        return FALSE;
    if (!FileFaults::Pass(FileFaults::Op::Flush, object->Host()))
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // EINVAL means that the descriptor does not support syncing, and is not counted as a failure.
    if (::fsync(object->Fd()) != 0 && errno != EINVAL)
    {
        SetErrno(errno, {});
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    CFileObject* object = FileFromHandle(file);
    struct stat st;
    if (!object)
        return FALSE;
    if (::fstat(object->Fd(), &st) != 0)
    {
        SetErrno(errno, {});
        return FALSE;
    }
    // The time of the last change stands in for the creation time, as in MakeFindData. Each of the
    // three pointers may be null.
    if (creation)
        *creation = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    if (lastAccess)
        *lastAccess = UnixTimeToFileTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    if (lastWrite)
        *lastWrite = UnixTimeToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR name)
{
    fs::path host;
    if (!MapPath(name, host))
        return FALSE;
    struct stat st;
    // lstat looks at a link itself, so a link to a folder can be deleted and the folder stays.
    if (::lstat(host.c_str(), &st) != 0)
    {
        SetErrno(errno, host);
        return FALSE;
    }
    // The read-only state has to be tested here: unlink needs write permission on the folder, not
    // on the file, and would remove it anyway.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && ReadOnlyMode(st.st_mode)))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    FileShare::FileId id;
    // The host would let an open file be unlinked and leave its handle on a file without a name.
    // IdOf follows links, so a link to an open file is refused too.
    if (FileShare::IdOf(host, id) && FileShare::IsOpen(id))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0)
    {
        SetErrno(errno, host);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName)
{
    fs::path from, to;
    if (!MapPath(existing, from) || !MapPath(newName, to))
        return FALSE;
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
    {
        SetErrno(errno, from);
        return FALSE;
    }
    if (IsRoot(from) || IsRoot(to))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!FileFaults::Pass(FileFaults::Op::Rename, to))
    {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    FileShare::FileId id;
    // Only regular files are looked up in the table; a folder is not checked for open files inside
    // it.
    if (S_ISREG(st.st_mode) && FileShare::IdOf(from, id) && FileShare::IsOpen(id))
    {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    struct stat target;
    if (::lstat(to.c_str(), &target) == 0)
    {
        // A different file under the new name is never replaced; the same device and inode mean
        // that both names lead to one entry.
        if (target.st_dev != st.st_dev || target.st_ino != st.st_ino)
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // The new name is the same entry in other letters: only its spelling changes.
        to = to.parent_path() / DevicePath::WideToUtf8(LastComponent(newName));
        if (to == from)
            return TRUE;
        if (::rename(from.c_str(), to.c_str()) != 0)
        {
            SetErrno(errno, to);
            return FALSE;
        }
        return TRUE;
    }
    // The added slashes make the comparison stop at whole folder names: moving "/r/A" to "/r/A/B"
    // is refused, while "/r/AB" is allowed because "/r/AB/" does not begin with "/r/A/".
    if (S_ISDIR(st.st_mode) &&
        (to.lexically_normal().string() + "/").rfind(from.lexically_normal().string() + "/", 0) == 0)
    {
        SetLastError(ERROR_ACCESS_DENIED); // a folder cannot move into itself
        return FALSE;
    }
    // Link then unlink never replaces an entry that appears meanwhile; folders use rename.
    if (S_ISREG(st.st_mode) && ::link(from.c_str(), to.c_str()) == 0)
    {
        ::unlink(from.c_str());
        return TRUE;
    }
    // This must end the call, because the rename below would replace the entry that has appeared.
    // Other link failures, such as a file system without hard links, go on to the rename.
    if (errno == EEXIST)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
    {
        SetErrno(errno, to);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists)
{
    // The source shares reading only, so copying a file onto itself fails with a sharing violation
    // when the target is opened, before anything is truncated.
    HANDLE source = CreateFileW(existing, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return FALSE;
    auto* in = static_cast<CFileObject*>(FromHandle(source));
    struct stat st;
    ::fstat(in->Fd(), &st);
    HANDLE target = CreateFileW(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                                0, nullptr);
    if (target == INVALID_HANDLE_VALUE)
    {
        // Saved because closing the source may change the last error; the caller should see why
        // the target could not be opened.
        const DWORD error = GetLastError();
        CloseHandle(source);
        SetLastError(error);
        return FALSE;
    }
    auto* out = static_cast<CFileObject*>(FromHandle(target));
    std::vector<char> buffer(64 * 1024);
    BOOL ok = TRUE;
    for (;;)
    {
        DWORD got = 0, put = 0;
        if (!in->Read(buffer.data(), static_cast<DWORD>(buffer.size()), &got))
        {
            ok = FALSE;
            break;
        }
        if (got == 0)
            break;
        if (!out->Write(buffer.data(), got, &put))
        {
            ok = FALSE;
            break;
        }
    }
    const DWORD error = GetLastError();
    // The times are set after the last write, since every write would move the modification time
    // again.
    if (ok)
    {
        // The copy keeps the time of the last change and the read-only state, as on the handheld.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out->Fd(), times);
        // The mask removes all write bits and keeps the rest, so 0464 becomes 0444. Done last, and
        // through the open descriptor, which keeps its write access.
        if (ReadOnlyMode(st.st_mode))
            ::fchmod(out->Fd(), st.st_mode & 07555);
    }
    CloseHandle(source);
    CloseHandle(target);
    if (!ok)
    {
        // The partial copy can be deleted only after both handles are closed, because DeleteFileW
        // refuses a file that is still in the open table. The saved error then replaces whatever
        // the cleanup left.
        DeleteFileW(newName);
        SetLastError(error);
    }
    return ok;
}

BOOL CreateDirectoryW(LPCWSTR name, void*)
{
    fs::path host;
    if (!MapPath(name, host))
        return FALSE;
    if (IsRoot(host))
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::mkdir(host.c_str(), 0777) != 0)
    {
        // For mkdir, ENOENT means that the parent folder is missing, as only the last level is
        // created. An existing name gets ERROR_ALREADY_EXISTS here instead of the general
        // ERROR_FILE_EXISTS.
        SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                     : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno, host)));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR name)
{
    fs::path host;
    if (!MapPath(name, host))
        return FALSE;
    if (IsRoot(host))
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    struct stat st;
    // Gives a file its own error code; rmdir would fail with ENOTDIR, which maps to a path not
    // found. If lstat itself fails, rmdir reports the reason.
    if (::lstat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
    {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (::rmdir(host.c_str()) != 0)
    {
        // POSIX lets rmdir report a folder with content as either EEXIST or ENOTEMPTY, so both are
        // brought to one error.
        SetErrno(errno == EEXIST ? ENOTEMPTY : errno, host);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR name)
{
    fs::path host;
    if (!MapPath(name, host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
    {
        SetErrno(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (!S_ISDIR(st.st_mode) && ReadOnlyMode(st.st_mode))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // Folders on a memory card or USB stick carry the mark of the handheld's storage cards, by
    // which the program warns against keeping its data where a suspend may corrupt it.
    if (S_ISDIR(st.st_mode) && IsOnRemovableMedium(st.st_dev))
        attributes |= FILE_ATTRIBUTE_TEMPORARY;
    return attributes;
}

BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes)
{
    fs::path host;
    if (!MapPath(name, host))
        return FALSE;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
    {
        SetErrno(errno, host);
        return FALSE;
    }
    // The read-only mark is not applied to folders: the call succeeds and changes nothing.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Of the attributes only read-only has an effect. Setting it takes 0666 to 0444; clearing it
    // gives back the owner's bit alone, so 0444 becomes 0644 only if the others had no bits to
    // lose, and here 0444 becomes 0644.
    mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (::chmod(host.c_str(), mode) != 0)
    {
        SetErrno(errno, host);
        return FALSE;
    }
    return TRUE;
}

// Collects every match before returning, so the handle needs no open folder and the order does not
// depend on the host file system.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    fs::path host;
    if (!data)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!MapPath(pattern, host, true))
        return INVALID_HANDLE_VALUE;
    // The mask is taken from the caller's pattern, while host serves only to find the folder to
    // read.
    const std::wstring mask = LastComponent(pattern);
    if (mask.empty() || IsRoot(host))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const fs::path folder = host.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const fs::path root = DevicePath::Root();
    const bool inRoot = folder.lexically_normal() == root;
    std::vector<std::pair<std::wstring, struct stat>> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const fs::path& entry = it->path();
        const std::wstring name = DevicePath::Utf8ToWide(entry.filename().string());
        // The length limit protects the fixed name array that MakeFindData fills.
        if (name.size() >= MAX_PATH || !DevicePath::MatchesPattern(name, mask))
            continue;
        if (inRoot && DevicePath::IsReservedRootEntry(entry))
            continue;
        struct stat st;
        // An entry can vanish between the listing and this call; it is left out and the search
        // goes on.
        if (::lstat(entry.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
        {
            // A link is listed only when it leads to something inside the device root.
            std::wstring inside;
            const fs::path target = fs::weakly_canonical(entry, ec);
            if (ec || !DevicePath::ToDevice(target, inside) || ::stat(entry.c_str(), &st) != 0)
            {
                // The loop condition tests the same ec, so without the reset one broken link would
                // end the listing.
                ec.clear();
                continue;
            }
        }
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            continue;
        found.emplace_back(name, st);
    }
    if (found.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b)
              {
                  const std::wstring& x = a.first;
                  const std::wstring& y = b.first;
                  for (size_t i = 0; i < x.size() && i < y.size(); ++i)
                  {
                      const wchar_t cx = DevicePath::FoldCase(x[i]), cy = DevicePath::FoldCase(y[i]);
                      if (cx != cy)
                          return cx < cy;
                  }
                  // Names equal up to the shorter length put the shorter one first, so "Log" comes
                  // before "Log2". Names that differ only in letter case fall back to the plain
                  // comparison, which keeps the order definite.
                  return x.size() != y.size() ? x.size() < y.size() : x < y;
              });
    auto* find = new CFindObject;
    for (const auto& [name, st] : found)
        find->entries.push_back(MakeFindData(name, st));
    *data = find->entries[0];
    // Entry 0 has just been handed out, and found was not empty, so it exists.
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return ToHandle(find);
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data)
{
    auto* find = dynamic_cast<CFindObject*>(FromHandle(handle));
    if (!find || !data)
    {
        SetLastError(find ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (find->next >= find->entries.size())
    {
        // This error marks the normal end of a search and lets the caller tell it from a bad
        // handle.
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle)
{
    // Refuses a handle of another kind, so a file handle passed by mistake is not closed.
    if (!dynamic_cast<CFindObject*>(FromHandle(handle)))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return CloseHandle(handle);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree)
{
    // A null or empty folder asks about the file system that holds the device root.
    fs::path host = DevicePath::Root();
    if (folder && *folder && !MapPath(folder, host))
        return FALSE;
    struct statvfs vfs;
    if (::statvfs(host.c_str(), &vfs) != 0)
    {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno, host));
        return FALSE;
    }
    // statvfs counts blocks in units of f_frsize; f_bsize is used only where that field is zero.
    const std::uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out the blocks reserved for privileged users, while f_bfree, used for
    // totalFree, includes them. A unit of 4096 with 1000 available blocks gives 4096000 bytes.
    if (freeToCaller)
        freeToCaller->QuadPart = unit * vfs.f_bavail;
    if (total)
        total->QuadPart = unit * vfs.f_blocks;
    if (totalFree)
        totalFree->QuadPart = unit * vfs.f_bfree;
    return TRUE;
}

// Builds a device path from the name of the running executable; the real host folder of the
// program does not appear in it.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/self/exe", ec).filename().string();
    if (ec || exe.empty())
        exe = "orvafield";
    const std::wstring program = DevicePath::Utf8ToWide(exe);
    const std::wstring folder = L"\\Program Files\\" + program;
    std::wstring path;
    if (!module || module == GetModuleHandle(nullptr))
    {
        path = folder + L"\\" + program + L".exe";
        // The program folder exists on the device as soon as the program is installed.
        fs::path host;
        // A failure to create the folder is ignored, since the path is returned either way.
        if (DevicePath::ToHost(folder.c_str(), host))
            fs::create_directories(host, ec);
    }
    else
    {
        const std::wstring name = AfxGetModuleName(module);
        if (name.empty())
        {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = folder + L"\\" + name + L".dll";
    }
    // One place is kept for the terminating zero: a path of 20 characters and a size of 10 copy 9
    // characters, return 9 and set ERROR_INSUFFICIENT_BUFFER.
    const DWORD copied = std::min<DWORD>(static_cast<DWORD>(path.size()), size - 1);
    std::copy(path.begin(), path.begin() + copied, buffer);
    buffer[copied] = 0;
    SetLastError(copied < path.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    return copied;
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create)
{
    if (!path || folder != CSIDL_APPDATA)
        return FALSE;
    static const wchar_t kAppData[] = L"\\Application Data";
    const DWORD attributes = GetFileAttributesW(kAppData);
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // A missing folder is created only on request; if something other than a folder has the name,
    // CreateDirectoryW fails and so does this call.
    if (!exists && (!create || !CreateDirectoryW(kAppData, nullptr)))
        return FALSE;
    // No size is passed in, so the caller's buffer must have room for 17 characters and the
    // terminating zero.
    std::wcscpy(path, kAppData);
    return TRUE;
}
