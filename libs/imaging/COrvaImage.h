// The own tiled pyramid format ".oif": one image as a chain of levels (level 0 at full
// resolution, then reductions by whole factors), each cut into 256 x 32 tiles compressed one by
// one (none, JPEG, uniform or zlib), with the georeferencing in the file header.
//
// Byte layout (all integers unsigned 32-bit little-endian, offsets from the start of the file):
// a 472-byte header (magic 0x00EAD27C, version, 1, first level offset, colour map offset, 124
// reserved bytes, the 18-byte map projection, 6 reserved, the image-to-map and map-to-image
// affines of 152 bytes each); level records of a 44-byte header followed by 44-byte tile records;
// tile data blocks; an optional colour map block (count, then count values).
//
// COrvaImage reads such files and builds them from other images; CImageBlock is one level and
// CImageTile one tile; a small first-in first-out pool of tile buffers bounds the memory.
#pragma once

#include "core/CFile.h"
#include "imaging/CImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class COrvaImage;
class CSampleField;

constexpr std::uint32_t kOifMagic = 0x00EAD27C;
constexpr std::uint32_t kOifHeaderSize = 472;
constexpr std::uint32_t kOifRecordSize = 44;
constexpr std::uint32_t kOifMaxLevels = 10;

enum OIF_COMPRESSION : std::uint32_t
{
    OIF_NONE = 0,
    OIF_JPEG = 1,
    OIF_UNIFORM = 2,
    OIF_ZLIB = 3
};

// The file header as it lies on disk.
struct OIF_HEADER
{
    std::uint32_t magic;
    std::uint32_t version;
    std::uint32_t unnamed;
    std::uint32_t firstLevelOffset;
    std::uint32_t colorMapOffset;
    std::uint8_t reserved[124];
    std::uint8_t projection[18];
    std::uint8_t reserved2[6];
    std::uint8_t imageToMap[152];
    std::uint8_t mapToImage[152];
};
static_assert(sizeof(OIF_HEADER) == kOifHeaderSize, "the .oif header is 472 bytes");

// One pool entry: a buffer of one level-0 tile.
class CMemoryBuffer
{
public:
    bool m_bFree = true;
    std::unique_ptr<std::uint8_t[]> m_pData;
    std::uint32_t m_nSize = 0;
};

class CImageTile
{
public:
    explicit CImageTile(COrvaImage* owner) : m_pOwner(owner) {}
    ~CImageTile() { ReleaseBuffer(); }
    CImageTile(const CImageTile&) = delete;
    CImageTile& operator=(const CImageTile&) = delete;

    bool ReadRecord(CFile& file);
    bool WriteRecord(CFile& file);
    bool ReadRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, std::uint8_t* out);
    bool WriteRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count,
                  const std::uint8_t* in);
    bool Load(CFile& file);
    bool Flush(CFile& file);
    bool Encode(CFile& file, const std::uint8_t* pixels, std::uint32_t size);
    bool Decode(CFile& file, std::uint8_t* pixels);
    bool AcquireBuffer();
    void ReleaseBuffer();
    bool IsResident() const { return m_pBuffer != nullptr; }
    std::uint32_t ComputedUnpackedSize() const
    {
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_nColumns) * m_nRows * m_nBitsPerPixel / 8);
    }

    std::uint32_t m_nIndex = 0;
    std::uint32_t m_nRows = 0;
    std::uint32_t m_nColumns = 0;
    std::uint32_t m_nBitsPerPixel = 0;
    std::uint32_t m_nFirstColumn = 0;
    std::uint32_t m_nFirstRow = 0;
    std::uint32_t m_nCompression = 0;
    std::uint32_t m_nFillValue = 0;
    std::uint32_t m_nDataOffset = 0;
    std::uint32_t m_nStoredSize = 0;
    std::uint32_t m_nUnpackedSize = 0;
    COrvaImage* m_pOwner;
    CFile* m_pFile = nullptr;
    std::uint8_t* m_pBuffer = nullptr;
    int m_nBufferIndex = -1;
    bool m_bDirty = false;
};

