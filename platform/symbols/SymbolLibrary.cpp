// The library's entry point: on loading it registers one icon resource per symbol picture (ids
// 101, 102, ... in picture order), in the icon image layout of ui/IconResource.h. Its version
// resource comes from the library loader (core/Library.h).
#include "SymbolPictures.h"

#include "core/Library.h"
#include "core/Resources.h"

#include <cstring>

namespace
{
void PutDword(std::vector<BYTE>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// One icon image: the header (height counting colour image and mask), the colour rows and then
// the mask rows, both bottom-up.
std::vector<BYTE> IconImage(const orvasymbols::Picture& picture)
{
    constexpr size_t kHeader = 40, kColour = 32 * 32 * 4, kMaskRow = 4;
    std::vector<BYTE> out(kHeader + kColour + kMaskRow * 32, 0);
    PutDword(out, 0, kHeader);
    PutDword(out, 4, 32);
    PutDword(out, 8, 64);
    out[12] = 1;  // planes
    out[14] = 32; // bits per pixel
    PutDword(out, 20, static_cast<uint32_t>(kColour + kMaskRow * 32));
    for (size_t row = 0; row < 32; ++row)
    {
        const size_t y = 31 - row; // bottom-up
        for (size_t x = 0; x < 32; ++x)
        {
            const uint32_t px = picture[y * 32 + x];
            const bool clear = px == orvasymbols::kClear;
            PutDword(out, kHeader + (row * 32 + x) * 4, clear ? 0 : px);
            if (clear)
                out[kHeader + kColour + row * kMaskRow + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
    }
    return out;
}
} // namespace

extern "C" __attribute__((visibility("default"))) BOOL DllMain(HMODULE module, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    UINT id = 101;
    for (const orvasymbols::Picture& picture : orvasymbols::DrawSymbolPictures())
    {
        const std::vector<BYTE> image = IconImage(picture);
        AfxRegisterResource(module, RT_ICON, id++, image.data(), image.size());
    }
    return TRUE;
}
