// TRACE entity: a wide line segment given by four corners, with a line type.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfTrace : public CDxfEntity
{
public:
    CDxfTrace();
    CDxfTrace(const CPoint2D& c1, const CPoint2D& c2, const CPoint2D& c3, const CPoint2D& c4);
    CDxfTrace(const CDxfTrace& other);
    CDxfTrace& operator=(const CDxfTrace& other);
    ~CDxfTrace() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_TRACE; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies the corners (not the line type), colour index, line weight and thickness.
    void SetP(const CDxfTrace& other);

    CPoint2D m_ptCorners[4]; // 10/20, 11/21, 12/22, 13/23
    CString m_strLineType;   // 6
    Tools m_TraceTools;
};
