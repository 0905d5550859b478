/*
 * Keeps a drawing's header variables, fills them from the HEADER section of a DXF file and writes
 * a short HEADER section back. Read walks the section as pairs of lines and goes by the variable
 * names among the values, not by the group codes. Settings go into their members as they are met,
 * while the box corners wait in a local table until ENDSEC, since a box needs both of its corners.
 * m_bHasExtents belongs to m_Extents: SetExtents turns it on, and Read works it out anew.
 */
#include "dxf/CDxfHeader.h"

#include "dxf/DxfRead.h"

CDxfHeader::CDxfHeader()
    : m_Extents(0.0, 0.0, 0.0, 0.0), m_Limits(0.0, 12.0, 0.0, 9.0), m_strVersion(DXF_KW_AC1009)
{
}

// The copy constructor and the assignment both rely on this list, so a value member added to the
// class has to be added here too, or copies would lose it.
void CDxfHeader::SetP(const CDxfHeader& other)
{
    m_Extents.Set(other.m_Extents.MinX(), other.m_Extents.MaxX(), other.m_Extents.MinY(),
                  other.m_Extents.MaxY());
    m_Limits.Set(other.m_Limits.MinX(), other.m_Limits.MaxX(), other.m_Limits.MinY(), other.m_Limits.MaxY());
    m_bHasExtents = other.m_bHasExtents;
    m_strVersion = other.m_strVersion;
    m_nAttribMode = other.m_nAttribMode;
    m_nCurrentColor = other.m_nCurrentColor;
    m_bHandlesOn = other.m_bHandlesOn;
    m_nAngleDirection = other.m_nAngleDirection;
    m_dAngleBase = other.m_dAngleBase;
    m_nAngleUnits = other.m_nAngleUnits;
}

BOOL CDxfHeader::SetExtents(double minX, double maxX, double minY, double maxY)
{
    m_Extents.Set(minX, maxX, minY, maxY);
    m_bHasExtents = true;
    return TRUE;
}

BOOL CDxfHeader::SetExtents(CBoundingBox box)
{
    return SetExtents(box.MinX(), box.MaxX(), box.MinY(), box.MaxY());
}

BOOL CDxfHeader::SetLimits(double minX, double maxX, double minY, double maxY)
{
    m_Limits.Set(minX, maxX, minY, maxY);
    return TRUE;
}

BOOL CDxfHeader::SetLimits(CBoundingBox box)
{
    return SetLimits(box.MinX(), box.MaxX(), box.MinY(), box.MaxY());
}

BOOL CDxfHeader::Read(CTextFile& file)
{
    m_bHasExtents = false;
    if (!m_Tools.SeekPairInFile(file, 2, DXF_KW_HEADER))
        return TRUE;
    // The four corners: EXTMIN, EXTMAX, LIMMIN, LIMMAX, each X then Y.
    double corners[4][2] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    bool cornerRead[4] = {false, false, false, false};
    int handling = 1;
    CString codeLine, value;
    auto nextPair = [&]() -> bool { return file.ReadString(codeLine) && file.ReadString(value); };
    for (;;)
    {
        // A FALSE from here on leaves the settings met so far in place, the boxes as they were,
        // m_bHasExtents off and the file not rewound.
        if (!nextPair())
            return FALSE;
        if (value == DXF_KW_ENDSEC)
            break;
        int corner = -1;
        if (value == DXF_KW_EXTMIN)
            corner = 0;
        else if (value == DXF_KW_EXTMAX)
            corner = 1;
        else if (value == DXF_KW_LIMMIN)
            corner = 2;
        else if (value == DXF_KW_LIMMAX)
            corner = 3;
        if (corner >= 0)
        {
            // X and Y are the values of the next two pairs, whatever their codes.
            for (int axis = 0; axis < 2; ++axis)
            {
                if (!nextPair())
                    return FALSE;
                corners[corner][axis] = dxf::Real(value);
            }
            // The Z pair of a corner is left to the main loop: after $EXTMIN with 10/1.5, 20/2.5
            // and 30/0.0, the loop takes 30/0.0 as an ordinary pair whose value matches no name.
            cornerRead[corner] = true;
        }
        else if (value == DXF_KW_ACADVER)
        {
            if (!nextPair())
                return FALSE;
            m_strVersion = value;
        }
        else if (value == DXF_KW_ATTMODE || value == DXF_KW_ANGDIR || value == DXF_KW_CECOLOR ||
                 value == DXF_KW_AUNITS)
        {
            // The target has to be picked before nextPair runs, because that call overwrites
            // value, which still holds the variable's name here.
            int* target = value == DXF_KW_ATTMODE   ? &m_nAttribMode
                          : value == DXF_KW_ANGDIR  ? &m_nAngleDirection
                          : value == DXF_KW_CECOLOR ? &m_nCurrentColor
                                                    : &m_nAngleUnits;
            if (!nextPair())
                return FALSE;
            dxf::Int(value, *target);
        }
        else if (value == DXF_KW_ANGBASE)
        {
            if (!nextPair())
                return FALSE;
            m_dAngleBase = dxf::Real(value);
        }
        else if (value == DXF_KW_HANDLING)
        {
            if (!nextPair())
                return FALSE;
            dxf::Int(value, handling);
            m_bHandlesOn = handling != 0;
        }
    }
    // Set takes both X values first, then both Y values: $EXTMIN 1,2 and $EXTMAX 5,8 become Set(1,
    // 5, 2, 8). A corner the section did not name counts as 0,0.
    m_Extents.Set(corners[0][0], corners[1][0], corners[0][1], corners[1][1]);
    m_bHasExtents = cornerRead[0] && cornerRead[1] && m_Extents.IsValid();
    m_Limits.Set(corners[2][0], corners[3][0], corners[2][1], corners[3][1]);
    file.SeekToPosition(0);
    return TRUE;
}

BOOL CDxfHeader::Write(CTextFile& file)
{
    CString text;
    // The version written is this constant, not m_strVersion, so a drawing read under another
    // version still goes out under this one.
    text.Format(_T("%d\n%s\n%d\n%s\n %d\n%s\n %d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_SECTION), 2,
                static_cast<LPCTSTR>(DXF_KW_HEADER), 9, static_cast<LPCTSTR>(DXF_KW_ACADVER), 1,
                static_cast<LPCTSTR>(DXF_KW_AC1009));
    file.WriteString(text);
    const LPCTSTR corner3 = _T(" %d\n%s\n %d\n%.8f\n %d\n%.8f\n %d\n%.8f\n");
    const LPCTSTR corner2 = _T(" %d\n%s\n %d\n%.8f\n %d\n%.8f\n");
    CString part;
    text.Format(corner3, 9, static_cast<LPCTSTR>(DXF_KW_EXTMIN), 10, m_Extents.MinX(), 20, m_Extents.MinY(),
                30, 0.0);
    part.Format(corner3, 9, static_cast<LPCTSTR>(DXF_KW_EXTMAX), 10, m_Extents.MaxX(), 20, m_Extents.MaxY(),
                30, 0.0);
    text += part;
    part.Format(corner2, 9, static_cast<LPCTSTR>(DXF_KW_LIMMIN), 10, m_Limits.MinX(), 20, m_Limits.MinY());
    text += part;
    part.Format(corner2, 9, static_cast<LPCTSTR>(DXF_KW_LIMMAX), 10, m_Limits.MaxX(), 20, m_Limits.MaxY());
    text += part;
    file.WriteString(text);
    text.Format(_T("%d\n%s\n"), 0, static_cast<LPCTSTR>(DXF_KW_ENDSEC));
    file.WriteString(text);
    return TRUE;
}
