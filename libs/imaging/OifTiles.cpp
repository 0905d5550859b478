// Tiles and levels of the .oif format, and the tile buffer pool of COrvaImage.
#include "imaging/COrvaImage.h"
#include "imaging/JpegCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// Seeks and reads report the platform file's failures by result. Write failures (a full card)
// stay exceptions: the builders catch them at their edge.
bool OifSeekTo(CFile& file, std::uint64_t offset)
{
    try
    {
        return file.Seek(static_cast<LONGLONG>(offset), CFile::begin) == offset;
    }
    catch (CFileException* e)
    {
        // MFC throws its file exceptions by pointer and leaves deletion to the catcher, so the
        // object is deleted before the failure turns into a plain false.
        e->Delete();
        return false;
    }
}

// A short read counts as a failure too, because Read returns fewer bytes at the end of the file
// without throwing. After false, part of out may already be overwritten.
bool OifReadExactly(CFile& file, void* out, std::uint32_t size)
{
    try
    {
        return file.Read(out, size) == size;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

namespace
{
// The 0 returned on failure makes the range checks in CImageBlock::Load refuse the level, so that
// caller needs no separate error path.
std::uint64_t FileLength(CFile& file)
{
    try
    {
        return file.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
}

// Moves the file position to the end as a side effect and gives the offset in the 32-bit form the
// tile records hold.
std::uint32_t EndOfFile(CFile& file)
{
    return static_cast<std::uint32_t>(file.SeekToEnd());
}
} // namespace

// ---- CImageTile ----------------------------------------------------------------------------------

bool CImageTile::ReadRecord(CFile& file)
{
    // Eleven 32-bit words in the order WriteRecord puts them out, so the two lists must change
    // together. The values are taken unchecked here; CImageBlock::Load compares them with the
    // level's geometry.
    std::uint32_t r[11];
    if (!OifReadExactly(file, r, sizeof r))
        return false;
    m_nIndex = r[0];
    m_nColumns = r[1];
    m_nRows = r[2];
    m_nUnpackedSize = r[3];
    m_nCompression = r[4];
    m_nStoredSize = r[5];
    m_nBitsPerPixel = r[6];
    m_nDataOffset = r[7];
    m_nFirstColumn = r[8];
    m_nFirstRow = r[9];
    m_nFillValue = r[10];
    return true;
}

// The result is true whenever it returns: a failed write leaves as an exception from Write.
bool CImageTile::WriteRecord(CFile& file)
{
    const std::uint32_t r[11] = {m_nIndex,       m_nColumns,    m_nRows,        m_nUnpackedSize,
                                 m_nCompression, m_nStoredSize, m_nBitsPerPixel, m_nDataOffset,
                                 m_nFirstColumn, m_nFirstRow,   m_nFillValue};
    file.Write(r, sizeof r);
    return true;
}

// Unpacks the tile on first use, then copies count pixels from its buffer. Coordinates are
// relative to the tile, not to the level.
bool CImageTile::ReadRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count,
                         std::uint8_t* out)
{
    if (!IsResident() && !Load(file))
        return false;
    // The sum is made in 64 bits so that a huge firstColumn cannot wrap round and pass the test.
    if (row >= m_nRows || static_cast<std::uint64_t>(firstColumn) + count > m_nColumns)
        return false;
    // Rows are packed to whole bytes. For 256 columns at 24 bits the stride is (6144 + 7) / 8 =
    // 768 bytes, and column 10 starts (240 + 7) / 8 = 30 bytes into the row.
    const std::size_t stride = (static_cast<std::size_t>(m_nColumns) * m_nBitsPerPixel + 7) / 8;
    std::memcpy(out, m_pBuffer + row * stride + (static_cast<std::size_t>(firstColumn) * m_nBitsPerPixel + 7) / 8,
                (static_cast<std::size_t>(count) * m_nBitsPerPixel + 7) / 8);
    return true;
}

bool CImageTile::WriteRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count,
                          const std::uint8_t* in)
{
    // The rest of the tile must be in memory before a part of it is overwritten, since Encode
    // later packs the whole tile. Load's result is dropped because the residency test that follows
    // decides.
    if (!IsResident())
        (void)Load(file);
    if (!IsResident())
        return false;
    if (row >= m_nRows || static_cast<std::uint64_t>(firstColumn) + count > m_nColumns)
        return false;
    const std::size_t stride = (static_cast<std::size_t>(m_nColumns) * m_nBitsPerPixel + 7) / 8;
    std::memcpy(m_pBuffer + row * stride + (static_cast<std::size_t>(firstColumn) * m_nBitsPerPixel + 7) / 8, in,
                (static_cast<std::size_t>(count) * m_nBitsPerPixel + 7) / 8);
    // The pixels are now newer than the file. The dirty mark makes Flush write them, and m_pFile
    // tells the pool which file to use when it evicts this tile without a file at hand.
    m_bDirty = true;
    m_pFile = &file;
    return true;
}

// Brings the pixels into a pool buffer, taking one if the tile holds none. A tile that is already
// resident is decoded over its present buffer, so unsaved changes in it would be lost.
bool CImageTile::Load(CFile& file)
{
    if (!IsResident() && !AcquireBuffer())
        return false;
    if (m_nDataOffset == 0 && m_nCompression != OIF_UNIFORM)
        return true; // never written: the pool's zeroed buffer stands for it
    if (Decode(file, m_pBuffer))
        return true;
    // A tile that cannot be unpacked is not kept as if it held pixels.
    if (m_nDataOffset != 0)
        ReleaseBuffer();
    return false;
}

// Unpacks the stored block into pixels, which must have room for a whole pool buffer. Each packed
// format must yield exactly the size the geometry asks for, otherwise the result is false and
// pixels may be partly filled.
bool CImageTile::Decode(CFile& file, std::uint8_t* pixels)
{
    // Pool buffers are sized from the first level's tiles, so a level with larger tiles is refused
    // here before anything is written past the buffer.
    const std::uint32_t unpacked = ComputedUnpackedSize();
    if (unpacked > m_pOwner->PoolBufferSize())
        return false;
    // Tested before the data offset, because a uniform tile is rebuilt from its fill value alone
    // and has no stored bytes to read.
    if (m_nCompression == OIF_UNIFORM)
    {
        std::memset(pixels, static_cast<int>(m_nFillValue & 0xFF), unpacked);
        return true;
    }
    if (m_nDataOffset == 0)
        return false;
    m_pFile = &file;
    if (!OifSeekTo(file, m_nDataOffset))
        return false;
    switch (m_nCompression)
    {
    case OIF_NONE:
        return m_nStoredSize == unpacked && OifReadExactly(file, pixels, m_nStoredSize);
    case OIF_JPEG:
    {
        std::vector<std::uint8_t> stream(m_nStoredSize);
        if (!OifReadExactly(file, stream.data(), m_nStoredSize))
            return false;
        return JPEGExpandImage(stream.data(), static_cast<int>(m_nStoredSize), static_cast<int>(m_nColumns),
                               static_cast<int>(m_nRows), static_cast<int>(m_nBitsPerPixel), pixels, 0) == 0;
    }
    case OIF_ZLIB:
    {
        std::vector<std::uint8_t> stream(m_nStoredSize);
        if (!OifReadExactly(file, stream.data(), m_nStoredSize))
            return false;
        // length goes in as the room available and comes out as the bytes produced. A stream that
        // unpacks to fewer bytes returns Z_OK as well, hence the second comparison.
        uLongf length = unpacked;
        return uncompress(pixels, &length, stream.data(), m_nStoredSize) == Z_OK && length == unpacked;
    }
    default:
        return false;
    }
}

// Packs the pixels and writes them to the tile's place in the file, updating offset and stored
// size in memory; the record on disk changes with CImageBlock::Save. Null pixels stand for a tile
// that holds no buffer: if it has no block yet, a zeroed one is written and loaded back, otherwise
// the existing block is left alone.
bool CImageTile::Encode(CFile& file, const std::uint8_t* pixels, std::uint32_t size)
{
    if (size != ComputedUnpackedSize())
        return false;
    std::vector<std::uint8_t> blank;
    const bool wasBlank = pixels == nullptr;
    if (wasBlank)
    {
        blank.assign(size, 0);
        pixels = blank.data();
    }
    m_pFile = &file;
    const bool written = m_nDataOffset != 0;
    // Offset 0 means that the tile has no block yet, so its place is the present end of the file.
    if (!written)
        m_nDataOffset = EndOfFile(file);
    else
    {
        if (!OifSeekTo(file, m_nDataOffset))
            return false;
        // A block already in the file is rewritten just for changed pixels. The wasBlank test
        // keeps a tile that was evicted after being written from being overwritten with zeros.
        if (!m_bDirty || wasBlank)
            return true;
    }
    // The old length is kept for two purposes: store compares the new block with it, and a failed
    // compression puts it back.
    const std::uint32_t previous = m_nStoredSize;
    m_nUnpackedSize = size;
    m_nStoredSize = size;
    // Writes the packed bytes; a block that grew beyond its old place moves to the end of the file.
    auto store = [&](const std::uint8_t* bytes, std::uint32_t n) {
        // The room of a block is its last stored size. A 900-byte block repacked to 700 bytes
        // stays in place and now counts as 700; repacked to 850 bytes after that, it moves to the
        // end, and the old bytes stay in the file unreferenced.
        if (written && n > previous)
            m_nDataOffset = EndOfFile(file);
        else if (!OifSeekTo(file, m_nDataOffset))
            return false;
        m_nStoredSize = n;
        file.Write(bytes, n);
        return true;
    };
    switch (m_nCompression)
    {
    case OIF_NONE:
        if (!store(pixels, size))
            return false;
        break;
    case OIF_JPEG:
    {
        // Generous room, because the compressor fails when the stream does not fit. The floor
        // serves tiny tiles, whose headers and tables outweigh the pixels: 100 bytes of pixels
        // would give 808, so 2048 is used, while 49152 bytes give 393224.
        const std::uint32_t capacity = std::max<std::uint32_t>(8 * size + 8, 2048);
        std::vector<std::uint8_t> out(capacity);
        const unsigned quality = std::min(COrvaImage::GetDefaultQuality(), 100u);
        const int n = JPEGCompressImage(pixels, static_cast<int>(m_nColumns), static_cast<int>(m_nRows),
                                        static_cast<int>(m_nBitsPerPixel), out.data(), static_cast<int>(capacity),
                                        static_cast<int>(quality), 0);
        // A compressor that delivers nothing must not leave a tile that claims to be written.
        if (n <= 0 || !store(out.data(), static_cast<std::uint32_t>(n)))
        {
            m_nStoredSize = previous;
            if (!written)
                m_nDataOffset = 0;
            return false;
        }
        break;
    }
    case OIF_UNIFORM:
        // No bytes are stored, but the offset set above stays, so from now on the tile counts as
        // written.
        m_nStoredSize = 0;
        break;
    case OIF_ZLIB:
    {
        // compressBound gives the largest size compress can need for this input, so pixels that do
        // not shrink still fit.
        uLongf length = compressBound(size);
        std::vector<std::uint8_t> out(length);
        if (compress(out.data(), &length, pixels, size) != Z_OK || length == 0 ||
            !store(out.data(), static_cast<std::uint32_t>(length)))
        {
            m_nStoredSize = previous;
            if (!written)
                m_nDataOffset = 0;
            return false;
        }
        break;
    }
    default:
        return false;
    }
    // File and buffer agree from here on. It is reached after a successful store, or for a uniform
    // tile, so a failed attempt leaves the tile dirty.
    m_bDirty = false;
    // The blank pixels lived in a local vector, so the tile is read back into a pool buffer and
    // becomes resident, which may evict another tile.
    if (wasBlank)
        return Load(file);
    return true;
}

// False also means that there was nothing to do: a resident tile without changes. Callers that
// take false for an error must test for that first, as FlushTiles does. For a tile without a
// buffer, m_pBuffer is null and Encode follows its blank path.
bool CImageTile::Flush(CFile& file)
{
    if (IsResident() && !m_bDirty)
        return false;
    return Encode(file, m_pBuffer, ComputedUnpackedSize());
}

// Takes a buffer from the pool and enters the tile in the list of held tiles. A buffer the tile
// still holds is flushed and given back first, so that it does not occupy two.
bool CImageTile::AcquireBuffer()
{
    m_nUnpackedSize = ComputedUnpackedSize();
    if (IsResident() && m_pFile)
    {
        Flush(*m_pFile);
        ReleaseBuffer();
    }
    m_nBufferIndex = m_pOwner->GetFreeMemoryIndex(this);
    // An index of -1, when memory ran out, gives a null pointer here and so a false result.
    m_pBuffer = m_pOwner->GetMemoryBuffer(m_nBufferIndex);
    return m_pBuffer != nullptr;
}

// Gives the buffer back without writing it, so changed pixels must be flushed beforehand. The
// memory stays in the pool for the next tile.
void CImageTile::ReleaseBuffer()
{
    if (!IsResident())
        return;
    m_pBuffer = nullptr;
    m_pOwner->UnlockMemoryBuffer(m_nBufferIndex);
    // The tile must leave the held list together with its buffer, or FreeOldestBuffer would pick a
    // tile that has nothing to release.
    auto& held = m_pOwner->m_HeldTiles;
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
    m_nBufferIndex = -1;
}

// ---- CImageBlock ---------------------------------------------------------------------------------

std::uint32_t CImageBlock::GetTileIndex(std::uint32_t row, std::uint32_t column) const
{
    // Tiles are numbered along each row of tiles, then downwards. With tiles of 256 x 256, four
    // across, row 300 and column 520 give 1 * 4 + 2 = 6.
    return (row / m_Header.tileHeight) * TilesAcross() + column / m_Header.tileWidth;
}

// Cuts a span of one pixel row into pieces that each lie in a single tile and hands them to op
// from left to right. It stops at the first piece that fails, and the pieces before it have by
// then been copied.
template <typename Op>
static bool AcrossTiles(CImageBlock& level, std::uint32_t row, std::uint32_t c, std::uint32_t n, std::uint8_t* bytes,
                        Op op)
{
    // An empty span is refused because c + n - 1 below would name the pixel before the start. The
    // end is computed in 64 bits against wrap-around.
    if (bytes == nullptr || n == 0 || row >= level.m_Header.rows ||
        static_cast<std::uint64_t>(c) + n - 1 >= level.m_Header.columns)
        return false;
    // Both ends lie in the same row of tiles, so the tiles between them have consecutive numbers.
    const std::uint32_t first = level.GetTileIndex(row, c), last = level.GetTileIndex(row, c + n - 1);
    if (last >= level.m_Tiles.size())
        return false;
    std::uint32_t x = c;
    for (std::uint32_t t = first; t <= last; ++t)
    {
        CImageTile& tile = *level.m_Tiles[t];
        // With tiles 256 wide, c = 200 and n = 400, the pieces are 56 pixels at offset 200, then
        // 256 at offset 0, then 88 at offset 0. At 24 bits, bytes moves on by 168, then by 768.
        const std::uint32_t off = x - tile.m_nFirstColumn;
        const std::uint32_t k = std::min(tile.m_nColumns - off, c + n - x);
        if (!op(tile, row - tile.m_nFirstRow, off, k, bytes))
            return false;
        x += k;
        bytes += (static_cast<std::size_t>(k) * level.m_Header.bitsPerPixel + 7) / 8;
    }
    return true;
}

bool CImageBlock::ReadRow(CFile& file, std::uint32_t row, std::uint32_t c, std::uint32_t n, void* out)
{
    return AcrossTiles(*this, row, c, n, static_cast<std::uint8_t*>(out),
                       [&](CImageTile& t, std::uint32_t r, std::uint32_t o, std::uint32_t k, std::uint8_t* b) {
                           return t.ReadRow(file, r, o, k, b);
                       });
}

bool CImageBlock::WriteRow(CFile& file, std::uint32_t row, std::uint32_t c, std::uint32_t n, const void* in)
{
    // The const is cast away just to share AcrossTiles with reading; the tile's WriteRow takes the
    // bytes as const again.
    return AcrossTiles(*this, row, c, n, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(in)),
                       [&](CImageTile& t, std::uint32_t r, std::uint32_t o, std::uint32_t k, std::uint8_t* b) {
                           return t.WriteRow(file, r, o, k, b);
                       });
}

