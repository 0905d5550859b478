/*
 * Builds and runs the main frame's three command bars: slot 0 holds the menu bar at the bottom,
 * slot 1 the zoom bar and slot 2 the mode bar. Init creates them and restores the stored button
 * visibility and layout. ShowBar and HideBar then keep the stacking places that Layout turns into
 * window positions, and SaveLayout stores them. The Update methods read the application's modes,
 * the active document and the view's map, and grey, enable or tick menu items and buttons to
 * match. They find submenus by position, and they leave the menus alone until the application has
 * a main window.
 */
#include "shell/CModeBar.h"

#include "shell/CMainFrame.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"

#include "geometry/draw/CCADElement.h"
#include "mapcontrol/CMapControl.h"
#include "project/COrvaFieldDoc.h"
#include "res/ShellRes.h"
#include "ui/Gdi.h"

#include <vector>

namespace
{
constexpr DWORD kMenuBarStyle = 0x40002802;
constexpr DWORD kBarStyle = 0x40002800;
// Twelve buttons of 23 pixels would need 276, so Create narrows those of the zoom bar to 20 (12 x
// 20 = 240) and keeps only the height from here.
const SIZE kButton{23, 21};
const SIZE kImage{16, 15};

// Ties a stored setting to a button: the value name in the "Persist" section, the state used when
// nothing is stored (1 shown, 0 hidden) and the command. LoadButtonVisibility and
// SaveButtonVisibility both walk this table, so renaming a key drops the user's stored choice for
// that button.
struct ButtonKey
{
    const wchar_t* key;
    int def;
    UINT command;
};
const ButtonKey kButtonKeys[] = {
    {L"ZmEv", 1, 32827},      {L"ZmLg", 1, 32794},      {L"ZmWn", 1, 32795},      {L"ZmIn", 1, 32797},
    {L"ZmOt", 1, 32798},      {L"ZmPt", 1, 32796},      {L"ZmPv", 1, 32828},      {L"ZmNx", 0, 32974},
    {L"ZmRf", 1, 32871},      {L"ZmLy", 1, 32872},      {L"ZmSv", 1, 32874},      {L"FGPS", 1, 33305},
    {L"MdAl", 1, 32842},      {L"MdLg", 1, 32781},      {L"MdLa", 1, 32800},      {L"MdLs", 1, 32930},
    {L"Varirary1", 0, 32889}, {L"Varirary2", 0, 32806}, {L"Varirary3", 0, 33318}, {L"Varirary4", 0, 33317},
    {L"Varirary5", 0, 32896}, {L"Varirary6", 0, 32785}, {L"Varirary7", 0, 33308}, {L"Varirary8", 0, 32834}};

COrvaFieldApp& App()
{
    // Dereferences without a test, so the application object must exist before any method that
    // calls App() runs.
    return *GetOrvaApp();
}

// The view's map control, or null.
CMapControl* ViewMap()
{
    CMainFrame* frame = App().GetMainFrame();
    auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
    return view ? view->GetMap() : nullptr;
}

// The three bars of the main frame: a tap on any of them first brings the menus' enabled and
// checked states up to date, so that the menu or drop-down it opens shows them current.
class CMainCommandBar : public CDialogCommandBar
{
public:
    using CDialogCommandBar::CDialogCommandBar;
    // The refresh runs before the base class sees the tap, and the base result is returned
    // unchanged, so the tap itself still goes through. Without a main window the refresh is
    // skipped.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        COrvaFieldApp* app = GetOrvaApp();
        if (msg->message == WM_LBUTTONDOWN && app && app->m_pMainWnd)
        {
            if (CMainFrame* frame = app->GetMainFrame())
                frame->m_ModeBar.UpdateMenus();
            OnUpdateCmdUI(this, FALSE);
        }
        return CDialogCommandBar::PreTranslateMessage(msg);
    }
};

// Short faces of the menu bar's two bar switches; the zoom and mode bars show their pictures.
struct ButtonFace
{
    UINT command;
    const wchar_t* text;
};
const ButtonFace kFaces[] = {{ID_TOGGLE_MODEBAR, L"M"}, {ID_TOGGLE_ZOOMBAR, L"Z"}};

