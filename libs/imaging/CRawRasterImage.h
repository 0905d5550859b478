// Base of uncompressed rasters whose rows lie at fixed positions in a file: the file and the row
// arithmetic. Subclasses read their header in Open.
#pragma once

#include "core/CFile.h"
#include "imaging/CImage.h"

// The geometry fields start at zero, and a subclass's Open has to set them: with no rows or a zero
// line size both ReadLine overrides answer false. They share one file position, since each read
// seeks in m_File first.
class CRawRasterImage : public CImage
{
public:
    CRawRasterImage() { Reset(); }
    CRawRasterImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse) : CImage(forward, inverse)
    {
        Reset();
    }
    ~CRawRasterImage() override;

    bool Close() override;
    bool IsOpen() const override { return m_bOpen; }
    // m_File knows its path only while open; before and after that the requested path stands in.
    CString GetFilePath() override { return IsOpen() ? m_File.GetFilePath() : RequestedPath(); }
    CString GetFileName() override { return IsOpen() ? m_File.GetFileName() : RequestedName(); }
    // Pixels narrower than a byte cannot be addressed singly by the byte arithmetic of ReadLine.
    bool HasPixelAccess() const override { return m_nBitsPerPixel > 7; }
    bool HasPyramid() const override { return false; }
    unsigned long GetNumColumns() const override { return m_nColumns; }
    unsigned long GetNumRows() const override { return m_nRows; }
    unsigned long GetBitsPerPixel() const override { return m_nBitsPerPixel; }
    unsigned long GetNumComponents() const override { return m_nComponents; }
    bool GetProjectionInfo(CMapProjection&) const override { return false; }
    PHOTOMETRIC_INTERPRETATION GetPhotometricInterpretation() override { return m_Photometric; }
    using CImage::ReadLine;
    // Overriding these two would hide the base's stepped ReadLine; the using-declaration above
    // keeps it callable.
    bool ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer) override;
    bool ReadLine(std::uint32_t row, void* buffer) override;

protected:
    // Opens the raster file for its pixels.
    bool OpenRaster(const CString& path);
    void Reset();

    std::uint32_t m_nDataOffset = 0;
    std::uint32_t m_nColumns = 0;
    std::uint32_t m_nRows = 0;
    std::uint32_t m_nBitsPerPixel = 0;
    // Distance in bytes from one row to the next, and also what a whole-row ReadLine writes, so
    // the caller's buffer must hold this much, padding included.
    std::uint64_t m_nLineSize = 0;
    std::uint32_t m_nComponents = 0;
    PHOTOMETRIC_INTERPRETATION m_Photometric = PHOTOMETRIC_MIN_IS_BLACK;
    CFile m_File;
    bool m_bOpen = false;

private:
    bool ReadBytes(std::uint64_t position, void* buffer, std::uint64_t size);
};
