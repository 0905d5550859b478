/*
 * Reads, writes and copies the two DXF attribute entities, ATTRIB and ATTDEF, which differ here in
 * the prompt that only ATTDEF keeps. Templates hold the reading and copying work for both, relying
 * on the two classes having members of the same names. Each class's Read passes itself to the
 * shared reader, while each Write formats its own pairs. Construction sets defaults first, and the
 * constructors with arguments then overwrite some of them.
 */
#include "dxf/CDxfAttrib.h"

#include "dxf/DxfRead.h"

namespace
{
const CString kStandardStyle(_T("STANDARD"));

// Reads the pairs of an ATTRIB or ATTDEF. Both points and both justifications are collected
// from 0 and stored at the end.
template <class T> BOOL ReadAttribute(T& a, CTextFile& file, CString* prompt)
{
    // These locals are stored only after the pairs have been read successfully, so a failed read
    // leaves the points and justifications as they were. After a good read, a code that was absent
    // resets its value to 0: with 10 and 20 but no 11 or 21, the second point becomes (0, 0). The
    // other fields are written as their pairs arrive, so they keep earlier values when absent and
    // may already have changed when the read fails.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int horz = 0, vert = 0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 1:
                                     a.m_strValue = value;
                                     break;
                                 case 2:
                                     a.m_strTag = value;
                                     break;
                                 // Code 3 is consumed here even when there is no prompt to fill,
                                 // so for an ATTRIB it is dropped and does not reach ReadBasePair.
                                 case 3:
                                     if (prompt)
                                         *prompt = value;
                                     break;
                                 case 7:
                                     a.m_strStyle = value;
                                     break;
                                 case 10:
                                     x1 = dxf::Real(value);
                                     break;
                                 case 20:
                                     y1 = dxf::Real(value);
                                     break;
                                 case 11:
                                     x2 = dxf::Real(value);
                                     break;
                                 case 21:
                                     y2 = dxf::Real(value);
                                     break;
                                 case 40:
                                     a.m_dHeight = dxf::Real(value);
                                     break;
                                 case 41:
                                     a.m_dXScale = dxf::Real(value);
                                     break;
                                 case 50:
                                     a.m_dRotation = dxf::Real(value);
                                     break;
                                 case 51:
                                     a.m_dOblique = dxf::Real(value);
                                     break;
                                 case 70:
                                     dxf::Int(value, a.m_nFlags);
                                     break;
                                 case 71:
                                     dxf::Int(value, a.m_nGenerationFlags);
                                     break;
                                 case 72:
                                     dxf::Int(value, horz);
                                     break;
                                 case 74:
                                     dxf::Int(value, vert);
                                     break;
                                 default:
                                     // Codes not listed above go to the base class with the full
                                     // BASE_ALL mask, unlike the arc reader, which leaves line
                                     // weight out.
                                     a.ReadBasePair(code, value, CDxfEntity::BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    a.m_ptFirstAlign.Set(x1, y1);
    a.m_ptSecondAlign.Set(x2, y2);
    a.m_nHorzJustify = horz;
    a.m_nVertJustify = vert;
    return TRUE;
}

// Copies members that both classes declare under the same names. Base-class values and the ATTDEF
// prompt are outside its reach, so each SetP copies those itself.
template <class T> void CopyAttribute(T& to, const T& from)
{
    to.m_ptFirstAlign = from.m_ptFirstAlign;
    to.m_ptSecondAlign = from.m_ptSecondAlign;
    to.m_dHeight = from.m_dHeight;
    to.m_dXScale = from.m_dXScale;
    to.m_dRotation = from.m_dRotation;
    to.m_dOblique = from.m_dOblique;
    to.m_nGenerationFlags = from.m_nGenerationFlags;
    to.m_nHorzJustify = from.m_nHorzJustify;
    to.m_nVertJustify = from.m_nVertJustify;
    to.m_strValue = from.m_strValue;
    to.m_strTag = from.m_strTag;
    to.m_nFlags = from.m_nFlags;
}
} // namespace

// ---- ATTRIB ----

CDxfAttrib::CDxfAttrib() : m_strStyle(kStandardStyle), m_strValue(DXF_KW_ZERO), m_strTag(DXF_KW_ZERO)
{
    // The tag and value start as DXF_KW_ZERO rather than as empty strings, so an entity written
    // before they are set still has text on those lines.
    SetDrawingDefaults();
}

// Delegates to the default constructor so that the drawing defaults and the style are in place
// before the arguments are stored. The insertion point becomes the first alignment point.
CDxfAttrib::CDxfAttrib(const CPoint2D& insert, double height, const CString& tag, const CString& value)
    : CDxfAttrib()
{
    m_ptFirstAlign = insert;
    m_dHeight = height;
    m_strTag = tag;
    m_strValue = value;
}

CDxfAttrib::CDxfAttrib(const CDxfAttrib& other) : CDxfEntity()
{
    SetP(other);
}

CDxfAttrib& CDxfAttrib::operator=(const CDxfAttrib& other)
{
    SetP(other);
    return *this;
}

// Shared by the copy constructor and assignment, so a member added to the class needs copying here
// or in CopyAttribute to survive both.
void CDxfAttrib::SetP(const CDxfAttrib& other)
{
    CopyBaseValues(other);
    CopyAttribute(*this, other);
}

BOOL CDxfAttrib::Read(CTextFile& file)
{
    // A null prompt tells the shared reader that this entity has nowhere to keep code 3.
    return ReadAttribute(*this, file, nullptr);
}

BOOL CDxfAttrib::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_ATTRIB);
    CString text;
    // Each pair takes two arguments, the group code and then its value, so arguments must stay in
    // step with the format. A height of 2.5 comes out as " 40" on one line and "2.50000000" on the
    // next. The strings are cast to LPCTSTR because a variadic call does no conversion to the
    // pointer that %s expects. Code 30 is a constant 0, as the insertion point is two-dimensional.
    text.Format(_T(" %d\n%0.8f\n %d\n%d\n %d\n%s\n %d\n%s\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"), 40,
                m_dHeight, 70, m_nFlags, 2, static_cast<LPCTSTR>(m_strTag), 1,
                static_cast<LPCTSTR>(m_strValue), 10, m_ptFirstAlign.GetX(), 20, m_ptFirstAlign.GetY(), 30,
                0.0);
    file.WriteString(text);
    return TRUE;
}

