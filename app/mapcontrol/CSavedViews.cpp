/*
 * Keeps an ordered list of named boxes in memory and moves it to and from disk. Load clears the
 * list, then tries the INI form at the given path and after it the older text form in the program
 * folder; Write produces the INI form alone. Names act as case-insensitive keys: Add makes a new
 * one unique, and Find and Remove take the first match. Add, Remove and Merge set the modified
 * flag when they change the list, and Write does nothing without it.
 */
#include "mapcontrol/CSavedViews.h"

#include "coordsys/ConvertUnits.h"
#include "core/CFile.h"
#include "foundation/CIniFile.h"
#include "foundation/CTokenizer.h"
#include "foundation/FileHelpers.h"
#include "mapcontrol/MapApp.h"
#include "res/MapControlRes.h"

#include <cmath>

// One hook for all instances; while it is empty, ShowFileMessage turns to the application's own.
std::function<void(const CString& text, UINT type)> CSavedViewsFile::s_showMessage;

namespace
{
const wchar_t kHeader[] = L"HEADER";

// If neither hook is set, no message appears; the caller still learns of the failure from Load's
// result.
void ShowFileMessage(UINT id)
{
    const CString text = LoadResString(id);
    if (CSavedViewsFile::s_showMessage)
        CSavedViewsFile::s_showMessage(text, 0);
    else if (GetMapApp().showMessage)
        GetMapApp().showMessage(text, 0);
}

// Sections are numbered from BOX0. Write leaves no gaps, and ReadIni depends on that.
CString BoxSection(int i)
{
    CString s;
    s.Format(L"BOX%d", i);
    return s;
}
} // namespace

CSavedView::CSavedView() : m_Name(LoadResString(IDS_MAP_VIEW_EMPTY)) {}

// This empties the path as well, so Load has to set m_Path after calling it.
void CSavedViewsFile::Clear()
{
    m_Views.clear();
    m_Path.Empty();
    m_bModified = false;
}

bool CSavedViewsFile::Load(const CString& path)
{
    Clear();
    m_Path = path;
    // The order matters: once a changed list has been saved in the INI form, that file hides the
    // older one. Both readers leave the modified flag false, so a list read from the text form is
    // not rewritten until it changes.
    if (ReadIni() || ReadText())
        return true;
    // Before the first view is saved there is no file: an empty list, and nothing failed.
    if (!FileExists(m_Path) && !FileExists(TextPath()))
        return true;
    ShowFileMessage(IDS_MAP_VIEWS_UNREADABLE);
    return false;
}

// The comparisons are strict, so a box with no width or no height is refused, for example one with
// MinX and MaxX both 0.5.
bool CSavedViewsFile::IsUsableBox(const CBoundingBox& box)
{
    return box.IsValid() && std::isfinite(box.MinX()) && std::isfinite(box.MaxX()) &&
           std::isfinite(box.MinY()) && std::isfinite(box.MaxY()) && box.MaxX() > box.MinX() &&
           box.MaxY() > box.MinY();
}

void CSavedViewsFile::Add(const CBoundingBox& box, CString& name)
{
    // A name is text up to its first NUL character (a name read from a damaged file can hold
    // one): names are compared as such, and a "_" appended after a NUL would never make the name
    // differ, so the search for a free name would not end.
    const std::wstring::size_type nul = name.Str().find(L'\0');
    if (nul != std::wstring::npos)
        name = name.Left(static_cast<int>(nul));
    for (auto it = m_Views.begin(); it != m_Views.end();)
    {
        if (it->m_Name.CompareNoCase(name) == 0)
        {
            name += L"_";
            // The search starts over because the longer name may match a view already passed. With
            // "A_" and "A" in the list, adding "a" passes "A_", meets "A" and becomes "a_", then
            // on the second pass meets "A_" and becomes "a__", which is free.
            it = m_Views.begin();
            continue;
        }
        ++it;
    }
    CSavedView view;
    view.m_Name = name;
    view.m_Box = box;
    m_Views.push_back(view);
    m_bModified = true;
}

// An unknown name changes nothing, not even the modified flag. The return right after erase is
// needed, as the iterator is no longer valid.
void CSavedViewsFile::Remove(const CString& name)
{
    for (auto it = m_Views.begin(); it != m_Views.end(); ++it)
        if (it->m_Name.CompareNoCase(name) == 0)
        {
            m_Views.erase(it);
            m_bModified = true;
            return;
        }
}

CBoundingBox CSavedViewsFile::Find(const CString& name) const
{
    for (const CSavedView& v : m_Views)
        if (v.m_Name.CompareNoCase(name) == 0)
            return v.m_Box;
    CBoundingBox none;
    none.Invalidate();
    return none;
}

int CSavedViewsFile::Merge(const CSavedViewsFile& other, int* skipped)
{
    // A copy, so that merging a file into itself adds each view once.
    const std::list<CSavedView> views = other.m_Views;
    int added = 0, left = 0;
    for (const CSavedView& v : views)
    {
        // A view that could never be zoomed to is not taken into the list.
        if (!IsUsableBox(v.m_Box))
        {
            ++left;
            continue;
        }
        // Add may lengthen the name it is given, so it gets a copy. A clash with a view in this
        // list thus ends in a renamed view, not a replaced one.
        CString name = v.m_Name;
        Add(v.m_Box, name);
        ++added;
    }
    if (skipped)
        *skipped = left;
    return added;
}

