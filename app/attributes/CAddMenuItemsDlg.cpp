/*
 * Collects new item texts from a typed name, one field of a text file or the file names of a
 * folder, tests them against m_pTarget and leaves the accepted ones in m_arrResult. A single text
 * goes through CheckMenuItemName, while files and folders build a candidate list for
 * AddCandidates, which filters it, reports the rejections and asks before closing. Handlers that
 * use m_strName, m_strFile or m_nField call UpdateData(TRUE) first to bring them up to date. The
 * last file and field are kept in the application profile between runs.
 */
#include "attributes/CAddMenuItemsDlg.h"

#include "foundation/CFileDialogCE2.h"
#include "foundation/FileHelpers.h"
#include "foundation/FilePrompts.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "project/ProjectApp.h"
#include "res/AttributePagesRes.h"

#include "core/CaseFold.h"
#include "core/Collections.h"
#include "geometry/CTextFile.h"
#include "ui/DDX.h"
#include "ui/MessageBox.h"
#include "ui/WinApp.h"

#include <string>
#include <unordered_set>

namespace
{
constexpr int kMaxItemLength = 255;
constexpr int kFieldCount = 19;
const wchar_t kPersist[] = L"Persist";

// The text a case-insensitive comparison sees (the program's one folding, Latin-1 letters too).
std::wstring Folded(const CString& text)
{
    return OrvaFoldCase(std::wstring_view(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())));
}

// The error of a trimmed candidate, or an empty text when it may be added; inTarget says whether
// the target holds it (in any case).
CString NameError(const CString& text, bool inTarget)
{
    RegisterAttributePagesResources();
    // The first failing test decides the message, so a text of 300 characters that the target
    // already holds is reported as used, not as too long. Exactly 255 characters still pass.
    if (text.IsEmpty())
        return LoadResString(IDS_MENU_NAME_REQUIRED);
    if (inTarget)
        return LoadResString(IDS_ATTR_NAME_USED);
    if (text.GetLength() > kMaxItemLength)
    {
        CString error;
        error.Format(LoadResString(IDS_ADDITEMS_TOO_LONG), kMaxItemLength);
        return error;
    }
    return CString();
}

// Field (1-based) of a line split at commas, trimmed; false when the line has fewer fields.
// Field 0 gives an empty text. Only the text up to the field is scanned.
bool LineField(const CString& line, int field, CString& value)
{
    value.Empty();
    if (field <= 0)
        return true;
    const int length = line.GetLength();
    int start = 0;
    // Each pass skips one comma, so start ends on the first character of the wanted field. For "a,
    // b,c" and field 2 the loop runs once: the comma is at 1, start becomes 2, the next comma is
    // at 4, and Mid(2, 2) gives " b", trimmed to "b". Quotes have no special meaning.
    for (int i = 1; i < field; ++i)
    {
        const int comma = line.Find(L',', start);
        if (comma < 0)
            return false;
        start = comma + 1;
    }
    int end = line.Find(L',', start);
    // The last field has no comma after it and runs to the end of the line. In "a," field 2 exists
    // and is empty, which is a success here and is left for NameError to reject.
    if (end < 0)
        end = length;
    value = line.Mid(start, end - start);
    value.Trim();
    return true;
}
} // namespace

bool CheckMenuItemName(CString& text, const CMenuItemTree* target, CString& error)
{
    error.Empty();
    text.Trim();
    bool inTarget = false;
    if (target && !text.IsEmpty())
        for (const CMenuItemNode* item : target->m_Items)
            if (item->m_strName.CompareNoCase(text) == 0)
            {
                inTarget = true;
                break;
            }
    error = NameError(text, inTarget);
    return error.IsEmpty();
}

void SelectMenuItemCandidates(const std::vector<CString>& candidates, const CMenuItemTree* target,
                              MenuItemSelection& selection)
{
    selection = MenuItemSelection();
    RegisterAttributePagesResources();
    // Keys are folded so that one lookup can take the place of the CompareNoCase walk in
    // CheckMenuItemName.
    std::unordered_set<std::wstring> held;
    if (target)
    {
        held.reserve(target->m_Items.size());
        for (const CMenuItemNode* item : target->m_Items)
            held.insert(Folded(item->m_strName));
    }
    // Holds the accepted texts unfolded, so candidates are compared with each other by exact case.
    // If the target has neither, "Pipe" and "pipe" are both accepted from one batch, but "PIPE" is
    // rejected when the target already holds "pipe".
    std::unordered_set<std::wstring> taken;
    taken.reserve(candidates.size());
    const CString valueLabel = LoadResString(IDS_ADDITEMS_VALUE);
    const CString notUnique = LoadResString(IDS_ADDITEMS_NOT_UNIQUE);
    for (const CString& candidate : candidates)
    {
        CString text = candidate;
        text.Trim();
        CString error = NameError(text, !text.IsEmpty() && held.count(Folded(text)) != 0);
        // The insert runs only for a text without an error, because && stops early. Of three equal
        // valid candidates the first is accepted and the other two are rejected as not unique.
        if (error.IsEmpty() && !taken.insert(std::wstring(static_cast<LPCTSTR>(text))).second)
            error = notUnique;
        if (error.IsEmpty())
        {
            selection.accepted.push_back(text);
            continue;
        }
        ++selection.rejected;
        selection.report += error + L"\r\n" + valueLabel + text + L"\r\n";
    }
}

