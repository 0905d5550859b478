/*
 * Implements the open and save file dialogs over handheld paths, both as the plain functions and
 * as the CFileDialog wrapper around them. The functions share RunFileDialog, which checks the
 * caller's OPENFILENAME, runs a CFileDialogWnd and copies the chosen path back. Inside that
 * window, ShowFolder fills the list, and a typed name or an activated file ends up in Choose,
 * which either opens a folder or ends the dialog. Paths are turned into host paths for file system
 * checks and back into canonical handheld form for display and result. The reason for a failure is
 * kept per thread for CommDlgExtendedError.
 */
#include "ui/FileDialog.h"

#include "core/CFileFind.h"
#include "core/DevicePath.h"
#include "ui/DialogTemplate.h"
#include "ui/ListCtrl.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
// RunFileDialog clears this on entry and sets it when it fails. It stays 0 after a cancel, which
// lets a caller tell a cancel from an error.
thread_local DWORD t_lastError = 0;

struct FilterEntry
{
    std::wstring description;
    std::vector<std::wstring> patterns; // from the ";"-separated pattern text
};

// Reads "desc\0pattern\0desc\0pattern\0\0"; a description without its pattern ends the list.
std::vector<FilterEntry> ParseFilter(LPCTSTR filter)
{
    std::vector<FilterEntry> out;
    if (!filter)
        return out;
    const wchar_t* p = filter;
    // An empty description marks the end of the list. "Text\0*.txt; *.log\0\0" gives one entry
    // with the patterns "*.txt" and "*.log", as spaces around a pattern are dropped.
    while (*p)
    {
        FilterEntry e;
        e.description = p;
        p += e.description.size() + 1;
        if (!*p)
            break;
        std::wstring patterns = p;
        p += patterns.size() + 1;
        size_t start = 0;
        // The last piece ends at size(), which moves start to size() + 1 and stops the loop. Empty
        // pieces, as in "*.a;;*.b", are left out.
        while (start <= patterns.size())
        {
            size_t end = patterns.find(L';', start);
            if (end == std::wstring::npos)
                end = patterns.size();
            std::wstring one = patterns.substr(start, end - start);
            while (!one.empty() && one.front() == L' ')
                one.erase(0, 1);
            while (!one.empty() && one.back() == L' ')
                one.pop_back();
            if (!one.empty())
                e.patterns.push_back(one);
            start = end + 1;
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// "\a\b" + "c" -> "\a\b\c"; the root "\" + "c" -> "\c".
std::wstring JoinDevice(const std::wstring& folder, const std::wstring& name)
{
    if (folder.empty() || IsSeparator(folder.back()))
        return folder + name;
    return folder + L"\\" + name;
}

// The folder part of a handheld path ("" when it has none) and its last component.
void SplitDevice(const std::wstring& path, std::wstring& folder, std::wstring& name)
{
    size_t pos = path.find_last_of(L"\\/");
    if (pos == std::wstring::npos)
    {
        folder.clear();
        name = path;
        return;
    }
    // A file directly under the root keeps "\" as its folder, so it differs from a bare name,
    // whose folder is "". "\a\b.txt" gives "\a" and "b.txt"; "\a\" gives "\a" and an empty name.
    folder = pos == 0 ? std::wstring(L"\\") : path.substr(0, pos);
    name = path.substr(pos + 1);
}

// The canonical handheld form of an existing folder, or false.
bool ExistingFolder(const std::wstring& device, std::wstring& canonical)
{
    std::filesystem::path host;
    // The early returns leave `canonical` untouched, so a caller can put a default in it first, as
    // OnInitDialog does with the root.
    if (!DevicePath::ToHost(device.c_str(), host))
        return false;
    // The error_code overload reports a failed lookup as "not a directory" instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(host, ec))
        return false;
    return DevicePath::ToDevice(host, canonical);
}

void Register()
{
    // Makes repeated calls harmless: the template is registered by the first dialog and found
    // again by later ones.
    if (FindDialogTemplate(IDD_FILEDIALOG))
        return;
    DialogTemplate t;
    t.caption = L"Open";
    t.cx = 160;
    t.cy = 170;
    t.style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME;
    // The window's handlers look these controls up by ID and cast them to the matching class, so
    // an ID and its window class have to stay in step with that code. The list is single-selection
    // because OnOK acts on one selected item.
    t.items = {
        {IDC_FILEDLG_FOLDER, WC_STATIC, L"\\", 4, 4, 152, 10, WS_VISIBLE, 0},
        {IDC_FILEDLG_LIST, WC_LISTVIEW, L"", 4, 16, 152, 100,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_LIST | LVS_SINGLESEL, 0},
        {IDC_STATIC, WC_STATIC, L"Name:", 4, 122, 30, 10, WS_VISIBLE, 0},
        {IDC_FILEDLG_NAME, WC_EDIT, L"", 36, 120, 120, 12,
         WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0},
        {IDC_STATIC, WC_STATIC, L"Type:", 4, 138, 30, 10, WS_VISIBLE, 0},
        {IDC_FILEDLG_TYPE, WC_COMBOBOX, L"", 36, 136, 120, 60, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 0},
        {IDOK, WC_BUTTON, L"OK", 36, 152, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, WC_BUTTON, L"Cancel", 92, 152, 50, 14, WS_VISIBLE | WS_TABSTOP, 0},
    };
    RegisterDialogTemplate(IDD_FILEDIALOG, t);
}

// The window of one GetOpenFileName / GetSaveFileName call.
class CFileDialogWnd : public CDialog
{
public:
    // Keeps a reference to the caller's structure, which must outlive the window. The window only
    // reads it; RunFileDialog writes the results.
    CFileDialogWnd(OPENFILENAME& ofn, bool open)
        : CDialog(IDD_FILEDIALOG, ofn.hwndOwner ? CWnd::FromHandle(ofn.hwndOwner) : nullptr), m_ofn(ofn),
          m_bOpen(open), m_filters(ParseFilter(ofn.lpstrFilter))
    {
        // nFilterIndex counts from 1 and m_nFilter from 0, so 2 becomes 1. Zero or a number past
        // the last filter selects the first one. This is done in the body because it needs the
        // parsed m_filters.
        m_nFilter = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= m_filters.size() ? ofn.nFilterIndex - 1 : 0;
    }

    std::wstring m_result; // the chosen handheld path
    size_t m_nFilter = 0;  // index into m_filters

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetWindowText(m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpen ? L"Open" : L"Save As"));
        if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FILEDLG_TYPE)))
        {
            for (const FilterEntry& f : m_filters)
                combo->AddString(f.description.c_str());
            if (!m_filters.empty())
                combo->SetCurSel(static_cast<int>(m_nFilter));
        }
        // The initial folder and name.
        std::wstring initial;
        // The length is bounded by nMaxFile, so a buffer without a terminator is not read past its
        // end.
        if (m_ofn.lpstrFile && m_ofn.nMaxFile)
            initial.assign(m_ofn.lpstrFile, wcsnlen(m_ofn.lpstrFile, m_ofn.nMaxFile));
        std::wstring folder, name;
        SplitDevice(initial, folder, name);
        // A folder in the initial file name takes precedence over lpstrInitialDir. If that folder
        // cannot be used the dialog starts at the root, and lpstrInitialDir is not tried.
        std::wstring canonical = L"\\";
        // ExistingFolder leaves the root in place when the folder is not usable.
        if (!folder.empty())
            ExistingFolder(folder, canonical);
        else if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir)
            ExistingFolder(m_ofn.lpstrInitialDir, canonical);
        SetDlgItemText(IDC_FILEDLG_NAME, name.c_str());
        ShowFolder(canonical);
        return TRUE;
    }

    // Does not call the base class, so OK closes the dialog only when Choose accepts a name. With
    // an empty name, OK acts like activating the selected item, which may just open a folder.
    void OnOK() override
    {
        CString text;
        GetDlgItemText(IDC_FILEDLG_NAME, text);
        text.Trim();
        std::wstring name = static_cast<LPCTSTR>(text);
        if (name.empty())
        {
            int sel = List()->GetNextItem(-1, LVNI_SELECTED);
            if (sel >= 0)
                Activate(sel);
            return;
        }
        Choose(name);
    }

    void OnActivate(NMHDR* pNMHDR, LRESULT* pResult)
    {
        *pResult = 0;
        auto* info = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
        if (info->iItem >= 0)
            Activate(info->iItem);
    }

    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
    {
        *pResult = 0;
        auto* info = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
        // The notification also arrives for other state changes. Only the step from not selected
        // to selected counts, so losing the selection does not touch the name field.
        if (info->iItem < 0 || !(info->uNewState & LVIS_SELECTED) || (info->uOldState & LVIS_SELECTED))
            return;
        // Selecting a folder or ".." leaves the typed name alone.
        if (List()->GetItemData(info->iItem) == FILEDLG_ITEM_FILE)
            SetDlgItemText(IDC_FILEDLG_NAME, List()->GetItemText(info->iItem, 0));
    }

    void OnTypeChanged()
    {
        auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FILEDLG_TYPE));
        int sel = combo ? combo->GetCurSel() : -1;
        if (sel >= 0 && static_cast<size_t>(sel) < m_filters.size())
        {
            // The index must change before the list is refilled, because Matches reads it.
            // ShowFolder receives m_folder by reference and assigns it to itself, which leaves the
            // string as it was.
            m_nFilter = static_cast<size_t>(sel);
            ShowFolder(m_folder);
        }
    }

    DECLARE_MESSAGE_MAP()

