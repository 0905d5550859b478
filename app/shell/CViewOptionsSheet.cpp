// The View Options and Toolbar Buttons dialogs. The pages apply their settings when the dialog
// window goes away after a successful exchange; the caller reacts to the change flags.
#include "shell/CViewOptionsSheet.h"

#include "shell/CMainFrame.h"
#include "shell/CModeBar.h"
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/SettingsPageHelpers.h"

#include "project/COrvaFieldDoc.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"
#include "res/ShellRes.h"
#include "ui/Menu.h"
#include "ui/WinApp.h"

using namespace settings_pages;

namespace
{
COrvaFieldApp& App()
{
    return *GetOrvaApp();
}

// The track's state is not held in the application object but asked of the shell services. The
// callback may be unset, and the track then counts as hidden, so the Map page's check box starts
// clear.
bool TrackShown()
{
    return ShellServices().isGpsTrackShown && ShellServices().isGpsTrackShown();
}
} // namespace

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CViewMapPage, CTabPageDlg)
ON_BN_CLICKED(1669, &CViewMapPage::OnTrackSettings)
ON_BN_CLICKED(1670, &CViewMapPage::OnCursorSettings)
END_MESSAGE_MAP()

CViewMapPage::CViewMapPage(CViewOptionsSheet* sheet) : CTabPageDlg(IDD_VIEW_MAP_PAGE, sheet), m_pSheet(sheet)
{
    // The settings are copied into the page's members before it has a window, and the data
    // exchange moves them to the controls later. A page whose values are never exchanged thus
    // hands back in Apply what it read here.
    COrvaFieldApp& app = App();
    m_CoordBox = app.m_ShowCoordBox;
    m_LayerBox = app.m_ShowBasemapLabels;
    m_Waypoints = app.m_ShowWaypoints;
    m_Track = TrackShown();
    // The combo box works with positions, and the list starts at 8 points: size 8 is position 0
    // and size 12 is position 4. The 17 is the number of sizes from 8 to 24.
    m_FontPos = NearestPosition(app.m_FontSize - 8, 17);
}

void CViewMapPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, 1319, m_CoordBox);
    DDX_Check(pDX, 2188, m_LayerBox);
    DDX_Check(pDX, 1627, m_Waypoints);
    DDX_Check(pDX, 1644, m_Track);
    DDX_CBIndex(pDX, 1898, m_FontPos);
}

// The size list has to be filled before UpdateData(FALSE), because the exchange selects the font
// by its index and an index needs its entry to exist.
BOOL CViewMapPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_TrackSettings.SubclassDlgItem(1669, this);
    m_CursorSettings.SubclassDlgItem(1670, this);
    m_TrackSettings.SetIcon(ShellIcon(IDI_SETTINGS_SHEET));
    m_CursorSettings.SetIcon(ShellIcon(IDI_SETTINGS_SHEET));
    CString t;
    for (int size = 8; size <= 24; ++size)
    {
        t.Format(L"%d", size);
        Combo(this, 1898)->AddString(t);
    }
    // Without the GPS track's and cursor's settings dialogs the two buttons have nothing to open.
    settings_pages::Enable(this, 1669, static_cast<bool>(ShellServices().showGpsTrackSettings));
    settings_pages::Enable(this, 1670, static_cast<bool>(ShellServices().showGpsCursorSettings));
    UpdateData(FALSE);
    return TRUE;
}

void CViewMapPage::OnTrackSettings()
{
    // The flag is set here and not left to Apply, which compares only the values of this page and
    // would not notice a change made inside the track's own dialog.
    if (ShellServices().showGpsTrackSettings && ShellServices().showGpsTrackSettings() == IDOK)
        m_pSheet->m_MapDisplayChanged = true;
}

void CViewMapPage::OnCursorSettings()
{
    if (ShellServices().showGpsCursorSettings && ShellServices().showGpsCursorSettings() == IDOK)
        m_pSheet->m_MapDisplayChanged = true;
}

