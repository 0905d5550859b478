// A colour ramp: start, middle and end colour and the ten colours interpolated from them.
#pragma once

#include "core/WinTypes.h"

class CDC;

// Writes n colours running from start through middle to end into out. n = 1 gives the start
// colour (the interpolation rule would divide 0 by 0); n <= 0 writes nothing.
void InterpolateColorRamp(COLORREF* out, int n, COLORREF start, COLORREF middle, COLORREF end);

class CColorRamp
{
public:
    // Black, grey 0x808080 and white, fixed: the ten colours are not computed and stay black.
    CColorRamp() = default;
    CColorRamp(const CColorRamp& other) { Copy(other); }
    CColorRamp& operator=(const CColorRamp& other)
    {
        Copy(other);
        return *this;
    }

    // Stores the three colours, clears fixed and computes the ten colours.
    void Set(COLORREF start, COLORREF middle, COLORREF end);
    // Takes the three colours and the fixed flag; computes the ten colours unless fixed.
    void Copy(const CColorRamp& other);
    // Fills the ten colours from the three unless fixed.
    void Update();
    // Ten solid bars of equal width, in colour order from the left, inside rc deflated by 2
    // pixels left and right and 1 pixel top and bottom.
    void Draw(CDC* pDC, const RECT& rc) const;

    COLORREF m_crStart = 0x000000;
    COLORREF m_crMiddle = 0x808080;
    COLORREF m_crEnd = 0xFFFFFF;
    bool m_bFixed = true;
    COLORREF m_crColors[10] = {};
};
