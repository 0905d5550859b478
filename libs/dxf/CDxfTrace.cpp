/*
 * Stores a four-cornered wide segment with its own line type. The corners are read and written by
 * the helpers shared with CDxfSolid, while Write composes the entity start itself, placing the
 * line type between layer and colour.
 */
#include "dxf/CDxfTrace.h"

#include "dxf/CDxfSolid.h"
#include "dxf/DxfRead.h"

CDxfTrace::CDxfTrace() : m_strLineType(DXF_KW_CONTINUOUS)
{
    SetDrawingDefaults();
}

CDxfTrace::CDxfTrace(const CPoint2D& c1, const CPoint2D& c2, const CPoint2D& c3, const CPoint2D& c4)
    : m_ptCorners{c1, c2, c3, c4}, m_strLineType(DXF_KW_CONTINUOUS)
{
    SetDrawingDefaults();
}

CDxfTrace::CDxfTrace(const CDxfTrace& other) : CDxfEntity()
{
    SetP(other);
}

CDxfTrace& CDxfTrace::operator=(const CDxfTrace& other)
{
    SetP(other);
    return *this;
}

void CDxfTrace::SetP(const CDxfTrace& other)
{
    CopyBaseValues(other);
    for (int i = 0; i < 4; ++i)
        m_ptCorners[i] = other.m_ptCorners[i];
}

BOOL CDxfTrace::Read(CTextFile& file)
{
    // Passing the member's address makes group 6 land there; without that group in the record the
    // earlier value stays.
    return dxf::ReadCornerEntity(*this, file, m_ptCorners, &m_strLineType);
}

BOOL CDxfTrace::Write(CTextFile& file)
{
    CString text;
    text.Format(_T(" %d\n%s\n %d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_TRACE), 8,
                static_cast<LPCTSTR>(m_strLayerName), 6, static_cast<LPCTSTR>(m_strLineType));
    file.WriteString(text);
    // Index 7 adds the pair 62 and 7; index 256 adds no pair.
    if (m_nColorIndex != 256)
    {
        text.Format(_T(" %d\n%d\n"), 62, m_nColorIndex);
        file.WriteString(text);
    }
    dxf::WriteCorners(file, m_ptCorners);
    return TRUE;
}
