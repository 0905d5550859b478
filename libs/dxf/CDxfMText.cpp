/*
 * Builds, copies and reads multi-line text, held as a list of string chunks beside its placement,
 * style and size values. Reading passes the group pairs to a lambda that stores known codes
 * straight into members and hands the rest to the base class; the rotation is settled only after
 * the last pair. Copy construction and assignment both run through SetP, which adds to the chunk
 * list instead of replacing it.
 */
#include "dxf/CDxfMText.h"

#include "dxf/DxfRead.h"

#include <cmath>

namespace
{
const CString kStandardStyle(_T("STANDARD"));
}

CDxfMText::CDxfMText() : m_strStyle(kStandardStyle) {}

// A null texts or a count of zero or less gives a text without chunks; otherwise texts must hold
// at least count strings.
CDxfMText::CDxfMText(const CString* texts, int count, const CPoint2D& insert, const CPoint2D& direction,
                     double height, double rotation)
    : m_ptInsert(insert), m_ptDirection(direction), m_dHeight(height), m_strStyle(kStandardStyle),
      m_dRotation(rotation)
{
    m_nColorIndex = 256;
    for (int i = 0; texts && i < count; ++i)
        m_astrText.Add(texts[i]);
}

// The chunk list starts empty here, so the appending in SetP yields exactly the other's chunks.
// The drawing direction of 0 is replaced by the other's value in the same call.
CDxfMText::CDxfMText(const CDxfMText& other) : CDxfEntity(), m_nDrawingDirection(0)
{
    SetP(other);
}

CDxfMText& CDxfMText::operator=(const CDxfMText& other)
{
    SetP(other);
    return *this;
}

// The chunks "multi-li" and "ne" give "multi-line"; an empty list gives an empty string.
CString CDxfMText::GetJoinedText() const
{
    CString joined;
    for (int i = 0; i < m_astrText.GetSize(); ++i)
        joined += m_astrText[i];
    return joined;
}

void CDxfMText::SetP(const CDxfMText& other)
{
    CopyBaseValues(other);
    m_ptInsert = other.m_ptInsert;
    m_ptDirection = other.m_ptDirection;
    // The loop bound is read again on each pass, so appending an object's chunks to itself would
    // never end; the check leaves the list as it is.
    if (&other != this)
        for (int i = 0; i < other.m_astrText.GetSize(); ++i)
            m_astrText.Add(other.m_astrText[i]);
    m_dHeight = other.m_dHeight;
    m_dRefWidth = other.m_dRefWidth;
    m_nAttachment = other.m_nAttachment;
    m_nDrawingDirection = other.m_nDrawingDirection;
    m_strStyle = other.m_strStyle;
    m_dHorzWidth = other.m_dHorzWidth;
    m_dVertHeight = other.m_dVertHeight;
    m_dRotation = other.m_dRotation;
}

BOOL CDxfMText::Read(CTextFile& file)
{
    // The flags record which groups were seen, because 0 is a valid value and cannot mark a
    // missing group. An explicit rotation wins wherever it stands in the record.
    bool directionRead = false, rotationRead = false;
    // A direction of (0, 1) without group 50 ends as atan2(1, 0), which is 90 degrees. If group 21
    // is missing, dirY stays 0.
    double dirX = 0.0, dirY = 0.0;
    BOOL ok = dxf::ReadPairs(file,
                             [&](int code, const CString& value)
                             {
                                 switch (code)
                                 {
                                 case 1:
                                 // Both codes append, so file order becomes list order, which
                                 // GetJoinedText relies on.
                                 case 3:
                                     m_astrText.Add(dxf::StripBraces(value));
                                     break;
                                 case 7:
                                     m_strStyle = value;
                                     break;
                                 case 10:
                                     m_ptInsert.SetX(dxf::Real(value));
                                     break;
                                 case 20:
                                     m_ptInsert.SetY(dxf::Real(value));
                                     break;
                                 case 11:
                                     dirX = dxf::Real(value);
                                     m_ptDirection.SetX(dirX);
                                     directionRead = true;
                                     break;
                                 case 21:
                                     dirY = dxf::Real(value);
                                     m_ptDirection.SetY(dirY);
                                     break;
                                 case 40:
                                     m_dHeight = dxf::Real(value);
                                     break;
                                 case 41:
                                     m_dRefWidth = dxf::Real(value);
                                     break;
                                 case 42:
                                     m_dHorzWidth = dxf::Real(value);
                                     break;
                                 case 43:
                                     m_dVertHeight = dxf::Real(value);
                                     break;
                                 case 50:
                                     m_dRotation = dxf::Real(value);
                                     rotationRead = true;
                                     break;
                                 case 71:
                                     dxf::Int(value, m_nAttachment);
                                     break;
                                 case 72:
                                     dxf::Int(value, m_nDrawingDirection);
                                     break;
                                 default:
                                     ReadBasePair(code, value, BASE_ALL);
                                     break;
                                 }
                             });
    if (!ok)
        return FALSE;
    // Without an explicit rotation the text runs along its X-axis direction vector.
    if (directionRead && !rotationRead)
        m_dRotation = std::atan2(dirY, dirX) * 180.0 / 3.141592653589793;
    return TRUE;
}

BOOL CDxfMText::Write(CTextFile&)
{
    return FALSE;
}
