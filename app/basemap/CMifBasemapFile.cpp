/*
 * Reads a MIF file front to back: Open takes the header in a fixed order and sets up the attribute
 * table from its column list, then each call of ReadNextElement builds one map object. All parsing
 * rests on ReadToken and ReadRestOfLine, which share m_strPending, the unread part of the current
 * line, and take from it before they read the file again. Optional parts are tried with LookFor,
 * which puts back a word it does not want. The extents grow with the objects read, so they cover
 * the whole layer only after the last one.
 */
#include "basemap/CMifBasemapFile.h"

#include "basemap/CBasemapElement.h"
#include "basemap/CMidTable.h"

#include "foundation/CTokenizer.h"
#include "foundation/FileHelpers.h"
#include "foundation/NumberHelpers.h"

#include <algorithm>
#include <memory>

namespace
{
// The opening parenthesis ends a token too, so that "Pen(1,2,0)" gives the word Pen and leaves the
// list for ReadParenList.
const wchar_t kTokenEnds[] = L" \t\n\r(";

bool IsKeyword(const CString& token, const wchar_t* keyword)
{
    return token.CompareNoCase(keyword) == 0;
}

bool GetLong(const CString& text, long& value)
{
    int v = 0;
    if (!GetLeadingInt(text, v))
        return false;
    value = v;
    return true;
}
} // namespace

CMifBasemapFile::CMifBasemapFile() : m_File(FALSE, FALSE), m_strDelimiter(L"\t") {}

CMifBasemapFile::~CMifBasemapFile()
{
    Close();
}

// A MIF colour has red in the high byte and a COLORREF has it in the low one, so the outer bytes
// change places: 16711680 (0xFF0000, red) becomes 0x0000FF. Bits above the lowest 24 are dropped.
COLORREF CMifBasemapFile::MifColorToColorRef(long colour)
{
    const uint32_t v = static_cast<uint32_t>(colour);
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}

// Pattern 2, and each number outside 1 to 25, falls through to style 0.
int32_t CMifBasemapFile::PenPatternToLineStyle(int pattern)
{
    if (pattern == 1)
        return 5;
    if (pattern >= 3 && pattern <= 25)
        return 1;
    return 0;
}

