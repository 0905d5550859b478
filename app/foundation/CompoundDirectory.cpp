#include "foundation/CompoundDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace
{
const std::uint32_t kNoStream = 0xFFFFFFFFu;
const std::uint32_t kEndOfChain = 0xFFFFFFFEu;
const std::uint32_t kLastRegularSector = 0xFFFFFFFAu;
const std::size_t kHeaderFields = 512;
const std::size_t kEntryBytes = 128;
const std::uint32_t kHeaderFatEntries = 109;
const std::uint32_t kMiniSector = 64;
// The mini stream's tables held in memory: at most 4 Mi mini sectors (256 MB of small streams).
const std::uint32_t kMaxMiniSectors = 1u << 22;

std::uint16_t Get16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t Get64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// An entry's name: UTF-16 characters up to its stored length (at most 32 with the terminating
// zero) or the first zero.
std::wstring DecodeName(const unsigned char* entry)
{
    const std::size_t units = std::min<std::size_t>(Get16(entry + 0x40), 64) / 2;
    std::wstring name;
    for (std::size_t i = 0; i < units; ++i)
    {
        std::uint32_t c = Get16(entry + 2 * i);
        if (c == 0)
            break;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units)
        {
            const std::uint32_t low = Get16(entry + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000)
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        name += static_cast<wchar_t>(c);
    }
    return name;
}

const std::vector<std::uint32_t> kNone;
} // namespace

CCompoundDirectory::~CCompoundDirectory()
{
    Clear();
}

void CCompoundDirectory::Clear()
{
    m_entries.clear();
    m_children.clear();
    m_major = 0;
    m_sectorSize = 0;
    m_read = nullptr;
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_sectorCount = 0;
    m_fat.clear();
    m_fatCached = ~0u;
    m_fatEntries.clear();
    m_miniFat.clear();
    m_miniStream.clear();
}

bool CCompoundDirectory::NextSector(std::uint32_t sector, std::uint32_t& next) const
{
    const std::uint32_t perSector = m_sectorSize / 4;
    const std::uint32_t index = sector / perSector;
    if (index >= m_fat.size() || m_fat[index] >= m_sectorCount)
        return false;
    if (m_fatCached != index)
    {
        m_fatEntries.resize(m_sectorSize);
        m_fatCached = ~0u;
        if (!m_read((static_cast<std::uint64_t>(m_fat[index]) + 1) * m_sectorSize, m_fatEntries.data(),
                    m_sectorSize))
            return false;
        m_fatCached = index;
    }
    next = Get32(m_fatEntries.data() + 4 * (sector % perSector));
    return true;
}

// The mini stream's allocation table and the sectors of the mini stream itself (the root entry's
// chain), each walked no further than its stated length and the limit.
bool CCompoundDirectory::ReadMiniTables(const unsigned char* header)
{
    m_cutoff = Get32(header + 0x38);
    const std::uint64_t rootSize = m_entries[0].size;
    if (rootSize > static_cast<std::uint64_t>(kMaxMiniSectors) * kMiniSector)
        return false;
    const std::uint64_t miniSectors = (rootSize + kMiniSector - 1) / kMiniSector;
    if (miniSectors == 0)
        return true;
    const std::uint64_t streamSectors = (rootSize + m_sectorSize - 1) / m_sectorSize;
    std::uint32_t s = m_entries[0].start;
    for (std::uint64_t k = 0; k < streamSectors; ++k)
    {
        if (s >= m_sectorCount)
            return false;
        m_miniStream.push_back(s);
        if (k + 1 < streamSectors && !NextSector(s, s))
            return false;
    }
    // The table's sectors hold sectorSize / 4 links each; as many as the mini stream needs are read.
    const std::uint32_t perSector = m_sectorSize / 4;
    std::vector<unsigned char> sector(m_sectorSize);
    s = Get32(header + 0x3C);
    while (m_miniFat.size() < miniSectors)
    {
        if (s >= m_sectorCount ||
            !m_read((static_cast<std::uint64_t>(s) + 1) * m_sectorSize, sector.data(), m_sectorSize))
            return false;
        for (std::uint32_t i = 0; i < perSector && m_miniFat.size() < miniSectors; ++i)
            m_miniFat.push_back(Get32(sector.data() + 4 * i));
        if (m_miniFat.size() < miniSectors && !NextSector(s, s))
            return false;
    }
    return true;
}

