/*
 * Implements a command bar window that keeps its buttons in a vector and does its own drawing,
 * measuring and hit testing. Buttons come from menus, registered toolbars or TB_ messages, and
 * painting and stylus input both take their places from GetItemRect, so no positions are stored.
 * WindowProc maps the messages to the public methods and tracks a press from stylus down to stylus
 * up, where ClickButton opens a popup or informs the owner. A timer shows a separate tooltip
 * window for a button held or hovered. Toolbar lists and the bitmap loader are shared by all bars
 * and have to be set before a bar loads from them.
 */
#include "ui/Menu.h"

#include "ui/Gdi.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>

namespace
{
// Toolbar resources, made on first use so that they can be registered from static
// initialisers of other files.
struct ToolbarState
{
    // Held both when a toolbar is registered and when LoadToolBar looks one up.
    std::mutex lock;
    // Resource id to command ids in button order; a 0 in the list stands for a separator.
    std::map<UINT, std::vector<UINT>> toolbars;
};
ToolbarState& State()
{
    // The language makes this once even when several threads come first together. It is never
    // deleted, so it is still there for code that runs while the program exits.
    static ToolbarState* state = new ToolbarState;
    return *state;
}
#define g_toolbarLock (State().lock)
#define g_toolbars (State().toolbars)

// Create calls this each time, but a window class can be registered only once, hence the
// once_flag.
void RegisterBarClass()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       wc.lpfnWndProc = ::DefWindowProc;
                       wc.lpszClassName = AFX_COMMANDBAR_CLASS;
                       // A window class takes a system colour as its index plus one, cast to a
                       // brush handle. No brush is made, so none has to be deleted.
                       wc.hbrBackground =
                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(15 + 1)); // button face
                       RegisterClass(&wc);
                   });
}

// In pixels. Nothing is drawn for a separator; it only moves the buttons after it to the right.
constexpr int kSeparatorWidth = 6;

// While this is null no bitmap resource is found and image buttons show only their frames.
HBITMAP (*g_bitmapLoader)(UINT) = nullptr;

// A 32-bit copy of a bitmap, so that the bar owns its images.
HBITMAP CopyBitmap(HBITMAP source)
{
    BITMAP bm{};
    // A null handle, or one that is not a bitmap, gives null, which the callers take as "no image
    // strip".
    if (!source || !GetObject(source, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return nullptr;
    // The copy is made compatible with the screen because a fresh memory context holds a
    // monochrome bitmap, and a copy made to match that would lose its colours.
    HDC screen = ::GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, bm.bmWidth, bm.bmHeight);
    ::ReleaseDC(nullptr, screen);
    HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, copy);
    BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
    // The old objects go back in before the contexts are deleted; a bitmap still selected in one
    // context cannot be selected into another, as DrawImage does later.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    return copy;
}
} // namespace

// Replaces the loader for the whole program. Images are fetched when AddBitmap or LoadToolBar runs
// and not looked for again, so bars filled earlier do not change.
void AfxSetBitmapLoader(HBITMAP (*loader)(UINT resourceId))
{
    g_bitmapLoader = loader;
}

// The bitmap stays the loader's: the bar copies what it gets from here and does not delete it.
HBITMAP AfxLoadBitmapResource(UINT resourceId)
{
    return g_bitmapLoader ? g_bitmapLoader(resourceId) : nullptr;
}

// Registering an id again replaces its list. Bars already loaded keep their buttons, since
// LoadToolBar works on a copy.
void AfxRegisterToolBar(UINT resourceId, const UINT* commands, size_t count)
{
    std::lock_guard<std::mutex> lock(g_toolbarLock);
    g_toolbars[resourceId].assign(commands, commands + count);
}

IMPLEMENT_DYNAMIC(CCeCommandBar, CWnd)

CCeCommandBar::~CCeCommandBar()
{
    // The tooltip is owned by the top-level window above the bar and is destroyed with it, so the
    // handle may already be stale here.
    if (m_hTipWnd && ::IsWindow(m_hTipWnd))
        ::DestroyWindow(m_hTipWnd);
    for (const ImageStrip& strip : m_imageStrips)
        DeleteObject(strip.bitmap);
}

namespace
{
// Lets WM_TIMER tell the tooltip's timer from others set on the same window.
constexpr UINT_PTR kTipTimer = 0x7E11;
// How long the stylus is held on a button, or the mouse rests over it, before its tooltip shows.
constexpr UINT kTipDelayMs = 500;
constexpr wchar_t kTipClass[] = L"OrvaToolTip";

// The text to show is the window's own title, so ShowTip only has to set that and repaint.
LRESULT TipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        PAINTSTRUCT ps;
        // BeginPaint marks the window as painted; without it WM_PAINT would be sent again and
        // again.
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOBK));
        // Longer texts are cut to 255 characters and the ending null.
        wchar_t text[256] = {};
        ::GetWindowText(hwnd, text, 256);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, ::GetSysColor(COLOR_INFOTEXT));
        // Has to be the font that ShowTip measures with, or the text will not fit its window.
        HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawText(dc, text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    // A tooltip never takes the stylus: a tap goes through the place where it was.
    if (message == WM_LBUTTONDOWN)
    {
        ::ShowWindow(hwnd, SW_HIDE);
        return 0;
    }
    return ::DefWindowProc(hwnd, message, wParam, lParam);
}

void RegisterTipClass()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       WNDCLASS wc{};
                       // No background brush is given, since TipProc fills the whole client area
                       // itself.
                       wc.lpfnWndProc = TipProc;
                       wc.lpszClassName = kTipClass;
                       RegisterClass(&wc);
                   });
}
} // namespace