// Closing a file that is not open succeeds, so the destructor can call this after an explicit
// Close. File exceptions are turned into false and do not leave the destructor.
bool CMifBasemapFile::Close()
{
    if (!m_File.IsOpen())
        return true;
    try
    {
        m_File.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

CBoundingBox& CMifBasemapFile::GetExtents(CBoundingBox& box)
{
    box = m_Extents;
    return box;
}

int CMifBasemapFile::GetProgress()
{
    if (!m_File.IsOpen() || m_nFileLength == 0)
        return 0;
    // The product needs 64 bits: at position 50,000,000 it is 5,000,000,000, more than 32 bits
    // hold.
    return static_cast<int>(
        static_cast<uint32_t>(static_cast<uint64_t>(m_File.GetCurrentPosition()) * 100u / m_nFileLength));
}

// ---- tokens ----

bool CMifBasemapFile::ReadToken(CString& token)
{
    CString text;
    for (;;)
    {
        // Text left over from the last read comes before a new line of the file. Blank remainders
        // and blank lines are passed over, so a statement may run over several lines.
        if (m_bPending)
        {
            text = m_strPending;
            m_bPending = false;
            m_strPending.Empty();
        }
        else if (!m_File.ReadString(text))
            return false;
        text.TrimLeft();
        if (!text.IsEmpty())
            break;
    }
    const int end = text.FindOneOf(kTokenEnds);
    if (end < 0)
    {
        token = text;
        return true;
    }
    token = text.Left(end);
    if (end < text.GetLength())
    {
        // The remainder keeps the separator it was cut at, which lets PutBack join the two again
        // without changing the text.
        m_strPending = text.Mid(end);
        m_bPending = true;
    }
    return true;
}

// Undoes the last ReadToken: after "Pen (1,2,0)" was split into "Pen" and " (1,2,0)", it restores
// the full text. The token must go back before anything else is read, or the order of the text
// changes.
void CMifBasemapFile::PutBack(const CString& token)
{
    m_strPending = m_bPending ? token + m_strPending : token;
    m_bPending = true;
}

bool CMifBasemapFile::ReadRestOfLine(CString& text)
{
    // When nothing but blanks is left of the current line, the next line with text is taken, so a
    // successful call gives a text that is not empty.
    for (;;)
    {
        if (m_bPending)
        {
            text = m_strPending;
            m_bPending = false;
            m_strPending.Empty();
        }
        else if (!m_File.ReadString(text))
            return false;
        text.TrimLeft();
        if (!text.IsEmpty())
            break;
    }
    text.TrimRight();
    return true;
}

// The whole list must stand on one line. Items keep their blanks, and an empty item ends the list:
// "(1,,3)" gives one item. Text after the closing parenthesis becomes pending again, so a Brush
// clause may follow a Pen clause on the same line.
bool CMifBasemapFile::ReadParenList(std::vector<CString>& items)
{
    items.clear();
    CString text;
    if (!ReadRestOfLine(text) || text.IsEmpty() || text[0] != L'(')
        return false;
    const int close = text.Find(L')', 1);
    if (close < 0)
        return false;
    const CString inner = text.Mid(1, close - 1);
    int at = 0;
    while (at < inner.GetLength())
    {
        const int comma = inner.Find(L',', at);
        const CString item = comma < 0 ? inner.Mid(at) : inner.Mid(at, comma - at);
        if (item.IsEmpty())
            break;
        items.push_back(item);
        if (comma < 0)
            break;
        at = comma + 1;
    }
    const CString rest = text.Mid(close + 1);
    if (!rest.IsEmpty())
    {
        m_strPending = rest;
        m_bPending = true;
    }
    return true;
}

// The first quote after the opening one closes the text, and the rest of that line is dropped, so
// the next item must start on a new line.
bool CMifBasemapFile::ReadQuotedString(CString& text)
{
    CString line;
    if (!ReadRestOfLine(line) || line.IsEmpty() || line[0] != L'"')
        return false;
    const int end = line.Find(L'"', 1);
    if (end < 0)
        return false;
    text = line.Mid(1, end - 1);
    return true;
}

bool CMifBasemapFile::ReadDoubleToken(double& value)
{
    CString token;
    int left = 0;
    return ReadToken(token) && ParseDouble(token, value, left);
}

bool CMifBasemapFile::ReadIntToken(int& value)
{
    CString token;
    return ReadToken(token) && GetLeadingInt(token, value);
}

bool CMifBasemapFile::ReadCoordinatePair(double& x, double& y)
{
    return ReadDoubleToken(x) && ReadDoubleToken(y);
}

// Has three outcomes: the word was found and consumed, another word was found and put back, or the
// file ended. Header methods return !end, so a missing optional line passes but the end of the
// file fails; the clauses of an object ignore the end, since the last object may stop there.
bool CMifBasemapFile::LookFor(const wchar_t* keyword, bool& endOfFile)
{
    CString token;
    endOfFile = !ReadToken(token);
    if (endOfFile)
        return false;
    if (IsKeyword(token, keyword))
        return true;
    PutBack(token);
    return false;
}

// ---- header ----

bool CMifBasemapFile::Open(const CString& path)
{
    if (path.IsEmpty())
        return false;
    m_strPath = path;
    if (!m_File.Open(path, CFile::typeText))
        return false;
    // Needed before any object is read: GetProgress divides by it and ReadSection limits its
    // reservation with it.
    m_nFileLength = static_cast<uint32_t>(m_File.GetLength());
    return ReadHeader();
}

// The order is fixed, and a line out of place fails at the next required one: with UNIQUE after
// INDEX, ReadColumns meets UNIQUE and returns false. DELIMITER has to come before COLUMNS, because
// ReadColumns copies the delimiter into the table.
bool CMifBasemapFile::ReadHeader()
{
    return ReadVersion() && ReadCharset() && ReadDelimiter() && ReadUnique() && SkipHeaderLine(L"INDEX") &&
           ReadCoordSys() && SkipHeaderLine(L"BOUNDS") && SkipHeaderLine(L"TRANSFORM") && ReadColumns() &&
           ReadDataKeyword();
}

bool CMifBasemapFile::ReadVersion()
{
    CString token;
    int version = 0;
    return ReadToken(token) && IsKeyword(token, L"VERSION") && ReadIntToken(version);
}

bool CMifBasemapFile::ReadCharset()
{
    bool end = false;
    if (!LookFor(L"CHARSET", end))
        return !end;
    CString name;
    return ReadQuotedString(name);
}

bool CMifBasemapFile::ReadDelimiter()
{
    bool end = false;
    if (!LookFor(L"DELIMITER", end))
        return !end;
    CString value;
    if (!ReadQuotedString(value) || value.GetLength() != 1)
        return false;
    m_strDelimiter = value;
    return true;
}

bool CMifBasemapFile::ReadUnique()
{
    bool end = false;
    if (!LookFor(L"UNIQUE", end))
        return !end;
    int value = 0;
    return ReadIntToken(value);
}

// LookFor has consumed the keyword, so it is put in front of the rest again for the parser. The
// result is reset when parsing fails, so that no half-filled system stays behind.
bool CMifBasemapFile::ReadCoordSys()
{
    m_CoordSys = MifCoordSys();
    bool end = false;
    if (!LookFor(L"COORDSYS", end))
        return !end;
    CString rest;
    if (!ReadRestOfLine(rest))
        return false;
    // A clause this reader does not know leaves the coordinates as they are.
    if (!ParseMifCoordSys(L"CoordSys " + rest, m_CoordSys))
        m_CoordSys = MifCoordSys();
    return true;
}

// What the base class finds comes first, and the unit of the CoordSys clause is the fallback.
// Degrees have no length in metres, so a latitude/longitude system gives no factor. The negated
// comparison also turns away a NaN.
bool CMifBasemapFile::GetUnitsFactor(double& factor)
{
    if (CBasemapFile::GetUnitsFactor(factor))
        return true;
    if (m_CoordSys.latLon || !(m_CoordSys.unitMetres > 0.0))
        return false;
    factor = m_CoordSys.unitMetres;
    return true;
}

bool CMifBasemapFile::IsLatLon()
{
    return CBasemapFile::IsLatLon() || m_CoordSys.latLon;
}

bool CMifBasemapFile::SkipHeaderLine(const wchar_t* keyword)
{
    bool end = false;
    if (!LookFor(keyword, end))
        return !end;
    CString rest;
    return ReadRestOfLine(rest);
}

bool CMifBasemapFile::ReadColumns()
{
    CString token;
    int count = 0;
    if (!ReadToken(token) || !IsKeyword(token, L"COLUMNS") || !ReadIntToken(count))
        return false;
    if (count < 1)
        return true;
    auto* table = new CMidTable;
    // Handed over before it is filled, so the failing returns below have no table to delete.
    SetAttrTable(table);
    table->m_nColumnCount = count;
    table->m_strDelimiter = m_strDelimiter;
    for (int i = 0; i < count; ++i)
    {
        CString name, type;
        // The type is the rest of the line and not a token, so that "Decimal(10, 2)" stays whole
        // despite its blank. One type that is not accepted fails the whole header.
        if (!ReadToken(name) || !ReadRestOfLine(type))
            return false;
        type.MakeUpper();
        const int code = CMidTable::ColumnTypeFromText(type);
        if (code < 0)
            return false;
        table->AddColumn(name, code);
    }
    table->SetFieldsFromColumns();
    table->m_strPath = ChangeFileExtension(m_strPath, L"MID");
    // Without a readable MID file the layer still opens, with its objects but no attribute table.
    if (!table->OpenAndIndex(table->m_strPath))
    {
        SetAttrTable(nullptr);
    }
    return true;
}

bool CMifBasemapFile::ReadDataKeyword()
{
    CString token;
    return ReadToken(token) && IsKeyword(token, L"DATA");
}

// ---- objects ----

void CMifBasemapFile::Grow(CBasemapElement* element)
{
    CBoundingBox box;
    m_Extents.Include(element->GetExtents(box));
}

// The end marker means that the file has ended, while null means an unknown keyword or an object
// that could not be read; a caller must tell them apart. NONE gives an empty element instead of
// being skipped, which keeps the objects in step with the lines of the MID file.
CBasemapElement* CMifBasemapFile::ReadNextElement()
{
    CString token;
    if (!ReadToken(token))
        return BasemapEndMarker();
    token.MakeUpper();
    if (token == L"NONE")
        return new CBasemapEmptyElement;
    if (token == L"POINT")
        return ReadPoint();
    if (token == L"LINE")
        return ReadLine();
    if (token == L"PLINE")
        return ReadPline();
    if (token == L"REGION")
        return ReadRegion();
    if (token == L"ARC")
        return ReadArc();
    if (token == L"TEXT")
        return ReadText();
    if (token == L"RECT" || token == L"ROUNDRECT" || token == L"ELLIPSE")
        return ReadRectOrEllipse(token);
    return nullptr;
}

void CMifBasemapFile::ApplyPen(CBasemapElement* element, const Pen& pen)
{
    element->SetLineWidth(static_cast<uint16_t>(pen.width));
    element->SetLineStyle(PenPatternToLineStyle(pen.pattern));
    element->SetColor(pen.colour);
}

void CMifBasemapFile::ApplyBrush(CBasemapElement* element, const Brush& brush)
{
    // Pattern 1 is the one that leaves the shape unfilled; the fill colour is set even then.
    element->SetFillColor(brush.foreground);
    element->SetFilled(brush.pattern != 1);
}

CBasemapElement* CMifBasemapFile::ReadPoint()
{
    double x = 0.0, y = 0.0;
    if (!ReadCoordinatePair(x, y))
        return nullptr;
    int shape = 0, size = 0;
    COLORREF colour = 0;
    // A missing clause, or a list without exactly three items, gives a plain point. "Symbol
    // (35,255,12)" gives code 35, size 12 and the colour 0xFF0000, which is blue as a COLORREF.
    const int symbol = ReadSymbolClause(shape, colour, size);
    if (symbol < 0)
        return nullptr;
    CBasemapElement* point;
    if (symbol == 1)
    {
        point = new CBasemapStyledPoint;
        point->SetSymbolSize(static_cast<uint16_t>(size));
        point->SetSymbolCode(static_cast<uint16_t>(shape));
        point->SetSymbolColor(colour);
    }
    else
        point = new CBasemapPoint;
    point->AddPoint(x, y);
    m_Extents.Include(x, y);
    return point;
}

CBasemapElement* CMifBasemapFile::ReadLine()
{
    double x1, y1, x2, y2;
    if (!ReadCoordinatePair(x1, y1) || !ReadCoordinatePair(x2, y2))
        return nullptr;
    Pen pen;
    const int found = ReadPenClause(pen);
    if (found < 0)
        return nullptr;
    std::unique_ptr<CBasemapElement> line(found == 1 ? static_cast<CBasemapElement*>(new CBasemapStyledLine)
                                                     : new CBasemapLine);
    if (found == 1)
        ApplyPen(line.get(), pen);
    if (!line->ReservePoints(4) || !line->AddPoint(x1, y1) || !line->AddPoint(x2, y2))
        return nullptr;
    Grow(line.get());
    return line.release();
}

bool CMifBasemapFile::ReadSection(CBasemapElement* target)
{
    int count = 0;
    if (!ReadIntToken(count) || count < 0)
        return false;
    // A count beyond what the rest of the file can hold (two characters a coordinate at least)
    // reserves no more than that: the points are read, and the read fails where they end.
    const uint64_t position = m_File.GetCurrentPosition();
    // The pending text has already been read from the file, so its length is added to what
    // remains. With 100 bytes left and nothing pending, room is 51, and a count of 1,000,000
    // reserves 51 points.
    const uint64_t room = (m_nFileLength > position ? m_nFileLength - position : 0) / 2 + 1 +
                          static_cast<uint64_t>(m_strPending.GetLength());
    if (!target->ReservePoints(static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(count), room))))
        return false;
    for (int i = 0; i < count; ++i)
    {
        double x, y;
        if (!ReadCoordinatePair(x, y) || !target->AddPoint(x, y))
            return false;
    }
    return true;
}

