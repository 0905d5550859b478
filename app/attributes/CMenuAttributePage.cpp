/*
 * Edits the items of a menu attribute, either as a tree built by hand or as the name of a text
 * file they are read from. Each tree row carries a pointer to its CMenuItemNode, and the handlers
 * change the node lists and the tree together so that the two stay in step. The file is loaded
 * only when the page is saved, in DoDataExchange; until then the hand-made items remain in the
 * definition. The picture of a row also tells whether it is its list's default. A small dialog at
 * the end asks for an item's name and checks it against its siblings.
 */
#include "attributes/CMenuAttributePage.h"

#include "attributes/CAddMenuItemsDlg.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "project/ProjectApp.h"
#include "res/AttributePagesRes.h"

#include "ui/DDX.h"
#include "ui/Gdi.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <new>

namespace
{
// Positions in the page's image list of the default item's and every other item's picture.
constexpr int kImageDefault = 7;
// Both numbers are indexes into kImageIds: entry 7 is IDB_MENU_ITEM_DEFAULT and entry 8 is
// IDB_MENU_ITEM. Reordering that array means changing them too.
constexpr int kImageItem = 8;
// The icons the list is built from, in image order.
const UINT kImageIds[] = {207, 208, 209, 202, 204, 205, 416, IDB_MENU_ITEM_DEFAULT, IDB_MENU_ITEM, 206};
// Buttons that act on the selected item and are therefore disabled without one.
const int kItemButtons[] = {IDC_MENU_DELETE, IDC_MENU_RENAME, IDC_MENU_SET_DEFAULT, IDC_MENU_ADD_SUBITEM};

// Fail throws, which ends the data exchange; code after a call to this function is not reached.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT textId)
{
    ShowMessageId(textId, MB_OK);
    pDX->Fail();
}

// Relies on FillTree and AddTexts having stored the node as item data. A null item gives null,
// which ListOf uses to recognise a top-level row.
CMenuItemNode* NodeOf(const CTreeCtrl& tree, HTREEITEM item)
{
    return item ? reinterpret_cast<CMenuItemNode*>(tree.GetItemData(item)) : nullptr;
}

// Compares node pointers, not names; -1 when the node is not in this list.
int PositionOf(const CMenuItemTree* list, const CMenuItemNode* node)
{
    auto it = std::find(list->m_Items.begin(), list->m_Items.end(), node);
    return it == list->m_Items.end() ? -1 : static_cast<int>(it - list->m_Items.begin());
}

CString DataFolder()
{
    return GetProjectApp().m_strDataFolder;
}
} // namespace

// Checks only when saving, and on a trimmed copy, so the caller has to trim the name it stores.
// The previous name is exempt: "Oak" may become "OAK", although the two are equal ignoring case.
// Without a list only the empty name is refused.
void DDV_MenuItemName(CDataExchange* pDX, const CString& name, const CMenuItemTree* list,
                      const CString& previousName)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    RegisterAttributePagesResources();
    CString test = name;
    test.Trim();
    if (test.IsEmpty())
        FailWith(pDX, IDS_MENU_NAME_REQUIRED);
    if (!list)
        return;
    for (const CMenuItemNode* item : list->m_Items)
        if (SameTextNoCase(item->m_strName, test) && !SameTextNoCase(item->m_strName, previousName))
            FailWith(pDX, IDS_ATTR_NAME_USED);
}

// ---- Menu page ---------------------------------------------------------------------------------

CMenuAttributePage::CMenuAttributePage(bool nameEditable, CFeatureType* feature, CWnd* parent)
    : CAttributePage(IDD_MENU_ATTRIBUTE_PAGE, nameEditable, feature, parent)
{
}

