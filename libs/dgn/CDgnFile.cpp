#include "dgn/CDgnFile.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "dgn/CDgnColorTable.h"
#include "dgn/CDgnElement.h"
#include "dgn/CDgnElementIterator.h"
#include "dgn/CDgnFileDesign2d.h"
#include "dgn/DgnCodec.h"
#include "dgn/DgnMessage.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr std::uint16_t kEndOfDesign = 0xFFFF;
constexpr double kDefaultScale = 1000.0;

HANDLE AsHandle(void* h)
{
    return static_cast<HANDLE>(h);
}
} // namespace

CDgnFile::CDgnFile()
    : m_hFile(nullptr), m_dwCurPos(0), m_dwHighWater(0), m_bReady(true), m_dScale(kDefaultScale),
      m_dOriginX(0.0), m_dOriginY(0.0), m_dOriginZ(0.0), m_dwFileSize(0), m_dwEndOfDesign(DGN_APPEND_POS),
      m_bComponentsDrawn(true), m_pFileDesign(nullptr), m_pColorTable(nullptr)
{
}

CDgnFile::~CDgnFile()
{
    delete m_pFileDesign;
    m_pFileDesign = nullptr;
    m_pDesignBytes = nullptr;
    delete m_pColorTable;
    m_pColorTable = nullptr;
    // A design still open at the end is closed; there is no caller left to tell.
    static_cast<void>(CloseFile());
}

bool CDgnFile::IsOpen() const
{
    return m_hFile != nullptr;
}

void CDgnFile::ResetDesignState()
{
    // Every open starts from the defaults, so that a design without a control block of its own
    // never inherits the units, origin or colours of the file opened before it.
    delete m_pFileDesign;
    m_pFileDesign = nullptr;
    m_pDesignBytes = nullptr;
    delete m_pColorTable;
    m_pColorTable = nullptr;
    m_dScale = kDefaultScale;
    m_dOriginX = m_dOriginY = m_dOriginZ = 0.0;
}

