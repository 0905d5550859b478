// The button control: push, default push, check boxes (two and three states, manual and
// automatic), radio buttons with their groups, group boxes and owner-drawn buttons.
#include "ui/ControlImpl.h"

#include <algorithm>

namespace orva_ctl
{
namespace
{
// The state of one button window together with its message handling. Stylus and key messages
// change pushed and tracking and end in Click, which updates check and then tells the parent;
// painting only reads the state. The style is fetched from the window at each use, so a changed
// style counts from the next message.
struct ButtonState
{
    HWND hwnd = nullptr;
    int check = BST_UNCHECKED;
    // The pressed look, shared by the stylus, the space key and BM_SETSTATE.
    bool pushed = false;
    bool focus = false;
    // True from a stylus press on this button until its release or the loss of capture. It stays
    // true while the stylus slides off the button, when pushed goes false.
    bool tracking = false;
    // The handles belong to whoever set them: nothing here deletes them, and BM_SETIMAGE hands the
    // previous one back.
    HANDLE image[2] = {nullptr, nullptr}; // bitmap, icon

    DWORD Style() const { return static_cast<DWORD>(::GetWindowLong(hwnd, GWL_STYLE)); }
    DWORD Type() const { return Style() & BS_TYPEMASK; }
    bool IsCheckType() const
    {
        DWORD t = Type();
        return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
               t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
    }
    bool IsRadio() const { return Type() == BS_RADIOBUTTON || Type() == BS_AUTORADIOBUTTON; }

    // Only marks the window for painting; the drawing follows with a later WM_PAINT.
    void Redraw() { ::InvalidateRect(hwnd, nullptr, TRUE); }

    void SetPushed(bool on)
    {
        // Stylus moves and repeated key messages call this often, so an unchanged state must not
        // cause a repaint.
        if (pushed != on)
        {
            pushed = on;
            Redraw();
        }
    }