// The bar's tooltip texts, one for each of its buttons in order (TB_SETTOOLTIPS).
void SetTooltips(CDialogCommandBar* bar, const CString* texts, int count)
{
    // TB_SETTOOLTIPS takes an array of string pointers, so the CString array is first turned into
    // one. The texts array must hold at least count entries: 22 for the mode bar, 12 for the zoom
    // bar.
    std::vector<LPCTSTR> list;
    for (int i = 0; i < count; ++i)
        list.push_back(texts[i]);
    bar->SendMessage(TB_SETTOOLTIPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(list.data()));
}

// Called for all three bars; a bar that lacks one of the commands skips that face, so the same
// loop suits each of them.
void SetFaces(CDialogCommandBar* bar)
{
    for (const ButtonFace& f : kFaces)
    {
        if (bar->CommandToIndex(f.command) < 0)
            continue;
        TBBUTTONINFO info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_TEXT;
        // TBBUTTONINFO wants a writable text pointer, hence the copy into a CString and the
        // GetBuffer and ReleaseBuffer pair around the message.
        CString text = f.text;
        info.pszText = text.GetBuffer();
        info.cchText = text.GetLength();
        bar->SendMessage(TB_SETBUTTONINFO, f.command, reinterpret_cast<LPARAM>(&info));
        text.ReleaseBuffer();
    }
}
} // namespace

CModeBar::CModeBar()
{
    for (int i = 0; i < 12; ++i)
    {
        const UINT ids[] = {469, 472, 473, 470, 471, 477, 474, 916, 478, 475, 476, 33446};
        m_ZoomTips[i].LoadString(ids[i]);
    }
    // Three entries share text 480 and seven share 481, matching the groups of three and seven
    // alternative buttons that Create sets up on the mode bar. The literals below fill entries 14
    // to 21.
    const UINT modeIds[] = {480, 480, 480, 481, 481, 481, 481, 481, 481, 481, 479, 482, 483, 915};
    for (int i = 0; i < 14; ++i)
        m_ModeTips[i].LoadString(modeIds[i]);
    const wchar_t* rest[] = {L"Grid Generator",   L"Log Interval", L"Merge Polygon", L"Split Polygon",
                             L"Measurement Tool", L"Navigate",     L"Buffer Tool",   L"Export to File"};
    for (int i = 0; i < 8; ++i)
        m_ModeTips[14 + i] = rest[i];
}

// The bar objects belong to this class. A window may already have gone with its parent frame, so
// it is destroyed only if it still exists; the object is deleted either way and its slot cleared.
CModeBar::~CModeBar()
{
    for (CDialogCommandBar*& bar : m_pBars)
    {
        if (bar && ::IsWindow(bar->m_hWnd))
            bar->DestroyWindow();
        delete bar;
        bar = nullptr;
    }
}

void CModeBar::Init(CMainFrame* frame)
{
    // Must be set before Create, because Create shows the menu bar and Layout does nothing without
    // a frame.
    m_pFrame = frame;
    Create(frame);
    LoadLayout();
}

