// CImage: construction, display parameters, georeferencing helpers, histogram and contrast tables.
#include "imaging/CImage.h"

#include "geometry/PackedDms.h"
#include "ui/WinApp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace
{
// Factors to metres of the linear units, as the stored images expect them (the mile, nautical
// mile and yard values are the historical ones of the system, kept so that stored images place
// where they always did).
double UnitFactor(LINEAR_UNITS units)
{
    // A unit not listed counts as metres. Degrees and an unset unit do not get this far, since
    // GetConversionToMap deals with them first.
    switch (units)
    {
    case UNITS_US_SURVEY_FEET:
        return 0.30480060960121924;
    case UNITS_INTERNATIONAL_FEET:
        return 0.3048000000012;
    case UNITS_MILES:
        return 1609.2693916961698;
    case UNITS_NAUTICAL_MILES:
        return 1851.8518518518517;
    case UNITS_MILLIMETERS:
        return 0.001;
    case UNITS_YARDS:
        return 0.9140767824497257;
    default:
        return 1.0;
    }
}

// Shows the wait cursor while a table or histogram is built, when a program runs.
struct WaitCursor
{
    WaitCursor()
    {
        if (AfxGetApp())
            AfxGetApp()->BeginWaitCursor(), m_bOn = true;
    }
    ~WaitCursor()
    {
        if (m_bOn && AfxGetApp())
            AfxGetApp()->EndWaitCursor();
    }
    // Remembers that the cursor was really started, so that the destructor ends only what the
    // constructor began, on whichever path the function returns.
    bool m_bOn = false;
};
} // namespace

bool CWorldFileTransformation::GetImageToMapAffine(CAffine& affine) const
{
    if (!m_bValid)
        return false;
    affine.SetScaleAndOffset(m_dPixelSizeX, m_dPixelSizeY, m_dMapX, m_dMapY);
    return true;
}

// The world file record exists from the start, although not yet valid, because PixelSize reads it
// without a null test.
CImage::CImage() : m_pWorldFile(std::make_unique<CWorldFileTransformation>())
{
    SetDefaultParameters();
}

CImage::CImage(const Input_Trans_Params& forward, const Input_Trans_Params& inverse) : CImage()
{
    m_ForwardParams = forward;
    m_InverseParams = inverse;
}

CImage::~CImage() = default;

void CImage::SetDefaultParameters()
{
    FreeContrastTable();
    m_DisplayType = DISPLAY_LINEAR;
    m_nContrast = 50;
    m_nBrightness = 50;
    m_nMaxPixelValue = 255;
    m_nHistogramStep = 2;
    m_LinearUnits = UNITS_NOT_SET;
    m_bShow = true;
}

// Opens the same file again rather than sharing the reader. The histogram is not computed by Open
// but copied, and the display parameters are copied last so that nothing Open sets can replace
// them.
bool CImage::OpenFrom(const CImage& other)
{
    SetDefaultParameters();
    if (!other.IsOpen())
        return false;
    CImage& src = const_cast<CImage&>(other);
    if (!Open(src.GetFilePath(), false))
        return false;
    m_Histogram = other.m_Histogram;
    m_nHistogramStep = other.m_nHistogramStep;
    CopyDisplayParameters(other);
    return true;
}

void CImage::CopyDisplayParameters(const CImage& other)
{
    m_nContrast = other.m_nContrast.load();
    m_nBrightness = other.m_nBrightness.load();
    m_nMaxPixelValue = other.m_nMaxPixelValue.load();
    m_DisplayType = other.m_DisplayType.load();
    // The table is shared, not duplicated: it is const once published, and each image replaces
    // only its own pointer to it. When the other image has no table, the maximum copied above
    // stays in force.
    SwapTable(other.TableSnapshot());
}

CString CImage::RequestedName() const
{
    // ReverseFind gives -1 for a separator that is absent, so a bare name has slash -1 and Mid(0)
    // returns it whole.
    const int slash = std::max(m_strRequestedPath.ReverseFind(L'\\'), m_strRequestedPath.ReverseFind(L'/'));
    return m_strRequestedPath.Mid(slash + 1);
}

