#include "dgn/CDgnColorTable.h"

std::uint32_t CDgnColorTable::GetRGB(unsigned index)
{
    if (index > 255)
        return 0;
    const unsigned at = 38 + 4 * index;
    return static_cast<std::uint32_t>(GetByteAt(at)) | (static_cast<std::uint32_t>(GetByteAt(at + 1)) << 8) |
           (static_cast<std::uint32_t>(GetByteAt(at + 2)) << 16);
}

void CDgnColorTable::SetRGB(unsigned index, std::uint32_t color)
{
    if (index > 255)
        return;
    const unsigned at = 38 + 4 * index;
    SetByteAt(at, static_cast<std::uint8_t>(color & 0xFF));
    SetByteAt(at + 1, static_cast<std::uint8_t>((color >> 8) & 0xFF));
    SetByteAt(at + 2, static_cast<std::uint8_t>((color >> 16) & 0xFF));
    SetModified();
}
