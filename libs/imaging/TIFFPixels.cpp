// TIFFImage: rows from strips and tiles through the line cache.
#include "TIFFG4.h"
#include "imaging/TIFFImage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// No band of the line cache is allowed to grow past this: a file that would need more is refused
// on read instead of exhausting memory.
constexpr std::uint64_t kMaxBandBytes = 512ull << 20;
} // namespace

// ---- ImageCache -------------------------------------------------------------------------------

bool ImageCache::Allocate(std::uint64_t size)
{
    // The old buffer is released before the new one is requested, so the two never exist together;
    // a refused or failed allocation leaves the cache without a buffer, and IsInCache then answers
    // false for every row.
    m_pBuffer.reset();
    m_nAllocatedSize = 0;
    if (size == 0 || size > kMaxBandBytes)
        return false;
    m_pBuffer.reset(new (std::nothrow) std::uint8_t[static_cast<size_t>(size)]);
    if (!m_pBuffer)
        return false;
    m_nAllocatedSize = size;
    return true;
}

// Describes a new band and makes room for it. A buffer that is already large enough is kept with
// its old bytes, so the caller has to fill or clear all of GetUsedSize() afterwards.
bool ImageCache::SetMetrics(std::uint32_t firstLine, std::uint32_t lineCount, std::uint64_t lineSize)
{
    m_nFirstLine = firstLine;
    m_nLineCount = lineCount;
    m_nLineSize = lineSize;
    // The last line is inclusive: a band of 4 lines starting at 10 ends at 13. An empty band gets
    // its first line here, and IsInCache rejects it by its line count instead.
    m_nLastLine = lineCount ? firstLine + lineCount - 1 : firstLine;
    m_nUsedSize = lineSize * lineCount;
    // The tile flags belong to the previous band. The tile reader sizes them again after this
    // call, while strip bands leave them empty.
    m_TilesLoaded.clear();
    if (!m_pBuffer || m_nUsedSize > m_nAllocatedSize)
        if (!Allocate(m_nUsedSize))
        {
            m_nLineCount = 0;
            m_nUsedSize = 0;
            return false;
        }
    return true;
}

bool ImageCache::Load(const void* source, std::uint32_t firstLine, std::uint32_t lineCount, std::uint64_t lineSize)
{
    if (!source || !SetMetrics(firstLine, lineCount, lineSize))
        return false;
    std::memcpy(m_pBuffer.get(), source, static_cast<size_t>(m_nUsedSize));
    return true;
}

// Unlike SetMetrics, this gives the memory back. LoadCache uses it after a failed decode, because
// the rows would otherwise still count as held.
bool ImageCache::Flush()
{
    m_nLineSize = m_nLineCount = m_nFirstLine = m_nLastLine = 0;
    m_nUsedSize = m_nAllocatedSize = 0;
    m_pBuffer.reset();
    m_TilesLoaded.clear();
    return true;
}

// ---- TIFFImage pixel access -------------------------------------------------------------------

bool TIFFImage::SetCacheSize(std::uint32_t bytes)
{
    // The size is used when LoadCache next sizes a band of a single uncompressed strip; the band
    // already held is not touched.
    if (bytes < 16)
        return false;
    m_nCacheSize = bytes;
    return true;
}

namespace
{
// RowsPerStrip as it applies: a value beyond the image length (2^32 - 1 is common) means that the
// whole image is one strip.
std::uint32_t EffectiveRowsPerStrip(std::uint32_t rowsPerStrip, std::uint32_t length)
{
    // A value of 0 passes through unchanged, so callers test the result before dividing by it.
    return rowsPerStrip > length ? length : rowsPerStrip;
}
} // namespace

// Sets m_nCurrentStrip and m_nPosition, which LoadCache and the decoders then rely on, so it has
// to run before them for each new band.
bool TIFFImage::SeekToPosition(std::uint32_t row)
{
    const std::uint32_t rps = EffectiveRowsPerStrip(m_nRowsPerStrip, m_nImageLength);
    if (rps == 0)
        return false;
    const std::uint32_t strip = row / rps;
    m_nCurrentStrip = strip;
    // The strip must exist: a short StripOffsets array fails the read instead of being overrun.
    if (strip >= m_StripOffsets.size())
        return false;
    std::uint64_t position = m_StripOffsets[strip];
    // An uncompressed chunky image in one strip can be entered at any row: with 5-byte lines, row
    // 2 starts 10 bytes into the strip. In the other cases the position stays at the strip's
    // start, where the band or the compressed data begins.
    if (m_nCompression == 1 && rps == m_nImageLength && m_nPlanarConfig == 1)
        position += static_cast<std::uint64_t>(row - strip * rps) * m_nLineSize;
    m_nPosition = position;
    return true;
}