bool ReadMenuItemFile(const CString& path, int field, std::vector<CString>& candidates)
{
    candidates.clear();
    if (path.IsEmpty())
        return false;
    CTextFile file;
    if (!file.Open(path, 0x4000))
        return false;
    CString line;
    while (file.ReadString(line))
    {
        line.TrimLeft();
        if (line.IsEmpty())
            continue;
        CString value;
        if (!LineField(line, field, value))
        {
            // One short line fails the whole file: with field 3, a line "a,b" throws away what was
            // read before it, so the caller never adds part of a file.
            candidates.clear();
            return false;
        }
        candidates.push_back(value);
    }
    return true;
}

// ---- Dialog ------------------------------------------------------------------------------------

CAddMenuItemsDlg::CAddMenuItemsDlg(CMenuItemTree* target, CWnd* parent)
    : CStackDialog(IDD_ADD_MENU_ITEMS, parent), m_pTarget(target)
{
    RegisterAttributePagesResources();
}

BOOL CAddMenuItemsDlg::OnInitDialog()
{
    // Read before the base call, whose data exchange puts m_strFile into its edit.
    if (CWinApp* app = AfxGetApp())
    {
        m_strFile = app->GetProfileString(kPersist, L"MnuFname", L"");
        m_nField = static_cast<int>(app->GetProfileInt(kPersist, L"MnuField", 1));
    }
    CStackDialog::OnInitDialog();
    // m_Fields is attached by the exchange in the base call, so it can be filled only now. The
    // entries did not exist during that exchange, and the UpdateData(FALSE) below is what selects
    // the stored field.
    m_Fields.ResetContent();
    for (int i = 1; i <= kFieldCount; ++i)
    {
        CString text;
        text.Format(L"%d", i);
        m_Fields.AddString(text);
    }
    UpdateData(FALSE);
    EnableFileButtons();
    return TRUE;
}

void CAddMenuItemsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADDITEMS_FIELD, m_Fields);
    DDX_Text(pDX, IDC_ADDITEMS_NAME, m_strName);
    DDX_Text(pDX, IDC_ADDITEMS_FILE, m_strFile);
    // List positions start at 0 and fields at 1: field 7 is position 6. With nothing selected
    // GetCurSel gives -1 and m_nField becomes 0, which LineField answers with an empty text. A
    // stored field outside 1 to 19 clears the selection.
    if (pDX->m_bSaveAndValidate)
        m_nField = m_Fields.GetCurSel() + 1;
    else
        m_Fields.SetCurSel(m_nField >= 1 && m_nField <= kFieldCount ? m_nField - 1 : -1);
}

LRESULT CAddMenuItemsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        // The file and field stay for the next time, however the dialog ended.
        CString file;
        // Read from the controls, since Cancel runs no UpdateData and the members may be out of
        // date. The child windows still exist when the dialog receives WM_DESTROY.
        GetDlgItemText(IDC_ADDITEMS_FILE, file);
        const int field = m_Fields.GetSafeHwnd() ? m_Fields.GetCurSel() + 1 : m_nField;
        if (CWinApp* app = AfxGetApp())
        {
            app->WriteProfileString(kPersist, L"MnuFname", file);
            app->WriteProfileInt(kPersist, L"MnuField", field);
        }
    }
    return CStackDialog::WindowProc(message, wParam, lParam);
}

void CAddMenuItemsDlg::EnableFileButtons()
{
    // Taken from the control, because m_strFile lags behind the typing until the next
    // UpdateData(TRUE).
    CString file;
    GetDlgItemText(IDC_ADDITEMS_FILE, file);
    for (int id : {IDC_ADDITEMS_VIEW, IDC_ADDITEMS_FROM_FILE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(file.IsEmpty() ? FALSE : TRUE);
}

BOOL CAddMenuItemsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_ADDITEMS_FILE && code == EN_CHANGE)
    {
        EnableFileButtons();
        return TRUE;
    }
    if (code == BN_CLICKED)
        switch (id)
        {
        case IDC_ADDITEMS_ADD:
            OnAddSingle();
            return TRUE;
        case IDC_ADDITEMS_FROM_FILE:
            OnAddFromFile();
            return TRUE;
        case IDC_ADDITEMS_SELECT:
            OnSelectFile();
            return TRUE;
        case IDC_ADDITEMS_FROM_FOLDER:
            OnSelectAndAdd();
            return TRUE;
        case IDC_ADDITEMS_VIEW:
            OnView();
            return TRUE;
        default:
            break;
        }
    return CStackDialog::OnCommand(wParam, lParam);
}

