// The library's own reader of TIFF and GeoTIFF files: the first image file directory, strips and
// tiles (uncompressed chunky or planar, PackBits, CCITT Group 4 through libtiff's decoder) served
// through a line cache, and the georeferencing of the GeoTIFF tags.
#pragma once

#include "core/CFile.h"
#include "imaging/CImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CG4Decoder;
class TIFFImage;

// One directory entry as held in memory. Counts are kept whole (32 bits), so that every array is
// read with its real length and never past it.
class IFDEntry
{
public:
    IFDEntry() = default;

    std::uint32_t GetValueOffset() const { return m_nValueOffset; }
    // Decodes the 4-byte value field; true for a value of a signed type held in the entry.
    bool SetValueOffset(const std::uint8_t raw[4], bool swap);
    std::uint32_t GetBytesPerElement() const;
    std::uint64_t GetTotalNumBytes() const
    {
        return static_cast<std::uint64_t>(GetBytesPerElement()) * m_nCount;
    }
    bool IsOffset() const { return GetTotalNumBytes() > 4; }
    bool IsSigned() const { return m_nType == 6 || m_nType == 8 || m_nType == 9; }

    std::uint16_t m_nTag = 0;
    std::uint16_t m_nType = 0;
    std::uint32_t m_nCount = 0;
    std::uint32_t m_nValueOffset = 0;
    std::uint8_t m_Raw[4] = {0, 0, 0, 0}; // the value field as stored
};

// The entries of one image file directory.
class ImageFileDirectory
{
public:
    ImageFileDirectory(TIFFImage& image, std::uint32_t offset);

    std::uint32_t GetNumEntries() const { return static_cast<std::uint32_t>(m_Entries.size()); }
    bool GetEntry(IFDEntry& entry, std::uint32_t index) const;
    bool IsLast() const { return m_nNextOffset == 0; }
    std::uint32_t GetNextOffset() const { return m_nNextOffset; }
    std::unique_ptr<ImageFileDirectory> GetNextDirectory(TIFFImage& image) const;

private:
    std::vector<IFDEntry> m_Entries;
    std::uint32_t m_nNextOffset = 0;
};

// A band of consecutive rows held in memory.
class ImageCache
{
public:
    ImageCache() = default;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    bool SetMetrics(std::uint32_t firstLine, std::uint32_t lineCount, std::uint64_t lineSize);
    bool Load(const void* source, std::uint32_t firstLine, std::uint32_t lineCount, std::uint64_t lineSize);
    bool IsInCache(std::uint32_t row) const
    {
        return m_pBuffer && m_nLineCount > 0 && row >= m_nFirstLine && row <= m_nLastLine;
    }
    std::uint8_t* GetLinePtr(std::uint32_t row) const
    {
        return IsInCache(row) ? m_pBuffer.get() + (row - m_nFirstLine) * m_nLineSize : nullptr;
    }
    std::uint8_t* GetBuffer() const { return m_pBuffer.get(); }
    bool Flush();
    std::uint64_t GetUsedSize() const { return m_nUsedSize; }
    std::uint64_t GetLineSize() const { return m_nLineSize; }
    std::uint32_t GetFirstLine() const { return m_nFirstLine; }
    std::uint32_t GetLineCount() const { return m_nLineCount; }

    // Tiled images: which tiles of the held band have been read.
    std::vector<bool> m_TilesLoaded;

private:
    bool Allocate(std::uint64_t size);

    std::uint64_t m_nLineSize = 0;
    std::uint32_t m_nLineCount = 0;
    std::uint32_t m_nFirstLine = 0;
    std::uint32_t m_nLastLine = 0;
    std::uint64_t m_nUsedSize = 0;
    std::uint64_t m_nAllocatedSize = 0;
    std::unique_ptr<std::uint8_t[]> m_pBuffer;
};

// A GeoTIFF key as stored in the GeoKey directory.
struct GeoKey
{
    std::uint16_t KeyID;
    std::uint16_t TIFFTagLocation;
    std::uint16_t Count;
    std::uint16_t Value_Offset;
};

// The GeoTIFF keys the reader takes.
class GeoTIFFInfo
{
public:
    GeoTIFFInfo() { Clear(); }
    void Clear();
    bool IsSet() const { return m_bSet; }
    void Update(const GeoKey& key);