// The level header as it lies on disk (and at the start of CImageBlock).
struct OIF_LEVEL_HEADER
{
    std::uint32_t unnamed;
    std::uint32_t reserved;
    std::uint32_t factor;
    std::uint32_t tileWidth;
    std::uint32_t tileHeight;
    std::uint32_t rows;
    std::uint32_t columns;
    std::uint32_t components;
    std::uint32_t bitsPerPixel;
    std::uint32_t tileCount;
    std::uint32_t nextLevelOffset;
};
static_assert(sizeof(OIF_LEVEL_HEADER) == kOifRecordSize, "a level header is 44 bytes");

class CImageBlock
{
public:
    explicit CImageBlock(COrvaImage* owner) : m_pOwner(owner) {}
    CImageBlock(const CImageBlock&) = delete;
    CImageBlock& operator=(const CImageBlock&) = delete;

    std::uint32_t TilesAcross() const { return (m_Header.columns + m_Header.tileWidth - 1) / m_Header.tileWidth; }
    std::uint32_t TilesDown() const { return (m_Header.rows + m_Header.tileHeight - 1) / m_Header.tileHeight; }
    std::uint32_t GetTileIndex(std::uint32_t row, std::uint32_t column) const;
    bool ReadRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* out);
    bool WriteRow(CFile& file, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, const void* in);
    bool FlushTiles(CFile& file);
    bool Save(CFile& file);
    // Reads a level record and checks it: the geometry of the level, every tile's place and size
    // against its index, and every data block against the file's length.
    bool Load(CFile& file, std::uint32_t offset);
    bool InitFromImage(CFile& file, CImage& source);
    bool InitFromBlock(CFile& file, CImageBlock& source);

    OIF_LEVEL_HEADER m_Header{};
    std::vector<std::unique_ptr<CImageTile>> m_Tiles;
    std::uint32_t m_nRecordPosition = 0;
    COrvaImage* m_pOwner;

private:
    bool CreateTiles(CFile& file, std::uint32_t compression);
};

class COrvaImage : public CImage
{
public:
    COrvaImage();
    ~COrvaImage() override;
    COrvaImage(const COrvaImage&) = delete;
    COrvaImage& operator=(const COrvaImage&) = delete;

