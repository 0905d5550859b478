#include "logging/CPointTextFile.h"

#include "logging/LoggingApp.h"

#include "core/CodePage.h"
#include "core/FileJournal.h"
#include "foundation/AppHelpers.h"
#include "foundation/CTokenizer.h"
#include "foundation/FileHelpers.h"
#include "foundation/Formatting.h"
#include "foundation/FoundationServices.h"
#include "foundation/MessageDialogs.h"
#include "geometry/CPolyline.h"

#include "ui/WinApp.h"

#include <cmath>
#include <cwchar>

namespace
{
const wchar_t kIconTag[] = L"<ICON = ";
constexpr int kNoIcon = 34;

double FeetFactor(int format)
{
    return format == 2 ? kUsSurveyFoot : format == 3 ? kIntFoot : 1.0;
}

// The icon tag: "<ICON = n>" right after the description; the description keeps the text before
// a complete tag, and a number that does not parse gives no icon.
void SplitIconTag(CString& description, int& icon)
{
    icon = kNoIcon;
    const int start = description.Find(kIconTag);
    if (start < 0)
        return;
    const int close = description.Find(L'>', start);
    if (close < 0)
        return;
    const int first = start + static_cast<int>(std::wcslen(kIconTag));
    const CString number = description.Mid(first, close - first);
    const wchar_t* text = number.GetString();
    while (*text == L' ' || *text == L'\t')
        ++text;
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end != text && value >= INT32_MIN && value <= INT32_MAX)
        icon = static_cast<int>(value);
    description = description.Left(start);
}

bool HasLineBreakOrComma(const CString& text)
{
    return text.FindOneOf(L",\r\n") >= 0;
}
} // namespace

bool ReadWaypointFields(const CWaypoint* waypoint, CWaypointFields& fields)
{
    if (!waypoint)
        return false;
    fields.strName = waypoint->m_strName;
    fields.strDescription = waypoint->m_strDescription;
    fields.nIcon = waypoint->m_nIcon;
    fields.dLatitude = waypoint->m_dLatitude;
    fields.dLongitude = waypoint->m_dLongitude;
    fields.dHeight = waypoint->m_dHeight;
    return true;
}

bool IsSameWaypoint(const CWaypoint& a, const CWaypoint& b)
{
    return a.m_strName == b.m_strName && a.m_strDescription == b.m_strDescription &&
           a.m_dLatitude == b.m_dLatitude && a.m_dLongitude == b.m_dLongitude && a.m_dHeight == b.m_dHeight &&
           a.m_bVisited == b.m_bVisited && a.m_bInLine == b.m_bInLine && a.m_bLastPoint == b.m_bLastPoint;
}

bool ParsePointLine(const CString& line, int format, std::vector<CWaypoint>& points)
{
    CTokenizer tokens(line, L",", false);
    while (tokens.RemainderLength() > 0)
    {
        CWaypoint point;
        if (!tokens.NextToken(point.m_strName))
            return false;
        double first = 0.0, second = 0.0, third = 0.0;
        if (!tokens.ReadDouble(first) || !tokens.ReadDouble(second) || !tokens.ReadDouble(third))
            return false;
        if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
            return false;
        if (format == 0)
        {
            point.m_dLatitude = PackedDmsToRadians(first / 100.0);
            point.m_dLongitude = PackedDmsToRadians(second / 100.0);
            point.m_dHeight = third;
        }
        else
        {
            // The file holds metres or the format's feet; the grid is in the zone's unit.
            const double factor = FeetFactor(format);
            if (!FoundationServices().GridToLatLon(MetresToGrid(first * factor), MetresToGrid(second * factor),
                                                   third * factor, point.m_dLatitude, point.m_dLongitude,
                                                   point.m_dHeight))
                return false;
        }
        if (!tokens.NextToken(point.m_strDescription))
            return false;
        SplitIconTag(point.m_strDescription, point.m_nIcon);
        points.push_back(point);
    }
    return true;
}

CPointTextFile::CPointTextFile() : CTextFile(FALSE, FALSE) {}

CPointTextFile::~CPointTextFile()
{
    if (IsOpen())
        Close();
}