// Brings the tile blocks up to date but not the tile table. Flushing can give a tile a new offset
// and size, which reach the file when Save runs afterwards.
bool CImageBlock::FlushTiles(CFile& file)
{
    for (auto& tile : m_Tiles)
    {
        // A tile never written gets its blank block; one already written is rewritten when dirty.
        if (tile->IsResident() && !tile->m_bDirty)
            continue;
        if (!tile->Flush(file))
            return false;
    }
    return true;
}

// Rewrites header and tile table in place at m_nRecordPosition. The table's length follows from
// tileCount, so a list of another length is refused before it could run into whatever lies behind
// the table.
bool CImageBlock::Save(CFile& file)
{
    if (m_Tiles.size() != m_Header.tileCount)
        return false;
    if (!OifSeekTo(file, m_nRecordPosition))
        return false;
    file.Write(&m_Header, sizeof m_Header);
    for (auto& tile : m_Tiles)
        tile->WriteRecord(file);
    return true;
}

// Reads the header and tile table and checks them against each other; pixels are left for the
// tiles to load on demand. After false the level may hold a new header and part of its tiles, so
// it must not be used.
bool CImageBlock::Load(CFile& file, std::uint32_t offset)
{
    if (!OifSeekTo(file, offset))
        return false;
    // Remembered so that a later Save overwrites this same table.
    m_nRecordPosition = offset;
    m_Tiles.clear();
    if (!OifReadExactly(file, &m_Header, sizeof m_Header))
        return false;
    const OIF_LEVEL_HEADER& h = m_Header;
    // The level's geometry: tile sizes and pixel sizes the reader can hold, and a tile table of
    // exactly the tiles the geometry asks for, all inside the file.
    if (h.tileWidth == 0 || h.tileHeight == 0 || h.tileWidth > 4096 || h.tileHeight > 4096 || h.columns == 0 ||
        h.rows == 0 || h.columns > kMaxImageDimension || h.rows > kMaxImageDimension || h.factor == 0 ||
        (h.bitsPerPixel != 8 && h.bitsPerPixel != 24) || h.components == 0 || h.components > 4)
        return false;
    // Computed in 64 bits and compared with tileCount before the reserve, so a false count in the
    // file cannot ask for a huge table.
    const std::uint64_t expected = static_cast<std::uint64_t>(TilesAcross()) * TilesDown();
    const std::uint64_t length = FileLength(file);
    if (h.tileCount != expected || offset + kOifRecordSize + expected * kOifRecordSize > length)
        return false;
    m_Tiles.reserve(h.tileCount);
    const std::uint32_t across = TilesAcross();
    for (std::uint32_t i = 0; i < h.tileCount; ++i)
    {
        auto tile = std::make_unique<CImageTile>(m_pOwner);
        if (!tile->ReadRecord(file))
            return false;
        // Each tile's place follows from its number alone. For 1000 columns in tiles of 256, four
        // across, tile 3 starts at column 768 and has min(256, 232) = 232 columns.
        const std::uint32_t firstColumn = (i % across) * h.tileWidth, firstRow = (i / across) * h.tileHeight;
        const bool placed = tile->m_nIndex == i && tile->m_nFirstColumn == firstColumn &&
                            tile->m_nFirstRow == firstRow &&
                            tile->m_nColumns == std::min(h.tileWidth, h.columns - firstColumn) &&
                            tile->m_nRows == std::min(h.tileHeight, h.rows - firstRow) &&
                            tile->m_nBitsPerPixel == h.bitsPerPixel &&
                            tile->m_nUnpackedSize == tile->ComputedUnpackedSize() && tile->m_nCompression <= OIF_ZLIB;
        // Offset 0 marks a tile without a block. For the others the stored size has to fit in the
        // file, which also limits the buffer Decode allocates for the packed stream; an
        // uncompressed block must have the exact size Decode demands.
        const bool inFile =
            tile->m_nDataOffset == 0 ||
            (tile->m_nDataOffset >= kOifHeaderSize &&
             static_cast<std::uint64_t>(tile->m_nDataOffset) + tile->m_nStoredSize <= length &&
             (tile->m_nCompression != OIF_NONE || tile->m_nStoredSize == tile->m_nUnpackedSize));
        if (!placed || !inFile)
            return false;
        m_Tiles.push_back(std::move(tile));
    }
    return true;
}