CString CImage::GetFilePathOnly()
{
    const CString path = GetFilePath();
    const CString name = GetFileName();
    if (name.IsEmpty())
        return CString();
    const int at = path.Find(name);
    return at > 0 ? path.Left(at) : CString();
}

unsigned long CImage::GetLineSizeInBytes()
{
    return static_cast<unsigned long>(static_cast<std::uint64_t>(GetNumColumns()) * GetBitsPerPixel());
}

bool CImage::GetMapRect(double& minX, double& minY, double& maxX, double& maxY)
{
    CAffine affine;
    const double cols = static_cast<double>(GetNumColumns());
    const double rows = static_cast<double>(GetNumRows());
    if (!GetImageToMapAffine(affine))
    {
        // An image without placement still yields a usable rectangle, its size in pixels; the
        // false result tells the caller that these are not map coordinates.
        minX = minY = 0.0;
        maxX = cols;
        maxY = rows;
        return false;
    }
    // The outer edges of the image, so cols and rows lie one past the last pixel index. All four
    // corners are needed because a negative scale or a rotation can move the extremes to a
    // different corner.
    const double corners[4][2] = {{0, 0}, {cols, 0}, {cols, rows}, {0, rows}};
    for (int i = 0; i < 4; ++i)
    {
        double x = 0, y = 0;
        affine.ForwardTransform(corners[i][0], corners[i][1], x, y);
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    return true;
}

bool CImage::GetMapRect(CBoundingBox& box)
{
    double minX, minY, maxX, maxY;
    // On failure box is left alone, unlike the overload above, which fills in the pixel bounds.
    if (!GetMapRect(minX, minY, maxX, maxY))
        return false;
    box.Set(minX, maxX, minY, maxY);
    return true;
}

namespace
{
// The centre pixel and its diagonal neighbour in map coordinates.
bool CentrePair(const CImage& image, double& x1, double& y1, double& x2, double& y2)
{
    CAffine affine;
    if (!image.GetImageToMapAffine(affine))
        return false;
    // The integer division picks a whole pixel: 7 columns give column 3.
    const double c = static_cast<double>(image.GetNumColumns() / 2);
    const double r = static_cast<double>(image.GetNumRows() / 2);
    affine.ForwardTransform(c, r, x1, y1);
    affine.ForwardTransform(c + 1.0, r + 1.0, x2, y2);
    return true;
}
} // namespace

double CImage::GetScaleX() const
{
    // Measured between the centre pixel and its diagonal neighbour; an image without placement
    // counts as one unit per pixel.
    double x1, y1, x2, y2;
    return CentrePair(*this, x1, y1, x2, y2) ? std::fabs(x1 - x2) : 1.0;
}

double CImage::GetScaleY() const
{
    double x1, y1, x2, y2;
    return CentrePair(*this, x1, y1, x2, y2) ? std::fabs(y1 - y2) : 1.0;
}

double CImage::GetScale() const
{
    double x1, y1, x2, y2;
    if (!CentrePair(*this, x1, y1, x2, y2))
        return 1.0;
    // The step between the two points is a diagonal, hence the division by the square root of 2:
    // square pixels of 2 units give sqrt(4 + 4) / sqrt(2) = 2.
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2)) / std::sqrt(2.0);
}

bool CImage::ReadLine(std::uint32_t row, std::uint32_t firstColumn, std::uint32_t count, double, int& outStep,
                      void* buffer)
{
    // This version ignores the unnamed double and delivers each column asked for, which a step of
    // 1 reports to the caller.
    outStep = 1;
    return ReadLine(row, firstColumn, count, buffer);
}

bool CImage::ReadViewLine(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t, void*)
{
    return false;
}

