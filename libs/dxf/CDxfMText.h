// MTEXT entity: multi-line text kept as the chunks of its 3 and 1 groups.
#pragma once

#include "core/Collections.h"
#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfMText : public CDxfEntity
{
public:
    CDxfMText();
    CDxfMText(const CString* texts, int count, const CPoint2D& insert, const CPoint2D& direction,
              double height, double rotation);
    CDxfMText(const CDxfMText& other);
    CDxfMText& operator=(const CDxfMText& other);
    ~CDxfMText() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_MTEXT; }
    BOOL Read(CTextFile& file) override;
    // Multi-line texts are not written: answers false and writes nothing.
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies the own members (the other's chunks are appended), colour index, line weight and
    // thickness.
    void SetP(const CDxfMText& other);
    // The text: the chunks joined as they stand. A long text is split into pieces of 250
    // characters (groups 3, then the last piece in group 1) wherever the count falls, even in the
    // middle of a word, so nothing goes between them.
    CString GetJoinedText() const;

    CPoint2D m_ptInsert;         // 10, 20
    CPoint2D m_ptDirection;      // 11, 21
    CStringArray m_astrText;     // 3 and 1, in file order
    double m_dHeight = 0;        // 40
    double m_dRefWidth = 0;      // 41
    int m_nAttachment = 0;       // 71
    int m_nDrawingDirection = 1; // 72
    CString m_strStyle;          // 7
    double m_dHorzWidth = 0;     // 42
    double m_dVertHeight = 0;    // 43
    double m_dRotation = 0;      // 50, degrees
    Tools m_MTextTools;
};