private:
    CListCtrl* List() { return static_cast<CListCtrl*>(GetDlgItem(IDC_FILEDLG_LIST)); }

    LPCTSTR Caption() const { return m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_bOpen ? L"Open" : L"Save As"); }

    void Warn(const std::wstring& text)
    {
        ::MessageBox(m_hWnd, text.c_str(), Caption(), MB_OK | MB_ICONEXCLAMATION);
    }

    bool Matches(const std::wstring& name) const
    {
        // Without filters every file is listed. This test also protects the index below, since
        // m_nFilter is 0 even when m_filters is empty. A filter that has no patterns matches no
        // file.
        if (m_filters.empty())
            return true;
        for (const std::wstring& p : m_filters[m_nFilter].patterns)
            if (DevicePath::MatchesPattern(name, p))
                return true;
        return false;
    }

    // Lists a folder (canonical handheld form) into the list view.
    void ShowFolder(const std::wstring& folder)
    {
        m_folder = folder;
        SetDlgItemText(IDC_FILEDLG_FOLDER, folder.c_str());
        std::vector<std::wstring> folders, files;
        CFileFind finder;
        BOOL more = finder.FindFile(JoinDevice(folder, L"*.*").c_str());
        while (more)
        {
            // FindNextFile loads the entry that the calls below read, and its result tells whether
            // another follows. The last entry is therefore still handled although `more` is
            // already false.
            more = finder.FindNextFile();
            std::wstring name = static_cast<LPCTSTR>(finder.GetFileName());
            if (name == L"." || name == L"..")
                continue;
            // Folders skip the filter, so the user can still browse when the chosen type matches
            // nothing here.
            if (finder.IsDirectory())
                folders.push_back(name);
            else if (Matches(name))
                files.push_back(name);
        }
        auto byName = [](const std::wstring& a, const std::wstring& b)
        {
            std::wstring fa = a, fb = b;
            for (wchar_t& c : fa)
                c = DevicePath::FoldCase(c);
            for (wchar_t& c : fb)
                c = DevicePath::FoldCase(c);
            // Sorts without regard to case. Names equal after folding, such as "Readme" and
            // "readme", are ordered by their raw text, so the order does not depend on how the
            // finder returned them.
            return fa != fb ? fa < fb : a < b;
        };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);

        CListCtrl* list = List();
        list->DeleteAllItems();
        int n = 0;
        // Stores the kind of entry as item data. Activate and OnItemChanged decide by that value
        // and not by the text. The running index keeps the order parent, folders, files.
        auto add = [&](const std::wstring& text, DWORD_PTR kind)
        {
            int i = list->InsertItem(n++, text.c_str());
            list->SetItemData(i, kind);
        };
        // The root has no parent, so it gets no ".." entry.
        if (folder != L"\\")
            add(L"..", FILEDLG_ITEM_PARENT);
        for (const std::wstring& f : folders)
            add(f, FILEDLG_ITEM_FOLDER);
        for (const std::wstring& f : files)
            add(f, FILEDLG_ITEM_FILE);
    }

    void Activate(int item)
    {
        CListCtrl* list = List();
        DWORD_PTR kind = list->GetItemData(item);
        // The text is copied out first, because ShowFolder empties the list it comes from.
        std::wstring text = static_cast<LPCTSTR>(list->GetItemText(item, 0));
        if (kind == FILEDLG_ITEM_PARENT)
        {
            std::wstring parent, last;
            // Cutting off the last component gives the parent: "\a\b" leads to "\a", and "\a"
            // leads to "\".
            SplitDevice(m_folder, parent, last);
            ShowFolder(parent.empty() ? L"\\" : parent);
        }
        else if (kind == FILEDLG_ITEM_FOLDER)
        {
            std::wstring canonical;
            // The folder may have gone since it was listed. In that case the current list stays as
            // it is.
            if (ExistingFolder(JoinDevice(m_folder, text), canonical))
                ShowFolder(canonical);
        }
        else
        {
            SetDlgItemText(IDC_FILEDLG_NAME, text.c_str());
            Choose(text);
        }
    }

    // Checks a typed name and ends the dialog with it, or opens the folder it names.
    void Choose(const std::wstring& typed)
    {
        // `typed` must not be empty, as front() is read here; OnOK checks this before calling. A
        // leading separator makes the name absolute, otherwise it is taken relative to the folder
        // shown.
        std::wstring device = IsSeparator(typed.front()) ? typed : JoinDevice(m_folder, typed);
        std::filesystem::path host;
        if (!DevicePath::ToHost(device.c_str(), host))
        {
            Warn(typed + L"\nThe file name is not valid.");
            return;
        }
        std::error_code ec;
        // Tested before the name is treated as a file, so typing a folder name browses to it and
        // the dialog stays open. The default extension is not added to such a name.
        if (std::filesystem::is_directory(host, ec))
        {
            std::wstring canonical;
            if (DevicePath::ToDevice(host, canonical))
            {
                ShowFolder(canonical);
                SetDlgItemText(IDC_FILEDLG_NAME, L"");
            }
            return;
        }
        std::wstring folder, name;
        SplitDevice(device, folder, name);
        // A trailing separator after something that is not a folder leaves no file name.
        if (name.empty())
        {
            Warn(typed + L"\nThe file name is not valid.");
            return;
        }
        // The default extension is added only to a name without a dot. "report" with "txt" or
        // ".txt" becomes "report.txt", while "report.v2" is kept.
        if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt && name.find(L'.') == std::wstring::npos)
        {
            std::wstring ext = m_ofn.lpstrDefExt;
            while (!ext.empty() && ext.front() == L'.')
                ext.erase(0, 1);
            name += L"." + ext;
            device = JoinDevice(folder, name);
            // The host path must be worked out again, since the checks below and the result have
            // to refer to the name with its extension.
            if (!DevicePath::ToHost(device.c_str(), host))
            {
                Warn(typed + L"\nThe file name is not valid.");
                return;
            }
        }
        std::wstring canonical;
        // The result is built from the host path, so the caller gets the canonical form whichever
        // way the name was typed.
        if (!DevicePath::ToDevice(host, canonical))
        {
            Warn(typed + L"\nThe file name is not valid.");
            return;
        }
        bool folderExists = std::filesystem::is_directory(host.parent_path(), ec);
        bool fileExists = std::filesystem::exists(host, ec) && !std::filesystem::is_directory(host, ec);
        // A required file needs its folder as well, so either flag triggers this test. It comes
        // first so that the message names the missing folder rather than the file.
        if ((m_ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folderExists)
        {
            Warn(typed + L"\nThe folder was not found.");
            return;
        }
        if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !fileExists)
        {
            Warn(name + L"\nThe file was not found.");
            return;
        }
        // Asked only when saving over an existing file. Any answer but Yes returns to the dialog,
        // with the name still there to edit.
        if (!m_bOpen && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && fileExists)
        {
            std::wstring shown, last;
            SplitDevice(canonical, shown, last);
            std::wstring question = last + L" already exists.\nDo you want to replace it?";
            if (::MessageBox(m_hWnd, question.c_str(), Caption(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return;
        }
        // Set before the dialog ends, because RunFileDialog reads it as soon as DoModal has
        // returned IDOK.
        m_result = canonical;
        EndDialog(IDOK);
    }

    OPENFILENAME& m_ofn;
    bool m_bOpen;
    std::vector<FilterEntry> m_filters;
    // The folder now listed. Relative names are joined to it, and going up starts from it.
    std::wstring m_folder = L"\\";
};

BEGIN_MESSAGE_MAP(CFileDialogWnd, CDialog)
ON_NOTIFY(LVN_ITEMACTIVATE, IDC_FILEDLG_LIST, &CFileDialogWnd::OnActivate)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_FILEDLG_LIST, &CFileDialogWnd::OnItemChanged)
ON_CBN_SELCHANGE(IDC_FILEDLG_TYPE, &CFileDialogWnd::OnTypeChanged)
END_MESSAGE_MAP()

