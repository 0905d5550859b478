/*
 * Runs the file dialog around one current folder, m_strFolder, which keeps a trailing backslash so
 * that names can be appended directly. FillList reads that folder into the list control and
 * m_Items, whose positions must stay equal because the handlers use a row number as an index into
 * m_Items. Moving to another folder means changing m_strFolder, then calling ShowFolder and
 * FillList. A chosen name goes through the name box to Validate, which may move to a folder
 * instead, and then to Accept, which closes the dialog.
 */
#include "foundation/CFileDialogCE2.h"

#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/ShellFileInfo.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include "core/FileApi.h"
#include "core/Time.h"

#include <algorithm>

// Shared by all instances of the dialog: Accept writes the folder, the destructor writes the view,
// and the next dialog starts from both.
CString CFileDialogCE2::s_strLastFolder;
bool CFileDialogCE2::s_bLastDetails = false;

namespace
{
CString LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

// True when a typed name climbs out of the folder it is typed in ("..\x", "a\..\..\x").
bool LeavesFolder(const CString& name)
{
    // Depth counts the folders entered so far, and falling below zero means the name has left its
    // start. "a\..\b" runs 1, 0, 1 and is accepted; "a\..\..\x" runs 1, 0, -1 and is reported.
    int depth = 0;
    int start = 0;
    CString text = name;
    text.Replace(L'/', L'\\');
    // The comparison includes the length itself, so an empty text or the empty part after a final
    // backslash gets one harmless pass; start then moves past the length and ends the loop.
    while (start <= text.GetLength())
    {
        int end = text.Find(L'\\', start);
        if (end < 0)
            end = text.GetLength();
        CString part = text.Mid(start, end - start);
        // Blanks around a part are dropped so that " .. " counts as a step up too.
        part.Trim();
        if (part == L"..")
        {
            if (--depth < 0)
                return true;
        }
        else if (!part.IsEmpty() && part != L".")
            ++depth;
        start = end + 1;
    }
    return false;
}
} // namespace

// ---- Drawn buttons ------------------------------------------------------------------------------

void CDrawnButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    RECT rc = lpDIS->rcItem;
    const bool pushed = (lpDIS->itemState & ODS_SELECTED) != 0;
    pDC->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (!m_bFlat)
    {
        const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
        // Swapping the light and dark edges makes the pressed button look sunken.
        pDC->Draw3dRect(&rc, pushed ? dark : light, pushed ? light : dark);
    }
    // Three pixels on each side are kept for the edge. A pressed face moves right and down by one,
    // and the derived class's content moves with it because it is given this rectangle.
    RECT face{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
    if (pushed)
        ::OffsetRect(&face, 1, 1);
    if (m_bFill)
    {
        CBrush fill(m_crFill);
        CPen frame(PS_SOLID, 1, m_crFrame);
        CBrush* oldBrush = pDC->SelectObject(&fill);
        CPen* oldPen = pDC->SelectObject(&frame);
        pDC->Rectangle(&face);
        // The old brush and pen go back before fill and frame are destroyed at the end of the
        // block; GDI cannot delete an object that is still selected in a device context.
        pDC->SelectObject(oldBrush);
        pDC->SelectObject(oldPen);
    }
    DrawContent(pDC, face, lpDIS->itemState);
    if (m_bDrawFocus && (lpDIS->itemState & ODS_FOCUS))
    {
        RECT focus{rc.left - 1, rc.top - 1, rc.right + 1, rc.bottom + 1};
        pDC->DrawFocusRect(&focus);
    }
}

void CDrawnIconButton::SetIcon(HICON hIcon)
{
    m_hIcon = hIcon;
    // Before the button is attached to a window there is nothing to repaint; the stored icon
    // appears at the first drawing.
    if (m_hWnd)
        Invalidate();
}

