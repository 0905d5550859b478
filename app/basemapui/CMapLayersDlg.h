// The Map Layers dialog (249): everything drawn on the map in one list (the project's logged
// data, the redlining layer, the map grid, the navigator's two tile sets, the background images
// and the vector basemap layers), each row with a check box and four state icons, and fourteen
// buttons acting on the basemap or the selected row. Adding, removing, moving, loading and showing
// act at once on the application's basemap and image list (Cancel undoes nothing); the display
// switches of the fixed rows go back to the application when the dialog closes, whichever way.
#pragma once

#include "basemapui/BasemapHost.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "core/CString.h"

#include <array>
#include <vector>

class CImage;
class CVectorLayer;
class IBasemapUiHost;

enum LAYER_ROW_KIND
{
    LAYER_ROW_NONE = 0,
    LAYER_ROW_PROJECT = 1,
    LAYER_ROW_REDLINING = 2,
    LAYER_ROW_IMAGE = 3,
    LAYER_ROW_VECTOR = 4,
    LAYER_ROW_GRID = 5,
    LAYER_ROW_NAV_TOPO = 6,
    LAYER_ROW_NAV_AERIAL = 7
};

// The layer list: five columns (name with the check box, loaded, type, active, theme) with
// images in every cell and header images in Tahoma bold.
class CLayerListCtrl : public CReportListCtrl
{
public:
    void Setup();
    CFont m_HeaderFont;
};

// Runs the dialogs that a row's settings open and that live elsewhere (the program wires them):
// the logged-data display options, the redlining options, the map grid options, the navigator
// tile preview. Answers the dialog's result. (Image rows open the Image Selection dialog and
// vector rows the layer property sheet themselves.)
class ILayerSettingsRunner
{
public:
    virtual ~ILayerSettingsRunner() = default;
    virtual int Run(int rowKind, CVectorLayer* layer, CImage* image) = 0;
};

class CMapLayersDlg : public CStackDialog
{
public:
    // settings: the runner of the settings dialogs of the logged-data, redlining, map grid and
    // navigator rows.
    CMapLayersDlg(IBasemapUiHost& host, ILayerSettingsRunner& settings, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The results read by the caller after the dialog closes. The image or layer to zoom to is
    // named by its file: a dialog or a box that runs before the zoom (Legend Help, a nested Map
    // Layers, a resident script) may remove it, and the caller finds it again by that name.
    CString m_strZoomImage;
    CString m_strZoomLayer;
    bool m_bZoomLogged = false;
    bool m_bZoomRedlining = false;
    bool m_bZoomRequested = false;
    bool m_bDisplayOptionsChanged = false;
    bool m_bGridOptionsChanged = false;
    bool m_bImagesChanged = false;
    bool m_bLayersLoaded = false;

    // One row of the list. The dialog's boxes and nested dialogs are loops in which a resident
    // script may open another project (whose configuration replaces the layers and images) or
    // remove a layer: a row names its layer or image, which is found again at each use.
    struct Row
    {
        int kind = LAYER_ROW_NONE;
        CHeldLayer layer;    // a vector layer's row
        int image = -1;      // index in the image list when the list was built
        CString imagePath;   // an image row's file
        bool shown = false;  // the recorded display state
    };
    const std::vector<Row>& GetRows() const { return m_Rows; }
    int GetFixedRows() const;
    // The image of an image row as the image list holds it now (its index, -1 when it is gone).
    int FindRowImage(const Row& row) const;
    CLayerListCtrl m_List;
    int GetSelectedRow() const;
    void SelectRow(int row);

    // The buttons' actions (also reached through the buttons).
    void OnHelp();
    void OnConfigFile();
    void OnAllProperties();
    void OnRemoveAll();
    void OnDisplayAll();
    void OnInvert();
    void OnMoveUp();
    void OnMoveDown();
    void OnAddLayer();
    void OnRemoveLayer();
    void OnLoadUnload();
    void OnLayerProperties();
    void OnLegend();
    void OnZoom();
    // Taps on the list: a cell of a row, with the tap's x in the list.
    void TapCell(int row, int column, int x);
    void DoubleTapCell(int row, int column);

    // The program-wide ask flag of the closing question.
    static bool s_bAskToSave;
    // The program-wide count of fixed rows (3, or 5 once the navigator's tile folder was seen).
    static int s_nFixedRows;

protected:
    void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void Refresh();
    void Rebuild(int select);
    void EnsureActiveLayer();
    void UpdateButtons();
    void AddRow(const Row& row, const CString& text);
    void SetRowIcons(int index, const Row& row);
    void ToggleRow(int row);
    void ToggleTheme(int row);
    int ImageCount() const;
    std::vector<int> ListedImages() const;
    template <class Change> void ChangeImages(Change&& change);
    // Asks for a new configuration file and writes the basemap there; false when the chosen file
    // could not be written (the user is told).
    bool SaveConfigAs();
    void ShowConfigWriteFailed();
    void ClosingSteps();
    // The layer of a vector-layer row, or null after telling the user that it is gone (the list
    // is then built again from the map).
    CVectorLayer* RowLayerOrSaid(const Row& row);
    // The index of an image row's image, or -1 after telling the user that it is gone.
    int RowImageOrSaid(const Row& row);
    void SayGone();

    IBasemapUiHost& m_Host;
    ILayerSettingsRunner& m_Settings;
    std::vector<Row> m_Rows;
    std::array<bool, 5> m_Switches{};
    CString m_strConfigName;
    // The configuration named last did not read: it is not written over when the dialog closes.
    bool m_bConfigUnread = false;
    CHeldLayer m_ActiveAtOpen;
    // The project the dialog opened on: the configuration named here is that project's, and is
    // neither written nor named for another project that a resident script opened meanwhile.
    CString m_strProjectAtOpen;
    bool m_bDocumentAtOpen = false;
    bool m_bClosed = false;
    std::array<CDrawnIconButton, 14> m_Buttons;
    std::vector<HICON> m_Icons;
};