    std::int32_t m_nModelType;
    std::int32_t m_nRasterType;
    std::int32_t m_nProjectedCS;
    std::int32_t m_nGeographicCS;
    std::int32_t m_nLinearUnits;
    std::int32_t m_nEllipsoid;
    std::int32_t m_nPrimeMeridian;
    std::int32_t m_nProjection;
    std::int32_t m_nGeodeticDatum;
    std::int32_t m_nVerticalCS;
    std::int32_t m_nCoordTransform;
    bool m_bSet;
};

class TIFFImage : public CImage
{
public:
    TIFFImage();
    TIFFImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse);
    ~TIFFImage() override;
    TIFFImage(const TIFFImage&) = delete;
    // Opens the other image's file in this one and takes its display parameters (OpenFrom).
    TIFFImage& operator=(const TIFFImage& other)
    {
        OpenFrom(other);
        return *this;
    }

    CString GetMapDescription() override;
    bool Open(const CString& path, bool computeHistogram) override;
    // Reads a GeoTIFF held in memory (the one in a JPEG 2000 file's GeoJP2 box) for its tags and
    // georeferencing; its pixels are not read. The bytes are copied.
    bool OpenMemory(const std::uint8_t* data, std::uint64_t size);
    bool Close() override;
    bool IsOpen() const override { return m_bOpen; }
    bool IsSupportedFormat() const override;
    CString GetFilePath() override { return IsOpen() ? m_File.GetFilePath() : RequestedPath(); }
    CString GetFileName() override { return IsOpen() ? m_File.GetFileName() : RequestedName(); }
    bool HasPixelAccess() const override { return GetBitsPerPixel() >= 8; }
    bool HasPyramid() const override { return false; }
    unsigned long GetNumColumns() const override { return m_nImageWidth; }
    unsigned long GetNumRows() const override { return m_nImageLength; }
    unsigned long GetBitsPerPixel() const override
    {
        return static_cast<unsigned long>(m_nBitsPerSample) * m_nSamplesPerPixel;
    }
    unsigned long GetNumComponents() const override { return m_nSamplesPerPixel; }
    bool GetProjectionInfo(CMapProjection& projection) const override;
    std::string GetCoordSysDefinition() const override;
    bool GetImageToMapAffine(CAffine& affine) const override;
    using CImage::ReadLine;
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) override;
    bool ReadLine(std::uint32_t row, void* buffer) override;
    PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() override { return m_Photometric; }

    bool IsCompressed() const { return m_nCompression != 1; }
    std::uint32_t GetCompressionType() const { return m_nCompression; }
    bool SetCacheSize(std::uint32_t bytes);
    // File offset of a row in one plane of a planar image; 0 when it lies outside the strips.
    std::uint64_t SeekToPlanarPosition(std::uint32_t row, std::uint32_t plane);

    // Structure as read (for callers that inspect the file).
    bool IsBigEndian() const { return m_nBigEndian != 0; }
    std::uint32_t GetTileWidth() const { return m_nTileWidth; }
    std::uint32_t GetTileLength() const { return m_nTileLength; }
    std::uint32_t GetRowsPerStrip() const { return m_nRowsPerStrip; }
    std::uint32_t GetPlanarConfiguration() const { return m_nPlanarConfig; }
    std::uint32_t GetFillOrder() const { return m_nFillOrder; }
    std::uint32_t GetBitsPerSample() const { return m_nBitsPerSample; }
    const std::vector<std::uint32_t>& GetStripOffsets() const { return m_StripOffsets; }
    const std::vector<std::uint32_t>& GetTileOffsets() const { return m_TileOffsets; }
    const std::vector<std::uint32_t>& GetBitsPerSampleValues() const { return m_BitsPerSampleValues; }
    const std::vector<std::uint32_t>& GetColorMap() const { return m_ColorMap; }
    const std::vector<double>& GetTiePoints() const { return m_TiePoints; }
    const std::vector<double>& GetPixelScale() const { return m_PixelScale; }
    const std::vector<double>& GetTransformation() const { return m_Transformation; }
    const GeoTIFFInfo& GetGeoTIFFInfo() const { return m_GeoInfo; }
    const std::uint16_t* GetGeoKeyHeader() const { return m_GeoKeyHeader; }

    // Byte order of the open file.
    bool HasToSwap() const { return m_bOpen && m_nBigEndian == 1; }
    std::uint16_t ConvertINT16(const std::uint8_t* p) const;
    std::uint32_t ConvertINT32(const std::uint8_t* p) const;
    float ConvertFloat(const std::uint8_t* p) const;
    double ConvertDouble(const std::uint8_t* p) const;

    // Reads bytes at a file position; the number read (0 on any error).
    size_t ReadAt(std::uint64_t offset, void* buffer, size_t size);
    std::uint64_t GetFileSize() const { return m_nFileSize; }