// Compares first and assigns afterwards: once the application holds the new values, no difference
// could be found and RunViewOptions would send no hint. Waypoints have a flag of their own, while
// the other settings of the page share one.
void CViewMapPage::Apply()
{
    COrvaFieldApp& app = App();
    // Reverses the constructor's step: position 4 becomes size 12 again, and the last position,
    // 16, becomes 24.
    const int font = NearestPosition(m_FontPos, 17) + 8;
    if ((m_Waypoints != 0) != app.m_ShowWaypoints)
        m_pSheet->m_WaypointsChanged = true;
    if ((m_CoordBox != 0) != app.m_ShowCoordBox || (m_LayerBox != 0) != app.m_ShowBasemapLabels ||
        (m_Track != 0) != TrackShown() || font != app.m_FontSize)
        m_pSheet->m_MapDisplayChanged = true;
    app.m_ShowCoordBox = m_CoordBox != 0;
    app.m_ShowBasemapLabels = m_LayerBox != 0;
    app.m_ShowWaypoints = m_Waypoints != 0;
    app.m_FontSize = font;
    // The track goes back through the services, as it was read. This comes after the comparison
    // above, which still needs the old state from TrackShown.
    if (ShellServices().setGpsTrackShown)
        ShellServices().setGpsTrackShown(m_Track != 0);
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CViewToolbarsPage, CTabPageDlg)
ON_BN_CLICKED(1666, &CViewToolbarsPage::OnToolbarButtons)
END_MESSAGE_MAP()

CViewToolbarsPage::CViewToolbarsPage(CViewOptionsSheet* sheet)
    : CTabPageDlg(IDD_VIEW_TOOLBARS_PAGE, sheet), m_pSheet(sheet)
{
    COrvaFieldApp& app = App();
    m_LargeButtons = app.m_LargeButtons;
    m_SkyPlot = app.m_ShowSatellites;
    m_StatusLine = app.m_ShowStatusLine;
    m_ZoomBar = app.m_ShowZoomBar;
    m_ModeBar = app.m_ShowModeBar;
}

void CViewToolbarsPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, 1324, m_LargeButtons);
    DDX_Check(pDX, 1108, m_SkyPlot);
    DDX_Check(pDX, 1326, m_StatusLine);
    DDX_Check(pDX, 1328, m_ZoomBar);
    DDX_Check(pDX, 1329, m_ModeBar);
}

BOOL CViewToolbarsPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    SetDlgItemText(1329, L"Varirary ToolBar");
    if (App().m_ViewOnly)
        settings_pages::Enable(this, 1324, false);
    UpdateData(FALSE);
    return TRUE;
}

void CViewToolbarsPage::OnToolbarButtons()
{
    // The button sheet writes its choices to the toolbar itself when its window is destroyed, so
    // neither its result nor a change flag is needed here.
    CToolbarButtonsSheet dlg(this);
    dlg.DoModal();
}

void CViewToolbarsPage::Apply()
{
    COrvaFieldApp& app = App();
    const bool zoom = m_ZoomBar != 0, mode = m_ModeBar != 0;
    // Two flags with different reach: a change to any of the five settings asks for a new layout,
    // but only the zoom and mode bars also set m_ToolbarSwitched. Switching just the status line
    // therefore leaves the bars alone. A switched bar always sets both flags, so the layout
    // follows it.
    if ((m_LargeButtons != 0) != app.m_LargeButtons || (m_SkyPlot != 0) != app.m_ShowSatellites ||
        (m_StatusLine != 0) != app.m_ShowStatusLine || zoom != app.m_ShowZoomBar || mode != app.m_ShowModeBar)
        m_pSheet->m_ToolbarsPageChanged = true;
    if (zoom != app.m_ShowZoomBar || mode != app.m_ShowModeBar)
        m_pSheet->m_ToolbarSwitched = true;
    // View-only mode forces the large buttons off whatever the page holds, matching the check box
    // disabled in OnInitDialog.
    app.m_LargeButtons = app.m_ViewOnly ? false : m_LargeButtons != 0;
    app.m_ShowSatellites = m_SkyPlot != 0;
    app.m_ShowStatusLine = m_StatusLine != 0;
    app.m_ShowZoomBar = zoom;
    app.m_ShowModeBar = mode;
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CViewOtherPage, CTabPageDlg)
ON_BN_CLICKED(1327, &CViewOtherPage::OnFilter)
ON_BN_CLICKED(1642, &CViewOtherPage::OnFilterSettings)
END_MESSAGE_MAP()