BOOL CMenuAttributePage::OnInitDialog()
{
    // The members are set before the base call, whose data exchange shows them and attaches the
    // tree control used below.
    m_bRequired = m_Definition.m_bRequired ? 1 : 0;
    m_strFile = m_Definition.m_Items.m_strSourceFile;
    m_bReadFromFile = m_strFile.IsEmpty() ? 0 : 1;
    // The state at opening, against which IsModified compares.
    m_bOpenedReadFromFile = m_bReadFromFile;
    m_strOpenedFile = m_strFile;
    CAttributePage::OnInitDialog();
    EnableItemButtons(FALSE);
    m_Images.DeleteImageList();
    m_Images.Create(m_nIconSize, m_nIconSize, ILC_COLOR | ILC_MASK, 10, 0);
    for (UINT id : kImageIds)
    {
        // A picture that cannot be loaded is replaced, not skipped, because a gap would shift the
        // later images away from their indexes.
        HBITMAP picture = AttributePagesBitmap(id, RGB(255, 0, 255));
        if (!picture)
            picture = AttributePagesBitmap(IDB_MENU_ITEM, RGB(255, 0, 255));
        // The bitmap object deletes the picture at the end of each pass; the image list holds its
        // own copy.
        CBitmap bitmap;
        bitmap.Attach(picture);
        m_Images.Add(&bitmap, RGB(255, 0, 255));
    }
    m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);
    // Filling comes first because it selects a row, and ApplyReadFromFile enables the item buttons
    // only if one is selected.
    FillTree();
    ApplyReadFromFile();
    UpdateData(FALSE);
    return TRUE;
}

// Rebuilds all rows from the definition, and must run whenever nodes were deleted behind the
// tree's back, since the rows hold raw pointers to them.
void CMenuAttributePage::FillTree()
{
    m_Tree.DeleteAllItems();
    struct Filler
    {
        CTreeCtrl& tree;
        void Fill(const CMenuItemTree& list, HTREEITEM parent)
        {
            for (size_t i = 0; i < list.m_Items.size(); ++i)
            {
                CMenuItemNode* node = list.m_Items[i];
                // The default is kept as a position within each list, so every submenu has a
                // default of its own.
                const int image = static_cast<int>(i) == list.m_nDefault ? kImageDefault : kImageItem;
                HTREEITEM item = tree.InsertItem(node->m_strName, image, image, parent);
                tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(node));
                if (!node->m_SubItems.m_Items.empty())
                    Fill(node->m_SubItems, item);
            }
        }
    } filler{m_Tree};
    filler.Fill(m_Definition.m_Items, TVI_ROOT);
    if (m_Tree.GetCount() > 0)
        m_Tree.SelectItem(m_Tree.GetFirstVisibleItem());
}

void CMenuAttributePage::EnableItemButtons(BOOL enable)
{
    for (int id : kItemButtons)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(enable);
}

// File mode and list mode exclude each other: the controls of one are enabled while those of the
// other are disabled.
void CMenuAttributePage::ApplyReadFromFile()
{
    const BOOL file = m_bReadFromFile ? TRUE : FALSE;
    for (int id : {IDC_MENU_FILE, IDC_MENU_SELECT_FILE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(file);
    for (int id : {IDC_MENU_TREE, IDC_MENU_ADD_ITEM})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!file);
    // The item buttons come back with a selection in list mode.
    EnableItemButtons(!file && m_Tree.GetSelectedItem() != nullptr);
}

void CMenuAttributePage::DoDataExchange(CDataExchange* pDX)
{
    CAttributePage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MENU_TREE, m_Tree);
    DDX_Check(pDX, IDC_ATTR_REQUIRED, m_bRequired);
    DDX_Check(pDX, IDC_MENU_FROM_FILE, m_bReadFromFile);
    DDX_Text(pDX, IDC_MENU_FILE, m_strFile);
    if (!pDX->m_bSaveAndValidate)
        return;
    CMenuItemTree& items = m_Definition.m_Items;
    // Tested before the definition is changed. An empty list is accepted in file mode because the
    // items are still to be read.
    if (items.m_Items.empty() && !m_bReadFromFile)
        FailWith(pDX, IDS_MENU_NEEDS_ITEM);
    m_Definition.m_bRequired = m_bRequired ? 1 : 0;
    if (!m_bReadFromFile)
    {
        // An empty source file is what makes the page open in list mode next time.
        items.m_strSourceFile.Empty();
        return;
    }
    // Only the file name is kept; a typed folder is dropped.
    CString name = GetFileNameFromPath(m_strFile);
    name.Trim();
    if (name.IsEmpty())
    {
        // Names the control that gets the focus when the exchange fails.
        pDX->PrepareEditCtrl(IDC_MENU_FILE);
        FailWith(pDX, IDS_MENU_FILE_REQUIRED);
    }
    m_strFile = name;
    // From here on the items made by hand are gone, replaced by those of the file.
    items.Clear();
    items.m_strSourceFile = name;
    const bool read = m_Definition.LoadMenuFile(name);
    // Set again so that the name stands whatever the load did to the list.
    items.m_strSourceFile = name;
    FillTree(); // the tree showed the nodes just deleted
    if (!read)
    {
        // An unreadable file only brings a warning: saving goes on and the attribute keeps the
        // file name.
        CString text;
        text.Format(LoadResString(IDS_MENU_FILE_UNREADABLE), static_cast<LPCTSTR>(name));
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
    }
}

