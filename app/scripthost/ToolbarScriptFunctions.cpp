// The script toolbar with the scripts' buttons, and the script functions that shape the user
// interface: mode-bar parts, menu items, the message box, the map's "Menu" box and mode box.
#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "attributes/CIconButton.h"
#include "res/OrvaResources.h"
#include "res/SizedIcons.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/ReBar.h"

#include <algorithm>

namespace
{
// Builds a toolbar for script-made buttons and passes other interface requests to the application.
// CreateButton asks the host for the toolbar, which is made on first use, and hands the new button
// over; the host lines the buttons up in a relay window inside a rebar and owns them until
// DestroyToolbar. A press reaches the relay as WM_COMMAND and is sent on to the main window. The
// other handlers reach the application through the host singleton and allow for it being absent.
IScriptHostApp* App()
{
    CScriptHost* host = CScriptHost::GetInstance();
    return host ? host->GetApp() : nullptr;
}

// Null also when the object exists but its window does not, so callers can use the handle without
// a further test.
CWnd* MainWindow()
{
    IScriptHostApp* app = App();
    CWnd* main = app ? app->GetMainWindow() : nullptr;
    return main && main->GetSafeHwnd() ? main : nullptr;
}

void RedrawMenuBar()
{
    if (CWnd* main = MainWindow())
        ::DrawMenuBar(main->GetSafeHwnd());
}

CBasicVariable CreateButton(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 2)
        return CBasicVariable(-1.0);
    long id = scriptvalues::ArgLong(args, 0);
    // A button's command travels in the 16-bit word of its WM_COMMAND: a larger id would arrive
    // cut to another command (65536 + 32827 as Zoom Everything), so no button is made for it.
    if (id < 0 || id > 0xFFFF)
        return CBasicVariable(-1.0);
    // Ids 0 to 20 are a short form: 5 becomes 32941. The range test comes first, and the shifted
    // ids still fit in 16 bits.
    if (id <= 20)
        id += 32936;
    // Only the low 16 bits count as the icon's resource id: 65546 asks for icon 10.
    const UINT icon = scriptvalues::ArgUnsigned(args, 1) & 0xFFFFu;
    // An icon size is held within 0 to 256 pixels, so that no number gives a button beyond the
    // screen or overflows the arithmetic of its rectangle.
    const int size =
        args.size() > 2 ? static_cast<int>(std::clamp(scriptvalues::ArgLong(args, 2), 0L, 256L)) : 16;
    // Three pixels of margin on each side of the icon. The default size 16 gives a side of 22, a
    // toolbar height of 24 and a button from 1 to 23 in both directions.
    const int side = size + 6;
    CScriptHost* host = CScriptHost::GetInstance();
    if (!host)
        return CBasicVariable(-1.0);
    CWnd* toolbar = host->GetScriptToolbar(side + 2);
    if (!toolbar)
        return CBasicVariable(-1.0);
    auto* button = new CIconButton;
    const RECT rect{1, 1, side + 1, side + 1};
    // Created without WS_VISIBLE, because AddToolbarButton still has to change its parent and move
    // it; it is shown only once it is in place.
    button->Create(L"", WS_CHILD | BS_OWNERDRAW, rect, toolbar, static_cast<UINT>(id));
    // The icon is drawn at the size asked for, so that it fills the button as the 16-pixel one
    // fills the standard button.
    if (HICON hIcon = OrvaLoadIcon(icon, size))
        button->SetIcon(hIcon);
    // From here the host owns the button and may already have deleted it, so it must not be used
    // after this call.
    host->AddToolbarButton(button);
    return CBasicVariable(-1.0);
}

// Parts are changed only for the arguments given: with one argument, parts 2 and 0 stay as they
// are. Parts 1 and 2 are also stored as view options; part 0 is only shown or hidden.
CBasicVariable ToolbarShow(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    IScriptHostApp* app = App();
    if (app)
    {
        const bool zoom = scriptvalues::ArgLong(args, 0) != 0;
        app->ShowModeBarPart(1, zoom);
        app->SetToolbarViewOption(1, zoom);
        if (args.size() > 1)
        {
            const bool varirary = scriptvalues::ArgLong(args, 1) != 0;
            app->ShowModeBarPart(2, varirary);
            app->SetToolbarViewOption(2, varirary);
        }
        if (args.size() > 2)
            app->ShowModeBarPart(0, scriptvalues::ArgLong(args, 2) != 0);
    }
    RedrawMenuBar();
    return CBasicVariable(1.0);
}

// Serves two script functions. Selector 1 returns the number of top-level items and changes
// nothing; selector 0 removes an item. The argument test stands before that choice, so both need
// two arguments.
CBasicVariable RemoveMenu(COrvaBasic*, CBasicVarArray& args, int nSelector)
{
    IScriptHostApp* app = App();
    CMenu* menu = app ? app->GetMainMenu() : nullptr;
    if (!menu || args.size() < 2)
        return CBasicVariable(-1.0);
    const UINT position = static_cast<UINT>(scriptvalues::ArgLong(args, 0));
    // The second argument says how to read the first: nonzero takes it as a position counted from
    // 0, zero as a command id.
    const UINT flags = scriptvalues::ArgLong(args, 1) != 0 ? MF_BYPOSITION : MF_BYCOMMAND;
    if (nSelector == 1)
        return CBasicVariable(static_cast<int>(menu->GetMenuItemCount()));
    menu->RemoveMenu(position, flags);
    // Windows does not repaint a menu bar when its menu changes, so the removed item would stay
    // visible without this.
    RedrawMenuBar();
    app->UpdateModeBarMenuStates();
    return CBasicVariable(1.0);
}

