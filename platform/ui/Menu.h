// Menus (CMenu and the menu functions) and the handheld's command bar (CCeCommandBar).
//
// A menu is a list of items (command id, flags, text, optional popup) behind an HMENU. Menu
// resources are registered as plain data by id (AfxRegisterMenu) and loaded with LoadMenu.
// TrackPopupMenu draws the menu and tracks the stylus (ui/MenuWindow.h) when a display runs or
// the test driver is armed (a test then taps the menu window from an OnText handler); a test may
// instead choose the command itself (AfxSetPopupMenuHandler). Headless with neither, it gives 0.
#pragma once

#include "ui/Wnd.h"

#include <functional>
#include <vector>

// Menu item flags.
#define MF_INSERT 0x00000000u
#define MF_CHANGE 0x00000080u
#define MF_APPEND 0x00000100u
#define MF_DELETE 0x00000200u
#define MF_REMOVE 0x00001000u
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_SEPARATOR 0x00000800u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_STRING 0x00000000u
#define MF_BITMAP 0x00000004u
#define MF_OWNERDRAW 0x00000100u
#define MF_POPUP 0x00000010u
#define MF_MENUBARBREAK 0x00000020u
#define MF_MENUBREAK 0x00000040u
#define MF_HILITE 0x00000080u
#define MF_DEFAULT 0x00001000u
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RADIOCHECK 0x00000200u
#define MFS_ENABLED MF_ENABLED
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_UNCHECKED MF_UNCHECKED
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct MENUITEMINFO
{
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPTSTR dwTypeData;
    UINT cch;
};
using LPMENUITEMINFO = MENUITEMINFO*;
using LPCMENUITEMINFO = const MENUITEMINFO*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu); // with its popups
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCTSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCTSTR text);
// RemoveMenu keeps a popup alive (the caller owns it); DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The previous state (MF_ENABLED / MF_GRAYED / MF_DISABLED), -1 when the item does not exist.
UINT EnableMenuItem(HMENU menu, UINT idItem, UINT enable);
DWORD CheckMenuItem(HMENU menu, UINT idItem, UINT check); // previous MF_CHECKED state, or -1
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position); // -1 for popups and missing items
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
int GetMenuString(HMENU menu, UINT id, LPTSTR buffer, int maxCount, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info);
BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info);
// Sends WM_ENTERMENULOOP and WM_INITMENUPOPUP to the owner, shows the menu at the screen point
// (x, y) and tracks it, or asks the test's handler for a command (only an enabled item counts),
// sends WM_EXITMENULOOP and, unless TPM_RETURNCMD, posts the command to the owner as WM_COMMAND.
// Returns the command (0: none).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, LPCRECT rect);
// With TPM_NONOTIFY the owner gets none of the messages above.
struct TPMPARAMS
{
    UINT cbSize;
    RECT rcExclude;
};
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS* params);
// The command a test picks from a popup menu that opens (0: none); null removes the handler.
void AfxSetPopupMenuHandler(std::function<UINT(HMENU menu)> handler);

// One item of a menu resource: depth 0 for the top level; a popup is followed by its items at
// depth + 1. Text null and id 0 make a separator.
struct AFX_MENU_ITEM
{
    int depth;
    UINT id;
    LPCTSTR text;
    UINT flags; // MF_POPUP, MF_GRAYED, MF_CHECKED ...
};
void AfxRegisterMenu(UINT resourceId, const AFX_MENU_ITEM* items, size_t count);
HMENU LoadMenu(HINSTANCE instance, UINT resourceId);

class CMenu : public CObject
{
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    ~CMenu() override; // destroys an attached menu

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // A temporary object for a handle, kept until the menu is destroyed.
    static CMenu* FromHandle(HMENU hMenu);
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    BOOL CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags);
    UINT GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    BOOL GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE);
    BOOL SetMenuItemInfo(UINT uItem, LPCMENUITEMINFO lpMenuItemInfo, BOOL fByPos = FALSE);
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);
};

// ---- Command bar ------------------------------------------------------------------------------

// Toolbar button states and styles.
#define TBSTATE_CHECKED 0x01
#define TBSTATE_PRESSED 0x02
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
#define TBSTATE_INDETERMINATE 0x10
#define TBSTATE_WRAP 0x20
#define TBSTYLE_BUTTON 0x0000
#define TBSTYLE_SEP 0x0001
#define TBSTYLE_CHECK 0x0002
#define TBSTYLE_GROUP 0x0004
#define TBSTYLE_CHECKGROUP (TBSTYLE_GROUP | TBSTYLE_CHECK)
#define TBSTYLE_DROPDOWN 0x0008
#define TBSTYLE_AUTOSIZE 0x0010
#define TBSTYLE_TOOLTIPS 0x0100
#define I_IMAGENONE (-2)

