/*
 * Turns positions into comma-separated groups and adds them to the end of a text file, which is
 * either opened directly or staged as a temporary file. In a staged run BeginReplace opens the
 * temporary file, the write methods add lines to it, and Commit or Abandon ends the run. A
 * non-empty m_target marks such a run, and m_path then names the temporary file. m_failed
 * remembers a failed write until Commit, which then refuses to replace the target.
 */
#include "maptools/PointTextWriter.h"

#include "core/DevicePath.h"
#include "foundation/FoundationServices.h"
#include "core/DurableFile.h"
#include "geometry/CTextFile.h"
#include "geometry/PackedDms.h"
#include "logging/CPointTextFile.h"

#include <cmath>
#include <filesystem>
#include <system_error>

CPointTextWriter::CPointTextWriter(int format, ToGrid toGrid) : m_format(format), m_toGrid(std::move(toGrid))
{
}

CPointTextWriter::~CPointTextWriter()
{
    // A staged run that was never committed is dropped here. Abandon has to come before anything
    // that changes m_path, because it finds the temporary file through it.
    Abandon();
    Close();
}

bool CPointTextWriter::BeginReplace(const CString& path, bool append)
{
    Abandon();
    Close();
    const CString temp = DurableFile::TempPathFor(path);
    std::filesystem::path hostTarget, hostTemp;
    if (temp.IsEmpty() || !DevicePath::ToHost(path, hostTarget) || !DevicePath::ToHost(temp, hostTemp))
        return false;
    if (append)
    {
        std::error_code ec;
        // Appending works on a copy, so the lines already in the target are carried over; a target
        // that is missing or cannot be copied ends the attempt.
        if (!std::filesystem::copy_file(hostTarget, hostTemp,
                                        std::filesystem::copy_options::overwrite_existing, ec))
        {
            std::filesystem::remove(hostTemp, ec);
            return false;
        }
    }
    if (!(append ? Open(temp, true) : Create(temp)))
    {
        std::error_code ec;
        std::filesystem::remove(hostTemp, ec);
        return false;
    }
    // Set only once the temporary file is open. Create or Open has put its path in m_path by now,
    // which is the pair of values Abandon and Commit rely on.
    m_target = path;
    m_failed = false;
    return true;
}

bool CPointTextWriter::Commit()
{
    if (m_target.IsEmpty())
        return false;
    // Both paths are copied because the members are changed before the final call uses them.
    const CString temp = m_path, target = m_target;
    bool closed = true;
    if (m_file && m_file->IsOpen())
    {
        // Closed here and not through Close(), which swallows the exception: a failure while
        // closing can mean that data did not reach the file, and then the target must not be
        // replaced.
        try
        {
            m_file->Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
            closed = false;
        }
    }
    m_file.reset();
    if (m_failed || !closed)
    {
        // m_target must still be set at this point, or Abandon would return at once and leave the
        // temporary file behind.
        Abandon();
        return false;
    }
    // Ends the staged run before the replacement, so a later Abandon, such as the destructor's,
    // finds nothing to drop.
    m_target.Empty();
    m_path = target;
    return DurableFile::Commit(temp, target);
}

void CPointTextWriter::Abandon()
{
    if (m_target.IsEmpty())
        return;
    const CString temp = m_path;
    // Closed before the removal so that this object no longer holds the file open.
    Close();
    std::filesystem::path hostTemp;
    if (DevicePath::ToHost(temp, hostTemp))
    {
        std::error_code ec;
        std::filesystem::remove(hostTemp, ec);
    }
    // GetFilePath names the target again, not the removed temporary file.
    m_path = m_target;
    m_target.Empty();
}

bool CPointTextWriter::Create(const CString& path)
{
    Close();
    m_file = std::make_unique<CTextFile>();
    if (!m_file->Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone))
    {
        m_file.reset();
        return false;
    }
    m_path = path;
    return true;
}

bool CPointTextWriter::Open(const CString& path, bool append)
{
    Close();
    m_file = std::make_unique<CTextFile>();
    // Neither set of flags has modeCreate, so the file must already exist. Without append it is
    // opened for reading only.
    const UINT flags = append ? (CFile::modeReadWrite | CFile::modeNoTruncate | CFile::shareDenyNone)
                              : (CFile::modeRead | CFile::shareDenyNone);
    if (!m_file->Open(path, flags))
    {
        m_file.reset();
        return false;
    }
    m_path = path;
    return true;
}

bool CPointTextWriter::IsOpen() const
{
    return m_file && m_file->IsOpen();
}

