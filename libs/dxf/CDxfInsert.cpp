/*
 * Reads, copies and writes a block placement and gives two ways to its attributes. Read loads them
 * into m_AttribList as it passes them; GetFirstAttrib and GetNextAttrib instead read them again
 * from the kept file, one new object per call. That cursor starts at the bookmark Read has stored,
 * so Read has to come first, and GetFirstAttrib before GetNextAttrib. Both ways count on the file
 * standing at a keyword line, just after a code 0 line.
 */
#include "dxf/CDxfInsert.h"

#include "dxf/CDxfAttrib.h"
#include "dxf/DxfRead.h"

CDxfInsert::CDxfInsert(CTextFile* file) : m_pFile(file)
{
    SetDrawingDefaults();
}

CDxfInsert::CDxfInsert(const CPoint2D& insert, const CString& blockName, bool attribsFollow)
    : m_ptInsert(insert), m_nAttribsFollow(attribsFollow ? 1 : 0), m_strBlockName(blockName)
{
    SetDrawingDefaults();
}

CDxfInsert::CDxfInsert(const CDxfInsert& other) : CDxfEntity()
{
    SetP(other);
}

CDxfInsert& CDxfInsert::operator=(const CDxfInsert& other)
{
    SetP(other);
    return *this;
}

// The kept file, the bookmark, the cursor position and the attribute list are not taken over. A
// copy-constructed INSERT therefore has no file and an empty list, and its cursor answers null
// even where m_nAttribsFollow is 1.
void CDxfInsert::SetP(const CDxfInsert& other)
{
    CopyBaseValues(other);
    m_ptInsert = other.m_ptInsert;
    m_nAttribsFollow = other.m_nAttribsFollow;
    m_strBlockName = other.m_strBlockName;
    m_dXScale = other.m_dXScale;
    m_dYScale = other.m_dYScale;
    m_dRotation = other.m_dRotation;
    m_nColumns = other.m_nColumns;
    m_nRows = other.m_nRows;
    m_dColumnSpacing = other.m_dColumnSpacing;
    m_dRowSpacing = other.m_dRowSpacing;
}

BOOL CDxfInsert::Read(CTextFile& file)
{
    // Code lines come from `file`, value lines from the kept file; both are the same file in
    // every use, and `file` stands in when no file was kept.
    CTextFile& values = m_pFile ? *m_pFile : file;
    CString line;
    for (;;)
    {
        if (!file.ReadString(line))
            return FALSE;
        LONG code = 0;
        // A line that is no number is passed over by itself, without a value line, and the next
        // line is tried as a code.
        if (!Tools::ParseLong(static_cast<LPCTSTR>(line), code))
            continue;
        if (code == 0)
            break;
        if (!values.ReadString(line))
            return FALSE;
        switch (code)
        {
        case 2:
            m_strBlockName = line;
            break;
        case 10:
            m_ptInsert.SetX(dxf::Real(line));
            break;
        case 20:
            m_ptInsert.SetY(dxf::Real(line));
            break;
        case 41:
            m_dXScale = dxf::Real(line);
            break;
        case 42:
            m_dYScale = dxf::Real(line);
            break;
        case 44:
            m_dColumnSpacing = dxf::Real(line);
            break;
        case 45:
            m_dRowSpacing = dxf::Real(line);
            break;
        case 50:
            m_dRotation = dxf::Real(line);
            break;
        case 66:
            dxf::Int(line, m_nAttribsFollow);
            break;
        case 70:
            dxf::Int(line, m_nColumns);
            break;
        case 71:
            dxf::Int(line, m_nRows);
            break;
        default:
            ReadBasePair(static_cast<int>(code), line, BASE_ALL);
            break;
        }
    }
    // The keyword line after the INSERT: the first ATTRIB when attributes follow.
    m_dwAttribBookmark = file.GetCurrentPosition();
    if (m_nAttribsFollow == 1)
    {
        ReadAttribList();
        // Pass over the pairs of the SEQEND up to the next code 0.
        int code = 1;
        if (!file.ReadString(line))
            return FALSE;
        Tools::GetInt(line, code);
        while (code != 0)
        {
            if (!file.ReadString(line) || !file.ReadString(line))
                return FALSE;
            Tools::GetInt(line, code);
        }
    }
    return TRUE;
}