void CImage::SetContrast(int contrast)
{
    // A value outside 1 to 100 is ignored, but the table is rebuilt in any case, which also turns
    // an auto-linear display back to linear.
    if (contrast >= 1 && contrast <= 100)
        m_nContrast = contrast;
    ContrastTableLinear();
}

void CImage::SetBrigthness(int brightness)
{
    if (brightness >= 1 && brightness <= 100)
        m_nBrightness = brightness;
    ContrastTableLinear();
}

void CImage::SetDisplayContrastType(DISPLAY_TYPE type)
{
    // The type is not stored here: the table builders set it themselves, and only once their table
    // is in place.
    if (type == m_DisplayType.load())
        return;
    if (type == DISPLAY_LINEAR)
        ContrastTableLinear();
    else if (type == DISPLAY_AUTO_LINEAR)
        ContrastTableAutoLinear();
}

RGBQUAD CImage::GetColor(int i) const
{
    RGBQUAD q{0, 0, 0, 0};
    const int n = GetColorMapNumColors();
    if (i >= 0 && i < n)
    {
        // The colour map holds all reds, then all greens, then all blues: with 256 colours, entry
        // 5 is read from positions 5, 261 and 517. An index out of range gives black.
        q.rgbRed = static_cast<BYTE>(m_ColorMap[static_cast<size_t>(i)]);
        q.rgbGreen = static_cast<BYTE>(m_ColorMap[static_cast<size_t>(i + n)]);
        q.rgbBlue = static_cast<BYTE>(m_ColorMap[static_cast<size_t>(i + 2 * n)]);
    }
    return q;
}

bool CImage::UpdateProgress(unsigned short* text, int percent)
{
    return m_pfnProgress ? m_pfnProgress(text, percent) : true;
}

// ---- Georeferencing ---------------------------------------------------------------------------

bool CImage::LatLonToMeters(double lat, double lon, double height, double& easting, double& northing,
                            double& outHeight, bool radians)
{
    // The coordinates go into m_ForwardParams itself, latitude first, so a call changes the
    // image's record even when the transformation then fails. That is why const callers need a
    // const_cast.
    m_ForwardParams.InCoord1 = radians ? SignedRadToDms(lat) : SignedHrToDms(lat);
    m_ForwardParams.InCoord2 = radians ? SignedRadToDms(lon) : SignedHrToDms(lon);
    m_ForwardParams.InHeight = height;
    GeodeticStatus zone{};
    GeodeticResult result{};
    if (Geodetic_Transformation(&m_ForwardParams, &zone, &result) != 1)
        return false;
    // The result is ordered northing, easting, as the input is latitude, longitude. The outputs
    // are written only after a successful transformation.
    easting = result.Coord2;
    northing = result.Coord1;
    outHeight = result.Height;
    // Automatic UTM zone: the opposite transformation must work in the zone just found.
    if (m_ForwardParams.OutZone == 0 && m_ForwardParams.OutCoordSys == GetUTMIndex(m_ForwardParams.InMethod, false))
    {
        m_InverseParams.InZone = zone.ZoneUsed;
        m_nAutoZone = zone.ZoneUsed;
    }
    return true;
}

double CImage::PixelSize(const CAffine& affine, bool alongColumns) const
{
    // The world file's pixel size when the image has one; images placed by their own tags (a
    // GeoTIFF's tie points) have none, and their affine's scale stands in for it.
    if (m_pWorldFile->m_bValid)
        return alongColumns ? m_pWorldFile->m_dPixelSizeX : m_pWorldFile->m_dPixelSizeY;
    return alongColumns ? affine.GetScaleX() : affine.GetScaleY();
}

