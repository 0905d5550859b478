// The shapefile writer: main file, index and dBASE III table, all written here.
#include "coordsys/ConvertUnits.h"
#include "coordsys/GeodeticTransform.h"
#include "export/CFormatExporters.h"
#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "foundation/TextHelpers.h"
#include "foundation/TimeHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "res/ExportRes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

namespace
{
// The shapefile format mixes byte orders: file code, lengths, offsets and record numbers go out
// high byte first through here, while type codes, counts and coordinates are low byte first. 9994
// (0x270A) becomes 00 00 27 0A.
void PutBE32(unsigned char* at, std::uint32_t v)
{
    at[0] = static_cast<unsigned char>(v >> 24);
    at[1] = static_cast<unsigned char>(v >> 16);
    at[2] = static_cast<unsigned char>(v >> 8);
    at[3] = static_cast<unsigned char>(v);
}

// Copies the bytes as they lie in memory, so the result is little-endian only on a little-endian
// machine. PutF64 rests on the same condition.
void PutLE32(unsigned char* at, std::uint32_t v)
{
    std::memcpy(at, &v, 4);
}

// Copying bytes instead of storing through a double pointer matters here: the offsets used, such
// as 36 in the main header, need not be aligned for a double.
void PutF64(unsigned char* at, double v)
{
    std::memcpy(at, &v, 8);
}

std::string Ansi(const CString& text, size_t maxBytes)
{
    // One byte more than the limit, zero-filled, so that the search for the end below stops inside
    // the buffer even when the converted text takes up maxBytes.
    std::string out(maxBytes + 1, '\0');
    WideToMultiByte(out.data(), text.GetString(), maxBytes, false);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string Printf(const char* format, double v)
{
    char buf[64];
    // The format must consume exactly one double. Padding it asks for stays in the result:
    // "%10.3f" of 1.5 yields five leading spaces, and they count towards the value's width.
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The widest field a dBASE descriptor can state (one byte).
const size_t kMaxFieldWidth = 255;

// Rank of a signal code from strongest (0) to weakest.
int SignalRank(int code)
{
    // The position in the table is the rank, so code 5 ranks 0, code 2 ranks 4 and code 0 ranks 9.
    // A code not in the table shares rank 10 with code 10.
    static const int order[] = {5, 6, 7, 8, 2, 9, 1, 3, 4, 0, 10};
    for (int i = 0; i < 11; ++i)
        if (order[i] == code)
            return i;
    return 10;
}

// Direction from p to q; 0 when both differences are 0.
double Direction(double px, double py, double qx, double qy)
{
    const double dx = qx - px, dy = qy - py;
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    return std::atan2(dy, dx);
}
} // namespace

CShpExporter::CShpExporter(IExportShell& shell) : CExporter(shell)
{
    m_strExtension = L"." + LoadResString(IDS_EXP_SHP);
    m_pFile = std::make_unique<CExportFile>(false);
    m_pIndex = std::make_unique<CExportFile>(false);
    m_pTable = std::make_unique<CExportFile>(false);
}

CShpExporter::~CShpExporter() = default;

// These flags choose the columns in DefineFields and the values in RecordValues. Both must see the
// same settings, so they may not change between PrepareFile and the last record of a file.
void CShpExporter::SetOptions(bool endPointNames, bool pointNames, bool pointNumbers, bool featureNumbers,
                              bool shape3D, bool timeDate, bool status, bool underscores, bool positions)
{
    m_bEndPointNames = endPointNames;
    m_bPointNames = pointNames;
    m_bPointNumbers = pointNumbers;
    m_bFeatureNumbers = featureNumbers;
    m_b3D = shape3D;
    m_bTimeDate = timeDate;
    m_bStatus = status;
    m_bUnderscores = underscores;
    m_bPositions = positions;
}

// The index and the table take the main file's path with another extension. The chain stops at the
// first file that does not open, leaving those before it open; AbortFile covers the three
// together.
bool CShpExporter::OpenFile(const CString& path)
{
    return m_pFile->Open(path, 0x1002) && m_pIndex->Open(ChangeFileExtension(path, L"SHX"), 0x1002) &&
           m_pTable->Open(ChangeFileExtension(path, L"DBF"), 0x1002);
}

void CShpExporter::CloseFile()
{
    // The three files (with the projection file, when the export writes one) replace an older set
    // together or not at all: a table that cannot be completed must not leave new shapes beside
    // the old table. The main file, by which readers
    // open the set, takes its name last: a power cut on the way never leaves it without its index
    // and table.
    CExportFile::CommitSet({m_pTable.get(), m_pIndex.get(), m_pFile.get()},
                           [this] { return ProjectionOf(m_pFile->GetPath()); });
}

void CShpExporter::AbortFile()
{
    m_pFile->Abort();
    m_pIndex->Abort();
    m_pTable->Abort();
}

// The main file and the index share this 100-byte header and differ only in the length, which
// counts 16-bit words: a file that is just the header has length 50.
void CShpExporter::WriteMainHeader(CExportFile* file, std::int32_t lengthWords)
{
    unsigned char h[100] = {};
    PutBE32(h, 9994);
    PutBE32(h + 24, static_cast<std::uint32_t>(lengthWords));
    PutLE32(h + 28, 1000);
    PutLE32(h + 32, static_cast<std::uint32_t>(m_nShapeType));
    // At the start of a file there are no extents or heights yet, so zeros go out as placeholders.
    // Finish comes back here once the features have been added up.
    const bool valid = m_FileExtents.IsValid();
    PutF64(h + 36, valid ? m_FileExtents.MinX() : 0.0);
    PutF64(h + 44, valid ? m_FileExtents.MinY() : 0.0);
    PutF64(h + 52, valid ? m_FileExtents.MaxX() : 0.0);
    PutF64(h + 60, valid ? m_FileExtents.MaxY() : 0.0);
    PutF64(h + 68, m_bHaveZ ? m_dLowZ : 0.0);
    PutF64(h + 76, m_bHaveZ ? m_dHighZ : 0.0);
    file->Write(h, sizeof h);
}

// Runs twice per file: at the start with placeholder values and from Finish with the final ones.
// The headers are written from the counters first and the counters reset afterwards; reversed,
// Finish would write an empty file's headers.
bool CShpExporter::BeginFile(CExportFile* file)
{
    if (!file)
        return false;
    WriteMainHeader(file, static_cast<std::int32_t>(m_nMainLength / 2));
    if (!m_pIndex || !m_pTable)
        return false;
    // The index has 8 bytes per record after its 100-byte header, again counted in words: 3
    // records give 124 bytes, so 62.
    WriteMainHeader(m_pIndex.get(), (m_nRecordCount * 8 + 100) / 2);

    unsigned char t[32] = {};
    t[0] = 3;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The year of the last update counts from 1900 (126 for 2026), as dBASE readers take it.
    t[1] = static_cast<unsigned char>(std::clamp(local.tm_year, 0, 255));
    t[2] = static_cast<unsigned char>(local.tm_mon + 1);
    t[3] = static_cast<unsigned char>(local.tm_mday);
    PutLE32(t + 4, static_cast<std::uint32_t>(m_nRecordCount));
    // The table header is 32 bytes, plus 32 for each field, plus the one-byte terminator that
    // DefineFields appends: 10 fields give 353. Readers find the first record by this number.
    const std::uint16_t headerLength = static_cast<std::uint16_t>(m_Fields.size() * 32 + 33);
    const std::uint16_t recordLength = static_cast<std::uint16_t>(m_nRecordLength);
    std::memcpy(t + 8, &headerLength, 2);
    std::memcpy(t + 10, &recordLength, 2);
    m_pTable->Write(t, sizeof t);
    // Clearing the columns makes the next feature define them anew, so each file gets columns from
    // its own first feature. Finish has to save them before it calls here.
    m_Fields.clear();
    m_nRecordLength = 0;
    m_bFieldsDefined = false;

    m_nRecordCount = 0;
    // The length starts behind the header just written, because the index offsets count from the
    // start of the main file.
    m_nMainLength = 100;
    m_nShapeType = 0;
    m_FileExtents.Reset();
    m_bHaveZ = false;
    m_dLowZ = m_dHighZ = 0.0;
    return true;
}

// An area whose last point repeats the first exactly is counted without that repeat: A B C A gives
// 3. WriteFeature appends the closing point itself, so counting it here would write it twice.
size_t CShpExporter::ShapePointCount(const CUdfFeatureRecord* feature) const
{
    const size_t n = m_Converted.size();
    if (feature && feature->m_nKind == UDF_KIND_AREA && n >= 2 &&
        m_Converted.front().x == m_Converted.back().x && m_Converted.front().y == m_Converted.back().y)
        return n - 1;
    return n;
}

// Expects x, y pairs without a closing point. A probe is placed just to the right of the middle of
// the first edge, and the angles under which it sees the edges are summed. In a clockwise ring the
// inside lies to the right, so the sum is one full negative turn; a probe outside the ring sums to
// about 0.
bool CShpExporter::IsClockwise(const std::vector<double>& xy)
{
    const size_t n = xy.size() / 2;
    // Fewer than three points have no direction. True means that the caller leaves the order
    // alone.
    if (n < 3)
        return true;
    const double a = Direction(xy[0], xy[1], xy[2], xy[3]);
    // (sin a, -cos a) is the unit vector to the right of the edge. For the edge (0,0) to (0,10)
    // the direction is a quarter turn, and the probe lands at (0.0001, 5).
    const double rx = (xy[0] + xy[2]) / 2 + std::sin(a) * 0.0001;
    const double ry = (xy[1] + xy[3]) / 2 - std::cos(a) * 0.0001;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t j = (i + 1) % n;
        double d = Direction(rx, ry, xy[2 * j], xy[2 * j + 1]) - Direction(rx, ry, xy[2 * i], xy[2 * i + 1]);
        // Each step is folded to at most half a turn either way, since the directions jump at the
        // negative x axis: from 3.0 to -3.0 the difference is -6.0, but the true step is about
        // 0.28.
        while (d > 3.14159)
            d -= 6.2831853;
        while (d <= -3.14159)
            d += 6.2831853;
        sum += d;
    }
    sum = -sum;
    // After the sign change a clockwise ring gives about +6.2831853. The small allowance absorbs
    // the rounding of the summed angles.
    return sum + 0.0001 >= 6.2831853;
}

// Writes the feature's record header and its index entry, and on the first feature of the file the
// table's columns. It leaves the converted points, the reversal and the filler count for
// WriteFeature, which must follow for the same feature.
bool CShpExporter::WriteHeader(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature)
        return false;
    // The points are converted once here and kept for WriteFeature.
    CBoundingBox box;
    // The limits start crossed over, so the first point sets both of them.
    double lowZ = DBL_MAX, highZ = -DBL_MAX;
    m_Converted.clear();
    // Forgotten before the loop and set again after it: when a position does not convert, the
    // half-filled list is not taken for this feature's points.
    m_pConvertedFeature = nullptr;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
        XYZ c{};
        if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, c.x, c.y, c.z))
            return false;
        box.Include(c.x, c.y);
        lowZ = std::min(lowZ, c.z);
        highZ = std::max(highZ, c.z);
        m_Converted.push_back(c);
    }
    m_pConvertedFeature = feature;
    const int n = static_cast<int>(ShapePointCount(feature));
    // A feature without points would bring an empty box and the crossed height limits into the
    // file's extents.
    if (n > 0)
    {
        m_FileExtents.Include(box);
        if (!m_bHaveZ)
        {
            m_dLowZ = lowZ;
            m_dHighZ = highZ;
            m_bHaveZ = true;
        }
        else
        {
            m_dLowZ = std::min(m_dLowZ, lowZ);
            m_dHighZ = std::max(m_dHighZ, highZ);
        }
    }
    // Both values belong to one feature. Left over from the one before, they would turn a line
    // round or add points that the record size does not count.
    m_bReverse = false;
    m_nFillers = 0;

    // The full 56 bytes are the record number and length (8), type (4), box (32), part count,
    // point count and the start of the single part (4 each). Null shapes and points send only the
    // first 12.
    unsigned char head[56] = {};
    size_t headSize = 12;
    // Counts the whole record including its 8-byte number and length; the length fields written
    // below leave those 8 out.
    std::int64_t size = 0;
    int type = 0;
    const bool knownKind = feature->m_nKind == UDF_KIND_POINT || feature->m_nKind == UDF_KIND_LINE ||
                           feature->m_nKind == UDF_KIND_AREA;
    if (n == 0 || !knownKind)
    {
        // A feature without points, or of no shape kind, is a null shape (with its table record),
        // so that the main file, the index and the table keep one record per feature.
        size = 12;
    }
    else if (feature->m_nKind == UDF_KIND_POINT)
    {
        // The Z types are the flat ones plus 10. A flat point is 8 + 4 + 16 = 28 bytes; height and
        // measure add 8 each, which makes 44.
        type = m_b3D ? 11 : 1;
        size = m_b3D ? 44 : 28;
    }
    else if (feature->m_nKind == UDF_KIND_LINE || feature->m_nKind == UDF_KIND_AREA)
    {
        const bool area = feature->m_nKind == UDF_KIND_AREA;
        type = area ? (m_b3D ? 15 : 5) : (m_b3D ? 13 : 3);
        // The size must be known before the points are written, so m predicts what WriteFeature
        // will emit. An area has one more point than its count, for closing the ring.
        int m = area ? n + 1 : n;
        // A line of one point is written as that point twice, so that it has the two points a line
        // part needs.
        if (!area && n < 2)
        {
            m = 2;
            m_nFillers = 1;
        }
        // A ring needs four points with the closing one. One point gets 2 fillers and two points
        // get 1: A B becomes A B B A.
        if (area && n < 3)
        {
            m = 4;
            m_nFillers = 3 - n;
        }
        // Each point takes 16 bytes; with heights there follow two arrays, heights and measures,
        // each with a range of two numbers in front. For m = 5 that is 56 + 80 = 136 bytes flat
        // and 136 + 112 = 248 with heights.
        size = 56 + 16LL * m + (m_b3D ? 16LL * (m + 2) : 0);
        PutF64(head + 12, box.MinX());
        PutF64(head + 20, box.MinY());
        PutF64(head + 28, box.MaxX());
        PutF64(head + 36, box.MaxY());
        PutLE32(head + 44, 1);
        PutLE32(head + 48, static_cast<std::uint32_t>(m));
        PutLE32(head + 52, 0);
        headSize = 56;
        // The format wants outer rings clockwise, so a ring found to run the other way is marked
        // to be written backwards. Padded rings have no area and skip the test.
        if (area && n >= 3)
        {
            m_Work.clear();
            for (int i = 0; i < n; ++i)
            {
                m_Work.push_back(m_Converted[static_cast<size_t>(i)].x);
                m_Work.push_back(m_Converted[static_cast<size_t>(i)].y);
            }
            m_bReverse = !IsClockwise(m_Work);
        }
    }
    // Null shapes may stand among shapes of another type, so they do not change the type that goes
    // into the file headers.
    if (type != 0)
        m_nShapeType = type;
    // Record numbers start at 1, while the counter still holds the number of records before this
    // one.
    PutBE32(head, static_cast<std::uint32_t>(m_nRecordCount + 1));
    PutBE32(head + 4, static_cast<std::uint32_t>((size - 8) / 2));
    PutLE32(head + 8, static_cast<std::uint32_t>(type));
    file->Write(head, headSize);

    unsigned char index[8];
    // The offset is taken before the length is advanced, so it points at this record's header: the
    // first record is at byte 100, word 50.
    PutBE32(index, static_cast<std::uint32_t>(m_nMainLength / 2));
    PutBE32(index + 4, static_cast<std::uint32_t>((size - 8) / 2));
    m_pIndex->Write(index, 8);
    m_nMainLength += size;
    ++m_nRecordCount;

    // The first feature decides the columns of the whole table. The descriptors must go out here,
    // directly behind the table header and ahead of the first table record.
    if (!m_bFieldsDefined)
    {
        if (!DefineFields(feature))
            return false;
        m_bFieldsDefined = true;
    }
    return true;
}

