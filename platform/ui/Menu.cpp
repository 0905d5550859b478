/*
 * Keeps menus entirely in process memory and offers them through the Win32 menu functions and the
 * MFC CMenu class. A menu handle is a counter value cast to HMENU; it is the key of one shared map
 * from handle to item list, guarded by a recursive lock. Nested popups are linked by handle, so
 * searching and destroying walk a tree by repeated lookups. AfxRegisterMenu stores resource tables
 * that LoadMenu later turns into fresh menus. TrackPopupMenu gets a choice from an installed
 * handler or the on-screen tracker and reports it to the owner window, while CMenu forwards to the
 * free functions and manages handle ownership.
 */
#include "ui/Menu.h"

#include "ui/Display.h"
#include "ui/MenuWindow.h"
#include "ui/TestDriver.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{

struct MenuItem
{
    // Stays 0 when MakeItem builds a popup item, because the popup handle takes the place of the
    // command.
    UINT id = 0;
    UINT type = 0;  // MF_SEPARATOR, MF_POPUP, MFT_RADIOCHECK ...
    UINT state = 0; // MF_GRAYED, MF_DISABLED, MF_CHECKED
    std::wstring text;
    // A key into the menu map, not a pointer: a handle whose menu is already destroyed simply
    // fails the lookup. Whenever this is set, type carries MF_POPUP as well.
    HMENU popup = nullptr;
    ULONG_PTR data = 0;
};

struct MenuData
{
    bool popupMenu = false;
    std::vector<MenuItem> items;
    // The wrapper handed out by CMenu::FromHandle, made on first request and owned by the menu, so
    // it dies with the menu.
    std::unique_ptr<CMenu> temp;
};

// The process-wide menu state, made on first use so that menu resources can be registered
// from static initialisers of other files.
struct MenuState
{
    // Recursive because locked code re-enters: erasing a menu in DestroyTree runs the destructor
    // of its temp CMenu, which takes the lock again on the same thread.
    std::recursive_mutex lock;
    std::map<HMENU, std::unique_ptr<MenuData>> menus;
    // Starts at 1 so that a null HMENU is not issued and its lookup fails like that of a destroyed
    // menu.
    UINT_PTR nextMenu = 1;
    // The text pointers in these entries refer to the strings held in texts under the same
    // resource id, so both must be replaced together.
    std::map<UINT, std::vector<AFX_MENU_ITEM>> resources;
    std::map<UINT, std::vector<std::wstring>> texts;
    std::function<UINT(HMENU)> popupHandler;
};
MenuState& State()
{
    static MenuState* state = new MenuState; // never destroyed: menus may outlive exit
    return *state;
}
#define g_menuLock (State().lock)
#define g_menus (State().menus)
#define g_nextMenu (State().nextMenu)
#define g_menuResources (State().resources)
#define g_menuTexts (State().texts)
#define g_popupHandler (State().popupHandler)

using Lock = std::lock_guard<std::recursive_mutex>;

// Call with the lock held. The pointer is good only until the menu is destroyed.
MenuData* Data(HMENU h)
{
    auto it = g_menus.find(h);
    return it == g_menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool popup)
{
    Lock lock(g_menuLock);
    HMENU h = reinterpret_cast<HMENU>(g_nextMenu++);
    auto d = std::make_unique<MenuData>();
    d->popupMenu = popup;
    g_menus[h] = std::move(d);
    return h;
}

// Finds an item by position or by command (searching popups too); the menu holding it into
// *owner.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr)
{
    // The returned item pointer refers into a vector, so an insert into or erase from the owning
    // menu invalidates it.
    MenuData* d = Data(menu);
    if (!d)
        return nullptr;
    // A position counts within this menu alone; popups are not entered.
    if (flags & MF_BYPOSITION)
    {
        if (item >= d->items.size())
            return nullptr;
        if (owner)
            *owner = menu;
        if (index)
            *index = item;
        return &d->items[item];
    }
    for (size_t i = 0; i < d->items.size(); ++i)
    {
        MenuItem& it = d->items[i];
        // Popups and separators can't be found by command, only by position. With duplicate ids
        // the first match in depth-first order wins.
        if (!(it.type & MF_POPUP) && !(it.type & MF_SEPARATOR) && it.id == item)
        {
            if (owner)
                *owner = menu;
            if (index)
                *index = i;
            return &it;
        }
        if (it.popup)
            if (MenuItem* deeper = FindItem(it.popup, item, flags, owner, index))
                return deeper;
    }
    return nullptr;
}