void CDrawnIconButton::DrawContent(CDC* pDC, const RECT& rc, UINT state)
{
    // The icon is centred by halving the space left over: in a face from 0 to 26, a 16 pixel icon
    // starts at (0 + 26 - 16) / 2 = 5.
    if (m_hIcon)
        ::DrawIconEx(pDC->m_hDC, (rc.left + rc.right - m_IconSize.cx) / 2,
                     (rc.top + rc.bottom - m_IconSize.cy) / 2, m_hIcon, m_IconSize.cx, m_IconSize.cy, 0,
                     nullptr, DI_NORMAL);
    if (!m_strText.IsEmpty())
    {
        // DrawText takes a rectangle it may change, and rc is const, so a copy is passed.
        RECT text = rc;
        pDC->SetBkMode(TRANSPARENT);
        pDC->SetTextColor(GetSysColor((state & ODS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        pDC->DrawText(m_strText, &text, m_nTextFormat);
    }
}

BEGIN_MESSAGE_MAP(CSmallIcon, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CSmallIcon::SetIcon(HICON hIcon)
{
    // Setting the icon already shown causes no repaint and so no flicker.
    if (hIcon == m_hIcon)
        return;
    m_hIcon = hIcon;
    if (m_hWnd)
        Invalidate();
}

void CSmallIcon::OnPaint()
{
    CPaintDC dc(this);
    RECT rc{};
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (m_hIcon)
        ::DrawIconEx(dc.m_hDC, 0, 2, m_hIcon, 16, 16, 0, nullptr, DI_NORMAL);
}

// ---- CFileDialogCE2 -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFileDialogCE2, CStackDialog)
ON_BN_CLICKED(IDC_FILE_UP, &CFileDialogCE2::OnUp)
ON_BN_CLICKED(IDC_FILE_NEW, &CFileDialogCE2::OnNewFolder)
ON_BN_CLICKED(IDC_FILE_LIST_VIEW, &CFileDialogCE2::OnListView)
ON_BN_CLICKED(IDC_FILE_DETAILS, &CFileDialogCE2::OnDetailsView)
ON_BN_CLICKED(IDC_FILE_OK, &CFileDialogCE2::OnOK)
ON_CBN_SELCHANGE(IDC_FILE_TYPE, &CFileDialogCE2::OnTypeChange)
ON_NOTIFY(NM_DBLCLK, IDC_FILE_LIST, &CFileDialogCE2::OnListDblClk)
ON_NOTIFY(NM_CLICK, IDC_FILE_LIST, &CFileDialogCE2::OnListClick)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILE_LIST, &CFileDialogCE2::OnItemChanged)
ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_FILE_LIST, &CFileDialogCE2::OnBeginLabelEdit)
ON_NOTIFY(LVN_ENDLABELEDIT, IDC_FILE_LIST, &CFileDialogCE2::OnEndLabelEdit)
ON_MESSAGE(WM_FILEDLG_REFRESH, &CFileDialogCE2::OnRefresh)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFileDialogCE2::CFileDialogCE2(bool bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                               LPCTSTR lpszFilter, bool bFixedFolder)
    : CStackDialog(IDD_FILE_DIALOG, nullptr), m_bOpenFileDialog(bOpenFileDialog),
      m_strDefExt(lpszDefExt ? lpszDefExt : L""), m_strFileName(lpszFileName ? lpszFileName : L""),
      m_dwFlags(dwFlags), m_strFilter(lpszFilter ? lpszFilter : L"All Files (*.*)|*.*||"),
      m_bFixedFolder(bFixedFolder)
{
    SetCancelOnly();
    m_bOkButton = true;
    // The view starts as the last dialog left it.
    m_bDetails = s_bLastDetails;
}

CFileDialogCE2::~CFileDialogCE2()
{
    // This runs however the dialog ended, so a view switched before cancelling is remembered as
    // well.
    s_bLastDetails = m_bDetails;
}

int CFileDialogCE2::GetFilterIndex() const
{
    // While the type box has a window, its live selection counts, and that is -1 when nothing is
    // selected. Without a window, the index saved by OnTypeChange or set by the caller is used.
    return m_cbType.m_hWnd ? m_cbType.GetCurSel() : m_nFilterIndex;
}

void CFileDialogCE2::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FILE_NAME, m_strFileName);
}

