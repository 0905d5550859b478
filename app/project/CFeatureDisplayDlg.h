// "Feature Display": how the features of one feature definition are drawn (global defaults,
// settings of their own, or thematically by an attribute's theme), the icon symbol of the
// feature type and the labelling of logged points. Works on a copy of the definition; after OK
// the caller copies m_Feature back and reads m_bThemeChanged.
#pragma once

#include "foundation/CColorButton.h"
#include "foundation/CIconButton.h"
#include "foundation/CStackDialog.h"
#include "foundation/CStyleButton.h"
#include "project/CFeatureType.h"

#include <functional>
#include <vector>

class CFeatureDisplayDlg : public CStackDialog
{
public:
    CFeatureDisplayDlg(const CFeatureType* pFeature, CWnd* pParent);
    ~CFeatureDisplayDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    // The application's symbol icons (null or empty: no icon button) and the symbol chooser
    // (true with the chosen index on OK); set by the program.
    static const std::vector<HICON>* s_pSymbolIcons;
    static std::function<bool(CWnd* pParent, int& index)> s_SelectSymbol;

    CFeatureType m_Feature;
    CIconButton m_btnIconSymbol;
    CComboBox m_cbThemeAttribute;
    int m_nMode = 0;
    CComboBox m_cbSymbolSize;
    CComboBox m_cbLineWidth;
    CComboBox m_cbLabelAttribute;
    int m_bLabel = 0;
    CColorButton m_btnColor;
    CStyleButton m_btnStyle;
    int m_nModeAtOpen = 0;
    CString m_strThemeAttributeAtOpen;
    int m_bThemeChanged = 0;

protected:
    void OnModeOrLabel();
    void OnIconSymbol();
    void UpdateEnabledStates();
    void ShowIcon();
    DECLARE_MESSAGE_MAP()
};
