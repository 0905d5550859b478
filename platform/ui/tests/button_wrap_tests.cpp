// Button text drawing: check boxes wrap their text over several lines with BS_MULTILINE and keep
// one line without it; command-bar buttons with a text and no image of the bar show that text.
#include "TestPaths.h"
#include "ui/Controls.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string SnapshotDir()
{
#ifdef ORVA_SNAPSHOT_DIR
    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    return ORVA_SNAPSHOT_DIR;
#else
    const char* env = std::getenv("ORVA_SNAPSHOT_DIR");
    return env ? env : ".";
#endif
}

void Repaint(CWnd& w)
{
    w.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    CTestDriver::DispatchPending();
}

// The smallest rectangle of `area` holding pixels of `ink` in a window's own pixels.
CRect InkBox(HWND hwnd, const CRect& area, COLORREF ink)
{
    CSurface* s = GetWindowSurface(hwnd);
    CRect box(area.right, area.bottom, area.left, area.top);
    if (!s)
        return CRect();
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (s->GetPixel(x, y) == ink)
            {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box.left < box.right ? box : CRect();
}

// Height and width of `text` in the stock control font, measured by the drawing layer.
SIZE TextSize(LPCTSTR text)
{
    CClientDC dc(nullptr);
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc.GetSafeHdc(), text, static_cast<int>(wcslen(text)), &size);
    ::SelectObject(dc.GetSafeHdc(), old);
    return size;
}

class CParent : public CWnd
{
public:
    CParent()
    {
        AfxRegisterControlClasses();
        CreateEx(0, nullptr, L"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    }
    ~CParent() override { DestroyWindow(); }
};
} // namespace

// A check box 23 pixels high (one text line fits, two do not) whose text is wider than the room
// right of its box but narrower than twice that room.
TEST(ButtonText, MultilineCheckBoxesWrapAndOthersKeepOneLine)
{
    const wchar_t* text = L"Don't show this message again this session";
    const int width = 200, height = 40;
    const int textLeft = 13 + 4; // the box and its gap
    const SIZE one = TextSize(text);
    ASSERT_GT(one.cx, width - textLeft);
    ASSERT_LT(one.cx, 2 * (width - textLeft) - TextSize(L"session").cx);
    const int line = one.cy;
    ASSERT_LT(2 * line, height);

    struct Case
    {
        const char* name;
        DWORD style;
        int lines;
        int vertical; // -1 top, 0 centred, 1 bottom
    } cases[] = {
        {"multiline", BS_AUTOCHECKBOX | BS_MULTILINE, 2, 0},
        {"multiline_top", BS_AUTOCHECKBOX | BS_MULTILINE | BS_TOP, 2, -1},
        {"multiline_bottom", BS_AUTORADIOBUTTON | BS_MULTILINE | BS_BOTTOM, 2, 1},
        {"single", BS_AUTOCHECKBOX, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParent parent;
        CButton button;
        ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | c.style,
                                  CRect(20, 100, 20 + width, 100 + height), &parent, 300));
        Repaint(parent);
        std::filesystem::path out =
            std::filesystem::path(SnapshotDir()) / ("ui_button_wrap_" + std::string(c.name) + ".png");
        ASSERT_TRUE(SaveWindowAsPng(parent.GetSafeHwnd(), out.string().c_str()));

        const CRect textArea(textLeft, 0, width, height);
        CRect ink = InkBox(button.GetSafeHwnd(), textArea, ::GetSysColor(COLOR_BTNTEXT));
        ASSERT_FALSE(ink.IsRectEmpty());
        // The text block is `lines` lines high, placed as asked, and its ink lies within it.
        const int block = c.lines * line;
        const int top = c.vertical < 0 ? 0 : c.vertical > 0 ? height - block : (height - block) / 2;
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + block);
        EXPECT_GT(ink.Height(), (c.lines - 1) * line);
        if (c.lines == 2)
        {
            // Both lines carry ink, and the wrapped text stops short of the right edge.
            EXPECT_FALSE(InkBox(button.GetSafeHwnd(), CRect(textLeft, top, width, top + line),
                                ::GetSysColor(COLOR_BTNTEXT))
                             .IsRectEmpty());
            EXPECT_FALSE(InkBox(button.GetSafeHwnd(), CRect(textLeft, top + line, width, top + block),
                                ::GetSysColor(COLOR_BTNTEXT))
                             .IsRectEmpty());
            EXPECT_LT(ink.right, width - 1);
        }
        else
        {
            // One line, cut off at the right edge.
            EXPECT_LE(ink.Height(), line);
            EXPECT_GE(ink.right, width - 4);
        }
    }
}