double CImage::GetConversionToMap(CAffine& affine, bool alongColumns) const
{
    // A linear unit converts into the map's grid unit; an image whose unit is not set is taken in
    // the map's unit, as it always was.
    if (m_LinearUnits == UNITS_NOT_SET)
        return 1.0;
    // A linear unit has one factor for both axes. Only degrees need the image's position and
    // extent, because the length of a degree depends on where it is measured.
    if (m_LinearUnits != UNITS_DEGREES)
        return Geodetic_SourceUnitToGrid(&m_ForwardParams, UnitFactor(m_LinearUnits));
    CImage& self = const_cast<CImage&>(*this);
    const double x0 = affine.GetOffsetX();
    const double y0 = affine.GetOffsetY();
    double e1, n1, h1, e2, n2, h2;
    // In degrees the x offset is the longitude and the y offset the latitude, so they are passed
    // in swapped order. A point that cannot be transformed gives the neutral factor 1.
    if (!self.LatLonToMeters(y0, x0, 0.0, e1, n1, h1, false))
        return 1.0;
    if (alongColumns)
    {
        const double cols = static_cast<double>(GetNumColumns());
        const double span = PixelSize(affine, true) * cols;
        // For example, 1000 columns of 0.001 degrees span 1 degree; if the eastings differ by
        // 85123.7, the factor is 85123 and a pixel becomes 85.123 grid units wide.
        if (cols <= 0 || !self.LatLonToMeters(y0, x0 + span, 0.0, e2, n2, h2, false))
            return 1.0;
        // Grid units per degree along the row, from the whole grid units the image spans: the
        // factor multiplies the affine's scale (degrees per pixel) into grid units per pixel.
        return span != 0.0 ? std::trunc(std::fabs(e2 - e1)) / std::fabs(span) : 1.0;
    }
    const double rows = static_cast<double>(GetNumRows());
    const double span = PixelSize(affine, false) * rows;
    if (rows <= 0 || !self.LatLonToMeters(y0 + span, x0, 0.0, e2, n2, h2, false))
        return 1.0;
    // Both differences are made positive, so the factor has no sign and a negative y scale stays
    // negative after the multiplication.
    return span != 0.0 ? std::trunc(std::fabs(n2 - n1)) / std::fabs(span) : 1.0;
}

// Turns the affine, in place, from the image's unit into the map's, and keeps the last result so
// that repeated calls with the same input skip the geodetic work.
void CImage::ConvertAffineToMap(CAffine& affine) const
{
    if (m_LinearUnits == UNITS_NOT_SET)
        return;
    // The record's coordinates are the input of the last transformation, not part of the system.
    Input_Trans_Params params = m_ForwardParams;
    params.InCoord1 = params.InCoord2 = params.InHeight = 0.0;
    // Held through the conversion as well as the lookup, so that two threads in here neither mix
    // up the stored placement nor run LatLonToMeters at the same time.
    std::lock_guard<std::mutex> guard(m_PlacementLock);
    // Unit, affine and projection record must all match. The record is compared byte by byte, so a
    // difference of any kind costs no more than a new calculation.
    if (m_Placement.made && m_Placement.units == m_LinearUnits && m_Placement.from == affine &&
        std::memcmp(&m_Placement.params, &params, sizeof params) == 0)
    {
        affine = m_Placement.to;
        return;
    }
    m_Placement.made = true;
    m_Placement.units = m_LinearUnits;
    // The key has to be stored before the affine is converted below, because the same parameter
    // carries the input and the result.
    m_Placement.from = affine;
    m_Placement.params = params;
    // Both factors are taken before the affine changes, since each is calculated from its original
    // offsets and scales.
    const double fx = GetConversionToMap(affine, true);
    const double fy = GetConversionToMap(affine, false);
    if (m_LinearUnits == UNITS_DEGREES)
    {
        // An origin in degrees is a point to be projected, not a length to be multiplied; only the
        // scales take the factors. In the linear case the offsets scale too: a factor of 0.5 turns
        // an offset of 1000 into 500.
        double e = 0, n = 0, h = 0;
        const_cast<CImage&>(*this).LatLonToMeters(affine.GetOffsetY(), affine.GetOffsetX(), 0, e, n, h,
                                                  false);
        affine.SetScaleAndOffset(affine.GetScaleX() * fx, affine.GetScaleY() * fy, e, n);
    }
    else
        affine.SetScaleAndOffset(affine.GetScaleX() * fx, affine.GetScaleY() * fy, affine.GetOffsetX() * fx,
                                 affine.GetOffsetY() * fy);
    m_Placement.to = affine;
}

