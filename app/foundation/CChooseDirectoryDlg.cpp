/*
 * Lets the user walk the folders in a tree and create new ones. The tree shows the chain from the
 * root to the current folder, with that folder's subfolders below it, and m_strPath holds the
 * current folder. SetPath only stores a path; Refresh has to follow before the tree shows it. A
 * double click goes to the tree first, which updates the path and its items, and then to the
 * dialog, which copies the path into the edit field.
 */
#include "foundation/CChooseDirectoryDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include "core/FileApi.h"

IMPLEMENT_DYNAMIC(CDirectoryTree, CTreeCtrl)

BEGIN_MESSAGE_MAP(CDirectoryTree, CTreeCtrl)
ON_NOTIFY_REFLECT_EX(NM_DBLCLK, &CDirectoryTree::OnDblClk)
END_MESSAGE_MAP()

BOOL CDirectoryTree::SetPath(CString path)
{
    // "\Maps\" becomes "\Maps", while the root keeps its lone backslash.
    if (path != L"\\" && path.GetLength() > 1 && path.Right(1) == L"\\")
        path = path.Left(path.GetLength() - 1);
    DWORD attributes = path == L"\\" ? FILE_ATTRIBUTE_DIRECTORY : GetFileAttributes(path);
    if (path.IsEmpty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        // An empty path, a missing one or a plain file falls back to the root, so m_strPath still
        // names a folder after a failure.
        m_strPath = L"\\";
        return FALSE;
    }
    m_strPath = path;
    return TRUE;
}

BOOL CDirectoryTree::Refresh()
{
    DeleteAllItems();
    HTREEITEM item = InsertItem(L"\\", m_nChainImage, m_nChainSelectedImage, TVI_ROOT, TVI_LAST);
    std::vector<HTREEITEM> chain{item};
    int start = 0;
    while (start < m_strPath.GetLength())
    {
        int end = m_strPath.Find(L'\\', start);
        if (end < 0)
            end = m_strPath.GetLength();
        CString part = m_strPath.Mid(start, end - start);
        // The leading backslash yields an empty part, which is skipped: "\Maps\Old" gives the
        // chain root, Maps, Old, and "\" gives the root alone.
        if (!part.IsEmpty())
        {
            item = InsertItem(part, m_nChainImage, m_nChainSelectedImage, item, TVI_LAST);
            chain.push_back(item);
        }
        start = end + 1;
    }
    // Expanded only once the chain is complete, because an item without children cannot expand.
    // The last item is expanded by AddSubfolders when it has subfolders.
    for (HTREEITEM h : chain)
        Expand(h, TVE_EXPAND);
    SelectItem(item);
    AddSubfolders(m_strPath, item);
    return TRUE;
}

void CDirectoryTree::AddSubfolders(const CString& path, HTREEITEM hParent)
{
    CString pattern = path == L"\\" ? CString(L"\\*.*") : path + L"\\*.*";
    WIN32_FIND_DATA fd{};
    HANDLE h = FindFirstFile(pattern, &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        CString name = fd.cFileName;
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            InsertItem(name, m_nSubImage, m_nSubSelectedImage, hParent, TVI_SORT);
    } while (FindNextFile(h, &fd));
    FindClose(h);
    Expand(hParent, TVE_EXPAND);
}

// Stores the result in m_strPath instead of returning it.
void CDirectoryTree::GetItemPath(HTREEITEM hItem)
{
    CString path = GetItemText(hItem);
    for (HTREEITEM parent = GetParentItem(hItem); parent; parent = GetParentItem(parent))
    {
        // The root counts as empty text, or its backslash would be doubled. For Old below Maps the
        // path grows from "Old" to "Maps\Old" to "\Maps\Old".
        CString text = GetParentItem(parent) ? GetItemText(parent) : CString();
        path = text + L"\\" + path;
    }
    if (path.GetLength() > 1 && path.Left(2) == L"\\\\")
        path = path.Mid(1);
    m_strPath = path;
}