void CModeBar::Create(CMainFrame* frame)
{
    auto* menuBar = new CMainCommandBar(frame);
    menuBar->Create(frame, kMenuBarStyle, AFX_IDW_CONTROLBAR_FIRST);
    menuBar->InsertMenuBar(IDR_MAINFRAME);
    m_hMenu = menuBar->GetMenuBar();
    menuBar->LoadToolBar(IDR_MENUBAR_TOOLBAR);
    menuBar->SetSizes(kButton, kImage);
    // The slot is filled before ShowBar, since Layout returns at once while slot 0 is empty.
    m_pBars[0] = menuBar;
    ShowBar(menuBar, 0);
    m_bVisible[0] = true;

    auto* modeBar = new CMainCommandBar(frame);
    modeBar->Create(frame, kBarStyle, AFX_IDW_CONTROLBAR_FIRST);
    modeBar->LoadToolBar(IDR_MODEBAR);
    SetTooltips(modeBar, m_ModeTips, 22);
    modeBar->SetSizes(kButton, kImage);
    // Gives the buttons at positions 0 to 2 and 4 to 10 a drop-down arrow. Each is read, deleted
    // and inserted again at the same position, so the positions used by ShowPosition stay valid.
    // The map filled here tells GetDropDownMenu which menu belongs to the command.
    for (int pos = 0; pos <= 10; ++pos)
    {
        if (pos == 3)
            continue;
        TBBUTTON b{};
        modeBar->GetButton(pos, &b);
        modeBar->DeleteButton(pos);
        b.fsStyle |= TBSTYLE_DROPDOWN;
        modeBar->InsertButton(pos, &b);
        m_DropDownMenus[static_cast<UINT>(b.idCommand)] = pos <= 2 ? IDR_LOGWITH_MENU : IDR_STYLUS_MENU;
    }
    modeBar->SetSizes(kButton, kImage);
    ShowPosition(modeBar, 1, false);
    ShowPosition(modeBar, 2, false);
    m_pBars[2] = modeBar;

    auto* zoomBar = new CMainCommandBar(frame);
    zoomBar->Create(frame, kBarStyle, AFX_IDW_CONTROLBAR_FIRST);
    zoomBar->LoadToolBar(IDR_ZOOMBAR);
    SetTooltips(zoomBar, m_ZoomTips, 12);
    // Twelve zoom buttons share the screen's 240 pixels: none is cut at the right edge.
    zoomBar->SetSizes(SIZE{20, kButton.cy}, kImage);
    m_pBars[1] = zoomBar;

    // All three slots must be filled by now, as SetFaces uses the pointer without a test.
    for (CDialogCommandBar* bar : m_pBars)
        SetFaces(bar);
    // The frame gets the same pointers but not their ownership; the destructor here deletes the
    // bars. The list order is menu, mode, zoom, which differs from the slot order 0, 1, 2.
    frame->m_listControlBars.clear();
    frame->m_listControlBars.push_back(m_pBars[0]);
    frame->m_listControlBars.push_back(m_pBars[2]);
    frame->m_listControlBars.push_back(m_pBars[1]);
    frame->m_hCommandBar = m_pBars[0]->m_hWnd;
    // Comes last because ShowButton looks for each command in the filled slots.
    LoadButtonVisibility();
}

HWND CModeBar::GetBarWindow(int index) const
{
    CDialogCommandBar* bar = GetBar(index);
    return bar ? bar->m_hWnd : nullptr;
}

// Child windows of a bar count as the bar itself; a null handle gives false.
bool CModeBar::IsBarWindow(HWND hwnd) const
{
    for (CDialogCommandBar* bar : m_pBars)
        if (bar && hwnd && (bar->m_hWnd == hwnd || ::IsChild(bar->m_hWnd, hwnd)))
            return true;
    return false;
}

// HideButton works by command, so the position is first translated through GetButton. A missing
// bar, a position without a button or a command of 0, as separators have, is ignored.
void CModeBar::ShowPosition(CDialogCommandBar* bar, int position, bool show)
{
    TBBUTTON b{};
    if (bar && bar->GetButton(position, &b) && b.idCommand != 0)
        bar->HideButton(static_cast<UINT>(b.idCommand), show ? FALSE : TRUE);
}

// A bar that was hidden takes place 1, right above the menu bar, and pushes the other visible one
// up. With the zoom bar at 1, showing the mode bar gives mode 1 and zoom 2. Showing a bar that is
// already visible leaves the order alone. Place -1 means hidden and is never shifted.
void CModeBar::ShowBar(CDialogCommandBar* bar, int index)
{
    if (!bar || index < 0 || index > 2)
        return;
    if (!m_bVisible[index])
    {
        m_bVisible[index] = true;
        if (index != 0)
        {
            for (int i = 1; i <= 2; ++i)
                if (i != index && m_nOrder[i] != -1)
                    ++m_nOrder[i];
            m_nOrder[index] = 1;
        }
    }
    bar->ShowWindow(SW_SHOW);
    Layout();
}

