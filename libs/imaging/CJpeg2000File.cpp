// CJpeg2000File: views, the reading-count rules and georeferencing from world files or the
// decoder's extended information.
#include "imaging/CJpeg2000File.h"

#include "core/DevicePath.h"

#include <cmath>
#include <cstring>
#include <strings.h>

CJpeg2000File::CJpeg2000File()
{
    NCSecwInit();
}

CJpeg2000File::CJpeg2000File(const Input_Trans_Params& forward, const Input_Trans_Params& inverse)
    : CImage(forward, inverse)
{
    NCSecwInit();
}

CJpeg2000File::~CJpeg2000File()
{
    Close();
    NCSecwShutdown();
}

CString CJpeg2000File::GetFileName()
{
    const int slash = std::max(m_strPath.ReverseFind(L'\\'), m_strPath.ReverseFind(L'/'));
    return m_strPath.Mid(slash + 1);
}

void CJpeg2000File::HandleErrorCode(NCSError error, bool close)
{
    m_nLastError = error;
    const char* text = NCSGetErrorText(error);
    m_strLastError = CString(DevicePath::Utf8ToWide(text ? text : "").c_str());
    if (close)
        Close();
}

bool CJpeg2000File::Open(const CString& path, bool /*computeHistogram*/)
{
    if (IsOpen())
        Close();
    m_strPath = path;
    m_nLastError = NCS_SUCCESS;
    m_strLastError.Empty();
    // The library takes a host file name in the platform's 8-bit character set (UTF-8 here).
    std::filesystem::path host;
    if (!DevicePath::ToHost(path.GetString(), host))
    {
        HandleErrorCode(NCS_FILE_OPEN_FAILED, false);
        return false;
    }
    const std::string name = host.string();
    if (name.size() >= 256)
    {
        HandleErrorCode(NCS_FILE_OPEN_FAILED, false);
        return false;
    }
    NCSError error = NCScbmOpenFileView(name.c_str(), &m_pView, nullptr);
    if (error != NCS_SUCCESS)
    {
        m_pView = nullptr;
        HandleErrorCode(error, false);
        return false;
    }
    error = NCScbmGetViewFileInfo(m_pView, &m_pFileInfo);
    if (error != NCS_SUCCESS)
    {
        HandleErrorCode(error, false);
        NCScbmCloseFileViewEx(m_pView, true);
        m_pView = nullptr;
        return false;
    }
    error = NCScbmGetViewFileInfoEx(m_pView, &m_pFileInfoEx);
    if (error != NCS_SUCCESS)
    {
        m_pFileInfoEx = nullptr;
        HandleErrorCode(error, false);
    }
    m_nColumns = m_pFileInfo->nSizeX;
    m_nRows = m_pFileInfo->nSizeY;
    m_nBands = m_pFileInfo->nBands;
    if (m_nColumns == 0 || m_nRows == 0 || m_nColumns > kMaxImageDimension || m_nRows > kMaxImageDimension)
    {
        Close();
        return false;
    }
    // The whole-image view always starts at (0, 0): an origin is a map coordinate, not a pixel.
    m_nFirstColumn = 0;
    m_nFirstRow = 0;
    m_BandList.resize(m_nBands);
    for (std::uint32_t i = 0; i < m_nBands; ++i)
        m_BandList[i] = i;
    if (!SetView(0, 0, m_nColumns - 1, m_nRows - 1, m_nColumns, m_nRows))
        return false;
    m_bViewRecorded = false;
    m_pLineBuffer.reset(new std::uint8_t[GetLineSizeInBytes()]());
    SetDefaultParameters();
    m_nLastError = NCS_SUCCESS;
    m_strLastError.Empty();
    return true;
}

