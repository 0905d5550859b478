// The program's three command bars stacked at the bottom of the screen: the menu bar (bar 0: the
// main menu and the two toggle buttons), the zoom bar (bar 1) and the mode bar (bar 2: the
// log-with and stylus drop-down buttons and the logging and tool commands). Keeps one log-with
// and one stylus button visible, enables the logging buttons, runs the menu updaters and stores
// which bars and optional buttons are shown and how the bars are stacked.
#pragma once

#include "foundation/CStackDialog.h"
#include "ui/Menu.h"

#include <map>

class CMainFrame;

class CModeBar : public CWnd
{
public:
    CModeBar();
    ~CModeBar() override;

    void Init(CMainFrame* frame);
    void Create(CMainFrame* frame);
    void ShowBar(CDialogCommandBar* bar, int index);
    void HideBar(int index);
    void Layout();
    void SetBarFeature(int index, bool show);
    void ShowZoomBarFeature(bool show) { SetBarFeature(1, show); }
    void ShowModeBarFeature(bool show) { SetBarFeature(2, show); }
    void ShowMenuBarFeature(bool show) { SetBarFeature(0, show); }
    CDialogCommandBar* GetBar(int index) const { return index >= 0 && index < 3 ? m_pBars[index] : nullptr; }
    HWND GetBarWindow(int index) const;
    int FindBarOfCommand(UINT command) const;
    void ShowButton(UINT command, bool show);
    bool IsButtonVisible(UINT command) const;
    void SetDropDownButton(int value, bool sticky, int group);
    void UpdateModeButtons();
    bool NoMenuButtonPressed() const;
    void LoadButtonVisibility();
    void SaveButtonVisibility();
    void LoadLayout();
    void SaveLayout();
    HMENU GetMenu() const { return m_hMenu; }
    bool AppendPopup(int position, HMENU popup, const CString& text);
    void RefreshMenuBar();
    UINT GetDropDownMenu(UINT command) const;
    int GetStackingOrder(int index) const { return m_nOrder[index]; }

    // Menu updaters (run on every tap of a bar).
    // A tap anywhere on a bar (the frame sees it first) brings the menus up to date.
    bool IsBarWindow(HWND hwnd) const;
    void UpdateMenus();
    bool IsLoggingLocked() const;
    void UpdateLogWithMenu();
    void UpdateStylusMenu();
    void UpdateMeasureMenu();

    bool m_bVisible[3] = {false, false, false};

private:
    HMENU SubMenu(int top, int second) const;
    void EnableByPosition(HMENU menu, int position, bool enable);
    void ShowPosition(CDialogCommandBar* bar, int position, bool show);

    int m_nOverlap = 1;
    CDialogCommandBar* m_pBars[3] = {nullptr, nullptr, nullptr};
    HMENU m_hMenu = nullptr;
    std::map<UINT, UINT> m_DropDownMenus;
    CString m_ZoomTips[12];
    CString m_ModeTips[30];
    CMainFrame* m_pFrame = nullptr;
    int m_nOrder[3] = {-1, -1, -1};
};