// Closes the gap in the order: with mode at 1 and zoom at 2, hiding mode brings zoom down to 1.
// The windows do not move here, so the caller must run Layout afterwards.
void CModeBar::HideBar(int index)
{
    if (index < 0 || index > 2)
        return;
    CDialogCommandBar* bar = GetBar(index);
    if (bar)
        bar->ShowWindow(SW_HIDE);
    if (!m_bVisible[index])
        return;
    m_bVisible[index] = false;
    if (index != 0)
    {
        for (int i = 1; i <= 2; ++i)
            if (i != index && m_nOrder[i] > m_nOrder[index])
                --m_nOrder[i];
        m_nOrder[index] = -1;
    }
}

// Puts the menu bar at the bottom of the client area and stacks the visible bars above it by their
// place. For example, with base 290, a bar height of 26 and an overlap of 2, place 1 starts at 266
// and place 2 at 242.
void CModeBar::Layout()
{
    if (!m_pBars[0] || !m_pFrame)
        return;
    CRect client;
    m_pFrame->GetClientRect(&client);
    CRect r0;
    m_pBars[0]->GetWindowRect(&r0);
    const int base = client.Height() - r0.Height();
    m_pBars[0]->MoveWindow(0, base, client.Width(), r0.Height(), TRUE);
    for (int i = 1; i <= 2; ++i)
    {
        if (!m_bVisible[i] || !m_pBars[i] || m_nOrder[i] < 1)
            continue;
        CRect r;
        m_pBars[i]->GetWindowRect(&r);
        const int top = base - m_nOrder[i] * (r.Height() - m_nOverlap);
        // One pixel wider than the client area on each side, so the bar's left and right edges
        // fall outside it.
        m_pBars[i]->MoveWindow(-1, top, client.Width() + 2, r.Height(), TRUE);
    }
}

// Makes a bar available or withdraws it together with its toggle button on the menu bar. Index 0
// only shows or hides the menu bar window. For the others, index must be 1 or 2.
void CModeBar::SetBarFeature(int index, bool show)
{
    if (index == 0)
    {
        if (m_pBars[0])
            m_pBars[0]->ShowWindow(show ? SW_SHOW : SW_HIDE);
        return;
    }
    const UINT toggle = index == 1 ? ID_TOGGLE_ZOOMBAR : ID_TOGGLE_MODEBAR;
    bool& appFlag = index == 1 ? App().m_ShowZoomBar : App().m_ShowModeBar;
    CDialogCommandBar* menuBar = m_pBars[0];
    if (!menuBar)
        return;
    // The toggle's hidden state records whether the feature is off, so a call that changes nothing
    // falls through both branches and keeps the user's current bar state.
    const bool toggleHidden = menuBar->IsButtonHidden(toggle) != FALSE;
    if (!show && !toggleHidden)
    {
        menuBar->HideButton(toggle, TRUE);
        if (m_bVisible[index])
            HideBar(index);
        appFlag = false;
        menuBar->CheckButton(toggle, FALSE);
        // Needed because HideBar changes the order without moving the remaining bar.
        Layout();
    }
    else if (show && toggleHidden)
    {
        menuBar->HideButton(toggle, FALSE);
        if (!m_bVisible[index])
            ShowBar(m_pBars[index], index);
        appFlag = true;
        menuBar->CheckButton(toggle, TRUE);
        Layout();
    }
}

// Returns the first slot whose bar has the command, or -1, which ShowButton and IsButtonVisible
// treat as nothing to show.
int CModeBar::FindBarOfCommand(UINT command) const
{
    for (int i = 0; i < 3; ++i)
        if (m_pBars[i] && m_pBars[i]->CommandToIndex(command) >= 0)
            return i;
    return -1;
}

void CModeBar::ShowButton(UINT command, bool show)
{
    const int bar = FindBarOfCommand(command);
    if (bar >= 0)
        m_pBars[bar]->HideButton(command, show ? FALSE : TRUE);
}