// A push button wraps the same way, each line centred.
TEST(ButtonText, MultilinePushButtonsCentreTheirLines)
{
    CParent parent;
    CButton button;
    const int width = 60, height = 44;
    ASSERT_GT(TextSize(L"Stop logging").cx, width - 4);
    ASSERT_TRUE(button.Create(L"Stop logging", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_MULTILINE,
                              CRect(20, 20, 20 + width, 20 + height), &parent, 301));
    Repaint(parent);
    const int line = TextSize(L"Stop").cy;
    const int top = (height - 2 * line) / 2;
    const COLORREF ink = ::GetSysColor(COLOR_BTNTEXT);
    CRect first = InkBox(button.GetSafeHwnd(), CRect(2, top, width - 2, top + line), ink);
    CRect second = InkBox(button.GetSafeHwnd(), CRect(2, top + line, width - 2, top + 2 * line), ink);
    ASSERT_FALSE(first.IsRectEmpty());
    ASSERT_FALSE(second.IsRectEmpty());
    // Each line sits in the middle: its ink leaves about as much room left as right.
    for (const CRect& r : {first, second})
        EXPECT_LE(std::abs(r.left - (width - r.right)), 3) << r.left << " " << r.right;
}

// Command-bar buttons with a text: one from the bar's strings without an image, one given by
// pointer with an image index the bar does not have, and one whose text is empty.
TEST(CommandBarText, TextButtonsShowTheirTextCentred)
{
    CParent owner;
    CCeCommandBar bar;
    ASSERT_TRUE(bar.Create(&owner));
    int ok = static_cast<int>(bar.SendMessage(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"OK\0")));
    int empty = bar.AddString(L"");
    TBBUTTON buttons[3] = {};
    buttons[0].iBitmap = I_IMAGENONE;
    buttons[0].idCommand = IDOK;
    buttons[0].iString = ok;
    buttons[1].iBitmap = 7; // the bar has no images
    buttons[1].idCommand = IDCANCEL;
    buttons[1].iString = reinterpret_cast<INT_PTR>(L"Cancel");
    buttons[2].iBitmap = I_IMAGENONE;
    buttons[2].idCommand = 2001;
    buttons[2].iString = empty;
    for (TBBUTTON& b : buttons)
    {
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
    }
    ASSERT_TRUE(bar.AddButtons(3, buttons));
    Repaint(owner);
    std::filesystem::path out = std::filesystem::path(SnapshotDir()) / "ui_commandbar_text.png";
    ASSERT_TRUE(SaveWindowAsPng(owner.GetSafeHwnd(), out.string().c_str()));

    const COLORREF ink = ::GetSysColor(COLOR_BTNTEXT);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        CRect rc;
        ASSERT_TRUE(bar.GetItemRect(i, &rc));
        CRect inner = rc;
        inner.DeflateRect(1, 1);
        CRect box = InkBox(bar.GetSafeHwnd(), inner, ink);
        ASSERT_FALSE(box.IsRectEmpty());
        EXPECT_LE(std::abs((box.left - rc.left) - (rc.right - box.right)), 3);
        EXPECT_LE(std::abs((box.top - rc.top) - (rc.bottom - box.bottom)), 4);
    }
    CRect rc;
    ASSERT_TRUE(bar.GetItemRect(2, &rc));
    rc.DeflateRect(1, 1);
    EXPECT_TRUE(InkBox(bar.GetSafeHwnd(), rc, ink).IsRectEmpty());
}