    CString GetMapDescription() override;
    bool Open(const CString& path, bool computeHistogram) override;
    bool Close() override;
    bool IsOpen() const override;
    CString GetFilePath() override { return m_strPath; }
    CString GetFileName() override;
    bool HasPixelAccess() const override { return true; }
    bool HasPyramid() const override { return m_Levels.size() > 2; }
    bool HasViewRenderer() override { return false; }
    unsigned long GetNumColumns() const override;
    unsigned long GetNumRows() const override;
    unsigned long GetBitsPerPixel() const override;
    unsigned long GetNumComponents() const override;
    bool GetProjectionInfo(CMapProjection& projection) const override;
    bool GetImageToMapAffine(CAffine& affine) const override;
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, double step, int& outStep,
                  void* buffer) override;
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) override;
    bool ReadLine(std::uint32_t row, void* buffer) override;
    PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() override;

    bool GetMapToImageAffine(CAffine& affine) const;
    bool SetProjectionInfo(const CMapProjection& projection);
    void Reset();
    static void SetDefaultQuality(unsigned quality) { m_wQuality = static_cast<std::uint16_t>(quality > 100 ? 100 : quality); }
    static unsigned GetDefaultQuality() { return m_wQuality; }

    // ---- Builders: each leaves the image open on the new file and answers true, or answers false
    // with no file under the path (the file is built under a temporary name and put in place only
    // when it is complete). ----
    bool CreateFromImage(const CString& path, CImage& source);
    bool CreateFromImage(const CString& path, CImage& source, const CRect& rect);
    bool CreateFromImage(const CString& path, CImage& source, const CRect& rect, const CAffine& affine,
                         const CMapProjection& projection);
    bool CreateFromSampledProjection(const CString& path, CImage& source, CSampleField& field, const CRect& rect,
                                     const CAffine& affine, const CMapProjection& projection);
    bool CreateFromImageTransform(const CString& path, CImage& source, const CRect& rect, const CAffine& affine,
                                  const CMapProjection& projection);
    bool CreateImageFromImages(const CString& path, const CRect& mosaic, CPtrArray& images, CPtrArray& infos,
                               SCALING_TYPE scaling);
    bool WriteHeaders();

    bool DoNearestPixel(CImage& source, const CombineImageInfo& info, const CRect& mosaic, CImageBlock& level);
    bool DoCubicConvolution(CImage& source, const CombineImageInfo& info, const CRect& mosaic, CImageBlock& level);
    bool DoBilinearInterpolation(CImage& source, const CombineImageInfo& info, const CRect& mosaic,
                                 CImageBlock& level);

    // ---- The tile buffer pool ----
    int GetFreeMemoryIndex(CImageTile* tile);
    std::uint8_t* GetMemoryBuffer(int index);
    bool UnlockMemoryBuffer(int index);
    int GetNumBuffers() const { return static_cast<int>(m_HeldTiles.size()); }
    int GetMaxNumBuffers() const { return m_nMaxBuffers; }
    void SetMaxNumBuffers(int n) { m_nMaxBuffers = n; }
    // Pool entries made so far, and the bytes they hold.
    int GetPoolEntries() const { return static_cast<int>(m_Buffers.size()); }
    std::uint64_t GetPoolBytes() const;

    int GetNumLevels() const { return static_cast<int>(m_Levels.size()); }
    CImageBlock* GetLevel(int i) { return i >= 0 && i < GetNumLevels() ? m_Levels[static_cast<size_t>(i)].get() : nullptr; }
    const OIF_HEADER& GetHeader() const { return m_Header; }
    // A row segment of one pyramid level.
    bool ReadLevelRow(int level, std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
    {
        CImageBlock* block = IsOpen() ? GetLevel(level) : nullptr;
        return block && block->ReadRow(m_File, row, firstColumn, count, buffer);
    }

private:
    friend class CImageTile;
    friend class CImageBlock;
    friend class OifTestAccess; // tests put levels of their own under an image
    CImageBlock* GetFirstImage() { return m_Levels.empty() ? nullptr : m_Levels.front().get(); }
    bool Load();
    bool LoadPyramidLevel(std::uint32_t offset, std::uint32_t& next);
    bool ReadColorMap();
    bool FreeOldestBuffer();
    std::uint32_t PoolBufferSize() const;

    // The build steps: set-up under a temporary name, and the end that puts the file in place.
    bool BeginBuild(const CString& path);
    bool FinishBuild(bool ok);
    // A new level of the format's tile size, not yet in the level list.
    std::unique_ptr<CImageBlock> NewLevel(std::uint32_t factor, std::uint32_t columns, std::uint32_t rows,
                                          std::uint32_t bitsPerPixel, std::uint32_t components);
    // Runs the writing steps of a build; a write failure of the file (a full card) or a lack of
    // memory ends it with false. Then puts the file in place or removes it.
    template <typename Steps> bool RunBuild(Steps&& steps);
    bool BuildCopy(const CString& path, CImage& source, CSampleField* field, const CRect& rect, const CAffine& affine,
                   const CMapProjection& projection);
    bool BuildLevels(CImage& source, CSampleField* field, const CRect& rect);
    bool CreatePyramidLevel(CImage& source, std::uint32_t factor, const CRect& rect, CSampleField* field, bool last);
    bool CreatePyramidLevelFromBlock(CImageBlock& level0, std::uint32_t factor, bool last);
    bool BuildReducedLevelsFromBlock(std::uint32_t limit);
    bool SaveColorMap(CImage& source);
    bool WriteHeaderOnly();
    bool Progress(const wchar_t* text, int percent);

    CFile m_File;
    CString m_strPath;      // the file as the caller named it
    CString m_strBuildPath; // the temporary file while a build runs
    OIF_HEADER m_Header{};
    bool m_bLoaded = false;
    bool m_bCarriesColorMap = false;
    bool m_bSampledBuild = false; // a build from a sample field: red-green-blue, no colour map
    std::vector<std::unique_ptr<CImageBlock>> m_Levels;
    std::vector<std::unique_ptr<CMemoryBuffer>> m_Buffers;
    std::vector<CImageTile*> m_HeldTiles;
    int m_nMaxBuffers = 4;
    static std::uint16_t m_wQuality;
};

// File steps of the format's reader: false (never an exception) when the file cannot seek there or
// fewer bytes arrive.
bool OifSeekTo(CFile& file, std::uint64_t offset);
bool OifReadExactly(CFile& file, void* out, std::uint32_t size);

// Reduced levels by the pyramid rule: factors 4, then times 3 (or 2 near the limit) up to the
// limit (the smaller image side / 64). Exposed for tests.
std::vector<std::uint32_t> OifPyramidFactors(std::uint32_t limit);