bool CModeBar::IsButtonVisible(UINT command) const
{
    const int bar = FindBarOfCommand(command);
    // Looks at the button's own hidden flag only: a button on a hidden bar still counts as
    // visible.
    return bar >= 0 && !m_pBars[bar]->IsButtonHidden(command);
}

// Picks the one button shown out of a group of alternatives. Group 0 covers positions 0 to 2, any
// other group positions 4 to 10. The menus are refreshed first, even if the mode bar does not
// exist.
void CModeBar::SetDropDownButton(int value, bool sticky, int group)
{
    (void)sticky;
    UpdateLogWithMenu();
    UpdateStylusMenu();
    UpdateMeasureMenu();
    CDialogCommandBar* bar = m_pBars[2];
    if (!bar)
        return;
    if (group == 0)
    {
        // Values 0 and 1 are crossed over: 0 shows position 1, 1 shows position 0, 2 shows
        // position 2, and other values fall back to position 0.
        const int visible = value == 0 ? 1 : value == 1 ? 0 : value == 2 ? 2 : 0;
        for (int pos = 0; pos <= 2; ++pos)
            ShowPosition(bar, pos, pos == visible);
    }
    else
    {
        // Values 0 to 5 map to positions 4 to 9, so 3 shows position 7; everything else shows
        // position 10.
        const int visible = value >= 0 && value <= 5 ? 4 + value : 10;
        for (int pos = 4; pos <= 10; ++pos)
            ShowPosition(bar, pos, pos == visible);
    }
}

void CModeBar::UpdateModeButtons()
{
    CDialogCommandBar* bar = m_pBars[2];
    if (!bar)
        return;
    COrvaFieldApp& app = App();
    const bool sticky = app.IsStickyLogMode();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    CString text;
    // GetLogAnotherText is asked only when a document is active; without one the button is
    // disabled.
    const bool another = doc && doc->GetLogAnotherText(CString(), text);
    auto enable = [&](UINT id, bool on)
    {
        if (bar->CommandToIndex(id) >= 0)
            bar->EnableButton(id, on ? TRUE : FALSE);
    };
    enable(ID_NAVIGATE, !sticky && !app.m_NoGps);
    enable(ID_LOG_ANOTHER, !sticky && another);
    enable(ID_LOG_POINT, !sticky);
    // Depends on the map mode alone, unlike the other buttons here, which sticky logging disables.
    enable(ID_STICKY_LOG, app.GetMapMode() == 0 || app.GetMapMode() == 4);
    enable(ID_LOG_INTERVAL, !sticky && !app.m_NoGps);
}

// Checks at most the first six buttons of the menu bar; without a menu bar nothing counts as
// pressed.
bool CModeBar::NoMenuButtonPressed() const
{
    if (!m_pBars[0])
        return true;
    for (int i = 0; i < 6 && i < m_pBars[0]->GetButtonCount(); ++i)
    {
        TBBUTTON b{};
        m_pBars[0]->GetButton(i, &b);
        if (b.fsState & TBSTATE_PRESSED)
            return false;
    }
    return true;
}

void CModeBar::LoadButtonVisibility()
{
    for (const ButtonKey& k : kButtonKeys)
        ShowButton(k.command, App().GetProfileInt(L"Persist", k.key, k.def) != 0);
    // Runs after the single buttons are restored, so its choice among the alternative buttons has
    // the last word.
    LoadLayout();
}

void CModeBar::SaveButtonVisibility()
{
    for (const ButtonKey& k : kButtonKeys)
        App().WriteProfileInt(L"Persist", k.key, IsButtonVisible(k.command) ? 1 : 0);
    SaveLayout();
}

