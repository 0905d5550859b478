// libtiff's Group 3/4 codec is reached through its own codec interface: the strip is given to it
// as the single strip of a small TIFF held in memory, whose directory carries the row width,
// rows, bit order and photometric interpretation of the strip (the decoder's state). Its messages
// go to a handler of this decode, never to the process-wide ones; an error or a warning of the
// decoder fails the strip.
#include "TIFFG4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
struct MemoryFile
{
    const std::vector<std::uint8_t>* bytes;
    toff_t position;
    bool failed;
};

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size)
{
    auto* f = static_cast<MemoryFile*>(h);
    const size_t total = f->bytes->size();
    if (size <= 0 || f->position >= total)
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), total - static_cast<size_t>(f->position));
    std::memcpy(buffer, f->bytes->data() + f->position, n);
    f->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->bytes->size();
    f->position = base + offset;
    return f->position;
}

int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<MemoryFile*>(h)->bytes->size();
}

int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t)
{
}

int ErrorProc(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<MemoryFile*>(user)->failed = true;
    return 1;
}

// The decoder warns of bad run lengths and premature ends and patches the rows up; such a strip
// is damaged, and its rows are refused rather than shown made up.
int WarningProc(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<MemoryFile*>(user)->failed = true;
    return 1;
}

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
} // namespace

bool DecodeG4Strip(const std::uint8_t* data, size_t size, std::uint32_t width, std::uint32_t rows,
                   std::uint32_t fillOrder, std::uint32_t photometric, std::uint8_t* out, size_t outSize)
{
    const std::uint64_t need = static_cast<std::uint64_t>((width + 7) / 8) * rows;
    if (!data || size == 0 || width == 0 || rows == 0 || need > outSize || size > 0xFFFFFFF0u)
        return false;
    // Little-endian header, one directory of ten entries, then the strip.
    struct Tag
    {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    const std::uint32_t dataOffset = 8 + 2 + 10 * 12 + 4;
    const Tag tags[10] = {{256, 4, width},
                          {257, 4, rows},
                          {258, 3, 1},
                          {259, 3, 4}, // CCITT Group 4
                          {262, 3, photometric == 1 ? 1u : 0u},
                          {266, 3, fillOrder == 2 ? 2u : 1u},
                          {273, 4, dataOffset},
                          {277, 3, 1},
                          {278, 4, rows},
                          {279, 4, static_cast<std::uint32_t>(size)}};
    std::vector<std::uint8_t> file(dataOffset + size);
    std::uint8_t* p = file.data();
    p[0] = 'I', p[1] = 'I';
    Put16(p + 2, 42);
    Put32(p + 4, 8);
    Put16(p + 8, 10);
    for (int i = 0; i < 10; ++i)
    {
        std::uint8_t* e = p + 10 + 12 * i;
        Put16(e, tags[i].tag);
        Put16(e + 2, tags[i].type);
        Put32(e + 4, 1);
        if (tags[i].type == 3)
            Put16(e + 8, static_cast<std::uint16_t>(tags[i].value));
        else
            Put32(e + 8, tags[i].value);
    }
    Put32(p + 10 + 120, 0);
    std::memcpy(p + dataOffset, data, size);

    MemoryFile memory{&file, 0, false};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, ErrorProc, &memory);
    TIFFOpenOptionsSetWarningHandlerExtR(options, WarningProc, &memory);
    TIFF* tif = TIFFClientOpenExt("strip", "rm", &memory, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;
    const tmsize_t got = TIFFReadEncodedStrip(tif, 0, out, static_cast<tmsize_t>(need));
    TIFFClose(tif);
    return got == static_cast<tmsize_t>(need) && !memory.failed;
}
