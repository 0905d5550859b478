// The layer property sheet (265): one vector basemap layer's file facts, stored preview, drawing
// style, zoom ranges, labelling and selection behaviour, and coordinate system and units, on six
// pages. OK applies the Display, Zoom, Attributes and Zone pages in that order and writes the
// display settings to the layer information file; choosing a symbol and creating a preview act at
// once.
#pragma once

#include "basemapui/BasemapHost.h"
#include "basemapui/CLayerPreview.h"
#include "res/BasemapUiRes.h"

#include "coordsys/CCoordSysRef.h"
#include "foundation/CColorButton.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/CPageTabCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

#include <vector>

class CVectorLayer;

class CLayerInfoPage : public CTabPageDlg
{
public:
    explicit CLayerInfoPage(const CHeldLayer& layer) : CTabPageDlg(IDD_LAYER_INFO_PAGE, nullptr), m_Held(layer) {}
    BOOL OnInitDialog() override;
    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;
};

class CLayerPreviewPage : public CTabPageDlg
{
public:
    explicit CLayerPreviewPage(const CHeldLayer& layer) : CTabPageDlg(IDD_LAYER_PREVIEW_PAGE, nullptr), m_Held(layer) {}
    BOOL OnInitDialog() override;
    void OnCreate();
    void OnClear();
    CLayerPreviewWnd m_Preview;
    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;

protected:
    DECLARE_MESSAGE_MAP()
};

class CLayerDisplayPage : public CTabPageDlg
{
public:
    explicit CLayerDisplayPage(const CHeldLayer& layer) : CTabPageDlg(IDD_LAYER_DISPLAY_PAGE, nullptr), m_Held(layer) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply();
    void OnUseThemes();
    void OnSymbol();
    void OnThemes();
    void UpdateEnabled();
    // Shows the symbol's icon on the symbol button, or the word "Symbol" without one.
    void ShowSymbol(HICON icon);

    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;
    CColorButton m_btnColor;
    CDrawnIconButton m_btnSymbol;
    CComboBox m_cbWidth, m_cbSize, m_cbLabelSize, m_cbTextSize;
    int m_nWidth = 0, m_nSize = 0;
    int m_bColorOverride = 0, m_bWidthOverride = 0, m_bSymbolOverride = 0;
    int m_nFill = 0, m_nLabel = 0, m_nText = 0;
    int m_bUseThemes = 0;
    CString m_strLabelSize, m_strTextSize;

protected:
    DECLARE_MESSAGE_MAP()
};

class CLayerZoomPage : public CTabPageDlg
{
public:
    explicit CLayerZoomPage(const CHeldLayer& layer) : CTabPageDlg(IDD_LAYER_ZOOM_PAGE, nullptr), m_Held(layer) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply();
    void OnCheck();

    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;
    int m_bOn[4] = {};
    int m_nWidth[4] = {};

protected:
    DECLARE_MESSAGE_MAP()
};

class CLayerAttributesPage : public CTabPageDlg
{
public:
    explicit CLayerAttributesPage(const CHeldLayer& layer) : CTabPageDlg(IDD_LAYER_ATTR_PAGE, nullptr), m_Held(layer) {}
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void Apply();
    void OnSelectChoice();

    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;
    CComboBox m_cbLabel;
    int m_nSelect = 0; // 0 highlight, 1 popup label, 2 full list
    int m_bShowAll = 0;
    int m_bLabelOn = 0;
    int m_nPosition = 0; // 0 first point, 1 centre

protected:
    DECLARE_MESSAGE_MAP()
};

class CLayerZonePage : public CTabPageDlg
{
public:
    CLayerZonePage(const CHeldLayer& layer, int projectUnit)
        : CTabPageDlg(IDD_LAYER_ZONE_PAGE, nullptr), m_Held(layer), m_nProjectUnit(projectUnit)
    {
    }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Writes the coordinate system and units to the layer information file; false when the file
    // could not take them.
    bool Apply();
    void OnSetToProject();
    void OnLatLon();
    void OnUnitChange();
    void UpdateZone();

    // The sheet's layer, found again at each use.
    const CHeldLayer& m_Held;
    int m_nProjectUnit;
    int m_nOpenedUnit = 7;
    CComboBox m_cbUnits;
    int m_bLatLon = 0;
    // The layer's coordinate system as the page shows it; its lat/lon flag follows the check box.
    CCoordSysRef m_Layer;
    CCoordSysRef m_Project;
    // The layer has no zone beneath its lat/lon flag: clearing the box leaves it without one.
    bool m_bNoZone = true;

protected:
    // Gives the layer's system the check box's lat/lon state.
    void TakeLatLon();
    DECLARE_MESSAGE_MAP()
};

class CLayerPropertySheet : public CStackDialog
{
public:
    // host: the basemap the layer belongs to, in which the sheet finds it again after every loop
    // (none for a layer that belongs to no basemap, which the caller keeps while the sheet runs).
    CLayerPropertySheet(CVectorLayer* layer, int projectUnit, CWnd* pParent = nullptr,
                        IBasemapUiHost* host = nullptr);
    ~CLayerPropertySheet() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // Before the pages, which refer to it.
    CHeldLayer m_Held;
    CPageTabCtrl m_Tabs;
    CLayerInfoPage m_Info;
    CLayerPreviewPage m_PreviewPage;
    CLayerDisplayPage m_Display;
    CLayerZoomPage m_Zoom;
    CLayerAttributesPage m_Attributes;
    CLayerZonePage m_Zone;

protected:
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
