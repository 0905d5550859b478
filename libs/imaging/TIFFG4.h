// CCITT Group 4 (T.6) decoding of TIFF strips by libtiff's own decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Decodes strips of one image. The strip is given to libtiff's Group 3/4 codec as the single strip
// of a small TIFF held in memory, whose directory carries the row width, rows, bit order (fill
// order 2: least significant bit first) and photometric interpretation of the strip: the
// decoder's state. Strips of the same shape reuse that TIFF, so only the strip bytes change.
class CG4Decoder
{
public:
    CG4Decoder() = default;
    CG4Decoder(const CG4Decoder&) = delete;
    CG4Decoder& operator=(const CG4Decoder&) = delete;
    ~CG4Decoder();

    // Decodes `size` bytes of Group 4 data for `rows` rows of `width` 1-bit pixels into out (rows
    // x ((width + 7) / 8) bytes). False when the data does not decode cleanly to the whole strip
    // (an error or a warning of the decoder: such a strip is damaged).
    bool Decode(const std::uint8_t* data, size_t size, std::uint32_t width, std::uint32_t rows,
                std::uint32_t fillOrder, std::uint32_t photometric, std::uint8_t* out, size_t outSize);

    struct Memory
    {
        std::vector<std::uint8_t> bytes;
        std::uint64_t position = 0;
        bool failed = false;
    };

private:
    void Reset();
    bool Setup(size_t size, std::uint32_t width, std::uint32_t rows, std::uint32_t fillOrder,
               std::uint32_t photometric);

    void* m_pTiff = nullptr; // TIFF*
    std::unique_ptr<Memory> m_pMemory;
    size_t m_nSize = 0;
    std::uint32_t m_nWidth = 0, m_nRows = 0, m_nFillOrder = 0, m_nPhotometric = 0;
};