    // Unchecks the other automatic radio buttons of this button's group.
    void UncheckGroup()
    {
        // Step back to the button that opens the group, the nearest one at or before this with
        // WS_GROUP, or the first sibling when none has it. With A (WS_GROUP), B and C, a click on
        // C walks back to A and then unchecks A and B.
        HWND first = hwnd;
        while (!(::GetWindowLong(first, GWL_STYLE) & WS_GROUP))
        {
            HWND prev = ::GetWindow(first, GW_HWNDPREV);
            if (!prev)
                break;
            first = prev;
        }
        for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT))
        {
            // The next WS_GROUP starts another group. The first window is exempt because it
            // normally carries that style itself.
            if (w != first && (::GetWindowLong(w, GWL_STYLE) & WS_GROUP))
                break;
            if (w == hwnd)
                continue;
            // The type bits mean something else in other window classes, so the class is checked
            // before they are read.
            wchar_t cls[16] = {};
            ::GetClassName(w, cls, 16);
            if (CompareNoCase(cls, WC_BUTTON) != 0)
                continue;
            if ((::GetWindowLong(w, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                ::SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }

    // Passes a stylus message to the sibling under the point, in that sibling's coordinates.
    void ForwardToSibling(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        HWND parent = ::GetParent(hwnd);
        if (!parent)
            return;
        // The point is compared in the parent's coordinates, the one system all the siblings
        // share.
        POINT p = CPoint(lParam);
        ::MapWindowPoints(hwnd, parent, &p, 1);
        // Siblings are tried from the top of the Z order down, and only the first one under the
        // point gets the message.
        for (HWND w = ::GetWindow(parent, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
        {
            // This window's own rectangle contains the point as well, so it has to be passed over.
            if (w == hwnd || !::IsWindowVisible(w))
                continue;
            RECT r;
            ::GetWindowRect(w, &r);
            POINT tl{r.left, r.top}, br{r.right, r.bottom};
            ::ScreenToClient(parent, &tl);
            ::ScreenToClient(parent, &br);
            RECT rc{tl.x, tl.y, br.x, br.y};
            if (!::PtInRect(&rc, p))
                continue;
            POINT q = p;
            ::MapWindowPoints(parent, w, &q, 1);
            ::SendMessage(w, msg, wParam, MAKELPARAM(static_cast<WORD>(q.x), static_cast<WORD>(q.y)));
            return;
        }
    }

    // The check state changes before the parent is notified, so a BN_CLICKED handler that asks for
    // it gets the new value. The types without AUTO only notify and leave the state to the parent.
    // A group box does neither.
    void Click()
    {
        switch (Type())
        {
        case BS_AUTOCHECKBOX:
            Proc(BM_SETCHECK, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
            break;
        case BS_AUTO3STATE:
            // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
            Proc(BM_SETCHECK, (check + 1) % 3, 0);
            break;
        case BS_AUTORADIOBUTTON:
            Proc(BM_SETCHECK, BST_CHECKED, 0);
            UncheckGroup();
            break;
        case BS_GROUPBOX:
            return;
        default:
            break;
        }
        NotifyCommand(hwnd, BN_CLICKED);
    }

    // Draws a button's text in `area` with the horizontal alignment `align` and returns the
    // rectangle the text takes. Without BS_MULTILINE the text is one line (cut at the area's
    // edge); with it the text wraps at word breaks within the area's width. The text block is
    // centred vertically unless BS_TOP or BS_BOTTOM alone asks for the top or bottom edge.
    RECT DrawLabel(HDC dc, const std::wstring& text, const RECT& area, UINT align)
    {
        const DWORD style = Style();
        // BS_VCENTER is BS_TOP and BS_BOTTOM together, so both bits or neither match no single
        // edge below and give centred text.
        const DWORD vertical = style & BS_VCENTER;
        RECT measured = area;
        const bool multiline = (style & BS_MULTILINE) != 0;
        const UINT format = align | (multiline ? DT_WORDBREAK : DT_SINGLELINE);
        ::DrawText(dc, text.c_str(), -1, &measured, format | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        const int width = std::min<int>(measured.right - measured.left, area.right - area.left);
        // Text 16 high in an area 40 high starts 12 below the area's top. When the text is taller
        // than the area the offset is negative.
        int top = area.top + (area.bottom - area.top - height) / 2;
        if (vertical == BS_TOP)
            top = area.top;
        else if (vertical == BS_BOTTOM)
            top = area.bottom - height;
        RECT tr = area;
        if (multiline)
        {
            // Wrapped text taller than the area starts at its top, so that its first line shows.
            tr.top = std::max<int>(area.top, top);
            // Text 50 high in an area 40 high is drawn from the top edge and cut off at the bottom
            // one.
            tr.bottom = std::min<int>(area.bottom, tr.top + height);
            ::DrawText(dc, text.c_str(), -1, &tr, format);
        }
        else
        {
            ::DrawText(dc, text.c_str(), -1, &tr,
                       format | (vertical == BS_TOP      ? DT_TOP
                                 : vertical == BS_BOTTOM ? DT_BOTTOM
                                                         : DT_VCENTER));
            // The line was drawn against the full area; the rectangle is now narrowed to the
            // text's own height, as the caller frames it for the focus.
            tr.top = top;
            tr.bottom = top + height;
        }
        // Left-aligned text keeps this value; the width was capped above, so the result stays
        // within the area.
        int left = area.left;
        if (align == DT_CENTER)
            left = area.left + (area.right - area.left - width) / 2;
        else if (align == DT_RIGHT)
            left = area.right - width;
        return RECT{left, tr.top, left + width, tr.bottom};
    }

    // The image to draw: the one the style asks for (BS_ICON, BS_BITMAP), else the icon or the
    // bitmap that is set; null and false when none.
    HANDLE Image(bool& icon) const
    {
        const DWORD style = Style();
        // The style decides alone: with BS_BITMAP and only an icon set, the result is null and the
        // caller draws the text.
        if (style & BS_BITMAP)
            return icon = false, image[0];
        if (style & BS_ICON)
            return icon = true, image[1];
        icon = image[1] != nullptr;
        return icon ? image[1] : image[0];
    }

    // Draws the button's image centred in area; false when it has none. A disabled button's image
    // is drawn over with the face colour in a checker pattern, so that it looks greyed.
    bool DrawImage(HDC dc, const RECT& area, bool enabled)
    {
        // A false result makes the caller draw the text instead, also when the handle can't be
        // read as an icon or bitmap.
        bool icon = false;
        HANDLE handle = Image(icon);
        if (!handle)
            return false;
        int w = 0, h = 0;
        if (icon)
        {
            // GetIconInfo makes new bitmaps for the caller, which must be deleted here or every
            // repaint would leak them.
            ICONINFO info{};
            if (!::GetIconInfo(static_cast<HICON>(handle), &info))
                return false;
            BITMAP bm{};
            ::GetObject(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
            w = bm.bmWidth;
            // A black and white icon has no colour bitmap; its mask holds two images one above the
            // other, so the icon is half as high.
            h = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
            if (info.hbmColor)
                ::DeleteObject(info.hbmColor);
            if (info.hbmMask)
                ::DeleteObject(info.hbmMask);
        }
        else
        {
            BITMAP bm{};
            if (!::GetObject(static_cast<HBITMAP>(handle), sizeof(bm), &bm))
                return false;
            w = bm.bmWidth;
            h = bm.bmHeight;
        }
        // An image larger than the area gets a negative offset and overhangs equally on both
        // sides.
        const int x = area.left + (area.right - area.left - w) / 2;
        const int y = area.top + (area.bottom - area.top - h) / 2;
        if (icon)
            ::DrawIconEx(dc, x, y, static_cast<HICON>(handle), w, h, 0, nullptr, DI_NORMAL);
        else
        {
            HDC source = ::CreateCompatibleDC(dc);
            // The previous bitmap goes back in before the DC is deleted, so that the button's
            // bitmap is free to be used elsewhere.
            HGDIOBJ old = ::SelectObject(source, static_cast<HBITMAP>(handle));
            ::BitBlt(dc, x, y, w, h, source, 0, 0, SRCCOPY);
            ::SelectObject(source, old);
            ::DeleteDC(source);
        }
        if (!enabled)
        {
            const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
            // Odd rows start one pixel further right. With x = 0 and a width of 4, even rows cover
            // columns 0 and 2 and odd rows 1 and 3.
            for (int py = y; py < y + h; ++py)
                for (int px = x + (py & 1); px < x + w; px += 2)
                    ::SetPixel(dc, px, py, face);
        }
        return true;
    }

    void Paint(HDC dc)
    {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        DWORD type = Type();
        bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
        // The parent draws the whole button while SendMessage waits, so the structure can live on
        // the stack. The check state is not passed on.
        if (type == BS_OWNERDRAW)
        {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_BUTTON;
            dis.CtlID = static_cast<UINT>(::GetDlgCtrlID(hwnd));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                (pushed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (focus ? ODS_FOCUS : 0);
            dis.hwndItem = hwnd;
            dis.hDC = dc;
            dis.rcItem = rc;
            ::SendMessage(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        // The old font is selected again at the end, and the branches below must not return before
        // that.
        HGDIOBJ oldFont = ::SelectObject(dc, ControlFont(hwnd));
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        std::wstring text = WindowText(hwnd);
        // Check boxes and radio buttons with BS_PUSHLIKE take this branch too and look like push
        // buttons.
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (Style() & BS_PUSHLIKE))
        {
            FillSys(dc, rc, COLOR_BTNFACE);
            RECT edge = rc;
            if (type == BS_DEFPUSHBUTTON)
            {
                // The default button's frame uses up the outermost pixel, so the edge moves in by
                // one.
                FrameSys(dc, rc, COLOR_WINDOWFRAME);
                ::InflateRect(&edge, -1, -1);
            }
            // A checked push-like button gets the same edge as one being held, but its label
            // shifts only while it is pushed.
            RaisedEdge(dc, edge, pushed || check == BST_CHECKED);
            RECT tr = rc;
            if (pushed)
                ::OffsetRect(&tr, 1, 1);
            // An image set with BM_SETIMAGE is drawn in place of the text.
            if (!DrawImage(dc, tr, enabled))
                DrawLabel(dc, text, tr, DT_CENTER);
            if (focus)
            {
                // Taken from rc and not from the shifted tr, so the focus frame stays put during a
                // press.
                RECT fr = rc;
                ::InflateRect(&fr, -4, -4);
                ::DrawFocusRect(dc, &fr);
            }
        }
        else if (type == BS_GROUPBOX)
        {
            SIZE ext{0, 0};
            ::GetTextExtentPoint32(dc, L"M", 1, &ext);
            // The frame's top line runs through the middle of the title: with a font 16 high it
            // lies 8 below the window's top.
            RECT frame{rc.left, rc.top + ext.cy / 2, rc.right, rc.bottom};
            FrameSys(dc, frame, COLOR_BTNSHADOW);
            if (!text.empty())
            {
                SIZE t{0, 0};
                ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &t);
                // The patch clears the frame line behind the title, which is drawn with a
                // transparent background, and leaves 2 pixels free on either side.
                RECT tr{rc.left + 6, rc.top, rc.left + 10 + t.cx, rc.top + ext.cy};
                FillSys(dc, tr, COLOR_BTNFACE);
                ::TextOut(dc, rc.left + 8, rc.top, text.c_str(), static_cast<int>(text.size()));
            }
        }
        else
        {
            // Check box or radio button: a 13-pixel box and the text to its right.
            int box = 13;
            // In a window 20 high the box starts 3 pixels down.
            int top = rc.top + (rc.bottom - rc.top - box) / 2;
            RECT br{rc.left, top, rc.left + box, top + box};
            // A disabled box, its outline and its mark are greyed like the text.
            const int ink = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
            if (IsRadio())
            {
                // The pen is created for this drawing and must be deselected before it is deleted.
                // The system brushes are shared and are not deleted.
                HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(ink));
                HGDIOBJ oldPen = ::SelectObject(dc, pen);
                HGDIOBJ oldBrush =
                    ::SelectObject(dc, ::GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
                ::Ellipse(dc, br.left, br.top, br.right, br.bottom);
                // The mark is a dot 5 pixels across, the 13 of the box less 4 on each side.
                if (check == BST_CHECKED)
                {
                    ::SelectObject(dc, ::GetSysColorBrush(ink));
                    ::Ellipse(dc, br.left + 4, br.top + 4, br.right - 4, br.bottom - 4);
                }
                ::SelectObject(dc, oldBrush);
                ::SelectObject(dc, oldPen);
                ::DeleteObject(pen);
            }
            else
            {
                // The indeterminate state shows as a tick on the face colour, the checked state as
                // a tick on the window colour.
                FillSys(dc, br, check == BST_INDETERMINATE || !enabled ? COLOR_BTNFACE : COLOR_WINDOW);
                FrameSys(dc, br, enabled ? COLOR_WINDOWFRAME : COLOR_GRAYTEXT);
                if (check != BST_UNCHECKED)
                {
                    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(ink));
                    HGDIOBJ oldPen = ::SelectObject(dc, pen);
                    // Three thin strokes, each a pixel lower, make a thick tick. LineTo leaves out
                    // its end point, so the tick takes columns and rows 3 to 9 and keeps a margin
                    // of 3 pixels all round.
                    for (int d = 0; d < 3; ++d)
                    {
                        ::MoveToEx(dc, br.left + 3, br.top + 5 + d, nullptr);
                        ::LineTo(dc, br.left + 5, br.top + 7 + d);
                        ::LineTo(dc, br.left + 10, br.top + 2 + d);
                    }
                    ::SelectObject(dc, oldPen);
                    ::DeleteObject(pen);
                }
            }
            RECT tr{rc.left + box + 4, rc.top, rc.right, rc.bottom};
            RECT drawn = DrawLabel(dc, text, tr, DT_LEFT);
            // The focus frame goes round the text alone, one pixel outside it, so a button without
            // text shows none.
            if (focus && !text.empty())
            {
                RECT fr{drawn.left - 1, drawn.top - 1, drawn.right + 1, drawn.bottom + 1};
                ::DrawFocusRect(dc, &fr);
            }
        }
        ::SelectObject(dc, oldFont);
    }

    // Two switches in turn: the first answers the button messages and sorts out stylus input, and
    // what leaves it by break goes on to the second. Click calls back in here with BM_SETCHECK, so
    // clicks and outside callers follow the same rules.
    LRESULT Proc(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg)
        {
        case BM_GETCHECK:
            return check;
        case BM_SETCHECK:
            // Plain push buttons, group boxes and owner-drawn buttons ignore the message unless
            // they have BS_PUSHLIKE.
            if (IsCheckType() || (Style() & BS_PUSHLIKE))
            {
                int v = static_cast<int>(wParam);
                if (v != BST_CHECKED && v != BST_INDETERMINATE)
                    v = BST_UNCHECKED;
                // Only three-state types can hold the third state: BST_INDETERMINATE sent to a
                // BS_AUTOCHECKBOX is stored as BST_CHECKED.
                if (v == BST_INDETERMINATE && Type() != BS_3STATE && Type() != BS_AUTO3STATE)
                    v = BST_CHECKED;
                if (v != check)
                {
                    check = v;
                    Redraw();
                }
            }
            return 0;
        case BM_GETSTATE:
            // The check value fills the low two bits and the flags lie above it: checked, pushed
            // and focused gives 1 + 4 + 8 = 13.
            return check | (pushed ? BST_PUSHED : 0) | (focus ? BST_FOCUS : 0);
        case BM_SETSTATE:
            // Changes the look only; no click follows from it.
            SetPushed(wParam != 0);
            return 0;
        case BM_SETSTYLE:
        {
            // Just the type bits are replaced, so WS_GROUP, BS_MULTILINE and the other styles
            // survive.
            DWORD style =
                (Style() & ~static_cast<DWORD>(BS_TYPEMASK)) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
            ::SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
            if (lParam)
                Redraw();
            return 0;
        }
        case BM_CLICK:
            if (::IsWindowEnabled(hwnd))
                Click();
            return 0;
        case BM_SETIMAGE:
        {
            // Whatever is not IMAGE_ICON goes to the bitmap slot. Setting one slot leaves the
            // other as it was.
            int i = wParam == IMAGE_ICON ? 1 : 0;
            HANDLE old = image[i];
            image[i] = reinterpret_cast<HANDLE>(lParam);
            Redraw();
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return reinterpret_cast<LRESULT>(image[wParam == IMAGE_ICON ? 1 : 0]);
        // Tells the dialog's keyboard handling what kind of control this is. An owner-drawn button
        // counts as an ordinary push button.
        case WM_GETDLGCODE:
            switch (Type())
            {
            case BS_DEFPUSHBUTTON:
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            case BS_PUSHBUTTON:
            case BS_OWNERDRAW:
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return DLGC_BUTTON | DLGC_RADIOBUTTON;
            case BS_GROUPBOX:
                return DLGC_STATIC;
            default:
                return DLGC_BUTTON;
            }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            // A press that is already being tracked is finished here even if BM_SETSTYLE has made
            // the button a group box meanwhile.
            if (Type() == BS_GROUPBOX && !tracking)
            {
                // A group box takes no taps: they belong to the control under the stylus.
                ForwardToSibling(msg, wParam, lParam);
                return 0;
            }
            // Moves and releases go to the second switch, ahead of the enabled test, so a button
            // disabled during a press still ends it.
            if (msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE)
                break;
            if (!::IsWindowEnabled(hwnd))
                return 0;
            // Here the second tap sends BN_DOUBLECLICKED and starts no press, so the release that
            // follows is ignored. Push buttons, and check boxes without BS_NOTIFY, treat it as a
            // new press, so that quick taps each count.
            if (msg == WM_LBUTTONDBLCLK && (IsRadio() || (Style() & BS_NOTIFY)) && Type() != BS_PUSHBUTTON &&
                Type() != BS_DEFPUSHBUTTON)
            {
                NotifyCommand(hwnd, BN_DOUBLECLICKED);
                return 0;
            }
            ::SetFocus(hwnd);
            ::SetCapture(hwnd);
            // Set once the focus and capture have moved, since those calls send messages of their
            // own.
            tracking = true;
            SetPushed(true);
            return 0;
        default:
            break;
        }
        switch (msg)
        {
        case WM_MOUSEMOVE:
            if (tracking)
            {
                // With the stylus captured, moves outside arrive as well: the button rises when
                // the stylus leaves and sinks again when it returns.
                RECT rc;
                ::GetClientRect(hwnd, &rc);
                SetPushed(::PtInRect(&rc, CPoint(lParam)) != FALSE);
            }
            return 0;
        case WM_LBUTTONUP:
            if (tracking)
            {
                // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this
                // window; that case then finds nothing left to cancel.
                tracking = false;
                bool inside = pushed;
                RECT rc;
                ::GetClientRect(hwnd, &rc);
                // The place of the release decides, so sliding off the button before lifting the
                // stylus cancels the click.
                inside = ::PtInRect(&rc, CPoint(lParam)) != FALSE;
                SetPushed(false);
                if (::GetCapture() == hwnd)
                    ::ReleaseCapture();
                // Last of all, so that the parent's handler finds the button up and the capture
                // released, even if it opens a dialog.
                if (inside)
                    Click();
            }
            return 0;
        case WM_CAPTURECHANGED:
            // Another window took the capture in mid-press: the press is dropped without a click.
            if (tracking && reinterpret_cast<HWND>(lParam) != hwnd)
            {
                tracking = false;
                SetPushed(false);
            }
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_SPACE)
                SetPushed(true);
            return 0;
        case WM_KEYUP:
            // The click needs a press seen by this button: a space key pressed elsewhere and
            // released here does nothing.
            if (wParam == VK_SPACE && pushed)
            {
                SetPushed(false);
                Click();
            }
            return 0;
        case WM_CHAR:
            return 0;
        case WM_SETFOCUS:
            focus = true;
            Redraw();
            if (Style() & BS_NOTIFY)
                NotifyCommand(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            focus = false;
            // Losing the focus cancels a held space key, so its release no longer clicks. Redraw
            // follows in any case, so SetPushed isn't needed.
            pushed = false;
            Redraw();
            if (Style() & BS_NOTIFY)
                NotifyCommand(hwnd, BN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            Redraw();
            return 0;
        case WM_SETTEXT:
        {
            // The default handling stores the new text first; the repaint then picks it up.
            LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
            Redraw();
            return r;
        }
        case WM_ERASEBKGND:
            // Reports the background as erased, because WM_PAINT fills it and erasing here as well
            // would flicker.
            return 1;
        case WM_PAINT:
        {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            if (dc)
            {
                // Push buttons fill their own face and owner-drawn ones are left to the parent;
                // the others draw only parts of their area and need the background first.
                if (Type() != BS_PUSHBUTTON && Type() != BS_DEFPUSHBUTTON && Type() != BS_OWNERDRAW)
                {
                    RECT rc;
                    ::GetClientRect(hwnd, &rc);
                    FillSys(dc, rc, COLOR_BTNFACE);
                }
                Paint(dc);
            }
            ::EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return ::DefWindowProc(hwnd, msg, wParam, lParam);
        }
    }
};
} // namespace

// The name registered is the one UncheckGroup compares with; buttons of a class with another name
// would be left out of the radio groups.
void RegisterButtonClass()
{
    RegisterControlClass(WC_BUTTON, &StateProc<ButtonState>);
}
} // namespace orva_ctl