#define TB_ENABLEBUTTON (WM_USER + 1)
#define TB_CHECKBUTTON (WM_USER + 2)
#define TB_PRESSBUTTON (WM_USER + 3)
#define TB_HIDEBUTTON (WM_USER + 4)
#define TB_INDETERMINATE (WM_USER + 5)
#define TB_ISBUTTONENABLED (WM_USER + 9)
#define TB_ISBUTTONCHECKED (WM_USER + 10)
#define TB_ISBUTTONPRESSED (WM_USER + 11)
#define TB_ISBUTTONHIDDEN (WM_USER + 12)
#define TB_SETSTATE (WM_USER + 17)
#define TB_GETSTATE (WM_USER + 18)
#define TB_ADDBITMAP (WM_USER + 19)
#define TB_ADDBUTTONS (WM_USER + 20)
#define TB_INSERTBUTTON (WM_USER + 21)
#define TB_DELETEBUTTON (WM_USER + 22)
#define TB_GETBUTTON (WM_USER + 23)
#define TB_BUTTONCOUNT (WM_USER + 24)
#define TB_COMMANDTOINDEX (WM_USER + 25)
#define TB_ADDSTRING (WM_USER + 28)
#define TB_GETITEMRECT (WM_USER + 29)
#define TB_BUTTONSTRUCTSIZE (WM_USER + 30)
#define TB_SETBUTTONSIZE (WM_USER + 31)
#define TB_SETBITMAPSIZE (WM_USER + 32)
#define TB_AUTOSIZE (WM_USER + 33)
#define TB_SETTOOLTIPS (WM_USER + 81)
#define TB_GETRECT (WM_USER + 51)
#define TB_SETBUTTONINFO (WM_USER + 64)
#define TB_GETBUTTONINFO (WM_USER + 63)

// TB_ADDBITMAP: wParam the number of images in the bitmap (each of the bar's image size, side
// by side); lParam a bitmap resource id, or a TBADDBITMAP whose hInst is null and nID a bitmap
// handle (the bar keeps a copy), or hInst set and nID a resource id.
struct TBADDBITMAP
{
    HINSTANCE hInst;
    UINT_PTR nID;
};
using LPTBADDBITMAP = TBADDBITMAP*;
// Bitmap resources come from the program, which registers a loader for them.
void AfxSetBitmapLoader(HBITMAP (*loader)(UINT resourceId));
HBITMAP AfxLoadBitmapResource(UINT resourceId);

#define TBN_FIRST (0U - 700U)
#define TBN_DROPDOWN (TBN_FIRST - 10)

struct TBBUTTON
{
    int iBitmap;
    int idCommand;
    BYTE fsState;
    BYTE fsStyle;
    BYTE bReserved[2];
    DWORD_PTR dwData;
    INT_PTR iString; // index into the bar's strings, or a string pointer
};
using LPTBBUTTON = TBBUTTON*;

struct NMTOOLBAR
{
    NMHDR hdr;
    int iItem;
    TBBUTTON tbButton;
    int cchText;
    LPTSTR pszText;
    RECT rcButton;
};

#define TBIF_IMAGE 0x0001
#define TBIF_TEXT 0x0002
#define TBIF_STATE 0x0004
#define TBIF_STYLE 0x0008
#define TBIF_LPARAM 0x0010
#define TBIF_COMMAND 0x0020
#define TBIF_SIZE 0x0040
struct TBBUTTONINFO
{
    UINT cbSize;
    DWORD dwMask;
    int idCommand;
    int iImage;
    BYTE fsState;
    BYTE fsStyle;
    WORD cx;
    DWORD_PTR lParam;
    LPTSTR pszText;
    int cchText;
};

// The window class of command bars (a row of buttons, optionally led by a menu bar whose
// top-level items are buttons opening their popups).
#define AFX_COMMANDBAR_CLASS L"CommandBar"
#define AFX_IDW_COMMANDBAR 0xE800

// Redraws the menu bar of a window: the command bars among its children.
BOOL DrawMenuBar(HWND hwnd);

