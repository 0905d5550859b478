// "Choose Directory": a folder tree showing the chain of folders from the root to the current
// folder and the current folder's subfolders; a double tap on a subfolder goes into it, on a
// folder of the chain back up to it. A folder can be created below the current one; its name
// must be a single folder name (no "\" and no ".." that would leave the current folder).
#pragma once

#include "foundation/CStackDialog.h"

#include "ui/ImageList.h"
#include "ui/TreeCtrl.h"

class CDirectoryTree : public CTreeCtrl
{
    DECLARE_DYNAMIC(CDirectoryTree)
public:
    BOOL SetPath(CString path);
    BOOL Refresh();
    CString GetPath() const { return m_strPath; }
    void AddSubfolders(const CString& path, HTREEITEM hParent);
    void GetItemPath(HTREEITEM hItem);

    CString m_strPath = L"\\";
    int m_nSubImage = 0, m_nSubSelectedImage = 1, m_nChainImage = 2, m_nChainSelectedImage = 3;

protected:
    BOOL OnDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

class CChooseDirectoryDlg : public CStackDialog
{
public:
    explicit CChooseDirectoryDlg(CWnd* pParent);
    void SetInitialPath(const CString& path) { m_Tree.SetPath(path); }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CEdit m_PathEdit;
    CDirectoryTree m_Tree;
    CString m_strNewFolder;
    CImageList m_Images;

protected:
    void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnCreateFolder();
    DECLARE_MESSAGE_MAP()
};