namespace
{
// Base-10 parse with leading white space; false for no digits and for the 32-bit limits.
bool ParseLong32(const CString& text, long long& value)
{
    const wchar_t* s = text.GetString();
    wchar_t* end = nullptr;
    errno = 0;
    long long v = std::wcstoll(s, &end, 10);
    // Values beyond 32 bits are clamped and then refused below: "3000000000" leaves INT32_MAX in
    // value and returns false.
    if (v > INT32_MAX || (errno == ERANGE && v > 0))
        v = INT32_MAX;
    if (v < INT32_MIN || (errno == ERANGE && v < 0))
        v = INT32_MIN;
    value = v;
    if (v == INT32_MAX || v == INT32_MIN)
        return false;
    // A parsed "0" is accepted; a zero that comes from text without digits is not.
    return !(v == 0 && end == s);
}
} // namespace

bool CImage::GetLong(CString& text, long& value)
{
    long long v = 0;
    const bool ok = ParseLong32(text, v);
    // Stored even when the parse fails, so the caller then finds 0 or the clamped limit; GetInt
    // leaves its value untouched instead.
    value = static_cast<long>(v);
    return ok;
}

bool CImage::GetInt(CString& text, int& value)
{
    long long v = 0;
    if (!ParseLong32(text, v))
        return false;
    value = static_cast<int>(v);
    return true;
}

// ---- Histogram and contrast tables ------------------------------------------------------------

std::shared_ptr<const CImage::Table> CImage::TableSnapshot() const
{
    // The lock covers only the copy of the pointer. The caller's copy keeps the table alive even
    // if another thread replaces it meanwhile.
    std::lock_guard<std::mutex> lock(m_TableLock);
    return m_pContrastTable;
}

void CImage::SwapTable(std::shared_ptr<const Table> table)
{
    // The highest pixel value follows the table's size, 255 for 256 entries; passing null leaves
    // it unchanged.
    if (table)
        m_nMaxPixelValue = static_cast<int>(table->size()) - 1;
    // Declared outside the locked block so that the previous table, if this was its last owner, is
    // freed after the lock is released.
    std::shared_ptr<const Table> old;
    {
        std::lock_guard<std::mutex> lock(m_TableLock);
        old.swap(m_pContrastTable);
        m_pContrastTable = std::move(table);
    }
}

void CImage::FreeContrastTable()
{
    SwapTable(nullptr);
}

bool CImage::HasContrastTable() const
{
    return TableSnapshot() != nullptr;
}

std::vector<std::uint8_t> CImage::GetContrastTable() const
{
    auto t = TableSnapshot();
    return t ? *t : Table();
}

