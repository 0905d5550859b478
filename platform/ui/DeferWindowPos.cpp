// Deferred window positioning: a batch of window moves applied at once.
#include "ui/Wnd.h"

#include <vector>

// An HDWP points to this heap object. BeginDeferWindowPos creates it; EndDeferWindowPos, or a
// failing DeferWindowPos, frees it.
struct HDWP__
{
    struct Move
    {
        HWND hwnd;
        HWND insertAfter;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int numWindows)
{
    auto* info = new HDWP__;
    if (numWindows > 0)
        info->moves.reserve(static_cast<size_t>(numWindows));
    return info;
}

HDWP DeferWindowPos(HDWP info, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!info)
        return nullptr;
    // The whole batch is given up and freed, so the caller must continue with the returned handle,
    // not its old one.
    if (!::IsWindow(hwnd))
    {
        delete info;
        return nullptr;
    }
    info->moves.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info)
{
    if (!info)
        return FALSE;
    BOOL ok = TRUE;
    // Windows destroyed meanwhile are skipped, and a failed move does not stop the rest.
    for (const HDWP__::Move& m : info->moves)
        if (::IsWindow(m.hwnd) && !::SetWindowPos(m.hwnd, m.insertAfter, m.x, m.y, m.cx, m.cy, m.flags))
            ok = FALSE;
    delete info;
    return ok;
}
