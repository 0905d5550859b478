/*
 * Edits a private copy of the application's feature types, their order and units, so nothing
 * reaches the application until a save. The tree is the working view: item data holds a raw
 * pointer to a feature type, attribute or menu item, and the item's image tells which of these it
 * is. Selection changes fill the matching panel, and the commands change the object and the tree
 * together. Saving takes the order from the tree, writes the theme files and the feature file, and
 * then replaces the application's library.
 */
#include "attributes/CEditFeatureCodesDlg.h"

#include "attributes/CEditFeatureDlg.h"
#include "attributes/CFormEditorDlg.h"
#include "basemapui/ThemeSettingsBridge.h"
#include "foundation/FileHelpers.h"
#include "foundation/CFileDialogCE2.h"
#include "foundation/MessageDialogs.h"
#include "project/CFeatureFile.h"
#include "res/FeatureCodesRes.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <new>

namespace
{
// Kind 2 is a line and 3 an area; other values show as a point.
int FeatureImage(const CFeatureType* type)
{
    return type->m_nKind == 2   ? CEditFeatureCodesDlg::ImageLine
           : type->m_nKind == 3 ? CEditFeatureCodesDlg::ImageArea
                                : CEditFeatureCodesDlg::ImagePoint;
}

int AttributeImage(const CAttributeDef* def)
{
    switch (def->m_nKind)
    {
    case ATTR_KIND_NUMBER:
        return CEditFeatureCodesDlg::ImageNumber;
    case ATTR_KIND_MENU:
        return CEditFeatureCodesDlg::ImageMenu;
    case ATTR_KIND_DATE:
        return CEditFeatureCodesDlg::ImageDate;
    default:
        return CEditFeatureCodesDlg::ImageText;
    }
}

// Deep copies of every feature type of a library into another, keyed by the upper-cased names.
void CopyLibrary(const CFeatureTypeMap& from, CFeatureTypeMap& to)
{
    for (const auto& [key, type] : from)
    {
        auto* copy = new CFeatureType;
        copy->Copy(type);
        // The map holds raw pointers. If two source types fall on the same key, the later one wins
        // and the earlier copy is deleted here, or it would leak.
        CFeatureType*& slot = to[copy->m_strName];
        delete slot;
        slot = copy;
    }
}

// Splits a path at its last separator: folder with the separator, and the file name.
void SplitPath(const CString& path, CString& folder, CString& name)
{
    int cut = -1;
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (path[i] == L'\\' || path[i] == L'/')
        {
            cut = i;
            break;
        }
    // Without a separator cut stays -1, so the folder is empty and the name is the whole path.
    folder = path.Left(cut + 1);
    name = path.Mid(cut + 1);
}

// A dot in first place does not count as an extension: "Roads.fea" gives "Roads", while ".fea"
// stays as it is.
CString TitleOf(const CString& path)
{
    CString folder, name;
    SplitPath(path, folder, name);
    const int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

// False also for a file that exists but cannot be opened for reading.
bool FileCanBeRead(const CString& path)
{
    CFile f;
    return f.Open(path, CFile::modeRead) != FALSE;
}
} // namespace

CEditFeatureCodesDlg::CEditFeatureCodesDlg(CWnd* parent, IFeatureCodesApp& app)
    : CStackDialog(IDD_EDIT_FEATURE_CODES, parent), m_App(app)
{
    RegisterFeatureCodesResources();
    CWaitCursor wait;
    CopyLibrary(app.Library(), m_Library);
    m_Order = app.FeatureOrder();
    m_Units = app.Units();
    m_strActivePath = app.DataFolder() + app.FeatureFileName();
    // The edited and the active path start out equal. ApplyToApplication replaces the
    // application's library only while they are.
    m_strEditedPath = m_strActivePath;
}

CEditFeatureCodesDlg::~CEditFeatureCodesDlg()
{
    // The map holds raw pointers, so the edited types are deleted explicitly.
    m_Library.DeleteAll();
    m_Units.clear();
}

// The one list of panels: creation and ShowPanel both walk it, so a panel left out would be
// neither created nor hidden.
std::vector<CAttrPropsPanel*> CEditFeatureCodesDlg::Panels()
{
    return {&m_FeaturePanel, &m_TextPanel, &m_NumberPanel, &m_MenuPanel, &m_ItemPanel, &m_DatePanel};
}

BOOL CEditFeatureCodesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // Themes are queued by this editor only: nothing of an earlier editor is left to write.
    DropQueuedThemeFiles();
    m_Tree.SubclassDlgItem(IDC_FC_TREE, this);
    m_Up.SubclassDlgItem(IDC_FC_UP, this);
    m_Down.SubclassDlgItem(IDC_FC_DOWN, this);
    m_Up.SetIcon(FeatureCodesIcon(IDI_FC_UP));
    m_Down.SetIcon(FeatureCodesIcon(IDI_FC_DOWN));

