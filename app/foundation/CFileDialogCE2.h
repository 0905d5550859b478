// The program's full-screen file open and save dialog: the current folder's sub-folders and the
// files of the chosen type in a list or details view, buttons to go up, create a folder and
// switch the view, a name box and a type box. Names typed by the user are files inside the
// device root: a name that tries to leave the current folder's tree upwards through ".." parts
// is refused as a bad file name. The last folder chosen from and the last view are remembered
// for the run.
#pragma once

#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"
#include "foundation/CustomControls.h"

#include "core/Collections.h"

#include <vector>

// An owner-drawn push button whose content a derived class draws.
class CDrawnButton : public CButton
{
public:
    CDrawnButton(bool bDrawFocus, bool bFlat) : m_bDrawFocus(bDrawFocus), m_bFlat(bFlat) {}
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    virtual void DrawContent(CDC* pDC, const RECT& rc, UINT state)
    {
        (void)pDC;
        (void)rc;
        (void)state;
    }
    bool m_bDrawFocus;
    bool m_bFlat;
    bool m_bFill = false;
    COLORREF m_crFill = 0, m_crFrame = 0;
};

class CDrawnIconButton : public CDrawnButton
{
public:
    CDrawnIconButton() : CDrawnButton(true, false) {}
    void SetIcon(HICON hIcon);
    void DrawContent(CDC* pDC, const RECT& rc, UINT state) override;
    HICON m_hIcon = nullptr;
    SIZE m_IconSize{16, 16};
    CString m_strText;
    UINT m_nTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;
};

class CSmallIcon : public CStatic
{
public:
    void SetIcon(HICON hIcon);
    HICON m_hIcon = nullptr;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

// Makes the dialog list its folder again.
#define WM_FILEDLG_REFRESH 0xA718

// File-dialog flags the dialog acts on.
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

class CFileDialogCE2 : public CStackDialog
{
public:
    CFileDialogCE2(bool bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                   DWORD dwFlags = 0, LPCTSTR lpszFilter = nullptr, bool bFixedFolder = false);
    ~CFileDialogCE2() override;

    CString GetFileName() const { return m_strFileName; }
    CString GetPathName() const { return m_strFolder + m_strFileName; }
    int GetFilterIndex() const;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    virtual void FillList();
    virtual bool Validate();

    // The process-wide memory of the last folder and view (tests reset it).
    static CString s_strLastFolder;
    static bool s_bLastDetails;

    bool m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFileName;
    DWORD m_dwFlags;
    CString m_strFilter;
    bool m_bFixedFolder;
    CString m_strInitialDir;
    CString m_strTitle;
    int m_nFilterIndex = 0;

    CString m_strFolder;
    CString m_strPattern;
    CStringArray m_Patterns;
    bool m_bDetails = false;
    bool m_bEditingNewFolder = false;
    CString m_strOldName;
    int m_nEditItem = -1;

    CReportListCtrl m_List;
    CComboBox m_cbType;
    CDrawnIconButton m_btnUp, m_btnNew, m_btnList, m_btnDetails;
    CSmallIcon m_Icon;
    CBoldLabel m_PathLabel;

    struct Item
    {
        CString name;
        bool folder;
    };
    std::vector<Item> m_Items;

    // Size and modified-date texts of the details view.
    static CString FormatSize(double bytes);
    static CString FormatModified(const SYSTEMTIME& local);

protected:
    void OnUp();
    void OnNewFolder();
    void OnListView();
    void OnDetailsView();
    void OnTypeChange();
    void OnListDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnRefresh(WPARAM, LPARAM);
    void OnDestroy();
    void ShowFolder();
    void OpenItem(int index);
    void SetView(bool bDetails);
    bool Accept();
    void Refuse(UINT textId, const CString& arg);
    DECLARE_MESSAGE_MAP()
};