// The pen has to stand before the brush. A clause that is absent leaves the element's own defaults
// in place.
bool CMifBasemapFile::ReadStyle(CBasemapElement* element, bool withBrush)
{
    Pen pen;
    const int penFound = ReadPenClause(pen);
    if (penFound < 0)
        return false;
    if (penFound == 1)
        ApplyPen(element, pen);
    if (!withBrush)
        return true;
    Brush brush;
    const int brushFound = ReadBrushClause(brush);
    if (brushFound < 0)
        return false;
    if (brushFound == 1)
        ApplyBrush(element, brush);
    return true;
}

CBasemapElement* CMifBasemapFile::ReadPline()
{
    CString token;
    if (!ReadToken(token))
        return nullptr;
    int sections = 1;
    // Without MULTIPLE the word just read already belongs to the single section, so it goes back.
    if (IsKeyword(token, L"MULTIPLE"))
    {
        if (!ReadIntToken(sections))
            return nullptr;
    }
    else
        PutBack(token);
    std::unique_ptr<CBasemapElement> element(
        ReadParts<CBasemapStyledLine, CBasemapStyledPolyline, CBasemapLine>(
            sections, [](CBasemapStyledPolyline& all, CBasemapLine* part) { all.AddPart(part); }));
    if (!element || !ReadStyle(element.get(), false))
        return nullptr;
    Grow(element.get());
    bool end = false;
    // The word has no effect on the line but must be consumed, or the next ReadNextElement would
    // take it for an unknown object and return null.
    LookFor(L"SMOOTH", end);
    return element.release();
}