// Writes the shape's body and the table record. Returns the number of points written, fillers and
// closing point included, so 0 is a valid null shape and -1 a failure.
int CShpExporter::WriteFeature(CUdfFeatureRecord* feature, CExportFile* file)
{
    if (!file || !feature || !m_bFieldsDefined)
        return -1;
    // Normally the points from WriteHeader are used as they are. Converting again here does not
    // renew the reversal and the filler count, so the last WriteHeader call must still have been
    // for this feature.
    if (m_pConvertedFeature != feature)
    {
        m_Converted.clear();
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        {
            const CUdfPointRecord* pt = feature->m_Points.GetNext(p);
            XYZ c{};
            if (!ConvertPosition(pt->m_dLatitude, pt->m_dLongitude, pt->m_dHeight, c.x, c.y, c.z))
                return -1;
            m_Converted.push_back(c);
        }
    }
    // A point feature is one shape point (its record is sized for one).
    size_t count = ShapePointCount(feature);
    if (feature->m_nKind == UDF_KIND_POINT && count > 1)
        count = 1;
    // WriteHeader announced a null shape for such a kind, so no coordinates may follow even if the
    // feature has points.
    if (feature->m_nKind != UDF_KIND_POINT && feature->m_nKind != UDF_KIND_LINE &&
        feature->m_nKind != UDF_KIND_AREA)
        count = 0;
    std::vector<XYZ> written;
    written.reserve(count + static_cast<size_t>(std::max(m_nFillers, 0)) + 1);
    for (size_t i = 0; i < count; ++i)
        written.push_back(m_Converted[m_bReverse ? count - 1 - i : i]);
    if (count > 0)
    {
        // The fillers repeat the last point and the closing point comes after them, which yields
        // exactly the count m stated in the record header.
        const XYZ last = written[count - 1];
        for (int i = 0; i < m_nFillers; ++i)
            written.push_back(last);
        const XYZ first = written[0];
        if (feature->m_nKind == UDF_KIND_AREA)
            written.push_back(first);
    }
    std::vector<unsigned char> body;
    body.reserve(written.size() * 32 + 64);
    auto put = [&body](double v)
    {
        unsigned char b[8];
        PutF64(b, v);
        body.insert(body.end(), b, b + 8);
    };
    // The format keeps coordinates apart: the x, y pairs of the whole shape come first, then the
    // heights, then the measures.
    for (const XYZ& c : written)
    {
        put(c.x);
        put(c.y);
    }
    if (m_b3D && !written.empty())
    {
        // One written point can only be a point feature, since lines have at least two points and
        // areas four. Its record holds height and measure directly, without ranges.
        if (written.size() == 1)
        {
            put(written[0].z);
            put(0.0);
        }
        else
        {
            // Every written point has its height, fillers and the closing point included, so that
            // the height array matches the point count.
            double low = written[0].z, high = written[0].z;
            for (const XYZ& c : written)
            {
                low = std::min(low, c.z);
                high = std::max(high, c.z);
            }
            put(low);
            put(high);
            for (const XYZ& c : written)
                put(c.z);
            // Measures are not used and stay 0: two numbers for their range and one for each
            // point. This fills the room that the size in WriteHeader reserved for them.
            for (size_t i = 0; i < written.size() + 2; ++i)
                put(0.0);
        }
    }
    // A null shape has no body, yet its table record below is still needed: shapes and table rows
    // belong together by position.
    if (!body.empty())
        file->Write(body.data(), body.size());
    if (!WriteTableRecord(feature))
        return -1;
    return static_cast<int>(written.size());
}

