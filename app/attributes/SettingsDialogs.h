// The dialogs that edit an attribute definition's modifiers from the Edit Feature dialog: the
// embedded-NMEA settings (505), the data link (2106), the hyperlink (2121) and the serial port
// input (2124). Each works on settings of its own and writes the definition (or a working copy
// the caller assigns) only on OK; Cancel asks before changes are dropped.
#pragma once

#include "foundation/CStackDialog.h"
#include "project/CAttributeDef.h"

#include "ui/Controls.h"

class CEmbeddedNmeaDlg : public CStackDialog
{
public:
    CEmbeddedNmeaDlg(CAttributeDef* definition, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    CAttributeDef* m_pDefinition;
    CString m_strMnemonic;
    CString m_strDelimiter;
    int m_nField = 0;
    int m_bEnabled = 0;
    int m_nMode = 0;
    int m_nSeconds = 0;

private:
    void EnableSeconds();
};

class CDataLinkDlg : public CStackDialog
{
public:
    CDataLinkDlg(CAttributeDef* definition, CWnd* parent);
    ~CDataLinkDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CAttributeDef* GetEditedAttribute() { return m_pWorking; }
    // Fills the field list from a table; false (list unchanged) when it does not open.
    bool FillFieldList(const CString& path);

    CComboBox m_Fields;
    int m_nMode = -1;
    CString m_strFile;
    CString m_strField;
    int m_bPartial = 1;
    int m_bFirst = 0;
    CAttributeDef* m_pWorking;
    CAttributeDef* m_pDefinition;

private:
    void EnableMatchFlags();
};

class CHyperlinkDlg : public CStackDialog
{
public:
    CHyperlinkDlg(CAttributeDef* definition, CWnd* parent);
    ~CHyperlinkDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CAttributeDef* GetAttribute() { return m_pWorking; }

    int m_nState = 0;
    int m_nViewer = 0;
    CString m_strProgram;
    CString m_strType;
    CString m_strFolder;
    int m_bShowLink = 0;
    int m_bShowBrowse = 0;
    int m_bOpenSelected = 0;
    CAttributeDef* m_pWorking;
    CAttributeDef* m_pDefinition;
    bool m_bDefaults = false;

private:
    void EnableControls();
};

class CSerialPortInputDlg : public CStackDialog
{
public:
    CSerialPortInputDlg(CAttributeDef* definition, CWnd* parent);
    ~CSerialPortInputDlg() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    CAttributeDef* GetAttribute() { return m_pWorking; }

    CString m_strStart;
    CString m_strDelimiters;
    int m_nField = 0;
    int m_nMode = 1;
    int m_nPort = 0;
    CAttributeDef* m_pWorking;
    CAttributeDef* m_pDefinition;
    bool m_bDefaults = false;

private:
    int SelectedState() const;
    void EnableControls();
    // Puts the dialog's values into the working copy.
    void ApplyToWorkingCopy();
};
