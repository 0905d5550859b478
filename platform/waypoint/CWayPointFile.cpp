/*
 * Turns comma-separated text lines into drawing elements and formats such elements back into the
 * same kind of line. Open and Create each close the previous file and then place a new CTextFile
 * in m_File, which ReadFeature and WriteFeature need. In reading, SplitFields cuts a line into
 * fields, ParseNumber checks the numeric ones, and the group count and text tag choose the kind of
 * element. In writing, FormatGroup builds one group per point. The end-of-reading flag lasts until
 * Close, while the list of skipped lines lasts until the next successful Open.
 */
#include "waypoint/CWayPointFile.h"

#include "geometry/CTextFile.h"
#include "geometry/draw/CCADPoint.h"
#include "geometry/draw/CCADPolyline.h"
#include "geometry/draw/CCADText.h"

#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const wchar_t kName[] = L"Name";
const wchar_t kDescription[] = L"Description";
// Holds just the start of the tag, because the number and the closing bracket vary; WithoutIconTag
// looks for the bracket separately.
const wchar_t kIconTag[] = L"<ICON = ";
const wchar_t kTextTag[] = L"<TEXT>";

struct Group
{
    std::wstring name;
    double x = 0.0;
    double y = 0.0;
    std::wstring description;
};

// A coordinate field: a finite number with nothing but blanks around it.
bool ParseNumber(const std::wstring& field, double& value)
{
    const wchar_t* start = field.c_str();
    wchar_t* end = nullptr;
    value = std::wcstod(start, &end);
    // When nothing converts, as in an empty field, wcstod leaves end at start. The finite test
    // turns away "inf", "nan" and numbers too large for a double.
    if (end == start || !std::isfinite(value))
        return false;
    // wcstod skips blanks before the number but not after it, so these are stepped over here. With
    // "1x" end stops at the x and the field is refused.
    while (*end == L' ' || *end == L'\t')
        ++end;
    return *end == 0;
}

