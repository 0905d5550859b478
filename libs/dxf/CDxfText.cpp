/*
 * Reads, writes and copies one line of text with its alignment points, size, angles and
 * justification. Read sorts the group pairs into members, passes other codes to the base class and
 * sets the two justification values last. Write puts out less than Read accepts: the entity start,
 * height, string and first alignment point. Copy construction and assignment share SetP, so a new
 * member must be added there to be carried over.
 */
#include "dxf/CDxfText.h"

#include "dxf/DxfRead.h"

CDxfText::CDxfText()
{
    SetDrawingDefaults();
}

// The second alignment point keeps its default, and the in-class initialisers give a horizontal
// scale of 1 and no rotation.
CDxfText::CDxfText(const CPoint2D& position, const CString& text, double height)
    : m_ptFirstAlign(position), m_strText(text), m_dHeight(height)
{
    SetDrawingDefaults();
}

// The base part is built by its default constructor, and the style, which SetP does not copy,
// stays empty.
CDxfText::CDxfText(const CDxfText& other) : CDxfEntity()
{
    SetP(other);
}

CDxfText& CDxfText::operator=(const CDxfText& other)
{
    SetP(other);
    return *this;
}

void CDxfText::SetP(const CDxfText& other)
{
    CopyBaseValues(other);
    m_ptFirstAlign = other.m_ptFirstAlign;
    m_ptSecondAlign = other.m_ptSecondAlign;
    m_strText = other.m_strText;
    m_dHeight = other.m_dHeight;
    m_dXScale = other.m_dXScale;
    m_dRotation = other.m_dRotation;
    m_dOblique = other.m_dOblique;
    m_nGenerationFlags = other.m_nGenerationFlags;
    m_nHorzJustify = other.m_nHorzJustify;
    m_nVertJustify = other.m_nVertJustify;
}

BOOL CDxfText::Read(CTextFile& file)
{
    // Held apart and starting at 0, so a record without group 72 or 73 ends with 0 there, while
    // members stored directly in the lambda keep their earlier value when their group is missing.
    // A failed read leaves both justification members alone.
    int horz = 0, vert = 0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 1:
                                     m_strText = dxf::StripBraces(value);
                                     break;
                                 case 7:
                                     m_strStyle = value;
                                     break;
                                 case 10:
                                     m_ptFirstAlign.SetX(dxf::Real(value));
                                     break;
                                 case 20:
                                     m_ptFirstAlign.SetY(dxf::Real(value));
                                     break;
                                 case 11:
                                     m_ptSecondAlign.SetX(dxf::Real(value));
                                     break;
                                 case 21:
                                     m_ptSecondAlign.SetY(dxf::Real(value));
                                     break;
                                 case 40:
                                     m_dHeight = dxf::Real(value);
                                     break;
                                 case 41:
                                     m_dXScale = dxf::Real(value);
                                     break;
                                 case 50:
                                     m_dRotation = dxf::Real(value);
                                     break;
                                 case 51:
                                     m_dOblique = dxf::Real(value);
                                     break;
                                 case 71:
                                     dxf::Int(value, m_nGenerationFlags);
                                     break;
                                 case 72:
                                     dxf::Int(value, horz);
                                     break;
                                 case 73:
                                     dxf::Int(value, vert);
                                     break;
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    m_nHorzJustify = horz;
    m_nVertJustify = vert;
    return TRUE;
}

BOOL CDxfText::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_TEXT);
    CString text;
    // Each value takes one line, so a line break inside m_strText would shift the pairs after it.
    // The cast is needed because Format takes its arguments through an ellipsis, where a CString
    // is not converted to a character pointer.
    text.Format(_T(" %d\n%0.8f\n %d\n%s\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 40, m_dHeight, 1,
                static_cast<LPCTSTR>(m_strText), 10, m_ptFirstAlign.GetX(), 20, m_ptFirstAlign.GetY(), 30,
                0.0);
    file.WriteString(text);
    return TRUE;
}
