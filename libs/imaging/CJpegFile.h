// JPEG files as background images: decoded by libjpeg one scan line at a time from the top,
// restarted from the top for a row behind the decoder, with the last 64 rows of such a restart
// kept in a line cache. Georeferenced by a world file beside the image.
#pragma once

#include "core/CFile.h"
#include "imaging/CImage.h"
#include "imaging/JpegCodec.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

// Rows kept by index, oldest first; full, the oldest entry's buffer is reused for the newest.
class CLineCache
{
public:
    explicit CLineCache(int capacity = 64) : m_nCapacity(capacity) {}
    bool Add(int index, const std::uint8_t* bytes, std::size_t size);
    // The bytes of the row, or null.
    const std::uint8_t* Find(int index) const;
    bool Find(int index, const std::uint8_t*& bytes) const { return (bytes = Find(index)) != nullptr; }
    int GetCapacity() const { return m_nCapacity; }
    int GetCount() const { return static_cast<int>(m_Entries.size()); }

private:
    struct Entry
    {
        std::vector<std::uint8_t> bytes;
        int index = -1;
    };
    std::list<Entry> m_Entries;
    int m_nCapacity;
};

enum JPEGMODE : int
{
    JPEG_COMPRESSING = 0,
    JPEG_DECOMPRESSING = 1,
    JPEG_NOT_STARTED = 2
};

class CJpegFile : public CImage
{
public:
    CJpegFile();
    CJpegFile(const Input_Trans_Params& forward, const Input_Trans_Params& inverse);
    ~CJpegFile() override;
    CJpegFile(const CJpegFile&) = delete;
    CJpegFile& operator=(const CJpegFile&) = delete;

    bool Open(const CString& path, bool computeHistogram) override;
    bool Close() override;
    bool IsOpen() const override { return m_File.m_hFile != CFile::hFileNull; }
    CString GetFilePath() override { return IsOpen() ? m_File.GetFilePath() : RequestedPath(); }
    CString GetFileName() override { return IsOpen() ? m_File.GetFileName() : RequestedName(); }
    bool HasPixelAccess() const override { return true; }
    bool HasPyramid() const override { return false; }
    unsigned long GetNumColumns() const override;
    unsigned long GetNumRows() const override;
    unsigned long GetNumComponents() const override;
    unsigned long GetBitsPerPixel() const override { return GetNumComponents() * 8; }
    bool GetProjectionInfo(CMapProjection&) const override { return false; }
    bool GetImageToMapAffine(CAffine& affine) const override;
    using CImage::ReadLine;
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) override;
    bool ReadLine(std::uint32_t row, void* buffer) override;
    PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() override
    {
        return GetBitsPerPixel() <= 8 ? PHOTOMETRIC_MIN_IS_BLACK : PHOTOMETRIC_RGB_COLOR;
    }

    JPEGMODE GetMode() const { return m_Mode; }
    bool ReadFirst(void* buffer);
    bool ReadNext(void* buffer);
    // Lines the decoder has delivered since its last start (the next line it will deliver).
    std::uint32_t GetNextLine() const { return m_Mode == JPEG_DECOMPRESSING ? m_Decompressor.output_scanline : 0; }
    // Times decoding started from the top, for tests and diagnostics.
    int GetRestarts() const { return m_nRestarts; }
    const CLineCache& GetLineCache() const { return m_LineCache; }

private:
    bool Reinit();
    // Runs one libjpeg step under the error manager; false when the library gave up.
    template <typename F> bool Guard(F&& step);

    JPEGMODE m_Mode = JPEG_NOT_STARTED;
    jpeg_decompress_struct m_Decompressor{};
    OrvaJpeg::ErrorManager m_Error{};
    CFile m_File;
    std::unique_ptr<std::uint8_t[]> m_pLineBuffer;
    CLineCache m_LineCache{64};
    int m_nRestarts = 0;
    bool m_bBroken = false; // a fatal library error left the decompressor unusable
    // The size as opened: a restart rewrites the decompressor's own fields while a pass reads,
    // and other threads ask for the size meanwhile.
    unsigned long m_nColumns = 0, m_nRows = 0, m_nComponents = 0;
};