bool CCompoundDirectory::ReadStream(std::uint32_t id, std::uint64_t offset, void* buffer, std::size_t count,
                                    Cursor& cursor) const
{
    if (id >= m_entries.size() || m_entries[id].kind != KindStream || offset > m_entries[id].size ||
        count > m_entries[id].size - offset)
        return false;
    const Entry& e = m_entries[id];
    const bool mini = e.size < m_cutoff;
    const std::uint32_t unit = mini ? kMiniSector : m_sectorSize;
    auto* out = static_cast<unsigned char*>(buffer);
    while (count > 0)
    {
        // Walks the chain to the unit that holds offset: on from the cursor, or from the start
        // when the reader went back. The walk is never longer than the stream's units.
        const std::uint64_t k = offset / unit;
        if (cursor.index > k)
        {
            cursor.index = 0;
            cursor.sector = e.start;
        }
        while (cursor.index < k)
        {
            std::uint32_t next = 0;
            if (mini)
            {
                if (cursor.sector >= m_miniFat.size())
                    return false;
                next = m_miniFat[cursor.sector];
            }
            else if (!NextSector(cursor.sector, next))
                return false;
            cursor.sector = next;
            ++cursor.index;
        }
        const std::size_t within = static_cast<std::size_t>(offset % unit);
        const std::size_t n = std::min<std::size_t>(count, unit - within);
        std::uint64_t at = 0;
        if (mini)
        {
            // A mini sector lies in the mini stream, whose own sectors are listed in order.
            const std::uint64_t inStream = static_cast<std::uint64_t>(cursor.sector) * kMiniSector;
            if (cursor.sector >= m_miniFat.size() || inStream / m_sectorSize >= m_miniStream.size())
                return false;
            at = (static_cast<std::uint64_t>(m_miniStream[inStream / m_sectorSize]) + 1) * m_sectorSize +
                 inStream % m_sectorSize + within;
        }
        else
        {
            if (cursor.sector >= m_sectorCount)
                return false;
            at = (static_cast<std::uint64_t>(cursor.sector) + 1) * m_sectorSize + within;
        }
        if (!m_read(at, out, n))
            return false;
        out += n;
        offset += n;
        count -= n;
    }
    return true;
}

const std::vector<std::uint32_t>& CCompoundDirectory::Children(std::uint32_t id) const
{
    return id < m_children.size() ? m_children[id] : kNone;
}

bool CCompoundDirectory::Read(ReadAt reader, std::uint64_t fileLength)
{
    const int fd = m_fd;
    m_fd = -1; // kept open for the reader given
    Clear();
    m_fd = fd;
    m_read = std::move(reader);
    if (!ReadDirectory(fileLength))
    {
        Clear();
        return false;
    }
    return true;
}

