/*
 * Walks message-map tables from the most derived class to CCmdTarget to find and call handlers,
 * and applies update handlers' answers to menu items or controls. CCmdUI::DoUpdate sends itself
 * through OnCmdMsg as the extra argument; the handler calls back into Enable, SetCheck and the
 * like, and the flags left on the CCmdUI tell both functions what happened. The wait-cursor count
 * is separate, process-wide state.
 */
#include "ui/MsgMap.h"

#include "ui/Menu.h"
#include "ui/Wnd.h"

#include <atomic>

#ifndef BM_SETCHECK
#define BM_SETCHECK 0x00F1
#endif

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace
{
std::atomic<int> g_waitCursor{0};

// Example: a notify code of -2 is 0xFFFFFFFE in the table but arrives as 0xFFFE; the low words
// agree. Command codes compare whole, so CN_UPDATE_COMMAND_UI (0xFFFFFFFF) never matches a 16-bit
// 0xFFFF.
bool CodeMatches(const AFX_MSGMAP_ENTRY& e, UINT message, UINT code)
{
    // Notification codes are compared in their low 16 bits: WM_NOTIFY routing carries them so.
    if (message == WM_NOTIFY)
        return LOWORD(e.nCode) == LOWORD(code);
    return e.nCode == code;
}
} // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The null pfn ends the table at once and the null base getter ends every walk up the chain.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT nMessage, UINT nCode,
                                                     UINT nID)
{
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
        {
            // A registered message's number is read through the pointer at each lookup, so the
            // variable may be filled after the table is built. While it is still 0 it matches
            // nothing.
            UINT msg = e->pnMessage ? *e->pnMessage : e->nMessage;
            if (msg == nMessage && msg != 0 && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT message = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(static_cast<UINT>(nCode)) == WM_NOTIFY)
    {
        message = WM_NOTIFY;
        code = LOWORD(static_cast<UINT>(nCode));
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
        {
            if (e->pnMessage || e->nMessage != message || !CodeMatches(*e, message, code) || nID < e->nID ||
                nID > e->nLastID)
                continue;
            // A query stops before the thunk, so pExtra is not touched.
            if (pHandlerInfo)
            {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            LRESULT result = 0;
            AFX_MSGCALL call{message, 0, 0, nID, pExtra, &result};
            if (nCode == CN_UPDATE_COMMAND_UI)
            {
                auto* ui = static_cast<CCmdUI*>(pExtra);
                // Cleared first so that a TRUE afterwards can only come from this handler calling
                // ContinueRouting, which is reported as not handled.
                ui->m_bContinueRouting = FALSE;
                e->pfn(this, call);
                return ui->m_bContinueRouting ? FALSE : TRUE;
            }
            // A handler that declines ends the search here too: its FALSE goes to the caller, and
            // base-class entries are not tried.
            return e->pfn(this, call);
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    ++g_waitCursor;
}

void CCmdTarget::EndWaitCursor()
{
    int v = g_waitCursor.load();
    // A failed exchange reloads v, so the zero test is repeated and a surplus call cannot take the
    // count below 0.
    while (v > 0 && !g_waitCursor.compare_exchange_weak(v, v - 1))
    {
    }
}

void CCmdTarget::RestoreWaitCursor() {}

BOOL AfxIsWaitCursorShown()
{
    return g_waitCursor.load() > 0 ? TRUE : FALSE;
}

// ---- CCmdUI -------------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu)
    {
        if (m_pSubMenu)
            return; // popups are left as they are
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    else if (m_pOther)
    {
        // Focus moves to the parent before the control is disabled, or keyboard input would stay
        // with a window that cannot take it.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that the handler decided the state itself; the early return for popups leaves
    // it unset.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu)
    {
        if (m_pSubMenu)
            return;
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther)
    {
        wchar_t cls[16] = {};
        ::GetClassName(m_pOther->m_hWnd, cls, 16);
        // BM_SETCHECK has its meaning only for button controls, so other window classes are left
        // alone.
        if (_wcsicmp(cls, L"BUTTON") == 0)
            m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu && !m_pSubMenu)
    {
        MENUITEMINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_TYPE | MIIM_STATE;
        if (m_pMenu->GetMenuItemInfo(m_nIndex, &info, TRUE))
        {
            info.fMask = MIIM_TYPE | MIIM_STATE;
            info.fType |= MFT_RADIOCHECK;
            // Only this item changes; its siblings in the group need their own SetRadio(FALSE).
            info.fState = bOn ? (info.fState | MFS_CHECKED) : (info.fState & ~MFS_CHECKED);
            info.dwTypeData = nullptr;
            m_pMenu->SetMenuItemInfo(m_nIndex, &info, TRUE);
        }
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu)
    {
        if (m_pSubMenu)
            return;
        // ModifyMenu replaces the item's flags, so a greyed or checked item would lose that state
        // if it were not passed back.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    }
    else if (m_pOther)
    {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || !pTarget)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    // A handler that only called SetCheck also gets here: the item is then enabled if a command
    // handler exists along the route, and greyed if not.
    if (bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info{};
        BOOL hasHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(hasHandler);
    }
    return handled;
}