BOOL CDxfInsert::ReadAttribList()
{
    // SEQEND and a failed read both give null and end the loop alike; the attributes gathered
    // until then stay in the list, which owns them.
    while (CDxfAttrib* attrib = ReadAttrib())
        m_AttribList.AddTail(attrib);
    return !m_AttribList.IsEmpty();
}

CDxfAttrib* CDxfInsert::ReadAttrib()
{
    if (!m_pFile)
        return nullptr;
    return ReadAttribEx(*m_pFile);
}

CDxfAttrib* CDxfInsert::ReadAttribEx(CTextFile& file)
{
    CString keyword;
    if (!file.ReadString(keyword))
        return nullptr;
    if (keyword == DXF_KW_SEQEND)
        return nullptr;
    CDxfAttrib* attrib = new CDxfAttrib;
    if (!attrib)
        return nullptr;
    if (!attrib->Read(file))
    {
        delete attrib;
        return nullptr;
    }
    return attrib;
}

// Shared step of the cursor. The position after the attribute is noted before the file is put
// back, so that a later call can seek to it. A failed read leaves m_nAttribState and
// m_dwNextAttribPos unchanged.
CDxfAttrib* CDxfInsert::ReadCursorAttrib(bool restorePosition, DWORD startAt, bool seek)
{
    const DWORD p0 = m_pFile->GetCurrentPosition();
    if (seek)
        m_pFile->SeekToPosition(startAt);
    CDxfAttrib* result = nullptr;
    CString keyword;
    if (m_pFile->ReadString(keyword))
    {
        if (keyword == DXF_KW_SEQEND)
            m_nAttribState = 6;
        else
        {
            CDxfAttrib* attrib = new CDxfAttrib;
            if (attrib && attrib->Read(*m_pFile))
            {
                m_dwNextAttribPos = m_pFile->GetCurrentPosition();
                result = attrib;
            }
            else
                delete attrib;
        }
    }
    if (restorePosition)
        m_pFile->SeekToPosition(p0);
    return result;
}

CDxfAttrib* CDxfInsert::GetFirstAttrib(bool restorePosition)
{
    if (m_nAttribsFollow == 0 || !m_pFile)
        return nullptr;
    m_nAttribState = 2;
    return ReadCursorAttrib(restorePosition, m_dwAttribBookmark, true);
}

// Passing restorePosition as the seek argument fits a walk that keeps to one value. With true, the
// file was put back after the last call and has to return to the noted position; with false, it
// still stands behind the last attribute and must not be moved between calls.
CDxfAttrib* CDxfInsert::GetNextAttrib(bool restorePosition)
{
    if (m_nAttribsFollow == 0 || !m_pFile || m_nAttribState == 6)
        return nullptr;
    return ReadCursorAttrib(restorePosition, m_dwNextAttribPos, restorePosition);
}

// Attributes are not written here. When m_nAttribsFollow is 1, group 66 announces them, so the
// caller has to write the ATTRIBs and a SEQEND next; Read would otherwise take the following
// entities for attributes. The array values (44, 45, 70, 71) are left out.
BOOL CDxfInsert::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_INSERT);
    CString text;
    if (m_nAttribsFollow == 1)
    {
        text.Format(_T(" %d\n%d\n"), 66, 1);
        file.WriteString(text);
    }
    // Scales and rotation are written with the placement; a reader that meets none of them
    // would draw the block at scale 1 and unrotated.
    text.Format(_T(" %d\n%s\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 2,
                static_cast<LPCTSTR>(m_strBlockName), 10, m_ptInsert.GetX(), 20, m_ptInsert.GetY(), 30, 0.0,
                41, m_dXScale, 42, m_dYScale, 50, m_dRotation);
    file.WriteString(text);
    return TRUE;
}
