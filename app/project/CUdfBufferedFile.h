// The file object of an open project file: the platform file with a read-ahead buffer, so that
// reading a project record by record costs one system call per buffer instead of several per
// record. The file length is kept in memory; that is safe because the project file is opened
// denying writes to every other opener, so only this object changes it.
#pragma once

#include "core/CFile.h"

#include <cstring>
#include <vector>

class CUdfBufferedFile : public CFile
{
public:
    CUdfBufferedFile() = default;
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

    // The same as Read, Seek to the current position plus n, GetPosition and GetLength of an
    // open file, without the virtual calls: the record reader takes every header through these.
    UINT ReadBuffered(void* lpBuf, UINT nCount)
    {
        if (m_position >= m_bufferStart && m_position + nCount <= m_bufferStart + m_bufferFill)
        {
            std::memcpy(lpBuf, m_buffer.data() + (m_position - m_bufferStart), nCount);
            m_position += nCount;
            return nCount;
        }
        return CUdfBufferedFile::Read(lpBuf, nCount);
    }
    void Skip(ULONGLONG n) { m_position += n; }
    ULONGLONG Position() const { return m_position; }
    ULONGLONG Length() const { return m_length; }

private:
    void Forget();

    std::vector<unsigned char> m_buffer; // bytes of the file from m_bufferStart on
    size_t m_bufferFill = 0;
    ULONGLONG m_bufferStart = 0;
    ULONGLONG m_position = 0;
    ULONGLONG m_length = 0;
    bool m_dirty = false; // written since the last flush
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
