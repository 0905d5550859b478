#include "project/CUdfBufferedFile.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <thread>

namespace
{
// The buffer: a refill that goes on where the last read ended fills it whole (fewer calls for a
// file read from start to end). A read anywhere else (often a jump to one record) reads at most
// kJumpRead; a record larger than that, or a read asking for as much, bypasses the buffer.
constexpr size_t kBufferSize = 256 * 1024;
constexpr size_t kJumpRead = 64 * 1024;
// Reading ahead: each read of the second thread, and the room before its bytes in the buffer it
// reads into, where the bytes of a record begun in the previous buffer are put in front of them.
constexpr size_t kAheadRead = 1024 * 1024;
constexpr size_t kAheadRoom = kJumpRead;
constexpr size_t kAheadBufferSize = kAheadRoom + kAheadRead;
// Starting the thread and ending it costs about as much as reading a megabyte or two: a file is
// read ahead only while this much of it is still to be read.
constexpr ULONGLONG kAheadLeft = 4 * kAheadRead;

// Read buffers kept from closed files (and finished read-aheads) for the next ones. Freeing a
// block of a buffer's size makes the allocator first sort every small block freed before it (all
// the records of a project just closed), which costs more than reading the next project; kept,
// they are never freed. Made once and never destroyed, so files closed late in the program's exit
// still find them.
std::mutex& SpareLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<std::vector<unsigned char>>& Spares()
{
    static auto* spares = new std::vector<std::vector<unsigned char>>;
    return *spares;
}

// A buffer of that size from the spares into buffer (which is empty); false when none is kept.
bool TakeSpare(size_t size, std::vector<unsigned char>& buffer)
{
    std::lock_guard<std::mutex> hold(SpareLock());
    auto& spares = Spares();
    for (auto it = spares.begin(); it != spares.end(); ++it)
        if (it->size() == size)
        {
            buffer.swap(*it);
            spares.erase(it);
            return true;
        }
    return false;
}

// Keeps a buffer of one of the read sizes (one of the plain size, two for reading ahead); the
// buffer is left empty, freed if it is not kept.
void KeepSpare(std::vector<unsigned char>& buffer)
{
    const size_t size = buffer.size();
    if (size == kBufferSize || size == kAheadBufferSize)
    {
        std::lock_guard<std::mutex> hold(SpareLock());
        auto& spares = Spares();
        const auto kept =
            std::count_if(spares.begin(), spares.end(),
                          [&](const std::vector<unsigned char>& b) { return b.size() == size; });
        if (kept < (size == kBufferSize ? 1 : 2))
        {
            spares.emplace_back();
            spares.back().swap(buffer);
            return;
        }
    }
    std::vector<unsigned char>().swap(buffer);
}

// Gives buffer that size, from the spares where one is kept; what it held is kept or freed.
void SizeBuffer(std::vector<unsigned char>& buffer, size_t size)
{
    if (buffer.size() == size)
        return;
    KeepSpare(buffer);
    if (!TakeSpare(size, buffer))
        buffer.resize(size);
}

// Reading ahead pays only where the second thread can run beside the reader.
bool SeveralProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1;
}
} // namespace

// The second thread: reads one part of the file at a time, as asked, into a buffer of its own
// after its room; the reader takes the buffer over when it reaches that part.
class CUdfBufferedFile::ReadAhead
{
public:
    explicit ReadAhead(HANDLE file) : m_file(file)
    {
        SizeBuffer(m_buffer, kAheadBufferSize);
        m_thread = std::thread([this] { Run(); });
    }

    ~ReadAhead()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        KeepSpare(m_buffer);
    }

    // Starts reading size bytes (at most kAheadRead) from position on; no read may be under way.
    void Start(ULONGLONG position, size_t size)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_position = position;
            m_size = size;
            m_state = State::Asked;
        }
        m_started = true;
        m_wake.notify_one();
    }

    // Whether a read was started that Finish did not yet wait for.
    bool Started() const { return m_started; }

    // Waits for the read started last: the bytes it got (none when it failed) and from where.
    size_t Finish(ULONGLONG& position)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_done.wait(hold, [this] { return m_state == State::Done; });
        m_state = State::Idle;
        m_started = false;
        position = m_position;
        return m_got;
    }

    // The buffer read into, its bytes after kAheadRoom; the reader's own while no read is under way.
    std::vector<unsigned char>& Buffer() { return m_buffer; }