CViewOtherPage::CViewOtherPage(CViewOptionsSheet* sheet) : CTabPageDlg(IDD_VIEW_OTHER_PAGE, sheet), m_pSheet(sheet)
{
    COrvaFieldApp& app = App();
    // The filter switch belongs to the active document, unlike the other settings here, which are
    // the application's. Without a document the box starts clear, and Apply has nowhere to store
    // it.
    COrvaFieldDoc* doc = app.GetActiveDoc();
    m_Filter = doc && doc->m_Filter.m_bEnabled;
    m_Follow = app.m_FollowLocation;
    m_Voice = app.m_Voice;
    m_Hyperlinks = app.m_ShowHyperlinks;
}

void CViewOtherPage::DoDataExchange(CDataExchange* pDX)
{
    CTabPageDlg::DoDataExchange(pDX);
    DDX_Check(pDX, 1327, m_Filter);
    DDX_Check(pDX, 1316, m_Follow);
    DDX_Check(pDX, 1317, m_Voice);
    DDX_Check(pDX, 1780, m_Hyperlinks);
}

BOOL CViewOtherPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    UpdateData(FALSE);
    // Must follow UpdateData(FALSE), since Enable reads the state of the filter's check box from
    // the window.
    Enable();
    return TRUE;
}

// Asks the check box and not m_Filter, because a click changes only the control; the member
// follows at the next exchange. The helper needs its namespace in front, as this method's own name
// hides it. Following the location and the voice are offered only while the program works with a
// GPS.
void CViewOtherPage::Enable()
{
    settings_pages::Enable(this, 1642, IsDlgButtonChecked(1327) != 0);
    settings_pages::Enable(this, 1316, !App().m_NoGps);
    settings_pages::Enable(this, 1317, !App().m_NoGps);
}

void CViewOtherPage::OnFilter()
{
    Enable();
}

void CViewOtherPage::OnFilterSettings()
{
    if (ShellServices().showDisplayControls && ShellServices().showDisplayControls() == IDOK)
        m_pSheet->m_FilterChanged = true;
}

void CViewOtherPage::Apply()
{
    COrvaFieldApp& app = App();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    const bool on = m_Filter != 0;
    // Has to come before the document receives the new state below. Following, voice and
    // hyperlinks raise no flag, so changing only these makes RunViewOptions send nothing.
    if (doc && on != doc->m_Filter.m_bEnabled)
        m_pSheet->m_FilterChanged = true;
    app.m_FollowLocation = m_Follow != 0;
    app.m_Voice = m_Voice != 0;
    app.m_ShowHyperlinks = m_Hyperlinks != 0;
    if (doc)
        doc->m_Filter.m_bEnabled = on;
}

// ---------------------------------------------------------------------------------------------
BEGIN_MESSAGE_MAP(CViewOptionsSheet, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CViewOptionsSheet::CViewOptionsSheet(CWnd* parent)
    : CStackDialog(IDD_VIEW_OPTIONS, parent), m_MapPage(this), m_ToolbarsPage(this), m_OtherPage(this)
{
    SetOkOnly();
}

void CViewOptionsSheet::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, 1000, m_Tab);
}