BOOL CFileDialogCE2::OnInitDialog()
{
    // The base class goes first, and the controls are attached before anything below uses them.
    CStackDialog::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FILE_LIST, this);
    m_cbType.SubclassDlgItem(IDC_FILE_TYPE, this);
    m_btnUp.SubclassDlgItem(IDC_FILE_UP, this);
    m_btnNew.SubclassDlgItem(IDC_FILE_NEW, this);
    m_btnList.SubclassDlgItem(IDC_FILE_LIST_VIEW, this);
    m_btnDetails.SubclassDlgItem(IDC_FILE_DETAILS, this);
    m_Icon.SubclassDlgItem(IDC_FILE_ICON, this);
    m_PathLabel.SubclassDlgItem(IDC_FILE_PATH, this);
    m_btnUp.SetIcon(OrvaLoadIcon(IDI_FILE_UP));
    m_btnNew.SetIcon(OrvaLoadIcon(IDI_FILE_NEW_FOLDER));
    m_btnList.SetIcon(OrvaLoadIcon(IDI_FILE_LIST));
    m_btnDetails.SetIcon(OrvaLoadIcon(IDI_FILE_DETAILS));
    m_Icon.SetIcon(OrvaLoadIcon(IDI_FILE_FOLDER));

    SetWindowText(!m_strTitle.IsEmpty() ? m_strTitle
                                        : LoadText(m_bOpenFileDialog ? IDS_FILE_OPEN : IDS_FILE_SAVE_AS));
    if (m_bFixedFolder)
        m_btnUp.ShowWindow(SW_HIDE);
    if (CWnd* pOk = GetDlgItem(IDC_FILE_OK))
        pOk->ShowWindow(SW_HIDE);

    // A start folder set by the caller wins over the remembered one, and the storage folder is the
    // last resort. Accept uses the same test on m_strInitialDir to decide whether to remember the
    // folder.
    m_strFolder = !m_strInitialDir.IsEmpty()   ? m_strInitialDir
                  : !s_strLastFolder.IsEmpty() ? s_strLastFolder
                                               : GetStorageFolder();
    // The trailing backslash is added here once; later code appends names straight to m_strFolder,
    // and OnUp cuts the last character off without looking at it.
    if (m_strFolder.IsEmpty() || m_strFolder.Right(1) != L"\\")
        m_strFolder += L"\\";

    // The shell's small icons of files and folders: the list shows them, shared with the rest of
    // the program, so it must not destroy them (the dialog lets go of the list when it closes).
    SHFILEINFO shellInfo{};
    if (auto system = reinterpret_cast<HIMAGELIST>(
            ::SHGetFileInfo(L"\\", 0, &shellInfo, sizeof shellInfo, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)))
    {
        m_List.m_ImageList.Attach(system);
        m_List.SetImageList(&m_List.m_ImageList, LVSIL_SMALL);
    }
    if (m_bDetails)
        m_List.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    // The four columns are created in the list view too, because SetView can switch to details
    // later and FillList then fills columns 1 to 3.
    m_List.InsertColumn(0, LoadText(IDS_FILE_COL_NAME), LVCFMT_LEFT, 80);
    m_List.InsertColumn(1, LoadText(IDS_FILE_COL_SIZE), LVCFMT_RIGHT, 50);
    m_List.InsertColumn(2, LoadText(IDS_FILE_COL_MODIFIED), LVCFMT_LEFT, 90);
    m_List.InsertColumn(3, LoadText(IDS_FILE_COL_TYPE), LVCFMT_LEFT, 50);

    // The filter: description|pattern pairs ended by "||".
    m_Patterns.RemoveAll();
    // With "All Files (*.*)|*.*||", the bars at 15 and 19 give the description and "*.*", and pos
    // becomes 20. The next pass finds the last bar at 20 but no second one, which ends the loop. A
    // pair with an empty half ends it too.
    int pos = 0;
    while (true)
    {
        int bar1 = m_strFilter.Find(L'|', pos);
        if (bar1 < 0)
            break;
        int bar2 = m_strFilter.Find(L'|', bar1 + 1);
        if (bar2 < 0)
            break;
        CString description = m_strFilter.Mid(pos, bar1 - pos);
        CString pattern = m_strFilter.Mid(bar1 + 1, bar2 - bar1 - 1);
        if (description.IsEmpty() || pattern.IsEmpty())
            break;
        // A description and its pattern are added together, so the selected position in the box is
        // the index into m_Patterns. This holds only while the box keeps the order in which they
        // were added.
        m_cbType.AddString(description);
        m_Patterns.Add(pattern);
        pos = bar2 + 1;
    }
    // An index outside the filter's pairs falls back to the first type.
    if (m_nFilterIndex >= 0 && m_nFilterIndex < m_cbType.GetCount())
        m_cbType.SetCurSel(m_nFilterIndex);
    else if (m_cbType.GetCount() > 0)
        m_cbType.SetCurSel(0);

    // The list is filled after the folder, the patterns and the selected type are set, since
    // FillList reads all three.
    ShowFolder();
    FillList();
    UpdateData(FALSE);
    // With no name to edit, an open dialog puts the focus on the list and selects its first row,
    // so the keys work at once. Otherwise the focus goes to the name box.
    if (m_bOpenFileDialog && m_strFileName.IsEmpty())
    {
        m_List.SetFocus();
        if (m_List.GetItemCount() > 0)
            m_List.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    else
        GetDlgItem(IDC_FILE_NAME)->SetFocus();
    // FALSE tells the system to keep the focus set above rather than move it to the first control.
    return FALSE;
}

