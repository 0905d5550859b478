// A window of file bytes kept in memory, so that the many small reads of record headers, fields
// and coordinates cost a copy instead of a system call each. The owner keeps its own notion of
// the read position and drops the window whenever it writes into the range the window holds.
#pragma once

#include "core/CFile.h"
#include "core/WinTypes.h"

#include <cstring>
#include <vector>

class CFileReadCache
{
public:
    static constexpr UINT kCapacity = 64 * 1024;

    // Forgets the bytes held.
    void Invalidate() { m_nLength = 0; }
    // Forgets the bytes held when [pos, pos + count) overlaps them.
    void Invalidate(ULONGLONG pos, ULONGLONG count)
    {
        if (m_nLength != 0 && pos < m_ullStart + m_nLength && pos + count > m_ullStart)
            m_nLength = 0;
    }

    // Points at `count` bytes from file offset pos, loading them when needed. `available` tells how
    // many of them exist (fewer at the end of the file). Null when count exceeds the window's size:
    // the caller then reads with Read. File exceptions pass through.
    const BYTE* Map(CFile& file, ULONGLONG pos, UINT count, UINT& available)
    {
        if (count > kCapacity)
        {
            available = 0;
            return nullptr;
        }
        if (pos < m_ullStart || pos + count > m_ullStart + m_nLength)
            Load(file, pos);
        const ULONGLONG held = m_ullStart + m_nLength - pos;
        available = held < count ? static_cast<UINT>(held) : count;
        return m_Buffer.data() + (pos - m_ullStart);
    }

    // Copies up to count bytes from file offset pos into dest; returns the number copied (fewer at
    // the end of the file). File exceptions pass through.
    UINT Read(CFile& file, ULONGLONG pos, void* dest, UINT count)
    {
        if (count <= kCapacity / 2)
        {
            UINT available = 0;
            const BYTE* p = Map(file, pos, count, available);
            if (available)
                std::memcpy(dest, p, available);
            return available;
        }
        // Large blocks go straight to the file.
        file.Seek(static_cast<LONGLONG>(pos), CFile::begin);
        BYTE* out = static_cast<BYTE*>(dest);
        UINT total = 0;
        while (total < count)
        {
            UINT got = file.Read(out + total, count - total);
            if (got == 0)
                break;
            total += got;
        }
        return total;
    }

private:
    void Load(CFile& file, ULONGLONG pos)
    {
        if (m_Buffer.size() < kCapacity)
            m_Buffer.resize(kCapacity);
        m_nLength = 0;
        m_ullStart = pos;
        file.Seek(static_cast<LONGLONG>(pos), CFile::begin);
        while (m_nLength < kCapacity)
        {
            UINT got = file.Read(m_Buffer.data() + m_nLength, kCapacity - m_nLength);
            if (got == 0)
                break;
            m_nLength += got;
        }
    }

    std::vector<BYTE> m_Buffer;
    ULONGLONG m_ullStart = 0;
    UINT m_nLength = 0;
};
