/*
 * Keeps a polyline as an array of heap-allocated vertices that it owns, and moves it between
 * memory, a plain CPolyline and DXF text. Read takes the header pairs, then one vertex after
 * another until SEQEND, and turns a set closed flag into a repeated first vertex. Write works the
 * other way, deriving the flag from the geometry through IsClosed. Because the destructor deletes
 * what the array holds, SetP clones vertices instead of sharing pointers.
 */
#include "dxf/CDxfPolyline.h"

#include "dxf/CDxfUnknownEntity.h"
#include "dxf/CDxfVertex.h"
#include "dxf/DxfRead.h"
#include "geometry/CPolyline.h"

CDxfPolyline::CDxfPolyline()
{
    SetDrawingDefaults();
}

CDxfPolyline::CDxfPolyline(double elevation) : m_dElevation(elevation)
{
    SetDrawingDefaults();
}

CDxfPolyline::CDxfPolyline(const CPolyline& polyline)
{
    SetDrawingDefaults();
    for (int i = 0; i < polyline.GetNumPoints(); ++i)
    {
        CDxfVertex* vertex = new CDxfVertex(polyline.GetPoint(i), 0.0);
        if (vertex)
            AddVertex(vertex);
    }
}

CDxfPolyline::CDxfPolyline(const CDxfPolyline& other) : CDxfEntity()
{
    SetP(other);
}

CDxfPolyline& CDxfPolyline::operator=(const CDxfPolyline& other)
{
    SetP(other);
    return *this;
}

CDxfPolyline::~CDxfPolyline()
{
    DeleteVertices();
}

// RemoveAll drops the freed pointers, so that refilling the list in SetP leaves no stale one for
// the destructor to delete again.
void CDxfPolyline::DeleteVertices()
{
    for (int i = 0; i < m_Vertices.GetSize(); ++i)
        delete m_Vertices[i];
    m_Vertices.RemoveAll();
}

void CDxfPolyline::SetP(const CDxfPolyline& other)
{
    // Without this exit, self-assignment would delete the very vertices it is about to copy.
    if (&other == this)
        return;
    m_nLineWeight = other.m_nLineWeight;
    m_dThickness = other.m_dThickness;
    m_dElevation = other.m_dElevation;
    m_dDefStartWidth = other.m_dDefStartWidth;
    m_dDefEndWidth = other.m_dDefEndWidth;
    m_nFlags = other.m_nFlags;
    DeleteVertices();
    for (int i = 0; i < other.m_Vertices.GetSize(); ++i)
    {
        const CDxfVertex* source = other.m_Vertices[i];
        CDxfVertex* copy = source ? new CDxfVertex(*source) : nullptr;
        if (copy)
            AddVertex(copy);
    }
}

// An index out of range and a null slot both come back as null, which makes the vertex setters do
// nothing and the getters answer 0.
CDxfVertex* CDxfPolyline::VertexAt(int i) const
{
    if (i < 0 || i >= m_Vertices.GetSize())
        return nullptr;
    return m_Vertices[i];
}

CPoint2D& CDxfPolyline::operator[](int i)
{
    return m_Vertices[i]->m_ptLocation;
}

bool CDxfPolyline::IsClosed() const
{
    const int n = GetNumPoints();
    // Two coinciding points do not count as closed. A closed square has five vertices, the fifth
    // lying on the first; four distinct corners are still open.
    if (n < 3 || !m_Vertices[0] || !m_Vertices[n - 1])
        return false;
    return m_Vertices[0]->m_ptLocation.GetDistance(m_Vertices[n - 1]->m_ptLocation) < 1e-14;
}

// The IsClosed test keeps a ring that already repeats its first vertex from getting it twice.
void CDxfPolyline::ClosePolygon()
{
    if (GetNumPoints() > 2 && !IsClosed() && m_Vertices[0])
    {
        CDxfVertex* copy = new CDxfVertex(*m_Vertices[0]);
        if (copy)
            AddVertex(copy);
    }
}