private:
    enum class State
    {
        Idle,
        Asked,
        Reading,
        Done
    };

    void Run()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;)
        {
            m_wake.wait(hold, [this] { return m_stop || m_state == State::Asked; });
            if (m_stop)
                return;
            m_state = State::Reading;
            unsigned char* target = m_buffer.data() + kAheadRoom;
            const ULONGLONG position = m_position;
            const auto size = static_cast<DWORD>(m_size);
            hold.unlock();
            DWORD got = 0;
            if (!ReadFileAt(m_file, target, size, &got, position))
                got = 0; // the reader reads that part itself and meets the failure there
            hold.lock();
            m_got = got;
            m_state = State::Done;
            m_done.notify_one();
        }
    }

    HANDLE m_file;
    std::vector<unsigned char> m_buffer;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    State m_state = State::Idle;
    ULONGLONG m_position = 0;
    size_t m_size = 0;
    size_t m_got = 0;
    bool m_stop = false;
    bool m_started = false; // the reader's alone
    std::thread m_thread;
};

CUdfBufferedFile::CUdfBufferedFile() = default;

CUdfBufferedFile::~CUdfBufferedFile()
{
    if (m_hFile != hFileNull)
        Abort();
    StopReadAhead();
    KeepSpare(m_buffer);
}

BOOL CUdfBufferedFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Forget();
    if (!CFile::Open(lpszFileName, nOpenFlags, pError))
        return FALSE;
    try
    {
        m_length = CFile::GetLength();
        m_position = 0; // a file opened starts at its beginning
    }
    catch (CFileException* e)
    {
        if (pError)
        {
            pError->m_cause = e->m_cause;
            pError->m_lOsError = e->m_lOsError;
        }
        e->Delete();
        CFile::Abort();
        return FALSE;
    }
    return TRUE;
}

void CUdfBufferedFile::Forget()
{
    // A snapshot of the file as it was open cannot follow it into another open.
    if (m_guarded)
        m_guarded->Cancel();
    m_guarded.reset();
    m_snapshot.reset();
    StopReadAhead();
    m_readEnd = ~0ull;
    m_dirty = false;
    m_bufferFill = 0;
    m_bufferStart = 0;
    m_position = 0;
    m_length = 0;
}

void CUdfBufferedFile::Close()
{
    Forget();
    CFile::Close();
}

void CUdfBufferedFile::Abort()
{
    Forget();
    CFile::Abort();
}

UINT CUdfBufferedFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (m_hFile == hFileNull || !lpBuf)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    auto* out = static_cast<unsigned char*>(lpBuf);
    UINT done = 0;
    while (done < nCount)
    {
        if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferFill)
        {
            const size_t offset = static_cast<size_t>(m_position - m_bufferStart);
            const size_t n = std::min<size_t>(nCount - done, m_bufferFill - offset);
            std::memcpy(out + done, m_buffer.data() + m_dataOffset + offset, n);
            done += static_cast<UINT>(n);
            m_position += n;
            continue;
        }
        if (m_position >= m_length)
            break;
        // A request of a jump read's size or more goes straight into the caller's memory.
        if (nCount - done >= kJumpRead)
        {
            const UINT got = ReadAt(out + done, nCount - done, m_position);
            done += got;
            m_position += got;
            break;
        }
        if (Refill(0) == 0)
            break;
    }
    return done;
}

size_t CUdfBufferedFile::Refill(size_t atLeast)
{
    // The bytes the buffer holds from the position on (the start of a record) go in front.
    size_t kept = 0;
    const unsigned char* keep = nullptr;
    if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferFill)
    {
        const size_t offset = static_cast<size_t>(m_position - m_bufferStart);
        kept = m_bufferFill - offset;
        keep = m_buffer.data() + m_dataOffset + offset;
    }
    const ULONGLONG from = m_position + kept;
    const bool inOrder = from == m_readEnd;
    m_readEnd = ~0ull;
    if (m_ahead && m_ahead->Started())
    {
        ULONGLONG at = 0;
        const size_t got = m_ahead->Finish(at);
        if (got > 0 && at == from && kept <= kAheadRoom && kept + got >= atLeast)
        {
            std::vector<unsigned char>& ahead = m_ahead->Buffer();
            if (kept)
                std::memcpy(ahead.data() + kAheadRoom - kept, keep, kept);
            m_buffer.swap(ahead);
            SizeBuffer(ahead, kAheadBufferSize);
            m_dataOffset = kAheadRoom - kept;
            m_bufferStart = m_position;
            m_bufferFill = kept + got;
            m_readEnd = from + got;
            StartReadAhead(m_readEnd);
            return m_bufferFill;
        }
    }
    if (kept)
        std::memmove(m_buffer.data(), keep, kept);
    m_dataOffset = 0;
    // A small file gets a buffer of its own size.
    const size_t limit = inOrder ? kBufferSize : kJumpRead;
    const size_t want = std::max(atLeast, static_cast<size_t>(std::min<ULONGLONG>(
                                              limit, std::max<ULONGLONG>(4096, m_length - m_position))));
    if (m_buffer.size() < want)
    {
        std::vector<unsigned char> spare;
        if (want <= kBufferSize && TakeSpare(kBufferSize, spare))
        {
            if (kept)
                std::memcpy(spare.data(), m_buffer.data(), kept);
            m_buffer.swap(spare);
            KeepSpare(spare);
        }
        else
            m_buffer.resize(want);
    }
    m_bufferStart = m_position;
    m_bufferFill = kept;
    // A buffer taken over from reading ahead is larger: a read here still reads no more than the
    // limit. Bytes past the known end are not asked for (they would not be used), so the last read
    // of a file needs no further call to learn that it ended.
    const size_t room = static_cast<size_t>(
        std::min<ULONGLONG>(std::max(want, std::min(m_buffer.size(), limit)) - kept, m_length - from));
    m_bufferFill += ReadAt(m_buffer.data() + kept, static_cast<UINT>(room), from);
    m_readEnd = m_bufferStart + m_bufferFill;
    if (inOrder)
        StartReadAhead(m_readEnd);
    return m_bufferFill;
}