BOOL CMenuAttributePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam))
        {
        case IDC_MENU_ADD_ITEM:
            OnAddItem();
            return TRUE;
        case IDC_MENU_ADD_SUBITEM:
            OnAddSubItem();
            return TRUE;
        case IDC_MENU_SET_DEFAULT:
            OnSetDefault();
            return TRUE;
        case IDC_MENU_DELETE:
            OnDelete();
            return TRUE;
        case IDC_MENU_RENAME:
            OnRename();
            return TRUE;
        case IDC_MENU_SELECT_FILE:
            OnSelectFile();
            return TRUE;
        case IDC_MENU_FROM_FILE:
            OnReadFromFile();
            return TRUE;
        default:
            break;
        }
    return CAttributePage::OnCommand(wParam, lParam);
}

BOOL CMenuAttributePage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_MENU_TREE)
    {
        if (header->code == TVN_SELCHANGED)
        {
            // A change to no selection leaves the buttons as they are.
            if (m_Tree.GetSelectedItem())
                EnableItemButtons(TRUE);
        }
        else if (header->code == NM_DBLCLK)
        {
            OnRename();
            // A nonzero result stops the tree from expanding or collapsing the row on the same
            // double click.
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
    }
    return CAttributePage::OnNotify(wParam, lParam, pResult);
}

// Tree edits set m_bModified, while the file settings are compared with their opening state, so
// ticking the box and clearing it again is no change. With a window the controls are read
// directly, as the members may lag behind them.
bool CMenuAttributePage::IsModified() const
{
    if (m_bModified)
        return true;
    int readFromFile = m_bReadFromFile;
    CString file = m_strFile;
    if (m_hWnd)
    {
        readFromFile = IsDlgButtonChecked(IDC_MENU_FROM_FILE) == BST_CHECKED ? 1 : 0;
        GetDlgItemText(IDC_MENU_FILE, file);
    }
    return readFromFile != m_bOpenedReadFromFile || file != m_strOpenedFile;
}

// Returns the list that holds the item: its parent's sub-items, or the attribute's own list for a
// top-level row.
CMenuItemTree* CMenuAttributePage::ListOf(HTREEITEM item)
{
    HTREEITEM parent = item ? m_Tree.GetParentItem(item) : nullptr;
    if (CMenuItemNode* owner = NodeOf(m_Tree, parent))
        return &owner->m_SubItems;
    return &m_Definition.m_Items;
}

