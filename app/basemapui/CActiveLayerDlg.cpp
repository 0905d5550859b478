/*
 * Fills four combo boxes from the host when the dialog opens and writes the choices back when its
 * window is destroyed. Between the two, the chosen layer is held as a file path, and changing it
 * rebuilds the attribute list. OnOK and OnCancel merely close the dialog; OnDestroy does the
 * applying. It sets the active layer first, because the label field then goes to whichever layer
 * the host reports as active.
 */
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
    CVectorLayer* active = m_Host.GetActiveLayer();
    m_strStart = m_strChosen = active ? active->GetFullPath() : CString();
    m_cbLayer.ResetContent();
    m_LayerPaths.clear();
    for (CVectorLayer* layer : m_Host.GetLayers())
    {
        const int item = m_cbLayer.AddString(layer->m_FileName);
        // The item data ties a row to its path by index, so a selection is read back through it
        // rather than through the row number.
        m_cbLayer.SetItemData(item, static_cast<DWORD_PTR>(m_LayerPaths.size()));
        m_LayerPaths.push_back(layer->GetFullPath());
        if (layer == active)
            m_cbLayer.SetCurSel(item);
    }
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
    // Height and width become row numbers: 10 lines is row 9, and width 20 is row (20 - 8) / 2 =
    // 6. An odd width of 21 also lands on row 6, shown as 20. The clamp keeps out-of-range sizes
    // on the first or last row.
    m_nLines = std::clamp(height - 1, 0, 29);
    m_nWidth = std::clamp((width - 8) / 2, 0, 26);
    // Selecting by index needs the rows in place, so this exchange follows the two filling loops.
    UpdateData(FALSE);
    m_cbAttribute.SetFocus();
    // FALSE keeps the dialog manager from moving the focus away from the attribute list.
    return FALSE;
}

CVectorLayer* CActiveLayerDlg::FindLayer(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    for (CVectorLayer* layer : m_Host.GetLayers())
        if (layer && layer->GetFullPath().CompareNoCase(path) == 0)
            return layer;
    return nullptr;
}

void CActiveLayerDlg::FillAttributes()
{
    m_cbAttribute.ResetContent();
    // A loaded layer without attribute fields lists none; "NOT LOADED" is for a layer that is not.
    CVectorLayer* chosen = FindLayer(m_strChosen);
    CBasemapAttrTable* table =
        chosen && (chosen->HasAttributeTable() || (chosen->m_Loaded && chosen->GetAttrTable()))
            ? chosen->GetAttrTable()
            : nullptr;
    if (!table)
    {
        m_cbAttribute.SetCurSel(m_cbAttribute.AddString(kNotLoaded));
        return;
    }
    for (int i = 0; i < table->m_FieldNames.GetSize(); ++i)
        m_cbAttribute.AddString(table->m_FieldNames[i]);
    // A label field that is not in the table gives -1 from the search, which leaves the list
    // without a selection.
    m_cbAttribute.SetCurSel(m_cbAttribute.FindStringExact(-1, chosen->m_LabelField.Get()));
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
    // No selection is turned into an index one past the end, so the next line yields an empty path
    // and the attribute list shows the not loaded row.
    const auto row = sel >= 0 ? static_cast<std::size_t>(m_cbLayer.GetItemData(sel)) : m_LayerPaths.size();
    m_strChosen = row < m_LayerPaths.size() ? m_LayerPaths[row] : CString();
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
    // The flag lets the choices be taken once, even if this handler runs again.
    if (!m_bTaken)
    {
        m_bTaken = true;
        // The child controls still exist while the parent handles WM_DESTROY, so they can be read
        // here.
        UpdateData(TRUE);
        // A chosen layer that another project took away meanwhile is not made active.
        if (m_strChosen.CompareNoCase(m_strStart) != 0)
            if (CVectorLayer* chosen = FindLayer(m_strChosen); chosen || m_strChosen.IsEmpty())
                m_Host.SetActiveLayer(chosen, true);
        CVectorLayer* active = m_Host.GetActiveLayer();
        if (active && active->HasAttributeTable())
        {
            CString field;
            // Without a selected row the field stays empty, and storing it clears the layer's
            // label field.
            if (m_cbAttribute.GetCurSel() >= 0)
                m_cbAttribute.GetLBText(m_cbAttribute.GetCurSel(), field);
            if (active->m_LabelField != field)
            {
                // The drawing pass reads the label field.
                CPassPause pause(kBasemapPasses);
                active->SetLabelField(field);
            }
        }
        m_Host.SetSelectFromMap(m_bFromMap != 0);
        // Reverses the conversion of OnInitDialog: row 9 gives 10 lines and row 6 gives width 20.
        m_Host.SetAttrWindow(m_bFloating == 0, m_nLines + 1, m_nWidth * 2 + 8);
    }
    CStackDialog::OnDestroy();
}