// The fields of a line: the texts between commas; text after the last comma counts as a field
// only when it is not empty (a line cut short in its last field).
std::vector<std::wstring> SplitFields(const std::wstring& line)
{
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = line.find(L',', start);
        if (comma == std::wstring::npos)
        {
            // After a closing comma start equals the line size and no extra field is added: "a,b,"
            // and "a,b" both give two fields.
            if (start < line.size())
                fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
}

// Removes a complete icon tag from a description.
std::wstring WithoutIconTag(const std::wstring& description)
{
    const std::size_t tag = description.find(kIconTag);
    // A tag without its closing bracket stays in the description as plain text. With a complete
    // tag the text is cut where the tag begins, so "Gate<ICON = 7>" gives "Gate".
    if (tag == std::wstring::npos || description.find(L'>', tag) == std::wstring::npos)
        return description;
    return description.substr(0, tag);
}

bool IsBlank(const std::wstring& line)
{
    return line.find_first_not_of(L" \t\r\n") == std::wstring::npos;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail)
{
    // The size test must come first, since the unsigned subtraction would wrap round for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

void SetTexts(CCADElement& element, const std::wstring& name, const std::wstring& description)
{
    if (!name.empty())
        element.SetAttribute(kName, CString(name));
    if (!description.empty())
        element.SetAttribute(kDescription, CString(description));
}

bool IsWritableText(const CString& text)
{
    // A comma would shift the fields: the name "a,b" gives a point line six fields instead of
    // five, and ReadFeature would pass over it.
    return text.Str().find_first_of(L",\r\n") == std::wstring::npos;
}

CString FormatGroup(const CString& name, double x, double y, const CString& description)
{
    CString group;
    // The closing comma lets groups be joined directly into a route line. %f keeps six decimals,
    // so 4530.155 is written as 4530.155000, and the height is written as zero.
    group.Format(L"%s,%f,%f,%f,%s,", name.GetString(), x, y, 0.0, description.GetString());
    return group;
}
} // namespace

CWayPointFile::CWayPointFile() = default;

CWayPointFile::~CWayPointFile()
{
    Close();
}

bool CWayPointFile::Open(const CString& path)
{
    Close();
    auto file = std::make_unique<CTextFile>();
    if (!file->Open(path, CFile::typeText | CFile::shareDenyNone | CFile::modeRead))
        return false;
    try
    {
        // The length is the divisor in GetLoadProgress. GetLength and the seek may throw, so
        // m_File takes the file over after both succeed, and a failure leaves this object closed.
        m_nLength = file->GetLength();
        file->SeekToPosition(0);
    }
    catch (CException* e)
    {
        // MFC exceptions are thrown as pointers, and the handler that ends one must release it
        // with Delete.
        e->Delete();
        return false;
    }
    m_File = std::move(file);
    m_bEnded = false;
    m_Skipped.clear();
    return true;
}

bool CWayPointFile::HasReadError() const
{
    return m_File && m_File->HasReadError();
}

unsigned CWayPointFile::GetLinesRead() const
{
    return m_File ? static_cast<unsigned>(m_File->GetLinesRead()) : 0;
}

CCADElement* CWayPointFile::ReadFeature()
{
    if (!m_File || !m_File->IsOpen() || m_bEnded)
        return nullptr;
    CString text;
    while (m_File->ReadString(text))
    {
        // A reference into text, so it holds just until the next ReadString; the fields and groups
        // below are copies.
        const std::wstring& line = text.Str();
        if (IsBlank(line))
            continue;
        const std::vector<std::wstring> fields = SplitFields(line);
        if (fields.size() % 5 != 0)
        {
            m_Skipped.push_back(m_File->GetLinesRead());
            continue;
        }
        // A line that is not blank has at least one field, so a multiple of five means five or
        // more. groups is therefore never empty and front() below is valid.
        std::vector<Group> groups(fields.size() / 5);
        bool numbers = true;
        for (std::size_t i = 0; i < groups.size() && numbers; ++i)
        {
            groups[i].name = fields[i * 5];
            numbers =
                ParseNumber(fields[i * 5 + 1], groups[i].x) && ParseNumber(fields[i * 5 + 2], groups[i].y);
            // The height must be a valid number for the line to count, but its value is dropped.
            double height = 0.0;
            numbers = numbers && ParseNumber(fields[i * 5 + 3], height);
            groups[i].description = WithoutIconTag(fields[i * 5 + 4]);
        }
        if (!numbers)
        {
            m_Skipped.push_back(m_File->GetLinesRead());
            continue;
        }
        const Group& first = groups.front();
        CCADElement* element = nullptr;
        if (groups.size() > 1)
        {
            auto* route = new CCADPolyline;
            for (const Group& g : groups)
                route->m_Polyline.AddPoint(CPoint2D(g.x, g.y));
            element = route;
            SetTexts(*element, first.name, first.description);
        }
        else if (EndsWith(first.description, kTextTag))
        {
            // The 6 is the length of kTextTag and must change with it: "Careful<TEXT>" has 13
            // characters and keeps the first 7.
            const std::wstring description = first.description.substr(0, first.description.size() - 6);
            element = new CCADText(CString(first.name), CPoint2D(first.x, first.y));
            SetTexts(*element, first.name, description);
        }
        else
        {
            element = new CCADPoint(first.x, first.y);
            element->SetFgColor(RGB(0, 0, 0));
            SetTexts(*element, first.name, first.description);
        }
        return element;
    }
    // Later calls return null without touching the file again, and GetLoadProgress reports 100.
    m_bEnded = true;
    return nullptr;
}

unsigned CWayPointFile::GetLoadProgress() const
{
    if (!m_File || !m_File->IsOpen() || m_nLength == 0)
        return 0;
    if (m_bEnded)
        return 100;
    const std::uint64_t position = m_File->GetCurrentPosition();
    // Multiplying before dividing keeps the fraction in whole numbers: position 50 of 200 gives
    // 5000 / 200 = 25, where 50 / 200 would give 0.
    return static_cast<unsigned>(std::min<std::uint64_t>(100, position * 100 / m_nLength));
}

// May be called repeatedly or with no file. The destructor relies on the catch, as a CException
// must not escape from there; the object ends up closed even if closing the file throws.
void CWayPointFile::Close()
{
    if (m_File && m_File->IsOpen())
    {
        try
        {
            m_File->Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    m_File.reset();
    m_nLength = 0;
    m_bEnded = false;
}

bool CWayPointFile::Create(const CString& path)
{
    Close();
    auto file = std::make_unique<CTextFile>();
    if (!file->Open(path, CFile::typeText | CFile::shareDenyNone | CFile::modeReadWrite | CFile::modeCreate))
        return false;
    m_File = std::move(file);
    return true;
}

bool CWayPointFile::WriteFeature(const CCADElement& element)
{
    if (!m_File || !m_File->IsOpen())
        return false;
    // The texts are checked before anything is formatted or written, so a refused element leaves
    // no partial line.
    const CString name = element.GetAttribute(kName);
    const CString description = element.GetAttribute(kDescription);
    if (!IsWritableText(name) || !IsWritableText(description))
        return false;
    CString line;
    switch (element.GetType())
    {
    case CAD_POINT:
    {
        const auto& point = static_cast<const CCADPoint&>(element);
        line = FormatGroup(name, point.m_Point.x, point.m_Point.y, description);
        break;
    }
    case CAD_POLYLINE:
    {
        const CPolyline& points = static_cast<const CCADPolyline&>(element).m_Polyline;
        if (points.GetNumPoints() == 0)
            return false;
        for (int i = 0; i < points.GetNumPoints(); ++i)
            line += i == 0 ? FormatGroup(name, points[i].x, points[i].y, description)
                           : FormatGroup(CString(), points[i].x, points[i].y, CString());
        break;
    }
    case CAD_TEXT:
    {
        const auto& note = static_cast<const CCADText&>(element);
        if (!IsWritableText(note.m_strText))
            return false;
        // The note's text goes into the name field, and the tag added to the description is what
        // makes ReadFeature build a text element rather than a point.
        line = FormatGroup(note.m_strText, note.m_Position.x, note.m_Position.y, description + kTextTag);
        break;
    }
    default:
        return false;
    }
    try
    {
        // Moves to the end before each write, so a new line follows the earlier ones wherever the
        // position was.
        m_File->SeekToEnd();
        m_File->WriteString(line);
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}
