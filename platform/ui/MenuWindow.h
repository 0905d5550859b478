// Popup menus shown on the screen and tracked with the stylus (see MenuWindow.cpp); used by
// TrackPopupMenu when a display runs or the test driver answers modal windows.
#pragma once

#include "ui/Menu.h"

// Shows the menu at the screen point (x, y) placed by the TPM_ flags, runs a modal loop until an
// item is tapped (its command) or the menu is dismissed (0). With notify, the owner is asked to
// update each submenu (WM_INITMENUPOPUP) as it opens.
UINT AfxTrackMenuOnScreen(HMENU menu, UINT flags, int x, int y, HWND owner, bool notify);
// The innermost menu window being tracked now (null when none): the keyboard goes to it, as a
// menu takes the keys while it is open (Escape, the arrow keys and Return).
HWND AfxGetTrackedMenuWindow();
// The client rectangle of the item with this text in a menu window that is being tracked.
BOOL AfxGetMenuItemRect(CWnd* pMenuWnd, LPCTSTR text, RECT* rc);
