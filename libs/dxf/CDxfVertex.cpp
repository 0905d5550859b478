/*
 * Reads, writes and copies one polyline vertex as group-code pairs. Read receives its pairs from
 * dxf::ReadPairs until the next code 0 and passes codes it does not know to the base class, while
 * Write emits the entity start followed by a fixed block of pairs. Copy construction and
 * assignment both go through SetP, so a new field has to be added there too.
 */
#include "dxf/CDxfVertex.h"

#include "dxf/DxfRead.h"

CDxfVertex::CDxfVertex()
{
    SetDrawingDefaults();
}

CDxfVertex::CDxfVertex(const CPoint2D& location, double tangent) : m_ptLocation(location), m_dTangent(tangent)
{
    SetDrawingDefaults();
}

CDxfVertex::CDxfVertex(const CDxfVertex& other) : CDxfEntity()
{
    // The base was default-constructed, so its values arrive only through CopyBaseValues in SetP.
    SetP(other);
}

CDxfVertex& CDxfVertex::operator=(const CDxfVertex& other)
{
    SetP(other);
    return *this;
}

void CDxfVertex::SetP(const CDxfVertex& other)
{
    CopyBaseValues(other);
    m_ptLocation = other.m_ptLocation;
    m_dStartWidth = other.m_dStartWidth;
    m_dEndWidth = other.m_dEndWidth;
    m_dBulge = other.m_dBulge;
    m_nFlags = other.m_nFlags;
    m_dTangent = other.m_dTangent;
}

BOOL CDxfVertex::Read(CTextFile& file)
{
    // Both coordinates wait in locals until the read succeeds. A failed read leaves m_ptLocation
    // as it was, though other fields may already have changed; a missing 10 or 20 gives 0.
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
                                     m_dStartWidth = dxf::Real(value);
                                     break;
                                 case 41:
                                     m_dEndWidth = dxf::Real(value);
                                     break;
                                 case 42:
                                     m_dBulge = dxf::Real(value);
                                     break;
                                 case 50:
                                     m_dTangent = dxf::Real(value);
                                     break;
                                 case 70:
                                     // Unparsable text keeps the old flags here, whereas the Real
                                     // cases store 0.0.
                                     dxf::Int(value, m_nFlags);
                                     break;
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    m_ptLocation.Set(x, y);
    return TRUE;
}

BOOL CDxfVertex::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_VERTEX);
    CString text;
    // A vertex at (1.5, 2) begins " 10", "1.50000000", " 20", "2.00000000", each on its own line.
    // Z is fixed at 0.0 because the location has only X and Y.
    text.Format(_T(" %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 10, m_ptLocation.GetX(), 20,
                m_ptLocation.GetY(), 30, 0.0, 42, m_dBulge);
    file.WriteString(text);
    return TRUE;
}