namespace
{
// A solid square of one colour, 16 pixels wide, as a colour bitmap.
HBITMAP SolidBitmap(COLORREF colour)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(16, 16, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 16, 16, colour);
    dc.SelectObject(old);
    return static_cast<HBITMAP>(bitmap.Detach());
}

// A 16 x 16 icon of one colour with no transparent pixel.
HICON SolidIcon(COLORREF colour)
{
    const WORD keep[16] = {};
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = ::CreateBitmap(16, 16, 1, 1, keep);
    info.hbmColor = SolidBitmap(colour);
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(info.hbmMask);
    ::DeleteObject(info.hbmColor);
    return icon;
}

// The pixels of `colour` in a window's own pixels.
int CountColour(HWND hwnd, COLORREF colour)
{
    CSurface* s = GetWindowSurface(hwnd);
    CRect rc;
    ::GetClientRect(hwnd, &rc);
    int count = 0;
    for (int y = 0; y < rc.bottom && s; ++y)
        for (int x = 0; x < rc.right; ++x)
            count += s->GetPixel(x, y) == colour;
    return count;
}
} // namespace

// A push button with an image set by BM_SETIMAGE (an icon, or a bitmap) shows the image, centred,
// in place of its text; greyed when the button is disabled.
TEST(ButtonImage, PushButtonsDrawTheirImageInPlaceOfTheText)
{
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 70, 200);
    HICON icon = SolidIcon(red);
    HBITMAP bitmap = SolidBitmap(blue);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(bitmap, nullptr);
    struct Case
    {
        const char* name;
        DWORD style;
        bool useIcon;
        bool enabled;
        COLORREF ink;
    } cases[] = {
        {"icon", BS_PUSHBUTTON, true, true, red},
        {"icon_style", BS_PUSHBUTTON | BS_ICON, true, true, red},
        {"bitmap", BS_PUSHBUTTON | BS_BITMAP, false, true, blue},
        {"icon_disabled", BS_PUSHBUTTON, true, false, red},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CParent parent;
        CButton button;
        ASSERT_TRUE(button.Create(L"Find", WS_CHILD | WS_VISIBLE | c.style, CRect(20, 100, 60, 124), &parent, 300));
        if (c.useIcon)
            button.SetIcon(icon);
        else
            button.SetBitmap(bitmap);
        EXPECT_EQ(c.useIcon ? static_cast<HANDLE>(button.GetIcon()) : static_cast<HANDLE>(button.GetBitmap()),
                  c.useIcon ? static_cast<HANDLE>(icon) : static_cast<HANDLE>(bitmap));
        button.EnableWindow(c.enabled);
        Repaint(parent);
        std::filesystem::path out =
            std::filesystem::path(SnapshotDir()) / ("ui_button_image_" + std::string(c.name) + ".png");
        ASSERT_TRUE(SaveWindowAsPng(parent.GetSafeHwnd(), out.string().c_str()));
        // The whole 16 x 16 image, centred in the 40 x 24 button; half of it when greyed.
        const CRect box = InkBox(button.GetSafeHwnd(), CRect(0, 0, 40, 24), c.ink);
        EXPECT_EQ(box, CRect(12, 4, 28, 20));
        EXPECT_EQ(CountColour(button.GetSafeHwnd(), c.ink), c.enabled ? 256 : 128);
        // No text.
        EXPECT_TRUE(InkBox(button.GetSafeHwnd(), CRect(2, 2, 38, 22), ::GetSysColor(COLOR_BTNTEXT)).IsRectEmpty());
    }
    // Without an image the text shows.
    CParent parent;
    CButton plain;
    ASSERT_TRUE(plain.Create(L"Find", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(20, 100, 60, 124), &parent, 301));
    Repaint(parent);
    EXPECT_FALSE(InkBox(plain.GetSafeHwnd(), CRect(2, 2, 38, 22), ::GetSysColor(COLOR_BTNTEXT)).IsRectEmpty());
    ::DestroyIcon(icon);
    ::DeleteObject(bitmap);
}