// Gives an empty text for whatever should show no tooltip: an index out of range (-1 means no
// button), separators, menu buttons and hidden buttons. Texts are found by command and not by
// position, so they stay right when buttons are inserted or deleted.
CString CCeCommandBar::TooltipOf(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return CString();
    const Button& b = m_buttons[static_cast<size_t>(nIndex)];
    if ((b.tb.fsStyle & TBSTYLE_SEP) || b.popup || b.tb.idCommand == 0 || (b.tb.fsState & TBSTATE_HIDDEN))
        return CString();
    for (const auto& [command, text] : m_tooltips)
        if (command == static_cast<UINT>(b.tb.idCommand))
            return text;
    return CString();
}

void CCeCommandBar::WaitForTip(int nIndex)
{
    // Moving about on the same button neither restarts the delay nor hides a tooltip already
    // shown.
    if (nIndex == m_nTipButton)
        return;
    // Has to come before m_nTipButton is set, because HideTip resets it to -1 and stops the timer.
    HideTip();
    if (TooltipOf(nIndex).IsEmpty())
        return;
    m_nTipButton = nIndex;
    SetTimer(kTipTimer, kTipDelayMs, nullptr);
}

void CCeCommandBar::ShowTip()
{
    // A window timer repeats until it is killed, and the tooltip is to show once.
    KillTimer(kTipTimer);
    // Looked up again because the button may have been hidden or deleted during the delay.
    const CString text = TooltipOf(m_nTipButton);
    RECT button{};
    if (text.IsEmpty() || !GetItemRect(m_nTipButton, &button))
        return;
    RegisterTipClass();
    if (!m_hTipWnd || !::IsWindow(m_hTipWnd))
    {
        // Climbs from the bar to the first window that is not a child, as a popup's owner is a
        // top-level window.
        HWND owner = m_hWnd;
        while (owner && (::GetWindowLong(owner, GWL_STYLE) & WS_CHILD))
            owner = ::GetParent(owner);
        // Made hidden and one pixel large; the real place and size are set below on each showing,
        // and the window is reused afterwards.
        m_hTipWnd = ::CreateWindowEx(WS_EX_TOPMOST, kTipClass, L"", WS_POPUP | WS_BORDER, 0, 0, 1, 1, owner,
                                     nullptr, nullptr, nullptr);
        if (!m_hTipWnd)
            return;
    }
    ::SetWindowText(m_hTipWnd, text);
    // As wide as the text, above the button (the bars stand at the bottom of the screen), or
    // below it near the top; kept on the screen.
    HDC dc = ::GetDC(m_hTipWnd);
    HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    ::GetTextExtentPoint32(dc, text, text.GetLength(), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hTipWnd, dc);
    // A small margin around the text: an extent of 40 by 13 makes a window of 48 by 17.
    const int width = extent.cx + 8, height = extent.cy + 4;
    // Item rectangles are in the bar's client coordinates, while a popup window is placed in
    // screen coordinates.
    ClientToScreen(&button);
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    // On a screen 240 wide, a tooltip 48 wide for a button at 220 is moved to 192. The inner max
    // keeps the upper bound from going below 0 when the text is wider than the screen, since clamp
    // needs ordered bounds.
    int x = std::clamp(static_cast<int>(button.left), 0, std::max(0, screenW - width));
    // With the button's top at 10 and a height of 17 this is -9, so the tooltip goes below the
    // button instead.
    int y = button.top - height - 2;
    if (y < 0)
        y = button.bottom + 2;
    ::SetWindowPos(m_hTipWnd, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(m_hTipWnd, nullptr, TRUE);
    ::UpdateWindow(m_hTipWnd);
}

void CCeCommandBar::HideTip()
{
    // Forgetting the button lets a later WaitForTip for the same one start a new delay. The window
    // itself is only hidden and kept for the next tooltip.
    m_nTipButton = -1;
    if (m_hWnd)
        KillTimer(kTipTimer);
    if (m_hTipWnd && ::IsWindow(m_hTipWnd))
        ::ShowWindow(m_hTipWnd, SW_HIDE);
}

// Answers only while the tooltip is visible; a hidden one that is kept for reuse gives null.
HWND CCeCommandBar::GetTooltipWindow() const
{
    return m_hTipWnd && ::IsWindow(m_hTipWnd) && ::IsWindowVisible(m_hTipWnd) ? m_hTipWnd : nullptr;
}

int CCeCommandBar::AddBitmap(int count, LPARAM lParam)
{
    // The answer is the number of the first new image: adding 4 and then 3 images to an empty bar
    // returns 0 and then 4. A count of 0 or less adds nothing and returns the next free number.
    const int first = m_nImages;
    if (count <= 0)
        return first;
    m_nImages += count;
    HBITMAP source = nullptr;
    // A value below 0x10000 is a resource id, since no valid pointer lies there; otherwise it
    // points to a TBADDBITMAP, whose nID is a resource id when hInst is set and a bitmap handle
    // when it is not.
    if (static_cast<ULONG_PTR>(lParam) < 0x10000)
        source = AfxLoadBitmapResource(static_cast<UINT>(lParam));
    else if (auto* add = reinterpret_cast<const TBADDBITMAP*>(lParam))
        source = add->hInst ? AfxLoadBitmapResource(static_cast<UINT>(add->nID))
                            : reinterpret_cast<HBITMAP>(add->nID);
    // Images whose bitmap cannot be found keep their numbers and are drawn as empty buttons.
    if (HBITMAP copy = CopyBitmap(source))
        m_imageStrips.push_back(ImageStrip{copy, first, count});
    Layout();
    return first;
}

// Draws image number `image` centred in rc; a disabled button's image is drawn faded.
void CCeCommandBar::DrawImage(HDC dc, int image, const RECT& rc, bool enabled)
{
    for (const ImageStrip& strip : m_imageStrips)
    {
        // Strips hold consecutive image numbers, so the range test finds the one that has this
        // image. If none does, nothing is drawn.
        if (image < strip.first || image >= strip.first + strip.count)
            continue;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, strip.bitmap);
        const int x = (rc.left + rc.right - m_cxBitmap) / 2, y = (rc.top + rc.bottom - m_cyBitmap) / 2;
        // The images lie side by side: image 6 in a strip that starts at 4, with images 16 wide,
        // is read from x = 32.
        BitBlt(dc, x, y, m_cxBitmap, m_cyBitmap, mem, (image - strip.first) * m_cxBitmap, 0, SRCCOPY);
        if (!enabled)
        {
            // Every other pixel takes the button face: the handheld's look of a greyed image.
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            // Odd rows start one pixel further right, which turns the skipped columns into a
            // checkerboard.
            for (int py = 0; py < m_cyBitmap; ++py)
                for (int px = (py & 1); px < m_cxBitmap; px += 2)
                    SetPixel(dc, x + px, y + py, face);
        }
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
}

// Fails without a parent. The bar is as wide as the parent's client area, and its height leaves 2
// pixels above the buttons (where GetItemRect starts them) and 3 below.
BOOL CCeCommandBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    RegisterBarClass();
    if (!pParentWnd)
        return FALSE;
    // A new bar window starts without buttons, texts and images: a dialog that is created again
    // with the same bar object builds its bar from nothing, not on top of the old one.
    if (!m_hWnd)
    {
        m_buttons.clear();
        m_strings.clear();
        m_tooltips.clear();
        // The bar owns these copies, so they are deleted before the list that holds their handles
        // is cleared.
        for (const ImageStrip& strip : m_imageStrips)
            DeleteObject(strip.bitmap);
        m_imageStrips.clear();
        m_nImages = 0;
        // An index into the old list would mean nothing in the new one.
        m_nTracking = -1;
    }
    RECT client;
    pParentWnd->GetClientRect(&client);
    return CreateEx(0, AFX_COMMANDBAR_CLASS, nullptr, dwStyle | WS_CHILD, 0, 0, client.right, m_cyButton + 5,
                    pParentWnd->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)));
}

