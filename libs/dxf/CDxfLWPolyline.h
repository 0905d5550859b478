// LWPOLYLINE entity: a polyline whose vertices (with widths and bulges) are stored in the entity
// itself. The vertex list is the polyline base.
#pragma once

#include "core/Collections.h"
#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"
#include "geometry/CPolyline.h"

class CDxfLWPolyline : public CDxfEntity, public CPolyline
{
public:
    CDxfLWPolyline();
    CDxfLWPolyline(const CPoint2D* points, int count);
    CDxfLWPolyline(const CPoint2D* points, const CPoint2D* widths, const int* bulges, int count);
    CDxfLWPolyline(const CDxfLWPolyline& other);
    CDxfLWPolyline& operator=(const CDxfLWPolyline& other);
    ~CDxfLWPolyline() override = default;

    using CDxfEntity::operator new;
    using CDxfEntity::operator delete;

    DXF_ENTITY_TYPE GetType() const override { return DXF_LWPOLYLINE; }
    // Reads the entity with its vertex groups (10, 20, then optional 40/41 widths and 42 bulge).
    // The point list holds exactly the vertices that follow; the declared vertex count (90) only
    // starts a fresh list, so a huge count allocates nothing.
    BOOL Read(CTextFile& file) override;
    // Lightweight polylines are not written: answers false.
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Takes the other's vertices, widths, bulges, thickness, line weight, constant width and
    // elevation; colour index and layer name stay.
    void SetP(const CDxfLWPolyline& other);

    // Width i: start width as X, end width as Y. The index must be below the stored count.
    CPoint2D GetVertexWidth(int i) const { return m_Widths[i]; }
    BOOL SetVertexWidth(int i, const CPoint2D& width);
    int GetVertexBulge(int i) const { return m_Bulges[i]; }
    BOOL SetVertexBulge(int i, int bulge);
    void SetDefaultWidth(double width) { m_dConstWidth = width; }
    int GetNumWidths() const { return static_cast<int>(m_Widths.GetSize()); }
    int GetNumBulges() const { return static_cast<int>(m_Bulges.GetSize()); }

    double m_dConstWidth = 0;                   // 43
    double m_dElevation = 0;                    // 38
    CArray<CPoint2D, const CPoint2D&> m_Widths; // 40, 41 per vertex
    CArray<int, int> m_Bulges;                  // 42 per vertex, truncated toward zero
    Tools m_LWPolylineTools;

private:
    void StoreVertex(int i, double x, double y);
};