// Turns the packed arguments of the Win32 calls into an item. idNewItem is a popup handle if
// MF_POPUP is set and a command id otherwise.
MenuItem MakeItem(UINT flags, UINT_PTR idNewItem, LPCTSTR text)
{
    MenuItem m;
    // Lookup bits such as MF_BYPOSITION share the same word and are dropped here, so they don't
    // end up in the stored type.
    m.type = flags & (MF_SEPARATOR | MF_POPUP | MFT_RADIOCHECK | MF_BITMAP | MF_OWNERDRAW | MF_MENUBREAK |
                      MF_MENUBARBREAK);
    m.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (flags & MF_POPUP)
        m.popup = reinterpret_cast<HMENU>(idNewItem);
    else
        m.id = static_cast<UINT>(idNewItem);
    // For bitmap and owner-drawn items the Win32 text argument is not a string, so it must not be
    // read as one.
    if (!(flags & MF_SEPARATOR) && !(flags & MF_BITMAP) && !(flags & MF_OWNERDRAW) && text)
        m.text = text;
    return m;
}

// Erases the menu before going down into its popups, so a handle met a second time is no longer
// found and the recursion ends there. Call with the lock held.
void DestroyTree(HMENU h)
{
    auto it = g_menus.find(h);
    if (it == g_menus.end())
        return;
    // The handles are copied first because erasing the entry frees the item list they are read
    // from.
    std::vector<HMENU> popups;
    for (auto& item : it->second->items)
        if (item.popup)
            popups.push_back(item.popup);
    // Clearing the handle makes the wrapper's destructor do nothing when the erase below deletes
    // it; otherwise it would look up the menu in the middle of its removal.
    if (it->second->temp)
        it->second->temp->m_hMenu = nullptr;
    g_menus.erase(it);
    for (HMENU p : popups)
        DestroyTree(p);
}

} // namespace

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

// Takes nested popups along. A parent menu that still lists this one keeps the old handle, which
// later lookups treat as no menu.
BOOL DestroyMenu(HMENU menu)
{
    Lock lock(g_menuLock);
    if (!Data(menu))
        return FALSE;
    DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    Lock lock(g_menuLock);
    return Data(menu) ? TRUE : FALSE;
}

// A popup must already exist when it is added. From then on it is destroyed together with this
// menu unless RemoveMenu takes it out first.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCTSTR text)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    if (!d || ((flags & MF_POPUP) && !Data(reinterpret_cast<HMENU>(idNewItem))))
        return FALSE;
    d->items.push_back(MakeItem(flags, idNewItem, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR text)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    if (!d || ((flags & MF_POPUP) && !Data(reinterpret_cast<HMENU>(idNewItem))))
        return FALSE;
    if (flags & MF_BYPOSITION)
    {
        // A position past the end (e.g. -1) appends.
        size_t at = position >= d->items.size() ? d->items.size() : position;
        d->items.insert(d->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, idNewItem, text));
        return TRUE;
    }
    // By command, the new item goes in front of the match and into the menu that holds it, which
    // may be a nested popup rather than the menu passed in.
    HMENU owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index))
        return FALSE;
    auto& items = Data(owner)->items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), MakeItem(flags, idNewItem, text));
    return TRUE;
}

// Replaces type, state, id, popup and text as a whole; flags left out are therefore cleared. Only
// the item data carries over.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR text)
{
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, position, flags);
    if (!it)
        return FALSE;
    MenuItem m = MakeItem(flags, idNewItem, text);
    HMENU oldPopup = it->popup;
    m.data = it->data;
    *it = m;
    // Passing the same popup handle again keeps that popup alive; a different one, or none,
    // destroys the old tree.
    if (oldPopup && oldPopup != m.popup)
        DestroyTree(oldPopup);
    return TRUE;
}