bool CDgnFile::OpenFile(const CString& path, bool readWrite)
{
    // The design open before is let go for this one, however its close went.
    if (IsOpen())
        static_cast<void>(CloseFile());
    HANDLE h = ::CreateFileW(path, readWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                             readWrite ? 0 : FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
    {
        DgnShowMessage(L"Unable to open file");
        return false;
    }
    m_hFile = h;
    m_dwCurPos = 0;
    m_dwOsPos = 0;
    DropReadAhead();
    m_dwHighWater = 0;
    DWORD high = 0;
    const DWORD low = ::GetFileSize(h, &high);
    const std::uint64_t bytes = (static_cast<std::uint64_t>(high) << 32) | low;
    const std::uint64_t words = bytes / 2;
    m_dwFileSize = words > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(words);
    ResetDesignState();

    CDgnElementIterator it(*this);
    Elm_hdr header;
    while (it.PeekAtNextElement(header))
    {
        const unsigned type = header.type & 0x7F;
        const unsigned level = header.level & 0x3F;
        const bool keep = (type == 9 && level == 8) || (type == 5 && level == 1);
        if (!keep)
        {
            if (!it.SkipElement(header))
                break;
            continue;
        }
        const std::uint32_t pos = it.GetCurrentPos();
        CDgnElement* e = CDgnElement::CreateFromFile(*this, pos, true);
        if (!e)
        {
            // An element too long to hold is passed over; one shorter than its own header, or cut
            // short by the end of the file, ends the walk at its position.
            if (header.words <= DGN_MAX_ELEMENT_WORDS - 2)
                break;
            if (!it.SkipElement(header))
                break;
            continue;
        }
        const std::uint64_t next = static_cast<std::uint64_t>(e->GetFilePos()) + e->FullSize32();
        it.m_dwPos = next >= DGN_APPEND_POS ? DGN_APPEND_POS - 1 : static_cast<std::uint32_t>(next);
        if (type == 9)
            SetFileDesign(static_cast<CDgnFileDesign2d*>(e));
        else
            SetColorTable(static_cast<CDgnColorTable*>(e));
    }
    // A walk that passed over an element running past the end of the file stops beyond it;
    // the design then ends where the file does, so that appending never writes past the file.
    m_dwEndOfDesign = it.GetCurrentPos() < m_dwFileSize ? it.GetCurrentPos() : m_dwFileSize;
    return true;
}

bool CDgnFile::WriteBuiltinSeed(const CString& path)
{
    // The library's own two-dimensional seed: a design holding a control block with the default
    // working units (10 sub-units of 1000 UORs per master unit) and no other element.
    if (!CreateFileW(path, nullptr))
        return false;
    CDgnFileDesign2d design(*this);
    const bool written = design.Save();
    if (!CloseFile() || !written)
        return false;
    return OpenFile(path, true);
}

bool CDgnFile::CreateFileW(const CString& path, const char* seed)
{
    // The design open before is let go for the new one, however its close went.
    if (IsOpen())
        static_cast<void>(CloseFile());
    if (seed == DGN_BUILTIN_SEED)
        return WriteBuiltinSeed(path);

    ::DeleteFileW(path);
    HANDLE h = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE || h == nullptr)
    {
        DgnShowMessage(L"Unable to create new file");
        return false;
    }
    const unsigned char end[2] = {0xFF, 0xFF};
    DWORD written = 0;
    const bool ended = ::WriteFile(h, end, sizeof end, &written, nullptr) && written == sizeof end;
    if (!::CloseHandle(h) || !ended)
    {
        ::DeleteFileW(path);
        return false;
    }

    const bool opened = OpenFile(path, true);
    if (!opened || seed == nullptr)
        return opened;

    CDgnFile seedFile;
    if (!seedFile.OpenFile(CString(seed), false))
        return false;
    CDgnElementIterator* it = seedFile.AllocateElementIterator();
    bool copied = true;
    if (it)
    {
        while (CDgnElement* e = it->GetNextElement())
        {
            const unsigned type = e->Type();
            if (type != 8 && type != 9 && type != 10)
            {
                delete e;
                break;
            }
            copied = e->AddToFile(*this);
            delete e;
            if (!copied)
                break;
        }
        delete it;
    }
    // The seed was only read.
    static_cast<void>(seedFile.CloseFile());
    // A design whose control elements were not all written is no design made.
    if (!CloseFile() || !copied)
        return false;
    return OpenFile(path, true);
}

bool CDgnFile::CloseFile()
{
    if (!IsOpen())
        return true;
    bool closed = true;
    if (m_dwHighWater > m_dwEndOfDesign)
    {
        const std::uint16_t end = kEndOfDesign;
        const unsigned char bytes[2] = {static_cast<unsigned char>(end & 0xFF),
                                        static_cast<unsigned char>(end >> 8)};
        // The design ends with its end word; a close that could not write it says so.
        closed = WriteDataToFile(m_dwHighWater, bytes, 1) && ::SetEndOfFile(AsHandle(m_hFile));
    }
    closed = ::CloseHandle(AsHandle(m_hFile)) && closed;
    m_hFile = nullptr;
    DropReadAhead();
    return closed;
}

CDgnElementIterator* CDgnFile::AllocateElementIterator()
{
    return new (std::nothrow) CDgnElementIterator(*this);
}

bool CDgnFile::GetExtents(double& xLow, double& yLow, double& xHigh, double& yHigh)
{
    if (!m_pFileDesign)
        return false;
    m_pFileDesign->GetFileExtents(xLow, yLow, xHigh, yHigh);
    return true;
}

bool CDgnFile::SetExtents(double xLow, double yLow, double xHigh, double yHigh)
{
    if (!m_pFileDesign)
        return false;
    m_pFileDesign->SetFileExtents(xLow, yLow, xHigh, yHigh);
    return m_pFileDesign->Save();
}

