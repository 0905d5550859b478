// SOLID entity: a filled area given by four corners (corners 3 and 4 may coincide).
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfSolid : public CDxfEntity
{
public:
    CDxfSolid();
    CDxfSolid(const CPoint2D& c1, const CPoint2D& c2, const CPoint2D& c3, const CPoint2D& c4);
    CDxfSolid(const CDxfSolid& other);
    CDxfSolid& operator=(const CDxfSolid& other);
    ~CDxfSolid() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_SOLID; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    void SetP(const CDxfSolid& other);
    // The outline of the filled area in drawing order. Corners 1 and 2 give one edge, corners 3
    // and 4 the opposite edge running the same way, so the outline runs 1, 2, 4, 3; taken
    // 1, 2, 3, 4 a rectangle crosses itself into a bow-tie. Three corners (4 on 3) give a triangle.
    void GetOutline(CPoint2D outline[4]) const;

    CPoint2D m_ptCorners[4]; // 10/20, 11/21, 12/22, 13/23
    Tools m_SolidTools;
};

namespace dxf
{
// Reads the pairs of a SOLID or TRACE: each corner's X pair is followed by its Y pair, whose
// code line is taken as it stands. When lineType is given, group 6 goes there.
BOOL ReadCornerEntity(CDxfEntity& entity, CTextFile& file, CPoint2D corners[4], CString* lineType);
// Writes the twelve corner pairs (Z written as 0).
void WriteCorners(CTextFile& file, const CPoint2D corners[4]);
} // namespace dxf
