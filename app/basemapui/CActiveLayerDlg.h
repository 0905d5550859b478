// The Active Layer Selection dialog (257): the basemap's active layer and its label attribute,
// whether the active layer may be picked from a tapped map object, and the form and size of the
// attribute list window. The choices are taken when the dialog is destroyed, so Cancel applies
// them as OK does.
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

#include <vector>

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
    // The layers by their files: the active one at the start and the one chosen. The list's rows
    // hold an index into m_LayerPaths. The dialog's loop lets a script open another project,
    // which frees the layers: each is found again by its file when it is read.
    CString m_strStart;
    CString m_strChosen;
    std::vector<CString> m_LayerPaths;

protected:
    void OnLayerChange();
    void OnDestroy();
    void FillAttributes();
    // The basemap's layer of this file now, or null.
    CVectorLayer* FindLayer(const CString& path);
    DECLARE_MESSAGE_MAP()

private:
    IBasemapUiHost& m_Host;
    bool m_bTaken = false;
};