void CShpExporter::AddField(const CString& name, char type, int width, int decimals)
{
    CString text = name;
    if (m_bUnderscores)
        text.Replace(L" ", L"_");
    // Upper case comes before the comparison with the earlier names, so "Depth" and "DEPTH" count
    // as a clash.
    text.MakeUpper();
    std::string field = Ansi(text, 10);
    // Names that are equal once cut to 10 bytes get a number in their last bytes.
    std::set<std::string> used;
    for (const Field& f : m_Fields)
        used.insert(f.name);
    // The number grows until the name is free, and the text is shortened to make room: a second
    // DESCRIPTIO becomes DESCRIPT_1.
    for (int k = 1; used.count(field); ++k)
    {
        const std::string suffix = "_" + std::to_string(k);
        field = Ansi(text, 10 - suffix.size()) + suffix;
    }
    m_Fields.push_back({field, type, width, decimals});
}

// The order of the columns is a contract with RecordValues, which lists the values in the same
// order under the same conditions. A column added here needs its value there, or WriteTableRecord
// refuses the record.
bool CShpExporter::DefineFields(CUdfFeatureRecord* feature)
{
    m_Fields.clear();
    size_t index = 0;
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p; ++index)
    {
        const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(p);
        switch (a->m_nValueKind)
        {
        case UDF_VALUE_NUMBER:
            AddField(a->m_strName, 'N', 14, NumberDecimals(index, a->m_nDecimals));
            break;
        case UDF_VALUE_TEXT:
        case UDF_VALUE_MENU:
            AddField(a->m_strName, 'C', 255, 0);
            break;
        case UDF_VALUE_DATE:
            AddField(a->m_strName, 'C', 10, 0);
            break;
        // An attribute of another kind has no column type, so the export of the file fails instead
        // of leaving the column out.
        default:
            return false;
        }
    }
    const bool point = feature->m_nKind == UDF_KIND_POINT;
    if (!point && m_bEndPointNames)
    {
        AddField(LoadResString(IDS_F_POINT_START), 'C', 21, 0);
        AddField(LoadResString(IDS_F_POINT_END), 'C', 21, 0);
    }
    if (point && m_bPointNames)
        AddField(LoadResString(IDS_F_POINT_NAME), 'C', 21, 0);
    if (point && m_bPointNumbers)
        AddField(LoadResString(IDS_F_POINT_NUM), 'N', 6, 0);
    if (m_bFeatureNumbers)
        AddField(LoadResString(IDS_F_FEAT_NUM), 'N', 6, 0);
    if (m_bTimeDate)
        AddField(LoadResString(IDS_F_TIME), 'C', 19, 0);
    if (m_bStatus)
        AddField(LoadResString(IDS_F_STATUS), 'N', 2, 0);
    // Wide enough for any 32-bit status word (1088 stays 1088).
    if (m_bSourceFlags)
        AddField(L"Source_Ctrl_Flags", 'N', 10, 0);
    if (point && m_bPositions)
    {
        AddField(LoadResString(IDS_F_LATITUDE), 'N', 11, 6);
        AddField(LoadResString(IDS_F_LONGITUDE), 'N', 11, 6);
        AddField(LoadResString(IDS_F_HEIGHT), 'N', 10, 3);
        AddField(LoadResString(IDS_F_NORTHING), 'N', 14, 3);
        AddField(LoadResString(IDS_F_EASTING), 'N', 14, 3);
        AddField(LoadResString(IDS_F_ELEVATION), 'N', 10, 3);
    }
    // A number field is widened to the widest value of the file's records, so that no number
    // is cut (123456789012.345 in N 14.3, point number 1234567 in N 6).
    for (size_t i = 0; i < m_Fields.size() && i < m_ValueWidths.size(); ++i)
        if (m_Fields[i].type == 'N' && static_cast<int>(m_ValueWidths[i]) > m_Fields[i].width)
            m_Fields[i].width = static_cast<int>(std::min<size_t>(m_ValueWidths[i], kMaxFieldWidth));
    std::vector<unsigned char> descriptors;
    m_nRecordLength = 0;
    for (const Field& f : m_Fields)
    {
        // The descriptor is zero-filled, so a name of 10 bytes still ends in a zero at byte 10, in
        // front of the type.
        unsigned char d[32] = {};
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = static_cast<unsigned char>(f.type);
        d[16] = static_cast<unsigned char>(f.width);
        d[17] = static_cast<unsigned char>(f.decimals);
        descriptors.insert(descriptors.end(), d, d + 32);
        m_nRecordLength += f.width;
    }
    // One more byte for the deletion mark that starts each record.
    m_nRecordLength += 1;
    // The table's header keeps its own length and the record length in 16 bits: a table whose
    // fields do not fit them (over 250 text attributes) is refused, never written with the
    // lengths cut short.
    if (m_nRecordLength > 0xFFFF || m_Fields.size() * 32 + 33 > 0xFFFF)
        return false;
    descriptors.push_back(0x0D);
    m_pTable->Write(descriptors.data(), descriptors.size());
    return true;
}

