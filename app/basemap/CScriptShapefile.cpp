/*
 * Reads, creates and updates shapefile sets: a main file of shapes, an index of record offsets and
 * an optional attribute table, driven together by one script handle. Mode 0 reads, 1 creates and 2
 * updates in place. A read turns the record number into a byte offset through the index, refills
 * the main file's one current record from there, then reads the table row of the same number. A
 * new set grows under a temporary name, and only a successful Close moves it to its final one.
 * Small helpers turn file exceptions into plain failure results.
 */
#include "basemap/CScriptShapefile.h"

#include "foundation/FileHelpers.h"

#include "core/DevicePath.h"
#include "core/DurableFile.h"

#include "geometry/draw/CTransformer.h"
#include "ui/Gdi.h"

#include <cstring>

namespace
{
// The format mixes byte orders: record numbers, lengths and index offsets are big-endian, while
// shape types, counts and coordinates are little-endian. Building values byte by byte makes the
// result independent of the host's order and alignment.
uint32_t BE32(const unsigned char* p)
{
    // The top byte is widened to unsigned before the shift, because as an int a value of 0x80 or
    // more would overflow when shifted by 24.
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
uint32_t LE32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
double LEDouble(const unsigned char* p)
{
    // Collects the bytes from the highest down and then copies the bit pattern with memcpy, which
    // avoids the aliasing and alignment trouble of a pointer cast.
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
void PutBE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
void PutLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void PutLEDouble(unsigned char* p, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

// Reads exactly count bytes; false on a short read or a file error.
bool ReadExact(CFile& file, void* buffer, UINT count)
{
    try
    {
        return file.Read(buffer, count) == count;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

bool SeekTo(CFile& file, ULONGLONG position)
{
    try
    {
        file.Seek(static_cast<LONGLONG>(position), CFile::begin);
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

ULONGLONG Position(CFile& file)
{
    try
    {
        return file.GetPosition();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
}

// A failure gives 0, and the record readers then reject the record, since its computed end always
// lies beyond a length of 0.
ULONGLONG Length(CFile& file)
{
    try
    {
        return file.GetLength();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return 0;
    }
}

bool WriteAll(CFile& file, const void* data, UINT count)
{
    try
    {
        file.Write(data, count);
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}

// The 100-byte header of the main and index files.
void MakeHeader(unsigned char* h, uint32_t lengthWords, int32_t shapeType, const CBoundingBox& box)
{
    // Zeroing first gives the unused header words and the ranges beyond X and Y their value of 0;
    // with an invalid box the X and Y extents stay 0 as well.
    std::memset(h, 0, 100);
    PutBE32(h, 9994);
    // The length counts 16-bit words and includes the header: 100 header bytes plus one 28-byte
    // point record make 128 bytes, stored as 64.
    PutBE32(h + 24, lengthWords);
    PutLE32(h + 28, 1000);
    PutLE32(h + 32, static_cast<uint32_t>(shapeType));
    if (box.IsValid())
    {
        PutLEDouble(h + 36, box.MinX());
        PutLEDouble(h + 44, box.MinY());
        PutLEDouble(h + 52, box.MaxX());
        PutLEDouble(h + 60, box.MaxY());
    }
}

bool ParseHeader(const unsigned char* h, int32_t& shapeType, uint32_t& lengthWord, CBoundingBox* box)
{
    if (BE32(h) != 9994 || LE32(h + 28) != 1000)
        return false;
    lengthWord = BE32(h + 24);
    shapeType = static_cast<int32_t>(LE32(h + 32));
    // The file stores min X, min Y, max X, max Y, but Set takes both X limits before both Y
    // limits, hence offset 52 ahead of 44.
    if (box)
        box->Set(LEDouble(h + 36), LEDouble(h + 52), LEDouble(h + 44), LEDouble(h + 60));
    return true;
}

// Writes a main file's or an index's header at its start, unless the file already holds it: a set
// opened for update whose records did not change is left as it was.
bool RewriteHeader(CFile& file, const unsigned char (&h)[100])
{
    unsigned char stored[100];
    if (SeekTo(file, 0) && ReadExact(file, stored, sizeof stored) && std::memcmp(stored, h, sizeof h) == 0)
        return true;
    // The comparison moved the file position, so the start is sought again before writing.
    return SeekTo(file, 0) && WriteAll(file, h, sizeof h);
}

UINT OpenFlags(int mode)
{
    switch (mode)
    {
    case 0:
        return CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary;
    case 2:
        return CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary;
    default:
        // modeCreate empties an existing file, so update mode needs its own case above. Read
        // access is needed here too, because RewriteHeader reads the stored header back at
        // closing.
        return CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary;
    }
}
} // namespace

// ---- records ----

void CShpRecord::Reset()
{
    m_Box.Reset();
    m_nNumPoints = 0;
}

bool CShpPointRecord::Read(CFile& file)
{
    Reset();
    m_Point.Set(0.0, 0.0);
    const ULONGLONG start = Position(file);
    unsigned char head[12];
    if (!ReadExact(file, head, sizeof head))
        return false;
    // The content length counts 16-bit words and leaves out the 8-byte record header: a point's 10
    // words are 20 bytes, so the record ends 28 bytes after its start.
    const uint32_t content = BE32(head + 4);
    const int32_t type = static_cast<int32_t>(LE32(head + 8));
    const ULONGLONG end = start + 8 + 2ull * content;
    if (end > Length(file) || 2ull * content < 4)
        return false;
    if (type == 0)
    {
        // A null shape inside a point file: an empty record.
        return SeekTo(file, end);
    }
    unsigned char xy[16];
    // 20 bytes are the 4-byte shape type and two 8-byte coordinates. Longer content is accepted,
    // and the final seek skips the surplus.
    if (2ull * content < 20 || !ReadExact(file, xy, sizeof xy))
        return false;
    m_Point.Set(LEDouble(xy), LEDouble(xy + 8));
    m_nNumPoints = 1;
    RecomputeExtents();
    return SeekTo(file, end);
}

// Writes at the current file position, so the caller must have placed it. Returns the bytes
// written, 8 for the record header plus 20 of content, or -1 on failure.
int CShpPointRecord::Write(CFile& file, uint32_t recordNumber)
{
    unsigned char b[28];
    PutBE32(b, recordNumber);
    PutBE32(b + 4, 10);
    PutLE32(b + 8, 1);
    PutLEDouble(b + 12, m_Point.GetX());
    PutLEDouble(b + 20, m_Point.GetY());
    return WriteAll(file, b, sizeof b) ? 28 : -1;
}

bool CShpPointRecord::GetPoints(CShpPointArray& points) const
{
    points.clear();
    points.push_back(m_Point);
    return true;
}

bool CShpPointRecord::GetPart(uint32_t /*part: a point record is its one part*/, CShpPointArray& points) const
{
    return GetPoints(points);
}

// Takes the first point and ignores the others; an empty list is refused and leaves the record
// unchanged.
bool CShpPointRecord::SetPoints(const CShpPointArray& points)
{
    if (points.empty())
        return false;
    m_Point = points.front();
    m_nNumPoints = 1;
    RecomputeExtents();
    return true;
}

void CShpPointRecord::RecomputeExtents()
{
    m_Box.Set(m_Point.GetX(), m_Point.GetX(), m_Point.GetY(), m_Point.GetY());
}

void CShpPointRecord::Draw(CDC* dc, const CTransformer& transformer)
{
    if (!dc)
        return;
    const CPoint p = transformer.WorldToDevice(m_Point.GetX(), m_Point.GetY());
    // Draws a plus reaching two pixels to each side. LineTo leaves out its end pixel in GDI, hence
    // +3 against -2.
    dc->MoveTo(p.x - 2, p.y);
    dc->LineTo(p.x + 3, p.y);
    dc->MoveTo(p.x, p.y - 2);
    dc->LineTo(p.x, p.y + 3);
}

// The record owns its parts through raw pointers, so the list must not be cleared without deleting
// them.
void CShpMultiPartRecord::FreeParts()
{
    for (CShpPart* part : m_Parts)
        delete part;
    m_Parts.clear();
}

void CShpMultiPartRecord::Reset()
{
    FreeParts();
    m_PartStarts.clear();
    CShpRecord::Reset();
}

bool CShpMultiPartRecord::Read(CFile& file)
{
    Reset();
    const ULONGLONG start = Position(file);
    const ULONGLONG fileLength = Length(file);
    // The fixed fields take 52 bytes: the 8-byte record header, the 4-byte type, the 32-byte box
    // and two 4-byte counts.
    unsigned char head[52];
    if (!ReadExact(file, head, sizeof head))
    {
        // A record shorter than the fixed fields can still be a null shape at the end of a file.
        if (!SeekTo(file, start) || !ReadExact(file, head, 12) || LE32(head + 8) != 0)
            return false;
        // Twelve bytes were enough to learn the length and the null type. The record stays empty,
        // and the position moves on to the next record.
        const ULONGLONG end = start + 8 + 2ull * BE32(head + 4);
        if (end > fileLength)
            return false;
        return SeekTo(file, end);
    }
    const uint32_t content = BE32(head + 4);
    const int32_t type = static_cast<int32_t>(LE32(head + 8));
    const uint32_t parts = LE32(head + 44);
    const uint32_t points = LE32(head + 48);
    const ULONGLONG contentBytes = 2ull * content;
    const ULONGLONG end = start + 8 + contentBytes;
    if (end > fileLength)
        return false;
    // A null shape, or one without parts, counts as a successful read of an empty record; its
    // stored box is not taken over.
    if (type == 0 || parts == 0)
    {
        return SeekTo(file, end);
    }
    // The counts must fit the record's content and the record the file.
    if (44ull + 4ull * parts + 16ull * points > contentBytes)
        return false;
    // The check above ties both counts to the content length and so to the file size, which keeps
    // this buffer and the coordinate buffer from outgrowing the file. For one part of five points
    // it needed 44 + 4 + 80 = 128 bytes.
    std::vector<unsigned char> starts(4ull * parts);
    if (!ReadExact(file, starts.data(), static_cast<UINT>(starts.size())))
        return false;
    m_PartStarts.resize(parts);
    for (uint32_t i = 0; i < parts; ++i)
    {
        const uint32_t s = LE32(&starts[4ull * i]);
        // Each start must lie inside the point list and must not be below the one before it;
        // otherwise the subtraction of part limits below would wrap. Equal starts are allowed and
        // give an empty part.
        if ((points > 0 && s >= points) || (points == 0 && s > 0) || (i > 0 && s < m_PartStarts[i - 1]))
        {
            Reset();
            return false;
        }
        m_PartStarts[i] = s;
    }
    std::vector<unsigned char> xy(16ull * points);
    if (points && !ReadExact(file, xy.data(), static_cast<UINT>(xy.size())))
    {
        Reset();
        return false;
    }
    for (uint32_t i = 0; i < parts; ++i)
    {
        const uint32_t from = m_PartStarts[i];
        // A part runs up to the next part's start, the last one to the end of the points: with
        // starts 0 and 4 and 9 points, the parts hold points 0 to 3 and 4 to 8.
        const uint32_t to = i + 1 < parts ? m_PartStarts[i + 1] : points;
        auto* part = new CShpPart;
        part->m_Points.reserve(to - from);
        for (uint32_t k = from; k < to; ++k)
            part->m_Points.emplace_back(LEDouble(&xy[16ull * k]), LEDouble(&xy[16ull * k + 8]));
        m_Parts.push_back(part);
    }
    m_nNumPoints = points;
    // The box is taken from the record as stored, not computed from the points; as in the file
    // header, the Y minimum precedes the X maximum in the file.
    m_Box.Set(LEDouble(head + 12), LEDouble(head + 28), LEDouble(head + 20), LEDouble(head + 36));
    // Goes to the end the record states, so that any content after the points is skipped.
    if (!SeekTo(file, end))
    {
        Reset();
        return false;
    }
    return true;
}

// Builds the whole record in memory and writes it in one call at the current position. Returns its
// size in bytes, or -1 on failure.
int CShpMultiPartRecord::Write(CFile& file, uint32_t recordNumber)
{
    const uint32_t size = GetRecordSize();
    std::vector<unsigned char> b(size);
    PutBE32(&b[0], recordNumber);
    // The content length leaves out the 8-byte header and counts 16-bit words: a record of 136
    // bytes stores (136 - 8) / 2 = 64.
    PutBE32(&b[4], (size - 8) / 2);
    PutLE32(&b[8], static_cast<uint32_t>(WrittenShapeType()));
    PutLEDouble(&b[12], m_Box.IsValid() ? m_Box.MinX() : 0.0);
    PutLEDouble(&b[20], m_Box.IsValid() ? m_Box.MinY() : 0.0);
    PutLEDouble(&b[28], m_Box.IsValid() ? m_Box.MaxX() : 0.0);
    PutLEDouble(&b[36], m_Box.IsValid() ? m_Box.MaxY() : 0.0);
    PutLE32(&b[44], GetNumParts());
    PutLE32(&b[48], m_nNumPoints);
    size_t at = 52;
    for (uint32_t s : m_PartStarts)
    {
        PutLE32(&b[at], s);
        at += 4;
    }
    for (const CShpPart* part : m_Parts)
        for (const CShpPoint& p : part->m_Points)
        {
            // Keeps the copy within the buffer sized by GetRecordSize. The break leaves only the
            // inner loop, but later parts meet the same test at once.
            if (at + 16 > b.size())
                break;
            PutLEDouble(&b[at], p.GetX());
            PutLEDouble(&b[at + 8], p.GetY());
            at += 16;
        }
    return WriteAll(file, b.data(), size) ? static_cast<int>(size) : -1;
}

bool CShpMultiPartRecord::GetPoints(CShpPointArray& points) const
{
    points.clear();
    for (const CShpPart* part : m_Parts)
        points.insert(points.end(), part->m_Points.begin(), part->m_Points.end());
    return true;
}

bool CShpMultiPartRecord::GetPart(uint32_t part, CShpPointArray& points) const
{
    points.clear();
    if (part >= GetNumParts() || part >= m_Parts.size())
        return false;
    points = m_Parts[part]->m_Points;
    return true;
}

// Replaces coordinates only: the points are dealt out over the existing parts in order. The count
// must therefore match exactly, which keeps the part starts valid.
bool CShpMultiPartRecord::SetPoints(const CShpPointArray& points)
{
    if (points.size() != m_nNumPoints)
        return false;
    size_t at = 0;
    for (CShpPart* part : m_Parts)
        for (CShpPoint& p : part->m_Points)
            p = points[at++];
    RecomputeExtents();
    return true;
}

bool CShpMultiPartRecord::SetPart(uint32_t part, const CShpPointArray& points)
{
    // The part keeps its size, so too few points are refused and surplus ones ignored; a change of
    // size would invalidate the starts of the parts after it.
    if (part >= m_Parts.size() || points.size() < m_Parts[part]->m_Points.size())
        return false;
    for (size_t i = 0; i < m_Parts[part]->m_Points.size(); ++i)
        m_Parts[part]->m_Points[i] = points[i];
    RecomputeExtents();
    return true;
}

void CShpMultiPartRecord::RecomputeExtents()
{
    m_Box.Reset();
    for (const CShpPart* part : m_Parts)
        for (const CShpPoint& p : part->m_Points)
            m_Box.Include(p.GetX(), p.GetY());
}

void CShpMultiPartRecord::Draw(CDC* dc, const CTransformer& transformer)
{
    if (!dc)
        return;
    // One buffer with room for all the record's points is reused for each part; n restarts at 0
    // and counts the points of the part being drawn.
    std::vector<POINT> device(m_nNumPoints);
    for (const CShpPart* part : m_Parts)
    {
        size_t n = 0;
        for (const CShpPoint& p : part->m_Points)
        {
            if (n >= device.size())
                break;
            const CPoint d = transformer.WorldToDevice(p.GetX(), p.GetY());
            device[n++] = POINT{d.x, d.y};
        }
        if (IsPolygon())
            dc->Polygon(device.data(), static_cast<int>(n));
        else
            dc->Polyline(device.data(), static_cast<int>(n));
    }
}

// ---- main file ----

CShpFile::~CShpFile()
{
    // Close keeps the current record in create mode, so it is deleted here; after the other modes
    // the pointer is already null and the delete does nothing.
    Close();
    delete m_pCurrentRecord;
}

void CShpFile::ResetState()
{
    m_nShapeType = -1;
    delete m_pCurrentRecord;
    m_pCurrentRecord = nullptr;
    m_Box.Reset();
    m_nFileLength = 0;
}

// Swaps the extension of the path for .shp, whatever it was. Modes 0 and 2 load an existing
// header, mode 1 starts a new file, and any other mode is refused.
bool CShpFile::Open(const CString& path, int mode, int32_t shapeType)
{
    m_nMode = mode;
    CString drive, folder, title, extension;
    SplitPath(path, drive, folder, title, extension);
    m_strPath = drive + folder + title + L".shp";
    if (mode == 0 || mode == 2)
        return ReadHeader();
    if (mode != 1)
        return false;
    ResetState();
    if (!m_File.Open(m_strPath, OpenFlags(1)))
        return false;
    m_nShapeType = shapeType;
    unsigned char h[100];
    // A provisional header of 50 words, which is just its own 100 bytes. It reserves the place
    // before the first record, and Close puts the final length and extents there.
    MakeHeader(h, 50, shapeType, m_Box);
    m_nFileLength = 100;
    if (!WriteAll(m_File, h, sizeof h))
    {
        m_File.Close();
        return false;
    }
    return true;
}

bool CShpFile::ReadHeader()
{
    if (m_strPath.IsEmpty())
        return false;
    if (IsOpen())
        m_File.Close();
    if (!m_File.Open(m_strPath, OpenFlags(m_nMode)))
        return false;
    // Runs only once the file has opened, so a failed open leaves the earlier state alone. It must
    // precede ParseHeader, which fills the type and box that it clears.
    ResetState();
    unsigned char h[100];
    uint32_t lengthWord = 0;
    if (!ReadExact(m_File, h, sizeof h) || !ParseHeader(h, m_nShapeType, lengthWord, &m_Box))
    {
        m_File.Close();
        return false;
    }
    m_nFileLength = lengthWord * 2;
    // The header's type decides which record class parses the file. Type 0 gets no record object,
    // so ReadRecordAt refuses to read from such a file; unlisted types make the open fail.
    switch (m_nShapeType)
    {
    case 0:
        break;
    case 1:
        m_pCurrentRecord = new CShpPointRecord;
        break;
    case 3:
        m_pCurrentRecord = new CShpPolylineRecord;
        break;
    case 5:
        m_pCurrentRecord = new CShpPolygonRecord;
        break;
    default:
        m_File.Close();
        return false;
    }
    return true;
}

bool CShpFile::Close()
{
    bool ok = true;
    if (IsOpen() && (m_nMode == 1 || m_nMode == 2))
    {
        unsigned char h[100];
        // The length comes from the file itself and not from m_nFileLength, so records appended
        // since opening are counted.
        const ULONGLONG length = Length(m_File);
        MakeHeader(h, static_cast<uint32_t>(length / 2), m_nShapeType, m_Box);
        ok = RewriteHeader(m_File, h);
    }
    if (m_nMode != 1)
    {
        delete m_pCurrentRecord;
        m_pCurrentRecord = nullptr;
    }
    // Type and box may be cleared only now, because the header written above needed them.
    m_nShapeType = -1;
    m_Box.Reset();
    m_nFileLength = 0;
    if (IsOpen())
        m_File.Close();
    return ok;
}

// Not possible in create mode. ReadHeader replaces the current record object, so a pointer to the
// earlier one must not be kept across this call.
bool CShpFile::Rewind()
{
    if (m_nMode == 1 || !IsOpen())
        return false;
    m_File.Close();
    return ReadHeader();
}

// The offset is in bytes and points at the 8-byte record header. After a failed read the record is
// reset, so no half-read shape is left in it.
bool CShpFile::ReadRecordAt(uint32_t offset)
{
    if (!IsOpen() || !m_pCurrentRecord)
        return false;
    if (!SeekTo(m_File, offset))
        return false;
    const bool ok = m_pCurrentRecord->Read(m_File);
    if (!ok)
        m_pCurrentRecord->Reset();
    // In update mode the position returns to the start of the record, so that a write can follow
    // in its place.
    if (ok && m_nMode == 2)
        SeekTo(m_File, offset);
    return ok;
}

// ---- index ----

CShxFile::~CShxFile()
{
    Close();
}

bool CShxFile::Open(const CString& path, int mode, int32_t shapeType)
{
    m_nMode = mode;
    CString drive, folder, title, extension;
    SplitPath(path, drive, folder, title, extension);
    m_strPath = drive + folder + title + L".shx";
    if (IsOpen())
        m_File.Close();
    if (mode == 1)
    {
        if (!m_File.Open(m_strPath, OpenFlags(1)))
            return false;
        m_nShapeType = shapeType;
        unsigned char h[100];
        MakeHeader(h, 50, shapeType, m_Box);
        return WriteAll(m_File, h, sizeof h);
    }
    if (mode != 0 && mode != 2)
        return false;
    if (!m_File.Open(m_strPath, OpenFlags(mode)))
        return false;
    m_nShapeType = -1;
    // The index header's box is not read. Whoever closes an index opened for writing must supply
    // the box through SetExtents first, as CScriptShapefile::Close does.
    m_Box.Reset();
    unsigned char h[100];
    int32_t type = 0;
    uint32_t lengthWord = 0;
    if (!ReadExact(m_File, h, sizeof h) || !ParseHeader(h, type, lengthWord, nullptr))
    {
        m_File.Close();
        return false;
    }
    m_nShapeType = type;
    const ULONGLONG length = Length(m_File);
    // The count follows from the file length, with 8 bytes per entry after the header: 124 bytes
    // give 3 entries, and an incomplete last entry is not counted.
    m_nEntries = length > 100 ? static_cast<uint32_t>((length - 100) / 8) : 0;
    return true;
}

bool CShxFile::Close()
{
    bool ok = true;
    if (IsOpen() && (m_nMode == 1 || m_nMode == 2))
    {
        unsigned char h[100];
        MakeHeader(h, static_cast<uint32_t>(Length(m_File) / 2), m_nShapeType, m_Box);
        ok = RewriteHeader(m_File, h);
    }
    if (IsOpen())
        m_File.Close();
    m_nShapeType = -1;
    m_nEntries = 0;
    return ok;
}

// The index counts from 0; one outside the entries gives false and leaves offset unchanged.
bool CShxFile::Lookup(int64_t index, uint32_t& offset)
{
    if (!IsOpen() || index < 0 || index >= static_cast<int64_t>(m_nEntries))
        return false;
    unsigned char entry[4];
    // Only the first half of the 8-byte entry is needed, as the second holds the content length
    // that the record repeats. The entry of index 2 starts at byte 116.
    if (!SeekTo(m_File, 100 + 8 * static_cast<ULONGLONG>(index)) || !ReadExact(m_File, entry, sizeof entry))
        return false;
    // Offsets are stored in 16-bit words: a stored 50 means byte 100, the first record after the
    // header.
    offset = BE32(entry) * 2u;
    return true;
}

// ---- script handle ----

CScriptShapefile::~CScriptShapefile()
{
    Close();
}

void CScriptShapefile::SetPath(const CString& path)
{
    // Closing must come before the names change, because committing a new set builds its final
    // paths from the folder and title.
    if (m_bOpen)
        Close();
    m_strTitle = GetFileTitleFromPath(path);
    m_strFolder = GetFolderFromPath(path);
}

// Opening again in the same mode is a rewind, and in another mode it fails. A set under creation
// cannot be rewound, so a second open in mode 1 fails as well.
bool CScriptShapefile::Open(int mode, CScriptShapefile* templateHandle, bool noTable)
{
    if (m_bOpen)
        return mode == m_nMode ? Rewind() : false;
    m_bNoTable = noTable;
    if (m_strTitle.IsEmpty())
        return false;
    CString path = m_strFolder + m_strTitle;
    if (mode == 1)
    {
        // A new set is written beside the files of its name and put in their place as one when
        // it is closed: an older set of that name stays whole until then, and a power cut or a
        // failed write leaves it as it was.
        m_strBeside = DurableFile::TempPathFor(CString(path + L".shp"));
        if (m_strBeside.IsEmpty())
            return false;
        path = m_strBeside;
    }
    // Without a template the handle serves as its own source of shape type and table, so a new set
    // takes over what this handle already holds.
    CScriptShapefile* source = templateHandle ? templateHandle : this;
    if (!m_Shp.Open(path, mode, source->GetShapeType()))
    {
        DiscardBeside();
        return false;
    }
    // A table that cannot be opened does not fail the open: the handle goes on without attributes,
    // and a new set is then committed without a .dbf file.
    if (!m_bNoTable && !m_Dbf.Open(path, static_cast<ReadWrite>(mode), &source->m_Dbf))
        m_bNoTable = true;
    m_bNoIndex = false;
    if (!m_Shx.Open(path, mode, m_Shp.GetShapeType()))
    {
        if (mode == 1)
        {
            // The open fails: the files just begun beside are closed and removed, and the
            // caller is told that nothing was opened. Their closes' results do not matter: the
            // files go.
            static_cast<void>(m_Shp.Close());
            if (!m_bNoTable)
                static_cast<void>(m_Dbf.Close());
            DiscardBeside();
            return false;
        }
        // An existing set may open without its index, but ReadRecord then returns -1, since it
        // finds records only through the index.
        m_bNoIndex = true;
    }
    m_nMode = mode;
    m_bOpen = true;
    return true;
}

bool CScriptShapefile::Close()
{
    // The extents must be fetched before the main file closes, because its Close clears them; the
    // index header needs the same box.
    CBoundingBox box;
    m_Shp.GetExtents(box);
    bool ok = m_Shp.Close();
    if (!m_bNoTable && m_Dbf.IsOpen())
        ok = m_Dbf.Close() && ok;
    m_Shx.SetExtents(box);
    ok = m_Shx.Close() && ok;
    // The new files replace the old set only if each of them closed well. After any failure they
    // are dropped below, and the older set stays.
    if (!m_strBeside.IsEmpty())
        ok = ok && CommitBeside();
    // Also needed after a successful commit, as it clears the temporary name; a second Close then
    // has nothing to commit.
    DiscardBeside();
    m_bOpen = m_bNoTable = m_bNoIndex = false;
    return ok;
}

// The three temporary files share one title, so swapping the extension of the stored .shp name
// finds each of them.
CString CScriptShapefile::BesideFile(LPCWSTR extension) const
{
    CString drive, folder, title, oldExtension;
    SplitPath(m_strBeside, drive, folder, title, oldExtension);
    return drive + folder + title + extension;
}

bool CScriptShapefile::CommitBeside()
{
    // The table first, the main file last: readers open the set by its main file.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moves;
    const CString target = m_strFolder + m_strTitle;
    std::vector<LPCWSTR> extensions;
    if (!m_bNoTable)
        extensions.push_back(L".dbf");
    extensions.push_back(L".shx");
    extensions.push_back(L".shp");
    for (LPCWSTR extension : extensions)
    {
        std::filesystem::path temp, final;
        // All paths are translated before anything moves, so a name that cannot be mapped fails
        // the commit with every file still in place.
        if (!DevicePath::ToHost(BesideFile(extension), temp) || !DevicePath::ToHost(target + extension, final))
            return false;
        moves.emplace_back(temp, final);
    }
    return DurableFile::CommitSet(moves);
}

void CScriptShapefile::DiscardBeside()
{
    if (m_strBeside.IsEmpty())
        return;
    for (LPCWSTR extension : {L".shp", L".shx", L".dbf"})
    {
        std::filesystem::path host;
        std::error_code ec;
        // Removal errors are ignored through ec: a file may never have been created or may already
        // have been moved to its final name.
        if (DevicePath::ToHost(BesideFile(extension), host))
            std::filesystem::remove(host, ec);
    }
    m_strBeside.Empty();
}

// The index needs no rewind, since Lookup seeks to an absolute position each time.
bool CScriptShapefile::Rewind()
{
    if (!m_bOpen || !m_Shp.Rewind())
        return false;
    return m_bNoTable || m_Dbf.Rewind();
}

// Returns 0 on success, 1 when the shape cannot be read, and -1 when the set is not open, has no
// index, has no such record or fails on the table row. With 1 the table row has not been read.
int CScriptShapefile::ReadRecord(int64_t index)
{
    if (!m_bOpen || m_bNoIndex)
        return -1;
    uint32_t offset = 0;
    if (!m_Shx.Lookup(index, offset))
        return -1;
    if (!m_Shp.ReadRecordAt(offset))
        return 1;
    if (!m_bNoTable && !m_Dbf.ReadRecord(static_cast<DWORD>(index)))
        return -1;
    return 0;
}

bool CScriptShapefile::GetAttributes(CStringArray& names)
{
    // A closed handle is opened for reading just for this call and closed again, while an open one
    // keeps its state. If the open fails, the caller's list is untouched; a set without a table
    // gives an empty list and true.
    const bool wasOpen = m_bOpen;
    if (!wasOpen && !Open(0, nullptr, false))
        return false;
    names.RemoveAll();
    if (!m_bNoTable)
        m_Dbf.GetAttributes(names);
    if (!wasOpen)
        Close();
    return true;
}

bool CScriptShapefile::GetExtents(CBoundingBox& box)
{
    const bool wasOpen = m_bOpen;
    if (!wasOpen && !Open(0, nullptr, false))
        return false;
    // The box is copied out before the temporary Close, which would clear it.
    m_Shp.GetExtents(box);
    if (!wasOpen)
        Close();
    return true;
}

// Returns a copy, so it stays valid after the next read. Without a current record, as when the set
// is closed, it is a default box.
CBoundingBox CScriptShapefile::GetCurrentExtents() const
{
    const CShpRecord* record = m_Shp.GetCurrentRecord();
    return record ? record->m_Box : CBoundingBox();
}