// Appends the texts to the list and the tree together; list and parent must describe the same
// level. The names are expected to be checked already, since only trimming happens here.
void CMenuAttributePage::AddTexts(CMenuItemTree* list, HTREEITEM parent, const std::vector<CString>& texts)
{
    HTREEITEM last = nullptr;
    for (const CString& given : texts)
    {
        CString text = given;
        text.Trim();
        try
        {
            auto* node = new CMenuItemNode(text);
            try
            {
                list->m_Items.push_back(node);
            }
            catch (...)
            {
                // The list did not take the node, so it has to be freed here before the error goes
                // on to the outer handler.
                delete node;
                throw;
            }
            int image = kImageItem;
            // The first item of a list becomes its default. Adding "Oak" and "Elm" to an empty
            // list gives "Oak" position 0 and the default picture, and "Elm" the plain one.
            if (list->m_Items.size() == 1)
            {
                list->m_nDefault = 0;
                image = kImageDefault;
            }
            last = m_Tree.InsertItem(text, image, image, parent);
            m_Tree.SetItemData(last, reinterpret_cast<DWORD_PTR>(node));
        }
        catch (const std::bad_alloc&)
        {
            // Items added before memory ran out stay in both list and tree.
            ShowMessageId(IDS_MENU_NO_MEMORY, MB_OK);
            break;
        }
    }
    if (parent != TVI_ROOT && parent)
        m_Tree.Expand(parent, TVE_EXPAND);
    if (last)
    {
        m_Tree.SelectItem(last);
        m_Tree.EnsureVisible(last);
    }
    m_bModified = 1;
}

void CMenuAttributePage::OnAddItem()
{
    CAddMenuItemsDlg dlg(&m_Definition.m_Items, this);
    if (dlg.DoModal() == IDOK)
        AddTexts(&m_Definition.m_Items, TVI_ROOT, dlg.GetResult());
}

void CMenuAttributePage::OnAddSubItem()
{
    HTREEITEM selected = m_Tree.GetSelectedItem();
    if (!selected)
        return;
    HTREEITEM parent = m_Tree.GetParentItem(selected);
    // With a sub-item selected, the new items go beside it, under the same parent; only a selected
    // top-level item gets them beneath itself.
    HTREEITEM owner = parent ? parent : selected;
    CMenuItemNode* node = NodeOf(m_Tree, owner);
    if (!node)
        return;
    CAddMenuItemsDlg dlg(&node->m_SubItems, this);
    if (dlg.DoModal() == IDOK)
        AddTexts(&node->m_SubItems, owner, dlg.GetResult());
}

void CMenuAttributePage::OnSetDefault()
{
    HTREEITEM selected = m_Tree.GetSelectedItem();
    if (!selected)
        return;
    CMenuItemTree* list = ListOf(selected);
    const int position = PositionOf(list, NodeOf(m_Tree, selected));
    if (position < 0)
        return;
    list->m_nDefault = position;
    HTREEITEM parent = m_Tree.GetParentItem(selected);
    // Repaints the whole level so that exactly one row shows the default picture, which OnDelete
    // later reads.
    for (HTREEITEM item = parent ? m_Tree.GetChildItem(parent) : m_Tree.GetRootItem(); item;
         item = m_Tree.GetNextSiblingItem(item))
    {
        const int image = item == selected ? kImageDefault : kImageItem;
        m_Tree.SetItemImage(item, image, image);
    }
    m_bModified = 1;
}

void CMenuAttributePage::OnDelete()
{
    HTREEITEM selected = m_Tree.GetSelectedItem();
    if (!selected)
        return;
    CMenuItemTree* list = ListOf(selected);
    HTREEITEM parent = m_Tree.GetParentItem(selected);
    // The last top-level item cannot be deleted, as the menu would be empty. The last sub-item
    // can, after a question, because its owner then simply has no submenu.
    if (list->m_Items.size() < 2)
    {
        if (!parent)
        {
            ShowMessageId(IDS_MENU_ONLY_ITEM, MB_OK);
            return;
        }
        if (ShowMessageId(IDS_MENU_REMOVE_SUBMENU, MB_YESNO) != IDYES)
            return;
    }
    // Node and picture are fetched while the row still exists. The row is then removed before its
    // node is deleted, so that no row points to freed memory.
    CMenuItemNode* node = NodeOf(m_Tree, selected);
    int image = 0, selectedImage = 0;
    m_Tree.GetItemImage(selected, image, selectedImage);
    const bool wasDefault = image == kImageDefault;
    m_Tree.DeleteItem(selected);
    const int position = PositionOf(list, node);
    if (position >= 0)
    {
        // Deleting an earlier item moves the default up by one: with default 2 and position 0
        // deleted, it becomes 1 and still means the same item.
        if (position < list->m_nDefault)
            --list->m_nDefault;
        list->m_Items.erase(list->m_Items.begin() + position);
        delete node; // its sub-items go with it; the hidden values stay with the attribute
    }
    if (wasDefault)
    {
        // When the default itself goes, the first remaining item takes over. With A, B, C and
        // default B, deleting B leaves position 0, and A gets the default picture. An emptied list
        // keeps 0, ready for the next first item.
        list->m_nDefault = 0;
        if (!list->m_Items.empty())
        {
            HTREEITEM first = parent ? m_Tree.GetChildItem(parent) : m_Tree.GetRootItem();
            if (first)
                m_Tree.SetItemImage(first, kImageDefault, kImageDefault);
        }
    }
    m_bModified = 1;
}

