// The Basemap Options File dialog (368): names the basemap configuration file (.bmc) of the Map
// Layers dialog, or picks an Esri map file (.apm) to read instead; Load, Save As... and Clear.
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

class CBasemapOptionsFileDlg : public CStackDialog
{
public:
    CBasemapOptionsFileDlg(const CString& name, const CString& projectPath, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCancel() override;

    void OnTypeChange();
    void OnLoad();
    void OnSaveAs();
    void OnClear();

    CString m_strName;
    CString m_strApmFile;
    CString m_strApmFolder;
    bool m_bLoaded = false;
    bool m_bSaved = false;
    bool m_bEsri = false;
    CComboBox m_cbType;

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_strProjectPath;
};
