// The Legend Editor (dialog 2149): the quick way to theme a basemap vector layer. The user picks
// the field, the classification method, the number of classes, one of fifteen colour ramps, the
// symbol and a size range, and computes the classes in one step; the result goes straight into
// the layer's theme and the basemap configuration file is saved.
//
// The Legend Help dialog (486) opens when the user makes a layer active whose themes are off: it
// explains why no legend shows and offers to turn themes on or to go to the layer control.
#pragma once

#include "basemapui/BasemapHost.h"
#include "basemapui/CTheme.h"

#include "foundation/CColorRampButton.h"
#include "foundation/CStackDialog.h"
#include "foundation/CStyleButton.h"

#include "ui/Controls.h"
#include "ui/Dialog.h"

class CVectorLayer;

// The fifteen ramps of the Legend Editor: start, middle and end colour.
struct LegendRamp
{
    COLORREF start, middle, end;
};
extern const LegendRamp kLegendRamps[15];

class CLegendEditorDlg : public CStackDialog
{
public:
    CLegendEditorDlg(const CHeldLayer& layer, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // The copy being edited and the state the dialog shows.
    CTheme m_Theme;
    // The layer, found again at each use (see CHeldLayer).
    CHeldLayer m_Layer;
    bool m_bEditable = false;
    bool m_bChanged = false;
    int m_nSizeStart = 0;
    int m_nSizeEnd = 0;
    int m_nMethod = 0;
    int m_nClasses = 0;
    int m_bRecompute = 0;

    CComboBox m_cbSizeStart;
    CComboBox m_cbSizeEnd;
    CComboBox m_cbField;
    CComboBox m_cbMethod;
    CComboBox m_cbClasses;
    CStyleButton m_btnStyle;
    CColorRampButton m_btnRamp;

    // Computes the classes into the copy and commits it to the layer's theme.
    // keepColoursOf: the classes before; when the computed classes are the same ones, each keeps
    // its colour.
    void ComputeClasses(const CTheme* keepColoursOf = nullptr);
    void KeepClassColours(const CTheme& before);

protected:
    void OnCompute();
    void OnFieldChange();
    void OnSelChange();
    void OnDestroy();
    void UpdateFields();
    void UpdateControls();
    void LookUpField();
    CTheme* LayerTheme() const;
    DECLARE_MESSAGE_MAP()
};

class CLegendHelpDlg : public CDialog
{
public:
    explicit CLegendHelpDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    int m_bDontShow = 0;
    // The user chose "Go to Map Layer Control": the caller opens Map Layers after DoModal.
    bool m_bGoToLayers = false;

protected:
    void OnTurnOn();
    void OnGoToLayers();
    DECLARE_MESSAGE_MAP()
};

// The Legend Editor for a layer, run modally; IDOK when the layer's theme was updated. A layer no
// longer on the map is said to be gone (IDCANCEL).
int RunLegendEditor(const CHeldLayer& layer);
// A layer theme of the basemap user interface with the profile defaults (the basemap's
// CreateTheme hook).
CLayerTheme* CreateLayerTheme();
