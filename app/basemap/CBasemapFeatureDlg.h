// The "Basemap Feature Attributes" dialog (241): the Name/Value list of the selected element's
// record, refreshed on hint 22, with an in-place editor for tables that can be written. The editor
// filters typed characters by the field's type, width and decimals; a changed value is confirmed
// once per session and written back to the file.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "ui/Controls.h"

#include <cstdint>

class CBasemap;
class CVectorLayer;

// The in-place editor: modes 0 free text, 1 number, 2 logical, 3 date.
class CNumericEdit : public CEdit
{
public:
    CNumericEdit();
    ~CNumericEdit() override;
    // Whether ch may be typed into text with the selection [selStart, selEnd). The filter looks
    // at the whole character: a character beyond 8 bits is never taken for a refused ASCII one.
    static bool Accepts(int mode, int maxDecimals, const CString& text, int selStart, int selEnd, wchar_t ch);

    CRect m_EditorRect;
    int m_MaxDecimals = 16;
    int m_Mode = 0;
    bool m_InMove = false;
    CFont m_Font;

protected:
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnWindowPosChanged(WINDOWPOS* pos);
    DECLARE_MESSAGE_MAP()
};

class CAttributeValueList : public CReportListCtrl, public CBroadcastListener
{
public:
    CAttributeValueList();
    ~CAttributeValueList() override;

    void OnUpdate(UINT hint, LPARAM data) override;
    void Clear();
    // Whether the list shows the record of the element selected now in the basemap: only then
    // does a value typed into it belong to that element.
    bool ShowsSelection(const CBasemap* basemap) const;
    // The end of an edit of row with the new text (null: cancelled): confirms, writes and shows
    // it. True when the value was written.
    bool CommitEdit(int row, const CString* text);
    // The start of an edit of a row: the field's mode, width and decimals go to the editor.
    void PrepareEdit(int row);
    void DetachEditor();

    // The layer whose record the list shows, found again by its file among the basemap's layers
    // at each use: a layer the basemap removed (or another one made at the same address) is never
    // read through the list. Null when the list shows nothing or its layer is gone.
    CVectorLayer* LayerShown() const;

    // The file of the layer shown; empty when the list shows nothing.
    CString m_LayerPathShown;
    CString m_NameShown;
    CNumericEdit m_Editor;
    bool m_Editable = false;
    CString m_ValueBefore;
    CString m_FieldEdited;
    int32_t m_RecordNumber = 0;
    // The process-wide ask-before-writing flag.
    static bool s_AskBeforeWriting;

protected:
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CBasemapFeatureDlg : public CStackDialog
{
public:
    CBasemapFeatureDlg();
    ~CBasemapFeatureDlg() override;

    void Show();
    void CloseIfOpen();
    bool Exists() const { return m_Exists; }

    CAttributeValueList m_List;
    bool m_Exists = false;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
};
