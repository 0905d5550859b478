// The redlining dialogs: the Note dialog (note text, Iconify and the quick-pick list), CAD Object
// Info (colours, transparency, width and attributes of an element; the changes are applied on OK
// only), Edit CAD Attribute (one attribute), and Redlining Options (colour and width of new
// strokes).
#pragma once

#include <functional>

#include "foundation/CColorButton.h"
#include "foundation/CIconButton.h"
#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"
#include "core/Collections.h"
#include "ui/Controls.h"

class CCADElement;

class CNoteDlg : public CStackDialog
{
public:
    explicit CNoteDlg(CWnd* parent);

    CStringArray m_QuickPicks;
    CString m_strNote;
    int m_bIconify = 0;

    // The last picked quick-pick text, kept for the whole run.
    static CString s_lastPicked;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnAddToList();
    void OnClearAll();
    void OnRemove();
    void OnListDblClk();
    void OnStamp();
    void InsertText(const CString& text);
    void EnableListButtons();
    DECLARE_MESSAGE_MAP()

private:
    CListBox m_list;
    // The date-and-time stamp, drawn as the clock icon.
    CIconButton m_stamp;
};

class CCadObjectInfoDlg : public CStackDialog
{
public:
    explicit CCadObjectInfoDlg(CWnd* parent);

    // Finds the element the dialog edits, again each time the dialog reads or writes it (the
    // dialog's loops let a script delete it): null once it is gone.
    std::function<CCADElement*()> m_findElement;
    // Set on OK when the colours, transparency or width changed.
    bool m_bChanged = false;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnListClick(NMHDR* nmhdr, LRESULT* result);
    void OnListDblClk(NMHDR* nmhdr, LRESULT* result);
    void EnableRowButtons();
    DECLARE_MESSAGE_MAP()

private:
    CColorButton m_drawColour;
    CColorButton m_fillColour;
    CReportListCtrl m_list;
};

class CEditCadAttributeDlg : public CStackDialog
{
public:
    explicit CEditCadAttributeDlg(CWnd* parent);
    CString m_strName;
    CString m_strValue;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CRedlineOptionsDlg : public CStackDialog
{
public:
    explicit CRedlineOptionsDlg(CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CColorButton m_colour;
    int m_nWidthIndex = -1;
};

// The dialogs as the map's hooks want them.
bool EditNoteInDialog(CString& text, BYTE& flag, CStringArray& notes);
// The object dialog for the element that find gives (looked up again after every loop); true when
// OK changed it. A mark deleted meanwhile is said to be gone, and nothing is written.
bool EditCadObjectInDialog(std::function<CCADElement*()> find);