// Takes the item out but leaves its popup menu alive for the caller to reuse or destroy, unlike
// DeleteMenu.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(g_menuLock);
    HMENU owner = nullptr;
    size_t index = 0;
    if (!FindItem(menu, position, flags, &owner, &index))
        return FALSE;
    auto& items = Data(owner)->items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    Lock lock(g_menuLock);
    HMENU owner = nullptr;
    size_t index = 0;
    MenuItem* it = FindItem(menu, position, flags, &owner, &index);
    if (!it)
        return FALSE;
    // Read before the erase, which invalidates the item pointer.
    HMENU popup = it->popup;
    auto& items = Data(owner)->items;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup)
        DestroyTree(popup);
    return TRUE;
}

// One argument carries both the lookup mode and the new state: with neither MF_GRAYED nor
// MF_DISABLED set, the item becomes enabled. Returns the previous two bits, or -1 if there is no
// such item.
UINT EnableMenuItem(HMENU menu, UINT idItem, UINT enable)
{
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, idItem, enable);
    if (!it)
        return static_cast<UINT>(-1);
    UINT old = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Works like EnableMenuItem for the check mark: a value without MF_CHECKED unchecks, and the
// previous mark is returned.
DWORD CheckMenuItem(HMENU menu, UINT idItem, UINT check)
{
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, idItem, check);
    if (!it)
        return static_cast<DWORD>(-1);
    DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

// Looks only at the items of this menu, not at nested popups. If check lies outside the range, the
// whole range is unchecked and the result is FALSE.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    if (!d)
        return FALSE;
    bool found = false;
    if (flags & MF_BYPOSITION)
    {
        // Bounding last by the item count also keeps the unsigned loop from wrapping past its end.
        if (first > last || last >= d->items.size())
            return FALSE;
        for (UINT i = first; i <= last; ++i)
        {
            auto& it = d->items[i];
            // With first 2, last 4 and check 3, item 3 gets the mark while 2 and 4 lose theirs.
            // Cleared items keep MFT_RADIOCHECK if they had it, since only the state changes.
            if (i == check)
                it.state |= MF_CHECKED, it.type |= MFT_RADIOCHECK, found = true;
            else
                it.state &= ~MF_CHECKED;
        }
        return found ? TRUE : FALSE;
    }
    for (auto& it : d->items)
    {
        if ((it.type & (MF_POPUP | MF_SEPARATOR)) || it.id < first || it.id > last)
            continue;
        if (it.id == check)
            it.state |= MF_CHECKED, it.type |= MFT_RADIOCHECK, found = true;
        else
            it.state &= ~MF_CHECKED;
    }
    return found ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    return d ? static_cast<int>(d->items.size()) : -1;
}

// Gives -1 for a popup or a bad position and 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    if (!d || position < 0 || static_cast<size_t>(position) >= d->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = d->items[static_cast<size_t>(position)];
    if (it.type & MF_POPUP)
        return static_cast<UINT>(-1);
    return (it.type & MF_SEPARATOR) ? 0 : it.id;
}

// Failure is -1, which has every bit set, so callers must compare with it before testing single
// flags.
UINT GetMenuState(HMENU menu, UINT id, UINT flags)
{
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, id, flags);
    if (!it)
        return static_cast<UINT>(-1);
    UINT state = it->state | (it->type & (MF_SEPARATOR | MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK));
    if (it->popup)
    {
        // A popup reports its item count in the high byte.
        MenuData* sub = Data(it->popup);
        // A popup with 3 items adds 0x300. This can only be seen by position, as a search by
        // command skips popups.
        state |= static_cast<UINT>(sub ? sub->items.size() : 0) << 8;
    }
    return state;
}

// Without a buffer it returns the full text length, which callers use to size one. A missing item
// gives 0 and an empty string.
int GetMenuString(HMENU menu, UINT id, LPTSTR buffer, int maxCount, UINT flags)
{
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, id, flags);
    if (!it)
    {
        if (buffer && maxCount > 0)
            buffer[0] = 0;
        return 0;
    }
    if (!buffer || maxCount <= 0)
        return static_cast<int>(it->text.size());
    // One place is kept for the terminator: a 10-character text with maxCount 6 copies 5
    // characters and returns 5.
    int n = std::min(static_cast<int>(it->text.size()), maxCount - 1);
    std::copy(it->text.begin(), it->text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(menu);
    if (!d || position < 0 || static_cast<size_t>(position) >= d->items.size())
        return nullptr;
    return d->items[static_cast<size_t>(position)].popup;
}

