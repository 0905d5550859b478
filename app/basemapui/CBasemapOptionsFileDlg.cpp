/*
 * Lets the user pick or name a basemap configuration file and leaves the result in public members
 * for the caller. Load and Save As end the dialog with IDOK after setting a flag that tells which
 * was used; neither reads or writes the file's contents here. Every data exchange resets the
 * flags, so a handler must set them after its last UpdateData call.
 */
#include "basemapui/CBasemapOptionsFileDlg.h"

#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "foundation/FileHelpers.h"

#include "ui/DDX.h"

BEGIN_MESSAGE_MAP(CBasemapOptionsFileDlg, CStackDialog)
ON_CBN_SELCHANGE(IDC_BOF_TYPE, &CBasemapOptionsFileDlg::OnTypeChange)
ON_BN_CLICKED(IDC_BOF_LOAD, &CBasemapOptionsFileDlg::OnLoad)
ON_BN_CLICKED(IDC_BOF_SAVE_AS, &CBasemapOptionsFileDlg::OnSaveAs)
ON_BN_CLICKED(IDC_BOF_CLEAR, &CBasemapOptionsFileDlg::OnClear)
END_MESSAGE_MAP()

CBasemapOptionsFileDlg::CBasemapOptionsFileDlg(const CString& name, const CString& projectPath, CWnd* pParent)
    : CStackDialog(IDD_BASEMAP_OPTIONS_FILE, pParent), m_strName(name), m_strProjectPath(projectPath)
{
    EnsureBasemapUiResources();
}

BOOL CBasemapOptionsFileDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_cbType.SubclassDlgItem(IDC_BOF_TYPE, this);
    // The row order matters: the handlers take row 1 to be the Esri type and anything else to be
    // the basemap configuration.
    m_cbType.AddString(L"Basemap Config (*.bmc)");
    m_cbType.AddString(L"Esri Map (*.apm)");
    m_cbType.SetCurSel(0);
    UpdateData(FALSE);
    return TRUE;
}

void CBasemapOptionsFileDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BOF_NAME, m_strName);
    m_bLoaded = false;
    m_bSaved = false;
    m_bEsri = true;
}

// Choosing the Esri type clears the name and hides Save As, which creates .bmc files alone.
// Switching back shows the button again but does not bring the name back.
void CBasemapOptionsFileDlg::OnTypeChange()
{
    const bool esri = m_cbType.GetCurSel() == 1;
    if (esri)
    {
        m_strName.Empty();
        UpdateData(FALSE);
    }
    if (CWnd* saveAs = GetDlgItem(IDC_BOF_SAVE_AS))
        saveAs->ShowWindow(esri ? SW_HIDE : SW_SHOW);
}

void CBasemapOptionsFileDlg::OnLoad()
{
    const bool esri = m_cbType.GetCurSel() == 1;
    CString path;
    if (!BasemapUiServices().AskOpenFile(L"Load Basemap Configuration File",
                                         esri ? L"Esri Map (*.apm)|*.apm||" : L"Basemap Config (*.bmc)|*.bmc||",
                                         BasemapUiServices().GetDataFolder(), m_strName, path))
        return;
    if (esri)
    {
        const int slash = path.ReverseFind(L'\\');
        m_strApmFile = path.Mid(slash + 1);
        m_strApmFolder = path.Left(slash + 1);
        m_bEsri = true;
        m_bLoaded = true;
    }
    else
    {
        m_bEsri = false;
        // On refusal the dialog stays open with the earlier name and m_bLoaded unset.
        if (!BasemapUiServices().EnsureInDataFolder(path))
            return;
        m_strName = path;
        m_bLoaded = true;
    }
    PopDialogStack(this);
    EndDialog(IDOK);
}

void CBasemapOptionsFileDlg::OnSaveAs()
{
    UpdateData(TRUE);
    CString proposed = m_strName;
    proposed.MakeLower();
    CString upper = m_strName;
    upper.MakeUpper();
    // The upper-case copy makes the search ignore case. An empty name or an .apm name is no use as
    // a proposal for a .bmc file, so the project's file title is offered instead.
    if (m_strName.IsEmpty() || upper.Find(L".APM") >= 0)
        proposed = GetFileTitleFromPath(m_strProjectPath);
    CString path;
    if (!BasemapUiServices().AskSaveFile(L"Create Basemap Configuration File", L"Basemap Config (*.bmc)|*.bmc||",
                                         BasemapUiServices().GetDataFolder(), proposed, L"BMC", path))
        return;
    m_strName = GetFileTitleFromPath(path) + L"." + L"BMC";
    m_bSaved = true;
    m_bEsri = false;
    PopDialogStack(this);
    EndDialog(IDOK);
}

void CBasemapOptionsFileDlg::OnClear()
{
    m_strName.Empty();
    UpdateData(FALSE);
}

void CBasemapOptionsFileDlg::OnCancel()
{
    // The name is taken back whatever closed the dialog.
    UpdateData(TRUE);
    PopDialogStack(this);
    CStackDialog::OnCancel();
}