CBasicVariable ShowZoomMenu(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    IScriptHostApp* app = App();
    // The application can refuse the change, and the script then gets the same -1 as when there is
    // no application.
    if (!app || !app->SetMapMenuBox(scriptvalues::ArgLong(args, 0) != 0))
        return CBasicVariable(-1.0);
    return CBasicVariable(1.0);
}

CBasicVariable MessageBoxFunction(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    if (IScriptHostApp* app = App())
        app->ShowMessage(args[0].GetStringValue());
    return CBasicVariable(1.0);
}

// Take a window title and do nothing with it.
CBasicVariable WindowByTitle(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    (void)args[0].GetStringValue();
    return CBasicVariable(1.0);
}

CBasicVariable SetModeBox(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    if (IScriptHostApp* app = App())
        app->SetModeBoxText(args[0].GetStringValue());
    return CBasicVariable(1.0);
}

const SScriptFunction kToolbarFunctions[] = {
    {L"orva_messagebox", MessageBoxFunction, 0}, {L"orva_centerwindow", WindowByTitle, 2},
    {L"orva_windowtotop", WindowByTitle, 0},     {L"orva_removemenu", RemoveMenu, 0},
    {L"orva_getnummenuitems", RemoveMenu, 1},    {L"orva_setmodebox", SetModeBox, 0},
    {L"orva_createbutton", CreateButton, 0},     {L"orva_toolbarshow", ToolbarShow, 0},
    {L"orva_showzoommenu", ShowZoomMenu, 0},
};
} // namespace

SScriptFunctionFamily GetToolbarScriptFunctions()
{
    return {kToolbarFunctions, std::size(kToolbarFunctions)};
}

// Takes only messages with notification code 0, which a button click sends, and ids from 1 to
// 64000. Everything else goes to the base class.
BOOL CScriptButtonWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == 0 && id >= 1 && id <= 64000)
    {
        OnButtonCommand(id);
        return TRUE;
    }
    return CStatic::OnCommand(wParam, lParam);
}

// The upper limit is tested again so that a direct call is held to it too. With a zero high word
// and no control handle, the main window receives the press in the form of a menu command.
void CScriptButtonWnd::OnButtonCommand(UINT id)
{
    if (id > 64000)
        return;
    if (CWnd* main = MainWindow())
        main->SendMessage(WM_COMMAND, id, 0);
}

// The height counts only when the toolbar is first made; later calls return the existing one
// unchanged, even for a larger button. The member is set last, so a failed creation leaves it null
// and the next call tries again.
CWnd* CScriptHost::GetScriptToolbar(int height)
{
    if (m_pScriptToolbar)
        return m_pScriptToolbar;
    CWnd* main = MainWindow();
    if (!main)
        return nullptr;
    // A rebar docked at the bottom of the main window, its one band the relay window.
    auto* bar = new CReBar;
    if (!bar->Create(main, RBS_BANDBORDERS,
                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM, AFX_IDW_REBAR))
    {
        delete bar;
        return nullptr;
    }
    RECT client{};
    main->GetClientRect(&client);
    const RECT relay{0, 0, client.right, height};
    // The relay must have its window before AddBar, since a band is given an existing child
    // window. It spans the client width that the main window has at this moment.
    m_ButtonRelay.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, relay, bar, 0xFFFF);
    bar->AddBar(&m_ButtonRelay, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    m_pScriptToolbar = bar;
    return bar;
}

// Takes ownership in every case: the button is deleted at once if no toolbar can be made,
// otherwise it is kept in m_Buttons.
void CScriptHost::AddToolbarButton(CIconButton* pButton)
{
    if (!pButton)
        return;
    if (!m_pScriptToolbar && !GetScriptToolbar(24))
    {
        delete pButton;
        return;
    }
    // A button sends its WM_COMMAND to its parent. It was created on the rebar, so without this
    // step its clicks would not reach the relay's OnCommand.
    pButton->SetParent(&m_ButtonRelay);
    if (!m_Buttons.empty())
    {
        RECT all{};
        // The box around all present buttons is gathered in screen coordinates and then converted
        // to the relay's. The new button goes 2 pixels to its right, level with its top: after one
        // standard button ending at 23, the next starts at 25. The first button keeps the place it
        // was created at.
        m_Buttons.front()->GetWindowRect(&all);
        for (CIconButton* b : m_Buttons)
        {
            RECT r{};
            b->GetWindowRect(&r);
            ::UnionRect(&all, &all, &r);
        }
        m_ButtonRelay.ScreenToClient(&all);
        RECT own{};
        pButton->GetClientRect(&own);
        pButton->MoveWindow(all.right + 2, all.top, own.right, own.bottom, TRUE);
    }
    pButton->ShowWindow(SW_SHOW);
    m_Buttons.push_back(pButton);
}

// Goes from the inside out: buttons, relay, then rebar, so each child window is gone before its
// parent. The relay is a member, so only its window is destroyed, while the buttons and the rebar
// are deleted as well. Clearing the list and the pointer lets GetScriptToolbar build a new toolbar
// later.
void CScriptHost::DestroyToolbar()
{
    for (CIconButton* b : m_Buttons)
    {
        if (b->GetSafeHwnd())
            b->DestroyWindow();
        delete b;
    }
    m_Buttons.clear();
    if (m_ButtonRelay.GetSafeHwnd())
        m_ButtonRelay.DestroyWindow();
    if (m_pScriptToolbar)
    {
        if (m_pScriptToolbar->GetSafeHwnd())
            m_pScriptToolbar->DestroyWindow();
        delete m_pScriptToolbar;
        m_pScriptToolbar = nullptr;
    }
}