void CFileDialogCE2::ShowFolder()
{
    // The folder label is one line beside the buttons: a folder too long for it loses its
    // leading folders ("...\\ORVA\\"), so that the folder the list shows stays readable.
    CString shown = m_strFolder;
    if (CWnd* label = GetDlgItem(IDC_FILE_PATH))
    {
        CRect room;
        label->GetClientRect(&room);
        CClientDC dc(label);
        CFont* font = label->GetFont();
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        // Each pass drops one more leading folder and measures again: "\A\B\C\" becomes
        // "...\B\C\", then "...\C\". The search stops at the final backslash, so the last folder
        // stays even if it is still too wide.
        for (int from = 1; dc.GetTextExtent(shown, shown.GetLength()).cx > room.Width();)
        {
            const int next = m_strFolder.Find(L'\\', from);
            if (next < 0 || next + 1 >= m_strFolder.GetLength())
                break;
            shown = L"...\\" + m_strFolder.Mid(next + 1);
            from = next + 1;
        }
        // The label's font is taken out of the device context before dc is released.
        if (old)
            dc.SelectObject(old);
    }
    SetDlgItemText(IDC_FILE_PATH, shown);
}

CString CFileDialogCE2::FormatSize(double bytes)
{
    // The steps are powers of 1000, not 1024: 999 shows as "999" and 1536 as "1.54KB". A double
    // holds sizes beyond 32 bits.
    CString s;
    if (bytes < 1000)
        s.Format(L"%0.0f", bytes);
    else if (bytes < 1000000)
        s.Format(L"%0.2fKB", bytes / 1000);
    else if (bytes < 1000000000)
        s.Format(L"%0.2fMB", bytes / 1000000);
    else
        s.Format(L"%0.2fGB", bytes / 1000000000);
    return s;
}

CString CFileDialogCE2::FormatModified(const SYSTEMTIME& t)
{
    // The 24-hour value is turned into a 12-hour one: 0 gives 12 AM, 12 gives 12 PM and 13 gives 1
    // PM. With the two-digit year, 7 March 2005 at 13:05:09 reads "3/7/05 1:05:09 PM".
    int hour = t.wHour % 12;
    if (hour == 0)
        hour = 12;
    CString year;
    year.Format(L"%02d", t.wYear % 100);
    CString s;
    s.Format(L"%d/%d/%s %d:%02d:%02d %s", t.wMonth, t.wDay, static_cast<LPCTSTR>(year), hour, t.wMinute,
             t.wSecond, t.wHour < 12 ? L"AM" : L"PM");
    return s;
}