// Lays out the tiles from the header's geometry, with smaller ones at the right and bottom edges,
// and saves the table at once. The table thus takes its place in the file before any tile block is
// appended behind it.
bool CImageBlock::CreateTiles(CFile& file, std::uint32_t compression)
{
    m_Header.tileCount = TilesAcross() * TilesDown();
    const std::uint32_t across = TilesAcross();
    m_Tiles.clear();
    m_Tiles.reserve(m_Header.tileCount);
    for (std::uint32_t i = 0; i < m_Header.tileCount; ++i)
    {
        auto tile = std::make_unique<CImageTile>(m_pOwner);
        tile->m_nIndex = i;
        tile->m_nFirstColumn = (i % across) * m_Header.tileWidth;
        tile->m_nFirstRow = (i / across) * m_Header.tileHeight;
        tile->m_nColumns = std::min(m_Header.tileWidth, m_Header.columns - tile->m_nFirstColumn);
        tile->m_nRows = std::min(m_Header.tileHeight, m_Header.rows - tile->m_nFirstRow);
        tile->m_nBitsPerPixel = m_Header.bitsPerPixel;
        tile->m_nCompression = compression;
        tile->m_nUnpackedSize = tile->ComputedUnpackedSize();
        m_Tiles.push_back(std::move(tile));
    }
    return Save(file);
}