BOOL CCeCommandBar::InsertMenuBar(UINT nMenuID, int iButton)
{
    HMENU menu = ::LoadMenu(nullptr, nMenuID);
    if (!menu)
        return FALSE;
    return InsertMenuBar(menu, iButton);
}

BOOL CCeCommandBar::InsertMenuBar(HMENU hMenu, int iButton)
{
    if (!::IsMenu(hMenu))
        return FALSE;
    // The handle is kept, not copied, and the buttons hold the handles of its popups, so the menu
    // has to live as long as they do.
    m_hMenuBar = hMenu;
    // Each top-level item becomes a drop-down text button that opens its popup.
    int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i)
    {
        // Longer item texts are cut to 127 characters.
        wchar_t text[128];
        ::GetMenuString(hMenu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        Button b{};
        b.tb.iBitmap = I_IMAGENONE;
        // Command 0 marks a button without a command of its own; tooltips and the idle update pass
        // over it.
        b.tb.idCommand = 0;
        b.tb.fsState = TBSTATE_ENABLED;
        b.tb.fsStyle = TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE;
        // The button carries its popup in its data and its text in the bar's strings, so that a
        // copy read with TB_GETBUTTON and inserted again is the same menu button.
        b.tb.iString = AddString(text);
        b.text = text;
        b.popup = ::GetSubMenu(hMenu, i);
        b.tb.dwData = reinterpret_cast<DWORD_PTR>(b.popup);
        // Adding i keeps the menu's order: with iButton 1, three items go to places 1, 2 and 3 and
        // the button that was at 1 ends at 4. A place past the end appends.
        size_t at = std::min(m_buttons.size(), static_cast<size_t>(std::max(0, iButton + i)));
        m_buttons.insert(m_buttons.begin() + static_cast<std::ptrdiff_t>(at), b);
    }
    Layout();
    return TRUE;
}

CMenu* CCeCommandBar::GetMenu() const
{
    return CMenu::FromHandle(m_hMenuBar);
}

BOOL CCeCommandBar::LoadToolBar(UINT nIDResource)
{
    std::vector<UINT> commands;
    {
        // The list is copied so that the lock is free again before the buttons are inserted and
        // the bar is repainted.
        std::lock_guard<std::mutex> lock(g_toolbarLock);
        auto it = g_toolbars.find(nIDResource);
        if (it == g_toolbars.end())
            return FALSE;
        commands = it->second;
    }
    const int firstImage = m_nImages;
    int image = m_nImages;
    for (UINT id : commands)
    {
        TBBUTTON tb{};
        tb.idCommand = static_cast<int>(id);
        tb.fsState = TBSTATE_ENABLED;
        tb.fsStyle = id ? TBSTYLE_BUTTON : TBSTYLE_SEP;
        // Only real buttons use up an image number: the list 101, 0, 102 on a bar without images
        // gives 101 image 0 and 102 image 1.
        tb.iBitmap = id ? image++ : 0;
        // Means no text. Left at 0 it would name the first of the bar's strings once there is one.
        tb.iString = -1;
        AddButtons(1, &tb);
    }
    // Done even when the bitmap is not found, so that later images do not take numbers these
    // buttons already use.
    m_nImages = image;
    // The toolbar's bitmap (a resource of the same id) holds its buttons' images side by side.
    if (HBITMAP copy = CopyBitmap(AfxLoadBitmapResource(nIDResource)))
        m_imageStrips.push_back(ImageStrip{copy, firstImage, image - firstImage});
    return TRUE;
}

