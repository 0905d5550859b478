/*
 * Reads rows of an uncompressed raster straight from its file by computing each row's byte
 * position. A subclass calls OpenRaster and fills in the geometry; both ReadLine forms check the
 * range and go through ReadBytes. Close ends in Reset, so the geometry must be filled in after any
 * Close.
 */
#include "imaging/CRawRasterImage.h"

#include <algorithm>

CRawRasterImage::~CRawRasterImage()
{
    CRawRasterImage::Close();
}

void CRawRasterImage::Reset()
{
    m_nDataOffset = 0;
    m_nColumns = m_nRows = 0;
    m_nBitsPerPixel = 0;
    m_nLineSize = 0;
    m_nComponents = 0;
    m_Photometric = PHOTOMETRIC_MIN_IS_BLACK;
}

bool CRawRasterImage::Close()
{
    if (m_bOpen)
    {
        try
        {
            m_File.Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
        m_bOpen = false;
    }
    Reset();
    return true;
}

bool CRawRasterImage::OpenRaster(const CString& path)
{
    m_bOpen = m_File.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary) != FALSE;
    return m_bOpen;
}

bool CRawRasterImage::ReadBytes(std::uint64_t position, void* buffer, std::uint64_t size)
{
    // A line size of zero means no geometry has been set yet; the size limit keeps the cast to
    // UINT from cutting the count.
    if (!m_bOpen || m_nLineSize == 0 || size > 0xFFFFFFFFu)
        return false;
    try
    {
        m_File.Seek(static_cast<LONGLONG>(position), CFile::begin);
        return m_File.Read(buffer, static_cast<UINT>(size)) == size;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool CRawRasterImage::ReadLine(std::uint32_t row, void* buffer)
{
    if (row >= m_nRows)
        return false;
    return ReadBytes(m_nDataOffset + static_cast<std::uint64_t>(row) * m_nLineSize, buffer, m_nLineSize);
}

bool CRawRasterImage::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, void* buffer)
{
    if (row >= m_nRows || static_cast<std::uint64_t>(firstColumn) + count > m_nColumns)
        return false;
    // With 24 bits per pixel, column 10 and count 5 start 30 bytes into the row and read 15 bytes.
    const std::uint64_t position = m_nDataOffset + static_cast<std::uint64_t>(row) * m_nLineSize +
                                   static_cast<std::uint64_t>(firstColumn) * m_nBitsPerPixel / 8;
    return ReadBytes(position, buffer, (static_cast<std::uint64_t>(count) * m_nBitsPerPixel + 7) / 8);
}
