// The theme of an attribute definition, edited in two dialogs on a copy: Theme Settings (2142)
// holds the classification settings, computes classes from the logged features, imports and
// exports theme files and opens Theme Classes (426), where the classes are edited one by one in
// CThemeClassList.
#pragma once

#include "basemapui/CTheme.h"

#include "foundation/CColorButton.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CStyleButton.h"

#include "ui/Controls.h"

// The class list: "#", "Value", the colour swatch, "Size" and "Symbol" (5 columns for points and
// other kinds, 4 for lines, 3 for areas), one row per class.
class CThemeClassList : public CReportListCtrl
{
public:
    CThemeClassList() { m_bCustomCellColors = true; }
    void SetTheme(CTheme* theme);
    void Fill();
    void SetRow(const CThemeClass& c, int index);
    BOOL GetCellColor(int nRow, int nColumn, COLORREF& colour) override;

    CTheme* m_pTheme = nullptr;
    int m_nColorColumn = -1;
    int m_nColumns = 0;
};

class CThemeClassesDlg : public CStackDialog
{
public:
    CThemeClassesDlg(const CTheme& theme, const CString& featureName, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CTheme m_Theme;
    const CTheme& m_Original;
    CString m_strFeatureName;
    CThemeClass* m_pSelected = nullptr;
    CString m_strValue;
    CString m_strHigh;
    int m_bPartial = 0;
    int m_nSize = 0;
    CThemeClassList m_List;
    CComboBox m_cbSize;
    CColorButton m_btnColor;
    CStyleButton m_btnStyle;

    void OnNew();
    void OnUpdate();
    void OnDelete();
    void OnDeleteAll();

protected:
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void UpdateFields();
    void UpdateControls();
    void SelectClass(CThemeClass* c);
    DECLARE_MESSAGE_MAP()
};

class CThemeSettingsDlg : public CStackDialog
{
public:
    // theme: the attribute definition's theme (updated on OK); data: the definition's type, menu
    // items and the project's features; name: the definition's name (proposed for export).
    CThemeSettingsDlg(CTheme& theme, const CThemeFeatureData& data, const CString& name, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CTheme m_Theme;
    CTheme& m_Owner;
    const CThemeFeatureData& m_Data;
    CString m_strName;
    int m_nSizeStart = 0, m_nSizeEnd = 0, m_nBreaks = 0;
    int m_bUseRamp = 0, m_bEndColor = 0, m_bVarySize = 0, m_bRecompute = 0, m_bManual = 0;
    CComboBox m_cbSizeStart, m_cbSizeEnd, m_cbBreaks, m_cbField;
    CColorButton m_btnStart, m_btnEnd;
    CStyleButton m_btnStyle;

    void OnCompute();
    void OnViewEdit();
    void OnImport();
    void OnExport();

protected:
    void OnCheck();
    bool RangeOk();
    void UpdateFields();
    void UpdateControls();
    DECLARE_MESSAGE_MAP()
};
