// libtiff's Group 3/4 codec reached through its own codec interface on a TIFF held in memory; its
// messages go to handlers of this decoder, never to the process-wide ones.
#include "TIFFG4.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>

namespace
{
using Memory = CG4Decoder::Memory;

// Returns fewer bytes than asked near the end and 0 from the end on. The position is tested first
// because SeekProc lets it go past the end, where the subtraction below would wrap.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size)
{
    auto* f = static_cast<Memory*>(h);
    const size_t total = f->bytes.size();
    if (size <= 0 || f->position >= total)
        return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), total - static_cast<size_t>(f->position));
    std::memcpy(buffer, f->bytes.data() + f->position, n);
    f->position += n;
    return static_cast<tmsize_t>(n);
}

// Nothing is written: the TIFF is opened for reading.
tmsize_t WriteProc(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<Memory*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = f->position;
    else if (whence == SEEK_END)
        base = f->bytes.size();
    f->position = base + offset;
    return f->position;
}

// TIFFClose calls this, but the memory belongs to the decoder, and Reset frees it afterwards.
int CloseProc(thandle_t)
{
    return 0;
}

toff_t SizeProc(thandle_t h)
{
    return static_cast<Memory*>(h)->bytes.size();
}

// Declines mapping, so libtiff fetches the strip through ReadProc.
int MapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void UnmapProc(thandle_t, void*, toff_t)
{
}

// The decoder reports bad codes as errors and bad run lengths or a premature end as warnings,
// patching the rows up; either way the strip is damaged.
int FailProc(TIFF*, void* user, const char*, const char*, va_list)
{
    // The flag is the decoder's way of learning about damage, because libtiff can deliver a full
    // strip after patching bad rows. The non-zero result tells libtiff that the message is dealt
    // with, which keeps it from the global handlers.
    static_cast<Memory*>(user)->failed = true;
    return 1;
}

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Lowest byte first whatever the host's byte order, to match the "II" header: 0x12345678 becomes
// 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Little-endian header, one directory of ten entries, then the strip.
constexpr std::uint32_t kDataOffset = 8 + 2 + 10 * 12 + 4;
} // namespace

CG4Decoder::~CG4Decoder()
{
    Reset();
}

// The TIFF is closed before its memory goes, since libtiff may still call the procedures above
// with that memory as their handle.
void CG4Decoder::Reset()
{
    if (m_pTiff)
        TIFFClose(static_cast<TIFF*>(m_pTiff));
    m_pTiff = nullptr;
    m_pMemory.reset();
}

// Builds a one-strip TIFF in memory around a zeroed strip and opens it. Decode later copies the
// real data into that strip, so the open TIFF can serve further strips of the same shape.
bool CG4Decoder::Setup(size_t size, std::uint32_t width, std::uint32_t rows, std::uint32_t fillOrder,
                       std::uint32_t photometric)
{
    Reset();
    m_pMemory = std::make_unique<Memory>();
    struct Tag
    {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // Entries stand in ascending order of tag, as TIFF requires. Type 3 is a 16-bit value and type
    // 4 a 32-bit one. RowsPerStrip equals the image length, so strip 0 is the whole image, and its
    // data starts at 8 + 2 + 120 + 4 = 134.
    const Tag tags[10] = {{256, 4, width},
                          {257, 4, rows},
                          {258, 3, 1},
                          {259, 3, 4}, // CCITT Group 4
                          {262, 3, photometric},
                          {266, 3, fillOrder},
                          {273, 4, kDataOffset},
                          {277, 3, 1},
                          {278, 4, rows},
                          {279, 4, static_cast<std::uint32_t>(size)}};
    std::vector<std::uint8_t>& file = m_pMemory->bytes;
    file.assign(kDataOffset + size, 0);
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
        // A 16-bit value fills the first two of the field's four bytes; the other two are already
        // zero.
        if (tags[i].type == 3)
            Put16(e + 8, static_cast<std::uint16_t>(tags[i].value));
        else
            Put32(e + 8, tags[i].value);
    }
    // Offset 130, just behind the ten entries: a zero here says that no further directory follows.
    Put32(p + 10 + 120, 0);
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    // Errors and warnings share one handler, so a mere warning while opening also makes the set-up
    // fail.
    TIFFOpenOptionsSetErrorHandlerExtR(options, FailProc, m_pMemory.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, FailProc, m_pMemory.get());
    // The "m" in the mode turns off memory mapping. Opening reads the directory at once, so the
    // header has to be complete by now.
    m_pTiff = TIFFClientOpenExt("strip", "rm", m_pMemory.get(), ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!m_pTiff || m_pMemory->failed)
    {
        Reset();
        return false;
    }
    m_nSize = size;
    m_nWidth = width;
    m_nRows = rows;
    m_nFillOrder = fillOrder;
    m_nPhotometric = photometric;
    return true;
}

// Decodes one Group 4 strip into rows padded to whole bytes. The open TIFF is kept between calls
// and rebuilt when the size or a parameter changes. After false, out may hold part of the image.
bool CG4Decoder::Decode(const std::uint8_t* data, size_t size, std::uint32_t width, std::uint32_t rows,
                        std::uint32_t fillOrder, std::uint32_t photometric, std::uint8_t* out, size_t outSize)
{
    // A width of 1001 pixels takes (1001 + 7) / 8 = 126 bytes per row. The size limit keeps the
    // strip length within its 32-bit tag.
    const std::uint64_t need = static_cast<std::uint64_t>((width + 7) / 8) * rows;
    if (!data || size == 0 || width == 0 || rows == 0 || need > outSize || size > 0xFFFFFFF0u)
        return false;
    // Brought to the two valid values before the comparison, so that 0 and 1 as fill order share
    // one set-up.
    fillOrder = fillOrder == 2 ? 2u : 1u;
    photometric = photometric == 1 ? 1u : 0u;
    if (!m_pTiff || size != m_nSize || width != m_nWidth || rows != m_nRows || fillOrder != m_nFillOrder ||
        photometric != m_nPhotometric)
        if (!Setup(size, width, rows, fillOrder, photometric))
            return false;
    std::memcpy(m_pMemory->bytes.data() + kDataOffset, data, size);
    // Cleared for each strip, so that the result speaks of this strip alone.
    m_pMemory->failed = false;
    const tmsize_t got = TIFFReadEncodedStrip(static_cast<TIFF*>(m_pTiff), 0, out, static_cast<tmsize_t>(need));
    const bool ok = got == static_cast<tmsize_t>(need) && !m_pMemory->failed;
    if (!ok)
        Reset(); // a damaged strip leaves no decoder state behind for the next
    return ok;
}