void CFileDialogCE2::FillList()
{
    CWaitCursor wait;
    // m_Items is emptied before the rows are deleted, so a notification sent by the list meanwhile
    // fails the handlers' range checks instead of naming an old entry.
    m_Items.clear();
    m_List.DeleteAllItems();
    m_List.SetRedraw(FALSE);
    int sel = GetFilterIndex();
    // With no type selected, or no filter pairs, the files are not restricted.
    m_strPattern = sel >= 0 && sel < m_Patterns.GetSize() ? m_Patterns[sel] : CString(L"*.*");

    struct Entry
    {
        Item item;
        WIN32_FIND_DATA data;
    };
    std::vector<Entry> entries;
    WIN32_FIND_DATA fd{};
    // Folders are searched for separately with "*", because a pattern such as "*.txt" would hide
    // those whose names do not match it.
    HANDLE h = FindFirstFile(m_strFolder + L"*", &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            CString name = fd.cFileName;
            // The "." and ".." entries and folders marked as system are left out; going up is done
            // by OnUp.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L".." &&
                !(fd.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM))
                entries.push_back({{name, true}, fd});
        } while (FindNextFile(h, &fd));
        FindClose(h);
    }
    h = FindFirstFile(m_strFolder + m_strPattern, &fd);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                entries.push_back({{fd.cFileName, false}, fd});
        } while (FindNextFile(h, &fd));
        FindClose(h);
    }
    // Folders come before files, and both run by name ignoring case. Sorting before anything is
    // inserted gives the rows and m_Items the same order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b)
                     {
                         if (a.item.folder != b.item.folder)
                             return a.item.folder;
                         return a.item.name.CompareNoCase(b.item.name) < 0;
                     });
    for (const Entry& e : entries)
    {
        // The shell's icon and type name of the entry (no icon, no type when it cannot tell).
        SHFILEINFO info{};
        const UINT query = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (m_bDetails ? SHGFI_TYPENAME : 0);
        const bool known = ::SHGetFileInfo(m_strFolder + e.item.name, 0, &info, sizeof info, query) != 0;
        int index = m_List.InsertItem(m_List.GetItemCount(), e.item.name, known ? info.iIcon : -1);
        if (m_bDetails && known)
            m_List.SetItemText(index, 3, info.szTypeName);
        if (!e.item.folder && m_bDetails)
        {
            // The size comes in two 32-bit halves, and the high one counts units of 2^32: high 1
            // and low 0 make 4294967296 bytes, shown as "4.29GB".
            double size = static_cast<double>(e.data.nFileSizeHigh) * 4294967296.0 + e.data.nFileSizeLow;
            m_List.SetItemText(index, 1, FormatSize(size));
            FILETIME local{};
            SYSTEMTIME st{};
            // File times are stored in UTC, so they are made local first. If either conversion
            // fails, the date cell stays empty.
            if (FileTimeToLocalFileTime(&e.data.ftLastWriteTime, &local) && FileTimeToSystemTime(&local, &st))
                m_List.SetItemText(index, 2, FormatModified(st));
        }
        // One entry is added per inserted row, which keeps the row number valid as an index into
        // m_Items.
        m_Items.push_back(e.item);
    }
    m_List.AutoSizeColumns();
    if (m_List.GetItemCount() > 0)
        m_List.EnsureVisible(0, FALSE);
    m_List.SetRedraw(TRUE);
}

void CFileDialogCE2::OpenItem(int index)
{
    // Callers pass on the -1 they get when no row is selected, and it ends here.
    if (index < 0 || index >= static_cast<int>(m_Items.size()))
        return;
    const Item& item = m_Items[static_cast<size_t>(index)];
    if (item.folder)
    {
        if (m_bFixedFolder)
            return;
        // The item refers into m_Items, which FillList clears, so its name has to be used before
        // the list is filled again.
        m_strFolder += item.name + L"\\";
        ShowFolder();
        FillList();
    }
    else
    {
        m_strFileName = item.name;
        // The name has to be in the box first, because Validate reads it back from there and would
        // otherwise check the old text.
        SetDlgItemText(IDC_FILE_NAME, m_strFileName);
        if (Validate())
            Accept();
    }
}

void CFileDialogCE2::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    OpenItem(m_List.GetNextItem(-1, LVNI_SELECTED));
    *pResult = 0;
}

void CFileDialogCE2::OnListClick(NMHDR*, LRESULT* pResult)
{
    int index = m_List.GetNextItem(-1, LVNI_SELECTED);
    // Clicking a folder leaves the name box alone, so a name typed for saving survives browsing.
    if (index >= 0 && index < static_cast<int>(m_Items.size()) && !m_Items[static_cast<size_t>(index)].folder)
        SetDlgItemText(IDC_FILE_NAME, m_Items[static_cast<size_t>(index)].name);
    *pResult = 0;
}

void CFileDialogCE2::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pNM = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    int index = pNM->iItem;
    // A change that clears the row's state has a zero new state and is ignored, as is one for no
    // particular row (index -1).
    if (pNM->uNewState != 0 && index >= 0 && index < static_cast<int>(m_Items.size()) &&
        !m_Items[static_cast<size_t>(index)].folder)
        SetDlgItemText(IDC_FILE_NAME, m_Items[static_cast<size_t>(index)].name);
    *pResult = 0;
}

