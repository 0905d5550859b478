// The class library's folder listing on handheld paths (see FindFirstFile in core/FileApi.h).
// Usage: BOOL more = finder.FindFile(L"\\folder\\*.udf"); while (more) { more =
// finder.FindNextFile(); ... finder.GetFileName() ... }
#pragma once

#include "core/CObject.h"
#include "core/CString.h"
#include "core/Time.h"
#include "core/WinTypes.h"

#include <memory>

struct WIN32_FIND_DATAW;

class CFileFind : public CObject
{
public:
    CFileFind();
    ~CFileFind() override;

    // Starts a listing (null: "*.*" in the root); TRUE when anything matches. The first entry is
    // current only after the first FindNextFile.
    virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Makes the next entry current; returns FALSE when that entry is the last one (it is still
    // current and can be read).
    virtual BOOL FindNextFile();
    void Close();

    // Of the current entry.
    CString GetFileName() const;
    CString GetFilePath() const;  // the folder of the pattern followed by the name
    CString GetFileTitle() const; // the name without its extension
    CString GetRoot() const;      // the folder of the pattern, with a trailing "\"
    ULONGLONG GetLength() const;
    BOOL GetLastWriteTime(CTime& refTime) const;
    BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    BOOL GetCreationTime(CTime& refTime) const;
    BOOL GetLastAccessTime(CTime& refTime) const;
    BOOL IsDirectory() const { return MatchesMask(0x10); }
    BOOL IsReadOnly() const { return MatchesMask(0x01); }
    BOOL IsHidden() const { return MatchesMask(0x02); }
    BOOL IsSystem() const { return MatchesMask(0x04); }
    BOOL IsArchived() const { return MatchesMask(0x20); }
    BOOL IsNormal() const { return MatchesMask(0x80); }
    // The listing never yields "." or "..".
    BOOL IsDots() const { return FALSE; }
    BOOL MatchesMask(DWORD dwMask) const;

private:
    HANDLE m_hFind;
    std::unique_ptr<WIN32_FIND_DATAW> m_found; // the current entry
    std::unique_ptr<WIN32_FIND_DATAW> m_next;  // the entry after it, when there is one
    CString m_strRoot;
    bool m_hasCurrent = false;
};