int CShpExporter::NumberDecimals(size_t index, int decimals) const
{
    return index < m_NumberDecimals.size() ? std::max(decimals, m_NumberDecimals[index]) : decimals;
}

// Must run before the first feature is written, with the features the file will hold and with
// options and units already set: DefineFields takes its decimals and widths from here. Null
// entries are skipped.
bool CShpExporter::PrepareFile(const std::vector<CUdfFeatureRecord*>& features)
{
    // A number field holds as many decimals as the values stored in it need, so that no value
    // is rounded on its way into the table.
    m_NumberDecimals.clear();
    for (CUdfFeatureRecord* feature : features)
    {
        if (!feature)
            continue;
        size_t index = 0;
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p; ++index)
        {
            const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(p);
            // The list grows for attributes of every kind, so that an index means the attribute's
            // position and not its place among the numbers.
            if (m_NumberDecimals.size() <= index)
                m_NumberDecimals.resize(index + 1, 0);
            if (a->m_nValueKind == UDF_VALUE_NUMBER)
                m_NumberDecimals[index] =
                    std::max(m_NumberDecimals[index], StoredDecimals(a->m_dValue, a->m_nDecimals));
        }
    }
    m_ValueWidths.clear();
    std::vector<std::string> values;
    for (CUdfFeatureRecord* feature : features)
    {
        if (!feature)
            continue;
        // The widths are measured in a second pass, because the text of a number depends on the
        // decimals found in the first. Measuring with the function that later fills the records
        // keeps the two in step.
        RecordValues(feature, values);
        if (m_ValueWidths.size() < values.size())
            m_ValueWidths.resize(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i)
            m_ValueWidths[i] = std::max(m_ValueWidths[i], values[i].size());
    }
    return true;
}