UINT CUdfBufferedFile::ReadAt(void* buffer, UINT count, ULONGLONG position)
{
    if (m_snapshot)
    {
        UINT read = 0;
        if (!m_snapshot->ReadAt(m_hFile, buffer, count, position, read))
            CFileException::ThrowOsError(
                static_cast<LONG>(m_snapshot->Cancelled() ? ERROR_OPERATION_ABORTED : GetLastError()),
                m_strFileName);
        return read;
    }
    DWORD got = 0;
    if (!ReadFileAt(m_hFile, buffer, count, &got, position))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    return got;
}

void CUdfBufferedFile::StartReadAhead(ULONGLONG position)
{
    // Reading ahead pays for a file read on for a while yet: not for its last bytes.
    if (position >= m_length || m_length - position < kJumpRead || m_hFile == hFileNull)
    {
        StopReadAhead();
        return;
    }
    if (!m_ahead)
    {
        if (m_length - position < kAheadLeft || !SeveralProcessors())
            return;
        try
        {
            m_ahead = std::make_unique<ReadAhead>(m_hFile);
        }
        catch (...)
        {
            return; // without a thread (or its buffer) the file is read as before
        }
    }
    m_ahead->Start(position, static_cast<size_t>(std::min<ULONGLONG>(kAheadRead, m_length - position)));
}

void CUdfBufferedFile::StopReadAhead()
{
    m_ahead.reset();
}

const unsigned char* CUdfBufferedFile::FillAndTake(UINT n)
{
    if (m_hFile == hFileNull || n > kJumpRead || m_position > m_length || n > m_length - m_position)
        return nullptr;
    try
    {
        if (Refill(n) < n)
            return nullptr;
    }
    catch (CFileException* e)
    {
        // The caller reads again through Read, which reports the failure.
        e->Delete();
        return nullptr;
    }
    m_position += n;
    return m_buffer.data() + m_dataOffset;
}

void CUdfBufferedFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_hFile == hFileNull || !lpBuf)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    StopReadAhead();
    m_bufferFill = 0;
    m_readEnd = ~0ull;
    m_dirty = true;
    KeepForSnapshot(m_position, nCount);
    try
    {
        CFile::Seek(static_cast<LONGLONG>(m_position), begin);
        CFile::Write(lpBuf, nCount);
    }
    catch (CFileException*)
    {
        // Part of the bytes may have reached the file: learn where things stand.
        try
        {
            m_length = CFile::GetLength();
            m_position = CFile::GetPosition();
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
        throw;
    }
    m_position += nCount;
    m_length = std::max(m_length, m_position);
}

void CUdfBufferedFile::Flush()
{
    // Only what this handle wrote needs to reach the storage; a file read since it was opened
    // has nothing to flush.
    if (!m_dirty)
        return;
    CFile::Flush();
    m_dirty = false;
}

ULONGLONG CUdfBufferedFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LONGLONG base = 0;
    switch (nFrom)
    {
    case begin:
        base = 0;
        break;
    case current:
        base = static_cast<LONGLONG>(m_position);
        break;
    case end:
        base = static_cast<LONGLONG>(m_length);
        break;
    default:
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    }
    const LONGLONG target = base + lOff;
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER, m_strFileName);
    m_position = static_cast<ULONGLONG>(target);
    return m_position;
}

ULONGLONG CUdfBufferedFile::GetPosition() const
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    return m_position;
}

ULONGLONG CUdfBufferedFile::GetLength() const
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    return m_length;
}

void CUdfBufferedFile::SetLength(ULONGLONG dwNewLen)
{
    // Done here rather than by the base, whose seeks would reach this class's logical Seek.
    if (dwNewLen < m_length)
        KeepForSnapshot(dwNewLen, m_length - dwNewLen);
    StopReadAhead();
    m_bufferFill = 0;
    m_readEnd = ~0ull;
    m_dirty = true;
    CFile::Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    m_length = dwNewLen;
    if (m_position > dwNewLen)
        m_position = dwNewLen;
}

