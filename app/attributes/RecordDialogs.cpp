/*
 * Pages through the records of a table that match a key, and lets the user choose two different
 * fields for latitude and longitude. For the paging, Prepare must succeed before the dialog opens:
 * it stores the table, the search terms and a start position, and OnInitDialog then shows the
 * first match through the same ShowRecord that serves both buttons. The current record number is
 * the state they share, each search starting one record beyond it. The field dialog needs its list
 * of names filled before it opens and hands back the two chosen names.
 */
#include "attributes/RecordDialogs.h"

#include "attributes/CDbfTable.h"
#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/AttributesRes.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

namespace
{
// Selects the first entry that begins with the prefix (ignoring case), looking after the first
// entry and coming to the first entry last.
void SelectByPrefix(CComboBox& combo, const CString& prefix)
{
    const int count = combo.GetCount();
    // The modulo makes the walk wrap: with 3 entries it visits 1, 2, 0. An empty list never enters
    // the loop, so there is no division by zero, and without a match the selection stays as it
    // was.
    for (int k = 1; k <= count; ++k)
    {
        const int i = k % count;
        CString text;
        combo.GetLBText(i, text);
        if (text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0)
        {
            combo.SetCurSel(i);
            return;
        }
    }
}

} // namespace

BEGIN_MESSAGE_MAP(CRecordInfoDlg, CStackDialog)
ON_BN_CLICKED(IDC_RECORD_NEXT, &CRecordInfoDlg::OnNext)
ON_BN_CLICKED(IDC_RECORD_PREVIOUS, &CRecordInfoDlg::OnPrevious)
END_MESSAGE_MAP()

CRecordInfoDlg::CRecordInfoDlg(CWnd* parent) : CStackDialog(IDD_RECORD_INFO, parent)
{
    RegisterAttributesResources();
}

bool CRecordInfoDlg::Prepare(CDbfTable* table, const CString& fieldName, const CString& key, bool partial)
{
    if (!table)
        return false;
    m_pTable = table;
    m_strField = fieldName;
    m_strKey = key;
    m_bPartial = partial;
    m_strKeyValue.Empty();
    m_nRecord = 0;
    CWaitCursor wait;
    CString k = key;
    const uint32_t r = table->FindRecord(fieldName, k, partial, 1, true);
    if (!r)
        return false;
    // One before the match, because ShowRecord searches from the number after it: a match at
    // record 5 is kept as 4, and the opening dialog finds 5 again. Until then GetRecordNumber
    // gives 4.
    m_nRecord = r - 1;
    return true;
}

BOOL CRecordInfoDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_RECORD_LIST, this);
    m_Previous.SubclassDlgItem(IDC_RECORD_PREVIOUS, this);
    m_Next.SubclassDlgItem(IDC_RECORD_NEXT, this);
    m_Next.SetIcon(static_cast<HICON>(LoadSmallIcon(322)));
    m_Previous.SetIcon(static_cast<HICON>(LoadSmallIcon(323)));
    m_Next.EnableWindow(TRUE);
    m_Previous.EnableWindow(FALSE);
    while (m_List.DeleteColumn(0))
    {
    }
    m_List.InsertColumn(0, LoadResString(IDS_RECORD_NAME), LVCFMT_LEFT);
    m_List.InsertColumn(1, LoadResString(IDS_RECORD_VALUE), LVCFMT_LEFT);
    ShowRecord(true);
    return TRUE;
}

void CRecordInfoDlg::ShowRecord(bool forwards)
{
    if (!m_pTable)
        return;
    SetDlgItemText(IDC_RECORD_STATUS, LoadResString(IDS_RECORD_SEARCHING));
    uint32_t found = 0;
    // The search works on a copy, so the typed key stays unchanged for later searches; what the
    // copy holds after a hit becomes the key value.
    CString key = m_strKey;
    {
        CWaitCursor wait;
        if (forwards)
            found = m_pTable->FindRecord(m_strField, key, m_bPartial, m_nRecord + 1, true);
        else if (m_nRecord > 1)
            found = m_pTable->FindRecord(m_strField, key, m_bPartial, m_nRecord - 1, false);
    }
    // Without a further match the record number, key value and list stay on the last hit; only the
    // button of that direction is disabled.
    if (!found)
    {
        SetDlgItemText(IDC_RECORD_STATUS, LoadResString(IDS_RECORD_NO_MORE));
        (forwards ? m_Next : m_Previous).EnableWindow(FALSE);
        return;
    }
    m_nRecord = found;
    m_strKeyValue = key;
    CString status;
    status.Format(LoadResString(IDS_RECORD_NUMBER), static_cast<int>(found));
    SetDlgItemText(IDC_RECORD_STATUS, status);
    ShowRecordFields();
    // A step one way makes the other way possible again, except at the table's first or last
    // record. An enabled button does not promise a match: the click finds out.
    if (forwards)
        m_Previous.EnableWindow(found != 1);
    else
        m_Next.EnableWindow(found != m_pTable->GetNumRecords());
}

void CRecordInfoDlg::ShowRecordFields()
{
    if (!m_pTable->LoadRecord(m_nRecord))
    {
        m_List.DeleteAllItems();
        return;
    }
    // The name rows are made only while the list is empty, later records just overwriting the
    // values. A failed load empties the list, so the next good one builds the rows anew.
    if (m_List.GetItemCount() == 0)
        for (size_t i = 0; i < m_pTable->m_CurrentRecord.size(); ++i)
            m_List.InsertItem(static_cast<int>(i), m_pTable->m_CurrentRecord[i]->m_strName);
    for (size_t i = 0; i < m_pTable->m_CurrentRecord.size(); ++i)
        m_List.SetItemText(static_cast<int>(i), 1, m_pTable->m_CurrentRecord[i]->m_strValue);
    m_List.AutoSizeColumns();
}

CAssignDbFieldsDlg::CAssignDbFieldsDlg(CWnd* parent) : CStackDialog(IDD_ASSIGN_DB_FIELDS, parent)
{
    RegisterAttributesResources();
}

BOOL CAssignDbFieldsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_Longitude.SubclassDlgItem(IDC_ASSIGN_LONGITUDE, this);
    m_Latitude.SubclassDlgItem(IDC_ASSIGN_LATITUDE, this);
    for (int i = 0; i < m_FieldNames.GetSize(); ++i)
    {
        m_Latitude.AddString(m_FieldNames[i]);
        m_Longitude.AddString(m_FieldNames[i]);
    }
    SelectByPrefix(m_Longitude, L"Longitude");
    SelectByPrefix(m_Latitude, L"Latitude");
    // The names are still empty: showing them keeps the selections made above.
    return TRUE;
}

void CAssignDbFieldsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    // Only the saving pass is handled, so the choices reach the strings when OnOK calls
    // UpdateData.
    if (pDX->m_bSaveAndValidate)
    {
        GetDlgItemText(IDC_ASSIGN_LATITUDE, m_strLatitude);
        GetDlgItemText(IDC_ASSIGN_LONGITUDE, m_strLongitude);
    }
}

void CAssignDbFieldsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Two empty choices are equal too, so they are refused and the dialog stays open.
    if (m_strLatitude == m_strLongitude)
    {
        ShowMessage(L"Please select different database fields for Latitude and Longitude.", MB_OK);
        return;
    }
    EndDialog(IDOK);
}
