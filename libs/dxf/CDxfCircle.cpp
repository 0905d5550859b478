/*
 * Reads, writes and copies a circle. Read collects the groups of the record, keeps the geometry
 * and hands the rest to the base class; Write emits the common start of the record, followed by
 * radius and centre. Both copy operations go through SetP.
 */
#include "dxf/CDxfCircle.h"

#include "dxf/DxfRead.h"

CDxfCircle::CDxfCircle() : m_ptCenter(0.0, 0.0)
{
    SetDrawingDefaults();
}

CDxfCircle::CDxfCircle(const CPoint2D& center, double radius) : m_ptCenter(center), m_dRadius(radius)
{
    SetDrawingDefaults();
}

// The base is default-constructed, not copied, so the new circle's layer and handle texts are
// empty.
CDxfCircle::CDxfCircle(const CDxfCircle& other) : CDxfEntity()
{
    SetP(other);
}

CDxfCircle& CDxfCircle::operator=(const CDxfCircle& other)
{
    SetP(other);
    return *this;
}

void CDxfCircle::SetP(const CDxfCircle& other)
{
    CopyBaseValues(other);
    m_ptCenter = other.m_ptCenter;
    m_dRadius = other.m_dRadius;
}

BOOL CDxfCircle::Read(CTextFile& file)
{
    // The coordinates arrive as separate groups and are joined after the loop; one that is missing
    // counts as 0.
    double x = 0.0, y = 0.0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 10:
                                     x = dxf::Real(value);
                                     break;
                                 case 20:
                                     y = dxf::Real(value);
                                     break;
                                 case 40:
                                     m_dRadius = dxf::Real(value);
                                     break;
                                 default:
                                     // The mask is 127 without 64, that is 63, so a line weight
                                     // (370) is dropped.
                                     ReadBasePair(code, value, BASE_ALL & ~BASE_LINEWEIGHT);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    m_ptCenter.Set(x, y);
    return TRUE;
}

BOOL CDxfCircle::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_CIRCLE);
    CString text;
    text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 40, m_dRadius, 10, m_ptCenter.GetX(),
                20, m_ptCenter.GetY(), 30, 0.0);
    file.WriteString(text);
    return TRUE;
}