BOOL CCeCommandBar::AddButtons(int nCount, const TBBUTTON* pButtons)
{
    if (nCount < 0 || (nCount > 0 && !pButtons))
        return FALSE;
    // The size is read anew for each button, so they are appended in the order of the array.
    for (int i = 0; i < nCount; ++i)
        InsertButton(static_cast<int>(m_buttons.size()), &pButtons[i]);
    return TRUE;
}

// AddButtons, LoadToolBar and TB_INSERTBUTTON all come through here. The caller's structure is
// copied, and popup and text are worked out from it; an iString that is neither a valid index nor
// above 0xFFFF, such as -1, leaves the text empty.
BOOL CCeCommandBar::InsertButton(int nIndex, const TBBUTTON* pButton)
{
    if (!pButton || nIndex < 0)
        return FALSE;
    Button b{};
    b.tb = *pButton;
    // A button without a command whose data is a menu opens that menu (a menu-bar button).
    HMENU data = reinterpret_cast<HMENU>(b.tb.dwData);
    // The command is tested first because the data of a command button is the caller's own value
    // and must not be taken for a menu handle.
    b.popup = (b.tb.idCommand == 0 && data && ::IsMenu(data)) ? data : nullptr;
    // iString is an index into the bar's strings, or a pointer to the text itself.
    if (b.tb.iString >= 0 && static_cast<size_t>(b.tb.iString) < m_strings.size())
        b.text = m_strings[static_cast<size_t>(b.tb.iString)];
    else if (b.tb.iString > 0xFFFF)
        b.text = reinterpret_cast<LPCTSTR>(b.tb.iString);
    // An index past the end appends.
    size_t at = std::min(m_buttons.size(), static_cast<size_t>(nIndex));
    m_buttons.insert(m_buttons.begin() + static_cast<std::ptrdiff_t>(at), b);
    Layout();
    return TRUE;
}

// The buttons behind it move down one place, so indexes taken before the call no longer fit.
BOOL CCeCommandBar::DeleteButton(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return FALSE;
    m_buttons.erase(m_buttons.begin() + nIndex);
    Layout();
    return TRUE;
}

BOOL CCeCommandBar::GetButton(int nIndex, TBBUTTON* pButton) const
{
    if (!pButton || nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return FALSE;
    *pButton = m_buttons[static_cast<size_t>(nIndex)].tb;
    return TRUE;
}

int CCeCommandBar::GetButtonCount() const
{
    return static_cast<int>(m_buttons.size());
}

// Separators and menu buttons are passed over, because their ids are not commands. The first match
// wins when a command appears twice, and -1 means there is none.
int CCeCommandBar::CommandToIndex(UINT nID) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (!(m_buttons[i].tb.fsStyle & TBSTYLE_SEP) && static_cast<UINT>(m_buttons[i].tb.idCommand) == nID &&
            !m_buttons[i].popup)
            return static_cast<int>(i);
    return -1;
}

namespace
{
// Sets or clears one state bit of a button; changed tells whether the state is now different, so
// that the bar repaints only then (the idle update sets every button's state after each message).
BOOL SetStateBit(std::vector<CCeCommandBar::Button>& buttons, int index, BYTE bit, BOOL on, bool& changed)
{
    // Set before the index test, so that the caller sees "no change" for an unknown command too.
    changed = false;
    if (index < 0)
        return FALSE;
    BYTE& s = buttons[static_cast<size_t>(index)].tb.fsState;
    const BYTE before = s;
    s = on ? (s | bit) : (s & ~bit);
    changed = s != before;
    return TRUE;
}
} // namespace

// TRUE means that the command has a button, not that its state changed. EnableButton and
// PressButton work the same way.
BOOL CCeCommandBar::CheckButton(UINT nID, BOOL bCheck)
{
    bool changed = false;
    BOOL ok = SetStateBit(m_buttons, CommandToIndex(nID), TBSTATE_CHECKED, bCheck, changed);
    if (changed && m_hWnd)
        Invalidate();
    return ok;
}

BOOL CCeCommandBar::EnableButton(UINT nID, BOOL bEnable)
{
    bool changed = false;
    BOOL ok = SetStateBit(m_buttons, CommandToIndex(nID), TBSTATE_ENABLED, bEnable, changed);
    if (changed && m_hWnd)
        Invalidate();
    return ok;
}

BOOL CCeCommandBar::HideButton(UINT nID, BOOL bHide)
{
    bool changed = false;
    BOOL ok = SetStateBit(m_buttons, CommandToIndex(nID), TBSTATE_HIDDEN, bHide, changed);
    // A hidden button has no width, so the ones after it move and the whole bar is laid out anew.
    if (changed)
        Layout();
    return ok;
}

BOOL CCeCommandBar::PressButton(UINT nID, BOOL bPress)
{
    bool changed = false;
    BOOL ok = SetStateBit(m_buttons, CommandToIndex(nID), TBSTATE_PRESSED, bPress, changed);
    if (changed && m_hWnd)
        Invalidate();
    return ok;
}

BOOL CCeCommandBar::IsButtonChecked(UINT nID) const
{
    // An unknown command answers FALSE, just like a button that is not checked; CommandToIndex can
    // tell the two apart. The next three queries do the same.
    int i = CommandToIndex(nID);
    return i >= 0 && (m_buttons[static_cast<size_t>(i)].tb.fsState & TBSTATE_CHECKED);
}