CBasemapElement* CMifBasemapFile::ReadRegion()
{
    int polygons = 0;
    if (!ReadIntToken(polygons))
        return nullptr;
    std::unique_ptr<CBasemapElement> element(
        ReadParts<CBasemapStyledRegion, CBasemapStyledMultiRegion, CBasemapRegion>(
            polygons, [](CBasemapStyledMultiRegion& all, CBasemapRegion* ring) { all.AddRing(ring); }));
    if (!element || !ReadStyle(element.get(), true))
        return nullptr;
    Grow(element.get());
    bool end = false;
    // The centre is read to get past it and is not stored.
    if (LookFor(L"CENTER", end))
    {
        double x, y;
        if (!ReadCoordinatePair(x, y))
            return nullptr;
    }
    return element.release();
}

CBasemapElement* CMifBasemapFile::ReadArc()
{
    double x1, y1, x2, y2, start, end;
    if (!ReadCoordinatePair(x1, y1) || !ReadCoordinatePair(x2, y2) || !ReadDoubleToken(start) ||
        !ReadDoubleToken(end))
        return nullptr;
    Pen pen;
    if (ReadPenClause(pen) < 0)
        return nullptr;
    // The corners, angles and pen were read to reach the next object; none of them goes into the
    // element or the extents.
    return new CBasemapArc;
}