BOOL RunFileDialog(LPOPENFILENAME ofn, bool open)
{
    t_lastError = 0;
    if (!ofn)
    {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The size must match exactly, which rejects a structure that was not initialised or has
    // another layout before its other fields are read.
    if (ofn->lStructSize != sizeof(OPENFILENAME))
    {
        t_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
    {
        t_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    Register();
    CFileDialogWnd dlg(*ofn, open);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    const std::wstring& path = dlg.m_result;
    // The extra one is for the terminator, so a buffer of 10 holds a path of 9 characters. The
    // second test keeps the offsets below within a WORD. On failure the caller's buffer is left
    // unchanged.
    if (path.size() + 1 > ofn->nMaxFile || path.size() > 0xFFFF)
    {
        t_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::wmemcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    // For "\docs\a.txt" the name starts at 6, the dot is at 7 and the extension at 8. If no
    // backslash were found, npos + 1 wraps to 0 and the whole path is the name.
    size_t nameAt = path.find_last_of(L'\\') + 1;
    size_t dot = path.find_last_of(L'.');
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    // A dot inside a folder name does not count. Without an extension the offset points at the
    // terminator.
    ofn->nFileExtension =
        static_cast<WORD>(dot != std::wstring::npos && dot >= nameAt ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
    {
        std::wstring title = path.substr(nameAt);
        // The title is shortened to fit, leaving one place for the terminator; unlike a path that
        // is too long, this is not an error.
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::wmemcpy(ofn->lpstrFileTitle, title.c_str(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    // Reports the type the user ended with, counted from 1 again. Without a filter the caller's
    // value is kept.
    if (ofn->lpstrFilter && *ofn->lpstrFilter)
        ofn->nFilterIndex = static_cast<DWORD>(dlg.m_nFilter + 1);
    return TRUE;
}
} // namespace

BOOL GetOpenFileName(LPOPENFILENAME lpofn)
{
    return RunFileDialog(lpofn, true);
}

BOOL GetSaveFileName(LPOPENFILENAME lpofn)
{
    return RunFileDialog(lpofn, false);
}

DWORD CommDlgExtendedError()
{
    return t_lastError;
}

// ---------------------------------------------------------------------------------------------
// CFileDialog

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(IDD_FILEDIALOG, pParentWnd), m_ofn{}, m_bOpenFileDialog(bOpenFileDialog)
{
    // Starts with empty strings, so the path and name getters give empty results before DoModal
    // has run.
    m_szFileName[0] = 0;
    m_szFileTitle[0] = 0;
    if (lpszDefExt)
        m_strDefExt = lpszDefExt;
    if (lpszFileName)
    {
        // Longer names are cut so that the terminator still fits in the MAX_PATH buffer.
        size_t n = std::min<size_t>(std::wcslen(lpszFileName), MAX_PATH - 1);
        std::wmemcpy(m_szFileName, lpszFileName, n);
        m_szFileName[n] = 0;
    }
    if (lpszFilter)
    {
        // "|" separates the parts; the terminators of the last pair and of the list come from
        // the "||" the text ends with, else from the added one and the string's own end.
        m_strFilter = lpszFilter;
        m_strFilter += L'|';
        std::replace(m_strFilter.begin(), m_strFilter.end(), L'|', L'\0');
    }
    m_ofn.lStructSize = sizeof(OPENFILENAME);
    // From here on m_ofn points into this object's own buffers and strings. They must stay in
    // place and m_strFilter and m_strDefExt must not change while the structure is in use.
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = 64;
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strDefExt);
    m_ofn.lpstrFilter = lpszFilter ? m_strFilter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
}

CFileDialog::~CFileDialog() = default;

int CFileDialog::DoModal()
{
    // An owner already set in m_ofn wins. The parent's handle is fetched here and not in the
    // constructor, because the parent window may be created in between.
    if (!m_ofn.hwndOwner && m_pParentWnd)
        m_ofn.hwndOwner = m_pParentWnd->GetSafeHwnd();
    // The window on screen is the CFileDialogWnd made by these functions; this object only carries
    // the structure and the results. A cancel and an error both come back as IDCANCEL, and
    // CommDlgExtendedError tells them apart.
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const
{
    // Reads through m_ofn rather than m_szFileName, so it follows the pointer that was given to
    // the dialog.
    return m_ofn.lpstrFile ? CString(m_ofn.lpstrFile) : CString();
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    int pos = path.ReverseFind(L'\\');
    return pos < 0 ? path : path.Mid(pos + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int pos = name.ReverseFind(L'.');
    // Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz", and a name without
    // a dot gives an empty string.
    return pos < 0 ? CString() : name.Mid(pos + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int pos = name.ReverseFind(L'.');
    // Derived from the path and not from m_szFileTitle, which receives the name with its
    // extension. "a.tar.gz" gives "a.tar" here.
    return pos < 0 ? name : name.Left(pos);
}
