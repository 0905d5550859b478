// Popup menus on the screen: TrackPopupMenu shows the menu as a window at its place, tracks the
// stylus in a modal loop and gives back the tapped item. A tap on an item that opens a submenu
// shows the submenu beside it; a tap outside every menu closes them all without a command.
#include "ui/MenuWindow.h"

#include "ui/Gdi.h"
#include "ui/TestDriver.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace
{

constexpr int kItemHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kTextLeft = 16;  // room for the check mark
constexpr int kTextRight = 16; // room for the submenu arrow
constexpr wchar_t kClassName[] = L"OrvaMenuPopup";

std::atomic<HWND> g_tracked{nullptr}; // the innermost menu window open now

struct Item
{
    std::wstring text;  // without the '&' markers
    std::wstring accel; // after a tab: drawn right-aligned
    UINT id = 0;
    UINT state = 0;
    HMENU popup = nullptr;
    bool separator = false;
    RECT rc{};
};

std::vector<Item> ReadItems(HMENU menu)
{
    std::vector<Item> items;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
    {
        Item it;
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        it.popup = GetSubMenu(menu, i);
        // A submenu's state carries its item count in the high byte: a count of 8 or more would
        // read as the separator flag.
        it.separator = !it.popup && (state & MF_SEPARATOR) != 0;
        it.state = state & 0xFF;
        it.id = it.popup ? 0 : GetMenuItemID(menu, i);
        wchar_t buffer[256] = L"";
        GetMenuString(menu, static_cast<UINT>(i), buffer, 256, MF_BYPOSITION);
        std::wstring raw = buffer;
        const size_t tab = raw.find(L'\t');
        if (tab != std::wstring::npos)
        {
            it.accel = raw.substr(tab + 1);
            raw.resize(tab);
        }
        for (size_t k = 0; k < raw.size(); ++k)
        {
            if (raw[k] == L'&' && k + 1 < raw.size())
                ++k;
            it.text += raw[k];
        }
        items.push_back(std::move(it));
    }
    return items;
}

bool Selectable(const Item& it)
{
    return !it.separator && !(it.state & (MF_GRAYED | MF_DISABLED));
}

HFONT MenuFont()
{
    return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

class CMenuPopupWnd : public CWnd
{
public:
    CMenuPopupWnd(HMENU menu, HWND owner, bool notify) : m_menu(menu), m_owner(owner), m_notify(notify) {}

    // A menu left without a choice (a close request) chose nothing.
    int GetCancelResult() const override { return 0; }

    // Shows the menu with its corner at (x, y) as the flags place it; runs until an item is
    // chosen (its command) or the menu is dismissed (0). A submenu gives the left edge of its
    // parent menu too (otherLeft): where it does not fit to the right, it opens to the left of
    // the parent instead of covering it.
    UINT Track(UINT flags, int x, int y, int otherLeft = -1)
    {
        m_items = ReadItems(m_menu);
        SIZE size = Measure();
        if (flags & TPM_RIGHTALIGN)
            x -= size.cx;
        else if (flags & TPM_CENTERALIGN)
            x -= size.cx / 2;
        if (flags & TPM_BOTTOMALIGN)
            y -= size.cy;
        else if (flags & TPM_VCENTERALIGN)
            y -= size.cy / 2;
        // The whole menu stays on the screen.
        const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
        if (otherLeft >= 0 && x + size.cx > sw && (otherLeft - size.cx >= 0 || otherLeft > sw - x))
            x = otherLeft - size.cx;
        x = std::max(0, std::min(x, sw - size.cx));
        y = std::max(0, std::min(y, sh - size.cy));
        std::wstring caption;
        for (const Item& it : m_items)
            if (!it.separator)
                caption += it.text + L"\n";
        if (!CreateEx(WS_EX_TOPMOST, kClassName, caption.c_str(), WS_POPUP, x, y, size.cx, size.cy, m_owner,
                      nullptr))
            return 0;
        ::ShowWindow(m_hWnd, SW_SHOWNA);
        ::UpdateWindow(m_hWnd);
        HWND previousCapture = ::GetCapture();
        ::SetCapture(m_hWnd);
        const HWND outer = g_tracked.exchange(m_hWnd);
        RunModalLoop(0);
        // The stylus-up of a tap passed on to a parent menu may already wait for this window:
        // the parent finishes that tap instead.
        MSG up;
        if (m_forwardTap && !m_forwardUp && ::PeekMessage(&up, m_hWnd, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE))
            m_forwardUp = true;
        g_tracked = outer;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (previousCapture && ::IsWindow(previousCapture))
            ::SetCapture(previousCapture);
        DestroyWindow();
        return m_result;
    }

    // The item with this text (client coordinates); FALSE when there is none.
    BOOL ItemRect(LPCTSTR text, RECT* rc) const
    {
        for (const Item& it : m_items)
            if (!it.separator && text && it.text == text)
            {
                *rc = it.rc;
                return TRUE;
            }
        return FALSE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        {
            RECT client;
            GetClientRect(&client);
            if (!PtInRect(&client, pt))
            {
                // A tap on a menu this one opened from closes this one and goes on to that menu,
                // which takes the rest of the tap (an item of the parent is chosen as usual); a
                // tap outside every menu dismisses them all.
                POINT screen = pt;
                ClientToScreen(&screen);
                if (m_parent && m_parent->Contains(screen))
                {
                    m_forwardTap = true;
                    m_tapAt = screen;
                    Close(0, false);
                }
                else
                    Close(0, true);
                return 0;
            }
            SetHot(HitItem(pt));
            return 0;
        }
        case WM_MOUSEMOVE:
            if (wParam & MK_LBUTTON)
                SetHot(HitItem(pt));
            return 0;
        case WM_LBUTTONUP:
        {
            // The stylus comes up before this menu's loop has ended on a tap it passed on: the
            // parent finishes that tap.
            if (m_forwardTap)
            {
                m_forwardUp = true;
                return 0;
            }
            const int i = HitItem(pt);
            if (i >= 0)
                Choose(i);
            return 0;
        }
        case WM_KEYDOWN:
            Key(static_cast<UINT>(wParam));
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the stylus (not our submenu): the menu goes away.
            if (!m_inSubmenu && reinterpret_cast<HWND>(lParam) != m_hWnd && ContinueModal())
                Close(0, false);
            return 0;
        default:
            return CWnd::WindowProc(message, wParam, lParam);
        }
    }

    bool m_dismissAll = false; // a tap outside: the menus above close too
    bool m_forwardTap = false; // a tap on a parent menu (m_tapAt, screen) closed this one
    bool m_forwardUp = false;  // and the stylus came up before this menu was gone
    POINT m_tapAt{0, 0};
    const CMenuPopupWnd* m_parent = nullptr;

    // Whether a screen point lies on this menu or one it opened from.
    bool Contains(POINT screen) const
    {
        RECT wr;
        if (::GetWindowRect(m_hWnd, &wr) && PtInRect(&wr, screen))
            return true;
        return m_parent && m_parent->Contains(screen);
    }

private:
    SIZE Measure()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, MenuFont());
        int width = 60, y = 1;
        for (Item& it : m_items)
        {
            const int h = it.separator ? kSeparatorHeight : kItemHeight;
            SIZE text{}, accel{};
            GetTextExtentPoint32(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text);
            if (!it.accel.empty())
                GetTextExtentPoint32(dc, it.accel.c_str(), static_cast<int>(it.accel.size()), &accel);
            width = std::max<int>(width, kTextLeft + text.cx + (accel.cx ? accel.cx + 12 : 0) + kTextRight);
            it.rc = RECT{1, y, 0, y + h};
            y += h;
        }
        for (Item& it : m_items)
            it.rc.right = 1 + width;
        SelectObject(dc, old);
        DeleteDC(dc);
        // A one-pixel black frame goes around the items.
        return SIZE{width + 2, y + 1};
    }

    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT client;
        GetClientRect(&client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
        FrameRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        HGDIOBJ oldFont = SelectObject(dc, MenuFont());
        SetBkMode(dc, TRANSPARENT);
        for (size_t i = 0; i < m_items.size(); ++i)
        {
            const Item& it = m_items[i];
            RECT rc = it.rc;
            if (it.separator)
            {
                RECT line{rc.left + 2, (rc.top + rc.bottom) / 2 - 1, rc.right - 2, (rc.top + rc.bottom) / 2};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 0, 1);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                continue;
            }
            const bool hot = static_cast<int>(i) == m_hot && Selectable(it);
            if (hot)
                FillRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
            const COLORREF ink = !Selectable(it) ? GetSysColor(COLOR_GRAYTEXT)
                                 : hot           ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                 : GetSysColor(COLOR_MENUTEXT);
            SetTextColor(dc, ink);
            RECT text{rc.left + kTextLeft - 1, rc.top, rc.right - kTextRight, rc.bottom};
            DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &text,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (!it.accel.empty())
                DrawText(dc, it.accel.c_str(), static_cast<int>(it.accel.size()), &text,
                         DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            HPEN pen = CreatePen(PS_SOLID, 1, ink);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int cy = (rc.top + rc.bottom) / 2;
            if (it.state & MF_CHECKED)
            {
                // A tick: down two pixels wide from (4, cy - 1) to (6, cy + 2), then up to (11, cy - 3).
                for (int w = 0; w < 2; ++w)
                {
                    MoveToEx(dc, 4, cy - 1 + w, nullptr);
                    LineTo(dc, 6, cy + 1 + w);
                    LineTo(dc, 12, cy - 5 + w);
                }
            }
            if (it.popup)
            {
                // A small triangle pointing right.
                const int ax = rc.right - 10;
                for (int k = 0; k < 4; ++k)
                {
                    MoveToEx(dc, ax + k, cy - 3 + k, nullptr);
                    LineTo(dc, ax + k, cy + 4 - k);
                }
            }
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        SelectObject(dc, oldFont);
        EndPaint(m_hWnd, &ps);
    }

    int HitItem(POINT pt) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (PtInRect(&m_items[i].rc, pt))
                return static_cast<int>(i);
        return -1;
    }

    void SetHot(int i)
    {
        if (i == m_hot)
            return;
        m_hot = i;
        Invalidate(FALSE);
        UpdateWindow();
    }

    void Choose(int i)
    {
        const Item& it = m_items[static_cast<size_t>(i)];
        if (!Selectable(it))
            return;
        SetHot(i);
        if (!it.popup)
        {
            m_result = it.id;
            Close(it.id, false);
            return;
        }
        // A submenu opens beside its item; its owner updates it first.
        if (m_notify && ::IsWindow(m_owner))
            ::SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.popup), MAKELPARAM(i, 0));
        RECT wr;
        GetWindowRect(&wr);
        CMenuPopupWnd sub(it.popup, m_owner, m_notify);
        sub.m_parent = this;
        m_inSubmenu = true;
        // Level with its item: the submenu's first item beside the opening one.
        const UINT cmd = sub.Track(TPM_LEFTALIGN, wr.right - 2, wr.top + it.rc.top - 1, wr.left + 2);
        m_inSubmenu = false;
        if (::GetCapture() != m_hWnd)
            ::SetCapture(m_hWnd);
        if (cmd)
        {
            m_result = cmd;
            Close(cmd, false);
        }
        else if (sub.m_dismissAll)
            Close(0, true);
        else if (sub.m_forwardTap)
        {
            // The stylus went down on this menu or one further out: this menu takes the tap
            // as if it had been open alone, or passes it on.
            RECT own;
            GetWindowRect(&own);
            if (PtInRect(&own, sub.m_tapAt))
            {
                POINT client = sub.m_tapAt;
                ScreenToClient(&client);
                const int hit = HitItem(client);
                SetHot(hit);
                if (sub.m_forwardUp && hit >= 0 && hit != i)
                    Choose(hit);
            }
            else
            {
                m_forwardTap = true;
                m_forwardUp = sub.m_forwardUp;
                m_tapAt = sub.m_tapAt;
                Close(0, false);
            }
        }
    }

    void Key(UINT vk)
    {
        const int n = static_cast<int>(m_items.size());
        if (vk == 0x1B) // VK_ESCAPE
            Close(0, false);
        else if ((vk == 0x26 || vk == 0x28) && n > 0) // VK_UP, VK_DOWN
        {
            const int step = vk == 0x28 ? 1 : -1;
            int i = m_hot;
            for (int k = 0; k < n; ++k)
            {
                i = ((i < 0 ? (step > 0 ? -1 : 0) : i) + step + n) % n;
                if (Selectable(m_items[static_cast<size_t>(i)]))
                {
                    SetHot(i);
                    break;
                }
            }
        }
        else if (vk == 0x0D && m_hot >= 0) // VK_RETURN
            Choose(m_hot);
    }

    void Close(UINT result, bool dismissAll)
    {
        m_result = result;
        m_dismissAll = dismissAll;
        EndModalLoop(static_cast<int>(result));
    }

    HMENU m_menu;
    HWND m_owner;
    bool m_notify;
    std::vector<Item> m_items;
    int m_hot = -1;
    UINT m_result = 0;
    bool m_inSubmenu = false;
};

void RegisterMenuClass()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.lpfnWndProc = ::DefWindowProc;
                       wc.lpszClassName = kClassName;
                       RegisterClass(&wc);
                   });
}

} // namespace

HWND AfxGetTrackedMenuWindow()
{
    return g_tracked.load();
}

UINT AfxTrackMenuOnScreen(HMENU menu, UINT flags, int x, int y, HWND owner, bool notify)
{
    RegisterMenuClass();
    CMenuPopupWnd wnd(menu, owner, notify);
    return wnd.Track(flags, x, y);
}

BOOL AfxGetMenuItemRect(CWnd* pMenuWnd, LPCTSTR text, RECT* rc)
{
    auto* wnd = dynamic_cast<CMenuPopupWnd*>(pMenuWnd);
    return wnd && rc ? wnd->ItemRect(text, rc) : FALSE;
}