    m_Images.Create(16, 16, ILC_COLOR | ILC_MASK, 10, 0);
    // The icons are added in the order of the Image constants, because an item's image index is
    // also read back as its type. Tests such as ImagePoint to ImageArea rely on that order too.
    for (UINT id : {IDI_FC_POINT, IDI_FC_LINE, IDI_FC_AREA, IDI_FC_TEXT, IDI_FC_NUMBER, IDI_FC_MENU,
                    IDI_FC_DATE, IDI_FC_ITEM_DEFAULT, IDI_FC_ITEM, IDI_FC_SPARE})
        m_Images.Add(FeatureCodesIcon(id));
    m_Tree.SetImageList(&m_Images, TVSIL_NORMAL);
    FillTree();

    CWnd* frame = GetDlgItem(IDC_FC_FRAME);
    RECT fr{0, 0, 0, 0};
    if (frame)
    {
        frame->GetWindowRect(&fr);
        ScreenToClient(&fr);
    }
    // The panels are created once, centred in the frame and hidden; from then on ShowPanel only
    // switches between them.
    for (CAttrPropsPanel* panel : Panels())
    {
        panel->CreatePanel(this);
        RECT pr;
        panel->GetWindowRect(&pr);
        const int pw = pr.right - pr.left, ph = pr.bottom - pr.top;
        int left = fr.left + ((fr.right - fr.left) - pw) / 2;
        int top = fr.top + ((fr.bottom - fr.top) - ph) / 2;
        // A panel larger than the frame is aligned to its left or top edge. With a frame 100 wide
        // at 10 and a panel 140 wide, centring gives -10, which becomes 10.
        if (left < fr.left)
            left = fr.left;
        if (top < fr.top)
            top = fr.top;
        panel->SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        panel->ShowWindow(SW_HIDE);
    }
    if (frame)
        frame->SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    m_Tree.SetFocus();
    SetModified(false);
    // Locked codes can still be browsed in the tree. OnNotify repeats this test for double clicks,
    // which do not pass through these buttons.
    const bool unlocked = !m_App.AreFeatureCodesLocked();
    for (int id : {IDC_FC_NEW, IDC_FC_EDIT, IDC_FC_DELETE, IDC_FC_SAVE, IDC_FC_SAVE_AS, IDC_FC_FORM,
                   IDC_FC_UP, IDC_FC_DOWN})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(unlocked);
    // FALSE keeps the focus that was just given to the tree.
    return FALSE;
}

// Uses the stored order only if it has as many names as the library and each name is found.
// Otherwise the tree is filled from the library and sorted: 3 names for 4 types, for example, drop
// the stored order.
void CEditFeatureCodesDlg::FillTree()
{
    CWaitCursor wait;
    // Makes OnNotify ignore the selection changes caused by clearing and filling the tree.
    m_bFilling = true;
    m_Tree.DeleteAllItems();
    bool complete = static_cast<int>(m_Order.size()) == m_Library.GetCount();
    for (size_t i = 0; complete && i < m_Order.size(); ++i)
    {
        CFeatureType* type = nullptr;
        if (m_Library.Lookup(m_Order[i], type) && type)
            InsertFeatureItem(type, TVI_LAST);
        else
            complete = false;
    }
    if (!complete)
    {
        // Removes the items inserted before the mismatch was found; they would otherwise appear
        // twice.
        m_Tree.DeleteAllItems();
        m_Order.clear();
        for (const auto& [key, type] : m_Library)
        {
            InsertFeatureItem(type, TVI_LAST);
            m_Order.push_back(type->m_strName);
        }
        m_Tree.SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    m_bFilling = false;
}

// Inserts a feature with its attributes and menu items below it. A null position means first
// place.
HTREEITEM CEditFeatureCodesDlg::InsertFeatureItem(CFeatureType* type, HTREEITEM after)
{
    const int image = FeatureImage(type);
    HTREEITEM item = m_Tree.InsertItem(type->m_strName, image, image, TVI_ROOT, after ? after : TVI_FIRST);
    // The tree does not own the object, so an item has to be removed or rebuilt whenever its
    // object is deleted or replaced.
    m_Tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(type));
    for (CAttributeDef* def : type->m_Attributes)
    {
        const int ai = AttributeImage(def);
        HTREEITEM child = m_Tree.InsertItem(def->m_strName, ai, ai, item, TVI_LAST);
        m_Tree.SetItemData(child, reinterpret_cast<DWORD_PTR>(def));
        if (def->m_nKind == ATTR_KIND_MENU)
            InsertMenuItems(child, def->m_Items);
    }
    return item;
}