// ---- ATTDEF ----

CDxfAttdef::CDxfAttdef()
    : m_strStyle(kStandardStyle), m_strValue(DXF_KW_ZERO), m_strPrompt(DXF_KW_ZERO), m_strTag(DXF_KW_ZERO)
{
    SetDrawingDefaults();
}

CDxfAttdef::CDxfAttdef(const CPoint2D& insert, double height, const CString& tag, const CString& value,
                       const CString& prompt)
    : CDxfAttdef()
{
    m_ptFirstAlign = insert;
    m_dHeight = height;
    m_strTag = tag;
    m_strValue = value;
    m_strPrompt = prompt;
}

CDxfAttdef::CDxfAttdef(const CDxfAttdef& other) : CDxfEntity()
{
    SetP(other);
}

CDxfAttdef& CDxfAttdef::operator=(const CDxfAttdef& other)
{
    SetP(other);
    return *this;
}

// Same scheme as for ATTRIB, with the prompt copied separately because CopyAttribute must also
// compile for a class without one.
void CDxfAttdef::SetP(const CDxfAttdef& other)
{
    CopyBaseValues(other);
    CopyAttribute(*this, other);
    m_strPrompt = other.m_strPrompt;
}

BOOL CDxfAttdef::Read(CTextFile& file)
{
    // Handing over the prompt's address makes the shared reader store code 3 directly in this
    // object; without such a pair the prompt keeps its earlier text.
    return ReadAttribute(*this, file, &m_strPrompt);
}

BOOL CDxfAttdef::Write(CTextFile& file)
{
    WriteEntityStart(file, DXF_KW_ATTDEF);
    CString text;
    // The same pairs as ATTRIB plus the prompt under code 3, placed before the tag. A new field
    // needs its place in the format and its code and value at the matching point in the arguments.
    text.Format(_T(" %d\n%0.8f\n %d\n%d\n %d\n%s\n %d\n%s\n %d\n%s\n %d\n%0.8f\n %d\n%0.8f\n %d\n%0.8f\n"),
                40, m_dHeight, 70, m_nFlags, 3, static_cast<LPCTSTR>(m_strPrompt), 2,
                static_cast<LPCTSTR>(m_strTag), 1, static_cast<LPCTSTR>(m_strValue), 10,
                m_ptFirstAlign.GetX(), 20, m_ptFirstAlign.GetY(), 30, 0.0);
    file.WriteString(text);
    return TRUE;
}
