// A compound file written by hand in the 4096-byte-sector form (version 4; or, asked for, the
// 512-byte-sector form of version 3), so that a stream of gigabytes can be a hole of the host
// file: only the header, the allocation tables, the directory and the small streams take room on
// disk, and chosen bytes of a large stream ("marks") are written into the hole. Used to build
// packs with entries past 2 GiB without writing gigabytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace exptest
{
struct SparseNode
{
    std::string name;
    bool storage = false;
    std::vector<unsigned char> bytes;                                       // a stream's content
    std::uint64_t holeSize = 0;                                             // or: a stream of zeros
    std::vector<std::pair<std::uint64_t, std::vector<unsigned char>>> marks; // bytes inside the hole
    bool fillHole = false; // the hole written after all, with bytes (offset * 7 + offset / 4096) & 255
    std::uint32_t sizeHigh = 0; // written over the high half of the stored 64-bit size
    std::vector<SparseNode> children;

    static SparseNode Storage(std::string n, std::vector<SparseNode> kids = {})
    {
        SparseNode s;
        s.name = std::move(n);
        s.storage = true;
        s.children = std::move(kids);
        return s;
    }
    static SparseNode Stream(std::string n, std::vector<unsigned char> content)
    {
        SparseNode s;
        s.name = std::move(n);
        s.bytes = std::move(content);
        return s;
    }
    static SparseNode U32(std::string n, std::uint32_t v)
    {
        return Stream(std::move(n), {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                     static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)});
    }
    std::uint64_t Size() const { return holeSize ? holeSize : bytes.size(); }
};

struct SparseOptions
{
    bool version3 = false;   // 512-byte sectors, sizes in 32 bits
    std::uint64_t padTo = 0; // the host file grown to at least this length (a hole after the sectors)
};

// Writes the root's children as a compound file; false on a write error.
bool WriteSparseCompoundFile(const std::string& hostPath, const SparseNode& root,
                             const SparseOptions& options = {});
} // namespace exptest