bool CCompoundDirectory::ReadDirectory(std::uint64_t fileLength)
{
    const ReadAt& read = m_read;
    unsigned char header[kHeaderFields];
    static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (fileLength < kHeaderFields || !read(0, header, sizeof header) ||
        std::memcmp(header, kSignature, 8) != 0 || Get16(header + 0x1C) != 0xFFFE)
        return false;
    // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
    const int major = Get16(header + 0x1A);
    const int shift = Get16(header + 0x1E);
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12)))
        return false;
    const std::uint32_t sectorSize = 1u << shift;
    // Sector n starts at (n + 1) * sector size; a sector number past the file's end is damage.
    const std::uint64_t sectors64 =
        fileLength > sectorSize ? (fileLength - sectorSize + sectorSize - 1) / sectorSize : 0;
    const std::uint32_t sectorCount =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors64, kLastRegularSector + 1ull));
    auto valid = [&](std::uint32_t sector) { return sector < sectorCount; };
    auto offsetOf = [&](std::uint32_t sector)
    { return (static_cast<std::uint64_t>(sector) + 1) * sectorSize; };
    const std::uint32_t perSector = sectorSize / 4;

    // The sectors of the allocation table: the first 109 listed in the header, the rest in the
    // chain of DIFAT sectors (each ends with the number of the next). Only as many as can describe
    // the file's sectors are taken.
    const std::uint32_t fatNeeded =
        static_cast<std::uint32_t>((static_cast<std::uint64_t>(sectorCount) + perSector - 1) / perSector);
    const std::uint32_t fatCount = std::min(Get32(header + 0x2C), fatNeeded);
    std::vector<std::uint32_t> fat;
    fat.reserve(fatCount);
    for (std::uint32_t i = 0; i < kHeaderFatEntries && fat.size() < fatCount; ++i)
        fat.push_back(Get32(header + 0x4C + 4 * i));
    std::uint32_t difat = Get32(header + 0x44);
    std::vector<unsigned char> sector(sectorSize);
    // Every pass adds perSector - 1 numbers, so the walk ends even on a DIFAT chain with a cycle.
    while (fat.size() < fatCount)
    {
        if (!valid(difat) || !read(offsetOf(difat), sector.data(), sectorSize))
            return false;
        for (std::uint32_t i = 0; i + 1 < perSector && fat.size() < fatCount; ++i)
            fat.push_back(Get32(sector.data() + 4 * i));
        difat = Get32(sector.data() + sectorSize - 4);
    }
    m_fat = std::move(fat);
    m_sectorCount = sectorCount;
    m_sectorSize = sectorSize;
    auto next = [this](std::uint32_t current, std::uint32_t& following)
    { return NextSector(current, following); };

    // The directory's chain: a sector met twice (a cycle) or more than the entry limit allows is
    // damage.
    const std::uint32_t maxDirSectors = std::min<std::uint32_t>(
        sectorCount, static_cast<std::uint32_t>(kMaxEntries * kEntryBytes / sectorSize));
    std::vector<std::uint32_t> dirSectors;
    std::unordered_set<std::uint32_t> onChain;
    for (std::uint32_t s = Get32(header + 0x30); s != kEndOfChain;)
    {
        if (!valid(s) || dirSectors.size() >= maxDirSectors || !onChain.insert(s).second)
            return false;
        dirSectors.push_back(s);
        if (!next(s, s))
            return false;
    }
    if (dirSectors.empty())
        return false;
    std::vector<unsigned char> raw(dirSectors.size() * sectorSize);
    for (std::size_t i = 0; i < dirSectors.size(); ++i)
        if (!read(offsetOf(dirSectors[i]), raw.data() + i * sectorSize, sectorSize))
            return false;

    const std::uint32_t count = static_cast<std::uint32_t>(raw.size() / kEntryBytes);
    auto at = [&](std::uint32_t id) { return raw.data() + static_cast<std::size_t>(id) * kEntryBytes; };
    if (at(0)[0x42] != KindRoot)
        return false;
    // The tree: each storage's entries are a binary tree of siblings under its child; an entry
    // reached twice (a cycle or a shared subtree) is damage.
    std::vector<Entry> entries(count);
    std::vector<std::vector<std::uint32_t>> children(count);
    std::vector<bool> reached(count, false);
    reached[0] = true;
    std::vector<std::uint32_t> storages{0};
    std::vector<std::uint32_t> stack;
    while (!storages.empty())
    {
        const std::uint32_t storage = storages.back();
        storages.pop_back();
        std::uint32_t current = Get32(at(storage) + 0x4C);
        stack.clear();
        while (current != kNoStream || !stack.empty())
        {
            while (current != kNoStream)
            {
                if (current >= count || reached[current])
                    return false;
                reached[current] = true;
                stack.push_back(current);
                current = Get32(at(current) + 0x44);
            }
            const std::uint32_t id = stack.back();
            stack.pop_back();
            const unsigned char* e = at(id);
            const std::uint8_t kind = e[0x42];
            // Elements of other kinds are left out, as the compound-file library leaves them.
            if (kind == KindStorage || kind == KindStream)
            {
                Entry& entry = entries[id];
                entry.kind = kind;
                entry.name = DecodeName(e);
                // A version 3 file keeps a size in 32 bits: the high half is not part of it.
                entry.size = major == 3 ? Get32(e + 0x78) : Get64(e + 0x78);
                entry.start = Get32(e + 0x74);
                children[storage].push_back(id);
                if (kind == KindStorage)
                    storages.push_back(id);
            }
            current = Get32(e + 0x48);
        }
    }
    entries[0].kind = KindRoot;
    entries[0].name = DecodeName(at(0));
    // The root entry's stream is the mini stream (its size in 64 bits only in version 4).
    entries[0].size = major == 3 ? Get32(at(0) + 0x78) : Get64(at(0) + 0x78);
    entries[0].start = Get32(at(0) + 0x74);
    m_entries = std::move(entries);
    m_children = std::move(children);
    m_major = major;
    // Damaged mini-stream tables fail only the reads of small streams, not the directory.
    if (!ReadMiniTables(header))
    {
        m_miniFat.clear();
        m_miniStream.clear();
    }
    return true;
}

bool CCompoundDirectory::ReadFile(const std::filesystem::path& host)
{
    Clear();
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_size < 0)
    {
        close(fd);
        return false;
    }
    m_fd = fd;
    return Read(
        [fd](std::uint64_t offset, void* buffer, std::size_t count)
        {
            auto* p = static_cast<unsigned char*>(buffer);
            while (count > 0)
            {
                const ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                p += n;
                offset += static_cast<std::uint64_t>(n);
                count -= static_cast<std::size_t>(n);
            }
            return true;
        },
        static_cast<std::uint64_t>(info.st_size));
}
