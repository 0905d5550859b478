// The pictures of the built-in point symbols: 32 x 32 pixels drawn by code, each pixel a colour
// 0x00RRGGBB or kClear where the map shows through.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orvasymbols
{
constexpr uint32_t kClear = 0xFFFFFFFFu;
using Picture = std::array<uint32_t, 32 * 32>; // row by row, top row first

// Every built-in symbol, in resource id order (the first is id 101).
std::vector<Picture> DrawSymbolPictures();
} // namespace orvasymbols
