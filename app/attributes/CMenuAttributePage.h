// The menu page of an attribute definition: its item tree with sub-items, the default of each
// list, renaming, deleting and adding items, or instead the name of a text file in the data
// folder from which the items are read when features are logged; and the item name dialog.
#pragma once

#include "attributes/CAttributePage.h"
#include "foundation/CStackDialog.h"

#include "ui/ImageList.h"
#include "ui/TreeCtrl.h"

// The rename test (save direction only, on a trimmed copy): an empty name, or the name of another
// item of the list ignoring case (other than the previous name), fails the exchange.
void DDV_MenuItemName(CDataExchange* pDX, const CString& name, const CMenuItemTree* list,
                      const CString& previousName);

class CMenuAttributePage : public CAttributePage
{
public:
    CMenuAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    bool IsModified() const override;

    void FillTree();
    void ApplyReadFromFile();
    void OnAddItem();
    void OnAddSubItem();
    void OnSetDefault();
    void OnDelete();
    void OnRename();
    void OnSelectFile();
    void OnReadFromFile();

    // The list that holds a tree item's node: its parent's sub-items, or the definition's items.
    CMenuItemTree* ListOf(HTREEITEM item);

    CTreeCtrl m_Tree;
    CImageList m_Images;
    int m_nIconSize = 16;
    int m_bRequired = 0;
    int m_bReadFromFile = 0;
    CString m_strFile;
    BYTE m_bModified = 0;
    int m_bOpenedReadFromFile = 0;
    CString m_strOpenedFile;

private:
    // Appends texts to a list and under a tree item (TVI_ROOT for the definition's items).
    void AddTexts(CMenuItemTree* list, HTREEITEM parent, const std::vector<CString>& texts);
    void EnableItemButtons(BOOL enable);
};

class CMenuItemNameDlg : public CStackDialog
{
public:
    CMenuItemNameDlg(CMenuItemTree* list, const CString& name, CWnd* parent);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strName;
    CString m_strPreviousName;
    CMenuItemTree* m_pList;
};
