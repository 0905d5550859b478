// Pack file fixtures written with libgsf's compound-file writer and zlib, as a packer would
// write them, with switches for the hostile variants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exptest
{
struct PackEntryLayout
{
    PackEntryLayout() = default;
    PackEntryLayout(std::string storageName, std::wstring packedName, std::vector<unsigned char> bytes,
                    std::uint32_t destinationKind = 0, std::wstring destinationFolder = {})
        : storage(std::move(storageName)), name(std::move(packedName)), data(std::move(bytes)),
          kind(destinationKind), destination(std::move(destinationFolder))
    {
    }
    std::string storage; // sub-storage name
    std::wstring name;   // packed name
    std::vector<unsigned char> data;
    std::uint32_t kind = 0;   // destination kind (low four bits of FLAGS_USER)
    std::wstring destination; // DESTINATION (written when not empty)
    std::uint32_t time = 1284386709;
    bool compressed = false;
    std::uint32_t blockSize = 4096;           // SIZE_B of compressed data
    std::optional<std::uint32_t> sizeB;       // SIZE_B written instead of blockSize
    std::optional<std::uint32_t> lyingLength; // the first block's stored length
    size_t truncateDataTo = SIZE_MAX;         // DATA cut to this many bytes
    bool writeFlags = true;
    std::optional<std::uint32_t> sizeC; // SIZE_C written instead of the real one
};

struct PackLayout
{
    std::optional<std::uint32_t> version = 2; // no PAK_VERSION when empty
    std::vector<PackEntryLayout> entries;
    bool streamInFiles = false; // a stream element inside FILES (not a packed file)
};

// Writes the pack to a host path; false when libgsf fails.
bool WritePack(const std::string& hostPath, const PackLayout& layout);
std::vector<unsigned char> Bytes(const std::string& text);
} // namespace exptest
