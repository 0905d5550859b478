/*
 * Computes a colour ramp through three given colours and paints it as a row of bars. Set and Copy
 * store the colours and the fixed flag, then call Update, which refills the ten entries that Draw
 * reads.
 */
#include "basemapui/CColorRamp.h"

#include "ui/Gdi.h"

namespace
{
// A COLORREF keeps red in the low byte, then green and blue, so shifts of 0, 8 and 16 select them
// in that order.
unsigned Channel(COLORREF c, int shift)
{
    return (c >> shift) & 0xFF;
}
} // namespace

void InterpolateColorRamp(COLORREF* out, int n, COLORREF start, COLORREF middle, COLORREF end)
{
    if (!out || n <= 0)
        return;
    if (n == 1)
    {
        out[0] = start;
        return;
    }
    if (n == 2)
    {
        out[0] = start;
        out[1] = end;
        return;
    }
    if (n == 3)
    {
        out[0] = start;
        out[1] = middle;
        out[2] = end;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        COLORREF colour = 0;
        for (int shift = 0; shift <= 16; shift += 8)
        {
            double value;
            // Each half blends two colours with weights that add up to 1. With ten colours, start
            // 0 and middle 128, entry 3 has t = 1/3 and the value 85.33, cut to 85. An even n
            // never hits t = 0.5, so the exact middle colour is then not among the steps.
            if (t <= 0.5)
                value = 2.0 * ((0.5 - t) * Channel(start, shift) + t * Channel(middle, shift));
            else
            {
                const double u = t - 0.5;
                value = 2.0 * ((0.5 - u) * Channel(middle, shift) + u * Channel(end, shift));
            }
            colour |= (static_cast<unsigned>(value) & 0xFF) << shift;
        }
        out[i] = colour;
    }
}

void CColorRamp::Set(COLORREF start, COLORREF middle, COLORREF end)
{
    m_crStart = start;
    m_crMiddle = middle;
    m_crEnd = end;
    // Must be cleared before Update, which does nothing for a fixed ramp.
    m_bFixed = false;
    Update();
}

void CColorRamp::Copy(const CColorRamp& other)
{
    if (&other == this)
        return;
    m_crStart = other.m_crStart;
    m_crMiddle = other.m_crMiddle;
    m_crEnd = other.m_crEnd;
    m_bFixed = other.m_bFixed;
    Update();
}

void CColorRamp::Update()
{
    if (!m_bFixed)
        InterpolateColorRamp(m_crColors, 10, m_crStart, m_crMiddle, m_crEnd);
}

void CColorRamp::Draw(CDC* pDC, const RECT& rc) const
{
    if (!pDC)
        return;
    const int left = rc.left + 2, top = rc.top + 1, bottom = rc.bottom - 1;
    // Whole-pixel division: a width of 105 leaves 101 inside, giving bars of 10 and one unpainted
    // pixel at the right. Below 14 pixels the bar width is 0 and nothing is drawn.
    const int width = (rc.right - 2 - left) / 10;
    if (width <= 0 || bottom <= top)
        return;
    for (int i = 0; i < 10; ++i)
        pDC->FillSolidRect(left + i * width, top, width, bottom - top, m_crColors[i]);
}
