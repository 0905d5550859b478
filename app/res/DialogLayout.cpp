/*
 * Makes room for a command bar by moving controls down, in whole dialog units. MakeBelowCommandBar
 * builds a template and, unless it is a child page, always presses its items into the height that
 * remains. MoveBelowCommandBar takes a finished template, shifts it, and presses the items only
 * when they would pass the screen's bottom.
 */
#include "res/DialogLayout.h"

#include "ui/Wnd.h"

#include <algorithm>

DialogTemplate MakeBelowCommandBar(const wchar_t* caption, int cx, int cy, DWORD style,
                                   std::vector<DialogItemTemplate> items)
{
    DialogTemplate t;
    t.caption = caption;
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    if (!(style & WS_CHILD))
        for (DialogItemTemplate& item : items)
        {
            // The bottom edge is scaled, not the height, so edges that met still meet. With cy
            // 196, an item at 98 with height 12 ends up from 106 to 117.
            const int bottom = kCommandBarBand + (item.y + item.cy) * (cy - kCommandBarBand) / cy;
            item.y = kCommandBarBand + item.y * (cy - kCommandBarBand) / cy;
            item.cy = std::max(8, bottom - item.y);
        }
    t.items = std::move(items);
    return t;
}

DialogTemplate MoveBelowCommandBar(DialogTemplate t, int band)
{
    int bottom = 0;
    for (const DialogItemTemplate& item : t.items)
        bottom = std::max(bottom, item.y + item.cy);
    const int room = kScreenHeightUnits - band;
    for (DialogItemTemplate& item : t.items)
    {
        if (bottom > room)
        {
            const int end = (item.y + item.cy) * room / bottom;
            item.y = item.y * room / bottom;
            // An item lower than 8 units keeps its height; a taller one never shrinks below 8.
            item.cy = std::max(std::min(8, item.cy), end - item.y);
        }
        item.y += band;
    }
    t.cy = std::min(t.cy + band, kScreenHeightUnits);
    return t;
}