bool CJpeg2000File::Close()
{
    if (m_pView)
    {
        const NCSError error = NCScbmCloseFileViewEx(m_pView, true);
        if (error != NCS_SUCCESS)
        {
            m_nLastError = error;
            return false;
        }
        m_pView = nullptr;
        m_strPath.Empty();
    }
    m_BandList.clear();
    m_nLinesRead = 0;
    m_nColumns = m_nRows = m_nBands = 0;
    m_nFirstColumn = m_nFirstRow = 0;
    m_pFileInfo = nullptr;
    m_pFileInfoEx = nullptr;
    m_pViewInfo = nullptr;
    m_bViewRecorded = false;
    m_pLineBuffer.reset();
    return true;
}

bool CJpeg2000File::SetView(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
                            std::uint32_t columns, std::uint32_t rows)
{
    const NCSError error = NCScbmSetFileView(m_pView, m_nBands, m_BandList.data(), left, top, right, bottom, columns, rows);
    ++m_nViewsSet;
    if (error != NCS_SUCCESS)
    {
        HandleErrorCode(error, true);
        return false;
    }
    m_nLinesRead = 0;
    NCScbmGetViewInfo(m_pView, &m_pViewInfo);
    if (m_pViewInfo)
    {
        m_RecordedView = *m_pViewInfo;
        m_bViewRecorded = true;
    }
    return true;
}

bool CJpeg2000File::ReadNext(void* buffer)
{
    if (!m_pViewInfo || m_nLinesRead >= m_pViewInfo->nSizeY)
        return false;
    const NCSReadStatus status = NCScbmReadViewLineBGR(m_pView, static_cast<std::uint8_t*>(buffer));
    if (status == NCSECW_READ_OK)
    {
        ++m_nLinesRead;
        return true;
    }
    if (status == NCSECW_READ_FAILED || status == NCSECW_READ_CANCELLED)
    {
        ++m_nLinesRead;
        HandleErrorCode(NCS_DECODE_FAILED, false);
    }
    return false;
}

bool CJpeg2000File::ReadFirst(void* buffer)
{
    if (m_nLinesRead != 0)
    {
        NCSFileViewSetInfo* info = nullptr;
        NCScbmGetViewInfo(m_pView, &info);
        if (!info)
            return false;
        const NCSFileViewSetInfo v = *info;
        const NCSError error =
            NCScbmSetFileView(m_pView, v.nBands, m_BandList.data(), v.nTopX, v.nLeftY, v.nBottomX, v.nRightY, v.nSizeX, v.nSizeY);
        if (error != NCS_SUCCESS)
        {
            HandleErrorCode(error, true);
            return false;
        }
        m_nLinesRead = 0;
    }
    return ReadNext(buffer);
}

bool CJpeg2000File::ReadRow(std::uint32_t row, void* buffer)
{
    if (!IsOpen() || buffer == nullptr || !m_pViewInfo || row >= m_pViewInfo->nSizeY)
        return false;
    // Reads on until line row is delivered; a failed line counts and the reading goes on.
    auto advance = [&](bool ok) {
        while (m_nLinesRead <= row)
        {
            const std::uint64_t before = m_nLinesRead;
            ok = ReadNext(buffer);
            if (m_nLinesRead == before)
                break;
        }
        return ok;
    };
    if (row == 0 || row + 1 < m_nLinesRead)
    {
        const bool ok = ReadFirst(buffer);
        if (!IsOpen())
            return false;
        return m_nLinesRead > row ? ok : advance(ok);
    }
    if (row >= m_nLinesRead)
        return advance(false);
    // The line delivered last: nothing is read.
    return false;
}

bool CJpeg2000File::ReadLine(std::uint32_t row, std::uint32_t, std::uint32_t, void* buffer)
{
    return ReadRow(row, buffer);
}