// Calls itself for submenus. Each list has its own default, marked by image, so several default
// items can show under one attribute.
void CEditFeatureCodesDlg::InsertMenuItems(HTREEITEM parent, CMenuItemTree& list)
{
    for (size_t i = 0; i < list.m_Items.size(); ++i)
    {
        CMenuItemNode* node = list.m_Items[i];
        const int image = static_cast<int>(i) == list.m_nDefault ? ImageDefaultItem : ImageItem;
        HTREEITEM item = m_Tree.InsertItem(node->m_strName, image, image, parent, TVI_LAST);
        m_Tree.SetItemData(item, reinterpret_cast<DWORD_PTR>(node));
        if (!node->m_SubItems.m_Items.empty())
            InsertMenuItems(item, node->m_SubItems);
    }
}

// Returns -1 for no item or a failed query, which lies outside the image ranges that callers test.
int CEditFeatureCodesDlg::ImageOf(HTREEITEM item) const
{
    int image = -1, selected = -1;
    if (!item || !m_Tree.GetItemImage(item, image, selected))
        return -1;
    return image;
}

// Climbs to the top level, so a selected attribute or menu item stands for its feature.
HTREEITEM CEditFeatureCodesDlg::FeatureItemOf(HTREEITEM item) const
{
    while (item)
    {
        HTREEITEM parent = m_Tree.GetParentItem(item);
        if (!parent)
            return item;
        item = parent;
    }
    return nullptr;
}

// Finds the list that contains the item, not the one below it. It is the attribute's own list
// under a menu attribute and the parent's submenu under another item; features and attributes have
// none and give null.
CMenuItemTree* CEditFeatureCodesDlg::ListOf(HTREEITEM item) const
{
    HTREEITEM parent = item ? m_Tree.GetParentItem(item) : nullptr;
    if (!parent)
        return nullptr;
    const int image = ImageOf(parent);
    if (image == ImageMenu)
        return &reinterpret_cast<CAttributeDef*>(m_Tree.GetItemData(parent))->m_Items;
    if (image == ImageDefaultItem || image == ImageItem)
        return &reinterpret_cast<CMenuItemNode*>(m_Tree.GetItemData(parent))->m_SubItems;
    return nullptr;
}

// Null hides the panels, as when nothing is selected.
void CEditFeatureCodesDlg::ShowPanel(CAttrPropsPanel* shown)
{
    for (CAttrPropsPanel* panel : Panels())
        if (panel != shown && panel->GetSafeHwnd())
            panel->ShowWindow(SW_HIDE);
    if (shown && shown->GetSafeHwnd())
        shown->ShowWindow(SW_SHOW);
}

void CEditFeatureCodesDlg::OnTreeSelChanged(HTREEITEM item)
{
    const DWORD_PTR data = item ? m_Tree.GetItemData(item) : 0;
    const int image = ImageOf(item);
    if (!data || image < 0 || image > ImageItem)
    {
        ShowPanel(nullptr);
        return;
    }
    // The pointer is an attribute only in the text, number, menu and date cases; the others cast
    // the data again to their own type.
    auto* def = reinterpret_cast<CAttributeDef*>(data);
    switch (image)
    {
    case ImagePoint:
    case ImageLine:
    case ImageArea:
        m_FeaturePanel.Fill(reinterpret_cast<CFeatureType*>(data));
        ShowPanel(&m_FeaturePanel);
        break;
    case ImageText:
        m_TextPanel.Fill(def);
        ShowPanel(&m_TextPanel);
        break;
    case ImageNumber:
        m_NumberPanel.Fill(def, &m_Units);
        ShowPanel(&m_NumberPanel);
        break;
    case ImageMenu:
        m_MenuPanel.Fill(def);
        ShowPanel(&m_MenuPanel);
        break;
    case ImageDate:
        m_DatePanel.Fill(def);
        ShowPanel(&m_DatePanel);
        break;
    default:
        m_ItemPanel.Fill(reinterpret_cast<CMenuItemNode*>(data), image == ImageDefaultItem);
        ShowPanel(&m_ItemPanel);
        break;
    }
}

