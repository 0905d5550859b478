/*
 * Lists the files that match a pattern, running one entry ahead of the caller. FindFile fetches
 * the first match into m_next; FindNextFile swaps it into m_found, where the getters read it, and
 * fetches the one after. FindNextFile therefore has to run once before the getters have an entry,
 * and its result tells whether another one follows, not whether there is a current one.
 */
#include "core/CFileFind.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"

CFileFind::CFileFind()
    : m_hFind(INVALID_HANDLE_VALUE), m_found(std::make_unique<WIN32_FIND_DATAW>()),
      m_next(std::make_unique<WIN32_FIND_DATAW>())
{
}

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    if (m_hFind != INVALID_HANDLE_VALUE)
        ::FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
    m_hasCurrent = false;
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    Close();
    CString pattern = pstrName ? pstrName : L"\\*.*";
    m_hFind = ::FindFirstFileW(pattern, m_next.get());
    if (m_hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    const int slash = std::max(pattern.ReverseFind(L'\\'), pattern.ReverseFind(L'/'));
    // \Docs\*.txt gives \Docs\, which GetFilePath puts before the found name.
    m_strRoot = slash >= 0 ? pattern.Left(slash + 1) : CString(L"\\");
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (m_hFind == INVALID_HANDLE_VALUE)
        return FALSE;
    // With two matches the first call returns TRUE and the second FALSE, yet both make an entry
    // current.
    std::swap(m_found, m_next);
    m_hasCurrent = true;
    const DWORD saved = GetLastError();
    const BOOL more = ::FindNextFileW(m_hFind, m_next.get());
    if (!more)
    {
        // Keep the last entry readable; the listing itself is finished.
        ::FindClose(m_hFind);
        // Close would also clear m_hasCurrent and so hide the last entry. A further call stops at
        // the handle check.
        m_hFind = INVALID_HANDLE_VALUE;
        SetLastError(saved);
    }
    return more;
}

CString CFileFind::GetFileName() const
{
    return m_hasCurrent ? CString(m_found->cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    return m_hasCurrent ? m_strRoot + m_found->cFileName : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetRoot() const
{
    return m_strRoot;
}

ULONGLONG CFileFind::GetLength() const
{
    return m_hasCurrent ? (static_cast<ULONGLONG>(m_found->nFileSizeHigh) << 32) | m_found->nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const
{
    if (!m_hasCurrent)
        return FALSE;
    refTime = CTime(m_found->ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const
{
    if (!m_hasCurrent || !pTimeStamp)
        return FALSE;
    *pTimeStamp = m_found->ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const
{
    if (!m_hasCurrent)
        return FALSE;
    refTime = CTime(m_found->ftCreationTime);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const
{
    if (!m_hasCurrent)
        return FALSE;
    refTime = CTime(m_found->ftLastAccessTime);
    return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    if (!m_hasCurrent)
        return FALSE;
    // One shared bit is enough; the mask need not match in full.
    return (m_found->dwFileAttributes & dwMask) != 0;
}