// A disabled check box or radio button is greyed like a disabled push button: its box, its mark
// and its text are drawn in the grey-text colour, with no pixel of the black the enabled one uses.
TEST(ButtonDisabled, CheckBoxesAndRadioButtonsAreGreyedWhenDisabled)
{
    const COLORREF black = ::GetSysColor(COLOR_BTNTEXT), grey = ::GetSysColor(COLOR_GRAYTEXT);
    ASSERT_EQ(::GetSysColor(COLOR_WINDOWFRAME), black);
    ASSERT_EQ(::GetSysColor(COLOR_WINDOWTEXT), black);
    struct Case
    {
        const char* name;
        DWORD style;
        int check;
    } cases[] = {
        {"check", BS_AUTOCHECKBOX, BST_CHECKED},           {"check_clear", BS_CHECKBOX, BST_UNCHECKED},
        {"three_state", BS_AUTO3STATE, BST_INDETERMINATE}, {"radio", BS_AUTORADIOBUTTON, BST_CHECKED},
        {"radio_clear", BS_RADIOBUTTON, BST_UNCHECKED},    {"push", BS_PUSHBUTTON, BST_UNCHECKED},
    };
    const int width = 120, height = 20, textLeft = 13 + 4;
    for (const Case& c : cases)
        for (bool enabled : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (enabled ? " enabled" : " disabled"));
            CParent parent;
            CButton button;
            ASSERT_TRUE(button.Create(L"Average", WS_CHILD | WS_VISIBLE | c.style,
                                      CRect(20, 100, 20 + width, 100 + height), &parent, 300));
            button.SetCheck(c.check);
            // Disabled after the first drawing, as a dialog does when another choice rules it out.
            Repaint(parent);
            button.EnableWindow(enabled);
            Repaint(parent);
            std::string file = "ui_button_";
            file += c.name;
            file += enabled ? ".png" : "_disabled.png";
            const std::filesystem::path out = std::filesystem::path(SnapshotDir()) / file;
            ASSERT_TRUE(SaveWindowAsPng(parent.GetSafeHwnd(), out.string().c_str()));
            const bool push = (c.style & BS_TYPEMASK) == BS_PUSHBUTTON;
            // A push button's text is centred; the others' text is right of the box.
            const CRect box(0, 0, 13, height), text(push ? 4 : textLeft, 2, width - 4, height - 2);
            const HWND h = button.GetSafeHwnd();
            if (enabled)
            {
                EXPECT_FALSE(InkBox(h, text, black).IsRectEmpty());
                if (!push)
                {
                    EXPECT_FALSE(InkBox(h, box, black).IsRectEmpty());
                }
                continue;
            }
            // A push button's edge keeps its dark shadow; only its face is looked at.
            EXPECT_TRUE(InkBox(h, push ? text : CRect(0, 0, width, height), black).IsRectEmpty());
            EXPECT_FALSE(InkBox(h, text, grey).IsRectEmpty());
            if (!push)
            {
                EXPECT_FALSE(InkBox(h, box, grey).IsRectEmpty());
            }
        }
}

// A disabled drop-down box draws its arrow in the grey-text colour, as the disabled buttons draw
// their marks; enabled, the arrow is black.
TEST(ButtonDisabled, ComboBoxDropArrowIsGreyedWhenDisabled)
{
    const COLORREF black = ::GetSysColor(COLOR_WINDOWTEXT), grey = ::GetSysColor(COLOR_GRAYTEXT);
    for (bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        CParent parent;
        CComboBox combo;
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(20, 100, 140, 200), &parent, 301));
        combo.AddString(L"Metres");
        combo.SetCurSel(0);
        Repaint(parent);
        combo.EnableWindow(enabled);
        Repaint(parent);
        CRect client;
        combo.GetClientRect(&client);
        // Inside the arrow button, clear of its raised edge.
        const CRect arrow(client.right - 10, client.top + 3, client.right - 3, client.bottom - 3);
        EXPECT_EQ(InkBox(combo.GetSafeHwnd(), arrow, black).IsRectEmpty(), !enabled);
        EXPECT_EQ(InkBox(combo.GetSafeHwnd(), arrow, grey).IsRectEmpty(), enabled);
    }
}
