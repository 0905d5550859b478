// POLYLINE entity with its VERTEX list: reading consumes the vertices and the closing SEQEND, so
// the polyline is handed out as one entity.
#pragma once

#include "core/Collections.h"
#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfVertex;
class CPolyline;

class CDxfPolyline : public CDxfEntity
{
public:
    CDxfPolyline();
    explicit CDxfPolyline(double elevation);
    explicit CDxfPolyline(const CPolyline& polyline);
    CDxfPolyline(const CDxfPolyline& other);
    CDxfPolyline& operator=(const CDxfPolyline& other);
    ~CDxfPolyline() override;

    DXF_ENTITY_TYPE GetType() const override { return DXF_POLYLINE; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies line weight, thickness, elevation, widths and flags (not the colour index) and
    // replaces the vertex list with copies of the other's vertices.
    void SetP(const CDxfPolyline& other);

    int GetNumPoints() const { return static_cast<int>(m_Vertices.GetSize()); }
    // Location of vertex i; i must lie in 0 to GetNumPoints() - 1.
    CPoint2D& operator[](int i);
    // At least 3 vertices and the last within 1e-14 of the first.
    bool IsClosed() const;
    // Clears the polyline and appends every vertex location (bulges make straight chords).
    void DxfPolyline_To_Polyline(CPolyline& polyline) const;

    void SetDefaultWidth(double width)
    {
        m_dDefStartWidth = width;
        m_dDefEndWidth = width;
    }
    void SetVertexBulge(int i, double bulge);
    void SetVertexStartWidth(int i, double width);
    void SetVertexEndWidth(int i, double width);
    void SetVertexColor(int i, int color);
    double GetVertexBulge(int i) const;
    int GetVertexColor(int i) const;
    // The polyline takes ownership of the vertex.
    void AddVertex(CDxfVertex* vertex);
    void InsertVertexAt(int i, CDxfVertex* vertex);
    // Removes the pointer at i; the vertex itself is not destroyed.
    void DeleteVertexAt(int i);

    CTypedPtrArray<CPtrArray, CDxfVertex*> m_Vertices;
    double m_dElevation = 0;     // 30
    double m_dDefStartWidth = 0; // 40
    double m_dDefEndWidth = 0;   // 41
    int m_nFlags = 0;            // 70; bit 1 = closed
    Tools m_PolylineTools;

private:
    // Appends a copy of the first vertex when there are more than 2 and the ring is open.
    void ClosePolygon();
    void DeleteVertices();
    CDxfVertex* VertexAt(int i) const;
};