void CUdfBufferedFile::GuardSnapshot(std::shared_ptr<CUdfSnapshot> snapshot)
{
    if (m_guarded && m_guarded != snapshot)
        m_guarded->Cancel();
    m_guarded = std::move(snapshot);
}

BOOL CUdfBufferedFile::OpenSnapshot(LPCTSTR lpszFileName, std::shared_ptr<CUdfSnapshot> snapshot)
{
    if (!snapshot || !Open(lpszFileName, modeRead | shareDenyNone))
        return FALSE;
    // The file may be shorter now: bytes cut off since were kept by the snapshot.
    m_length = snapshot->Length();
    m_snapshot = std::move(snapshot);
    return TRUE;
}

void CUdfBufferedFile::KeepForSnapshot(ULONGLONG pos, ULONGLONG count)
{
    if (!m_guarded)
        return;
    if (m_guarded->Cancelled() || !m_guarded->KeepBefore(m_hFile, pos, count))
        m_guarded.reset();
}

bool CUdfSnapshot::KeepBefore(HANDLE file, ULONGLONG pos, ULONGLONG count)
{
    if (pos >= m_length || count == 0 || Cancelled())
        return !Cancelled();
    const ULONGLONG end = std::min(m_length, pos + count);
    std::lock_guard<std::mutex> hold(m_lock);
    const size_t size = static_cast<size_t>(end - pos);
    if (m_kept + size > kMaxKept)
    {
        Cancel();
        return false;
    }
    Piece piece{pos, {}};
    try
    {
        piece.bytes.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        Cancel();
        return false;
    }
    DWORD got = 0;
    if (!ReadFileAt(file, piece.bytes.data(), static_cast<DWORD>(size), &got, pos))
    {
        Cancel();
        return false;
    }
    // Bytes past the file's end now were kept when the file was cut below them.
    piece.bytes.resize(got);
    m_kept += got;
    m_pieces.push_back(std::move(piece));
    return true;
}

bool CUdfSnapshot::ReadAt(HANDLE file, void* buffer, UINT count, ULONGLONG pos, UINT& got)
{
    got = 0;
    if (Cancelled())
        return false;
    if (pos >= m_length || count == 0)
        return true;
    count = static_cast<UINT>(std::min<ULONGLONG>(count, m_length - pos));
    std::lock_guard<std::mutex> hold(m_lock);
    DWORD read = 0;
    if (!ReadFileAt(file, buffer, count, &read, pos))
        return false;
    // The file is never shorter than the snapshot while it lasts: a cut below it was kept.
    auto* out = static_cast<unsigned char*>(buffer);
    const ULONGLONG end = pos + count;
    // Latest kept first, so that where a byte was kept twice its oldest value ends on top.
    for (auto it = m_pieces.rbegin(); it != m_pieces.rend(); ++it)
    {
        const ULONGLONG from = std::max(pos, it->pos);
        const ULONGLONG to = std::min(end, it->pos + it->bytes.size());
        if (from < to)
            std::memcpy(out + (from - pos), it->bytes.data() + (from - it->pos), static_cast<size_t>(to - from));
        if (to > pos + read && from < to)
            read = static_cast<DWORD>(to - pos);
    }
    got = read;
    if (pos + read > m_readTo.load())
        m_readTo.store(pos + read);
    return !Cancelled();
}

UINT CUdfMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_position >= m_data.size() || nCount == 0)
        return 0;
    const size_t n = std::min<size_t>(nCount, m_data.size() - m_position);
    std::memcpy(lpBuf, m_data.data() + m_position, n);
    m_position += n;
    return static_cast<UINT>(n);
}

void CUdfMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_position + nCount > m_data.size())
        m_data.resize(m_position + nCount);
    std::memcpy(m_data.data() + m_position, lpBuf, nCount);
    m_position += nCount;
}

ULONGLONG CUdfMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = nFrom == current ? static_cast<LONGLONG>(m_position)
                    : nFrom == end   ? static_cast<LONGLONG>(m_data.size())
                                     : 0;
    const LONGLONG target = base + lOff;
    if (target < 0 || nFrom > end)
        AfxThrowFileException(CFileException::badSeek, ERROR_INVALID_PARAMETER);
    m_position = static_cast<size_t>(target);
    return m_position;
}

void CUdfMemFile::SetLength(ULONGLONG dwNewLen)
{
    m_data.resize(static_cast<size_t>(dwNewLen));
    m_position = std::min<size_t>(m_position, m_data.size());
}

void CUdfMemFile::Assign(const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    m_data.assign(p, p + size);
    m_position = 0;
}
