#include "basemapui/CActiveLayerDlg.h"

#include "basemapui/BasemapHost.h"
#include "basemapui/BasemapUiServices.h"
#include "res/BasemapUiRes.h"

#include "basemap/CBasemapAttrTable.h"
#include "basemap/CVectorLayer.h"

#include "core/PassOwner.h"
#include "ui/DDX.h"
#include "ui/WinApp.h"

#include <algorithm>

namespace
{
const wchar_t kNotLoaded[] = L"NOT LOADED";
} // namespace

BEGIN_MESSAGE_MAP(CActiveLayerDlg, CStackDialog)
ON_CBN_SELCHANGE(IDC_AL_LAYER, &CActiveLayerDlg::OnLayerChange)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CActiveLayerDlg::CActiveLayerDlg(IBasemapUiHost& host, CWnd* pParent)
    : CStackDialog(IDD_ACTIVE_LAYER, pParent), m_Host(host)
{
    EnsureBasemapUiResources();
}

BOOL CActiveLayerDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_cbLayer.SubclassDlgItem(IDC_AL_LAYER, this);
    m_cbAttribute.SubclassDlgItem(IDC_AL_ATTRIBUTE, this);
    m_cbLines.SubclassDlgItem(IDC_AL_LINES, this);
    m_cbWidth.SubclassDlgItem(IDC_AL_WIDTH, this);
    m_pStart = m_pChosen = m_Host.GetActiveLayer();
    m_cbLayer.ResetContent();
    for (CVectorLayer* layer : m_Host.GetLayers())
    {
        const int item = m_cbLayer.AddString(layer->m_FileName);
        m_cbLayer.SetItemDataPtr(item, layer);
    }
    for (int i = 0; i < m_cbLayer.GetCount(); ++i)
        if (m_cbLayer.GetItemDataPtr(i) == m_pChosen)
            m_cbLayer.SetCurSel(i);
    FillAttributes();
    bool docked = false;
    int height = 0, width = 0;
    m_Host.GetAttrWindow(docked, height, width);
    m_bFloating = docked ? 0 : 1;
    m_bFromMap = m_Host.GetSelectFromMap() ? 1 : 0;
    CString number;
    for (int i = 1; i <= 30; ++i)
    {
        number.Format(L"%d", i);
        m_cbLines.AddString(number);
    }
    for (int i = 8; i <= 60; i += 2)
    {
        number.Format(L"%d", i);
        m_cbWidth.AddString(number);
    }
    m_nLines = std::clamp(height - 1, 0, 29);
    m_nWidth = std::clamp((width - 8) / 2, 0, 26);
    UpdateData(FALSE);
    m_cbAttribute.SetFocus();
    return FALSE;
}

void CActiveLayerDlg::FillAttributes()
{
    m_cbAttribute.ResetContent();
    // A loaded layer without attribute fields lists none; "NOT LOADED" is for a layer that is not.
    CBasemapAttrTable* table =
        m_pChosen && (m_pChosen->HasAttributeTable() || (m_pChosen->m_Loaded && m_pChosen->GetAttrTable()))
            ? m_pChosen->GetAttrTable()
            : nullptr;
    if (!table)
    {
        m_cbAttribute.SetCurSel(m_cbAttribute.AddString(kNotLoaded));
        return;
    }
    for (int i = 0; i < table->m_FieldNames.GetSize(); ++i)
        m_cbAttribute.AddString(table->m_FieldNames[i]);
    m_cbAttribute.SetCurSel(m_cbAttribute.FindStringExact(-1, m_pChosen->m_LabelField));
}

void CActiveLayerDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_AL_FROM_MAP, m_bFromMap);
    DDX_Check(pDX, IDC_AL_FLOATING, m_bFloating);
    DDX_CBIndex(pDX, IDC_AL_LINES, m_nLines);
    DDX_CBIndex(pDX, IDC_AL_WIDTH, m_nWidth);
}

void CActiveLayerDlg::OnLayerChange()
{
    const int sel = m_cbLayer.GetCurSel();
    m_pChosen = sel >= 0 ? static_cast<CVectorLayer*>(m_cbLayer.GetItemDataPtr(sel)) : nullptr;
    FillAttributes();
}

void CActiveLayerDlg::OnOK()
{
    PopDialogStack(this);
    CStackDialog::OnOK();
}

void CActiveLayerDlg::OnCancel()
{
    PopDialogStack(this);
    CStackDialog::OnCancel();
}

void CActiveLayerDlg::OnDestroy()
{
    if (!m_bTaken)
    {
        m_bTaken = true;
        UpdateData(TRUE);
        if (m_pChosen != m_pStart)
            m_Host.SetActiveLayer(m_pChosen, true);
        CVectorLayer* active = m_Host.GetActiveLayer();
        if (active && active->HasAttributeTable())
        {
            CString field;
            if (m_cbAttribute.GetCurSel() >= 0)
                m_cbAttribute.GetLBText(m_cbAttribute.GetCurSel(), field);
            if (active->m_LabelField != field)
            {
                // The drawing pass reads the label field.
                CPassPause pause(kBasemapPasses);
                active->m_LabelField = field;
            }
        }
        m_Host.SetSelectFromMap(m_bFromMap != 0);
        m_Host.SetAttrWindow(m_bFloating == 0, m_nLines + 1, m_nWidth * 2 + 8);
    }
    CStackDialog::OnDestroy();
}