void CFileDialogCE2::OnUp()
{
    if (m_bFixedFolder || m_strFolder == L"\\")
        return;
    // The trailing backslash is removed so that the search finds the one before it: "\A\B\"
    // becomes "\A\B", is cut at 2 and leaves "\A\". From "\A\" the cut is at 0 and leaves the
    // root.
    CString folder = m_strFolder.Left(m_strFolder.GetLength() - 1);
    int cut = folder.ReverseFind(L'\\');
    m_strFolder = cut >= 0 ? folder.Left(cut + 1) : CString(L"\\");
    ShowFolder();
    FillList();
}

void CFileDialogCE2::SetView(bool bDetails)
{
    if (m_bDetails == bDetails)
        return;
    // The flag changes before the list is filled again, since FillList uses it to decide whether
    // to write sizes, dates and types.
    m_bDetails = bDetails;
    m_List.ModifyStyle(LVS_TYPEMASK, bDetails ? LVS_REPORT : LVS_LIST);
    FillList();
}

void CFileDialogCE2::OnListView()
{
    SetView(false);
}

void CFileDialogCE2::OnDetailsView()
{
    SetView(true);
}

void CFileDialogCE2::OnTypeChange()
{
    // The choice is saved so that GetFilterIndex can still answer once the box has no window.
    m_nFilterIndex = m_cbType.GetCurSel();
    FillList();
    // FillList has just set m_strPattern for the new type. "*.txt" has no second star and gives
    // ".txt"; "*.*" has one at 2, so "." is used and the first name with a dot is proposed. The
    // search in the names is case-sensitive.
    CString extension = L".";
    if (m_strPattern.Find(L'*', 1) < 0 && m_strPattern.GetLength() >= 4)
        extension = m_strPattern.Right(4);
    m_strFileName.Empty();
    for (int i = 0; i < static_cast<int>(m_Items.size()); ++i)
        if (m_Items[static_cast<size_t>(i)].name.Find(extension) >= 0)
        {
            m_strFileName = m_Items[static_cast<size_t>(i)].name;
            m_List.SetItemState(i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            break;
        }
    SetDlgItemText(IDC_FILE_NAME, m_strFileName);
}

void CFileDialogCE2::OnNewFolder()
{
    const CString base = LoadText(IDS_FILE_NEW_FOLDER);
    // The count of entries that begin with the base name is the first number tried: with none, the
    // plain name is used; with two, the name ends in "(2)", and the number rises until no such
    // folder exists.
    int n = 0;
    for (const Item& item : m_Items)
        if (item.name.GetLength() >= base.GetLength() &&
            item.name.Left(base.GetLength()).CompareNoCase(base) == 0)
            ++n;
    CString name = base;
    if (n > 0)
    {
        for (int k = n;; ++k)
        {
            name.Format(L"%s (%d)", static_cast<LPCTSTR>(base), k);
            if (!FolderExists(m_strFolder + name))
                break;
        }
    }
    if (!CreateDirectory(m_strFolder + name, nullptr))
    {
        // The system's text for the failure (the number itself when the system has none).
        ShowMessage(GetLastErrorText(), MB_ICONSTOP);
        return;
    }
    SHFILEINFO info{};
    const bool known =
        ::SHGetFileInfo(m_strFolder + name, 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON) != 0;
    // The new folder goes to the end of both the list and m_Items rather than to its sorted place,
    // so the existing rows keep their indexes. The next FillList sorts it in.
    int index = m_List.InsertItem(m_List.GetItemCount(), name, known ? info.iIcon : -1);
    m_Items.push_back({name, true});
    m_List.EnsureVisible(index, FALSE);
    // The flag must be set before EditLabel, because OnBeginLabelEdit refuses an edit without it.
    m_bEditingNewFolder = true;
    m_strOldName = name;
    m_nEditItem = index;
    m_List.SetFocus();
    m_List.EditLabel(index);
}

// A nonzero result cancels the edit, so existing files and folders cannot be renamed by tapping
// their labels; editing is open just for the folder made by OnNewFolder.
void CFileDialogCE2::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    *pResult = m_bEditingNewFolder ? 0 : 1;
    if (m_bEditingNewFolder)
        if (CEdit* pEdit = m_List.GetEditControl())
            pEdit->SetLimitText(260);
}