bool CJpeg2000File::ReadViewLine(std::uint32_t line, std::uint32_t top, std::uint32_t left, std::uint32_t height,
                                 std::uint32_t width, std::uint32_t viewRows, std::uint32_t viewColumns, void* buffer)
{
    if (!IsOpen() || width == 0 || height == 0)
        return false;
    if (!m_bViewRecorded || line == 0)
    {
        if (!SetView(left, top, left + width - 1, top + height - 1, viewColumns, viewRows))
            return false;
    }
    else
    {
        NCSFileViewSetInfo* current = nullptr;
        NCScbmGetViewInfo(m_pView, &current);
        const NCSFileViewSetInfo& r = m_RecordedView;
        if (!current || current->nBands != r.nBands || current->nTopX != r.nTopX || current->nLeftY != r.nLeftY ||
            current->nBottomX != r.nBottomX || current->nRightY != r.nRightY || current->nSizeX != r.nSizeX ||
            current->nSizeY != r.nSizeY || current->nBlocksInView != r.nBlocksInView ||
            current->nBlocksAvailable != r.nBlocksAvailable ||
            current->nBlocksAvailableAtSetView != r.nBlocksAvailableAtSetView)
        {
            // The library's view changed under the renderer: set the requested one again and
            // count its lines from its start.
            if (!SetView(left, top, left + width - 1, top + height - 1, viewColumns, viewRows))
                return false;
        }
    }
    return ReadRow(line, buffer);
}

bool CJpeg2000File::GetProjectionInfo(CMapProjection& projection) const
{
    if (!m_pFileInfo)
        return false;
    projection.SetDistUnits(m_pFileInfo->eCellSizeUnits == NCS_UNITS_FEET ? 1 : 0);
    if (!m_pFileInfoEx)
        return false;
    const char* proj = m_pFileInfoEx->szProjection ? m_pFileInfoEx->szProjection : "";
    const char* datum = m_pFileInfoEx->szDatum ? m_pFileInfoEx->szDatum : "";
    if (strcasecmp(proj, "GEODETIC") == 0)
        projection.SetCoordSys(3);
    if (strcasecmp(datum, "NAD83") == 0)
        projection.SetHDatum(3);
    else if (strcasecmp(datum, "NAD27") == 0)
        projection.SetHDatum(2);
    else if (strcasecmp(datum, "WGS84") == 0 || strcasecmp(datum, "WGS_1984") == 0)
        projection.SetHDatum(1);
    else
        return false;
    return true;
}

bool CJpeg2000File::GetImageToMapAffine(CAffine& affine) const
{
    CJpeg2000File& self = const_cast<CJpeg2000File&>(*this);
    affine.SetToIdentity();
    bool read = ReadWorldFile(affine);
    if (!read && m_pFileInfoEx)
    {
        affine.SetScaleAndOffset(m_pFileInfoEx->fCellIncrementX, m_pFileInfoEx->fCellIncrementY,
                                 m_pFileInfoEx->fOriginX, m_pFileInfoEx->fOriginY);
        read = true;
        if (std::trunc(m_pFileInfoEx->fCellIncrementX) == 0)
            m_bCellsInDegrees = true;
        const int units = m_bCellsInDegrees ? NCS_UNITS_DEGREES : m_pFileInfoEx->eCellSizeUnits;
        self.m_LinearUnits = units == NCS_UNITS_DEGREES ? UNITS_DEGREES
                             : units == NCS_UNITS_FEET  ? UNITS_US_SURVEY_FEET
                                                        : UNITS_NOT_SET;
    }
    if (affine.GetOffsetX() > -360 && affine.GetOffsetX() < 360 && affine.GetOffsetY() > -90 &&
        affine.GetOffsetY() < 90 && affine.GetScaleX() < 0.1)
        self.m_LinearUnits = UNITS_DEGREES;
    if (read && m_LinearUnits != UNITS_NOT_SET)
    {
        const double f = GetConversionToMeters(affine, true);
        if (m_LinearUnits == UNITS_DEGREES)
        {
            double e = 0, n = 0, h = 0;
            self.LatLonToMeters(affine.GetOffsetY(), affine.GetOffsetX(), 0, e, n, h, false);
            affine.SetScaleAndOffset(affine.GetScaleX() * f, affine.GetScaleY() * f, e, n);
        }
        else
            affine.SetScaleAndOffset(affine.GetScaleX() * f, affine.GetScaleY() * f, affine.GetOffsetX() * f,
                                     affine.GetOffsetY() * f);
    }
    return read;
}
