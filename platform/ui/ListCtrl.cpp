#include "ui/ListCtrl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxRegisterControlClasses();
    return CWnd::Create(WC_HEADER, nullptr, dwStyle, rect, pParentWnd, nID);
}

CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList)
{
    // The object pointer is kept beside the control's handle so that the caller gets back the
    // CImageList it set before; the list stays the caller's, as nothing here deletes it.
    CImageList* old = m_pImages;
    m_pImages = pImageList;
    SendMessage(HDM_SETIMAGELIST, 0,
                reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    return old;
}

BOOL CHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A header item is drawn through DrawItem whatever the structure's CtlType says. TRUE in
    // pResult is the answer to WM_DRAWITEM, the return value marks the message as handled.
    if (message == WM_DRAWITEM)
    {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    AfxRegisterControlClasses();
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    return SetItem(&item);
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return static_cast<int>(
        SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grows the buffer until the text fits.
    for (int size = 256;; size *= 4)
    {
        std::vector<wchar_t> buf(static_cast<size_t>(size), L'\0');
        int n = GetItemText(nItem, nSubItem, buf.data(), size);
        // A result of size - 1 characters may have been cut, so a larger buffer is tried: 300
        // characters fill the 256 buffer with 255, then fit into 1024. The sizes end at 1048576 (1
        // << 20), whose text is taken even if cut. For a callback cell a retry asks the parent
        // again.
        if (n < size - 1 || size >= (1 << 20))
            return CString(buf.data());
    }
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    return static_cast<BOOL>(
        SendMessage(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    // With LVIF_PARAM as the sole mask bit, the null text and the zero image and state are
    // ignored.
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, static_cast<LPARAM>(dwData));
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}

void* CListCtrl::GetFirstSelectedItemPosition() const
{
    int i = GetNextItem(-1, LVNI_SELECTED);
    // Adding one keeps item 0 apart from the null that ends the iteration: with items 0 and 4
    // selected the positions run 1, 5, null.
    return i < 0 ? nullptr : reinterpret_cast<void*>(static_cast<INT_PTR>(i) + 1);
}

int CListCtrl::GetNextSelectedItem(void*& pos) const
{
    int i = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    // The next item is looked up before this one is returned, so the caller may deselect the
    // returned item; deleting it shifts the rows and leaves pos one too high. A null pos gives -1
    // and starts over at the first selected item, so pos is to be tested before the call.
    int next = GetNextItem(i, LVNI_SELECTED);
    pos = next < 0 ? nullptr : reinterpret_cast<void*>(static_cast<INT_PTR>(next) + 1);
    return i;
}

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_TEXT;
    col.fmt = nFormat;
    col.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    // -1 means not given: the mask bit stays off and the control uses its own width (50) or,
    // below, the column's index as sub-item.
    if (nWidth != -1)
    {
        col.mask |= LVCF_WIDTH;
        col.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        col.mask |= LVCF_SUBITEM;
        col.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &col);
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const
{
    return AfxControlObject(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER)), m_headerProxy);
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    if (nImageListType < 0 || nImageListType > LVSIL_STATE)
        return nullptr;
    CImageList* old = m_pImages[nImageListType];
    m_pImages[nImageListType] = pImageList;
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const
{
    if (nImageListType < 0 || nImageListType > LVSIL_STATE)
        return nullptr;
    HIMAGELIST h =
        reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageListType)));
    CImageList* mine = m_pImages[nImageListType];
    // The object is returned while the control still holds its handle; after an LVM_SETIMAGELIST
    // sent around this class the kept pointer no longer matches, and null is returned.
    return (mine && mine->GetSafeHandle() == h) ? mine : nullptr;
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    if (!lpRect)
        return FALSE;
    // The message takes the wanted part (an LVIR_ code) in left and overwrites the rectangle with
    // the answer.
    lpRect->left = static_cast<LONG>(nCode);
    return static_cast<BOOL>(
        SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const
{
    ref.top = iSubItem;
    ref.left = nArea;
    return static_cast<BOOL>(
        SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&ref)));
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO hi{};
    hi.pt = pt;
    int i = HitTest(&hi);
    if (pFlags)
        *pFlags = hi.flags;
    return i;
}

CEdit* CListCtrl::EditLabel(int nItem)
{
    return AfxControlObject(reinterpret_cast<HWND>(SendMessage(LVM_EDITLABEL, static_cast<WPARAM>(nItem))),
                            m_editProxy);
}

CEdit* CListCtrl::GetEditControl() const
{
    return AfxControlObject(reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL)), m_editProxy);
}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_DRAWITEM)
    {
        auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        if (dis && dis->CtlType == ODT_LISTVIEW)
        {
            DrawItem(dis);
            if (pResult)
                *pResult = TRUE;
            return TRUE;
        }
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Lives here rather than in Controls.cpp because it needs every control class.
#include "ui/TreeCtrl.h"

// Makes a control object that fits the window's class name, without attaching it to the window;
// the result is null for a null handle or a class that is not in the table.
CWnd* AfxNewControlObject(HWND hwnd)
{
    wchar_t name[40] = {};
    if (!hwnd || ::GetClassName(hwnd, name, 40) <= 0)
        return nullptr;
    CString cls(name);
    struct Entry
    {
        LPCWSTR cls;
        CWnd* (*make)();
    };
    static const Entry table[] = {
        {WC_BUTTON, [] { return static_cast<CWnd*>(new CButton); }},
        {WC_STATIC, [] { return static_cast<CWnd*>(new CStatic); }},
        {WC_EDIT, [] { return static_cast<CWnd*>(new CEdit); }},
        {WC_COMBOBOX, [] { return static_cast<CWnd*>(new CComboBox); }},
        {WC_LISTBOX, [] { return static_cast<CWnd*>(new CListBox); }},
        {WC_SCROLLBAR, [] { return static_cast<CWnd*>(new CScrollBar); }},
        {WC_LISTVIEW, [] { return static_cast<CWnd*>(new CListCtrl); }},
        {WC_HEADER, [] { return static_cast<CWnd*>(new CHeaderCtrl); }},
        {WC_TREEVIEW, [] { return static_cast<CWnd*>(new CTreeCtrl); }},
        {WC_TABCONTROL, [] { return static_cast<CWnd*>(new CTabCtrl); }},
        {PROGRESS_CLASS, [] { return static_cast<CWnd*>(new CProgressCtrl); }},
        {TRACKBAR_CLASS, [] { return static_cast<CWnd*>(new CSliderCtrl); }},
        {DATETIMEPICK_CLASS, [] { return static_cast<CWnd*>(new CDateTimeCtrl); }},
    };
    for (const Entry& e : table)
        if (cls.CompareNoCase(e.cls) == 0)
            return e.make();
    return nullptr;
}
