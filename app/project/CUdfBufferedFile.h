// The file object of an open project file: the platform file with a read-ahead buffer, so that
// reading a project record by record costs one system call per buffer instead of several per
// record. A file read on from buffer to buffer has its next part read by a second thread while
// the current one is used, where the process may run on more than one processor. The file length
// is kept in memory; that is safe because the project file is opened denying writes to every
// other opener, so only this object changes it.
#pragma once

#include "core/CFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

// The project file as it stood at one moment, for a copy that another thread makes while the
// file goes on being written (the automatic backup). The file is appended to, and now and then a
// stored record is rewritten in place or the file is cut back: before the owner's handle
// overwrites or cuts bytes that lie within the length the file had at that moment, it keeps what
// they held (KeepBefore), the first time only counting; the copying thread reads through ReadAt,
// which lays the kept bytes over what the file holds now. Both happen under one lock, so that the
// copy always reads the file as it was, whatever was written meanwhile.
class CUdfSnapshot
{
public:
    // Kept bytes beyond this cancel the snapshot rather than grow without bound.
    static constexpr size_t kMaxKept = 32u * 1024 * 1024;

    explicit CUdfSnapshot(ULONGLONG length) : m_length(length) {}
    CUdfSnapshot(const CUdfSnapshot&) = delete;
    CUdfSnapshot& operator=(const CUdfSnapshot&) = delete;

    ULONGLONG Length() const { return m_length; }
    // The copy is no longer wanted, or can no longer be made as of its moment (the file was
    // closed or reopened by its owner): its next read fails.
    void Cancel() { m_cancelled.store(true); }
    bool Cancelled() const { return m_cancelled.load(); }
    // How far the copy has read, 0 to 100.
    int PercentRead() const
    {
        return m_length ? static_cast<int>(std::min<ULONGLONG>(100, m_readTo.load() * 100 / m_length)) : 100;
    }

    // The owner's side: bytes [pos, pos + count) of the file behind `file` are about to be
    // overwritten or cut off. False when they could not be kept (the snapshot is then cancelled).
    bool KeepBefore(HANDLE file, ULONGLONG pos, ULONGLONG count);
    // The copying side: up to count bytes from pos on as they stood at the snapshot's moment (none
    // past its length), read through the copier's own handle of the same file. False when the
    // snapshot was cancelled or the file could not be read.
    bool ReadAt(HANDLE file, void* buffer, UINT count, ULONGLONG pos, UINT& got);

private:
    struct Piece
    {
        ULONGLONG pos;
        std::vector<unsigned char> bytes;
    };
    const ULONGLONG m_length;
    std::atomic<bool> m_cancelled{false};
    std::atomic<ULONGLONG> m_readTo{0};
    std::mutex m_lock;
    std::vector<Piece> m_pieces; // in the order kept; the first kept of a byte is its old value
    size_t m_kept = 0;
};

class CUdfBufferedFile : public CFile
{
public:
    CUdfBufferedFile();
    ~CUdfBufferedFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    void Close() override;
    void Abort() override;

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;

    // For the record reader, without the virtual calls: the next bytes straight from the buffer,
    // Seek to the current position plus n, GetPosition and GetLength of an open file.
    // Take gives the next n bytes where they stand in the buffer (refilled when needed) and moves
    // the position past them; null, position unchanged, when the file does not hold n bytes from
    // the position, when n is larger than the buffer or when the file cannot be read.
    const unsigned char* Take(UINT n)
    {
        if (const unsigned char* p = Peek(n))
        {
            m_position += n;
            return p;
        }
        return FillAndTake(n);
    }
    // The next n bytes where they stand in the buffer, when it holds them; null otherwise. The
    // position does not move and the buffer is not refilled.
    const unsigned char* Peek(UINT n) const
    {
        if (m_position >= m_bufferStart && m_position + n <= m_bufferStart + m_bufferFill)
            return m_buffer.data() + m_dataOffset + (m_position - m_bufferStart);
        return nullptr;
    }
    void Skip(ULONGLONG n) { m_position += n; }
    ULONGLONG Position() const { return m_position; }
    ULONGLONG Length() const { return m_length; }

    // The owner's side of a snapshot: from now on, until the file is closed or opened again (which
    // cancels it), every overwrite or cut of bytes within the snapshot's length keeps their old
    // content for it first. A snapshot guarded before is cancelled.
    void GuardSnapshot(std::shared_ptr<CUdfSnapshot> snapshot);
    // The copying side: opens the file for reading only, letting its owner go on writing, and
    // reads it as the snapshot has it (its length, the kept bytes laid over it). No read-ahead.
    BOOL OpenSnapshot(LPCTSTR lpszFileName, std::shared_ptr<CUdfSnapshot> snapshot);

private:
    class ReadAhead;

    void Forget();
    const unsigned char* FillAndTake(UINT n);
    // Refills the buffer from m_position on (room for at least atLeast bytes), keeping the bytes
    // it already holds from there; the number of bytes it then holds from m_position.
    size_t Refill(size_t atLeast);
    // Reads count bytes (fewer at the end) from position on in one call, without the seek a read
    // through the file pointer needs first; throws as Read does.
    UINT ReadAt(void* buffer, UINT count, ULONGLONG position);
    // Has the second thread read the file from position on, when enough of it is left there.
    void StartReadAhead(ULONGLONG position);
    // Ends reading ahead (waiting for a read under way) before the file changes or closes.
    void StopReadAhead();

    std::vector<unsigned char> m_buffer; // bytes of the file from m_bufferStart on, at m_dataOffset
    size_t m_dataOffset = 0;
    std::unique_ptr<ReadAhead> m_ahead;
    ULONGLONG m_readEnd = ~0ull; // where the bytes of the last refill end: reading on from there is
                                 // reading the file in order
    size_t m_bufferFill = 0;
    ULONGLONG m_bufferStart = 0;
    ULONGLONG m_position = 0;
    ULONGLONG m_length = 0;
    bool m_dirty = false; // written since the last flush
    std::shared_ptr<CUdfSnapshot> m_guarded; // the owner's side of a snapshot being copied
    std::shared_ptr<CUdfSnapshot> m_snapshot; // this handle reads that snapshot
    // Keeps the bytes [pos, pos + count) for a guarded snapshot before they change.
    void KeepForSnapshot(ULONGLONG pos, ULONGLONG count);
};

// A file in memory: a record's body is written here first, so that the data file puts each
// record on disk in one write and never leaves half a record behind.
class CUdfMemFile : public CFile
{
public:
    CUdfMemFile() = default;

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Flush() override {}
    void Close() override {}
    void Abort() override {}
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    void SetLength(ULONGLONG dwNewLen) override;

    const std::vector<unsigned char>& Data() const { return m_data; }
    std::vector<unsigned char>& Data() { return m_data; }
    void Assign(const void* data, size_t size);

private:
    std::vector<unsigned char> m_data;
    size_t m_position = 0;
};
