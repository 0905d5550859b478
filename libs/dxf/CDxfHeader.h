// The header variables of a drawing that the library knows: extents, limits, version and a few
// settings.
#pragma once

#include "core/CString.h"
#include "dxf/Tools.h"
#include "geometry/CBoundingBox.h"

class CTextFile;

class CDxfHeader
{
public:
    CDxfHeader();
    CDxfHeader(const CDxfHeader& other) { SetP(other); }
    CDxfHeader& operator=(const CDxfHeader& other)
    {
        SetP(other);
        return *this;
    }
    void SetP(const CDxfHeader& other);

    BOOL SetExtents(double minX, double maxX, double minY, double maxY);
    BOOL SetExtents(CBoundingBox box);
    BOOL SetLimits(double minX, double maxX, double minY, double maxY);
    BOOL SetLimits(CBoundingBox box);

    // Finds the HEADER section and reads the known variables, by position after their names;
    // rewinds the file at the end. True when there is no HEADER section (defaults stay); false
    // when the file ends inside the section.
    BOOL Read(CTextFile& file);
    // Writes the HEADER section with version, extents and limits.
    BOOL Write(CTextFile& file);
    void Print() {}

    CBoundingBox m_Extents;    // $EXTMIN, $EXTMAX
    // Whether m_Extents holds the drawing's extents: set, or read from both $EXTMIN and $EXTMAX
    // spanning a box (a drawing program writes an inverted pair for an empty drawing). Otherwise
    // it is only the default box at the origin.
    bool m_bHasExtents = false;
    CBoundingBox m_Limits;     // $LIMMIN, $LIMMAX
    CString m_strVersion;      // $ACADVER
    int m_nAttribMode = 1;     // $ATTMODE
    int m_nCurrentColor = 256; // $CECOLOR
    bool m_bHandlesOn = false; // $HANDLING
    int m_nAngleDirection = 1; // $ANGDIR
    double m_dAngleBase = 0;   // $ANGBASE
    int m_nAngleUnits = 0;     // $AUNITS
    Tools m_Tools;
};