private:
    void Invalidate();
    // The header and the first directory's tags of the open file; false (closed) when unusable.
    bool ReadStructure();
    bool ParseTIFFTag(const IFDEntry& entry);
    bool ReadSingleInteger(const IFDEntry& entry, std::uint32_t& value);
    bool ReadArrayInteger(const IFDEntry& entry, std::vector<std::uint32_t>& values);
    bool ReadColorMap(const IFDEntry& entry);
    bool ReadArrayDouble(const IFDEntry& entry, std::vector<double>& values);
    bool ReadArrayASCII(const IFDEntry& entry);
    bool ReadGeoDirectory(const IFDEntry& entry);
    bool ConvertElement(const IFDEntry& entry, const std::uint8_t* p, std::uint32_t& value) const;

    bool SeekToPosition(std::uint32_t row);
    bool LoadCache(std::uint32_t row);
    bool LoadCacheFromTiles(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count);
    bool LoadTiles(std::uint32_t firstTile, std::uint32_t lastTile);
    bool LoadChunky(std::uint32_t first, std::uint32_t count);
    bool LoadPlanar(std::uint32_t first, std::uint32_t count);
    bool ReadPackBitsDecompress(std::uint8_t* buffer, std::uint64_t size);
    bool DecompressCCITT4(std::uint8_t* buffer, std::uint64_t size, std::uint32_t rows);
    bool EnsureRow(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count);

    CFile m_File;
    std::vector<std::uint8_t> m_Memory; // the file's bytes when it was opened from memory
    bool m_bOpen = false;
    std::uint64_t m_nFileSize = 0;
    std::uint64_t m_nPosition = 0; // where the next strip load starts
    std::uint32_t m_nBigEndian = 0;
    std::uint32_t m_nFirstIFDOffset = 0;
    std::uint32_t m_nImageWidth = 0;
    std::uint32_t m_nImageLength = 0;
    std::uint32_t m_nTileWidth = 0;
    std::uint32_t m_nTileLength = 0;
    std::vector<std::uint32_t> m_TileOffsets;
    PHOTOMETRIC_INTERPRETATION m_Photometric = PHOTOMETRIC_MIN_IS_BLACK;
    std::uint32_t m_nCompression = 0;
    std::uint32_t m_nBitsPerSample = 1;
    std::uint32_t m_nSamplesPerPixel = 1;
    std::uint32_t m_nRowsPerStrip = 0;
    std::uint32_t m_nPlanarConfig = 1;
    std::uint32_t m_nCurrentStrip = 0xFFFFFFFFu;
    std::uint32_t m_nBitsPerPixel = 0;
    std::uint64_t m_nLineSize = 0;
    std::uint32_t m_nCacheSize = 16384;
    std::uint32_t m_nFillOrder = 1;
    ImageCache m_Cache;
    std::vector<std::uint32_t> m_StripOffsets;
    std::vector<std::uint32_t> m_StripByteCounts; // compressed size of each strip; may be empty
    std::vector<std::uint32_t> m_BitsPerSampleValues;
    std::vector<double> m_TiePoints;
    std::vector<double> m_PixelScale;
    std::vector<double> m_Transformation;
    std::vector<char> m_GeoText; // with its terminating NUL; empty when none
    std::uint16_t m_GeoKeyHeader[4] = {0, 0, 0, 0};
    GeoTIFFInfo m_GeoInfo;
    // The keys whose values stand in the double parameters (a system defined key by key), and
    // those parameters.
    std::vector<GeoKey> m_DoubleKeys;
    std::vector<double> m_GeoDoubles;
    std::vector<std::uint8_t> m_Scratch; // compressed input and tile reads
    std::unique_ptr<CG4Decoder> m_pG4;   // Group 4 decoder state, kept while strips share a shape
};

// The projection record of a projected coordinate system's EPSG code, from the GeoTIFF tables;
// false for a code they do not hold.
bool ProjectionFromEpsgCode(int code, CMapProjection& projection);