BOOL CEditFeatureCodesDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && hdr->idFrom == IDC_FC_TREE)
    {
        if (hdr->code == TVN_SELCHANGED)
        {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
            // Passes on only the item that becomes selected, and nothing while m_bFilling is set,
            // when items are being removed or rebuilt.
            if (!m_bFilling && (nm->itemNew.state & TVIS_SELECTED))
                OnTreeSelChanged(nm->itemNew.hItem);
            return TRUE;
        }
        if (hdr->code == NM_DBLCLK)
        {
            if (!m_App.AreFeatureCodesLocked())
                OnEdit();
            // A nonzero result stops the tree's own double-click handling, which would expand or
            // collapse the item.
            if (pResult)
                *pResult = 1;
            return TRUE;
        }
    }
    return CStackDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CEditFeatureCodesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED)
        switch (LOWORD(wParam))
        {
        case IDC_FC_NEW:
            OnNew();
            return TRUE;
        case IDC_FC_EDIT:
            OnEdit();
            return TRUE;
        case IDC_FC_DELETE:
            OnDelete();
            return TRUE;
        case IDC_FC_SAVE:
            Save();
            return TRUE;
        case IDC_FC_SAVE_AS:
            SaveAs();
            return TRUE;
        case IDC_FC_FORM:
            OnForm();
            return TRUE;
        case IDC_FC_UP:
            OnMoveUp();
            return TRUE;
        case IDC_FC_DOWN:
            OnMoveDown();
            return TRUE;
        default:
            break;
        }
    return CStackDialog::OnCommand(wParam, lParam);
}

void CEditFeatureCodesDlg::OnNew()
{
    CEditFeatureDlg dlg(nullptr, this, &m_Units, &m_Library);
    if (dlg.DoModal() != IDOK)
        return;
    auto* type = new (std::nothrow) CFeatureType;
    if (!type)
    {
        ShowMessageId(IDS_FC_NO_MEMORY_FEATURE);
        return;
    }
    // The dialog's feature goes away with the dialog, so the library gets its own copy.
    type->Copy(&dlg.m_Feature);
    m_Library.SetAt(type->m_strName, type);
    m_Order.push_back(type->m_strName);
    HTREEITEM item = InsertFeatureItem(type, TVI_LAST);
    m_Tree.SelectItem(item);
    // Sorts the whole top level, so adding a feature also puts the others in alphabetical order.
    // RebuildOrderFromTree picks that order up at the next save.
    m_Tree.SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    m_Tree.Expand(item, TVE_EXPAND);
    SetModified(true);
    if (dlg.ThemesChanged())
        m_bThemesChanged = true;
}

// Fills the outputs even when it fails. False means no selection or an item without an object.
bool CEditFeatureCodesDlg::GetSelection(HTREEITEM& item, int& image, DWORD_PTR& data) const
{
    item = m_Tree.GetSelectedItem();
    image = ImageOf(item);
    data = item ? m_Tree.GetItemData(item) : 0;
    return data != 0;
}

// Searches by pointer, because after an edit the type's name may no longer match its key. The type
// is not deleted: OnEdit stores it again and OnDelete deletes it.
void CEditFeatureCodesDlg::RemoveFromLibrary(const CFeatureType* type)
{
    for (const auto& [key, value] : m_Library)
        if (value == type)
        {
            // The key is copied, since the original belongs to the entry being removed, and the
            // loop ends here because its iterator is no longer valid.
            m_Library.RemoveKey(CString(key.c_str()));
            return;
        }
}