// Swallows a close error, so the destructor can call it without throwing; m_path is kept.
void CPointTextWriter::Close()
{
    if (m_file && m_file->IsOpen())
    {
        try
        {
            m_file->Close();
        }
        catch (CFileException* e)
        {
            e->Delete();
        }
    }
    m_file.reset();
}

bool CPointTextWriter::FormatGroup(double latitude, double longitude, double elevation, const CString& name,
                                   const CString& description, int icon, CString& group) const
{
    double first = 0, second = 0, third = elevation;
    if (m_format == 0)
    {
        first = SignedRadToDms(latitude) * 100.0;
        second = SignedRadToDms(longitude) * 100.0;
    }
    else
    {
        // For the projected formats the two numbers are the grid's x and y, in that order, where
        // format 0 writes latitude and then longitude. Without a conversion, or outside its reach,
        // no group is made.
        if (!m_toGrid || !m_toGrid(latitude, longitude, first, second))
            return false;
        // The grid is in the zone's unit; the file holds metres or the format's feet.
        const double factor = m_format == 2 ? kUsSurveyFoot : m_format == 3 ? kIntFoot : 1.0;
        first = GridToMetres(first) / factor;
        second = GridToMetres(second) / factor;
        // The height is divided without GridToMetres, so it is expected in metres: 100 becomes
        // about 328.083 in US survey feet. Format 0 leaves it as passed.
        third /= factor;
    }
    // A number the reader cannot read back would end the reading of the whole file there.
    if (!std::isfinite(first) || !std::isfinite(second) || !std::isfinite(third))
        return false;
    // Every group is five comma-ended fields on one line: a comma or a line end inside a name or a
    // description (a grid rule's description may hold one) would shift every field after it and
    // make the rest of the file unreadable. They become a semicolon and a blank.
    const auto field = [](CString text)
    {
        text.Replace(L',', L';');
        text.Replace(L'\r', L' ');
        text.Replace(L'\n', L' ');
        return text;
    };
    const CString safeName = field(name), safeDescription = field(description);
    // The tag belongs to the fifth field, so the field count stays five. Name "A,B", numbers 1, 2
    // and 3, description "x" and icon 5 give "A;B,1.000000,2.000000,3.000000,x<ICON = 5>,".
    if (icon == 34)
        group.Format(L"%s,%f,%f,%f,%s,", static_cast<LPCTSTR>(safeName), first, second, third,
                     static_cast<LPCTSTR>(safeDescription));
    else
        group.Format(L"%s,%f,%f,%f,%s<ICON = %i>,", static_cast<LPCTSTR>(safeName), first, second, third,
                     static_cast<LPCTSTR>(safeDescription), icon);
    return true;
}

bool CPointTextWriter::WriteLine(const CString& line)
{
    if (!IsOpen())
        return false;
    try
    {
        // An existing file opens with its position at the start, so without this seek the line
        // would overwrite the first ones.
        m_file->SeekToEnd();
        m_file->WriteString(line);
        // Flushing after each line lets a write error surface here, where it can be tied to the
        // line and set m_failed.
        m_file->Flush();
    }
    catch (CFileException* e)
    {
        e->Delete();
        m_failed = true;
        return false;
    }
    return true;
}

bool CPointTextWriter::WritePoint(double latitude, double longitude, double elevation, const CString& name,
                                  const CString& description, int icon)
{
    CString group;
    if (!FormatGroup(latitude, longitude, elevation, name, description, icon, group))
    {
        // A point that cannot be expressed in the file's format also blocks Commit, so a staged
        // file with a point left out does not replace the target.
        m_failed = true;
        return false;
    }
    return WriteLine(group);
}

bool CPointTextWriter::WritePolyline(const std::vector<std::pair<double, double>>& latLon, const CString& name,
                                     const CString& description, int icon)
{
    // An empty polyline is refused without setting m_failed, so it does not spoil a staged run.
    if (latLon.empty())
        return false;
    CString line;
    for (size_t i = 0; i < latLon.size(); ++i)
    {
        CString group;
        const bool first = i == 0;
        // Later vertices get empty texts and icon 34, which suppresses the tag, so their groups
        // look like ",x,y,0.000000,,".
        if (!FormatGroup(latLon[i].first, latLon[i].second, 0.0, first ? name : CString(),
                         first ? description : CString(), first ? icon : 34, group))
        {
            m_failed = true;
            return false;
        }
        line += group;
    }
    // Written in one go after every vertex was formatted, so a bad vertex in the middle leaves no
    // partial polyline in the file.
    return WriteLine(line);
}
