#include "project/CUdfBufferedFile.h"

#include "core/FileApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace
{
constexpr size_t kBufferSize = 64 * 1024;

// One read buffer kept from a closed file for the next one opened. Freeing a block of the buffer's
// size makes the allocator first sort every small block freed before it (all the records of a
// project just closed), which costs more than reading the next project; kept, it is never freed.
// Made once and never destroyed, so files closed late in the program's exit still find it.
std::mutex& SpareLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<unsigned char>& Spare()
{
    static auto* spare = new std::vector<unsigned char>;
    return *spare;
}
} // namespace

CUdfBufferedFile::~CUdfBufferedFile()
{
    if (m_hFile != hFileNull)
        Abort();
    if (m_buffer.size() == kBufferSize)
    {
        std::lock_guard<std::mutex> hold(SpareLock());
        if (Spare().size() < kBufferSize)
            Spare().swap(m_buffer);
    }
}

BOOL CUdfBufferedFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Forget();
    if (!CFile::Open(lpszFileName, nOpenFlags, pError))
        return FALSE;
    try
    {
        m_length = CFile::GetLength();
        m_position = CFile::GetPosition();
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
            std::memcpy(out + done, m_buffer.data() + offset, n);
            done += static_cast<UINT>(n);
            m_position += n;
            continue;
        }
        if (m_position >= m_length)
            break;
        // A request larger than the buffer goes straight into the caller's memory.
        if (nCount - done >= kBufferSize)
        {
            CFile::Seek(static_cast<LONGLONG>(m_position), begin);
            const UINT got = CFile::Read(out + done, nCount - done);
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
    size_t kept = 0;
    if (m_position >= m_bufferStart && m_position < m_bufferStart + m_bufferFill)
    {
        const size_t offset = static_cast<size_t>(m_position - m_bufferStart);
        kept = m_bufferFill - offset;
        std::memmove(m_buffer.data(), m_buffer.data() + offset, kept);
    }
    // A small file gets a buffer of its own size.
    const size_t want =
        std::max(atLeast, static_cast<size_t>(std::min<ULONGLONG>(
                              kBufferSize, std::max<ULONGLONG>(4096, m_length - m_position))));
    if (m_buffer.size() < want)
    {
        std::vector<unsigned char> spare;
        if (want <= kBufferSize)
        {
            std::lock_guard<std::mutex> hold(SpareLock());
            if (Spare().size() == kBufferSize)
                spare.swap(Spare());
        }
        if (!spare.empty())
        {
            if (kept)
                std::memcpy(spare.data(), m_buffer.data(), kept);
            m_buffer.swap(spare);
        }
        else
            m_buffer.resize(want);
    }
    m_bufferStart = m_position;
    m_bufferFill = kept;
    CFile::Seek(static_cast<LONGLONG>(m_position + kept), begin);
    m_bufferFill += CFile::Read(m_buffer.data() + kept, static_cast<UINT>(m_buffer.size() - kept));
    return m_bufferFill;
}

const unsigned char* CUdfBufferedFile::FillAndTake(UINT n)
{
    if (m_hFile == hFileNull || n > kBufferSize || m_position > m_length || n > m_length - m_position)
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
    return m_buffer.data();
}

void CUdfBufferedFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_hFile == hFileNull || !lpBuf)
        AfxThrowFileException(CFileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    m_bufferFill = 0;
    m_dirty = true;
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
    m_bufferFill = 0;
    m_dirty = true;
    CFile::Seek(static_cast<LONGLONG>(dwNewLen), begin);
    if (!SetEndOfFile(m_hFile))
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
    m_length = dwNewLen;
    if (m_position > dwNewLen)
        m_position = dwNewLen;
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