void CEditFeatureCodesDlg::OnEdit()
{
    HTREEITEM item = nullptr;
    int image = -1;
    DWORD_PTR data = 0;
    if (!GetSelection(item, image, data))
        return;
    if (image >= ImagePoint && image <= ImageArea)
    {
        auto* type = reinterpret_cast<CFeatureType*>(data);
        CEditFeatureDlg dlg(type, this, &m_Units, &m_Library);
        if (dlg.DoModal() != IDOK)
            return;
        // Taken before Copy overwrites the name. The type keeps its address, so the map entry
        // needs changing only when the key differs; a mere change of case does not move it.
        const std::wstring oldKey = CFeatureTypeMap::Key(type->m_strName);
        type->Copy(&dlg.m_Feature);
        if (CFeatureTypeMap::Key(type->m_strName) != oldKey)
        {
            // The old entry goes first: once the type is stored under both keys, a search by
            // pointer could remove the new one.
            RemoveFromLibrary(type);
            m_Library.SetAt(type->m_strName, type);
        }
        SetModified(true);
        if (dlg.ThemesChanged())
            m_bThemesChanged = true;
        // The attributes were replaced by the copy, so the child items, which point to the old
        // ones, are built again.
        ReinsertFeatureItem(item, type);
        return;
    }
    if (image >= ImageText && image <= ImageDate)
    {
        auto* def = reinterpret_cast<CAttributeDef*>(data);
        HTREEITEM parent = m_Tree.GetParentItem(item);
        auto* type = reinterpret_cast<CFeatureType*>(m_Tree.GetItemData(parent));
        if (!RunEditAttribute(def, type, &m_Units, this))
            return;
        SetModified(true);
        m_Tree.SetItemText(item, def->m_strName);
        // Selecting the item that is already selected sends no notification. Going through the
        // parent forces one, and the panel is filled with the new values.
        m_Tree.SelectItem(parent);
        m_Tree.SelectItem(item);
        if (image == ImageMenu)
        {
            // The menu items may have been replaced in the edit, so the children are rebuilt. The
            // expanded state is read first, while the children still exist.
            const bool expanded = (m_Tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
            while (HTREEITEM child = m_Tree.GetChildItem(item))
                m_Tree.DeleteItem(child);
            InsertMenuItems(item, def->m_Items);
            if (expanded)
                m_Tree.Expand(item, TVE_EXPAND);
        }
        return;
    }
    if (image == ImageDefaultItem || image == ImageItem)
    {
        auto* node = reinterpret_cast<CMenuItemNode*>(data);
        CMenuItemTree* list = ListOf(item);
        if (!list)
            return;
        // Codes refer to an item by its name, so renaming a linked item would break the link. It
        // is refused instead.
        for (const CMenuItemCode* code : list->m_Codes)
            if (code && code->m_strItem == node->m_strName)
            {
                ShowMessageId(IDS_FC_ITEM_LINKED);
                return;
            }
        // Edited in a copy, so cancelling leaves the name unchanged.
        CString text = node->m_strName;
        if (!RunMenuItemName(list, text, this))
            return;
        text.Trim();
        node->m_strName = text;
        m_Tree.SetItemText(item, text);
        SetModified(true);
    }
}

void CEditFeatureCodesDlg::OnDelete()
{
    HTREEITEM item = nullptr;
    int image = -1;
    DWORD_PTR data = 0;
    if (!GetSelection(item, image, data))
        return;
    if (image >= ImagePoint && image <= ImageArea)
    {
        auto* type = reinterpret_cast<CFeatureType*>(data);
        // The tree item goes before the object. Deleting it moves the selection and fills a panel
        // at once, and no item may then point to freed memory.
        m_Tree.DeleteItem(item);
        RemoveFromLibrary(type);
        delete type;
        SetModified(true);
        return;
    }
    if (image >= ImageText && image <= ImageDate)
    {
        auto* def = reinterpret_cast<CAttributeDef*>(data);
        auto* type = reinterpret_cast<CFeatureType*>(m_Tree.GetItemData(m_Tree.GetParentItem(item)));
        // A feature keeps at least one attribute.
        if (type->m_Attributes.size() < 2)
        {
            ShowMessageId(IDS_FC_ONLY_ATTRIBUTE);
            return;
        }
        m_Tree.DeleteItem(item);
        auto& list = type->m_Attributes;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (*it == def)
            {
                list.erase(it);
                break;
            }
        delete def;
        SetModified(true);
        return;
    }
    if (image == ImageDefaultItem || image == ImageItem)
    {
        auto* node = reinterpret_cast<CMenuItemNode*>(data);
        CMenuItemTree* list = ListOf(item);
        if (!list)
            return;
        // Fetched before the item is deleted, since its parent cannot be asked for afterwards.
        HTREEITEM parent = m_Tree.GetParentItem(item);
        // The last item of a menu attribute must stay. The last item of a submenu may go after a
        // question, which turns its parent into a plain item.
        if (list->m_Items.size() < 2)
        {
            if (ImageOf(parent) == ImageMenu)
            {
                ShowMessageId(IDS_FC_ONLY_ITEM);
                return;
            }
            if (ShowMessageId(IDS_FC_REMOVE_SUBMENU, MB_YESNO) != IDYES)
                return;
        }
        m_Tree.DeleteItem(item);
        int position = 0;
        while (position < static_cast<int>(list->m_Items.size()) && list->m_Items[position] != node)
            ++position;
        // Keeps the default on the same item when one before it goes: with default 3, deleting
        // position 1 makes it 2.
        if (position < list->m_nDefault)
            --list->m_nDefault;
        if (position < static_cast<int>(list->m_Items.size()))
            list->m_Items.erase(list->m_Items.begin() + position);
        delete node;
        // When the default itself goes, the first remaining item takes over, both in the list and
        // in the tree image. An emptied submenu has no first item to mark.
        if (image == ImageDefaultItem)
        {
            list->m_nDefault = 0;
            if (HTREEITEM first = m_Tree.GetChildItem(parent))
                m_Tree.SetItemImage(first, ImageDefaultItem, ImageDefaultItem);
        }
        SetModified(true);
    }
}

void CEditFeatureCodesDlg::OnForm()
{
    HTREEITEM item = m_Tree.GetSelectedItem();
    if (!item)
    {
        ShowMessageId(IDS_FC_SELECT_FEATURE);
        return;
    }
    const int image = ImageOf(item);
    // The form belongs to a feature, so nothing happens while an attribute or menu item is
    // selected.
    if (image < ImagePoint || image > ImageArea)
        return;
    auto* type = reinterpret_cast<CFeatureType*>(m_Tree.GetItemData(item));
    CFormEditorDlg dlg(this, &m_App);
    dlg.SetFeatureType(type);
    if (dlg.DoModal() != IDOK)
        return;
    SetModified(true);
    // The feature type took new definition objects: its items are made again from them.
    ReinsertFeatureItem(item, type);
}

// Rebuilds a feature's items at the same place after its objects were replaced. Place and expanded
// state are read before the deletion, which loses them.
void CEditFeatureCodesDlg::ReinsertFeatureItem(HTREEITEM item, CFeatureType* type)
{
    const bool expanded = (m_Tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    HTREEITEM previous = m_Tree.GetPrevSiblingItem(item);
    // Deleting the selected item moves the selection to a neighbour; the flag keeps that neighbour
    // from being shown in the panel.
    m_bFilling = true;
    m_Tree.DeleteItem(item);
    m_bFilling = false;
    HTREEITEM again = InsertFeatureItem(type, previous ? previous : TVI_FIRST);
    // Selected after the flag is cleared, so the panel is filled from the new data.
    m_Tree.SelectItem(again);
    if (expanded)
        m_Tree.Expand(again, TVE_EXPAND);
}

void CEditFeatureCodesDlg::OnMoveUp()
{
    HTREEITEM item = FeatureItemOf(m_Tree.GetSelectedItem());
    if (!item)
        return;
    HTREEITEM other = m_Tree.GetPrevSiblingItem(item);
    // The first feature changes places with the last one and the rest stay put: A, B, C becomes C,
    // B, A.
    if (!other)
    {
        other = item;
        while (HTREEITEM next = m_Tree.GetNextSiblingItem(other))
            other = next;
    }
    SwapFeatureItems(item, other);
}

void CEditFeatureCodesDlg::OnMoveDown()
{
    HTREEITEM item = FeatureItemOf(m_Tree.GetSelectedItem());
    if (!item)
        return;
    // The last feature swaps with the first. With a single feature both handles are equal, and
    // SwapFeatureItems does nothing.
    HTREEITEM other = m_Tree.GetNextSiblingItem(item);
    if (!other)
        other = m_Tree.GetRootItem();
    SwapFeatureItems(item, other);
}

// Copies the item with its whole subtree. Only the pointers are copied, so original and copy share
// their objects until the original is deleted.
HTREEITEM CEditFeatureCodesDlg::CopyItem(HTREEITEM source, HTREEITEM parent, HTREEITEM after)
{
    int image = 0, selected = 0;
    m_Tree.GetItemImage(source, image, selected);
    HTREEITEM copy = m_Tree.InsertItem(m_Tree.GetItemText(source), image, selected, parent, after);
    m_Tree.SetItemData(copy, m_Tree.GetItemData(source));
    for (HTREEITEM child = m_Tree.GetChildItem(source); child; child = m_Tree.GetNextSiblingItem(child))
        CopyItem(child, copy, TVI_LAST);
    return copy;
}

void CEditFeatureCodesDlg::SwapFeatureItems(HTREEITEM a, HTREEITEM b)
{
    if (!a || !b || a == b)
        return;
    // A copy of b goes after a's predecessor and a copy of a after b's predecessor; when the two
    // are neighbours the copies land between them, and deleting the originals leaves them swapped.
    HTREEITEM beforeA = m_Tree.GetPrevSiblingItem(a);
    HTREEITEM beforeB = m_Tree.GetPrevSiblingItem(b);
    // Swapping B and C in A, B, C, D: C's copy goes after A and B's copy after B, giving A, C, B,
    // B, C, D. Deleting the originals leaves A, C, B, D.
    CopyItem(b, TVI_ROOT, beforeA ? beforeA : TVI_FIRST);
    HTREEITEM copyA = CopyItem(a, TVI_ROOT, beforeB ? beforeB : TVI_FIRST);
    // Hides the selection changes of the two deletions. The copy of a is selected afterwards, so
    // repeated clicks keep moving the same feature.
    m_bFilling = true;
    m_Tree.DeleteItem(a);
    m_Tree.DeleteItem(b);
    m_bFilling = false;
    m_Tree.SelectItem(copyA);
    SetModified(true);
}

void CEditFeatureCodesDlg::SetModified(bool modified)
{
    m_bModified = modified;
    if (CWnd* save = GetDlgItem(IDC_FC_SAVE))
        save->EnableWindow(modified);
}

// The tree holds the true order: deleting, renaming and moving leave m_Order behind, so it is
// rebuilt from the top-level items before it is used.
void CEditFeatureCodesDlg::RebuildOrderFromTree()
{
    m_Order.clear();
    for (HTREEITEM item = m_Tree.GetRootItem(); item; item = m_Tree.GetNextSiblingItem(item))
        m_Order.push_back(m_Tree.GetItemText(item));
}

bool CEditFeatureCodesDlg::WriteFeatureFile(const CString& path)
{
    RebuildOrderFromTree();
    CFeatureFile file;
    // The file object gets its own copies, so the types the tree points to stay with this dialog.
    CopyLibrary(m_Library, file.m_mapFeatures);
    file.SetFeatureOrder(m_Order);
    file.SetUnits(m_Units);
    // The theme files edited with these feature codes first, then the feature file that names
    // them; should the feature file not be written, the theme files are put back as they were.
    CString failed;
    if (!WriteQueuedThemeFiles(failed))
    {
        CString text;
        text.Format(L"Could not save the theme file %s.", static_cast<LPCTSTR>(failed));
        ShowMessage(text);
        return false;
    }
    if (!file.Write(path))
    {
        RestoreWrittenThemeFiles();
        return false;
    }
    return true;
}

// Hands the edited types, order and units to the application as copies, so this dialog can go on
// editing its own. When the edited file is not the active one, it succeeds without touching the
// application.
bool CEditFeatureCodesDlg::ApplyToApplication()
{
    RebuildOrderFromTree();
    if (m_strEditedPath != m_strActivePath)
        return true;
    // Build the new library aside first, so that running out of memory leaves the application's
    // library as it was.
    CFeatureTypeMap fresh;
    try
    {
        CopyLibrary(m_Library, fresh);
    }
    catch (const std::bad_alloc&)
    {
        // Frees the copies made before memory ran out.
        fresh.DeleteAll();
        ShowMessageId(IDS_FC_COPY_ERROR);
        return false;
    }
    m_App.RetireLibrary();
    CFeatureTypeMap& library = m_App.Library();
    // Moves ownership of the copies to the application's library. RemoveAll then only empties the
    // temporary map, whereas DeleteAll would destroy the types just handed over.
    for (const auto& [key, type] : fresh)
        library.SetAt(type->m_strName, type);
    fresh.RemoveAll();
    m_App.FeatureOrder() = m_Order;
    m_App.Units() = m_Units;
    m_bApplied = true;
    return true;
}

bool CEditFeatureCodesDlg::Save()
{
    // Without a file name there is nothing to write to, so the user is asked for one.
    if (m_App.FeatureFileName().IsEmpty())
        return SaveAs();
    CWaitCursor wait;
    // The file is written before the application's library is replaced: a file that cannot be
    // written leaves the running library as it was.
    if (!WriteFeatureFile(m_strEditedPath))
        return false;
    if (!ApplyToApplication())
        return false;
    SetModified(false);
    return true;
}

bool CEditFeatureCodesDlg::SaveAs()
{
    const CString dataFolder = m_App.DataFolder();
    CString path = TitleOf(m_strEditedPath);
    // When set, this callback supplies the path instead of the file dialog. It receives the
    // suggested title and may change it; false means cancelled.
    if (m_chooseSavePath)
    {
        if (!m_chooseSavePath(path))
            return false;
    }
    else
    {
        const CString ext = LoadResString(IDS_FC_FEA_EXT);
        const CString filter = LoadResString(IDS_FC_FEA_FILTER);
        CFileDialogCE2 dlg(false, ext, path, 0x806, filter);
        dlg.m_strInitialDir = dataFolder;
        if (dlg.DoModal() != IDOK)
            return false;
        path = dlg.GetPathName();
    }
    CWaitCursor wait;
    CString folder, name;
    SplitPath(path, folder, name);
    // Feature files are kept in the data folder. For another folder the user is asked, and on yes
    // only the file name is kept. The comparison needs the data folder to end in a separator, as
    // SplitPath leaves one on the folder.
    if (folder.CompareNoCase(dataFolder) != 0)
    {
        CString question = LoadResString(IDS_FC_NOT_IN_FOLDER);
        question.Replace(L"%1", name);
        question.Replace(L"%2", dataFolder);
        if (ShowMessage(question, MB_YESNO) != IDYES)
            return false;
        path = dataFolder + name;
        // The path is no longer the one that was chosen, so a file already there needs its own
        // overwrite question.
        if (FileCanBeRead(path))
        {
            CString overwrite;
            overwrite.Format(LoadResString(IDS_FC_OVERWRITE), static_cast<LPCTSTR>(path));
            if (ShowMessage(overwrite, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return false;
        }
    }
    if (!WriteFeatureFile(path))
        return false;
    // The library being edited is the application's (the edited file is still the active one):
    // it becomes what was just written.
    if (!ApplyToApplication())
        return false;
    // Only the name is stored, because the constructor joins it to the data folder. It is set
    // after writing and applying, so a failure leaves the application on its old file.
    m_App.SetFeatureFileName(name);
    m_App.UpdateProjectHeader();
    SetModified(false);
    // The written file is the application's feature file from now on, so a later Save replaces
    // the application's library too: otherwise the library in use would no longer be the one in
    // its file, and the next editor, opened on the library in use, would save the old types over
    // the new file.
    m_strEditedPath = path;
    m_strActivePath = path;
    return true;
}

void CEditFeatureCodesDlg::OnOK()
{
    // Enter or OK closes like Cancel, with the question about unsaved changes.
    OnCancel();
}

void CEditFeatureCodesDlg::OnCancel()
{
    if (m_bModified)
    {
        const int answer = ShowMessageId(IDS_FC_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return;
        // A save that fails, or is cancelled in SaveAs, keeps the dialog open, so the changes are
        // not lost.
        if (answer == IDYES && !Save())
            return;
    }
    // Themes edited and not saved with the feature codes are not written.
    DropQueuedThemeFiles();
    // The result is IDCANCEL even after a save; m_bApplied records that the application's library
    // was replaced.
    EndDialog(IDCANCEL);
}