// Fills only the fields selected by fMask and leaves the others as the caller set them.
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info)
{
    if (!info)
        return FALSE;
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it)
        return FALSE;
    if (info->fMask & MIIM_STATE)
        info->fState = it->state;
    if (info->fMask & MIIM_ID)
        info->wID = it->id;
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it->popup;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = it->data;
    if (info->fMask & MIIM_TYPE)
    {
        // The popup bit is withheld from fType; callers learn of a popup through MIIM_SUBMENU.
        info->fType = it->type & ~MF_POPUP;
        // cch is the buffer size with terminator on entry and the number of characters copied on
        // return. Without a buffer it returns the full length, so a caller can ask first and
        // allocate length plus one.
        if (info->dwTypeData && info->cch > 0)
        {
            UINT n = std::min(static_cast<UINT>(it->text.size()), info->cch - 1);
            std::copy(it->text.begin(), it->text.begin() + n, info->dwTypeData);
            info->dwTypeData[n] = 0;
            info->cch = n;
        }
        else
        {
            info->cch = static_cast<UINT>(it->text.size());
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info)
{
    if (!info)
        return FALSE;
    Lock lock(g_menuLock);
    MenuItem* it = FindItem(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    if (!it)
        return FALSE;
    // Replaces the whole state, so a bit missing from fState is cleared.
    if (info->fMask & MIIM_STATE)
        it->state = info->fState & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    if (info->fMask & MIIM_ID)
        it->id = info->wID;
    if (info->fMask & MIIM_SUBMENU)
    {
        it->popup = info->hSubMenu;
        // The type bit must follow the handle, because FindItem and GetMenuItemID recognise popups
        // by type while GetSubMenu reads the handle.
        it->type = info->hSubMenu ? (it->type | MF_POPUP) : (it->type & ~MF_POPUP);
    }
    if (info->fMask & MIIM_DATA)
        it->data = info->dwItemData;
    if (info->fMask & MIIM_TYPE)
    {
        // fType can't turn an item into a popup or back; that bit is preserved from the current
        // type.
        it->type = (it->type & MF_POPUP) | (info->fType & ~MF_POPUP);
        if (info->dwTypeData)
            it->text = info->dwTypeData;
    }
    return TRUE;
}

// Packs the structure into the flag word of InsertMenu, where MakeItem separates type and state
// again. Fields not selected by fMask fall back to a plain enabled item with id 0.
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info)
{
    if (!info)
        return FALSE;
    UINT flags = (byPosition ? MF_BYPOSITION : MF_BYCOMMAND);
    UINT type = (info->fMask & MIIM_TYPE) ? info->fType : MFT_STRING;
    UINT state = (info->fMask & MIIM_STATE) ? info->fState : 0;
    UINT_PTR id = (info->fMask & MIIM_ID) ? info->wID : 0;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu)
    {
        // InsertMenu has a single argument for id or popup, so a submenu handle displaces any id
        // given.
        flags |= MF_POPUP;
        id = reinterpret_cast<UINT_PTR>(info->hSubMenu);
    }
    if (!InsertMenu(menu, item, flags | type | (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)), id,
                    (info->fMask & MIIM_TYPE) ? info->dwTypeData : nullptr))
        return FALSE;
    return TRUE;
}

