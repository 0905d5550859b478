// A short list of folders (at most ten) with a choice to include their sub-folders, kept in the
// program's profile (section "FList", entries "<name>Sub", "<name>F00" for the last folder
// chosen and "<name>F01".."<name>F10"), and the Folder List dialog that edits it.
#pragma once

#include "foundation/CReportListCtrl.h"
#include "foundation/CStackDialog.h"

#include "core/Collections.h"

class CFolderList : public CStringArray
{
public:
    static constexpr int kMaxFolders = 10;
    void Load(const CString& name);
    void Reload();
    void Save();
    void SetFolders(const CStringArray& folders, const CString& lastFolder, bool includeSubFolders);
    void GetFolders(CStringArray& folders, CString& lastFolder, bool& includeSubFolders) const;
    void CopyFrom(const CFolderList& other);

    CString m_strLastFolder;
    CString m_strSection;
    bool m_bIncludeSubFolders = false;

private:
    void Read();
};

class CFolderListDlg : public CStackDialog
{
public:
    CFolderListDlg(const CFolderList& list, CWnd* pParent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CFolderList m_List;
    CReportListCtrl m_ListCtrl;
    int m_bSubFolders = 0;

protected:
    void OnAdd();
    void OnRemove();
    void UpdateAddButton();
    DECLARE_MESSAGE_MAP()
};