void CDxfPolyline::DxfPolyline_To_Polyline(CPolyline& polyline) const
{
    polyline.Clear();
    for (int i = 0; i < m_Vertices.GetSize(); ++i)
        if (m_Vertices[i])
            polyline.AddPoint(m_Vertices[i]->m_ptLocation);
}

void CDxfPolyline::SetVertexBulge(int i, double bulge)
{
    if (CDxfVertex* v = VertexAt(i))
        v->m_dBulge = bulge;
}

void CDxfPolyline::SetVertexStartWidth(int i, double width)
{
    if (CDxfVertex* v = VertexAt(i))
        v->m_dStartWidth = width;
}

void CDxfPolyline::SetVertexEndWidth(int i, double width)
{
    if (CDxfVertex* v = VertexAt(i))
        v->m_dEndWidth = width;
}

void CDxfPolyline::SetVertexColor(int i, int color)
{
    if (CDxfVertex* v = VertexAt(i))
        v->m_nColorIndex = color;
}

double CDxfPolyline::GetVertexBulge(int i) const
{
    const CDxfVertex* v = VertexAt(i);
    return v ? v->m_dBulge : 0.0;
}

int CDxfPolyline::GetVertexColor(int i) const
{
    const CDxfVertex* v = VertexAt(i);
    return v ? v->m_nColorIndex : 0;
}

void CDxfPolyline::AddVertex(CDxfVertex* vertex)
{
    if (m_Vertices.GetSize() == 0)
        m_Vertices.SetSize(0, 8);
    m_Vertices.Add(vertex);
}

// The destructor deletes what is in the list, so the vertex must come from new and have no other
// owner. The index is not checked here.
void CDxfPolyline::InsertVertexAt(int i, CDxfVertex* vertex)
{
    m_Vertices.InsertAt(i, vertex);
}

void CDxfPolyline::DeleteVertexAt(int i)
{
    m_Vertices.RemoveAt(i);
}

BOOL CDxfPolyline::Read(CTextFile& file)
{
    bool closed = false;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 30:
                                     m_dElevation = dxf::Real(value);
                                     break;
                                 case 40:
                                     m_dDefStartWidth = dxf::Real(value);
                                     break;
                                 case 41:
                                     m_dDefEndWidth = dxf::Real(value);
                                     break;
                                 case 70:
                                     dxf::Int(value, m_nFlags);
                                     // Only the lowest bit counts: 9 (8 + 1) is closed, 8 is not.
                                     closed = (m_nFlags & 1) != 0;
                                     break;
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    // The vertices follow, each introduced by its keyword line, up to the SEQEND.
    CString keyword;
    if (!file.ReadString(keyword))
        return FALSE;
    if (keyword != DXF_KW_VERTEX)
        return FALSE;
    while (keyword != DXF_KW_SEQEND)
    {
        CDxfVertex* vertex = new CDxfVertex;
        if (!vertex)
            return FALSE;
        if (!vertex->Read(file))
        {
            // The vertex is not in the list yet, so nothing else would free it; those added before
            // stay with the polyline.
            delete vertex;
            return FALSE;
        }
        AddVertex(vertex);
        if (!file.ReadString(keyword))
            return FALSE;
    }
    // Passes over the pairs of SEQEND and the 0 line that ends them, so the next line in the file
    // is the following entity's keyword.
    if (!CDxfUnknownEntity::Skip(file))
        return FALSE;
    if (closed)
        ClosePolygon();
    return TRUE;
}

BOOL CDxfPolyline::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_POLYLINE);
    m_nFlags = IsClosed() ? 1 : 0;
    CString text;
    // Group 66 set to 1 announces that vertices follow. Groups 10 and 20 are fixed zeros; of the
    // point, only group 30 carries a value, the elevation.
    text.Format(_T(" %d\n%d\n %d\n%d\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 66, 1,
                70, m_nFlags, 10, 0.0, 20, 0.0, 30, m_dElevation, 40, m_dDefStartWidth, 41, m_dDefEndWidth);
    file.WriteString(text);
    for (int i = 0; i < m_Vertices.GetSize(); ++i)
        if (m_Vertices[i])
            m_Vertices[i]->Write(file);
    text.Format(_T(" %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_SEQEND));
    file.WriteString(text);
    return TRUE;
}