// Builds the texts of one table record, one for each column of DefineFields and in its order. A
// value that is not there still adds an empty text; leaving it out would shift the columns behind
// it.
void CShpExporter::RecordValues(CUdfFeatureRecord* feature, std::vector<std::string>& values)
{
    values.clear();
    size_t index = 0;
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p; ++index)
    {
        const CUdfAttributeRecord* a = feature->m_Attributes.GetNext(p);
        if (a->m_nValueKind == UDF_VALUE_NUMBER)
        {
            // A double in fixed notation can have 309 digits before the point, hence the large
            // buffer.
            char text[400];
            std::snprintf(text, sizeof text, "%.*f", NumberDecimals(index, a->m_nDecimals), a->m_dValue);
            values.push_back(text);
        }
        else
            values.push_back(Ansi(a->GetValueText(true), 255));
    }
    const bool point = feature->m_nKind == UDF_KIND_POINT;
    const CUdfPointRecord* first = feature->m_Points.IsEmpty() ? nullptr : feature->m_Points.GetHead();
    const CUdfPointRecord* last = feature->m_Points.IsEmpty() ? nullptr : feature->m_Points.GetTail();
    if (!point && m_bEndPointNames)
    {
        values.push_back(first ? Ansi(first->m_strName, 21) : std::string());
        values.push_back(last ? Ansi(last->m_strName, 21) : std::string());
    }
    if (point && m_bPointNames)
        values.push_back(first ? Ansi(first->m_strName, 21) : std::string());
    if (point && m_bPointNumbers)
        values.push_back(first ? std::to_string(static_cast<int>(first->m_nPointId.Value())) : std::string());
    if (m_bFeatureNumbers)
        values.push_back(std::to_string(static_cast<int>(feature->GetId().Value())));
    if (m_bTimeDate)
    {
        std::string text;
        if (first)
        {
            CTime t(static_cast<time_t>(first->m_tTime));
            text = Ansi(FormatDate(t, L"-") + L" " + FormatTimeOfDay(t, true, true), 19);
        }
        values.push_back(text);
    }
    if (m_bStatus)
    {
        // Starts at the strongest code and moves to the weakest met: points with 5, 2 and 1 give
        // 1. A code outside 0 to 9 gives 10, which no later point replaces. A feature without
        // points keeps 5.
        int status = 5;
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        {
            const int code = feature->m_Points.GetNext(p)->m_nQuality;
            if (code < 0 || code > 9)
                status = 10;
            else if (SignalRank(code) > SignalRank(status))
                status = code;
        }
        values.push_back(std::to_string(status));
    }
    if (m_bSourceFlags)
    {
        // The document's edit flags are handed to the feature itself before its status word is
        // read, so exporting this column acts on the feature and not on a copy.
        if (COrvaFieldDoc* doc = GetDocument())
            feature->AddStatusFlags(doc->GetFeatureEditFlags(feature));
        values.push_back(std::to_string(static_cast<long long>(feature->m_nStatus)));
    }
    if (point && m_bPositions)
    {
        if (first)
        {
            values.push_back(Printf("%10.6f", RadToSignedDms(first->m_dLatitude)));
            values.push_back(Printf("%10.6f", RadToSignedDms(first->m_dLongitude)));
            values.push_back(Printf("%10.3f", MetersToDisplayUnits(first->m_dHeight, m_nDistanceUnit)));
            // Grid values are in the zone's unit; the fields hold the display unit. A position
            // that does not convert leaves the fields empty rather than 0.
            double e = 0, n = 0, h = 0;
            // The conversion returns easting before northing, while the columns have northing
            // first; hence n is pushed before e.
            if (LatLonToGrid(first->m_dLatitude, first->m_dLongitude, first->m_dHeight, e, n, h, true))
            {
                values.push_back(Printf("%14.3f", MetersToDisplayUnits(GridToMetres(n), m_nDistanceUnit)));
                values.push_back(Printf("%14.3f", MetersToDisplayUnits(GridToMetres(e), m_nDistanceUnit)));
                values.push_back(Printf("%10.3f", MetersToDisplayUnits(h, m_nDistanceUnit)));
            }
            else
                values.insert(values.end(), 3, std::string());
        }
        else
            values.insert(values.end(), 6, std::string());
    }
}

