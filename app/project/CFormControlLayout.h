// Where one attribute's rows sit on the attribute entry form. Attribute value records keep two of
// these in memory and copy them with the record; they are never stored in the project file.
#pragma once

#include "core/WinTypes.h"

struct CFormControlLayout
{
    BOOL m_bPlaced = FALSE;
    RECT m_rcLabel = {0, 0, 0, 0};
    RECT m_rcControl = {0, 0, 0, 0};
    DWORD m_nWord1 = 0;
    DWORD m_nWord2 = 0;
};
