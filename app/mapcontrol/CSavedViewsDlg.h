// The Saved Map Views dialog: saves the current view under a name, deletes views, merges another
// views file, and zooms to a chosen view (its box is then GetSelectedBox).
#pragma once

#include "foundation/CStackDialog.h"
#include "mapcontrol/CSavedViews.h"
#include "ui/ListCtrl.h"

class CSavedViewsDlg : public CStackDialog
{
public:
    CSavedViewsDlg(const CBoundingBox& current, CWnd* parent);

    const CBoundingBox& GetSelectedBox() const { return m_box; }
    CSavedViewsFile& GetFile() { return m_file; }

    // The views file of the data folder.
    static CString ViewsFilePath();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSave();
    void OnDelete();
    void OnZoomTo();
    void OnMerge();
    void OnListDblClk(NMHDR* nmhdr, LRESULT* result);
    void FillList();
    DECLARE_MESSAGE_MAP()

private:
    CSavedViewsFile m_file;
    CBoundingBox m_current;
    CBoundingBox m_box;
    CListCtrl m_list;
};

// Runs the dialog on the current view; true on OK with the chosen view (what the map's Saved
// Views command asks the application for).
bool ChooseSavedView(const CBoundingBox& current, CBoundingBox& chosen);