BOOL CDirectoryTree::OnDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CWaitCursor wait;
    HTREEITEM item = GetSelectedItem();
    if (!item)
        return TRUE;
    // An item that is not expanded becomes the new end of the chain: it takes the chain images,
    // its siblings go, and its own subfolders are listed.
    if (!(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
    {
        SetItemImage(item, m_nChainImage, m_nChainSelectedImage);
        HTREEITEM parent = GetParentItem(item);
        for (HTREEITEM sibling = parent ? GetChildItem(parent) : nullptr; sibling;)
        {
            // Fetched before the deletion, after which the item can no longer be asked for its
            // neighbour.
            HTREEITEM next = GetNextSiblingItem(sibling);
            if (sibling != item)
                DeleteItem(sibling);
            sibling = next;
        }
        GetItemPath(item);
        AddSubfolders(m_strPath, item);
        return FALSE; // the dialog hears of it too
    }
    HTREEITEM child = GetChildItem(item);
    int image = -1, selected = -1;
    // The first child's image tells the cases apart: a subfolder image means the list of the
    // current folder, a chain image means a folder further up the chain.
    if (!child ||
        (GetItemImage(child, image, selected) && (image == m_nSubImage || image == m_nSubSelectedImage)))
        return TRUE; // already the current folder
    // Going back up: the single chain child is removed with everything below it, then the full
    // list of subfolders takes its place.
    DeleteItem(child);
    GetItemPath(item);
    AddSubfolders(m_strPath, item);
    return FALSE;
}

// ---- CChooseDirectoryDlg ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CChooseDirectoryDlg, CStackDialog)
ON_NOTIFY(NM_DBLCLK, IDC_DIR_TREE, &CChooseDirectoryDlg::OnTreeDblClk)
ON_BN_CLICKED(IDC_DIR_CREATE, &CChooseDirectoryDlg::OnCreateFolder)
END_MESSAGE_MAP()

CChooseDirectoryDlg::CChooseDirectoryDlg(CWnd* pParent) : CStackDialog(IDD_CHOOSE_DIRECTORY, pParent) {}

void CChooseDirectoryDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DIR_PATH, m_PathEdit);
    DDX_Control(pDX, IDC_DIR_TREE, m_Tree);
    DDX_Text(pDX, IDC_DIR_NEW_NAME, m_strNewFolder);
}

BOOL CChooseDirectoryDlg::OnInitDialog()
{
    // The base class call comes first, since its data exchange attaches the tree and edit controls
    // used below.
    CStackDialog::OnInitDialog();
    m_Images.DeleteImageList();
    m_Images.Create(16, 16, ILC_COLOR, 4, 4);
    // The order fixes the image indices 0 to 3, which the tree's image members must match.
    for (UINT id : {IDB_FOLDER_CLOSED, IDB_FOLDER_CLOSED_SELECTED, IDB_FOLDER_OPEN, IDB_FOLDER_OPEN_SELECTED})
    {
        CBitmap bmp;
        bmp.Attach(OrvaCopyBitmap(id, RGB(0, 0, 0)));
        m_Images.Add(&bmp, RGB(0, 0, 0));
    }
    m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);
    // Builds from the path the tree already holds, so a starting folder has to be set before the
    // dialog opens.
    m_Tree.Refresh();
    m_PathEdit.SetWindowText(m_Tree.GetPath());
    return TRUE;
}

void CChooseDirectoryDlg::OnTreeDblClk(NMHDR*, LRESULT* pResult)
{
    // Runs only when the tree's own handler returned FALSE, so m_strPath is already up to date.
    m_PathEdit.SetWindowText(m_Tree.GetPath());
    *pResult = 0;
}

void CChooseDirectoryDlg::OnCreateFolder()
{
    UpdateData(TRUE);
    m_strNewFolder.TrimRight();
    if (m_strNewFolder.IsEmpty())
        return;
    const CString current = m_Tree.GetPath();
    // "New" becomes "\New" at the root and "\Maps\New" below "\Maps".
    const CString path = current == L"\\" ? L"\\" + m_strNewFolder : current + L"\\" + m_strNewFolder;
    CString text;
    // One folder below the current one: a name holding a path separator or ".." is not created.
    const bool single = m_strNewFolder.FindOneOf(L"\\/") < 0 && CString(m_strNewFolder).Trim() != L"..";
    if (single)
    {
        text.Format(IDS_CREATE_DIRECTORY, static_cast<LPCTSTR>(path));
        if (ShowMessage(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // A rejected name skips the question and goes straight to the failure message.
    if (!single || !CreateDirectory(path, nullptr))
    {
        text.Format(IDS_CREATE_DIRECTORY_FAILED, static_cast<LPCTSTR>(path));
        ShowMessage(text, MB_OK);
        return;
    }
    // The new folder becomes the current one, and the tree is rebuilt around it.
    m_Tree.SetPath(path);
    m_Tree.Refresh();
    m_PathEdit.SetWindowText(m_Tree.GetPath());
}
