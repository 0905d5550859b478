// CCITT Group 4 (T.6) decoding of one TIFF strip by libtiff's own decoder.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `size` bytes of Group 4 data for `rows` rows of `width` 1-bit pixels into out (rows x
// ((width + 7) / 8) bytes). The bit order follows fillOrder (2: least significant bit first) and
// the photometric interpretation decides which bit value is white, as libtiff reads such strips.
// False when the data does not decode to the whole strip.
bool DecodeG4Strip(const std::uint8_t* data, size_t size, std::uint32_t width, std::uint32_t rows,
                   std::uint32_t fillOrder, std::uint32_t photometric, std::uint8_t* out, size_t outSize);