BOOL CViewOptionsSheet::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    m_Tab.SetValidateMode(2);
    m_Tab.AddPage(Str(782, L"Map"), &m_MapPage, IDD_VIEW_MAP_PAGE);
    m_Tab.AddPage(Str(1037, L"Toolbars"), &m_ToolbarsPage, IDD_VIEW_TOOLBARS_PAGE);
    m_Tab.AddPage(Str(32979, L"Other"), &m_OtherPage, IDD_VIEW_OTHER_PAGE);
    m_Tab.SelectPage(0);
    // Puts the command bar on top of its sibling windows once the pages have been added, so that
    // they do not cover it. The flags leave its place, size and activation as they are, which
    // makes the zeros irrelevant.
    if (m_CommandBar.m_hWnd)
    {
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// Runs on WM_DESTROY, when the child windows still exist and the exchange can still read them; the
// base class is called last for that reason. If the exchange fails, no page is applied and the
// flags that Apply would set stay clear. How the dialog was closed is not asked.
void CViewOptionsSheet::OnDestroy()
{
    if (UpdateData(TRUE))
    {
        CWaitCursor wait;
        m_MapPage.Apply();
        m_ToolbarsPage.Apply();
        m_OtherPage.Apply();
    }
    CStackDialog::OnDestroy();
}

void RunViewOptions(CWnd* parent)
{
    // The sheet is a local object that outlives its window, so the flags set during OnDestroy can
    // still be read after DoModal. Each hint goes out at most once, however many settings stand
    // behind it.
    CViewOptionsSheet dlg(parent);
    dlg.DoModal();
    COrvaFieldApp& app = App();
    if (dlg.m_WaypointsChanged)
        ShellHint(18, 0);
    if (dlg.m_MapDisplayChanged)
        ShellHint(19, 0);
    if (dlg.m_FilterChanged)
        ShellHint(10, 0);
    CMainFrame* frame = app.GetMainFrame();
    // The bars are switched before the layout below, which then works with the bars as they now
    // are. Both states are passed even if only one has changed.
    if (dlg.m_ToolbarSwitched && app.GetModeBar())
    {
        const bool zoom = app.m_ShowZoomBar, mode = app.m_ShowModeBar;
        app.GetModeBar()->ShowZoomBarFeature(zoom);
        app.GetModeBar()->ShowModeBarFeature(mode);
    }
    // The status line, the side column and the large buttons show at once: the frame lays its
    // bars out, and the view lays out its panel even when its own size stays the same (a resize
    // alone would not reach it then).
    if (dlg.m_ToolbarsPageChanged)
    {
        if (frame)
            frame->RecalcLayout();
        // Without a frame, or with another kind of active view, the cast gives null and the view's
        // layout is skipped.
        if (auto* view = dynamic_cast<COrvaFieldView*>(frame ? frame->GetActiveView() : nullptr))
            view->RecalcLayout();
    }
}

// ---------------------------------------------------------------------------------------------
namespace
{
// Each row holds the check box, the toolbar command and the picture's index in the strip. The
// row's place matters too, as it selects the icon control: the fourth row draws picture 11 into
// IDC_TOOLBAR_ICON_FIRST + 3. The sheet's constructor passes the row count, 12, as a plain number,
// so a row added or removed here must be matched there.
const CToolbarButtonsPage::Row kZoomRows[] = {
    {1317, 32827, 0}, {1318, 32794, 1}, {1319, 32795, 2}, {1327, 33305, 11}, {1320, 32797, 3},  {1321, 32798, 4},
    {1322, 32796, 5}, {1323, 32828, 6}, {1316, 32974, 7}, {1324, 32871, 8},  {1325, 32872, 9}, {1326, 32874, 10},
};
// The indices start at 10 because they count within this page's own strip, IDR_MODEBAR; the last
// row needs it to hold at least 22 pictures.
const CToolbarButtonsPage::Row kVariraryRows[] = {
    {1393, 32842, 10}, {1042, 32781, 11}, {1068, 32800, 12}, {1330, 32930, 13}, {2245, 32889, 14}, {2253, 32806, 15},
    {2254, 33318, 16}, {2255, 33317, 17}, {2256, 32896, 18}, {2257, 32785, 19}, {2258, 33308, 20}, {2259, 32834, 21},
};
} // namespace

CToolbarButtonsPage::CToolbarButtonsPage(UINT id, const Row* rows, int count, UINT bitmap)
    : CTabPageDlg(id, nullptr), m_pRows(rows), m_nRows(count), m_nBitmap(bitmap)
{
}

// A static control does not own a bitmap set with STM_SETIMAGE, so the page keeps the handles and
// frees them here.
CToolbarButtonsPage::~CToolbarButtonsPage()
{
    for (HBITMAP b : m_RowPictures)
        ::DeleteObject(b);
}

BOOL CToolbarButtonsPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    CModeBar* bar = App().GetModeBar();
    // Without a toolbar every box starts clear, and Apply then changes nothing.
    for (int i = 0; i < m_nRows; ++i)
        CheckDlgButton(m_pRows[i].control, bar && bar->IsButtonVisible(m_pRows[i].command) ? BST_CHECKED : BST_UNCHECKED);
    // Each row shows its command's picture from the toolbar's strip, white being transparent.
    if (!m_Images.m_hImageList && m_Images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 4))
        if (HBITMAP strip = AfxLoadBitmapResource(m_nBitmap))
            ::ImageList_AddMasked(m_Images.m_hImageList, strip, RGB(255, 255, 255));
    const COLORREF background = ::GetSysColor(COLOR_WINDOW);
    for (int i = 0; i < m_nRows; ++i)
    {
        CWnd* icon = GetDlgItem(IDC_TOOLBAR_ICON_FIRST + i);
        // A row is left without a picture if its control is absent or the strip is too short: 11
        // pictures end at index 10, so index 11 is skipped. If the strip could not be loaded the
        // count is 0 and all rows stay usable without pictures.
        if (!icon || m_Images.GetImageCount() <= m_pRows[i].icon)
            continue;
        CClientDC screen(nullptr);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap picture;
        picture.CreateCompatibleBitmap(&screen, 16, 16);
        CBitmap* old = dc.SelectObject(&picture);
        // A new bitmap has no defined content, so it is filled first; the transparent parts of the
        // picture then show the window colour.
        dc.FillSolidRect(0, 0, 16, 16, background);
        m_Images.Draw(&dc, m_pRows[i].icon, CPoint(0, 0), ILD_TRANSPARENT);
        // The bitmap must leave the device context before it is detached. Detach then keeps the
        // CBitmap destructor from deleting, at the end of this pass, the picture the control is
        // about to show.
        dc.SelectObject(old);
        HBITMAP handle = static_cast<HBITMAP>(picture.Detach());
        m_RowPictures.push_back(handle);
        icon->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(handle));
    }
    return TRUE;
}