// Small reduced levels are stored unpacked: 200 x 150 at factor 8 gives OIF_NONE, while the same
// size at factor 1 is still compressed. Images with a colour map use zlib, because JPEG is lossy
// and would turn palette indices into other colours.
static std::uint32_t LevelCompression(const OIF_LEVEL_HEADER& h, bool colorMap)
{
    if (h.factor > 1 && h.columns < 256 && h.rows < 256)
        return OIF_NONE;
    return colorMap ? OIF_ZLIB : OIF_JPEG;
}

// Prepares an empty level at the end of the file. The source is asked for its colour map and
// nothing else; the pixels are to be written later through WriteRow.
bool CImageBlock::InitFromImage(CFile& file, CImage& source)
{
    if (m_Header.columns == 0 || m_Header.rows == 0 || m_Header.tileWidth == 0 || m_Header.tileHeight == 0)
        return false;
    m_nRecordPosition = EndOfFile(file);
    m_Header.tileCount = TilesAcross() * TilesDown();
    // Room for a whole row of tiles and one more, so that writing the image row by row does not
    // evict and recompress tiles at every row. Four tiles across give a limit of 5.
    m_pOwner->SetMaxNumBuffers(static_cast<int>(TilesAcross()) + 1);
    return CreateTiles(file, LevelCompression(m_Header, source.HasColorMap() && !m_pOwner->m_bSampledBuild));
}

