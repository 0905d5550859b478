/*
 * Handles filled areas of four corners and supplies the corner reading and writing that CDxfTrace
 * uses too. ReadCornerEntity walks the code and value lines itself, fills the corners and leaves
 * unrelated groups to the entity's base class. CDxfSolid::Read and Write are thin wrappers around
 * these helpers.
 */
#include "dxf/CDxfSolid.h"

#include "dxf/DxfRead.h"

CDxfSolid::CDxfSolid()
{
    SetDrawingDefaults();
}

CDxfSolid::CDxfSolid(const CPoint2D& c1, const CPoint2D& c2, const CPoint2D& c3, const CPoint2D& c4)
    : m_ptCorners{c1, c2, c3, c4}
{
    SetDrawingDefaults();
}

CDxfSolid::CDxfSolid(const CDxfSolid& other) : CDxfEntity()
{
    SetP(other);
}

CDxfSolid& CDxfSolid::operator=(const CDxfSolid& other)
{
    SetP(other);
    return *this;
}

void CDxfSolid::SetP(const CDxfSolid& other)
{
    CopyBaseValues(other);
    for (int i = 0; i < 4; ++i)
        m_ptCorners[i] = other.m_ptCorners[i];
}

// The target must not be m_ptCorners itself, because slot 2 is overwritten before it is read for
// slot 3.
void CDxfSolid::GetOutline(CPoint2D outline[4]) const
{
    outline[0] = m_ptCorners[0];
    outline[1] = m_ptCorners[1];
    outline[2] = m_ptCorners[3];
    outline[3] = m_ptCorners[2];
}

BOOL dxf::ReadCornerEntity(CDxfEntity& entity, CTextFile& file, CPoint2D corners[4], CString* lineType)
{
    CString line;
    for (;;)
    {
        if (!file.ReadString(line))
            return FALSE;
        LONG code = 0;
        if (!Tools::ParseLong(static_cast<LPCTSTR>(line), code))
            continue;
        // The 0 line has been consumed by now, so the caller finds the next entity's keyword on
        // the following line.
        if (code == 0)
            return TRUE;
        if (!file.ReadString(line))
            return FALSE;
        if (code >= 10 && code <= 13)
        {
            const double x = Real(line);
            // The Y pair follows; its code line is not examined.
            if (!file.ReadString(line) || !file.ReadString(line))
                return FALSE;
            // Code 11 with 5.0, then a code line and 7.0, sets corners[1] to (5, 7).
            corners[code - 10].Set(x, Real(line));
        }
        else if (code == 6 && lineType)
            *lineType = line;
        else
            entity.ReadBasePair(static_cast<int>(code), line, CDxfEntity::BASE_ALL);
    }
}

void dxf::WriteCorners(CTextFile& file, const CPoint2D corners[4])
{
    CString text;
    for (int i = 0; i < 4; ++i)
    {
        // The third corner, i = 2, goes out under codes 12, 22 and 32.
        text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 10 + i, corners[i].GetX(), 20 + i,
                    corners[i].GetY(), 30 + i, 0.0);
        file.WriteString(text);
    }
}

BOOL CDxfSolid::Read(CTextFile& file)
{
    return dxf::ReadCornerEntity(*this, file, m_ptCorners, nullptr);
}

BOOL CDxfSolid::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_SOLID);
    dxf::WriteCorners(file, m_ptCorners);
    return TRUE;
}