CBasemapElement* CMifBasemapFile::ReadText()
{
    CString text;
    double x1, y1, x2, y2;
    if (!ReadQuotedString(text) || !ReadCoordinatePair(x1, y1) || !ReadCoordinatePair(x2, y2))
        return nullptr;
    COLORREF colour = 0;
    const int font = ReadFontClause(colour);
    if (font < 0)
        return nullptr;
    // These clauses are accepted in this order only, between the font and the label. Nothing has
    // been allocated yet, so the failing returns have nothing to free.
    if (SkipOptionalClause(L"SPACING", 2) < 0 || SkipOptionalClause(L"JUSTIFY", 2) < 0 ||
        SkipOptionalClause(L"ANGLE", 2) < 0)
        return nullptr;
    double lx = 0.0, ly = 0.0;
    const int label = ReadLabelClause(lx, ly);
    if (label < 0)
        return nullptr;
    // A backslash followed by n in the file stands for a line break.
    text.Replace(L"\\n", L"\n");
    auto* element = new CBasemapText;
    element->SetTextBox(text, x1, y1, x2, y2);
    if (font == 1)
        element->SetTextColor(colour);
    if (label == 1)
        element->m_Anchor = CBasemapVertex(lx, ly);
    Grow(element);
    return element;
}

CBasemapElement* CMifBasemapFile::ReadRectOrEllipse(const CString& keyword)
{
    double x1, y1, x2, y2, corner = 0.0;
    if (!ReadCoordinatePair(x1, y1) || !ReadCoordinatePair(x2, y2))
        return nullptr;
    const bool rounded = keyword == L"ROUNDRECT";
    if (rounded && !ReadDoubleToken(corner))
        return nullptr;
    Pen pen;
    const int penFound = ReadPenClause(pen);
    if (penFound < 0)
        return nullptr;
    Brush brush;
    const int brushFound = ReadBrushClause(brush);
    if (brushFound < 0)
        return nullptr;
    // Added to the plain or the styled base kind, so a styled ellipse is BM_KIND_STYLED_RECT + 4;
    // the kind constants must keep these distances. The keyword arrives in upper case from
    // ReadNextElement.
    const int32_t offset = rounded ? 2 : (keyword == L"ELLIPSE" ? 4 : 0);
    CBasemapEllipse* element;
    if (penFound == 1 || brushFound == 1)
    {
        element = new CBasemapStyledEllipse;
        if (penFound == 1)
            ApplyPen(element, pen);
        if (brushFound == 1)
            ApplyBrush(element, brush);
        element->SetKind(BM_KIND_STYLED_RECT + offset);
    }
    else
    {
        element = new CBasemapEllipse;
        element->SetKind(BM_KIND_RECT + offset);
    }
    element->SetCorners(CPoint2D(x1, y1), CPoint2D(x2, y2), rounded ? corner : 0.0);
    Grow(element);
    return element;
}