void CFileDialogCE2::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    // The text is null when the edit was cancelled, and the folder then keeps the name it was
    // created with.
    if (m_bEditingNewFolder && pInfo->item.pszText)
    {
        CString name = pInfo->item.pszText;
        name.Trim();
        if (!name.IsEmpty() && name.CompareNoCase(m_strOldName) != 0 && !LeavesFolder(name) &&
            name.Find(L'\\') < 0)
        {
            // The rename is done by removing the new folder and creating one with the typed name.
            // RemoveDirectory deletes only empty folders. If the typed name cannot be created, the
            // old folder is made again and the row stays as it was.
            RemoveDirectory(m_strFolder + m_strOldName);
            if (CreateDirectory(m_strFolder + name, nullptr))
            {
                // The label shows the folder's name as made, without the blanks typed around it;
                // the list is told not to put the typed text back over it.
                m_List.SetItemText(m_nEditItem, 0, name);
                // OpenItem builds its path from m_Items, so the name has to change there as well
                // as in the label.
                if (m_nEditItem >= 0 && m_nEditItem < static_cast<int>(m_Items.size()))
                    m_Items[static_cast<size_t>(m_nEditItem)].name = name;
            }
            else
                CreateDirectory(m_strFolder + m_strOldName, nullptr);
        }
    }
    // The flag is cleared whatever the outcome; while it is set, OnOK does nothing and other
    // labels could be edited.
    m_bEditingNewFolder = false;
}

LRESULT CFileDialogCE2::OnRefresh(WPARAM, LPARAM)
{
    FillList();
    return 0;
}

void CFileDialogCE2::OnDestroy()
{
    m_Items.clear();
    // The shell's icons stay with the shell.
    if (m_List.m_hWnd)
        m_List.SetImageList(nullptr, LVSIL_SMALL);
    // Detaching keeps the destructor of m_ImageList from destroying the borrowed handle that
    // OnInitDialog attached.
    m_List.m_ImageList.Detach();
    CStackDialog::OnDestroy();
}

BOOL CFileDialogCE2::PreTranslateMessage(MSG* pMsg)
{
    // Keys are looked at here before the dialog's own handling, which would otherwise take Enter
    // as OK.
    if (pMsg->message == WM_KEYDOWN && m_List.m_hWnd)
    {
        if (pMsg->wParam == VK_RETURN)
        {
            if (m_bEditingNewFolder)
            {
                // Enter confirms the name typed for the new folder, as a tap elsewhere does; the
                // key goes no further (it is not the dialog's OK).
                if (CEdit* pEdit = m_List.GetEditControl())
                    pEdit->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
                m_bEditingNewFolder = false;
                return TRUE;
            }
            // Enter opens a selected folder if the list itself has the focus. For a file, or in
            // the name box, the key goes on to the base class.
            int index = m_List.GetNextItem(-1, LVNI_SELECTED);
            if (pMsg->hwnd == m_List.m_hWnd && index >= 0 && index < static_cast<int>(m_Items.size()) &&
                m_Items[static_cast<size_t>(index)].folder && !m_bFixedFolder)
            {
                OpenItem(index);
                return TRUE;
            }
        }
        else if (pMsg->wParam == VK_BACK && pMsg->hwnd == m_List.m_hWnd && !m_bFixedFolder)
        {
            // Backspace goes up a folder only from the list; in the name box it still erases a
            // character.
            OnUp();
            return TRUE;
        }
    }
    return CStackDialog::PreTranslateMessage(pMsg);
}

void CFileDialogCE2::Refuse(UINT textId, const CString& arg)
{
    CString text;
    // The loaded text serves as the format, so it must hold one string placeholder for arg at
    // most.
    text.Format(LoadText(textId), static_cast<LPCTSTR>(arg));
    ShowMessage(text, MB_ICONSTOP);
}

