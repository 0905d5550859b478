// The directory of a compound file, read on its own from the file's header, its sector
// allocation table and the directory's sector chain. It gives every element's name, kind and
// stream size in full: a file of 4096-byte sectors (major version 4) keeps a stream's size in 64
// bits, while a file of 512-byte sectors (major version 3) keeps it in the low 32 bits and its high
// 32 bits mean nothing. The compound-file library in use keeps only the low 32 bits, so a stream
// of 4 GiB or more would look short there; this reader tells the true size.
//
// It also reads the streams themselves (through the allocation table and, for small streams, the
// mini stream) with 64-bit file offsets, for files past 4 GiB where that library fails.
//
// The reader trusts nothing in the file: every sector number is checked against the file's
// length, every chain walk is bounded (a cycle ends it with a failure, never a loop), the number
// of entries is limited, and a sibling tree that reaches an entry twice is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class CCompoundDirectory
{
public:
    enum Kind : std::uint8_t
    {
        KindEmpty = 0,
        KindStorage = 1,
        KindStream = 2,
        KindRoot = 5
    };
    struct Entry
    {
        std::wstring name;
        std::uint8_t kind = KindEmpty;
        std::uint64_t size = 0;
        std::uint32_t start = 0; // its first sector (or mini sector)
    };
    // Where a reader of a stream stands in its sector chain, so that reading on costs one step.
    struct Cursor
    {
        std::uint64_t index = ~0ull;
        std::uint32_t sector = 0;
    };

    // Reads count bytes at offset into buffer; false when the file cannot give all of them.
    using ReadAt = std::function<bool(std::uint64_t offset, void* buffer, std::size_t count)>;

    // The most directory entries read (128 bytes each in the file, 32 MB in all): a larger
    // directory is refused.
    static const std::uint32_t kMaxEntries = 1u << 18;

    CCompoundDirectory() = default;
    CCompoundDirectory(const CCompoundDirectory&) = delete;
    CCompoundDirectory& operator=(const CCompoundDirectory&) = delete;
    ~CCompoundDirectory();

    // Reads the directory of a file of the given length; false when the file is no compound file
    // or its header, allocation table or directory is damaged (the directory is then empty). The
    // reader is kept for the streams' bytes.
    bool Read(ReadAt read, std::uint64_t fileLength);
    // The same on a file on disk, which stays open for the streams' bytes.
    bool ReadFile(const std::filesystem::path& host);

    // Reads count bytes of a stream entry at offset (within its size); false when the file cannot
    // give them (a chain that is broken, too short or leaves the file).
    bool ReadStream(std::uint32_t id, std::uint64_t offset, void* buffer, std::size_t count,
                    Cursor& cursor) const;

    const std::vector<Entry>& Entries() const { return m_entries; }
    // The entries of a storage (0 is the root), in the order of its sibling tree; empty for a
    // stream or an id out of range.
    const std::vector<std::uint32_t>& Children(std::uint32_t id) const;
    int MajorVersion() const { return m_major; }
    std::uint32_t SectorSize() const { return m_sectorSize; }

private:
    void Clear();
    bool NextSector(std::uint32_t sector, std::uint32_t& next) const;
    bool ReadDirectory(std::uint64_t fileLength);
    bool ReadMiniTables(const unsigned char* header);
    ReadAt m_read;
    int m_fd = -1;
    std::uint32_t m_sectorCount = 0;
    std::uint32_t m_cutoff = 4096;
    std::vector<std::uint32_t> m_fat;        // the allocation table's sectors
    mutable std::uint32_t m_fatCached = ~0u; // the allocation-table sector in m_fatEntries
    mutable std::vector<unsigned char> m_fatEntries;
    std::vector<std::uint32_t> m_miniFat;    // the mini sectors' chain links
    std::vector<std::uint32_t> m_miniStream; // the sectors of the mini stream, in order
    std::vector<Entry> m_entries;
    std::vector<std::vector<std::uint32_t>> m_children;
    int m_major = 0;
    std::uint32_t m_sectorSize = 0;
};