BOOL CCeCommandBar::IsButtonEnabled(UINT nID) const
{
    int i = CommandToIndex(nID);
    return i >= 0 && (m_buttons[static_cast<size_t>(i)].tb.fsState & TBSTATE_ENABLED);
}

BOOL CCeCommandBar::IsButtonHidden(UINT nID) const
{
    int i = CommandToIndex(nID);
    return i >= 0 && (m_buttons[static_cast<size_t>(i)].tb.fsState & TBSTATE_HIDDEN);
}

BOOL CCeCommandBar::IsButtonPressed(UINT nID) const
{
    int i = CommandToIndex(nID);
    return i >= 0 && (m_buttons[static_cast<size_t>(i)].tb.fsState & TBSTATE_PRESSED);
}

// One size holds for all buttons and images; the new places follow by themselves, as GetItemRect
// reads these fields on each call.
void CCeCommandBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_cxButton = sizeButton.cx;
    m_cyButton = sizeButton.cy;
    m_cxBitmap = sizeImage.cx;
    m_cyBitmap = sizeImage.cy;
    Layout();
}

// Draws the bar: button face, each visible button with its text (greyed when disabled) and a
// sunken frame when checked or pressed, a raised one otherwise; image buttons show their frame.
void CCeCommandBar::Paint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc.GetSafeHdc(), &client, ::GetSysColorBrush(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        RECT rc;
        // Separators are only a gap, and a hidden button must not leave its frame behind.
        if ((b.tb.fsStyle & TBSTYLE_SEP) || (b.tb.fsState & TBSTATE_HIDDEN) || !GetItemRect(i, &rc))
            continue;
        bool down = (b.tb.fsState & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0;
        // Swapping the two colours makes the frame look sunken. Checked and pressed buttons
        // therefore look the same.
        HBRUSH light = ::GetSysColorBrush(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
        HBRUSH dark = ::GetSysColorBrush(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        RECT edge{rc.left, rc.top, rc.right, rc.top + 1};
        ::FillRect(dc.GetSafeHdc(), &edge, light);
        edge = RECT{rc.left, rc.top, rc.left + 1, rc.bottom};
        ::FillRect(dc.GetSafeHdc(), &edge, light);
        edge = RECT{rc.left, rc.bottom - 1, rc.right, rc.bottom};
        ::FillRect(dc.GetSafeHdc(), &edge, dark);
        edge = RECT{rc.right - 1, rc.top, rc.right, rc.bottom};
        ::FillRect(dc.GetSafeHdc(), &edge, dark);
        // A button with text shows no image, and a negative number such as I_IMAGENONE means that
        // it has none.
        if (b.tb.iBitmap >= 0 && b.text.IsEmpty())
            DrawImage(dc.GetSafeHdc(), b.tb.iBitmap, rc, (b.tb.fsState & TBSTATE_ENABLED) != 0);
        if (!b.text.IsEmpty())
        {
            dc.SetTextColor(::GetSysColor((b.tb.fsState & TBSTATE_ENABLED) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            ::DrawText(dc.GetSafeHdc(), b.text, b.text.GetLength(), &rc,
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
}

// Returns the index that a TBBUTTON's iString can name. Strings are only appended here, so earlier
// indexes stay valid; a null is stored as an empty text.
int CCeCommandBar::AddString(LPCTSTR text)
{
    m_strings.push_back(CString(text ? text : L""));
    return static_cast<int>(m_strings.size()) - 1;
}

CString CCeCommandBar::GetButtonText(int nIndex) const
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return CString();
    return m_buttons[static_cast<size_t>(nIndex)].text;
}

namespace
{
// The characters a button's text shows: "&x" shows x (underlined), "&&" one ampersand, and a
// last lone "&" nothing, as DrawText shows them.
int ShownLength(const CString& text)
{
    int shown = 0;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (text[i] == L'&')
        {
            // "&File" counts 4 and "A&&B" counts 3: after an ampersand the next character is
            // counted whatever it is, so the second of a pair shows.
            if (i + 1 == text.GetLength())
                break;
            ++i;
        }
        ++shown;
    }
    return shown;
}
} // namespace

BOOL CCeCommandBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!lpRect || nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return FALSE;
    // Adds up the widths of the buttons before this one on each call. With no stored positions
    // there is nothing to bring up to date when a button or its state changes.
    int x = 0;
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        const Button& b = m_buttons[i];
        int w = 0;
        // A hidden button keeps width 0 but still has a place, so the call answers TRUE with an
        // empty rectangle.
        if (!(b.tb.fsState & TBSTATE_HIDDEN))
        {
            // Text buttons are sized by an estimate of 7 pixels a character plus 8, and never
            // below m_cxButton: "&Options" shows 7 characters and gets 57, while "&OK" would need
            // 22 and gets 24 when that is the button width.
            if (b.tb.fsStyle & TBSTYLE_SEP)
                w = kSeparatorWidth;
            else if (!b.text.IsEmpty() && (b.tb.iBitmap == I_IMAGENONE || (b.tb.fsStyle & TBSTYLE_AUTOSIZE)))
                w = std::max(m_cxButton, ShownLength(b.text) * 7 + 8) +
                    ((b.tb.iBitmap != I_IMAGENONE) ? m_cxBitmap : 0);
            else
                w = m_cxButton;
        }
        if (static_cast<int>(i) == nIndex)
        {
            *lpRect = RECT{x, 2, x + w, 2 + m_cyButton};
            return TRUE;
        }
        x += w;
    }
    return FALSE;
}

// Places are worked out on demand, so a repaint is all a new layout needs; without a window there
// is nothing to do.
void CCeCommandBar::Layout()
{
    if (m_hWnd)
        Invalidate();
}

void CCeCommandBar::OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // A command-bar button's user-interface state.
    class CToolCmdUI : public CCmdUI
    {
    public:
        CCeCommandBar* bar = nullptr;
        void Enable(BOOL bOn) override
        {
            // Notes that the enabled state was set during this update.
            m_bEnableChanged = TRUE;
            bar->EnableButton(m_nID, bOn);
        }
        // The bar draws only checked or not, so each value other than 0 counts as checked.
        void SetCheck(int nCheck) override { bar->CheckButton(m_nID, nCheck != 0); }
        void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
        // Command handlers cannot change a button's text this way; the call is ignored.
        void SetText(LPCTSTR) override {}
    };
    CToolCmdUI state;
    state.bar = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    // The size is read on each pass and b is not used after DoUpdate, so a handler may change the
    // bar's buttons during the update.
    for (size_t i = 0; i < m_buttons.size(); ++i)
    {
        const Button& b = m_buttons[i];
        // What has no command has no handler to ask.
        if ((b.tb.fsStyle & TBSTYLE_SEP) || b.popup || b.tb.idCommand == 0)
            continue;
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nID = static_cast<UINT>(b.tb.idCommand);
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// Separators count as hits, so callers have to look at the style themselves. The strips above and
// below the buttons and the space after the last one give -1.
int CCeCommandBar::ButtonAt(POINT pt) const
{
    for (int i = 0; i < GetButtonCount(); ++i)
    {
        RECT rc;
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (!(b.tb.fsState & TBSTATE_HIDDEN) && GetItemRect(i, &rc) && PtInRect(&rc, pt))
            return i;
    }
    return -1;
}

void CCeCommandBar::ShowTrackedPressed(bool pressed)
{
    // The list may have changed since the press began, so the index is tested again.
    if (m_nTracking < 0 || static_cast<size_t>(m_nTracking) >= m_buttons.size())
        return;
    BYTE& state = m_buttons[static_cast<size_t>(m_nTracking)].tb.fsState;
    const BYTE before = state;
    state =
        pressed ? static_cast<BYTE>(state | TBSTATE_PRESSED) : static_cast<BYTE>(state & ~TBSTATE_PRESSED);
    if (state != before)
    {
        Invalidate();
        // Paints at once instead of waiting for the message queue to run empty, so the button
        // follows the stylus.
        UpdateWindow();
    }
}

BOOL CCeCommandBar::ClickButton(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_buttons.size())
        return FALSE;
    Button& b = m_buttons[static_cast<size_t>(nIndex)];
    // Refuses what the user cannot press, and no message is sent for it.
    if ((b.tb.fsStyle & TBSTYLE_SEP) || (b.tb.fsState & TBSTATE_HIDDEN) || !(b.tb.fsState & TBSTATE_ENABLED))
        return FALSE;
    CWnd* owner = GetOwner();
    HWND target = owner ? owner->m_hWnd : nullptr;
    if (b.popup)
    {
        // A menu-bar button opens its popup under it (above it when the bar is at the bottom of
        // the screen); the chosen command goes to the owner.
        RECT rc{};
        GetItemRect(nIndex, &rc);
        ClientToScreen(&rc);
        // On a screen 320 high the limit is 213: a bar at the top with its bottom at 26 opens
        // downwards, one at 318 upwards.
        const bool below = rc.bottom < GetSystemMetrics(SM_CYSCREEN) * 2 / 3;
        b.tb.fsState |= TBSTATE_PRESSED;
        Invalidate();
        // The pressed look has to be painted now, because TrackPopupMenu does not return until the
        // menu is closed.
        UpdateWindow();
        // Copied because messages handled while the menu is open may change m_buttons, after which
        // the reference b must not be used.
        const HMENU popup = b.popup;
        const HWND self = m_hWnd;
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | (below ? TPM_TOPALIGN : TPM_BOTTOMALIGN), rc.left,
                         below ? rc.bottom : rc.top, 0, target, nullptr);
        // The bar may have changed (or gone) while the menu was open.
        if (::IsWindow(self))
        {
            // The button is found again by its popup, since its index may have changed meanwhile.
            for (Button& other : m_buttons)
                if (other.popup == popup)
                    other.tb.fsState &= ~TBSTATE_PRESSED;
            Invalidate();
        }
        return TRUE;
    }
    // A drop-down button without a popup leaves the menu to the owner: it sends TBN_DROPDOWN with
    // the button's place and no WM_COMMAND.
    if (b.tb.fsStyle & TBSTYLE_DROPDOWN)
    {
        NMTOOLBAR nm{};
        nm.hdr.hwndFrom = m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.hdr.code = TBN_DROPDOWN;
        nm.iItem = b.tb.idCommand;
        nm.tbButton = b.tb;
        GetItemRect(nIndex, &nm.rcButton);
        if (target)
            ::SendMessage(target, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
        return TRUE;
    }
    if (b.tb.fsStyle & TBSTYLE_CHECK)
    {
        if ((b.tb.fsStyle & TBSTYLE_GROUP))
        {
            // Check groups: the other buttons of the group are unchecked.
            size_t first = static_cast<size_t>(nIndex), last = first;
            // A group is the unbroken run of neighbours that have both the check and the group
            // bit. With buttons 0 to 2 in a group, 3 a separator and 4 a group button, a click on
            // 1 clears 0 to 2 and leaves 4 alone.
            while (first > 0 && (m_buttons[first - 1].tb.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
                --first;
            while (last + 1 < m_buttons.size() &&
                   (m_buttons[last + 1].tb.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
                ++last;
            for (size_t i = first; i <= last; ++i)
                m_buttons[i].tb.fsState &= ~TBSTATE_CHECKED;
            // Comes after the loop, which also cleared the clicked button. Clicking the checked
            // one again leaves it checked.
            b.tb.fsState |= TBSTATE_CHECKED;
        }
        else
        {
            b.tb.fsState ^= TBSTATE_CHECKED;
        }
        Invalidate();
    }
    // Sent after the check state has changed, so the owner's handler reads the new one. Without an
    // owner nothing is sent, yet the click counts as done.
    if (target)
        ::SendMessage(target, WM_COMMAND, MAKEWPARAM(b.tb.idCommand, 0), 0);
    return TRUE;
}

LRESULT CCeCommandBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case TB_ENABLEBUTTON:
        // As in the other state messages, the command is in wParam and the flag in the low word of
        // lParam.
        return EnableButton(static_cast<UINT>(wParam), LOWORD(lParam));
    case TB_CHECKBUTTON:
        return CheckButton(static_cast<UINT>(wParam), LOWORD(lParam));
    case TB_PRESSBUTTON:
        return PressButton(static_cast<UINT>(wParam), LOWORD(lParam));
    case TB_HIDEBUTTON:
        return HideButton(static_cast<UINT>(wParam), LOWORD(lParam));
    case TB_INDETERMINATE:
    {
        // The flag is not used, because Paint does not draw this state and so needs no repaint.
        bool changed = false;
        return SetStateBit(m_buttons, CommandToIndex(static_cast<UINT>(wParam)), TBSTATE_INDETERMINATE,
                           LOWORD(lParam), changed);
    }
    case TB_ISBUTTONENABLED:
        return IsButtonEnabled(static_cast<UINT>(wParam));
    case TB_ISBUTTONCHECKED:
        return IsButtonChecked(static_cast<UINT>(wParam));
    case TB_ISBUTTONPRESSED:
        return IsButtonPressed(static_cast<UINT>(wParam));
    case TB_ISBUTTONHIDDEN:
        return IsButtonHidden(static_cast<UINT>(wParam));
    case TB_SETSTATE:
    {
        int i = CommandToIndex(static_cast<UINT>(wParam));
        if (i < 0)
            return FALSE;
        // Replaces the whole state byte, so bits the sender leaves out are cleared. The hidden bit
        // may change with it, hence the new layout.
        m_buttons[static_cast<size_t>(i)].tb.fsState = static_cast<BYTE>(LOWORD(lParam));
        Layout();
        return TRUE;
    }
    case TB_GETSTATE:
    {
        int i = CommandToIndex(static_cast<UINT>(wParam));
        return i < 0 ? -1 : m_buttons[static_cast<size_t>(i)].tb.fsState;
    }
    case TB_ADDBITMAP:
        return AddBitmap(static_cast<int>(wParam), lParam);
    case TB_ADDBUTTONS:
        return AddButtons(static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam));
    case TB_INSERTBUTTON:
        return InsertButton(static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam));
    case TB_DELETEBUTTON:
        return DeleteButton(static_cast<int>(wParam));
    case TB_GETBUTTON:
        return GetButton(static_cast<int>(wParam), reinterpret_cast<TBBUTTON*>(lParam));
    case TB_BUTTONCOUNT:
        return GetButtonCount();
    case TB_COMMANDTOINDEX:
        return CommandToIndex(static_cast<UINT>(wParam));
    case TB_ADDSTRING:
    {
        if (!lParam)
            return -1;
        // Several strings, each ended by a null, the list by an empty one.
        auto* p = reinterpret_cast<LPCTSTR>(lParam);
        // Stays -1 when the list is empty. For "Open" and "Save" the answer is the index of
        // "Open", and "Save" has the next one.
        int first = -1;
        while (*p)
        {
            int i = AddString(p);
            if (first < 0)
                first = i;
            p += wcslen(p) + 1;
        }
        return first;
    }
    case TB_GETITEMRECT:
    case TB_GETRECT:
    {
        // TB_GETRECT names the button by its command, TB_GETITEMRECT by its index.
        int i = message == TB_GETRECT ? CommandToIndex(static_cast<UINT>(wParam)) : static_cast<int>(wParam);
        return GetItemRect(i, reinterpret_cast<LPRECT>(lParam));
    }
    case TB_BUTTONSTRUCTSIZE:
        return 0;
    case TB_SETBUTTONSIZE:
        // The width is in the low word and the height in the high word, as for the bitmap size
        // below.
        m_cxButton = LOWORD(lParam);
        m_cyButton = HIWORD(lParam);
        Layout();
        return TRUE;
    case TB_SETBITMAPSIZE:
        m_cxBitmap = LOWORD(lParam);
        m_cyBitmap = HIWORD(lParam);
        return TRUE;
    case TB_AUTOSIZE:
        Layout();
        return 0;
    case TB_SETTOOLTIPS:
    {
        // The texts go to the buttons with a command, in the bar's order.
        m_tooltips.clear();
        auto** texts = reinterpret_cast<LPCTSTR*>(lParam);
        WPARAM next = 0;
        for (const Button& b : m_buttons)
        {
            // wParam is the number of texts. A null array just leaves the bar without tooltips.
            if (!texts || next >= wParam)
                break;
            // These use up no text: for button 101, a separator and button 102, the second text
            // goes to 102.
            if ((b.tb.fsStyle & TBSTYLE_SEP) || b.popup || b.tb.idCommand == 0)
                continue;
            m_tooltips.emplace_back(static_cast<UINT>(b.tb.idCommand),
                                    CString(texts[next] ? texts[next] : L""));
            ++next;
        }
        return TRUE;
    }
    case WM_ORVA_HOVER:
    {
        // The coordinates are signed, and both below zero hide the tooltip. While a button is
        // being pressed hovering is ignored, because the press runs its own tooltip delay.
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (pt.x < 0 && pt.y < 0)
            HideTip();
        else if (m_nTracking < 0)
            WaitForTip(ButtonAt(pt));
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTipTimer)
        {
            ShowTip();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    case TB_GETBUTTONINFO:
    case TB_SETBUTTONINFO:
    {
        auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
        int i = CommandToIndex(static_cast<UINT>(wParam));
        // The button is named by its command; a missing one or a null structure is answered with
        // -1.
        if (!info || i < 0)
            return -1;
        Button& b = m_buttons[static_cast<size_t>(i)];
        if (message == TB_GETBUTTONINFO)
        {
            // The mask picks the fields, and the others in the caller's structure are left as they
            // were.
            if (info->dwMask & TBIF_COMMAND)
                info->idCommand = b.tb.idCommand;
            if (info->dwMask & TBIF_IMAGE)
                info->iImage = b.tb.iBitmap;
            if (info->dwMask & TBIF_STATE)
                info->fsState = b.tb.fsState;
            if (info->dwMask & TBIF_STYLE)
                info->fsStyle = b.tb.fsStyle;
            if (info->dwMask & TBIF_LPARAM)
                info->lParam = b.tb.dwData;
            if ((info->dwMask & TBIF_TEXT) && info->pszText && info->cchText > 0)
            {
                // One place is kept for the ending null: "Options" with cchText 5 gives "Opti".
                // wcsncpy writes no null when it cuts a text, so it is set by hand.
                int n = std::min(b.text.GetLength(), info->cchText - 1);
                wcsncpy(info->pszText, b.text, static_cast<size_t>(n));
                info->pszText[n] = 0;
            }
            return i;
        }
        if (info->dwMask & TBIF_COMMAND)
            b.tb.idCommand = info->idCommand;
        if (info->dwMask & TBIF_IMAGE)
            b.tb.iBitmap = info->iImage;
        if (info->dwMask & TBIF_STATE)
            b.tb.fsState = info->fsState;
        if (info->dwMask & TBIF_STYLE)
            b.tb.fsStyle = info->fsStyle;
        if (info->dwMask & TBIF_LPARAM)
            b.tb.dwData = info->lParam;
        if ((info->dwMask & TBIF_TEXT) && info->pszText)
            b.text = info->pszText;
        // A new text, style, state or image can change the button's width.
        Layout();
        return TRUE;
    }
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SHOWWINDOW:
    case WM_DESTROY:
        // The tooltip is a window of its own and would stay on the screen when the bar is hidden
        // or destroyed.
        if (message == WM_DESTROY || !wParam)
            HideTip();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    {
        // The button under the stylus shows pressed while the stylus stays on it.
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        m_nTracking = ButtonAt(pt);
        if (m_nTracking >= 0)
        {
            const Button& b = m_buttons[static_cast<size_t>(m_nTracking)];
            // Menu buttons are not tracked; they open when the stylus is lifted over them.
            if ((b.tb.fsStyle & TBSTYLE_SEP) || !(b.tb.fsState & TBSTATE_ENABLED) || b.popup)
                m_nTracking = -1;
        }
        // Comes before WaitForTip below, so that a tooltip already shown from hovering goes away
        // and the delay starts afresh.
        HideTip();
        if (m_nTracking >= 0)
        {
            // With the capture the bar also gets the moves and the release outside its window,
            // which end the press properly.
            SetCapture();
            ShowTrackedPressed(true);
            // Held there, the stylus shows the button's tooltip.
            WaitForTip(m_nTracking);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_nTracking >= 0)
        {
            const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            const bool on = ButtonAt(pt) == m_nTracking;
            // Sliding off releases the button's look and sliding back presses it again, but the
            // tooltip does not come back during that press.
            ShowTrackedPressed(on);
            if (!on)
                HideTip();
        }
        return 0;
    case WM_LBUTTONUP:
    {
        const POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        const int at = ButtonAt(pt);
        // Kept because m_nTracking is cleared before the click is judged.
        const int tracked = m_nTracking;
        HideTip();
        if (tracked >= 0)
        {
            // Has to run before m_nTracking is reset, since it finds the button through it.
            ShowTrackedPressed(false);
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that handler
            // then finds no press to cancel.
            m_nTracking = -1;
            if (::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        // A press that moved off its button is no click.
        if (at >= 0 && (tracked < 0 || tracked == at))
            ClickButton(at);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so the press is dropped without a click.
        if (m_nTracking >= 0 && reinterpret_cast<HWND>(lParam) != m_hWnd)
        {
            ShowTrackedPressed(false);
            m_nTracking = -1;
            HideTip();
        }
        return CWnd::WindowProc(message, wParam, lParam);
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Marks each command bar among the direct children of hwnd for repainting, found by class name.
// TRUE only says that hwnd is a window, not that it has a bar.
BOOL DrawMenuBar(HWND hwnd)
{
    if (!::IsWindow(hwnd))
        return FALSE;
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        wchar_t name[64] = {};
        if (::GetClassName(child, name, 64) > 0 && std::wcscmp(name, AFX_COMMANDBAR_CLASS) == 0)
            ::InvalidateRect(child, nullptr, TRUE);
    }
    return TRUE;
}
