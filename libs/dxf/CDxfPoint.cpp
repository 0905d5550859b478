/*
 * Holds, copies, reads and writes a single location. Read gathers the coordinates from the group
 * pairs and hands other groups to the base class, Write puts the location after the common entity
 * start, and copying runs through SetP.
 */
#include "dxf/CDxfPoint.h"

#include "dxf/DxfRead.h"

CDxfPoint::CDxfPoint()
{
    SetDrawingDefaults();
}

CDxfPoint::CDxfPoint(double x, double y) : m_ptPoint(x, y)
{
    SetDrawingDefaults();
}

CDxfPoint::CDxfPoint(const CDxfPoint& other) : CDxfEntity()
{
    SetP(other);
}

CDxfPoint& CDxfPoint::operator=(const CDxfPoint& other)
{
    SetP(other);
    return *this;
}

void CDxfPoint::SetP(const CDxfPoint& other)
{
    CopyBaseValues(other);
    m_ptPoint = other.m_ptPoint;
    m_strLayerName = DXF_KW_ZERO;
}

BOOL CDxfPoint::Read(CTextFile& file)
{
    // Collected apart from the member, so a failed read leaves the old location in place; a
    // coordinate missing from the file becomes 0 instead of keeping its earlier value.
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
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    m_ptPoint.Set(x, y);
    return TRUE;
}

BOOL CDxfPoint::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_POINT);
    CString text;
    // An X of 1.5 goes out as a line with 10 and a line with 1.50000000.
    text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 10, m_ptPoint.GetX(), 20, m_ptPoint.GetY(), 30,
                0.0);
    file.WriteString(text);
    return TRUE;
}
