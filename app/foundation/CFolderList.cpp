/*
 * Keeps a named list of folders in the program's profile and lets the user edit it in a dialog.
 * Load picks the name that prefixes the profile entries, and until a name is set, Reload and Save
 * do nothing. The dialog edits its own copy and writes it to the profile on OK, so the list it was
 * made from changes only when its owner reads it again or copies the dialog's list.
 */
#include "foundation/CFolderList.h"

#include "foundation/FilePrompts.h"
#include "res/FoundationRes.h"

#include "ui/DDX.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

namespace
{
const wchar_t* const kSection = L"FList";

// Builds an entry name from the list's name: "Maps" with "%sF%02d" and 3 gives "MapsF03". Formats
// without a number ignore k.
CString Entry(const CString& name, const wchar_t* format, int k = 0)
{
    CString s;
    s.Format(format, static_cast<LPCTSTR>(name), k);
    return s;
}
} // namespace

void CFolderList::Read()
{
    CWinApp* app = AfxGetApp();
    if (!app || m_strSection.IsEmpty())
        return;
    m_bIncludeSubFolders = app->GetProfileInt(kSection, Entry(m_strSection, L"%sSub"), 0) != 0;
    // Slot 00 holds the last folder chosen; the list itself starts at slot 01.
    m_strLastFolder = app->GetProfileString(kSection, Entry(m_strSection, L"%sF00"), L"");
    RemoveAll();
    for (int k = 1; k <= kMaxFolders; ++k)
    {
        CString folder = app->GetProfileString(kSection, Entry(m_strSection, L"%sF%02d", k), L"");
        // Empty slots are skipped, so the folders after a gap move up and an index need not equal
        // the slot number less one.
        if (!folder.IsEmpty())
            Add(folder);
    }
}

void CFolderList::Load(const CString& name)
{
    // An empty name leaves the current list and its name as they are.
    if (name.IsEmpty())
        return;
    m_strSection = name;
    m_bIncludeSubFolders = false;
    Read();
}

void CFolderList::Reload()
{
    Read();
}

void CFolderList::Save()
{
    CWinApp* app = AfxGetApp();
    if (!app || m_strSection.IsEmpty())
        return;
    app->WriteProfileInt(kSection, Entry(m_strSection, L"%sSub"), m_bIncludeSubFolders ? 1 : 0);
    app->WriteProfileString(kSection, Entry(m_strSection, L"%sF00"), m_strLastFolder);
    // Slots past the end are written as empty text; otherwise folders removed from a list that
    // became shorter would return at the next Read.
    for (int k = 1; k <= kMaxFolders; ++k)
        app->WriteProfileString(kSection, Entry(m_strSection, L"%sF%02d", k),
                                k <= GetSize() ? static_cast<LPCTSTR>(GetAt(k - 1)) : L"");
}

void CFolderList::SetFolders(const CStringArray& folders, const CString& lastFolder, bool includeSubFolders)
{
    // The list's name is not touched, so a later Save still writes to the same entries.
    Copy(folders);
    m_strLastFolder = lastFolder;
    m_bIncludeSubFolders = includeSubFolders;
}

void CFolderList::GetFolders(CStringArray& folders, CString& lastFolder, bool& includeSubFolders) const
{
    folders.Copy(*this);
    lastFolder = m_strLastFolder;
    includeSubFolders = m_bIncludeSubFolders;
}

void CFolderList::CopyFrom(const CFolderList& other)
{
    Copy(other);
    m_strLastFolder = other.m_strLastFolder;
    m_bIncludeSubFolders = other.m_bIncludeSubFolders;
    // The name is copied too, which lets the dialog's copy save to the entries of the original.
    m_strSection = other.m_strSection;
}

// ---- CFolderListDlg -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFolderListDlg, CStackDialog)
ON_BN_CLICKED(IDC_FOLDER_ADD, &CFolderListDlg::OnAdd)
ON_BN_CLICKED(IDC_FOLDER_REMOVE, &CFolderListDlg::OnRemove)
END_MESSAGE_MAP()

CFolderListDlg::CFolderListDlg(const CFolderList& list, CWnd* pParent)
    : CStackDialog(IDD_FOLDER_LIST, pParent)
{
    m_List.CopyFrom(list);
    m_bSubFolders = m_List.m_bIncludeSubFolders ? 1 : 0;
}

void CFolderListDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FOLDER_LIST, m_ListCtrl);
    DDX_Check(pDX, IDC_FOLDER_SUBFOLDERS, m_bSubFolders);
}

BOOL CFolderListDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    m_ListCtrl.InsertColumn(0, L"", LVCFMT_LEFT, 100);
    for (int i = 0; i < m_List.GetSize(); ++i)
        m_ListCtrl.InsertItem(i, m_List[i]);
    m_ListCtrl.AutoSizeColumns();
    UpdateAddButton();
    return TRUE;
}

void CFolderListDlg::UpdateAddButton()
{
    // The button is disabled at kMaxFolders rows, because Save writes no slots beyond that.
    if (CWnd* pAdd = GetDlgItem(IDC_FOLDER_ADD))
        pAdd->EnableWindow(m_ListCtrl.GetItemCount() < CFolderList::kMaxFolders);
}

void CFolderListDlg::OnAdd()
{
    // Choosing starts at the last folder picked. If it is cancelled, neither the list nor that
    // folder changes.
    CString folder = m_List.m_strLastFolder;
    if (ChooseFolderEx(this, folder))
    {
        m_List.m_strLastFolder = folder;
        m_ListCtrl.InsertItem(m_ListCtrl.GetItemCount(), folder);
        m_ListCtrl.AutoSizeColumns();
    }
    UpdateAddButton();
}

void CFolderListDlg::OnRemove()
{
    int selected = m_ListCtrl.GetNextItem(-1, LVNI_SELECTED);
    // The index is -1 when nothing is selected, and then no row is removed.
    if (selected >= 0)
        m_ListCtrl.DeleteItem(selected);
    UpdateAddButton();
}

void CFolderListDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Additions and removals were made in the list control alone, so the folders are collected
    // from its rows before saving. Leaving without OK skips this and the profile stays unchanged.
    CStringArray folders;
    for (int i = 0; i < m_ListCtrl.GetItemCount(); ++i)
        folders.Add(m_ListCtrl.GetItemText(i, 0));
    m_List.SetFolders(folders, m_List.m_strLastFolder, m_bSubFolders != 0);
    m_List.Save();
    EndDialog(IDOK);
}