bool CFileDialogCE2::Validate()
{
    // False does not always mean an error: a name that leads to a folder moves the dialog there
    // and also returns false, so that it stays open. True means that m_strFolder and m_strFileName
    // together give the accepted path.
    UpdateData(TRUE);
    CString name = m_strFileName;
    name.Trim();
    m_strFileName = name;
    if (name.IsEmpty() || name == L".")
        return false;
    // A lone ".." or "\" is a request to move and has to be handled before the check further down,
    // which would refuse both as bad names.
    if (name == L"..")
    {
        OnUp();
        return false;
    }
    if (name == L"\\")
    {
        m_strFolder = L"\\";
        ShowFolder();
        FillList();
        return false;
    }
    // Names are files of the current folder's tree, inside the device root.
    if (LeavesFolder(name) || name.Left(1) == L"\\")
    {
        Refuse(IDS_FILE_BAD_NAME, name);
        return false;
    }
    CString path = m_strFolder + name;
    DWORD attributes = GetFileAttributes(path);
    // In an open dialog, a name without a dot is tried again with the type's extension: "roads"
    // under "*.txt" becomes "roads.txt", but only if that exists. The ".*" of "*.*" is not tried.
    if (attributes == INVALID_FILE_ATTRIBUTES && m_bOpenFileDialog && name.Find(L'.') < 0)
    {
        int dot = m_strPattern.ReverseFind(L'.');
        CString extension = dot >= 0 ? m_strPattern.Mid(dot) : CString();
        if (!extension.IsEmpty() && extension != L".*")
        {
            DWORD again = GetFileAttributes(path + extension);
            if (again != INVALID_FILE_ATTRIBUTES)
            {
                name += extension;
                path += extension;
                attributes = again;
                m_strFileName = name;
            }
        }
    }
    // An existing folder is entered rather than returned as a file, and the name box is emptied
    // for the next name.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !m_bFixedFolder)
    {
        if (name.FindOneOf(L"*?") < 0)
        {
            m_strFolder += name + L"\\";
            ShowFolder();
            FillList();
            m_strFileName.Empty();
            SetDlgItemText(IDC_FILE_NAME, m_strFileName);
            return false;
        }
        Refuse(m_bOpenFileDialog ? IDS_FILE_NOT_FOUND : IDS_FILE_BAD_NAME, name);
        return false;
    }
    if (!m_bOpenFileDialog)
    {
        // The default extension is applied unless three characters follow the last dot: "map.txt"
        // gives 7 - 3 - 1 = 3 and stays, while "map" and "map.json" are changed. The path is then
        // rebuilt, because the checks below use it.
        int dot = name.ReverseFind(L'.');
        if (dot < 0 || name.GetLength() - dot - 1 != 3)
        {
            name = ChangeFileExtension(name, m_strDefExt);
            m_strFileName = name;
            SetDlgItemText(IDC_FILE_NAME, name);
            path = m_strFolder + name;
        }
    }
    if ((m_dwFlags & OFN_PATHMUSTEXIST) && !FolderExists(m_strFolder))
    {
        Refuse(IDS_FILE_FOLDER_NOT_FOUND, m_strFolder);
        return false;
    }
    if ((m_dwFlags & OFN_FILEMUSTEXIST) && !FileExists(path))
    {
        Refuse(IDS_FILE_NOT_FOUND, name);
        return false;
    }
    // A path that does not exist yet must be one that can be created. This also covers an open
    // dialog whose caller did not ask for an existing file.
    if (!FileExists(path) && !CanCreateFile(path))
    {
        Refuse(IDS_FILE_BAD_NAME, name);
        return false;
    }
    // The question comes last, so the user is not asked about overwriting a file that another
    // check would then refuse.
    if (!m_bOpenFileDialog && (m_dwFlags & OFN_OVERWRITEPROMPT) && FileExists(path))
    {
        CString question;
        question.Format(LoadText(IDS_FILE_OVERWRITE), static_cast<LPCTSTR>(path));
        if (ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
    }
    return true;
}

bool CFileDialogCE2::Accept()
{
    // The folder is remembered only if the caller set no start folder, so a dialog opened for a
    // special place does not change where the ordinary ones begin.
    if (m_strInitialDir.IsEmpty())
        s_strLastFolder = m_strFolder;
    EndDialog(IDOK);
    return true;
}

void CFileDialogCE2::OnOK()
{
    // While a new folder's label is being edited, OK is ignored so that the dialog does not close
    // on a half-typed name.
    if (m_bEditingNewFolder)
        return;
    if (Validate())
        Accept();
    else if (CEdit* pEdit = static_cast<CEdit*>(GetDlgItem(IDC_FILE_NAME)))
        pEdit->SendMessage(EM_SETSEL, 0, -1);
}