bool CPointTextFile::Open(const CString& path, bool append)
{
    if (IsOpen())
        Close();
    // A line whose way back failed when the card went is taken off now that the card is back.
    static_cast<void>(CFileJournal::RepairIfMarked(path)); // still marked: repaired at the next open
    const UINT flags = typeText | shareDenyNone | (append ? modeReadWrite : modeRead);
    return CTextFile::Open(path, flags) != FALSE;
}

bool CPointTextFile::Create(const CString& path)
{
    if (IsOpen())
        Close();
    return CTextFile::Open(path, typeText | shareDenyNone | modeReadWrite | modeCreate) != FALSE;
}

bool CPointTextFile::Rewind()
{
    if (!IsOpen())
        return false;
    try
    {
        SeekToBegin();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

bool CPointTextFile::SeekEnd()
{
    if (!IsOpen())
        return false;
    try
    {
        SeekToEnd();
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
    return true;
}

CString CPointTextFile::GetFilePath() const
{
    return CTextFile::GetFilePath();
}

CString CPointTextFile::GetFileName() const
{
    return GetFileNameFromPath(CTextFile::GetFilePath());
}

int CPointTextFile::ReadLine()
{
    if (!IsOpen())
        return -1;
    m_Points.clear();
    CString line;
    try
    {
        if (!ReadString(line))
            return HasReadError() ? -2 : 1;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return -2;
    }
    return ParsePointLine(line, CoordinateFormat(), m_Points) ? 0 : -1;
}

int CPointTextFile::CoordinateFormat() const
{
    return m_nFormat >= 0 ? m_nFormat : LoggingApp().GetWaypointFormat();
}

CWaypointOwner CPointTextFile::GetPoint(int index) const
{
    if (!IsOpen() || index < 0 || index >= GetPointCount())
        return nullptr;
    CWaypointOwner copy = CWaypointDeleter::Make(m_Points[static_cast<size_t>(index)]);
    copy->m_bInLine = index > 0;
    copy->m_bLastPoint = index == GetPointCount() - 1;
    return copy;
}

bool CPointTextFile::ReadPoints()
{
    if (!Rewind())
        return false;
    // A long file keeps the program busy: the wait cursor shows, the device is told it is in use,
    // and idle work waits until the list is whole; whoever had switched idle work off keeps it off.
    CWaitCursor wait;
    SendIdleKeyEvent();
    CLoggingApp& app = LoggingApp();
    const bool idleAllowed = app.IsIdleAllowed();
    app.SetIdleAllowed(false);
    app.RetireWaypoints();
    PublishWaypointsToMap();
    app.SetWaypointFileName(GetFileName());
    CString skipped;
    int skippedCount = 0;
    bool readError = false;
    for (;;)
    {
        const int result = ReadLine();
        if (result == 1)
            break;
        if (result == -2)
        {
            readError = true;
            break;
        }
        if (result == -1)
        {
            // A line that does not read is passed over; the way points after it are still read.
            if (++skippedCount <= 10)
                skipped.AppendFormat(skipped.IsEmpty() ? L"%u" : L", %u",
                                     static_cast<unsigned>(GetLinesRead()));
            continue;
        }
        for (int i = 0; i < GetPointCount(); ++i)
            app.AddWaypoint(GetPoint(i));
    }
    PublishWaypointsToMap();
    app.SetIdleAllowed(idleAllowed);
    if (readError || skippedCount > 0)
    {
        CString text;
        text.Format(L"The way-point file %s could not be read whole.", static_cast<LPCTSTR>(GetFilePath()));
        if (skippedCount > 0)
            text.AppendFormat(L"\n\n%d line(s) could not be read and were passed over: %s%s.", skippedCount,
                              static_cast<LPCTSTR>(skipped), skippedCount > 10 ? L", ..." : L"");
        if (readError)
            text.AppendFormat(L"\n\nThe file could not be read after line %u: the way points after it are "
                              L"not loaded.",
                              static_cast<unsigned>(GetLinesRead()));
        ShowMessage(text);
    }
    return true;
}

bool CPointTextFile::LoadInto(const CString& path, std::vector<CWaypointOwner>& list)
{
    if (!Open(path, true))
        return false;
    for (;;)
    {
        const int result = ReadLine();
        if (result == 1)
            return true;
        if (result != 0)
            return false;
        const int count = GetPointCount();
        for (int i = 0; i < count; ++i)
        {
            CWaypointOwner point = GetPoint(i);
            point->m_bInLine = count > 1;
            point->m_bLastPoint = i == count - 1;
            list.push_back(std::move(point));
        }
    }
}

bool CPointTextFile::FormatPoint(CString& line, double lat, double lon, double height, const CString& name,
                                 const CString& description, int icon)
{
    if (!SeekEnd())
        return false;
    // Every group must stay five comma-ended fields on one line; an icon tag inside the
    // description would be read back as the point's icon, cutting the description there.
    if (HasLineBreakOrComma(name) || HasLineBreakOrComma(description) || description.Find(kIconTag) >= 0)
        return false;
    // An 8-bit file holds only what its code page holds: any other character would come back
    // as a different one.
    if (!IsUnicode())
        for (const CString* text : {&name, &description})
            for (int i = 0; i < text->GetLength(); ++i)
                if (unsigned char byte = 0; !CodePage::WideToAnsi((*text)[i], byte))
                    return false;
    const int format = CoordinateFormat();
    double first = 0.0, second = 0.0, third = height;
    if (format == 0)
    {
        first = PackRadiansSignedDms(lat) * 100.0;
        second = PackRadiansSignedDms(lon) * 100.0;
    }
    else
    {
        double z = 0.0;
        if (!FoundationServices().LatLonToGrid(lat, lon, height, first, second, z))
            return false;
        // The grid is in the zone's unit; the file holds metres or the format's feet.
        const double factor = FeetFactor(format);
        first = GridToMetres(first) / factor;
        second = GridToMetres(second) / factor;
        third = height / factor;
    }
    // The reader refuses numbers it cannot read back (infinities, not-a-number).
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
        return false;
    CString group;
    if (icon == kNoIcon)
        group.Format(L"%s,%f,%f,%f,%s,", name.GetString(), first, second, third, description.GetString());
    else
        group.Format(L"%s,%f,%f,%f,%s<ICON = %i>,", name.GetString(), first, second, third,
                     description.GetString(), icon);
    line += group;
    return true;
}

bool CPointTextFile::WriteLine(const CString& line)
{
    // A line added at the end that fails part way is taken off again: the file keeps whole lines.
    // Should that fail too (the card is gone), the file is marked and its next open takes the
    // part of a line off; the caller says that it could not be put back.
    m_strPutBackError.Empty();
    CFileJournal journal;
    ULONGLONG start = 0;
    try
    {
        start = GetPosition();
        if (start == GetLength())
            journal.KeepLength(*this, start);
        WriteString(line);
    }
    catch (CFileException* e)
    {
        e->Delete();
        if (!journal.IsEmpty())
        {
            if (!journal.Restore())
                m_strPutBackError = CFileJournal::PutBackFailedText(GetFilePath());
            try
            {
                Seek(static_cast<LONGLONG>(start), CFile::begin);
            }
            catch (CFileException* e2)
            {
                e2->Delete();
            }
        }
        return false;
    }
    return true;
}

bool CPointTextFile::WritePoint(double lat, double lon, double height, const CString& name,
                                const CString& description, int icon)
{
    CString line;
    return FormatPoint(line, lat, lon, height, name, description, icon) && WriteLine(line);
}

bool CPointTextFile::WriteWaypoint(const CWaypoint* waypoint)
{
    if (!waypoint)
        return false;
    return WritePoint(waypoint->m_dLatitude, waypoint->m_dLongitude, waypoint->m_dHeight, waypoint->m_strName,
                      waypoint->m_strDescription, waypoint->m_nIcon);
}

bool CPointTextFile::WritePolyline(const CPolyline& polyline, const CString& name, const CString& description,
                                   int icon)
{
    CString line;
    for (int i = 0; i < polyline.GetNumPoints(); ++i)
    {
        const CPoint2D p = polyline.GetPoint(i);
        const bool first = i == 0;
        if (!FormatPoint(line, p.y, p.x, 0.0, first ? name : CString(), first ? description : CString(),
                         first ? icon : kNoIcon))
            return false;
    }
    return WriteLine(line);
}