// The handheld's command bar: buttons with command ids, states, styles, texts and images, laid
// out left to right. A button without a command whose data (dwData) is a menu handle opens that
// menu; InsertMenuBar makes one such button per top-level item of a menu. A tap on an enabled button sends
// WM_COMMAND (id, 0, null) to the bar's owner (its parent unless set); a drop-down button sends TBN_DROPDOWN
// instead; a check button toggles first. Buttons answer the TB_* messages above.
class CCeCommandBar : public CWnd
{
    DECLARE_DYNAMIC(CCeCommandBar)
public:
    CCeCommandBar() = default;
    using CWnd::Create;
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_COMMANDBAR);
    // Puts a menu (resource id) into the bar as its menu bar, or a menu handle.
    BOOL InsertMenuBar(UINT nMenuID, int iButton = 0);
    BOOL InsertMenuBar(HMENU hMenu, int iButton = 0);
    CMenu* GetMenu() const;
    HMENU GetMenuBar() const { return m_hMenuBar; }
    // Registered toolbar resources: their button command ids (0 for a separator).
    BOOL LoadToolBar(UINT nIDResource);
    BOOL AddButtons(int nCount, const TBBUTTON* pButtons);
    BOOL InsertButton(int nIndex, const TBBUTTON* pButton);
    BOOL DeleteButton(int nIndex);
    BOOL GetButton(int nIndex, TBBUTTON* pButton) const;
    int GetButtonCount() const;
    int CommandToIndex(UINT nID) const;
    BOOL CheckButton(UINT nID, BOOL bCheck = TRUE);
    BOOL EnableButton(UINT nID, BOOL bEnable = TRUE);
    BOOL HideButton(UINT nID, BOOL bHide = TRUE);
    BOOL PressButton(UINT nID, BOOL bPress = TRUE);
    BOOL IsButtonChecked(UINT nID) const;
    BOOL IsButtonEnabled(UINT nID) const;
    BOOL IsButtonHidden(UINT nID) const;
    BOOL IsButtonPressed(UINT nID) const;
    // Button and image sizes (TB_SETBUTTONSIZE, TB_SETBITMAPSIZE).
    void SetSizes(SIZE sizeButton, SIZE sizeImage);
    int AddString(LPCTSTR text);
    CString GetButtonText(int nIndex) const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    // Updates the buttons from the update handlers of pTarget (command routing).
    void OnUpdateCmdUI(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
    // Taps button nIndex as the user would; FALSE when it is hidden, disabled or a separator.
    BOOL ClickButton(int nIndex);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    struct Button
    {
        TBBUTTON tb;
        CString text;
        HMENU popup;
    };

protected:
    void Layout();
    void Paint();
    std::vector<Button> m_buttons;
    std::vector<CString> m_strings;
    HMENU m_hMenuBar = nullptr;
    int m_cxButton = 23;
    int m_cyButton = 21;
    int m_cxBitmap = 16;
    int m_cyBitmap = 15;
    int m_nImages = 0;
    // The images added with TB_ADDBITMAP: each bitmap (an owned copy) with its first image.
    struct ImageStrip
    {
        HBITMAP bitmap;
        int first;
        int count;
    };
    std::vector<ImageStrip> m_imageStrips;
    int AddBitmap(int count, LPARAM lParam);
    void DrawImage(HDC dc, int image, const RECT& rc, bool enabled);
    // The button a press went down on (shown pressed while the stylus stays on it), or -1.
    int m_nTracking = -1;
    int ButtonAt(POINT pt) const;
    void ShowTrackedPressed(bool pressed);
    // Tooltips: the texts given with TB_SETTOOLTIPS, one for each button with a command in the
    // order of the bar (separators and menu-bar buttons take none), kept by command so that a
    // button read, deleted and inserted again keeps its text. A button's text shows in a small
    // window above it when the stylus is held on the button or the mouse rests over it.
    std::vector<std::pair<UINT, CString>> m_tooltips;
    int m_nTipButton = -1;    // the button a tooltip is waited for or shown for, or -1
    HWND m_hTipWnd = nullptr; // the tooltip window, made when first shown
    CString TooltipOf(int nIndex) const;
    void WaitForTip(int nIndex);
    void ShowTip();
    void HideTip();

public:
    ~CCeCommandBar() override;
    // The tooltip window when it shows, with its text (for the window layer's tests).
    HWND GetTooltipWindow() const;
};

// The mouse rests over a command bar at (x, y) of its client area (lParam), or has left it
// (x and y -1): what a mouse does that a stylus cannot, sent by the display for tooltips.
#define WM_ORVA_HOVER (WM_USER + 0x3F1)

// Toolbar resources as plain data: the command ids of their buttons, 0 for a separator.
void AfxRegisterToolBar(UINT resourceId, const UINT* commands, size_t count);
