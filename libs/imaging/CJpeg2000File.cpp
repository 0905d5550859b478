// CJpeg2000File: views, the reading-count rules and georeferencing from world files or the
// decoder's extended information.
#include "imaging/CJpeg2000File.h"
#include <string>
#include <cstdlib>
#include <cctype>
#include "imaging/TIFFImage.h"

#include "core/DevicePath.h"
#include "geodetic/Geodetic.h"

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
        ReadGeoreferencingBoxes();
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
    m_BoxInfo = NCSFileViewFileInfoEx{};
    m_strBoxDatum.clear();
    m_strBoxProjection.clear();
    m_nBoxEpsg = 0;
    m_bBoxInternationalFeet = false;
    m_strBoxDefinition.clear();
    m_bCellsInDegrees = false;
    m_pViewInfo = nullptr;
    m_bViewRecorded = false;
    m_pLineBuffer.reset();
    return true;
}

bool CJpeg2000File::SetView(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
                            std::uint32_t columns, std::uint32_t rows)
{
    const NCSError error =
        NCScbmSetFileView(m_pView, m_nBands, m_BandList.data(), left, top, right, bottom, columns, rows);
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
        const NCSError error = NCScbmSetFileView(m_pView, v.nBands, m_BandList.data(), v.nTopX, v.nLeftY,
                                                 v.nBottomX, v.nRightY, v.nSizeX, v.nSizeY);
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
    auto advance = [&](bool ok)
    {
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

bool CJpeg2000File::ReadViewLine(std::uint32_t line, std::uint32_t top, std::uint32_t left,
                                 std::uint32_t height, std::uint32_t width, std::uint32_t viewRows,
                                 std::uint32_t viewColumns, void* buffer)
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
        if (!current || current->nBands != r.nBands || current->nTopX != r.nTopX ||
            current->nLeftY != r.nLeftY || current->nBottomX != r.nBottomX || current->nRightY != r.nRightY ||
            current->nSizeX != r.nSizeX || current->nSizeY != r.nSizeY ||
            current->nBlocksInView != r.nBlocksInView || current->nBlocksAvailable != r.nBlocksAvailable ||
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

namespace
{
// The datum and projection texts of the decoding library for an EPSG code: geographic systems
// are "GEODETIC" on their datum, projected ones are named by their code on the datum of its
// family (UTM and State Plane of WGS 84, NAD83 and NAD27).
void DatumAndProjectionOf(int code, bool geographic, std::string& datum, std::string& projection)
{
    if (geographic)
    {
        projection = "GEODETIC";
        datum = code == 4326 ? "WGS84" : code == 4269 ? "NAD83" : code == 4267 ? "NAD27" : "RAW";
        return;
    }
    projection = "EPSG:" + std::to_string(code);
    if ((code >= 32601 && code <= 32660) || (code >= 32701 && code <= 32760))
        datum = "WGS84";
    else if ((code >= 26903 && code <= 26923) || (code >= 26929 && code <= 26998) ||
             (code >= 32100 && code <= 32161))
        datum = "NAD83";
    else if ((code >= 26703 && code <= 26722) || (code >= 26729 && code <= 26798) ||
             (code >= 32001 && code <= 32058))
        datum = "NAD27";
    else
        datum = "RAW";
}

// The EPSG code at the end of a GML srsName ("EPSG:32610", "urn:ogc:def:crs:EPSG::32610",
// "http://www.opengis.net/def/crs/EPSG/0/32610"); 0 when there is none.
int EpsgOfSrsName(const std::string& name)
{
    size_t end = name.size();
    size_t start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    if (start == end || end - start > 6 || name.find("EPSG") == std::string::npos)
        return 0;
    return std::stoi(name.substr(start, end - start));
}

// The text of the first element named tag (with any namespace prefix) after position from, and
// where it ends; false when there is none.
bool ElementText(const std::string& xml, const std::string& tag, size_t from, std::string& text, size_t& end)
{
    for (size_t at = xml.find(tag, from); at != std::string::npos; at = xml.find(tag, at + 1))
    {
        // A start tag: "<tag" or "<prefix:tag", followed by ">" or blanks and attributes.
        const size_t lt = xml.rfind('<', at);
        if (lt == std::string::npos || xml[lt + 1] == '/' || xml.find_first_of("<>", lt + 1) < at)
            continue;
        const char after = at + tag.size() < xml.size() ? xml[at + tag.size()] : '\0';
        if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
            continue;
        const size_t gt = xml.find('>', at);
        const size_t close = gt == std::string::npos ? gt : xml.find('<', gt);
        if (close == std::string::npos)
            return false;
        text = xml.substr(gt + 1, close - gt - 1);
        end = close;
        return true;
    }
    return false;
}

// The numbers of a text, separated by blanks or commas.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> values;
    const char* p = text.c_str();
    while (*p)
    {
        char* next = nullptr;
        const double v = std::strtod(p, &next);
        if (next == p)
        {
            ++p;
            continue;
        }
        values.push_back(v);
        p = next;
    }
    return values;
}

// The srsName attribute of the first element that carries one.
std::string SrsName(const std::string& xml)
{
    const size_t at = xml.find("srsName=");
    if (at == std::string::npos || at + 9 >= xml.size())
        return {};
    const char quote = xml[at + 8];
    const size_t end = xml.find(quote, at + 9);
    return end == std::string::npos ? std::string() : xml.substr(at + 9, end - at - 9);
}
} // namespace

void CJpeg2000File::ReadGeoreferencingBoxes()
{
    NCSGeoBoxes boxes{};
    if (!m_pView || !m_pFileInfo || NCScbmGetViewGeoBoxes(m_pView, &boxes) != NCS_SUCCESS)
        return;
    static_cast<NCSFileViewFileInfo&>(m_BoxInfo) = *m_pFileInfo;
    const bool read = (boxes.geoTiff && ReadGeoJp2(boxes.geoTiff, boxes.geoTiffSize)) ||
                      (boxes.gml && ReadGmlJp2(std::string(boxes.gml, static_cast<size_t>(boxes.gmlSize))));
    if (!read)
        return;
    m_BoxInfo.szDatum = m_strBoxDatum.c_str();
    m_BoxInfo.szProjection = m_strBoxProjection.c_str();
    m_pFileInfoEx = &m_BoxInfo;
}

// The GeoJP2 box holds a GeoTIFF of one pixel that carries the image's georeferencing: the
// program's GeoTIFF reader reads it; its tie point and pixel scale (or its transformation) place
// the JPEG 2000 image, whose pixels have the same size.
bool CJpeg2000File::ReadGeoJp2(const std::uint8_t* data, std::uint64_t size)
{
    TIFFImage tiff;
    if (!tiff.OpenMemory(data, size))
        return false;
    const GeoTIFFInfo& g = tiff.GetGeoTIFFInfo();
    const std::vector<double>& tie = tiff.GetTiePoints();
    const std::vector<double>& scale = tiff.GetPixelScale();
    const std::vector<double>& t = tiff.GetTransformation();
    double originX = 0, originY = 0, cellX = 0, cellY = 0;
    if (t.size() == 16 && t[1] == 0.0 && t[4] == 0.0)
    {
        cellX = t[0], cellY = t[5], originX = t[3], originY = t[7];
    }
    else if (tie.size() >= 6 && scale.size() >= 2 && scale[0] != 0.0 && scale[1] != 0.0)
    {
        cellX = scale[0], cellY = -scale[1];
        originX = tie[3] - tie[0] * cellX;
        originY = tie[4] - tie[1] * cellY;
    }
    else
        return false;
    // A tie point of a pixel's centre (PixelIsPoint) is half a pixel inside its corner.
    if (g.m_nRasterType == 2)
    {
        originX -= cellX / 2;
        originY -= cellY / 2;
    }
    m_BoxInfo.fOriginX = originX;
    m_BoxInfo.fOriginY = originY;
    m_BoxInfo.fCellIncrementX = cellX;
    m_BoxInfo.fCellIncrementY = cellY;
    const bool geographic = g.m_nModelType == 2;
    const int code = geographic ? g.m_nGeographicCS : g.m_nProjectedCS;
    // Linear units: metres unless the key names US survey feet (9003) or feet (9002).
    m_BoxInfo.eCellSizeUnits = geographic                                               ? NCS_UNITS_DEGREES
                               : (g.m_nLinearUnits == 9002 || g.m_nLinearUnits == 9003) ? NCS_UNITS_FEET
                                                                                        : NCS_UNITS_METERS;
    m_bBoxInternationalFeet = !geographic && g.m_nLinearUnits == 9002;
    m_strBoxDefinition = geographic ? std::string() : tiff.GetCoordSysDefinition();
    DatumAndProjectionOf(code, geographic, m_strBoxDatum, m_strBoxProjection);
    m_nBoxEpsg = geographic ? 0 : code;
    return true;
}

// A GMLJP2 grid: the origin is the centre of the first pixel and the two offset vectors are the
// steps of a column and of a row, each in the order of the coordinate system's axes (latitude
// first for a geographic system named by its URN).
bool CJpeg2000File::ReadGmlJp2(const std::string& gml)
{
    std::string text;
    size_t end = 0;
    if (!ElementText(gml, "pos", gml.find("origin"), text, end) &&
        !ElementText(gml, "coordinates", gml.find("origin"), text, end))
        return false;
    const std::vector<double> origin = Numbers(text);
    std::string first, second;
    size_t end1 = 0, end2 = 0;
    if (origin.size() < 2 || !ElementText(gml, "offsetVector", 0, first, end1) ||
        !ElementText(gml, "offsetVector", end1, second, end2))
        return false;
    std::vector<double> column = Numbers(first), row = Numbers(second);
    if (column.size() < 2 || row.size() < 2)
        return false;
    const std::string srs = SrsName(gml);
    const int code = EpsgOfSrsName(srs);
    const bool geographic = code == 4326 || code == 4269 || code == 4267;
    double x = origin[0], y = origin[1];
    if (geographic && (srs.rfind("urn:", 0) == 0 || srs.find("/def/crs/") != std::string::npos))
    {
        // Named by its URN, a geographic system has latitude as its first axis.
        std::swap(x, y);
        std::swap(column[0], column[1]);
        std::swap(row[0], row[1]);
    }
    // A grid turned against the axes is not placed by an origin and two cell sizes.
    if (column[1] != 0.0 || row[0] != 0.0)
        return false;
    const double cellX = column[0], cellY = row[1];
    if (cellX == 0.0 || cellY == 0.0)
        return false;
    m_BoxInfo.fOriginX = x - cellX / 2;
    m_BoxInfo.fOriginY = y - cellY / 2;
    m_BoxInfo.fCellIncrementX = cellX;
    m_BoxInfo.fCellIncrementY = cellY;
    // A projected system's coordinates are in its own linear unit, which its EPSG code names (the
    // box carries no unit of its own): US survey feet for a State Plane 1927 zone, say.
    m_BoxInfo.eCellSizeUnits = geographic ? NCS_UNITS_DEGREES : NCS_UNITS_METERS;
    double unit = 1.0;
    m_bBoxInternationalFeet = false;
    if (!geographic && code > 0 && Geodetic_SystemUnit(("EPSG:" + std::to_string(code)).c_str(), &unit) == 1)
    {
        const bool usFeet = std::fabs(unit - 1200.0 / 3937.0) < 1e-12;
        m_bBoxInternationalFeet = std::fabs(unit - 0.3048) < 1e-12;
        if (usFeet || m_bBoxInternationalFeet)
            m_BoxInfo.eCellSizeUnits = NCS_UNITS_FEET;
    }
    DatumAndProjectionOf(code, geographic, m_strBoxDatum, m_strBoxProjection);
    m_nBoxEpsg = geographic ? 0 : code;
    return true;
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
    // A projected system that the georeferencing boxes named by its EPSG code, as a GeoTIFF
    // names it: the whole projection record.
    if (m_nBoxEpsg != 0 && m_pFileInfoEx == &m_BoxInfo)
    {
        CMapProjection named;
        if (ProjectionFromEpsgCode(m_nBoxEpsg, named))
        {
            named.SetDistUnits(projection.GetDistUnits());
            projection = named;
        }
    }
    return true;
}

std::string CJpeg2000File::GetCoordSysDefinition() const
{
    // The projected system its GeoJP2 box names (by its EPSG code, or key by key), or its GMLJP2
    // box names by its code.
    if (m_pFileInfoEx != &m_BoxInfo)
        return std::string();
    if (!m_strBoxDefinition.empty())
        return m_strBoxDefinition;
    return m_nBoxEpsg > 0 && m_nBoxEpsg < 32767 ? "EPSG:" + std::to_string(m_nBoxEpsg) : std::string();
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
                             : units == NCS_UNITS_FEET
                                 ? (m_bBoxInternationalFeet ? UNITS_INTERNATIONAL_FEET : UNITS_US_SURVEY_FEET)
                                 : UNITS_NOT_SET;
    }
    if (affine.GetOffsetX() > -360 && affine.GetOffsetX() < 360 && affine.GetOffsetY() > -90 &&
        affine.GetOffsetY() < 90 && affine.GetScaleX() < 0.1)
        self.m_LinearUnits = UNITS_DEGREES;
    if (read)
        ConvertAffineToMap(affine);
    return read;
}
