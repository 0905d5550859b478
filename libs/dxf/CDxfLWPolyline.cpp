/*
 * Reads an LWPOLYLINE into three lists that share one index: the points in the polyline base,
 * m_Widths and m_Bulges. Read stores an entry in each list for every vertex, with zeros where the
 * file gives no width or bulge, so the lists stay in step. Since the optional groups show up only
 * by the code that follows, Read often holds a code that belongs to the next pair and hands it on
 * to its main loop.
 */
#include "dxf/CDxfLWPolyline.h"

#include "dxf/DxfRead.h"

#include <climits>
#include <cmath>

namespace
{
// A bulge truncated toward zero; values outside the integer range are clamped, NaN gives 0.
int TruncateBulge(double value)
{
    // The tests come before the cast because converting NaN or a double outside the int range is
    // undefined in C++. Within the range the fraction is cut: 1.7 gives 1, -1.7 gives -1 and 0.4
    // gives 0.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}
} // namespace

CDxfLWPolyline::CDxfLWPolyline()
{
    m_nColorIndex = 256;
}

CDxfLWPolyline::CDxfLWPolyline(const CPoint2D* points, int count)
{
    m_nColorIndex = 256;
    // A null point array or a negative count makes an empty polyline; the count is corrected
    // before the lists are sized with it.
    if (count < 0 || !points)
        count = 0;
    m_Widths.SetSize(count);
    m_Bulges.SetSize(count);
    for (int i = 0; i < count; ++i)
    {
        AddPoint(points[i]);
        m_Widths[i] = CPoint2D(0.0, 0.0);
        m_Bulges[i] = 0;
    }
}

CDxfLWPolyline::CDxfLWPolyline(const CPoint2D* points, const CPoint2D* widths, const int* bulges, int count)
{
    m_nColorIndex = 256;
    if (count < 0 || !points)
        count = 0;
    m_Widths.SetSize(count);
    m_Bulges.SetSize(count);
    for (int i = 0; i < count; ++i)
    {
        AddPoint(points[i]);
        m_Widths[i] = widths ? widths[i] : CPoint2D(0.0, 0.0);
        m_Bulges[i] = bulges ? bulges[i] : 0;
    }
}

CDxfLWPolyline::CDxfLWPolyline(const CDxfLWPolyline& other) : CDxfEntity(), CPolyline()
{
    SetP(other);
}

CDxfLWPolyline& CDxfLWPolyline::operator=(const CDxfLWPolyline& other)
{
    SetP(other);
    return *this;
}

void CDxfLWPolyline::SetP(const CDxfLWPolyline& other)
{
    // Without this test a self-assignment would lose its vertices, as Clear would empty the very
    // list the loop copies from.
    if (&other == this)
        return;
    Clear();
    for (int i = 0; i < other.GetNumPoints(); ++i)
        AddPoint(other.GetPoint(i));
    m_Widths.Copy(other.m_Widths);
    m_Bulges.Copy(other.m_Bulges);
    m_dThickness = other.m_dThickness;
    m_nLineWeight = other.m_nLineWeight;
    m_dConstWidth = other.m_dConstWidth;
    m_dElevation = other.m_dElevation;
}

BOOL CDxfLWPolyline::SetVertexWidth(int i, const CPoint2D& width)
{
    if (i < 0)
        return FALSE;
    // An index past the end grows the width list alone and adds no point, so the caller has to
    // keep it below the point count for the lists to match. SetVertexBulge works the same way.
    m_Widths.SetAtGrow(i, width);
    return TRUE;
}

BOOL CDxfLWPolyline::SetVertexBulge(int i, int bulge)
{
    if (i < 0)
        return FALSE;
    m_Bulges.SetAtGrow(i, bulge);
    return TRUE;
}

// Points left from earlier contents are overwritten from index 0 when no group 90 has cleared
// them. Read raises i by one per vertex, so an appended point lands at index i.
void CDxfLWPolyline::StoreVertex(int i, double x, double y)
{
    if (i < GetNumPoints())
        SetPointAt(i, CPoint2D(x, y));
    else
        AddPoint(CPoint2D(x, y));
}

BOOL CDxfLWPolyline::Read(CTextFile& file)
{
    CString line;
    int vertex = 0;
    int flags = 0;
    LONG code = -250;
    bool codeInHand = false; // a code read inside a vertex group, handled as if just read
    for (;;)
    {
        if (!codeInHand)
        {
            if (!file.ReadString(line))
                return FALSE;
            LONG parsed = 0;
            if (!Tools::ParseLong(static_cast<LPCTSTR>(line), parsed))
                continue;
            code = parsed;
        }
        codeInHand = false;
        if (code == 0)
        {
            // Closing waits for the end of the entity, because group 70 usually comes before the
            // vertices and the polygon can be closed only once they are in. Other flag bits do not
            // matter: 129 closes it as 1 does.
            if ((flags & 1) == 1)
                ClosePolygon();
            return TRUE;
        }
        if (!file.ReadString(line))
            return FALSE;
        if (code != 10)
        {
            switch (code)
            {
            case 38:
                m_dElevation = dxf::Real(line);
                break;
            case 43:
                m_dConstWidth = dxf::Real(line);
                break;
            case 70:
                dxf::Int(line, flags);
                break;
            case 90:
            {
                // The declared count starts a fresh vertex list; vertices are stored as they
                // arrive, so the count itself allocates nothing.
                int declared = 0;
                dxf::Int(line, declared);
                Clear();
                m_Widths.RemoveAll();
                m_Bulges.RemoveAll();
                // The index has to go back together with the three lists; otherwise the next
                // widths and bulges would be stored at an index higher than that of their point.
                vertex = 0;
                break;
            }
            default:
                ReadBasePair(static_cast<int>(code), line, BASE_ALL);
                break;
            }
            continue;
        }
        // Vertex group: code lines are read once each; one that does not parse keeps the code.
        const double x = dxf::Real(line);
        auto nextCode = [&]() -> bool
        {
            if (!file.ReadString(line))
                return false;
            LONG parsed = 0;
            if (Tools::ParseLong(static_cast<LPCTSTR>(line), parsed))
                code = parsed;
            return true;
        };
        if (!nextCode())
            return FALSE;
        // Y has to follow X directly, and further down 41 has to follow 40; another code makes the
        // whole read fail, with the vertices stored so far left in place.
        if (code != 20)
            return FALSE;
        if (!file.ReadString(line))
            return FALSE;
        StoreVertex(vertex, x, dxf::Real(line));
        if (!nextCode())
            return FALSE;
        if (code == 40)
        {
            if (!file.ReadString(line))
                return FALSE;
            const double startWidth = dxf::Real(line);
            if (!nextCode())
                return FALSE;
            if (code != 41)
                return FALSE;
            if (!file.ReadString(line))
                return FALSE;
            m_Widths.SetAtGrow(vertex, CPoint2D(startWidth, dxf::Real(line)));
            if (!nextCode())
                return FALSE;
        }
        else
            m_Widths.SetAtGrow(vertex, CPoint2D(0.0, 0.0));
        if (code == 42)
        {
            if (!file.ReadString(line))
                return FALSE;
            m_Bulges.SetAtGrow(vertex, TruncateBulge(dxf::Real(line)));
        }
        else
        {
            m_Bulges.SetAtGrow(vertex, 0);
            // The code just read starts another pair whose value line is still unread. In 10, 1.0,
            // 20, 2.0, 10, 3.0 the second 10 is read while looking for 40 or 42; the next turn
            // uses it as it is and takes 3.0 as the X of the next vertex. Reading a new code there
            // would shift codes and values by one line.
            codeInHand = true;
        }
        ++vertex;
    }
}

BOOL CDxfLWPolyline::Write(CTextFile&)
{
    return FALSE;
}