// Lays the values out in fixed-width columns. The count check refuses a feature that does not
// yield as many values as the file's first feature defined columns.
bool CShpExporter::WriteTableRecord(CUdfFeatureRecord* feature)
{
    std::vector<std::string> values;
    RecordValues(feature, values);
    if (values.size() != m_Fields.size())
        return false;
    // The leading space is the mark of a record that is not deleted.
    std::string record(1, ' ');
    record.reserve(static_cast<size_t>(m_nRecordLength));
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A number wider than its field is refused: cut, it would be another number.
        if (m_Fields[i].type == 'N' && values[i].size() > static_cast<size_t>(m_Fields[i].width))
            return false;
        // Text longer than its column is cut, and shorter values are filled with spaces on the
        // right, so each record has the length stated in the table header: "42" in a width of 6
        // gets four spaces.
        std::string v = values[i].substr(0, static_cast<size_t>(m_Fields[i].width));
        v.resize(static_cast<size_t>(m_Fields[i].width), ' ');
        record += v;
    }
    m_pTable->Write(record.data(), record.size());
    return true;
}

// Called after the last feature. It goes back to the start of the three files, lets BeginFile
// write the headers with the final counts, then ends the table.
bool CShpExporter::Finish(CExportFile* file)
{
    if (!file)
        return false;
    const std::uint64_t tableEnd = m_pTable->GetPosition();
    // The headers are rewritten with the final counts; the field descriptors stay as written.
    const std::vector<Field> fields = m_Fields;
    const int recordLength = m_nRecordLength;
    file->Seek(0);
    m_pIndex->Seek(0);
    m_pTable->Seek(0);
    if (!BeginFile(file))
        return false;
    m_Fields = fields;
    m_nRecordLength = recordLength;
    // BeginFile leaves the table just behind its 32-byte header. Without going back to the saved
    // end, the end mark would overwrite the first field descriptor.
    m_pTable->Seek(tableEnd);
    const unsigned char eof = 0x1A;
    m_pTable->Write(&eof, 1);
    m_Fields.clear();
    m_nRecordLength = 0;
    return true;
}