bool CImageBlock::InitFromBlock(CFile& file, CImageBlock& /*source*/)
{
    if (m_Header.columns == 0 || m_Header.rows == 0 || m_Header.tileWidth == 0 || m_Header.tileHeight == 0)
        return false;
    m_nRecordPosition = EndOfFile(file);
    m_Header.tileCount = TilesAcross() * TilesDown();
    // The limit is raised but not lowered here, since a narrower level must not take away the
    // buffers a wider one needs.
    if (m_pOwner->GetNumBuffers() < static_cast<int>(TilesAcross()) + 1)
        m_pOwner->SetMaxNumBuffers(static_cast<int>(TilesAcross()) + 1);
    return CreateTiles(file, LevelCompression(m_Header, m_pOwner->m_bCarriesColorMap));
}

// ---- The pool --------------------------------------------------------------------------------------

std::uint32_t COrvaImage::PoolBufferSize() const
{
    // Without levels there is no tile size; the 0 makes Decode refuse every tile that has pixels.
    if (m_Levels.empty())
        return 0;
    const OIF_LEVEL_HEADER& h = m_Levels.front()->m_Header;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(h.bitsPerPixel) * h.tileWidth * h.tileHeight + 7) / 8);
}

// Counts the buffers waiting for reuse as well as those held by tiles.
std::uint64_t COrvaImage::GetPoolBytes() const
{
    std::uint64_t total = 0;
    for (const auto& b : m_Buffers)
        total += b->m_nSize;
    return total;
}

