// The "Select View Options" dialog (three pages of display switches) and the "Select Toolbar
// Buttons" dialog (which commands the zoom and varirary toolbars show).
#pragma once

#include "foundation/CIconButton.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"
#include "ui/ImageList.h"

#include <vector>

// The pages below keep a pointer to the sheet, while the sheet holds the pages by value, so its
// name has to be known before them and its definition has to follow theirs.
class CViewOptionsSheet;

class CViewMapPage : public CTabPageDlg
{
public:
    explicit CViewMapPage(CViewOptionsSheet* sheet);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void OnTrackSettings();
    void OnCursorSettings();

    // Back pointer to the sheet handed to the constructor. It gives the page access to the sheet's
    // public change flags.
    CViewOptionsSheet* m_pSheet;
    // Kept as int rather than bool, the type that MFC-style data exchange binds to check boxes and
    // list indexes.
    int m_CoordBox = 0, m_LayerBox = 0, m_Waypoints = 0, m_Track = 0, m_FontPos = 0;
    // The GPS track's and the GPS cursor's settings buttons.
    CIconButton m_TrackSettings, m_CursorSettings;

protected:
    DECLARE_MESSAGE_MAP()
};

class CViewToolbarsPage : public CTabPageDlg
{
public:
    explicit CViewToolbarsPage(CViewOptionsSheet* sheet);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void OnToolbarButtons();

    CViewOptionsSheet* m_pSheet;
    int m_LargeButtons = 0, m_SkyPlot = 0, m_StatusLine = 0, m_ZoomBar = 0, m_ModeBar = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CViewOtherPage : public CTabPageDlg
{
public:
    explicit CViewOtherPage(CViewOptionsSheet* sheet);
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void Apply();
    void Enable();
    void OnFilter();
    void OnFilterSettings();

    CViewOptionsSheet* m_pSheet;
    int m_Filter = 0, m_Follow = 0, m_Voice = 0, m_Hyperlinks = 0;

protected:
    DECLARE_MESSAGE_MAP()
};

class CViewOptionsSheet : public CStackDialog
{
public:
    explicit CViewOptionsSheet(CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Members are built in the order declared and destroyed in reverse, so the tab control exists
    // before the pages and outlives them.
    CPageTabCtrl m_Tab;
    CViewMapPage m_MapPage;
    CViewToolbarsPage m_ToolbarsPage;
    CViewOtherPage m_OtherPage;
    // The change flags start false with every new sheet, so they describe one run of the dialog
    // only.
    bool m_WaypointsChanged = false;
    bool m_MapDisplayChanged = false;
    bool m_FilterChanged = false;
    bool m_ToolbarSwitched = false;
    bool m_ToolbarsPageChanged = false;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

class CToolbarButtonsPage : public CTabPageDlg
{
public:
    struct Row
    {
        int control;
        unsigned command;
        int icon; // index in the page's picture strip
    };
    CToolbarButtonsPage(UINT id, const Row* rows, int count, UINT bitmap);
    ~CToolbarButtonsPage() override;
    BOOL OnInitDialog() override;
    void Apply();

    // The pointer carries no length of its own, so m_nRows has to match the array it points to.
    const Row* m_pRows;
    int m_nRows;
    UINT m_nBitmap;
    CImageList m_Images;
    // These are bare GDI handles: destroying the vector frees its storage but not the bitmaps,
    // which need a DeleteObject each.
    std::vector<HBITMAP> m_RowPictures;
};

class CToolbarButtonsSheet : public CStackDialog
{
public:
    explicit CToolbarButtonsSheet(CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CPageTabCtrl m_Tab;
    // One class serves both pages; they differ by the dialog id, row table and bitmap given to the
    // constructor.
    CToolbarButtonsPage m_ZoomPage;
    CToolbarButtonsPage m_VariraryPage;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The View > Display Options... command: runs the dialog and passes on what changed.
void RunViewOptions(CWnd* parent);