// Planar strips are taken as stored plane after plane. With 6 offsets and 3 samples each plane has
// 2 strips, so at 4 rows per strip row 5 of plane 2 lies in strip 2 * 2 + 1 = 5, one row in. A row
// counts as one byte per column, which matches the 8-bit samples LoadPlanar insists on.
std::uint64_t TIFFImage::SeekToPlanarPosition(std::uint32_t row, std::uint32_t plane)
{
    if (m_nSamplesPerPixel == 0)
        return 0;
    const std::uint32_t rps = EffectiveRowsPerStrip(m_nRowsPerStrip, m_nImageLength);
    const size_t stripsPerPlane = m_StripOffsets.size() / m_nSamplesPerPixel;
    if (rps == 0 || stripsPerPlane == 0)
        return 0;
    const std::uint32_t stripInPlane = row / rps;
    // The clamp keeps the index inside the array when the offsets do not divide evenly among the
    // planes or are too few.
    const size_t index = std::min(plane * stripsPerPlane + stripInPlane, m_StripOffsets.size() - 1);
    return m_StripOffsets[index] + static_cast<std::uint64_t>(row - stripInPlane * rps) * m_nImageWidth;
}

bool TIFFImage::LoadChunky(std::uint32_t first, std::uint32_t count)
{
    if (!m_Cache.SetMetrics(first, count, m_nLineSize))
        return false;
    const size_t used = static_cast<size_t>(m_Cache.GetUsedSize());
    // ReadAt gives 0 on an error, so an unreadable band becomes all zeros and still counts as
    // loaded.
    const size_t got = ReadAt(m_nPosition, m_Cache.GetBuffer(), used);
    // Past the end of the file the band holds zeros, never old memory.
    std::memset(m_Cache.GetBuffer() + got, 0, used - got);
    return true;
}

// Reads each plane's part of the band into m_Scratch and spreads it into pixel order, so that
// cached rows look the same as those of a chunky file.
bool TIFFImage::LoadPlanar(std::uint32_t first, std::uint32_t count)
{
    if (m_nBitsPerSample != 8)
        return false; // planar data is read as 8-bit samples only
    if (!m_Cache.SetMetrics(first, count, m_nLineSize))
        return false;
    const size_t used = static_cast<size_t>(m_Cache.GetUsedSize());
    std::uint8_t* buffer = m_Cache.GetBuffer();
    // Clearing first means that samples a short read does not deliver stay 0.
    std::memset(buffer, 0, used);
    const size_t planeBytes = used / m_nSamplesPerPixel;
    try
    {
        m_Scratch.resize(planeBytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (std::uint32_t p = 0; p < m_nSamplesPerPixel; ++p)
    {
        const std::uint64_t position = SeekToPlanarPosition(first, p);
        const size_t got = ReadAt(position, m_Scratch.data(), planeBytes);
        // Plane p fills every m_nSamplesPerPixel-th byte starting at p: with three samples, plane
        // 1 goes to bytes 1, 4, 7 and so on.
        std::uint8_t* out = buffer + p;
        for (size_t i = 0; i < got; ++i, out += m_nSamplesPerPixel)
            *out = m_Scratch[i];
    }
    return true;
}

// Chooses the band that holds the row and fills it by compression type. It expects SeekToPosition
// to have succeeded for the same row.
bool TIFFImage::LoadCache(std::uint32_t row)
{
    const std::uint32_t rps = EffectiveRowsPerStrip(m_nRowsPerStrip, m_nImageLength);
    if (rps == 0 || m_nLineSize == 0)
        return false;
    if (m_nPlanarConfig == 2 && m_nCompression != 1)
        return false;
    std::uint32_t first, count;
    // One uncompressed strip may be the whole image, so the band starts at the requested row and
    // takes only as many lines as the cache size allows, but at least one. With 16384 bytes and
    // 3000-byte chunky lines that is 5 rows.
    if (m_nCompression == 1 && rps == m_nImageLength)
    {
        const std::uint64_t perRow =
            m_nPlanarConfig == 2 ? m_nLineSize * std::max<std::uint32_t>(1, m_nBitsPerPixel / 8) : m_nLineSize;
        first = row;
        count = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, m_nCacheSize / perRow));
    }
    else
    {
        // Otherwise the band is the whole strip, since compressed data can only be decoded from
        // the strip's start.
        first = m_nCurrentStrip * rps;
        count = rps;
    }
    if (first >= m_nImageLength)
        return false;
    // The last strip may be shorter: with 5 rows and 3 per strip, strip 1 starts at row 3 and is
    // cut to 2 rows.
    if (static_cast<std::uint64_t>(first) + count > m_nImageLength)
        count = m_nImageLength - first;
    switch (m_nCompression)
    {
    case 1:
        return m_nPlanarConfig == 2 ? LoadPlanar(first, count) : LoadChunky(first, count);
    case 4:
        if (m_nBitsPerPixel != 1 || !m_Cache.SetMetrics(first, count, m_nLineSize))
            return false;
        if (!DecompressCCITT4(m_Cache.GetBuffer(), m_Cache.GetUsedSize(), count))
        {
            // SetMetrics has already marked these rows as held; without the flush the next read
            // would find them in the cache and return the failed decode as good data.
            m_Cache.Flush();
            return false;
        }
        return true;
    case 32773:
        if (!m_Cache.SetMetrics(first, count, m_nLineSize))
            return false;
        if (!ReadPackBitsDecompress(m_Cache.GetBuffer(), m_Cache.GetUsedSize()))
        {
            m_Cache.Flush();
            return false;
        }
        return true;
    default:
        return false;
    }
}