void CDgnFile::SetFileDesign(CDgnFileDesign2d* design)
{
    if (!design || design == m_pFileDesign)
        return;
    delete m_pFileDesign;
    m_pFileDesign = design;
    m_pDesignBytes = reinterpret_cast<const unsigned char*>(design->GetData());
    const double grid = design->GetGrid();
    if (grid > 0.0 && std::isfinite(grid))
    {
        m_dScale = grid;
        m_dOriginX = design->GetXOffset();
        m_dOriginY = design->GetYOffset();
        m_dOriginZ = design->GetZOffset();
    }
    else
    {
        // A block without working units (a zero factor) would make every position infinite;
        // positions are then read with the default scale and no origin.
        m_dScale = kDefaultScale;
        m_dOriginX = m_dOriginY = m_dOriginZ = 0.0;
    }
}

void CDgnFile::SetColorTable(CDgnColorTable* table)
{
    if (table == m_pColorTable)
        return;
    delete m_pColorTable;
    m_pColorTable = table;
}

bool CDgnFile::GotoFilePos(std::uint32_t pos)
{
    if (!IsOpen())
        return false;
    if (pos == DGN_APPEND_POS)
        pos = m_dwEndOfDesign > m_dwHighWater ? m_dwEndOfDesign : m_dwHighWater;
    if (pos != m_dwOsPos)
    {
        const std::uint64_t byte = static_cast<std::uint64_t>(pos) * 2;
        LONG high = static_cast<LONG>(byte >> 32);
        const DWORD low =
            ::SetFilePointer(AsHandle(m_hFile), static_cast<LONG>(byte & 0xFFFFFFFFu), &high, FILE_BEGIN);
        if (low == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
            return false;
        m_dwOsPos = pos;
    }
    m_dwCurPos = pos;
    return true;
}

namespace
{
constexpr std::uint32_t kReadAheadBytes = 64 * 1024;
}

bool CDgnFile::ReadAhead(std::uint32_t pos, void* buffer, std::uint32_t words, bool& ok)
{
    const std::uint64_t want = static_cast<std::uint64_t>(words) * 2;
    if (want > kReadAheadBytes / 2 || pos == DGN_APPEND_POS || !IsOpen())
        return false;
    const std::uint64_t from = (static_cast<std::uint64_t>(pos) - m_dwAheadPos) * 2;
    if (pos < m_dwAheadPos || from + want > m_dwAheadBytes)
    {
        DropReadAhead();
        if (!GotoFilePos(pos))
        {
            ok = false;
            return true;
        }
        if (m_ReadAhead.size() < kReadAheadBytes)
            m_ReadAhead.resize(kReadAheadBytes);
        DWORD got = 0;
        if (!::ReadFile(AsHandle(m_hFile), m_ReadAhead.data(), kReadAheadBytes, &got, nullptr))
        {
            ok = false;
            return true;
        }
        m_dwOsPos += got / 2;
        if (got & 1)
        {
            // A read that stops on an odd byte (a file of odd length) leaves the platform pointer
            // between two words: put it back on the word boundary the cached position names.
            LONG high = static_cast<LONG>((static_cast<std::uint64_t>(m_dwOsPos) * 2) >> 32);
            ::SetFilePointer(AsHandle(m_hFile), static_cast<LONG>(m_dwOsPos * 2u), &high, FILE_BEGIN);
        }
        m_dwAheadPos = pos;
        m_dwAheadBytes = got;
    }
    const std::uint64_t start = (static_cast<std::uint64_t>(pos) - m_dwAheadPos) * 2;
    const std::uint64_t have = m_dwAheadBytes - start;
    const std::uint64_t n = have < want ? have : want;
    if (n > 0)
        std::memcpy(buffer, m_ReadAhead.data() + start, static_cast<size_t>(n));
    // As a direct read would: the position moves past the whole words read, and a read that meets
    // the end of the file fails.
    m_dwCurPos = pos + static_cast<std::uint32_t>(n / 2);
    ok = n == want;
    return true;
}

bool CDgnFile::ReadDataFromFileAt(std::uint32_t pos, void* buffer, std::uint32_t words)
{
    bool served = false;
    if (ReadAhead(pos, buffer, words, served))
        return served;
    if (!GotoFilePos(pos))
        return false;
    const std::uint64_t want = static_cast<std::uint64_t>(words) * 2;
    if (want > 0xFFFFFFFFu)
        return false;
    DWORD got = 0;
    const BOOL ok = ::ReadFile(AsHandle(m_hFile), buffer, static_cast<DWORD>(want), &got, nullptr);
    if (ok)
    {
        m_dwCurPos += got / 2;
        m_dwOsPos = m_dwCurPos;
        if (got & 1)
        {
            // A read that stops on an odd byte (a file of odd length) leaves the platform pointer
            // between two words: put it back on the word boundary the cached position names.
            LONG high = static_cast<LONG>((static_cast<std::uint64_t>(m_dwCurPos) * 2) >> 32);
            ::SetFilePointer(AsHandle(m_hFile), static_cast<LONG>(m_dwCurPos * 2u), &high, FILE_BEGIN);
        }
    }
    return ok && got == want;
}

bool CDgnFile::WriteDataToFile(std::uint32_t pos, const void* buffer, std::uint32_t words)
{
    DropReadAhead();
    if (!GotoFilePos(pos))
        return false;
    const std::uint64_t want = static_cast<std::uint64_t>(words) * 2;
    if (want > 0xFFFFFFFFu)
        return false;
    DWORD put = 0;
    const BOOL ok = ::WriteFile(AsHandle(m_hFile), buffer, static_cast<DWORD>(want), &put, nullptr);
    if (ok)
    {
        m_dwCurPos += put / 2;
        m_dwOsPos = m_dwCurPos;
        if (m_dwCurPos > m_dwHighWater)
            m_dwHighWater = m_dwCurPos;
        if (put & 1)
        {
            LONG high = static_cast<LONG>((static_cast<std::uint64_t>(m_dwCurPos) * 2) >> 32);
            ::SetFilePointer(AsHandle(m_hFile), static_cast<LONG>(m_dwCurPos * 2u), &high, FILE_BEGIN);
        }
    }
    return ok && put == want;
}

bool CDgnFile::ReadNextElementHeader(std::uint32_t& pos, Elm_hdr& header)
{
    auto* words = reinterpret_cast<unsigned char*>(&header);
    for (;;)
    {
        if (pos == DGN_APPEND_POS || !ReadDataFromFile(pos, words, 1))
            return false;
        const std::uint16_t w0 = static_cast<std::uint16_t>(words[0] | (words[1] << 8));
        if (w0 == kEndOfDesign)
            return false;
        if (!(w0 & 0x8000))
            return ReadDataFromFile(pos + 1, words + 2, 13);
        unsigned char wtf[2];
        if (!ReadDataFromFile(pos + 1, wtf, 1))
            return false;
        const std::uint64_t next = static_cast<std::uint64_t>(pos) + (wtf[0] | (wtf[1] << 8)) + 2;
        if (next >= DGN_APPEND_POS)
            return false;
        pos = static_cast<std::uint32_t>(next);
    }
}

bool CDgnFile::DeleteElement(std::uint32_t pos)
{
    unsigned char words[40];
    if (pos == DGN_APPEND_POS || !ReadDataFromFile(pos, words, 1))
        return false;
    words[1] |= 0x80;
    const unsigned type = words[1] & 0x7F;
    if (!CDgnElement::IsComplexHeader(static_cast<unsigned short>(type)))
        return WriteDataToFile(pos, words, 1);
    if (!ReadDataFromFile(pos + 1, words + 2, 19))
        return false;
    std::uint32_t wtf;
    if (type == 24 || type == 27)
    {
        const std::uint32_t raw = DgnLoadRaw32(words + 36);
        wtf = DgnGetLong(raw) + 18;
    }
    else
        wtf = static_cast<std::uint32_t>(words[36] | (words[37] << 8)) + 17;
    words[2] = static_cast<unsigned char>(wtf & 0xFF);
    words[3] = static_cast<unsigned char>((wtf >> 8) & 0xFF);
    return WriteDataToFile(pos, words, 2);
}