void CModeBar::LoadLayout()
{
    COrvaFieldApp& app = App();
    const int logMode = static_cast<int>(app.GetProfileInt(L"Persist", L"LogMode", 1));
    const int stylus = static_cast<int>(app.GetProfileInt(L"Persist", L"StylusMode", 4));
    if (CDialogCommandBar* bar = m_pBars[2])
    {
        // Same crossing as in SetDropDownButton, but an unknown stored value gives -1, which
        // matches no position and hides all three buttons.
        const int visible = logMode == 1 ? 0 : logMode == 0 ? 1 : logMode == 2 ? 2 : -1;
        for (int pos = 0; pos <= 2; ++pos)
            ShowPosition(bar, pos, pos == visible);
        for (int pos = 4; pos <= 10; ++pos)
            ShowPosition(bar, pos, pos == stylus + 4);
    }
    const int menus = static_cast<int>(app.GetProfileInt(L"Persist", L"menusorder", -1));
    const int zooms = static_cast<int>(app.GetProfileInt(L"Persist", L"zoomsorder", -1));
    const int modes = static_cast<int>(app.GetProfileInt(L"Persist", L"modesorder", -1));
    (void)menus;
    const bool zoomOn = app.GetProfileInt(L"Persist", L"ZoomButtonSelected", 0) == 1;
    const bool modeOn = app.GetProfileInt(L"Persist", L"ModeButtonSelected", 0) == 1;
    // Until the main window is set, the bars are left as they are and only the buttons and stored
    // values are read.
    if (m_pFrame && app.m_pMainWnd)
    {
        // Each toggle shows its bar at the bottom place: the bar stored higher goes first.
        if (zooms < modes)
        {
            // Example: zoom stored at 1 and mode at 2. Mode is shown first and takes place 1, then
            // zoom takes place 1 and pushes mode to 2. If one of them is hidden (-1), the order of
            // the calls does not matter.
            m_pFrame->ShowModeBarToolbar(modeOn);
            m_pFrame->ShowZoomBarToolbar(zoomOn);
        }
        else
        {
            m_pFrame->ShowZoomBarToolbar(zoomOn);
            m_pFrame->ShowModeBarToolbar(modeOn);
        }
    }
    UpdateStylusMenu();
    UpdateLogWithMenu();
    UpdateMeasureMenu();
}

void CModeBar::SaveLayout()
{
    COrvaFieldApp& app = App();
    app.WriteProfileInt(L"Persist", L"ModeBarLogWith", app.GetLogWith());
    app.WriteProfileInt(L"Persist", L"ModeBarStylus", app.GetMapMode() + 4);
    app.WriteProfileInt(L"Persist", L"ZoomButtonSelected", m_bVisible[1] ? 1 : 0);
    app.WriteProfileInt(L"Persist", L"ModeButtonSelected", m_bVisible[2] ? 1 : 0);
    app.WriteProfileInt(L"Persist", L"menusorder", m_nOrder[0]);
    app.WriteProfileInt(L"Persist", L"zoomsorder", m_nOrder[1]);
    app.WriteProfileInt(L"Persist", L"modesorder", m_nOrder[2]);
}

// Hangs a popup under the top-level menu at the given position; false if there is no such submenu
// or the append fails. After a success the popup is destroyed along with its parent menu, so the
// caller must not destroy it separately.
bool CModeBar::AppendPopup(int position, HMENU popup, const CString& text)
{
    HMENU sub = m_hMenu ? ::GetSubMenu(m_hMenu, position) : nullptr;
    if (!sub)
        return false;
    const bool ok = ::AppendMenu(sub, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text) != FALSE;
    RefreshMenuBar();
    return ok;
}

void CModeBar::RefreshMenuBar()
{
    if (m_pBars[0])
        m_pBars[0]->Invalidate();
    UpdateLogWithMenu();
    UpdateMeasureMenu();
    UpdateStylusMenu();
}

// Returns 0 for a command that has no drop-down menu.
UINT CModeBar::GetDropDownMenu(UINT command) const
{
    auto it = m_DropDownMenus.find(command);
    return it == m_DropDownMenus.end() ? 0 : it->second;
}

// Menu updaters.

HMENU CModeBar::SubMenu(int top, int second) const
{
    // Both arguments are zero-based positions, so inserting or moving an item in the menu resource
    // means adjusting the numbers passed by the updaters. A missing level gives null, which
    // EnableByPosition accepts.
    HMENU t = m_hMenu ? ::GetSubMenu(m_hMenu, top) : nullptr;
    return t ? ::GetSubMenu(t, second) : nullptr;
}