void CSavedViewsFile::GetNames(CStringArray& names) const
{
    names.RemoveAll();
    for (const CSavedView& v : m_Views)
        names.Add(v.m_Name);
}

// Built from the count alone: three views suggest number 4, even if that name is in use after a
// removal. Add settles such a clash.
void CSavedViewsFile::NextDefaultName(CString& name) const
{
    name.Format(LoadResString(IDS_MAP_VIEW_DEFAULT_NAME), GetCount() + 1);
}

bool CSavedViewsFile::Write(const CString& path)
{
    if (path.IsEmpty())
        return false;
    // An unchanged list counts as written, and the file is not touched.
    if (!m_bModified)
        return true;
    CIniFile ini(path, GetMapApp().Settings().m_TextModeUnicode);
    // ReadIni accepts this version number and no other, so the two must change together. It does
    // not read DESCRIPTION or DATE.
    ini.SetInt(kHeader, L"EXTENTS_VERSION", 2, true);
    CString description;
    description.Format(L"%s Extents File. Saved by %s. Manual edits may be lost.  Format is (-)DD.MMSSSS.",
                       L"ORVA Varira for Windows CE", L"ORVA Varira");
    ini.SetString(kHeader, L"DESCRIPTION", description, true);
    ini.SetString(kHeader, L"DATE", L"Sep 13 2010", true);
    int i = 0;
    for (const CSavedView& v : m_Views)
    {
        const CString section = BoxSection(i++);
        ini.SetString(section, L"NAME", v.m_Name, true);
        // The boxes are in radians in memory and in packed degrees in the file: 10 degrees 30
        // minutes is written as 10.3, not 10.5.
        ini.SetDouble(section, L"MINX", RadToSignedDms(v.m_Box.MinX()), true);
        ini.SetDouble(section, L"MAXX", RadToSignedDms(v.m_Box.MaxX()), true);
        ini.SetDouble(section, L"MINY", RadToSignedDms(v.m_Box.MinY()), true);
        ini.SetDouble(section, L"MAXY", RadToSignedDms(v.m_Box.MaxY()), true);
    }
    ini.Write();
    return true;
}

bool CSavedViewsFile::ReadIni()
{
    if (!FileExists(m_Path))
        return false;
    CIniFile ini(m_Path, false);
    if (!ini.Read() || ini.GetSectionCount() == 0 || ini.GetInt(kHeader, L"EXTENTS_VERSION", 0) != 2)
        return false;
    // The list is replaced only after the file has passed the checks above. Reading ends at the
    // first section without a NAME.
    m_Views.clear();
    for (int i = 0;; ++i)
    {
        const CString section = BoxSection(i);
        CSavedView v;
        v.m_Name = ini.GetString(section, L"NAME", L"");
        if (v.m_Name.IsEmpty())
            break;
        // A missing extent reads as 0. If all four are missing the box has no area, and
        // IsUsableBox refuses it.
        v.m_Box.Set(SignedDmsToRad(ini.GetDouble(section, L"MINX", 0)),
                    SignedDmsToRad(ini.GetDouble(section, L"MAXX", 0)),
                    SignedDmsToRad(ini.GetDouble(section, L"MINY", 0)),
                    SignedDmsToRad(ini.GetDouble(section, L"MAXY", 0)));
        m_Views.push_back(v);
    }
    return true;
}

// The separator is added only when the folder lacks one; an empty folder gives the bare file name.
CString CSavedViewsFile::TextPath() const
{
    CString folder = GetProgramFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    return folder + GetFileNameFromPath(m_Path);
}

bool CSavedViewsFile::ReadText()
{
    const CString path = TextPath();
    if (!FileExists(path))
        return false;
    try
    {
        CStdioFile file;
        if (!file.Open(path, CFile::modeRead | CFile::typeText))
            return false;
        CString line;
        // Views collect in a local list, so a read error part way through leaves m_Views as it
        // was.
        std::list<CSavedView> views;
        if (file.ReadString(line))
        {
            line.Trim();
            // The first line must be the number 1, or the file is rejected. A file with no lines
            // at all skips this test and reads as an empty list.
            if (_wtoi(line) != 1)
                return false;
            while (file.ReadString(line))
            {
                line.Trim();
                if (line.IsEmpty())
                    continue;
                CTokenizer tokens(line, L",", false);
                CString name;
                double minX = 0, maxX = 0, minY = 0, maxY = 0;
                // A line needs a name and four numbers: "Home,0.1,0.2,0.8,0.9" is taken, while
                // "Home,0.1,0.2" is skipped and reading goes on.
                if (!tokens.NextToken(name) || !tokens.ReadDouble(minX) || !tokens.ReadDouble(maxX) ||
                    !tokens.ReadDouble(minY) || !tokens.ReadDouble(maxY))
                    continue;
                CSavedView v;
                v.m_Name = name;
                // These numbers are already radians, so they are not converted as in ReadIni.
                v.m_Box.Set(minX, maxX, minY, maxY);
                views.push_back(v);
            }
        }
        m_Views = views;
        return true;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return false;
    }
}