// Reads the check boxes directly, with no members in between, so it must run while the page's
// window exists. A page that never got a window returns early and leaves its buttons' visibility
// unchanged.
void CToolbarButtonsPage::Apply()
{
    CModeBar* bar = App().GetModeBar();
    if (!bar || !m_hWnd)
        return;
    for (int i = 0; i < m_nRows; ++i)
        bar->ShowButton(m_pRows[i].command, IsDlgButtonChecked(m_pRows[i].control) != 0);
}

BEGIN_MESSAGE_MAP(CToolbarButtonsSheet, CStackDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CToolbarButtonsSheet::CToolbarButtonsSheet(CWnd* parent)
    : CStackDialog(IDD_TOOLBAR_BUTTONS, parent), m_ZoomPage(IDD_TOOLBAR_ZOOM_PAGE, kZoomRows, 12, IDR_ZOOMBAR),
      m_VariraryPage(IDD_TOOLBAR_VARIRARY_PAGE, kVariraryRows, 12, IDR_MODEBAR)
{
    SetOkOnly();
}

void CToolbarButtonsSheet::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, 1000, m_Tab);
}

BOOL CToolbarButtonsSheet::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    m_Tab.AddPage(Str(310, L"Zoom"), &m_ZoomPage, IDD_TOOLBAR_ZOOM_PAGE);
    // In view-only mode this page is never added, and OnDestroy leaves it out in the same way.
    if (!App().m_ViewOnly)
        m_Tab.AddPage(Str(33526, L"Varirary"), &m_VariraryPage, IDD_TOOLBAR_VARIRARY_PAGE);
    m_Tab.SelectPage(0);
    if (m_CommandBar.m_hWnd)
    {
        m_CommandBar.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        m_CommandBar.ShowWindow(SW_SHOW);
    }
    return TRUE;
}

// Both pages pass their choices to the toolbar first; only then is the visibility saved and the
// bar laid out, once for all buttons. The base class comes last because Apply still needs the
// check boxes.
void CToolbarButtonsSheet::OnDestroy()
{
    UpdateData(TRUE);
    m_ZoomPage.Apply();
    if (!App().m_ViewOnly)
        m_VariraryPage.Apply();
    if (CModeBar* bar = App().GetModeBar())
    {
        bar->SaveButtonVisibility();
        bar->Layout();
    }
    CStackDialog::OnDestroy();
}