namespace
{
// One entry for each value the depth can hold. 0 marks a depth that has no contrast table, and the
// callers give up on it.
int TableEntries(unsigned long bits)
{
    switch (bits)
    {
    case 1:
        return 2;
    case 2:
        return 4;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}
} // namespace

void* CImage::CreateContrastTable(int* maxValue) const
{
    const int n = TableEntries(GetBitsPerPixel());
    if (n == 0)
        return nullptr;
    if (maxValue)
        *maxValue = n - 1;
    // The entries are not initialised. The caller owns the block and releases it with free; it may
    // be null even though maxValue was set.
    return std::malloc(static_cast<size_t>(n));
}

void* CImage::CopyContrastTable(int* maxValue) const
{
    auto t = TableSnapshot();
    // A table whose size does not fit the current depth is refused, because the copy below is
    // allocated from the depth but filled by the table's size.
    if (!t || static_cast<int>(t->size()) != TableEntries(GetBitsPerPixel()))
        return nullptr;
    void* copy = CreateContrastTable(maxValue);
    if (copy)
        std::memcpy(copy, t->data(), t->size());
    return copy;
}

unsigned char CImage::TranslatePixelValue(unsigned char v) const
{
    // Contrast scales and brightness shifts: with contrast 75 the factor is 1.25, with brightness
    // 60 the shift is 20, so value 100 becomes 125 + 20 = 145.
    const double factor = 1.0 + 0.01 * (m_nContrast.load() - 50);
    const int value = 2 * (m_nBrightness.load() - 50) + static_cast<int>(factor * v);
    const int maxValue = m_nMaxPixelValue.load();
    if (value < 0)
        return 0;
    return static_cast<unsigned char>(value > maxValue ? maxValue : value);
}

int CImage::ApplyContrastTable(int v) const
{
    auto t = TableSnapshot();
    const unsigned char b = static_cast<unsigned char>(v);
    // Without a table, or for a value beyond its end, the same formula that fills the linear table
    // is applied directly.
    if (t && b < t->size())
        return (*t)[b];
    return TranslatePixelValue(b);
}

bool CImage::ContrastTableLinear()
{
    WaitCursor wait;
    // Dropped before the depth is tested, so an image without contrast tables does not keep an old
    // one.
    FreeContrastTable();
    const int n = TableEntries(GetBitsPerPixel());
    if (n == 0)
        return false;
    // Must be set before the loop, because TranslatePixelValue clamps to it; otherwise a 4-bit
    // table would be limited by an earlier maximum instead of 15.
    m_nMaxPixelValue = n - 1;
    auto table = std::make_shared<Table>(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
        (*table)[static_cast<size_t>(v)] = TranslatePixelValue(static_cast<unsigned char>(v));
    SwapTable(std::move(table));
    m_DisplayType = DISPLAY_LINEAR;
    return true;
}

// Stretches the values between a low and a high cut-off over the full range. The cut-offs come
// from m_Histogram, which has to be filled beforehand; without bins there is no result.
bool CImage::ContrastTableAutoLinear()
{
    WaitCursor wait;
    FreeContrastTable();
    const int n = TableEntries(GetBitsPerPixel());
    if (n == 0)
        return false;
    const int maxValue = n - 1;
    m_nMaxPixelValue = maxValue;
    const int bins = m_Histogram.GetRangeNumValues();
    if (bins < 1)
        return false;
    // Twice the average count of a bin: 65536 items in 256 bins give 512. The running sum must
    // exceed it from either end, so a few stray dark or bright pixels do not set the cut-offs.
    const long long threshold = 2LL * m_Histogram.GetNumItems() / bins;
    int low = 0, high = 0;
    if (threshold >= 1)
    {
        const int rangeMax = m_Histogram.GetRangeMaxValue();
        const int rangeMin = m_Histogram.GetRangeMinValue();
        low = 0;
        long long sum = 0;
        for (int v = 0; v <= rangeMax; ++v)
        {
            unsigned c = 0;
            if (m_Histogram.GetItem(v, c))
                sum += c;
            if (sum > threshold)
            {
                low = v;
                break;
            }
        }
        high = rangeMax;
        sum = 0;
        for (int v = rangeMax; v >= rangeMin; --v)
        {
            unsigned c = 0;
            if (m_Histogram.GetItem(v, c))
                sum += c;
            if (sum > threshold)
            {
                high = v;
                break;
            }
        }
    }
    else
    {
        // With fewer items than half the bins the threshold is 0 (100 items in 256 bins: 200 /
        // 256), so the smallest and largest value present are used instead.
        if (!m_Histogram.GetMin(low) || !m_Histogram.GetMax(high))
            return false;
    }
    const int range = high - low;
    // Equal cut-offs, as in an image of one value, would divide by zero below. The old table is
    // already gone by now, so pixels then go through TranslatePixelValue.
    if (range <= 0)
        return false;
    auto table = std::make_shared<Table>(static_cast<size_t>(n));
    for (int v = 0; v <= maxValue; ++v)
    {
        // With cut-offs 50 and 200 in an 8-bit image, value 125 becomes 255 * 75 / 150 = 127.5,
        // rounded to 128.
        int x;
        if (v < low)
            x = 0;
        else if (v > high)
            x = maxValue;
        else
            x = static_cast<int>(std::lround(static_cast<double>(maxValue) * (v - low) / range));
        (*table)[static_cast<size_t>(v)] = static_cast<std::uint8_t>(x & 0xFF);
    }
    SwapTable(std::move(table));
    m_DisplayType = DISPLAY_AUTO_LINEAR;
    return true;
}

bool CImage::ComputeHistogram(int step)
{
    CheckPassUse(m_pPassOwner.get(), "an image's decoder and caches (histogram)");
    WaitCursor wait;
    // Only plain 8-bit values are counted; with a colour map they would be indices, not
    // brightness.
    if (GetBitsPerPixel() != 8 || HasColorMap() || step < 1)
        return false;
    m_Histogram.SetRange(0, 255, 1);
    std::vector<std::uint8_t> buffer;
    try
    {
        buffer.resize(GetLineSizeInBytes());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The statistics come from a sample of bounded size, spread evenly over the image: an image
    // of any size is opened after reading at most kSampleRows of its rows, and of each at most
    // kSampleColumns values (an image up to twice those sizes is sampled at the step asked).
    constexpr unsigned long kSampleRows = 1024, kSampleColumns = 2048;
    const unsigned long rows = GetNumRows(), cols = GetNumColumns();
    // For 10000 rows and step 4, (10000 + 1023) / 1024 is 10, so every tenth row is read, 1000 in
    // all. A larger step from the caller wins.
    const unsigned long rowStep =
        std::max(static_cast<unsigned long>(step), (rows + kSampleRows - 1) / kSampleRows);
    const unsigned long colStep =
        std::max(static_cast<unsigned long>(step), (cols + kSampleColumns - 1) / kSampleColumns);
    for (unsigned long r = 0; r < rows; r += rowStep)
    {
        // A row that cannot be read ends the sampling, but the counts so far are kept and the
        // function still succeeds.
        if (!ReadLine(static_cast<std::uint32_t>(r), buffer.data()))
            break;
        for (unsigned long c = 0; c < cols; c += colStep)
            m_Histogram.Update(buffer[c]);
    }
    // Called explicitly because the getters reuse statistics already held, which may come from an
    // earlier count.
    m_Histogram.ComputeStatistics();
    return true;
}

RGBQUAD* CImage::CreateGrayScaleColorTable(int n, bool inverted)
{
    // Fewer than 2 entries would divide by zero in the step.
    if (n < 2 || n > 256)
        return nullptr;
    auto* table = static_cast<RGBQUAD*>(std::malloc(sizeof(RGBQUAD) * static_cast<size_t>(n)));
    if (!table)
        return nullptr;
    const double step = 255.0 / (n - 1);
    double g = inverted ? 255.0 : 0.0;
    for (int i = 0; i < n; ++i)
    {
        // The fraction is cut off: 4 entries step by 85 to 0, 85, 170, 255, and 3 entries give 127
        // for the middle 127.5. The caller releases the table with free.
        const BYTE v = static_cast<BYTE>(static_cast<int>(g));
        table[i] = RGBQUAD{v, v, v, 0};
        g += inverted ? -step : step;
    }
    return table;
}

RGBQUAD* CImage::CreateColorPallete()
{
    const int n = GetColorMapNumColors();
    // No palette for an image without a colour map. Otherwise the caller owns the returned block
    // and releases it with free.
    if (n < 2)
        return nullptr;
    auto* table = static_cast<RGBQUAD*>(std::malloc(sizeof(RGBQUAD) * static_cast<size_t>(n)));
    if (!table)
        return nullptr;
    for (int i = 0; i < n; ++i)
        table[i] = GetColor(i);
    return table;
}