// ---- clauses ----

int CMifBasemapFile::ReadPenClause(Pen& pen)
{
    // The clause readers return 1 for values read, 0 for no usable clause and -1 for a broken one,
    // which makes the object fail. A list of another length than three is consumed but counts as
    // absent. "Pen (1,2,16711680)" gives width 1, pattern 2 and the colour 0x0000FF.
    bool end = false;
    if (!LookFor(L"PEN", end))
        return 0;
    std::vector<CString> items;
    if (!ReadParenList(items))
        return -1;
    if (items.size() != 3)
        return 0;
    long colour = 0;
    if (!GetLeadingInt(items[0], pen.width) || !GetLeadingInt(items[1], pen.pattern) ||
        !GetLong(items[2], colour))
        return -1;
    pen.colour = MifColorToColorRef(colour);
    return 1;
}

int CMifBasemapFile::ReadBrushClause(Brush& brush)
{
    bool end = false;
    if (!LookFor(L"BRUSH", end))
        return 0;
    std::vector<CString> items;
    if (!ReadParenList(items))
        return -1;
    if (items.size() != 2 && items.size() != 3)
        return 0;
    long foreground = 0, background = 0;
    if (!GetLong(items[0], brush.pattern) || !GetLong(items[1], foreground))
        return -1;
    // The background colour is optional; it has to be a number when present but is not passed on.
    if (items.size() == 3 && !GetLong(items[2], background))
        return -1;
    brush.foreground = MifColorToColorRef(foreground);
    return 1;
}

int CMifBasemapFile::ReadSymbolClause(int& shape, COLORREF& colour, int& size)
{
    bool end = false;
    if (!LookFor(L"SYMBOL", end))
        return 0;
    std::vector<CString> items;
    if (!ReadParenList(items))
        return -1;
    if (items.size() != 3)
        return 0;
    long value = 0;
    if (!GetLeadingInt(items[0], shape) || !GetLong(items[1], value) || !GetLeadingInt(items[2], size))
        return -1;
    colour = MifColorToColorRef(value);
    return 1;
}

int CMifBasemapFile::ReadFontClause(COLORREF& colour)
{
    bool end = false;
    if (!LookFor(L"FONT", end))
        return 0;
    std::vector<CString> items;
    // Stricter than the pen, brush and symbol: a wrong number of items fails the text object. The
    // colour is the fourth item, and the others are not looked at.
    if (!ReadParenList(items) || (items.size() != 4 && items.size() != 5))
        return -1;
    long value = 0;
    if (!GetLong(items[3], value))
        return -1;
    colour = MifColorToColorRef(value);
    return 1;
}

int CMifBasemapFile::ReadLabelClause(double& x, double& y)
{
    bool end = false;
    if (!LookFor(L"LABEL", end))
        return 0;
    CString first, second;
    // The two words after the keyword are passed over; the coordinates behind them become the
    // anchor of the text.
    if (!ReadToken(first) || !ReadToken(second) || !ReadCoordinatePair(x, y))
        return -1;
    return 1;
}

// The count includes the keyword, which is why the loop starts at 1: a count of 2 skips one value.
int CMifBasemapFile::SkipOptionalClause(const wchar_t* keyword, int count)
{
    bool end = false;
    if (!LookFor(keyword, end))
        return 0;
    CString token;
    for (int i = 1; i < count; ++i)
        if (!ReadToken(token))
            return -1;
    return 1;
}