// The front of the list is the tile that took its buffer first; reading or writing a tile does not
// move it back. Changes are flushed before the release, which discards the pixels.
bool COrvaImage::FreeOldestBuffer()
{
    if (static_cast<int>(m_HeldTiles.size()) >= m_nMaxBuffers && !m_HeldTiles.empty())
    {
        CImageTile* oldest = m_HeldTiles.front();
        if (oldest->m_pFile)
            oldest->Flush(*oldest->m_pFile);
        oldest->ReleaseBuffer();
    }
    return true;
}

// Finds or allocates a zeroed buffer for the tile, marks it taken and returns its position in
// m_Buffers, or -1 when memory runs out. The tile is entered last, so a failed call leaves no
// trace of it in the held list.
int COrvaImage::GetFreeMemoryIndex(CImageTile* tile)
{
    if (static_cast<int>(m_HeldTiles.size()) > m_nMaxBuffers)
        FreeOldestBuffer();
    const std::uint32_t size = PoolBufferSize();
    int index = -1;
    for (std::size_t i = 0; i < m_Buffers.size() && index < 0; ++i)
    {
        CMemoryBuffer& b = *m_Buffers[i];
        // A slot without memory gets a new buffer; a free one is reused if it is large enough, and
        // smaller ones are passed over.
        if (!b.m_pData || (b.m_bFree && b.m_nSize >= size))
        {
            if (!b.m_pData)
            {
                b.m_pData.reset(new (std::nothrow) std::uint8_t[size]());
                b.m_nSize = b.m_pData ? size : 0;
            }
            if (b.m_pData)
            {
                // Clearing is required, not cosmetic: CImageTile::Load leaves a tile without a
                // block as it finds the buffer, so old pixels would show through.
                std::memset(b.m_pData.get(), 0, b.m_nSize);
                index = static_cast<int>(i);
            }
        }
    }
    if (index < 0)
    {
        auto b = std::make_unique<CMemoryBuffer>();
        b->m_pData.reset(new (std::nothrow) std::uint8_t[size]());
        if (!b->m_pData)
            return -1;
        b->m_nSize = size;
        // The vector holds pointers to the buffers, so its growth does not move the pixels that
        // resident tiles point to.
        m_Buffers.push_back(std::move(b));
        index = static_cast<int>(m_Buffers.size()) - 1;
    }
    m_Buffers[static_cast<std::size_t>(index)]->m_bFree = false;
    m_HeldTiles.push_back(tile);
    return index;
}

std::uint8_t* COrvaImage::GetMemoryBuffer(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Buffers.size()))
        return nullptr;
    return m_Buffers[static_cast<std::size_t>(index)]->m_pData.get();
}

// Marks the buffer as free but keeps its memory, which GetFreeMemoryIndex can then hand out again.
bool COrvaImage::UnlockMemoryBuffer(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Buffers.size()))
        return false;
    m_Buffers[static_cast<std::size_t>(index)]->m_bFree = true;
    return true;
}
