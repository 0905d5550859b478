// The static control: text (left, centred, right), icon, bitmap, filled and framed rectangles,
// owner-drawn, and clicks reported with SS_NOTIFY.
#include "ui/ControlImpl.h"

namespace orva_ctl
{
namespace
{
// Text and style are not cached here: Paint reads both from the window each time, so a change
// shows at the next repaint.
struct StaticState
{
    HWND hwnd = nullptr;
    // The control keeps the handle but does not delete it. Paint casts it to HICON for SS_ICON and
    // to HBITMAP for SS_BITMAP, so it must match the style.
    HANDLE image = nullptr; // icon or bitmap, by style

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        // The types are values of one masked field, so they are compared with ==. SS_CENTERIMAGE,
        // SS_NOPREFIX and SS_NOTIFY are separate bits and are tested with &.
        DWORD type = Style() & SS_TYPEMASK;
        HWND parent = ::GetParent(hwnd);
        // The parent may set colours in dc while it handles this message, and the text drawing
        // below uses them. No parent or a zero answer selects the system colours.
        HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(::SendMessage(parent, WM_CTLCOLORSTATIC,
                                                                    reinterpret_cast<WPARAM>(dc),
                                                                    reinterpret_cast<LPARAM>(hwnd)))
                           : nullptr;
        // The text colour is set only together with the default brush, so a parent that returned a
        // brush keeps the colour it chose.
        if (!bg)
        {
            bg = ::GetSysColorBrush(COLOR_STATIC);
            ::SetTextColor(dc, ::GetSysColor(COLOR_STATICTEXT));
        }
        switch (type)
        {
        case SS_BLACKRECT:
            FillSys(dc, rc, COLOR_WINDOWFRAME);
            return;
        case SS_GRAYRECT:
            FillSys(dc, rc, COLOR_BTNSHADOW);
            return;
        case SS_WHITERECT:
            FillSys(dc, rc, COLOR_WINDOW);
            return;
        case SS_BLACKFRAME:
            FrameSys(dc, rc, COLOR_WINDOWFRAME);
            return;
        // The parent draws the whole item. dis is a local, which works because SendMessage returns
        // only after the parent has handled it.
        case SS_OWNERDRAW:
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = 0;
            dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = rc;
            ::SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        default:
            break;
        }
        ::FillRect(dc, &rc, bg);
        if (type == SS_ICON)
        {
            if (image)
            {
                ICONINFO ii{};
                // The size used when the icon has no colour bitmap or cannot be queried.
                int w = 16, h = 16;
                if (::GetIconInfo(static_cast<HICON>(image), &ii) && ii.hbmColor)
                {
                    BITMAP bm{};
                    if (::GetObject(ii.hbmColor, sizeof bm, &bm))
                        w = bm.bmWidth, h = bm.bmHeight;
                }
                // GetIconInfo creates both bitmaps for the caller, so without these deletes each
                // repaint of an icon would leak them.
                if (ii.hbmColor)
                    ::DeleteObject(ii.hbmColor);
                if (ii.hbmMask)
                    ::DeleteObject(ii.hbmMask);
                // The client area starts at 0, so rc.right is its width. A 16 pixel icon in a
                // width of 40 starts at 12; a 32 pixel icon in a width of 16 starts at -8 and is
                // cropped equally on both sides.
                int x = (Style() & SS_CENTERIMAGE) ? (rc.right - w) / 2 : 0;
                int y = (Style() & SS_CENTERIMAGE) ? (rc.bottom - h) / 2 : 0;
                ::DrawIconEx(dc, x, y, static_cast<HICON>(image), w, h, 0, nullptr, DI_NORMAL);
            }
            return;
        }
        if (type == SS_BITMAP)
        {
            if (image)
            {
                BITMAP bm{};
                if (::GetObject(static_cast<HBITMAP>(image), sizeof bm, &bm))
                {
                    // The bitmap is not the control's own, so it is selected out again before the
                    // memory DC is deleted.
                    HDC mem = ::CreateCompatibleDC(dc);
                    HGDIOBJ old = ::SelectObject(mem, static_cast<HBITMAP>(image));
                    int x = (Style() & SS_CENTERIMAGE) ? (rc.right - bm.bmWidth) / 2 : 0;
                    int y = (Style() & SS_CENTERIMAGE) ? (rc.bottom - bm.bmHeight) / 2 : 0;
                    ::BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    ::SelectObject(mem, old);
                    ::DeleteDC(mem);
                }
            }
            return;
        }
        std::wstring text = WindowText(hwnd);
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        // Comes after the parent's colours, so a disabled control is grey whatever the parent
        // chose.
        if (!::IsWindowEnabled(hwnd))
            ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
        UINT fmt = DT_WORDBREAK | DT_EXPANDTABS;
        // SS_LEFTNOWORDWRAP replaces the flags instead of adding to them, to get rid of
        // DT_WORDBREAK. A type not named here is drawn left aligned with word wrap.
        if (type == SS_CENTER)
            fmt |= DT_CENTER;
        else if (type == SS_RIGHT)
            fmt |= DT_RIGHT;
        else if (type == SS_LEFTNOWORDWRAP)
            fmt = DT_SINGLELINE | DT_EXPANDTABS;
        if (Style() & SS_NOPREFIX)
            fmt |= DT_NOPREFIX;
        // DT_VCENTER works only with DT_SINGLELINE, so centred text gives up word wrap.
        if (Style() & SS_CENTERIMAGE)
            fmt = (fmt & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
        ::DrawText(dc, text.c_str(), -1, &rc, fmt);
        ::SelectObject(dc, oldFont);
    }

    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case STM_SETICON:
        case STM_SETIMAGE:
        {
            HANDLE old = image;
            // STM_SETICON carries the handle in wParam, STM_SETIMAGE in lParam. The previous
            // handle is returned, so the caller can free it.
            image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wParam : static_cast<WPARAM>(lParam));
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
        case STM_GETIMAGE:
            return reinterpret_cast<LRESULT>(image);
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_LBUTTONDOWN:
            if (Style() & SS_NOTIFY)
                NotifyCommand(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (Style() & SS_NOTIFY)
                NotifyCommand(hwnd, STN_DBLCLK);
            return 0;
        // The text colour depends on the enabled state, so the control is repainted even without
        // SS_NOTIFY.
        case WM_ENABLE:
            ::InvalidateRect(hwnd, nullptr, TRUE);
            if (Style() & SS_NOTIFY)
                NotifyCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
            return 0;
        case WM_SETTEXT:
        {
            // The default procedure stores the text first; the repaint then reads the new text
            // back from the window.
            LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
            ::InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        // Reported as done because Paint fills the background of text and images itself; erasing
        // first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            return PaintClient(hwnd, [this](HDC dc) { Paint(dc); });
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

void RegisterStaticClass()
{
    RegisterControlClass(WC_STATIC, &StateProc<StaticState>);
}
} // namespace orva_ctl
