// The pixels of an icon drawn over a background colour: 32 x 32 colours row by row, the
// background where the icon's mask lets it through.
#pragma once

#include "ui/Gdi.h"

#include <vector>

inline std::vector<COLORREF> IconPixels(HICON icon, COLORREF background)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(32, 32, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 32, 32, background);
    dc.DrawIcon(0, 0, icon);
    std::vector<COLORREF> out;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            out.push_back(dc.GetPixel(x, y));
    dc.SelectObject(old);
    return out;
}
