// CDOQImage: the keyword header of a DOQ, its georeferencing and coordinate system.
#include "imaging/CDOQImage.h"

#include "geometry/CRect2D.h"
#include "geometry/CTextFile.h"
#include "imaging/ProjectionCodes.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>

namespace
{
// The value text: everything after the first space of the line.
CString ValueText(const CString& line)
{
    // Spaces after the first one stay in the result, and the parsers skip them as leading white
    // space. A line without a space gives an empty text, which ParseInt, ParseReal and ParseWord
    // all refuse.
    const int space = line.Find(L' ');
    return space < 0 ? CString() : line.Mid(space + 1);
}

bool ParseInt(const CString& text, int& value)
{
    const wchar_t* s = text.GetString();
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(s, &end, 10);
    // No digits, overflow and the two 32-bit limits themselves all fail and leave value as it was.
    // Text after the digits is ignored, so "8 bits" gives 8.
    if (end == s || errno == ERANGE || v >= INT32_MAX || v <= INT32_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool ParseReal(const CString& text, double& value)
{
    const wchar_t* s = text.GetString();
    wchar_t* end = nullptr;
    errno = 0;
    const double v = std::wcstod(s, &end);
    // wcstod also accepts "inf" and "nan"; the isfinite test keeps them out of the placement.
    if (end == s || errno == ERANGE || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// The space-separated items of a value text.
std::vector<CString> Items(const CString& text)
{
    std::vector<CString> items;
    int at = 0;
    const int n = text.GetLength();
    while (at < n)
    {
        while (at < n && (text[at] == L' ' || text[at] == L'\t' || text[at] == L'\r' || text[at] == L'\n'))
            ++at;
        int end = at;
        while (end < n && text[end] != L' ' && text[end] != L'\t' && text[end] != L'\r' && text[end] != L'\n')
            ++end;
        // Trailing white space leaves end equal to at, so it adds no empty item: " 7000  7500 "
        // gives "7000" and "7500".
        if (end > at)
            items.push_back(text.Mid(at, end - at));
        at = end;
    }
    return items;
}

bool ParseWord(const CString& line, CString& word)
{
    const std::vector<CString> items = Items(ValueText(line));
    if (items.empty())
        return false;
    word = items[0];
    return true;
}

// What ParseLine collects before Open touches the image's layout. The defaults stand for missing
// lines: the zero sizes and the zone of -1 make Open refuse the header, while a missing resolution
// counts as 1 and a missing origin as 0, 0.
struct Header
{
    int bitsPerPixel = 0;
    int byteCount = 0;
    int columns = 0;
    int rows = 0;
    CString bandOrganization;
    CString datum;
    int zone = -1;
    CString coordSys;
    CString units;
    double originX = 0.0;
    double originY = 0.0;
    double resolution = 1.0;
};

// Parses one keyword line: 1 taken, 0 not a keyword line, -1 a value that does not parse.
int ParseLine(const CString& line, Header& h)
{
    // Keywords are looked for anywhere in the line, and the first match in this order wins.
    const CString value = ValueText(line);
    if (line.Find(L"BITS_PER_PIXEL") >= 0)
        return ParseInt(value, h.bitsPerPixel) ? 1 : -1;
    if (line.Find(L"BYTE_COUNT") >= 0)
        return ParseInt(value, h.byteCount) ? 1 : -1;
    if (line.Find(L"SAMPLES_AND_LINES") >= 0)
    {
        const std::vector<CString> items = Items(value);
        return items.size() >= 2 && ParseInt(items[0], h.columns) && ParseInt(items[1], h.rows) ? 1 : -1;
    }
    if (line.Find(L"BAND_ORGANIZATION") >= 0)
        return ParseWord(line, h.bandOrganization) ? 1 : -1;
    if (line.Find(L"HORIZONTAL_DATUM") >= 0)
        return ParseWord(line, h.datum) ? 1 : -1;
    if (line.Find(L"COORDINATE_ZONE") >= 0)
        return ParseInt(value, h.zone) ? 1 : -1;
    if (line.Find(L"HORIZONTAL_COORDINATE_SYSTEM") >= 0)
        return ParseWord(line, h.coordSys) ? 1 : -1;
    if (line.Find(L"HORIZONTAL_UNITS") >= 0)
        return ParseWord(line, h.units) ? 1 : -1;
    if (line.Find(L"XY_ORIGIN") >= 0)
    {
        const std::vector<CString> items = Items(value);
        return items.size() >= 2 && ParseReal(items[0], h.originX) && ParseReal(items[1], h.originY) ? 1 : -1;
    }
    if (line.Find(L"HORIZONTAL_RESOLUTION") >= 0)
        return ParseReal(value, h.resolution) ? 1 : -1;
    return 0;
}
} // namespace

// Reads the header into a local record, checks it, then sets layout, placement and projection
// before OpenRaster opens the pixel data.
bool CDOQImage::Open(const CString& path, bool computeHistogram)
{
    if (IsOpen())
        Close();
    m_strRequestedPath = path;
    Header h;
    {
        // The block ends the text reader's life before OpenRaster opens the same path.
        CTextFile text(FALSE);
        if (!text.Open(path, CFile::modeRead | CFile::shareDenyNone))
            return false;
        try
        {
            CString line;
            if (!text.ReadString(line) || line.Find(L"BEGIN_USGS_DOQ_HEADER") < 0)
                return false;
            while (text.ReadString(line))
            {
                const int parsed = ParseLine(line, h);
                if (parsed < 0)
                    return false;
                if (parsed > 0)
                    continue;
                // Only lines that ParseLine did not take reach this test. Once BYTE_COUNT is
                // known, a position past it also stops the loop, so a header without its end
                // marker does not run on through the pixel rows as text.
                if (line.Find(L"END_USGS_HEADER") >= 0 ||
                    (h.byteCount > 0 && text.GetCurrentPosition() > static_cast<DWORD>(h.byteCount)))
                    break;
            }
        }
        catch (CFileException* e)
        {
            e->Delete();
            return false;
        }
    }
    // Sizes beyond what a row position can address are refused, like an empty image.
    if (h.columns < 1 || h.rows < 1 || h.bitsPerPixel < 8 || h.byteCount < 1 ||
        static_cast<unsigned>(h.columns) > kMaxImageDimension || static_cast<unsigned>(h.rows) > kMaxImageDimension ||
        h.bitsPerPixel > 64)
        return false;
    // The header's byte count is where the pixel rows begin. From here on layout members change,
    // so the failures below call Reset before returning.
    m_nDataOffset = static_cast<std::uint32_t>(h.byteCount);
    m_nBitsPerPixel = static_cast<std::uint32_t>(h.bitsPerPixel);
    m_nComponents = 1;
    m_nColumns = static_cast<std::uint32_t>(h.columns);
    m_nRows = static_cast<std::uint32_t>(h.rows);
    if (h.bandOrganization.Find(L"BSQ") >= 0 || h.bandOrganization.Find(L"BIL") >= 0)
    {
        Reset();
        return false;
    }
    // Pixel-interleaved data is taken as 24 bits whatever BITS_PER_PIXEL said, so this must come
    // before the line size and the photometric are derived.
    if (h.bandOrganization.Find(L"BIP") >= 0)
        m_nBitsPerPixel = 24;
    // Rounded up to whole bytes: 5 columns of 12 bits are 60 bits, and (60 + 7) / 8 gives 8 bytes.
    m_nLineSize = (static_cast<std::uint64_t>(m_nBitsPerPixel) * m_nColumns + 7) / 8;
    m_Photometric = m_nBitsPerPixel >= 24 ? PHOTOMETRIC_RGB_COLOR : PHOTOMETRIC_MIN_IS_BLACK;

    // The header's unit is the image's: its placement turns into the map's unit in the one
    // conversion every image goes through (GetImageToMapAffine).
    m_HeaderUnits = UNITS_NOT_SET;
    if (h.units.CompareNoCase(L"international") == 0)
        m_HeaderUnits = UNITS_INTERNATIONAL_FEET;
    else if (h.units.CompareNoCase(L"feet") == 0)
        m_HeaderUnits = UNITS_US_SURVEY_FEET;

    // The origin is the upper-left corner of the first pixel and every pixel is one resolution
    // wide, as GDAL reads the same header; pixel (columns, rows) is the lower-right corner.
    const double pixel = h.resolution;
    const double x0 = h.originX;
    const double y0 = h.originY;
    if (!(pixel > 0.0))
    {
        Reset();
        return false;
    }
    // The y scale is negative because rows run down while northing grows upward: with resolution 2
    // and origin y 4000, row 100 lies at 3800.
    m_Affine.SetScaleAndOffset(pixel, -pixel, x0, y0);

    using namespace ProjectionCodes;
    m_Projection.Clear();
    m_Projection.SetMethod(kMethodNAD);
    const bool nad83 = h.datum.CompareNoCase(L"NAD83") == 0;
    const bool nad27 = h.datum.CompareNoCase(L"NAD27") == 0;
    const bool utm = h.coordSys == L"UTM";
    const bool spcs = h.coordSys == L"SPCS";
    // A zone of -1 means the header had no COORDINATE_ZONE line. The datum is matched in upper or
    // lower case, the coordinate system only in capitals.
    if ((!nad83 && !nad27) || (!utm && !spcs) || h.zone < 0)
    {
        Reset();
        return false;
    }
    // State plane tells the two datums apart by the coordinate system code and shares one datum
    // code; UTM shares the coordinate system code and varies the datum code.
    if (nad83 && spcs)
    {
        m_Projection.SetCoordSys(kNADStatePlane1983);
        m_Projection.SetHDatum(kStatePlaneDatum);
        m_strDescription = L"State Plane, NAD83,";
    }
    else if (nad83)
    {
        m_Projection.SetCoordSys(kNADUTM);
        m_Projection.SetHDatum(kNADUTMNAD83);
        m_strDescription = L"UTM, NAD83,";
    }
    else if (spcs)
    {
        m_Projection.SetCoordSys(kNADStatePlane1927);
        m_Projection.SetHDatum(kStatePlaneDatum);
        m_strDescription = L"State Plane, NAD27,";
    }
    else
    {
        m_Projection.SetCoordSys(kNADUTM);
        m_Projection.SetHDatum(kNADUTMNAD27);
        m_strDescription = L"UTM, NAD27,";
    }
    m_Projection.SetAux(static_cast<std::int16_t>(h.zone));
    CString zone;
    zone.Format(L" Zone %d", h.zone);
    m_strDescription += zone;

    if (OpenRaster(path) && computeHistogram)
    {
        ComputeHistogram(2 * m_nHistogramStep);
        // 50 is neutral for both settings, so the linear table built next maps each value to
        // itself.
        m_nContrast = 50;
        m_nBrightness = 50;
        ContrastTableLinear();
    }
    if (!IsOpen())
        Reset();
    return IsOpen();
}

bool CDOQImage::GetProjectionInfo(CMapProjection& projection) const
{
    if (!IsOpen())
        return false;
    projection = m_Projection;
    return true;
}

// Const for callers, yet a call may store the header's unit in m_LinearUnits, where later calls
// find it as the image's own.
bool CDOQImage::GetImageToMapAffine(CAffine& affine) const
{
    if (!IsOpen() || !m_Affine.IsSet())
        return false;
    // A unit set for the image (its configuration, its properties) stands; else the header's.
    if (m_LinearUnits == UNITS_NOT_SET)
        const_cast<CDOQImage&>(*this).m_LinearUnits = m_HeaderUnits;
    // The unit must be settled before this point, since ConvertAffineToMap reads m_LinearUnits.
    // Only the caller's copy is converted; m_Affine keeps the header's values.
    affine = m_Affine;
    ConvertAffineToMap(affine);
    return true;
}