bool TIFFImage::ReadPackBitsDecompress(std::uint8_t* buffer, std::uint64_t size)
{
    const std::uint64_t available = m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0;
    // The strip's byte count is not consulted. Apart from no-ops, PackBits needs at most two input
    // bytes per output byte (a literal run of one), so twice the raw size is enough. Bytes picked
    // up from beyond the strip are ignored, because the loop stops once the output is full.
    const size_t want = static_cast<size_t>(std::min<std::uint64_t>(2 * size, available));
    try
    {
        m_Scratch.resize(want);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const size_t inSize = ReadAt(m_nPosition, m_Scratch.data(), want);
    const std::uint8_t* in = m_Scratch.data();
    size_t i = 0;
    std::uint64_t written = 0;
    bool complete = true;
    while (written < size && i < inSize)
    {
        // The control byte is signed: 0 to 127 means n + 1 literal bytes follow, -1 to -127 means
        // the next byte is repeated 1 - n times, and -128 does nothing. For example, FE AA has n =
        // -2 and writes AA three times.
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n == -128)
            continue;
        if (i >= inSize)
        {
            complete = false;
            break;
        }
        if (n >= 0)
        {
            const size_t runLength = static_cast<size_t>(n) + 1;
            // A literal run is limited twice: by the input that is left and by the room in the
            // output.
            const size_t have = std::min(runLength, inSize - i);
            const size_t copy = static_cast<size_t>(std::min<std::uint64_t>(have, size - written));
            std::memcpy(buffer + written, in + i, copy);
            written += copy;
            i += have;
            if (have < runLength)
            {
                complete = false;
                break;
            }
        }
        else
        {
            const size_t run = static_cast<size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(1 - n), size - written));
            std::memset(buffer + written, in[i++], run);
            written += run;
        }
    }
    if (written < size)
        std::memset(buffer + written, 0, static_cast<size_t>(size - written));
    // Input that ends between runs is accepted and the missing rows read as zeros; input that ends
    // inside a run fails unless the output was already full.
    return written == size || complete;
}