void CModeBar::EnableByPosition(HMENU menu, int position, bool enable)
{
    // Positions past the end are skipped, so a shorter menu does no harm.
    if (menu && position < ::GetMenuItemCount(menu))
        ::EnableMenuItem(menu, static_cast<UINT>(position),
                         MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
}

// Logging is locked during sticky logging, without a field view, while the view's panel state is
// not 1, or without a document. Before the menu or main window exists the answer is false.
bool CModeBar::IsLoggingLocked() const
{
    COrvaFieldApp& app = App();
    if (!m_hMenu || !app.m_pMainWnd)
        return false;
    CMainFrame* frame = app.GetMainFrame();
    auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
    return app.IsStickyLogMode() || !view || view->GetPanelState() != 1 || !app.GetActiveDoc();
}

void CModeBar::UpdateLogWithMenu()
{
    if (!m_hMenu || !App().m_pMainWnd)
        return;
    HMENU menu = SubMenu(3, 7);
    if (!menu)
        return;
    const bool locked = IsLoggingLocked();
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        EnableByPosition(menu, i, !locked);
    const int w = App().GetLogWith();
    // 0 means manual and 2 laser; other values count as GPS. The radio call clears the rest of the
    // range, so the GPS command must stay the lowest and the laser command the highest of these
    // ids.
    const UINT checked = w == 0 ? ID_LOG_MANUAL : w == 2 ? ID_LOG_LASER : ID_LOG_GPS;
    ::CheckMenuRadioItem(menu, ID_LOG_GPS, ID_LOG_LASER, checked, MF_BYCOMMAND);
}

// Besides the menu, this also sets the map's edit mode, so every menu refresh brings the map back
// in line with the stylus mode.
void CModeBar::UpdateStylusMenu()
{
    if (!m_hMenu || !App().m_pMainWnd)
        return;
    HMENU menu = SubMenu(1, 0);
    if (!menu)
        return;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
        EnableByPosition(menu, i, !App().IsStickyLogMode());
    const int mode = App().GetMapMode();
    // Modes 0 to 5 map to 32849 to 32854, so mode 3 ticks 32852; other modes tick the last id,
    // 32855.
    const UINT checked = mode >= 0 && mode <= 5 ? 32849 + static_cast<UINT>(mode) : 32855;
    ::CheckMenuRadioItem(menu, 32849, 32855, checked, MF_BYCOMMAND);
    // The map edits what the stylus mode says: redlining in mode 5, the basemap above it, and
    // logged data below it unless the map keeps a target of its own (1).
    if (CMapControl* map = ViewMap())
    {
        if (mode == 5)
            map->SetRedliningMode(true);
        else if (mode > 5)
            map->SetBasemapEditMode(true);
        else if (map->GetEditTarget() != 1)
            map->SetRedliningMode(false);
    }
}

void CModeBar::UpdateMeasureMenu()
{
    if (!m_hMenu || !App().m_pMainWnd)
        return;
    HMENU menu = SubMenu(4, 4);
    COrvaFieldApp& app = App();
    CMainFrame* frame = app.GetMainFrame();
    auto* view = frame ? dynamic_cast<COrvaFieldView*>(frame->GetActiveView()) : nullptr;
    const bool enable = app.GetMapMode() != 5 && !app.IsStickyLogMode() && view &&
                        view->GetPanelState() == 1 && app.GetActiveDoc();
    if (menu)
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
            EnableByPosition(menu, i, enable);
    // The mode bar's measure button follows the same condition, even when the submenu is missing.
    if (m_pBars[2] && m_pBars[2]->CommandToIndex(ID_MEASURE_ENABLE) >= 0)
        m_pBars[2]->EnableButton(ID_MEASURE_ENABLE, enable ? TRUE : FALSE);
    // The labels chosen and whether the tool is on, as the view's map has them.
    CMapControl* map = ViewMap();
    if (!map || !menu)
        return;
    const int labels = map->GetMeasureLabels();
    // With any other label value, both the radio mark and the tick below keep their previous
    // state.
    if (labels != 0 && labels != 1)
        return;
    ::CheckMenuRadioItem(menu, ID_MEASURE_DISTANCES, ID_MEASURE_BEARINGS,
                         labels == 0 ? ID_MEASURE_DISTANCES : ID_MEASURE_BEARINGS, MF_BYCOMMAND);
    ::CheckMenuItem(menu, ID_MEASURE_ENABLE, MF_BYCOMMAND | (map->IsMeasuring() ? MF_CHECKED : MF_UNCHECKED));
}

void CModeBar::UpdateMenus()
{
    // These run first because UpdateMeasureMenu sets all items of the measure menu alike, and the
    // single item refined further down would otherwise be overwritten.
    UpdateLogWithMenu();
    UpdateMeasureMenu();
    UpdateStylusMenu();
    if (!m_hMenu || !App().m_pMainWnd)
        return;
    COrvaFieldApp& app = App();
    const bool locked = IsLoggingLocked();
    HMENU interval = SubMenu(3, 3);
    EnableByPosition(interval, 0, !app.m_NoGps && !locked);
    EnableByPosition(interval, 1, !app.m_NoGps && !locked);
    // Clear and Start Over of the measure tool: left as it is while logging is locked.
    CMapControl* map = ViewMap();
    if (!locked && map)
        EnableByPosition(SubMenu(4, 4), 5, map->IsMeasuring() && app.GetMapMode() != 5);
    // Reverse Line and Line Offset follow the map's selection.
    HMENU lines = SubMenu(1, 7);
    // Without a map the kind is 0, which greys both line items. The CAD element is fetched only
    // for kind 4 and serves Line Offset when it is a polyline; Reverse Line needs kind 1.
    const int kind = map ? map->GetSelectionKind() : 0;
    const CCADElement* cad = kind == 4 ? app.GetSelectedCadElement() : nullptr;
    EnableByPosition(lines, 0, kind == 1 && !locked);
    EnableByPosition(lines, 1,
                     (kind == 1 || kind == 5 || (cad && cad->GetType() == CAD_POLYLINE)) && !locked);
    HMENU logged = SubMenu(1, 9);
    EnableByPosition(logged, 0, !locked);
    EnableByPosition(logged, 1, !locked);
    HMENU more = SubMenu(0, 5);
    COrvaFieldDoc* doc = app.GetActiveDoc();
    EnableByPosition(more, 1, doc && doc->GetPointCount() > 0);
    EnableByPosition(more, 3, !app.m_NoGps && ShellGpsRawLogging());
    HMENU measurements = SubMenu(4, 5);
    for (int i = 0; i < 3; ++i)
        EnableByPosition(measurements, i, !locked);
    HMENU zoom = SubMenu(2, 4);
    const bool open = app.IsProjectOpen();
    // The service callbacks may be unset, so each is tested before it is called; an unset one
    // counts as not ready.
    const bool ready = ShellServices().mapIsReady && ShellServices().mapIsReady();
    for (int i : {1, 2, 9, 10})
        EnableByPosition(zoom, i, open && ready);
    EnableByPosition(zoom, 4, open && doc && doc->GetPointCount() > 0);
    EnableByPosition(zoom, 6, open && app.m_Images.HasVisibleImages());
    EnableByPosition(zoom, 7, open && app.m_Images.HasVisibleImages());
    EnableByPosition(zoom, 3, ShellServices().mapCanZoomPrevious && ShellServices().mapCanZoomPrevious());
    // Zoom Window waits while the background images are being drawn: the rectangle tracker
    // would start over a picture that is still changing.
    const IMapRasterThread* raster = GetMapApp().m_pRasterThread;
    EnableByPosition(zoom, 0, open && !(raster && raster->IsBusy()));
    // The tick is copied from the zoom bar's button, which holds the state of the Zoom Window tool
    // for the menu.
    if (zoom && m_pBars[1])
        ::CheckMenuItem(zoom, 0,
                        MF_BYPOSITION |
                            (m_pBars[1]->IsButtonChecked(ID_ZOOM_WINDOW) ? MF_CHECKED : MF_UNCHECKED));
}
