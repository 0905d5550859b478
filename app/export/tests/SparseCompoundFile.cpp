/*
 * Turns a tree of storages and streams into a compound file whose big streams can stay holes that
 * the host file system need not store. The tree is flattened into a list whose indexes are the
 * directory ids, and small streams are packed together. Sectors are then handed out in a fixed
 * order: directory, mini table, mini stream, regular streams, allocation table, DIFAT and, last,
 * the holes. The tables are built in memory once the places are known and are then written at
 * their offsets. Sizes must therefore be settled before placement, and placement before the tables
 * are filled.
 */
#include "SparseCompoundFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace exptest
{
namespace
{
// A stream of 4095 bytes goes to the mini stream, one of 4096 gets sectors of its own. The header
// stores the same number, so that a reader draws the line at the same place.
const std::uint32_t kCutoff = 4096; // smaller streams live in the mini stream
const std::uint32_t kMini = 64;
// These stand in the tables where a next sector number would be: unused, end of a chain, a sector
// of the allocation table, a sector of the DIFAT. In the directory kFree also means that there is
// no sibling or child.
const std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

void Put16(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
// The lowest byte goes first whatever the host's byte order: 0x12345678 is stored as 78 56 34 12.
void Put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The directory's order of siblings: shorter names first, then by upper-case characters.
bool Before(const SparseNode* a, const SparseNode* b)
{
    if (a->name.size() != b->name.size())
        return a->name.size() < b->name.size();
    std::string x = a->name, y = b->name;
    std::transform(x.begin(), x.end(), x.begin(), ::toupper);
    std::transform(y.begin(), y.end(), y.begin(), ::toupper);
    return x < y;
}

// The start counts mini sectors for kind 0 and full sectors for kinds 1 and 2. An empty stream
// keeps kind 0 and the start kEnd.
struct Entry
{
    const SparseNode* node = nullptr;
    std::uint32_t left = kFree, right = kFree, child = kFree;
    std::uint32_t start = kEnd;
    std::uint64_t size = 0;
    int kind = 0; // 0 mini, 1 regular bytes, 2 hole
};

// Adds the node, then its subtree depth first, and returns the node's index. The root is thus
// entry 0, which the loops starting at 1 pass over.
std::uint32_t Flatten(const SparseNode& node, std::vector<Entry>& entries)
{
    const std::uint32_t id = static_cast<std::uint32_t>(entries.size());
    entries.push_back(Entry{&node});
    if (node.storage)
    {
        std::vector<const SparseNode*> kids;
        for (const SparseNode& k : node.children)
            kids.push_back(&k);
        std::sort(kids.begin(), kids.end(), Before);
        // A chain to the right: each child's right sibling is the next one.
        std::uint32_t previous = kFree;
        for (const SparseNode* k : kids)
        {
            // The recursion can grow the vector and move its elements, so entries are reached by
            // index; a reference held across this call could dangle.
            const std::uint32_t kid = Flatten(*k, entries);
            if (previous == kFree)
                entries[id].child = kid;
            else
                entries[previous].right = kid;
            previous = kid;
        }
    }
    return id;
}

bool WriteAt(int fd, std::uint64_t offset, const void* data, size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // pwrite may take fewer bytes than asked, so the rest is written from where it stopped. A size
    // of 0 succeeds without a call, which lets the caller pass empty tables.
    while (size > 0)
    {
        const ssize_t n = pwrite(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0)
            return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Rounds up to whole units: 4097 bytes in units of 4096 give 2, and 0 bytes give 0.
std::uint64_t Sectors(std::uint64_t bytes, std::uint64_t unit)
{
    return (bytes + unit - 1) / unit;
}
} // namespace

bool WriteSparseCompoundFile(const std::string& hostPath, const SparseNode& root,
                             const SparseOptions& options)
{
    const std::uint32_t kSector = options.version3 ? 512 : 4096;
    std::vector<Entry> entries;
    Flatten(root, entries);
    // Small streams go to the mini stream, larger ones to sectors of their own.
    std::vector<unsigned char> miniStream;
    std::vector<std::uint32_t> miniFat;
    for (size_t i = 1; i < entries.size(); ++i)
    {
        Entry& e = entries[i];
        if (e.node->storage)
        {
            e.start = 0;
            continue;
        }
        e.size = e.node->Size();
        if (e.node->holeSize)
            e.kind = 2;
        else if (e.size >= kCutoff)
            e.kind = 1;
        else if (e.size > 0)
        {
            e.start = static_cast<std::uint32_t>(miniFat.size());
            // With 5 mini sectors already taken, a stream of 130 bytes needs 3 more: it starts at
            // 5 and adds the links 6, 7 and kEnd.
            const std::uint64_t n = Sectors(e.size, kMini);
            for (std::uint64_t k = 0; k < n; ++k)
                miniFat.push_back(k + 1 < n ? e.start + static_cast<std::uint32_t>(k) + 1 : kEnd);
            miniStream.insert(miniStream.end(), e.node->bytes.begin(), e.node->bytes.end());
            // Zeros fill the last mini sector, so that a mini sector's number times 64 remains its
            // byte offset for the next stream too.
            miniStream.resize(miniFat.size() * kMini, 0);
        }
    }
    const std::uint64_t dirSectors = Sectors(entries.size() * 128, kSector);
    const std::uint64_t miniFatSectors = Sectors(miniFat.size() * 4, kSector);
    const std::uint64_t miniStreamSectors = Sectors(miniStream.size(), kSector);
    std::uint64_t next = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> chains; // first sector, count
    // Hands out consecutive sectors and notes them as a chain. A count of 0 takes nothing and
    // returns a number that the next caller will get as well, so the count is tested before such a
    // start is stored.
    auto allocate = [&](std::uint64_t count)
    {
        const std::uint64_t first = next;
        if (count)
            chains.emplace_back(first, count);
        next += count;
        return first;
    };
    const std::uint64_t dirStart = allocate(dirSectors);
    const std::uint64_t miniFatStart = allocate(miniFatSectors);
    const std::uint64_t miniStreamStart = allocate(miniStreamSectors);
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].kind == 1)
            entries[i].start = static_cast<std::uint32_t>(allocate(Sectors(entries[i].size, kSector)));
    std::uint64_t holeSectors = 0;
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].kind == 2)
            holeSectors += Sectors(entries[i].size, kSector);
    // The allocation table covers every sector, its own and the DIFAT's among them.
    std::uint64_t fatSectors = 1, difatSectors = 0;
    // The table must also cover itself, so both counts are repeated until they agree; they can
    // only grow from pass to pass. In version 4, with 3 sectors before the table and 1,048,579 of
    // holes, they go from 1 and 0 to 1025 and 1, then to 1026 and 1, where they stay.
    for (;;)
    {
        const std::uint64_t total = next + fatSectors + difatSectors + holeSectors;
        const std::uint64_t f = Sectors(total, kSector / 4);
        const std::uint64_t d = f > 109 ? Sectors(f - 109, kSector / 4 - 1) : 0;
        if (f == fatSectors && d == difatSectors)
            break;
        fatSectors = f;
        difatSectors = d;
    }
    const std::uint64_t fatStart = next;
    next += fatSectors;
    const std::uint64_t difatStart = next;
    next += difatSectors;
    // These calls add chains, so they must come before the loop that copies the chains into the
    // table.
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].kind == 2)
            entries[i].start = static_cast<std::uint32_t>(allocate(Sectors(entries[i].size, kSector)));
    const std::uint64_t totalSectors = next;

    std::vector<std::uint32_t> fat(fatSectors * (kSector / 4), kFree);
    for (const auto& [first, count] : chains)
        for (std::uint64_t k = 0; k < count; ++k)
            fat[first + k] = k + 1 < count ? static_cast<std::uint32_t>(first + k + 1) : kEnd;
    // The sectors of the two tables were taken without allocate and have no chain; they are marked
    // by their type instead.
    for (std::uint64_t k = 0; k < fatSectors; ++k)
        fat[fatStart + k] = kFatSect;
    for (std::uint64_t k = 0; k < difatSectors; ++k)
        fat[difatStart + k] = kDifSect;

    std::vector<unsigned char> header(kSector, 0);
    const std::uint32_t shift = options.version3 ? 9 : 12;
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    Put16(&header[0x18], 0x3E);
    Put16(&header[0x1A], options.version3 ? 3 : 4);
    Put16(&header[0x1C], 0xFFFE);
    Put16(&header[0x1E], shift);
    Put16(&header[0x20], 6);
    Put32(&header[0x28], options.version3 ? 0 : static_cast<std::uint32_t>(dirSectors));
    Put32(&header[0x2C], static_cast<std::uint32_t>(fatSectors));
    Put32(&header[0x30], static_cast<std::uint32_t>(dirStart));
    Put32(&header[0x38], kCutoff);
    Put32(&header[0x3C], miniFatSectors ? static_cast<std::uint32_t>(miniFatStart) : kEnd);
    Put32(&header[0x40], static_cast<std::uint32_t>(miniFatSectors));
    Put32(&header[0x44], difatSectors ? static_cast<std::uint32_t>(difatStart) : kEnd);
    Put32(&header[0x48], static_cast<std::uint32_t>(difatSectors));
    // The header has room for 109 table sector numbers, and further ones go to the DIFAT. In
    // version 4 that room covers 109 * 1024 = 111,616 sectors, or 436 MiB.
    for (std::uint64_t k = 0; k < 109; ++k)
        Put32(&header[0x4C + 4 * k], k < fatSectors ? static_cast<std::uint32_t>(fatStart + k) : kFree);
    std::vector<unsigned char> difat(difatSectors * kSector, 0);
    for (std::uint64_t d = 0; d < difatSectors; ++d)
    {
        for (std::uint64_t k = 0; k < kSector / 4 - 1; ++k)
        {
            // The last slot of a DIFAT sector links to the next one, which leaves 1023 numbers in
            // version 4. The second DIFAT sector thus begins with table sector 109 + 1023 = 1132.
            const std::uint64_t f = 109 + d * (kSector / 4 - 1) + k;
            Put32(&difat[d * kSector + 4 * k], f < fatSectors ? static_cast<std::uint32_t>(fatStart + f) : kFree);
        }
        Put32(&difat[d * kSector + kSector - 4],
              d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : kEnd);
    }

    std::vector<unsigned char> dir(dirSectors * kSector, 0);
    for (size_t i = 0; i < dir.size() / 128; ++i)
    {
        unsigned char* p = &dir[i * 128];
        // Unused slots at the end of the directory need these as well, since a link of 0 would
        // name the root.
        Put32(p + 0x44, kFree);
        Put32(p + 0x48, kFree);
        Put32(p + 0x4C, kFree);
        if (i >= entries.size())
            continue;
        const Entry& e = entries[i];
        const std::string name = i == 0 ? std::string("Root Entry") : e.node->name;
        for (size_t c = 0; c < name.size() && c < 31; ++c)
            Put16(p + 2 * c, static_cast<unsigned char>(name[c]));
        // The length is in bytes and includes the terminating zero: "Root Entry" gives 2 * (10 +
        // 1) = 22.
        Put16(p + 0x40, static_cast<std::uint32_t>(2 * (std::min<size_t>(name.size(), 31) + 1)));
        p[0x42] = i == 0 ? 5 : (e.node->storage ? 1 : 2);
        p[0x43] = 1;
        Put32(p + 0x44, e.left);
        Put32(p + 0x48, e.right);
        Put32(p + 0x4C, e.child);
        if (i == 0)
        {
            Put32(p + 0x74, miniStreamSectors ? static_cast<std::uint32_t>(miniStreamStart) : kEnd);
            Put64(p + 0x78, miniStream.size());
        }
        else
        {
            Put32(p + 0x74, e.start);
            // The high half is combined by OR: a size of 100 with sizeHigh 1 is stored as
            // 4,294,967,396, while the data written stays 100 bytes.
            Put64(p + 0x78, e.size | (static_cast<std::uint64_t>(e.node->sizeHigh) << 32));
        }
    }
    // Four bytes of 0xFF read as kFree, so the slots past the last mini sector count as unused.
    std::vector<unsigned char> miniFatBytes(miniFatSectors * kSector, 0xFF);
    for (size_t k = 0; k < miniFat.size(); ++k)
        Put32(&miniFatBytes[4 * k], miniFat[k]);
    std::vector<unsigned char> fatBytes(fat.size() * 4);
    for (size_t k = 0; k < fat.size(); ++k)
        Put32(&fatBytes[4 * k], fat[k]);

    const int fd = open(hostPath.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0)
        return false;
    // The header fills one whole sector before sector 0, so in version 4 sector 0 begins at byte
    // 4096.
    auto at = [&](std::uint64_t sector) { return (sector + 1) * static_cast<std::uint64_t>(kSector); };
    // Setting the length first makes everything that is not written afterwards read as zeros,
    // including the holes and the unused end of a stream's last sector.
    bool ok = ftruncate(fd, static_cast<off_t>(std::max(at(totalSectors), options.padTo))) == 0 &&
              WriteAt(fd, 0, header.data(), header.size()) &&
              WriteAt(fd, at(dirStart), dir.data(), dir.size()) &&
              WriteAt(fd, at(miniFatStart), miniFatBytes.data(), miniFatBytes.size()) &&
              WriteAt(fd, at(miniStreamStart), miniStream.data(), miniStream.size()) &&
              WriteAt(fd, at(fatStart), fatBytes.data(), fatBytes.size()) &&
              WriteAt(fd, at(difatStart), difat.data(), difat.size());
    for (size_t i = 1; ok && i < entries.size(); ++i)
    {
        const Entry& e = entries[i];
        if (e.kind == 1)
            ok = WriteAt(fd, at(e.start), e.node->bytes.data(), e.node->bytes.size());
        else if (e.kind == 2 && e.node->fillHole)
        {
            // The pattern follows the offset in the stream, not in the chunk: byte 0 is 0 and byte
            // 4096 is (28672 + 1) & 255 = 1. The last chunk may be written in part.
            std::vector<unsigned char> chunk(1u << 20);
            for (std::uint64_t offset = 0; ok && offset < e.size; offset += chunk.size())
            {
                const size_t n = static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), e.size - offset));
                for (size_t k = 0; k < n; ++k)
                    chunk[k] = static_cast<unsigned char>(((offset + k) * 7 + (offset + k) / 4096) & 0xFF);
                ok = WriteAt(fd, at(e.start) + offset, chunk.data(), n);
            }
        }
        // Marks come after the fill, which would otherwise overwrite them. Their offsets count
        // from the start of the stream.
        if (ok && e.kind == 2)
            for (const auto& [offset, bytes] : e.node->marks)
                ok = ok && WriteAt(fd, at(e.start) + offset, bytes.data(), bytes.size());
    }
    // close stands first in the condition, so the descriptor is released even after a failed
    // write.
    ok = close(fd) == 0 && ok;
    return ok;
}
} // namespace exptest
