/*
 * Lets the user store the current map view, delete or merge stored ones, and pick one to zoom to.
 * The list control mirrors m_file row by row, and a row's text is the key for finding or removing
 * its view, so both must be changed together. Edits stay in memory until OnOK saves them; OnZoomTo
 * ends through OnOK and therefore saves too. ChooseSavedView wraps the whole run for the caller.
 */
#include "mapcontrol/CSavedViewsDlg.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "mapcontrol/MapApp.h"
#include "res/MapControlRes.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

BEGIN_MESSAGE_MAP(CSavedViewsDlg, CStackDialog)
ON_BN_CLICKED(IDC_SV_SAVE, &CSavedViewsDlg::OnSave)
ON_BN_CLICKED(IDC_SV_DELETE, &CSavedViewsDlg::OnDelete)
ON_BN_CLICKED(IDC_SV_ZOOM, &CSavedViewsDlg::OnZoomTo)
ON_BN_CLICKED(IDC_SV_MERGE, &CSavedViewsDlg::OnMerge)
ON_NOTIFY(NM_DBLCLK, IDC_SV_LIST, &CSavedViewsDlg::OnListDblClk)
END_MESSAGE_MAP()

namespace
{
int AskSavedViews(const CString& text, UINT type)
{
    CMapApp& app = GetMapApp();
    return app.showMessage ? app.showMessage(text, type) : AfxMessageBox(text, type);
}
} // namespace

// m_box starts as the current view and OnZoomTo replaces it, so a plain OK leaves it at the
// current view.
CSavedViewsDlg::CSavedViewsDlg(const CBoundingBox& current, CWnd* parent)
    : CStackDialog(IDD_SAVED_VIEWS, parent), m_current(current), m_box(current)
{
}

// The separator is added only if the folder setting lacks one.
CString CSavedViewsDlg::ViewsFilePath()
{
    CString folder = GetMapApp().Settings().m_DataFolder;
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\')
        folder += L"\\";
    return folder + LoadResString(IDS_MAP_VIEWS_FILE);
}

BOOL CSavedViewsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_list.SubclassDlgItem(IDC_SV_LIST, this);
    m_list.InsertColumn(0, LoadResString(IDS_MAP_COLUMN_NAME));
    m_file.Load(ViewsFilePath());
    FillList();
    CString name;
    m_file.NextDefaultName(name);
    SetDlgItemText(IDC_SV_NAME, name);
    if (CWnd* edit = GetDlgItem(IDC_SV_NAME))
    {
        // The limit applies to typing; Add can still lengthen a name with "_".
        edit->SendMessage(EM_LIMITTEXT, 20, 0);
        edit->SetFocus();
    }
    // FALSE tells the dialog manager that the focus was set here, so it does not move it to the
    // first control.
    return FALSE;
}

// Rebuilds the rows in file order, needed when names are not known one by one, as after a merge.
void CSavedViewsDlg::FillList()
{
    m_list.DeleteAllItems();
    CStringArray names;
    m_file.GetNames(names);
    for (int i = 0; i < names.GetSize(); ++i)
        m_list.InsertItem(i, names[i]);
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
}

void CSavedViewsDlg::OnSave()
{
    // A view that cannot be put in geographic extents (no zone conversion for it) is not stored:
    // it could never be zoomed to.
    if (!m_current.IsValid())
    {
        AskSavedViews(LoadResString(IDS_MAP_VIEW_NOT_VALID), MB_ICONEXCLAMATION);
        return;
    }
    CString name;
    GetDlgItemText(IDC_SV_NAME, name);
    // Add changes name to the one really stored, and the new row must show that one: saving "Home"
    // twice gives a second row "Home_", which can then be found and deleted by its text.
    m_file.Add(m_current, name);
    m_list.InsertItem(m_list.GetItemCount(), name);
}

void CSavedViewsDlg::OnDelete()
{
    const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    // The row's text is the key, so the view is removed before the row is deleted.
    m_file.Remove(m_list.GetItemText(item, 0));
    m_list.DeleteItem(item);
}

void CSavedViewsDlg::OnZoomTo()
{
    const int item = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (item < 0)
        return;
    const CBoundingBox box = m_file.Find(m_list.GetItemText(item, 0));
    // A view kept from an earlier build or merged from a package may have no box to zoom to.
    if (!CSavedViewsFile::IsUsableBox(box))
    {
        AskSavedViews(LoadResString(IDS_MAP_VIEW_NO_EXTENTS), MB_ICONEXCLAMATION);
        return;
    }
    m_box = box;
    // Closes the dialog as OK does, so pending additions and deletions are written as well.
    OnOK();
}

void CSavedViewsDlg::OnListDblClk(NMHDR*, LRESULT* result)
{
    OnZoomTo();
    *result = 0;
}

void CSavedViewsDlg::OnMerge()
{
    CFileDialogCE2 dialog(true, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                          L"(*.dat)|*.dat|(*.*)|*.*||");
    dialog.m_strInitialDir = GetMapApp().Settings().m_DataFolder;
    dialog.m_pParentWnd = this;
    if (dialog.DoModal() != IDOK)
        return;
    CSavedViewsFile other;
    // Load has already shown its message when it fails, so nothing more is said here.
    if (!other.Load(dialog.GetPathName()))
        return;
    int skipped = 0;
    const int merged = m_file.Merge(other, &skipped);
    // Merged views may have been renamed to avoid clashes, so the rows are read back from m_file.
    FillList();
    CString text;
    text.Format(LoadResString(IDS_MAP_VIEWS_MERGED), merged);
    if (skipped > 0)
    {
        CString left;
        left.Format(LoadResString(IDS_MAP_VIEWS_LEFT_OUT), skipped);
        text += L"\n" + left;
    }
    AskSavedViews(text, MB_ICONINFORMATION);
}

// Save writes nothing when the list is unchanged, so OK and zooming can call it regardless.
void CSavedViewsDlg::OnOK()
{
    m_file.Save();
    CStackDialog::OnOK();
}

// Unsaved changes need a Yes to be dropped; with any other answer the dialog stays open.
void CSavedViewsDlg::OnCancel()
{
    if (m_file.IsModified() &&
        AskSavedViews(LoadResString(IDS_MAP_VIEWS_DISCARD), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CStackDialog::OnCancel();
}

// On Cancel, chosen keeps the caller's value.
bool ChooseSavedView(const CBoundingBox& current, CBoundingBox& chosen)
{
    CSavedViewsDlg dialog(current, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetSelectedBox();
    return true;
}
