// TEXT entity: one line of text with its placement.
#pragma once

#include "dxf/CDxfEntity.h"
#include "geometry/CPoint2D.h"

class CDxfText : public CDxfEntity
{
public:
    CDxfText();
    CDxfText(const CPoint2D& position, const CString& text, double height);
    CDxfText(const CDxfText& other);
    CDxfText& operator=(const CDxfText& other);
    ~CDxfText() override = default;

    DXF_ENTITY_TYPE GetType() const override { return DXF_TEXT; }
    BOOL Read(CTextFile& file) override;
    BOOL Write(CTextFile& file) override;
    void Print() override {}
    // Copies every own member but the style, and colour index, line weight and thickness.
    void SetP(const CDxfText& other);

    void SetHeight(double height) { m_dHeight = height; }
    double GetHeight() const { return m_dHeight; }
    // Stored as given: 450 stays 450 and is not brought into a single turn.
    void SetRotationAngle(double angle) { m_dRotation = angle; }
    double GetRotationAngle() const { return m_dRotation; }
    void SetText(const CString& text) { m_strText = text; }
    // Returns by value, so editing the result does not change the entity.
    CString GetText() const { return m_strText; }

    CPoint2D m_ptFirstAlign;    // 10, 20
    CPoint2D m_ptSecondAlign;   // 11, 21
    CString m_strText;          // 1
    double m_dHeight = 0;       // 40
    // Starts at 1 and not 0, so that a text whose record has no group 41 keeps its normal width.
    double m_dXScale = 1.0;     // 41
    double m_dRotation = 0;     // 50, degrees
    double m_dOblique = 0;      // 51
    CString m_strStyle;         // 7
    int m_nGenerationFlags = 0; // 71
    // This field and the next fall back to 0 on a successful Read that meets no group 72 or 73.
    int m_nHorzJustify = 0;     // 72
    int m_nVertJustify = 0;     // 73
    Tools m_TextTools;
};
