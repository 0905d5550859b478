// The Active Layer Selection dialog (257): the basemap's active layer and its label attribute,
// whether the active layer may be picked from a tapped map object, and the form and size of the
// attribute list window. The choices are taken when the dialog is destroyed, so Cancel applies
// them as OK does.
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

class CVectorLayer;
class IBasemapUiHost;

class CActiveLayerDlg : public CStackDialog
{
public:
    explicit CActiveLayerDlg(IBasemapUiHost& host, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

    CComboBox m_cbLayer;
    CComboBox m_cbAttribute;
    CComboBox m_cbLines;
    CComboBox m_cbWidth;
    int m_bFromMap = 0;
    int m_bFloating = 0;
    int m_nLines = 0;
    int m_nWidth = 0;
    CVectorLayer* m_pStart = nullptr;
    CVectorLayer* m_pChosen = nullptr;

protected:
    void OnLayerChange();
    void OnDestroy();
    void FillAttributes();
    DECLARE_MESSAGE_MAP()

private:
    IBasemapUiHost& m_Host;
    bool m_bTaken = false;
};