// The shared lock is not held while messages are sent or the choice is awaited. The order matters
// to the owner: loop entered, popup updated, item chosen, submenus updated, loop left, and only
// then the command posted.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, LPCRECT)
{
    if (!IsMenu(menu))
        return FALSE;
    // The owner learns that a menu is open while it is (WM_ENTERMENULOOP, TRUE for a popup
    // menu tracked on its own) and is asked to update the popup's items first.
    bool notify = owner && !(flags & TPM_NONOTIFY);
    if (notify)
    {
        ::SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    // Copied under the lock and called outside it, so that other threads can still use menus while
    // the handler runs.
    std::function<UINT(HMENU)> handler;
    {
        Lock lock(g_menuLock);
        handler = g_popupHandler;
    }
    // Without a test's handler the menu is shown and tracked where someone can answer it: on
    // the display, or headless by the test driver's handlers of modal windows.
    const bool onScreen = !handler && (AfxIsDisplayRunning() || CTestDriver::IsArmed());
    UINT cmd = handler ? handler(menu) : onScreen ? AfxTrackMenuOnScreen(menu, flags, x, y, owner, notify) : 0;
    // Runs only for a choice made by the handler; the on-screen tracker is given notify itself.
    if (cmd && notify && !onScreen)
    {
        // Choosing an item of a submenu means opening that submenu first: its owner updates it.
        std::vector<std::pair<HMENU, UINT>> path;
        // Each submenu is pushed before it is searched and popped if the command isn't in it, so
        // path ends as the chain from the outermost popup inwards. If item 2 opens A and item 0 of
        // A opens B with the command, path is (A, 2), (B, 0).
        std::function<bool(HMENU)> find = [&](HMENU m)
        {
            for (int i = 0; i < GetMenuItemCount(m); ++i)
            {
                if (HMENU sub = GetSubMenu(m, i))
                {
                    path.emplace_back(sub, static_cast<UINT>(i));
                    if (find(sub))
                        return true;
                    path.pop_back();
                }
                else if (GetMenuItemID(m, i) == cmd)
                {
                    return true;
                }
            }
            return false;
        };
        // Messages go out only after the search is complete, so an owner that edits its menus in
        // response doesn't disturb the walk. The window is tested before each one because an
        // earlier message may have destroyed it.
        if (find(menu))
            for (auto& [sub, pos] : path)
                if (::IsWindow(owner))
                    ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(pos, 0));
    }
    if (notify && ::IsWindow(owner))
        ::SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    // Checked after the update messages, so that an item the owner has just disabled or removed
    // counts as not chosen.
    if (cmd)
    {
        // Only an enabled item of the menu can be chosen.
        UINT state = GetMenuState(menu, cmd, MF_BYCOMMAND);
        if (state == static_cast<UINT>(-1) || (state & (MF_GRAYED | MF_DISABLED)))
            cmd = 0;
    }
    // The result is the command itself here, with 0 for no choice, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(cmd);
    // Posted rather than sent, so the command is handled from the message queue after this call.
    if (cmd && notify)
        ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params)
{
    return TrackPopupMenu(menu, flags, x, y, 0, owner, params ? &params->rcExclude : nullptr);
}

// Passing an empty function removes the handler, and tracking goes back to the display or the test
// driver.
void AfxSetPopupMenuHandler(std::function<UINT(HMENU menu)> handler)
{
    Lock lock(g_menuLock);
    g_popupHandler = std::move(handler);
}

// Copies the table and its strings, so the caller's array need not outlive the call. Registering
// an id again replaces its earlier table.
void AfxRegisterMenu(UINT resourceId, const AFX_MENU_ITEM* items, size_t count)
{
    Lock lock(g_menuLock);
    auto& texts = g_menuTexts[resourceId];
    texts.clear();
    std::vector<AFX_MENU_ITEM> copy(items, items + count);
    // Needed for correctness, not speed: a reallocation while adding would move the strings and
    // leave the pointers taken below dangling.
    texts.reserve(count);
    for (auto& it : copy)
    {
        texts.push_back(it.text ? it.text : L"");
        // Null stays null instead of becoming an empty string, because BuildMenu recognises a
        // separator by null text with id 0.
        it.text = it.text ? texts.back().c_str() : nullptr;
    }
    g_menuResources[resourceId] = std::move(copy);
}

namespace
{
// Builds items from position i at this depth into menu; returns the next position.
size_t BuildMenu(HMENU menu, const std::vector<AFX_MENU_ITEM>& items, size_t i, int depth)
{
    // An entry shallower than depth ends this level and is left to the caller. With depths 0, 1,
    // 1, 0 and a popup first, the inner call takes entries 1 and 2 and returns 3, where the outer
    // loop goes on.
    while (i < items.size() && items[i].depth >= depth)
    {
        const AFX_MENU_ITEM& it = items[i];
        if (it.depth > depth)
        {
            ++i; // malformed nesting: skip
            continue;
        }
        if (it.flags & MF_POPUP)
        {
            HMENU sub = CreatePopupMenu();
            i = BuildMenu(sub, items, i + 1, depth + 1);
            // Only the grayed and disabled flags are taken over for a popup; a check mark in the
            // table is ignored.
            AppendMenu(menu, (it.flags & ~MF_POPUP & (MF_GRAYED | MF_DISABLED)) | MF_POPUP,
                       reinterpret_cast<UINT_PTR>(sub), it.text);
            continue;
        }
        if (!it.text && it.id == 0)
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenu(menu, it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MFT_RADIOCHECK), it.id,
                       it.text);
        ++i;
    }
    return i;
}
} // namespace

