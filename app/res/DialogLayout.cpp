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
            const int bottom = kCommandBarBand + (item.y + item.cy) * (cy - kCommandBarBand) / cy;
            item.y = kCommandBarBand + item.y * (cy - kCommandBarBand) / cy;
            item.cy = std::max(8, bottom - item.y);
        }
    t.items = std::move(items);
    return t;
}
