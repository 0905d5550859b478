// Dialogs that show or pick records of tables: "Record Info" pages through the records of a
// dBASE table whose key field matches a typed key, so that the worker picks the record a Key
// Value attribute refers to; "Assign Database Fields" names the latitude and longitude fields
// of a table.
#pragma once

#include "attributes/CIconButton.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "core/Collections.h"

class CDbfTable;

class CRecordInfoDlg : public CStackDialog
{
public:
    explicit CRecordInfoDlg(CWnd* parent);
    // Finds the first match; false (the dialog is not to be shown) when nothing matches. The
    // table stays the caller's and open for the dialog's life.
    bool Prepare(CDbfTable* table, const CString& fieldName, const CString& key, bool partial);
    uint32_t GetRecordNumber() const { return m_nRecord; }
    CString GetKeyValue() const { return m_strKeyValue; }

    BOOL OnInitDialog() override;
    // Shows the next match forwards or backwards.
    void ShowRecord(bool forwards);

    CReportListCtrl m_List;
    CIconButton m_Previous;
    CIconButton m_Next;

protected:
    void OnNext() { ShowRecord(true); }
    void OnPrevious() { ShowRecord(false); }
    void ShowRecordFields();
    DECLARE_MESSAGE_MAP()

private:
    CDbfTable* m_pTable = nullptr;
    uint32_t m_nRecord = 0;
    CString m_strField;
    CString m_strKey;
    CString m_strKeyValue;
    bool m_bPartial = false;
};

class CAssignDbFieldsDlg : public CStackDialog
{
public:
    explicit CAssignDbFieldsDlg(CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CStringArray m_FieldNames;
    CComboBox m_Longitude;
    CComboBox m_Latitude;
    CString m_strLatitude;
    CString m_strLongitude;
};