// Builds a new, independent menu on each call, which the caller then owns. An unregistered id
// gives null.
HMENU LoadMenu(HINSTANCE, UINT resourceId)
{
    std::vector<AFX_MENU_ITEM> items;
    {
        Lock lock(g_menuLock);
        auto it = g_menuResources.find(resourceId);
        if (it == g_menuResources.end())
            return nullptr;
        items = it->second;
    }
    HMENU menu = CreateMenu();
    BuildMenu(menu, items, 0, 0);
    return menu;
}

// ---- CMenu --------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMenu, CObject)

CMenu::~CMenu()
{
    Lock lock(g_menuLock);
    if (m_hMenu)
    {
        // A wrapper owned by the menu must not destroy it; one that got its handle by creating,
        // loading or attaching does.
        MenuData* d = Data(m_hMenu);
        if (!d || d->temp.get() != this)
            DestroyMenu();
    }
}

// Repeated calls for the same menu return the same object. It belongs to the menu: callers must
// not delete it or keep it after the menu is destroyed.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    Lock lock(g_menuLock);
    MenuData* d = Data(hMenu);
    if (!d)
        return nullptr;
    if (!d->temp)
    {
        d->temp = std::make_unique<CMenu>();
        d->temp->m_hMenu = hMenu;
    }
    return d->temp.get();
}

// Takes over ownership, so the destructor will destroy the menu unless Detach is called first.
// Fails if this object already holds a menu.
BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !IsMenu(hMenu))
        return FALSE;
    m_hMenu = hMenu;
    return TRUE;
}

// Gives up the handle without destroying the menu, which the caller must now look after.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

// Refuses to replace a menu already held, which would otherwise lose its handle.
BOOL CMenu::CreateMenu()
{
    return m_hMenu ? FALSE : ((m_hMenu = ::CreateMenu()) != nullptr);
}

BOOL CMenu::CreatePopupMenu()
{
    return m_hMenu ? FALSE : ((m_hMenu = ::CreatePopupMenu()) != nullptr);
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    return m_hMenu ? FALSE : ((m_hMenu = ::LoadMenu(nullptr, nIDResource)) != nullptr);
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    // Declared outside the locked block so that a wrapper others obtained through FromHandle is
    // taken out of the menu first and freed only on return, with its handle cleared.
    std::unique_ptr<CMenu> temp;
    {
        Lock lock(g_menuLock);
        if (MenuData* d = Data(h); d && d->temp.get() != this)
            temp = std::move(d->temp);
    }
    if (temp)
        temp->m_hMenu = nullptr;
    // If this object is itself the menu's own wrapper, the call deletes it along with the menu, so
    // no member may be touched afterwards.
    return ::DestroyMenu(h);
}

// With no menu held, this and the other forwarding methods pass a null handle, which the free
// functions answer with their failure value.
BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return ::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck);
}
BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags)
{
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}
// The -1 for a missing menu turns into the largest UINT here, so compare before using it as a loop
// bound.
UINT CMenu::GetMenuItemCount() const
{
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int nPos) const
{
    return ::GetMenuItemID(m_hMenu, nPos);
}
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    return ::GetMenuState(m_hMenu, nID, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const
{
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // The first call asks for the length and the second copies: a 4-character text gets a
    // 5-character buffer. For a missing item the length is 0 and rString becomes empty.
    int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::vector<wchar_t> buf(static_cast<size_t>(n) + 1, L'\0');
    n = ::GetMenuString(m_hMenu, nIDItem, buf.data(), n + 1, nFlags);
    rString = buf.data();
    return n;
}
// Returns the wrapper owned by the submenu, or null if the item has no popup.
CMenu* CMenu::GetSubMenu(int nPos) const
{
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}
BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
BOOL CMenu::SetMenuItemInfo(UINT uItem, LPCMENUITEMINFO lpMenuItemInfo, BOOL fByPos)
{
    return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}
// Without pWnd no messages are sent, so the choice can be learned only through TPM_RETURNCMD.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