bool TIFFImage::DecompressCCITT4(std::uint8_t* buffer, std::uint64_t size, std::uint32_t rows)
{
    const std::uint64_t available = m_nPosition < m_nFileSize ? m_nFileSize - m_nPosition : 0;
    if (available == 0)
        return false;
    // The strip's own byte count says how much compressed data it holds (a noisy strip can be
    // several times its raw size); without one, twice the raw size is read.
    std::uint64_t stripBytes = 2 * size;
    // For 64 raw bytes and no byte count, up to 128 bytes are read. A count of 40 reads 40 and
    // pads to 128, while a count of 300 makes the input 300 bytes long.
    if (m_nCurrentStrip < m_StripByteCounts.size() && m_StripByteCounts[m_nCurrentStrip] > 0)
        stripBytes = m_StripByteCounts[m_nCurrentStrip];
    stripBytes = std::min(stripBytes, available);
    // The decoder's input is at least twice the strip's raw size, zero past the strip's data, so
    // that strips of one shape share the decoder's set-up.
    const size_t want = static_cast<size_t>(std::max<std::uint64_t>(stripBytes, 2 * size));
    try
    {
        m_Scratch.resize(want);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    const size_t got = ReadAt(m_nPosition, m_Scratch.data(), static_cast<size_t>(stripBytes));
    // m_Scratch is shared by all the loaders and may hold bytes of an earlier read, so everything
    // after the data just read is cleared.
    std::memset(m_Scratch.data() + got, 0, want - got);
    if (!m_pG4)
        m_pG4 = std::make_unique<CG4Decoder>();
    return m_pG4->Decode(m_Scratch.data(), want, m_nImageWidth, rows, m_nFillOrder,
                         static_cast<std::uint32_t>(m_Photometric), buffer, static_cast<size_t>(size));
}

// Reads the given tile columns into the current band. LoadCacheFromTiles must have set the band's
// metrics and sized m_TilesLoaded first, as the tile row is derived from the band's first line.
bool TIFFImage::LoadTiles(std::uint32_t firstTile, std::uint32_t lastTile)
{
    const std::uint32_t tilesAcross = (m_nImageWidth + m_nTileWidth - 1) / m_nTileWidth;
    const std::uint32_t tileRow = m_Cache.GetFirstLine() / m_nTileLength;
    const std::uint64_t bytesPerTileRow = static_cast<std::uint64_t>(m_nTileWidth) * (m_nBitsPerPixel / 8);
    const size_t tileBytes = static_cast<size_t>(bytesPerTileRow * m_nTileLength);
    try
    {
        m_Scratch.resize(tileBytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (std::uint32_t k = firstTile; k <= lastTile; ++k)
    {
        // Tiles are numbered row by row: with 3 tiles across, column 1 of tile row 2 is tile 7.
        const std::uint64_t index = static_cast<std::uint64_t>(tilesAcross) * tileRow + k;
        size_t got = 0;
        // A tile beyond the offsets contributes no bytes.
        if (index < m_TileOffsets.size())
            got = ReadAt(m_TileOffsets[static_cast<size_t>(index)], m_Scratch.data(), tileBytes);
        std::memset(m_Scratch.data() + got, 0, tileBytes - got);
        // Each tile row goes to its own band line, shifted right by k tile widths, so that
        // neighbouring tiles join into continuous lines.
        for (std::uint32_t r = 0; r < m_nTileLength; ++r)
            std::memcpy(m_Cache.GetBuffer() + r * m_Cache.GetLineSize() + k * bytesPerTileRow,
                        m_Scratch.data() + r * bytesPerTileRow, static_cast<size_t>(bytesPerTileRow));
        // The flag is set even when no bytes were read, so an absent tile stays zero and is not
        // tried again while the band is held.
        m_Cache.m_TilesLoaded[k] = true;
    }
    return true;
}

// The band is one row of tiles, with lines padded to whole tiles. It is kept across calls, and
// tiles are added to it as their columns are asked for.
bool TIFFImage::LoadCacheFromTiles(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count)
{
    if (m_nTileLength == 0 || m_nBitsPerPixel < 8 || m_nBitsPerPixel % 8 != 0 || m_nPlanarConfig != 1)
        return false;
    if (m_nCompression != 1)
        return true; // nothing is loaded, so the row read fails
    const std::uint32_t tilesAcross = (m_nImageWidth + m_nTileWidth - 1) / m_nTileWidth;
    const std::uint32_t tileRow = row / m_nTileLength;
    const std::uint64_t bytesPerTileRow = static_cast<std::uint64_t>(m_nTileWidth) * (m_nBitsPerPixel / 8);
    const std::uint64_t lineSize = bytesPerTileRow * tilesAcross;
    const std::uint32_t firstLine = tileRow * m_nTileLength;
    // A band of another tile row or shape cannot be extended, so it is set up anew with every tile
    // marked as unread.
    if (!m_Cache.GetBuffer() || m_Cache.GetFirstLine() != firstLine || m_Cache.GetLineCount() != m_nTileLength ||
        m_Cache.GetLineSize() != lineSize || m_Cache.m_TilesLoaded.size() != tilesAcross)
    {
        if (static_cast<std::uint64_t>(m_nTileLength) * lineSize > kMaxBandBytes ||
            !m_Cache.SetMetrics(firstLine, m_nTileLength, lineSize))
            return false;
        // This must follow SetMetrics, which clears the flags.
        m_Cache.m_TilesLoaded.assign(tilesAcross, false);
    }
    // Only the tiles under the requested columns are read; the others wait for a later read.
    const std::uint32_t first = firstColumn / m_nTileWidth;
    // With 16-pixel tiles, columns 10 to 39 need tiles 0 to 2. The count must not be 0 here, which
    // EnsureRow checks.
    const std::uint32_t last = std::min(tilesAcross - 1, (firstColumn + count - 1) / m_nTileWidth);
    for (std::uint32_t k = first; k <= last; ++k)
    {
        if (m_Cache.m_TilesLoaded[k])
            continue;
        // Neighbouring unread tiles are loaded in one call: if only tile 1 of tiles 0 to 3 is
        // present, the calls are (0, 0) and (2, 3).
        std::uint32_t end = k;
        while (end + 1 <= last && !m_Cache.m_TilesLoaded[end + 1])
            ++end;
        if (!LoadTiles(k, end))
            return false;
        k = end;
    }
    return true;
}

// Brings the row into the cache for both ReadLine forms. A tile width other than 0 selects the
// tiled path; strips are loaded by whole rows and ignore the columns.
bool TIFFImage::EnsureRow(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count)
{
    if (!m_bOpen || row >= m_nImageLength || count == 0)
        return false;
    if (m_nTileWidth != 0)
    {
        if (!LoadCacheFromTiles(row, firstColumn, count))
            return false;
        // Compressed tiles come back as true with nothing loaded; the empty flags turn that into a
        // failed read.
        return m_Cache.IsInCache(row) && !m_Cache.m_TilesLoaded.empty();
    }
    if (m_Cache.IsInCache(row))
        return true;
    // The order matters: SeekToPosition sets the strip and file position that LoadCache starts
    // from.
    if (!SeekToPosition(row) || !LoadCache(row))
        return false;
    return m_Cache.IsInCache(row);
}

bool TIFFImage::ReadLine(std::uint32_t row, void* buffer)
{
    if (!EnsureRow(row, 0, m_nImageWidth))
        return false;
    const std::uint8_t* line = m_Cache.GetLinePtr(row);
    // Lines of a tiled band can be longer than the image row because of the padding, so only
    // m_nLineSize bytes are copied, and the caller's buffer must hold that many.
    if (!line || m_Cache.GetLineSize() < m_nLineSize)
        return false;
    std::memcpy(buffer, line, static_cast<size_t>(m_nLineSize));
    return true;
}

bool TIFFImage::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
{
    // The sum is made in 64 bits so that a large column and count cannot wrap round and pass the
    // test.
    if (static_cast<std::uint64_t>(firstColumn) + count > m_nImageWidth)
        return false;
    if (!EnsureRow(row, firstColumn, count))
        return false;
    const std::uint8_t* line = m_Cache.GetLinePtr(row);
    const std::uint64_t start = (static_cast<std::uint64_t>(firstColumn) * m_nBitsPerPixel + 7) / 8;
    // A partial last byte is copied whole: 10 pixels of 1 bit take 2 bytes, and 3 pixels of 24
    // bits take 9.
    const std::uint64_t bytes = (static_cast<std::uint64_t>(count) * m_nBitsPerPixel + 7) / 8;
    if (!line || start + bytes > m_Cache.GetLineSize())
        return false;
    std::memcpy(buffer, line + start, static_cast<size_t>(bytes));
    return true;
}