void CAddMenuItemsDlg::OnOK()
{
    if (UpdateData(TRUE))
        EndDialog(IDOK);
}

void CAddMenuItemsDlg::OnAddSingle()
{
    if (!UpdateData(TRUE))
        return;
    CString text = m_strName, error;
    if (!CheckMenuItemName(text, m_pTarget, error))
    {
        ShowMessage(error, MB_OK);
        return;
    }
    m_arrResult.assign(1, text);
    EndDialog(IDOK);
}

void CAddMenuItemsDlg::OnSelectFile()
{
    // Saves the typed name and chosen field first, or the UpdateData(FALSE) below would put older
    // member values back over them.
    if (!UpdateData(TRUE))
        return;
    CFileDialogCE2 dlg(true, LoadResString(IDS_ATTR_TXT_FILE_EXT), nullptr, OFN_FILEMUSTEXIST,
                       LoadResString(IDS_ATTR_TXT_FILE_FILTER));
    dlg.m_strInitialDir = GetProjectApp().m_strDataFolder;
    if (dlg.DoModal() != IDOK)
        return;
    m_strFile = dlg.GetPathName();
    UpdateData(FALSE);
    EnableFileButtons();
}

void CAddMenuItemsDlg::OnView()
{
    if (!UpdateData(TRUE))
        return;
    CTextFile file;
    if (m_strFile.IsEmpty() || !file.Open(m_strFile, 0x4000))
    {
        ShowMessageId(IDS_ADDITEMS_READ_PROBLEM, MB_OK);
        return;
    }
    CString text, line;
    while (file.ReadString(line))
        text += line + L"\r\n";
    file.Close();
    CNoticeDlg notice(text, LoadResString(IDS_ADDITEMS_FILE_CONTENTS) + GetFileNameFromPath(m_strFile), this);
    notice.DoModal();
}

void CAddMenuItemsDlg::OnAddFromFile()
{
    if (!UpdateData(TRUE))
        return;
    std::vector<CString> candidates;
    if (!ReadMenuItemFile(m_strFile, m_nField, candidates))
    {
        ShowMessageId(IDS_ADDITEMS_READ_PROBLEM, MB_OK);
        return;
    }
    AddCandidates(candidates);
}

void CAddMenuItemsDlg::OnSelectAndAdd()
{
    CString folder = GetProjectApp().m_strDataFolder;
    if (!ChooseFolderEx(this, folder))
        return;
    CStringList files;
    FindFiles(files, folder, CString(), CString(), false, true);
    CStringArrayEx paths;
    for (POSITION pos = files.GetHeadPosition(); pos;)
        paths.Add(files.GetNext(pos));
    // Sorted as full paths, so that the accepted items follow path order and not the order in
    // which the files were found.
    SortStringArray(paths);
    std::vector<CString> candidates;
    candidates.reserve(static_cast<size_t>(paths.GetSize()));
    for (int i = 0; i < paths.GetSize(); ++i)
        candidates.push_back(GetFileTitleFromPath(paths[i]));
    AddCandidates(candidates);
}

int CAddMenuItemsDlg::AddCandidates(const std::vector<CString>& candidates)
{
    MenuItemSelection selection;
    SelectMenuItemCandidates(candidates, m_pTarget, selection);
    m_arrResult = selection.accepted;
    if (!selection.report.IsEmpty())
    {
        CNoticeDlg notice(selection.report, LoadResString(IDS_ADDITEMS_ERRORS_TITLE), this);
        notice.DoModal();
    }
    const int accepted = static_cast<int>(m_arrResult.size());
    if (accepted == 0)
    {
        ShowMessageId(IDS_ADDITEMS_NONE, MB_OK);
        return 0;
    }
    CString question, part;
    question.Format(LoadResString(IDS_ADDITEMS_CAN_ADD), accepted);
    if (selection.rejected > 0)
    {
        part.Format(LoadResString(IDS_ADDITEMS_CANNOT_ADD), selection.rejected);
        question += part;
    }
    question += LoadResString(IDS_ADDITEMS_ASK);
    // A No leaves the dialog open for another source. The returned count is the same for either
    // answer, so it does not tell whether the dialog ended.
    if (ShowMessage(question, MB_YESNO) == IDYES)
        EndDialog(IDOK);
    return accepted;
}
