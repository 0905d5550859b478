// The Edit Feature Codes dialog: the feature library shown as a tree of feature types, their
// attribute definitions and menu items, edited on a deep working copy with New, Edit, Delete,
// reordering and the Form Editor, and saved to a feature-code file. Saving the application's
// active feature file also replaces the application's library, and only after the file was
// written, so the running library and the file never part.
#pragma once

#include "attributes/CAttrPropsPanel.h"
#include "attributes/CIconButton.h"
#include "attributes/FeatureCodesApp.h"
#include "foundation/CStackDialog.h"
#include "project/CFeatureType.h"

#include "ui/Controls.h"
#include "ui/ImageList.h"
#include "ui/TreeCtrl.h"

#include <functional>
#include <vector>

class CEditFeatureCodesDlg : public CStackDialog
{
public:
    // Tree images.
    enum
    {
        ImagePoint = 0,
        ImageLine = 1,
        ImageArea = 2,
        ImageText = 3,
        ImageNumber = 4,
        ImageMenu = 5,
        ImageDate = 6,
        ImageDefaultItem = 7,
        ImageItem = 8
    };

    CEditFeatureCodesDlg(CWnd* parent, IFeatureCodesApp& app);
    ~CEditFeatureCodesDlg() override;

    bool WasApplied() const { return m_bApplied; }
    bool ThemesChanged() const { return m_bThemesChanged; }
    bool IsModified() const { return m_bModified; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;

    void FillTree();
    HTREEITEM InsertFeatureItem(CFeatureType* type, HTREEITEM after);
    void InsertMenuItems(HTREEITEM parent, CMenuItemTree& list);
    void OnTreeSelChanged(HTREEITEM item);
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnForm();
    void OnMoveUp();
    void OnMoveDown();
    void SwapFeatureItems(HTREEITEM a, HTREEITEM b);
    void SetModified(bool modified);
    bool Save();
    bool SaveAs();
    bool ApplyToApplication();
    bool WriteFeatureFile(const CString& path);
    void RebuildOrderFromTree();

    // The top-level item holding an item (itself for a feature type).
    HTREEITEM FeatureItemOf(HTREEITEM item) const;
    int ImageOf(HTREEITEM item) const;
    // The menu list a menu item belongs to.
    CMenuItemTree* ListOf(HTREEITEM item) const;

    // The file chooser of Save As (path in: the proposed name; out: the chosen path); unset: the
    // program's file dialog.
    std::function<bool(CString& path)> m_chooseSavePath;

    IFeatureCodesApp& m_App;
    CFeatureTypeMap m_Library;
    std::vector<CString> m_Order;
    std::vector<CString> m_Units;
    CString m_strActivePath;
    CString m_strEditedPath;
    bool m_bModified = false;
    bool m_bApplied = false;
    bool m_bThemesChanged = false;
    bool m_bFilling = false;

    CTreeCtrl m_Tree;
    CImageList m_Images;
    CIconButton m_Up;
    CIconButton m_Down;
    CFeaturePropsPanel m_FeaturePanel;
    CTextAttrPropsPanel m_TextPanel;
    CNumberAttrPropsPanel m_NumberPanel;
    CMenuAttrPropsPanel m_MenuPanel;
    CMenuItemPropsPanel m_ItemPanel;
    CDateAttrPropsPanel m_DatePanel;

private:
    // The selected item with its image and data; false without an item or data.
    bool GetSelection(HTREEITEM& item, int& image, DWORD_PTR& data) const;
    // Takes the feature type out of the working library, under whatever key it stands.
    void RemoveFromLibrary(const CFeatureType* type);
    // Deletes a feature type's item and inserts it again at its place from the type's present
    // definitions, selected and as expanded as it was.
    void ReinsertFeatureItem(HTREEITEM item, CFeatureType* type);
    HTREEITEM CopyItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after);
    void ShowPanel(CAttrPropsPanel* panel);
    std::vector<CAttrPropsPanel*> Panels();
};