void CMenuAttributePage::OnRename()
{
    HTREEITEM selected = m_Tree.GetSelectedItem();
    CMenuItemNode* node = NodeOf(m_Tree, selected);
    if (!node)
        return;
    // Hidden values refer to their item by its text, so renaming a linked item would leave the
    // link without a match.
    for (const CHiddenValueLink* link : m_Definition.m_Items.m_Codes)
        if (link && link->m_strItem == node->m_strName)
        {
            ShowMessageId(IDS_MENU_ITEM_LINKED, MB_OK);
            return;
        }
    CMenuItemNameDlg dlg(ListOf(selected), node->m_strName, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The dialog validates a trimmed copy but returns the text as typed, so it is trimmed here.
    CString name = dlg.m_strName;
    name.Trim();
    node->m_strName = name;
    m_Tree.SetItemText(selected, name);
    m_bModified = 1;
}

// Only chooses the file and brings it to the storage folder; its items are not read until the page
// is saved.
void CMenuAttributePage::OnSelectFile()
{
    const CString extension = LoadResString(IDS_ATTR_TXT_FILE_EXT);
    const CString filter = LoadResString(IDS_ATTR_TXT_FILE_FILTER);
    CFileDialogCE2 dlg(true, extension, nullptr, OFN_FILEMUSTEXIST, filter);
    dlg.m_strInitialDir = DataFolder();
    if (dlg.DoModal() != IDOK)
        return;
    CString path = dlg.GetPathName();
    m_strFile = GetFileNameFromPath(path);
    CProjectApp& app = GetProjectApp();
    CString inFolder;
    // A move function installed in the application takes precedence over the standard one.
    if (app.moveFileToStorageFolder)
        app.moveFileToStorageFolder(path, inFolder);
    else
        MoveFileToStorageFolder(path);
    UpdateData(FALSE);
}

void CMenuAttributePage::OnReadFromFile()
{
    // Reads the check box directly, because a full UpdateData would run the save checks and could
    // load the file at once.
    m_bReadFromFile = IsDlgButtonChecked(IDC_MENU_FROM_FILE) == BST_CHECKED ? 1 : 0;
    ApplyReadFromFile();
}

// ---- Item name dialog --------------------------------------------------------------------------

CMenuItemNameDlg::CMenuItemNameDlg(CMenuItemTree* list, const CString& name, CWnd* parent)
    : CStackDialog(IDD_MENU_ITEM_NAME, parent), m_strName(name), m_strPreviousName(name), m_pList(list)
{
    RegisterAttributePagesResources();
}

BOOL CMenuItemNameDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // A name passed in means an existing item is being edited; otherwise the title of the template
    // stays.
    if (!m_strName.IsEmpty())
        SetWindowText(LoadResString(IDS_MENU_EDIT_ITEM));
    return TRUE;
}

// The checks must follow the transfer of the text, as they test the member it fills and a failure
// returns the focus to that edit control.
void CMenuItemNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ATTR_NAME, m_strName);
    DDV_MaxChars(pDX, m_strName, 255);
    DDV_MenuItemName(pDX, m_strName, m_pList, m_strPreviousName);
}
