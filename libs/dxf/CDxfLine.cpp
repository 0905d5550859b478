/*
 * Holds a line as two points in the plane and reads and writes its LINE entity. Read gathers the
 * coordinates in locals and sets the points once the pairs have ended well, while the common
 * entity values go to the base class as they arrive.
 */
#include "dxf/CDxfLine.h"

#include "dxf/DxfRead.h"

CDxfLine::CDxfLine() : m_ptStart(0.0, 0.0), m_ptEnd(0.0, 0.0)
{
    SetDrawingDefaults();
}

CDxfLine::CDxfLine(double x1, double y1, double x2, double y2) : m_ptStart(x1, y1), m_ptEnd(x2, y2)
{
    SetDrawingDefaults();
}

CDxfLine::CDxfLine(const CPoint2D& start, const CPoint2D& end) : m_ptStart(start), m_ptEnd(end)
{
    SetDrawingDefaults();
}

// The base is built with its defaults and then filled by SetP, so whatever CopyBaseValues leaves
// out stays at its default.
CDxfLine::CDxfLine(const CDxfLine& other) : CDxfEntity()
{
    SetP(other);
}

CDxfLine& CDxfLine::operator=(const CDxfLine& other)
{
    SetP(other);
    return *this;
}

void CDxfLine::SetP(const CDxfLine& other)
{
    CopyBaseValues(other);
    m_ptStart = other.m_ptStart;
    m_ptEnd = other.m_ptEnd;
}

BOOL CDxfLine::Read(CTextFile& file)
{
    // A coordinate the file does not give counts as 0, whatever the line held before.
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 10:
                                     x1 = dxf::Real(value);
                                     break;
                                 case 20:
                                     y1 = dxf::Real(value);
                                     break;
                                 case 11:
                                     x2 = dxf::Real(value);
                                     break;
                                 case 21:
                                     y2 = dxf::Real(value);
                                     break;
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    // Groups 10/1, 20/2, 11/5, 21/6 give a line from (1, 2) to (5, 6), in whatever order they
    // came. After a failed read both points keep their old values.
    m_ptStart.Set(x1, y1);
    m_ptEnd.Set(x2, y2);
    return TRUE;
}

BOOL CDxfLine::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_LINE);
    CString text;
    text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 10,
                m_ptStart.GetX(), 20, m_ptStart.GetY(), 30, 0.0, 11, m_ptEnd.GetX(), 21, m_ptEnd.GetY(), 31,
                0.0);
    file.WriteString(text);
    return TRUE;
}
