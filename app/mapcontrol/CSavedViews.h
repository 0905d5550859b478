// Saved map views: named geographic boxes (radians, X longitude, Y latitude) kept in the data
// folder's "Extents.dat". The file is written in the INI form (version 2, extents as signed packed
// degrees D.MMSSss); the older comma-separated form (a first line "1", then name,minX,maxX,minY,
// maxY in radians) is still read, from the file of the same name in the program folder.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"
#include "geometry/CBoundingBox.h"

#include <functional>
#include <list>

class CSavedView
{
public:
    CSavedView();
    CString m_Name;
    CBoundingBox m_Box;
};

class CSavedViewsFile
{
public:
    CSavedViewsFile() = default;
    virtual ~CSavedViewsFile() = default;

    void Clear();
    // Reads the INI form, else the older form; false (with the message) when a file is there and
    // neither form reads. With no file at all (no view saved yet) the list is empty, and true.
    bool Load(const CString& path);
    bool Save() { return Write(m_Path); }
    // Appends a view; a name already in use (case-insensitive) gets "_" appended until it is
    // free, and the caller's name is changed to the final one.
    void Add(const CBoundingBox& box, CString& name);
    void Remove(const CString& name);
    // The box of the first view of that name (case-insensitive); an invalidated box when none.
    CBoundingBox Find(const CString& name) const;
    // Adds the other file's views that hold a usable box; the number added. The views left out
    // (no usable box) are counted in *skipped when it is given.
    int Merge(const CSavedViewsFile& other, int* skipped = nullptr);
    // A box that a view can be zoomed to: valid, finite and with an area.
    static bool IsUsableBox(const CBoundingBox& box);
    void GetNames(CStringArray& names) const;
    int GetCount() const { return static_cast<int>(m_Views.size()); }
    void NextDefaultName(CString& name) const;
    bool IsModified() const { return m_bModified; }
    const CString& GetPath() const { return m_Path; }
    const std::list<CSavedView>& GetViews() const { return m_Views; }

    bool Write(const CString& path);
    bool ReadIni();
    bool ReadText();
    // The file of the older form: the file of the same name in the program folder.
    CString TextPath() const;

    // Shows the messages of the file (default: the map application's message box).
    static std::function<void(const CString& text, UINT type)> s_showMessage;

private:
    bool m_bModified = false;
    CString m_Path;
    std::list<CSavedView> m_Views;
};
